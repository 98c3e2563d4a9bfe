// The copy helper: folder listings, download start and cancel, download state and the
// relative names of dragged items, for the own space, shared groups and the safe box.
#include "netdisk/cloud_copy.h"

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "net_paths.h"
#include "win/time.h"

namespace {

using netdisk_paths::FileNameOf;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

// The path below base ("a/b" for base "/x" and path "/x/a/b"); the file name when the path
// does not lie below base.
std::wstring Below(const std::wstring& path, const std::wstring& base) {
  const std::wstring folder = TrimSlashes(base);
  if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
      (path[folder.size()] == L'/' || folder == L"/"))
    return path.substr(folder == L"/" ? 1 : folder.size() + 1);
  return FileNameOf(path);
}

}  // namespace

ItemHead HeadOfRecord(const skyapi::FileItemRecord& record) {
  ItemHead head;
  head.state = static_cast<std::int32_t>(record.state);
  head.isFolder = record.isFolder;
  head.shared = record.shared;
  head.mtime = static_cast<std::int64_t>(record.modified);
  head.time2 = static_cast<std::int64_t>(record.created);
  head.size = static_cast<std::uint64_t>(record.size);
  head.progress = record.progress;
  head.fileCount = record.subFileCount;
  head.folderCount = record.subFolderCount;
  head.speed = record.speed;
  head.name = CString(std::wstring(record.localPath, wcsnlen(record.localPath, skyapi::kPathChars)));
  return head;
}

FileCopyItem CopyItemOfRecord(const skyapi::FileItemRecord& record) { return FileCopyItem(HeadOfRecord(record)); }

CloudCopyHelper& CloudCopyHelper::Instance() {
  static CloudCopyHelper helper;
  return helper;
}

ISharedSpaceDownloads* CloudCopyHelper::SpaceOf(const FileCopyItem& item) const {
  if (item.inSafeBox) return safeBox_;
  if (item.inGroup) return groups_;
  return nullptr;
}

int CloudCopyHelper::ListFolder(FileCopyItem& item, std::vector<FileCopyItem>& out) {
  if (!item.isFolder) return 1;
  item.fileCount = 0;
  item.folderCount = 0;
  std::vector<FileCopyItem> found;
  if (item.inGroup || item.inSafeBox) {
    ISharedSpaceDownloads* space = SpaceOf(item);
    if (space == nullptr || !space->ListBelow(item, found)) return 0;
  } else {
    if (binding_ == nullptr) return 1;
    std::vector<skyapi::FileItemRecord> records;
    if (!binding_->GetPathInfoTree(item.path, 1, records, 0)) return 1;
    for (const skyapi::FileItemRecord& record : records) found.push_back(CopyItemOfRecord(record));
  }
  for (FileCopyItem& entry : found) {
    if (entry.isFolder) {
      ++item.folderCount;
    } else {
      ++item.fileCount;
    }
    entry.baseFolder = item.path;
    entry.topLevel = 0;
    entry.inGroup = item.inGroup;
    entry.inSafeBox = item.inSafeBox;
    out.push_back(std::move(entry));
  }
  return 1;
}

int CloudCopyHelper::StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& targetFolder) {
  if (items.empty()) return 0;
  lastStartTick_ = GetTickCount();
  if (ISharedSpaceDownloads* space = SpaceOf(items.front())) return space->StartDownloads(items, targetFolder);
  if (items.front().inGroup || items.front().inSafeBox || binding_ == nullptr) return 0;
  std::vector<std::wstring> paths;
  for (const FileCopyItem& item : items) {
    skyapi::FileItemRecord record;
    if (!binding_->GetFileInfo(item.path, record)) return 0;
    paths.push_back(item.path);
  }
  return binding_->DownloadItems(paths, 0, targetFolder);
}

void CloudCopyHelper::CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) {
  if (items.empty()) return;
  if (ISharedSpaceDownloads* space = SpaceOf(items.front())) {
    space->CancelDownloads(items, deleteTemp);
    return;
  }
  if (!items.front().inGroup && !items.front().inSafeBox && binding_ != nullptr) binding_->CancelAllDownloads(deleteTemp);
}

int CloudCopyHelper::IsDownloading(const FileCopyItem& item, int& error) {
  error = 0;
  if (item.inGroup || item.inSafeBox) {
    ISharedSpaceDownloads* space = SpaceOf(item);
    bool finished = false, failed = false;
    if (space == nullptr || !space->GetTransferState(item, finished, failed)) return 0;
    // A safe-box error stays the manager's; the caller hears of a group's.
    if (item.inGroup && failed) error = 1;
    return !finished && !failed ? 1 : 0;
  }
  return binding_ != nullptr ? binding_->IsPendingDownload(item.path, item.isFolder) : 0;
}

int CloudCopyHelper::IsTransferFinished(const FileCopyItem& item) {
  if (item.inGroup || item.inSafeBox) {
    ISharedSpaceDownloads* space = SpaceOf(item);
    bool finished = false, failed = false;
    if (space == nullptr || !space->GetTransferState(item, finished, failed)) return 0;
    // A manager ends a failed item too: it is not a file on the disk.
    return finished && !failed ? 1 : 0;
  }
  return binding_ != nullptr ? binding_->IsDownloadComplete(item.path, item.isFolder) : 0;
}

bool CloudCopyHelper::TransferFailed(const FileCopyItem& item, std::wstring& reason) {
  reason.clear();
  ISharedSpaceDownloads* space = SpaceOf(item);
  bool finished = false, failed = false;
  if (space == nullptr || !space->GetTransferState(item, finished, failed) || !failed) return false;
  reason = space->FailureText(item);
  return true;
}

std::wstring CloudCopyHelper::GetRelativeName(const FileCopyItem& item, const std::wstring& baseFolder) const {
  if (item.inGroup || item.inSafeBox) return Below(item.path, baseFolder);
  if (desk::IsCategoryOrVirtualPath(baseFolder) || desk::IsPhotosFolderName(FileNameOf(baseFolder)))
    return FileNameOf(item.path);
  if (binding_ == nullptr || !binding_->IsSearchResultPath(baseFolder)) return Below(item.path, baseFolder);
  if (item.baseFolder.empty()) return FileNameOf(item.path);
  return Below(item.path, ParentOf(item.baseFolder));
}
