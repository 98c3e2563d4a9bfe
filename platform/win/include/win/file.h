// Files and folders with Win32 names over POSIX. Paths are native ('/').
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "win/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD FILE_READ_DATA = 0x1;
constexpr DWORD FILE_WRITE_DATA = 0x2;
constexpr DWORD FILE_APPEND_DATA = 0x4;  // alone: every write goes to the end
constexpr DWORD FILE_GENERIC_READ = 0x120089;
constexpr DWORD FILE_GENERIC_WRITE = 0x120116;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Every failure sets GetLastError (mapped from errno; a missing file in a missing folder
// is ERROR_PATH_NOT_FOUND). Share modes are not enforced. CREATE_ALWAYS and OPEN_ALWAYS
// set ERROR_ALREADY_EXISTS when the file was there (and ERROR_SUCCESS when it was made);
// CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS. A folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS. Attribute flags (READONLY, HIDDEN, ...) apply to a file
// that is made; FILE_FLAG_DELETE_ON_CLOSE removes the file when its last handle closes.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templ);
// Synchronous only for files. An OVERLAPPED (win/pipe.h) on a file names the position to
// read or write at (Offset, OffsetHigh): one positional call, and unlike Windows the file
// pointer stays where it was; its event is not used. Pipe handles take one for their
// asynchronous I/O (see win/pipe.h). Reading at the end of a file succeeds with 0 bytes.
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPos, DWORD method);
BOOL SetEndOfFile(HANDLE h);
DWORD GetFileSize(HANDLE h, LPDWORD high);
BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size);
BOOL FlushFileBuffers(HANDLE h);
// A creation time set through SetFileTime is kept after the attribute bits in the
// user.win.attrib extended attribute (a FILETIME, 8 bytes little-endian), travels with
// renames and moves, and is what GetFileTime, GetFileAttributesExW and FindFirstFileW
// report; until one is set they report the file system's birth time.
BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write);

// As on Windows, folders and read-only files are not deleted (ERROR_ACCESS_DENIED).
BOOL DeleteFileW(LPCWSTR path);
// Copies contents, permissions, stored attributes and the last write time. A file is
// never copied onto itself (ERROR_SHARING_VIOLATION); a failed copy leaves no new file.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
// MoveFileW = MoveFileExW(MOVEFILE_COPY_ALLOWED). Without MOVEFILE_REPLACE_EXISTING an
// existing target fails with ERROR_ALREADY_EXISTS; across file systems a file is copied
// and then deleted when MOVEFILE_COPY_ALLOWED is given (folders: ERROR_NOT_SAME_DEVICE).
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL RemoveDirectoryW(LPCWSTR path);
// Attributes: DIRECTORY from the file type, READONLY from the owner write bit (files
// only; setting it clears every write bit, clearing it gives the owner write access),
// REPARSE_POINT for symbolic links, HIDDEN for names starting with '.', and HIDDEN,
// SYSTEM, ARCHIVE, TEMPORARY, OFFLINE, NOT_CONTENT_INDEXED kept in the user.win.attrib
// extended attribute (the bits as a 4-byte little-endian number) where the file system
// allows. NORMAL when none applies.
DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
// Pattern "dir/*", "dir/*.ext" or an exact path; '*' and '?' wildcards in the last
// component only, case-sensitive, "*.*" matching every name. As on Windows, "." and ".."
// are listed when the pattern matches them. Entries come sorted by name (a snapshot
// taken by FindFirstFileW). No match: ERROR_FILE_NOT_FOUND; missing folder:
// ERROR_PATH_NOT_FOUND; the end: ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE h, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE h);

namespace win {

// For listings of the same folders that come again (a sync folder scanned every few
// minutes): remembers each listed entry's stored attribute record by its file (device and
// inode) and its change time. Every change of the record changes the change time, so an
// entry whose change time is the one remembered has the record remembered, and only the
// entries that changed are read again. A record is remembered only once its change time
// lies two seconds back, where no later change can carry the same time. Safe to share
// between threads; it forgets everything once it holds some 500,000 files.
class FindRecordMemo {
 public:
  // `nowSeconds` gives the wall clock in seconds since 1970; the system's when empty.
  explicit FindRecordMemo(std::function<int64_t()> nowSeconds = {});
  ~FindRecordMemo();
  FindRecordMemo(const FindRecordMemo&) = delete;
  FindRecordMemo& operator=(const FindRecordMemo&) = delete;
  // Records read from the file system and records taken from the memo, since it was made.
  size_t Reads() const;
  size_t Reuses() const;

  struct State;
  State& Shared() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// FindFirstFileW that takes the entries' stored attribute records from `memo` where their
// files did not change since an earlier listing; what it reports is the same. Continue
// with FindNextFileW and FindClose.
HANDLE FindFirstFileRemembering(LPCWSTR pattern, WIN32_FIND_DATAW* data, FindRecordMemo& memo);

}  // namespace win

// Buffer functions follow Windows: the length without the null when the text fits, else
// the size needed including the null (the buffer is then left alone).
DWORD GetTempPathW(DWORD size, LPWSTR buffer);  // win::TempDir() with a trailing '/'
// "<dir>/<first 3 of prefix><hex>.tmp" into out (MAX_PATH); with unique == 0 a free number
// is found and the empty file created.
UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR out);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);
BOOL GetDiskFreeSpaceExW(LPCWSTR dir, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);
// Absolute path with "." and ".." resolved lexically (symbolic links are not followed).
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart);

// Path of a loaded module (nullptr: the running program). A path that does not fit is
// cut and null-terminated; the result is then `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
