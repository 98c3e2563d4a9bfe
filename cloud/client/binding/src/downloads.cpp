// Downloads, transfer control and the path sets that follow each requested download until
// the engine reports it done (read by the update pass when items arrive), plus uploads from
// outside the mirror and thumbnail requests.
#include <sys/stat.h>

#include <cstring>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "front/thumbs.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace desk {

namespace {

// Folds letter case and trailing slashes into one form, so "X:\Docs\" and "x:\docs" find the same
// entry. The request sets and the save-as, copy and open maps are searched by this key; a raw path
// would miss.
std::wstring Key(const std::wstring& path) { return TrimTrailingSlashes(LowerCasePath(path)); }

// Statistics of opening a cloud file (origin 1 and 2).
constexpr wchar_t kOpenStatLine[] =
    L"pellor/userclick.html?types=nimbal&action=file_operations&from=2&fangshi=%d&ver={ver}&mid={mid}&zt={zt}&pid={pid}";

}  // namespace

// Asks the engine for the file and notes the verb under its key, to be used once the file has
// arrived. While that entry waits, a repeated request returns early: no second engine call, and
// the first verb stays.
void ZErozeimpl::DownloadFile(const std::wstring& path, int origin, const std::wstring& verb) {
  ZEroze* api = engine_.load();
  if (!api || !signedIn_.load()) return;
  const std::wstring key = Key(path);
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    if (openAfterDownload_.count(key)) return;
  }
  const std::wstring cloud = ToCloudPath(path);
  if (cloud.empty()) return;
  if (!api->DownloadFile(cloud.c_str(), L"")) return;
  // The engine has accepted and the file is already on disk: it opens now, leaving no entry in the
  // open map and sending no statistic. No lock is held here, since opening may show a dialog.
  if (PathFileExistsW(path.c_str())) {
    OpenRequestedFile(path, verb);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    openAfterDownload_[key] = verb;
  }
  // Origin 1 sends fangshi=5 and counts 258, origin 2 sends 4 and counts 257; other origins send
  // nothing. swprintf fills only the %d, and the names in braces stay in the line given to
  // SendStat.
  if (origin == 1 || origin == 2) {
    wchar_t line[256];
    swprintf(line, 256, kOpenStatLine, origin == 1 ? 5 : 4);
    SendStat(line);
    api->AddStatCount(origin == 1 ? 258 : 257);
  }
}

// Records what is requested, then hands each path to the engine. With wait equal to 1 it blocks
// until the request set drains or the client stops, and returns 0 if lastChange_ is then nonzero,
// as CancelDownload leaves it after removing a requested entry. Other wait values return 1 at
// once, whatever the engine answered.
int ZErozeimpl::DownloadItems(const std::vector<std::wstring>& paths, int wait, const std::wstring& destination) {
  ZEroze* api = engine_.load();
  lastChange_.store(0);
  if (!api) return 0;
  {
    std::lock_guard<std::mutex> hold(downloadSetsLock_);
    for (const std::wstring& path : paths) {
      FileItemRecord record;
      // A path without a record is left out of the sets but still goes to the engine below if it
      // has a cloud path.
      if (!GetFileInfo(path, record)) continue;
      const std::wstring key = Key(path);
      if (record.isFolder) {
        uint32_t count = 0;
        // A folder is expanded to its files, because requested_ tracks files and a folder counts
        // as done only through them.
        skyapi::PathInfoEntry* list = api->GetPathInfoList(path.c_str(), 1, &count);
        for (uint32_t i = 0; list && i < count; ++i) {
          FileItemRecord head;
          // Only the head is copied from the entry; the path hangs on a separate pointer, read
          // with a length bound in case it has no terminator.
          std::memcpy(&head, list[i].head, sizeof list[i].head);
          if (!head.isFolder && list[i].path)
            requested_.insert(Key(std::wstring(list[i].path, wcsnlen(list[i].path, skyapi::kPathChars))));
        }
        if (list) api->FreePathInfoList(list);
      } else {
        requested_.insert(key);
      }
      // Single files are entered here too, not just folders: the set holds the roots of the
      // request, which CancelRequestedFolders walks later.
      requestedFolders_.insert(key);
    }
    finishedViews_.clear();
  }
  if (!destination.empty()) {
    std::lock_guard<std::mutex> hold(saveAsLock_);
    for (const std::wstring& path : paths) {
      FileItemRecord record;
      // With destination D:\Out, x:\docs\a.txt gets the target D:\Out\a.txt. FinishMoveOut looks
      // for the copy there before it deletes the original.
      if (GetFileInfo(path, record)) saveAs_[Key(path)] = JoinPath(destination, NamePart(TrimTrailingSlashes(path)));
    }
  }
  ClearPendingPaths();
  // The "| 1" keeps the stamp from ever being 0, at the cost of a millisecond at most: tick 5000
  // is stored as 5001.
  InterlockedExchange(&downloadTick_, static_cast<LONG>(GetTickCount() | 1));
  // The engine is asked last, when sets and targets are complete, so a download that ends quickly
  // already finds its entries.
  for (const std::wstring& path : paths) {
    const std::wstring cloud = ToCloudPath(path);
    if (!cloud.empty()) api->DownloadFile(cloud.c_str(), destination.c_str());
  }
  if (wait != 1) return 1;
  // The worker's deliveries to windows keep flowing while this waits.
  const HANDLE handles[2] = {stopEvent_, downloadsDrained_};
  // No lock may be held in this loop: a dispatched message can call back into this class, and
  // RemoveRequested needs downloadSetsLock_ to signal the drained event.
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) break;
    MSG msg;
    // The queue is emptied completely, since MsgWaitForMultipleObjects does not wake again for
    // messages that were already seen and left behind.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return lastChange_.load() == 0 ? 1 : 0;
}

// Leaves the request sets alone, so IsRequested and the drained event know nothing of this
// download; only the save-as target is noted, and that before the engine starts.
bool ZErozeimpl::DownloadTo(const std::wstring& path, const std::wstring& destinationFolder) {
  ZEroze* api = engine_.load();
  if (!api) return false;
  FileItemRecord record;
  if (GetFileInfo(path, record)) {
    std::lock_guard<std::mutex> hold(saveAsLock_);
    saveAs_[Key(path)] = JoinPath(destinationFolder, NamePart(TrimTrailingSlashes(path)));
  }
  const std::wstring cloud = ToCloudPath(path);
  return !cloud.empty() && api->DownloadFile(cloud.c_str(), destinationFolder.c_str()) != 0;
}

// Leaves no trace in the sets or maps: nothing is opened, copied or waited for afterwards.
bool ZErozeimpl::DownloadToCache(const std::wstring& path) {
  ZEroze* api = engine_.load();
  const std::wstring cloud = ToCloudPath(path);
  return api && !cloud.empty() && api->DownloadFile(cloud.c_str(), L"") != 0;
}

// Stops the engine's download first, then drops what was to follow it. A path found in the copy or
// open map ends the call there, with the request sets and lastChange_ untouched. Once signed in
// the answer is 1, even if nothing was found.
int ZErozeimpl::CancelDownload(const std::wstring& path, int flags) {
  if (!signedIn_.load()) return 0;
  ZEroze* api = engine_.load();
  const std::wstring cloud = ToCloudPath(path);
  if (api && !cloud.empty()) api->CancelDownload(cloud.c_str(), flags);
  const std::wstring key = Key(path);
  RemoveSaveAsTargets(path);
  {
    std::lock_guard<std::mutex> hold(copyMapLock_);
    if (copyAfterDownload_.erase(key)) return 1;
  }
  {
    std::lock_guard<std::mutex> hold(openMapLock_);
    if (openAfterDownload_.erase(key)) return 1;
  }
  lastChange_.store(RemoveRequested(path, 0) ? 1 : 0);
  return 1;
}

// Takes the path out of requested_, with prefix 1 also the entries that begin with its key, and
// tells whether the set shrank. An empty set returns false at once and signals nothing.
bool ZErozeimpl::RemoveRequested(const std::wstring& path, int prefix) {
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  if (requested_.empty()) return false;
  const size_t before = requested_.size();
  const std::wstring key = Key(path);
  requested_.erase(key);
  if (prefix == 1)
    for (auto it = requested_.begin(); it != requested_.end();)
      it = StartsWithNoCase(*it, key) ? requested_.erase(it) : std::next(it);
  if (requested_.empty()) {
    requestedFolders_.clear();
    // Ends the wait in DownloadItems, which sleeps on this event.
    if (downloadsDrained_) SetEvent(downloadsDrained_);
  }
  // A requested folder stays only while a requested download lies at or under it.
  for (auto folder = requestedFolders_.begin(); folder != requestedFolders_.end();) {
    bool holds = false;
    for (const std::wstring& file : requested_)
      if (IsAtOrUnder(file, *folder)) {
        holds = true;
        break;
      }
    folder = holds ? std::next(folder) : requestedFolders_.erase(folder);
  }
  return requested_.size() != before;
}

// Once the stop event is set the answer is 0 for every path; the zero timeout only polls it.
// Prefix 1 matches in both directions: with x:\docs\a.txt requested, x:\docs answers 1 as well.
int ZErozeimpl::IsRequested(const std::wstring& path, int prefix) {
  if (stopEvent_ && WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) return 0;
  const std::wstring key = Key(path);
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  if (requested_.count(key)) return 1;
  if (prefix != 1) return 0;
  for (const std::wstring& entry : requested_)
    if (IsAtOrUnder(entry, key) || IsAtOrUnder(key, entry)) return 1;
  return 0;
}

void ZErozeimpl::CancelRequestedFolders(int flags) {
  std::vector<std::wstring> folders;
  {
    // The set is copied out because CancelDownload can reach RemoveRequested, which takes this
    // same non-recursive lock and erases from the set being walked.
    std::lock_guard<std::mutex> hold(downloadSetsLock_);
    folders.assign(requestedFolders_.begin(), requestedFolders_.end());
  }
  for (const std::wstring& folder : folders) CancelDownload(folder, flags);
}

// A caller that has a record gets 1 without a lookup. The key here keeps trailing slashes, unlike
// Key.
int ZErozeimpl::IsViewFinished(const std::wstring& path, const FileItemRecord* item) {
  if (item) return 1;
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  return finishedViews_.count(LowerCasePath(path)) ? 1 : 0;
}

std::wstring ZErozeimpl::GetSaveAsTarget(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(saveAsLock_);
  auto it = saveAs_.find(Key(path));
  return it == saveAs_.end() ? std::wstring() : it->second;
}

// Drops targets below the path and also those above it: cancelling x:\docs\a.txt removes the
// target of x:\docs. FinishMoveOut then finds no target for that folder and leaves it in place.
size_t ZErozeimpl::RemoveSaveAsTargets(const std::wstring& path) {
  const std::wstring key = Key(path);
  std::lock_guard<std::mutex> hold(saveAsLock_);
  size_t removed = 0;
  for (auto it = saveAs_.begin(); it != saveAs_.end();) {
    if (IsAtOrUnder(it->first, key) || IsAtOrUnder(key, it->first)) {
      it = saveAs_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

void ZErozeimpl::ClearSaveAsTargets() {
  std::lock_guard<std::mutex> hold(saveAsLock_);
  saveAs_.clear();
}

// A folder needs only to exist as a directory. A file must match in size and in modification time
// to the whole second, so a partly written copy of another size fails.
bool ZErozeimpl::IsDownloadedCopy(const FileItemRecord& item, const std::wstring& copy) {
  struct stat st {};
  if (copy.empty() || stat(win::WideToUtf8(copy).c_str(), &st) != 0) return false;
  if (item.isFolder) return S_ISDIR(st.st_mode);
  if (!S_ISREG(st.st_mode) || static_cast<int64_t>(st.st_size) != item.size) return false;
  // Splits the 64-bit time into halves: 0x01D9ABCD12345678 gives high 0x01D9ABCD and low
  // 0x12345678.
  FILETIME modified{static_cast<DWORD>(item.modified & 0xFFFFFFFFu), static_cast<DWORD>(item.modified >> 32)};
  return static_cast<int64_t>(st.st_mtime) == win::FileTimeToUnixSeconds(modified);
}

// Completes a move out of the mirror by deleting originals whose copies are found at their save-as
// targets. The result counts the given paths that were removed, not the files inside them.
int ZErozeimpl::FinishMoveOut(const std::vector<std::wstring>& paths) {
  int removed = 0;
  for (const std::wstring& path : paths) {
    const std::wstring target = GetSaveAsTarget(path);
    FileItemRecord item;
    if (target.empty() || !GetFileInfo(path, item)) continue;
    // The copy may still be on its way from the temporary name: a second look 50 ms later.
    bool copied = IsDownloadedCopy(item, target);
    if (!copied) {
      Sleep(50);
      copied = IsDownloadedCopy(item, target);
    }
    // A folder goes only when every file below it has its copy below the target.
    if (copied && item.isFolder) {
      std::vector<FileItemRecord> below;
      GetPathInfoTree(path, 1, below, 0);
      const std::wstring base = TrimTrailingSlashes(path);
      for (const FileItemRecord& r : below) {
        const std::wstring local(r.localPath, wcsnlen(r.localPath, skyapi::kPathChars));
        // Subfolders are not compared, and a path no longer than the base has no relative part to
        // append.
        if (r.isFolder || local.size() <= base.size()) continue;
        // Base x:\docs with target D:\Out\docs maps x:\docs\sub\a.txt to D:\Out\docs\sub\a.txt.
        // One missing or differing file keeps the whole folder.
        if (!IsDownloadedCopy(r, TrimTrailingSlashes(target) + local.substr(base.size()))) {
          copied = false;
          break;
        }
      }
    }
    if (copied && RemoveItem(path, 0) == 0) ++removed;
  }
  // All targets go, also those of paths that failed the check, so a second call with the same
  // paths removes nothing.
  ClearSaveAsTargets();
  return removed;
}

void ZErozeimpl::SetCopyAfterDownload(const std::wstring& path, const std::wstring& destination) {
  std::lock_guard<std::mutex> hold(copyMapLock_);
  copyAfterDownload_[Key(path)] = destination;
}

size_t ZErozeimpl::RequestedCount() {
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  return requested_.size();
}
// A request for one file and one folder of three files gives 2 here and 4 from RequestedCount.
size_t ZErozeimpl::RequestedFolderCount() {
  std::lock_guard<std::mutex> hold(downloadSetsLock_);
  return requestedFolders_.size();
}

// ---- uploads and transfers ----

int ZErozeimpl::UploadOutside(const std::wstring& localPath, const std::wstring& cloudFolder) {
  ZEroze* api = engine_.load();
  return api ? api->UploadOutside(localPath.c_str(), cloudFolder.c_str()) : 0;
}
int ZErozeimpl::AddCopyCache(const std::wstring& path, FileItemRecord* out) {
  ZEroze* api = engine_.load();
  return api ? api->AddCopyCache(path.c_str(), out) : 0;
}
int ZErozeimpl::PrioritizeTask(const std::wstring& path) {
  ZEroze* api = engine_.load();
  return api ? api->PrioritizeTask(path.c_str()) : 0;
}
bool ZErozeimpl::CancelOutUpload(const std::wstring& path) {
  // Between CopyFilesIn and EndCopyIn the answer is true without asking the engine. Otherwise the
  // engine's 0 means success, the reverse of most calls here.
  if (copyingIn_.load() == 1) return true;
  ZEroze* api = engine_.load();
  return api && api->CancelOutUpload(path.c_str()) == 0;
}
// Ends the state that CopyFilesIn began. A nonzero keepPending leaves the pending set as it is.
void ZErozeimpl::EndCopyIn(int keepPending) {
  copyingIn_.store(0);
  if (!keepPending) ClearPendingPaths();
}
int ZErozeimpl::CancelAllOutUploads() {
  // The backup queue is stopped before the engine is looked up, so it stops even when there is no
  // engine.
  host_->StopAutoBackupQueue();
  ZEroze* api = engine_.load();
  return api ? api->CancelAllOutUploads() : 0;
}
int ZErozeimpl::PauseTask(const std::wstring& path) {
  ZEroze* api = engine_.load();
  const std::wstring cloud = ToCloudPath(path);
  // These calls work on cloud paths, so a path without one is refused here, as is a signed-out
  // client.
  if (!api || !signedIn_.load() || cloud.empty()) return 0;
  return api->PauseTask(cloud.c_str());
}
int ZErozeimpl::ResumeTask(const std::wstring& path) {
  ZEroze* api = engine_.load();
  const std::wstring cloud = ToCloudPath(path);
  if (!api || !signedIn_.load() || cloud.empty()) return 0;
  return api->ResumeTask(cloud.c_str());
}

// ---- thumbnails ----

void ZErozeimpl::RequestThumbnails(const std::vector<std::wstring>& paths) {
  ZEroze* api = engine_.load();
  if (!api) return;
  // Collects the paths that have no entry in thumbMap_, each followed by a line feed. If none is
  // left, the engine is still called, with a null list.
  std::wstring text;
  {
    std::lock_guard<std::mutex> hold(thumbMapLock_);
    for (const std::wstring& path : paths)
      if (!path.empty() && api->IsThumbType(path.c_str()) == 1 && !thumbMap_.count(path)) text += path + L"\n";
  }
  api->PullThumbs(text.empty() ? nullptr : text.c_str());
}

int ZErozeimpl::AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& records) {
  ZEroze* api = engine_.load();
  if (!api || records.empty()) return 0;
  return api->RequestThumb(records.data(), static_cast<int32_t>(records.size()));
}

// Afterwards RequestThumbnails asks again for every path of a thumbnail type.
void ZErozeimpl::ClearThumbRequests() {
  std::lock_guard<std::mutex> hold(thumbMapLock_);
  thumbMap_.clear();
}

int ZErozeimpl::IsThumbType(const std::wstring& path) {
  ZEroze* api = engine_.load();
  return api ? api->IsThumbType(path.c_str()) : 0;
}
int ZErozeimpl::IsImageType(const std::wstring& path) {
  ZEroze* api = engine_.load();
  return api ? api->IsImageType(path.c_str()) : 0;
}

}  // namespace desk
