// The engine's transfer queues: the download and upload tasks, their scheduling, the routing
// of replies to the task that owns them, what happens when a task ends (journal, shell
// states, statistics, the change event that asked for an upload, tips), the local block
// cache, and the conflict rules that keep a local file the engine does not know.
//
// Engine thread only (the progress lists and the status cache lock themselves). The queues
// own their tasks; a task's end (OnTransferDone) takes it out and destroys it, so a caller
// that starts a task must not touch it afterwards.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/block_transfer.h"
#include "sync/base/callback.h"
#include "sync/tree/journal.h"
#include "sync/transfer/progress.h"
#include "sync/tree/status_cache.h"
#include "sync/tree/sync_event.h"
#include "sync/transfer/transfer_task.h"

namespace skysync {

// What the queues need of the engine that owns them.
struct TransferEnvironment {
  std::function<uint32_t(SendRequest)> send;
  std::function<bool()> stop;
  std::function<engine::BlockCoding()> coding;
  // ReportSyncError.
  std::function<void(int32_t type, int32_t code, const std::wstring& text)> reportError;
  // ReportSyncError for a download that is fetched again later: shown, but the pass goes on.
  std::function<void(int32_t type, int32_t code, const std::wstring& text)> reportRetried;
  // A statistics event with the engine state (a download ending with "paused at the end").
  std::function<void(int32_t event, int32_t code)> statEvent;
  // Callback 102 with a notice text.
  std::function<void(const std::wstring& text)> notice;
  std::function<int()> uploadSpeedKb;
  std::function<int()> dnsCross;
  std::function<void()> statusTick;
  // Statistics: a finished download (size, bytes from local copies), upload (size, held,
  // saved), a conflict (extension, reason).
  std::function<void(uint64_t, uint64_t)> downloadDone;
  std::function<void(uint64_t, uint64_t, uint64_t)> uploadDone;
  std::function<void(const std::wstring&, const std::string&)> conflict;
  // The engine is stopped: removed tasks leave the progress lists alone.
  std::function<bool()> stopped;
  // Every end of a queued task, before the queue acts on it (statistics, tests).
  std::function<void(const CSyncFile& task, int32_t type, int32_t code)> ended;
  // The account's devices: 0 not known, 1 devices but no phone, 2 a phone among them.
  std::function<int()> mobileState;
  // A download sent a block request (the download speed test may start).
  std::function<void(uint64_t fileSize, const std::wstring& host, const std::wstring& further)> blockRequested;
  SyncJournal* journal = nullptr;
  CFileStatusCache* status = nullptr;
  SyncEventQueue* events = nullptr;
};

class TransferQueues : public ITransferHost {
 public:
  explicit TransferQueues(TransferEnvironment environment);
  ~TransferQueues() override;

  // ---- queues ----
  CSyncDownloadFile* AddDownload(const SyncFileRecord& record);
  CSyncUploadFile* AddUpload(const SyncFileRecord& record, const SyncEvent* event = nullptr);
  // Starts waiting downloads while fewer than max_download_req run, priority tasks first;
  // a file whose content the journal holds elsewhere is copied instead.
  void ScheduleDownloads();
  // Starts waiting uploads (hashing on this thread) while fewer than max_upload_req run;
  // drops uploads that could not read their file.
  void ScheduleUploads();
  // A finished command of a transfer: handed to the task that sent it; false when no task
  // owns it (it came after the task's end).
  bool DispatchReply(SyncCommand& command);
  void Clear();
  size_t DownloadCount() const { return downloads_.size(); }
  size_t UploadCount() const { return uploads_.size(); }
  int RunningDownloadCount() const;
  int RunningUploadCount() const;
  // The client's "this file first": the path's change event moves to the front (or right
  // behind the last rename or delete before it) and its upload becomes priority; other
  // interruptible uploads stop and run again later. True when the event was found.
  bool FastUpload(const std::wstring& localPath, bool* afterStructural = nullptr);
  // The path's download becomes priority; every other one starts again behind it.
  void FastDown(const std::wstring& localPath);
  std::wstring ServerPathOf(const std::wstring& localPath) const;

  // ---- task lists and finish figures (task_lists.cpp) ----
  void AddFinishedTask(const ProgressItem& item);
  // A file made without a transfer (empty files, same-content copies).
  void AddFinishedFile(const std::wstring& path, const SyncFileRecord& record);
  // A path whose shell state became "err".
  void AddWaitingItem(const std::wstring& path);
  // The answer of callback 111 for kind 0 (running) or 1 (finished); the item array is
  // malloc'ed for the client, who frees it.
  TaskListRecord TaskList(int32_t kind);
  // history.dat: at most 360 finished items as UTF-16 lines "path|name|size|value".
  void SaveFinishedTasks(const std::wstring& historyFile);
  void LoadFinishedTasks(const std::wstring& historyFile);
  void ResetFinishCount(const std::wstring& historyFile);
  // Estimated seconds the instant uploads since the last save spared.
  int64_t PendingSavedTime() const;

  // ---- completion and lookups ----
  void OnTransferDone(CSyncFile* task, int32_t type, int32_t code, const std::wstring& message) override;
  SyncEventQueue::iterator FindEventByTransfer(const CSyncFile* task);
  bool IsUploadFree(const std::wstring& serverPath) const;
  // The first idle modify event of a server path.
  SyncEventQueue::iterator FindModifyEvent(const std::wstring& serverPath);
  bool HasRenameEventFor(const std::wstring& serverPath) const;
  // The shell state of a newly queued upload ("up"); a rename takes the old path's state
  // along unless that was "synced".
  void MarkNewUpload(const SyncFileRecord& record, const SyncEvent& event);
  // A rename right after a change of a file that is gone: the second event names the first
  // one's new place within 2 s, and the journal does not know where it goes.
  bool IsQuickRenameOfGone(const SyncEvent& first, const SyncEvent& second);

  // ---- conflicts ----
  // A local item that is moved away and fails (a file held, a folder that takes no change):
  // shown without holding the pass, and the retry pass tries again.
  bool ResolveDownloadConflict(const std::wstring& localPath, const SyncFileRecord& record) override;
  // For the comparisons: a move that failed also counts as a download that failed on the disk
  // (the download's own end counts those of ResolveDownloadConflict). `movedTo` gets the
  // backup's path when the item was moved.
  int ConflictRename(const std::wstring& localPath, const std::string& reason, std::wstring* movedTo = nullptr);
  // ReportSyncError for an error the retry pass takes up again (a download failed on the way
  // and counted, a cloud folder the comparison could not make): shown, but the pass goes on.
  void ReportRetried(int32_t type, int32_t code, const std::wstring& text);
  int DeletePriorConflictBackups(const std::wstring& localPath);
  bool CopyFromSameHash(const SyncFileRecord& record);
  // 0 on success, else the system error (1 when it gives none).
  int CopyViaTemp(const std::wstring& source, const std::wstring& destination);
  // An upload the service refused because the cloud's file moved on from the version the
  // edit was made from (another client's upload came first): the edit is copied to its
  // conflict backup name, which goes up as a new file, and the cloud's version then takes
  // the path. Both versions stay, as when the comparison finds the conflict before uploading.
  void KeepEditBesideMovedCloud(const std::wstring& localPath, const SyncFileRecord& uploaded);

  std::wstring LocalPathOf(const std::wstring& serverPath) const;

  // ---- the change events' uploads and cancels ----
  // An upload task owned by the event (which takes the request id); priority when the event
  // asks so. The scheduling starts it.
  CSyncUploadFile* AddEventUpload(const SyncFileRecord& record, SyncEvent& event, uint32_t requestId);
  // Destroys the upload the event owns, if any.
  void CancelEventUpload(const SyncEvent& event);
  // Destroys every download whose local target is the path or lies below it; the number.
  int CancelDownloadsUnder(const std::wstring& localPath);
  // An upload of the path is in a state that cannot be interrupted (hashing done, committing).
  bool IsUploadCommitting(const std::wstring& serverPath) const;
  // The local targets of the queued downloads, in queue order.
  std::vector<std::wstring> DownloadPaths() const;

  // ---- the task host ----
  uint32_t SendCommand(SendRequest request) override;
  bool IsStopEvent() override;
  engine::LocalBlockCache& BlockCache() override { return blockCache_; }
  std::wstring CacheFilesDir() override;
  std::wstring SyncFolder() override;
  engine::BlockCoding Coding() override;
  void RouteTaskUpdate(const ProgressItem& item, int32_t updateType) override;
  int RunningDownloads() override { return runningDownloads_; }
  int RunningEvents() override { return runningEvents; }
  int UploadSpeedKb() override;
  int DnsCross() override;
  void SendStatusTick() override;
  void CountInstantUpload(uint64_t bytes) override;
  void AddSavedBytes(uint64_t bytes) override { savedBytes_ += bytes; }
  void OnBlockRequested(uint64_t fileSize, const std::wstring& host, const std::wstring& further) override {
    if (env_.blockRequested) env_.blockRequested(fileSize, host, further);
  }

  // Progress lists of the client's task lists.
  TransferProgressList downloadList, uploadList, finishedList, errorList;
  // Running events of the change-event queue, as the event execution last counted them.
  int runningEvents = 0;
  // Cloud version, raised by one per successful upload; the just-uploaded paths.
  uint32_t cloudVersion = 0;
  std::map<std::wstring, int> justUploaded;
  // Instant uploads since the finish figures were last saved.
  int pendingHaveCount = 0;
  // Files made locally in this pass (downloads and copies).
  int localMade = 0;
  // Downloads that failed on the way since the engine last took the counts: their files are
  // fetched again, soon after the network's or the service's errors (damaged replies and
  // blocks too), later after the local disk's.
  int failedDownloads = 0, failedDiskDownloads = 0;
  // The local tips (callback 112): files deleted locally and downloaded since the last
  // report, the last of each, and the download items of the last cloud comparison. The cloud
  // comparison fills the deletions and the items.
  int tipsDeleted = 0, tipsDownloaded = 0;
  std::wstring lastDeletedPath, lastQueuedDownloadPath;
  std::vector<ProgressItem> comparisonDownloads;
  // The sync folder; empty: the settings' one.
  std::wstring syncFolder;

 private:
  TransferEnvironment env_;
  std::list<std::unique_ptr<CSyncDownloadFile>> downloads_;
  std::list<std::unique_ptr<CSyncUploadFile>> uploads_;
  std::map<const CSyncFile*, const SyncEvent*> uploadEvents_;
  engine::LocalBlockCache blockCache_;
  void ScheduleDownloadsOnce();
  // Puts an empty cloud file in place without a download; false when it could not be.
  bool MakeEmptyFile(const SyncFileRecord& record);
  // 1 when the item was moved to its backup name (`movedTo` gets that path) or is not there,
  // 0 when the move failed.
  int MoveConflictAside(const std::wstring& localPath, const std::string& reason, std::wstring* movedTo = nullptr);
  int runningDownloads_ = 0;
  bool scheduling_ = false;
  uint64_t savedBytes_ = 0;
};

}  // namespace skysync
