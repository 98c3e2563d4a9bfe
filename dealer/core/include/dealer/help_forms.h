// The about box "关于系统" and the floating pick window "选择信息" that query forms
// create hidden. Neither changes a desktop setting.
#pragma once
#include <QDialog>

#include "vcl/forms.h"
#include "vcl/grid.h"

class QLabel;
class QPushButton;

namespace dealer {

class TForm_help_gywm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_help_gywm(QWidget* parent = nullptr);
  QLabel *Image1 = nullptr, *L_product = nullptr, *L_version = nullptr, *L_web = nullptr;
  QPushButton* Btn_ok = nullptr;
};

// Stays on top without a frame; Esc and closing hide it (the query form that made it
// frees it). Its list is empty until a form fills Query_info.
class TForm_infomation : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_infomation(vcl::Connection& conn, QWidget* parent = nullptr);
  vcl::Query Query_info;
  vcl::DataGrid* GridEh_info = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

void RegisterHelpForms();

}  // namespace dealer
