// The sales bill window (one window for the six sales-side bill types), its line add and
// edit dialogs, the completion dialog and the line detail list. Windows carry their
// global form variable as objectName ("Form_xs_xsd") so that pickers can write back into
// them; controls carry the names the pickers and dialogs write to.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

class QKeyEvent;
class QVBoxLayout;

#include "dealer/xs/sales.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace report {
class Report;
}

namespace dealer::xs {

class TForm_xs_xsd_info;

// The head of a held or completed bill as the old-bill picker loads it.
struct OldBillHead {
  QString car_code, xsrq, khmc, lxdh, jsfs, jsfs_bs, fpzl, C_sl, zdr, fhfs, dbfs, zkrq, bz, wl_gsmc, wl_code, C_ysje;
  QString C_ysf, C_yhl, C_yh, C_yh_kd, khlb;
};

// A date input with its check box ("还款日期:", "回访:").
struct CheckedDate {
  QCheckBox* box = nullptr;
  QDateEdit* date = nullptr;
  QString Text() const;  // "yyyy-MM-dd", empty when unticked
};

// TForm_xs_xsd "销售单" / "报价单" / "销售订货单" / "销售调拨单" / "销售退货单" / "内部调仓单".
class TForm_xs_xsd : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd(QWidget* parent = nullptr);
  ~TForm_xs_xsd() override;

  // Public fields.
  QString BillPrefix, CostTotal = "0", BilledTotal = "0", BilledTax = "0", BilledTaxSum = "0", BilledPayable = "0";
  QString CustomerInitials, SettleFlag = "1", ReceivedBefore = "0", PriceLevel = "XSJ";
  QString LastSalePrice, LastBilledPrice, LastSaleDate, LastSaleQty, CostShown = "0", StockInfoState;

  // Showing: lists, rights, defaults and the internal-move layout. Call after setting the
  // caption, BillPrefix and car_code.
  void FormShow();
  BillType Type() const { return BillTypeOf(BillPrefix); }
  bool OldBillMode() const { return SB_jd->text() == "取消[F5]"; }
  bool HasLines() const { return Query_xs.Active() && !Query_xs.IsEmpty(); }
  // The head inputs and amounts as completion and holding take them.
  HeadInput Head() const;

 public slots:
  void car_newcode();
  void car_fresh();
  bool car_js_print();  // false: stopped with its message, nothing written
  void car_code_del_yesno();
  void car_bs_update_3();
  void car_kc_fresh();
  void car_code_del();
  void car_je_change();
  void XSJClick();
  void XSJ_AClick();
  void XSJ_BClick();
  void XSJ_CClick();
  void XSJ_DClick();

  // Lookup.
  void Search(SearchBy by);
  void CombinedSearch();
  void StockInfo();
  void ToggleCost();
  // Lines.
  void AddFromStock();   // double-click or Enter in the stock grid
  void EditLine();       // F2
  void DeleteLine();     // F3
  // Completion, holding, leaving.
  void SB_ckClick();     // F1
  void HoldAll();        // Ctrl+S "2.保存(未出库)"
  void NewBillAsked();   // Ctrl+N "1.新建单据"
  void SB_zfClick();     // F4 void
  void SB_jdClick();     // F5
  // Old bill: takes the bill's head, goes into old-bill mode and reloads its lines; the
  // discounts and freight are set after the reload so that the amounts follow them.
  void LoadOldBill(const OldBillHead& b);
  // Quote import: the source's settlement method, customer, phone and remark.
  void TakeImportedHead(const QString& method, const QString& flag, const QString& customer, const QString& phone,
                        const QString& remark);
  // "单据转入": "报价单" or "订货单" into this bill.
  void ImportBill(const QString& sourceKind);
  // Side actions of the menus.
  void OpenSalesHistory(const QString& callerTag);  // "CK_PJ", "CK_KH", "CK_PJ_KH"
  void OpenReceivingHistory();                      // F7
  void OpenPicture();                               // F11
  void ExportLines();                               // Ctrl+X
  void ClearSearch();                               // Ctrl+Q
  // The stock list from another search (the advanced query), kept for its refreshes.
  void ShowStockRows(const QString& sql, const vcl::Params& params);
  // Customer entry.
  void khmcChange();
  void TakeCustomer();
  void OpenCustomerPicker();

 public:
  // Lookup.
  QLineEdit *pjbm, *pjmc, *tycx;
  QComboBox *cx, *ck;
  QRadioButton *R_pjbm, *R_pjmc, *R_cx, *R_tycx, *R_1, *R_2, *R_3, *R_4;
  QPushButton *But_search, *XSJ, *XSJ_A, *XSJ_B, *XSJ_C, *XSJ_D;
  vcl::Query Query_kc;
  vcl::DataGrid* GridEh_kc;
  QLabel* L_tycx;
  QWidget* P_tycx;
  // Head.
  QLineEdit *khmc, *lxdh, *wl_code, *bz, *car_code, *scxsdj, *cbjs;
  QComboBox *jsfs, *fpzl, *yyy, *fhfs, *dbfs, *wl_gsmc, *zdr;
  CheckedDate zkrq, hfrq;
  QDateEdit* xsrq;
  QPushButton *khmc_cx, *khmc_new;
  QWidget* P_kh;
  vcl::Query Query_khmc;
  vcl::DataGrid* GridEh_khmc;
  // Amounts.
  QLineEdit *C_xsje, *C_yhl, *C_yh, *C_yh_kd, *C_sl, *C_bhse, *C_ysf, *C_yfje, *C_ysje, *C_sq, *C_sfje;
  QLabel* L_kdje;
  QWidget* P_je;
  // Lines and buttons.
  vcl::Query Query_xs;
  vcl::DataGrid* GridEh_xs;
  QPushButton *SB_ck, *SB_xg, *SB_sc, *SB_zf, *SB_jd, *SB_zc, *SB_jj, *SB_sglr, *Btn_djzr, *GN_xjdj, *GN_bc;
  QPushButton *SB_xsls, *SB_rkls, *Btn_gnan;
  QMenu *PM_xs, *PM_zr, *PM_gn;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // The constructor's parts: the panels top to bottom, the short-cuts, the handlers.
  void BuildSearch(QVBoxLayout* root);
  void BuildHead(QVBoxLayout* root);
  void BuildLines(QVBoxLayout* root);
  void BuildButtons(QVBoxLayout* root);
  void BindKeys();
  void Wire();
  void WireAmounts();
  bool SideKey(QKeyEvent* k);
  enum class Leave { Done, Cancelled };
  Leave LeaveBill();
  // The full hold with its message, or the refusal when the bill went elsewhere.
  void HoldAndSay();
  // A window with a new bill whose bill was completed or opened again on another
  // workstation since: says so once and drops nothing of it (true), so that leaving it,
  // Ctrl+N and Ctrl+S ask no hold question they could not act on, and picking an old bill
  // says no refusal of a hold nobody asked for.
  bool SaidLeftElsewhere();
  void ApplyRights();
  void ApplyMoveLayout();
  void ResetHeadDefaults();
  void FocusDefaultInput(bool thenCustomer);
  // The search kinds in their order: radio, input, and the value of jdmr_bmmc each stands for.
  struct SearchKind {
    QRadioButton* radio;
    QWidget* input;
    const char* value;
  };
  std::array<SearchKind, 4> SearchKinds() const;
  void StoreSearchKind(const QString& value);
  void KeepSearchKindTabStop();
  bool SearchKindKey(QWidget* w, QKeyEvent* k);
  void SetLevel(const QString& level);
  void ReadSettleFlag();
  void SetAmounts(const Amounts& a);
  Amounts ReadAmounts() const;
  // 本次收款 as taken: to the fen, or the exact amount still due when it reads as that shown.
  Decimal Payment() const;
  void LookupLastSale(qlonglong stockId);
  QString lastSearchSql_;
  vcl::Params lastSearchParams_;
  bool filling_ = false;
  // In old-bill mode: the highest line id of the bill when it was loaded. Lines up to it are
  // the stored bill's own, whatever their state; only those after it are this window's.
  qlonglong loadedLastLine_ = 0;
  // The lines as the window last read them (LinesKey), which a completion is held to.
  QString linesRead_;
};

// TForm_xs_xsd_add "配件出库" and TForm_xs_xsd_edit "配件出库[修改]": one line of the open bill.
class TForm_xs_xsd_line : public vcl::Form {
  Q_OBJECT
 public:
  TForm_xs_xsd_line(bool editing, QWidget* parent = nullptr);
  bool Editing() const { return editing_; }

  QString BillPrefix, DefaultWarehouse, SavedSalePrice, SavedBillingPrice, LineId;
  Decimal CostPrice;
  qlonglong StockId = 0;  // add: the stock row chosen in the sales window

  void FormShow();
  LineInput Input() const;
 public slots:
  bool Btn_saveClick();  // F1; true when written and closed
  void C_xkClick();

 public:
  QLineEdit *pjbm, *pjmc, *cx, *cd, *ck, *pjbm_dy, *pjmc_dy, *xssl, *xsdj, *kddj;
  QComboBox *cx_dy, *cd_dy, *dw, *thck;
  QCheckBox* C_xk;
  QLabel *Label4, *Label5, *Label6, *L_thck, *LL_scsj, *LL_sckj, *LL_scsl, *LL_scrq;
  QWidget* P_last;
  QPushButton *Btn_save, *Btn_close;

 private:
  bool editing_;
};

// TForm_xs_xsd_info "信息提示": confirms, completes, prints and moves to a new number.
class TForm_xs_xsd_info : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_xsd_info(QWidget* parent = nullptr);
  QString BillCode, BillPrefix;
  Decimal BillTotal;
  QLabel *L_1, *L_2, *L_3, *L_tip, *L_gsmc;
  QComboBox* dy_gsmc;
  QPushButton *Btn_1, *Btn_2, *Btn_3, *Btn_4;
  void FormShow();

 public slots:
  void Btn_1Click();  // complete and print
  void Btn_2Click();  // complete and preview
  void Btn_3Click();  // complete without printing

 private:
  bool Complete();
  bool PrintFixed(bool preview);
  bool PrintTemplate(const QString& file, bool preview);
  bool FeedReceipt(bool before);  // false: the receipt port cannot be written
};

// TForm_xs_lscx_mx "配件明细": the lines of one bill, read only.
class TForm_xs_lscx_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xs_lscx_mx(QWidget* parent = nullptr);
  QString BillCode;
  void FormShow();
  vcl::Query Query_pjmx;
  vcl::DataGrid* GridEh_pjmx;
};

// The answer of the sales bill template to a report variable (names compared without
// regard to case); an unknown name gives an invalid value.
QVariant BillTemplateVariable(const QString& name, const QString& billPrefix, Decimal billTotal,
                              const QString& printedCompany);

// Where prints go: a PDF file to print into (tests and the demo), or empty for the
// default printer; and how previews are shown (tests look at the report instead).
void SetPrintTarget(std::function<QString()> target);
void SetPreviewRunner(std::function<void(report::Report&)> runner);
// Test hooks: run the dialogs instead of exec() (the hook presses their buttons).
void SetInfoRunner(std::function<void(TForm_xs_xsd_info&)> runner);
void SetLineDialogRunner(std::function<void(TForm_xs_xsd_line&)> runner);

// The opener of the main menu's sales bill entries.
void OpenSalesBill(const QString& caption, const QString& prefix, const QString& code, QWidget* owner);
// Test hook: runs the opened sales bill window instead of exec().
void SetSalesFormRunner(std::function<void(TForm_xs_xsd&)> runner);

// Demo rows for walking a sale by hand: stock in two warehouses and a customer.
void SeedDemo(vcl::Connection& conn);

void RegisterForms();

}  // namespace dealer::xs
