// The engine handled on the test's own thread: what a test undoes when it ends.
#pragma once
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "win/message.h"

namespace skysync::testing {

// Stops the folder monitor, unbinds the request engine, detaches the thread from the engine
// and frees the records still queued to it; the sync log is closed.
inline void EndEngineOnThisThread(CLocalStoreMgr& engine) {
  engine.FolderMonitor().StopWatching();
  CommandManager().Unbind();
  Engine().threadId = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) CLocalStoreMgr::FreeRecord(msg);
  engine::SyncLog().Close();
}

}  // namespace skysync::testing
