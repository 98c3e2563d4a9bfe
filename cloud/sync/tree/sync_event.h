// The records of local changes: what the folder monitor reports (`MonitorEvent`, kept in the
// locked `MonitorBuffer` until the engine thread drains it) and what the engine queues
// (`SyncEvent`, the change-event queue of the engine object).
#pragma once
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "sync/tree/file_record.h"

namespace skysync {

enum MonitorEventType : int32_t { kEventAdd = 0, kEventModify = 1, kEventRename = 2, kEventDelete = 3 };
// "add", "mod", "ren", "del"; any other value "unknown".
const wchar_t* EventTypeName(int32_t type);

struct MonitorEvent {
  std::wstring path;        // full local path; for a rename the new path
  std::wstring secondPath;  // a rename's old full local path; empty otherwise
  int32_t type = kEventAdd;
};

// A queued change. An add is stored as a modify, so only 1, 2 and 3 occur; an event with a
// request id is running and no merge rule touches it.
struct SyncEvent {
  std::wstring path;              // full local path (a rename's new path)
  std::wstring secondServerPath;  // a rename or move: the server path of the old place
  int32_t type = kEventModify;
  uint32_t dueTick = 0;           // when the event was last touched; execution adds its delays
  int32_t execType = 0;           // chosen when the event is executed; 0 until then
  SyncFileRecord file;
  std::wstring text;              // spare text, copied with the event
  uint32_t requestId = 0;         // the running request or upload; 0 idle
  int32_t priority = 0;           // 1: the client asked for this path first
  uint32_t diskWaitSince = 0;     // tick since which the busy-disk rule holds the upload; 0: it does not

  bool IsRunning() const { return requestId != 0; }
};
using SyncEventQueue = std::list<SyncEvent>;

// The monitor's buffer: filled on the monitor's thread, drained on the engine thread.
class MonitorBuffer {
 public:
  void Push(MonitorEvent event);
  bool Pop(MonitorEvent& event);
  bool Peek(MonitorEvent& event) const;
  size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::list<MonitorEvent> events_;
};

}  // namespace skysync
