#include "sync/base/util.h"

#include <cstdio>
#include <ctime>
#include <cwctype>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "win/file.h"
#include "win/time.h"

namespace skysync {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsNoCase(const std::wstring& text, size_t at, const std::wstring& prefix) {
  if (text.size() < at + prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[at + i]) != std::towlower(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && StartsNoCase(a, 0, b); }

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return text;
}

std::wstring TrimSpace(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

uint64_t UnixTimeToFileTime(int32_t t) {
  if (t == 0 || t == -1) return kEpochDeltaTicks;
  return static_cast<uint64_t>((static_cast<int64_t>(t) + kEpochDeltaSeconds) * 10000000LL);
}

int32_t FileTimeToUnixTime(uint64_t stamp) {
  if (stamp == 0 || stamp == ~0ULL || stamp <= kEpochDeltaTicks) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(stamp - kEpochDeltaTicks) / 10000000LL);
}

std::wstring FormatFileTime(uint64_t stamp, bool local) {
  FILETIME utc{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
  FILETIME shown = utc;
  if (local && !FileTimeToLocalFileTime(&utc, &shown)) shown = utc;
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&shown, &t)) return {};
  wchar_t text[64];
  std::swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u:%02u:%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return text;
}

std::wstring FormatUnixTime(int32_t t, bool local) { return FormatFileTime(UnixTimeToFileTime(t), local); }

int32_t ParseHttpDate(const std::string& text) {
  if (text.size() < 8) return 0;
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
  if (!end) return 0;
  return FileTimeToUnixTime(UnixTimeToFileTime(static_cast<int32_t>(timegm(&tm))));
}

std::wstring FormatSizeText(int64_t bytes) {
  if (bytes <= 0) return L"0 KB";
  if (bytes < 1024) return L"1 KB";
  static const struct {
    int64_t below;
    double unit;
    const wchar_t* format;
  } steps[] = {{1LL << 20, 1024.0, L"%0.1f KB"},
               {1LL << 30, 1048576.0, L"%0.1f MB"},
               {1LL << 40, 1073741824.0, L"%0.1f GB"},
               {INT64_MAX, 1099511627776.0, L"%0.1f TB"}};
  wchar_t text[64];
  for (const auto& s : steps)
    if (bytes < s.below || s.below == INT64_MAX) {
      std::swprintf(text, 64, s.format, static_cast<double>(bytes) / s.unit);
      break;
    }
  return text;
}

std::wstring GetFileNamePart(const std::wstring& path) {
  std::wstring rest = path.substr(path.find_last_of(L'\\') == std::wstring::npos ? 0 : path.find_last_of(L'\\') + 1);
  const size_t slash = rest.find_last_of(L'/');
  return slash == std::wstring::npos ? rest : rest.substr(slash + 1);
}

std::wstring GetParentPath(const std::wstring& path) {
  size_t at = path.find_last_of(L'\\');
  if (at == std::wstring::npos) at = path.find_last_of(L'/');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::wstring ToServerPath(const std::wstring& path, bool folder) {
  std::wstring text = path;
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'/' && i + 1 < text.size() && text[i + 1] == L'/') {
      out += L'/';
      ++i;
    } else {
      out += text[i];
    }
  }
  if (folder && (out.empty() || out.back() != L'/')) out += L'/';
  return out;
}

bool IsSubPath(std::wstring folder, std::wstring path) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  if (path.size() < folder.size() || !StartsNoCase(path, 0, folder)) return false;
  return path.size() == folder.size() || IsSeparator(path[folder.size()]);
}

std::wstring CombinePath(std::wstring a, std::wstring b) {
  for (std::wstring* s : {&a, &b}) {
    for (wchar_t& c : *s)
      if (c == L'/') c = L'\\';
    ReplaceAll(*s, L"\\\\", L"\\");
  }
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  size_t lead = 0;
  while (lead < b.size() && b[lead] == L'\\') ++lead;
  return a + L"\\" + b.substr(lead);
}

std::wstring MakeConflictBackupName(const std::wstring& path) {
  std::wstring name = GetFileNamePart(path);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  wchar_t stamp[96];
  std::swprintf(stamp, 96, L"(冲突时的文件备份%d-%02d-%02d %02d-%02d-%02d)", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  const size_t old = name.find(L"(冲突时的文件备份");
  if (old != std::wstring::npos) {
    const size_t close = name.find(L')', old);
    name.erase(old, close == std::wstring::npos ? std::wstring::npos : close - old + 1);
  }
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) name += stamp;
  else name.insert(dot, stamp);
  return CombinePath(GetParentPath(path), name);
}

bool IsIgnoredFile(const std::wstring& path) {
  const std::wstring name = GetFileNamePart(path);
  if (name.rfind(L"~$", 0) == 0) return true;
  if (StartsNoCase(name, 0, L"~tmp")) return true;
  if (EqualsNoCase(name, L"Desktop.ini") || EqualsNoCase(name, L"Thumbs.db")) return true;
  if (name.size() >= 4 && StartsNoCase(name, name.size() - 4, L".tmp") &&
      (name[0] == L'~' || name.find(L"~RF") != std::wstring::npos || StartsNoCase(name, 0, L"nzp") ||
       StartsNoCase(name, 0, L"ppt")))
    return true;
  std::wstring lower = LowerAscii(path);
  for (wchar_t& c : lower)
    if (c == L'/') c = L'\\';
  return lower.find(L":\\recycler") != std::wstring::npos || lower.find(L":\\system volume information") != std::wstring::npos;
}

bool IsCacheFolderPath(const std::wstring& path) {
  static const wchar_t* const caches[] = {L".Vexacache",  L".dropbox.cache", L".klive",
                                          L".kanbox.cache", L".qbox.cache",  L".Vexasyslib"};
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring part = path.substr(start, end - start);
    for (const wchar_t* cache : caches)
      if (EqualsNoCase(part, cache)) return true;
    start = end + 1;
  }
  return false;
}

bool FindQTFromPwd(const std::string& text, std::string& q, std::string& t) {
  if (text.empty()) return false;
  const size_t qAt = text.find("Q=");
  if (qAt == std::string::npos) {
    engine::WriteSyncLog(0, L"Util::FindQTFromPwd error: no param Q:%s\r\n", L"");
    return false;
  }
  const size_t qEnd = text.find(';', qAt);
  if (qEnd == std::string::npos) {
    engine::WriteSyncLog(0, L"Util::FindQTFromPwd error: ERROR param ;:%s\r\n", L"");
    return false;
  }
  const size_t tAt = text.find("T=");
  if (tAt == std::string::npos) {
    engine::WriteSyncLog(0, L"Util::FindQTFromPwd error: no param T:%s\r\n", L"");
    return false;
  }
  const size_t tEnd = text.find(';', tAt);
  if (tEnd == std::string::npos) {
    engine::WriteSyncLog(0, L"Util::FindQTFromPwd error: ERROR param;:%s T\r\n", L"");
    return false;
  }
  q = text.substr(qAt + 2, qEnd - qAt - 2);
  t = text.substr(tAt + 2, tEnd - tAt - 2);
  return true;
}

void EnumFilesRecursive(const std::wstring& folder, std::list<std::wstring>& list, const std::wstring& suffix) {
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  std::vector<std::wstring> files;
  engine::ListFilesRecursive(base, files, suffix);
  list.insert(list.end(), files.begin(), files.end());
}

}  // namespace skysync
