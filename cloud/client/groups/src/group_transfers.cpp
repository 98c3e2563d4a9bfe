// Group transfer batches through the engine's group queue: the download walk over the
// selected folders, the upload selection, at most kEngineSlots items in the engine at once,
// the engine's events (callback thread), progress, batch end and cancel.
//
//   DownloadFiles --walk: ListDownloadFolder per folder, WM_GROUP_CRAWL_STEP--> ...
//        --WM_GROUP_CRAWL_DONE--> StartGroupDownloads --> engine (5) + waiting queue
//   UploadToGroup --questions to the caller, folders expanded--> engine (5) + waiting queue
//   OnGroupTransferEvent --> WM_GROUP_TRANSFER_UPDATE; an item's end starts one waiting item
#include <sys/stat.h>

#include <dirent.h>

#include <cmath>
#include <deque>

#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

std::wstring ItemKey(const std::wstring& gid, const std::wstring& remotePath) { return CacheKey(gid + remotePath); }

// Accepts a single path component. Backslashes are refused like slashes, while a name that merely
// begins with dots, such as "..a", passes.
bool IsPlainName(const std::wstring& part) {
  return !part.empty() && part != L"." && part != L".." && part.find_first_of(L"/\\") == std::wstring::npos;
}

// "/a/b" relative to "/a" -> "b"; false when a part could leave the target folder.
bool SafeRelative(const std::wstring& relative) {
  // Checks part by part. "a/../b" fails at its second part and "a//b" at its empty one. An empty
  // string passes, since it means the target folder itself, and so does a trailing slash as in
  // "a/".
  size_t start = 0;
  while (start < relative.size()) {
    size_t slash = relative.find(L'/', start);
    if (slash == std::wstring::npos) slash = relative.size();
    if (!IsPlainName(relative.substr(start, slash - start))) return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

// ============================================================================
// Downloads
// ============================================================================

int CCloudCmdGroup::DownloadFiles(const std::wstring& gid, const std::vector<CloudFileInfo>& items,
                                  const std::wstring& targetFolder) {
  // Starts the walk that collects what lies in the selected folders; no file is requested from the
  // engine yet. The return value 1 means that the walk has begun, and StartGroupDownloads later
  // turns its result into a batch.
  if (items.empty() || gid.empty() || !binding_) return 0;
  // Must come before the lists are filled, because the items are appended: leftovers of an earlier
  // walk would otherwise be downloaded again under the new gid.
  ResetTransfers();
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    walkGid_ = gid;
    walkTarget_ = targetFolder;
    // The first item's parent serves as the base for the whole selection; StartGroupDownloads cuts
    // its length off the path of each item to get the sub-folder.
    walkParent_ = GetRemoteParentPath(items.front().path);
    for (const auto& item : items) {
      // A folder goes into both lists: walkFolders_ has it listed, and walkItems_ has it created
      // on disk later, even if it turns out to be empty.
      if (item.folder) walkFolders_.push_back(item);
      walkItems_.push_back(item);
    }
  }
  ListNextDownloadFolder();
  return 1;
}

// Does one step of the walk: takes the front folder and asks for its listing, or reports the end
// if none is left. Messages and requests are sent after the lock has been released.
void CCloudCmdGroup::ListNextDownloadFolder() {
  std::wstring gid, folder;
  size_t found = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    // ResetTransfers clears the gid, so a step message that is still queued from a dropped walk
    // ends here without reporting the walk as done.
    if (walkGid_.empty()) return;
    gid = walkGid_;
    found = walkItems_.size();
    if (!walkFolders_.empty()) {
      folder = walkFolders_.front().path;
      walkFolders_.erase(walkFolders_.begin());
    }
  }
  if (folder.empty()) {
    PostToOwner(WM_GROUP_CRAWL_DONE, 0, 0);
    return;
  }
  PostToOwner(WM_GROUP_CRAWL_PROGRESS, static_cast<WPARAM>(found), 0);
  // A listing that cannot be sent is a failed step: the walk goes on with the next folder.
  if (!ListDownloadFolder(gid, folder)) PostToOwner(WM_GROUP_CRAWL_STEP, 0, 0);
}

// Copies both values under one lock, so the gid and the items come from the same walk.
void CCloudCmdGroup::GetDownloadSet(std::wstring& gid, std::vector<CloudFileInfo>& items) {
  std::lock_guard<std::recursive_mutex> hold(walkLock_);
  gid = walkGid_;
  items = walkItems_;
}

// Turns the finished walk into a batch. It works on copies, so walkLock_ is not held during disk
// and engine calls.
void CCloudCmdGroup::StartGroupDownloads() {
  std::wstring gid, target, parent;
  std::vector<CloudFileInfo> items;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    gid = walkGid_;
    target = walkTarget_;
    parent = walkParent_;
    items = walkItems_;
  }
  if (gid.empty() || !binding_) return;
  const std::wstring host = GetHostForGroup(gid);
  // From here until EndHandOut the batch counts as being handed out, so early ends cannot finish
  // it.
  batch_.Begin(false, host);
  while (!target.empty() && target.size() > 1 && target.back() == L'/') target.pop_back();
  for (const auto& file : items) {
    GroupTransferItem item;
    item.gid = gid;
    item.file = file;
    // Without a target folder localPath stays empty and is passed to the engine like that.
    if (!target.empty()) {
      // Keep the selected items' sub-folders under the target folder.
      std::wstring rest = GetRemoteParentPath(file.path);
      // With parent "/a" and a file in "/a/b", the cut leaves "/b" and the loop below "b". With
      // parent "/" the cut gives "b" at once. A path shorter than the parent counts as lying
      // directly in the target.
      rest = rest.size() >= parent.size() ? rest.substr(parent.size()) : std::wstring();
      while (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
      // The name is tested apart from the sub-folder, as it may come from the server's name field;
      // the last part of the path stands in when that field is empty.
      if (!SafeRelative(rest) || !IsPlainName(file.name.empty() ? GetFileNameFromPath(file.path) : file.name)) {
        // It would land outside the target folder: not downloaded, and failed.
        batch_.Refuse(item, TRANSFER_ERR_UNSAFE_NAME);
        continue;
      }
      // For downloads localPath is the folder the file goes into, whereas uploads store the path
      // of the file itself.
      item.localPath = rest.empty() ? target : target + L"/" + rest;
      if (file.folder) {
        // Folders are made here and do not enter the batch. mkdir creates one level, so a folder
        // has to precede its contents in the list. Its result is not looked at, so an existing
        // folder is simply used.
        const std::string folder = win::WideToUtf8(item.localPath + L"/" + GetFileNameFromPath(file.path));
        ::mkdir(folder.c_str(), 0755);
        continue;
      }
    }
    // Add says whether a slot is free. If not, the item is already in the waiting queue and
    // StartWaiting hands it out later.
    if (batch_.Add(item)) HandOut(item, false, host);
  }
  batch_.EndHandOut();
}

// The way into the engine for first hand-outs and, through the batch's hook, for waiting items.
// Mind the argument order, which differs between the two engine calls.
void CCloudCmdGroup::HandOut(const GroupTransferItem& item, bool upload, const std::wstring& host) {
  IGroupEngineBinding* binding = Binding();
  if (!binding) return;
  if (upload) {
    binding->GroupQueueUpload(item.localPath, host, item.gid, item.file.path);
  } else {
    binding->GroupAddDownload(item.file.path, item.gid, host, item.localPath);
  }
}

// ============================================================================
// Uploads
// ============================================================================

int CCloudCmdGroup::UploadToGroup(const std::wstring& gid, const std::vector<std::wstring>& localPaths,
                                  const std::wstring& remoteFolder, IPreUploadCallback* callback) {
  // The group's cache has to be loaded, because the test for existing files below reads the cache
  // and does not ask the server.
  if (!binding_ || !caches_.count(gid)) return 0;
  struct Source {
    std::wstring local, remoteFolder;
  };
  std::deque<Source> selection;
  const std::wstring account = accountId_ ? accountId_() : std::wstring();
  for (const auto& local : localPaths) {
    // The answers are: 0 uploads the path, 4 gives up the whole upload, and other values leave
    // this path out. Starting from 1 means that without a callback, missing local files and files
    // already in the group are skipped.
    int action = 1;
    struct stat info {};
    if (::stat(win::WideToUtf8(local).c_str(), &info) == 0) {
      const std::wstring remote = MakeRemoteChildPath(local, remoteFolder);
      CloudFileInfo existing;
      if (!GetGroupCacheFileInfo(gid, remote, existing)) {
        action = 0;
      } else if (callback) {
        // Tells the caller whether the existing file belongs to the user. An unknown account
        // counts as not the owner.
        const int own = !account.empty() && existing.ownerId == account ? 1 : 0;
        action = callback->OnExistingFile(own, local, GetGroupLocalPath(gid, remote));
      }
    } else if (callback) {
      action = callback->OnMissingFile(local);
    }
    if (action == 4) return 0;
    if (action == 0) selection.push_back({local, remoteFolder});
  }
  if (selection.empty()) return 0;
  // The reset waits until the questions are answered: a cancelled or empty selection returns above
  // and leaves the previous batch as it was.
  ResetTransfers();
  // Folders become their files (hidden entries left out); empty folders are not made.
  struct Collected {
    std::wstring local, remoteFolder;
  };
  std::vector<Collected> files;
  // Folders found on the way are appended to the same queue, so the tree is walked level by level
  // without recursion.
  while (!selection.empty()) {
    Source entry = selection.front();
    selection.pop_front();
    struct stat info {};
    const std::string narrow = win::WideToUtf8(entry.local);
    if (::stat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      // The folder's own remote path becomes the parent of its children: "/home/u/pics" sent to
      // "/up" puts a.jpg at "/up/pics/a.jpg".
      const std::wstring folderRemote = MakeRemoteChildPath(entry.local, entry.remoteFolder);
      if (DIR* dir = ::opendir(narrow.c_str())) {
        std::vector<std::string> names;
        // Leaving out names with a leading dot also drops "." and "..", which would otherwise send
        // the walk round in circles.
        while (dirent* d = ::readdir(dir))
          if (d->d_name[0] != '.') names.emplace_back(d->d_name);
        ::closedir(dir);
        // readdir promises no order; sorting makes the upload order the same from run to run.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
          std::wstring child = entry.local;
          while (!child.empty() && child.back() == L'/') child.pop_back();
          child += L"/" + win::Utf8ToWide(name);
          struct stat childInfo {};
          if (::stat(win::WideToUtf8(child).c_str(), &childInfo) == 0 && S_ISDIR(childInfo.st_mode)) {
            selection.push_back({child, folderRemote});
          } else {
            // A child whose stat fails ends up here too. HandOutUploads then finds it unreadable
            // and reports it as failed, so it does not vanish silently.
            files.push_back({child, folderRemote});
          }
        }
      }
      continue;
    }
    files.push_back({entry.local, entry.remoteFolder});
  }
  const std::wstring host = GetHostForGroup(gid);
  batch_.Begin(true, host);
  std::vector<GroupTransferItem> items;
  for (const auto& file : files) {
    GroupTransferItem item;
    item.gid = gid;
    item.file.path = MakeRemoteChildPath(file.local, file.remoteFolder);
    item.file.name = GetFileNameFromPath(item.file.path);
    item.localPath = file.local;
    items.push_back(std::move(item));
  }
  // An empty batch reports no end of its own, so this message is what tells the owner that the
  // chosen folders held no files. HandOutUploads still runs, to close the hand-out.
  if (files.empty()) PostToOwner(WM_GROUP_UPLOAD_EMPTY, 0, 0);
  batch_.HandOutUploads(std::move(items));
  return 1;
}

// ============================================================================
// Events, progress, the next item, the batch end
// ============================================================================

bool CCloudCmdGroup::OfferToLoadingWindow(const GroupTransferEvent& event) {
  IGroupEngineBinding* binding = Binding();
  const std::wstring local = GroupCachePath(binding ? binding->GetDiskRoot() : std::wstring(), event.gid,
                                            event.remotePath);
  return OfferPictureToLoadingWindow(local, event.done != 0, event.errorCategory, event.errorCode);
}

// Runs on the engine's callback thread. A picture claimed by the loading window is not part of the
// batch and stops here. For the rest, Update changes the books under the lock, and Report then
// calls the hooks without it.
void CCloudCmdGroup::OnGroupTransferEvent(const GroupTransferEvent& event) {
  if (OfferToLoadingWindow(event)) return;
  batch_.Report(batch_.Update(event.gid, event.remotePath, event.percent, event.done, event.errorCategory,
                              event.errorCode));
}

// The hooks connect the batch to the engine and to the owner window, neither of which it knows.
// They capture this, so they must not be called after this object is gone. The batch end carries
// the finished count first and the failed count second.
TransferBatch::Hooks CCloudCmdGroup::BatchHooks() {
  return {.handOut = [this](const GroupTransferItem& item, bool upload,
                            const std::wstring& host) { HandOut(item, upload, host); },
          .post =
              [this](std::unique_ptr<GroupTransferItem> record) {
                PostHanded(WM_GROUP_TRANSFER_UPDATE, 0, std::move(record));
              },
          .batchDone = [this](int done, int failed) {
            PostToOwner(WM_GROUP_BATCH_DONE, static_cast<WPARAM>(done), static_cast<LPARAM>(failed));
          }};
}

int CCloudCmdGroup::GetTransferState(const std::wstring& gid, const std::wstring& remotePath, int* errorCode,
                                     int* percent) {
  return batch_.State(gid, remotePath, errorCode, percent);
}

int CCloudCmdGroup::GetTransferProgress(uint64_t* total, uint64_t* done) { return batch_.Progress(total, done); }

int CCloudCmdGroup::CancelTransfers(const std::wstring& gid, int deleteResume) {
  if (gid.empty() || !binding_) return 0;
  std::vector<GroupTransferItem> running;
  bool upload = false;
  // Marks the batch as cancelled before the engine hears of it; otherwise the first item to end
  // would pull a waiting one into the freed slot.
  if (!batch_.Cancel(running, upload)) return 0;
  // The engine is called without the transfer lock: its own lock may be held by its callback
  // thread, which waits for ours in OnGroupTransferEvent.
  for (const auto& item : running) {
    if (upload) {
      Binding()->GroupCancelUpload(item.file.path, item.gid);
    } else {
      Binding()->GroupCancelDownload(item.file.path, item.gid, deleteResume);
    }
  }
  // Uploads are left out because their end goes through batchDone, with the next item end that is
  // reported; downloads have no such message.
  if (!upload) PostToOwner(WM_GROUP_NOTIFY, 0, 0);
  return 1;
}

// Forgets the batch and the walk, but does not stop transfers the engine already has. The target
// and parent stay, which has no effect while walkGid_ is empty. The batch releases its own lock
// before walkLock_ is taken.
void CCloudCmdGroup::ResetTransfers() {
  batch_.Reset();
  std::lock_guard<std::recursive_mutex> hold(walkLock_);
  walkGid_.clear();
  walkItems_.clear();
  walkFolders_.clear();
}

}  // namespace skydesk
