// The signed-in account's own picture: the file the login leaves becomes the main window's
// portrait once the window is up and shows in the head-image dialog, where another picture
// replaces it; a later file that is missing or no picture changes nothing.
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "head_image_test_support.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "win/text.h"

namespace desk {
namespace {

using headtest::PixelOf;

class AppPortraitTest : public AppTest {
 protected:
  void TearDown() override {
    win::SetFilePickerDriver(nullptr);
    AppTest::TearDown();
  }
  // A square picture of the test's folder: its top half `top`, its bottom half `bottom`.
  std::wstring WritePicture(const char* name, Qt::GlobalColor top = Qt::yellow, Qt::GlobalColor bottom = Qt::blue) {
    return headtest::WriteTwoColourPicture(temp.Path(name), top, bottom);
  }
  // Every portrait file handed to the main window has been taken (the pump that removes
  // one handles it).
  bool PortraitFilesTaken() {
    const HWND main = app->MainWindow()->GetHWND();
    return PumpUntil([&] {
      MSG m;
      return PeekMessageW(&m, main, WM_SET_PORTRAIT_FILE, WM_SET_PORTRAIT_FILE, PM_NOREMOVE) == FALSE;
    });
  }
  // A signed-in session as the session loop makes it: the login, the account stored, the
  // main window opened.
  void OpenSession(FakeLogin& login) {
    dlgtest::UseDefaultSkin();
    login.logined = true;
    app->SetLoginManager(&login);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    app->StoreLoginAccount();
    app->EnableMainWindow(true);
    ASSERT_TRUE(app->OpenMainWindow());
  }
  // The portrait the head-image button shows: the window's own picture, not the skin's.
  Gdiplus::Image* ShownPortrait() {
    auto* head = dynamic_cast<CUIButton*>(app->MainWindow()->GetControl(CTaveloDlg::kHeadImage));
    Gdiplus::Image* portrait = app->MainWindow()->Portrait();
    return head != nullptr && portrait != nullptr && head->GetImage().pImage == portrait ? portrait : nullptr;
  }
};

TEST_F(AppPortraitTest, TheLoginsPictureIsRememberedBecomesThePortraitAndTheDialogsPictureReplacesIt) {
  FakeLogin login;
  login.avatar = WritePicture("bob.png");
  ASSERT_NO_FATAL_FAILURE(OpenSession(login));
  ASSERT_TRUE(PumpUntil([&] { return ShownPortrait() != nullptr; }));
  Gdiplus::Image* portrait = ShownPortrait();
  EXPECT_EQ(PixelOf(portrait, 31, 8), qRgb(255, 255, 0)) << "top half";
  EXPECT_EQ(PixelOf(portrait, 31, 54), qRgb(0, 0, 255)) << "bottom half";
  EXPECT_EQ(std::wstring(app->Config().GetLastAvatarImgPath().GetString()), login.avatar);

  // The head-image dialog starts from it; another picture and OK replace it.
  headtest::PickerChooses(WritePicture("new.png", Qt::green, Qt::red));
  bool currentIsTheLogins = false;
  ASSERT_TRUE(headtest::ClickPortraitAnd(*app->MainWindow(), [&](CDlgModifyHeadImage& d) {
    Gdiplus::Image* current = headtest::ImageOf(d, CDlgModifyHeadImage::kCurrent);
    currentIsTheLogins = current != nullptr && PixelOf(current, 22, 5) == qRgb(255, 255, 0) &&
                         PixelOf(current, 22, 40) == qRgb(0, 0, 255);
    headtest::ClickIn(d, CDlgModifyHeadImage::kChoose);
    headtest::ClickIn(d, CDlgModifyHeadImage::kOk);
  })) << "the portrait's click opened no dialog";
  EXPECT_TRUE(currentIsTheLogins);
  ASSERT_NE(ShownPortrait(), nullptr);
  portrait = ShownPortrait();
  EXPECT_EQ(PixelOf(portrait, 31, 8), qRgb(0, 255, 0)) << "the new picture's top half";
  EXPECT_EQ(PixelOf(portrait, 31, 54), qRgb(255, 0, 0));

  // Files that give no picture leave it as it is.
  testing::WriteFile(temp.Path("broken.png"), "no picture here");
  for (const std::wstring& bad : {temp.Path("broken.png"), temp.Path("missing.png")}) {
    EXPECT_TRUE(app->SetPortraitFile(bad));
    ASSERT_TRUE(PortraitFilesTaken());
    ASSERT_EQ(ShownPortrait(), portrait) << win::WideToUtf8(bad);
  }
  EXPECT_FALSE(app->SetPortraitFile(L"")) << "nothing posted without a path";
}

// The sync folder's companion (skysync's account) is handed the picture the session shows:
// after a sign-in with the remembered credential, which goes around the login module, that is
// the picture remembered for the account.
TEST_F(AppPortraitTest, TheSyncFolderCompanionGetsThePictureTheSessionShows) {
  dlgtest::UseDefaultSkin();
  app->EnableMainWindow(true);
  app->Config().SetShowPictureBackupUI(0);
  FakeLogin login;
  login.avatar = WritePicture("remembered.png");
  const std::wstring remembered = login.avatar;
  app->SetLoginManager(&login);
  app->StoreLoginAccount();  // an earlier run's sign-in, remembered with its picture
  login.avatar.clear();      // this run's, with the remembered credential
  CPockleMgr::Instance().SetUserInfo(L"", L"", L"", L"", L"");
  login.onWindow = [&] {
    login.logined = true;
    SetEvent(app->ShowMainEvent());
    SetEvent(app->LoginDoneEvent());
    PostQuitMessage(0);  // the session ends once it has begun
  };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-companion";
  env.dataFolder = temp.Path("companion");
  EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
  EXPECT_EQ(app->SessionCount(), 1);
  EXPECT_EQ(std::wstring(app->Config().GetLastAvatarImgPath().GetString()), remembered);
  EXPECT_EQ(CPockleMgr::Instance().PicturePath(), remembered);
}

TEST_F(AppPortraitTest, WithoutAPictureFromTheLoginTheSkinsDefaultStays) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSession(login));
  ASSERT_TRUE(PortraitFilesTaken());
  EXPECT_EQ(app->MainWindow()->Portrait(), nullptr);
  auto* head = dynamic_cast<CUIButton*>(app->MainWindow()->GetControl(CTaveloDlg::kHeadImage));
  ASSERT_NE(head, nullptr);
  EXPECT_NE(head->GetImage().pImage, nullptr) << "the skin's portrait";
}

}  // namespace
}  // namespace desk
