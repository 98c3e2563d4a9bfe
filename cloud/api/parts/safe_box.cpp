// Safe-box transfers (see safe_box.h).
#include "parts/safe_box.h"

#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "parts/group_transfers.h"

namespace skyapi {

namespace {

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// The cancel request names the task: the server path letter case aside, the nid exactly.
bool Names(const CSyncFile& task, const SafeBoxRequest& request) {
  return SameIgnoringAsciiCase(task.GetItem().serverPath, request.path) && task.GetItem().nid == request.nid;
}

}  // namespace

std::wstring SafeBoxTransfers::DownloadTarget(const std::wstring& cacheFolder, const SafeBoxRequest& request) {
  return OutsideDownloadTarget(cacheFolder, request.path, request.local);
}

int32_t SafeBoxTransfers::Push(EventList<SafeBoxRequest>& queue, SafeBoxRequest request) {
  queue.Push(request);
  if (wake_) wake_();
  return 1;
}

int32_t SafeBoxTransfers::AddDownload(const wchar_t* key, const wchar_t* nid, const wchar_t* serverPath,
                                      const wchar_t* targetFolder) {
  if (!nid || !serverPath) return 0;
  return Push(downloadRequests_, {nid, serverPath, Text(targetFolder), Text(key), 0});
}

int32_t SafeBoxTransfers::CancelDownload(const wchar_t* nid, const wchar_t* serverPath, uint32_t deletePartial) {
  if (!nid || !serverPath) return 0;
  return Push(downloadCancels_, {nid, serverPath, std::wstring(), std::wstring(), deletePartial});
}

int32_t SafeBoxTransfers::AddUpload(const wchar_t* key, const wchar_t* serverPath, const wchar_t* localPath) {
  if (!serverPath || !localPath) return 0;
  return Push(uploadRequests_, {std::wstring(), serverPath, localPath, Text(key), 0});
}

int32_t SafeBoxTransfers::CancelUpload(const wchar_t* serverPath) {
  if (!serverPath) return 0;
  return Push(uploadCancels_, {std::wstring(), serverPath, std::wstring(), std::wstring(), 0});
}

int32_t SafeBoxTransfers::CleanThumbs() {
  const std::wstring folder = cacheFolder_ ? cacheFolder_() : std::wstring();
  const bool removed = !folder.empty() && engine::DeletePath(folder);
  if (cleanThumbs_) cleanThumbs_();
  return removed ? 1 : 0;
}

void SafeBoxTransfers::Step(const std::wstring& apiHost, uint32_t ownerThread,
                            const std::function<uint32_t()>& nextTaskNumber) {
  SafeBoxRequest request;
  // 1. Download requests.
  while (downloadRequests_.Pop(request)) {
    const std::wstring target = DownloadTarget(cacheFolder_ ? cacheFolder_() : std::wstring(), request);
    if (target.empty()) {
      engine::WriteSyncLog(0, L"[SAFE_BOX] refused DOWN %s : %s\r\n", request.nid, request.path);
      host_.NotifySafeBoxEvent(request.path, L"", request.nid, 0, 0, static_cast<int>(kGroupUploadFailedKind),
                               static_cast<int>(kGroupUploadFailedCode));
      continue;
    }
    CloudNode node;
    node.serverPath = request.path;
    node.nid = request.nid;
    auto task = std::make_unique<CSyncDownloadFile>(host_, ownerThread, node, kTransferSafeBox);
    task->SetSafeBoxInfo(apiHost, request.key);
    task->SetLocalFile(target);
    CSyncDownloadFile* raw = task.get();
    downloads_.push_back(std::move(task));
    raw->Start();
  }
  // 2. Download cancellations: every match goes.
  while (downloadCancels_.Pop(request)) {
    EraseTasksWhere(downloads_, [&](const CSyncFile& task) { return Names(task, request); },
                    [&](CSyncDownloadFile& task) {
                      engine::WriteSyncLog(0, L"[SAFE_BOX] cancel DOWN del_resume(%d) %s : %s\r\n",
                                           static_cast<int>(request.flag), task.GetItem().nid,
                                           task.GetItem().serverPath);
                      if (request.flag != 0) task.SetDiscardTemporary(1);
                    });
  }
  // 3. Ended downloads (each reported its end itself).
  EraseTasksWhere(downloads_, [](const CSyncDownloadFile& task) { return task.State() == kDownloadFinished; },
                  [](CSyncDownloadFile& task) {
                    engine::WriteSyncLog(0, L"[SAFE_BOX] remove DOWN %s : %s\r\n", task.GetItem().nid,
                                         task.GetItem().serverPath);
                  });
  // 4. Upload requests; a missing local file still makes a task, which then stops.
  while (uploadRequests_.Pop(request)) {
    auto task = std::make_unique<CSyncUploadFile>(host_, ownerThread, OutsideUploadNode(request.path, request.local));
    task->SetSafeBoxInfo(apiHost, request.key);
    StartOutsideUpload(uploads_, std::move(task), request.local, nextTaskNumber());
  }
  // 5. Upload cancellations.
  while (uploadCancels_.Pop(request)) {
    EraseTasksWhere(uploads_, [&](const CSyncFile& task) { return Names(task, request); }, [](CSyncUploadFile& task) {
      engine::WriteSyncLog(0, L"[SAFE_BOX] cancel Up %s : %s\r\n", task.GetItem().nid, task.GetItem().serverPath);
    });
  }
  // 6. Ended uploads.
  DropEndedUploads(uploads_, [this](const CloudNode& node) {
    host_.NotifySafeBoxEvent(node.serverPath, L"", node.nid, 0, 0, static_cast<int>(kGroupUploadFailedKind),
                             static_cast<int>(kGroupUploadFailedCode));
  });
}

}  // namespace skyapi
