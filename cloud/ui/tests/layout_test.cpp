// Box layouts, the group box and the dialog layout: shares of adjustable children,
// scroll bars, tile cells, anchors relative to the design area, the window region
// cut from a mask image.
#include <gtest/gtest.h>

#include <memory>

#include "ui/dialog_layout.h"
#include "ui/layout.h"
#include "ui/vscrollbar.h"
#include "ui_test_support.h"

namespace {

// A child that wants a fixed size (0 = adjustable).
CUIContainer* Child(CUIContainer* into, int w, int h) {
  auto* c = new CUIContainer();
  c->SetFixedWidth(w);
  c->SetFixedHeight(h);
  into->Add(c);
  return c;
}

int Height(CUIControl* c) { return c->GetPos().bottom - c->GetPos().top; }
int Width(CUIControl* c) { return c->GetPos().right - c->GetPos().left; }

TEST(LayoutTest, VerticalLayoutSharesWhatFixedChildrenLeave) {
  struct Case {
    int height;
    int second, third;
  } cases[] = {{100, 40, 40}, {101, 40, 41}};
  for (const auto& c : cases) {
    CUIVerticalLayout v;
    CUIControl* a = Child(&v, 0, 20);
    CUIControl* b = Child(&v, 0, 0);
    CUIControl* d = Child(&v, 0, 0);
    v.SetPos(RECT{0, 0, 50, c.height});
    EXPECT_EQ(Height(a), 20);
    EXPECT_EQ(Height(b), c.second) << c.height;
    EXPECT_EQ(Height(d), c.third) << c.height;
    EXPECT_EQ(d->GetPos().top, 60);
    EXPECT_EQ(Width(b), 50);  // every child spans the inner width
  }
}

TEST(LayoutTest, OverfullVerticalLayoutGivesAdjustableChildrenNothingAndScrolls) {
  CUIVerticalLayout v;
  v.EnableScrollBar(true);
  Child(&v, 0, 80);
  Child(&v, 0, 80);
  CUIControl* adjustable = Child(&v, 0, 0);
  v.SetPos(RECT{0, 0, 100, 100});
  EXPECT_EQ(Height(adjustable), 0);
  ASSERT_NE(v.GetScrollBar(), nullptr);
  EXPECT_TRUE(v.IsScrollBarVisible());

  CUIHorizontalLayout h;
  h.EnableScrollBar(true);
  for (int i = 0; i < 5; ++i) Child(&h, 80, 0);
  CUIControl* last = Child(&h, 0, 0);
  h.SetPos(RECT{0, 0, 100, 30});
  EXPECT_EQ(h.GetScrollBar(), nullptr);  // the horizontal layout never scrolls
  EXPECT_EQ(Width(last), 0);
  EXPECT_EQ(Height(last), 30);
}

TEST(LayoutTest, TileCellsLoseHalfThePaddingOnTheirInnerSides) {
  CUITileLayout t;
  t.SetInset(0, 0, 0, 0);
  t.SetChildPadding(10);
  t.SetColumns(2);
  CUIControl* a = Child(&t, 0, 30);
  CUIControl* b = Child(&t, 0, 20);
  CUIControl* c = Child(&t, 0, 10);
  t.SetPos(RECT{0, 0, 300, 400});
  EXPECT_EQ(a->GetPos().left, 0);
  EXPECT_EQ(Width(a), 145);
  EXPECT_EQ(b->GetPos().left, 155);
  EXPECT_EQ(Width(b), 145);
  EXPECT_EQ(Height(b), 30);             // the row takes its tallest child
  EXPECT_EQ(c->GetPos().top, 30 + 10);  // next row below the padding
  t.SetAttribute(L"columns", L"0");
  EXPECT_EQ(t.GetColumns(), 2);
  t.SetAttribute(L"columns", L"3");
  EXPECT_EQ(t.GetColumns(), 3);
  EXPECT_EQ(c->GetPos().top, 0);
}

TEST(LayoutTest, AGroupTitleSplitsTheFrameLineThroughItsMiddle) {
  EnsureUiTestApp();
  CUIGroup g;
  g.SetPos(RECT{10, 10, 210, 110});
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 300, 200);
  HGDIOBJ old = SelectObject(dc, bmp);
  g.DoPaint(dc, RECT{0, 0, 300, 200});
  EXPECT_EQ(g.GetLastFrameRect().top, 10);  // no title: the frame fills the group
  g.SetText(L"Title");
  g.DoPaint(dc, RECT{0, 0, 300, 200});
  const RECT title = g.GetLastTitleRect();
  EXPECT_EQ(title.left, 20);
  EXPECT_EQ(title.top, 10);
  EXPECT_EQ(g.GetLastFrameRect().top, 10 + (title.bottom - title.top) / 2);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(DialogLayoutTest, AnchorsMoveAndStretchRegisteredChildren) {
  const struct {
    UINT mode;
    RECT design;
    RECT area;
    RECT expected;
  } cases[] = {
      {UIANCHOR_LEFT | UIANCHOR_RIGHT, {10, 5, 90, 15}, {0, 0, 200, 100}, {10, 5, 190, 15}},
      {UIANCHOR_RIGHT, {60, 5, 90, 15}, {0, 0, 200, 100}, {160, 5, 190, 15}},
      {UIANCHOR_HCENTER, {40, 5, 60, 15}, {0, 0, 103, 100}, {41, 5, 61, 15}},
      {0, {40, 5, 60, 15}, {0, 0, 300, 300}, {40, 5, 60, 15}},
      {UIANCHOR_TOP | UIANCHOR_BOTTOM, {10, 10, 20, 90}, {0, 0, 100, 150}, {10, 10, 20, 140}},
      {UIANCHOR_BOTTOM | UIANCHOR_RIGHT, {70, 70, 90, 90}, {0, 0, 120, 130}, {90, 100, 110, 120}},
      {UIANCHOR_VCENTER, {0, 40, 10, 60}, {0, 0, 100, 101}, {0, 40, 10, 60}},
      {UIANCHOR_X, {60, 5, 90, 15}, {0, 0, 200, 100}, {160, 5, 190, 15}},
  };
  for (const auto& c : cases) {
    CUIDialogLayout layout;
    auto* child = new CUIContainer();
    layout.Add(child);
    child->SetPos(c.design);
    layout.SetStretch(child, c.mode);
    layout.SetPos(RECT{0, 0, 100, 100});  // fixes the design area
    layout.SetPos(c.area);
    const RECT r = child->GetPos();
    EXPECT_EQ(r.left, c.expected.left) << c.mode;
    EXPECT_EQ(r.top, c.expected.top) << c.mode;
    EXPECT_EQ(r.right, c.expected.right) << c.mode;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.mode;
  }
}

TEST(DialogLayoutTest, RegisteringAgainTakesTheNewModeFromWhereTheControlIsNow) {
  CUIDialogLayout layout;
  auto* child = new CUIContainer();
  auto* loose = new CUIContainer();
  layout.Add(child);
  layout.Add(loose);
  child->SetPos(RECT{10, 10, 30, 20});
  loose->SetPos(RECT{50, 50, 60, 60});
  layout.SetStretch(child, UIANCHOR_LEFT);
  layout.SetPos(RECT{0, 0, 100, 100});
  layout.SetPos(RECT{0, 0, 200, 100});
  layout.SetStretch(child, UIANCHOR_RIGHT);  // now 100 wider: the design place is 100 further left
  EXPECT_EQ(layout.GetStretchMode(child), static_cast<int>(UIANCHOR_RIGHT));
  layout.SetPos(RECT{0, 0, 250, 100});
  EXPECT_EQ(child->GetPos().left, 60);
  EXPECT_EQ(loose->GetPos().left, 50);  // not registered: never moves
  layout.RemoveStretch(child);
  EXPECT_EQ(layout.GetStretchMode(child), -1);
  layout.SetStretch(&layout, UIANCHOR_LEFT);  // a layout never anchors itself
  EXPECT_EQ(layout.GetStretchMode(&layout), -1);
}

TEST(DialogLayoutTest, TheMaskCutsBlackAndTransparentPixelsOutOfTheRegion) {
  EnsureUiTestApp();
  auto mask = std::make_unique<Gdiplus::Bitmap>(10, 10, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) mask->SetPixel(x, y, Gdiplus::Color(255, 200, 200, 200));
  // A transparent corner of three pixels and one black pixel in the middle.
  mask->SetPixel(0, 0, Gdiplus::Color(0, 0, 0, 0));
  mask->SetPixel(1, 0, Gdiplus::Color(0, 0, 0, 0));
  mask->SetPixel(0, 1, Gdiplus::Color(0, 0, 0, 0));
  mask->SetPixel(5, 5, Gdiplus::Color(255, 0, 0, 0));
  CUIDialogLayout layout;
  layout.SetPos(RECT{0, 0, 10, 10});
  EXPECT_EQ(layout.GetMaskRegion(), nullptr);
  TUIBkImageInfo info;
  info.pImage = mask.get();
  info.rcSource = RECT{0, 0, 10, 10};
  layout.SetBkImageAttribute(L"MaskRgn", info);
  HRGN region = layout.GetMaskRegion();
  ASSERT_NE(region, nullptr);
  const struct {
    int x, y;
    bool inside;
  } points[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {5, 5, false}, {1, 1, true}, {2, 0, true}, {9, 9, true}};
  for (const auto& p : points) EXPECT_EQ(PtInRegion(region, p.x, p.y) != 0, p.inside) << p.x << "," << p.y;
  DeleteObject(region);
}

}  // namespace
