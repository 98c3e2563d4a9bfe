// Shared-group transfers (see group_transfers.h).
#include "parts/group_transfers.h"

#include <algorithm>

#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"

namespace skyapi {

namespace {

// Copies the caller's string at once, so a queued request does not depend on the caller's buffer.
// Null becomes an empty string, because building a std::wstring from null is undefined.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The parts of a remote path after its leading separator; false when one is not a plain name.
bool SplitRemote(const std::wstring& path, std::vector<std::wstring>& parts) {
  // Skips just one leading separator: "//a" leaves an empty first part and is refused.
  size_t start = !path.empty() && IsSeparator(path[0]) ? 1 : 0;
  if (start >= path.size()) return false;
  // The test is <= so that a trailing separator counts. "/a/" has size 3: after "a", start is 3,
  // substr yields an empty part and the path is refused. For "/a", start becomes 3 with size 2 and
  // the loop ends.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    parts.push_back(path.substr(start, end - start));
    if (!IsPlainPathName(parts.back())) return false;
    start = end + 1;
  }
  return true;
}

std::wstring LastName(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Strips the folder's trailing separators first, so "/g/" and "/g" both give "/g/name".
std::wstring JoinLocal(std::wstring folder, const std::wstring& name) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  return folder + L"/" + name;
}

// The group request names the task: the remote path letter case aside, the context exactly.
bool Names(const CSyncFile& task, const GroupQueueItem& item) {
  const CloudNode& node = task.GetItem();
  // The same remote path in another group does not match, so cancelling in one group leaves the
  // other's transfer running.
  return SameIgnoringAsciiCase(node.serverPath, item.remotePath) && node.groupContext == item.context;
}

}  // namespace

bool IsPlainPathName(const std::wstring& name) {
  // A separator would turn one name into several path parts, and a null character would cut the
  // path short in C-string file functions.
  return !name.empty() && name != L"." && name != L".." &&
         std::none_of(name.begin(), name.end(), [](wchar_t c) { return IsSeparator(c) || c == 0; });
}

// The whole remote path is checked even when just its last part is used. With remote path
// "/docs/a.txt", base "/g" and no folder the result is "/g/docs/a.txt"; with folder "/tmp" it is
// "/tmp/a.txt".
std::wstring OutsideDownloadTarget(const std::wstring& base, const std::wstring& remotePath,
                                   const std::wstring& folder) {
  std::vector<std::wstring> parts;
  if (!SplitRemote(remotePath, parts)) return std::wstring();
  if (!folder.empty()) return JoinLocal(folder, parts.back());
  std::wstring target = base;
  for (const std::wstring& part : parts) target = JoinLocal(target, part);
  return target;
}

CloudNode OutsideUploadNode(const std::wstring& remotePath, const std::wstring& localPath) {
  CloudNode node;
  node.serverPath = remotePath;
  FileInfo info{};
  if (engine::GetFileInfo(localPath, info)) {
    // The name comes from the remote path, so a local file may be uploaded under a different name.
    node.name = LastName(remotePath);
    node.size = info.size;
    node.ctime = static_cast<uint32_t>(info.creationTime);
    node.mtime = static_cast<uint32_t>(info.lastWriteTime);
    node.attr = 0;
  }
  return node;
}

void StartOutsideUpload(std::vector<std::unique_ptr<CSyncUploadFile>>& uploads, std::unique_ptr<CSyncUploadFile> task,
                        const std::wstring& localPath, uint32_t taskNumber) {
  task->SetLocalFile(localPath);
  task->SetTaskNumber(taskNumber);
  // The move below empties `task`, so the pointer is taken first. The list owns the task before
  // DoSync runs, and moving list entries later does not move the task itself.
  CSyncUploadFile* raw = task.get();
  uploads.push_back(std::move(task));
  raw->DoSync();
}

void DropEndedUploads(std::vector<std::unique_ptr<CSyncUploadFile>>& uploads,
                      const std::function<void(const CloudNode&)>& reportStopped) {
  for (auto it = uploads.begin(); it != uploads.end();) {
    if ((*it)->Failed()) {
      // Copied because the erase destroys the task, while the report still needs its path and
      // group.
      const CloudNode node = (*it)->GetItem();
      it = uploads.erase(it);
      // `it` already points at the next entry here, so the callback must not add to or remove from
      // `uploads`.
      reportStopped(node);
    } else if (UploadFinished(**it)) {
      it = uploads.erase(it);
    } else {
      ++it;
    }
  }
}

std::wstring GroupTransfers::DownloadTarget(const std::wstring& groupsDir, const GroupQueueItem& item) {
  // The context becomes a folder name below `groupsDir`. It is checked even when the request names
  // its own folder.
  if (!IsPlainPathName(item.context)) return std::wstring();
  return OutsideDownloadTarget(JoinLocal(groupsDir, item.context), item.remotePath, item.localPath);
}

void GroupTransfers::Push(EventList<GroupQueueItem>& queue, GroupQueueItem item) {
  // Queued before the wake, so the step it triggers finds the item. Without a wake function the
  // item waits for whichever step comes next.
  queue.Push(item);
  if (wake_) wake_();
}

int32_t GroupTransfers::QueueDownload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                                      const wchar_t* localPath) {
  // The item takes the local path second, unlike the parameter order here. The 0 returned means
  // queued, not started: a refusal or failure arrives later as a notification.
  Push(downloadRequests_, {Text(remotePath), Text(localPath), Text(context), Text(groupAddress), 0});
  return 0;
}

int32_t GroupTransfers::CancelDownload(const wchar_t* remotePath, const wchar_t* context, uint32_t flags) {
  // Cancellations leave the local path and group address empty, since matching uses the remote
  // path and context alone.
  Push(downloadCancels_, {Text(remotePath), std::wstring(), Text(context), std::wstring(), flags});
  return 0;
}

int32_t GroupTransfers::QueueUpload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                                    const wchar_t* localPath) {
  Push(uploadRequests_, {Text(remotePath), Text(localPath), Text(context), Text(groupAddress), 0});
  return 0;
}

int32_t GroupTransfers::CancelUpload(const wchar_t* remotePath, const wchar_t* context) {
  Push(uploadCancels_, {Text(remotePath), std::wstring(), Text(context), std::wstring(), 0});
  return 0;
}

// Requests are drained before cancellations of the same direction, so a cancellation that came in
// right behind its request finds the task already listed.
void GroupTransfers::Step(const std::wstring& groupsDir, uint32_t ownerThread,
                          const std::function<uint32_t()>& nextTaskNumber) {
  GroupQueueItem item;
  // 1. Download requests.
  while (downloadRequests_.Pop(item)) {
    CloudNode node;
    node.serverPath = item.remotePath;
    node.groupContext = item.context;
    const std::wstring target = DownloadTarget(groupsDir, item);
    if (target.empty()) {
      engine::WriteSyncLog(0, L"[GROUP] refused DOWN %s : %s\r\n", item.context, item.remotePath);
      // No task exists yet to report this, so the refusal is sent from here, with the same error
      // pair as a failed upload.
      host_.NotifyGroupEvent(item.remotePath, L"", item.context, 1, 0, static_cast<int>(kGroupUploadFailedKind),
                             static_cast<int>(kGroupUploadFailedCode));
      continue;
    }
    auto task = std::make_unique<CSyncDownloadFile>(host_, ownerThread, node, kTransferGroup);
    task->SetGroupInfo(item.context, item.groupAddress);
    task->SetLocalFile(target);
    // As with uploads, the list takes ownership before the start, and the group and target are set
    // by then.
    CSyncDownloadFile* raw = task.get();
    downloads_.push_back(std::move(task));
    raw->Start();
  }
  // 2. Download cancellations: every match goes.
  while (downloadCancels_.Pop(item)) {
    // A cancellation that matches nothing is simply used up; it is not kept for a later request.
    EraseTasksWhere(downloads_, [&](const CSyncFile& task) { return Names(task, item); }, [&](CSyncDownloadFile& task) {
      engine::WriteSyncLog(0, L"[GROUP] cancel DOWN del_resume(%d) %s : %s\r\n", static_cast<int>(item.flags),
                           task.GetItem().groupContext, task.GetItem().serverPath);
      // Must be set before the erase that follows, since that destroys the task. With flags 0 the
      // task's own setting stays.
      if (item.flags != 0) task.SetDiscardTemporary(1);
    });
  }
  // 3. Ended downloads (a failure was reported by the task itself).
  for (auto it = downloads_.begin(); it != downloads_.end();) {
    if ((*it)->State() != kDownloadFinished) {
      ++it;
      continue;
    }
    engine::WriteSyncLog(0, L"[GROUP] remove DOWN %s : %s\r\n", (*it)->GetItem().groupContext,
                         (*it)->GetItem().serverPath);
    it = downloads_.erase(it);
  }
  // 4. Upload requests; a missing local file still makes a task, which then fails.
  while (uploadRequests_.Pop(item)) {
    CloudNode node = OutsideUploadNode(item.remotePath, item.localPath);
    // Needed for cancelling: Names compares this context, and OutsideUploadNode does not fill it.
    node.groupContext = item.context;
    auto task = std::make_unique<CSyncUploadFile>(host_, ownerThread, node);
    task->SetGroupInfo(item.context, item.groupAddress);
    StartOutsideUpload(uploads_, std::move(task), item.localPath, nextTaskNumber());
  }
  // 5. Upload cancellations.
  while (uploadCancels_.Pop(item)) {
    // These tasks are gone before the ended uploads are collected below, so a cancelled upload is
    // not reported there as failed.
    EraseTasksWhere(uploads_, [&](const CSyncFile& task) { return Names(task, item); }, [](CSyncUploadFile& task) {
      engine::WriteSyncLog(0, L"[GROUP] cancel Up %s : %s\r\n", task.GetItem().groupContext, task.GetItem().serverPath);
    });
  }
  // 6. Ended uploads.
  DropEndedUploads(uploads_, [this](const CloudNode& node) {
    host_.NotifyGroupEvent(node.serverPath, L"", node.groupContext, 0, 0, static_cast<int>(kGroupUploadFailedKind),
                           static_cast<int>(kGroupUploadFailedCode));
  });
}

}  // namespace skyapi
