// The copy helper's group and safe-box downloads over the two managers.
#include "netdisk/shared_space_downloads.h"

#include <map>
#include <utility>

#include "binding/virtual_paths.h"
#include "groups/group_manager.h"
#include "safebox/safebox_manager.h"
#include "shell/file_info_manager.h"

namespace {

using skydesk::CloudFileInfo;

std::int64_t FileTimeOf(std::int64_t seconds) {
  // The two 32-bit halves are joined into one count of 100 ns steps; the high half must be widened
  // before the shift, or its bits would be lost.
  const FILETIME t = FileInfoManager::UnixTimeToFileTime(seconds);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// A cached entry as a copy entry below `folder`; false for one without a local path (a name
// that could leave the cache folder).
bool EntryBelow(const CloudFileInfo& entry, const std::wstring& localPath, const FileCopyItem& folder, bool group,
                FileCopyItem& out) {
  if (localPath.empty()) return false;
  out = FileCopyItem();
  out.path = localPath;
  out.isFolder = entry.folder ? 1 : 0;
  out.mtime = FileTimeOf(entry.mtime);
  out.time2 = FileTimeOf(entry.ctime);
  // A negative size becomes 0, since the cast to unsigned would turn it into a huge number.
  out.size = entry.size > 0 ? static_cast<std::uint64_t>(entry.size) : 0;
  // The folder being listed, not the entry's direct parent, so entries several levels down carry
  // the same base.
  out.baseFolder = folder.path;
  out.inGroup = group ? 1 : 0;
  out.inSafeBox = group ? 0 : 1;
  out.topLevel = 0;
  return true;
}

// What the user is told of an item its manager did not download for its name.
constexpr const wchar_t* kUnsafeNameText = L"文件名不安全，文件没有下载。";

// Rounds down, so 199 of 200 bytes is 99 and only a complete transfer reaches 100. The cap covers
// a done count above the total, and an unknown total of 0 gives 0 instead of a division by zero.
int PercentOf(std::uint64_t total, std::uint64_t done) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
}

}  // namespace

// ---- groups ------------------------------------------------------------------------------

GroupSpaceDownloads::GroupSpaceDownloads(skydesk::CCloudCmdGroup& groups, Wait wait)
    : groups_(groups), wait_(std::move(wait)) {}

// Appends to out without clearing it. False means that the path names no group; a group folder
// with nothing cached still returns true and adds nothing.
bool GroupSpaceDownloads::ListBelow(const FileCopyItem& folder, std::vector<FileCopyItem>& out) {
  std::wstring gid, remote;
  if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(folder.path, gid, remote) || gid.empty()) return false;
  skydesk::GroupFolderRequest request;
  request.gid = gid;
  request.path = remote;
  std::vector<CloudFileInfo> entries;
  groups_.GetCachedFolderTree(request, entries, false);
  for (const CloudFileInfo& entry : entries) {
    if (desk::EqualsNoCase(entry.path, remote)) continue;  // never the folder itself
    FileCopyItem item;
    if (EntryBelow(entry, groups_.GetGroupLocalPath(gid, entry.path), folder, true, item)) out.push_back(std::move(item));
  }
  return true;
}

// Items outside any group are skipped, but one group item without a cached record ends the call
// with 0 before any download has started. The result is that of the last group started, or 0 when
// no item belonged to a group.
int GroupSpaceDownloads::StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& target) {
  // The records by group, in the order their groups first appear.
  std::vector<std::pair<std::wstring, std::vector<CloudFileInfo>>> byGroup;
  for (const FileCopyItem& item : items) {
    std::wstring gid, remote;
    if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote) || gid.empty()) continue;
    CloudFileInfo record;
    if (!groups_.GetGroupCacheFileInfo(gid, remote, record)) return 0;
    // A linear search keeps the order of first appearance, which a map would lose: items of groups
    // B, A, B become B with two records, then A with one.
    auto at = std::find_if(byGroup.begin(), byGroup.end(), [&](const auto& g) { return g.first == gid; });
    if (at == byGroup.end()) at = byGroup.insert(byGroup.end(), {gid, {}});
    at->second.push_back(std::move(record));
  }
  int result = 0;
  for (const auto& [gid, records] : byGroup) {
    result = groups_.DownloadFiles(gid, records, target);
    if (result == 0) return 0;
    // With a wait set, the next group starts only after it returned 1; another value drops the
    // transfers and fails the whole call. Without one, the groups are started straight after each
    // other.
    if (wait_ && wait_() != 1) {
      groups_.ResetTransfers();
      return 0;
    }
  }
  return result;
}

void GroupSpaceDownloads::CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) {
  for (const FileCopyItem& item : items) {
    std::wstring gid, remote;
    if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote) || gid.empty()) continue;
    groups_.CancelTransfers(gid, deleteTemp);
    return;
  }
}

// False means the path names no group, and then finished and error are left unset. Otherwise a
// code other than 0 is reported as an error, whether or not the transfer is finished.
bool GroupSpaceDownloads::GetTransferState(const FileCopyItem& item, bool& finished, bool& error) {
  std::wstring gid, remote;
  if (!skydesk::CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote) || gid.empty()) return false;
  int code = 0, percent = 0;
  finished = groups_.GetTransferState(gid, remote, &code, &percent) != 0;
  error = code != 0;
  return true;
}

// Asks the manager for the item's code again, as GetTransferState passes on only a flag. Codes
// other than the unsafe name give an empty text.
std::wstring GroupSpaceDownloads::FailureText(const FileCopyItem& item) {
  std::wstring gid, remote;
  int code = 0, percent = 0;
  if (skydesk::CCloudCmdGroup::SplitGroupLocalPath(item.path, gid, remote) && !gid.empty())
    groups_.GetTransferState(gid, remote, &code, &percent);
  return code == skydesk::TRANSFER_ERR_UNSAFE_NAME ? kUnsafeNameText : std::wstring();
}

bool GroupSpaceDownloads::GetDownloadProgress(int& percent, std::uint64_t& bytes) {
  std::uint64_t total = 0, done = 0;
  // The query names no group or item, so the figures are the manager's totals and not those of a
  // single file.
  groups_.GetTransferProgress(&total, &done);
  percent = PercentOf(total, done);
  bytes = done;
  return true;
}

// ---- the safe box ------------------------------------------------------------------------

SafeBoxSpaceDownloads::SafeBoxSpaceDownloads(skydesk::CCloudSafeBoxMgr& safeBox, Wait wait)
    : safeBox_(safeBox), wait_(std::move(wait)) {}

bool SafeBoxSpaceDownloads::ListBelow(const FileCopyItem& folder, std::vector<FileCopyItem>& out) {
  std::wstring remote;
  if (!safeBox_.LocalToRemotePath(folder.path, remote)) return false;
  // Depth first through the cached children; a folder is walked once.
  std::vector<std::wstring> folders{remote};
  std::map<std::wstring, bool> walked;
  while (!folders.empty()) {
    const std::wstring current = folders.back();
    folders.pop_back();
    // Looking up a new path inserts it as false, so the first visit goes on and a repeated one
    // stops here. This also ends the walk if cached entries should lead back to a folder already
    // read.
    if (walked[current]) continue;
    walked[current] = true;
    std::vector<CloudFileInfo> children;
    safeBox_.GetCachedChildren(current, children);
    for (const CloudFileInfo& entry : children) {
      if (desk::EqualsNoCase(entry.path, remote)) continue;
      FileCopyItem item;
      // Must come before the push below: a folder without a local path is left out together with
      // everything under it.
      if (!EntryBelow(entry, safeBox_.RemoteToLocalPath(entry.path), folder, false, item)) continue;
      if (entry.folder) folders.push_back(entry.path);
      out.push_back(std::move(item));
    }
  }
  return true;
}

// Unlike the groups, all records go to the manager in one batch. Paths outside the safe box are
// skipped, and a missing cached record ends the call before anything starts.
int SafeBoxSpaceDownloads::StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& target) {
  std::vector<CloudFileInfo> records;
  bool folder = false;
  for (const FileCopyItem& item : items) {
    std::wstring remote;
    if (!safeBox_.LocalToRemotePath(item.path, remote)) continue;
    CloudFileInfo record;
    if (!safeBox_.GetCachedFileInfo(remote, record)) return 0;
    folder = folder || record.folder;
    records.push_back(std::move(record));
  }
  if (records.empty()) return 0;
  // Taken before the download starts, so that a lock during the start or the wait already shows as
  // a changed count in DroppedByLock.
  locksAtStart_ = safeBox_.LockCount();
  if (!safeBox_.DownloadFiles(records, target)) return 0;
  // Only a batch with a folder in it waits here; plain files return 1 at once and are followed
  // through GetTransferState.
  if (folder && wait_ && wait_() != 1) {
    safeBox_.ResetTransfers();
    return 0;
  }
  return 1;
}

void SafeBoxSpaceDownloads::CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) {
  // The items only show that there is something to cancel; the call covers the safe box's
  // transfers as a whole.
  if (!items.empty()) safeBox_.CancelTransfers(deleteTemp);
}

// True when the box was locked since the last start and no transfers are left. Started at lock
// count 2, a count of 3 with no transfers means dropped; with transfers still held it is false. A
// negative locksAtStart_ stands for no start yet.
bool SafeBoxSpaceDownloads::DroppedByLock() const {
  return locksAtStart_ >= 0 && safeBox_.LockCount() != locksAtStart_ && safeBox_.TransferCount() == 0;
}

bool SafeBoxSpaceDownloads::GetTransferState(const FileCopyItem& item, bool& finished, bool& error) {
  std::wstring remote;
  if (!safeBox_.LocalToRemotePath(item.path, remote)) return false;
  int code = 0, percent = 0;
  finished = safeBox_.GetTransferState(remote, &code, &percent) != 0;
  error = code != 0;
  // The manager counts a path its batch does not hold as done; after a lock that dropped
  // the walk it never will be.
  if (!error && DroppedByLock()) finished = error = true;
  return true;
}

std::wstring SafeBoxSpaceDownloads::FailureText(const FileCopyItem& item) {
  std::wstring remote;
  int code = 0, percent = 0;
  if (safeBox_.LocalToRemotePath(item.path, remote)) safeBox_.GetTransferState(remote, &code, &percent);
  // A lock shows either as the item's own code or as code 0 with the batch gone. The test for 0
  // keeps another failure, such as an unsafe name, from being reported as a lock.
  if (code == skydesk::SAFEBOX_ERR_LOCKED || (code == 0 && DroppedByLock())) return L"文件保险箱已锁定，文件没有下载。";
  if (code == skydesk::TRANSFER_ERR_UNSAFE_NAME) return kUnsafeNameText;
  return {};
}

bool SafeBoxSpaceDownloads::GetDownloadProgress(int& percent, std::uint64_t& bytes) {
  std::uint64_t total = 0, done = 0;
  safeBox_.GetProgress(&total, &done);
  percent = PercentOf(total, done);
  bytes = done;
  return true;
}

void InstallSharedSpaceDownloads(GroupSpaceDownloads::Wait groupWait, SafeBoxSpaceDownloads::Wait safeBoxWait) {
  // Static, because the copy helper is given plain pointers to both objects and they must outlive
  // this call. Calling again keeps the same objects and replaces only their wait functions.
  static GroupSpaceDownloads groups(skydesk::CCloudCmdGroup::Instance());
  static SafeBoxSpaceDownloads safeBox(skydesk::CCloudSafeBoxMgr::Instance());
  // The waits are set before the helper learns of the objects, so on the first call it gets them
  // ready for use.
  groups.SetWait(std::move(groupWait));
  safeBox.SetWait(std::move(safeBoxWait));
  CloudCopyHelper::Instance().SetGroupSpace(&groups);
  CloudCopyHelper::Instance().SetSafeBoxSpace(&safeBox);
}
