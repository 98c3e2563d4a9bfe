/*
 * Registers miscellaneous income and expense entries, both kept in the table IncomeExpend and told
 * apart by its lb column. One set of functions and windows serves both kinds: an EntryKind picks
 * the amount column, captions, form names and receipt template. The list window builds a filter,
 * shows the rows and opens the entry window. That window checks the input, hands it to
 * SaveIncomeEntry, refreshes the list and then asks about printing, passing the stored id.
 * Receipts are read back from the table by that id, so an entry must be committed before it can be
 * printed.
 */
#include "dealer/cwgl/income.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "form_parts.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "dealer/cwgl/forms.h"
#include "report/report.h"
#endif

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

// The amountCol text is spliced into SQL as a column name, which cannot be bound as a parameter,
// so these entries must stay fixed identifiers and never come from input. The lb text is what rows
// are stored and searched under; changing it would hide existing rows. Both records are static, so
// the returned reference stays valid.
const EntryKindInfo& KindInfo(EntryKind kind) {
  static const EntryKindInfo income{"收入", "srje", "收入", "其他收入类别", "Form_cwgl_srzcdj", "cwd_srd.fr3"};
  static const EntryKindInfo expense{"支出", "zcje", "支出", "其他支出类别", "Form_cwgl_zcdj", "cwd_zcd.fr3"};
  return kind == EntryKind::Income ? income : expense;
}

// A prefix set in the parameters wins; an empty one falls back to SR for income or ZC for expense.
QString EntryPrefix(EntryKind kind) {
  const QString set = kind == EntryKind::Income ? Params().PrefixSR : Params().PrefixZC;
  return !set.isEmpty() ? set : kind == EntryKind::Income ? "SR" : "ZC";
}

// Has to run under the table lock when the code is going to be inserted, as in SaveIncomeEntry;
// otherwise two stations can read the same highest code and both derive the same next one.
QString NextEntryCode(vcl::Connection& conn, EntryKind kind, const QString& period) {
  const QString key = EntryPrefix(kind) + "-" + period + "-";
  // Sorting by length first keeps the numbers in numeric order: as plain text a code ending in 999
  // sorts above one ending in 1000, but the longer one is the higher. Comparing with substr
  // instead of LIKE makes a % or _ in the prefix count as itself. There is no test on lb, so two
  // kinds given the same prefix would share one run of numbers.
  const QString highest =
      conn.Scalar("select billcode from IncomeExpend where substr(billcode, 1, :n) = :key "
                  "order by length(billcode) desc, billcode desc limit 1",
                  {{"n", key.size()}, {"key", key}})
          .toString();
  return NextCodeAfter(EntryPrefix(kind), period, highest);
}

namespace {
QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }
}  // namespace

// Inserts when e.id is 0, otherwise updates that row. Returns the row's id, or 0 when the update
// found no row of this kind with that id. The period and the code play a part only on insert; an
// edited entry keeps its billcode.
qlonglong SaveIncomeEntry(vcl::Connection& conn, EntryKind kind, const IncomeEntry& e, const QString& period,
                          const QString& user) {
  const EntryKindInfo& k = KindInfo(kind);
  // One parameter set serves both statements, so it holds names that one of them does not use: the
  // insert has no :id, and the expense update has neither :user nor :time.
  vcl::Params p{{"xmmc", e.item}, {"jm", GetPinyinInitials(e.item)}, {"je", e.amount}, {"rq", e.date},
                {"jsr", e.handler}, {"zffs", e.method}, {"bz", e.remark}, {"user", user}, {"time", Now()},
                {"lb", k.lb}, {"id", e.id}};
  vcl::Transaction tx(conn);
  // Taken before the highest code is read and held up to the commit, so that reading the code and
  // inserting the row form one step for other stations.
  vcl::LockTableForWrite(conn, "IncomeExpend");
  qlonglong id = e.id;
  if (e.id != 0) {
    // An edited income entry takes over the name and time of the user who changed it; an edited
    // expense entry keeps those of its insert.
    const QString who = kind == EntryKind::Income ? ", car_name = :user, car_time = :time" : QString();
    // An entry deleted at another station since the window read it is not written again.
    if (conn.Exec("update IncomeExpend set xmmc = :xmmc, xmmc_jm = :jm, " + k.amountCol +
                      " = :je, rq = :rq, jsr = :jsr, zffs = :zffs, bz = :bz" + who + " where id = :id and lb = :lb",
                  p) == 0)
      return 0;
  } else {
    p.Set("code", NextEntryCode(conn, kind, period));
    conn.Exec("insert into IncomeExpend (billcode, lb, xmmc, xmmc_jm, " + k.amountCol +
                  ", rq, jsr, zffs, bz, car_name, car_time) values (:code, :lb, :xmmc, :jm, :je, :rq, :jsr, :zffs, "
                  ":bz, :user, :time)",
              p);
    id = conn.LastInsertId();  // this insert's own row, whatever other stations add
  }
  tx.Commit();
  return id;
}

// The lb condition confines the delete to one kind, so a batch with the same number under the
// other kind stays.
int DeleteImportBatch(vcl::Connection& conn, EntryKind kind, const QString& batch) {
  return conn.Exec("delete from IncomeExpend where lb = :lb and drph = :b", {{"lb", KindInfo(kind).lb}, {"b", batch}});
}

#ifdef DEALER_HAVE_REPORT
// Binds main to the report as its data set, so the caller has to keep both objects alive until
// printing or preview has finished. The query is opened first because the amount in words is
// worked out from its row; if the row is gone, the amount is zero.
void LoadIncomeReceipt(report::Report& rep, vcl::Query& main, EntryKind kind, qlonglong id) {
  main.SetSQL("select * from IncomeExpend where id = :id").Bind("id", id);
  main.Open();
  rep.LoadFromFile(report::TemplatePath(KindInfo(kind).receipt));
  rep.SetDataSet("FR_DataSet_main", main);
  const Decimal amount = main.IsEmpty() ? Decimal() : Decimal::FromField(main.FieldByName(KindInfo(kind).amountCol));
  const QString title = Params().cs_gsmc, words = MoneyToChinese(amount);
  // Title and words are captured by value because the report calls this after the function has
  // returned. Names are compared without regard to case, and for any other name the value is left
  // untouched.
  rep.OnGetValue = [title, words](const QString& name, QVariant& value) {
    if (name.compare("kvz_title", Qt::CaseInsensitive) == 0) value = title;
    else if (name.compare("kvz_dxje", Qt::CaseInsensitive) == 0) value = words;
  };
}
// Returns a reference to the stored function, so assigning to it changes the options for later
// direct prints; PrintDirect calls it anew for each print.
std::function<report::PrintOptions()>& IncomePrintOptions() {
  static std::function<report::PrintOptions()> f = [] { return report::PrintOptions{}; };
  return f;
}
#endif

// ---------------------------------------------------------------- print question

IncomePrintDialog::IncomePrintDialog(EntryKind kind, QWidget* parent) : vcl::Form(parent), kind_(kind) {
  setObjectName(KindInfo(kind).form + "_info");
  const PrintQuestion q = MakePrintQuestion(this, "保存成功，是否打印？");
  Btn_1 = q.direct;
  Btn_2 = q.preview;
  Btn_3 = q.none;
  connect(Btn_1, &QPushButton::clicked, this, &IncomePrintDialog::PrintDirect);
  connect(Btn_2, &QPushButton::clicked, this, &IncomePrintDialog::Preview);
}

// Puts the focus on direct printing when cs_xs_dy is "1" and on preview for any other value,
// including an empty one.
void IncomePrintDialog::Prepare() { (Params().cs_xs_dy == "1" ? Btn_1 : Btn_2)->setFocus(); }

// Returns true and closes the dialog only when the report was both prepared and printed. On
// failure the dialog stays open with this button disabled, leaving the preview and the no-print
// button. A build without report support goes straight to the message.
bool IncomePrintDialog::PrintDirect() {
  // Disabled before the work starts, so a second click cannot send the same receipt twice.
  Btn_1->setEnabled(false);
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  vcl::Query entry(Data().Conn);
  LoadIncomeReceipt(rep, entry, kind_, PrintId);
  if (rep.PrepareReport() && rep.Print(IncomePrintOptions()())) {
    accept();
    return true;
  }
#endif
  vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, kAppTitle);
  return false;
}

// The dialog closes once the previewer returns, whatever was done there; without report support it
// simply closes.
void IncomePrintDialog::Preview() {
  Btn_2->setEnabled(false);
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  vcl::Query entry(Data().Conn);
  LoadIncomeReceipt(rep, entry, kind_, PrintId);
  ReceiptPreviewer()(rep, this);
#endif
  accept();
}

// ---------------------------------------------------------------- the entry

std::function<void(EntryKind, qlonglong, QWidget*)>& IncomeEntryForm::PrintAsker() {
  // PrintId has to be set before the dialog is shown, since both print buttons load the receipt by
  // it. The function can be replaced through the returned reference.
  static std::function<void(EntryKind, qlonglong, QWidget*)> f = [](EntryKind kind, qlonglong id, QWidget* parent) {
    IncomePrintDialog d(kind, parent);
    d.PrintId = id;
    d.Prepare();
    d.ShowModal();
  };
  return f;
}

// Builds the window for a new entry; IncomeListForm::Edit then changes the title, sets EditId and
// fills in the fields. The list may be null, in which case Save refreshes nothing.
IncomeEntryForm::IncomeEntryForm(EntryKind kind, IncomeListForm* list, QWidget* parent)
    : vcl::Form(parent), kind_(kind), list_(list) {
  const EntryKindInfo& k = KindInfo(kind);
  setObjectName(k.form + "_add");
  setWindowTitle("其他" + k.word + "[新增]");
  auto* g = new QGridLayout;
  int row = 0;
  // Adds one labelled line and moves on to the next row, so the order of the put calls is the
  // order on screen.
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), row, 0);
    g->addWidget(w, row++, 1);
  };
  auto combo = [&](const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    return c;
  };
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  put("日    期:", rq);
  xmmc = combo("xmmc");
  put("项目名称:", xmmc);
  amount = new QLineEdit(this);
  amount->setObjectName(k.amountCol);
  RoundMoneyOnLeave(amount);  // money is taken to the fen
  put(k.word + "金额:", amount);
  zffs = combo("zffs");
  put("支付方式:", zffs);
  jsr = combo("jsr");
  put("经 手 人:", jsr);
  bz = new QLineEdit(this);
  bz->setObjectName("bz");
  put("备    注:", bz);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(g);
  auto* bl = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", "保存[F1]", bl);
  Btn_close = vcl::NewButton(this, "Btn_close", "关闭[Esc]", bl);
  lay->addLayout(bl);
  connect(Btn_save, &QPushButton::clicked, this, &IncomeEntryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
  // Comes last because it reads and fills the three combo boxes created above.
  FillLists();
}

// Refills the drop-down lists without losing what the user typed. Filling an editable combo box
// can change its text, for instance to the first item, so the three texts are saved first and put
// back afterwards. An empty text is put back too, which keeps a new entry blank instead of preset.
void IncomeEntryForm::FillLists() {
  const QString item = xmmc->currentText(), method = zffs->currentText(), handler = jsr->currentText();
  FillDictComboByName(xmmc, KindInfo(kind_).category, "0");
  FillDictComboByName(zffs, "结算方式", "0");
  FillUserCombo(jsr);
  xmmc->setCurrentText(item);
  zffs->setCurrentText(method);
  jsr->setCurrentText(handler);
}

// Reloads the lists when the window becomes active, not when it loses activation, so dictionary
// items added in another window appear on return. This also happens after a message box closes, so
// FillLists must go on preserving the typed texts.
void IncomeEntryForm::changeEvent(QEvent* e) {
  vcl::Form::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FillLists();
}

// Returns true only when the entry was stored. A failed check or a database error leaves the
// window open with its input intact, so the user can correct it and try again.
bool IncomeEntryForm::Save() {
  if (xmmc->currentText().isEmpty()) {
    vcl::ShowInfo("[项目名称]不能为空！", this);
    xmmc->setFocus();
    return false;
  }
  if (zffs->currentText().isEmpty()) {
    vcl::ShowInfo("[支付方式]不能为空！", this);
    zffs->setFocus();
    return false;
  }
  // A method typed by hand that is none of the listed ones is refused, as is a typed amount
  // that is no number (rather than saved as 0) or a negative one.
  if (zffs->findText(zffs->currentText()) < 0) {
    vcl::ShowInfo("[支付方式]输入错误，请重新输入！", this);
    zffs->setFocus();
    return false;
  }
  const QString amountLabel = KindInfo(kind_).word + "金额";
  if (!CheckTypedAmount(amount, amountLabel, this)) return false;
  // Runs after CheckTypedAmount, so the text is known to be a number by now. The limit is below
  // zero, so an amount of 0 passes this test.
  if (AmountOf(amount) < 0) {
    vcl::ShowInfo(BadAmountMessage(amountLabel), this);
    amount->setFocus();
    amount->selectAll();
    return false;
  }
  IncomeEntry e;
  e.id = EditId;
  e.item = xmmc->currentText();
  e.amount = MoneyOf(amount);
  e.date = rq->date().toString("yyyy-MM-dd");
  e.handler = jsr->currentText();
  e.method = zffs->currentText();
  e.remark = bz->text();
  qlonglong id = 0;
  try {
    id = SaveIncomeEntry(Data().Conn, kind_, e, Params().BillPeriod, Login().CurUserName);
  } catch (const vcl::DbError& d) {
    vcl::MsgBox(d.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  // Can only follow an edit, since an insert returns its new id. The refresh takes the vanished
  // row off the list, and the window closes because there is nothing left to edit.
  if (id == 0) {
    vcl::MsgBox(kEntryDeletedElsewhere, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this, kAppTitle);
    if (list_) list_->car_fresh();
    reject();
    return false;
  }
  // The fields are emptied for the next entry before the print question opens, as that question
  // works from the stored id and needs none of them.
  xmmc->setCurrentText("");
  amount->clear();
  zffs->setCurrentText("");
  jsr->setCurrentText("");
  bz->clear();
  rq->setDate(QDate::currentDate());
  xmmc->setFocus();
  if (list_) list_->car_fresh();
  PrintAsker()(kind_, id, this);
  // After an edit the window closes once the print question is answered; for a new entry it stays
  // open, so several can be entered in a row.
  if (EditId != 0) accept();
  return true;
}

// ---------------------------------------------------------------- the list

std::function<void(IncomeEntryForm&)>& IncomeListForm::EntryShower() {
  // Add and Edit pass a form that lives on their stack, so a replacement must not keep the
  // reference after it returns. The default is modal and returns when the form closes.
  static std::function<void(IncomeEntryForm&)> f = [](IncomeEntryForm& e) { e.ShowModal(); };
  return f;
}

IncomeListForm::IncomeListForm(EntryKind kind, QWidget* parent)
    : vcl::Form(parent), Query_srzc(Data().Conn), kind_(kind) {
  const EntryKindInfo& k = KindInfo(kind);
  // Set early because the names of the import form, the column settings and the saved grid layout
  // are all built from it, for example TForm_cwgl_srzcdj_excel for income.
  setObjectName(k.form);
  setWindowTitle("其他" + k.word + "登记");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  rq1 = forms::MakeDatePick(this, "rq1");
  rq2 = forms::MakeDatePick(this, "rq2");
  g->addWidget(new QLabel("日期:", this), 0, 0);
  g->addWidget(forms::DatePickBox(this, rq1), 0, 1);
  g->addWidget(new QLabel("至", this), 0, 2);
  g->addWidget(forms::DatePickBox(this, rq2), 0, 3);
  xmmc = new QComboBox(this);
  xmmc->setObjectName("xmmc");
  xmmc->setEditable(true);
  zffs = new QComboBox(this);
  zffs->setObjectName("zffs");
  zffs->setEditable(true);
  bz = new QLineEdit(this);
  bz->setObjectName("bz");
  billcode = new QLineEdit(this);
  billcode->setObjectName("billcode");
  g->addWidget(new QLabel("项目名称:", this), 1, 0);
  g->addWidget(xmmc, 1, 1);
  g->addWidget(new QLabel("支付方式:", this), 1, 2);
  g->addWidget(zffs, 1, 3);
  g->addWidget(new QLabel("备注:", this), 1, 4);
  g->addWidget(bz, 1, 5);
  g->addWidget(new QLabel("单号:", this), 0, 4);
  g->addWidget(billcode, 0, 5);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  // Both radio buttons share this window as parent, so Qt lets just one of them be checked; fuzzy
  // matching is the starting choice.
  R_mh->setChecked(true);
  g->addWidget(R_jq, 0, 6);
  g->addWidget(R_mh, 1, 6);
  lay->addLayout(g);
  auto* bl = new QHBoxLayout;
  Btn_search = AddButton(this, bl, "Btn_search", "查询[F1]");
  Btn_add = AddButton(this, bl, "Btn_add", "新增[F2]");
  Btn_edit = AddButton(this, bl, "Btn_edit", "修改[F3]");
  Btn_qx = AddButton(this, bl, "Btn_qx", "清空[F4]");
  Btn_del = AddButton(this, bl, "Btn_del", "删除[F5]");
  Btn_cdy = AddButton(this, bl, "Btn_cdy", "重打印[F8]");
  Btn_print = AddButton(this, bl, "Btn_print", "打印[F9]");
  Btn_dc = AddButton(this, bl, "Btn_dc", "导出[F10]");
  Btn_dr = AddButton(this, bl, "Btn_dr", "导入[F11]");
  Btn_xssz = AddButton(this, bl, "Btn_xssz", "显示设置[F12]");
  Btn_drsc = AddButton(this, bl, "Btn_drsc", "导入删除[Ins]");
  bl->addStretch();
  lay->addLayout(bl);
  vcl::GridColumn date = Col("rq", "日期", 90);
  date.footerKind = vcl::FooterKind::Count;
  // The column is bound to srje or zcje by kind, and its footer adds up the amounts.
  vcl::GridColumn money = Col(k.amountCol, k.word + "金额");
  money.displayFormat = "0.00";
  money.footerKind = vcl::FooterKind::Sum;
  GridEh_srzc = vcl::NewDataGrid(this, "GridEh_srzc", &Query_srzc,
                                 {date, Col("billcode", "单号", 140), Col("xmmc", "项目名称", 120), money,
                                  Col("jsr", "经手人"), Col("zffs", "支付方式"), Col("bz", "备注", 140),
                                  Col("car_name", "操作员"), Col("car_time", "操作时间", 140), Col("drph", "导入批号", 120)});
  GridEh_srzc->SetFooterVisible(true);
  lay->addWidget(GridEh_srzc);
  resize(1000, 560);

  connect(Btn_search, &QPushButton::clicked, this, &IncomeListForm::Search);
  connect(Btn_qx, &QPushButton::clicked, this, &IncomeListForm::Clear);
  connect(Btn_add, &QPushButton::clicked, this, &IncomeListForm::Add);
  connect(Btn_edit, &QPushButton::clicked, this, &IncomeListForm::Edit);
  connect(Btn_del, &QPushButton::clicked, this, &IncomeListForm::Delete);
  connect(Btn_cdy, &QPushButton::clicked, this, &IncomeListForm::Reprint);
  connect(Btn_print, &QPushButton::clicked, this, &IncomeListForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &IncomeListForm::Export);
  connect(Btn_drsc, &QPushButton::clicked, this, &IncomeListForm::BatchDelete);
  connect(Btn_dr, &QPushButton::clicked, this, [this] { OpenForm({.formClass = "T" + objectName() + "_excel", .owner = this}); });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // The tag has to stay the same text that Prepare passes to RestoreLayout, or column settings
    // and grid layout would refer to different names.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "T" + objectName() + "$GridEh_srzc", .owner = this});
  });
  // The class names in these three calls must match the ones the buttons open, here and in Print.
  DisableUntilBuilt(Btn_dr, "T" + objectName() + "_excel");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(Btn_print, "TForm_kc_dysz");
  AddShortcut(Qt::Key_F1, Btn_search);
  AddShortcut(Qt::Key_F2, Btn_add);
  AddShortcut(Qt::Key_F3, Btn_edit);
  AddShortcut(Qt::Key_F4, Btn_qx);
  AddShortcut(Qt::Key_F5, Btn_del);
  AddShortcut(Qt::Key_F8, Btn_cdy);
  AddShortcut(Qt::Key_F9, Btn_print);
  AddShortcut(Qt::Key_F10, Btn_dc);
  AddShortcut(Qt::Key_F11, Btn_dr);
  AddShortcut(Qt::Key_F12, Btn_xssz);
  AddShortcut(Qt::Key_Insert, Btn_drsc);
}

// Brings the window to its starting state: saved layout, button rights and default filter. It runs
// no query, so the rows come from a later search or refresh.
void IncomeListForm::Prepare() {
  GridEh_srzc->RestoreLayout(vcl::GridLayoutFile(), "T" + objectName() + "$GridEh_srzc");
  const bool income = kind_ == EntryKind::Income;
  // Each kind has its own right codes, except that the display settings share qx274. Search, clear
  // and reprint are given no right here.
  const std::vector<std::pair<QPushButton*, const char*>> rights =
      income ? std::vector<std::pair<QPushButton*, const char*>>{{Btn_add, "qx231"}, {Btn_edit, "qx232"},
                                                                 {Btn_del, "qx233"}, {Btn_print, "qx385"},
                                                                 {Btn_dc, "qx234"},  {Btn_dr, "qx457"},
                                                                 {Btn_drsc, "qx458"}, {Btn_xssz, "qx274"}}
             : std::vector<std::pair<QPushButton*, const char*>>{{Btn_add, "qx431"}, {Btn_edit, "qx432"},
                                                                 {Btn_del, "qx433"}, {Btn_print, "qx435"},
                                                                 {Btn_dc, "qx434"},  {Btn_dr, "qx477"},
                                                                 {Btn_drsc, "qx478"}, {Btn_xssz, "qx274"}};
  for (const auto& [b, r] : rights) SetBitBtnRight(b, nullptr, r);
  FillDictComboByName(xmmc, KindInfo(kind_).category, "0");
  FillDictComboByName(zffs, "结算方式", "0");
  // Filling the lists can leave the first item selected, which Search would then take as a filter;
  // index -1 empties the text again.
  xmmc->setCurrentIndex(-1);
  zffs->setCurrentIndex(-1);
  rq1.date->setDate(QDate::currentDate());
  rq1.tick->setChecked(true);
  rq2.date->setDate(QDate::currentDate());
  rq2.tick->setChecked(false);
  xmmc->setFocus();
}

// Builds the query from the filled-in filters and remembers it for printing. The lb condition
// always comes first, so the two kinds never mix in one list.
void IncomeListForm::Search() {
  const bool exact = R_jq->isChecked();
  QStringList where{"lb = :lb"};
  vcl::Params p;
  p.Set("lb", KindInfo(kind_).lb);
  // Also looks in xmmc_jm, the pinyin initials that SaveIncomeEntry stores with the name, so an
  // item can be found by its initials.
  forms::AddMatch(where, p, {"xmmc", "xmmc_jm"}, xmmc->currentText(), exact, "xmmc");
  forms::AddMatch(where, p, {"zffs"}, zffs->currentText(), exact, "zffs");
  forms::AddMatch(where, p, {"bz"}, bz->text(), exact, "bz");
  forms::AddMatch(where, p, {"billcode"}, billcode->text(), exact, "billcode");
  forms::AddDateRange(where, p, "rq", rq1, rq2);
  ListPeriodText = PeriodCaption(rq1, rq2);
  // Kept without the order by, which is added for the grid only. Print passes on this text
  // together with ListParams and ListPeriodText, so the three must change together with the query.
  ListFilterSql = "select * from IncomeExpend where " + where.join(" and ");
  ListParams = p;
  Query_srzc.SetSQL(ListFilterSql + " order by id desc");
  Query_srzc.Bind(p);
  Query_srzc.Open();
}

// Lists every entry of this kind. The remembered filter and period are replaced as well, so a
// printout matches the grid; the filter fields on screen keep their text.
void IncomeListForm::ShowAll() {
  ListFilterSql = "select * from IncomeExpend where lb = :lb";
  ListParams = vcl::Params{{"lb", KindInfo(kind_).lb}};
  ListPeriodText.clear();
  Query_srzc.SetSQL(ListFilterSql + " order by id desc");
  Query_srzc.Bind(ListParams);
  Query_srzc.Open();
}

// Repeats the current query and tries to stay on the same row; if that returns false, the whole
// list is loaded instead. Save and the batch delete call this after changing the table.
void IncomeListForm::car_fresh() {
  if (!forms::ReopenKeepingRow(Query_srzc, GridEh_srzc)) ShowAll();
}

// Empties the four text filters; the dates, the match mode and the rows shown stay as they are
// until the next search.
void IncomeListForm::Clear() {
  xmmc->setCurrentText("");
  zffs->setCurrentText("");
  bz->clear();
  billcode->clear();
}

void IncomeListForm::Add() {
  // The list is passed twice, as the target for refreshes after each save and as the parent
  // window.
  IncomeEntryForm f(kind_, this, this);
  EntryShower()(f);
}

void IncomeListForm::Edit() {
  if (!HasRows()) return;
  // The query has its own current row, which must be moved to the grid's row before fields are
  // read. With no current row the grid index may be negative, and max turns -1 into 0, the first
  // row.
  Query_srzc.MoveTo(std::max(0, GridEh_srzc->CurrentSourceRow()));
  IncomeEntryForm f(kind_, this, this);
  const EntryKindInfo& k = KindInfo(kind_);
  f.setWindowTitle((kind_ == EntryKind::Income ? "其他收入" : "支出") + QString("[修改]"));
  // A non-zero EditId makes Save update this row instead of inserting a new one.
  f.EditId = Query_srzc.FieldByName("id").AsLargeInt();
  f.xmmc->setCurrentText(Query_srzc.FieldByName("xmmc").AsString());
  SetAmount(f.amount, Decimal::FromField(Query_srzc.FieldByName(k.amountCol)));
  f.zffs->setCurrentText(Query_srzc.FieldByName("zffs").AsString());
  f.jsr->setCurrentText(Query_srzc.FieldByName("jsr").AsString());
  // A stored date that does not fit the pattern, such as one with a time after it, is invalid; the
  // form then keeps today's date from its constructor.
  const QDate d = QDate::fromString(Query_srzc.FieldByName("rq").AsString(), "yyyy-MM-dd");
  if (d.isValid()) f.rq->setDate(d);
  f.bz->setText(Query_srzc.FieldByName("bz").AsString());
  EntryShower()(f);
}

// True means that the user agreed and the delete was run, not that the row was still there;
// another station may have removed it before.
bool IncomeListForm::Delete() {
  if (!HasRows()) return false;
  Query_srzc.MoveTo(std::max(0, GridEh_srzc->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return false;
  Data().Conn.Exec("delete from IncomeExpend where id = :id", {{"id", Query_srzc.FieldByName("id").AsLargeInt()}});
  forms::ReopenKeepingRow(Query_srzc, GridEh_srzc);
  return true;
}

void IncomeListForm::Reprint() {
  if (!HasRows()) return;
  Query_srzc.MoveTo(std::max(0, GridEh_srzc->CurrentSourceRow()));
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  vcl::Query entry(Data().Conn);
  // Loads the entry afresh by id, so the receipt shows what the table holds now, not what the grid
  // read earlier.
  LoadIncomeReceipt(rep, entry, kind_, Query_srzc.FieldByName("id").AsLargeInt());
  ReceiptPreviewer()(rep, this);
#endif
}

// Prints the list as last searched, not as the filter fields stand now: the SQL, parameters and
// period are those remembered with the query.
void IncomeListForm::Print() {
  if (!HasRows()) return;
  const EntryKindInfo& k = KindInfo(kind_);
  Decimal total;
  const int c = Query_srzc.FieldIndex(k.amountCol);
  // Sums the loaded rows by index, without moving the query's current row. Decimal keeps the sum
  // exact: 0.10 and 0.20 give 0.30.
  for (int i = 0; i < Query_srzc.RecordCount(); ++i) total += Decimal::FromVariant(Query_srzc.Value(i, c));
  forms::ListPrint p;
  p.layoutKey = "打印其他" + k.word + "登记";
  p.title = "其他" + k.word + "登记";
  p.sql = ListFilterSql;
  p.params = ListParams;
  p.rows = Query_srzc.RecordCount();
  p.period = ListPeriodText;
  p.total = "(合计)  " + k.word + "：" + total.ToGroupedString(2) + " 元";
  // Each item pairs a column with its heading, so income yields "srje=收入金额".
  p.fields = {"rq=日期", "xmmc=项目名称", k.amountCol + "=" + k.word + "金额", "jsr=经手人", "zffs=支付方式",
              "bz=备注"};
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(p), .owner = this});
}

void IncomeListForm::Export() {
  if (HasRows()) forms::ExportList(GridEh_srzc, this);
}

void IncomeListForm::BatchDelete() {
  const EntryKind kind = kind_;
  // The number is trimmed because DeleteImportBatch compares it exactly: " B7 " would not match a
  // stored "B7". The second function refreshes the list through car_fresh.
  jczl::TForm_batch_delete d([kind](const QString& batch) { return DeleteImportBatch(Data().Conn, kind, batch.trimmed()); },
                             [this] { car_fresh(); }, this);
  d.setObjectName(objectName() + "_phsc");
  jczl::RunBatchDeleteForm(d);
}

}  // namespace dealer::cwgl
