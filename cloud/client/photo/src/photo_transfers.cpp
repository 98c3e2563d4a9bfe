// The photo transfers: the upload and download lists, five of each running at once, the
// routing of replies to their tasks, the end of a task with its notice, the progress report
// and the reset.
#include <algorithm>

#include "commands/protocol_log.h"
#include "foundation/block_download.h"
#include "foundation/block_upload.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "photo/album_cmd_mgr.h"
#include "reply_reading.h"
#include "win/user.h"

namespace skydesk {

namespace {

// How many tasks of each list run at once.
constexpr int kActiveTransfers = 5;

}  // namespace

// ---- entry points (any thread) ----

uint32_t CCloudCmdAlbumMgr::AddDownload(UINT message, const CString& xid, const CString& nid, const CString& folder,
                                        const CString& name, uint64_t size) {
  // The name comes from the service: it may name a file of the folder and nothing else.
  if (!IsPlainFileName(name)) return 0;
  CloudFileRecord record;
  record.albumId = xid;
  record.nodeId = nid;
  record.path = name;
  record.size = size == 0 ? 1 : static_cast<std::int64_t>(size);
  auto task = std::make_unique<CSyncDownloadFile>(this, record);
  const CString target = CombinePath(folder.IsEmpty() ? GetFileCacheFolder() : folder, name);
  task->SetTargetPath(target);
  const uint32_t tag = ++sequence_;
  task->SetTaskId(tag);
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    downloads_.push_back(Transfer{std::move(task), tag, message, xid, target, false});
  }
  Post(kAlbumMsgSchedule, 0, 0);
  return tag;
}

uint32_t CCloudCmdAlbumMgr::AddUpload(UINT message, const CString& xid, const CString& localPath) {
  CloudFileRecord record;
  if (!FillRecordFromLocalFile(localPath, record)) return 0;
  record.albumId = xid;
  if (message == kPictureBackupUploadMessage) record.srp = settings_.channelId;
  auto task = std::make_unique<CSyncUploadFile>(this, record);
  task->SetTargetPath(localPath);
  const uint32_t tag = ++sequence_;
  task->SetTaskId(tag);
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    uploads_.push_back(Transfer{std::move(task), tag, message, xid, localPath, false});
  }
  Post(kAlbumMsgSchedule, 0, 0);
  return tag;
}

int CCloudCmdAlbumMgr::ResetTransfers() {
  Post(kAlbumMsgReset, 0, 0);
  return 0;
}

void CCloudCmdAlbumMgr::SetPictureBackupLink(IPictureBackupLink* link) { backup_ = link; }

size_t CCloudCmdAlbumMgr::UploadCountForTest() {
  std::lock_guard<std::mutex> hold(transferLock_);
  return uploads_.size();
}

std::vector<uint32_t> CCloudCmdAlbumMgr::UploadTagsForTest() {
  std::lock_guard<std::mutex> hold(transferLock_);
  std::vector<uint32_t> tags;
  for (const Transfer& upload : uploads_) tags.push_back(upload.tag);
  return tags;
}

size_t CCloudCmdAlbumMgr::DownloadCountForTest() {
  std::lock_guard<std::mutex> hold(transferLock_);
  return downloads_.size();
}

void CCloudCmdAlbumMgr::AddTaskTotals(const CloudFileRecord& record) {
  std::lock_guard<std::mutex> hold(transferLock_);
  ++added_;
  totalBytes_ += static_cast<uint64_t>(std::max<std::int64_t>(record.size, 0));
}

void CCloudCmdAlbumMgr::AddFinishedBytes(const CloudFileRecord& record) {
  std::lock_guard<std::mutex> hold(transferLock_);
  finishedBytes_ += static_cast<uint64_t>(std::max<std::int64_t>(record.size, 0));
}

int CCloudCmdAlbumMgr::GetUploadSpeed() {
  int speed = 0;
  return GetLibraryValue("speed_up", &speed) ? speed : 0;
}

// ---- worker ----

std::list<CCloudCmdAlbumMgr::Transfer>* CCloudCmdAlbumMgr::ListOf(uint32_t tag, std::list<Transfer>::iterator* out) {
  std::lock_guard<std::mutex> hold(transferLock_);
  for (std::list<Transfer>* list : {&downloads_, &uploads_}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const Transfer& t) { return t.tag == tag; });
    if (it != list->end()) {
      *out = it;
      return list;
    }
  }
  return nullptr;
}

void CCloudCmdAlbumMgr::ScheduleTransfers() {
  for (std::list<Transfer>* list : {&downloads_, &uploads_}) {
    std::vector<uint32_t> toStart;
    {
      std::lock_guard<std::mutex> hold(transferLock_);
      int counted = 0;
      for (auto it = list->begin(); it != list->end() && counted < kActiveTransfers; ++it, ++counted) {
        if (!it->started) toStart.push_back(it->tag);
      }
    }
    for (uint32_t tag : toStart) {
      if (IsStopping()) return;
      std::list<Transfer>::iterator it;
      if (ListOf(tag, &it)) StartTransfer(*list, *it);
    }
  }
}

void CCloudCmdAlbumMgr::StartTransfer(std::list<Transfer>& list, Transfer& transfer) {
  transfer.started = true;
  current_ = &transfer;
  const uint32_t tag = transfer.tag;
  if (&list == &downloads_) {
    auto* task = static_cast<CSyncDownloadFile*>(transfer.task.get());
    const std::int64_t size = task->GetFileRecord().size;
    const int state = task->Start();
    current_ = nullptr;
    // 1 and 2: the task ended at once without reporting itself.
    std::list<Transfer>::iterator it;
    if (state != 0 && ListOf(tag, &it)) {
      FinishTransfer(list, it, state == 1 ? kCategoryOk : (size == 0 ? kCategoryDiskWrite : kCategoryNetwork), 0,
                     state == 1 ? CString() : CString(L"request not sent"));
      return;
    }
  } else {
    static_cast<CSyncUploadFile*>(transfer.task.get())->DoSync();
  }
  current_ = nullptr;
  FailIfStalled(tag);
}

void CCloudCmdAlbumMgr::FailIfStalled(uint32_t tag) {
  std::list<Transfer>::iterator it;
  std::list<Transfer>* list = ListOf(tag, &it);
  if (!list || it->task->IsWaiting()) return;
  // The upload could not read its file, a request could not be sent, or a commit was
  // refused: the task would hold its slot until a reset.
  const bool readable = PathExists(it->localPath) || list == &downloads_;
  FinishTransfer(*list, it, readable ? kCategoryNetwork : kCategoryFileUsing, 0,
                 readable ? CString(L"the transfer stopped") : CString(L"the file cannot be read"));
}

void CCloudCmdAlbumMgr::OnTaskResult(::CSyncFile* task, int category, int code, const CString& message) {
  std::list<Transfer>::iterator it;
  std::list<Transfer>* list = nullptr;
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    for (std::list<Transfer>* l : {&downloads_, &uploads_}) {
      auto found = std::find_if(l->begin(), l->end(), [&](const Transfer& t) { return t.task.get() == task; });
      if (found != l->end()) {
        it = found;
        list = l;
      }
    }
  }
  if (list) FinishTransfer(*list, it, category, code, message);
}

void CCloudCmdAlbumMgr::FinishTransfer(std::list<Transfer>& list, std::list<Transfer>::iterator it, int category,
                                       int code, const CString& message) {
  Transfer transfer;
  bool empty = false;
  if (current_ == &*it) current_ = nullptr;
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    transfer = std::move(*it);
    list.erase(it);
    if (category == kCategoryOk) ++succeeded_;
  }
  const CloudFileRecord record = transfer.task->GetFileRecord();
  const int error = category == kCategoryOk ? 0 : (code != 0 ? code : category);
  const CString text = category == kCategoryOk ? CString() : message;
  if (&list == &downloads_) {
    auto notice = std::make_unique<DownloadDoneNotice>();
    notice->tag = static_cast<int>(transfer.tag);
    notice->xid = transfer.xid;
    notice->nid = record.nodeId;
    notice->localPath = transfer.localPath;
    notice->errorCode = error;
    notice->errmsg = text;
    PostRecord(transfer.message, std::move(notice));
  } else {
    PostUploadDone(transfer, record, transfer.xid, record.nodeId, error, text);
    // An upload into an album is a photo of the all-photos space as well.
    if (error == 0 && !record.allNodeId.IsEmpty() && !transfer.xid.IsEmpty()) {
      PostUploadDone(transfer, record, CString(), record.allNodeId, 0, CString());
    }
    if (IPictureBackupLink* backup = backup_.load()) backup->OnUploadEnded(transfer.localPath, error);
  }
  transfer.task.reset();  // its size joins the finished bytes
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    empty = downloads_.empty() && uploads_.empty();
  }
  if (empty) {
    auto progress = std::make_unique<TransferProgress>();
    GetLibraryValue("speed_down", &progress->speed_down);
    GetLibraryValue("speed_up", &progress->speed_up);
    progress->percent = 100;
    std::lock_guard<std::mutex> hold(transferLock_);
    progress->succeeded = succeeded_;
    progress->added = added_;
    PostRecord(progressMessage_.load(), std::move(progress));
  }
  Post(kAlbumMsgSchedule, 0, 0);
}

void CCloudCmdAlbumMgr::PostUploadDone(const Transfer& transfer, const CloudFileRecord& record, const CString& xid,
                                       const CString& nid, int code, const CString& message) {
  auto item = std::make_unique<PhotoCopyItem>();
  item->sequence = static_cast<int>(transfer.tag);
  item->xid = xid;
  item->errNo = code;
  item->errmsg = message;
  item->photo = std::make_unique<PhotoInfo>();
  PhotoInfo& photo = *item->photo;
  photo.nid = nid;
  photo.fname = GetFileNameFromPath(record.path);
  photo.path = record.path;
  photo.all_nid = record.allNodeId;
  photo.fsize = static_cast<uint64_t>(std::max<std::int64_t>(record.size, 0));
  photo.create_time = record.createTime;
  photo.modify_time = record.modifyTime;
  photo.add_time = record.modifyTime;
  photo.ext_time = static_cast<int>(std::wcstol(record.extTime.GetString(), nullptr, 10));
  photo.file_hash = record.fileHash;
  PostRecord(transfer.message, std::move(item));
}

void CCloudCmdAlbumMgr::ReportProgress() {
  if (!notify_.load()) return;
  auto progress = std::make_unique<TransferProgress>();
  auto states = std::make_unique<std::vector<UploadStateItem>>();
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    if (downloads_.empty() && uploads_.empty()) return;
    uint64_t done = 0;
    for (std::list<Transfer>* list : {&downloads_, &uploads_}) {
      for (const Transfer& t : *list) {
        const CloudFileRecord record = t.task->GetFileRecord();
        done += static_cast<uint64_t>(std::max<std::int64_t>(record.doneBytes, 0));
        if (list == &uploads_ && t.started) states->push_back(UploadStateItem{t.localPath, record.percent});
      }
    }
    progress->percent = totalBytes_ == 0 ? 0 : static_cast<int>(std::min<uint64_t>((finishedBytes_ + done) * 100 / totalBytes_, 100));
    progress->succeeded = succeeded_;
    progress->added = added_;
    progress->totalBytes = totalBytes_;
  }
  GetLibraryValue("speed_down", &progress->speed_down);
  GetLibraryValue("speed_up", &progress->speed_up);
  PostRecord(progressMessage_.load(), std::move(progress));
  if (IPictureBackupLink* backup = backup_.load()) backup->OnPendingUploads(std::move(states));
}

// Every task goes, with the requests it still waits for: nothing of a reset transfer
// reaches the service or a window afterwards.
void CCloudCmdAlbumMgr::OnResetTransfers() {
  std::list<Transfer> gone;
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    gone.splice(gone.end(), downloads_);
    gone.splice(gone.end(), uploads_);
  }
  std::set<uint32_t> requests;
  for (const InFlight& entry : inFlight_) {
    for (const Transfer& t : gone) {
      if (t.task->HasRequest(entry.sequence)) requests.insert(entry.sequence);
    }
  }
  if (!requests.empty()) OnCancel(new std::set<uint32_t>(requests));
  gone.clear();
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    totalBytes_ = finishedBytes_ = 0;
    added_ = succeeded_ = 0;
  }
  blockCache_.Clear();
  hostByToken_.clear();
  hostByTid_.clear();
  if (loader_.Library()) PostRecord(progressMessage_.load(), std::make_unique<TransferProgress>());
  if (IPictureBackupLink* backup = backup_.load()) backup->OnTransfersReset();
}

}  // namespace skydesk
