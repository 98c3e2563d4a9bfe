// The month-end stock closing form "库存月末结存".
#pragma once
#include <functional>

#include "vcl/data.h"
#include "vcl/forms.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace dealer {

class TForm_sjwh_kcymjc : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_kcymjc(vcl::Connection& conn, QWidget* parent = nullptr);
  QDateEdit *cqjzrq = nullptr, *kcjcrq = nullptr;
  QLineEdit* scjcrq = nullptr;
  QPushButton *Btn_save0 = nullptr, *Btn_save1 = nullptr, *Btn_jc = nullptr;
  // Reloads the parameters after a save (the main window's car_cs_fresh).
  std::function<void()> onSaved;

  void FormShow();  // rights, the dates, the last closing
  void Btn_save0Click();
  void Btn_save1Click();
  bool Btn_jcClick();  // true when the stock was copied

 private:
  vcl::Connection& conn_;
};

void RegisterStockClosingForm();

}  // namespace dealer
