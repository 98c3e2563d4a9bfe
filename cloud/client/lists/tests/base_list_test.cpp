// The thumbnail list: row order of insertions, unique keys, cells, the two layouts with
// the floating group header, scrolling limits and what is posted to the parent.
#include <gtest/gtest.h>

#include <vector>

#include "com/oleauto.h"
#include "list_test_support.h"
#include "lists/base_list.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;
using lists_test::PumpUntil;

std::vector<UINT> g_posted;
std::vector<CString> g_titleKeys;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LIST_SELCHANGED || m == WM_LIST_INVIEWCHANGED) g_posted.push_back(m);
  if (m == WM_LIST_GROUPTITLECLICK) {
    const auto key = TakeListGroupKey(w);
    g_titleKeys.emplace_back(key ? key->key : CString(L"(nothing handed)"));
  }
  return DefWindowProcW(h, m, w, l);
}

// Reaches the list's layout state (the base keeps it protected for its subclasses).
class ProbeList : public CBaseListCtrl {
 public:
  using CBaseListCtrl::m_focusRow;
  using CBaseListCtrl::m_groupHeaderHeight;
  using CBaseListCtrl::m_listLock;
  using CBaseListCtrl::m_scrollY;
  using CBaseListCtrl::m_viewHeight;
};

class BaseListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_posted.clear();
    g_titleKeys.clear();
    list.InsertColumn(1, L"名称", 120, 0);
    list.InsertColumn(2, L"大小", 60, 0);
  }
  void TearDown() override {
    if (list.GetSafeHwnd()) list.DestroyWindow();
    if (parent) DestroyWindow(parent);
  }
  // A window whose item area is 700 pixels wide (the bar's width is kept free).
  void MakeWindow(int height = 400) {
    parent = MakeParent(L"BaseListTestParent", ParentProc, 800, 600);
    list.SetScrollBarSize(17, 18);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 717, height}, parent, 7));
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
  }
  void Fill(int count, const wchar_t* prefix = L"p") {
    for (int i = 0; i < count; ++i) {
      CString key;
      key.Format(L"%s%05d", prefix, i);
      list.InsertItem(list.GetItemCount(1, 1), key, key, false, nullptr);
    }
  }
  void Layout() { SendMessageW(list.GetSafeHwnd(), WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1)); }

  HWND parent = nullptr;
  ProbeList list;
};

TEST_F(BaseListTest, InsertItemsPutsNewRowsFirstInRecordOrderAndRenumbersTheOld) {
  list.InsertItem(0, L"old a", L"OldA", false, nullptr);
  list.InsertItem(1, L"old b", L"OldB", false, nullptr);
  std::vector<ItemInsertInfo> records{{L"n0", L"N0", false, nullptr}, {L"n1", L"N1", true, nullptr},
                                      {L"n2", L"N2", false, nullptr}};
  EXPECT_EQ(list.InsertItems(records), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(records[1].key, CString(L"n1"));  // lower-cased in place
  const wchar_t* expected[] = {L"n0", L"n1", L"n2", L"old a", L"old b"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list.GetCellText(i, 0), CString(expected[i])) << i;
    EXPECT_EQ(list.GetItem(i)->m_index, i);
  }
  EXPECT_EQ(list.FindItem(L"OLDB"), 4);
  EXPECT_EQ(list.GetLastSelectedRow(), 1);
  std::vector<ItemInsertInfo> none;
  EXPECT_TRUE(list.InsertItems(none).empty());
}

TEST_F(BaseListTest, InsertItemAtMinusOneGoesFirstAndTheFocusFollows) {
  Fill(3);
  list.m_focusRow = 2;
  EXPECT_EQ(list.InsertItem(-1, L"top", L"top", false, nullptr), 0);
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"top"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItem(i)->m_index, i);
  EXPECT_EQ(list.m_focusRow, 3);
}

// A second row under a held key used to stay outside the key map: every loop counts rows
// by the map, so it was never counted, drawn or freed.
TEST_F(BaseListTest, KeysStayUniqueInEveryLetterCase) {
  EXPECT_EQ(list.InsertItem(0, L"a", L"Photo.JPG", false, nullptr), 0);
  EXPECT_EQ(list.InsertItem(1, L"b", L"photo.jpg", false, nullptr), -1);
  EXPECT_EQ(list.GetItemCount(1, 1), 1);
  EXPECT_EQ(list.FindItem(L"PHOTO.jpg"), 0);

  std::vector<ItemInsertInfo> records{
      {L"c", L"PHOTO.JPG", false, nullptr}, {L"d", L"new", false, nullptr}, {L"e", L"NEW", false, nullptr}};
  EXPECT_EQ(list.InsertItems(records), (std::vector<int>{-1, 0, -1}));
  EXPECT_EQ(list.GetItemCount(1, 1), 2);
  EXPECT_EQ(list.FindItem(L"photo.jpg"), 1);

  EXPECT_FALSE(list.ChangeItemKey(L"New", L"Photo.jpg"));  // another row holds it
  EXPECT_EQ(list.FindItem(L"new"), 0);
  EXPECT_TRUE(list.ChangeItemKey(L"PHOTO.jpg", L"Renamed.JPG"));
  EXPECT_EQ(list.FindItem(L"renamed.jpg"), 1);
  EXPECT_EQ(list.GetItem(1)->m_key, CString(L"renamed.jpg"));
  EXPECT_EQ(list.FindItem(L"photo.jpg"), -1);
  EXPECT_FALSE(list.ChangeItemKey(L"missing", L"x"));
}

TEST_F(BaseListTest, SetCellNeverDeselectsAndANullImageKeepsTheCellsImage) {
  Gdiplus::Bitmap image(40, 20);
  Fill(2);
  list.SetCell(0, 0, L"caption", &image, true);
  ASSERT_TRUE(list.GetItem(0)->IsSelected());
  list.SetCell(0, 0, L"caption", nullptr, false);
  EXPECT_TRUE(list.GetItem(0)->IsSelected());
  EXPECT_EQ(list.GetCellImage(0, 0), &image);
  EXPECT_EQ(list.GetItemText(0), CString());  // the second text, not the caption
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"caption"));
  EXPECT_EQ(list.SetCellImageByKey(L"missing", 0, &image, 1, false), 0);
  EXPECT_EQ(list.SetCellImage(1, 0, &image, 1, false), 1);
  EXPECT_EQ(list.GetItem(1)->m_imageWidth, 40);
  EXPECT_EQ(list.GetItem(1)->m_imageHeight, 20);
  list.SetItemEnabled(1, false);
  list.SetCell(1, 1, L"x", nullptr, true);
  EXPECT_FALSE(list.GetItem(1)->IsSelected());  // a disabled row cannot become selected
  list.DeleteAllItems();
  EXPECT_EQ(list.SetCellImageByKey(L"p00000", 0, &image, 1, false), 1);  // empty list: nothing to do
}

TEST(BaseListFit, FitImageRectScalesDownAndCentres) {
  CBaseListCtrl list;
  struct Case {
    int w, h;
    RECT expected;
  } cases[] = {
      {0, 50, RECT{0, 0, 128, 128}},      // no size: the rectangle itself
      {64, 32, RECT{32, 48, 96, 80}},     // fits: own size, centred
      {256, 256, RECT{0, 0, 128, 128}},   // square
      {400, 200, RECT{0, 32, 128, 96}},   // wide: full width
      {100, 300, RECT{43, 0, 85, 128}},   // tall: full height, width 128/3 truncated
  };
  for (const Case& c : cases) {
    const RECT r = list.FitImageRect(RECT{0, 0, 128, 128}, c.w, c.h);
    EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
  }
}

TEST_F(BaseListTest, SevenHundredPixelsGiveFiveColumnsWithTenPixelGaps) {
  MakeWindow();
  Fill(12);
  Layout();
  ASSERT_EQ(list.GetItemArea().right - list.GetItemArea().left, 700);
  EXPECT_EQ(list.GetColumnsPerRow(), 5);
  EXPECT_EQ(list.GetHorizontalGap(), 10);
  struct Case {
    int row, left, top;
  } cases[] = {{0, 0, 0}, {1, 140, 0}, {4, 560, 0}, {5, 0, 135}, {11, 140, 270}};
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(list.GetItemRect(c.row, &r));
    EXPECT_EQ(r.left, c.left) << c.row;
    EXPECT_EQ(r.top, c.top) << c.row;
    EXPECT_EQ(r.right - r.left, 130) << c.row;
    EXPECT_EQ(r.bottom - r.top, 130) << c.row;
  }
  // A hidden row takes no cell and counts as hidden.
  list.SetItemShown(1, false);
  Layout();
  RECT r{};
  list.GetItemRect(2, &r);
  EXPECT_EQ(r.left, 140);
  list.GetItemRect(1, &r);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(list.GetHiddenCount(), 1);
}

TEST_F(BaseListTest, DeletingRowsUntilTheContentFitsBringsTheViewToTheTop) {
  MakeWindow(300);
  Fill(40);  // 8 lines of 135
  Layout();
  list.ScrollVertBy(100000);
  Layout();
  EXPECT_EQ(list.m_scrollY, list.GetContentHeight() - list.m_viewHeight);
  while (list.GetItemCount(1, 1) > 12) list.DeleteItem(0);  // 3 lines: 405 > 300, range shrinks
  Layout();
  EXPECT_EQ(list.m_scrollY, list.GetContentHeight() - list.m_viewHeight);
  RECT last{};
  list.GetItemRect(11, &last);
  EXPECT_EQ(last.bottom, 300 - 5);  // laid out again at the clamped position
  while (list.GetItemCount(1, 1) > 3) list.DeleteItem(0);
  Layout();
  EXPECT_EQ(list.m_scrollY, 0);
  list.ScrollVertBy(50);
  EXPECT_EQ(list.m_scrollY, 0);
}

TEST_F(BaseListTest, DeletingASelectedRowTellsTheParentAndAnUnselectedOneDoesNot) {
  MakeWindow();
  Fill(3);
  list.SetCell(1, 0, L"p00001", nullptr, true);
  Pump();
  g_posted.clear();
  list.DeleteItem(0);
  Pump();
  EXPECT_EQ(std::count(g_posted.begin(), g_posted.end(), WM_LIST_SELCHANGED), 0);
  list.DeleteItem(0);
  Pump();
  EXPECT_EQ(std::count(g_posted.begin(), g_posted.end(), WM_LIST_SELCHANGED), 1);
  EXPECT_EQ(list.DeleteItem(5), 0);
}

TEST_F(BaseListTest, VisibleKeysTakeTheViewAndAtMostLookaheadPlusOneRowsBelow) {
  MakeWindow(400);  // 3 lines in view (the third cut), the next screenful below
  Fill(60);
  Layout();
  std::vector<CString> keys;
  list.GetVisibleItemKeys(&keys, 2, TRUE);
  ASSERT_EQ(keys.size(), 15u + 3u);  // lines 0-2 in view; row 15 onwards, three of them
  EXPECT_EQ(keys.front(), CString(L"p00000"));
  EXPECT_EQ(keys.back(), CString(L"p00017"));
  keys.clear();
  list.GetNearbyItemKeys(&keys);  // down to 800: lines 0..5
  EXPECT_EQ(keys.size(), 30u);
}

TEST_F(BaseListTest, PlaceholderKeepsItsFirstTextAndSubTextIgnoresCase) {
  MakeWindow();
  Fill(2);
  list.ShowPlaceholderRow(TRUE, L"上传");
  list.ShowPlaceholderRow(TRUE, L"other");
  Layout();
  int row = -1;
  CBaseListItem* hit = list.HitTest(POINT{140 * 2 + 5, 5}, &row, nullptr);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->m_kind, kRecordPlaceholder);
  EXPECT_EQ(row, 99998);
  EXPECT_EQ(static_cast<CBaseListRow*>(hit)->m_subItems[0]->m_text, CString(L"上传"));
  list.ShowPlaceholderRow(FALSE, L"");
  Layout();
  EXPECT_EQ(list.HitTest(POINT{140 * 2 + 5, 5}, &row, nullptr), nullptr);

  list.SetItemSubText(0, L"7图片");
  list.SetItemSubText(0, L"7圖片");
  EXPECT_EQ(list.GetItemSubText(0), CString(L"7圖片"));
  list.SetItemSubText(0, L"ABC");
  list.SetItemSubText(0, L"abc");
  EXPECT_EQ(list.GetItemSubText(0), CString(L"ABC"));
}

// A cache of four cells: slot 0 for the default picture, 1 to 3 for the rows.
class SmallCacheList : public CBaseListCtrl {
 public:
  void CreateThumbnailCache() override { MakeThumbnailCache(SIZE{m_iconWidth * 4, m_iconHeight}); }
};

// A row whose picture changed used to keep its old slot's map entry: when that slot was
// reused, the row lost the slot it had been given since.
TEST(BaseListCache, SlotsAreReusedInTurnAndAFreedSlotEvictsNobody) {
  EnsureApp();
  HWND parent = MakeParent(L"BaseListCacheParent", ParentProc, 800, 600);
  SmallCacheList list;
  list.SetScrollBarSize(17, 18);
  list.InsertColumn(1, L"名称", 120, 0);
  ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 717, 400}, parent, 3));
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  Gdiplus::Bitmap a(300, 200), b(200, 300), c(64, 64);
  auto draw = [&] {
    SendMessageW(list.GetSafeHwnd(), WM_LIST_LAYOUT, 0, -1);
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
  };
  list.InsertItem(0, L"r0", L"r0", false, &a);
  list.InsertItem(1, L"r1", L"r1", false, &b);
  draw();
  EXPECT_EQ(list.GetCacheSlot(0), 1);
  EXPECT_EQ(list.GetCacheSlot(1), 2);
  list.SetCellImage(0, 0, &c, 1, false);  // frees slot 1
  EXPECT_EQ(list.GetCacheSlot(0), -1);
  draw();
  EXPECT_EQ(list.GetCacheSlot(0), 3);
  list.InsertItem(2, L"r2", L"r2", false, &a);
  draw();  // the cache wraps to slot 1, which nobody holds any more
  EXPECT_EQ(list.GetCacheSlot(2), 1);
  EXPECT_EQ(list.GetCacheSlot(0), 3);
  EXPECT_EQ(list.GetCacheSlot(1), 2);
  list.InsertItem(3, L"r3", L"r3", false, &b);
  draw();  // slot 2 is taken from r1, which is cached again when it is drawn next
  EXPECT_EQ(list.GetCacheSlot(3), 2);
  EXPECT_EQ(list.GetCacheSlot(1), -1);
  EXPECT_EQ(list.GetCacheSlot(0), 3);
  list.DeleteItem(3);  // its slot is freed with it
  draw();
  list.DestroyWindow();
  DestroyWindow(parent);
}

TEST_F(BaseListTest, LongNamesNullPicturesAndAGoneWindowAreTakenInStride) {
  MakeWindow();
  list.SetShowLabels(true);
  const CString longName(std::wstring(300, L'长').c_str());
  list.InsertItem(0, longName, L"long", false, nullptr);
  list.InsertItem(1, L"short", L"short", false, nullptr);
  list.SetCellImage(1, 0, nullptr, 1, true);
  Layout();
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
  RECT longRect{}, shortRect{};
  list.GetItemRect(0, &longRect);
  list.GetItemRect(1, &shortRect);
  // The caption stops at four lines; the line takes the taller row's height.
  EXPECT_GT(longRect.bottom - longRect.top, shortRect.bottom - shortRect.top);
  EXPECT_LT(longRect.bottom - longRect.top, 128 + 5 + 4 * 40);

  list.DestroyWindow();
  // Calls from a view that outlived the window change the model and paint nothing.
  EXPECT_EQ(list.InsertItem(0, L"late", L"late", true, nullptr), 0);
  list.SetItemShown(0, false);
  list.ScrollIntoView(0);
  list.SelectItem(0, TRUE, FALSE);
  list.SetSortColumn(0, FALSE);
  EXPECT_EQ(list.FindItem(L"late"), 0);
}

class BaseListGroupTest : public BaseListTest {
 protected:
  // Groups g0..g(n-1) of perGroup rows each, in order.
  void FillGroups(int groups, int perGroup) {
    for (int g = 0; g < groups; ++g) {
      CString key;
      key.Format(L"g%d", g);
      list.AddGroup(key, CString(L"Group ") + key);
      for (int i = 0; i < perGroup; ++i) {
        CString row;
        row.Format(L"%s-%03d", key.GetString(), i);
        const int index = list.InsertItem(list.GetItemCount(1, 1), row, row, false, nullptr);
        list.AddToGroup(index, key);
      }
    }
  }
};

TEST_F(BaseListGroupTest, AHeaderFloatsAtTheTopUntilItsGroupEndsAndCoversRowsUnderIt) {
  MakeWindow(400);
  FillGroups(3, 15);  // 5 columns of 128 + gaps: 3 lines of 133 per group
  Layout();
  CBaseListGroup* first = list.FindGroup(L"g0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_headerRect.top, 0);
  EXPECT_EQ(first->m_headerRect.bottom, 40);
  RECT r{};
  list.GetItemRect(0, &r);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom - r.top, 128);

  list.ScrollVertBy(150);
  Layout();
  EXPECT_EQ(first->m_rect.top, -150);
  EXPECT_EQ(first->m_headerRect.top, 0);  // floats
  list.GetItemRect(0, &r);  // line 0 ends at -150 + 40 + 128 = 18: under the header
  EXPECT_EQ(list.GetItem(0)->m_inView, 0);
  list.GetItemRect(5, &r);  // line 1: 173 - 150 = 23 .. 151
  EXPECT_EQ(list.GetItem(5)->m_inView, 1);

  // Near the group's end the next header pushes it up.
  const int groupEnd = first->m_rect.bottom + list.m_scrollY;  // content position of the end
  list.ScrollVertBy(groupEnd - 20 - list.m_scrollY);
  Layout();
  EXPECT_EQ(first->m_headerRect.bottom, first->m_rect.bottom);
  EXPECT_EQ(first->m_headerRect.top, first->m_rect.bottom - 40);
  EXPECT_LT(first->m_headerRect.top, 0);
}

// A scroll step keeps the rows' places and measures only the captions that come near
// the view; a caption measured taller moves everything below it. Whatever the steps,
// each row ends where a full layout at the same position puts it.
TEST_F(BaseListGroupTest, ScrollStepsPlaceRowsAsAFullLayoutDoes) {
  MakeWindow(400);
  list.SetShowLabels(true);
  FillGroups(12, 23);
  // Every seventh caption wraps over several lines.
  for (int i = 0; i < list.GetItemCount(1, 1); i += 7)
    list.SetCell(i, 0, L"a caption long enough to wrap over three or four lines of the cell", nullptr, false);
  Layout();
  const int contentBefore = list.GetContentHeight();
  for (int step = 0; step < 60; ++step) {
    list.ScrollVertBy(step < 40 ? 97 : -61);
    Layout();
  }
  EXPECT_GT(list.GetContentHeight(), contentBefore);  // measured captions grew their lines
  const int n = list.GetItemCount(1, 1);
  std::vector<RECT> stepped(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) list.GetItemRect(i, &stepped[static_cast<size_t>(i)]);
  std::vector<RECT> headers;
  for (int g = 0; g < 12; ++g) {
    CString key;
    key.Format(L"g%d", g);
    headers.push_back(list.FindGroup(key)->m_headerRect);
  }
  const int content = list.GetContentHeight();
  int inView = 0;
  for (int i = 0; i < n; ++i) inView += list.GetItem(i)->m_inView;

  list.RequestRedraw(true, false, -1);  // every row placed again
  Layout();
  EXPECT_EQ(list.GetContentHeight(), content);
  int inViewAfter = 0;
  for (int i = 0; i < n; ++i) {
    RECT full{};
    list.GetItemRect(i, &full);
    EXPECT_TRUE(EqualRect(&full, &stepped[static_cast<size_t>(i)])) << "row " << i << ": " << full.top << " vs "
                                                                    << stepped[static_cast<size_t>(i)].top;
    inViewAfter += list.GetItem(i)->m_inView;
  }
  EXPECT_EQ(inViewAfter, inView);
  EXPECT_GT(inView, 0);
  for (int g = 0; g < 12; ++g) {
    CString key;
    key.Format(L"g%d", g);
    EXPECT_TRUE(EqualRect(&list.FindGroup(key)->m_headerRect, &headers[static_cast<size_t>(g)])) << g;
  }
}

TEST_F(BaseListGroupTest, GroupStatesComeBackAfterAReloadAndFullyOpenGroupsGrowToTheNextStep) {
  struct Case {
    int savedShown, savedTotal, shownNow, totalNow, restored;
  } cases[] = {
      {1, 10, 3, 10, 2},   // at most the default: the default when the group shows that many now
      {1, 10, 1, 10, 1},   // else as saved
      {7, 7, 2, 12, 10},   // all shown: up to the next step (2 + 4k)
      {7, 7, 2, 8, 8},     // never past the rows the group has
      {6, 6, 2, 12, 6},    // already on a step
      {5, 9, 2, 12, 5},    // not all shown: as saved
  };
  std::vector<CBaseListGroup*> groups;
  for (size_t i = 0; i < std::size(cases); ++i) {
    CString key;
    key.Format(L"g%d", static_cast<int>(i));
    CBaseListGroup* group = list.AddGroup(key, key);
    group->m_shownCount = cases[i].savedShown;
    group->m_totalCount = cases[i].savedTotal;
    group->m_expanded = static_cast<BYTE>(i % 2);
    groups.push_back(group);
  }
  list.SaveGroupStates();
  for (size_t i = 0; i < std::size(cases); ++i) {
    groups[i]->m_shownCount = cases[i].shownNow;
    groups[i]->m_totalCount = cases[i].totalNow;
    groups[i]->m_expanded = static_cast<BYTE>(1 - i % 2);
  }
  list.AddGroup(L"new", L"new")->m_shownCount = 3;  // nothing saved under its key
  list.RestoreGroupStates();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(groups[i]->m_shownCount, cases[i].restored) << i;
    EXPECT_EQ(groups[i]->m_expanded, i % 2) << i;
  }
  EXPECT_EQ(list.FindGroup(L"new")->m_shownCount, 3);
}

TEST_F(BaseListGroupTest, TheEmptyStateShowsAndModeOneLaysOutNoRows) {
  MakeWindow(400);
  Fill(3);
  Layout();
  EXPECT_EQ(list.GetContentHeight(), 128 + 2 + 5);  // one line and the gap after it
  list.SetDrawEnabled(FALSE, FALSE, FALSE);
  list.ShowEmptyText(1, L"空", FALSE);
  Layout();
  EXPECT_EQ(list.GetContentHeight(), 5);  // no rows placed
  RECT r{};
  list.GetItemRect(0, &r);
  EXPECT_TRUE(IsRectEmpty(&r) || r.left < 0);
  list.ShowEmptyText(0, L"", FALSE);
  Layout();
  EXPECT_EQ(list.GetContentHeight(), 128 + 2 + 5);
}

TEST_F(BaseListGroupTest, RowsFillTheirCellInTheLineAndPicturesSitCentredWithoutCaptions) {
  MakeWindow(400);
  Gdiplus::Bitmap wide(200, 100), tall(100, 200);
  list.AddGroup(L"g", L"g");
  list.AddToGroup(list.InsertItem(0, L"w", L"w", false, &wide), L"g");
  list.AddToGroup(list.InsertItem(1, L"t", L"t", false, &tall), L"g");
  Layout();
  RECT w{}, t{};
  list.GetItemRect(0, &w);
  list.GetItemRect(1, &t);
  EXPECT_EQ(t.top, 40);                  // the line is as high as the tall picture: 128
  EXPECT_EQ(t.right - t.left, 64);       // 100 x 200 fitted into 128 x 128, centred
  EXPECT_EQ(w.bottom - w.top, 64);       // 200 x 100 fitted: 128 x 64
  EXPECT_EQ(w.top, 40 + (128 - 64) / 2);  // centred in the line
  // With captions every row takes the whole cell of its line.
  list.SetShowLabels(true);
  list.SetCell(0, 0, L"a caption long enough to wrap over three or four lines of the cell", nullptr, false);
  Layout();
  list.GetItemRect(0, &w);
  list.GetItemRect(1, &t);
  EXPECT_EQ(w.top, t.top);
  EXPECT_EQ(w.bottom, t.bottom);
  EXPECT_GT(t.bottom - t.top, 128 + 22 + 5);  // the long caption's height
}

TEST_F(BaseListGroupTest, GroupsWithEveryRowHiddenOrCollapsedAreLeftOut) {
  MakeWindow(400);
  FillGroups(3, 4);
  for (int i = 4; i < 8; ++i) list.SetItemShown(i, false);
  CBaseListGroup* third = list.FindGroup(L"g2");
  third->m_expanded = 0;
  Layout();
  CBaseListGroup* second = list.FindGroup(L"g1");
  EXPECT_EQ(second->m_shown, 0);
  EXPECT_EQ(second->m_headerRect.top, -1);
  EXPECT_EQ(second->GetShownCount(0), 0);
  EXPECT_EQ(third->m_shown, 1);  // a collapsed group keeps its header
  EXPECT_EQ(third->m_headerRect.top, 40 + 128 + 5);
  EXPECT_EQ(list.GetHiddenCount(), 8);
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);  // the hidden group's rects are never drawn
}

// The lists that filter rows hide them record by record under the list lock and ask for
// one redraw with the last; the drawing thread's cycle then lays the list out again.
TEST_F(BaseListGroupTest, RowsHiddenThroughTheirRecordLeaveTheLayoutAndComeBack) {
  MakeWindow(400);
  FillGroups(3, 4);
  Layout();
  CBaseListGroup* second = list.FindGroup(L"g1");
  CBaseListGroup* third = list.FindGroup(L"g2");
  const int secondTop = second->m_headerRect.top, thirdTop = third->m_headerRect.top;
  ASSERT_GT(thirdTop, secondTop);
  const auto setShown = [&](bool shown) {
    CAutoLock lock(&list.m_listLock);
    for (int i = 4; i < 8; ++i) list.GetItem(i)->SetShown(shown, i == 7);
  };

  setShown(false);
  ASSERT_TRUE(PumpUntil([&] { return second->m_shown == 0; })) << "no layout after the redraw request";
  EXPECT_EQ(second->m_headerRect.top, -1);
  EXPECT_EQ(third->m_headerRect.top, secondTop);  // the next group moves up into its place
  EXPECT_EQ(list.GetHiddenCount(), 4);
  RECT r{};
  list.GetItemRect(5, &r);
  EXPECT_EQ(r.left, -1);

  setShown(true);
  ASSERT_TRUE(PumpUntil([&] { return second->m_shown == 1; }));
  EXPECT_EQ(second->m_headerRect.top, secondTop);
  EXPECT_EQ(third->m_headerRect.top, thirdTop);
  EXPECT_EQ(list.GetHiddenCount(), 0);
  list.GetItemRect(5, &r);
  EXPECT_GE(r.left, 0);
}

TEST(BaseListRecord, SetShownWithoutAnOwnerOnlyStoresTheFlag) {
  CBaseListRow row(nullptr);
  row.m_dirty = 0;
  row.SetShown(true, true);  // already shown: nothing changes
  EXPECT_EQ(row.m_dirty, 0);
  row.SetShown(false, true);
  EXPECT_FALSE(row.IsShown());
  EXPECT_EQ(row.m_dirty, 1);
}

TEST_F(BaseListGroupTest, ToggleScrollsBackToAGroupStartAboveTheViewAndTitleClicksCarryTheKey) {
  MakeWindow(400);
  FillGroups(2, 30);
  Layout();
  list.ScrollVertBy(120);
  Layout();
  CBaseListGroup* first = list.FindGroup(L"g0");
  ASSERT_EQ(first->m_rect.top, -120);
  first->ToggleExpanded();
  EXPECT_EQ(first->m_expanded, 0);
  EXPECT_EQ(list.m_scrollY, 0);

  first->m_titleRect = RECT{10, 0, 200, 20};
  first->OnLButtonUp(0, 15, 5, nullptr);
  first->m_interactive = 0;
  first->OnLButtonUp(0, 15, 5, nullptr);  // not interactive: nothing
  Pump();
  ASSERT_EQ(g_titleKeys.size(), 1u);
  EXPECT_EQ(g_titleKeys[0], CString(L"g0"));
}

TEST_F(BaseListGroupTest, DeletingRowsAndGroupsLeavesNoDanglingMembers) {
  MakeWindow(400);
  FillGroups(2, 3);
  list.DeleteItem(1);
  CBaseListGroup* first = list.FindGroup(L"g0");
  EXPECT_EQ(first->m_items.size(), 2u);
  list.DeleteAllGroups();
  EXPECT_EQ(list.GetGroupCount(), 0);
  EXPECT_TRUE(list.GetItem(0)->m_groupKey.IsEmpty());
  Layout();  // back to the ungrouped layout
  EXPECT_EQ(list.GetColumnsPerRow(), 5);
}

}  // namespace
