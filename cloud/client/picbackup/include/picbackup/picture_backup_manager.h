// CPictureBackupManager: the picture backup engine. It finds the photographs on the user's
// disks (DiskScan), keeps per account which of them are in the cloud ("pic_backup.dat") and
// which the user hid ("pic_backup_hide.dat"), uploads the others one by one through the
// album command manager and reports every step to its listeners.
//
//   window (UI thread)            manager thread "PictureBackup.Manager"        album manager
//   Startup ------------5120----> LoadHideList, LoadCache --5377/5384--> tree, slot 0
//   StartPictureScan ---5121----> ScanPictures --slot 1, 5377 batches, 5379 states-->
//   StartBackup --------5123----> OnStartBackup --UploadLocalFile------------------> uploads
//                                 PictureBackupEnd <--5125 (path, error)---------- an upload ended
//                                 OnStopBackup     <--5124------------------------ uploads dropped
//                                 OnUploadProgress <--direct, about once a second- (its thread)
//
// Everything the worker hands the user-interface thread is posted to the manager's hidden
// window, in order, so the worker never waits for the user-interface thread (Stop waits for
// the worker). Records are shared between the threads: their changing fields are atomic,
// and the collections (index, lists, ignore map, hidden sets) are under one lock.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/thread.h"
#include "photo/album_cmd_mgr.h"
#include "photo/picture_backup_link.h"
#include "photo/thread_msg_queue.h"
#include "picbackup/disk_scan.h"
#include "picbackup/folder_tree.h"
#include "picbackup/picture_store.h"
#include "picbackup/root_icons.h"
#include "picbackup/thumbs_mgr.h"
#include "win/types.h"

namespace picbackup {

// Commands of the manager thread.
enum PictureBackupCommand : uint32_t {
  kCmdLoad = 5120,          // value 1: another account signed in, forget the last one's records
  kCmdStartScan = 5121,
  kCmdStartBackup = 5123,
  kCmdStopBackup = 5124,
  kCmdUploadEnded = 5125,   // data: heap path, value: error (0 success)
  kCmdSetIgnoreList = 5127, // data: heap vector of keys, value
  kCmdWriteHideList = 5136, // data: heap copies of the hidden collections
};

// Messages of the manager's window.
// wParam of these three: the number of the payload handed to PostedRecords.
constexpr UINT kMsgAddPictureGroups = 5377;  // FolderGroups, lParam 1 scan / 0 load
constexpr UINT kMsgThumbsReady = 5378;       // ThumbResults
constexpr UINT kMsgScanState = 5379;         // ScanStateFolder (the folder of state 2), lParam state

// The folder a scan state names.
struct ScanStateFolder {
  std::wstring folder;
};
constexpr UINT kMsgAccountCheck = 5382;      // the main window, once the client is active
constexpr UINT kMsgClearTree = 5383;
constexpr UINT kMsgLoaded = 5384;            // wParam phase
constexpr UINT kMsgPictureBackupWindowBackup = 4125;  // to the picture backup window, wParam 3

constexpr wchar_t kPictureBackupWindowName[] = L"{FEAF9D6A-A110-487d-8D49-DEF6AF5B48F1}";

enum PictureBackupState { kStateIdle = 0, kStateScanning = 1, kStateBackingUp = 2 };
enum ScanStateCode { kScanStarted = 1, kScanInFolder = 2, kScanStopped = 3, kScanFinished = 4 };
enum BackupStateCode { kBackupStarted = 5, kBackupProgress = 6, kBackupStopped = 7, kBackupDone = 8, kBackupFailed = 9 };
enum HideChangeCode { kHideBefore = 10, kHideAfter = 11, kShowBefore = 12, kShowAfter = 13 };

// The observer of the windows; every slot has an empty default.
class CPictureBackupNotify {
 public:
  virtual ~CPictureBackupNotify() = default;
  virtual void OnPictureLoaded(int /*phase*/) {}
  // Manager thread; the list is deleted after the call.
  virtual void OnPictureAddItem(const PicList& /*infos*/, int /*context*/, int /*errCode*/,
                                const std::wstring& /*errMsg*/) {}
  virtual void OnPictureFolderChanged(const std::set<PIC_DIR_INFO*>& /*folders*/) {}
  virtual void OnPictureThumbReady(const std::vector<std::wstring>& /*keys*/,
                                   const std::vector<std::wstring>& /*thumbs*/) {}
  virtual void OnPictureScanState(int /*state*/, uint64_t /*found*/, int /*elapsedMs*/, const std::wstring& /*folder*/) {}
  // Manager thread, or the album manager's thread for progress.
  virtual void OnPictureBackupState(int /*state*/, uint64_t /*completed*/, uint32_t /*scanStartTick*/,
                                    const PicList& /*pictures*/) {}
  virtual void OnPictureHideChanged(int /*code*/, int /*folders*/, const std::vector<std::wstring>& /*items*/) {}
};

// What the manager needs of the application.
class IPictureBackupHost {
 public:
  virtual ~IPictureBackupHost() = default;
  // The main window was shown after login and the client is not locked.
  virtual bool CanAct() = 0;
  virtual std::wstring GetAccountId() = 0;
  virtual int GetShowPictureBackupUI() = 0;
  virtual void SetShowPictureBackupUI(int value) = 0;
  virtual void SetLastBackupPhotoTime(int64_t seconds) = 0;
  // The main window takes back its picture backup prompt.
  virtual void WithdrawPicturePrompt() = 0;
  // The picture backup window of the main window, or null.
  virtual HWND PictureBackupWindow() = 0;
  // Runs the parser of the picture list file given with "/picbackuplist=" when one is
  // pending (it deletes the file, forgets the path and calls AddListedPath for each line);
  // false when none was pending.
  virtual bool ParsePendingPictureList(class CPictureBackupManager& manager) = 0;
};

// The uploads, as the album command manager offers them.
class IPictureUploader {
 public:
  virtual ~IPictureUploader() = default;
  virtual uint32_t UploadLocalFile(const std::wstring& path) = 0;
  virtual void CancelAllUploads() = 0;
  // Null: the album manager stops reporting to the picture backup.
  virtual void SetPictureBackupActive(skydesk::IPictureBackupLink* link) = 0;
};

// The uploader over the album command manager (CCloudCmdAlbumMgr::Instance() in the
// program): uploads under message 5125 into the all-photos space, cancel = ResetTransfers,
// and the manager as the album manager's picture backup link while it runs.
std::unique_ptr<IPictureUploader> MakeAlbumUploader(skydesk::CCloudCmdAlbumMgr& albums);

struct PictureBackupSettings {
  std::wstring appDataDir;  // the client's per-user data folder; the account's folder is below it
  std::wstring thumbBase;   // the thumbnails' base folder
  ScanPlaces places;
};

class CPictureBackupManager : public CMyThread, public IDiskScanHost, public skydesk::IPictureBackupLink {
 public:
  CPictureBackupManager(IPictureBackupHost& host, IPictureUploader& uploader, const PictureBackupSettings& settings,
                        CThumbsMgr& thumbs);
  ~CPictureBackupManager() override;

  // ---- user-interface thread ----
  int Startup();
  int Stop() override;
  bool IsStarted() const { return started_.load() != 0; }
  // The phase of the last load its listeners heard of since the start (0: none yet); a
  // listener added later catches up with it.
  int LoadedPhase() const { return loadedPhase_; }
  HWND Window() const { return window_; }
  void AddNotify(CPictureBackupNotify* listener);
  void RemoveNotify(CPictureBackupNotify* listener);
  void StartPictureScan();
  void StopScan();
  void StartBackup();
  void CancelBackup();
  void SetIgnoreList(const std::vector<std::wstring>& keys, int value);
  void SetBackupAfterLogin() { backupAfterLogin_ = 1; }
  size_t RequestThumbs(const std::vector<std::wstring>& keys);
  void CancelPictureThumb(const std::vector<std::wstring>& keys);
  bool IsAccountChanged();
  bool NeedsPicturePrompt();

  // ---- any thread ----
  int64_t GetCount(int kind);
  int64_t GetCount64(int kind);
  uint64_t GetPictureCount();
  int GetState() const { return state_.load(); }
  // How many backup starts have handed every upload they make to the uploader (for tests:
  // after that a start queues nothing more).
  int BackupStartsQueued() const { return backupStartsQueued_.load(); }
  PicPtr FindPicture(const std::wstring& key) override;
  bool GetPictureInfo(const std::wstring& key, PIC_INFO& out);
  bool IsPictureKnown(const std::wstring& key);
  void IndexPicture(const PicPtr& info) override;
  void EnumAllPictures(const std::function<void(const PicPtr&)>& visit);
  std::wstring CachePath();
  std::wstring HideListPath();

  // ---- folder tree and hidden pictures (user-interface thread) ----
  CPictureFolderTree& Tree() { return tree_; }
  const TUIImageInfo* GetRootIcon(int type) { return icons_.GetRootIcon(type); }
  const TUIImageInfo* GetPlainFolderIcon() { return icons_.GetPlainFolderIcon(); }
  const FolderKeys& Keys() const { return scanner_.Keys(); }
  void EnumTreePictures(const std::function<void(const PicPtr&)>& visit);
  void HideFolder(const std::wstring& key);
  void HidePictures(const std::vector<std::wstring>& keys);
  void UnhideFolders(const std::vector<std::wstring>& paths);
  void UnhidePictures(const std::vector<std::wstring>& keys);
  HiddenFolders GetHiddenFolders();
  HiddenPictures GetHiddenPictures();
  bool IsInHiddenFolder(const std::wstring& folder) override;
  bool IsPictureHidden(const std::wstring& key) override;

  // ---- the picture list parser's entry (manager thread, inside a scan) ----
  // A folder is walked by the scanner, a file goes through GetJpegInfo; the list and the
  // walk of the roots share the scan's seen keys, so a picture counts once.
  void AddListedPath(const std::wstring& path);

  // ---- the album command manager (its thread) ----
  void OnTransfersReset() override;
  void OnUploadEnded(const CString& localPath, int error) override;
  void OnPendingUploads(std::unique_ptr<std::vector<skydesk::UploadStateItem>> uploads) override;
  void OnUploadProgress(std::unique_ptr<std::vector<skydesk::UploadStateItem>> uploads);

  // For tests: the disk scan's batch pause.
  DiskScan& Scanner() { return scanner_; }

 private:
  int Run() override;
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void FreeWindowPayload(UINT message, WPARAM wParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void PostCommand(uint32_t code, uintptr_t data = 0, uint32_t value = 0);
  static void FreeCommand(const skydesk::ThreadMsg& command);
  template <class T>
  void PostToWindow(UINT message, std::unique_ptr<T> payload, LPARAM lParam);
  void PostScanState(int state, const std::wstring& folder);

  // Manager thread.
  void Dispatch(const skydesk::ThreadMsg& command);
  void OnLoad(bool accountChanged);
  bool ShouldLoad();
  void LoadHideList();
  void LoadCache();
  void PublishLoadedPictures(bool any);
  void OnStartScan();
  void ResetForScan();
  void ScanPictures();
  void OnStartBackup();
  void OnStopBackup();
  void PictureBackupEnd(const std::wstring& path, int error);
  void OnSetIgnoreList(const std::vector<std::wstring>& keys, int value);
  void WriteHideList(const HiddenFolders& folders, const HiddenPictures& pictures);
  void SaveCache();
  void SaveHideList();
  void NotifyBackupState(int state, const PicList& pictures);
  void NotifyScanState(int state, const std::wstring& folder);
  void OnScanBatch(std::unique_ptr<PicList> pictures, std::unique_ptr<FolderGroups> groups) override;
  void OnScanProgress(const std::wstring& folder) override;
  std::wstring AccountFile(const wchar_t* name);
  void MarkPictureHidden(const PicPtr& info);
  std::vector<CPictureBackupNotify*> Listeners();

  IPictureBackupHost& host_;
  IPictureUploader& uploader_;
  PictureBackupSettings settings_;
  CThumbsMgr& thumbs_;

  std::atomic<int> started_{0};
  int loadedPhase_ = 0;  // user-interface thread
  std::atomic<uint32_t> scanStartTick_{0};
  std::atomic<int> completed_{0};
  std::atomic<int> failed_{0};
  std::atomic<int> total_{0};
  std::atomic<int> backupStartsQueued_{0};
  std::atomic<int> scanFound_{0};  // pictures indexed by the running scan (its list is private)
  DiskScan scanner_;
  std::mutex cacheLock_;  // loading and saving "pic_backup.dat"
  std::wstring cachePath_, hidePath_;  // under lock_
  skydesk::CThreadMsgQueue queue_;

  // The collections, under lock_.
  std::recursive_mutex lock_;
  std::map<std::wstring, int> ignore_;
  PicList keepAlive_;
  PicList pictures_;
  PicList backupList_;
  std::unordered_map<std::wstring, PicWeak> index_;
  std::vector<PicWeak> pendingEnded_;  // ended since the last end notification
  HiddenFolders hiddenFolders_;
  HiddenPictures hiddenPictures_;
  std::set<std::wstring> seen_;  // the running scan's keys (manager thread)

  CPictureFolderTree tree_;  // user-interface thread
  CPictureRootIcons icons_;  // user-interface thread

  std::mutex listenerLock_;
  std::vector<CPictureBackupNotify*> listeners_;
  std::atomic<int> state_{kStateIdle};
  std::atomic<DWORD> lastEndNotify_{0};
  std::atomic<DWORD> saveClock_{0};
  std::wstring preLoginAccount_;  // manager thread, and 5382 on the UI thread, under lock_
  std::atomic<int> backupAfterLogin_{0};
  std::atomic<int> picturePrompt_{1};
  HWND window_ = nullptr;
};

}  // namespace picbackup
