// The engine's intake of finished commands and block progress, and the routing of each
// reply through the rules every command shares to the handler of its command.
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "request/command_table.h"
#include "win/time.h"

namespace skyapi {

namespace {

bool IsTransferCommand(int command) {
  return (command >= kCmdDownloadInfo && command <= kCmdDownloadBlock) ||
         (command >= kCmdUploadAddr && command <= kCmdUploadFile);
}

bool IsDownloadReply(int c) {
  return c == kCmdDownloadInfo || c == kCmdMetaInfo || c == kCmdDownloadBlock || c == kCmdGroupDownloadInfo ||
         c == kCmdSafeBoxDownloadInfo;
}

bool IsUploadReply(int c) {
  return (c >= kCmdUploadAddr && c <= kCmdUploadFile) || c == kCmdGroupUploadAddr || c == kCmdGroupAddFile ||
         c == kCmdSafeBoxUploadAddr || c == kCmdSafeBoxAddFile;
}

// Replies still handled while the engine is stopped.
bool HandledWhileStopped(const CmdContext& c) {
  return c.command == kCmdGetNodeListPaged || c.command == kCmdUserDevices || c.hostKind == kHostWapi ||
         c.hostKind == kHostW || (c.command >= kCmdVideoPlayUrl && c.command <= kCmdSafeBoxVideoUrl);
}

}  // namespace

void CLocalStoreMgr::DrainCommandEvents(bool discard) {
  const uint32_t start = GetTickCount();
  BlockProgressRecord record;
  while (progress_.Pop(record))
    if (!discard && !IsStopEvent()) DeliverBlockProgress(record);
  uint32_t sequence = 0;
  while (finished_.Pop(sequence)) {
    // The engine owns the context from here; thrown away unrouted, or routed, it is freed
    // at the end of the turn.
    std::unique_ptr<CmdContext> context = cmdMgr_.TakeCommand(sequence);
    if (!context || discard) continue;
    RouteReply(context.get());
    context.reset();
    if (GetTickCount() - start > 1000) break;
  }
}

void CLocalStoreMgr::DeliverBlockProgress(const BlockProgressRecord& record) {
  if (record.command == kCmdDownloadBlock) {
    parts_->OnBlockProgress(record.command, record.sequence, record.bytesDone);
    downloadWindow_.Add(record.figure);
  } else if (record.command == kCmdUploadBlock || record.command == kCmdUploadFile) {
    parts_->OnBlockProgress(record.command, record.sequence, record.bytesDone);
    uploadWindow_.Add(record.figure);
  }
}

void CLocalStoreMgr::RouteReply(CmdContext* c) {
  if (!c) return;
  // A command a window waits for, caught by the cancel of what was left at the end of a run,
  // goes out again; while the engine stops, or when it carried its own address (a group's play
  // address), it goes on as a failed command and its window hears of the failure.
  if (c->result.transportError == kHttpErrorCancelled && AWindowWaitsFor(c->command) && c->hostKind != kHostGiven &&
      state_ != kStateStop && !stopRequested_) {
    engine::WriteSyncLog(0, L"[req] %s cancelled with the run's requests, sent again\r\n", c->name);
    c->result.noResend = 0;
    if (cmdMgr_.ResendCommand(c)) return;
  }
  cmdMgr_.CheckReply(c);
  {
    cloudreq::CommandStat stat;
    stat.command = c->command;
    stat.elapsedMs = static_cast<int32_t>(GetTickCount() - c->created);
    int down = 0, up = 0;
    if (IHttpLibrary* library = cmdMgr_.Bound() ? cmdMgr_.FirstLibrary() : nullptr) {
      library->GetIntOption("speed_down", &down);
      library->GetIntOption("speed_up", &up);
    }
    stat.speedDown = static_cast<uint32_t>(down);
    stat.speedUp = static_cast<uint32_t>(up);
    statCollector_.OnCommand(stat, c->name);
  }
  if (c->command == kCmdClientTask) return;

  if (c->errorCode == kCodeCorruptXml) {
    // Server protection. A transfer reply that no running change belongs to is dropped.
    if (IsTransferCommand(c->command) && parts_->DropProtectedTransfer(c->sequence)) return;
    stats_.Count(42, 0, state_, nullptr);
    if (c->retryLimit != 0) {
      ProtectServerWait();
      // Commands that carry their own address cannot be sent again without it; they go on
      // to their owners as failures.
      if (c->hostKind != kHostGiven && cmdMgr_.ResendCommand(c)) return;
    }
  }

  if (state_ == kStateStop && !HandledWhileStopped(*c)) return;

  if (c->errorType == kErrLogic) {
    switch (c->errorCode) {
      case kCodeNotActivated: HandleSyncError(kErrNeedActivation, 0, std::wstring(), nullptr); return;
      case kCodeClientTooOld: HandleSyncError(kErrClientTooOld, 0, std::wstring(), nullptr); return;
      case kCodeWrongPassword: HandleSyncError(kErrPassword, 0, std::wstring(), nullptr); return;
      case kCodeServerMessage:
        ++refusedOperations_;
        HandleSyncError(kErrServerMessage, 0, c->errorMessage, nullptr);
        return;
      case kCodeTooManyFiles: HandleSyncError(kErrLogic, kCodeTooManyFiles, std::wstring(), nullptr); return;
      case kCodeTokenExpired:
        if (c->command != kCmdGetConfigV4 && c->command != kCmdLogin && c->command != kCmdQueryConfigV4) {
          OnTokenExpired();
          return;
        }
        break;
      default: break;
    }
  }

  HandleReply(c);
}

void CLocalStoreMgr::HandleReply(CmdContext* c) {
  int down = 0, up = 0;
  if (IHttpLibrary* library = cmdMgr_.Bound() ? cmdMgr_.FirstLibrary() : nullptr) {
    library->GetIntOption("speed_down", &down);
    library->GetIntOption("speed_up", &up);
  }
  switch (c->command) {
    case kCmdGetConfigV4: OnGetConfig(c); return;
    case kCmdQueryConfigV4: OnQueryConfig(c); return;
    case kCmdLogin: OnLogin(c); return;
    case kCmdUserDetail: OnUserDetail(c); return;
    case kCmdUserSpace: OnUserSpaceOnly(c); return;
    case kCmdActive: OnActive(c); return;
    case kCmdLevelLogin: OnLevelLogin(c); return;
    case kCmdHttpsTest: OnHttpsTest(c); return;
    case kCmdUserDevices: OnDevices(c); return;
    case kCmdTaskInfo: OnTaskInfo(c); return;
    case kCmdSignIn: OnSign(c); return;
    case kCmdLevelInfo: OnLevelInfo(c); return;
    case kCmdDirectTest: directTest_.OnDirectTestReply(c->result.httpStatus, c->errorType); return;
    case kCmdProxyTest: directTest_.OnProxyTestReply(c->result.httpStatus, c->errorType); return;
    case kCmdGetVersion:
    case kCmdGetBgsp:
    case kCmdGlobalNodes:
    case kCmdIncrGlobal: parts_->OnTreeReply(c); return;
    default: break;
  }
  if (c->command >= kCmdCreateDir && c->command <= kCmdCopyFile) {
    parts_->OnFileOperationReply(c);
  } else if (IsDownloadReply(c->command)) {
    if (IsStopEvent()) return;
    if (!parts_->OnTransferReply(c))
      engine::WriteSyncLog(0, L"[orphan] %s %s\r\n", c->Describe(), c->GetResultText());
    if (c->command == kCmdMetaInfo || c->command == kCmdDownloadBlock) downloadWindow_.Add(static_cast<uint32_t>(down));
  } else if (IsUploadReply(c->command)) {
    if (IsStopEvent()) return;
    if (!parts_->OnTransferReply(c))
      engine::WriteSyncLog(0, L"[orphan] %s %s\r\n", c->Describe(), c->GetResultText());
    PostMessage(WM_TIMER_MSG);
    if (c->command == kCmdUploadRequest || c->command == kCmdUploadBlock || c->command == kCmdUploadFile)
      uploadWindow_.Add(static_cast<uint32_t>(up));
  } else {
    parts_->OnServiceReply(c);
  }
}

}  // namespace skyapi
