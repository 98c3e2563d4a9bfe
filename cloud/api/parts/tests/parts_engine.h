// A whole engine with the transfer parts on the test thread: requests go to a recording
// HTTP library and are never answered, the clock is the manual one, and the sync folder
// lies in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "../../engine/tests/test_support.h"
#include "../../tests/fake_http.h"
#include "parts/transfer_parts.h"
#include "win/time.h"

namespace skyapi::testing {

template <typename Parts>
class PartsEngine : public ::testing::Test {
 protected:
  PartsEngine() : clock(100000) {}
  void SetUp() override {
    std::filesystem::create_directories(dir.Path("sync"));
    env.userName = L"u";
    settings.syncRoot = dir.Wide("sync");
    engine.Commands().AttachLibraries(&first, &second);
    engine.SetParts(&parts);
  }
  void TearDown() override { engine.Commands().AttachLibraries(nullptr, nullptr); }

  win::ManualClock clock;
  LogCapture log;
  TempDir dir;
  ApiEnvironment env;
  EngineSettings settings;
  FakeLibrary first, second;
  CLocalStoreMgr engine{env, settings};
  Parts parts{engine, settings};
};

}  // namespace skyapi::testing
