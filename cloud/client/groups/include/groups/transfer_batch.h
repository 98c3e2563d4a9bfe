// TransferBatch: one batch of transfers through one of the engine's queues (the group queue,
// the safe-box queue), shared by the group and safe-box managers. It keeps the batch's items,
// the waiting ones, the byte counts and percentage, and decides what goes to the engine:
//
//   Add (user-interface thread) --first kEngineSlots--> handOut hook (engine)
//                               \--the rest--> waiting
//   Update + Report (engine callback thread) --> post hook (record); an item's first end
//        starts waiting items while fewer than kEngineSlots are open; an upload batch that has
//        ended (or was cancelled) --> batchDone hook, once (done count, failed count)
//
// Every member is read and written under one recursive lock; the hooks are called without it,
// so the engine is never entered while the batch is locked (its callback thread may be
// waiting for this lock in Update).
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "groups/group_records.h"

namespace skydesk {

// The size of a local file that can be opened for reading; -1 when it cannot (such a file is a
// failed item of its upload, not a file of all-ones bytes in the total).
int64_t ReadableFileSize(const std::wstring& path);

// Offers an engine event of the picture at `localPath` to the picture viewer's loading window
// (kLoadingWindowClass, in this process): true when the window claimed it (it is told the end
// when `ended`); such an event goes nowhere else.
bool OfferPictureToLoadingWindow(const std::wstring& localPath, bool ended, int errorCategory, int errorCode);

// A download the manager did not give the engine: its name, or a folder on its way, could
// not stand as a file below the chosen folder (an empty or dot part, a separator inside).
constexpr int TRANSFER_ERR_UNSAFE_NAME = 50000004;

class TransferBatch {
 public:
  // At most this many items of a batch are in the engine at once.
  static constexpr int kEngineSlots = 5;
  // Progress of running items is reported at most this often (ends always are).
  static constexpr std::chrono::milliseconds kProgressInterval{200};

  struct Hooks {
    // Hands an item to the engine (`context`: what Begin was given, e.g. the group's host).
    std::function<void(const GroupTransferItem& item, bool upload, const std::wstring& context)> handOut;
    // Takes a record to post; the hook owns it.
    std::function<void(std::unique_ptr<GroupTransferItem> record)> post;
    // An upload batch has ended or was cancelled.
    std::function<void(int done, int failed)> batchDone;
  };

  explicit TransferBatch(Hooks hooks) : hooks_(std::move(hooks)) {}

  void Reset();
  // Starts the hand-out of a new batch of one direction. Until EndHandOut the batch runs and
  // has not ended, whatever the engine reports of the items added so far.
  void Begin(bool upload, std::wstring context);
  // Adds an item of the batch; true when it goes to the engine now (the caller hands it out),
  // false when it waits.
  bool Add(const GroupTransferItem& item);
  // Adds an item that does not go to the engine as ended in error with `errorCode`, reported
  // like an engine's end; its size is not part of the total.
  void Refuse(GroupTransferItem item, int errorCode);
  // Ends the hand-out: fills the free engine slots, and reports the end of an upload batch
  // whose items all ended meanwhile.
  void EndHandOut();
  // Adds the files of an upload batch (remote path and local file set), hands the first ones
  // to the engine and ends the hand-out; a file that cannot be read is a failed item
  // (GROUP_ERR_UNREADABLE). True when some wait for a free slot.
  bool HandOutUploads(std::vector<GroupTransferItem> items);
  // Takes an engine event into the batch; the record to report (the batch item's state, or
  // only percent and done flag for an item the batch does not hold).
  std::unique_ptr<GroupTransferItem> Update(const std::wstring& gid, const std::wstring& remotePath, int percent,
                                            int done, int errorCategory, int errorCode);
  // Posts the record (progress throttled, ends always), then starts waiting items and checks
  // the batch's end.
  void Report(std::unique_ptr<GroupTransferItem> record);
  // Marks the batch cancelled; the items the engine still holds (not done, with a path). False
  // for an empty batch.
  bool Cancel(std::vector<GroupTransferItem>& running, bool& upload);
  // Ends the items still waiting for a free engine slot as failed with `errorCode`, each
  // reported like an engine's end (an upload batch whose other items have ended ends with
  // them), so that nothing waits on them; none of them goes to the engine. The items in the
  // engine go on.
  void EndWaiting(int errorCode);

  // The done flag of the batch item of that path, its error code and percent; 1, 0 and 100
  // when the batch has none.
  int State(const std::wstring& gid, const std::wstring& remotePath, int* errorCode, int* percent) const;
  int Progress(uint64_t* total, uint64_t* done) const;
  bool Upload() const;
  // True while the batch is handed out or an item of it has not ended, unless it was cancelled.
  bool Running() const;
  size_t Size() const;

 private:
  static bool Failed(const GroupTransferItem& item) { return item.errorCategory != 0 || item.errorCode != 0; }
  // Fills the free engine slots from the waiting items.
  void StartWaiting();
  void ReportBatchState();

  Hooks hooks_;
  mutable std::recursive_mutex lock_;
  std::vector<GroupTransferItem> items_;
  std::list<GroupTransferItem> waiting_;
  std::set<std::wstring> ended_;  // lower-cased gid + path of the items whose end was reported
  bool upload_ = false;
  bool cancelled_ = false;
  bool handingOut_ = false;   // from Begin to EndHandOut
  bool endReported_ = false;  // batchDone was called for the batch
  int handedOut_ = 0;
  std::wstring context_;
  int percent_ = 0;
  uint64_t totalBytes_ = 0;
  uint64_t doneBytes_ = 0;
  std::chrono::steady_clock::time_point lastPost_{};
  bool posted_ = false;
};

}  // namespace skydesk
