#include "engine/local_store_mgr.h"

#include <cstdlib>
#include <cwchar>
#include <thread>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "request/command_table.h"
#include "request/poll_requests.h"
#include "win/windows.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

CLocalStoreMgr::CLocalStoreMgr(ApiEnvironment& env, EngineSettings& settings)
    : env_(env),
      settings_(settings),
      cmdMgr_(env, *this),
      requests_(cmdMgr_),
      statCollector_(cmdMgr_.Stat()),
      directTest_(MakeConnectivityHost(), {settings.useDns}) {
  statCollector_.SetCommonFields([this](engine::CSignRequest& report) { AddCommonStatFields(report); });
  cmdMgr_.SetRouteReport([this](const cloudreq::ProxyTestStat& stat) { statCollector_.SendProxyTest(stat); });
  // The measured upload speed prices the time that instant uploads spared.
  statCollector_.SetUploadSpeedSink([this](uint32_t kb) { finishStats_->lastUploadSpeed = kb; });
  stats_.SetErrorReport([this](int type, int code, uint32_t state, const NetErrorInfo* info) {
    statCollector_.ReportError(type, code, static_cast<int32_t>(state), info ? info->method : std::string(),
                               info ? info->errorText : std::wstring());
  });
  uploadRate_.SetWindow(5);
  ResetEngineData();
}

CLocalStoreMgr::~CLocalStoreMgr() {
  // The parts may have gone before the engine: requests still queued are only dropped, and
  // the last cancel leaves the parts alone.
  StopRun(false);
  parts_ = &noParts_;
  CancelAllTasks();
  // Commands still running report to an engine that is going away: end them first.
  cmdMgr_.Uninit();
  DrainCommandEvents(true);
  EngineMessage m;
  while (PopEngineMessage(m)) FreeMessage(m);
}

void CLocalStoreMgr::FreeMessage(const EngineMessage& m) {
  if (m.id == SYNCMSG_REPLY) delete reinterpret_cast<SyncErrorReport*>(m.lParam);
  if (m.id == SYNCMSG_FAST_UPLOAD || m.id == SYNCMSG_PAUSE_TASK || m.id == SYNCMSG_RESUME_TASK ||
      m.id == SYNCMSG_FIND_DUPLICATES || m.id == SYNCMSG_FIND_DUPLICATES_AGAIN)
    delete reinterpret_cast<std::wstring*>(m.lParam);
}

// ---- worker and queue ----

int CLocalStoreMgr::Stop() { return StopRun(true); }

int CLocalStoreMgr::StopRun(bool carryOutRequests) {
  stopRequested_ = true;
  queue_.Wake();
  const int stopped = CMyThread::Stop();
  // Files in work are finished; what waits or finished meanwhile goes to its task if a run
  // starts again.
  preparer_.Stop();
  // The next session (CloudApiInit after CloudApiUninit in one process) starts the thread
  // again; without this its login would wait in a queue that no thread reads.
  started_ = false;
  EndQueuedMessages(carryOutRequests);
  return stopped;
}

void CLocalStoreMgr::EndQueuedMessages(bool carryOutRequests) {
  // What was queued for the run that ended ends with it (the worker is gone, so this thread
  // is the engine's now). A stop or logout the client asked for just before it unloaded the
  // library is carried out; the rest is dropped. Left in the queue, they reached the next
  // session's worker after that session's own settings: a logout there cleared the new
  // sync folder and the sign-in never went past login_ok.
  EngineMessage m;
  while (PopEngineMessage(m)) {
    if (carryOutRequests && m.id == SYNCMSG_USER_REQUEST &&
        (m.wParam == kRequestStopSync || m.wParam == kRequestLogout))
      ProcUserRequest(m.wParam);
    else
      FreeMessage(m);
  }
}

void CLocalStoreMgr::StartEngine() {
  if (started_) return;
  started_ = true;
  stopRequested_ = false;
  ResetEngineData();
  LogEnvironment();
  preparer_.Start([this] { queue_.PostUnlessTail({EngineMessage{SYNCMSG_FILES_PREPARED, 0, 0}}); });
  Start();
}

void CLocalStoreMgr::PostMessage(uint32_t id, uint32_t wParam, uintptr_t lParam) {
  queue_.Post({id, wParam, lParam});
}

void CLocalStoreMgr::PostEngineMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  PostMessage(id, static_cast<uint32_t>(wParam), static_cast<uintptr_t>(lParam));
}

bool CLocalStoreMgr::PopEngineMessage(EngineMessage& message) { return queue_.Pop(message); }

bool CLocalStoreMgr::IsStopEvent() { return stopEvent_.IsSet(); }

void CLocalStoreMgr::SetStopEvent() { stopEvent_.Set(); }

void CLocalStoreMgr::ResetStopEvent() { stopEvent_.Reset(); }

uint32_t CLocalStoreMgr::GetDisplayStatus() const {
  static const uint32_t kDisplay[] = {2, 0, 1, 3, 4, 4, 5, 6};
  return state_ < 8 ? kDisplay[state_] : 5;
}

void CLocalStoreMgr::AddPausedTask(int direction) { (direction ? pausedDownloads_ : pausedUploads_)++; }
void CLocalStoreMgr::RemovePausedTask(int direction) { (direction ? pausedDownloads_ : pausedUploads_)--; }

void CLocalStoreMgr::ResetEngineData() {
  const uint32_t now = GetTickCount();
  state_ = prevState_ = kStateWaitLogin;
  checkCloudFinishTick_ = now;
  cancelAllMark_ = false;
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    criticalErr_.Clear();
    normalErr_.Clear();
  }
  userDetail_ = UserDetailReply();
  const uint32_t poll = settings_.checkVerInterval * 1000;
  versionTimer_ = {poll, 0};
  pollTimer_ = {poll, 0};
  spaceTimer_ = {settings_.calcSpaceInterval * 1000, 0};
  secondTimer_ = {1000, now == 0 ? 1 : now};
  levelLoginTimer_ = {0, 0};
  versionAfterPollTimer_ = {5000, 0};
  cometMode_ = 1;
  errorTime_ = 0;
  for (uint32_t& c : finishCounters_) c = 0;
  engineRoot_.clear();
  settings_.syncRoot.clear();
  lastPassFiles_ = 0;
  taskListChanged_.store(false);
  syncFinishCount_ = 1;
  protectWaitCount_ = 0;
  loginRetryArmed_ = false;
  {
    std::lock_guard<std::mutex> hold(pendingLock_);
    pendingPaths_.clear();
  }
  configRequestTick_ = 0;
  parts_->ForgetCloudTree();
  parts_->DropViews();
}

void CLocalStoreMgr::AddFinishedCommand(uint32_t sequence) { finished_.Push(sequence); }

void CLocalStoreMgr::FinishCommand(uint32_t sequence, bool succeeded) {
  (GetCurrentThreadId() == ThreadId() ? repliesHere_ : repliesPosted_).fetch_add(1, std::memory_order_relaxed);
  finished_.Push(sequence);
  const EngineMessage done{SYNCMSG_COMMAND_DONE, 0, 0};
  if (!succeeded) {
    queue_.Post(done);
    return;
  }
  // The success report (which carries nothing) and the step in one post: the engine's thread
  // is woken once, and not while the second one is still being queued. The pair is not
  // queued again behind itself: while the engine's thread is busy, the replies that come
  // meanwhile make one report and one step.
  queue_.PostUnlessTail({EngineMessage{SYNCMSG_REPLY, kSuccessReport, 0}, done});
}

void CLocalStoreMgr::AddProgressSample(uint64_t bytes, uint32_t sequence, int command, int figure) {
  BlockProgressRecord record;
  const bool counted = command == kCmdDownloadBlock || command == kCmdUploadBlock || command == kCmdUploadFile;
  record.bytesDone = counted ? static_cast<uint32_t>(bytes) : 0;
  record.sequence = sequence;
  record.command = static_cast<uint32_t>(command);
  record.figure = static_cast<uint32_t>(figure);
  progress_.Push(record);
}

void CLocalStoreMgr::PostSyncError(int kind, int code, const std::wstring& text, const NetErrorInfo* info) {
  auto* report = new SyncErrorReport;
  report->kind = static_cast<uint32_t>(kind);
  report->code = static_cast<uint32_t>(code);
  report->text = text;
  if (info) {
    report->hasRequest = true;
    report->request = *info;
  }
  PostMessage(SYNCMSG_REPLY, 0, reinterpret_cast<uintptr_t>(report));
}

void CLocalStoreMgr::Dispatch(const EngineMessage& m) {
  switch (m.id) {
    case WM_TIMER_MSG:
    case SYNCMSG_COMMAND_DONE:
      lastStepTick_ = GetTickCount();
      Step();
      break;
    case SYNCMSG_REPLY: {
      std::unique_ptr<SyncErrorReport> report(reinterpret_cast<SyncErrorReport*>(m.lParam));
      if (report) HandleSyncError(report->kind, report->code, report->text, report->hasRequest ? &report->request : nullptr);
      else if (m.wParam == kSuccessReport) HandleSyncError(kErrOk, 0, std::wstring(), nullptr);
      break;
    }
    case SYNCMSG_USER_REQUEST:
      ProcUserRequest(m.wParam);
      break;
    case SYNCMSG_HTTPS_TEST:
      requests_.ReqHttpsTest(StoredLoginText());
      break;
    case SYNCMSG_VERSION_REPLY:
      OnVersionReply(static_cast<uint32_t>(m.lParam));
      break;
    case SYNCMSG_FAST_UPLOAD:
    case SYNCMSG_PAUSE_TASK:
    case SYNCMSG_RESUME_TASK: {
      std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(m.lParam));
      if (path) parts_->ControlTask(m.id, *path);
      // A pause wakes the engine so that the freed slot is used at once.
      if (m.id == SYNCMSG_PAUSE_TASK) PostMessage(WM_TIMER_MSG);
      break;
    }
    case SYNCMSG_CANCEL_OUT_UPLOADS:
      parts_->CancelAllDownloads();
      engine::WriteSyncLog(0, L"FlushView\r\n");
      client_.Notify(CLOUDMSG_FLUSH_VIEW, 0, nullptr);
      break;
    case SYNCMSG_FIND_DUPLICATES:
    case SYNCMSG_FIND_DUPLICATES_AGAIN: {
      std::unique_ptr<std::wstring> folders(reinterpret_cast<std::wstring*>(m.lParam));
      if (folders) parts_->FindDuplicates(*folders);
      break;
    }
    case SYNCMSG_FILES_PREPARED:
      // Uploads that failed leave the list, and their slots are taken, at a step.
      if (preparer_.DeliverReady() != 0) Step();
      break;
    case SYNCMSG_FINISH_COUNT:
      parts_->ResetFinishStats();
      client_.Notify(CLOUDMSG_FINISH_COUNT, 0, nullptr);
      break;
    default:
      // The handlers of these messages belong to the transfer queues, the finish
      // statistics and the duplicate search; without them the entry is logged and dropped.
      engine::WriteSyncLog(0, L"CLocalStoreMgr : unknown msg:%d", static_cast<int>(m.id));
      if (m.id == SYNCMSG_FAST_UPLOAD || m.id == SYNCMSG_PAUSE_TASK || m.id == SYNCMSG_RESUME_TASK)
        delete reinterpret_cast<std::wstring*>(m.lParam);
      break;
  }
}

int CLocalStoreMgr::Run() {
  engine::NameCurrentThread("Api.Sync");
  diskPerf_ = std::make_unique<engine::DiskPerfMonitor>();
  diskPerf_->Start();
  if (auto config = env_.HostConfig()) {
    if (!settings_.defaultLoginHost.empty() && config->api.http != settings_.defaultLoginHost)
      engine::WriteSyncLog(0, L"[host] cfg %s", config->api.http);
  }
  // Which way the service answers behind a proxy; the replies come back through the loop.
  directTest_.Run(env_.dnsCross);
  PublishStatus();
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    engineThread_ = std::this_thread::get_id();
    statusPublished_ = true;
  }
  // The engine's thread drives one share of the first library's transfers, the library's lanes
  // the rest: sending and receiving a file's requests is then not all on this thread.
  SetHttpOption(cmdMgr_.FirstLibrary(), "transfer_threads", TransferThreads());
  SetHttpOption(cmdMgr_.FirstLibrary(), "wait_spin_us", WaitSpinMicroseconds());
  while (IsRunning() && !stopRequested_) {
    const uint32_t now = GetTickCount();
    if (now - lastStepTick_ > 100) {
      lastStepTick_ = now;
      // A file-system exception ends only the step or the entry that let it out.
      engine::RunGuarded(L"Api.Sync", [this] { Step(); });
      PublishStatus();
    }
    EngineMessage m;
    if (!PopEngineMessage(m)) {
      // A Stop between the loop's test and this Pop: test again before waiting (the queue
      // also keeps its wake-up for the wait; under a test clock a wait would never end).
      if (stopRequested_) continue;
      // Replies of the first library come to this thread inside the wait, without a
      // post from the library's worker; a request started here goes out at the next wait.
      const DWORD waited = queue_.WaitDriving(100, [this](int fd, int ms) { return cmdMgr_.DriveFirstLibrary(fd, ms); });
      if (waited != WAIT_OBJECT_0) continue;
      if (!PopEngineMessage(m)) continue;
    }
    engine::RunGuarded(L"Api.Sync", [&] { Dispatch(m); });
    PublishStatus();
  }
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    statusPublished_ = false;
  }
  // The library's worker takes the transfers back (the cancels below and what other threads
  // still send while the engine is stopped).
  cmdMgr_.HandBackFirstLibrary();
  parts_->SaveFinishStats();
  SetHttpOption(cmdMgr_.FirstLibrary(), "cancel_all_task", 1);
  cmdMgr_.ReleasePollCmd();
  SetHttpOption(cmdMgr_.SecondLibrary(), "cancel_all_task", 1);
  diskPerf_.reset();
  return 1;
}

void CLocalStoreMgr::SetDiskMeasuring(bool on) {
  if (diskPerf_) diskPerf_->SetMeasuring(on);
}

// One lane beside the engine's own thread from eight processors on: in the small-file runs a
// second lane took some 13 % more processor time for no less wall time, and on four processors
// the lane's thread competes with the file preparer's.
int CLocalStoreMgr::TransferThreads() const {
  if (settings_.transferThreads != 0) return static_cast<int>(settings_.transferThreads);
  return std::thread::hardware_concurrency() >= 8 ? 2 : 1;
}

// While replies come one after the other the engine's thread looks for the next one for a
// moment before it sleeps in the library's wait: in the small-file runs most came within it,
// and sparing the thread's wake-up for each gave some 5 % more files a second for a few per
// cent more processor time. Only where a processor is there to spare.
int CLocalStoreMgr::WaitSpinMicroseconds() const { return std::thread::hardware_concurrency() >= 8 ? 150 : 0; }

void CLocalStoreMgr::SetHttpOption(IHttpLibrary* library, const char* name, int value) {
  if (library) library->SetIntOption(name, value);
}

std::string CLocalStoreMgr::StoredLoginText() const { return settings_.loginText; }

// ---- states and user requests ----

void CLocalStoreMgr::ChangeState(uint32_t next) {
  statCollector_.OnEngineState(state_, next);
  prevState_ = state_;
  if (next == state_) return;
  engine::WriteSyncLog(0, L"status %d(%s) -> %d(%s)\r\n", static_cast<int>(state_), EngineStateName(state_),
                       static_cast<int>(next), EngineStateName(next));
  stats_.RecordTransition(state_, next);
  const uint32_t now = GetTickCount();
  switch (next) {
    case kStateOk: {
      if (criticalErr_.kind == 0) {
        transientRetries_ = 0;
      } else if (!criticalNeedsUser_) {
        // The run went through after an error that passed by itself.
        engine::WriteSyncLog(0, L"sync went on after error %d(%d), cleared\r\n", static_cast<int>(criticalErr_.kind),
                             static_cast<int>(criticalErr_.code));
        std::lock_guard<std::mutex> hold(errorLock_);
        criticalErr_.Clear();
      }
      if (journal_.InTransaction()) journal_.CommitTransaction();
      settings_.user.Set(L"total_size", userDetail_.total_size);
      settings_.user.Set(L"used_size", userDetail_.used_size);
      SetDiskMeasuring(false);
      versionTimer_.tick = now == 0 ? 1 : now;
      pollTimer_.tick = 1;
      if (parts_->OutsideTransfersIdle()) ClearCacheFolders();
      if (static_cast<uint32_t>(userDetail_.ver) != journal_.GetVersion()) {
        engine::WriteSyncLog(0, L"DB update ver %u to %u\r\n", journal_.GetVersion(),
                             static_cast<uint32_t>(userDetail_.ver));
        journal_.SetVersion(static_cast<uint32_t>(userDetail_.ver));
      }
      uploadRate_.Reset();
      RequestUserInfo(1);
      ++syncFinishCount_;
      lastPassFiles_ = taskListChanged_.exchange(false) ? 1 : 0;
      for (uint32_t& c : finishCounters_) c = 0;
      engine::WriteSyncLog(0, L"--------- sync finish ----------\r\n");
      break;
    }
    case kStateMonitor:
      SetDiskMeasuring(true);
      if (static_cast<uint32_t>(userDetail_.ver) != journal_.GetVersion()) {
        engine::WriteSyncLog(0, L"DB update ver %u to %u\r\n", journal_.GetVersion(),
                             static_cast<uint32_t>(userDetail_.ver));
        journal_.SetVersion(static_cast<uint32_t>(userDetail_.ver));
      }
      if (journal_.InTransaction()) journal_.CommitTransaction();
      if (journal_.IsOpen()) journal_.BeginTransaction();
      break;
    case kStateStop:
      if (journal_.InTransaction()) journal_.CommitTransaction();
      SetDiskMeasuring(false);
      break;
    default:
      break;
  }
  state_ = next;
  stateEnteredTick_ = now;
  NotifyClientText(CLOUDMSG_STATUS);
}

// The cache folder's files and groups subfolders, then its blocks subfolder, are emptied
// once no shared-group or safe-box transfer runs (none runs without their queues); the
// part files of unfinished downloads stay.
void CLocalStoreMgr::ClearCacheFolders() {
  if (engineRoot_.empty()) return;
  for (const wchar_t* sub : {L"files", L"groups", L"blocks"}) {
    const std::wstring folder = GetCacheDir() + L"/" + sub;
    if (!engine::IsDirectory(folder)) continue;
    WIN32_FIND_DATAW data;
    HANDLE find = engine::FindFirstFileLong(folder + L"/*", &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const std::wstring file = folder + L"/" + name;
      if (std::wstring(sub) == L"files" && engine::IsKeptDownloadPartFile(name, file)) continue;
      if (!engine::RemoveFile(file)) {
        engine::SetPathAttributes(file, FILE_ATTRIBUTE_NORMAL);
        engine::RemoveFile(file);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  SetHttpOption(cmdMgr_.FirstLibrary(), "cancel_all_task", 1);
}

void CLocalStoreMgr::UserRequest(uint32_t code) {
  if (code == kRequestLogin || code == kRequestStartSync) ResetStopEvent();
  if (code == kRequestLogout || code == kRequestStopSync) SetStopEvent();
  PostMessage(SYNCMSG_USER_REQUEST, code, 0);
}

void CLocalStoreMgr::ProcUserRequest(uint32_t code) {
  switch (code) {
    case kRequestLogin:
      if (state_ != kStateStop) {
        state_ = kStateWaitLogin;
        CancelAllTasks();
        StartLogin();
        return;
      }
      engine::WriteSyncLog(0, L"ProcUserRequest LOGIN, m_status is stop. change to start\r\n");
      [[fallthrough]];
    case kRequestStartSync:
      engine::WriteSyncLog(0, L"START SYNC\r\n");
      if (prevState_ == kStateWaitLogin || prevState_ == kStateLogining) {
        engine::WriteSyncLog(0, L"Not Login,last status=%d\r\n", static_cast<int>(prevState_));
        state_ = kStateWaitLogin;
        CancelAllTasks();
        StartLogin();
      } else if (state_ != kStateLoginOk) {
        ChangeState(kStateLoginOk);
        downloads_.clear();
        trackers_[0].Reset();
        RequestUserInfo(0);
      }
      return;
    case kRequestStopSync:
      engine::WriteSyncLog(0, L"STOP SYNC,current stat=%d(%s), CriticalErr=%s NormalErr=%s\r\n",
                           static_cast<int>(state_), EngineStateName(state_), criticalErr_.text, normalErr_.text);
      prevState_ = state_;
      CancelAllTasks();
      ChangeState(kStateStop);
      return;
    case kRequestLogout:
      engine::WriteSyncLog(0, L"ProcUserRequest LOGOUT\r\n");
      journal_.Close();
      CancelAllTasks();
      ResetEngineData();
      parts_->ClearUserViews();
      NotifyClientText(CLOUDMSG_STATUS);
      return;
    case kRequestRefresh: {
      const uint32_t now = GetTickCount();
      if (state_ != kStateOk || !(now > lastRefreshTick_ + 2000)) return;
      engine::WriteSyncLog(0, L"ProcUserRequest Refresh\r\n");
      lastRefreshTick_ = now;
      cmdMgr_.ReleasePollCmd();
      ReqGetVersion(cmdMgr_);
      return;
    }
    case kRequestCacheClean:
      engine::WriteSyncLog(0, L"ProcUserRequest cache clean\r\n");
      parts_->CacheClean();
      return;
    case kRequestActivate: {
      SyncStatusRecord record;
      FillStatusRecord(record);
      if (record.U32(SyncStatusRecord::kErrorKind) == kErrNeedActivation) {
        {
          std::lock_guard<std::mutex> hold(errorLock_);
          criticalErr_.Clear();
        }
        requests_.ReqActive(StoredLoginText());
      } else {
        engine::WriteSyncLog(0, L"skip active.  not in status NeedActive \r\n");
      }
      return;
    }
    default:
      engine::WriteSyncLog(0, L"ProcUserRequest unkown type:%d\r\n", static_cast<int>(code));
      return;
  }
}

bool CLocalStoreMgr::ValidateLoginText() {
  std::string q, t;
  if (!FindQTFromPwd(StoredLoginText(), &q, &t) || q.empty() || t.empty()) {
    engine::WriteSyncLog(0, L"ProcUserRequest LOGIN, pwd invalid\r\n");
    HandleSyncError(kErrPassword, 0, std::wstring(), nullptr);
    return false;
  }
  if (env_.userName.empty()) {
    engine::WriteSyncLog(0, L"ProcUserRequest LOGIN, usr invalid\r\n");
    HandleSyncError(kErrLoginRefused, 0, std::wstring(), nullptr);
    return false;
  }
  return true;
}

void CLocalStoreMgr::RestartSync() {
  restartMark_ = true;
  engine::WriteSyncLog(0, L"RestartSync\r\n");
  ProcUserRequest(kRequestStopSync);
  prevState_ = state_ = kStateWaitLogin;
  ProcUserRequest(kRequestStartSync);
}

// ---- error reports ----

void CLocalStoreMgr::HandleSyncError(uint32_t kind, uint32_t code, const std::wstring& text,
                                     const NetErrorInfo* request) {
  if (kind == 0) {
    bool changed = false;
    {
      std::lock_guard<std::mutex> hold(errorLock_);
      changed = SetErrorSlot(normalErr_, 0, 0, std::wstring(), std::wstring());
    }
    if (changed) NotifyClientText(CLOUDMSG_STATUS);
    return;
  }
  const ErrorText e = BuildErrorText(kind, code, text, engineRoot_);
  if (e.normal) {
    {
      std::lock_guard<std::mutex> hold(errorLock_);
      SetErrorSlot(normalErr_, kind, code, e.message, std::wstring());
    }
    stats_.Count(static_cast<int>(kind), static_cast<int>(code), state_, request);
    NotifyClientText(CLOUDMSG_STATUS);
    return;
  }
  const bool wasEmpty = criticalErr_.kind == 0;
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    SetErrorSlot(criticalErr_, kind, code, e.message, kind == kErrServerMessage ? std::wstring() : text);
  }
  criticalNeedsUser_ = ErrorNeedsUser(kind, code, state_ == kStateWaitLogin || state_ == kStateLogining);
  // The back-off runs from the first error shown (or from the last pass that went on).
  if (wasEmpty) transientErrorTick_ = GetTickCount();
  if (kind != kErrNeedActivation) stats_.Count(static_cast<int>(kind), static_cast<int>(code), state_, request);
  NotifyClientText(CLOUDMSG_STATUS);
  if (!wasEmpty || !e.popup) return;
  errorTime_ = GetTickCount();
  std::wstring popup = L"同步失败\r\n" + e.message;
  if (!text.empty()) {
    std::wstring path = text;
    if (IsSyncPath(path)) path = GetRelativePath(path);
    popup += L"\r\n\r\n" + ShortenForPopup(path, text.size());
  }
  NotifyClientText(CLOUDMSG_ERROR_TEXT, popup.c_str());
}

// ---- cancelling ----

void CLocalStoreMgr::CancelAllTasks() {
  const bool hadDownloads = !downloads_.empty();
  if (hadDownloads) trackers_[0].Suspend(true);
  downloads_.clear();
  if (hadDownloads) {
    trackers_[0].Suspend(false);
    trackers_[0].Recalculate();
  }
  parts_->ForgetCloudTree();
  parts_->EndSyncTransfers();
  cmdMgr_.ReleasePollCmd();
  trackers_[0].Reset();
  trackers_[2].Reset();
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    criticalErr_.Clear();
    normalErr_.Clear();
  }
  criticalNeedsUser_ = false;
  transientRetries_ = 0;
  errorTime_ = 0;
  configRequestTick_ = 0;
  loginRetryArmed_ = false;
  lastPassFiles_ = 0;
  taskListChanged_.store(false);
  engine::WriteSyncLog(0, L"clear all http task");
  SetHttpOption(cmdMgr_.Bound() ? cmdMgr_.FirstLibrary() : nullptr, "cancel_all_task", 1);
}

void CLocalStoreMgr::SetCancellingDownloads(bool on) {
  if (cancellingDownloads_ == on) return;
  cancellingDownloads_ = on;
  trackers_[0].Suspend(on);
}

void CLocalStoreMgr::AddDownloadTask(std::unique_ptr<IDownloadTask> task) { downloads_.push_back(std::move(task)); }

// ---- status records ----

void CLocalStoreMgr::PublishStatus() {
  SyncStatusRecord record;
  record.Zero();
  FillStatusRecord(record);
  std::lock_guard<std::mutex> hold(statusLock_);
  publishedStatus_ = record;
}

void CLocalStoreMgr::PublishToldStatus(const SyncStatusRecord& record) {
  std::lock_guard<std::mutex> hold(statusLock_);
  if (statusPublished_ && std::this_thread::get_id() == engineThread_) publishedStatus_ = record;
}

int CLocalStoreMgr::ReadStatusRecord(SyncStatusRecord& r) {
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    if (statusPublished_ && std::this_thread::get_id() != engineThread_) {
      r = publishedStatus_;
      return 1;
    }
  }
  return FillStatusRecord(r);
}

int CLocalStoreMgr::FillStatusRecord(SyncStatusRecord& r) {
  using O = SyncStatusRecord;
  r.PutU32(O::kLevel, level_);
  r.PutU32(O::kExperience, experience_);
  r.PutU32(O::kNextExperience, nextExperience_);
  uint32_t downloadItems = trackers_[0].ItemCount();
  uint32_t uploadItems = trackers_[1].ItemCount();
  uint32_t pausedDown = pausedDownloads_.load();
  uint32_t pausedUp = pausedUploads_.load();

  int32_t down = 0, up = 0;
  if (IHttpLibrary* library = cmdMgr_.Bound() ? cmdMgr_.FirstLibrary() : nullptr) {
    int value = 0;
    if (library->GetIntOption("speed_down", &value)) down = value;
    value = 0;
    if (library->GetIntOption("speed_up", &value)) up = value;
  }
  const uint32_t meter = uploadRate_.GetRate();
  up += static_cast<int32_t>(meter / 1024);

  uint32_t display = GetDisplayStatus();
  ErrorSlot shown;  // a copy: the client's status requests read while the engine thread writes
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    if (criticalErr_.kind != 0) shown = criticalErr_;
    else if (normalErr_.kind != 0) shown = normalErr_;
  }
  if (shown.kind != 0) {
    r.PutU32(O::kErrorKind, shown.kind);
    r.PutText(O::kErrorText, O::kErrorTextUnits, shown.text);
    r.PutU32(O::kErrorCode, shown.code);
    r.PutText(O::kErrorDetail, O::kErrorDetailUnits, shown.detail);
    display = 7;
  }

  uint32_t timeLeft = 0, percent = 0;
  uint64_t bytesLeft = 0;
  ProgressTracker* active = nullptr;
  SpeedWindow* window = nullptr;
  int32_t speed = 0;
  if (display == 4) {
    down = 0;
    active = &trackers_[1];
    window = &uploadWindow_;
    speed = up;
  } else if (display == 3 && downloadMode_) {
    up = 0;
    active = &trackers_[0];
    window = &downloadWindow_;
    speed = down;
  }
  if (active) {
    percent = active->Percent();
    bytesLeft = active->BytesLeft();
    const uint32_t elapsed = active->SecondsSinceStart();
    const uint32_t avg = window->Average();
    const uint32_t items = active->ItemCount();
    if (percent == 1) {
      if (speed > 5) timeLeft = static_cast<uint32_t>((bytesLeft / 1000) / static_cast<uint64_t>(speed) + items);
    } else if (percent != 0) {
      if (avg > 0) {
        timeLeft = static_cast<uint32_t>(bytesLeft / (static_cast<uint64_t>(avg) * 1024 + meter));
        if (timeLeft == 0) timeLeft = 1;
      } else if (elapsed > 0) {
        timeLeft = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(100.0 / percent - 1.0)) * elapsed);
        if (timeLeft == 0) timeLeft = 1;
      }
    }
  }
  if (display == 5) downloadItems = uploadItems = pausedDown = pausedUp = 0;

  uint64_t total = totalSize_, used = usedSize_;
  if (total == 0) {
    total = static_cast<uint64_t>(settings_.user.Get(L"total_size"));
    used = static_cast<uint64_t>(settings_.user.Get(L"used_size"));
  }
  if (settings_.user.Get(L"speed_limit_up_temp") != 0 && up > 10)
    up += std::rand() % (static_cast<int32_t>(up * 0.3) + 1);

  r.PutU32(O::kDisplayStatus, display);
  r.PutU32(O::kLastPassMoved, lastPassFiles_ ? 1 : 0);
  r.PutU32(O::kDownloadItems, downloadItems);
  r.PutU32(O::kDownloadSpeed, static_cast<uint32_t>(down));
  r.PutU32(O::kUploadItems, uploadItems);
  r.PutU32(O::kUploadSpeed, static_cast<uint32_t>(up));
  r.PutU32(O::kTimeLeft, timeLeft);
  r.PutU32(O::kPercent, percent);
  r.PutU64(O::kTotalSpace, total);
  r.PutU64(O::kFreeSpace, used < total ? total - used : 0);
  r.PutU64(O::kUsedSpace, used);
  r.PutF32(O::kUsedPercent, total == 0 ? 0.0f : static_cast<float>(static_cast<double>(used) / total * 100.0));
  r.PutU64(O::kLargestFile, maxFileSize_);
  r.PutU32(O::kCertified, certified_);
  r.PutU64(O::kBytesLeft, bytesLeft);
  r.PutU32(O::kNodeCountAtStart, nodeCountAtStart_);
  r.PutU32(O::kNodeCount, nodeCount_);
  r.PutU32(O::kPausedDownloads, pausedDown);
  r.PutU32(O::kPausedUploads, pausedUp);
  return 1;
}

void CLocalStoreMgr::NotifyClientText(uint32_t code, const wchar_t* text) {
  if (code == CLOUDMSG_STATUS) {
    SyncStatusRecord record;
    FillStatusRecord(record);
    // A client told of a new state reads the status from its own thread next, and must not
    // read the old one: a reply handled inside the loop's wait (the cloud tree that leaves
    // "in sync" for a comparison, the comparison itself) changes the state long before the
    // loop publishes again.
    PublishToldStatus(record);
    client_.Notify(code, SyncStatusRecord::kSize, record.bytes);
    return;
  }
  if (!text) {
    client_.Notify(code, 0, nullptr);
    return;
  }
  const std::string utf16 = win::WideToUtf16Le(text) + std::string(2, '\0');
  client_.Notify(code, static_cast<uint32_t>(utf16.size()), utf16.data());
}

void CLocalStoreMgr::NotifyFastUploadStats() {
  const FinishCounters& st = *finishStats_;
  FastUploadStatsRecord record;
  record.PutU32(0, st.unsavedCount);
  record.PutU32(4, st.fastCount);
  record.PutU64(8, st.fastBytes);
  record.PutU32(16, st.savedSeconds + st.UnsavedSeconds());
  client_.Notify(CLOUDMSG_FAST_UPLOAD_STATS, FastUploadStatsRecord::kSize, record.bytes);
}

}  // namespace skyapi
