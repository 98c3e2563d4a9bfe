// The login sequence and what the engine does with the account and configuration replies,
// the server's time and the token-expiry and server-protection signals.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "request/service_records.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

// Picks the unit by comparing raw bytes, before rounding: 1536 gives "1.50KB", 1023 gives "1023B"
// without decimals, and 1048575 is still below the MB step and prints "1024.00KB".
std::wstring FormatSize(uint64_t bytes) {
  wchar_t buffer[64];
  const double b = static_cast<double>(bytes);
  if (bytes >= (uint64_t(1) << 30))
    std::swprintf(buffer, 64, L"%.2fGB", b / (1 << 30));
  else if (bytes >= (uint64_t(1) << 20))
    std::swprintf(buffer, 64, L"%.2fMB", b / (1 << 20));
  else if (bytes >= 1024)
    std::swprintf(buffer, 64, L"%.2fKB", b / 1024);
  else
    std::swprintf(buffer, 64, L"%lluB", static_cast<unsigned long long>(bytes));
  return buffer;
}

// The first part decides for all three: if it is empty, the other two are dropped. Otherwise both
// commas stay even around empty parts, as in "a,,".
std::wstring Triple(const std::wstring (&parts)[3]) {
  if (parts[0].empty()) return std::wstring();
  return parts[0] + L"," + parts[1] + L"," + parts[2];
}

// The three bars are written even for empty fields, so a wholly empty group logs as "|||".
std::wstring GroupText(const HostGroup& g) {
  return g.http + L"|" + Triple(g.addr1) + L"|" + Triple(g.addr2) + L"|" + g.backup;
}

}  // namespace

// Sends no login itself. It asks for the host configuration, and a good reply reaches SendLogin
// through OnGetConfig and ApplyHostConfig. OnGetConfig applies the reply only in kStateWaitLogin,
// so the engine must be in that state when it arrives.
void CLocalStoreMgr::StartLogin() {
  if (!ValidateLoginText()) return;
  configRequestTick_ = GetTickCount();
  loginRetryArmed_ = true;
  requests_.ReqGetConfigV4(StoredLoginText());
}

// The second way to a configuration, answered in OnQueryConfig. Unlike StartLogin it leaves the
// request tick and the retry flag alone.
void CLocalStoreMgr::SendQueryConfig() {
  if (ValidateLoginText()) requests_.ReqQueryConfigV4(StoredLoginText());
}

// The move to kStateLogining comes before the request. Both configuration handlers demand
// kStateWaitLogin, so a second configuration that arrives later does not trigger another login.
void CLocalStoreMgr::SendLogin() {
  if (!ValidateLoginText()) return;
  ChangeState(kStateLogining);
  requests_.ReqLogin(StoredLoginText());
}

void CLocalStoreMgr::OnGetConfig(CmdContext* c) {
  // The record is taken out of the command because the configuration is to outlive it. On each
  // early return this unique_ptr frees it.
  std::unique_ptr<ReplyRecord> record = std::move(c->reply);
  auto* config = dynamic_cast<ConfigReply*>(record.get());
  if (c->errorType != kErrOk || !config) {
    engine::WriteSyncLog(0, L"[resp] GetConfig fail %s\r\n", c->GetResultText());
    NetErrorInfo info;
    info.method = win::WideToUtf8(c->name);
    info.host = c->result.serverIp;
    info.errorText = BuildHttpErrorText(c->task, c->result);
    HandleSyncError(kErrLoginRefused, static_cast<uint32_t>(c->errorCode), std::wstring(), &info);
    return;
  }
  // The unique_ptr gives up the object only after the cast has succeeded, and the shared_ptr on
  // the next line takes it over, so there is one owner at a time.
  record.release();
  std::shared_ptr<const ConfigReply> shared(config);
  if (state_ == kStateWaitLogin) ApplyHostConfig(shared, false);
}

// Failures here stay quiet, without even a log line, except for the "activation needed" code,
// which goes on to HandleSyncError.
void CLocalStoreMgr::OnQueryConfig(CmdContext* c) {
  std::unique_ptr<ReplyRecord> record = std::move(c->reply);
  auto* config = dynamic_cast<ConfigReply*>(record.get());
  if (c->errorType != kErrOk || !config) {
    if (c->errorType == kErrLogic && c->errorCode == kCodeActivationNeeded)
      HandleSyncError(kErrNeedActivation, kCodeActivationNeeded, std::wstring(), nullptr);
    return;
  }
  // A reply without an API host must not replace the current configuration. The same log text also
  // covers a usable reply that came in the wrong state.
  if (config->api.http.empty() || state_ != kStateWaitLogin) {
    engine::WriteSyncLog(0, L"[resp] QueryConfigV3. skip empty");
    return;
  }
  record.release();
  ApplyHostConfig(std::shared_ptr<const ConfigReply>(config), true);
}

// Common end of both configuration paths; the query flag only selects the name in the log. The
// host configuration, failure windows and API host are set before SendLogin, so the login goes out
// under the new settings.
void CLocalStoreMgr::ApplyHostConfig(std::shared_ptr<const ConfigReply> config, bool query) {
  engine::WriteSyncLog(0, L"[resp] %s api[%s]\r\nw[%s]\r\nver[%s]\r\ncomet[%s]\r\n",
                       query ? L"QueryConfigV4" : L"GetConfigV4", GroupText(config->api), GroupText(config->wapi),
                       GroupText(config->q), GroupText(config->p));
  env_.SetHostConfig(config);
  if (config->p.http.empty()) cometMode_ = 0;
  cmdMgr_.Registry().SetFailureWindows(static_cast<uint32_t>(config->dtimeout),
                                       static_cast<uint32_t>(config->ptimeout));
  if (cmdMgr_.ChooseApiHost(*config)) cmdMgr_.StartApiSpeedTest(*config);
  SendLogin();
  uploadWindow_.Clear();
  downloadWindow_.Clear();
}

void CLocalStoreMgr::OnLogin(CmdContext* c) {
  if (c->errorType == kErrOk) {
    engine::WriteSyncLog(0, L"[resp] login ok. qid:%s\r\n", win::Utf8ToWide(env_.Login().qid));
    ChangeState(kStateLoginOk);
    // Only a successful login uses up the restart mark. After a failed one it stays set, and the
    // next success requests the user info.
    if (restartMark_) {
      engine::WriteSyncLog(0, L"[Restart Sync]");
      RequestUserInfo(0);
      restartMark_ = false;
    }
    return;
  }
  engine::WriteSyncLog(0, L"[resp] Login fail %s\r\n", c->GetResultText());
  NetErrorInfo info;
  // For a refused login the method field carries the qid and user name, not the command name that
  // OnGetConfig puts there.
  info.method = env_.Login().qid + "_0_" + win::WideToUtf8(env_.userName);
  info.host = c->result.serverIp;
  HandleSyncError(kErrLoginRefused, static_cast<uint32_t>(c->errorCode), std::wstring(), &info);
}

// On failure the last good detail stays in userDetail_, which is why the log can still print its
// version.
void CLocalStoreMgr::OnUserDetail(CmdContext* c) {
  auto* detail = c->Reply<UserDetailReply>();
  if (c->errorType != kErrOk || !detail) {
    engine::WriteSyncLog(0, L"[GetUserDetail] Failed, last ver=%d\r\n", userDetail_.ver);
    HandleSyncError(kErrLoginRefused, static_cast<uint32_t>(c->errorCode), std::wstring(), nullptr);
    return;
  }
  userDetail_ = *detail;
  nodeCountAtStart_ = static_cast<uint32_t>(userDetail_.count_node);
  nodeCount_ = 0;
  // Works on the stored copy by reference, so the corrected sizes are what userDetail_ keeps.
  ApplyUserSpace(userDetail_);
  engine::WriteSyncLog(0, L"[resp] user detail. ver %d, node_count %d, last_login_ip:%s\r\n", userDetail_.ver,
                       userDetail_.count_node, userDetail_.last_login_ip);
  // The cloud tree is requested only while no download is queued.
  if ((state_ == kStateLoginOk || state_ == kStateCheckCloud) && downloads_.empty()) {
    engine::WriteSyncLog(0, L"local ver:%u, server ver:%u, begin CompareCloud\r\n", journal_.GetVersion(),
                         static_cast<uint32_t>(userDetail_.ver));
    parts_->RequestCloudTree();
  }
  // Only in kStateOk is the journal moved straight to the server's version. In the two states
  // above it is left as it is here.
  if (state_ == kStateOk && journal_.GetVersion() != static_cast<uint32_t>(userDetail_.ver)) {
    engine::WriteSyncLog(0, L"DB update to ver:%u\r\n", static_cast<uint32_t>(userDetail_.ver));
    journal_.SetVersion(static_cast<uint32_t>(userDetail_.ver));
  }
  NotifyClientText(CLOUDMSG_STATUS);
  RequestLevelAndTasks();
}

// Corrects and applies the sizes in the reply itself. userDetail_, the node counts and the journal
// version stay untouched, and no tree is requested.
void CLocalStoreMgr::OnUserSpaceOnly(CmdContext* c) {
  auto* detail = c->Reply<UserDetailReply>();
  if (c->errorType != kErrOk || !detail) {
    engine::WriteSyncLog(0, L"[GetUserDetail] Failed, last ver=%d\r\n", userDetail_.ver);
    HandleSyncError(kErrLoginRefused, static_cast<uint32_t>(c->errorCode), std::wstring(), nullptr);
    return;
  }
  ApplyUserSpace(*detail);
}

void CLocalStoreMgr::ApplyUserSpace(UserDetailReply& d) {
  // A limit of 0 falls back to the setting in MB: the default 5120 gives 5368709120 bytes. If the
  // setting is 0 too, the limit becomes 1024 * 2^32 = 4398046511104 bytes (4 TB).
  if (d.max_file_size == 0) {
    d.max_file_size = settings_.maxFileMb * 1048576;
    if (d.max_file_size == 0) d.max_file_size = int64_t(1024) << 32;
  }
  // Must come before the unsigned casts below, where -1 would turn into 18446744073709551615. The
  // journal's own total stands in for the bad value.
  if (d.used_size < 0) {
    engine::WriteSyncLog(0, L"[resp] user detail. server return bad value: used_size=%I64d\r\n", d.used_size);
    d.used_size = static_cast<int64_t>(journal_.GetTotalSize());
  }
  engine::WriteSyncLog(0, L"[resp] user space %s / %s, max_single_file %uMB\r\n",
                       FormatSize(static_cast<uint64_t>(d.used_size)), FormatSize(static_cast<uint64_t>(d.total_size)),
                       static_cast<uint32_t>(d.max_file_size / 1048576));
  maxFileSize_ = static_cast<uint64_t>(d.max_file_size);
  usedSize_ = static_cast<uint64_t>(d.used_size);
  totalSize_ = static_cast<uint64_t>(d.total_size);
  certified_ = static_cast<uint32_t>(d.is_certified_user);
  // UserSettings drops these writes while no user is set.
  settings_.user.Set(L"total_size", d.total_size);
  settings_.user.Set(L"used_size", d.used_size);
  NotifyClientText(CLOUDMSG_STATUS);
}

void CLocalStoreMgr::OnActive(CmdContext* c) {
  // An account that was activated before counts as success and goes on to log in.
  const bool ok = c->errorType == kErrOk || (c->errorType == kErrLogic && c->errorCode == kCodeActivatedAlready);
  if (!ok) {
    engine::WriteSyncLog(0, L"[resp] active Failed\r\n");
    HandleSyncError(kErrActivation, static_cast<uint32_t>(c->errorCode), std::wstring(), nullptr);
    return;
  }
  engine::WriteSyncLog(0, L"[resp] active ok\r\n");
  // The state is set first because OnGetConfig ignores replies outside kStateWaitLogin. The cancel
  // precedes StartLogin, so it cannot hit the configuration request sent there.
  state_ = kStateWaitLogin;
  CancelAllTasks();
  StartLogin();
}

void CLocalStoreMgr::OnLevelLogin(CmdContext* c) {
  engine::WriteSyncLog(0, c->errorType == kErrOk ? L"[resp] LevelLogin ok\r\n" : L"[resp] LevelLogin fail\r\n");
}

// Status 200 alone is not enough: a body that failed to parse as XML also fails the test. The
// result is 1 for passed and 2 for failed; a failure leaves useHttps as it was.
void CLocalStoreMgr::OnHttpsTest(CmdContext* c) {
  if (c->result.httpStatus == 200 && c->errorCode != kCodeCorruptXml) {
    httpsTestResult_ = 1;
    engine::WriteSyncLog(0, L"[HttpsTest] sucess.\r\n");
    if (!env_.useHttps) env_.useHttps = 1;
    return;
  }
  httpsTestResult_ = 2;
  engine::WriteSyncLog(0, L"[HttpsTest] Error. HttpCode=%d, ErrCode=%d\r\n", c->result.httpStatus,
                       c->result.transportError);
}

void CLocalStoreMgr::OnDevices(CmdContext* c) {
  // The record has a field at offset 133136, so it is built on the heap instead of taking that
  // much stack.
  auto record = std::make_unique<DeviceListRecord>();
  auto* devices = c->Reply<DeviceListReply>();
  if (c->errorType == kErrOk && devices) {
    std::memcpy(record->bytes, devices->bytes, DeviceListRecord::kSize);
    // Both fields are written after the copy, which covers the whole record and would overwrite
    // them.
    record->PutU32(0, 0);
    record->PutU32(133136, 30);
  } else {
    engine::WriteSyncLog(0, L"[GetDevices] Failed\r\n");
    // A command that ended well but brought no device list is reported as kErrServerData, so the
    // client does not read it as success.
    record->PutU32(0, static_cast<uint32_t>(c->errorType != kErrOk ? c->errorType : kErrServerData));
  }
  client_.Notify(CLOUDMSG_DEVICES, DeviceListRecord::kSize, record->bytes);
}

void CLocalStoreMgr::OnTaskInfo(CmdContext* c) {
  UserTaskRecord record;
  auto* state = c->Reply<SignStateReply>();
  if (c->errorType == kErrOk && state) {
    record.PutU32(4, static_cast<uint32_t>(state->is_allow));
    // Adding 28800 seconds (8 hours) before gmtime_r gives GMT+8 whatever the machine's time zone:
    // 16:30 UTC becomes 00:30 of the next day.
    const time_t shifted = static_cast<time_t>(static_cast<uint32_t>(state->current_time)) + 28800;
    struct tm t {};
    gmtime_r(&shifted, &t);
    wchar_t date[32], stamp[64];
    std::swprintf(date, 32, L"%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    std::swprintf(stamp, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    // The key has no leading zeros and must match the format in OnServerTime. Once the day is
    // entered here, OnServerTime no longer announces it.
    serverDays_[date] = stamp;
    engine::WriteSyncLog(0, L"[resp] GetTaskInfo can_sign:%d, server_time(GMT+8):%s, total_task:%I64d, got_task:%I64d\r\n",
                         state->is_allow, stamp, int64_t(0), int64_t(0));
  } else {
    record.PutU32(0, static_cast<uint32_t>(c->errorType != kErrOk ? c->errorType : kErrServerData));
    engine::WriteSyncLog(0, L"[GetTaskInfo] Failed\r\n");
  }
  client_.Notify(CLOUDMSG_USER_TASK, UserTaskRecord::kSize, record.bytes);
}

void CLocalStoreMgr::OnSign(CmdContext* c) {
  SignResultRecord record;
  auto* award = c->Reply<SignAwardReply>();
  if (c->errorType == kErrOk && award) {
    record.PutU64(4, static_cast<uint64_t>(award->award_size));
    engine::WriteSyncLog(0, L"[resp] DoSign, award:%I64d\r\n", award->award_size);
  } else {
    // Already signed in today counts as no error.
    const bool signedBefore = c->errorType == kErrLogic && (c->errorCode == kCodeSignedToday || c->errorCode == kCodeDrawnToday);
    // A repeated sign-in reports error 0 but writes no award, since the award is set only in the
    // branch above.
    record.PutU32(0, signedBefore ? 0u : static_cast<uint32_t>(c->errorType != kErrOk ? c->errorType : kErrServerData));
    engine::WriteSyncLog(0, L"[DoSign] Failed\r\n");
  }
  client_.Notify(CLOUDMSG_SIGN_RESULT, SignResultRecord::kSize, record.bytes);
}

// A failed reply keeps the previous level figures and sends the client nothing.
void CLocalStoreMgr::OnLevelInfo(CmdContext* c) {
  auto* level = c->Reply<LevelReply>();
  if (c->errorType != kErrOk || !level) {
    engine::WriteSyncLog(0, L"[resp] LevelInfo Failed\r\n");
    return;
  }
  level_ = static_cast<uint32_t>(level->level);
  experience_ = static_cast<uint32_t>(level->exp);
  nextExperience_ = static_cast<uint32_t>(level->nextexp);
  engine::WriteSyncLog(0, L"[resp] Lv%d, exp %d/%d\r\n", level->level, level->exp, level->nextexp);
  NotifyClientText(CLOUDMSG_STATUS);
}

// Acts once per GMT+8 day, on the first server time seen for it: tells the client, then arms the
// delayed level login. A time of 0 is ignored.
void CLocalStoreMgr::OnServerTime(uint32_t serverTime) {
  if (serverTime == 0) return;
  const time_t shifted = static_cast<time_t>(serverTime) + 28800;
  struct tm t {};
  gmtime_r(&shifted, &t);
  wchar_t date[32], stamp[64];
  std::swprintf(date, 32, L"%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  if (serverDays_.count(date)) return;
  std::swprintf(stamp, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  serverDays_[date] = stamp;
  UserTaskRecord record;
  record.PutU32(0, 0);
  // Offset 4 is where OnTaskInfo puts is_allow, so the new day is announced as open for sign-in.
  record.PutU32(4, 1);
  client_.Notify(CLOUDMSG_USER_TASK, UserTaskRecord::kSize, record.bytes);
  // In the first hour of the day the delay is a random 60 to 600 seconds in whole minutes, which
  // spreads clients that pass midnight together. At other hours it is 5 seconds.
  const int delay = t.tm_hour == 0 ? 60 * (std::rand() % 10 + 1) : 5;
  engine::WriteSyncLog(0, L"[resp] server_time changed to %s. delay %d second to level_login\r\n", stamp, delay);
  const uint32_t now = GetTickCount();
  // The delay is stored in milliseconds (5 becomes 5000), and a tick count of 0 is replaced by 1,
  // so the start tick is never 0.
  levelLoginTimer_ = {static_cast<uint32_t>(delay) * 1000, now == 0 ? 1 : now};
}

// The first five calls return at once; the sixth blocks for up to a minute and resets the count,
// so the next five are free again.
void CLocalStoreMgr::ProtectServerWait() {
  if (++protectWaitCount_ <= 5) return;
  engine::WriteSyncLog(0, L"[resp] ProtectServer wait %d s\r\n", 60);
  // A minute without this thread's wait: the library's worker drives the other transfers
  // meanwhile (this thread takes them back at its next wait).
  cmdMgr_.HandBackFirstLibrary();
  // Waiting in one-second slices on the stop event lets a stop end the minute early.
  for (int i = 0; i < 60; ++i) {
    if (IsStopEvent()) break;
    WaitForSingleObject(stopEvent_.Handle(), 1000);
  }
  protectWaitCount_ = 0;
}

// The wait comes first, so a token that keeps expiring cannot cause an unbroken run of logins.
// Both state fields are then reset, leaving no earlier state in prevState_ when the sync restarts.
void CLocalStoreMgr::OnTokenExpired() {
  engine::WriteSyncLog(0, L"[resp] token expired... relogin\r\n");
  ProtectServerWait();
  state_ = prevState_ = kStateWaitLogin;
  DrainCommandEvents(true);
  RestartSync();
}

}  // namespace skyapi
