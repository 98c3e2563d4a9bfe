// The sales bill's side windows: the old-bill picker and the quote import, manual line
// entry, urgent parts (for a sale or a repair order) and the manual repair material, the
// urgent parts query with its receipt, and the void log. Each window carries its global
// form variable as objectName so that the shared pickers write back into it; the work is
// done by side.h.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>

#include "dealer/xs/side.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {
class IRepairOrder;
}

namespace dealer::xs {

class TForm_xs_xsd;

// A date box with its tick.
struct TickedDate {
  QCheckBox* box = nullptr;
  QDateEdit* date = nullptr;
  QString Text() const;  // "yyyy-MM-dd" when ticked, else ""
  void Set(const QDate& d, bool ticked);
};

// The sales bill window that opened a side window (the nearest one up the owner chain,
// else the open "Form_xs_xsd"); null when none is open.
TForm_xs_xsd* SalesFormOf(QWidget* owner);
// The open repair order: the nearest window up the owner chain that is one, else the
// top-level window "Form_wx_wxd" when it is one; null when none.
repair::IRepairOrder* RepairOrderOf(QWidget* owner);

// "修改旧单" and "报价单转入" / "订货单转入": a bill list with the lines of the current bill.
class BillPickerForm : public vcl::Form {
  Q_OBJECT
 public:
  BillPickerForm(const char* objectName, bool importing, QWidget* parent);
  QString DetailFlag;
  TForm_xs_xsd* Target = nullptr;  // the sales bill window written into

  QLineEdit *car_code, *khmc;
  QPushButton *khmc_cx, *Btn_cx, *Btn_xz, *Btn_qx;
  QRadioButton *R_mh, *R_jq;
  TickedDate rq1, rq2;
  QCheckBox* C_show;
  QWidget* P_mx;
  vcl::Query Query_xsjd, Query_dhmx;
  vcl::DataGrid *GridEh_xsjd, *GridEh_dhmx;

  virtual void FormShow();
  void Btn_cxClick();
  virtual void Btn_xzClick() = 0;
  void Btn_qxClick();
  void car_dhmx_fresh();

 protected:
  virtual ListSql HeadSql() const = 0;
  BillFilter Filter() const;
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  // The current head row, or false when the list is closed or empty.
  bool CurrentHead();
};

// TForm_xs_xsd_xgjd "修改旧单".
class TForm_xs_xsd_xgjd : public BillPickerForm {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_xgjd(QWidget* parent = nullptr);
  QString BillPrefix;
  QRadioButton *R_wck, *R_yck, *R_xgwck;
  void FormShow() override;
  void Btn_xzClick() override;

 protected:
  ListSql HeadSql() const override;
};

// TForm_xs_xsd_xgjd_bjzr: copies a quote's or sales order's lines into the open bill.
class TForm_xs_xsd_xgjd_bjzr : public BillPickerForm {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_xgjd_bjzr(QWidget* parent = nullptr);
  QString SourceKind, TargetBillCode;
  void FormShow() override;
  void Btn_xzClick() override;

 protected:
  ListSql HeadSql() const override;
};

// The boxes of a hand-typed part line that the manual, urgent and material windows share.
struct PartLine {
  QLineEdit *pjbm = nullptr, *pjmc = nullptr, *xssl = nullptr, *xsdj = nullptr;
  QComboBox *cx = nullptr, *cd = nullptr, *dw = nullptr, *pjfl = nullptr, *ck = nullptr;
};

// The part look-up of the manual and urgent windows: parts-master rows by code or name,
// typed in the code and name boxes of `line`.
struct PartLookup {
  vcl::Query* query = nullptr;
  vcl::DataGrid* grid = nullptr;
  PartLine* line = nullptr;
  // Fills the list for the code box (contains) or the name box (initials begin, or name
  // contains); hides it when the text is empty or nothing matches.
  void Search(bool byCode, const QString& text);
  // Searches as the user types in the code and name boxes.
  void Follow(QObject* context);
  // Takes the chosen row of a list that holds rows: `fill` reads the row into the window,
  // then the code and name are set, the list hides and the quantity has the focus.
  void Take(const std::function<void(const vcl::Query&)>& fill);
  // Enter in the code box moves on to the name box; Enter in the name box opens the part
  // name picker (caller tag `pickerTag`) when it is empty, else moves on to the model. Both
  // hide the list. True when the key was taken.
  bool EnterKey(vcl::Form* form, QWidget* receiver, int key, const QString& pickerTag);
  // Down in the code or name box moves into the list while it is shown.
  bool DownKey(QWidget* receiver, int key);
};

// TForm_xs_xsd_sglr "手工录入": lines not taken from stock.
class TForm_xs_xsd_sglr : public vcl::Form, public PartLine {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_sglr(QWidget* parent = nullptr);
  QString BillPrefix;
  TForm_xs_xsd* Target = nullptr;
  QPushButton *Btn_save, *Btn_close;
  vcl::Query Query_show;
  vcl::DataGrid* GridEh_show;
  void FillLists();
  bool Btn_saveClick();
  void TakeLookupRow();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void changeEvent(QEvent* e) override;

 private:
  PartLookup lookup_;
};

// TForm_xs_xsd_jj "急件": urgent parts onto the open sale (or, with RepairTag "wx_jj",
// onto the open repair order).
class TForm_xs_xsd_jj : public vcl::Form, public PartLine {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_jj(QWidget* parent = nullptr);
  QString RepairTag, CallerTag;
  TForm_xs_xsd* Target = nullptr;
  repair::IRepairOrder* Order = nullptr;
  QLineEdit *ycbm, *hhm, *pfdj, *dbdj, *ycdj, *wbdj, *lsdj1, *lsdj2, *lsdj3, *lsdj4;
  QLineEdit *ghdw, *lxdh, *C_pjje, *C_yh, *C_yfje, *C_sfje, *nhsl, *jhdj;
  QComboBox *tycx, *jsfs, *fpzl, *nhr;
  QDateEdit* nhrq;
  QLabel* L_xssl;  // "销售数量:", with "(退料输入负数)" on a repair order
  QPushButton *Btn_save, *Btn_close;
  vcl::Query Query_show, Query_gys;
  vcl::DataGrid *GridEh_show, *GridEh_gys;
  void FormShow();
  void FillLists();
  UrgentInput Input() const;
  bool Btn_saveClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void changeEvent(QEvent* e) override;

 private:
  void TakeLookupRow();
  void TakeSupplier();
  PartLookup lookup_;
  bool filling_ = false;
};

// TForm_xs_xsd_jj_dd "手工录入(材料)": a hand-typed material line of the repair order.
class TForm_xs_xsd_jj_dd : public vcl::Form, public PartLine {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_jj_dd(QWidget* parent = nullptr);
  QString RepairTag;
  repair::IRepairOrder* Order = nullptr;
  QPushButton *Btn_save, *Btn_close;
  vcl::Query Query_show;
  vcl::DataGrid* GridEh_show;
  void FillLists();
  bool Btn_saveClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  PartLookup lookup_;
};

// TForm_xs_xsd_jj_cx "急件查询": urgent records, their receipt and return.
class TForm_xs_xsd_jj_cx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_jj_cx(QWidget* parent = nullptr);
  QLineEdit *ghdw, *car_code, *pjbm, *pjmc;
  QPushButton *ghdw_cx, *Btn_search, *Btn_rk, *Btn_th, *Btn_clear, *Btn_xssz;
  QRadioButton *R_jq, *R_mh, *R_wrk, *R_yrk, *R_qb;
  vcl::Query Query_jj;
  vcl::DataGrid* GridEh_jj;
  void FormShow();
  void Btn_searchClick();
  void Btn_rkClick();
  void Btn_thClick();
  void Btn_clearClick();
  // Receipt and return act only on a record not yet received (and with their rights).
  void FollowCurrentRow();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void Refresh();
  bool rkRight_ = true, thRight_ = true;
};

// TForm_xs_xsd_jj_jhdj "急件入库".
class TForm_xs_xsd_jj_jhdj : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_jj_jhdj(QWidget* parent = nullptr);
  QString UrgentId, SalesLineId;
  QLineEdit *car_code, *pjbm, *pjmc, *cx, *cd, *ycbm, *pjfl, *dw, *xssl, *xsdj, *pfdj, *dbdj, *ycdj, *wbdj;
  QLineEdit *lsdj1, *lsdj2, *lsdj3, *lsdj4, *kcsx, *kcxx, *jhdj, *nhsl, *ghdw, *lxdh, *C_pjje, *C_yh, *C_yfje, *C_sfje,
      *bz;
  QComboBox *jsfs, *fpzl, *nhr, *ck;
  QDateEdit* nhrq;
  QPushButton *Btn_save, *Btn_close;
  // Fills the lists, then the record's values (its warehouse and invoice kind too).
  void Load(const vcl::Query& record);
  ReceiptInput Input() const;
  bool Btn_saveClick();  // true when received

 private:
  bool filling_ = false;
};

// TForm_xs_xsd_lscx_log "销售单据作废日志".
class TForm_xs_xsd_lscx_log : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_lscx_log(QWidget* parent = nullptr);
  QString BillPrefix = QStringLiteral("XS"), DetailFlag;
  QLineEdit *khmc, *car_code;
  QComboBox *jsfs, *fpzl, *oper_name, *yyy;
  QPushButton *khmc_cx, *Btn_cx, *Btn_sc, *Btn_qk, *Btn_dc, *Btn_xssz;
  QRadioButton *R_mh, *R_jq, *R_qb, *R_yjq, *R_wfq;
  TickedDate rq1, rq2;
  QCheckBox* C_show;
  QWidget* P_mx;
  vcl::Query Query_dh, Query_dhmx;
  vcl::DataGrid *GridEh_dh, *GridEh_dhmx;
  void FormShow();
  void car_dh_fresh();
  void car_dhmx_fresh();
  void car_clear();
  void Btn_cxClick();
  void Btn_scClick();
  void Btn_qkClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  ListSql last_;
};

// TForm_xs_xsd_gjcx "高级查询": fills the sales bill's stock list.
class TForm_xs_xsd_gjcx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_gjcx(QWidget* parent = nullptr);
  TForm_xs_xsd* Target = nullptr;
  QLineEdit *pjbm, *pjmc, *hhm, *ycbm;
  QComboBox *cx, *cd, *ck;
  QRadioButton *R_pjbm, *R_pjmc, *kc_all, *kc_max, *kc_min, *R_tj_all, *R_tj_pjbm, *R_tj_pjmc;
  QPushButton *Btn_search, *Btn_close;
  vcl::Query Query_pjmc;
  vcl::DataGrid* Grid_pjmc;
  void FormShow();  // the remembered choices
  AdvancedSearch Input() const;
  void Btn_searchClick();
  void ChooseName();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void reject() override;

 private:
  void NameChanged();
};

// TForm_xs_xsd_lscx "出库历史查询": completed bills of one type (page 单号) and their lines
// across bills (page 明细); detail, correction, reprints, hide, delete, print, export.
//
// With `combined` it is TForm_xs_xsd_lscx_zh "销售综合查询": bills of every sales kind and
// lines of every kind (repair and beauty included) chosen in the lists 单据类型, without
// the correction, hide, settlement and hidden filters; `OpenMode` "OK", "KC_OK" or
// "YSK_OK" runs the first query with the opener's dates or inputs.
class TForm_xs_xsd_lscx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_lscx(QWidget* parent = nullptr, bool combined = false);
  const bool Combined;
  QString BillPrefix, CallerTag, OpenMode, DetailFlag, PeriodText, LinePeriodText;
  QListWidget *djlx = nullptr, *djlx2 = nullptr;  // combined: the bill kinds
  ListSql ListSql_, LineListSql;
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2;
  // Page 单号.
  QLineEdit *khmc, *car_code, *wl_code;
  QComboBox *jsfs, *fpzl, *zdr, *oper_name, *wl_gsmc;
  QPushButton* khmc_cx;
  QRadioButton *R_mh, *R_jq, *R_qb, *R_yjq, *R_wfq, *R_all, *R_show, *R_hide;
  TickedDate rq1, rq2;
  QCheckBox* C_show;
  QWidget *P_mx, *P_show;
  vcl::Query Query_dh, Query_dhmx;
  vcl::DataGrid *GridEh_dh, *GridEh_dhmx;
  // Page 明细.
  QLineEdit *pjbm, *pjmc, *khmc_mx, *car_code2;
  QComboBox *cx, *cd, *zdr2, *oper_name2, *ck;
  QPushButton* khmc_mx_cx;
  QRadioButton *R_mh2, *R_jq2, *R_all_mx, *R_show_mx, *R_hide_mx;
  TickedDate rq1_mx, rq2_mx;
  QCheckBox* C_jj;
  QWidget* P_show_mx;
  vcl::Query Query_mx;
  vcl::DataGrid* GridEh_mx;
  // Buttons (one row serves both pages).
  QPushButton *Btn_cx, *Btn_mx, *Btn_sc, *Btn_qk, *Btn_xg, *Btn_cwd, *Btn_jd, *Btn_dy, *Btn_dc, *Btn_xssz, *Btn_show;

  void FormShow();
  bool OnLinePage() const;
  void Btn_cxClick();   // F1: the page's query
  void BillQuery();
  void LineQuery();
  void car_dh_fresh();
  void car_dhmx_fresh();
  void car_clear();
  void Btn_mxClick();   // F2
  void Btn_scClick();   // F3
  void Btn_qkClick();   // F4
  void Btn_xgClick();   // F6
  void Btn_cwdClick();  // F7 settlement copy
  void Btn_jdClick();   // F8 finance copy
  void Btn_dyClick();   // F9
  void Btn_dcClick();   // F10
  void Btn_showClick();
  // The part picture of the current line of `q` (its stock row).
  void OpenLinePicture(vcl::Query& q, vcl::DataGrid* grid);

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void Wire();  // the constructor's handlers
  void ApplyRights();
  void OpenModeRun();
  bool CurrentBill();
};

// TForm_xs_xsd_lscx_edit "修改": delivery and follow-up details of a completed bill.
class TForm_xs_xsd_lscx_edit : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_lscx_edit(QWidget* parent = nullptr);
  QString BillId;
  QDateEdit* xsrq;
  QComboBox *fhfs, *dbfs, *wl_gsmc, *yyy;
  QLineEdit *wl_code, *bz;
  TickedDate zkrq, hfrq;
  QCheckBox *C_zk_stop, *C_hf_stop;
  QPushButton *Btn_save, *Btn_close;
  void Load(const vcl::Query& bill);
  bool Btn_saveClick();
};

// TForm_xs_lscx_tj_mx "配件明细": one bill's lines with cost and profit, read only.
class TForm_xs_lscx_tj_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_lscx_tj_mx(QWidget* parent = nullptr);
  QString BillCode;
  vcl::Query Query_pjmx;
  vcl::DataGrid* GridEh_pjmx;
  void FormShow();
};

// Test hook: runs each side window opened through the form registry instead of exec().
void SetSideFormRunner(std::function<void(vcl::Form&)> runner);
void RegisterSideForms();

}  // namespace dealer::xs
