#include "skydesk/space_picture.h"

#include <algorithm>
#include <cstring>

#include "win/gdiplus.h"

namespace desk {

namespace {

struct GlyphRange {
  wchar_t ch;
  int from, to;
};

// The strip's layout, in pixels (from - to).
constexpr GlyphRange kGlyphs[] = {
    {L'空', 0, 13},    {L'间', 18, 31},   {L'0', 35, 44},    {L'1', 49, 55},    {L'2', 60, 67},
    {L'3', 72, 79},    {L'4', 84, 91},    {L'5', 96, 103},   {L'6', 108, 115},  {L'7', 120, 127},
    {L'8', 132, 139},  {L'9', 144, 151},  {L'.', 167, 174},  {L'/', 180, 187},  {L':', 192, 199},
    {L'G', 204, 212},  {L'B', 216, 223},  {L'T', 227, 233},  {L' ', 236, 239},
};

std::wstring SpacePart(uint64_t bytes, bool used) {
  double gb = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  if (used && bytes != 0 && gb < 0.01) gb = 0.01;
  wchar_t text[48];
  if (gb > 1024) std::swprintf(text, 48, L"%.1fTB", gb / 1024);
  else std::swprintf(text, 48, L"%.1fGB", gb);
  return text;
}

}  // namespace

std::wstring FormatSpaceText(uint64_t usedBytes, uint64_t totalBytes) {
  return SpacePart(usedBytes, true) + L" / " + SpacePart(totalBytes, false);
}

std::vector<SpaceGlyph> SpaceTextGlyphs(const std::wstring& text) {
  std::vector<SpaceGlyph> glyphs;
  for (wchar_t ch : text) {
    const auto* it = std::find_if(std::begin(kGlyphs), std::end(kGlyphs), [ch](const GlyphRange& g) { return g.ch == ch; });
    if (it != std::end(kGlyphs)) glyphs.push_back({it->from, it->to - it->from});
  }
  return glyphs;
}

HBITMAP RenderSpaceStrip(Gdiplus::Bitmap& strip, const std::wstring& text) {
  const std::vector<SpaceGlyph> glyphs = SpaceTextGlyphs(text);
  int width = 0;
  for (const SpaceGlyph& g : glyphs) width += g.width;
  const int height = static_cast<int>(strip.GetHeight());
  const int stripWidth = static_cast<int>(strip.GetWidth());
  if (width <= 0 || height <= 0 || stripWidth <= 0) return nullptr;

  Gdiplus::Rect all(0, 0, stripWidth, height);
  Gdiplus::BitmapData source{};
  if (strip.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &source) != Gdiplus::Ok) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (picture != nullptr && bits != nullptr) {
    auto* out = static_cast<uint8_t*>(bits);
    const auto* in = static_cast<const uint8_t*>(source.Scan0);
    std::memset(out, 0, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    int x = 0;
    for (const SpaceGlyph& g : glyphs) {
      // Columns the strip does not have stay transparent.
      const int copy = std::clamp(stripWidth - g.from, 0, g.width);
      for (int y = 0; y < height && copy > 0; ++y)
        std::memcpy(out + (static_cast<size_t>(y) * width + x) * 4, in + static_cast<ptrdiff_t>(y) * source.Stride + g.from * 4,
                    static_cast<size_t>(copy) * 4);
      x += g.width;
    }
  }
  strip.UnlockBits(&source);
  return picture;
}

}  // namespace desk
