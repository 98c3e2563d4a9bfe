// GDI+ stand-in: bitmaps and their pixel formats, Graphics over DCs and images,
// image attributes, clipping, text measurement and the encoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "win/gdiplus.h"
#include "win/testing/full_disk.h"
#include "win/user.h"

using namespace Gdiplus;

namespace {

using wwtest::Canvas;

// Exercises the GDI+ calls by giving bitmaps or a DC known colours, drawing, converting or saving
// them, and checking the pixels, sizes and status codes that come back. ExpectNear compares two
// packed 32-bit colours one byte at a time, so a rounding step in one channel is tolerated without
// a large error in another passing. The drawing tests that compare exact or blended colours end
// their Graphics in an inner scope or helper before reading the target. The encoder tests ask for
// the size of the codec table, fill a buffer of that size and pick an encoder by MIME type before
// they save.
void ExpectNear(DWORD got, DWORD want, int tolerance, const char* what) {
  for (int shift = 0; shift < 32; shift += 8) {
    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), tolerance)
        << what << std::hex << " got " << got << " want " << want;
  }
}

}  // namespace

TEST(Gdiplus, StartupHandsOutTokensThatShutdownTakesBack) {
  // The count belongs to the whole process, so the test compares against its value on entry
  // instead of assuming zero.
  const int before = GdiplusStartCount();
  GdiplusStartupInput input;
  ULONG_PTR a = 0, b = 0;
  ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
  ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
  EXPECT_NE(a, b);
  EXPECT_EQ(GdiplusStartCount(), before + 2);
  GdiplusShutdown(a);
  GdiplusShutdown(b);
  EXPECT_EQ(GdiplusStartCount(), before);
  GdiplusStartupInput wrong;
  // A start asking for version 2 must be refused, so it has no matching shutdown.
  wrong.GdiplusVersion = 2;
  EXPECT_NE(GdiplusStartup(&a, &wrong, nullptr), Ok);
}

TEST(Gdiplus, LockBitsConvertsBetweenStraightAndPremultipliedAlpha) {
  Bitmap bmp(2, 1, PixelFormat32bppARGB);
  ASSERT_EQ(bmp.GetLastStatus(), Ok);
  ASSERT_EQ(bmp.SetPixel(0, 0, Color(128, 255, 0, 0)), Ok);
  Color c;
  ASSERT_EQ(bmp.GetPixel(0, 0, &c), Ok);
  EXPECT_EQ(c.GetA(), 128);
  // GetPixel answers in straight alpha: red is about 255 again, not the 128 it becomes once
  // multiplied by alpha 128.
  EXPECT_NEAR(c.GetR(), 255, 2);

  Rect all(0, 0, 2, 1);
  BitmapData data{};
  ASSERT_EQ(bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
  const auto* px = static_cast<const DWORD*>(data.Scan0);
  // Premultiplied red is 255 * 128 / 255 = 128, so both alpha and red read 0x80 while green and
  // blue stay 0.
  ExpectNear(px[0], 0x80800000u, 1, "premultiplied read");
  // A bitmap takes one lock at a time. The refused call gets the same BitmapData as the lock still
  // held, and the UnlockBits below relies on that data.
  EXPECT_EQ(bmp.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data), WrongState);
  ASSERT_EQ(bmp.UnlockBits(&data), Ok);

  // Read is asked for along with write because only pixel 1 is stored; pixel 0 needs its present
  // value in the buffer when the lock is given back.
  ASSERT_EQ(bmp.LockBits(&all, ImageLockModeWrite | ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  static_cast<DWORD*>(data.Scan0)[1] = 0xFF00FF00u;  // straight opaque green
  ASSERT_EQ(bmp.UnlockBits(&data), Ok);
  ASSERT_EQ(bmp.GetPixel(1, 0, &c), Ok);
  EXPECT_EQ(c.GetValue(), 0xFF00FF00u);
  // From x 1 with width 5 the rectangle ends at 6, past the bitmap's width of 2. It is rejected,
  // not cut down to the part that fits.
  Rect outside(1, 0, 5, 1);
  EXPECT_EQ(bmp.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST(Gdiplus, GraphicsOverADcBlendsAndHonoursItsClipAndOrigin) {
  Canvas canvas(20, 10);
  RECT r{0, 0, 20, 10};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(canvas.dc, &r, white);
  DeleteObject(white);
  SetViewportOrgEx(canvas.dc, 10, 0, nullptr);
  // A clip region is in device pixels, so the viewport origin set above does not shift it: it
  // covers device x 10 to 14.
  HRGN clip = CreateRectRgn(10, 0, 15, 10);
  SelectClipRgn(canvas.dc, clip);
  // SelectClipRgn keeps a copy of the region, so the handle can go before anything is drawn.
  DeleteObject(clip);
  {
    Graphics g(canvas.dc);
    SolidBrush halfRed(Color(128, 255, 0, 0));
    // Logical x 0 to 9 lands on device x 10 to 19 through the origin, and the clip then leaves 10
    // to 14.
    ASSERT_EQ(g.FillRectangle(&halfRed, 0, 0, 10, 10), Ok);
  }
  // Over white, red stays 255, while green and blue become 255 * (255 - 128) / 255 = 127, which is
  // 0x7F.
  ExpectNear(canvas.At(12, 5), 0xFFFF7F7Fu, 1, "blended inside the clip");
  EXPECT_EQ(canvas.At(17, 5), 0xFFFFFFFFu);  // outside the DC's clip region
  EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);   // left of the viewport origin
}

TEST(Gdiplus, DrawImageScalesWithoutBleedingAndFadesByTheColorMatrix) {
  Bitmap strip(4, 3, PixelFormat32bppARGB);
  for (int y = 0; y < 3; ++y) {
    strip.SetPixel(0, y, Color(255, 255, 0, 0));
    strip.SetPixel(1, y, Color(255, 0, 255, 0));
    strip.SetPixel(2, y, Color(255, 0, 255, 0));
    strip.SetPixel(3, y, Color(255, 0, 0, 255));
  }
  strip.SetPixel(1, 0, Color(255, 255, 255, 255));  // a white row above the middle piece
  strip.SetPixel(2, 0, Color(255, 255, 255, 255));
  Bitmap target(10, 2, PixelFormat32bppPARGB);
  {
    Graphics g(&target);
    // Bilinear sampling mixes neighbouring pixels, so this mode would show red, blue or white at
    // the edges if sampling reached outside the source rectangle.
    g.SetInterpolationMode(InterpolationModeBilinear);
    // The green middle piece stretched by 3.5 x 2 stays pure green up to its edges:
    // nothing of its red, blue or white neighbours bleeds in.
    ASSERT_EQ(g.DrawImage(&strip, Rect(0, 0, 7, 1), 1, 1, 2, 1, UnitPixel), Ok);
    ImageAttributes half;
    ColorMatrix m{};
    // The matrix starts as all zeros, which would wipe out every channel; ones on the diagonal
    // make it leave colours as they are, and [3][3] then scales alpha alone.
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
    m.m[3][3] = 0.5f;
    half.SetColorMatrix(&m);
    ASSERT_EQ(g.DrawImage(&strip, Rect(0, 1, 4, 1), 0, 1, 4, 1, UnitPixel, &half), Ok);
  }
  Color c;
  // The first, middle and last of the seven target pixels; the two ends are where a neighbour
  // would bleed in first.
  for (int x : {0, 3, 6}) {
    target.GetPixel(x, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF00FF00u) << x;
  }
  target.GetPixel(0, 1, &c);
  // Alpha is 255 * 0.5, about 128. Red still reads about 255 because GetPixel undoes the
  // premultiplication of the target.
  EXPECT_NEAR(c.GetA(), 128, 2);
  EXPECT_NEAR(c.GetR(), 255, 3);
}

// Scaled draws reuse the part scaled before; a change to the source's pixels, or an
// opacity, must still show in the next draw.
TEST(Gdiplus, ScaledDrawsFollowTheSourceAfterItChanges) {
  Bitmap source(4, 4, PixelFormat32bppARGB);
  auto paint = [&](const Color& colour) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) source.SetPixel(x, y, colour);
  };
  Bitmap target(40, 40, PixelFormat32bppPARGB);
  auto drawAndRead = [&](const ImageAttributes* attributes) {
    Graphics g(&target);
    // Clearing to transparent keeps the previous draw from showing through, which matters for the
    // half-opaque one.
    g.Clear(Color(0, 0, 0, 0));
    EXPECT_EQ(g.DrawImage(&source, Rect(3, 5, 30, 30), 0, 0, 4, 4, UnitPixel, attributes), Ok);
    Color c;
    // The target rectangle covers x 3 to 32 and y 5 to 34, so this point is near its middle, away
    // from edge effects.
    target.GetPixel(18, 20, &c);
    return c.GetValue();
  };
  paint(Color(255, 255, 0, 0));
  EXPECT_EQ(drawAndRead(nullptr), 0xFFFF0000u);
  EXPECT_EQ(drawAndRead(nullptr), 0xFFFF0000u);  // from the cache
  // Size and rectangles stay the same and only the pixels differ, so a scaled copy found by
  // geometry alone would still give red here.
  paint(Color(255, 0, 0, 255));
  EXPECT_EQ(drawAndRead(nullptr), 0xFF0000FFu);
  ImageAttributes half;
  ColorMatrix m{};
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
  m.m[3][3] = 0.5f;
  half.SetColorMatrix(&m);
  // The top byte of the packed colour is alpha. The source is unchanged since the last draw, so
  // only the attributes can account for the drop from 255 to about 128.
  EXPECT_NEAR(static_cast<int>(drawAndRead(&half) >> 24), 128, 2);
  Color outside;
  target.GetPixel(2, 4, &outside);  // left of and above the target rectangle
  EXPECT_EQ(outside.GetA(), 0);
}

TEST(Gdiplus, ClipsCombineAndTextureBrushesTile) {
  Bitmap target(8, 8, PixelFormat32bppPARGB);
  Bitmap tile(2, 1, PixelFormat32bppARGB);
  tile.SetPixel(0, 0, Color(255, 255, 0, 0));
  tile.SetPixel(1, 0, Color(255, 0, 0, 255));
  {
    Graphics g(&target);
    g.SetClip(Rect(0, 0, 8, 8));
    g.ExcludeClip(Rect(0, 0, 4, 8));  // only the right half stays
    TextureBrush brush(&tile, WrapModeTile);
    // Without this shift x 5 would fall on the tile's second column, 5 mod 2 = 1, and read blue.
    brush.TranslateTransform(1, 0);  // the pattern starts one pixel to the right
    ASSERT_EQ(g.FillRectangle(&brush, 0, 0, 8, 8), Ok);
  }
  Color c;
  target.GetPixel(2, 3, &c);
  EXPECT_EQ(c.GetA(), 0);  // excluded
  target.GetPixel(5, 3, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);  // x 5 = origin 1 + 2 * 2: the red column
  target.GetPixel(6, 3, &c);
  // (6 - 1) mod 2 = 1, the tile's second column.
  EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
}

TEST(Gdiplus, MeasuredTextGrowsWithItAndEllipsisKeepsItInside) {
  Bitmap target(200, 40, PixelFormat32bppPARGB);
  Graphics g(&target);
  // With UnitPixel the em is 12 pixels whatever the resolution, which the widths expected below
  // depend on.
  Font font(L"微软雅黑", 12, FontStyleRegular, UnitPixel);
  EXPECT_GT(font.GetHeight(&g), 12.0f);
  RectF one, two;
  // Length -1 means the string ends at its null, and a layout rectangle of zero size sets no limit
  // on the text.
  ASSERT_EQ(g.MeasureString(L"云盘", -1, &font, RectF(0, 0, 0, 0), StringFormat::GenericTypographic(), &one), Ok);
  ASSERT_EQ(g.MeasureString(L"云盘云盘", -1, &font, RectF(0, 0, 0, 0), StringFormat::GenericTypographic(), &two),
            Ok);
  EXPECT_NEAR(one.Width, 24.0f, 1.0f);  // two ideographs of one em each
  EXPECT_NEAR(two.Width, 2 * one.Width, 1.0f);
  // Trailing blanks count only when asked for.
  StringFormat trailing(StringFormatFlagsMeasureTrailingSpaces);
  RectF plain, spaced;
  g.MeasureString(L"ab  ", -1, &font, RectF(0, 0, 0, 0), StringFormat::GenericTypographic(), &plain);
  g.MeasureString(L"ab  ", -1, &font, RectF(0, 0, 0, 0), &trailing, &spaced);
  EXPECT_GT(spaced.Width, plain.Width);

  // Ten ideographs need about 120 pixels and the rectangle has 50. Without wrapping they cannot
  // move to a second line, so trimming has to shorten them.
  StringFormat single(StringFormatFlagsNoWrap);
  single.SetTrimming(StringTrimmingEllipsisCharacter);
  SolidBrush black(Color(255, 0, 0, 0));
  ASSERT_EQ(g.DrawString(L"一二三四五六七八九十", -1, &font, RectF(0, 0, 50, 20), &single, &black), Ok);
  Color c;
  bool inkInside = false, inkOutside = false;
  for (int y = 0; y < 20; ++y) {
    // The scan runs over the full bitmap width, not just the 50 pixels of the rectangle, so that
    // text running over is seen.
    for (int x = 0; x < 200; ++x) {
      target.GetPixel(x, y, &c);
      // Alpha of 100 or less is taken as a faint glyph edge and not counted as ink; the
      // conditional picks which flag is set.
      if (c.GetA() > 100) (x < 50 ? inkInside : inkOutside) = true;
    }
  }
  EXPECT_TRUE(inkInside);
  EXPECT_FALSE(inkOutside);
}

TEST(Gdiplus, EncodersSaveWhatFilesLoadBack) {
  UINT count = 0, size = 0;
  ASSERT_EQ(GetImageEncodersSize(&count, &size), Ok);
  // The size is in bytes and exceeds count * sizeof(ImageCodecInfo), since the strings the entries
  // point to lie in the same block. The buffer must outlive any use of png.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  ASSERT_EQ(GetImageEncoders(count, size, codecs), Ok);
  const ImageCodecInfo* png = nullptr;
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(codecs[i].MimeType) == L"image/png") png = &codecs[i];
  ASSERT_NE(png, nullptr);

  Bitmap bmp(3, 2, PixelFormat32bppARGB);
  // Marking only the far corner would expose swapped or flipped axes after loading.
  bmp.SetPixel(2, 1, Color(200, 10, 20, 30));
  const char* base = std::getenv("SUITE_TEST_TMP");
  const auto path = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
                    ("ww_gdiplus_" + std::to_string(::getpid()) + ".png");
  ASSERT_EQ(bmp.Save(path.wstring().c_str(), &png->Clsid), Ok);
  {
    Bitmap* back = Bitmap::FromFile(path.wstring().c_str());
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetWidth(), 3u);
  Color c;
  back->GetPixel(2, 1, &c);
  EXPECT_EQ(c.GetA(), 200);
  EXPECT_NEAR(c.GetB(), 30, 2);
    delete back;
  }
  // The same bytes decode from memory; garbage does not.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bitmap* fromMemory = Bitmap::FromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(fromMemory->GetLastStatus(), Ok);
  EXPECT_EQ(fromMemory->GetHeight(), 2u);
  delete fromMemory;
  Bitmap* garbage = Bitmap::FromBytes("nonsense", 8);
  // A failed decode still returns an object that carries the status, and the caller has to delete
  // it like a good one.
  EXPECT_EQ(garbage->GetLastStatus(), UnknownImageFormat);
  delete garbage;
  std::filesystem::remove(path);
  Bitmap* missing = Bitmap::FromFile(L"/nonexistent/none.png");
  EXPECT_NE(missing->GetLastStatus(), Ok);
  delete missing;
}

// A save that cannot write the file's last bytes (the disk filled up) fails; it does not
// report a picture that was cut short as saved.
TEST(Gdiplus, ASaveCutShortByAFullDiskFails) {
  CLSID jpeg{};
  UINT count = 0, size = 0;
  ASSERT_EQ(GetImageEncodersSize(&count, &size), Ok);
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  ASSERT_EQ(GetImageEncoders(count, size, codecs), Ok);
  // The Clsid is copied here, so jpeg does not depend on the buffer afterwards.
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(codecs[i].MimeType) == L"image/jpeg") jpeg = codecs[i].Clsid;
  const auto dir = std::filesystem::temp_directory_path() / ("ww_full_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Bitmap picture(300, 200, PixelFormat32bppRGB);
  for (INT y = 0; y < 200; ++y)
    for (INT x = 0; x < 300; ++x) picture.SetPixel(x, y, Color(255, static_cast<BYTE>(x * y), static_cast<BYTE>(x), 90));
  const auto file = (dir / "p.jpg").wstring();
  ASSERT_EQ(picture.Save(file.c_str(), &jpeg), Ok);
  const auto whole = std::filesystem::file_size(dir / "p.jpg");
  // The limit below is whole - 20 in unsigned arithmetic; this check keeps it from wrapping and
  // leaves most of the file writable, so only the end of the save fails.
  ASSERT_GT(whole, 100u);

  Status cut = Ok;
  ASSERT_TRUE(win::testing::WithFilesLimitedTo(whole - 20, [&] { cut = picture.Save(file.c_str(), &jpeg); }));
  EXPECT_NE(cut, Ok);
  // The failure is also kept as the bitmap's last status, not just returned.
  EXPECT_NE(picture.GetLastStatus(), Ok);
  std::filesystem::remove_all(dir);
}

TEST(Gdiplus, APictureForAFitDecodesJpegSmallerAndTellsItsOwnSize) {
  UINT count = 0, size = 0;
  ASSERT_EQ(GetImageEncodersSize(&count, &size), Ok);
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  ASSERT_EQ(GetImageEncoders(count, size, codecs), Ok);
  const CLSID* jpeg = nullptr;
  const CLSID* png = nullptr;
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(codecs[i].MimeType) == L"image/jpeg") jpeg = &codecs[i].Clsid;
    if (std::wstring(codecs[i].MimeType) == L"image/png") png = &codecs[i].Clsid;
  }
  ASSERT_TRUE(jpeg != nullptr && png != nullptr);
  const auto dir = std::filesystem::temp_directory_path() / ("ww_fit_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Bitmap picture(1000, 750, PixelFormat32bppRGB);
  picture.SetPixel(999, 749, Color(255, 250, 0, 0));
  ASSERT_EQ(picture.Save((dir / "a.jpg").wstring().c_str(), jpeg), Ok);
  ASSERT_EQ(picture.Save((dir / "a.png").wstring().c_str(), png), Ok);
  struct Case {
    const char* file;
    // The edge is that of the square the picture should fit. The JPEG is decoded at the smallest
    // of the fractions below that still covers the fitted size: for 200 the fit is 200 x 150, an
    // eighth gives only 125 x 94, so a quarter is taken. Halves round up, 187.5 to 188.
    INT edge;
    UINT width, height;  // what is decoded
  } cases[] = {
      {"a.jpg", 100, 125, 94},    // an eighth still holds 100 x 75
      {"a.jpg", 200, 250, 188},   // a quarter
      {"a.jpg", 400, 500, 375},   // a half
      {"a.jpg", 600, 1000, 750},  // whole
      {"a.png", 100, 1000, 750},  // other formats come whole
  };
  for (const Case& c : cases) {
    UINT w = 0, h = 0;
    std::unique_ptr<Bitmap> b(Bitmap::FromFileForFit((dir / c.file).wstring().c_str(), c.edge, &w, &h));
    ASSERT_EQ(b->GetLastStatus(), Ok) << c.file;
    EXPECT_EQ(b->GetWidth(), c.width) << c.file << " " << c.edge;
    EXPECT_EQ(b->GetHeight(), c.height) << c.file << " " << c.edge;
    // The size reported is that of the stored picture, even when fewer pixels were decoded.
    EXPECT_EQ(w, 1000u);
    EXPECT_EQ(h, 750u);
  }
  // Starting from 7 shows that the zero checked below was written by the failed call.
  UINT w = 7, h = 7;
  std::unique_ptr<Bitmap> missing(Bitmap::FromFileForFit((dir / "none.jpg").wstring().c_str(), 100, &w, &h));
  EXPECT_NE(missing->GetLastStatus(), Ok);
  EXPECT_EQ(w, 0u);
  std::filesystem::remove_all(dir);
}

TEST(Gdiplus, GdiBitmapsBecomeOpaqueImages) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP h = CreateCompatibleBitmap(dc, 2, 2);  // zeroed: alpha 0 everywhere
  Bitmap* b = Bitmap::FromHBITMAP(h, nullptr);
  ASSERT_EQ(b->GetLastStatus(), Ok);
  Color c;
  b->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetA(), 255);  // the alpha bytes of a GDI bitmap are not taken
  HBITMAP back = nullptr;
  // The caller owns the handle it gets, apart from both b and h, so it is deleted separately
  // below.
  ASSERT_EQ(b->GetHBITMAP(Color(255, 255, 255, 255), &back), Ok);
  BITMAP bm{};
  GetObjectW(back, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 2);
  // The Bitmap goes before h, so the GDI bitmap it was made from outlives it.
  delete b;
  DeleteObject(back);
  DeleteObject(h);
  DeleteDC(dc);
}
