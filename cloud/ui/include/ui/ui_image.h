// Image description of a skin image: the image strip, its frame layout, nine-grid
// edges, shadow margins, draw mode and alpha. Passed and stored by value; the image
// itself belongs to whoever loaded it (the skin package, or the program).
#pragma once
#include "win/gdiplus.h"
#include "win/types.h"

// Draw modes (the placement words of skins, see CUIControl::ParseImageDrawMode).
enum TUIImageDrawMode {
  UIDRAW_LEFTTOP = 0,
  UIDRAW_LEFTMIDDLE = 1,
  UIDRAW_LEFTBOTTOM = 2,
  UIDRAW_CENTERTOP = 3,
  UIDRAW_CENTER = 4,
  UIDRAW_CENTERBOTTOM = 5,
  UIDRAW_RIGHTTOP = 6,
  UIDRAW_RIGHTMIDDLE = 7,
  UIDRAW_RIGHTBOTTOM = 8,
  UIDRAW_TILE = 9,
  UIDRAW_STRETCH = 10,
  UIDRAW_STYLEBOX = 11,
  UIDRAW_FIT = 12,
  UIDRAW_SQUARE = 13,
  UIDRAW_SQUARE_TRIMMED = 14,
};

struct TUIImageInfo {
  Gdiplus::Image* pImage = nullptr;
  RECT rcSource{0, 0, 0, 0};
  int nFrameCount = 1;
  int nFramesPerRow = 4;
  RECT rcStyleBox{0, 0, 0, 0};  // nine-grid edges: left, top, right, bottom widths
  RECT rcShadow{0, 0, 0, 0};    // shadow margins: left, top, right, bottom
  int nDrawMode = UIDRAW_CENTER;
  int nAlpha = 255;
};
