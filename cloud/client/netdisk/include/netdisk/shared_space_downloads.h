// The downloads of the copy helper (CloudCopyHelper) from a shared group and from the safe
// box, over their managers' folder caches and transfer batches. The application installs
// them over the process-wide managers once both are set up (InstallSharedSpaceDownloads).
//
// A manager walks the folders of a download before it hands the files to the engine; the
// wait (the application's waiting box, which runs until the walk has started the batch)
// answers 1 when the batch started. Without a wait the walk goes on by the manager's own
// messages and the start counts as requested.
#pragma once
#include <functional>
#include <utility>

#include "netdisk/cloud_copy.h"

namespace skydesk {
class CCloudCmdGroup;
class CCloudSafeBoxMgr;
}  // namespace skydesk

class GroupSpaceDownloads : public ISharedSpaceDownloads {
 public:
  using Wait = std::function<int()>;
  explicit GroupSpaceDownloads(skydesk::CCloudCmdGroup& groups, Wait wait = {});
  void SetWait(Wait wait) { wait_ = std::move(wait); }
  // Every cached entry below the folder, as local cache paths of its group.
  bool ListBelow(const FileCopyItem& folder, std::vector<FileCopyItem>& out) override;
  // Each group's items start under their own group id, one group after the other (the
  // manager runs one batch at a time), each waited for; 0 when an item has no cached record
  // or a wait ended otherwise (the manager's queue is then reset).
  int StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& target) override;
  void CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) override;
  bool GetTransferState(const FileCopyItem& item, bool& finished, bool& error) override;
  bool GetDownloadProgress(int& percent, std::uint64_t& bytes) override;
  // "文件名不安全，文件没有下载。" for an item the manager kept from the engine for its name.
  std::wstring FailureText(const FileCopyItem& item) override;

 private:
  skydesk::CCloudCmdGroup& groups_;
  Wait wait_;
};

class SafeBoxSpaceDownloads : public ISharedSpaceDownloads {
 public:
  using Wait = std::function<int()>;
  explicit SafeBoxSpaceDownloads(skydesk::CCloudSafeBoxMgr& safeBox, Wait wait = {});
  void SetWait(Wait wait) { wait_ = std::move(wait); }
  // Every cached entry below the folder (its cached children, their children, ...).
  bool ListBelow(const FileCopyItem& folder, std::vector<FileCopyItem>& out) override;
  // The wait runs only when a folder is among the items (the manager walks it first).
  int StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& target) override;
  void CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) override;
  // A lock of the box since the start that came before the batch was handed out (during the
  // count of the folders' files, or before the manager started the walked files) dropped
  // the whole download: every item has then ended in error, folders too. After a later lock
  // the batch tells: its files still waiting for the engine failed, those in it go on.
  bool GetTransferState(const FileCopyItem& item, bool& finished, bool& error) override;
  bool GetDownloadProgress(int& percent, std::uint64_t& bytes) override;
  // "文件保险箱已锁定，文件没有下载。" for an item the lock kept from the engine,
  // "文件名不安全，文件没有下载。" for one the manager kept from it for its name.
  std::wstring FailureText(const FileCopyItem& item) override;

 private:
  // Nothing of the download went to the engine and the box was locked since its start.
  bool DroppedByLock() const;

  skydesk::CCloudSafeBoxMgr& safeBox_;
  Wait wait_;
  int locksAtStart_ = -1;  // the manager's lock count when the last download started (-1: none)
};

// Gives CloudCopyHelper::Instance() downloads over CCloudCmdGroup::Instance() and
// CCloudSafeBoxMgr::Instance(), with the application's waits (either may be empty).
void InstallSharedSpaceDownloads(GroupSpaceDownloads::Wait groupWait, SafeBoxSpaceDownloads::Wait safeBoxWait);
