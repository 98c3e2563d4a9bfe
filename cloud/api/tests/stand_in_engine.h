// A whole engine with its transfer parts, configured for an account of the cloud service
// stand-in, for tests and benchmarks. The caller sets the compare handler and whatever else
// before it starts the worker (StopOnExit after the things the worker's handlers use), then
// StartAndSignIn.
#pragma once
#include <filesystem>
#include <string>

#include "cloud_server_fixture.h"
#include "parts/transfer_parts.h"
#include "win/text.h"

namespace skyapi::testing {

// `Parts`: TransferParts or a test's class over it.
template <typename Parts = TransferParts>
struct StandInEngineOf {
  // `dir` holds the engine's data folder ("data") and sync folder ("sync").
  StandInEngineOf(const cloudservice::testing::CloudServer& server, const cloudservice::testing::AccountCookies& account,
                const std::filesystem::path& dir, const std::string& devId)
      : dir_(dir) {
    std::filesystem::create_directories(dir / "sync");
    env.devId = devId;
    env.userName = win::Utf8ToWide(account.qid);
    env.loginHost = win::Utf8ToWide(server.hostPort());
    env.dnsCross = 0;
    settings.loginText = account.LoginText();
    settings.dataRoot = (dir / "data").wstring();
    settings.user.SetUserPresent(true);
  }

  // Binds the HTTP library, starts the worker and signs in; false when the library is missing.
  bool StartAndSignIn() {
    engine.SetParts(&parts);
    if (!engine.Commands().Init()) return false;
    engine.StartEngine();
    // The sync folder is chosen after the engine started, as the client does.
    settings.syncRoot = (dir_ / "sync").wstring();
    engine.UserRequest(kRequestLogin);
    return true;
  }

  std::filesystem::path dir_;
  ApiEnvironment env;
  EngineSettings settings;
  CLocalStoreMgr engine{env, settings};
  Parts parts{engine, settings};
};

using StandInEngine = StandInEngineOf<>;

}  // namespace skyapi::testing
