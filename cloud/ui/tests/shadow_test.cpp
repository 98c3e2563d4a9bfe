/*
 * Checks the shadow control's cached bitmap, which depends on the size and not the position, and
 * then the separate window that carries a shadow, which must stay out of the way of focus and
 * mouse input.
 */
#include "ui/shadow.h"

#include "extra_controls_host.h"
#include "ui/ui_theme.h"

using namespace uitest;

TEST(Shadow, MovingWithoutResizingKeepsTheCache) {
  EnsureUiTestApp();
  auto img = SolidBitmap(30, 30, 10, 20, 30);
  TUIImageInfo info;
  info.pImage = img.get();
  info.rcStyleBox = RECT{10, 10, 10, 10};
  CUIShadow shadow;
  shadow.SetShadowImage(info);
  shadow.SetPos(RECT{0, 0, 100, 80});
  ASSERT_TRUE(shadow.HasCache());
  const HBITMAP first = shadow.GetCacheBitmap();
  // The size is still 100 x 80, so the call changes nothing; only the wider rectangle below makes
  // a new bitmap.
  shadow.SetPos(RECT{5, 5, 105, 85});
  EXPECT_EQ(shadow.GetCacheBitmap(), first);
  EXPECT_EQ(shadow.GetPos().left, 0);  // not even moved
  shadow.SetPos(RECT{0, 0, 120, 80});
  EXPECT_NE(shadow.GetCacheBitmap(), first);
  Canvas canvas(120, 80);
  shadow.DoPaint(canvas.dc, RECT{0, 0, 120, 80});
  EXPECT_EQ(canvas.At(60, 40), RGB(10, 20, 30));
  // Right and bottom are exclusive, so (119, 79) is the last pixel: the rebuilt picture reaches
  // the new corner.
  EXPECT_EQ(canvas.At(119, 79), RGB(10, 20, 30));
}

TEST_F(ControlHost, ShadowWindowNeverTakesFocusOrMouse) {
  CUIShadowWnd shadow;
  ASSERT_NE(shadow.Create(hwnd(), RECT{-5, -5, 305, 205}), nullptr);
  const LONG ex = GetWindowLongW(shadow.GetHWND(), GWL_EXSTYLE);
  EXPECT_NE(ex & WS_EX_NOACTIVATE, 0);
  EXPECT_NE(ex & WS_EX_TRANSPARENT, 0);
  EXPECT_FALSE(IsWindowEnabled(shadow.GetHWND()));
  EXPECT_EQ(SendMessageW(shadow.GetHWND(), WM_NCHITTEST, 0, 0), HTCLIENT);
  ASSERT_NE(shadow.GetRoot(), nullptr);
  EXPECT_EQ(shadow.GetRoot()->GetInterface(L"Shadow"), shadow.GetRoot());
  // A pop-up dialog on a 32-bit display gets one; a child window never does.
  EXPECT_EQ(CUIShadowWnd::WantsShadow(hwnd()), IsDisplay32BitCached());
  HostWnd child;
  ASSERT_NE(child.Create(hwnd(), L"c", WS_CHILD, 0, 0, 0, 10, 10), nullptr);
  EXPECT_FALSE(CUIShadowWnd::WantsShadow(child.GetHWND()));
}
