/*
 * Runs DataGrid against a small SQLite table read through a Query, and checks sorting, footers,
 * row styles, saved layouts, exports, edits, titles and frozen columns. GridTest builds a new
 * database, query and grid for each of its tests, which then click headers or change ColumnRef
 * properties and read the result back from the model, the footer or an exported file. Two row
 * numberings are in play: source rows count in query order, while model rows count in the order
 * shown. Columns go by their logical index, which stays the same when a header section is moved.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "vcl/forms.h"
#include "vcl/grid.h"
#include "vcl/xls.h"
#include "vcl/gridtext.h"
#include "vcl/sheet.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "win/profile.h"

using namespace vcl;

namespace {

// Members are destroyed in reverse order of declaration, so the grid goes before the query it
// shows, the query before its connection, and the connection before the database. Keep that order
// when adding a member.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<vcl::testing::TestDatabase>(Engine::SQLite);
    conn_.Open(db_->Params());
    // The rows are picked for their edge cases. The quantities are text, where '10' would sort
    // before '2' and '9'; B's name holds a comma, quotes and angle brackets that exports must
    // escape; C's name is NULL.
    conn_.ExecScript(
        "CREATE TABLE stock (code TEXT, name TEXT, qty TEXT, price REAL);"
        "INSERT INTO stock VALUES ('A', '机油', '9', 12.5);"
        "INSERT INTO stock VALUES ('B', 'x, \"y\" <z>', '10', 0.1);"
        "INSERT INTO stock VALUES ('C', NULL, '2', 0.2);");
    q_ = std::make_unique<Query>(conn_);
    q_->SetSQL("SELECT code, name, qty, price FROM stock ORDER BY code").Open();
    // SaveLayout's entries begin with this object name, as in GridEh_stock.name, so a grid that is
    // to restore the layout needs the same name.
    grid_.setObjectName("GridEh_stock");
    grid_.resize(500, 300);
    grid_.SetColumns({Col("code", "编号"), Col("name", "名称"), Col("qty", "数量"), Col("price", "单价")});
    grid_.SetQuery(q_.get());
  }
  static GridColumn Col(const QString& f, const QString& t) {
    GridColumn c;
    c.fieldName = f;
    c.title = t;
    return c;
  }
  // Reads one column from top to bottom in the order shown, so a test can compare a sort's result
  // with a plain list.
  QStringList ColumnText(int logical) {
    QStringList out;
    for (int r = 0; r < grid_.Model()->rowCount(); ++r) out << grid_.Model()->DisplayText(r, logical);
    return out;
  }
  QString Path(const QString& name) { return dir_.filePath(name); }

  QTemporaryDir dir_;
  std::unique_ptr<vcl::testing::TestDatabase> db_;
  Connection conn_;
  std::unique_ptr<Query> q_;
  DataGrid grid_;
};

// A file that cannot be opened is recorded as a test failure and gives an empty array, so the
// caller's checks go on. ASSERT_TRUE cannot be used here because the function returns a value.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

}  // namespace

TEST_F(GridTest, NewDataGridIsNamedInItsFormAndShowsItsQuery) {
  Form form;
  // The columns are listed in another order than the query selects them, so column 0 is name and
  // column 1 is code. Both this grid and grid_ show q_ at the same time.
  DataGrid* g = NewDataGrid(&form, "GridEh_new", q_.get(), {Col("name", "名称"), Col("code", "编号")});
  EXPECT_EQ(form.findChild<DataGrid*>("GridEh_new"), g);
  ASSERT_EQ(g->Model()->columnCount(), 2);
  EXPECT_EQ(g->Column(1).title, "编号");
  ASSERT_EQ(g->Model()->rowCount(), 3);
  EXPECT_EQ(g->Model()->DisplayText(0, 1), "A");
  EXPECT_EQ(g->Model()->DisplayText(0, 0), "机油");
}

TEST_F(GridTest, TitleClickSortsAndTheCursorFollowsTheGrid) {
  EXPECT_EQ(ColumnText(0), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(grid_.CurrentSourceRow(), 0);  // the query's row is the grid's current row
  grid_.SetCurrentSourceRow(1);
  EXPECT_EQ(q_->FieldByName("code").AsString(), "B");
  // The first click on a column sorts ascending and the next one descending. Two clicks give C, B,
  // A, which keeps B at index 1.
  grid_.horizontalHeader()->sectionClicked(0);
  grid_.horizontalHeader()->sectionClicked(0);  // descending: B is now the second row again
  EXPECT_EQ(grid_.CurrentSourceRow(), 1);  // a sort keeps the row
  EXPECT_EQ(grid_.currentIndex().row(), 1);
  grid_.horizontalHeader()->sectionClicked(0);  // ascending again
  grid_.horizontalHeader()->sectionClicked(2);  // numbers stored as text sort as numbers
  EXPECT_EQ(ColumnText(2), (QStringList{"2", "9", "10"}));
  EXPECT_EQ(grid_.currentIndex().row(), 2);  // B moved to the end, the current row with it
  // Down marks an ascending sort and Up a descending one. Sorting by another column clears this
  // marker, as the check after the click on column 1 shows.
  EXPECT_EQ(grid_.Column(2).marker, SortMarker::Down);
  grid_.horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(ColumnText(2), (QStringList{"10", "9", "2"}));
  EXPECT_EQ(grid_.Column(2).marker, SortMarker::Up);
  grid_.horizontalHeader()->sectionClicked(1);  // NULL first when ascending
  EXPECT_EQ(ColumnText(1).first(), "");
  EXPECT_EQ(grid_.Column(2).marker, SortMarker::None);

  // Selecting a shown row moves the query's cursor to the source row behind it, so FieldByName
  // reads the record the user picked even while the grid is sorted.
  grid_.selectRow(2);
  EXPECT_EQ(q_->FieldByName("code").AsString(), grid_.Model()->DisplayText(2, 0));
  // Re-opening the query shows the new rows in query order.
  conn_.Exec("DELETE FROM stock WHERE code = 'A'");
  // Opening again drops the sort by name. Had it been kept, C with its NULL name would come before
  // B.
  q_->Open();
  EXPECT_EQ(ColumnText(0), (QStringList{"B", "C"}));
  q_.reset();  // a destroyed query leaves an empty grid
  EXPECT_EQ(grid_.Model()->rowCount(), 0);
}

TEST_F(GridTest, FooterStatistics) {
  grid_.ColumnRef(0).footerKind = FooterKind::StaticText;
  grid_.ColumnRef(0).footerValue = "合计";
  grid_.ColumnRef(1).footerKind = FooterKind::Count;
  grid_.ColumnRef(2).footerKind = FooterKind::Sum;
  grid_.ColumnRef(3).footerKind = FooterKind::Sum;
  grid_.ApplyColumns();
  grid_.show();
  // Measured while the grid is shown and before the footer is on, so that the later checks can
  // tell that the footer takes room from the viewport and gives it back.
  const int fullHeight = grid_.viewport()->height();
  grid_.SetFooterVisible(true);
  EXPECT_LT(grid_.viewport()->height(), fullHeight);  // room for the footer line
  EXPECT_EQ(grid_.FooterText(0), "合计");
  EXPECT_EQ(grid_.FooterText(1), "3");
  // The sums are 9 + 10 + 2 = 21, from quantities stored as text, and 12.5 + 0.1 + 0.2 = 12.8. The
  // average below is 12.8 / 3 = 4.266..., shown with two decimals as 4.27.
  EXPECT_EQ(grid_.FooterText(2), "21");
  EXPECT_EQ(grid_.FooterText(3), "12.8");
  grid_.ColumnRef(3).decimals = 2;
  grid_.ColumnRef(3).footerKind = FooterKind::Average;
  EXPECT_EQ(grid_.FooterText(3), "4.27");
  grid_.ColumnRef(1).footerKind = FooterKind::FieldValue;
  grid_.ColumnRef(1).footerField = "code";
  // FieldValue shows footerField from the current row, so selecting the second row makes the
  // footer read B.
  grid_.selectRow(1);
  EXPECT_EQ(grid_.FooterText(1), "B");
  grid_.ColumnRef(3).footerKind = FooterKind::None;
  EXPECT_EQ(grid_.FooterText(3), "");
  grid_.SetFooterVisible(false);
  EXPECT_EQ(grid_.viewport()->height(), fullHeight);
}

// Totals are taken at the values' decimal text, and a total or a cell on a half rounds up as the
// formats round it: adding the doubles 0.1 + 0.2 + 2.375 gave a hair under 2.675, shown "2.67".
TEST_F(GridTest, FooterTotalsAreExactAndRoundHalvesUp) {
  struct Case {
    const char* values;  // rows of the price column (REAL) and of the qty column (TEXT)
    int decimals;
    const char* format;
    const char* sum;
    const char* firstCell;
  };
  // The first three cases total 2.675 or -2.675, and the half moves away from zero to 2.68 or
  // -2.68. The fifth totals 1.005 and gives 1.01. In the sixth, -0.001 rounds to zero and must
  // show no minus sign. The second case sets decimals to -1 and leaves the rounding to the format
  // "0.00".
  const Case cases[] = {
      {"(0.1), (0.2), (2.375)", 2, "", "2.68", "0.10"},
      {"(0.1), (0.2), (2.375)", -1, "0.00", "2.68", "0.10"},
      {"(-0.1), (-0.2), (-2.375)", 2, "", "-2.68", "-0.10"},
      {"(1.005)", 2, "", "1.01", "1.01"},
      {"(0.7), (0.1), (0.1), (0.1), (0.005)", 2, "", "1.01", "0.70"},
      {"(-0.001), (0.001)", 2, "", "0.00", "0.00"},
      {"(123456789.1234), (0.0001)", 4, "", "123456789.1235", "123456789.1234"},
  };
  for (const Case& c : cases) {
    conn_.Exec("DELETE FROM stock");
    conn_.Exec(QString("INSERT INTO stock (price) VALUES %1").arg(c.values));
    // Copies the prices into the text column, so that one set of values is totalled both from
    // numbers and from strings and must give the same sum.
    conn_.Exec("UPDATE stock SET qty = CAST(price AS TEXT)");
    q_->Open();
    for (int col : {2, 3}) {
      grid_.ColumnRef(col).footerKind = FooterKind::Sum;
      grid_.ColumnRef(col).decimals = c.decimals;
      grid_.ColumnRef(col).displayFormat = c.format;
    }
    grid_.ApplyColumns();
    EXPECT_EQ(grid_.FooterText(3), c.sum) << c.values << " as numbers";
    EXPECT_EQ(grid_.FooterText(2), c.sum) << c.values << " as text";
    if (*c.format == 0) {
      EXPECT_EQ(grid_.Model()->DisplayText(0, 3), c.firstCell) << c.values;
    }
  }
  // A thousand rows of 0.1 and one of 0.005: the doubles' sum falls short of 100.005 by more
  // than the digits a number is shown with, and rounded to 100.00.
  conn_.Exec("DELETE FROM stock");
  // The recursive query yields 1 to 1000, one row of 0.1 for each. With the 0.005 added next, the
  // exact total is 100.005, which rounds up to 100.01.
  conn_.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
             "INSERT INTO stock (price) SELECT 0.1 FROM n");
  conn_.Exec("INSERT INTO stock (price) VALUES (0.005)");
  q_->Open();
  // The last case of the loop left four decimals on this column, which would show 100.0050 instead
  // of a rounded half.
  grid_.ColumnRef(3).decimals = 2;
  grid_.ColumnRef(3).displayFormat = "";
  EXPECT_EQ(grid_.FooterText(3), "100.01");

  grid_.ColumnRef(3).footerKind = FooterKind::Average;
  conn_.Exec("DELETE FROM stock");
  conn_.Exec("INSERT INTO stock (price) VALUES (0.1), (0.2), (0.235)");
  q_->Open();
  EXPECT_EQ(grid_.FooterText(3), "0.18");  // 0.535 / 3
}

TEST_F(GridTest, RowStylesColourRows) {
  // The callback is given a source row, which is why it can ask the query directly. B is source
  // row 1 and has quantity 10; the descending sort puts it in shown row 0, and the red goes with
  // it.
  grid_.SetRowStyle([this](int sourceRow) {
    RowStyle s;
    if (q_->Value(sourceRow, q_->FieldIndex("qty")).toString() == "10") s.background = Qt::red;
    return s;
  });
  auto bg = [&](int row) { return grid_.Model()->index(row, 0).data(Qt::BackgroundRole); };
  EXPECT_EQ(bg(1).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(bg(0).isValid());
  grid_.SortByColumn(2, false);  // the colour moves with its row
  EXPECT_EQ(bg(0).value<QColor>(), QColor(Qt::red));
}

TEST_F(GridTest, LayoutRoundTripThroughTheIniFile) {
  const QString ini = Path("SaveGrid.ini");
  const QString section = "TForm_stock$GridEh_stock";
  grid_.horizontalHeader()->moveSection(3, 0);  // price first
  grid_.setColumnWidth(1, 150);
  grid_.setColumnHidden(2, true);
  grid_.SortByColumn(0, false);
  grid_.SaveLayout(ini, section);

  wchar_t buf[128];
  // The first four numbers are the place in the display order, the width, the sort marker and
  // whether the column is visible. With price moved to the front the order is price, code, name,
  // qty, so name is at 2, 150 wide, unsorted and visible.
  GetPrivateProfileStringW(section.toStdWString().c_str(), L"GridEh_stock.name", L"", buf, 128,
                           ini.toStdWString().c_str());
  EXPECT_EQ(QString::fromWCharArray(buf), "2,150,0,1,0,7,0");
  GetPrivateProfileStringW(section.toStdWString().c_str(), L"GridEh_stock.code", L"", buf, 128,
                           ini.toStdWString().c_str());
  // Sections count from 0, so these are the marker and the visible flag: 2 stands for Up, the
  // descending sort set above, and 1 for visible.
  EXPECT_EQ(QString::fromWCharArray(buf).section(',', 2, 3), "2,1");
  GetPrivateProfileStringW(section.toStdWString().c_str(), L"(Default)", L"", buf, 128, ini.toStdWString().c_str());
  EXPECT_EQ(QString::fromWCharArray(buf), QString("%1,1").arg(grid_.RowHeight()));

  DataGrid other;
  other.setObjectName("GridEh_stock");
  other.SetColumns({Col("code", "编号"), Col("name", "名称"), Col("qty", "数量"), Col("price", "单价")});
  // Differs from the height saved in the file, so the last check can tell that RestoreLayout
  // leaves it alone.
  other.SetRowHeight(40);
  other.RestoreLayout(ini, "no section");  // nothing saved: as designed
  EXPECT_EQ(other.horizontalHeader()->visualIndex(3), 3);
  EXPECT_FALSE(other.isColumnHidden(2));

  // A damaged number leaves that one property as designed.
  WritePrivateProfileStringW(section.toStdWString().c_str(), L"GridEh_stock.qty", L"3,x,0,0,0,7,0",
                             ini.toStdWString().c_str());
  // In the entry just written for qty, only the width "x" cannot be read. The width stays at 80,
  // while the position 3 and the visible flag 0 beside it are still applied.
  other.RestoreLayout(ini, section);
  EXPECT_EQ(other.horizontalHeader()->visualIndex(3), 0);
  EXPECT_EQ(other.horizontalHeader()->visualIndex(0), 1);
  EXPECT_EQ(other.columnWidth(1), 150);
  EXPECT_TRUE(other.isColumnHidden(2));
  EXPECT_EQ(other.Column(2).width, 80);
  EXPECT_EQ(other.Column(0).marker, SortMarker::Up);
  EXPECT_EQ(other.RowHeight(), 40);  // row height is not restored

  DataGrid::EraseLayout(ini, section);
  // The fallback "gone" comes back only if the key is missing, so an entry that was merely emptied
  // would not pass.
  GetPrivateProfileStringW(section.toStdWString().c_str(), L"GridEh_stock.name", L"gone", buf, 128,
                           ini.toStdWString().c_str());
  EXPECT_EQ(QString::fromWCharArray(buf), "gone");
}

TEST(ExportNamesTest, FilterIndexesAndExtensions) {
  struct Case {
    int index;
    const char* name;
    const char* out;
  } cases[] = {{1, "list.xls", "list.xls"}, {1, "list", "list.xls"},       {1, "LIST.XLS", "LIST.XLS"},
               {2, "a.txt", "a.txt"},       {3, "page.html", "page.html.htm"}, {4, "r", "r.rtf"},
               {5, "data.csv", "data.csv"}, {5, "data.xls", "data.xls.csv"}};
  // A name that already ends in the format's extension is left as it is, in upper or lower case.
  // Any other ending is kept and the extension added, so page.html becomes page.html.htm and
  // data.xls becomes data.xls.csv.
  for (const auto& c : cases) {
    ExportFormat f;
    ASSERT_TRUE(ExportFormatForIndex(c.index, &f));
    EXPECT_EQ(WithExportExtension(c.name, f), c.out);
  }
  ExportFormat f;
  EXPECT_FALSE(ExportFormatForIndex(0, &f));
  EXPECT_FALSE(ExportFormatForIndex(6, &f));
  // Five formats joined by ";;" have four separators between them, matching the valid indexes 1 to
  // 5.
  EXPECT_EQ(ExportFilter().count(";;"), 4);
}

TEST_F(GridTest, ExportsEveryFormat) {
  grid_.setColumnHidden(0, true);  // hidden columns are left out
  ExportGrid(grid_, Path("g.csv"), ExportFormat::Csv);
  ExportGrid(grid_, Path("g.txt"), ExportFormat::Text);
  ExportGrid(grid_, Path("g.htm"), ExportFormat::Html);
  ExportGrid(grid_, Path("g.rtf"), ExportFormat::Rtf);
  ExportGrid(grid_, Path("g.xls"), ExportFormat::Xls);

  // The text starts with the UTF-8 byte order mark. B's name is quoted with its inner quotes
  // doubled, and C's NULL name becomes an empty field before the comma.
  EXPECT_EQ(QString::fromUtf8(ReadAll(Path("g.csv"))),
            QString::fromUtf8("\xEF\xBB\xBF名称,数量,单价\r\n机油,9,12.5\r\n\"x, \"\"y\"\" <z>\",10,0.1\r\n,2,0.2\r\n"));
  EXPECT_TRUE(ReadAll(Path("g.txt")).contains("\xE5\x90\x8D\xE7\xA7\xB0\t"));  // 名称 then a tab
  QByteArray htm = ReadAll(Path("g.htm"));
  EXPECT_TRUE(htm.contains("<td>x, &quot;y&quot; &lt;z&gt;</td>"));
  EXPECT_FALSE(htm.contains("<z>"));
  QByteArray rtf = ReadAll(Path("g.rtf"));
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  // RTF writes a character beyond ASCII as its decimal code with a fallback mark after it: U+673A
  // is 26426 and U+6CB9 is 27833.
  EXPECT_TRUE(rtf.contains("\\u26426?\\u27833?"));  // 机油
  // One title row and three data rows.
  EXPECT_EQ(rtf.count("\\row"), 4);

  // The "xls" export is an Excel 97-2003 workbook (an OLE2 compound file), read back.
  EXPECT_TRUE(ReadAll(Path("g.xls")).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  SheetRows rows = ReadSheet(Path("g.xls"), SheetNames(Path("g.xls")).value(0));
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0][0].toString(), "名称");
  EXPECT_EQ(rows[1][2].toDouble(), 12.5);
  EXPECT_EQ(rows[2][0].toString(), "x, \"y\" <z>");
  // NULL is exported as an empty cell, which reads back as an invalid QVariant and not as an empty
  // string.
  EXPECT_FALSE(rows[3][0].isValid());

  // With code hidden, the argument 2 makes the workbook begin at qty, leaving two columns. Unlike
  // the xls export above, where 12.5 reads back as a number, the values here are written as
  // strings.
  ExportGridToWorkbook(grid_, Path("w.xlsx"), 2);
  rows = ReadSheet(Path("w.xlsx"), SheetNames(Path("w.xlsx")).value(0));
  ASSERT_EQ(rows[0].size(), 2);
  EXPECT_EQ(rows[0][0].toString(), "数量");
  EXPECT_EQ(rows[1][1].metaType().id(), QMetaType::QString);  // values as text
  EXPECT_EQ(rows[1][1].toString(), "12.5");

  EXPECT_THROW(ExportGrid(grid_, Path("no/such/dir/x.csv"), ExportFormat::Csv), std::runtime_error);
  EXPECT_THROW(ExportGrid(grid_, Path("no/such/dir/x.xls"), ExportFormat::Xls), std::runtime_error);
}

// "*.xls" is written as the older binary workbook whatever its size: texts beyond one
// record's shared table, the row numbers as shown; a name ending ".xlsx" gets the newer
// workbook; more rows than the format holds are refused in words, writing nothing.
TEST_F(GridTest, XlsExportsWriteTheBinaryWorkbookOfAnySizeTheFormatHolds) {
  conn_.Exec("DELETE FROM stock");
  RowInserter rows(conn_, "stock", {"code", "name", "qty", "price"});
  // The codes are padded to four digits so that they sort alike as text and as numbers. The last
  // row is P2999 with a price of 2999 * 0.25 = 749.75.
  for (int i = 0; i < 3000; ++i)
    rows << QString("P%1").arg(i, 4, 10, QChar('0')) << QString("配件名称%1").arg(i) << QString::number(i) << i * 0.25;
  // The inserter must be flushed before the query opens, since the checks below count on 3000 rows
  // and a title.
  rows.Flush();
  q_->Open();
  grid_.SetColumns({RowNumberColumn(), Col("code", "编号"), Col("name", "名称"), Col("price", "单价")});
  grid_.horizontalHeader()->sectionClicked(1);
  grid_.horizontalHeader()->sectionClicked(1);  // descending: P2999 first, numbered 1
  grid_.horizontalHeader()->sectionClicked(0);  // the row numbers sort nothing
  ExportGrid(grid_, Path("big.xls"), ExportFormat::Xls);
  EXPECT_TRUE(ReadAll(Path("big.xls")).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  const SheetRows read = ReadSheet(Path("big.xls"), SheetNames(Path("big.xls")).value(0));
  ASSERT_EQ(read.size(), 3001);
  EXPECT_EQ(read[0][0].toString(), "序号");
  // Row numbers follow the shown order: the descending sort puts P2999 first as 1 and P0000 last
  // as 3000.
  EXPECT_EQ(read[1][0].toDouble(), 1);
  EXPECT_EQ(read[1][1].toString(), "P2999");
  EXPECT_EQ(read[1][2].toString(), "配件名称2999");
  EXPECT_DOUBLE_EQ(read[1][3].toDouble(), 749.75);
  EXPECT_EQ(read[3000][0].toDouble(), 3000);
  EXPECT_EQ(read[3000][1].toString(), "P0000");

  ExportGrid(grid_, Path("new.xlsx"), ExportFormat::Xls);
  EXPECT_TRUE(ReadAll(Path("new.xlsx")).startsWith("PK"));
  WriteTextsToWorkbook({{"名称", "数量"}, {"机油", "9"}}, Path("texts.xls"), "sheet1");
  EXPECT_TRUE(ReadAll(Path("texts.xls")).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  EXPECT_EQ(ReadSheet(Path("texts.xls"), "sheet1").value(1).value(0).toString(), "机油");

  XlsSheet tall;
  // One row more than the limit, the smallest sheet that must be refused.
  tall.rows.resize(kXlsMaxRows + 1);
  for (auto& r : tall.rows) r << 1.0;
  try {
    WriteXls(Path("tall.xls"), {tall});
    ADD_FAILURE() << "written";
  } catch (const XlsTooLarge& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("65536 行")) << e.what();
  }
  EXPECT_FALSE(QFile::exists(Path("tall.xls")));
}

TEST_F(GridTest, TwoLevelTitlesExportAsAGroupOverItsColumns) {
  // The titles were written flattened as "2027-01 应付账款|供应商名称".
  grid_.SetColumns({Col("code", "编号"), Col("name", "2027-01 应付账款|名称"), Col("qty", "2027-01 应付账款|数量"),
                    Col("price", "单价")});
  ExportGrid(grid_, Path("t.csv"), ExportFormat::Csv);
  ExportGrid(grid_, Path("t.htm"), ExportFormat::Html);
  ExportGrid(grid_, Path("t.xls"), ExportFormat::Xls);
  const QStringList csv = QString::fromUtf8(ReadAll(Path("t.csv"))).split("\r\n");
  ASSERT_GE(csv.size(), 3);
  // CSV cannot merge cells, so the group title is repeated over both of its columns and the upper
  // line is blank over the one-level titles. HTML spans cells instead, and the workbook puts a
  // one-level title in the upper row.
  EXPECT_EQ(csv[0], QString::fromUtf8("\xEF\xBB\xBF,2027-01 应付账款,2027-01 应付账款,"));
  EXPECT_EQ(csv[1], "编号,名称,数量,单价");
  EXPECT_EQ(csv[2], "A,机油,9,12.5");
  const QString htm = QString::fromUtf8(ReadAll(Path("t.htm")));
  EXPECT_TRUE(htm.contains("<tr><th rowspan=\"2\">编号</th><th colspan=\"2\">2027-01 应付账款</th><th rowspan=\"2\">单价</th></tr>"))
      << htm.toStdString();
  EXPECT_TRUE(htm.contains("<tr><th>名称</th><th>数量</th></tr>"));
  EXPECT_FALSE(htm.contains("|"));
  const SheetRows rows = ReadSheet(Path("t.xls"), SheetNames(Path("t.xls")).value(0));
  // Two title rows and three data rows, so the data starts at index 2.
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0][0].toString(), "编号");
  EXPECT_EQ(rows[0][1].toString(), "2027-01 应付账款");
  EXPECT_EQ(rows[1][1].toString(), "名称");
  EXPECT_EQ(rows[1][2].toString(), "数量");
  EXPECT_EQ(rows[2][1].toString(), "机油");
  EXPECT_EQ(rows[2][3].toDouble(), 12.5);
}

TEST_F(GridTest, EditsAreKeptUntilTheFormWritesThem) {
  auto editable = [&](int row, int col) { return bool(grid_.Model()->index(row, col).flags() & Qt::ItemIsEditable); };
  EXPECT_FALSE(editable(0, 1));  // grids are read-only until asked
  grid_.SetEditable(true);
  // A column's readOnly flag wins over an editable grid: the model refuses both the flag and
  // setData for code, while the other columns accept edits.
  grid_.ColumnRef(0).readOnly = true;
  grid_.ColumnRef(2).footerKind = FooterKind::Sum;
  EXPECT_FALSE(editable(0, 0));
  EXPECT_TRUE(editable(0, 1));

  QAbstractItemModel* m = grid_.Model();
  EXPECT_FALSE(m->setData(m->index(0, 0), "Z", Qt::EditRole));
  EXPECT_TRUE(m->setData(m->index(1, 1), "新名称", Qt::EditRole));
  EXPECT_TRUE(m->setData(m->index(1, 2), "20", Qt::EditRole));
  EXPECT_TRUE(m->setData(m->index(1, 1), "新名称2", Qt::EditRole));
  EXPECT_EQ(grid_.Model()->DisplayText(1, 1), "新名称2");
  // The footer counts the edited value at once: 9 + 20 + 2 = 31. Cancelling the changes brings
  // back 21.
  EXPECT_EQ(grid_.FooterText(2), "31");
  EXPECT_EQ(q_->Value(1, 1).toString(), "x, \"y\" <z>");  // the query keeps the stored values

  grid_.SortByColumn(2, true);  // edits follow their rows through a sort
  ASSERT_TRUE(grid_.Model()->HasChanges());
  auto changes = grid_.Model()->Changes();
  // The three accepted edits touch one source row, so they make one change. It holds two values,
  // because the second edit of name replaces the first.
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0].sourceRow, 1);
  EXPECT_EQ(grid_.Model()->OriginalValue(changes[0].sourceRow, "code").toString(), "B");
  ASSERT_EQ(changes[0].values.size(), 2);
  EXPECT_EQ(changes[0].values[0], std::make_pair(QString("name"), QVariant("新名称2")));
  EXPECT_EQ(grid_.Model()->DisplayText(2, 2), "20");

  grid_.Model()->CancelChanges();
  EXPECT_FALSE(grid_.Model()->HasChanges());
  EXPECT_EQ(grid_.FooterText(2), "21");

  // A refresh returns to a chosen row.
  q_->Open();
  grid_.SetCurrentSourceRow(2);
  EXPECT_EQ(q_->FieldByName("code").AsString(), "C");
}

TEST(FormatFloatTest, Patterns) {
  // Sections split by semicolons serve positive, negative and zero values, and the negative
  // section brings its own sign, so -3 gives (3.00). A value that rounds to zero loses its minus,
  // as -0.004 does. 2.675 gives 2.68 although the nearest double lies just below the half.
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 12.5, "12.50"},     {"0.00", -0.004, "0.00"},      {"0.00", 2.675, "2.68"},
      {"#", 0, ""},                {"#", 42.6, "43"},              {"#", -7, "-7"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},                   {"#,##0", -1234, "-1,234"},
      {"0.##", 3.1, "3.1"},        {"0.##", 3, "3"},               {"#.##", 0.5, ".5"},
      {"¥0.00元", 8, "¥8.00元"},   {"0.00;(0.00);零", -3, "(3.00)"}, {"0.00;(0.00);零", 0, "零"},
      {"000", 7, "007"},          {"0.00", 0.995, "1.00"},        {"#,##0.00", 999.999, "1,000.00"},
      {"0.00", 1e-20, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), QString::fromUtf8(c.text)) << c.format << " " << c.value;
}

TEST_F(GridTest, DisplayFormatsShowInCellsAndFooters) {
  grid_.ColumnRef(3).displayFormat = "0.00";
  grid_.ColumnRef(3).footerKind = FooterKind::Sum;
  // The format applies to numeric values only, so the stored text 9 does not become 9.00.
  grid_.ColumnRef(2).displayFormat = "0.00";  // text columns keep their text
  EXPECT_EQ(grid_.Model()->DisplayText(0, 3), "12.50");
  EXPECT_EQ(grid_.Model()->DisplayText(0, 2), "9");
  EXPECT_EQ(grid_.FooterText(3), "12.80");
}

TEST_F(GridTest, TickColumnsShowCheckBoxesNotTheirText) {
  conn_.ExecScript("CREATE TABLE ticks (v TEXT); INSERT INTO ticks VALUES ('1'); INSERT INTO ticks VALUES ('0');"
                   "INSERT INTO ticks VALUES ('√'); INSERT INTO ticks VALUES ('');");
  Query q(conn_);
  // Ordering by rowid keeps the order of insertion, which the expected states follow: "1" and "√"
  // are ticked, "0" and the empty text are not.
  q.SetSQL("SELECT v FROM ticks ORDER BY rowid").Open();
  DataGrid g;
  g.SetColumns({Ticked(Col("v", "虚"))});
  g.SetQuery(&q);
  const Qt::CheckState want[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked};
  for (int r = 0; r < 4; ++r) {
    const QModelIndex i = g.Model()->index(r, 0);
    EXPECT_EQ(i.data(Qt::CheckStateRole).value<Qt::CheckState>(), want[r]) << r;
    EXPECT_FALSE(i.data(Qt::DisplayRole).isValid()) << r;  // no "0" or "√" beside the box
  }
  EXPECT_EQ(g.Model()->DisplayText(2, 0), "√");  // exports keep the stored text
}

TEST_F(GridTest, DropDownsOpenOverTheFormBelowTheirBox) {
  Form form;
  form.resize(600, 400);
  auto* box = new QLineEdit(&form);
  box->setGeometry(20, 300, 120, 24);
  DataGrid* list = NewDataGrid(&form, "GridEh_list", q_.get(), {Col("code", "编号"), Col("name", "名称")});
  list->hide();
  form.show();
  // The box ends at 324, so a list 200 high would reach 524 in a form 400 high. It opens above
  // instead, from 100 to 300.
  ShowDropDown(list, box, 200);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->height(), 200);
  EXPECT_GE(list->width(), 160);
  EXPECT_EQ(list->x(), 20);
  EXPECT_EQ(list->y() + list->height(), 300);  // no room below: it opens above the box
  box->move(550, 40);
  ShowDropDown(list, box, 200);
  // The box now ends at 40 + 24 = 64, and the list fits below it down to 264. Starting at x = 550,
  // a list at least 160 wide would pass the form's edge at 600, so it is shifted left.
  EXPECT_EQ(list->y(), 64);
  EXPECT_EQ(list->x() + list->width(), 600);  // moved left to stay inside the form
  EXPECT_EQ(form.size(), QSize(600, 400));
}

TEST_F(GridTest, MultiLineTitlesShareTheirUpperCells) {
  grid_.ColumnRef(1).title = "库存|名称";
  grid_.ColumnRef(2).title = "库存|数量";
  grid_.ApplyColumns();
  grid_.show();
  const int oneLine = grid_.horizontalHeader()->sizeHint().height();
  grid_.SetMultiLineTitles(true);
  EXPECT_GT(grid_.horizontalHeader()->sizeHint().height(), oneLine);
  // Gives the header the height its two-line titles ask for, so the cell rectangles below are
  // measured at that height.
  grid_.horizontalHeader()->resize(grid_.horizontalHeader()->width(), grid_.horizontalHeader()->sizeHint().height());
  const int h = grid_.horizontalHeader()->height();

  // The arguments are the logical column and the title level, with level 0 at the top.
  QRect top = grid_.TitleCellRect(1, 0);
  EXPECT_EQ(top, grid_.TitleCellRect(2, 0));  // "库存" spans both columns
  EXPECT_EQ(top.left(), grid_.columnViewportPosition(1));
  // QRect::right() is one less than left plus width, so 1 is added before comparing with the
  // column's end.
  EXPECT_EQ(top.right() + 1, grid_.columnViewportPosition(2) + grid_.columnWidth(2));
  EXPECT_EQ(grid_.TitleCellRect(1, 1).width(), grid_.columnWidth(1));
  EXPECT_EQ(grid_.TitleCellRect(0, 0).height(), h);  // a one-level title fills the header
  EXPECT_TRUE(grid_.TitleCellRect(0, 1).isEmpty());

  // Moving qty to the front makes the order qty, code, name, price. Sharing depends on columns
  // standing side by side as shown, not on their logical indexes.
  grid_.horizontalHeader()->moveSection(2, 0);  // apart, they no longer share
  EXPECT_EQ(grid_.TitleCellRect(2, 0).width(), grid_.columnWidth(2));
  EXPECT_FALSE(grid_.grab().isNull());
}

TEST_F(GridTest, FrozenColumnsStayWhileTheRestScrolls) {
  // Four columns of 100 need 400 in a grid 220 wide, which makes sure there is something to
  // scroll.
  grid_.resize(220, 200);
  for (int i = 0; i < 4; ++i) grid_.ColumnRef(i).width = 100;
  grid_.ApplyColumns();
  grid_.show();
  grid_.selectRow(1);
  grid_.SetFrozenColumns(1);
  ASSERT_TRUE(grid_.FrozenView()->isVisible());
  EXPECT_EQ(grid_.FrozenView()->width(), 100);
  EXPECT_FALSE(grid_.FrozenView()->isColumnHidden(0));
  EXPECT_TRUE(grid_.FrozenView()->isColumnHidden(1));
  grid_.horizontalScrollBar()->setValue(grid_.horizontalScrollBar()->maximum());
  // Without a real scroll offset the position checks that follow would prove nothing, so the test
  // stops here.
  ASSERT_GT(grid_.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(grid_.ColumnDrawX(0), 0);
  EXPECT_LT(grid_.ColumnDrawX(1), 100);  // scrolled under the frozen column
  EXPECT_EQ(grid_.CurrentSourceRow(), 1);
  // The row was selected before the column was frozen, and the frozen view must show that
  // selection too.
  EXPECT_TRUE(grid_.FrozenView()->selectionModel()->isRowSelected(1, {}));

  // The number of frozen columns counts from the left as shown, so qty takes the frozen place and
  // code scrolls with the rest.
  grid_.horizontalHeader()->moveSection(2, 0);  // the frozen place follows the display order
  EXPECT_FALSE(grid_.FrozenView()->isColumnHidden(2));
  EXPECT_TRUE(grid_.FrozenView()->isColumnHidden(0));
  grid_.SetFrozenColumns(0);
  EXPECT_FALSE(grid_.FrozenView()->isVisible());
}
