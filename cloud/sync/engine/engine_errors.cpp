// The engine's one error report, the status record it feeds, and the journal's self-repair.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/base/util.h"
#include "win/text.h"
#include "win/time.h"
#include "win/fs_path.h"

namespace skysync {

namespace {

constexpr size_t kErrorTextChars = 2047;
// A second corruption this soon after a rebuild is not rebuilt again: the user gets the
// journal error instead, so that a journal that keeps failing does not loop.
constexpr int64_t kRebuildQuietSeconds = 12 * 3600;

std::wstring Format(const wchar_t* format, int value) {
  wchar_t buffer[256];
  std::swprintf(buffer, 256, format, value);
  return buffer;
}

std::wstring Cut(std::wstring text) {
  if (text.size() > kErrorTextChars) text.resize(kErrorTextChars);
  return text;
}

bool NetworkIsDown() {
  IHttpLibrary* library = CommandManager().LibraryA();
  int connected = 1;
  return library && library->GetIntOption("network_connect", &connected) && connected == 0;
}

}  // namespace

std::wstring EscapeAmpersands(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == L'&') {
      out += L"&&";
      ++i;
    } else {
      out += L"&&&";
    }
  }
  return out;
}

ErrorText CriticalErrorText(int32_t type, int32_t code, const std::wstring& argument, int64_t maxFileSize) {
  switch (type) {
    case kErrLogic:
      switch (code) {
        case kCodeNotFound: return {L"错误3001: 文件不存在"};
        case kCodeParentNotFound: return {L"错误3004: 上一级文件夹不存在"};
        case kCodeNameExists: return {L"错误3005: 同名文件已存在"};
        case kCodeNameTooLong: return {L"错误3021: 文件名太长"};
        case kCodeFileTooLarge: return {L"文件太大不能上传，超过您帐号的 " + FormatSizeText(maxFileSize) + L" 限制"};
        case kCodeTooManyFiles: return {L"文件个数超限，部分文件没有上传，请删除或压缩一些文件再试", true, false};
        default: return {Format(L"错误%d", code)};
      }
    case kErrCloudFull: return {L"您的云盘空间不足，无法上传"};
    case kErrActivation: return {L"需要邀请码才能使用", false};
    case kErrClientTooOld: return {L"请升级到最新版本", false};
    case kErrLoginRefused:
      if (code == kCodeIpUsersExceeded) return {L"登录失败(本IP注册用户超限)", false};
      if (code == kCodeNoValidReply) return {L"登录失败，请检查您的网络", false};
      return {Format(L"登录失败(%d)", code), false};
    case kErrServerMessage: return {argument, true, false};
    case kErrPassword: return {L"密码错误", false};
    case kErrServerProtocol: return {L"服务器返回信息无法识别，请检查您的网络环境"};
    case kErrServerData: return {L"下载数据不完整，请检查您的杀毒软件是否拦截"};
    case kErrDiskFull: return {L"磁盘空间不足"};
    case kErrDiskWrite: return {L"磁盘写入失败"};
    case kErrDiskDir: return {L"文件夹创建失败"};
    case kErrFileUsing: return {L"文件被占用中，无法更新"};
    case kErrPausedAtEnd: return {L"下载完成时暂停同步", false};
    case kErrJournal: return {L"无法读取数据库文件，建议您重新安装云盘"};
    default: {
      std::wstring text = Format(L"错误%d", type);
      if (code != 0) text += Format(L"(%d)", code);
      return {text};
    }
  }
}

void CLocalStoreMgr::ReportSyncError(int32_t type, int32_t code, const std::wstring& text,
                                     const std::wstring& request) {
  if (type == kErrOk) {
    const bool changed = normal_.type != 0 || normal_.code != 0;
    normal_ = {};
    if (changed) NotifyStatus();
    return;
  }
  if (type == kErrNetwork || type == kErrServer) {
    std::wstring shown;
    if (type == kErrServer) {
      shown = code == 404 ? Format(L"网络异常(%d) 请检查你的网络", code) : Format(L"服务不可用(%d) 重试中", code);
    } else if (code == 12007) {
      shown = L"无法解析服务器域名 重试中";
    } else if (CommandManager().Session().useHttps) {
      shown = Format(L"安全传输模式不可用(%d) 重试中\r\n您也可以在选项中去掉勾选试试", code);
    } else {
      shown = Format(L"无法连接服务器(%d) 重试中", code);
    }
    // An unresolved host, a machine without network and a failed version check are not
    // counted in the statistics.
    bool counted = !(type == kErrNetwork && code == 12007) && request != L"File.getVersion";
    if (type == kErrNetwork && NetworkIsDown()) {
      shown = L"没有网络连接 稍后为您重试";
      counted = false;
    }
    normal_ = {type, Cut(shown), code, L""};
    if (counted) statCollector_.ReportError(type, code, state_.load(), win::WideToUtf8(request), L"");
    NotifyStatus();
    return;
  }
  const ErrorText described = CriticalErrorText(type, code, text, maxFileSize_);
  const std::wstring argument = described.keepArgument ? text : L"";
  const int32_t was = critical_.type;
  critical_ = {type, Cut(described.text), code, Cut(EscapeAmpersands(argument))};
  criticalHolds_ = true;
  statCollector_.ReportError(type, code, state_.load(), win::WideToUtf8(request), L"");
  NotifyStatus();
  if (was != 0 || !described.popup) return;
  // Only the first critical error after the records were cleared pops up.
  firstCriticalTick_ = GetTickCount();
  if (type == kErrCloudFull) {
    NotifyClientText(SYNCCB_CLOUD_FULL, nullptr);
    return;
  }
  if (type == kErrLogic && code == kCodeFileTooLarge) {
    BigFileRecord record{};
    PutText(record.path, argument);
    std::error_code error;
    const auto size = std::filesystem::file_size(win::FsPath(argument), error);
    record.size = error ? 0 : static_cast<int64_t>(size);
    record.maxFileSize = maxFileSize_;
    Settings().NotifySyncClient(SYNCCB_BIG_FILE, sizeof record, &record);
    return;
  }
  std::wstring notice = L"同步失败\r\n" + described.text;
  if (!argument.empty()) notice += L"\r\n" + argument;
  NotifyClientText(SYNCCB_NOTICE, notice.c_str());
}

void CLocalStoreMgr::ReportPassingError(int32_t type, int32_t code, const std::wstring& text) {
  const bool held = criticalHolds_;
  ReportSyncError(type, code, text);
  criticalHolds_ = held;
}

int CLocalStoreMgr::FillStatusRecord(SyncStatusRecord& record) const {
  record.publicState = GetPublicEngineState();
  const SyncErrorRecord* shown = nullptr;
  if (critical_.type != 0) {
    record.publicState = 7;
    shown = &critical_;
  } else if (normal_.type != 0) {
    shown = &normal_;
  }
  if (shown) {
    record.errorCode = shown->type;
    PutText(record.errorText, shown->text);
    record.errorValue = shown->code;
    PutText(record.errorDetail, shown->extra);
  }
  record.totalSize = totalSpace_;
  record.usedSize = usedSpace_;
  record.freeSize = totalSpace_ > usedSpace_ ? totalSpace_ - usedSpace_ : 0;
  record.usedPercent = totalSpace_ > 0 ? static_cast<float>(usedSpace_) * 100.0f / static_cast<float>(totalSpace_) : 0;
  record.maxFileSize = maxFileSize_;
  record.activated = activated_ ? 1 : 0;
  record.level = level_;
  record.experience = experience_;
  record.nextLevelExperience = nextExperience_;
  return 1;
}

void CLocalStoreMgr::KeepLastStatus(const SyncStatusRecord& record) {
  std::lock_guard<std::mutex> hold(lastStatusLock_);
  lastStatus_ = record;
}

void CLocalStoreMgr::CopyLastStatus(SyncStatusRecord& record) const {
  {
    std::lock_guard<std::mutex> hold(lastStatusLock_);
    record = lastStatus_;
  }
  if (record.publicState != 7) record.publicState = GetPublicEngineState();
}

int CLocalStoreMgr::NotifyStatus() {
  SyncStatusRecord record{};
  FillStatusRecord(record);
  KeepLastStatus(record);
  return Settings().NotifySyncClient(SYNCCB_STATUS, sizeof record, &record);
}

void CLocalStoreMgr::SendStatusTick() {
  const int32_t state = state_.load();
  if (state != kStateCheckCloud && state != kStateCheckOffline && state != kStateMonitor) return;
  if (statusTick_ == 0 || static_cast<uint32_t>(GetTickCount() - statusTick_) <= statusTickMs_) return;
  statusTick_ = 0;
  SyncStatusRecord record{};
  FillStatusRecord(record);
  statusTick_ = GetTickCount();
  KeepLastStatus(record);
  Settings().NotifySyncClient(SYNCCB_STATUS_TICK, sizeof record, &record);
}

void CLocalStoreMgr::RebuildCorruptJournal(int reason) {
  if (reason != 0 && reason != 1) return;
  const wchar_t* failed = L"[DB corrupt] ReBuild failed\r\n";
  const wchar_t* logText = failed;
  bool rebuilt = false;
  if (reason == 1) {
    logText = L"[DB corrupt] open DB failed\r\n";
  } else {
    const int64_t last = Settings().HasUser() ? Settings().GetUserInt(L"DBCurrupt", 0) : 0;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::wstring path = journal_.Path();
    if (now > last + kRebuildQuietSeconds && !path.empty()) {
      journal_.Close();
      if (engine::RemoveFile(path) || !engine::PathExists(path)) {
        for (const wchar_t* suffix : {L"-wal", L"-shm", L"-journal"}) engine::RemoveFile(path + suffix);
        rebuilt = journal_.Open(path) == 1;
      }
    }
    if (rebuilt) {
      Settings().SetUserInt(L"DBCurrupt", static_cast<int>(now));
      NotifyClientText(SYNCCB_NOTICE, L"发现同步配置信息异常，正在帮您自动修复");
      RestartSync();
      statCollector_.ReportError(kErrJournal, 1, state_.load(), "", L"");
      engine::WriteSyncLog(0, L"[DB corrupt] ReBuild sucess\r\n");
      return;
    }
  }
  ReportSyncError(kErrJournal, 0, L"");
  engine::WriteSyncLog(0, L"%s", logText);
}

}  // namespace skysync
