// The drawing operations every windowless control paints with: clips, fills,
// lines, the GDI markup text renderer over the theme fonts, gradients, bitmap
// conversions, skin images (one frame of a strip placed by a draw mode, nine-grid,
// tiled, faded by alpha), progress bars, and styled text through GDI or GDI+.
#pragma once
#include "ui/ui_image.h"
#include "ui/ui_style.h"
#include "win/gdi.h"
#include "win/gdiplus.h"
#include "win/user.h"

class CUIPaintManager;

struct TUIRenderClip {
  RECT rcItem{0, 0, 0, 0};
  HDC hDC = nullptr;
  HRGN hRgn = nullptr;
  HRGN hOldRgn = nullptr;
};

// Background colour value that DrawText treats as "no background".
constexpr COLORREF UI_NO_BACKGROUND = 0x010101;
// Theme colour number that DrawThemeText treats as "no background".
constexpr int UI_THEME_NO_COLOR = 65;

class CUIRender {
 public:
  static void GenerateClip(HDC dc, RECT rc, TUIRenderClip& clip, int mode = RGN_AND);
  static void ClearClip(TUIRenderClip& clip);

  static void DrawColor(HDC dc, CUIPaintManager* manager, const RECT& rc, COLORREF color);
  static void DrawLine(HDC dc, CUIPaintManager* manager, int x1, int y1, int x2, int y2, COLORREF color);
  static void DrawRect(HDC dc, CUIPaintManager* manager, int left, int top, int right, int bottom, COLORREF color);

  // Markup text with the manager's theme fonts. links: capacity on entry, used on
  // return (rects may be null with a capacity of 0).
  static void DrawText(HDC dc, CUIPaintManager* manager, RECT& rc, LPCWSTR text, COLORREF textColor,
                       COLORREF backColor, RECT* links, int& linkCount, UINT format);
  static void DrawThemeText(HDC dc, CUIPaintManager* manager, RECT& rc, LPCWSTR text, int textColor, int backColor,
                            RECT* links, int& linkCount, UINT format);

  // Makes the rectangle fully transparent (alpha 0): the clean start of a layered
  // window's picture. A black GDI fill did that on the original system, where GDI left
  // the alpha byte at 0; here GDI fills are opaque.
  static void ClearToTransparent(HDC dc, const RECT& rc);

  static void DrawGradient(HDC dc, CUIPaintManager* manager, const RECT& rc, COLORREF first, COLORREF second,
                           bool vertical, int steps);
  // Whether DrawGradient may use the system's gradient fill; without it the
  // rectangle is filled in bands (the fallback of systems that lack it).
  static void SetGradientFillAvailable(bool available);

  static HBITMAP CreateARGB32Bitmap(HDC dc, int width, int height);
  static Gdiplus::Bitmap* IconToBitmap(HICON icon);
  static Gdiplus::Bitmap* HBitmapToImage(HBITMAP bitmap, Gdiplus::PixelFormat format);

  static void DrawImageStyleBox(Gdiplus::Graphics& g, const RECT& dest, const RECT& src, Gdiplus::Image* image,
                                bool tile, int left, int top, int right, int bottom, const RECT* exclude = nullptr,
                                int excludeCount = 0);
  static void DrawImageStyleBoxDC(HDC dc, const RECT& dest, const RECT& src, Gdiplus::Image* image, bool tile,
                                  int left, int top, int right, int bottom, const RECT* exclude = nullptr,
                                  int excludeCount = 0);
  static bool DrawImageFrame(Gdiplus::Graphics& g, const RECT& dest, const TUIImageInfo& image, int frame, int mode,
                             bool tile = false, const RECT* exclude = nullptr, int excludeCount = 0);
  static bool DrawImageFrameDC(HDC dc, const RECT& dest, const TUIImageInfo& image, int frame, int mode,
                               bool tile = false, const RECT* exclude = nullptr, int excludeCount = 0);
  // Frame 0 as the bar's background, frame 1 as its fill; 0 when nothing was drawn.
  static int DrawImageProgress(HDC dc, const RECT& rc, const TUIImageInfo& image, int value, int maximum,
                               int minimum, bool minimumFill);
  // The rectangle of a frame inside the strip.
  static RECT GetFrameRect(const TUIImageInfo& image, int frame);

  static void DrawStyledText(HDC dc, RECT& rc, LPCWSTR text, const TUIFontInfo& style, UINT format, bool gdiplus,
                             CUIPaintManager* manager, RECT* links = nullptr, int* linkCount = nullptr);
  static void DrawStyledTextGdiplus(Gdiplus::Graphics& g, RECT& rc, LPCWSTR text, const TUIFontInfo& style,
                                    UINT format, CUIPaintManager* manager, RECT* links = nullptr,
                                    int* linkCount = nullptr);
};
