// The cloud service stand-in as a library: an HTTP(S) server of the service API.
#pragma once

#include <memory>
#include <string>

#include "cloudservice/settings.h"

namespace cloudservice {

class Service;

class Server {
 public:
  explicit Server(Settings settings);
  ~Server();
  // Binds the port; false when it cannot. Then Run() serves until Stop().
  bool Bind();
  void Run();
  // From any thread (a signal watcher), any number of times; Run() returns soon after.
  void Stop();
  // The destructor stops the server and waits until Run() has returned.
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS).
  std::string BaseUrl() const;
  // Certificate file of the TLS mode, empty otherwise.
  std::string CertificatePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace cloudservice
