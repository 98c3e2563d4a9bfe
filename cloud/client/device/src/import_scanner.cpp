// The device picture scan (device/import_scanner.h) and the volume tree it reads
// (device/device_namespace.h).
#include "device/import_scanner.h"

#include <deque>

#include "device/gvfs_devices.h"
#include "device/monitor_thread.h"
#include "foundation/log_writer.h"
#include "foundation/path_util.h"
#include "win/device_notices.h"
#include "win/error.h"
#include "win/file.h"

namespace skydesk {

// Walks a device's picture folders level by level and hands the accepted pictures to a callback in
// batches. Setup stores the device and the callback, Reset clears what an earlier run left, and
// Scan queues the items of the scan roots, passes files through AddShellItem and AddItem, and ends
// in Finish. The walk reads the device through Namespace(), so the same code serves a mounted
// volume, a desktop mount and an Apple device link. A stop request is polled between items and
// becomes the result code in Finish.
ImportDeviceRecord ToImportDevice(const DeviceInfo& device) {
  ImportDeviceRecord record;
  record.apple = device.isApple != 0;
  record.shortName = device.shortName;
  record.vendorId = device.vid;
  record.productId = device.pid;
  return record;
}

// ---- the volume tree ----

bool CVolumeNamespace::Exists(const CString& parsingName) {
  return !parsingName.IsEmpty() && GetFileAttributesW(parsingName.GetString()) != INVALID_FILE_ATTRIBUTES;
}

bool CVolumeNamespace::List(const CString& folder, std::vector<DeviceItem>& out) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(CombinePath(folder, L"*").GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty folder
  do {
    const CString name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    DeviceItem item;
    item.parsingName = CombinePath(folder, name);
    item.addressName = item.parsingName;
    // A junction or other reparse point is listed as a file even when it is a directory, so the
    // walk does not descend through it and cannot be led round in a loop.
    item.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    out.push_back(item);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

bool CVolumeNamespace::ReadDetails(const CString& parsingName, DeviceItemDetails& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(parsingName.GetString(), GetFileExInfoStandard, &data)) return false;
  out.created = data.ftCreationTime;
  out.accessed = data.ftLastAccessTime;
  out.written = data.ftLastWriteTime;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
  // high half of 1 and a low half of 0 give 4294967296 bytes.
  out.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool CVolumeNamespace::DeviceGone(const CString& devicePath) {
  // A phone the desktop mounted is gone when its folder is (the desktop's mount stays).
  if (IsGvfsDevicePath(devicePath)) return !Exists(devicePath);
  return !Exists(devicePath) || !win::devices::IsVolumeMounted(std::wstring(devicePath.GetString()));
}

// ---- the scan ----

CImportPicScanner::CImportPicScanner() = default;

bool CImportPicScanner::Setup(const DeviceInfo& device, IEnumFolderCallback* callback, CMonitorThread* stopSource,
                              int batchSize, int walkMode) {
  if (device.path.IsEmpty()) return false;
  // A shell device needs a path that one of the namespaces can list. Both refusals come before the
  // members are assigned, so a failed Setup leaves the earlier device and callback in place.
  if (device.kind == DeviceInfo::kShellDevice && !IsGvfsDevicePath(device.path) && !IsAfcDevicePath(device.path))
    return false;
  device_ = device;
  walkMode_ = walkMode;
  batchSize_ = batchSize > 0 ? batchSize : kDefaultBatchSize;
  folderCallback_ = callback;
  stopSource_ = stopSource;
  return true;
}

IDeviceNamespace& CImportPicScanner::Namespace() {
  // A namespace set in ns_ takes precedence over the choice made from the device's path.
  if (ns_) return *ns_;
  if (IsAfcDevicePath(device_.path)) return afc_;
  return volumes_;
}

void CImportPicScanner::Reset() {
  afc_.Close();  // each import reads over a session of its own
  Prepare(ToImportDevice(device_));
  batchCount_ = 0;
  batch_.clear();
  accepted_.clear();
}

bool CImportPicScanner::IsStopped() { return stopSource_ && stopSource_->IsStopRequested(); }

bool CImportPicScanner::IsDeviceGone() { return Namespace().DeviceGone(device_.path); }

CString CImportPicScanner::StorageRoot(const CString& storage) {
  // Any one of the three camera folders makes the whole DCIM the root, so its other folders are
  // scanned too. A DCIM that holds none of them leaves the storage itself as the root.
  const CString dcim = CombinePath(storage, L"DCIM");
  for (const wchar_t* camera : {L"Camera", L"100MEDIA", L"100ANDRO"})
    if (Namespace().Exists(CombinePath(dcim, camera))) return dcim;
  return storage;
}

std::vector<CString> CImportPicScanner::GetScanRoots() {
  if (device_.kind == DeviceInfo::kVolume) return {StorageRoot(device_.path)};
  // An Apple device's media folder is its one storage: its "DCIM" is the root when there
  // (the rest holds the photo library's own thumbnails, music and books), else the device.
  if (IsAfcDevicePath(device_.path)) {
    const CString dcim = CombinePath(device_.path, L"DCIM");
    return {Namespace().Exists(dcim) ? dcim : device_.path};
  }
  std::vector<CString> roots;
  for (const CString& storage : GvfsStorages(Namespace(), device_.path)) roots.push_back(StorageRoot(storage));
  return roots;
}

int CImportPicScanner::Scan() {
  std::deque<ScanEntry> queue;
  // The queue is first in, first out, so a whole level is visited before the next one. A root's
  // own items have depth 1 and their children depth 2. A folder that cannot be listed adds
  // nothing, and the scan goes on.
  auto enqueue = [&](const CString& folder, int32_t depth) {
    std::vector<DeviceItem> items;
    if (!Namespace().List(folder, items)) return;
    for (DeviceItem& item : items) {
      if (IsStopped()) return;
      queue.push_back(ScanEntry{std::move(item), depth});
    }
  };
  for (const CString& root : GetScanRoots()) {
    if (IsStopped()) break;
    enqueue(root, 1);
  }
  if (IsStopped()) queue.clear();
  while (!queue.empty()) {
    const ScanEntry entry = std::move(queue.front());
    queue.pop_front();
    // After a stop the rest of the queue is drained without touching the device, so Finish still
    // runs and reports the end.
    if (IsStopped()) continue;
    const DeviceItem& item = entry.item;
    // Skipping a folder here skips everything below it as well.
    if (item.parsingName.IsEmpty() || item.parsingName.GetLength() > kMaxParsingName ||
        item.addressName.GetLength() > kMaxAddressName)
      continue;
    if (item.folder) enqueue(item.parsingName, entry.depth + 1);
    else AddShellItem(entry);
  }
  return Finish();
}

void CImportPicScanner::AddShellItem(const ScanEntry& entry) {
  ImportPicItem picture;
  // A volume's item is named by its path; a portable device's by its address-bar name.
  picture.namePath = device_.kind == DeviceInfo::kVolume ? entry.item.parsingName : entry.item.addressName;
  picture.source = entry.item.parsingName;
  picture.extra = static_cast<uint32_t>(entry.depth);
  DeviceItemDetails details;
  // When the details cannot be read the picture still goes to ShouldImport, with its times and
  // size as ImportPicItem sets them.
  if (Namespace().ReadDetails(entry.item.parsingName, details)) {
    picture.created = details.created;
    picture.accessed = details.accessed;
    picture.written = details.written;
    picture.size = details.size;
  }
  if (!ShouldImport(picture)) return;
  AddItem(picture);
  accepted_.push_back(picture);
}

void CImportPicScanner::AddItem(const ImportPicItem& item) {
  ++batchCount_;
  batch_.push_back(item);
  // With a batch size of 3, seven pictures make two calls of three here, and the last one goes out
  // in Finish. The batch is emptied even without a callback, so it does not grow.
  if (batchCount_ < batchSize_) return;
  if (folderCallback_) folderCallback_->OnEnumItems(batch_);
  batchCount_ = 0;
  batch_.clear();
}

int CImportPicScanner::Finish() {
  // A stop is tested first and wins over a missing device. The unsent rest of the batch is
  // delivered on completion alone, and before OnEnumFinished, so no pictures follow the end
  // notice.
  const int result = IsStopped() ? IEnumFolderCallback::kStopped
                     : IsDeviceGone() ? IEnumFolderCallback::kDeviceGone
                                      : IEnumFolderCallback::kCompleted;
  if (result == IEnumFolderCallback::kCompleted && folderCallback_ && !batch_.empty())
    folderCallback_->OnEnumItems(batch_);
  batch_.clear();
  batchCount_ = 0;
  if (log_)
    log_->Write(0, L"\r\nScanRet = %d, ScanSize = %d\r\n", result, static_cast<int>(accepted_.size()));
  if (folderCallback_) folderCallback_->OnEnumFinished(result);
  return result == IEnumFolderCallback::kCompleted ? 1 : 0;
}

}  // namespace skydesk
