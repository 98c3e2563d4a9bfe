// The shared drawing classes and the installer's skin: lazy pictures that are not decoded
// twice, nine-grids that split a too-small rectangle between their edges, the progress
// fill's widths read off the pixels, the kept and the fresh image lists, and the shadow's
// size and transparent hole.
#include <gtest/gtest.h>

#include <vector>

#include "setup/drawing.h"
#include "setup/skin.h"
#include "setup_fixture.h"
#include "win/gdi.h"

using namespace setup;

namespace {

// A 32-bit DIB of the size, filled with one opaque colour, and its pixels.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;
  int width, height;
  Canvas(int w, int h, DWORD fill = 0xFFFFFFFF) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  DWORD At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

// A 30 x 30 picture whose columns are red (0-9), green (10-19) and blue (20-29).
HBITMAP Stripes() {
  Canvas c(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) c.bits[y * 30 + x] = x < 10 ? 0xFFFF0000 : x < 20 ? 0xFF00FF00 : 0xFF0000FF;
  HBITMAP copy = CreateCompatibleBitmap(c.dc, 30, 30);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(to, copy);
  BitBlt(to, 0, 0, 30, 30, c.dc, 0, 0, SRCCOPY);
  SelectObject(to, old);
  DeleteDC(to);
  return copy;
}

}  // namespace

TEST(DrawingClasses, PicturesLoadOnFirstUseAndAFailedSourceIsNotTriedAgain) {
  int decoded = 0;
  SetMyBitmapDecoder([&](const MyBitmapSource& source) -> HBITMAP {
    ++decoded;
    return source.id == 7 ? Stripes() : nullptr;
  });
  CMyBitmap missing;
  missing.Load(99u, 1);
  EXPECT_EQ(decoded, 0);  // nothing is read by Load
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetWidth(), 0);
  EXPECT_EQ(missing.GetHeight(), 0);
  Canvas canvas(40, 40);
  missing.DrawFrame(canvas.dc, 0, 0, 0);
  EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(decoded, 1);

  CMyBitmap strip;
  strip.Load(7u, 3);
  EXPECT_EQ(strip.GetFrameWidth(), 10);
  EXPECT_EQ(strip.GetWidth(), 30);
  strip.DrawFrame(canvas.dc, 0, 0, 2);  // the third frame: blue
  EXPECT_EQ(canvas.At(5, 5), 0x0000FFu);
  EXPECT_EQ(decoded, 2);
  SetMyBitmapDecoder(nullptr);
}

TEST(DrawingClasses, NineGridSplitsANarrowRectangleBetweenItsEdges) {
  SetMyBitmapDecoder([](const MyBitmapSource&) { return Stripes(); });
  CMyBitmap picture;
  picture.Load(1u, 1);
  struct Case {
    int width, left, right;
    std::vector<DWORD> columns;  // expected colour per column
  } cases[] = {
      // Default edges: a third of the frame or of the rectangle, whichever is less (4 of 12);
      // the middle 4 columns show the source's middle 22 (red, green, green, blue).
      {12, 0, 0, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF,
                  0x0000FF, 0x0000FF}},
      // Edges of 10 into 12 pixels: 6 and 6, the middle column vanishes.
      {12, 10, 10, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF,
                    0x0000FF, 0x0000FF}},
  };
  for (const Case& c : cases) {
    Canvas canvas(c.width, 30);
    picture.DrawNineGrid(canvas.dc, RECT{0, 0, c.width, 30}, 0, 10, 10, c.left, c.right);
    for (int x = 0; x < c.width; ++x) EXPECT_EQ(canvas.At(x, 15), c.columns[x]) << c.left << " column " << x;
  }
  SetMyBitmapDecoder(nullptr);
}

TEST(InstallerSkin, ProgressFillEndsWithTheTrackAndListsAreKeptOrMadeAnew) {
  RegisterSkinResources();
  CInstallSkin skin;
  // The fill's blue against the track's grey, counted along the bar's middle row.
  auto fill = [&](int position) {
    Canvas canvas(480, 4);
    skin.DrawProgress(canvas.dc, RECT{0, 0, 474, 4}, position);
    int blue = 0;
    for (int x = 0; x < 480; ++x) {
      const DWORD p = canvas.At(x, 1);
      if ((p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 120) ++blue;
    }
    return blue;
  };
  EXPECT_EQ(fill(0), 3);          // the left end only
  EXPECT_EQ(fill(50), 3 + 237 + 3);
  EXPECT_EQ(fill(100), 474);      // 3 + 468 + 3: the track's whole length
  EXPECT_EQ(skin.GetBrowseImages(), skin.GetBrowseImages());
  EXPECT_EQ(skin.GetBrowseImages()->Count(), 4);
  auto first = skin.GetMainButtonImages();
  auto second = skin.GetMainButtonImages();
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->Count(), 4);
}

TEST(InstallerSkin, ShadowAroundTheWindowShowsItThroughItsHole) {
  RegisterSkinResources();
  SetMyBitmapDecoder([](const MyBitmapSource& source) { return CInstallSkin::LoadSkinImage(source.id); });
  CShadowView shadow(ShadowLook{MyBitmapSource{kPicShadow, {}}, 70, 70, 50, 50, true, 0});
  ASSERT_NE(shadow.Create(nullptr, RECT{0, 0, 607 + 54, 366 + 54}), nullptr);
  RECT rc;
  GetWindowRect(shadow.GetHWND(), &rc);
  EXPECT_EQ(rc.right - rc.left, 661);
  EXPECT_EQ(rc.bottom - rc.top, 420);
  ASSERT_NE(shadow.MemoryDC(), nullptr);
  HBITMAP picture = static_cast<HBITMAP>(GetCurrentObject(shadow.MemoryDC(), OBJ_BITMAP));
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 661, -420, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(661 * 420);
  ASSERT_EQ(GetDIBits(shadow.MemoryDC(), picture, 0, 420, pixels.data(), &bi, DIB_RGB_COLORS), 420);
  auto alpha = [&](int x, int y) { return pixels[y * 661 + x] >> 24; };
  EXPECT_EQ(alpha(27, 11), 0u);    // the window's corner: the hole starts here
  EXPECT_EQ(alpha(330, 200), 0u);  // and runs under the whole window
  EXPECT_GT(alpha(20, 200), 0u);   // the left margin is shadow
  EXPECT_GT(alpha(330, 400), 0u);  // so is the bottom one
  shadow.Destroy();
  SetMyBitmapDecoder(nullptr);
}
