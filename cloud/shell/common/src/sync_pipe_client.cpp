// The file-status pipe client.
#include "shell/sync_pipe_client.h"

#include <algorithm>
#include <cstring>

#include "foundation/log_writer.h"
#include "win/error.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"

namespace shell {

namespace {

std::atomic<CLogWriter*> g_log{nullptr};

bool InQuietPeriod() {
  PipeQuietState& q = PipeQuiet();
  return q.busy.load() != 0 && GetTickCount() - q.refusalTime.load() < kPipeQuietMs;
}

void MarkFailure(bool setBusy) {
  if (setBusy) PipeQuiet().busy.store(1);
  PipeQuiet().refusalTime.store(GetTickCount());
}

template <typename... Args>
void Log(const wchar_t* format, const Args&... args) {
  if (CLogWriter* log = g_log.load()) log->Write(0, format, args...);
}

// Waits up to kPipeBusyWaitMs of the layer's clock for a free instance.
bool WaitForFreeInstance(const std::wstring& name) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (WaitNamedPipeW(name.c_str(), 1)) return true;
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return false;  // nobody serves the name any more
    if (GetTickCount() - start >= kPipeBusyWaitMs) return false;
    Sleep(1);
  }
}

}  // namespace

void SetShellLog(CLogWriter* log) { g_log.store(log); }
CLogWriter* ShellLog() { return g_log.load(); }

PipeQuietState& PipeQuiet() {
  static PipeQuietState state;
  return state;
}

void BuildStatusRequest(uint8_t command, const std::string& utf16Path, uint8_t* message) {
  std::memset(message, 0, kSyncPipeMessage);
  message[0] = command;
  const size_t length = std::min<size_t>(utf16Path.size(), kSyncPipeMaxPathBytes);
  for (int i = 0; i < 4; ++i) message[1 + i] = static_cast<uint8_t>(length >> (8 * i));
  std::memcpy(message + 5, utf16Path.data(), length);
}

CSyncPipeClient::CSyncPipeClient(std::wstring pipeName) : m_name(std::move(pipeName)) {
  InitializeCriticalSection(&m_lock);
}

CSyncPipeClient::~CSyncPipeClient() {
  Disconnect();
  DeleteCriticalSection(&m_lock);
}

bool CSyncPipeClient::Connect() {
  if (m_pipe != INVALID_HANDLE_VALUE) return true;
  auto open = [&] {
    return CreateFileW(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
  };
  m_pipe = open();
  if (m_pipe == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_PIPE_BUSY || !WaitForFreeInstance(m_name)) return false;
    m_pipe = open();
    if (m_pipe == INVALID_HANDLE_VALUE) return false;
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(m_pipe, &mode, nullptr, nullptr)) {
    CloseHandle(m_pipe);
    m_pipe = INVALID_HANDLE_VALUE;
    return false;
  }
  m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_event == nullptr) {
    Disconnect();
    return false;
  }
  return true;
}

void CSyncPipeClient::Disconnect() {
  if (m_pipe == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_pipe);
  m_pipe = INVALID_HANDLE_VALUE;
  if (m_event != nullptr) CloseHandle(m_event);
  m_event = nullptr;
}

void CSyncPipeClient::Abandon() {
  // The transaction still writes into m_reply and m_overlapped until it has ended.
  CancelIo(m_pipe);
  DWORD ignored = 0;
  GetOverlappedResult(m_pipe, &m_overlapped, &ignored, TRUE);
}

bool CSyncPipeClient::GetStatusFromRemoteCache(std::wstring_view path, int32_t* state) {
  const std::string utf16 = win::WideToUtf16Le(path);
  if (state == nullptr || utf16.empty() || utf16.size() > kSyncPipeMaxPathBytes) return false;
  EnterCriticalSection(&m_lock);
  bool ok = false;
  if (InQuietPeriod()) {
    Log(L"Pipe Busy %d", PipeQuiet().busy.load());
    MarkFailure(false);
  } else if (!Connect()) {
    const DWORD error = GetLastError();
    MarkFailure(true);
    Log(L"Open Pipe Failed,err=%d", error);
  } else {
    BuildStatusRequest(kFsGetFile, utf16, m_request);
    ok = Transact(state);
    Disconnect();
  }
  LeaveCriticalSection(&m_lock);
  return ok;
}

bool CSyncPipeClient::Transact(int32_t* state) {
  std::memset(&m_overlapped, 0, sizeof m_overlapped);
  m_overlapped.hEvent = m_event;
  std::memset(m_reply, 0, sizeof m_reply);
  DWORD read = 0;
  BOOL success = TransactNamedPipe(m_pipe, m_request, kSyncPipeMessage, m_reply, kSyncPipeMessage, &read, &m_overlapped);
  if (!success) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      Log(L"TransactNamedPipe Failed,err=%d", error);
      return false;
    }
    if (InQuietPeriod()) {
      Log(L"Pipe Busy, Try again!");
      Abandon();
      return false;
    }
    const DWORD wait = WaitForSingleObject(m_event, kPipeReplyWaitMs);
    if (wait == WAIT_TIMEOUT) {
      MarkFailure(true);
      Log(L"WaitForSingleObject WAIT_TIMEOUT, err=%d", GetLastError());
      Abandon();
      return false;
    }
    if (wait != WAIT_OBJECT_0) {
      Log(L"WaitForSingleObject ,ret=%d, err=%d", wait, GetLastError());
      Abandon();
      return false;
    }
    success = GetOverlappedResult(m_pipe, &m_overlapped, &read, FALSE);
  }
  if (!success || read == 0) {
    Log(L"TransactNamedPipe failed ,fSuccess=%d, nBytesRead=%d, err=%d", success, read, GetLastError());
    return false;
  }
  if (m_reply[0] != kFsGetFile) {
    Log(L"command Error,%d", m_reply[0]);
    return false;
  }
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | m_reply[1 + i];
  *state = static_cast<int32_t>(value);
  PipeQuiet().busy.store(0);
  return true;
}

}  // namespace shell
