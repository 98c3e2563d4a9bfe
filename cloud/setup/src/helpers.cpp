#include "setup/helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string_view>
#include <vector>

#include "public/module_registration.h"
#include "win/error.h"
#include "win/file.h"
#include "win/link_entry.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/version.h"

#include <cstdlib>

namespace setup {
namespace {

bool IsDotEntry(const wchar_t* name) { return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0; }

// The folder walk of both deletes: topLevelFallback renames undeletable files directly
// inside to "<name>_bak".
bool DeleteWalk(const std::wstring& folder, bool topLevelFallback) {
  if (folder.empty() || folder.size() >= kMaxPath) return false;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    std::wstring entry = JoinPath(folder, data.cFileName);
    if (entry.size() > kMaxPath - 1) entry.resize(kMaxPath - 1);
    // A link to a folder is removed as the link it is: what it leads to is not ours.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      DeleteWalk(entry, false);
    } else if (!DeleteFileW(entry.c_str()) && topLevelFallback) {
      MoveFileExW(entry.c_str(), (entry + L"_bak").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return RemoveDirectoryW(folder.c_str()) != FALSE;
}

bool SameNameIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y) return false;
  }
  return true;
}

// This user's processes running the executable of that base name.
std::vector<DWORD> ProcessesNamed(const std::wstring& name, const std::vector<std::wstring>& folders, bool& listed) {
  std::vector<DWORD> found;
  listed = true;
  const std::vector<win::ProcessFacts> all = win::ListProcesses();
  if (all.empty()) {
    listed = false;
    return found;
  }
  const DWORD self = GetCurrentProcessId();
  const DWORD uid = win::CurrentUserId();
  for (const win::ProcessFacts& p : all) {
    if (p.pid == self || p.uid != uid || p.exePath.empty()) continue;
    const size_t slash = p.exePath.find_last_of(L'/');
    if (!SameNameIgnoringAsciiCase(p.exePath.substr(slash + 1), name)) continue;
    bool inFolder = folders.empty();
    for (const std::wstring& folder : folders)
      if (!folder.empty() && ParentFolder(p.exePath) == folder) inFolder = true;
    if (inFolder) found.push_back(p.pid);
  }
  return found;
}

}  // namespace

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

std::wstring ParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  if (slash == std::wstring::npos) return L"";
  if (slash == 0) return L"/";
  return path.substr(0, slash);
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool GetFileVersionNumbers(const std::wstring& file, int& major, int& minor, int& build, int& revision) {
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return false;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), handle, size, block.data())) return false;
  void* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) return false;
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  if (info->dwSignature != VS_FFI_SIGNATURE) return false;
  major = static_cast<int>(info->dwFileVersionMS >> 16);
  minor = static_cast<int>(info->dwFileVersionMS & 0xFFFF);
  build = static_cast<int>(info->dwFileVersionLS >> 16);
  revision = static_cast<int>(info->dwFileVersionLS & 0xFFFF);
  return true;
}

std::wstring FileVersionText(const std::wstring& file) {
  int a = 0, b = 0, c = 0, d = 0;
  if (!GetFileVersionNumbers(file, a, b, c, d)) return L"";
  wchar_t text[64];
  std::swprintf(text, 64, L"%d.%d.%d.%d", a, b, c, d);
  return text;
}

int CompareDottedVersion(const std::wstring& a, const std::wstring& b) {
  unsigned x[4] = {}, y[4] = {};
  std::swscanf(a.c_str(), L"%u.%u.%u.%u", &x[0], &x[1], &x[2], &x[3]);
  std::swscanf(b.c_str(), L"%u.%u.%u.%u", &y[0], &y[1], &y[2], &y[3]);
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bool CreateFolderTree(const std::wstring& folder) {
  if (FolderExists(folder)) return true;
  const std::wstring parent = ParentFolder(folder);
  if (parent.empty() || parent == folder) return false;
  if (!FolderExists(parent)) CreateFolderTree(parent);
  // Another thread may make the same folder meanwhile.
  return CreateDirectoryW(folder.c_str(), nullptr) != FALSE || FolderExists(folder);
}

bool IsFolderWritable(const std::wstring& folder) {
  if (!FolderExists(folder)) return false;
  wchar_t name[32];
  std::swprintf(name, 32, L"%d.tmp", static_cast<int>(GetTickCount()));
  const std::wstring probe = JoinPath(folder, name);
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(probe.c_str());
  return true;
}

bool DeleteFolderTree(const std::wstring& folder) { return DeleteWalk(folder, false); }

bool DeleteFolderTreeOrDefer(const std::wstring& folder) { return DeleteWalk(folder, true); }

bool CreateParentFolders(const std::wstring& path) {
  if (path == L"/") return true;
  if (path.size() > kMaxPath) return false;
  bool outcome = false;
  for (size_t at = path.find(L'/', 1); at != std::wstring::npos; at = path.find(L'/', at + 1)) {
    const std::wstring prefix = path.substr(0, at);
    outcome = CreateDirectoryW(prefix.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  return outcome;
}

bool CreateLinkFile(const std::wstring& target, const std::wstring& link, const std::wstring& arguments,
                    const std::wstring& icon) {
  win::LinkEntry entry;
  entry.target = target;
  entry.arguments = arguments;
  entry.workingFolder = ParentFolder(target);
  entry.name = link.substr(link.find_last_of(L'/') + 1);
  constexpr std::wstring_view kSuffix = L".desktop";
  if (entry.name.size() > kSuffix.size() && entry.name.ends_with(kSuffix)) entry.name.resize(entry.name.size() - kSuffix.size());
  entry.icon = icon;
  return win::WriteLinkEntry(link, entry);
}

bool ReadLinkTarget(const std::wstring& link, wchar_t* buffer, size_t capacity) {
  std::wstring target, arguments;
  if (buffer == nullptr || capacity == 0 || !win::ReadLinkEntry(link, target, arguments)) return false;
  if (target.size() >= capacity) return false;
  std::wcscpy(buffer, target.c_str());
  return true;
}

std::wstring ReadLinkTarget(const std::wstring& link) {
  wchar_t buffer[1023];
  return ReadLinkTarget(link, buffer, 1023) ? std::wstring(buffer) : std::wstring();
}

std::int64_t GetFileSize64(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const BOOL ok = GetFileSizeEx(h, &size);
  CloseHandle(h);
  return ok ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

bool IsWindows9x() { return false; }
bool IsWindows2000() { return false; }

bool CanWriteClassesRoot() {
  static const wchar_t kProbe[] = L"CLSID\\{1A893393-71A8-4a50-95A1-2B89DE87B24C}";
  const WORD value = 1;
  if (SHSetValueW(HKEY_CLASSES_ROOT, kProbe, nullptr, REG_BINARY, &value, sizeof value) != ERROR_SUCCESS) return false;
  SHDeleteKeyW(HKEY_CLASSES_ROOT, kProbe);
  return true;
}

std::vector<DWORD> RunningProcessIds(const std::wstring& name, const std::vector<std::wstring>& folders) {
  bool listed = false;
  return name.empty() ? std::vector<DWORD>() : ProcessesNamed(name, folders, listed);
}

bool IsProcessRunning(const std::wstring& name, const std::vector<std::wstring>& folders) {
  if (name.empty()) return false;
  bool listed = false;
  return !ProcessesNamed(name, folders, listed).empty();
}

HANDLE StartCommandLine(const std::wstring& commandLine, DWORD creationFlags) {
  return pub::StartCommandLine(commandLine, creationFlags);
}

int TerminateProcessesByName(const std::wstring& name, DWORD waitMs, const std::vector<std::wstring>& folders) {
  if (name.empty()) return 0;
  bool listed = false;
  const std::vector<DWORD> pids = ProcessesNamed(name, folders, listed);
  if (!listed) return -1;
  std::vector<HANDLE> ended;
  for (DWORD pid : pids) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (process == nullptr) continue;
    TerminateProcess(process, 0);
    ended.push_back(process);
  }
  if (!ended.empty()) {
    WaitForMultipleObjects(static_cast<DWORD>(ended.size()), ended.data(), TRUE, waitMs);
    for (HANDLE h : ended) CloseHandle(h);
  }
  return 0;
}

bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != 0) return true;
  }
  return false;
}

}  // namespace setup
