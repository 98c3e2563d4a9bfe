// Safe-box transfer batches through the engine's safe-box queue: the download walk over the
// selected folders, the upload selection with its questions, at most five files in the engine
// at once (TransferBatch), the engine's events (callback thread), keep-alive and cancel.
//
//   DownloadFiles --walk: ListFolderForDownload per folder, WM_SAFEBOX_WALK_STEP--> ...
//        --WM_SAFEBOX_WALK_DONE--> StartDownloads --> engine (5) + waiting
//   UploadFiles --questions to the caller, folders expanded--> engine (5) + waiting
//   OnTransferEvent --> WM_SAFEBOX_TRANSFER_PROGRESS; an item's end starts one waiting item
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>

#include "groups/reply_helpers.h"
#include "safebox/safebox_manager.h"
#include "win/file.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

bool IsPlainName(const std::wstring& part) {
  return !part.empty() && part != L"." && part != L".." && part.find_first_of(L"/\\") == std::wstring::npos;
}

bool IsFolder(const std::wstring& path) {
  struct stat info {};
  return ::stat(win::WideToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::wstring& path) {
  struct stat info {};
  return ::stat(win::WideToUtf8(path).c_str(), &info) == 0;
}

// The "system" attribute of the platform layer (an extended attribute); a path that cannot be
// read counts as having it.
bool IsSystemEntry(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

std::wstring JoinRemote(const std::wstring& folder, const std::wstring& name) {
  std::wstring base = folder;
  while (!base.empty() && base.back() == L'/') base.pop_back();
  return base + L"/" + name;
}

std::wstring LastPart(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ============================================================================
// Downloads
// ============================================================================

bool CCloudSafeBoxMgr::DownloadFiles(const std::vector<CloudFileInfo>& items, const std::wstring& target) {
  if (items.empty() || !KeyHeldFor(L"DownloadFiles")) return false;
  ResetTransfers();
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    downloadTarget_ = target;
    downloadParent_ = GetRemoteParentPath(items.front().path);
    walkGeneration_ = lockGeneration_;
    ++walkId_;
    walkPending_ = true;
    for (const auto& item : items) {
      if (item.folder) foldersToWalk_.push_back(item.path);
      downloadItems_.push_back(item);
    }
  }
  WalkNextFolder();
  return true;
}

void CCloudSafeBoxMgr::WalkNextFolder(intptr_t step) {
  std::wstring folder;
  size_t found = 0;
  intptr_t walk = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    // A step still queued when its walk was dropped would take a folder of the walk begun
    // since, which would then list two folders at once and end before the second came.
    if (step != 0 && step != walkId_) return;
    found = downloadItems_.size();
    walk = walkId_;
    if (!foldersToWalk_.empty()) {
      folder = foldersToWalk_.front();
      foldersToWalk_.pop_front();
    }
  }
  if (folder.empty()) {
    NotifyWindows(WM_SAFEBOX_WALK_DONE, static_cast<WPARAM>(walk), 0);
    return;
  }
  NotifyWindows(WM_SAFEBOX_WALK_FOLDER, static_cast<WPARAM>(found), 0);
  // A listing that cannot be sent is a failed step: the walk goes on with the next folder.
  if (!ListFolderForDownload(folder)) NotifyWindows(WM_SAFEBOX_WALK_STEP, static_cast<WPARAM>(walk), 0);
}

void CCloudSafeBoxMgr::ReadDownloadList(CmdState& state) {
  CloudCmd& command = *state.command;
  std::wstring folder = *static_cast<std::wstring*>(state.data);
  const XmlNode* root = replyStale_ ? nullptr : command.ParseResponse();
  bool ofThisWalk = false;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    ofThisWalk = walkPending_ && state.value == walkId_;
  }
  if (root) {
    TakeKeyFrom(command);
    // A folder moved since it was found is fetched from its new place into its place in the
    // tree the user chose.
    const std::wstring asked = folder;
    const bool moved = FollowListing(root, folder);
    std::vector<CloudFileInfo> entries = ReadFolderEntries(root, folder);
    if (ofThisWalk) {
      std::lock_guard<std::recursive_mutex> hold(walkLock_);
      if (moved) walkMoved_[CacheKey(folder)] = WalkPathOf(asked);
      for (const auto& entry : entries) {
        downloadItems_.push_back(entry);
        if (entry.folder) foldersToWalk_.push_back(entry.path);
      }
    }
    ListingReceived(folder, entries, state.marksAt);
  }
  // A failed listing only loses that folder's content. The answer of a walk dropped since
  // (a cancel, a lock, a new download) takes no step: it would drive the walk that runs now
  // a second time.
  if (ofThisWalk) NotifyWindows(WM_SAFEBOX_WALK_STEP, static_cast<WPARAM>(state.value), 0);
}

void CCloudSafeBoxMgr::GetDownloadItems(std::vector<CloudFileInfo>& out) {
  std::lock_guard<std::recursive_mutex> hold(walkLock_);
  out.insert(out.end(), downloadItems_.begin(), downloadItems_.end());
}

bool CCloudSafeBoxMgr::StartDownloads(intptr_t walk) {
  if (!KeyHeldFor(L"StartDownloads")) return false;
  std::wstring target, parent;
  std::vector<CloudFileInfo> items;
  std::vector<std::wstring> walkPaths;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    // A walk of an earlier opening (the box was locked since), one a cancel dropped or one
    // handed out already hands out nothing.
    if (!walkPending_ || walkGeneration_ != lockGeneration_ || (walk != 0 && walk != walkId_)) return false;
    walkPending_ = false;
    target = downloadTarget_;
    parent = downloadParent_;
    items = downloadItems_;
    for (auto& file : items) walkPaths.push_back(WalkPathOf(file.path));
  }
  batchGeneration_ = lockGeneration_.load();
  batch_.Begin(false, L"");
  while (target.size() > 1 && target.back() == L'/') target.pop_back();
  if (std::any_of(items.begin(), items.end(), [](const CloudFileInfo& file) { return !file.folder; }))
    StartKeepAlive();
  for (size_t at = 0; at < items.size(); ++at) {
    const CloudFileInfo& file = items[at];
    GroupTransferItem item;
    item.file = file;
    if (!target.empty()) {
      // Keep the selection's sub-folders under the target folder; a part that could leave it
      // is not downloaded, and the item has failed (no one waits for it as done).
      std::wstring rest = GetRemoteParentPath(walkPaths[at]);
      rest = rest.size() >= parent.size() ? rest.substr(parent.size()) : std::wstring();
      while (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
      if ((!rest.empty() && !SafeRemotePath(L"/" + rest)) || !IsPlainName(LastPart(file.path))) {
        batch_.Refuse(item, TRANSFER_ERR_UNSAFE_NAME);
        continue;
      }
      item.localPath = rest.empty() ? target : target + L"/" + rest;
      if (file.folder) {
        ::mkdir(win::WideToUtf8(item.localPath + L"/" + LastPart(file.path)).c_str(), 0755);
        continue;
      }
    } else if (file.folder) {
      continue;
    }
    if (batch_.Add(item)) HandOut(item, false);
  }
  batch_.EndHandOut();
  StopKeepAliveWhenIdle();
  return true;
}

void CCloudSafeBoxMgr::HandOut(const GroupTransferItem& item, bool upload) {
  ISafeBoxEngineBinding* binding = Binding();
  if (!binding) return;
  std::wstring key;
  {
    std::lock_guard<std::mutex> hold(keyLock_);
    key = transferKey_;
  }
  if (key.empty()) {
    // Locked while the batch was handed out (a waiting file started by an end on the engine's
    // thread): the engine would take the empty key for every safe-box transfer. The file fails.
    batch_.Report(batch_.Update(L"", item.file.path, 0, 1, 0, SAFEBOX_ERR_LOCKED));
    return;
  }
  if (upload) {
    binding->SafeBoxAddUpload(key, item.file.path, item.localPath);
  } else {
    binding->SafeBoxAddDownload(key, std::to_wstring(item.file.nid), item.file.path, item.localPath);
  }
}

void CCloudSafeBoxMgr::StartKeepAlive() {
  keepingAlive_ = true;
  NotifyWindows(WM_SAFEBOX_START_TIMER, kSafeKeyTimerId, keepAliveMs_);
}

// Once nothing of the batch runs (nothing handed out, only unreadable files, every file
// ended): the engine's callback thread and the hand-out may both see that, the stop goes once.
void CCloudSafeBoxMgr::StopKeepAliveWhenIdle() {
  if (!batch_.Running() && keepingAlive_.exchange(false)) NotifyWindows(WM_SAFEBOX_STOP_TIMER, kSafeKeyTimerId, 0);
}

// ============================================================================
// Uploads
// ============================================================================

int CCloudSafeBoxMgr::UploadFiles(const std::vector<std::wstring>& localPaths, const std::wstring& target,
                                  IPreUploadCallback* callback) {
  if (localPaths.empty() || target.empty() || !KeyHeldFor(L"UploadFiles")) return 0;
  // The callback's answers hold for the box as it was asked: a lock meanwhile (also one the
  // box was opened again after) hands nothing to the engine.
  const int generation = lockGeneration_;
  std::wstring clashFolder = target;
  while (!clashFolder.empty() && clashFolder.back() == L'/') clashFolder.pop_back();
  if (clashFolder.empty()) clashFolder = L"/";
  struct Source {
    std::wstring local, remoteFolder;
  };
  std::deque<Source> sources;
  for (const auto& local : localPaths) {
    int action = 1;
    if (Exists(local)) {
      const CloudFileInfo* existing = Cached(JoinRemote(clashFolder, LastPart(local)));
      if (!existing) {
        action = 0;
      } else if (callback) {
        action = callback->OnSystemFile(existing->folder ? 1 : 0, local, target);
      }
    } else if (callback) {
      action = callback->OnMissingFile(local);
    }
    if (action == 4) return 0;
    if (action == 0) sources.push_back({local, target});
  }
  if (sources.empty() || lockGeneration_ != generation) return 0;
  ResetTransfers();

  // Folders become their files, hidden ones included; empty folders are not made.
  std::vector<Source> files;
  bool stop = false;
  while (!sources.empty() && !stop) {
    const Source entry = sources.front();
    sources.pop_front();
    const bool folder = IsFolder(entry.local);
    if (callback && IsSystemEntry(entry.local)) {
      const int action = callback->OnSystemFile(folder ? 1 : 0, entry.local, entry.remoteFolder);
      if (action == 1) continue;
      if (action == 4) break;
    }
    if (!folder) {
      files.push_back(entry);
      continue;
    }
    const std::wstring remote = JoinRemote(entry.remoteFolder, LastPart(entry.local));
    DIR* dir = ::opendir(win::WideToUtf8(entry.local).c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir))
      if (std::string(d->d_name) != "." && std::string(d->d_name) != "..") names.emplace_back(d->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::wstring base = entry.local;
    while (!base.empty() && base.back() == L'/') base.pop_back();
    for (const auto& name : names) {
      const std::wstring child = base + L"/" + win::Utf8ToWide(name);
      if (IsFolder(child)) {
        sources.push_back({child, remote});
        continue;
      }
      if (callback && IsSystemEntry(child)) {
        const int action = callback->OnSystemFile(0, child, remote);
        if (action == 1) continue;
        if (action == 4) break;
      }
      files.push_back({child, remote});
    }
  }

  if (lockGeneration_ != generation) return 0;
  if (files.empty()) {
    NotifyWindows(WM_SAFEBOX_NOTHING_TO_UPLOAD, 0, 0);
    return 1;
  }
  batchGeneration_ = lockGeneration_.load();
  batch_.Begin(true, L"");
  std::vector<GroupTransferItem> items;
  for (const auto& file : files) {
    GroupTransferItem item;
    item.file.path = JoinRemote(file.remoteFolder, LastPart(file.local));
    item.file.name = LastPart(file.local);
    item.localPath = file.local;
    items.push_back(std::move(item));
  }
  StartKeepAlive();
  batch_.HandOutUploads(std::move(items));
  StopKeepAliveWhenIdle();
  return 1;
}

// ============================================================================
// Events, state, cancel
// ============================================================================

void CCloudSafeBoxMgr::OnTransferEvent(const SafeBoxTransferEvent& event) {
  const int generation = lockGeneration_;
  ISafeBoxEngineBinding* binding = Binding();
  const std::wstring local =
      binding && SafeRemotePath(event.remotePath) ? CacheFolderOf(binding->GetDiskRoot()) + event.remotePath : L"";
  const bool ended = event.done != 0 || event.errorCategory != 0;
  // The picture viewer's own download is its alone, unless the key has expired: the views
  // must hear of that.
  if (OfferPictureToLoadingWindow(local, ended, event.errorCategory, event.errorCode) &&
      event.errorCode != SAFEBOX_ERR_KEY_INVALID)
    return;
  // A batch handed out before a lock refuses the old key, not that of the box opened since.
  if (event.errorCode == SAFEBOX_ERR_KEY_INVALID && batchGeneration_ == generation) refusedGeneration_ = generation;
  auto record = batch_.Update(L"", event.remotePath, event.percent, event.done, event.errorCategory, event.errorCode);
  if (record->file.nid == 0) record->file.nid = std::wcstoll(event.nid.c_str(), nullptr, 10);
  batch_.Report(std::move(record));
  if (ended) StopKeepAliveWhenIdle();
}

TransferBatch::Hooks CCloudSafeBoxMgr::BatchHooks() {
  return {.handOut = [this](const GroupTransferItem& item, bool upload, const std::wstring&) { HandOut(item, upload); },
          .post =
              [this](std::unique_ptr<GroupTransferItem> record) {
                PostRecord(WM_SAFEBOX_TRANSFER_PROGRESS, 0, record.release());
              },
          .batchDone =
              [this](int done, int failed) {
                NotifyWindows(WM_SAFEBOX_TRANSFERS_DONE, static_cast<WPARAM>(done), static_cast<LPARAM>(failed));
              }};
}

int CCloudSafeBoxMgr::GetTransferState(const std::wstring& remotePath, int* errorCode, int* percent) const {
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    if (walkPending_) {
      if (errorCode) *errorCode = 0;
      if (percent) *percent = 0;
      return 0;
    }
  }
  return batch_.State(L"", remotePath, errorCode, percent);
}

int CCloudSafeBoxMgr::GetProgress(uint64_t* total, uint64_t* done) const { return batch_.Progress(total, done); }

int CCloudSafeBoxMgr::CancelTransfers(int deleteResume) {
  keepingAlive_ = false;
  NotifyWindows(WM_SAFEBOX_STOP_TIMER, kSafeKeyTimerId, 0);
  // A download still walking its folders (or whose end of the walk is still queued) lists no
  // more folder and hands out none of its files.
  bool walking = false;
  {
    std::lock_guard<std::recursive_mutex> hold(walkLock_);
    walking = walkPending_;
  }
  if (walking) EndWalk();
  std::vector<GroupTransferItem> running;
  bool upload = false;
  if (!batch_.Cancel(running, upload)) return walking ? 1 : 0;
  // The engine is called without the batch's lock: its callback thread may hold the engine's
  // own lock while it waits for ours in OnTransferEvent.
  if (binding_) {
    for (const auto& item : running) {
      if (upload) {
        Binding()->SafeBoxCancelUpload(item.file.path);
      } else {
        Binding()->SafeBoxCancelDownload(std::to_wstring(item.file.nid), item.file.path, deleteResume);
      }
    }
  }
  return 1;
}

intptr_t CCloudSafeBoxMgr::DropWalk() {
  std::lock_guard<std::recursive_mutex> hold(walkLock_);
  const intptr_t dropped = walkPending_ ? walkId_ : 0;
  walkPending_ = false;
  ++walkId_;  // an answer still on its way belongs to no walk
  downloadTarget_.clear();
  downloadParent_.clear();
  foldersToWalk_.clear();
  walkMoved_.clear();
  downloadItems_.clear();
  return dropped;
}

void CCloudSafeBoxMgr::EndWalk() {
  // The end names the dropped walk: the file page's hand-out refuses it, the waiting box ends.
  if (const intptr_t dropped = DropWalk()) NotifyWindows(WM_SAFEBOX_WALK_DONE, static_cast<WPARAM>(dropped), 0);
}

void CCloudSafeBoxMgr::EndTransfersAtLock() {
  // The walk's folders are not listed and its files not handed out; its waiting box ends.
  EndWalk();
  // The files waiting for a free engine slot would go with the empty key, which the engine
  // then uses for every safe-box transfer: they fail at once. Those in the engine took the key
  // when they were handed out and go on.
  batch_.EndWaiting(SAFEBOX_ERR_LOCKED);
}

void CCloudSafeBoxMgr::ResetTransfers() {
  batch_.Reset();
  DropWalk();
}

}  // namespace skydesk
