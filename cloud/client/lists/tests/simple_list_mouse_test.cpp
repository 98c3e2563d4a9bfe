// The simple list under the mouse and keys: click selection with Shift and Ctrl, header
// sorting, divider drags, rubber bands, navigation keys, type-ahead and the double click.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "list_test_support.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui_test_support.h"
#include "win/text.h"
#include "win/testing/recording.h"

namespace {

using lists_test::EnsureApp;
using lists_test::Pump;

using win::testing::Posted;

bool ByText(const RowInfo* a, const RowInfo* b) { return a->cells[0]->sortKey < b->cells[0]->sortKey; }

// Counts the drags the list starts (the base runs none of its own).
class DragProbeList : public CSimpleListCtrl {
 public:
  int drags = 0;
  int BeginDrag(int row) override {
    ++drags;
    return CSimpleListCtrl::BeginDrag(row);
  }
};

class ListMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    recorder = lists_test::MakeRecordingParent(L"ListMouseParent", lists_test::IsListNotice, 420, 420);
    parent = recorder->hwnd;
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 400}, parent, 5));
    list.InsertColumn(1, L"名称", 200, 0);
    list.InsertColumn(2, L"大小", 100, 1);
    list.SetColumnSortKeyText(0, true);
    list.SetColumnSort(0, 1, ByText, 0);
    list.SetDisplayMode(1);
    list.SetFileViewMode(1);
    list.SetDrawEnabled(false, false, false, false);
    for (const wchar_t* name : {L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta", L"eta", L"theta"}) {
      int row = list.AddItem(list.GetItemCount(1), name, CString(L"/d/") + name, false, nullptr);
      list.SetItemText(row, 1, L"1 KB", nullptr, false);
      list.SetCellEditable(row, 0, true);
    }
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 400});  // gives every cell its text and icon rectangles
    recorder->posted.clear();
  }
  void TearDown() override {
    list.DestroyWindow();
    recorder.reset();
  }
  // A point on a row's text (x inside the name column's text).
  POINT OnText(int row) {
    RECT r;
    list.GetItemRect(row, &r);
    return POINT{r.left + 60, (r.top + r.bottom) / 2};
  }
  void Click(POINT p, WPARAM keys = 0) {
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
    SendMessageW(list, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
  }
  int Count(UINT msg) {
    Pump();
    int n = 0;
    for (auto& p : recorder->posted) n += p.message == msg;
    return n;
  }
  std::unique_ptr<win::testing::RecordingWindow> recorder;
  HWND parent = nullptr;
  DragProbeList list;
};

TEST_F(ListMouseTest, PlainShiftAndCtrlClicksSelectAsAFileBrowserDoes) {
  struct Step {
    int row;
    WPARAM keys;
    std::vector<int> selected;
  };
  const Step steps[] = {
      {1, 0, {1}},                   // plain click selects the row alone
      {4, MK_SHIFT, {1, 2, 3, 4}},   // Shift extends from the anchor
      {2, MK_SHIFT, {1, 2}},         // and shrinks back to it
      {6, MK_CONTROL, {1, 2, 6}},    // Ctrl adds a row
      {2, MK_CONTROL, {1, 6}},       // and takes one away
      {5, 0, {5}},                   // a plain click starts over
  };
  for (const Step& s : steps) {
    Click(OnText(s.row), s.keys);
    EXPECT_EQ(list.GetSelectedItems(false), s.selected) << "row " << s.row << " keys " << s.keys;
  }
  EXPECT_GE(Count(WM_LIST_SELCHANGED), 6);
  EXPECT_EQ(Count(WM_LIST_ITEMCLICK), 6);
}

TEST_F(ListMouseTest, APressRightOfTheTextSelectsOnlyAtRelease) {
  RECT r;
  list.GetItemRect(3, &r);
  POINT p{r.left + 150, (r.top + r.bottom) / 2};  // the name column, right of "delta"
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(list.GetSelectedItems(false).empty());
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{3}));
  // A click on empty space below the rows clears the selection.
  Click(POINT{100, 380});
  EXPECT_TRUE(list.GetSelectedItems(false).empty());
}

TEST_F(ListMouseTest, AHeaderClickSortsAndASecondFlipsTheDirectionWithoutASelectionChange) {
  Click(OnText(0));
  Pump();
  recorder->posted.clear();
  Click(POINT{60, 10});
  EXPECT_EQ(Count(WM_LIST_SORT_CHANGED), 1);
  EXPECT_EQ(Count(WM_LIST_SELCHANGED), 0);
  EXPECT_EQ(list.GetSortColumn(), 0);
  EXPECT_EQ(list.IsSortDescending(), 1);
  list.ResortNow();
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"zeta"));
  Click(POINT{60, 10});
  EXPECT_EQ(list.IsSortDescending(), 0);
  // A column without a compare function does not sort.
  Click(POINT{250, 10});
  EXPECT_EQ(Count(WM_LIST_SORT_CHANGED), 2);
}

TEST_F(ListMouseTest, ADividerDragResizesOnlyInsideItsZoneAndNotBelowTheMinimum) {
  RECT divider = list.GetColumnDividerRect(0);
  POINT grab{divider.right - 3, 10};
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x + 40, grab.y));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x + 60, grab.y));
  EXPECT_EQ(list.GetColumnWidth(0), 260);
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab.x - 190, grab.y));
  EXPECT_EQ(list.GetColumnWidth(0), 80);
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(grab.x - 190, grab.y));
  EXPECT_GE(Count(WM_LIST_COLUMN_RESIZED), 1);
  EXPECT_EQ(Count(WM_LIST_SORT_CHANGED), 0);  // a divider drag is no sort click
  // Outside the zone a drag changes nothing.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 10));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 10));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(90, 10));
  EXPECT_EQ(list.GetColumnWidth(0), 80);
}

TEST_F(ListMouseTest, BandsSelectWhatTheyTouchAndWithCtrlAddToTheSelection) {
  RECT r1, r3;
  list.GetItemRect(1, &r1);
  list.GetItemRect(3, &r3);
  // Plain band from the empty part right of row 1's name down to row 3.
  POINT from{r1.left + 170, r1.top + 5};
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 20, r3.top + 5));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1, 2, 3}));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 20, r1.bottom + 2));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1, 2}));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(from.x - 20, r1.bottom + 2));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1, 2}));
  // With Ctrl a band over rows 5 and 6 keeps rows 1 and 2.
  RECT r5, r6;
  list.GetItemRect(5, &r5);
  list.GetItemRect(6, &r6);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(r5.left + 170, r5.top + 5));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(r5.left + 150, r6.top + 5));
  SendMessageW(list, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(r5.left + 150, r6.top + 5));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1, 2, 5, 6}));
}

// A drag takes the button's release: the press's capture ends with the drag, or every
// later click anywhere came to the list.
TEST_F(ListMouseTest, ADragOfARowReleasesTheMouseThePressCaptured) {
  const POINT p = OnText(2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(GetCapture(), list.GetSafeHwnd());
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 10, p.y + 10));
  ASSERT_TRUE(lists_test::PumpUntil([&] { return list.drags > 0; }));  // the move posted the drag's start
  EXPECT_EQ(list.drags, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  // A release the drag left over changes nothing; the next click selects where it is made.
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 10, p.y + 10));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{2}));
  Click(OnText(5));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{5}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListMouseTest, NavigationKeysMoveTheSelectionAndRefuseToLeaveTheList) {
  MSG msg{list, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_TRUE(list.PreTranslateMessage(&msg));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{0}));
  msg.wParam = VK_END;
  list.PreTranslateMessage(&msg);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{7}));
  msg.wParam = VK_DOWN;
  list.PreTranslateMessage(&msg);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{7}));
  msg.wParam = VK_UP;
  list.PreTranslateMessage(&msg);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{6}));
  msg.wParam = VK_RETURN;
  EXPECT_TRUE(list.PreTranslateMessage(&msg));
  EXPECT_EQ(Count(WM_LIST_ITEM_OPEN), 1);
  for (auto& posted : recorder->posted) {
    if (posted.message == WM_LIST_ITEM_OPEN) {
      EXPECT_EQ(posted.wParam, 1u);
    }
  }
}

// Another thread re-sorts and renumbers the rows while keys move the selection: the row
// a key picks must be the one it selects, not whichever row took its index meanwhile.
TEST_F(ListMouseTest, KeysSelectTheNeighbourTheyPickedWhileAnotherThreadRenumbersTheRows) {
  // By name delta's neighbours are beta and epsilon both ways; the index of either in
  // one order names eta or theta in the other.
  list.SortItem(0, false);
  std::atomic<bool> stop{false};
  std::thread resorter([&] {
    for (bool descending = true; !stop.load(); descending = !descending) list.SortItem(0, descending);
  });
  const auto selectedKey = [&] {
    list.LockItems();
    const std::vector<int> selected = list.GetSelectedItems(false);
    const CString key = selected.size() == 1 ? list.GetItem(selected[0])->key : CString(L"(none)");
    list.UnlockItems();
    return key;
  };
  for (int i = 0; i < 20000; ++i) {
    list.SelectItemByKey(L"/d/delta");
    MSG msg{list, WM_KEYDOWN, static_cast<WPARAM>(i % 2 == 0 ? VK_RIGHT : VK_LEFT), 0, 0, {}};
    EXPECT_TRUE(list.PreTranslateMessage(&msg));
    const CString key = selectedKey();
    if (key != L"/d/beta" && key != L"/d/epsilon") {
      ADD_FAILURE() << "press " << i << " selected " << win::WideToUtf8(key.GetString());
      break;
    }
    if (i % 500 == 0) Pump();  // the selection notices
  }
  stop = true;
  resorter.join();
}

TEST_F(ListMouseTest, TypeAheadFindsTheNextRowBeginningWithWhatWasTyped) {
  SendMessageW(list, WM_CHAR, L'E', 0);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{4}));  // epsilon
  SendMessageW(list, WM_CHAR, L't', 0);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{6}));  // eta
  EXPECT_EQ(list.GetTypeAheadText(), CString(L"Et"));
  SendMessageW(list, WM_TIMER, 8888, 0);
  EXPECT_TRUE(list.GetTypeAheadText().IsEmpty());
  SendMessageW(list, WM_CHAR, L'?', 0);  // nothing begins with it: the selection stays
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{6}));
}

TEST_F(ListMouseTest, ADoubleClickOpensTheRowAndCtrlRightClickChangesNothing) {
  POINT p = OnText(2);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(Count(WM_LIST_ITEM_OPEN), 1);
  for (auto& posted : recorder->posted) {
    if (posted.message != WM_LIST_ITEM_OPEN) continue;
    EXPECT_EQ(posted.wParam, 2u);
    EXPECT_EQ(posted.lParam, 2);
  }
  recorder->posted.clear();
  SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, MAKELPARAM(p.x, p.y));
  SendMessageW(list, WM_RBUTTONUP, MK_CONTROL, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(Count(WM_LIST_RCLICK), 1);
  for (auto& p : recorder->posted) {
    if (p.message == WM_LIST_RCLICK) {
      EXPECT_EQ(p.lParam, 1);  // other notifications may follow it
    }
  }
  EXPECT_TRUE(list.GetSelectedItems(false).empty());
  // A plain right press on a row's text selects it and reports the row.
  SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{2}));
}

// An open names the row the user picked, found again by its key when the view takes the
// message: rows that sort ahead of it, a re-sort, a rename or the rows listed again move it;
// a removal takes it away, and then nothing opens, not the row now at its index.
TEST_F(ListMouseTest, AnOpenNamesTheRowPickedThoughTheRowsChangedBeforeTheViewTookIt) {
  const std::vector<const wchar_t*> names = {L"alpha", L"beta", L"gamma", L"delta",
                                             L"epsilon", L"zeta", L"eta", L"theta"};
  auto refill = [&](bool reversed) {
    list.DeleteAllItems();
    for (size_t i = 0; i < names.size(); ++i) {
      const wchar_t* name = names[reversed ? names.size() - 1 - i : i];
      list.AddItem(list.GetItemCount(1), name, CString(L"/d/") + name, false, nullptr);
    }
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
    const wchar_t* opened;  // the key the open names then; null: none
  };
  const Change changes[] = {
      {"a row added sorts ahead",
       [&] {
         list.AddItem(list.GetItemCount(1), L"aardvark", L"/d/aardvark", false, nullptr);
         list.SortItem(0, false);
       },
       L"/d/gamma"},
      {"the order turned round", [&] { list.SortItem(0, true); }, L"/d/gamma"},
      {"the row renamed",
       [&] {
         ASSERT_TRUE(list.ChangeItemKey(L"/d/gamma", L"/d/gamma.txt"));
         list.SortItem(0, true);
       },
       L"/d/gamma.txt"},
      {"the rows listed again", [&] { refill(true); }, L"/d/gamma"},
      {"the row removed", [&] { list.RemoveItem(list.FindItem(L"/d/gamma")); }, nullptr},
  };
  struct Gesture {
    const char* what;
    WPARAM how;
    std::function<void(POINT)> make;
  };
  const Gesture gestures[] = {
      {"double click", 2,
       [&](POINT p) {
         Click(p);
         SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
         SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
       }},
      {"Enter", 1,
       [&](POINT p) {
         Click(p);
         PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
       }},
  };
  for (const Gesture& gesture : gestures) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(gesture.what) + ", " + change.what);
      refill(false);
      list.Layout(0, -1);
      list.Draw(RECT{0, 0, 400, 400});
      recorder->posted.clear();
      gesture.make(OnText(2));  // gamma
      ASSERT_EQ(Count(WM_LIST_ITEM_OPEN), 1);
      const Posted open = *std::find_if(recorder->posted.begin(), recorder->posted.end(),
                                        [](const Posted& p) { return p.message == WM_LIST_ITEM_OPEN; });
      EXPECT_EQ(open.wParam, gesture.how);
      EXPECT_EQ(open.lParam, 2);  // the row's index when it was picked
      ASSERT_NO_FATAL_FAILURE(change.apply());
      CListItemsLock hold(list);
      const int row = list.TakeOpenedRow(open.wParam, open.lParam);
      if (change.opened == nullptr) {
        EXPECT_EQ(row, -1) << "opened " << win::WideToUtf8(list.GetItemKey(row).GetString());
      } else {
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.GetItemKey(row), CString(change.opened));
      }
      EXPECT_EQ(list.TakeOpenedRow(open.wParam, open.lParam), 2) << "taken twice: the second names the index";
    }
  }
}

// Two opens on their way at once are each resolved to their own row; a message the list did
// not post (a caller's) names the row at its index, and nothing past the end.
TEST_F(ListMouseTest, OpensOnTheirWayTogetherKeepTheirRowsAndOthersNameTheRowAtTheirIndex) {
  const POINT gamma = OnText(2);
  Click(gamma);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(gamma.x, gamma.y));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(gamma.x, gamma.y));
  Click(OnText(5));  // zeta
  PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(Count(WM_LIST_ITEM_OPEN), 2);
  list.SortItem(0, false);  // alpha beta delta epsilon eta gamma theta zeta
  CListItemsLock hold(list);
  EXPECT_EQ(list.GetItemKey(list.TakeOpenedRow(2, 2)), CString(L"/d/gamma"));
  EXPECT_EQ(list.GetItemKey(list.TakeOpenedRow(1, 5)), CString(L"/d/zeta"));
  EXPECT_EQ(list.TakeOpenedRow(2, 2), 2);  // delta now: nothing was posted for it
  EXPECT_EQ(list.TakeOpenedRow(2, 8), -1);
  EXPECT_EQ(list.TakeOpenedRow(2, -1), -1);
}

TEST_F(ListMouseTest, TakingTheFocusTellsTheViewAndShowsTheSelectionFocused) {
  list.SetFocused(0);
  EXPECT_EQ(list.IsFocused(), 0);
  SendMessageW(list, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(list.IsFocused(), 1);
  EXPECT_EQ(Count(WM_LIST_SETFOCUS), 1);
}

TEST_F(ListMouseTest, AReleaseOnTheOpaqueCornerTellsTheParentOnceAndClearsTheCorner) {
  // Still fading in (alpha 150): no click of the corner.
  list.ShowCornerAnimation(true, 150);
  Click(POINT{390, 10});
  EXPECT_EQ(Count(WM_LIST_BUSYCLICK), 0);
  list.ShowCornerAnimation(true, 255);
  Click(POINT{390, 10});
  ASSERT_EQ(Count(WM_LIST_BUSYCLICK), 1);
  for (const Posted& p : recorder->posted)
    if (p.message == WM_LIST_BUSYCLICK) EXPECT_EQ(p.wParam, 0u);
  Click(POINT{390, 10});
  EXPECT_EQ(Count(WM_LIST_BUSYCLICK), 1) << "the corner went with the first click";
  // Off the corner, nothing.
  list.ShowCornerAnimation(true, 255);
  Click(POINT{300, 10});
  EXPECT_EQ(Count(WM_LIST_BUSYCLICK), 1);
}

TEST_F(ListMouseTest, TheCornerBadgeHidesTheRowsBelowItFromTheHitTestAndItsClickEndsIt) {
  // A list narrower than its columns: the badge's 50 by 50 square lies over the first row.
  MoveWindow(list, 0, 0, 320, 400, TRUE);
  Pump();
  list.Layout(0, -1);
  RECT first;
  list.GetItemRect(0, &first);
  const POINT under{290, first.top + 2};
  ASSERT_LT(under.y, 50);
  ASSERT_EQ(list.HitTest(under, nullptr), 0) << "the first row reaches under the corner";
  list.ShowCornerAnimation(true, 255);
  EXPECT_EQ(list.HitTest(under, nullptr), -1);
  Click(under);
  EXPECT_TRUE(list.GetSelectedItems(false).empty()) << "the click on the badge selected the row below";
  ASSERT_EQ(Count(WM_LIST_BUSYCLICK), 1);
  // The badge is gone for good: the row is hit again, also after the list is sized anew.
  EXPECT_EQ(list.HitTest(under, nullptr), 0);
  MoveWindow(list, 0, 0, 330, 400, TRUE);
  Pump();
  EXPECT_EQ(list.HitTest(under, nullptr), 0);
}
// A click on a row's cancel badge names the row clicked when its message is handled, though
// rows moved meanwhile (the engine's updates remove and add rows all the time): the cancel
// used to reach the row that had come to the clicked index.
TEST_F(ListMouseTest, ABadgeClickNamesTheRowClickedWhereverItMovedBeforeItWasHandled) {
  Gdiplus::Bitmap picture(48, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Bitmap badge(16, 16, Gdiplus::PixelFormat32bppARGB);
  TUIImageInfo badgeImage;
  badgeImage.pImage = &badge;
  list.SetItemCancelButtonImage(badgeImage);
  list.SetDisplayMode(0);
  list.SetIconSize(48, 48);
  for (int row = 0; row < list.GetItemCount(1); ++row) {
    list.SetSubItemImage(row, 0, &picture, false);
    list.SetCellBadge(row, 0, 1, true);
  }
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the row went" : "a row ahead of it went");
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 400});
    const int clicked = list.FindItem(L"/d/gamma");
    const RECT at = list.GetCell(clicked, 0)->badgeRect;
    ASSERT_LT(at.left, at.right);
    recorder->posted.clear();
    ASSERT_TRUE(ClickThroughTheWindow(list.GetSafeHwnd(), (at.left + at.right) / 2, (at.top + at.bottom) / 2));
    Posted click{};
    ASSERT_TRUE(win::testing::TakeFirst(recorder->posted, WM_LIST_CELLBUTTONCLICK, &click));
    EXPECT_EQ(click.lParam, clicked);
    list.RemoveItem(list.FindItem(gone ? L"/d/gamma" : L"/d/alpha"));
    EXPECT_EQ(list.TakeBadgeRow(click.lParam), gone ? -1 : list.FindItem(L"/d/gamma"));
  }
}

}  // namespace
