// "资金流水帐": the window, its presets and its prints.
#include "dealer/tjbb/cash_ledger_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/tjbb/business_report.h"

namespace dealer::tjbb {

namespace {
// Builds the cash ledger for a period, shows it as plain text and prints it as totals or in
// detail. A search stores its result in Last and PeriodText, and both print layouts are filled
// from there, so they keep to the period last searched even when the pickers have moved since. The
// registry entry makes a window for each opening, calls FormShow, then hands the window to the
// runner held here or, without one, runs it modally.
std::function<void(TForm_tjbb_zjlsz&)> g_runner;

// Indexed by section number, as Last.totals is, so a new section needs its caption at the same
// position.
const char* const kTotalCaptions[kSectionCount] = {"出库收入总金额:", "维修收入总金额:", "美容收入总金额:",
                                                   "充值收入总金额:", "营业外收入总额:", "入库支出总金额:",
                                                   "营业外支出总额:"};
}  // namespace

TForm_tjbb_zjlsz::TForm_tjbb_zjlsz(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_tjbb_zjlsz");
  setWindowTitle("资金流水帐");
  auto* root = new QVBoxLayout(this);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "日期从:", "日期至:");
  But_search = AddBarButton(bar, "But_search", "查询[F1]", QKeySequence(Qt::Key_F1));
  But_print = AddBarButton(bar, "But_print", "打印[F9]", QKeySequence(Qt::Key_F9));
  But_select = AddPresetButton(this, bar, "But_select", "选择", {"‖ 日查询", "‖ 月查询", "‖ 年查询"}, [this](int i) { Preset(i); });
  bar->addStretch();
  REdit = new QTextEdit(this);
  REdit->setObjectName("REdit");
  REdit->setReadOnly(true);
  REdit->setFrameShape(QFrame::NoFrame);
  // Each ledger line stays on one row; a wide one scrolls sideways and does not break its columns.
  REdit->setLineWrapMode(QTextEdit::NoWrap);
  QFont f("宋体");
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(13);
  REdit->setFont(f);
  root->addWidget(REdit, 1);
  connect(But_search, &QPushButton::clicked, this, &TForm_tjbb_zjlsz::But_searchClick);
  connect(But_print, &QPushButton::clicked, this, &TForm_tjbb_zjlsz::But_printClick);
  resize(900, 640);
}

void TForm_tjbb_zjlsz::FormShow() {
  SetBitBtnRight(But_print, nullptr, "qx2001");
  const QDate today = QDate::currentDate();
  // The comma joins both calls into the loop body, so each picker is set to today and ticked. No
  // search runs yet.
  for (auto* d : {&rq1, &rq2}) d->date->setDate(today), d->tick->setChecked(true);
}

void TForm_tjbb_zjlsz::But_searchClick() {
  REdit->clear();
  Last = BuildCashLedger(Data().Conn, rq1.Text(), rq2.Text());
  PeriodText = Last.period;
  REdit->setPlainText(Last.lines.join('\n'));
  // Set last, so printing stays blocked if the first build throws.
  searched_ = true;
}

void TForm_tjbb_zjlsz::Preset(int which) {
  // The pickers must change before the search, which reads its period from them.
  SetBackwardPreset(rq1, rq2, which);
  But_searchClick();
}

TotalsPrint TForm_tjbb_zjlsz::TotalsLayout() const {
  TotalsPrint p;
  p.title = Params().cs_gsmc + "  资金流水帐";
  // Receipts on the left, payments beside them, the net result under a rule.
  const int order[][2] = {{kSalesIn, kPurchaseOut}, {kRepairIn, kBeautyIn}, {kTopUpIn, -1}, {kOtherIn, kOtherOut}};
  // Each pair is a left and a right section, and -1 leaves the place empty: the top-up row gets
  // one cell, in column 0.
  for (const auto& row : order) {
    QList<TotalsCell> cells;
    for (int k = 0; k < 2; ++k)
      if (row[k] >= 0)
        cells << TotalsCell{QString("QR_%1").arg(row[k] + 1), kTotalCaptions[row[k]] + MoneyText(Last.totals[row[k]]), k};
    p.rows << cells;
  }
  p.rows << QList<TotalsCell>{TotalsCell{"QR_15", "收支合计总金额:" + MoneyText(Last.net), 2}};
  // Taken after the net row is added: four section rows and the net row make 5, so the rule goes
  // before row 4.
  p.ruleBeforeRow = p.rows.size() - 1;
  p.period = PeriodText;
  p.printDate = QDate::currentDate().toString("yyyy.MM.dd");
  ApplyPrintSettings(p, 65);
  return p;
}

void TForm_tjbb_zjlsz::FillDetailPrint(LedgerDetailPrint& p) const {
  FillLedgerDetail(p, Last, Params().cs_gsmc, QDate::currentDate().toString("yyyy.MM.dd"));
  p.topMargin = Params().cs_print_top, p.titleTop = Params().cs_print_bt_top, p.titleSize = Params().cs_print_bt;
}

void TForm_tjbb_zjlsz::But_printClick() {
  if (!searched_ || !But_print->isEnabled()) return;
  const vcl::MsgResult a =
      vcl::MsgBox("请您选择打印资金流水帐的类别？\n\n\n[是]只打印总金额  [否]打印明细总金额  [取消]不打印",
                  vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, this);
  // Cancel matches neither branch and prints nothing.
  if (a == vcl::MsgResult::Yes) ShowTotalsPrint(TotalsLayout(), "zjlsz_total", this);
  else if (a == vcl::MsgResult::No) {
    LedgerDetailPrint p(Data().Conn);
    FillDetailPrint(p);
    p.Show("zjlsz", this);
  }
}

void SetCashLedgerRunner(std::function<void(TForm_tjbb_zjlsz&)> runner) { g_runner = std::move(runner); }

void RegisterCashLedger() {
  RegisterForm("TForm_tjbb_zjlsz", [](const OpenRequest& r) {
    TForm_tjbb_zjlsz f(r.owner);
    f.FormShow();
    // The window lives on this function's stack, so a runner must not keep the reference after it
    // returns.
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::tjbb
