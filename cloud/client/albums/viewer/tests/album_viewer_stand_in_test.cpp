// The album picture viewer against the service stand-in over the real HTTP library: photos
// of the all-pictures space whose files the service does not have. The viewer asks for their
// thumbnails and the full-size picture, and a full-size download that fails says why.
#include <gtest/gtest.h>

#include <filesystem>

#include "albums_viewer/album_picture_view.h"
#include "stand_in_session.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "ui/message_box.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

class BoxViewer : public CDlgPictureViewEx {
 public:
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring& caption, const std::vector<std::wstring>&,
                            int) override {
    boxes.push_back(win::WideToUtf8(caption + L"|" + text));
    return IDOK;
  }
  void OpenFullPicture(const std::wstring& path) override { opened.push_back(win::WideToUtf8(path)); }
  std::vector<std::string> boxes, opened;
};

class AlbumViewerStandInTest : public StandInAlbumSession {
 protected:
  void SetUp() override {
    StandInAlbumSession::SetUp();
    if (HasFatalFailure()) return;
    EnsureUiTestApp();
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin((fs::path(build != nullptr ? build : ".") / "bin").wstring().c_str(), L"");
  }
  void TearDown() override {
    viewer.reset();
    GetPhotoAblumModel().RemoveNotify(&heard);
    GetPhotoAblumModel().Uninit();
    album_test::Pump();
  }
  std::unique_ptr<BoxViewer> viewer;
  RecordingListener heard;  // the model's notices, in order
};

}  // namespace

TEST_F(AlbumViewerStandInTest, AFullSizePictureTheServiceCannotGiveEndsTheWaitWithItsReason) {
  ASSERT_TRUE(standIn.server.AddAllPhotos("60001", 3));
  CPhotoAblumModel& model = GetPhotoAblumModel();
  model.Init();
  PhotoAblumEntry& all = model.GetStore()->AllPhotoEntry();
  ASSERT_TRUE(PumpUntil([&] { return all.Photos().size() == 3; }, 60000));
  std::vector<std::wstring> keys;
  for (const auto& photo : all.Photos()) keys.emplace_back(photo->nid.GetString());

  model.AddNotify(&heard);
  viewer = std::make_unique<BoxViewer>();
  viewer->SetAlbum(CString());
  viewer->SetPictureList(keys);
  viewer->SetCurrentPicture(keys[1]);
  ASSERT_NE(viewer->Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)),
            nullptr);
  EXPECT_EQ(win::WideToUtf8(viewer->CDlgPictureViewEx::GetCurrentPicture()), U8(all.FindPhoto(keys[1].c_str())->fname));
  // No thumbnail comes (the service has no file): the answer for the shown photo arrives
  // without one and no request is left out; the waiting picture stays, nothing breaks.
  const std::string answered = "thumb  " + win::WideToUtf8(keys[1]) + " " + win::WideToUtf8(viewer->LargeSize()) +
                               " kind=" + std::to_string(CDlgPictureViewEx::kLargeKind) + " code=";
  auto answerCame = [&] {
    for (const std::string& line : heard.lines)
      if (line.rfind(answered, 0) == 0) return true;
    return false;
  };
  CPhotoAblumController& controller = *model.GetController();
  ASSERT_TRUE(PumpUntil([&] {
    return answerCame() && controller.PendingThumbCountForTest(CDlgPictureViewEx::kLargeKind) == 0 &&
           controller.PendingThumbCountForTest(CDlgPictureViewEx::kStripKind) == 0 && viewer->IsLoaderIdle();
  }, 60000)) << ::testing::PrintToString(heard.lines);
  std::vector<CString> paths;
  model.GetPhotoThumbs(CString(), {CString(keys[1].c_str())}, paths, CString(viewer->LargeSize().c_str()),
                       CDlgPictureViewEx::kLargeKind);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(paths[0].IsEmpty()) << U8(paths[0]);
  EXPECT_EQ(controller.PendingThumbCountForTest(CDlgPictureViewEx::kLargeKind), 0u);  // known, not asked again
  EXPECT_EQ(viewer->GetShownBitmap(), nullptr);
  EXPECT_TRUE(IsWindow(viewer->GetHWND()));

  TNotifyUI click{};
  click.pSender = viewer->GetControl(CDlgPictureView::kViewFull);
  ASSERT_NE(click.pSender, nullptr);
  viewer->Notify(click);
  EXPECT_TRUE(viewer->opened.empty());
  ASSERT_EQ(viewer->boxes.size(), 1u);
  EXPECT_EQ(viewer->boxes[0].rfind("出错|无法查看原图。\n\n<c #ff0000>", 0), 0u) << viewer->boxes[0];
  EXPECT_NE(viewer->boxes[0], "出错|无法查看原图。\n\n<c #ff0000></c>");  // with the service's reason
}
