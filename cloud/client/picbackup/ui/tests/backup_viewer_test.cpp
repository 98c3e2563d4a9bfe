// The picture backup viewer over a real manager and scanned pictures: the preview size by
// screen width, the date and path of a key (and of a key the manager no longer knows), the
// full picture of a file that was deleted after the scan, the strip thumbnails from the
// thumbnail maker, and the runner the file list view opens it with.
#include "picbackup_ui/backup_viewer.h"

#include <filesystem>

#include "manager_test_support.h"
#include "ui_test_support.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup::MakePictureKey;
using picbackup_test::Jpeg;
using picbackup_test::Wide;
using picbackup_test::WriteJpeg;
using picbackup_ui_test::PumpUntil;
namespace fs = std::filesystem;

namespace {

// Runs the viewer over a real manager that has scanned two JPEG files, and overrides the two steps
// that would reach outside the test: the message box is noted and answered with 1, and the path of
// a full picture is noted instead of opened. The viewer is given picture keys and needs the
// manager to turn them into paths and dates, so the files are written and scanned before the keys
// are made. Thumbnails come later through the message loop, which is why the tests wait for them.
class RecordingViewer : public CDlgPictureBackupView {
 public:
  using CDlgPictureBackupView::CDlgPictureBackupView;
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring& caption, const std::vector<std::wstring>&,
                            int type) override {
    boxes.push_back(caption + L"|" + text);
    boxType = type;
    return 1;  // IDOK
  }
  void OpenFullPicture(const std::wstring& path) override { opened.push_back(path); }
  std::vector<std::wstring> boxes, opened;
  int boxType = 0;
};

class PictureBackupViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picbackup_ui_test::UseDefaultSkin();
    WriteJpeg(bench / "data/trip/a.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/trip/b.jpg", Jpeg(600, 600));
    // An ASSERT inside a helper returns from that helper only; this wrapper stops SetUp as well.
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    ASSERT_NO_FATAL_FAILURE(bench.Scan());
    a = MakePictureKey(Wide(bench / "data/trip/a.jpg"));
    b = MakePictureKey(Wide(bench / "data/trip/b.jpg"));
    // Shows that MakePictureKey and the scan agree on the key. Otherwise the tests would run
    // through the unknown-key cases without noticing.
    ASSERT_TRUE(bench.manager->IsPictureKnown(a));
  }
  picbackup_test::Bench bench;
  std::wstring a, b;
};

// 1280 is the last screen width that gets the smaller preview; one pixel more switches to the
// larger one.
TEST_F(PictureBackupViewerTest, ThePreviewSizeFollowsTheScreenWidth) {
  EXPECT_STREQ(CDlgPictureBackupView::PreviewSizeFor(1280), L"800_600");
  EXPECT_STREQ(CDlgPictureBackupView::PreviewSizeFor(1281), L"1280_1280");
}

TEST_F(PictureBackupViewerTest, KeysGiveTheirPathAndDateAndAnUnknownKeyGivesItself) {
  RecordingViewer viewer(*bench.manager, nullptr);
  viewer.SetPictureList({a, b, L"gone"});
  viewer.SetCurrentPicture(b);
  EXPECT_EQ(viewer.GetCurrentPicture(), Wide(bench / "data/trip/b.jpg"));
  // The qualified call reaches the base class, which holds the key, while the override above turns
  // it into a path.
  EXPECT_EQ(viewer.CDlgPictureView::GetCurrentPicture(), b) << "the list view reads the key back";
  picbackup::PIC_INFO info;
  ASSERT_TRUE(bench.manager->GetPictureInfo(b, info));
  const std::time_t t = info.created;
  std::tm local{};
  // The date is expected in local time. tm_year counts from 1900 and tm_mon from 0, so 124 and 0
  // print as 2024/01.
  localtime_r(&t, &local);
  wchar_t expected[32];
  std::swprintf(expected, 32, L"%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  EXPECT_EQ(viewer.DateTextOf(b), expected);
  EXPECT_EQ(viewer.DateTextOf(L"gone"), L"");
  viewer.SetCurrentPicture(L"gone");
  EXPECT_EQ(viewer.GetCurrentPicture(), L"gone");
}

TEST_F(PictureBackupViewerTest, AFullPictureDeletedAfterTheScanSaysSoAndAPresentOneOpens) {
  RecordingViewer viewer(*bench.manager, nullptr);
  viewer.SetPictureList({a, b});
  viewer.SetCurrentPicture(a);
  viewer.ViewFullPicture();
  ASSERT_EQ(viewer.opened.size(), 1u);
  EXPECT_EQ(viewer.opened[0], Wide(bench / "data/trip/a.jpg"));
  EXPECT_TRUE(viewer.boxes.empty());

  // The manager still knows the key after this, so only a look at the disk when the picture is
  // viewed can find it gone.
  fs::remove(bench / "data/trip/b.jpg");
  viewer.SetCurrentPicture(b);
  viewer.ViewFullPicture();
  EXPECT_EQ(viewer.opened.size(), 1u);
  ASSERT_EQ(viewer.boxes.size(), 1u);
  EXPECT_EQ(viewer.boxes[0], L"出错|无法查看原图。\n\n<c #ff0000>照片已被删除</c>");
  EXPECT_EQ(viewer.boxType, MB_ICONHAND);
  viewer.SetCurrentPicture(L"unknown");
  viewer.ViewFullPicture();
  EXPECT_EQ(viewer.boxes.size(), 2u) << "a key the manager does not know is a deleted picture too";
}

TEST_F(PictureBackupViewerTest, StripThumbnailsComeFromTheThumbnailMaker) {
  RecordingViewer viewer(*bench.manager, nullptr);
  viewer.SetPictureList({a, b});
  viewer.AttachPreviewSource();
  // The first request returns null and sets the making off; asking again while messages run
  // finally yields the image.
  EXPECT_EQ(viewer.GetThumbImage(a), nullptr) << "asked for, not made yet";
  EXPECT_TRUE(PumpUntil([&] { return viewer.GetThumbImage(a) != nullptr; }));
  // Detached while the viewer still exists, as it leaves scope right after.
  viewer.DetachPreviewSource();
}

PICTURE_F(PictureBackupViewerTest, PictureWhenAsked) {
  if (picbackup_ui_test::ShotsFolder() == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  picbackup_ui_test::RecordingParent owner;
  CDlgPictureBackupView* shown = nullptr;
  bool shot = false;
  // Once the viewer shows, with its picture and the strip's thumbnails, a picture of it, then
  // it closes.
  owner.onMessage = [&](const picbackup_ui_test::RecordingParent::Posted&) {
    const HWND viewer = CDlgPictureView::FindPictureViewWindow();
    if (viewer == nullptr) {
      PostMessageW(owner.hwnd, WM_USER + 7, 0, 0);
      return;
    }
    auto loaded = [&] {
      // The window can be found before the callback has handed over the viewer, hence the null
      // check first.
      return shown != nullptr && shown->GetShownBitmap() != nullptr && shown->IsLoaderIdle() &&
             shown->GetThumbImage(a) != nullptr && shown->GetThumbImage(b) != nullptr;
    };
    picbackup_ui_test::SaveShot(viewer, "backup_viewer.png", loaded);
    shot = !::testing::Test::HasFatalFailure();
    // Closing the viewer is what lets the runner below return.
    PostMessageW(viewer, WM_CLOSE, 0, 0);
  };
  // Posted before the runner starts, because the runner keeps control until the viewer closes.
  PostMessageW(owner.hwnd, WM_USER + 7, 0, 0);
  auto opened = [&](CDlgPictureBackupView& viewer) { shown = &viewer; };
  const CString last = MakePictureBackupViewerRunner(*bench.manager, opened)(
      owner.hwnd, {CString(a.c_str()), CString(b.c_str())}, CString(b.c_str()));
  owner.onMessage = nullptr;
  EXPECT_TRUE(shot);
  // The runner returns the key that was current at closing, here still the one it was opened with.
  EXPECT_EQ(std::wstring(last.GetString()), b);
}

}  // namespace
