// The pictures the file manager's modules carry as resources: tables of pixels drawn at
// build time (shell_art), turned into bitmaps when a module loads one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win/gdi.h"

namespace shell {

// One picture: unpremultiplied ARGB rows, top row first.
struct ArtImage {
  int id;
  int width;
  int height;
  bool alpha;  // false: a 24-bit bitmap (every alpha 255)
  const uint32_t* argb;
};

// The picture of `id` in a table; null when missing.
inline const ArtImage* FindArtIn(const ArtImage* table, size_t count, int id) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].id == id) return &table[i];
  return nullptr;
}

// The picture as a 32-bit top-down DIB section (premultiplied alpha); null for no picture.
// The caller owns it.
inline HBITMAP ArtBitmap(const ArtImage* art) {
  if (art == nullptr) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = art->width;
  info.bmiHeader.biHeight = -art->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return bitmap;
  auto* out = static_cast<uint32_t*>(bits);
  for (int i = 0; i < art->width * art->height; ++i) {
    const uint32_t p = art->argb[i];
    const uint32_t a = art->alpha ? p >> 24 : 255;
    auto pre = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255; };
    out[i] = a << 24 | pre(16) << 16 | pre(8) << 8 | pre(0);
  }
  return bitmap;
}

}  // namespace shell
