// The file-status pipe server (see pipe_server.h).
#include "sync/front/pipe_server.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/sync_log.h"
#include "engine/thread.h"
#include "sync/tree/status_cache.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/message.h"

namespace skysync {

namespace {

std::string Failure() {
  engine::WriteSyncLog(0, L"[ShellExt] construct a fake command: %d\r\n", static_cast<int>(FSCOMMOND_ERROR));
  return std::string(1, static_cast<char>(FSCOMMOND_ERROR));
}

void PutInt32(std::string& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string BuildFileStatusReply(const unsigned char* request, size_t length, const FileStatusSource& source) {
  if (length == 0) return Failure();
  const uint8_t command = request[0];
  if (command == FSCOMMOND_GET_SYNC_ROOT) {
    const std::string root = win::WideToUtf16Le(source.root ? source.root() : std::wstring());
    if (root.size() + 5 > kFileStatusMessage) return Failure();  // does not fit into one reply
    std::string out(1, static_cast<char>(FSCOMMOND_GET_SYNC_ROOT));
    PutInt32(out, static_cast<int32_t>(root.size()));
    return out + root;
  }
  if (command != FSCOMMOND_GET_FILE && command != FSCOMMOND_GET_FILE_EX) {
    engine::WriteSyncLog(0, L"unknown command: %d\r\n", static_cast<int>(command));
    return Failure();
  }
  int32_t pathLength = 0;
  if (length >= 5) {
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(request[1 + i]) << (8 * i);
    pathLength = static_cast<int32_t>(raw);
  }
  // A length outside 1..4095, or one that runs past the bytes received, is refused: the
  // path is never read beyond the message.
  if (pathLength < 1 || pathLength > 4095 || static_cast<size_t>(pathLength) > length - 5) {
    engine::WriteSyncLog(0, command == FSCOMMOND_GET_FILE ? L"FSCOMMOND_GET_FILE path is empty\r\n"
                                                          : L"FSCOMMOND_GET_FILE_EX path is empty\r\n");
    return Failure();
  }
  const size_t bytes = static_cast<size_t>(pathLength) & ~static_cast<size_t>(1);
  const std::wstring path = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(request + 5), bytes));
  int32_t state = source.state ? source.state(path) : 0;
  if (command == FSCOMMOND_GET_FILE && state == kItemDown) state = kItemUp;
  engine::WriteSyncLog(engine::kLogShell, L"[Shellext]: rsp [%d] [%s] %s\r\n", static_cast<int>(GetCurrentThreadId()),
                       ShellStateName(state), path);
  std::string out(1, static_cast<char>(command));
  PutInt32(out, state);
  return out;
}

// ================================================================ the thread base

thread::thread() { stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

thread::~thread() {
  if (thread_.joinable()) thread_.join();
  CloseHandle(stopEvent_);
}

void thread::Start() {
  if (thread_.joinable()) {
    if (running_) throw std::logic_error("last thread not stopped, now startanother thread at one thread obj");
    thread_.join();
  }
  ResetEvent(stopEvent_);
  running_ = true;
  thread_ = std::thread([this] {
    Run();
    running_ = false;
  });
}

void thread::Stop() {
  if (!thread_.joinable()) throw std::logic_error("try to stop a unstart thread");
  SetEvent(stopEvent_);
}

void thread::StopAndWait() {
  if (!thread_.joinable()) return;
  Stop();
  thread_.join();
}

// ================================================================ one server thread

file_stat_interface::file_stat_interface(const FileStatusSource& source, std::wstring pipeName, uint32_t readTimeoutMs,
                                         std::atomic<bool>* takenNoted)
    : source_(source),
      pipeName_(std::move(pipeName)),
      readTimeoutMs_(readTimeoutMs),
      takenNoted_(takenNoted ? takenNoted : &ownTakenNoted_) {
  event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

file_stat_interface::~file_stat_interface() {
  Stop();
  CloseHandle(event_);
}

void file_stat_interface::Stop() {
  stop_ = true;
  SetEvent(event_);
  StopAndWait();
}

void file_stat_interface::Run() {
  engine::NameCurrentThread("filestat_Pipe_Server");
  engine::WriteSyncLog(engine::kLogShell, L"filestat_Pipe_Server run\r\n");
  uint32_t retryMs = kFirstRetryMs;
  while (!stop_) {
    HANDLE pipe = CreateNamedPipeW(pipeName_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                   kFileStatusMessage, kFileStatusMessage, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      // Mostly another process of this user serving the name: said once, not at every try.
      const int error = static_cast<int>(GetLastError());
      if (!takenNoted_->exchange(true))
        engine::WriteSyncLog(0, L"CreateNamedPipe Error, last_error: %d. The status pipe is taken, by another "
                                L"process of this user; asked for again at most every %d ms\r\n",
                             error, static_cast<int>(kMaxRetryMs));
      // The event may still be set by the last connection; only a stop may cut the pause short.
      ResetEvent(event_);
      if (!stop_) WaitForSingleObject(event_, retryMs);
      retryMs = std::min(retryMs * 2, kMaxRetryMs);
      continue;
    }
    if (retryMs != kFirstRetryMs) {
      retryMs = kFirstRetryMs;
      if (takenNoted_->exchange(false)) engine::WriteSyncLog(0, L"[ShellExt] the status pipe is served here now\r\n");
    }
    ResetEvent(event_);
    OVERLAPPED ov{};
    ov.hEvent = event_;
    if (!stop_) {
      if (ConnectNamedPipe(pipe, &ov)) {
        engine::WriteSyncLog(0, L"ConnectNamedPipe failed, overlapped mode return 0, last_error: %d\r\n",
                             static_cast<int>(GetLastError()));
      } else {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
          HandleRequest(pipe);
        } else if (error == ERROR_IO_PENDING) {
          if (!stop_) WaitForSingleObject(event_, INFINITE);
          DWORD ignored = 0;
          if (!stop_ && GetOverlappedResult(pipe, &ov, &ignored, FALSE))
            HandleRequest(pipe);
          else
            CancelIo(pipe);
        } else {
          engine::WriteSyncLog(0, L"ConnectNamedPipe Failed! overlapped mode unknown last_error: %d\r\n",
                               static_cast<int>(error));
        }
      }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
  engine::WriteSyncLog(engine::kLogShell, L"file stat interface thread exit\r\n");
}

bool file_stat_interface::HandleRequest(HANDLE pipe) {
  if (!pipe || pipe == INVALID_HANDLE_VALUE) {
    engine::WriteSyncLog(0, L"invalid pipe\r\n");
    return Reply(pipe, Failure());
  }
  unsigned char request[kFileStatusMessage];
  DWORD got = 0;
  ResetEvent(event_);
  if (stop_) return false;
  OVERLAPPED ov{};
  ov.hEvent = event_;
  BOOL read = ReadFile(pipe, request, sizeof request, &got, &ov);
  DWORD error = read ? 0 : GetLastError();
  if (!read && error == ERROR_IO_PENDING) {
    // A client that never sends would hold this thread for good.
    if (WaitForSingleObject(event_, readTimeoutMs_) != WAIT_OBJECT_0 || stop_) {
      CancelIo(pipe);
      engine::WriteSyncLog(0, L"ReadFile failed, last_error: %d\r\n", static_cast<int>(WAIT_TIMEOUT));
      return false;
    }
    read = GetOverlappedResult(pipe, &ov, &got, FALSE);
    error = read ? 0 : GetLastError();
  }
  if (!read || got == 0) {
    if (error == ERROR_BROKEN_PIPE)
      engine::WriteSyncLog(0, L"client disconnected, last_error: %d\r\n", static_cast<int>(error));
    else
      engine::WriteSyncLog(0, L"ReadFile failed, last_error: %d\r\n", static_cast<int>(error));
    return Reply(pipe, Failure());
  }
  return Reply(pipe, BuildFileStatusReply(request, got, source_));
}

bool file_stat_interface::Reply(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  if (WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size())
    return true;
  engine::WriteSyncLog(0, L"[ShellExt] WriteFile failed, last_error: %d\r\n", static_cast<int>(GetLastError()));
  FlushFileBuffers(pipe);
  return false;
}

// ================================================================ the five threads

sync_stat_objects_manager::sync_stat_objects_manager(FileStatusSource source, std::wstring pipeName,
                                                     uint32_t readTimeoutMs)
    : source_(std::move(source)), pipeName_(std::move(pipeName)), readTimeoutMs_(readTimeoutMs) {}

sync_stat_objects_manager::~sync_stat_objects_manager() { Stop(); }

bool sync_stat_objects_manager::Start() {
  if (started_) return true;
  started_ = true;
  for (int i = 0; i < kThreads; ++i) {
    auto object = std::make_unique<file_stat_interface>(source_, pipeName_, readTimeoutMs_, &takenNoted_);
    file_stat_interface* raw = object.get();
    objects_.insert(std::move(object));
    raw->Start();
  }
  return true;
}

void sync_stat_objects_manager::Stop() {
  for (const auto& object : objects_) object->Stop();
  objects_.clear();
  started_ = false;
}

}  // namespace skysync
