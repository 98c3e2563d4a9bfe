// Other programs' windows above ours, from the window manager's stacking list (see
// win/desktop_stack.h).
#include "win/desktop_stack.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "window_internal.h"

#include <xcb/xcb.h>

namespace win {

// Decides from plain data alone, so the caller does all the querying of the X server. A window
// counts only if it is shown, belongs to another process, is not kept on top and is not a dock or
// the desktop. An empty list gives false.
bool AnyOtherWindowOverlaps(const std::vector<DesktopWindow>& above, const RECT& mine) {
  for (const DesktopWindow& w : above) {
    if (!w.shown || w.topmost || w.ownProcess || w.desktopPart) continue;
    RECT both{0, 0, 0, 0};
    // Edges that merely touch do not count: {0,0,100,100} and {100,0,200,100} share no area, so
    // the search goes on.
    if (IntersectRect(&both, &mine, &w.rect)) return true;
  }
  return false;
}

namespace {

// xcb hands out replies as malloc'd blocks, hence free as the deleter. A failed request gives a
// null pointer, which the holder skips.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 1 asks for existing atoms only, so a name no client has used yields XCB_ATOM_NONE, the same
// answer as a failed request. Each call waits for the server.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property (atoms, windows, cardinals).
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  std::vector<uint32_t> out;
  if (property == XCB_ATOM_NONE) return out;
  // Reads from the start without deleting the property, at most 4096 units of 32 bits.
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr), &std::free);
  // A property that is not set comes back with format 0, so it ends here as an empty list.
  if (!r || r->format != 32) return out;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  // The length is in bytes: 12 bytes make 3 values.
  out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
  return out;
}

// The NONE test keeps an atom the server does not know from matching a zero in the list.
bool Has(const std::vector<uint32_t>& values, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

}  // namespace

bool OverlappedByOtherProgram(HWND hwnd) {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto w = wnd::Get(hwnd);
  // internalWinId does not create a native window as winId would; 0 means there is none to look
  // for.
  if (!w || w->widget == nullptr || !w->widget->isVisible() || w->widget->internalWinId() == 0) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return false;
  const auto mineId = static_cast<xcb_window_t>(w->widget->internalWinId());
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  // Stops on the last screen when the index is too high: index 3 with two screens ends on the
  // second.
  for (int i = 0; i < wnd::X11Screen() && screens.rem > 1; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;

  const std::vector<uint32_t> stacking =
      Values(c, root, Atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);  // bottom to top
  const auto at = std::find(stacking.begin(), stacking.end(), mineId);
  // Our window is missing here if the window manager keeps no such list or does not manage the
  // window; there is then no order to judge by.
  if (at == stacking.end()) return false;
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), stateAbove = Atom(c, "_NET_WM_STATE_ABOVE"),
                   stateHidden = Atom(c, "_NET_WM_STATE_HIDDEN"), type = Atom(c, "_NET_WM_WINDOW_TYPE"),
                   typeDock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK"), typeDesktop = Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                   pid = Atom(c, "_NET_WM_PID");
  std::vector<DesktopWindow> above;
  // Only entries after ours are above it: with {5, 9, 12} and ours 9, just 12 is examined.
  for (auto it = at + 1; it != stacking.end(); ++it) {
    const xcb_window_t id = *it;
    DesktopWindow d;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    // The geometry's own x and y are relative to the parent, often a window manager's frame, so
    // the origin is translated to root coordinates.
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr), &std::free);
    if (!attributes || !geometry || !origin) continue;  // gone meanwhile
    const std::vector<uint32_t> states = Values(c, id, state, XCB_ATOM_ATOM);
    const std::vector<uint32_t> types = Values(c, id, type, XCB_ATOM_ATOM);
    const std::vector<uint32_t> pids = Values(c, id, pid, XCB_ATOM_CARDINAL);
    // A window manager may leave a minimised window mapped, so the hidden state is checked as well
    // as the map state.
    d.shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !Has(states, stateHidden);
    d.topmost = Has(states, stateAbove);
    d.desktopPart = Has(types, typeDock) || Has(types, typeDesktop);
    // A window that sets no pid counts as another program's.
    d.ownProcess = !pids.empty() && pids.front() == static_cast<uint32_t>(getpid());
    // Right and bottom are exclusive: origin (10,20) and size 300x200 give {10,20,310,220}.
    d.rect = RECT{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
    above.push_back(d);
  }
  RECT mine{0, 0, 0, 0};
  GetWindowRect(hwnd, &mine);
  return AnyOtherWindowOverlaps(above, mine);
}

}  // namespace win
