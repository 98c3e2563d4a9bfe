// The reply dispatch of finished commands and the replies of the login, the service
// configuration and the user details.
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

// With no single-file limit from the account nor from the settings: 4 TiB.
constexpr int64_t kUnlimitedFileSize = 4398046511104LL;

bool IsTransferCommand(int32_t type) { return (type >= 30 && type <= 32) || (type >= 40 && type <= 45); }

// The commands still handled while syncing is stopped: account and share requests of the
// client.
bool RunsWhileStopped(int32_t type) {
  switch (type) {
    case 13: case 60: case 61: case 62: case 71: case 72: case 90: case 94: return true;
    default: return false;
  }
}

std::wstring Triple(const AddressTriple& t) { return t.a.empty() ? L"" : t.a + L"," + t.b + L"," + t.c; }

}  // namespace

void CLocalStoreMgr::DispatchCommandReply(std::unique_ptr<SyncCommand> command) {
  if (!command) return;
  SyncCmdMgr& manager = CommandManager();
  manager.HandleResult(*command);
  ReportCommandStat(*command);
  const int32_t type = command->plan().command;
  if (type == kCmdClientTask) return;
  if (OnNetworkTestReply(*command)) return;
  // The protection answer to a transfer goes to the task that sent it: the task asks again
  // or ends (held back here, the task would wait for good).
  if (command->errorCode == kCodeCorruptXml && IsTransferCommand(type)) {
    transfers_->DispatchReply(*command);
    return;
  }
  if (command->errorCode == kCodeCorruptXml) {
    statCollector_.ReportError(kStatProtectServer, 0, state_.load(), win::WideToUtf8(command->plan().method), L"");
    ProtectServerWait();
    if (manager.Resend(*command, ThreadId(), RequestTick())) {
      command.release();  // the manager holds it again under its sequence
      return;
    }
  }
  if (state_.load() == kStateStop && !RunsWhileStopped(type)) return;
  if (command->errorType == kErrLogic) {
    switch (command->errorCode) {
      case kCodeNotActivated:
        Send(catalogue::Activate(StoredLogin()));
        return;
      case kCodeClientTooOld:
        ReportSyncError(kErrClientTooOld, 0, L"");
        return;
      case kCodeWrongPassword:
        ReportSyncError(kErrPassword, 0, L"");
        return;
      case kCodeServerMessage:
        ReportSyncError(kErrServerMessage, 0, command->errorMessage);
        // A change event's request ends its event as failed.
        if (changes_->OnEventReply(*command)) OnTimerStep();
        return;
      default:
        break;
    }
  }
  if (command->errorCode == kCodeTokenExpired && type != kCmdGetConfig && type != kCmdLogin &&
      type != kCmdQueryConfig) {
    OnTokenExpired();
    return;
  }
  switch (type) {
    case kCmdGetConfig: OnConfig(*command, false); return;
    case kCmdQueryConfig: OnConfig(*command, true); return;
    case kCmdLogin: OnLogin(*command); return;
    case kCmdUserDetail: OnUserDetail(*command); return;
    case kCmdUserSpace:
      if (command->errorType != kErrOk) {
        engine::WriteSyncLog(0, L"[GetUserDetail] Failed, last ver=%d", static_cast<int>(cloudVersion_));
        ReportSyncError(kErrLoginRefused, command->errorCode, L"");
      } else if (auto* detail = dynamic_cast<UserDetailRecord*>(command->reply.get())) {
        ApplyUserSpace(*detail);
      }
      return;
    case kCmdGetVersion: OnGetVersion(*command); return;
    case kCmdDownloadInfo: case kCmdMetaInfo: case kCmdDownloadBlock:
    case kCmdUploadAddr: case kCmdUploadRequest: case kCmdUploadBlock: case kCmdUploadCommit: case kCmdAddFile:
    case kCmdUploadFile:
      transfers_->DispatchReply(*command);
      return;
    case 50:
    case 51:
      if (command->errorType == kErrOk) ++cloudVersion_;
      return;
    case kCmdGetDirList: OnNodeList(*command); return;
    case kCmdCreateDir: case kCmdDelete: case kCmdRename: case kCmdMove:
      changes_->OnEventReply(*command);
      OnTimerStep();
      return;
    case kCmdHttpsTest: OnHttpsTest(*command); return;
    case kCmdGetBgsp: OnGetBgsp(*command); return;
    case kCmdGlobalNodes: OnGetGlobalNodes(*command); return;
    case kCmdIncrGlobal: OnGetIncrGlobal(*command); return;
    default:
      if (DispatchAccountReply(*command)) return;
      engine::WriteSyncLog(0, L"[resp] %s dropped\r\n", FormatCommandError(*command).c_str());
      return;
  }
}

void CLocalStoreMgr::OnConfig(SyncCommand& command, bool query) {
  const wchar_t* name = query ? L"QueryConfig" : L"GetConfig";
  auto* config = dynamic_cast<ServiceConfigRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !config) {
    (query ? queryConfigFailed_ : getConfigFailed_) = true;
    if (getConfigFailed_ && queryConfigFailed_) ReportSyncError(kErrLoginRefused, command.errorCode, L"");
    engine::WriteSyncLog(0, L"[resp] %s fail %s", name, FormatCommandError(command).c_str());
    return;
  }
  if (query && (config->api.host.empty() || state_.load() != kStateWaitLogin)) {
    engine::WriteSyncLog(0, L"[resp] QueryConfigV3. skip empty");
    return;
  }
  if (state_.load() != kStateWaitLogin) return;
  engine::WriteSyncLog(0, L"[resp] %s api[%s|%s|%s|%s]\r\nw[%s|%s|%s|%s]\r\nver[%s|%s|%s|%s]\r\ncomet[%s|%s|%s|%s]\r\n",
                       query ? L"QueryConfigV4" : L"GetConfigV4", config->api.host, Triple(config->api.first),
                       Triple(config->api.second), config->api.backup, config->wapi.host, Triple(config->wapi.first),
                       Triple(config->wapi.second), config->wapi.backup, config->q.host, Triple(config->q.first),
                       Triple(config->q.second), config->q.backup, config->p.host, Triple(config->p.first),
                       Triple(config->p.second), config->p.backup);
  Settings().SetServiceHost(L"api", config->api.host);
  Settings().SetServiceHost(L"wapi", config->wapi.host);
  Settings().SetServiceHost(L"q", config->q.host);
  Settings().SetServiceHost(L"p", config->p.host);
  CommandManager().UpdateSession([config](SenderSession& session) { session.config = *config; });
  // How long a failed address (a proxy address) is tried last.
  CommandManager().registry.SetFailureWindows(static_cast<uint32_t>(config->dtimeout),
                                              static_cast<uint32_t>(config->ptimeout));
  ChooseApiRoute(*config);
  if (config->p.host.empty()) usePush_ = false;
  RequestLogin();
}

void CLocalStoreMgr::OnLogin(SyncCommand& command) {
  auto* login = dynamic_cast<LoginRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !login) {
    engine::WriteSyncLog(0, L"[resp] Login fail %s", FormatCommandError(command).c_str());
    ReportSyncError(kErrLoginRefused, command.errorCode, L"");
    return;
  }
  // The token never reaches the log.
  engine::WriteSyncLog(0, L"[resp] login ok. qid:%s, token:%s", win::Utf8ToWide(login->qid), L"******");
  Settings().SetToken(login->token);
  CommandManager().UpdateSession([login](SenderSession& session) {
    session.token = login->token;
    session.key = login->key;
    session.iv = login->iv;
  });
  RequestUserDetail();
}

void CLocalStoreMgr::OnHttpsTest(SyncCommand& command) {
  if (command.result().httpStatus != 200 || command.errorCode == kCodeCorruptXml) {
    engine::WriteSyncLog(0, L"[HttpsTest] Error. %s", FormatCommandError(command).c_str());
    if (getConfigFailed_ && queryConfigFailed_ && state_.load() == kStateWaitLogin)
      ReportSyncError(kErrLoginRefused, command.errorCode, L"");
    return;
  }
  engine::WriteSyncLog(0, L"[HttpsTest] sucess.");
  CommandManager().UpdateSession([](SenderSession& session) { session.useHttps = true; });
}

void CLocalStoreMgr::ApplyUserSpace(const UserDetailRecord& detail) {
  int64_t maxFile = detail.maxFileSize;
  if (maxFile == 0) maxFile = Settings().Tuning().maxFileMb * 1048576;
  if (maxFile == 0) maxFile = kUnlimitedFileSize;
  int64_t used = detail.usedSize;
  if (used < 0) {
    engine::WriteSyncLog(0, L"[resp] user detail. server return bad value: used_size=%lld",
                         static_cast<long long>(used));
    used = static_cast<int64_t>(journal_.GetTotalSize());
  }
  engine::WriteSyncLog(0, L"[resp] user space %s / %s, max_single_file %uMB", FormatSizeText(used).c_str(),
                       FormatSizeText(detail.totalSize).c_str(), static_cast<unsigned>(maxFile >> 20));
  maxFileSize_ = maxFile;
  usedSpace_ = used;
  totalSpace_ = detail.totalSize;
  if (Settings().HasUser()) {
    Settings().SetUserInt64(L"total_size", totalSpace_);
    Settings().SetUserInt64(L"used_size", usedSpace_);
  }
  NotifyStatus();
}

void CLocalStoreMgr::OnUserDetail(SyncCommand& command) {
  if (command.errorType != kErrOk) {
    engine::WriteSyncLog(0, L"[GetUserDetail] Failed, last ver=%d", static_cast<int>(cloudVersion_));
    ReportSyncError(kErrLoginRefused, command.errorCode, L"");
    return;
  }
  auto* detail = dynamic_cast<UserDetailRecord*>(command.reply.get());
  if (!detail) return;
  const bool first = lastLoginIp_.empty();
  lastLoginIp_ = detail->lastLoginIp;
  cloudVersion_ = static_cast<uint32_t>(detail->ver);
  ApplyUserSpace(*detail);
  engine::WriteSyncLog(0, L"[resp] user detail. ver %d, last_login_ip:%s", detail->ver, detail->lastLoginIp);
  if (first) {
    const std::wstring folder = Settings().UserFolder(Settings().UserId());
    journalPath_ = folder + L"/filecache.db";
    engine::WriteSyncLog(0, L"init db");
    if (journal_.Open(journalPath_) != 1) return;
    SetEngineState(kStateLoginOk);
    Settings().NotifySyncClient(SYNCCB_USER_DETAIL_FAILED, 0, nullptr);
  } else {
    engine::WriteSyncLog(0, L"local ver:%u, server ver:%u, begin CompareCloud", journal_.GetVersion(), cloudVersion_);
    SetEngineState(kStateCheckCloud);
    ReqGetAllNodes();
  }
  if (state_.load() == kStateOk && cloudVersion_ != journal_.GetVersion()) {
    engine::WriteSyncLog(0, L"DB update to ver:%u", cloudVersion_);
    journal_.SetVersion(cloudVersion_);
  }
  RequestAccountExtras();
}

void CLocalStoreMgr::OnGetVersion(SyncCommand& command) {
  lastVersionTick_ = GetTickCount();
  if (command.errorType == kErrOk) {
    gotVersion_ = true;
    plainVersionSucceeded_ = true;
    auto* version = dynamic_cast<VersionReplyRecord*>(command.reply.get());
    if (state_.load() != kStateOk || !version) {
      engine::WriteSyncLog(0, L"stat=%d, getVersion skip", state_.load());
      return;
    }
    const uint32_t ver = static_cast<uint32_t>(version->ver);
    if (ver == cloudVersion_) {
      engine::WriteSyncLog(engine::kLogCheckVer, L"[resp] getVersion %u, local %u", ver, cloudVersion_);
    } else {
      engine::WriteSyncLog(0, L"[resp] getVersion %u, local %u", ver, cloudVersion_);
      if (ver > cloudVersion_) {
        cloudVersion_ = ver;
        SetEngineState(kStateCheckCloud);
        engine::WriteSyncLog(0, L"begin CompareCloud");
        RequestUserDetail();
      } else if (usePush_) {
        engine::WriteSyncLog(0, L"GetVersionV2 failed,Change To GetVersion rand 1m59s.\r\n ");
        lastVersionTick_ += static_cast<uint32_t>(std::rand() % 59) * 100u;
        usePush_ = false;
      }
    }
    OnServerTime(version->serverTime);
  }
  if (usePush_) pushCheckTick_ = GetTickCount();
}

}  // namespace skysync
