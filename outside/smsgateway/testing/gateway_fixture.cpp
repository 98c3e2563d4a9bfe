#include "gateway_fixture.h"

#include <chrono>

namespace smsgateway::testing {

GatewayServer::GatewayServer(ServerSettings settings) : server_(std::make_unique<Server>(gateway_, std::move(settings))) {
  port_ = server_->Bind("127.0.0.1", 0);
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_->Listen(); });
  // A stop before the loop runs would be lost: wait until it does.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server_->running()) {
    Stop();
    port_ = -1;
  }
}

GatewayServer::~GatewayServer() { Stop(); }

void GatewayServer::Stop() {
  if (server_) server_->Stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace smsgateway::testing
