// The thumbnail list's input: click selection in its three modes, Shift ranges, keys
// that cross groups, the wheel, Enter, type-ahead, the rename edit and the drawing
// thread's cycle with its sort.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "canvas.h"
#include "list_test_support.h"
#include "lists/base_list.h"
#include "lists/inplace_edit.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/coolsb.h"
#include "win/text.h"
#include "win/time.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

struct ParentLog {
  std::vector<std::pair<UINT, LPARAM>> posted;
  std::atomic<int> drawn{0};
  CBaseListCtrl* list = nullptr;
  bool folderAskedFreely = false;  // another thread could take the list lock meanwhile
  int renameAnswer = 0;
  std::wstring renamedTo;
  std::vector<std::wstring> renamedKeys;  // the key of the row each rename named, as the view reads it
  std::vector<std::pair<WPARAM, LPARAM>> emptyParts;
  std::vector<std::pair<int, int>> buttonClicks;  // row, key; -1, -1 for a number not handed out
  // The key of the row each open names when the parent reads it, as a view does
  // (TakeOpenedRow); "(gone)" for none.
  std::vector<std::wstring> openedKeys;
} g_log;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LIST_DRAWN) ++g_log.drawn;
  if (m == WM_LIST_EMPTYPARTCLICK) g_log.emptyParts.emplace_back(w, l);
  if (m == WM_LIST_HITAREACLICK) {
    const auto click = TakeListButtonClick(l);
    g_log.buttonClicks.emplace_back(click ? click->row : -1, click ? click->key : -1);
  }
  if (m == WM_LIST_ITEM_OPEN && g_log.list) {
    const int row = g_log.list->TakeOpenedRow(w, l);
    const CBaseListRow* item = row >= 0 ? g_log.list->GetItem(row) : nullptr;
    g_log.openedKeys.emplace_back(item ? item->m_key.GetString() : L"(gone)");
  }
  if (m == WM_LIST_ITEM_OPEN || m == WM_LIST_SELCHANGED || m == WM_LIST_RCLICK || m == WM_LIST_BUSYCLICK ||
      m == WM_LIST_CELLBUTTONCLICK)
    g_log.posted.emplace_back(m, l);
  if (m == WM_LIST_QUERY_IS_FOLDER && g_log.list) {
    auto other = std::async(std::launch::async, [] { return g_log.list->GetItemCount(1, 1); });
    g_log.folderAskedFreely = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!g_log.folderAskedFreely) std::abort();  // the list lock is held: the test would hang
    return 1;
  }
  if (m == WM_LIST_RENAME_DONE) {
    const auto info = TakeListRename(w);
    g_log.renamedTo = info ? info->newText.GetString() : L"(nothing handed)";
    if (info && g_log.list) {
      const CBaseListRow* row = g_log.list->GetItem(info->row);
      g_log.renamedKeys.emplace_back(row ? row->m_key.GetString() : L"(no row)");
    }
    return g_log.renameAnswer;
  }
  return DefWindowProcW(h, m, w, l);
}

class ProbeList : public CBaseListCtrl {
 public:
  using CBaseListCtrl::m_bandFirst;
  using CBaseListCtrl::m_bandLast;
  using CBaseListCtrl::m_listLock;
  using CBaseListCtrl::m_mouseMode;
  using CBaseListCtrl::m_scrollY;
  using CBaseListCtrl::PaintComposed;
  using CBaseListCtrl::OnEditEnd;
  using CBaseListCtrl::SelectRowLocked;
  int drags = 0;
  BOOL StartDrag(int row) override {
    ++drags;
    return CBaseListCtrl::StartDrag(row);
  }
  void ScrollVertBy(int delta) override {
    scrolledOn.push_back(GetCurrentThreadId());
    CBaseListCtrl::ScrollVertBy(delta);
  }
  std::vector<DWORD> scrolledOn;  // the threads that moved the scroll position

  // Runs once right after the list handled a double click or a key: a change of the rows
  // that lands between the user's input and the parent's reading of what the list posted.
  std::function<void()> afterInput;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT r = CBaseListCtrl::WindowProc(message, wParam, lParam);
    if (message == WM_LBUTTONDBLCLK) RunAfterInput();
    return r;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    const BOOL r = CBaseListCtrl::PreTranslateMessage(msg);
    if (msg->message == WM_KEYDOWN) RunAfterInput();
    return r;
  }
  void RunAfterInput() {
    if (!afterInput) return;
    auto run = std::move(afterInput);
    afterInput = nullptr;
    run();
  }

  // A drawing pass can be held at its end, so that requests made meanwhile show in the
  // loop's wake event instead of being taken at once.
  using CBaseListCtrl::m_drawLoop;
  std::atomic<bool> holdCycle{false}, inCycle{false};
  std::promise<void> releaseCycle;
  void OnDrawCycle() override {
    CBaseListCtrl::OnDrawCycle();
    if (!holdCycle.exchange(false)) return;
    inCycle = true;
    releaseCycle.get_future().wait();
  }

  // An empty state with one clickable widget: its part 2 is the left 100 pixels.
  struct EmptyWidget : CBaseListItem {
    EmptyWidget() : CBaseListItem(nullptr, -1) {}  // no row
    bool HitTestPart(int x, int, int* part) override {
      if (x >= 100) return false;
      *part = 2;
      return true;
    }
  } emptyWidget;
  int emptyCode = 0;  // 0: no clickable empty state
  CBaseListItem* HitTestEmpty(POINT, int* row) override {
    if (emptyCode == 0) return nullptr;
    *row = emptyCode;
    return &emptyWidget;
  }
};

class BaseListInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_log.posted.clear();
    g_log.drawn = 0;
    g_log.list = &list;
    g_log.folderAskedFreely = false;
    g_log.renameAnswer = 0;
    g_log.renamedTo.clear();
    g_log.renamedKeys.clear();
    g_log.buttonClicks.clear();
    g_log.openedKeys.clear();
    parent = MakeParent(L"BaseListInputParent", ParentProc, 800, 600);
    list.SetScrollBarSize(17, 18);
    list.InsertColumn(1, L"名称", 120, 0);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 717, 400}, parent, 9));
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
  }
  void TearDown() override {
    g_log.list = nullptr;
    list.DestroyWindow();
    DestroyWindow(parent);
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      CString key;
      key.Format(L"row%02d", i);
      list.InsertItem(list.GetItemCount(1, 1), key, key, false, nullptr);
    }
    Layout();
  }
  void Layout() { SendMessageW(list.GetSafeHwnd(), WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1)); }
  POINT CentreOf(int row) {
    RECT r{};
    list.GetItemRect(row, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(int row, UINT flags = 0) {
    const POINT p = CentreOf(row);
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(p.x, p.y));
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONUP, flags, MAKELPARAM(p.x, p.y));
  }

  HWND parent = nullptr;
  ProbeList list;
};

TEST_F(BaseListInputTest, ClicksSelectByTheListsMode) {
  struct Case {
    BOOL allowed, mode;
    UINT secondFlags;
    std::vector<int> expected;  // after clicking row 1, then row 3 with secondFlags
  } cases[] = {
      {FALSE, FALSE, 0, {3}},
      {FALSE, FALSE, MK_CONTROL, {3}},  // Ctrl ignored without multi-select
      {FALSE, FALSE, MK_SHIFT, {3}},
      {TRUE, FALSE, 0, {3}},
      {TRUE, FALSE, MK_CONTROL, {1, 3}},
      {TRUE, FALSE, MK_SHIFT, {1, 2, 3}},
      {TRUE, TRUE, 0, {1, 3}},  // multi-select mode: a plain click toggles
      {TRUE, TRUE, MK_SHIFT, {1, 2, 3}},
  };
  Fill(6);
  for (const Case& c : cases) {
    list.SelectAllItems(FALSE);
    list.SetMultiSelectAllowed(c.allowed);
    list.SetMultiSelectMode(c.mode);
    Click(1);
    if (c.mode) {
      EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{1});
    }
    Click(3, c.secondFlags);
    EXPECT_EQ(list.GetSelectedItems(0), c.expected) << c.allowed << c.mode << " flags " << c.secondFlags;
  }
}

// A release on a row's cell button tells the parent the row and the button's key by a handed
// number; a made-up number or the address of a real click hands the parent nothing.
TEST_F(BaseListInputTest, AReleaseOnACellButtonHandsTheParentItsRowAndKey) {
  Fill(4);
  const POINT centre = CentreOf(2);
  list.GetItem(2)->m_cellButtons.push_back({7, RECT{centre.x - 5, centre.y - 5, centre.x + 5, centre.y + 5}});
  list.GetItem(1)->m_cellButtons.push_back({9, RECT{0, 0, 1, 1}});  // away from the row's centre
  Click(1);
  Click(2);
  ASSERT_TRUE(lists_test::PumpUntil([] { return !g_log.buttonClicks.empty(); }));
  Pump();
  EXPECT_EQ(g_log.buttonClicks, (std::vector<std::pair<int, int>>{{2, 7}}));
  const ListButtonClick real{3, 7};
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    SendMessageW(parent, WM_LIST_HITAREACLICK, reinterpret_cast<WPARAM>(list.GetSafeHwnd()), forged);
  EXPECT_EQ(g_log.buttonClicks, (std::vector<std::pair<int, int>>{{2, 7}, {-1, -1}, {-1, -1}}));
}

TEST_F(BaseListInputTest, AnOpenNamesTheRowOpenedWhereverTheRowsMovedBeforeItIsRead) {
  Fill(6);
  const auto doubleClick = [&](const wchar_t* key) {
    const POINT p = CentreOf(list.FindItem(key));
    return DoubleClickThroughTheWindow(list.GetSafeHwnd(), p.x, p.y);
  };
  const auto opened = [&] {
    EXPECT_TRUE(lists_test::PumpUntil([] { return !g_log.openedKeys.empty(); }));
    auto keys = g_log.openedKeys;
    g_log.openedKeys.clear();
    return keys;
  };
  // A listing that comes late puts rows ahead of the opened one before the parent reads
  // the open: the open still names the row the user opened, not the one now at its index.
  list.afterInput = [&] {
    list.InsertItem(-1, L"late1", L"late1", false, nullptr);
    list.InsertItem(-1, L"late2", L"late2", false, nullptr);
  };
  ASSERT_TRUE(doubleClick(L"row02"));
  EXPECT_EQ(opened(), std::vector<std::wstring>{L"row02"});

  // Enter on the single selection, a row ahead going before the parent reads it.
  Layout();
  list.SelectItem(list.FindItem(L"row04"), TRUE, FALSE);
  list.afterInput = [&] { list.DeleteItem(0); };
  ASSERT_TRUE(lists_test::KeyThroughTheWindow(list.GetSafeHwnd(), Qt::Key_Return));
  EXPECT_EQ(opened(), std::vector<std::wstring>{L"row04"});

  // The opened row is given another key meanwhile (a placeholder its real one): still the one.
  Layout();
  list.afterInput = [&] { ASSERT_TRUE(list.ChangeItemKey(L"row05", L"Real05")); };
  ASSERT_TRUE(doubleClick(L"row05"));
  EXPECT_EQ(opened(), std::vector<std::wstring>{L"real05"});

  // The opened row itself went meanwhile: nothing is opened.
  Layout();
  list.afterInput = [&] { list.DeleteItem(list.FindItem(L"row03")); };
  ASSERT_TRUE(doubleClick(L"row03"));
  EXPECT_EQ(opened(), std::vector<std::wstring>{L"(gone)"});

  // An open the list did not post (a view's own) names the row at its index; each posted
  // open is read once.
  EXPECT_EQ(list.GetItem(list.TakeOpenedRow(2, 1))->m_key, CString(L"row00"));
  EXPECT_EQ(list.TakeOpenedRow(2, 99), -1);
  EXPECT_EQ(list.TakeOpenedRow(2, -1), -1);
}

TEST_F(BaseListInputTest, AReleaseOnAPartOfTheEmptyStatePostsItsCodeAndPart) {
  list.SetEmptyText(2, L"nothing here");
  Layout();
  auto clickAt = [&](int x, int y) {
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  };
  struct Case {
    int code, x;
    bool posted;
  } cases[] = {
      {99983, 50, true},    // on the part
      {99981, 50, true},    // the first code
      {99989, 50, true},    // the last code
      {99983, 150, false},  // on the widget, off its part
      {99980, 50, false},   // codes outside the range are not empty-state parts
      {99990, 50, false},
      {0, 50, false},  // no clickable empty state
  };
  for (const Case& c : cases) {
    g_log.emptyParts.clear();
    list.emptyCode = c.code;
    clickAt(c.x, 150);
    ASSERT_EQ(g_log.emptyParts.size(), c.posted ? 1u : 0u) << c.code << " at " << c.x;
    if (c.posted) {
      EXPECT_EQ(g_log.emptyParts[0].first, static_cast<WPARAM>(c.code));
      EXPECT_EQ(g_log.emptyParts[0].second, 2);
    }
  }
  // Without the empty state, or with rows, the empty state is not asked.
  g_log.emptyParts.clear();
  list.emptyCode = 99983;
  list.SetEmptyText(0, L"");
  Layout();
  clickAt(50, 150);
  list.SetEmptyText(2, L"nothing here");
  Fill(1);
  clickAt(50, 350);
  EXPECT_TRUE(g_log.emptyParts.empty());
}

TEST_F(BaseListInputTest, ShiftClickSelectsTheRangeFromTheAnchorAndDropsTheRest) {
  Fill(10);
  list.SetMultiSelectAllowed(TRUE);
  Click(8);
  Click(2);  // plain: anchor 2
  Click(5, MK_SHIFT);
  EXPECT_EQ(list.GetSelectedItems(0), (std::vector<int>{2, 3, 4, 5}));
  Click(0, MK_SHIFT);
  EXPECT_EQ(list.GetSelectedItems(0), (std::vector<int>{0, 1, 2}));
}

TEST_F(BaseListInputTest, ABandDraggedOverEmptySpaceSelectsWhatTheMessagesPointsTouch) {
  // 12 rows in lines of 5: the third line holds rows 10 and 11, so columns 2 to 4 of it
  // are empty space where a band can start.
  Fill(12);
  list.SetMultiSelectAllowed(TRUE);
  RECT r8{}, r12{};
  list.GetItemRect(8, &r8);
  list.GetItemRect(11, &r12);
  const POINT start{(r8.left + r8.right) / 2, (r12.top + r12.bottom) / 2};  // under row 8, nothing there
  const POINT overSeven = CentreOf(7);
  const POINT justLeftOfStart{start.x - 3, overSeven.y};  // only column 3 is crossed
  struct Case {
    UINT modifier;
    std::vector<int> wide, narrow;  // selection after the wide band, then the narrow one
  } cases[] = {
      {0, {7, 8}, {8}},                     // a plain band replaces the selection
      {MK_CONTROL, {0, 7, 8}, {0, 8}},      // with Ctrl it adds to what was selected
  };
  HWND h = list.GetSafeHwnd();
  for (const Case& c : cases) {
    list.SelectAllItems(FALSE);
    Click(0);
    // The pointer itself is elsewhere: the band must follow the messages' points.
    SetCursorPos(0, 0);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON | c.modifier, MAKELPARAM(start.x, start.y));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON | c.modifier, MAKELPARAM(overSeven.x, overSeven.y));
    EXPECT_EQ(list.GetSelectedItems(0), c.wide) << c.modifier;
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON | c.modifier, MAKELPARAM(justLeftOfStart.x, justLeftOfStart.y));
    EXPECT_EQ(list.GetSelectedItems(0), c.narrow) << c.modifier;
    // A move without a button held is only hover.
    SendMessageW(h, WM_MOUSEMOVE, c.modifier, MAKELPARAM(overSeven.x, overSeven.y));
    EXPECT_EQ(list.GetSelectedItems(0), c.narrow) << c.modifier;
    SendMessageW(h, WM_LBUTTONUP, c.modifier, MAKELPARAM(justLeftOfStart.x, justLeftOfStart.y));
    EXPECT_EQ(list.GetSelectedItems(0), c.narrow) << c.modifier;
  }
  // A band is not drawn or kept once the button is up: a later move selects nothing new.
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(overSeven.x, overSeven.y));
  EXPECT_EQ(list.GetSelectedItems(0), (std::vector<int>{0, 8}));
}

TEST_F(BaseListInputTest, DownOnAGroupsLastLineMovesToTheNextGroupsFirstRow) {
  list.AddGroup(L"a", L"A");
  list.AddGroup(L"b", L"B");
  for (int i = 0; i < 10; ++i) {
    CString key;
    key.Format(L"r%d", i);
    const int row = list.InsertItem(list.GetItemCount(1, 1), key, key, false, nullptr);
    list.AddToGroup(row, i < 7 ? L"a" : L"b");  // a: 5 + 2 in two lines; b: 3
  }
  Layout();
  struct Case {
    int from;
    int vk;
    int to;
  } cases[] = {
      {1, VK_DOWN, 6},   // five on within the group
      {5, VK_DOWN, 7},   // last line of a: b's first row, fewer than a line on
      {7, VK_UP, 6},     // back into a: its nearest row
      {3, VK_RIGHT, 4},
      {0, VK_LEFT, 0},   // nothing before the first row
      {4, VK_END, 9},
      {6, VK_HOME, 0},
  };
  for (const Case& c : cases) {
    list.SelectItem(c.from, TRUE, FALSE);
    MSG msg{};
    msg.hwnd = list.GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(c.vk);
    list.PreTranslateMessage(&msg);
    EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{c.to}) << c.from << " key " << c.vk;
  }
}

TEST_F(BaseListInputTest, EnterOpensOnlyASingleSelectionAndTheWheelScrollsAPixelPerUnit) {
  Fill(30);
  list.SelectItem(4, TRUE, FALSE);
  MSG enter{};
  enter.hwnd = list.GetSafeHwnd();
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  EXPECT_TRUE(list.PreTranslateMessage(&enter));
  list.SelectItem(5, TRUE, TRUE);
  EXPECT_FALSE(list.PreTranslateMessage(&enter));
  Pump();
  int opened = 0;
  for (auto& [m, l] : g_log.posted)
    if (m == WM_LIST_ITEM_OPEN) {
      ++opened;
      EXPECT_EQ(l, 4);
    }
  EXPECT_EQ(opened, 1);

  list.ScrollToTop();
  Layout();
  RECT window{};
  GetWindowRect(list.GetSafeHwnd(), &window);
  MSG wheel{};
  wheel.hwnd = list.GetSafeHwnd();
  wheel.message = WM_MOUSEWHEEL;
  wheel.wParam = MAKEWPARAM(0, static_cast<WORD>(-120));
  wheel.lParam = MAKELPARAM(window.left + 50, window.top + 50);
  EXPECT_TRUE(list.PreTranslateMessage(&wheel));
  EXPECT_EQ(list.m_scrollY, 120);
  wheel.lParam = MAKELPARAM(window.right + 50, window.top + 50);  // outside the list
  EXPECT_FALSE(list.PreTranslateMessage(&wheel));
  EXPECT_EQ(list.m_scrollY, 120);
}

TEST_F(BaseListInputTest, TypingSelectsTheNextRowStartingWithTheTypedLetters) {
  const wchar_t* names[] = {L"Beta", L"alpha", L"Alps", L"gamma", L"ALTO"};
  for (const wchar_t* n : names) list.InsertItem(list.GetItemCount(1, 1), n, n, false, nullptr);
  Layout();
  list.SelectItem(1, TRUE, FALSE);
  SendMessageW(list.GetSafeHwnd(), WM_CHAR, L'A', 0);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{2});  // the next match after the selected row
  SendMessageW(list.GetSafeHwnd(), WM_CHAR, L'l', 0);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{4});  // "Al" after row 2
  SendMessageW(list.GetSafeHwnd(), WM_CHAR, L't', 0);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{4});  // from the top again: still ALTO
  SendMessageW(list.GetSafeHwnd(), WM_CHAR, L'z', 0);  // no match: unchanged
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{4});
  SendMessageW(list.GetSafeHwnd(), WM_TIMER, 8888, 0);  // the pause: a new search
  SendMessageW(list.GetSafeHwnd(), WM_CHAR, L'b', 0);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{0});
}

TEST_F(BaseListInputTest, RenameAsksTheParentWithTheListUnlockedAndKeepsBlankNames) {
  Fill(3);
  list.SetShowLabels(true);
  Layout();
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);  // places the captions
  list.SetCellEditable(1, 0, true);
  EXPECT_EQ(list.BeginEdit(0, 0, FALSE), nullptr);  // not editable
  CInPlaceEdit* edit = list.BeginEdit(1, 0, FALSE);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(g_log.folderAskedFreely);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{1});

  struct Case {
    const wchar_t* typed;
    int parentAnswer;
    const wchar_t* caption;
  } cases[] = {
      {L"   ", 0, L"row01"},          // blank: unchanged
      {L"  trip.jpg ", 0, L"trip.jpg"},  // trimmed
      {L"other", 1, L"trip.jpg"},      // the parent handles the name
  };
  for (const Case& c : cases) {
    g_log.renameAnswer = c.parentAnswer;
    ASSERT_NE(list.BeginEdit(1, 0, FALSE), nullptr);  // each edit ends once
    InPlaceEditResult result{1, 0, c.typed};
    list.OnEditEnd(&result);
    EXPECT_EQ(g_log.renamedTo, std::wstring(c.typed));
    EXPECT_EQ(list.GetCellText(1, 0), CString(c.caption)) << c.typed;
  }
  edit->DestroyWindow();
  list.SetRenameDisabled(TRUE);
  EXPECT_EQ(list.BeginEdit(1, 0, FALSE), nullptr);
}

bool ByLength(const CBaseListRow* a, const CBaseListRow* b) {
  return a->m_subItems[0]->m_text.GetLength() < b->m_subItems[0]->m_text.GetLength();
}

// Rows move while the user types a new caption (rows that come and go ahead of it):
// the name goes to the row the edit was opened on, wherever it is now, and a row that went
// takes none (the edit used to rename whatever row had come to its old index). The slow
// second click's edit opens on the row clicked, wherever the pause moved it.
TEST_F(BaseListInputTest, TheTypedCaptionGoesToTheRowItWasOpenedOnWhereverThatRowMoved) {
  struct Case {
    const char* what;
    bool duringPause;  // the rows move before the edit opens, not while typing
    std::function<void()> move;
    bool gone;
  };
  const Case cases[] = {
      {"a row ahead of it removed", false, [&] { list.DeleteItem(list.FindItem(L"row00")); }, false},
      {"a row added ahead of it", false, [&] { list.InsertItem(-1, L"new", L"new", false, nullptr); }, false},
      {"the row itself removed", false, [&] { list.DeleteItem(list.FindItem(L"row01")); }, true},
      {"a row ahead of it removed during the pause", true, [&] { list.DeleteItem(list.FindItem(L"row00")); }, false},
      {"the row itself removed during the pause", true, [&] { list.DeleteItem(list.FindItem(L"row01")); }, true},
  };
  list.SetShowLabels(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.DeleteAllItems();
    Fill(4);
    for (int row = 0; row < 4; ++row) list.SetCellEditable(row, 0, true);
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);  // places the captions
    g_log.renamedKeys.clear();
    win::ManualClock clock(1000000);
    auto clickCaption = [&] {
      const RECT caption = list.GetSubItemOf(list.FindItem(L"row01"), 0)->m_textRect;
      ASSERT_TRUE(ClickThroughTheWindow(list.GetSafeHwnd(), (caption.left + caption.right) / 2,
                                        (caption.top + caption.bottom) / 2));
      clock.Advance(700);  // longer than a double click
    };
    clickCaption();
    clickCaption();  // the slow second click
    if (c.duringPause) {
      c.move();
      Layout();
      SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
    }
    clock.Advance(1000);
    Pump();
    CInPlaceEdit* edit = GetInPlaceEdit();
    if (c.duringPause && c.gone) {
      EXPECT_TRUE(edit->GetSafeHwnd() == nullptr || !IsWindowVisible(edit->GetSafeHwnd()));
      EXPECT_EQ(list.GetRenameRow(), -1) << "no rename waits any more";
      continue;
    }
    ASSERT_NE(edit->GetSafeHwnd(), nullptr);
    ASSERT_TRUE(IsWindowVisible(edit->GetSafeHwnd()));
    EXPECT_EQ(edit->GetWindowText(), L"row01");
    ASSERT_TRUE(lists_test::TypeThroughTheWindow(list.GetSafeHwnd(), L"trip"));
    if (!c.duringPause) c.move();
    ASSERT_TRUE(lists_test::KeyThroughTheWindow(list.GetSafeHwnd(), Qt::Key_Return));
    Pump();
    for (int row = 0; row < list.GetItemCount(1, 1); ++row)
      if (list.GetItem(row)->m_key != CString(L"row01")) EXPECT_NE(list.GetCellText(row, 0), CString(L"trip")) << row;
    if (c.gone) {
      EXPECT_TRUE(g_log.renamedKeys.empty());
      continue;
    }
    ASSERT_EQ(g_log.renamedKeys.size(), 1u);
    EXPECT_EQ(g_log.renamedKeys[0], L"row01");
    EXPECT_EQ(list.GetCellText(list.FindItem(L"row01"), 0), CString(L"trip"));
    Pump();  // the edit's close
  }
}

TEST_F(BaseListInputTest, TheDrawingThreadSortsAndReportsEachCycle) {
  const wchar_t* names[] = {L"ccc", L"a", L"bbbb", L"dd"};
  for (const wchar_t* n : names) list.InsertItem(list.GetItemCount(1, 1), n, n, false, nullptr);
  list.SetColumnCompare(0, 0, ByLength);
  g_log.drawn = 0;
  list.SetSortColumn(0, FALSE);
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.GetCellText(0, 0) == CString(L"a") && g_log.drawn > 0; }));
  const wchar_t* sorted[] = {L"a", L"dd", L"ccc", L"bbbb"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetCellText(i, 0), CString(sorted[i]));
  list.SetSortColumn(0, TRUE);
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.GetCellText(0, 0) == CString(L"bbbb"); }));
  EXPECT_EQ(list.FindItem(L"A"), 3);

  // While drawing is off nothing wakes; switching it on runs the request. The request is
  // made while a pass is held, so a wake it made would still be waiting in the event.
  list.SetDrawEnabled(FALSE, FALSE, FALSE);
  Pump();
  list.holdCycle = true;
  list.m_drawLoop.Wake();
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.inCycle.load(); }));
  list.SetSortColumn(0, FALSE);
  EXPECT_EQ(WaitForSingleObject(list.m_drawLoop.WakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "a request woke the drawing thread while drawing was off";
  list.releaseCycle.set_value();
  Pump();
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"bbbb"));
  list.SetDrawEnabled(TRUE, FALSE, TRUE);
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.GetCellText(0, 0) == CString(L"a"); }));
}

// The drawing thread and the views' threads bring rows into view through the window
// thread: two writers of the scroll position lost each other's moves.
TEST_F(BaseListInputTest, RowsComeIntoViewThroughTheWindowThreadAndAWaitingRenameOpens) {
  Fill(60);
  list.SetShowLabels(true);
  Layout();
  list.scrolledOn.clear();
  std::atomic<bool> done{false};
  std::thread view([&] {
    list.ScrollIntoView(55);
    done = true;
  });
  ASSERT_TRUE(lists_test::PumpUntil([&] { return done.load(); }));
  view.join();
  ASSERT_FALSE(list.scrolledOn.empty());
  for (DWORD id : list.scrolledOn) EXPECT_EQ(id, GetCurrentThreadId());
  Layout();
  EXPECT_TRUE(list.IsItemVisible(55, TRUE));

  // A new row waits for the drawing thread to bring it into view, then its rename opens
  // (asking the parent with the list unlocked).
  list.InsertItem(-1, L"新建文件夹", L"new-folder", false, nullptr);
  list.SetCellEditable(0, 0, true);
  list.EditLastInserted();
  CInPlaceEdit* edit = GetInPlaceEdit();
  ASSERT_TRUE(lists_test::PumpUntil([&] { return edit->GetSafeHwnd() != nullptr && IsWindowVisible(edit->GetSafeHwnd()); }));
  EXPECT_EQ(edit->GetEditItem(), 0);
  EXPECT_TRUE(g_log.folderAskedFreely);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{0});
  edit->DestroyWindow();
}

}  // namespace

namespace {

int Posted(UINT message) {
  int n = 0;
  for (auto& [m, l] : g_log.posted) n += m == message ? 1 : 0;
  return n;
}

TEST_F(BaseListInputTest, FramesTakeAPixelEachAndTheSideStripsBelongToTheParent) {
  HWND h = list.GetSafeHwnd();
  RECT before{}, after{}, window{};
  GetClientRect(h, &before);
  list.SetBorderColors(RGB(200, 0, 0), RGB(0, 200, 0));
  GetClientRect(h, &after);
  EXPECT_EQ((before.right - before.left) - (after.right - after.left), 4);
  EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), 4);
  list.SetBorderColors(CBaseListCtrl::kNoBorder, RGB(0, 200, 0));
  GetClientRect(h, &after);
  EXPECT_EQ((before.right - before.left) - (after.right - after.left), 2);

  GetWindowRect(h, &window);
  const int y = (window.top + window.bottom) / 2;
  struct Case {
    int x;
    bool parents;
  } cases[] = {{window.left + 2, true}, {window.right - 3, true}, {window.left + 6, false}, {window.right - 7, false}};
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, y)) == HTTRANSPARENT, c.parents) << c.x - window.left;

  // The thumbnails never scroll sideways: the bar's codes leave the position at 0.
  for (WPARAM code : {SB_LINEDOWN, SB_PAGEDOWN, SB_LINEUP}) {
    SendMessageW(h, WM_HSCROLL, code, 0);
    EXPECT_EQ(list.GetScrollX(), 0);
  }
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(BaseListInputTest, TheCornerIndicatorFadesInAnimatesOnHoverAndHidesWhenClicked) {
  Fill(12);
  HWND h = list.GetSafeHwnd();
  const RECT corner = list.GetBusyRect();  // shown from the start, fully opaque
  RECT client{};
  GetClientRect(h, &client);
  EXPECT_EQ(corner.right, client.right);
  EXPECT_EQ(corner.right - corner.left, 50);
  const POINT in{corner.left + 10, corner.top + 10};
  EXPECT_EQ(list.HitTest(in, nullptr, nullptr), nullptr);  // the rows under it are not hit

  // Not yet opaque enough: a click there neither hides it nor selects anything.
  list.SetBusyIndicator(TRUE, 100);
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
  EXPECT_TRUE(list.IsBusyShown());
  EXPECT_TRUE(list.GetSelectedItems(0).empty());
  for (int i = 0; i < 40; ++i) SendMessageW(h, WM_TIMER, 8893, 0);  // 2 s, then +5 a tick
  EXPECT_EQ(list.GetBusyAlpha(), 255);

  // Hovering runs the strip forward to its last frame, leaving runs it back.
  Gdiplus::Bitmap strip(3 * 20, 20, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&strip);
    const Gdiplus::Color colours[3] = {Gdiplus::Color(255, 200, 0, 0), Gdiplus::Color(255, 0, 200, 0),
                                       Gdiplus::Color(255, 0, 0, 200)};
    for (int f = 0; f < 3; ++f) {
      Gdiplus::SolidBrush b(colours[f]);
      g.FillRectangle(&b, f * 20, 0, 20, 20);
    }
  }
  list.SetBusyImage(&strip, 3);
  SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(in.x, in.y));
  std::vector<int> frames;
  for (int i = 0; i < 4; ++i) {
    SendMessageW(h, WM_TIMER, 8892, 0);
    frames.push_back(list.GetBusyFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 2}));
  wwtest::Canvas canvas(client.right, client.bottom);
  list.PaintComposed(canvas.dc);
  EXPECT_EQ(canvas.At(client.right - 10, 10) & 0xFFFFFF, 0x0000C8u);  // frame 2, blue, over the rows
  SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
  SendMessageW(h, WM_TIMER, 8892, 0);
  EXPECT_EQ(list.GetBusyFrame(), 1);

  // Opaque now: a click hides it and tells the parent, and selects nothing.
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
  EXPECT_FALSE(list.IsBusyShown());
  EXPECT_EQ(list.GetBusyRect().left, -1);
  Pump();
  EXPECT_EQ(Posted(WM_LIST_BUSYCLICK), 1);
  EXPECT_TRUE(list.GetSelectedItems(0).empty());
}

TEST_F(BaseListInputTest, ADragNearTheTopOrBottomEdgeScrollsTheView) {
  Fill(60);
  HWND h = list.GetSafeHwnd();
  RECT window{};
  GetWindowRect(h, &window);
  const int x = (window.left + window.right) / 2;
  list.m_mouseMode = 1;  // a drag runs
  struct Case {
    int y;
    int scrollY;
  } cases[] = {
      {window.bottom + 30, 50},   // below: down
      {window.bottom + 30, 100},
      {window.top + 100, 100},    // inside the window: nothing
      {window.top - 100, 50},     // above, within 125 pixels: up
      {window.top - 200, 50},     // too far above: nothing
      {window.bottom + 100, 50},  // too far below: nothing
  };
  for (const Case& c : cases) {
    SetCursorPos(x, c.y);
    SendMessageW(h, WM_TIMER, 8889, 0);
    EXPECT_EQ(list.m_scrollY, c.scrollY) << c.y - window.top;
  }
  list.m_mouseMode = 0;
}

// A drag takes the button's release: the press's capture ends with the drag, or every
// later click anywhere came to the list.
TEST_F(BaseListInputTest, ADragStartedFromARowReleasesTheMouseThePressCaptured) {
  Fill(10);
  HWND h = list.GetSafeHwnd();
  const POINT start = CentreOf(2);
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  ASSERT_EQ(GetCapture(), h);
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 10, start.y + 10));
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.drags > 0; }));  // the move posted the drag's start
  EXPECT_EQ(list.drags, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  // The press is over: a release the drag left over changes nothing, a later press
  // and release on another row select it.
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(start.x + 10, start.y + 10));
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{2});
  Click(5);
  EXPECT_EQ(list.GetSelectedItems(0), std::vector<int>{5});
  EXPECT_EQ(GetCapture(), nullptr);
}

// The drawing thread re-sorts and renumbers the rows while keys move the selection: the
// row a key picks must be the one it selects, not whichever row took its index meanwhile.
TEST_F(BaseListInputTest, KeysSelectTheNeighbourTheyPickedWhileAnotherThreadRenumbersTheRows) {
  Fill(40);
  list.SetColumnCompare(0, 0, [](const CBaseListRow* a, const CBaseListRow* b) { return a->m_key < b->m_key; });
  list.SetSortColumn(0, FALSE);  // rows in key order, sorted again by the resorter below
  list.SortItem(0, FALSE);
  Layout();
  // Ascending and descending by key: row10's neighbours are row09 and row11 in both,
  // while index 11 in the other order is row28.
  std::atomic<bool> stop{false};
  std::thread resorter([&] {
    for (bool descending = true; !stop.load(); descending = !descending) list.SortItem(0, descending);
  });
  const auto selectedKey = [&] {
    CAutoLock lock(&list.m_listLock);
    const std::vector<int> selected = list.GetSelectedItems(0);
    return selected.size() == 1 ? CString(list.GetItem(selected[0])->m_key) : CString(L"(none)");
  };
  int wrong = 0;
  for (int i = 0; i < 3000 && wrong == 0; ++i) {
    {
      CAutoLock lock(&list.m_listLock);
      list.SelectRowLocked(list.FindItem(L"row10"), TRUE, FALSE);
    }
    MSG msg{};
    msg.hwnd = list.GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = i % 2 == 0 ? VK_RIGHT : VK_LEFT;
    EXPECT_TRUE(list.PreTranslateMessage(&msg));
    const CString key = selectedKey();
    if (key != L"row09" && key != L"row11") {
      ++wrong;
      ADD_FAILURE() << "press " << i << " selected " << win::WideToUtf8(key.GetString());
    }
    if (i % 100 == 0) Pump();  // the selection notices and redraw requests
  }
  stop = true;
  resorter.join();
}

TEST_F(BaseListInputTest, ABandHeldBelowTheWindowScrollsAndGrowsOverTheRowsComingIn) {
  Fill(60);
  list.SetMultiSelectAllowed(TRUE);
  HWND h = list.GetSafeHwnd();
  RECT first{}, second{}, client{};
  list.GetItemRect(0, &first);
  list.GetItemRect(1, &second);
  GetClientRect(h, &client);
  const POINT start{(first.right + second.left) / 2, first.top + 5};  // the gap between two pictures
  const POINT below{start.x + 40, client.bottom + 100};
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(below.x, below.y));
  ASSERT_EQ(list.m_mouseMode, 3);
  const size_t before = list.GetSelectedItems(0).size();
  ASSERT_GT(before, 0u);
  SetCursorPos(0, 0);  // the pointer elsewhere: the band keeps the last message's point
  SendMessageW(h, WM_TIMER, 8889, 0);
  EXPECT_EQ(list.m_scrollY, 50);
  Layout();  // the scroll's layout, which the drawing thread would ask for
  SendMessageW(h, WM_TIMER, 8889, 0);
  EXPECT_EQ(list.m_scrollY, 100);
  EXPECT_GT(list.GetSelectedItems(0).size(), before);  // the rows scrolled in joined the band
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(below.x, below.y));
  SendMessageW(h, WM_TIMER, 8889, 0);  // no band any more: nothing scrolls
  EXPECT_EQ(list.m_scrollY, 100);
}

TEST_F(BaseListInputTest, AShiftClickPastARangesEndTakesTheFocusRowAsItsNextStart) {
  Fill(10);
  list.SetMultiSelectAllowed(TRUE);
  Click(1);  // the focus row
  list.m_bandFirst = 3;  // the last range, as a band leaves it
  list.m_bandLast = 5;
  Click(7, MK_SHIFT);
  EXPECT_EQ(list.GetSelectedItems(0), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(list.m_bandFirst, 1);
  Click(0, MK_SHIFT);  // before the start (1): from the row to it
  EXPECT_EQ(list.GetSelectedItems(0), (std::vector<int>{0, 1}));
}

TEST_F(BaseListInputTest, TheSkinDressesTheGroupButtonWhoseFrameFollowsTheMouse) {
  CSkinManager skins;
  ASSERT_TRUE(lists_test::LoadBuiltSkin(skins));
  EXPECT_EQ(LoadBaseListSkinImages(list, skins), 17);
  EXPECT_EQ(list.GetGroupButtonImage().nFrameCount, 4);
  list.AddGroup(L"g", L"一月");
  for (int i = 0; i < 3; ++i) {
    CString key;
    key.Format(L"r%d", i);
    list.AddToGroup(list.InsertItem(list.GetItemCount(1, 1), key, key, false, nullptr), L"g");
  }
  Layout();
  list.SetBusyIndicator(FALSE, 255);  // as the views do: it lies over the first header's button
  const RECT button = list.FindGroup(L"g")->GetButtonRect();
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  // The frame's plate (hot and pressed frames only) lies 6 pixels up and left of its middle.
  auto plate = [&] {
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
    RECT client{};
    GetClientRect(list.GetSafeHwnd(), &client);
    wwtest::Canvas canvas(client.right, client.bottom);
    list.PaintComposed(canvas.dc);
    return canvas.At(centre.x - 6, centre.y - 6) & 0xFFFFFF;
  };
  const DWORD header = plate();
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));  // enters the header
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(centre.x + 1, centre.y));
  const DWORD hot = plate();
  EXPECT_TRUE(list.FindGroup(L"g")->m_buttonHot);
  EXPECT_NE(hot, header);
  EXPECT_EQ(hot, 0xE1EBF6u);
  list.SetGroupButtonImage(TUIImageInfo{});  // the images die with the manager
  list.SetGroupButtonImage2(TUIImageInfo{});
  list.SetDefaultPicture(nullptr);
}

TEST_F(BaseListInputTest, ACellsCancelButtonIsDrawnWhereItsClickIsHeardAndTheProgressFillsItsShare) {
  // A 16 x 16 strip (normal, hot, pressed, disabled) and a track/fill strip in two colours.
  Gdiplus::Bitmap badge(4 * 16, 16, Gdiplus::PixelFormat32bppARGB), progress(2 * 20, 6, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&badge);
    const BYTE shades[4] = {40, 80, 120, 160};
    for (int f = 0; f < 4; ++f) {
      Gdiplus::SolidBrush b(Gdiplus::Color(255, shades[f], 0, 0));
      g.FillRectangle(&b, f * 16, 0, 16, 16);
    }
    Gdiplus::Graphics p(&progress);
    Gdiplus::SolidBrush track(Gdiplus::Color(255, 0, 0, 200)), fill(Gdiplus::Color(255, 0, 200, 0));
    p.FillRectangle(&track, 0, 0, 20, 6);
    p.FillRectangle(&fill, 20, 0, 20, 6);
  }
  auto info = [](Gdiplus::Bitmap* image, int frames) {
    TUIImageInfo i;
    i.pImage = image;
    i.nFrameCount = frames;
    i.nFramesPerRow = frames;
    return i;
  };
  list.SetCancelButtonImage(info(&badge, 4));
  list.SetProgressImage(info(&progress, 2));
  list.SetBusyIndicator(FALSE, 255);
  Gdiplus::Bitmap picture(200, 200, Gdiplus::PixelFormat32bppARGB);
  list.InsertItem(0, L"p", L"p", false, &picture);
  list.SetSubItemButton(0, 0, 1, true);
  list.SetItemProgress(0, 50);
  Layout();
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
  const RECT button = list.GetItem(0)->GetSubItem(0)->m_buttonRect;
  ASSERT_EQ(button.right - button.left, 16);
  RECT row{};
  list.GetItemRect(0, &row);
  // In the picture's top-right corner (the picture sits centred in the row's cell).
  EXPECT_LE(button.right, row.right);
  EXPECT_GE(button.right, row.right - 2);
  EXPECT_GE(button.top, row.top);
  EXPECT_LE(button.top, row.top + 1);

  RECT client{};
  GetClientRect(list.GetSafeHwnd(), &client);
  auto pixel = [&](int x, int y) {
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
    wwtest::Canvas canvas(client.right, client.bottom);
    list.PaintComposed(canvas.dc);
    return canvas.At(x, y) & 0xFFFFFF;
  };
  const POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  EXPECT_EQ(pixel(on.x, on.y), 0x280000u);  // frame 0
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(on.x, on.y));
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(on.x + 1, on.y));
  EXPECT_EQ(pixel(on.x, on.y), 0x500000u);  // hot: frame 1

  // The bar: a tenth of the icon high, 3 pixels in from each side, half filled.
  const int barTop = row.bottom - static_cast<int>(1.2 * (128 / 10));
  const int barWidth = (row.right - row.left) - 6;
  EXPECT_EQ(pixel(row.left + 3 + barWidth / 4, barTop + 2), 0x00C800u);
  EXPECT_EQ(pixel(row.left + 3 + barWidth * 3 / 4, barTop + 2), 0x0000C8u);

  SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  SendMessageW(list.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  Pump();
  EXPECT_EQ(Posted(WM_LIST_CELLBUTTONCLICK), 1);
}

}  // namespace
