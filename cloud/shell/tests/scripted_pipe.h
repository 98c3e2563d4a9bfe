// A scripted file-status pipe server for the client tests: each connection takes one
// request, keeps its bytes and answers with the next scripted reply, or holds the client
// without an answer until released.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"

// Waits until a server has an instance of the pipe listening (up to ten seconds). A name
// with no instance at all is answered at once, so that case sleeps a little before the
// next look: a server's threads make their instances in their own time.
inline bool WaitUntilListening(const wchar_t* name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (WaitNamedPipeW(name, 50)) return true;
    if (GetLastError() == ERROR_FILE_NOT_FOUND) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class ScriptedPipe {
 public:
  static constexpr const char* kHold = "\x01hold";  // a reply that never comes

  ScriptedPipe(std::wstring name, std::vector<std::string> replies) : name_(std::move(name)), replies_(std::move(replies)) {
    pipe_ = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096,
                             4096, 0, nullptr);
    thread_ = std::thread([this] {
      Run();
      ended_ = true;
    });
  }
  ~ScriptedPipe() {
    Release();
    stop_ = true;
    // Wakes a ConnectNamedPipe that waits for a client. The one instance may still be busy
    // with the last client (the thread has not come round to its next wait yet), so the
    // wake is repeated until the thread has ended.
    while (!ended_.load()) {
      HANDLE h = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      else WaitNamedPipeW(name_.c_str(), 50);
      for (int i = 0; i < 10 && !ended_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
    CloseHandle(pipe_);
  }
  bool Listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  // Waits until the pipe holds more than `count` requests (up to ten seconds); whether it does.
  bool WaitForMoreThan(size_t count) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() > count; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  void Run() {
    for (size_t i = 0; !stop_; ++i) {
      if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      if (stop_) return;
      std::string request(8192, '\0');
      DWORD n = 0;
      if (ReadFile(pipe_, request.data(), static_cast<DWORD>(request.size()), &n, nullptr)) {
        request.resize(n);
        std::unique_lock<std::mutex> lock(mu_);
        requests_.push_back(request);
        cv_.notify_all();
        const std::string reply = i < replies_.size() ? replies_[i] : std::string();
        if (reply == kHold) {
          cv_.wait(lock, [&] { return released_; });
        } else if (!reply.empty()) {
          lock.unlock();
          DWORD written = 0;
          WriteFile(pipe_, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
        }
      }
      DisconnectNamedPipe(pipe_);
    }
  }

  std::wstring name_;
  std::vector<std::string> replies_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::vector<std::string> requests_;
};
