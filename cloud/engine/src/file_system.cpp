/*
 * Gives the engine one set of file operations on std::wstring paths, passing most of them to the
 * foundation's CString functions or to the Win32-style calls. On top of these it adds file time
 * updates, positioned writes that give up their handle on failure, a check for part files worth
 * keeping, and a recursive listing. The long-path and short-path helpers change nothing and return
 * false.
 */
#include "engine/file_system.h"

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <filesystem>

#include "engine/sync_log.h"
#include "foundation/sync_file.h"

#include "win/error.h"
#include "win/text.h"
#include "win/time.h"

namespace engine {

namespace {
CString C(const std::wstring& text) { return CString(text.c_str()); }
}  // namespace

bool MakeLongPath(std::wstring&) { return false; }

HANDLE CreateFileLongPath(const std::wstring& path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags, HANDLE templ) {
  return CreateFileW(path.c_str(), access, share, security, disposition, flags, templ);
}

bool IsDirectory(const std::wstring& path) { return ::IsDirectory(C(path)); }

bool GetFileInfo(const std::wstring& path, FileInfo& info) { return ::GetFileInfoLong(C(path), info); }

bool PathExists(const std::wstring& path) {
  FileInfo info{};
  return GetFileInfo(path, info);
}

bool SetPathAttributes(const std::wstring& path, DWORD attributes) {
  return ::SetFileAttributesLong(C(path), attributes);
}

bool CreateDirectoryLong(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }

bool CreateDirectoryTree(const std::wstring& path, bool isFolder) { return ::EnsureFolderOfPath(C(path), isFolder); }

bool RemoveFile(const std::wstring& path) { return ::DeleteFileForce(C(path)); }

bool DeleteTree(const std::wstring& folder) { return ::DeleteDirectoryTree(C(folder)); }

bool DeletePath(const std::wstring& path) { return ::DeletePath(C(path)); }

// Only filesystem_error is logged and turned into false; other exceptions pass through to the
// caller. Steps that work finished before the throw are not undone.
bool RunGuarded(const wchar_t* where, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::filesystem::filesystem_error& error) {
    WriteSyncLog(0, L"[%s] file system error, skipped: %s\r\n", where, win::Utf8ToWide(error.what()));
    return false;
  }
}

bool MovePath(const std::wstring& from, const std::wstring& to) { return ::MoveFileLong(C(from), C(to)); }

HANDLE FindFirstFileLong(const std::wstring& pattern, WIN32_FIND_DATAW* data) {
  return FindFirstFileW(pattern.c_str(), data);
}

bool ExpandShortPath(std::wstring&) { return false; }

bool IsShortPath(const std::wstring&) { return false; }

bool SameFileTime(uint32_t a, uint32_t b, bool fat32) {
  if (a == b) return true;
  // Both differences are unsigned, so the one taken the wrong way round wraps to a huge value and
  // only the other can equal 1. With a = 101 and b = 100, a - b is 1 and the times match on FAT32,
  // whose write times are kept in two-second steps.
  return fat32 && (a - b == 1 || b - a == 1);
}

bool SetFileTimes(const std::wstring& path, uint32_t creation, uint32_t modification, bool fat32) {
  FileInfo info{};
  const bool known = GetFileInfo(path, info);
  // With no creation time to set and the write time already matching, the file is left unopened.
  if (known && creation == 0 && SameFileTime(static_cast<uint32_t>(info.lastWriteTime), modification, fat32))
    return true;
  bool attributesReset = false;
  HANDLE file = CreateFileLongPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A read-only file refuses to open for writing, so its attributes are cleared for a second try
    // and put back once the times are set.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    attributesReset = true;
    file = CreateFileLongPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
  }
  const FILETIME write = win::UnixSecondsToFileTime(modification);
  const FILETIME create = win::UnixSecondsToFileTime(creation);
  // A creation time of 0 means keep the present one, which the null pointer asks for; the access
  // time is left alone too.
  SetFileTime(file, creation != 0 ? &create : nullptr, nullptr, &write);
  CloseHandle(file);
  if (attributesReset && known) SetFileAttributesW(path.c_str(), info.attributes);
  return true;
}

// Returns 0 on success or an error code. On a failed write the caller's handle is closed and set
// to null, so later calls with it return ERROR_INVALID_HANDLE and the caller must not close it
// again.
DWORD WriteFileAt(HANDLE& file, uint64_t position, const void* bytes, DWORD length) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD written = 0;
  if (::WriteFileAt(file, static_cast<int64_t>(position), bytes, length, written)) return 0;
  // Read before CloseHandle, which could replace the last error. A failure that left no code is
  // returned as 1, since 0 means success.
  DWORD error = GetLastError();
  CloseHandle(file);
  file = nullptr;
  return error != 0 ? error : 1;
}

bool IsKeptDownloadPartFile(const std::wstring& name, const std::wstring& path) {
  constexpr int64_t kKeptSeconds = 7 * 24 * 3600;
  const std::wstring suffix = L".tmp";
  // At least one character must stand between the underscore and the suffix: "_a.tmp" passes,
  // "_.tmp" does not.
  if (name.size() <= suffix.size() + 1 || name.front() != L'_' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  FileInfo info{};
  if (!GetFileInfo(path, info)) return false;
  const int64_t age = static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(info.lastWriteTime);
  // A part file is kept for less than seven days (604800 seconds) after its last write. A write
  // time in the future gives a negative age and also counts as kept.
  return age < kKeptSeconds;
}

void ListFilesRecursive(std::wstring folder, std::vector<std::wstring>& out, const std::wstring& suffix) {
  if (folder.empty()) return;
  if (folder.back() == L'/' && folder.size() > 1) folder.pop_back();
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileLong(folder + L"/*", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    const std::wstring full = folder + L"/" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Skipping names that begin with a dot keeps "." and ".." from recursing without end, and
      // passes over hidden folders as well. Files with such names are still listed.
      if (!name.empty() && name[0] != L'.') ListFilesRecursive(full, out, suffix);
    } else if (suffix.size() <= full.size() &&
               std::equal(suffix.begin(), suffix.end(), full.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                          [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); })) {
      // The suffix is compared without regard to case, and an empty suffix matches each file.
      out.push_back(full);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace engine
