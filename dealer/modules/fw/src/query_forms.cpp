// "美容查询": the lines of beauty bills on four pages, and the worker correction of a
// service line.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "form_parts.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/function_unit.h"
#include "dealer/fw/forms.h"
#include "dealer/fw/history_forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "report/grid_print.h"
#include "report/report.h"

namespace dealer::fw {

namespace {

vcl::GridColumn C(const char* field, const char* title, int width = 80) { return forms::Col(field, title, width); }
// The format is overwritten even when none is passed, so wrapping a Money column in Sum without
// "0.00" would lose its two decimals.
vcl::GridColumn Sum(vcl::GridColumn c, const char* format = "") {
  c.footerKind = vcl::FooterKind::Sum;
  c.displayFormat = format;
  return c;
}
// A unit price gets two decimals but no footer, since a total of unit prices has no meaning.
vcl::GridColumn Money(const char* field, const char* title) {
  vcl::GridColumn c = C(field, title);
  c.displayFormat = "0.00";
  return c;
}
// Put on the leftmost column, so the footer starts with the number of rows.
vcl::GridColumn First(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Count;
  return c;
}

// Builds one page's columns as shared head, page part and shared tail. The field names must exist
// in the result of QuerySql for the same page; xmmcN, for example, is selected only for
// CardsOpened and Uses.
QVector<vcl::GridColumn> Columns(QueryPage page) {
  const QVector<vcl::GridColumn> head{First(C("xsrq", "开单日期")), C("car_code", "单号", 130), C("ydh", "原单号"),
                                      C("kh", "会员卡号"), C("khmc", "车牌号码")};
  const QVector<vcl::GridColumn> tail{C("oper_name", "操作员"), C("oper_time", "操作时间", 140)};
  QVector<vcl::GridColumn> c = head;
  switch (page) {
    case QueryPage::Services:
      c << C("lxr", "联系人") << vcl::Ticked(C("zs", "赠送")) << C("xmmc", "服务项目", 120) << Sum(C("xssl", "数量"))
        << Money("xsdj", "单价") << Sum(C("xsje", "金额"), "0.00") << C("gzr", "经手人")
        << Sum(C("tcje", "提成金额"), "0.00") << C("bzsm", "备注");
      break;
    case QueryPage::CardsOpened:
      c << C("xb", "联系人") << vcl::Ticked(C("zs", "赠送")) << C("xmmcN", "服务项目", 160) << Sum(C("xssl", "数量"))
        << Money("xsdj", "单价") << Sum(C("xsje", "金额"), "0.00") << C("gzr", "经手人") << C("bzsm", "备注");
      break;
    case QueryPage::Uses:
      c << C("lxr", "联系人") << C("xmmcN", "服务项目", 160) << Sum(C("xssl", "消费次数")) << C("gzr", "经手人")
        << C("bzsm", "备注");
      break;
    case QueryPage::Products:
      c << C("lxr", "联系人") << vcl::Ticked(C("zs", "赠送")) << C("pjbm", "配件编码") << C("pjmc", "配件名称", 120)
        << C("cx", "车型") << C("cd", "产地") << C("dw", "单位") << Sum(C("xssl", "数量")) << Money("xsdj", "销售单价")
        << Sum(C("xsje", "销售金额"), "0.00") << C("ck", "仓库") << C("bzsm", "备注") << C("bz", "单据备注");
      break;
  }
  return c << tail;
}

}  // namespace

// ================================================================== query window

BeautyQueryForm::BeautyQueryForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_pos_bill_lscx_mx");
  setWindowTitle("美容查询");
  auto* lay = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName("PageControl1");
  lay->addWidget(Tabs);
  // The order is that of QueryPage, because the loop casts the tab index to the enum. EditWorker,
  // ReprintUse and the dictionary fill below also address pages 0, 2 and 3 by number, so moving a
  // page means changing all of these.
  const char* captions[4] = {"非卡消费  ", "会员开办项目", "扣减次数卡 ", "购买产品  "};
  const bool mayEdit = UserHolds("*qx2811@");
  for (int n = 0; n < 4; ++n) {
    Page& pg = pages_[n];
    pg.kind = static_cast<QueryPage>(n);
    pg.caption = captions[n];
    // queries_ owns the query; the page keeps only a plain pointer to it.
    queries_[n] = std::make_unique<vcl::Query>(Data().Conn);
    pg.query = queries_[n].get();
    auto* w = new QWidget(Tabs);
    auto* v = new QVBoxLayout(w);
    auto* bar = new QHBoxLayout;
    // Object names end in the page number counted from 1, so the plate box is K_xm1 on the first
    // tab and K_xm4 on the last.
    const QString s = QString::number(n + 1);
    if (pg.kind == QueryPage::Services) {
      pg.edit = AddBarButton(bar, "Btn_xg" + s, "修改");
      pg.edit->setEnabled(mayEdit);
      connect(pg.edit, &QPushButton::clicked, this, &BeautyQueryForm::EditWorker);
    }
    if (pg.kind == QueryPage::Uses) {
      pg.reprint = AddBarButton(bar, "Btn_cdy" + s, "重打印");
      connect(pg.reprint, &QPushButton::clicked, this, &BeautyQueryForm::ReprintUse);
    }
    pg.print = AddBarButton(bar, "Btn_dy" + s, "打印");
    pg.exportList = AddBarButton(bar, "Btn_dc" + s, "导出");
    QPushButton* quit = AddBarButton(bar, "Btn_tc" + s, "退出");
    bar->addStretch();
    v->addLayout(bar);
    auto* grid = new QGridLayout;
    vcl::LabelledGrid g(grid, w, 4);
    auto edit = [&](const char* name, const QString& label) {
      auto* e = new QLineEdit(w);
      e->setObjectName(QString(name) + s);
      g.Add(label, e);
      return e;
    };
    auto combo = [&](const char* name, const QString& label) {
      auto* b = new QComboBox(w);
      b->setObjectName(QString(name) + s);
      b->setEditable(true);
      g.Add(label, b);
      return b;
    };
    // Boxes are created only on the pages that filter by them. FilterOf and Clear cope with the
    // pointers a page leaves null, so new code that walks the pages has to check them too.
    if (pg.kind == QueryPage::Products) {
      pg.partCode = edit("K_pjbm", "配件编码:");
      pg.partName = edit("K_pjmc", "配件名称:");
      pg.model = combo("K_cx", "车型:");
      pg.origin = combo("K_cd", "产地:");
      pg.store = combo("K_ck", "仓库:");
    }
    pg.plate = edit("K_xm", "车牌号码:");
    pg.card = edit("K_kbh", "会员卡号:");
    if (pg.kind != QueryPage::Products) pg.item = edit("K_xmmc", "服务项目:");
    pg.code = edit("K_dh", "单号:");
    pg.ref = edit("K_ydh", "原单号:");
    pg.handler = combo("K_gzr", "经手人:");
    pg.oper = combo("K_czy", "操作员:");
    pg.from = forms::MakeDatePick(w, "rq1_" + s);
    pg.to = forms::MakeDatePick(w, "rq2_" + s);
    g.Add(pg.kind == QueryPage::CardsOpened ? "开办日期:" : "开单日期:", forms::DatePickBox(w, pg.from));
    g.Add("至", forms::DatePickBox(w, pg.to));
    v->addLayout(grid);
    auto* row = new QHBoxLayout;
    const forms::MatchMode mode = forms::MakeMatchMode(w);
    pg.fuzzy = mode.fuzzy;
    pg.exact = mode.exact;
    row->addWidget(pg.fuzzy);
    row->addWidget(pg.exact);
    pg.search = vcl::NewButton(w, "Btn_search" + s, "查询(Ins)", row);
    pg.clear = vcl::NewButton(w, "Btn_qk" + s, "清空(F4)", row);
    row->addStretch();
    v->addLayout(row);
    pg.grid = vcl::NewDataGrid(this, "GridEh" + s, pg.query, Columns(pg.kind));
    pg.grid->SetFooterVisible(true);
    if (pg.kind != QueryPage::Products) SortByTitle(pg.grid, QueryView(pg.kind), "order by id desc");
    v->addWidget(pg.grid);
    Tabs->addTab(w, pg.caption);
    // The index is captured by value, because the loop variable n has moved on by the time a
    // button is clicked.
    connect(pg.search, &QPushButton::clicked, this, [this, n] { Search(n); });
    connect(pg.clear, &QPushButton::clicked, this, [this, n] { Clear(n); });
    connect(pg.print, &QPushButton::clicked, this, [this, n] {
      // There is nothing to preview until a search has run and found rows.
      if (pages_[n].query->Active() && !pages_[n].query->IsEmpty())
        report::PreviewGrid(*pages_[n].grid, pages_[n].caption, this);
    });
    connect(pg.exportList, &QPushButton::clicked, this, [this, n] { forms::ExportList(pages_[n].grid, this); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    FillUserCombo(pg.oper);
    // Index -1 empties the operator box after the fill, so the page does not start out filtered by
    // an operator.
    pg.oper->setCurrentIndex(-1);
    khgl::FillHandlerCombo(Data().Conn, pg.handler);
  }
  Page& products = pages_[3];
  FillDictComboByName(products.model, "车型", QString());
  FillDictComboByName(products.origin, "产地", QString());
  FillDictComboByName(products.store, "仓库", QString());
  for (QComboBox* b : {products.model, products.origin, products.store}) b->setCurrentIndex(-1);
  // Connected after the tabs are added: adding the first tab already emits currentChanged, which
  // would run a search on a half-built window.
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int n) { ShowPage(n); });
  resize(1200, 680);
}

// Brings a tab to the front, sets its dates and runs its search. It is called directly when the
// window opens and by currentChanged when the user switches tabs, so switching tabs also refreshes
// the list.
void BeautyQueryForm::ShowPage(int n) {
  // QTabWidget reports -1 when it has no current tab.
  if (n < 0 || n > 3) return;
  if (Tabs->currentIndex() != n) {
    // Without the blocker, setCurrentIndex would call ShowPage again through currentChanged and
    // search twice.
    const QSignalBlocker block(Tabs);
    Tabs->setCurrentIndex(n);
  }
  Page& pg = pages_[n];
  // The commission report sets page 1's dates itself; every other opening shows today.
  const bool keepDates = !CallerTag.isEmpty() && (pg.kind == QueryPage::Services || pg.kind == QueryPage::Uses);
  if (!keepDates) {
    // The start date is ticked and the end date is not: on 5 March the search runs from 5 March
    // with no upper bound.
    pg.from.date->setDate(QDate::currentDate());
    pg.from.tick->setChecked(true);
    pg.to.date->setDate(QDate::currentDate());
    pg.to.tick->setChecked(false);
  }
  Search(n);
}

// Collects the boxes of one page into a filter, with texts trimmed. A box the page does not have
// is null; qobject_cast turns null into null, so the helper returns an empty text, which QuerySql
// receives as no filter.
QueryFilter BeautyQueryForm::FilterOf(const Page& pg) const {
  auto text = [](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed();
    if (auto* b = qobject_cast<QComboBox*>(w)) return b->currentText().trimmed();
    return QString();
  };
  QueryFilter f;
  f.plate = text(pg.plate);
  f.cardNo = text(pg.card);
  f.item = text(pg.item);
  f.billCode = text(pg.code);
  f.refNo = text(pg.ref);
  f.handler = text(pg.handler);
  f.oper = text(pg.oper);
  f.partCode = text(pg.partCode);
  f.partName = text(pg.partName);
  f.model = text(pg.model);
  f.origin = text(pg.origin);
  f.store = text(pg.store);
  f.exact = pg.exact->isChecked();
  // An unticked date is passed on as an empty string, whatever day its box shows.
  f.dateFrom = pg.from.Checked() ? pg.from.Text() : QString();
  f.dateTo = pg.to.Checked() ? pg.to.Text() : QString();
  return f;
}

// Builds the statement from the boxes as they stand now and reopens the page's query. The
// parameters in p belong to exactly this statement, so SetSQL, Bind and Open have to stay together
// and in this order.
void BeautyQueryForm::Search(int n) {
  Page& pg = pages_[n];
  vcl::Params p;
  pg.query->SetSQL(QuerySql(Data().Conn, pg.kind, FilterOf(pg), &p));
  pg.query->Bind(p);
  pg.query->Open();
  if (pg.kind != QueryPage::CardsOpened) pg.grid->setFocus();
}

// Empties the texts and resets the dates on all four pages, but unticks the dates only on page n.
// It does not search, so the lists keep their rows until the next Search.
void BeautyQueryForm::Clear(int n) {
  for (Page& pg : pages_) {
    for (QLineEdit* e : {pg.plate, pg.card, pg.item, pg.code, pg.ref, pg.partCode, pg.partName})
      if (e) e->clear();
    for (QComboBox* b : {pg.handler, pg.oper, pg.model, pg.origin, pg.store})
      if (b) b->setEditText(QString());
    for (forms::DatePick* d : {&pg.from, &pg.to}) d->date->setDate(QDate::currentDate());
  }
  // With both ticks off, the next search on this page is limited in time only by the floor date in
  // QuerySql.
  pages_[n].from.tick->setChecked(false);
  pages_[n].to.tick->setChecked(false);
}

// Lets the user correct the worker of the selected service line. The dialog writes the change
// itself; this method only hands over the line and refreshes the list.
void BeautyQueryForm::EditWorker() {
  Page& pg = pages_[0];
  if (!pg.edit->isEnabled() || !pg.query->Active() || pg.query->IsEmpty()) return;
  // The grid's current row and the query's cursor are separate, so the cursor is moved before
  // fields are read. With no current row the index is negative and the first row is taken.
  pg.query->MoveTo(std::max(0, pg.grid->CurrentSourceRow()));
  ServiceWorkerForm f(this);
  f.ServiceLineId = pg.query->FieldByName("id").AsString();
  // Set after the constructor has filled the combo, so the present worker is what the box shows.
  f.gzr->setEditText(pg.query->FieldByName("gzr").AsString());
  // Only an accepted dialog can have changed the line, so a cancelled one costs no new query.
  if (f.ShowModal() == QDialog::Accepted) forms::ReopenKeepingRow(*pg.query, pg.grid);
}

// Rebuilds a receipt from the selected line of the Uses page. The line knows how many uses were
// taken but not what the card held then, hence blankCounts.
void BeautyQueryForm::ReprintUse() {
  Page& pg = pages_[2];
  if (!pg.query->Active() || pg.query->IsEmpty()) return;
  pg.query->MoveTo(std::max(0, pg.grid->CurrentSourceRow()));
  if (!vcl::AskYesNo("保存成功,确定要打印吗？", this)) return;
  // The receipt of one use: the line's count; the counts before and after stay empty.
  DeductReceipt r;
  r.companyName = Params().cs_gsmc;
  // Keeps the ten characters of yyyy-MM-dd and drops a time that follows them.
  r.date = pg.query->FieldByName("xsrq").AsString().left(10);
  r.cardNo = pg.query->FieldByName("kh").AsString();
  r.plate = pg.query->FieldByName("khmc").AsString();
  r.item = pg.query->FieldByName("xmmcN").AsString();
  r.uses = Decimal::FromField(pg.query->FieldByName("xssl"));
  r.blankCounts = true;
  report::Report rep;
  LoadDeductReceipt(r, &rep);
  rep.ShowReport(this);
}

// Returning true marks the key as handled, so Ctrl+Delete never reaches a grid; the lists are for
// reading only.
bool BeautyQueryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (forms::IsCtrlDelete(e) && qobject_cast<vcl::DataGrid*>(receiver))
    return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== worker dialog

ServiceWorkerForm::ServiceWorkerForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_pos_bill_lscx_mx_xg1");
  setWindowTitle("非卡消费_修改");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 1);
  gzr = new QComboBox(this);
  gzr->setObjectName("gzr");
  gzr->setEditable(true);
  khgl::FillHandlerCombo(Data().Conn, gzr);
  g.Add("经手人:", gzr);
  lay->addLayout(grid);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_save, &QPushButton::clicked, this, &ServiceWorkerForm::Save);
}

// Without a ServiceLineId nothing is written, and the dialog still closes as accepted.
bool ServiceWorkerForm::Save() {
  if (!ServiceLineId.isEmpty()) {
    SetServiceLineWorker(Data().Conn, ServiceLineId.toLongLong(), gzr->currentText());
    vcl::MsgBox("     保存成功!     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  }
  accept();
  return true;
}

// ================================================================== registration

void RegisterQueryForms() {
  RegisterCommissionReport();
  RegisterForm("TForm_xs_xsd_pos_bill_lscx_mx", [](const OpenRequest& r) {
    BeautyQueryForm f(r.owner);
    // Set before ShowPage, which reads CallerTag to decide whether the dates below survive. With
    // an empty tag they would be replaced by today.
    f.CallerTag = r.callerTag;
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // The commission report opens page 1 on its period and worker.
    BeautyQueryForm::Page& first = f.PageAt(0);
    // The two dates come as a pair: rq2 is read only when rq1 is present, and both ends are ticked
    // so that the period is closed.
    if (r.extra.contains("rq1")) {
      first.from.date->setDate(QDate::fromString(r.extra.value("rq1"), "yyyy-MM-dd"));
      first.to.date->setDate(QDate::fromString(r.extra.value("rq2"), "yyyy-MM-dd"));
      first.from.tick->setChecked(true);
      first.to.tick->setChecked(true);
    }
    // Also placed before ShowPage, so that its first search already filters by this worker.
    if (r.extra.contains("gzr")) first.handler->setEditText(r.extra.value("gzr"));
    // A page number outside the tabs is pulled to the nearest one: 7 opens page 3 and -1 opens
    // page 0.
    f.ShowPage(std::clamp(r.page, 0, 3));
    f.ShowModal();
  });
}

}  // namespace dealer::fw
