// The file-status pipe's server: the file manager's extensions ask skysync where the sync
// folder is and what state a path has, one request per connection (the requests and replies
// are in "sync/file_status_pipe.h").
//
// Five threads serve the pipe, each one instance at a time: create, wait for a client, read
// one request, write one reply, disconnect, again. A client that sends nothing within the
// read time-out, or goes away, is dropped and the thread goes on. While another process of
// the user serves the name (a second skysync), the log says so once and the threads ask for
// an instance again with a growing pause, taking over once the name is free. Only the user's own
// processes reach the pipe (the platform's pipes check the peer's user), which stands in for
// the logon-session security descriptor of the Windows server.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "sync/file_status_pipe.h"
#include "win/types.h"

namespace skysync {

// What the server asks the engine (GetShellSyncRoot, GetShellFileStatus).
struct FileStatusSource {
  std::function<std::wstring()> root;
  std::function<int32_t(const std::wstring&)> state;
};

// The reply to one request as the server sends it.
std::string BuildFileStatusReply(const unsigned char* request, size_t length, const FileStatusSource& source);

// The thread base of the server: a stop event and one thread at a time.
class thread {
 public:
  thread();
  virtual ~thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;

  // Throws std::logic_error while a previous thread still runs.
  void Start();
  // Throws std::logic_error when no thread was started.
  void Stop();
  void StopAndWait();

 protected:
  virtual void Run() = 0;
  HANDLE stopEvent_ = nullptr;

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

class file_stat_interface : public thread {
 public:
  // `takenNoted` is shared by the threads of one server: the pipe taken by another process is
  // logged once for all of them.
  file_stat_interface(const FileStatusSource& source, std::wstring pipeName, uint32_t readTimeoutMs,
                      std::atomic<bool>* takenNoted = nullptr);
  // While another process holds the pipe's name the instance is asked for again after 50 ms,
  // then twice as long each time, at most every kMaxRetryMs.
  static constexpr uint32_t kFirstRetryMs = 50;
  static constexpr uint32_t kMaxRetryMs = 5000;
  ~file_stat_interface() override;
  void Stop();

 protected:
  void Run() override;

 private:
  bool HandleRequest(HANDLE pipe);
  bool Reply(HANDLE pipe, const std::string& bytes);

  const FileStatusSource& source_;
  std::wstring pipeName_;
  uint32_t readTimeoutMs_;
  HANDLE event_ = nullptr;  // of the instance's OVERLAPPED: a client arrived, or the stop
  std::atomic<bool> stop_{false};
  std::atomic<bool> ownTakenNoted_{false};
  std::atomic<bool>* takenNoted_;
};

class sync_stat_objects_manager {
 public:
  static constexpr int kThreads = 5;
  // How long a connected client may take to send its request.
  static constexpr uint32_t kReadTimeoutMs = 5000;

  explicit sync_stat_objects_manager(FileStatusSource source, std::wstring pipeName = kFileStatusPipe,
                                     uint32_t readTimeoutMs = kReadTimeoutMs);
  ~sync_stat_objects_manager();
  bool Start();
  void Stop();
  bool Started() const { return started_; }

 private:
  FileStatusSource source_;
  std::wstring pipeName_;
  uint32_t readTimeoutMs_;
  std::set<std::unique_ptr<file_stat_interface>> objects_;
  std::atomic<bool> takenNoted_{false};
  bool started_ = false;
};

}  // namespace skysync
