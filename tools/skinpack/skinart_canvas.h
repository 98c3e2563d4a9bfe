// skinart's canvas: straight-alpha RGBA pixels, shapes filled from their signed distance, and
// the PNG writer.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Channels run from 0 to 1 and the colour is not multiplied by alpha, so coverage can be applied
// by scaling a alone.
struct Rgba {
  float r, g, b, a;
};

// Takes 0xRRGGBB and ignores the top byte, since alpha comes separately: 0x2F80D1 gives 47/255,
// 128/255 and 209/255.
constexpr Rgba Hex(uint32_t rgb, float a = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// Clamping t makes points beyond either end of a gradient take the end colour instead of
// extrapolating.
inline Rgba Mix(const Rgba& x, const Rgba& y, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // Paints every pixel whose coverage (from the signed distance at its centre) is
  // above 0 with the colour the paint function gives for that point.
  void Fill(const std::function<float(float, float)>& distance, const std::function<Rgba(float, float)>& paint,
            int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    // A negative end means the canvas edge. Ranges are half-open and must lie inside the canvas,
    // because Over indexes the pixels directly; strip frames pass theirs to keep edges out of the
    // neighbouring frame.
    if (x1 < 0) x1 = w_;
    if (y1 < 0) y1 = h_;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        // Gives a one-pixel antialiased edge: distance -0.5 or less covers fully, 0 covers half,
        // 0.5 or more not at all.
        const float cover = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
        if (cover <= 0) continue;
        Rgba c = paint(px, py);
        c.a *= cover;
        Over(x, y, c);
      }
  }
  void Fill(const std::function<float(float, float)>& distance, Rgba color, int x0 = 0, int y0 = 0, int x1 = -1,
            int y1 = -1) {
    Fill(distance, [color](float, float) { return color; }, x0, y0, x1, y1);
  }
  // A soft shadow outside a shape: alpha falls off with the distance.
  void Shadow(const std::function<float(float, float)>& distance, float alpha, float spread) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float d = distance(x + 0.5f, y + 0.5f);
        // The inside stays untouched, so a body is filled after its shadow and its soft edge
        // blends over it.
        if (d <= 0) continue;
        // Gaussian falloff: at a distance equal to spread, about 61% of alpha remains, so 0.28
        // drops to 0.17.
        const float a = alpha * std::exp(-(d * d) / (2 * spread * spread));
        Over(x, y, Rgba{0, 0, 0, a});
      }
  }

  bool WritePng(const fs::path& file) const {
    std::string raw;
    raw.reserve(static_cast<size_t>(h_) * (w_ * 4 + 1));
    for (int y = 0; y < h_; ++y) {
      raw.push_back(0);  // no filter
      for (int x = 0; x < w_; ++x) {
        const Rgba& c = px_[static_cast<size_t>(y) * w_ + x];
        auto byte = [](float v) { return static_cast<char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        const bool clear = c.a <= 0;
        raw.push_back(clear ? 0 : byte(c.r));
        raw.push_back(clear ? 0 : byte(c.g));
        raw.push_back(clear ? 0 : byte(c.b));
        raw.push_back(byte(c.a));
      }
    }
    // Passed in as the buffer's capacity and changed by compress2 to the packed length, hence the
    // resize afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
      return false;
    packed.resize(size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [](std::string& s, uint32_t v) {
      for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The length field counts the data alone, while the CRC covers the type and the data.
    auto chunk = [&](const char* type, const std::string& data) {
      be32(png, static_cast<uint32_t>(data.size()));
      std::string body(type, 4);
      body += data;
      png += body;
      be32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    be32(ihdr, static_cast<uint32_t>(w_));
    be32(ihdr, static_cast<uint32_t>(h_));
    // The explicit length keeps the zero bytes, which would otherwise end the literal early.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", "");
    // A bare file name goes into the current folder; a folder that cannot be made is a
    // failed write, not an abort.
    if (const fs::path folder = file.parent_path(); !folder.empty()) {
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << png;
    return static_cast<bool>(out);
  }

 private:
  // Source-over for straight alpha: half-opaque white over opaque black gives opaque 0.5 grey, but
  // over an empty pixel stays pure white at alpha 0.5.
  void Over(int x, int y, const Rgba& s) {
    Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
    const float a = s.a + d.a * (1 - s.a);
    // Both layers are clear here, and the divisions below would be by zero.
    if (a <= 0) return;
    d.r = (s.r * s.a + d.r * d.a * (1 - s.a)) / a;
    d.g = (s.g * s.a + d.g * d.a * (1 - s.a)) / a;
    d.b = (s.b * s.a + d.b * d.a * (1 - s.a)) / a;
    d.a = a;
  }

  int w_, h_;
  // Row by row from the top: pixel (x, y) is at y * w_ + x.
  std::vector<Rgba> px_;
};

// Signed distances (negative inside).
