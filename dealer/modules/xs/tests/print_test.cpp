/*
 * Drives the printed sales bill from stored lines to page text, then the choice of form, the label
 * text and the raw bytes sent to a receipt printer. The database tests store a bill through the
 * fixture, give its code to a SalesPrintForm and search the first prepared page for the words a
 * reader would see. The remaining tests use no database: they pass plain values to the selection
 * and label functions, or write to a file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/xs/print.h"
#include "report/report.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;
using testing::SalesTest;

class SalesPrintTest : public SalesTest {
 protected:
  // Stores `normal` lines of quantity 1 at 35, all from one stock entry, and on request one more
  // line marked paperOnly. That line's printed name appears nowhere else on the bill, so finding
  // it in page text proves the line was printed.
  QString BillWithLines(int normal, bool paperLine) {
    const qlonglong stock = AddStock({"ABC-1", "机油滤清器"}, 100, 20, 35);
    const QString code = NewBill(BillType::Sale);
    for (int i = 0; i < normal; ++i) Line(code, BillType::Sale, stock, 1, 35);
    if (paperLine) {
      LineInput in = Input(1, 0);
      in.billedPrice = "99";
      in.paperOnly = true;
      in.pjmc_dy = "虚开配件";
      AddLine(conn(), code, BillType::Sale, stock, in, 0, false, actor_);
    }
    return code;
  }
};

TEST_P(SalesPrintTest, PageLengthFollowsLinesAndRemarks) {
  PrintLayout l;
  l.extraLength = 12;
  l.feedLength = 25;
  // `plain` is checked before `l` gains a remark, so its figures can't be affected by the later
  // change.
  SalesPrintForm plain(FixedForm::Plain, conn(), l);
  EXPECT_DOUBLE_EQ(plain.PageLength(10), 53 + 12 + 25);
  EXPECT_EQ(plain.SignatureTop(), 105);
  l.remarks[2] = "第三行备注";
  SalesPrintForm withRemark(FixedForm::Plain, conn(), l);
  // One remark at index 2 lengthens the page by 15.9, from 90 to 105.9, and moves the signature
  // from 105 to 156. The sum has a fraction, hence the tolerance.
  EXPECT_NEAR(withRemark.PageLength(10), 53 + 12 + 25 + 15.9, 1e-9);
  EXPECT_EQ(withRemark.SignatureTop(), 156);
}

TEST_P(SalesPrintTest, DirectPrintLeavesPaperOnlyLinesOutPreviewShowsThem) {
  const QString code = BillWithLines(2, true);
  for (auto [kind, expected] : {std::pair{"", 2}, {"xs_kdd", 3}}) {
    SalesPrintForm f(FixedForm::Plain, conn(), PrintLayout{});
    // The bill code, kind and labels are set before Prepare, which builds the pages from them.
    f.BillCode = code;
    f.PrintKind = kind;
    f.Labels.gsmc = "测试汽修厂 销售单";
    report::Report& r = f.Prepare();
    EXPECT_EQ(f.LineCount(), expected);
    ASSERT_GE(r.PageCount(), 1);
    const QString texts = r.Pages()[0].Texts().join("|");
    EXPECT_EQ(texts.contains("虚开配件"), expected == 3) << texts.toStdString();
    EXPECT_TRUE(texts.contains("单据编号:" + code));
    EXPECT_TRUE(texts.contains("测试汽修厂 销售单"));
  }
}

TEST_P(SalesPrintTest, LeftOutColumnsAndVatColumns) {
  const QString code = BillWithLines(1, false);
  PrintLayout l;
  l.columnOff[4] = true;  // 产地
  SalesPrintForm table(FixedForm::Table, conn(), l);
  table.BillCode = code;
  QString texts = table.Prepare().Pages()[0].Texts().join("|");
  EXPECT_FALSE(texts.contains("产地"));
  EXPECT_TRUE(texts.contains("货位"));
  EXPECT_TRUE(texts.contains("35.00"));

  SalesPrintForm vat(FixedForm::Vat, conn(), PrintLayout{});
  vat.BillCode = code;
  texts = vat.Prepare().Pages()[0].Texts().join("|");
  EXPECT_TRUE(texts.contains("含税单价"));
  EXPECT_TRUE(texts.contains("35.0000"));
}

// Column titles fit their boxes: a Chinese character is one em wide, and the text area is
// the box less half a millimetre on each side.
TEST_P(SalesPrintTest, ColumnTitlesAreNotCut) {
  const QString code = BillWithLines(1, false);
  for (FixedForm kind : {FixedForm::Plain, FixedForm::Table, FixedForm::Vat}) {
    SalesPrintForm f(kind, conn(), PrintLayout{});
    f.BillCode = code;
    int titles = 0;
    for (const report::PreparedItem& it : f.Prepare().Pages()[0].items) {
      if (it.kind != report::PreparedItem::Kind::Text) continue;
      if (it.text != "序号" && it.text != "单位" && it.text != "货位") continue;
      ++titles;
      // Font size is in points, 72 to the inch, so this gives millimetres: 9 pt is 3.175 mm, and a
      // two-character title then needs a box of at least 7.35 mm.
      const double em = it.font.size * 25.4 / 72;
      EXPECT_GE(it.rect.width() - 1.0, 2 * em) << it.text.toStdString() << " in form " << int(kind);
    }
    // Without this count the test would pass when no title matched and no width was compared.
    EXPECT_GE(titles, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesPrintTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST(SalesPrintChoice, StyleAndTaxRatePickTheForm) {
  EXPECT_EQ(FixedFormFor("", "0"), FixedForm::Plain);
  EXPECT_EQ(FixedFormFor("默认打印", "17.00"), FixedForm::Vat);
  EXPECT_EQ(FixedFormFor("默认打印", "16"), FixedForm::Plain);
  EXPECT_EQ(FixedFormFor("默认打印(表格)", "17"), FixedForm::VatTable);
  EXPECT_EQ(FixedFormFor("默认打印(表格)", "13"), FixedForm::Table);
  // A style with no fixed form yields no value, even at the rate that selects a VAT form
  // elsewhere.
  EXPECT_FALSE(FixedFormFor("连纸打印", "17").has_value());
  EXPECT_EQ(TemplateFor("固定行数打印二"), "xsd_kdd_gd2.fr3");
  EXPECT_EQ(TemplateFor("旧式LQ300K系列"), "xsd_kdd_300k.fr3");
  EXPECT_TRUE(TemplateFor("连续打印").isEmpty());
}

TEST(SalesPrintLabels, DiscountLineOnlyWhenSomethingIsOff) {
  BillFigures b;
  b.prefix = "BJ";
  b.xsrq = "2011-01-05";
  b.billedTotal = 100;
  PrintLabels l = LabelsFor(b, false);
  EXPECT_FALSE(l.yhEnabled);
  EXPECT_TRUE(l.gsmc.endsWith("报价单"));
  EXPECT_EQ(l.ckrq, "开单日期:2011.01.05");
  EXPECT_EQ(l.hj, "合计:100.00元");
  EXPECT_EQ(l.hjdx, "金额大写:壹佰元整");
  b.freight = 5;
  b.discount = 2;
  l = LabelsFor(b, true);
  EXPECT_EQ(l.QRL_yh, "运输费:5.00 优惠:2.00");
  // 100 billed plus 5 freight less 2 discount is 103; passing true gives this total four decimals,
  // where false gave two.
  EXPECT_EQ(l.hj, "合计:103.0000元");
  b.freight = 0;
  EXPECT_EQ(LabelsFor(b, false).QRL_yh, "优惠:2.00");
}

TEST(SalesReceiptPrinter, WritesFeedsToFilesAndRefusesOtherNames) {
  QTemporaryDir dir;
  const QString file = dir.filePath("receipt.prn");
  QString error;
  ASSERT_TRUE(WriteToPrinterPort(file, PaperBackLines(2), &error)) << error.toStdString();
  ASSERT_TRUE(WriteToPrinterPort(file, PaperForwardLines(1), &error));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The second write is added after the first. Each sequence opens with 1b 40; two lines back give
  // two 1b 6a 32 groups, and one line forward gives a single space line.
  EXPECT_EQ(f.readAll(), QByteArray("\x1b\x40\r\n\x1b\x6a\x32\r\n\x1b\x6a\x32\r\n\x1b\x40\r\n \r\n"));

  for (const QString& bad : {QString("|lpr"), QString("\\\\server\\printer"), QString("http://x/y"), dir.path(),
                             QString("/dev/definitely-no-printer"), dir.filePath("missing/receipt.prn"), QString()}) {
    EXPECT_FALSE(ResolvePrinterPort(bad).ok) << bad.toStdString();
    EXPECT_FALSE(WriteToPrinterPort(bad, PaperBackLines(0), &error)) << bad.toStdString();
  }
  const PortTarget lpt = ResolvePrinterPort("LPT1");
  // Whether LPT1 resolves depends on the machine running the test, so the result is compared with
  // the presence of /dev/lp0.
  EXPECT_EQ(lpt.ok, QFile::exists("/dev/lp0"));
  EXPECT_TRUE(ResolvePrinterPort("/dev/null").device);
}

}  // namespace
}  // namespace dealer::xs
