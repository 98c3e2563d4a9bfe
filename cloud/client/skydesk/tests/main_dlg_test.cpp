// The main window over a scripted application: tab strip and views, the navigation tree,
// hiding to the tray and showing again, hit tests and limits, the status bar's records,
// the user panel and the menu commands; the picture backup page, the extra-functions
// panel, the skin chooser, the lottery and the net-disk view's host.
#include <gtest/gtest.h>

#include "clickable_controls.h"
#include "foundation/posted_records.h"
#include "device/mobile_page.h"

#include "viewer/player_window.h"
#include "viewer/web_collection.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "albums/album_page.h"
#include "extras/extend_functions_dlg.h"
#include "extras/lottery_dlg.h"
#include "manager_test_support.h"
#include "netdisk/copy_progress.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"
#include "picbackup_ui/backup_window.h"
#include "picbackup_ui/operate_pane.h"
#include "sharing/share_link_dialog.h"
#include "binding_support.h"
#include "scripted_main_host.h"
#include "dialogs_test_support.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/skin_defaults.h"
#include "dialogs/task_status.h"
#include "foundation/ui_config.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_file_list.h"
#include "skydesk/app_files.h"
#include "skydesk/command_line.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/v3_update_obj.h"
#include "skydesk/sec_upload_tip.h"
#include "skydesk/status_broadcast.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui/tree_ctrl.h"
#include "binding/virtual_paths.h"
#include "albums/left_tree_items.h"
#include "ui_test_support.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"
#include "com/oleauto.h"
#include "picbackup_ui/backup_prompts.h"
#include "viewer/picture_view.h"
#include "viewer/web_collection.h"
#include "../src/main_groups.h"
#include "../src/main_safebox.h"
#include "netdisk/cloud_dir_local.h"
#include "safebox/safebox_view_common.h"
#include "win/testing/pictures.h"

namespace desk {
namespace {

class MainDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
    setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
    EnsureUiTestApp();
    StartupGdiplus();
    CComSkinDialog::SetSkin(&dlgtest::DefaultSkin());
    // The pages' skin files come through the process's skin manager, as in the program.
    static const bool loaded = [] {
      const char* build = std::getenv("SUITE_BINARY_DIR");
      return GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
    }();
    (void)loaded;
    host = std::make_unique<ScriptedHost>();
    host->config.SetUser(L"10001");
    host->info.nickName = L"演示用户";
    host->info.level = 3;
    host->info.usedBytes = 3ull << 30;
    host->info.totalBytes = 36ull << 30;
  }
  void TearDown() override {
    dlg.reset();
    CComSkinDialog::SetSkin(nullptr);
  }
  CTaveloDlg& Open() {
    dlg = std::make_unique<CTaveloDlg>(host.get());
    EXPECT_TRUE(dlg->CreateMainWindow());
    return *dlg;
  }
  void Click(int id) {
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = dlg->GetControl(id);
    ASSERT_NE(msg.pSender, nullptr) << id;
    if (!uitest::ExpectClickable(dlg->GetPaintManager(), msg.pSender, "main window")) return;
    dlg->Notify(msg);
  }
  RECT Pos(int id) { return dlg->GetControl(id)->GetPos(); }
  // A mouse event at a point of the shown window (its client coordinates) as the pointer
  // gives it, through the window layer, and the work it posts.
  void MouseAt(QEvent::Type type, POINT at) {
    RECT frame{};
    GetWindowRect(dlg->GetHWND(), &frame);
    const QPointF local(at.x, at.y), global(frame.left + at.x, frame.top + at.y);
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win::WidgetOf(dlg->GetHWND()), &e);
    PumpAll();
  }
  void ClickAt(POINT at) {
    uitest::ExpectEveryShownWindowTakesItsClicks("before a click on the main window");
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) MouseAt(type, at);
  }
  // A click in the middle of a control of the window.
  void ClickControl(int id) {
    if (!uitest::ExpectClickable(dlg->GetPaintManager(), dlg->GetControl(id), "main window")) return;
    const RECT r = Pos(id);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // A click on the first link of a label as the user makes it: in the middle of the link the
  // label drew (false when it drew none).
  bool ClickLink(int id) {
    auto* label = dynamic_cast<CUILabel*>(dlg->GetControl(id));
    if (label == nullptr || !dlgtest::PumpUntil([&] { return label->GetLinkCount() == 1; })) return false;
    const RECT link = label->GetLinkRect(0);
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    SendMessageW(dlg->GetHWND(), WM_MOUSEMOVE, 0, at);
    SendMessageW(dlg->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(dlg->GetHWND(), WM_LBUTTONUP, 0, at);
    PumpAll();
    return true;
  }
  // Shown by its own style (a view's parent may be hidden).
  static bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
  void PumpAll() {
    for (int i = 0; i < 5; ++i) Pump();
  }
  // Past the 20 ms after which the views left are hidden.
  void PumpAWhile() {
    for (int i = 0; i < 20; ++i) {
      Pump();
      Sleep(5);
    }
  }

  testing::TempFolder temp;
  std::unique_ptr<ScriptedHost> host;
  std::unique_ptr<CTaveloDlg> dlg;
};

TEST_F(MainDlgTest, TheWindowStartsCentredWithTheNetDiskViewAndTheTabsInTheirSlots) {
  CTaveloDlg& w = Open();
  EXPECT_EQ(FindWindowW(nullptr, kProductName), w.GetHWND()) << "other starts find it by its title";
  EXPECT_NE(GetPropW(w.GetHWND(), CTaveloDlg::kWindowProperty), nullptr);
  EXPECT_EQ(host->registered, w.GetHWND());
  EXPECT_EQ(w.CurrentViewId(), 1);
  EXPECT_EQ(w.CaptionHeight(), 115) << "the height of bg_frame_top.png";
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowAllFiles);
  // Visible tabs take slots 86 px apart from x 285; 1021, 1023 and 1026 take none.
  const int expected[][2] = {{1019, 285}, {1020, 371}, {1022, 457}, {1024, 543}, {1025, 629}};
  for (const auto& e : expected) {
    EXPECT_TRUE(w.GetControl(e[0])->IsVisible()) << e[0];
    EXPECT_EQ(Pos(e[0]).left, e[1]) << e[0];
  }
  for (int hidden : {1021, 1023, 1026}) EXPECT_FALSE(w.GetControl(hidden)->IsVisible()) << hidden;
  // The net-disk view sits right of the tree, between caption and status bar.
  const RECT view = w.ViewRect();
  RECT client{};
  GetClientRect(w.GetHWND(), &client);
  EXPECT_EQ(view.left, 1 + 160);
  EXPECT_EQ(view.top, 115);
  EXPECT_EQ(view.bottom, client.bottom - 26);
  RECT placed{};
  GetWindowRect(w.CurrentView(), &placed);
  POINT origin{placed.left, placed.top};
  ScreenToClient(w.GetHWND(), &origin);
  EXPECT_EQ(origin.x, view.left);
  EXPECT_EQ(origin.y, view.top);
  // The user panel shows the account.
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kNickLabel)->GetText().GetData()), L"演示用户");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kLevel)->GetText().GetData()), L"3级");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kSpace)->GetText().GetData()), L"3.0GB / 36.0GB");
}

TEST_F(MainDlgTest, WithoutTheMobileTabTheLaterTabsMoveLeftAndAShownMobileViewGoesBackToTheDisk) {
  CTaveloDlg& w = Open();
  Click(CTaveloDlg::kTabMobile);
  EXPECT_EQ(w.CurrentViewId(), 9);
  // The tab shows the phone page, whose statistics reach the application.
  ASSERT_NE(w.MobilePage(), nullptr);
  EXPECT_EQ(w.CurrentView(), w.MobilePage()->GetHWND());
  EXPECT_NE(GetWindowLongW(w.MobilePage()->GetHWND(), GWL_STYLE) & WS_VISIBLE, 0);
  TNotifyUI send;
  send.Type = NotifyClick;
  send.pSender = w.MobilePage()->FindControl(L"BtnSend");
  ASSERT_NE(send.pSender, nullptr);
  w.MobilePage()->SetText(L"EditPhone", L"13800138000");
  host->stats.clear();
  w.MobilePage()->Notify(send);
  EXPECT_EQ(host->stats, std::vector<int>{device::CCloudMobileDialog::kSendStat});
  host->config.SetShowTabButtonMobileDisk(0);
  SendMessageW(w.GetHWND(), WM_UPDATE_MOBILE_TAB, 0, 0);
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kTabMobile)->IsVisible());
  EXPECT_EQ(Pos(CTaveloDlg::kTabFunctions).left, 543);
  EXPECT_EQ(w.CurrentViewId(), 1);
  EXPECT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabNetDisk));
}

TEST_F(MainDlgTest, TheAutomaticBackupMessageShowsTheFunctionsTabAndOpensTheBackupOverTheWindow) {
  CTaveloDlg& w = Open();
  SendMessageW(w.GetHWND(), WM_SHOW_AUTOBACKUP_TAB, 0, 0);
  EXPECT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabFunctions));
  EXPECT_EQ(w.CurrentViewId(), 7);
  EXPECT_EQ(host->autoBackupOwners, std::vector<HWND>{w.GetHWND()});
  // What the application's parts take does not reach the window's own handling.
  host->routedMessage = WM_SHOW_AUTOBACKUP_TAB;
  SendMessageW(w.GetHWND(), WM_SHOW_AUTOBACKUP_TAB, 0, 0);
  EXPECT_EQ(host->autoBackupOwners.size(), 1u);
}

TEST_F(MainDlgTest, TabsAndTreeRowsChooseTheViewAndTheStatusBar) {
  CTaveloDlg& w = Open();
  struct Case {
    bool tab;
    int id;
    int viewId;
    bool statusBar;
    int viewLeft;
  } cases[] = {
      {true, CTaveloDlg::kTabFunctions, 7, true, 1},   // no tree: from the left inset, to 2 above the bottom
      {true, CTaveloDlg::kTabNetDisk, 1, true, 161},
      {false, CTaveloDlg::kRowSafeBox, 8, false, 161},  // a view row wins over the checked net-disk tab
      {false, CTaveloDlg::kRowMyShares, 10, false, 161},
      {false, CTaveloDlg::kRowPictures, 1, true, 161},  // a category row shows the net disk
      {true, CTaveloDlg::kTabPhoto, 2, true, 1},
  };
  for (const Case& c : cases) {
    if (c.tab) Click(c.id);
    else SendMessageW(w.GetHWND(), WM_UPDATE_TABS, static_cast<WPARAM>(c.id), 0);
    EXPECT_EQ(w.CurrentViewId(), c.viewId) << c.id;
    EXPECT_EQ(w.IsStatusBarShown(), c.statusBar) << c.id;
    EXPECT_EQ(w.ViewRect().left, c.viewLeft) << c.id;
    EXPECT_TRUE(Shown(w.CurrentView())) << c.id;
  }
  // The other views go 20 ms later.
  HWND current = w.CurrentView();
  PumpAWhile();
  int visible = 0;
  for (int key : {1019, 1024, 1025, 1083, 1084, 1087})
    if (w.ViewOf(key) != nullptr && w.ViewOf(key) != current && Shown(w.ViewOf(key))) ++visible;
  EXPECT_EQ(visible, 0);
  EXPECT_TRUE(Shown(current));
  // A second click on the net-disk tab goes back to all files.
  Click(CTaveloDlg::kTabNetDisk);
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowDocuments, 0);
  Click(CTaveloDlg::kTabNetDisk);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowAllFiles);
  // Rows that are no view (separators, the history waiting for its dialog) change nothing.
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, 1088, 0);
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, 5000, 0);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowAllFiles);
}

TEST_F(MainDlgTest, TheAlbumTabMakesTheAlbumPageOnceAndTellsItOfEveryShowing) {
  // The page's skin files come through the process's skin manager, as in the program.
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  CTaveloDlg& w = Open();
  EXPECT_EQ(w.AlbumPane(), nullptr) << "made on first use";
  auto pendingShown = [](HWND pane) {
    MSG msg;
    return PeekMessageW(&msg, pane, skydesk::kAlbumPageShownMessage, skydesk::kAlbumPageShownMessage, PM_NOREMOVE) != 0;
  };
  Click(CTaveloDlg::kTabPhoto);
  skydesk::CInstagramLeftPane* pane = w.AlbumPane();
  ASSERT_NE(pane, nullptr);
  const HWND page = pane->GetHWND();
  EXPECT_EQ(pane->GetMode(), 2);
  EXPECT_EQ(GetParent(page), w.GetHWND());
  EXPECT_EQ(w.CurrentView(), page);
  EXPECT_EQ(w.ViewOf(CTaveloDlg::kTabPhoto), page);
  ASSERT_NE(skydesk::GetAlbumViewWindows(), nullptr) << "the views open the page's dialogs";
  auto* windows = dynamic_cast<skydesk::CAlbumPageWindows*>(skydesk::GetAlbumViewWindows());
  ASSERT_NE(windows, nullptr);
  EXPECT_TRUE(static_cast<bool>(windows->viewer)) << "\"查看\" opens the album picture viewer";
  RECT placed{};
  GetWindowRect(page, &placed);
  const RECT view = w.ViewRect();
  EXPECT_EQ(placed.right - placed.left, view.right - view.left);
  EXPECT_EQ(placed.bottom - placed.top, view.bottom - view.top);
  EXPECT_TRUE(pendingShown(page));
  PumpAWhile();
  EXPECT_FALSE(pendingShown(page));
  EXPECT_NE(pane->Dialog().GetHWND(), nullptr) << "the sized pane makes its album dialog";
  EXPECT_EQ(std::wstring(pane->Dialog().CurrentViewName().GetString()), skydesk::kViewAllPhoto) << "2099: mode 2's first view";
  // Away and back: the same pane, hidden while away, told again.
  Click(CTaveloDlg::kTabFunctions);
  PumpAWhile();
  EXPECT_FALSE(Shown(page));
  EXPECT_FALSE(w.PreTranslateAlbumMessage(nullptr)) << "keys go to the page only while it shows";
  Click(CTaveloDlg::kTabPhoto);
  EXPECT_EQ(w.AlbumPane(), pane);
  EXPECT_EQ(pane->GetMode(), 2);
  EXPECT_TRUE(Shown(page));
  EXPECT_TRUE(pendingShown(page));
  Pump();
  // The shared albums are the functions tab's second page: the same pane in its mode 3,
  // reached from the panel (its tile asks the window to arrange the views again); a click
  // on the functions tab goes back to the panel.
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_EQ(w.CurrentViewId(), 7);
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_EQ(w.CurrentViewId(), 7) << "a second click on the panel stays";
  w.FunctionsPanel()->RunAction(L"BtnShareAblum");
  EXPECT_EQ(w.AlbumPane(), pane);
  EXPECT_EQ(pane->GetMode(), 3);
  EXPECT_EQ(w.CurrentView(), page);
  EXPECT_EQ(w.CurrentViewId(), 3);
  EXPECT_EQ(host->stats.back(), 602);
  PumpAWhile();
  EXPECT_TRUE(Shown(page)) << "not hidden as another tab's view";
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_EQ(w.CurrentViewId(), 7);
  EXPECT_EQ(w.CurrentView(), w.FunctionsPanel()->GetHWND());
  // The automatic backup over the panel leaves the panel in place.
  PostMessageW(w.GetHWND(), WM_SHOW_AUTOBACKUP_TAB, 0, 0);
  PumpAll();
  EXPECT_EQ(w.CurrentViewId(), 7);
  Click(CTaveloDlg::kTabPhoto);
  EXPECT_EQ(pane->GetMode(), 2);
  PumpAWhile();
  EXPECT_TRUE(Shown(page));
  // A photo's "source file" brings the net-disk tab up on the disk root.
  windows->ShowNetDiskFile(page, L"IMG_0001.jpg");
  PumpAWhile();
  EXPECT_EQ(w.CurrentViewId(), 1) << "the net-disk view";
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowAllFiles);
  EXPECT_FALSE(Shown(page));
  // Closing takes the page and its windows along.
  dlg.reset();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(skydesk::GetAlbumViewWindows(), nullptr);
}

// The picture backup's "go to the album" (WM_SHOW_ALBUM_TAB) brings the album tab up from
// another tab and hands the page the entry it names with its refresh; the page shows it.
TEST_F(MainDlgTest, ThePictureBackupsWayToTheAlbumsShowsTheEntryItNames) {
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  CTaveloDlg& w = Open();
  Click(CTaveloDlg::kTabFunctions);
  PumpAWhile();
  for (const auto& [entry, view, item] :
       {std::tuple{WPARAM{2}, skydesk::kViewAlbums, L"TreeTitleMyPhotoAblum"},
        std::tuple{WPARAM{1}, skydesk::kViewAllPhoto, L"TreeTitleAllPicture"}}) {
    SCOPED_TRACE(entry);
    Click(CTaveloDlg::kTabFunctions);
    PumpAWhile();
    SendMessageW(w.GetHWND(), picbackup_ui::WM_SHOW_ALBUM_TAB, entry, 1);
    skydesk::CInstagramLeftPane* pane = w.AlbumPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(w.CurrentView(), pane->GetHWND());
    EXPECT_EQ(pane->GetMode(), 2);
    // The page gets the entry and the refresh asked for.
    MSG told{};
    ASSERT_TRUE(PeekMessageW(&told, pane->GetHWND(), skydesk::kPaneShowEntryMessage, skydesk::kPaneShowEntryMessage,
                             PM_NOREMOVE));
    EXPECT_EQ(told.wParam, entry);
    EXPECT_EQ(told.lParam, 1);
    PumpAWhile();
    EXPECT_EQ(std::wstring(pane->Dialog().CurrentViewName().GetString()), view);
    auto* chosen = dynamic_cast<CUITreeElement*>(pane->FindControl(item));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsSelected());
  }
}

TEST_F(MainDlgTest, ATabClickWhileTheClientMayNotActOnlyBringsTheLoginUp) {
  CTaveloDlg& w = Open();
  host->canAct = false;
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_EQ(host->loginShown, 1);
  EXPECT_EQ(w.CurrentViewId(), 1);
  EXPECT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabNetDisk));
  // So does the portrait, counted as the way in (signed in, it opens the head-image dialog:
  // main_head_image_test.cpp).
  Click(CTaveloDlg::kHeadImage);
  EXPECT_EQ(host->loginShown, 2);
  EXPECT_EQ(host->stats.back(), 630);
  EXPECT_EQ(host->clicks.back(), 1);
}

TEST_F(MainDlgTest, CloseAndEscHideToTheTrayAndTheShowMessageBringsTheWindowBack) {
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
  Click(CTaveloDlg::kClose);
  EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
  EXPECT_EQ(host->quits, 0) << "closing never ends the program";
  PostMessageW(w.GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
  PumpAll();
  EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
  SendMessageW(w.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
  SendMessageW(w.GetHWND(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(w.GetHWND()));
  // A restore from the system goes through the show message too.
  SendMessageW(w.GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
  PumpAll();
  EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
  // Locked, the show message brings the lock screen instead.
  Click(CTaveloDlg::kClose);
  host->locked = true;
  host->canAct = false;
  SendMessageW(w.GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
  EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
  EXPECT_EQ(host->locks, 1);
  EXPECT_TRUE(host->messages.empty());
  // A request that wanted something of the window is told why nothing happens.
  SendMessageW(w.GetHWND(), WM_SHOW_MAIN_WINDOW, 1, 0);
  EXPECT_EQ(host->locks, 2);
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(host->messages[0].text, L"云盘已锁定，请先解锁后再领取。");
}

// Esc as the message loop sees it: the skin's key handling would swallow it (the window has
// no "cancel" control), so the window takes it first, for itself and the windows inside it;
// an edit control and a window of its own over it keep theirs.
TEST_F(MainDlgTest, EscFromTheLoopHidesTheWindowFromInsideItButNotFromAnEditorOrAnotherWindow) {
  CTaveloDlg& w = Open();
  const HWND view = w.CurrentView();
  ASSERT_NE(view, nullptr);
  dlgtest::Recorder list, popup;
  const HWND inner = list.Create(view, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 20);
  ASSERT_NE(inner, nullptr);
  const HWND editor = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, inner, nullptr, nullptr, nullptr);
  ASSERT_NE(editor, nullptr);
  const HWND dialog = popup.Create(w.GetHWND(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 20);
  ASSERT_NE(dialog, nullptr);
  auto esc = [](HWND target) {
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    return msg;
  };
  for (HWND target : {w.GetHWND(), view, inner}) {
    w.ShowMainWindow();
    ASSERT_TRUE(IsWindowVisible(w.GetHWND()));
    const MSG msg = esc(target);
    EXPECT_TRUE(w.PreTranslateCancel(&msg));
    EXPECT_FALSE(IsWindowVisible(w.GetHWND())) << (target == view ? "view" : target == inner ? "view's list" : "window");
  }
  w.ShowMainWindow();
  for (HWND target : {editor, dialog}) {
    const MSG msg = esc(target);
    EXPECT_FALSE(w.PreTranslateCancel(&msg)) << (target == editor ? "editor" : "dialog");
  }
  MSG msg = esc(w.GetHWND());
  msg.wParam = VK_RETURN;
  EXPECT_FALSE(w.PreTranslateCancel(&msg));
  EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
  DestroyWindow(dialog);
  DestroyWindow(editor);
  DestroyWindow(inner);
}

// The status bar's detail text (a selection's size and time) widens with the window up to the
// instant-upload text, and never runs under it.
TEST_F(MainDlgTest, TheStatusDetailWidensWithTheWindowUpToTheInstantUploadText) {
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);
  for (int width : {CTaveloDlg::kMinWidth, 1300, 1000}) {
    SetWindowPos(w.GetHWND(), nullptr, 0, 0, width, 700, SWP_NOMOVE | SWP_NOZORDER);
    PumpAll();
    const RECT detail = Pos(CTaveloDlg::kStatusText2), tip = Pos(CTaveloDlg::kSecUpload);
    EXPECT_EQ(detail.left, Pos(CTaveloDlg::kStatusText1).right + 10) << width;
    EXPECT_EQ(detail.right, width - 490) << width;
    EXPECT_LT(detail.right, tip.left) << width;
    EXPECT_EQ(detail.bottom, Pos(CTaveloDlg::kStatusText1).bottom) << width;
  }
}

// The lottery button's tooltip follows the day's draw state the binding reports.
TEST_F(MainDlgTest, TheLotteryButtonsTooltipFollowsTheDaysDrawState) {
  CTaveloDlg& w = Open();
  const struct {
    int state;
    const wchar_t* tip;
  } cases[] = {{-1, L"抽奖"}, {0, L"今天已经抽奖了，请明天再来点我 ^_^"}, {2, L"抽奖中..."}, {1, L"天天抽奖赚空间"}, {7, L"天天抽奖赚空间"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CTaveloDlg::LotteryButtonTip(c.state), c.tip) << c.state;
    SendMessageW(w.GetHWND(), WM_SHOW_LOTTERY_STATE, 0, c.state);
    EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kLottery)->GetToolTip().GetData()), c.tip) << c.state;
  }
}

TEST_F(MainDlgTest, HitTestsLimitsAndTheMaximisedPlace) {
  CTaveloDlg& w = Open();
  SetWindowPos(w.GetHWND(), nullptr, 100, 100, 1000, 700, SWP_NOZORDER);
  auto hit = [&](int x, int y) {
    POINT p{x, y};
    ClientToScreen(w.GetHWND(), &p);
    return w.HitTest(p);
  };
  const RECT close = Pos(CTaveloDlg::kClose);
  struct Case {
    int x, y;
    LRESULT code;
  } cases[] = {
      {240, 10, HTCAPTION},                         // the caption band outside any control
      {close.left + 5, close.top + 5, HTCLIENT},    // a caption button stays clickable
      {Pos(1019).left + 5, Pos(1019).top + 5, HTCLIENT},
      {0, 0, HTTOPLEFT},        {999, 0, HTTOPRIGHT},    {991, 691, HTBOTTOMRIGHT},  // the big grip: 10 px
      {0, 699, HTBOTTOMLEFT},   {500, 699, HTBOTTOM},    {999, 400, HTRIGHT},
      {0, 400, HTLEFT},         {500, 400, HTCLIENT},    {3, 695, HTCLIENT},          // 4 px off the corner
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.code) << c.x << "," << c.y;

  MINMAXINFO mm{};
  SendMessageW(w.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_EQ(mm.ptMinTrackSize.x, 900);
  EXPECT_EQ(mm.ptMinTrackSize.y, 600);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(mm.ptMaxPosition.x, work.left - 3);
  EXPECT_EQ(mm.ptMaxSize.x, work.right - work.left + 6);

  // Maximised, the whole caption band moves the window (no edge sizes it).
  w.ShowMainWindow();
  SendMessageW(w.GetHWND(), WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700));
  EXPECT_TRUE(w.IsMaximizedFlag());
  EXPECT_EQ(host->config.GetInt(L"ShowMainWndMax", 0), 1);
  EXPECT_EQ(hit(0, 0), HTCAPTION);
  EXPECT_EQ(hit(999, 400), HTCLIENT);
  SendMessageW(w.GetHWND(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000, 700));
  EXPECT_FALSE(w.IsMaximizedFlag());
  EXPECT_EQ(host->config.GetInt(L"ShowMainWndMax", 1), 0);
}

TEST_F(MainDlgTest, ASavedPlaceIsUsedAndARestoredWindowKeepsItsPlaceWhenHidden) {
  host->config.SetMainDialogRect(RECT{40, 50, 40 + 1000, 50 + 650});
  CTaveloDlg& w = Open();
  RECT r{};
  GetWindowRect(w.GetHWND(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 1000);
  w.ShowMainWindow();
  SetWindowPos(w.GetHWND(), nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Click(CTaveloDlg::kClose);
  const RECT saved = host->config.GetMainDialogRect();
  EXPECT_EQ(saved.left, 70);
  EXPECT_EQ(saved.top, 80);
}

TEST_F(MainDlgTest, TaskStatusRecordsAreShownOnTheNetDiskViewAndReleasedOnce) {
  CTaveloDlg& w = Open();
  auto* progress = CTaskStatusProgressInfo::Create();
  progress->firstSum = 12;
  progress->thirdSum = 5;
  progress->value12 = 1536;
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusProgress, progress));
  EXPECT_EQ(progress->RefCount(), 2);
  PumpAll();
  EXPECT_EQ(progress->RefCount(), 1) << "the window let go of its reference";
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kSpeed)->IsVisible());
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kSpeed)->GetText().GetData()), L"1.5 MB/s");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"剩余文件：7");
  // Another view: the record is still released, the texts stay.
  Click(CTaveloDlg::kTabFunctions);
  auto* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"空间不足";
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
  PumpAll();
  EXPECT_EQ(error->RefCount(), 1);
  Click(CTaveloDlg::kTabNetDisk);
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
  PumpAll();
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"空间不足");
  // A record of the wrong class or none: nothing shown, no crash.
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusProgress, error));
  PostMessageW(w.GetHWND(), WM_TASK_STATUS, 99, 0);
  PumpAll();
  EXPECT_EQ(error->RefCount(), 1);
  progress->Release();
  error->Release();
}

TEST_F(MainDlgTest, SpeedAndSpaceTexts) {
  const struct {
    int kb;
    const wchar_t* text;
  } speeds[] = {{0, L"0 KB/s"}, {999, L"999 KB/s"}, {1000, L"1.0 MB/s"}, {2048, L"2.0 MB/s"}, {-5, L"0 KB/s"}};
  for (const auto& s : speeds) EXPECT_EQ(CTaveloDlg::FormatSpeed(s.kb), s.text) << s.kb;
  const uint64_t gb = 1ull << 30;
  const struct {
    uint64_t used, total;
    const wchar_t* text;
  } spaces[] = {{0, 36 * gb, L"0.0GB / 36.0GB"},
                {1, 36 * gb, L"0.0GB / 36.0GB"},  // 0.01 shown with one decimal
                {gb / 2, 2048 * gb + 512 * gb, L"0.5GB / 2.5TB"},
                {1500 * gb, 1024 * gb, L"1.5TB / 1024.0GB"}};
  for (const auto& s : spaces) EXPECT_EQ(CTaveloDlg::FormatSpaceText(s.used, s.total), s.text);
}

TEST_F(MainDlgTest, MenuCommandsRunOnlyWhenOfferedAndTheNoticeBarFreesItsText) {
  CTaveloDlg& w = Open();
  // The settings dialog, the transfer list and the service's pages (no engine here) are not offered.
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuSettings));
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuHelp));
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuLottery));
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuToggleFloating)) << "no floating window in this session";
  w.RunMenuCommand(CTaveloDlg::kMenuHelp);
  EXPECT_TRUE(host->links.empty());
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuTransferHistory));
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kMoreInfo)->IsEnabled());
  w.RunMenuCommand(CTaveloDlg::kMenuSettings);
  w.RunMenuCommand(CTaveloDlg::kMenuPauseSync);
  EXPECT_FALSE(host->syncRunning);
  EXPECT_FALSE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuPauseSync));
  w.RunMenuCommand(CTaveloDlg::kMenuResumeSync);
  EXPECT_TRUE(host->syncRunning);
  w.RunMenuCommand(CTaveloDlg::kMenuLock);
  w.RunMenuCommand(CTaveloDlg::kMenuSwitchAccount);
  w.RunMenuCommand(CTaveloDlg::kMenuAbout);
  PumpAll();
  w.RunMenuCommand(CTaveloDlg::kMenuExit);
  EXPECT_EQ(host->locks, 1);
  EXPECT_EQ(host->switches, 1);
  EXPECT_EQ(host->abouts, 1);
  EXPECT_EQ(host->quits, 1);
  host->canAct = false;
  w.RunMenuCommand(CTaveloDlg::kMenuSwitchAccount);
  EXPECT_EQ(host->switches, 1);

  PostMessageW(w.GetHWND(), WM_SET_NOTICE_BAR, 1, MainWindowText<WM_SET_NOTICE_BAR>::Hand(L"下载完成"));
  PumpAll();
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kNoticeBar)->IsVisible());
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kNoticeBar)->GetText().GetData()), L"下载完成");
  Click(CTaveloDlg::kNoticeBar);
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kNoticeBar)->IsVisible());
  PostMessageW(w.GetHWND(), WM_SET_NOTICE_BAR, 0, 0);
  PumpAll();
}

// The main window is found by its class from other processes, which may post its messages
// with any number: neither a made-up number nor the address of a real record of this
// process shows, changes or frees anything (the sanitizer would tell a freed stack record).
TEST_F(MainDlgTest, RecordsPostedWithNumbersNotHandedOverTakeNothing) {
  CTaveloDlg& w = Open();
  const HWND hwnd = w.GetHWND();
  const std::wstring nickname = w.NickName();
  TipRecord liveTip{};
  CopyToField(liveTip.text, 1024, L"伪造");
  DownloadFinishedInfo liveReport;
  liveReport.paths = new wchar_t[3]{L'/', L'a', 0};
  std::wstring liveText = L"伪造";
  MainWindowText<WM_SET_NOTICE_BAR> liveBar{L"伪造"};
  using Post = win::testing::Posted;
  for (const std::uintptr_t forged : {std::uintptr_t{0x5A5A5A5A}, std::uintptr_t{1}}) {
    for (const Post& post : {Post{WM_SHOW_TIP, forged, 0}, Post{WM_DOWNLOAD_FINISHED, forged, 0},
                             Post{WM_SET_NOTICE_BAR, 1, static_cast<LPARAM>(forged)},
                             Post{WM_SHOW_NOTICE_LINK, 0, static_cast<LPARAM>(forged)},
                             Post{WM_NICKNAME_CHANGED, 0, static_cast<LPARAM>(forged)},
                             Post{WM_SET_PORTRAIT_FILE, 0, static_cast<LPARAM>(forged)}})
      ASSERT_TRUE(PostMessageW(hwnd, post.message, post.wParam, post.lParam)) << post.message;
  }
  for (const Post& post : {Post{WM_SHOW_TIP, reinterpret_cast<WPARAM>(&liveTip), 0},
                           Post{WM_DOWNLOAD_FINISHED, reinterpret_cast<WPARAM>(&liveReport), 0},
                           Post{WM_SET_NOTICE_BAR, 1, reinterpret_cast<LPARAM>(&liveBar)},
                           Post{WM_SHOW_NOTICE_LINK, 0, reinterpret_cast<LPARAM>(liveText.c_str())},
                           Post{WM_NICKNAME_CHANGED, 0, reinterpret_cast<LPARAM>(liveText.c_str())},
                           Post{WM_SET_PORTRAIT_FILE, 0, reinterpret_cast<LPARAM>(liveText.c_str())}})
    ASSERT_TRUE(PostMessageW(hwnd, post.message, post.wParam, post.lParam)) << post.message;
  PumpAll();
  EXPECT_TRUE(host->messages.empty()) << "no tip shown";
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kNoticeBar)->IsVisible()) << "no notice bar, no download notice";
  EXPECT_EQ(w.PendingNoticeLink(), L"");
  EXPECT_EQ(w.NickName(), nickname);
  EXPECT_EQ(w.Portrait(), nullptr) << "no portrait file taken";
  EXPECT_EQ(liveText, L"伪造");
  EXPECT_EQ(liveBar.text, L"伪造");
  EXPECT_EQ(std::wstring(liveReport.paths), L"/a");
  // The same messages with numbers this process handed over still work.
  host->messageAnswer = IDOK;
  auto tip = std::make_unique<TipRecord>();
  CopyToField(tip->text, 1024, L"真的");
  EXPECT_EQ(SendMessageW(hwnd, WM_SHOW_TIP, PostedRecords<TipRecord>::Hand(std::move(tip)), 0), IDOK);
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(host->messages[0].text, L"真的");
  auto report = std::make_unique<DownloadFinishedInfo>();
  report->paths = new wchar_t[3]{L'/', L'b', 0};
  SendMessageW(hwnd, WM_DOWNLOAD_FINISHED, PostedRecords<DownloadFinishedInfo>::Hand(std::move(report)), 0);
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kNoticeBar)->IsVisible());
}

TEST_F(MainDlgTest, ATipRecordIsShownAsTheWindowsMessageBoxAndFreed) {
  // The record's layout, as the application and other parts fill it.
  EXPECT_EQ(offsetof(TipRecord, text), 0u);
  EXPECT_EQ(offsetof(TipRecord, caption), 2048u);
  EXPECT_EQ(offsetof(TipRecord, style), 2560u);
  CTaveloDlg& w = Open();
  host->messageAnswer = IDYES;
  auto tip = std::make_unique<TipRecord>();
  CopyToField(tip->text, 1024, L"无法删除“a.txt”，文件正在使用。");
  tip->style = 48;
  EXPECT_EQ(SendMessageW(w.GetHWND(), WM_SHOW_TIP, PostedRecords<TipRecord>::Hand(std::move(tip)), 0), IDYES);
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(host->messages[0].text, L"无法删除“a.txt”，文件正在使用。");
  EXPECT_EQ(host->messages[0].caption, kProductName) << "an empty caption is the product's name";
  EXPECT_EQ(host->messages[0].style, 48u);
  // Fields without their end: the text up to the field's end, the caption replaced.
  tip = std::make_unique<TipRecord>();
  std::fill(std::begin(tip->text), std::end(tip->text), u'长');
  std::fill(std::begin(tip->caption), std::end(tip->caption), u'题');
  SendMessageW(w.GetHWND(), WM_SHOW_TIP, PostedRecords<TipRecord>::Hand(std::move(tip)), 0);
  ASSERT_EQ(host->messages.size(), 2u);
  EXPECT_EQ(host->messages[1].text.size(), 1024u);
  EXPECT_EQ(host->messages[1].caption, kProductName);
  EXPECT_EQ(SendMessageW(w.GetHWND(), WM_SHOW_TIP, 0, 0), 0) << "no record";
}

// The picture backup page over the session's manager: a placeholder while the application
// has none, then the page on the tab's next showing, told to the application and dropped
// (the manager's thread with it) before the manager goes.
TEST_F(MainDlgTest, ThePictureBackupTabShowsThePageOverTheSessionsManager) {
  picbackup_test::Bench bench;
  ASSERT_NO_FATAL_FAILURE(bench.Open());
  CTaveloDlg& w = Open();
  Click(CTaveloDlg::kTabPictureBackup);
  EXPECT_EQ(w.PictureBackupPage(), nullptr) << "no manager: the placeholder";
  const HWND placeholder = w.CurrentView();
  ASSERT_NE(placeholder, nullptr);

  host->pictureManager = bench.manager.get();
  Click(CTaveloDlg::kTabNetDisk);
  Click(CTaveloDlg::kTabPictureBackup);
  ASSERT_NE(w.PictureBackupPage(), nullptr);
  const HWND page = w.PictureBackupPage()->GetHWND();
  EXPECT_EQ(w.CurrentView(), page);
  EXPECT_EQ(w.ViewOf(CTaveloDlg::kTabPictureBackup), page);
  EXPECT_EQ(host->pictureWindow, page) << "the manager's 4125 goes to the page";
  EXPECT_EQ(GetParent(page), w.GetHWND());
  RECT placed{};
  GetWindowRect(page, &placed);
  const RECT view = w.ViewRect();
  EXPECT_EQ(placed.right - placed.left, view.right - view.left);
  EXPECT_EQ(placed.bottom - placed.top, view.bottom - view.top);
  PumpAWhile();
  EXPECT_TRUE(Shown(page));
  EXPECT_FALSE(Shown(placeholder));
  MSG f5{page, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_TRUE(w.PreTranslatePictureBackupMessage(&f5)) << "F5 goes to the shown page";
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_FALSE(w.PreTranslatePictureBackupMessage(&f5));
  PumpAWhile();
  EXPECT_FALSE(Shown(page));

  w.DropPictureBackupPage();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(host->pictureWindow, nullptr);
  EXPECT_FALSE(bench.manager->IsRunning()) << "the page stops the manager's thread";
}

// The "功能大全" tab: the panel, whose tiles run what the window and the application do;
// tiles without an action stay disabled.
TEST_F(MainDlgTest, TheFunctionsTabShowsThePanelWhoseTilesRunTheWindowsActions) {
  CTaveloDlg& w = Open();
  Click(CTaveloDlg::kTabFunctions);
  extras::CExtendFunctionsDialog* panel = w.FunctionsPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(w.CurrentView(), panel->GetHWND());
  EXPECT_EQ(GetParent(panel->GetHWND()), w.GetHWND());
  auto enabled = [&](const wchar_t* name) {
    auto* tile = panel->FindTile(name);
    return tile != nullptr && tile->IsEnabled();
  };
  for (const wchar_t* name : {L"BtnLock", L"BtnAutoBackup"}) EXPECT_TRUE(enabled(name)) << win::WideToUtf8(name);
  // Web links, the operation history and (without the session's engine) the engine's tools.
  for (const wchar_t* name : {L"BtnRecycle", L"BtnOfflineDownload", L"BtnOperatingHistory", L"BtnLottery",
                              L"BtnSpeedTest", L"BtnDuplicate", L"BtnFileTimeMachine"})
    EXPECT_FALSE(enabled(name)) << win::WideToUtf8(name);
  panel->RunAction(L"BtnLock");
  EXPECT_EQ(host->locks, 1);
  EXPECT_EQ(host->stats, std::vector<int>{0x168}) << "the tile's statistics event first";
  panel->RunAction(L"BtnAutoBackup");
  EXPECT_EQ(host->autoBackupOwners, std::vector<HWND>{w.GetHWND()});
  // The group tile shows on the window's message.
  auto groupTiles = [&] {
    const std::vector<std::wstring> visible = panel->VisibleTiles();
    return std::count(visible.begin(), visible.end(), L"BtnShareGroup");
  };
  EXPECT_EQ(groupTiles(), 0);
  SendMessageW(w.GetHWND(), WM_SHOW_SHARE_GROUP_TILE, 0, 0);
  EXPECT_EQ(groupTiles(), 1);
  // Without a groups tab the shown tile opens the service's group site of the settings.
  ASSERT_TRUE(enabled(L"BtnShareGroup"));
  host->config.SetString(L"ShareGroupSite", L"https://groups.example/");
  host->links.clear();
  panel->RunAction(L"BtnShareGroup");
  EXPECT_EQ(host->links, std::vector<std::wstring>{L"https://groups.example/"});
}

// At the window's default size the panel holds more tiles than its box shows: the wheel
// over a tile, as the user turns it, scrolls the tiles until the last one shows whole inside
// the box, and nothing of the scrolled tiles is drawn outside it (the caption above stays as
// it was).
TEST_F(MainDlgTest, TheFunctionsPanelScrollsToItsLastTileAtTheDefaultSize) {
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAll();
  QWidget* top = win::WidgetOf(w.GetHWND());
  ASSERT_NE(top, nullptr);
  RECT frame{};
  GetWindowRect(w.GetHWND(), &frame);
  ClickControl(CTaveloDlg::kTabFunctions);
  extras::CExtendFunctionsDialog* panel = w.FunctionsPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(w.CurrentView(), panel->GetHWND()) << "the tab was clicked";
  auto* layout = dynamic_cast<CUIContainer*>(panel->FindControl(L"TileLayout"));
  ASSERT_NE(layout, nullptr);
  const std::vector<std::wstring> tiles = panel->VisibleTiles();
  ASSERT_FALSE(tiles.empty());
  CUIControl* last = panel->FindTile(tiles.back());
  ASSERT_NE(last, nullptr);
  // The layout's box in the main window's client coordinates.
  RECT box = layout->GetPos();
  MapWindowPoints(panel->GetHWND(), w.GetHWND(), reinterpret_cast<POINT*>(&box), 2);
  auto lastInBox = [&] {
    RECT tile = last->GetPos();
    MapWindowPoints(panel->GetHWND(), w.GetHWND(), reinterpret_cast<POINT*>(&tile), 2);
    return tile.top >= box.top && tile.bottom <= box.bottom;
  };
  ASSERT_FALSE(lastInBox()) << "at the default size the last row does not fit: the case to scroll";
  PumpAWhile();
  const QImage before = win::SurfaceOf(w.GetHWND());
  ASSERT_FALSE(before.isNull());

  RECT first = panel->FindTile(tiles.front())->GetPos();
  MapWindowPoints(panel->GetHWND(), w.GetHWND(), reinterpret_cast<POINT*>(&first), 2);
  const POINT onTile{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
  MouseAt(QEvent::MouseMove, onTile);
  for (int turn = 0; turn < 40 && !lastInBox(); ++turn) {
    QWheelEvent wheel(QPointF(onTile.x, onTile.y), QPointF(frame.left + onTile.x, frame.top + onTile.y), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(top, &wheel);
    PumpAll();
  }
  EXPECT_TRUE(lastInBox()) << "the wheel brings the last tile into the box";
  PumpAWhile();
  const QImage after = win::SurfaceOf(w.GetHWND());
  ASSERT_EQ(after.size(), before.size());
  // Above the box, within the panel (its caption): the same pixels as before the scroll.
  RECT view{};
  GetWindowRect(panel->GetHWND(), &view);
  MapWindowPoints(nullptr, w.GetHWND(), reinterpret_cast<POINT*>(&view), 2);
  int changedOutside = 0, changedInside = 0;
  for (int y = view.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      if (x < 0 || y < 0 || x >= after.width() || y >= after.height()) continue;
      const bool changed = before.pixel(x, y) != after.pixel(x, y);
      (y < box.top ? changedOutside : changedInside) += changed ? 1 : 0;
    }
  EXPECT_EQ(changedOutside, 0) << "scrolled tiles drawn over the panel's caption";
  EXPECT_GT(changedInside, 0) << "the box shows the scrolled tiles";
}

class FakeThemes : public IThemeHost {
 public:
  int CurrentThemeIndex() override { return index; }
  void SetThemeIndex(int i) override { index = i; }
  void SendClickStat(const std::wstring&, int, int) override {}
  int index = 0;
};

TEST_F(MainDlgTest, TheSkinButtonOpensOneChooserBelowIt) {
  {
    CTaveloDlg& plain = Open();
    EXPECT_FALSE(plain.GetControl(CTaveloDlg::kSkin)->IsVisible()) << "no themes: no button";
  }
  FakeThemes themes;
  host->themes = &themes;
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  ASSERT_TRUE(w.GetControl(CTaveloDlg::kSkin)->IsVisible());
  EXPECT_EQ(w.ThemeChooser(), nullptr);
  Click(CTaveloDlg::kSkin);
  CDlgTheme* chooser = w.ThemeChooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_NE(chooser->GetHWND(), nullptr);
  EXPECT_TRUE(IsWindowVisible(chooser->GetHWND()));
  RECT button = Pos(CTaveloDlg::kSkin), panel{};
  MapWindowPoints(w.GetHWND(), nullptr, reinterpret_cast<POINT*>(&button), 2);
  GetWindowRect(chooser->GetHWND(), &panel);
  EXPECT_EQ(panel.right, button.right);
  EXPECT_EQ(panel.top, button.bottom);
  EXPECT_EQ(host->config.GetSetTheme(), 1) << "the first click is remembered";
  Click(CTaveloDlg::kSkin);
  EXPECT_EQ(w.ThemeChooser(), chooser) << "one chooser";
}

// With the session's engine: the lottery, the net-disk view's host and its task button.
// The navigation tree's rows as the user works them: painted once (a row takes presses only
// where it was drawn), then pressed and released, or Enter, on the row itself.
class MainTreeTest : public MainDlgTest {
 protected:
  CUITree* Tree() { return dynamic_cast<CUITree*>(dlg->GetControl(CTaveloDlg::kTree)); }
  skydesk::CLeftTreeBaseElement* Row(int id) { return dynamic_cast<skydesk::CLeftTreeBaseElement*>(dlg->GetControl(id)); }
  void Paint() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1280, 900);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Tree()->DoPaint(dc, Tree()->GetPos());
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  void Event(skydesk::CLeftTreeBaseElement* row, int type, POINT at, WPARAM key = 0) {
    TEventUI ev;
    ev.Type = type;
    ev.pSender = row;
    ev.ptMouse = at;
    ev.wParam = key;
    row->DoEvent(ev);
  }
  // A press and release at a point of the row (its text by default), then the posted work.
  void ClickRow(int id, const POINT* at = nullptr) {
    Paint();
    skydesk::CLeftTreeBaseElement* row = Row(id);
    ASSERT_NE(row, nullptr) << id;
    const RECT content = row->GetContentRect();
    const POINT pt = at != nullptr ? *at : POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
    Event(row, EventButtonDown, pt);
    Event(row, EventButtonUp, pt);
    PumpAll();
  }
};

TEST_F(MainTreeTest, TheRowsAreTheOldStyleTreeItemsUnderTheCategoriesRow) {
  Open();
  auto* categories = dynamic_cast<skydesk::CLeftTreeOldStyleTopElement*>(Row(CTaveloDlg::kRowCategories));
  ASSERT_NE(categories, nullptr);
  EXPECT_EQ(categories->ParentItem(), nullptr);
  for (int id : {1079, 1080, 1081, 1082}) {
    auto* row = dynamic_cast<skydesk::CLeftTreeOldStyleElement*>(Row(id));
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->ParentItem(), categories) << id;
  }
  for (int id : {1077, 1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091}) {
    auto* row = dynamic_cast<skydesk::CLeftTreeOldStyleElement*>(Row(id));
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->ParentItem(), nullptr) << id;
    EXPECT_EQ(row->IsSelectable(), id != CTaveloDlg::kRowHistory) << id;
    EXPECT_EQ(row->IsEnabled(), id < 1088) << id << ": separators are disabled";
  }
  // The categories row draws its arrow in the 20 px box left of its icon, inside the tree.
  Paint();
  const RECT arrow = categories->GetItemArrowRect();
  const RECT tree = Tree()->GetPos();
  EXPECT_EQ(arrow.right - arrow.left, 20);
  EXPECT_GE(arrow.left, tree.left);
  EXPECT_LE(arrow.right, categories->GetContentRect().left);
  const RECT noArrow = Row(CTaveloDlg::kRowAllFiles)->GetItemArrowRect();
  EXPECT_TRUE(IsRectEmpty(&noArrow)) << "a row without children has no arrow";
}

TEST_F(MainTreeTest, AClickOnARowShowsItsViewOnceAndCountsIt) {
  CTaveloDlg& w = Open();
  ClickRow(CTaveloDlg::kRowSafeBox);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowSafeBox);
  EXPECT_EQ(w.CurrentViewId(), 8);
  EXPECT_FALSE(w.IsStatusBarShown());
  EXPECT_EQ(std::count(host->stats.begin(), host->stats.end(), 361), 1) << "one click, one activation";
  // Enter on a row acts as a click; a category row brings the net-disk view back.
  Paint();
  Event(Row(CTaveloDlg::kRowPictures), EventKeyDown, POINT{0, 0}, VK_RETURN);
  PumpAll();
  EXPECT_EQ(w.CurrentViewId(), 1);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowPictures);
  EXPECT_EQ(host->stats.back(), 79);
  EXPECT_EQ(host->clicks.back(), 42);
  // The history row is a command: the selection and the view stay where they were.
  ClickRow(CTaveloDlg::kRowMyShares);
  ASSERT_EQ(w.CurrentViewId(), 10);
  ClickRow(CTaveloDlg::kRowHistory);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowMyShares);
  EXPECT_EQ(w.CurrentViewId(), 10);
  EXPECT_EQ(host->stats.back(), 120);
  // A separator takes no press.
  const size_t counted = host->stats.size();
  ClickRow(1088);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowMyShares);
  EXPECT_EQ(w.CurrentViewId(), 10);
  EXPECT_EQ(host->stats.size(), counted);
}

TEST_F(MainTreeTest, TheCategoriesArrowFoldsTheRowAndTheChoiceIsKept) {
  Open();
  skydesk::CLeftTreeBaseElement* categories = Row(CTaveloDlg::kRowCategories);
  ASSERT_TRUE(categories->IsExpanded()) << "open by default";
  Paint();
  const RECT arrow = categories->GetItemArrowRect();
  const POINT onArrow{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
  const size_t counted = host->stats.size();
  ClickRow(CTaveloDlg::kRowCategories, &onArrow);
  EXPECT_FALSE(categories->IsExpanded());
  EXPECT_EQ(host->config.GetInt(L"CatagotyItemsExpand", 1), 0);
  EXPECT_EQ(host->stats.size(), counted) << "the arrow opens and closes, it does not navigate";
  // A double click neither opens nor closes it.
  Event(categories, EventDoubleClick, onArrow);
  EXPECT_FALSE(categories->IsExpanded());
  ClickRow(CTaveloDlg::kRowCategories, &onArrow);
  EXPECT_TRUE(categories->IsExpanded());
  EXPECT_EQ(host->config.GetInt(L"CatagotyItemsExpand", 0), 1);
  // The next window opens the row as it was left.
  ClickRow(CTaveloDlg::kRowCategories, &onArrow);
  dlg.reset();
  Open();
  EXPECT_FALSE(Row(CTaveloDlg::kRowCategories)->IsExpanded());
}

TEST_F(MainDlgTest, TheMainMenuHoldsTheLockAndTheSessionItemFollowsTheSignIn) {
  CTaveloDlg& w = Open();
  auto find = [](const std::vector<CTaveloDlg::MenuItem>& items, UINT id) -> const CTaveloDlg::MenuItem* {
    for (const auto& item : items)
      if (item.id == id) return &item;
    return nullptr;
  };
  host->hotKeyRegistered = true;
  // Both menus: the lock naming its hot key, offered while signed in; the switch-account
  // item signed in, the log-in item in its place signed out.
  for (bool signedIn : {true, false}) {
    host->canAct = signedIn;
    for (bool account : {false, true}) {
      const std::vector<CTaveloDlg::MenuItem> items = w.MenuItems(account);
      const CTaveloDlg::MenuItem* lock = find(items, CTaveloDlg::kMenuLock);
      ASSERT_NE(lock, nullptr) << account;
      EXPECT_EQ(lock->enabled, signedIn);
      EXPECT_EQ(lock->text, w.LockMenuText());
      EXPECT_NE(lock->text.find(L"\tCtrl+Alt+\\"), std::wstring::npos) << "the item names the hot key";
      const CTaveloDlg::MenuItem* session = find(items, signedIn ? CTaveloDlg::kMenuSwitchAccount : CTaveloDlg::kMenuLogin);
      ASSERT_NE(session, nullptr) << account << signedIn;
      EXPECT_TRUE(session->enabled);
      EXPECT_EQ(find(items, signedIn ? CTaveloDlg::kMenuLogin : CTaveloDlg::kMenuSwitchAccount), nullptr);
      EXPECT_NE(find(items, CTaveloDlg::kMenuExit), nullptr);
      // No item is blank, and the power-off entry is checked only while it clears the flag.
      for (const auto& item : items) {
        if (item.id != 0) EXPECT_FALSE(item.text.empty()) << item.id;
        EXPECT_EQ(item.checked, item.id == CTaveloDlg::kMenuPowerOffOff) << item.id;
      }
    }
  }
  host->canAct = true;
  const std::vector<CTaveloDlg::MenuItem> main = w.MenuItems(false);
  for (UINT id : {CTaveloDlg::kMenuSettings, CTaveloDlg::kMenuHomePage, CTaveloDlg::kMenuHelp, CTaveloDlg::kMenuForum,
                  CTaveloDlg::kMenuContactUs, CTaveloDlg::kMenuAbout, CTaveloDlg::kMenuUpdate, CTaveloDlg::kMenuLottery})
    EXPECT_NE(find(main, id), nullptr) << id;
  EXPECT_NE(find(w.MenuItems(true), CTaveloDlg::kMenuLevel), nullptr);
  // Locking from the menu is counted and locks; signed out it is not offered.
  w.RunMenuCommand(CTaveloDlg::kMenuLock);
  EXPECT_EQ(host->locks, 1);
  EXPECT_EQ(host->stats.back(), 38);
  host->canAct = false;
  w.RunMenuCommand(CTaveloDlg::kMenuLock);
  EXPECT_EQ(host->locks, 1);
  w.RunMenuCommand(CTaveloDlg::kMenuLogin);
  EXPECT_EQ(host->loginShown, 1);
  host->canAct = true;
  w.RunMenuCommand(CTaveloDlg::kMenuLogin);
  EXPECT_EQ(host->loginShown, 1) << "nothing to log in to while signed in";
}

TEST_F(MainDlgTest, TheFeedbackButtonAndMenuOpenThisInstallationsFeedbackPage) {
  CTaveloDlg& w = Open();
  host->config.SetString(L"FeedbackPage", L"https://feedback.example/page?from=client");
  ASSERT_TRUE(w.GetControl(CTaveloDlg::kFeedback)->IsVisible());
  Click(CTaveloDlg::kFeedback);
  ASSERT_EQ(host->links.size(), 1u);
  EXPECT_EQ(host->links[0].rfind(L"https://feedback.example/page?from=client&pid=", 0), 0u)
      << win::WideToUtf8(host->links[0]);
  EXPECT_NE(host->links[0].find(L"&sys="), std::wstring::npos);
  w.RunMenuCommand(CTaveloDlg::kMenuContactUs);
  ASSERT_EQ(host->links.size(), 2u);
  EXPECT_EQ(host->links[1], host->links[0]);
  EXPECT_EQ(host->clicks.back(), 17);
}

TEST_F(MainDlgTest, CaptionButtonsAndMenuCommandsAreCounted) {
  CTaveloDlg& w = Open();
  struct Case {
    int control;  // a click, or 0 for the menu command
    UINT command;
    int from, event;
  } cases[] = {
      {CTaveloDlg::kClose, 0, 21, 42},
      {CTaveloDlg::kMinimize, 0, 19, 0},
      {0, CTaveloDlg::kMenuExit, 18, 39},
      {0, CTaveloDlg::kMenuPauseSync, 11, 26},
      {0, CTaveloDlg::kMenuResumeSync, 0, 26},
  };
  for (const Case& c : cases) {
    host->clicks.clear();
    host->stats.clear();
    if (c.control != 0) Click(c.control);
    else w.RunMenuCommand(c.command);
    EXPECT_EQ(host->clicks, c.from != 0 ? std::vector<int>{c.from} : std::vector<int>{}) << c.control << "/" << c.command;
    EXPECT_EQ(host->stats, c.event != 0 ? std::vector<int>{c.event} : std::vector<int>{}) << c.control << "/" << c.command;
  }
  // A command not offered counts nothing.
  host->clicks.clear();
  host->stats.clear();
  w.RunMenuCommand(CTaveloDlg::kMenuHelp);  // no engine
  EXPECT_TRUE(host->clicks.empty());
  EXPECT_TRUE(host->stats.empty());
}

class MainDlgEngineTest : public MainDlgTest {
 protected:
  void SetUp() override {
    MainDlgTest::SetUp();
    binding = std::make_unique<ZErozeimpl>(&bindingHost);  // no engine loaded
    host->binding = binding.get();
  }
  void TearDown() override {
    MainDlgTest::TearDown();
    binding.reset();
  }
  testing::TestHost bindingHost;
  std::unique_ptr<ZErozeimpl> binding;
};

TEST_F(MainDlgEngineTest, TheLotteryButtonAndTileStartTheDraw) {
  CTaveloDlg& w = Open();
  ASSERT_NE(w.Lottery(), nullptr);
  ASSERT_TRUE(w.GetControl(CTaveloDlg::kLottery)->IsVisible());
  for (const wchar_t* name : {L"BtnLottery", L"BtnSpeedTest", L"BtnDuplicate", L"BtnFileTimeMachine"})
    EXPECT_TRUE(w.FunctionsPanel()->FindTile(name)->IsEnabled()) << win::WideToUtf8(name);
  // Without an engine the request cannot go: the button says so, and each time the failed
  // draw's dialog tells the user.
  int failures = 0;
  w.Lottery()->SetBeforeRun([&](extras::CDlgLottery& dlg) {
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    if (dlg.GetPrize() < 0) ++failures;
    dlgtest::Show(dlg);  // as the modal run shows it
    dlgtest::ClickForTheModalRun(dlg, extras::CDlgLottery::kClose);
  });
  Click(CTaveloDlg::kLottery);
  EXPECT_EQ(win::WideToUtf8(w.GetControl(CTaveloDlg::kLottery)->GetToolTip().GetData()), "天天抽奖赚空间");
  w.SetControlToolTip(CTaveloDlg::kLottery, L"");
  w.FunctionsPanel()->RunAction(L"BtnLottery");
  EXPECT_EQ(win::WideToUtf8(w.GetControl(CTaveloDlg::kLottery)->GetToolTip().GetData()), "天天抽奖赚空间");
  w.SetControlToolTip(CTaveloDlg::kLottery, L"");
  ASSERT_TRUE(w.IsMenuCommandEnabled(CTaveloDlg::kMenuLottery));
  w.RunMenuCommand(CTaveloDlg::kMenuLottery);
  EXPECT_EQ(win::WideToUtf8(w.GetControl(CTaveloDlg::kLottery)->GetToolTip().GetData()), "天天抽奖赚空间");
  EXPECT_EQ(failures, 3);
}

// The service's pages by their link keys: the recycle bin and offline download tiles, the
// level button; a pushed tip opened through the client asks the same way.
TEST_F(MainDlgEngineTest, TheWebLinkTilesTheLevelButtonAndAClientTipOpenTheServicesPages) {
  CTaveloDlg& w = Open();
  for (const wchar_t* name : {L"BtnRecycle", L"BtnOfflineDownload"}) {
    ASSERT_TRUE(w.FunctionsPanel()->FindTile(name)->IsEnabled()) << win::WideToUtf8(name);
    w.FunctionsPanel()->RunAction(name);
  }
  Click(CTaveloDlg::kLevel);
  for (UINT id : {CTaveloDlg::kMenuAccountSettings, CTaveloDlg::kMenuChangePassword, CTaveloDlg::kMenuHelp,
                  CTaveloDlg::kMenuForum})
    w.RunMenuCommand(id);
  EXPECT_EQ(host->links, (std::vector<std::wstring>{L"recycle", L"offline", L"level", L"ucenter", L"cpass", L"help", L"bbs"}));
  // With the session's engine the history tile opens the history; the group tile the groups tab.
  EXPECT_TRUE(w.FunctionsPanel()->FindTile(L"BtnOperatingHistory")->IsEnabled());
  ASSERT_NE(w.GroupsTab(), nullptr);
  SendMessageW(w.GetHWND(), WM_SHOW_SHARE_GROUP_TILE, 0, 0);
  w.FunctionsPanel()->RunAction(L"BtnShareGroup");
  PumpAll();
  EXPECT_EQ(w.CurrentView(), w.ViewOf(CTaveloDlg::kTabGroups));
  // The main menu's power-off after the transfers sets and clears the application's flag.
  w.RunMenuCommand(CTaveloDlg::kMenuPowerOffOn);
  EXPECT_TRUE(host->powerOff);
  w.RunMenuCommand(CTaveloDlg::kMenuPowerOffOff);
  EXPECT_FALSE(host->powerOff);
  w.QueueRunTip(PsRunTip{300, 200, 0, true, L"", L"https://example.com/event"}, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.RunTipPopup() != nullptr; }));
  const HWND tip = w.RunTipPopup()->GetHWND();
  SendMessageW(tip, WM_LBUTTONUP, 0, MAKELPARAM(150, 120));  // below the top band
  EXPECT_TRUE(dlgtest::PumpUntilGone(tip));
  EXPECT_EQ(host->links.back(), L"https://example.com/event");
}

// The net-disk view's reward reminder (WM_SHOW_TASK_ALERT) on the shown main window: one
// pop-up at the window's bottom-right corner that does not take the activation, made again
// after the user closed it, closed by wParam 0; its "查看奖励", clicked with the mouse, brings
// the net-disk tab forward with the reward list; the window's end takes the pop-up along.
TEST_F(MainDlgEngineTest, TheTaskAlertShowsOnceClosesAndLeadsToTheRewardList) {
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAWhile();
  ASSERT_NE(w.NetDiskView(), nullptr);
  auto alertWindow = [&] { return w.TaskAlert() != nullptr ? w.TaskAlert()->GetHWND() : nullptr; };
  auto clickIn = [&](int id) {
    const RECT r = dlgtest::PosOf(*w.TaskAlert(), id);
    ASSERT_LT(r.left, r.right) << id;
    dlgtest::ClickThroughLoop(alertWindow(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                              [](MSG&) { return false; });
  };

  PostMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 1, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.TaskAlert() != nullptr && w.TaskAlert()->IsShown(); }));
  const HWND first = alertWindow();
  EXPECT_NE(GetForegroundWindow(), first);
  RECT frame{}, alert{};
  GetWindowRect(w.GetHWND(), &frame);
  GetWindowRect(first, &alert);
  EXPECT_EQ(alert.right, frame.right - 10);
  EXPECT_EQ(alert.bottom, frame.bottom - 15);
  EXPECT_EQ(alert.right - alert.left, CDlgTaskAlert::kWidth);
  EXPECT_EQ(std::wstring(w.TaskAlert()->GetControl(CDlgTaskAlert::kText)->GetText().GetData()), CDlgTaskAlert::kAlertText);
  dlgtest::SaveWindowPicture(first, "SKYDESK_PICTURES", "task_alert", false);
  // Asked again while it shows: the same pop-up.
  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 1, 0);
  EXPECT_EQ(alertWindow(), first);

  // The close button, clicked: the pop-up goes; the next reminder makes it again.
  clickIn(CDlgTaskAlert::kClose);
  ASSERT_TRUE(dlgtest::PumpUntilGone(first));
  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 1, 0);
  ASSERT_TRUE(w.TaskAlert()->IsShown());
  const HWND second = alertWindow();
  ASSERT_TRUE(IsWindow(second));
  // wParam 0 closes it, and closing what is closed already does nothing.
  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 0, 0);
  EXPECT_FALSE(IsWindow(second));
  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 0, 0);

  // From another tab, "查看奖励" brings the net-disk view with its reward list.
  ClickControl(CTaveloDlg::kTabFunctions);
  PumpAWhile();
  ASSERT_FALSE(w.IsButtonChecked(CTaveloDlg::kTabNetDisk));
  ASSERT_FALSE(w.NetDiskView()->IsTaskListShown());
  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 1, 0);
  const HWND third = alertWindow();
  clickIn(CDlgTaskAlert::kShowRewards);
  ASSERT_TRUE(dlgtest::PumpUntilGone(third));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.NetDiskView()->IsTaskListShown(); }));
  EXPECT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabNetDisk));
  EXPECT_EQ(w.CurrentView(), w.NetDiskView()->GetHWND());

  SendMessageW(w.GetHWND(), WM_SHOW_TASK_ALERT, 1, 0);
  const HWND last = alertWindow();
  ASSERT_TRUE(IsWindow(last));
  dlg.reset();
  EXPECT_FALSE(IsWindow(last)) << "the pop-up goes with the main window";
}

// The net-disk view's pictures open the picture viewer over the main window; the viewer is
// closed as soon as it shows.
TEST_F(MainDlgEngineTest, TheNetDiskViewsPicturesOpenInThePictureViewer) {
  CTaveloDlg& w = Open();
  ASSERT_NE(w.NetDiskView(), nullptr);
  HWND seen = nullptr;
  ShareLinkHooks shareHooks;  // what the viewer's share dialog gets
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    HWND viewer = FindWindowW(nullptr, CDlgPictureView::kWindowTitle);
    if (viewer == nullptr || seen != nullptr) return;
    seen = viewer;
    if (auto* shown = dynamic_cast<CDlgPictureView*>(static_cast<CWindowWnd*>(GetPropW(viewer, UI_WND_PROP))))
      shareHooks = shown->ShareDialogHooks();
    PostMessageW(viewer, WM_CLOSE, 0, 0);
  });
  closer.start(10);
  const std::wstring picture = w.NetDiskView()->Binding().GetDiskRoot() + L"/a.jpg";
  EXPECT_TRUE(w.NetDiskHost()->ViewPictures(*w.NetDiskView(), {picture}, picture));
  EXPECT_NE(seen, nullptr);
  // A refused share's "申请个人认证" opens the service's verification page; its events and
  // log lines go to the application.
  ASSERT_TRUE(shareHooks.openServicePage && shareHooks.recordStat && shareHooks.writeLog);
  shareHooks.openServicePage(L"userauth");
  EXPECT_EQ(host->links.back(), L"userauth");
  EXPECT_FALSE(w.NetDiskHost()->ViewPictures(*w.NetDiskView(), {}, picture));
}

// The net-disk view's side-bar button and WM_TOGGLE_LEFT_PANE fold the navigation tree away (the
// net-disk view takes its room) and bring it back, storing the state each time.
TEST_F(MainDlgEngineTest, TheLeftPaneToggleFoldsTheTreeAwayAndBringsItBack) {
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);  // a person clicks in the shown window
  CUIControl* tree = w.GetControl(CTaveloDlg::kTree);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->IsVisible());
  auto viewLeft = [&] {
    RECT placed{};
    GetWindowRect(w.CurrentView(), &placed);
    POINT origin{placed.left, placed.top};
    ScreenToClient(w.GetHWND(), &origin);
    return origin.x;
  };
  // The net-disk view's side-bar button.
  ASSERT_NE(w.NetDiskView(), nullptr);
  CUIControl* sideBar = w.NetDiskView()->GetControl(CDlgNetDisk::kBtnSideBar);
  ASSERT_NE(sideBar, nullptr);
  EXPECT_EQ(sideBar->GetToolTip(), L"收起侧边栏");
  dlgtest::Click(*w.NetDiskView(), CDlgNetDisk::kBtnSideBar);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !tree->IsVisible(); }));
  EXPECT_EQ(host->config.GetNetDiskLeftPaneExpand(), 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return sideBar->GetToolTip() == L"展开侧边栏"; }));
  EXPECT_EQ(w.ViewRect().left, 1);
  EXPECT_EQ(viewLeft(), 1);
  PostMessageW(w.GetHWND(), WM_TOGGLE_LEFT_PANE, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return tree->IsVisible(); }));
  EXPECT_EQ(host->config.GetNetDiskLeftPaneExpand(), 1);
  EXPECT_EQ(viewLeft(), 1 + 160);
}

// The share-link dialog, from the net-disk view or the window itself, reaches the application's
// service pages, statistics and log, and keeps its recipients in the user's folder.
TEST_F(MainDlgEngineTest, TheShareDialogsHooksAndTheNetDiskViewsHostReachTheApplication) {
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);  // a person clicks in the shown window
  const ShareLinkHooks hooks = w.ShareDialogHooks();
  EXPECT_EQ(hooks.userFolder, std::wstring(host->config.GetUserFolder().GetString()));
  ASSERT_TRUE(hooks.openServicePage && hooks.recordStat && hooks.writeLog);
  hooks.openServicePage(L"userauth");
  hooks.recordStat(70);
  hooks.writeLog(L"分享错误码：28120");
  INetDiskViewHost* viewHost = w.NetDiskHost();
  ASSERT_NE(viewHost, nullptr);
  ASSERT_TRUE(viewHost->HasWebLinks());
  viewHost->RecordStatEvent(73);
  viewHost->WriteLog(L"app", L"分享错误码：5");
  EXPECT_EQ(host->links.back(), L"userauth");
  EXPECT_EQ(host->stats, (std::vector<int>{70, 73}));
  EXPECT_EQ(host->logLines, (std::vector<std::wstring>{L"app: 分享错误码：28120", L"app: 分享错误码：5"}));
  // The view's own controls count through the same road: its refresh button is event 49.
  ASSERT_NE(w.NetDiskView(), nullptr);
  dlgtest::Click(*w.NetDiskView(), CDlgNetDisk::kBtnRefresh);
  EXPECT_EQ(host->stats, (std::vector<int>{70, 73, 49}));
  // The view's tasks button: the main window's own button is brought up to date.
  viewHost->SetNewHandTaskListShown();
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, netdisk::WM_UPDATE_TASK_BUTTON, PM_NOREMOVE));
}

// The "来自浏览器" row shows the web collections' view, which is told when it shows and goes.
TEST_F(MainDlgEngineTest, TheBrowserRowShowsTheWebCollectionsView) {
  CTaveloDlg& w = Open();
  const HWND web = w.ViewOf(CTaveloDlg::kRowBrowser);
  ASSERT_NE(web, nullptr);
  wchar_t name[64] = {};
  GetClassNameW(web, name, 64);
  EXPECT_STRNE(name, L"") << "a window of its own, not the placeholder";
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowBrowser, 0);
  EXPECT_EQ(w.CurrentView(), web);
  EXPECT_EQ(w.CurrentViewId(), CDlgWebCollection::kTabId);
  MSG msg{};
  EXPECT_TRUE(PeekMessageW(&msg, web, WM_WEBCOLLECTION_LOAD, WM_WEBCOLLECTION_LOAD, PM_NOREMOVE)) << "loaded when shown";
  PumpAll();
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowAllFiles, 0);
  EXPECT_NE(w.CurrentView(), web);
  EXPECT_TRUE(PeekMessageW(&msg, web, WM_WEBCOLLECTION_HIDDEN, WM_WEBCOLLECTION_HIDDEN, PM_NOREMOVE)) << "told it went";
  PumpAll();
}

// The web collections' status record reaches the status bar with its icon; a record without
// one takes the view's icon away, but not another view's that replaced it.
// The transfer state's line stays beside the status icon while the net-disk view shows no
// selection (the view reports its empty selection after every listing), gives way to a
// selected file's name, and fits its label in the skin's status font.
TEST_F(MainDlgEngineTest, TheTransferStateLineOutlastsAnEmptySelectionAndFitsItsLabel) {
  CTaveloDlg& w = Open();
  INetDiskViewHost* view = w.NetDiskHost();
  ASSERT_NE(view, nullptr);
  auto* label = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kStatusText1));
  ASSERT_NE(label, nullptr);
  const auto text = [&](int id) { return std::wstring(w.GetControl(id)->GetText().GetData()); };
  auto* progress = CTaskStatusProgressInfo::Create();
  progress->firstSum = 9;
  progress->thirdSum = 2;
  auto* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"空间不足";
  const struct {
    int type;
    CTaskStatusInfo* record;
    const wchar_t* line;
  } cases[] = {{kTaskStatusFinished, nullptr, L"所有文件已经传输完成。"},
               {kTaskStatusRunning, nullptr, L"正在同步"},
               {kTaskStatusError, error, error->text.c_str()},
               {kTaskStatusProgress, progress, L"剩余文件：7"}};
  for (const auto& c : cases) {
    const std::string name = win::WideToUtf8(c.line);
    if (c.record != nullptr) ASSERT_TRUE(PostTaskStatus(w.GetHWND(), c.type, c.record));
    else PostMessageW(w.GetHWND(), WM_TASK_STATUS, c.type, 0);
    PumpAll();
    EXPECT_EQ(text(CTaveloDlg::kStatusText1), c.line) << name;
    view->SetStatusTexts(L"", L"");
    EXPECT_EQ(text(CTaveloDlg::kStatusText1), c.line) << name << ": an empty selection keeps the line";
    EXPECT_EQ(text(CTaveloDlg::kStatusText2), L"") << name;
    view->SetStatusTexts(L"a.txt", L"大小：1 KB");
    EXPECT_EQ(text(CTaveloDlg::kStatusText1), L"a.txt") << name;
    EXPECT_EQ(text(CTaveloDlg::kStatusText2), L"大小：1 KB") << name;
    view->SetStatusTexts(L"", L"大小：3 KB");  // several rows: their size, no name
    EXPECT_EQ(text(CTaveloDlg::kStatusText1), c.line) << name;
    EXPECT_EQ(text(CTaveloDlg::kStatusText2), L"大小：3 KB") << name;
    // Drawn whole: the line in the label's font needs no more than the label's box.
    const RECT box = label->GetPos();
    const SIZE need = label->MeasureText(c.line);
    EXPECT_TRUE(label->IsVisible()) << name;
    EXPECT_GT(need.cx, 0) << name;
    EXPECT_LE(need.cx, box.right - box.left) << name;
    EXPECT_LE(need.cy, box.bottom - box.top) << name;
  }
  // Another tab leaves the line behind: back on the disk an empty selection brings back none
  // until the state is told again.
  Click(CTaveloDlg::kTabFunctions);
  Click(CTaveloDlg::kTabNetDisk);
  view->SetStatusTexts(L"", L"");
  EXPECT_EQ(text(CTaveloDlg::kStatusText1), L"");
  progress->Release();
  error->Release();
}

TEST_F(MainDlgEngineTest, TheWebCollectionsStatusIconGoesToTheStatusBar) {
  CTaveloDlg& w = Open();
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowBrowser, 0);
  PumpAll();
  CDlgWebCollection* view = w.WebCollection();
  ASSERT_NE(view, nullptr);
  FileItemRecord entry{};
  skyapi::CopyText(entry.localPath, L"/disk/来自-浏览器/notes.txt");
  entry.size = 10;
  ASSERT_EQ(view->OnDirEntry(entry, 1), 1);
  view->GetList().SetItemSelected(0, TRUE);
  view->OnSelectionChanged();
  auto* icon = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kStatusIcon));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(view->GetStatus().icon, nullptr);
  EXPECT_EQ(icon->GetImage(), view->GetStatus().icon);
  EXPECT_EQ(win::WideToUtf8(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), "notes.txt");
  view->GetList().SelectAllItems(FALSE);
  view->OnSelectionChanged();
  EXPECT_EQ(icon->GetImage(), nullptr);

  view->GetList().SetItemSelected(0, TRUE);
  view->OnSelectionChanged();
  TUIImageInfo other;
  ASSERT_TRUE(w.LoadImage(L"icon_sync_ok.png", other));
  icon->SetImage(other.pImage);  // the net-disk view's transfer state
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
  EXPECT_EQ(icon->GetImage(), other.pImage);
}

// Closes the picture program's offer once it is up (a thread timer run by its modal loop).
void CloseTheOffer(HWND, UINT, UINT_PTR id, DWORD) {
  if (HWND offer = FindWindowW(nullptr, picbackup_ui::kInstallViewerCaption)) {
    KillTimer(nullptr, id);
    PostMessageW(offer, WM_CLOSE, 0, 0);
  }
}

// The main window gives the picture viewers the offer of the maker's picture program: shown
// over the viewer when the updater's configuration turns the switch on, then not again for
// a week; without the switch nothing is shown. The window takes the offer away when it goes.
TEST_F(MainDlgTest, ThePictureViewersOfferComesFromTheMainWindowWhenTheUpdateSwitchIsOn) {
  CTaveloDlg& w = Open();
  CDlgPictureView::InstallPrompt prompt = CDlgPictureView::GetInstallPrompt();
  ASSERT_TRUE(prompt);
  prompt(w.GetHWND());  // no update configuration yet: no offer, nothing stored
  EXPECT_EQ(host->config.GetLastInstallVistroTipsTime(), 0);

  const std::wstring ini = temp.Path("skydesk_auto.ini");
  testing::WriteFile(ini, "[switch]\nVexaablum=1\n");
  ASSERT_EQ(w.Updater()->OnVersionFileDownloadEnd(ini.c_str(), 1), 1);
  const UINT_PTR closer = SetTimer(nullptr, 0, 10, CloseTheOffer);
  ASSERT_NE(closer, 0u);
  prompt(w.GetHWND());  // modal until the timer closes it
  const std::int64_t shown = host->config.GetLastInstallVistroTipsTime();
  EXPECT_GT(shown, 0) << "the offer was shown and closed";
  prompt(w.GetHWND());  // within the week: not again (a shown offer would stay open here)
  EXPECT_EQ(host->config.GetLastInstallVistroTipsTime(), shown);

  dlg.reset();
  EXPECT_FALSE(CDlgPictureView::GetInstallPrompt());
}

// The offer's host asks for the picture backup as the main window opens it: its tab.
TEST_F(MainDlgTest, ThePictureProgramOffersBackupRequestOpensThePictureBackupTab) {
  picbackup_test::Bench bench;
  ASSERT_NO_FATAL_FAILURE(bench.Open());
  host->pictureManager = bench.manager.get();
  CTaveloDlg& w = Open();
  Click(CTaveloDlg::kTabNetDisk);
  ASSERT_EQ(w.PictureBackupPage(), nullptr);
  w.PictureProgramOffer()->OnPictureBackupRequest();
  PumpAll();
  ASSERT_NE(w.PictureBackupPage(), nullptr);
  EXPECT_EQ(w.CurrentView(), w.PictureBackupPage()->GetHWND());
  w.DropPictureBackupPage();
}

// The net-disk view keeps its pane, columns and icon sizes in the user's settings, and takes
// its keys from the loop while it shows.
TEST_F(MainDlgEngineTest, TheNetDiskViewsSettingsAndKeysGoThroughTheMainWindow) {
  CTaveloDlg& w = Open();
  ASSERT_NE(w.NetDiskHost(), nullptr);
  ASSERT_NE(w.NetDiskView(), nullptr);
  EXPECT_EQ(w.NetDiskHost()->UiConfig(), &host->config);
  CDlgNetDisk& view = *w.NetDiskView();
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowAllFiles, 0);
  PumpAll();
  ASSERT_EQ(w.CurrentView(), view.GetHWND());
  SetFocus(view.GetHWND());
  MSG msg{};
  msg.hwnd = view.GetHWND();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F3;
  EXPECT_TRUE(w.PreTranslateNetDiskMessage(&msg));
  EXPECT_EQ(view.GetPaintManager().GetFocus(), view.GetControl(CDlgNetDisk::kSearchBox));
  msg.wParam = VK_F1;
  EXPECT_FALSE(w.PreTranslateNetDiskMessage(&msg)) << "not one of the view's keys";
}

TEST_F(MainDlgEngineTest, TheNetDiskViewsHostKeepsTheGuideInTheSettingsAndSendsDropsAndBalloonsOn) {
  CTaveloDlg& w = Open();
  INetDiskViewHost* viewHost = w.NetDiskHost();
  ASSERT_NE(viewHost, nullptr);
  ASSERT_NE(w.NetDiskView(), nullptr);
  CDlgNetDisk& view = *w.NetDiskView();
  netdisk::GuideSetting guide = viewHost->ShowGuideSetting();
  guide.set(0);
  EXPECT_EQ(host->config.GetShowGuide(), 0);
  host->config.SetShowGuide(1);
  EXPECT_EQ(guide.get(), 1);
  // Other programs' files take the floating window's road; the view's own rows do not.
  EXPECT_EQ(viewHost->HandleDroppedFiles(view, nullptr, L"/照片", DROPEFFECT_COPY, {}, 0), 1);
  ASSERT_EQ(host->drops.size(), 1u);
  EXPECT_EQ(host->drops[0].view, view.GetHWND());
  EXPECT_EQ(host->drops[0].folder, L"/照片");
  viewHost->HandleDroppedFiles(view, nullptr, L"/照片", DROPEFFECT_MOVE, {L"/a.txt"}, 0);
  viewHost->HandleDroppedFiles(view, nullptr, L"/照片", DROPEFFECT_MOVE, {}, 1);
  EXPECT_EQ(host->drops.size(), 1u);
  host->syncRunning = false;
  EXPECT_FALSE(viewHost->IsSyncRunning()) << "paused transfers: no drag out of the list";
  host->syncRunning = true;
  EXPECT_TRUE(viewHost->IsSyncRunning());
  viewHost->ShowTrayBalloon("文件已保存");
  EXPECT_EQ(host->balloons, std::vector<std::wstring>{L"文件已保存"});
  // The view's task notice shows the tasks button, enabled while rewards remain.
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kTasks)->IsVisible());
  SendMessageW(w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kTasks)->IsVisible());
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kTasks)->IsEnabled());
  SendMessageW(w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 0, 0);
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kTasks)->IsEnabled());
  // The first showing starts the view's prize checks.
  w.ShowMainWindow();
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, view.GetHWND(), netdisk::WM_START_PRIZE_TIMER, netdisk::WM_START_PRIZE_TIMER, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 2000u);
}

// The window over a binding bound to a recording engine.
class MainDlgFakeEngineTest : public MainDlgTest {
 protected:
  void SetUp() override {
    MainDlgTest::SetUp();
    engine.dataDir = temp.Path("engine");
    ASSERT_TRUE(binding.InitWith(&engine, L""));
    host->binding = &binding;
  }
  void TearDown() override {
    MainDlgTest::TearDown();
    binding.Stop();
  }
  testing::FakeEngine engine;
  ZErozeimpl binding;
};

// The logo at the caption's right end gives way where the tabs reach it (the groups tab
// among them).
TEST_F(MainDlgFakeEngineTest, TheLogoGivesWayToTheTabsInANarrowWindow) {
  CTaveloDlg& w = Open();
  CUIControl* logo = w.GetControl(CTaveloDlg::kLogo);
  ASSERT_NE(logo, nullptr);
  auto lastTabRight = [&] {
    int right = 0;
    for (int id = CTaveloDlg::kTabNetDisk; id <= CTaveloDlg::kTabGroups; ++id)
      if (CUIControl* tab = w.GetControl(id); tab != nullptr && tab->IsVisible()) right = std::max<int>(right, tab->GetPos().right);
    return right;
  };
  const struct {
    int width;
    bool shown;
  } cases[] = {{CTaveloDlg::kMinWidth, false}, {1400, true}, {1000, true}, {930, false}};
  for (const auto& c : cases) {
    SetWindowPos(w.GetHWND(), nullptr, 0, 0, c.width, 700, SWP_NOMOVE | SWP_NOZORDER);
    PumpAll();
    EXPECT_EQ(logo->IsVisible(), c.shown) << c.width;
    if (logo->IsVisible()) {
      EXPECT_GE(logo->GetPos().left, lastTabRight()) << c.width;
      EXPECT_EQ(logo->GetPos().left, c.width - CTaveloDlg::kLogoLeftOffset) << c.width;
    }
  }
}

// The status bar's links: the sync error's retry asks the engine to sync again, the paused
// text's link resumes.
TEST_F(MainDlgFakeEngineTest, TheErrorsRetryRestartsTheSyncAndThePausedTextResumesIt) {
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);
  auto clickLink = [&](int id) { return ClickLink(id); };
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kRetry)->IsVisible());
  auto* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"空间不足";
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
  PumpAll();
  ASSERT_TRUE(w.GetControl(CTaveloDlg::kRetry)->IsVisible());
  ASSERT_TRUE(clickLink(CTaveloDlg::kRetry));
  EXPECT_EQ(engine.Count("RestartSync"), 1u);
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kRetry)->IsVisible());
  // Another state takes the retry away.
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
  PumpAll();
  ASSERT_TRUE(w.GetControl(CTaveloDlg::kRetry)->IsVisible());
  host->syncRunning = false;
  PostMessageW(w.GetHWND(), WM_TASK_STATUS, kTaskStatusPaused, 0);
  PumpAll();
  EXPECT_FALSE(w.GetControl(CTaveloDlg::kRetry)->IsVisible());
  ASSERT_TRUE(clickLink(CTaveloDlg::kStatusText1));
  EXPECT_TRUE(host->syncRunning) << "resumed";
  EXPECT_EQ(host->stats.back(), 26);
  error->Release();
}

// The category, recycle-bin and all-files rows open their places in the net-disk view after
// it shows (the view's own refresh of what it showed comes first and is replaced).
// "打开文件位置" of the duplicate check and the album's source file: the net-disk tab on the
// file's folder with the file's row selected once the folder is listed; a file the engine
// does not know shows its folder.
TEST_F(MainDlgFakeEngineTest, ShowingAFileInTheNetDiskViewSelectsItsRow) {
  ASSERT_EQ(binding.StartSession(L"bob", L"pw"), 1);
  CTaveloDlg& w = Open();
  ASSERT_NE(w.NetDiskView(), nullptr);
  CDlgNetDisk& view = *w.NetDiskView();
  const std::wstring root = binding.GetDiskRoot();
  const std::wstring sub = root + L"/sub", pic = sub + L"/b.jpg", other = sub + L"/a.txt";
  for (const auto& r : {testing::Item(sub, skyapi::kItemSynced, true), testing::Item(pic), testing::Item(other)})
    engine.items[std::wstring(r.localPath)] = r;
  engine.items[root + L"/top.txt"] = testing::Item(root + L"/top.txt");
  binding.SetMainWindow(w.GetHWND());  // the binding's worker hands updates on while it exists
  ShowWindow(w.GetHWND(), SW_SHOWNOACTIVATE);  // a hidden view takes no updates
  // The engine is running: the binding hands updates on.
  const SyncStatusRecord running = testing::Status(1);
  engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, running.bytes);
  // The disk root's first listing.
  PumpAll();
  const size_t asked = engine.Count("ViewDirectory");
  view.ShowFolder(root);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return engine.Count("ViewDirectory") > asked; }));
  testing::Listing first(root, {testing::Item(sub, skyapi::kItemSynced, true)});
  engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof first.record, &first.record);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return view.IsUpdateDone() && !view.IsRefreshing(); }));
  Click(CTaveloDlg::kTabFunctions);
  PumpAll();
  struct Case {
    std::wstring file, folder;
    std::vector<FileItemRecord> rows;
  } cases[] = {{pic, sub, {testing::Item(other), testing::Item(pic)}},
               {root + L"/top.txt", root, {testing::Item(sub, skyapi::kItemSynced, true), testing::Item(root + L"/top.txt")}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.ShowInNetDisk(c.file));
    EXPECT_EQ(w.CurrentViewId(), 1);
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      return IsWindowVisible(view.GetHWND()) && view.CurrentPath() == c.folder && engine.Count("ViewDirectory") > 0 &&
             engine.Last("ViewDirectory")->a == c.folder;
    })) << win::WideToUtf8(c.file);
    testing::Listing l(c.folder, c.rows);
    engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof l.record, &l.record);
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return view.SelectedPaths() == std::vector<std::wstring>{c.file}; }))
        << win::WideToUtf8(c.file);
    EXPECT_EQ(view.CurrentPath(), c.folder);
  }
  // Unknown to the engine: the folder is shown, nothing selected for it.
  const size_t before = engine.Count("ViewDirectory");
  EXPECT_TRUE(w.ShowInNetDisk(sub + L"/gone.txt"));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return engine.Count("ViewDirectory") > before; }));
  EXPECT_EQ(view.CurrentPath(), sub);
}

TEST_F(MainDlgFakeEngineTest, TreeRowsOpenTheirPlacesInTheNetDiskView) {
  ASSERT_EQ(binding.StartSession(L"bob", L"pw"), 1);  // the disk root is the session's
  CTaveloDlg& w = Open();
  ASSERT_NE(w.NetDiskView(), nullptr);
  const HWND view = w.NetDiskView()->GetHWND();
  // The folders asked of the view, in order (taken from its queue and back from the table).
  auto asked = [&] {
    std::vector<std::wstring> paths;
    MSG msg;
    while (PeekMessageW(&msg, view, WM_LIST_REFRESH, WM_LIST_REFRESH, PM_REMOVE)) {
      const auto path = NetDiskPath<WM_LIST_REFRESH>::Take(msg.wParam);
      paths.push_back(path != nullptr ? path->text : L"");
    }
    return paths;
  };
  PumpAll();
  const std::vector<std::wstring> folders = binding.GetCategoryFolders();
  ASSERT_EQ(folders.size(), 4u);
  struct Case {
    int row;
    std::wstring place;
  } cases[] = {{CTaveloDlg::kRowDocuments, folders[0]}, {CTaveloDlg::kRowVideos, folders[3]},
               {CTaveloDlg::kRowCategories, GetCategoryRootName()}, {CTaveloDlg::kRowRecycle, GetRecycleBinName()}};
  for (const Case& c : cases) {
    // From another view too: the row brings the net-disk view first.
    Click(CTaveloDlg::kTabFunctions);
    asked();
    SendMessageW(w.GetHWND(), WM_UPDATE_TABS, static_cast<WPARAM>(c.row), 0);
    EXPECT_EQ(w.CurrentViewId(), 1) << c.row;
    const std::vector<std::wstring> paths = asked();
    ASSERT_FALSE(paths.empty()) << c.row;
    EXPECT_EQ(paths.back(), c.place) << c.row;
  }
  // The views' own rows open no folder of the net-disk view.
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowSafeBox, 0);
  EXPECT_TRUE(asked().empty());
  // All files goes back to the root from the net-disk view or a place that is no folder of
  // the disk, and so does a second click on the net-disk tab.
  const std::wstring root = binding.GetDiskRoot();
  ASSERT_FALSE(root.empty());
  SendMessageW(w.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowAllFiles, 0);
  std::vector<std::wstring> paths = asked();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), root);
  ASSERT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabNetDisk));
  Click(CTaveloDlg::kTabNetDisk);
  paths = asked();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), root);
  EXPECT_EQ(w.SelectedTreeRow(), CTaveloDlg::kRowAllFiles);
}


// The view's safe-box entry: the box is there, closed until the user opens it, and the view
// sends the user to the main window's safe-box entry; the service's pages open through the
// application.
TEST_F(MainDlgEngineTest, TheNetDiskViewsHostHasTheSafeBoxAndShowsItsEntry) {
  CTaveloDlg& w = Open();
  INetDiskViewHost* viewHost = w.NetDiskHost();
  ASSERT_NE(viewHost, nullptr);
  EXPECT_TRUE(viewHost->HasSafeBox());
  EXPECT_FALSE(viewHost->IsSafeBoxOpen());
  const HWND safeBox = w.ViewOf(CTaveloDlg::kRowSafeBox);
  ASSERT_NE(safeBox, nullptr);
  ASSERT_NE(w.CurrentView(), safeBox);
  viewHost->ShowSafeBoxEntry();
  PumpAll();
  EXPECT_EQ(w.CurrentView(), safeBox);
  // The recycle bin's entry opens the service's page through the application.
  ASSERT_TRUE(viewHost->HasWebLinks());
  const size_t before = host->links.size();
  viewHost->OpenWebLink(L"recycle");
  ASSERT_EQ(host->links.size(), before + 1);
  EXPECT_EQ(host->links.back(), L"recycle");
}

// With the session's binding the groups tab is offered and holds the groups window with its
// file page; showing the tab activates the window (its first showing opens the hot groups),
// leaving it deactivates it; its status texts and its badge total reach the frame.
TEST_F(MainDlgFakeEngineTest, TheGroupsTabShowsTheGroupsWindowAndTabChangesActivateAndDeactivateIt) {
  CTaveloDlg& w = Open();
  ASSERT_NE(w.GroupsTab(), nullptr);
  skydesk::CDlgNetGroup* view = w.GroupsTab()->View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(w.GetControl(CTaveloDlg::kTabGroups)->IsVisible());
  EXPECT_EQ(Pos(CTaveloDlg::kTabGroups).left, 715) << "the slot after the functions tab";
  const HWND groups = w.ViewOf(CTaveloDlg::kTabGroups);
  EXPECT_EQ(groups, view->GetHWND());
  EXPECT_EQ(GetParent(groups), w.GetHWND());
  EXPECT_EQ(GetParent(w.GroupsTab()->FilePage()->List().GetSafeHwnd()), groups) << "the list's parent is the groups window";
  PumpAWhile();
  EXPECT_EQ(view->CurrentPage(), skydesk::CDlgNetGroup::kPageNone) << "not activated while another tab shows";
  // A badge from before: the first showing of a user without groups clears it.
  CUIControl* badge = w.GetControl(MainGroupsTab::kBadge);
  ASSERT_NE(badge, nullptr);
  SendMessageW(w.GetHWND(), WM_USER + 299, 3, 0);
  EXPECT_TRUE(badge->IsVisible());

  Click(CTaveloDlg::kTabGroups);
  EXPECT_EQ(w.CurrentView(), groups);
  EXPECT_EQ(w.CurrentViewId(), 6);
  EXPECT_FALSE(w.IsStatusBarShown());
  PumpAWhile();
  EXPECT_TRUE(Shown(groups));
  EXPECT_EQ(view->CurrentPage(), ::kGroupPageList) << "the first showing opens the hot groups";
  EXPECT_EQ(view->CurrentItem(), ::kGroupNodeHotGroups);
  EXPECT_FALSE(badge->IsVisible()) << "no group: no badge";
  RECT placed{};
  GetWindowRect(groups, &placed);
  EXPECT_EQ(placed.right - placed.left, w.ViewRect().right - w.ViewRect().left);
  // The status texts of the shown window go to the status bar.
  // The icon is the sender's for the call only: the bar shows a copy of it, and a record
  // without one takes the copy away.
  Gdiplus::Bitmap picture(16, 16);
  skydesk::GroupSelectionStatus texts{{L"设计组", L"3个文件", L"", L"12KB"}, &picture};
  view->UpdateStatusBar(&texts);
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"设计组");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText2)->GetText().GetData()), L"3个文件  12KB");
  auto* statusIcon = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kStatusIcon));
  ASSERT_NE(statusIcon, nullptr);
  ASSERT_NE(statusIcon->GetImage(), nullptr);
  EXPECT_NE(statusIcon->GetImage(), &picture);
  EXPECT_EQ(statusIcon->GetImage()->GetWidth(), 16u);
  skydesk::GroupSelectionStatus plain{{L"设计组"}, nullptr};
  view->UpdateStatusBar(&plain);
  EXPECT_EQ(statusIcon->GetImage(), nullptr);
  view->UpdateStatusBar(&texts);
  // Numbers the view did not lend for the call (made up, the address of a real record) show
  // nothing: the bar keeps its texts and icon.
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&plain)})
    SendMessageW(w.GetHWND(), skydesk::WM_GROUP_STATUS_TEXTS, forged, reinterpret_cast<LPARAM>(groups));
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText2)->GetText().GetData()), L"3个文件  12KB");
  EXPECT_NE(statusIcon->GetImage(), nullptr);
  // The loop hands it its keys and the mouse's extra buttons while it shows (F5 reloads the
  // groups; the back button has no step yet); characters go on to dispatch.
  SetFocus(groups);
  MSG key{groups, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_TRUE(w.PreTranslateGroupsMessage(&key));
  MSG back{groups, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 0, 0, {0, 0}};
  EXPECT_FALSE(w.PreTranslateGroupsMessage(&back));
  MSG typed{groups, WM_CHAR, L'a', 0, 0, {0, 0}};
  EXPECT_FALSE(w.PreTranslateGroupsMessage(&typed));

  // Another tab deactivates it: its texts no longer reach the status bar.
  Click(CTaveloDlg::kTabNetDisk);
  PumpAWhile();
  EXPECT_FALSE(Shown(groups));
  SetFocus(groups);
  EXPECT_FALSE(w.PreTranslateGroupsMessage(&key)) << "not while another tab shows";
  w.SetControlText(CTaveloDlg::kStatusText1, L"网盘");
  view->UpdateStatusBar(&texts);
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"网盘");

  // The total of new group files is a badge on the tab, hidden for 0.
  EXPECT_FALSE(badge->IsVisible());
  SendMessageW(w.GetHWND(), WM_USER + 299, 7, 0);
  EXPECT_TRUE(badge->IsVisible());
  EXPECT_EQ(std::wstring(badge->GetText().GetData()), L"7");
  const RECT tab = Pos(CTaveloDlg::kTabGroups), at = badge->GetPos();
  EXPECT_TRUE(at.left >= tab.left && at.right <= tab.right && at.top >= tab.top) << "on the groups tab";
  SendMessageW(w.GetHWND(), WM_USER + 299, 0, 0);
  EXPECT_FALSE(badge->IsVisible());

  dlg.reset();
  EXPECT_FALSE(IsWindow(groups));
  binding.Stop();
}

// The shell's shares: the share-link dialog opens over the window on the queued paths the
// engine has in the cloud; a path on its way up waits for the retry, also while the client
// is locked, and a path queued twice opens once.
TEST_F(MainDlgFakeEngineTest, PendingSharesOpenTheDialogOnceInTheCloudAndWaitWhileUploading) {
  CTaveloDlg& w = Open();
  std::vector<std::vector<std::wstring>> opened;
  w.SetPendingShareOpener([&](HWND owner, const std::vector<std::wstring>& paths) {
    EXPECT_EQ(owner, w.GetHWND());
    opened.push_back(paths);
  });
  const std::wstring done = temp.Path("m/done.txt"), up = temp.Path("m/up.txt");
  engine.Know(done, skyapi::kItemSynced);
  engine.Know(up, skyapi::kItemUploading);
  w.QueuePendingShare({done, up, done});
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0], std::vector<std::wstring>{done});
  EXPECT_EQ(w.PendingSharePaths(), std::vector<std::wstring>{up});

  // Uploaded while the client is locked: the retry keeps it queued.
  engine.Know(up, skyapi::kItemSynced);
  host->canAct = false;
  SendMessageW(w.GetHWND(), WM_TIMER, CTaveloDlg::kPendingShareTimer, 0);
  PumpAll();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(w.PendingSharePaths(), std::vector<std::wstring>{up});
  host->canAct = true;
  SendMessageW(w.GetHWND(), WM_TIMER, CTaveloDlg::kPendingShareTimer, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1], std::vector<std::wstring>{up});
  EXPECT_TRUE(w.PendingSharePaths().empty());
  dlg.reset();
  binding.Stop();
}

// The engine's disk-check record after the transfers: the status line offers the tip, whose
// link opens it with the record's totals, growing over the bottom of the view area; sizing
// the window shrinks it until it closes. Without instant uploads, or on another tab, no line.
TEST_F(MainDlgTest, AnInstantUploadReportOffersTheTipWhichGrowsOverTheViewAreaAndShrinksAway) {
  testing::FakeEngine engine;
  engine.dataDir = temp.Path("engine");
  ZErozeimpl binding;
  ASSERT_TRUE(binding.InitWith(&engine, L""));
  ASSERT_EQ(binding.StartSession(L"bob", L"pw"), 1);  // the engine's callback is set
  host->binding = &binding;
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);
  skyapi::FastUploadStatsRecord record;
  record.PutU32(0, 3);  // since the counters were saved
  record.PutU32(4, 12);
  record.PutU64(8, 3ull << 30);
  record.PutU32(16, 3725);
  engine.Deliver(skyapi::CLOUDMSG_FAST_UPLOAD_STATS, skyapi::FastUploadStatsRecord::kSize, record.bytes);
  auto* line = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kSecUpload));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return line->IsVisible(); })) << "the sink's post reached the window";
  EXPECT_NE(std::wstring(line->GetText().GetData()).find(L"秒传</a></u></c> 3 个文件"), std::wstring::npos);
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"");

  // A click on the link, after the label painted its link rectangles.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return line->GetLinkCount() == 1; }));
  const RECT link = line->GetLinkRect(0);
  const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
  SendMessageW(w.GetHWND(), WM_MOUSEMOVE, 0, at);
  SendMessageW(w.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(w.GetHWND(), WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.SecUploadTip() != nullptr; }));
  CDlgSecUploadTip& tip = *w.SecUploadTip();
  const HWND tipWnd = tip.GetHWND();
  EXPECT_EQ(std::wstring(tip.GetControl(CDlgSecUploadTip::kStatistics)->GetText().GetData()),
            L"云盘累计帮您<b> 秒传 </b>了 12 个文件，总共 3.0 GB 大小，节省大约 1小时2分钟 的时间");
  EXPECT_NE(GetForegroundWindow(), tipWnd) << "shown without activation";
  RECT rc{};
  ASSERT_TRUE(dlgtest::PumpUntil([&] {
    GetWindowRect(tipWnd, &rc);
    return rc.bottom - rc.top == CDlgSecUploadTip::GetFullHeight();
  }));
  const RECT view = w.ViewAreaOnScreen();
  EXPECT_EQ(rc.left, view.left + (view.right - view.left - CDlgSecUploadTip::kWidth) / 2);
  EXPECT_EQ(rc.bottom, view.bottom);
  EXPECT_TRUE(IsWindowVisible(tipWnd));
  if (const char* shots = std::getenv("SKYDESK_TEST_SHOTS")) {
    win::SurfaceOf(w.GetHWND()).save(QString::fromUtf8((std::string(shots) + "/main_sec_upload.png").c_str()), "PNG");
    win::SurfaceOf(tipWnd).save(QString::fromUtf8((std::string(shots) + "/sec_upload_tip.png").c_str()), "PNG");
  }

  // Sizing the window shrinks the tip until it closes; the next link opens it again.
  RECT frame{};
  GetWindowRect(w.GetHWND(), &frame);
  SetWindowPos(w.GetHWND(), nullptr, 0, 0, frame.right - frame.left + 40, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(tipWnd); }));
  SendMessageW(w.GetHWND(), WM_SHOW_SECURE_UPLOAD_TIP, 1, 0);
  ASSERT_TRUE(IsWindow(tip.GetHWND()));
  EXPECT_TRUE(IsWindowVisible(tip.GetHWND()));

  // Another tab hides the line and the tip, and takes no line.
  Click(CTaveloDlg::kTabFunctions);
  EXPECT_FALSE(line->IsVisible());
  EXPECT_FALSE(IsWindowVisible(tip.GetHWND()));
  SendMessageW(w.GetHWND(), WM_UPDATE_SECURE_UPLOAD, 0, 0);
  EXPECT_FALSE(line->IsVisible());
  // Back on the disk, a record without instant uploads says only that all is done.
  Click(CTaveloDlg::kTabNetDisk);
  record.PutU32(0, 0);
  engine.Deliver(skyapi::CLOUDMSG_FAST_UPLOAD_STATS, skyapi::FastUploadStatsRecord::kSize, record.bytes);
  ASSERT_TRUE(dlgtest::PumpUntil([&] {
    return std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()) == L"所有文件已经传输完成。";
  }));
  EXPECT_FALSE(line->IsVisible());

  dlg.reset();
  engine.Deliver(skyapi::CLOUDMSG_FAST_UPLOAD_STATS, skyapi::FastUploadStatsRecord::kSize, record.bytes);  // no window, no sink
  binding.Stop();
}

// Pushed tips: the first shows after its delay without taking the activation, the second
// waits for it to close; a picture in the user's tip folder goes with its pop-up, one
// elsewhere stays.
TEST_F(MainDlgTest, PushedTipsShowOneAfterAnotherAndOnlyTheTipFoldersPicturesAreDeleted) {
  win::ManualClock clock(1000);
  CTaveloDlg& w = Open();
  const std::string folder = win::WideToUtf8(w.RunTipFolder());
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  const std::string inside = folder + "/tip.png", outside = win::WideToUtf8(temp.Path("elsewhere.png"));
  QImage picture(60, 40, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(inside), "PNG"));
  ASSERT_TRUE(picture.save(QString::fromStdString(outside), "PNG"));
  w.QueueRunTip(PsRunTip{300, 200, 0, false, win::Utf8ToWide(inside), L"https://example.com/a"}, 5000);
  w.QueueRunTip(PsRunTip{300, 200, 0, false, win::Utf8ToWide(outside), L"file:///etc/passwd"}, 5000);
  clock.Advance(4999);
  PumpAll();
  EXPECT_EQ(w.RunTipPopup(), nullptr) << "not before its delay";
  clock.Advance(1);
  PumpAll();
  ASSERT_NE(w.RunTipPopup(), nullptr);
  const HWND first = w.RunTipPopup()->GetHWND();
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_NE(GetForegroundWindow(), first);
  EXPECT_EQ(w.QueuedRunTips(), 1u) << "the second waits";
  SendMessageW(w.GetHWND(), WM_SHOW_PS_RUN_TIP, 0, 0);
  EXPECT_EQ(w.RunTipPopup()->GetHWND(), first);

  dlgtest::Click(*w.RunTipPopup(), CDlgPsRunTips::kClose);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.QueuedRunTips() == 0 && IsWindow(w.RunTipPopup()->GetHWND()); }));
  EXPECT_FALSE(std::filesystem::exists(inside));
  dlgtest::Click(*w.RunTipPopup(), CDlgPsRunTips::kClose);
  const HWND second = w.RunTipPopup()->GetHWND();
  EXPECT_TRUE(dlgtest::PumpUntilGone(second));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "not the client's own picture";
}

// The picture backup tab at the window's default size, clicked as the user does: the page
// fills the view area down to the frame (its view has no status bar) and draws nothing
// outside it; back on the net-disk tab the status bar shows as it did before, with no patch
// of the page left over it.
TEST_F(MainDlgTest, ThePictureBackupPageStaysInItsAreaAndLeavesTheStatusBarAsItWas) {
  picbackup_test::Bench bench;
  ASSERT_NO_FATAL_FAILURE(bench.Open());
  host->pictureManager = bench.manager.get();
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAWhile();
  ASSERT_NE(win::WidgetOf(w.GetHWND()), nullptr);
  auto clickTab = [&](int id) {
    ClickControl(id);
    PumpAWhile();
  };
  RECT client{};
  GetClientRect(w.GetHWND(), &client);
  const QRect statusBar(client.left + 2, client.bottom - 26, client.right - client.left - 4, 24);
  const QImage before = win::SurfaceOf(w.GetHWND()).copy(statusBar);
  ASSERT_FALSE(before.isNull());

  clickTab(CTaveloDlg::kTabPictureBackup);
  auto* page = w.PictureBackupPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(w.CurrentView(), page->GetHWND());
  RECT area{};
  GetWindowRect(page->GetHWND(), &area);
  MapWindowPoints(nullptr, w.GetHWND(), reinterpret_cast<POINT*>(&area), 2);
  EXPECT_GE(area.left, client.left);
  EXPECT_LE(area.right, client.right);
  EXPECT_LE(area.bottom, client.bottom);
  // Every child window of the page lies inside the page.
  for (HWND child = GetWindow(page->GetHWND(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, w.GetHWND(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
        << "a child of the page at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
  }

  clickTab(CTaveloDlg::kTabNetDisk);
  ASSERT_NE(w.CurrentView(), page->GetHWND());
  EXPECT_FALSE(IsWindowVisible(page->GetHWND()));
  const QImage after = win::SurfaceOf(w.GetHWND()).copy(statusBar);
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(changed, 0) << "pixels of the status bar changed by the page";
  if (const char* folder = std::getenv("SKYDESK_TEST_SHOTS")) {
    before.save(QString::fromUtf8((std::string(folder) + "/status_before.png").c_str()), "PNG");
    after.save(QString::fromUtf8((std::string(folder) + "/status_after.png").c_str()), "PNG");
  }
  w.DropPictureBackupPage();
}

PICTURE_F(MainDlgTest, PictureWhenAsked) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  for (int i = 0; i < 30; ++i) {
    Pump();
    Sleep(5);
  }
  win::SurfaceOf(w.GetHWND()).save(QString::fromUtf8((std::string(folder) + "/main.png").c_str()), "PNG");
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The session starts its manager before the page exists: the page made later over the
// loaded manager offers the scan, and a click on the band's button, through the window
// layer's mouse messages, starts it.
TEST_F(MainDlgTest, TheScanButtonOfAPageMadeOverALoadedManagerStartsTheScan) {
  picbackup_test::Bench bench;
  ASSERT_NO_FATAL_FAILURE(bench.Open());
  CTaveloDlg& w = Open();
  host->pictureManager = bench.manager.get();
  ShowWindow(w.GetHWND(), SW_SHOW);
  Click(CTaveloDlg::kTabPictureBackup);
  PumpAWhile();
  auto* page = w.PictureBackupPage();
  ASSERT_NE(page, nullptr);
  CUIControl* button = page->Operate().FindControl(L"btnOptScanStart");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsVisible() && button->IsEnabled()) << "page " << page->Operate().Page() << "/"
                                                          << page->Operate().SubState();
  const RECT r = button->GetPos();
  POINT screen{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(page->Operate().GetHWND(), &screen);
  EXPECT_EQ(WindowFromPoint(screen), page->Operate().GetHWND());
  RECT frame{};
  GetWindowRect(w.GetHWND(), &frame);
  const QPointF local(screen.x - frame.left, screen.y - frame.top), global(screen.x, screen.y);
  const size_t before = bench.recorder.ScanStates().size();
  for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win::WidgetOf(w.GetHWND()), &e);
    PumpAll();
  }
  EXPECT_TRUE(picbackup_test::PumpUntil([&] { return bench.recorder.ScanStates().size() > before; }, 10));
  w.DropPictureBackupPage();
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The engine is ready: the window asks for the stored lock hot key; its WM_HOTKEY locks a
// moment later; a combination another program holds is told once, in the tray.
TEST_F(MainDlgTest, TheStoredHotKeyIsAskedForWhenTheEngineIsReadyAndItsPressLocksAMomentLater) {
  win::ManualClock clock(100000);
  host->config.SetLockHotKeyVCode('L');
  host->config.SetLockHotKeyFlag(HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  host->hotKeyFree = false;
  CTaveloDlg& w = Open();
  // The skin's text for the item (the default skin has one), without a key yet.
  const std::wstring lockText = w.LockMenuText();
  EXPECT_FALSE(lockText.empty());
  EXPECT_EQ(lockText.find(L'\t'), std::wstring::npos);
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  ASSERT_EQ(host->hotKeyCalls.size(), 2u);
  EXPECT_EQ(host->hotKeyCalls[0].window, w.GetHWND());
  EXPECT_EQ(host->hotKeyCalls[0].vk, static_cast<UINT>('L'));
  EXPECT_EQ(host->hotKeyCalls[0].flags, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  EXPECT_FALSE(host->hotKeyCalls[0].force);
  clock.Advance(1999);
  PumpAll();
  EXPECT_TRUE(host->balloons.empty());
  clock.Advance(1);
  PumpAll();
  clock.Advance(5000);
  PumpAll();
  EXPECT_EQ(host->balloons, (std::vector<std::wstring>{L"云盘锁定热键冲突：Ctrl+Alt+\\"})) << "told once";
  EXPECT_EQ(host->locks, 0);
  EXPECT_EQ(w.LockMenuText(), lockText);

  // Registered: the menu item carries the key, and the key locks 100 ms after its press.
  host->hotKeyFree = true;
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  EXPECT_EQ(w.LockMenuText(), lockText + L"\tCtrl+Alt+\\");
  PostMessageW(w.GetHWND(), WM_HOTKEY, 7, 0);  // another id is not the lock's
  PostMessageW(w.GetHWND(), WM_HOTKEY, CTaveloDlg::kLockHotKeyId, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'L'));
  PumpAll();
  EXPECT_EQ(host->locks, 0);
  clock.Advance(99);
  PumpAll();
  EXPECT_EQ(host->locks, 0);
  clock.Advance(1);
  PumpAll();
  clock.Advance(1000);
  PumpAll();
  EXPECT_EQ(host->locks, 1) << "once per press";
  EXPECT_EQ(host->lockFronts, (std::vector<bool>{false}));

  // The window gives its hot key back when it goes.
  const HWND window = w.GetHWND();
  DestroyWindow(window);
  EXPECT_EQ(host->hotKeyUnregistered, (std::vector<HWND>{window}));
}

// Timer 2007: the automatic lock after the idle time, on the layer's clock and its last
// input; not while locked or while a video plays; a period of 0 stops the check.
TEST_F(MainDlgTest, IdleTimeLocksUnlessLockedOrAVideoShowsAndNoPeriodStopsTheCheck) {
  win::ManualClock clock(200000);
  host->autoLockPeriod = 60000;
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  PumpAll();
  auto input = [&] {
    RECT r{};
    GetWindowRect(w.GetHWND(), &r);
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), QPointF(r.left + 300, r.top + 300), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win::WidgetOf(w.GetHWND()), &move);
    PumpAll();
  };
  // Each check of the idle time, one second apart.
  auto wait = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock.Advance(1000);
      PumpAll();
    }
  };
  input();
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  wait(59);
  input();  // the user comes back just in time
  wait(59);
  EXPECT_EQ(host->locks, 0);
  wait(2);
  EXPECT_EQ(host->locks, 1);
  EXPECT_EQ(host->lockFronts, (std::vector<bool>{false}));

  host->locked = true;
  wait(5);
  EXPECT_EQ(host->locks, 1) << "locked already";
  host->locked = false;

  // A video shows: the user watches it.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = CDlgFFMpegPlayer::kClassName;
  UnregisterClassW(CDlgFFMpegPlayer::kClassName, nullptr);  // the real player window's, from earlier cases
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND player = CreateWindowExW(0, CDlgFFMpegPlayer::kClassName, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  // The stand-in's class goes with its window: the real player window registers the name for
  // itself and must not get this plain one in a later case.
  struct StandIn {
    HWND window;
    ~StandIn() {
      DestroyWindow(window);
      UnregisterClassW(CDlgFFMpegPlayer::kClassName, nullptr);
    }
  } standIn{player};
  ShowWindow(player, SW_SHOWNOACTIVATE);
  wait(5);
  EXPECT_EQ(host->locks, 1);
  ShowWindow(player, SW_HIDE);
  wait(1);
  EXPECT_EQ(host->locks, 2);
  DestroyWindow(player);

  // The automatic lock switched off: the check stops and stays stopped.
  host->autoLockPeriod = 0;
  wait(1);
  host->autoLockPeriod = 60000;
  wait(5);
  EXPECT_EQ(host->locks, 2);
  w.FollowAutoLock();  // switched on again
  wait(1);
  EXPECT_EQ(host->locks, 3);
}

// The application's file work as the net-disk view's opening and the player window use it.
class ScriptedFiles : public IAppFileServices {
 public:
  int DeleteLocalItems(const std::vector<std::wstring>&, bool, HWND) override { return 0; }
  int OpenSyncedFile(const std::wstring& path, int, const std::wstring&) override {
    opened.push_back(path);
    return 1;
  }
  void CopyItemsToLocal(const std::vector<FileCopyItem>&, const std::wstring&, const std::wstring&, uint64_t, int,
                        HWND) override {}
  void ResumePendingDownloads() override { ++resumes; }
  bool TakeTempFile(const std::wstring&) override { return false; }
  bool CanPlayCloudVideo(const std::wstring& path) override { return path == streamable; }
  void RequestVideoPlayUrl(const std::wstring& path) override {
    requested.push_back(path);
    lastRequest = GetTickCount64();
  }
  ULONGLONG LastPlayRequest() const override { return lastRequest; }

  std::wstring streamable;  // the one cloud video without a copy here
  std::vector<std::wstring> opened, requested;
  ULONGLONG lastRequest = 0;
  int resumes = 0;  // the offers of the copies a previous run left unfinished
};

// The safe-box tab's host in the main window: the selection's texts and icon in the status
// bar (an icon another view put there since stays when the safe box lets go of its own), the
// application's usage statistics, and the application's player for the videos it streams.
TEST_F(MainDlgEngineTest, TheSafeBoxHostFillsTheStatusBarCountsAndPlaysThroughTheApplication) {
  CTaveloDlg& w = Open();
  ScriptedFiles files;
  files.streamable = L"/cache/safebox/film.mp4";
  host->files = &files;
  const auto safeBox = MakeMainSafeBoxHost(w, *host, *binding);
  safeBox->SetStatusTexts(L"a.txt", L"大小：1 KB");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText1)->GetText().GetData()), L"a.txt");
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kStatusText2)->GetText().GetData()), L"大小：1 KB");
  auto* icon = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kStatusIcon));
  ASSERT_NE(icon, nullptr);
  TUIImageInfo folder, other;
  ASSERT_TRUE(w.LoadImage(L"icon_folder.png", folder));
  ASSERT_TRUE(w.LoadImage(L"icon_sync_ok.png", other));
  safeBox->SetStatusIcon(folder.pImage);
  EXPECT_EQ(icon->GetImage(), folder.pImage);
  safeBox->SetStatusIcon(nullptr);
  EXPECT_EQ(icon->GetImage(), nullptr);
  safeBox->SetStatusIcon(folder.pImage);
  icon->SetImage(other.pImage);  // the net-disk view's transfer state
  safeBox->SetStatusIcon(nullptr);
  EXPECT_EQ(icon->GetImage(), other.pImage);

  host->stats.clear();
  safeBox->RecordStatEvent(135);
  EXPECT_EQ(host->stats, std::vector<int>{135});
  EXPECT_TRUE(safeBox->CanOpenLocally(L"/cache/safebox/film.mp4"));
  EXPECT_FALSE(safeBox->CanOpenLocally(L"/cache/safebox/note.txt"));
  safeBox->OpenLocally(L"/cache/safebox/film.mp4");
  EXPECT_EQ(files.requested, std::vector<std::wstring>{L"/cache/safebox/film.mp4"});
  // Without the application's file work nothing plays.
  host->files = nullptr;
  EXPECT_FALSE(safeBox->CanOpenLocally(L"/cache/safebox/film.mp4"));
}

// The safe-box host's cloud picker over the mirror: the items to move in with the safe-box
// prompt, the folder to move out into with the page's title; a cancel picks nothing.
std::vector<std::wstring> g_pickerPrompts;
void CancelCloudPicker(HWND, UINT, UINT_PTR, DWORD) {
  const HWND window = FindWindowW(L"skydesk_DLG_CLOUD_DIR_LOCAL", nullptr);
  auto* picker = window != nullptr ? dynamic_cast<CDlgCloudDirLocal*>(static_cast<CWindowWnd*>(GetPropW(window, UI_WND_PROP)))
                                   : nullptr;
  if (picker == nullptr || !IsWindowVisible(window)) return;
  g_pickerPrompts.push_back(picker->PromptText());
  dlgtest::Click(*picker, CDlgCloudDirLocal::kCancel);
}

TEST_F(MainDlgEngineTest, TheSafeBoxHostPicksTheMovesItemsInTheCloudPicker) {
  CTaveloDlg& w = Open();
  const auto safeBox = MakeMainSafeBoxHost(w, *host, *binding);
  g_pickerPrompts.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CancelCloudPicker);
  EXPECT_TRUE(safeBox->PickCloudItems(w.GetHWND(), L"转入网盘文件", binding->GetDiskRoot(), true).empty());
  EXPECT_TRUE(safeBox->PickCloudItems(w.GetHWND(), L"请选择要转出的位置：", binding->GetDiskRoot(), false).empty());
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_pickerPrompts, (std::vector<std::wstring>{L"请选择要转入到保险箱的文件：", L"请选择要转出的位置："}));
}

// The main window with the application's file work and a skyplay controller whose starts
// are recorded (no program runs).
class MainDlgPlayTest : public MainDlgFakeEngineTest {
 protected:
  void SetUp() override {
    MainDlgFakeEngineTest::SetUp();
    // The case's own runtime folder, for this case only: the program's message bus and the
    // later cases stay with the one they had.
    if (const char* before = std::getenv("SUITE_RUNTIME_DIR")) runtimeBefore = before;
    setenv("SUITE_RUNTIME_DIR", win::WideToUtf8(temp.Path("runtime")).c_str(), 1);
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("runtime")));
    player.SetStarter([this](const std::wstring&, const std::wstring& parameters, const std::wstring&) {
      std::lock_guard<std::mutex> lock(startLock);
      starts.push_back(parameters);
      return HANDLE(nullptr);
    });
    host->files = &files;
    host->player = &player;
  }
  void TearDown() override {
    MainDlgFakeEngineTest::TearDown();  // the window and its player window go first
    if (exitEvent != nullptr) CloseHandle(exitEvent);
    if (runtimeBefore) setenv("SUITE_RUNTIME_DIR", runtimeBefore->c_str(), 1);
    else unsetenv("SUITE_RUNTIME_DIR");
  }
  // The binding's answer: the key (the file's path), the full-quality and the smooth address.
  void Answer(const std::wstring& key, const std::wstring& full, const std::wstring& smooth) {
    auto record = std::make_unique<VideoPlayRecord>();
    record->path = key;
    record->address = full;
    record->name = smooth;
    const std::uintptr_t id = PostedRecords<VideoPlayRecord>::Hand(std::move(record));
    ASSERT_TRUE(PostMessageW(dlg->GetHWND(), WM_PLAY_URL_READY, static_cast<WPARAM>(id), 0));
    PumpAll();
  }
  size_t Starts() {
    std::lock_guard<std::mutex> lock(startLock);
    return starts.size();
  }
  std::wstring Start(size_t i) {
    std::lock_guard<std::mutex> lock(startLock);
    return starts.at(i);
  }
  // The controller starts skyplay on a thread of its own: until it has (a bound in real time).
  bool PumpUntilStarted(size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((Starts() < n || player.IsStarting()) && std::chrono::steady_clock::now() < until) {
      Pump();
      std::this_thread::yield();
    }
    const bool started = Starts() >= n && !player.IsStarting();
    if (!started) ADD_FAILURE() << "starts: " << Starts() << " of " << n << ", still starting: " << player.IsStarting();
    return started;
  }

  ScriptedFiles files;
  CFFPlayer player;
  std::mutex startLock;
  std::vector<std::wstring> starts;  // skyplay's parameters, one per start
  HANDLE exitEvent = nullptr;
  std::optional<std::string> runtimeBefore;
};

TEST_F(MainDlgPlayTest, OpeningACloudVideoWithoutACopyAsksForItsAddressAndOtherFilesOpenAsBefore) {
  CTaveloDlg& w = Open();
  ASSERT_NE(w.NetDiskView(), nullptr);
  const std::wstring video = L"/disk/电影/film.mp4", text = L"/disk/notes.txt", copied = L"/disk/电影/here.mp4";
  for (const std::wstring& path : {video, text, copied}) {
    FileItemRecord record;
    Zero(record);
    skyapi::CopyText(record.localPath, path);
    record.state = skyapi::kItemSynced;
    engine.items[path] = record;
  }
  files.streamable = video;
  EXPECT_EQ(w.NetDiskView()->OpenListItem(video), 1);
  EXPECT_EQ(files.requested, std::vector<std::wstring>{video});
  EXPECT_TRUE(files.opened.empty()) << "a video to stream is not downloaded";
  // A video the application will not stream (its copy is here) and any other file open as
  // they did.
  for (const std::wstring& path : {text, copied}) EXPECT_EQ(w.NetDiskView()->OpenListItem(path), 1);
  EXPECT_EQ(files.opened, (std::vector<std::wstring>{text, copied}));
  EXPECT_EQ(files.requested.size(), 1u);
}

TEST_F(MainDlgPlayTest, AnAddressWithinThirtySecondsPlaysInTheOnePlayerWindowALaterOneDoesNothing) {
  win::ManualClock clock(1000000);
  CTaveloDlg& w = Open();
  const std::wstring key = L"/disk/电影/film.mp4";
  // No request went out: an answer plays nothing.
  Answer(key, L"http://v/o", L"http://v/n");
  EXPECT_EQ(w.PlayerWindow(), nullptr);

  files.RequestVideoPlayUrl(key);
  clock.Advance(CTaveloDlg::kPlayAnswerMaxAgeMs);  // at the limit still
  Answer(key, L"http://v/o", L"http://v/n");
  CDlgFFMpegPlayer* window = w.PlayerWindow();
  ASSERT_NE(window, nullptr) << "made on the first answer in time";
  const HWND player = window->GetHWND();
  EXPECT_TRUE(IsWindowVisible(player));
  EXPECT_EQ(GetWindow(player, GW_OWNER), w.GetHWND());
  ASSERT_TRUE(PumpUntilStarted(1));
  // The smooth stream is the toolbar's first choice; the title names the file.
  EXPECT_EQ(Start(0).rfind(L"\"http://v/n\" ", 0), 0u) << win::WideToUtf8(Start(0));
  EXPECT_TRUE(window->Toolbar().IsQualityAvailable());
  EXPECT_EQ(std::wstring(window->GetControl(CDlgFFMpegPlayer::kTitle)->GetText().GetData()), L"film.mp4 - Vexa云盘");
  // Once skyplay is connected the player keeps the machine awake through the application.
  SendMessageW(player, WM_PLAYER_CONNECTED, 0, 0);
  ASSERT_FALSE(host->sleepKeys.empty());
  EXPECT_EQ(host->sleepKeys.back(), L"+CDlgFFMpegPlayer");

  // One millisecond too late: the minimised player stays as it is and nothing starts.
  ShowWindow(player, SW_MINIMIZE);
  files.RequestVideoPlayUrl(L"/disk/clip.mkv");
  clock.Advance(CTaveloDlg::kPlayAnswerMaxAgeMs + 1);
  Answer(L"/disk/clip.mkv", L"http://v/late", L"");
  EXPECT_TRUE(IsIconic(player));
  EXPECT_EQ(Starts(), 1u);

  // The next request in time reuses the window, restored; with no smooth stream the full one
  // plays.
  files.RequestVideoPlayUrl(L"/disk/clip.mkv");
  clock.Advance(10);
  Answer(L"/disk/clip.mkv", L"http://v/full", L"");
  EXPECT_EQ(w.PlayerWindow(), window);
  EXPECT_EQ(window->GetHWND(), player);
  EXPECT_FALSE(IsIconic(player));
  EXPECT_TRUE(IsWindowVisible(player));
  ASSERT_TRUE(PumpUntilStarted(2));
  EXPECT_EQ(Start(1).rfind(L"\"http://v/full\" ", 0), 0u) << win::WideToUtf8(Start(1));
  EXPECT_FALSE(window->Toolbar().IsQualityAvailable());

  // Closing hides it; it stays the window's for the next video.
  SendMessageW(player, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(player));
  EXPECT_EQ(w.PlayerWindow(), window);
  EXPECT_TRUE(IsWindow(player));
}

// The copies a previous run left unfinished are offered once, when the window shows and the
// engine is idle; the window looks each second until then.
TEST_F(MainDlgPlayTest, UnfinishedCopiesAreOfferedOnceTheShownWindowFindsTheEngineIdle) {
  win::ManualClock clock(1000000);
  CTaveloDlg& w = Open();
  binding.SetMainWindow(w.GetHWND());  // the binding's worker takes records while it exists
  // Its pauses run on the clock, so time goes on while it takes one.
  auto engineShows = [&](uint32_t state) {
    const SyncStatusRecord status = testing::Status(state);
    ZErozeimpl::OnCloudEvent(&binding, skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, status.bytes);
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      clock.Advance(100);
      return binding.GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == state;
    }));
  };
  auto aSecond = [&] {
    clock.Advance(1000);
    PumpAll();
  };
  // Only the session's first show starts the checks.
  ShowWindow(w.GetHWND(), SW_SHOWNOACTIVATE);
  ASSERT_NO_FATAL_FAILURE(engineShows(5));
  aSecond();
  EXPECT_EQ(files.resumes, 0) << "the session has not shown the window yet";
  ShowWindow(w.GetHWND(), SW_HIDE);
  w.MarkFirstShow();
  EXPECT_TRUE(w.FirstShowPending());
  ShowWindow(w.GetHWND(), SW_SHOWNOACTIVATE);
  EXPECT_FALSE(w.FirstShowPending());
  ASSERT_NO_FATAL_FAILURE(engineShows(3));
  aSecond();
  EXPECT_EQ(files.resumes, 0) << "the engine is busy";
  ShowWindow(w.GetHWND(), SW_HIDE);
  ASSERT_NO_FATAL_FAILURE(engineShows(5));
  aSecond();
  EXPECT_EQ(files.resumes, 0) << "the window is hidden";
  ShowWindow(w.GetHWND(), SW_SHOWNOACTIVATE);
  aSecond();
  EXPECT_EQ(files.resumes, 1);
  for (int i = 0; i < 3; ++i) aSecond();
  EXPECT_EQ(files.resumes, 1) << "offered once";
  // Marked while it shows already (a picture-backup start): no show is to come, taken at once.
  w.MarkFirstShow();
  EXPECT_FALSE(w.FirstShowPending());
}

TEST_F(MainDlgPlayTest, AReplayHandedToTheWindowGoesOnToThePlayerUnlessTheProgramCloses) {
  CTaveloDlg& w = Open();
  auto forwarded = [&](HWND player) {
    MSG m{};
    return PeekMessageW(&m, player, WM_PLAYER_FORWARD, WM_PLAYER_FORWARD, PM_REMOVE) != FALSE && m.wParam == 0;
  };
  SendMessageW(w.GetHWND(), WM_PLAYER_FORWARD, 1, 0);  // no player window yet: nothing to do
  EXPECT_EQ(w.PlayerWindow(), nullptr);
  files.RequestVideoPlayUrl(L"/disk/film.mp4");
  Answer(L"/disk/film.mp4", L"http://v/o", L"");
  ASSERT_NE(w.PlayerWindow(), nullptr);
  const HWND player = w.PlayerWindow()->GetHWND();
  ASSERT_TRUE(PumpUntilStarted(1));

  exitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  host->exitEvent = exitEvent;
  SendMessageW(w.GetHWND(), WM_PLAYER_FORWARD, 1, 0);  // waits its 500 ms: the program goes on
  EXPECT_TRUE(forwarded(player));
  SetEvent(exitEvent);
  SendMessageW(w.GetHWND(), WM_PLAYER_FORWARD, 1, 0);
  EXPECT_FALSE(forwarded(player)) << "the program closes: no replay";
}

// Nobody signed in: the login panel stands beside the portrait in place of the account's
// nickname, level and space; its button and the portrait bring the login up, its link too
// (counted as the registration's). Signed in or locked, the account's panel shows.
TEST_F(MainDlgTest, SignedOutTheLoginPanelTakesTheAccountsPlaceAndItsButtonAndLinkBringTheLoginUp) {
  host->canAct = false;
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);
  const auto shown = [&](int id) { return w.GetControl(id)->IsVisible(); };
  const int account[] = {CTaveloDlg::kUserGroup, CTaveloDlg::kNickLabel, CTaveloDlg::kNickButton, CTaveloDlg::kNickEdit,
                         CTaveloDlg::kSpace, CTaveloDlg::kLevel};
  const int login[] = {CTaveloDlg::kLoginGroup, CTaveloDlg::kLoginButton, CTaveloDlg::kRegisterLink};
  for (int id : account) EXPECT_FALSE(shown(id)) << id;
  for (int id : login) EXPECT_TRUE(shown(id)) << id;
  for (int id : {CTaveloDlg::kLoginTitle, CTaveloDlg::kLoginError}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(shown(CTaveloDlg::kHeadImage));
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kLoginButton)->GetText().GetData()), L"登录我的Vexa账号");

  Click(CTaveloDlg::kLoginButton);
  EXPECT_EQ(host->loginShown, 1);
  EXPECT_EQ(host->stats.back(), 630);
  ASSERT_TRUE(ClickLink(CTaveloDlg::kRegisterLink));
  EXPECT_EQ(host->loginShown, 2);
  EXPECT_EQ(host->stats.back(), 631);
  // Outside a picture-backup start the window does not show itself signed out.
  ShowWindow(w.GetHWND(), SW_HIDE);
  w.ShowMainWindow();
  EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
  EXPECT_EQ(host->loginShown, 3);

  for (bool locked : {false, true}) {
    host->canAct = !locked;
    host->locked = locked;
    SendMessageW(w.GetHWND(), WM_USER_INFO_CHANGED, 0, 0);
    for (int id : account) EXPECT_TRUE(shown(id)) << id << (locked ? " locked" : " signed in");
    for (int id : login) EXPECT_FALSE(shown(id)) << id << (locked ? " locked" : " signed in");
  }
  // Signed in, the login button is hidden and does nothing.
  host->locked = false;
  host->canAct = true;
  dlgtest::ClickOutOfReach(w, CTaveloDlg::kLoginButton);
  EXPECT_EQ(host->loginShown, 3);
}

// The tour the session asks for starts 3 s later, waits while the prize dialog is open, and
// clears the setting whether or not it could start (a tour that cannot start is logged).
TEST_F(MainDlgTest, TheAskedTourStartsOnceAfterItsDelayAndWaitsForThePrizeDialog) {
  win::ManualClock clock(1000000);
  CTaveloDlg& w = Open();
  const auto after = [&](int ms) {
    clock.Advance(ms);
    PumpAll();
  };
  host->config.SetShowIntro(1);
  w.ScheduleIntroTour();
  after(2990);
  EXPECT_EQ(host->introStarts, 0);
  w.SetPrizeDialogOpen(true);
  after(10);
  after(1000);
  EXPECT_EQ(host->introStarts, 0) << "the prize dialog is open";
  EXPECT_EQ(host->config.GetShowIntro(), 1);
  w.SetPrizeDialogOpen(false);
  after(1000);
  EXPECT_EQ(host->introStarts, 1);
  EXPECT_EQ(host->config.GetShowIntro(), 0);
  after(5000);
  EXPECT_EQ(host->introStarts, 1) << "once";

  host->introAnswer = false;
  host->config.SetShowIntro(1);
  w.ScheduleIntroTour();
  after(3000);
  EXPECT_EQ(host->introStarts, 2);
  EXPECT_EQ(host->config.GetShowIntro(), 0);
  EXPECT_NE(std::find(host->logLines.begin(), host->logLines.end(), L"app: the first-run tour did not start"),
            host->logLines.end());
}

// A picture-backup start: the window opens on the picture backup tab and, signed out, shows
// itself with its login panel, on which the login's failure stands until the panel is asked
// for again. A request on a window opened otherwise turns it the same way.
TEST_F(MainDlgTest, APictureBackupStartOpensOnItsTabAndShowsTheLoginPanelWithTheLoginsFailure) {
  host->canAct = false;
  host->pictureBackupStart = true;
  CTaveloDlg& w = Open();
  EXPECT_TRUE(w.IsPictureBackupStart());
  EXPECT_TRUE(w.IsButtonChecked(CTaveloDlg::kTabPictureBackup));
  EXPECT_EQ(w.CurrentViewId(), 4);
  w.ShowMainWindow();
  EXPECT_TRUE(IsWindowVisible(w.GetHWND())) << "its own login panel instead of the login window";
  EXPECT_EQ(host->loginShown, 0);
  const auto shown = [&](int id) { return w.GetControl(id)->IsVisible(); };
  // No tab lies over the signed-out panel (its login button is 200 px wide); signed in, the
  // strip starts at its own place again.
  const auto tabsClearOfPanel = [&] {
    for (int panel : {CTaveloDlg::kLoginButton, CTaveloDlg::kRegisterLink, CTaveloDlg::kLoginError})
      for (int tab = CTaveloDlg::kTabNetDisk; tab <= CTaveloDlg::kTabGroups; ++tab) {
        const RECT a = Pos(panel), b = Pos(tab);
        if (shown(tab) && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return false;
      }
    return true;
  };
  EXPECT_TRUE(tabsClearOfPanel());
  SendMessageW(w.GetHWND(), WM_SHOW_LOGIN_ERROR, 0, MainWindowText<WM_SHOW_LOGIN_ERROR>::Hand(L"帐号或密码错误"));
  EXPECT_TRUE(shown(CTaveloDlg::kLoginError));
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kLoginError)->GetText().GetData()), L"帐号或密码错误");
  EXPECT_FALSE(shown(CTaveloDlg::kRegisterLink)) << "the failure stands in the link's place";
  EXPECT_TRUE(shown(CTaveloDlg::kLoginButton));
  // Another process's post (a made-up number, or a real text's address) changes nothing.
  const std::wstring forged = L"伪造";
  for (const LPARAM number : {LPARAM{0x5A5A5A5A}, reinterpret_cast<LPARAM>(forged.c_str())})
    SendMessageW(w.GetHWND(), WM_SHOW_LOGIN_ERROR, 0, number);
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kLoginError)->GetText().GetData()), L"帐号或密码错误");
  EXPECT_EQ(forged, L"伪造");
  SendMessageW(w.GetHWND(), WM_SHOW_LOGIN_PANEL, 0, 0);
  EXPECT_FALSE(shown(CTaveloDlg::kLoginError));
  EXPECT_FALSE(shown(CTaveloDlg::kLoginTitle));
  EXPECT_TRUE(shown(CTaveloDlg::kRegisterLink));
  EXPECT_TRUE(shown(CTaveloDlg::kLoginButton));
  // Signed in, a late failure changes nothing (its text is still freed).
  host->canAct = true;
  SendMessageW(w.GetHWND(), WM_USER_INFO_CHANGED, 0, 0);
  SendMessageW(w.GetHWND(), WM_SHOW_LOGIN_ERROR, 0, MainWindowText<WM_SHOW_LOGIN_ERROR>::Hand(L"迟到的失败"));
  EXPECT_FALSE(shown(CTaveloDlg::kLoginError));
  EXPECT_TRUE(shown(CTaveloDlg::kNickLabel));
  EXPECT_EQ(Pos(CTaveloDlg::kTabNetDisk).left, 285) << "signed in, the strip is back at its place";

  // An ordinary start opens on the disk, and ignores the panel's messages.
  dlg.reset();
  host->pictureBackupStart = false;
  host->canAct = false;
  CTaveloDlg& plain = Open();
  EXPECT_EQ(plain.CurrentViewId(), 1);
  SendMessageW(plain.GetHWND(), WM_SHOW_LOGIN_ERROR, 0, MainWindowText<WM_SHOW_LOGIN_ERROR>::Hand(L"失败"));
  EXPECT_FALSE(plain.GetControl(CTaveloDlg::kLoginError)->IsVisible());
  // The application's request turns the window to the picture backup; signed in it leaves
  // the window hidden, signed out it shows it.
  host->canAct = true;
  plain.OnPictureBackupRequest();
  EXPECT_EQ(plain.CurrentViewId(), 4);
  EXPECT_FALSE(IsWindowVisible(plain.GetHWND()));
  Click(CTaveloDlg::kTabNetDisk);
  EXPECT_EQ(plain.CurrentViewId(), 1);
  host->canAct = false;
  plain.OnPictureBackupRequest();
  EXPECT_TRUE(plain.IsPictureBackupStart());
  EXPECT_EQ(plain.CurrentViewId(), 4);
  EXPECT_TRUE(IsWindowVisible(plain.GetHWND()));
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, plain.GetHWND(), WM_SHOW_LOGIN_PANEL, WM_SHOW_LOGIN_PANEL, PM_REMOVE));
}

// The floating window raised the main window: 200 ms later (timer 2005, once) the main
// window takes the focus.
TEST_F(MainDlgTest, ARaiseByTheFloatingWindowFocusesTheWindowAMomentLaterOnce) {
  win::ManualClock clock(50000);
  CTaveloDlg& w = Open();
  w.ShowMainWindow();
  const HWND view = w.CurrentView();
  ASSERT_NE(view, nullptr);
  SetFocus(view);
  ASSERT_EQ(GetFocus(), view);
  SendMessageW(w.GetHWND(), WM_MAIN_WINDOW_RAISED, 0, 0);
  clock.Advance(CTaveloDlg::kFocusDelayMs - 1);
  PumpAll();
  EXPECT_EQ(GetFocus(), view);
  clock.Advance(1);
  PumpAll();
  EXPECT_EQ(GetFocus(), w.GetHWND());
  SetFocus(view);
  clock.Advance(5 * CTaveloDlg::kFocusDelayMs);
  PumpAll();
  EXPECT_EQ(GetFocus(), view) << "the timer stopped";
}

// A status text wider than its 180-px label is cut with an ellipsis and shown whole as the
// label's tooltip; one that fits is left as it is, without a tooltip.
TEST_F(MainDlgEngineTest, AStatusTextWiderThanItsLabelEndsInAnEllipsisWithTheWholeTextAsTooltip) {
  CTaveloDlg& w = Open();
  auto* label = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kStatusText1));
  ASSERT_NE(label, nullptr);
  const RECT box = label->GetPos();
  const int width = box.right - box.left;
  ASSERT_EQ(width, 180);
  const std::wstring longText = L"上传失败：服务器拒绝了请求。相关文件：年度总结报告（最终版）第三稿-修订.docx";
  ASSERT_GT(label->MeasureText(longText.c_str()).cx, width) << "the fixture must not fit";
  auto* error = CTaskStatusSyncErrorInfo::Create();
  for (const std::wstring& text : {longText, std::wstring(L"空间不足")}) {
    error->text = text;
    ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
    PumpAll();
    const std::wstring shown = label->GetText().GetData();
    if (text == longText) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), L'…');
      const std::wstring start = shown.substr(0, shown.size() - 1);
      EXPECT_EQ(text.compare(0, start.size(), start), 0) << "the text's own start";
      EXPECT_LE(label->MeasureText(shown.c_str()).cx, width);
      // As long as fits: one more character would not.
      EXPECT_GT(label->MeasureText((text.substr(0, start.size() + 1) + L"…").c_str()).cx, width);
      EXPECT_EQ(std::wstring(label->GetToolTip().GetData()), text);
    } else {
      EXPECT_EQ(shown, text);
      EXPECT_EQ(std::wstring(label->GetToolTip().GetData()), L"") << "no tooltip left from the long one";
    }
  }
  // An empty selection brings the cut line back with its tooltip.
  error->text = longText;
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), kTaskStatusError, error));
  PumpAll();
  w.NetDiskHost()->SetStatusTexts(L"a.txt", L"");
  EXPECT_EQ(std::wstring(label->GetToolTip().GetData()), L"");
  w.NetDiskHost()->SetStatusTexts(L"", L"");
  EXPECT_EQ(std::wstring(label->GetToolTip().GetData()), longText);
  error->Release();
}

// Rewards the user has not looked at: the arrow under the tasks button moves for 10 s
// (timer 2013), then stops and goes; a click on it opens or closes the view's task list.
TEST_F(MainDlgEngineTest, TheArrowUnderTheTasksButtonMovesTenSecondsAndItsClickTogglesTheTaskList) {
  win::ManualClock clock(80000);
  CTaveloDlg& w = Open();
  ShowWindow(w.GetHWND(), SW_SHOW);
  ASSERT_NE(w.NetDiskView(), nullptr);
  netdisk::CRewardTaskMgr* tasks = w.NetDiskView()->RewardTasks();
  ASSERT_NE(tasks, nullptr);
  ASSERT_TRUE(tasks->TakeTasksInfo("<response errno=\"0\"><task task_id=\"301\" state=\"0\" reward_size=\"1\"/></response>"));
  auto* arrow = dynamic_cast<CUILabel*>(w.GetControl(CTaveloDlg::kTaskListLink));
  ASSERT_NE(arrow, nullptr);
  EXPECT_FALSE(arrow->IsVisible());
  SendMessageW(w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  EXPECT_TRUE(arrow->IsVisible());
  EXPECT_TRUE(arrow->IsAnimating());
  ASSERT_NE(arrow->GetImage(), nullptr) << "new_task_arrow.png";

  // Its click opens the view's task list; the next closes it.
  CDlgNetDisk& view = *w.NetDiskView();
  ASSERT_FALSE(view.IsTaskListShown());
  ASSERT_TRUE(ClickLink(CTaveloDlg::kTaskListLink));
  EXPECT_TRUE(view.IsTaskListShown());
  ASSERT_TRUE(ClickLink(CTaveloDlg::kTaskListLink));
  EXPECT_FALSE(view.IsTaskListShown());
  // Not over another view, whose list it is not.
  Click(CTaveloDlg::kTabFunctions);
  ASSERT_TRUE(ClickLink(CTaveloDlg::kTaskListLink));
  EXPECT_FALSE(view.IsTaskListShown());
  Click(CTaveloDlg::kTabNetDisk);

  clock.Advance(CTaveloDlg::kTaskArrowMs - 1);
  PumpAll();
  EXPECT_TRUE(arrow->IsVisible());
  clock.Advance(1);
  PumpAll();
  EXPECT_FALSE(arrow->IsVisible());
  EXPECT_FALSE(arrow->IsAnimating());
  SendMessageW(w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  EXPECT_TRUE(arrow->IsVisible());
  SendMessageW(w.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 0, 0);
  EXPECT_FALSE(arrow->IsVisible()) << "a disabled button takes the arrow away";
}

}  // namespace
}  // namespace desk
