// Compositor detection for the showing of layered windows (see win/compositor.h).
#include "win/compositor.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

// -1: ask the display; 0 or 1: the answer a test forced.
std::atomic<int> g_forced{-1};

// Asks the X server whether the compositing-manager selection of our screen has an
// owner. The screen is the one DISPLAY names (":0.1" is screen 1), as Qt opens it.
bool X11CompositorRuns() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  // only_if_exists: a name nobody ever interned has no owner either.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

}  // namespace

namespace win {

bool HasCompositor() {
  const int forced = g_forced.load();
  if (forced >= 0) return forced == 1;
  if (qGuiApp == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) return X11CompositorRuns();
  // Wayland, Windows and macOS always composite; offscreen, minimal, VNC and the
  // framebuffer platforms never do.
  return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows") ||
         platform == QLatin1String("cocoa");
}

void SetCompositorForTest(std::optional<bool> forced) { g_forced.store(forced ? (*forced ? 1 : 0) : -1); }

QRegion OpaqueShape(const QImage& image) {
  // Runs of opaque pixels row by row; rows with the same runs make one band. Bands
  // come out in y-x order without overlaps, as QRegion::setRects wants them.
  const QImage img = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> band, row;  // [left, right) runs
  int bandTop = 0;
  auto closeBand = [&](int bottom) {
    for (const auto& [l, r] : band) rects.emplace_back(l, bandTop, r - l, bottom - bandTop);
  };
  for (int y = 0; y < img.height(); ++y) {
    row.clear();
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width();) {
      if (qAlpha(px[x]) < 128) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < img.width() && qAlpha(px[x]) >= 128) ++x;
      row.emplace_back(start, x);
    }
    if (row != band) {
      closeBand(y);
      band = row;
      bandTop = y;
    }
  }
  closeBand(img.height());
  QRegion shape;
  if (!rects.empty()) shape.setRects(rects.data(), static_cast<int>(rects.size()));
  return shape;
}

}  // namespace win
