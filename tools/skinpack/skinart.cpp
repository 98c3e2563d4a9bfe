// skinart: draws the images of the default skin and writes them as PNG files.
//
//   skinart OUTPUT_FOLDER
//
// Every shape is drawn from its signed distance (rounded boxes, circles, strokes),
// which gives clean anti-aliased edges at any size; colours blend "over" in straight
// alpha and the files are RGBA PNGs. The output is the same on every run.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba Hex(uint32_t rgb, float a = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

Rgba Mix(const Rgba& x, const Rgba& y, float t) {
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
    if (x1 < 0) x1 = w_;
    if (y1 < 0) y1 = h_;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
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
        if (d <= 0) continue;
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
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", "");
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << png;
    return static_cast<bool>(out);
  }

 private:
  void Over(int x, int y, const Rgba& s) {
    Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
    const float a = s.a + d.a * (1 - s.a);
    if (a <= 0) return;
    d.r = (s.r * s.a + d.r * d.a * (1 - s.a)) / a;
    d.g = (s.g * s.a + d.g * d.a * (1 - s.a)) / a;
    d.b = (s.b * s.a + d.b * d.a * (1 - s.a)) / a;
    d.a = a;
  }

  int w_, h_;
  std::vector<Rgba> px_;
};

// Signed distances (negative inside).
std::function<float(float, float)> RoundBox(float l, float t, float r, float b, float radius) {
  return [=](float x, float y) {
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    const float qx = std::fabs(x - cx) - ((r - l) / 2 - radius);
    const float qy = std::fabs(y - cy) - ((b - t) / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}
std::function<float(float, float)> Circle(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}
// A stroke along the segment a-b of the given width, with round ends.
std::function<float(float, float)> Segment(float ax, float ay, float bx, float by, float width) {
  return [=](float x, float y) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - width / 2;
  };
}
std::function<float(float, float)> Ring(std::function<float(float, float)> shape, float width) {
  return [=](float x, float y) { return std::fabs(shape(x, y) + width / 2) - width / 2; };
}
std::function<float(float, float)> Union(std::function<float(float, float)> a, std::function<float(float, float)> b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
std::function<Rgba(float, float)> VGradient(float top, float bottom, Rgba a, Rgba b) {
  return [=](float, float y) { return Mix(a, b, (y - top) / std::max(1.0f, bottom - top)); };
}

// Colours of the default skin.
const Rgba kAccent = Hex(0x2F80D1);
const Rgba kAccentDark = Hex(0x1F63A8);
const Rgba kAccentLight = Hex(0x5AA2E6);
const Rgba kBorder = Hex(0xB9C4D0);
const Rgba kDisabled = Hex(0xC9CFD6);

// State frames: normal, hot, pushed, disabled.
struct ButtonLook {
  Rgba top, bottom, border;
};

// Window frame: a 7-pixel soft shadow, a rounded body with a 35-pixel title band.
void DrawFrame(Canvas& c, int margin, int band) {
  const float l = margin, t = margin, r = c.width() - margin, b = c.height() - margin;
  const auto body = RoundBox(l, t, r, b, 4);
  c.Shadow(body, 0.28f, 2.6f);
  c.Fill(body, VGradient(t + band, b, Hex(0xFFFFFF), Hex(0xF3F6F9)));
  const auto bandShape = [=](float x, float y) { return std::max(body(x, y), y - (t + band)); };
  c.Fill(bandShape, VGradient(t, t + band, kAccentLight, kAccent));
  c.Fill(Ring(body, 1), Hex(0x2A6AAE, 0.9f));
}

void DrawButtonStrip(Canvas& c, int fw, const ButtonLook looks[4]) {
  for (int i = 0; i < 4; ++i) {
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f, t = 0.5f, b = c.height() - 0.5f;
    const auto shape = RoundBox(l, t, r, b, 3);
    c.Fill(shape, VGradient(t, b, looks[i].top, looks[i].bottom), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(shape, 1), looks[i].border, i * fw, 0, (i + 1) * fw);
  }
}

// Title bar buttons: transparent until hot, then a rounded plate behind the glyph.
void DrawCaptionButton(Canvas& c, int fw, bool close) {
  const Rgba plates[4] = {Hex(0, 0), close ? Hex(0xE04343, 0.95f) : Hex(0xFFFFFF, 0.25f),
                          close ? Hex(0xB52E2E, 0.95f) : Hex(0xFFFFFF, 0.4f), Hex(0, 0)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, h - 2, 3), plates[i], i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.45f) : Hex(0xFFFFFF);
    const float cx = ox + fw / 2.0f, cy = h / 2.0f, s = 4.5f;
    if (close)
      c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)),
             glyph, i * fw, 0, (i + 1) * fw);
    else
      c.Fill(Segment(cx - s, cy + 2, cx + s, cy + 2, 1.8f), glyph, i * fw, 0, (i + 1) * fw);
  }
}

// Check and radio marks: 8 frames of 15 x 15 in two rows of four (unchecked, then checked).
void DrawMarks(Canvas& c, bool radio) {
  const int s = 15;
  const Rgba borders[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
  const Rgba fills[4] = {Hex(0xFFFFFF), Hex(0xEEF5FD), Hex(0xDCEAF9), Hex(0xF2F2F2)};
  for (int checked = 0; checked < 2; ++checked)
    for (int i = 0; i < 4; ++i) {
      const float ox = i * s, oy = checked * s;
      const int x0 = i * s, y0 = checked * s;
      const auto box = radio ? Circle(ox + 7.5f, oy + 7.5f, 6.5f) : RoundBox(ox + 1, oy + 1, ox + 14, oy + 14, 2);
      c.Fill(box, fills[i], x0, y0, x0 + s, y0 + s);
      c.Fill(Ring(box, 1), borders[i], x0, y0, x0 + s, y0 + s);
      if (!checked) continue;
      const Rgba mark = i == 3 ? kDisabled : (i == 2 ? kAccentDark : kAccent);
      if (radio)
        c.Fill(Circle(ox + 7.5f, oy + 7.5f, 3.2f), mark, x0, y0, x0 + s, y0 + s);
      else
        c.Fill(Union(Segment(ox + 4, oy + 7.5f, ox + 6.5f, oy + 10, 1.9f),
                     Segment(ox + 6.5f, oy + 10, ox + 11, oy + 4.5f, 1.9f)),
               mark, x0, y0, x0 + s, y0 + s);
    }
}

// A small cloud in a rounded square: the program's icon.
void DrawAppIcon(Canvas& c) {
  const float n = c.width();
  c.Fill(RoundBox(0.5f, 0.5f, n - 0.5f, n - 0.5f, n / 5), VGradient(0, n, Hex(0xFFFFFF), Hex(0xDDEBFA)));
  const float k = n / 16;
  const auto cloud = Union(Union(Circle(6 * k, 9.5f * k, 2.6f * k), Circle(9.5f * k, 7.5f * k, 3.4f * k)),
                           RoundBox(3.4f * k, 9 * k, 12.8f * k, 12.1f * k, 1.5f * k));
  c.Fill(cloud, kAccent);
}

// Loading spinner: 12 frames, the bright dot moves round one step per frame.
void DrawSpinner(Canvas& c, int fw) {
  const float pi = 3.14159265f;
  for (int f = 0; f < 12; ++f)
    for (int d = 0; d < 12; ++d) {
      const float angle = 2 * pi * d / 12 - pi / 2;
      const float cx = f * fw + fw / 2.0f + std::cos(angle) * fw * 0.36f;
      const float cy = fw / 2.0f + std::sin(angle) * fw * 0.36f;
      const int age = (f - d + 12) % 12;
      c.Fill(Circle(cx, cy, fw * 0.085f), Hex(0x2F80D1, std::max(0.15f, 1.0f - age / 8.0f)), f * fw, 0,
             (f + 1) * fw);
    }
}

// The group box frame: a thin rounded border to be drawn as a nine-grid.
void DrawGroupFrame(Canvas& c) {
  const auto box = RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4);
  c.Fill(box, Hex(0xFFFFFF, 0.6f));
  c.Fill(Ring(box, 1), kBorder);
}

// The theme preview: a miniature window.
void DrawThumbnail(Canvas& c) {
  const float w = c.width(), h = c.height();
  c.Fill(RoundBox(0, 0, w, h, 0), Hex(0xE9EEF3));
  const auto win = RoundBox(12, 10, w - 12, h - 10, 4);
  c.Fill(win, Hex(0xFFFFFF));
  c.Fill([=](float x, float y) { return std::max(win(x, y), y - 26); }, VGradient(10, 26, kAccentLight, kAccent));
  c.Fill(RoundBox(w - 56, h - 26, w - 20, h - 16, 2), kAccent);
  c.Fill(RoundBox(24, 34, w - 30, 38, 1), Hex(0xC5CDD6));
  c.Fill(RoundBox(24, 44, w - 60, 48, 1), Hex(0xC5CDD6));
}

// Glyph colours of the small control buttons: normal, hot, pushed, disabled.
const Rgba kGlyphs[4] = {Hex(0x5A6B7D), kAccent, kAccentDark, kDisabled};

// A chevron of two strokes meeting at the tip; dir 0 points down, 1 right.
std::function<float(float, float)> Chevron(float cx, float cy, float s, int dir, float width) {
  if (dir == 0)
    return Union(Segment(cx - s, cy - s / 2, cx, cy + s / 2, width), Segment(cx, cy + s / 2, cx + s, cy - s / 2, width));
  return Union(Segment(cx - s / 2, cy - s, cx + s / 2, cy, width), Segment(cx + s / 2, cy, cx - s / 2, cy + s, width));
}

// The plate behind a hot or pushed control button (none when normal or disabled).
void DrawButtonPlate(Canvas& c, int i, int fw) {
  if (i != 1 && i != 2) return;
  const float ox = i * fw, h = c.height();
  c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), i == 1 ? Hex(0xE1EBF6) : Hex(0xCFDFF1), i * fw, 0, (i + 1) * fw);
}

// The combo box's arrow button: four frames with a down chevron.
void DrawDropArrow(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    c.Fill(Chevron(i * fw + fw / 2.0f, c.height() / 2.0f, 3.5f, 0, 1.6f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// The search box's button: four frames with a magnifier.
void DrawSearchButton(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float ox = i * fw, cx = ox + fw / 2.0f - 1.5f, cy = c.height() / 2.0f - 1.5f;
    c.Fill(Union(Ring(Circle(cx, cy, 5.5f), 1.7f), Segment(cx + 4.2f, cy + 4.2f, cx + 8, cy + 8, 2.2f)), kGlyphs[i],
           i * fw, 0, (i + 1) * fw);
  }
}

// One chevron in a single frame (the path bar's segment arrows).
void DrawPathArrow(Canvas& c, int dir) {
  c.Fill(Chevron(c.width() / 2.0f, c.height() / 2.0f, 3.2f, dir, 1.5f), kGlyphs[0]);
}

// The tree's expand box: two frames (normal, hot), a plus when collapsed, a minus
// when expanded.
void DrawExpandBox(Canvas& c, int fw, bool expanded) {
  for (int i = 0; i < 2; ++i) {
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f;
    const auto box = RoundBox(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.5f);
    c.Fill(box, VGradient(cy - 4.5f, cy + 4.5f, Hex(0xFFFFFF), Hex(0xEEF2F6)), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), i == 0 ? Hex(0x8C9AAB) : kAccent, i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 0 ? Hex(0x3D4B5A) : kAccentDark;
    auto mark = Segment(cx - 2.2f, cy, cx + 2.2f, cy, 1.2f);
    if (!expanded) mark = Union(mark, Segment(cx, cy - 2.2f, cx, cy + 2.2f, 1.2f));
    c.Fill(mark, glyph, i * fw, 0, (i + 1) * fw);
  }
}

// The menu's sub-menu mark: a small triangle pointing right.
void DrawSubMenuMark(Canvas& c) {
  const float w = c.width(), h = c.height();
  const auto triangle = [=](float x, float y) {
    // Inside when left of both slanted edges and right of the back edge.
    const float back = 1.5f - x;
    const float upper = ((y - 1.5f) * (w - 3) - (x - 1.5f) * (h / 2 - 1.5f)) / std::hypot(w - 3, h / 2 - 1.5f);
    const float lower = ((x - 1.5f) * (h / 2 - 1.5f) + (y - (h - 1.5f)) * (w - 3)) / std::hypot(w - 3, h / 2 - 1.5f);
    return std::max({back, -upper, lower});
  };
  c.Fill(triangle, Hex(0x3D4B5A));
}

// The background of drop-down lists and menus: a white body with a rim, inside a
// soft shadow of `shadow` pixels on every side (the list's shadow edges).
void DrawListBackground(Canvas& c, int shadow) {
  const auto body = RoundBox(shadow, shadow, c.width() - shadow, c.height() - shadow, 2);
  c.Shadow(body, 0.22f, 1.8f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill(Ring(body, 1), kBorder);
}

// ---- the file lists' images ----

// Row background states, one frame each (band i is state i): 0 focus, 1 hot focus,
// 2 hot, 3 selected with focus or pressed, 4 unused, 5 selected without focus.
void DrawRowStates(Canvas& c, int fw) {
  const struct {
    Rgba fill, rim;
    bool any;
  } states[6] = {{Hex(0xFFFFFF, 0), Hex(0x9CC3EA), true}, {Hex(0xE5F3FF), Hex(0x9CC3EA), true},
                 {Hex(0xE5F3FF), Hex(0xE5F3FF), true},    {Hex(0xCCE8FF), Hex(0x99D1FF), true},
                 {Hex(0xFFFFFF, 0), Hex(0xFFFFFF, 0), false}, {Hex(0xD9D9D9), Hex(0xD9D9D9), true}};
  for (int i = 0; i < 6; ++i) {
    if (!states[i].any) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 2);
    c.Fill(box, states[i].fill, i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), states[i].rim, i * fw, 0, (i + 1) * fw);
  }
}

// Header cells: normal, hot, pressed; a divider on the right.
void DrawHeaderCells(Canvas& c, int fw) {
  const Rgba tops[3] = {Hex(0xFFFFFF), Hex(0xF2F8FE), Hex(0xDCE7F3)};
  const Rgba bottoms[3] = {Hex(0xF1F4F8), Hex(0xDDEBF8), Hex(0xEAF1F8)};
  for (int i = 0; i < 3; ++i) {
    const float l = i * fw, r = (i + 1) * fw;
    c.Fill([=](float x, float y) { return std::max({l - x, x - r, -y, y - c.height()}); },
           VGradient(0, c.height(), tops[i], bottoms[i]), i * fw, 0, (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max({l - x, x - r, c.height() - 1.0f - y}); }, kBorder, i * fw, 0,
           (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max({r - 2.0f - x, x - (r - 1), 4.0f - y, y - (c.height() - 4.0f)}); },
           Hex(0xD5DCE4), i * fw, 0, (i + 1) * fw);
  }
}

// The sort arrow: up (ascending) and down (descending).
void DrawSortArrows(Canvas& c, int fw) {
  for (int i = 0; i < 2; ++i) {
    const float cx = i * fw + fw / 2.0f, top = 1.5f, bottom = c.height() - 1.5f;
    const float tipY = i == 0 ? top : bottom, baseY = i == 0 ? bottom : top;
    c.Fill(Union(Segment(cx - 3.5f, baseY, cx, tipY, 1.6f), Segment(cx, tipY, cx + 3.5f, baseY, 1.6f)), Hex(0x6B7C8E),
           i * fw, 0, (i + 1) * fw);
  }
}

// A round badge with a cross (cancel) or a bar (remove), by state.
void DrawRowBadge(Canvas& c, int fw, int frames, bool cross) {
  const Rgba fills[4] = {Hex(0x8A97A5), Hex(0xD9534F), Hex(0xB52B27), kDisabled};
  for (int i = 0; i < frames; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, rad = fw / 2.0f - 1;
    c.Fill(Circle(cx, cy, rad), fills[i], i * fw, 0, (i + 1) * fw);
    const float k = rad * 0.45f;
    const auto mark = cross ? Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f))
                            : Segment(cx - k, cy, cx + k, cy, 1.8f);
    c.Fill(mark, Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

// Progress under a large icon: the track, then the fill.
void DrawRowProgress(Canvas& c, int fw) {
  const float h = static_cast<float>(c.height());
  c.Fill(RoundBox(0.5f, 0.5f, fw - 0.5f, h - 0.5f, h / 2 - 0.5f), Hex(0xDCE3EA), 0, 0, fw);
  c.Fill(RoundBox(fw + 0.5f, 0.5f, 2 * fw - 0.5f, h - 0.5f, h / 2 - 0.5f), VGradient(0, h, kAccentLight, kAccent), fw, 0,
         2 * fw);
}

// The count badge: a red pill.
void DrawCountBadge(Canvas& c) {
  c.Fill(RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, c.height() / 2.0f - 0.5f), Hex(0xE5484D));
}

// The frame behind small thumbnails: a white plate with a rim and a soft shadow.
void DrawIconFrame(Canvas& c) {
  const auto plate = RoundBox(3, 3, c.width() - 3, c.height() - 3, 3);
  c.Shadow(plate, 0.18f, 1.5f);
  c.Fill(plate, Hex(0xFFFFFF));
  c.Fill(Ring(plate, 1), Hex(0xD5DCE4));
}

// The placeholder tile's upload button: normal, hot, pressed: a dashed-looking plate
// with a plus.
void DrawUploadTile(Canvas& c, int fw) {
  const Rgba fills[3] = {Hex(0xF5F8FB), Hex(0xE8F2FC), Hex(0xD6E6F7)};
  for (int i = 0; i < 3; ++i) {
    const float l = i * fw + 4.5f, r = (i + 1) * fw - 4.5f;
    const auto plate = RoundBox(l, 4.5f, r, c.height() - 4.5f, 6);
    c.Fill(plate, fills[i], i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(plate, 1.2f), Hex(0xA9BCD0), i * fw, 0, (i + 1) * fw);
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, k = fw / 6.0f;
    c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 3), Segment(cx, cy - k, cx, cy + k, 3)), kAccent, i * fw, 0, (i + 1) * fw);
  }
}

// The corner animation: a page corner that turns down further frame by frame.
void DrawTurnPage(Canvas& c, int fw, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float fold = 10.0f + i * (fw - 16.0f) / std::max(1, frames - 1);
    const float right = (i + 1) * fw - 0.5f;
    // The turned-down triangle in the top-right corner, with its shadow.
    auto corner = [=](float x, float y) {
      const float d = ((right - x) + y - fold) / 1.41421f;
      return std::max({d, x - right, -y});
    };
    c.Shadow(corner, 0.25f, 2.0f);
    c.Fill(corner, VGradient(0, fold, Hex(0xFFFFFF), Hex(0xD7E3EF)), i * fw, 0, (i + 1) * fw);
    c.Fill(Segment(right - fold, 0.5f, right, fold, 1.0f), Hex(0xA9BCD0), i * fw, 0, (i + 1) * fw);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skinart OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  bool ok = true;
  // Draws one image of w x h pixels and writes it under its name.
  auto paint = [&](int w, int h, const char* name, const std::function<void(Canvas&)>& draw) {
    Canvas c(w, h);
    draw(c);
    if (!c.WritePng(out / name)) {
      std::fprintf(stderr, "skinart: cannot write %s\n", (out / name).c_str());
      ok = false;
    }
  };
  const ButtonLook blue[4] = {{kAccentLight, kAccent, kAccentDark},
                              {Hex(0x74B4EE), Hex(0x3D8FDE), kAccentDark},
                              {kAccentDark, kAccent, Hex(0x174E86)},
                              {Hex(0xDDE3E9), Hex(0xD0D7DE), kDisabled}};
  const ButtonLook gray[4] = {{Hex(0xFFFFFF), Hex(0xECEFF3), kBorder},
                              {Hex(0xFFFFFF), Hex(0xE1EBF6), Hex(0x7FA9D6)},
                              {Hex(0xDCE3EA), Hex(0xEDF1F5), Hex(0x7F8C99)},
                              {Hex(0xF4F5F7), Hex(0xF0F1F3), Hex(0xD9DEE3)}};

  paint(64, 96, "public/dlg_bg.png", [](Canvas& c) { DrawFrame(c, 7, 35); });
  paint(4 * 80, 24, "public/btn_blue.png", [&](Canvas& c) { DrawButtonStrip(c, 80, blue); });
  paint(4 * 80, 24, "public/btn_gray.png", [&](Canvas& c) { DrawButtonStrip(c, 80, gray); });
  paint(4 * 28, 24, "public/btn_close.png", [](Canvas& c) { DrawCaptionButton(c, 28, true); });
  paint(4 * 28, 24, "public/btn_min.png", [](Canvas& c) { DrawCaptionButton(c, 28, false); });
  paint(60, 30, "public/checkbox.png", [](Canvas& c) { DrawMarks(c, false); });
  paint(60, 30, "public/radiobox.png", [](Canvas& c) { DrawMarks(c, true); });
  paint(16, 16, "public/icon_app.png", DrawAppIcon);
  paint(48, 48, "public/icon_app_big.png", DrawAppIcon);
  paint(12 * 24, 24, "public/anim_loading.png", [](Canvas& c) { DrawSpinner(c, 24); });
  paint(24, 24, "public/group_frame.png", DrawGroupFrame);
  // The control buttons' glyphs and the lists' background.
  paint(4 * 16, 16, "public/combo_arrow.png", [](Canvas& c) { DrawDropArrow(c, 16); });
  paint(4 * 24, 24, "public/search_btn.png", [](Canvas& c) { DrawSearchButton(c, 24); });
  paint(14, 14, "public/path_arrow.png", [](Canvas& c) { DrawPathArrow(c, 1); });
  paint(14, 14, "public/path_arrow_down.png", [](Canvas& c) { DrawPathArrow(c, 0); });
  paint(2 * 12, 12, "public/tree_collapsed.png", [](Canvas& c) { DrawExpandBox(c, 12, false); });
  paint(2 * 12, 12, "public/tree_expanded.png", [](Canvas& c) { DrawExpandBox(c, 12, true); });
  paint(7, 9, "public/menu_arrow.png", DrawSubMenuMark);
  paint(32, 32, "public/list_bg.png", [](Canvas& c) { DrawListBackground(c, 4); });
  paint(120, 80, "thumbnail.png", DrawThumbnail);
  // The file lists' images, named as the views load them.
  paint(6 * 40, 22, "list_status_bg.png", [](Canvas& c) { DrawRowStates(c, 40); });
  paint(3 * 60, 27, "list_title.png", [](Canvas& c) { DrawHeaderCells(c, 60); });
  paint(2 * 12, 7, "list_title_arrow.png", [](Canvas& c) { DrawSortArrows(c, 12); });
  paint(22, 14, "bg_count.png", DrawCountBadge);
  paint(64, 64, "bg_icon_256.png", DrawIconFrame);
  paint(4 * 16, 16, "btn_item_cancel_48.png", [](Canvas& c) { DrawRowBadge(c, 16, 4, true); });
  paint(3 * 16, 16, "btn_item_romove.png", [](Canvas& c) { DrawRowBadge(c, 16, 3, false); });
  paint(2 * 60, 6, "prg_detail_info.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(3 * 96, 96, "btn_item_upload.png", [](Canvas& c) { DrawUploadTile(c, 96); });
  paint(8 * 50, 50, "turn_page/turn_page_normal.png", [](Canvas& c) { DrawTurnPage(c, 50, 8); });
  return ok ? 0 : 1;
}
