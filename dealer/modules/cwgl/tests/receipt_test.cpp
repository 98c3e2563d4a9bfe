// The receipt question after a settlement: the values it answers and the printed receipt.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "dealer/cwgl/forms.h"
#include "dealer/testing/module_fixture.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {
namespace {

// Each test fills a settle window through Fill and hands it to the receipt code, reading the
// values straight from ReceiptVariables or driving a ReceiptDialog. Printing and preview are
// steered by two replaceable functions, ReceiptPrintOptions() and ReceiptPreviewer(), which
// outlive a test, so a test that swaps one puts a plain version back at its end.
class ReceiptTest : public testing::ModuleTest {
 protected:
  // A settle window as it stands after settling 260.00 from customer 甲.
  void Fill(SettleForm& s) {
    s.PartyName = "甲";
    s.C_sqje_hj->setText("600");
    s.Prepare();
    s.jkrq->setDate(QDate(2011, 1, 5));
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("张三");
    s.bz->setText("首付");
    s.C_bcjk_hj->setText("-260.50");
    // The pointer can be null, and the check lets one Fill serve every ledger.
    if (s.L_cphm) s.L_cphm->setText("京A123,粤B9");
  }
};

TEST_P(ReceiptTest, AnswersTheVariablesFromTheSettleWindow) {
  SettleForm s(Ledger::Sales);
  Fill(s);
  const auto v = ReceiptVariables(s, "XYS-20110105-007");
  EXPECT_EQ(v["kvz_title"], "测试汽修厂");
  EXPECT_EQ(v["kvz_skdh"], "XYS-20110105-007");
  EXPECT_EQ(v["kvz_khmc"], "甲");
  EXPECT_EQ(v["kvz_jsfs"], "现金");
  EXPECT_EQ(v["kvz_skr"], "张三");
  EXPECT_EQ(v["kvz_zdr"], "admin");
  EXPECT_EQ(v["kvz_skje"], "-260.50");
  EXPECT_EQ(v["kvz_bz"], "首付");
  // 260.50 reads as 贰佰 (200), 陆拾 (60) 元, 伍角 (0.50), with the minus sign kept in front.
  EXPECT_EQ(v["kvz_dxje"], "-贰佰陆拾元伍角整");
  // contains tells a missing key from an empty value. Sales leaves out kvz_cphm, while Repair
  // below has it and leaves out kvz_bz.
  EXPECT_FALSE(v.contains("kvz_cphm"));
  SettleForm r(Ledger::Repair);
  Fill(r);
  const auto rv = ReceiptVariables(r, "WYS-1");
  EXPECT_EQ(rv["kvz_cphm"], "京A123,粤B9");
  EXPECT_FALSE(rv.contains("kvz_bz"));
}

TEST_P(ReceiptTest, FocusFollowsTheDirectPrintSetting) {
  SettleForm s(Ledger::Payables);
  Fill(s);
  for (const char* setting : {"1", "0"}) {
    MutableParams().cs_xs_dy = setting;
    ReceiptDialog d(Ledger::Payables, &s);
    d.show();
    d.Prepare();
    d.activateWindow();
    EXPECT_EQ(d.focusWidget(), QString(setting) == "1" ? d.Btn_1 : d.Btn_2);
    EXPECT_EQ(d.L_text->text(), "付款成功，是否打印？");
  }
}

#ifdef DEALER_HAVE_REPORT
TEST_P(ReceiptTest, PrintsAndPreviewsTheReceiptTemplate) {
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    SettleForm s(l);
    Fill(s);
    QTemporaryDir dir;
    // DEALER_RECEIPT_PDF keeps the sales receipt for a person to look at.
    const QString keep = qEnvironmentVariable("DEALER_RECEIPT_PDF");
    // Only the sales pass may use the kept path; the later ledgers would overwrite it.
    const QString pdf = l == Ledger::Sales && !keep.isEmpty() ? keep : dir.filePath("receipt.pdf");
    // pdf is captured by value because the stored function outlives this pass of the loop.
    ReceiptPrintOptions() = [pdf] {
      report::PrintOptions o;
      o.outputFile = pdf;
      return o;
    };
    ReceiptDialog printing(l, &s);
    printing.SettleCode = "NO-1";
    EXPECT_TRUE(printing.PrintDirect());
    EXPECT_GT(QFile(pdf).size(), 1000);

    QStringList texts;
    // Reads the first page's texts instead of opening a window. It refers to this pass's texts, so
    // it must not be called after the pass ends.
    ReceiptPreviewer() = [&texts](report::Report& rep, QWidget*) {
      rep.PrepareReport();
      if (rep.PageCount() > 0) texts = rep.Pages()[0].Texts();
    };
    ReceiptDialog preview(l, &s);
    preview.SettleCode = "NO-2";
    preview.Preview();
    const QString all = texts.join("|");
    EXPECT_TRUE(all.contains("测试汽修厂")) << all.toStdString();
    EXPECT_TRUE(all.contains("NO-2"));
    EXPECT_TRUE(all.contains("-贰佰陆拾元伍角整"));
    // Comparing with the ledger checks both presence on Repair and absence elsewhere.
    EXPECT_EQ(all.contains("京A123,粤B9"), l == Ledger::Repair);
    EXPECT_EQ(all.contains("首付"), l != Ledger::Repair);
  }
  ReceiptPrintOptions() = [] { return report::PrintOptions{}; };
  ReceiptPreviewer() = [](report::Report& rep, QWidget* parent) { rep.ShowReport(parent); };
}

TEST_P(ReceiptTest, AFailedPrintKeepsTheDialogOpen) {
  SettleForm s(Ledger::Sales);
  Fill(s);
  ReceiptPrintOptions() = [] {
    report::PrintOptions o;
    o.printer = "no such printer";
    return o;
  };
  ReceiptDialog d(Ledger::Sales, &s);
  // Must exist before PrintDirect so that it collects the message shown on failure.
  vcl::ScopedMessageAnswers answers;
  EXPECT_FALSE(d.PrintDirect());
  EXPECT_EQ(answers.Texts(), QStringList{"没有安装打印机或安装打印机驱动错误！"});
  EXPECT_FALSE(d.Btn_1->isEnabled());
  EXPECT_TRUE(d.Btn_2->isEnabled());
  ReceiptPrintOptions() = [] { return report::PrintOptions{}; };
}
#endif

// Runs every TEST_P above once per database engine.
INSTANTIATE_TEST_SUITE_P(Engines, ReceiptTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
