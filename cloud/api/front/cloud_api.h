// The interface object and the module-wide state behind it: the library context, the
// sync engine, the status cache, the directory views, the change queue, the request lists
// of the interface and the transfer lists. The state exists once per process.
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "engine/local_store_mgr.h"
#include "front/change_queue.h"
#include "front/filemon.h"
#include "front/front_parts.h"
#include "front/settings.h"
#include "front/status_cache.h"
#include "front/task_list.h"
#include "front/thumbs.h"
#include "front/view.h"
#include "front/zeroze.h"
#include "transfer/out_upload.h"

namespace skyapi {

struct ApiModule : ICacheHost, IViewHost, IThumbHost {
  ApiModule();
  ~ApiModule() override;

  // ICacheHost
  std::wstring Root() override { return ctx.syncPath; }
  std::wstring LocalPath(const std::wstring& relative) override;
  uint32_t SyncPass() override { return syncPass; }
  uint32_t EngineState() override { return engine ? engine->State() : 0; }
  void AddTaskRecord(int kind, const CloudNode& item, int operation) override;
  void AddErrorRecord(const CloudNode& item) override { lists.failed.Update(item); }
  void PostItemChange(const FileItemRecord& record, uint32_t kind) override { view.PostItemChange(record, kind); }
  // IViewHost
  uint32_t PublicStatus() override { return engine ? engine->GetDisplayStatus() : 2; }
  bool IsDownloading(const std::wstring& path) override;
  void Notify(uint32_t code, uint32_t size, const void* data) override { client.Notify(code, size, data); }
  CCache& Cache() override { return cache; }
  std::wstring CloudPath(const std::wstring& path) override;
  // IThumbHost
  std::wstring CloudPathOf(const std::wstring& localPath) override;
  std::wstring LocalPathOf(const std::wstring& relative) override { return LocalPath(relative); }
  bool CacheFileInfo(const std::wstring& path, FileItemRecord& out) override { return cache.GetFileInfo(path, out); }
  std::wstring CheckCopyCache(const std::wstring& localPath, uint32_t mtime, uint64_t size) override {
    return parts ? parts->Copies()->Find(localPath, mtime, 0, size) : std::wstring();
  }
  IHttpLibrary* HttpLibrary() override;
  bool SendOnTask(IHttpTask* task, int command, const std::wstring& filePath, const std::wstring& size) override;
  std::string UserAgent() override { return ctx.env.devType + "/" + ctx.env.devId; }
  std::string Token() override { return ctx.env.Login().token; }

  // Makes the engine (once) and binds the HTTP library when it is not bound.
  void Init(const std::wstring& callerKind);
  // Stops the views and the engine and unbinds the HTTP library.
  void Shutdown();
  void StartWorkers();
  void ApplyLogSettings();
  void PostEngine(uint32_t id, uint32_t wParam = 0, uintptr_t lParam = 0);
  // The user's download requests and cancels the engine has not taken yet are dropped (at a
  // sign-out or a change of user: they are never run for another account).
  void DropQueuedDownloads();

  std::recursive_mutex lock;
  ApiContext ctx;
  ClientCallback client;
  std::unique_ptr<CLocalStoreMgr> engine;
  CCache cache{*this};
  CViewInterface view{*this};
  std::unique_ptr<FrontParts> parts;
  ThumbsMgr thumbs{*this};
  TransferLists lists;
  FinishCounters counters;
  uint32_t syncPass = 1;
  LocalChangeQueue changes;
  EventList<std::pair<std::wstring, std::wstring>> downloads;
  EventList<std::wstring> downloadCancels;
  std::mutex downloadMapLock;
  std::set<std::wstring> downloadMap;
  bool logOpen = false;
};

ApiModule& Module();

class CCloudApi : public ZEroze, public FilemonProc {
 public:
  explicit CCloudApi(const std::wstring& callerKind);
  ~CCloudApi() override;

  // ZEroze
  int32_t SetUserInt(const wchar_t* key, int32_t value) override;
  int32_t SetUserString(const wchar_t* key, const wchar_t* text) override;
  int32_t GetUserInt(const wchar_t* key, int32_t def) override;
  void GetUserString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) override;
  int32_t SetGlobalInt(const wchar_t* key, int32_t value) override;
  int32_t SetGlobalString(const wchar_t* key, const wchar_t* text) override;
  int32_t GetGlobalInt(const wchar_t* key, int32_t def) override;
  void GetGlobalString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) override;
  void SendStat(const wchar_t* text) override;
  int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) override;
  int32_t GetUserDataDir(wchar_t* buffer, uint32_t chars) override;
  void SetCallback(CloudCallback callback, void* context) override;
  SyncStatusRecord* GetSyncStatus(SyncStatusRecord* record) override;
  void SetUser(const wchar_t* user, int32_t type, const wchar_t* password) override;
  void Login() override;
  void Logout() override;
  void SetDiskRoot(const wchar_t* root, const wchar_t* cloudRoot) override;
  void CleanCache() override;
  void ClearUserData(const wchar_t* user, int32_t type, int32_t mode) override;
  int32_t ViewDirectory(const wchar_t* folder, int32_t limit) override;
  int32_t DownloadFile(const wchar_t* cloudPath, const wchar_t* output) override;
  void CancelDownload(const wchar_t* path, int32_t flags) override;
  void FreeBuffer(void* pointer) override;
  int32_t GetFileInfo(const wchar_t* path, FileItemRecord* out) override;
  int32_t RestartSync() override;
  int32_t RenameFile(const wchar_t* oldPath, const wchar_t* newPath) override;
  int32_t RemoveItem(const wchar_t* path, int32_t flags) override;
  void UserRequest(int32_t code) override;
  int32_t RequestUserTask() override;
  int32_t DoSign() override;
  FileItemRecord* GetPathInfo(const wchar_t* path, int32_t recursion, uint32_t* count) override;
  int32_t MoveItem(const wchar_t* source, const wchar_t* destinationFolder) override;
  int32_t GetTaskList(int32_t kind, TaskListRecord* out) override;
  void ClearFinishCount() override;
  IGroupManagerNew* GetGroupManager() override;
  int32_t ViewCategory(const wchar_t* text, int32_t limit) override;
  void ThumbSetSize(const wchar_t* size) override;
  int32_t IsThumbType(const wchar_t* path) override;
  int32_t IsImageType(const wchar_t* path) override;
  int32_t PullThumbs(const wchar_t* paths) override;
  int32_t RequestThumb(const ThumbRequestRecord* records, int32_t count) override;
  int32_t CreateShare(const wchar_t* const* paths, int32_t count) override;
  int32_t CancelShare(const wchar_t* shortUrl) override;
  void CancelShareByPath(const wchar_t* path) override;
  int32_t SetSharePassword(const wchar_t* shortUrl, int32_t enable) override;
  void SendShareLink(const wchar_t* url, const wchar_t* notes, const wchar_t* const* recipients, int32_t count) override;
  int32_t GetCacheItem(const wchar_t* path, int32_t flag) override;
  IHttpTask* CreateHttpTask() override;
  int32_t GetHost(int32_t kind, wchar_t* buffer, uint32_t chars) override;
  void GetSignedApiUrl(const wchar_t* host, const wchar_t* method, wchar_t* buffer, uint32_t chars) override;
  void GetQTCookie(CUserToken* record) override;
  int32_t DoClientTask(const wchar_t* taskId, const wchar_t* unused) override;
  int32_t RefreshUserInfo() override;
  int32_t CopyItem(const wchar_t* source, const wchar_t* destination) override;
  int32_t UploadOutside(const wchar_t* target, const wchar_t* source) override;
  int32_t CancelOutUpload(const wchar_t* path) override;
  int32_t AddCopyCache(const wchar_t* path, FileItemRecord* out) override;
  void WriteLog(int32_t level, const wchar_t* text) override;
  void GetVideoPlayUrl(const wchar_t* context, const wchar_t* a, const wchar_t* b, const wchar_t* hash,
                       const wchar_t* scid, const wchar_t* key) override;
  void SetDevId(const wchar_t* id) override;
  void SetQidToken(const wchar_t* qid, const wchar_t* token, const wchar_t* key, const wchar_t* iv) override;
  HostConfig* GetHostConfig(HostConfig* out) override;
  int32_t PrioritizeTask(const wchar_t* path) override;
  int32_t AddStatCount(int32_t id) override;
  ISafeBox* GetSafeBox() override;
  PathInfoEntry* GetPathInfoList(const wchar_t* path, int32_t recursion, uint32_t* count) override;
  void FreePathInfoList(PathInfoEntry* block) override;
  int32_t CancelAllOutUploads() override;
  int32_t PauseTask(const wchar_t* path) override;
  int32_t ResumeTask(const wchar_t* path) override;
  int32_t GetTransKey(char* key, uint32_t keySize, char* iv, uint32_t ivSize) override;
  int32_t ViewBrowserFolder(const wchar_t* folder, int32_t limit) override;
  int32_t FindDuplicateFiles(const wchar_t* folder) override;
  void StopFindDuplicate() override;
  void FindDuplicateFilesAgain(const wchar_t* folder) override;
  int32_t GetHostList(int32_t kind, wchar_t* buffer, uint32_t chars) override;
  void GetShareList() override;
  void FreeBuffer2(void* pointer) override { FreeBuffer(pointer); }
  int32_t GetTransferItem(const wchar_t* id, FileItemRecord* out) override;

  // FilemonProc
  void OnFileAdded(DWORD cookie, const CString& path) override;
  void OnFileRemoved(DWORD cookie, const CString& path) override;
  void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath) override;
  void OnFileModified(DWORD cookie, const CString& path) override;
  void OnWatchError(DWORD cookie, DWORD error, const CString& folder) override;

  // The local form of a path argument; empty when it would leave the sync folder.
  std::wstring LocalForm(const wchar_t* path) const;
  std::wstring CloudForm(const std::wstring& local) const;
  const std::wstring& DiskRoot() const { return diskRoot_; }

 private:
  bool EngineStopped();
  int32_t PostPath(uint32_t id, const wchar_t* path);
  int32_t PostTaskPath(uint32_t id, const wchar_t* path);
  void SaveOnLogout();

  std::wstring diskRoot_;
};

}  // namespace skyapi
