#include "sync/engine/engine.h"

#include <cstdlib>
#include <memory>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/time.h"

namespace skysync {

namespace {

// True when more than `interval` ms have passed since `start`, as unsigned 32-bit ticks.
bool Elapsed(uint32_t now, uint32_t start, uint32_t interval) {
  return static_cast<uint32_t>(now - start) > interval;
}

}  // namespace

CLocalStoreMgr::CLocalStoreMgr() {
  journal_.SetOptions(engine::JournalOptions{.onJournalError = OnJournalError});
  selectDoneEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  InitStatistics();
  // The file manager hears of every state change through the program's window layer.
  statusCache_.SetNotifier(ProgramShellNotifier());
  MakeTransfers();
  MakeChanges();
}

CLocalStoreMgr::~CLocalStoreMgr() {
  Stop();
  EngineLink& link = Engine();
  if (link.stopEvent == stopEvent_.Handle()) {
    link.stopEvent = nullptr;
    link.publicState = nullptr;
    link.fillStatus = nullptr;
  }
  if (link.selectDoneEvent == selectDoneEvent_) link.selectDoneEvent = nullptr;
  CFileStatusCache* mine = &statusCache_;
  link.statusCache.compare_exchange_strong(mine, nullptr);
  journal_.Close();
  if (selectDoneEvent_) CloseHandle(selectDoneEvent_);
}

int CLocalStoreMgr::Start() {
  EngineLink& link = Engine();
  link.stopEvent = stopEvent_.Handle();
  link.selectDoneEvent = selectDoneEvent_;
  link.publicState = [this] { return GetPublicEngineState(); };
  link.fillStatus = [this](SyncStatusRecord& record) { CopyLastStatus(record); };
  link.statusCache.store(&statusCache_);
  // Made before the thread starts, so that other threads may look at it once it runs.
  MakeConnectivityTest();
  const int started = CMyThread::Start();
  link.threadId.store(ThreadId());
  return started;
}

int CLocalStoreMgr::Stop() {
  const DWORD thread = ThreadId();
  if (IsRunning()) {
    m_running.store(0);
    // Wakes a loop that waits for its next message (on a test clock that wait has no end).
    // A thread without a queue yet has not reached the loop and sees the flag first.
    PostThreadMessageW(thread, WM_NULL, 0, 0);
    if (m_thread) {
      WaitForSingleObject(m_thread, INFINITE);
      CloseHandle(m_thread);
      m_thread = nullptr;
    }
  }
  EngineLink& link = Engine();
  DWORD expected = thread;
  if (thread != 0) link.threadId.compare_exchange_strong(expected, 0);
  return 1;
}

int CLocalStoreMgr::Run() {
  engine::NameCurrentThread("sync");
  statusCache_.Limiter().SetLimit(Settings().Tuning().explorerNotifyLimit);
  ResetSession();
  LogClientInfo();
  StartDiskSampler();
  RunConnectivityTest();
  timerDue_ = GetTickCount64() + kEngineTimerMs;
  timerRunning_ = true;
  MSG message{};
  while (IsRunning()) {
    // The timer is looked at before every message, as the system does at every retrieval.
    for (PostTimerIfDue(); PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); PostTimerIfDue())
      HandleMessage(message);
    if (!IsRunning()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kEngineIdleWaitMs, QS_ALLINPUT);
  }
  timerRunning_ = false;
  StopDiskSampler();
  filemon_->StopWatching();
  if (historyLoaded_) transfers_->SaveFinishedTasks(HistoryFile());
  // Messages that came too late are not handled, but their records are still freed.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) FreeRecord(message);
  return 1;
}

void CLocalStoreMgr::PostTimerIfDue() {
  if (!timerRunning_ || GetTickCount64() < timerDue_) return;
  // Like the system's timer, the next one is due an interval from now, whatever was missed.
  timerDue_ = GetTickCount64() + kEngineTimerMs;
  MSG waiting{};
  if (PeekMessageW(&waiting, nullptr, kEngineTimerMessage, kEngineTimerMessage, PM_NOREMOVE)) return;
  PostThreadMessageW(ThreadId(), kEngineTimerMessage, kEngineTimerId, 0);
}

void CLocalStoreMgr::FreeRecord(const MSG& message) {
  switch (message.message) {
    case SYNCMSG_COMMAND_DONE:
    case SYNCMSG_VERSION_REPLY:
      break;  // a sequence number: the command stays with the manager, which sweeps it
    case SYNCMSG_REPLY:
      delete reinterpret_cast<ReplyNotice*>(message.lParam);
      break;
    case SYNCMSG_SELECT_SYNC:
      if (auto* request = reinterpret_cast<SelectSyncRequest*>(message.wParam)) {
        std::free(request->entries);
        delete request;
      }
      break;
    case SYNCMSG_NODE_LIST:
      delete reinterpret_cast<NodeListRequest*>(message.wParam);
      break;
    case SYNCMSG_FAST_UPLOAD:
    case SYNCMSG_FAST_DOWN:
      std::free(reinterpret_cast<wchar_t*>(message.wParam));
      break;
    default:
      break;
  }
}

void CLocalStoreMgr::HandleMessage(const MSG& message) {
  engine::RunGuarded(L"sync", [&] { HandleOneMessage(message); });
}

void CLocalStoreMgr::HandleOneMessage(const MSG& message) {
  switch (message.message) {
    case WM_NULL:
      return;
    case kEngineTimerMessage:
      OnTimerStep();
      return;
    case SYNCMSG_COMMAND_DONE: {
      // The command dies with the pointer once its reply is handled.
      DispatchCommandReply(CommandManager().Take(static_cast<uint32_t>(message.lParam)));
      return;
    }
    case SYNCMSG_HTTPS_TEST:
      CommandManager().SendHttpsTest(StoredLogin(), ThreadId(), RequestTick());
      return;
    case SYNCMSG_SELECT_SYNC:
      OnSelectSync(reinterpret_cast<SelectSyncRequest*>(message.wParam));
      // A client waiting for its list to be applied is released in every case.
      SetEvent(selectDoneEvent_);
      return;
    case SYNCMSG_REPLY: {
      std::unique_ptr<ReplyNotice> notice(reinterpret_cast<ReplyNotice*>(message.lParam));
      if (notice) ReportSyncError(notice->kind, notice->value, notice->text, notice->method);
      return;
    }
    case SYNCMSG_VERSION_REPLY:
      OnVersionPollReply(message.wParam, static_cast<uint32_t>(message.lParam));
      return;
    case SYNCMSG_USER_REQUEST:
      ProcUserRequest(static_cast<int32_t>(message.wParam));
      return;
    case SYNCMSG_DB_REBUILD:
      RebuildCorruptJournal(static_cast<int>(message.wParam));
      return;
    case SYNCMSG_FAST_UPLOAD:
    case SYNCMSG_FAST_DOWN:
      if (const auto* path = reinterpret_cast<const wchar_t*>(message.wParam))
        OnPriorityTransfer(path, message.message == SYNCMSG_FAST_DOWN);
      FreeRecord(message);
      return;
    case SYNCMSG_TASK_LIST:
      OnRequestTaskList(static_cast<int32_t>(message.wParam));
      return;
    case SYNCMSG_FINISH_COUNT:
      ResetFinishCount();
      return;
    case SYNCMSG_NODE_LIST:
      if (const auto* request = reinterpret_cast<const NodeListRequest*>(message.wParam)) OnNodeListRequest(*request);
      FreeRecord(message);
      return;
    default:
      engine::WriteSyncLog(0, L"CLocalStoreMgr : unknown msg:%d", static_cast<int>(message.message));
      return;
  }
}

void CLocalStoreMgr::OnTimerStep() {
  timerSteps_.fetch_add(1);
  routeSelector_->Step();
  if (stepHook_) stepHook_();
  changes_->PumpMonitorEvents();
  DumpTasks();
  if (state_.load() == kStateStop) return;
  ProcessQueue();
  PollVersionTimers();
  RetryFailedDownloads();
  // The configuration's twin request when the first brought no answer in time.
  if (state_.load() == kStateWaitLogin && loginTick_ != 0 &&
      static_cast<uint32_t>(GetTickCount() - loginTick_) > kQueryConfigDelayMs) {
    loginTick_ = 0;
    RequestQueryConfig();
  }
  AutoCommitJournal();
  if (state_.load() >= kStateCheckCloud) {
    transfers_->ScheduleUploads();
    transfers_->ScheduleDownloads();
    // The cloud comparison's downloads are done: the disk's own changes come next.
    if (state_.load() == kStateCheckCloud && checkCloudWithDownloads_ && transfers_->DownloadCount() == 0 &&
        transfers_->UploadCount() == 0 && !criticalHolds_) {
      stateEntryTick_ = GetTickCount();
      SetEngineState(kStateCheckOffline);
    }
  }
  SendStatusTick();
  // The level login, a few seconds into a new service day.
  if (levelLoginDelay_ != 0 && levelLoginTick_ != 0 &&
      static_cast<uint32_t>(GetTickCount() - levelLoginTick_) > levelLoginDelay_) {
    levelLoginDelay_ = levelLoginTick_ = 0;
    Send(catalogue::LevelLogin(StoredLogin()));
  }
}

void CLocalStoreMgr::AutoCommitJournal() {
  const uint32_t now = GetTickCount();
  if (state_.load() == kStateOk) {
    if (!idleCommitStarted_) {
      idleCommitStarted_ = true;
      idleCommitTick_ = now;
    }
    if (!Elapsed(now, idleCommitTick_, kIdleCommitMs)) return;
    idleCommitTick_ = now;
    if (journal_.InTransaction()) journal_.CommitTransaction();
    return;
  }
  if (!busyCommitStarted_) {
    busyCommitStarted_ = true;
    busyCommitTick_ = now;
  }
  const int seconds = Settings().Tuning().autoSaveDb;
  if (seconds <= 0 || !Elapsed(now, busyCommitTick_, static_cast<uint32_t>(seconds) * 1000u)) return;
  busyCommitTick_ = now;
  if (journal_.InTransaction()) {
    journal_.CommitTransaction();
    journal_.BeginTransaction();
  }
}

bool CLocalStoreMgr::IsStopEvent() const { return stopEvent_.IsSet(); }

void CLocalStoreMgr::SetStopEvent() { stopEvent_.Set(); }

void CLocalStoreMgr::ResetStopEvent() { stopEvent_.Reset(); }

}  // namespace skysync
