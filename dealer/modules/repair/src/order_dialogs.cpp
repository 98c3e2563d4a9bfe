// The settlement prompt, the two line editors and the printing of repair slips.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/repair/order_form.h"
#include "vcl/dialect.h"

#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::repair {

namespace {

// Settles a repair order and prints its slip, and edits single labour and material lines of that
// order. The prompt settles through the order form, then feeds the bill's rows to a report that
// ShowRepairReport prints, previews or exports. Each line editor works in two steps: Load reads
// the row and remembers its ids, and Save collects the boxes, passes them to the matching save
// function and has the order form refresh its list. Load must come first, since Save takes the
// line id from it. The function held here is shared by all repair reports and can send them to a
// PDF file.
std::function<QString(const QString&)> g_printTarget;

// Leaves the wording of the row limit to the dialect of the connected engine, so `sql` must come
// without a limit of its own.
QString Limit1(const QString& sql) { return vcl::Dialect(Data().Conn.engine()).Limit(sql, 1); }

// Gives the box an object name as well, by which findChild can reach it.
QLineEdit* NumberEdit(QWidget* owner, const char* name) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  TakeOnlyNumbers(e);
  return e;
}

// The settlement categories with the line's own first, selected.
void FillCategories(QComboBox* box, const QString& current) {
  box->clear();
  // The line's own category goes in even when SettlementKinds no longer has it, so saving an
  // untouched line does not change it. A category that is in the list appears twice, and index 0
  // is the line's own.
  box->addItem(current);
  box->addItems(SettlementKinds());
  box->setCurrentIndex(0);
}

// The last price a line of this plate took from `linkId`, shown in red or hidden.
void ShowLastPrice(QLabel* caption, QLabel* amount, const QString& lines, const QString& column, const QString& linkId,
                   const QString& plate) {
  // A link id that is not a number, such as an empty one, skips the query and hides both labels.
  bool ok = false;
  const qlonglong id = linkId.toLongLong(&ok);
  const auto price = ok ? LastLinePrice(Data().Conn, lines, column, id, plate) : std::nullopt;
  caption->setVisible(price.has_value());
  amount->setVisible(price.has_value());
  if (price) amount->setText("￥" + price->ToString(2));
}

}  // namespace

// The target is given the template name and returns the PDF file to write. An empty name from it,
// or an empty function, leaves printing as usual.
void SetRepairPrintTarget(std::function<QString(const QString&)> target) { g_printTarget = std::move(target); }

// Returns false and leaves `value` untouched for an unknown name, so a report's OnGetValue can try
// this first and then its own names.
bool CompanyVariable(const QString& name, QVariant& value) {
  const ParamValues& p = Params();
  // Only the requested name is lowered, so the keys in the table must be written in lower case or
  // they would never match.
  const QString n = name.toLower();
  const std::pair<const char*, const QString*> vars[] = {
      {"kvz_gsmc", &p.cs_gsmc}, {"kvz_gsdz", &p.cs_gsdz}, {"kvz_gsdh", &p.cs_gsdh},   {"kvz_gscz", &p.cs_gscz},
      {"kvz_khyh", &p.cs_khyh}, {"kvz_gszh", &p.cs_gszh}, {"kvz_gszh2", &p.cs_gszh2}, {"kvz_dzyx", &p.cs_dzyx},
      {"kvz_zjxx", &p.cs_zjxx}, {"kvz_zycp", &p.cs_zycp}};
  for (const auto& [key, v] : vars)
    if (n == key) {
      value = *v;
      return true;
    }
  return false;
}

#ifdef DEALER_HAVE_REPORT
// The result tells whether the PDF was written or the print went through; a preview counts as true
// once it has been shown.
bool ShowRepairReport(report::Report& rep, const QString& templateName, PrintMode mode, QWidget* parent,
                      const QString& printer) {
  // A missing template leaves the report empty: nothing useful is shown, as designed.
  if (!rep.LoadFromFile(report::TemplatePath(templateName))) rep.Clear();
  // Gives templates the function NtoC, an amount in Chinese capitals. False for another name or a
  // call without arguments says that it was not handled here.
  rep.OnUserFunction = [](const QString& name, const QVariantList& args, QVariant* result) {
    if (name.compare("NtoC", Qt::CaseInsensitive) != 0 || args.isEmpty()) return false;
    *result = MoneyToChinese(Decimal::FromVariant(args[0]));
    return true;
  };
  // Tested before the mode, so with a target set a preview is exported too and no window opens.
  if (g_printTarget) {
    const QString file = g_printTarget(templateName);
    if (!file.isEmpty()) return rep.PrepareReport() && rep.ExportToPdf(file);
  }
  if (mode == PrintMode::Preview) {
    rep.ShowReport(parent);
    return true;
  }
  // Without a printer name the report keeps the printer it already has.
  if (!printer.isEmpty()) rep.SetPrinter(printer);
  return rep.PrepareReport() && rep.Print();
}
#endif

// ---------------------------------------------------------------- settlement prompt

TForm_wx_wxd_info::TForm_wx_wxd_info(TForm_wx_wxd& order, QWidget* parent) : vcl::Form(parent), order_(order) {
  setObjectName("Form_wx_wxd_info");
  setWindowTitle("信息提示");
  auto* root = new QVBoxLayout(this);
  L_1 = new QLabel(this);
  L_1->setObjectName("L_1");
  L_2 = new QLabel(this);
  L_2->setObjectName("L_2");
  L_2->setStyleSheet("color: red");
  root->addWidget(L_1);
  root->addWidget(L_2);
  root->addWidget(new QLabel("您确定要结算开单吗？", this));
  auto* row = new QHBoxLayout;
  Btn_1 = AddBarButton(row, "Btn_1", "结算打印", Qt::Key_F1);
  Btn_2 = AddBarButton(row, "Btn_2", "结算打印预览", Qt::Key_F2);
  Btn_3 = AddBarButton(row, "Btn_3", "结算不打印", Qt::Key_F3);
  Btn_4 = AddBarButton(row, "Btn_4", "取消返回", Qt::Key_F4);
  Btn_1->setToolTip("快捷键:F1");
  Btn_2->setToolTip("快捷键:F2");
  Btn_3->setToolTip("快捷键:F3");
  Btn_4->setToolTip("快捷键:Esc");
  root->addLayout(row);
  // The number tells SettleAnd what follows the settlement: 1 prints, 2 previews, 3 does neither.
  connect(Btn_1, &QPushButton::clicked, this, [this] { SettleAnd(1); });
  connect(Btn_2, &QPushButton::clicked, this, [this] { SettleAnd(2); });
  connect(Btn_3, &QPushButton::clicked, this, [this] { SettleAnd(3); });
  connect(Btn_4, &QPushButton::clicked, this, &QDialog::reject);
}

// Settles at most once, then prints or previews and closes. Settlement comes first, so the slip is
// read from the rows as they stand after it, and a print that fails does not undo it.
void TForm_wx_wxd_info::SettleAnd(int how) {
  QPushButton* pressed = how == 1 ? Btn_1 : how == 2 ? Btn_2 : Btn_3;
  if (!pressed->isEnabled()) return;
  // Once settled, no button settles again.
  pressed->setEnabled(false);
  if (!settled_) {
    // If the order form does not settle, the prompt closes as cancelled and nothing is printed.
    if (!order_.car_js_print()) {
      reject();
      return;
    }
    settled_ = true;
    // The pressed button is already off; the other two follow only now that the settlement has
    // succeeded.
    for (QPushButton* b : {Btn_1, Btn_2, Btn_3}) b->setEnabled(false);
  }
#ifdef DEALER_HAVE_REPORT
  if (how != 3) {
    const QString code = order_.BillCode();
    vcl::Connection& c = Data().Conn;
    // Declared before the report, so they are destroyed after it: the report works on these
    // queries while it prints.
    vcl::Query head(c), xm(c), cl(c);
    // Should several rows carry the code, the one with the lowest id is used.
    head.SetSQL(Limit1("select * from Repair where car_code = :c order by id")).Bind("c", code).Open();
    xm.SetSQL("select * from RepairItemList where car_code = :c order by id").Bind("c", code).Open();
    // Lines with the same printed texts, unit and billing price become one: quantities 2 and 3 at
    // price 50 print as 5, and a return of -1 beside an issue of 2 prints as 1. A different price
    // keeps lines apart. Lines marked not to print are left out, and min(id) keeps the order in
    // which the parts were first entered.
    cl.SetSQL("select min(id) as id, pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, kddj, sum(xssl) as xssl, sum(xsje) as xsje, sum(kdje) as kdje "
              "from RepairSalesList where car_code = :c and car_bdy <> '1' group by pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, "
              "kddj order by min(id)")
        .Bind("c", code)
        .Open();
    report::Report rep;
    rep.SetDataSet("FR_DataSet", head);
    rep.SetDataSet("FR_DataSet_xm", xm);
    rep.SetDataSet("FR_DataSet_cl", cl);
    const bool estimate = order_.Estimate();
    // The PDF offered carries the bill number, so that the next bill's does not replace it.
    rep.SetDocumentName(QString(estimate ? "维修估价单_" : "维修结算单_") + code);
    // The prefix and total are copied into locals and captured by value, so the handler does not
    // reach into the order form while the report runs.
    const QString prefix = order_.BillPrefix;
    const Decimal billing = order_.CurrentTotals().billingTotal;
    rep.OnGetValue = [=](const QString& name, QVariant& value) {
      // Company names are looked up first, so a template variable listed in CompanyVariable cannot
      // be given another meaning below.
      if (CompanyVariable(name, value)) return;
      const QString n = name.toLower();
      if (n == "kvz_title") value = estimate ? QStringLiteral("估价单") : QStringLiteral("结算单");
      else if (n == "w_yfje_kd") value = MoneyToChinese(billing);
      else if (n == "kvz_code") value = prefix;
    };
    const bool ok = ShowRepairReport(rep, "wxd.fr3", how == 1 ? PrintMode::Print : PrintMode::Preview, this,
                                     Params().cs_wxd_printname);
    // Only a failed print stops here. Since the three settling buttons are off by now, the user
    // can only leave the prompt, and the order form still shows this bill.
    if (!ok && how == 1) {
      vcl::ShowInfo("没有安装打印机或安装打印机驱动错误！", this);
      return;  // settled; the prompt stays open
    }
  }
#endif
  // With this tag the order window closes together with the prompt; otherwise it stays open and
  // car_newcode() runs on it. This has to follow the printing, which reads the bill code, prefix
  // and totals from the order form.
  if (CallerTag == "Form_wx_wxd_lscx_js") order_.close();
  else order_.car_newcode();
  accept();
}

// ---------------------------------------------------------------- labour editor

TForm_wx_wxxm_edit::TForm_wx_wxxm_edit(TForm_wx_wxd& order, QWidget* parent) : vcl::Form(parent), order_(order) {
  setObjectName("Form_wx_wxxm_edit");
  setWindowTitle("维修项目[修改]");
  auto* root = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid rows(g, this, 2);
  wxxmbm = new QLineEdit(this);
  wxxmbm->setObjectName("wxxmbm");
  wxxmmc = new QLineEdit(this);
  wxxmmc->setObjectName("wxxmmc");
  // The line keeps its labour item; only hours, prices, category and the two marks can be changed
  // here.
  wxxmbm->setReadOnly(true);
  wxxmmc->setReadOnly(true);
  rows.Add("项目编码:", wxxmbm);
  rows.Add("项目名称:", wxxmmc);
  rows.Add("标准工时:", bzgs = NumberEdit(this, "bzgs"));
  rows.Add("工时单价:", bzgs_dj = NumberEdit(this, "bzgs_dj"));
  rows.Add("开单单价:", bzgs_kddj = NumberEdit(this, "bzgs_kddj"));
  rows.Add("内部工时:", nbgs = NumberEdit(this, "nbgs"));
  rows.Add("内部单价:", nbgs_dj = NumberEdit(this, "nbgs_dj"));
  splb = new QComboBox(this);
  splb->setObjectName("splb");
  rows.Add("索赔类别:", splb);
  car_kdd = new QCheckBox("是否虚开", this);
  car_kdd->setObjectName("car_kdd");
  car_zs = new QCheckBox("是否赠送", this);
  car_zs->setObjectName("car_zs");
  rows.Add(car_kdd, car_zs);
  L_scxsdj = new QLabel("上次工时单价:", this);
  L_scxsdj_je = new QLabel(this);
  L_scxsdj_je->setStyleSheet("color: red");
  rows.Add(L_scxsdj, L_scxsdj_je);
  root->addLayout(g);
  auto* bar = new QHBoxLayout;
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存[F1]");
  BitBtn2 = AddBarButton(bar, "BitBtn2", "关闭[Esc]");
  root->addLayout(bar);
  SetMainAction(BitBtn1);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm_wx_wxxm_edit::Save);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Changing the hourly price overwrites the billing price, while editing the billing price leaves
  // the hourly one alone.
  connect(bzgs_dj, &QLineEdit::textChanged, bzgs_kddj, &QLineEdit::setText);
  // The exclusion works one way: ticking this clears the gift mark, but ticking the gift mark does
  // not clear this one. toggled also fires for setChecked, so Load sets these handlers off too.
  connect(car_kdd, &QCheckBox::toggled, this, [this](bool on) {
    if (on) car_zs->setChecked(false);
  });
  connect(car_zs, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    // A gift zeroes the internal price as well as the two customer prices; the hours stay as
    // entered.
    for (QLineEdit* e : {bzgs_dj, bzgs_kddj, nbgs_dj}) e->setText("0");
  });
}

void TForm_wx_wxxm_edit::Load(qlonglong lineId) {
  vcl::Query q(Data().Conn);
  q.SetSQL("select * from RepairItemList where id = :id").Bind("id", lineId).Open();
  // If the row is gone, the boxes and LineId stay as they were.
  if (q.IsEmpty()) return;
  LineId = lineId;
  LinkId = q.FieldByName("car_glid").AsString();
  wxxmbm->setText(q.FieldByName("wxxmbm").AsString());
  wxxmmc->setText(q.FieldByName("wxxmmc").AsString());
  // The order matters: setting bzgs_dj copies it into bzgs_kddj, so the stored billing price must
  // come after it. For stored prices 80 and 95, the billing box first gets 80 and then 95.
  const std::pair<QLineEdit*, const char*> amounts[] = {
      {bzgs, "bzgs"}, {bzgs_dj, "bzgs_dj"}, {bzgs_kddj, "bzgs_kddj"}, {nbgs, "nbgs"}, {nbgs_dj, "nbgs_dj"}};
  for (const auto& [e, c] : amounts) e->setText(Decimal::FromField(q.FieldByName(c)).ToString(2));
  FillCategories(splb, q.FieldByName("splb").AsString());
  // Set before car_zs, because ticking this one clears the gift mark; the other way round, a line
  // with both marks would lose one.
  car_kdd->setChecked(q.FieldByName("car_kdd").AsString() == "1");
  car_zs->setChecked(q.FieldByName("car_zs").AsString() == "1");
  ShowLastPrice(L_scxsdj, L_scxsdj_je, "RepairItemList", "bzgs_dj", LinkId, order_.Plate());
}

bool TForm_wx_wxxm_edit::Save() {
  LabourEdit e;
  e.lineId = LineId;
  // ParseOr0 yields an amount for any text, so this editor never stops at a number, unlike the
  // material editor.
  e.bzgs = Decimal::ParseOr0(bzgs->text());
  e.bzgs_dj = Decimal::ParseOr0(bzgs_dj->text());
  e.bzgs_kddj = Decimal::ParseOr0(bzgs_kddj->text());
  e.nbgs = Decimal::ParseOr0(nbgs->text());
  e.nbgs_dj = Decimal::ParseOr0(nbgs_dj->text());
  e.splb = splb->currentText();
  e.kdd = car_kdd->isChecked();
  e.zs = car_zs->isChecked();
  e.openForChange = order_.OpenForChange();
  order_.car_edit_fresh("RepairItemList", LineId);
  const LineEditSave saved = SaveLabourEdit(Data().Conn, e);
  // Either refusal is only reported here; the refresh that follows shows the lines as they now
  // stand, for example without one deleted at another station.
  if (saved != LineEditSave::Saved)
    vcl::ShowInfo(saved == LineEditSave::Gone ? "该维修项目已不存在（可能已在其他工作站删除），本次修改未保存！"
                                              : kOrderClosedForChange,
                  this);
  order_.wxxm_fresh();
  order_.DisableStartButtons();
  accept();
  return true;
}

// ---------------------------------------------------------------- material editor

TForm_wx_wxll_edit::TForm_wx_wxll_edit(TForm_wx_wxd& order, QWidget* parent) : vcl::Form(parent), order_(order) {
  setObjectName("Form_wx_wxll_edit");
  setWindowTitle("维修材料[修改]");
  auto* root = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid rows(g, this, 2);
  auto line = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto box = [this](const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    return c;
  };
  // The boxes come in pairs: the text to be printed, which can be edited, and the stock part's own
  // text, which is locked. The object names matter too, as Save finds the box to focus by name.
  rows.Add("配件编码:(打印)", pjbm = line("pjbm"));
  rows.Add("原配件编码:", pjbm_old = line("pjbm_old"));
  rows.Add("配件名称:(打印)", pjmc = line("pjmc"));
  rows.Add("原配件名称:", pjmc_old = line("pjmc_old"));
  rows.Add("车    型:(打印)", cx = box("cx"));
  rows.Add("原 车 型:", cx_old = line("cx_old"));
  rows.Add("产    地:(打印)", cd = box("cd"));
  rows.Add("原 产 地:", cd_old = line("cd_old"));
  for (QLineEdit* e : {pjbm_old, pjmc_old, cx_old, cd_old}) e->setReadOnly(true);
  rows.Add("销售数量:(退料输入负数)", xssl = NumberEdit(this, "xssl"));
  rows.Add("销售单价:", xsdj = NumberEdit(this, "xsdj"));
  rows.Add("开单单价:", kddj = NumberEdit(this, "kddj"));
  rows.Add("索赔类别:", splb = box("splb"));
  splb->setEditable(false);
  rows.Add("领 料 人:", lly = box("lly"));
  llrq = new QDateEdit(this);
  llrq->setObjectName("llrq");
  llrq->setDisplayFormat("yyyy-MM-dd");
  rows.Add("领料日期:", llrq);
  car_kdd = new QCheckBox("是否虚开", this);
  car_kdd->setObjectName("car_kdd");
  // The mark cannot be clicked, but Load still sets it and Save still reads it, so the stored
  // value is passed on unchanged.
  car_kdd->setEnabled(false);
  rows.Add(car_kdd, new QLabel("(不能修改虚开，请删除后重新录入)", this));
  car_zs = new QCheckBox("是否赠送", this);
  car_zs->setObjectName("car_zs");
  car_bdy = new QCheckBox("不打印", this);
  car_bdy->setObjectName("car_bdy");
  rows.Add(car_zs, car_bdy);
  rows.Add("", new QLabel("(开单单价为0的配件,可以设置在结算单中不打印)", this));
  L_scxsdj = new QLabel("上次销售单价:", this);
  L_scxsdj_je = new QLabel(this);
  L_scxsdj_je->setStyleSheet("color: red");
  rows.Add(L_scxsdj, L_scxsdj_je);
  root->addLayout(g);
  auto* bar = new QHBoxLayout;
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存[F1]");
  BitBtn2 = AddBarButton(bar, "BitBtn2", "关闭[Esc]");
  root->addLayout(bar);
  SetMainAction(BitBtn1);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm_wx_wxll_edit::Save);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Load relies on this direction too: it sets the sales price first and the billing price after
  // it.
  connect(xsdj, &QLineEdit::textChanged, kddj, &QLineEdit::setText);
  connect(car_zs, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    xsdj->setText("0");
    kddj->setText("0");
  });
  // Ticking "not printed" zeroes the prices only on a gift line. On others the user has to enter
  // the billing price of 0 that the hint asks for.
  connect(car_bdy, &QCheckBox::clicked, this, [this] {
    if (!car_zs->isChecked()) return;
    xsdj->setText("0");
    kddj->setText("0");
  });
}

void TForm_wx_wxll_edit::Load(qlonglong lineId) {
  // The lists are filled first, so that the line's own texts, set further down, are what the boxes
  // finally show.
  FillRepairStaffCombo(lly);
  FillDictComboByName(cx, "车型", "0");
  FillDictComboByName(cd, "产地", "0");
  vcl::Query q(Data().Conn);
  q.SetSQL("select * from RepairSalesList where id = :id").Bind("id", lineId).Open();
  if (q.IsEmpty()) return;
  auto f = [&](const char* c) { return q.FieldByName(c).AsString(); };
  LineId = lineId;
  LinkId = f("car_glid");
  SlipCode = f("ll_code");
  BillPrefix = order_.BillPrefix;
  // The mark and quantity as loaded are kept because Save passes them beside the new values: a
  // line loaded with 3 and changed to 5 goes out as oldQty 3 and xssl 5.
  OldVirtual = f("car_kdd");
  OldQty = Decimal::FromField(q.FieldByName("xssl"));
  pjbm->setText(f("pjbm_dy"));
  pjmc->setText(f("pjmc_dy"));
  cx->setEditText(f("cx_dy"));
  cd->setEditText(f("cd_dy"));
  pjbm_old->setText(f("pjbm"));
  pjmc_old->setText(f("pjmc"));
  cx_old->setText(f("cx"));
  cd_old->setText(f("cd"));
  xssl->setText(OldQty.ToString(2));
  xsdj->setText(Decimal::FromField(q.FieldByName("xsdj")).ToString(2));
  kddj->setText(Decimal::FromField(q.FieldByName("kddj")).ToString(2));
  FillCategories(splb, f("splb"));
  lly->setEditText(f("lly"));
  // Trimmed because SaveMaterialLine stores the date with a blank behind it, which the exact
  // format would reject. Text that still is no date gives today.
  const QDate d = QDate::fromString(f("car_date").trimmed(), "yyyy-MM-dd");
  llrq->setDate(d.isValid() ? d : QDate::currentDate());
  car_kdd->setChecked(OldVirtual == "1");
  car_zs->setChecked(f("car_zs") == "1");
  car_bdy->setChecked(f("car_bdy") == "1");
  ShowLastPrice(L_scxsdj, L_scxsdj_je, "RepairSalesList", "xsdj", LinkId, order_.Plate());
  xssl->setFocus();
}

// Returns false and stays open while the input is not acceptable. Once the save has been tried the
// editor closes, whatever the outcome.
bool TForm_wx_wxll_edit::Save() {
  MaterialEdit e;
  e.lineId = LineId;
  e.stockId = LinkId.toLongLong();
  e.slipCode = SlipCode;
  e.prefix = BillPrefix;
  e.oldQty = OldQty;
  e.oldVirtual = OldVirtual == "1";
  e.pjbm_dy = pjbm->text();
  e.pjmc_dy = pjmc->text();
  e.cx_dy = cx->currentText();
  e.cd_dy = cd->currentText();
  // All three are parsed before any is tested, so the focus can go to the first bad one in the
  // order quantity, sales price, billing price.
  const auto qty = ParseAmount(xssl->text()), sale = ParseAmount(xsdj->text()), bill = ParseAmount(kddj->text());
  if (!qty || !sale || !bill) {
    vcl::ShowInfo("请输入正确的数字！", this);
    (!qty ? xssl : !sale ? xsdj : kddj)->setFocus();
    return false;
  }
  e.xssl = *qty;
  e.xsdj = *sale;
  e.kddj = *bill;
  e.splb = splb->currentText();
  e.lly = lly->currentText();
  e.llrq = llrq->date().toString("yyyy-MM-dd");
  e.kdd = car_kdd->isChecked();
  e.zs = car_zs->isChecked();
  e.bdy = car_bdy->isChecked();
  // The check names the box to correct by its object name, so renaming a box in the constructor
  // without changing the check would lose the focus step, though the message would still appear.
  if (const auto r = CheckMaterialEdit(e)) {
    vcl::ShowInfo(r->message, this);
    if (auto* w = findChild<QWidget*>(r->focus)) w->setFocus();
    return false;
  }
  // Reached only when the input has passed, so a rejected entry does nothing to the order form.
  e.openForChange = order_.OpenForChange();
  order_.car_edit_fresh("RepairSalesList", LineId);
  // The last argument is the same setting the material picker passes when it adds a line, so
  // adding and editing agree on whether approval comes later.
  const LineEditSave saved = SaveMaterialEdit(Data().Conn, e, Params().cs_wxd_shck == "1");
  // Each refusal has its own message and Saved has none, so an outcome added to LineEditSave needs
  // a branch here or it would look like a successful save.
  if (saved == LineEditSave::Gone)
    vcl::ShowInfo("该材料明细已不存在（可能已在其他工作站删除），本次修改未保存！", this);
  else if (saved == LineEditSave::Approved)
    vcl::ShowInfo("该配件已审核出库不能修改，请退审后再修改", this);
  else if (saved == LineEditSave::OrderClosed)
    vcl::ShowInfo(kOrderClosedForChange, this);
  // Runs after a refusal as well, so the list shows what other stations have changed meanwhile.
  order_.wxll_fresh();
  order_.DisableStartButtons();
  accept();
  return true;
}

}  // namespace dealer::repair
