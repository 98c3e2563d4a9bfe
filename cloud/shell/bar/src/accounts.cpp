// The sync account table.
#include "bar/accounts.h"

#include <algorithm>

#include "win/file.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/text.h"

namespace bar {

namespace {

// Buffer sizes of the values read, in characters (with the terminator).
constexpr DWORD kValueChars = 520;
constexpr DWORD kNimbalChars = 2080;
// The decoded location is kept to this many bytes, as the file manager's paths are.
constexpr size_t kDecodedLimit = 519;

std::wstring Profile(const std::wstring& file, const wchar_t* section, const wchar_t* key, DWORD chars) {
  std::vector<wchar_t> buffer(chars, L'\0');
  GetPrivateProfileStringW(section, key, L"", buffer.data(), chars, file.c_str());
  return buffer.data();
}

std::wstring AppData() {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE)) return {};
  return path;
}

// The directories of a tree folder whose names do not begin with ".".
std::vector<std::wstring> AccountFolders(const std::wstring& tree) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((tree + L"/*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && data.cFileName[0] != L'.')
      names.emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

bool IsFile(const std::wstring& path) { return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str()); }

// Appends the account when the sync folder's desktop.ini names it.
void AddWhenOwned(AccountTable& table, int kind, const std::wstring& folder, const std::wstring& id,
                  const std::wstring& cfg) {
  if (folder.empty()) return;
  const std::wstring desk = folder + L"/desktop.ini";
  if (!IsFile(desk) || Profile(desk, L"Vexacloud", L"qid", kValueChars) != id) return;
  table.push_back({kind, folder, id, Profile(cfg, L"user", L"nickname", kValueChars),
                   Profile(cfg, L"user", L"username", kValueChars), Profile(cfg, L"user", L"header_image", kValueChars)});
}

std::vector<std::wstring> Pieces(const std::wstring& value) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start <= value.size()) {
    size_t bar = value.find(L'|', start);
    if (bar == std::wstring::npos) bar = value.size();
    if (bar > start) pieces.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
  return pieces;
}

}  // namespace

int LoadAccounts(AccountTable& table) {
  table.clear();
  const std::wstring appData = AppData();
  if (appData.empty()) return 1;

  const std::wstring older = appData + L"/" + kOlderClientTree;
  for (const std::wstring& name : AccountFolders(older)) {
    const std::wstring cfg = older + L"/" + name + L"/config.ini";
    if (!IsFile(cfg)) continue;
    AddWhenOwned(table, kOlderClientAccount, Profile(cfg, L"user", L"syncpath", kValueChars), name, cfg);
  }

  const std::wstring desk = appData + L"/" + kSkydeskTree;
  for (const std::wstring& name : AccountFolders(desk)) {
    const std::wstring cfg = desk + L"/" + name + L"/config.ini";
    if (!IsFile(cfg)) continue;
    std::vector<std::wstring> pieces = Pieces(Profile(cfg, L"user", L"syncpathnimbal", kNimbalChars));
    if (pieces.empty()) continue;
    const std::wstring base = pieces.back();
    pieces.pop_back();
    if (base.empty()) continue;
    for (const std::wstring& piece : pieces) {
      const size_t slash = piece.find_last_of(L'/');
      const std::wstring leaf = slash == std::wstring::npos ? piece : piece.substr(slash + 1);
      // A piece that ends in a separator or names "." or ".." names no folder inside the base.
      if (leaf.empty() || leaf == L"." || leaf == L"..") continue;
      wchar_t joined[MAX_PATH] = {};
      if (PathCombineW(joined, base.c_str(), leaf.c_str()) == nullptr) continue;
      AddWhenOwned(table, kSkydeskAccount, joined, name, cfg);
    }
  }

  std::stable_sort(table.begin(), table.end(),
                   [](const SyncAccount& a, const SyncAccount& b) { return a.syncFolder.size() > b.syncFolder.size(); });
  return 1;
}

bool LocationToPath(const std::wstring& location, std::wstring& path) {
  static const std::wstring kScheme = L"file://";
  bool url = location.size() >= kScheme.size();
  for (size_t i = 0; url && i < kScheme.size(); ++i) {
    const wchar_t c = location[i] >= L'A' && location[i] <= L'Z' ? location[i] + (L'a' - L'A') : location[i];
    url = c == kScheme[i];
  }
  if (!url) {
    path = location;
    return true;
  }
  // "file:///home/a" -> "/home/a": the third slash is the path's own.
  const std::string bytes = win::WideToUtf8(location.substr(kScheme.size()));
  std::string decoded;
  for (size_t i = 0; i < bytes.size() && decoded.size() < kDecodedLimit; ++i) {
    if (bytes[i] != '%') {
      decoded += bytes[i];
      continue;
    }
    const int hi = i + 2 < bytes.size() ? win::HexDigitValue(static_cast<wchar_t>(bytes[i + 1])) : -1;
    const int lo = i + 2 < bytes.size() ? win::HexDigitValue(static_cast<wchar_t>(bytes[i + 2])) : -1;
    if (hi < 0 || lo < 0) return false;
    decoded += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return win::Utf8ToWideStrict(decoded, path);
}

bool PathIsPrefix(const std::wstring& folder, const std::wstring& path) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == L'/' || path[folder.size()] == L'/';
}

int FindAccountForPath(const AccountTable& table, const std::wstring& location, SyncAccount& out) {
  std::wstring path;
  if (!LocationToPath(location, path)) return 0;
  for (const SyncAccount& account : table)
    if (PathIsPrefix(account.syncFolder, path)) {
      out = account;
      return 1;
    }
  return 0;
}

}  // namespace bar
