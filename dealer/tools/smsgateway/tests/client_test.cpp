#include <gtest/gtest.h>

#include <functional>

#include "gateway_fixture.h"
#include "smsgateway_client/services.h"

namespace {

using dealer::sms::GatewayError;
using dealer::sms::GatewaySettings;
using dealer::sms::HttpTransport;
using dealer::sms::RetType;
using smsgateway::Fault;
using smsgateway::FaultMode;
using smsgateway::testing::GatewayServer;

class SmsGatewayClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    server_.gateway().AddAccount({"8001", "shop", "pw", 10});
    settings_.serviceAddress = server_.serviceAddress();
    settings_.timeoutMs = 5000;
  }
  // A proxy the way the programs make one: described way, default address.
  std::shared_ptr<dealer::sms::IServicesSoap> Proxy() {
    return dealer::sms::GetIServicesSoap(true, "", std::make_shared<HttpTransport>(settings_));
  }
  dealer::sms::SendStatus Send(const std::string& phones = "13800000001") {
    return Proxy()->DirectSend("8001", "shop", "pw", phones, dealer::sms::EncodeContent("您好 A&B"), "", 1, "1");
  }

  GatewayServer server_;
  GatewaySettings settings_;
};

TEST_F(SmsGatewayClient, DirectSendReadsTheDescriptionThenPostsTheseBytes) {
  auto status = Send();
  EXPECT_EQ(status.RetCode, RetType::Sucess);
  EXPECT_EQ(status.OKPhoneCounts, 1);

  auto requests = server_.gateway().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/GateWay/Services.asmx?WSDL");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].path, "/GateWay/Services.asmx");
  EXPECT_EQ(requests[1].contentType, "text/xml; charset=utf-8");
  EXPECT_EQ(requests[1].soapAction, "\"http://tempuri.org/DirectSend\"");
  EXPECT_EQ(requests[1].body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
            "<DirectSend xmlns=\"http://tempuri.org/\"><UserID>8001</UserID><Account>shop</Account><Password>pw</Password>"
            "<Phones>13800000001</Phones><Content>%e6%82%a8%e5%a5%bd+A%26B</Content><SendTime /><SendType>1</SendType>"
            "<PostFixNumber>1</PostFixNumber></DirectSend></soap:Body></soap:Envelope>");
  ASSERT_EQ(server_.gateway().Sent().size(), 1u);
  EXPECT_EQ(server_.gateway().Sent()[0].content, "%e6%82%a8%e5%a5%bd+A%26B");
}

TEST_F(SmsGatewayClient, ParametersAreEscapedAndTheNamespaceIsASetting) {
  GatewayServer other({.ns = "urn:example:sms/"});
  other.gateway().AddAccount({"<&>", "a\"b", "p", 1});
  settings_.serviceAddress = other.serviceAddress();
  settings_.ns = "urn:example:sms/";
  auto login = Proxy()->UserLogin("<&>", "a\"b", "p");
  EXPECT_EQ(login.RetCode, RetType::Sucess);
  EXPECT_EQ(login.Account, "a\"b");
  EXPECT_EQ(other.gateway().Requests().back().soapAction, "\"urn:example:sms/UserLogin\"");
}

TEST_F(SmsGatewayClient, LoginBalanceAndLogOff) {
  auto login = Proxy()->UserLogin("8001", "shop", "pw");
  ASSERT_EQ(login.RetCode, RetType::Sucess);
  EXPECT_FALSE(login.Token.empty());
  EXPECT_EQ(login.SmsStock, 10);
  Send("1,2,3");
  auto details = Proxy()->GetStockDetails(login.Token);
  EXPECT_EQ(details.RetCode, RetType::Sucess);
  EXPECT_EQ(details.StockRemain, 7);
  EXPECT_EQ(details.SendTotal, 3);
  EXPECT_EQ(Proxy()->UserLogOff(login.Token).RetCode, RetType::Sucess);
  auto after = Proxy()->GetStockDetails(login.Token);
  EXPECT_EQ(after.RetCode, RetType::Faild);
  EXPECT_FALSE(after.Msg.empty());
}

TEST_F(SmsGatewayClient, RefusalIsARecordNotAnError) {
  server_.gateway().SetFault({.mode = FaultMode::kFaild, .operation = "DirectSend", .message = "余额不足"});
  auto status = Send();
  EXPECT_EQ(status.RetCode, RetType::Faild);
  EXPECT_EQ(status.Msg, "余额不足");
  EXPECT_TRUE(server_.gateway().Sent().empty());
  EXPECT_EQ(Proxy()->UserLogin("8001", "shop", "wrong").RetCode, RetType::Faild);
}

TEST_F(SmsGatewayClient, RepliedMessagesComeAsInlineNodes) {
  for (int i = 1; i <= 3; ++i)
    server_.gateway().AddReply("shop", {"1380000000" + std::to_string(i), "2026-12-18 05:0" + std::to_string(i), "1", "g", "好 " + std::to_string(i), "b"});
  auto replied = Proxy()->DirectFetchSMS("8001", "shop", "pw");
  ASSERT_EQ(replied.RetCode, RetType::Sucess);
  EXPECT_EQ(replied.Count, 3);
  ASSERT_EQ(replied.Nodes.SMSGroup.size(), 3u);
  EXPECT_EQ(replied.Nodes.SMSGroup[2].Phone, "13800000003");
  EXPECT_EQ(replied.Nodes.SMSGroup[2].RecDateTime, "2026-12-18 05:03");
  EXPECT_EQ(replied.Nodes.SMSGroup[2].PostFixNumber, "1");
  EXPECT_EQ(replied.Nodes.SMSGroup[2].SMSGroup, "g");
  EXPECT_EQ(replied.Nodes.SMSGroup[2].Data, "好 3");
  EXPECT_EQ(replied.Nodes.SMSGroup[2].Base, "b");
}

TEST_F(SmsGatewayClient, DescriptionCannotMoveTheCallToAnotherHost) {
  // The description names a foreign host: the call still goes to the configured one,
  // on the path the description gives.
  GatewayServer foreign({.endpointOverride = "http://203.0.113.9:81/GateWay/Services.asmx"});
  foreign.gateway().AddAccount({"8001", "shop", "pw", 10});
  settings_.serviceAddress = foreign.serviceAddress();
  settings_.connectTimeoutMs = 2000;
  auto status = Proxy()->DirectSend("8001", "shop", "pw", "1", "x", "", 1, "1");
  EXPECT_EQ(status.RetCode, RetType::Sucess);
  EXPECT_EQ(foreign.gateway().Sent().size(), 1u);

  // Without the description the address is the endpoint itself.
  auto direct = dealer::sms::GetIServicesSoap(false, server_.serviceAddress(), std::make_shared<HttpTransport>(settings_));
  EXPECT_EQ(direct->HeartBeating("none").RetCode, RetType::Faild);
  EXPECT_EQ(server_.gateway().Requests().size(), 1u);
}

// Every broken answer is an error with a clear text. Whether the gateway may have carried
// the call out is told apart: an answer that came after the whole request and is neither
// the reply nor a refusal (an HTTP 5xx, a body that is not the reply, a time-out) leaves the
// outcome unknown; a SOAP fault, an HTTP 4xx and a failure before the call (the
// description) say it was not carried out. Both operations that send texts are asked.
TEST_F(SmsGatewayClient, BadRepliesAndDescriptionsRaiseAClearError) {
  settings_.maxReplyBytes = 64 * 1024;
  settings_.timeoutMs = 500;
  // A reply of the operation in the gateway's envelope; "{op}" names the operation called.
  auto result = [](std::vector<smsgateway::Field> fields) { return smsgateway::SoapReply(smsgateway::kDefaultNamespace, "{op}", fields); };
  struct Case {
    const char* name;
    Fault fault;
    const char* expected;      // part of the error text
    bool requestSent = false;  // the outcome is unknown: the gateway may have carried the call out
  };
  const Case cases[] = {
      {"soap fault", {.mode = FaultMode::kFault, .message = "Database down"}, "Database down"},
      {"http 400", {.mode = FaultMode::kHttp, .status = 400}, "HTTP 400"},
      {"http 404", {.mode = FaultMode::kHttp, .status = 404}, "HTTP 404"},
      {"http 413, huge", {.mode = FaultMode::kHttp, .message = std::string(1 << 20, 'x'), .status = 413}, "larger than"},
      {"http 500", {.mode = FaultMode::kHttp, .status = 500}, "HTTP 500", true},
      {"http 502", {.mode = FaultMode::kHttp, .status = 502}, "HTTP 502", true},
      {"http 503", {.mode = FaultMode::kHttp, .status = 503}, "HTTP 503", true},
      {"not xml", {.mode = FaultMode::kGarbage}, "not well-formed", true},
      {"huge", {.mode = FaultMode::kHuge, .size = 1 << 20}, "larger than", true},
      {"another operation's reply",
       {.mode = FaultMode::kRaw, .message = smsgateway::SoapReply(smsgateway::kDefaultNamespace, "HeartBeating", {{"RetCode", "Sucess"}})},
       "is not a reply to",
       true},
      {"unknown RetCode", {.mode = FaultMode::kRaw, .message = result({{"RetCode", "Pending"}, {"JobID", "7"}})}, "no known RetCode", true},
      {"bad number", {.mode = FaultMode::kRaw, .message = result({{"RetCode", "Sucess"}, {"JobID", "7x"}})}, "bad number in JobID", true},
      {"slow", {.mode = FaultMode::kSilence, .delayMs = 20000}, "imed out", true},
      {"description not xml", {.mode = FaultMode::kGarbage, .onDescription = true}, "description is not well-formed"},
      {"description missing", {.mode = FaultMode::kHttp, .status = 404, .onDescription = true}, "HTTP 404"},
      {"description failing", {.mode = FaultMode::kHttp, .status = 500, .onDescription = true}, "HTTP 500"},
      {"description huge", {.mode = FaultMode::kHuge, .size = 1 << 20, .onDescription = true}, "larger than"},
      {"description slow", {.mode = FaultMode::kSilence, .delayMs = 20000, .onDescription = true}, "imed out"},
  };
  const std::pair<std::string, std::function<void()>> operations[] = {
      {"DirectSend", [&] { Send(); }},
      {"MessSendSMS", [&] { Proxy()->MessSendSMS("token", "13800000001", 7, ""); }},
  };
  for (const auto& [op, call] : operations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(op + ": " + c.name);
      Fault fault = c.fault;
      for (size_t at; (at = fault.message.find("{op}")) != std::string::npos;) fault.message.replace(at, 4, op);
      server_.gateway().ClearFaults();
      server_.gateway().SetFault(fault);
      try {
        call();
        ADD_FAILURE() << "no error";
      } catch (const GatewayError& e) {
        EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        EXPECT_EQ(e.requestSent(), c.requestSent) << e.what();
      }
    }
  }
  EXPECT_TRUE(server_.gateway().Sent().empty());
}

TEST_F(SmsGatewayClient, UnreachableGatewayIsAnError) {
  int port = server_.port();
  server_.Stop();
  settings_.serviceAddress = "http://127.0.0.1:" + std::to_string(port) + "/GateWay/Services.asmx";
  try {
    Send();
    ADD_FAILURE() << "no error";
  } catch (const GatewayError& e) {
    EXPECT_FALSE(e.requestSent()) << e.what();
  }
  settings_.serviceAddress = "file:///etc/passwd";
  EXPECT_THROW(Send(), GatewayError);
}

TEST(SmsContent, EncodesBytesWithLowerCaseHex) {
  const std::pair<const char*, const char*> cases[] = {
      {"AZaz09*@._-$!'()", "AZaz09*@._-$!'()"},
      {"a b", "a+b"},
      {"100%&=+/~", "100%25%26%3d%2b%2f%7e"},
      {"余额", "%e4%bd%99%e9%a2%9d"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(dealer::sms::EncodeContent(in), out) << in;
}

}  // namespace
