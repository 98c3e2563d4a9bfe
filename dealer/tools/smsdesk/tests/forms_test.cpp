#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QApplication>

#include "dealer/password_dialogs.h"
#include "dealer/session.h"
#include "gateway_fixture.h"
#include "smsdesk/forms.h"
#include "vcl/testing/app.h"
#include "vcl/testing/click.h"
#include "vcl/testing/workbooks.h"

namespace {

using smsgateway::testing::GatewayServer;
using vcl::MsgResult;

// The local database, an account set with customers on SQLite, and the gateway stand-in,
// with a logged-in user: what the windows need.
class SmsdeskForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid() && gateway_.running());
    settings_.gatewayAddress = QString::fromStdString(gateway_.serviceAddress());
    settings_.recipientEngine = "SQLite";
    settings_.recipientDataFolder = dir_.path();
    smsdesk::UseSettings(settings_);
    smsdesk::OpenLocalDatabase(conn_, dir_.filePath("smsdesk"), settings_);
    ASSERT_TRUE(smsdesk::LogIn(conn_, "admin", "admin"));
    gateway_.gateway().AddAccount({"8001", "shop", "pw", 100});
    ASSERT_TRUE(smsdesk::SaveAccount(conn_, {0, "8001", "shop", "pw"}));

    vcl::Connection set;
    set.Open({.engine = vcl::Engine::SQLite, .database = dir_.filePath("dezez4i.db")});
    set.Exec("create table CustomerMember (khmc text, lxdh text)");
    set.Exec("insert into CustomerMember values ('城东汽修厂', '13900000001'), ('李四', '15900000002'), "
             "('坏号码', '12345')");
  }
  // Picks both customers of the account set through the recipient picker.
  void PickFromAccountSet(smsdesk::TForm_info_send& send) {
    smsdesk::TForm_info_select_mob picker(conn_, &send);
    picker.show();
    picker.fwqmc->setText("(local)");
    picker.dlyhm->setText("sa");
    picker.rjbb->setEditText("Sorvane汽车4S软件V12");
    emit picker.rjbb->textActivated("Sorvane汽车4S软件V12");
    EXPECT_EQ(picker.bdmc->text(), "CustomerMember");
    picker.Btn_szClick();
    picker.Btn_searchClick();
    EXPECT_EQ(answers_.Texts().last(), "连接测试并获取号码后，再查询");
    picker.Btn_ljClick();
    ASSERT_TRUE(picker.Connected());
    ASSERT_EQ(picker.mobname->count(), 2);
    EXPECT_EQ(picker.L_num->text(), "[2]个");
    picker.Btn_allClick();
    EXPECT_EQ(picker.Btn_all->text(), "全清");
    picker.Btn_selectClick();
  }

  vcl::ScopedMessageAnswers answers_;
  QTemporaryDir dir_;
  GatewayServer gateway_;
  smsdesk::Settings settings_;
  vcl::Connection conn_;
};

TEST_F(SmsdeskForms, PickedRecipientsAreSentAndTheLogShowsThem) {
  smsdesk::TForm_info_send send(conn_);
  EXPECT_EQ(send.panel->EditPassword->text(), "pw");
  PickFromAccountSet(send);
  EXPECT_EQ(send.mob->toPlainText(), "13900000001;15900000002");
  send.info->setPlainText("您好 abc");
  EXPECT_EQ(send.L_num->text(), "字数:6");
  bool progressDuringCall = false;
  send.beforeCall = [&] { progressDuringCall = send.ProgressShown(); };
  send.Btn_sendClick();
  EXPECT_TRUE(progressDuringCall);
  EXPECT_FALSE(send.ProgressShown());
  EXPECT_EQ(answers_.Texts().last(), "短信发送成功");
  EXPECT_TRUE(send.mob->toPlainText().isEmpty());
  EXPECT_TRUE(send.Btn_send->isEnabled());
  EXPECT_FALSE(send.Btn_resetsend->isEnabled());
  ASSERT_EQ(gateway_.gateway().Sent().size(), 1u);
  EXPECT_EQ(gateway_.gateway().Sent()[0].phones, "13900000001;15900000002");

  // The second send takes its numbers from a workbook.
  const QString book = dir_.filePath("numbers.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(book, {{"Sheet1", {{"手机号码"}, {"13900000003"}, {"13900000004"}}}}));
  smsdesk::TForm_sjwh_info_excel excel(&send);
  excel.chooseFile = [&] { return book; };
  excel.Btn_chooseClick();
  excel.BitBtn3Click();
  EXPECT_EQ(send.mob->toPlainText(), "13900000003,13900000004");
  EXPECT_EQ(answers_.Texts().last(), "导入成功     ");
  send.info->setPlainText("第二条");
  const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!shots.isEmpty()) send.grab().save(shots + "/smsdesk_send.png");
  send.Btn_sendClick();
  ASSERT_EQ(gateway_.gateway().Sent().size(), 2u);

  smsdesk::TForm_info_search search(conn_);
  search.Btn_searchClick();
  ASSERT_EQ(search.Rows().size(), 2u);
  EXPECT_EQ(search.grid->item(0, 0)->text(), "13900000003,13900000004");
  EXPECT_EQ(search.grid->item(1, 0)->text(), "13900000001;15900000002");
  EXPECT_EQ(search.grid->item(1, 2)->text(), "admin");
  EXPECT_EQ(search.grid->item(2, 0)->text(), "合计");
  EXPECT_EQ(search.Rows()[0].num, 2);
  EXPECT_EQ(search.Rows()[1].num, 2);
  if (!shots.isEmpty()) {
    search.show();
    search.grab().save(shots + "/smsdesk_log.png");
  }

  // The detail window shows the current row, the time without a leading zero in the hour.
  conn_.Exec("update Information set oper_time = '2026-03-08 09:05:07'");
  search.Btn_searchClick();
  QString detail;
  search.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_info_showinfo&>(d);
    detail = f.windowTitle() + "|" + f.mob->toPlainText() + "|" + f.info->toPlainText() + "|" + f.oper_time->text();
  };
  search.But_1Click();
  EXPECT_EQ(detail, "短信内容(明细)|13900000003,13900000004|第二条|2026-03-08 9:05:07");

  // Deleting the last row moves to the new last row.
  search.grid->selectRow(1);
  answers_.Push(MsgResult::Yes);
  search.But_3Click();
  ASSERT_EQ(search.Rows().size(), 1u);
  EXPECT_EQ(search.grid->currentRow(), 0);
}

TEST_F(SmsdeskForms, ARefusedSendShowsTheGatewaysMessageKeepsTheBoxesAndLogsNothing) {
  smsdesk::TForm_info_send send(conn_);
  send.mob->setPlainText("13900000001");
  send.info->setPlainText("hello");
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kFaild, .message = "余额不足"});
  send.Btn_sendClick();
  EXPECT_EQ(answers_.Texts().last(), "短信发送失败：余额不足");
  EXPECT_EQ(answers_.Shown().back().icon, vcl::MsgIcon::Error);
  EXPECT_FALSE(send.ProgressShown());
  EXPECT_EQ(send.mob->toPlainText(), "13900000001");
  EXPECT_EQ(send.info->toPlainText(), "hello");
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
  EXPECT_FALSE(send.Btn_send->isEnabled());  // back through "重新发送"
  send.Btn_resetsendClick();
  EXPECT_TRUE(send.Btn_send->isEnabled());

  // A failed call ends the same way, through the program's error box.
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kHttp, .status = 503});
  EXPECT_THROW(send.Btn_sendClick(), dealer::sms::GatewayError);
  EXPECT_FALSE(send.ProgressShown());
  EXPECT_EQ(send.mob->toPlainText(), "13900000001");
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
}

// The sent log cannot be written (the table refuses rows): nothing goes out, the boxes keep
// their texts, and once the log can be written the text goes out once and is logged once.
TEST_F(SmsdeskForms, ASendThatCannotBeLoggedDoesNotGoOut) {
  conn_.Exec("create trigger no_log before insert on Information begin select raise(abort, 'disk full'); end");
  smsdesk::TForm_info_send send(conn_);
  send.show();
  QTest::keyClicks(send.mob, "13900000001");
  QTest::keyClicks(send.info, "hello");
  EXPECT_THROW(QTest::mouseClick(send.Btn_send, Qt::LeftButton), vcl::DbError);
  EXPECT_TRUE(gateway_.gateway().Sent().empty()) << "a text went out that the log does not hold";
  EXPECT_FALSE(send.ProgressShown());
  EXPECT_EQ(send.mob->toPlainText(), "13900000001");
  EXPECT_EQ(send.info->toPlainText(), "hello");

  conn_.Exec("drop trigger no_log");
  QTest::mouseClick(send.Btn_resetsend, Qt::LeftButton);
  QTest::mouseClick(send.Btn_send, Qt::LeftButton);
  EXPECT_EQ(answers_.Texts().last(), "短信发送成功");
  EXPECT_EQ(gateway_.gateway().Sent().size(), 1u);
  const std::vector<smsdesk::LogRow> log = smsdesk::QueryLog(conn_, {});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].mob, "13900000001");
  EXPECT_EQ(log[0].info, "hello");
}

// The gateway took the text, and then the log row is refused at the commit (as by a full
// disk): the text is out, so the clerk is told that it went and that the log lacks it, and
// the form is done with it; a clerk who read a plain error would send it again.
TEST_F(SmsdeskForms, ATextThatWentOutButCouldNotBeLoggedIsToldAsSent) {
  conn_.Exec("create table log_rule (id integer primary key)");
  conn_.Exec("alter table Information add column rule integer references log_rule (id) deferrable initially deferred");
  conn_.Exec("create trigger log_rule_broken after insert on Information begin "
             "update Information set rule = 1 where id = new.id; end");
  smsdesk::TForm_info_send send(conn_);
  send.show();
  QTest::keyClicks(send.mob, "13900000001");
  QTest::keyClicks(send.info, "hello");
  QTest::mouseClick(send.Btn_send, Qt::LeftButton);
  EXPECT_EQ(gateway_.gateway().Sent().size(), 1u);
  ASSERT_FALSE(answers_.Texts().isEmpty());
  EXPECT_TRUE(answers_.Texts().last().startsWith("短信已发送，但发送记录未能保存")) << answers_.Texts().last().toStdString();
  EXPECT_EQ(answers_.Shown().back().icon, vcl::MsgIcon::Warning);
  EXPECT_FALSE(send.ProgressShown());
  EXPECT_EQ(send.mob->toPlainText(), "");
  EXPECT_EQ(send.info->toPlainText(), "");
  EXPECT_TRUE(send.Btn_send->isEnabled());
  EXPECT_FALSE(send.Btn_resetsend->isEnabled());
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
  EXPECT_FALSE(conn_.InTransaction());
}

TEST_F(SmsdeskForms, TheChecksStopASendBeforeTheGateway) {
  smsdesk::TForm_info_send send(conn_);
  struct Case {
    QString userId, mob, info;
    std::vector<MsgResult> answers;
    QString message;
  } cases[] = {
      {"408573", "13900000001 ", "x", {}, "本帐号为测试帐号，每次只能发送一个手机号码"},
      {"8001", "13900000001", "x", {MsgResult::No}, "确认要发送短信吗？"},
      {"8001", "  ", "x", {}, "手机号码不能为空！"},
      {"8001", "13900000001", QString(137, 'a'), {}, "信息内容超过136个字，不能发送！"},
      {"8001", "13900000001", QString(71, 'a'), {MsgResult::Yes, MsgResult::No},
       "信息内容超过70个字，短信数量按2条扣减，是否继续发送？"},
      {"8001 ", "13900000001", "x", {}, "请输入完整的帐号和密码信息！"},
  };
  for (const Case& c : cases) {
    send.panel->EditUserID->setText(c.userId);
    send.panel->EditAccount->setText(c.userId == "408573" ? "plorkent" : "shop");
    send.panel->EditPassword->setText(c.message == "请输入完整的帐号和密码信息！" ? " " : "pw");
    send.mob->setPlainText(c.mob);
    send.info->setPlainText(c.info);
    answers_.Clear();
    for (MsgResult a : c.answers) answers_.Push(a);
    send.Btn_sendClick();
    EXPECT_EQ(answers_.Texts().last(), c.message);
    EXPECT_FALSE(send.ProgressShown());
    send.Btn_resetsendClick();
  }
  EXPECT_TRUE(gateway_.gateway().Sent().empty());
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());

  // The demo account sends to one number; 136 characters go after the question.
  gateway_.gateway().AddAccount({"408573", "plorkent", "pw", 10});
  send.panel->EditUserID->setText("408573");
  send.panel->EditAccount->setText("plorkent");
  send.panel->EditPassword->setText("pw");
  send.mob->setPlainText("13900000001");
  send.info->setPlainText(QString(136, 'a'));
  send.Btn_sendClick();
  EXPECT_EQ(answers_.Texts().last(), "短信发送成功");
  EXPECT_EQ(gateway_.gateway().Sent().size(), 1u);
}

TEST_F(SmsdeskForms, ARecipientSourceThatCannotBeReachedSaysSoAndListsNothing) {
  smsdesk::TForm_info_send send(conn_);
  send.mob->setPlainText("13900000009");
  smsdesk::TForm_info_select_mob picker(conn_, &send);
  picker.show();
  picker.fwqmc->setText("(local)");
  picker.dlyhm->setText("sa");
  picker.sjkmc->setText("nosuchset");
  picker.bdmc->setText("CustomerMember");
  picker.bdzd->setText("lxdh");
  picker.Btn_ljClick();
  EXPECT_FALSE(picker.Connected());
  EXPECT_TRUE(answers_.Texts().last().startsWith("连接失败，请核对填写资料是否正确\n\n"));
  EXPECT_EQ(answers_.Shown().back().caption, "提示");
  EXPECT_EQ(picker.mobname->count(), 0);

  // The settings are checked in screen order before they are saved.
  picker.bdzd->clear();
  picker.Btn_szClick();
  EXPECT_EQ(answers_.Texts().last(), "号码字段不能为空！");
  EXPECT_EQ(conn_.Scalar("select count(*) from InfoConfig").toInt(), 0);
  picker.Btn_selectClick();  // nothing ticked: the numbers are emptied
  EXPECT_TRUE(send.mob->toPlainText().isEmpty());
}

// Typed and clicked as a clerk does: before an edition (or a table and number column) is
// chosen the picker says what to choose instead of querying; a failed connection names what
// it tried and why; a misspelt table is said in the program's words.
TEST_F(SmsdeskForms, ThePickerSaysWhatToChooseAndWhyItCouldNotConnect) {
  smsdesk::TForm_info_send send(conn_);
  smsdesk::TForm_info_select_mob picker(conn_, &send);
  picker.show();
  picker.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
  auto type = [](QWidget* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  };
  type(picker.fwqmc, "(local)");
  type(picker.dlyhm, "sa");
  type(picker.sjkmc, "dezez4i");
  QTest::mouseClick(picker.Btn_lj, Qt::LeftButton);
  EXPECT_EQ(answers_.Texts().last(), "请先选择【软件版本】，或填写【表单名称】");
  EXPECT_FALSE(picker.Connected());
  ASSERT_TRUE(QApplication::focusWidget());
  EXPECT_TRUE(picker.rjbb->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == picker.rjbb)
      << QApplication::focusWidget()->metaObject()->className();
  EXPECT_EQ(picker.mobname->count(), 0);

  // Choosing the edition by keys (down the list to the last one) fills the table and
  // columns; then the numbers come.
  while (picker.rjbb->currentIndex() < picker.rjbb->count() - 1) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(picker.rjbb->currentText(), "Sorvane汽车4S软件V12");
  ASSERT_EQ(picker.bdmc->text(), "CustomerMember");
  QTest::mouseClick(picker.Btn_lj, Qt::LeftButton);
  ASSERT_TRUE(picker.Connected());
  EXPECT_EQ(picker.mobname->count(), 2);

  // The number column emptied after the connection: 查询 says so and keeps the list.
  type(picker.bdzd, "");
  QTest::keyClick(picker.bdzd, Qt::Key_Delete);
  QTest::mouseClick(picker.Btn_search, Qt::LeftButton);
  EXPECT_EQ(answers_.Texts().last(), "请先选择【软件版本】，或填写【号码字段】");
  EXPECT_EQ(QApplication::focusWidget(), picker.bdzd);
  EXPECT_EQ(picker.mobname->count(), 2);

  // A table that is not there.
  type(picker.bdzd, "lxdh");
  type(picker.bdmc, "Kunden");
  QTest::mouseClick(picker.Btn_search, Qt::LeftButton);
  EXPECT_TRUE(answers_.Texts().last().startsWith(
      "无法从数据库【dezez4i】的表单【Kunden】获取号码，请核对【软件版本】、【表单名称】、【号码字段】和【名称字段】。\n\n"))
      << answers_.Texts().last().toStdString();
  EXPECT_EQ(answers_.Shown().back().caption, "错误");

  // A database that is not there: what was tried, then why.
  type(picker.bdmc, "CustomerMember");
  type(picker.sjkmc, "nosuchset");
  QTest::mouseClick(picker.Btn_lj, Qt::LeftButton);
  EXPECT_FALSE(picker.Connected());
  const QString failed = answers_.Texts().last();
  EXPECT_TRUE(failed.startsWith("连接失败，请核对填写资料是否正确\n\n服务器【(local)】，用户【sa】，数据库【nosuchset】：\n"))
      << failed.toStdString();
  EXPECT_TRUE(failed.contains(dir_.filePath("nosuchset.db"))) << failed.toStdString();
}

TEST_F(SmsdeskForms, ADamagedWorkbookGivesAClearErrorAndLeavesTheNumbers) {
  smsdesk::TForm_info_send send(conn_);
  send.mob->setPlainText("13900000001");
  QFile bad(dir_.filePath("bad.xlsx"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("PK\x03\x04 this is not a workbook");
  bad.close();
  smsdesk::TForm_sjwh_info_excel excel(&send);
  excel.chooseFile = [&] { return bad.fileName(); };
  excel.Btn_chooseClick();
  excel.BitBtn3Click();
  EXPECT_TRUE(answers_.Texts().last().startsWith("无法读取Excel文件："));
  EXPECT_EQ(answers_.Shown().back().icon, vcl::MsgIcon::Error);
  EXPECT_EQ(send.mob->toPlainText(), "13900000001");
  EXPECT_EQ(excel.result(), 0);  // still open
}

TEST_F(SmsdeskForms, TheAccountPanelLogsInShowsTheBalanceAndLogsOff) {
  smsdesk::TForm_info_zc zc(conn_);
  smsdesk::AccountPanel& p = *zc.panel;
  p.BtnLoginOffClick();  // logged out: nothing is called
  EXPECT_TRUE(p.MemoLoginReturn->toPlainText().isEmpty());
  EXPECT_TRUE(gateway_.gateway().Requests().empty());

  p.BtnLocateClick();
  EXPECT_EQ(p.MemoLoginReturn->toPlainText(), "状态:连接成功\n剩余条数:100");
  EXPECT_FALSE(p.BtnLogin->isEnabled());
  p.BtnLoginOffClick();
  EXPECT_EQ(p.MemoLoginReturn->toPlainText(), "状态:断开成功");
  EXPECT_TRUE(p.BtnLogin->isEnabled());
  EXPECT_FALSE(p.BtnLocate->isEnabled());

  // A refused login says the gateway's reason under the state.
  p.EditPassword->setText("wrong");
  p.BtnLocateClick();
  EXPECT_EQ(p.MemoLoginReturn->toPlainText(), "状态:连接失败\n原因:帐号或密码错误");
  p.EditPassword->clear();
  p.BtnLoginClick();
  EXPECT_EQ(answers_.Texts().last(), "请输入完整的帐号和密码信息！");
  EXPECT_EQ(answers_.Shown().back().caption, "错误");

  // Saving twice without reopening leaves two rows; a new window shows the second.
  p.EditPassword->setText("new");
  p.BtnSaveClick();
  EXPECT_EQ(conn_.Scalar("select count(*) from InformationNum").toInt(), 1);  // the loaded row, updated
  smsdesk::TForm_info_zc again(conn_);
  EXPECT_EQ(again.panel->EditPassword->text(), "new");
}

TEST_F(SmsdeskForms, LoginChecksTheUserAndTheMainWindowShowsTheSession) {
  smsdesk::AddUser(conn_, {"07", "张三", "pw", "YES", "否", ""});
  smsdesk::TForm_win_user login(conn_);
  QString shownUser, status0, status1;
  login.runMainWindow = [&](smsdesk::TForm_windows& w) {
    w.show();
    shownUser = dealer::Login().CurUserName;
    status0 = w.status[0]->text();
    status1 = w.status[1]->text();
  };
  login.FormShow();
  EXPECT_EQ(login.soft_user->count(), 1);  // 张三; the super user is not listed
  EXPECT_FALSE(login.Btn_dlClick());
  EXPECT_EQ(answers_.Texts().last(), "【用户】不能为空！");
  EXPECT_EQ(answers_.Shown().back().caption, smsdesk::kAppTitle);
  login.soft_user->setEditText("张三");
  EXPECT_FALSE(login.Btn_dlClick());
  EXPECT_EQ(answers_.Texts().last(), "【密码】不能为空！");
  login.soft_pwd->setText("bad");
  EXPECT_FALSE(login.Btn_dlClick());
  EXPECT_EQ(answers_.Texts().last(), "您输入的用户或密码不正确？");
  EXPECT_TRUE(login.soft_pwd->text().isEmpty());
  login.soft_pwd->setText("pw");
  EXPECT_TRUE(login.Btn_dlClick());
  EXPECT_EQ(shownUser, "张三");
  EXPECT_EQ(status1, "[当前用户:张三]");
  EXPECT_TRUE(status0.startsWith("[业务日期] "));
  EXPECT_EQ(smsdesk::StatusDateText(QDate(2026, 3, 8)), "[业务日期] 2026年03月08日  星期天");
  EXPECT_EQ(vcl::MsgTitle(), smsdesk::kMakerName);

  // The menus open their forms; the picture buttons do what their menu items do.
  smsdesk::TForm_windows w(conn_);
  w.show();
  QStringList opened;
  w.runForm = [&](QDialog& d) {
    opened << (d.objectName().isEmpty() ? d.windowTitle() : d.objectName());
    if (auto* lock = qobject_cast<dealer::TForm_sjwh_lock*>(&d)) opened << lock->L_lock->text();
  };
  for (QAction* a : {w.N_users, w.N_password, w.N_lock, w.N_settings, w.N_phrases, w.N_send, w.N_search}) a->trigger();
  for (QPushButton* b : {w.XS_2, w.XS_4, w.XS_1, w.XS_5}) vcl::testing::Click(b);
  EXPECT_EQ(opened, QStringList({"Form_sjwh_xtyh", "修改密码", "锁定系统",
                                 "** 系统处于锁定状态，只能由【张三】解锁 **", "Form_info_zc", "Form_info_commonly",
                                 "Form_info_send", "Form_info_search", "Form_info_zc", "Form_info_commonly",
                                 "Form_info_send", "Form_info_search"}));
}

// In an open menu the number an entry's caption begins with runs that entry: in both menus
// of the main window, opened by their key or by a click on the bar, and in the list
// windows' drop-down menu.
TEST_F(SmsdeskForms, TheNumberTypedInAnOpenMenuRunsTheEntryOfThatNumber) {
  smsdesk::TForm_windows w(conn_);
  QStringList opened;
  w.runForm = [&](QDialog& d) { opened << (d.objectName().isEmpty() ? d.windowTitle() : d.objectName()); };
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto* bar = w.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  const struct {
    QString menu;  // the bar's title, clicked; or opened by Alt+X when empty
    Qt::Key key;
    QString want;
  } cases[] = {
      {"", Qt::Key_3, "锁定系统"},  // 3.锁定系统, not the highlighted first entry
      {"", Qt::Key_2, "修改密码"},
      {"短信管理[I]", Qt::Key_4, "Form_info_search"},
      {"短信管理[I]", Qt::Key_1, "Form_info_zc"},
  };
  for (const auto& c : cases) {
    opened.clear();
    if (c.menu.isEmpty()) {
      QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
    } else {
      QAction* title = nullptr;
      for (QAction* a : bar->actions())
        if (a->text() == c.menu) title = a;
      ASSERT_NE(title, nullptr) << c.menu.toStdString();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    }
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << c.want.toStdString();
    QTest::keyClick(menu, c.key);
    while (QWidget* left = QApplication::activePopupWidget()) left->close();
    EXPECT_EQ(opened, QStringList({c.want}));
  }

  // The drop-down menu of a list window: 1 ticks 精确查询, 2 closes the window.
  smsdesk::TForm_info_search search(conn_);
  search.show();
  search.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&search));
  QToolButton* drop = nullptr;
  for (QToolButton* b : search.findChildren<QToolButton*>())
    if (b->menu() && b->menu()->actions().contains(search.N_exact)) drop = b;
  ASSERT_NE(drop, nullptr);
  for (Qt::Key key : {Qt::Key_1, Qt::Key_2}) {
    bool typed = false;
    // The button's menu runs its own loop while it is open: the key goes in from there.
    QTimer::singleShot(0, &search, [&typed, key] {
      if (QWidget* menu = QApplication::activePopupWidget()) {
        QTest::keyClick(menu, key);
        typed = true;
      }
      while (QWidget* left = QApplication::activePopupWidget()) left->close();
    });
    QTest::mouseClick(drop, Qt::LeftButton);
    EXPECT_TRUE(typed) << "no menu open for key " << key;
  }
  EXPECT_TRUE(search.N_exact->isChecked());
  EXPECT_FALSE(search.isVisible());
}

// Numbers handed over on the command line reach the main window through the login; once
// the window is up, the send form opens with them in its numbers box, and only once.
TEST_F(SmsdeskForms, HandedNumbersOpenTheSendFormOnceAfterTheLogin) {
  smsdesk::AddUser(conn_, {"07", "张三", "pw", "YES", "否", ""});
  smsdesk::TForm_win_user login(conn_);
  login.handedNumbers = "13800000001,13900000002";
  QString passed;
  login.runMainWindow = [&](smsdesk::TForm_windows& w) { passed = w.handedNumbers; };
  login.soft_user->setEditText("张三");
  login.soft_pwd->setText("pw");
  ASSERT_TRUE(login.Btn_dlClick());
  EXPECT_EQ(passed, "13800000001,13900000002");

  smsdesk::TForm_windows w(conn_);
  w.handedNumbers = passed;
  QStringList opened;
  w.runForm = [&](QDialog& d) {
    if (auto* send = qobject_cast<smsdesk::TForm_info_send*>(&d)) opened << send->mob->toPlainText();
  };
  w.show();
  EXPECT_TRUE(opened.isEmpty());  // not before the window is up
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, QStringList({"13800000001,13900000002"}));
  w.hide();
  w.show();
  QCoreApplication::processEvents();
  w.N_send->trigger();  // the menu opens it empty, as ever
  EXPECT_EQ(opened, QStringList({"13800000001,13900000002", ""}));
}

TEST_F(SmsdeskForms, UsersFormAddsReenablesAndProtectsTheSuperUser) {
  dealer::MutableLogin().CurSuperFlag = "*Y*";
  smsdesk::TForm_sjwh_xtyh users(conn_);
  ASSERT_EQ(users.Rows().size(), 1u);  // the super user, shown to a super user
  users.Btn_delClick();                 // and never deleted
  EXPECT_EQ(users.Rows().size(), 1u);
  EXPECT_TRUE(answers_.Shown().empty());

  QString opened;
  users.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_sjwh_xtyh_addedit&>(d);
    opened = f.windowTitle();
    f.DM->setText("05");
    f.MC->setText("王五");
    f.MM->setText("pw5");
    f.C_syxt->setChecked(true);
    f.Btn_saveClick();
  };
  users.Btn_addClick();
  EXPECT_EQ(opened, "新增用户");
  ASSERT_EQ(users.Rows().size(), 2u);
  EXPECT_EQ(users.Rows()[1].SYXT_YESNO, "NO");

  // Adding the name again offers the old user back, with the old password.
  users.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_sjwh_xtyh_addedit&>(d);
    f.DM->setText("06");
    f.MC->setText("王五");
    f.MM->setText("other");
    answers_.Push(MsgResult::Yes);
    f.Btn_saveClick();
  };
  users.Btn_addClick();
  EXPECT_EQ(answers_.Texts().last(), "姓名[王五]以前被用过，是否重新启用此用户？");
  ASSERT_EQ(users.Rows().size(), 2u);
  EXPECT_TRUE(smsdesk::LogIn(conn_, "王五", "pw5"));
  EXPECT_EQ(dealer::Login().CurOperNo, "05");

  // Two enabled users cannot share a name.
  users.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_sjwh_xtyh_addedit&>(d);
    f.DM->setText("08");
    f.MC->setText("王五");
    f.MM->setText("x");
    EXPECT_FALSE(f.Btn_saveClick());
  };
  users.Btn_addClick();
  EXPECT_EQ(answers_.Texts().last(), "此姓名的用户己存在，请重新输入！");

  users.SetCurrentRow(1);
  answers_.Push(MsgResult::Yes);
  users.Btn_delClick();
  EXPECT_EQ(users.Rows().size(), 1u);
}

TEST_F(SmsdeskForms, PhrasesAreKeptAndPickedIntoTheText) {
  smsdesk::TForm_info_commonly list(conn_);
  list.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_info_commonly_ae&>(d);
    f.BitBtn1Click();
    EXPECT_EQ(answers_.Texts().last(), "【标题/名称】不能为空！");
    for (auto [title, text] : {std::pair{"保养提醒", "您的爱车该保养了"}, std::pair{"节日问候", "新年快乐"}}) {
      f.bt->setText(title);
      f.nr->setPlainText(text);
      f.BitBtn1Click();
      EXPECT_TRUE(f.bt->text().isEmpty());  // adding stays open for the next one
    }
  };
  list.But_1Click();
  ASSERT_EQ(list.Rows().size(), 2u);
  EXPECT_EQ(list.grid->item(2, 1)->text(), "2");  // the footer counts the rows
  // Enter in the grid edits the current phrase.
  QString edited;
  list.runForm = [&](QDialog& d) { edited = d.windowTitle() + ":" + static_cast<smsdesk::TForm_info_commonly_ae&>(d).bt->text(); };
  list.show();
  list.grid->selectRow(1);
  list.grid->setFocus();
  QTest::keyClick(list.grid, Qt::Key_Return);
  EXPECT_EQ(edited, "预设短信内容(修改):节日问候");

  smsdesk::TForm_info_send send(conn_);
  smsdesk::TForm_info_select_commonly picker(conn_, &send);
  picker.show();
  picker.bt->setFocus();
  QTest::keyClicks(picker.bt, "j r");  // a blank is not taken
  EXPECT_EQ(picker.bt->text(), "jr");
  ASSERT_EQ(picker.Rows().size(), 1u);
  QTest::keyClick(picker.bt, Qt::Key_Return);
  EXPECT_EQ(send.info->toPlainText(), "新年快乐");
  EXPECT_EQ(picker.result(), QDialog::Accepted);
}

}  // namespace
