/*
 * Runs the backup form against an account set on each engine, then checks the file it leaves, the
 * message boxes it shows and the contents of the target folder. The fixture names the database and
 * adds one recognisable company row, so a backup can be traced to its source. Tests that press the
 * backup button first create the scoped answers object, which collects the message texts they
 * compare. The folder picker is tested on its own, without a database.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "dealer/testing/core_fixture.h"
#include "dealer/backup.h"
#include "dealer/backup_form.h"
#include "vcl/forms.h"

namespace {

using dealer::TForm_xtgl_backdata;

// Fixed head of the failure message. The tests append the specific reason to it and compare the
// whole text, line breaks included.
const QString kFailed =
    "备份失败，请检查以下几个原因：\r\r    1.请检查您输入的路径是否正确。\r\r    2.请检查您备份到的文件夹是否存在。";

class BackupTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    // This name becomes the stem of the proposed file name, so it has to be set before a form is
    // built.
    dealer::MutableLogin().CurDbName = "dezez4i";
    // Inserted last, so the "order by id desc limit 1" in ReadBack finds this row even if the set
    // already holds a company row.
    conn_->Exec("insert into CompanyInfo (gsmc) values ('备份行')");
  }
  // What the engine's own tool reads from the file.
  QString ReadBack(const QString& file) {
    QProcess p;
    // The two tools prove different things: sqlite3 queries the copy and returns the row's value,
    // while pg_restore --list returns just the archive's table of contents. That is why the
    // PostgreSQL branch of the test looks for a TABLE DATA entry and not for the text.
    if (GetParam() == vcl::Engine::SQLite) p.start("sqlite3", {file, "select gsmc from CompanyInfo order by id desc limit 1"});
    else p.start("pg_restore", {"--list", file});
    // False if the tool could not be started or is still running after 60 seconds, so a machine
    // without sqlite3 or pg_restore fails here.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // Each test has its own fixture object and so starts with an empty folder, which the file counts
  // rely on.
  QTemporaryDir dir_;
};

TEST_P(BackupTest, TheFormWritesAFileTheEnginesToolOpens) {
  vcl::ScopedMessageAnswers answers;
  const QDateTime at(QDate(2026, 3, 1), QTime(9, 8, 7));
  const QString ext = GetParam() == vcl::Engine::SQLite ? ".db" : ".dump";
  EXPECT_EQ(dealer::BackupExtension(GetParam()), ext);
  TForm_xtgl_backdata f(*conn_, at);
  // With both the constructor's time and this clock fixed, the later backups fall in the same
  // second and their names must collide.
  f.now = [at] { return at; };
  EXPECT_EQ(f.dataname->text(), "dezez4i_2026-03-01 09.08.07" + ext);
  f.datapath->setText(dir_.path());
  // Leaving the path field adds the trailing slash; setText alone does not run that step.
  f.datapathExit();
  EXPECT_EQ(f.datapath->text(), dir_.path() + "/");
  ASSERT_TRUE(f.xpBitBtn1Click());
  const QString file = dir_.filePath("dezez4i_2026-03-01 09.08.07" + ext);
  // The box names the file written, and tells rather than asks.
  EXPECT_EQ(answers.Texts(), QStringList{"数据库备份成功，请保管好备份的数据！\n\n备份文件：" + QDir::toNativeSeparators(file)});
  EXPECT_EQ(answers.Shown().at(0).icon, vcl::MsgIcon::Information);
  const QString listed = ReadBack(file);
  if (GetParam() == vcl::Engine::SQLite) EXPECT_EQ(listed.trimmed(), "备份行");
  else EXPECT_TRUE(listed.contains("TABLE DATA public companyinfo")) << listed.toStdString();
  // Hidden entries are counted too, so a leftover with a leading dot would raise the count above
  // 1.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

  // Two more backups in the same second take the next counters; the first file is kept.
  const qint64 size = QFileInfo(file).size();
  for (const char* counter : {"_2", "_3"}) {
    answers.Clear();
    ASSERT_TRUE(f.xpBitBtn1Click()) << answers.Texts().join("|").toStdString();
    EXPECT_EQ(f.dataname->text(), "dezez4i_2026-03-01 09.08.07" + QString(counter) + ext);
    EXPECT_EQ(answers.Texts(), QStringList{"数据库备份成功，请保管好备份的数据！\n\n备份文件：" +
                                           QDir::toNativeSeparators(dir_.filePath(f.dataname->text()))});
    EXPECT_GT(QFileInfo(dir_.filePath(f.dataname->text())).size(), 0);
  }
  EXPECT_EQ(QFileInfo(file).size(), size);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
  // The name a file of which is there already is passed over.
  EXPECT_EQ(dealer::BackupFilePath(dir_.path(), "dezez4i", at, GetParam()),
            dir_.filePath("dezez4i_2026-03-01 09.08.07_4" + ext));
}

TEST_P(BackupTest, BadFoldersGetTheirMessageAndNoFile) {
  vcl::ScopedMessageAnswers answers;
  TForm_xtgl_backdata f(*conn_, QDateTime::currentDateTime());
  struct Case {
    QString path;
    QString message;
  };
  // The path is given with a slash but the expected reason names the folder without one, so the
  // form must drop it before reporting.
  const QString missing = dir_.filePath("nowhere") + "/";
  const Case cases[] = {
      {"", "请正确选择备份路径，此项不能为空！"},
      {"C:", "您输入的备份路径不正确，请重新输入！"},
      {missing, kFailed + "\r\r失败原因：备份文件夹不存在：" + dir_.filePath("nowhere")},
  };
  for (const Case& c : cases) {
    answers.Clear();
    // datapathExit is not called here, so the button has to judge the raw text by itself.
    f.datapath->setText(c.path);
    EXPECT_FALSE(f.xpBitBtn1Click()) << c.path.toStdString();
    EXPECT_EQ(answers.Texts(), QStringList{c.message}) << c.path.toStdString();
  }
  EXPECT_FALSE(QDir(missing).exists());
  if (geteuid() != 0) {  // root writes into read-only folders
    const QString ro = dir_.filePath("ro");
    QDir().mkpath(ro);
    // Read and execute without write: the folder can still be entered and listed, which the
    // isEmpty check needs, but no file can be created in it.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    f.datapath->setText(ro + "/");
    answers.Clear();
    EXPECT_FALSE(f.xpBitBtn1Click());
    EXPECT_EQ(answers.Texts(), QStringList{kFailed + "\r\r失败原因：备份文件夹没有写入权限：" + ro});
    EXPECT_TRUE(QDir(ro).isEmpty());
  }
  // An empty path is refused by the button but replaced by the default folder when the field is
  // left.
  f.datapath->clear();
  f.datapathExit();
  EXPECT_EQ(f.datapath->text(), dealer::DefaultBackupFolder() + "/");
}

TEST_P(BackupTest, TheSetsBackupFolderIsMadeByTheFirstBackup) {
  // A fresh installation has no backup folder yet: the form opens on it, and the first
  // 开始备份 makes it rather than failing on it (and putting the same folder back).
  vcl::ScopedMessageAnswers answers;
  // Neither "data" nor "BackUp" exists yet, so the whole chain of folders has to be made.
  const QString own = dir_.filePath("data/BackUp");
  dealer::MutableParams().cs_bf_path = own;
  TForm_xtgl_backdata f(*conn_, QDateTime::currentDateTime());
  f.show();
  EXPECT_EQ(f.datapath->text(), own + "/");
  QTest::mouseClick(f.xpBitBtn1, Qt::LeftButton);
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().at(0).startsWith("数据库备份成功")) << answers.Texts().at(0).toStdString();
  const QStringList written = QDir(own).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written.at(0), f.dataname->text());

  // A folder typed that is not there is still refused, and not made.
  answers.Clear();
  const QString typed = dir_.filePath("typo");
  f.datapath->setFocus();
  // Ctrl+A selects the present path, so the typed keys replace it instead of being added to it.
  QTest::keyClick(f.datapath, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f.datapath, typed + "/");
  QTest::mouseClick(f.xpBitBtn1, Qt::LeftButton);
  EXPECT_EQ(answers.Texts(), QStringList{kFailed + "\r\r失败原因：备份文件夹不存在：" + typed});
  EXPECT_FALSE(QDir(typed).exists());
  // The parameters outlive this test; a later form would otherwise open on a path inside the
  // deleted temporary folder.
  dealer::MutableParams().cs_bf_path.clear();
}

TEST(FolderPicker, GivesTheChosenFolderWithOneSlash) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("a/b"));
  dealer::TForm_xtgl_folder picker(dir.filePath("a/b"));
  EXPECT_EQ(picker.SelectedPath(), dir.filePath("a/b") + "/");
  picker.BitBtn1Click();
  EXPECT_EQ(picker.Chosen(), dir.filePath("a/b") + "/");
  // The root already ends in a slash; adding another without looking would give "//".
  picker.SetPath("/");
  EXPECT_EQ(picker.SelectedPath(), "/");
  picker.SetPath(dir.filePath("a/missing/deeper"));  // the nearest folder that exists
  EXPECT_EQ(picker.SelectedPath(), dir.filePath("a") + "/");
}

// Runs each BackupTest case once per engine; the FolderPicker test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, BackupTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
