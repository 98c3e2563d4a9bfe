/*
 * Checks the conversion of "label|patterns" filters to Qt's form, then takes one grid through the
 * outcomes of an export by dialog. The answers object stands in for the user: it records each
 * request and hands back the replies pushed beforehand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "vcl/dialogs.h"
#include "vcl/grid.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"

using namespace vcl;

// The patterns after the bar win over those in the label: "*.htm; *.html" in the label ends as
// "*.htm" alone.
TEST(FileDialogTest, FiltersInQtForm) {
  EXPECT_EQ(QtFilter("Microsoft Office Excel 工作簿(*.xls)|*.xls|网页(*.htm; *.html)|*.htm|Excel|*.xls;*.xlsx"),
            "Microsoft Office Excel 工作簿 (*.xls);;网页 (*.htm);;Excel (*.xls *.xlsx)");
}

TEST(FileDialogTest, ExportThroughTheDialog) {
  QTemporaryDir dir;
  vcl::testing::TestDatabase db(Engine::SQLite);
  Connection conn;
  conn.Open(db.Params());
  conn.ExecScript("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');");
  Query q(conn);
  DataGrid grid;
  grid.SetQuery(&q);
  SaveDialog dialog;
  dialog.Filter = "Microsoft Office Excel 工作簿(*.xls)|*.xls|文本文件(*.txt)|*.txt|网页(*.htm; *.html)|*.htm";
  ScopedFileDialogAnswers answers;
  EXPECT_EQ(ExportGridByDialog(grid, dialog), ExportOutcome::NothingToExport);  // closed query
  q.SetSQL("SELECT a FROM t").Open();
  EXPECT_TRUE(answers.Requests().empty());

  // With no answer pushed, the dialog counts as cancelled.
  EXPECT_EQ(ExportGridByDialog(grid, dialog), ExportOutcome::Cancelled);
  ASSERT_EQ(answers.Requests().size(), 1u);
  EXPECT_TRUE(answers.Requests()[0].save);
  EXPECT_EQ(answers.Requests()[0].fileName, "File");

  // Filter numbers start at 1, so 3 is the web page filter.
  answers.Push({true, dir.filePath("page.html"), 3});
  EXPECT_EQ(ExportGridByDialog(grid, dialog), ExportOutcome::Done);
  EXPECT_EQ(dialog.FileName, dir.filePath("page.html.htm"));
  EXPECT_TRUE(QFile::exists(dir.filePath("page.html.htm")));

  // Only three filters exist, so 9 matches no format.
  answers.Push({true, dir.filePath("x"), 9});
  EXPECT_EQ(ExportGridByDialog(grid, dialog), ExportOutcome::UnknownFormat);
  answers.Push({true, dir.filePath("missing/x"), 2});
  EXPECT_EQ(ExportGridByDialog(grid, dialog), ExportOutcome::Failed);
}
