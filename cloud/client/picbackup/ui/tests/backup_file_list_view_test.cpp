// The picture backup file list view over a real manager: one folder rule when rows arrive
// and when the list filters again, check marks by kind and upload state, a scan of a
// picture tree with the picture menu, the viewer's round trip, and notifications about
// pictures and folders the view does not know.
#include "picbackup_ui/backup_file_list_view.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "manager_test_support.h"
#include "ui/menu.h"
#include "win/window.h"
#include "ui_test_support.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup::MakePictureKey;
using picbackup::PIC_INFO;
using picbackup::PicList;
using picbackup::PicPtr;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::RecordingParent;
using picbackup_ui_test::U8;

namespace {

class TestHost : public skydesk::IMainWnd {
 public:
  CUIControl* GetViewGroup() override { return nullptr; }
  CUIControl* GetGroup(int) override { return nullptr; }
  CUIMenuButton* GetMenuButton(bool) override { return &menu; }
  void OnGroupModeChanged(int) override {}
  // "<id> <text>" of the menu's entries, "-" in front when disabled, "|" a separator.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (CUISubMenu* e : menu.LevelItems(-1)) {
      if (e->GetId() == kMenuIdSeparator) out.push_back("|");
      else out.push_back((e->IsEnabled() ? "" : "-") + std::to_string(e->GetId()) + " " + U8(e->GetText().GetData()));
    }
    return out;
  }
  CUIMenuButton menu;
};

PicPtr Picture(const std::wstring& path, int camera, int progress = picbackup::kProgressNone, uint32_t created = 1000) {
  auto p = std::make_shared<PIC_INFO>();
  p->key = MakePictureKey(path);
  p->path = path;
  p->camera = camera;
  p->progress = progress;
  p->created = created;
  return p;
}

class PictureBackupViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    ASSERT_NE(parent.hwnd, nullptr);
    view = std::make_shared<CViewPictureBackupFileList>(*bench.manager);
    ASSERT_EQ(view->Create(RECT{0, 0, 800, 600}, parent.hwnd, &host), 1);
    ASSERT_NE(view->List(), nullptr);
  }
  void TearDown() override {
    if (view) view->Destroy();
    view.reset();
    picbackup_ui_test::Pump();
  }
  CPictureBackupListCtrl& List() { return *view->List(); }
  int Row(const PicPtr& p) { return List().FindItem(CString(p->key.c_str())); }
  // Calls use with the picture's row (-1 when none) while the rows cannot move: the grid's
  // drawing thread regroups, and so renumbers, the rows after they arrive.
  template <class Use>
  auto AtRow(const PicPtr& p, Use&& use) {
    skydesk::CPhotoRowsLock hold(List());
    return use(Row(p));
  }
  bool Shown(const PicPtr& p) {
    return AtRow(p, [&](int row) { return List().IsItemShown(row) != 0; });
  }
  bool Checked(const PicPtr& p) {
    return AtRow(p, [&](int row) {
      const CBaseListRow* item = List().GetItem(row);
      return item != nullptr && item->IsSelected();
    });
  }
  bool Enabled(const PicPtr& p) {
    return AtRow(p, [&](int row) {
      const CBaseListRow* item = List().GetItem(row);
      return item != nullptr && item->IsEnabled();
    });
  }
  bool UploadState(const PicPtr& p, int* progress) {
    return AtRow(p, [&](int row) { return List().GetRowUploadState(row, progress); });
  }
  // A batch of a scan, as the manager hands it over, and its arrival on this thread.
  void Add(const PicList& pictures) {
    view->OnPictureAddItem(pictures, 0, 0, std::wstring());
    picbackup_ui_test::Pump();
  }
  // Waits for the groups and lays the list out.
  void Settle() {
    ASSERT_TRUE(PumpUntil([&] { return !List().IsRegroupPending() && List().GetGroupCount() > 0; }));
    List().Relayout(0, -1);
  }
  // The rectangles stay until the next layout, which only this thread makes.
  POINT CentreOf(const PicPtr& p) {
    RECT r{};
    AtRow(p, [&](int row) { return List().GetItemRect(row, &r); });
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  picbackup_test::Bench bench;
  RecordingParent parent;
  TestHost host;
  std::shared_ptr<CViewPictureBackupFileList> view;
};

TEST_F(PictureBackupViewTest, OneFolderRuleHidesTheSiblingFolderWhenRowsArriveAndWhenTheListFiltersAgain) {
  const PicPtr inB = Picture(L"/p/a/b/1.jpg", 1), inB2 = Picture(L"/p/a/b2/2.jpg", 0),
               below = Picture(L"/p/a/b/c/3.jpg", 0);
  view->SetFilter(L"/p/a/b", kKindAll);
  Add({inB, inB2, below});
  // On arrival: the sibling folder "b2", whose name begins with "b", stays hidden.
  EXPECT_TRUE(Shown(inB));
  EXPECT_FALSE(Shown(inB2));
  EXPECT_TRUE(Shown(below));
  view->SetFilter(L"/p/a/b2", kKindAll);
  EXPECT_FALSE(Shown(inB));
  EXPECT_TRUE(Shown(inB2));
  EXPECT_FALSE(Shown(below));
  // At the re-filter: the same rule.
  view->SetFilter(L"/p/a/b", kKindAll);
  EXPECT_TRUE(Shown(inB));
  EXPECT_FALSE(Shown(inB2));
  EXPECT_TRUE(Shown(below));
  view->SetFilter(L"/p/a/b", kKindOther);
  EXPECT_FALSE(Shown(inB));
  EXPECT_TRUE(Shown(below));
  EXPECT_EQ(U8(List().GetFilterCaption()), "长和宽超过500像素（不带Exif信息）的图片");
  // A folder without pictures says so.
  view->SetFilter(L"/p/none", kKindAll);
  EXPECT_EQ(view->ShownRowCount(), 0);
  EXPECT_EQ(List().GetEmptyMode(), 1);
  EXPECT_EQ(U8(List().GetEmptyTextValue()), "该文件夹为空");
  // A batch none of whose pictures lies in the filter folder says so too.
  const PicPtr elsewhere = Picture(L"/p/z/4.jpg", 1);
  Add({elsewhere});
  EXPECT_FALSE(Shown(elsewhere));
  EXPECT_EQ(U8(List().GetEmptyTextValue()), "该文件夹为空");
  view->ClearFilter();
  EXPECT_EQ(view->ShownRowCount(), 4);
  EXPECT_TRUE(List().GetFilterCaption().IsEmpty());
  picbackup_ui_test::Pump();
  EXPECT_GE(parent.Count(kMsgSelectionChanged), 1);
}

TEST_F(PictureBackupViewTest, CheckMarksFollowTheKindAndTheUploadState) {
  const PicPtr camera = Picture(L"/p/cam.jpg", 1), other = Picture(L"/p/other.jpg", 0),
               done = Picture(L"/p/done.jpg", 1, 100);
  Add({camera, other, done});
  EXPECT_TRUE(Checked(camera));
  EXPECT_FALSE(Checked(other));
  EXPECT_FALSE(Checked(done));
  EXPECT_FALSE(Enabled(done));  // a backed-up picture cannot be checked
  int progress = 0;
  EXPECT_TRUE(UploadState(done, &progress));
  EXPECT_EQ(progress, 100);
  EXPECT_FALSE(UploadState(camera, &progress));
  int cameras = 0, others = 0;
  view->CountSelectedByKind(&cameras, &others);
  EXPECT_EQ(cameras, 1);
  EXPECT_EQ(others, 0);
  std::vector<CString> unchecked;
  view->GetUncheckedKeys(unchecked, false);
  EXPECT_EQ(unchecked.size(), 2u);

  // The backup queues the checked picture: its refresh clears the mark, the state shows.
  camera->progress = 0;
  view->OnPictureBackupState(picbackup::kBackupProgress, 0, 0, {camera});
  EXPECT_FALSE(Checked(camera));
  EXPECT_TRUE(Enabled(camera));
  EXPECT_TRUE(UploadState(camera, &progress));
  EXPECT_EQ(progress, 0);
  camera->progress = 100;
  other->progress = 100;
  view->OnPictureBackupState(picbackup::kBackupFailed, 0, 0, {camera, other});
  EXPECT_FALSE(Enabled(camera));
  parent.posted.clear();
  view->PostSelectionState();
  picbackup_ui_test::Pump();
  ASSERT_NE(parent.Last(kMsgCheckableState), nullptr);
  EXPECT_EQ(parent.Last(kMsgCheckableState)->wParam, 0u);  // nothing is left to check

  // Select all and clear; other values, also one of 2^32, change nothing.
  const PicPtr fresh = Picture(L"/p/fresh.jpg", 0);
  Add({fresh});
  EXPECT_EQ(view->SelectAll(1), 0);
  EXPECT_TRUE(Checked(fresh));
  EXPECT_EQ(view->SelectAll(static_cast<int>(1ull << 32)), 0);
  EXPECT_EQ(view->SelectAll(3), 0);
  EXPECT_TRUE(Checked(fresh));
  view->SelectAll(2);
  EXPECT_FALSE(Checked(fresh));
  EXPECT_EQ(RowCountOf(1ull << 32), INT32_MAX);
  EXPECT_EQ(RowCountOf((1ull << 32) + 3), INT32_MAX);
  EXPECT_EQ(RowCountOf(7), 7);
}

TEST_F(PictureBackupViewTest, AScanFillsTheRowsAndThePictureMenuOpensTheFolderAndIgnoresAPicture) {
  namespace fs = std::filesystem;
  using picbackup_test::Jpeg;
  using picbackup_test::Wide;
  using picbackup_test::WriteJpeg;
  WriteJpeg(bench / "data/a/b/one.jpg", Jpeg(900, 600).Make("Nikon"));
  WriteJpeg(bench / "data/a/b/two.jpg", Jpeg(600, 600));
  WriteJpeg(bench / "data/a/b2/three.jpg", Jpeg(700, 700));
  const fs::path log = bench / "shown.log", script = bench / "show.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  setenv("SUITE_SHOW_ITEM_COMMAND", script.c_str(), 1);

  bench.Scan();
  ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount(1, 1) == 3 && parent.Last(kMsgCheckableState) != nullptr; }));
  EXPECT_EQ(view->Prefetch(), kThumbPrefetch);
  EXPECT_EQ(List().GetEmptyMode(), 0);  // the scan's end leaves the rows on show
  EXPECT_EQ(parent.Last(kMsgCheckableState)->wParam, 1u);
  const PicPtr one = Picture(Wide(bench / "data/a/b/one.jpg"), 1), two = Picture(Wide(bench / "data/a/b/two.jpg"), 0),
               three = Picture(Wide(bench / "data/a/b2/three.jpg"), 0);
  EXPECT_TRUE(Checked(one));
  EXPECT_FALSE(Checked(two));
  view->SetFilter(CString(Wide(bench / "data/a/b").c_str()), kKindAll);
  EXPECT_TRUE(Shown(one));
  EXPECT_FALSE(Shown(three));
  Settle();

  // Right-clicking empty space with a selection opens nothing.
  view->OnContextMenu(List().GetSafeHwnd(), POINT{790, 590});
  EXPECT_TRUE(view->RightClickedKey().IsEmpty());
  EXPECT_TRUE(host.Entries().empty());
  view->OnContextMenu(List().GetSafeHwnd(), CentreOf(two));
  EXPECT_EQ(U8(view->RightClickedKey()), win::WideToUtf8(two->key));
  EXPECT_EQ(host.Entries(), (std::vector<std::string>{"4 打开所在文件夹", "|", "5 忽略此图片", "6 忽略所有选中的图片"}));
  view->OnCommand(kMenuIdOpenFolder, 0);
  ASSERT_TRUE(PumpUntil([&] {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find("two.jpg") != std::string::npos;
  }));
  unsetenv("SUITE_SHOW_ITEM_COMMAND");
  view->OnCommand(kMenuIdIgnoreOne, 0);
  EXPECT_LT(Row(two), 0);
  EXPECT_TRUE(bench.manager->IsPictureHidden(two->key));
  EXPECT_GE(Row(one), 0);
}

// A scan that found no camera picture, none of which would start checked, checks every
// picture it can back up, so that the band's backup button has something to send; a stopped
// scan leaves the marks as they are.
TEST_F(PictureBackupViewTest, AScanWithoutCameraPicturesChecksAllItFound) {
  using picbackup_test::Jpeg;
  using picbackup_test::Wide;
  using picbackup_test::WriteJpeg;
  WriteJpeg(bench / "data/shots/one.jpg", Jpeg(900, 600));
  WriteJpeg(bench / "data/shots/two.jpg", Jpeg(600, 600));
  bench.Scan();
  ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount(1, 1) == 2 && parent.Last(kMsgCheckableState) != nullptr; }));
  const PicPtr one = Picture(Wide(bench / "data/shots/one.jpg"), 0), two = Picture(Wide(bench / "data/shots/two.jpg"), 0);
  EXPECT_TRUE(Checked(one));
  EXPECT_TRUE(Checked(two));
  int cameras = 0, others = 0;
  view->CountSelectedByKind(&cameras, &others);
  EXPECT_EQ(others, 2);

  view->SelectAll(2);
  view->OnPictureScanState(picbackup::kScanStopped, 2, 0, std::wstring());
  EXPECT_FALSE(Checked(one)) << "a stopped scan checks nothing";
}

// A backup batch arrives on another thread while the user picks folders: the batch holds the
// list's lock for its rows, the filter change the view lock and then the list's. A batch
// that read the filter under the list's lock waited for ever on the view lock.
TEST_F(PictureBackupViewTest, BackupBatchesOnAnotherThreadAndFilterChangesDoNotWaitForEachOther) {
  PicList pictures;
  for (int i = 0; i < 50; ++i)
    pictures.push_back(Picture(L"/p/" + std::to_wstring(i % 2) + L"/" + std::to_wstring(i) + L".jpg", i % 2, 10));
  Add(pictures);
  std::atomic<bool> done{false};
  std::thread transfers([&] {
    for (int round = 0; round < 300; ++round) view->OnPictureBackupState(picbackup::kBackupProgress, 0, 0, pictures);
    done = true;
  });
  for (int round = 0; !done; ++round) {
    view->SetFilter(round % 2 ? L"/p/0" : L"/p/1", kKindAll);
    picbackup_ui_test::Pump();
  }
  transfers.join();
  view->SetFilter(L"/p/1", kKindAll);
  EXPECT_EQ(view->ShownRowCount(), 25);
}

// A backup that starts while the list shows its last rows brings the first ones back. The
// report comes on the manager's thread, which must not read the list's scroll position.
TEST_F(PictureBackupViewTest, ABackupStartedOnAnotherThreadTakesAListAtItsBottomBackToTheTop) {
  PicList pictures;
  for (int i = 0; i < 400; ++i) pictures.push_back(Picture(L"/p/" + std::to_wstring(i) + L".jpg", 0));
  Add(pictures);
  Settle();
  List().ScrollToBottom();
  ASSERT_GT(List().GetScrollY(), 0);
  ASSERT_TRUE(List().IsScrolledToBottom());
  std::atomic<bool> done{false};
  std::thread manager([&] {
    for (int round = 0; round < 20; ++round) view->OnPictureBackupState(picbackup::kBackupStarted, 0, 0, PicList());
    done = true;
  });
  while (!done) {
    List().Relayout(0, -1);
    picbackup_ui_test::Pump();
  }
  manager.join();
  EXPECT_TRUE(PumpUntil([&] { return List().GetScrollY() == 0; }));
}

TEST_F(PictureBackupViewTest, AScanThatFindsNothingSaysSo) {
  bench.Scan();
  ASSERT_TRUE(PumpUntil([&] { return parent.Last(kMsgCheckableState) != nullptr; }));
  EXPECT_EQ(List().GetEmptyMode(), 1);
  ASSERT_EQ(List().Placeholders().count(kPlaceholderEmpty), 1u);
  EXPECT_EQ(win::WideToUtf8(List().Placeholders().at(kPlaceholderEmpty).m_text), "没有找到需要备份的照片");
  EXPECT_EQ(parent.Last(kMsgCheckableState)->wParam, 0u);
}

TEST_F(PictureBackupViewTest, TheViewerGetsTheShownRowsAndTheActivatedRowIsSelectedAfterwards) {
  const PicPtr a = Picture(L"/p/v/a.jpg", 1, -1, 100), b = Picture(L"/p/v/b.jpg", 0, -1, 200),
               c = Picture(L"/p/w/c.jpg", 0, -1, 300);
  Add({c, b, a});
  view->SetFilter(L"/p/v", kKindAll);
  Settle();
  // The row is opened as the list reports it, under the list's lock (the runner below only
  // records what it is given: nothing waits under the lock).
  const auto open = [&](const PicPtr& p) { return AtRow(p, [&](int row) { return view->OpenItem(0, row); }); };
  EXPECT_EQ(open(b), 0);  // no viewer: the host opens the row its own way
  std::vector<CString> given;
  CString current;
  view->SetViewerRunner([&](HWND, const std::vector<CString>& keys, const CString& key) {
    given = keys;
    current = key;
    return CString(a->key.c_str());
  });
  EXPECT_EQ(open(b), 1);
  EXPECT_EQ(given, (std::vector<CString>{a->key.c_str(), b->key.c_str()}));  // shown rows by time
  EXPECT_EQ(U8(current), win::WideToUtf8(b->key));
  EXPECT_TRUE(Checked(b));
  EXPECT_FALSE(Checked(a));
}

TEST_F(PictureBackupViewTest, UnknownKeysFoldersAndFailedBatchesLeaveTheRowsAlone) {
  const PicPtr a = Picture(L"/p/a.jpg", 1);
  Add({a});
  ASSERT_EQ(List().GetItemCount(1, 1), 1);
  view->OnPictureAddItem({Picture(L"/p/b.jpg", 1)}, 0, 5, L"disk gone");
  picbackup_ui_test::Pump();
  view->OnPictureHideChanged(picbackup::kHideBefore, 1, {L"/no/such/folder"});
  view->OnPictureHideChanged(picbackup::kHideBefore, 0, {L"00000000000000000000000000000000"});
  view->OnPictureHideChanged(picbackup::kShowAfter, 0, {a->key});  // not a hide: nothing
  view->OnPictureThumbReady({a->key, L"unknown"}, {L""});
  EXPECT_EQ(view->AddItem(nullptr, kRowAddAtEnd), 0);
  view->ThumbPull({L"ffffffffffffffffffffffffffffffff"});
  EXPECT_EQ(List().GetItemCount(1, 1), 1);
  EXPECT_GE(Row(a), 0);
  // The picture under the cursor is not one the manager knows: opening its folder does nothing.
  Settle();
  AtRow(a, [&](int row) { return List().SelectItem(row, TRUE, FALSE); });
  view->OnContextMenu(List().GetSafeHwnd(), CentreOf(a));
  EXPECT_FALSE(view->RightClickedKey().IsEmpty());
  view->OnCommand(kMenuIdOpenFolder, 0);
  view->OnCommand(12345, 0);
  picbackup_ui_test::Pump();
  EXPECT_EQ(List().GetItemCount(1, 1), 1);
  // Ignoring it still goes through the manager, whose notice takes the row away.
  view->OnCommand(kMenuIdIgnoreSelected, 0);
  EXPECT_EQ(List().GetItemCount(1, 1), 0);
}

// A row's thumbnail is loaded again by the key the view posts itself by number. Made-up
// numbers, the addresses of live key lists and a number handed for another record drop no
// thumbnail; the handed key does.
TEST_F(PictureBackupViewTest, AThumbnailReloadWithANumberNotHandedOutDropsNothing) {
  using picbackup_test::Jpeg;
  using picbackup_test::Wide;
  using picbackup_test::WriteJpeg;
  WriteJpeg(bench / "data/r/one.jpg", Jpeg(900, 600));
  bench.Scan();
  ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount(1, 1) == 1; }));
  const PicPtr one = Picture(Wide(bench / "data/r/one.jpg"), 0);
  const CString key(one->key.c_str());
  Settle();
  view->RefreshThumbs();
  ASSERT_TRUE(PumpUntil([&] { return view->GetLoadedImage(key) != nullptr; }));
  const CString path = view->GetThumbPath(key);
  ASSERT_FALSE(path.IsEmpty());

  const std::vector<CString> keys{key};
  const std::wstring wideKey = one->key;
  const std::uintptr_t other = PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>(wideKey));
  for (LPARAM bad : {LPARAM{0x5eed1234}, ~LPARAM{0}, reinterpret_cast<LPARAM>(&keys), reinterpret_cast<LPARAM>(&wideKey),
                     static_cast<LPARAM>(other)})
    SendMessageW(view->Handle(), kMsgViewReloadThumbs, 0, bad);
  EXPECT_NE(view->GetLoadedImage(key), nullptr);
  EXPECT_EQ(view->GetThumbPath(key), path);
  EXPECT_EQ(keys, std::vector<CString>{key});
  EXPECT_NE(PostedRecords<std::wstring>::Take(other), nullptr) << "another record's number stays handed out";

  // The real road: the row's thumbnail goes at the reload message, and is asked for again.
  ASSERT_EQ(view->AddItem(one.get(), kRowReloadThumb), 1);
  MSG reload{};
  ASSERT_TRUE(PeekMessageW(&reload, view->Handle(), kMsgViewReloadThumbs, kMsgViewReloadThumbs, PM_REMOVE));
  DispatchMessageW(&reload);
  EXPECT_EQ(view->GetLoadedImage(key), nullptr);
  EXPECT_TRUE(view->GetThumbPath(key).IsEmpty());
  // One left queued as the view goes is taken back (the sanitizer's leak check).
  ASSERT_EQ(view->AddItem(one.get(), kRowReloadThumb), 1);
}

// PICBACKUP_TEST_SHOTS names a folder for a picture of the grid after a scan, with a few
// pictures queued, uploading and backed up (the overlays drawn with stand-in images, as
// the skin has none yet).
PICTURE_F(PictureBackupViewTest, PictureWhenAsked) {
  const char* folder = std::getenv("PICBACKUP_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  using picbackup_test::Jpeg;
  using picbackup_test::WriteJpeg;
  for (int i = 0; i < 14; ++i)
    WriteJpeg(bench / ("data/shots/p" + std::to_string(i) + ".jpg"), i % 3 ? Jpeg(600 + 40 * i, 600) : Jpeg(600, 800).Make("Nikon"));
  bench.Scan();
  ASSERT_TRUE(PumpUntil([&] { return List().GetItemCount(1, 1) == 14; }));
  auto solid = [](int w, int h, Gdiplus::ARGB colour) {
    auto* bitmap = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap);
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    g.FillRectangle(&brush, 0, 0, w, h);
    return bitmap;
  };
  std::unique_ptr<Gdiplus::Bitmap> strip(solid(12 * 32, 32, 0xC0FFFFFF)), veil(solid(8, 8, 0x80000000)),
      mark(solid(24, 24, 0xFF2EAA4A));
  TUIImageInfo image;
  image.nFramesPerRow = 1;
  image.pImage = veil.get();
  List().SetProgressBackground(image);
  image.pImage = mark.get();
  List().SetUploadedMark(image);
  image.pImage = strip.get();
  List().SetProgressStrip(image);
  {
    skydesk::CPhotoRowsLock hold(List());  // four rows, each with its own state
    for (int row = 0; row < 4; ++row) List().SetRowUploadState(row, true, row == 0 ? 100 : row * 30);
  }
  view->RefreshThumbs();
  // Each row has its thumbnail (the thumbnail pass, the loader and the put in the list come
  // one after the other) and the list has drawn them.
  auto thumbsShown = [&] {
    if (view->QueuedKeyCount() != 0 || !List().IsDrawIdle()) return false;
    skydesk::CPhotoRowsLock hold(List());
    for (int row = 0; row < List().GetItemCount(1, 1); ++row)
      if (List().GetCellImage(row, 0) == nullptr) return false;
    return true;
  };
  ASSERT_TRUE(picbackup_ui_test::PumpUntilDrawn(List().GetSafeHwnd(), thumbsShown)) << [&] {
    std::ostringstream rows;  // the rows still without a thumbnail, and whether one was made for them
    skydesk::CPhotoRowsLock hold(List());
    for (int row = 0; row < List().GetItemCount(1, 1); ++row)
      if (List().GetCellImage(row, 0) == nullptr)
        rows << " " << row << (view->GetThumbPath(List().GetRowKey(row)).IsEmpty() ? "" : " (made)");
    return "queued " + std::to_string(view->QueuedKeyCount()) + ", rows without one:" + rows.str();
  }();
  List().Relayout(0, -1);
  RedrawWindow(List().GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(picbackup_ui_test::PumpUntilDrawn(List().GetSafeHwnd(), [&] { return List().IsDrawIdle(); }));
  win::SurfaceOf(List().GetSafeHwnd()).save(QString::fromUtf8((std::string(folder) + "/backup_grid.png").c_str()), "PNG");
}

}  // namespace
