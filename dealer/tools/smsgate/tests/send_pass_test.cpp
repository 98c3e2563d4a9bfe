#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <map>

#include "dealer/schema.h"
#include "gateway_fixture.h"
#include "smsgate/send_pass.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/stations.h"

namespace {

using dealer::smsgate::GatewayAccount;
using dealer::smsgate::PassEnd;
using dealer::smsgate::SendPass;
using smsgateway::FaultMode;

TEST(SmsGateTexts, ComposeAsTheShopSendsThem) {
  const GatewayAccount a{"1", "a", "p", "XX汽车"};
  EXPECT_EQ(dealer::smsgate::TopUpText("A001", "2024-05-01", "100", "20", "350", a.company),
            "您的会员卡A001于2024-05-01，充值100元，赠送20元，余额350元。【XX汽车】");
  EXPECT_EQ(dealer::smsgate::TopUpText("A", "d", "0", "20", "1", "C"), "您的会员卡A于d，赠送20元，余额1元。【C】");
  EXPECT_EQ(dealer::smsgate::TopUpText("A", "d", "100", "0", "1", "C"), "您的会员卡A于d，充值100元，余额1元。【C】");
  EXPECT_EQ(dealer::smsgate::TopUpText("A", "d", "0", "0", "1", "C"), "您的会员卡A于d，，余额1元。【C】");
  EXPECT_EQ(dealer::smsgate::TopUpText("A", "d", "0.00", "0", "1", "C"), "您的会员卡A于d，充值0.00元，余额1元。【C】");
  EXPECT_EQ(dealer::smsgate::PurchaseText("A", "d", "0", "5", "C"), "您的会员卡A于d，，余额5元。【C】");
  EXPECT_EQ(dealer::smsgate::PurchaseText("A", "d", "30", "5", "C"), "您的会员卡A于d，消费30元，余额5元。【C】");
  EXPECT_EQ(dealer::smsgate::ReminderText("京A1", "5000", "C"), "尊敬的车主：您的爱车[京A1]下次保养为5000公里，请您届时到本店进行保养。【C】");
  EXPECT_EQ(dealer::smsgate::LeadDays("3"), 3);
  EXPECT_EQ(dealer::smsgate::LeadDays(""), 0);
  EXPECT_EQ(dealer::smsgate::LeadDays("abc"), 0);
  EXPECT_EQ(dealer::smsgate::LeadDays("-2"), -2);
}

class SmsGatePass : public ::testing::TestWithParam<vcl::Engine> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<vcl::testing::TestDatabase>(GetParam(), "smsgate");
    conn_.Open(db_->Params());
    dealer::schema::ApplySchema(conn_);
    conn_.Exec("INSERT INTO CustomerMember (up_dm, kh, khmc, lxdh) VALUES ('M1', 'A001', '京A1', ' 13800000001 ')");
    conn_.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M1', 100, 20, '2024-05-01', 350, '1')");
    conn_.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M1', 50, 0, '2024-05-02', 400, '0')");
    conn_.Exec("INSERT INTO Sales (car_code, updm_khid, lxdh, xsrq, C_jkje, B_czjk, C_bcye, need_send) "
               "VALUES ('XS001', 'M1', '13800000002', '2024-05-03', 30, 30, 370, '1')");
    conn_.Exec("INSERT INTO Sales (car_code, updm_khid, lxdh, xsrq, C_jkje, B_czjk, C_bcye, need_send) "
               "VALUES ('XS002', 'M1', '13800000002', '2024-05-03', 30, 0, 370, '1')");
    conn_.Exec("INSERT INTO Sales (car_code, updm_khid, khmc, lxdh, byrq, xcby, need_send2) "
               "VALUES ('LS001', 'M1', '京A1', '13800000003', '2024-06-03', '5000', '1')");
    conn_.Exec("INSERT INTO Sales (car_code, updm_khid, khmc, lxdh, byrq, xcby, need_send2) "
               "VALUES ('LS002', 'M1', '京A1', '13800000003', '', '6000', '1')");
    gateway_.gateway().AddAccount({"8001", "shop", "pw", 100});
    settings_.serviceAddress = gateway_.serviceAddress();
    settings_.timeoutMs = 3000;
  }
  SendPass Pass() {
    return SendPass(conn_, [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); });
  }
  QStringList Sent() {
    QStringList out;
    for (const auto& s : gateway_.gateway().Sent()) out << QString::fromStdString(s.phones + " " + s.content);
    return out;
  }

  // The DirectSend requests that reached the gateway, answered or not, whose body holds
  // `part`.
  int DirectSends(const std::string& part = "") {
    int n = 0;
    for (const auto& r : gateway_.gateway().Requests())
      n += r.soapAction.find("DirectSend") != std::string::npos && r.body.find(part) != std::string::npos;
    return n;
  }
  // `rows` more due top-ups, each with a text of its own.
  void AddDueTopUps(int rows) {
    conn_.BeginTrans();
    for (int i = 0; i < rows; ++i)
      conn_.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M1', 10, 0, '2024-05-09', :b, '1')",
                 {{"b", 1000 + i}});
    conn_.CommitTrans();
  }

  // A column's text as the data-access layer gives it on this engine.
  QString Text(const QString& sql) {
    vcl::Query q(conn_);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsString();
  }

  std::unique_ptr<vcl::testing::TestDatabase> db_;
  vcl::Connection conn_;
  smsgateway::testing::GatewayServer gateway_;
  dealer::sms::GatewaySettings settings_;
  const GatewayAccount account_{"8001", "shop", "pw", "XX汽车"};
  const QDate today_{2024, 6, 1};
  const QDateTime now_{QDate(2024, 6, 1), QTime(9, 30, 5)};
};

TEST_P(SmsGatePass, SendsDueRowsInStageOrderAndMarksThem) {
  auto pass = Pass();
  EXPECT_EQ(pass.Run(account_, 3, today_, now_), PassEnd::Done);
  using dealer::sms::EncodeContent;
  auto enc = [](const QString& t) { return QString::fromStdString(EncodeContent(t.toStdString())); };
  auto money = [&](const char* column, const char* table) { return Text(QString("SELECT %1 FROM %2 WHERE id = 1").arg(column, table)); };
  EXPECT_EQ(Sent(), QStringList({"13800000001 " + enc("您的会员卡A001于2024-05-01，充值" + money("czcs", "CustomerMember_Money") + "元，赠送" +
                                                      money("zscs", "CustomerMember_Money") + "元，余额" +
                                                      money("bcye", "CustomerMember_Money") + "元。【XX汽车】"),
                                 "13800000002 " + enc("您的会员卡A001于2024-05-03，消费" + money("C_jkje", "Sales") + "元，余额" +
                                                      money("C_bcye", "Sales") + "元。【XX汽车】"),
                                 "13800000003 " + enc("尊敬的车主：您的爱车[京A1]下次保养为5000公里，请您届时到本店进行保养。【XX汽车】")}))
      << Sent().join("\n").toStdString();
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(), "1|2024-06-01 09:30:05");
  EXPECT_EQ(conn_.Scalar("SELECT send_nr2 FROM Sales WHERE car_code = 'LS001'").toString(),
            "尊敬的车主：您的爱车[京A1]下次保养为5000公里，请您届时到本店进行保养。【XX汽车】");
  EXPECT_EQ(pass.memo().first(), "代码:Sucess");
  // Marked rows are done: a second pass sends nothing.
  EXPECT_EQ(pass.Run(account_, 3, today_, now_), PassEnd::Done);
  EXPECT_EQ(gateway_.gateway().Sent().size(), 3u);
}

TEST_P(SmsGatePass, ReminderWaitsForItsLeadTime) {
  auto pass = Pass();
  pass.Run(account_, 0, today_, now_);
  EXPECT_EQ(gateway_.gateway().Sent().size(), 2u);  // byrq 2024-06-03 is two days out
  pass.Run(account_, 2, today_, now_);
  EXPECT_EQ(gateway_.gateway().Sent().size(), 3u);
}

TEST_P(SmsGatePass, RefusedOrFailedRowsStayDue) {
  gateway_.gateway().SetFault({.mode = FaultMode::kFaild, .operation = "DirectSend", .count = 1, .message = "余额不足"});
  gateway_.gateway().SetFault({.mode = FaultMode::kFault, .operation = "DirectSend", .count = 1});
  auto pass = Pass();
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(pass.stats().refused, 1);
  EXPECT_EQ(pass.stats().failed, 1);
  EXPECT_EQ(pass.stats().sent, 1);
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "0");
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(pass.stats().sent, 2);
  EXPECT_EQ(conn_.Scalar("SELECT count(*) FROM Sales WHERE sel_send = '1' OR sel_send2 = '1'").toInt(), 2);
}

// A call that never reached the gateway's sending (the connection refused, a fault reply,
// the description unanswered) did not go out: the memo says so, the row stays due and
// goes at the next pass.
TEST_P(SmsGatePass, ACallThatDidNotGoOutIsSentAtTheNextPass) {
  conn_.Exec("UPDATE Sales SET need_send = '0', need_send2 = '0'");  // the top-up alone is due
  settings_.timeoutMs = 1000;
  settings_.maxReplyBytes = 64 * 1024;
  // An address where nothing listens (port 1; a port freed by a server of our own could be
  // taken by another program meanwhile), called without reading a description first.
  const std::string deadEndpoint = std::string("http://127.0.0.1:1") + smsgateway::kServicePath;
  auto refused = [&] {
    return dealer::sms::GetIServicesSoap(false, deadEndpoint, std::make_shared<dealer::sms::HttpTransport>(settings_));
  };
  auto usual = [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); };
  bool failing = true;
  struct Case {
    const char* name;
    smsgateway::Fault fault;
    bool refused;  // the failing pass calls the dead address
  };
  const Case cases[] = {
      {"connection refused", {}, true},
      {"fault reply", {.mode = FaultMode::kFault, .operation = "DirectSend", .count = 1}, false},
      {"refused with HTTP 400", {.mode = FaultMode::kHttp, .operation = "DirectSend", .count = 1, .status = 400}, false},
      {"refused with HTTP 413 and a huge body",
       {.mode = FaultMode::kHttp, .operation = "DirectSend", .count = 1, .message = std::string(1 << 20, 'x'), .status = 413},
       false},
      {"description unanswered", {.mode = FaultMode::kSilence, .count = 1, .delayMs = 20000, .onDescription = true}, false},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    conn_.Exec("UPDATE CustomerMember_Money SET sel_send = '0', send_nr = '', send_time = '' WHERE id = 1");
    gateway_.gateway().ClearFaults();
    gateway_.gateway().SetFault(c.fault);
    failing = true;
    SendPass pass(conn_, [&] { return failing && c.refused ? refused() : usual(); });
    pass.Run(account_, 3, today_, now_);
    EXPECT_EQ(pass.stats().failed, 1);
    EXPECT_EQ(pass.stats().unanswered, 0);
    EXPECT_TRUE(pass.notices().isEmpty());
    ASSERT_EQ(pass.memo().size(), 1);
    EXPECT_TRUE(pass.memo()[0].startsWith("发往13800000001的短信未能发出（")) << pass.memo()[0].toStdString();
    EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "0");
    EXPECT_EQ(gateway_.gateway().Sent().size(), sent);

    failing = false;
    pass.Run(account_, 3, today_, now_);
    EXPECT_EQ(pass.stats().sent, 1);
    EXPECT_EQ(gateway_.gateway().Sent().size(), ++sent);
    EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "1");
  }
}

// A call whose request reached the gateway and whose answer never came may have been sent:
// the row keeps its mark with the text that went out, the memo and the notices say the
// outcome is unknown, and neither the next pass nor the next program sends it again.
TEST_P(SmsGatePass, ACallThatGotNoAnswerIsTakenAsSentNotSentAgain) {
  conn_.Exec("UPDATE Sales SET need_send = '0', need_send2 = '0'");  // the top-up alone is due
  settings_.timeoutMs = 1000;
  gateway_.gateway().SetFault({.mode = FaultMode::kSilence, .operation = "DirectSend", .count = 1, .delayMs = 20000});
  QTemporaryDir dir;
  const QString record = dealer::smsgate::RecordPathFor(dir.path(), "shop");
  auto factory = [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); };
  SendPass pass(conn_, factory, record);
  EXPECT_EQ(pass.Run(account_, 3, today_, now_), PassEnd::Done);
  EXPECT_EQ(pass.stats().unanswered, 1);
  EXPECT_EQ(pass.stats().failed, 0);
  EXPECT_EQ(pass.stats().sent, 0);
  ASSERT_EQ(pass.memo().size(), 1);
  EXPECT_TRUE(pass.memo()[0].startsWith("发往13800000001的短信已交给网关，但未得到明确答复（")) << pass.memo()[0].toStdString();
  EXPECT_EQ(pass.notices(), QStringList({"发往13800000001的短信结果未知，已按已发送记录，不再重发"}));
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(), "1|2024-06-01 09:30:05");
  const QString text = conn_.Scalar("SELECT send_nr FROM CustomerMember_Money WHERE id = 1").toString();
  EXPECT_TRUE(text.startsWith("您的会员卡A001于2024-05-01，")) << text.toStdString();
  EXPECT_EQ(DirectSends(dealer::sms::EncodeContent(text.toStdString())), 1) << "the mark holds another text than went out";

  pass.Run(account_, 3, today_, now_.addSecs(5));
  SendPass next(conn_, factory, record);
  next.Run(account_, 3, today_, now_.addSecs(60));
  EXPECT_EQ(DirectSends(), 1);
  EXPECT_EQ(next.stats().interrupted, 0);
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(), "1|2024-06-01 09:30:05");
  EXPECT_FALSE(QFile::exists(record));
}

// A reply that came after the whole request went out and is neither the operation's reply
// nor a refusal may follow a text the gateway did send (it failed while answering, a proxy
// in front of it broke the answer): as with a call that got no answer, the row keeps its
// mark, the memo and the notices say the outcome is unknown, and the next pass does not
// send the text again.
TEST_P(SmsGatePass, ABrokenReplyAfterTheRequestWentOutIsTakenAsSentNotSentAgain) {
  conn_.Exec("UPDATE Sales SET need_send = '0', need_send2 = '0'");  // the top-up alone is due
  settings_.maxReplyBytes = 64 * 1024;
  auto reply = [](const char* op, std::vector<smsgateway::Field> fields) {
    return smsgateway::SoapReply(smsgateway::kDefaultNamespace, op, fields);
  };
  struct Case {
    const char* name;
    smsgateway::Fault fault;
  };
  const Case cases[] = {
      {"http 500", {.mode = FaultMode::kHttp, .status = 500}},
      {"http 502", {.mode = FaultMode::kHttp, .status = 502}},
      {"not xml", {.mode = FaultMode::kGarbage}},
      {"another operation's reply", {.mode = FaultMode::kRaw, .message = reply("HeartBeating", {{"RetCode", "Sucess"}})}},
      {"huge", {.mode = FaultMode::kHuge, .size = 1 << 20}},
      {"unknown RetCode", {.mode = FaultMode::kRaw, .message = reply("DirectSend", {{"RetCode", "Pending"}})}},
      {"bad number", {.mode = FaultMode::kRaw, .message = reply("DirectSend", {{"RetCode", "Sucess"}, {"OKPhoneCounts", "one"}})}},
  };
  auto factory = [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = DirectSends();
    conn_.Exec("UPDATE CustomerMember_Money SET sel_send = '0', send_nr = '', send_time = '' WHERE id = 1");
    gateway_.gateway().ClearFaults();
    smsgateway::Fault fault = c.fault;
    fault.operation = "DirectSend";
    gateway_.gateway().SetFault(fault);
    QTemporaryDir dir;
    const QString record = dealer::smsgate::RecordPathFor(dir.path(), "shop");
    SendPass pass(conn_, factory, record);
    pass.Run(account_, 3, today_, now_);
    EXPECT_EQ(DirectSends(), before + 1);
    EXPECT_EQ(pass.stats().unanswered, 1);
    EXPECT_EQ(pass.stats().failed, 0);
    ASSERT_EQ(pass.memo().size(), 1);
    EXPECT_TRUE(pass.memo()[0].startsWith("发往13800000001的短信已交给网关，但未得到明确答复（")) << pass.memo()[0].toStdString();
    EXPECT_EQ(pass.notices(), QStringList({"发往13800000001的短信结果未知，已按已发送记录，不再重发"}));
    EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(),
              "1|2024-06-01 09:30:05");

    pass.Run(account_, 3, today_, now_.addSecs(5));
    EXPECT_EQ(DirectSends(), before + 1) << "sent again";
    EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "1");
    EXPECT_FALSE(QFile::exists(record));
  }
  EXPECT_TRUE(gateway_.gateway().Sent().empty());
}

// A row that cannot be marked sent (the table refuses updates) is not sent: its text goes
// out once, at the first pass that can mark it.
TEST_P(SmsGatePass, ARowThatCannotBeMarkedIsNotSentUntilItCanBe) {
  if (GetParam() == vcl::Engine::SQLite) {
    conn_.Exec("CREATE TRIGGER no_mark BEFORE UPDATE ON CustomerMember_Money BEGIN SELECT RAISE(ABORT, 'locked'); END");
  } else {
    conn_.Exec("CREATE FUNCTION no_mark_fn() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'locked'; END $$ LANGUAGE plpgsql");
    conn_.Exec("CREATE TRIGGER no_mark BEFORE UPDATE ON CustomerMember_Money FOR EACH ROW EXECUTE FUNCTION no_mark_fn()");
  }
  auto pass = Pass();
  auto phones = [&] {
    QStringList out;
    for (const auto& t : gateway_.gateway().Sent()) out << QString::fromStdString(t.phones);
    return out;
  };
  for (int i = 0; i < 2; ++i) {
    pass.Run(account_, 3, today_, now_);
    EXPECT_EQ(pass.stats().failed, 1);
    EXPECT_EQ(phones(), QStringList({"13800000002", "13800000003"}));
  }
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "0");
  conn_.Exec(GetParam() == vcl::Engine::SQLite ? "DROP TRIGGER no_mark" : "DROP TRIGGER no_mark ON CustomerMember_Money");
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "1");
  EXPECT_EQ(phones(), QStringList({"13800000002", "13800000003", "13800000001"}));
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(gateway_.gateway().Sent().size(), 3u);
}

// A refused or failed call sets its row due again with the fields as they were before, so
// that dealerdesk shows no text for a message that did not go out.
TEST_P(SmsGatePass, ARowWhoseCallFailedIsDueAgainWithoutItsText) {
  gateway_.gateway().SetFault({.mode = FaultMode::kFaild, .operation = "DirectSend", .count = 1, .message = "余额不足"});
  gateway_.gateway().SetFault({.mode = FaultMode::kFault, .operation = "DirectSend", .count = 1});
  auto pass = Pass();
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_nr || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(),
            "0||");
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_nr || '|' || send_time FROM Sales WHERE car_code = 'XS001'").toString(),
            "0||");
}

// A record whose accepted rows never reached the database (the program stopped before their
// marks were written): the next SendPass on the database marks those rows with the time
// they were accepted and sends nothing again; a line cut short is skipped.
TEST_P(SmsGatePass, RowsAcceptedByAPassThatDiedAreMarkedFromTheRecordNotResent) {
  QTemporaryDir dir;
  const QString record = dealer::smsgate::RecordPathFor(dir.path(), "shop");
  const qlonglong purchase = conn_.Scalar("SELECT id FROM Sales WHERE car_code = 'XS001'").toLongLong();
  const qlonglong reminder = conn_.Scalar("SELECT id FROM Sales WHERE car_code = 'LS001'").toLongLong();
  {
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0\t1\t2024-06-01 09:30:05\t%E6%96%87\n");
    f.write("1\t" + QByteArray::number(purchase) + "\t2024-06-01 09:30:06\tb\n");
    f.write("2\t" + QByteArray::number(reminder) + "\t2024-06-01 09:30:07\tc\n");
    f.write("0\t99\t2024-");
  }
  SendPass next(conn_, [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); },
                record);
  EXPECT_EQ(next.Run(account_, 3, today_, now_.addSecs(60)), PassEnd::Done);
  EXPECT_TRUE(gateway_.gateway().Sent().empty());
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time || '|' || send_nr FROM CustomerMember_Money WHERE id = 1").toString(),
            "1|2024-06-01 09:30:05|文");
  EXPECT_EQ(conn_.Scalar("SELECT count(*) FROM Sales WHERE sel_send = '1' OR sel_send2 = '1'").toInt(), 2);
  EXPECT_FALSE(QFile::exists(record));
}

// Two smsgate on one database (two workstations) run their passes at the same time: every
// due row goes out exactly once.
TEST_P(SmsGatePass, TwoSendersAtOnceSendEachRowOnce) {
  constexpr int kRows = 40;
  AddDueTopUps(kRows);
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    SendPass pass(own, [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); });
    for (int i = 0; i < 20; ++i) {
      pass.Run(account_, 3, today_, now_);
      if (own.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE need_send = '1' AND sel_send = '0'").toInt() == 0) break;
    }
  });
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  std::map<std::string, int> times;
  for (const auto& t : gateway_.gateway().Sent()) ++times[t.phones + " " + t.content];
  EXPECT_EQ(times.size(), static_cast<size_t>(kRows + 3));
  for (const auto& [text, n] : times) EXPECT_EQ(n, 1) << text;
  EXPECT_EQ(conn_.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE need_send = '1' AND sel_send = '1'").toInt(), kRows + 1);
}

// The same with calls that go out and get no answer or a broken one: each text reaches
// the gateway once, whichever station made the call, and its row stays marked.
TEST_P(SmsGatePass, TwoSendersAtOnceSendEachRowOnceWhenCallsGetNoClearAnswer) {
  constexpr int kRows = 20, kSilent = 3, kBroken = 3;
  AddDueTopUps(kRows);
  settings_.timeoutMs = 2000;
  gateway_.gateway().SetFault({.mode = FaultMode::kSilence, .operation = "DirectSend", .count = kSilent, .delayMs = 30000});
  gateway_.gateway().SetFault({.mode = FaultMode::kHttp, .operation = "DirectSend", .count = kBroken, .status = 502});
  std::atomic<int> unanswered{0};
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    SendPass pass(own, [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); });
    for (int i = 0; i < 20; ++i) {
      pass.Run(account_, 3, today_, now_);
      unanswered += pass.stats().unanswered;
      if (own.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE need_send = '1' AND sel_send = '0'").toInt() == 0) break;
    }
  });
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(unanswered, kSilent + kBroken);
  std::map<std::string, int> times;
  for (const auto& r : gateway_.gateway().Requests())
    if (r.soapAction.find("DirectSend") != std::string::npos) ++times[r.body];
  EXPECT_EQ(times.size(), static_cast<size_t>(kRows + 3));
  for (const auto& [body, n] : times) EXPECT_EQ(n, 1) << body;
  EXPECT_EQ(conn_.Scalar("SELECT count(*) FROM CustomerMember_Money WHERE need_send = '1' AND sel_send = '1'").toInt(), kRows + 1);
  EXPECT_EQ(conn_.Scalar("SELECT count(*) FROM Sales WHERE sel_send = '1' OR sel_send2 = '1'").toInt(), 2);
}

// A text the gateway refuses is tried at a bounded number of passes, then the row is
// marked failed where the window shows it, and nothing goes again; a row accepted in
// between starts its count afresh.
TEST_P(SmsGatePass, ARowRefusedAgainAndAgainIsMarkedFailedNotSentForEver) {
  using dealer::smsgate::kMaxRefusals;
  gateway_.gateway().SetFault({.mode = FaultMode::kFaild, .operation = "DirectSend", .count = 1000, .message = "号码无效"});
  auto pass = Pass();
  for (int i = 1; i < kMaxRefusals; ++i) {
    pass.Run(account_, 3, today_, now_);
    EXPECT_EQ(pass.stats().refused, 3);
    EXPECT_TRUE(pass.notices().isEmpty());
  }
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "0");
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(pass.stats().givenUp, 3);
  ASSERT_EQ(pass.notices().size(), 3);
  EXPECT_TRUE(pass.notices()[0].contains("13800000001")) << pass.notices()[0].toStdString();
  EXPECT_TRUE(pass.notices()[0].contains("号码无效"));
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "2");
  EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM Sales WHERE car_code = 'XS001'").toString(), "2");
  EXPECT_EQ(conn_.Scalar("SELECT sel_send2 FROM Sales WHERE car_code = 'LS001'").toString(), "2");
  EXPECT_EQ(DirectSends(), 3 * kMaxRefusals);
  gateway_.gateway().ClearFaults();
  pass.Run(account_, 3, today_, now_);
  EXPECT_EQ(DirectSends(), 3 * kMaxRefusals) << "a row given up went out again";
  EXPECT_TRUE(gateway_.gateway().Sent().empty());
}

// A record whose last call was announced and never answered (the program stopped during
// it): that row is marked sent with its announced time and not sent again; a call that
// was answered with a refusal before the stop is simply due again.
TEST_P(SmsGatePass, ACallOutWhenTheProgramStoppedIsTakenAsSentNotResent) {
  QTemporaryDir dir;
  const QString record = dealer::smsgate::RecordPathFor(dir.path(), "shop");
  {
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const qlonglong purchase = conn_.Scalar("SELECT id FROM Sales WHERE car_code = 'XS001'").toLongLong();
    f.write("0\t1\t2024-06-01 09:00:00\t%E6%96%87\tgoing\t13800000001\n");
    f.write("1\t" + QByteArray::number(purchase) + "\t2024-06-01 09:00:01\tx\tgoing\t13800000002\n");
    f.write("1\t" + QByteArray::number(purchase) + "\t\t\tback\n");
  }
  SendPass next(conn_, [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); },
                record);
  EXPECT_EQ(next.Run(account_, 3, today_, now_), PassEnd::Done);
  EXPECT_EQ(next.stats().interrupted, 1);
  ASSERT_EQ(next.notices().size(), 1);
  EXPECT_TRUE(next.notices()[0].contains("13800000001"));
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time || '|' || send_nr FROM CustomerMember_Money WHERE id = 1").toString(),
            "1|2024-06-01 09:00:00|文");
  QStringList phones;
  for (const auto& t : gateway_.gateway().Sent()) phones << QString::fromStdString(t.phones);
  EXPECT_EQ(phones, QStringList({"13800000002", "13800000003"}));
  EXPECT_FALSE(QFile::exists(record));
}

// A row whose call failed while the database would not take it back (the network gone for
// both) stays marked as sent; the program that stops then must not forget it, or the
// customer never gets the text and nobody knows: the next program sets it due and sends it.
TEST_P(SmsGatePass, ARowTakenForACallThatFailedIsSentAfterARestart) {
  QTemporaryDir dir;
  const QString record = dealer::smsgate::RecordPathFor(dir.path(), "shop");
  auto factory = [this] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings_)); };
  auto phones = [&] {
    QStringList out;
    for (const auto& t : gateway_.gateway().Sent()) out << QString::fromStdString(t.phones);
    return out;
  };
  gateway_.gateway().SetFault({.mode = FaultMode::kFault, .operation = "DirectSend", .count = 1});
  {
    SendPass first(conn_, factory, record);
    conn_.FailStatement(3);  // the top-ups' selection, the row's mark, then setting it due again
    EXPECT_EQ(first.Run(account_, 3, today_, now_), PassEnd::Done);
    EXPECT_TRUE(conn_.InjectedFaultFired());
    EXPECT_EQ(first.stats().failed, 1);
    EXPECT_EQ(conn_.Scalar("SELECT sel_send FROM CustomerMember_Money WHERE id = 1").toString(), "1");
    EXPECT_EQ(phones(), QStringList({"13800000002", "13800000003"}));
  }
  SendPass next(conn_, factory, record);
  EXPECT_EQ(next.Run(account_, 3, today_, now_.addSecs(60)), PassEnd::Done);
  EXPECT_EQ(phones(), QStringList({"13800000002", "13800000003", "13800000001"}));
  EXPECT_EQ(conn_.Scalar("SELECT sel_send || '|' || send_time FROM CustomerMember_Money WHERE id = 1").toString(),
            "1|2024-06-01 09:31:05");
  EXPECT_FALSE(QFile::exists(record));
  next.Run(account_, 3, today_, now_.addSecs(120));
  EXPECT_EQ(gateway_.gateway().Sent().size(), 3u);
}

TEST_P(SmsGatePass, MissingAccountOrCompanyStopsThePass) {
  auto pass = Pass();
  EXPECT_EQ(pass.Run({"8001", " ", "pw", "C"}, 3, today_, now_), PassEnd::MissingAccount);
  EXPECT_EQ(pass.Run({"8001", "shop", "pw", "  "}, 3, today_, now_), PassEnd::MissingCompany);
  EXPECT_TRUE(gateway_.gateway().Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SmsGatePass, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
