// The extra-functions panel headless: which tiles it builds and shows, tiles without an
// action disabled, a click recording its statistics event before the action, the tile's
// size, "open" button and hover, the sizing corner, and the tiles this library serves
// (the duplicate check posted to the main window).
#include "clickable_controls.h"
#include "extras/extend_functions_dlg.h"

#include <gtest/gtest.h>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "duplicate_fakes.h"
#include "press_through.h"
#include "extras/extras_entry.h"
#include "extras/lottery_dlg.h"
#include "foundation/ui_config.h"
#include "ui/popup_window.h"
#include "win/gdi.h"
#include "win/window.h"

namespace extras {
namespace {

using Tile = CExtendFunctionsDialog::CUIExtendItem;

// Hosts one panel for a test: a hidden popup stands in as the main window and the panel is its
// child, built from the given actions. Creation can fail and leave hwnd null, so a test checks it
// before use. The members' order matters: parent is built before dlg and destroyed after it.
struct Panel {
  explicit Panel(ExtendFunctionActions actions) : dlg(std::move(actions)) {
    parent.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 900, 600);
    hwnd = dlg.CreateDialogWindow(parent.GetHWND(), WS_CHILD);
    if (hwnd != nullptr) SetWindowPos(hwnd, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ~Panel() {
    // The child goes before its parent, and both while the dlg and parent objects still exist,
    // since this body runs before the members are destroyed. IsWindow lets a failed creation or an
    // already closed window pass.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    if (IsWindow(parent.GetHWND())) DestroyWindow(parent.GetHWND());
  }
  // Shown and painted once: the paint manager lays the tiles out on the first paint.
  void Lay() {
    // The parent has to be shown too: a child of a hidden window counts as not visible and gets no
    // paint, so the tiles would stay without positions. UpdateWindow then paints at once instead
    // of waiting for the queue.
    ShowWindow(parent.GetHWND(), SW_SHOWNOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    dlgtest::PumpOnce();
  }
  // A click (or, with NotifyMouseEnter, the pointer moved there) as a person gives it: through
  // the shown, laid out panel at the control's place. Only the panel's own messages are handled:
  // what its actions post to other windows waits in the queue.
  void Click(const std::wstring& name, int type = NotifyClick) {
    if (!IsWindowVisible(hwnd)) Lay();
    CUIControl* control = dlg.FindControl(name.c_str());
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but goes on with its next line.
    ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
    extrastest::PressThroughTheWindow(dlg.GetPaintManager(), control, "more functions window", type, false);
  }
  // A click on the "open" button inside a tile.
  void ClickOpenButton(const std::wstring& name) {
    if (!IsWindowVisible(hwnd)) Lay();
    Tile* tile = dlg.FindTile(name);
    ASSERT_NE(tile, nullptr) << win::WideToUtf8(name);
    if (!uitest::ExpectClickable(dlg.GetPaintManager(), tile, "more functions window")) return;
    const RECT open = tile->OpenButtonRect();
    // OpenButtonRect is relative to the tile and GetPos to the window, so the two are added. For a
    // tile 200 wide at left 10, the button spans 130 to 184, its middle is 157 and the click lands
    // at x = 167.
    const POINT at{tile->GetPos().left + (open.left + open.right) / 2, tile->GetPos().top + (open.top + open.bottom) / 2};
    // The button is drawn by the tile and is no control of its own, so the control found at that
    // point must be the tile itself.
    ASSERT_EQ(dlg.GetPaintManager().FindControlAt(at), tile) << "the open button of " << win::WideToUtf8(name) << " is covered";
    ASSERT_TRUE(ClickThroughTheWindow(hwnd, at.x, at.y, false));
    extrastest::HandleQueuedFor(hwnd);
  }
  dlgtest::Recorder parent;
  CExtendFunctionsDialog dlg;
  HWND hwnd = nullptr;
};

class ExtendFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { duptest::UseDefaultSkin(); }
};

TEST_F(ExtendFunctionsTest, TheTilesFollowTheOrderAndTheTwoSwitches) {
  const std::vector<std::wstring> all = ExtendTileOrder();
  ASSERT_EQ(all.size(), 11u);
  // Copies the full order minus the given names, so the expected lists keep the order of
  // ExtendTileOrder. The names are compared by content: with one name gone, 10 of the 11 remain.
  auto without = [&](std::initializer_list<const wchar_t*> gone) {
    std::vector<std::wstring> v;
    for (const std::wstring& n : all)
      if (std::find_if(gone.begin(), gone.end(), [&](const wchar_t* g) { return n == g; }) == gone.end()) v.push_back(n);
    return v;
  };
  const struct {
    bool sync, group;
    std::vector<std::wstring> shown;
  } cases[] = {
      {true, true, all},
      {false, true, without({L"BtnCloudSync"})},
      {true, false, without({L"BtnShareGroup"})},
      {false, false, without({L"BtnCloudSync", L"BtnShareGroup"})},
  };
  for (const auto& c : cases) {
    ExtendFunctionActions actions;
    actions.syncEngineInstalled = c.sync;
    actions.groupAvailable = c.group;
    Panel p(actions);
    ASSERT_NE(p.hwnd, nullptr);
    EXPECT_EQ(p.dlg.VisibleTiles(), c.shown) << c.sync << c.group;
    if (!c.group) {
      // Switching the group tile on at run time must not bring back the sync tile: with both
      // switches off the panel goes from 9 tiles to 10, then back to 9.
      p.dlg.ShowShareGroup(true);
      EXPECT_EQ(p.dlg.VisibleTiles(), c.sync ? all : without({L"BtnCloudSync"})) << "the group tile comes back in its place";
      p.dlg.ShowShareGroup(false);
      EXPECT_EQ(p.dlg.VisibleTiles(), c.shown);
    }
  }
  // With no actions at all the tiles are still built, so their texts can be read.
  Panel p({});
  Tile* tile = p.dlg.FindTile(L"BtnSpeedTest");
  ASSERT_NE(tile, nullptr);
  EXPECT_STREQ(tile->GetClass(), L"ExtendItemUI");
  EXPECT_EQ(std::wstring(tile->GetText().GetData()), L"网速测量器");
  EXPECT_EQ(tile->GetDescription(), L"测一测上传下载的真实网速");
  EXPECT_EQ(p.dlg.FindTile(L"BtnMySharedFiles"), nullptr) << "five functions of the table have no tile";
}

TEST_F(ExtendFunctionsTest, AClickRecordsItsEventThenRunsItsActionAndTilesWithoutOneAreDisabled) {
  // Both callbacks write to this one log, so its order shows that the event was recorded before
  // the action ran. It is declared before the panel because the callbacks hold a reference to it.
  std::vector<std::string> log;
  ExtendFunctionActions actions;
  actions.recordStat = [&](int e) { log.push_back("stat " + std::to_string(e)); };
  // The name is captured by value: the loop variable is gone by the time a click runs the action.
  for (const wchar_t* name : {L"BtnSpeedTest", L"BtnDuplicate", L"BtnAutoBackup"})
    actions.actions[name] = [&log, name] { log.push_back(win::WideToUtf8(name)); };
  Panel p(actions);
  ASSERT_NE(p.hwnd, nullptr);
  for (const std::wstring& name : ExtendTileOrder()) {
    const bool served = name == L"BtnSpeedTest" || name == L"BtnDuplicate" || name == L"BtnAutoBackup";
    EXPECT_EQ(p.dlg.FindTile(name)->IsEnabled(), served) << win::WideToUtf8(name);
  }
  p.Click(L"BtnSpeedTest");
  p.ClickOpenButton(L"BtnDuplicate");
  p.Click(L"BtnAutoBackup");  // no statistics event of its own
  p.Click(L"BtnSpeedTest", NotifyMouseEnter);
  uitest::NotifyOutOfReach(p.dlg, p.dlg.GetPaintManager(), p.dlg.FindControl(L"BtnRecycle"), "more functions window");
  // Two tiles give an event and an action each, the backup tile only its action: 2 + 2 + 1 = 5
  // entries. The hover and the tile without an action must add nothing.
  const std::vector<std::string> expected = {"stat 235", "BtnSpeedTest", "stat 500", "BtnDuplicate", "BtnAutoBackup"};
  EXPECT_EQ(log, expected);
}

TEST_F(ExtendFunctionsTest, ATileIs80HighShowsItsOpenButtonWhileHoveredAndPaintsItsState) {
  ExtendFunctionActions actions;
  // An empty action is enough to enable this tile; BtnRecycle gets none and serves below as the
  // disabled one.
  actions.actions[L"BtnLottery"] = [] {};
  Panel p(actions);
  ASSERT_NE(p.hwnd, nullptr);
  p.Lay();
  Tile* tile = p.dlg.FindTile(L"BtnLottery");
  ASSERT_NE(tile, nullptr);
  // The estimate asks for a height only. The width comes from the layout, which is why it is
  // measured from GetPos below.
  EXPECT_EQ(tile->EstimateSize(SIZE{500, 500}).cx, 0);
  EXPECT_EQ(tile->EstimateSize(SIZE{500, 500}).cy, 80);
  const RECT pos = tile->GetPos();
  EXPECT_EQ(pos.bottom - pos.top, 80);
  const int w = pos.right - pos.left;
  ASSERT_GT(w, 100);
  const RECT open = tile->OpenButtonRect();
  // The button hangs on the tile's right edge, 54 wide and 20 high: in a tile 300 wide it spans
  // 230 to 284. The width check above keeps its left side from going negative.
  EXPECT_EQ(open.left, w - 70);
  EXPECT_EQ(open.top, 15);
  EXPECT_EQ(open.right, w - 16);
  EXPECT_EQ(open.bottom, 35);

  HDC screen = GetDC(p.hwnd);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the window's DC, because a new memory DC holds a monochrome one. It is
  // as large as the main window, so the tile can be painted at its own window position.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 600);
  HGDIOBJ old = SelectObject(dc, bitmap);
  tile->DoPaint(dc, pos);
  EXPECT_FALSE(tile->OpenButtonDrawn());
  // The hover state is set directly, without a real pointer. OpenButtonDrawn and LastFlags tell
  // what the last paint did, so a DoPaint has to follow each change before they are read.
  tile->MouseEnter();
  tile->DoPaint(dc, pos);
  EXPECT_TRUE(tile->OpenButtonDrawn());
  EXPECT_TRUE(tile->LastFlags() & UISTATE_HOT);
  tile->MouseLeave();
  tile->DoPaint(dc, pos);
  EXPECT_FALSE(tile->OpenButtonDrawn());
  Tile* disabled = p.dlg.FindTile(L"BtnRecycle");
  disabled->DoPaint(dc, disabled->GetPos());
  EXPECT_TRUE(disabled->LastFlags() & UISTATE_DISABLED);
  // The old bitmap goes back first: one that is still selected into a DC cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(p.hwnd, screen);
  dlgtest::SaveWindowPicture(p.parent.GetHWND(), "EXTRAS_TEST_SHOTS", "extend_functions", true);

  // The tiles follow the panel's width when the main window resizes it.
  SetWindowPos(p.hwnd, nullptr, 0, 0, 900, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  p.Lay();
  // The panel grew from 700 to 900, and the tile must take up more than 50 of those 200 pixels.
  // Positions change only with a new layout, hence the Lay before this.
  EXPECT_GT(tile->GetPos().right - tile->GetPos().left, w + 50);
  EXPECT_EQ(tile->OpenButtonRect().left, tile->GetPos().right - tile->GetPos().left - 70);
}

TEST_F(ExtendFunctionsTest, TheFileTimeMachinePageIsWhollyItsSkin) {
  dlgtest::Recorder main;
  main.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 900, 600);
  // A plain skin window with no handler attached by the test: the press on BtnClose alone has to
  // make it go away.
  CUIXmlSkinWindow page;
  ASSERT_NE(page.Init(main.GetHWND(), L"extend_functions\\skin_filetimemachine.xml", L"function_ad", main.GetHWND()),
            nullptr);
  ASSERT_NE(page.FindControl(L"BtnClose"), nullptr);
  HWND hwnd = page.GetHWND();
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  extrastest::PressThroughTheWindow(page.GetPaintManager(), page.FindControl(L"BtnClose"), "file time machine page");
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  DestroyWindow(main.GetHWND());
}

TEST_F(ExtendFunctionsTest, TheBottomRightCornerSizesTheMainWindowUnlessItIsMaximised) {
  Panel p({});
  ASSERT_NE(p.hwnd, nullptr);
  RECT rc{};
  GetClientRect(p.hwnd, &rc);
  // The corner is a square of 8 pixels. In a client area of 700 by 500, (699, 499) and (692, 492)
  // size the window, while (691, 499) is one pixel too far left.
  EXPECT_EQ(p.dlg.HitTest(POINT{rc.right - 1, rc.bottom - 1}), HTBOTTOMRIGHT);
  EXPECT_EQ(p.dlg.HitTest(POINT{rc.right - 8, rc.bottom - 8}), HTBOTTOMRIGHT);
  EXPECT_NE(p.dlg.HitTest(POINT{rc.right - 9, rc.bottom - 1}), HTBOTTOMRIGHT);
  EXPECT_NE(p.dlg.HitTest(POINT{rc.right / 2, rc.bottom / 2}), HTBOTTOMRIGHT);
  // Only the main window's state changes here; the same point is then tested again and must no
  // longer size.
  ShowWindow(p.parent.GetHWND(), SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(p.parent.GetHWND()));
  EXPECT_NE(p.dlg.HitTest(POINT{rc.right - 1, rc.bottom - 1}), HTBOTTOMRIGHT);
}

// The tiles this library serves, over the binding bound to the scripted engine.
class ExtrasTilesTest : public desk::testing::BindingTest {
 protected:
  void SetUp() override {
    // The override replaces the fixture's own SetUp, so that one has to be called for binding,
    // engine and main to be ready.
    BindingTest::SetUp();
    duptest::UseDefaultSkin();
  }
};

TEST_F(ExtrasTilesTest, TheLibrarysTilesAreEnabledAndReachTheMainWindowAndTheEngine) {
  CUIConfig config;
  std::vector<std::wstring> texts;
  CLotteryDraw draw(*binding, main.hwnd, [&](const std::wstring& t) { texts.push_back(t); });
  ExtendFunctionActions actions;
  // Has to run before the panel is built, which takes the actions as they are at that moment. The
  // actions refer to draw, so draw is declared earlier and outlives the panel.
  AddExtrasTileActions(actions, main.hwnd, *binding, config, {}, {}, &draw);
  Panel p(actions);
  ASSERT_NE(p.hwnd, nullptr);
  for (const std::wstring& name : ExtendTileOrder()) {
    // A tile that gains or loses its action in AddExtrasTileActions has to be changed here as
    // well.
    const bool served = name == L"BtnSpeedTest" || name == L"BtnDuplicate" || name == L"BtnLottery" ||
                        name == L"BtnFileTimeMachine";
    EXPECT_EQ(p.dlg.FindTile(name)->IsEnabled(), served) << win::WideToUtf8(name);
  }
  // Empties the queue, so that messages from building the panel are not counted with the one the
  // click posts.
  main.Take();
  p.Click(L"BtnDuplicate");
  const std::vector<MSG> got = main.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_SHOW_DUPLICATE_CHECK);
  p.Click(L"BtnLottery");
  EXPECT_EQ(engine->Count("DoSign"), 1u);
  EXPECT_EQ(texts, std::vector<std::wstring>{L"抽奖中..."});
}

}  // namespace
}  // namespace extras
