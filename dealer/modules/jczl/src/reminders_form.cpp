// "每日提醒": the reminders window and its date forms.
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"

namespace dealer::jczl {

namespace {

// Stands in for the modal exec of the date form when it is set; while it is empty, MoveDate runs
// the form itself.
std::function<void(TForm_mrtx_date&)> g_dateRunner;

// Describes the buttons above one page's grid. An empty name means that the page lacks that
// button. The names are also the keys of the buttons map, so two pages must not use the same one.
struct PageButtons {
  QString exportName, exportRight;
  // The date button is the only one with its own text, because the date it resets differs by page.
  // The other kinds carry fixed captions.
  QString dateName, dateText, dateRight;
  QString stopName, stopRight;
  // Has no right beside it: the detail buttons are enabled according to whether their target form
  // is registered.
  QString detailName;
};

// Buttons of each page in page order, with the rights that enable them.
const PageButtons kButtons[kReminderPageCount] = {
    {"Btn_wxzk_dc", "qx911", "Btn_cswxzk", "重设追款日期", "qx912", "Btn_wxzktz", "qx913", "Btn_wxmx"},
    {"Btn_hfts_dc", "qx917", "", "", "", "Btn_hftstz", "qx918", "Btn_bywx"},
    {"Btn_bxdq_dc", "qx926", "Btn_bxcs", "重设保险日期", "qx927", "", "", ""},
    {"Btn_clns_dc", "qx919", "Btn_clnscs", "重设年审日期", "qx920", "", "", ""},
    {"Btn_jszns_dc", "qx921", "Btn_jszcs", "重设年审日期", "qx922", "", "", ""},
    {"Btn_sr_dc", "qx923", "", "", "", "", "", ""},
    {"Btn_kcjy_dc", "qx924", "", "", "", "", "", ""},
    {"Btn_kcqh_dc", "qx925", "", "", "", "", "", ""},
    {"Btn_xszk_dc", "qx914", "Btn_cszkrq", "重设追款日期", "qx915", "Btn_ckzktz", "qx916", "Btn_xsmx"},
    {"Btn_mrbyhf_dc", "qx930", "", "", "", "Btn_mrhftstz", "qx931", ""},
    {"Btn_hykdyxq_dc", "qx928", "", "", "", "Btn_hydqtstz", "qx929", ""},
};

using Cols = QVector<std::pair<const char*, const char*>>;  // field, title
// Grid name and columns of each page.
const std::pair<const char*, Cols> kGrids[kReminderPageCount] = {
    {"GridEh_wxzk",
     {{"car_code", "维修单号"}, {"wgrq", "开单日期"}, {"zkrq", "追款日期"}, {"cphm", "车牌号码"}, {"khmc", "客户名称"},
      {"lxdh", "联系电话"}, {"W_sqje", "尚欠金额"}, {"W_yfje", "应收金额"}, {"oper_name", "操作员"},
      {"oper_time", "操作时间"}}},
    {"GridEh_hfts",
     {{"car_code", "维修单号"}, {"wgrq", "开单日期"}, {"hfrq", "保养回访日期"}, {"cphm", "车牌号码"},
      {"khmc", "客户名称"}, {"lxdh", "联系电话"}, {"xcby", "下次保养"}, {"W_sqje", "尚欠金额"}, {"W_yfje", "应收金额"},
      {"oper_name", "操作员"}, {"oper_time", "操作时间"}}},
    {"GridEh_bxtx",
     {{"txrq", "保险到期日期"}, {"cphm", "车牌号码"}, {"khmc", "客户名称"}, {"lxr", "联系人"}, {"lxdh", "联系电话"},
      {"tbrq", "投保日期"}, {"tbdw", "投保单位"}, {"tbfs", "投保方式"}, {"bdh", "保单单号"}, {"bz", "备注"}}},
    {"GridEh_clns",
     {{"nsrq", "年审日期"}, {"cphm", "车牌号码"}, {"khmc", "客户名称"}, {"lxr", "联系人"}, {"lxdh", "联系电话"},
      {"gmrq", "购买日期"}, {"bz", "备注"}}},
    {"GridEh_jszns",
     {{"jxznsrq", "驾驶证年审日期"}, {"cphm", "车牌号码"}, {"khmc", "客户名称"}, {"lxr", "联系人"},
      {"lxdh", "联系电话"}, {"bz", "备注"}}},
    {"GridEh_sr",
     {{"srrq", "车主生日日期"}, {"cphm", "车牌号码"}, {"khmc", "客户名称"}, {"lxr", "联系人"}, {"lxdh", "联系电话"},
      {"bz", "备注"}}},
    {"GridEh_kcjy",
     {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"}, {"cd", "产地"}, {"dw", "单位"}, {"rksl", "库存数量"},
      {"hw", "货位"}, {"ck", "仓库"}, {"kcsx", "库存上限"}, {"bz", "备注"}}},
    {"GridEh_kcqh",
     {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"}, {"cd", "产地"}, {"dw", "单位"}, {"rksl", "库存数量"},
      {"hw", "货位"}, {"ck", "仓库"}, {"kcxx", "库存下限"}, {"bz", "备注"}}},
    {"GridEh_ckzk",
     {{"car_code", "出库单号"}, {"xsrq", "出库日期"}, {"zkrq", "追款日期"}, {"khmc", "客户名称"}, {"lxdh", "联系电话"},
      {"C_sq", "尚欠金额"}, {"C_xsje", "应收金额"}, {"oper_name", "操作员"}, {"oper_time", "操作时间"}}},
    {"GridEh_mrbyhf",
     {{"byrq", "保养回访日期"}, {"xslc", "行驶里程km"}, {"xcby", "下次保养km"}, {"xsrq", "开单日期"},
      {"car_code", "单号"}, {"khmc", "车牌号码"}, {"kh", "会员卡号"}, {"ydh", "原单号"}, {"C_yfje", "应收金额"},
      {"C_zl", "折率"}, {"C_zhje", "折后金额"}, {"C_yh", "优惠"}, {"C_jkje", "实收金额"}, {"bz", "备注"},
      {"oper_name", "操作员"}, {"oper_time", "操作时间"}}},
    {"GridEh_hykdyxq",
     {{"yxrq", "使用有效日期"}, {"car_rq", "办卡日期"}, {"khlb", "会员类别"}, {"kh", "会员卡号"}, {"khdm", "会员编号"},
      {"khmc", "车牌号码"}, {"xb", "性别"}, {"sr", "生日"}, {"lxr", "联系人"}, {"lxdh", "联系电话"},
      {"yck", "充值卡余额"}, {"kyjf", "可用积分"}, {"lxdz", "联系地址"}, {"ywy", "经手人"}, {"bz", "备注"},
      {"oper_name", "操作员"}, {"oper_time", "操作时间"}}},
};

// The counting order of the opening.
const ReminderPage kCountOrder[] = {
    ReminderPage::RepairDebt, ReminderPage::RepairFollowUp, ReminderPage::Insurance, ReminderPage::Inspection,
    ReminderPage::Licence,    ReminderPage::Birthday,       ReminderPage::SalesDebt, ReminderPage::Overstock,
    ReminderPage::Shortage,   ReminderPage::MemberCard,     ReminderPage::BeautyFollowUp};

// Holds plain pointers to string literals, which live as long as the program, so the struct can be
// copied and returned freely.
struct DateTexts {
  const char *caption, *label, *cancel, *saved, *cancelled;
};
DateTexts TextsOf(ReminderPage p) {
  switch (p) {
    case ReminderPage::Insurance:
      return {"重设保险日期", "保险日期:", "取消保险[F2]", "保险日期设置成功！", "保险日期取消成功！"};
    case ReminderPage::Inspection:
      return {"重设车辆年审日期", "车辆年审日期:", "取消年审[F2]", "车辆年审日期设置成功！", "车辆年审日期取消成功！"};
    case ReminderPage::Licence:
      return {"重设驾驶证年审日期", "驾驶证年审日期:", "取消年审[F2]", "驾驶证年审日期设置成功！",
              "驾驶证年审日期取消成功！"};
    // Covers the two debt pages, RepairDebt and SalesDebt, which are the remaining pages with a
    // date button. A new page with such a button needs its own case, or it will speak of debt
    // collection.
    default:
      return {"追款日期", "追款日期:", "取消追款[F2]", "追款日期设置成功！", "追款日期取消成功！"};
  }
}

}  // namespace

// Passing an empty function brings back the normal modal run.
void SetDateFormRunner(std::function<void(TForm_mrtx_date&)> runner) { g_dateRunner = std::move(runner); }

// Builds the form with the wording of the page. The caller must still fill EditId, OldDate and
// after, and then call FormShow, before the user can work with it.
TForm_mrtx_date::TForm_mrtx_date(ReminderPage page, QWidget* parent) : vcl::Form(parent), page_(page) {
  const DateTexts t = TextsOf(page);
  setWindowTitle(t.caption);
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  row->addWidget(new QLabel(t.label, this));
  zkrq = new QDateEdit(this);
  zkrq->setObjectName("zkrq");
  zkrq->setDisplayFormat("yyyy-MM-dd");
  zkrq->setCalendarPopup(true);
  row->addWidget(zkrq);
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_save = AddBarButton(bar, "Btn_save", "保存设置[F1]", QKeySequence(Qt::Key_F1));
  Btn_qx = AddBarButton(bar, "Btn_qx", t.cancel, QKeySequence(Qt::Key_F2));
  connect(Btn_save, &QPushButton::clicked, this, &TForm_mrtx_date::SaveDate);
  connect(Btn_qx, &QPushButton::clicked, this, &TForm_mrtx_date::CancelDate);
}

// Starts from the stored date when it matches the format exactly. An empty value, or one with a
// time behind the date, does not parse, and the field then shows the current day.
void TForm_mrtx_date::FormShow() {
  const QDate d = QDate::fromString(OldDate, "yyyy-MM-dd");
  zkrq->setDate(d.isValid() ? d : QDate::currentDate());
}

// The date is written first, then the after callback refreshes the list behind the form, and only
// then does the message appear. The form closes last, with an accepted result.
void TForm_mrtx_date::SaveDate() {
  SetReminderDate(Data().Conn, page_, EditId.toLongLong(), zkrq->date());
  if (after) after();
  vcl::ShowInfo(TextsOf(page_).saved, this);
  accept();
}

void TForm_mrtx_date::CancelDate() {
  // A null QDate is what tells SetReminderDate that there is no date any more. The value shown in
  // the field is ignored here.
  SetReminderDate(Data().Conn, page_, EditId.toLongLong(), QDate());
  if (after) after();
  vcl::ShowInfo(TextsOf(page_).cancelled, this);
  accept();
}

// Takes the current day once, so the counts and lists of this window all refer to the same day
// even if it stays open past midnight.
TForm_sjwh_mrtx::TForm_sjwh_mrtx(QWidget* parent) : vcl::Form(parent), today(QDate::currentDate()) {
  setObjectName("Form_sjwh_mrtx");
  setWindowTitle("每日提醒");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  // One index i addresses the page info, kButtons, kGrids, the tab, the query and the grid. Other
  // methods use int(page) for the same purpose, so the enum values must equal the positions.
  // Adding or moving a page means changing all the tables in step.
  for (int i = 0; i < kReminderPageCount; ++i) {
    const ReminderPageInfo& info = ReminderPages()[i];
    auto* page = new QWidget(PageControl1);
    page->setObjectName(info.control);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    const PageButtons& b = kButtons[i];
    // Skips empty names, so the page table alone decides which buttons exist.
    auto add = [&](const QString& name, const QString& text) {
      if (name.isEmpty()) return;
      buttons[name] = vcl::NewButton(this, name, text, bar);
    };
    add(b.exportName, "导出Excel");
    add(b.dateName, b.dateText);
    add(b.stopName, "停止提示");
    add(b.detailName, "明细");
    bar->addStretch();
    // The form owns this query through the queries list and frees it in the destructor.
    auto* q = new vcl::Query(Data().Conn);
    queries << q;
    QVector<vcl::GridColumn> cols;
    for (const auto& [field, title] : kGrids[i].second) {
      vcl::GridColumn c;
      c.fieldName = field;
      c.title = title;
      c.width = 90;
      // Fields that start with W_ or C_ are shown with two decimals. The test is case-sensitive:
      // C_yfje matches, while car_code and cphm do not.
      if (QString(field).startsWith("W_") || QString(field).startsWith("C_")) c.displayFormat = "0.00";
      cols << c;
    }
    // The first column carries the record count, so each page needs at least one column in kGrids.
    cols[0].footerKind = vcl::FooterKind::Count;
    auto* g = vcl::NewDataGrid(this, kGrids[i].first, q, cols);
    // The grid is created on the form and then moved to its page, so that it is shown and hidden
    // with the tab.
    g->setParent(page);
    // Sorting by a click on the column title is left off for the beauty follow-up and member card
    // pages.
    g->SetTitleSort(info.page != ReminderPage::BeautyFollowUp && info.page != ReminderPage::MemberCard);
    grids << g;
    v->addWidget(g, 1);
    PageControl1->addTab(page, info.caption);
    // The click handlers run long after the loop has ended, so they capture copies of the page and
    // the index, not references.
    const ReminderPage p = info.page;
    if (!b.exportName.isEmpty())
      connect(buttons[b.exportName], &QPushButton::clicked, this, [this, i] {
        if (!queries[i]->Active() || queries[i]->IsEmpty()) return;
        const QString f = QFileDialog::getSaveFileName(this, QString(), QString(), vcl::ExportFilter());
        // A cancelled file dialog returns an empty name, and then nothing is exported.
        if (!f.isEmpty()) vcl::ExportGrid(*grids[i], f, vcl::ExportFormat::Xls);
      });
    if (!b.dateName.isEmpty()) connect(buttons[b.dateName], &QPushButton::clicked, this, [this, p] { MoveDate(p); });
    if (!b.stopName.isEmpty()) connect(buttons[b.stopName], &QPushButton::clicked, this, [this, p] { Stop(p); });
    if (!b.detailName.isEmpty())
      connect(buttons[b.detailName], &QPushButton::clicked, this, [this, p] { Details(p); });
  }
  // Connected after the tabs were added, because the first added tab becomes current and would
  // otherwise run a query while the window is still being built.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_sjwh_mrtx::ShowPage);
  resize(1000, 560);
}

// The grids are child widgets and are destroyed only after this body has ended. They must let go
// of their queries first, or they would keep pointers to deleted objects.
TForm_sjwh_mrtx::~TForm_sjwh_mrtx() {
  for (auto* g : grids) g->SetQuery(nullptr);
  qDeleteAll(queries);
}

// Sets the button rights, writes the counts into the tab titles and loads the first page. It has
// to run after construction and before the window is shown.
void TForm_sjwh_mrtx::FormShow() {
  for (int i = 0; i < kReminderPageCount; ++i) {
    const PageButtons& b = kButtons[i];
    if (!b.exportName.isEmpty()) SetBitBtnRight(buttons[b.exportName], nullptr, b.exportRight);
    if (!b.dateName.isEmpty()) SetBitBtnRight(buttons[b.dateName], nullptr, b.dateRight);
    if (!b.stopName.isEmpty()) SetBitBtnRight(buttons[b.stopName], nullptr, b.stopRight);
  }
  // Detail forms come from their modules; without one the button waits for it.
  buttons["Btn_wxmx"]->setEnabled(HasForm("TForm_wx_lscx_mx"));
  // The key must match a name in kButtons. An unknown name would give a null pointer from the map,
  // and the call on it would crash.
  buttons["Btn_bywx"]->setEnabled(HasForm("TForm_wx_lscx_mx"));
  buttons["Btn_xsmx"]->setEnabled(HasForm("TForm_xs_lscx_mx"));
  {
    // Keeps the tab change from running ShowPage through the signal, since the last line of this
    // method loads page 0 explicitly.
    QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(0);
  }
  // Only counts are fetched here. The full list of a page is read when its tab is opened, which
  // keeps the opening from loading them all.
  for (ReminderPage p : kCountOrder) SetTitle(p, CountReminders(Data().Conn, p, today, Params()));
  ShowPage(0);
}

void TForm_sjwh_mrtx::SetTitle(ReminderPage page, int count) {
  // A count of 3 gives the page's title word followed by (3).
  PageControl1->setTabText(int(page), QStringLiteral("%1(%2)").arg(ReminderPageOf(page).titleWord).arg(count));
}

QString TForm_sjwh_mrtx::TabTitle(ReminderPage page) const { return PageControl1->tabText(int(page)); }

// Builds the query again each time, so switching to a tab also rereads its data. The number in the
// title is left as it was; Fresh updates it.
void TForm_sjwh_mrtx::ShowPage(int i) {
  // QTabWidget reports -1 when no tab is current, and that value must not index the lists.
  if (i < 0) return;
  const ReminderQuery q = ReminderList(ReminderPage(i), today, Params());
  queries[i]->SetSQL(q.sql).Bind(q.params).Open();
}

// Called after a row was stopped or its date changed. It reloads the list, stays near the old row
// and sets the title to the new count.
void TForm_sjwh_mrtx::Fresh(ReminderPage page) {
  const int i = int(page);
  vcl::Query* q = queries[i];
  if (q->Active() && !q->IsEmpty()) {
    const int row = std::max(0, grids[i]->CurrentSourceRow());
    ShowPage(i);
    // The changed row may have left the list. With the last of 5 rows selected, row is 4; if 4
    // records remain, the smaller of 4 and 3 selects the new last row. An empty list gets no
    // selection.
    if (!q->IsEmpty()) grids[i]->SetCurrentSourceRow(std::min(row, q->RecordCount() - 1));
  }
  SetTitle(page, q->Active() ? q->RecordCount() : 0);
}

// Ends the reminder of the selected row after a confirmation. Without an open list or a selected
// row it returns silently.
void TForm_sjwh_mrtx::Stop(ReminderPage page) {
  const int i = int(page);
  vcl::Query* q = queries[i];
  if (!q->Active() || q->IsEmpty() || grids[i]->CurrentSourceRow() < 0) return;
  if (vcl::MsgBox("您确定要停止提示吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this, "每日提醒") !=
      vcl::MsgResult::Yes)
    return;
  // The column that identifies the record depends on the page, so it is looked up and not assumed
  // to be id.
  const QString key = ReminderPageOf(page).keyColumn;
  StopReminder(Data().Conn, page, q->Value(grids[i]->CurrentSourceRow(), q->FieldIndex(key)).toLongLong());
  Fresh(page);
}

// Opens the date form for the selected row. That form saves by itself and reports back through
// after, so its result code is not needed here.
void TForm_sjwh_mrtx::MoveDate(ReminderPage page) {
  const int i = int(page);
  vcl::Query* q = queries[i];
  if (!q->Active() || q->IsEmpty() || grids[i]->CurrentSourceRow() < 0) return;
  const int row = grids[i]->CurrentSourceRow();
  TForm_mrtx_date f(page, this);
  f.EditId = q->Value(row, q->FieldIndex("id")).toString();
  // The page info names the column that holds the date, so one method serves every page with a
  // date button.
  f.OldDate = q->Value(row, q->FieldIndex(ReminderPageOf(page).dateColumn)).toString();
  // The reference to this window stays valid because the date form is a local that ends before
  // this method returns.
  f.after = [this, page] { Fresh(page); };
  f.FormShow();
  if (g_dateRunner)
    g_dateRunner(f);
  else
    f.exec();
}

// Hands the bill number of the selected row to the detail form through the registry. SalesDebt
// leads to the sales detail; the two repair pages share the repair detail.
void TForm_sjwh_mrtx::Details(ReminderPage page) {
  const int i = int(page);
  vcl::Query* q = queries[i];
  if (!q->Active() || q->IsEmpty() || grids[i]->CurrentSourceRow() < 0) return;
  const QString code = q->Value(grids[i]->CurrentSourceRow(), q->FieldIndex("car_code")).toString();
  OpenRequest r;
  r.owner = this;
  if (page == ReminderPage::SalesDebt) {
    r.formClass = "TForm_xs_lscx_mx";
    r.extra = {{"BillCode", code}};
  } else {
    // The repair detail form reads the bill number from OrderCode.
    r.formClass = "TForm_wx_lscx_mx";
    // L_dh carries the same number once more as a text with its label in front, while OrderCode
    // holds the bare value.
    r.extra = {{"OrderCode", code}, {"L_dh", "单号：" + code}};
  }
  OpenForm(r);
}

void RegisterReminders() {
  // The registry knows the window by this string. Each opening builds a fresh window, so the
  // current day and the counts are taken anew.
  RegisterForm("TForm_sjwh_mrtx", [](const OpenRequest& r) {
    TForm_sjwh_mrtx f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
