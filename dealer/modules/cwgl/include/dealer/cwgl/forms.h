// The finance windows of the three ledgers: the ledger list of open bills with its ticks
// (TForm_cwgl_ckysk, TForm_cwgl_rkyfk, TForm_cwgl_wx_ysk), the settle window of the
// ticked bills (…_js) and the receipt question after a settlement (…_js_info). One class
// serves the three ledgers of each window; windows carry their global form variable as
// objectName ("Form_cwgl_ckysk") so that the windows they open can reach them.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "dealer/cwgl/settlement.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QVBoxLayout;

namespace dealer::cwgl {

QString LedgerFormVariable(Ledger ledger);  // "Form_cwgl_ckysk"
QString SettleFormVariable(Ledger ledger);  // "Form_cwgl_ckysk_js"

class LedgerForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit LedgerForm(Ledger ledger, QWidget* parent = nullptr);
  ~LedgerForm() override;
  Ledger ledger() const { return ledger_; }

  void Query();          // F1
  void ClearFilters();   // F4
  // Ticks or unticks the bill of a grid row (the check-box column).
  void ToggleRow(int row);
  void SettleSelected(); // F2
  void Allocate();       // F3
  void DueDate();        // 追款
  void Print();          // F9
  void Export();         // F10
  void PrintAllDetails();// 打印所有明细 (sales)
  void PartyFile();      // 客户资料 / 供应商资料
  void PickParty();      // the button of the party box
 public slots:
  void car_fresh();

 public:
  QLineEdit* party;      // khmc / gys
  QPushButton* partyButton;
  QLineEdit *car_code, *cphm = nullptr, *bdh = nullptr;
  QComboBox *jsfs, *fpzl, *jjrk = nullptr, *car_kp = nullptr;
  forms::DatePick rq1, rq2;
  QRadioButton *R_jq, *R_mh, *R_0 = nullptr, *R_1 = nullptr, *R_2 = nullptr;
  vcl::Query Query_ckjk;
  vcl::DataGrid* GridEh_ckjk;
  QLabel* L_je;
  QPushButton *Btn_cx, *Btn_clear, *Btn_jk, *Btn_zdtf = nullptr, *Btn_zk = nullptr, *Btn_kp = nullptr, *Btn_dy,
      *Btn_dc, *Btn_xssz, *SBtn_1, *SBtn_2, *SBtn_3, *SBtn_4, *SBtn_5 = nullptr;
  QString PeriodText;  // period caption of the last query

  // The one-partner test and the hand-over of the ticked bills (for tests and F2).
  struct HandOver {
    QString party;
    QStringList bills;
    QStringList plates;
    Decimal owed;
  };
  // Reads this station's ticked bills; false with the refusal shown for two partners,
  // false silently when none is ticked.
  bool TickedHandOver(HandOver* out);
  // The settle window is created through this (tests replace it to look at it).
  static std::function<void(LedgerForm*, const HandOver&)>& SettleOpener();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // The constructor's parts: the panels top to bottom, the handlers, keys and rights.
  void BuildFilters(QVBoxLayout* lay);
  void BuildButtons(QVBoxLayout* lay);
  void BuildGrid(QVBoxLayout* lay);
  void Wire();
  void BindKeys();
  void ApplyButtonRights();
  bool HasRows() const { return Query_ckjk.Active() && !Query_ckjk.IsEmpty(); }
  void UpdateSelectionSummary();
  void RefreshShownSummary();
  QString Where(vcl::Params* p) const;
  Ledger ledger_;
  QString where_;
  vcl::Params params_;
};

class SettleForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit SettleForm(Ledger ledger, QWidget* parent = nullptr);
  Ledger ledger() const { return ledger_; }

  // Handed over by the ledger before Prepare().
  QString PartyName, BillList, PlateList;
  // Reads the partner file and fills the lists; call before showing.
  void Prepare();
  void FillLists();  // on every activation (sales, payables)
  bool Settle();     // F1; true when a settlement was written
  QString SettleCode;  // number of the settlement written

  QLabel *L_khmc, *L_cphm = nullptr, *L_yck = nullptr;
  QLineEdit *C_zyle_hj, *C_sqje_hj, *C_yh_je, *C_ysje_hj, *C_bcjk_hj, *bz, *fpje, *card_kbh = nullptr;
  vcl::PasswordEdit* mm = nullptr;
  QCheckBox *C_syylk, *C_kfp;
  QDateEdit* jkrq;
  QComboBox *jsfs, *skr;
  QPushButton *Btn_jk, *Btn_close;
  QString PartyInitials;
  Decimal StoredDeposit;
  SettleMode Mode = SettleMode::Selected;

  // The receipt question is opened through this (tests replace it).
  static std::function<void(SettleForm*)>& ReceiptOpener();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  // 实收金额: the debt less the discount, typed money taken to the fen (MoneyOf).
  Decimal Due() const;
  // 本次收款 as taken: to the fen, or the exact amount due when it reads as that amount shown.
  Decimal Payment() const;
  void DiscountChanged();
  void DepositClicked();
  void MethodChanged();
  void CardExit();
  bool CheckCard();
  Ledger ledger_;
  bool filling_ = false;
};

// The allocation window of a ledger ("Form_cwgl_ckysk_js_tf"): the settle window over
// every bill of the ledger's list, oldest bill date first, leaving the ticks alone.
class AllocationForm : public SettleForm {
  Q_OBJECT
 public:
  explicit AllocationForm(Ledger ledger, QWidget* parent = nullptr);
  QLabel* L_note;
};
QString AllocationFormVariable(Ledger ledger);  // "Form_cwgl_ckysk_js_tf"

// The values a receipt template asks for (kvz_...), answered from the settle window.
QMap<QString, QString> ReceiptVariables(const SettleForm& source, const QString& settleCode);
// Previews the ledger's receipt template with the given values (the histories' reprint).
void ShowReceipt(Ledger ledger, const QMap<QString, QString>& variables, QWidget* parent);
// "\Print\xsd_ysk_kd_js.fr3" and the others: the template path beside the program.
QString ReceiptTemplate(Ledger ledger);

class ReceiptDialog : public vcl::Form {
  Q_OBJECT
 public:
  ReceiptDialog(Ledger ledger, SettleForm* source, QWidget* parent = nullptr);
  QString SettleCode, CallerTag;
  void Prepare();  // focus by cs_xs_dy
  bool PrintDirect();
  void Preview();
  QPushButton *Btn_1, *Btn_2, *Btn_3;
  QLabel* L_text;

 private:
  Ledger ledger_;
  SettleForm* source_;
};

// The forms by their class names.
#define DEALER_CWGL_FORM(Name, Base, L)                                 \
  class Name : public Base {                                            \
   public:                                                              \
    explicit Name(QWidget* parent = nullptr) : Base(L, parent) {}      \
  };
DEALER_CWGL_FORM(TForm_cwgl_ckysk, LedgerForm, Ledger::Sales)
DEALER_CWGL_FORM(TForm_cwgl_rkyfk, LedgerForm, Ledger::Payables)
DEALER_CWGL_FORM(TForm_cwgl_wx_ysk, LedgerForm, Ledger::Repair)
DEALER_CWGL_FORM(TForm_cwgl_ckysk_js, SettleForm, Ledger::Sales)
DEALER_CWGL_FORM(TForm_cwgl_rkyfk_js, SettleForm, Ledger::Payables)
DEALER_CWGL_FORM(TForm_cwgl_wx_ysk_js, SettleForm, Ledger::Repair)
#undef DEALER_CWGL_FORM
#define DEALER_CWGL_RECEIPT(Name, L)                                                               \
  class Name : public ReceiptDialog {                                                              \
   public:                                                                                         \
    explicit Name(SettleForm* source, QWidget* parent = nullptr) : ReceiptDialog(L, source, parent) {} \
  };
DEALER_CWGL_RECEIPT(TForm_cwgl_ysk_js_info, Ledger::Sales)
DEALER_CWGL_RECEIPT(TForm_cwgl_yfk_js_info, Ledger::Payables)
DEALER_CWGL_RECEIPT(TForm_cwgl_wx_ysk_js_info, Ledger::Repair)
#undef DEALER_CWGL_RECEIPT

#ifdef DEALER_HAVE_REPORT
}  // namespace dealer::cwgl
namespace report {
class Report;
struct PrintOptions;
}
namespace dealer::cwgl {
// How the receipt dialog previews a report and which printer it prints on (tests
// replace them to keep the report, or to print into a PDF file).
std::function<void(report::Report&, QWidget*)>& ReceiptPreviewer();
std::function<report::PrintOptions()>& ReceiptPrintOptions();
#endif

void RegisterForms();

}  // namespace dealer::cwgl
