// skysync's interface object as its client sees it: `ISync3`, 48 operations in a fixed slot
// order, handed out by the library's export Sync3Init(mode) and given back to
// Sync3Uninit(sync), with the records some of the operations take. Header only: the client
// includes it without linking the engine.
#pragma once
#include <cstdint>

#include "sync/records.h"

namespace skysync {

// A caller's selective-sync entry (1028 bytes).
struct SelectSyncEntry {
  char16_t path[512];
  int32_t flag;
};
static_assert(sizeof(SelectSyncEntry) == 1028);

// Three zero-terminated ANSI fields of 1024 bytes: Q, T, login token.
struct QTCookieRecord {
  char q[1024];
  char t[1024];
  char token[1024];
};
static_assert(sizeof(QTCookieRecord) == 3072);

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

}  // namespace skysync
