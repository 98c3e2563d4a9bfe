// Compositor detection for the showing of layered windows (see win/compositor.h).
#include "win/compositor.h"

#include "window_internal.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

// -1: ask the display; 0 or 1: the answer a test forced.
std::atomic<int> g_forced{-1};

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The compositing-manager selection of our screen: "_NET_WM_CM_S<screen>". XCB_ATOM_NONE when
// nobody ever interned the name (then nobody owns it either), unless `create`.
xcb_atom_t CompositorSelection(xcb_connection_t* c, bool create) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(win::wnd::X11Screen());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, create ? 0 : 1, static_cast<uint16_t>(name.size()), name.c_str()),
                            nullptr),
      &std::free);
  return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks the X server whether the compositing-manager selection has an owner.
bool X11CompositorRuns() {
  xcb_connection_t* c = X11Connection();
  if (c == nullptr) return false;
  const xcb_atom_t atom = CompositorSelection(c, false);
  if (atom == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

// The X server's XFixes SelectionNotify event: a selection got a new owner or lost it.
// Qt's X11 connection asks for these about the compositing-manager selection (it
// follows the compositor itself); the watch below sees them as they pass.
struct SelectionNotifyEvent {
  uint8_t responseType;
  uint8_t subtype;
  uint16_t sequence;
  uint32_t window;
  uint32_t owner;
  uint32_t selection;
  uint32_t timestamp;
  uint32_t selectionTimestamp;
  uint8_t pad[8];
};
static_assert(sizeof(SelectionNotifyEvent) == 32);

class CompositorWatch : public QAbstractNativeEventFilter {
 public:
  CompositorWatch(uint8_t firstEvent, xcb_atom_t selection) : firstEvent_(firstEvent), selection_(selection) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) != firstEvent_) return false;  // XFixesSelectionNotify is its first event
    if (reinterpret_cast<const SelectionNotifyEvent*>(ev)->selection != selection_) return false;
    // After Qt has handled the event, and outside of it: the windows may be made anew.
    QMetaObject::invokeMethod(qGuiApp, [] { win::CompositorChanged(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  uint8_t firstEvent_;
  xcb_atom_t selection_;
};

}  // namespace

namespace win {

int wnd::X11Screen() {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  return screen;
}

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

void WatchCompositor() {
  static bool started = false;
  if (started || qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  started = true;
  xcb_connection_t* c = X11Connection();
  if (c == nullptr) return;
  const char kXFixes[] = "XFIXES";
  std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> ext(
      xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kXFixes - 1, kXFixes), nullptr), &std::free);
  if (!ext || !ext->present) return;
  const xcb_atom_t selection = CompositorSelection(c, true);
  if (selection == XCB_ATOM_NONE) return;
  qGuiApp->installNativeEventFilter(new CompositorWatch(ext->first_event, selection));  // lives with the process
}

void SetCompositorForTest(std::optional<bool> forced) { g_forced.store(forced ? (*forced ? 1 : 0) : -1); }

QRegion OpaqueShape(const QImage& image, int minAlpha) {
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
      if (qAlpha(px[x]) < minAlpha) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < img.width() && qAlpha(px[x]) >= minAlpha) ++x;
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
