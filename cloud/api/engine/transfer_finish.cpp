// What the engine books when a transfer of the ordinary sync ends.
#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"

namespace skyapi {

namespace {

enum ItemState : int { kItemSynced = 2, kItemError = 4, kItemNotDownloaded = 10 };

}  // namespace

void CLocalStoreMgr::OnTransferFinished(const FinishedTransfer& t, int type, int code, const std::wstring& /*text*/) {
  if (t.download) {
    const std::wstring& local = t.localPath;
    if (type == kErrOk) {
      parts_->ForgetRequestedDownload(t.item.serverPath);
      parts_->DownloadEnded(t.item.serverPath);
      if (IsSyncPath(local)) {
        journal_.SaveEntry(t.item);
        parts_->CacheUpdate(local, t.item, kItemSynced);
      } else {
        parts_->CacheUpdate(local, t.item, kItemNotDownloaded);
        parts_->NotifyViews(local, t.item, kItemNotDownloaded, 100);
      }
    } else if (type == kErrLogic && code == kCodeNotFound) {
      // The cloud file is gone: the local copy goes too, unless it must be kept.
      if (parts_->ResolveDownloadConflict(t.item, local)) {
        engine::DeletePath(local);
        parts_->CacheDelete(local);
        journal_.DeleteEntry(t.item.serverPath);
      } else {
        parts_->CacheUpdate(local, t.item, kItemError);
        parts_->CacheSetError(local, kErrLogic, kCodeNotFound);
        HandleSyncError(kErrFileUsing, kCodeNotFound, local, nullptr);
      }
    } else if (type == kErrPausedAtEnd) {
      parts_->CacheUpdate(local, t.item, kItemNotDownloaded);
      stats_.Count(type, code, state_, nullptr);
    } else {
      parts_->CacheUpdate(local, t.item, kItemError);
      parts_->CacheSetError(local, type, code);
      HandleSyncError(static_cast<uint32_t>(type), static_cast<uint32_t>(code), local, nullptr);
      // Nothing else would fetch it again while the cloud stays quiet; only an error that
      // passes by itself is worth another try (as for the change queue's requests).
      if (IsSyncPath(local) && PassesByItself(type))
        parts_->RetryDownloadLater(t.item.serverPath, local);
    }
    PostMessage(WM_TIMER_MSG);
    return;
  }

  RunningChange change;
  if (!parts_->FindRunningChange(t.sequence, change)) return;
  CloudNode item = t.item;
  item.ver = t.newVersion;
  const bool outside = !change.sourcePath.empty();
  if (type == kErrLogic && code == kCodeCloudMovedOn && !outside) {
    // Another client's version reached the cloud after the one this edit was made from: the
    // service kept it. The edit is moved aside under its conflict backup name, which goes up
    // as a new file, and the path is left to the cloud's version (its row goes, so that the
    // missing file is not taken for a delete). Both versions stay, as when the compare
    // finds the conflict before an upload.
    engine::WriteSyncLog(0, L"[upload] the cloud moved on under the upload, keeping both: %s\r\n", item.serverPath);
    if (parts_->MoveConflictAside(change.path)) {
      journal_.DeleteEntry(item.serverPath);
      parts_->CacheDelete(change.path);
    } else {
      parts_->CacheUpdate(change.path, item, kItemError);
      parts_->CacheSetError(change.path, kErrFileUsing, 0);
    }
    parts_->RemoveRunningChange(t.sequence);
    return;
  }
  ++userDetail_.ver;
  if (type == kErrOk) {
    if (outside) {
      parts_->CacheProgress(item, item.size, kItemNotDownloaded);
      parts_->RemoveOutUploadsUnder(item.serverPath);
    } else {
      parts_->CacheUpdate(change.path, item, kItemSynced);
      journal_.SaveEntry(item);
    }
  } else {
    HandleSyncError(static_cast<uint32_t>(type), static_cast<uint32_t>(code), change.path, nullptr);
    parts_->CacheUpdate(change.path, item, kItemError);
    parts_->CacheSetError(change.path, type, code);
  }
  parts_->RemoveRunningChange(t.sequence);
}

namespace {

// The 2960-byte transfer record of callbacks 4001 and 4501: path, the group's or safe box's
// text, two figures whose order the code fixes, the error kind and code.
void SendTransferRecord(ClientCallback& client, uint32_t message, const std::wstring& path, const std::wstring& text,
                        uint32_t first, uint32_t second, uint32_t kind, uint32_t code) {
  SafeBoxEventRecord record;
  record.PutText(0, 1280, path);
  record.PutText(2560, 64, text);
  record.PutU32(2688, first);
  record.PutU32(2692, second);
  record.PutU32(2696, kind);
  record.PutU32(2700, code);
  client.Notify(message, SafeBoxEventRecord::kSize, record.bytes);
}

}  // namespace

void CLocalStoreMgr::NotifySafeBoxEvent(const std::wstring& serverPath, const std::wstring& nid, uint32_t finished,
                                        uint32_t value, uint32_t kind, uint32_t code) {
  SendTransferRecord(client_, CLOUDMSG_SAFEBOX_EVENT, serverPath, nid, finished, value, kind, code);
}

void CLocalStoreMgr::NotifyGroupEvent(const std::wstring& serverPath, const std::wstring& groupText, uint32_t finished,
                                      uint32_t percent, uint32_t kind, uint32_t code) {
  // The group record has the percent first and the finished flag second.
  SendTransferRecord(client_, CLOUDMSG_GROUP_EVENT, serverPath, groupText, percent, finished, kind, code);
}

}  // namespace skyapi
