// Pictures the modules hand to menus, read back as the file manager reads them.
#pragma once
#include <cstdint>
#include <vector>

#include "filemanager/host.h"

// A bitmap's size and its pixels (0xRRGGBB, top row first); empty for no bitmap.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};
inline Picture Read(HBITMAP bitmap) {
  Picture p;
  if (!filemanager::ReadBitmapPixels(bitmap, &p.width, &p.height, &p.rgb)) return Picture{};
  return p;
}
