#include "foundation/file_util.h"

#include <atomic>

#include "foundation/log_writer.h"
#include "foundation/path_util.h"
#include "foundation/text_file.h"
#include "win/error.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
std::atomic<CLogWriter*> g_updaterLog{nullptr};

// A double-NUL-terminated list of one path.
std::wstring OneItemList(const CString& path) {
  std::wstring list(path.GetString());
  list.push_back(L'\0');
  return list;
}

int ShellOperation(UINT func, const CString& from, const CString* to, FILEOP_FLAGS flags) {
  const std::wstring source = OneItemList(from);
  const std::wstring target = to ? OneItemList(*to) : std::wstring();
  SHFILEOPSTRUCTW op{};
  op.wFunc = func;
  op.pFrom = source.c_str();
  op.pTo = to ? target.c_str() : nullptr;
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

}  // namespace

bool PathExists(const CString& path) { return PathFileExistsW(path) != FALSE; }
bool FileExistsLong(const CString& path) { return PathExists(path); }
bool IsDirectory(const CString& path) { return PathIsDirectoryW(path) != FALSE; }
bool IsDirectoryLong(const CString& path) { return IsDirectory(path); }
bool IsDirectoryEmptyLong(const CString& path) { return PathIsDirectoryEmptyW(path) != FALSE; }
bool IsPathRootLong(const CString& path) { return PathIsRootW(path) != FALSE; }
bool RemoveDirectoryLong(const CString& path) { return RemoveDirectoryW(path) != FALSE; }

bool GetFileAttributesExLong(const CString& path, GET_FILEEX_INFO_LEVELS level, void* data) {
  return GetFileAttributesExW(path, level, data) != FALSE;
}

bool GetFileInfoLong(const CString& path, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  info.creationTime = FileTimeToUnixSeconds(data.ftCreationTime);
  info.lastWriteTime = FileTimeToUnixSeconds(data.ftLastWriteTime);
  info.lastAccessTime = FileTimeToUnixSeconds(data.ftLastAccessTime);
  info.size = info.isDirectory ? 0 : MakeUInt64(data.nFileSizeLow, data.nFileSizeHigh);
  info.attributes = data.dwFileAttributes;
  return true;
}

bool FileInfoExists(const CString& path) {
  FileInfo info{};
  return GetFileInfoLong(path, info);
}

std::uint64_t GetFileSize64(const CString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return MakeUInt64(data.nFileSizeLow, data.nFileSizeHigh);
}

bool ClearReadOnly(const CString& path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool SetFileAttributesLong(const CString& path, DWORD attributes) {
  DWORD kept = (attributes == 0xFFFFFFFFu || attributes == 127) ? 0 : (attributes & 0x17);
  return SetFileAttributesW(path, kept ? kept : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

CString GetFileNameLong(const CString& path) { return CString(PathFindFileNameW(path)); }

bool IsRecycleBinFolder(const CString& path) {
  CString lower = path;
  lower.MakeLower();
  return lower.Find(L"$recycle.bin") >= 0 || IsSubPath(CString(win::TrashDir().c_str()), path);
}

CString GetVolumeFileSystem(const CString& path) {
  if (path.GetLength() >= 2 && path[0] == L'/' && path[1] == L'/') return CString(L"Network");
  wchar_t name[64] = {};
  if (!GetVolumeInformationW(path, nullptr, 0, nullptr, nullptr, nullptr, name, 64))
    return CString(GetLastError() == ERROR_PATH_NOT_FOUND ? L"NotFound" : L"Unknown");
  return CString(name);
}

bool CreateDirectoryTree(const CString& path) {
  if (path.IsEmpty()) return false;
  CString p = path;
  p.TrimRight(L'/');
  if (p.IsEmpty()) return IsDirectory(CString(L"/"));
  if (GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES) return IsDirectory(p);
  CString parent = RemoveLastPathPart(p);
  if (parent.IsEmpty()) return CreateDirectoryW(p, nullptr) != FALSE;
  if (parent == p) return false;
  return CreateDirectoryTree(parent) && CreateDirectoryW(p, nullptr) != FALSE;
}

bool CreateDirectoryPath(CString path) { return CreateDirectoryTree(path); }

bool CreateDirectoryLong(const CString& path) { return CreateDirectoryW(path, nullptr) != FALSE; }

bool EnsureFolderOfPath(const CString& path, bool isFolder) {
  if (path.GetLength() < 2) return true;  // "" or "/"
  CString full = path;
  full.Replace(L'\\', L'/');
  full.TrimRight(L'/');
  if (!isFolder) {
    int slash = full.ReverseFind(L'/');
    if (slash < 0) return false;
    full = full.Left(slash);
  }
  if (full.IsEmpty()) return true;  // the root
  // Upwards until a level exists or can be made; the root is never created.
  CString level = full;
  for (;;) {
    if (CreateDirectoryW(level, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) break;
    int slash = level.ReverseFind(L'/');
    if (slash < 1) return false;
    level = level.Left(slash);
  }
  // Downwards to the full path.
  while (level.GetLength() < full.GetLength()) {
    int next = full.Find(L'/', level.GetLength() + 1);
    level = next < 0 ? full : full.Left(next);
    if (!CreateDirectoryW(level, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
}

HANDLE OpenFileForRead(const CString& path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE CreateFileForWrite(const CString& path) {
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE CreateFileLong(const CString& path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                      HANDLE templ) {
  return CreateFileW(path, access, share, security, disposition, flags, templ);
}

void CreateUnicodeFileIfMissing(const CString& path) {
  if (PathExists(path)) return;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const BYTE mark[2] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(h, mark, 2, &written, nullptr);
  CloseHandle(h);
}

bool DeleteFileForce(const CString& path) {
  if (DeleteFileW(path)) return true;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path) != FALSE;
}

bool DeleteDirectoryTree(const CString& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(CombinePath(folder, CString(L"*")), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const CString name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const CString child = CombinePath(folder, name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      DeleteDirectoryTree(child);
    else
      DeleteFileForce(child);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return RemoveDirectoryW(folder) != FALSE;
}

bool DeletePath(const CString& path) { return IsDirectory(path) ? DeleteDirectoryTree(path) : DeleteFileForce(path); }

bool MoveFileLong(const CString& from, const CString& to) {
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool ShellDeleteFile(const CString& path, bool toRecycleBin) {
  FILEOP_FLAGS flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  if (toRecycleBin) flags |= FOF_ALLOWUNDO;
  return ShellOperation(FO_DELETE, path, nullptr, flags) == 0;
}

bool ShellDeleteFileSilent(const CString& path) { return ShellDeleteFile(path, false); }

bool ShellMoveFile(const CString& from, const CString& to) {
  return ShellOperation(FO_MOVE, from, &to,
                        FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI | FOF_MULTIDESTFILES) == 0;
}

void SetUpdaterLog(CLogWriter* log) { g_updaterLog = log; }

bool RecycleDelete(const wchar_t* path) {
  if (!path || !*path) return false;
  // A path longer than the 2047 characters the operation takes is refused rather than
  // cut, so that no other item is ever deleted in its place.
  if (wcslen(path) > 2047) return false;
  int code = ShellOperation(FO_DELETE, CString(path), nullptr, FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI);
  if (code == 0) return true;
  if (CLogWriter* log = g_updaterLog.load()) log->Write(0, L"RecycleDelete err:%d %s", code, path);
  return false;
}

std::int32_t FileTimeToUnixSeconds(const FILETIME& time) {
  const std::uint64_t v = MakeUInt64(time.dwLowDateTime, time.dwHighDateTime);
  if (v == 0 || v == ~0ull || v <= kUnixEpoch) return 0;
  return static_cast<std::int32_t>((v - kUnixEpoch) / 10000000ull);
}

FILETIME UnixSecondsToFileTime(std::int32_t seconds) {
  const std::int64_t s = (seconds == 0 || seconds == -1) ? 0 : seconds;
  const std::uint64_t v = static_cast<std::uint64_t>(s * 10000000ll + static_cast<std::int64_t>(kUnixEpoch));
  FILETIME ft;
  SplitUInt64(v, ft.dwLowDateTime, ft.dwHighDateTime);
  return ft;
}

void SplitUInt64(std::uint64_t value, DWORD& low, DWORD& high) {
  low = static_cast<DWORD>(value);
  high = static_cast<DWORD>(value >> 32);
}

std::uint64_t MakeUInt64(DWORD low, DWORD high) { return (static_cast<std::uint64_t>(high) << 32) | low; }

bool OpenFileIfExists(const CString& path) {
  if (!PathExists(path)) return false;
  INT_PTR code = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, path, nullptr, nullptr, 5));
  if (code != SE_ERR_NOASSOC) return true;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"openas";
  info.lpFile = path;
  info.nShow = 1;
  return ShellExecuteExW(&info) != FALSE;
}

CDownloadTaskStore& CDownloadTaskStore::Instance() {
  static CDownloadTaskStore store;
  return store;
}

bool CDownloadTaskStore::ListTaskFiles(std::vector<CString>& list) const {
  const CString path = CombinePath(m_folder, CString(L"DownloadTask.cfg"));
  if (PathExists(path)) list.push_back(path);
  return true;
}

bool CDownloadTaskStore::Load(const CString& name, DownloadTaskRecord& record) const {
  std::vector<CString> lines;
  ReadLinesFromFile(CombinePath(m_folder, name), lines);
  if (lines.size() < 3) return false;
  record.first = lines[0];
  record.second = lines[1];
  record.items.assign(lines.begin() + 2, lines.end());
  return true;
}

bool CDownloadTaskStore::Save(const CString& name, const DownloadTaskRecord& record) const {
  std::vector<CString> lines{record.first, record.second};
  lines.insert(lines.end(), record.items.begin(), record.items.end());
  return WriteUnicodeTextFile(CombinePath(m_folder, name), lines);
}

bool CDownloadTaskStore::Delete(const CString& name) const {
  if (name.IsEmpty() || m_folder.IsEmpty()) return false;
  return ShellDeleteFile(CombinePath(m_folder, name), false);
}
