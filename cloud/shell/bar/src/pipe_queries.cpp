// The context menu's pipe questions.
#include "bar/pipe_queries.h"

#include <cstring>
#include <string>
#include <vector>

#include "shell/sync_pipe_client.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace bar {

namespace {

constexpr size_t kMaxQueryChars = 1023;
constexpr size_t kMinQueryChars = 4;

std::wstring& PipeName() {
  static std::wstring name = shell::kSyncPipeName;
  return name;
}

bool Quiet() {
  shell::PipeQuietState& q = shell::PipeQuiet();
  return q.busy.load() != 0 && GetTickCount() - q.refusalTime.load() < shell::kPipeQuietMs;
}

void MarkFailure(bool setBusy) {
  if (setBusy) shell::PipeQuiet().busy.store(1);
  shell::PipeQuiet().refusalTime.store(GetTickCount());
}

HANDLE Open() {
  auto open = [] {
    return CreateFileW(PipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
  };
  HANDLE pipe = open();
  if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
      WaitNamedPipeW(PipeName().c_str(), shell::kPipeBusyWaitMs))
    pipe = open();
  if (pipe == INVALID_HANDLE_VALUE) return pipe;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) {
    CloseHandle(pipe);
    return INVALID_HANDLE_VALUE;
  }
  return pipe;
}

// One request and its reply (empty on failure).
std::vector<uint8_t> Transact(const std::vector<uint8_t>& request) {
  if (Quiet()) {
    MarkFailure(false);
    return {};
  }
  HANDLE pipe = Open();
  if (pipe == INVALID_HANDLE_VALUE) {
    MarkFailure(true);
    return {};
  }
  std::vector<uint8_t> reply(shell::kSyncPipeMessage, 0);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  DWORD read = 0;
  BOOL ok = TransactNamedPipe(pipe, const_cast<uint8_t*>(request.data()), static_cast<DWORD>(request.size()),
                              reply.data(), static_cast<DWORD>(reply.size()), &read, &overlapped);
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    if (WaitForSingleObject(event, shell::kPipeReplyWaitMs) == WAIT_OBJECT_0) {
      ok = GetOverlappedResult(pipe, &overlapped, &read, FALSE);
    } else {
      MarkFailure(true);
      CancelIo(pipe);
      DWORD ignored = 0;
      GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);  // the buffers are ours again
    }
  }
  CloseHandle(event);
  CloseHandle(pipe);
  if (!ok || read == 0) return {};
  shell::PipeQuiet().busy.store(0);
  reply.resize(read);
  return reply;
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void SetSyncPipeName(const std::wstring& name) { PipeName() = name; }

bool GetSyncRootFromPipe(std::wstring& root) {
  root.clear();
  std::vector<uint8_t> request(shell::kSyncPipeMessage, 0);
  request[0] = shell::kFsGetSyncRoot;
  const std::vector<uint8_t> reply = Transact(request);
  if (reply.size() < 5 || reply[0] != shell::kFsGetSyncRoot) return false;
  const int32_t length = Le32(reply.data() + 1);
  if (length <= 0) return true;
  // The text must lie inside the reply; a longer length is a broken reply.
  if (static_cast<size_t>(length) > reply.size() - 5 || length % 2 != 0) return false;
  root = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(reply.data() + 5), static_cast<size_t>(length)));
  return true;
}

int32_t QueryPathSyncState(const std::wstring& path) {
  // A longer path is not asked for by its beginning: that names another item, whose state
  // would enable or refuse the commands for this one.
  if (path.size() < kMinQueryChars || path.size() > kMaxQueryChars) return 0;
  const std::string utf16 = win::WideToUtf16Le(path);
  if (utf16.size() > shell::kSyncPipeMaxPathBytes) return 0;
  std::vector<uint8_t> request(shell::kSyncPipeMessage, 0);
  shell::BuildStatusRequest(shell::kFsGetFileEx, utf16, request.data());
  const std::vector<uint8_t> reply = Transact(request);
  if (reply.size() < 5 || reply[0] != shell::kFsGetFileEx) return 0;
  return Le32(reply.data() + 1);
}

}  // namespace bar
