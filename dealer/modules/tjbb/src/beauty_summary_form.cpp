// "美容营业汇总表": the window and its print.
#include "dealer/tjbb/beauty_summary_form.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/tjbb/print.h"

namespace dealer::tjbb {

namespace {
std::function<void(TForm_bb_yybb&)> g_runner;

const char* const kColumns[9][2] = {{"现金", "xj"},   {"信用卡", "xyk"},   {"挂帐", "qdgz"},
                                    {"充值卡", "czk"}, {"优惠券", "yhj"},   {"使用积分", "syjf"},
                                    {"公司接待", "gsjd"}, {"优惠", "yh"}, {"合计", "hj"}};
struct RowDef {
  const char *caption, *suffix;
  QList<int> columns;
};
const RowDef kRows[] = {{"[业务收款]", "_1", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"[充值收款]", "_3", {0, 1, 2, 8}},
                        {"[回收挂帐]", "_2", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {"[其他收入]", "_4", {0, 1, 8}},
                        {"[其他支出]", "_5", {0, 1, 8}},                   {"[合计]", "_hj", {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
}  // namespace

TForm_bb_yybb::TForm_bb_yybb(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_bb_yybb");
  setWindowTitle("美容营业汇总表");
  auto* root = new QVBoxLayout(this);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "统计日期:", "至");
  Btn_search = AddBarButton(bar, "Btn_search", "查询(Ins)", QKeySequence(Qt::Key_Insert));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印(F9)", QKeySequence(Qt::Key_F9));
  bar->addStretch();
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Box);
  auto* table = new QGridLayout(panel);
  for (int c = 0; c < 9; ++c) {
    auto* h = new QLabel(kColumns[c][0], panel);
    h->setAlignment(Qt::AlignCenter);
    table->addWidget(h, 0, c + 1);
  }
  int r = 1;
  for (const RowDef& row : kRows) {
    table->addWidget(new QLabel(row.caption, panel), r, 0);
    for (int c : row.columns) {
      auto* l = new QLabel("0", panel);
      const QString name = QString(kColumns[c][1]) + row.suffix;
      l->setObjectName(name);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      l->setMinimumWidth(80);
      table->addWidget(l, r, c + 1);
      figures.insert(name, l);
    }
    ++r;
  }
  root->addWidget(panel);
  root->addStretch();
  connect(Btn_search, &QPushButton::clicked, this, &TForm_bb_yybb::Btn_searchClick);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_bb_yybb::Btn_dyClick);
  resize(900, 320);
}

void TForm_bb_yybb::FormShow() {
  SetStartDay(rq1, rq2, QDate::currentDate());
  Btn_searchClick();
}

void TForm_bb_yybb::Btn_searchClick() {
  const QString from = rq1.Text(), to = rq2.Text();
  Store = ComputeBeautySummary(Data().Conn, from, to);
  searchedFrom_ = from, searchedTo_ = to;
  const QMap<QString, QString> texts = BeautyScreenLabels(Store);
  for (auto it = figures.begin(); it != figures.end(); ++it) it.value()->setText(texts.value(it.key()));
}

void TForm_bb_yybb::Btn_dyClick() {
  if (vcl::MsgBox("您确定要打印吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes) return;
  const QString time = "打印时间: " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  ShowLaidOutReport(PrintTemplate(time), "bb_yybb", false, this);
}

QByteArray TForm_bb_yybb::PrintTemplate(const QString& printTime) const {
  return BeautyPrintTemplate(BeautyPrintLabels(Store), BeautyPrintPeriod(searchedFrom_, searchedTo_), printTime,
                             Params().cs_pos_top, Params().cs_pos_left);
}

void SetBeautySummaryRunner(std::function<void(TForm_bb_yybb&)> runner) { g_runner = std::move(runner); }

void RegisterBeautySummary() {
  RegisterForm("TForm_bb_yybb", [](const OpenRequest& r) {
    TForm_bb_yybb f(r.owner);
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::tjbb
