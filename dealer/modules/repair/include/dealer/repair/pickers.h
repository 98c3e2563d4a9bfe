// The pickers of the repair order form: "添加[维修项目]" adds labour lines to the order
// that opened it, through IRepairOrder.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "dealer/repair/order_lines.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {

// "添加[维修项目]": finds a catalogue item (or takes one typed by hand), and each F1 adds
// it as a labour line of `order`; the dialog stays open for the next line.
class TForm_wx_wxxm_add : public vcl::Form {
  Q_OBJECT
 public:
  TForm_wx_wxxm_add(IRepairOrder& order, QWidget* parent = nullptr);
  ~TForm_wx_wxxm_add() override;
  QString BillCode, OrderPrefix;    // from the order
  std::optional<qlonglong> ItemId;  // the catalogue item picked for the next line

  QRadioButton *R_wxxmbm, *R_wxxmmc, *R_cx, *R_xmbm;
  QLineEdit *xmbm, *xmmc, *cx;  // search boxes
  QLineEdit *wxxmbm, *wxxmmc, *bzgs, *bzgs_dj, *bzgs_kddj, *nbgs, *nbgs_dj;
  QComboBox* splb;
  QCheckBox *car_kdd, *car_zs;
  QLabel *L_scxsdj, *L_scxsdj_je, *Panel_scxsdj;
  QWidget* Panel_wxxm;
  vcl::Query Query_wxxm;
  vcl::DataGrid* DBGridEh_wxxm;
  QPushButton *SB_close, *BitBtn1, *BitBtn2, *BitBtn3;

  void FormShow();
  void Search(ItemBox box, bool all = false);  // all: the whole catalogue (Down arrow)
  bool Pick();                                 // the list's current row into the line
  void PickFrom(const vcl::Query& item);       // a catalogue row into the line
  bool Save();                                 // "保存项目[F1]"
  void SaveAndReturn();                        // "保存返回[F2]"
  void PickFromBaseData();                     // "新增项目[F3]"
  void ChooseStartBox(QRadioButton* r);

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void FocusStartBox();
  void ShowRowPrice();
  IRepairOrder& order_;
};

}  // namespace dealer::repair
