#include "report/grid_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "report/preview.h"
#include "vcl/grid.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

namespace report {
namespace {

vcl::GridColumn Col(const QString& f, const QString& t) {
  vcl::GridColumn c;
  c.fieldName = f;
  c.title = t;
  return c;
}

class GridPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<vcl::testing::TestDatabase>(vcl::Engine::SQLite);
    conn_.Open(db_->Params());
    conn_.ExecScript("CREATE TABLE m (kh TEXT, xm TEXT, yck REAL, ty TEXT, note TEXT);");
  }
  // n members; member i has i*10.5 stored and is disabled when i is even.
  void Fill(int n, const QString& note = QString()) {
    vcl::Transaction t(conn_);
    for (int i = 1; i <= n; ++i) {
      vcl::Query ins(conn_);
      ins.SetSQL("INSERT INTO m VALUES (:kh, :xm, :yck, :ty, :note)")
          .Bind("kh", QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')))
          .Bind("xm", QStringLiteral("会员%1").arg(i))
          .Bind("yck", i * 10.5)
          .Bind("ty", i % 2 == 0 ? "1" : "0")
          .Bind("note", note)
          .ExecSQL();
    }
    t.Commit();
  }
  void Show(QVector<vcl::GridColumn> cols) {
    q_ = std::make_unique<vcl::Query>(conn_);
    q_->SetSQL("SELECT kh, xm, yck, ty, note FROM m ORDER BY kh").Open();
    grid_.SetColumns(cols);
    grid_.SetQuery(q_.get());
  }
  static QVector<vcl::GridColumn> Members() {
    vcl::GridColumn yck = Col("yck", "余额");
    yck.displayFormat = "0.00";
    yck.footerKind = vcl::FooterKind::Sum;
    vcl::GridColumn note = Col("note", "备注");
    note.visible = false;
    return {Col("kh", "卡号"), Col("xm", "姓名"), yck, vcl::Ticked(Col("ty", "停用")), note};
  }

  std::unique_ptr<vcl::testing::TestDatabase> db_;
  vcl::Connection conn_;
  std::unique_ptr<vcl::Query> q_;
  vcl::DataGrid grid_;
};

int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray b = f.readAll();
  if (!b.startsWith("%PDF")) return -1;
  return static_cast<int>(b.count("/Type /Page\n") + b.count("/Type /Page\r") + b.count("/Type /Page "));
}

TEST_F(GridPrintTest, PrintsShownColumnsAndRowsUnderABoldTitleOnEveryPage) {
  Fill(120);
  Show(Members());
  grid_.SetFooterVisible(true);
  grid_.horizontalHeader()->moveSection(1, 0);            // 姓名 before 卡号, as the user dragged it
  grid_.SortByColumn(grid_.FindColumn("yck"), false);     // richest first

  GridPrinter printer(grid_);
  printer.SetTitle("会员档案");
  ASSERT_TRUE(printer.Prepare());
  const Report& r = printer.GetReport();
  ASSERT_GE(r.PageCount(), 3);
  EXPECT_FALSE(printer.Landscape());
  for (int p = 0; p < r.PageCount(); ++p) {
    const QStringList texts = r.Pages()[p].Texts();
    ASSERT_GE(texts.size(), 5) << p;
    // Page header, then the column titles again on every page.
    EXPECT_EQ(texts.mid(0, 5), (QStringList{"会员档案", "姓名", "卡号", "余额", "停用"})) << p;
    EXPECT_EQ(texts.last(), QStringLiteral("第%1页 共%2页").arg(p + 1).arg(r.PageCount()));
    const PreparedItem& title = r.Pages()[p].items[0];
    EXPECT_TRUE(title.font.bold);
    EXPECT_EQ(title.font.family, "宋体");
    EXPECT_EQ(title.halign, HAlign::Center);
  }
  // Rows in the grid's order and its display format; the hidden column stays out; the
  // tick column prints a tick for a disabled member and nothing otherwise.
  const QStringList first = r.Pages()[0].Texts();
  EXPECT_EQ(first.mid(5, 4), (QStringList{"会员120", "K0120", "1260.00", "√"}));
  EXPECT_EQ(first.mid(9, 4), (QStringList{"会员119", "K0119", "1249.50", "会员118"}));  // no tick: no text
  for (const PreparedPage& pg : r.Pages())
    for (const PreparedItem& it : pg.items) EXPECT_EQ(it.font.family, "宋体");
  // The footer line closes the list on the last page.
  const QStringList last = r.Pages().last().Texts();
  EXPECT_TRUE(last.contains(grid_.FooterText(grid_.FindColumn("yck"))));
  EXPECT_EQ(grid_.FooterText(grid_.FindColumn("yck")), "76230.00");
  int rowsPrinted = 0;
  for (const PreparedPage& pg : r.Pages())
    for (const QString& s : pg.Texts()) rowsPrinted += s.startsWith("K0") ? 1 : 0;
  EXPECT_EQ(rowsPrinted, 120);

  QTemporaryDir dir;
  const QString pdf = dir.filePath("grid.pdf");
  PrintOptions o;
  o.outputFile = pdf;
  ASSERT_TRUE(printer.Print(o)) << printer.GetReport().LastError().toStdString();
  EXPECT_EQ(PdfPages(pdf), r.PageCount());
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (!pdftotext.isEmpty()) {
    QProcess p;
    p.start(pdftotext, {"-enc", "UTF-8", "-f", "2", "-l", "2", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* want : {"会员档案", "卡号", "第2页"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " not in: " << text.toStdString();
  }
}

TEST_F(GridPrintTest, ColumnsTakeTheirBestWidthsAndWideListsTurnThenShrink) {
  Fill(3);
  Show(Members());
  GridPrinter printer(grid_);
  ASSERT_TRUE(printer.Prepare());
  QVector<double> w = printer.ColumnWidths();
  ASSERT_EQ(w.size(), 4);
  // 姓名 "会员1" is wider than 停用's title; each column is at least as wide as its text.
  EXPECT_GT(w[1], w[3]);
  EXPECT_GE(w[1], TextWidth("会员1", FontSpec{"宋体", 9}));
  EXPECT_LT(w[0] + w[1] + w[2] + w[3], 190);
  EXPECT_TRUE(printer.GetReport().Pages()[0].Texts().indexOf("会员档案") < 0);  // no title: no header

  // A long remark shows the hidden column: it fits landscape but not portrait.
  conn_.Exec("UPDATE m SET note = :n", {{"n", QString(60, QChar(0x5907))}});
  q_->Close();
  q_->Open();
  grid_.ColumnRef(4).visible = true;
  grid_.ApplyColumns();
  ASSERT_TRUE(printer.Prepare());
  w = printer.ColumnWidths();
  ASSERT_EQ(w.size(), 5);
  EXPECT_TRUE(printer.Landscape());
  EXPECT_EQ(printer.GetReport().Pages()[0].size, QSizeF(297, 210));
  double total = 0;
  for (double x : w) total += x;
  EXPECT_GT(total, 190);
  EXPECT_LE(total, 277.001);

  // Longer still: the columns shrink together to the page, and the text wraps onto more lines.
  conn_.Exec("UPDATE m SET note = :n", {{"n", QString(200, QChar(0x5907))}});
  q_->Close();
  q_->Open();
  ASSERT_TRUE(printer.Prepare());
  w = printer.ColumnWidths();
  total = 0;
  for (double x : w) total += x;
  EXPECT_NEAR(total, 277, 0.001);
  const PreparedPage& pg = printer.GetReport().Pages()[0];
  double noteHeight = 0, nameHeight = 0;
  for (const PreparedItem& it : pg.items) {
    if (it.text.startsWith(QChar(0x5907))) noteHeight = it.rect.height();
    if (it.text == "会员1") nameHeight = it.rect.height();
  }
  EXPECT_GT(noteHeight, 2 * 4.0);
  EXPECT_DOUBLE_EQ(nameHeight, noteHeight);  // the row's frames stay closed
}

TEST_F(GridPrintTest, PreviewShowsThePrintoutInTheReportPreview) {
  Fill(2);
  Show(Members());
  int shown = 0;
  ScopedDialogHook hook([&](QDialog& d) {
    auto* p = dynamic_cast<PreviewDialog*>(&d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Viewer()->PageCount(), 1);
    ++shown;
  });
  PreviewGrid(grid_, "8888 会员消费明细");
  EXPECT_EQ(shown, 1);

  // A grid showing no column prints nothing and opens nothing.
  for (int c = 0; c < grid_.ColumnCount(); ++c) grid_.setColumnHidden(c, true);
  PreviewGrid(grid_, "空");
  EXPECT_EQ(shown, 1);
  GridPrinter printer(grid_);
  EXPECT_FALSE(printer.Prepare());
  EXPECT_EQ(printer.GetReport().PageCount(), 0);
}

}  // namespace
}  // namespace report
