// Shared-group transfers: single uploads and downloads of a group's files, outside the
// ordinary sync. The client queues requests and cancellations through IGroupManagerNew
// from any thread; each engine step (GroupTransfers::Step) turns them into block transfer
// tasks marked as group transfers, cancels tasks, and drops the ones that ended:
//
//   QueueDownload --> download requests --Step--> task (gid, group address) --state 7--> gone
//   QueueUpload   --> upload requests   --Step--> task --failed: 4001 kind 10--> gone
//                                                      --stored: 4001 ended 1--> gone
//
// Progress and ends reach the client as callback 4001 records through the task host.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_queue.h"
#include "skyapi/group_manager.h"
#include "transfer/block_download.h"
#include "transfer/block_upload.h"

namespace skyapi {

// Error of a group upload that failed (callback 4001).
constexpr uint32_t kGroupUploadFailedKind = 10;
constexpr uint32_t kGroupUploadFailedCode = 50000002;

// Where a single transfer's download lands: under `base`, mirroring the remote path, when
// `folder` is empty, else in `folder` under the remote file's name. Empty when the remote
// path has an empty, "." or ".." part, so that no request names a place outside.
std::wstring OutsideDownloadTarget(const std::wstring& base, const std::wstring& remotePath,
                                   const std::wstring& folder);
// The record of a single upload: the remote path, and name, size and times of the local file
// when it can be read (an upload of a missing file still runs and fails on its own).
CloudNode OutsideUploadNode(const std::wstring& remotePath, const std::wstring& localPath);
// True for a name that can be one part of a local path ("", "." and ".." cannot).
bool IsPlainPathName(const std::wstring& name);
// An upload that ended through its finish step: its notice (stored or failed) is sent.
inline bool UploadFinished(const CSyncUploadFile& task) {
  return !task.Failed() && (task.Succeeded() || task.ErrorType() != 0);
}

// Lists the upload and starts it with its local file and task number.
void StartOutsideUpload(std::vector<std::unique_ptr<CSyncUploadFile>>& uploads, std::unique_ptr<CSyncUploadFile> task,
                        const std::wstring& localPath, uint32_t taskNumber);
// Drops the ended uploads: a stopped one (its local file failed) is handed to `reportStopped`
// after it is gone; one that ended through its finish step has sent its own notice and
// leaves too, so that finished uploads do not pile up.
void DropEndedUploads(std::vector<std::unique_ptr<CSyncUploadFile>>& uploads,
                      const std::function<void(const CloudNode&)>& reportStopped);

// Deletes every task that `match` names, running `before` on each first.
template <typename Task, typename Match, typename Before>
void EraseTasksWhere(std::vector<std::unique_ptr<Task>>& tasks, Match match, Before before) {
  for (auto it = tasks.begin(); it != tasks.end();) {
    if (!match(**it)) {
      ++it;
      continue;
    }
    before(**it);
    it = tasks.erase(it);
  }
}

class GroupTransfers : public IGroupManagerNew {
 public:
  // `wake` posts a step to the engine; the tasks report to `host`.
  GroupTransfers(ITransferHost& host, std::function<void()> wake) : host_(host), wake_(std::move(wake)) {}

  int32_t QueueDownload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                        const wchar_t* localPath) override;
  int32_t CancelDownload(const wchar_t* remotePath, const wchar_t* context, uint32_t flags) override;
  int32_t QueueUpload(const wchar_t* remotePath, const wchar_t* context, const wchar_t* groupAddress,
                      const wchar_t* localPath) override;
  int32_t CancelUpload(const wchar_t* remotePath, const wchar_t* context) override;

  // Engine thread: one pass over the queues and the tasks. `groupsDir` is the groups cache
  // folder; `ownerThread` and `nextTaskNumber` come from the engine.
  void Step(const std::wstring& groupsDir, uint32_t ownerThread, const std::function<uint32_t()>& nextTaskNumber);
  // Engine thread.
  bool Idle() const { return downloads_.empty() && uploads_.empty(); }
  // Requests or cancels wait for the next step.
  bool HasRequests() {
    return downloadRequests_.Size() + downloadCancels_.Size() + uploadRequests_.Size() + uploadCancels_.Size() > 0;
  }
  size_t DownloadCount() const { return downloads_.size(); }
  size_t UploadCount() const { return uploads_.size(); }

  // Where a download lands: the cache folder of the group when the folder is empty, else
  // the folder joined with the remote file's name. Empty when the context or the remote
  // path has an empty, "." or ".." part, so that no request names a place outside.
  static std::wstring DownloadTarget(const std::wstring& groupsDir, const GroupQueueItem& item);

 private:
  void Push(EventList<GroupQueueItem>& queue, GroupQueueItem item);

  ITransferHost& host_;
  std::function<void()> wake_;
  EventList<GroupQueueItem> downloadRequests_, downloadCancels_, uploadRequests_, uploadCancels_;
  std::vector<std::unique_ptr<CSyncDownloadFile>> downloads_;
  std::vector<std::unique_ptr<CSyncUploadFile>> uploads_;
};

}  // namespace skyapi
