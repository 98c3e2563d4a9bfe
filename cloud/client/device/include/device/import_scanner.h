// CImportPicScanner: lists the pictures of one connected device that are eligible for
// import, hands them to the import dialog in batches while it walks and keeps the full list
// for the import's copier. It runs on the import manager's worker thread; its base, the
// import target (albums/import_target.h), decides for every file whether it is offered.
//
//   Setup (UI thread) --> Reset (worker start: target folder, counters) --> Scan:
//     roots: a volume with "DCIM/Camera", "DCIM/100MEDIA" or "DCIM/100ANDRO" is walked from
//            "DCIM", any other from its mount point; a phone the desktop mounted
//            (device/gvfs_devices.h) has each of its storages chosen so; an Apple device
//            read over its own link (device/afc_devices.h) is walked from its "DCIM" when
//            there, else from its media folder
//     seeding: each root's items at depth 1 (ends at a stop request)
//     walk, breadth first: folders add their items at depth + 1, files become picture
//            items; after a stop request the queue only drains
//     Finish: 2 stopped, else 3 the device is gone, else 1; only 1 hands over the last
//            partial batch; "ScanRet = r, ScanSize = n" in the import log; OnEnumFinished
//
// A root, folder or file that cannot be read is skipped; the device going away shows only
// in the result. The accepted list stays valid for the copier until the next Reset.
#pragma once
#include <cstdint>
#include <vector>

#include "albums/import_records.h"
#include "albums/import_target.h"
#include "device/afc_devices.h"
#include "device/device_info.h"
#include "device/device_namespace.h"
#include "device/import_callbacks.h"

class CLogWriter;
class CMonitorThread;

namespace skydesk {

class CImportPicScanner : public CImportPicTarget, public IImportScan {
 public:
  enum WalkMode : int32_t { kShellWalk = 1 };
  static constexpr int kDefaultBatchSize = 10;
  // Names longer than this are not read (they would be cut); such items are dropped.
  static constexpr int kMaxParsingName = 2048;
  static constexpr int kMaxAddressName = 260;

  CImportPicScanner();
  // The import log ("importpic.log", opened by the manager); may be null.
  void SetLog(CLogWriter* log) { log_ = log; }
  // How devices are read: null (the default) reads an Apple device over its own link and
  // any other as the volume tree; a test may name another. Not owned.
  void SetNamespace(IDeviceNamespace* ns) { ns_ = ns; }
  // What the current device is read through (the copier and the thumbnails read so too).
  IDeviceNamespace& Namespace();

  // Copies the record; false (nothing else changed) when its path is empty or it is a
  // portable device without a mount point that neither the desktop has mounted nor is an
  // Apple device read over its own link.
  bool Setup(const DeviceInfo& device, IEnumFolderCallback* callback, CMonitorThread* stopSource, int batchSize,
             int walkMode);
  void Reset();
  // 1 when the scan completed, 0 when it was stopped or the device went away.
  int Scan();
  bool IsStopped();
  bool IsDeviceGone();

  // IImportScan, for the copier.
  bool StopRequested() override { return IsStopped(); }
  bool DeviceGone() override { return IsDeviceGone(); }
  CImportPicTarget& Target() override { return *this; }
  const std::vector<ImportPicItem>& Items() override { return accepted_; }
  CString LocalSource(const ImportPicItem& item, const CString& scratchPath) override {
    return Namespace().LocalCopy(item.source, scratchPath);
  }

  const DeviceInfo& Device() const { return device_; }
  std::vector<CString> GetScanRoots();
  // "DCIM" below the storage when one of the camera folders is there, else the storage.
  CString StorageRoot(const CString& storage);

 private:
  struct ScanEntry {
    DeviceItem item;
    int32_t depth = 0;
  };
  void AddShellItem(const ScanEntry& entry);
  void AddItem(const ImportPicItem& item);
  int Finish();

  DeviceInfo device_;
  int32_t batchCount_ = 0;
  std::vector<ImportPicItem> batch_;
  int32_t batchSize_ = kDefaultBatchSize;
  IEnumFolderCallback* folderCallback_ = nullptr;
  CMonitorThread* stopSource_ = nullptr;
  int32_t walkMode_ = kShellWalk;
  std::vector<ImportPicItem> accepted_;

  CVolumeNamespace volumes_;
  CAfcNamespace afc_;
  IDeviceNamespace* ns_ = nullptr;
  CLogWriter* log_ = nullptr;
};

}  // namespace skydesk
