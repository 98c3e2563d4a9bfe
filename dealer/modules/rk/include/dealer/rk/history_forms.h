// The receiving history windows: the history of one bill type or of receipts, returns and
// urgent receipts together (TForm_rk_rkd_lscx), its twin over receipts, returns and
// transfers in with one box per type (TForm_rk_rkd_lscx_zh), the line list of one bill
// (TForm_rk_rklscx_mx) and the date and remark edit (TForm_rk_rkd_lscx_edit). The searches,
// the delete and the edit are receiving_history.h's.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>

#include "dealer/rk/receiving_history.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::rk {

// TForm_rk_rkd_lscx "入库历史查询" and, built with `combined`, TForm_rk_rkd_lscx_zh
// "入库综合查询".
class TForm_rk_rkd_lscx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_lscx(QWidget* parent = nullptr) : TForm_rk_rkd_lscx(false, parent) {}

  QString HistoryMode;  // a bill prefix or "RKLS"; the combined query has none
  QString CallerTag;
  QString LinesLoaded;  // "OK" while the line grid of tab 1 follows the bill cursor
  BoundStatement BillSearchQuery, LineSearchQuery;
  QString BillPeriodCaption, LinePeriodCaption;
  bool Combined() const { return combined_; }

  QTabWidget* PageControl1;
  // Tab 1.
  QLineEdit *gys, *car_code;
  QPushButton* gys_btn;
  QComboBox *jsfs, *fpzl, *jjrk;
  QDateEdit *rq1, *rq2;
  QCheckBox *C_rq1, *C_rq2, *C_show;
  QRadioButton *R_jq, *R_mh, *R_0 = nullptr, *R_1 = nullptr, *R_2 = nullptr;
  QCheckBox *C_jh = nullptr, *C_th = nullptr, *C_db = nullptr;
  QPushButton *Btn_search, *Btn_clear, *Btn_dc, *Btn_jd, *Btn_del, *Btn_mx, *Btn_xssz, *Btn_dy, *Btn_xg = nullptr;
  vcl::Query Query_dh, Query_dhmx;
  vcl::DataGrid *GridEh_dh, *GridEh_dhmx;
  QWidget* P_mx;
  // Tab 2.
  QLineEdit *pjbm, *pjmc, *gys_mx, *car_code2;
  QPushButton* gys_mx_btn;
  QComboBox *cx, *cd, *ywy, *jjrk2 = nullptr, *ck, *isbmp;
  QDateEdit *rq1_mx, *rq2_mx;
  QCheckBox *C_rq1_mx, *C_rq2_mx;
  QRadioButton *R_jq2, *R_mh2;
  QCheckBox *C_jh2 = nullptr, *C_th2 = nullptr, *C_db2 = nullptr;
  QPushButton *Btn_rk_mxcx, *Btn_clear2, *Btn_dy2, *Btn_dc_mx, *Btn_xssz2;
  vcl::Query Query_mx;
  vcl::DataGrid* GridEh_mx;

  // Showing: dates, the caller's search, lists and layouts. Filters an opener fills
  // (pjbm, gys_mx and the like) are set before.
  void FormShow();
  void FormActivate();  // refills the dictionary and user lists, texts kept
  bool HasBills() const { return Query_dh.Active() && !Query_dh.IsEmpty(); }
  bool HasLines() const { return Query_mx.Active() && !Query_mx.IsEmpty(); }

 public slots:
  void Btn_searchClick();
  void Btn_rk_mxcxClick();
  void Btn_clearClick();
  void Btn_clear2Click();
  void Btn_delClick();
  void Btn_jdClick();
  void Btn_mxClick();
  void Btn_xgClick();
  void Btn_dyClick();
  void Btn_dy2Click();
  void car_dh_fresh();
  void car_dhmx_fresh();
  void car_clear();

 protected:
  TForm_rk_rkd_lscx(bool combined, QWidget* parent);
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void Wire();  // the constructor's handlers
  void ApplyRights(int tab);
  HistoryKinds Kinds(bool lineTab) const;
  QString GridSection(const char* grid) const;
  void FollowBill();                   // the line grid of tab 1 after a cursor move
  void MoveToCurrentBill();            // Query_dh's cursor to the grid's row
  void ShowPicture(vcl::DataGrid* grid, vcl::Query& q);
  bool combined_;
};

class TForm_rk_rkd_lscx_zh : public TForm_rk_rkd_lscx {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_lscx_zh(QWidget* parent = nullptr) : TForm_rk_rkd_lscx(true, parent) {}
};

// TForm_rk_rklscx_mx "配件明细": the lines of one bill, live or archived, read only.
class TForm_rk_rklscx_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_rk_rklscx_mx(QWidget* parent = nullptr);
  QString BillCode;
  vcl::Query Query_pjmx;
  vcl::DataGrid* GridEh_pjmx;
  void FormShow();
};

// TForm_rk_rkd_lscx_edit "修改": the date and remark of one bill head.
class TForm_rk_rkd_lscx_edit : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_lscx_edit(QWidget* parent = nullptr);
  qlonglong BillId = 0;
  QDateEdit* rkrq;
  QLineEdit* bz;
  QPushButton *Btn_save, *Btn_close;
  std::function<void()> Refresh;  // the history's car_dh_fresh
 public slots:
  void Btn_saveClick();
};

// Where the settlement bill of a listed bill goes: a PDF file to write it into, or empty
// for the preview. Tests and the demo set a file.
void SetHistoryDocumentTarget(std::function<QString()> target);

// Test hook: runs the history windows the registry opens instead of exec() (after their
// FormShow, with the opener's settings applied).
void SetHistoryRunner(std::function<void(TForm_rk_rkd_lscx&)> runner);

void RegisterHistoryForms();

}  // namespace dealer::rk
