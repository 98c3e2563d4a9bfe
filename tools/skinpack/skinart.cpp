// skinart: draws the images of the default skin and writes them as PNG files.
//
//   skinart OUTPUT_FOLDER
//   skinart --theme N OUTPUT_FOLDER   the images theme N (1 to 5) replaces
//
// Every shape is drawn from its signed distance (rounded boxes, circles, strokes),
// which gives clean anti-aliased edges at any size; colours blend "over" in straight
// alpha and the files are RGBA PNGs. The output is the same on every run.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// An edit box's frames (normal, hot, focused, disabled), `inset` pixels clear above and below.
void DrawEditFrames(Canvas& c, int fw, float inset, float radius) {
  const Rgba borders[4] = {kBorder, Hex(0x7FA9D6), kAccent, Hex(0xD9DEE3)};
  for (int i = 0; i < 4; ++i) {
    const auto box = RoundBox(i * fw + 0.5f, inset, (i + 1) * fw - 0.5f, c.height() - inset, radius);
    c.Fill(box, i == 3 ? Hex(0xF4F5F7) : Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), borders[i], i * fw, 0, (i + 1) * fw);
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

// Loading spinner: one frame per dot (12 unless asked), the bright dot moves round one
// step per frame.
void DrawSpinner(Canvas& c, int fw, int frames = 12) {
  const float pi = 3.14159265f;
  for (int f = 0; f < frames; ++f)
    for (int d = 0; d < 12; ++d) {
      const float angle = 2 * pi * d / 12 - pi / 2;
      const float cx = f * fw + fw / 2.0f + std::cos(angle) * fw * 0.36f;
      const float cy = fw / 2.0f + std::sin(angle) * fw * 0.36f;
      const int age = (f * 12 / frames - d + 12) % 12;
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

// The theme preview: a miniature window in the theme's colours.
void DrawThemeThumbnail(Canvas& c, Rgba light, Rgba accent) {
  const float w = c.width(), h = c.height();
  c.Fill(RoundBox(0, 0, w, h, 0), Hex(0xE9EEF3));
  const auto win = RoundBox(12, 10, w - 12, h - 10, 4);
  c.Fill(win, Hex(0xFFFFFF));
  c.Fill([=](float x, float y) { return std::max(win(x, y), y - 26); }, VGradient(10, 26, light, accent));
  c.Fill(RoundBox(w - 56, h - 26, w - 20, h - 16, 2), accent);
  c.Fill(RoundBox(24, 34, w - 30, 38, 1), Hex(0xC5CDD6));
  c.Fill(RoundBox(24, 44, w - 60, 48, 1), Hex(0xC5CDD6));
}

void DrawThumbnail(Canvas& c) { DrawThemeThumbnail(c, kAccentLight, kAccent); }

// The space picture's glyph strip: each character in the column range the client reads
// it from (from - to), drawn as strokes in white on transparent.
void DrawSpaceGlyphs(Canvas& c) {
  const Rgba ink = Hex(0xFFFFFF);
  const float top = 2.5f, mid = 7.0f, bottom = 11.5f, w = 1.4f;
  auto fill = [&](std::function<float(float, float)> shape, int from, int to) { c.Fill(shape, ink, from, 0, to); };
  // Seven segments a b c d e f g of a digit between l and r.
  auto digit = [&](int from, int to, const char* segments) {
    const float l = from + 1.5f, r = to - 1.5f;
    const struct {
      char name;
      float ax, ay, bx, by;
    } parts[] = {{'a', l, top, r, top},    {'b', r, top, r, mid},       {'c', r, mid, r, bottom}, {'d', l, bottom, r, bottom},
                 {'e', l, mid, l, bottom}, {'f', l, top, l, mid},       {'g', l, mid, r, mid}};
    for (const auto& p : parts)
      if (std::strchr(segments, p.name) != nullptr) fill(Segment(p.ax, p.ay, p.bx, p.by, w), from, to);
  };
  // Two ideographs as framed marks: a roof over a box, a gate around a box.
  fill(Union(Union(Segment(1.5f, 3, 11.5f, 3, w), Segment(6.5f, 1, 6.5f, 3, w)),
             Ring(RoundBox(3, 6, 10, 12.5f, 0), w)), 0, 13);
  fill(Union(Union(Segment(19.5f, 2, 19.5f, 12.5f, w), Segment(19.5f, 2, 29.5f, 2, w)),
             Union(Segment(29.5f, 2, 29.5f, 12.5f, w), Ring(RoundBox(22.5f, 5.5f, 26.5f, 10, 0), w))), 18, 31);
  const struct {
    int from, to;
    const char* segments;
  } digits[] = {{35, 44, "abcdef"}, {49, 55, "bc"},    {60, 67, "abged"},  {72, 79, "abgcd"},  {84, 91, "fgbc"},
                {96, 103, "afgcd"}, {108, 115, "afgedc"}, {120, 127, "abc"}, {132, 139, "abcdefg"}, {144, 151, "abcdfg"}};
  for (const auto& d : digits) digit(d.from, d.to, d.segments);
  fill(Circle(170.5f, bottom - 0.5f, 1.2f), 167, 174);                                   // .
  fill(Segment(185.5f, top - 1, 181.5f, bottom + 1, w), 180, 187);                         // /
  fill(Union(Circle(195.5f, 5, 1.1f), Circle(195.5f, 10, 1.1f)), 192, 199);                // :
  fill(Union(Union(Segment(205.5f, top, 211, top, w), Segment(205.5f, top, 205.5f, bottom, w)),
             Union(Union(Segment(205.5f, bottom, 211, bottom, w), Segment(211, mid, 211, bottom, w)),
                   Segment(208.5f, mid, 211, mid, w))), 204, 212);                         // G
  fill(Union(Segment(217.5f, top, 217.5f, bottom, w),                                      // B: round on the right
             Union(Ring(RoundBox(216.8f, top - 0.7f, 221.2f, mid + 0.7f, 2.2f), w),
                   Ring(RoundBox(216.8f, mid - 0.7f, 222.2f, bottom + 0.7f, 2.4f), w))), 216, 223);
  fill(Union(Segment(228, top, 233, top, w), Segment(230.5f, top, 230.5f, bottom, w)), 227, 233);  // T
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

// The search box's button while it clears the text: four frames with a cross.
void DrawClearButton(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f;
    c.Fill(Union(Segment(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.8f), Segment(cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.8f)),
           kGlyphs[i], i * fw, 0, (i + 1) * fw);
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

// The dialogs' frames: like the window frame; the third has no title band.
void DrawDialogFrame(Canvas& c, int band, Rgba top, Rgba bottom) {
  const float m = 7, l = m, t = m, r = c.width() - m, b = c.height() - m;
  const auto body = RoundBox(l, t, r, b, 4);
  c.Shadow(body, 0.28f, 2.6f);
  c.Fill(body, VGradient(t + band, b, Hex(0xFFFFFF), Hex(0xF5F7FA)));
  if (band > 0) {
    const auto bandShape = [=](float x, float y) { return std::max(body(x, y), y - (t + band)); };
    c.Fill(bandShape, VGradient(t, t + band, top, bottom));
  }
  c.Fill(Ring(body, 1), Hex(0x2A6AAE, 0.9f));
}

// The drop shadow around a dialog: only the soft edge, nothing inside.
void DrawDropShadow(Canvas& c) {
  const float m = 9;
  c.Shadow(RoundBox(m, m, c.width() - m, c.height() - m, 4), 0.35f, 3.2f);
}

// The toast's panel: white, rounded, a thin accent border and a soft edge.
void DrawTipPanel(Canvas& c) {
  const auto body = RoundBox(3, 3, c.width() - 3, c.height() - 3, 5);
  c.Shadow(body, 0.25f, 1.6f);
  c.Fill(body, VGradient(0, c.height(), Hex(0xFFFFFF), Hex(0xEEF4FB)));
  c.Fill(Ring(body, 1), Hex(0x7FA9D6));
}

// Status icons of the transfer list (frames of the canvas height in width).
enum class Status { kSyncing, kOk, kPause, kWarning };
void DrawStatusIcon(Canvas& c, Status status, int frames) {
  const float pi = 3.14159265f;
  const int fw = c.width() / frames;
  const float h = static_cast<float>(c.height());
  for (int f = 0; f < frames; ++f) {
    const float cx = f * fw + fw / 2.0f, cy = h / 2.0f, r = std::min<float>(fw, h) * 0.42f;
    const int x0 = f * fw, x1 = (f + 1) * fw;
    switch (status) {
      case Status::kSyncing: {
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, kAccentLight, kAccent), x0, 0, x1);
        // Two arcs chasing each other, turned one step per frame.
        for (int k = 0; k < 2; ++k) {
          const float a0 = 2 * pi * f / frames + k * pi;
          for (int i = 0; i < 10; ++i) {
            const float a = a0 + i * 0.22f;
            c.Fill(Circle(cx + std::cos(a) * r * 0.55f, cy + std::sin(a) * r * 0.55f, r * 0.09f + i * 0.012f * r),
                   Hex(0xFFFFFF), x0, 0, x1);
          }
        }
        break;
      }
      case Status::kOk:
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, Hex(0x5CC46E), Hex(0x2E9E45)), x0, 0, x1);
        c.Fill(Union(Segment(cx - r * 0.45f, cy, cx - r * 0.1f, cy + r * 0.35f, r * 0.16f),
                     Segment(cx - r * 0.1f, cy + r * 0.35f, cx + r * 0.5f, cy - r * 0.35f, r * 0.16f)),
               Hex(0xFFFFFF), x0, 0, x1);
        break;
      case Status::kPause:
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, Hex(0xF6B24B), Hex(0xE08A12)), x0, 0, x1);
        c.Fill(Union(RoundBox(cx - r * 0.38f, cy - r * 0.42f, cx - r * 0.1f, cy + r * 0.42f, 1),
                     RoundBox(cx + r * 0.1f, cy - r * 0.42f, cx + r * 0.38f, cy + r * 0.42f, 1)),
               Hex(0xFFFFFF), x0, 0, x1);
        break;
      case Status::kWarning: {
        const auto tri = [=](float x, float y) {
          // A rounded triangle: the largest distance to its three edges.
          const float top = cy - r, bottom = cy + r * 0.8f;
          const float e1 = (y - bottom);
          const float e2 = ((x - cx) * 0.87f - (y - top) * 0.5f);
          const float e3 = (-(x - cx) * 0.87f - (y - top) * 0.5f);
          return std::max(e1, std::max(e2, e3));
        };
        c.Fill(tri, VGradient(cy - r, cy + r, Hex(0xF7C948), Hex(0xE5A000)), x0, 0, x1);
        c.Fill(Segment(cx, cy - r * 0.35f, cx, cy + r * 0.25f, r * 0.14f), Hex(0xFFFFFF), x0, 0, x1);
        c.Fill(Circle(cx, cy + r * 0.55f, r * 0.1f), Hex(0xFFFFFF), x0, 0, x1);
        break;
      }
    }
  }
}

// The transfer rows' hover buttons: 8 frames, as the lists read them: normal, hot,
// pushed, disabled, then the same four toggled on. A disabled button is not drawn.
enum class RowButton { kPrior, kPause, kCancel };
void DrawRowButton(Canvas& c, RowButton kind) {
  const int fw = c.width() / 8;
  const float h = static_cast<float>(c.height());
  const Rgba plates[3] = {Hex(0, 0), Hex(0xDCEAF9), Hex(0xC3D9F2)};
  for (int f = 0; f < 8; ++f) {
    const int state = f % 4;
    const bool on = f >= 4;
    if (state == 3) continue;  // disabled: nothing
    const float ox = f * fw, cx = ox + fw / 2.0f, cy = h / 2.0f, s = fw * 0.22f;
    const int x0 = f * fw, x1 = (f + 1) * fw;
    c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), on && state == 0 ? Hex(0xFDEBD0) : plates[state], x0, 0, x1);
    const Rgba glyph = on ? Hex(0xE08A12) : kGlyphs[state];
    switch (kind) {
      case RowButton::kPrior:
        c.Fill(Union(Segment(cx, cy - s, cx - s, cy, 1.8f), Segment(cx, cy - s, cx + s, cy, 1.8f)), glyph, x0, 0, x1);
        c.Fill(Segment(cx, cy - s, cx, cy + s, 1.8f), glyph, x0, 0, x1);
        break;
      case RowButton::kPause:
        if (on)  // paused: the play mark resumes
          c.Fill([=](float x, float y) { return std::max(cx - s * 0.6f - x, std::abs(y - cy) * 1.2f + (x - cx) - s * 0.6f); },
                 glyph, x0, 0, x1);
        else
          c.Fill(Union(Segment(cx - s * 0.45f, cy - s, cx - s * 0.45f, cy + s, 2),
                       Segment(cx + s * 0.45f, cy - s, cx + s * 0.45f, cy + s, 2)),
                 glyph, x0, 0, x1);
        break;
      case RowButton::kCancel:
        c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)),
               state == 0 ? Hex(0x8C9AAB) : Hex(0xD64545), x0, 0, x1);
        break;
    }
  }
}

// A tab strip: 4 frames (normal, hot, selected, disabled) of rounded-top tabs.
void DrawTabStrip(Canvas& c, int fw) {
  const Rgba tops[4] = {Hex(0xEEF2F6), Hex(0xF6F9FC), Hex(0xFFFFFF), Hex(0xF2F3F5)};
  const float h = static_cast<float>(c.height());
  for (int i = 0; i < 4; ++i) {
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f;
    const auto tab = [=](float x, float y) { return std::max(RoundBox(l, 0.5f, r, h + 6, 4)(x, y), y - h); };
    c.Fill(tab, tops[i], i * fw, 0, (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max(Ring(RoundBox(l, 0.5f, r, h + 6, 4), 1)(x, y), y - h); },
           i == 2 ? Hex(0x7FA9D6) : kBorder, i * fw, 0, (i + 1) * fw);
  }
}

// A small check mark for finished rows.
void DrawDoneMark(Canvas& c) {
  const float n = static_cast<float>(c.width());
  c.Fill(Union(Segment(n * 0.2f, n * 0.5f, n * 0.42f, n * 0.72f, n * 0.12f),
               Segment(n * 0.42f, n * 0.72f, n * 0.82f, n * 0.28f, n * 0.12f)),
         Hex(0x2E9E45));
}

// ---- the picture lists and the operation history ----

// Writes one image: width, height, file name (folders with "/"), drawing.
using PaintFn = std::function<void(int, int, const char*, const std::function<void(Canvas&)>&)>;

// A chevron pointing up (the group and history arrows when open).
std::function<float(float, float)> ChevronUp(float cx, float cy, float s, float width) {
  return Union(Segment(cx - s, cy + s / 2, cx, cy - s / 2, width), Segment(cx, cy - s / 2, cx + s, cy + s / 2, width));
}

// The lists' and containers' scroll bars: a grid of cells `w` wide and `h` tall, columns
// normal, hot, pressed and a spare copy of normal; rows up arrow, down arrow, track, thumb
// caps (its rounded top and bottom halves), thumb grip and thumb body. Every pixel is opaque:
// the lists copy the cells as they are.
void DrawListScrollBar(Canvas& c, int w, int h) {
  const Rgba track = Hex(0xF2F4F7), edge = Hex(0xE3E7EC);
  const Rgba thumbs[4] = {Hex(0xC9D2DC), Hex(0xAEBBC9), Hex(0x8FA0B3), Hex(0xC9D2DC)};
  const Rgba arrowBacks[4] = {track, Hex(0xE4E9EF), Hex(0xD3DBE4), track};
  const Rgba arrows[4] = {Hex(0x8A96A3), Hex(0x5F6B78), Hex(0x3E4A57), Hex(0x8A96A3)};
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (int col = 0; col < 4; ++col) {
    const int x0 = col * w, x1 = x0 + w;
    const float l = static_cast<float>(x0) + 3.5f, r = static_cast<float>(x1) - 3.5f, cx = x0 + fw / 2;
    for (int row = 0; row < 6; ++row) {
      const int y0 = row * h, y1 = y0 + h;
      const float top = static_cast<float>(y0), cy = top + fh / 2;
      const Rgba back = row <= 1 ? arrowBacks[col] : track;
      c.Fill(RoundBox(x0 - 1.0f, y0 - 1.0f, x1 + 1.0f, y1 + 1.0f, 0), back, x0, y0, x1, y1);
      c.Fill(RoundBox(x0 - 1.0f, y0 - 1.0f, x0 + 1.0f, y1 + 1.0f, 0), edge, x0, y0, x1, y1);
      switch (row) {
        case 0: c.Fill(ChevronUp(cx, cy, 3.5f, 1.6f), arrows[col], x0, y0, x1, y1); break;
        case 1:
          c.Fill(Union(Segment(cx - 3.5f, cy - 1.75f, cx, cy + 1.75f, 1.6f), Segment(cx, cy + 1.75f, cx + 3.5f, cy - 1.75f, 1.6f)),
                 arrows[col], x0, y0, x1, y1);
          break;
        case 3: c.Fill(RoundBox(l, top + 0.5f, r, y1 - 0.5f, (r - l) / 2), thumbs[col], x0, y0, x1, y1); break;
        case 4:
        case 5:
          c.Fill(RoundBox(l, top - 2, r, y1 + 2.0f, 0), thumbs[col], x0, y0, x1, y1);
          if (row == 4)
            for (float dy : {-3.0f, 0.0f, 3.0f})
              c.Fill(Segment(l + 2.5f, cy + dy, r - 2.5f, cy + dy, 1), Mix(thumbs[col], arrows[col], 0.6f), x0, y0, x1, y1);
          break;
        default: break;
      }
    }
  }
}

// The thumbnail list's state overlays, one frame each, drawn nine-grid over a cell:
// 0 none, 1 hot, 2 pressed, 3 selected, 4 selected and hot, 5 the focus mark; 6 and 7
// repeat the selected looks.
void DrawPhotoOverlays(Canvas& c, int fw) {
  const struct {
    Rgba rim;
    float width;
    Rgba fill;
  } looks[8] = {{Hex(0, 0), 0, Hex(0, 0)},
                {Hex(0x7FB6EA), 2, Hex(0x2F80D1, 0.08f)},
                {kAccentDark, 2, Hex(0x1F63A8, 0.16f)},
                {kAccent, 3, Hex(0x2F80D1, 0.10f)},
                {kAccentLight, 3, Hex(0x2F80D1, 0.16f)},
                {Hex(0x9CC3EA), 1, Hex(0, 0)},
                {kAccent, 3, Hex(0x2F80D1, 0.10f)},
                {kAccentLight, 3, Hex(0x2F80D1, 0.16f)}};
  for (int i = 0; i < 8; ++i) {
    if (looks[i].width <= 0) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 3);
    c.Fill(box, looks[i].fill, i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, looks[i].width), looks[i].rim, i * fw, 0, (i + 1) * fw);
  }
}

// A group's fold button: normal, hot, pressed, disabled; a chevron down (fold) or up.
void DrawGroupButton(Canvas& c, int fw, bool up) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f;
    c.Fill(up ? ChevronUp(cx, cy, 4, 1.6f) : Chevron(cx, cy, 4, 0, 1.6f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// The history's kind icons: a round plate of the kind's colour with its glyph.
enum class Kind { kAdd, kChange, kDelete, kRename, kMove, kShare };
void DrawKindIcon(Canvas& c, Kind kind) {
  const float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = w / 2 - 0.5f;
  const Rgba plates[6] = {Hex(0x3FA65A), Hex(0x2F80D1), Hex(0xD9534F), Hex(0xE0962B), Hex(0x7A5CC7), Hex(0x19A3A3)};
  c.Fill(Circle(cx, cy, r), plates[static_cast<int>(kind)]);
  const Rgba white = Hex(0xFFFFFF);
  const float k = r * 0.5f;
  switch (kind) {
    case Kind::kAdd:
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 1.6f), Segment(cx, cy - k, cx, cy + k, 1.6f)), white);
      break;
    case Kind::kChange:  // a pencil stroke
      c.Fill(Segment(cx - k, cy + k, cx + k, cy - k, 2.0f), white);
      break;
    case Kind::kDelete:
      c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f)), white);
      break;
    case Kind::kRename:  // a text cursor
      c.Fill(Union(Segment(cx, cy - k, cx, cy + k, 1.4f),
                   Union(Segment(cx - k / 2, cy - k, cx + k / 2, cy - k, 1.2f), Segment(cx - k / 2, cy + k, cx + k / 2, cy + k, 1.2f))),
             white);
      break;
    case Kind::kMove:  // an arrow to the right
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 1.6f), Chevron(cx + k / 2, cy, k / 2, 1, 1.6f)), white);
      break;
    case Kind::kShare:  // three linked dots
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy - k, 1.0f), Segment(cx - k, cy, cx + k, cy + k, 1.0f)), white);
      c.Fill(Union(Circle(cx - k, cy, 1.8f), Union(Circle(cx + k, cy - k, 1.8f), Circle(cx + k, cy + k, 1.8f))), white);
      break;
  }
}

// A small round close button: normal, hot, pressed.
void DrawCloseBadge(Canvas& c, int fw) {
  const Rgba glyphs[3] = {Hex(0x9AA6B2), Hex(0xD9534F), Hex(0xB52B27)};
  for (int i = 0; i < 3; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, k = 3.5f;
    if (i > 0) c.Fill(Circle(cx, cy, 8), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * fw, 0, (i + 1) * fw);
    c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.5f), Segment(cx - k, cy + k, cx + k, cy - k, 1.5f)), glyphs[i],
           i * fw, 0, (i + 1) * fw);
  }
}

std::function<float(float, float)> Polygon(std::vector<std::pair<float, float>> v);  // below

void PaintPictureListAndHistoryImages(const PaintFn& paint) {
  // The thumbnail list (named as the picture views pass them).
  paint(32, 32, "photo_view/bg_photo_view.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 32, 32, 0), Hex(0xF7F9FB)); });
  paint(40, 40, "photo_view/bg_group.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 40, 40, 0), VGradient(0, 40, Hex(0xFFFFFF), Hex(0xF1F4F8)));
    c.Fill(RoundBox(0, 38.5f, 40, 40, 0), Hex(0xDDE3EA));
  });
  // The empty web collections: an empty picture frame, drawn in the middle of the list.
  paint(160, 120, "photo_view/bg_no_item.png", [](Canvas& c) {
    const auto frame = RoundBox(30.5f, 20.5f, 129.5f, 99.5f, 6);
    c.Shadow(frame, 0.10f, 4);
    c.Fill(frame, Hex(0xFFFFFF));
    c.Fill(Ring(frame, 1.5f), Hex(0xB8C3CF));
    c.Fill(Polygon({{42, 88}, {68, 56}, {86, 76}, {98, 64}, {118, 88}}), Hex(0xD5DDE6));
    c.Fill(Circle(104, 40, 7), Hex(0xE3E9EF));
  });
  paint(8 * 24, 24, "instagram/photo_overlay.png", [](Canvas& c) { DrawPhotoOverlays(c, 24); });
  paint(2 * 40, 8, "prg_file_sync_info_48.png", [](Canvas& c) { DrawRowProgress(c, 40); });
  paint(40, 40, "instagram/list_virtual_overlay.png", [](Canvas& c) {
    const auto plate = RoundBox(0.5f, 0.5f, 39.5f, 39.5f, 6);
    c.Fill(plate, Hex(0xFFFFFF, 0.55f));
    c.Fill(Ring(plate, 1.2f), Hex(0xA9BCD0));
  });
  paint(4 * 20, 20, "instagram/photo_down.png", [](Canvas& c) { DrawGroupButton(c, 20, false); });
  paint(4 * 20, 20, "instagram/photo_up.png", [](Canvas& c) { DrawGroupButton(c, 20, true); });
  paint(24, 24, "instagram/edit_album_input.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2);
    c.Fill(box, Hex(0xFFFFFF));
    c.Fill(Ring(box, 1), kAccent);
  });
  paint(96, 96, "instagram/photo_default.png", DrawThumbnail);
  paint(48, 48, "icon_vedio_96.png", [](Canvas& c) {
    c.Fill(Circle(24, 24, 22), Hex(0x000000, 0.55f));
    c.Fill([](float x, float y) { return std::max({18 - x, (x - 18) * 0.5f + std::abs(y - 24) - 12 * 0.5f - 6}); },
           Hex(0xFFFFFF));
  });
  paint(32, 32, "instagram/hot_add_ic.png", [](Canvas& c) {
    c.Fill(Circle(16, 16, 15), kAccent);
    c.Fill(Union(Segment(9, 16, 23, 16, 3), Segment(16, 9, 16, 23, 3)), Hex(0xFFFFFF));
  });
  // The operation history's rows.
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"dynamic_file/icon_add.png", Kind::kAdd},       {"dynamic_file/icon_change.png", Kind::kChange},
               {"dynamic_file/icon_delete.png", Kind::kDelete}, {"dynamic_file/icon_rename.png", Kind::kRename},
               {"dynamic_file/icon_move.png", Kind::kMove},     {"dynamic_file/icon_share.png", Kind::kShare}};
  for (const auto& k : kinds) paint(18, 18, k.name, [&](Canvas& c) { DrawKindIcon(c, k.kind); });
  paint(20, 20, "dynamic_file/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 20, 20, 0), Hex(0xFFFFFF));
    c.Fill(RoundBox(0, 19, 20, 20, 0), Hex(0xEEF1F4));
  });
  paint(2 * 9, 9, "dynamic_file/arrow.png", [](Canvas& c) {
    c.Fill(Chevron(4.5f, 4.5f, 3.2f, 0, 1.4f), Hex(0x8C9AAB), 0, 0, 9);
    c.Fill(ChevronUp(13.5f, 4.5f, 3.2f, 1.4f), Hex(0x8C9AAB), 9, 0, 18);
  });
  paint(11, 5, "dynamic_file_up.png", [](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(x - 5.5f) - y, y - 5); }, Hex(0xF3F6F9));
  });
  paint(20, 20, "dynamic_list_expand_bg.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 19.5f, 19.5f, 2);
    c.Fill(Ring(box, 1), Hex(0xE1E6EC));
  });
  // The suggestions drop-down's delete button.
  paint(3 * 24, 24, "share_link/btn_close2.png", [](Canvas& c) { DrawCloseBadge(c, 24); });
}

// ---- skydesk's main window ----------------------------------------------------------

// Caption glyphs of the main window's title buttons.
enum class Caption { kMax, kRestore, kMenu };

void DrawCaptionGlyphs(Canvas& c, int fw, Caption kind) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, h - 2, 3), Hex(0xFFFFFF, i == 1 ? 0.25f : 0.4f), i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.45f) : Hex(0xFFFFFF);
    const float cx = ox + fw / 2.0f, cy = h / 2.0f;
    std::function<float(float, float)> shape;
    if (kind == Caption::kMax) {
      shape = Ring(RoundBox(cx - 4.5f, cy - 4, cx + 4.5f, cy + 4, 0.5f), 1.6f);
    } else if (kind == Caption::kRestore) {
      shape = Union(Ring(RoundBox(cx - 4.5f, cy - 2, cx + 2.5f, cy + 4.5f, 0.5f), 1.5f),
                    Union(Segment(cx - 2, cy - 4.5f, cx + 4.5f, cy - 4.5f, 1.5f), Segment(cx + 4.5f, cy - 4.5f, cx + 4.5f, cy + 2, 1.5f)));
    } else {
      shape = Union(Segment(cx - 4.5f, cy - 3.5f, cx + 4.5f, cy - 3.5f, 1.6f),
                    Union(Segment(cx - 4.5f, cy, cx + 4.5f, cy, 1.6f), Segment(cx - 4.5f, cy + 3.5f, cx + 4.5f, cy + 3.5f, 1.6f)));
    }
    c.Fill(shape, glyph, i * fw, 0, (i + 1) * fw);
  }
}

// The tab icons: a white glyph on the caption's blue.
enum class TabIcon { kDisk, kPhoto, kPhotoShare, kBackup, kSafebox, kMobile, kFunctions, kShare };

void DrawTabIcon(Canvas& c, TabIcon kind) {
  const Rgba w = Hex(0xFFFFFF);
  const float n = c.width(), k = n / 48;
  switch (kind) {
    case TabIcon::kDisk:
      c.Fill(Union(Union(Circle(17 * k, 27 * k, 8 * k), Circle(27 * k, 21 * k, 10 * k)), RoundBox(9 * k, 26 * k, 40 * k, 35 * k, 4 * k)), w);
      break;
    case TabIcon::kPhoto:
    case TabIcon::kPhotoShare:
      c.Fill(Ring(RoundBox(7 * k, 11 * k, 41 * k, 37 * k, 3 * k), 2.5f * k), w);
      c.Fill([=](float x, float y) { return std::max(std::abs(x - 19 * k) - (y - 20 * k) * 0.9f, y - 33 * k); }, w);
      c.Fill(Circle(32 * k, 18 * k, 3 * k), w);
      break;
    case TabIcon::kBackup:
      c.Fill(Ring(Circle(24 * k, 24 * k, 15 * k), 2.5f * k), w);
      c.Fill(Union(Segment(24 * k, 32 * k, 24 * k, 16 * k, 3 * k), Union(Segment(24 * k, 15 * k, 17 * k, 22 * k, 3 * k), Segment(24 * k, 15 * k, 31 * k, 22 * k, 3 * k))), w);
      break;
    case TabIcon::kSafebox:
      c.Fill(Ring(RoundBox(10 * k, 9 * k, 38 * k, 39 * k, 3 * k), 2.5f * k), w);
      c.Fill(Ring(Circle(24 * k, 24 * k, 6 * k), 2.5f * k), w);
      break;
    case TabIcon::kMobile:
      c.Fill(Ring(RoundBox(15 * k, 7 * k, 33 * k, 41 * k, 3 * k), 2.5f * k), w);
      c.Fill(Circle(24 * k, 35.5f * k, 1.8f * k), w);
      break;
    case TabIcon::kFunctions:
      for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 ? 26 : 10) * k, y = (i / 2 ? 26 : 10) * k;
        c.Fill(RoundBox(x, y, x + 12 * k, y + 12 * k, 2.5f * k), w);
      }
      break;
    case TabIcon::kShare:
      c.Fill(Union(Circle(17 * k, 19 * k, 6 * k), Circle(31 * k, 19 * k, 6 * k)), w);
      c.Fill(Union(RoundBox(7 * k, 28 * k, 27 * k, 38 * k, 5 * k), RoundBox(21 * k, 28 * k, 41 * k, 38 * k, 5 * k)), w);
      break;
  }
}

// The navigation tree's icons: a coloured tile with a white mark.
void DrawTreeIcon(Canvas& c, uint32_t colour, int mark) {
  c.Fill(RoundBox(1, 1, 15, 15, 3), Hex(colour));
  const Rgba w = Hex(0xFFFFFF);
  switch (mark) {
    case 0:  // lines (documents, types, history)
      c.Fill(Union(Segment(4.5f, 5.5f, 11.5f, 5.5f, 1.4f), Union(Segment(4.5f, 8, 11.5f, 8, 1.4f), Segment(4.5f, 10.5f, 9, 10.5f, 1.4f))), w);
      break;
    case 1:  // a hill (pictures)
      c.Fill([](float x, float y) { return std::max(std::abs(x - 7) - (y - 6) * 0.9f, y - 12); }, w);
      break;
    case 2:  // a note (music)
      c.Fill(Union(Circle(6, 11, 2.2f), Segment(8, 11, 8, 4, 1.4f)), w);
      c.Fill(Segment(8, 4.2f, 11.5f, 5.5f, 1.4f), w);
      break;
    case 3:  // a play mark (video)
      c.Fill([](float x, float y) { return std::max(5.5f - x, (x - 5.5f) * 0.55f + std::abs(y - 8) - 3.5f); }, w);
      break;
    case 4:  // a cloud (all files, browser)
      c.Fill(Union(Union(Circle(6, 9, 2.4f), Circle(9, 7.5f, 3)), RoundBox(4, 8.5f, 12.5f, 11.5f, 1.4f)), w);
      break;
    case 5:  // a lock (safe box)
      c.Fill(Union(RoundBox(4.5f, 7.5f, 11.5f, 12.5f, 1), Ring(RoundBox(5.8f, 3.5f, 10.2f, 9, 2.2f), 1.3f)), w);
      break;
    default:  // a bin (recycle)
      c.Fill(Union(RoundBox(5, 5.5f, 11, 12.5f, 1), Segment(4, 4.5f, 12, 4.5f, 1.3f)), w);
      break;
  }
}

// The main window's caption band (its middle and its two rounded corners); the caption
// is as high as "bg_frame_top.png".
constexpr int kMainCaption = 115;
void PaintCaptionBand(const PaintFn& paint, Rgba light, Rgba accent, Rgba edge) {
  const auto caption = VGradient(0, kMainCaption, light, accent);
  paint(8, kMainCaption, "bg_frame_top.png", [&](Canvas& c) { c.Fill(RoundBox(0, 0, 8, kMainCaption, 0), caption); });
  paint(8, kMainCaption, "bg_frame_topleft.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 16, kMainCaption + 8, 4), caption);
    c.Fill(Ring(RoundBox(0, 0, 16, kMainCaption + 8, 4), 1), edge);
  });
  paint(8, kMainCaption, "bg_frame_topright.png", [&](Canvas& c) {
    c.Fill(RoundBox(-8, 0, 8, kMainCaption + 8, 4), caption);
    c.Fill(Ring(RoundBox(-8, 0, 8, kMainCaption + 8, 4), 1), edge);
  });
}

void PaintMainWindowImages(const PaintFn& paint) {
  // The frame: the caption band (the caption is as high as "bg_frame_top.png"), its
  // corners, the thin sides and the status bar along the bottom.
  constexpr int kStatus = 26;
  PaintCaptionBand(paint, kAccentLight, kAccent, Hex(0x2A6AAE, 0.9f));
  const auto bar = VGradient(0, kStatus, Hex(0xF4F7FA), Hex(0xE6ECF2));
  paint(8, kStatus, "bg_frame_bottom.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(8, kStatus, "bg_frame_bottomleft.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(0, 0, 1, kStatus, 0), Hex(0x9DB0C4));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(8, kStatus, "bg_frame_bottomright.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(7, 0, 8, kStatus, 0), Hex(0x9DB0C4));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(1, 8, "bg_frame_left.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 8, 0), Hex(0x9DB0C4)); });
  paint(1, 8, "bg_frame_right.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 8, 0), Hex(0x9DB0C4)); });
  paint(8, 8, "bg_white.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF)); });
  paint(8, 8, "bar/left_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF));
    c.Fill(RoundBox(7, 0, 8, 8, 0), Hex(0xDDE3EA));
  });
  paint(4 * 19, 19, "btn_max.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kMax); });
  paint(4 * 19, 19, "btn_restore.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kRestore); });
  paint(4 * 19, 19, "btn_menu.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kMenu); });
  // The tab strip: the button's states (normal, hot, pushed or checked, disabled) and icons.
  paint(4 * 81, 72, "btn_toolbar.png", [](Canvas& c) {
    for (int i = 1; i < 3; ++i) {
      const auto plate = RoundBox(i * 81 + 2.5f, 2.5f, (i + 1) * 81 - 2.5f, 69.5f, 5);
      c.Fill(plate, Hex(0xFFFFFF, i == 1 ? 0.16f : 0.28f), i * 81, 0, (i + 1) * 81);
      c.Fill(Ring(plate, 1), Hex(0xFFFFFF, 0.45f), i * 81, 0, (i + 1) * 81);
    }
  });
  const struct {
    const char* name;
    TabIcon kind;
  } tabs[] = {{"icon_my_disk.png", TabIcon::kDisk},          {"icon_view_photo.png", TabIcon::kPhoto},
              {"icon_view_photo_share.png", TabIcon::kPhotoShare}, {"icon_picture_backup.png", TabIcon::kBackup},
              {"icon_safebox.png", TabIcon::kSafebox},       {"icon_mobiledisk.png", TabIcon::kMobile},
              {"icon_functions.png", TabIcon::kFunctions},   {"icon_share.png", TabIcon::kShare}};
  for (const auto& t : tabs) paint(48, 48, t.name, [&](Canvas& c) { DrawTabIcon(c, t.kind); });
  paint(131, 54, "logo.png", [](Canvas& c) {
    const auto cloud = Union(Union(Circle(20, 30, 9), Circle(31, 23, 12)), RoundBox(11, 28, 46, 39, 5));
    c.Fill(cloud, Hex(0xFFFFFF));
    for (int i = 0; i < 3; ++i) c.Fill(RoundBox(56.5f + i * 24, 21.5f, 76.5f + i * 24, 33.5f, 3), Hex(0xFFFFFF, 0.8f));
  });
  paint(26, 14, "new_ic.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 25.5f, 13.5f, 6), Hex(0xE8453C)); });
  // The user panel: the portrait and its frame, the account and level buttons, the space bar.
  paint(62, 62, "portrait.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 62, 62, 4), Hex(0xDCE6F1));
    c.Fill(Union(Circle(31, 24, 11), RoundBox(12, 38, 50, 70, 16)), Hex(0x9DB3CA));
  });
  paint(74, 74, "portrait_frame.png", [](Canvas& c) {
    c.Fill(Ring(RoundBox(2.5f, 2.5f, 71.5f, 71.5f, 6), 3), Hex(0xFFFFFF, 0.85f));
  });
  paint(4 * 156, 21, "btn_user_setting.png", [](Canvas& c) {
    for (int i = 1; i < 3; ++i)
      c.Fill(RoundBox(i * 156 + 0.5f, 0.5f, (i + 1) * 156 - 0.5f, 20.5f, 3), Hex(0xFFFFFF, i == 1 ? 0.15f : 0.25f), i * 156, 0,
             (i + 1) * 156);
  });
  paint(4 * 34, 17, "btn_frame_dark.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i)
      c.Fill(RoundBox(i * 34 + 0.5f, 0.5f, (i + 1) * 34 - 0.5f, 16.5f, 3), Hex(0x174E86, i == 1 ? 0.75f : 0.55f), i * 34, 0,
             (i + 1) * 34);
  });
  paint(240, 14, "size.png", [](Canvas& c) { DrawSpaceGlyphs(c); });
  paint(2 * 149, 14, "prg_volume_info.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 148.5f, 13.5f, 3), Hex(0x174E86, 0.55f), 0, 0, 149);
    c.Fill(RoundBox(149.5f, 0.5f, 297.5f, 13.5f, 3), VGradient(0, 14, Hex(0x9FE07A), Hex(0x5DBB3A)), 149, 0, 298);
  });
  // The navigation tree.
  const struct {
    const char* name;
    uint32_t colour;
    int mark;
  } rows[] = {{"icon_types.png", 0x5B7FA6, 0}, {"icon_doc.png", 0x3C8DDE, 0},    {"icon_pic.png", 0x3FAE6A, 1},
              {"icon_music.png", 0xE0862F, 2}, {"icon_video.png", 0x9B59B6, 3},  {"icon_my_share.png", 0x2FA3B5, 4},
              {"icon_browser.png", 0x4C6EF5, 4}, {"icon_safeboxs.png", 0xC9962B, 5}, {"icon_recycle.png", 0x7F8C99, 6},
              {"icon_history_ic.png", 0x6A7F96, 0}, {"icon_mydisk.png", 0x2F80D1, 4}};
  for (const auto& r : rows) paint(16, 16, r.name, [&](Canvas& c) { DrawTreeIcon(c, r.colour, r.mark); });
  paint(159, 11, "bg_tree_seperator.png", [](Canvas& c) { c.Fill(RoundBox(10, 5, 149, 6, 0), Hex(0xDDE3EA)); });
  // The rows' state backgrounds, eight frames of 40 px: 2 under the mouse, 3 selected.
  paint(8 * 40, 25, "bg_tree_item.png", [](Canvas& c) {
    c.Fill(RoundBox(2 * 40 + 0.5f, 0.5f, 3 * 40 - 0.5f, 24.5f, 2), Hex(0xE4EEF8), 2 * 40, 0, 3 * 40);
    c.Fill(RoundBox(3 * 40 + 0.5f, 0.5f, 4 * 40 - 0.5f, 24.5f, 2), Hex(0xCFE3F7), 3 * 40, 0, 4 * 40);
    c.Fill(Ring(RoundBox(3 * 40 + 0.5f, 0.5f, 4 * 40 - 0.5f, 24.5f, 2), 1), Hex(0x9CC3EA), 3 * 40, 0, 4 * 40);
  });
  paint(9, 9, "arrow_expanded.png", [](Canvas& c) { c.Fill(Chevron(4.5f, 4.5f, 3, 0, 1.4f), Hex(0x6A7F96)); });
  paint(9, 9, "arrow_collapsed.png", [](Canvas& c) { c.Fill(Chevron(4.5f, 4.5f, 3, 1, 1.4f), Hex(0x6A7F96)); });
  // The status bar: sync states, the transfer-list button and the notice bar.
  paint(16, 16, "icon_sync_ok.png", DrawDoneMark);
  paint(16, 16, "icon_sync_running.png", [](Canvas& c) {
    c.Fill(Ring(Circle(8, 8, 6), 1.8f), kAccent);
    c.Fill(Segment(8, 8, 8, 4.5f, 1.6f), kAccent);
    c.Fill(Segment(8, 8, 10.5f, 9.5f, 1.6f), kAccent);
  });
  paint(16, 16, "icon_sync_pause.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0xE0A22F));
    c.Fill(Union(Segment(6, 5, 6, 11, 1.8f), Segment(10, 5, 10, 11, 1.8f)), Hex(0xFFFFFF));
  });
  paint(16, 16, "icon_sync_error.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0xD64545));
    c.Fill(Union(Segment(8, 4.5f, 8, 9, 1.8f), Circle(8, 11.5f, 1.1f)), Hex(0xFFFFFF));
  });
  paint(4 * 80, 20, "btn_detail_frame.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const auto box = RoundBox(i * 80 + 0.5f, 0.5f, (i + 1) * 80 - 0.5f, 19.5f, 3);
      c.Fill(box, i == 1 ? Hex(0xFFFFFF) : Hex(0xFFFFFF, 0.6f), i * 80, 0, (i + 1) * 80);
      c.Fill(Ring(box, 1), i == 3 ? kDisabled : kBorder, i * 80, 0, (i + 1) * 80);
    }
  });
  // The cloud bar's strip in the file manager.
  paint(24, 39, "zizudodu/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 39, 0), VGradient(0, 39, Hex(0xF7F9FC), Hex(0xE9EEF4)));
    c.Fill(RoundBox(0, 38, 24, 39, 0), Hex(0xD5DDE6));
  });
  paint(28, 28, "zizudodu/def_headimage_zizudodu.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 27.5f, 27.5f, 4), Hex(0xDCE6F1));
    c.Fill(Union(Circle(14, 11, 5), RoundBox(5, 18, 23, 32, 7)), Hex(0x9DB3CA));
  });
  paint(280, 24, "hint.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 279.5f, 23.5f, 4), Hex(0xFFF8E1));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 279.5f, 23.5f, 4), 1), Hex(0xE8C76A));
  });
}

// ---- skyintro, the first-run tour ------------------------------------------------------
// "skinart --intro OUTPUT_FOLDER" draws the tour's pictures into OUTPUT/skin (the window's
// own images) and OUTPUT/software (the slides, their tab icons, the tab background and the
// slide button), the two storages of skyintro.ui.

const Rgba kTourTop = Hex(0x2B7BD0);
const Rgba kTourBottom = Hex(0x15508F);

// A cloud of three circles on a rounded base, centred at (cx, cy), s pixels wide.
std::function<float(float, float)> TourCloud(float cx, float cy, float s) {
  const float k = s / 16;
  return Union(Union(Circle(cx - 2.5f * k, cy + 1.5f * k, 3.3f * k), Circle(cx + 1.2f * k, cy - 1.2f * k, 4.4f * k)),
               RoundBox(cx - 6.5f * k, cy + 0.5f * k, cx + 6.5f * k, cy + 4.8f * k, 2.1f * k));
}

// A circular arrow: part of a ring from angle a0 to a1 (radians) with a head at a1.
std::function<float(float, float)> TourArc(float cx, float cy, float r, float a0, float a1, float width) {
  const auto ring = [=](float x, float y) {
    float a = std::atan2(y - cy, x - cx);
    while (a < a0) a += 6.2831853f;
    const float d = std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2;
    if (a <= a1) return d;
    const float ex0 = cx + r * std::cos(a0), ey0 = cy + r * std::sin(a0);
    const float ex1 = cx + r * std::cos(a1), ey1 = cy + r * std::sin(a1);
    return std::min(std::hypot(x - ex0, y - ey0), std::hypot(x - ex1, y - ey1)) - width / 2;
  };
  const float hx = cx + r * std::cos(a1), hy = cy + r * std::sin(a1);
  const float tx = -std::sin(a1), ty = std::cos(a1);  // direction of travel at the head
  const float s = width * 1.6f;
  const auto head = Union(Segment(hx, hy, hx - tx * s + ty * s, hy - ty * s - tx * s, width),
                          Segment(hx, hy, hx - tx * s - ty * s, hy - ty * s + tx * s, width));
  return Union(ring, head);
}

void DrawTourBackground(Canvas& c) {
  c.Fill([](float, float) { return -1.0f; }, VGradient(0, c.height(), kTourTop, kTourBottom));
}

// The light over the whole window: a glow at the top and a shaded band behind the tabs.
void DrawTourLightLevel(Canvas& c) {
  const float w = c.width(), h = c.height();
  c.Fill([=](float, float y) { return y - 120; }, VGradient(0, 120, Hex(0xFFFFFF, 0.16f), Hex(0xFFFFFF, 0)));
  c.Fill([=](float, float y) { return (h - 59) - y; }, VGradient(h - 59, h, Hex(0x0B2E55, 0.55f), Hex(0x0B2E55, 0.75f)));
  c.Fill([=](float x, float y) { return std::max(std::fabs(y - (h - 59.5f)) - 0.5f, std::fabs(x - w / 2) - w / 2); },
         Hex(0xFFFFFF, 0.25f));
}

// The indicator above the tabs: a thin line with a notch over the current tab.
void DrawTourIndicator(Canvas& c) {
  const float w = c.width(), h = c.height();
  c.Fill([=](float, float y) { return std::fabs(y - (h - 1.5f)) - 0.75f; }, Hex(0xFFFFFF, 0.55f));
  c.Fill([=](float x, float y) { return std::max(std::fabs(x - w / 2) - (y - (h - 9)), y - (h - 1)); },
         Hex(0xFFFFFF, 0.85f));
}

void DrawTourShadow(Canvas& c) {
  const float n = c.width(), m = n / 3;
  c.Shadow(RoundBox(m, m, n - m, n - m, 1), 0.45f, m / 2.6f);
}

void DrawTourClose(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f, s = 4.5f;
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 0.5f, 0.5f, ox + fw - 0.5f, c.height() - 0.5f, 3), i == 1 ? Hex(0xE04343, 0.95f) : Hex(0xB72F2F),
             i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.4f) : Hex(0xFFFFFF);
    c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)), glyph,
           i * fw, 0, (i + 1) * fw);
  }
}

void DrawTourTabBackground(Canvas& c, int fw) {
  const float h = c.height();
  for (int i = 1; i < 3; ++i) {
    const float ox = i * fw;
    const auto plate = RoundBox(ox + 2, 3, ox + fw - 2, h - 3, 4);
    c.Fill(plate, Hex(0xFFFFFF, i == 1 ? 0.10f : 0.20f), i * fw, 0, (i + 1) * fw);
    if (i == 2) c.Fill(Ring(plate, 1), Hex(0xFFFFFF, 0.45f), i * fw, 0, (i + 1) * fw);
  }
}

void DrawTourButton(Canvas& c, int fw) {
  const Rgba tops[3] = {Hex(0xFFB547), Hex(0xFFC46B), Hex(0xE8922A)};
  const Rgba bottoms[3] = {Hex(0xF08C1C), Hex(0xF59C33), Hex(0xD07A16)};
  for (int i = 0; i < 3; ++i) {
    const float ox = i * fw, h = c.height();
    const auto plate = RoundBox(ox + 0.5f, 0.5f, ox + fw - 0.5f, h - 0.5f, h / 2 - 1);
    c.Fill(plate, VGradient(0, h, tops[i], bottoms[i]), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(plate, 1), Hex(0xB86A10, 0.8f), i * fw, 0, (i + 1) * fw);
    const float cx = ox + fw / 2.0f + (i == 2 ? 1 : 0), cy = h / 2 + (i == 2 ? 1 : 0);
    c.Fill(Union(Chevron(cx - 6, cy, 7, 1, 3), Chevron(cx + 6, cy, 7, 1, 3)), Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

enum class TourSlide { kSync, kShare, kPhoto, kSafe };

// A tab icon: a white glyph of the slide's feature.
void DrawTourIcon(Canvas& c, TourSlide kind) {
  const float n = c.width(), m = n / 2;
  const Rgba white = Hex(0xFFFFFF);
  switch (kind) {
    case TourSlide::kSync:
      c.Fill(TourArc(m, m, n * 0.34f, 3.4f, 5.9f, 2.2f), white);
      c.Fill(TourArc(m, m, n * 0.34f, 0.26f, 2.75f, 2.2f), white);
      break;
    case TourSlide::kShare:
      c.Fill(Union(Union(Circle(n * 0.25f, m, 3), Circle(n * 0.75f, n * 0.25f, 3)), Circle(n * 0.75f, n * 0.75f, 3)), white);
      c.Fill(Union(Segment(n * 0.25f, m, n * 0.75f, n * 0.25f, 1.6f), Segment(n * 0.25f, m, n * 0.75f, n * 0.75f, 1.6f)), white);
      break;
    case TourSlide::kPhoto:
      c.Fill(Ring(RoundBox(2.5f, 4.5f, n - 2.5f, n - 4.5f, 2), 2), white);
      c.Fill([=](float x, float y) { return std::max(std::fabs(x - n * 0.4f) - (y - n * 0.45f), y - (n - 7)); }, white);
      c.Fill(Circle(n * 0.7f, n * 0.38f, 2), white);
      break;
    case TourSlide::kSafe:
      c.Fill(Ring(RoundBox(4.5f, n * 0.45f, n - 4.5f, n - 2.5f, 2), 2), white);
      c.Fill([=](float x, float y) { return std::max(std::fabs(std::hypot(x - m, y - n * 0.42f) - n * 0.22f) - 1.1f, y - n * 0.45f); }, white);
      c.Fill(Circle(m, n * 0.7f, 2), white);
      break;
  }
}

// A slide: its colours, a large illustration on the left and a panel on the right above
// the slide's button.
void DrawTourSlide(Canvas& c, TourSlide kind) {
  const float w = c.width(), h = c.height();
  const uint32_t tops[4] = {0x2F86DA, 0x2A9D8F, 0x7A58C8, 0x3B5C86};
  const uint32_t bottoms[4] = {0x17508F, 0x1B6B62, 0x4A318A, 0x1F344F};
  const int k = static_cast<int>(kind);
  c.Fill([](float, float) { return -1.0f; }, VGradient(0, h, Hex(tops[k]), Hex(bottoms[k])));
  // soft rings behind the illustration
  for (int i = 0; i < 3; ++i) c.Fill(Ring(Circle(200, 150, 70.0f + 38 * i), 1.5f), Hex(0xFFFFFF, 0.10f - 0.025f * i));
  const Rgba white = Hex(0xFFFFFF), soft = Hex(0xFFFFFF, 0.85f);
  switch (kind) {
    case TourSlide::kSync: {
      c.Fill(TourCloud(200, 140, 170), VGradient(80, 200, Hex(0xFFFFFF), Hex(0xD6E8FA)));
      c.Fill(TourArc(200, 150, 36, 3.4f, 5.9f, 7), Hex(0x2F80D1));
      c.Fill(TourArc(200, 150, 36, 0.26f, 2.75f, 7), Hex(0x2F80D1));
      // a computer and a phone joined to the cloud
      c.Fill(Ring(RoundBox(60, 215, 130, 262, 4), 3), soft);
      c.Fill(RoundBox(80, 266, 110, 272, 2), soft);
      c.Fill(Ring(RoundBox(285, 212, 318, 268, 5), 3), soft);
      c.Fill(Segment(110, 210, 150, 190, 2), Hex(0xFFFFFF, 0.5f));
      c.Fill(Segment(290, 205, 255, 188, 2), Hex(0xFFFFFF, 0.5f));
      break;
    }
    case TourSlide::kShare: {
      const float nodes[4][2] = {{200, 150}, {110, 90}, {300, 95}, {215, 250}};
      for (int i = 1; i < 4; ++i) c.Fill(Segment(nodes[0][0], nodes[0][1], nodes[i][0], nodes[i][1], 5), Hex(0xFFFFFF, 0.6f));
      c.Fill(Circle(nodes[0][0], nodes[0][1], 42), white);
      c.Fill(TourCloud(200, 146, 56), Hex(0x2A9D8F));
      for (int i = 1; i < 4; ++i) {
        c.Fill(Circle(nodes[i][0], nodes[i][1], 26), soft);
        c.Fill(Union(Circle(nodes[i][0], nodes[i][1] - 6, 8), RoundBox(nodes[i][0] - 13, nodes[i][1] + 5, nodes[i][0] + 13, nodes[i][1] + 18, 6)),
               Hex(0x1B6B62));
      }
      break;
    }
    case TourSlide::kPhoto: {
      for (int i = 2; i >= 0; --i) {
        const float dx = i * 22.0f, dy = -i * 14.0f;
        const auto frame = RoundBox(95 + dx, 95 + dy, 275 + dx, 225 + dy, 6);
        c.Fill(frame, i == 0 ? white : Hex(0xFFFFFF, 0.55f - 0.15f * i));
      }
      c.Fill(RoundBox(107, 107, 263, 213, 3), VGradient(107, 213, Hex(0x9CCBF4), Hex(0x5A8FD0)));
      c.Fill([](float x, float y) { return std::max(std::fabs(x - 160) * 0.9f - (y - 140), y - 213); }, Hex(0x3D6E3A));
      c.Fill([](float x, float y) { return std::max(std::fabs(x - 225) * 0.8f - (y - 160), y - 213); }, Hex(0x4F8A47));
      c.Fill(Circle(235, 130, 11), Hex(0xFFE28A));
      break;
    }
    case TourSlide::kSafe: {
      c.Fill(RoundBox(120, 95, 280, 255, 12), VGradient(95, 255, Hex(0xE9EEF4), Hex(0xB9C6D6)));
      c.Fill(Ring(RoundBox(120, 95, 280, 255, 12), 3), Hex(0x8798AD));
      c.Fill(Ring(Circle(200, 175, 38), 6), Hex(0x3B5C86));
      for (int i = 0; i < 8; ++i) {
        const float a = i * 0.785398f;
        c.Fill(Segment(200 + 26 * std::cos(a), 175 + 26 * std::sin(a), 200 + 34 * std::cos(a), 175 + 34 * std::sin(a), 3),
               Hex(0x3B5C86));
      }
      c.Fill(Circle(200, 175, 9), Hex(0x3B5C86));
      c.Fill(RoundBox(132, 255, 152, 266, 3), Hex(0x8798AD));
      c.Fill(RoundBox(248, 255, 268, 266, 3), Hex(0x8798AD));
      break;
    }
  }
  // The panel on the right where a slide's words would stand, and a frame around the button.
  c.Fill(RoundBox(420, 70, 650, 240, 10), Hex(0xFFFFFF, 0.10f));
  c.Fill(Ring(RoundBox(420, 70, 650, 240, 10), 1.5f), Hex(0xFFFFFF, 0.35f));
  c.Fill(TourCloud(535, 150, 120), Hex(0xFFFFFF, 0.18f));
  (void)w;
}

int PaintIntroImages(const fs::path& out) {
  bool ok = true;
  auto paint = [&](int w, int h, const std::string& name, const std::function<void(Canvas&)>& draw) {
    Canvas c(w, h);
    draw(c);
    if (!c.WritePng(out / name)) {
      std::fprintf(stderr, "skinart: cannot write %s\n", (out / name).c_str());
      ok = false;
    }
  };
  paint(680, 372, "skin/bg_02.png", DrawTourBackground);
  paint(680, 372, "skin/bg_light-level_02.png", DrawTourLightLevel);
  paint(27, 27, "skin/bg_shadow.png", DrawTourShadow);
  paint(170, 12, "skin/bg_briangle.png", DrawTourIndicator);
  paint(4 * 37, 22, "skin/sys_dlg_close.png", [](Canvas& c) { DrawTourClose(c, 37); });
  paint(3 * 170, 58, "software/tab_bg.png", [](Canvas& c) { DrawTourTabBackground(c, 170); });
  paint(3 * 140, 40, "software/btn_bg.png", [](Canvas& c) { DrawTourButton(c, 140); });
  const struct {
    TourSlide kind;
    const char* slide;
    const char* icon;
  } slides[] = {{TourSlide::kSync, "software/slide_sync.png", "software/icon_sync.png"},
                {TourSlide::kShare, "software/slide_share.png", "software/icon_share.png"},
                {TourSlide::kPhoto, "software/slide_photo.png", "software/icon_photo.png"},
                {TourSlide::kSafe, "software/slide_safe.png", "software/icon_safe.png"}};
  for (const auto& s : slides) {
    paint(680, 372, s.slide, [&](Canvas& c) { DrawTourSlide(c, s.kind); });
    paint(24, 24, s.icon, [&](Canvas& c) { DrawTourIcon(c, s.kind); });
  }
  return ok ? 0 : 1;
}

// The share-link dialog and the my-shares view: state icons, the spinner, the blue
// buttons, the page tabs, the social sites' marks, the recipient chips' icons and close
// button, the remark icons, the dotted line, the message panel, the "copied" tip and the
// mixed-share icons.
void DrawLetterMark(Canvas& c, Rgba fill, int glyph) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  c.Fill(RoundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, w * 0.25f), fill);
  const Rgba white = Hex(0xFFFFFF);
  switch (glyph) {
    case 0: c.Fill(Ring(Circle(w / 2, h / 2, w * 0.26f), 1.6f), white); break;                     // a ring
    case 1: c.Fill(Segment(w * 0.3f, h * 0.3f, w * 0.7f, h * 0.7f, 2.0f), white); break;            // a stroke
    case 2: c.Fill(RoundBox(w * 0.28f, h * 0.28f, w * 0.72f, h * 0.72f, 1.5f), white); break;       // a square
    default: c.Fill(Circle(w / 2, h / 2, w * 0.18f), white); break;                                 // a dot
  }
}

void PaintShareLinkImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(48, 48, "share_link/ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(48, 48, "share_link/ok_lock.png", [](Canvas& c) {
    DrawStatusIcon(c, Status::kOk, 1);
    c.Fill(RoundBox(30.5f, 32.5f, 44.5f, 44.5f, 2), Hex(0xE8A33D));
    c.Fill(Ring(RoundBox(33.5f, 26.5f, 41.5f, 36.5f, 4), 1.8f), Hex(0xE8A33D), 0, 24, 48, 34);
  });
  paint(48, 48, "share_link/error.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(8 * 16, 16, "share_link/loading.png", [](Canvas& c) { DrawSpinner(c, 16, 8); });
  paint(4 * 120, 35, "share_link/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 120, blue); });
  paint(4 * 120, 26, "share_link/btn_common_tab.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  paint(4 * 120, 26, "share_link/btn_common_tab_first.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  const struct {
    const char* name;
    uint32_t colour;
    int glyph;
  } sites[] = {{"share_link/sina.png", 0xE6162D, 0},   {"share_link/tencent.png", 0x1DA1F2, 3},
               {"share_link/qzone.png", 0xF5B700, 2},  {"share_link/renren.png", 0x005EAC, 1},
               {"share_link/douban.png", 0x2E963D, 2}, {"share_link/kaixin.png", 0xD33A31, 3}};
  for (const auto& site : sites)
    paint(16, 16, site.name, [&](Canvas& c) { DrawLetterMark(c, Hex(site.colour), site.glyph); });
  paint(14, 14, "share_link/icon_email.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 2.5f, 13.5f, 11.5f, 1.5f), Hex(0x5AA2E6));
    c.Fill(Union(Segment(1.5f, 3.5f, 7, 8, 1.2f), Segment(7, 8, 12.5f, 3.5f, 1.2f)), Hex(0xFFFFFF));
  });
  paint(14, 14, "share_link/icon_mobile.png", [](Canvas& c) {
    c.Fill(RoundBox(3.5f, 0.5f, 10.5f, 13.5f, 1.5f), Hex(0x4CAF50));
    c.Fill(RoundBox(4.5f, 2.0f, 9.5f, 10.0f, 0.5f), Hex(0xFFFFFF));
  });
  paint(14, 14, "share_link/icon_warning.png", [](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(x - 7) * 1.15f - (y - 1), y - 13); }, Hex(0xE8A33D));
    c.Fill(Segment(7, 5, 7, 9, 1.4f), Hex(0xFFFFFF));
    c.Fill(Circle(7, 11, 0.9f), Hex(0xFFFFFF));
  });
  paint(3 * 11, 11, "share_link/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 3; ++i) {
      const float cx = i * 11 + 5.5f, k = 3.0f;
      c.Fill(Union(Segment(cx - k, 5.5f - k, cx + k, 5.5f + k, 1.3f), Segment(cx - k, 5.5f + k, cx + k, 5.5f - k, 1.3f)),
             i == 0 ? Hex(0x9AA6B2) : Hex(i == 1 ? 0xD9534F : 0xB52B27), i * 11, 0, (i + 1) * 11);
    }
  });
  paint(16, 16, "share_link/comment_ok.png", [](Canvas& c) {
    c.Fill(Union(Segment(3, 8.5f, 6.5f, 12, 1.8f), Segment(6.5f, 12, 13, 4, 1.8f)), Hex(0x4CAF50));
  });
  paint(16, 16, "share_link/comment_cancel.png", [](Canvas& c) {
    c.Fill(Union(Segment(4, 4, 12, 12, 1.8f), Segment(4, 12, 12, 4, 1.8f)), Hex(0xD9534F));
  });
  paint(405, 1, "share_link/dotline.png", [](Canvas& c) {
    for (int x = 0; x < c.width(); x += 4) c.Fill(RoundBox(x + 0.0f, 0, x + 2.0f, 1, 0), Hex(0xC9CFD6));
  });
  paint(24, 24, "share_link/send_msg_bkgnd.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), Hex(0xF7F9FB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), 1), Hex(0xDDE3EA));
  });
  paint(66, 30, "share_link/SucTips.png", [](Canvas& c) {
    c.Fill(Union(RoundBox(0.5f, 0.5f, 65.5f, 23.5f, 4),
                 [](float x, float y) { return std::max(std::abs(x - 33) - (30 - y) * 0.9f, 23 - y); }),
           Hex(0x4CAF50));
    c.Fill(Union(Segment(25, 12, 30, 17, 2), Segment(30, 17, 41, 6, 2)), Hex(0xFFFFFF));
  });
  for (const auto& [name, side] : {std::pair{"share_link/mix16.png", 16}, std::pair{"share_link/mix48.png", 48}}) {
    paint(side, side, name, [side = side](Canvas& c) {
      const float s = static_cast<float>(side);
      c.Fill(RoundBox(s * 0.28f, s * 0.08f, s * 0.92f, s * 0.78f, s * 0.08f), Hex(0xA9C4E3));
      c.Fill(RoundBox(s * 0.08f, s * 0.24f, s * 0.72f, s * 0.94f, s * 0.08f), Hex(0x5AA2E6));
    });
  }
}

// The extra tools: the duplicate list's group shading, tree lines and strike lines, and the
// speed test's dial and its centre cap.
void PaintExtraToolImages(const PaintFn& paint) {
  paint(2 * 8, 8, "duplicate_check/item_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF), 0, 0, 8, 8);
    c.Fill(RoundBox(8, 0, 16, 8, 0), Hex(0xF2F7FC), 8, 0, 16, 8);
  });
  paint(2 * 8, 1, "duplicate_check/separator.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0x8C9AAB), 0, 0, 8, 1);
    c.Fill(RoundBox(8, 0, 16, 1, 0), Hex(0xE03C3C), 8, 0, 16, 1);
  });
  // First, middle and last row of a group: a vertical line with a branch to the row.
  paint(3 * 16, 30, "duplicate_check/tree.png", [](Canvas& c) {
    const Rgba line = Hex(0xA9B6C4);
    for (int f = 0; f < 3; ++f) {
      const float ox = f * 16.0f;
      const float top = f == 0 ? 15 : 0, bottom = f == 2 ? 15 : 30;
      c.Fill(Segment(ox + 7, top, ox + 7, bottom, 1), line, f * 16, 0, (f + 1) * 16, 30);
      c.Fill(Segment(ox + 7, 15, ox + 15, 15, 1), line, f * 16, 0, (f + 1) * 16, 30);
    }
  });
  // The speed gauge: a ring scale of 240 degrees from 150 degrees clockwise, with ticks.
  paint(200, 200, "speed_test/dial.png", [](Canvas& c) {
    c.Fill(Circle(100, 100, 96), Hex(0xF4F7FA));
    c.Fill(Ring(Circle(100, 100, 96), 2), Hex(0xD5DDE6));
    for (int i = 0; i <= 20; ++i) {
      const float a = (150.0f + i * 12.0f) * 3.14159265f / 180.0f;
      const float inner = i % 4 == 0 ? 70.0f : 76.0f;
      c.Fill(Segment(100 + inner * std::cos(a), 100 + inner * std::sin(a), 100 + 84 * std::cos(a),
                     100 + 84 * std::sin(a), i % 4 == 0 ? 2.0f : 1.0f),
             Hex(0x8C9AAB));
    }
  });
  paint(24, 24, "speed_test/center.png", [](Canvas& c) {
    c.Fill(Circle(12, 12, 10), kAccent);
    c.Fill(Circle(12, 12, 4), Hex(0xFFFFFF));
  });
}

// The guide's page turn: the folded corner at nine sizes, the tall curl that travels across
// the page, and the white background of the animation window.
void DrawPageFlap(Canvas& c) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The back of the turned page: the triangle below the diagonal, darker towards the fold.
  c.Fill([w, h](float x, float y) { return std::max({-x, y - h, x * h - y * w}) / std::max(w, h); },
         VGradient(0, h, Hex(0xF7F9FB), Hex(0xD5DDE6)));
  c.Fill(Segment(0, 0, w, h, 1.2f), Hex(0xA9B6C4, 0.8f));
}

void PaintPageTurnImages(const PaintFn& paint) {
  for (int n = 2; n <= 10; ++n) {
    const int w = 83 * (n - 1) / 9, h = 84 * (n - 1) / 9;
    const std::string name = "turn_page/turn_page_" + std::to_string(n) + ".png";
    paint(std::max(w, 4), std::max(h, 4), name.c_str(), DrawPageFlap);
  }
  paint(85, 400, "turn_page/turn_page_max.png", DrawPageFlap);
}

// The automatic backup: its rows' pause and delete buttons, the guide's picture and the
// task states' icons.
void PaintAutoBackupImages(const PaintFn& paint) {
  paint(8 * 24, 24, "auto_backup/btn_upload.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPause); });
  paint(8 * 24, 24, "auto_backup/btn_delete.png", [](Canvas& c) { DrawRowButton(c, RowButton::kCancel); });
  paint(320, 200, "auto_backup/guide.png", [](Canvas& c) {
    DrawThumbnail(c);
    const auto cloud = Union(Union(Circle(150, 130, 18), Circle(172, 118, 24)), RoundBox(134, 128, 200, 148, 8));
    c.Fill(cloud, kAccentLight);
    c.Fill(Union(Segment(168, 150, 168, 126, 3), Union(Segment(168, 122, 158, 132, 3), Segment(168, 122, 178, 132, 3))),
           Hex(0xFFFFFF));
  });
  paint(16, 16, "auto_backup/finish.png", DrawDoneMark);
  paint(16, 16, "auto_backup/sync.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 1); });
  paint(16, 16, "auto_backup/compare.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 1); });
  paint(16, 16, "auto_backup/fail.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(16, 16, "auto_backup/none.png", [](Canvas& c) { DrawStatusIcon(c, Status::kPause, 1); });
}

// The safe box's pages: the welcome and lock picture, the enable and enter buttons, the
// password box, the file page's bands, navigation and toolbar buttons and their icons.
// Button strips come in four frames (normal, hot, pushed, disabled).
using GlyphFn = std::function<std::function<float(float, float)>(float ox, float cx, float cy)>;

// Four frames of one glyph in the control glyph colours.
void DrawGlyphStrip(Canvas& c, int fw, const GlyphFn& glyph) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw;
    c.Fill(glyph(ox, ox + fw / 2.0f, c.height() / 2.0f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

void DrawSafeBoxPicture(Canvas& c) {
  const auto body = RoundBox(22.5f, 30.5f, 152.5f, 160.5f, 14);
  c.Shadow(body, 0.18f, 4);
  c.Fill(body, VGradient(30, 160, Hex(0xD9B45A), Hex(0xB8892A)));
  c.Fill(Ring(body, 2), Hex(0x8E6A1F));
  const auto door = RoundBox(38.5f, 46.5f, 136.5f, 144.5f, 8);
  c.Fill(door, VGradient(46, 144, Hex(0xE7C877), Hex(0xC99A37)));
  c.Fill(Ring(door, 1.5f), Hex(0x9C7525));
  c.Fill(Circle(87.5f, 95.5f, 22), Hex(0xF4E3B2));
  c.Fill(Ring(Circle(87.5f, 95.5f, 22), 3), Hex(0x8E6A1F));
  for (int k = 0; k < 8; ++k) {
    const float a = k * 3.14159265f / 4;
    c.Fill(Segment(87.5f + 12 * std::cos(a), 95.5f + 12 * std::sin(a), 87.5f + 18 * std::cos(a), 95.5f + 18 * std::sin(a), 2),
           Hex(0x8E6A1F));
  }
  c.Fill(Circle(87.5f, 95.5f, 5), Hex(0x8E6A1F));
  c.Fill(RoundBox(128.5f, 84.5f, 134.5f, 108.5f, 2), Hex(0x8E6A1F));
  for (float x : {40.5f, 118.5f}) c.Fill(RoundBox(x, 160.5f, x + 16, 170.5f, 3), Hex(0x8E6A1F));
}

// A flat toolbar button background: a plate when hot or pushed; with a drop-down arrow.
void DrawToolbarBack(Canvas& c, int fw, bool dropDown) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    if (i == 1 || i == 2) c.Fill(Ring(RoundBox(i * fw + 1.5f, 1.5f, (i + 1) * fw - 1.5f, c.height() - 1.5f, 3), 1),
                                 Hex(0x9FBEDF), i * fw, 0, (i + 1) * fw);
    if (dropDown) c.Fill(Chevron((i + 1) * fw - 9.0f, c.height() / 2.0f, 3, 0, 1.4f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// Two people side by side, the group mark: a head and shoulders each, the front one larger.
std::function<float(float, float)> GroupPeople(float cx, float cy, float k) {
  const auto person = [](float x, float y, float s) {
    return Union(Circle(x, y - 3.2f * s, 2.1f * s), RoundBox(x - 3.6f * s, y - 0.4f * s, x + 3.6f * s, y + 4 * s, 2.2f * s));
  };
  return Union(person(cx - 2.6f * k, cy - 0.4f * k, 0.8f * k), person(cx + 1.4f * k, cy + 0.4f * k, k));
}

// The group card and the join guide: the card's panel, head, notice mark, close and edit
// buttons, the space bar; the guide's banner, check marks and its sign-in style button; the
// upload dialog's picture.
void PaintNewGroupImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(314, 181, "NewGroup/card_bk.png", [](Canvas& c) {
    const auto body = RoundBox(0.5f, 0.5f, 313.5f, 180.5f, 4);
    c.Fill(body, VGradient(0, 181, Hex(0xFFFFFF), Hex(0xF6F8FA)));
    c.Fill([=](float x, float y) { return std::max(body(x, y), y - 10.0f); }, Hex(0x2F80D1, 0.10f));
    c.Fill(RoundBox(9, 141, 305, 142, 0), Hex(0xE3E8EE));
    c.Fill(Ring(body, 1), kBorder);
  });
  paint(43, 43, "NewGroup/card_head.png", [](Canvas& c) {
    const auto plate = RoundBox(0.5f, 0.5f, 42.5f, 42.5f, 5);
    c.Fill(plate, VGradient(0, 43, kAccentLight, kAccent));
    c.Fill(GroupPeople(21.5f, 22, 3.2f), Hex(0xFFFFFF));
  });
  paint(17, 15, "NewGroup/card_notice.png", [](Canvas& c) {
    c.Fill(RoundBox(1.5f, 1.5f, 15.5f, 13.5f, 2), Hex(0xE8A33D));
    for (float y : {5.0f, 8.5f}) c.Fill(Segment(4.5f, y, 12.5f, y, 1.4f), Hex(0xFFFFFF));
  });
  paint(4 * 22, 22, "NewGroup/card_close.png", [](Canvas& c) {
    const Rgba glyphs[4] = {Hex(0x9AA6B2), Hex(0xD9534F), Hex(0xB52B27), kDisabled};
    for (int i = 0; i < 4; ++i) {
      const float cx = i * 22 + 11.0f, cy = 11, k = 4;
      if (i == 1 || i == 2) c.Fill(Circle(cx, cy, 9), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * 22, 0, (i + 1) * 22);
      c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f)),
             glyphs[i], i * 22, 0, (i + 1) * 22);
    }
  });
  paint(4 * 17, 17, "NewGroup/card_modify.png", [](Canvas& c) {
    DrawGlyphStrip(c, 17, [](float, float cx, float cy) {
      return Union(Segment(cx - 4, cy + 4, cx + 3.5f, cy - 3.5f, 2.2f), Segment(cx - 5, cy + 5.5f, cx + 5, cy + 5.5f, 1));
    });
  });
  paint(2 * 60, 15, "NewGroup/card_space_progress.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(414, 96, "NewGroup/pic.png", [](Canvas& c) {
    const auto band = RoundBox(0.5f, 0.5f, 413.5f, 95.5f, 6);
    c.Fill(band, VGradient(0, 96, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    const auto cloud = Union(Union(Circle(62, 56, 17), Circle(86, 44, 23)), RoundBox(44, 52, 128, 73, 10));
    c.Fill(cloud, Hex(0xFFFFFF));
    c.Fill(GroupPeople(86, 58, 3.4f), kAccent);
    for (int i = 0; i < 3; ++i)  // lines standing in for the guide's words
      c.Fill(RoundBox(160.5f, 26.5f + i * 16, (i == 0 ? 380.5f : 330.5f - i * 30), 33.5f + i * 16, 3),
             Hex(i == 0 ? 0x2F80D1 : 0x9DB6D1, i == 0 ? 0.85f : 0.7f));
    c.Fill(Ring(band, 1), Hex(0xC9DCF0));
  });
  // The check overlay of a guide button: 8 frames of 20 x 20 in one row (unchecked normal,
  // hot, pushed, disabled, then the same checked).
  paint(8 * 20, 20, "NewGroup/checkbox.png", [](Canvas& c) {
    const Rgba rims[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
    for (int f = 0; f < 8; ++f) {
      const int i = f % 4;
      const bool checked = f >= 4;
      const float cx = f * 20 + 10.0f, cy = 10;
      const auto dot = Circle(cx, cy, 8.5f);
      const Rgba marked[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
      c.Fill(dot, checked ? marked[i] : Hex(0xFFFFFF, 0.9f), f * 20, 0, (f + 1) * 20);
      c.Fill(Ring(dot, 1.2f), checked ? Hex(0xFFFFFF) : rims[i], f * 20, 0, (f + 1) * 20);
      if (checked)
        c.Fill(Union(Segment(cx - 4, cy, cx - 1.2f, cy + 3, 2), Segment(cx - 1.2f, cy + 3, cx + 4.2f, cy - 3.2f, 2)),
               Hex(0xFFFFFF), f * 20, 0, (f + 1) * 20);
    }
  });
  paint(4 * 126, 38, "login_relate/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 126, blue); });
  // The upload dialog's picture: files travelling into the cloud.
  paint(459, 47, "file_operater_pic.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 459, 47, 0), VGradient(0, 47, Hex(0xF7F9FB), Hex(0xEEF2F6)));
    for (int i = 0; i < 2; ++i) {
      const float x = 40 + i * 12.0f, y = 8 + i * 3.0f;
      c.Fill(RoundBox(x, y, x + 24, y + 30, 2), Hex(0xFFFFFF));
      c.Fill(Ring(RoundBox(x, y, x + 24, y + 30, 2), 1), kBorder);
    }
    for (int d = 0; d < 5; ++d) c.Fill(Circle(120 + d * 40.0f, 23.5f, 3), Hex(0x2F80D1, 0.25f + d * 0.15f));
    const auto cloud = Union(Union(Circle(360, 28, 10), Circle(378, 20, 14)), RoundBox(350, 26, 408, 38, 6));
    c.Fill(cloud, kAccent);
  });
}

void PaintSafeBoxImages(const PaintFn& paint) {
  const ButtonLook gold[4] = {{Hex(0xF2B34A), Hex(0xE39A1F), Hex(0xC7841A)},
                              {Hex(0xF7C266), Hex(0xEAA532), Hex(0xC7841A)},
                              {Hex(0xD98E17), Hex(0xE6A233), Hex(0xA86D12)},
                              {Hex(0xDDE3E9), Hex(0xD0D7DE), kDisabled}};
  paint(175, 180, "extend_functions/safe_img.png", DrawSafeBoxPicture);
  paint(4 * 182, 44, "extend_functions/btn_kaiqi.png", [&](Canvas& c) { DrawButtonStrip(c, 182, gold); });
  paint(4 * 95, 44, "extend_functions/btn_shuru.png", [&](Canvas& c) { DrawButtonStrip(c, 95, gold); });
  paint(4 * 40, 44, "login_relate/edit_login_box.png", [](Canvas& c) { DrawEditFrames(c, 40, 4.5f, 3); });
  // The address band and the toolbar band above the list.
  paint(24, 37, "bar/bg_address_ex.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 37, 0), VGradient(0, 37, Hex(0xFAFBFD), Hex(0xEEF2F6)));
    c.Fill(RoundBox(0, 36, 24, 37, 0), Hex(0xDDE3EA));
  });
  paint(24, 32, "bar/bg_tool_bar.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 32, 0), Hex(0xF7F9FB));
    c.Fill(RoundBox(0, 31, 24, 32, 0), Hex(0xDDE3EA));
  });
  paint(4 * 39, 30, "bar/btn_back.png", [](Canvas& c) {
    DrawToolbarBack(c, 39, false);
    DrawGlyphStrip(c, 39, [](float, float cx, float cy) {
      return Union(Segment(cx + 2, cy - 6, cx - 4, cy, 2), Segment(cx - 4, cy, cx + 2, cy + 6, 2));
    });
  });
  paint(4 * 39, 30, "bar/btn_next.png", [](Canvas& c) {
    DrawToolbarBack(c, 39, false);
    DrawGlyphStrip(c, 39, [](float, float cx, float cy) { return Chevron(cx, cy, 6, 1, 2); });
  });
  paint(4 * 104, 28, "bar/btn_refresh_frame.png", [](Canvas& c) { DrawToolbarBack(c, 104, false); });
  paint(4 * 80, 24, "instagram/btn_toolbar_bk.png", [](Canvas& c) { DrawToolbarBack(c, 80, false); });
  paint(4 * 80, 24, "instagram/btn_toolbar_down_bk.png", [](Canvas& c) { DrawToolbarBack(c, 80, true); });
  const struct {
    const char* name;
    GlyphFn glyph;
  } icons[] = {
      {"bar/icon_refresh.png",
       [](float, float cx, float cy) { return Union(Ring(Circle(cx, cy, 5.5f), 1.7f), Segment(cx + 5.5f, cy - 4, cx + 5.5f, cy, 1.7f)); }},
      {"instagram/btn_ic_add.png",
       [](float, float cx, float cy) { return Union(Segment(cx - 5, cy, cx + 5, cy, 2), Segment(cx, cy - 5, cx, cy + 5, 2)); }},
      {"bar/btn_icon_download.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx, cy - 6, cx, cy + 3, 2), Chevron(cx, cy + 1, 4, 0, 2)), Segment(cx - 6, cy + 7, cx + 6, cy + 7, 2));
       }},
      {"bar/btn_turn_disk.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy, cx + 4, cy, 2), Chevron(cx + 2, cy, 4, 1, 2)), Segment(cx + 7, cy - 6, cx + 7, cy + 6, 2));
       }},
      {"bar/btn_open.png",
       [](float, float cx, float cy) { return Ring(RoundBox(cx - 7, cy - 5, cx + 7, cy + 6, 1.5f), 1.8f); }},
      {"bar/btn_play.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 3, cy - 6, cx - 3, cy + 6, 2), Segment(cx - 3, cy - 6, cx + 6, cy, 2)),
                      Segment(cx + 6, cy, cx - 3, cy + 6, 2));
       }},
      {"bar/btn_lock.png",
       [](float, float cx, float cy) {
         return Union(RoundBox(cx - 6, cy - 1, cx + 6, cy + 7, 1.5f), Ring(RoundBox(cx - 4, cy - 8, cx + 4, cy + 2, 4), 1.8f));
       }},
      {"bar/btn_list_sort_type.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy - 4, cx + 6, cy - 4, 1.6f), Segment(cx - 6, cy, cx + 3, cy, 1.6f)),
                      Segment(cx - 6, cy + 4, cx, cy + 4, 1.6f));
       }},
      // The net-disk view's side-bar button: a double chevron towards where the pane goes.
      {"bar/btn_unexpand.png",
       [](float, float cx, float cy) {
         auto left = [](float x, float y) {
           return Union(Segment(x + 2, y - 4, x - 2, y, 1.8f), Segment(x - 2, y, x + 2, y + 4, 1.8f));
         };
         return Union(left(cx - 2, cy), left(cx + 3, cy));
       }},
      {"bar/btn_expand.png",
       [](float, float cx, float cy) { return Union(Chevron(cx - 3, cy, 4, 1, 1.8f), Chevron(cx + 2, cy, 4, 1, 1.8f)); }},
      {"bar/btn_list_show_list.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy - 4, cx + 6, cy - 4, 1.6f), Segment(cx - 6, cy, cx + 6, cy, 1.6f)),
                      Segment(cx - 6, cy + 4, cx + 6, cy + 4, 1.6f));
       }},
      // The view button's icons of the icon sizes: more, smaller tiles for the smaller size.
      {"bar/btn_list_show_icon_48.png",
       [](float, float cx, float cy) {
         return Union(Union(RoundBox(cx - 7, cy - 7, cx - 1, cy - 1, 1), RoundBox(cx + 1, cy - 7, cx + 7, cy - 1, 1)),
                      Union(RoundBox(cx - 7, cy + 1, cx - 1, cy + 7, 1), RoundBox(cx + 1, cy + 1, cx + 7, cy + 7, 1)));
       }},
      {"bar/btn_list_show_icon_96.png",
       [](float, float cx, float cy) {
         return Union(RoundBox(cx - 7, cy - 6, cx - 1, cy + 6, 1), RoundBox(cx + 1, cy - 6, cx + 7, cy + 6, 1));
       }},
      {"bar/btn_list_show_icon_256.png",
       [](float, float cx, float cy) { return RoundBox(cx - 7, cy - 7, cx + 7, cy + 7, 1.5f); }},
  };
  for (const auto& icon : icons) paint(4 * 24, 24, icon.name, [&](Canvas& c) { DrawGlyphStrip(c, 24, icon.glyph); });
}

// The picture viewer: a dark full-screen stage, glyph buttons in four states (normal, hot,
// pushed, disabled) and the thumbnail strip's frames.
void DrawStageButton(Canvas& c, int fw, const std::function<void(Canvas&, float ox, Rgba ink)>& glyph) {
  const Rgba inks[4] = {Hex(0xD8DCE0), Hex(0xFFFFFF), Hex(0xA9C9EE), Hex(0x5A5F66)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw;
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, c.height() - 2, 4), Hex(0xFFFFFF, i == 1 ? 0.12f : 0.2f), i * fw, 0, (i + 1) * fw);
    glyph(c, ox, inks[i]);
  }
}

void PaintPictureViewerImages(const PaintFn& paint) {
  paint(16, 16, "pic_view/body_bg.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x1E2126, 0.96f)); });
  paint(16, 16, "pic_view/bg_title.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x101215, 0.85f)); });
  // The delete menu's rows: nothing, then a lighter band under the pointer.
  paint(2 * 40, 28, "pic_view/menu_item_bk.png", [](Canvas& c) {
    c.Fill(RoundBox(41.5f, 1.5f, 78.5f, 26.5f, 2), Hex(0x3A4048, 0.9f), 40, 0, 80);
  });
  auto arrow = [&](const char* name, int dir) {
    paint(4 * 28, 64, name, [dir](Canvas& c) {
      DrawStageButton(c, 28, [dir](Canvas& c, float ox, Rgba ink) {
        const float cx = ox + 14, s = 9;
        c.Fill(dir > 0 ? Union(Segment(cx - s / 2, 32 - s * 1.6f, cx + s / 2, 32, 3), Segment(cx + s / 2, 32, cx - s / 2, 32 + s * 1.6f, 3))
                       : Union(Segment(cx + s / 2, 32 - s * 1.6f, cx - s / 2, 32, 3), Segment(cx - s / 2, 32, cx + s / 2, 32 + s * 1.6f, 3)),
               ink);
      });
    });
  };
  arrow("pic_view/btn_next_image.png", 1);
  arrow("pic_view/btn_pre_image.png", -1);
  auto bar = [&](const char* name, int fw, const std::function<void(Canvas&, float, Rgba)>& glyph) {
    paint(4 * fw, 62, name, [fw, glyph](Canvas& c) { DrawStageButton(c, fw, glyph); });
  };
  bar("pic_view/btn_delete_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // a bin
    const float cx = ox + 45;
    c.Fill(Ring(RoundBox(cx - 8, 24, cx + 8, 42, 2), 1.8f), ink);
    c.Fill(Segment(cx - 11, 21, cx + 11, 21, 2), ink);
    c.Fill(Segment(cx - 3, 18, cx + 3, 18, 2), ink);
  });
  bar("pic_view/btn_share_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // three joined dots
    const float cx = ox + 45;
    c.Fill(Union(Segment(cx - 8, 31, cx + 7, 23, 1.6f), Segment(cx - 8, 31, cx + 7, 39, 1.6f)), ink);
    c.Fill(Union(Union(Circle(cx - 8, 31, 3.5f), Circle(cx + 7, 23, 3.5f)), Circle(cx + 7, 39, 3.5f)), ink);
  });
  bar("pic_view/btn_download_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // an arrow into a tray
    const float cx = ox + 45;
    c.Fill(Union(Segment(cx, 18, cx, 35, 2), Union(Segment(cx - 7, 28, cx, 35, 2), Segment(cx + 7, 28, cx, 35, 2))), ink);
    c.Fill(Union(Segment(cx - 11, 42, cx + 11, 42, 2), Union(Segment(cx - 11, 37, cx - 11, 42, 2), Segment(cx + 11, 37, cx + 11, 42, 2))), ink);
  });
  bar("pic_view/btn_browse_image.png", 110, [](Canvas& c, float ox, Rgba ink) {  // a magnifier
    const float cx = ox + 52;
    c.Fill(Ring(Circle(cx, 29, 8), 2), ink);
    c.Fill(Segment(cx + 6, 35, cx + 12, 41, 2.6f), ink);
  });
  auto turn = [&](const char* name, bool clockwise) {
    bar(name, 60, [clockwise](Canvas& c, float ox, Rgba ink) {  // three quarters of a ring and a tip
      const float cx = ox + 30, cy = 31, r = 9;
      c.Fill([=](float x, float y) {
        const float d = std::fabs(std::hypot(x - cx, y - cy) - r) - 1.1f;
        const bool gap = (clockwise ? x > cx : x < cx) && y < cy;
        return gap ? 9.0f : d;
      }, ink);
      const float tx = clockwise ? cx : cx, ty = cy - r;
      c.Fill(Union(Segment(tx, ty, tx + (clockwise ? -4.f : 4.f), ty - 4, 1.8f), Segment(tx, ty, tx + (clockwise ? -4.f : 4.f), ty + 4, 1.8f)), ink);
    });
  };
  turn("pic_view/left_roate.png", true);
  turn("pic_view/right_roate.png", false);
  bar("pic_view/btn_view_close.png", 60, [](Canvas& c, float ox, Rgba ink) {
    const float cx = ox + 30, s = 8;
    c.Fill(Union(Segment(cx - s, 31 - s, cx + s, 31 + s, 2), Segment(cx - s, 31 + s, cx + s, 31 - s, 2)), ink);
  });
  auto small = [&](const char* name, int w, int h, int dir) {
    paint(4 * w, h, name, [w, h, dir](Canvas& c) {
      DrawStageButton(c, w, [w, h, dir](Canvas& c, float ox, Rgba ink) {
        const float cx = ox + w / 2.0f, cy = h / 2.0f, s = std::min(w, h) / 4.0f;
        if (dir == 0 || dir == 2)
          c.Fill(Union(Segment(cx - s, cy + (dir ? s : -s) / 2, cx, cy - (dir ? s : -s) / 2, 1.6f),
                       Segment(cx, cy - (dir ? s : -s) / 2, cx + s, cy + (dir ? s : -s) / 2, 1.6f)), ink);
        else
          c.Fill(Union(Segment(cx + (dir - 2) * s / 2, cy - s, cx - (dir - 2) * s / 2, cy, 1.6f),
                       Segment(cx - (dir - 2) * s / 2, cy, cx + (dir - 2) * s / 2, cy + s, 1.6f)), ink);
      });
    });
  };
  small("pic_view/thumb_pre.png", 11, 22, 3);   // points left
  small("pic_view/thumb_next.png", 11, 22, 1);  // points right
  small("pic_view/photo_down.png", 19, 19, 0);
  small("pic_view/photo_up.png", 19, 19, 2);
  paint(65, 65, "pic_view/picview_itemmask.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 65, 65, 0), Hex(0x000000, 0.45f)); });
  paint(65, 65, "pic_view/highlight.png", [](Canvas& c) { c.Fill(Ring(RoundBox(0.5f, 0.5f, 64.5f, 64.5f, 2), 2.5f), Hex(0x3D8FDE)); });
  paint(65, 65, "pic_view/default_thumb.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 65, 65, 0), Hex(0x3A3F46));
    c.Fill(Union(Segment(14, 46, 28, 30, 2.5f), Segment(28, 30, 50, 46, 2.5f)), Hex(0x6B737D));
    c.Fill(Circle(44, 22, 5), Hex(0x6B737D));
  });
  paint(160, 120, "pic_view/image_pic_error.png", [](Canvas& c) {
    c.Fill(Ring(RoundBox(20.5f, 10.5f, 139.5f, 109.5f, 6), 2), Hex(0x6B737D));
    c.Fill(Union(Segment(40, 90, 70, 55, 3), Segment(70, 55, 100, 90, 3)), Hex(0x6B737D));
    c.Fill(Union(Segment(98, 30, 122, 54, 3.5f), Segment(98, 54, 122, 30, 3.5f)), Hex(0xC0392B));
  });
  paint(10 * 128, 128, "waiting3.png", [](Canvas& c) { DrawSpinner(c, 128, 10); });
}

// The video player: its frame, caption buttons, the toolbar's glyph buttons and sliders.
void PaintPlayerImages(const PaintFn& paint) {
  paint(80, 40, "player/frame_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 80, 40, 0), Hex(0x1B1D21));
    c.Fill(RoundBox(0, 0, 80, 31, 0), VGradient(0, 31, Hex(0x2C3036), Hex(0x23262B)));
  });
  auto glyphs = [&](const char* name, int w, int h, const std::function<void(Canvas&, float, float, float, Rgba)>& glyph) {
    paint(4 * w, h, name, [w, h, glyph](Canvas& c) {
      DrawStageButton(c, w, [w, h, glyph](Canvas& c, float ox, Rgba ink) { glyph(c, ox + w / 2.0f, h / 2.0f, std::min(w, h) / 2.0f, ink); });
    });
  };
  auto cross = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    const float s = r * 0.4f;
    c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.6f), Segment(cx - s, cy + s, cx + s, cy - s, 1.6f)), ink);
  };
  glyphs("player/btn_close.png", 30, 30, cross);
  glyphs("player/btn_max.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(RoundBox(cx - r * 0.4f, cy - r * 0.35f, cx + r * 0.4f, cy + r * 0.35f, 1), 1.4f), ink);
  });
  glyphs("player/btn_restore.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(RoundBox(cx - r * 0.4f, cy - r * 0.2f, cx + r * 0.25f, cy + r * 0.4f, 1), 1.4f), ink);
    c.Fill(Union(Segment(cx - r * 0.25f, cy - r * 0.4f, cx + r * 0.4f, cy - r * 0.4f, 1.4f),
                 Segment(cx + r * 0.4f, cy - r * 0.4f, cx + r * 0.4f, cy + r * 0.2f, 1.4f)), ink);
  });
  glyphs("player/btn_min.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Segment(cx - r * 0.4f, cy + r * 0.2f, cx + r * 0.4f, cy + r * 0.2f, 1.6f), ink);
  });
  auto triangle = [](float ax, float ay, float bx, float by, float tx, float ty) {
    return [=](float x, float y) {  // inside the triangle: negative
      auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        return ((x - x0) * dy - (y - y0) * dx) / len;
      };
      return std::max({side(ax, ay, bx, by, x, y), side(bx, by, tx, ty, x, y), side(tx, ty, ax, ay, x, y)});
    };
  };
  glyphs("player/btn_play.png", 40, 40, [=](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(Circle(cx, cy, r - 2), 1.5f), ink);
    c.Fill(triangle(cx - 5, cy + 8, cx - 5, cy - 8, cx + 9, cy), ink);
  });
  glyphs("player/btn_pause.png", 40, 40, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(Circle(cx, cy, r - 2), 1.5f), ink);
    c.Fill(Union(RoundBox(cx - 6, cy - 7, cx - 2, cy + 7, 1), RoundBox(cx + 2, cy - 7, cx + 6, cy + 7, 1)), ink);
  });
  glyphs("player/btn_fast_forward.png", 18, 14, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    c.Fill(Union(triangle(cx - 8, cy + 6, cx - 8, cy - 6, cx, cy), triangle(cx, cy + 6, cx, cy - 6, cx + 8, cy)), ink);
  });
  glyphs("player/btn_fast_backward.png", 18, 14, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    c.Fill(Union(triangle(cx + 8, cy - 6, cx + 8, cy + 6, cx, cy), triangle(cx, cy - 6, cx, cy + 6, cx - 8, cy)), ink);
  });
  auto speaker = [=](Canvas& c, float cx, float cy, Rgba ink) {
    c.Fill(Union(RoundBox(cx - 8, cy - 3, cx - 4, cy + 3, 0.5f), triangle(cx - 4, cy - 3, cx + 1, cy - 7, cx - 4, cy + 3)), ink);
    c.Fill(triangle(cx - 4, cy + 3, cx + 1, cy - 7, cx + 1, cy + 7), ink);
  };
  glyphs("player/btn_volume.png", 19, 16, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    speaker(c, cx, cy, ink);
    c.Fill(Segment(cx + 4, cy - 3, cx + 4, cy + 3, 1.3f), ink);
    c.Fill(Segment(cx + 7, cy - 5, cx + 7, cy + 5, 1.3f), ink);
  });
  glyphs("player/btn_volume_zero.png", 19, 16, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    speaker(c, cx, cy, ink);
    c.Fill(Union(Segment(cx + 3, cy - 3, cx + 8, cy + 3, 1.3f), Segment(cx + 3, cy + 3, cx + 8, cy - 3, 1.3f)), ink);
  });
  glyphs("player/btn_screen_full.png", 16, 16, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        c.Fill(Union(Segment(cx + sx * 6, cy + sy * 6, cx + sx * 6, cy + sy * 2, 1.5f), Segment(cx + sx * 6, cy + sy * 6, cx + sx * 2, cy + sy * 6, 1.5f)), ink);
  });
  glyphs("player/btn_screen_normal.png", 16, 16, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        c.Fill(Union(Segment(cx + sx * 2, cy + sy * 2, cx + sx * 2, cy + sy * 6, 1.5f), Segment(cx + sx * 2, cy + sy * 2, cx + sx * 6, cy + sy * 2, 1.5f)), ink);
  });
  glyphs("player/btn_common_button.png", 70, 22, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    c.Fill(Ring(RoundBox(cx - 34, cy - 10, cx + 34, cy + 10, 4), 1), Rgba{ink.r, ink.g, ink.b, 0.6f});
  });
  // The subtitle choice's rows: the stage backgrounds only, the captions are the buttons' texts.
  glyphs("player/btn_subtitle.png", 100, 30, [](Canvas&, float, float, float, Rgba) {});
  paint(4 * 16, 16, "player/radiobox.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float cx = i * 16 + 8;
      c.Fill(Ring(Circle(cx, 8, 6), 1.3f), Hex(0xC8CDD3), i * 16, 0, (i + 1) * 16);
      if (i % 2 == 1) c.Fill(Circle(cx, 8, 3), Hex(0x3D8FDE), i * 16, 0, (i + 1) * 16);
    }
  });
  auto shaft = [&](const char* name, int w, int h) {
    // The slider draws frame 0 up to the thumb (the part filled, blue) and frame 1 after it.
    paint(2 * w, h, name, [w, h](Canvas& c) {
      c.Fill(RoundBox(0, h / 2.0f - 2, w, h / 2.0f + 2, 2), Hex(0x3D8FDE), 0, 0, w);
      c.Fill(RoundBox(w, h / 2.0f - 2, 2 * w, h / 2.0f + 2, 2), Hex(0xA7AFB8), w, 0, 2 * w);
    });
  };
  shaft("player/slider_shaft_big.png", 40, 16);
  shaft("player/slider_shaft_small.png", 40, 22);
  auto thumb = [&](const char* name, int size) {
    paint(4 * size, size, name, [size](Canvas& c) {
      const Rgba fills[4] = {Hex(0xE8ECF0), Hex(0xFFFFFF), Hex(0xA9C9EE), Hex(0x5A5F66)};
      for (int i = 0; i < 4; ++i) c.Fill(Circle(i * size + size / 2.0f, size / 2.0f, size / 2.0f - 2), fills[i], i * size, 0, (i + 1) * size);
    });
  };
  thumb("player/btn_slider_big.png", 14);
  thumb("player/btn_slider_small.png", 12);
}

// ---- the album views ----------------------------------------------------------------

// A picture glyph (a sun over two hills in a frame) within the box.
void DrawPictureGlyph(Canvas& c, float x0, float y0, float x1, float y1, Rgba ink) {
  const float w = x1 - x0, h = y1 - y0;
  c.Fill(Ring(RoundBox(x0, y0, x1, y1, w * 0.08f), std::max(1.0f, w * 0.06f)), ink);
  c.Fill(Circle(x0 + w * 0.7f, y0 + h * 0.3f, w * 0.1f), ink);
  const auto hill = [=](float ax, float ay, float slope) {
    return [=](float x, float y) {
      return std::max(y - (y1 - h * 0.12f), (std::abs(x - ax) * slope - (y - ay)) / std::sqrt(1 + slope * slope));
    };
  };
  c.Fill(Union(hill(x0 + w * 0.35f, y0 + h * 0.42f, 1.1f), hill(x0 + w * 0.68f, y0 + h * 0.58f, 1.0f)), ink);
}

// The check box in the top-right corner of each of the eight row-state frames of a
// multi-select overlay: ticked in the selected ones, 3 (with the focus, the hover or a
// press), 4, 6 and 7 (their hot looks) and 5 (selected alone: a chosen photo that is not the
// focus row); a white circle in the others.
void DrawCheckMarks(Canvas& c, int fw, float cx0, float cy, float r) {
  for (int i = 0; i < 8; ++i) {
    const float cx = i * fw + cx0;
    const bool on = i >= 3;
    const float t = r / 5.5f;  // the tick scaled with the circle
    c.Fill(Circle(cx, cy, r), on ? kAccent : Hex(0xFFFFFF, 0.85f), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(Circle(cx, cy, r), 1), on ? kAccentDark : Hex(0x9AA6B2), i * fw, 0, (i + 1) * fw);
    if (on)
      c.Fill(Union(Segment(cx - 2.5f * t, cy, cx - 0.5f * t, cy + 2 * t, 1.2f),
                   Segment(cx - 0.5f * t, cy + 2 * t, cx + 2.8f * t, cy - 1.8f * t, 1.2f)),
             Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

void PaintAlbumViewImages(const PaintFn& paint) {
  paint(196, 196, "instagram/image_default.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 196, 196, 0), VGradient(0, 196, Hex(0xEEF2F6), Hex(0xE2E8EF)));
    DrawPictureGlyph(c, 62, 66, 134, 130, Hex(0xB7C3D0));
  });
  paint(120, 100, "instagram/image.png", [](Canvas& c) { DrawPictureGlyph(c, 14, 8, 106, 92, Hex(0xC9D3DD)); });
  paint(14, 14, "instagram/pic_ic.png", [](Canvas& c) { DrawPictureGlyph(c, 1, 2, 13, 12, Hex(0x8C9AAB)); });
  paint(20, 20, "instagram/me_ic.png", [](Canvas& c) {
    c.Fill(Circle(10, 10, 9.5f), kAccent);
    c.Fill(Circle(10, 7.5f, 3), Hex(0xFFFFFF));
    c.Fill([](float x, float y) { return std::max(Circle(10, 17, 6)(x, y), 11.5f - y); }, Hex(0xFFFFFF));
  });
  paint(12, 12, "instagram/list_view_more.png",
        [](Canvas& c) { c.Fill(Chevron(6, 6, 3.2f, 1, 1.6f), Hex(0x5A6B7D)); });
  paint(1, 16, "instagram/toolbar_sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 16, 0), Hex(0xDDE3EA)); });
  paint(8 * 24, 24, "instagram/photo_overlay_multi_select.png", [](Canvas& c) {
    DrawPhotoOverlays(c, 24);
    DrawCheckMarks(c, 24, 17.0f, 7.0f, 5.5f);
  });
}

// The skin chooser's tile frame (normal, hot) and its marks, the properties window's
// separator, and the pushed tip's mark.
void PaintChooserPropertyAndTipImages(const PaintFn& paint) {
  paint(2 * 76, 60, "bg_skin_item_frame.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      const auto box = RoundBox(i * 76 + 0.5f, 0.5f, (i + 1) * 76 - 0.5f, 59.5f, 3);
      c.Fill(Ring(box, i == 0 ? 1.0f : 2.0f), i == 0 ? kBorder : kAccent, i * 76, 0, (i + 1) * 76);
    }
  });
  const auto mark = [](Canvas& c, Rgba fill) {
    c.Fill(Circle(10, 10, 9), fill);
    c.Fill(Union(Segment(5.5f, 10.5f, 8.5f, 13.5f, 1.8f), Segment(8.5f, 13.5f, 14.5f, 6.5f, 1.8f)), Hex(0xFFFFFF));
  };
  paint(20, 20, "icon_skin_selected.png", [&](Canvas& c) { mark(c, kAccent); });
  paint(20, 20, "icon_skin_hilight.png", [&](Canvas& c) { mark(c, Hex(0x5AA2E6, 0.75f)); });
  paint(8, 2, "property_line.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xDDE3EA));
    c.Fill(RoundBox(0, 1, 8, 2, 0), Hex(0xFFFFFF));
  });
  paint(45, 17, "Pellor.png", [](Canvas& c) {
    const auto cloud = Union(Union(Circle(6, 10, 4), Circle(11, 7, 5)), RoundBox(2, 9, 16, 14, 2.5f));
    c.Fill(cloud, kAccent);
    c.Fill(RoundBox(20.5f, 5.5f, 43.5f, 11.5f, 3), Hex(0x2F80D1, 0.7f));
  });
}

// The floating window (head button, progress body and its text back) and the pop-up
// menu it opens: the menu's panel, separator, hot row, check mark, sub-menu arrow and
// the 16-pixel icons of its items.
void PaintFloatingWindowImages(const PaintFn& paint) {
  paint(4 * 32, 26, "btn_floating_head.png", [](Canvas& c) {
    const Rgba tops[4] = {kAccentLight, Hex(0x74B3EC), kAccent, Hex(0xD9DEE3)};
    const Rgba bottoms[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 32.0f;
      // Rounded on the left; the right edge meets the body.
      const auto plate = [=](float x, float y) { return std::max(RoundBox(ox + 3, 1, ox + 40, 25, 4)(x, y), x - (ox + 32)); };
      c.Fill(plate, VGradient(1, 25, tops[i], bottoms[i]), i * 32, 0, (i + 1) * 32);
      const auto cloud = Union(Union(Circle(ox + 13, 15, 4.2f), Circle(ox + 18.5f, 11.5f, 5.5f)),
                               RoundBox(ox + 9, 14, ox + 25, 19.5f, 2.5f));
      c.Fill(cloud, Hex(0xFFFFFF), i * 32, 0, (i + 1) * 32);
      c.Fill(Segment(ox + 18, 17.5f, ox + 18, 12.5f, 1.4f), bottoms[i], i * 32, 0, (i + 1) * 32);
      c.Fill(Union(Segment(ox + 18, 11.5f, ox + 15.8f, 13.8f, 1.4f), Segment(ox + 18, 11.5f, ox + 20.2f, 13.8f, 1.4f)),
             bottoms[i], i * 32, 0, (i + 1) * 32);
    }
  });
  paint(59, 26, "bg_floating_text.png", [](Canvas& c) {
    const auto body = [](float x, float y) { return std::max(RoundBox(-8, 1, 56, 25, 4)(x, y), -x); };
    c.Fill(body, VGradient(1, 25, Hex(0xFFFFFF), Hex(0xEDF2F7)));
    c.Fill(Ring(body, 1), Hex(0x9FB4C9));
  });
  // The bar's strip: an empty track (the text back shows through), then the fill.
  paint(2 * 59, 26, "prg_floating_body.png", [](Canvas& c) {
    const auto fill = [](float x, float y) { return std::max(RoundBox(51, 2, 114, 24, 3)(x, y), 59 - x); };
    c.Fill(fill, VGradient(2, 24, Hex(0xB9E3B0), Hex(0x8FD07F)), 59, 0, 118);
  });
  // The menu.
  paint(60, 60, "instagram/menu_bk_toolbar.png", [](Canvas& c) {
    const auto panel = RoundBox(4.5f, 3.5f, 55.5f, 54.5f, 3);
    c.Shadow(panel, 0.22f, 2.2f);
    c.Fill(panel, Hex(0xFFFFFF));
    c.Fill(Ring(panel, 1), Hex(0xC8D2DC));
  });
  paint(120, 3, "instagram/menu_sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 1, 120, 2, 0), Hex(0xE1E6EB)); });
  paint(2 * 40, 28, "instagram/menu_item_bk.png", [](Canvas& c) {
    c.Fill(RoundBox(41.5f, 1.5f, 78.5f, 26.5f, 2), Hex(0xE3EFFB), 40, 0, 80);
  });
  paint(4 * 16, 16, "instagram/menu_checkbox.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i)
      c.Fill(Union(Segment(i * 16 + 3.5f, 8.5f, i * 16 + 6.5f, 11.5f, 1.6f), Segment(i * 16 + 6.5f, 11.5f, i * 16 + 12.5f, 4.5f, 1.6f)),
             i == 3 ? kDisabled : kAccent, i * 16, 0, (i + 1) * 16);
  });
  paint(8, 8, "instagram/menu_sub_arrow.png", [](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(y - 4) - (6.5f - x) * 0.7f, 2 - x); }, Hex(0x5A6B7D));
  });
  const Rgba ink = Hex(0x5A6B7D);
  paint(16, 16, "pause.png", [=](Canvas& c) { c.Fill(Union(Segment(5.5f, 4, 5.5f, 12, 2), Segment(10.5f, 4, 10.5f, 12, 2)), ink); });
  paint(16, 16, "play.png", [=](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(y - 8) - (12.5f - x) * 0.62f, 4.5f - x); }, ink);
  });
  const auto powerGlyph = [](Canvas& c, Rgba colour) {
    const auto arc = [](float x, float y) {
      const float d = std::abs(std::hypot(x - 8, y - 8.5f) - 5.2f) - 0.9f;
      return y < 6 && std::abs(x - 8) < 3.2f ? std::max(d, 3.2f - std::abs(x - 8)) : d;
    };
    c.Fill(Union(arc, Segment(8, 2.5f, 8, 8, 1.8f)), colour);
  };
  paint(16, 16, "poweroff.png", [=](Canvas& c) { powerGlyph(c, Hex(0xE0A22F)); });
  paint(16, 16, "power.png", [=](Canvas& c) { powerGlyph(c, Hex(0xD64545)); });
  paint(16, 16, "settings.png", [=](Canvas& c) {
    const auto gear = [](float x, float y) {
      const float a = std::atan2(y - 8, x - 8), r = std::hypot(x - 8, y - 8);
      return r - (5.2f + (std::cos(a * 6) > 0.3f ? 1.6f : 0.0f));
    };
    c.Fill(gear, ink);
    c.Fill(Circle(8, 8, 2.2f), Hex(0xFFFFFF));
  });
  paint(16, 16, "version.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0x3FA34D));
    c.Fill(Union(Segment(8, 11.5f, 8, 4.5f, 1.8f), Union(Segment(8, 4.5f, 5, 7.5f, 1.8f), Segment(8, 4.5f, 11, 7.5f, 1.8f))),
           Hex(0xFFFFFF));
  });
  const auto lockGlyph = [=](Canvas& c, bool open) {
    c.Fill(RoundBox(3.5f, 7.5f, 12.5f, 14.5f, 1.5f), ink);
    const auto shackle = [open](float x, float y) {
      const float cx = 8, cy = 6.5f;
      const float d = std::abs(std::hypot(x - cx, y - cy) - 3) - 0.9f;
      if (y <= cy) return d;
      const float left = std::max(std::abs(x - 5) - 0.9f, y - (open ? 6.5f : 8.5f));
      const float right = std::max(std::abs(x - 11) - 0.9f, y - 8.5f);
      return std::min(left, right);
    };
    c.Fill(shackle, ink);
  };
  paint(16, 16, "nimbal_lock/icon_lock.png", [=](Canvas& c) { lockGlyph(c, false); });
  paint(16, 16, "nimbal_lock/icon_unlock.png", [=](Canvas& c) { lockGlyph(c, true); });
  // The instant-upload tip's panel.
  paint(60, 60, "sec_upload/bg_sec_upload.png", DrawTipPanel);
}

// The picture backup: the grid's cell overlays, the upload progress (a ring of twelve
// dots, frame i lighting i + 1 of them) over a dimmed background, the uploaded mark, the
// ignored list's row backgrounds and the prompts' icon.
void PaintPictureBackupImages(const PaintFn& paint) {
  paint(8 * 24, 24, "picture_bakcup/photo_overlay.png", [](Canvas& c) { DrawPhotoOverlays(c, 24); });
  paint(12 * 40, 40, "picture_bakcup/progress.png", [](Canvas& c) {
    for (int f = 0; f < 12; ++f)
      for (int d = 0; d < 12; ++d) {
        const float a = d * 3.14159265f / 6 - 3.14159265f / 2;
        const float cx = f * 40 + 20 + 13 * std::cos(a), cy = 20 + 13 * std::sin(a);
        c.Fill(Circle(cx, cy, 2.6f), d <= f ? Hex(0xFFFFFF) : Hex(0xFFFFFF, 0.35f), f * 40, 0, (f + 1) * 40);
      }
  });
  paint(16, 16, "picture_bakcup/progress_bk.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x000000, 0.45f)); });
  paint(20, 20, "picture_bakcup/icon_uploaded.png", [](Canvas& c) {
    c.Fill(Circle(10, 10, 9.5f), Hex(0x2E9E45));
    c.Fill(Union(Segment(5, 10, 8.5f, 13.5f, 1.8f), Segment(8.5f, 13.5f, 15, 6.5f, 1.8f)), Hex(0xFFFFFF));
  });
  paint(6 * 24, 24, "picture_bakcup/listbk.png", [](Canvas& c) {
    const Rgba looks[6] = {Hex(0xFFFFFF), Hex(0xEEF5FC), Hex(0xDCEAF8), Hex(0xCFE3F7), Hex(0xE6EEF6), Hex(0xF7F9FB)};
    for (int i = 0; i < 6; ++i) c.Fill(RoundBox(i * 24.0f, 0, (i + 1) * 24.0f, 24, 0), looks[i], i * 24, 0, (i + 1) * 24);
  });
  paint(40, 6, "picture_bakcup/operate_bar.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 39.5f, 5.5f, 2.5f), kAccent); });
  paint(16, 16, "picture_bakcup/operate_bk.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 16, 16, 0), VGradient(0, 16, Hex(0xFFFFFF), Hex(0xF2F6FA)));
    c.Fill(Segment(0, 15.5f, 16, 15.5f, 1), Hex(0xDDE3EA));
  });
  paint(48, 48, "picture_bakcup/notify_icon.png", [](Canvas& c) {
    c.Fill(RoundBox(4.5f, 8.5f, 43.5f, 39.5f, 4), VGradient(8, 40, kAccentLight, kAccent));
    c.Fill(Circle(16, 18, 4), Hex(0xFFFFFF));
    c.Fill(Union(Segment(8, 36, 20, 24, 2.5f), Segment(20, 24, 28, 32, 2.5f)), Hex(0xFFFFFF));
    c.Fill(Union(Segment(26, 30, 32, 24, 2.5f), Segment(32, 24, 40, 34, 2.5f)), Hex(0xFFFFFF, 0.8f));
  });
}

// ---- Shapes and glyphs shared by the images below ----

// A closed polygon's signed distance (negative inside), for arrows, stars and pages.
std::function<float(float, float)> Polygon(std::vector<std::pair<float, float>> v) {
  return [v](float x, float y) {
    float d = std::hypot(x - v[0].first, y - v[0].second), sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      const float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      const float wx = x - v[i].first, wy = y - v[i].second;
      const float t = std::clamp((wx * ex + wy * ey) / std::max(1e-6f, ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      const bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * d;
  };
}
std::function<float(float, float)> Minus(std::function<float(float, float)> a, std::function<float(float, float)> b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
std::function<float(float, float)> Star(float cx, float cy, float r) {
  std::vector<std::pair<float, float>> v;
  for (int k = 0; k < 10; ++k) {
    const float a = -3.14159265f / 2 + k * 3.14159265f / 5, rr = k % 2 ? r * 0.45f : r;
    v.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  return Polygon(v);
}

// The glyphs of the icons and buttons below, drawn in a box of half size s round (cx, cy).
enum class Glyph {
  kCheck, kCross, kPlus, kFolder, kGear, kRefresh, kTrash, kStar, kShare, kUpload, kDownload, kEye,
  kLock, kClock, kPhone, kPicture, kNote, kFilm, kDoc, kGlobe, kCloud, kPeople, kSearch, kGift,
  kList, kHeart, kCard, kPen, kFlame, kSpeed, kCopy, kArrowUp, kBroom, kSignIn
};
std::function<float(float, float)> GlyphShape(Glyph g, float cx, float cy, float s) {
  const float w = std::max(1.2f, s * 0.2f);  // stroke width
  switch (g) {
    case Glyph::kCheck:
      return Union(Segment(cx - 0.6f * s, cy, cx - 0.15f * s, cy + 0.45f * s, w),
                   Segment(cx - 0.15f * s, cy + 0.45f * s, cx + 0.65f * s, cy - 0.5f * s, w));
    case Glyph::kCross:
      return Union(Segment(cx - 0.5f * s, cy - 0.5f * s, cx + 0.5f * s, cy + 0.5f * s, w),
                   Segment(cx - 0.5f * s, cy + 0.5f * s, cx + 0.5f * s, cy - 0.5f * s, w));
    case Glyph::kPlus:
      return Union(Segment(cx - 0.6f * s, cy, cx + 0.6f * s, cy, w), Segment(cx, cy - 0.6f * s, cx, cy + 0.6f * s, w));
    case Glyph::kFolder:
      return Union(RoundBox(cx - 0.8f * s, cy - 0.4f * s, cx + 0.8f * s, cy + 0.65f * s, 0.1f * s),
                   RoundBox(cx - 0.8f * s, cy - 0.62f * s, cx - 0.1f * s, cy - 0.2f * s, 0.1f * s));
    case Glyph::kGear: {
      auto d = Ring(Circle(cx, cy, 0.5f * s), 0.25f * s);
      for (int k = 0; k < 8; ++k) {
        const float a = k * 3.14159265f / 4;
        d = Union(d, Segment(cx + 0.45f * s * std::cos(a), cy + 0.45f * s * std::sin(a), cx + 0.78f * s * std::cos(a),
                             cy + 0.78f * s * std::sin(a), 0.24f * s));
      }
      return d;
    }
    case Glyph::kRefresh: {
      const auto arc = Minus(Ring(Circle(cx, cy, 0.62f * s), w), RoundBox(cx, cy - s, cx + s, cy, 0));
      return Union(arc, Polygon({{cx + 0.3f * s, cy - 0.62f * s - 0.3f * s}, {cx + 0.3f * s, cy - 0.62f * s + 0.3f * s},
                                 {cx + 0.0f * s, cy - 0.62f * s}}));
    }
    case Glyph::kTrash:
      return Union(Union(RoundBox(cx - 0.5f * s, cy - 0.35f * s, cx + 0.5f * s, cy + 0.8f * s, 0.1f * s),
                         Segment(cx - 0.75f * s, cy - 0.55f * s, cx + 0.75f * s, cy - 0.55f * s, w)),
                   Segment(cx - 0.2f * s, cy - 0.75f * s, cx + 0.2f * s, cy - 0.75f * s, w));
    case Glyph::kStar: return Star(cx, cy + 0.05f * s, 0.85f * s);
    case Glyph::kShare:
      return Union(Union(Union(Circle(cx + 0.5f * s, cy - 0.5f * s, 0.22f * s), Circle(cx - 0.5f * s, cy, 0.22f * s)),
                         Circle(cx + 0.5f * s, cy + 0.5f * s, 0.22f * s)),
                   Union(Segment(cx - 0.5f * s, cy, cx + 0.5f * s, cy - 0.5f * s, w * 0.7f),
                         Segment(cx - 0.5f * s, cy, cx + 0.5f * s, cy + 0.5f * s, w * 0.7f)));
    case Glyph::kUpload:
    case Glyph::kArrowUp: {
      const auto arrow = Union(Segment(cx, cy - 0.55f * s, cx, cy + (g == Glyph::kUpload ? 0.35f : 0.7f) * s, w),
                               Polygon({{cx, cy - 0.8f * s}, {cx + 0.5f * s, cy - 0.25f * s}, {cx - 0.5f * s, cy - 0.25f * s}}));
      return g == Glyph::kUpload ? Union(arrow, Segment(cx - 0.7f * s, cy + 0.75f * s, cx + 0.7f * s, cy + 0.75f * s, w))
                                 : arrow;
    }
    case Glyph::kDownload:
      return Union(Union(Segment(cx, cy - 0.8f * s, cx, cy + 0.1f * s, w),
                         Polygon({{cx, cy + 0.45f * s}, {cx + 0.5f * s, cy - 0.1f * s}, {cx - 0.5f * s, cy - 0.1f * s}})),
                   Segment(cx - 0.7f * s, cy + 0.75f * s, cx + 0.7f * s, cy + 0.75f * s, w));
    case Glyph::kEye: {
      const auto lens = [=](float x, float y) {
        return std::max(Circle(cx, cy + 0.85f * s, 1.25f * s)(x, y), Circle(cx, cy - 0.85f * s, 1.25f * s)(x, y));
      };
      return Union(Ring(lens, w * 0.8f), Circle(cx, cy, 0.25f * s));
    }
    case Glyph::kLock:
      return Union(RoundBox(cx - 0.6f * s, cy - 0.1f * s, cx + 0.6f * s, cy + 0.8f * s, 0.12f * s),
                   Minus(Ring(Circle(cx, cy - 0.25f * s, 0.4f * s), w), RoundBox(cx - s, cy - 0.1f * s, cx + s, cy + s, 0)));
    case Glyph::kClock:
      return Union(Ring(Circle(cx, cy, 0.8f * s), w),
                   Union(Segment(cx, cy, cx, cy - 0.5f * s, w * 0.8f), Segment(cx, cy, cx + 0.38f * s, cy, w * 0.8f)));
    case Glyph::kPhone:
      return Union(Ring(RoundBox(cx - 0.45f * s, cy - 0.85f * s, cx + 0.45f * s, cy + 0.85f * s, 0.15f * s), w * 0.8f),
                   Circle(cx, cy + 0.6f * s, 0.1f * s + 0.3f));
    case Glyph::kPicture:
      return Union(Ring(RoundBox(cx - 0.85f * s, cy - 0.65f * s, cx + 0.85f * s, cy + 0.65f * s, 0.1f * s), w * 0.8f),
                   Union(Polygon({{cx - 0.65f * s, cy + 0.5f * s}, {cx - 0.2f * s, cy - 0.1f * s}, {cx + 0.1f * s, cy + 0.25f * s},
                                  {cx + 0.35f * s, cy + 0.0f * s}, {cx + 0.7f * s, cy + 0.5f * s}}),
                         Circle(cx + 0.38f * s, cy - 0.3f * s, 0.14f * s)));
    case Glyph::kNote:
      return Union(Union(Circle(cx - 0.3f * s, cy + 0.5f * s, 0.28f * s), Segment(cx - 0.05f * s, cy + 0.5f * s, cx - 0.05f * s, cy - 0.75f * s, w)),
                   Segment(cx - 0.05f * s, cy - 0.75f * s, cx + 0.55f * s, cy - 0.45f * s, w));
    case Glyph::kFilm:
      return Minus(RoundBox(cx - 0.85f * s, cy - 0.6f * s, cx + 0.85f * s, cy + 0.6f * s, 0.15f * s),
                   Polygon({{cx - 0.25f * s, cy - 0.35f * s}, {cx + 0.4f * s, cy}, {cx - 0.25f * s, cy + 0.35f * s}}));
    case Glyph::kDoc:
      return Union(Ring(Polygon({{cx - 0.6f * s, cy - 0.85f * s}, {cx + 0.25f * s, cy - 0.85f * s}, {cx + 0.6f * s, cy - 0.5f * s},
                                 {cx + 0.6f * s, cy + 0.85f * s}, {cx - 0.6f * s, cy + 0.85f * s}}),
                        w * 0.8f),
                   Union(Segment(cx - 0.3f * s, cy - 0.1f * s, cx + 0.3f * s, cy - 0.1f * s, w * 0.7f),
                         Segment(cx - 0.3f * s, cy + 0.3f * s, cx + 0.3f * s, cy + 0.3f * s, w * 0.7f)));
    case Glyph::kGlobe: {
      const auto meridian = [=](float x, float y) {
        return std::max(Circle(cx + 0.55f * s, cy, 0.95f * s)(x, y), Circle(cx - 0.55f * s, cy, 0.95f * s)(x, y));
      };
      return Union(Union(Ring(Circle(cx, cy, 0.8f * s), w * 0.8f), Ring(meridian, w * 0.7f)),
                   Segment(cx - 0.8f * s, cy, cx + 0.8f * s, cy, w * 0.7f));
    }
    case Glyph::kCloud:
      return Union(Union(Circle(cx - 0.35f * s, cy + 0.1f * s, 0.38f * s), Circle(cx + 0.12f * s, cy - 0.15f * s, 0.5f * s)),
                   RoundBox(cx - 0.8f * s, cy + 0.05f * s, cx + 0.8f * s, cy + 0.55f * s, 0.25f * s));
    case Glyph::kPeople: return GroupPeople(cx, cy, s / 6.5f);
    case Glyph::kSearch:
      return Union(Ring(Circle(cx - 0.15f * s, cy - 0.15f * s, 0.5f * s), w),
                   Segment(cx + 0.22f * s, cy + 0.22f * s, cx + 0.7f * s, cy + 0.7f * s, w * 1.3f));
    case Glyph::kGift:
      return Minus(Union(RoundBox(cx - 0.7f * s, cy - 0.25f * s, cx + 0.7f * s, cy + 0.8f * s, 0.08f * s),
                         Union(Ring(Circle(cx - 0.25f * s, cy - 0.55f * s, 0.22f * s), w * 0.7f),
                               Ring(Circle(cx + 0.25f * s, cy - 0.55f * s, 0.22f * s), w * 0.7f))),
                   Union(RoundBox(cx - 0.08f * s, cy - 0.25f * s, cx + 0.08f * s, cy + 0.8f * s, 0),
                         RoundBox(cx - 0.7f * s, cy + 0.02f * s, cx + 0.7f * s, cy + 0.12f * s, 0)));
    case Glyph::kList: {
      auto d = Segment(cx - 0.7f * s, cy - 0.5f * s, cx + 0.7f * s, cy - 0.5f * s, w);
      d = Union(d, Segment(cx - 0.7f * s, cy, cx + 0.7f * s, cy, w));
      return Union(d, Segment(cx - 0.7f * s, cy + 0.5f * s, cx + 0.3f * s, cy + 0.5f * s, w));
    }
    case Glyph::kHeart:
      return Union(Union(Circle(cx - 0.33f * s, cy - 0.25f * s, 0.38f * s), Circle(cx + 0.33f * s, cy - 0.25f * s, 0.38f * s)),
                   Polygon({{cx - 0.68f * s, cy - 0.1f * s}, {cx + 0.68f * s, cy - 0.1f * s}, {cx, cy + 0.75f * s}}));
    case Glyph::kCard:
      return Union(Ring(RoundBox(cx - 0.85f * s, cy - 0.6f * s, cx + 0.85f * s, cy + 0.6f * s, 0.12f * s), w * 0.8f),
                   Union(Circle(cx - 0.4f * s, cy - 0.05f * s, 0.2f * s),
                         Segment(cx + 0.0f * s, cy - 0.1f * s, cx + 0.55f * s, cy - 0.1f * s, w * 0.7f)));
    case Glyph::kPen:
      return Union(Segment(cx - 0.55f * s, cy + 0.55f * s, cx + 0.5f * s, cy - 0.5f * s, w * 1.4f),
                   Segment(cx - 0.75f * s, cy + 0.8f * s, cx + 0.75f * s, cy + 0.8f * s, w * 0.6f));
    case Glyph::kFlame:
      return Union(Circle(cx, cy + 0.3f * s, 0.45f * s),
                   Polygon({{cx - 0.43f * s, cy + 0.2f * s}, {cx + 0.05f * s, cy - 0.85f * s}, {cx + 0.43f * s, cy + 0.2f * s}}));
    case Glyph::kSpeed:
      return Union(Minus(Ring(Circle(cx, cy + 0.25f * s, 0.75f * s), w), RoundBox(cx - s, cy + 0.3f * s, cx + s, cy + s, 0)),
                   Union(Segment(cx, cy + 0.25f * s, cx + 0.4f * s, cy - 0.25f * s, w), Circle(cx, cy + 0.25f * s, w)));
    case Glyph::kCopy:
      return Union(Ring(RoundBox(cx - 0.7f * s, cy - 0.7f * s, cx + 0.3f * s, cy + 0.4f * s, 0.1f * s), w * 0.8f),
                   RoundBox(cx - 0.3f * s, cy - 0.3f * s, cx + 0.7f * s, cy + 0.8f * s, 0.1f * s));
    case Glyph::kBroom:
      return Union(Segment(cx + 0.6f * s, cy - 0.8f * s, cx - 0.05f * s, cy + 0.05f * s, w),
                   Polygon({{cx - 0.25f * s, cy - 0.15f * s}, {cx + 0.25f * s, cy + 0.25f * s}, {cx - 0.2f * s, cy + 0.85f * s},
                            {cx - 0.8f * s, cy + 0.45f * s}}));
    case Glyph::kSignIn:
      return Union(Ring(RoundBox(cx - 0.7f * s, cy - 0.6f * s, cx + 0.7f * s, cy + 0.8f * s, 0.12f * s), w * 0.8f),
                   Union(Union(Segment(cx - 0.35f * s, cy - 0.85f * s, cx - 0.35f * s, cy - 0.45f * s, w),
                               Segment(cx + 0.35f * s, cy - 0.85f * s, cx + 0.35f * s, cy - 0.45f * s, w)),
                         Union(Segment(cx - 0.35f * s, cy + 0.2f * s, cx - 0.1f * s, cy + 0.45f * s, w * 0.8f),
                               Segment(cx - 0.1f * s, cy + 0.45f * s, cx + 0.4f * s, cy - 0.1f * s, w * 0.8f))));
  }
  return Circle(cx, cy, 0);
}

// A glyph on a rounded plate in one colour (lighter at the top): the icons of lists and trees.
void DrawGlyphPlate(Canvas& c, uint32_t colour, Glyph g, float radiusShare = 0.22f) {
  const float w = c.width(), h = c.height(), n = std::min(w, h);
  const float l = (w - n) / 2 + 0.5f, t = (h - n) / 2 + 0.5f;
  c.Fill(RoundBox(l, t, l + n - 1, t + n - 1, n * radiusShare), VGradient(t, t + n, Mix(Hex(colour), Hex(0xFFFFFF), 0.25f), Hex(colour)));
  c.Fill(GlyphShape(g, w / 2, h / 2, n * 0.33f), Hex(0xFFFFFF));
}
// The glyph alone in a colour.
void DrawGlyph(Canvas& c, Rgba ink, Glyph g, float share = 0.42f) {
  const float n = std::min(c.width(), c.height());
  c.Fill(GlyphShape(g, c.width() / 2.0f, c.height() / 2.0f, n * share), ink);
}
// Four frames (normal, hot, pushed, disabled) of a glyph with the toolbar's plate.
void DrawGlyphButton(Canvas& c, int fw, Glyph g, float share = 0.34f) {
  const float n = std::min<float>(fw, c.height());
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    c.Fill(GlyphShape(g, i * fw + fw / 2.0f, c.height() / 2.0f, n * share), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}
// Four frames of a button whose glyph sits in its first 20 pixels and whose text follows it.
void DrawGlyphTextButton(Canvas& c, int fw, Glyph g) {
  const float h = c.height();
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    c.Fill(GlyphShape(g, i * fw + 11.0f, h / 2.0f, std::min(20.0f, h) * 0.34f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}
// Frames of a state strip with a glyph in each (white on coloured buttons).
void DrawGlyphOnStrip(Canvas& c, int fw, int frames, Glyph g, Rgba ink, float share = 0.3f) {
  const float n = std::min<float>(fw, c.height());
  for (int i = 0; i < frames; ++i)
    c.Fill(GlyphShape(g, i * fw + fw / 2.0f, c.height() / 2.0f, n * share), i == 3 ? Hex(0xFFFFFF, 0.6f) : ink, i * fw, 0,
           (i + 1) * fw);
}
// A state strip of any frame count from the four looks (frames past the fourth repeat them).
void DrawStrip(Canvas& c, int fw, int frames, const ButtonLook looks[4], float radius = 3) {
  for (int i = 0; i < frames; ++i) {
    const ButtonLook& k = looks[i % 4];
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f, t = 0.5f, b = c.height() - 0.5f;
    const auto shape = RoundBox(l, t, r, b, radius);
    c.Fill(shape, VGradient(t, b, k.top, k.bottom), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(shape, 1), k.border, i * fw, 0, (i + 1) * fw);
  }
}
// A close cross in 3 or 4 frames: grey, red when hot or pushed, pale when disabled.
void DrawCloseStrip(Canvas& c, int fw, int frames, bool plate) {
  for (int i = 0; i < frames; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, n = std::min<float>(fw, c.height());
    if (plate && (i == 1 || i == 2)) c.Fill(Circle(cx, cy, n * 0.45f), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * fw, 0, (i + 1) * fw);
    const Rgba ink = i == 0 ? Hex(0x8C9AAB) : (i == 3 ? kDisabled : Hex(i == 1 ? 0xD64545 : 0xB52B27));
    c.Fill(GlyphShape(Glyph::kCross, cx, cy, n * 0.3f), ink, i * fw, 0, (i + 1) * fw);
  }
}
// A flat panel for nine-grid stretching: a fill, an optional 1-pixel border.
void DrawPanel(Canvas& c, Rgba top, Rgba bottom, Rgba border, float radius = 0) {
  const auto box = RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, radius);
  c.Fill(RoundBox(0, 0, c.width(), c.height(), radius), VGradient(0, c.height(), top, bottom));
  if (border.a > 0) c.Fill(Ring(box, 1), border);
}
// Grey bars standing in for the words of a picture.
void DrawTextBars(Canvas& c, float x, float y, float width, int lines, Rgba ink, float gap = 12, float height = 5) {
  for (int i = 0; i < lines; ++i) {
    const float r = x + (i + 1 == lines && lines > 1 ? width * 0.6f : width);
    c.Fill(RoundBox(x, y + i * gap, r, y + i * gap + height, height / 2), ink);
  }
}
// The warm colours of the reward windows (the prize texts are brown on cream).
const ButtonLook kWarm[4] = {{Hex(0xFFB648), Hex(0xF08A1C), Hex(0xD4720E)},
                             {Hex(0xFFC566), Hex(0xF59A2E), Hex(0xD4720E)},
                             {Hex(0xE8841A), Hex(0xF29A36), Hex(0xB85F0A)},
                             {Hex(0xE9E1D6), Hex(0xDDD3C6), Hex(0xCFC4B5)}};

// ---- The rewards: the prize dialog, the task pane, its rows and tips ----

// The prize dialog's background (540 x 390, stretched over the client): a warm band with a
// gift and a burst of light, a cream body under the texts, a thin gold edge. Opaque inside
// its rounded edge.
void DrawPrizeBackground(Canvas& c) {
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(3, 3, w - 3, h - 3, 8);
  c.Shadow(body, 0.22f, 1.4f);
  c.Fill(body, VGradient(0, h, Hex(0xFFFDF6), Hex(0xFFF1D6)));
  const float band = 160;
  const auto top = [=](float x, float y) { return std::max(body(x, y), y - band); };
  c.Fill(top, VGradient(0, band, Hex(0xFFD27A), Hex(0xF7A93B)));
  const float cx = w / 2, cy = 92;
  for (int k = 0; k < 12; ++k) {  // rays behind the gift
    const float a = k * 3.14159265f / 6;
    const auto ray = Polygon({{cx, cy}, {cx + 300 * std::cos(a - 0.09f), cy + 300 * std::sin(a - 0.09f)},
                              {cx + 300 * std::cos(a + 0.09f), cy + 300 * std::sin(a + 0.09f)}});
    c.Fill([=](float x, float y) { return std::max(ray(x, y), top(x, y)); }, Hex(0xFFFFFF, 0.13f));
  }
  c.Fill(Circle(cx, cy, 58), Hex(0xFFF3C4, 0.45f));
  // The gift: a red box with a gold ribbon and bow.
  const auto box = RoundBox(cx - 42, cy - 8, cx + 42, cy + 48, 4);
  const auto lid = RoundBox(cx - 50, cy - 26, cx + 50, cy - 6, 4);
  c.Shadow(Union(box, lid), 0.18f, 3);
  c.Fill(box, VGradient(cy - 8, cy + 48, Hex(0xE8553F), Hex(0xC23A28)));
  c.Fill(lid, VGradient(cy - 26, cy - 6, Hex(0xF2705A), Hex(0xD94A35)));
  c.Fill(RoundBox(cx - 8, cy - 26, cx + 8, cy + 48, 0), VGradient(cy - 26, cy + 48, Hex(0xFFE08A), Hex(0xF0B93E)));
  for (float side : {-1.0f, 1.0f})
    c.Fill(Ring(Circle(cx + side * 17, cy - 36, 12), 5), Hex(0xF6C64F));
  c.Fill(Circle(cx, cy - 28, 7), Hex(0xFFD766));
  for (const auto& p : {std::pair{cx - 150, 46.0f}, {cx + 138, 38.0f}, {cx - 112, 126.0f}, {cx + 160, 118.0f}, {cx + 70, 24.0f}})
    c.Fill(Star(p.first, p.second, 7), Hex(0xFFFFFF, 0.85f));
  c.Fill(Segment(24, band + 0.5f, w - 24, band + 0.5f, 1), Hex(0xF2CF8F));
  c.Fill(Ring(body, 1), Hex(0xE0A848));
}

// The prize dialog's size in gold: one picture a character ("0" to "9", "M", "G", "T" and the
// point as "point.png"), drawn as round-ended strokes on a unit box of the glyph area.
using StrokeLine = std::vector<std::pair<float, float>>;

StrokeLine Arc(float cx, float cy, float rx, float ry, float fromDeg, float toDeg, int steps = 24) {
  StrokeLine points;
  for (int i = 0; i <= steps; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * i / steps) * 3.14159265f / 180;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return points;
}

std::vector<StrokeLine> GoldGlyphStrokes(char ch) {
  switch (ch) {
    case '0': return {Arc(0.5f, 0.5f, 0.38f, 0.46f, 0, 360, 40)};
    case '1': return {{{0.24f, 0.22f}, {0.56f, 0.02f}, {0.56f, 0.98f}}};
    case '2': {
      StrokeLine top = Arc(0.5f, 0.28f, 0.36f, 0.26f, -165, 35);
      top.push_back({0.12f, 0.98f});
      top.push_back({0.9f, 0.98f});
      return {top};
    }
    case '3': return {Arc(0.48f, 0.26f, 0.32f, 0.24f, -155, 90), Arc(0.48f, 0.73f, 0.38f, 0.25f, -90, 155)};
    case '4': return {{{0.7f, 0.98f}, {0.7f, 0.02f}, {0.08f, 0.68f}, {0.94f, 0.68f}}};
    case '5': {
      StrokeLine bar{{0.84f, 0.02f}, {0.24f, 0.02f}, {0.19f, 0.46f}};
      StrokeLine bowl = Arc(0.5f, 0.67f, 0.38f, 0.31f, -125, 150);
      bar.insert(bar.end(), bowl.begin(), bowl.end());
      return {bar};
    }
    case '6': return {Arc(0.5f, 0.68f, 0.36f, 0.3f, 0, 360, 36), {{0.8f, 0.06f}, {0.52f, 0.04f}, {0.3f, 0.16f}, {0.17f, 0.4f}, {0.14f, 0.68f}}};
    case '7': return {{{0.1f, 0.02f}, {0.9f, 0.02f}, {0.4f, 0.98f}}};
    case '8': return {Arc(0.5f, 0.26f, 0.3f, 0.24f, 0, 360, 32), Arc(0.5f, 0.72f, 0.37f, 0.26f, 0, 360, 36)};
    case '9': return {Arc(0.5f, 0.32f, 0.36f, 0.3f, 0, 360, 36), {{0.86f, 0.32f}, {0.83f, 0.6f}, {0.7f, 0.84f}, {0.48f, 0.96f}, {0.2f, 0.94f}}};
    case 'M': return {{{0.08f, 0.98f}, {0.1f, 0.02f}, {0.5f, 0.66f}, {0.9f, 0.02f}, {0.92f, 0.98f}}};
    case 'G': {
      StrokeLine g = Arc(0.52f, 0.5f, 0.4f, 0.46f, -40, -320, 36);
      g.push_back({0.83f, 0.56f});
      g.push_back({0.56f, 0.56f});
      return {g};
    }
    case 'T': return {{{0.06f, 0.02f}, {0.94f, 0.02f}}, {{0.5f, 0.02f}, {0.5f, 0.98f}}};
    default: return {};
  }
}

// A character picture: gold from light to deep, a thin brown edge and a soft shadow, on
// transparency. The point is a round dot on the base line.
void DrawGoldCharacter(Canvas& c, char ch) {
  const float w = c.width(), h = c.height();
  const float pad = 4, top = 5, bottom = h - 6, stroke = 5.2f;
  std::function<float(float, float)> shape;
  if (ch == '.') {
    shape = Circle(w / 2, bottom - stroke / 2, stroke / 2 + 0.6f);
  } else {
    shape = [](float, float) { return 1e9f; };
    for (const StrokeLine& line : GoldGlyphStrokes(ch))
      for (size_t i = 1; i < line.size(); ++i) {
        const auto [ax, ay] = line[i - 1];
        const auto [bx, by] = line[i];
        shape = Union(shape, Segment(pad + ax * (w - 2 * pad), top + ay * (bottom - top), pad + bx * (w - 2 * pad),
                                     top + by * (bottom - top), stroke));
      }
  }
  c.Shadow(shape, 0.28f, 1.3f);
  c.Fill(shape, VGradient(top, bottom, Hex(0xFFE27A), Hex(0xE58A00)));
  c.Fill(Ring(shape, 1.1f), Hex(0xA8570A, 0.85f));
}

void PaintGoldSizeCharacters(const PaintFn& paint) {
  const struct {
    char ch;
    int width;
    const char* name;
  } characters[] = {{'0', 26, "0"}, {'1', 20, "1"}, {'2', 26, "2"}, {'3', 26, "3"}, {'4', 27, "4"},
                    {'5', 26, "5"}, {'6', 26, "6"}, {'7', 25, "7"}, {'8', 26, "8"}, {'9', 26, "9"},
                    {'M', 34, "M"}, {'G', 28, "G"}, {'T', 26, "T"}, {'.', 12, "point"}};
  for (const auto& c : characters) {
    const std::string name = std::string("image_text/filesize_gold/") + c.name + ".png";
    paint(c.width, 40, name.c_str(), [ch = c.ch](Canvas& canvas) { DrawGoldCharacter(canvas, ch); });
  }
}

void PaintRewardImages(const PaintFn& paint) {
  paint(540, 390, "prize/bg_prize.png", DrawPrizeBackground);
  PaintGoldSizeCharacters(paint);
  paint(4 * 160, 50, "prize/btn_prize_iknow.png", [](Canvas& c) {
    DrawStrip(c, 160, 4, kWarm, 6);
    DrawGlyphOnStrip(c, 160, 4, Glyph::kCheck, Hex(0xFFFFFF), 0.28f);
  });
  paint(4 * 160, 50, "prize/btn_prize_ok.png", [](Canvas& c) {
    DrawStrip(c, 160, 4, kWarm, 6);
    DrawGlyphOnStrip(c, 160, 4, Glyph::kGift, Hex(0xFFFFFF), 0.3f);
  });
  // The task pane (stretched over the pane, about 204 x 330): a header band over cream; the
  // rows' places depend on the pane's height, so it draws no lines between them.
  paint(204, 330, "new_user_task/bg_task_list.png", [](Canvas& c) {
    const float w = c.width(), h = c.height();
    c.Fill(RoundBox(0, 0, w, h, 0), VGradient(0, h, Hex(0xFFFDF8), Hex(0xFFF6E6)));
    c.Fill(RoundBox(0, 0, w, 28, 0), VGradient(0, 28, Hex(0xFFD27A), Hex(0xF7A93B)));
    c.Fill(GlyphShape(Glyph::kGift, 16, 14, 8), Hex(0xFFFFFF));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, 0), 1), Hex(0xEBCB92));
  });
  paint(4 * 70, 24, "new_user_task/btn_task.png", [](Canvas& c) { DrawStrip(c, 70, 4, kWarm, 4); });
  // A task's picture (110 x 24): its mark on a warm plate and a bar for its name.
  const struct {
    int id;
    Glyph glyph;
  } tasks[] = {{118, Glyph::kSignIn}, {301, Glyph::kUpload}, {305, Glyph::kShare}, {105, Glyph::kPhone}, {613, Glyph::kPicture}};
  for (const auto& t : tasks) {
    const std::string name = "new_user_task/task_" + std::to_string(t.id) + ".png";
    paint(110, 24, name.c_str(), [&](Canvas& c) {
      c.Fill(RoundBox(1.5f, 1.5f, 22.5f, 22.5f, 4), VGradient(0, 24, Hex(0xFFC15E), Hex(0xF08A1C)));
      c.Fill(GlyphShape(t.glyph, 12, 12, 7), Hex(0xFFFFFF));
      c.Fill(RoundBox(30, 9, 96, 15, 3), Hex(0x644B29, 0.55f));
    });
  }
  // The task tips (240 x 90): a cream panel with the tip's mark.
  const Glyph tips[3] = {Glyph::kUpload, Glyph::kShare, Glyph::kPhone};
  for (int m = 1; m <= 3; ++m) {
    const std::string name = "new_user_task/task_tip_" + std::to_string(m) + ".png";
    paint(240, 90, name.c_str(), [&](Canvas& c) {
      const auto body = RoundBox(3, 3, 237, 87, 6);
      c.Shadow(body, 0.2f, 1.4f);
      c.Fill(body, VGradient(0, 90, Hex(0xFFFDF6), Hex(0xFFF1D6)));
      c.Fill(Ring(body, 1), Hex(0xE0A848));
      c.Fill(Circle(38, 45, 20), VGradient(25, 65, Hex(0xFFC15E), Hex(0xF08A1C)));
      c.Fill(GlyphShape(tips[m - 1], 38, 45, 11), Hex(0xFFFFFF));
      DrawTextBars(c, 72, 30, 140, 3, Hex(0x644B29, 0.5f));
    });
  }
}

// Eight frames of a check or radio mark of fw pixels in one row (unchecked normal, hot,
// pushed, disabled, then the same checked).
void DrawMarkRow(Canvas& c, int fw, bool radio) {
  const Rgba rims[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
  const Rgba marked[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
  for (int f = 0; f < 8; ++f) {
    const int i = f % 4;
    const bool checked = f >= 4;
    const float cx = f * fw + fw / 2.0f, cy = c.height() / 2.0f, r = fw * 0.4f;
    const auto box = radio ? Circle(cx, cy, r) : RoundBox(cx - r, cy - r, cx + r, cy + r, 2);
    c.Fill(box, checked && !radio ? marked[i] : Hex(0xFFFFFF), f * fw, 0, (f + 1) * fw);
    c.Fill(Ring(box, 1.2f), checked && !radio ? marked[i] : rims[i], f * fw, 0, (f + 1) * fw);
    if (!checked) continue;
    if (radio)
      c.Fill(Circle(cx, cy, r * 0.45f), marked[i], f * fw, 0, (f + 1) * fw);
    else
      c.Fill(GlyphShape(Glyph::kCheck, cx, cy, r * 0.8f), Hex(0xFFFFFF), f * fw, 0, (f + 1) * fw);
  }
}

// Row backgrounds of a tree or list in `frames` states: clear, hot, selected, selected and
// hot, focused, disabled, then (for 8) dragging over and marked.
void DrawRowFrames(Canvas& c, int fw, int frames) {
  const Rgba fills[8] = {Hex(0, 0),      Hex(0xEEF5FC), Hex(0xDCEAF8), Hex(0xCFE3F7),
                         Hex(0xE6EEF6), Hex(0xF2F3F5), Hex(0xD4E6FA), Hex(0xFFF4DB)};
  for (int i = 0; i < frames; ++i) {
    if (i == 0) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 2);
    c.Fill(box, fills[i % 8], i * fw, 0, (i + 1) * fw);
    if (i == 2 || i == 3 || i == 6) c.Fill(Ring(box, 1), Hex(0x9CC3EA), i * fw, 0, (i + 1) * fw);
  }
}

// A small window picture for the guide: title band, a panel of rows, and what `inside` adds.
void DrawGuideWindow(Canvas& c, Rgba band, const std::function<void(Canvas&, float, float, float, float)>& inside) {
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(3, 3, w - 3, h - 3, 4);
  c.Shadow(body, 0.2f, 1.5f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill([=](float x, float y) { return std::max(body(x, y), y - 24); }, VGradient(3, 24, Mix(band, Hex(0xFFFFFF), 0.2f), band));
  c.Fill(Ring(body, 1), Hex(0x9AAABB));
  inside(c, 8, 30, w - 8, h - 8);
}
void DrawFileMark(Canvas& c, float x, float y, float s, Rgba fill) {
  const auto page = Polygon({{x, y}, {x + s * 0.7f, y}, {x + s, y + s * 0.3f}, {x + s, y + s * 1.2f}, {x, y + s * 1.2f}});
  c.Fill(page, fill);
  c.Fill(Ring(page, 1), Mix(fill, Hex(0x000000), 0.3f));
  DrawTextBars(c, x + s * 0.18f, y + s * 0.5f, s * 0.64f, 3, Hex(0xFFFFFF, 0.9f), s * 0.2f, std::max(1.5f, s * 0.08f));
}
// A context menu picture: three rows, the `hot` one lit (-1 for none).
void DrawGuideMenu(Canvas& c, int hot) {
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(2, 2, w - 2, h - 2, 2);
  c.Shadow(body, 0.25f, 1.2f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill(Ring(body, 1), Hex(0xA8B4C0));
  const float row = (h - 8) / 3;
  for (int i = 0; i < 3; ++i) {
    const float t = 4 + i * row;
    if (i == hot) c.Fill(RoundBox(4, t, w - 4, t + row, 2), Hex(0xCFE3F7));
    c.Fill(RoundBox(14, t + row / 2 - 2.5f, i == 1 ? w - 30 : w - 44, t + row / 2 + 2.5f, 2.5f),
           i == hot ? kAccentDark : Hex(0x7A8591));
  }
}

// The net-disk view: the rows' pictures of the larger icon sizes, the view menu's check, and
// the empty states of the recycle bin and the category root.
void PaintNetDiskViewImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(4 * 24, 24, "btn_item_cancel_96.png", [](Canvas& c) { DrawRowBadge(c, 24, 4, true); });
  paint(4 * 32, 32, "btn_item_cancel_256.png", [](Canvas& c) { DrawRowBadge(c, 32, 4, true); });
  paint(2 * 80, 10, "prg_file_sync_info_96.png", [](Canvas& c) { DrawRowProgress(c, 80); });
  paint(2 * 160, 14, "prg_file_sync_info_256.png", [](Canvas& c) { DrawRowProgress(c, 160); });
  paint(3 * 96, 96, "btn_upload_96.png", [](Canvas& c) { DrawUploadTile(c, 96); });
  paint(3 * 256, 256, "btn_upload_256.png", [](Canvas& c) { DrawUploadTile(c, 256); });
  // The rows' share mark, one size per icon size of the net-disk view.
  for (const auto& [icon, mark] : {std::pair{16, 10}, std::pair{48, 16}, std::pair{96, 24}, std::pair{256, 48}}) {
    paint(mark, mark, ("icon_share_" + std::to_string(icon) + ".png").c_str(), [mark = mark](Canvas& c) {
      const float r = mark / 2.0f;
      c.Fill(Circle(r, r, r - 0.5f), Hex(0x2FA3B5));
      c.Fill(GlyphShape(Glyph::kShare, r, r, mark * 0.32f), Hex(0xFFFFFF));
    });
  }
  paint(24, 24, "icon_vedio_48.png", [](Canvas& c) {
    c.Fill(Circle(12, 12, 11), Hex(0x000000, 0.55f));
    c.Fill(Polygon({{9, 7}, {17, 12}, {9, 17}}), Hex(0xFFFFFF));
  });
  paint(2 * 16, 16, "bar/menu_check.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      const float x = i * 16.0f;
      c.Fill(Union(Segment(x + 3.5f, 8, x + 6.5f, 11.5f, 1.6f), Segment(x + 6.5f, 11.5f, x + 12.5f, 4.5f, 1.6f)),
             i == 0 ? Hex(0x3C4650) : Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
    }
  });
  // The recycle bin: its picture over the list's area and the entry to its page.
  paint(600, 320, "recycle_intro.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 600, 320, 6), VGradient(0, 320, Hex(0xF3F6F9), Hex(0xE3EAF1)));
    const auto bin = Polygon({{262, 110}, {338, 110}, {330, 200}, {270, 200}});
    c.Shadow(bin, 0.12f, 4);
    c.Fill(bin, Hex(0xFFFFFF));
    c.Fill(Ring(bin, 1.5f), Hex(0x8C9AAB));
    c.Fill(RoundBox(254, 98, 346, 106, 3), Hex(0x8C9AAB));
    DrawTextBars(c, 200, 226, 200, 2, Hex(0x7A8591, 0.5f), 16, 7);
  });
  paint(4 * 150, 42, "enter_trash.png", [&](Canvas& c) {
    DrawStrip(c, 150, 4, blue, 5);
    for (int i = 0; i < 4; ++i) DrawTextBars(c, i * 150 + 45.0f, 18, 60, 1, Hex(0xFFFFFF, i == 3 ? 0.6f : 1), 0, 6);
  });
  // The category root: its picture, its line, a button per category and the category's name.
  paint(542, 99, "image_catagory_info.png", [](Canvas& c) {
    DrawFileMark(c, 12, 12, 56, Hex(0x5AA2E6));
    DrawTextBars(c, 100, 24, 360, 3, Hex(0x7A8591, 0.55f), 20, 8);
  });
  paint(600, 5, "image_category_line.png", [](Canvas& c) { c.Fill(RoundBox(0, 2, 600, 3, 0), Hex(0xDDE3EA)); });
  const struct {
    const char *button, *label;
    unsigned colour;
  } kinds[] = {{"btn_bi_doc.png", "image_doc_txt.png", 0x5AA2E6},
               {"btn_bi_pic.png", "image_pic_txt.png", 0x52B788},
               {"btn_bi_music.png", "image_music_txt.png", 0xE0A030},
               {"btn_bi_video.png", "image_video_txt.png", 0xC0607A}};
  for (const auto& k : kinds) {
    paint(4 * 107, 108, k.button, [&](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        const float l = i * 107.0f;
        const auto plate = RoundBox(l + 2, 2, l + 105, 106, 8);
        c.Fill(plate, i == 0 ? Hex(0xFFFFFF) : (i == 3 ? Hex(0xF1F4F8) : Hex(0xEAF3FC)), i * 107, 0, (i + 1) * 107);
        c.Fill(Ring(plate, 1), i == 1 || i == 2 ? kAccent : Hex(0xD3DCE6), i * 107, 0, (i + 1) * 107);
        DrawFileMark(c, l + 33, 22, 40, Hex(k.colour));
      }
    });
    paint(34, 17, k.label, [&](Canvas& c) { DrawTextBars(c, 3, 6, 28, 1, Hex(0x3C4650), 0, 5); });
  }
}

void PaintGuideImages(const PaintFn& paint, const ButtonLook blue[4]) {
  const Rgba titleInk = Hex(0x1F3A57);
  // The cover of the user guide (600 x 320) and its play and skip buttons.
  paint(600, 320, "user_guide.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 600, 320, 6), VGradient(0, 320, Hex(0xEEF5FD), Hex(0xD6E7F9)));
    const auto cloud = Union(Union(Circle(230, 150, 50), Circle(300, 120, 70)), RoundBox(180, 140, 420, 200, 30));
    c.Shadow(cloud, 0.1f, 6);
    c.Fill(cloud, Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kUpload, 300, 150, 34), kAccent);
    DrawTextBars(c, 200, 236, 200, 2, Hex(0x2F80D1, 0.45f), 16, 7);
  });
  paint(4 * 184, 42, "btn_play_guide.png", [&](Canvas& c) {
    DrawStrip(c, 184, 4, blue, 5);
    for (int i = 0; i < 4; ++i)
      c.Fill(Polygon({{i * 184 + 84.0f, 12}, {i * 184 + 104.0f, 21}, {i * 184 + 84.0f, 30}}), Hex(0xFFFFFF, i == 3 ? 0.6f : 1));
  });
  paint(4 * 56, 15, "btn_end_play_guide.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      c.Fill(RoundBox(i * 56 + 6.0f, 5.5f, i * 56 + 40.0f, 9.5f, 2), kGlyphs[i], i * 56, 0, (i + 1) * 56);
      c.Fill(Chevron(i * 56 + 47.0f, 7.5f, 3, 1, 1.4f), kGlyphs[i], i * 56, 0, (i + 1) * 56);
    }
  });
  for (const char* name : {"user_guide/drag_drop_title.png", "user_guide/copy_paste_title.png", "user_guide/using_title.png"})
    paint(360, 40, name, [&](Canvas& c) {
      c.Fill(Circle(20, 20, 14), kAccent);
      c.Fill(GlyphShape(Glyph::kUpload, 20, 20, 8), Hex(0xFFFFFF));
      c.Fill(RoundBox(46, 12, 300, 22, 5), titleInk);
      c.Fill(RoundBox(46, 27, 220, 32, 2.5f), Hex(0x7A8591, 0.7f));
    });
  for (int selected = 0; selected < 2; ++selected)
    paint(220, 200, selected ? "user_guide/exploser_selected.png" : "user_guide/explorer.png", [=](Canvas& c) {
      DrawGuideWindow(c, Hex(0x7F95AB), [=](Canvas& k, float l, float t, float r, float b) {
        k.Fill(RoundBox(l, t, l + 50, b, 2), Hex(0xEEF2F6));
        for (int i = 0; i < 4; ++i) k.Fill(RoundBox(l + 6, t + 8 + i * 16, l + 42, t + 13 + i * 16, 2.5f), Hex(0xB9C4D0));
        if (selected) k.Fill(RoundBox(l + 62, t + 6, l + 112, t + 72, 3), Hex(0xCFE3F7));
        DrawFileMark(k, l + 72, t + 12, 30, Hex(0x5AA2E6));
        DrawFileMark(k, l + 124, t + 12, 30, Hex(0x9DB6D1));
        (void)r, (void)b;
      });
    });
  for (int full = 0; full < 2; ++full)
    paint(220, 200, full ? "user_guide/netdisk_file.png" : "user_guide/netdisk_nofile.png", [=](Canvas& c) {
      DrawGuideWindow(c, kAccent, [=](Canvas& k, float l, float t, float r, float b) {
        if (full) {
          DrawFileMark(k, l + 14, t + 12, 30, Hex(0x5AA2E6));
          return;
        }
        const float cx = (l + r) / 2, cy = (t + b) / 2;
        k.Fill(GlyphShape(Glyph::kCloud, cx, cy - 6, 30), Hex(0xDCE6F0));
        k.Fill(RoundBox(cx - 46, cy + 32, cx + 46, cy + 37, 2.5f), Hex(0xB9C4D0));
      });
    });
  paint(16, 24, "user_guide/mouse.png", [](Canvas& c) {
    const auto arrow = Polygon({{1.5f, 1.5f}, {1.5f, 18}, {5.5f, 14}, {8.5f, 21.5f}, {11, 20.5f}, {8, 13}, {13.5f, 13}});
    c.Fill(arrow, Hex(0xFFFFFF));
    c.Fill(Ring(arrow, 1.2f), Hex(0x222222));
  });
  paint(40, 48, "user_guide/file_icon.png", [](Canvas& c) { DrawFileMark(c, 4, 2, 32, Hex(0x5AA2E6)); });
  paint(40, 48, "user_guide/file_drag_icon.png", [](Canvas& c) { DrawFileMark(c, 4, 2, 32, Hex(0x5AA2E6, 0.6f)); });
  paint(110, 66, "user_guide/menu_copy.png", [](Canvas& c) { DrawGuideMenu(c, -1); });
  paint(110, 66, "user_guide/menu_copy_selected.png", [](Canvas& c) { DrawGuideMenu(c, 1); });
  paint(110, 66, "user_guide/menu_paste.png", [](Canvas& c) { DrawGuideMenu(c, -1); });
  paint(110, 66, "user_guide/menu_paste_selected.png", [](Canvas& c) { DrawGuideMenu(c, 0); });
  paint(200, 40, "user_guide/upload_success_info.png", [](Canvas& c) {
    DrawTipPanel(c);
    c.Fill(Circle(22, 20, 10), Hex(0x2E9E45));
    c.Fill(GlyphShape(Glyph::kCheck, 22, 20, 7), Hex(0xFFFFFF));
    DrawTextBars(c, 42, 17, 130, 1, Hex(0x555F6B, 0.7f), 0, 6);
  });
  paint(240, 200, "user_guide/using_figure.png", [](Canvas& c) {
    c.Fill(RoundBox(10, 30, 110, 170, 10), VGradient(30, 170, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    c.Fill(GlyphShape(Glyph::kFolder, 60, 100, 30), kAccent);
    c.Fill(RoundBox(140, 50, 230, 150, 8), Hex(0xFFFFFF));
    c.Fill(Ring(RoundBox(140, 50, 230, 150, 8), 1.5f), kBorder);
    c.Fill(GlyphShape(Glyph::kCloud, 185, 100, 30), kAccent);
  });
  paint(40, 30, "user_guide/using_equal.png", [](Canvas& c) {
    for (float y : {10.0f, 20.0f}) c.Fill(RoundBox(6, y - 2.5f, 34, y + 2.5f, 2.5f), Hex(0xF08A1C));
  });
  paint(382, 30, "user_guide/using_tips.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 381.5f, 29.5f, 15), Hex(0xFFF4DB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 381.5f, 29.5f, 15), 1), Hex(0xE8C76A));
    c.Fill(Circle(18, 15, 7), Hex(0xE8A33D));
    DrawTextBars(c, 34, 12.5f, 320, 1, Hex(0x644B29, 0.6f), 0, 5);
  });
  paint(600, 260, "user_guide/finish_figure.png", [](Canvas& c) {
    c.Fill(Circle(300, 110, 70), VGradient(40, 180, Hex(0x6CC07A), Hex(0x2E9E45)));
    c.Fill(GlyphShape(Glyph::kCheck, 300, 110, 44), Hex(0xFFFFFF));
    DrawTextBars(c, 190, 200, 220, 2, Hex(0x555F6B, 0.6f), 18, 7);
  });
  paint(4 * 170, 44, "user_guide/btn_finish_button.png", [&](Canvas& c) { DrawStrip(c, 170, 4, blue, 5); });
  paint(4 * 60, 20, "user_guide/btn_finish_replay.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      c.Fill(GlyphShape(Glyph::kRefresh, i * 60 + 12.0f, 10, 6), kGlyphs[i], i * 60, 0, (i + 1) * 60);
      c.Fill(RoundBox(i * 60 + 22.0f, 7.5f, i * 60 + 54.0f, 12.5f, 2.5f), kGlyphs[i], i * 60, 0, (i + 1) * 60);
    }
  });
}

// Title-bar buttons of the main window with a white glyph (plates as the caption buttons);
// `dot` adds the red mark of something new.
void DrawCaptionGlyph(Canvas& c, int fw, Glyph g, bool dot) {
  const Rgba plates[4] = {Hex(0, 0), Hex(0xFFFFFF, 0.25f), Hex(0xFFFFFF, 0.4f), Hex(0, 0)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), plates[i], i * fw, 0, (i + 1) * fw);
    c.Fill(GlyphShape(g, ox + fw / 2.0f, h / 2.0f, fw * 0.3f), Hex(0xFFFFFF, i == 3 ? 0.45f : 1), i * fw, 0, (i + 1) * fw);
    if (dot) c.Fill(Circle(ox + fw - 4.0f, 4, 2.5f), Hex(0xE53935), i * fw, 0, (i + 1) * fw);
  }
}

void PaintGroupAndBarImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]) {
  // The share groups window.
  paint(24, 30, "NewGroup/bar_bg_up.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xEEF2F6), Hex(0, 0)); c.Fill(Segment(0, 29.5f, 24, 29.5f, 1), Hex(0xDDE3EA)); });
  paint(24, 24, "NewGroup/bg_netgroup_left.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 24, 0), Hex(0xF7F9FB));
    c.Fill(Segment(23.5f, 0, 23.5f, 24, 1), Hex(0xDDE3EA));
  });
  for (const char* name : {"NewGroup/bg_panel_splitter.png", "bg_panel_splitter.png"})
    paint(5, 24, name, [](Canvas& c) {
      c.Fill(RoundBox(0, 0, 5, 24, 0), Hex(0xF3F6F9));
      c.Fill(Segment(2.5f, 0, 2.5f, 24, 1), Hex(0xDDE3EA));
    });
  paint(4 * 100, 28, "NewGroup/btn_buildgroup.png", [&](Canvas& c) {
    DrawStrip(c, 100, 4, blue);
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kPlus, i * 100 + 16.0f, 14, 7), Hex(0xFFFFFF), i * 100, 0, (i + 1) * 100);
  });
  paint(4 * 100, 28, "NewGroup/btn_searchgroup.png", [&](Canvas& c) {
    DrawStrip(c, 100, 4, gray);
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kSearch, i * 100 + 16.0f, 14, 7), kGlyphs[i], i * 100, 0, (i + 1) * 100);
  });
  paint(4 * 100, 30, "NewGroup/btn_gotofind.png", [&](Canvas& c) { DrawStrip(c, 100, 4, blue); });
  // The empty group folder's guide: a folder with an arrow going up into it, and the light
  // button under it (three states; its text is the skin's blue link style).
  paint(159, 163, "AddFileGuide.png", [](Canvas& c) {
    const auto folder = Union(RoundBox(22.5f, 44.5f, 136.5f, 132.5f, 8), RoundBox(22.5f, 30.5f, 70.5f, 52.5f, 6));
    c.Shadow(folder, 0.10f, 4);
    c.Fill(folder, VGradient(30, 133, Hex(0xFFE7A8), Hex(0xF5C255)));
    c.Fill(Ring(folder, 1.2f), Hex(0xD9A53C));
    c.Fill(Circle(79.5f, 92, 28), Hex(0xFFFFFF, 0.85f));
    c.Fill(GlyphShape(Glyph::kUpload, 79.5f, 92, 18), kAccent);
  });
  paint(3 * 146, 46, "BtnAddFileGuide.png", [&](Canvas& c) { DrawStrip(c, 146, 3, gray, 5); });
  // A hot group tile's frame at the tile's own size (160 x 218): the tile draws it unstretched.
  paint(160, 218, "NewGroup/framebg.png", DrawGroupFrame);
  paint(16, 16, "NewGroup/ico_remen.png", [](Canvas& c) { DrawGlyphPlate(c, 0xE8603C, Glyph::kFlame); });
  // Three frames (the heading is drawn from its own state, also while it cannot be selected).
  paint(3 * 16, 16, "NewGroup/z_group.png", [](Canvas& c) {
    for (int i = 0; i < 3; ++i) {
      const float l = i * 16 + 0.5f, t = 0.5f;
      c.Fill(RoundBox(l, t, l + 15, t + 15, 16 * 0.22f), VGradient(t, t + 16, Mix(Hex(0x2F80D1), Hex(0xFFFFFF), 0.25f), Hex(0x2F80D1)),
             i * 16, 0, (i + 1) * 16);
      c.Fill(GlyphShape(Glyph::kPeople, i * 16 + 8.0f, 8.0f, 16 * 0.33f), Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
    }
  });
  paint(48, 48, "NewGroup/icon_group.png", [](Canvas& c) { DrawGlyphPlate(c, 0x5AA2E6, Glyph::kPeople, 0.15f); });
  paint(8 * 40, 24, "NewGroup/list_status_bg.png", [](Canvas& c) { DrawRowFrames(c, 40, 8); });
  paint(8 * 40, 24, "dynamic_list_status_bg.png", [](Canvas& c) { DrawRowFrames(c, 40, 8); });
  paint(22, 14, "NewGroup/numbg.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 21.5f, 13.5f, 6.5f), Hex(0xE53935)); });
  paint(16, 16, "NewGroup/search.png", [](Canvas& c) { DrawGlyph(c, Hex(0xFFFFFF), Glyph::kSearch, 0.4f); });
  // The address bar and the group toolbar's icons.
  paint(159, 11, "bar/bg_tree_seperator.png", [](Canvas& c) { c.Fill(Segment(8, 5.5f, 151, 5.5f, 1), Hex(0xDDE3EA)); });
  const struct {
    const char* name;
    Glyph glyph;
  } tools[] = {{"bar/btn_delete.png", Glyph::kTrash}, {"bar/btn_favorites.png", Glyph::kStar},
               {"bar/btn_group_card.png", Glyph::kCard}, {"bar/btn_group_sign.png", Glyph::kSignIn},
               // the net-disk view's tool bar: the root, sharing, the tasks, refresh and upload
               {"bar/btn_home.png", Glyph::kCloud}, {"bar/btn_share.png", Glyph::kShare},
               {"bar/tool_task_new.png", Glyph::kList}, {"instagram/btn_ic_refresh.png", Glyph::kRefresh},
               {"instagram/btn_ic_upload.png", Glyph::kUpload}};
  for (const auto& t : tools) paint(4 * 24, 24, t.name, [&](Canvas& c) { DrawGlyphStrip(c, 24, [&](float, float cx, float cy) { return GlyphShape(t.glyph, cx, cy, 7); }); });
  // The add menus' item pictures (groups and safe box): upload, import from the user's space, new folder.
  const struct {
    const char* name;
    Glyph glyph;
  } menuIcons[] = {{"bar/icon_upload.png", Glyph::kUpload}, {"bar/icon_import.png", Glyph::kCloud},
                   {"bar/icon_new_folder.png", Glyph::kFolder}};
  for (const auto& m : menuIcons) paint(16, 16, m.name, [&](Canvas& c) { DrawGlyph(c, kAccentDark, m.glyph); });
  paint(4 * 24, 26, "bar/path_ctrl_frame.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  paint(4 * 24, 26, "bar/bg_search.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  // The net-disk view's address band (stretched across the view's top).
  paint(24, 37, "bar/bg_address.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 37, 0), VGradient(0, 37, Hex(0xFAFBFD), Hex(0xF1F4F8)));
    c.Fill(RoundBox(0, 36, 24, 37, 0), Hex(0xE3E8EE));
  });
  paint(4 * 24, 24, "bar/path_ctrl_pane.png", [](Canvas& c) { for (int i = 0; i < 4; ++i) DrawButtonPlate(c, i, 24); });
  paint(4 * 14, 24, "bar/path_ctrl_arrow.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      DrawButtonPlate(c, i, 14);
      c.Fill(Chevron(i * 14 + 7.0f, 12, 3, 1, 1.4f), kGlyphs[i], i * 14, 0, (i + 1) * 14);
    }
  });
  paint(4 * 14, 24, "bar/path_ctrl_arrow_down.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      DrawButtonPlate(c, i, 14);
      c.Fill(Chevron(i * 14 + 7.0f, 12, 3, 0, 1.4f), kGlyphs[i], i * 14, 0, (i + 1) * 14);
    }
  });
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } roots[] = {{"bar/url_icon_all.png", 0x2F80D1, Glyph::kCloud},   {"bar/url_icon_doc.png", 0x3C8DDE, Glyph::kDoc},
               {"bar/url_icon_pic.png", 0x3FA65A, Glyph::kPicture}, {"bar/url_icon_music.png", 0xE0962B, Glyph::kNote},
               {"bar/url_icon_video.png", 0x7A5CC7, Glyph::kFilm},  {"bar/url_icon_se.png", 0x19A3A3, Glyph::kGlobe},
               {"bar/url_icon_recycle.png", 0x7F8C99, Glyph::kTrash}};
  for (const auto& r : roots)
    paint(4 * 16, 16, r.name, [&](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        const uint32_t colour = i == 3 ? 0xC9CFD6 : r.colour;
        const float ox = i * 16.0f;
        c.Fill(RoundBox(ox + 1, 1, ox + 15, 15, 3), VGradient(1, 15, Mix(Hex(colour), Hex(0xFFFFFF), i == 1 ? 0.4f : 0.2f), Hex(colour)), i * 16, 0, (i + 1) * 16);
        c.Fill(GlyphShape(r.glyph, ox + 8, 8, 5), Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
      }
    });
  // The group's activity view.
  paint(24, 32, "dynamic_file/bg_tool_bar.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xF0F3F6), Hex(0, 0)); c.Fill(Segment(0, 31.5f, 24, 31.5f, 1), Hex(0xDDE3EA)); });
  paint(4 * 100, 30, "dynamic_file/btn_tab.png", [](Canvas& c) { DrawTabStrip(c, 100); });
  paint(18, 18, "dynamic_file/icon_btn_share.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kShare); });
  paint(18, 18, "dynamic_file/icon_btn_upload.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kUpload); });
  // Whole buttons at their own size (the text follows the glyph at x 20), so nothing is stretched.
  paint(4 * 70, 26, "dynamic_file/list_btn_refresh.png", [](Canvas& c) { DrawGlyphTextButton(c, 70, Glyph::kRefresh); });
  paint(4 * 110, 26, "dynamic_file/list_btn_clear.png", [](Canvas& c) { DrawGlyphTextButton(c, 110, Glyph::kBroom); });
  paint(200, 160, "dynamic_file_without_data.png", [](Canvas& c) {
    c.Fill(Circle(100, 62, 46), Hex(0xEEF2F6));
    c.Fill(GlyphShape(Glyph::kList, 100, 62, 26), Hex(0xB9C4D0));
    DrawTextBars(c, 50, 124, 100, 2, Hex(0xB9C4D0), 14, 6);
  });
  paint(200, 120, "dynamic_file_right_explain.png", [](Canvas& c) {
    DrawTipPanel(c);
    c.Fill(Circle(24, 24, 10), kAccent);
    c.Fill(Circle(24, 18.5f, 1.4f), Hex(0xFFFFFF));
    c.Fill(RoundBox(23, 21.5f, 25, 30, 1), Hex(0xFFFFFF));
    DrawTextBars(c, 42, 18, 140, 6, Hex(0x7A8591, 0.7f), 14, 5);
  });
}

// A face for the lottery's answer: smiling or crying.
void DrawFace(Canvas& c, bool smile) {
  const float n = c.width(), k = n / 60;
  c.Fill(Circle(n / 2, n / 2, n / 2 - 1), VGradient(0, n, Hex(0xFFD766), Hex(0xF5A623)));
  for (float side : {-1.0f, 1.0f}) c.Fill(Circle(n / 2 + side * 10 * k, 24 * k, 3.5f * k), Hex(0x644B29));
  // The mouth: the lower half of a ring for the smile, the top of one for the tears.
  const float r = 12 * k, my = smile ? 34 * k : 52 * k;
  const auto arc = Ring(Circle(n / 2, my, r), 2.6f * k);
  c.Fill([=](float x, float y) { return std::max(arc(x, y), smile ? my - y : y - (my - r * 0.45f)); }, Hex(0x644B29));
  if (!smile) c.Fill(Union(Circle(n / 2 + 10 * k, 33 * k, 3 * k), RoundBox(n / 2 + 7 * k, 28 * k, n / 2 + 13 * k, 33 * k, 1)), Hex(0x5AA2E6));
}

// The lottery's dialog: a body inside a wide soft edge (the close button sits at 320, 38),
// a band in the answer's colours.
void DrawLotteryBackground(Canvas& c, bool won) {
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(24, 24, w - 24, h - 10, 8);
  c.Shadow(body, 0.3f, 5);
  c.Fill(body, VGradient(24, h, Hex(0xFFFFFF), Hex(0xF5F7FA)));
  const auto band = [=](float x, float y) { return std::max(body(x, y), y - 110); };
  c.Fill(band, won ? VGradient(24, 110, Hex(0xFFD27A), Hex(0xF7A93B)) : VGradient(24, 110, Hex(0xB9C8D8), Hex(0x8FA3B8)));
  for (const auto& p : {std::pair{70.0f, 50.0f}, {150.0f, 86.0f}, {250.0f, 44.0f}, {300.0f, 92.0f}})
    c.Fill(Star(p.first, p.second, 6), Hex(0xFFFFFF, 0.7f));
  c.Fill(Ring(body, 1), won ? Hex(0xE0A848) : Hex(0x8C9AAB));
}

void PaintDeviceImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]) {
  // The phone installer.
  paint(24, 24, "PhoneInstaller/MsgIcon/msg_icon_check.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(252, 68, "PhoneInstaller/banner.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 251.5f, 67.5f, 6), VGradient(0, 68, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    c.Fill(Ring(RoundBox(10, 8, 38, 60, 4), 2.5f), kAccent);
    c.Fill(Circle(24, 53, 2.5f), kAccent);
    DrawTextBars(c, 54, 20, 170, 3, Hex(0x2F80D1, 0.5f), 12, 6);
  });
  paint(12, 12, "PhoneInstaller/dot.png", [](Canvas& c) { c.Fill(Circle(6, 6, 3), kAccent); });
  paint(24, 30, "PhoneInstaller/edit_bkgnd.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), kBorder, 2); });
  paint(120, 120, "PhoneInstaller/mark.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 120, 120, 0), Hex(0xFFFFFF));
    // A code-like pattern: the three finder squares and a fixed scatter of cells.
    for (const auto& p : {std::pair{8.0f, 8.0f}, {84.0f, 8.0f}, {8.0f, 84.0f}}) {
      c.Fill(Ring(RoundBox(p.first, p.second, p.first + 28, p.second + 28, 0), 4), Hex(0x1F3A57));
      c.Fill(RoundBox(p.first + 8, p.second + 8, p.first + 20, p.second + 20, 0), Hex(0x1F3A57));
    }
    uint32_t bits = 0x9E3779B9u;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) {
        bits = bits * 1664525u + 1013904223u;
        const bool finder = (x < 4 && y < 4) || (x > 8 && y < 4) || (x < 4 && y > 8);
        if (!finder && (bits >> 28) % 2) c.Fill(RoundBox(8 + x * 8.0f, 8 + y * 8.0f, 16 + x * 8.0f, 16 + y * 8.0f, 0), Hex(0x1F3A57));
      }
  });
  paint(40, 2, "PhoneInstaller/sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 40, 1, 0), Hex(0xDDE3EA)); c.Fill(RoundBox(0, 1, 40, 2, 0), Hex(0xFFFFFF)); });
  // The main window's phone page: a light page with a phone at the right, and the cover laid
  // over the one-click line when no assistant is installed.
  paint(916, 562, "mobile_disk/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 916, 562, 0), VGradient(0, 562, Hex(0xFFFFFF), Hex(0xEEF4FB)));
    const auto phone = RoundBox(640, 120, 800, 440, 18);
    c.Shadow(phone, 0.25f, 6);
    c.Fill(phone, Hex(0x2B3A4C));
    c.Fill(RoundBox(652, 150, 788, 400, 4), VGradient(150, 400, Hex(0xDCEAF9), Hex(0xB9D4F1)));
    c.Fill(Circle(720, 420, 9), Hex(0x46586C));
    DrawTextBars(c, 666, 170, 100, 4, Hex(0x2F80D1, 0.45f), 14, 8);
  });
  paint(480, 80, "mobile_disk/cover.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 479.5f, 79.5f, 6), Hex(0xF3F5F8, 0.96f));
    DrawTextBars(c, 20, 24, 300, 2, Hex(0x8C9AAB, 0.5f), 16, 8);
  });
  // The photo import windows. The roll's three frames, white with a soft shadow at the right.
  for (const auto& [size, name] : {std::pair{56, "backup_photo/roll_image_bk_top.png"},
                                   {52, "backup_photo/roll_image_bk_middle.png"},
                                   {48, "backup_photo/roll_image_bk_bottom.png"}}) {
    paint(size, size, name, [size](Canvas& c) {
      const float s = static_cast<float>(size);
      c.Fill(RoundBox(1.5f, 1.5f, s - 0.5f, s - 0.5f, 2), Hex(0x1F3A57, 0.25f));
      c.Fill(RoundBox(0, 0.5f, s - 2, s - 1.5f, 2), Hex(0xFFFFFF));
      c.Fill(Ring(RoundBox(0, 0.5f, s - 2, s - 1.5f, 2), 1), kBorder);
    });
  }
  paint(4 * 100, 32, "backup_photo/backup_btn_bk.png", [&](Canvas& c) { DrawStrip(c, 100, 4, blue); });
  paint(4 * 100, 32, "backup_photo/btn_cancel_bk.png", [&](Canvas& c) { DrawStrip(c, 100, 4, gray); });
  // The notice's two buttons sit on its white card: grey glyphs, not the title bands' white.
  paint(4 * 24, 24, "backup_photo/btn_close.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kCross, 0.8f); });
  paint(4 * 24, 24, "backup_photo/btn_setting.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kGear, 0.6f); });
  paint(8 * 20, 20, "backup_photo/check_box.png", [](Canvas& c) { DrawMarkRow(c, 20, false); });
  paint(8 * 20, 20, "backup_photo/radio_box.png", [](Canvas& c) { DrawMarkRow(c, 20, true); });
  paint(120, 160, "backup_photo/dlg_backup_bk.png", [](Canvas& c) { DrawDialogFrame(c, 53, kAccentLight, kAccent); });
  paint(80, 90, "backup_photo/float_bk.png", [](Canvas& c) {
    const auto body = RoundBox(7, 7, 73, 80, 6);
    c.Shadow(body, 0.28f, 2.6f);
    c.Fill(body, VGradient(7, 80, Hex(0xFFFFFF), Hex(0xF3F6F9)));
    c.Fill(Ring(body, 1), Hex(0x7FA9D6));
  });
  paint(80, 90, "backup_photo/float_mask.png", [](Canvas& c) { c.Fill(RoundBox(7, 7, 73, 80, 6), Hex(0xFFFFFF)); });
  paint(48, 48, "backup_photo/image_head.png", [](Canvas& c) { DrawGlyphPlate(c, 0x2F80D1, Glyph::kPicture); });
  paint(3 * 96, 96, "backup_photo/item_bk.png", [](Canvas& c) {
    for (int i = 1; i < 3; ++i) {
      const auto box = RoundBox(i * 96 + 1.0f, 1, (i + 1) * 96 - 1.0f, 95, 3);
      c.Fill(Ring(box, i == 1 ? 2 : 3), i == 1 ? Hex(0x7FA9D6) : kAccent, i * 96, 0, (i + 1) * 96);
      if (i == 2) {
        c.Fill(Circle(i * 96 + 84.0f, 12, 9), kAccent, i * 96, 0, (i + 1) * 96);
        c.Fill(GlyphShape(Glyph::kCheck, i * 96 + 84.0f, 12, 6), Hex(0xFFFFFF), i * 96, 0, (i + 1) * 96);
      }
    }
  });
  paint(12 * 32, 32, "backup_photo/loading.png", [](Canvas& c) { DrawSpinner(c, 32); });
  paint(4 * 16, 16, "backup_photo/setting.png", [](Canvas& c) { DrawGlyphButton(c, 16, Glyph::kGear, 0.4f); });
  paint(2 * 60, 8, "prg_sync_info.png", [](Canvas& c) { DrawRowProgress(c, 60); });
}

void PaintFunctionAndLotteryImages(const PaintFn& paint, const ButtonLook blue[4]) {
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } functions[] = {
      {"extend_functions/autobackup.png", 0x3FA65A, Glyph::kUpload},     {"extend_functions/cloudsync.png", 0x2F80D1, Glyph::kRefresh},
      {"extend_functions/duplicatecheck.png", 0x19A3A3, Glyph::kCopy},   {"extend_functions/filecoffer.png", 0xC99A37, Glyph::kLock},
      {"extend_functions/filetimemachine.png", 0x7A5CC7, Glyph::kClock}, {"extend_functions/lock.png", 0x5A6B7D, Glyph::kLock},
      {"extend_functions/lottery.png", 0xE8603C, Glyph::kGift},          {"extend_functions/mobiledisk.png", 0x3C8DDE, Glyph::kPhone},
      {"extend_functions/mysharedfiles.png", 0x2E9E45, Glyph::kShare},   {"extend_functions/offlinedownload.png", 0x1F63A8, Glyph::kDownload},
      {"extend_functions/operatinghistory.png", 0xE0962B, Glyph::kList}, {"extend_functions/recycle.png", 0x7F8C99, Glyph::kTrash},
      {"extend_functions/share_group.png", 0x5AA2E6, Glyph::kPeople},    {"extend_functions/sharedablum.png", 0xD9486A, Glyph::kPicture},
      {"extend_functions/speedtest.png", 0x19A3A3, Glyph::kSpeed},       {"extend_functions/webcollections.png", 0x3FA65A, Glyph::kGlobe},
  };
  for (const auto& f : functions) paint(48, 48, f.name, [&](Canvas& c) { DrawGlyphPlate(c, f.colour, f.glyph); });
  // An item's background as a nine-grid: normal, hot.
  paint(2 * 24, 24, "extend_functions/bg_item_mask.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      const auto box = RoundBox(i * 24 + 0.5f, 0.5f, (i + 1) * 24 - 0.5f, 23.5f, 3);
      c.Fill(box, i == 0 ? Hex(0xFFFFFF) : Hex(0xEEF5FC), i * 24, 0, (i + 1) * 24);
      c.Fill(Ring(box, 1), i == 0 ? Hex(0xE3E8EE) : Hex(0x9CC3EA), i * 24, 0, (i + 1) * 24);
    }
  });
  paint(3 * 54, 20, "extend_functions/btn_open_function.png", [&](Canvas& c) { DrawStrip(c, 54, 3, blue, 3); });
  // The lottery.
  paint(394, 320, "lottery_bkgnd_suc.png", [](Canvas& c) { DrawLotteryBackground(c, true); });
  paint(394, 320, "lottery_bkgnd_fail.png", [](Canvas& c) { DrawLotteryBackground(c, false); });
  paint(3 * 40, 40, "button_close.png", [](Canvas& c) { DrawCloseStrip(c, 40, 3, true); });
  paint(60, 60, "face_smile.png", [](Canvas& c) { DrawFace(c, true); });
  paint(60, 60, "face_cry.png", [](Canvas& c) { DrawFace(c, false); });
  paint(17, 20, "star.png", [](Canvas& c) { c.Fill(Star(8.5f, 10.5f, 7.5f), VGradient(3, 18, Hex(0xFFD766), Hex(0xF5A623))); });
}

// The signed-out panel of the main window (its login button on the caption band and the
// cloud before the registration link) and the arrow that points at the tasks button.
void PaintSignedOutPanelImages(const PaintFn& paint) {
  const ButtonLook warm[4] = {{Hex(0xFFB54A), Hex(0xF28C1E), Hex(0xD9760F)},
                              {Hex(0xFFC56B), Hex(0xF79A33), Hex(0xD9760F)},
                              {Hex(0xE88419), Hex(0xD9760F), Hex(0xB8620A)},
                              {Hex(0xD5D9DE), Hex(0xC3C8CE), Hex(0xAEB4BB)}};
  paint(4 * 200, 39, "picture_bakcup/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 200, warm); });
  paint(16, 16, "picture_bakcup/icon_yun.png", [](Canvas& c) {
    c.Fill(Union(Union(Circle(6, 9, 3.5f), Circle(10, 7, 4.5f)), RoundBox(2.5f, 8.5f, 14.5f, 13.5f, 2.5f)), Hex(0xFEE65F));
  });
  // Four frames of an arrow bobbing up towards the button above it.
  paint(4 * 15, 14, "new_task_arrow.png", [](Canvas& c) {
    const float lift[4] = {0, 1, 2, 1};
    for (int f = 0; f < 4; ++f) {
      const float x = f * 15 + 7.5f, y = 1.5f + lift[f];
      c.Fill(Union(Polygon({{x, y}, {x + 5.5f, y + 6}, {x - 5.5f, y + 6}}), Segment(x, y + 5, x, y + 10.5f, 3)),
             Hex(0xF28C1E), f * 15, 0, (f + 1) * 15);
    }
  });
}

void PaintMoreMainImages(const PaintFn& paint, const ButtonLook* gray) {
  // The main window's title-bar buttons.
  paint(4 * 19, 19, "btn_skin.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kPen, false); });
  paint(4 * 19, 19, "btn_skin_first.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kPen, true); });
  paint(4 * 19, 19, "btn_lottery.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kGift, false); });
  paint(4 * 19, 19, "btn_task.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kList, false); });
  paint(4 * 19, 19, "btn_feedback.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kDoc, false); });
  paint(4 * 19, 19, "btn_task_new.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kList, true); });  // rewards left
  // The sync folders' rows: the add button (60 x 24), a row's buttons (36 x 24).
  paint(4 * 60, 24, "zizudodu/btn_add.png", [gray](Canvas& c) {
    DrawStrip(c, 60, 4, gray);
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kPlus, i * 60 + 30.0f, 12, 8), kGlyphs[i], i * 60, 0, (i + 1) * 60);
  });
  paint(4 * 36, 24, "zizudodu/btn_delete.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kTrash); });
  paint(4 * 36, 24, "zizudodu/btn_openfolder.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kFolder); });
  paint(4 * 36, 24, "zizudodu/btn_setting.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kGear); });
  for (int on = 0; on < 2; ++on)
    paint(4 * 40, 20, on ? "zizudodu/open.png" : "zizudodu/close.png", [=](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        const float ox = i * 40.0f;
        const Rgba track = i == 3 ? kDisabled : (on ? (i == 0 ? kAccent : kAccentDark) : Hex(i == 0 ? 0xC5CDD6 : 0xAEB8C3));
        c.Fill(RoundBox(ox + 2, 2, ox + 38, 18, 8), track, i * 40, 0, (i + 1) * 40);
        const float knob = on ? ox + 29 : ox + 11;
        c.Fill(Circle(knob, 10, 6.5f), Hex(0xFFFFFF), i * 40, 0, (i + 1) * 40);
      }
    });
  // The sync settings' folder list, its line, the state icons, the switched-off cover and
  // the introduction's picture (518 x 172 below its title).
  paint(24, 24, "zizudodu/list_bg.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xDDE3EA), 3); });
  paint(472, 2, "zizudodu/line (2).png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 472, 1, 0), Hex(0xDDE3EA)); c.Fill(RoundBox(0, 1, 472, 2, 0), Hex(0xFFFFFF)); });
  paint(16, 16, "zizudodu/ico_working.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7.5f), Hex(0x2E9E45));
    c.Fill(GlyphShape(Glyph::kRefresh, 8, 8, 5.5f), Hex(0xFFFFFF));
  });
  paint(16, 16, "zizudodu/ico_info.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7.5f), Hex(0xE8A33D));
    c.Fill(Circle(8, 4.8f, 1.2f), Hex(0xFFFFFF));
    c.Fill(RoundBox(7, 6.8f, 9, 12.5f, 0.8f), Hex(0xFFFFFF));
  });
  paint(24, 24, "zizudodu/disable.png", [](Canvas& c) { DrawPanel(c, Hex(0xF7F9FB, 0.94f), Hex(0xF3F6F9, 0.94f), Hex(0xDDE3EA), 3); });
  paint(518, 172, "zizudodu/wizard_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 518, 172, 0), VGradient(0, 172, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    c.Fill(RoundBox(96, 46, 196, 126, 8), Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kFolder, 146, 86, 30), Hex(0xE8B43D));
    c.Fill(RoundBox(322, 46, 422, 126, 8), Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kCloud, 372, 86, 34), kAccent);
    c.Fill(GlyphShape(Glyph::kRefresh, 259, 86, 26), Hex(0x2E9E45));
  });
  paint(16, 16, "zizudodu/ico_folder.png", [](Canvas& c) { DrawGlyph(c, Hex(0xE8B43D), Glyph::kFolder, 0.45f); });
  // The cloud bar strip's state icons (14 x 14) and its network icon at three speeds (16 x 16).
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } barStates[] = {{"zizudodu/wancheng.png", 0x2E9E45, Glyph::kCheck},   {"zizudodu/xiazai.png", 0x2B7CD3, Glyph::kDownload},
                   {"zizudodu/shangchuan.png", 0x2B7CD3, Glyph::kUpload}, {"zizudodu/yichang.png", 0xD9443A, Glyph::kCross},
                   {"zizudodu/zanting.png", 0x8C96A3, Glyph::kClock}};
  for (const auto& s : barStates)
    paint(14, 14, s.name, [s](Canvas& c) {
      c.Fill(Circle(7, 7, 6.5f), Hex(s.colour));
      c.Fill(GlyphShape(s.glyph, 7, 7, 4.2f), Hex(0xFFFFFF));
    });
  for (int bars = 1; bars <= 3; ++bars)
    paint(16, 16, ("zizudodu/wangluo" + std::to_string(bars) + ".png").c_str(), [bars](Canvas& c) {
      for (int i = 0; i < 3; ++i)
        c.Fill(RoundBox(2.5f + i * 4.5f, 11.5f - i * 3.5f, 5.5f + i * 4.5f, 14.5f, 0.8f), i < bars ? kAccent : Hex(0xCBD3DC));
    });
  // The file views' folder picture: the status bar's icon while no row or several rows are
  // selected.
  paint(16, 16, "icon_folder.png", [](Canvas& c) { DrawGlyph(c, Hex(0xE8B43D), Glyph::kFolder, 0.45f); });
  // The cloud folder picker's frame, its up button and the copy box's header.
  paint(24, 24, "DlgCloudDirLocakBkgnd.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), kBorder, 3); });
  paint(4 * 24, 24, "btn_up.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kArrowUp); });
  paint(420, 47, "copy_header.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 420, 47, 0), VGradient(0, 47, Hex(0xF7F9FB), Hex(0xEEF2F6)));
    DrawFileMark(c, 40, 8, 24, Hex(0x9DB6D1));
    for (int d = 0; d < 5; ++d) c.Fill(Circle(110 + d * 40.0f, 23.5f, 3), Hex(0x2F80D1, 0.25f + d * 0.15f));
    DrawFileMark(c, 340, 8, 24, Hex(0x5AA2E6));
  });
  // The upload tile of the hidden pictures, the file prompts' picture and the icon frames.
  paint(3 * 48, 48, "btn_upload_48.png", [](Canvas& c) { DrawUploadTile(c, 48); });
  paint(48, 48, "file_pic.png", [](Canvas& c) { DrawFileMark(c, 10, 4, 28, Hex(0x5AA2E6)); });
  for (int n : {48, 96, 256})
    paint(n, n, ("bg_icon_shadow_" + std::to_string(n) + ".png").c_str(), [=](Canvas& c) {
      const float m = std::max(2.0f, n / 32.0f);
      const auto box = RoundBox(m, m, n - m, n - m, m);
      c.Shadow(box, 0.22f, m * 0.6f);
      c.Fill(box, Hex(0xFFFFFF));
      c.Fill(Ring(box, 1), Hex(0xDDE3EA));
    });
  // The pictures tree's camera node and the menus' icons.
  paint(16, 16, "icon_photo.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kPicture); });
  paint(16, 16, "icon_down_to_cache.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kDownload, 0.4f); });
  paint(4 * 16, 16, "share_link.png", [](Canvas& c) { DrawGlyphStrip(c, 16, [](float, float cx, float cy) { return GlyphShape(Glyph::kShare, cx, cy, 6); }); });
  // The web collection's view button icon, as the bar's open and play icons.
  paint(4 * 24, 24, "share_link/btn_ic_view.png", [](Canvas& c) { DrawGlyphStrip(c, 24, [](float, float cx, float cy) { return GlyphShape(Glyph::kEye, cx, cy, 7); }); });
  // My shares' row menu: view, cancel and copy the link.
  paint(16, 16, "share_link/btn_ic_view_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kEye, 0.4f); });
  paint(16, 16, "share_link/btn_ic_cancel_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kCross, 0.4f); });
  paint(16, 16, "share_link/btn_ic_copy_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kCopy, 0.4f); });
  paint(3 * 16, 16, "close.png", [](Canvas& c) { DrawCloseStrip(c, 16, 3, false); });
  // The albums: their menu, the row overlay, the picker's cell overlays and the tree.
  paint(32, 32, "bg_menu.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 31.5f, 31.5f, 2);
    c.Fill(box, Hex(0xFFFFFF));
    c.Fill(Ring(box, 1), Hex(0xA8B4C0));
  });
  paint(60, 3, "menu_separator.png", [](Canvas& c) { c.Fill(RoundBox(4, 1, 56, 2, 0), Hex(0xDDE3EA)); });
  // The albums' row overlay: the photo cells' eight states, stretched round an album's cover.
  paint(8 * 40, 40, "instagram/album_choose.png", [](Canvas& c) { DrawPhotoOverlays(c, 40); });
  // The add-photo picker's overlay: the row frames with the multi-select check box.
  paint(8 * 16, 16, "instagram/photo_overlay_small.png", [](Canvas& c) {
    DrawPhotoOverlays(c, 16);
    DrawCheckMarks(c, 16, 11.0f, 5.5f, 4.0f);  // clear of the left and bottom edges the frames stretch
  });
  paint(16, 16, "instagram/tree_ic_ablum.png", [](Canvas& c) { DrawGlyphPlate(c, 0x2F80D1, Glyph::kPicture); });
  paint(16, 16, "instagram/tree_ic_hot.png", [](Canvas& c) { DrawGlyphPlate(c, 0xE8603C, Glyph::kFlame); });
  paint(16, 16, "instagram/tree_ic_share.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kPeople); });
  // The picture lists' shared mark (state icon 6), in a picture's corner.
  paint(24, 24, "icon_share_256.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kShare); });
  paint(16, 16, "instagram/tree_ic_instagram.png", [](Canvas& c) { DrawGlyphPlate(c, 0x7A5CC7, Glyph::kHeart); });
  paint(3 * 40, 28, "instagram/tree_select.png", [](Canvas& c) { DrawRowFrames(c, 40, 3); });
}

// A paint function that writes each image as a PNG under `out`; `ok` turns false when
// one cannot be written.
PaintFn Painter(const fs::path& out, bool& ok) {
  return [out, &ok](int w, int h, const char* name, const std::function<void(Canvas&)>& draw) {
    Canvas c(w, h);
    draw(c);
    if (!c.WritePng(out / name)) {
      std::fprintf(stderr, "skinart: cannot write %s\n", (out / name).c_str());
      ok = false;
    }
  };
}

// The themes beside the default skin (indexes 1 to 5 of the skin chooser): each repaints the
// main window's caption, the dialog frames and its preview in its own colours; everything
// else comes from the default package.
struct ThemeColours {
  uint32_t light, accent, edge;
};
constexpr ThemeColours kThemes[] = {
    {0x6CC07A, 0x3FA34D, 0x2F7D3A},  // 1 green
    {0xF3A35B, 0xE67E22, 0xB8621A},  // 2 orange
    {0xAE86DC, 0x8E5BC8, 0x6C4599},  // 3 purple
    {0xE87C95, 0xD9486A, 0xA83651},  // 4 rose
    {0x737E8A, 0x46505C, 0x333A43},  // 5 graphite
};

int PaintThemeImages(int theme, const fs::path& out) {
  if (theme < 1 || theme > static_cast<int>(sizeof(kThemes) / sizeof(kThemes[0]))) {
    std::fprintf(stderr, "skinart: no theme %d\n", theme);
    return 2;
  }
  const ThemeColours& t = kThemes[theme - 1];
  const Rgba light = Hex(t.light), accent = Hex(t.accent);
  bool ok = true;
  const PaintFn paint = Painter(out, ok);
  paint(120, 80, "thumbnail.png", [&](Canvas& c) { DrawThemeThumbnail(c, light, accent); });
  PaintCaptionBand(paint, light, accent, Hex(t.edge, 0.9f));
  paint(80, 180, "bg_common_frame.png", [&](Canvas& c) { DrawDialogFrame(c, 35, light, accent); });
  paint(80, 120, "bg_messagebox_frame.png", [&](Canvas& c) { DrawDialogFrame(c, 35, light, accent); });
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--intro") return PaintIntroImages(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--theme") return PaintThemeImages(std::atoi(argv[2]), argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--icon") {
    // The program's icon alone, SIZE pixels square: the picture its links and windows show.
    const int side = std::atoi(argv[2]);
    if (side < 16 || side > 512) return 2;
    Canvas c(side, side);
    DrawAppIcon(c);
    return c.WritePng(argv[3]) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: skinart OUTPUT_FOLDER | --theme N OUTPUT_FOLDER | --intro OUTPUT_FOLDER | --icon SIZE FILE\n");
    return 2;
  }
  const fs::path out = argv[1];
  bool ok = true;
  // Draws one image of w x h pixels and writes it under its name.
  const PaintFn paint = Painter(out, ok);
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
  // The net-disk view's search box: the magnifier, and the cross while a text stands in it.
  paint(4 * 24, 24, "edit_common_searchicon.png", [](Canvas& c) { DrawSearchButton(c, 24); });
  paint(4 * 24, 24, "edit_common_clearicon.png", [](Canvas& c) { DrawClearButton(c, 24); });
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
  // The common dialogs: frames, shadow, buttons, icons and the toast's panel.
  paint(80, 120, "bg_messagebox_frame.png", [](Canvas& c) { DrawDialogFrame(c, 35, kAccentLight, kAccent); });
  paint(80, 120, "bg_messagebox_frame2.png", [](Canvas& c) { DrawDialogFrame(c, 35, Hex(0x6F8AA6), Hex(0x4D6987)); });
  paint(80, 120, "bg_messagebox_frame3.png", [](Canvas& c) { DrawDialogFrame(c, 0, kAccent, kAccent); });
  paint(80, 180, "bg_common_frame.png", [](Canvas& c) { DrawDialogFrame(c, 35, kAccentLight, kAccent); });
  paint(40, 40, "bg_main_shadow.png", DrawDropShadow);
  paint(4 * 80, 24, "btn_common_button1.png", [&](Canvas& c) { DrawButtonStrip(c, 80, gray); });
  paint(4 * 80, 24, "btn_common_button2.png", [&](Canvas& c) { DrawButtonStrip(c, 80, blue); });
  paint(4 * 19, 19, "btn_close.png", [](Canvas& c) { DrawCaptionButton(c, 19, true); });
  paint(4 * 19, 19, "btn_min.png", [](Canvas& c) { DrawCaptionButton(c, 19, false); });
  paint(4 * 12, 12, "sec_upload/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 12.0f, s = 3.5f;
      const Rgba glyph = i == 0 ? Hex(0x8C9AAB) : (i == 3 ? kDisabled : Hex(0xD64545));
      c.Fill(Union(Segment(ox + 6 - s, 6 - s, ox + 6 + s, 6 + s, 1.5f), Segment(ox + 6 - s, 6 + s, ox + 6 + s, 6 - s, 1.5f)),
             glyph, i * 12, 0, (i + 1) * 12);
    }
  });
  paint(16, 16, "icon_common_icon.png", DrawAppIcon);
  paint(50, 50, "Tavelo.png", DrawAppIcon);
  paint(50, 50, "update_sts_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  // The manual update check: its up-to-date icon and the frames of its waiting sign.
  paint(50, 50, "update_sts_ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(10 * 48, 48, "waiting2.png", [](Canvas& c) { DrawSpinner(c, 48, 10); });
  paint(60, 60, "prize/bg_space_tip.png", DrawTipPanel);
  paint(10 * 40, 40, "waiting.png", [](Canvas& c) { DrawSpinner(c, 40, 10); });
  paint(12 * 36, 36, "player/loading.png", [](Canvas& c) { DrawSpinner(c, 36); });
  paint(60, 60, "player/bg_waiting.png", DrawTipPanel);
  paint(60, 30, "checkbox.png", [](Canvas& c) { DrawMarks(c, false); });
  paint(60, 30, "radiobox.png", [](Canvas& c) { DrawMarks(c, true); });
  paint(4 * 16, 16, "combo_box.png", [](Canvas& c) { DrawDropArrow(c, 16); });
  // The new-folder dialog: the edit's background (normal, hot, focused, disabled) and the
  // warning shown to group members.
  paint(4 * 24, 24, "edit_common.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  paint(24, 24, "PhoneInstaller/MsgIcon/msg_icon_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  // The open-file box: the bar's track and fill, and the percent bubble above it.
  paint(2 * 60, 18, "prg_copy.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(33, 19, "progress_tip.png", [](Canvas& c) {
    c.Fill(Union(RoundBox(0.5f, 0.5f, 32.5f, 14.5f, 3),
                 [](float x, float y) { return std::max(std::abs(x - 16.5f) - (19 - y) * 0.9f, 14 - y); }),
           Hex(0xEEF5FD));
  });
  // The desktop-shortcut bar.
  paint(24, 24, "shortcut/bg_tip.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2), VGradient(0, 24, Hex(0xFFF8E1), Hex(0xFDEFC3)));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2), 1), Hex(0xE8C76A));
  });
  paint(4 * 20, 20, "shortcut/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 20.0f, s = 4.5f;
      c.Fill(Union(Segment(ox + 10 - s, 10 - s, ox + 10 + s, 10 + s, 1.6f), Segment(ox + 10 - s, 10 + s, ox + 10 + s, 10 - s, 1.6f)),
             i == 0 ? Hex(0x9A8A5A) : (i == 3 ? kDisabled : Hex(0xC0392B)), i * 20, 0, (i + 1) * 20);
    }
  });
  paint(4 * 70, 25, "shortcut/btn_yes.png", [&](Canvas& c) { DrawButtonStrip(c, 70, blue); });
  paint(4 * 70, 25, "shortcut/btn_no.png", [&](Canvas& c) { DrawButtonStrip(c, 70, gray); });
  // The about box's pictures and the placeholder view's panel.
  paint(200, 48, "login_about_title.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 4.5f, 40.5f, 44.5f, 8), VGradient(4, 44, kAccentLight, kAccent));
    const auto cloud = Union(Union(Circle(15, 27, 6), Circle(23, 22, 8)), RoundBox(9, 26, 32, 33, 3));
    c.Fill(cloud, Hex(0xFFFFFF));
    for (int i = 0; i < 4; ++i)  // a bar of the product's colours standing in for its name
      c.Fill(RoundBox(52.5f + i * 36, 16.5f, 84.5f + i * 36, 31.5f, 3), Hex(i % 2 ? 0x5AA2E6 : 0x2F80D1, 0.85f));
  });
  paint(96, 96, "login_about_icon.png", DrawAppIcon);
  paint(24, 24, "bg_share_left_pane.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), Hex(0xF7F9FB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), 1), Hex(0xDDE3EA));
  });
  // The transfer list: panels, tabs, progress, status icons and row buttons.
  paint(24, 24, "bg_common_tab.png", DrawGroupFrame);
  paint(4 * 120, 26, "btn_common_tab.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  paint(2 * 60, 18, "prg_detail_all.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(6 * 52, 51, "status_icon_syncing.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 6); });
  paint(52, 51, "status_icon_ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(52, 51, "status_icon_pause.png", [](Canvas& c) { DrawStatusIcon(c, Status::kPause, 1); });
  paint(52, 51, "status_icon_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(16, 16, "icon_sync_done.png", DrawDoneMark);
  paint(4 * 17, 6 * 18, "list_scroll_v.png", [](Canvas& c) { DrawListScrollBar(c, 17, 18); });
  paint(8 * 24, 24, "prize/trans_prior.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPrior); });
  paint(8 * 24, 24, "prize/trans_pause.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPause); });
  paint(8 * 24, 24, "prize/trans_cancel.png", [](Canvas& c) { DrawRowButton(c, RowButton::kCancel); });
  PaintPictureListAndHistoryImages(paint);
  PaintMainWindowImages(paint);
  PaintShareLinkImages(paint, blue);
  PaintExtraToolImages(paint);
  PaintPageTurnImages(paint);
  PaintAutoBackupImages(paint);
  PaintSafeBoxImages(paint);
  PaintNewGroupImages(paint, blue);
  PaintPictureViewerImages(paint);
  PaintPlayerImages(paint);
  PaintAlbumViewImages(paint);
  PaintFloatingWindowImages(paint);
  PaintChooserPropertyAndTipImages(paint);
  // The picture backup window, its lists and prompts.
  PaintPictureBackupImages(paint);
  // The reward windows, the user guide, the share groups and the address bar, the phone
  // and photo import windows, the extra functions and the lottery, and the rest of the
  // main window's and dialogs' pictures.
  PaintRewardImages(paint);
  PaintGuideImages(paint, blue);
  PaintNetDiskViewImages(paint, blue);
  PaintGroupAndBarImages(paint, blue, gray);
  PaintDeviceImages(paint, blue, gray);
  PaintFunctionAndLotteryImages(paint, blue);
  PaintMoreMainImages(paint, gray);
  PaintSignedOutPanelImages(paint);
  return ok ? 0 : 1;
}
