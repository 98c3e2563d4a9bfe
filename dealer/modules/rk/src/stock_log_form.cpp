// The stock change log viewer.
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

namespace {

QVector<vcl::GridColumn> LogColumns() {
  auto col = [](const char* f, const char* t, int w = 80) { return vcl::GridColumn{f, t, w}; };
  auto money = [&](const char* f, const char* t) {
    vcl::GridColumn c = col(f, t);
    c.displayFormat = "0.00";
    return c;
  };
  QVector<vcl::GridColumn> c = {col("cz_date", "操作日期"), col("ck", "仓库"), col("pjfl", "配件分类"),
                                col("pjbm", "配件编码", 100), col("pjmc", "配件名称", 140), col("cx", "车型"),
                                col("cd", "产地"), col("dw", "单位", 50), col("rksl", "库存数量"),
                                money("lsdj", "销售单价"), money("lsje", "销售金额"), money("jhdj", "进货单价"),
                                money("jhje", "进货金额")};
  c[0].footerKind = vcl::FooterKind::Count;
  c[8].footerKind = c[10].footerKind = c[12].footerKind = vcl::FooterKind::Sum;
  c << money("pfdj", "批发单价") << money("dbdj", "调拨单价") << money("ycdj", "原厂单价") << money("wbdj", "外币单价")
    << money("lsdj1", "销售价A") << money("lsdj2", "销售价B") << money("lsdj3", "销售价C") << money("lsdj4", "销售价D")
    << col("hw", "货位") << col("tycx", "通用车型") << col("ycbm", "原厂编码") << col("hhm", "互换码")
    << col("kcsx", "库存上限") << col("kcxx", "库存下限") << col("bz", "备注") << col("cz_name", "作废人")
    << col("cz_time", "作废时间", 130);
  return c;
}

}  // namespace

TForm_kc_kccx_log::TForm_kc_kccx_log(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn) {
  setObjectName("Form_kc_kccx_log");
  setWindowTitle("库存删除日志");
  auto* lay = new QVBoxLayout(this);
  L_info = new QLabel("[蓝色代表是修改前的原记录]", this);
  L_info->setObjectName("L_info");
  L_info->hide();
  lay->addWidget(L_info);
  panel = BuildStockPanel(this, lay, false);
  rq1 = NewDateBox(this, "rq1");
  rq2 = NewDateBox(this, "rq2");
  C_rq1 = new QCheckBox(this);
  C_rq1->setObjectName("C_rq1");
  C_rq2 = new QCheckBox(this);
  C_rq2->setObjectName("C_rq2");
  cz_name = new QComboBox(this);
  cz_name->setObjectName("cz_name");
  cz_name->setEditable(true);
  const int row = panel.grid->rowCount();
  panel.grid->addWidget(new QLabel("操作日期:", this), row, 0);
  auto* dates = new QHBoxLayout;
  dates->addWidget(C_rq1);
  dates->addWidget(rq1);
  dates->addWidget(new QLabel("至", this));
  dates->addWidget(C_rq2);
  dates->addWidget(rq2);
  panel.grid->addLayout(dates, row, 1, 1, 3);
  panel.grid->addWidget(new QLabel("操作员:", this), row, 4);
  panel.grid->addWidget(cz_name, row, 5);
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc, LogColumns());
  GridEh_kc->SetFooterVisible(true);
  // In the modification log the copy taken before each change is drawn in blue.
  GridEh_kc->SetRowStyle([this](int row) {
    vcl::RowStyle s;
    if (LogKind == "修改" && Query_kc.Value(row, Query_kc.FieldIndex("cz_yjl")).toString() == "√")
      s.foreground = Qt::blue;
    return s;
  });
  lay->addWidget(GridEh_kc, 1);
  auto* bar = new QHBoxLayout;
  But_dykc = AddBarButton(bar, "But_dykc", "打印[F9]", Qt::Key_F9);
  But_dckc = AddBarButton(bar, "But_dckc", "导出[F8]", Qt::Key_F8);
  But_lscx = AddBarButton(bar, "But_lscx", "出入库明细查询");
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", Qt::Key_F12);
  Btn_del = AddBarButton(bar, "Btn_del", "删除日志[F2]", Qt::Key_F2);
  Btn_delcx = AddBarButton(bar, "Btn_delcx", "删除查询日志[F3]", Qt::Key_F3);
  bar->addStretch();
  lay->addLayout(bar);
  N3 = AddMenuEntry(this, But_lscx, "N3", "‖ 入库明细查询");
  N4 = AddMenuEntry(this, But_lscx, "N4", "‖ 出库明细查询");
  connect(N3, &QPushButton::clicked, this, [this] {
    if (!HasRows()) return;
    Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
    OpenPartDetail(this, Query_kc, false, false);
  });
  connect(N4, &QPushButton::clicked, this, [this] {
    if (!HasRows()) return;
    Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
    OpenPartDetail(this, Query_kc, true, false);
  });
  resize(1100, 650);
  connect(panel.Btn_search, &QPushButton::clicked, this, &TForm_kc_kccx_log::Btn_searchClick);
  connect(panel.Btn_qx, &QPushButton::clicked, this, &TForm_kc_kccx_log::Btn_qxClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_kc_kccx_log::Btn_delClick);
  connect(Btn_delcx, &QPushButton::clicked, this, &TForm_kc_kccx_log::Btn_delcxClick);
  connect(But_dykc, &QPushButton::clicked, this, &TForm_kc_kccx_log::But_dykcClick);
  connect(But_dckc, &QPushButton::clicked, this, [this] {
    if (HasRows()) ExportStockList(GridEh_kc, this);
  });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kccx_log$GridEh_kc", .owner = this});
  });
}

void TForm_kc_kccx_log::FormShow() {
  panel.FillLists();
  FillUserCombo(cz_name);
  cz_name->setCurrentIndex(-1);
  rq1->setDate(QDate::currentDate());
  rq2->setDate(QDate::currentDate());
  C_rq1->setChecked(false);
  C_rq2->setChecked(false);
  for (QPushButton* b : {But_lscx, N3}) DisableUntilBuilt(b, "TForm_rk_rkd_lscx_zh");
  DisableUntilBuilt(N4, "TForm_xs_xsd_lscx_zh");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  panel.pjbm->setFocus();
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_kc_kccx_log$GridEh_kc");
}

bool TForm_kc_kccx_log::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  // Space in the grid jumps to the tenth column and back to the first.
  if (forms::InGrid(receiver, GridEh_kc) && k->key() == Qt::Key_Space &&
      k->modifiers() == Qt::NoModifier) {
    const QModelIndex cur = GridEh_kc->currentIndex();
    const int tenth = GridEh_kc->horizontalHeader()->logicalIndex(9);
    const int first = GridEh_kc->horizontalHeader()->logicalIndex(0);
    if (cur.isValid()) GridEh_kc->setCurrentIndex(cur.siblingAtColumn(cur.column() == tenth ? first : tenth));
    return true;
  }
  return StockListKeys(panel, GridEh_kc, receiver, k) || vcl::Form::KeyPreview(receiver, k);
}

void TForm_kc_kccx_log::Btn_searchClick() {
  LogFilter f;
  f.kind = LogKind;
  f.panel = panel.Filter();
  f.operatorName = cz_name->currentText();
  if (C_rq1->isChecked()) f.from = rq1->date().toString("yyyy-MM-dd");
  if (C_rq2->isChecked()) f.to = rq2->date().toString("yyyy-MM-dd");
  BoundStatement s;
  try {
    s = BuildLogSearch(f);
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);
    return;
  }
  SearchFilter = f;
  Query_kc.Close();
  Query_kc.SetSQL(s.sql + SearchOrder());
  Query_kc.ClearParams();
  Query_kc.Bind(s.params).Open();
}

void TForm_kc_kccx_log::Btn_qxClick() {
  panel.Clear();
  cz_name->setCurrentIndex(-1);
  cz_name->setEditText("");
}

void TForm_kc_kccx_log::car_fresh() { ReopenKeepingRow(Query_kc, GridEh_kc); }

void TForm_kc_kccx_log::Btn_delClick() {
  if (!HasRows()) return;
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除该记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  DeleteLogEntry(Data().Conn, Query_kc.FieldByName("id").AsLargeInt());
  car_fresh();
}

void TForm_kc_kccx_log::Btn_delcxClick() {
  if (!HasRows()) return;
  if (vcl::MsgBox("您确定要删除查询结果的记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  DeleteLogSearch(Data().Conn, SearchFilter);
  car_fresh();
}

void TForm_kc_kccx_log::But_dykcClick() {
  if (!HasRows()) return;
  ListPrintRequest r;
  r.source = BuildLogSearch(SearchFilter);
  r.totalCaption = CostTotalCaption(Query_kc);
  r.recordCount = Query_kc.RecordCount();
  r.layoutKey = "打印库存" + LogKind + "日志";
  r.title = "库存" + LogKind + "日志";
  r.fields = StockPrintFields();
  OpenListPrint(r, this);
}

}  // namespace dealer::rk
