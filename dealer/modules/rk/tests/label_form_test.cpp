// The barcode label window: counts typed into the lists, exported into the label database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "dealer/rk/stock_forms.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

// The label database lives in a directory of its own for each test, so an export in one test
// cannot be seen by the next.
class LabelFormTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // The name ends in .mdb, but Txm opens the file as SQLite.
    SetLabelDatabase(dir_.filePath("TXM.mdb"));
    conn().Exec("insert into Stock (pjbm, pjmc, pjmc_jm, rksl, rksl_tm, lsdj) values "
                "('F-100', '机油滤清器', 'JYLQQ', 10, 0, 4.5), ('B-200', '刹车片', 'SCP', 4, 0, 30)");
    conn().Exec("insert into Storage (car_code, car_bs, gys, gys_jm, rkrq) values ('RK1', '2', '华北配件', 'HBPJ', "
                "'2026-01-05')");
    conn().Exec("insert into StorageList (car_code, car_bs, pjbm, pjmc, rksl) values ('RK1', '2', 'F-100', "
                "'机油滤清器', 6)");
  }
  void TearDown() override {
    // The path is cleared before dir_ is destroyed and its directory removed, so no later test
    // inherits a path to a deleted file.
    SetLabelDatabase({});
    ModuleTest::TearDown();
  }
  static void Key(QWidget* w, Qt::Key key) {
    w->setFocus();
    QTest::keyClick(w, key);
  }
  // Sets the count through the model, as a finished edit would, without opening a cell editor; the
  // column is found by field name, so the grid's column order does not matter.
  static void Type(vcl::DataGrid* g, int row, const QString& value) {
    g->Model()->setData(g->Model()->index(row, g->FindColumn("rksl_tm")), value, Qt::EditRole);
  }
  // Opens a connection of its own for each call, so it sees only what the export has really
  // written to the file.
  QString Txm(const QString& sql) {
    vcl::Connection c;
    c.Open({.engine = vcl::Engine::SQLite, .database = dir_.filePath("TXM.mdb")});
    return c.Scalar(sql).toString();
  }
  QTemporaryDir dir_;
};

// F1 in a search field loads the page's list and F7 in its grid exports it.
TEST_P(LabelFormTest, BothPagesExportReplacingTheLabelTable) {
  TForm_kc_txmdy f;
  f.show();
  f.FormShow();
  Key(f.pjbm, Qt::Key_F1);
  ASSERT_EQ(f.Query_kc_tm.RecordCount(), 2);
  EXPECT_EQ(f.tmjls->text(), "2");
  Type(f.GridEh_kc_tm, 0, "2");  // 刹车片 sorts first
  {
    vcl::ScopedMessageAnswers answers;
    Key(f.GridEh_kc_tm, Qt::Key_F7);
    EXPECT_EQ(answers.Texts(), QStringList{"数据导出成功！"});
  }
  EXPECT_EQ(conn().Scalar("select rksl_tm from Stock where pjbm = 'B-200'").toInt(), 2);
  // A part left at 0 is exported too: F-100 arrives with count 0.
  EXPECT_EQ(Txm("select group_concat(pjbm || ':' || rksl_tm, ',') from TXM"), "B-200:2,F-100:0");

  f.PageControl1->setCurrentIndex(1);
  Key(f.gys, Qt::Key_F1);
  ASSERT_EQ(f.Query_rk_tm.RecordCount(), 1);
  Type(f.GridEh_rk_tm, 0, "6");
  {
    vcl::ScopedMessageAnswers answers;
    Key(f.GridEh_rk_tm, Qt::Key_F7);
  }
  EXPECT_EQ(conn().Scalar("select rksl_tm from StorageList where car_code = 'RK1'").toInt(), 6);
  // The B-200 row of the first export is gone, since the second replaces the table's content. HBPJ
  // comes from the bill's head, as the line was inserted without initials.
  EXPECT_EQ(Txm("select group_concat(pjbm || ':' || rksl_tm || ':' || gys_jm, ',') from TXM"), "F-100:6:HBPJ");
}

TEST_P(LabelFormTest, ReadOnlyFileSaysSoAndKeepsTheTable) {
  TForm_kc_txmdy f;
  f.show();
  f.FormShow();
  // The list must be loaded first, as the export takes its rows from it.
  f.Btn_kc_cxClick();
  {
    vcl::ScopedMessageAnswers answers;
    f.ExportAccess(false);
  }
  QFile::setPermissions(dir_.filePath("TXM.mdb"), QFile::ReadOwner);
  // Root writes read-only files all the same: there a directory in the place of the
  // file's rollback journal keeps any change from being written.
  if (QFile(dir_.filePath("TXM.mdb")).open(QIODevice::ReadWrite)) ASSERT_TRUE(QDir(dir_.path()).mkdir("TXM.mdb-journal"));
  Type(f.GridEh_kc_tm, 0, "9");
  {
    vcl::ScopedMessageAnswers answers;
    f.ExportAccess(false);
    EXPECT_EQ(answers.Texts(), QStringList{"导出Access时数据出错！"});
  }
  EXPECT_EQ(f.windowTitle(), "配件条形码打印");
  // SQLite looks for a journal of this name when it reads the database, so the directory goes
  // before Txm opens the file. Where none was made, rmdir just returns false.
  QDir(dir_.path()).rmdir("TXM.mdb-journal");
  EXPECT_EQ(Txm("select count(*) from TXM"), "2");
}

TEST_P(LabelFormTest, DamagedFileSaysSo) {
  QFile damaged(dir_.filePath("TXM.mdb"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // These bytes lack the header of an SQLite file, so the file exists and opens but is no
  // database.
  damaged.write(QByteArray(4096, 'x'));
  damaged.close();
  TForm_kc_txmdy f;
  f.show();
  f.FormShow();
  f.Btn_kc_cxClick();
  vcl::ScopedMessageAnswers answers;
  f.ExportAccess(false);
  EXPECT_EQ(answers.Texts(), QStringList{"导出Access时数据出错！"});
  // The unchanged size shows that the failed export neither emptied the file nor wrote a new
  // database over it.
  EXPECT_EQ(QFile(dir_.filePath("TXM.mdb")).size(), 4096);
}

INSTANTIATE_TEST_SUITE_P(Engines, LabelFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
