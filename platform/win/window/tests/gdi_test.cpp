// Drawing layer: DCs, DIB sections, blits, AlphaBlend, gradients, regions and text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "canvas.h"
#include "win/gdi.h"

namespace {

using wwtest::Canvas;

// The negative height asks for an em of px pixels rather than a cell of that height, so an
// ideograph in TestFont(12) measures 12 wide. The caller owns the font and selects it out of the
// DC before deleting it.
HFONT TestFont(int px) {
  return CreateFontW(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Noto Sans CJK SC");
}

}  // namespace

// Pixels read back as 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so RGB(0x11, 0x22, 0x33) comes
// back as 0xFF112233: red and blue change places and the fill sets alpha to 0xFF.
TEST(Gdi, FillsAndFramesWriteOpaqueBgraPixels) {
  Canvas c(10, 10);
  EXPECT_EQ(c.At(5, 5), 0u);  // a new DIB section is zeroed
  c.Fill(RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(c.At(0, 0), 0xFF112233u);
  // The frame is one pixel wide, so this rectangle paints rows and columns 2 and 7 and nothing at
  // 8.
  RECT r{2, 2, 8, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FrameRect(c.dc, &r, red);
  EXPECT_EQ(c.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(c.At(7, 7), 0xFFFF0000u);
  EXPECT_EQ(c.At(8, 8), 0xFF112233u);  // right/bottom edges are exclusive
  EXPECT_EQ(c.At(4, 4), 0xFF112233u);  // a frame leaves the inside alone
  // GetPixel returns a COLORREF, which has no alpha, hence the comparison with RGB() and not with
  // 0xFFFF0000.
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(255, 0, 0));
  DeleteObject(red);
}

TEST(Gdi, OriginsAndClipRegionsMoveAndLimitDrawing) {
  Canvas c(20, 20);
  // The origin is added to logical coordinates: the 2 x 2 rectangle at (0,0) lands on surface
  // pixels 5 and 6 in both directions.
  SetViewportOrgEx(c.dc, 5, 5, nullptr);
  RECT r{0, 0, 2, 2};
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(c.dc, &r, b);
  EXPECT_EQ(c.At(5, 5), 0xFF0000FFu);
  EXPECT_EQ(c.At(0, 0), 0u);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);

  // The clip region is in device coordinates and survives SaveDC/RestoreDC.
  int saved = SaveDC(c.dc);
  HRGN clip = CreateRectRgn(10, 10, 12, 12);
  // The DC takes a copy of the region, so clip still belongs to the test and is deleted at the
  // end.
  EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 12);
  RECT all{0, 0, 20, 20};
  FillRect(c.dc, &all, b);
  EXPECT_EQ(c.At(10, 10), 0xFF0000FFu);
  EXPECT_EQ(c.At(12, 12), 0u);
  // The state was saved before the clip was selected, so restoring it lifts the clip and the same
  // fill now reaches (19,19).
  RestoreDC(c.dc, saved);
  FillRect(c.dc, &all, b);
  EXPECT_EQ(c.At(19, 19), 0xFF0000FFu);
  DeleteObject(clip);
  DeleteObject(b);
}

TEST(Gdi, RegionsCombineAndHitTest) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn writes into an existing region, so the target has to be created first, even if
  // empty.
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  // For each mode, kind is the expected result type, in a point the result must contain and out
  // one it must not. The squares overlap in (5,5)-(10,10): RGN_AND leaves just that rectangle,
  // hence SIMPLEREGION, while the other modes leave shapes that one rectangle can't describe.
  struct Case {
    int mode, kind;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_DIFF, COMPLEXREGION, {2, 2}, {6, 6}},
      {RGN_XOR, COMPLEXREGION, {12, 12}, {6, 6}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << k.mode;
    EXPECT_TRUE(PtInRegion(out, k.in.x, k.in.y)) << k.mode;
    EXPECT_FALSE(PtInRegion(out, k.out.x, k.out.y)) << k.mode;
  }
  // A winding polygon: a triangle covers its inside only.
  POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN t = CreatePolygonRgn(tri, 3, WINDING);
  EXPECT_TRUE(PtInRegion(t, 2, 2));
  // (18,18) lies within the triangle's bounding box but beyond its slanted edge, where x + y = 20,
  // so a test against the box alone would fail here.
  EXPECT_FALSE(PtInRegion(t, 18, 18));
  RECT box;
  EXPECT_EQ(GetRgnBox(t, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_LE(box.right, 20);
  // The region is moved in place, after the combinations above have used it: a now spans
  // (100,0)-(110,10).
  EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(a, 105, 5));
  for (HRGN r : {a, b, out, t}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(a));  // a deleted handle is no longer valid
}

TEST(Gdi, BitBltCopiesAllFourBytesAndStretchScales) {
  Canvas src(4, 4), dst(8, 8);
  for (int i = 0; i < 16; ++i) src.bits[i] = 0x80402010u;  // premultiplied, half transparent
  // SRCCOPY moves the pixel as it is: alpha 0x80 arrives unchanged, neither blended nor forced to
  // 0xFF.
  EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(2, 2), 0x80402010u);
  EXPECT_EQ(dst.At(1, 1), 0u);
  // The source has a single colour, so the result doesn't depend on how the scaling samples it.
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(dst.At(7, 7), 0x80402010u);
  // Overlapping copy within one surface reads the source before writing.
  dst.Fill(RGB(0, 0, 0));
  SetPixel(dst.dc, 0, 0, RGB(255, 255, 255));
  // Columns 0-3 go to 1-4. Copying left to right in place would carry the white pixel on into
  // column 2, which must get the old black of column 1.
  EXPECT_TRUE(BitBlt(dst.dc, 1, 0, 4, 1, dst.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dst.At(2, 0), 0xFF000000u);
}

TEST(Gdi, AlphaBlendUsesPremultipliedArithmetic) {
  // Source colours are already multiplied by their alpha, so each channel becomes src + dst * (1 -
  // alpha). In the first case green is 0 + 255 * (255 - 128) / 255 = 127, or 0x7F. A constant
  // alpha first scales the whole source, its alpha included.
  struct Case {
    DWORD src;
    BYTE constAlpha;
    BYTE format;
    DWORD dst;
    DWORD expect;
  } cases[] = {
      // half-transparent red over opaque white: red + white * (1 - 0.5)
      {0x80800000u, 255, AC_SRC_ALPHA, 0xFFFFFFFFu, 0xFFFF7F7Fu},
      // fully transparent source leaves the destination
      {0x00000000u, 255, AC_SRC_ALPHA, 0xFF336699u, 0xFF336699u},
      // constant alpha 128 on an opaque source: a half mix
      {0xFF0000FFu, 128, AC_SRC_ALPHA, 0xFFFF0000u, 0xFF7F0080u},
      // without per-pixel alpha the source counts as opaque
      {0x000000FFu, 255, 0, 0xFFFF0000u, 0xFF0000FFu},
  };
  for (const auto& k : cases) {
    Canvas src(2, 2), dst(2, 2);
    for (int i = 0; i < 4; ++i) {
      src.bits[i] = k.src;
      dst.bits[i] = k.dst;
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, k.constAlpha, k.format};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, bf));
    const DWORD got = dst.At(1, 1);
    // Each byte is compared by itself with a tolerance of 1, because the division by 255 may be
    // rounded either way.
    for (int shift = 0; shift < 32; shift += 8) {
      const int g = (got >> shift) & 0xFF, e = (k.expect >> shift) & 0xFF;
      EXPECT_NEAR(g, e, 1) << std::hex << k.src << " byte " << shift / 8 << " got " << got;
    }
  }
  Canvas src(2, 2), dst(2, 2);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A 2 x 2 source starting at (1,1) would reach (3,3) in a 2 x 2 bitmap. The call must fail
  // rather than clip the source.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, bf));  // source out of bounds
}

TEST(Gdi, GradientFillRunsFromFirstToSecondVertex) {
  Canvas c(100, 10);
  // Vertex channels are 16 bits wide with the 8-bit value in the high byte, so 0xFF00 stands for
  // 255. The order is x, y, red, green, blue, alpha: blue on the left, red on the right.
  TRIVERTEX v[2] = {{0, 0, 0x0000, 0x0000, 0xFF00, 0xFF00}, {100, 10, 0xFF00, 0x0000, 0x0000, 0xFF00}};
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.At(0, 5), 0xFF0000FFu);
  const DWORD mid = c.At(50, 5);
  EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>(mid & 0xFF), 127, 2);
  // The second vertex sits at x = 100, just outside the surface. Column 99 is one step short of
  // it, about 255 * 99 / 100 = 252, so full red isn't expected.
  EXPECT_GT((c.At(99, 5) >> 16) & 0xFF, 250u);

  Canvas v2(4, 50);
  TRIVERTEX vv[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0xFF00}, {4, 50, 0, 0, 0, 0xFF00}};
  ASSERT_TRUE(GradientFill(v2.dc, vv, 2, &gr, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(v2.At(0, 0), 0xFFFFFFFFu);
  // The last row is 49 of 50, which leaves about 255 / 50 = 5 of the white.
  EXPECT_LT(v2.At(0, 49) & 0xFF, 10u);
}

TEST(Gdi, GradientFillKeepsToTheOriginAndClipAndGivesEachLineOneColour) {
  Canvas c(20, 20);
  SetViewportOrgEx(c.dc, 2, 3, nullptr);
  IntersectClipRect(c.dc, 0, 0, 10, 10);  // surface (2,3)-(12,13)
  // Half-transparent grey to black across 16 columns, reaching past the clip.
  TRIVERTEX v[2] = {{0, 0, 0x8000, 0x8000, 0x8000, 0x8000}, {16, 16, 0, 0, 0, 0x8000}};
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.At(1, 5), 0u);   // left of the origin
  EXPECT_EQ(c.At(12, 5), 0u);  // right of the clip
  EXPECT_EQ(c.At(5, 13), 0u);  // below the clip
  // Vertex colours are given unmultiplied: grey 128 at alpha 128 is stored as 128 * 128 / 255 =
  // 64, or 0x40.
  EXPECT_EQ(c.At(2, 3), 0x80404040u);  // the first colour, premultiplied
  // The colour depends on x alone, so every row inside the clip must match the first one exactly,
  // with no dithering between rows.
  for (int x = 2; x < 12; ++x)
    for (int y = 4; y < 13; ++y) ASSERT_EQ(c.At(x, y), c.At(x, 3)) << x << "," << y;
  EXPECT_GT(c.At(2, 3) & 0xFF, c.At(11, 3) & 0xFF);
}

TEST(Gdi, GetAndSetDIBitsHonourRowOrder) {
  Canvas c(2, 2);
  c.bits[0] = 0xFF0000FFu;  // top-left blue
  c.bits[2] = 0xFFFF0000u;  // bottom-left red
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  DWORD out[4] = {};
  SelectObject(c.dc, c.old);  // GetDIBits wants the bitmap out of the DC on Windows; both work here
  EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, out, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 0xFFFF0000u);  // first row of a bottom-up DIB is the bottom row
  EXPECT_EQ(out[2], 0xFF0000FFu);
  // A negative height asks for top-down rows, so the same call now returns the top row first.
  bi.bmiHeader.biHeight = -2;
  EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, out, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 0xFF0000FFu);
  DWORD in[4] = {1, 2, 3, 4};
  bi.bmiHeader.biHeight = 2;
  // With a positive height the input starts at the bottom row: {1, 2} goes to the bottom and {3,
  // 4} to the top, so bits[0] becomes 3 and bits[2] becomes 1.
  EXPECT_EQ(SetDIBits(c.dc, c.bmp, 0, 2, in, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(c.bits[0], 3u);
  EXPECT_EQ(c.bits[2], 1u);
  // Puts the bitmap back into the DC and keeps the object it displaced, undoing the earlier
  // deselection before the canvas goes out of scope.
  c.old = SelectObject(c.dc, c.bmp);
}

TEST(Gdi, BitmapsAndObjectsReportThemselves) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(dc, 7, 3);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // A memory DC starts with a default bitmap. Keep it: selecting it again is what releases b, and
  // only then does DeleteObject accept b.
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetObjectType(old), OBJ_BITMAP);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, b), nullptr);  // already selected elsewhere
  EXPECT_FALSE(DeleteObject(b));               // cannot delete while selected
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(b));
  LOGFONTW lf{};
  lf.lfHeight = -14;
  lf.lfWeight = FW_BOLD;
  wcscpy(lf.lfFaceName, L"宋体");
  HFONT f = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  // The font reports the face name it was created with, not the installed family that the name is
  // mapped to.
  EXPECT_EQ(GetObjectW(f, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(std::wstring(back.lfFaceName), L"宋体");
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));  // stock objects ignore deletion
  EXPECT_NE(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), 0u);
  DeleteDC(other);
  DeleteDC(dc);
}

TEST(Gdi, FaceNamesMapToTheInstalledFamily) {
  // Localised names, a different letter case and an unknown face must all end up at the same
  // default family.
  for (const wchar_t* face : {L"微软雅黑", L"宋体", L"Tahoma", L"tahoma", L"SomethingElse"}) {
    EXPECT_EQ(win::MapFontFace(face), win::DefaultFontFamily()) << face;
  }
}

TEST(Gdi, TextMetricsComeFromTheFixedFamily) {
  Canvas c(200, 50);
  HFONT f = TestFont(12);
  SelectObject(c.dc, f);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 20);
  SIZE one{}, two{}, han{};
  GetTextExtentPoint32W(c.dc, L"a", 1, &one);
  GetTextExtentPoint32W(c.dc, L"aa", 2, &two);
  GetTextExtentPoint32W(c.dc, L"中", 1, &han);
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(han.cx, 12);  // CJK ideographs are one em wide
  EXPECT_EQ(one.cy, tm.tmHeight);
  // The same face under another name gives the same metrics.
  HFONT yahei = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
  SelectObject(c.dc, yahei);
  SIZE han2{};
  GetTextExtentPoint32W(c.dc, L"中", 1, &han2);
  EXPECT_EQ(han2.cx, han.cx);
  // A stock font takes the place of yahei, so that neither created font is still selected when it
  // is deleted.
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
  DeleteObject(yahei);
}

TEST(Gdi, DrawTextMeasuresWithCalcRect) {
  Canvas c(300, 200);
  HFONT f = TestFont(12);
  SelectObject(c.dc, f);
  TEXTMETRICW tm{};
  GetTextMetricsW(c.dc, &tm);
  SIZE ext{};
  GetTextExtentPoint32W(c.dc, L"Hello", 5, &ext);

  // The rectangle starts far too wide and with no height, so the checks show that DT_CALCRECT
  // pulls in the right edge and sets the bottom.
  RECT r{10, 10, 9999, 10};
  EXPECT_EQ(DrawTextW(c.dc, L"Hello", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(r.right - r.left, ext.cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);

  // "&" prefixes are not measured; "&&" is one ampersand; DT_NOPREFIX keeps them.
  RECT p1{0, 0, 9999, 0}, p2{0, 0, 9999, 0};
  DrawTextW(c.dc, L"&Hello", -1, &p1, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(c.dc, L"&Hello", -1, &p2, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(p1.right, ext.cx);
  EXPECT_GT(p2.right, ext.cx);

  // Word break: Chinese text breaks between ideographs, Latin text at blanks.
  RECT w{0, 0, 36, 0};
  // Three 12-pixel ideographs fill the 36 pixels exactly, so six make two lines. The return value
  // is the height of all lines together.
  EXPECT_EQ(DrawTextW(c.dc, L"中文中文中文", -1, &w, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(w.right, 36);
  SIZE word{};
  GetTextExtentPoint32W(c.dc, L"Hello", 5, &word);
  // Two spare pixels fit one word but not a second, so each of the three words gets its own line,
  // and the blanks between them add none.
  RECT l{0, 0, word.cx + 2, 0};
  EXPECT_EQ(DrawTextW(c.dc, L"Hello Hello Hello", -1, &l, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
  // Explicit line ends make lines without DT_WORDBREAK.
  RECT nl{0, 0, 9999, 0};
  // "\r\n" counts as one line end, giving three lines and not four.
  EXPECT_EQ(DrawTextW(c.dc, L"a\r\nb\nc", -1, &nl, DT_CALCRECT), 3 * tm.tmHeight);
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
}

TEST(Gdi, DrawTextPlacesAndClipsGlyphs) {
  Canvas c(120, 40);
  c.Fill(RGB(255, 255, 255));
  HFONT f = TestFont(16);
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(0, 0, 0));
  // Tells whether a half-open range of pixels holds ink. The text is black on white, so the blue
  // byte is enough, and the threshold of 128 ignores faint antialiased edges.
  auto inkIn = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((c.At(x, y) & 0xFF) < 128) return true;
    return false;
  };
  RECT r{0, 0, 120, 40};
  DrawTextW(c.dc, L"中", 1, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  // The 16-pixel glyph is set against the right edge, in columns 104-119, and centred on row 20.
  EXPECT_TRUE(inkIn(104, 120, 10, 30));
  EXPECT_FALSE(inkIn(0, 100, 0, 40));
  c.Fill(RGB(255, 255, 255));
  // Text is clipped to the rectangle unless DT_NOCLIP.
  RECT small{0, 0, 8, 40};
  DrawTextW(c.dc, L"中中中", 3, &small, DT_SINGLELINE);
  EXPECT_FALSE(inkIn(8, 120, 0, 40));
  // Drawn without clearing first: the check above found no ink from column 8 on, so any found now
  // comes from this call.
  DrawTextW(c.dc, L"中中中", 3, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_TRUE(inkIn(8, 120, 0, 40));
  // An ellipsis keeps the text inside the rectangle.
  c.Fill(RGB(255, 255, 255));
  RECT e{0, 0, 60, 40};
  // DT_CALCRECT overwrites its rectangle, so a copy is measured. Eight ideographs of 16 pixels
  // need 128, well over the 60 available.
  RECT calc = e;
  DrawTextW(c.dc, L"一二三四五六七八", -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.right, 60);
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  DeleteObject(f);
}
