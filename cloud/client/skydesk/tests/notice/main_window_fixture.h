// What the main window's tests over the scripted application share: the default skin, the
// user's folders of the test, the scripted host and the window it opens.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "scripted_main_host.h"
#include "skydesk/main_dlg.h"
#include "suite_roots.h"
#include "ui_test_support.h"

namespace desk {

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(getenv("SUITE_DATA_HOME")) / "VexaCloudUI");
    EnsureUiTestApp();
    StartupGdiplus();
    CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
    host.config.SetUser(L"10001");
  }
  void TearDown() override {
    dlg.reset();
    CComSkinDialog::SetSkin(nullptr);
  }
  // A new window over the host (the one before goes).
  CTaveloDlg& Open() {
    dlg = std::make_unique<CTaveloDlg>(&host);
    EXPECT_TRUE(dlg->CreateMainWindow());
    return *dlg;
  }

  SuiteRoots roots;
  ScriptedHost host;
  std::unique_ptr<CTaveloDlg> dlg;
};

}  // namespace desk
