// The render engine on memory DCs: frame layout and draw modes, nine-grid, alpha,
// gradients with and without the system fill, markup text measuring, prefixes and
// links, progress bars, styled text and the bitmap conversions.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"

using namespace Gdiplus;

namespace {

// A memory DC over a white 32-bit surface (or a transparent one, as a layered window's
// picture starts).
struct Canvas {
  Canvas(int w, int h, bool white = true) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CUIRender::CreateARGB32Bitmap(nullptr, w, h);
    old = SelectObject(dc, bmp);
    RECT all{0, 0, w, h};
    if (white) CUIRender::DrawColor(dc, nullptr, all, RGB(255, 255, 255));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  int width, height;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

// A strip of solid frames, each its own colour.
std::unique_ptr<Bitmap> Strip(int frameW, int frameH, const std::vector<COLORREF>& colours, int perRow) {
  const int rows = (static_cast<int>(colours.size()) + perRow - 1) / perRow;
  auto b = std::make_unique<Bitmap>(frameW * std::min<int>(perRow, colours.size()), frameH * rows, PixelFormat32bppARGB);
  for (size_t i = 0; i < colours.size(); ++i)
    for (int y = 0; y < frameH; ++y)
      for (int x = 0; x < frameW; ++x)
        b->SetPixel(static_cast<int>(i % perRow) * frameW + x, static_cast<int>(i / perRow) * frameH + y,
                    Color(255, GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])));
  return b;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiTestApp(); }
};

class TextHost : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UIRenderTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CREATE) pm.Init(m_hWnd);
    return CWindowWnd::HandleMessage(msg, w, l);
  }
  CUIPaintManager pm;
};

}  // namespace

TEST_F(RenderTest, FramesFollowTheStripLayoutAndBadRequestsDrawNothing) {
  auto strip = Strip(10, 10, {kRed, kBlue, RGB(0, 255, 0), RGB(0, 0, 0), kRed, kBlue}, 4);
  TUIImageInfo info;
  info.pImage = strip.get();
  info.nFrameCount = 6;
  info.nFramesPerRow = 4;
  RECT f5 = CUIRender::GetFrameRect(info, 5);
  EXPECT_EQ(f5.left, 10);
  EXPECT_EQ(f5.top, 10);
  info.nFramesPerRow = 0;  // counts as 1: every frame in its own row
  info.nFrameCount = 2;
  RECT f1 = CUIRender::GetFrameRect(info, 1);
  EXPECT_EQ(f1.top, 10);  // 40 x 20 strip, one frame per row: 40 x 10 frames
  EXPECT_EQ(f1.right - f1.left, 40);

  Canvas c(40, 40);
  info.nFramesPerRow = 4;
  info.nFrameCount = 6;
  const RECT all{0, 0, 40, 40};
  EXPECT_FALSE(CUIRender::DrawImageFrameDC(c.dc, all, info, 6, UIDRAW_CENTER));
  EXPECT_FALSE(CUIRender::DrawImageFrameDC(c.dc, all, info, -1, UIDRAW_CENTER));
  EXPECT_FALSE(CUIRender::DrawImageFrameDC(c.dc, all, info, 0, 15));
  TUIImageInfo none;
  EXPECT_FALSE(CUIRender::DrawImageFrameDC(c.dc, all, none, 0, UIDRAW_CENTER));
  EXPECT_EQ(c.At(20, 20), kWhite);
  EXPECT_TRUE(CUIRender::DrawImageFrameDC(c.dc, all, info, 1, UIDRAW_CENTER));
  EXPECT_EQ(c.At(20, 20), kBlue);
  EXPECT_EQ(c.At(14, 14), kWhite);
}

TEST_F(RenderTest, DrawModesPlaceTheFrameInTheRectangle) {
  auto img = Strip(10, 10, {kRed}, 4);
  TUIImageInfo info;
  info.pImage = img.get();
  struct Case {
    int mode;
    POINT inside;
    POINT outside;
  } cases[] = {
      {UIDRAW_LEFTTOP, {2, 2}, {12, 12}},     {UIDRAW_LEFTMIDDLE, {2, 20}, {2, 2}},
      {UIDRAW_LEFTBOTTOM, {2, 38}, {2, 20}},  {UIDRAW_CENTERTOP, {20, 2}, {2, 2}},
      {UIDRAW_CENTER, {20, 20}, {2, 2}},      {UIDRAW_CENTERBOTTOM, {20, 38}, {20, 20}},
      {UIDRAW_RIGHTTOP, {38, 2}, {20, 2}},    {UIDRAW_RIGHTMIDDLE, {38, 20}, {38, 2}},
      {UIDRAW_RIGHTBOTTOM, {38, 38}, {20, 20}}, {UIDRAW_STRETCH, {1, 38}, {-1, -1}},
      {UIDRAW_TILE, {35, 35}, {-1, -1}},
  };
  for (const auto& k : cases) {
    Canvas c(40, 40);
    ASSERT_TRUE(CUIRender::DrawImageFrameDC(c.dc, RECT{0, 0, 40, 40}, info, 0, k.mode));
    EXPECT_EQ(c.At(k.inside.x, k.inside.y), kRed) << "mode " << k.mode;
    if (k.outside.x >= 0) { EXPECT_EQ(c.At(k.outside.x, k.outside.y), kWhite) << "mode " << k.mode; }
  }
  // Fit scales a wide frame down with its aspect kept, centred; it never enlarges.
  auto wide = Strip(80, 40, {kBlue}, 4);
  info.pImage = wide.get();
  Canvas c(40, 40);
  CUIRender::DrawImageFrameDC(c.dc, RECT{0, 0, 40, 40}, info, 0, UIDRAW_FIT);
  EXPECT_EQ(c.At(20, 20), kBlue);
  EXPECT_EQ(c.At(20, 5), kWhite);  // 40 x 20 placed at y 10
  // Alpha fades the frame over what is below.
  info.pImage = img.get();
  info.nAlpha = 128;
  Canvas d(10, 10);
  CUIRender::DrawImageFrameDC(d.dc, RECT{0, 0, 10, 10}, info, 0, UIDRAW_LEFTTOP);
  const COLORREF faded = d.At(5, 5);
  EXPECT_EQ(GetRValue(faded), 255);
  EXPECT_NEAR(GetGValue(faded), 127, 3);
}

TEST_F(RenderTest, NineGridKeepsCornersAndStretchesTheMiddle) {
  // A 9 x 9 source: 3-pixel red border, blue middle.
  auto src = std::make_unique<Bitmap>(9, 9, PixelFormat32bppARGB);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool edge = x < 3 || y < 3 || x >= 6 || y >= 6;
      src->SetPixel(x, y, edge ? Color(255, 255, 0, 0) : Color(255, 0, 0, 255));
    }
  const RECT source{0, 0, 9, 9};
  {
    Canvas c(9, 9);  // same size: drawn once, unscaled
    CUIRender::DrawImageStyleBoxDC(c.dc, RECT{0, 0, 9, 9}, source, src.get(), false, 3, 3, 3, 3);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(4, 4), kBlue);
  }
  struct Case {
    RECT dest;
    POINT edge;
    POINT middle;
  } cases[] = {
      {{0, 0, 9, 40}, {4, 38}, {4, 20}},    // same width: three bands
      {{0, 0, 40, 9}, {38, 4}, {20, 4}},    // same height: three bands
      {{0, 0, 40, 30}, {39, 29}, {20, 15}},  // nine pieces
  };
  for (bool tile : {false, true})
    for (const auto& k : cases) {
      Canvas c(40, 40);
      CUIRender::DrawImageStyleBoxDC(c.dc, k.dest, source, src.get(), tile, 3, 3, 3, 3);
      EXPECT_EQ(c.At(k.edge.x, k.edge.y), kRed);
      EXPECT_EQ(c.At(k.middle.x, k.middle.y), kBlue);
      EXPECT_EQ(c.At(k.dest.right - 3, k.dest.bottom - 3), kRed);
      EXPECT_EQ(c.At(k.dest.right - 4, k.dest.bottom - 4), kBlue);
    }
  // An excluded rectangle stays untouched.
  Canvas c(40, 40);
  const RECT hole{10, 10, 20, 20};
  CUIRender::DrawImageStyleBoxDC(c.dc, RECT{0, 0, 40, 40}, source, src.get(), false, 3, 3, 3, 3, &hole, 1);
  EXPECT_EQ(c.At(15, 15), kWhite);
  EXPECT_EQ(c.At(25, 25), kBlue);
}

TEST_F(RenderTest, GradientsUseTheSystemFillOrBandsOfTheStepCount) {
  auto colours = [](const Canvas& c) {
    std::set<COLORREF> seen;
    for (int y = 0; y < c.height; ++y) seen.insert(c.At(5, y));
    return seen;
  };
  {
    Canvas c(10, 64);
    CUIRender::DrawGradient(c.dc, nullptr, RECT{0, 0, 10, 64}, kRed, kBlue, true, 5);
    EXPECT_GT(colours(c).size(), 16u);  // the step count is ignored
    EXPECT_GT(GetRValue(c.At(5, 0)), 240);
    EXPECT_GT(GetBValue(c.At(5, 63)), 240);
  }
  CUIRender::SetGradientFillAvailable(false);
  Canvas c(10, 64);
  CUIRender::DrawGradient(c.dc, nullptr, RECT{0, 0, 10, 64}, kRed, kBlue, true, 5);
  CUIRender::SetGradientFillAvailable(true);
  EXPECT_EQ(colours(c).size(), 4u);
  EXPECT_EQ(c.At(5, 63), kBlue);  // the second colour at the bottom band
  EXPECT_EQ(c.At(5, 0), RGB(191, 0, 63));
}

TEST_F(RenderTest, MarkupTextMeasuresPrefixesAndRecordsLinks) {
  TextHost host;
  ASSERT_NE(host.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  CUIPaintManager& pm = host.pm;
  Canvas c(400, 200);
  auto width = [&](LPCWSTR text, UINT extra) {
    RECT r{0, 0, 9999, 100};
    int n = 0;
    CUIRender::DrawText(c.dc, &pm, r, text, 0, UI_NO_BACKGROUND, nullptr, n, DT_SINGLELINE | DT_CALCRECT | extra);
    return r.right;
  };
  EXPECT_GT(width(L"File", 0), 0);
  EXPECT_EQ(width(L"&File", 0), width(L"File", 0));
  EXPECT_GT(width(L"&File", DT_NOPREFIX), width(L"File", 0));
  EXPECT_EQ(width(L"<b>bold</b>", 0), width(L"<b>bold</b>", 0));
  EXPECT_GT(width(L"<b>bold</b>", 0), width(L"bold", 0));
  // A text that does not fit ends where the pen stopped, plus 3.
  RECT narrow{9990, 0, 10000, 100};
  int n = 0;
  CUIRender::DrawText(c.dc, &pm, narrow, L"long text", 0, UI_NO_BACKGROUND, nullptr, n, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(narrow.right, 10000 + 3);
  RECT empty{5, 5, 5, 5};
  CUIRender::DrawText(c.dc, &pm, empty, L"x", 0, UI_NO_BACKGROUND, nullptr, n, 0);
  EXPECT_EQ(empty.right, 5);

  // A link broken over two lines gives two rectangles; unused slots are zeroed.
  RECT links[4];
  int count = 4;
  RECT box{0, 0, width(L"aaaa bbbb", 0) + 2, 200};
  CUIRender::DrawText(c.dc, &pm, box, L"aaaa <a>bbbb cccc</a> dd", 0, UI_NO_BACKGROUND, links, count, DT_WORDBREAK);
  ASSERT_EQ(count, 2);
  EXPECT_LT(links[0].top, links[1].top);
  EXPECT_EQ(links[2].right, 0);

  // The prefix underline shows only after Tab was used in the window.
  auto dark = [&](const Canvas& k) {
    int d = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) d += GetRValue(k.At(x, y)) < 128 ? 1 : 0;
    return d;
  };
  Canvas plain(60, 40), cued(60, 40);
  RECT r1{0, 0, 60, 40}, r2{0, 0, 60, 40};
  CUIRender::DrawText(plain.dc, &pm, r1, L"&x", 0, UI_NO_BACKGROUND, nullptr, n, 0);
  MSG tab{host.GetHWND(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  pm.TranslateMessage(&tab);
  ASSERT_TRUE(pm.AreKeyboardCuesShown());
  CUIRender::DrawText(cued.dc, &pm, r2, L"&x", 0, UI_NO_BACKGROUND, nullptr, n, 0);
  EXPECT_GT(dark(cued), dark(plain));
  // Theme text with colour 65 has no background.
  Canvas t(60, 40);
  RECT r3{0, 0, 60, 40};
  CUIRender::DrawThemeText(t.dc, &pm, r3, L"", 9, UI_THEME_NO_COLOR, nullptr, n, 0);
  EXPECT_EQ(t.At(30, 20), kWhite);
  RECT r4{0, 0, 60, 40};
  CUIRender::DrawThemeText(t.dc, &pm, r4, L"", 9, 55, nullptr, n, 0);
  EXPECT_EQ(t.At(30, 20), pm.GetThemeColor(55));
}

TEST_F(RenderTest, ProgressBarsStylesTextAndBitmapConversions) {
  auto strip = Strip(16, 12, {RGB(200, 200, 200), RGB(0, 160, 0)}, 4);
  TUIImageInfo info;
  info.pImage = strip.get();
  info.nFrameCount = 2;
  info.rcStyleBox = RECT{4, 4, 4, 4};
  {
    Canvas c(100, 12);
    EXPECT_EQ(CUIRender::DrawImageProgress(c.dc, RECT{0, 0, 100, 12}, info, 50, 10, 10, false), 1);
    EXPECT_EQ(c.At(5, 6), RGB(200, 200, 200));  // maximum equals minimum: background only
  }
  {
    Canvas c(100, 12);
    CUIRender::DrawImageProgress(c.dc, RECT{0, 0, 100, 12}, info, 50, 100, 0, true);
    EXPECT_EQ(c.At(20, 6), RGB(0, 160, 0));
    EXPECT_EQ(c.At(80, 6), RGB(200, 200, 200));
    Canvas d(100, 12);
    CUIRender::DrawImageProgress(d.dc, RECT{0, 0, 100, 12}, info, -5, 100, 0, true);
    EXPECT_EQ(d.At(2, 6), RGB(200, 200, 200));  // a negative value fills nothing
  }
  TUIImageInfo none;
  Canvas e(10, 10);
  EXPECT_EQ(CUIRender::DrawImageProgress(e.dc, RECT{0, 0, 10, 10}, none, 1, 2, 0, false), 0);

  // Styled text measures through both renderers and draws in its colour.
  TUIFontInfo style;
  style.nSize = 14;
  style.crText = RGB(0, 0, 200);
  style.nAlpha = 255;
  for (bool gdiplus : {false, true}) {
    RECT r{0, 0, 400, 100};
    CUIRender::DrawStyledText(e.dc, r, L"Measure me", style, DT_CALCRECT | DT_SINGLELINE, gdiplus, nullptr);
    EXPECT_GT(r.right, 40);
    EXPECT_LT(r.right, 200);
    EXPECT_GE(r.bottom, 14);
    Canvas c(120, 30);
    RECT d{0, 0, 120, 30};
    CUIRender::DrawStyledText(c.dc, d, L"MMMMMMMM", style, DT_SINGLELINE | DT_VCENTER, gdiplus, nullptr);
    int blue = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) blue += c.At(x, y) == RGB(0, 0, 200) ? 1 : 0;
    EXPECT_GT(blue, 20) << (gdiplus ? "GDI+" : "GDI");
  }

  // HBITMAP to image keeps the row order; the new 32-bit bitmap starts zeroed.
  HBITMAP made = CUIRender::CreateARGB32Bitmap(nullptr, 4, 3);
  ASSERT_NE(made, nullptr);
  BITMAP bm{};
  GetObjectW(made, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  Canvas src(4, 3);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 3, 2, kBlue);
  std::unique_ptr<Bitmap> img(CUIRender::HBitmapToImage(src.bmp, PixelFormat32bppARGB));
  ASSERT_NE(img, nullptr);
  Color px;
  img->GetPixel(0, 0, &px);
  EXPECT_EQ(px.ToCOLORREF(), kRed);
  img->GetPixel(3, 2, &px);
  EXPECT_EQ(px.ToCOLORREF(), kBlue);
  EXPECT_EQ(img->GetPixelFormat(), PixelFormat32bppPARGB);
  EXPECT_EQ(CUIRender::HBitmapToImage(nullptr, PixelFormat32bppARGB), nullptr);
  DeleteObject(made);
}

// Text drawn across the transparent edge of a layered picture (a menu row reaching into its
// frame's shadow) leaves the edge transparent and the opaque part as it was: only the letters
// are drawn.
TEST_F(RenderTest, TextKeepsTheTransparencyAroundItsLetters) {
  TUIFontInfo style;
  style.nSize = 14;
  style.crText = RGB(0, 0, 200);
  style.nAlpha = 255;
  for (bool gdiplus : {false, true}) {
    Canvas c(160, 30, false);
    RECT body{0, 4, 120, 30};
    CUIRender::DrawColor(c.dc, nullptr, body, RGB(255, 255, 255));
    RECT row{0, 0, 160, 30};
    CUIRender::DrawStyledText(c.dc, row, L"MMM", style, DT_SINGLELINE | DT_VCENTER, gdiplus, nullptr);
    std::unique_ptr<Bitmap> picture(CUIRender::HBitmapToImage(c.bmp, PixelFormat32bppARGB));
    ASSERT_NE(picture, nullptr);
    Color px;
    // Past the letters (x > 60) the edge stays clear; the body stays opaque throughout.
    int letters = 0, coveredEdge = 0, clearedBody = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 160; ++x) {
        picture->GetPixel(x, y, &px);
        const bool edge = x >= 120 || y < 4;
        coveredEdge += edge && x > 60 && px.GetA() != 0 ? 1 : 0;
        clearedBody += !edge && px.GetA() != 255 ? 1 : 0;
        letters += !edge && px.ToCOLORREF() == RGB(0, 0, 200) ? 1 : 0;
      }
    EXPECT_EQ(coveredEdge, 0) << (gdiplus ? "GDI+" : "GDI");
    EXPECT_EQ(clearedBody, 0) << (gdiplus ? "GDI+" : "GDI");
    EXPECT_GT(letters, 20) << (gdiplus ? "GDI+" : "GDI");
  }
}
