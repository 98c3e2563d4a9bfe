// Replies of the account and share commands the client asks for (each answered with one
// callback), the device list and task information, and the server's day for the level login.
#include <cstdlib>
#include <ctime>
#include <memory>

#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

namespace {

// The server's dates are days in UTC+8, the service's time zone.
constexpr int64_t kServiceZoneSeconds = 28800;

std::wstring Cut(const std::wstring& text, size_t chars) { return text.size() > chars ? text.substr(0, chars) : text; }

template <class Record>
int Answer(int32_t code, const Record& record) {
  return Settings().NotifySyncClient(code, static_cast<int32_t>(sizeof record), &record);
}

template <class Record>
Record* ReplyOf(SyncCommand& command) {
  return dynamic_cast<Record*>(command.reply.get());
}

// The request tag the client got when it sent the command.
int32_t Tag(const SyncCommand& command) { return static_cast<int32_t>(command.sequence()); }

std::wstring Param(const SyncCommand& command, const wchar_t* name) { return command.plan().params.GetParam(name); }

// The head of a share record: request tag, error type and code, and on failure the server's
// message (199 characters) and the log line.
template <class Record>
bool FillShareHead(Record& record, const SyncCommand& command, const wchar_t* failedLine) {
  record.tag = Tag(command);
  record.errorType = command.errorType;
  record.errorNo = command.errorCode;
  if (command.errorType == kErrOk) return true;
  PutText(record.errorText, Cut(command.errorMessage, 199));
  engine::WriteSyncLog(0, failedLine, command.errorCode);
  return false;
}

}  // namespace

bool CLocalStoreMgr::DispatchAccountReply(SyncCommand& command) {
  switch (command.plan().command) {
    case kCmdActivate: OnActivate(command); return true;
    case kCmdSignIn: OnSignIn(command); return true;
    case kCmdLevelInfo: OnLevelInfo(command); return true;
    case kCmdLevelLogin:
      engine::WriteSyncLog(0, command.errorType == kErrOk ? L"[resp] LevelLogin ok\r\n" : L"[resp] LevelLogin fail\r\n");
      return true;
    case kCmdTaskReward: OnTaskReward(command); return true;
    case kCmdSendSms: OnSmsReply(command); return true;
    case kCmdCreateShare: OnShareCreate(command); return true;
    case kCmdCancelShare:
    case kCmdCancelShareNode: OnShareCancel(command); return true;
    case kCmdSharePassword: OnSharePassword(command); return true;
    case kCmdSendLink: OnSendLink(command); return true;
    case kCmdDevices: OnUserDevices(command); return true;
    case kCmdUserTask: OnTaskInfo(command); return true;
    case kCmdHashList:
      if (command.errorType != kErrOk)
        engine::WriteSyncLog(0, L"[resp] GetMD5 failed %d", command.errorCode);
      else
        engine::WriteSyncLog(0, L"[resp] GetMD5 ok");
      return true;
    default:
      return false;
  }
}

void CLocalStoreMgr::OnLevelInfo(SyncCommand& command) {
  auto* info = ReplyOf<LevelRecord>(command);
  if (command.errorType != kErrOk || !info) {
    engine::WriteSyncLog(0, L"[resp] LevelInfo Failed\r\n");
    return;
  }
  level_ = info->level;
  experience_ = info->exp;
  nextExperience_ = info->nextExp;
  engine::WriteSyncLog(0, L"[resp] Lv%d, exp %d/%d\r\n", level_, experience_, nextExperience_);
  NotifyStatus();
}

void CLocalStoreMgr::OnSignIn(SyncCommand& command) {
  SignInReply record{};
  const bool signedAlready = command.errorCode == kCodeSignedToday || command.errorCode == kCodeDrawnToday;
  record.errorType = signedAlready ? 0 : command.errorType;
  auto* award = ReplyOf<AwardRecord>(command);
  if (command.errorType == kErrOk && award) {
    record.award = award->awardSize;
    engine::WriteSyncLog(0, L"[resp] DoSign, award:%lld\r\n", static_cast<long long>(record.award));
  } else if (record.errorType != 0) {
    engine::WriteSyncLog(0, L"[DoSign] Failed\r\n");
  }
  if (record.award != 0) ProcUserRequest(kRequestHeart);
  Answer(SYNCCB_SIGN_IN, record);
}

void CLocalStoreMgr::OnSmsReply(SyncCommand& command) {
  SmsReply record{};
  record.errorType = command.errorType;
  record.errorNo = command.errorCode;
  if (command.errorType != kErrOk) {
    PutText(record.text, Cut(command.errorMessage, 511));
    engine::WriteSyncLog(0, L"[resp] Sms failed %d\r\n", command.errorCode);
  } else {
    engine::WriteSyncLog(0, L"[resp] Sms ok\r\n");
  }
  Answer(SYNCCB_SMS, record);
}

void CLocalStoreMgr::OnTaskReward(SyncCommand& command) {
  TaskRewardReply record{};
  const std::wstring taskId = Cut(Param(command, L"task_id"), 63);
  PutText(record.taskId, taskId);
  const bool taken = command.errorType == kErrLogic && command.errorCode == kCodeRewardTaken;
  record.errorType = taken ? 0 : command.errorType;
  record.errorNo = command.errorCode;
  auto* reward = ReplyOf<RewardRecord>(command);
  if (command.errorType != kErrOk) {
    PutText(record.text, Cut(command.errorMessage, 511));
    engine::WriteSyncLog(0, L"[resp] TaskReward id:%s, failed %d:%s\r\n", taskId.c_str(), command.errorCode,
                         command.errorMessage.c_str());
  } else if (reward) {
    record.reward = reward->rewardSize;
    record.rewardTo = reward->rewardToSize;
    PutText(record.text, Cut(command.errorMessage, 511));
    engine::WriteSyncLog(0, L"[resp] TaskReward id:%s, reward_to:%lld, reward:%lld, msg:%s\r\n", taskId.c_str(),
                         static_cast<long long>(record.rewardTo), static_cast<long long>(record.reward),
                         command.errorMessage.c_str());
    totalSpace_ += reward->rewardSize;
    NotifyStatus();
    ProcUserRequest(kRequestHeart);
  }
  Answer(SYNCCB_TASK_REWARD, record);
}

void CLocalStoreMgr::OnActivate(SyncCommand& command) {
  if (command.errorType == kErrLogic && command.errorCode == kCodeActivatedAlready) {
    command.errorType = kErrOk;
    command.errorCode = 0;
  }
  if (command.errorType != kErrOk) {
    engine::WriteSyncLog(0, L"[resp] active Failed\r\n");
    ReportSyncError(kErrActivation, command.errorCode, L"");
    return;
  }
  engine::WriteSyncLog(0, L"[resp] active ok\r\n");
  activated_ = true;
  state_.store(kStateWaitLogin);
  ClearTransferQueues();
  BeginLogin();
}

void CLocalStoreMgr::OnShareCreate(SyncCommand& command) {
  ShareCreateReply record{};
  auto* share = ReplyOf<ShareLinkRecord>(command);
  if (FillShareHead(record, command, L"[resp] share create failed %d\r\n") && share) {
    PutText(record.name, share->name);
    PutText(record.url, share->url);
    PutText(record.shortUrl, share->shortUrl);
    PutText(record.password, share->password);
    PutText(record.previewUrl, share->preview);
    engine::WriteSyncLog(0, L"[resp] share create %s -> %s, have_password(%d)\r\n", share->name.c_str(),
                         share->url.c_str(), share->password.empty() ? 0 : 1);
  }
  Answer(SYNCCB_SHARE_CREATED, record);
}

void CLocalStoreMgr::OnShareCancel(SyncCommand& command) {
  ShareCancelReply record{};
  std::wstring link = Param(command, L"shorturl");
  if (link.empty()) link = Param(command, L"path");
  PutText(record.shortUrl, link);
  if (FillShareHead(record, command, L"[resp] share cancel failed %d\r\n"))
    engine::WriteSyncLog(0, L"[resp] share cancel ok: %s\r\n", link.c_str());
  Answer(SYNCCB_SHARE_CANCELLED, record);
}

void CLocalStoreMgr::OnSharePassword(SyncCommand& command) {
  SharePasswordReply record{};
  const std::wstring link = Param(command, L"shorturl");
  PutText(record.shortUrl, link);
  auto* password = ReplyOf<SharePasswordRecord>(command);
  if (FillShareHead(record, command, L"[resp] share password failed %d\r\n")) {
    const std::wstring text = password ? password->password : L"";
    PutText(record.password, text);
    engine::WriteSyncLog(0, L"[resp] share password enable(%d) %s\r\n", text.empty() ? 0 : 1, link.c_str());
  }
  Answer(SYNCCB_SHARE_PASSWORD, record);
}

void CLocalStoreMgr::OnSendLink(SyncCommand& command) {
  SendLinkReply record{};
  record.tag = Tag(command);
  record.errorType = command.errorType;
  record.errorNo = command.errorCode;
  if (command.errorType != kErrOk) {
    PutText(record.text, Cut(command.errorMessage, 511));
    engine::WriteSyncLog(0, L"[resp] SendLinkToSmsOrEmail failed %d\r\n", command.errorCode);
  } else if (auto* sent = ReplyOf<SendLinkRecord>(command)) {
    record.status = sent->retStatus;
    PutText(record.text, Cut(sent->retMsg, 511));
    engine::WriteSyncLog(0, L"[resp] SendLinkToSmsOrEmail Succedd!\r\n");
  }
  Answer(SYNCCB_LINK_SENT, record);
}

void CLocalStoreMgr::OnUserDevices(SyncCommand& command) {
  auto record = std::make_unique<DeviceListReply>();
  *record = DeviceListReply{};
  record->errorType = command.errorType;
  auto* devices = ReplyOf<DeviceListRecord>(command);
  if (command.errorType != kErrOk || !devices) {
    engine::WriteSyncLog(0, L"[GetDevices] Failed");
  } else {
    *record = devices->bytes;
    record->errorType = 0;
    hasMobileDevice_ = false;
    const int32_t count = record->count < 0 ? 0 : (record->count > 256 ? 256 : record->count);
    for (int32_t i = 0; i < count; ++i) {
      std::wstring type = TextOf(record->devices[i].type);
      for (wchar_t& c : type)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
      if (type == L"android" || type == L"iphone") hasMobileDevice_ = true;
    }
  }
  Settings().NotifySyncClient(SYNCCB_DEVICES, static_cast<int32_t>(sizeof(DeviceListReply)), record.get());
}

void CLocalStoreMgr::OnTaskInfo(SyncCommand& command) {
  SignInfoReply record{};
  record.errorType = command.errorType;
  auto* info = ReplyOf<SignInfoRecord>(command);
  if (command.errorType != kErrOk || !info) {
    engine::WriteSyncLog(0, L"[GetTaskInfo] Failed");
  } else {
    record.canSign = info->isAllow;
    const std::wstring date = ServiceDate(info->currentTime);
    serverDates_[date] = date;
    engine::WriteSyncLog(0, L"[resp] GetTaskInfo can_sign:%d, server_time(GMT+8):%s, msg:%d, total_task:%lld, got_task:%lld",
                         record.canSign, date.c_str(), 0, 0LL, 0LL);
  }
  Answer(SYNCCB_SIGN_INFO, record);
}

std::wstring CLocalStoreMgr::ServiceDate(int64_t serverTime) {
  const std::time_t local = static_cast<std::time_t>(serverTime + kServiceZoneSeconds);
  std::tm parts{};
  gmtime_r(&local, &parts);
  return std::to_wstring(parts.tm_year + 1900) + L"-" + std::to_wstring(parts.tm_mon + 1) + L"-" +
         std::to_wstring(parts.tm_mday);
}

void CLocalStoreMgr::OnServerTime(int64_t serverTime) {
  if (serverTime == 0) return;
  const std::wstring date = ServiceDate(serverTime);
  if (serverDates_.count(date)) return;
  serverDates_[date] = date;
  SignInfoReply record{};
  record.canSign = 1;
  Answer(SYNCCB_SIGN_INFO, record);
  const std::time_t local = static_cast<std::time_t>(serverTime + kServiceZoneSeconds);
  std::tm parts{};
  gmtime_r(&local, &parts);
  // At midnight every client would sign in at once: spread them over ten minutes.
  const int delay = parts.tm_hour != 0 ? 5 : (std::rand() % 10) * 60 + 60;
  engine::WriteSyncLog(0, L"[resp] server_time changed to %s. delay %d second to level_login", date.c_str(), delay);
  levelLoginDelay_ = static_cast<uint32_t>(delay) * 1000u;
  levelLoginTick_ = GetTickCount();
}

void CLocalStoreMgr::RequestAccountExtras() {
  const int32_t shown = GetPublicEngineState();
  if (shown == 0 || shown == 2 || shown == 6 || shown == 7) return;
  Send(catalogue::GetLevelInfo());
  Send(catalogue::GetUserTask());
  if (!devicesAsked_) {
    devicesAsked_ = true;
    Send(catalogue::GetDevices());
  }
}

void CLocalStoreMgr::Send(SendRequest request) {
  CommandManager().Send(std::move(request), Engine().threadId.load(), RequestTick());
}

}  // namespace skysync
