// shell_art OUT.cpp skybar|skyshell: draws the pictures of one of the file manager's
// modules and writes them as a source file of 32-bit ARGB pixel tables that the module
// carries as its resources. skybar: the top bar's background, avatar frame and status icon,
// the menu's bitmaps and icons; skyshell: its menu's three bitmaps at both sizes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Image {
  int id, width, height;
  bool alpha;
  std::vector<uint32_t> argb;
  Image(int i, int w, int h, bool a, uint32_t fill) : id(i), width(w), height(h), alpha(a), argb(w * h, fill) {}
  // Blends a colour over a pixel with coverage 0..1.
  void Blend(int x, int y, uint32_t rgb, double cover) {
    if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0) return;
    uint32_t& p = argb[y * width + x];
    const double a0 = ((p >> 24) & 0xFF) / 255.0, a1 = std::min(1.0, cover);
    const double a = a1 + a0 * (1 - a1);
    auto mix = [&](int shift) {
      const double c0 = (p >> shift) & 0xFF, c1 = (rgb >> shift) & 0xFF;
      return a > 0 ? static_cast<uint32_t>(std::lround((c1 * a1 + c0 * a0 * (1 - a1)) / a)) : 0u;
    };
    p = static_cast<uint32_t>(std::lround(a * 255)) << 24 | mix(16) << 16 | mix(8) << 8 | mix(0);
  }
  // Fills the shape given by `inside` with 4x4 supersampling.
  void Shape(uint32_t rgb, const std::function<bool(double, double)>& inside) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        Blend(x, y, rgb, hits / 16.0);
      }
  }
};

bool InCircle(double x, double y, double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool InRect(double x, double y, double l, double t, double r, double b) { return x >= l && x < r && y >= t && y < b; }
bool InRound(double x, double y, double l, double t, double r, double b, double rad) {
  if (!InRect(x, y, l, t, r, b)) return false;
  const double cx = std::clamp(x, l + rad, r - rad), cy = std::clamp(y, t + rad, b - rad);
  return InCircle(x, y, cx, cy, rad);
}
uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// A cloud of three lobes on a flat base inside a square of size s.
bool InCloud(double x, double y, double s) {
  return InCircle(x, y, s * 0.36, s * 0.56, s * 0.22) || InCircle(x, y, s * 0.58, s * 0.44, s * 0.26) ||
         InCircle(x, y, s * 0.78, s * 0.62, s * 0.17) || InRect(x, y, s * 0.2, s * 0.6, s * 0.84, s * 0.79);
}

Image Background() {
  Image img(204, 482, 39, false, 0);
  for (int y = 0; y < 39; ++y) {
    const double t = y / 38.0;
    const uint32_t row = Rgb(static_cast<int>(252 - 14 * t), static_cast<int>(253 - 11 * t), static_cast<int>(255 - 7 * t));
    for (int x = 0; x < 482; ++x) img.argb[y * 482 + x] = row;
  }
  // The left part stays unstretched: a light panel behind the avatar and name.
  img.Shape(Rgb(226, 236, 250), [](double x, double y) { return InRect(x, y, 0, 0, 158, 38); });
  img.Shape(Rgb(21, 104, 248), [](double x, double y) { return InRect(x, y, 0, 0, 3, 38); });
  img.Shape(Rgb(206, 214, 228), [](double x, double y) { return InRect(x, y, 158, 6, 159, 33); });
  img.Shape(Rgb(200, 208, 222), [](double x, double y) { return InRect(x, y, 0, 38, 482, 39); });
  return img;
}

Image AvatarFrame() {
  Image img(206, 28, 28, false, Rgb(226, 236, 250));
  img.Shape(Rgb(190, 200, 216), [](double x, double y) { return InRound(x, y, 0, 0, 28, 28, 4); });
  img.Shape(Rgb(244, 246, 250), [](double x, double y) { return InRound(x, y, 1, 1, 27, 27, 3); });
  img.Shape(Rgb(170, 182, 204), [](double x, double y) {
    return InCircle(x, y, 14, 10.5, 5) || (InCircle(x, y, 14, 27, 10) && y < 26);
  });
  return img;
}

Image StatusIcon() {
  Image img(231, 14, 14, true, 0);
  img.Shape(Rgb(245, 150, 40), [](double x, double y) { return InCircle(x, y, 7, 7, 6.6); });
  img.Shape(Rgb(255, 255, 255), [](double x, double y) { return InRound(x, y, 6, 2.8, 8, 8.6, 1) || InCircle(x, y, 7, 10.6, 1.1); });
  return img;
}

Image Cloud(int id, int s, bool arrow, bool alpha, uint32_t ground = Rgb(255, 0, 255)) {
  Image img(id, s, s, alpha, alpha ? 0 : ground);
  img.Shape(Rgb(21, 104, 248), [s](double x, double y) { return InCloud(x, y, s); });
  if (arrow)
    img.Shape(Rgb(255, 255, 255), [s](double x, double y) {
      const double cx = s * 0.55, top = s * 0.36, mid = s * 0.52;
      const bool head = y >= top && y < mid && std::fabs(x - cx) <= (y - top) * 0.9;
      return head || InRect(x, y, cx - s * 0.07, mid, cx + s * 0.07, s * 0.74);
    });
  return img;
}

// The share mark; with alpha on a clear ground, else on `ground`.
Image Share(int id, int s, bool alpha = true, uint32_t ground = 0) {
  Image img(id, s, s, alpha, alpha ? 0 : ground);
  const double r = s * 0.16;
  const double ax = s * 0.24, ay = s * 0.5, bx = s * 0.74, by = s * 0.22, cx = s * 0.74, cy = s * 0.78;
  auto line = [](double x, double y, double x0, double y0, double x1, double y1, double w) {
    const double dx = x1 - x0, dy = y1 - y0, t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w;
  };
  img.Shape(Rgb(40, 160, 90), [&](double x, double y) {
    return InCircle(x, y, ax, ay, r) || InCircle(x, y, bx, by, r) || InCircle(x, y, cx, cy, r) ||
           line(x, y, ax, ay, bx, by, s * 0.06) || line(x, y, ax, ay, cx, cy, s * 0.06);
  });
  return img;
}

Image UploadFirst(int id, int s) {
  Image img(id, s, s, true, 0);
  img.Shape(Rgb(245, 150, 40), [s](double x, double y) {
    const double cx = s / 2.0, top = s * 0.1, mid = s * 0.5;
    const bool head = y >= top && y < mid && std::fabs(x - cx) <= (y - top) * 1.0;
    return head || InRect(x, y, cx - s * 0.13, mid, cx + s * 0.13, s * 0.8) || InRect(x, y, s * 0.15, s * 0.84, s * 0.85, s * 0.95);
  });
  return img;
}

// Where the tables of a set go: the header declaring them, the namespace and the names.
struct Set {
  std::string name, header, space, table, count;
  std::vector<Image> images;
};

std::vector<Set> Sets() {
  // skyshell's bitmaps are plain 24-bit pictures on the menu's white.
  const uint32_t white = Rgb(255, 255, 255);
  return {{"skybar", "bar/resources.h", "bar", "kArtImages", "kArtImageCount",
           {Background(), AvatarFrame(), StatusIcon(), Cloud(208, 16, false, false), Cloud(212, 16, true, false),
            Cloud(215, 13, false, false), Share(223, 16), Share(228, 13), UploadFirst(224, 16), UploadFirst(225, 13)}},
          {"skyshell", "shell/context_menu.h", "shell", "kMenuArt", "kMenuArtCount",
           {Cloud(201, 16, false, false, white), Cloud(202, 13, false, false, white), Cloud(205, 16, true, false, white),
            Cloud(204, 13, true, false, white), Share(206, 16, false, white), Share(207, 13, false, white)}}};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Set> sets = Sets();
  const Set* set = nullptr;
  for (const Set& s : sets)
    if (argc == 3 && argv[2] == s.name) set = &s;
  if (set == nullptr) {
    std::fprintf(stderr, "usage: shell_art OUT.cpp skybar|skyshell\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 2;
  std::fprintf(out, "// Drawn by shell_art at build time.\n#include \"%s\"\n\nnamespace %s {\nnamespace {\n",
               set->header.c_str(), set->space.c_str());
  for (const Image& img : set->images) {
    std::fprintf(out, "const uint32_t kPixels%d[] = {", img.id);
    for (size_t i = 0; i < img.argb.size(); ++i) std::fprintf(out, "%s0x%08X,", i % 12 ? "" : "\n", img.argb[i]);
    std::fprintf(out, "};\n");
  }
  std::fprintf(out, "}  // namespace\n\nconst shell::ArtImage %s[] = {\n", set->table.c_str());
  for (const Image& img : set->images)
    std::fprintf(out, "    {%d, %d, %d, %s, kPixels%d},\n", img.id, img.width, img.height, img.alpha ? "true" : "false", img.id);
  std::fprintf(out, "};\nconst size_t %s = %zu;\n\n}  // namespace %s\n", set->count.c_str(), set->images.size(),
               set->space.c_str());
  return std::fclose(out) == 0 ? 0 : 2;
}
