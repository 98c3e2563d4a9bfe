// The floating window: its outline, first place and moves as tables, its menus and
// commands, the speed on the layer's clock, shaking during a long drag, and drops handed
// to the upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QWidget>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "fake_engine.h"
#include "foundation/ui_config.h"
#include "mfc/oledrop.h"
#include "own_data_object.h"
#include "shell/clipboard.h"
#include "skydesk/app.h"
#include "skydesk/dlg_suspension.h"
#include "ui/menu.h"
#include "ui/progress_bar.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"

namespace desk {
namespace {

TEST(SuspensionShapes, TheOutlineHas28PointsCuttingThreeStepsAtEachCorner) {
  const std::vector<POINT> expected = {
      {6, 1},   {6, 2},   {5, 2},   {5, 3},   {4, 3},   {4, 4},   {3, 4},   {3, 22},  {4, 22},  {4, 23},
      {5, 23},  {5, 24},  {6, 24},  {6, 25},  {86, 25}, {86, 24}, {87, 24}, {87, 23}, {88, 23}, {88, 22},
      {89, 22}, {89, 4},  {88, 4},  {88, 3},  {87, 3},  {87, 2},  {86, 2},  {86, 1}};
  const std::vector<POINT> got = SuspensionRegionPoints(92, 26);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
  }
  // The region it makes leaves the corners out and keeps the middle.
  HRGN region = CreatePolygonRgn(got.data(), static_cast<int>(got.size()), WINDING);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(PtInRegion(region, 46, 13));
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 90, 24));
  DeleteObject(region);
}

TEST(SuspensionFeedback, TheFeedbackPageCarriesChannelVersionAndSystemEncoded) {
  const struct {
    const wchar_t* page;
    const wchar_t* channel;
    const wchar_t* version;
    int system;
    const wchar_t* address;
  } cases[] = {
      {L"https://f.example/fb", L"1001", L"3.2.0.15", 61, L"https://f.example/fb?pid=1001&ver=3.2.0.15&sys=61"},
      {L"https://f.example/fb?from=client", L"", L"", 0, L"https://f.example/fb?from=client&pid=&ver=&sys=0"},
      // A channel read from the installation cannot add keys of its own to the query.
      {L"https://f.example/fb", L"a&sys=9 渠道", L"1.0", 100,
       L"https://f.example/fb?pid=a%26sys%3D9%20%E6%B8%A0%E9%81%93&ver=1.0&sys=100"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FeedbackPageAddress(c.page, c.channel, c.version, c.system), c.address) << win::WideToUtf8(c.page);
}

// The double click on the body: shown when hidden, restored when minimised, only brought
// forward while another window above covers part of it (unless hiding is forced), else
// minimised and hidden.
TEST(SuspensionToggle, TheMainWindowsAnswerByItsStateAndWhatCoversIt) {
  const struct {
    bool visible, minimised, overlapped, force;
    MainToggle answer;
  } cases[] = {
      {false, false, false, false, MainToggle::kShow},        {false, true, true, true, MainToggle::kShow},
      {true, true, false, false, MainToggle::kRestore},       {true, true, true, true, MainToggle::kRestore},
      {true, false, true, false, MainToggle::kBringForward},  {true, false, true, true, MainToggle::kMinimiseAndHide},
      {true, false, false, false, MainToggle::kMinimiseAndHide}, {true, false, false, true, MainToggle::kMinimiseAndHide},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecideMainToggle(c.visible, c.minimised, c.overlapped, c.force), c.answer)
        << c.visible << c.minimised << c.overlapped << c.force;
}

// Only a visible, not topmost window above the main window that overlaps it covers it.
TEST(SuspensionToggle, OnlyAVisibleOrdinaryWindowAboveThatOverlapsCoversTheMainWindow) {
  EnsureUiTestApp();
  static const bool registered = [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = L"ToggleCoverTest";
    return RegisterClassW(&cls) != 0;
  }();
  ASSERT_TRUE(registered);
  const auto make = [](int x, int y) {
    HWND w = CreateWindowExW(0, L"ToggleCoverTest", L"", WS_POPUP, x, y, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    return w;
  };
  HWND main = make(100, 100);
  EXPECT_FALSE(IsOverlappedFromAbove(main)) << "nothing above it";
  HWND beside = make(400, 100);  // above it in the z-order, not overlapping
  EXPECT_FALSE(IsOverlappedFromAbove(main));
  HWND topmost = make(150, 150);
  SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(IsOverlappedFromAbove(main)) << "a topmost window (the floating window) does not count";
  HWND shadow = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, L"ToggleCoverTest", L"", WS_POPUP,
                                90, 90, 220, 170, main, nullptr, nullptr, nullptr);
  ShowWindow(shadow, SW_SHOWNOACTIVATE);
  EXPECT_FALSE(IsOverlappedFromAbove(main)) << "a click-through window (its shadow) does not count";
  HWND cover = make(250, 200);
  EXPECT_TRUE(IsOverlappedFromAbove(main));
  ShowWindow(cover, SW_HIDE);
  EXPECT_FALSE(IsOverlappedFromAbove(main)) << "a hidden one does not count";
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  EXPECT_FALSE(IsOverlappedFromAbove(cover)) << "the main window lies below it";
  for (HWND w : {shadow, beside, topmost, cover, main}) DestroyWindow(w);
}

TEST(SuspensionShapes, FirstPlaceAndMovesStayOnTheMonitorUnderThePointer) {
  EXPECT_EQ(SuspensionFirstPlace(1920, 1080).x, 1788);
  EXPECT_EQ(SuspensionFirstPlace(1920, 1080).y, 804);
  const std::vector<RECT> monitors = {RECT{0, 0, 1920, 1080}, RECT{-1280, 0, 0, 1024}};
  const SIZE window{92, 26};
  struct Case {
    POINT pointer, press;
    bool moves;
    POINT target;
  } cases[] = {
      {{500, 300}, {10, 5}, true, {490, 295}},      // inside: pointer less the press point
      {{5, 300}, {40, 5}, true, {0, 295}},          // towards the left monitor: stops at x 0
      {{1915, 1075}, {2, 2}, true, {1828, 1054}},   // cut at the right and bottom edges
      {{-600, 100}, {40, 5}, true, {-640, 95}},     // over the left monitor: moves onto it
      {{-1275, 1020}, {40, 5}, true, {-1280, 998}}, // kept inside the left monitor
      {{-600, 1050}, {4, 4}, false, {0, 0}},        // over no monitor: no move
  };
  for (const Case& c : cases) {
    POINT target{0, 0};
    EXPECT_EQ(SuspensionDragTarget(c.pointer, c.press, window, monitors, target), c.moves) << c.pointer.x;
    if (!c.moves) continue;
    EXPECT_EQ(target.x, c.target.x) << c.pointer.x;
    EXPECT_EQ(target.y, c.target.y) << c.pointer.x;
  }
}

// Every key has a text except those a test removes; "Text_Main_Sub_Menu_Show_Setting" is
// left empty to show that an empty text disables its item.
MenuTextLookup Texts(std::set<std::wstring> missing = {}) {
  return [missing](const std::wstring& key, std::wstring& text) {
    if (missing.count(key) != 0) return false;
    text = key == L"Text_Main_Sub_Menu_Show_Setting" ? std::wstring() : key;
    return true;
  };
}

std::vector<int> Ids(const std::vector<SuspensionMenuItem>& items) {
  std::vector<int> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

TEST(SuspensionMenus, TheThreeMenusTheirIdsAndTheStatesThatChangeThem) {
  SuspensionMenuState s;
  s.engineState = 3;
  s.lockAvailable = true;
  s.hotKeyName = L"Ctrl+Alt+L";
  s.updatesOffered = true;
  struct Case {
    const char* name;
    SuspensionMenuKind kind;
    std::function<void(SuspensionMenuState&)> change;
    std::vector<int> ids;
  } cases[] = {
      {"full", SuspensionMenuKind::kFull, nullptr,
       {4, 3, 22, 6, 7, 3, 18, 3, 10, 14, 3, 5, 12, 13, 15, 3, 16, 17, 3, 21, 3, 19}},
      {"paused, power-off set, no lock, no updates", SuspensionMenuKind::kFull,
       [](SuspensionMenuState& m) {
         m.syncRunning = false;
         m.powerOff = true;
         m.lockAvailable = false;
         m.updatesOffered = false;
       },
       {4, 3, 23, 6, 8, 3, 18, 3, 10, 14, 3, 5, 12, 13, 15, 3, 16, 3, 19}},
      {"login", SuspensionMenuKind::kLogin, nullptr, {20, 3, 10, 3, 19}},
      {"locked", SuspensionMenuKind::kLocked, nullptr, {21, 3, 19}},
  };
  for (const Case& c : cases) {
    SuspensionMenuState state = s;
    if (c.change) c.change(state);
    EXPECT_EQ(Ids(BuildSuspensionMenu(c.kind, state, Texts())), c.ids) << c.name;
  }

  const auto full = BuildSuspensionMenu(SuspensionMenuKind::kFull, s, Texts());
  auto find = [](const std::vector<SuspensionMenuItem>& items, int id) {
    for (const auto& item : items)
      if (item.id == id) return item;
    return SuspensionMenuItem{-1};
  };
  EXPECT_FALSE(find(full, kSusSeparator).enabled);
  EXPECT_FALSE(find(full, kSusSettings).enabled);  // empty text
  EXPECT_TRUE(find(full, kSusPauseSync).enabled);
  EXPECT_EQ(find(full, kSusPauseSync).icon, L"pause.png");
  EXPECT_EQ(find(full, kSusHelp).parent, kSusHelpMenu);
  EXPECT_EQ(find(full, kSusHelp).text, L"Text_Main_Sub_Menu_Help ");  // the key ends in a blank
  EXPECT_EQ(find(full, kSusAbout).parent, kSusHelpMenu);
  EXPECT_EQ(find(full, kSusLock).hint, L"Ctrl+Alt+L");
  EXPECT_EQ(find(full, kSusLock).icon, L"nimbal_lock\\icon_lock.png");
  EXPECT_EQ(find(full, kSusExit).icon, L"power.png");
  EXPECT_EQ(find(full, kSusToggleSelf).text, L"Text_Main_Sub_Menu_Hide_Suspension");

  // Pause is offered only while the engine state is 3 or 4.
  SuspensionMenuState idle = s;
  idle.engineState = 5;
  EXPECT_FALSE(find(BuildSuspensionMenu(SuspensionMenuKind::kFull, idle, Texts()), kSusPauseSync).enabled);
  // A hidden window offers to show itself; a hot key that is not registered says so.
  idle.visible = false;
  idle.hotKeyRegistered = false;
  idle.locked = true;
  const auto locked = BuildSuspensionMenu(SuspensionMenuKind::kLocked, idle, Texts());
  EXPECT_EQ(find(locked, kSusLock).hint, L"热键冲突");
  EXPECT_EQ(find(locked, kSusLock).icon, L"nimbal_lock\\icon_unlock.png");
  EXPECT_EQ(find(BuildSuspensionMenu(SuspensionMenuKind::kLogin, idle, Texts()), kSusToggleSelf).text,
            L"Text_Main_Sub_Menu_Show_Suspension");
  // Items whose texts are missing are left out.
  EXPECT_EQ(Ids(BuildSuspensionMenu(SuspensionMenuKind::kLogin, s,
                                    Texts({L"Text_Main_Sub_Menu_Login", L"Text_Main_Sub_Menu_Exit"}))),
            (std::vector<int>{3, 10, 3}));
}

// A host that records what the window asks.
class FakeHost : public ISuspensionHost {
 public:
  bool CanAct() override { return canAct; }
  bool IsLocked() override { return locked; }
  SuspensionMenuState MenuState() override { return SuspensionMenuState{}; }
  bool CommandAvailable(int id) override { return id != kSusHomePage; }
  void RunCommand(int id) override { commands.push_back(id); }
  bool PowerOffAfterTransfers() override { return powerOff; }
  void SetPowerOffAfterTransfers(bool on) override { powerOff = on; }
  void ClosePowerOffDialog() override { ++powerOffClosed; }
  bool IsTransferring() override { return transferring; }
  uint32_t TransferSpeed() override { return speed; }
  bool MainWindowUsable() override { return true; }
  bool MainWindowShown() override { return mainShown; }
  std::wstring CurrentFolder() override { return L"/mirror/docs"; }
  DROPEFFECT ForwardToNetDiskView(COleDataObject* data, DWORD, const std::wstring& folder) override {
    asked.push_back(data == nullptr ? L"(left)" : folder);
    return data != nullptr && data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  int HandleDroppedFiles(HWND, COleDataObject* data, const std::wstring& folder, DROPEFFECT,
                         const std::vector<std::wstring>&, int) override {
    dropFolder = folder;
    dropped.clear();
    HGLOBAL block = data->GetGlobalData(CF_HDROP);
    const UINT n = block != nullptr ? DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0) : 0;
    for (UINT i = 0; i < n; ++i) {
      wchar_t path[MAX_PATH];
      DragQueryFileW(block, i, path, MAX_PATH);
      dropped.push_back(path);
    }
    if (block != nullptr) GlobalFree(block);
    return 1;
  }
  void SetDropPending(int pending) override { dropPending = pending; }
  void SendClickStat(const std::wstring& action, int from, int fangshi) override {
    stats.push_back(action + L":" + std::to_wstring(from) + L":" + std::to_wstring(fangshi));
  }
  void RecordStatEvent(int event) override { events.push_back(event); }
  bool ShouldAutoHide() override { return autoHide; }
  void ShowSuspension(bool show) override { shows.push_back(show); }
  void ToggleMainWindow(bool force) override { toggles.push_back(force); }
  void RegisterStatusWindow(HWND) override { ++registered; }
  void UnregisterStatusWindow(HWND) override { --registered; }

  bool canAct = true, locked = false, powerOff = false, transferring = false, mainShown = false, autoHide = false;
  uint32_t speed = 0;
  int powerOffClosed = 0, dropPending = 0, registered = 0;
  std::vector<int> commands, events;
  std::vector<std::wstring> asked, dropped, stats;
  std::wstring dropFolder;
  std::vector<bool> shows, toggles;
};

// Pictures for a person to look at, when SKYDESK_TEST_SHOTS names a folder; with
// SKYDESK_TEST_HOLD_MS the windows stay on screen that long (for a screen grab).
void SaveShot(HWND window, const char* name) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr || window == nullptr) return;
  win::SurfaceOf(window).save(QString::fromUtf8((std::string(folder) + "/" + name).c_str()), "PNG");
}

void HoldForScreenGrab() {
  const char* hold = std::getenv("SKYDESK_TEST_HOLD_MS");
  if (hold == nullptr) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The client's settings and data in folders of the test's own.
void UseDataFolderOf(testing::TempFolder& temp) {
  setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
  setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
}

class SuspensionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataFolderOf(temp);
    dlgtest::UseDefaultSkin();
    config = std::make_unique<CUIConfig>();
    dlg = std::make_unique<CDlgSuspension>(host, *config);
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    if (dlg != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
  }
  void Command(int id) {
    TNotifyUI msg;
    msg.Type = NotifyMenuCommand;
    msg.pSender = dlg->MenuButton();
    msg.wParam = static_cast<WPARAM>(id);
    dlg->Notify(msg);
  }
  void Status(int type, int percent) {
    CTaskStatusProgressInfo* record = CTaskStatusProgressInfo::Create();
    record->percent = percent;
    PostTaskStatus(dlg->GetHWND(), static_cast<WPARAM>(type), record);
    record->Release();
    Pump();
  }

  testing::TempFolder temp;
  FakeHost host;
  std::unique_ptr<CUIConfig> config;
  std::unique_ptr<CDlgSuspension> dlg;
};

TEST_F(SuspensionWindowTest, FirstStartPlacesAndStoresTheWindowAndItsControlsSitSideBySide) {
  RECT rc{};
  GetWindowRect(dlg->GetHWND(), &rc);
  const POINT first = SuspensionFirstPlace(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(rc.left, first.x);
  EXPECT_EQ(rc.top, first.y);
  EXPECT_EQ(rc.right - rc.left, 92);
  EXPECT_EQ(rc.bottom - rc.top, 26);
  EXPECT_EQ(config->GetSuspensionPos().x, first.x);
  EXPECT_EQ(config->GetSuspensionPos().y, first.y);
  EXPECT_NE(GetWindowLongPtrW(dlg->GetHWND(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgSuspension::kHead).left, 0);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgSuspension::kHead).right, 32);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgSuspension::kBody).left, 32);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgSuspension::kBody).right, 91);
  EXPECT_EQ(host.registered, 1);
  EXPECT_TRUE(dlg->HasDragImage());
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_PICTURES", "floating_first_place", true);

  // A stored place is kept at the next start.
  config->SetSuspensionPos(300, 200);
  CDlgSuspension second(host, *config);
  ASSERT_TRUE(second.Create());
  GetWindowRect(second.GetHWND(), &rc);
  EXPECT_EQ(rc.left, 300);
  EXPECT_EQ(rc.top, 200);
  DestroyWindow(second.GetHWND());
}

// A double click on the body, as the mouse gives it, asks the application to show or hide
// the main window (not forced); one on the head button does not.
TEST_F(SuspensionWindowTest, ADoubleClickOnTheBodyTogglesTheMainWindow) {
  dlg->ShowFloating(true);
  const HWND hwnd = dlg->GetHWND();
  QWidget* widget = win::WidgetOf(hwnd);
  ASSERT_NE(widget, nullptr);
  const auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    Pump();
  };
  const auto doubleClick = [&](int x) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
      send(type, QPoint(x, 13));
  };
  doubleClick(60);
  EXPECT_EQ(host.toggles, std::vector<bool>{false});
  EXPECT_NE(std::find(host.stats.begin(), host.stats.end(), L"control:38:2"), host.stats.end());
  doubleClick(10);
  EXPECT_EQ(host.toggles, std::vector<bool>{false}) << "the head button toggles nothing";
  if (CUIMenuButton* menu = dlg->MenuButton()) menu->CloseMenu();
}

TEST_F(SuspensionWindowTest, MenuCommandsSetThePowerOffFlagToggleTheWindowAndGoToTheApplication) {
  Command(kSusPowerOffSet);
  EXPECT_TRUE(host.powerOff);
  Command(kSusPowerOffClear);
  EXPECT_FALSE(host.powerOff);
  EXPECT_EQ(host.powerOffClosed, 1);

  dlg->ShowFloating(true);
  EXPECT_TRUE(IsWindowVisible(dlg->GetHWND()));
  Command(kSusToggleSelf);
  EXPECT_FALSE(IsWindowVisible(dlg->GetHWND()));
  EXPECT_EQ(config->GetShowSuspension(), 0);
  Command(kSusToggleSelf);
  EXPECT_TRUE(IsWindowVisible(dlg->GetHWND()));
  EXPECT_EQ(config->GetShowSuspension(), 1);

  Command(kSusShowMain);
  Command(kSusExit);
  Command(kSusHomePage);  // not built here: nothing runs
  EXPECT_EQ(host.commands, (std::vector<int>{kSusShowMain, kSusExit}));
  EXPECT_EQ(host.events, (std::vector<int>{39}));
  EXPECT_EQ(host.stats, (std::vector<std::wstring>{L"control:13:1", L"control:13:1", L"control:38:1",
                                                   L"control:18:1", L"control:15:1"}));

  // The head button's click opens the full menu, built with the skin's texts.
  TNotifyUI click;
  click.Type = NotifyClick;
  click.pSender = dlg->GetControl(CDlgSuspension::kHead);
  dlg->Notify(click);
  EXPECT_TRUE(dlg->MenuOpenFlag());
  CUIMenuButton* menu = dlg->MenuButton();
  ASSERT_NE(menu, nullptr);
  // The default skin has every text of the full menu (the help key with its blank too).
  std::vector<int> top, help;
  for (CUISubMenu* item : menu->LevelItems(-1)) top.push_back(item->GetId());
  for (CUISubMenu* item : menu->LevelItems(kSusHelpMenu)) help.push_back(item->GetId());
  EXPECT_EQ(top, (std::vector<int>{4, 3, 22, 6, 7, 3, 18, 3, 10, 14, 3, 5, 12, 3, 19}));
  EXPECT_EQ(help, (std::vector<int>{13, 15, 3, 16}));
  menu->CloseMenu();
  // The pointer leaving the head button clears the flag 100 ms later, on the layer's clock.
  win::ManualClock clock(1000);
  TNotifyUI leave;
  leave.Type = NotifyHotOff;
  leave.pSender = dlg->GetControl(CDlgSuspension::kHead);
  dlg->Notify(leave);
  clock.Advance(99);
  Pump();
  EXPECT_TRUE(dlg->MenuOpenFlag());
  clock.Advance(1);
  Pump();
  EXPECT_FALSE(dlg->MenuOpenFlag());

  // The window at its first place with the menu of a click open below it.
  dlg->Notify(click);
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  Pump();
  SaveShot(dlg->GetHWND(), "floating_window.png");
  SaveShot(menu->GetMenuWindow()->GetHWND(), "floating_menu.png");
  HoldForScreenGrab();
  menu->CloseMenu();
}

TEST_F(SuspensionWindowTest, TheBarOnlyGrowsDuringARunAndTheSpeedComesEverySecond) {
  win::ManualClock clock(1000);
  Status(0, 40);
  EXPECT_EQ(dlg->BodyValue(), 40u);
  Status(0, 30);
  EXPECT_EQ(dlg->BodyValue(), 40u);
  EXPECT_TRUE(dlg->SpeedTimerRuns());
  host.transferring = true;
  struct Case {
    uint32_t speed;
    const wchar_t* text;
  } cases[] = {{999, L"999 KB/s"}, {1000, L"1.0 MB/s"}, {2560, L"2.5 MB/s"}};
  for (const Case& c : cases) {
    host.speed = c.speed;
    clock.Advance(1000);
    Pump();
    EXPECT_EQ(dlg->BodyText(), c.text);
  }
  host.transferring = false;
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(dlg->BodyText(), L"");
  Status(2, 0);  // all finished
  EXPECT_EQ(dlg->BodyValue(), 0u);
  EXPECT_FALSE(dlg->SpeedTimerRuns());
}

TEST_F(SuspensionWindowTest, EveryThreeSecondsItHidesOverFullScreenWindowsAndWhileLocked) {
  win::ManualClock clock(1000);
  CDlgSuspension dlg2(host, *config);  // its timer starts on this clock
  ASSERT_TRUE(dlg2.Create());
  config->SetShowSuspension(1);
  dlg2.ShowFloating(true);
  auto tick = [&] {
    clock.Advance(3000);
    Pump();
  };
  tick();
  EXPECT_TRUE(host.shows.empty()) << "nothing in front: it stays";
  host.autoHide = true;
  tick();
  EXPECT_EQ(host.shows, (std::vector<bool>{false}));
  // With "AutoHideSuspension" 0 it stays as the user left it.
  WritePrivateProfileStringW(L"setting", L"AutoHideSuspension", L"0", config->GetGlobalFile());
  host.shows.clear();
  tick();
  EXPECT_TRUE(host.shows.empty());
  // Locked, it is hidden whatever the settings say.
  host.locked = true;
  tick();
  EXPECT_EQ(host.shows, (std::vector<bool>{false}));
  // Hidden and nothing in front any more: shown again.
  host.locked = false;
  host.autoHide = false;
  WritePrivateProfileStringW(L"setting", L"AutoHideSuspension", L"1", config->GetGlobalFile());
  dlg2.ShowFloating(false);
  host.shows.clear();
  tick();
  EXPECT_EQ(host.shows, (std::vector<bool>{true}));
  DestroyWindow(dlg2.GetHWND());
}

// The right click's menu (the tray's too) by the client's state; a locked client may not
// act either and still gets the locked menu.
TEST_F(SuspensionWindowTest, TheContextMenuFollowsLockAndSignIn) {
  struct Case {
    bool canAct, locked;
    std::vector<int> top;
  } cases[] = {
      {true, false, {4, 3, 22, 6, 7, 3, 18, 3, 10, 14, 3, 5, 12, 3, 19}},
      {false, false, {20, 3, 10, 3, 19}},
      {false, true, {19}},  // no lock item without a lock for this login
  };
  CUIMenuButton* menu = dlg->MenuButton();
  ASSERT_NE(menu, nullptr);
  for (const Case& c : cases) {
    host.canAct = c.canAct;
    host.locked = c.locked;
    dlg->OpenContextMenu();
    std::vector<int> top;
    for (CUISubMenu* item : menu->LevelItems(-1)) top.push_back(item->GetId());
    EXPECT_EQ(top, c.top) << c.canAct << c.locked;
    menu->CloseMenu();
  }
}

Qt::DropAction Drop(QWidget* w, const QMimeData* mime, QPoint at, win::ManualClock& clock, ULONGLONG hold) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  clock.Advance(hold);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST_F(SuspensionWindowTest, DroppedFilesGoToTheUploadWithTheViewsFolderAndALongDragShakes) {
  win::ManualClock clock(10000);
  dlg->ShowFloating(true);
  QWidget* w = win::WidgetOf(dlg->GetHWND());
  ASSERT_NE(w, nullptr);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/home/me/a.doc"), QUrl::fromLocalFile("/home/me/pics")});
  EXPECT_EQ(Drop(w, &files, QPoint(50, 10), clock, 10), Qt::CopyAction);
  EXPECT_EQ(host.dropFolder, L"/mirror/docs");
  EXPECT_EQ(host.dropped, (std::vector<std::wstring>{L"/home/me/a.doc", L"/home/me/pics"}));
  EXPECT_EQ(host.dropPending, 1);
  EXPECT_EQ(host.events, (std::vector<int>{251}));
  EXPECT_EQ(host.stats, (std::vector<std::wstring>{L"file_operations:1:4"}));
  EXPECT_EQ(dlg->DragEnterTime(), 0u);

  // Text alone is nothing the view takes: refused, nothing uploaded.
  host.dropped.clear();
  QMimeData text;
  text.setText("hello");
  EXPECT_EQ(Drop(w, &text, QPoint(50, 10), clock, 10), Qt::IgnoreAction);
  EXPECT_TRUE(host.dropped.empty());

  // A drag held 1.5 to 2 s over the window shakes it while the main window is hidden.
  QDragEnterEvent enter(QPoint(50, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  auto over = [&] {
    QDragMoveEvent move(QPoint(50, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  };
  clock.Advance(1000);
  over();
  EXPECT_FALSE(dlg->IsShaking());
  clock.Advance(600);
  over();
  EXPECT_TRUE(dlg->IsShaking());
  clock.Advance(500);
  over();
  EXPECT_FALSE(dlg->IsShaking());
  QDragLeaveEvent leave;
  QApplication::sendEvent(w, &leave);
  EXPECT_EQ(host.asked.back(), L"(left)");
}

TEST_F(SuspensionWindowTest, TheClientsOwnPhotosFolderIsRefusedWithoutAskingTheView) {
  struct Case {
    std::wstring folder;
    std::vector<std::wstring> paths;
    bool refused;
  } cases[] = {{L"/mirror/", {L"/mirror/照片"}, true},
               {L"/mirror/照片/", {}, true},
               {L"/mirror/docs/", {L"/mirror/docs/a.txt"}, false}};
  for (const Case& c : cases) {
    host.asked.clear();
    COleDataObject wrapper;
    wrapper.Attach(shelltest::OwnItemsDataObject(c.folder, c.paths), TRUE);
    dlg->OnDragOver(nullptr, &wrapper, 0, CPoint(10, 10));
    EXPECT_EQ(host.asked.empty(), c.refused) << win::WideToUtf8(c.folder);
  }
}

// The application's side: a drop becomes a copy into the cloud folder over the engine
// binding's upload path (RunLocalCopy starts the copy-in window).
class DropRecordingApp : public CTaveloApp {
 public:
  int RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void*, HWND) override {
    copies.push_back({sources, target});
    return 1;
  }
  // Cloud folders below "/mirror/群组" are a group's, below "/mirror/保险箱" the safe box's.
  bool GroupPathOf(const std::wstring& path, std::wstring& id, std::wstring& groupPath) override {
    if (path.rfind(L"/mirror/群组", 0) != 0) return false;
    id = L"g1";
    groupPath = path;
    return true;
  }
  bool SafeBoxPathOf(const std::wstring& path, std::wstring& safePath) override {
    safePath = path;
    return path.rfind(L"/mirror/保险箱", 0) == 0;
  }
  std::vector<std::pair<std::vector<std::wstring>, std::wstring>> copies;
};

// A data object as a file manager's drag makes it: the files as a CF_HDROP block.
IDataObject* FilesDataObject(const std::vector<std::wstring>& paths) {
  IDataObject* data = win::NewDataObject();
  FORMATETC fe{};
  SetFormatEtc(&fe, CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeDropFiles(paths);
  EXPECT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
  return data;
}

// The application in a data folder of the test's own.
class AppDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDataFolderOf(temp);
    app = std::make_unique<DropRecordingApp>();
  }
  testing::TempFolder temp;
  std::unique_ptr<DropRecordingApp> app;
};

TEST_F(AppDrop, HandleDroppedFilesCopiesThePathsIntoTheFolderAndRefusesNothing) {
  DropRecordingApp& app = *this->app;
  const std::wstring marker = EnsureClipboardMarkerFile();
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, nullptr, L"/mirror/docs", DROPEFFECT_COPY,
                                   {L"/home/me/a.doc", L"", marker, L"/home/me/pics"}, 0),
            1);
  ASSERT_EQ(app.copies.size(), 1u);
  EXPECT_EQ(app.copies[0].first, (std::vector<std::wstring>{L"/home/me/a.doc", L"/home/me/pics"}));
  EXPECT_EQ(app.copies[0].second, L"/mirror/docs");
  // A drop of nothing (or only the marker) starts no copy.
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, nullptr, L"/mirror/docs", DROPEFFECT_COPY, {}, 0), 0);
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, nullptr, L"/mirror/docs", DROPEFFECT_COPY, {marker}, 0), 0);
  EXPECT_EQ(app.copies.size(), 1u);
  // Thousands of files go in one copy.
  std::vector<std::wstring> many;
  for (int i = 0; i < 5000; ++i) many.push_back(L"/home/me/f" + std::to_wstring(i));
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, nullptr, L"/mirror/docs", DROPEFFECT_COPY, many, 0), 1);
  ASSERT_EQ(app.copies.size(), 2u);
  EXPECT_EQ(app.copies[1].first.size(), 5000u);
  // Until the file view answers drags, files are taken as copies and a leave as none.
  EXPECT_EQ(app.ForwardToNetDiskView(nullptr, 0, L""), DROPEFFECT_NONE);
  app.SetNetDiskDragAnswer([](COleDataObject*, DWORD, const std::wstring& folder) {
    return folder == L"/mirror/docs" ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  });
  EXPECT_EQ(app.ForwardToNetDiskView(nullptr, 0, L"/mirror/docs"), DROPEFFECT_MOVE);
}

TEST(DroppedFiles, TheDataObjectsFileListIsReadWithoutNamesTooLongToHold) {
  const std::wstring longest = L"/" + std::wstring(kMaxDroppedName - 1, L'a');
  const std::wstring tooLong = longest + L"b";
  COleDataObject files;
  files.Attach(FilesDataObject({L"/home/me/a.doc", tooLong, longest, L"/home/me/图片"}), TRUE);
  std::vector<std::wstring> list{L"left over"};
  EXPECT_EQ(GetDroppedFiles(&files, list), 1);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"/home/me/a.doc", longest, L"/home/me/图片"}))
      << "a name cut at the limit would name another file";

  const struct {
    IDataObject* object;
    const char* what;
  } nothing[] = {{FilesDataObject({}), "an empty list"},
                 {FilesDataObject({tooLong}), "only a name too long"},
                 {shelltest::OwnItemsDataObject(L"/mirror/docs", {L"/mirror/docs/a.txt"}), "no CF_HDROP at all"}};
  for (const auto& c : nothing) {
    COleDataObject wrapper;
    wrapper.Attach(c.object, TRUE);
    EXPECT_EQ(GetDroppedFiles(&wrapper, list), 0) << c.what;
    EXPECT_TRUE(list.empty()) << c.what;
  }
  EXPECT_EQ(GetDroppedFiles(nullptr, list), 0);
}

TEST_F(AppDrop, OtherProgramsFilesAreCopiedInAndTheClientsOwnGoNowhereNearAGroupOrTheSafeBox) {
  DropRecordingApp& app = *this->app;

  // A file manager's drop: its CF_HDROP list goes up as a copy, the file view's drag answer
  // (none here) is a copy too.
  COleDataObject outside;
  outside.Attach(FilesDataObject({L"/home/me/a.doc", L"/home/me/pics"}), TRUE);
  EXPECT_EQ(app.ForwardToNetDiskView(&outside, 0, L"/mirror/docs"), DROPEFFECT_COPY);
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, &outside, L"/mirror/docs", DROPEFFECT_COPY, {}, 0), 1);
  ASSERT_EQ(app.copies.size(), 1u);
  EXPECT_EQ(app.copies[0].first, (std::vector<std::wstring>{L"/home/me/a.doc", L"/home/me/pics"}));
  EXPECT_EQ(app.HandleDroppedFiles(nullptr, &outside, L"/mirror/docs", DROPEFFECT_NONE, {}, 0), 0) << "no effect";

  // The client's own items: onto a group or the safe box nothing happens and nobody else
  // takes the drop (1); elsewhere without a list the file view takes them (0).
  const struct {
    std::wstring folder;
    std::vector<std::wstring> paths;
    int answer;
  } own[] = {{L"/mirror/群组/g1", {}, 1},
             {L"/mirror/保险箱/x", {}, 1},
             {L"/mirror/群组/g1", {L"/mirror/docs/a.txt"}, 1},
             {L"/mirror/docs", {}, 0}};
  for (const auto& c : own) {
    COleDataObject wrapper;
    wrapper.Attach(shelltest::OwnItemsDataObject(L"/mirror/docs", {L"/mirror/docs/a.txt"}), TRUE);
    EXPECT_EQ(app.HandleDroppedFiles(nullptr, &wrapper, c.folder, DROPEFFECT_COPY, c.paths, 0), c.answer)
        << win::WideToUtf8(c.folder);
  }
  EXPECT_EQ(app.copies.size(), 1u) << "no upload of the client's own items";
}

}  // namespace
}  // namespace desk
