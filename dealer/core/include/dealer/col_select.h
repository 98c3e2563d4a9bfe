// The grid settings dialog "表格设置": shows and hides a list grid's columns, orders them,
// sets widths and footer statistics, frozen columns, the footer line, fitting to the
// width and multi-line titles; on OK it changes the grid and, by default, saves the
// column layout into "SaveGrid.ini" under the grid's section, from which the list form
// restores it when it opens again.
//
// List forms open it through the form registry with `callerTag` = the grid's layout
// section, "<form class>$<grid name>" (such as "TForm_rk_rkd$GridEh_rk"), and `owner` =
// the form holding that grid.
#pragma once
#include <QString>
#include <QVector>

#include "vcl/forms.h"
#include "vcl/grid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace dealer {

class TFrm_ColSelect : public vcl::Form {
  Q_OBJECT
 public:
  // `section` names the grid's part of the layout file; `iniFile` is the layout file.
  TFrm_ColSelect(vcl::DataGrid* grid, const QString& section, const QString& iniFile, QWidget* parent = nullptr);

  vcl::DataGrid* TargetGrid;
  QSpinBox* UpDown1 = nullptr;  // 固定列
  QCheckBox *C_hj = nullptr, *C_zl = nullptr, *C_dlbt = nullptr, *C_save = nullptr, *C_restore = nullptr,
            *C_all = nullptr, *C_readonly = nullptr;
  QListWidget* CLB = nullptr;
  QPushButton *Btn_top = nullptr, *Btn_up = nullptr, *Btn_down = nullptr, *Btn_bottom = nullptr;
  QComboBox *CB_kind = nullptr, *CB_field = nullptr;  // 统计类型, 统计字段
  QLineEdit *E_value = nullptr, *E_title = nullptr, *E_width = nullptr, *E_fieldName = nullptr;
  QPushButton *Btn_ok = nullptr, *Btn_cancel = nullptr;

  void SelectEntry(int row);
  void KindChanged(int choice);
  void StoreEditors();  // the editors into the selected entry's record
  void Move(int how);   // 0 top, 1 up, 2 down, 3 bottom
  void OkClick();

 private:
  struct ColParams {
    vcl::GridColumn column;
    int logical = -1;
  };
  QVector<ColParams> records_;
  int current_ = -1;  // record shown in the editors
  QString section_, iniFile_;
};

// Registers "TFrm_ColSelect" with the form registry.
void RegisterColSelect();

}  // namespace dealer
