#include "ui/tree_ctrl.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

template <class TreeT>
class TreeFixture : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    tree = Place(new TreeT(), RECT{0, 0, 300, 400});
  }
  TreeT* tree = nullptr;
};

using TreeTest = TreeFixture<CUITree>;
using TimelineTest = TreeFixture<CUITreeTimeline>;

}  // namespace

TEST_F(TimelineTest, ExpandingAnItemCollapsesThePreviousOne) {
  CUITreeElement* a = tree->AddTextItem(L"2024");
  CUITreeElement* b = tree->AddTextItem(L"2025");
  tree->AddTextItem(L"jan", a);
  tree->AddTextItem(L"feb", b);
  ASSERT_TRUE(a->Expand(true));
  ASSERT_TRUE(b->Expand(true));
  EXPECT_FALSE(a->IsExpanded());
  EXPECT_EQ(tree->GetExpandedItem(), b);
  EXPECT_EQ(log.Count(NotifyItemExpanded), 2);
  EXPECT_EQ(log.Count(NotifyItemCollapsed), 1);
  EXPECT_TRUE(b->Expand(true));  // unchanged: nothing happens
  EXPECT_EQ(log.Count(NotifyItemExpanded), 2);
  // The expanded item makes room for its children.
  EXPECT_EQ(b->EstimateSize(SIZE{0, 0}).cy, 23 + 23 + 1);
  EXPECT_EQ(a->EstimateSize(SIZE{0, 0}).cy, 23);
}

TEST_F(TreeTest, CheckMarksFollowChildrenUpAndGoDownToDescendants) {
  CUITreeElement* root = tree->AddTextItem(L"root");
  CUITreeElement* left = tree->AddTextItem(L"left", root);
  CUITreeElement* leaf1 = tree->AddTextItem(L"leaf1", left);
  CUITreeElement* leaf2 = tree->AddTextItem(L"leaf2", left);
  tree->SetItemCheck(leaf1, true);
  EXPECT_TRUE(left->GetCheck());
  EXPECT_TRUE(root->GetCheck());
  tree->SetItemCheck(leaf2, true);
  tree->SetItemCheck(leaf1, false);
  EXPECT_TRUE(left->GetCheck());  // leaf2 is still checked
  tree->SetItemCheck(leaf2, false);
  EXPECT_FALSE(left->GetCheck());
  EXPECT_FALSE(root->GetCheck());
  tree->SetItemCheck(root, true);
  EXPECT_TRUE(leaf1->GetCheck());
  EXPECT_TRUE(leaf2->GetCheck());
  leaf2->SetEnabled(false);
  tree->SetItemCheck(root, false);
  EXPECT_TRUE(leaf2->GetCheck());  // a disabled item keeps its mark
}

TEST_F(TreeTest, SelectionNotifiesOnceAndRemovalForgetsTheItem) {
  CUITreeElement* a = tree->AddTextItem(L"a");
  CUITreeElement* b = tree->AddTextItem(L"b");
  a->Select(true, true);
  b->Select(true, true);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(tree->GetSelectedItem(), b);
  EXPECT_EQ(log.Count(NotifySelectionChanged), 2);
  b->Select(true, true);
  EXPECT_EQ(log.Count(NotifySelectionChanged), 2);
  tree->RemoveItem(b);
  EXPECT_EQ(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(tree->GetFirstChild(nullptr), a);
  EXPECT_EQ(tree->AddItem(nullptr), nullptr);
}

TEST_F(TreeTest, TypedPrefixWithinTheDelaySelectsTheMatchingItem) {
  tree->SetTypeAhead(true);
  for (LPCWSTR t : {L"apple", L"banana", L"Blueberry", L"cherry"}) tree->AddTextItem(t);
  auto type = [this](wchar_t ch, DWORD at) {
    TEventUI e = Event(EventChar);
    e.chKey = ch;
    e.dwTimestamp = at;
    e.pSender = tree;
    tree->DoEvent(e);
  };
  type(L'b', 1000);
  type(L'l', 1150);
  EXPECT_EQ(tree->GetSearchText(), L"bl");
  Send(tree, EventTimer, 0, 0, CUITree::kSearchTimer);
  ASSERT_NE(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(tree->GetSelectedItem()->GetText(), L"Blueberry");
  type(L'c', 1400);  // more than 200 ms later: a new search
  EXPECT_EQ(tree->GetSearchText(), L"c");
  Send(tree, EventTimer, 0, 0, CUITree::kSearchTimer);
  EXPECT_EQ(tree->GetSelectedItem()->GetText(), L"cherry");
  type(L'a', 2000);  // wraps round to the top
  Send(tree, EventTimer, 0, 0, CUITree::kSearchTimer);
  EXPECT_EQ(tree->GetSelectedItem()->GetText(), L"apple");
}

TEST_F(TreeTest, RowsIndentByShownAncestorsAndBadgesCap) {
  CUITreeElement* group = tree->AddTextItem(L"group");
  group->SetShown(false);
  CUITreeElement* child = tree->AddTextItem(L"child", group);
  CUITreeElement* grandchild = tree->AddTextItem(L"grand", child);
  EXPECT_EQ(child->Level(), 0);  // the hidden group adds no indentation
  EXPECT_EQ(grandchild->Level(), 1);
  group->Expand(true);
  child->Expand(true);
  tree->Relayout();
  EXPECT_EQ(group->GetRowRect().bottom, 0);  // no row of its own
  EXPECT_EQ(child->GetArrowRect().left, 0);
  EXPECT_EQ(grandchild->GetTextRect().left, 20 + 20 + 2);
  struct Case {
    int count;
    const wchar_t* text;
  } badges[] = {{0, L""}, {7, L"7"}, {99, L"99"}, {100, L"99+"}};
  for (const Case& c : badges) {
    child->SetBadgeCount(c.count, false);
    EXPECT_EQ(child->BadgeText(), c.text);
  }
}

TEST_F(TreeTest, InsertBeforeAnUnknownReferenceAppends) {
  CUITreeElement* a = tree->AddTextItem(L"a");
  CUITreeElement* b = tree->AddTextItem(L"b");
  CUITreeElement* stranger = tree->AddTextItem(L"s", a);
  auto* x = new CUITreeElement();
  tree->InsertItemBefore(x, nullptr, stranger);
  EXPECT_EQ(tree->GetItemAt(2), x);
  auto* y = new CUITreeElement();
  tree->InsertItemBefore(y, nullptr, b);
  EXPECT_EQ(tree->GetItemAt(1), y);
  auto* z = new CUITreeElement();
  tree->InsertItemBefore(z, nullptr, nullptr);
  EXPECT_EQ(tree->GetItemAt(0), z);
}

TEST_F(TreeTest, ArrowClickTogglesAndCheckBoxClickChecks) {
  auto box = SolidBitmap(80, 10);  // eight check frames
  TUIImageInfo check;
  check.pImage = box.get();
  check.nFrameCount = 8;
  check.nFramesPerRow = 8;
  tree->SetCheckBoxImage(check);
  tree->SetShowCheckBox(true);
  CUITreeElement* a = tree->AddTextItem(L"a");
  tree->AddTextItem(L"a1", a);
  tree->Relayout();
  const RECT arrow = a->GetArrowRect();
  Send(a, EventButtonDown, arrow.left + 5, arrow.top + 5);
  Send(a, EventButtonUp, arrow.left + 5, arrow.top + 5);
  EXPECT_TRUE(a->IsExpanded());
  EXPECT_EQ(log.Count(NotifyItemSelect), 1);
  const RECT box2 = a->GetCheckBoxRect();
  Send(a, EventButtonDown, box2.left + 5, box2.top + 5);
  Send(a, EventButtonUp, box2.left + 5, box2.top + 5);
  EXPECT_TRUE(a->GetCheck());
  EXPECT_TRUE(static_cast<CUITreeElement*>(a->GetItemAt(0))->GetCheck());
  Canvas canvas(300, 400);
  tree->DoPaint(canvas.dc, RECT{0, 0, 300, 400});  // paints without fault
}

// The link beside an entry's text ("刷新" of a heading that cannot be selected) answers a click
// on it, enabled or not; a press that started elsewhere, or a release off the link, does not.
TEST_F(TreeTest, TheLinkBesideTheTextAnswersAClickAlsoOnAnEntryThatCannotBeSelected) {
  CUITreeElement* heading = tree->AddTextItem(L"heading");
  heading->SetSecondText(L"刷新");
  heading->SetSecondTextWidth(45);
  tree->Relayout();
  Canvas canvas(300, 400);
  tree->DoPaint(canvas.dc, RECT{0, 0, 300, 400});  // lays the rows out
  const RECT link = heading->GetSecondRect();
  ASSERT_GT(link.right - link.left, 0);
  const POINT on{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
  const RECT hit = heading->GetHitRect();
  const POINT text{hit.left + 2, (hit.top + hit.bottom) / 2};
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    heading->SetEnabled(enabled);
    const int before = log.Count(NotifyItemArrow);
    Send(heading, EventButtonDown, on.x, on.y);
    Send(heading, EventButtonUp, on.x, on.y);
    EXPECT_EQ(log.Count(NotifyItemArrow), before + 1);
    Send(heading, EventButtonDown, on.x, on.y);
    Send(heading, EventButtonUp, text.x, text.y);  // released off the link
    Send(heading, EventButtonDown, text.x, text.y);
    Send(heading, EventButtonUp, on.x, on.y);  // pressed on the text
    EXPECT_EQ(log.Count(NotifyItemArrow), before + 1);
  }
}

TEST_F(TreeTest, TextIsEditedInPlaceOverTheTextRectangle) {
  CUITreeElement* a = tree->AddTextItem(L"old");
  tree->Relayout();
  a->BeginEdit();
  HWND h = a->GetEditWindow();
  ASSERT_NE(h, nullptr);
  SetWindowTextW(h, L"");
  for (wchar_t ch : std::wstring(L"new")) SendMessageW(h, WM_CHAR, ch, 0);
  EXPECT_EQ(a->GetText(), L"new");
  SendMessageW(h, WM_CHAR, 13, 0);
  for (int i = 0; i < 10 && a->GetEditWindow() != nullptr; ++i) Pump();
  EXPECT_EQ(a->GetEditWindow(), nullptr);
  a->SetEnabled(false);
  a->BeginEdit();  // a disabled item is not edited
  EXPECT_EQ(a->GetEditWindow(), nullptr);
}

// The row under the pointer shows the hot frame of the status image; the pointer leaving the
// window (WM_MOUSELEAVE, as when it goes straight to another window) takes the look away, also
// after the pointer rested there long enough for a hover.
TEST_F(TreeTest, TheHotRowLosesItsLookWhenThePointerLeavesTheWindow) {
  Gdiplus::Bitmap strip(80, 10);  // eight frames: the hot one (2) red, the others white
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 80; ++x)
      strip.SetPixel(x, y, x / 10 == 2 ? Gdiplus::Color(255, 255, 0, 0) : Gdiplus::Color(255, 255, 255, 255));
  TUIImageInfo status;
  status.pImage = &strip;
  status.nFrameCount = 8;
  status.nFramesPerRow = 8;
  tree->SetItemStatusImage(status);
  tree->AddTextItem(L"first");
  CUITreeElement* b = tree->AddTextItem(L"second");
  tree->Relayout();
  auto rowIsHot = [&] {
    Canvas canvas(300, 400);
    tree->DoPaint(canvas.dc, RECT{0, 0, 300, 400});
    const RECT row = b->GetRowRect();
    return canvas.At(row.left + 2, (row.top + row.bottom) / 2) == RGB(255, 0, 0);
  };
  root->SetPos(RECT{0, 0, 600, 400});
  ASSERT_FALSE(rowIsHot());  // lays the rows out
  const RECT hit = b->GetHitRect();
  const POINT inside{(hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2};
  SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
  ASSERT_TRUE(rowIsHot());
  SendMessageW(hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(rowIsHot());

  SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
  SendMessageW(hwnd(), WM_MOUSEHOVER, 0, MAKELPARAM(inside.x, inside.y));
  ASSERT_TRUE(rowIsHot());
  SendMessageW(hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(rowIsHot());
}
