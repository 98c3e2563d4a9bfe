/*
 * Asks the user to confirm a receiving or order bill, completes it, and builds the printed
 * document from the stored rows. A button click runs Complete, which hands the storing to the
 * TForm_rk_rkd found by name; PrintDocument then reads the bill back by BillCode, so it must run
 * after Complete. Once that is done the form is told to take a new code and the dialog accepts.
 * The free functions build the same document without the dialog, for PDF export and preview.
 * Without DEALER_HAVE_REPORT the bill can still be completed, but no document is produced.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rk/forms.h"
#include "dealer/session.h"
#include "vcl/dialect.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::rk {

namespace {

// While this is empty, PrintDocument leaves the output file of the print options unset.
std::function<QString()> g_printTarget;
const char* const kPrinterMessage = "没有安装打印机或安装打印机驱动错误！";

// Looked up again at each use instead of being kept as a pointer; null when no form of that name
// and type is found, so callers test the result.
TForm_rk_rkd* ReceivingForm() { return qobject_cast<TForm_rk_rkd*>(forms::FindForm("Form_rk_rkd")); }

#ifdef DEALER_HAVE_REPORT
// The document reads the bill as stored after the completion.
struct Document {
  // The queries are declared before the report because members are destroyed in reverse order: the
  // report goes first, while its data sets still exist.
  vcl::Query head, lines;
  report::Report rep;
  Document(vcl::Connection& conn, const QString& code, const QString& prefix, Decimal payable)
      : head(conn), lines(conn) {
    // Limit words the one-row restriction for the engine in use; if a code had several heads, the
    // one with the lowest id would be taken.
    head.SetSQL(vcl::Dialect(conn.engine()).Limit("select * from Storage where car_code = :c order by id asc", 1));
    head.Bind("c", code);
    head.Open();
    lines.SetSQL("select * from StorageList where car_code = :c order by id asc");
    lines.Bind("c", code);
    lines.Open();
    rep.LoadFromFile(report::TemplatePath("rkd.fr3"));
    rep.SetDataSet("FR_DataSet_main", head);
    rep.SetDataSet("FR_DataSet", lines);
    // prefix and payable are captured by value, since the callback is kept in rep and runs after
    // the constructor's arguments are gone. An invalid answer leaves v untouched, so names unknown
    // here keep the value the report gave them.
    rep.OnGetValue = [prefix, payable](const QString& name, QVariant& v) {
      const QVariant answer = ReceivingDocumentVariable(name, prefix, payable);
      if (answer.isValid()) v = answer;
    };
  }
};
#endif

}  // namespace

// The name is lowered once, so the literals below must be in lower case: "C_YFJE" and "c_yfje"
// both give the payable amount in Chinese wording. An unknown name gives an invalid QVariant,
// which tells the caller to leave the value alone.
QVariant ReceivingDocumentVariable(const QString& name, const QString& billPrefix, Decimal payable) {
  const ParamValues& p = Params();
  const QString n = name.toLower();
  if (n == "kvz_title") return p.cs_gsmc;
  if (n == "kvz_gsdz") return p.cs_gsdz;
  if (n == "kvz_gsdh") return p.cs_gsdh;
  if (n == "kvz_gscz") return p.cs_gscz;
  if (n == "kvz_zjxx") return p.cs_zjxx;
  if (n == "kvz_codename") return BillTypeName(BillTypeOf(billPrefix));
  if (n == "c_yfje") return MoneyToChinese(payable);
  return {};
}

void SetDocumentPrintTarget(std::function<QString()> target) { g_printTarget = std::move(target); }

// The tests stop at the first failure, so an empty or unprepared report is not exported and the
// result is false.
bool ExportReceivingDocument(vcl::Connection& conn, const QString& code, const QString& billPrefix, Decimal payable,
                             const QString& pdfPath) {
#ifdef DEALER_HAVE_REPORT
  Document d(conn, code, billPrefix, payable);
  return !d.rep.IsEmpty() && d.rep.PrepareReport() && d.rep.ExportToPdf(pdfPath);
#else
  (void)conn, (void)code, (void)billPrefix, (void)payable, (void)pdfPath;
  return false;
#endif
}

void PreviewReceivingDocument(vcl::Connection& conn, const QString& code, const QString& billPrefix,
                              Decimal payable, const QString& documentName, QWidget* owner) {
#ifdef DEALER_HAVE_REPORT
  Document d(conn, code, billPrefix, payable);
  d.rep.SetDocumentName(documentName);
  d.rep.ShowReport(owner);
#else
  (void)conn, (void)code, (void)billPrefix, (void)payable, (void)documentName, (void)owner;
#endif
}

TForm_rk_rkd_info::TForm_rk_rkd_info(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_rk_rkd_info");
  setWindowTitle("信息提示");
  auto* lay = new QVBoxLayout(this);
  auto label = [&](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    lay->addWidget(l);
    return l;
  };
  L_tip = label("L_tip");
  L_tip->setText("您确定要将配件入库并更新库存吗？");
  L_1 = label("L_1");
  L_2 = label("L_2");
  L_3 = label("L_3");
  auto* bar = new QHBoxLayout;
  // The buttons come back in a fixed order, the same one that SetPrintChoiceVerb receives in
  // FormShow: print, preview, complete without a document, and the fourth.
  const auto choice = AddPrintChoiceButtons(this, bar, "入库");
  Btn_1 = choice[0];
  Btn_2 = choice[1];
  Btn_3 = choice[2];
  Btn_4 = choice[3];
  lay->addLayout(bar);
  connect(Btn_1, &QPushButton::clicked, this, &TForm_rk_rkd_info::Btn_1Click);
  connect(Btn_2, &QPushButton::clicked, this, &TForm_rk_rkd_info::Btn_2Click);
  connect(Btn_3, &QPushButton::clicked, this, &TForm_rk_rkd_info::Btn_3Click);
}

// The constructor is not given the bill, so texts that depend on BillPrefix wait until the dialog
// is shown. The cs_rk_dy parameter picks the focused button: "1" gives printing, other values give
// preview.
void TForm_rk_rkd_info::FormShow() {
  if (BillTypeOf(BillPrefix) == BillType::Order) {
    SetPrintChoiceVerb({Btn_1, Btn_2, Btn_3, Btn_4}, "保存");
    L_tip->setText("您确定要保存该订货单吗？");
  }
  (Params().cs_rk_dy == "1" ? Btn_1 : Btn_2)->setFocus();
}

bool TForm_rk_rkd_info::Complete() {
  // Disabled before the work starts, so that a second click cannot complete the same bill twice;
  // they are not enabled again afterwards.
  for (QPushButton* b : {Btn_1, Btn_2, Btn_3}) b->setEnabled(false);
  TForm_rk_rkd* form = ReceivingForm();
  if (!form) return false;
  try {
    form->car_js_print();
  } catch (const vcl::DbError& e) {
    // The bill stays as it was; only cancel is left.
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return false;
  }
  return true;
}

// Print returns false after telling the user, while a preview returns true once ShowReport comes
// back, whatever was done in it.
bool TForm_rk_rkd_info::PrintDocument(Output out) {
#ifdef DEALER_HAVE_REPORT
  Document d(Data().Conn, BillCode, BillPrefix, PayableAmount);
  // The name joins the window title and the code, so code "A1" gives a name ending in "_A1". If
  // the form is not found, the report keeps its own name.
  if (TForm_rk_rkd* f = ReceivingForm()) d.rep.SetDocumentName(f->windowTitle() + "_" + BillCode);
  if (out == Output::Preview) {
    d.rep.ShowReport(this);
    return true;
  }
  report::PrintOptions o;
  // The target is asked at each print, so it can supply a different file every time.
  if (g_printTarget) o.outputFile = g_printTarget();
  if (d.rep.IsEmpty() || !d.rep.PrepareReport() || !d.rep.Print(o)) {
    vcl::MsgBox(kPrinterMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this);
    return false;
  }
  return true;
#else
  // Printing is reported as failed here, but a preview counts as done and shows nothing.
  if (out == Output::Print) vcl::MsgBox(kPrinterMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this);
  return out == Output::Preview;
#endif
}

// Completion comes first because the document is read from the stored bill. The new code and the
// closing are reached only when both steps succeed.
void TForm_rk_rkd_info::Btn_1Click() {
  if (!Complete() || !PrintDocument(Output::Print)) return;
  if (TForm_rk_rkd* f = ReceivingForm()) f->car_newcode();
  accept();
}

void TForm_rk_rkd_info::Btn_2Click() {
  if (!Complete()) return;
  // The result is not tested: the bill is already stored, so the form moves on to a new code in
  // any case.
  PrintDocument(Output::Preview);
  if (TForm_rk_rkd* f = ReceivingForm()) f->car_newcode();
  accept();
}

void TForm_rk_rkd_info::Btn_3Click() {
  if (!Complete()) return;
  if (TForm_rk_rkd* f = ReceivingForm()) f->car_newcode();
  accept();
}

}  // namespace dealer::rk
