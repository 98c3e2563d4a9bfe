// The picture viewer in group and safe-box mode: previews, downloads and the delete texts go
// through the group or safe-box manager (over a recording engine binding), and the share
// button is not offered.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "command_test_support.h"
#include "groups/group_manager.h"
#include "safebox/safebox_manager.h"
#include "viewer/download_loading.h"
#include "viewer/picture_view.h"
#include "viewer_test_support.h"
#include "win/fs_path.h"
#include "win/window.h"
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

// Answers its boxes itself (they would wait for a person). While the full-size wait runs, a
// timer of the viewer's window runs `during` (the managers' reports arrive on that thread),
// and a wait still open after 5 s is cancelled, so that a report that is not heard fails the
// test instead of hanging it.
class GroupViewer : public CDlgPictureView {
 public:
  static constexpr UINT_PTR kReportTimer = 4701, kGiveUpTimer = 4702;

  int ShowPictureMessageBox(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>&,
                            int) override {
    boxes.push_back(text);
    return IDOK;
  }
  int WaitForFullPicture(int& errorCode, std::wstring& errorText) override {
    SetTimer(GetHWND(), kReportTimer, 10, nullptr);
    SetTimer(GetHWND(), kGiveUpTimer, 5000, nullptr);
    const int result = CDlgPictureView::WaitForFullPicture(errorCode, errorText);
    if (IsWindow(GetHWND())) KillTimer(GetHWND(), kGiveUpTimer);
    results.push_back(result);
    return result;
  }
  void OpenFullPicture(const std::wstring& path) override { opened.push_back(path); }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_TIMER && (wParam == kReportTimer || wParam == kGiveUpTimer)) {
      KillTimer(GetHWND(), wParam);
      if (wParam == kReportTimer && during) during();
      if (wParam == kGiveUpTimer) {
        gaveUp = true;
        if (HWND wait = FindWindowW(kDownloadLoadingClass, nullptr)) SendMessageW(wait, WM_KEYDOWN, VK_ESCAPE, 0);
      }
      return 0;
    }
    return CDlgPictureView::HandleMessage(msg, wParam, lParam);
  }

  std::vector<std::wstring> boxes;
  std::vector<std::wstring> opened;
  std::vector<int> results;
  std::function<void()> during;
  bool gaveUp = false;  // a wait was still open after 5 s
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
  // As the groups view does, the owner takes the progress records the manager posts it.
  owner.hook = [](UINT msg, WPARAM, LPARAM lParam) {
    if (msg != skydesk::WM_GROUP_TRANSFER_UPDATE) return false;
    skydesk::TakeGroupResult<skydesk::GroupTransferItem>(lParam);
    return true;
  };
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

  // A preview already cached is not asked for again; the ready message with no record, a
  // made-up number or the address of a real record of this process is refused.
  engine.thumbTargets.clear();
  SendMessageW(viewer.GetHWND(), WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_FALSE(engine.thumbTargets.empty());
  EXPECT_EQ(engine.thumbTargets.front(), paths[1]);
  EXPECT_EQ(std::count(engine.thumbTargets.begin(), engine.thumbTargets.end(), paths[0]), 0);
  const skydesk::GroupFolderRequest real{.gid = L"g1", .path = L"/pics"};
  for (LPARAM forged : {LPARAM{0}, LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    EXPECT_EQ(SendMessageW(viewer.GetHWND(), WM_GROUP_PREVIEWS_READY, 0, forged), -1) << forged;
  const std::uintptr_t handed =
      PostedRecords<skydesk::GroupFolderRequest>::Hand(std::make_unique<skydesk::GroupFolderRequest>(real));
  EXPECT_EQ(SendMessageW(viewer.GetHWND(), WM_GROUP_PREVIEWS_READY, 0, static_cast<LPARAM>(handed)), 0);
  EXPECT_EQ(skydesk::TakeGroupThumbsReady(static_cast<LPARAM>(handed)), nullptr) << "taken by the viewer";

  // A download of the shown picture is the group manager's, of its cached record.
  viewer.DownloadCurrentTo(dir.wstring() + L"/out");
  std::wstring gid;
  std::vector<skydesk::CloudFileInfo> set;
  groups.GetDownloadSet(gid, set);
  EXPECT_EQ(gid, L"g1");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].path, L"/pics/p1.jpg");

  EXPECT_EQ(DeleteFailure(viewer), "删除图片失败，您无权删除该图片。");

  // The full-size picture: the group manager's report of the waited picture ends the wait,
  // done (the picture opens) or failed (the group's text for the code is shown).
  const struct {
    int errorCategory, errorCode, result;
  } ends[] = {{0, 0, CDownloadLoadingWnd::kDownloaded}, {1, 1001, CDownloadLoadingWnd::kFailed}};
  for (const auto& end : ends) {
    viewer.during = [&] {
      groups.OnGroupTransferEvent(skydesk::GroupTransferEvent{.remotePath = L"/pics/p1.jpg", .gid = L"g1", .percent = 100,
                                                             .done = 1, .errorCategory = end.errorCategory,
                                                             .errorCode = end.errorCode});
    };
    viewer.boxes.clear();
    viewer.opened.clear();
    viewer.results.clear();
    viewer.ViewFullPicture();
    ASSERT_EQ(viewer.results.size(), 1u);
    EXPECT_EQ(viewer.results[0], end.result);
    if (end.result == CDownloadLoadingWnd::kDownloaded) {
      EXPECT_EQ(viewer.opened, std::vector<std::wstring>{paths[1]});
      EXPECT_TRUE(viewer.boxes.empty());
    } else {
      EXPECT_TRUE(viewer.opened.empty());
      ASSERT_FALSE(groups.GetErrorText(1001).empty());
      EXPECT_EQ(viewer.boxes, std::vector<std::wstring>{L"无法查看原图。\n\n<c #ff0000>" + groups.GetErrorText(1001) +
                                                        L"</c>"});
    }
  }
  // A report of another group picture leaves the wait to the user, who cancels it.
  viewer.during = [&] {
    groups.OnGroupTransferEvent(skydesk::GroupTransferEvent{.remotePath = L"/pics/p2.jpg", .gid = L"g1", .done = 1});
    if (HWND wait = FindWindowW(kDownloadLoadingClass, nullptr)) SendMessageW(wait, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  viewer.boxes.clear();
  viewer.opened.clear();
  viewer.results.clear();
  viewer.ViewFullPicture();
  EXPECT_EQ(viewer.results, std::vector<int>{CDownloadLoadingWnd::kCancelled});
  EXPECT_TRUE(viewer.opened.empty());
  EXPECT_TRUE(viewer.boxes.empty());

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

// A key pressed and released as the keyboard gives it to the window.
void KeyThroughTheWindow(HWND window, Qt::Key key) {
  QPointer<QWidget> widget = win::WidgetOf(window);
  ASSERT_FALSE(widget.isNull());
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    if (widget.isNull()) break;  // a press that closed its window gets no release
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
  viewer_test::PumpAll();
}

TEST(PictureViewGroupMode, ADeletedPictureLeavesOnlyOnceTheServiceTookIt) {
  viewer_test::LoadDefaultSkin();
  const fs::path dir = fs::temp_directory_path() / ("picture_view_group_delete_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  commands_test::RecordingTask task;
  skydesk::LinkCloudApi(std::make_unique<commands_test::TaskLink>(&task));
  RecordingGroupEngine engine(dir.wstring());
  skydesk::CCloudCmdGroup groups;
  UiTestHost owner;
  std::vector<bool> taken;  // whether the viewer took each answer as its own
  // As the groups view does: the replies go to the manager, its answers to deletes are lent
  // to the windows that follow the manager.
  owner.hook = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == skydesk::WM_GROUP_COMMAND_REPLY) {
      groups.OnCommandReply(static_cast<int>(wParam));
      return true;
    }
    if (msg == skydesk::WM_GROUP_RECYCLED) {
      if (auto recycled = skydesk::TakeGroupResult<skydesk::GroupRecycleRequest>(lParam))
        taken.push_back(groups.BroadcastLentToNotifyWindows(msg, wParam, *recycled));
      return true;
    }
    return false;
  };
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  ASSERT_EQ(groups.SetOwner(owner.GetHWND(), &engine), 1);
  groups.SetAccountIdSource([] { return std::wstring(L"me"); });
  std::vector<skydesk::CloudFileInfo> files;
  std::vector<std::wstring> paths;
  for (int i = 0; i < 3; ++i) {
    skydesk::CloudFileInfo f;
    f.path = L"/p" + std::to_wstring(i) + L".jpg", f.name = L"p" + std::to_wstring(i) + L".jpg", f.ownerId = L"me";
    files.push_back(f);
    paths.push_back(groups.GetGroupLocalPath(L"g1", f.path));
  }
  groups.UpdateFolderCache(skydesk::GroupFolderRequest{.gid = L"g1", .path = L"/"}, files);

  GroupViewer viewer;
  viewer.SetGroupId(L"g1");
  viewer.SetGroupManager(&groups);
  viewer.SetPictureList(paths);
  viewer.SetCurrentPicture(paths[1]);
  ASSERT_NE(viewer.Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600), nullptr);
  const auto shown = [&] { return viewer.GetCurrentPicture(); };
  ASSERT_EQ(shown(), paths[1]);
  // The folder's previews asked for at the opening are answered first (one task serves all).
  if (groups.PendingCount() != 0) {
    task.Finish(2, 200, "<response/>");
    ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  }

  // The user deletes the shown picture; the service refuses (or its answer is not read): the
  // picture stays where it was and the user is told.
  const struct {
    int state, status;
    std::string body;
    std::wstring told;
  } refusals[] = {{2, 200, R"(<response errno="10122"/>)", L"删除图片失败，您无权删除该图片。"},
                  {2, 502, "", L"删除图片失败。"}};
  for (const auto& refusal : refusals) {
    viewer.boxes.clear();
    task.form.clear();
    KeyThroughTheWindow(viewer.GetHWND(), Qt::Key_Delete);
    ASSERT_EQ(viewer.boxes.size(), 1u) << "the question";
    ASSERT_EQ(task.form.size(), 1u) << "the delete was sent";
    EXPECT_EQ(task.form[0].second, "%2Fp1.jpg");
    EXPECT_EQ(viewer.GetPictureList(), paths) << "nothing leaves before the answer";
    // Delete again while the answer is out: nothing is asked or sent twice.
    KeyThroughTheWindow(viewer.GetHWND(), Qt::Key_Delete);
    EXPECT_EQ(task.form.size(), 1u);
    EXPECT_EQ(viewer.boxes.size(), 1u);
    task.Finish(refusal.state, refusal.status, refusal.body);
    ASSERT_TRUE(PumpUntil([&] { return viewer.boxes.size() >= 2; })) << refusal.status;
    EXPECT_EQ(viewer.boxes.back(), refusal.told);
    EXPECT_EQ(viewer.GetPictureList(), paths);
    EXPECT_EQ(shown(), paths[1]);
  }

  // Taken by the service: the picture leaves and its neighbour is shown.
  viewer.boxes.clear();
  KeyThroughTheWindow(viewer.GetHWND(), Qt::Key_Delete);
  ASSERT_EQ(viewer.boxes.size(), 1u);
  task.Finish(2, 200, R"(<response errno="0"/>)");
  ASSERT_TRUE(PumpUntil([&] { return viewer.GetPictureList().size() == 2; }));
  EXPECT_EQ(viewer.GetPictureList(), (std::vector<std::wstring>{paths[0], paths[2]}));
  EXPECT_EQ(shown(), paths[2]);
  EXPECT_EQ(viewer.boxes.size(), 1u) << "nothing more told";
  EXPECT_EQ(taken, (std::vector<bool>{true, true, true})) << "the group view tells nothing again";

  DestroyWindow(viewer.GetHWND());
  groups.ClearOwner();
  skydesk::UnlinkCloudApi();
  fs::remove_all(dir);
}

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
  safeBox.SetKeyForTests(L"key");  // an open box: a locked one hands the engine nothing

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

  // The full-size picture fails because the safe box's key has expired: the viewer closes
  // without a message.
  viewer.during = [&] {
    safeBox.OnTransferEvent(skydesk::SafeBoxTransferEvent{.remotePath = L"/pics/s0.jpg", .nid = L"20", .done = 1,
                                                         .errorCategory = 1,
                                                         .errorCode = skydesk::SAFEBOX_ERR_KEY_INVALID});
  };
  viewer.ViewFullPicture();
  EXPECT_EQ(viewer.results, std::vector<int>{CDownloadLoadingWnd::kFailed});
  EXPECT_TRUE(viewer.boxes.empty());
  EXPECT_TRUE(viewer.opened.empty());
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(viewer.GetHWND()); }));
  EXPECT_FALSE(safeBox.NotifyWindows(WM_SAFEBOX_PREVIEWS_READY, 0, 0));  // it left with its window

  // The box locks while another viewer waits for a full-size picture: the wait ends at once
  // as cancelled (which stops its download), nothing opens, and the viewer goes with the
  // pictures.
  GroupViewer second;
  second.SetSafeBox(1);
  second.SetSafeBoxManager(&safeBox);
  OpenAtFirst(second, paths, engine.thumbSize, engine.thumbTargets);
  if (::testing::Test::HasFatalFailure()) return;
  second.during = [&] { safeBox.Lock(); };
  second.ViewFullPicture();
  EXPECT_EQ(second.results, std::vector<int>{CDownloadLoadingWnd::kCancelled});
  EXPECT_FALSE(second.gaveUp) << "the wait stayed up after the lock";
  EXPECT_TRUE(second.opened.empty());
  EXPECT_TRUE(second.boxes.empty());
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(second.GetHWND()); }));

  // The picture came and the wait is closing as the box locks: the wait ends as though the
  // picture came, but it is not opened, and no copy of it stays in the cache (one that landed
  // after the lock's clean-up goes too); the viewer goes.
  safeBox.SetKeyForTests(L"key");  // opened again
  GroupViewer third;
  third.SetSafeBox(1);
  third.SetSafeBoxManager(&safeBox);
  OpenAtFirst(third, paths, engine.thumbSize, engine.thumbTargets);
  if (::testing::Test::HasFatalFailure()) return;
  third.during = [&] {
    safeBox.OnTransferEvent(skydesk::SafeBoxTransferEvent{.remotePath = L"/pics/s0.jpg", .nid = L"20", .done = 1});
    const HWND wait = FindWindowW(kDownloadLoadingClass, nullptr);
    MSG end{};
    ASSERT_TRUE(PeekMessageW(&end, wait, WM_DOWNLOADLOADING_PROGRESS, WM_DOWNLOADLOADING_PROGRESS, PM_REMOVE));
    DispatchMessageW(&end);  // the wait has its picture and closes
    safeBox.Lock();
    fs::create_directories(win::FsPath(paths[0]).parent_path());
    std::ofstream(win::FsPath(paths[0]), std::ios::binary) << "late";
  };
  third.ViewFullPicture();
  EXPECT_EQ(third.results, std::vector<int>{CDownloadLoadingWnd::kDownloaded});
  EXPECT_TRUE(third.opened.empty());
  EXPECT_TRUE(third.boxes.empty());
  EXPECT_FALSE(fs::exists(win::FsPath(paths[0])));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(third.GetHWND()); }));
  fs::remove_all(dir);
}

}  // namespace
