// smsgateway: the SMS gateway stand-in as a program.
//   smsgateway [--listen HOST:PORT] [--namespace NS] [--account USERID:ACCOUNT:PASSWORD:BALANCE]...
// The admin token for the test controls comes from SMSGATEWAY_ADMIN_TOKEN (none: controls off).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "smsgateway/server.h"

namespace {
smsgateway::Server* g_server = nullptr;
void OnSignal(int) {
  if (g_server) g_server->Stop();
}
}  // namespace

int main(int argc, char** argv) {
  std::string listen = "127.0.0.1:0";
  smsgateway::Gateway gateway;
  smsgateway::ServerSettings settings;
  if (const char* token = std::getenv("SMSGATEWAY_ADMIN_TOKEN")) settings.adminToken = token;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--listen") {
      listen = value;
    } else if (key == "--namespace") {
      settings.ns = value;
    } else if (key == "--account") {
      std::stringstream in(value);
      smsgateway::Account a;
      std::string balance;
      std::getline(in, a.userId, ':');
      std::getline(in, a.account, ':');
      std::getline(in, a.password, ':');
      std::getline(in, balance);
      a.balance = std::atoi(balance.c_str());
      gateway.AddAccount(a);
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  auto colon = listen.rfind(':');
  if (colon == std::string::npos) return 2;
  smsgateway::Server server(gateway, settings);
  int port = server.Bind(listen.substr(0, colon), std::atoi(listen.c_str() + colon + 1));
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen on %s\n", listen.c_str());
    return 1;
  }
  std::printf("listening http://%s:%d%s\n", listen.substr(0, colon).c_str(), port, smsgateway::kServicePath);
  std::fflush(stdout);
  g_server = &server;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  server.Listen();
  return 0;
}
