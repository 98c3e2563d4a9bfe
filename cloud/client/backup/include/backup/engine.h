// What the backup code needs of the cloud engine and of the application, as two small
// interfaces. The engine side is served by skydesk's binding (BindEngine over ZErozeimpl);
// tests give their own. Paths are native: a mirror path is the disk root of the signed-in
// user followed by the cloud path ("/A/B" becomes root + "/A/B").
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace desk {
class ZErozeimpl;
}

namespace backup {

// Entry states of the engine's file information.
enum EntryState : uint32_t {
  kEntrySynced = 2,
  kEntryUploading = 3,
  kEntryError = 4,
  kEntryWaitUp = 8,
  kEntryNotDownloaded = 10,
};

// What the engine tells of one cloud entry (file information or one row of a listing).
struct CloudEntry {
  bool isFolder = false;
  uint64_t modified = 0;  // FILETIME
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t state = 0;
  std::wstring path;  // the entry's own mirror path
};

class IBackupEngine {
 public:
  virtual ~IBackupEngine() = default;
  virtual std::wstring GetDiskRoot() = 0;
  virtual std::wstring GetSessionUser() = 0;
  // True only when the engine knows the path.
  virtual bool GetFileInfo(const std::wstring& mirrorPath, CloudEntry& out) = 0;
  // The entries of a mirror folder; an unknown folder gives none and true. False when the
  // engine failed.
  virtual bool ListFolder(const std::wstring& mirrorFolder, std::vector<CloudEntry>& out) = 0;
  // The largest single file the user may upload (0: no limit known).
  virtual uint64_t MaxUploadSize() = 0;
  // The engine's current number of transfer tasks (both queued counts).
  virtual uint32_t RunningTasks() = 0;
  // The engine's state word (5: watching, idle).
  virtual uint32_t SyncState() = 0;
  virtual int UploadOutside(const std::wstring& mirrorPath, const std::wstring& localPath) = 0;
  virtual bool CancelOutUpload(const std::wstring& path) = 0;
  virtual bool IsDownloading() = 0;
  virtual int RemoveItem(const std::wstring& mirrorPath) = 0;
  virtual void RestartSync() = 0;
};

// The engine side over skydesk's binding. The binding outlives the result.
std::shared_ptr<IBackupEngine> BindEngine(desk::ZErozeimpl* binding);

// What the backup code asks of the application. Every operation has a harmless default
// so that a host overrides only what it has.
class IBackupHost {
 public:
  virtual ~IBackupHost() = default;
  virtual void ShowTrayTip(const std::wstring& text) { (void)text; }
  virtual void RecordStatEvent(int id) { (void)id; }
  virtual bool IsLoggedIn() { return true; }
  virtual bool IsSyncRunning() { return true; }
  virtual bool CanAct() { return true; }
  // The current hour lies in the daily backup window (CTaveloApp::IsInAutoBackupHours).
  virtual bool IsInAutoBackupHours();
  // The cloud cache folder (CUIConfig::GetCacheRootPath); empty: none.
  virtual std::wstring CacheRootPath() { return L""; }
  // The user's desktop folder; empty when there is none.
  virtual std::wstring DesktopFolder();
  // The main window, which receives WM_AUTOBACKUP_FILECHANGE; null while it does not exist.
  virtual HWND MainWindow() { return nullptr; }
  // Adds (add) or removes a receiver of WM_TASK_STATUS (CTaveloApp::RegisterStatusWindow).
  virtual void RegisterStatusWindow(HWND window, bool add) { (void)window, (void)add; }
  virtual void WriteLog(const std::wstring& tag, const std::wstring& line) { (void)tag, (void)line; }
};

// The process's host (a default one until SetBackupHost). The host outlives its use.
void SetBackupHost(IBackupHost* host);
IBackupHost& BackupHost();

// begin < end: begin <= hour < end; begin > end: hour >= begin or hour < end; both must
// lie in 0..24 and differ.
bool IsHourInWindow(int hour, int begin, int end);

// Mirror path of a cloud path: the disk root joined with it (separators collapsed,
// trailing ones removed).
std::wstring MirrorOf(const std::wstring& diskRoot, const std::wstring& cloudPath);
// Joins with one '/' (trailing separators of the folder, leading ones of the name dropped).
std::wstring Join(const std::wstring& folder, const std::wstring& name);
std::wstring TrimTrailingSeparators(std::wstring path);
// The text before the last '/', "" when there is none ("/" for a child of the root).
std::wstring ParentOf(const std::wstring& path);
std::wstring NameOf(const std::wstring& path);
// Whether path is folder or lies below it, comparing whole path components.
bool IsSameOrBelow(const std::wstring& folder, const std::wstring& path);

// Equal sizes and equal modification times in whole seconds since 1970 (0 for a zero,
// all-ones or pre-1970 time); with fat32 a difference of one second also counts.
bool IsSameFileRecord(uint64_t sizeA, uint64_t timeA, uint64_t sizeB, uint64_t timeB, bool fat32);

}  // namespace backup
