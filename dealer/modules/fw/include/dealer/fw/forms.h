// The car-beauty windows. Each carries its global form variable as objectName
// ("Form_xs_xsd_pos") so that the windows it opens write back into it; the public fields that
// other modules' windows set (the member picker, the card-wait dialog) are Qt properties.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "dealer/card_reader.h"
#include "report/report.h"
#include "dealer/fw/beauty.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QHBoxLayout;
class QVBoxLayout;

namespace dealer::fw {

// TForm_xs_xsd_pos "美容开单": the bill of one visit, with its three kinds of lines, the
// totals at the member's discount, the payment split and the checkout.
class BillForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BillForm(QWidget* parent = nullptr);
  ~BillForm() override;
  QString BillCode, HeldBillId, RefNo, MemberCode, MemberGuestId, MemberPriceLevel, PlateNo, CardNo, CallerTag;
  QString CheckedOut;  // "OK" once the checkout has finished
  void Prepare();      // the opening steps; call before showing
  bool Checkout();     // 结帐[F8]
  void PayAll(QLineEdit* box);   // Down: everything this way
  void PayRest(QLineEdit* box);  // Up: what is still to pay, this way too
  void done(int result) override;
  Decimal Due() const { return due_; }
  Decimal Still() const;
  Decimal CardBalance = 0;
  QString MemberCategory, ProductSalesTotal, ProductCostTotal;
 public slots:
  void fwxm_fresh();
  void xf_fresh();
  void car_fresh();

 public:
  QLabel *L_cardcode, *L_ye, *L_yeje, *L_skxf, *L_zl, *L_hyjdj;
  QDateEdit* xsrq;
  QLineEdit* djbh;
  QComboBox* khmc;
  QPushButton *Btn_zhyk, *Btn_da, *Btn_xx, *Btn_ck;
  vcl::Query Query_xm, Query_xf, Query_xs;
  vcl::DataGrid *GridEh_xm, *GridEh_xf, *GridEh_xs;
  QPushButton *Btn_xm_add, *Btn_xm_edit, *Btn_xm_del, *Btn_xf_add, *Btn_xf_edit, *Btn_xf_del, *Btn_xs_add,
      *Btn_xs_edit, *Btn_xs_del, *Btn_dab;
  QLineEdit *hjje, *zl, *yh, *zhje, *ysje, *sq;
  QLineEdit *B_rmb, *B_xyk, *B_qdgz, *B_syjf, *B_yhj, *B_ywjd, *B_czjk;
  vcl::PasswordEdit* mm;
  QLineEdit *F_sx, *B_fpje, *cy, *xslc, *xcby;
  QCheckBox *C_fp, *C_jf, *C_send, *C_send2;
  forms::DatePick byrq;
  QPushButton *Btn_jz, *Btn_zc;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // The constructor's parts: the panels, the handlers, the short-cuts.
  void BuildHead(QVBoxLayout* lay);
  void BuildLists(QHBoxLayout* body);
  void BuildPayment(QHBoxLayout* body);
  void Wire();
  void WireAmounts();
  void BindKeys();
  QLineEdit* PayBox(int i) const;
  void Recompute();
  void RecomputeDue();
  void RecomputeStill();
  void RecomputeChange();
  void Reload(vcl::Query& q, vcl::DataGrid* grid, const QString& sql);
  void DeleteLine(vcl::Query& q, vcl::DataGrid* grid, const char* table, void (BillForm::*fresh)());
  void OpenServiceEntry();
  void EditServiceLine();
  void OpenUseEntry();
  void EditUse();
  void OpenProducts();
  void EditProduct();
  void OpenBook(int page);
  CheckoutInput Input() const;
  // Reads the card's balance and shows it (nothing for a walk-in bill).
  void ShowCardBalance();
  // The stored-value amount against the card's balance, read again and shown: false, after
  // one message and with the focus back in the box, when it is more.
  bool CardAmountCovered();
  Decimal discounted_ = 0, due_ = 0;
  bool telling_ = false;  // a checkout or balance message is up: leaving the box asks nothing
};

// TForm_xs_xsd_pos_kd "开单": whom the new bill is for; reserves its number and opens the bill.
class QuickBillForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)
  Q_PROPERTY(QString MemberGuestId MEMBER MemberGuestId)
  Q_PROPERTY(QString MemberPriceLevel MEMBER MemberPriceLevel)
 public:
  explicit QuickBillForm(QWidget* parent = nullptr);
  ~QuickBillForm() override;
  QString MemberCode, MemberGuestId, MemberPriceLevel, CallerTag;
  void Prepare();
  void WalkInMode();
  void MemberMode();
  void CardEntered();  // Enter in the card box
  void Btn_dkClick();  // one tick of the card-wait dialog
  bool Save();         // F1
  void SearchMemberPlates();
  void ChooseMemberPlate();
  void SearchWalkInPlates();
  QRadioButton *C_kh, *C_kbh;
  QLineEdit *khmc2, *kbh, *ydh, *bz;
  QComboBox* khmc;
  QDateEdit* xsrq;
  QLabel *L_sm, *lb_info;
  QPushButton *Btn_save, *Btn_close, *Btn_ins, *Btn_dk;
  vcl::Query Query_hy, Query_sk;
  vcl::DataGrid *GridEh_hy, *GridEh_sk;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void LoadMember(const Member& m, bool reloadPlates);
  std::unique_ptr<CardHandlerRegistration> card_;
};

// TForm_xs_xsd_pos_kd_sk "开单": one use of a member's counted card in one step.
class QuickDeductForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)
  Q_PROPERTY(QString ServiceItemId MEMBER ItemCode)
  Q_PROPERTY(QString ServiceListCode MEMBER CountedRowCode)
 public:
  explicit QuickDeductForm(QWidget* parent = nullptr);
  QString MemberCode, ItemCode, CountedRowCode;
  void Prepare();
  void CardEntered();
  void Btn_dkClick();
  bool Save();
  void SetItem(const QString& code, const QString& name);  // the pickers' write-back
  void ClearCard();
  QLineEdit *ydh, *bz, *kbh, *xmmc, *xmmc_cs, *cs, *zcs, *yxrq;
  QDateEdit* xsrq;
  QComboBox *khmc, *ywy;
  QLabel *lb_info, *L_sm;
  QGroupBox* P_xmmc;
  vcl::Query Query_xm;
  vcl::DataGrid* GridEh_xm;
  QPushButton *Btn_save, *Btn_close, *Btn_ins, *Btn_pgup, *Btn_mrsz, *Btn_dk, *Btn_book;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  bool LookUpCards(const QString& kh, bool boxes);
  void ShowCard(const CountedCard& c);
  void CardRowChanged();
  QList<CountedCard> cards_;
  std::unique_ptr<CardHandlerRegistration> card_;
};

// TForm_xs_xsd_pos_zhyk "开单": a walk-in bill becomes a member's.
class WalkInForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)
  Q_PROPERTY(QString MemberGuestId MEMBER MemberGuestId)
  Q_PROPERTY(QString MemberPriceLevel MEMBER MemberPriceLevel)
 public:
  explicit WalkInForm(QWidget* parent = nullptr);
  QString BillCode, MemberCode, MemberGuestId, MemberPriceLevel;
  void CardEntered();
  void Btn_dkClick();
  bool Save();
  QLineEdit* kbh;
  QComboBox* khmc;
  QLabel *lb_info, *L_sm;
  QPushButton *Btn_save, *Btn_close, *Btn_ins, *Btn_dk;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void LoadMember(const Member& m);
  std::unique_ptr<CardHandlerRegistration> card_;
};

// TForm_fw_fwxm_kdxg "修改": one service line.
class LineEditForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit LineEditForm(QWidget* parent = nullptr);
  QString ServiceLineId, OriginalPrice, ItemCode, CallerTag;
  void Prepare(const QString& handler, const QString& adviser);
  bool Save();
  QLineEdit *xmmc, *dj, *sl, *je, *czcs, *zscs, *bzsm;
  QCheckBox *C_bk, *C_zs;
  forms::DatePick yxrq;
  QComboBox *gzr, *gw;
  QPushButton *Btn_save, *Btn_close;

 private:
  void CardMode(bool on, bool reset);
};

// TForm_xs_xsd_pos_xf_card "会员档案本[扣卡消费录入]": pending uses of counted cards.
class UseEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit UseEntryForm(QWidget* parent = nullptr);
  QString BillCode, MemberCode, ItemCode, CountedRowCode;
  void Prepare();
  void Search();
  bool Save();
  void DeleteLine();
  void done(int result) override;
 public slots:
  void car_fresh3();

 public:
  QLabel *L_card_code, *L_cardcode, *L_khmc, *L_xfmx, *L_gq;
  QLineEdit *xmmc_cx, *xmmc, *cs, *zcs, *bz;
  QRadioButton *R_jq, *R_mh, *R_gt0, *R_eq0, *R_all;
  QDateEdit* rq;
  QComboBox* ywy;
  vcl::Query Query_kccx, Query_mx, Query_list;
  vcl::DataGrid *GridEh_kccx, *GridEh_mx, *GridEh_list;
  QPushButton *Btn_search, *Btn_save, *Btn_del, *Btn_edit;

 private:
  void RowChanged();
  QString cardExpiry_;
  Decimal left_ = 0;
};

// TForm_kc_kccx_list_kd "配件查询": stock search and the bill's product lines.
class StockPickerForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit StockPickerForm(QWidget* parent = nullptr);
  QString BillCode, MemberPriceLevel, CostColumnShown = "0";
  void Prepare();
  void Search();
  void Clear();
  void AddCurrent();
  void EditCurrent();
  void DeleteCurrent();
  void ToggleCost();
  void done(int result) override;
 public slots:
  void car_fresh();

 public:
  QLineEdit *pjbm, *pjmc;
  QComboBox *cx, *cd, *ck;
  QRadioButton *R_jq, *R_mh;
  QCheckBox* C_kcsl;
  QLabel *L_djbh, *L_jdj;
  vcl::Query Query_kc, Query_list;
  vcl::DataGrid *GridEh_kc, *GridEh_list;
  QPushButton *Btn_search, *Btn_clear, *Btn_edit, *Btn_del;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;
};

// TForm_xs_xsd_pos_add "配件出库[添加]" and TForm_xs_xsd_pos_edit "配件出库[修改]".
class ProductLineForm : public vcl::Form {
  Q_OBJECT
 public:
  ProductLineForm(bool edit, QWidget* parent = nullptr);
  QString BillCode, OriginalPrice, LineId, CallerTag;
  qlonglong StockId = 0;
  void Prepare(const QString& handler);
  bool Save();
  QLineEdit *pjbm, *pjmc, *xssl, *xsdj, *kddj;
  QComboBox *cx, *cd, *gzr;
  QCheckBox* C_zs;
  QPushButton *Btn_save, *Btn_close;

 private:
  bool edit_;
};

// TForm_fw_fwxm_search "选择服务项目" and TForm_fw_fwxm_search_mrsz "设置默认刷卡项目".
class ItemPickerForm : public vcl::Form {
  Q_OBJECT
 public:
  ItemPickerForm(bool defaultItem, QWidget* parent = nullptr);
  QString CallerTag;
  void Prepare();
  void Search();
  bool Select();     // the picker: write into the opener and close
  bool SetDefault(); // the default-item dialog: "选择重设"
  QLineEdit *xmmc, *xmbm;
  QRadioButton *R_jq, *R_mh;
  QLabel* L_mr;
  vcl::Query Query_xm;
  vcl::DataGrid* GridEh_xm;
  QPushButton *Btn_search, *Btn_clear, *Btn_sel;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  bool default_;
  bool clearing_ = false;
};

// The deduction receipt "mrd_ksdy.fr3" of the quick counted-card checkout, printed without a
// dialog where DeductReceiptPrintOptions says (the default printer, or a PDF file in tests).
struct DeductReceipt {
  QString companyName, date, cardNo, plate, item;
  Decimal leftBefore, uses;
  bool blankCounts = false;  // a reprint from the queries: the counts before and after stay empty
};
// Loads the template and answers its variables; false when the template is missing.
bool LoadDeductReceipt(const DeductReceipt& r, report::Report* rep);
bool PrintDeductReceipt(const DeductReceipt& r);
std::function<report::PrintOptions()>& DeductReceiptPrintOptions();

void RegisterForms();

}  // namespace dealer::fw
