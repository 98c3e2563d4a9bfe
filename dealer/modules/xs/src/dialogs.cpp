/*
 * Turns input from a sales window into bill lines, completes bills, and prints or shows stored
 * ones. The line dialog and the completion dialog find their sales window by climbing the parent
 * chain, so both must be opened below one; without it they store and print nothing. Completion
 * runs once, before any printing, because the paper shows the stored bill; a failed print does not
 * undo it. Fixed forms and report templates are two paths chosen by the print style parameter, and
 * both share the two hooks for print target and preview. Reprinting takes the same two paths but
 * reads everything from the database by bill code.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/print.h"
#include "columns.h"
#include "report/report.h"
#include "vcl/dialect.h"

namespace dealer::xs {

namespace {

// While this is empty, printing goes out with default options. When set, it is called for each
// print job and its answer becomes the job's output file; previews do not ask it.
std::function<QString()> g_printTarget;
// Stands in for the preview window when set. The report it receives belongs to the calling
// function, so the runner must finish with it before returning and must not keep the reference.
std::function<void(report::Report&)> g_previewRunner;
const char* const kPrinterMessage = "没有安装打印机或安装打印机驱动错误！";

// Starts at the parent, so the widget itself is not considered. Gives null for a null widget or
// when no sales window lies above it; callers treat that as a reason to stop.
TForm_xs_xsd* SalesForm(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* f = qobject_cast<TForm_xs_xsd*>(p)) return f;
  return nullptr;
}

void ShowPreview(report::Report& r, QWidget* parent) {
  if (g_previewRunner) g_previewRunner(r);
  else r.ShowPreparedReport(parent);
}

}  // namespace

// Passing an empty function brings back the default behaviour, since the users of both hooks test
// them before calling.
void SetPrintTarget(std::function<QString()> target) { g_printTarget = std::move(target); }
void SetPreviewRunner(std::function<void(report::Report&)> runner) { g_previewRunner = std::move(runner); }

// ---------------------------------------------------------------- line add and edit

TForm_xs_xsd_line::TForm_xs_xsd_line(bool editing, QWidget* parent) : vcl::Form(parent), editing_(editing) {
  setObjectName(editing ? "Form_xs_xsd_edit" : "Form_xs_xsd_add");
  setWindowTitle(editing ? "配件出库[修改]" : "配件出库");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int row = 0;
  // Returns the plain QWidget pointer it was given. The casts in the helpers below are valid
  // because each one names a widget it has just created with that very type. The names matter
  // later: saving looks up the field to focus by object name.
  auto named = [this](QWidget* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  auto edit = [&](const char* name, bool readOnly = false) {
    auto* e = static_cast<QLineEdit*>(named(new QLineEdit(this), name));
    e->setReadOnly(readOnly);
    return e;
  };
  auto combo = [&](const char* name, bool editable = true) {
    auto* c = static_cast<QComboBox*>(named(new QComboBox(this), name));
    c->setEditable(editable);
    return c;
  };
  auto label = [&](const char* name, const char* text) {
    return static_cast<QLabel*>(named(new QLabel(QString::fromUtf8(text), this), name));
  };
  // Both widgets go on the current row, and the shared counter then moves on. Anything put in the
  // grid by hand, such as the check box further down, has to advance the counter too or the next
  // pair would land on top of it.
  auto place = [&](QWidget* l, QWidget* w) {
    g->addWidget(l, row, 0);
    g->addWidget(w, row, 1);
    ++row;
  };
  place(new QLabel("配件编码:", this), pjbm = edit("pjbm", true));
  place(new QLabel("配件名称:", this), pjmc = edit("pjmc", true));
  place(new QLabel("车型:", this), cx = edit("cx", true));
  place(new QLabel("产地:", this), cd = edit("cd", true));
  // Created in both modes because saving passes its text to CheckLine even while editing. In edit
  // mode it is just hidden and gets no grid row.
  ck = edit("ck", true);
  if (!editing) place(new QLabel("仓库:", this), ck);
  else ck->hide();
  place(new QLabel("配件编码(结算单上打印):", this), pjbm_dy = edit("pjbm_dy"));
  place(new QLabel("配件名称(结算单上打印):", this), pjmc_dy = edit("pjmc_dy"));
  place(new QLabel("车型:", this), cx_dy = combo("cx_dy"));
  place(new QLabel("产地:", this), cd_dy = combo("cd_dy"));
  place(new QLabel("单位:", this), dw = combo("dw"));
  place(Label4 = label("Label4", "销售数量:"), xssl = edit("xssl"));
  place(Label5 = label("Label5", "销售单价:"), xsdj = edit("xsdj"));
  place(Label6 = label("Label6", "开单单价:"), kddj = edit("kddj"));
  for (QLineEdit* e : {xssl, xsdj, kddj}) TakeOnlyNumbers(e);
  C_xk = static_cast<QCheckBox*>(named(new QCheckBox("虚开(不会增减库存)", this), "C_xk"));
  g->addWidget(C_xk, row++, 1);
  L_thck = label("L_thck", "退货仓库:");
  place(L_thck, thck = combo("thck", false));
  // The warehouse choice starts hidden; FormShow brings it back when a line is added to a return
  // or a move.
  L_thck->hide();
  thck->hide();
  P_last = named(new QWidget(this), "P_last");
  auto* last = new QGridLayout(P_last);
  LL_scsj = label("LL_scsj", "");
  LL_sckj = label("LL_sckj", "");
  LL_scsl = label("LL_scsl", "");
  LL_scrq = label("LL_scrq", "");
  const std::pair<const char*, QLabel*> lastRows[] = {
      {"上次售价:", LL_scsj}, {"上次开价:", LL_sckj}, {"上次数量:", LL_scsl}, {"上次日期:", LL_scrq}};
  vcl::LabelledGrid lastPairs(last, P_last, 2);
  for (const auto& [text, l] : lastRows) lastPairs.Add(QString::fromUtf8(text), l);
  // The figures of the previous sale help while a line is being added, so an edit goes without
  // them.
  if (editing) P_last->hide();
  lay->addLayout(g);
  lay->addWidget(P_last);
  auto* bar = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", "保存[F1]", bar);
  Btn_close = vcl::NewButton(this, "Btn_close", "关闭[Esc]", bar);
  lay->addLayout(bar);
  SetMainAction(Btn_save);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_line::Btn_saveClick);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // The clicked signal comes from the user, not from setChecked, so code that presets the box does
  // not set off the price swap in C_xkClick.
  connect(C_xk, &QCheckBox::clicked, this, &TForm_xs_xsd_line::C_xkClick);
  // The billed price follows the sale price, but not the other way round. It also follows changes
  // made by code, so whoever sets both must set the sale price first and the billed price second,
  // or the billed price is overwritten.
  connect(xsdj, &QLineEdit::textChanged, kddj, &QLineEdit::setText);
  FillDictComboByName(cx_dy, "车型", "0");
  FillDictComboByName(cd_dy, "产地", "0");
  FillDictComboByName(dw, "单位", "0");
  FillDictComboByName(thck, "仓库", "0");
  // Filling may leave an entry selected, which would then be saved as if the user had picked it.
  // Index -1 makes each box start empty.
  for (QComboBox* c : {cx_dy, cd_dy, dw, thck}) c->setCurrentIndex(-1);
}

// BillPrefix and DefaultWarehouse must be set before this runs: the prefix decides captions and
// visible fields, and the warehouse is preselected from the second.
void TForm_xs_xsd_line::FormShow() {
  const BillType type = BillTypeOf(BillPrefix);
  Label4->setText(QuantityLabel(type));
  Label5->setText(PriceLabel(type));
  // Appended and then selected by position, so the default is chosen whether or not the dictionary
  // contains it.
  thck->addItem(DefaultWarehouse);
  thck->setCurrentIndex(thck->count() - 1);
  // Quotes, orders and moves do not offer the choice of a line that leaves stock alone.
  C_xk->setVisible(type != BillType::Quote && type != BillType::Order && type != BillType::Move);
  if (!editing_ && type == BillType::Return) {
    L_thck->show();
    thck->show();
  }
  // A move has no prices. Zeros are entered before the fields are hidden, so that Input() still
  // delivers numbers for them instead of empty text.
  if (type == BillType::Move) {
    xsdj->setText("0");
    kddj->setText("0");
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Label6, xsdj, kddj, C_xk, P_last}) w->hide();
    if (!editing_) {
      // The same box serves two purposes: the warehouse a return goes back to, and the one a move
      // goes into. Either way it arrives as targetWarehouse.
      L_thck->setText("调入仓库:");
      L_thck->show();
      thck->show();
    }
  }
  xssl->setFocus();
  xssl->selectAll();
}

// Takes the fields as typed, without parsing or checking; CheckLine judges the result. Hidden
// fields are read as well, so a plain sale also carries the default warehouse in targetWarehouse.
LineInput TForm_xs_xsd_line::Input() const {
  LineInput in;
  in.quantity = xssl->text();
  in.salePrice = xsdj->text();
  in.billedPrice = kddj->text();
  in.paperOnly = C_xk->isChecked();
  in.targetWarehouse = thck->currentText();
  in.pjbm_dy = pjbm_dy->text();
  in.pjmc_dy = pjmc_dy->text();
  in.cx_dy = cx_dy->currentText();
  in.cd_dy = cd_dy->currentText();
  in.dw = dw->currentText();
  return in;
}

// Ticking makes the sale price 0 and locks it while the billed price stays; unticking restores
// both. Adding a line with prices 12 and 15: ticking saves 12 and 15 and shows 0 and 15, unticking
// shows 12 and 15 again. In edit mode the saved prices are only read here, so they have to be
// filled in beforehand.
void TForm_xs_xsd_line::C_xkClick() {
  if (C_xk->isChecked()) {
    if (!editing_) {
      SavedSalePrice = xsdj->text();
      SavedBillingPrice = kddj->text();
    }
    // Has to be read before the sale price becomes 0, because that change is copied into the
    // billed price at once.
    const QString billed = kddj->text();
    xsdj->setText("0");
    kddj->setText(editing_ ? SavedBillingPrice : billed);
    xsdj->setReadOnly(true);
    xsdj->setStyleSheet("background: palette(button)");
  } else {
    // Sale price first: setting it also overwrites the billed price, which the next line then puts
    // right.
    xsdj->setText(SavedSalePrice);
    kddj->setText(SavedBillingPrice);
    xsdj->setReadOnly(false);
    xsdj->setStyleSheet({});
  }
}

// Returns true only after the line has been stored and the dialog accepted. A failed check leaves
// the dialog open for correction, while a conflict with the stored data refreshes the sales window
// and closes the dialog.
bool TForm_xs_xsd_line::Btn_saveClick() {
  TForm_xs_xsd* form = SalesForm(this);
  if (!form) return false;
  const BillType type = BillTypeOf(BillPrefix);
  const LineInput in = Input();
  const QString floor = Params().cs_xs_cksj;
  LineCheck c = CheckLine(type, in, CostPrice, ck->text(), floor, editing_);
  // A price below cost is a question, not a refusal. After a yes the check runs again with its
  // last argument set to true, and any result other than Ok still stops the save below.
  if (c == LineCheck::BelowCostAsk) {
    if (!vcl::AskYesNo(LineCheckMessage(c, editing_), this)) {
      xsdj->setFocus();
      return false;
    }
    c = CheckLine(type, in, CostPrice, ck->text(), floor, editing_, true);
  }
  if (c != LineCheck::Ok) {
    vcl::ShowInfo(LineCheckMessage(c, editing_), this);
    // The check names the field by its object name, so renaming a widget in the constructor would
    // silently lose the focus jump.
    if (auto* w = findChild<QWidget*>(LineCheckFocus(c))) w->setFocus();
    return false;
  }
  vcl::Connection& conn = Data().Conn;
  // False means the line could no longer be changed. Whether it still exists decides between the
  // two messages, completed or deleted elsewhere; in both cases the sales window is out of date
  // and gets reloaded.
  if (editing_ && !EditLine(conn, LineId.toLongLong(), type, in, form->OldBillMode(), Actor::Current())) {
    vcl::MsgBox(LineExists(conn, LineId.toLongLong()) ? kLineCompletedElsewhereMessage : kLineDeletedElsewhereMessage,
                vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    form->car_fresh();
    reject();
    return false;
  }
  if (!editing_) {
    // The result is more than an id: kBillLeftNewMode says the bill no longer accepts lines, and 0
    // says the stock row is gone. Both must be handled before the line counts as added.
    const qlonglong added = AddLine(conn, form->car_code->text(), type, StockId, in, AmountOf(form->C_sl),
                                    form->OldBillMode(), Actor::Current());
    if (added == kBillLeftNewMode) {
      vcl::MsgBox(kAddRefusedElsewhereMessage.arg(form->car_code->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning,
                  this);
      form->car_fresh();
      reject();
      return false;
    }
    if (added == 0) {
      vcl::MsgBox(kStockDeletedElsewhereMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      // Here the stock list is what has become stale, so that is reloaded and not the bill's
      // lines.
      form->car_kc_fresh();
      reject();
      return false;
    }
  }
  // Reached by both modes once the database holds the line, so the window reloads what was really
  // stored.
  form->car_bs_update_3();
  form->car_fresh();
  if (Params().cs_xsd_gbwz == "1") {
    const QString d = Params().cs_jdmr_bmmc;
    // Picks the search field for the next part: "CX" leads to cx, for example, and an empty or
    // unknown setting falls through to pjmc.
    QWidget* target = d == "PJBM" ? static_cast<QWidget*>(form->pjbm)
                      : d == "CX" ? static_cast<QWidget*>(form->cx)
                      : d == "TYCX" ? static_cast<QWidget*>(form->tycx)
                                    : static_cast<QWidget*>(form->pjmc);
    target->setFocus();
    // The target may be a line edit or a combo box. Selecting the old text lets the next search be
    // typed straight over it; a combo box that is not editable has no line edit and is skipped.
    if (auto* e = qobject_cast<QLineEdit*>(target)) e->selectAll();
    if (auto* cb = qobject_cast<QComboBox*>(target); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
  }
  accept();
  return true;
}

// ---------------------------------------------------------------- completion dialog

QVariant BillTemplateVariable(const QString& name, const QString& billPrefix, Decimal billTotal,
                              const QString& printedCompany) {
  // Names are compared in lower case. An unknown name gives an invalid variant, which tells the
  // caller to leave the report's value alone, whereas a known name with an empty setting still
  // counts as an answer.
  const ParamValues& p = Params();
  const QString n = name.toLower();
  // The company typed in the completion dialog wins; if none was typed, the configured one is
  // printed.
  if (n == "kvz_title") return printedCompany.isEmpty() ? p.cs_gsmc : printedCompany;
  if (n == "kvz_gsdz") return p.cs_gsdz;
  if (n == "kvz_gsdh") return p.cs_gsdh;
  if (n == "kvz_gscz") return p.cs_gscz;
  if (n == "kvz_zjxx") return p.cs_zjxx;
  if (n == "kvz_zycp") return p.cs_zycp;
  const QString remarks[6] = {p.cs_bz1, p.cs_bz2, p.cs_bz3, p.cs_bz4, p.cs_bz5, p.cs_bz6};
  // The names count from 1 and the array from 0, so kvz_bz1 takes remarks[0] and kvz_bz6 takes
  // remarks[5].
  for (int i = 0; i < 6; ++i)
    if (n == QString("kvz_bz%1").arg(i + 1)) return remarks[i];
  if (n == "kvz_codename") return CodeName(BillTypeOf(billPrefix));
  if (n == "c_jkje_kd") return MoneyToChinese(billTotal);
  return {};
}

TForm_xs_xsd_info::TForm_xs_xsd_info(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_info");
  setWindowTitle("信息提示");
  auto* lay = new QVBoxLayout(this);
  auto label = [&](const char* name, const char* text = "") {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(name);
    lay->addWidget(l);
    return l;
  };
  L_1 = label("L_1");
  L_2 = label("L_2");
  L_3 = label("L_3");
  L_tip = label("L_tip", "您确定要出库吗？");
  L_gsmc = label("L_gsmc", "变更公司名称打印");
  dy_gsmc = new QComboBox(this);
  dy_gsmc->setObjectName("dy_gsmc");
  dy_gsmc->setEditable(true);
  lay->addWidget(dy_gsmc);
  auto* bar = new QHBoxLayout;
  // The order is relied on: print, preview, complete without printing. The fourth button gets no
  // handler here.
  const auto choice = AddPrintChoiceButtons(this, bar, "出库");
  Btn_1 = choice[0];
  Btn_2 = choice[1];
  Btn_3 = choice[2];
  Btn_4 = choice[3];
  lay->addLayout(bar);
  connect(Btn_1, &QPushButton::clicked, this, &TForm_xs_xsd_info::Btn_1Click);
  connect(Btn_2, &QPushButton::clicked, this, &TForm_xs_xsd_info::Btn_2Click);
  connect(Btn_3, &QPushButton::clicked, this, &TForm_xs_xsd_info::Btn_3Click);
}

void TForm_xs_xsd_info::FormShow() {
  FillDictComboByName(dy_gsmc, "打印公司名称", "0");
  // The box is emptied after filling, because an empty company name means the configured one.
  dy_gsmc->setCurrentIndex(-1);
  dy_gsmc->setEditText({});
  const BillType type = BillTypeOf(BillPrefix);
  // For these bill types the buttons and the question speak of saving instead of delivery.
  if (SavesOnly(type)) {
    SetPrintChoiceVerb({Btn_1, Btn_2, Btn_3, Btn_4}, "保存");
    L_tip->setText("您确定要保存吗？");
  }
  if (type == BillType::Move)
    for (QWidget* w : std::initializer_list<QWidget*>{L_gsmc, dy_gsmc, L_1, L_2, L_3}) w->hide();
  (Params().cs_xs_dy == "1" ? Btn_1 : Btn_2)->setFocus();
}

// Completes the bill through the sales window and returns true only if that succeeded. Each print
// path calls it exactly once and stops when it returns false.
bool TForm_xs_xsd_info::Complete() {
  // Disabled before the work starts and not enabled again afterwards, even on failure. The click
  // handlers test this state, so a second click or key press cannot complete the bill twice.
  for (QPushButton* b : {Btn_1, Btn_2, Btn_3}) b->setEnabled(false);
  TForm_xs_xsd* form = SalesForm(this);
  if (!form) return false;
  try {
    if (!form->car_js_print()) return false;
  } catch (const vcl::DbError& e) {
    // Nothing of the completion is kept; only going back is left.
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return false;
  }
  return true;
}

// Moves the receipt paper back before the print and forward after it, by the configured line
// counts. Just success or failure is reported; the error text is dropped because the caller shows
// one common message.
bool TForm_xs_xsd_info::FeedReceipt(bool before) {
  const ParamValues& p = Params();
  QString error;
  return WriteToPrinterPort(p.PosPrinterPort, before ? PaperBackLines(p.cs_print_tz) : PaperForwardLines(p.cs_print_cz),
                            &error);
}

// Returns false if the bill was not completed, but true when merely the printer failed, since the
// bill is then done all the same. The steps depend on their order: feed paper, copy the labels,
// complete, print, start a new bill.
bool TForm_xs_xsd_info::PrintFixed(bool preview) {
  TForm_xs_xsd* form = SalesForm(this);
  if (!form) return false;
  const ParamValues& p = Params();
  // A style this program does not know prints the default form.
  const FixedForm kind = FixedFormFor(p.cs_qt_dyys, form->C_sl->text())
                             .value_or(*FixedFormFor(QString(), form->C_sl->text()));
  // A preview puts nothing on paper, so it does not touch the receipt port.
  const bool receipt = !preview && p.cs_print_zc_yesno == "1";
  // A missing printer or receipt port is told once, after the bill has gone its way.
  bool printerFault = receipt && !FeedReceipt(true);
  // The labels are read from the form before completion moves it on.
  BillFigures b;
  b.prefix = BillPrefix;
  b.khmc = form->khmc->text();
  b.xsrq = form->xsrq->date().toString("yyyy-MM-dd");
  b.lxdh = form->lxdh->text();
  b.fpzl = form->fpzl->currentText();
  b.jsfs = form->jsfs->currentText();
  b.zdr = form->zdr->currentText();
  b.fhfs = form->fhfs->currentText();
  b.dbfs = form->dbfs->currentText();
  b.billedTotal = Decimal::ParseOr0(form->BilledTotal);
  b.freight = MoneyOf(form->C_ysf);
  b.discount = MoneyOf(form->C_yh);
  b.billedTax = Decimal::ParseOr0(form->BilledTax);
  b.billedTaxSum = Decimal::ParseOr0(form->BilledTaxSum);
  b.titleOwnLine = p.cs_C_bthh == "1";
  // From here on the window's fields may belong to another state of the bill; the copies in b are
  // what gets printed.
  if (!Complete()) return false;
  SalesPrintForm print(kind, Data().Conn, PrintLayout::FromParams());
  print.BillCode = BillCode;
  print.PrintKind = preview ? "xs_kdd" : "";
  print.BilledPrices = true;
  print.Labels = LabelsFor(b, kind == FixedForm::Vat || kind == FixedForm::VatTable);
  // The report is reached through print, which therefore has to stay alive until the preview or
  // print below has ended.
  report::Report& r = print.Prepare();
  r.SetDocumentName(form->windowTitle() + "_" + BillCode);
  if (preview) {
    form->car_newcode();
    ShowPreview(r, this);
  } else {
    report::PrintOptions o;
    if (g_printTarget) o.outputFile = g_printTarget();
    // A failed print is just noted. The window still moves to a new bill, because this one is
    // already completed.
    if (!r.Print(o)) printerFault = true;
    form->car_newcode();
  }
  accept();
  // The forward feed is skipped after any earlier fault, so one broken printer leads to one
  // message.
  if (receipt && !printerFault) printerFault = !FeedReceipt(false);
  if (printerFault) vcl::MsgBox(kPrinterMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this);
  return true;
}

// Completes the bill first and then reads it back, so the template shows what was stored. After a
// failed print it returns false and the dialog stays open, with the sales window still on this
// bill.
bool TForm_xs_xsd_info::PrintTemplate(const QString& file, bool preview) {
  TForm_xs_xsd* form = SalesForm(this);
  if (!form || !Complete()) return false;
  vcl::Connection& conn = Data().Conn;
  vcl::Query head(conn), lines(conn);
  // Customers are linked by name, and a name may occur more than once; the highest id wins. A bill
  // whose customer has no record still prints, with these fields empty.
  head.SetSQL(vcl::Dialect(conn.engine())
                  .Limit("select s.*, "
                         "(select c.lxdh from Customer c where c.khmc = s.khmc order by c.id desc limit 1) as lxdhN, "
                         "(select c.lxr from Customer c where c.khmc = s.khmc order by c.id desc limit 1) as lxr, "
                         "(select c.gsdz from Customer c where c.khmc = s.khmc order by c.id desc limit 1) as lxdz "
                         "from Sales s where s.car_code = :c order by s.id",
                         1));
  head.Bind("c", BillCode);
  head.Open();
  lines.SetSQL("select * from SalesList where car_code = :c order by id asc");
  lines.Bind("c", BillCode);
  lines.Open();
  report::Report r;
  r.LoadFromFile(report::TemplatePath(file));
  r.SetDataSet("FR_DataSet_main", head);
  r.SetDataSet("FR_DataSet", lines);
  // The values are copied and captured by value, so the callback works on fixed figures whenever
  // the report asks for them.
  const QString company = dy_gsmc->currentText();
  const QString prefix = BillPrefix;
  const Decimal total = BillTotal;
  r.OnGetValue = [prefix, total, company](const QString& name, QVariant& v) {
    const QVariant answer = BillTemplateVariable(name, prefix, total, company);
    if (answer.isValid()) v = answer;
  };
  r.SetDocumentName(form->windowTitle() + "_" + BillCode);
  if (preview) {
    r.PrepareReport();
    ShowPreview(r, this);
  } else {
    report::PrintOptions o;
    if (g_printTarget) o.outputFile = g_printTarget();
    // Tested from left to right: an empty template is not prepared, and an unprepared report is
    // not sent to the printer. All three failures end in the same message.
    if (r.IsEmpty() || !r.PrepareReport() || !r.Print(o)) {
      // The bill stays completed; only going back is left.
      vcl::MsgBox(kPrinterMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this);
      return false;
    }
  }
  form->car_newcode();
  accept();
  return true;
}

// The enabled test is needed because the method can also be called without a mouse click. A style
// with no template file goes to the built-in form.
void TForm_xs_xsd_info::Btn_1Click() {
  if (!Btn_1->isEnabled()) return;
  const QString file = TemplateFor(Params().cs_qt_dyys);
  if (file.isEmpty()) PrintFixed(false);
  else PrintTemplate(file, false);
}

void TForm_xs_xsd_info::Btn_2Click() {
  if (!Btn_2->isEnabled()) return;
  const QString file = TemplateFor(Params().cs_qt_dyys);
  if (file.isEmpty()) PrintFixed(true);
  else PrintTemplate(file, true);
}

void TForm_xs_xsd_info::Btn_3Click() {
  // The enabled test comes first, since Complete() itself disables the button.
  if (!Btn_3->isEnabled() || !Complete()) return;
  if (TForm_xs_xsd* f = SalesForm(this)) f->car_newcode();
  accept();
}

// ---------------------------------------------------------------- line detail

TForm_xs_lscx_mx::TForm_xs_lscx_mx(QWidget* parent) : vcl::Form(parent), Query_pjmx(Data().Conn) {
  setObjectName("Form_xs_lscx_mx");
  setWindowTitle("配件明细");
  auto* lay = new QVBoxLayout(this);
  auto col = [](const char* f, const char* t, const char* fmt = "", vcl::FooterKind foot = vcl::FooterKind::None) {
    return Col(f, t, 80, fmt, foot);
  };
  const QVector<vcl::GridColumn> cols = {
      vcl::Ticked(col("sfhsp", "虚开")), col("pjbm", "配件编码", "", vcl::FooterKind::Count), col("pjmc", "配件名称"),
      col("cx", "车型"), col("cd", "产地"), col("dw", "单位"), col("xssl", "数量", "", vcl::FooterKind::Sum),
      col("xsdj", "销售单价", "0.00"), col("xsje", "销售金额", "0.00", vcl::FooterKind::Sum),
      col("kddj", "开单单价", "0.00"), col("kdje", "开单金额", "0.00", vcl::FooterKind::Sum), col("ck", "仓库"),
      col("hw", "货位"), col("ycbm", "原厂编码"), col("hhm", "互换码"), col("pjfl", "配件分类"),
      col("tycx", "通用车型")};
  GridEh_pjmx = vcl::NewDataGrid(this, "GridEh_pjmx", &Query_pjmx, cols);
  GridEh_pjmx->SetFooterVisible(true);
  lay->addWidget(GridEh_pjmx);
  resize(900, 420);
}

// BillCode must be set before this is called; the grid stays without rows until the query opens
// here.
void TForm_xs_lscx_mx::FormShow() {
  Query_pjmx.SetSQL("select id, car_code, pjbm, pjmc, cx, cd, dw, xssl, xsdj, xsje, kddj, kdje, jhdj, jhje, ck, hw, ycbm, "
                    "hhm, pjfl, tycx, sfhsp from SalesList where car_code = :c order by id asc");
  Query_pjmx.Bind("c", BillCode);
  Query_pjmx.Open();
}

}  // namespace dealer::xs

namespace dealer::xs {

// ---------------------------------------------------------------- reprint

QString ReprintTemplateFor(const QString& style, bool settlementCopy) {
  // The copy picks the base name and the style its ending: the first fixed-row style gives
  // xsd_gd1.fr3, or xsd_kdd_gd1.fr3 for the settlement copy. Styles without a template give an
  // empty name.
  const QString kind = settlementCopy ? "xsd_kdd" : "xsd";
  if (style == "连纸打印") return kind + ".fr3";
  if (style == "固定行数打印一") return kind + "_gd1.fr3";
  if (style == "固定行数打印二") return kind + "_gd2.fr3";
  return {};
}

void ReprintBill(vcl::Connection& conn, const QString& code, bool settlementCopy, const QString& listPrefix,
                 QWidget* parent) {
  vcl::Query head(conn);
  head.SetSQL(vcl::Dialect(conn.engine())
                  .Limit("select s.*, "
                         "(select c.lxdh from Customer c where c.khmc = s.khmc order by c.id desc limit 1) as lxdhN, "
                         "(select c.gsdz from Customer c where c.khmc = s.khmc order by c.id desc limit 1) as lxdz "
                         "from Sales s where s.car_code = :c order by s.id",
                         1));
  head.Bind("c", code);
  head.Open();
  // A code that matches no bill ends here quietly, with no preview and no message.
  if (head.IsEmpty()) return;
  auto f = [&](const char* c) { return head.FieldByName(c).AsString(); };
  auto money = [&](const char* c) { return Decimal::FromField(head.FieldByName(c)); };
  const ParamValues& p = Params();
  // A setting left empty counts as the default style, which makes the test below choose a fixed
  // form.
  const QString style = p.cs_qt_dyys.isEmpty() ? QStringLiteral("默认打印") : p.cs_qt_dyys;
  const QString rate = Decimal::FromField(head.FieldByName("C_sl")).ToPlainString();
  // Just the two default styles go to a built-in form, where the tax rate helps to pick the
  // variant. Everything else goes on to the template path.
  const std::optional<FixedForm> fixed =
      style == "默认打印" || style == "默认打印(表格)" ? FixedFormFor(style, rate) : std::nullopt;
  if (fixed) {
    BillFigures b;
    b.prefix = code.left(2);  // the printed bill name follows the number, not the list
    b.khmc = f("khmc");
    b.xsrq = f("xsrq");
    b.lxdh = f("lxdh");
    b.fpzl = f("fpzl");
    b.jsfs = f("jsfs");
    b.zdr = f("zdr");
    b.fhfs = f("fhfs");
    b.dbfs = f("dbfs");
    // The settlement copy shows billed amounts and the finance copy the actual sale amounts.
    // Total, tax-free amount and tax must come from the same set, or the printed sums would not
    // agree.
    b.billedTotal = money(settlementCopy ? "C_kdje" : "C_xsje");
    b.freight = money("C_ysf");
    b.discount = money("C_yh");
    b.billedTax = money(settlementCopy ? "C_bhse_kd" : "C_bhse");
    b.billedTaxSum = money(settlementCopy ? "C_se_kd" : "C_se");
    b.titleOwnLine = p.cs_C_bthh == "1";
    SalesPrintForm print(*fixed, conn, PrintLayout::FromParams());
    print.BillCode = code;
    print.PrintKind = settlementCopy ? "xs_kdd" : "";
    print.BilledPrices = settlementCopy;
    print.Labels = LabelsFor(b, *fixed == FixedForm::Vat || *fixed == FixedForm::VatTable);
    report::Report& r = print.Prepare();
    r.SetDocumentName((settlementCopy ? "结算单_" : "财务单_") + code);
    ShowPreview(r, parent);
    return;
  }
  vcl::Query lines(conn);
  // The finance copy leaves out lines that did not move stock and keeps those with sfhsp '0'; the
  // settlement copy lists every line.
  lines.SetSQL(QString("select * from SalesList where car_code = :c") + (settlementCopy ? "" : " and sfhsp = '0'") +
               " order by id asc");
  lines.Bind("c", code);
  lines.Open();
  report::Report r;
  const QString file = ReprintTemplateFor(style, settlementCopy);
  if (!file.isEmpty()) r.LoadFromFile(report::TemplatePath(file));
  r.SetDataSet("FR_DataSet_main", head);
  r.SetDataSet("FR_DataSet", lines);
  const QString payable = MoneyToChinese(money("C_yfje")), billed = MoneyToChinese(money("C_yfje_kd"));
  r.OnGetValue = [listPrefix, payable, billed](const QString& name, QVariant& v) {
    const QString n = name.toLower();
    // Both amounts are answered before BillTemplateVariable is asked. It also knows c_jkje_kd, but
    // gets a zero total here and would print that instead of the bill's amount.
    if (n == "c_jkje") v = payable;
    else if (n == "c_jkje_kd") v = billed;
    else if (const QVariant answer = BillTemplateVariable(name, listPrefix, Decimal(), QString()); answer.isValid())
      v = answer;
  };
  r.SetDocumentName((settlementCopy ? "结算单_" : "财务单_") + code);
  r.PrepareReport();
  ShowPreview(r, parent);
}

}  // namespace dealer::xs
