// skysync's interface object as the client sees it: `ISync3`, 48 operations in a fixed slot
// order, and `CSync`, which holds nothing but works on the library's global settings and
// reaches the engine thread by thread messages.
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
#include "sync/front/pipe_server.h"
#include "sync/base/settings.h"
#include "win/types.h"

namespace skysync {

class CFileStatusCache;

// Engine thread messages (their handling belongs to the engine thread).
enum SyncMessage : UINT {
  SYNCMSG_COMMAND_DONE = 9235,
  SYNCMSG_REPLY = 9236,
  SYNCMSG_USER_REQUEST = 9241,
  SYNCMSG_SELECT_SYNC = 9248,
  SYNCMSG_NODE_LIST = 9249,
  SYNCMSG_HTTPS_TEST = 9251,
  SYNCMSG_FAST_UPLOAD = 9252,
  SYNCMSG_TASK_LIST = 9253,
  SYNCMSG_FINISH_COUNT = 9254,
  SYNCMSG_FAST_DOWN = 9255,
  SYNCMSG_DB_REBUILD = 9256,
  SYNCMSG_VERSION_REPLY = 9257,
};

// Public engine states the interface looks at.
enum PublicEngineState : int32_t {
  kPublicLoggingIn = 0,
  kPublicLoggedIn = 1,
  kPublicWaitingForLogin = 2,
  kPublicStopped = 6,
};

// A caller's selective-sync entry (1028 bytes), and the record posted with it.
struct SelectSyncEntry {
  char16_t path[512];
  int32_t flag;
};
static_assert(sizeof(SelectSyncEntry) == 1028);

// Native pointer, then count and extra value, in this order; the engine frees `entries` with
// FreeBuffer's allocator and the record with delete.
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

// Three zero-terminated ANSI fields of 1024 bytes: Q, T, login token.
struct QTCookieRecord {
  char q[1024];
  char t[1024];
  char token[1024];
};
static_assert(sizeof(QTCookieRecord) == 3072);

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

// The journal's failure hook: a corrupt database (11) or one that cannot be opened (14)
// stops the engine's long loops and asks the engine thread to rebuild the journal
// (SYNCMSG_DB_REBUILD, wParam 0 for 11 and 1 for 14). Other codes are ignored.
void OnJournalError(int code);

class ISyncBase {
 public:
  virtual int GetUserInt(const wchar_t* key, int def) = 0;                                  // 0
  virtual int SetUserInt(const wchar_t* key, int value) = 0;                                // 1
  virtual void GetUserString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) = 0;  // 2
  virtual int SetUserString(const wchar_t* key, const wchar_t* text) = 0;                   // 3
  virtual int SetGlobalInt(const wchar_t* key, int value) = 0;                              // 4
  virtual int SetGlobalString(const wchar_t* key, const wchar_t* text) = 0;                 // 5
  virtual int GetGlobalInt(const wchar_t* key, int def) = 0;                                // 6
  virtual void GetGlobalString(const wchar_t* key, wchar_t* buffer, int chars, const wchar_t* def) = 0;  // 7
  virtual int GetUserDataDir(wchar_t* buffer, int chars) = 0;                               // 8
  virtual int NoOperation(int value) = 0;                                                   // 9
  virtual int WriteLog(int category, const wchar_t* text) = 0;                              // 10
  virtual int GetLoginJumpUrl(wchar_t* buffer, int chars, const wchar_t* destination) = 0;  // 11
  virtual void SetCallback(SyncCallback callback, void* context) = 0;                       // 12

 protected:
  ~ISyncBase() = default;
};

class ISync3 : public ISyncBase {
 public:
  virtual int UserRequest(int code) = 0;  // 13
  virtual int GetLastUser(wchar_t* user, int userChars, wchar_t* password, int passwordChars, int* type) = 0;  // 14
  virtual void SetUser(const wchar_t* user, int type) = 0;                           // 15
  virtual void SetPwd(const wchar_t* loginText) = 0;                                 // 16
  virtual int IsUserConfiged(const wchar_t* user, int type) = 0;                     // 17
  virtual int SaveUserConfig(int rememberPassword, int autoLogin) = 0;               // 18
  virtual void SetSyncPath(const wchar_t* path) = 0;                                 // 19
  virtual int GetSyncPath(wchar_t* buffer, int chars) = 0;                           // 20
  virtual SyncStatusRecord* GetSyncStatus(SyncStatusRecord* record) = 0;             // 21
  virtual int ClearUserData(const wchar_t* user, int type, int clearFiles) = 0;      // 22
  virtual int IsIgnoredPath(const wchar_t* path) = 0;                                // 23
  virtual void FreeBuffer(void* pointer) = 0;                                        // 24
  virtual int RefreshNodeList() = 0;                                                 // 25
  virtual int SetSelectSync(const SelectSyncEntry* entries, int count, int extra) = 0;  // 26
  virtual int RequestUserTask() = 0;                                                 // 27
  virtual int RequestTaskReward(const wchar_t* taskId, const wchar_t* second) = 0;   // 28
  virtual int GetFileStatus(const wchar_t* path) = 0;                                // 29
  virtual int RequestSmsCode(const wchar_t* mobile, int contactType) = 0;            // 30
  virtual int DoSign() = 0;                                                          // 31
  virtual int FastUpload(const wchar_t* path) = 0;                                   // 32
  virtual int RequestTaskList(int kind) = 0;                                         // 33
  virtual void FreeBuffer2(void* pointer) = 0;                                       // 34
  virtual int ClearFinishCount() = 0;                                                // 35
  virtual int FastDown(const wchar_t* path) = 0;                                     // 36
  virtual int RequestNodeList(const wchar_t* folder) = 0;                            // 37
  virtual int DoClientTask(const wchar_t* taskId, int ignored) = 0;                  // 38
  virtual int GetSelectSyncCount(int* count) = 0;                                    // 39
  virtual void* CreateHttpTask() = 0;                                                // 40
  virtual void GetSignedApiUrl(int hostKind, const wchar_t* method, wchar_t* buffer, int chars) = 0;  // 41
  virtual void GetQTCookie(QTCookieRecord* record) = 0;                              // 42
  virtual int CreateShare(const wchar_t* const* paths, int count) = 0;               // 43
  virtual int CancelShare(const wchar_t* shortUrl) = 0;                              // 44
  virtual int SetSharePassword(const wchar_t* shortUrl, int on) = 0;                 // 45
  virtual int SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients,
                            int count) = 0;                                          // 46
  virtual int SetNimbalSyncPath(const wchar_t* root, const wchar_t* folderList) = 0;  // 47

 protected:
  ~ISync3() = default;
};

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
