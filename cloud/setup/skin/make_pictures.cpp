// Draws the installer's pictures and writes them as PNG files named by their resource
// identifiers ("201.png" ...), and turns the licence text (UTF-8) into its resource
// (UTF-16LE after a byte-order mark, closed by a NUL). The build runs it once; the
// program carries the files as resources.
//
//   make_pictures <output folder> <licence.txt>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "win/gdiplus.h"
#include "win/text.h"

namespace {

// Channels run from 0 to 255 in the order a, r, g, b. Pack shifts them without a mask, so a value
// outside that range would spill into its neighbour.
struct Argb {
  int a, r, g, b;
};

// A picture of straight (not premultiplied) ARGB pixels with shapes sampled 4 x 4 per
// pixel, so that round edges blend.
class Canvas {
 public:
  // Every pixel starts as 0, which is fully transparent, so whatever no shape touches stays
  // see-through in the saved file.
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0) {}
  int W() const { return w_; }
  int H() const { return h_; }

  // Tests 16 points per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on both axes, and blends
  // the colour by the share that lies inside: 4 hits give a coverage of 4 / 16 = 0.25. The loops
  // run over the canvas, not the shape, so a shape may reach past the edges and is clipped there.
  void Shape(const std::function<bool(double x, double y)>& inside, Argb c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        if (hits) Over(x, y, c, hits / 16.0);
      }
  }
  // The far edges are excluded, so two rectangles that touch never claim the same sample point.
  void Rect(double x, double y, double w, double h, Argb c) {
    Shape([=](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; }, c);
  }
  void RoundRect(double x, double y, double w, double h, double r, Argb c) {
    Shape([=](double px, double py) {
      if (px < x || px >= x + w || py < y || py >= y + h) return false;
      // (cx, cy) is the nearest point of the rectangle shrunk by r on all sides, so the distance
      // test rounds the corners and leaves the straight edges alone. The radius may be at most
      // half the shorter side, because std::clamp needs its lower bound not to exceed its upper
      // one.
      const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
      return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    }, c);
  }
  void Ellipse(double cx, double cy, double rx, double ry, Argb c) {
    Shape([=](double px, double py) { return std::pow((px - cx) / rx, 2) + std::pow((py - cy) / ry, 2) <= 1; }, c);
  }
  // A stroke from (x0, y0) to (x1, y1) of the given width with round ends.
  void Line(double x0, double y0, double x1, double y1, double width, Argb c) {
    Shape([=](double px, double py) {
      const double dx = x1 - x0, dy = y1 - y0;
      // t is the sample's projection onto the stroke, 0 at the start and 1 at the end. Clamping it
      // measures samples beyond an end from that end point, which makes the round ends. The two
      // ends must differ, since the squared length is the divisor.
      const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
      // Compares squares to spare a root: a width of 2 accepts distances up to 1.
      return ex * ex + ey * ey <= width * width / 4;
    }, c);
  }
  // Fills rows y0 to y1 - 1 across the full width. The rows must lie inside the canvas, as Over
  // does no range check.
  void VerticalGradient(int y0, int y1, Argb top, Argb bottom) {
    for (int y = y0; y < y1; ++y) {
      // Dividing by the row count less one makes the last row exactly the bottom colour: for rows
      // 0 to 271 the last t is 271 / 271 = 1. A single row takes the top colour.
      const double t = (y1 - y0) > 1 ? double(y - y0) / (y1 - y0 - 1) : 0;
      const Argb c{255, int(top.r + (bottom.r - top.r) * t), int(top.g + (bottom.g - top.g) * t),
                   int(top.b + (bottom.b - top.b) * t)};
      for (int x = 0; x < w_; ++x) Over(x, y, c, 1);
    }
  }
  // Replaces the pixel, alpha included, where the shapes blend over it.
  void Set(int x, int y, Argb c) { px_[Index(x, y)] = Pack(c); }
  // Copies another canvas in at (x, y).
  void Put(const Canvas& other, int x0, int y0) {
    // Pixels are copied with their alpha, not blended. Those past the right or bottom edge are
    // dropped; the offsets must not be negative.
    for (int y = 0; y < other.h_; ++y)
      for (int x = 0; x < other.w_; ++x)
        if (x0 + x < w_ && y0 + y < h_) px_[Index(x0 + x, y0 + y)] = other.px_[other.Index(x, y)];
  }

  bool Save(const std::string& file) const {
    // The bitmap works directly on the memory it is given and wants it writable, while this method
    // is const, hence the copy. It is declared before the bitmap so that it outlives it.
    std::vector<std::uint32_t> copy = px_;
    Gdiplus::Bitmap bitmap(w_, h_, w_ * 4, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<BYTE*>(copy.data()));
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The size is in bytes and covers the strings the codec entries point to as well, so it is
    // larger than count entries and the buffer must stay alive while MimeType is read.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i)
      if (std::wstring(encoders[i].MimeType) == L"image/png")
        return bitmap.Save(win::Utf8ToWide(file).c_str(), &encoders[i].Clsid) == Gdiplus::Ok;
    return false;
  }

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  // Alpha goes into the top byte and blue into the lowest, the layout PixelFormat32bppARGB
  // expects.
  static std::uint32_t Pack(Argb c) {
    return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | std::uint32_t(c.b);
  }
  // Source-over of colour c with coverage k.
  void Over(int x, int y, Argb c, double k) {
    std::uint32_t& d = px_[Index(x, y)];
    // The stored colours are not premultiplied, so each is weighted by its alpha and divided by
    // the resulting alpha. White at coverage 0.5 over an empty pixel gives alpha 128 and channels
    // 255 * 0.5 / 0.5 = 255, so edges do not darken towards the black of empty pixels.
    const double sa = c.a / 255.0 * k, da = (d >> 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    // Both colours are fully transparent here, and the division below would be by zero.
    if (oa <= 0) return;
    auto mix = [&](int s, int dc) { return int(std::lround((s * sa + dc * da * (1 - sa)) / oa)); };
    d = Pack({int(std::lround(oa * 255)), mix(c.r, (d >> 16) & 255), mix(c.g, (d >> 8) & 255), mix(c.b, d & 255)});
  }

  int w_, h_;
  std::vector<std::uint32_t> px_;
};

const Argb kBannerTop{255, 30, 116, 222};
const Argb kBannerBottom{255, 62, 160, 246};
const Argb kWhite{255, 255, 255, 255};

// Banner colour at a row of the background (the close buttons sit on it).
Argb BannerAt(int y) {
  // The same ramp as the 272-row gradient in Background, whose last row is 271. The two have to
  // change together, or the close buttons stand out from the banner.
  const double t = y / 271.0;
  return {255, int(kBannerTop.r + (kBannerBottom.r - kBannerTop.r) * t),
          int(kBannerTop.g + (kBannerBottom.g - kBannerTop.g) * t),
          int(kBannerTop.b + (kBannerBottom.b - kBannerTop.b) * t)};
}

Canvas Background() {
  Canvas c(607, 346);
  c.Rect(0, 0, 607, 346, kWhite);
  c.VerticalGradient(0, 272, kBannerTop, kBannerBottom);
  // A cloud of three circles on a rounded base, and a soft horizon.
  const Argb cloud{235, 255, 255, 255};
  // The radius is half the height of 56, so both ends are half circles.
  c.RoundRect(223, 122, 160, 56, 28, cloud);
  c.Ellipse(268, 118, 38, 36, cloud);
  c.Ellipse(325, 104, 48, 48, cloud);
  c.Ellipse(364, 130, 28, 26, cloud);
  c.Ellipse(120, 300, 260, 50, {40, 255, 255, 255});
  c.Ellipse(520, 290, 220, 40, {30, 255, 255, 255});
  // Covers everything from row 272 down. The two wide ellipses above reach to rows 350 and 330, so
  // this cuts them and leaves their tops, from row 250, in the banner.
  c.Rect(0, 272, 607, 74, kWhite);
  return c;
}

// Four faces side by side: normal, hover, pressed, disabled.
Canvas Strip(int w, int h, const std::function<void(Canvas&, int state)>& face) {
  Canvas strip(w * 4, h);
  for (int state = 0; state < 4; ++state) {
    // Each face gets a canvas of its own, so a shape that reaches past its edge is clipped and
    // cannot run into the neighbouring face.
    Canvas one(w, h);
    face(one, state);
    strip.Put(one, state * w, 0);
  }
  return strip;
}

Canvas MainButton() {
  // Indexed by the state number that Strip passes, so the order of the colours must follow its
  // order of faces.
  const Argb faces[] = {{255, 255, 143, 0}, {255, 255, 166, 45}, {255, 230, 120, 0}, {255, 190, 196, 204}};
  return Strip(175, 43, [&](Canvas& c, int s) { c.RoundRect(0, 0, 175, 43, 5, faces[s]); });
}

Canvas Arrows(bool down) {
  const Argb colours[] = {{255, 120, 120, 120}, {255, 58, 146, 242}, {255, 30, 100, 190}, {255, 200, 200, 200}};
  return Strip(23, 16, [&](Canvas& c, int s) {
    if (down) {
      // The two strokes meet at x 11.5, the middle of the 23-pixel face, and their round ends
      // close the tip.
      c.Line(7, 6, 11.5, 10.5, 2, colours[s]);
      c.Line(11.5, 10.5, 16, 6, 2, colours[s]);
    } else {
      c.Line(7, 10, 11.5, 5.5, 2, colours[s]);
      c.Line(11.5, 5.5, 16, 10, 2, colours[s]);
    }
  });
}

// Opaque close buttons over the banner's colour at the rows where they sit (y 6 to 32).
Canvas CloseButtons() {
  return Strip(26, 26, [](Canvas& c, int s) {
    // Laying down opaque banner pixels first keeps the button opaque: the highlights with alpha 60
    // below are mixed into them.
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 26; ++x) c.Set(x, y, BannerAt(6 + y));
    if (s == 1) c.RoundRect(1, 1, 24, 24, 3, {60, 255, 255, 255});
    if (s == 2) c.RoundRect(1, 1, 24, 24, 3, {60, 0, 0, 0});
    const Argb cross = s == 3 ? Argb{255, 170, 190, 215} : kWhite;
    c.Line(8.5, 8.5, 17.5, 17.5, 2, cross);
    c.Line(17.5, 8.5, 8.5, 17.5, 2, cross);
  });
}

Canvas FolderButtons() {
  const Argb fill[] = {{255, 246, 246, 246}, {255, 232, 242, 254}, {255, 210, 228, 250}, {255, 240, 240, 240}};
  const Argb folder[] = {{255, 242, 180, 50}, {255, 250, 190, 60}, {255, 225, 165, 40}, {255, 200, 200, 200}};
  return Strip(38, 26, [&](Canvas& c, int s) {
    // A grey shape with a smaller one inset by a pixel on top leaves a one-pixel border. EditFrame
    // does the same.
    c.RoundRect(0, 0, 38, 26, 3, {255, 200, 200, 200});
    c.RoundRect(1, 1, 36, 24, 2, fill[s]);
    c.RoundRect(11, 7, 7, 4, 1, folder[s]);
    c.RoundRect(11, 9, 16, 11, 1, folder[s]);
  });
}

Canvas EditFrame(bool enabled) {
  Canvas c(372, 27);
  c.RoundRect(0, 0, 372, 27, 3, enabled ? Argb{255, 190, 198, 208} : Argb{255, 215, 215, 215});
  c.RoundRect(1, 1, 370, 25, 2, enabled ? Argb{255, 244, 244, 244} : Argb{255, 236, 236, 236});
  return c;
}

Canvas ProgressTrack() {
  Canvas c(474, 4);
  c.RoundRect(0, 0, 474, 4, 2, {255, 222, 226, 232});
  return c;
}

// The fill: a 3-pixel left end, one middle column and a 3-pixel right end.
Canvas ProgressFill() {
  Canvas c(7, 4);
  // A radius of 2 on 4 rows makes half-circle ends that stay within columns 0 to 1 and 5 to 6,
  // clear of the middle column.
  c.RoundRect(0, 0, 7, 4, 2, {255, 40, 140, 240});
  for (int y = 0; y < 4; ++y) c.Set(3, y, {255, 40, 140, 240});
  return c;
}

Canvas Separator() {
  Canvas c(607, 2);
  c.Rect(0, 0, 607, 1, {255, 226, 226, 226});
  c.Rect(0, 1, 607, 1, kWhite);
  return c;
}

// Black with alpha up to 77 around a transparent hole from x 27 to 92 and y 11 to 106.
Canvas Shadow() {
  Canvas c(120, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 120; ++x) {
      const int inX = x >= 27 && x <= 92, inY = y >= 11 && y <= 106;
      if (inX && inY) continue;
      // The margins differ (27 pixels left and right, 11 above, 43 below), so the vertical
      // distances are scaled to 27 too. At each outer edge d is then at least 1 and the alpha 0.
      const double dx = x < 27 ? 27 - x : (x > 92 ? x - 92 : 0);
      const double dy = y < 11 ? (11 - y) * 27.0 / 11 : (y > 106 ? (y - 106) * 27.0 / 43 : 0);
      const double d = std::sqrt(dx * dx + dy * dy) / 27.0;
      // Falls off with the square of the distance: 7 pixels left of the hole gives 77 * (20 /
      // 27)^2, or 42. In the corners d exceeds 1 and the maximum holds the result at 0.
      const int a = static_cast<int>(std::lround(77 * std::pow(std::max(0.0, 1 - d), 2)));
      c.Set(x, y, {a, 0, 0, 0});
    }
  return c;
}

// The input is opened first, so an unreadable licence leaves an existing output file as it was.
bool WriteLicence(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.put(char(0xFF)).put(char(0xFE));
  out << win::WideToUtf16Le(win::Utf8ToWide(text));
  out.put(0).put(0);
  // A stream stays failed after its first error, so this one test also covers the open and the
  // writes before it.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures <output folder> <licence.txt>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The numbers must match the picture identifiers in skin.h. All pictures are drawn before the
  // first is written.
  const std::pair<int, Canvas> pictures[] = {
      {201, ProgressFill()}, {202, Background()},     {204, MainButton()},    {205, Arrows(true)},
      {206, Arrows(false)},  {207, CloseButtons()},   {208, ProgressTrack()}, {211, EditFrame(true)},
      {212, EditFrame(false)}, {213, FolderButtons()}, {216, Separator()},    {222, Shadow()},
  };
  // Stops at the first file that cannot be written, leaving the earlier ones. The output folder
  // must exist already.
  for (const auto& [id, canvas] : pictures)
    if (!canvas.Save(folder + "/" + std::to_string(id) + ".png")) {
      std::fprintf(stderr, "make_pictures: cannot write %d.png\n", id);
      return 1;
    }
  if (!WriteLicence(argv[2], folder + "/licence.bin")) {
    std::fprintf(stderr, "make_pictures: cannot write the licence\n");
    return 1;
  }
  return 0;
}
