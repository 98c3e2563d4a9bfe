// CloudCopyHelper: turns chosen cloud items into downloads, whatever their home: the own
// cloud space mirrored under the disk root (the engine binding), a shared group or the
// safe box (their managers, reached through ISharedSpaceDownloads). A list of items is of
// one kind: its first item decides.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "netdisk/file_records.h"

namespace desk {
class ZErozeimpl;
}
namespace skyapi {
struct FileItemRecord;
}

// A copy entry from the engine's record of one path.
// The item head of an engine record, decoded.
ItemHead HeadOfRecord(const skyapi::FileItemRecord& record);
FileCopyItem CopyItemOfRecord(const skyapi::FileItemRecord& record);

// What a shared-group or safe-box manager gives the helper. A download of items from
// several groups starts each group's items under that group's own id.
class ISharedSpaceDownloads {
 public:
  virtual ~ISharedSpaceDownloads() = default;
  // Every cached entry below the folder (any depth, never the folder itself) as copy
  // entries whose path is the local cache path; false when the folder is not the
  // manager's.
  virtual bool ListBelow(const FileCopyItem& folder, std::vector<FileCopyItem>& out) = 0;
  // Starts the downloads into target (waiting with its own box where the manager does);
  // nonzero when they were requested.
  virtual int StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& target) = 0;
  virtual void CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp) = 0;
  // false when the item's path is not the manager's.
  virtual bool GetTransferState(const FileCopyItem& item, bool& finished, bool& error) = 0;
  // The download's progress for the progress window: percent and bytes so far.
  virtual bool GetDownloadProgress(int& percent, std::uint64_t& bytes) = 0;
  // Why the item's transfer failed, as the user is told it; empty when the manager names no
  // reason.
  virtual std::wstring FailureText(const FileCopyItem&) { return {}; }
};

class CloudCopyHelper {
 public:
  static CloudCopyHelper& Instance();
  void SetBinding(desk::ZErozeimpl* binding) { binding_ = binding; }
  void SetGroupSpace(ISharedSpaceDownloads* groups) { groups_ = groups; }
  void SetSafeBoxSpace(ISharedSpaceDownloads* safeBox) { safeBox_ = safeBox; }

  // Appends the contents of a folder item (any depth; ignored entries left out), each with
  // baseFolder = the item's path and topLevel 0, and recounts the item's files and
  // folders. 1 for a file (nothing appended), 0 when the folder cannot be listed.
  int ListFolder(FileCopyItem& item, std::vector<FileCopyItem>& out);
  // Nonzero when the downloads were requested; 0 for an empty list, and for own-space
  // items when the engine does not know one of them.
  int StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring& targetFolder);
  void CancelDownloads(const std::vector<FileCopyItem>& items, int deleteTemp);
  // 1 while the item's download runs; error is set for a group item in error.
  int IsDownloading(const FileCopyItem& item, int& error);
  // 1 when the item's transfer is complete; a group or safe-box transfer that ended in error
  // is not.
  int IsTransferFinished(const FileCopyItem& item);
  // True when the transfer of a group or safe-box item ended in error, with the manager's
  // reason (empty when it names none); own-space items are the engine's to report.
  bool TransferFailed(const FileCopyItem& item, std::wstring& reason);
  // The name under which the item stands below the folder that was dragged or copied.
  std::wstring GetRelativeName(const FileCopyItem& item, const std::wstring& baseFolder) const;
  // GetTickCount of the last StartDownloads.
  std::uint32_t LastStartTick() const { return lastStartTick_; }
  // The manager of the items' kind: null for the own space and for a kind without one.
  ISharedSpaceDownloads* GroupSpace() const { return groups_; }
  ISharedSpaceDownloads* SafeBoxSpace() const { return safeBox_; }

 private:
  ISharedSpaceDownloads* SpaceOf(const FileCopyItem& item) const;
  desk::ZErozeimpl* binding_ = nullptr;
  ISharedSpaceDownloads* groups_ = nullptr;
  ISharedSpaceDownloads* safeBox_ = nullptr;
  std::uint32_t lastStartTick_ = 0;
};
