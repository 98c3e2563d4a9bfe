// Transfer lists with their progress figures (running downloads, running uploads, the
// most recent finished transfers, failed transfers) and the task-list snapshot.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_parts.h"
#include "front/file_item.h"
#include "request/cloud_node.h"

namespace skyapi {

// Each list hands out at most this many items; the finished list keeps at most one more.
inline constexpr uint32_t kTaskListBound = 360;

class TransferTracker {
 public:
  void Add(CloudNode item);
  void Update(CloudNode item);
  void AddOrMoveToEnd(CloudNode item);
  void Remove(CloudNode item);
  void SetState(const std::wstring& path, int state);
  void SetPriority(const std::wstring& path, int priority);
  // An item of the path whose status is `state` (a row the engine put in by itself).
  bool HasInState(const std::wstring& path, int state);
  // Removes it; false when there is none.
  bool RemoveInState(const std::wstring& path, int state);
  void Recompute();
  void Reset();
  uint32_t GetCount();
  uint32_t GetPercent();
  uint64_t GetRemainingBytes();
  uint32_t GetElapsedSeconds() const;
  uint64_t GetTotal();
  // Records made by MakeFileItemRecord with the list's state (a paused item keeps its own);
  // the sorted form orders by the items' priority, largest first.
  // `localPathOf` gives each record's path from its item's; empty: the item's path as it is.
  using PathMap = std::function<std::wstring(const std::wstring&)>;
  uint32_t SnapshotSorted(FileItemRecord* out, uint32_t state, uint32_t maximum, const PathMap& localPathOf = {});
  uint32_t SnapshotInOrder(FileItemRecord* out, uint32_t state, uint32_t maximum, const PathMap& localPathOf = {});
  // The first items in list order.
  std::vector<CloudNode> CopyItems(uint32_t maximum);

 private:
  using List = std::list<CloudNode>;
  List::iterator Find(const std::wstring& path);
  void AddLocked(CloudNode item);
  void RecomputeLocked();
  void Drop(List::iterator it);

  List items_;
  std::multimap<std::wstring, int> index_;
  std::recursive_mutex lock_;
  uint64_t total_ = 0;
  uint32_t percent_ = 0;
  uint64_t finished_ = 0;
  uint32_t startTick_ = 0;
};

// The out record of the task list.
struct TaskListRecord {
  FileItemRecord* items;
  int32_t count;
  int32_t listed;
  int32_t kind;
  int32_t fastCount;
  int64_t fastBytes;
  int32_t savedSeconds;
  int32_t figureA;
  int32_t figureB;
};


// The four lists of the engine.
// The running lists hold their items under their server paths; the finished list (and so
// history.dat) under their local paths, which `localPathOf` gives (when set) for a server
// path. The task lists show local paths.
struct TransferLists {
  TransferTracker download, upload, finished, failed;
  TransferTracker::PathMap localPathOf;
};

// Books a transfer event in the lists: operations 0 to 2 are a download's update, end and
// progress, 3 to 5 the same of an upload. An end while the engine stops leaves the lists.
// A transfer that goes again or finishes leaves the failed list.
void RouteTaskRecord(TransferLists& lists, FinishCounters& counters, bool engineStopped, const CloudNode& item,
                     int operation);

// Fills the record of kind 0 (running) or 1 (finished); other kinds leave it.
void SnapshotTaskList(TransferLists& lists, const FinishCounters& counters, int kind, TaskListRecord& out);

}  // namespace skyapi
