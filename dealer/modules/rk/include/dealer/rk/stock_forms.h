// The stock maintenance windows: the stock query and the stock edit with their one search
// panel, the change log viewer, the picture form, the parts master edit and the receiving
// line editor, the batch price and warehouse change, the import delete and the list print
// layouts. Each window carries its global form variable as objectName ("Form_kc_kcxg") so
// that the windows it opens can find it; the data work is in the stock_*.h operations.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVector>
#include <functional>

#include "dealer/rk/stock_batch.h"
#include "dealer/rk/stock_edit.h"
#include "dealer/rk/stock_log.h"
#include "dealer/rk/stock_part_edit.h"
#include "dealer/rk/stock_picture.h"
#include "dealer/rk/receiving_history.h"
#include "dealer/rk/stock_search.h"
#include "dealer/rk/stocktaking.h"
#include "dealer/rk/label_export.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QBoxLayout;
class QKeyEvent;
class QGridLayout;

namespace report { class Report; }

namespace dealer::rk {

// ---------------------------------------------------------------- shared pieces

// Keys a number box accepts. Digits: 0-9 and Backspace. Ratio: digits and Backspace, "."
// and "-" only while the text holds no "." yet. Every other character is dropped.
enum class KeyRule { Digits, Ratio };
void FilterKeys(QLineEdit* box, KeyRule rule);

// The search panel of the stock lists (stock query, stock edit, change log), built into a
// form. The log's panel has no quantity class, stop or picture choices.
struct StockPanel {
  QLineEdit *pjbm = nullptr, *pjmc = nullptr, *sl1 = nullptr, *sl2 = nullptr;
  QComboBox *pjfl = nullptr, *cx = nullptr, *ck = nullptr, *cd = nullptr, *hw = nullptr;
  QComboBox *isstop = nullptr, *isbmp = nullptr;
  QRadioButton *R_jq = nullptr, *R_mh = nullptr;
  QRadioButton *R_1 = nullptr, *R_2 = nullptr, *R_4 = nullptr, *R_3 = nullptr;  // 全部, >0, <0, =0
  QPushButton *Btn_search = nullptr, *Btn_qx = nullptr;
  QGridLayout* grid = nullptr;  // further criteria go to its next row

  StockFilter Filter() const;
  void Clear();       // the texts and choices; radio buttons keep their state
  void FillLists();   // the five dictionary lists, nothing preselected
};
StockPanel BuildStockPanel(vcl::Form* form, QBoxLayout* layout, bool withFlags);

// An entry of a button's drop-down menu, standing for a hidden button of the form so that
// its key (when given) and its rights act like the entry's: returns that button.
QPushButton* AddMenuEntry(vcl::Form* form, QPushButton* menuButton, const char* name, const QString& text,
                          const QKeySequence& key = {});
// Opens the list's statement again and returns to the same row (the last one when the
// list became shorter); nothing while the list is closed.
void ReopenKeepingRow(vcl::Query& q, vcl::DataGrid* grid);
// Asks "您确定要删除该图片吗？"; on Yes drops the picture of the row of `table`, shows the
// row again through `reshow` and says "图片删除成功！". True when deleted.
bool AskAndDeletePicture(QWidget* owner, const QString& table, qlonglong id, const std::function<void()>& reshow);

// The columns of the stock lists; `amounts` adds lsje and jhje (the stock query's).
QVector<vcl::GridColumn> StockGridColumns(bool amounts);
// Shows the cost columns (jhdj, and jhje where there is one) only to a user holding "*qx2@",
// whatever the grid's stored layout says.
void ApplyCostRight(vcl::DataGrid* grid);
// The stock lists' keys: PgUp to the code box, PgDn to the grid, Home to the name box;
// Ctrl+Delete is swallowed in the grid. True when the key was taken.
bool StockListKeys(const StockPanel& panel, vcl::DataGrid* grid, QWidget* receiver, QKeyEvent* event);
// The export of a stock list through the save dialog.
void ExportStockList(vcl::DataGrid* grid, QWidget* parent);
// Opens the receiving (or sales) combined query on its detail page for the part of the
// current row of `q` (and its warehouse).
void OpenPartDetail(QWidget* owner, const vcl::Query& q, bool sales, bool byWarehouse);
// The ten columns the stock lists offer to print.
QVector<std::pair<QString, QString>> StockPrintFields();
// "进货金额合计:" + the sum of jhje over the rows + " 元".
QString CostTotalCaption(const vcl::Query& q);

// Named controls of the list windows: an edit (read-only when asked), a combo box (a fixed
// choice of `items`, or typed text with a list when none are given), a check box.
QLineEdit* NamedEdit(QWidget* owner, const char* name, bool readOnly = false);
QComboBox* NamedCombo(QWidget* owner, const char* name, const QStringList& items = {});
QCheckBox* NamedCheck(QWidget* owner, const char* name, const QString& text = {});
// A date box with the check box in front of it that tells whether it is a condition,
// both made in one row widget.
QWidget* CheckedDate(QWidget* owner, QCheckBox** check, QDateEdit** date, const char* dateName, const char* checkName);
// The period of a pair of checked dates ("yyyy-MM-dd"; an unchecked end is empty).
Period PeriodOf(const QCheckBox* c1, const QDateEdit* d1, const QCheckBox* c2, const QDateEdit* d2);
// The "精确" / "模糊" pair in one row widget of their own (a group apart from other
// radio buttons), 模糊 chosen.
QWidget* MatchPair(QWidget* owner, QRadioButton** exact, QRadioButton** fuzzy, const char* exactName,
                   const char* fuzzyName);
// Fills a list again (`fill`), keeping the text the box shows and preselecting nothing.
void RefillKeepingText(QComboBox* box, const std::function<void()>& fill);
// The same with the dictionary category's names.
void FillDictKeepingText(QComboBox* box, const QString& category);
// Opens `q` with the statement and its values, in `order`.
void OpenStatement(vcl::Query& q, const BoundStatement& s, const QString& order);

// The list print an opener hands to the layout dialog.
struct ListPrintRequest {
  BoundStatement source;   // SourceQuery: run again at print time
  QString totalCaption;    // TotalCaption
  int recordCount = 0;     // ListRecordCount
  QString layoutKey;       // LayoutKey
  QString title;           // the Title box's default
  QString periodCaption;   // PeriodCaption
  QVector<std::pair<QString, QString>> fields;  // offered columns: field, caption
  bool landscape = false;  // the 22-slot form
};
// Opens the layout dialog modally (TForm_kc_dysz or TForm_kc_dysz_all).
void OpenListPrint(const ListPrintRequest& request, QWidget* owner);

// ---------------------------------------------------------------- print layouts

// TForm_kc_dysz "打印设置" (12 slots, A4 portrait) and TForm_kc_dysz_all (22 slots, A4
// landscape): columns to print with their left positions and masks, stored per layout key.
class TForm_kc_dysz : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_dysz(bool landscape = false, QWidget* parent = nullptr);
  BoundStatement SourceQuery;
  QString TotalCaption, LayoutKey, PeriodCaption;
  int ListRecordCount = 0;
  QLineEdit* Title;
  QVector<QCheckBox*> c;  // slot i is index i - 1
  QVector<QLineEdit*> z, x;
  QPushButton *Btn_print, *Btn_save;
  bool Landscape() const { return landscape_; }

  // Offers a column in slot `slot` (from 1): box shown with the caption, field as hint.
  void ShowPrintFieldOption(int slot, const QString& field, const QString& caption);
  void FormShow();  // loads the stored layout

 public slots:
  void Btn_saveClick();
  void Btn_printClick();

 private:
  bool landscape_;
};

// Lays the list print of the dialog's current state into `rep` over its rows (`rows` is
// opened with SourceQuery, the statement run again now). For the preview and for tests.
void PrepareListPrint(TForm_kc_dysz& form, vcl::Query& rows, report::Report& rep);

// ---------------------------------------------------------------- stock query

// TForm_kc_kccx "库存查询": the read-only stock list.
class TForm_kc_kccx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kccx(QWidget* parent = nullptr);
  QString AutoSearch;
  BoundStatement SearchQuery;  // the rows listed, without order
  StockPanel panel;
  vcl::Query Query_kc;
  vcl::DataGrid* GridEh_kc;
  QPushButton *But_dykc, *But_dckc, *But_kcjy, *But_rkmx, *But_kcqh, *But_ckmx, *Btn_xssz, *Btn_sctp;
  QPushButton *RK_1, *RK_2, *CK_1, *CK_2;  // entries of the detail menus, as buttons for their keys
  void FormShow();
  bool HasRows() const { return Query_kc.Active() && !Query_kc.IsEmpty(); }

 public slots:
  void Btn_searchClick();
  void Btn_qxClick();
  void But_kcqhClick();
  void But_kcjyClick();
  void But_dykcClick();
  void But_dckcClick();
  void Btn_sctpClick();
  void Detail(bool sales, bool byWarehouse);

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void Run(const BoundStatement& s, const QString& order);
};

// ---------------------------------------------------------------- stock edit

// TForm_kc_kcxg "库存修改": the stock maintenance list.
class TForm_kc_kcxg : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcxg(QWidget* parent = nullptr);
  ~TForm_kc_kcxg() override;
  BoundStatement SearchQuery;
  StockPanel panel;
  vcl::Query Query_kc;
  vcl::DataGrid* GridEh_kc;
  QPushButton *But_ckmx, *Btn_zjm, *Btn_tj, *Btn_del, *Btn_xssz, *Btn_stop, *Btn_drsc, *Btn_sctp, *Btn_qzsc;
  QPushButton *Btn_all, *Btn_sl, *Btn_cx, *Btn_cd, *Btn_hw, *Btn_je;  // the six edit entries
  void FormShow();
  bool HasRows() const { return Query_kc.Active() && !Query_kc.IsEmpty(); }
  qlonglong CurrentId();

 public slots:
  void Btn_searchClick();
  void Btn_qxClick();
  void car_fresh();
  void Edit(const QString& mode);
  void Btn_delClick();
  void Btn_qzscClick();
  void Btn_stopClick();
  void Btn_tjClick();
  void Btn_drscClick();
  void Btn_sctpClick();
  void RebuildShortCodes(int which);  // ZJM_1Click .. ZJM_4Click (1..4)
  void FollowRow();                   // the stop button's caption follows the row

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void Delete(bool force);
};

// TForm_kc_kcxg_zptj "整批调价、调仓" over the rows the stock edit lists.
class TForm_kc_kcxg_zptj : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcxg_zptj(const BoundStatement& listed, QWidget* parent = nullptr);
  QTabWidget* PageControl1;
  QVector<QLineEdit*> costRatios, ownRatios;  // jhdj, lsdj, ycdj, pfdj, dbdj, wbdj (and jhdj1 ...)
  QComboBox* ck;
  QPushButton *Btn_tj, *Btn_tj_2, *Btn_tc;
  std::function<void()> Refresh;  // the stock edit's car_fresh
 public slots:
  void Btn_tjClick();
  void Btn_tj_2Click();
  void Btn_tcClick();
 private:
  void Reprice(RatioBasis basis, const QVector<QLineEdit*>& boxes);
  BoundStatement listed_;
};

// ---------------------------------------------------------------- pictures

// TForm_kc_kcxg_sctp "上传图片": the picture of one stock row; CallerTag
// "Form_kc_kcxg_sctp" makes it view-only.
class TForm_kc_kcxg_sctp : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcxg_sctp(QWidget* parent = nullptr);
  QString StockId, CallerTag;
  QLabel* Image1;
  QPushButton *Btn_add, *Btn_del, *Btn_edit, *Btn_close;
  std::function<void()> Refresh;  // the stock edit's car_fresh
  QByteArray Chosen() const { return chosen_; }
  void FormShow();
 public slots:
  void Btn_addClick();
  void Btn_editClick();
  void Btn_delClick();
 private:
  QByteArray chosen_;
};

// TForm_kc_kcxg_sctp2 "查看图片": the picture of a receiving line, view only.
class TForm_kc_kcxg_sctp2 : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcxg_sctp2(QWidget* parent = nullptr);
  QString LineId;
  QLabel* Image1;
  QPushButton* Btn_close;
  void FormShow();
};

// Shows a stored picture stretched into `area`; false (area cleared) when there is none.
bool ShowPicture(QLabel* area, const std::optional<StoredPicture>& picture);
// The open dialog of a picture: the file is read, refused with BadPictureMessage() when it
// is no whole bitmap or JPEG picture, else put into `data` and shown. True when taken.
bool ChoosePicture(QWidget* owner, QLabel* area, QByteArray* data);

// ---------------------------------------------------------------- change log

// TForm_kc_kccx_log "库存删除日志" / "库存修改日志".
class TForm_kc_kccx_log : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kccx_log(QWidget* parent = nullptr);
  QString LogKind = "删除";
  LogFilter SearchFilter;  // the conditions of the last search (SearchWhere)
  StockPanel panel;
  QDateEdit *rq1, *rq2;
  QCheckBox *C_rq1, *C_rq2;
  QComboBox* cz_name;
  QLabel* L_info;
  vcl::Query Query_kc;
  vcl::DataGrid* GridEh_kc;
  QPushButton *But_dykc, *But_dckc, *But_lscx, *Btn_xssz, *Btn_del, *Btn_delcx, *N3, *N4;
  void FormShow();
  bool HasRows() const { return Query_kc.Active() && !Query_kc.IsEmpty(); }
 public slots:
  void Btn_searchClick();
  void Btn_qxClick();
  void car_fresh();
  void Btn_delClick();
  void Btn_delcxClick();
  void But_dykcClick();
 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
};

// ---------------------------------------------------------------- part data editors

// The boxes of the parts master edit and the receiving line editor.
class PartDataForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit PartDataForm(bool master, QWidget* parent = nullptr);
  QLineEdit *pjbm, *pjmc, *pjmc_jm, *pjmc_wbjm, *ycbm, *hhm, *rksl, *jhdj, *ycdj, *lsdj, *pfdj, *dbdj, *wbdj;
  QLineEdit *lsdj1, *lsdj2, *lsdj3, *lsdj4, *kcsx, *kcxx, *bz;
  QLineEdit *cx_jm = nullptr, *tycx_jm = nullptr, *zdzl = nullptr;
  QComboBox *pjfl, *cx, *tycx, *cd, *dw, *ck, *hw;
  QCheckBox *C_bjkc = nullptr, *C_bdz = nullptr, *C_zdzl = nullptr;
  QLabel* Image1;
  QPushButton *Btn_edit, *Btn_close, *Btn_add, *Btn_del;
  QString PhotoExt;

  void Fill(const StockEditValues& v);
  StockEditValues Values() const;  // the boxes as shown
  QByteArray Chosen() const { return chosen_; }

 public slots:
  void Btn_addClick();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
  QByteArray chosen_;
  bool filling_ = false;
  bool master_;
  std::optional<Decimal> rkslShown_;  // the quantity as filled in
};

// TForm_rk_rkd_edit "配件资料[修改]": one stock row by edit mode.
class TForm_rk_rkd_edit : public PartDataForm {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_edit(QWidget* parent = nullptr);
  QString StockId, EditMode = "all";
  std::function<void()> Refresh;  // the stock edit's car_fresh
  void car_edit(qlonglong stockId);  // fills the boxes from the row
  void FormShow();
 public slots:
  void Btn_editClick();
  void Btn_delClick();
 private:
  void ShowStoredPicture();
};

// TForm_rk_rkd_edit_rk "配件资料[修改]": one receiving line.
class TForm_rk_rkd_edit_rk : public PartDataForm {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_edit_rk(QWidget* parent = nullptr);
  QString LineId, LineState, BillPrefix, BillCode;
  QPushButton* Btn_sxxg;
  std::function<HeadValues()> Head;  // the receiving form's head as it stands
  std::function<void()> Refresh;     // the receiving form's car_fresh
  void FormShow();
 public slots:
  void Btn_editClick();
  void Btn_delClick();
};

// ---------------------------------------------------------------- stock balance

// TForm_kc_kcjc "库存结存查询": the month-end closing snapshots, read only.
class TForm_kc_kcjc : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcjc(QWidget* parent = nullptr);
  BoundStatement SearchQuery;  // the rows listed, without order
  QString PeriodCaption;
  StockPanel panel;
  QDateEdit *jcrq1, *jcrq2;
  QCheckBox *C_jcrq1, *C_jcrq2;
  vcl::Query Query_kc;
  vcl::DataGrid* GridEh_kc;
  QPushButton *But_dckc, *But_dykc, *Btn_xssz;
  void FormShow();
  void FormActivate();  // refills the panel's lists, texts kept
  bool HasRows() const { return Query_kc.Active() && !Query_kc.IsEmpty(); }
 public slots:
  void Btn_searchClick();
  void But_dykcClick();
 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
};

// ---------------------------------------------------------------- stocktaking

// TForm_kc_kcpd "库存盘点": counted quantities typed into the stock list; ending the
// count corrects the book quantities (stocktaking.h).
class TForm_kc_kcpd : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcpd(QWidget* parent = nullptr);
  ~TForm_kc_kcpd() override;
  BoundStatement SearchQuery;  // the rows listed, without order; empty before a search
  QLineEdit *car_code, *pjbm, *pjmc, *sl1, *sl2, *zy;
  QDateEdit* pdrq;
  QComboBox *pdy, *zg, *cx, *ck, *isstop;
  QRadioButton *R_1, *R_2, *R_4, *R_3;
  QCheckBox* C_pdsl;
  vcl::Query Query_pd;
  vcl::DataGrid* GridEh_pd;
  QPushButton *Btn_search, *Btn_save, *Btn_qscp, *Btn_qk, *Btn_pd, *Btn_pddy;
  void FormShow();
  void FormActivate();
  CountHead Head() const;

 public slots:
  void Btn_searchClick();
  // False when a typed count is no number (nothing written), or when counts were typed for
  // stock rows deleted meanwhile (the others written, the list read again).
  bool Btn_saveClick();
  void Btn_qscpClick();
  void Btn_qkClick();
  void Btn_pdClick();
  void Btn_pddyClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool released_ = false;
  void ReleaseNumber();
};

// TForm_kc_kcpd_lscx "盘点历史查询": the lines of ended counts.
class TForm_kc_kcpd_lscx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kcpd_lscx(QWidget* parent = nullptr);
  BoundStatement SearchQuery;
  QString PeriodCaption;
  QLineEdit *car_code, *pjmc, *pjbm;
  QComboBox* pdy;
  QDateEdit *rq1, *rq2;
  QCheckBox *C_rq1, *C_rq2;
  vcl::Query Query_pdls;
  vcl::DataGrid* GridEh_pdls;
  QPushButton *Btn_search, *Btn_del, *Btn_cdy, *Btn_print, *Btn_out, *Btn_xssz;
  void FormShow();
  bool HasRows() const { return Query_pdls.Active() && !Query_pdls.IsEmpty(); }
 public slots:
  void Btn_searchClick();
  void Btn_delClick();
  void Btn_cdyClick();
  void Btn_printClick();
};

// ---------------------------------------------------------------- barcode labels

// TForm_kc_txmdy "配件条形码打印": label lists from stock (page 1) or receipt lines
// (page 2), exported into "TXM.mdb" (label_export.h) or to Excel.
class TForm_kc_txmdy : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_txmdy(QWidget* parent = nullptr);
  QTabWidget* PageControl1;
  QLineEdit *pjbm, *pjmc, *sl1, *sl2, *tmjls;
  QComboBox *cx, *cd, *ck, *hw;
  QLineEdit *pjbm_rk, *pjmc_rk, *gys, *tmjls_rk;
  QComboBox *cx_rk, *cd_rk;
  QDateEdit *rq1, *rq2;
  QCheckBox *C_rq1, *C_rq2;
  vcl::Query Query_kc_tm, Query_rk_tm;
  vcl::DataGrid *GridEh_kc_tm, *GridEh_rk_tm;
  QPushButton *Btn_kc_cx, *Btn_kc_access, *Btn_kc_excel, *Btn_rk_cx, *Btn_rk_access, *Btn_rk_excel;
  void FormShow();
  void FormActivate();
 public slots:
  void Btn_kc_cxClick();
  void Btn_rk_cxClick();
  void ExportAccess(bool receipts);
  void ExportExcel(bool receipts);
 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
 private:
  bool SendCounts(bool receipts);  // the pending label counts; false when one is refused
  void ApplyRights(int page);
  QPushButton *f7_ = nullptr, *f8_ = nullptr;  // the buttons F7 and F8 press: the page shown last
};

// Where the label database is, for tests: empty is "TXM.mdb" in the working folder.
void SetLabelDatabase(const QString& path);

// ---------------------------------------------------------------- stock dynamic table

// TForm_kc_kccx_dtb "库存动态表": a month's stock movement per part, and its carry-forward.
class TForm_kc_kccx_dtb : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_kc_kccx_dtb(QWidget* parent = nullptr);
  QDateEdit *rq, *jyrq;
  QCheckBox* C_rq;
  QLineEdit *pjbm, *pjmc;
  QComboBox *cx, *cd, *isstop;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_list;
  QPushButton *Btn_sx, *Btn_dy, *Btn_dc, *Btn_jy;
  void FormShow();
  bool HasRows() const { return Query_list.Active() && !Query_list.IsEmpty(); }
 public slots:
  void Btn_sxClick();
  void Btn_jyClick();
  void Btn_dyClick();
 private:
  void MonthCaptions(bool searched);
};

// Where the stocktaking sheets go: a PDF file to write into, or empty for the preview.
// Tests set a file.
void SetCountSheetTarget(std::function<QString(const QString& templateName)> target);

void RegisterStockForms();

}  // namespace dealer::rk
