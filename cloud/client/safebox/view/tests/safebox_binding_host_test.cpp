// The safe-box windows' host over the engine binding: the service's pages it hands the
// browser, and what the user is told when the page for the browser cannot be written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "binding/service_pages.h"
#include "binding/zeroze_impl.h"
#include "binding_support.h"
#include "dialogs_test_support.h"
#include "fake_engine.h"
#include "foundation/ui_config.h"
#include "safebox/dlg_safebox.h"
#include "safebox/safebox_binding_host.h"
#include "safebox_test_support.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;
using skydesk::CSafeBoxChildOfCommonDlg;

// An engine whose service pages carry the sign-in, as the real engine's jump addresses do.
class JumpEngine : public desk::testing::FakeEngine {
 public:
  int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) override {
    skyapi::CopyText(buffer, chars, std::wstring(L"https://example.com/intf.php?method=User.loginJump&token=T0KEN&dest_addr=") + dest);
    return 1;
  }
};

// The host skydesk gives the safe-box windows, with its message boxes and web prompts
// answered here.
class RecordingHost : public skydesk::SafeBoxBindingHost {
 public:
  using SafeBoxBindingHost::SafeBoxBindingHost;
  int ShowMessage(HWND, const std::wstring& text, const std::wstring&, UINT) override {
    told.push_back(text);
    return IDOK;
  }
  bool AskWebPrompt(HWND, const std::wstring&, const std::wstring&) override { return false; }
  std::vector<std::wstring> told;
};

class SafeBoxPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("SUITE_RUNTIME_DIR")) runtimeBefore_ = before;
    setenv("SUITE_RUNTIME_DIR", win::WideToUtf8(temp.Path("run")).c_str(), 1);
    // The browser stand-in leaves a mark when it is started.
    opener_ = win::WideToUtf8(temp.Path("browser.sh"));
    std::ofstream(opener_) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    fs::permissions(opener_, fs::perms::owner_all);
    setenv("SUITE_OPEN_COMMAND", opener_.c_str(), 1);
    dlgtest::UseDefaultSkin();
    engine.dataDir = temp.Path("engine");
    ASSERT_TRUE(binding.InitWith(&engine, L""));
    manager.SetBinding(&safeBoxBinding);
    window = std::make_unique<skydesk::CDlgSafeBox>(nullptr, manager, &host, &config);
    ASSERT_NE(window->Create(nullptr, L"safebox", WS_POPUP, 0, 0, 0, 896, 460), nullptr);
    ShowWindow(window->GetHWND(), SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    if (window && window->GetHWND() != nullptr) DestroyWindow(window->GetHWND());
    window.reset();
    binding.Stop();
    unsetenv("SUITE_OPEN_COMMAND");
    if (runtimeBefore_) setenv("SUITE_RUNTIME_DIR", runtimeBefore_->c_str(), 1);
    else unsetenv("SUITE_RUNTIME_DIR");
  }

  desk::testing::TempFolder temp;
  const fs::path started = win::WideToUtf8(temp.Path("browser-started"));
  JumpEngine engine;
  desk::testing::TestHost bindingHost;
  desk::ZErozeimpl binding{&bindingHost};
  RecordingHost host{binding};
  safebox_test::FakeBinding safeBoxBinding;
  skydesk::CCloudSafeBoxMgr manager;
  CUIConfig config;
  std::unique_ptr<skydesk::CDlgSafeBox> window;

 private:
  std::optional<std::string> runtimeBefore_;
  fs::path opener_;
};

// "启用保险箱" on the welcome page opens the service's page through a page of the client's
// own; when that page cannot be written (a file stands where its folder goes) the user is
// told that, and no browser is started; with the folder free the same button starts it.
TEST_F(SafeBoxPagesTest, TheEnableButtonTellsWhenThePageForTheBrowserCannotBeWrittenAndStartsNoBrowser) {
  window->ShowPage(skydesk::SAFEBOX_PAGE_ENABLE);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return window->Page() == skydesk::SAFEBOX_PAGE_ENABLE; }));
  const fs::path pages = win::WideToUtf8(desk::ServicePageFolder());
  ASSERT_FALSE(pages.empty());
  std::ofstream(pages) << "in the way";

  dlgtest::Click(window->CommonPage(), CSafeBoxChildOfCommonDlg::kEnable);
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0], desk::kPageNotPreparedText);
  dlgtest::PumpOnce();
  EXPECT_FALSE(fs::exists(started)) << "a browser was started";

  fs::remove(pages);
  dlgtest::Click(window->CommonPage(), CSafeBoxChildOfCommonDlg::kEnable);
  EXPECT_TRUE(dlgtest::PumpUntil([&] { return fs::exists(started); })) << "no browser was started";
  EXPECT_EQ(host.told.size(), 1u);
}

}  // namespace
