// The interface object that skydesk receives from CloudApiInit: 79 operations in a fixed
// order. Wide strings are NUL-terminated; "bool" results are 32-bit 0 or 1; buffers are
// filled with at most their size less one character, then terminated. No operation throws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "front/file_item.h"
#include "front/task_list.h"
#include "skyapi/client_api.h"
#include "skyapi/group_manager.h"

class IHttpTask;

namespace skyapi {

class ISafeBox;
struct PathInfoEntry;

// The credentials record of GetQTCookie.
struct CUserToken {
  char q[4096];
  char t[4096];
  char token[256];
  uint8_t unused[1024];
};

// One host set: the current host, then three groups of three strings.
struct HostSet {
  std::wstring current;
  std::wstring groups[3][3];
};

struct HostConfig {
  HostSet sets[4];
  int32_t diff = 0, limit = 0;
  std::wstring cip, feedbackName;
  int32_t route = 0, exptime = 0, dtimeout = 0, ptimeout = 0;
};

// What the client passes for a thumbnail of a group or safe-box item.
struct ThumbRequestRecord;

class ZErozeBase {
 public:
  virtual int32_t SetUserInt(const wchar_t* key, int32_t value) = 0;
  virtual int32_t SetUserString(const wchar_t* key, const wchar_t* text) = 0;
  virtual int32_t GetUserInt(const wchar_t* key, int32_t def) = 0;
  virtual void GetUserString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) = 0;
  virtual int32_t SetGlobalInt(const wchar_t* key, int32_t value) = 0;
  virtual int32_t SetGlobalString(const wchar_t* key, const wchar_t* text) = 0;
  virtual int32_t GetGlobalInt(const wchar_t* key, int32_t def) = 0;
  virtual void GetGlobalString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) = 0;
  virtual void SendStat(const wchar_t* text) = 0;
  virtual int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) = 0;
  virtual int32_t GetUserDataDir(wchar_t* buffer, uint32_t chars) = 0;
  virtual void SetCallback(CloudCallback callback, void* context) = 0;
  virtual SyncStatusRecord* GetSyncStatus(SyncStatusRecord* record) = 0;
  virtual void SetUser(const wchar_t* user, int32_t type, const wchar_t* password) = 0;
  virtual void Login() = 0;
  virtual void Logout() = 0;
  virtual void SetDiskRoot(const wchar_t* root, const wchar_t* cloudRoot) = 0;
  virtual void CleanCache() = 0;
  virtual void ClearUserData(const wchar_t* user, int32_t type, int32_t mode) = 0;
  virtual int32_t ViewDirectory(const wchar_t* folder, int32_t limit) = 0;
  virtual int32_t DownloadFile(const wchar_t* cloudPath, const wchar_t* output) = 0;
  virtual void CancelDownload(const wchar_t* path, int32_t flags) = 0;
  virtual void FreeBuffer(void* pointer) = 0;
  virtual int32_t GetFileInfo(const wchar_t* path, FileItemRecord* out) = 0;
  virtual int32_t RestartSync() = 0;
  virtual int32_t RenameFile(const wchar_t* oldPath, const wchar_t* newPath) = 0;
  virtual int32_t RemoveItem(const wchar_t* path, int32_t flags) = 0;
  virtual void UserRequest(int32_t code) = 0;
  virtual int32_t RequestUserTask() = 0;
  virtual int32_t DoSign() = 0;
  virtual FileItemRecord* GetPathInfo(const wchar_t* path, int32_t recursion, uint32_t* count) = 0;
  virtual int32_t MoveItem(const wchar_t* source, const wchar_t* destinationFolder) = 0;
  virtual int32_t GetTaskList(int32_t kind, TaskListRecord* out) = 0;
  virtual void ClearFinishCount() = 0;
  virtual IGroupManagerNew* GetGroupManager() = 0;
  virtual int32_t ViewCategory(const wchar_t* text, int32_t limit) = 0;
  virtual void ThumbSetSize(const wchar_t* size) = 0;
  virtual int32_t IsThumbType(const wchar_t* path) = 0;
  virtual int32_t IsImageType(const wchar_t* path) = 0;
  virtual int32_t PullThumbs(const wchar_t* paths) = 0;
  virtual int32_t RequestThumb(const ThumbRequestRecord* records, int32_t count) = 0;
  virtual int32_t CreateShare(const wchar_t* const* paths, int32_t count) = 0;
  virtual int32_t CancelShare(const wchar_t* shortUrl) = 0;
  virtual void CancelShareByPath(const wchar_t* path) = 0;
  virtual int32_t SetSharePassword(const wchar_t* shortUrl, int32_t enable) = 0;
  virtual void SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients, int32_t count) = 0;
  virtual int32_t GetCacheItem(const wchar_t* path, int32_t flag) = 0;
  virtual IHttpTask* CreateHttpTask() = 0;
  virtual int32_t GetHost(int32_t kind, wchar_t* buffer, uint32_t chars) = 0;
  virtual void GetSignedApiUrl(const wchar_t* host, const wchar_t* method, wchar_t* buffer, uint32_t chars) = 0;
  virtual void GetQTCookie(CUserToken* record) = 0;
  virtual int32_t DoClientTask(const wchar_t* taskId, const wchar_t* unused) = 0;
  virtual int32_t RefreshUserInfo() = 0;
  virtual int32_t CopyItem(const wchar_t* source, const wchar_t* destination) = 0;
  virtual int32_t UploadOutside(const wchar_t* target, const wchar_t* source) = 0;
  virtual int32_t CancelOutUpload(const wchar_t* path) = 0;
  virtual int32_t AddCopyCache(const wchar_t* path, FileItemRecord* out) = 0;
  virtual void WriteLog(int32_t level, const wchar_t* text) = 0;
  virtual void GetVideoPlayUrl(const wchar_t* context, const wchar_t* a, const wchar_t* b, const wchar_t* hash,
                               const wchar_t* scid, const wchar_t* key) = 0;
  virtual void SetDevId(const wchar_t* id) = 0;
  virtual void SetQidToken(const wchar_t* qid, const wchar_t* token, const wchar_t* key, const wchar_t* iv) = 0;
  virtual HostConfig* GetHostConfig(HostConfig* out) = 0;
  virtual int32_t PrioritizeTask(const wchar_t* path) = 0;
  virtual int32_t AddStatCount(int32_t id) = 0;
  virtual ISafeBox* GetSafeBox() = 0;
  virtual PathInfoEntry* GetPathInfoList(const wchar_t* path, int32_t recursion, uint32_t* count) = 0;
  virtual void FreePathInfoList(PathInfoEntry* block) = 0;
  virtual int32_t CancelAllOutUploads() = 0;
  virtual int32_t PauseTask(const wchar_t* path) = 0;
  virtual int32_t ResumeTask(const wchar_t* path) = 0;
  virtual int32_t GetTransKey(char* key, uint32_t keySize, char* iv, uint32_t ivSize) = 0;
  virtual int32_t ViewBrowserFolder(const wchar_t* folder, int32_t limit) = 0;
  virtual int32_t FindDuplicateFiles(const wchar_t* folder) = 0;
  virtual void StopFindDuplicate() = 0;
  virtual void FindDuplicateFilesAgain(const wchar_t* folder) = 0;
  virtual int32_t GetHostList(int32_t kind, wchar_t* buffer, uint32_t chars) = 0;
  virtual void GetShareList() = 0;
  virtual void FreeBuffer2(void* pointer) = 0;
  virtual int32_t GetTransferItem(const wchar_t* id, FileItemRecord* out) = 0;

 protected:
  ~ZErozeBase() = default;
};

class ZEroze : public ZErozeBase {
 protected:
  ~ZEroze() = default;
};

}  // namespace skyapi

// The library's two exports, looked up by name.
extern "C" {
skyapi::ZEroze* CloudApiInit(const wchar_t* callerKind);
int CloudApiUninit(skyapi::ZEroze* api);
}
