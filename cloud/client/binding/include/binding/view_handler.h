// The interface every view of skydesk implements to hear the engine's events, and the
// receivers that features register with the binding for answers that come back later.
// The binding calls them on its worker thread ("Cloudimpl_MesssageWork") or on the
// engine's threads; a receiver that touches windows marshals to its own thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "front/file_item.h"
#include "skyapi/client_api.h"

namespace desk {

using skyapi::FileItemRecord;
using skyapi::SyncStatusRecord;

// Flags of OnDirEntry.
enum DirEntryFlags : uint32_t {
  kDirEntryShown = 3,       // always set
  kDirEntryLocal = 4,       // the item is synced or not yet downloaded (states 2, 10)
  kDirEntryPending = 0x10,  // the user just made it (pending set)
};

// 18 operations in this order; the base gives each its default. Slots 2, 10, 13, 14 and 15
// have no caller that relies on them.
class NetDiskViewHandler {
 public:
  virtual ~NetDiskViewHandler() = default;
  virtual int OnEngineReady() { return 1; }
  virtual int OnViewEvent1() { return 1; }
  virtual void OnItemUpdateBegin(uint32_t /*count*/, const std::wstring& /*folder*/, uint32_t /*total*/) {}
  virtual void OnItemUpdateEnd(uint32_t /*count*/, const std::wstring& /*folder*/, uint32_t /*total*/) {}
  virtual int OnDirEntry(const FileItemRecord& /*item*/, uint32_t /*flags*/) { return 1; }
  virtual int OnDirEntryRemoved(const FileItemRecord& /*item*/) { return 1; }
  virtual void OnDirReset() {}
  virtual void SelectAllItems(int /*flag*/) {}
  virtual int GetAllItemNames(std::vector<std::wstring>& /*paths*/) { return 1; }
  virtual int OnViewEvent9(int /*value*/) { return 1; }
  virtual void OnTaskProgress(uint32_t /*code*/, const SyncStatusRecord& /*status*/) {}
  virtual void OnThumbnailReady(const std::wstring& /*path*/, const std::wstring& /*thumbnail*/) {}
  virtual void OnViewEvent12(int /*value*/) {}
  virtual void OnViewEvent13(int /*value*/) {}
  virtual void OnViewEvent14(int /*value*/) {}
  virtual void OnViewEvent15(int /*signInTaskState*/) {}
  virtual void OnViewEvent16(uint32_t /*awardLow*/, uint32_t /*awardHigh*/) {}
  // Non-zero while the view is not on screen: it then hears only removals, the value
  // query of slot 9 and the two sign-in events.
  virtual int IsViewIdle() { return 0; }
};

// The share replies that both share receivers hear (codes 703-705): the engine's records,
// borrowed for the call.
class IShareReplies {
 public:
  virtual ~IShareReplies() = default;
  virtual void OnShareCreated(const void* record, uint32_t length) = 0;
  virtual void OnShareCancelled(const void* record, uint32_t length) = 0;
  virtual void OnSharePasswordSet(const void* record, uint32_t length) = 0;
};

// The share-link dialog and the file view: also the link-sent reply (706).
class IShareResultSink : public IShareReplies {
 public:
  virtual void OnLinkSent(const void* record, uint32_t length) = 0;
};

// The my-shares view: also the share list (5005), borrowed for the call: the binding gives
// it back to the engine afterwards.
class IShareListSink : public IShareReplies {
 public:
  virtual void OnUnused() {}
  virtual void OnShareList(const void* data, uint32_t length) = 0;
};

// The progress dialog of cloud copies and moves: the 7176-byte reply records of codes
// 2000 (move) and 2001 (copy), on the engine's thread.
class IFileOperateSink {
 public:
  virtual ~IFileOperateSink() = default;
  virtual void OnFileOpResult(uint32_t code, const void* record, uint32_t length) = 0;
};

// Receives each code-100 status record (worker thread).
class IStatusSink {
 public:
  virtual ~IStatusSink() = default;
  virtual void OnStatus(const SyncStatusRecord& status) = 0;
};

// Told after each code-403 record; it reads the record with GetDiskCheckRecord.
class IDiskCheckSink {
 public:
  virtual ~IDiskCheckSink() = default;
  virtual void OnDiskCheck() = 0;
};

}  // namespace desk
