// The engine's parts as the library runs them: the transfer tasks and the cloud tree, with
// the engine's hooks into the status cache and the views connected to the front's, and the
// uploads from outside the sync folder booked in the cache so that the client sees them.
#pragma once
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "front/duplicate_search.h"
#include "front/compare_host.h"
#include "front/finish_stats.h"
#include "front/task_list.h"
#include "parts/change_replies.h"
#include "parts/event_queue.h"
#include "parts/todo_driver.h"
#include "parts/transfer_parts.h"

namespace skyapi {

class CCache;
class CViewInterface;

class FrontParts : public TransferParts, private IEventQueueHost, private IChangeReplyHost {
 public:
  FrontParts(CLocalStoreMgr& engine, EngineSettings& settings, CCache& cache, CViewInterface& view,
             std::function<std::wstring(const std::wstring&)> localPath);

  // The lists in which transfer events are booked for the task list.
  void SetTaskLists(TransferLists* lists, FinishCounters* counters) {
    lists_ = lists;
    counters_ = counters;
  }
  // The monitor queue that the folder monitor and the interface fill; each engine step
  // turns its entries into change events.
  void SetMonitorQueue(LocalChangeQueue* monitor) { monitor_.store(monitor); }
  void ChangeEventStep() override;
  EventQueue& Changes() { return changes_; }
  // Where the finish statistics keep their figures (the user's settings).
  void SetFinishStatsStore(FinishStatsStore store) { statsStore_ = std::move(store); }
  // An upload of a file from outside the sync folder to a path inside it: the cloud folders
  // on the way are made, then the request waits in the out-upload queue.
  void UploadOutside(const std::wstring& source, const std::wstring& localTarget, const std::wstring& cloudPath);
  // Any thread: a request of the out-upload queue (destination in cloud form; size and time
  // of the target as the status cache knew it when the request was accepted).
  void PushOutUploadRequest(const OutUploadRecord& request);
  // Engine thread. In ok a waiting request starts a run; in monitor each request becomes an
  // upload change of the queue, remembered in the out-upload list (out.dat). Targets that
  // would leave their folder, temporary names and places the engine does not sync are
  // dropped ("[out_upload] skip temp: ...").
  void StepOutUploads();
  // Engine thread, after the offline compare: each remembered out-upload is queued again,
  // dropped (source gone, target no longer synced, cloud copy already the same), or, when
  // the cloud's copy changed since it was accepted, queued under the conflict backup name.
  void RecheckOutUploads();
  void RemoveOutUploadsUnder(const std::wstring& serverPath) override;

  // Any thread: the out-uploads at a cloud path or below it ("/" alone: all of them) leave
  // the outside-upload list at the engine's next step.
  void CancelOutUploads(const std::wstring& cloudPath);
  void OutUploadCancelStep() override;
  // How long CheckOffline waits for the downloads of a cloud compare that left work.
  static constexpr uint32_t kOfflineSettleMs = 2200;
  // The todo driver's pass. CheckOffline: the offline compare (once kOfflineSettleMs have
  // passed when the cloud compare left work), then the monitor state.
  // Monitor and ok: ended uploads are cleared away and waiting ones started; a run whose
  // change queue and transfers are empty ends (views reloaded, state ok, callbacks 403 and
  // 404 once), else queued changes become requests and uploads, as many as the upload
  // slots allow.
  void CompareAndChangeStep() override;
  void UploadEnded(const CloudNode& item, const std::wstring& source) override;
  void MovedAside(const std::wstring& fromLocal, const std::wstring& toLocal) override;
  // Cancellations go first, so that a cancelled upload does not start.
  void DownloadAndCompareStep() override;
  void RetryDownloadLater(const std::wstring& serverPath, const std::wstring& localPath) override;
  void ForgetRequestedDownload(const std::wstring& serverPath) override;
  void DownloadEnded(const std::wstring& serverPath) override { compareHost_.ForgetEndedDownloadRequests(serverPath); }
  // The client cancelled the download of this path (or a folder above it): a failed one that
  // waits to go again does not.
  void ForgetDownloadRetriesUnder(const std::wstring& localPath);
  // Downloads that failed by themselves and wait to be asked for again (by server path).
  size_t DownloadRetries() const { return downloadRetries_.size(); }

  void DropViews() override;
  void ClearUserViews() override;
  void CacheUpdate(const std::wstring& path, const CloudNode& item, int state) override;
  void CacheProgress(const CloudNode& item, uint64_t bytes, int state) override;
  void CacheSetError(const std::wstring& path, int kind, int code) override;
  void CacheDelete(const std::wstring& path) override;
  void NotifyViews(const std::wstring& path, const CloudNode& item, int state, int percent) override;
  void OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring& text) override;
  // The cloud compare over the complete node list.
  void CompareCloud(NodeMap& nodes) override;
  // The duplicate search: a request fetches all nodes, the complete list runs the grouping.
  void FindDuplicates(const std::wstring& folders) override;
  void OnTreeReady(NodeMap& nodes) override;
  DuplicateSearch& Duplicates() { return duplicates_; }
  FrontCompareHost& CompareHost() { return compareHost_; }
  // Commands 20 to 24: the folders of an outside upload, else the replies to the change
  // requests and the client's copies.
  void OnFileOperationReply(CmdContext* context) override;
  // Every transfer event: a shared-group task's goes to the client as 4001, a safe-box
  // task's as 4501; a sync task's feeds the task lists and the status cache's progress.
  void ReportTaskEvent(int kind, const CloudNode& item, int event) override;
  void SetTrackedState(bool download, const std::wstring& serverPath, int state) override;
  void SetTrackedPriority(bool download, const std::wstring& serverPath, int priority) override;
  bool PutQueuedUploadFirst(const std::wstring& localPath) override;
  // history.dat and the finish_task_* settings. Loading happens once per library: a later
  // sign-in keeps the figures it has.
  void LoadFinishStats() override;
  void SaveFinishStats() override;
  void ResetFinishStats() override;
  void MarkShared(const std::wstring& cloudPath) override;
  // cache_clean.cpp.
  void CacheClean() override;
  void CollectTaskDump(std::vector<TaskDumpEntry>& changes, uint32_t& downloads, uint32_t& uploads) override;

 private:
  // A compare pass reads the whole sync folder and may hash files in this thread: the HTTP
  // library's worker drives the transfers meanwhile (the engine's thread takes them back at
  // its next wait), so that they do not stand still for the whole pass.
  void LetTheWorkerDriveDuringThePass();
  // IEventQueueHost: the status cache, the journal and the running transfers.
  std::wstring SyncRoot() override;
  engine::SyncEngineState SyncEngineState() override { return static_cast<engine::SyncEngineState>(EngineState()); }
  bool CacheGet(const std::wstring& local, CloudNode& item, uint32_t& state, uint32_t& baseState) override;
  void CacheSetState(const std::wstring& local, uint32_t state, bool withChildren) override;
  void CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t state) override;
  int CacheRemove(const std::wstring& local) override;
  void CacheRename(const std::wstring& from, const std::wstring& to) override;
  bool JournalGet(const std::wstring& serverPath, CloudNode& row) override;
  bool IsTempOrReservedName(const std::wstring& path) override;
  void CancelDownloadsUnder(const std::wstring& local) override;
  void DeleteUploadTask(uint32_t taskId) override;
  bool CanCancelUpload(const std::wstring& serverPath) override;
  void RecordCancelledTask(const CloudNode& item) override;
  uint32_t RunningUploadTasks() override { return static_cast<uint32_t>(RunningUploadCount()); }
  uint64_t FastUploadFileSize() override { return static_cast<uint64_t>(std::max(0, Settings().fastUploadLimit)); }

  // ITodoHost: the local files, the requests and the upload tasks of queued changes.
  bool MonitorHasData() override;
  bool ReadLocalFile(const std::wstring& path, LocalFileFacts& facts) override;
  bool PathExists(const std::wstring& path) override;
  bool CanOpenForUpload(const std::wstring& path) override;
  uint64_t MaxFileSize() override;
  uint32_t DiskBusyBytesPerSecond() override;
  void ReportSyncError(int kind, int code, const std::wstring& text) override;
  void ShowWaitingForDisk(const SyncEvent& e) override;
  // The rows of uploads the busy disk held go once their changes run or leave the queue.
  void ForgetDiskWaits();
  uint32_t SendCreateDir(const std::wstring& serverPath, uint32_t fctime, uint32_t fmtime, uint32_t attr) override;
  uint32_t SendDelete(const std::wstring& serverPath, bool folder) override;
  uint32_t SendRename(const std::wstring& source, const std::wstring& newPath, bool folder) override;
  uint32_t SendMove(const std::wstring& source, const std::wstring& newPath, bool folder) override;
  uint32_t StartUpload(const SyncEvent& e, const std::wstring& source) override;
  bool CacheLookup(const std::wstring& local, CloudNode& item, uint32_t& state) override;
  void CacheChangeStatus(const std::wstring& local, uint32_t state) override;
  // A finished upload's event; the reply of a change request ends its event.
  bool FindRunningChange(uint32_t sequence, RunningChange& change) override;
  void RemoveRunningChange(uint32_t sequence) override;
  // IChangeReplyHost: the journal, the status cache's rest, the views and the client.
  void JournalSave(const CloudNode& row) override;
  void JournalDelete(const std::wstring& serverPath) override;
  std::vector<std::wstring> JournalListBelow(const std::wstring& folder) override;
  int CacheSharedFlag(const std::wstring& local) override;
  void CacheSetSharedFlag(const std::wstring& local, int flag) override;
  std::vector<std::wstring> ListFolder(const std::wstring& local) override;
  void PushMonitorEvent(const std::wstring& local, uint32_t kind) override;
  void QueueViewRefresh(const std::wstring& local) override;
  void AddServerChanges(uint32_t count) override { engine_.AddServerChanges(count); }
  void AddUsedSpace(int64_t bytes) override { engine_.AddUsedSpace(bytes); }
  void NotifyStatus() override;
  void NotifyClient(uint32_t code, uint32_t size, const void* data) override { engine_.NotifyClient(code, size, data); }
  void WakeEngine() override;

  // The cloud folders an outside upload needs, made one after the other before its files go.
  struct FolderJob {
    std::vector<std::wstring> folders;  // cloud paths, outermost first
    size_t next = 0;
    std::vector<OutUploadRecord> uploads;  // out-upload requests waiting for the folders
    int lost = 0;  // requests of its folders that ended with no reply
  };
  // Folder requests asked again when they end with no reply; then the job's uploads fail.
  static constexpr int kFolderResends = 3;
  bool FolderInCloud(const std::wstring& cloudFolder);
  void SendNextFolder(const std::wstring& key);
  // The reply of a folder an outside upload waits for; false when it is none of theirs.
  bool EndOutsideFolder(CmdContext* context);
  void ResendLostFolders();
  EventQueueSettings QueueSettings();
  // Below the sync root and not in the library's own folders.
  bool IsSyncedPlace(const std::wstring& local);
  void EndSyncRun();
  void FailJob(const FolderJob& job, int type, int code);

  std::mutex outRequestLock_;
  std::vector<OutUploadRecord> outRequests_;
  std::mutex cancelLock_;
  std::vector<std::wstring> cancels_;
  // Held for a whole cancel step: a caller on another thread than the engine's waits until a
  // step in progress has removed what it took, instead of finding nothing left to do.
  std::mutex cancelStepLock_;
  std::mutex foldersLock_;
  std::map<std::wstring, FolderJob> jobs_;       // by the innermost folder
  std::map<uint32_t, std::wstring> creating_;    // request sequence -> job
  std::set<std::wstring> madeFolders_;
  // A failed download goes again once the back-off of its failures in a row has passed
  // since the last one; a download that ends well or is cancelled is forgotten here.
  struct DownloadRetry {
    std::wstring localPath;
    uint32_t failures = 0;
    uint32_t failedTick = 0;
    bool waiting = false;
  };
  std::map<std::wstring, DownloadRetry> downloadRetries_;
  std::set<std::wstring> diskWaitRows_;  // server paths of the waiting rows in the upload list
  void AskFailedDownloadsAgain();
  CLocalStoreMgr& engine_;
  CCache& cache_;
  CViewInterface& view_;
  std::function<std::wstring(const std::wstring&)> localPath_;
  TransferLists* lists_ = nullptr;
  FinishCounters* counters_ = nullptr;
  EngineSettings& settings_;
  std::atomic<LocalChangeQueue*> monitor_{nullptr};
  uint32_t lastState_ = 0;
  EventQueue changes_{*this};
  TodoDriver todo_{changes_, *this};
  ChangeReplies replies_{changes_, *this};
  FinishStatsStore statsStore_;
  bool statsLoaded_ = false;
  FrontCompareHost compareHost_{engine_, *this, cache_, view_};
  DuplicateSearch duplicates_{[this](uint32_t code, uint32_t size, const void* data) {
    engine_.NotifyClient(code, size, data);
  }};
};

}  // namespace skyapi
