// What the device import manager of the picture backup hands the import target and copier
// (import_target.h, import_copier.h): the pictures its scan found, the device, its scan
// object, the import dialog's callback, and the engine services they need.
#pragma once
#include <cstdint>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

namespace skydesk {

class CImportPicTarget;

// One picture of the device as the scan found it.
struct ImportPicItem {
  CString namePath;   // as displayed for the device: its extension, name and folder are used
  CString source;     // where the picture is read from; identifies it towards the dialog
  FILETIME created{};
  FILETIME accessed{};
  FILETIME written{};
  uint64_t size = 0;
  uint32_t extra = 0;
};

// The connected device.
struct ImportDeviceRecord {
  bool apple = false;  // iPhone, iPad, iPod
  CString shortName;   // empty: pictures from the computer's own folders
  CString vendorId;    // USB ids as texts, may be empty
  CString productId;
};

struct ImportPicResult {
  enum Code : int32_t { kCopied = 1, kStopped = 2, kDeviceGone = 3, kNothingCopied = 5 };
  int32_t CopyToLocalRet = 0;
  int32_t nCopyToLocalPicCount = 0;
  int64_t nCopyToLocalSize = 0;  // 0 unless copied
};

struct ImportPicProgress {
  int32_t bEnd = 0;         // 1 in the final report
  int64_t nBackupSize = 0;  // bytes uploaded
  int32_t nCount = 0;       // pictures still waiting; in the final report, pictures uploaded
  DWORD dwTime = 0;         // the engine's status time; in the final report, seconds taken
};

// Implemented by the import dialog; called on the import's worker thread.
class IBackupFolderCallback {
 public:
  virtual ~IBackupFolderCallback() = default;
  virtual void OnCopyResult(const ImportPicResult& result) = 0;
  virtual void OnPictureUploaded(const CString& source) = 0;
  virtual void OnBackupProgress(const ImportPicProgress& progress) = 0;
};

// The import manager's scan object.
class IImportScan {
 public:
  virtual ~IImportScan() = default;
  virtual bool StopRequested() = 0;
  virtual bool DeviceGone() = 0;
  virtual CImportPicTarget& Target() = 0;
  virtual const std::vector<ImportPicItem>& Items() = 0;
  // A local file holding the picture's bytes: its source itself when that is a local path; a
  // device read over its own link has them fetched into `scratchPath`. Empty when unreadable.
  virtual CString LocalSource(const ImportPicItem& item, const CString& scratchPath) {
    (void)scratchPath;
    return item.source;
  }
};

// One entry of the engine's listing of a mirror folder.
struct ImportEngineEntry {
  CString localPath;
  uint32_t state = 0;  // 2 and 10: the file is in the cloud
  uint64_t size = 0;
};

// The cloud engine as the import uses it (the engine binding in the program).
class IImportEngine {
 public:
  virtual ~IImportEngine() = default;
  // The local root of the user's cloud mirror.
  virtual CString GetDiskRoot() = 0;
  // True when the cloud has a file or folder at this mirror path.
  virtual bool HasCloudFile(const CString& path) = 0;
  // The engine's entries of a mirror folder; false when it gives no list.
  virtual bool ListFolder(const CString& folder, std::vector<ImportEngineEntry>& out) = 0;
  // The space left in the user's cloud.
  virtual uint64_t GetFreeSpace() = 0;
  // The time value of the engine's status record (refreshed first with `force`).
  virtual DWORD GetStatusTime(bool force) = 0;
  // The client's own sync, paused around an import.
  virtual void PauseSync() = 0;
  virtual void ResumeSync() = 0;
  virtual bool IsSyncPaused() = 0;
};

}  // namespace skydesk
