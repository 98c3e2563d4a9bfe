#include "front/change_queue.h"

#include "engine/sync_log.h"

namespace skyapi {

void FeedChangeEvent(LocalChangeQueue& queue, const std::wstring& path, uint32_t action, const std::wstring& other) {
  // Paths here are the file system's own names: there are no short forms to expand.
  if (action == kChangeRename)
    engine::WriteSyncLog(7, L"[FILEMON] (%s) %s ----> %s\r\n", ChangeActionName(action), other, path);
  else
    engine::WriteSyncLog(7, L"[FILEMON] (%s) %s\r\n", ChangeActionName(action), path);
  queue.Push(ChangeEvent{path, other, std::wstring(), action});
}

}  // namespace skyapi
