// Test fixture: the SMS gateway stand-in in the test process, on a free loopback port.
//
//   smsgateway::testing::GatewayServer gateway;        // starts it
//   gateway.gateway().AddAccount({"u1", "acc", "pw", 100});
//   gateway.serviceAddress();   // "http://127.0.0.1:PORT/GateWay/Services.asmx"
//   gateway.gateway().SetFault({.mode = smsgateway::FaultMode::kFaild, .message = "余额不足"});
//   gateway.gateway().Sent();   // the texts it accepted
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "smsgateway/server.h"

namespace smsgateway::testing {

class GatewayServer {
 public:
  explicit GatewayServer(ServerSettings settings = {});
  ~GatewayServer();
  GatewayServer(const GatewayServer&) = delete;
  GatewayServer& operator=(const GatewayServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string serviceAddress() const { return baseUrl() + kServicePath; }
  Gateway& gateway() { return gateway_; }
  void Stop();

 private:
  Gateway gateway_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace smsgateway::testing
