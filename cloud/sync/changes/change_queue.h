// The change-event queue of the engine: raw changes of the folder monitor (or of the disk
// comparison) become ordered `SyncEvent`s, merged at intake (repeated saves, rename chains,
// deletes that cover earlier ones); each step picks what may run now and starts it (a
// folder creation, rename, delete or move request, or an upload task); the replies of those
// requests bring the journal and the shell states in line and take the event out.
//
// Engine thread only; the monitor buffer locks itself.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "sync/request/cmd_mgr.h"
#include "sync/tree/journal.h"
#include "sync/tree/not_sync_dirs.h"
#include "sync/request/request_compose.h"
#include "sync/tree/status_cache.h"
#include "sync/tree/sync_event.h"
#include "sync/transfer/transfer_queue.h"

namespace skysync {

enum ExecType : int32_t { kExecNone = 0, kExecCreateDir = 1, kExecRename = 2, kExecDelete = 3, kExecUpload = 4, kExecMove = 6 };
enum ExecResult : int32_t { kExecSent = 0, kExecRetry = 1, kExecFailed = 2, kExecSkipped = 3 };

// The settings the queue works with (section "sync" of the settings).
struct ChangeTuning {
  uint32_t executeDelay = 2000, executeDelayMin = 300, executeDelayMinCount = 3;
  int maxUploadReq = 10;
  int64_t maxUploadIoMb = 16, diskBusySpeedMb = 15;
  std::wstring tempList = L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|";
  // Taken from the settings.
  static ChangeTuning FromSettings();
};

// What the queue needs of the engine that owns it.
struct ChangeEnvironment {
  std::function<uint32_t(SendRequest)> send;
  std::function<int32_t()> state;
  // A fresh request id for an upload (the command manager's next sequence).
  std::function<uint32_t()> nextSequence;
  // ReportSyncError: type, code, local path, method and server of the failed request.
  std::function<void(int32_t type, int32_t code, const std::wstring& path, const std::wstring& method)> reportError;
  // Callback 116: a file over the account's size limit.
  std::function<void(const std::wstring& path, int64_t size)> oversize;
  // Callback 102 with a text.
  std::function<void(const std::wstring& text)> notifyText;
  // Callback 115 (the first delete of the user), with the name of what is deleted.
  std::function<void(const std::wstring& name)> firstDeleteTip;
  std::function<int64_t()> maxFileSize;
  // The user's upload speed limit in KB/s (0: none); under 100 at most three events run.
  std::function<int()> uploadSpeedLimitKb;
  // Bytes per second the disk moves now; 0 when the sampler is off.
  std::function<uint32_t()> diskBytesPerSecond;
  // The engine's error type (15: code 9999 answers) and the count of those answers.
  std::function<int32_t()> errorType;
  std::function<bool()> stop;
  std::function<void()> statusTick;
  // The built-in and the user's filtered extensions.
  std::function<bool(const std::wstring& serverPath)> userIgnoredExtension;
  // Offline deletion is allowed (a pass completed before and the setting allows it), and a
  // path is not in the set the user keeps from offline deletion.
  std::function<bool()> offlineDeleteAllowed;
  std::function<bool(const std::wstring& serverPath)> offlineDeletePath;
  // The folder monitor paused while orphans are deleted, and watching again.
  std::function<void()> stopWatching;
  std::function<void(const std::vector<std::wstring>& linkedFolders)> startWatching;
  // The engine's cloud tree version.
  std::function<uint32_t()> engineVersion;
  // Test mode (the settings' test switch): the cloud comparison checks the sync folder
  // against the listing first and marks a difference in "test.ini".
  std::function<bool()> testMode;
  std::function<void()> testTreeChanged;
  // The sync folder lies on a FAT32 volume: times one second apart are the same.
  bool fat32 = false;
  SyncJournal* journal = nullptr;
  CFileStatusCache* status = nullptr;
  TransferQueues* transfers = nullptr;
  SyncEventQueue* events = nullptr;
  MonitorBuffer* monitor = nullptr;
  NotSyncDirs* notSync = nullptr;
};

class ChangeQueue {
 public:
  ChangeQueue(ChangeEnvironment environment, ChangeTuning tuning);
  void SetTuning(ChangeTuning tuning) { tuning_ = std::move(tuning); }

  // ---- intake ----
  // Every buffered monitor change through AddEvent, oldest first.
  void PumpMonitorEvents();
  void AddEvent(const MonitorEvent& m);
  void BuildSyncEvent(const MonitorEvent& m, SyncEvent& e, bool folder) const;
  bool IsOfficeSaveDelete(const MonitorEvent& m) const;
  bool FilterSelectSync(const MonitorEvent& m, SyncEvent& e);
  bool FilterExtension(const MonitorEvent& m, SyncEvent& e);
  int CancelQueuedUnder(const SyncEvent& e);
  void ForgetJournalEntry(const std::wstring& serverPath);
  // The path's row and every row below it.
  void ForgetJournalTree(const std::wstring& serverPath);
  // Moves a local item the journal knows as the other kind (file or folder) to its conflict
  // name and points `r` and `local` there; false when it was not moved.
  bool MoveAsideOfOtherKind(SyncFileRecord& r, std::wstring& local, std::vector<std::wstring>& movedFolders);
  int MarkTreeIgnored(const std::wstring& localPath);
  SyncEventQueue::iterator FindEventByServerPath(const std::wstring& serverPath);

  // ---- execution ----
  // Picks and starts events until none may run now; false when it stopped for buffered
  // monitor changes.
  bool RunEvents();
  SyncEventQueue::iterator PickNextEvent();
  ExecResult ExecuteEvent(SyncEventQueue::iterator p);
  bool TryCancelSamePathUpload(SyncEvent& e, SyncEventQueue::iterator x);
  bool CanOpenForUpload(const std::wstring& localPath) const;

  // ---- replies ----
  // A finished File.createDir, File.delete, File.renameV2 or File.move; false for any other
  // command.
  bool OnEventReply(SyncCommand& reply);
  void FixJournalAfterFolderRename(const std::wstring& from, const std::wstring& to, bool move);
  void FixJournalAfterFolderDelete(const std::wstring& folder);
  int ScanNewFilesInFolder(const std::wstring& folder);

  // ---- the cloud comparison and offline deletion (change_compare.cpp) ----
  // Sets a complete cloud listing against the journal and the disk: folders made, downloads
  // queued, offline deletions listed; journal rows the cloud lacks are kept as orphans.
  // `partial`: some nodes had no path to the root, so no orphan is acted on in this pass.
  void CompareCloud(std::vector<SyncFileRecord> listing, bool partial = false);
  int CompareCloudFolder(SyncFileRecord& c, std::wstring& text, std::map<std::wstring, SyncFileRecord>& local);
  int CompareCloudFile(SyncFileRecord& c, std::wstring& text, std::map<std::wstring, SyncFileRecord>& local);
  // Local copies of orphans that nobody touched are deleted, the rows go.
  void ProcessJournalOrphans();
  // Test mode only (else false): the sync folder's items (ignored files left out) differ from
  // the listing in number, path, kind, or a file's size or time.
  bool IsLocalTreeDifferent(const std::vector<SyncFileRecord>& listing) const;
  int ExecuteOfflineDelete();
  bool HasSubItems(const std::wstring& localFolder) const;
  // The comparison changed the disk (the monitor's echoes come first).
  bool diskChanged = false;
  struct OfflineDeleteLists {
    std::vector<std::wstring> keptFolders, deletedFolders, deletedFiles;
  } offline;
  std::map<std::wstring, SyncFileRecord> orphans;
  bool orphansUnsafe = false;
  std::vector<std::wstring> linkedFolders;

  // ---- the disk comparison ----
  // Queues every local item the journal does not know or knows otherwise.
  void CompareOffline();

  // Raw changes accepted since the session began or the engine last turned idle.
  uint32_t eventCounter = 0;
  // Running events the last pick found.
  int running = 0;
  // Replies that failed with the service's 9999.
  int serverMessageFailures = 0;
  // The cloud tree version, raised by each structural change that succeeded.
  uint32_t cloudVersion = 0;
  // Server paths whose contents changed in this pass.
  std::map<std::wstring, int> changedFolders;
  // Whether the user saw the first-delete tip (the engine sets it from the user's settings
  // when syncing starts).
  bool firstDeleteTipShown = true;

  std::wstring LocalPathOf(const std::wstring& serverPath) const;
  std::wstring ServerPathOf(const std::wstring& localPath) const;

 private:
  void SetStatus(const std::wstring& path, int32_t state, int32_t kind);
  void DelStatus(const std::wstring& path);
  void RenameStatus(const std::wstring& from, const std::wstring& to);
  bool JournalRow(const std::wstring& serverPath, SyncFileRecord& row) const;
  bool IsSyncablePath(const std::wstring& localPath) const;
  bool NotSyncPath(const std::wstring& serverPath) const;
  bool NotSyncDir(const std::wstring& serverPath) const;
  void AddWaitingUpload(const std::wstring& localPath);
  void RenameOutToDelete(const MonitorEvent& m, SyncEvent& e, const wchar_t* logLine);
  void CancelUpload(uint32_t requestId);
  void CancelDownloadsUnder(const std::wstring& localPath);
  void EndFailedEvent(SyncEventQueue::iterator e, SyncCommand& reply);
  // Runs `scan` while the journal is read into `rows` on a second thread (each waits on its
  // own storage); `rows` is complete when this returns, empty without an open journal.
  void LoadJournalDuring(std::map<std::wstring, SyncFileRecord>& rows, const std::function<void()>& scan);

  ChangeEnvironment env_;
  ChangeTuning tuning_;
};

}  // namespace skysync
