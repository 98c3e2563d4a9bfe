// For tests: GIF files made in the test, with a real LZW coder (strings of the table, the
// code width growing to 12 bits, a clear code when the table is full).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace skyapi::testing {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width * height, row by row (in display order)
  int transparent = -1;          // index, or -1 for none
  bool interlaced = false;
  std::vector<std::array<uint8_t, 3>> localPalette;  // empty: the global one
};

inline std::string LzwCode(const std::vector<uint8_t>& indices, int minimumCodeSize) {
  const int clear = 1 << minimumCodeSize;
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  int width = minimumCodeSize + 1;
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << held;
    held += width;
    while (held >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      held -= 8;
    }
  };
  std::map<std::pair<int, uint8_t>, int> table;
  int next = clear + 2;
  put(clear);
  int current = -1;
  for (const uint8_t c : indices) {
    if (current < 0) {
      current = c;
      continue;
    }
    if (auto it = table.find({current, c}); it != table.end()) {
      current = it->second;
      continue;
    }
    put(current);
    table[{current, c}] = next++;
    // The reader widens its codes one entry after the writer has made it.
    if (next > (1 << width) && width < 12) ++width;
    if (next == 4096) {
      put(clear);
      table.clear();
      next = clear + 2;
      width = minimumCodeSize + 1;
    }
    current = c;
  }
  if (current >= 0) put(current);
  put(clear + 1);
  if (held > 0) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

inline void PutWord(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutPalette(std::string& s, const std::vector<std::array<uint8_t, 3>>& palette) {
  for (const auto& rgb : palette)
    for (uint8_t c : rgb) s.push_back(static_cast<char>(c));
}

// Table size bits for a palette of this many colours (padded to a power of two).
inline int PaletteBits(size_t colours) {
  int bits = 0;
  while ((size_t{2} << bits) < colours) ++bits;
  return bits;
}

inline std::vector<std::array<uint8_t, 3>> Padded(std::vector<std::array<uint8_t, 3>> palette) {
  palette.resize(size_t{2} << PaletteBits(palette.size()), {0, 0, 0});
  return palette;
}

// A whole GIF89a file: the screen, its palette and the frames (an animation when several).
inline std::string MakeGif(int screenWidth, int screenHeight, std::vector<std::array<uint8_t, 3>> palette,
                           const std::vector<GifFrame>& frames) {
  palette = Padded(std::move(palette));
  std::string s = "GIF89a";
  PutWord(s, screenWidth);
  PutWord(s, screenHeight);
  s.push_back(static_cast<char>(0x80 | 0x70 | PaletteBits(palette.size())));
  s.push_back(0);  // background
  s.push_back(0);  // aspect
  PutPalette(s, palette);
  if (frames.size() > 1) {
    // The looping extension of animations, which a reader skips.
    s += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  }
  for (const GifFrame& f : frames) {
    s += "\x21\xF9\x04";
    s.push_back(static_cast<char>(f.transparent >= 0 ? 0x09 : 0x08));
    PutWord(s, 10);  // delay
    s.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
    s.push_back(0);
    s.push_back(',');
    PutWord(s, f.left);
    PutWord(s, f.top);
    PutWord(s, f.width);
    PutWord(s, f.height);
    std::vector<std::array<uint8_t, 3>> local = f.localPalette.empty() ? f.localPalette : Padded(f.localPalette);
    s.push_back(static_cast<char>((local.empty() ? 0 : 0x80 | PaletteBits(local.size())) | (f.interlaced ? 0x40 : 0)));
    PutPalette(s, local);
    std::vector<uint8_t> stored = f.indices;
    if (f.interlaced) {
      stored.clear();
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < f.height; y += step)
          stored.insert(stored.end(), f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
    }
    const int colours = static_cast<int>(local.empty() ? palette.size() : local.size());
    const int minimumCodeSize = std::max(2, PaletteBits(static_cast<size_t>(colours)) + 1);
    s.push_back(static_cast<char>(minimumCodeSize));
    const std::string data = LzwCode(stored, minimumCodeSize);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      s.push_back(static_cast<char>(n));
      s += data.substr(at, n);
    }
    s.push_back(0);
  }
  s.push_back(';');
  return s;
}

// A frame of one colour index over the whole of it.
inline GifFrame Filled(int left, int top, int width, int height, uint8_t index) {
  GifFrame f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.indices.assign(static_cast<size_t>(width) * height, index);
  return f;
}

}  // namespace skyapi::testing
