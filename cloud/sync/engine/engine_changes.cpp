// The engine's side of the change-event queue: the queue wired to the journal, the
// transfers, the status cache and the client; the queue's work in each timer step and the
// end of a sync pass.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

#include "engine/sync_log.h"
#include "sync/base/callback.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/time.h"

namespace skysync {

namespace {
// Callback 114 goes out once in the process's life, at the first idle engine.
std::atomic<bool> g_firstPassSent{false};
constexpr wchar_t kBuiltInIgnoredExtensions[] = L".%%%;.---;.___;";
constexpr uint32_t kCheckOfflineSettleMs = 2200;
}  // namespace

bool CLocalStoreMgr::IsUserIgnoredExtension(const std::wstring& path) {
  const std::wstring ext = LowerAscii(GetExtension(path, true));
  if (ext.empty()) return false;
  const std::wstring key = ext + L";";
  if (std::wstring(kBuiltInIgnoredExtensions).find(key) != std::wstring::npos) return true;
  const std::wstring list = LowerAscii(Settings().manualIgnoreList);
  // Whole entries only: ";.doc;" must not match ".docx".
  return !list.empty() && (list.compare(0, key.size(), key) == 0 || list.find(L";" + key) != std::wstring::npos);
}

void CLocalStoreMgr::NotifyOversizeFile(const std::wstring& path, int64_t size) {
  BigFileRecord record{};
  PutText(record.path, path);
  record.size = size;
  record.maxFileSize = maxFileSize_;
  Settings().NotifySyncClient(SYNCCB_BIG_FILE, static_cast<int32_t>(sizeof record), &record);
}

void CLocalStoreMgr::MakeChanges() {
  ChangeEnvironment env;
  env.send = [this](SendRequest request) { return CommandManager().Send(std::move(request), Engine().threadId.load(), RequestTick()); };
  env.state = [this] { return state_.load(); };
  env.nextSequence = [] { return CommandManager().NextSequence(); };
  env.reportError = [this](int32_t type, int32_t code, const std::wstring& path, const std::wstring& method) {
    ReportSyncError(type, code, path, method);
  };
  env.oversize = [this](const std::wstring& path, int64_t size) { NotifyOversizeFile(path, size); };
  env.notifyText = [](const std::wstring& text) { NotifyClientText(SYNCCB_NOTICE, text.c_str()); };
  env.firstDeleteTip = [](const std::wstring& name) {
    Settings().firstDeleteTips = 1;
    Settings().SetUserInt(L"first_delete_tips", 1);
    FileNoticeRecord record{};
    PutText(record.name, name.substr(0, 511));
    Settings().NotifySyncClient(SYNCCB_FIRST_DELETE, static_cast<int32_t>(sizeof record), &record);
  };
  env.maxFileSize = [this] { return maxFileSize_; };
  env.uploadSpeedLimitKb = [] { return Settings().speedLimitUp.load(); };
  env.diskBytesPerSecond = [this] { return DiskSampling() ? DiskBytesPerSecond() : 0u; };
  env.errorType = [this] { return critical_.type; };
  env.stop = [this] { return IsStopEvent(); };
  env.statusTick = [this] { SendStatusTick(); };
  env.userIgnoredExtension = [](const std::wstring& path) { return IsUserIgnoredExtension(path); };
  env.offlineDeleteAllowed = [] {
    return Settings().lastSyncOk.load() == 1 && Settings().offlineDeleteOff.load() == 0;
  };
  env.offlineDeletePath = [this](const std::wstring& path) { return notSync_.IsOfflineDeleteAllowed(path); };
  env.stopWatching = [this] { filemon_->StopWatching(); };
  env.startWatching = [this](const std::vector<std::wstring>& linked) {
    filemon_->WatchFolder(Settings().SyncFolder(), CacheFolder());
    for (const std::wstring& folder : linked) {
      engine::WriteSyncLog(0, L"[FILEMON] NTFS hardlink %s\r\n", folder);
      filemon_->WatchFolder(folder, L"");
    }
  };
  env.engineVersion = [this] { return cloudVersion_; };
  env.testMode = [] { return Settings().TestMode() != 0; };
  env.testTreeChanged = [] { Settings().WriteTestChanged(); };
  env.journal = &journal_;
  env.status = &statusCache_;
  env.transfers = transfers_.get();
  env.events = &events_;
  env.monitor = &monitor_;
  env.notSync = &notSync_;
  changes_ = std::make_unique<ChangeQueue>(std::move(env), ChangeTuning::FromSettings());
  filemon_ = std::make_unique<SyncFolderMonitor>(monitor_);
}

void CLocalStoreMgr::ProcessQueue() {
  ChangeQueue& changes = *changes_;
  // Changes the system lost are found by comparing the disk with the journal again.
  if (filemon_->TakeLost() && (state_.load() == kStateMonitor || state_.load() == kStateOk)) {
    stateEntryTick_ = GetTickCount();
    SetEngineState(kStateCheckOffline);
  }
  if (state_.load() == kStateCheckOffline) {
    // The monitor's echoes of what the cloud comparison wrote arrive first.
    if (changes.diskChanged && static_cast<uint32_t>(GetTickCount() - stateEntryTick_) < kCheckOfflineSettleMs) return;
    changes.SetTuning(ChangeTuning::FromSettings());
    changes.ProcessJournalOrphans();
    changes.CompareOffline();
    SetEngineState(kStateMonitor);
  }
  const int32_t state = state_.load();
  if (state != kStateMonitor && state != kStateOk) return;
  transfers_->ScheduleUploads();
  if (events_.empty() && transfers_->DownloadCount() == 0 && transfers_->UploadCount() == 0 && !criticalHolds_) {
    if (state == kStateOk) return;
    changes.eventCounter = 0;
    SetEngineState(kStateOk);
    OnPassEnded();
    if (!g_firstPassSent.exchange(true)) Settings().NotifySyncClient(SYNCCB_FIRST_PASS, 0, nullptr);
    SendLocalTips();
    transfers_->downloadList.Reset();
    transfers_->uploadList.Reset();
    transfers_->BlockCache().Clear();
    notSync_.ClearNotOfflineDel();
    CSyncSettings& settings = Settings();
    if (settings.lastSyncOk.load() == 0 && settings.offlineDeleteOff.load() == 0) {
      settings.lastSyncOk = 1;
      settings.SetUserInt(L"last_sync_ok", 1);
    }
    Settings().NotifySyncClient(SYNCCB_PASS_DONE, 0, nullptr);
    transfers_->SaveFinishedTasks(HistoryFile());
    return;
  }
  if (state == kStateOk) {
    CommandManager().DropPoll();
    SetEngineState(kStateMonitor);
  }
  // While a pass works, the account's space is asked for again every calc_space_interval.
  // (Its clock starts with the pass's first step with work: at 0 it would never run.)
  const uint32_t spaceInterval = static_cast<uint32_t>(std::max(Settings().Tuning().calcSpaceInterval, 0)) * 1000u;
  if (spaceInterval != 0) {
    const uint32_t now = GetTickCount();
    if (spaceRefreshTick_ == 0) {
      spaceRefreshTick_ = now;
    } else if (now - spaceRefreshTick_ > spaceInterval) {
      RefreshSpaceIfVersionChanged();
      spaceRefreshTick_ = now;
    }
  }
  changes.RunEvents();
}

void CLocalStoreMgr::OnSelectSync(SelectSyncRequest* request) {
  const SelectSyncEntry* entries = request ? request->entries : nullptr;
  const int count = request ? request->count : 0;
  const int32_t state = state_.load();
  bool restart = false;
  if (!Settings().UserId().empty() && entries && state != kStateWaitLogin && state != kStateLogining &&
      state != kStateLoginOk)
    restart = true;
  else if (count == 0 || !entries)
    notSync_.Clear();
  notSync_.Apply(entries, count);
  if (request) {
    std::free(request->entries);
    delete request;
  }
  if (restart && count > 0) RestartSync();
}

void CLocalStoreMgr::OnNodeListRequest(const NodeListRequest& request) { Send(catalogue::GetDirList(request.path)); }

void CLocalStoreMgr::OnNodeList(SyncCommand& command) {
  NodeListReply record{};
  std::wstring folder = command.plan().params.GetParam(L"path");
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  if (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  if (folder.empty() || folder.front() != L'\\') folder.insert(folder.begin(), L'\\');
  PutText(record.folder, folder);
  if (command.errorType != kErrOk) {
    if (command.errorType != kErrLogic) {
      record.errorType = command.errorType;
      record.errorNo = command.errorCode;
    }
    Settings().NotifySyncClient(SYNCCB_NODE_LIST, static_cast<int32_t>(sizeof record), &record);
    return;
  }
  auto* list = dynamic_cast<FolderListRecord*>(command.reply.get());
  if (!list) return;
  const std::map<std::wstring, int32_t> states = notSync_.ChildStates(list->folders, folder);
  if (!states.empty()) {
    record.entries = static_cast<NodeListEntry*>(std::calloc(states.size(), sizeof(NodeListEntry)));
    if (!record.entries) return;
    for (const auto& [path, state] : states) {
      PutText(record.entries[record.count].path, path.substr(0, 511));
      record.entries[record.count++].flag = state;
    }
  }
  Settings().NotifySyncClient(SYNCCB_NODE_LIST, static_cast<int32_t>(sizeof record), &record);
}

}  // namespace skysync
