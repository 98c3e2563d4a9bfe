// TForm_rk_rkd_jdzr "修改旧单、订单转入、Excel导入": the receiving bill's three ways of
// bringing in existing data, one tab page each, of which the opener shows one: reopening
// an earlier bill of the same type (page 0), copying a completed purchase order's lines
// (page 1), and appending a worksheet's rows as lines (page 2, in two stages: "保存"
// stages the sheet, "导入Excel" imports the mapped columns). It writes into the receiving
// bill that opened it. The operations are in bill_transfer.h.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

#include "dealer/rk/forms.h"
#include "dealer/rk/stock_search.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::rk {

class TForm_rk_rkd_jdzr : public vcl::Form {
  Q_OBJECT
 public:
  TForm_rk_rkd_jdzr(TForm_rk_rkd* bill, QWidget* parent = nullptr);
  ~TForm_rk_rkd_jdzr() override;

  QString BillCode;              // the bill that receives order lines (page 1)
  QString SheetTableMade = "0";  // "1" while the staging table of page 2 exists
  QString LinesLoaded;           // "OK": the line list follows the bill cursor

  // Showing on the page the opener chose (0, 1 or 2; the others are hidden).
  void FormShow(int page);

  QTabWidget* PageControl1;
  // Page 0 "修改旧单".
  QLineEdit *gys0, *car_code0;
  QPushButton* gys0_btn;
  QCheckBox *C_rq1_1, *C_rq2_1;
  QDateEdit *rq1_1, *rq2_1;
  QRadioButton *R_wck, *R_yck;
  QPushButton *Btn_1, *Btn_sel;
  vcl::Query Query_zc, Query_zcmx;
  vcl::DataGrid *GridEh_zc, *GridEh_zcmx;
  // Page 1 "订单转入".
  QLineEdit *gys, *car_code;
  QCheckBox *C_rq1, *C_rq2;
  QDateEdit *rq1, *rq2;
  QPushButton *Btn_2, *Btn_sel2;
  vcl::Query Query_dh, Query_dhmx;
  vcl::DataGrid *GridEh_dh, *GridEh_dhmx;
  // Page 2 "Excel导入".
  QLineEdit* excel_path;
  QPushButton* excel_btn;
  QSpinBox* e_page;
  QMap<QString, QComboBox*> Mapping;  // line column -> its drop-down (named as the column)
  QPushButton *Btn_sc_dr, *BitBtn2, *BitBtn4, *Btn_sm;

 public slots:
  void Btn_1Click();     // search old bills
  void Btn_selClick();   // reopen the old bill under the cursor
  void Btn_2Click();     // search orders
  void Btn_sel2Click();  // transfer the order under the cursor
  void Btn_sc_drClick();  // stage the sheet, or import it
  void BitBtn2Click();   // store the mapping
  void BitBtn4Click();   // fill in the stored mapping
  void DropSheetTable();  // F3
  void Browse();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void done(int r) override;

 private:
  void StageSheet();
  void ImportSheet();
  void ShowLines(vcl::Query& bills, vcl::DataGrid* grid, vcl::Query& lines);
  // Lists the bills of a search, the first one's lines under them.
  void Search(vcl::Query& bills, vcl::DataGrid* grid, vcl::Query& lines, const BoundStatement& s);
  TForm_rk_rkd* bill_;
};

// Test hook: runs the form instead of exec() (the hook drives it).
void SetBillTransferRunner(std::function<void(TForm_rk_rkd_jdzr&)> runner);

}  // namespace dealer::rk
