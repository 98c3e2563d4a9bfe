// The engine's change queue: local changes (from the folder monitor and the interface's
// file operations) in arrival order, under a lock, with an event set on every append.
#pragma once
#include <cstdint>
#include <string>

#include "parts/event_queue.h"  // ChangeEvent, LocalChangeQueue, ChangeActionName

namespace skyapi {

// Logs the event and appends it to the queue.
void FeedChangeEvent(LocalChangeQueue& queue, const std::wstring& path, uint32_t action,
                     const std::wstring& other = std::wstring());

}  // namespace skyapi
