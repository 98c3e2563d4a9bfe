/*
 * Keeps the items of one transfer list together with the byte totals behind its percentage. Adding
 * an item raises total_, removing one moves its weight to finished_, and Recompute joins finished_
 * with the partial progress of the items still listed. items_, paths_ and count_ change together
 * under the lock, while AddLocked, EraseFirst and Recompute expect the caller to hold it already.
 * The CopyOut methods turn the items into plain records for the client.
 */
#include "sync/transfer/progress.h"

#include <ctime>

#include "engine/sync_log.h"
#include "sync/base/util.h"

namespace skysync {
namespace {

constexpr int kLogProgress = 11;

void Fill(TaskItemRecord& out, const ProgressItem& item, int32_t kind) {
  PutText(out.path, item.file.serverPath);
  PutText(out.name, item.file.name);
  out.kind = kind;
  out.size = item.file.size;
  out.percent = item.percent;
  out.extra = item.extra;
  out.added = item.added;
}

}  // namespace

void TransferProgressList::AddLocked(ProgressItem item) {
  if (item.added == 0) item.added = static_cast<int32_t>(std::time(nullptr));
  paths_.insert(item.file.serverPath);
  const uint64_t weight = Weight(item);
  items_.push_back(std::move(item));
  count_ = items_.size();
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] Add: %s, finish:%s, total= %s", FormatSizeText(static_cast<int64_t>(weight)),
                         FormatSizeText(static_cast<int64_t>(finished_)), FormatSizeText(static_cast<int64_t>(total_)));
  // The percentage is turned back into bytes before the total grows, so a new item lowers it at
  // once. At 50 % of 200 bytes, done is 100; adding 200 more gives 100 of 400, or 25 %. A weight
  // is never zero, so the first item does not divide by zero.
  const uint64_t done = static_cast<uint64_t>(percent_) * total_ / 100;
  total_ += weight;
  percent_ = static_cast<int32_t>(static_cast<double>(done) * 100.0 / static_cast<double>(total_));
}

// Takes out one item even if the path is listed twice; the caller drops one entry of paths_ to
// match.
void TransferProgressList::EraseFirst(const std::wstring& path) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->file.serverPath == path) {
      items_.erase(it);
      return;
    }
}

void TransferProgressList::Add(const ProgressItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  AddLocked(item);
}

void TransferProgressList::Update(const ProgressItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  // The set spares a walk through the list for a path that is not in it. Such a path falls through
  // to AddLocked and joins as a new item.
  if (paths_.count(item.file.serverPath)) {
    for (ProgressItem& it : items_) {
      if (it.file.serverPath != item.file.serverPath) continue;
      it.file = item.file;
      it.speed = item.speed;
      it.percent = item.percent;
      it.transfer = item.transfer;
      it.extra = 0;
      // An update at 0 percent leaves the overall figure as it stands.
      if (item.percent != 0) Recompute();
      return;
    }
  }
  AddLocked(item);
}

void TransferProgressList::Remove(const ProgressItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  auto path = paths_.find(item.file.serverPath);
  if (path != paths_.end()) {
    EraseFirst(item.file.serverPath);
    // Erased by iterator, because erasing by key would drop every duplicate of the path from the
    // multiset.
    paths_.erase(path);
    count_ = items_.size();
  }
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] Del: %s, finish:%s, total= %s", FormatSizeText(item.file.size),
                         FormatSizeText(static_cast<int64_t>(finished_)), FormatSizeText(static_cast<int64_t>(total_)));
  // total_ is not lowered: the weight only moves to the finished side, so the percentage climbs as
  // items leave.
  finished_ += Weight(item);
  Recompute();
}

void TransferProgressList::AddFinished(const ProgressItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  // The check comes before the new item is added, so the list can reach 361 items before the
  // oldest one goes.
  if (items_.size() > kFinishedKept) {
    paths_.erase(paths_.find(items_.front().file.serverPath));
    items_.pop_front();
  }
  // A path that finished before loses its older entry and is added again at the end, as the
  // newest.
  auto path = paths_.find(item.file.serverPath);
  if (path != paths_.end()) {
    EraseFirst(item.file.serverPath);
    paths_.erase(path);
  }
  count_ = items_.size();
  AddLocked(item);
}

void TransferProgressList::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  items_.clear();
  paths_.clear();
  count_ = 0;
  total_ = finished_ = 0;
  percent_ = 0;
}

void TransferProgressList::Recompute() {
  if (items_.empty()) {
    percent_ = 100;
    return;
  }
  double partial = 0;
  // An empty file adds nothing here, whatever its percent; its single byte counts only when it is
  // removed.
  for (const ProgressItem& it : items_)
    partial += static_cast<double>(static_cast<uint32_t>(it.percent)) / 100.0 * static_cast<double>(it.file.size);
  const double done = static_cast<double>(finished_) + partial;
  percent_ = total_ ? static_cast<int32_t>(done * 100.0 / static_cast<double>(total_)) : 0;
  if (engine::IsLogCategoryOn(kLogProgress))
    engine::WriteSyncLog(kLogProgress, L"[progress] %s/%s = %d%%", FormatSizeText(static_cast<int64_t>(done)),
                         FormatSizeText(static_cast<int64_t>(total_)), percent_);
}

uint64_t TransferProgressList::TotalBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return total_;
}

uint64_t TransferProgressList::FinishedBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

uint64_t TransferProgressList::RemainingBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  // Worked out from the whole percent, so it is coarse: 1000 bytes at 33 % leave 670.
  return total_ * static_cast<uint64_t>(100 - percent_) / 100;
}

int32_t TransferProgressList::Percent() {
  std::lock_guard<std::mutex> hold(lock_);
  return percent_;
}

size_t TransferProgressList::CopyOut(TaskItemRecord* out, int32_t kind, size_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  size_t filled = 0;
  for (auto it = items_.begin(); it != items_.end() && filled < n; ++it) Fill(out[filled++], *it, kind);
  return filled;
}

size_t TransferProgressList::CopyOutNewestFirst(TaskItemRecord* out, int32_t kind, size_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  size_t filled = 0;
  for (auto it = items_.rbegin(); it != items_.rend() && filled < n; ++it) Fill(out[filled++], *it, kind);
  return filled;
}

}  // namespace skysync
