// One batch of transfers through an engine queue (see transfer_batch.h).
#include "groups/transfer_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "groups/reply_helpers.h"
#include "com/oleauto.h"
#include "foundation/download_wait_text.h"
#include "groups/group_manager.h"
#include "win/text.h"
#include "win/sync.h"
#include "win/user.h"

namespace skydesk {

namespace {

// A negative size counts as 0; cast directly, -1 would become an enormous unsigned number and
// spoil the totals.
uint64_t SizeOf(const GroupTransferItem& item) { return static_cast<uint64_t>(std::max<int64_t>(0, item.file.size)); }

}  // namespace

// Opening the file tests the right to read it, which stat alone would not, and fstat then
// describes the very file that was opened. Directories and devices give -1, as do files that
// cannot be opened; an empty file gives 0.
int64_t ReadableFileSize(const std::wstring& path) {
  const std::string narrow = win::WideToUtf8(path);
  FILE* probe = std::fopen(narrow.c_str(), "rb");
  if (!probe) return -1;
  struct stat info {};
  const bool known = ::fstat(fileno(probe), &info) == 0 && S_ISREG(info.st_mode);
  std::fclose(probe);
  return known ? static_cast<int64_t>(info.st_size) : -1;
}

// Returns true when the window claims the picture; the caller then keeps the event out of its
// batch.
bool OfferPictureToLoadingWindow(const std::wstring& localPath, bool ended, int errorCategory, int errorCode) {
  const HWND window = FindWindowW(kLoadingWindowClass, nullptr);
  if (!window || localPath.empty()) return false;
  // The question carries the number of a record of this process: only its own window can take it.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return false;
  const std::uintptr_t text = HandDownloadWaitText(localPath);
  // SendMessageW returns after the window has answered, so the record can be taken back right
  // afterwards.
  const LRESULT claimed = SendMessageW(window, WM_DOWNLOADLOADING_QUERY, static_cast<WPARAM>(text), 0);
  TakeDownloadWaitText(text);  // what the window left
  if (!claimed) return false;
  if (ended)
    PostMessageW(window, WM_DOWNLOADLOADING_PROGRESS, static_cast<WPARAM>(errorCategory),
                 static_cast<LPARAM>(errorCode));
  return true;
}

// Clears the previous batch but keeps the hooks. Emptying ended_ matters: a file sent again would
// otherwise not count as ending for the first time.
void TransferBatch::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  upload_ = false;
  cancelled_ = false;
  handingOut_ = false;
  endReported_ = false;
  handedOut_ = 0;
  percent_ = 0;
  totalBytes_ = 0;
  doneBytes_ = 0;
  items_.clear();
  waiting_.clear();
  ended_.clear();
  context_.clear();
}

// Does not empty items_, so Reset has to come first when a new batch is meant.
void TransferBatch::Begin(bool upload, std::wstring context) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  upload_ = upload;
  handingOut_ = true;
  endReported_ = false;
  handedOut_ = 0;
  context_ = std::move(context);
}

// Closes the hand-out. Items may all have ended while it was running, when no end was reported, so
// the state is checked once more here. A batch without items reports nothing.
void TransferBatch::EndHandOut() {
  bool empty;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    handingOut_ = false;
    empty = items_.empty();
  }
  StartWaiting();
  if (!empty) ReportBatchState();
}

// Returns true if the caller is to hand the item to the engine now. With five slots, items one to
// five return true and the sixth is queued.
bool TransferBatch::Add(const GroupTransferItem& item) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  totalBytes_ += SizeOf(item);
  // Recorded before the caller hands it over, so the engine's first event already finds the item.
  items_.push_back(item);
  const bool now = ++handedOut_ <= kEngineSlots;
  if (!now) waiting_.push_back(item);
  return now;
}

// Enters an item that never reaches the engine. Its size is not added to totalBytes_, so nothing
// has to be subtracted, but it still counts towards the end of the batch.
void TransferBatch::Refuse(GroupTransferItem item, int errorCode) {
  item.done = 1;
  item.errorCode = errorCode;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    items_.push_back(item);
  }
  Report(std::make_unique<GroupTransferItem>(std::move(item)));
}

// Returns true if at least one item had to wait for a slot.
bool TransferBatch::HandOutUploads(std::vector<GroupTransferItem> items) {
  bool waited = false;
  std::wstring context;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    context = context_;
  }
  for (auto& item : items) {
    const int64_t size = ReadableFileSize(item.localPath);
    if (size < 0) {
      Refuse(item, GROUP_ERR_UNREADABLE);
      continue;
    }
    // Has to be set before Add, which puts the size into the total.
    item.file.size = size;
    if (Add(item)) {
      if (hooks_.handOut) hooks_.handOut(item, true, context);
    } else {
      waited = true;
    }
  }
  EndHandOut();
  return waited;
}

// Books one engine event and returns a copy of the item for Report. An event for an item outside
// the batch still gives a record, but leaves the sums as they are.
std::unique_ptr<GroupTransferItem> TransferBatch::Update(const std::wstring& gid, const std::wstring& remotePath,
                                                         int percent, int done, int errorCategory, int errorCode) {
  auto record = std::make_unique<GroupTransferItem>();
  record->gid = gid;
  record->file.path = remotePath;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  GroupTransferItem* found = nullptr;
  for (auto& entry : items_)
    if (entry.gid == gid && entry.file.path == remotePath) found = &entry;
  if (found) {
    // Read before the fields are overwritten, since it decides whether the bytes still have to
    // leave the total.
    const bool failedBefore = Failed(*found);
    found->percent = percent;
    found->done = done;
    found->errorCategory = errorCategory;
    found->errorCode = errorCode;
    *record = *found;
    // A failed item's bytes leave the total once, so the rest still reaches 100%.
    if (Failed(*found) && !failedBefore) totalBytes_ -= std::min(totalBytes_, SizeOf(*found));
  } else {
    record->done = done;
    record->percent = percent;
  }
  // The sum is built anew from the items each time, so repeated events cannot count twice. A
  // finished item of 300 bytes and one of 100 at 50% give 350 of 400, shown as 87.
  double bytes = 0;
  for (const auto& entry : items_) {
    if (Failed(entry)) continue;
    const double size = static_cast<double>(SizeOf(entry));
    bytes += entry.done ? size : size * entry.percent / 100.0;
  }
  doneBytes_ = static_cast<uint64_t>(bytes);
  // With a total of 0 the division is skipped and the last percentage stays.
  if (totalBytes_ > 0) percent_ = static_cast<int>(bytes / static_cast<double>(totalBytes_) * 100.0);
  return record;
}

// Passes a record on. Ends get through regardless of the interval; plain progress is limited for
// the batch as a whole, not per item.
void TransferBatch::Report(std::unique_ptr<GroupTransferItem> record) {
  const bool ended = record->done || Failed(*record);
  const auto now = std::chrono::steady_clock::now();
  bool first = false;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!ended && posted_ && now - lastPost_ <= kProgressInterval) return;  // throttled: dropped
    // The insert succeeds for the first end of a key, so a repeated end is posted again but does
    // not call StartWaiting. The key has to be built before the record is moved away below.
    if (ended) first = ended_.insert(CacheKey(record->gid + record->file.path)).second;
    posted_ = true;
    lastPost_ = now;
  }
  if (hooks_.post) hooks_.post(std::move(record));
  if (!ended) return;
  if (first) StartWaiting();
  ReportBatchState();
}

// An item is in the engine from its hand-out to its end, so the count in the engine is the
// batch's open items less the waiting ones. Called after every end and once a batch has been
// handed out: an item that ended while the batch was still being handed out has freed its slot
// before anything was waiting.
void TransferBatch::StartWaiting() {
  while (true) {
    GroupTransferItem next;
    bool upload;
    std::wstring context;
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (cancelled_ || waiting_.empty()) return;
      size_t open = 0;
      for (const auto& item : items_) open += item.done || Failed(item) ? 0 : 1;
      // With eight items and five slots, three wait. After one end, 7 open less 3 waiting is 4, so
      // one starts; then 7 less 2 is 5 and the loop stops. The first test keeps the unsigned
      // subtraction from wrapping.
      if (open < waiting_.size() || open - waiting_.size() >= static_cast<size_t>(kEngineSlots)) return;
      next = waiting_.front();
      waiting_.pop_front();
      upload = upload_;
      context = context_;
    }
    // Called without the lock, because the engine may hold its own lock while its callback thread
    // waits for this one. The loop takes the lock again and counts afresh.
    if (hooks_.handOut) hooks_.handOut(next, upload, context);
  }
}

// Reports the end of upload batches; downloads return at once. After a cancel, done and failed may
// add up to less than the number of items.
void TransferBatch::ReportBatchState() {
  int done = 0, failed = 0;
  bool end;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!upload_) return;
    for (const auto& item : items_) {
      if (Failed(item)) {
        ++failed;
      } else if (item.done) {
        ++done;
      }
    }
    // An item that ends while the rest are still being added does not end the batch; the end
    // of the hand-out and the last item's end (the engine's thread) may both find it ended.
    end = !handingOut_ && !endReported_ && (cancelled_ || static_cast<size_t>(done + failed) == items_.size());
    // Set under the same lock as the test above, so of two threads that find the batch ended, one
    // calls batchDone.
    endReported_ = endReported_ || end;
  }
  if (end && hooks_.batchDone) hooks_.batchDone(done, failed);
}

// Marks the batch as cancelled and copies the items not yet done, waiting ones included, for the
// caller to cancel in the engine. Returns false for an empty batch, though upload is set even
// then. The mark stays until Reset.
bool TransferBatch::Cancel(std::vector<GroupTransferItem>& running, bool& upload) {
  running.clear();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  upload = upload_;
  if (items_.empty()) return false;
  cancelled_ = true;
  for (const auto& item : items_)
    if (!item.done && !item.file.path.empty()) running.push_back(item);
  return true;
}

// Ends the items that never reached the engine with the given error; those in the engine run on.
// The queue is emptied first, so the reports below find nothing to start.
void TransferBatch::EndWaiting(int errorCode) {
  std::vector<GroupTransferItem> ended;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::set<std::wstring> waited;
    for (const auto& item : waiting_) waited.insert(CacheKey(item.gid + item.file.path));
    waiting_.clear();
    for (auto& item : items_) {
      if (item.done || Failed(item) || !waited.count(CacheKey(item.gid + item.file.path))) continue;
      // A failed item's bytes leave the total, as at an engine's failure.
      totalBytes_ -= std::min(totalBytes_, SizeOf(item));
      item.done = 1;
      item.errorCode = errorCode;
      ended.push_back(item);
    }
  }
  // Reported from copies once the lock is released, since Report calls the hooks.
  for (const auto& item : ended) Report(std::make_unique<GroupTransferItem>(item));
}

// An item not in the batch counts as finished: 1, no error, 100%. Both out pointers may be null.
int TransferBatch::State(const std::wstring& gid, const std::wstring& remotePath, int* errorCode, int* percent) const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& item : items_) {
    if (item.gid != gid || item.file.path != remotePath) continue;
    if (errorCode) *errorCode = item.errorCode;
    if (percent) *percent = item.percent;
    return item.done;
  }
  if (errorCode) *errorCode = 0;
  if (percent) *percent = 100;
  return 1;
}

// The total leaves out failed items, so it can shrink while the batch runs.
int TransferBatch::Progress(uint64_t* total, uint64_t* done) const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (total) *total = totalBytes_;
  if (done) *done = doneBytes_;
  return percent_;
}

bool TransferBatch::Upload() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return upload_;
}

// True during the hand-out even before an item is added. A cancelled batch counts as stopped at
// once, even if the engine has not yet ended its items.
bool TransferBatch::Running() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (cancelled_) return false;
  if (handingOut_) return true;
  for (const auto& item : items_)
    if (!item.done && !Failed(item)) return true;
  return false;
}

size_t TransferBatch::Size() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return items_.size();
}

}  // namespace skydesk
