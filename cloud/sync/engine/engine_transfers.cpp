// The engine's side of the transfers: the queues wired to the request engine, the journal,
// the status cache, the statistics and the client; the priority requests of the client.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/sync_log.h"
#include "sync/base/callback.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"

namespace skysync {

void CLocalStoreMgr::MakeTransfers() {
  TransferEnvironment env;
  env.send = [this](SendRequest request) { return CommandManager().Send(std::move(request), Engine().threadId.load(), RequestTick()); };
  env.stop = [this] { return IsStopEvent(); };
  env.coding = [] {
    engine::BlockCoding coding;
    coding.encrypted = Settings().Tuning().transEncrypt != 0;
    const SenderSession session = CommandManager().Session();
    coding.key = session.key;
    coding.iv = session.iv;
    return coding;
  };
  env.reportError = [this](int32_t type, int32_t code, const std::wstring& text) { ReportSyncError(type, code, text); };
  env.reportRetried = [this](int32_t type, int32_t code, const std::wstring& text) { ReportPassingError(type, code, text); };
  env.statEvent = [this](int32_t event, int32_t code) { statCollector_.ReportError(event, code, state_.load(), "", L""); };
  env.notice = [](const std::wstring& text) { NotifyClientText(SYNCCB_NOTICE, text.c_str()); };
  env.uploadSpeedKb = [] {
    IHttpLibrary* library = CommandManager().LibraryA();
    int speed = 0;
    if (!library || !library->GetIntOption("speed_up", &speed)) return 0;
    return speed;
  };
  env.dnsCross = [this] { return DnsCross(); };
  env.statusTick = [this] { SendStatusTick(); };
  env.downloadDone = [this](uint64_t size, uint64_t local) { statCollector_.OnDownloadDone(size, local); };
  env.uploadDone = [this](uint64_t size, uint64_t held, uint64_t zip) { statCollector_.OnUploadDone(size, held, zip); };
  env.conflict = [this](const std::wstring& ext, const std::string& reason) { statCollector_.OnConflict(ext, reason); };
  env.mobileState = [this] { return !devicesAsked_ ? 0 : hasMobileDevice_ ? 2 : 1; };
  env.blockRequested = [this](uint64_t size, const std::wstring& host, const std::wstring& further) {
    if (downSpeedTest_) downSpeedTest_->MaybeStart(size, host, further);
  };
  env.stopped = [this] { return state_.load() == kStateStop; };
  env.journal = &journal_;
  env.status = &statusCache_;
  env.events = &events_;
  transfers_ = std::make_unique<TransferQueues>(std::move(env));
  statusCache_.SetFailedSink([this](const std::wstring& path) { transfers_->AddWaitingItem(path); });
}

namespace {
// The first report after an activation was swallowed (once per process).
std::atomic<bool> g_activationTipSwallowed{false};
}  // namespace

void CLocalStoreMgr::SendLocalTips() {
  TransferQueues& q = *transfers_;
  if (q.tipsDeleted == 0 && q.tipsDownloaded == 0) return;
  if (q.tipsDownloaded > 0 && activated_ && !g_activationTipSwallowed.exchange(true)) {
    q.tipsDownloaded = 0;  // the deletions stay for the next report
    return;
  }
  LocalTipsRecord record{};
  const std::wstring& path = q.tipsDeleted > 0 ? q.lastDeletedPath : q.lastQueuedDownloadPath;
  const size_t slash = path.find_last_of(L"/\\");
  PutText(record.name, slash == std::wstring::npos ? path : path.substr(slash + 1));
  record.deleted = q.tipsDeleted;
  record.downloaded = q.tipsDownloaded;
  if (!q.comparisonDownloads.empty()) {
    TransferProgressList list;
    for (const ProgressItem& item : q.comparisonDownloads) list.Add(item);
    auto* items = static_cast<TaskItemRecord*>(std::calloc(q.comparisonDownloads.size(), sizeof(TaskItemRecord)));
    if (items) record.count = static_cast<int32_t>(list.CopyOut(items, 5, q.comparisonDownloads.size()));
    // The record is packed to 4 bytes: the pointer field may sit unaligned.
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(LocalTipsRecord, items), &items, sizeof items);
  }
  engine::WriteSyncLog(0, L"[LocalTips]: download:%d[%s], del :%d[%s]\r\n", q.tipsDownloaded, q.lastQueuedDownloadPath,
                       q.tipsDeleted, q.lastDeletedPath);
  Settings().NotifySyncClient(SYNCCB_LOCAL_TIPS, static_cast<int32_t>(sizeof record), &record);
  q.tipsDeleted = q.tipsDownloaded = 0;
}

std::wstring CLocalStoreMgr::HistoryFile() const {
  const std::wstring user = Settings().UserId();
  return user.empty() ? std::wstring() : Settings().UserFolder(user) + L"/history.dat";
}

void CLocalStoreMgr::OnRequestTaskList(int32_t kind) {
  // Not before the engine has signed in.
  const int32_t state = state_.load();
  if (state == kStateWaitLogin || state == kStateLogining) return;
  TaskListRecord record = transfers_->TaskList(kind);
  Settings().NotifySyncClient(SYNCCB_TASK_LIST, static_cast<int32_t>(sizeof record), &record);
}

void CLocalStoreMgr::ResetFinishCount() {
  transfers_->ResetFinishCount(HistoryFile());
  OnRequestTaskList(1);
}

void CLocalStoreMgr::OnPriorityTransfer(const std::wstring& localPath, bool download) {
  if (download) {
    transfers_->FastDown(localPath);
    return;
  }
  if (transfers_->FastUpload(localPath)) NotifyClientText(SYNCCB_NOTICE, L"正在上传您要优先上传的文件");
}

}  // namespace skysync
