// The list base without a window: selection by container position, arrow keys, the
// image lookups and the cache of pre-stretched frames, attributes and text styles.
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "ui/list_base.h"
#include "ui/list_element.h"
#include "ui/render.h"

using namespace listtest;

namespace {

class BasicListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    for (int i = 0; i < 3; ++i) {
      items[i] = new CUIListElement();
      items[i]->SetText(L"item");
      list.Add(items[i]);
    }
  }
  void Key(int vk) {
    TEventUI e;
    e.Type = EventKeyDown;
    e.chKey = static_cast<WCHAR>(vk);
    list.DoEvent(e);
  }
  CUIBasicList list;
  CUIListElement* items[3]{};
};

}  // namespace

TEST_F(BasicListTest, AddingMakesTheListTheOwnerAndNumbersTheItems) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->GetOwner(), static_cast<IUIList*>(&list));
    EXPECT_EQ(items[i]->GetIndex(), i);
  }
}

TEST_F(BasicListTest, SelectItemClampsAndClears) {
  EXPECT_TRUE(list.SelectItem(7));
  EXPECT_EQ(list.GetCurSel(), 2);
  EXPECT_TRUE(items[2]->IsSelected());
  EXPECT_EQ(list.GetText(), L"item");
  EXPECT_TRUE(list.SelectItem(-1));
  EXPECT_EQ(list.GetCurSel(), -1);
  EXPECT_FALSE(items[2]->IsSelected());
  items[1]->SetEnabled(false);
  EXPECT_FALSE(list.SelectItem(1));
  EXPECT_EQ(list.GetCurSel(), -1);
  CUIBasicList empty;
  EXPECT_FALSE(empty.SelectItem(0));
}

TEST_F(BasicListTest, ArrowsStopAtTheEnds) {
  list.SelectItem(0);
  Key(VK_UP);
  EXPECT_EQ(list.GetCurSel(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 2);
  Key(VK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 2);
}

TEST_F(BasicListTest, ItemSelectingItselfSelectsInTheList) {
  EXPECT_TRUE(items[1]->Select(true));
  EXPECT_EQ(list.GetCurSel(), 1);
  list.SetItemCheck(2, true);
  EXPECT_TRUE(list.GetItemCheck(2));
  EXPECT_FALSE(list.GetItemCheck(9));
}

TEST_F(BasicListTest, ImagesAreFoundByRoleIgnoringCase) {
  auto strip = MakeStrip(2, 10, 10);
  const TUIImageInfo info = StripInfo(strip.get(), 2);
  list.SetImageAttribute(L"ITEM_BG", info);
  list.SetImageAttribute(L"Button2", info);
  const TUIImageInfo* bg = list.GetListImage(L"ITEM_BG");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->pImage, strip.get());
  EXPECT_EQ(list.GetListImage(L"button2")->pImage, strip.get());
  EXPECT_EQ(list.GetListImage(L"itemicon"), nullptr);
  EXPECT_EQ(list.GetListImage(L"progressbar"), nullptr);
  list.SetImageAttribute(L"itemicon", info);
  EXPECT_EQ(list.GetDefaultImage()->pImage, strip.get());
}

TEST_F(BasicListTest, CachedFramesAreKeptPerSize) {
  auto strip = MakeStrip(5, 10, 10);
  list.SetItemStatusImage(StripInfo(strip.get(), 5));
  const TUIImageInfo* first = list.GetCachedStateImage(L"item_status", 1, 100, 24);
  ASSERT_NE(first, nullptr);
  Gdiplus::Image* image = first->pImage;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 100u);
  EXPECT_EQ(list.GetCachedStateImage(L"item_status", 1, 100, 24)->pImage, image);
  const TUIImageInfo* wider = list.GetCachedStateImage(L"item_status", 1, 120, 24);
  EXPECT_EQ(wider->pImage->GetWidth(), 120u);
  // The one cached frame covers the whole bitmap.
  EXPECT_EQ(wider->nFrameCount, 1);
  EXPECT_EQ(list.GetCachedStateImage(L"item_status", 5, 100, 24), nullptr);
  EXPECT_EQ(list.GetCachedStateImage(L"item_status", -1, 100, 24), nullptr);
  EXPECT_EQ(list.GetCachedStateImage(L"checkbox", 0, 100, 24), nullptr);
  // The frame is the strip's second frame stretched: its grey.
  Surface surface(120, 24);
  CUIRender::DrawImageFrameDC(surface.dc, RECT{0, 0, 120, 24}, *wider, 0, UIDRAW_CENTER);
  EXPECT_EQ(GetRValue(GetPixel(surface.dc, 60, 12)), 60);
}

TEST_F(BasicListTest, AttributesAndTextStyles) {
  list.SetAttribute(L"spansize", L"2,4,6,8");
  EXPECT_EQ(list.GetSpanLeft(), 2);
  EXPECT_EQ(list.GetSpanTop(), 4);
  EXPECT_EQ(list.GetSpanRight(), 6);
  EXPECT_EQ(list.GetSpanBottom(), 8);
  list.SetAttribute(L"itemheight", L"30");
  list.SetAttribute(L"canselect", L"TRUE");
  list.SetAttribute(L"size_button3", L"16,12");
  list.SetAttribute(L"tip_button1", L"a|b");
  list.SetAttribute(L"hovershow_button2", L"true");
  list.SetAttribute(L"iconsize", L"64,48");
  EXPECT_EQ(list.GetItemHeight(), 30);
  EXPECT_FALSE(list.IsCanSelect());
  EXPECT_EQ(list.GetButtonSize(3).cx, 16);
  EXPECT_EQ(list.GetButtonTip(1), L"a|b");
  EXPECT_TRUE(list.IsButtonHoverShow(2));
  EXPECT_EQ(list.GetIconSize().cy, 48);

  TUIFontInfo normal, bold;
  bold.bBold = true;
  bold.crText = RGB(1, 2, 3);
  EXPECT_FALSE(list.SetFontAttribute(L"TEXT", bold));
  EXPECT_TRUE(list.GetItemTextStyle(UISTATE_HOT)->bBold);
  EXPECT_TRUE(list.GetItemTextStyle(0)->bBold);
  EXPECT_FALSE(list.GetItemTextStyle(UISTATE_DISABLED | UISTATE_HOT)->bBold);
  list.SetFontAttribute(L"disable", bold);
  EXPECT_TRUE(list.GetItemTextStyle(UISTATE_DISABLED)->bBold);
  (void)normal;
}

TEST_F(BasicListTest, CornersDefaultToTheBackgroundShadow) {
  auto strip = MakeStrip(1, 20, 20);
  TUIImageInfo bg = StripInfo(strip.get(), 1);
  bg.rcShadow = RECT{3, 4, 5, 6};
  list.SetListBkImage(bg);
  ASSERT_EQ(list.GetBottomRightCorner().size(), 1u);
  EXPECT_EQ(list.GetBottomRightCorner()[0].x, -5);
  EXPECT_EQ(list.GetBottomRightCorner()[0].y, -6);
  EXPECT_EQ(list.GetTopLeftCorner()[0].x, 3);
  list.SetCorners({{0, 2}, {2, 0}}, {}, {}, {});
  EXPECT_EQ(list.GetTopLeftCorner().size(), 2u);
}

TEST(ListElement, AttributesOfAnItem) {
  CUIListElement item;
  item.SetAttribute(L"idx", L"12");
  EXPECT_EQ(item.GetIndex(), 12);
  item.SetAttribute(L"checked", L"true");
  EXPECT_TRUE(item.GetCheck());
  item.SetAttribute(L"checked", L"TRUE");
  EXPECT_FALSE(item.GetCheck());
  EXPECT_TRUE(item.IsCheckBoxShown());
  item.SetAttribute(L"selected", L"true");
  EXPECT_TRUE(item.IsSelected());
  EXPECT_EQ(item.GetControlFlags(), UIFLAG_WANTRETURN);
  EXPECT_NE(item.GetInterface(L"ListItem"), nullptr);
}
