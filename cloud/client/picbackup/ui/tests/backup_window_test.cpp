// The picture backup window over a real manager: the tree column's width setting, the
// splitter with an empty and a filled tree, the deferred refit of a widening list, the
// finish page taking the whole window and giving the band its height back, the folder
// filter from the tree, the unchecked pictures a backup leaves out, the ignored-pictures
// command, F5 and the list's other keys, and the manager's stop when the window goes.
#include "picbackup_ui/backup_window.h"

#include <filesystem>

#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "manager_test_support.h"
#include "suite_roots.h"
#include "ui/label.h"
#include "ui/tree_ctrl.h"
#include "ui_test_support.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup_test::Jpeg;
using picbackup_test::Wide;
using picbackup_test::WriteJpeg;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::RecordingParent;
using picbackup_ui_test::U8;

namespace {

// Works the whole window, with its tree, list, toolbar and band, over a real manager and three
// pictures, and reads back control positions, window rectangles, settings and uploads. The fixture
// writes the pictures, opens the manager and builds the window object; a test then calls Open and
// Scan in the order it needs, Open first when it wants to see the tree empty. Sent messages have
// taken effect by the next line, while posted ones, timers and the manager's results need Pump or
// PumpUntil. WindowApp answers the window's host calls without doing anything.
class WindowApp : public IPictureBackupPaneHost {
 public:
  void RecordStatEvent(int) override {}
  bool CanAct() override { return true; }
  void ActivateLoginWindow() override {}
  HWND MainWindow() override { return main; }
  HWND main = nullptr;
};

TEST(PictureBackupLeftWidth, OutOfRangeWidthsReadAsTheDefaultAndAreNeverStored) {
  SuiteRoots roots;
  std::filesystem::create_directories(roots.Root("SUITE_DATA_HOME") / "VexaCloudUI");
  CUIConfig config;
  config.SetUser(L"alice");
  EXPECT_EQ(ReadPicBackupLeftWidth(config), 169) << "unset";
  const struct {
    // The usable range is 138 to 710 with both ends included: 137 and 711 read as 169, their
    // neighbours 138 and 710 as themselves.
    int stored, read;
  } cases[] = {{100, 169}, {800, 169}, {137, 169}, {711, 169}, {138, 138}, {710, 710}, {300, 300}};
  for (const auto& c : cases) {
    config.SetUserInt(L"PicBackupLeftWidth", c.stored);
    EXPECT_EQ(ReadPicBackupLeftWidth(config), c.read) << c.stored;
  }
  EXPECT_TRUE(StorePicBackupLeftWidth(config, 250));
  EXPECT_FALSE(StorePicBackupLeftWidth(config, 137));
  EXPECT_FALSE(StorePicBackupLeftWidth(config, 711));
  // Read without ReadPicBackupLeftWidth, which would hide a wrongly stored 137 or 711 behind its
  // default of 169.
  EXPECT_EQ(config.GetUserInt(L"PicBackupLeftWidth", 0), 250);
}

class PictureBackupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picbackup_ui_test::UseDefaultSkin();
    std::filesystem::create_directories(roots.Root("SUITE_DATA_HOME") / "VexaCloudUI");
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"alice");
    // Trip holds a.jpg and b.jpg, home holds c.jpg; the row counts of 2 and 3 in the tests come
    // from this.
    WriteJpeg(bench / "data/Trip/a.jpg", Jpeg(600, 600).Make("Cam"));
    WriteJpeg(bench / "data/Trip/b.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/home/c.jpg", Jpeg(600, 600).Make("Cam"));
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    app.main = parent.hwnd;
    window = std::make_unique<CDlgPictureBackup>(*bench.manager, app, config.get());
    // Takes the place of the information dialog, so a command returns at once, and keeps each call
    // as "caption: heading / text".
    window->SetInform([this](HWND, const CString& heading, const CString& text, const CString& caption) {
      informed.push_back(U8(caption) + ": " + U8(heading) + " / " + U8(text));
    });
    window->SetShowHidden([this](HWND) { ++hiddenShown; });
  }
  void TearDown() override {
    // The window was built over the manager, the app and the settings, so it goes while they still
    // exist; the messages it leaves are run afterwards.
    window.reset();
    picbackup_ui_test::Pump();
  }
  void Open(int width = 800, int height = 600) {
    // The parent takes the size first, so that the window created inside it is not cut off.
    MoveWindow(parent.hwnd, 0, 0, width, height, TRUE);
    ASSERT_NE(window->Create(parent.hwnd, RECT{0, 0, width, height}), nullptr) << "picture_bakcup\\skin_main.xml";
    ShowWindow(window->GetHWND(), SW_SHOWNA);
    picbackup_ui_test::Pump();
  }
  RECT Pos(const wchar_t* name) {
    CUIControl* c = window->FindControl(name);
    // A control the skin lacks gives -1 on each side, so a comparison fails with readable numbers
    // instead of a null pointer being followed.
    return c != nullptr ? c->GetPos() : RECT{-1, -1, -1, -1};
  }
  static RECT WindowRectIn(HWND hwnd, HWND parentWnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    // GetWindowRect answers in screen coordinates. Mapping both corners from the screen (null)
    // into the parent makes the result comparable with Pos.
    MapWindowPoints(nullptr, parentWnd, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  }
  HWND List() { return window->FileList().GetListHwnd(); }
  // Takes a picture's path, not a folder's: the node found with the key of data/Trip/a.jpg filters
  // by data/Trip.
  std::wstring Key(const char* picture) { return bench.manager->Keys().GetFolderKey(Wide(bench / picture)); }

  SuiteRoots roots;
  std::unique_ptr<CUIConfig> config;
  picbackup_test::Bench bench;
  RecordingParent parent;
  WindowApp app;
  std::unique_ptr<CDlgPictureBackup> window;
  std::vector<std::string> informed;
  int hiddenShown = 0;
};

TEST_F(PictureBackupWindowTest, TheSplitterHidesWithAnEmptyTreeAndFollowsTheWidthSettingOnceFoldersCome) {
  // Stored before the window exists, so the test can show that the empty tree neither uses nor
  // overwrites it.
  config->SetUserInt(L"PicBackupLeftWidth", 250);
  Open();
  EXPECT_TRUE(bench.manager->IsStarted());
  EXPECT_FALSE(window->LeftPane().HasFolders());
  EXPECT_EQ(Pos(L"lineSplitter").left, 0);
  EXPECT_FALSE(window->FindControl(L"lineSplitter")->IsVisible());
  EXPECT_EQ(Pos(L"grpFileList").left, 0) << "the list starts at the window's left edge";
  // The list's own window follows its group only after some messages have run, so its edge is
  // waited for.
  EXPECT_TRUE(PumpUntil([&] { return WindowRectIn(List(), window->GetHWND()).left == 0; }));

  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  ASSERT_TRUE(PumpUntil([&] { return Pos(L"lineSplitter").left == 250; }));
  EXPECT_TRUE(window->FindControl(L"lineSplitter")->IsVisible());
  EXPECT_EQ(Pos(L"grpLeftPane").right, 250);
  EXPECT_EQ(Pos(L"grpFileList").left, Pos(L"lineSplitter").right);
  const RECT pane = WindowRectIn(window->LeftPane().GetHWND(), window->GetHWND());
  EXPECT_EQ(pane.right - pane.left, 250) << "the tree pane fills its group";
  // The splitter has stood at 0 in the meantime. That lies outside 138..710, so it did not replace
  // the 250.
  EXPECT_EQ(config->GetUserInt(L"PicBackupLeftWidth", 0), 250);

  // A position outside 138..710 is shown but not stored.
  dynamic_cast<CUILabelLine*>(window->FindControl(L"lineSplitter"))->MoveTo(100, 0, 0, true);
  EXPECT_EQ(Pos(L"grpLeftPane").right, 100);
  EXPECT_EQ(config->GetUserInt(L"PicBackupLeftWidth", 0), 250);
  // A stored width out of range places the splitter at 169.
  config->SetUserInt(L"PicBackupLeftWidth", 800);
  // Makes the window read the setting again and place the splitter; being sent, it is done before
  // the next check.
  SendMessageW(window->GetHWND(), WM_PICBACKUP_PLACE_SPLITTER, 0, 0);
  EXPECT_EQ(Pos(L"lineSplitter").left, 169);
}

TEST_F(PictureBackupWindowTest, AWideningListRefitsAfterTheTimerAndANarrowingOneAtOnce) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return WindowRectIn(List(), window->GetHWND()).right == Pos(L"grpFileList").right; }));
  CUIControl* group = window->FindControl(L"grpFileList");
  RECT rc = group->GetPos();
  const LONG before = WindowRectIn(List(), window->GetHWND()).right;
  rc.right += 100;
  group->SetPos(rc);
  // Checked before any message runs, since the timer that brings the refit needs the message loop.
  EXPECT_EQ(WindowRectIn(List(), window->GetHWND()).right, before) << "not yet: the widening may go on";
  ASSERT_TRUE(PumpUntil([&] { return WindowRectIn(List(), window->GetHWND()).right == rc.right; }, 2000));
  // 100 wider and then 200 narrower leaves the group 100 short of its first width. The list
  // follows at once here, as it would otherwise stick out of its group.
  rc.right -= 200;
  group->SetPos(rc);
  EXPECT_EQ(WindowRectIn(List(), window->GetHWND()).right, rc.right);
}

TEST_F(PictureBackupWindowTest, TheFinishPageTakesTheWindowAndGivesTheBandItsHeightBack) {
  Open();
  // Measured before the finish page covers everything; the way back is compared with these
  // numbers.
  const RECT band = Pos(L"grpOperate");
  const int listTop = Pos(L"grpFileList").top;
  // The low word is the state being left and the high word the one entered: (3, 4) brings the
  // finish page up, (4, 3) further down takes it away.
  SendMessageW(window->GetHWND(), WM_PICBACKUP_LAYOUT, MAKEWPARAM(3, 4), 0);
  RECT client{};
  GetClientRect(window->GetHWND(), &client);
  EXPECT_EQ(Pos(L"grpOperate").bottom, client.bottom);
  EXPECT_FALSE(IsWindowVisible(List()));
  EXPECT_FALSE(IsWindowVisible(window->Toolbar().GetHWND()));
  // What is kept for the way back is where the band ended, which is where the list began.
  EXPECT_EQ(window->SavedOperateHeight(), listTop);
  // The window grows while the finish page shows; the band comes back at its old height.
  SetWindowPos(window->GetHWND(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(window->GetHWND(), WM_PICBACKUP_LAYOUT, MAKEWPARAM(4, 3), 0);
  EXPECT_EQ(Pos(L"grpOperate").top, band.top);
  EXPECT_EQ(Pos(L"grpOperate").bottom, listTop);
  // The band takes the new width of 900 but not the new height: only its right edge follows the
  // growth.
  EXPECT_EQ(Pos(L"grpOperate").right, 900);
  EXPECT_TRUE(IsWindowVisible(List()));
  EXPECT_TRUE(IsWindowVisible(window->Toolbar().GetHWND()));
  // The group's rectangle alone does not prove that the pane's own window was resized with it, so
  // that one is measured too.
  const RECT operate = WindowRectIn(window->Operate().GetHWND(), window->GetHWND());
  EXPECT_EQ(operate.bottom - operate.top, listTop - band.top) << "the band's pane follows its group";
}

TEST_F(PictureBackupWindowTest, ATreeNodeFiltersTheListAndUncheckedPicturesAreLeftOutOfTheBackup) {
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  Open();
  CViewPictureBackupLeftPaneInner2& tree = window->LeftPane().View();
  ASSERT_NE(tree.FindNode(Key("data/Trip/a.jpg")), nullptr);
  tree.FindNode(Key("data/Trip/a.jpg"))->Select(true, true);
  // The choice reaches the window as a posted message, so the filter changes only once messages
  // have run.
  picbackup_ui_test::Pump();
  EXPECT_EQ(U8(window->FileList().GetFilter().folder), win::WideToUtf8(Wide(bench / "data/Trip")));
  // a.jpg and b.jpg lie in Trip; c.jpg in home is filtered out.
  EXPECT_EQ(window->FileList().ShownRowCount(), 2);
  tree.TopNode(kNodePhotos)->Select(true, true);
  picbackup_ui_test::Pump();
  // This top node narrows by kind alone, so the folder chosen before must be gone.
  EXPECT_TRUE(window->FileList().GetFilter().folder.IsEmpty());
  EXPECT_EQ(window->FileList().GetFilter().kind, kKindCamera);
  // No number, a made-up one, or the address of a real path of this process (as another
  // process could post): no filter, and the path is neither read nor freed.
  const std::wstring trip = Wide(bench / "data/Trip");
  // Allocated and freed by the test. Had the window freed it, the free below would be the second
  // one; had it changed the text, the comparison would show it.
  wchar_t* heapPath = wcsdup(trip.c_str());
  for (WPARAM forged : {WPARAM{0}, WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(heapPath)})
    PostMessageW(window->GetHWND(), WM_PICBACKUP_FOLDER_FILTER, forged, kKindAll);
  picbackup_ui_test::Pump();
  // The posted messages carried kKindAll, so accepting one of them would have replaced the camera
  // filter still seen here.
  EXPECT_EQ(window->FileList().GetFilter().kind, kKindCamera);
  EXPECT_TRUE(window->FileList().GetFilter().folder.IsEmpty());
  EXPECT_EQ(std::wstring(heapPath), trip);
  free(heapPath);
  // Lifts the camera filter, so the selection steps below work on all three pictures.
  tree.TopNode(kNodeAll)->Select(true, true);
  picbackup_ui_test::Pump();

  // None checked, then one: the backup takes only that one.
  SendMessageW(window->GetHWND(), WM_PICBACKUP_TOOLBAR_COMMAND, kToolbarSelectNone, 0);
  {
    // Found and checked under one hold of the list: its drawing thread regroups the rows
    // the scan brought, renumbering them.
    auto list = window->FileList().GetListCtrl();
    skydesk::CPhotoRowsLock hold(*list);
    const int row = list->FindItem(CString(picbackup::MakePictureKey(Wide(bench / "data/home/c.jpg")).c_str()));
    ASSERT_GE(row, 0);
    list->SelectItem(row, true, false);
  }
  // The row was selected directly in the control, so the test sends the notice that makes the
  // window count the selection again for the toolbar.
  SendMessageW(window->GetHWND(), kMsgSelectionChanged, 0, 0);
  EXPECT_EQ(U8(CString(window->Toolbar().GetControlText(L"btnSelInfo").GetData())), "共选中 1 张照片，0 张大图");
  // Hands the selection to the manager before the backup starts; the upload list below shows that
  // it was taken over.
  SendMessageW(window->GetHWND(), WM_PICBACKUP_SUBMIT_SELECTION, 3, 0);
  // Read before StartBackup, so that the wait can recognise this start by the count going up.
  const int starts = bench.manager->BackupStartsQueued();
  bench.manager->StartBackup();
  ASSERT_TRUE(PumpUntil([&] { return bench.manager->BackupStartsQueued() > starts; })) << "the backup never started";
  EXPECT_EQ(bench.uploader.Uploads(), (std::vector<std::wstring>{Wide(bench / "data/home/c.jpg")}));
  // The uploads stay open until the test ends them, and the manager returns to idle only after
  // that.
  bench.EndUploads(bench.uploader.Uploads());
  ASSERT_TRUE(PumpUntil([&] { return bench.manager->GetState() == picbackup::kStateIdle; }));
}

TEST_F(PictureBackupWindowTest, IgnoredPicturesCommandF5AndTheManagerStoppingWithTheWindow) {
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  Open();
  SendMessageW(window->GetHWND(), WM_PICBACKUP_TOOLBAR_COMMAND, kToolbarIgnored, 0);
  // With nothing ignored yet the command explains how to ignore pictures; it does not open the
  // list of ignored ones.
  EXPECT_EQ(hiddenShown, 0);
  EXPECT_EQ(informed, (std::vector<std::string>{
                          "Vexa云盘 - 备份照片: 不想某些照片出现在扫描结果里？ / "
                          "・忽略单张照片：在扫描结果里右键点击该照片\r\n・忽略整个目录：在扫描结果左侧右键单击该目录"}));
  bench.manager->HidePictures({picbackup::MakePictureKey(Wide(bench / "data/home/c.jpg"))});
  SendMessageW(window->GetHWND(), WM_PICBACKUP_TOOLBAR_COMMAND, kToolbarIgnored, 0);
  EXPECT_EQ(hiddenShown, 1);
  // Still the one explanation from before: with a picture ignored, the same command opens the list
  // instead.
  EXPECT_EQ(informed.size(), 1u);

  MSG f5{window->GetHWND(), WM_KEYDOWN, VK_F5, 0};
  // True means the key was taken and goes no further; the letter below is passed on.
  EXPECT_TRUE(window->PreTranslateMessage(&f5));
  MSG other{window->GetHWND(), WM_KEYDOWN, 'A', 0};
  EXPECT_FALSE(window->PreTranslateMessage(&other));

  DestroyWindow(window->GetHWND());
  // The manager was already running when the window was created over it, yet destroying the window
  // stops it.
  EXPECT_FALSE(bench.manager->IsStarted());
}

// The list's keys, pressed with the list focused and taken by the program's loop: Enter shows
// the selected picture in the viewer as a double click does; the keys for deleting, renaming
// and the clipboard leave the pictures as they are.
TEST_F(PictureBackupWindowTest, EnterInTheListOpensTheSelectedPictureAndTheEditingKeysDoNothing) {
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  Open();
  ShowWindow(parent.hwnd, SW_SHOWNA);
  std::vector<std::string> viewed;
  // Replaces the real viewer, so Enter returns at once and leaves a note of the current key and
  // the number of keys handed over.
  window->FileList().SetViewerRunner([&](HWND, const std::vector<CString>& keys, const CString& current) {
    viewed.push_back(U8(current) + " of " + std::to_string(keys.size()));
    return CString();
  });
  const std::wstring c = picbackup::MakePictureKey(Wide(bench / "data/home/c.jpg"));
  // Offers the message to the windows as the program's loop does and reports whether one of them
  // took it.
  const auto programLoop = [](MSG& m) { return CWnd::WalkPreTranslateTree(nullptr, &m) != FALSE; };
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> viewed;
  } cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, {win::WideToUtf8(c) + " of 3"}},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, {}},
      {"F2", Qt::Key_F2, Qt::NoModifier, {}},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    viewed.clear();
    {
      auto list = window->FileList().GetListCtrl();
      // The hold covers the find and the selection and ends with the block, before the key is
      // pressed.
      skydesk::CPhotoRowsLock hold(*list);
      // Clears what was selected before, so that exactly one picture is selected for each key.
      list->SelectAllItems(FALSE);
      const int row = list->FindItem(CString(c.c_str()));
      ASSERT_GE(row, 0);
      list->SelectItem(row, TRUE, FALSE);
    }
    SetFocus(List());
    // Without the focus, a key that does nothing would pass this test for the wrong reason.
    ASSERT_EQ(GetFocus(), List());
    dlgtest::PressKeyThroughLoop(parent.hwnd, k.key, QString(), programLoop, k.modifiers);
    picbackup_ui_test::Pump();
    EXPECT_EQ(viewed, k.viewed);
    EXPECT_EQ(window->FileList().ShownRowCount(), 3);
    // The list and the manager are counted separately, as a picture could vanish from one and stay
    // in the other.
    EXPECT_EQ(bench.manager->GetPictureCount(), 3u);
  }
}

// A page that cannot come up (its skin file is missing) is no page: it leaves the manager it
// was made over running, with its scan.
TEST_F(PictureBackupWindowTest, APageWhoseSkinIsMissingLeavesTheManagerAndItsScanRunning) {
  // Shown to be running beforehand, so that the same check after the failed Create says something
  // about the page.
  ASSERT_TRUE(bench.manager->IsStarted());
  CDlgPictureBackup missing(*bench.manager, app, config.get());
  missing.SetSkinFile(L"picture_bakcup\\no_such_skin.xml");
  EXPECT_EQ(missing.Create(parent.hwnd, RECT{0, 0, 400, 300}), nullptr);
  EXPECT_TRUE(bench.manager->IsStarted());
  // A started manager is not proof enough; a complete scan that finds all three pictures is.
  ASSERT_NO_FATAL_FAILURE(bench.Scan()) << "the manager's scan after the failed page";
  EXPECT_EQ(bench.manager->GetPictureCount(), 3u);
}

TEST_F(PictureBackupWindowTest, F5IsTakenWithAnEmptyListAndASkinWithoutGroupsCreatesNoViews) {
  Open();
  // F5 is what starts work on an empty window too, so taking it must not depend on the list having
  // rows.
  EXPECT_EQ(window->FileList().ShownRowCount(), 0);
  MSG f5{window->GetHWND(), WM_KEYDOWN, VK_F5, 0};
  EXPECT_TRUE(window->PreTranslateMessage(&f5));

  CDlgPictureBackup bare(*bench.manager, app, nullptr);
  // This skin loads, so Create succeeds, but it lacks the groups that hold the panes, and the
  // panes get no windows. The settings pointer is null here as well.
  bare.SetSkinFile(L"picture_bakcup\\skin_toolbar.xml");
  ASSERT_NE(bare.Create(parent.hwnd, RECT{0, 0, 400, 300}), nullptr);
  EXPECT_EQ(bare.Operate().GetHWND(), nullptr);
  EXPECT_EQ(bare.FileList().GetListHwnd(), nullptr);
  // From here on each message concerns a pane or group that does not exist; the window has to
  // ignore it without following a null pointer.
  SendMessageW(bare.GetHWND(), WM_PICBACKUP_LAYOUT, MAKEWPARAM(3, 4), 0);
  SendMessageW(bare.GetHWND(), WM_PICBACKUP_LAYOUT, MAKEWPARAM(4, 3), 0);
  SendMessageW(bare.GetHWND(), WM_PICBACKUP_PLACE_SPLITTER, 0, 0);
  SendMessageW(bare.GetHWND(), kMsgSelectionChanged, 0, 0);
  // The wheel distance sits in the high word, here -120, one notch towards the user. The cast to
  // DWORD makes the shift unsigned: 0xFFFFFF88 becomes 0xFF880000.
  MSG wheel{bare.GetHWND(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(-120) << 16), MAKELPARAM(10, 10)};
  EXPECT_FALSE(bare.PreTranslateMessage(&wheel));
}

PICTURE_F(PictureBackupWindowTest, PictureWhenAsked) {
  if (picbackup_ui_test::ShotsFolder() == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  Open(1000, 700);
  picbackup_ui_test::SaveShot(parent.hwnd, "window_loaded.png");
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  picbackup_ui_test::SaveShot(parent.hwnd, "window_scanned.png");
  SendMessageW(window->GetHWND(), WM_PICBACKUP_TOOLBAR_COMMAND, kToolbarSelectAll, 0);
  SendMessageW(window->GetHWND(), WM_PICBACKUP_SUBMIT_SELECTION, 3, 0);
  bench.manager->StartBackup();
  // The picture of a running backup needs an upload that has begun and not ended, hence this wait
  // and the EndUploads after the shot.
  ASSERT_TRUE(PumpUntil([&] { return !bench.uploader.Uploads().empty(); }));
  picbackup_ui_test::SaveShot(parent.hwnd, "window_backup.png");
  bench.EndUploads(bench.uploader.Uploads());
  // The finish view is pictured once the manager is idle again, which it becomes after the last
  // upload ends.
  ASSERT_TRUE(PumpUntil([&] { return bench.manager->GetState() == picbackup::kStateIdle; }));
  picbackup_ui_test::SaveShot(parent.hwnd, "window_finish.png");
}

}  // namespace
