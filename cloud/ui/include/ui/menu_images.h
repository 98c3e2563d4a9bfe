// Pictures of a window-layer pop-up menu's items taken from the skin: each becomes a bitmap
// holding the image's first frame with its alpha, set as the item's MENUITEMINFO hbmpItem.
// The holder frees the bitmaps: it lives until the menu has closed.
#pragma once
#include <vector>

#include "ui/ui_image.h"
#include "win/menu.h"

class CMenuItemImages {
 public:
  CMenuItemImages() = default;
  ~CMenuItemImages();
  CMenuItemImages(const CMenuItemImages&) = delete;
  CMenuItemImages& operator=(const CMenuItemImages&) = delete;

  // Sets the skin's image as the picture of the item with the command id. False, and the
  // item left without a picture, when the skin lacks the image or the item is not found.
  bool Set(HMENU menu, UINT id, LPCWSTR skinPath);
  bool Set(HMENU menu, UINT id, const TUIImageInfo& image);

 private:
  std::vector<HBITMAP> m_bitmaps;
};
