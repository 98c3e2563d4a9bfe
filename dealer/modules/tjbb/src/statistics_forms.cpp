// "销售统计" / "进货统计" and "调整进货价": pages, filters, prints, drill-downs.
#include "dealer/tjbb/statistics_forms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QStatusBar>
#include <QVBoxLayout>

#include "../../repair/src/grid_columns.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/rights.h"
#include "vcl/gridtext.h"

namespace dealer::tjbb {

namespace {

// Builds and drives a sales and a purchase statistics window from one class with two pages each,
// plus a small dialog that corrects a line's purchase price. A static table describes each page,
// and the constructor turns it into inputs, buttons and a grid bound to that page's query. Query
// gathers the inputs into a filter, opens the statement StatsSearch returns and keeps that result
// for Print. The dialog has the price written and then makes its window reread the lines. The
// registered openers call FormShow before Run, which hands the form to g_runner when one is set.
std::function<void(vcl::Form&)> g_runner;

// The forms passed here are locals of the caller, so a runner has to be finished with the form
// when it returns and must not keep the reference.
void Run(vcl::Form& f) {
  if (g_runner) g_runner(f);
  else f.ShowModal();
}

// One page of either form: its title, grid, input captions ("*" a drop-down list, "@" the
// partner picker), print texts and rights.
struct PageDef {
  // grid is both the grid's object name and the tail of its saved layout key. printKey goes to the
  // print window as its layout key, and ShowPage applies the two rights whenever the page comes
  // up.
  const char *title, *grid, *printKey, *printTitle, *printRight, *exportRight;
  QStringList columns;  // as repair::ColumnsOf
  // The name without its mark becomes the key in Page::inputs and in the filter's texts:
  // "*jsfs|结算方式:" is stored as jsfs. FormShow and ShowPage look inputs up by these names, so a
  // rename has to reach them too.
  QStringList inputs;   // "name|caption"
  QStringList printFields;
  // Print joins caption and column sum for each entry without a separator, which is why later
  // captions begin with blanks. totalTail follows once, after the last sum.
  QStringList sums;  // "caption|field" of the print's total text
  const char* totalTail;
};

// The table is built on the first call and lives until the program ends, so callers may hold the
// reference. page has to be 0 or 1.
const PageDef& DefOf(bool sales, int page) {
  static const PageDef defs[4] = {
      {"销售汇总", "GridEh_dh", "打印出库统计", "出库统计清单", "qx236", "qx237",
       {"xsrq|开单日期|c", "car_code|单号", "khmc|客户名称", "C_xsje|配件金额|s", "C_ysf|运输费用|s", "C_yh|优惠|s",
        "C_jkje|应收金额|s", "C_jhje|进货金额|s", "C_lr|配件利润|s", "C_bhse|不含税额|s", "C_se|税额|s",
        "jsfs|结算方式", "fpzl|发票类型", "zdr|制单人", "fhfs|发货方式", "dbfs|打包方式", "yyy|业务员", "bz|备注"},
       {"@khmc|客户名称:", "*jsfs|结算方式:", "*fpzl|发票种类:", "car_code|单号:", "*zdr|业务员:"},
       {"xsrq=日期", "car_code=出库单号", "khmc=客户名称", "C_xsje=配件金额", "C_yh=优惠金额", "C_ysf=运输费用",
        "C_jkje=应收金额", "C_jhje=配件成本", "C_lr=配件利润", "C_bhse=不含税额", "C_se=税额", "jsfs=结算方式"},
       {"应收金额:|C_jkje", "  配件成本:|C_jhje", "  配件利润:|C_lr"},
       " (元)"},
      {"销售明细", "GridEh_mx", "打印出库统计明细", "出库统计明细", "qx238", "qx239",
       {"xsrq|开单日期|c", "car_code|单号", "khmc|客户名称", "pjbm|配件编码", "pjmc|配件名称", "cx|车型", "cd|产地",
        "dw|单位", "sfhsp|虚开", "C_lr2|配件利润|s", "xssl|数量|n", "xsdj|销售单价|m", "xsje|销售金额|s",
        "jhdj|进货单价|m", "jhje|进货金额|s", "kddj|开单单价|m", "kdje|开单金额|s", "ck|仓库", "hw|货位",
        "yyy|业务员"},
       {"pjmc|配件名称:", "pjbm|配件编码:", "*cx|车型:", "*cd|产地:", "*ck|仓库:", "@khmc_mx|客户名称:",
        "car_code2|单号:", "*zdr2|业务员:", "*oper_name2|开单员:"},
       {"xsrq=日期", "pjbm=配件编码", "pjmc=配件名称", "cx=车型", "cd=产地", "dw=单位", "xssl=数量", "xsje=销售金额",
        "jhje=进货金额", "C_lr=利润"},
       {"利润合计:|C_lr2"},
       " 元"},
      {"进货汇总", "GridEh_dh", "打印入库统计", "入库统计清单", "qx241", "qx242",
       {"rkrq|开单日期|c", "car_code|单号", "gys|供应商名称", "C_pjje|配件金额|s", "C_yh|优惠|s", "C_ysf|运输费|s",
        "C_yfje|应付金额|s", "jsfs|结算方式", "fpzl|发票类型", "ywy|采购员"},
       {"@gys|供应商:", "*jsfs|结算方式:", "*fpzl|发票种类:", "car_code|单号:"},
       {"rkrq=日期", "car_code=入库单号", "gys=供应商名称", "C_pjje=配件金额", "C_yh=优惠金额", "C_ysf=运输费用",
        "jsfs=结算方式", "fpzl=发票类型"},
       {"配件金额:|C_pjje"},
       " 元"},
      {"进货明细", "GridEh_mx", "打印入库统计明细", "入库统计明细", "qx243", "qx244",
       {"rkrq|开单日期|c", "car_code|单号", "gys|供应商名称", "pjbm|配件编码", "pjmc|配件名称", "cx|车型", "cd|产地",
        "dw|单位", "rksl|数量|n", "jhdj|进货单价|m", "jhje|进货金额|s", "lsdj|销售单价|m", "lsje|销售金额|s",
        "ck|仓库", "hw|货位", "ywy|采购员"},
       {"pjmc|配件名称:", "pjbm|配件编码:", "*cx|车型:", "*cd|产地:", "@gys_mx|供应商:", "*ywy|采购员:",
        "car_code2|单号:"},
       {"rkrq=日期", "pjbm=配件编码", "pjmc=配件名称", "cx=车型", "cd=产地", "dw=单位", "rksl=数量", "jhdj=进货单价",
        "jhje=进货金额"},
       {"进货金额合计:|jhje"},
       "元"}};
  // Sales pages are entries 0 and 1, purchase pages 2 and 3: sales false with page 1 gives 2 + 1 =
  // 3, 进货明细.
  return defs[(sales ? 0 : 2) + page];
}

// Has to keep the same order as DefOf's table, because the kind chosen here decides which search
// fills the columns described there.
StatsKind KindOf(bool sales, int page) {
  return sales ? (page == 0 ? StatsKind::SalesSummary : StatsKind::SalesDetail)
               : (page == 0 ? StatsKind::PurchaseSummary : StatsKind::PurchaseDetail);
}

// Works on the rows already loaded and reads them by index, so the current row stays where it is.
// When FieldIndex gives a negative column the loop never starts and the initial value is returned.
Decimal Sum(const vcl::Query& q, const QString& field) {
  Decimal sum;
  const int col = q.FieldIndex(field);
  for (int i = 0; col >= 0 && i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, col));
  return sum;
}

QCheckBox* NewCheck(QWidget* owner, QBoxLayout* row, const char* name, const QString& text, bool on) {
  auto* c = new QCheckBox(text, owner);
  c->setObjectName(name);
  c->setChecked(on);
  row->addWidget(c);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- the statistics forms

StatisticsForm::StatisticsForm(bool sales, QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), Query_mx(Data().Conn), sales_(sales) {
  setObjectName(sales ? "Form_tjbb_cktj" : "Form_tjbb_rktj");
  setWindowTitle(sales ? "销售统计" : "进货统计");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  // First half of the layout key, as in "TForm_tjbb_cktj$GridEh_dh". FormShow builds the same text
  // for RestoreLayout, so both places have to change together or the column settings window and
  // the grid would use different keys.
  const QString formClass = sales ? "TForm_tjbb_cktj" : "TForm_tjbb_rktj";
  for (int i = 0; i < 2; ++i) {
    const PageDef& def = DefOf(sales, i);
    Page& pg = pages[i];
    // The page only points at the query; both queries are members of the window and page 1 keeps
    // Query_mx for its whole life.
    pg.query = i == 0 ? &Query_dh : &Query_mx;
    auto* w = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(w);
    auto* gridLay = new QGridLayout;
    v->addLayout(gridLay);
    vcl::LabelledGrid g(gridLay, w, 5);
    for (const QString& in : def.inputs) {
      const QString name = in.section('|', 0, 0), label = in.section('|', 1);
      if (name.startsWith('*')) {
        pg.inputs.insert(name.mid(1), repair::AddLabelledCombo(w, g, qPrintable(name.mid(1)), label));
      } else if (name.startsWith('@')) {
        QPushButton* b = nullptr;
        const QString key = name.mid(1);
        pg.inputs.insert(key, repair::AddPickerEdit(w, g, qPrintable(key), label, &b));
        // Names the window and page that asked for the picker: the sales detail page sends
        // TJBB_CKTJ_2, the purchase summary TJBB_RKTJ_1.
        const QString tag = QString(sales ? "TJBB_CKTJ_" : "TJBB_RKTJ_") + (i == 0 ? "1" : "2");
        const QString picker = sales ? "TForm_khda_search" : "TForm_gysda_search";
        // tag and picker are captured by value, since these locals are gone by the time the button
        // is clicked.
        connect(b, &QPushButton::clicked, this,
                [this, tag, picker] { OpenForm({.formClass = picker, .callerTag = tag, .owner = this}); });
        DisableUntilBuilt(b, picker);
      } else {
        pg.inputs.insert(name, AddLabelledEdit(w, g, name, label));
      }
    }
    const char* const dates[2][2] = {{"rq1", "rq2"}, {"rq1_mx", "rq2_mx"}};
    pg.from = repair::AddTickDate(w, g, dates[i][0], "开单日期:");
    pg.to = repair::AddTickDate(w, g, dates[i][1], "至");
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    if (sales) {
      // A reference to the member pointer, so the assignment below stores the new box in djlx or
      // djlx2 itself.
      auto*& list = i == 0 ? djlx : djlx2;
      list = new TXSpaceMutiSelectComboBox(w);
      list->setObjectName(i == 0 ? "djlx" : "djlx2");
      g.Add("单据类型:", list);
      if (i == 1) {
        C_xk = NewCheck(w, bar, "C_xk", "不显示虚开", true);
        C_jhdj = NewCheck(w, bar, "C_jhdj", "进货价为0", false);
      }
    } else {
      // Addresses of the members, so that one loop can create and assign the three boxes of
      // whichever page is being built.
      QCheckBox** boxes[3] = {i == 0 ? &C_jh : &C_jh2, i == 0 ? &C_th : &C_th2, i == 0 ? &C_db : &C_db2};
      const char* names[2][3] = {{"C_jh", "C_th", "C_db"}, {"C_jh2", "C_th2", "C_db2"}};
      const char* texts[3] = {"进货", "退货", "调拨"};
      for (int k = 0; k < 3; ++k) {
        *boxes[k] = NewCheck(w, bar, names[i][k], texts[k], true);
        // clicked comes from the user's action and not from setChecked, so ticking a box in code
        // does not start a search.
        connect(*boxes[k], &QCheckBox::clicked, this, [this, i] { Query(i); });
      }
    }
    const MatchModeButtons mm = AddMatchModeButtons(w, bar);
    pg.R_jq = mm.exact, pg.R_mh = mm.fuzzy;
    pg.R_jq->setObjectName(i == 0 ? "R_jq" : "R_jq2");
    pg.R_mh->setObjectName(i == 0 ? "R_mh" : "R_mh2");
    pg.Btn_query = AddBarButton(bar, i == 0 ? "Btn_tj" : "Btn_tj_mx", "查询[F1]");
    pg.Btn_clear = AddBarButton(bar, i == 0 ? "Btn_clear" : "Btn_clear2", "清空[F4]");
    // The purchase detail page gets no F2 button and its pointer stays null; the tests of
    // pg.Btn_f2 below and the F2 case in KeyPreview depend on that.
    if (i == 0) pg.Btn_f2 = AddBarButton(bar, "Btn_mx", "明细[F2]");
    else if (sales) pg.Btn_f2 = AddBarButton(bar, "Btn_dj", "调整进货价[F2]");
    pg.Btn_print = AddBarButton(bar, i == 0 ? "Btn_jd" : "Btn_dy", "打印[F9]");
    pg.Btn_export = AddBarButton(bar, i == 0 ? "Btn_dc" : "Btn_dc_mx", "导出[F10]");
    pg.Btn_settings = AddBarButton(bar, i == 0 ? "Btn_xssz" : "Btn_xssz2", "显示设置[F12]");
    bar->addStretch();
    pg.grid = vcl::NewDataGrid(this, def.grid, pg.query, repair::ColumnsOf(def.columns));
    pg.grid->SetFooterVisible(true);
    v->addWidget(pg.grid, 1);
    Keys().AddGrid(pg.grid);
    PageControl1->addTab(w, def.title);
    // i is captured by value, so each button keeps its own page number after the loop has moved
    // on.
    connect(pg.Btn_query, &QPushButton::clicked, this, [this, i] { Query(i); });
    connect(pg.Btn_clear, &QPushButton::clicked, this, [this, i] { Clear(i); });
    connect(pg.Btn_print, &QPushButton::clicked, this, [this, i] { Print(i); });
    DisableUntilBuilt(pg.Btn_print, "TForm_kc_dysz");
    connect(pg.Btn_export, &QPushButton::clicked, this, [this, i] {
      // Before the first search, or when it found no row, a click exports nothing.
      if (pages[i].query->Active() && !pages[i].query->IsEmpty()) forms::ExportList(pages[i].grid, this);
    });
    connect(pg.Btn_settings, &QPushButton::clicked, this, [this, i, formClass] {
      OpenForm({.formClass = "TFrm_ColSelect", .callerTag = formClass + "$" + DefOf(sales_, i).grid, .owner = this});
    });
    DisableUntilBuilt(pg.Btn_settings, "TFrm_ColSelect");
    if (pg.Btn_f2 && i == 0) {
      connect(pg.Btn_f2, &QPushButton::clicked, this, &StatisticsForm::OpenBillLines);
      connect(pg.grid, &vcl::DataGrid::doubleClicked, this, &StatisticsForm::OpenBillLines);
    } else if (pg.Btn_f2) {
      connect(pg.Btn_f2, &QPushButton::clicked, this, &StatisticsForm::AdjustPrice);
    }
    SortByTitle(pg.grid, StatsSource(KindOf(sales, i)), sales ? "order by xsrq desc" : "order by rkrq desc");
  }
  resize(1200, 720);
  // Connected last because QTabWidget already emits currentChanged when the first tab is added,
  // and ShowPage would then run on a half-built window.
  connect(PageControl1, &QTabWidget::currentChanged, this, &StatisticsForm::ShowPage);
}

// The queries are members and die before the QWidget base deletes the child grids. Detaching the
// grids here keeps them from holding a pointer to a destroyed query in between.
StatisticsForm::~StatisticsForm() {
  for (Page& p : pages) p.grid->SetQuery(nullptr);
}

// An unknown key yields a null widget, both casts fail and the result is an empty string, the same
// as for an input left empty.
QString StatisticsForm::Text(int page, const QString& key) const {
  QWidget* w = pages[page].inputs.value(key);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

// Refilling also drops the ticks, so Filter reads an empty salesTypes list until the user picks a
// type again.
void StatisticsForm::FillTypeList(TXSpaceMutiSelectComboBox* box, const QStringList& items) {
  box->clear();
  box->addItems(items);
  box->SetCheckedIndexes({});
}

void StatisticsForm::FormShow() {
  const QString formClass = sales_ ? "TForm_tjbb_cktj" : "TForm_tjbb_rktj";
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  for (Page& p : pages) {
    p.from.date->setDate(first), p.from.tick->setChecked(true);
    // The last day of the month is found by going one month on and one day back: from 2023-12-01
    // to 2024-01-01 to 2023-12-31. This avoids any table of month lengths.
    p.to.date->setDate(first.addMonths(1).addDays(-1)), p.to.tick->setChecked(true);
  }
  for (int i = 0; i < 2; ++i) {
    pages[i].grid->RestoreLayout(vcl::GridLayoutFile(), formClass + "$" + DefOf(sales_, i).grid);
    SetBitBtnRight(pages[i].Btn_settings, nullptr, "qx274");
    // Comes after the right has been applied, so that this call has the last word on the button;
    // ShowPage keeps the same order for printing.
    DisableUntilBuilt(pages[i].Btn_settings, "TFrm_ColSelect");
  }
  if (sales_) {
    FillTypeList(djlx, kSalesSummaryTypes);
    FillTypeList(djlx2, kSalesDetailTypes);
    SetBitBtnRight(pages[1].Btn_f2, nullptr, "qx275");
  }
  // The drop-down lists from the dictionary by name, nothing chosen.
  auto combo = [this](int page, const char* key) { return qobject_cast<QComboBox*>(pages[page].inputs.value(key)); };
  // These four inputs exist under the same names in both windows; the lists that differ between
  // sales and purchases follow separately.
  for (auto [page, key, category] : {std::tuple{0, "jsfs", "结算方式"}, std::tuple{0, "fpzl", "发票种类"},
                                     std::tuple{1, "cx", "车型"}, std::tuple{1, "cd", "产地"}})
    if (QComboBox* c = combo(page, key)) FillDictComboByName(c, category, "0");
  if (sales_) {
    FillDictComboByName(combo(0, "zdr"), "业务员", "0");
    FillDictComboByName(combo(1, "zdr2"), "业务员", "0");
    FillDictComboByName(combo(1, "ck"), "仓库", "0");
    FillUserCombo(combo(1, "oper_name2"));
  } else {
    FillUserCombo(combo(1, "ywy"));
  }
  // A QComboBox makes its first item current when it is filled, and that text would end up in the
  // filter. Index and edit text are therefore emptied after all the lists have been loaded.
  for (Page& p : pages)
    for (QWidget* w : p.inputs)
      if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(-1), c->setEditText(QString());
  // The automatic search below fills page 0, so that page is brought to the front first, whatever
  // page the caller asked for.
  if (sales_ && AutoQueryFlag == "OK") PageControl1->setCurrentIndex(0);
  // Called directly because setCurrentIndex emits nothing when the index stays the same; a window
  // opening on page 0 would otherwise get neither its rights nor its focus.
  ShowPage(PageControl1->currentIndex());
  if (sales_ && AutoQueryFlag == "OK") Query(0);
}

void StatisticsForm::ShowPage(int page) {
  const PageDef& def = DefOf(sales_, page);
  SetBitBtnRight(pages[page].Btn_print, nullptr, def.printRight);
  SetBitBtnRight(pages[page].Btn_export, nullptr, def.exportRight);
  DisableUntilBuilt(pages[page].Btn_print, "TForm_kc_dysz");
  // The detail pages of both windows start at the part code. The summary pages start at the
  // partner, whose input is khmc in sales and gys in purchases.
  const char* focus = page == 1 ? "pjbm" : sales_ ? "khmc" : "gys";
  if (QWidget* w = pages[page].inputs.value(focus)) w->setFocus();
}

StatsFilter StatisticsForm::Filter(int page) const {
  const Page& pg = pages[page];
  StatsFilter f;
  f.kind = KindOf(sales_, page);
  f.prefixes = BillPrefixes::FromParams();
  f.exact = pg.R_jq->isChecked();
  // The texts keep the input names with their page suffix, so the customer arrives as khmc on the
  // summary page and as khmc_mx on the detail page.
  for (auto it = pg.inputs.begin(); it != pg.inputs.end(); ++it) f.texts.insert(it.key(), Text(page, it.key()));
  if (sales_) {
    const TXSpaceMutiSelectComboBox* list = page == 0 ? djlx : djlx2;
    for (int k : list->CheckedIndexes()) f.salesTypes << list->itemText(k);
    // Both boxes stand on the detail page, but their state is put into the summary's filter as
    // well. They are created for sales only, so this must stay inside the sales branch.
    f.hideDummy = C_xk->isChecked();
    f.zeroCostOnly = C_jhdj->isChecked();
  } else {
    f.receipts = (page == 0 ? C_jh : C_jh2)->isChecked();
    f.returns = (page == 0 ? C_th : C_th2)->isChecked();
    f.transfers = (page == 0 ? C_db : C_db2)->isChecked();
  }
  f.from = pg.from.Text(), f.to = pg.to.Text();
  return f;
}

void StatisticsForm::Query(int page) {
  Page& pg = pages[page];
  pg.last = StatsSearch(Filter(page));
  // The order is added only here. pg.last.sql stays without it, and that bare statement is what
  // Print passes on.
  pg.query->SetSQL(pg.last.sql + " " + pg.last.order);
  // Values bound for the previous search are dropped first, as another filter may bind a different
  // set of names.
  pg.query->ClearParams();
  pg.query->Bind(pg.last.params).Open();
  // With the focus in the summary grid, Enter opens the current bill at once; KeyPreview accepts
  // it only from that grid.
  pg.grid->setFocus();
}

// Empties texts, lists and the sales type ticks but leaves the dates, check boxes and match mode
// alone. No search is run, so the rows on screen stay until the next one.
void StatisticsForm::Clear(int page) {
  Page& pg = pages[page];
  for (QWidget* w : pg.inputs) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(-1), c->setEditText(QString());
  }
  if (sales_) FillTypeList(page == 0 ? djlx : djlx2, page == 0 ? kSalesSummaryTypes : kSalesDetailTypes);
}

void StatisticsForm::Print(int page) {
  Page& pg = pages[page];
  // Testing the button too makes a direct call obey the same right as a click.
  if (!pg.query->Active() || pg.query->IsEmpty() || !pg.Btn_print->isEnabled()) return;
  const PageDef& def = DefOf(sales_, page);
  QString total;
  for (const QString& s : def.sums) total += s.section('|', 0, 0) + Sum(*pg.query, s.section('|', 1)).ToGroupedString(2);
  forms::ListPrint t;
  // Taken from the last search rather than from a new filter, so inputs changed since then do not
  // make the print differ from the rows on screen and from the total summed over them.
  t.sql = pg.last.sql;
  t.params = pg.last.params;
  t.rows = pg.query->RecordCount();
  t.layoutKey = def.printKey;
  t.title = def.printTitle;
  t.period = pg.last.period;
  t.total = total + def.totalTail;
  t.fields = def.printFields;
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

void StatisticsForm::OpenBillLines() {
  // The bill number comes from the current row, so there has to be an open query with at least one
  // row.
  if (!Query_dh.Active() || Query_dh.IsEmpty()) return;
  OpenForm({.formClass = sales_ ? "TForm_xs_lscx_tj_mx" : "TForm_rk_rklscx_mx",
            .billCode = Query_dh.FieldByName("car_code").AsString(),
            .owner = this});
}

// Fills the dialog from the current detail row before showing it. LineId and the bill number
// identify the line for the later write; the other texts only show the user which part is meant.
void StatisticsForm::AdjustPrice() {
  if (!sales_ || !Query_mx.Active() || Query_mx.IsEmpty() || !pages[1].Btn_f2->isEnabled()) return;
  TForm_tjbb_cktj_dj d(this);
  d.refresh = this;
  d.LineId = Query_mx.FieldByName("id").AsLargeInt();
  for (auto [edit, field] : {std::pair{d.car_code, "car_code"}, std::pair{d.pjbm, "pjbm"}, std::pair{d.pjmc, "pjmc"},
                             std::pair{d.cx, "cx"}, std::pair{d.cd, "cd"}, std::pair{d.dw, "dw"}})
    edit->setText(Query_mx.FieldByName(field).AsString());
  // Both price fields start from the same two-decimal text, and the text in jhdj is what the
  // dialog parses on saving.
  const QString price = Decimal::FromField(Query_mx.FieldByName("jhdj")).ToString(2);
  d.jhdj_old->setText(price);
  d.jhdj->setText(price);
  Run(d);
}

// Runs the same statement again with the parameters still bound, so inputs changed since the
// search have no effect on the refreshed list.
void StatisticsForm::car_fresh() {
  // RecNo counts from 1 and MoveTo from 0. The position has to be taken before Close.
  const int row = Query_mx.RecNo() - 1;
  Query_mx.Close();
  Query_mx.Open();
  // If the user stood on the last of 5 rows, row is 4; with 4 rows left it is clamped to 3. The
  // empty check also protects std::clamp, whose upper bound would be -1, below its lower bound.
  if (!Query_mx.IsEmpty()) Query_mx.MoveTo(std::clamp(row, 0, Query_mx.RecordCount() - 1));
}

bool StatisticsForm::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  Page& pg = pages[PageControl1->currentIndex()];
  if (qobject_cast<vcl::DataGrid*>(receiver) && forms::IsCtrlDelete(event))
    return true;
  // Only the summary grid reacts to Enter; from any other receiver the key goes on to the base
  // class.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && receiver == pages[0].grid) {
    OpenBillLines();
    return true;
  }
  // In purchases F2 presses the summary page's button from either page, since the detail page has
  // none. It then opens the bill of the current summary row, not of the detail row.
  QPushButton* b = key == Qt::Key_F1    ? pg.Btn_query
                   : key == Qt::Key_F2  ? (sales_ ? pg.Btn_f2 : pages[0].Btn_f2)
                   : key == Qt::Key_F4  ? pg.Btn_clear
                   : key == Qt::Key_F9  ? pg.Btn_print
                   : key == Qt::Key_F10 ? pg.Btn_export
                   : key == Qt::Key_F12 ? pg.Btn_settings
                                        : nullptr;
  // The window's function keys count as handled even when their button is disabled, so they do not
  // go on to the base class.
  if (b || key == Qt::Key_F2) {
    if (b) vcl::ClickIfEnabled(b);
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// ---------------------------------------------------------------- the price correction

TForm_tjbb_cktj_dj::TForm_tjbb_cktj_dj(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_tjbb_cktj_dj");
  setWindowTitle("调整进货价");
  auto* lay = new QVBoxLayout(this);
  auto* gridLay = new QGridLayout;
  lay->addLayout(gridLay);
  vcl::LabelledGrid g(gridLay, this, 2);
  // Each tuple carries the member's address so the loop can assign it. jhdj is last and is created
  // just before the comparison, so it alone stays editable; the earlier edits are compared while
  // jhdj is not yet set to its own edit.
  for (auto [edit, name, label] :
       {std::tuple{&car_code, "car_code", "出库单号:"}, std::tuple{&pjbm, "pjbm", "配件编码:"},
        std::tuple{&pjmc, "pjmc", "配件名称:"}, std::tuple{&cx, "cx", "车型:"}, std::tuple{&cd, "cd", "产地:"},
        std::tuple{&dw, "dw", "单位:"}, std::tuple{&jhdj_old, "jhdj_old", "原进货单价:"},
        std::tuple{&jhdj, "jhdj", "新的进货单价:"}}) {
    *edit = AddLabelledEdit(this, g, name, label);
    (*edit)->setReadOnly(*edit != jhdj);
  }
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]");
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  SetMainAction(Btn_save);
  auto* status = new QStatusBar(this);
  status->showMessage("[注] 调整配件的进货价会直接修改销售单的利润");
  lay->addWidget(status);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Btn_saveClick(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true only after the price has been written. A price that does not parse or a No leaves
// the dialog open, while a line no longer on its bill closes it through reject.
bool TForm_tjbb_cktj_dj::Btn_saveClick() {
  const std::optional<Decimal> price = Decimal::Parse(jhdj->text().trimmed());
  // Refused without a message: the focus simply returns to the price, and the question below is
  // not asked.
  if (!price) {
    jhdj->setFocus();
    return false;
  }
  if (vcl::MsgBox("您确定要修改进货价吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question) != vcl::MsgResult::Yes)
    return false;
  // The bill number goes along with the line id, so the write applies only while the line still
  // belongs to that bill.
  if (!AdjustPurchasePrice(Data().Conn, LineId, car_code->text(), *price, BillPrefixes::FromParams())) {
    // The line left its bill since the list was read (deleted or voided at another
    // station): nothing was written; the list is read again so it no longer offers it.
    vcl::MsgBox("该配件已不在此单据中（可能已在其他工作站修改或作废），进货价未修改，请重新查询！", vcl::MsgButtons::Ok,
                vcl::MsgIcon::Warning);
    if (refresh) refresh->car_fresh();
    reject();
    return false;
  }
  // The rows are reread before the message appears, so the list behind it already comes from after
  // the write. refresh may be null when no window needs updating.
  if (refresh) refresh->car_fresh();
  vcl::MsgBox("修改成功！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information);
  accept();
  return true;
}

// ---------------------------------------------------------------- registration

void SetStatisticsRunner(std::function<void(vcl::Form&)> runner) { g_runner = std::move(runner); }

void RegisterStatisticsForms() {
  RegisterForm("TForm_tjbb_cktj", [](const OpenRequest& r) {
    TForm_tjbb_cktj f(r.owner);
    // A page outside the range opens the nearest one, so 5 gives the detail page.
    f.PageControl1->setCurrentIndex(std::clamp(r.page, 0, 1));
    // Has to be set before FormShow, which reads it to choose the page and start the first search.
    f.AutoQueryFlag = r.extra.value("AutoQueryFlag");
    f.FormShow();
    if (f.AutoQueryFlag == "OK") {
      // The business report hands its period; the summary is queried again over it.
      for (auto [key, d] : {std::pair{"rq1", &f.pages[0].from}, std::pair{"rq2", &f.pages[0].to}}) {
        // Done after FormShow, which would overwrite these dates with the current month. The text
        // has to look like 2011-01-31, as anything else parses to an invalid QDate.
        d->date->setDate(QDate::fromString(r.extra.value(key), "yyyy-MM-dd"));
        d->tick->setChecked(true);
      }
      f.Query(0);
    }
    Run(f);
  });
  // Purchases take no flag or period from the caller, so this window opens without a search and
  // waits for the user.
  RegisterForm("TForm_tjbb_rktj", [](const OpenRequest& r) {
    TForm_tjbb_rktj f(r.owner);
    f.PageControl1->setCurrentIndex(std::clamp(r.page, 0, 1));
    f.FormShow();
    Run(f);
  });
}

}  // namespace dealer::tjbb
