// The sync engine's memory of local changes.
//
// Raw changes (from the folder monitor, the interface's rename, move and delete, and the
// out-upload queue) wait in the monitor queue, which any thread fills. Each engine step
// turns at most 501 of them into SyncEvents: one is dropped, merged into an event already
// queued, or appended. PickNextEvent then hands out the event to run next.
//
//   monitor queue --ProcessMonitorEvents/AddEvent--> event queue --PickNextEvent--> request
//
// Merging keeps the queue short: repeated saves of a file collapse into one mod, a chain of
// renames into one (a rename back to the start into none), a folder delete swallows the
// queued work below it, and the rename-and-delete dance of an office save becomes one mod.
// A file that vanishes locally (not_found) is never deleted on the service: only the
// status cache learns that it is kept in the cloud ("not down").
//
// Everything but the monitor queue belongs to the engine thread.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "engine/engine_queue.h"
#include "engine/engine_state.h"
#include "request/cloud_node.h"

namespace skyapi {

// The kinds of a change; also the words of the log.
enum ChangeAction : uint32_t { kChangeAdd = 0, kChangeMod = 1, kChangeRename = 2, kChangeDelete = 3, kChangeNotFound = 4 };
const wchar_t* ChangeActionName(uint32_t action);

// One raw change as a producer reports it.
struct ChangeEvent {
  std::wstring path;       // full local path (a rename: the new one)
  std::wstring otherPath;  // the old full local path of a rename
  std::wstring extra;      // the source file of an upload from outside the sync folder
  uint32_t action = 0;
};

// The monitor queue: producers push under its lock and set its event.
class LocalChangeQueue : public EventList<ChangeEvent> {};

enum ExecType : uint32_t { kExecNone = 0, kExecCreateDir = 1, kExecRename = 2, kExecDelete = 3, kExecUpload = 4 };

// One queued local change.
struct SyncEvent {
  std::wstring localPath;      // full local path (a rename: the new one)
  std::wstring sourcePath;     // an upload from outside the sync folder reads this file
  std::wstring oldServerPath;  // a rename: the server path of the old name
  uint32_t kind = kChangeMod;
  uint32_t tick = 0;  // made or last refreshed; moved ahead to delay the event
  uint32_t execType = kExecNone;
  CloudNode item;             // the item as it is now (item.serverPath is the event's path)
  uint32_t taskId = 0;        // the transfer running the event; 0 while none
  int deleteResult = 0;       // what the status cache answered to the delete (del only)
  CloudNode previous;         // the last synced state; version at least 1 when filled
  int priority = 0;           // the client asked for it first
  uint32_t diskWaitSince = 0;  // tick since which the busy-disk rule holds the upload; 0: it does not
  bool Running() const { return taskId != 0; }
  // An upload the busy-disk rule holds back, resting until its next try: it steps aside
  // so that the work queued behind it goes on.
  bool WaitsForDisk() const { return diskWaitSince != 0 && taskId == 0 && execType == kExecUpload; }
};

// Status-cache states the queue reads and writes.
enum QueueItemState : uint32_t {
  kQueueIgnore = 1,
  kQueueSynced = 2,
  kQueueUploading = 3,
  kQueueChecking = 7,
  kQueueWaitUp = 8,
  kQueueNotDown = 10,
};

// What the queue needs of the engine around it (engine thread).
class IEventQueueHost {
 public:
  virtual ~IEventQueueHost() = default;
  virtual std::wstring SyncRoot() = 0;
  // The engine's state.
  virtual engine::SyncEngineState SyncEngineState() = 0;
  // The status cache by local path: the item, its state and its base state.
  virtual bool CacheGet(const std::wstring& local, CloudNode& item, uint32_t& state, uint32_t& baseState) = 0;
  virtual void CacheSetState(const std::wstring& local, uint32_t state, bool withChildren) = 0;
  virtual void CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t state) = 0;
  virtual int CacheRemove(const std::wstring& local) = 0;
  virtual void CacheRename(const std::wstring& from, const std::wstring& to) = 0;
  // The journal by server path.
  virtual bool JournalGet(const std::wstring& serverPath, CloudNode& row) = 0;
  virtual bool IsTempOrReservedName(const std::wstring& path) = 0;
  // Running work.
  virtual void CancelDownloadsUnder(const std::wstring& local) = 0;
  virtual void DeleteUploadTask(uint32_t taskId) = 0;
  // False while the upload of the path prepares, commits or adds its file.
  virtual bool CanCancelUpload(const std::wstring& serverPath) = 0;
  // A cancelled event counts as a finished task with result code 4.
  virtual void RecordCancelledTask(const CloudNode& item) = 0;
  virtual uint32_t RunningUploadTasks() = 0;
  // Uploads up to this size may already have reached the service when they are cancelled.
  virtual uint64_t FastUploadFileSize() = 0;
};

// The [sync] and [user] settings of the selection.
struct EventQueueSettings {
  uint32_t delayMs = 2000;       // change_execute_delay: rest after a burst of changes
  uint32_t delayMinMs = 300;     // change_execute_delay_min: rest while few were queued
  int32_t delayMinCount = 3;     // change_execute_delay_mincount
  uint64_t maxUploadIoMb = 2048;  // max_upload_io_mb: file bytes of running uploads
  uint32_t maxUploadReq = 10;    // max_upload_req: parallel uploads without a tight limit
  uint32_t tasksUp = 0;          // [user] tasks_up, 0 = automatic
  uint32_t speedLimitUp = 0;     // [user] speed_limit_up, KB/s
};

class EventQueue {
 public:
  using Queue = std::list<SyncEvent>;
  static constexpr size_t kEventsPerStep = 501;
  // Time an event waits after a cancellation of its earlier event, and while that one
  // cannot be cancelled yet.
  static constexpr uint32_t kCancelRestMs = 2500;
  static constexpr uint32_t kBlockedRetryMs = 10000;

  explicit EventQueue(IEventQueueHost& host) : host_(host) {}

  // Turns at most 501 monitor events into queue entries; the rest waits for the next step.
  size_t ProcessMonitorEvents(LocalChangeQueue& monitor);
  void AddEvent(const ChangeEvent& m);
  SyncEvent MakeEventFromMonitor(const ChangeEvent& m);
  SyncEvent MakeModEvent(const CloudNode& record);
  void RememberSyncedState(SyncEvent& e);

  // Office saves, cancellation of superseded work.
  bool OfficeModeMerge(const SyncEvent& n);
  bool OfficeMode2Merge(const SyncEvent& n);
  bool CancelEventsUnder(const SyncEvent& d);
  bool CancelEarlierSamePath(const SyncEvent& e, Queue::iterator earlier);
  bool HasPendingRename(const std::wstring& serverPath) const;

  // The engine moved a local file or folder aside itself (a conflict backup). When the folder
  // monitor reports that move, the backup is a new item to upload: sent as a rename, it
  // would rename the cloud's version of the path, which must keep it. A move the monitor
  // never reports is forgotten after kOwnMoveMs.
  void ExpectOwnMove(const std::wstring& fromLocal, const std::wstring& toLocal);
  static constexpr uint32_t kOwnMoveMs = 60000;

  // The event to run now, or Events().end().
  Queue::iterator PickNextEvent(const EventQueueSettings& settings);

  Queue& Events() { return events_; }
  // Every transfer and request was cancelled: a cancelled request gets no reply, so the
  // events whose request was in flight (folders to make; renames and deletes are never
  // cancelled in flight) are sent again. Uploads end through their own tasks.
  void ForgetCancelledRequests();
  uint32_t QueuedCount() const { return queuedCount_; }
  // The end of a sync run: the short rest applies again.
  void ResetQueuedCount() { queuedCount_ = 0; }
  uint32_t RunningCount() const { return runningCount_; }

  // Paths: the server path of a local path under the root ("" outside it), and back.
  std::wstring ServerPathOf(const std::wstring& local);
  std::wstring LocalPathOf(const std::wstring& serverPath);

 private:
  void Append(SyncEvent e);
  CloudNode ReadItem(const std::wstring& diskPath, const std::wstring& local);

  bool TakeOwnMove(const std::wstring& fromLocal, const std::wstring& toLocal);
  bool IsJournaledVersion(const SyncEvent& e, bool movedInFromCache);

  struct OwnMove {
    std::wstring from, to;  // local paths
    uint32_t tick = 0;
  };

  IEventQueueHost& host_;
  std::list<OwnMove> ownMoves_;
  Queue events_;
  uint32_t queuedCount_ = 0;
  uint32_t runningCount_ = 0;
};

// True when the path equals the folder or lies below it in whole segments, letter case aside.
bool IsServerPathUnder(const std::wstring& folder, const std::wstring& path);
// The parent folder of a server path ("" for a path without a separator).
std::wstring ServerParentOf(const std::wstring& serverPath);

}  // namespace skyapi
