// Helpers of the engines' network tests against the cloud service stand-in: a proxy that
// refuses every request, a bounded wait, and one plain GET through an HTTP library instance.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "netul/netul.h"

namespace cloudservice::testing {

// A proxy on a free loopback port that answers every request with 407 and closes.
class RefusingProxy {
 public:
  RefusingProxy() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RefusingProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  int refused() const { return refused_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      char buffer[1024];
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 2000) > 0 && read(c, buffer, sizeof buffer) >= 0) {
        // Counted before the answer goes (and taken back when it does not): the client may act
        // on the 407, and its test look at the count, before this thread runs after the write.
        ++refused_;
        const char reply[] = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (write(c, reply, sizeof reply - 1) <= 0) --refused_;
      }
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

// The HTTP status of one plain GET through a library instance; -1 without an answer.
class OneGet : public IHttpTaskCallback {
 public:
  void OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* result) override {
    if (result->state != 2 && result->state != 3) return;
    std::lock_guard<std::mutex> hold(lock_);
    status_ = result->httpStatus;
    done_ = true;
    changed_.notify_all();
  }
  int Run(IHttpLibrary* library, const std::string& url) {
    IHttpTask* task = library ? library->CreateTask() : nullptr;
    if (!task) return -1;
    task->SetCallback(this);
    task->SetOptionInt("retry", 0);
    task->StartA(0, url.c_str());
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::seconds(30), [&] { return done_; });
    hold.unlock();
    task->Release();
    return done_ ? status_ : -1;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
  int status_ = 0;
};

}  // namespace cloudservice::testing
