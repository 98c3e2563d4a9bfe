// The engine's change queue: local changes (from the folder monitor and the interface's
// file operations) in arrival order, under a lock, with an event set on every append.
#pragma once
#include <cstdint>
#include <string>

#include "engine/engine_queue.h"

namespace skyapi {

enum ChangeAction : uint32_t { kChangeAdd = 0, kChangeMod = 1, kChangeRename = 2, kChangeDelete = 3, kChangeNotFound = 4 };
const wchar_t* ChangeActionName(uint32_t action);

struct ChangeEvent {
  std::wstring path;
  std::wstring otherPath;  // the old path of a rename
  std::wstring extra;
  uint32_t action = 0;
};

class LocalChangeQueue : public EventList<ChangeEvent> {};

// Logs the event and appends it to the queue.
void FeedChangeEvent(LocalChangeQueue& queue, const std::wstring& path, uint32_t action,
                     const std::wstring& other = std::wstring());

}  // namespace skyapi
