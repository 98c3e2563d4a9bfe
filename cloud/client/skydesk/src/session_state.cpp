// The per-session state services.
#include "skydesk/session_state.h"

#include <chrono>
#include <cwchar>

#include "foundation/text_format.h"
#include "win/profile.h"

namespace desk {
namespace {

bool ValidPair(int begin, int end) { return begin >= 0 && begin <= 24 && end >= 0 && end <= 24 && begin != end; }

const wchar_t* kFolderOrderKey = L"FolderOrder_";

}  // namespace

bool IsHourInWindow(int begin, int end, int hour) {
  if (begin < end) return hour >= begin && hour < end;
  return hour >= begin || hour < end;
}

int DaysSince(const std::wstring& date, const SYSTEMTIME& today) {
  if (date.size() < 8) return 0;
  for (size_t i = 0; i < 8; ++i)
    if (date[i] < L'0' || date[i] > L'9') return 0;
  const int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(4, 2)), day = std::stoi(date.substr(6, 2));
  using namespace std::chrono;
  const year_month_day from{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  const year_month_day to{std::chrono::year(today.wYear), std::chrono::month(today.wMonth), std::chrono::day(today.wDay)};
  if (!from.ok() || !to.ok()) return 0;
  return static_cast<int>((sys_days(to) - sys_days(from)).count());
}

void CSessionState::Reset() { backupBegin_ = backupEnd_ = syncBegin_ = syncEnd_ = -1; }

bool CSessionState::InHours(const wchar_t* beginKey, const wchar_t* endKey, int& begin, int& end, int hour) {
  if (!ValidPair(begin, end)) {
    begin = config_.GetUserInt(beginKey, 0);
    end = config_.GetUserInt(endKey, 24);
    if (!ValidPair(begin, end)) {
      begin = end = -1;
      return false;
    }
  }
  return IsHourInWindow(begin, end, hour);
}

bool CSessionState::IsInAutoBackupHours(int hour) {
  return InHours(L"AutoBackupBeginHour", L"AutoBackupEndHour", backupBegin_, backupEnd_, hour);
}

bool CSessionState::IsInAutoSyncHours(int hour) {
  return InHours(L"AutoSyncBeginHour", L"AutoSyncEndHour", syncBegin_, syncEnd_, hour);
}

namespace {
// Caches a valid pair; false for one that is not.
bool TakePair(int& cachedBegin, int& cachedEnd, int begin, int end) {
  if (!ValidPair(begin, end)) return false;
  cachedBegin = begin;
  cachedEnd = end;
  return true;
}
}  // namespace

bool CSessionState::SetAutoBackupHours(int begin, int end) {
  if (!TakePair(backupBegin_, backupEnd_, begin, end)) return false;
  config_.SetAutoBackupBeginHour(begin, end);
  return true;
}

bool CSessionState::SetAutoSyncHours(int begin, int end) {
  if (!TakePair(syncBegin_, syncEnd_, begin, end)) return false;
  config_.SetAutoSyncBeginHour(begin, end);
  return true;
}

void CSessionState::SetCurrentViewId(int id) {
  std::lock_guard<std::mutex> hold(viewLock_);
  currentViewId_ = id;
}

int CSessionState::GetCurrentViewId() {
  std::lock_guard<std::mutex> hold(viewLock_);
  return currentViewId_;
}

void CSessionState::GetFolderOrder(const std::wstring& folder, int& column, bool& ascending) {
  column = 0;
  ascending = false;
  const std::wstring text = config_.GetUserString((kFolderOrderKey + folder).c_str()).GetString();
  const size_t comma = text.find(L',');
  if (comma == std::wstring::npos) return;
  column = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
  ascending = text.substr(comma + 1) == L"1";
}

void CSessionState::SetFolderOrder(const std::wstring& folder, int column, bool ascending) {
  wchar_t text[32];
  swprintf(text, 32, L"%d,%d", column, ascending ? 1 : 0);
  config_.SetUserString((kFolderOrderKey + folder).c_str(), text);
}

void CSessionState::EnsureFirstLoginDate(const SYSTEMTIME& today) {
  if (config_.GetFirstLoginDate().GetLength() == 8) return;
  wchar_t date[16];
  swprintf(date, 16, L"%04d%02d%02d", today.wYear, today.wMonth, today.wDay);
  config_.SetFirstLoginDate(date);
}

int CSessionState::GetDaysSinceFirstLogin(const SYSTEMTIME& today) {
  return DaysSince(config_.GetFirstLoginDate().GetString(), today);
}

bool CSessionState::IsNewerVersionOffered(const std::wstring& ownVersion) {
  if (newerVersion_ < 0) {
    if (offeredVersion_.empty()) return false;
    newerVersion_ = CompareVersionText(offeredVersion_.c_str(), ownVersion.c_str()) > 0 ? 1 : 0;
  }
  return newerVersion_ == 1;
}

void CSessionState::ReadAlbumSwitch(const std::wstring& iniPath) {
  albumSwitch_ = GetPrivateProfileIntW(L"switch", L"Vexaablum", 0, iniPath.c_str()) == 1;
}

bool IsAutoBackupFolderPath(const std::wstring& path) { return path.find(L"我的自动备份文件夹") != std::wstring::npos; }

}  // namespace desk
