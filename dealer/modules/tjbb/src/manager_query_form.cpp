// "经理查询": the window, its presets and its print.
#include "dealer/tjbb/manager_query_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/tjbb/business_report.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/repair/line_query.h"
#include "dealer/rights.h"

namespace dealer::tjbb {

namespace {

// Takes the place of the modal loop when set; empty by default.
std::function<void(TForm_tjbb_jlcx&)> g_runner;

struct FigureDef {
  // The label is the object name of the value's QLabel and the key by which the search and the
  // print find it; the caption is shown before the value in both.
  const char *label, *caption;
  bool profit;  // "￥0.00", else "0.00"
};
struct GroupDef {
  const char* title;
  std::vector<FigureDef> figures;
};
// Drives the window, the filling of values and the print captions. A figure added here also needs
// an entry in But_cxClick's values, or it stays at its initial zero, and one in PrintLayout's rows
// to be printed.
const std::vector<GroupDef>& Groups() {
  static const std::vector<GroupDef> g = {
      {"配件出库",
       {{"L_ck_1", "出库收入总金额:", false}, {"L_ck_2", "出库配件总成本:", false}, {"L_ck_3", "优惠总金额:", false},
        {"L_ck_4", "出库退货总金额:", false}, {"L_ck_5", "出库退货总成本:", false}, {"L_ck_lr", "出库总利润:", true}}},
      {"维修项目",
       {{"L_gs_1", "标准工时总金额:", false}, {"L_gs_2", "内部工时总提成:", false}, {"L_gs_lr", "工时总利润:", true},
        {"L_gs_3", "维修优惠总金额:", false}}},
      {"配件入库",
       {{"L_rk_1", "入库支出总金额:", false}, {"L_rk_2", "入库优惠总金额:", false}, {"L_rk_3", "入库退货总金额:", false},
        {"L_rk_lr", "入库总成本:", true}}},
      {"资 金 账",
       {{"L_zj_1", "营业外收入金额:", false}, {"L_zj_2", "营业外支出金额:", false}, {"L_zj_lr", "营业外利润:", true},
        {"L_zj_kc", "库存配件总金额:", false}, {"L_zlr", "经营总利润:", true}}}};
  return g;
}

// Gives the print the same caption as the window. A label that is in no group yields a null
// string, which would print the value without a caption.
QString CaptionOf(const QString& label) {
  for (const GroupDef& g : Groups())
    for (const FigureDef& f : g.figures)
      if (label == f.label) return f.caption;
  return {};
}

}  // namespace

TForm_tjbb_jlcx::TForm_tjbb_jlcx(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_tjbb_jlcx");
  setWindowTitle("经理查询");
  auto* root = new QVBoxLayout(this);
  L_gsmc = new QLabel(this);
  L_gsmc->setObjectName("L_gsmc");
  L_gsmc->setAlignment(Qt::AlignCenter);
  root->addWidget(L_gsmc);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "日期从:", "日期至:");
  // Picking an entry both sets the dates and runs the search, through Preset.
  But_xz = AddPresetButton(this, bar, "But_xz", "选择", {"‖ 日查询", "‖ 月查询", "‖ 年查询"}, [this](int i) { Preset(i); });
  But_cx = AddBarButton(bar, "But_cx", "查询[F1]", QKeySequence(Qt::Key_F1));
  But_dy = AddBarButton(bar, "But_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  bar->addStretch();
  for (const GroupDef& gd : Groups()) {
    auto* box = new QGroupBox(gd.title, this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const FigureDef& f : gd.figures) {
      grid->addWidget(new QLabel(f.caption, box), row, 0);
      auto* v = new QLabel(f.profit ? "￥0.00" : "0.00", box);
      // Figure looks the label up by this name, so it must be unique among the form's labels.
      v->setObjectName(f.label);
      v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(v, row++, 1);
    }
    root->addWidget(box);
  }
  root->addWidget(new QLabel("注：经营总利润＝出库总利润＋工时总利润＋营业外利润", this));
  connect(But_cx, &QPushButton::clicked, this, &TForm_tjbb_jlcx::But_cxClick);
  connect(But_dy, &QPushButton::clicked, this, &TForm_tjbb_jlcx::But_dyClick);
  resize(520, 640);
}

// Returns null for a name that no label carries. Callers use the result without a test, so the
// names they pass must come from Groups.
QLabel* TForm_tjbb_jlcx::Figure(const QString& name) const { return findChild<QLabel*>(name); }

void TForm_tjbb_jlcx::FormShow() {
  SetBitBtnRight(But_dy, nullptr, "qx2450");
  L_gsmc->setText(Params().cs_gsmc + "  经理查询");
  const QDate today = QDate::currentDate();
  // Both dates start ticked, so the first search is limited to today unless the user changes them.
  for (auto* d : {&rq1, &rq2}) d->date->setDate(today), d->tick->setChecked(true);
}

void TForm_tjbb_jlcx::But_cxClick() {
  const ManagerFigures f = ComputeManagerQuery(Data().Conn, rq1.Text(), rq2.Text(), BillPrefixes::FromParams());
  // Pairs label names with results; the loop below matches by name, so the order here is free.
  // Profit figures are shown through MoneyText, the others as plain numbers with two decimals.
  const std::pair<const char*, Decimal> values[] = {
      {"L_ck_1", f.ck_1},   {"L_ck_2", f.ck_2}, {"L_ck_3", f.ck_3}, {"L_ck_4", f.ck_4}, {"L_ck_5", f.ck_5},
      {"L_ck_lr", f.ck_lr}, {"L_gs_1", f.gs_1}, {"L_gs_2", f.gs_2}, {"L_gs_lr", f.gs_lr}, {"L_gs_3", f.gs_3},
      {"L_rk_1", f.rk_1},   {"L_rk_2", f.rk_2}, {"L_rk_3", f.rk_3}, {"L_rk_lr", f.rk_lr}, {"L_zj_1", f.zj_1},
      {"L_zj_2", f.zj_2},   {"L_zj_lr", f.zj_lr}, {"L_zj_kc", f.zj_kc}, {"L_zlr", f.zlr}};
  for (const GroupDef& g : Groups())
    for (const FigureDef& d : g.figures)
      for (const auto& [name, value] : values)
        if (QLatin1String(name) == d.label) Figure(name)->setText(d.profit ? MoneyText(value) : value.ToString(2));
  // Kept from the search and not read again when printing, so the print names the period its
  // figures belong to even if the dates have been changed since.
  PeriodText = repair::PeriodText(rq1.Text(), rq2.Text());
  // Until this is set the labels hold the constructor's zeros, and But_dyClick refuses to print
  // them.
  queried_ = true;
}

void TForm_tjbb_jlcx::Preset(int which) {
  SetBackwardPreset(rq1, rq2, which);
  But_cxClick();
}

// Takes the values from the labels' text, not from a new computation, so the print matches what
// the window shows. Columns run from 0 to 2 and a row may skip one: the row with QR_9 and QR_10
// leaves the middle empty.
TotalsPrint TForm_tjbb_jlcx::PrintLayout() const {
  TotalsPrint p;
  p.title = Params().cs_gsmc + "  经理查询报表";
  // The manager band: QR_n with the figure it prints, by row and column.
  const std::vector<std::vector<std::tuple<const char*, const char*, int>>> rows = {
      {{"QR_1", "L_ck_1", 0}, {"QR_2", "L_ck_2", 1}, {"QR_3", "L_ck_3", 2}},
      {{"QR_4", "L_ck_4", 0}, {"QR_5", "L_ck_5", 1}, {"QR_6", "L_ck_lr", 2}},
      {{"QR_16", "L_gs_1", 0}, {"QR_17", "L_gs_2", 1}, {"QR_18", "L_gs_lr", 2}},
      {{"QR_19", "L_gs_3", 0}},
      {{"QR_7", "L_rk_1", 0}, {"QR_8", "L_rk_2", 1}},
      {{"QR_9", "L_rk_3", 0}, {"QR_10", "L_rk_lr", 2}},
      {{"QR_11", "L_zj_1", 0}, {"QR_12", "L_zj_2", 1}},
      {{"QR_13", "L_zj_kc", 0}, {"QR_14", "L_zj_lr", 2}},
      {{"QR_15", "L_zlr", 2}}};
  for (const auto& row : rows) {
    QList<TotalsCell> cells;
    // The cell is the caption followed by the shown value, such as "出库收入总金额:" and "0.00".
    for (const auto& [qr, label, column] : row) cells << TotalsCell{qr, CaptionOf(label) + Figure(label)->text(), column};
    p.rows << cells;
  }
  // Rows count from 0, so 8 is the ninth and last row: the rule sets the overall profit apart from
  // the rows above it.
  p.ruleBeforeRow = 8;
  p.period = PeriodText;
  p.printDate = QDate::currentDate().toString("yyyy.MM.dd");
  ApplyPrintSettings(p, 105);
  return p;
}

void TForm_tjbb_jlcx::But_dyClick() {
  // The enabled test also covers calls that do not come from a click, since a disabled button
  // emits none itself.
  if (!queried_ || !But_dy->isEnabled()) return;
  ShowTotalsPrint(PrintLayout(), "jlcx", this);
}

void SetManagerQueryRunner(std::function<void(TForm_tjbb_jlcx&)> runner) { g_runner = std::move(runner); }

void RegisterManagerQuery() {
  RegisterForm("TForm_tjbb_jlcx", [](const OpenRequest& r) {
    // Built anew for each request and destroyed on return, so every opening starts without a
    // search, and a runner must not keep the reference.
    TForm_tjbb_jlcx f(r.owner);
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::tjbb
