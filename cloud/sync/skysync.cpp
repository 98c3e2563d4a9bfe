// The two exports of skysync.so. The client loads the library through the verified loader
// and passes the mode "2". Sync3Init makes the interface object (settings, log, request
// engine, file-status pipe) and starts the engine thread "sync"; Sync3Uninit stops the pipe
// server, then the engine thread, and waits for both.
#include <memory>
#include <mutex>

#include "sync/engine/engine.h"
#include "sync/front/sync_api.h"

namespace {

// The engine of the interface object the library handed out (one per load).
std::mutex g_engineLock;
std::unique_ptr<skysync::CLocalStoreMgr> g_engine;

}  // namespace

extern "C" __attribute__((visibility("default"))) skysync::ISync3* Sync3Init(const wchar_t* mode) {
  try {
    auto sync = std::make_unique<skysync::CSync>(mode ? mode : L"");
    std::lock_guard<std::mutex> hold(g_engineLock);
    if (!g_engine) {
      g_engine = std::make_unique<skysync::CLocalStoreMgr>();
      g_engine->Start();
    }
    return sync.release();
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) int Sync3Uninit(skysync::ISync3* sync) {
  if (!sync) return 0;
  auto* object = static_cast<skysync::CSync*>(sync);
  object->pipeServer_.reset();  // its threads read the engine's cache
  {
    std::lock_guard<std::mutex> hold(g_engineLock);
    if (g_engine) {
      g_engine->Stop();
      g_engine.reset();
    }
  }
  delete object;
  return 1;
}
