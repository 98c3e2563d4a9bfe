// "经营报告": the window, its presets, print and drill-downs.
#include "dealer/tjbb/business_report_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/repair/line_query.h"
#include "dealer/repair/order_form.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::tjbb {

namespace {

std::function<void(TForm_boss_jybb&)> g_runner;

// Caption label, its caption, the figure label it stands before.
struct CaptionDef {
  const char *label, *caption, *figure;
};
const CaptionDef kStockBox[] = {{"Label3", "库存数量:", "L_kcsl"},
                                {"Label36", "库存总额:", "L_kcze"},
                                {"Label4", "期末销售应收:", "L_qmys"},
                                {"Label5", "期末进货应付:", "L_qmyf"},
                                {"Label8", "期末维修应收:", "L_qmwxys"}};
const CaptionDef kPeriodBox[] = {{"Label6", "销售收入:", "L_xssr"},   {"Label16", "进货支出:", "L_jhzc"},
                                 {"Label28", "销售毛利:", "L_xsml"},  {"Label7", "维修收入:", "L_wxsr"},
                                 {"Label9", "维修毛利:", "L_wxml"},   {"Label10", "美容收入:", "L_mrsr"}};

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked();
  QLabel::mouseReleaseEvent(e);
}

TForm_boss_jybb::TForm_boss_jybb(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_boss_jybb");
  setWindowTitle("经营报告");
  auto* root = new QVBoxLayout(this);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "统计日期从:", "日期至:");
  But_xz = AddPresetButton(this, bar, "But_xz", "日期选择", {"‖ 按日查询", "‖ 按月查询", "‖ 按年查询"}, [this](int i) { Preset(i); });
  But_cx = AddBarButton(bar, "But_cx", "查询[F1]", QKeySequence(Qt::Key_F1));
  But_dy = AddBarButton(bar, "But_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  bar->addStretch();
  auto box = [&](const char* name, const char* title, const auto& defs) {
    auto* gb = new QGroupBox(title, this);
    gb->setObjectName(name);
    auto* grid = new QGridLayout(gb);
    int row = 0;
    for (const CaptionDef& d : defs) {
      auto* cap = new LinkLabel(d.caption, gb);
      cap->setObjectName(d.label);
      captions.insert(d.label, cap);
      auto* fig = new QLabel("0.00", gb);
      fig->setObjectName(d.figure);
      fig->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(cap, row, 0);
      grid->addWidget(fig, row++, 1);
      const QString label = d.label;
      connect(cap, &LinkLabel::clicked, this, [this, label] { Drill(label); });
    }
    root->addWidget(gb);
  };
  box("GroupBox1", "库存及往来", kStockBox);
  box("GroupBox2", "经营情况", kPeriodBox);
  for (auto [ptr, name] : {std::pair{&L_kcsl, "L_kcsl"}, std::pair{&L_kcze, "L_kcze"}, std::pair{&L_qmys, "L_qmys"},
                           std::pair{&L_qmyf, "L_qmyf"}, std::pair{&L_qmwxys, "L_qmwxys"}, std::pair{&L_xssr, "L_xssr"},
                           std::pair{&L_jhzc, "L_jhzc"}, std::pair{&L_xsml, "L_xsml"}, std::pair{&L_wxsr, "L_wxsr"},
                           std::pair{&L_wxml, "L_wxml"}, std::pair{&L_mrsr, "L_mrsr"}})
    *ptr = findChild<QLabel*>(name);
  auto* status = new QStatusBar(this);
  status->showMessage("点击下划线文字可查看明细");
  root->addWidget(status);
  connect(But_cx, &QPushButton::clicked, this, &TForm_boss_jybb::But_cxClick);
  connect(But_dy, &QPushButton::clicked, this, &TForm_boss_jybb::But_dyClick);
  resize(520, 460);
}

void TForm_boss_jybb::FormShow() {
  const QDate today = QDate::currentDate();
  for (auto* d : {&rq1, &rq2}) d->date->setDate(today), d->tick->setChecked(true);
}

void TForm_boss_jybb::But_cxClick() {
  const QString from = rq1.Text(), to = rq2.Text();
  const BusinessFigures f = ComputeBusinessReport(Data().Conn, from, to, BillPrefixes::FromParams());
  L_kcsl->setText(f.kcsl.ToString(2));
  for (auto [label, value] : {std::pair{L_kcze, f.kcze}, std::pair{L_qmys, f.qmys}, std::pair{L_qmyf, f.qmyf},
                              std::pair{L_qmwxys, f.qmwxys}, std::pair{L_xssr, f.xssr}, std::pair{L_jhzc, f.jhzc},
                              std::pair{L_xsml, f.xsml}, std::pair{L_wxsr, f.wxsr}, std::pair{L_wxml, f.wxml},
                              std::pair{L_mrsr, f.mrsr}})
    label->setText(MoneyText(value));
  queried_ = true;
  queriedFrom_ = from, queriedTo_ = to;
}

void TForm_boss_jybb::Preset(int which) {
  const QDate today = QDate::currentDate();
  QDate a = today, b = today;
  if (which == 1) a = QDate(today.year(), today.month(), 1), b = a.addMonths(1).addDays(-1);
  if (which == 2) a = QDate(today.year(), 1, 1), b = QDate(today.year(), 12, 31);
  rq1.date->setDate(a), rq2.date->setDate(b);
  rq1.tick->setChecked(true), rq2.tick->setChecked(true);
  But_cxClick();
}

bool TForm_boss_jybb::GetValue(const QString& name, QVariant& value) const {
  const QString n = name.toLower();
  if (n == "kvz_title") return repair::CompanyVariable("kvz_gsmc", value);
  if (n == "rq") {
    // The figures' period, not what the pickers were changed to since.
    value = queried_ ? repair::TemplatePeriod(queriedFrom_, queriedTo_) : repair::TemplatePeriod(rq1.Text(), rq2.Text());
    return true;
  }
  static const char* const kFigures[] = {"xssr", "wxsr", "mrsr", "jhzc", "xsml", "wxml",
                                         "kcsl", "kcze", "qmys", "qmwxys", "qmyf"};
  for (const char* f : kFigures)
    if (n == f) {
      value = findChild<QLabel*>(QString("L_") + f)->text();
      return true;
    }
  return false;
}

void TForm_boss_jybb::But_dyClick() {
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  rep.OnGetValue = [this](const QString& name, QVariant& value) { GetValue(name, value); };
  repair::ShowRepairReport(rep, "lbbb_jybb.fr3", repair::PrintMode::Preview, this);
#endif
}

void TForm_boss_jybb::Drill(const QString& label) {
  // The targets take the report's dates, ticked, whatever the report's boxes show.
  const QString from = rq1.date->date().toString("yyyy-MM-dd"), to = rq2.date->date().toString("yyyy-MM-dd");
  OpenRequest r;
  r.owner = this;
  r.page = 0;
  r.extra = {{"rq1", from}, {"rq2", to}};
  if (label == "Label3" || label == "Label36") {
    r.formClass = "TForm_kc_kccx";
    r.extra["AutoSearch"] = "OK";
  } else if (label == "Label4" || label == "Label5" || label == "Label8") {
    r.formClass = label == "Label4" ? "TForm_cwgl_ckysk_hz" : label == "Label5" ? "TForm_cwgl_rkyfk_hz" : "TForm_cwgl_wx_ysk_hz";
    r.callerTag = "OK";
  } else if (label == "Label6" || label == "Label16") {
    r.formClass = label == "Label6" ? "TForm_xs_xsd_lscx_zh" : "TForm_rk_rkd_lscx_zh";
    r.callerTag = "OK";
  } else if (label == "Label28") {
    r.formClass = "TForm_tjbb_cktj";
    r.extra["AutoQueryFlag"] = "OK";
  } else if (label == "Label7") {
    r.formClass = "TForm_wx_wxd_lscx";
    r.caption = "维修查询";
    r.mode = "BOSS_JYBB_OK";
    r.billPrefix = BillPrefixes::FromParams().wx;
  } else if (label == "Label9") {
    r.formClass = "TForm_wx_tj_tjcx";
    r.extra["ReportFlag"] = "OK";
  } else {
    return;  // 美容收入 opens nothing
  }
  OpenForm(r);
}

void SetBusinessReportRunner(std::function<void(TForm_boss_jybb&)> runner) { g_runner = std::move(runner); }

void RegisterBusinessReport() {
  RegisterForm("TForm_boss_jybb", [](const OpenRequest& r) {
    TForm_boss_jybb f(r.owner);
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::tjbb
