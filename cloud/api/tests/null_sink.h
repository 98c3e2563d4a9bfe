// An engine side that takes everything and keeps nothing.
#pragma once
#include "request/api_env.h"

namespace skyapi::testing {

class NullSink : public IEngineSink {
 public:
  uint32_t EngineThreadId() override { return 1; }
  void PostEngineMessage(uint32_t, uintptr_t, intptr_t) override {}
  void PostSyncError(int, int, const std::wstring&, const NetErrorInfo*) override {}
  void AddFinishedCommand(uint32_t) override {}
  void AddProgressSample(uint64_t, uint32_t, int, int) override {}
};

}  // namespace skyapi::testing
