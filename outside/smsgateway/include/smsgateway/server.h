// The HTTP side of the SMS gateway stand-in.
//
//   GET  /GateWay/Services.asmx?WSDL   the service description (service "Services",
//                                      port "ServicesSoap", the endpoint's address)
//   POST /GateWay/Services.asmx        SOAP 1.1 document/literal calls of the eleven operations
//   POST /admin/account, /admin/fault, /admin/faults/clear, GET /admin/sent
//                                      test controls, only with the header X-Admin-Token
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "smsgateway/gateway.h"

namespace httplib {
class Server;
}

namespace smsgateway {

struct ServerSettings {
  std::string ns = kDefaultNamespace;
  std::string adminToken{};       // empty: the admin routes are off
  std::string endpointOverride{};  // the description names this endpoint instead of its own
  size_t maxRequest = 1 << 20;
};

// The body of a reply to `op` whose result holds `fields`, as the service writes it (tests
// use it to make replies of their own).
std::string SoapReply(const std::string& ns, const std::string& op, const std::vector<Field>& fields);

class Server {
 public:
  Server(Gateway& gateway, ServerSettings settings);
  ~Server();
  // Binds to host and port (0: a free one); returns the port or -1.
  int Bind(const std::string& host, int port);
  void Listen();  // blocks until Stop()
  bool running() const;
  void Stop();

 private:
  Gateway& gateway_;
  ServerSettings settings_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace smsgateway
