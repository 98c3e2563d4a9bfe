// cloudservice --listen 127.0.0.1:0 --data DIR [--tls] [--admin-token TEXT]
//   [--sign-secret TEXT] [--poll-timeout SECONDS] [--quota BYTES] [--max-file-size BYTES]
//   [--idle-timeout SECONDS] [--head-timeout SECONDS] [--stop-on-stdin-eof]
// Prints "listening <base URL>" (and "certificate <path>" with --tls) once it serves.
// Environment: CLOUDSERVICE_SIGN_SECRET, CLOUDSERVICE_ADMIN_TOKEN (the admin endpoints
// stay closed without a token), CLOUDSERVICE_ACCOUNT_PARAM_KEY and
// CLOUDSERVICE_ACCOUNT_SIGN_SALT (the account service's DES key and signature salt),
// CLOUDSERVICE_APP_SIGN_SECRET (skydesk's own signing secret, of the albums' "fsum").
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
               "       [--idle-timeout SECONDS] [--head-timeout SECONDS] [--stop-on-stdin-eof]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Every request allocates and frees its body and reply (a block is up to 512 KiB). The
  // allocator gave the freed top of each thread's heap back to the kernel at once and faulted
  // it in again for the next request: an madvise, a flush of every processor's address cache
  // that runs one of our threads, and some 25 page faults a request. Heaps keep up to 64 MiB
  // free at their top now, and only allocations of 4 MiB or more are mapped on their own
  // (setting the first turns off the allocator's own raising of the second).
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  cloudservice::Settings settings;
  bool stopOnStdinEof = false;
  if (const char* secret = std::getenv("CLOUDSERVICE_SIGN_SECRET")) settings.signSecret = secret;
  if (const char* admin = std::getenv("CLOUDSERVICE_ADMIN_TOKEN")) settings.adminToken = admin;
  if (const char* key = std::getenv("CLOUDSERVICE_ACCOUNT_PARAM_KEY"); key && std::strlen(key) == 8)
    settings.accountParamKey = key;
  if (const char* salt = std::getenv("CLOUDSERVICE_ACCOUNT_SIGN_SALT"); salt && *salt) settings.accountSignSalt = salt;
  if (const char* app = std::getenv("CLOUDSERVICE_APP_SIGN_SECRET"); app && *app) settings.appSignSecret = app;
  if (const char* key = std::getenv("CLOUDSERVICE_MOBILE_CHECK_KEY"); key && std::strlen(key) == 16)
    settings.mobileCheckKey = key;
  if (const char* iv = std::getenv("CLOUDSERVICE_MOBILE_CHECK_IV"); iv && std::strlen(iv) == 16) settings.mobileCheckIv = iv;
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
    } else if (arg == "--idle-timeout" && (value = next())) {
      settings.idleTimeoutSeconds = std::max(1, std::atoi(value));
    } else if (arg == "--head-timeout" && (value = next())) {
      settings.headTimeoutSeconds = std::max(1, std::atoi(value));
    } else {
      return Usage();
    }
  }
  if (settings.dataDir.empty()) return Usage();

  // Idle connections cost a descriptor each and no thread: allow as many as the system lets us.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  const int doneFd = eventfd(0, EFD_CLOEXEC);
  if (signalFd < 0 || doneFd < 0) {
    std::perror("cloudservice");
    return 1;
  }

  cloudservice::Server server(settings);
  if (!server.Bind()) {
    std::fprintf(stderr, "cloudservice: cannot listen on %s:%d with data in %s\n", settings.listenHost.c_str(), settings.port,
                 settings.dataDir.c_str());
    return 1;
  }
  // One watcher stops the server on SIGINT or SIGTERM, or when the starter's end of our stdin
  // goes away (even by a crash), with --stop-on-stdin-eof. It is joined before the server is
  // destroyed, so it never calls into a server that is gone.
  std::thread watcher([&] {
    pollfd fds[3] = {{signalFd, POLLIN, 0}, {doneFd, POLLIN, 0}, {stopOnStdinEof ? STDIN_FILENO : -1, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents || fds[1].revents) break;
      if (fds[2].revents) {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) break;
      }
    }
    server.Stop();
  });
  if (!server.CertificatePath().empty()) std::printf("certificate %s\n", server.CertificatePath().c_str());
  std::printf("listening %s\n", server.BaseUrl().c_str());
  std::fflush(stdout);
  server.Run();
  uint64_t one = 1;
  (void)!::write(doneFd, &one, sizeof(one));
  watcher.join();
  ::close(doneFd);
  ::close(signalFd);
  return 0;
}
