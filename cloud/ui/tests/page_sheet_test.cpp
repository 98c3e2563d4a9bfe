/*
 * Builds a sheet with four pages, ids 100 to 103, and selects among them by index, by id, by a
 * press on a tab and by Alt with Page Down. The checks read the current selection, the pages'
 * visibility and the notifications in the host's log, which is cleared just before the steps that
 * are counted. Presses are aimed at rectangles taken from LayoutTabs, so the option size has to be
 * set before it is called.
 */
#include "ui/page_sheet.h"

#include "extra_controls_host.h"
#include "ui/button.h"
#include "ui/layout.h"

using namespace uitest;

namespace {

class PageSheetTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    sheet = new CUIPageSheet();
    for (int i = 0; i < 4; ++i) pages[i] = sheet->AddPage(100 + i, L"tab");
    // Attaching runs the first Init, which shows page 0.
    root->Add(sheet);
    sheet->SetPos(RECT{0, 0, 416, 300});
  }
  CUIPageSheet* sheet = nullptr;
  CUIPageOption* pages[4]{};
};

}  // namespace

TEST_F(PageSheetTest, FirstInitShowsPageZeroAndReselectingOnlyClicks) {
  EXPECT_EQ(sheet->GetCurSel(), 0);
  EXPECT_TRUE(pages[0]->IsVisible());
  EXPECT_FALSE(pages[1]->IsVisible());
  log.Clear();
  EXPECT_TRUE(sheet->SelectItem(0));
  EXPECT_EQ(log.Count(NotifyClick), 1);
  EXPECT_EQ(log.Count(NotifySelectionChanged), 0);
  EXPECT_TRUE(sheet->SelectById(102));
  // The log was not cleared since the reselection, which added none, so this one change comes from
  // going to id 102.
  EXPECT_EQ(log.Count(NotifySelectionChanged), 1);
  EXPECT_EQ(sheet->GetCurSelId(), 102);
  EXPECT_FALSE(pages[0]->IsVisible());
  EXPECT_TRUE(pages[2]->IsVisible());
  const RECT content = sheet->GetPageContent();
  EXPECT_EQ(content.top, 25 + 8);
  EXPECT_EQ(pages[2]->GetPos().left, 8);
}

TEST_F(PageSheetTest, EqualTabsShareTheStripAndClicksAndKeysSelect) {
  sheet->SetOptionSize(-2, -1);
  const std::vector<RECT> tabs = sheet->LayoutTabs();
  ASSERT_EQ(tabs.size(), 4u);
  for (const RECT& t : tabs) EXPECT_EQ(t.right - t.left, 100 + 30);  // 400 / 4 plus the padding
  EXPECT_EQ(tabs[0].left, 8 + 6);
  EXPECT_EQ(tabs[1].left, tabs[0].right + 2);
  Send(sheet, EventButtonDown, tabs[1].left + 5, 10);
  EXPECT_EQ(sheet->GetCurSel(), 1);
  TEventUI key = Event(EventSysKey, 0, 0, 0, UIKEY_ALT);
  key.chKey = 0x22;  // Page Down
  sheet->DoEvent(key);
  EXPECT_EQ(sheet->GetCurSel(), 2);
}

TEST_F(PageSheetTest, DisabledPageCannotBeSelected) {
  pages[3]->SetEnabled(false);
  EXPECT_FALSE(sheet->SelectItem(3));
  sheet->SelectItem(2);
  TEventUI key = Event(EventSysKey, 0, 0, 0, UIKEY_ALT);
  key.chKey = 0x22;
  sheet->DoEvent(key);
  // The only page after 2 is disabled, so the key leaves the selection alone and does not wrap
  // round to page 0.
  EXPECT_EQ(sheet->GetCurSel(), 2);
  sheet->SetOptionSize(-2, -1);
  const RECT last = sheet->LayoutTabs()[3];
  Send(sheet, EventButtonDown, last.left + 5, 10);
  EXPECT_EQ(sheet->GetCurSel(), 2);
  EXPECT_FALSE(sheet->SelectItem(7));
}

TEST_F(PageSheetTest, ControlsInsideAGroupsRectangleJoinTheGroup) {
  CUIGroup* group = pages[0]->AddGroup(10, RECT{10, 10, 200, 120}, L"Network");
  CUIButton* inside = pages[0]->AddButton(11, RECT{20, 30, 100, 50}, L"OK");
  // Its top left corner (150,100) lies inside the group, but it reaches to 260 and 130, past the
  // group's 200 and 120. Overlapping is not enough to join.
  CUIButton* outside = pages[0]->AddButton(12, RECT{150, 100, 260, 130}, L"Far");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->GetParent(), group);
  EXPECT_EQ(outside->GetParent(), pages[0]);
  EXPECT_EQ(inside->GetName(), L"11");
  EXPECT_EQ(inside->GetText(), L"OK");
  EXPECT_EQ(pages[0]->GetGroups().size(), 1u);
  // Rectangles are kept relative to the page.
  const RECT page = pages[0]->GetPos();
  // The offset counts from the page although the group is the parent: 20, not the group's 10 plus
  // 20.
  EXPECT_EQ(inside->GetPos().left, page.left + 20);
  EXPECT_EQ(inside->GetPos().top, page.top + 30);
}
