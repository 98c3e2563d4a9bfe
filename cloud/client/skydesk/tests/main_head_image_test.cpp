// The main window's portrait: a click opens the head-image dialog over the window with the
// portrait as it is; a picture chosen there and OK become the portrait, Cancel leaves it,
// and a file that is no picture is refused with a message.
#include <gtest/gtest.h>

#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <string>

#include "binding_support.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "head_image_test_support.h"
#include "scripted_main_host.h"
#include "skydesk/dlg_modify_head_image.h"
#include "skydesk/main_dlg.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/filepick.h"
#include "win/testing/pictures.h"
#include "win/text.h"

namespace desk {
namespace {

using headtest::ClickIn;
using headtest::ImageOf;
using headtest::PickerChooses;
using headtest::PixelOf;

// Drives the main window's portrait button and the modal dialog it opens, with a scripted file
// picker in place of the real one. SetUp builds a signed-in main window on the shared default skin
// and remembers the image its button starts with. Each test hands an action to ClickPortraitAnd,
// which runs while the dialog is open; values noted there are mostly checked after it returns. The
// outcome is read from three places: the button's image, the window's Portrait() and the messages
// the scripted host recorded.
class MainHeadImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument replaces a value already in the environment. TearDown does not restore the
    // variables, so each test points them at its own folder again before it makes a window.
    setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
    setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("pictures")));
    EnsureUiTestApp();
    StartupGdiplus();
    // The skin has to be in place before the main window is created, and TearDown takes it away
    // only once that window is gone.
    CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
    // With a user set, a click on the portrait leads to the dialog; the first test also checks
    // that the login was not shown.
    host.config.SetUser(L"10001");
    dlg = std::make_unique<CTaveloDlg>(&host);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(dlg->CreateMainWindow());
    dlg->ShowMainWindow();
    // Borrowed from the button, and used by the tests only to compare addresses, never to read
    // pixels.
    defaultPortrait = HeadButton().GetImage().pImage;
  }
  void TearDown() override {
    win::SetFilePickerDriver(nullptr);
    dlg.reset();
    CComSkinDialog::SetSkin(nullptr);
  }
  // Looked up anew on each call, so a test sees the image the button holds at that moment.
  CUIButton& HeadButton() { return *dynamic_cast<CUIButton*>(dlg->GetControl(CTaveloDlg::kHeadImage)); }
  // A picture file of the test's folder: 300 x 200, its middle square red, blue and green
  // bands left and right of it.
  std::wstring WritePicture(const char* name, const char* format) {
    // The middle square is x 50 to 249, all red. A picture squeezed whole into 62 pixels would
    // instead show blue at x = 1 (about 5 of 300) and green at x = 60 (about 290), so red near
    // both edges proves the crop.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 50, 200, Qt::blue);
    painter.fillRect(250, 0, 50, 200, Qt::green);
    painter.end();
    const std::wstring path = temp.Path("pictures/") + win::Utf8ToWide(name);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(picture.save(QString::fromStdWString(path), format));
    return path;
  }
  std::wstring WriteFile(const char* name, const std::string& bytes) {
    const std::wstring path = temp.Path("pictures/") + win::Utf8ToWide(name);
    testing::WriteFile(path, bytes);
    return path;
  }
  bool ClickPortraitAnd(std::function<void(CDlgModifyHeadImage&)> act) {
    return headtest::ClickPortraitAnd(*dlg, std::move(act));
  }

  testing::TempFolder temp;
  ScriptedHost host;
  // Declared after host, whose address it keeps, so it is destroyed first even without the reset
  // in TearDown.
  std::unique_ptr<CTaveloDlg> dlg;
  Gdiplus::Image* defaultPortrait = nullptr;
};

TEST_F(MainHeadImageTest, AChosenPictureAndOkBecomeThePortrait) {
  ASSERT_NE(defaultPortrait, nullptr) << "the skin's portrait.png";
  PickerChooses(WritePicture("me.png", "PNG"));
  // Each flag starts at the value that fails its check, so an action that never ran cannot pass.
  struct Seen {
    bool disabledOwner = false, okBefore = true, currentShown = false, previewRed = false;
  } seen;
  ASSERT_TRUE(ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
    seen.disabledOwner = !IsWindowEnabled(dlg->GetHWND());
    // The portrait as it is, at 45 pixels.
    Gdiplus::Image* current = ImageOf(d, CDlgModifyHeadImage::kCurrent);
    seen.currentShown = current != nullptr && current->GetWidth() == 45 && current->GetHeight() == 45;
    seen.okBefore = d.GetControl(CDlgModifyHeadImage::kOk)->IsEnabled();
    ClickIn(d, CDlgModifyHeadImage::kChoose);
    Gdiplus::Image* preview = ImageOf(d, CDlgModifyHeadImage::kPreview);
    // A different image object than the current one shows that the preview was replaced, and red
    // near its corner that it holds the cropped square.
    seen.previewRed = preview != nullptr && preview != current && PixelOf(preview, 2, 2) == qRgb(255, 0, 0);
    ClickIn(d, CDlgModifyHeadImage::kOk);
  })) << "the portrait's click opened no dialog";
  EXPECT_TRUE(seen.disabledOwner) << "the dialog is modal over the main window";
  EXPECT_TRUE(seen.currentShown);
  EXPECT_FALSE(seen.okBefore) << "nothing chosen yet";
  EXPECT_TRUE(seen.previewRed);
  EXPECT_EQ(host.loginShown, 0) << "signed in, the portrait leaves the login alone";
  EXPECT_TRUE(host.messages.empty());

  // The button shows the picture's middle square at the image area's size.
  Gdiplus::Image* shown = HeadButton().GetImage().pImage;
  // Fatal, since the lines below read the image's size and pixels.
  ASSERT_NE(shown, defaultPortrait);
  ASSERT_EQ(shown, dlg->Portrait());
  EXPECT_EQ(shown->GetWidth(), 62u);
  EXPECT_EQ(shown->GetHeight(), 62u);
  for (const POINT at : {POINT{1, 1}, POINT{31, 31}, POINT{60, 60}}) EXPECT_EQ(PixelOf(shown, at.x, at.y), qRgb(255, 0, 0));

  // The next dialog starts from the new portrait.
  ASSERT_TRUE(ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
    Gdiplus::Image* current = ImageOf(d, CDlgModifyHeadImage::kCurrent);
    // Pixel 22 is the centre of a 45 pixel side (0 to 44).
    seen.currentShown = current != nullptr && PixelOf(current, 22, 22) == qRgb(255, 0, 0);
    ClickIn(d, CDlgModifyHeadImage::kCancel);
  }));
  EXPECT_TRUE(seen.currentShown);
  EXPECT_EQ(HeadButton().GetImage().pImage, shown);
}

TEST_F(MainHeadImageTest, CancelEscAndTheCloseButtonLeaveThePortraitAsItWas) {
  PickerChooses(WritePicture("me.jpg", "JPG"));
  struct Way {
    const char* what;
    std::function<void(CDlgModifyHeadImage&)> close;
  } ways[] = {
      {"cancel", [](CDlgModifyHeadImage& d) { ClickIn(d, CDlgModifyHeadImage::kCancel); }},
      {"esc", [](CDlgModifyHeadImage& d) { dlgtest::PressKeyThroughLoop(d.GetHWND(), Qt::Key_Escape); }},
      {"close button", [](CDlgModifyHeadImage& d) { ClickIn(d, CComSkinDialog::kFrameClose); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Neither IDCANCEL nor another dialog result, so the check fails unless GetResult was really
    // read.
    int result = -1;
    bool chosen = false, closed = false;
    ASSERT_TRUE(ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
      ClickIn(d, CDlgModifyHeadImage::kChoose);
      // An enabled OK proves there was a picture to throw away; otherwise leaving the portrait
      // alone would show nothing.
      chosen = d.GetControl(CDlgModifyHeadImage::kOk)->IsEnabled();
      way.close(d);
      // The window may go only after more messages are handled. The dialog object outlives it
      // here, so its result can still be read.
      closed = dlgtest::PumpUntil([&] { return !IsWindow(d.GetHWND()); }, std::chrono::seconds(5));
      result = d.GetResult();
    }));
    EXPECT_TRUE(chosen) << "the picture was taken in the dialog";
    EXPECT_TRUE(closed) << "the dialog stayed open";
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(HeadButton().GetImage().pImage, defaultPortrait);
    // Portrait() is null while the button shows the skin's image; it gives only a picture taken
    // through OK.
    EXPECT_EQ(dlg->Portrait(), nullptr);
  }
}

TEST_F(MainHeadImageTest, AFileThatIsNoPictureIsRefusedWithAMessageAndChangesNothing) {
  // The cut picture passes its length because the literal contains zero bytes, which would end a
  // plain C string early: 8 signature bytes, 4 of chunk length and 4 of chunk name make 16.
  struct Bad {
    const char* what;
    std::wstring path;
  } bad[] = {
      {"text named .png", WriteFile("notes.png", "these are notes, not a picture\n")},
      {"empty file", WriteFile("empty.jpg", "")},
      {"cut picture", WriteFile("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    // The host outlives each round, so without this the count of one message would fail from the
    // second file on.
    host.messages.clear();
    PickerChooses(b.path);
    bool okEnabled = true, open = false;
    // Kept past the dialog's life for comparison only; they must not be dereferenced after the
    // action returns.
    Gdiplus::Image* preview = nullptr;
    Gdiplus::Image* current = nullptr;
    ASSERT_TRUE(ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
      ClickIn(d, CDlgModifyHeadImage::kChoose);
      okEnabled = d.GetControl(CDlgModifyHeadImage::kOk)->IsEnabled();
      preview = ImageOf(d, CDlgModifyHeadImage::kPreview);
      current = ImageOf(d, CDlgModifyHeadImage::kCurrent);
      // Enter takes nothing: the dialog stays until the user cancels.
      dlgtest::PressKeyThroughLoop(d.GetHWND(), Qt::Key_Return, QStringLiteral("\r"));
      open = IsWindow(d.GetHWND()) && IsWindowVisible(d.GetHWND());
      ClickIn(d, CDlgModifyHeadImage::kCancel);
    }));
    // Fatal, because the next lines index the first message.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, CDlgModifyHeadImage::kNotAPicture);
    EXPECT_EQ(host.messages[0].caption, L"修改头像");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(preview, current) << "the preview still shows the portrait as it is";
    EXPECT_TRUE(open);
    EXPECT_EQ(HeadButton().GetImage().pImage, defaultPortrait);
    EXPECT_EQ(dlg->Portrait(), nullptr);
  }
}

// A refused file leaves a picture chosen before it in place; OK takes that one.
TEST_F(MainHeadImageTest, AfterARefusedFileThePictureChosenBeforeStillGoesIn) {
  const std::wstring good = WritePicture("me.bmp", "BMP");
  const std::wstring broken = WriteFile("broken.gif", "GIF89a");
  ASSERT_TRUE(ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
    // The picker's answer is swapped between the two clicks inside one dialog, so both choices
    // meet the same dialog state.
    PickerChooses(good);
    ClickIn(d, CDlgModifyHeadImage::kChoose);
    PickerChooses(broken);
    ClickIn(d, CDlgModifyHeadImage::kChoose);
    ClickIn(d, CDlgModifyHeadImage::kOk);
  }));
  // One message for two choices: the good file raised none.
  EXPECT_EQ(host.messages.size(), 1u);
  ASSERT_NE(dlg->Portrait(), nullptr);
  EXPECT_EQ(HeadButton().GetImage().pImage, dlg->Portrait());
  EXPECT_EQ(PixelOf(dlg->Portrait(), 31, 31), qRgb(255, 0, 0));
}

PICTURE_F(MainHeadImageTest, PictureWhenAsked) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  PickerChooses(WritePicture("me.png", "PNG"));
  ClickPortraitAnd([&](CDlgModifyHeadImage& d) {
    ClickIn(d, CDlgModifyHeadImage::kChoose);
    // Lets pending messages, such as paints, be handled before the surface is saved.
    dlgtest::PumpOnce();
    win::SurfaceOf(d.GetHWND()).save(QString::fromUtf8((std::string(folder) + "/head_image.png").c_str()), "PNG");
    // OK rather than Cancel, so that the second shot shows the main window with the new portrait.
    ClickIn(d, CDlgModifyHeadImage::kOk);
  });
  dlgtest::PumpOnce();
  win::SurfaceOf(dlg->GetHWND()).save(QString::fromUtf8((std::string(folder) + "/main_portrait.png").c_str()), "PNG");
}

}  // namespace
}  // namespace desk
