// skysync's engine object: one worker thread, the engine thread, that owns the journal, the
// change-event queue and every engine decision. Other threads reach it only by posting thread
// messages (platform/win's per-thread queues) or by setting its stop event.
//
// The loop, on the layer's clock (a ManualClock in tests):
//   1. take every waiting message off the queue and handle each to its end; before each one,
//      when the 100 ms timer is due and no timer message waits, post one 275 to itself (so a
//      long handler gets one step after it, not a burst: the steps coalesce);
//   2. wait up to 10 ms for the next message (or the clock to pass the wait).
// Every heap record posted with a message is freed by its handler, also when the handler does
// nothing with it, and by the exit sequence for messages still queued when the loop ends.
//
// Posting fails with 1444 (ERROR_INVALID_THREAD_ID) until the thread has its queue; the
// interface retries then (CSync::UserRequest).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/disk_perf.h"
#include "engine/engine_state.h"
#include "engine/thread.h"
#include "sync/tree/journal.h"
#include "sync/tree/node_tree.h"
#include "sync/front/sync_api.h"
#include "sync/tree/sync_event.h"
#include "sync/base/callback.h"
#include "sync/changes/change_queue.h"
#include "sync/changes/filemon.h"
#include "sync/tree/not_sync_dirs.h"
#include "sync/request/cmd_mgr.h"
#include "sync/transfer/down_speed_test.h"
#include "sync/tree/status_cache.h"
#include "sync/transfer/transfer_queue.h"
#include "request/api_host_select.h"
#include "request/connectivity_test.h"
#include "request/task_dump.h"
#include "request/usage_stats.h"
#include "win/message.h"

namespace skysync {

constexpr UINT kEngineTimerMessage = 275;  // the system's timer message (WM_TIMER)
constexpr UINT_PTR kEngineTimerId = 1;
constexpr uint32_t kEngineTimerMs = 100;
// How long an idle loop waits for a message before it looks at its timer again.
constexpr DWORD kEngineIdleWaitMs = 10;

using engine::SyncEngineState;
using enum engine::SyncEngineState;

using engine::EngineStateName;

enum UserRequestCode : int32_t {
  kRequestLogin = 0,
  kRequestLogout = 1,
  kRequestStartSync = 2,
  kRequestStopSync = 3,
  kRequestHeart = 4,
};

// Statistics events of the engine beside its error types (engine::SyncErrorType).
enum EngineStatEvent : int32_t {
  kStatPlainPolling = 37,   // the long poll failed: plain version polling from now on
  kStatMissingParent = 38,  // the node tree held nodes without a path to the root
  kStatDuplicatePath = 39,  // the node tree held two nodes with one path
  kStatRelisted = 41,       // 3203 on the change listing: the full listing starts again
  kStatProtectServer = 42,  // the service asked to slow down (60001)
};

struct SyncErrorRecord {
  int32_t type = 0;
  std::wstring text;   // at most 2047 characters
  int32_t code = 0;
  std::wstring extra;  // at most 2047 characters, ampersands escaped
};

// What the user reads for an error, and whether the first one pops up.
struct ErrorText {
  std::wstring text;
  bool popup = true;
  bool keepArgument = true;  // false: the text argument is not shown beside it
};
// The user text of a critical error (any type but 0, 20 and 21); the single-file limit is
// the account's, for the over-size text.
ErrorText CriticalErrorText(int32_t type, int32_t code, const std::wstring& argument, int64_t maxFileSize);
// "&" followed by another "&" becomes "&&", every other "&" becomes "&&&".
std::wstring EscapeAmpersands(const std::wstring& text);

class CLocalStoreMgr : public CMyThread {
 public:
  // In the ok state the journal's write transaction is committed at least this often, so that
  // an idle engine keeps no uncommitted rows for long.
  static constexpr uint32_t kIdleCommitMs = 5000;
  // Without a configuration reply this long after the login began, the other configuration
  // request ("User.queryConfigV4", another host) is tried once.
  static constexpr uint32_t kQueryConfigDelayMs = 5000;
  // A pass that ended with failed downloads (or a listing that failed on the way) is followed
  // by another this much later; the wait doubles with each such pass in a row, up to
  // kRetryCeilingTimes times the first, and a pass whose failures were all the local disk's
  // waits that longest time at once. A pass that ends without failures starts it over.
  static constexpr uint32_t kDownloadRetryMs = 15000;
  static constexpr uint32_t kRetryCeilingTimes = 20;
  // The wait before the next pass after `streak` failed passes in a row (the first is 0).
  static uint32_t RetryDelay(uint32_t firstMs, uint32_t streak, bool diskOnly);

  CLocalStoreMgr();
  ~CLocalStoreMgr() override;

  // Starts the thread once and publishes its id and events on the interface's EngineLink.
  int Start() override;
  int Stop() override;
  int Run() override;

  // Handles one message as the loop does (the engine thread only). A file-system exception
  // from its handling is logged and ends only that message.
  void HandleMessage(const MSG& message);
  // One timer step (message 275).
  void OnTimerStep();
  // The journal's periodic commit, on every timer step.
  void AutoCommitJournal();

  bool IsStopEvent() const;
  void SetStopEvent();
  void ResetStopEvent();

  SyncJournal& Journal() { return journal_; }
  SyncEventQueue& Events() { return events_; }
  MonitorBuffer& Monitor() { return monitor_; }
  int32_t State() const { return state_.load(); }
  // ---- states and user requests ----
  // Moves to a new state: log line, the entry work of the state, callback 100 (its result);
  // 0 when the state does not change.
  int SetEngineState(int32_t state);
  int32_t GetPublicEngineState() const;
  void ResetSession();
  void ClearTransferQueues();
  void ProcUserRequest(int32_t code);
  bool StartSync();
  void RestartSync();
  bool CheckLoginCredentials();
  void BeginLogin();
  void RequestQueryConfig();
  void RequestLogin();
  void RequestUserDetail();
  // Asks for the account's space again (the space form of the user details) when the cloud
  // version moved since the last such request.
  void RefreshSpaceIfVersionChanged();
  void OnTokenExpired();
  void ProtectServerWait();

  // ---- errors and the status record ----
  // `request`: the method of the failed request, when one failed (the statistics' command;
  // a failed "File.getVersion" is not counted).
  void ReportSyncError(int32_t type, int32_t code, const std::wstring& text, const std::wstring& request = L"");
  int FillStatusRecord(SyncStatusRecord& record) const;
  // The status record as the client last heard it, with the engine's state as it is now:
  // what CSync::GetSyncStatus answers on the client's threads (the record's texts are made
  // on the engine thread only, so another thread reads the copy, never the live errors).
  void CopyLastStatus(SyncStatusRecord& record) const;
  int NotifyStatus();
  // While a sync pass runs, the status record (callback 103) once a second.
  void SendStatusTick();
  const SyncErrorRecord& CriticalError() const { return critical_; }
  const SyncErrorRecord& NormalError() const { return normal_; }

  // ---- command replies ----
  // A finished command from the request engine; it dies with the pointer.
  void DispatchCommandReply(std::unique_ptr<SyncCommand> command);
  void ApplyUserSpace(const UserDetailRecord& detail);
  // A server time (Unix seconds) of a reply: the first of a new service day lets the client
  // sign in (callback 108) and arms the level login.
  void OnServerTime(int64_t serverTime);
  // Level, tasks and (once) the devices, when the client shows a signed-in account.
  void RequestAccountExtras();
  // The service's day of a server time: "%d-%d-%d" in UTC+8.
  static std::wstring ServiceDate(int64_t serverTime);
  int64_t TotalSpace() const { return totalSpace_; }
  int64_t MaxFileSize() const { return maxFileSize_; }
  int64_t UsedSpace() const { return usedSpace_; }
  uint32_t CloudVersion() const { return cloudVersion_; }
  bool UsesPush() const { return usePush_; }

  // ---- version polling ----
  // In state ok: the long poll "ClientPush/poll" (or, once that failed, "File.getVersion")
  // when its interval has passed, and the File.getVersion 5 s after a poll saw a change.
  void PollVersionTimers();
  // Handler of the long poll's end (SYNCMSG_VERSION_REPLY with its sequence number).
  void OnVersionPollReply(WPARAM wParam, uint32_t sequence);

  // ---- the cloud tree ----
  // Starts a listing cycle: incremental from the stored tree, else a full listing first.
  void ReqGetAllNodes();
  // In state ok: a pass that ended with downloads that failed on the way is followed, after
  // the retry delay, by a new pass that compares the cloud again (an unchanged listing too);
  // so is a listing that failed with an error that passes by itself (also in CheckCloud).
  void RetryFailedDownloads();
  // The first retry wait (kDownloadRetryMs unless a test shortens it).
  void SetDownloadRetryDelay(uint32_t firstMs) { retryFirstMs_ = firstMs; }
  NodeStorage& Nodes() { return nodes_; }
  // The files of the last converted tree, for the cloud comparison.
  const std::vector<SyncFileRecord>& CloudList() const { return cloudList_; }

  // ---- the journal's self-repair ----
  // Handler of the rebuild request: 0 the journal is corrupt, 1 it cannot be opened.
  void RebuildCorruptJournal(int reason);
  // Where the journal lies once the user details arrived.
  void SetJournalPath(std::wstring path) { journalPath_ = std::move(path); }

  // ---- network tests and statistics ----
  // The connectivity test, once per engine thread before its message loop.
  void RunConnectivityTest();
  // Replies of the network tests (77, 78); false for any other command.
  bool OnNetworkTestReply(const SyncCommand& command);
  // None before the engine thread ran the test.
  const cloudreq::CDirectTest* ConnectivityTest() const { return directTest_.get(); }
  // The download speed test the download tasks start (made with the connectivity test).
  CDownSpeedTest* DownSpeedTest() { return downSpeedTest_.get(); }
  int DnsCross() const { return dnsCross_.load(); }
  SyncStatCollector& StatCollector() { return statCollector_; }
  // The API route test: chosen (or started) on a configuration reply, ended by the timer.
  void ChooseApiRoute(const ServiceConfigRecord& config);
  cloudreq::ApiHostSelector& RouteSelector() { return *routeSelector_; }
  // Index of the last route choice: 0 direct, 1 proxy.
  int ApiIndex() const { return apiIndex_.load(); }

  // ---- diagnostics and the figures of the engine's own work ----
  // "tasks.txt" in the data folder, at most every 5 s while the log's queue category is on.
  void DumpTasks();
  // Fills the client description of the settings and logs the client information line.
  void LogClientInfo();
  // A finished command's time and the library's speeds go to the statistics.
  void ReportCommandStat(const SyncCommand& command);
  // The disk activity sampler runs while the engine thread runs and measures while the
  // engine monitors the folder.
  void StartDiskSampler();
  void StopDiskSampler();
  void SetDiskSampling(bool on);
  uint32_t DiskBytesPerSecond() const;
  bool DiskSampling() const { return diskSampler_ && diskSampler_->Measuring(); }
  // The sync folder's cache folder ".Vexacache" (empty without a sync folder).
  static std::wstring CacheFolder();
  // Deletes the files under the cache folder's "blocks" and "files" (the end of a pass).
  void ClearCacheFiles();
  // ---- transfers and the shell states ----
  TransferQueues& Transfers() { return *transfers_; }
  CFileStatusCache& StatusCache() { return statusCache_; }
  // What the file-status pipe answers (any thread).
  std::wstring GetShellSyncRoot() { return statusCache_.GetRoot(); }
  int32_t GetShellFileStatus(const std::wstring& path) { return statusCache_.GetFileStatus(path); }
  // SYNCMSG_FAST_UPLOAD / SYNCMSG_FAST_DOWN: the path's transfer goes first.
  void OnPriorityTransfer(const std::wstring& localPath, bool download);
  // Callback 112 once a pass has completed: how many files it downloaded and deleted locally.
  // The first report with downloads after an activation is swallowed, once per process.
  void SendLocalTips();
  // SYNCMSG_TASK_LIST (callback 111) and SYNCMSG_FINISH_COUNT.
  void OnRequestTaskList(int32_t kind);
  void ResetFinishCount();
  // The user's "history.dat" (empty without a user).
  std::wstring HistoryFile() const;

  // ---- the change-event queue ----
  ChangeQueue& Changes() { return *changes_; }
  NotSyncDirs& NotSync() { return notSync_; }
  SyncFolderMonitor& FolderMonitor() { return *filemon_; }
  // The queue's work of the current state: the disk comparison in CheckOffline, then the
  // events' execution, and the end of a pass when nothing is left.
  void ProcessQueue();
  // The extension of the path is filtered (built-in or the user's list).
  static bool IsUserIgnoredExtension(const std::wstring& path);
  // SYNCMSG_SELECT_SYNC: the client's choices; syncing restarts when they apply.
  void OnSelectSync(SelectSyncRequest* request);
  // SYNCMSG_NODE_LIST: the folder browser asks for a folder's children; callback 104 answers.
  void OnNodeListRequest(const NodeListRequest& request);
  void OnNodeList(SyncCommand& command);
  // Callback 116 for a file over the account's limit.
  void NotifyOversizeFile(const std::wstring& path, int64_t size);

  // For tests: called at the start of every timer step (on the engine thread).
  void SetStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }
  uint32_t TimerSteps() const { return timerSteps_.load(); }

  // Frees the heap record of a message that is not handled (also for a test thread that
  // stands in for the engine thread and ends with messages left).
  static void FreeRecord(const MSG& message);

 private:
  void HandleOneMessage(const MSG& message);
  void PostTimerIfDue();

  std::atomic<int32_t> state_{kStateWaitLogin};
  std::atomic<int32_t> previousState_{kStateWaitLogin};
  std::atomic<bool> notLoggedIn_{true};
  SyncErrorRecord critical_, normal_;
  // A critical error holds the pass (recorded since the records were last cleared); the one
  // of a download fetched again later is shown without holding it.
  bool criticalHolds_ = false;
  void ReportPassingError(int32_t type, int32_t code, const std::wstring& text);
  mutable std::mutex lastStatusLock_;
  SyncStatusRecord lastStatus_{};
  void KeepLastStatus(const SyncStatusRecord& record);
  uint32_t firstCriticalTick_ = 0;
  uint32_t stateEntryTick_ = 0, loginTick_ = 0;
  // The cloud version at the last space request, and when a sync pass with work last asked
  // (0: not since the pass began).
  uint32_t spaceVersion_ = 0, spaceRefreshTick_ = 0;
  int32_t protectCount_ = 0;
  int64_t maxFileSize_ = 0, usedSpace_ = 0, totalSpace_ = 0;
  uint32_t cloudVersion_ = 0;
  std::wstring journalPath_;
  // Reply state of the login and configuration replies.
  std::wstring lastLoginIp_;  // of the last user details; empty: the next ones are the first
  bool getConfigFailed_ = false, queryConfigFailed_ = false;
  bool usePush_ = true, gotVersion_ = false;
  // Last ticks of the two version polls: 0 a request is out, 1 poll at the next step.
  uint32_t lastVersionTick_ = 0, pushCheckTick_ = 0;
  uint32_t versionInterval_ = 60000, pollInterval_ = 60000;
  uint32_t afterPushDelay_ = 5000, afterPushTick_ = 0;
  bool plainVersionSucceeded_ = false;
  uint32_t pollFailures_ = 0, serverMessageReplies_ = 0;
  void SwitchToPlainPolling();

  void OnConfig(SyncCommand& command, bool query);
  void OnLogin(SyncCommand& command);
  void OnHttpsTest(SyncCommand& command);
  void OnUserDetail(SyncCommand& command);
  void OnGetVersion(SyncCommand& command);
  // Account and share replies, device list and task information; false for other commands.
  bool DispatchAccountReply(SyncCommand& command);
  void OnLevelInfo(SyncCommand& command);
  void OnSignIn(SyncCommand& command);
  void OnSmsReply(SyncCommand& command);
  void OnTaskReward(SyncCommand& command);
  void OnActivate(SyncCommand& command);
  void OnShareCreate(SyncCommand& command);
  void OnShareCancel(SyncCommand& command);
  void OnSharePassword(SyncCommand& command);
  void OnSendLink(SyncCommand& command);
  void OnUserDevices(SyncCommand& command);
  void OnTaskInfo(SyncCommand& command);
  void Send(SendRequest request);
  // Level, experience and next-level experience of the account.
  int32_t level_ = 0, experience_ = 0, nextExperience_ = 0;
  bool activated_ = false, hasMobileDevice_ = false, devicesAsked_ = false;
  std::map<std::wstring, std::wstring> serverDates_;  // the service's days seen ("%d-%d-%d")
  uint32_t levelLoginDelay_ = 0, levelLoginTick_ = 0;
  uint32_t statusTickMs_ = 1000, statusTick_ = 0;
  void OnGetBgsp(SyncCommand& command);
  void OnGetGlobalNodes(SyncCommand& command);
  void OnGetIncrGlobal(SyncCommand& command);
  void UseNodeTree();

  NodeStorage nodes_;
  std::vector<SyncFileRecord> cloudList_;
  // 0 while a cloud comparison runs and after a session reset, 1 once a comparison of a
  // complete listing has run.
  bool checkCloudWithDownloads_ = false;
  // Set when a pass ended with failed downloads: the next listing is compared even when it
  // brings no change; the tick that pass ended at (0: no retry waits), the wait armed then,
  // and how many passes in a row failed so.
  bool compareDue_ = false;
  uint32_t downloadRetryTick_ = 0, retryDelayMs_ = 0, retryStreak_ = 0;
  uint32_t retryFirstMs_ = kDownloadRetryMs;
  // A listing failed with an error that passes by itself: the engine waits in CheckCloud
  // for the retry pass.
  bool listingFailed_ = false;
  // Arms the retry pass after `failed` failed downloads (0: a failed listing).
  void ArmRetryPass(int failed, bool diskOnly);
  // A listing that failed: one that passes by itself is asked for again by the retry pass,
  // every other holds the pass.
  void OnListingFailed(const SyncCommand& command);
  // The pass has ended: without failed downloads the retry waits start over, and a download's
  // error shown meanwhile is cleared.
  void OnPassEnded();
  SyncJournal journal_;
  SyncEventQueue events_;
  MonitorBuffer monitor_;
  engine::StopEvent stopEvent_{true};  // signalled until syncing starts
  HANDLE selectDoneEvent_ = nullptr;  // manual reset; set after every select-sync message
  uint64_t timerDue_ = 0;             // tick of the next timer message; 0 before the loop
  bool timerRunning_ = false;
  // AutoCommitJournal's two clocks, started at the first check in each kind of state.
  uint32_t idleCommitTick_ = 0, busyCommitTick_ = 0;
  bool idleCommitStarted_ = false, busyCommitStarted_ = false;
  std::function<void()> stepHook_;
  std::atomic<uint32_t> timerSteps_{0};

  void InitStatistics();
  void MakeConnectivityTest();
  static void AddCommonStatFields(engine::CSignRequest& report);
  SyncStatCollector statCollector_{CommandManager().stat};
  std::unique_ptr<cloudreq::CDirectTest> directTest_;
  std::unique_ptr<CDownSpeedTest> downSpeedTest_;
  std::unique_ptr<cloudreq::IUserValues> userValues_;
  std::unique_ptr<cloudreq::ApiHostSelector> routeSelector_;
  std::atomic<int> apiIndex_{0};
  std::atomic<int> dnsCross_{0};
  cloudreq::TaskDumpThrottle taskDump_;
  std::unique_ptr<engine::DiskPerfMonitor> diskSampler_;

  void MakeTransfers();
  void MakeChanges();
  std::unique_ptr<ChangeQueue> changes_;
  NotSyncDirs notSync_;
  std::unique_ptr<SyncFolderMonitor> filemon_;
  bool historyLoaded_ = false;
  CFileStatusCache statusCache_;
  std::unique_ptr<TransferQueues> transfers_;
};

}  // namespace skysync
