// File-system helpers: tests and attributes, folder trees, opening, deleting (also to
// the trash), moving, the volume's file system, opening with the associated program,
// file times, and the store of an unfinished download. Failures are answered, never
// thrown. Paths are native; there is no length limit (see path_util.h).
#pragma once
#include <cstdint>
#include <vector>

#include "mfc/cstring.h"
#include "win/file.h"
#include "win/types.h"

class CLogWriter;

struct FileInfo {
  std::int32_t isDirectory;
  std::int32_t creationTime;  // Unix seconds
  std::int32_t lastWriteTime;
  std::int32_t lastAccessTime;
  std::uint64_t size;  // 0 for a folder
  DWORD attributes;
};

bool PathExists(const CString& path);
bool FileExistsLong(const CString& path);
bool IsDirectory(const CString& path);
bool IsDirectoryLong(const CString& path);
bool IsDirectoryEmptyLong(const CString& path);
bool IsPathRootLong(const CString& path);
bool RemoveDirectoryLong(const CString& path);
bool GetFileAttributesExLong(const CString& path, GET_FILEEX_INFO_LEVELS level, void* data);
bool GetFileInfoLong(const CString& path, FileInfo& info);
bool FileInfoExists(const CString& path);
std::uint64_t GetFileSize64(const CString& path);
bool ClearReadOnly(const CString& path);
// Keeps only read-only, hidden, system and directory (-1 and 127 count as none);
// nothing left is written as FILE_ATTRIBUTE_NORMAL.
bool SetFileAttributesLong(const CString& path, DWORD attributes);
CString GetFileNameLong(const CString& path);
// A folder of the Recycle Bin of a Windows disk, or the user's trash.
bool IsRecycleBinFolder(const CString& path);
// "Network" for a "//" path, else the volume's file-system name, "NotFound" for a
// missing path and "Unknown" when it cannot be told.
CString GetVolumeFileSystem(const CString& path);

bool CreateDirectoryTree(const CString& path);
bool CreateDirectoryPath(CString path);
bool CreateDirectoryLong(const CString& path);
bool EnsureFolderOfPath(const CString& path, bool isFolder);
HANDLE OpenFileForRead(const CString& path);
HANDLE CreateFileForWrite(const CString& path);
HANDLE CreateFileLong(const CString& path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                      HANDLE templ);
void CreateUnicodeFileIfMissing(const CString& path);

bool DeleteFileForce(const CString& path);
bool DeleteDirectoryTree(const CString& folder);
bool DeletePath(const CString& path);
bool MoveFileLong(const CString& from, const CString& to);
bool ShellDeleteFile(const CString& path, bool toRecycleBin);
bool ShellDeleteFileSilent(const CString& path);
bool ShellMoveFile(const CString& from, const CString& to);
// Deletes for good (not to the trash); a failure goes to the updater's log.
bool RecycleDelete(const wchar_t* path);
// The updater's log "v3.log" that RecycleDelete reports to (none until set).
void SetUpdaterLog(CLogWriter* log);

std::int32_t FileTimeToUnixSeconds(const FILETIME& time);
FILETIME UnixSecondsToFileTime(std::int32_t seconds);
void SplitUInt64(std::uint64_t value, DWORD& low, DWORD& high);
std::uint64_t MakeUInt64(DWORD low, DWORD high);

bool OpenFileIfExists(const CString& path);

struct DownloadTaskRecord {
  CString first;
  CString second;
  std::vector<CString> items;
};

// The file "DownloadTask.cfg" in the user's data folder that remembers an unfinished copy.
class CDownloadTaskStore {
 public:
  static CDownloadTaskStore& Instance();
  void SetFolder(const CString& folder) { m_folder = folder; }
  const CString& GetFolder() const { return m_folder; }
  bool ListTaskFiles(std::vector<CString>& list) const;
  bool Load(const CString& name, DownloadTaskRecord& record) const;
  bool Save(const CString& name, const DownloadTaskRecord& record) const;
  bool Delete(const CString& name) const;

 private:
  CString m_folder;
};
