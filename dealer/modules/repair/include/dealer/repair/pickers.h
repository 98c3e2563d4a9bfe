// The pickers of the repair order form: "添加[维修项目]" adds labour lines and
// "添加[维修材料]" material lines to the order that opened them, through IRepairOrder.
#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "dealer/repair/material_lines.h"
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

// "添加[维修材料]": finds a stock row and each F1 issues it (or takes it back, with a
// negative quantity) as a material line of `order`; the dialog stays open.
class TForm_wx_wxll_add : public vcl::Form {
  Q_OBJECT
 public:
  TForm_wx_wxll_add(IRepairOrder& order, QWidget* parent = nullptr);
  ~TForm_wx_wxll_add() override;
  QString BillCode, OrderPrefix;  // from the order

  QRadioButton *R_pjbm, *R_pjmc, *R_pjbm_tm, *R_1, *R_2;
  QLineEdit *pjbm_cx, *pjmc_cx, *pjbm_tm;
  QComboBox *cx_search, *ck;
  QLineEdit *pjbm, *pjmc, *pjbm_old, *pjmc_old, *cx_old, *cd_old, *xssl, *xsdj, *kddj;
  QComboBox *cx, *cd, *splb, *lly;
  QDateEdit* llrq;
  QCheckBox *car_kdd, *car_zs, *car_bdy;
  QLabel *L_scxsdj, *L_scxsdj_je, *Panel_scxsdj;
  QWidget* Panel_wxll;
  vcl::Query Query_wxll;
  vcl::DataGrid* DBGridEh_wxll;
  QPushButton *SB_close, *BitBtn1, *BitBtn2, *BitBtn3, *Btn_xssz;
  QString CostShown = QStringLiteral("0");  // "1" while the cost columns show

  void FormShow();
  void Search(StockBox box);
  bool Pick();       // the list's current row into the line
  bool Save();       // "保存材料[F1]"
  void SaveAndReturn();
  void ToggleCost();  // Space in the list
  void ChooseStartBox(QRadioButton* r);
  std::optional<qlonglong> PickedId() const { return picked_; }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void FocusStartBox();
  void ShowRowPrice();
  void ClearLine();
  IRepairOrder& order_;
  std::optional<qlonglong> picked_;  // the stock row the next line takes
  QString keptBill_, keptSales_;     // the prices while 是否虚开 is ticked
};

}  // namespace dealer::repair
