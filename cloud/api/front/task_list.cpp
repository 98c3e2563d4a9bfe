/*
 * Keeps the rows of running, finished and failed transfers with a percentage for each list, and
 * copies them into records for display. RouteTaskRecord takes a transfer event, updates a running
 * list and, on a complete end, moves the row to the finished list; SnapshotTaskList later reads
 * the lists into one allocated array. Each list has a path index that must change together with
 * its rows, under the list's own lock. As every list locks for itself, the others can change
 * between two steps of a snapshot.
 */
#include "front/task_list.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/sync_log.h"
#include "front/status_cache.h"
#include "front/time_util.h"
#include "front/util.h"
#include "win/time.h"

namespace skyapi {
namespace {
constexpr int kLogProgress = 12;
constexpr uint32_t kListCap = kTaskListBound;

// Rounds down, but shows at least 1 once something is done: 3 of 1000 gives 0 and is raised to 1.
// GetRemainingBytes relies on the cap, since its 100 - percent is unsigned.
uint32_t PercentOf(uint64_t done, uint64_t total) {
  uint64_t p = total ? done * 100 / total : 0;
  if (p == 0 && done != 0) p = 1;
  return static_cast<uint32_t>(std::min<uint64_t>(p, 100));
}
}  // namespace

// The index, which compares exact case, answers a miss without walking the list. For a path listed
// twice the earliest row is returned.
TransferTracker::List::iterator TransferTracker::Find(const std::wstring& path) {
  if (index_.find(path) == index_.end()) return items_.end();
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->serverPath.size() == path.size() && FindNoCase(it->serverPath.c_str(), path.c_str()) == 0) return it;
  return items_.end();
}

void TransferTracker::Drop(List::iterator it) {
  // Erases one index entry only: Add can list a path twice, and Find would miss the remaining row
  // if the whole range went.
  auto range = index_.equal_range(it->serverPath);
  if (range.first != range.second) index_.erase(range.first);
  items_.erase(it);
}

void TransferTracker::AddLocked(CloudNode item) {
  if (item.startTick == 0) item.startTick = static_cast<uint32_t>(std::time(nullptr));
  items_.push_back(item);
  if (items_.size() == 1) startTick_ = GetTickCount();
  index_.emplace(item.serverPath, 0);
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] Add: %s, finish:%s, total= %s\r\n",
                         util::FormatThousands(static_cast<int64_t>(item.size)),
                         util::FormatThousands(static_cast<int64_t>(finished_)),
                         util::FormatThousands(static_cast<int64_t>(total_)));
  // Works the done amount back from the old percentage, which saves a walk over the rows: 50
  // percent of 200 is 100, and adding 200 makes that 100 of 400, or 25. An empty file counts as 1.
  const uint64_t done = static_cast<uint64_t>(percent_) * total_ / 100;
  total_ += item.size ? item.size : 1;
  percent_ = PercentOf(done, total_);
}

void TransferTracker::Add(CloudNode item) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  AddLocked(std::move(item));
}

// Replaces the whole row, so a priority or status set earlier lasts only if the new item carries
// it.
void TransferTracker::Update(CloudNode item) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(item.serverPath);
  if (it == items_.end()) {
    AddLocked(std::move(item));
    return;
  }
  *it = item;
  if (item.transferred != 0) RecomputeLocked();
}

void TransferTracker::AddOrMoveToEnd(CloudNode item) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Testing for more than 360 before the append lets the list peak at 361. Find has to follow,
  // since the trimmed row may be the one it would return.
  if (items_.size() > kListCap) Drop(items_.begin());
  auto it = Find(item.serverPath);
  if (it != items_.end()) Drop(it);
  AddLocked(std::move(item));
}

void TransferTracker::Remove(CloudNode item) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(item.serverPath);
  if (it != items_.end()) Drop(it);
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] Del: %s, finish:%s, total= %s\r\n",
                         util::FormatThousands(static_cast<int64_t>(item.size)),
                         util::FormatThousands(static_cast<int64_t>(finished_)),
                         util::FormatThousands(static_cast<int64_t>(total_)));
  // Added before the recount, so a complete row that leaves does not lower the figure: 100
  // finished and 300 untouched give 25 percent, not 0.
  if (item.percent == 100) finished_ += item.size ? item.size : 1;
  RecomputeLocked();
}

void TransferTracker::SetState(const std::wstring& path, int state) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(path);
  if (it != items_.end()) it->status = state;
}

void TransferTracker::SetPriority(const std::wstring& path, int priority) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(path);
  if (it != items_.end()) it->priority = priority;
}

bool TransferTracker::HasInState(const std::wstring& path, int state) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(path);
  return it != items_.end() && it->status == state;
}

// Test and removal share one lock, so the status cannot change between them. Unlike Remove, this
// adds nothing to the finished amount.
bool TransferTracker::RemoveInState(const std::wstring& path, int state) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = Find(path);
  if (it == items_.end() || it->status != state) return false;
  Drop(it);
  RecomputeLocked();
  return true;
}

void TransferTracker::Recompute() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  RecomputeLocked();
}

void TransferTracker::RecomputeLocked() {
  // An empty list counts as complete here, while Reset leaves 0.
  if (items_.empty()) {
    percent_ = 100;
    return;
  }
  uint64_t sizes = 0, done = 0;
  for (const CloudNode& n : items_) {
    sizes += n.size;
    done += n.transferred;
  }
  if (sizes != total_) total_ = sizes;
  // Finished bytes stand on both sides: 100 finished and a row of 300 with 100 transferred make
  // 200 of 400, or 50 percent.
  const uint64_t denominator = finished_ + sizes ? finished_ + sizes : 1;
  percent_ = PercentOf(finished_ + done, denominator);
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] %s/%s,finish %s = %d%%\r\n",
                         util::FormatThousands(static_cast<int64_t>(done)),
                         util::FormatThousands(static_cast<int64_t>(sizes)),
                         util::FormatThousands(static_cast<int64_t>(finished_)), static_cast<int>(percent_));
}

void TransferTracker::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  total_ = finished_ = 0;
  percent_ = 0;
  startTick_ = 0;
  items_.clear();
  index_.clear();
}

uint32_t TransferTracker::GetCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return static_cast<uint32_t>(items_.size());
}

uint32_t TransferTracker::GetPercent() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return percent_;
}

uint64_t TransferTracker::GetTotal() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return total_;
}

uint64_t TransferTracker::GetRemainingBytes() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // An estimate from the rounded percentage, not a sum over the rows: 100 finished and a total of
  // 300 at 50 percent leave 200.
  return (finished_ + total_) * (100 - percent_) / 100;
}

uint32_t TransferTracker::GetElapsedSeconds() const {
  const uint32_t start = startTick_;
  // Unsigned subtraction stays right across one wrap of GetTickCount. A zero start stands for a
  // list that has not started.
  return start ? (GetTickCount() - start) / 1000 : 0;
}

static void MakeTaskRecord(FileItemRecord& r, const CloudNode& n, uint32_t state, bool keepPause,
                           const TransferTracker::PathMap& localPathOf) {
  MakeFileItemRecord(r, localPathOf ? localPathOf(n.serverPath) : n.serverPath, n);
  // Set after MakeFileItemRecord so that the list's state has the last word; with keepPause a
  // paused row shows as paused.
  r.state = (keepPause && n.status == kItemPaused) ? static_cast<uint32_t>(kItemPaused) : state;
  // An upload the busy disk holds back is listed as waiting, with its reason.
  if (keepPause && n.status == kItemWaitUp) {
    r.state = kItemWaitUp;
    r.waitReason = kWaitReasonDiskBusy;
  }
  r.progress = n.percent;
  r.engineB = static_cast<uint32_t>(n.priority);
  r.engineA = n.startTick;  // the finish value that history.dat keeps
  r.instantCheck = n.hashing != 0 ? 1 : 0;
  r.started = n.started != 0 ? 1 : 0;
}

uint32_t TransferTracker::SnapshotSorted(FileItemRecord* out, uint32_t state, uint32_t maximum,
                                        const PathMap& localPathOf) {
  std::vector<FileItemRecord> records;
  if (maximum < 1024) records.reserve(maximum);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The limit cuts in list order, before the sort. Only this part holds the lock; sorting and
    // copying work on private records.
    for (auto it = items_.begin(); it != items_.end() && records.size() < maximum; ++it) {
      records.emplace_back();
      MakeTaskRecord(records.back(), *it, state, true, localPathOf);
    }
  }
  // engineB carries the priority here. Ties go by the larger engineE, and full ties keep list
  // order because the sort is stable.
  std::stable_sort(records.begin(), records.end(), [](const FileItemRecord& a, const FileItemRecord& b) {
    return a.engineB != b.engineB ? a.engineB > b.engineB : a.engineE > b.engineE;
  });
  std::copy(records.begin(), records.end(), out);
  return static_cast<uint32_t>(records.size());
}

std::vector<CloudNode> TransferTracker::CopyItems(uint32_t maximum) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::vector<CloudNode> out;
  for (auto it = items_.begin(); it != items_.end() && out.size() < maximum; ++it) out.push_back(*it);
  return out;
}

uint32_t TransferTracker::SnapshotInOrder(FileItemRecord* out, uint32_t state, uint32_t maximum,
                                         const PathMap& localPathOf) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  uint32_t n = 0;
  for (auto it = items_.begin(); it != items_.end() && n < maximum; ++it)
    MakeTaskRecord(out[n++], *it, state, false, localPathOf);
  return n;
}

void RouteTaskRecord(TransferLists& lists, FinishCounters& counters, bool engineStopped, const CloudNode& item,
                     int operation) {
  if (operation < 0 || operation > 5) return;
  // Operation 4, for example, is not below 3, so it is an upload, and 4 % 3 is 1, so it is an end.
  TransferTracker& list = operation < 3 ? lists.download : lists.upload;
  if (operation % 3 != 1) {
    // A transfer that failed before and goes again is listed as running, not as failed.
    lists.failed.Remove(item);
    list.Update(item);
    return;
  }
  if (engineStopped) return;
  list.Remove(item);
  if (item.percent == 100) {
    lists.failed.Remove(item);
    ++counters.finished;
    // A running transfer's start tick counts milliseconds since boot; the finished list
    // (and history.dat) keeps the time of the finish in seconds since 1970.
    CloudNode done = item;
    done.startTick = static_cast<uint32_t>(std::time(nullptr));
    // Set before the insert because the finished list finds its rows by this path: a repeated
    // finish moves the row to the end.
    if (lists.localPathOf) done.serverPath = lists.localPathOf(item.serverPath);
    lists.finished.AddOrMoveToEnd(std::move(done));
  }
}

void SnapshotTaskList(TransferLists& lists, const FinishCounters& counters, int kind, TaskListRecord& out) {
  if (kind == 0) {
    const uint32_t failed = std::min(lists.failed.GetCount(), kListCap);
    const uint32_t down = std::min(lists.download.GetCount(), kListCap);
    const uint32_t up = std::min(lists.upload.GetCount(), kListCap);
    const uint32_t n = failed + down + up;
    // Asks for at least one record, so null means a failed allocation and not empty lists. The
    // block leaves through out.items and is not freed here.
    auto* items = static_cast<FileItemRecord*>(std::malloc((n ? n : 1) * sizeof(FileItemRecord)));
    uint32_t made = 0;
    if (items) {
      // The counts were read before the copying, and a list may have grown since. Limiting each
      // call to n - made keeps the writes inside the block: with 2, 3 and 4 counted, five failed
      // rows leave room for 4 more.
      made += lists.failed.SnapshotSorted(items + made, kItemError, std::min(n - made, kListCap), lists.localPathOf);
      made += lists.download.SnapshotSorted(items + made, kItemDownloading, std::min(n - made, kListCap),
                                            lists.localPathOf);
      made += lists.upload.SnapshotSorted(items + made, kItemUploading, std::min(n - made, kListCap),
                                          lists.localPathOf);
    }
    out.items = items;
    out.count = static_cast<int32_t>(made);
    out.listed = static_cast<int32_t>(lists.failed.GetCount() + lists.upload.GetCount() + lists.download.GetCount());
    out.kind = 0;
    out.figureA = static_cast<int32_t>(made);
    out.figureB = static_cast<int32_t>(std::min(lists.finished.GetCount(), kListCap));
  } else if (kind == 1) {
    const uint32_t n = std::min(lists.finished.GetCount(), kListCap);
    auto* items = static_cast<FileItemRecord*>(std::malloc((n ? n : 1) * sizeof(FileItemRecord)));
    // Finished rows already got their local paths in RouteTaskRecord, so no mapping is passed.
    const uint32_t made = items ? lists.finished.SnapshotInOrder(items, kItemSynced, n) : 0;
    out.items = items;
    out.count = static_cast<int32_t>(made);
    out.listed = static_cast<int32_t>(counters.finished);
    out.kind = 1;
    out.fastCount = static_cast<int32_t>(counters.fastCount);
    out.fastBytes = static_cast<int64_t>(counters.fastBytes);
    out.savedSeconds = static_cast<int32_t>(counters.savedSeconds + counters.UnsavedSeconds());
    // figureA is the unfinished count and figureB the finished one in both kinds, so each view can
    // show both.
    out.figureA = static_cast<int32_t>(std::min(lists.failed.GetCount(), kListCap) +
                                       std::min(lists.download.GetCount(), kListCap) +
                                       std::min(lists.upload.GetCount(), kListCap));
    out.figureB = static_cast<int32_t>(made);
  }
}

}  // namespace skyapi
