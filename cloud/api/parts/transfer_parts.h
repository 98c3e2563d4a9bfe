// The block transfer tasks and the cloud tree as parts of the sync engine: the engine's
// routing hands them their replies and block progress, its step starts the transfers that
// other threads queued and drops the finished ones, and they report back through the
// engine's bookkeeping (journal, status cache, paused counters, instant-upload figures).
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/local_store_mgr.h"
#include "parts/group_transfers.h"
#include "parts/conflict.h"
#include "parts/node_paths.h"
#include "parts/safe_box.h"
#include "parts/upload_queue.h"
#include "transfer/block_download.h"
#include "transfer/block_registry.h"
#include "transfer/block_upload.h"
#include "transfer/out_upload.h"
#include "tree/cloud_tree.h"

namespace skyapi {

class TransferParts : public NoEngineParts, public ITransferHost, public ICloudTreeHost {
 public:
  TransferParts(CLocalStoreMgr& engine, EngineSettings& settings);
  ~TransferParts() override;

  // Any thread: the transfer starts at the engine's next step.
  void QueueUpload(const std::wstring& localPath, const CloudNode& item);
  void QueueDownload(const CloudNode& item, const std::wstring& localPath);
  // Engine thread: the upload task starts at once; its task number.
  // `baseHash`: the content of the cloud version a file of the sync folder was made from
  // ("" when the cloud never had it); the upload then replaces no other version
  // (CSyncUploadFile::SetBase). Null for a file from outside.
  uint32_t StartUploadNow(const std::wstring& localPath, const CloudNode& item, const std::wstring* baseHash = nullptr);
  // Uploads from outside the sync folder are kept in the outside-upload list ("out.dat")
  // until they are stored, so that a restarted engine takes them up again.
  void LoadOutUploads(const std::wstring& path) { outUploads_.Load(path); }
  OutUploadList& OutUploads() { return outUploads_; }
  // The comparison pass over the refreshed tree (engine thread).
  void SetCompareHandler(std::function<void(NodeMap&)> handler) { compare_ = std::move(handler); }
  // Engine thread, between the tasks' calls: work that a newer local change superseded.
  // Download tasks whose target lies at or under the local path end without a result; the
  // cloud check ends when nothing is left to download.
  void CancelDownloadTasksUnder(const std::wstring& localPath);
  // The same, answering each ended download's node and target.
  std::vector<std::pair<CloudNode, std::wstring>> TakeDownloadsUnder(const std::wstring& localPath);
  // Engine thread: whether a download of the server path or of one under it is queued or
  // runs, a download of `except` aside (letter case aside).
  bool DownloadPendingUnder(const std::wstring& serverPath, const std::wstring& except);
  // The upload task of that number ends (0: none).
  void DropUploadTask(uint32_t taskNumber);
  // False while an upload of the server path prepares, commits or adds its file.
  bool UploadCancellable(const std::wstring& serverPath);
  // Engine thread: uploads that ended without a result (their file could not be opened or
  // read, a block changed under them, the commit failed) leave the list as dirty tasks, and
  // UploadEnded hears of each; then the uploads not yet started start, only prioritised ones
  // while any upload is prioritised.
  void MaintainUploadTasks();
  void DropEndedUploads();
  // How many uploads run at once (the user's "tasks_up", else the library's max_upload_req;
  // paused uploads do not count): queued uploads beyond it wait as records (path and node)
  // and start in queue order as running ones end.
  uint32_t UploadSlots();
  // Queued uploads not started yet, and the bytes their records take (any thread).
  size_t QueuedUploads();
  size_t QueuedUploadBytes();
  // An upload of the ordinary sync that MaintainUploadTasks dropped: the task's item and the
  // file it read.
  virtual void UploadEnded(const CloudNode& /*item*/, const std::wstring& /*source*/) {}
  // A local item the conflict rules moved aside (local paths), so that the change queue
  // takes the folder monitor's report of the move for a new item, not a rename.
  virtual void MovedAside(const std::wstring& /*fromLocal*/, const std::wstring& /*toLocal*/) {}
  // Engine thread: pause, resume or put first the transfer of a local path (task_control.cpp).
  // Uploads are meant while the engine watches the folder (CheckOffline, monitor),
  // downloads in every other state.
  void ControlTask(uint32_t message, const std::wstring& localPath) override;
  // A paused or resumed transfer's state in the task list of its direction (the tracked
  // item of the server path), so that the client's transfer list shows it.
  virtual void SetTrackedState(bool /*download*/, const std::wstring& /*serverPath*/, int /*state*/) {}
  // The same for a transfer put first.
  virtual void SetTrackedPriority(bool /*download*/, const std::wstring& /*serverPath*/, int /*priority*/) {}
  // Put first an upload whose change is queued but has no transfer yet (the busy-disk rule
  // holds it, or it waits for its turn); false when no such change is queued.
  virtual bool PutQueuedUploadFirst(const std::wstring& /*localPath*/) { return false; }
  void CancelAllDownloads() override;
  // Sharing and media replies (share_replies.cpp).
  void OnServiceReply(CmdContext* context) override;
  // An item of the shared-names reply (its cloud path) is marked shared where the status
  // cache holds it.
  virtual void MarkShared(const std::wstring& /*cloudPath*/) {}
  // The shared-group transfers: the client's interface, run by the group step.
  GroupTransfers& Groups() { return groups_; }
  void GroupTransferStep() override;
  // The safe-box transfers: the client's interface, run by the safe-box step.
  SafeBoxTransfers& SafeBox() { return safeBox_; }
  void SafeBoxStep() override;
  // The cache folder of safe-box downloads ("safebox" in the engine's cache folder).
  std::wstring SafeBoxCacheFolder();
  // What drops the queued and stored safe-box thumbnails (the front has the thumbnails).
  void SetSafeBoxThumbCleaner(std::function<void()> clean) { cleanSafeBoxThumbs_ = std::move(clean); }
  bool OutsideTransfersIdle() override { return groups_.Idle() && safeBox_.Idle(); }
  // The server paths of the running transfers (engine thread).
  TransferPaths& Paths() { return paths_; }
  // Any thread.
  size_t RunningTasks();
  CloudTree* Tree() { return tree_.get(); }
  TransferSettings& Transfers() { return transferSettings_; }

  // IEngineParts
  void RunStep(const std::function<void()>& step) override {
    TransferPaths::WriteHold hold(paths_);
    step();
  }
  void DownloadAndCompareStep() override;
  void RequestCloudTree() override;
  void ForgetCloudTree() override {
    if (tree_) tree_->Reset();
  }
  void EndSyncTransfers() override;
  void OnTreeReply(CmdContext* context) override;
  bool OnTransferReply(CmdContext* context) override;
  bool DropProtectedTransfer(uint32_t sequence) override;
  void OnBlockProgress(uint32_t command, uint32_t sequence, uint32_t bytesDone) override;
  // A local file that the download would replace and the engine cannot account for is
  // moved aside first; false when that move failed.
  bool ResolveDownloadConflict(const CloudNode& item, const std::wstring& localPath) override;
  std::wstring FindLocalCopy(const CloudNode& item) override;
  // Moves a local path aside to its conflict backup name; a failed move is reported as
  // "file in use" with the path. False when the move failed.
  bool MoveConflictAside(const std::wstring& localPath) override;
  // Tests fix the time of conflict backups.
  void SetConflictTime(const SYSTEMTIME* when) { conflictTime_ = when; }
  const SYSTEMTIME* ConflictTime() const { return conflictTime_; }
  void CacheUpdate(const std::wstring& path, const CloudNode& item, int state) override;
  void CacheProgress(const CloudNode& item, uint64_t bytes, int state) override;

  // ITransferHost and ICloudTreeHost
  CmdMgr& Commands() override;
  const TransferSettings& Settings() override { return transferSettings_; }
  bool IsStopEvent() override;
  FilePreparer* FilePreparation() override { return &engine_.FilePreparation(); }
  void ReportTaskEvent(int kind, const CloudNode& item, int event) override;
  void OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring& text) override;
  void NotifySafeBoxEvent(const std::wstring& serverPath, const std::wstring& text, const std::wstring& nid,
                          int finished, int value, int type, int code) override;
  void NotifyGroupEvent(const std::wstring& serverPath, const std::wstring& text, const std::wstring& groupContext,
                        int finished, int value, int type, int code) override;
  void NotifyTaskInfo(CSyncFile* task) override;
  void CommandOwned(CSyncFile& task, uint32_t sequence) override;
  void CommandsForgotten(CSyncFile& task, const std::vector<uint32_t>& sequences) override;
  void AddPausedTask(bool download) override;
  void RemovePausedTask(bool download) override;
  int RunningUploadCount() override;
  int RunningDownloadCount() override;
  void AddInstantUpload(uint64_t bytes) override;
  void AddSavedBytes(uint64_t bytes) override;
  bool IsSyncPath(const std::wstring& localPath) override;
  std::wstring FilesDir() override;
  std::wstring SyncLocalPath(const std::wstring& serverPath) override;
  void HandleSyncError(int kind, int code, const std::wstring& path) override;
  CopyCache* Copies() override { return &copies_; }
  BlockSourceRegistry* BlockSources() override { return &blockSources_; }
  bool IsFat32() override { return settings_.isFat32 != 0; }

  int EngineState() override;
  void ChangeState(int state) override;
  void HandleSyncError(int kind, int code) override;
  void CompareCloud(NodeMap& nodes) override;
  void SetDisplayedNodeCount(size_t count) override { nodeCount_ = count; }
  void ArmVersionTimer(uint32_t tick) override;
  void ArmPollTimer(uint32_t tick) override;
  int CometMode() override;
  uint32_t KnownServerVersion() override;
  void RequestUserInfo(int flag) override;
  void OnServerTime(uint32_t serverTime) override;
  void CountStat(int event, int value, int state) override;
  std::string LoginText() override { return settings_.loginText; }

 private:
  struct Queued {
    bool download;
    CloudNode item;
    std::wstring localPath;
    const std::wstring* baseHash = nullptr;  // of an upload, see StartUploadNow
    // Taken from a queue and counted in launching_ until it is in the task list.
    bool fromQueue = false;
    // An upload's file read and hashed while it waited (see ahead_), and when that began.
    std::shared_ptr<PreparedFile> prepared = nullptr;
    uint32_t preparedTick = 0;
  };
  CSyncFile* Launch(const Queued& q);
  CSyncFile* OwnerOf(uint32_t sequence);
  // Starts a task that is in the list; a download that ends at once is booked and leaves.
  void StartTask(CSyncFile* task);
  // The task of the direction whose local file is the path (letter case aside), or null.
  CSyncFile* FindTask(bool download, const std::wstring& localPath);
  // Marks a transfer to go first, or pauses it, and tells the task list.
  void PutFirst(CSyncFile& task);
  void PauseTask(CSyncFile& task);
  // A transfer that begins after the user put its path first or paused it starts so; true
  // when it starts paused.
  bool TakeAskedControls(CSyncFile& task);
  using TaskList = std::list<std::unique_ptr<CSyncFile>>;
  // A task enters or leaves the list and the sets that index it (under lock_).
  CSyncFile* Enlist(std::unique_ptr<CSyncFile> task);
  std::unique_ptr<CSyncFile> Unlist(TaskList::iterator it);
  // Starts queued uploads while slots are free, then prepares the next few (engine thread).
  void StartQueuedUploads();
  void PrepareAhead();
  // ITransferHost: a task of the list failed, or waits for a tick.
  void UploadFailed(CSyncFile& task) override;
  void TickWanted(CSyncFile& task) override;
  // A task leaves the list: its path leaves the path maps.
  void ForgetPath(const CSyncFile& task);
  // Takes the queued downloads not started yet whose local path `match` picks out of the
  // queue (logging each) and forgets their requests.
  std::vector<std::pair<CloudNode, std::wstring>> TakeQueuedDownloads(
      const std::function<bool(const std::wstring&)>& match, const wchar_t* logFormat);
  // Takes the matching tasks out of the list (logging each); they end when the caller
  // drops them, outside the lock.
  std::vector<std::unique_ptr<CSyncFile>> TakeTasks(const std::function<bool(CSyncFile&)>& match,
                                                    const wchar_t* logFormat);
  ConflictHost Conflicts();
  const SYSTEMTIME* conflictTime_ = nullptr;

  CLocalStoreMgr& engine_;
  EngineSettings& settings_;
  TransferSettings transferSettings_;
  // The task that owns each command in flight, by sequence number, for every task of this
  // host (sync, group and safe-box): replies and block progress find their task at once.
  // Declared before the task lists, so that it outlives the tasks that leave it.
  std::mutex ownersLock_;
  std::unordered_map<uint32_t, CSyncFile*> owners_;
  BlockSourceRegistry blockSources_;
  CopyCache copies_;
  std::unique_ptr<CloudTree> tree_;
  std::function<void(NodeMap&)> compare_;
  size_t nodeCount_ = 0;
  std::mutex lock_;  // guards the queues, the task list and its index sets
  std::vector<Queued> queued_;          // downloads, started at the next step
  PackedUploadQueue queuedUploads_;     // uploads, started as slots free up
  // The next few queued uploads, taken from the packed queue with their files of one block
  // already on the preparer, so that a slot that frees up finds its file read and hashed: the
  // preparation then costs the chain of requests nothing. Started before the packed queue.
  struct Ahead {
    std::wstring localPath;
    CloudNode item;
    std::shared_ptr<PreparedFile> job;  // null for a file the preparer does not take
    uint32_t tick = 0;
  };
  static constexpr size_t kPreparedAhead = 4;
  std::deque<Ahead> ahead_;
  // Taken from the queues and not yet in the task list: counted as running, so that no one
  // sees an idle engine while a task is on its way from a queue to the list.
  size_t launching_ = 0;
  TaskList tasks_;                      // in the order the tasks began
  std::unordered_map<const CSyncFile*, TaskList::iterator> listed_;
  // Uploads and downloads in the task list, counted where the list changes, so that a
  // block pass asks for them without walking the list.
  std::atomic<int> runningUploads_{0};
  std::atomic<int> runningDownloads_{0};
  // What a step looks at, kept where the tasks tell of it, so that no step walks the list:
  // finished tasks (left in the list until the next step), failed uploads, tasks waiting
  // for a tick, uploads that began paused (not started) and uploads put first.
  std::unordered_set<CSyncFile*> done_;
  std::unordered_set<CSyncFile*> failed_;
  std::unordered_set<CSyncFile*> ticking_;
  std::unordered_set<CSyncFile*> unstarted_;
  std::unordered_set<CSyncFile*> prioritised_;
  // Local paths put first or paused by the user before their transfer began (engine thread
  // only).
  std::vector<std::wstring> firstAsked_;
  std::vector<std::wstring> pauseAsked_;
  OutUploadList outUploads_;
  TransferPaths paths_;
  std::function<void()> cleanSafeBoxThumbs_;
  GroupTransfers groups_{*this, [this] { engine_.PostMessage(WM_TIMER_MSG); }};
  SafeBoxTransfers safeBox_{*this, [this] { engine_.PostMessage(WM_TIMER_MSG); }, [this] { return SafeBoxCacheFolder(); },
                            [this] {
                              if (cleanSafeBoxThumbs_) cleanSafeBoxThumbs_();
                            }};
};

}  // namespace skyapi
