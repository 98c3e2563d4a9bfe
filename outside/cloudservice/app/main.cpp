// cloudservice --listen 127.0.0.1:0 --data DIR [--tls] [--admin-token TEXT]
//   [--sign-secret TEXT] [--poll-timeout SECONDS] [--quota BYTES] [--max-file-size BYTES]
//   [--stop-on-stdin-eof]
// Prints "listening <base URL>" (and "certificate <path>" with --tls) once it serves.
// Environment: CLOUDSERVICE_SIGN_SECRET, CLOUDSERVICE_ADMIN_TOKEN (the admin endpoints
// stay closed without a token).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cloudservice/server.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: cloudservice --listen HOST:PORT --data DIR [--tls] [--sign-secret TEXT]\n"
               "       [--admin-token TEXT] [--poll-timeout SECONDS] [--quota BYTES] [--max-file-size BYTES]\n"
               "       [--stop-on-stdin-eof]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  cloudservice::Settings settings;
  bool stopOnStdinEof = false;
  if (const char* secret = std::getenv("CLOUDSERVICE_SIGN_SECRET")) settings.signSecret = secret;
  if (const char* admin = std::getenv("CLOUDSERVICE_ADMIN_TOKEN")) settings.adminToken = admin;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (arg == "--tls") {
      settings.tls = true;
    } else if (arg == "--stop-on-stdin-eof") {
      stopOnStdinEof = true;
    } else if (arg == "--listen" && (value = next())) {
      std::string listen = value;
      size_t colon = listen.rfind(':');
      if (colon == std::string::npos) return Usage();
      settings.listenHost = listen.substr(0, colon);
      settings.port = std::atoi(listen.c_str() + colon + 1);
    } else if (arg == "--data" && (value = next())) {
      settings.dataDir = value;
    } else if (arg == "--sign-secret" && (value = next())) {
      settings.signSecret = value;
    } else if (arg == "--admin-token" && (value = next())) {
      settings.adminToken = value;
    } else if (arg == "--poll-timeout" && (value = next())) {
      settings.pollTimeoutSeconds = std::max(1, std::atoi(value));
    } else if (arg == "--quota" && (value = next())) {
      settings.defaultQuota = std::strtoll(value, nullptr, 10);
    } else if (arg == "--max-file-size" && (value = next())) {
      settings.maxFileSize = std::strtoll(value, nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (settings.dataDir.empty()) return Usage();

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  cloudservice::Server server(settings);
  if (!server.Bind()) {
    std::fprintf(stderr, "cloudservice: cannot listen on %s:%d with data in %s\n", settings.listenHost.c_str(), settings.port,
                 settings.dataDir.c_str());
    return 1;
  }
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
  });
  stopper.detach();
  if (stopOnStdinEof) {
    // The starter keeps our stdin open; when it goes away (even by a crash) the server stops.
    std::thread watcher([&] {
      char buffer[256];
      while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
      }
      server.Stop();
    });
    watcher.detach();
  }
  if (!server.CertificatePath().empty()) std::printf("certificate %s\n", server.CertificatePath().c_str());
  std::printf("listening %s\n", server.BaseUrl().c_str());
  std::fflush(stdout);
  server.Run();
  return 0;
}
