// Shared pieces of the engine tests: a temporary folder and a capture of the engine log.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../../../engine/tests/temp_dir.h"
#include "engine/sync_log.h"
#include "win/text.h"

namespace skyapi::testing {

// Stops an engine's worker thread when it goes out of scope. A test that runs the worker
// declares it after the parts and the locals the worker's handlers use, so that an early
// return (a failed ASSERT) stops the worker before they are destroyed.
template <typename Engine>
class StopOnExit {
 public:
  explicit StopOnExit(Engine& engine) : engine_(engine) {}
  ~StopOnExit() { engine_.Stop(); }
  StopOnExit(const StopOnExit&) = delete;
  StopOnExit& operator=(const StopOnExit&) = delete;

 private:
  Engine& engine_;
};

// Sends the engine log to a plain UTF-8 file of a temporary folder for the test's life.
class LogCapture {
 public:
  LogCapture() {
    engine::SyncLog().Close();
    engine::SyncLog().Open(dir_.Wide("sync.log"), 0, false, false, false);
  }
  ~LogCapture() { engine::SyncLog().Close(); }
  std::wstring Text() const { return win::Utf8ToWide(TempDir::Read(dir_.Path("sync.log"))); }
  bool Has(const std::wstring& part) const { return Text().find(part) != std::wstring::npos; }
  size_t Count(const std::wstring& part) const {
    const std::wstring text = Text();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

 private:
  TempDir dir_;
};

}  // namespace skyapi::testing
