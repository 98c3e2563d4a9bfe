// The empty-list placeholder: its frame index, what a press counts on, and the toggle.
#include <gtest/gtest.h>

#include <cstdlib>

#include "list_test_support.h"
#include "lists/no_item_info.h"

namespace {

// A 600 × 100 memory canvas of the screen's format for the items to draw into.
struct MemoryCanvas {
  // The bitmap is made from the screen's DC, not from the new memory DC: that one starts with a 1
  // × 1 monochrome bitmap selected, so a bitmap compatible with it would be monochrome too.
  MemoryCanvas() {
    lists_test::EnsureApp();
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 600, 100);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryCanvas() {
    // The old bitmap goes back first, because DeleteObject fails on a bitmap still selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST(NoItemInfo, FrameIndexFollowsStateAndToggle) {
  CNoItemInfoEx item(nullptr);
  struct Case {
    BYTE enabled, pressed, hot, toggled;
    // The frame is the state (0 normal, 1 hot, 2 pressed, 3 disabled) plus 4 when toggled.
    // Disabled outranks pressed and pressed outranks hot: {0, 1, 1, 0} gives 3, and {0, 0, 0, 1}
    // gives 3 + 4 = 7.
    int frame;
  } cases[] = {
      {1, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 2}, {0, 1, 1, 0, 3}, {1, 0, 0, 1, 4}, {1, 0, 1, 1, 5}, {0, 0, 0, 1, 7},
  };
  for (const Case& c : cases) {
    item.m_enabled = c.enabled;
    item.m_pressed = c.pressed;
    item.m_hot = c.hot;
    item.m_toggled = c.toggled;
    // The flags are BYTEs, which a stream would print as characters without the casts.
    EXPECT_EQ(item.FrameIndex(), c.frame) << int(c.enabled) << int(c.pressed) << int(c.hot) << int(c.toggled);
  }
}

TEST(NoItemInfo, TextWithoutLinksTakesNoPressAndCentresOnItsWidth) {
  MemoryCanvas canvas;
  HDC dc = canvas.dc;
  CNoItemInfoEx item(nullptr);
  TUIFontInfo style;
  item.SetTexts(L"您的网盘中没有照片", style, style, style, style);
  item.Draw(dc, RECT{0, 10, 600, 90});
  const int w = item.m_rect.right - item.m_rect.left;
  EXPECT_GT(w, 0);
  EXPECT_EQ(item.m_rect.left, (600 - w) / 2);
  EXPECT_EQ(item.m_rect.bottom - item.m_rect.top, 20);
  // A left of -1 means that drawing placed no toggle.
  EXPECT_EQ(item.m_toggleRect.left, -1);
  EXPECT_EQ(item.m_linkCount, 0);
  item.OnMouseMove(0, item.m_rect.left + 2, item.m_rect.top + 2);
  EXPECT_FALSE(item.WantsHandCursor());
  item.OnLButtonDown(0, item.m_rect.left + 2, item.m_rect.top + 2);
  EXPECT_EQ(item.m_pressed, 0);

  // With a picture (and no links) a press anywhere counts.
  Gdiplus::Bitmap strip(400, 50);
  item.m_picture.pImage = &strip;
  // Eight frames across 400 pixels make each 50 wide, so the picture starts at (600 - 50) / 2 =
  // 275.
  item.m_picture.nFrameCount = 8;
  item.Draw(dc, RECT{0, 10, 600, 90});
  EXPECT_EQ(item.m_rect.left, (600 - 50) / 2);
  EXPECT_EQ(item.m_rect.right - item.m_rect.left, 50);
  // The point (1, 1) lies left of the picture and above the drawn area, so the press cannot have
  // counted by hitting either.
  item.OnLButtonDown(0, 1, 1);
  EXPECT_EQ(item.m_pressed, 1);
  item.OnLButtonUp(0, 1, 1, nullptr);
  EXPECT_EQ(item.m_pressed, 0);
}

// Markup draws as runs with its link found also without a paint manager; the text is
// measured without its tags, so it centres on what shows.
TEST(NoItemInfo, MarkupFindsItsLinkWithoutAPaintManagerAndCentresOnTheShownText) {
  MemoryCanvas canvas;
  HDC dc = canvas.dc;
  TUIFontInfo style;
  CNoItemInfoEx plain(nullptr), marked(nullptr);
  plain.SetTexts(L"照片分组，立即 新建一个相册", style, style, style, style);
  marked.SetTexts(L"照片分组，立即 <c #3a8cf2><a>新建一个相册</a></c>", style, style, style, style);
  plain.Draw(dc, RECT{0, 10, 600, 90});
  marked.Draw(dc, RECT{0, 10, 600, 90});
  const int plainWidth = plain.m_rect.right - plain.m_rect.left;
  const int markedWidth = marked.m_rect.right - marked.m_rect.left;
  // Two pixels allow for rounding between the two measurements; tags counted as text would add far
  // more.
  EXPECT_LE(std::abs(markedWidth - plainWidth), 2) << plainWidth << " " << markedWidth;
  // Stops the test here if no link was found, since m_links[0] is read next.
  ASSERT_EQ(marked.m_linkCount, 1);
  const RECT link = marked.m_links[0];
  EXPECT_GT(link.left, marked.m_rect.left + 20) << "the link is the text's tail";
  marked.OnMouseMove(0, (link.left + link.right) / 2, (link.top + link.bottom) / 2);
  EXPECT_TRUE(marked.WantsHandCursor());
}

TEST(NoItemInfo, TheToggleFlipsOnlyOnAReleaseInsideIt) {
  CNoItemInfoEx item(nullptr);
  item.m_toggleActive = 1;
  // Set by hand in place of a Draw, so this test needs no canvas.
  item.m_toggleRect = RECT{10, 0, 30, 20};
  item.OnMouseMove(0, 15, 5);
  EXPECT_EQ(item.m_hot, 1);
  item.OnLButtonDown(0, 15, 5);
  EXPECT_EQ(item.m_pressed, 1);
  // The release ends the press even though it flips nothing, so the next try needs a press of its
  // own.
  item.OnLButtonUp(0, 100, 5, nullptr);  // released outside
  EXPECT_EQ(item.m_toggled, 0);
  EXPECT_EQ(item.m_pressed, 0);
  item.OnLButtonDown(0, 15, 5);
  item.OnLButtonUp(0, 16, 6, nullptr);
  EXPECT_EQ(item.m_toggled, 1);
  item.OnMouseMove(0, 100, 5);
  EXPECT_EQ(item.m_hot, 0);
  item.OnLButtonDown(0, 100, 5);  // outside the toggle: no press
  EXPECT_EQ(item.m_pressed, 0);
}

}  // namespace
