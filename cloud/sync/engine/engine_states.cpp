// The engine's states, the user requests that move it and the login as far as the engine
// drives it (the replies that move it on are the reply dispatch's).
#include <cstdlib>

#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/base/util.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

namespace {

// Server protection: this many replies in a row cost nothing, the next one waits.
constexpr int32_t kProtectFreeReplies = 5;
constexpr int kProtectWaitSeconds = 60;

void CancelAllTasks() {
  if (IHttpLibrary* library = CommandManager().LibraryA()) library->SetIntOption("cancel_all_task", 1);
}

}  // namespace

int32_t CLocalStoreMgr::GetPublicEngineState() const {
  switch (state_.load()) {
    case kStateWaitLogin: return notLoggedIn_.load() ? 2 : 0;
    case kStateLogining: return 0;
    case kStateLoginOk: return 1;
    case kStateCheckCloud: return 3;
    case kStateCheckOffline:
    case kStateMonitor: return 4;
    case kStateStop: return 6;
    default: return 5;
  }
}

int CLocalStoreMgr::SetEngineState(int32_t next) {
  const int32_t current = state_.load();
  previousState_.store(current);
  // Every assignment: a pass's speed report (with the speed limits in force), a pending
  // conflict report, errors let through again.
  statCollector_.SetLimits(Settings().speedLimitDown.load(), Settings().speedLimitUp.load());
  statCollector_.OnEngineState(static_cast<uint32_t>(current), static_cast<uint32_t>(next));
  if (next == current) return 0;
  engine::WriteSyncLog(0, L"status %d(%s) -> %d(%s)\r\n", current, EngineStateName(current), next,
                       EngineStateName(next));
  switch (next) {
    case kStateMonitor:
      SetDiskSampling(true);
      if (journal_.InTransaction()) journal_.CommitTransaction();
      journal_.BeginTransaction();
      break;
    case kStateOk:
      changes_->eventCounter = 0;
      // The end of a sync pass: rows made during it are committed, and the journal is brought
      // up to the cloud's version.
      ClearCacheFiles();
      CancelAllTasks();
      if (journal_.InTransaction()) {
        journal_.CommitTransaction();
        RefreshSpaceIfVersionChanged();
      }
      spaceRefreshTick_ = 0;
      SetDiskSampling(false);
      if (Settings().HasUser()) {
        Settings().SetUserInt64(L"total_size", totalSpace_);
        Settings().SetUserInt64(L"used_size", usedSpace_);
      }
      if (cloudVersion_ != journal_.GetVersion()) {
        engine::WriteSyncLog(0, L"DB update ver %u to %u\r\n", journal_.GetVersion(), cloudVersion_);
        journal_.SetVersion(cloudVersion_);
      }
      // The version polls fire at the next step.
      lastVersionTick_ = GetTickCount();
      pushCheckTick_ = 1;
      if (serverDates_.empty()) RequestAccountExtras();
      engine::WriteSyncLog(0, L"--------- sync finish ----------\r\n");
      break;
    case kStateStop:
      if (journal_.InTransaction()) journal_.CommitTransaction();
      SetDiskSampling(false);
      break;
    default:
      break;
  }
  state_.store(next);
  return NotifyStatus();
}

void CLocalStoreMgr::ResetSession() {
  statusCache_.Suspend();
  state_.store(kStateWaitLogin);
  previousState_.store(kStateWaitLogin);
  stateEntryTick_ = GetTickCount();
  statusTick_ = GetTickCount();
  changes_->eventCounter = 0;
  critical_ = {};
  criticalHolds_ = false;
  normal_ = {};
  firstCriticalTick_ = 0;
  maxFileSize_ = usedSpace_ = totalSpace_ = 0;
  cloudVersion_ = 0;
  spaceVersion_ = spaceRefreshTick_ = 0;
  protectCount_ = 0;
  loginTick_ = 0;
  notLoggedIn_.store(true);
  nodes_.saveDue = true;
  checkCloudWithDownloads_ = false;
  compareDue_ = listingFailed_ = false;
  downloadRetryTick_ = retryStreak_ = 0;
  lastLoginIp_.clear();
  serverDates_.clear();
  activated_ = false;
  getConfigFailed_ = queryConfigFailed_ = false;
  usePush_ = true;
  gotVersion_ = false;
  plainVersionSucceeded_ = false;
  afterPushDelay_ = 5000;
  versionInterval_ = pollInterval_ = static_cast<uint32_t>(Settings().Tuning().checkVerInterval) * 1000u;
}

void CLocalStoreMgr::ClearTransferQueues() {
  transfers_->Clear();
  events_.clear();
  // The next listing starts from the stored tree, and saves and converts it in any case.
  nodes_.baseGsp.clear();
  nodes_.saveDue = true;
  compareDue_ = listingFailed_ = false;
  downloadRetryTick_ = retryStreak_ = 0;
  CommandManager().DropPoll();
  critical_ = {};
  criticalHolds_ = false;
  normal_ = {};
  firstCriticalTick_ = 0;
  loginTick_ = 0;
  spaceVersion_ = 0;
}

bool CLocalStoreMgr::CheckLoginCredentials() {
  std::string q, t;
  if (!FindQTFromPwd(StoredLogin(), q, t) || q.empty() || t.empty()) {
    ReportSyncError(kErrPassword, 0, L"");
    return false;
  }
  if (Settings().UserId().empty()) {
    engine::WriteSyncLog(0, L"ProcUserRequest LOGIN, usr/pwd is empty, drop it\r\n");
    ReportSyncError(kErrLoginRefused, 0, L"");
    return false;
  }
  return true;
}

void CLocalStoreMgr::BeginLogin() {
  if (!CheckLoginCredentials()) return;
  statusCache_.Resume();
  loginTick_ = GetTickCount();
  Send(catalogue::GetConfig(StoredLogin()));
}

void CLocalStoreMgr::RequestQueryConfig() {
  if (CheckLoginCredentials()) Send(catalogue::QueryConfig(StoredLogin()));
}

void CLocalStoreMgr::RequestLogin() {
  if (!CheckLoginCredentials()) return;
  SetEngineState(kStateLogining);
  Send(catalogue::Login(StoredLogin()));
}

void CLocalStoreMgr::RequestUserDetail() { Send(catalogue::GetUserDetail(false)); }

void CLocalStoreMgr::RefreshSpaceIfVersionChanged() {
  if (cloudVersion_ == spaceVersion_) return;
  spaceVersion_ = cloudVersion_;
  Send(catalogue::GetUserDetail(true));
}

void CLocalStoreMgr::ProcUserRequest(int32_t code) {
  switch (code) {
    case kRequestLogin:
      engine::WriteSyncLog(0, L"ProcUserRequest Login\r\n");
      ClearTransferQueues();
      BeginLogin();
      notLoggedIn_.store(false);
      return;
    case kRequestLogout:
      engine::WriteSyncLog(0, L"ProcUserRequest Logout\r\n");
      filemon_->StopWatching();
      journal_.Close();
      ClearTransferQueues();
      ResetSession();
      CancelAllTasks();
      NotifyStatus();
      return;
    case kRequestStartSync:
      engine::WriteSyncLog(0, L"START SYNC\r\n");
      if (StartSync()) {
        NotifyStatus();
        return;
      }
      engine::WriteSyncLog(0, L"Not Login ready, cur stat:%s\r\n", EngineStateName(state_.load()));
      if (previousState_.load() <= kStateLoginOk) {
        state_.store(kStateWaitLogin);
        BeginLogin();
      } else {
        state_.store(kStateLoginOk);
        SetEngineState(kStateCheckCloud);
        RequestUserDetail();
      }
      NotifyStatus();
      return;
    case kRequestStopSync:
      engine::WriteSyncLog(0, L"STOP SYNC,current stat=%d, CriticalErr=%s NormalErr=%s\r\n", state_.load(),
                           critical_.text.c_str(), normal_.text.c_str());
      previousState_.store(state_.load());
      SetEngineState(kStateStop);
      ClearTransferQueues();
      CancelAllTasks();
      return;
    case kRequestHeart:
      if (state_.load() != kStateOk) {
        engine::WriteSyncLog(0, L"Requeset HEART, but not in LOCAL_STATUS_SYNC_IDLE state, drop it\r\n");
        return;
      }
      engine::WriteSyncLog(0, L"ProcUserRequest HEART\r\n");
      (usePush_ ? pushCheckTick_ : lastVersionTick_) = 1;
      return;
    default:
      engine::WriteSyncLog(0, L"ProcUserRequest unkown type:%d\r\n", code);
      return;
  }
}

bool CLocalStoreMgr::StartSync() {
  if (state_.load() != kStateLoginOk || Settings().SyncFolder().empty()) return false;
  SetEngineState(kStateCheckCloud);
  statusCache_.SetRoot(Settings().SyncFolder());
  statusCache_.Resume();
  transfers_->syncFolder = Settings().SyncFolder();
  if (!historyLoaded_) {
    historyLoaded_ = true;
    transfers_->LoadFinishedTasks(HistoryFile());
  }
  nodes_.path = Settings().UserFolder(Settings().UserId()) + L"/nodes_page.dat";
  events_.clear();
  {
    const std::wstring folder = Settings().UserFolder(Settings().UserId());
    notSync_.SetFiles(folder + L"/notsyncdir.dat", folder + L"/notofflinedel.dat");
    notSync_.SetIncludeList(Settings().SyncRootFolders());
    notSync_.Load();
  }
  // The first deletion tip is shown once per user ([user] first_delete_tips).
  changes_->firstDeleteTipShown = Settings().firstDeleteTips.load() != 0;
  if (const DWORD error = filemon_->WatchFolder(Settings().SyncFolder(), CacheFolder()))
    engine::WriteSyncLog(0, L"[FILEMON] watch %s failed: %d\r\n", Settings().SyncFolder(), static_cast<int>(error));
  engine::WriteSyncLog(0, L"local ver:%u, server ver:%u, begin CompareCloud\r\n", journal_.GetVersion(),
                       cloudVersion_);
  ReqGetAllNodes();
  return true;
}

void CLocalStoreMgr::RestartSync() {
  engine::WriteSyncLog(0, L"RestartSync\r\n");
  ProcUserRequest(kRequestStopSync);
  ResetStopEvent();
  ProcUserRequest(kRequestStartSync);
}

void CLocalStoreMgr::OnTokenExpired() {
  engine::WriteSyncLog(0, L"[resp] token expired... relogin\r\n");
  ProtectServerWait();
  state_.store(kStateWaitLogin);
  previousState_.store(kStateWaitLogin);
  RestartSync();
}

void CLocalStoreMgr::ProtectServerWait() {
  if (++protectCount_ <= kProtectFreeReplies) return;
  engine::WriteSyncLog(0, L"[resp] ProtectServer wait %d s\r\n", kProtectWaitSeconds);
  for (int second = 0; second < kProtectWaitSeconds && !IsStopEvent(); ++second) Sleep(1000);
  protectCount_ = 0;
}

}  // namespace skysync
