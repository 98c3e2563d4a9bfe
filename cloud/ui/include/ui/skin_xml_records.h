// Records that skin XML property elements hand to controls: a background image entry
// of a dialog layout and an icon description.
#pragma once
#include "ui/ui_image.h"
#include "ui/ui_string.h"
#include "win/gdiplus.h"
#include "win/types.h"

// Anchor bits of the "mode" and "referposmode" letters: l t r b x y c v.
constexpr UINT UIANCHOR_LEFT = 1;
constexpr UINT UIANCHOR_TOP = 2;
constexpr UINT UIANCHOR_RIGHT = 4;
constexpr UINT UIANCHOR_BOTTOM = 8;
constexpr UINT UIANCHOR_X = 16;
constexpr UINT UIANCHOR_Y = 32;
constexpr UINT UIANCHOR_HCENTER = 64;
constexpr UINT UIANCHOR_VCENTER = 128;

// Draw styles of a background image: 1 tiled, 2 stretched, 4 nine-grid.
constexpr UINT UIBKDRAW_TILE = 1;
constexpr UINT UIBKDRAW_STRETCH = 2;
constexpr UINT UIBKDRAW_STYLEBOX = 4;

struct TUIBkImageInfo {
  Gdiplus::Image* pImage = nullptr;
  RECT rcSource{0, 0, 0, 0};
  RECT rcDraw{0, 0, 0, 0};
  UINT uReferPosMode = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
  UINT uDrawMode = UIBKDRAW_STRETCH;
  RECT rcStyleBox{0, 0, 0, 0};
};

struct TUIIconInfo {
  int nWidth = 0;
  Gdiplus::Image* pImage = nullptr;
};

// One cell of a list row as skins describe it ("listsubiteminfo").
struct TUIListSubItemInfo {
  TUIImageInfo image;
  CStdString strTitle;
  CStdString strText;
  UINT uState = 0;
  RECT rcSub{0, 0, 0, 0};
  RECT rcKey{0, 0, 0, 0};
  bool bCheck = false;
  bool bEnable = false;
};
