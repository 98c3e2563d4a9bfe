/*
 * Runs the report engine from template to output: XML text or a layout built in code is loaded,
 * datasets and variables are attached by name, PrepareReport lays out the pages, and the tests
 * read back texts, item geometry, rendered pixels or PDF files. Values are looked up during
 * preparation, so a changed dataset, variable or function shows after the next PrepareReport. The
 * preview and designer tests work inside a ScopedDialogHook callback while ShowReport or
 * DesignReport runs. Functions are registered outside the Report object, so a test that adds one
 * also removes it.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "report/preview.h"
#include "vcl/data.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"
#include "win/folders.h"

namespace report {
namespace {

// Makes the bill lines that most expected values here are worked out from: row i has quantity i
// and amount i * 10.5. The first n / 2 rows, rounded down, are in class A and the rest in B, so 5
// rows give two A and three B. With n = 0 the dataset still has its columns but no rows.
std::shared_ptr<TableDataSet> Lines(int n) {
  auto t = std::make_shared<TableDataSet>(QStringList{"pjmc", "lb", "xssl", "xsje"});
  for (int i = 1; i <= n; ++i)
    t->AddRow({QStringLiteral("配件%1").arg(i), i <= n / 2 ? "A" : "B", i, i * 10.5});
  return t;
}

// Sets the output file and leaves the other options at their defaults, so Print writes to that
// path instead of a printer. It serves reports with pages as well as empty ones.
PrintOptions EmptyPdf(const QString& path) {
  PrintOptions o;
  o.outputFile = path;
  return o;
}

// A failed ASSERT leaves this helper but not the calling test, which then goes on with an empty
// report; the message carries the loader's error.
void Load(Report& r, const QString& xml) {
  ASSERT_TRUE(r.LoadFromText(xml.toUtf8())) << r.LastError().toStdString();
}

// A bill: head from one dataset, one row per line, sums in the footer.
const char* kBill = R"(<report title="bill">
  <page paper="A5" orientation="landscape" left="10" top="8" right="10" bottom="8" font="SimSun" size="10">
    <title height="12">
      <memo left="0" top="0" width="190" height="8" align="center" size="14" bold="true">[kvz_title]</memo>
      <memo left="0" top="8" width="100" height="4">客户:[FR_DataSet_main."khmc"]</memo>
    </title>
    <data dataset="FR_DataSet">
      <header height="6">
        <memo left="0" top="0" width="10" height="6" frame="all">序号</memo>
        <memo left="10" top="0" width="60" height="6" frame="all">名称</memo>
      </header>
      <row height="6">
        <memo left="0" top="0" width="10" height="6" frame="all">[Line]</memo>
        <memo left="10" top="0" width="60" height="6" frame="all">[FR_DataSet."pjmc"]</memo>
        <memo left="70" top="0" width="30" height="6" frame="all" align="right" format="0.00">[FR_DataSet."xsje"]</memo>
      </row>
      <footer height="6">
        <memo left="0" top="0" width="70" height="6">合计:[Sum(FR_DataSet."xssl")]件</memo>
        <memo left="70" top="0" width="30" height="6" format="0.00">[Sum(FR_DataSet."xsje")]</memo>
      </footer>
    </data>
    <summary height="6">
      <memo left="0" top="0" width="190" height="6">大写:[NtoC(Sum(FR_DataSet."xsje"))] [kvz_missing]</memo>
    </summary>
  </page>
</report>)";

TEST(Report, FillsBandsFromDatasetsVariablesAndFunctions) {
  // The stub gives the same words whatever sum it receives, so the expected text below does not
  // spell out the 63.00 printed above it.
  RegisterFunction("NtoC", [](const QVariantList& a) { return QVariant("伍拾贰元伍角") ; Q_UNUSED(a); });
  Report r;
  Load(r, kBill);
  auto head = std::make_shared<TableDataSet>(QStringList{"khmc"});
  head->AddRow({QStringLiteral("张三")});
  // Dataset names are matched without regard to case: the template asks for FR_DataSet_main.
  r.SetDataSet("fr_dataset_MAIN", head);
  r.SetDataSet("FR_DataSet", Lines(3));
  QStringList asked;
  // Records the names the report asks for. A name the callback leaves unset, such as kvz_missing,
  // prints as nothing and gives no warning.
  r.OnGetValue = [&](const QString& name, QVariant& v) {
    asked << name;
    if (name.compare("KVZ_TITLE", Qt::CaseInsensitive) == 0) v = QStringLiteral("车友汽修厂");
  };
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(r.Pages()[0].size, QSizeF(210, 148));
  // Texts come in band order and, within a band, in template order. The quantities add up to 1 + 2
  // + 3 = 6 and the amounts to 6 * 10.5 = 63.00. The last text ends in the blank that stands
  // before the empty kvz_missing.
  EXPECT_EQ(r.Pages()[0].Texts(),
            (QStringList{"车友汽修厂", "客户:张三", "序号", "名称", "1", "配件1", "10.50", "2", "配件2", "21.00", "3",
                         "配件3", "31.50", "合计:6件", "63.00", "大写:伍拾贰元伍角 "}));
  EXPECT_TRUE(asked.contains("kvz_missing"));
  EXPECT_TRUE(r.Warnings().isEmpty()) << r.Warnings().join("\n").toStdString();
  // The registration outlives the report, so it has to be taken back here; the second half of the
  // test also needs the function gone.
  UnregisterFunction("NtoC");

  // Without the function the summary prints what it can and reports the rest.
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts().last(), "大写: ");
  ASSERT_EQ(r.Warnings().size(), 1);
  EXPECT_TRUE(r.Warnings()[0].contains("NtoC"));
}

TEST(Report, VariablesFallBackToFixedValuesAndBuiltIns) {
  Report r;
  // The four names take the four ways a value can be found. The callback answers b and wins over
  // the fixed value; it leaves A alone, so the fixed value set as "a" is used; Page is built in;
  // unknown prints as nothing. The callback gets the name as the template spells it, hence the
  // plain comparison with "b".
  Load(r, R"(<report><page><title height="5"><memo width="100" height="5">[A]|[b]|[Page]|[unknown]</memo></title></page></report>)");
  r.SetVariable("a", "fixed-a");
  r.SetVariable("B", "fixed-b");
  r.OnGetValue = [](const QString& n, QVariant& v) {
    if (n == "b") v = "callback-b";
  };
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), QStringList{"fixed-a|callback-b|1|"});
}

TEST(Report, BreaksPagesRepeatsHeadersAndNumbersPages) {
  Report r;
  Load(r, R"(<report><page paper="A4" top="10" bottom="10">
    <pageheader height="10"><memo width="100" height="10">页眉</memo></pageheader>
    <data dataset="d">
      <header height="10" repeat="true"><memo width="100" height="10">标题行</memo></header>
      <row height="10"><memo width="100" height="10">[Line]</memo><memo left="100" width="20" height="10">#[PageLine]</memo></row>
    </data>
    <pagefooter height="7"><memo width="100" height="7">第[Page]页/共[TotalPages]页</memo></pagefooter>
  </page></report>)");
  r.SetDataSet("d", Lines(60));
  ASSERT_TRUE(r.PrepareReport());
  // 277 mm of body - 7 footer - 10 page header - 10 data header = 250 mm: 25 rows a page.
  ASSERT_EQ(r.PageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    QStringList t = r.Pages()[p].Texts();
    EXPECT_EQ(t.first(), "页眉");
    EXPECT_EQ(t[1], "标题行");
    EXPECT_EQ(t.last(), QStringLiteral("第%1页/共3页").arg(p + 1));
  }
  // Line counts through the whole dataset, while PageLine starts again at 1 on a new page: the
  // first row of page two is 26 and #1.
  EXPECT_EQ(r.Pages()[0].Texts().mid(2, 2), (QStringList{"1", "#1"}));
  EXPECT_EQ(r.Pages()[1].Texts().mid(2, 2), (QStringList{"26", "#1"}));
  EXPECT_EQ(r.Pages()[1].Texts().mid(50, 2), (QStringList{"50", "#25"}));
  // Two header texts, the 10 rows left after 50 with two texts each, and the page footer: 23 in
  // all.
  EXPECT_EQ(r.Pages()[2].Texts().size(), 2 + 2 * 10 + 1);

  // Appending a second preparation continues the page numbers.
  ASSERT_TRUE(r.PrepareReport(false));
  EXPECT_EQ(r.PageCount(), 6);
  EXPECT_EQ(r.Pages()[5].Texts().last(), "第6页/共6页");
}

TEST(Report, FixedRowsPerPageFillTheLastPageWithBlankRows) {
  Report r;
  // Four rows make a page, so five rows leave one on page two, and fill-empty adds three blank
  // ones before the footer. In a blank row the expressions give nothing, but the literal colon
  // between them still prints.
  Load(r, R"(<report><page paper="A4">
    <data dataset="d" rows-per-page="4" fill-empty="true">
      <header height="6" repeat="true"><memo width="20" height="6">H</memo></header>
      <row height="6"><memo width="20" height="6" frame="all">[Line]:[d.pjmc]</memo></row>
      <footer height="6"><memo width="20" height="6">[Sum(d.xssl)]</memo></footer>
    </data>
  </page></report>)");
  r.SetDataSet("d", Lines(5));
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PageCount(), 2);
  EXPECT_EQ(r.Pages()[0].Texts(), (QStringList{"H", "1:配件1", "2:配件2", "3:配件3", "4:配件4"}));
  EXPECT_EQ(r.Pages()[1].Texts(), (QStringList{"H", "5:配件5", ":", ":", ":", "15"}));
  // A blank row keeps its frame.
  int framed = 0;
  // The real row and the three blank ones have frames; the header and the footer memo have none,
  // which makes 4.
  for (const PreparedItem& it : r.Pages()[1].items) framed += it.frame.Any() ? 1 : 0;
  EXPECT_EQ(framed, 4);

  // No rows at all still print one page of blank rows.
  r.SetDataSet("d", Lines(0));
  ASSERT_TRUE(r.PrepareReport());
  // The sum over no rows prints as 0, not as an empty text.
  EXPECT_EQ(r.Pages()[0].Texts(), (QStringList{"H", ":", ":", ":", ":", "0"}));
}

TEST(Report, GroupsPrintHeadersAndFootersWithTheirOwnSums) {
  Report r;
  // The same Sum covers different rows depending on the band it stands in. Lines(4) puts
  // quantities 1 and 2 in class A and 3 and 4 in B, so the group footers print 3/2 and 7/2, the
  // data footer 10, and the summary a maximum of 4 and an average of 10 / 4 = 2.5.
  Load(r, R"(<report><page>
    <data dataset="d">
      <group condition="d.lb">
        <header height="5"><memo width="50" height="5">类别[d.lb]</memo></header>
        <footer height="5"><memo width="50" height="5">小计[Sum(d.xssl)]/[Count(d.xssl)]</memo></footer>
      </group>
      <row height="5"><memo width="50" height="5">[d.xssl]</memo></row>
      <footer height="5"><memo width="50" height="5">总计[Sum(d.xssl)]</memo></footer>
    </data>
    <summary height="5"><memo width="50" height="5">最大[Max(d.xssl)] 平均[Avg(d.xssl)]</memo></summary>
  </page></report>)");
  r.SetDataSet("d", Lines(4));
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), (QStringList{"类别A", "1", "2", "小计3/2", "类别B", "3", "4", "小计7/2", "总计10",
                                              "最大4 平均2.5"}));
}

TEST(Report, StretchedMemoGrowsItsBandAndKeepsTheRowFramesClosed) {
  Report r;
  Load(r, R"(<report><page>
    <data dataset="d">
      <row height="6">
        <memo left="0" width="20" height="6" frame="all" stretch="true">[d.pjmc]</memo>
        <memo left="20" width="20" height="6" frame="all">[d.xssl]</memo>
        <line x1="40" y1="0" x2="40" y2="6"/>
      </row>
    </data>
    <summary height="5"><memo width="50" height="5">end</memo></summary>
  </page></report>)");
  auto t = std::make_shared<TableDataSet>(QStringList{"pjmc", "xssl"});
  // 42 characters cannot fit on one line in 20 mm, so the stretching memo has to wrap and grow.
  t->AddRow({QString("很长的配件名称").repeated(6), 1});
  r.SetDataSet("d", t);
  ASSERT_TRUE(r.PrepareReport());
  const auto& items = r.Pages()[0].items;
  // The items are the two memos, the vertical line and the summary memo, in that order. The second
  // memo and the line do not ask to stretch, yet both must reach the new row height or the frames
  // would gape. The summary then starts where the grown row ends.
  ASSERT_EQ(items.size(), 4);
  const double rowHeight = items[0].rect.height();
  EXPECT_GT(rowHeight, 12);
  EXPECT_DOUBLE_EQ(items[1].rect.height(), rowHeight);
  EXPECT_DOUBLE_EQ(items[2].line.y2() - items[2].line.y1(), rowHeight);
  EXPECT_DOUBLE_EQ(items[3].rect.top(), items[0].rect.bottom());
}

TEST(Report, VisibilityConditionsAndContinuousPaper) {
  Report r;
  // With height="auto" the page is as long as its content, so 30 rows stay on one page. The
  // &lt;&gt; is the not-equal operator, escaped because it stands in an XML attribute.
  Load(r, R"(<report><page width="80" height="auto" left="2" top="3" right="2" bottom="4">
    <title height="5">
      <memo width="50" height="5">always</memo>
      <memo top="5" width="50" height="5" visible="kvz_bz1 &lt;&gt; ''">[kvz_bz1]</memo>
    </title>
    <band height="5" visible="kvz_show = '1'"><memo width="50" height="5">band</memo></band>
    <data dataset="d"><row height="5"><memo width="50" height="5">[d.pjmc]</memo></row></data>
  </page></report>)");
  r.SetDataSet("d", Lines(30));
  // The callback holds these by reference, so changing them between two preparations is enough to
  // switch the conditional memo and band on.
  QString bz1, show;
  r.OnGetValue = [&](const QString& n, QVariant& v) {
    if (n == "kvz_bz1") v = bz1;
    if (n == "kvz_show") v = show;
  };
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(r.Pages()[0].Texts().mid(0, 2), (QStringList{"always", "配件1"}));
  // Top margin 3, title 5, 30 rows of 5 and bottom margin 4 make 162 mm. The hidden memo at top 5
  // does not lengthen the title, and the hidden band takes no room.
  EXPECT_DOUBLE_EQ(r.Pages()[0].size.height(), 3 + 5 + 30 * 5 + 4);
  bz1 = "备注";
  show = "1";
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts().mid(0, 4), (QStringList{"always", "备注", "band", "配件1"}));
}

TEST(Report, BandTallerThanThePageDoesNotLoop) {
  Report r;
  // A row of 500 mm can't fit on any A6 page, so moving it to a fresh page does not help. It is
  // placed there anyway, and three rows give three pages.
  Load(r, R"(<report><page paper="A6" top="5" bottom="5">
    <data dataset="d"><row height="500"><memo width="50" height="5">[d.pjmc]</memo></row></data>
  </page></report>)");
  r.SetDataSet("d", Lines(3));
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.PageCount(), 3);
}

TEST(Report, MalformedOrMissingTemplatesGiveAnEmptyReport) {
  // XML that does not parse is reported with its line; the other messages name the element,
  // attribute or rule that failed. A picture source must stay in the template's folder, so both
  // the path that climbs out with .. and the absolute one are refused.
  struct Case {
    const char* xml;
    const char* error;  // part of the message
  } cases[] = {
      {"not xml at all", "line"},
      {"<report><page>", "line"},
      {"<form/>", "<report>"},
      {"<report/>", "no <page>"},
      {"<report><page><table/></page></report>", "<table>"},
      {"<report><page width=\"wide\"/></report>", "width"},
      {"<report><page><data dataset=\"d\"/></page></report>", "<row>"},
      {"<report><page><data><row/></data></page></report>", "dataset"},
      {"<report><page><title><memo colour=\"red\"/></title></page></report>", "colour"},
      {"<report><page><title><picture src=\"../../etc/logo.png\"/></title></page></report>", "folder"},
      {"<report><page><title><picture src=\"/etc/logo.png\"/></title></page></report>", "folder"},
      {"<report><page left=\"150\" right=\"70\"/></report>", "margins"},
      {"<report><page><title><memo size=\"0\"/></title></page></report>", "size"},
  };
  for (const Case& c : cases) {
    Report r;
    EXPECT_FALSE(r.LoadFromText(c.xml)) << c.xml;
    EXPECT_TRUE(r.LastError().contains(c.error)) << c.xml << " -> " << r.LastError().toStdString();
    // After a failed load nothing is left to prepare: PrepareReport returns false and there are no
    // pages.
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_EQ(r.PageCount(), 0);
  }

  QTemporaryDir dir;
  Report r;
  Load(r, kBill);
  EXPECT_FALSE(r.LoadFromFile(dir.filePath("missing.fr3")));
  EXPECT_TRUE(r.IsEmpty());  // loading first empties the report
  // The file name is kept although the file is missing; the designer test further down relies on
  // this to know where to save.
  EXPECT_EQ(r.FileName(), dir.filePath("missing.fr3"));
  // Printing an empty report counts as success and makes no pages.
  EXPECT_TRUE(r.Print(EmptyPdf(dir.filePath("empty.pdf"))));
  EXPECT_EQ(r.PageCount(), 0);
}

TEST(Report, BadExpressionsInAGoodTemplatePrintEmpty) {
  Report r;
  // The three mistakes end differently. A memo whose expression does not parse yields no text, not
  // even its literal a and b. The division by zero drops just its own value, leaving "cd". A
  // visible condition that cannot be read leaves the memo shown. Each adds one warning.
  Load(r, R"(<report><page><title height="5">
    <memo width="50" height="5">a[1 +]b</memo>
    <memo top="5" width="50" height="5">c[1/0]d</memo>
    <memo top="10" width="50" height="5" visible="(((">shown</memo>
  </title></page></report>)");
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), (QStringList{"cd", "shown"}));
  EXPECT_EQ(r.Warnings().size(), 3);
}

TEST(Report, ReadsRowsOfAnOpenQuery) {
  vcl::Connection c;
  vcl::ConnectionParams params;
  params.database = ":memory:";
  c.Open(params);
  c.ExecScript("create table t (id integer, PJMC text, je real);"
               "insert into t values (1, 'a', 1.5); insert into t values (2, 'b', 2.25)");
  vcl::Query q(c);
  Report r;
  Load(r, R"(<report><page><data dataset="FR_DataSet"><row height="5">
      <memo width="50" height="5">[FR_DataSet."pjmc"]=[FR_DataSet."JE"]</memo></row></data>
      <summary height="5"><memo width="50" height="5">[Sum(FR_DataSet.je)]</memo></summary></page></report>)");
  // The query is attached before it has any SQL and is read at preparation time, so opening it
  // later needs no second SetDataSet. Field names match without regard to case, as with pjmc for
  // PJMC, and the quotes around them may be left out.
  r.SetDataSet("FR_DataSet", q);
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), QStringList{"0"});  // a closed query reads as empty
  q.SetSQL("select * from t order by id").Open();
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), (QStringList{"a=1.5", "b=2.25", "3.75"}));
}

TEST(Report, WritesPdfAndPrintsOnlyToExistingPrinters) {
  QTemporaryDir dir;
  Report r;
  // A5 is 210 mm tall, so two rows of 80 mm fit on a page and the third goes to page two.
  Load(r, R"(<report><page paper="A5"><data dataset="d"><row height="80">
      <memo width="50" height="5">[d.pjmc]</memo></row></data></page></report>)");
  r.SetDataSet("d", Lines(3));
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PageCount(), 2);
  auto pdfPages = [](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QByteArray b = f.readAll();
    if (!b.startsWith("%PDF")) return -1;
    // The character after "/Type /Page" is part of the pattern so that the page tree's "/Type
    // /Pages" entry is not counted. A result of -1 means that the file could not be opened or is
    // not a PDF.
    return static_cast<int>(b.count("/Type /Page\n") + b.count("/Type /Page\r") + b.count("/Type /Page "));
  };
  ASSERT_TRUE(r.ExportToPdf(dir.filePath("a.pdf"))) << r.LastError().toStdString();
  EXPECT_EQ(pdfPages(dir.filePath("a.pdf")), 2);
  ASSERT_TRUE(r.Print(EmptyPdf(dir.filePath("b.pdf")))) << r.LastError().toStdString();
  EXPECT_EQ(pdfPages(dir.filePath("b.pdf")), 2);

  // A printer name that the system does not know makes Print fail with that name in the error,
  // instead of falling back to another printer.
  r.SetPrinter("no-such-printer-here");
  EXPECT_FALSE(r.Print());
  EXPECT_TRUE(r.LastError().contains("no-such-printer-here"));
  EXPECT_FALSE(r.ExportToPdf(dir.filePath("no/such/folder/c.pdf")));
}

// Text extraction and search in a PDF viewer read the file's text layer: every character
// drawn must be there, digits of bill numbers beside Chinese included, in every font a
// template names.
TEST(Report, PdfTextLayerKeepsEveryCharacter) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir dir;
  Report r;
  Load(r, R"(<report><page paper="A4" font="SimSun"><title height="40">
      <memo width="150" height="8" size="16">销售单 XS-20261217-001</memo>
      <memo top="10" width="150" height="8" font="SimHei" bold="true">单号：RK-20261217-002 金额￥1,234.50</memo>
      <memo top="20" width="150" height="8" font="Arial">Tel 13912345678 序号 No.7</memo>
    </title></page></report>)");
  ASSERT_TRUE(r.PrepareReport());
  const QString pdf = dir.filePath("bill.pdf");
  ASSERT_TRUE(r.ExportToPdf(pdf)) << r.LastError().toStdString();
  QProcess p;
  p.start(pdftotext, {"-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // Short pieces are searched for instead of whole lines, as pdftotext decides on spacing and line
  // breaks itself.
  for (const char* want : {"XS-20261217-001", "销售单", "RK-20261217-002", "1,234.50", "13912345678", "序号", "No.7"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " not in: " << text.toStdString();
}

TEST(Report, RendersChineseTextFramesAndLines) {
  Report r;
  Load(r, R"(<report><page width="60" height="30" left="5" top="5" right="5" bottom="5"><title height="20">
      <memo left="0" top="0" width="50" height="10" frame="all" frame-width="0.5" align="center" size="16">收款收据</memo>
      <line x1="0" y1="15" x2="50" y2="15" width="0.5"/>
    </title></page></report>)");
  ASSERT_TRUE(r.PrepareReport());
  QImage img = r.RenderPage(0, 254);  // 10 px to the mm
  ASSERT_EQ(img.size(), QSize(600, 300));
  // Counts pixels darker than mid-grey, which leaves out the faint edges of smoothed strokes.
  auto dark = [&](QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    return n;
  };
  // The strips are three pixels high, around y = 50 and y = 200: the frame starts at the 5 mm
  // margin, and the line lies 15 mm below that. A stroke of 0.5 mm is about 5 pixels thick, so at
  // least one strip row should be nearly full; 350 of 400 leaves some room.
  EXPECT_GT(dark(QRect(100, 49, 400, 3)), 350);   // top frame edge at 5 mm
  EXPECT_GT(dark(QRect(100, 199, 400, 3)), 350);  // the line at 20 mm
  EXPECT_GT(dark(QRect(150, 60, 300, 80)), 500);  // the glyphs
  EXPECT_EQ(dark(QRect(10, 10, 30, 30)), 0);      // the margin stays blank
}

TEST(Report, PreviewNavigatesZoomsPrintsAndExports) {
  QTemporaryDir dir;
  Report r;
  Load(r, R"(<report><page paper="A6"><data dataset="d"><row height="60">
      <memo width="50" height="5">[d.pjmc]</memo></row></data></page></report>)");
  r.SetDataSet("d", Lines(5));
  // With this unknown printer PrintReport inside the hook fails and shows the message checked
  // below, so the test prints nothing on paper.
  r.SetPrinter("no-such-printer-here");
  vcl::ScopedMessageAnswers answers;
  // The queued answer accepts the save dialog with a path that has no extension; the export adds
  // .pdf, as the check for out.pdf shows.
  vcl::ScopedFileDialogAnswers files({vcl::FileDialogAnswer{true, dir.filePath("out"), 1}});
  ScopedDialogHook hook([&](QDialog& d) {
    auto* p = dynamic_cast<PreviewDialog*>(&d);
    ASSERT_NE(p, nullptr);
    PreviewWidget* v = p->Viewer();
    EXPECT_EQ(v->PageCount(), 3);
    EXPECT_EQ(p->StatusText(), " 第 1 页  共 3 页");
    v->Prior();
    EXPECT_EQ(v->PageNo(), 1);
    // Stepping past either end stays put: Prior on page 1 remains at 1 and Next on page 3 at 3.
    v->Last();
    v->Next();
    EXPECT_EQ(v->PageNo(), 3);
    EXPECT_EQ(p->StatusText(), " 第 3 页  共 3 页");
    v->SetZoom(1000);
    EXPECT_EQ(v->Zoom(), 400);
    v->SetZoom(50);
    // 105 mm at 96 dpi is about 396.9 pixels, and half of that rounds to 198.
    EXPECT_EQ(v->PageImage().width(), qRound(105 / 25.4 * 96 * 0.5));
    EXPECT_FALSE(p->PrintReport());
    EXPECT_TRUE(p->ExportPdf());
  });
  r.ShowReport();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(answers.Texts(), QStringList{"没有安装打印机或安装打印机驱动错误！"});
  EXPECT_TRUE(QFile::exists(dir.filePath("out.pdf")));
  // The save dialog proposed the documents folder and a name from the report and bill.
  ASSERT_EQ(files.Requests().size(), 1u);
  const QString documents = QString::fromStdWString(win::SpecialFolder(CSIDL_PERSONAL));
  EXPECT_EQ(files.Requests()[0].initialDir, documents);
  EXPECT_EQ(files.Requests()[0].fileName, QDir(documents).filePath("report.pdf"));  // nothing names this one

  struct Case {
    const char *title, *documentName, *proposed;
  };
  // The proposed name comes from the document name or, where that is empty, from the report title.
  // Characters that file names do not allow turn into underscores one for one, so "a/b:c*?"
  // becomes "a_b_c__".
  const Case names[] = {
      {"", "销售单_XS-20261217-001", "销售单_XS-20261217-001.pdf"},
      {"入库单", "", "入库单.pdf"},
      {"", "a/b:c*?", "a_b_c__.pdf"},
  };
  for (const Case& c : names) {
    Report named;
    Load(named, QString(R"(<report title="%1"><page paper="A6"><title height="5"><memo width="50" height="5">x</memo></title></page></report>)")
                    .arg(QString::fromUtf8(c.title)));
    named.SetDocumentName(QString::fromUtf8(c.documentName));
    // No answer is queued, so the save dialog counts as cancelled and ExportPdf returns false, but
    // the request with the proposed name is still recorded.
    vcl::ScopedFileDialogAnswers cancel;
    ScopedDialogHook exporting([](QDialog& d) { EXPECT_FALSE(dynamic_cast<PreviewDialog&>(d).ExportPdf()); });
    named.ShowReport();
    ASSERT_EQ(cancel.Requests().size(), 1u);
    EXPECT_EQ(QFileInfo(cancel.Requests()[0].fileName).fileName(), QString::fromUtf8(c.proposed));
  }
}

TEST(Report, DesignerSavesOnlyTemplatesThatRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("new.fr3");
  Report r;
  r.LoadFromFile(path);  // missing: the designer starts from an empty template
  ScopedDialogHook hook([&](QDialog& d) {
    auto* des = dynamic_cast<DesignerDialog*>(&d);
    ASSERT_NE(des, nullptr);
    EXPECT_EQ(des->Text(), DesignerDialog::EmptyTemplate());
    // Text that does not parse must not reach the disk: Save returns false, no file appears, and
    // the status shows the parser's line.
    des->SetText("<report><page><title>");
    EXPECT_FALSE(des->Save());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(des->Status().contains("line"));
    des->SetText(R"(<report><page><title height="5"><memo width="40" height="5">新模板</memo></title></page></report>)");
    EXPECT_TRUE(des->Save());
    EXPECT_EQ(des->Viewer()->PageCount(), 1);
  });
  r.DesignReport();
  EXPECT_FALSE(r.IsEmpty());  // the report holds what was saved
  ASSERT_TRUE(r.PrepareReport());
  EXPECT_EQ(r.Pages()[0].Texts(), QStringList{"新模板"});
}

TEST(Report, PicturesComeFromTheTemplateFolderOrADatasetField) {
  QTemporaryDir dir;
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
  // Holds an encoded PNG, the form in which a dataset field supplies a picture. The inner block
  // ends the buffer's life before the bytes are used.
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.save(&b, "PNG");
  }
  // The template is written next to logo.png because src is resolved from the template's folder,
  // which is why this test loads from a file. Closing it flushes the text before the report reads
  // it.
  QFile f(dir.filePath("pic.fr3"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"(<report><page width="50" height="50" left="0" top="0" right="0" bottom="0"><title height="40">
      <picture left="0" top="0" width="20" height="10" src="logo.png"/>
      <picture left="0" top="20" width="10" height="10" value="img.data"/>
      <picture left="20" top="20" width="10" height="10" src="missing.png"/>
    </title></page></report>)");
  f.close();
  Report r;
  ASSERT_TRUE(r.LoadFromFile(dir.filePath("pic.fr3"))) << r.LastError().toStdString();
  auto img = std::make_shared<TableDataSet>(QStringList{"data"});
  img->AddRow({png});
  r.SetDataSet("img", img);
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.Pages()[0].items.size(), 2);  // a picture that cannot be read is left out
  QImage page = r.RenderPage(0, 254);
  // With zero margins and 10 pixels to the mm, these points are the centres of the two pictures:
  // 10 by 5 mm in the red one and 5 by 25 mm in the blue one.
  EXPECT_EQ(page.pixelColor(100, 50), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(50, 250), QColor(Qt::blue));
}

// Print forms with a fixed layout build their report in code, on paper whose length follows
// the number of lines.
TEST(Report, ReportsBuiltInCodeUseTheSameModel) {
  Report r;
  Page page;
  // The height is 10 * 5.3 + 40 = 93 mm. Margins, title and ten rows need 6 + 10 + 53 = 69 of it,
  // so the list stays on one page.
  page.paper = QSizeF(210, 10 * 5.3 + 40);
  page.margins = QMarginsF(3, 3, 3, 3);
  auto memo = [](double left, double width, const QString& text, const QString& format = {}) {
    ReportObject o;
    o.rect = QRectF(left, 0, width, 5.3);
    o.text = text;
    o.format = format;
    return o;
  };
  Section title;
  title.band.height = 10;
  title.band.objects.append(memo(0, 100, "单据编号:XS-0001"));
  Section lines;
  // The kind makes this section repeat its row for the dataset; the title section keeps the
  // default kind and prints once. The dataset name has to match the one given to SetDataSet and
  // used in the expressions.
  lines.kind = Section::Kind::Data;
  lines.data.dataset = "Query_print";
  lines.data.row.height = 5.3;
  lines.data.row.objects = {memo(0, 10, "[PageLine]"), memo(10, 50, "[Query_print.pjmc]"),
                            memo(60, 20, "[Query_print.xsje]", "0.00")};
  page.body = {title, lines};
  // Appending to the layout takes the place of loading a template; from here preparation runs as
  // it does for XML.
  r.Layout().pages.append(page);
  r.SetDataSet("Query_print", Lines(10));
  ASSERT_TRUE(r.PrepareReport());
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_DOUBLE_EQ(r.Pages()[0].size.height(), 93);
  const QStringList t = r.Pages()[0].Texts();
  // One title text and three texts for each of the ten rows; the last amount is 10 * 10.5 =
  // 105.00.
  EXPECT_EQ(t.size(), 1 + 3 * 10);
  EXPECT_EQ(t.mid(t.size() - 3), (QStringList{"10", "配件10", "105.00"}));
}

TEST(Report, TemplatePathsLieInPrintBesideTheProgram) {
  EXPECT_TRUE(TemplatePath("rkd.fr3").endsWith("/Print/rkd.fr3"));
  // The parent of the print folder is compared with the program's own directory, so the result
  // does not depend on the current working directory.
  EXPECT_EQ(QFileInfo(PrintFolder()).absolutePath(), QCoreApplication::applicationDirPath());
}

}  // namespace
}  // namespace report
