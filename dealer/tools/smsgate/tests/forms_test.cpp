// smsgate's window and gateway parameters form, headless, against the gateway stand-in and
// an account set opened through "KVZDBConnect.ini" on each engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "dealer/dealerdesk.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "gateway_fixture.h"
#include "smsgate/gateway_params.h"
#include "smsgate/main_form.h"
#include "smsgate/params_form.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "win/testing/wait.h"
#include "win/tray.h"

namespace {

using dealer::smsgate::GatewayAccount;
using dealer::smsgate::TForm_main;
using dealer::smsgate::TForm_sms_cssz;
using vcl::MsgResult;

// This thread's window messages, then Qt's events.
void PumpBoth() {
  win::testing::PumpQueued();
  QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An account set with one due top-up, a settings file that names it, and the gateway.
class SmsGateWindow : public ::testing::TestWithParam<vcl::Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("SUITE_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("SUITE_MACHINE_CONFIG_DIR", dir_.filePath("machine").toUtf8());
    QString server, user, database = "shop";
    vcl::ConnectionParams params;
    if (GetParam() == vcl::Engine::PostgreSQL) {
      auto& cluster = vcl::testing::PgCluster::Shared();
      database = cluster.CreateDatabase("smsgate");
      pgDatabase_ = database;
      params = cluster.Params(database);
      server = cluster.Folder() + ":" + QString::number(cluster.Port());
      user = params.user;
    } else {
      params = {vcl::Engine::SQLite, dir_.filePath("shop.db")};
    }
    params_ = params;
    {
      vcl::Connection setup;
      setup.Open(params);
      dealer::schema::ApplySchema(setup);
      setup.Exec("INSERT INTO CustomerMember (up_dm, kh, khmc, lxdh) VALUES ('M1', 'A001', '京A1', '13800000001')");
      setup.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) "
                 "VALUES ('M1', 100, 20, '2024-05-01', 350, '1')");
      setup.Exec("INSERT INTO RepairParameterPrint (mr_txts_dqby) VALUES ('2')");
    }
    ini_ = dir_.filePath("KVZDBConnect.ini");
    WriteIni(GetParam() == vcl::Engine::PostgreSQL ? "PostgreSQL" : "SQLite", server, user, database);
    gateway_.gateway().AddAccount({"8001", "shop", "pw", 100});
    dealer::sms::GatewaySettings settings;
    settings.serviceAddress = gateway_.serviceAddress();
    settings.timeoutMs = 3000;
    dealer::sms::SetGatewaySettings(settings);
  }
  void TearDown() override {
    form_.reset();
    conn_.Close();
    if (!pgDatabase_.isEmpty()) vcl::testing::PgCluster::Shared().DropDatabase(pgDatabase_);
    dealer::sms::SetGatewaySettings({});
  }
  void WriteIni(const QString& engine, const QString& server, const QString& user, const QString& database) {
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[WYDATA]\r\nEngine=" + engine + "\r\nServerName=" + server + "\r\nUserName=" + user +
             "\r\nPassword=\r\nDataBase=" + database + "\r\n")
                .toUtf8());
  }
  TForm_main& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm_main>(conn_);
      form_->SetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(9, 30, 5)); });
      form_->SetQuitHandler([this] { ++quits_; });
      form_->Timer1->stop();  // ticks come from the tests
    }
    return *form_;
  }
  void Start() { Form().Startup(ini_, dir_.path()); }
  // The gateway account typed into the window's boxes, each clicked first.
  void TypeAccount() {
    for (auto [box, text] : {std::pair{Form().EditUserID, "8001"}, {Form().EditAccount, "shop"}, {Form().EditPassword, "pw"},
                             {Form().EditCompany, "XX"}}) {
      QTest::mouseClick(box, Qt::LeftButton);
      QTest::keyClicks(box, text);
    }
  }
  QString Scalar(const QString& sql) { return conn_.Scalar(sql).toString(); }
  // The account set, with `saved` as its gateway account, out of reach until the returned
  // call: on PostgreSQL the settings name a socket folder the server appears in only then,
  // on SQLite the file comes back then.
  std::function<void()> HideDatabase(const GatewayAccount& saved) {
    {
      vcl::Connection set;
      set.Open(params_);
      dealer::smsgate::SaveAccount(set, "", saved, QDateTime::currentDateTime());
    }
    if (GetParam() == vcl::Engine::PostgreSQL) {
      auto& cluster = vcl::testing::PgCluster::Shared();
      const QString socket = dir_.filePath("pg");
      WriteIni("PostgreSQL", socket + ":" + QString::number(cluster.Port()), params_.user, pgDatabase_);
      return [socket, &cluster] { ASSERT_TRUE(QFile::link(cluster.Folder(), socket)); };
    }
    const QString away = dir_.filePath("shop.db.away");
    EXPECT_TRUE(QFile::rename(params_.database, away));
    return [this, away] { ASSERT_TRUE(QFile::rename(away, params_.database)); };
  }

  QTemporaryDir dir_;
  QString ini_, pgDatabase_;
  vcl::ConnectionParams params_;
  vcl::Connection conn_;
  smsgateway::testing::GatewayServer gateway_;
  std::unique_ptr<TForm_main> form_;
  int quits_ = 0;
};

TEST_P(SmsGateWindow, StartsFromTheSettingsFileAndSendsOnTheTimerWithTheSavedAccount) {
  Start();  // no account row yet: the boxes stay empty (the hints are no text)
  EXPECT_EQ(Form().Account().userId, "");
  EXPECT_EQ(Form().EditUserID->placeholderText(), "输入ID");
  dealer::smsgate::SaveAccount(conn_, "", {"8001", "shop", "pw", "XX汽车"}, QDateTime::currentDateTime());
  form_.reset();
  Start();
  EXPECT_EQ(Form().Account().password, "pw");
  EXPECT_EQ(Form().Account().company, "XX汽车");
  EXPECT_EQ(Form().reminderLeadDays(), 2);
  EXPECT_TRUE(Form().Timer1->interval() == 5000);
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 1);  // the due top-up is listed

  vcl::ScopedMessageAnswers boxes;
  Form().Timer1Timer();
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  ASSERT_EQ(gateway_.gateway().Sent().size(), 1u);
  EXPECT_EQ(Scalar("SELECT sel_send FROM CustomerMember_Money"), "1");
  EXPECT_EQ(Scalar("SELECT send_time FROM CustomerMember_Money"), "2024-06-01 09:30:05");
  EXPECT_TRUE(Form().MemoLoginReturn->toPlainText().startsWith("代码:Sucess\n信息:")) << Form().MemoLoginReturn->toPlainText().toStdString();
  // Showing the window again runs the page's query again: nothing is due any more.
  Form().show();
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 0);
}

// A call that fails (the gateway gone) is told in the window, and its row stays due.
TEST_P(SmsGateWindow, AFailedCallIsToldInTheWindowAndItsRowStaysDue) {
  Start();
  Form().show();
  TypeAccount();
  gateway_.Stop();
  vcl::ScopedMessageAnswers boxes;
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  const QString memo = Form().MemoLoginReturn->toPlainText();
  EXPECT_TRUE(memo.startsWith("发往13800000001的短信未能发出（")) << memo.toStdString();
  EXPECT_TRUE(memo.endsWith("），下次再试")) << memo.toStdString();
  EXPECT_FALSE(memo.contains("pw"));
  EXPECT_EQ(Scalar("SELECT sel_send FROM CustomerMember_Money"), "0");
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 1);
}

// A call that went out and got no answer is told in the window as sent with its outcome
// unknown; its row leaves the page and a second press does not send it again.
TEST_P(SmsGateWindow, ACallThatGotNoAnswerIsToldInTheWindowAndNotSentAgain) {
  dealer::sms::GatewaySettings settings;
  settings.serviceAddress = gateway_.serviceAddress();
  settings.timeoutMs = 1000;
  dealer::sms::SetGatewaySettings(settings);
  Start();
  Form().show();
  TypeAccount();
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kSilence, .operation = "DirectSend", .count = 1, .delayMs = 20000});
  auto directSends = [&] {
    int n = 0;
    for (const auto& r : gateway_.gateway().Requests()) n += r.soapAction.find("DirectSend") != std::string::npos;
    return n;
  };
  vcl::ScopedMessageAnswers boxes;
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  const QStringList memo = Form().MemoLoginReturn->toPlainText().split('\n');
  ASSERT_EQ(memo.size(), 2) << memo.join("|").toStdString();
  EXPECT_TRUE(memo[0].startsWith("发往13800000001的短信已交给网关，但未得到明确答复（")) << memo[0].toStdString();
  EXPECT_EQ(memo[1], "发往13800000001的短信结果未知，已按已发送记录，不再重发");
  EXPECT_EQ(Scalar("SELECT sel_send FROM CustomerMember_Money"), "1");
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 0);
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  EXPECT_EQ(directSends(), 1);
}

// With the window open, the page in view drops the rows a pass sent: pressed with the
// mouse, and on the timer.
TEST_P(SmsGateWindow, ThePageInViewDropsWhatAPassSent) {
  Start();
  Form().show();
  ASSERT_EQ(Form().Grids[0]->Model()->rowCount(), 1);
  TypeAccount();
  vcl::ScopedMessageAnswers boxes;
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  ASSERT_EQ(gateway_.gateway().Sent().size(), 1u);
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 0);
  // A second due row, listed when its page is shown again, goes on a tick.
  conn_.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) "
             "VALUES ('M1', 50, 0, '2024-05-02', 400, '1')");
  QTest::mouseClick(Form().PageControl->tabBar(), Qt::LeftButton, {},
                    Form().PageControl->tabBar()->tabRect(1).center());
  QTest::mouseClick(Form().PageControl->tabBar(), Qt::LeftButton, {},
                    Form().PageControl->tabBar()->tabRect(0).center());
  ASSERT_EQ(Form().PageControl->currentIndex(), 0);
  ASSERT_EQ(Form().Grids[0]->Model()->rowCount(), 1);
  Form().Timer1->setInterval(1);
  Form().Timer1->start();
  win::testing::PumpUntil([&] { return gateway_.gateway().Sent().size() == 2; }, std::chrono::seconds(20), PumpBoth);
  Form().Timer1->stop();
  ASSERT_EQ(gateway_.gateway().Sent().size(), 2u);
  EXPECT_EQ(Form().Grids[0]->Model()->rowCount(), 0);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

TEST_P(SmsGateWindow, AnUnreachableDatabaseIsToldOnceAndStartUpGoesOn) {
  WriteIni(GetParam() == vcl::Engine::PostgreSQL ? "PostgreSQL" : "SQLite", "/nonexistent:1", "nobody", "no_such_db");
  vcl::ScopedMessageAnswers boxes;
  Start();
  EXPECT_EQ(boxes.Texts(), QStringList{"数据连接失败，请重新打开Sorvane短信通软件！"});
  EXPECT_EQ(boxes.Shown()[0].caption, "提示");
  EXPECT_EQ(Form().Account().userId, "");
}

// Started while its account set cannot be reached (the server not up yet, the file not
// there yet): the start says so once; then each tick tries again and says so in the memo,
// not in a box; once the database answers, the next tick reads the saved account and sends
// what is due.
TEST_P(SmsGateWindow, AfterAFailedStartTheTimerConnectsAgainAndSendsWhatIsDue) {
  const std::function<void()> reachable = HideDatabase({"8001", "shop", "pw", "XX汽车"});
  vcl::ScopedMessageAnswers boxes;
  Start();
  EXPECT_EQ(boxes.Texts(), QStringList{"数据连接失败，请重新打开Sorvane短信通软件！"});
  EXPECT_EQ(Form().Account().userId, "");

  Form().Timer1->setInterval(1);
  Form().Timer1->start();
  auto memo = [&] { return Form().MemoLoginReturn->toPlainText(); };
  // Two passes that still cannot connect: each says so in the memo.
  for (int pass = 0; pass < 2; ++pass) {
    Form().MemoLoginReturn->clear();
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !memo().isEmpty(); }, std::chrono::seconds(20), PumpBoth));
    EXPECT_TRUE(memo().startsWith("数据连接失败（")) << memo().toStdString();
    EXPECT_TRUE(memo().endsWith("），下次再试")) << memo().toStdString();
  }
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(gateway_.gateway().Requests().empty());

  reachable();
  ASSERT_TRUE(win::testing::PumpUntil([&] { return gateway_.gateway().Sent().size() == 1; }, std::chrono::seconds(20), PumpBoth))
      << memo().toStdString();
  Form().Timer1->stop();
  const auto sent = gateway_.gateway().Sent();
  EXPECT_EQ(sent[0].phones, "13800000001");
  EXPECT_TRUE(QUrl::fromPercentEncoding(QByteArray::fromStdString(sent[0].content)).contains("【XX汽车】"));
  EXPECT_EQ(Form().Account().userId, "8001");
  EXPECT_EQ(Form().reminderLeadDays(), 2);
  EXPECT_EQ(Scalar("SELECT sel_send FROM CustomerMember_Money"), "1");
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(memo().startsWith("代码:Sucess")) << memo().toStdString();
}

// What the user typed while the account set could not be reached is what the pass sends
// with once it connects; the saved account does not replace it.
TEST_P(SmsGateWindow, AnAccountTypedBeforeTheDatabaseAnsweredIsKept) {
  const std::function<void()> reachable = HideDatabase({"8001", "shop", "old", "旧名"});
  vcl::ScopedMessageAnswers boxes;
  Start();
  Form().show();
  TypeAccount();
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  EXPECT_TRUE(Form().MemoLoginReturn->toPlainText().startsWith("数据连接失败（"));
  reachable();
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  ASSERT_EQ(gateway_.gateway().Sent().size(), 1u);
  EXPECT_TRUE(QUrl::fromPercentEncoding(QByteArray::fromStdString(gateway_.gateway().Sent()[0].content)).contains("【XX】"));
  EXPECT_EQ(Form().Account().company, "XX");
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
}

// The server drops smsgate's connection while it runs (restarted, the network gone): the
// pass that meets it says so in its box, and the next pass opens the account set again and
// sends what is due.
TEST_P(SmsGateWindow, AConnectionTheServerDroppedIsOpenedAgainByTheNextPass) {
  if (GetParam() != vcl::Engine::PostgreSQL) GTEST_SKIP() << "a database file has no connection to drop";
  Start();
  Form().show();
  TypeAccount();
  {
    vcl::Connection admin;
    admin.Open(vcl::testing::PgCluster::Shared().Params("postgres"));
    admin.Scalar("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = :d", {{"d", pgDatabase_}});
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dealer::SessionsOn(admin, pgDatabase_) == 0; }, std::chrono::seconds(20)));
  }
  vcl::ScopedMessageAnswers boxes;
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(gateway_.gateway().Requests().empty());
  QTest::mouseClick(Form().BtnDirectSend, Qt::LeftButton);
  ASSERT_EQ(gateway_.gateway().Sent().size(), 1u) << Form().MemoLoginReturn->toPlainText().toStdString();
  EXPECT_EQ(Scalar("SELECT sel_send FROM CustomerMember_Money"), "1");
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
}

// Empty boxes stop the pass; on the timer the box shows once, not every 5 seconds, and a
// tick that comes while the box is open does not start another pass.
TEST_P(SmsGateWindow, EmptyAccountStopsThePassTheBoxShowsOnceAndPassesDoNotNest) {
  Start();
  int nested = 0;
  std::vector<vcl::MessageRecord> shown;
  auto previous = vcl::SetMessageAnswerProvider([&](const vcl::MessageRecord& r) {
    shown.push_back(r);
    ++nested;
    Form().Timer1Timer();  // a tick while the box is open
    Form().BtnDirectSendClick();
    return MsgResult::Ok;
  });
  Form().Timer1Timer();
  Form().Timer1Timer();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "请输入帐号和密码！");
  EXPECT_EQ(shown[0].caption, "错误");
  EXPECT_EQ(shown[0].icon, vcl::MsgIcon::Error);
  Form().BtnDirectSendClick();  // the button always says why
  EXPECT_EQ(shown.size(), 2u);
  Form().SetAccount({"8001", "shop", "pw", ""});
  Form().BtnDirectSendClick();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text, "请输入公司名称！");
  EXPECT_TRUE(gateway_.gateway().Requests().empty());
  vcl::SetMessageAnswerProvider(previous);
  // With the account complete the pass runs, and a later gap is told again.
  Form().SetAccount({"8001", "shop", "pw", "XX汽车"});
  vcl::ScopedMessageAnswers boxes;
  Form().Timer1Timer();
  EXPECT_EQ(gateway_.gateway().Sent().size(), 1u);
  Form().SetAccount({"", "", "", ""});
  Form().Timer1Timer();
  EXPECT_EQ(boxes.Texts(), QStringList{"请输入帐号和密码！"});
}

TEST_P(SmsGateWindow, LoginBalanceAndLogOffFollowTheGatewaysReplies) {
  Start();
  vcl::ScopedMessageAnswers boxes;
  Form().SetAccount({"8001", " ", "pw", "C"});
  Form().BtnLoginClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"请输入完整的帐号和密码信息！"});
  Form().SetAccount({"8001", "shop", "wrong", "C"});
  Form().BtnLoginClick();  // refused: shown in the memo only
  EXPECT_TRUE(Form().MemoLoginReturn->toPlainText().startsWith("RetCode:Faild\nMessage:"));
  EXPECT_TRUE(Form().BtnLogin->isEnabled());
  EXPECT_FALSE(Form().BtnLocate->isEnabled());
  Form().SetAccount({"8001", "shop", "pw", "C"});
  Form().BtnLoginClick();
  const QStringList lines = Form().MemoLoginReturn->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines[0], "RetCode:Sucess");
  EXPECT_EQ(lines[14].left(9), "SmsStock:");
  EXPECT_FALSE(Form().LoginToken.empty());
  EXPECT_FALSE(Form().MemoLoginReturn->toPlainText().contains(QString::fromStdString(Form().LoginToken)));
  EXPECT_FALSE(Form().BtnLogin->isEnabled());
  EXPECT_TRUE(Form().BtnLoginOff->isEnabled());
  Form().BtnLocateClick();
  EXPECT_EQ(Form().MemoLoginReturn->toPlainText().split('\n').value(2), "剩余:100");
  Form().BtnLoginOffClick();
  EXPECT_EQ(Form().MemoLoginReturn->toPlainText().split('\n').size(), 2);
  EXPECT_TRUE(Form().MemoLoginReturn->toPlainText().startsWith("RetCode:Sucess\nMessage:"));
  EXPECT_TRUE(Form().LoginToken.empty());
  EXPECT_TRUE(Form().BtnLogin->isEnabled());
  EXPECT_FALSE(Form().BtnLocate->isEnabled());
  // A failed call is told in the error box and changes nothing.
  gateway_.Stop();
  boxes.Clear();
  Form().BtnLoginClick();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon, vcl::MsgIcon::Error);
  EXPECT_TRUE(Form().BtnLogin->isEnabled());
}

TEST_P(SmsGateWindow, TrayAndWakeUpMessageAndTheExitQuestion) {
  Start();
  TForm_main& f = Form();
  f.show();
  f.AppMinimize();
  EXPECT_TRUE(f.isHidden());
  ASSERT_TRUE(win::TrayIconExists(f.MessageWindow(), 100));
  EXPECT_EQ(win::TrayIconTip(f.MessageWindow(), 100), L"Sorvane短信通");
  // A second start finds this window by its title and posts 5120.
  EXPECT_EQ(FindWindowW(nullptr, L"Sorvane短信通"), f.MessageWindow());
  ASSERT_TRUE(PostMessageW(f.MessageWindow(), 5120, 0, 0));
  win::testing::PumpUntil([&] { return f.isVisible(); }, std::chrono::seconds(5), PumpBoth);
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(win::TrayIconExists(f.MessageWindow(), 100));
  f.AppMinimize();
  win::ClickTrayIcon(f.MessageWindow(), 100, WM_RBUTTONUP);
  win::testing::PumpUntil([&] { return f.TrayMenu->isVisible(); }, std::chrono::seconds(5), PumpBoth);
  EXPECT_TRUE(f.TrayMenu->isVisible());
  f.TrayMenu->hide();
  f.NShowForm->trigger();
  EXPECT_TRUE(f.isVisible());
  // While a modal box is open (Qt's own loop runs), the wake-up still gets through.
  f.AppMinimize();
  QTimer::singleShot(0, [&] { PostMessageW(f.MessageWindow(), 5120, 0, 0); });
  QTimer limit;  // the loop below ends either way
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QApplication::exit(1); });
  limit.start(3000);
  bool shownInLoop = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (f.isVisible()) {
      shownInLoop = true;
      QApplication::exit(0);
    }
  });
  poll.start(10);
  QApplication::exec();
  EXPECT_TRUE(shownInLoop);

  // Closing asks; No keeps the program and its timer running.
  f.Timer1->start();
  vcl::ScopedMessageAnswers boxes{MsgResult::No};
  f.close();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "退出后，短信功能将无法使用\n\n您确认要退出［Sorvane短信通］吗？");
  EXPECT_EQ(boxes.Shown()[0].caption, "Sorvane软件");
  EXPECT_EQ(boxes.Shown()[0].buttons, vcl::MsgButtons::YesNo);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.Timer1->isActive());
  EXPECT_EQ(quits_, 0);
  f.NClose->trigger();  // "退出" in the tray menu: Yes this time
  EXPECT_EQ(quits_, 1);
  EXPECT_FALSE(f.Timer1->isActive());
}

// The parameters form: the first save inserts, a second in the same showing inserts again
// (the newest row is the one smsgate takes), a shown row is updated; the password is stored
// protected, and a clear one from older data still shows and is protected at the next save.
TEST_P(SmsGateWindow, ParametersFormSavesProtectedAndHandsTheAccountToTheWindow) {
  Start();
  vcl::ScopedMessageAnswers boxes;
  {
    TForm_sms_cssz p(conn_, [&](const GatewayAccount& a) { Form().SetAccount(a); });
    p.show();
    EXPECT_EQ(p.CurrentId, "");
    p.zcdk->setText("8001");
    p.zchm->setText(" ");  // spaces count as filled
    p.Btn_saveClick();
    EXPECT_EQ(boxes.Texts(), QStringList{"【账号密码】不能为空！"});
    EXPECT_EQ(boxes.Shown()[0].caption, "提示");
    EXPECT_EQ(Scalar("SELECT count(*) FROM InformationNum"), "0");
    p.zcmm->setText("pw 1");
    p.zcfwq->setText("XX汽车");
    boxes.Clear();
    p.Btn_saveClick();
    EXPECT_EQ(boxes.Texts(), QStringList{"   保存成功   "});
    EXPECT_EQ(Form().Account().password, "pw 1");
    p.zchm->setText("shop");
    p.Btn_saveClick();
    EXPECT_TRUE(p.isVisible());
  }
  EXPECT_EQ(Scalar("SELECT count(*) FROM InformationNum"), "2");
  const QString stored = Scalar("SELECT zcmm FROM InformationNum ORDER BY id DESC");
  EXPECT_TRUE(stored.startsWith("DPAPI:"));
  EXPECT_FALSE(stored.contains("pw 1"));
  // An older clear password: shown, then stored protected by the save, in the same row.
  conn_.Exec("UPDATE InformationNum SET zcmm = 'old clear' WHERE id = (SELECT max(id) FROM InformationNum)");
  {
    TForm_sms_cssz p(conn_, {});
    p.show();
    EXPECT_EQ(p.zchm->text(), "shop");
    EXPECT_EQ(p.zcmm->text(), "old clear");
    EXPECT_FALSE(p.CurrentId.isEmpty());
    p.Btn_saveClick();
    EXPECT_EQ(Scalar("SELECT count(*) FROM InformationNum"), "2");
    EXPECT_EQ(Scalar("SELECT oper_time FROM InformationNum WHERE id = " + p.CurrentId).size(), 19);
  }
  auto newest = dealer::smsgate::ReadNewestAccount(conn_);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->account.password, "old clear");
  EXPECT_FALSE(newest->passwordWasClear);
}

// A save the database refuses says so, keeps the form open and leaves the main window's
// account as it was. Typed and saved with F1 as a person does.
TEST_P(SmsGateWindow, AParametersSaveThatFailsSaysSo) {
  Start();
  const GatewayAccount before = Form().Account();
  if (GetParam() == vcl::Engine::SQLite) {
    conn_.Exec("CREATE TRIGGER no_save BEFORE INSERT ON InformationNum BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  } else {
    conn_.Exec("CREATE FUNCTION no_save_fn() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disk full'; END $$ LANGUAGE plpgsql");
    conn_.Exec("CREATE TRIGGER no_save BEFORE INSERT ON InformationNum FOR EACH ROW EXECUTE FUNCTION no_save_fn()");
  }
  vcl::ScopedMessageAnswers boxes;
  TForm_sms_cssz p(conn_, [&](const GatewayAccount& a) { Form().SetAccount(a); });
  p.show();
  for (auto [box, text] : {std::pair{p.zcdk, "9001"}, {p.zchm, "other"}, {p.zcmm, "secret"}, {p.zcfwq, "YY"}}) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, text);
  }
  QTest::keyClick(p.zcfwq, Qt::Key_F1);
  ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(boxes.Texts()[0].startsWith("保存失败：")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(boxes.Texts()[0].contains("disk full"));
  EXPECT_EQ(boxes.Shown()[0].icon, vcl::MsgIcon::Error);
  EXPECT_FALSE(boxes.Texts()[0].contains("secret"));
  EXPECT_TRUE(p.isVisible());
  EXPECT_EQ(Form().Account().userId, before.userId);
  EXPECT_EQ(Scalar("SELECT count(*) FROM InformationNum"), "0");
}

// The program in a folder of its own: it reads its settings beside itself (a linked, else
// copied, program), its data, configuration and runtime folders under the test's folder.
class SmsGateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString built = QCoreApplication::applicationDirPath() + "/../bin/smsgate";
    if (!QFile::exists(built)) GTEST_SKIP() << "smsgate is not built";
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(dir_.filePath("app"));
    program_ = dir_.filePath("app/smsgate");
    if (::link(built.toLocal8Bit().constData(), program_.toLocal8Bit().constData()) != 0) {
      ASSERT_TRUE(QFile::copy(built, program_));
    }
    QDir().mkpath(dir_.filePath("data/dealerdesk"));
    db_.Open({vcl::Engine::SQLite, dir_.filePath("data/dealerdesk/shop.db")});
    dealer::schema::ApplySchema(db_);
    QDir().mkpath(dir_.filePath("run"));
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"SUITE_DATA_HOME:data", "SUITE_CONFIG_HOME:config", "SUITE_RUNTIME_DIR:run",
                            "SUITE_MACHINE_CONFIG_DIR:machine"}) {
      const QStringList kv = QString(var).split(':');
      env_.insert(kv[0], dir_.filePath(kv[1]));
    }
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    WriteIni({});
  }
  void WriteIni(const QString& gatewayAddress) {
    QFile ini(dir_.filePath("app/KVZDBConnect.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[WYDATA]\r\nEngine=SQLite\r\nDataBase=shop\r\n");
    if (!gatewayAddress.isEmpty()) ini.write("[SMSGATE]\r\nServiceAddress=" + gatewayAddress.toUtf8() + "\r\n");
  }
  void Start(QProcess& p) {
    p.setProcessEnvironment(env_);
    p.start(program_, {});
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // Waits, while `p` runs, for `done`; false when it never came.
  static bool WaitWhileRunning(QProcess& p, const std::function<bool()>& done, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < end) p.waitForFinished(50);
    return done();
  }

  QTemporaryDir dir_;
  QString program_;
  vcl::Connection db_;
  QProcessEnvironment env_;
};

// It starts hidden with its window findable by title; a second start finds the first
// through the single instance, wakes it and ends at once; the first runs on.
TEST_F(SmsGateProgram, ASecondStartEndsAtOnceAndTheFirstRunsOn) {
  QProcess first;
  Start(first);
  // The first holds the instance lock once it is on the message bus.
  const QString onBus = dir_.filePath("run/bus/p" + QString::number(first.processId()));
  ASSERT_TRUE(WaitWhileRunning(first, [&] { return QFile::exists(onBus); }, 10000)) << first.readAllStandardError().toStdString();
  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(10000)) << "a second start must end by itself";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
  first.kill();
  first.waitForFinished(5000);
}

// Killed while the gateway holds a text's call: the next start does not send that text
// again. The gateway can tell nothing of the call, so the row is taken as sent and the
// window says so; the rows after it go out once each.
TEST_F(SmsGateProgram, AKillDuringACallNeverSendsThatTextTwice) {
  smsgateway::testing::GatewayServer gateway;
  gateway.gateway().AddAccount({"8001", "shop", "pw", 100});
  WriteIni(QString::fromStdString(gateway.serviceAddress()));
  db_.Exec("INSERT INTO InformationNum (zcdk, zchm, zcmm, zcfwq, oper_time) VALUES ('8001', 'shop', 'pw', 'XX汽车', '2024-01-01 00:00:00')");
  db_.Exec("INSERT INTO CustomerMember (up_dm, kh, khmc, lxdh) VALUES ('M1', 'A001', '京A1', '13800000001')");
  db_.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M1', 100, 20, '2024-05-01', 350, '1')");
  db_.Exec("INSERT INTO Sales (car_code, updm_khid, lxdh, xsrq, C_jkje, B_czjk, C_bcye, need_send) "
           "VALUES ('XS001', 'M1', '13800000002', '2024-05-03', 30, 30, 370, '1')");
  db_.Exec("INSERT INTO Sales (car_code, updm_khid, khmc, lxdh, byrq, xcby, need_send2) "
           "VALUES ('LS001', 'M1', '京A1', '13800000003', '2000-01-01', '5000', '1')");
  // The first text's call gets no answer until the program is gone.
  gateway.gateway().SetFault({.mode = smsgateway::FaultMode::kSilence, .operation = "DirectSend", .count = 1, .delayMs = 60000});
  auto calls = [&](const std::string& phone) {
    int n = 0;
    for (const auto& r : gateway.gateway().Requests())
      if (r.soapAction.find("DirectSend") != std::string::npos && r.body.find(phone) != std::string::npos) ++n;
    return n;
  };
  {
    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitWhileRunning(first, [&] { return calls("13800000001") == 1; })) << first.readAllStandardError().toStdString();
    first.kill();  // SIGKILL, with the call out
    ASSERT_TRUE(first.waitForFinished(5000));
  }
  gateway.gateway().Wake();
  QProcess next;
  Start(next);
  // A row is marked before its text goes out: the wait is for the marks and for the two
  // texts still due.
  auto markedAndSent = [&] {
    return db_.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE sel_send = '1'").toInt() +
                   db_.Scalar("SELECT count(*) FROM Sales WHERE sel_send = '1' OR sel_send2 = '1'").toInt() ==
               3 &&
           calls("13800000002") >= 1 && calls("13800000003") >= 1;
  };
  EXPECT_TRUE(WaitWhileRunning(next, markedAndSent)) << next.readAllStandardError().toStdString();
  EXPECT_EQ(calls("13800000001"), 1) << "the text whose call was out when the program was killed went again";
  EXPECT_EQ(calls("13800000002"), 1);
  EXPECT_EQ(calls("13800000003"), 1);
  EXPECT_EQ(db_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "1");
  next.kill();
  next.waitForFinished(5000);
}

// An environment variable set for a scope, then as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value.toUtf8());
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// On dealerdesk's demo (made by "dealerdesk --demo", no settings file beside the program)
// it works on the demo's base account set, and finds its gateway in the demo's settings.
TEST_F(SmsGateProgram, OnTheDemoItSendsFromTheDemosAccountSet) {
  const QString programSettings = dir_.filePath("app/KVZDBConnect.ini");
  ASSERT_TRUE(QFile::remove(programSettings));
  smsgateway::testing::GatewayServer gateway;
  gateway.gateway().AddAccount({"8001", "shop", "pw", 100});
  vcl::Connection set;
  {
    // As the program sees them: the demo in its data folder, the password sealed for its machine.
    ScopedEnv data("SUITE_DATA_HOME", dir_.filePath("data"));
    ScopedEnv machine("SUITE_MACHINE_CONFIG_DIR", dir_.filePath("machine"));
    const dealer::ConnectionSettings demo = dealer::PrepareDemo(programSettings);
    ASSERT_EQ(demo.dataFolder, dir_.filePath("data/dealerdesk/demo"));
    set.Open(demo.Params(dealer::kDefaultDb));
    dealer::smsgate::SaveAccount(set, "", {"8001", "shop", "pw", "演示汽车"}, QDateTime::currentDateTime());
  }
  QFile ini(dir_.filePath("data/dealerdesk/demo/KVZDBConnect.ini"));
  ASSERT_TRUE(ini.open(QIODevice::Append));
  ini.write("[SMSGATE]\r\nServiceAddress=" + QByteArray::fromStdString(gateway.serviceAddress()) + "\r\n");
  ini.close();
  set.Exec("INSERT INTO CustomerMember (up_dm, kh, khmc, lxdh) VALUES ('M9', 'D001', '京A9', '13800000009')");
  set.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M9', 100, 0, '2024-05-01', 100, '1')");

  QProcess p;
  Start(p);
  auto sent = [&] {
    return set.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE sel_send = '1'").toInt() == 1 &&
           gateway.gateway().Sent().size() == 1;
  };
  EXPECT_TRUE(WaitWhileRunning(p, sent, 60000)) << p.readAllStandardError().toStdString();  // the first tick is 5 s in
  p.kill();
  p.waitForFinished(5000);
  const auto texts = gateway.gateway().Sent();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].phones, "13800000009");
  EXPECT_EQ(texts[0].userId, "8001");
  EXPECT_TRUE(QUrl::fromPercentEncoding(QByteArray::fromStdString(texts[0].content)).contains("【演示汽车】"));
  EXPECT_FALSE(QFile::exists(programSettings)) << "nothing is written beside the program";
}

INSTANTIATE_TEST_SUITE_P(Engines, SmsGateWindow, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
