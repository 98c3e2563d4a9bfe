// The user panel's space picture: the used and total space of the account ("1.5GB / 2.0TB")
// drawn from the skin's glyph strip "size.png". Each character the strip knows has a fixed
// column range in it; characters it does not know are left out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace Gdiplus {
class Bitmap;
}

namespace desk {

// "%.1fGB" of the bytes in GB (bytes / 1024^3), or "%.1fTB" above 1024 GB; a used value
// above zero but below 0.01 GB counts as 0.01 GB. "used / total".
std::wstring FormatSpaceText(uint64_t usedBytes, uint64_t totalBytes);

// Where a character lies in the strip: columns [from, from + width).
struct SpaceGlyph {
  int from = 0, width = 0;
};
// The glyphs of the text in order, unknown characters skipped.
std::vector<SpaceGlyph> SpaceTextGlyphs(const std::wstring& text);

// A 32-bit top-down bitmap with premultiplied alpha, as high as the strip and as wide as
// the text's glyphs together, each copied from the strip left to right. Null when the text
// has no glyph the strip knows or the strip cannot be read. The caller deletes it.
HBITMAP RenderSpaceStrip(Gdiplus::Bitmap& strip, const std::wstring& text);

}  // namespace desk
