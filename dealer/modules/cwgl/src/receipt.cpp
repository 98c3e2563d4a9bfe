/*
 * Prints receipts for settlements and the detail list of sales bills. ReceiptVariables turns the
 * settle window into named texts, Load puts them behind a ledger's template, and the report asks
 * for them by name while it is built. ReceiptDialog offers direct print or preview after a
 * settlement, while ShowReceipt previews from texts the caller already has. Without
 * DEALER_HAVE_REPORT the windows still work but nothing is printed.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/cwgl/forms.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "form_parts.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {

// Gives a full path with report support and the bare file name without it.
QString ReceiptTemplate(Ledger ledger) {
  const char* name = ledger == Ledger::Sales ? "xsd_ysk_kd_js.fr3" : ledger == Ledger::Payables ? "rkd_yfk_kd_js.fr3"
                                                                                               : "wxd_ysk_js.fr3";
#ifdef DEALER_HAVE_REPORT
  return report::TemplatePath(name);
#else
  return name;
#endif
}

// Reads the live controls, so the settle window must still show the settled values when this runs.
// The plate is given only for repairs and the remark only for the other ledgers.
QMap<QString, QString> ReceiptVariables(const SettleForm& s, const QString& settleCode) {
  QMap<QString, QString> v;
  v["kvz_title"] = Params().cs_gsmc;
  v["kvz_skrq"] = QLocale::system().toString(s.jkrq->date(), QLocale::ShortFormat);
  v["kvz_jsfs"] = s.jsfs->currentText();
  v["kvz_khmc"] = s.L_khmc->text();
  if (s.ledger() == Ledger::Repair) v["kvz_cphm"] = s.L_cphm->text();
  v["kvz_skje"] = s.C_bcjk_hj->text();
  v["kvz_zdr"] = Login().CurOperName;
  v["kvz_skr"] = s.skr->currentText();
  v["kvz_skdh"] = settleCode;
  if (s.ledger() != Ledger::Repair) v["kvz_bz"] = s.bz->text();
  // Made from the same box as kvz_skje, so the amount in words and the figures agree.
  v["kvz_dxje"] = MoneyToChinese(AmountOf(s.C_bcjk_hj));
  return v;
}

// Keeps only a pointer to source, which must outlive the dialog. SettleCode has to be set before a
// print button is pressed, as the variables are collected at that moment.
ReceiptDialog::ReceiptDialog(Ledger ledger, SettleForm* source, QWidget* parent)
    : vcl::Form(parent), ledger_(ledger), source_(source) {
  setObjectName(LedgerFormVariable(ledger).replace("ckysk", "ysk").replace("rkyfk", "yfk") + "_js_info");
  const PrintQuestion q = MakePrintQuestion(this, ledger == Ledger::Payables ? "付款成功，是否打印？" : "收款成功，是否打印？");
  L_text = q.text;
  Btn_1 = q.direct;
  Btn_2 = q.preview;
  Btn_3 = q.none;
  connect(Btn_1, &QPushButton::clicked, this, &ReceiptDialog::PrintDirect);
  connect(Btn_2, &QPushButton::clicked, this, &ReceiptDialog::Preview);
}

// The setting only chooses which button Enter will press; both ways of printing stay available.
void ReceiptDialog::Prepare() { (Params().cs_xs_dy == "1" ? Btn_1 : Btn_2)->setFocus(); }

#ifdef DEALER_HAVE_REPORT
namespace {
void Load(report::Report& rep, Ledger ledger, const QMap<QString, QString>& vars) {
  rep.LoadFromFile(ReceiptTemplate(ledger));  // a missing template leaves an empty report
  // The callback holds its own copy of the texts. Names match without regard to case, and an
  // unknown name leaves value as the report had it.
  rep.OnGetValue = [vars](const QString& name, QVariant& value) {
    for (auto it = vars.begin(); it != vars.end(); ++it)
      if (name.compare(it.key(), Qt::CaseInsensitive) == 0) value = it.value();
  };
}
}  // namespace

// The one place through which receipts and the detail list are previewed; assigning to the
// returned reference replaces it for all of them.
std::function<void(report::Report&, QWidget*)>& ReceiptPreviewer() {
  static std::function<void(report::Report&, QWidget*)> f = [](report::Report& rep, QWidget* parent) {
    rep.ShowReport(parent);
  };
  return f;
}
// Called anew for each direct print, so a replacement can decide the options at that time.
std::function<report::PrintOptions()>& ReceiptPrintOptions() {
  static std::function<report::PrintOptions()> f = [] { return report::PrintOptions{}; };
  return f;
}
#endif

bool ReceiptDialog::PrintDirect() {
  Btn_1->setEnabled(false);
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  Load(rep, ledger_, ReceiptVariables(*source_, SettleCode));
  // A failed preparation counts as an error only if the report has content; an empty one goes on
  // to Print, whose own result then decides.
  if (!rep.PrepareReport() && !rep.IsEmpty()) {
    vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, kAppTitle);
    return false;
  }
  if (!rep.Print(ReceiptPrintOptions()())) {
    vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, kAppTitle);
    return false;
  }
  // Only a successful print closes the dialog; after a failure it stays open.
  accept();
  return true;
#else
  vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, kAppTitle);
  return false;
#endif
}

void ReceiptDialog::Preview() {
  Btn_2->setEnabled(false);
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  Load(rep, ledger_, ReceiptVariables(*source_, SettleCode));
  ReceiptPreviewer()(rep, this);
#endif
  // Closes the dialog once the preview returns, whether or not the user printed from it.
  accept();
}

void ShowReceipt(Ledger ledger, const QMap<QString, QString>& variables, QWidget* parent) {
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  Load(rep, ledger, variables);
  ReceiptPreviewer()(rep, parent);
#else
  (void)ledger, (void)variables, (void)parent;
#endif
}

// Covers the sales ledger only and does nothing for the others or for an empty list.
void LedgerForm::PrintAllDetails() {
  if (!HasRows() || ledger_ != Ledger::Sales) return;
  // The conditions afresh from the current inputs, as the list query builds them.
  vcl::Params p;
  // Where returns the condition text and fills p with its values; both queries below use the two
  // together.
  const QString where = Where(&p);
  vcl::Query q(Data().Conn);
  q.SetSQL("select distinct khmc from Sales where " + where).Bind(p);
  q.Open();
  // One distinct customer among the matching bills goes on, two or more are refused.
  if (q.RecordCount() >= 2) {
    vcl::ShowInfo("不同客户不能在一起打印，请重新选择！", this);
    return;
  }
#ifdef DEALER_HAVE_REPORT
  // Declared before rep, so the query is destroyed after the report that reads from it.
  vcl::Query lines(Data().Conn);
  // The conditions are applied to Sales in the inner select, and V_Sales then supplies the lines
  // of those bills.
  lines.SetSQL("select * from V_Sales where car_code in (select car_code from Sales where " + where +
               ") order by car_code asc");
  lines.Bind(p);
  lines.Open();
  report::Report rep;
  rep.LoadFromFile(report::TemplatePath("xsd_ysk_mx.fr3"));
  rep.SetDataSet("FR_DataSet", lines);
  const QString title = Params().cs_gsmc, customer = party->text();
  rep.OnGetValue = [title, customer](const QString& name, QVariant& value) {
    if (name.compare("kvz_title", Qt::CaseInsensitive) == 0) value = title;
    else if (name.compare("kvz_khmc", Qt::CaseInsensitive) == 0) value = customer;
  };
  ReceiptPreviewer()(rep, this);
#endif
}

}  // namespace dealer::cwgl
