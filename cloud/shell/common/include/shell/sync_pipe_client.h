// The client of skysync's file-status pipe "\\.\pipe\Vexacloudbox_0" for the file
// manager's extensions: one connection per question, one 4096-byte request, one reply.
//
// It sits on the file manager's display path, so it never waits long: at most 30 ms for a
// busy pipe and 1000 ms for the reply. After a failed open or a reply that timed out, the
// module refuses queries for a quiet period: while fewer than 100 ms have passed since the
// last failure or refusal, a query answers false at once (and restarts the 100 ms), so an
// absent or hung engine costs the file manager nothing per file. The quiet-period state is
// shared by every client of the module; each client serialises its own queries.
//
// All three limits run on the layer's clock (GetTickCount, WaitForSingleObject, Sleep), so
// tests drive them with win::ManualClock. A transaction given up (time-out, another
// client's failure) is cancelled and has ended before the client's buffers are reused.
//
// States answered (SyncItemState): 0 unknow, 1 ignore, 2 synced, 3 up (the engine answers
// down as up for command 0), 4 err, 5 down, 6 pause.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "sync/file_status_pipe.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/types.h"

class CLogWriter;

namespace shell {

// The pipe's name, message size and commands are skysync's (sync/file_status_pipe.h).
constexpr const wchar_t* kSyncPipeName = skysync::kFileStatusPipe;
constexpr DWORD kSyncPipeMessage = skysync::kFileStatusMessage;
// The longest path in bytes that leaves room for the 5-byte header in one message.
constexpr DWORD kSyncPipeMaxPathBytes = kSyncPipeMessage - 5;
// How long a busy pipe is waited for, once per query.
constexpr DWORD kPipeBusyWaitMs = 30;
// How long the engine may take to answer: past this the file manager would visibly stall.
constexpr DWORD kPipeReplyWaitMs = 1000;
// After a failure, queries this close together are refused without touching the pipe.
constexpr DWORD kPipeQuietMs = 100;

constexpr uint8_t kFsGetFile = skysync::FSCOMMOND_GET_FILE;
constexpr uint8_t kFsGetSyncRoot = skysync::FSCOMMOND_GET_SYNC_ROOT;
constexpr uint8_t kFsError = skysync::FSCOMMOND_ERROR;
constexpr uint8_t kFsGetFileEx = skysync::FSCOMMOND_GET_FILE_EX;

// The module's diagnostic log for the pipe and overlay lines; null while inactive (nothing
// is formatted then). Set by the module that opens the log.
void SetShellLog(CLogWriter* log);
CLogWriter* ShellLog();

// The module-wide quiet-period state (for tests: reset between cases).
struct PipeQuietState {
  std::atomic<int> busy{0};
  std::atomic<DWORD> refusalTime{0};
};
PipeQuietState& PipeQuiet();

// The 4096-byte request for a state query (command, int32 byte length, then the path's
// UTF-16LE bytes, at most kSyncPipeMaxPathBytes of them).
void BuildStatusRequest(uint8_t command, const std::string& utf16Path, uint8_t* message);

class CSyncPipeClient {
 public:
  explicit CSyncPipeClient(std::wstring pipeName = kSyncPipeName);
  ~CSyncPipeClient();
  CSyncPipeClient(const CSyncPipeClient&) = delete;
  CSyncPipeClient& operator=(const CSyncPipeClient&) = delete;

  // Opens a connection unless one is open.
  bool Connect();
  void Disconnect();
  bool IsConnected() const { return m_pipe != INVALID_HANDLE_VALUE; }

  // One state query for a path, sent as UTF-16LE (1 to kSyncPipeMaxPathBytes bytes). True
  // with the engine's state; false (state untouched) for every failure, refusal or error
  // reply.
  bool GetStatusFromRemoteCache(std::wstring_view path, int32_t* state);

 private:
  bool Transact(int32_t* state);
  void Abandon();

  std::wstring m_name;
  HANDLE m_pipe = INVALID_HANDLE_VALUE;
  HANDLE m_event = nullptr;
  CRITICAL_SECTION m_lock;  // held for the whole of one query
  OVERLAPPED m_overlapped{};
  uint8_t m_request[kSyncPipeMessage];
  uint8_t m_reply[kSyncPipeMessage];
};

}  // namespace shell
