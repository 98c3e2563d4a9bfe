#include "demo_images.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

// Coverage of a pixel centre by a rounded rectangle (x0, y0, x1, y1, radius r), with
// one pixel of soft edge.
double RoundRectCoverage(double px, double py, double x0, double y0, double x1, double y1, double r) {
  const double cx = std::clamp(px, x0 + r, x1 - r);
  const double cy = std::clamp(py, y0 + r, y1 - r);
  const double d = std::hypot(px - cx, py - cy) - r;  // signed distance to the edge
  return std::clamp(0.5 - d, 0.0, 1.0);
}

void Put(Bitmap& b, int x, int y, COLORREF c, double alpha) {
  const int a = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  b.SetPixel(x, y, Color(static_cast<BYTE>(a), GetRValue(c), GetGValue(c), GetBValue(c)));
}

COLORREF Shade(COLORREF c, double k) {
  auto ch = [k](int v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v * k), 0, 255)); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

}  // namespace

DemoImages MakeDemoImages() {
  DemoImages im;
  // Button strip: rounded body with a darker rim and a lighter top half.
  im.button = std::make_unique<Bitmap>(96, 24, PixelFormat32bppARGB);
  const COLORREF states[4] = {demo_colors::kButtonNormal, demo_colors::kButtonHot, demo_colors::kButtonPushed,
                              demo_colors::kButtonDisabled};
  for (int f = 0; f < 4; ++f)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const double cov = RoundRectCoverage(x + 0.5, y + 0.5, 0, 0, 24, 24, 6);
        const double inner = RoundRectCoverage(x + 0.5, y + 0.5, 1, 1, 23, 23, 5);
        COLORREF c = inner > 0.5 ? (y < 12 ? Shade(states[f], 1.06) : states[f]) : Shade(states[f], 0.7);
        Put(*im.button, f * 24 + x, y, c, cov);
      }
  // Card: white rounded body over a shadow whose alpha falls off outwards.
  im.card = std::make_unique<Bitmap>(40, 40, PixelFormat32bppARGB);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const double body = RoundRectCoverage(x + 0.5, y + 0.5, 6, 5, 34, 33, 6);
      double shadowAlpha = 0;
      for (int k = 1; k <= 5; ++k) shadowAlpha += 0.07 * RoundRectCoverage(x + 0.5, y + 0.5, 6 - k, 6 - k, 34 + k, 35 + k, 6 + k);
      const double a = body + (1 - body) * shadowAlpha;
      if (a <= 0) continue;
      // Blend white body over black shadow (non-premultiplied colour of the mix).
      const double white = body / a;
      const BYTE v = static_cast<BYTE>(std::lround(255 * white));
      Put(*im.card, x, y, RGB(v, v, v), a);
    }
  // Progress strip: frame 0 the track, frame 1 the fill.
  im.progress = std::make_unique<Bitmap>(32, 12, PixelFormat32bppARGB);
  for (int f = 0; f < 2; ++f)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const double cov = RoundRectCoverage(x + 0.5, y + 0.5, 0, 0, 16, 12, 4);
        Put(*im.progress, f * 16 + x, y, f == 0 ? demo_colors::kProgressTrack : demo_colors::kProgressFill, cov);
      }
  // Badge: a half-transparent disc.
  im.badge = std::make_unique<Bitmap>(20, 20, PixelFormat32bppARGB);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const double cov = RoundRectCoverage(x + 0.5, y + 0.5, 0, 0, 20, 20, 10);
      Put(*im.badge, x, y, demo_colors::kBadge, cov * demo_colors::kBadgeAlpha / 255.0);
    }
  return im;
}

TUIImageInfo DemoImages::Button() const {
  TUIImageInfo i;
  i.pImage = button.get();
  i.nFrameCount = 4;
  i.nFramesPerRow = 4;
  i.rcStyleBox = RECT{7, 7, 7, 7};
  i.nDrawMode = UIDRAW_STYLEBOX;
  return i;
}

TUIImageInfo DemoImages::Card() const {
  TUIImageInfo i;
  i.pImage = card.get();
  i.rcStyleBox = RECT{12, 12, 12, 12};
  i.rcShadow = RECT{6, 5, 6, 7};
  i.nDrawMode = UIDRAW_STYLEBOX;
  return i;
}

TUIImageInfo DemoImages::Progress() const {
  TUIImageInfo i;
  i.pImage = progress.get();
  i.nFrameCount = 2;
  i.rcStyleBox = RECT{4, 4, 4, 4};
  return i;
}

TUIImageInfo DemoImages::Badge() const {
  TUIImageInfo i;
  i.pImage = badge.get();
  i.nDrawMode = UIDRAW_CENTER;
  return i;
}
