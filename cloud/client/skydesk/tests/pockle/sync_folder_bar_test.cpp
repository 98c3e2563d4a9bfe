// skybar in the file manager, open on a mirror folder before anything names it, against the
// companion over the real skysync.so and skydesk's own cloud-bar window, in the order a
// session runs them: the window is made at the sign-in, skysync's readiness writes its folder
// list and the mirror's desktop.ini later. The bar must learn the account from those files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "bar/bar_object.h"
#include "bar/protocol.h"
#include "com/objbase.h"
#include "dialogs_test_support.h"
#include "filemanager/explorer_window.h"
#include "pockle_fixture.h"
#include "skydesk/cloud_bar.h"
#include "sync/interface.h"
#include "win/testing/recording.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

using pockletest::PockleTest;

class SyncFolderBar : public PockleTest {
 protected:
  void SetUp() override {
    PockleTest::SetUp();
    dlgtest::UseDefaultSkin();
    // skybar registered for this user (the test's own registry), as the installer does.
    const std::string bin = std::string(std::getenv("SUITE_BINARY_DIR")) + "/bin/";
    const int status = std::system((bin + "regsvr32 /s /n /i:user " + bin + "skybar.so >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The newcomer's setup made the mirror and the file manager is open on it, before skydesk
    // has written anything that names the account.
    mirror = box / "docs";
    fs::create_directories(mirror);
    ASSERT_TRUE(window.Open(win::Utf8ToWide(mirror.string()), 720, 360, false));
    Pump();
    bar = FindWindowW(bar::kBarWindowClass, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Band(), nullptr) << "nothing names the folder yet: no bar line";
  }
  void TearDown() override {
    window.Close();
    companion.StopSync(false);
    companion.UseCloudBarWindow(nullptr);
    CoFreeUnusedLibraries();
    CoUninitialize();
    PockleTest::TearDown();
  }

  void Pump() {
    for (int i = 0; i < 20; ++i) win::testing::PumpQueued();
  }
  HWND Band() const { return FindWindowExW(window.ViewHost(), nullptr, L"SkybarTopBand", nullptr); }

  // A session's sign-in up to skysync's readiness: its cloud-bar window first (the bar's
  // watch sees it on its next tick, before any file is written), then skysync signs in and
  // reports 101, and the companion dresses the mirror.
  void SignIn(CZizudOduWnd& cloudBar, const std::wstring& qid, const std::wstring& name) {
    companion.UseCloudBarWindow(&cloudBar);
    ASSERT_TRUE(cloudBar.Create());
    Pump();
    SendMessageW(bar, WM_TIMER, bar::kClientWatchTimer, 0);
    Pump();
    companion.SetUserInfo(name, qid, name, L"Q=1;T=2;", L"");
    ASSERT_TRUE(companion.LoginSyncEngine({L"/disk/docs"}, win::Utf8ToWide(box.string())));
    std::thread([&] { CPockleMgr::SyncCallback(&companion, skysync::SYNCCB_USER_DETAIL_FAILED, 0, nullptr); }).join();
    recorder.Pump();
    ASSERT_TRUE(recorder.Has(WM_POCKLE_ENGINE_READY, 0));
    companion.OnSyncEngineReady();
    Pump();
  }

  win::ManualClock clock{1000000};
  fs::path mirror;
  filemanager::ExplorerWindow window;
  HWND bar = nullptr;
};

// First sign-in, then a switch to another account over the same mirror: each time the bar
// above the folder docks the signed-in account's strip once its files are written, and the
// strip of the account that left goes with its session.
TEST_F(SyncFolderBar, ABarOpenOnTheMirrorDocksTheAccountOnceSkysyncsFilesAreWritten) {
  auto first = std::make_unique<CZizudOduWnd>([] { return std::wstring(L"u10001"); });
  SignIn(*first, L"u10001", L"alice");
  const std::vector<HWND> strips = first->DialogsOf(L"U10001");
  ASSERT_EQ(strips.size(), 1u) << "the open bar learnt the account and asked for its strip";
  ASSERT_NE(Band(), nullptr);
  EXPECT_EQ(GetParent(strips[0]), Band());

  // Ready once more (skysync stopped and started again, as the sync hours do): the bar keeps
  // the one strip skydesk names again, no second one over it.
  companion.StopSync(false);
  EXPECT_FALSE(IsWindow(strips[0])) << "the strip goes with skysync's stop";
  ASSERT_TRUE(companion.LoginSyncEngine({L"/disk/docs"}, win::Utf8ToWide(box.string())));
  companion.OnSyncEngineReady();
  Pump();
  ASSERT_EQ(first->DialogsOf(L"U10001").size(), 1u);

  // Signed out, then another account in: the old strip is gone and the new account's docks.
  companion.StopSync(false);
  companion.UseCloudBarWindow(nullptr);
  first.reset();
  Pump();
  CZizudOduWnd second([] { return std::wstring(L"u20002"); });
  SignIn(second, L"u20002", L"bob");
  const std::vector<HWND> now = second.DialogsOf(L"U20002");
  ASSERT_EQ(now.size(), 1u) << "the bar learnt the account signed in now";
  ASSERT_NE(Band(), nullptr);
  EXPECT_EQ(GetParent(now[0]), Band());
  EXPECT_EQ(FindWindowW(kCloudBarWindowClass, nullptr), second.Window());
  // The session's end: the companion lets go of the window before it goes.
  companion.StopSync(false);
  companion.UseCloudBarWindow(nullptr);
  EXPECT_FALSE(IsWindow(now[0]));
}

}  // namespace
}  // namespace desk
