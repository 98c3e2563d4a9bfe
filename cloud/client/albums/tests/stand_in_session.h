// A model environment against the service stand-in over the real HTTP library: a signed-in
// account "60001", the manager on the stand-in's address, and recording sinks. The test
// calls Init itself.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "album_test_support.h"
#include "command_test_support.h"
#include "network_helpers.h"

namespace album_test {

class StandInAlbumSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    library = std::make_unique<commands_test::Library>(standIn.server);
    AlbumMgrSettings settings = photo_test::TestSettings(roots, CString(win::Utf8ToWide(standIn.server.hostPort()).c_str()));
    // The upload checksum signs the account: the manager's must be the one signed in.
    settings.accountId = CString(win::Utf8ToWide(standIn.client->qid).c_str());
    manager.Configure(settings);
    manager.AttachHttpLibrary(library->get());
    config = std::make_unique<CUIConfig>();
    GetPhotoAblumModel().SetEnvironment(TestEnvironment(roots, manager, *config, settings.accountId, toasts, log));
  }

  SuiteRoots roots;
  commands_test::SignedInStandIn standIn{"60001"};
  std::unique_ptr<commands_test::Library> library;
  CCloudCmdAlbumMgr manager;  // before the library goes
  std::unique_ptr<CUIConfig> config;
  std::vector<Toast> toasts;
  std::vector<std::string> log;
};

}  // namespace album_test
