// The picture viewer in group and safe-box mode: previews, downloads and the delete texts go
// through the group or safe-box manager (over a recording engine binding), and the share
// button is not offered.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>

#include "groups/group_manager.h"
#include "safebox/safebox_manager.h"
#include "viewer/picture_view.h"
#include "viewer_test_support.h"
#include "win/text.h"
#include "ui/message_box.h"

namespace {

namespace fs = std::filesystem;
using viewer_test::PumpUntil;

// What the group manager hands to the engine, written down.
class RecordingGroupEngine : public skydesk::IGroupEngineBinding {
 public:
  explicit RecordingGroupEngine(std::wstring root) : root_(std::move(root)) {}
  std::wstring GetDiskRoot() override { return root_; }
  void AddObserver(void*) override {}
  void RemoveObserver(void*) override {}
  std::wstring ToCloudPath(const std::wstring& localPath) override { return localPath; }
  void SetThumbSize(const std::wstring& sizeText) override { thumbSize = sizeText; }
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& added) override {
    for (const auto& item : added) thumbTargets.push_back(item.target);
  }
  void GroupAddDownload(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void GroupQueueUpload(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void GroupCancelUpload(const std::wstring&, const std::wstring&) override {}
  void GroupCancelDownload(const std::wstring&, const std::wstring&, int) override {}
  int GetFolderFlag(const std::wstring&) override { return 0; }

  std::wstring thumbSize;
  std::vector<std::wstring> thumbTargets;

 private:
  std::wstring root_;
};

// Answers its boxes itself (they would wait for a person).
class GroupViewer : public CDlgPictureView {
 public:
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>&,
                            int) override {
    boxes.push_back(text);
    return IDOK;
  }
  std::vector<std::wstring> boxes;
};

// Opens the viewer on the first of the pictures: no share button, and the manager was asked
// for the first picture's preview at the preview size.
void OpenAtFirst(GroupViewer& viewer, const std::vector<std::wstring>& paths, const std::wstring& thumbSize,
                 const std::vector<std::wstring>& thumbTargets) {
  viewer.SetPictureList(paths);
  viewer.SetCurrentPicture(paths[0]);
  ASSERT_NE(viewer.Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600), nullptr);
  EXPECT_EQ(viewer.GetControl(CDlgPictureView::kShare), nullptr);
  EXPECT_EQ(thumbSize, L"800_600");
  ASSERT_FALSE(thumbTargets.empty());
  EXPECT_EQ(thumbTargets.front(), paths[0]);
}

std::string DeleteFailure(GroupViewer& viewer) {
  std::wstring caption, question, failure;
  viewer.GetDeleteTexts(false, 0, caption, question, failure);
  return win::WideToUtf8(failure);
}

TEST(PictureViewGroupMode, PreviewsAndDownloadsGoThroughTheGroupManagerWithoutAShareButton) {
  viewer_test::LoadDefaultSkin();
  const fs::path dir = fs::temp_directory_path() / ("picture_view_group_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  RecordingGroupEngine engine(dir.wstring());
  UiTestHost owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  skydesk::CCloudCmdGroup groups;
  ASSERT_EQ(groups.SetOwner(owner.GetHWND(), &engine), 1);

  // The group's cache: the folder (its previews already listed) and five pictures in it.
  skydesk::CloudFileInfo folder;
  folder.path = L"/pics", folder.name = L"pics", folder.folder = true;
  folder.texts[L"800_600"] = L"";
  groups.UpdateFolderCache(skydesk::GroupFolderRequest{.gid = L"g1", .path = L"/"}, {folder});
  std::vector<skydesk::CloudFileInfo> files;
  std::vector<std::wstring> paths;
  for (int i = 0; i < 5; ++i) {
    skydesk::CloudFileInfo f;
    f.path = L"/pics/p" + std::to_wstring(i) + L".jpg", f.name = L"p" + std::to_wstring(i) + L".jpg", f.size = 100;
    f.texts[L"800_600"] = L"http://thumbs.example/p" + std::to_wstring(i);
    files.push_back(f);
    paths.push_back(groups.GetGroupLocalPath(L"g1", f.path));
    ASSERT_FALSE(paths.back().empty());
  }
  groups.UpdateFolderCache(skydesk::GroupFolderRequest{.gid = L"g1", .path = L"/pics"}, files);

  GroupViewer viewer;
  viewer.SetGroupId(L"g1");
  viewer.SetGroupManager(&groups);
  // The shown picture's preview, by the group manager, at the preview size.
  OpenAtFirst(viewer, paths, engine.thumbSize, engine.thumbTargets);
  if (::testing::Test::HasFatalFailure()) return;
  fs::create_directories(fs::path(paths[0]).parent_path());

  // The engine stores the preview at the picture's own path and reports it.
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(QColor(30, 160, 90));
  ASSERT_TRUE(image.save(QString::fromStdWString(paths[0] + L".preview.png"), "PNG"));
  viewer.OnThumbnailReady(paths[0], paths[0] + L".preview.png");
  ASSERT_TRUE(PumpUntil([&] { return viewer.GetShownBitmap() != nullptr; }));

  // A preview already cached is not asked for again; the ready message with no record is refused.
  engine.thumbTargets.clear();
  SendMessageW(viewer.GetHWND(), WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_FALSE(engine.thumbTargets.empty());
  EXPECT_EQ(engine.thumbTargets.front(), paths[1]);
  EXPECT_EQ(std::count(engine.thumbTargets.begin(), engine.thumbTargets.end(), paths[0]), 0);
  EXPECT_EQ(SendMessageW(viewer.GetHWND(), WM_GROUP_PREVIEWS_READY, 0, 0), -1);
  EXPECT_EQ(SendMessageW(viewer.GetHWND(), WM_GROUP_PREVIEWS_READY, 0,
                         reinterpret_cast<LPARAM>(new skydesk::GroupFolderRequest{.gid = L"g1", .path = L"/pics"})),
            0);

  // A download of the shown picture is the group manager's, of its cached record.
  viewer.DownloadCurrentTo(dir.wstring() + L"/out");
  std::wstring gid;
  std::vector<skydesk::CloudFileInfo> set;
  groups.GetDownloadSet(gid, set);
  EXPECT_EQ(gid, L"g1");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].path, L"/pics/p1.jpg");

  EXPECT_EQ(DeleteFailure(viewer), "删除图片失败，您无权删除该图片。");
  DestroyWindow(viewer.GetHWND());
  groups.ClearOwner();
  fs::remove_all(dir);
}

// What the safe-box manager hands to the engine, written down.
class RecordingSafeBoxEngine : public skydesk::ISafeBoxEngineBinding {
 public:
  explicit RecordingSafeBoxEngine(std::wstring root) : root_(std::move(root)) {}
  std::wstring GetDiskRoot() override { return root_; }
  void CleanSafeBoxThumbnails() override {}
  void SetThumbSize(const std::wstring& sizeText) override { thumbSize = sizeText; }
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& added) override {
    for (const auto& item : added) thumbTargets.push_back(item.target);
  }
  std::wstring ToCloudPath(const std::wstring& localPath) override { return localPath; }
  int GetFolderFlag(const std::wstring&) override { return 0; }
  void SafeBoxAddDownload(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void SafeBoxCancelDownload(const std::wstring&, const std::wstring&, int) override {}
  void SafeBoxAddUpload(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void SafeBoxCancelUpload(const std::wstring&) override {}

  std::wstring thumbSize;
  std::vector<std::wstring> thumbTargets;

 private:
  std::wstring root_;
};

TEST(PictureViewSafeBoxMode, TheViewerListensToTheSafeBoxAndAsksItForPreviewsAndDownloads) {
  viewer_test::LoadDefaultSkin();
  const fs::path dir = fs::temp_directory_path() / ("picture_view_safebox_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  RecordingSafeBoxEngine engine(dir.wstring());
  UiTestHost replies;
  ASSERT_NE(replies.Create(nullptr, L"replies", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  skydesk::CCloudSafeBoxMgr safeBox;
  safeBox.SetBinding(&engine);
  safeBox.SetReplyWindow(replies.GetHWND());

  skydesk::CloudFileInfo folder;
  folder.path = L"/pics", folder.name = L"pics", folder.folder = true, folder.nid = 7;
  folder.texts[L"800_600"] = L"";  // its previews were listed already
  safeBox.UpdateListingCache(L"/", {folder});
  std::vector<skydesk::CloudFileInfo> files;
  std::vector<std::wstring> paths;
  for (int i = 0; i < 3; ++i) {
    skydesk::CloudFileInfo f;
    f.path = L"/pics/s" + std::to_wstring(i) + L".jpg", f.name = L"s" + std::to_wstring(i) + L".jpg", f.size = 50;
    f.nid = 20 + i;
    f.texts[L"800_600"] = L"http://thumbs.example/s" + std::to_wstring(i);
    files.push_back(f);
    paths.push_back(safeBox.RemoteToLocalPath(f.path));
    ASSERT_FALSE(paths.back().empty());
  }
  safeBox.UpdateListingCache(L"/pics", files);

  GroupViewer viewer;
  viewer.SetSafeBox(1);
  viewer.SetSafeBoxManager(&safeBox);
  OpenAtFirst(viewer, paths, engine.thumbSize, engine.thumbTargets);
  if (::testing::Test::HasFatalFailure()) return;
  // The folder's previews were listed: the manager tells its windows, and the viewer, one of
  // them while it is open, asks again for what it still lacks.
  engine.thumbTargets.clear();
  EXPECT_TRUE(safeBox.NotifyWindows(WM_SAFEBOX_PREVIEWS_READY, 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return !engine.thumbTargets.empty(); }, 5000));
  EXPECT_EQ(engine.thumbTargets.front(), paths[0]);

  // Downloads go into the chosen folder, of the cached record.
  viewer.DownloadCurrentTo(dir.wstring() + L"/out");
  std::vector<skydesk::CloudFileInfo> set;
  safeBox.GetDownloadItems(set);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].path, L"/pics/s0.jpg");

  EXPECT_EQ(DeleteFailure(viewer), "删除图片失败。");
  DestroyWindow(viewer.GetHWND());
  EXPECT_FALSE(safeBox.NotifyWindows(WM_SAFEBOX_PREVIEWS_READY, 0, 0));  // it left with its window
  fs::remove_all(dir);
}

}  // namespace
