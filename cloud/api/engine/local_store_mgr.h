// The sync engine: one object whose worker thread "Api.Sync" makes every engine decision.
// Other threads reach it by posting messages to its queue, by appending to its request
// lists and waking it, or through its few atomic counters and events.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/disk_perf.h"
#include "engine/engine_state.h"
#include "engine/engine_parts.h"
#include "engine/engine_queue.h"
#include "engine/progress.h"
#include "engine/rate_meter.h"
#include "engine/sync_errors.h"
#include "engine/task_dump.h"
#include "engine/thread.h"
#include "journal/sync_db.h"
#include "request/account_requests.h"
#include "request/cloud_node.h"
#include "request/cmd_mgr.h"
#include "request/connectivity_test.h"
#include "request/usage_stats.h"
#include "request/reply_records.h"
#include "skyapi/client_api.h"
#include "transfer/file_prep.h"

namespace skyapi {

using cloudreq::ConnectivityTestHost;

using engine::SyncEngineState;
using enum engine::SyncEngineState;
using engine::EngineStateName;

enum UserRequestCode : uint32_t {
  kRequestLogin = 0,
  kRequestLogout = 1,
  kRequestStartSync = 2,
  kRequestStopSync = 3,
  kRequestRefresh = 4,
  kRequestCacheClean = 5,
  kRequestActivate = 6,
};

// A one-shot timer: fires when both values are set and more than the delay has passed
// since the armed tick; firing disarms it.
struct EngineTimer {
  uint32_t delay = 0;
  uint32_t tick = 0;
};

// Path services of the engine.
bool IsUnderRoot(const std::wstring& root, const std::wstring& path);
// Equal texts when ASCII letters are compared without case.
bool SameIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);
bool IsIgnoredName(const std::wstring& path);
std::wstring GetVolumeFsName(const std::wstring& path);

// wParam of a SYNCMSG_REPLY message without a record (lParam 0): a command succeeded.
constexpr uint32_t kSuccessReport = 1;

// The heap record of a SYNCMSG_REPLY message.
struct SyncErrorReport {
  uint32_t kind = 0;
  uint32_t code = 0;
  std::wstring text;
  bool hasRequest = false;
  NetErrorInfo request;
};

struct BlockProgressRecord {
  uint32_t bytesDone = 0;
  uint32_t sequence = 0;
  uint32_t command = 0;
  uint32_t figure = 0;
};

class CLocalStoreMgr : public CMyThread, public IEngineSink {
 public:
  CLocalStoreMgr(ApiEnvironment& env, EngineSettings& settings);
  ApiEnvironment& Environment() { return env_; }
  ~CLocalStoreMgr() override;

  // ---- worker and queue ----
  int Stop() override;
  int Run() override;
  // Resets the engine data and starts the worker (once).
  void StartEngine();
  void PostMessage(uint32_t id, uint32_t wParam = 0, uintptr_t lParam = 0);
  bool PopEngineMessage(EngineMessage& message);
  // Handles one queue entry as the worker does.
  void Dispatch(const EngineMessage& message);
  size_t QueueLength() { return queue_.Size(); }
  // Finished commands so far that reached the engine in its own thread (the library's
  // callback ran there) and those that came from another thread (tests).
  struct ReplyCrossings {
    uint64_t inEngineThread = 0;
    uint64_t fromOtherThreads = 0;
  };
  ReplyCrossings RepliesSoFar() const { return {repliesHere_.load(), repliesPosted_.load()}; }
  // The threads that prepare the upload tasks' small files, running while the worker runs
  // (while it does not, the tasks prepare them themselves, on the calling thread).
  FilePreparer& FilePreparation() { return preparer_; }
  bool IsStopEvent();
  void SetStopEvent();
  void ResetStopEvent();
  uint32_t GetDisplayStatus() const;
  static bool IsUnderLimit(int64_t value, int64_t limit) { return limit == -1 || value < limit; }
  bool IsNewlyOk() const { return state_ == kStateOk && prevState_ != kStateOk; }
  void AddPausedTask(int direction);
  void RemovePausedTask(int direction);
  uint32_t GetPausedDownloads() const { return pausedDownloads_.load(); }
  uint32_t GetPausedUploads() const { return pausedUploads_.load(); }
  // Any transfer event of the ordinary sync marks the task lists as changed; the run that
  // ends in "ok" takes the mark as its "last pass moved files" figure and clears it.
  void MarkTaskListChanged() { taskListChanged_.store(true); }
  bool TaskListChanged() const { return taskListChanged_.load(); }
  // The download pass's cancels: while the mark is set the download progress record does
  // not recompute for each task that leaves; whoever clears it recomputes the record once.
  void SetCancellingDownloads(bool on);
  bool CancellingDownloads() const { return cancellingDownloads_; }
  void CloseJournal() { journal_.Close(); }
  void ResetEngineData();
  // The environment line in the engine log (once per engine start) and the task dump
  // "tasks.txt" in the data folder (each step; see task_dump.h).
  void LogEnvironment();
  void DumpTasks();

  // IEngineSink
  uint32_t EngineThreadId() override { return ThreadId(); }
  void PostEngineMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  void PostSyncError(int kind, int code, const std::wstring& text, const NetErrorInfo* info) override;
  void AddFinishedCommand(uint32_t sequence) override;
  void FinishCommand(uint32_t sequence, bool succeeded) override;
  void AddProgressSample(uint64_t bytes, uint32_t sequence, int command, int figure) override;

  // ---- states and user requests ----
  void ChangeState(uint32_t next);
  void ProcUserRequest(uint32_t code);
  bool ValidateLoginText();
  void RestartSync();
  // What the interface object does for a user request: the stop event, then the post.
  void UserRequest(uint32_t code);

  // ---- error reports ----
  void HandleSyncError(uint32_t kind, uint32_t code, const std::wstring& text, const NetErrorInfo* request);

  // ---- step, timers and the change poll ----
  void Step();
  void StepParts();  // the body of a step, run by the parts
  void CheckPollTimers();
  // The reply of the held change poll with that sequence number.
  void OnVersionReply(uint32_t sequence);
  void StepCheckCloud();
  // A busy pass of the todo driver: the held change poll goes (the run's own changes would
  // answer it), the state is monitor, and the account's space is asked for again once the
  // space interval has passed since the last time.
  void BeginBusyPass();
  void RequestUserInfo(int flag);
  void RequestLevelAndTasks();

  // ---- command intake and routing ----
  void DrainCommandEvents(bool discard);
  void RouteReply(CmdContext* context);
  // The handler of a reply's command, after the rules that every reply goes through.
  void HandleReply(CmdContext* context);
  void DeliverBlockProgress(const BlockProgressRecord& record);
  // Books a finished transfer of the ordinary sync (the caller has taken the task out of
  // its list): journal, status cache and user errors. Error type 0 is success.
  void OnTransferFinished(const FinishedTransfer& transfer, int type, int code, const std::wstring& text);
  // Sends a safe-box task event to the client.
  void NotifySafeBoxEvent(const std::wstring& serverPath, const std::wstring& nid, uint32_t finished, uint32_t value,
                          uint32_t kind, uint32_t code);
  // Sends a shared-group task event (callback 4001) to the client.
  void NotifyGroupEvent(const std::wstring& serverPath, const std::wstring& groupText, uint32_t finished,
                        uint32_t percent, uint32_t kind, uint32_t code);

  // ---- account replies ----
  void StartLogin();
  void SendQueryConfig();
  void SendLogin();
  void ApplyHostConfig(std::shared_ptr<const ConfigReply> config, bool query);
  void ApplyUserSpace(UserDetailReply& detail);
  void OnServerTime(uint32_t serverTime);
  void ProtectServerWait();
  void OnTokenExpired();

  // ---- per-user data ----
  void InitUserData();
  std::wstring GetSyncRoot() const { return engineRoot_; }
  std::wstring GetLocalPath(const std::wstring& relative) const;
  std::wstring GetRelativePath(const std::wstring& local) const;
  bool IsSyncPath(const std::wstring& local) const;
  std::wstring GetCacheDir() const;
  // Whether a file can be read now; files of the temporary-download kinds must not be open
  // for writing elsewhere.
  bool IsFileReady(const std::wstring& local) const;
  CloudNode MakeLocalNode(const std::wstring& local) const;
  // The pending-path map of the comparison passes and transfer steps.
  void AddPendingPath(const std::wstring& path);
  bool RemovePendingPath(const std::wstring& path, bool withDescendants);
  size_t PendingPathCount();

  // ---- status records ----
  int FillStatusRecord(SyncStatusRecord& record);
  // The status for a caller on any thread. While the engine loop runs, another thread gets
  // the record the loop published after its last step or message, or the last one the
  // client was told of since (the fields behind it belong to the engine thread); the engine
  // thread itself, or anyone while the loop is not running, gets it filled afresh.
  int ReadStatusRecord(SyncStatusRecord& record);
  void NotifyClientText(uint32_t code, const wchar_t* text = nullptr);
  void NotifyTaskInfo();
  void NotifyFastUploadStats();
  void SetCallback(CloudCallback callback, void* context) { client_.Set(callback, context); }
  // A record for the client's callback (any code the parts send).
  void NotifyClient(uint32_t code, uint32_t size, const void* data) { client_.Notify(code, size, data); }

  // ---- cancelling ----
  void CancelAllTasks();

  // ---- parts built elsewhere ----
  void SetParts(IEngineParts* parts) { parts_ = parts ? parts : &noParts_; }
  void AddDownloadTask(std::unique_ptr<IDownloadTask> task);

  // ---- read-outs ----
  uint32_t State() const { return state_; }
  uint32_t PrevState() const { return prevState_; }
  // Tick count of the last change of state.
  uint32_t StateEnteredTick() const { return stateEnteredTick_; }
  const ErrorSlot& CriticalErr() const { return criticalErr_; }
  const ErrorSlot& NormalErr() const { return normalErr_; }
  // A critical error is shown that only the user can mend (ErrorNeedsUser): the run does not
  // end as if all were well. One that passes by itself holds nothing (see below).
  bool ErrorHoldsSync() const { return criticalErr_.kind != 0 && criticalNeedsUser_; }
  // The wait after a critical error that passes by itself before a pass goes on.
  static uint32_t TransientRetryDelay(uint32_t retries);
  uint32_t TransientRetries() const { return transientRetries_; }
  int CometMode() const { return cometMode_; }
  uint32_t PollFailures() const { return pollFailures_; }
  const UserDetailReply& UserDetail() const { return userDetail_; }
  CmdMgr& Commands() { return cmdMgr_; }
  CStatCollector& StatCollector() { return statCollector_; }
  CDirectTest& ConnectivityTest() { return directTest_; }
  AccountRequests& Requests() { return requests_; }
  CSyncDB& Journal() { return journal_; }
  EngineStats& Stats() { return stats_; }
  EngineTimer& PollTimer() { return pollTimer_; }
  EngineTimer& VersionTimer() { return versionTimer_; }
  EngineTimer& VersionAfterPollTimer() { return versionAfterPollTimer_; }
  EngineTimer& LevelLoginTimer() { return levelLoginTimer_; }
  ProgressTracker& DownloadTracker() { return trackers_[0]; }
  ProgressTracker& UploadTracker() { return trackers_[1]; }
  SpeedWindow& UploadWindow() { return uploadWindow_; }
  SpeedWindow& DownloadWindow() { return downloadWindow_; }
  engine::RateMeter& UploadRate() { return uploadRate_; }
  size_t DownloadQueueSize() const { return downloads_.size(); }
  uint32_t RunningDownloads() const { return runningDownloads_; }
  uint32_t ProtectWaitCount() const { return protectWaitCount_; }
  int HttpsTestResult() const { return httpsTestResult_; }
  uint32_t RefusedOperations() const { return refusedOperations_; }
  uint64_t MaxFileSize() const { return maxFileSize_; }
  // The disk monitor's last sample in bytes per second; 0 while it does not measure.
  uint32_t DiskBusyBytesPerSecond() const { return diskPerf_ ? diskPerf_->BytesPerSecond() : 0; }
  // The finish statistics; the library's own record when one is set, else the engine's.
  FinishCounters& FinishStats() { return *finishStats_; }
  void SetFinishCounters(FinishCounters* counters) { finishStats_ = counters ? counters : &ownFinishStats_; }
  void SetDownloadMode(bool on) { downloadMode_ = on; }
  // Changes the engine made on the service itself: the journal takes the new tree version
  // when the sync run ends.
  void AddServerChanges(uint32_t count) { userDetail_.ver += static_cast<int32_t>(count); }
  // Space the engine's own operations took (or freed) on the service.
  void AddUsedSpace(int64_t bytes) {
    userDetail_.used_size += bytes;
    usedSize_ = static_cast<uint64_t>(std::max<int64_t>(0, userDetail_.used_size));
  }
  void SetNodeCounts(uint32_t atStart, uint32_t count) {
    nodeCountAtStart_ = atStart;
    nodeCount_ = count;
  }

 private:
  // Frees what a queue entry owns (the reply record, the path or folder text).
  static void FreeMessage(const EngineMessage& message);
  // Stop, and the destructor's stop (which only drops what is queued).
  int StopRun(bool carryOutRequests);
  // Empties the queue once the worker has ended: the queued stop and logout requests are
  // carried out (when asked to), every other entry is dropped with what it owns.
  void EndQueuedMessages(bool carryOutRequests);
  void OnGetConfig(CmdContext* c);
  void OnQueryConfig(CmdContext* c);
  void OnLogin(CmdContext* c);
  void OnUserDetail(CmdContext* c);
  void OnUserSpaceOnly(CmdContext* c);
  void OnActive(CmdContext* c);
  void OnLevelLogin(CmdContext* c);
  void OnHttpsTest(CmdContext* c);
  void OnDevices(CmdContext* c);
  void OnTaskInfo(CmdContext* c);
  void OnSign(CmdContext* c);
  void OnLevelInfo(CmdContext* c);
  void ReportLoginFailure(CmdContext* c, const NetErrorInfo& info);
  std::string StoredLoginText() const;
  void ClearCacheFolders();
  // The pairs every statistics report ends with.
  void AddCommonStatFields(engine::CSignRequest& report);
  ConnectivityTestHost MakeConnectivityHost();
  int TransferThreads() const;
  int WaitSpinMicroseconds() const;
  void SetHttpOption(IHttpLibrary* library, const char* name, int value);
  void SetDiskMeasuring(bool on);

  ApiEnvironment& env_;
  EngineSettings& settings_;
  ClientCallback client_;
  NoEngineParts noParts_;
  IEngineParts* parts_ = &noParts_;

  // Written on the engine thread under errorLock_; the client's status requests copy them
  // under it (FillStatusRecord runs on the client's thread too).
  mutable std::mutex errorLock_;
  // The status the engine loop published (ReadStatusRecord).
  std::mutex statusLock_;
  SyncStatusRecord publishedStatus_;
  bool statusPublished_ = false;  // statusLock_
  std::thread::id engineThread_;  // statusLock_
  void PublishStatus();
  // On the engine thread while the loop runs: the record just told to the client becomes the
  // published one.
  void PublishToldStatus(const SyncStatusRecord& record);
  ErrorSlot criticalErr_;
  ErrorSlot normalErr_;
  uint32_t errorTime_ = 0;
  // A critical error that passes by itself (ErrorNeedsUser false) stays shown, but the
  // CheckCloud step goes on once its back-off has passed since the error, and a run that
  // reaches "ok" clears it; each such error in a row doubles the back-off.
  bool criticalNeedsUser_ = false;
  uint32_t transientErrorTick_ = 0;
  uint32_t transientRetries_ = 0;
  bool TransientErrorWaited(uint32_t now) const;
  UserDetailReply userDetail_;
  EngineStats stats_;
  CSyncDB journal_;
  JournalAutoSave autoSave_;
  std::atomic<uint32_t> state_{kStateWaitLogin};  // written on the engine thread, read by the client's calls too
  uint32_t prevState_ = kStateWaitLogin;
  uint32_t stateEnteredTick_ = 0;
  std::vector<std::unique_ptr<IDownloadTask>> downloads_;
  std::wstring engineRoot_;
  uint32_t checkCloudFinishTick_ = 0;
  bool cancelAllMark_ = false;
  std::map<std::wstring, std::wstring> serverDays_;

  EngineTimer versionTimer_, pollTimer_, spaceTimer_, secondTimer_, levelLoginTimer_, versionAfterPollTimer_;
  int cometMode_ = 1;
  uint32_t pollFailures_ = 0;
  uint32_t configRequestTick_ = 0;
  bool loginRetryArmed_ = false;

  ProgressTracker trackers_[4];
  SpeedWindow uploadWindow_, downloadWindow_;
  engine::RateMeter uploadRate_;
  engine::StopEvent stopEvent_{false};
  uint32_t finishCounters_[3] = {};
  uint32_t lastPassFiles_ = 0;
  std::atomic<bool> taskListChanged_{false};  // set by the transfer events (also off the engine thread)
  bool cancellingDownloads_ = false;
  uint32_t syncFinishCount_ = 1;
  bool restartMark_ = false;
  // Read by the engine's thread at its next step (a SYNCMSG_COMMAND_DONE follows each push).
  LockedList<uint32_t> finished_;  // sequence numbers of finished commands held by cmdMgr_
  LockedList<BlockProgressRecord> progress_;
  std::atomic<uint32_t> pausedDownloads_{0};
  std::atomic<uint32_t> pausedUploads_{0};
  EngineQueue queue_;
  std::atomic<uint64_t> repliesHere_{0};
  std::atomic<uint64_t> repliesPosted_{0};
  // Posts into queue_: declared after it, so that its threads end first.
  FilePreparer preparer_;

  // account figures
  uint64_t maxFileSize_ = 0, usedSize_ = 0, totalSize_ = 0;
  uint32_t certified_ = 0;
  uint32_t level_ = 0, experience_ = 0, nextExperience_ = 0;
  uint32_t protectWaitCount_ = 0;
  int httpsTestResult_ = 0;
  uint32_t refusedOperations_ = 0;
  uint32_t runningDownloads_ = 0;
  uint32_t nodeCountAtStart_ = 0, nodeCount_ = 0;
  bool downloadMode_ = false;
  FinishCounters ownFinishStats_;
  FinishCounters* finishStats_ = &ownFinishStats_;
  uint32_t lastStepTick_ = 0;
  bool started_ = false;
  // Set by Stop before it wakes the worker, so the woken worker leaves its loop even if
  // it looks before the thread base has cleared the running flag.
  std::atomic<bool> stopRequested_{false};
  uint32_t lastRefreshTick_ = 0;
  std::unique_ptr<engine::DiskPerfMonitor> diskPerf_;  // runs while the worker runs
  std::mutex pendingLock_;
  std::set<std::wstring> pendingPaths_;
  TaskDumpThrottle taskDump_;

  CmdMgr cmdMgr_;
  AccountRequests requests_;
  CStatCollector statCollector_;
  CDirectTest directTest_;
};

}  // namespace skyapi
