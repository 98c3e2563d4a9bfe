#include <gtest/gtest.h>
#include <httplib.h>

#include "gateway_fixture.h"

namespace {

using smsgateway::testing::GatewayServer;

std::string Call(GatewayServer& server, const std::string& op, const std::string& params, int* status = nullptr,
                 const std::string& action = "") {
  httplib::Client client(server.baseUrl());
  std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                     "<soap:Body><" + op + " xmlns=\"http://tempuri.org/\">" + params + "</" + op + "></soap:Body></soap:Envelope>";
  httplib::Headers headers{{"SOAPAction", action.empty() ? "\"http://tempuri.org/" + op + "\"" : action}};
  auto res = client.Post(smsgateway::kServicePath, headers, body, "text/xml; charset=utf-8");
  if (!res) return "";
  if (status) *status = res->status;
  return res->body;
}

std::string Between(const std::string& text, const std::string& element) {
  auto a = text.find("<" + element + ">");
  auto b = text.find("</" + element + ">");
  if (a == std::string::npos || b == std::string::npos) return "<none>";
  a += element.size() + 2;
  return text.substr(a, b - a);
}

TEST(SmsGatewayServer, DescriptionNamesServicePortAndEndpoint) {
  GatewayServer server;
  ASSERT_TRUE(server.running());
  httplib::Client client(server.baseUrl());
  auto res = client.Get(std::string(smsgateway::kServicePath) + "?WSDL");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<wsdl:service name=\"Services\"><wsdl:port name=\"ServicesSoap\""), std::string::npos);
  EXPECT_NE(res->body.find("location=\"" + server.serviceAddress() + "\""), std::string::npos);
  EXPECT_NE(res->body.find("soapAction=\"http://tempuri.org/DirectSend\""), std::string::npos);
}

TEST(SmsGatewayServer, LoginBalanceSendAndLogOff) {
  GatewayServer server;
  server.gateway().AddAccount({"8001", "shop", "pw", 3});
  std::string bad = Call(server, "UserLogin", "<UserID>8001</UserID><Account>shop</Account><Password>x</Password>");
  EXPECT_EQ(Between(bad, "RetCode"), "Faild");
  std::string login = Call(server, "UserLogin", "<UserID>8001</UserID><Account>shop</Account><Password>pw</Password>");
  EXPECT_EQ(Between(login, "RetCode"), "Sucess");
  std::string token = Between(login, "Token");
  ASSERT_EQ(token.size(), 32u);

  std::string send = Call(server, "DirectSend",
                          "<UserID>8001</UserID><Account>shop</Account><Password>pw</Password><Phones>13800000001,13800000002</Phones>"
                          "<Content>%e4%bd%a0</Content><SendTime /><SendType>1</SendType><PostFixNumber>1</PostFixNumber>");
  EXPECT_EQ(Between(send, "RetCode"), "Sucess");
  EXPECT_EQ(Between(send, "OKPhoneCounts"), "2");
  // Two more numbers than the balance allows: refused, nothing charged.
  send = Call(server, "DirectSend",
              "<UserID>8001</UserID><Account>shop</Account><Password>pw</Password><Phones>1,2</Phones><Content>x</Content>"
              "<SendTime /><SendType>1</SendType><PostFixNumber>1</PostFixNumber>");
  EXPECT_EQ(Between(send, "RetCode"), "Faild");

  std::string stock = Call(server, "GetStockDetails", "<Token>" + token + "</Token>");
  EXPECT_EQ(Between(stock, "StockRemain"), "1");
  EXPECT_EQ(Between(stock, "SendTotal"), "2");
  ASSERT_EQ(server.gateway().Sent().size(), 1u);
  EXPECT_EQ(server.gateway().Sent()[0].content, "%e4%bd%a0");

  EXPECT_EQ(Between(Call(server, "UserLogOff", "<Token>" + token + "</Token>"), "RetCode"), "Sucess");
  EXPECT_EQ(Between(Call(server, "GetStockDetails", "<Token>" + token + "</Token>"), "RetCode"), "Faild");
}

TEST(SmsGatewayServer, RejectsWrongActionNamespaceAndMalformedBodies) {
  GatewayServer server;
  int status = 0;
  std::string reply = Call(server, "HeartBeating", "<Token>t</Token>", &status, "\"http://other/HeartBeating\"");
  EXPECT_EQ(status, 500);
  EXPECT_NE(reply.find("faultstring"), std::string::npos);

  httplib::Client client(server.baseUrl());
  auto res = client.Post(smsgateway::kServicePath, httplib::Headers{{"SOAPAction", "\"http://tempuri.org/X\""}}, "<a><b>",
                         "text/xml; charset=utf-8");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(Call(server, "NoSuchOp", "", &status).find("Unknown operation") != std::string::npos, true);
}

TEST(SmsGatewayServer, FaultSwitchAppliesToCountedRequests) {
  GatewayServer server;
  server.gateway().AddAccount({"1", "a", "p", 10});
  server.gateway().SetFault({.mode = smsgateway::FaultMode::kFaild, .operation = "UserLogin", .count = 1, .message = "维护中"});
  std::string params = "<UserID>1</UserID><Account>a</Account><Password>p</Password>";
  std::string first = Call(server, "UserLogin", params);
  EXPECT_EQ(Between(first, "RetCode"), "Faild");
  EXPECT_EQ(Between(first, "Msg"), "维护中");
  EXPECT_EQ(Between(Call(server, "UserLogin", params), "RetCode"), "Sucess");
}

TEST(SmsGatewayServer, AdminControlsNeedTheToken) {
  GatewayServer server({.adminToken = "secret-token"});
  httplib::Client client(server.baseUrl());
  httplib::Params params{{"userid", "1"}, {"account", "a"}, {"password", "p"}, {"balance", "5"}};
  auto res = client.Post("/admin/account", httplib::Headers{{"X-Admin-Token", "wrong"}}, params);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(server.gateway().Balance("a"), -1);
  res = client.Post("/admin/account", httplib::Headers{{"X-Admin-Token", "secret-token"}}, params);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(server.gateway().Balance("a"), 5);

  GatewayServer closed;  // no token configured: controls are off
  httplib::Client other(closed.baseUrl());
  res = other.Post("/admin/faults/clear", httplib::Headers{{"X-Admin-Token", ""}}, httplib::Params{});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

}  // namespace
