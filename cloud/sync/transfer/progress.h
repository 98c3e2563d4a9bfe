// The engine's four progress lists (running downloads, running uploads, finished transfers,
// files in error): items in arrival order, a set of their paths for quick membership, and
// running byte totals from which one overall completion percentage is derived.
//
// Every operation holds the list's lock except Count. Worked example: adding items of 0 and
// 100 bytes gives total 101 (an empty file counts 1 byte) and 0 %; removing the first adds
// 1 to the finished bytes, and an update of the second to 50 % gives (1 + 50) / 101 = 50 %.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>

#include "sync/base/callback.h"
#include "sync/tree/file_record.h"

namespace skysync {

struct ProgressItem {
  SyncFileRecord file;
  int32_t speed = 0;     // KB/s, set by the block transfers
  int32_t percent = 0;   // 0..100
  int32_t transfer = 0;  // a further value of the block transfers
  int32_t added = 0;     // Unix seconds; 0 means "now" when the item is added
  int32_t extra = 0;     // 1 for a new error entry, 0 after any update
};

class TransferProgressList {
 public:
  static constexpr size_t kFinishedKept = 360;

  void Update(const ProgressItem& item);
  void Add(const ProgressItem& item);
  void Remove(const ProgressItem& item);
  void AddFinished(const ProgressItem& item);
  void Reset();

  uint64_t TotalBytes();
  uint64_t FinishedBytes();
  uint64_t RemainingBytes();
  int32_t Percent();
  size_t Count() const { return count_.load(); }

  // Fills at most n zeroed entries, in list order or newest first; the number filled.
  size_t CopyOut(TaskItemRecord* out, int32_t kind, size_t n);
  size_t CopyOutNewestFirst(TaskItemRecord* out, int32_t kind, size_t n);

 private:
  void AddLocked(ProgressItem item);
  void Recompute();
  void EraseFirst(const std::wstring& path);
  static uint64_t Weight(const ProgressItem& item) { return item.file.size ? static_cast<uint64_t>(item.file.size) : 1; }

  std::mutex lock_;
  std::list<ProgressItem> items_;
  std::multiset<std::wstring> paths_;
  std::atomic<size_t> count_{0};
  uint64_t total_ = 0;
  int32_t percent_ = 0;
  uint64_t finished_ = 0;
};

}  // namespace skysync
