// The form "数据整理、初始化": deletes old bills by date and empties master files.
#pragma once
#include "vcl/data.h"
#include "vcl/forms.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTabWidget;

namespace dealer {

class TForm_sjwh_sjzlcsh : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_sjzlcsh(vcl::Connection& conn, QWidget* parent = nullptr);
  QTabWidget* PageControl1 = nullptr;
  QDateEdit *rq1 = nullptr, *rq2 = nullptr;
  QPushButton *Btn_ck_del = nullptr, *Btn_rk_del = nullptr, *Btn_wx_del = nullptr;
  QPushButton *Btn_kc_del = nullptr, *Btn_kc_del_1 = nullptr, *Btn_kc_del_2 = nullptr, *Btn_kc_del_3 = nullptr,
              *Btn_kc_del_4 = nullptr, *Btn_sx_del = nullptr, *Btn_kh_del = nullptr, *Btn_gys_del = nullptr,
              *Btn_clda_del = nullptr, *Btn_wxxm_del = nullptr, *Btn_del_all = nullptr;

  // Sets the dates (a month back to today) and the buttons by the user's rights.
  void FormShow();
  void ApplyRights();

 private:
  vcl::Connection& conn_;
};

void RegisterCleanupForm();

}  // namespace dealer
