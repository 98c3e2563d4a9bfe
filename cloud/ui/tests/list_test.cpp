// Lists in a real window: rows selected by mouse and keyboard, the header's presses,
// resize drags and stretchable columns, row layout in list and icon mode, removal,
// scrolling into view, the selection band, text-row cells and hover buttons.
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "ui/list_control.h"
#include "ui/render.h"

using namespace listtest;

namespace {

constexpr RECT kListRect{10, 10, 310, 260};
constexpr int kRowTop = 35;  // below the 25-pixel header
constexpr int kRowHeight = 22;

int RowY(int row) { return kRowTop + row * kRowHeight + kRowHeight / 2; }

class ListTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    list = new CUIList();
    list->SetID(7);
    root->Add(list);
    list->SetShowHeader(true);
    list->AddColumn(L"Name", 100);
    list->AddColumn(L"Size", 100);
    list->AddColumn(L"Done", 100);
    for (int i = 0; i < rows; ++i) list->InsertTextItem(i, (L"row " + std::to_wstring(i)).c_str());
    list->SetPos(kListRect);
    rec.seen.clear();
  }
  CUIListTextElement* Row(int i) { return static_cast<CUIListTextElement*>(list->GetItemAt(i)); }
  CUIListHeaderItem* Column(int i) {
    return static_cast<CUIListHeaderItem*>(list->GetHeader()->GetItemAt(i));
  }

  int rows = 5;
  CUIList* list = nullptr;
};

}  // namespace

TEST_F(ListTest, RowsAreNamedNumberedAndPlacedBelowTheHeader) {
  ASSERT_EQ(list->GetCount(), 5);
  EXPECT_EQ(list->GetColumnCount(), 3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Row(i)->GetIndex(), i);
    EXPECT_EQ(Row(i)->GetID(), 70u + static_cast<UINT>(i));
    EXPECT_EQ(Row(i)->GetText(0), (L"row " + std::to_wstring(i)).c_str());
    const RECT r = Row(i)->GetPos();
    EXPECT_EQ(r.top, kRowTop + i * kRowHeight);
    EXPECT_EQ(r.bottom - r.top, kRowHeight);
  }
  EXPECT_EQ(list->GetHeader()->GetPos().bottom, kRowTop);
  EXPECT_EQ(list->GetListRect().top, kRowTop);
}

TEST_F(ListTest, ClickSelectsWithinFourPixelsOfThePress) {
  struct Case {
    int dx, dy;
    bool selects;
  } cases[] = {{4, 0, true}, {0, 4, true}, {5, 0, false}, {0, -5, false}};
  for (const Case& c : cases) {
    list->SelectItem(-1);
    rec.seen.clear();
    Down(60, RowY(2));
    Up(60 + c.dx, RowY(2) + c.dy);
    EXPECT_EQ(list->GetCurSel(), c.selects ? 2 : -1) << c.dx << "," << c.dy;
    const auto selection = rec.Of({NotifyItemSelect, NotifySelectionChanged});
    if (c.selects) {
      ASSERT_EQ(selection.size(), 2u);
      EXPECT_EQ(selection[0].type, NotifyItemSelect);
      EXPECT_EQ(selection[0].sender, Row(2));
      EXPECT_EQ(selection[1].type, NotifySelectionChanged);
      EXPECT_EQ(selection[1].sender, list);
      EXPECT_TRUE(Row(2)->IsSelected());
    }
  }
}

TEST_F(ListTest, PressClearsHotUntilTheMouseMovesWithTheButtonUp) {
  Move(60, RowY(1));
  EXPECT_NE(Row(1)->GetItemState() & UISTATE_HOT, 0u);
  Down(60, RowY(1));
  EXPECT_EQ(Row(1)->GetItemState(), UISTATE_PUSHED | UISTATE_CAPTURED);
  Move(61, RowY(1));  // button still down
  EXPECT_EQ(Row(1)->GetItemState() & UISTATE_HOT, 0u);
  Up(61, RowY(1));
  Move(62, RowY(1));
  EXPECT_NE(Row(1)->GetItemState() & UISTATE_HOT, 0u);
}

TEST_F(ListTest, KeyboardMovesTheSelection) {
  list->SelectItem(0);
  list->SetFocus();
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(list->GetCurSel(), 2);
  Key(VK_UP);
  EXPECT_EQ(list->GetCurSel(), 1);
  Key(VK_END);
  EXPECT_EQ(list->GetCurSel(), 4);
  Key(VK_DOWN);  // the last row stays selected
  EXPECT_EQ(list->GetCurSel(), 4);
  Key(VK_HOME);
  EXPECT_EQ(list->GetCurSel(), 0);
  Key(VK_UP);  // the first row stays selected
  EXPECT_EQ(list->GetCurSel(), 0);
  Key(VK_NEXT);
  EXPECT_EQ(list->GetCurSel(), 4);
  Key(VK_PRIOR);
  EXPECT_EQ(list->GetCurSel(), 0);
  Row(1)->SetEnabled(false);
  Key(VK_DOWN);  // skips the disabled row
  EXPECT_EQ(list->GetCurSel(), 2);
}

TEST_F(ListTest, EndOnAHiddenLastRowClearsTheSelection) {
  list->SelectItem(1);
  list->SetFocus();
  Row(4)->SetVisible(false);
  rec.seen.clear();
  Key(VK_END);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(rec.Count(NotifySelectionChanged), 1);
  EXPECT_FALSE(Row(1)->IsSelected());
}

TEST_F(ListTest, EnterActivatesTheSelectedRowItself) {
  list->SelectItem(2);
  list->SetFocus();
  rec.seen.clear();
  Key(VK_RETURN);
  ASSERT_EQ(rec.Count(NotifyItemActivate), 1);
  for (const Seen& s : rec.seen)
    if (s.type == NotifyItemActivate) { EXPECT_EQ(s.sender, Row(2)); }
}

TEST_F(ListTest, EnterOnAFocusedRowReachesTheListFirst) {
  list->SelectItem(1);
  Row(3)->SetFocus();
  rec.seen.clear();
  Key(VK_RETURN);
  // The list activates its selected row, then the focused row activates itself.
  std::vector<CUIControl*> senders;
  for (const Seen& s : rec.seen)
    if (s.type == NotifyItemActivate) senders.push_back(s.sender);
  EXPECT_EQ(senders, (std::vector<CUIControl*>{Row(1), Row(3)}));
}

TEST_F(ListTest, ClickOnEmptySpaceClearsAndDoubleClickReportsMinusOne) {
  list->SelectItem(1);
  rec.seen.clear();
  Click(60, 240);  // below the last row
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(rec.Count(NotifySelectionChanged), 1);
  rec.seen.clear();
  DoubleClick(60, 240);
  ASSERT_EQ(rec.Count(NotifyDoubleClick), 1);
  EXPECT_EQ(rec.seen.back().sender, list);
  EXPECT_EQ(rec.seen.back().wParam, static_cast<WPARAM>(-1));
}

TEST_F(ListTest, SelectingAHiddenOrDisabledRowFailsAndStillNotifies) {
  list->SelectItem(0);
  Row(3)->SetEnabled(false);
  rec.seen.clear();
  EXPECT_FALSE(list->SelectItem(3));
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(rec.Types(), (std::vector<int>{NotifySelectionChanged}));
  EXPECT_FALSE(Row(3)->Select(true));
}

TEST_F(ListTest, BatchedAddsArrangeOnceWhenRedrawIsSwitchedOn) {
  list->RemoveAll();
  list->SetRedraw(false);
  for (int i = 0; i < 100; ++i) {
    auto* row = new CUIListTextElement();
    list->AddItem(i, row);
  }
  EXPECT_TRUE(list->IsLayoutDirty());
  EXPECT_EQ(static_cast<CUIListTextElement*>(list->GetItemAt(50))->GetPos().bottom, 0);
  list->SetRedraw(true, true);
  EXPECT_FALSE(list->IsLayoutDirty());
  for (int i = 0; i < 100; ++i) {
    auto* row = static_cast<CUIListTextElement*>(list->GetItemAt(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetIndex(), i);
  }
  EXPECT_EQ(static_cast<CUIListTextElement*>(list->GetItemAt(1))->GetPos().top, kRowTop + kRowHeight);
  EXPECT_NE(list->GetScrollBar(), nullptr);
}

TEST_F(ListTest, RemoveAtSelectsTheRowBefore) {
  list->SelectItem(3);
  ASSERT_TRUE(list->RemoveAt(2));
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(list->GetItemText(2, 0), L"row 3");
  ASSERT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(list->GetItemText(0, 0), L"row 1");
  EXPECT_TRUE(Row(0)->IsSelected());
  EXPECT_FALSE(list->RemoveAt(9));
}

// A scroll moves only the rows that were or come into view: those in view stand where a
// full arrangement puts them, and no row left behind shows inside the list.
TEST_F(ListTest, ScrollingPlacesTheRowsInViewAsAFullArrangementDoes) {
  list->RemoveAll();
  for (int i = 0; i < 300; ++i) list->InsertTextItem(i, L"r");
  for (int show : {UILIST_SHOW_LIST, UILIST_SHOW_ICON}) {
  list->SetShowType(show);
  list->SetPos(kListRect);
  for (int pos : {7, 40, 2000, 1990, 6000, 3, 99999, 250, 0}) {
    list->SetScrollPos(pos);
    std::vector<RECT> seen;
    for (int i = 0; i < 300; ++i) seen.push_back(Row(i)->GetPos());
    list->SetNeedRefresh();  // every row placed again
    for (int i = 0; i < 300; ++i) {
      const RECT now = Row(i)->GetPos();
      RECT meet;
      if (!::IntersectRect(&meet, &now, &kListRect)) {
        EXPECT_FALSE(::IntersectRect(&meet, &seen[static_cast<size_t>(i)], &kListRect)) << "row " << i << " at " << pos;
        continue;
      }
      EXPECT_EQ(seen[static_cast<size_t>(i)].top, now.top) << "row " << i << " at " << pos << " show " << show;
      EXPECT_EQ(seen[static_cast<size_t>(i)].left, now.left) << "row " << i << " at " << pos << " show " << show;
      EXPECT_EQ(seen[static_cast<size_t>(i)].bottom, now.bottom) << "row " << i << " at " << pos;
    }
  }
  }
}

TEST_F(ListTest, EnsureVisibleScrollsARowOutFromUnderTheHeader) {
  list->RemoveAll();
  for (int i = 0; i < 40; ++i) list->InsertTextItem(i, L"r");
  ASSERT_NE(list->GetScrollBar(), nullptr);
  list->SetScrollPos(30);  // row 1 now starts 8 pixels under the header
  EXPECT_LT(Row(1)->GetPos().top, kRowTop);
  list->EnsureVisible(1);
  EXPECT_EQ(Row(1)->GetPos().top, kRowTop);
  list->EnsureVisible(39);
  EXPECT_EQ(Row(39)->GetPos().bottom, kListRect.bottom);
}

TEST_F(ListTest, IconModeLaysOutTilesInColumns) {
  list->SetShowType(UILIST_SHOW_ICON);
  list->SetPos(RECT{0, 0, 300, 260});
  // 300 wide, tiles 74 x 78: four columns, a one-pixel gap, each tile shrunk by 5.
  const RECT r0 = Row(0)->GetPos(), r3 = Row(3)->GetPos(), r4 = Row(4)->GetPos();
  EXPECT_EQ(r0.left, 5);
  EXPECT_EQ(r0.right - r0.left, 64);
  EXPECT_EQ(r3.left, 3 * 75 + 5);
  EXPECT_EQ(r4.left, 5);
  EXPECT_EQ(r4.top, 78 + 5);
  CUIList plain;
  plain.SetAttribute(L"showtype", L"List");
  EXPECT_EQ(plain.GetShowType(), UILIST_SHOW_ICON);
  plain.SetAttribute(L"showtype", L"list");
  EXPECT_EQ(plain.GetShowType(), UILIST_SHOW_LIST);
}

TEST_F(ListTest, BandIsDraggedOnlyOverEmptySpace) {
  Down(60, 200);
  Move(120, 240);
  EXPECT_EQ(list->GetBandState(), 2);
  const RECT band = list->GetBandRect();
  EXPECT_EQ(band.left, 60);
  EXPECT_EQ(band.top, 200);
  EXPECT_EQ(band.right, 120);
  EXPECT_EQ(band.bottom, 240);
  Up(120, 240);
  EXPECT_EQ(list->GetBandState(), 0);
  Down(60, RowY(0));
  Move(80, RowY(0) + 2);
  EXPECT_NE(list->GetBandState(), 2);
  Up(80, RowY(0) + 2);
}

TEST_F(ListTest, BandIsPaintedOnlyWithMultipleSelection) {
  Surface surface(400, 300);
  HDC dc = surface.dc;
  auto paintedBlue = [&](bool multi) {
    list->SetAttribute(L"mutisel", multi ? L"true" : L"false");
    Down(60, 200);
    Move(140, 250);
    CUIRender::DrawColor(dc, &host->pm, RECT{0, 0, 400, 300}, RGB(255, 255, 255));
    list->DoPaint(dc, RECT{0, 0, 400, 300});
    const COLORREF c = GetPixel(dc, 100, 225);
    Up(140, 250);
    return GetBValue(c) > GetRValue(c) + 20;
  };
  EXPECT_FALSE(paintedBlue(false));
  EXPECT_TRUE(paintedBlue(true));
}

TEST_F(ListTest, CheckBoxToggledByAClickOnIt) {
  auto strip = MakeStrip(8, 16, 16);
  list->SetCheckBoxImage(StripInfo(strip.get(), 8));
  Row(1)->SetAttribute(L"checked", L"false");
  EXPECT_TRUE(Row(1)->IsCheckBoxShown());
  EXPECT_FALSE(Row(1)->GetCheck());
  Surface surface(400, 300);
  list->DoPaint(surface.dc, RECT{0, 0, 400, 300});  // places the check box
  EXPECT_EQ(Row(1)->GetCheckBoxRect().right, kListRect.left + 30);
  Click(20, RowY(1));
  EXPECT_TRUE(Row(1)->GetCheck());
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(list->GetItemCheck(1 + 1));  // container position: the header is child 0
}

TEST_F(ListTest, StateFramesOfRowsAndCheckBoxes) {
  CUIListElement plain;
  struct {
    UINT state;
    int plainFrame, textFrame;
  } rowsTable[] = {{UISTATE_SELECTED | UISTATE_FOCUSED, 3, 3}, {UISTATE_SELECTED, 4, 3},
                   {UISTATE_HOT, 2, 2},                         {UISTATE_HOT | UISTATE_ALTFRAME, 1, 1},
                   {0, -1, -1},                                 {UISTATE_ALTFRAME, 0, 0}};
  for (const auto& c : rowsTable) {
    EXPECT_EQ(plain.GetStateIndex(c.state), c.plainFrame) << c.state;
    EXPECT_EQ(Row(0)->GetStateIndex(c.state), c.textFrame) << c.state;
  }
  struct {
    UINT state;
    int frame;
  } boxes[] = {{0, 0},  {UISTATE_HOT, 1},  {UISTATE_PUSHED, 2},  {UISTATE_DISABLED | UISTATE_HOT, 3},
               {32, 4}, {32 | UISTATE_HOT, 5}, {32 | UISTATE_PUSHED, 6}, {32 | UISTATE_DISABLED, 7}};
  for (const auto& c : boxes) EXPECT_EQ(CUIListElement::GetCheckBoxStateIndex(c.state), c.frame) << c.state;
}

TEST_F(ListTest, SeparatorRowsMeasureEightPixels) {
  CUIBasicList basic;
  auto* sep = new CUIListElement();
  auto* named = new CUIListElement();
  named->SetText(L"Open");
  basic.Add(sep);
  basic.Add(named);
  EXPECT_EQ(sep->EstimateSize(SIZE{100, 100}).cy, 8);
  EXPECT_EQ(sep->EstimateSize(SIZE{100, 100}).cx, 0);
  EXPECT_EQ(named->EstimateSize(SIZE{100, 100}).cy, 22);
  CUIListElement orphan;
  EXPECT_EQ(orphan.EstimateSize(SIZE{100, 100}).cy, 0);
}

// ---- header ---------------------------------------------------------------------------

TEST_F(ListTest, HeaderPressesStartResizeOnlyInTheGrip) {
  struct Case {
    int x, y;
    int notification;
  } cases[] = {{108, 20, NotifyHeaderResizeBegin},  // 2 pixels left of the right edge
               {100, 20, NotifyHeaderPress},        // 10 pixels left of it
               {108, 33, NotifyHeaderPress}};       // the grip's bottom 3 pixels
  for (const Case& c : cases) {
    rec.seen.clear();
    Down(c.x, c.y);
    const auto header = rec.Of({NotifyHeaderPress, NotifyHeaderResizeBegin});
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].type, c.notification) << c.x << "," << c.y;
    EXPECT_EQ(header[0].sender, Column(0));
    rec.seen.clear();
    Up(c.x, c.y);
    EXPECT_EQ(rec.Count(NotifyHeaderResizeEnd), c.notification == NotifyHeaderResizeBegin ? 1 : 0);
  }
}

TEST_F(ListTest, DraggedColumnKeepsItsMinimumWidth) {
  Down(108, 20);
  Move(88, 20);  // 80 pixels: refused
  EXPECT_EQ(Column(0)->GetWidth(), 100);
  Move(89, 20);  // 81 pixels: taken
  EXPECT_EQ(Column(0)->GetWidth(), 81);
  EXPECT_EQ(Column(1)->GetPos().left, kListRect.left + 81);
  Move(129, 20);  // wider than the room left (296 - 200 = 96): cut to it
  EXPECT_EQ(Column(0)->GetWidth(), 96);
  Up(129, 20);
  EXPECT_EQ(list->GetColumnWidth(0), 96);
}

TEST_F(ListTest, StretchableColumnsGiveUpTheExcessInTurn) {
  list->RemoveAll();
  list->SetPos(RECT{0, 10, 600, 260});
  for (int i = 0; i < 3; ++i) {
    Column(i)->SetAutofix(true);
    Column(i)->SetWidth(0);
  }
  list->SetPos(RECT{0, 10, 600, 260});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Column(i)->GetWidth(), 200) << i;
  // Room for the first column: 596 - 400 = 196; dragging it to 256 needs 60 more.
  Down(198, 20);
  Move(198 + 56, 20);
  EXPECT_EQ(Column(0)->GetWidth(), 256);
  EXPECT_EQ(Column(1)->GetWidth(), 170);
  EXPECT_EQ(Column(2)->GetWidth(), 170);
  EXPECT_FALSE(list->GetHeader()->IsAutofix());
  Up(254, 20);
  EXPECT_TRUE(list->GetHeader()->IsAutofix());
}

// A fixed column dragged wider than the room the filling column leaves takes the width from
// it: the filling column gives way whatever kind the dragged one is.
TEST_F(ListTest, AFixedColumnDraggedWiderTakesItsRoomFromTheStretchableOne) {
  Column(2)->SetAutofix(true);
  list->SetPos(RECT{10, 10, 410, 260});
  ASSERT_EQ(Column(2)->GetWidth(), 200);
  // Room for the first column: 396 - 300 = 96; dragging it to 140 needs 44 more.
  Down(108, 20);
  Move(148, 20);
  EXPECT_EQ(Column(0)->GetWidth(), 140);
  EXPECT_EQ(Column(2)->GetWidth(), 156);
  Up(148, 20);
  EXPECT_EQ(list->GetColumnWidth(0), 140);
}

TEST_F(ListTest, AutofixWidthsFollowTheHeaderLayout) {
  Column(2)->SetAutofix(true);
  list->SetPos(RECT{10, 10, 410, 260});
  EXPECT_EQ(Column(2)->GetWidth(), 200);
  EXPECT_EQ(list->GetColumnWidth(0), 100);
}

TEST(ListHeaderItem, ColumnTypeWords) {
  struct {
    const wchar_t* word;
    int type;
  } cases[] = {{L"normal", 1},  {L"progress", 2}, {L"icon", 3},   {L"button1", 4},
               {L"button2", 5}, {L"button3", 6},  {L"Normal", 0}, {L"", 0}};
  for (const auto& c : cases) {
    CUIListHeaderItem item;
    item.SetAttribute(L"listcolumntype", c.word);
    EXPECT_EQ(item.GetColumnType(), c.type) << c.word;
  }
}

// ---- text-row cells -------------------------------------------------------------------

TEST_F(ListTest, CellSettersIgnoreColumnsOutsideTheHeader) {
  EXPECT_TRUE(list->SetItemText(1, 2, L"x"));
  EXPECT_EQ(list->GetItemText(1, 2), L"x");
  list->SetItemText(1, 5, L"far");
  EXPECT_FALSE(Row(1)->HasCell(5));
  EXPECT_FALSE(list->SetItemText(-1, 0, L"none"));
  EXPECT_FALSE(list->SetItemText(1, -1, L"none"));
  EXPECT_EQ(list->GetItemText(9, 0), L"");
  CUIListTextElement loose;
  loose.SetText(0, L"no list");
  EXPECT_FALSE(loose.HasCell(0));
}

TEST(ListTextElement, ProgressCellFill) {
  struct {
    int value, width, fill;
  } cases[] = {{50, 100, 50}, {150, 100, 0}, {-1, 100, 0}, {100, 100, 100}, {33, 10, 3}};
  for (const auto& c : cases) EXPECT_EQ(CUIListTextElement::ProgressFill(c.value, c.width), c.fill) << c.value;
}

TEST_F(ListTest, SingleColumnRowUsesTheWholeWidth) {
  CUIList* single = new CUIList();
  root->Add(single);
  single->InsertTextItem(0, L"only");
  single->SetPos(RECT{0, 0, 200, 100});
  auto* row = static_cast<CUIListTextElement*>(single->GetItemAt(0));
  Surface surface(400, 300);
  single->DoPaint(surface.dc, RECT{0, 0, 400, 300});
  const RECT sub = row->GetColumnSubRect(0);
  EXPECT_EQ(sub.left, 0);
  EXPECT_EQ(sub.right, 200);
}

TEST_F(ListTest, HoverButtonShowsOnTheHotRowAndReportsItsColumn) {
  auto strip = MakeStrip(8, 20, 16);
  list->SetButtonImage(2, StripInfo(strip.get(), 8));
  list->SetButtonSize(2, 20, 16);
  list->SetButtonHoverShow(2, true);
  list->SetButtonTip(2, L"Pause|Resume");
  Column(1)->SetColumnType(UILISTCOL_BUTTON2);
  list->SetItemColumnEnable(1, 1, true);
  Surface surface(400, 300);
  HDC dc = surface.dc;
  list->DoPaint(dc, RECT{0, 0, 400, 300});
  const RECT idle = Row(1)->GetColumnKeyRect(1);
  EXPECT_TRUE(IsRectEmpty(&idle));  // not hot: not drawn
  Move(160, RowY(1));
  list->DoPaint(dc, RECT{0, 0, 400, 300});
  const RECT key = Row(1)->GetColumnKeyRect(1);
  EXPECT_EQ(key.right - key.left, 20);
  EXPECT_EQ((key.left + key.right) / 2, 160);  // centred in the 110..210 cell
  const int cx = (key.left + key.right) / 2, cy = (key.top + key.bottom) / 2;
  Move(cx, cy);
  EXPECT_EQ(Row(1)->GetToolTip(), L"Pause");
  list->SetItemColumnCheck(1, 1, true);
  EXPECT_EQ(Row(1)->GetToolTip(), L"Resume");
  rec.seen.clear();
  Click(cx, cy);
  bool clicked = false;
  for (const Seen& s : rec.seen)
    if (s.type == NotifyClick && s.sender == list) {
      clicked = true;
      EXPECT_EQ(s.wParam, 1u);
      EXPECT_EQ(s.lParam, 1);
    }
  EXPECT_TRUE(clicked);
}

TEST_F(ListTest, NonSelectingListScrollsButNeitherPressesNorSelects) {
  list->SetCanSelect(false);
  Down(60, RowY(2));
  EXPECT_EQ(Row(2)->GetItemState() & UISTATE_PUSHED, 0u);
  Up(60, RowY(2));
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(ListTest, SecondRowKindReportsEveryClickAndFollowsTheHotRow) {
  list->RemoveAll();
  list->InsertTextItem(0, L"a", true);
  list->InsertTextItem(1, L"b", true);
  rec.seen.clear();
  Click(60, RowY(1));
  ASSERT_GE(rec.Count(NotifyClick), 1);
  EXPECT_EQ(list->GetCurSel(), 1);
  list->SetHotIndex(0);
  EXPECT_TRUE(Row(0)->IsSelected());
  list->SetHotIndex(-1);
  EXPECT_FALSE(Row(0)->IsSelected());
}

TEST_F(ListTest, RowsWithDataFilter) {
  for (int i = 0; i < 5; ++i) list->SetItemData(i, static_cast<UINT_PTR>(i % 2));
  list->ShowItemsWithData(1);
  EXPECT_FALSE(Row(0)->IsVisible());
  EXPECT_TRUE(Row(1)->IsVisible());
  list->SetNeedRefresh();
  EXPECT_EQ(Row(3)->GetPos().top, kRowTop + kRowHeight);
  list->ShowItemsWithData(static_cast<UINT_PTR>(-1));
  EXPECT_TRUE(Row(0)->IsVisible());
}

TEST_F(ListTest, ExpandingTheOpenRowAgainClosesIt) {
  EXPECT_TRUE(list->ExpandItem(2, true));
  EXPECT_EQ(list->GetExpandedItem(), 2);
  EXPECT_TRUE(list->ExpandItem(2, true));
  EXPECT_EQ(list->GetExpandedItem(), -1);
  Row(3)->SetVisible(false);
  EXPECT_FALSE(list->ExpandItem(3, true));
}
