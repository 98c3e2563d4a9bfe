// ZErozeimpl: skydesk's one binding of the cloud engine library skyapi.
//
// It loads skyapi.so through the verified loader, holds the engine's interface object
// (ZEroze) that every other part of the client reads through it, starts and ends the
// engine session of the signed-in user and keeps the client's copy of the status record.
// Engine events arrive on skyapi's threads through OnCloudEvent: a fixed set of codes is
// handled there at once (view done, disk check, shares, group and safe-box transfers, play
// addresses, duplicate search, move and copy results); the rest is copied and handed to the
// worker "Cloudimpl_MesssageWork", which merges listing events that arrive within 100 ms
// into one update pass and fans every notification out to the registered views
// (NetDiskViewHandler) in registration order.
//
// Life of one sign-in, on the user-interface thread:
//   Stop -> Init(null, dataRoot) -> AddObserver(app) -> SetThumbSize -> SetMainWindow
//        -> StartSession(user, password) ... ClearUserData / Stop
// Stop ends the session, joins the worker while pumping the calling thread's messages (the
// worker may be waiting on a window of that thread), unloads the library and puts every
// member back to its first value. Events that reach a stopped binding are dropped with a
// log line.
//
// Paths: local paths are native ("/"); a cloud path is the part below the disk root and
// starts with "/". The path sets and maps hold lower-case paths without a trailing "/".
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/group_link.h"
#include "binding/view_handler.h"
#include "front/thumbs.h"
#include "front/zeroze.h"
#include "win/types.h"

namespace skyapi {
class IGroupManagerNew;
class ISafeBox;
}  // namespace skyapi

namespace desk {

using skyapi::ZEroze;

// File-operation result codes.
enum FileOpResult : int {
  kFileOpOk = 0,
  kFileOpNameExists = 1,
  kFileOpInUse = 2,
  kFileOpSourceMissing = 3,
  kFileOpTargetExists = 4,
  kFileOpNotSignedIn = 5,
  kFileOpBadPath = 6,
  kFileOpReservedName = 7,
  kFileOpPathTooLong = 8,
  kFileOpPaused = 9,
  kFileOpUnknown = 1000,
};
const wchar_t* GetFileOpErrorText(int code);

// Window messages the binding posts.
enum BindingMessage : UINT {
  WM_DUP_RESULT = 1795,     // wParam: the number of a DuplicateResultCopy handed to PostedRecords
  WM_DUP_ERROR = 1796,      // no record
  WM_DUP_LIMIT = 1797,      // wParam: the number of a DuplicateResultCopy handed to PostedRecords
  WM_DUP_MEMORY = 1798,     // no record
  WM_DUP_PROGRESS = 1800,   // wParam: the number of a DuplicateProgressCopy handed to PostedRecords
  WM_PLAY_URL_READY = 2108, // wParam: the number of a VideoPlayRecord handed to PostedRecords
  WM_OPEN_DOWNLOADED = 2109,  // wParam: the number of an OpenDownloadedRecord handed to PostedRecords
  WM_LOGOUT_REQUEST = 9232,
  WM_ENGINE_NOTICE = 9234,  // wParam: result, lParam: value
};

// The records handed with the messages above; the receiver takes them by number.
struct DuplicateResultCopy {
  skyapi::PathInfoEntry* block = nullptr;  // give back with ZErozeimpl::FreePathInfoList
  uint32_t count = 0;
  uint32_t duplicates = 0;
  std::wstring status;
};
struct DuplicateProgressCopy {
  uint32_t percent = 0;
  std::wstring path;
};
struct VideoPlayRecord {
  std::wstring path, address, name;
  int flag = 1;
};
// A file the user asked to open that has come down: opened on the main window's thread.
struct OpenDownloadedRecord {
  std::wstring path, verb;
};

// Thumbnail entries cut, in order, into callback-401 blocks of at most 20.
std::vector<std::unique_ptr<skyapi::ThumbReadyRecord>> CutThumbBatches(
    const std::vector<skyapi::ThumbReadyRecord::Entry>& entries);

// The library binding: module, both entry points and the interface pointer.
struct CCloudApiLoader {
  HMODULE module = nullptr;
  ZEroze* (*init)(const wchar_t*) = nullptr;
  int (*uninit)(ZEroze*) = nullptr;
  ZEroze* api = nullptr;

  // Loads the module once (verified), calls CloudApiInit(kind) and keeps its answer.
  ZEroze* Load(const std::wstring& path, const wchar_t* kind);
  // CloudApiUninit, then frees the module. Returns 1.
  int Unload();
};

class ZErozeimpl : public NetDiskViewHandler {
 public:
  explicit ZErozeimpl(IBindingHost* host = nullptr);
  ~ZErozeimpl() override;
  ZErozeimpl(const ZErozeimpl&) = delete;
  ZErozeimpl& operator=(const ZErozeimpl&) = delete;

  // ---- session ----
  // libraryPath empty: <program folder>/skyapi.so. True when the engine is bound.
  bool Init(const std::wstring& libraryPath, const std::wstring& dataRoot);
  // Binds an interface object the caller made (tests, or a host that loads it itself).
  bool InitWith(ZEroze* engine, const std::wstring& dataRoot);
  int StartSession(const std::wstring& user, const std::wstring& password);
  int ClearUserData();
  int Stop();
  void SetMainWindow(HWND hwnd) { mainWindow_.store(hwnd); }
  HWND MainWindow() const { return mainWindow_.load(); }
  ZEroze* Engine() const { return engine_.load(); }

  // ---- status and roots ----
  SyncStatusRecord GetSyncStatus(int force);
  bool IsDownloading();
  bool IsUploading();
  bool IsTransferring();
  uint32_t GetTransferTotals();
  uint64_t GetUsedSpace();
  uint64_t GetFreeSpace();
  uint64_t GetDriveFreeSpace();
  std::wstring GetDiskRoot();
  std::wstring GetViewPath();
  std::wstring GetLoginDiskRoot() { return GetViewPath(); }
  std::wstring GetDataRoot();
  // The user with which the running session started.
  std::wstring GetSessionUser() { return user_; }
  // Set while a view change is pending (the views then ignore update begin and end);
  // RefreshView clears it.
  void SetEngineReady() { engineReady_.store(1); }
  bool IsEngineReady() const { return engineReady_.load() != 0; }
  bool IsStatusChanged() const { return statusChanged_.load() != 0; }
  bool IsSessionJustStarted() const { return sessionJustStarted_.load() != 0; }
  bool IsSignedIn() const { return signedIn_.load() != 0; }
  bool IsSessionWanted() const { return sessionWanted_.load() != 0; }
  bool IsFirstUpdatePending() const { return firstUpdate_.load() != 0; }
  // True from the start of a folder listing of the net-disk view (RefreshView) until its
  // items have been handed out (the update end).
  bool IsNavigationPending() const { return navigationPending_.load() != 0; }
  // True while files are being copied into the mirror (CopyFilesIn until EndCopyIn).
  bool IsCopyingIn() const { return copyingIn_.load() == 1; }
  int ActivateAccount(int wait);
  int SetDiskRoot(const std::wstring& path);
  void DeleteUserFolders(const std::wstring& user);
  std::wstring GetServerErrorText(int32_t code);
  size_t ErrorTextCount();
  std::vector<std::wstring> ReservedNames();

  // ---- forwarders ----
  int SetUserInt(const std::wstring& key, int value);
  int SetUserString(const std::wstring& key, const std::wstring& text);
  int GetUserInt(const std::wstring& key, int def);
  std::wstring GetUserString(const std::wstring& key, const std::wstring& def);
  int SetGlobalInt(const std::wstring& key, int value);
  int SetGlobalString(const std::wstring& key, const std::wstring& text);
  int GetGlobalInt(const std::wstring& key, int def);
  std::wstring GetGlobalString(const std::wstring& key, const std::wstring& def);
  int GetLoginJumpUrlBuf(wchar_t* buffer, uint32_t chars, const std::wstring& destination);
  std::wstring GetLoginJumpUrl(const std::wstring& destination);
  void SetThumbSize(const std::wstring& size);
  std::wstring GetThumbSize();
  int DoSign();
  int RestartSync();
  void StartSync();
  void StopSync();
  void RequestRefresh();
  void ClearFinishCount();
  int GetTaskList(int kind, skyapi::TaskListRecord* out);
  int FreeBuffer(void* pointer);
  int FreePathInfoList(skyapi::PathInfoEntry* array);
  skyapi::PathInfoEntry* GetPathInfoList(const std::wstring& path, int flags, uint32_t* count);
  int GetTransKey(std::string& key, std::string& iv);
  int SendStat(const std::wstring& text);
  // A usage-statistics event id counted by the engine; 0 before it is bound.
  int AddStatCount(int id);
  int RefreshUserInfo();

  // ---- observers and events ----
  // The fan-out calls a copy of the list, outside the lock, so an observer may add or remove
  // observers from a notification. An observer removed from another thread may still be in
  // a notification that had started: its owner keeps it alive until the worker is stopped
  // (the views live as long as the session).
  int AddObserver(NetDiskViewHandler* observer);
  int RemoveObserver(NetDiskViewHandler* observer);
  // The engine callback (context = the binding). 0 for a null context, else 1.
  static int OnCloudEvent(void* context, uint32_t code, uint32_t length, const void* data);
  void ViewPath(int mode);
  std::wstring GetSearchKey();
  std::wstring GetSearchKeywords() { return GetSearchKey(); }
  bool GetDiskCheckRecord(skyapi::FastUploadStatsRecord& out);
  int SetStatusSink(IStatusSink* sink);
  int SetDiskCheckSink(IDiskCheckSink* sink);
  void AbortUpdates();
  bool IsUpdateAborted();
  int IsFolderBusy(const std::wstring&, int) { return 0; }
  int GetLotteryState() const { return lotteryState_.load(); }
  // Waits (bounded) for the update-done event; for callers that need a finished pass.
  bool WaitUpdateDone(DWORD milliseconds);

  // ---- the fan-out (NetDiskViewHandler) ----
  int OnEngineReady() override;
  int OnViewEvent1() override;
  void OnItemUpdateBegin(uint32_t count, const std::wstring& folder, uint32_t total) override;
  void OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) override;
  int OnDirEntry(const FileItemRecord& item, uint32_t flags) override;
  int OnDirEntryRemoved(const FileItemRecord& item) override;
  void OnDirReset() override;
  void SelectAllItems(int flag) override;
  int GetAllItemNames(std::vector<std::wstring>& paths) override;
  int OnViewEvent9(int value) override;
  void OnTaskProgress(uint32_t code, const SyncStatusRecord& status) override;
  void OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) override;
  void OnViewEvent15(int state) override;
  void OnViewEvent16(uint32_t low, uint32_t high) override;
  int IsViewIdle() override { return 0; }

  // ---- file operations in the mirror ----
  int RenameFile(const std::wstring& oldPath, const std::wstring& newPath);
  int RemoveItem(const std::wstring& path, int flags);
  int MoveItem(const std::wstring& source, const std::wstring& destinationFolder);
  int CopyItem(const std::wstring& source, const std::wstring& destination);
  bool IsPathTooLong(const std::wstring& path);
  std::wstring MakeUniqueName(const std::wstring& base, const std::wstring& suffix);
  int CreateFolder(const std::wstring& parent);
  int CreateNewFolder(const std::wstring& parent) { return CreateFolder(parent); }
  int CreateNewDocument(const std::wstring& parent, int templateIndex);
  int CreateNewFile(const std::wstring& parent, int templateIndex) { return CreateNewDocument(parent, templateIndex); }
  // The shell's new-document templates the host offers; CreateNewFile's index counts in them.
  std::vector<NewDocumentTemplate> NewDocumentTemplates() { return host_->NewDocumentTemplates(); }
  void CopyFilesIn(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback, HWND parent);
  int CopyFilesInEx(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback, HWND parent);
  int CopyFilesInWithProgress(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback,
                              HWND parent);
  bool GetFileInfo(const std::wstring& path, FileItemRecord& out);
  int HasFile(const std::wstring& path);
  int IsFolderPath(const std::wstring& path);
  int GetPathInfoTree(const std::wstring& path, int flags, std::vector<FileItemRecord>& out, int foldersOnly);
  void AddPendingPath(const std::wstring& path);
  void RemovePendingPath(const std::wstring& path);
  bool IsPending(const std::wstring& path);
  void ClearPendingPaths();
  void AddNewItem(const std::wstring& path);
  void ConfirmNewItem(const std::wstring& path);
  size_t TakeNewItemCount();
  // Opens a local file: with a verb, every "%1" of the verb's arguments becomes the path
  // as one argument and the program is started directly, never through a shell; a
  // shortcut's target is opened, never executed.
  int OpenLocalFile(const std::wstring& path, const std::wstring& verb);
  int OpenWithDialog(const std::wstring& path);
  // A file the user asked to open (OpenLocalFile); a failure other than the user's own
  // cancel of the open-with chooser is told through the host's tip.
  int OpenRequestedFile(const std::wstring& path, const std::wstring& verb);
  // WM_OPEN_DOWNLOADED on the main window: the file of the record opens there.
  void OnOpenDownloaded(std::uintptr_t record);
  int SetFileOperateSink(IFileOperateSink* sink);

  // ---- virtual roots, categories and path mapping ----
  bool IsCategoryDocuments(const std::wstring& path) const;
  bool IsCategoryPictures(const std::wstring& path) const;
  bool IsCategoryMusic(const std::wstring& path) const;
  bool IsCategoryVideos(const std::wstring& path) const;
  bool IsCategoryRoot(const std::wstring& path) const;
  bool IsRecycleBinPath(const std::wstring& path) const;
  bool IsSearchResultPath(const std::wstring& path) const;
  bool IsPlayableVideo(const std::wstring& path) const;
  std::vector<std::wstring> GetCategoryFolders();
  int GetCategoryIndex(const std::wstring& path) const;
  int GetFileTypeCategory(const std::wstring& pattern);
  int IsExtensionInViewCategory(const std::wstring& extension);
  std::wstring GetCategoryFilter(const std::wstring* path = nullptr);
  std::wstring ToCloudPath(const std::wstring& path);
  std::wstring MapVirtualPath(const std::wstring& path);
  std::wstring ToLocalPath(const std::wstring& path);
  std::wstring GetDisplayPath(const std::wstring& path);
  int IsInCurrentView(const FileItemRecord& item);
  int CanUploadTo(const std::vector<std::wstring>& sources, const std::wstring& target, std::wstring& message);
  int RefreshView(const std::wstring& folder, int keepRows);

  // ---- sharing, groups, safe box, duplicates, video ----
  int CreateShare(const std::vector<std::wstring>& paths);
  int CancelShare(const std::wstring& shortUrl);
  int CancelShareByPath(const std::wstring& path);
  int SetSharePassword(const std::wstring& shortUrl, int enable);
  int SendShareLink(const std::wstring& address, const std::wstring& notes, const std::vector<std::wstring>& recipients);
  int GetShareList();
  int FreeShareBuffer(void* data);
  int GetCacheItem(const std::wstring& path, int flag);
  // Marks the path's item in the engine's status cache as shared by a link (1) or no longer
  // shared (0), so that the file views draw or drop its share mark; 0 before binding.
  int SetShareMark(const std::wstring& path, int value) { return GetCacheItem(path, value); }
  int SetShareSink(IShareResultSink* sink);
  int SetShareListSink(IShareListSink* sink);
  skyapi::IGroupManagerNew* GetGroupManager();
  skyapi::ISafeBox* GetSafeBox();
  // The group manager's engine binding (CCloudCmdGroup::SetOwner); callback 4001, the
  // thumbnail notices and the sign-out reach the managers attached to it.
  GroupEngineLink& GroupEngine() { return groupLink_; }
  int GroupAddDownload(const std::wstring& remote, const std::wstring& context, const std::wstring& address,
                       const std::wstring& local);
  int GroupCancelDownload(const std::wstring& remote, const std::wstring& context, uint32_t flags);
  int GroupAddUpload(const std::wstring& remote, const std::wstring& context, const std::wstring& address,
                     const std::wstring& local);
  int GroupCancelUpload(const std::wstring& remote, const std::wstring& context);
  int SafeBoxAddDownload(const std::wstring& key, const std::wstring& nid, const std::wstring& serverPath,
                         const std::wstring& targetFolder);
  int SafeBoxCancelDownload(const std::wstring& nid, const std::wstring& serverPath, uint32_t deletePartial);
  int SafeBoxAddUpload(const std::wstring& key, const std::wstring& serverPath, const std::wstring& localPath);
  int SafeBoxCancelUpload(const std::wstring& serverPath);
  int SafeBoxCleanThumbs();
  int IsGroupPath(const std::wstring& path);
  int IsSafeBoxPath(const std::wstring& path);
  int FindDuplicateFiles(const std::wstring& folder, HWND window);
  void StopFindDuplicate();
  void GetVideoPlayUrl(const std::wstring& context, const std::wstring& a, const std::wstring& b,
                       const std::wstring& hash, const std::wstring& scid, const std::wstring& key);

  // ---- downloads and transfer control ----
  void DownloadFile(const std::wstring& path, int origin, const std::wstring& verb);
  int DownloadItems(const std::vector<std::wstring>& paths, int wait, const std::wstring& destination);
  bool DownloadTo(const std::wstring& path, const std::wstring& destinationFolder);
  bool DownloadToCache(const std::wstring& path);
  int CancelDownload(const std::wstring& path, int flags);
  bool RemoveRequested(const std::wstring& path, int prefix);
  int IsRequested(const std::wstring& path, int prefix);
  int IsPendingDownload(const std::wstring& path, int isFolder) { return IsRequested(path, isFolder); }
  void CancelRequestedFolders(int flags);
  void CancelAllDownloads(int flags) { CancelRequestedFolders(flags); }
  int IsViewFinished(const std::wstring& path, const FileItemRecord* item);
  // 1 for a folder, and for a file the engine reported done since the last request.
  int IsDownloadComplete(const std::wstring& path, int isFolder) { return isFolder ? 1 : IsViewFinished(path, nullptr); }
  std::wstring GetSaveAsTarget(const std::wstring& path);
  // Forgets the save-as targets of the path, of everything below it and of the folders it
  // lies in; the number forgotten.
  size_t RemoveSaveAsTargets(const std::wstring& path);
  void ClearSaveAsTargets();
  // The end of a move out of the cloud: each item goes from the cloud only when its
  // downloaded copy is at its save-as target (a file of the same size and modification
  // time; for a folder, every file below it so); then the targets are forgotten. The number
  // of items removed.
  int FinishMoveOut(const std::vector<std::wstring>& paths);
  // Whether copy is the downloaded copy of the item (see FinishMoveOut).
  static bool IsDownloadedCopy(const FileItemRecord& item, const std::wstring& copy);
  int UploadOutside(const std::wstring& localPath, const std::wstring& cloudFolder);
  int AddCopyCache(const std::wstring& path, FileItemRecord* out);
  int PrioritizeTask(const std::wstring& path);
  bool CancelOutUpload(const std::wstring& path);
  void EndCopyIn(int keepPending);
  int CancelAllOutUploads();
  int PauseTask(const std::wstring& path);
  int ResumeTask(const std::wstring& path);
  void RequestThumbnails(const std::vector<std::wstring>& paths);
  int AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& records);
  void ClearThumbRequests();
  int IsThumbType(const std::wstring& path);
  int IsImageType(const std::wstring& path);
  // The copy-after-download map (no filler in this subsystem; the update pass honours it).
  void SetCopyAfterDownload(const std::wstring& path, const std::wstring& destination);
  size_t RequestedCount();
  size_t RequestedFolderCount();
  int LastChange() const { return lastChange_.load(); }
  HANDLE DownloadsDrainedEvent() const { return downloadsDrained_; }
  HANDLE StopEvent() const { return stopEvent_; }

 private:
  struct QueueEntry {
    uint32_t code = 0;
    std::vector<unsigned char> data;  // empty when the block was empty
  };

  // The worker and its passes.
  static DWORD WorkerMain(void* self);
  void RunWorker();
  void OnCloudCallback(uint32_t code, const unsigned char* data, size_t length);
  void CataloguePass();
  void OnUpdateEvent(std::map<std::wstring, const FileItemRecord*>& updates, uint32_t total);
  void UpdateItem(const FileItemRecord& item);
  void DeleteItem(const FileItemRecord& item);
  void OnStatus(uint32_t code, const unsigned char* data, size_t length);
  void OnThumbUpdateEvent(const unsigned char* data, size_t length);
  // Stop: every queued event goes (the listings give their arrays back).
  void FreeQueuedMessages();
  // A new listing of the view: the queued listings and re-listings go, the other events
  // (stored pictures among them) stay queued for the worker.
  void DropQueuedListings();
  void DropQueued(bool listingsOnly);
  // Immediate handlers (engine threads).
  void OnViewDone(const void* data, uint32_t length);
  void OnDiskCheck(const void* data, uint32_t length);
  void OnShareEvent(uint32_t code, const void* data, uint32_t length);
  void OnTransferEvent(uint32_t code, const void* data, uint32_t length);
  void OnPlayUrl(const void* data, uint32_t length);
  void OnDuplicateSearch(uint32_t code, const void* data, uint32_t length);
  void OnFileOpResult(uint32_t code, const void* data, uint32_t length);
  void Log(const std::wstring& tag, const std::wstring& line);
  void ResetMembers();
  void BuildTables();
  bool StartWorker();
  // One pass of a notification over the views: a snapshot of the observers taken when the
  // pass starts. A view removed while the pass runs reads as nullptr from then on, and
  // RemoveObserver returns only when every pass on another thread that held it has ended,
  // so a view may free itself right after leaving.
  class ObserverWalk {
   public:
    explicit ObserverWalk(ZErozeimpl& owner);
    ~ObserverWalk();
    ObserverWalk(const ObserverWalk&) = delete;
    ObserverWalk& operator=(const ObserverWalk&) = delete;
    struct Iterator {
      const std::atomic<NetDiskViewHandler*>* at;
      NetDiskViewHandler* operator*() const { return at->load(std::memory_order_acquire); }
      Iterator& operator++() {
        ++at;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return Iterator{slots_}; }
    Iterator end() const { return Iterator{slots_ + count_}; }

   private:
    friend class ZErozeimpl;
    ZErozeimpl& owner_;
    size_t count_ = 0;
    std::atomic<NetDiskViewHandler*> inline_[4];  // the slots of a pass over a few views
    std::unique_ptr<std::atomic<NetDiskViewHandler*>[]> heap_;
    std::atomic<NetDiskViewHandler*>* slots_ = nullptr;
    DWORD thread_ = 0;
    uint64_t serial_ = 0;
  };
  ObserverWalk Observers();
  void RunSecuritySuite();

  IBindingHost* host_;
  IBindingHost defaultHost_;

  std::atomic<ZEroze*> engine_{nullptr};
  std::mutex cacheLock_;
  skyapi::IGroupManagerNew* groupManager_ = nullptr;
  skyapi::ISafeBox* safeBox_ = nullptr;
  std::atomic<int> signedIn_{0}, sessionWanted_{1}, sessionStarted_{0}, copyingIn_{0};
  std::wstring diskRoot_, viewFolder_;  // status lock
  // Requested downloads, requested folders, finished views (one lock).
  std::mutex downloadSetsLock_;
  std::set<std::wstring> requested_, requestedFolders_, finishedViews_;
  std::atomic<int> lastChange_{0};
  HANDLE downloadsDrained_ = nullptr;
  std::atomic<int> loggingIn_{0}, firstUpdate_{1}, navigationPending_{0};
  std::atomic<uint32_t> lastStartTick_{0};
  std::atomic<int> statusChanged_{1};
  std::mutex abortLock_;
  int abortUpdates_ = 0;
  HANDLE updateDone_ = nullptr;
  std::wstring thumbSize_, updateFolder_;  // thumbSize_: thumbnail lock; updateFolder_: queue lock
  CCloudApiLoader loader_;
  bool ownsLibrary_ = false;
  std::wstring user_, password_;
  std::atomic<int> sessionJustStarted_{0}, pruneAfterUpdate_{0}, engineReady_{0};
  std::mutex statusLock_;
  SyncStatusRecord status_;
  std::mutex queueLock_;
  std::vector<QueueEntry> catalogueQueue_, generalQueue_;
  HANDLE worker_ = nullptr, messageEvent_ = nullptr, stopEvent_ = nullptr;
  std::atomic<int> stopped_{1};
  std::atomic<uint64_t> signInSpace_{0};  // the total space at sign-in and at DoSign
  std::mutex observerLock_;
  std::vector<NetDiskViewHandler*> observers_;
  std::vector<ObserverWalk*> walks_;  // passes running now (observer lock)
  HANDLE walkEnded_ = nullptr;        // set when a pass ends while a view waits to leave (manual reset, observer lock)
  int walkWaiters_ = 0;               // views waiting in RemoveObserver for passes to end (observer lock)
  uint64_t walkSerial_ = 0;           // numbers the passes (observer lock)
  std::atomic<HWND> mainWindow_{nullptr};
  std::wstring dataRoot_;  // status lock
  std::mutex shareSinkLock_, shareListSinkLock_, statusSinkLock_, fileOpSinkLock_, diskCheckSinkLock_;
  IShareResultSink* shareSink_ = nullptr;
  IShareListSink* shareListSink_ = nullptr;
  IStatusSink* statusSink_ = nullptr;
  IFileOperateSink* fileOpSink_ = nullptr;
  IDiskCheckSink* diskCheckSink_ = nullptr;
  std::vector<std::wstring> reservedNames_;
  std::atomic<int> lotteryState_{-1};
  std::mutex copyMapLock_, openMapLock_, thumbMapLock_, pendingLock_, newItemsLock_, saveAsLock_, extLock_;
  std::map<std::wstring, std::wstring> copyAfterDownload_, openAfterDownload_, thumbMap_, saveAs_;
  std::set<std::wstring> pending_;
  std::map<std::wstring, int> newItems_;
  std::map<std::wstring, int> extensionMap_;
  skyapi::FastUploadStatsRecord diskCheck_;  // disk-check sink lock
  volatile LONG downloadTick_ = 0;
  std::mutex errorLock_;
  std::map<int32_t, std::wstring> errorTexts_;
  std::wstring searchKey_;  // queue lock
  std::atomic<HWND> duplicateWindow_{nullptr};
  std::vector<std::wstring> categoryFolders_;
  // Last: made after everything it calls and gone before it.
  GroupEngineLink groupLink_{*this};
};

}  // namespace desk
