// skysync's interface object `CSync`, behind the client's `ISync3` (sync/interface.h): it
// holds nothing but works on the library's global settings and reaches the engine thread by
// thread messages.
//
// The engine is reached through `EngineLink`: the engine thread publishes its thread id, its
// stop and selective-sync events and its public state there. Until an engine runs (or in
// tests) whoever owns the link takes the posted messages on a thread of its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "sync/base/callback.h"
#include "sync/base/engine_messages.h"
#include "sync/base/settings.h"
#include "sync/front/pipe_server.h"
#include "sync/interface.h"
#include "win/types.h"

namespace skysync {

class CFileStatusCache;

// Public engine states the interface looks at.
enum PublicEngineState : int32_t {
  kPublicLoggingIn = 0,
  kPublicLoggedIn = 1,
  kPublicWaitingForLogin = 2,
  kPublicStopped = 6,
};

// The record posted with a selective-sync list (SetSelectSync): native pointer, then count
// and extra value, in this order; the engine frees `entries` with FreeBuffer's allocator and
// the record with delete.
struct SelectSyncRequest {
  SelectSyncEntry* entries = nullptr;
  int32_t count = 0;
  int32_t extra = 0;
};

// Folder path of a node-list request; flag is 1.
struct NodeListRequest {
  std::wstring path;
  int32_t flag = 1;
};

struct EngineLink {
  std::atomic<DWORD> threadId{0};
  HANDLE stopEvent = nullptr;        // manual reset; set for logout and stop requests
  HANDLE selectDoneEvent = nullptr;  // set once a selective-sync list is applied
  std::function<int32_t()> publicState;  // none: waiting for login
  std::function<void(SyncStatusRecord&)> fillStatus;
  std::function<void()> closeJournal;
  std::function<int32_t()> selectSyncCount;
  std::atomic<uint32_t> retrySleepMs{100};  // pause between user-request retries
  // The engine's file status cache while the engine lives (the pipe server and
  // ISync3::GetFileStatus read it).
  std::atomic<CFileStatusCache*> statusCache{nullptr};
};

EngineLink& Engine();

// "rtick" of a request: the tick count plus a random number, so that two requests never look
// alike.
uint32_t RequestTick();
// The stored credential text of the settings in ANSI, as the requests carry it.
std::string StoredLogin();

// The journal's failure hook: a corrupt database (SQLITE_CORRUPT, 11) or one that cannot be
// opened (SQLITE_CANTOPEN, 14) stops the engine's long loops and asks the engine thread to
// rebuild the journal (SYNCMSG_DB_REBUILD, wParam 0 for the first and 1 for the second).
// Other codes are ignored.
void OnJournalError(int code);

class CSync final : public ISync3 {
 public:
  explicit CSync(const std::wstring& mode, const SettingsPaths& paths = {});
  ~CSync();

  int GetUserInt(const wchar_t* key, int def) override;
  int SetUserInt(const wchar_t* key, int value) override;
  void GetUserString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) override;
  int SetUserString(const wchar_t* key, const wchar_t* text) override;
  int SetGlobalInt(const wchar_t* key, int value) override;
  int SetGlobalString(const wchar_t* key, const wchar_t* text) override;
  int GetGlobalInt(const wchar_t* key, int def) override;
  void GetGlobalString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) override;
  int GetUserDataDir(wchar_t* buffer, int chars) override;
  int NoOperation(int) override { return 0; }
  int WriteLog(int category, const wchar_t* text) override;
  int GetLoginJumpUrl(wchar_t* buffer, int chars, const wchar_t* destination) override;
  void SetCallback(SyncCallback callback, void* context) override;
  int UserRequest(int code) override;
  int GetLastUser(wchar_t* user, int userChars, wchar_t* password, int passwordChars, int* type) override;
  void SetUser(const wchar_t* user, int type) override;
  void SetPwd(const wchar_t* loginText) override;
  int IsUserConfiged(const wchar_t* user, int type) override;
  int SaveUserConfig(int rememberPassword, int autoLogin) override;
  void SetSyncPath(const wchar_t* path) override;
  int GetSyncPath(wchar_t* buffer, int chars) override;
  SyncStatusRecord* GetSyncStatus(SyncStatusRecord* record) override;
  int ClearUserData(const wchar_t* user, int type, int clearFiles) override;
  int IsIgnoredPath(const wchar_t* path) override;
  void FreeBuffer(void* pointer) override;
  int RefreshNodeList() override;
  int SetSelectSync(const SelectSyncEntry* entries, int count, int extra) override;
  int RequestUserTask() override;
  int RequestTaskReward(const wchar_t* taskId, const wchar_t* second) override;
  int GetFileStatus(const wchar_t* path) override;
  int RequestSmsCode(const wchar_t* mobile, int contactType) override;
  int DoSign() override;
  int FastUpload(const wchar_t* path) override;
  int RequestTaskList(int kind) override;
  void FreeBuffer2(void* pointer) override { FreeBuffer(pointer); }
  int ClearFinishCount() override;
  int FastDown(const wchar_t* path) override;
  int RequestNodeList(const wchar_t* folder) override;
  int DoClientTask(const wchar_t* taskId, int ignored) override;
  int GetSelectSyncCount(int* count) override;
  void* CreateHttpTask() override;
  void GetSignedApiUrl(int hostKind, const wchar_t* method, wchar_t* buffer, int chars) override;
  void GetQTCookie(QTCookieRecord* record) override;
  int CreateShare(const wchar_t* const* paths, int count) override;
  int CancelShare(const wchar_t* shortUrl) override;
  int SetSharePassword(const wchar_t* shortUrl, int on) override;
  int SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients, int count) override;
  int SetNimbalSyncPath(const wchar_t* root, const wchar_t* folderList) override;

  // The file-status pipe, while the shell integration is on.
  std::unique_ptr<sync_stat_objects_manager> pipeServer_;
};

}  // namespace skysync
