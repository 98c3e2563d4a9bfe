// Menu item pictures from skin images: the first frame with its alpha becomes the item's
// bitmap; a missing image or item leaves the menu as it was.
#include "ui/menu_images.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace {

HBITMAP ItemBitmap(HMENU menu, UINT id) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP;
  return GetMenuItemInfoW(menu, id, FALSE, &info) ? info.hbmpItem : nullptr;
}

}  // namespace

TEST(MenuItemImagesTest, TheFirstFrameBecomesTheItemsBitmapWithItsSeeThroughParts) {
  EnsureUiTestApp();
  Gdiplus::Bitmap strip(32, 16);  // two 16 x 16 frames: red with a see-through column, then green
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      strip.SetPixel(x, y, x >= 16 ? Gdiplus::Color(255, 0, 255, 0)
                           : x == 0 ? Gdiplus::Color(0, 0, 0, 0)
                                    : Gdiplus::Color(255, 255, 0, 0));
  TUIImageInfo image;
  image.pImage = &strip;
  image.nFrameCount = 2;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 7, L"上传本地文件");
  AppendMenuW(menu, MF_STRING, 8, L"新建文件夹");
  {
    CMenuItemImages images;
    EXPECT_FALSE(images.Set(menu, 99, image));                          // no such item
    EXPECT_FALSE(images.Set(menu, 8, L"bar\\no_such_picture.png"));     // not in the skin
    EXPECT_EQ(ItemBitmap(menu, 8), nullptr);
    ASSERT_TRUE(images.Set(menu, 7, image));
    HBITMAP bitmap = ItemBitmap(menu, 7);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    ASSERT_NE(info.bmBits, nullptr);
    // Rows bottom-up or top-down alike: column 0 is see-through, the rest opaque red.
    const auto* px = static_cast<const BYTE*>(info.bmBits);
    const int stride = info.bmWidthBytes;
    for (int y : {0, 8, 15}) {
      EXPECT_EQ(px[y * stride + 3], 0) << y;
      const BYTE* red = px + y * stride + 8 * 4;
      EXPECT_EQ(red[2], 255) << y;
      EXPECT_EQ(red[1], 0) << y;
      EXPECT_EQ(red[3], 255) << y;
    }
  }
  DestroyMenu(menu);
}
