#include "xkeys/xkeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace xkeys {
namespace {

constexpr uint8_t kBadAccess = 10;

void RoundTrip(xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

std::vector<RootKeyHandler>& Handlers() {
  static std::vector<RootKeyHandler> handlers;
  return handlers;
}

class RootKeyFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7F;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only the root grabs report on the root window; our windows' own keys go on to Qt.
    if (key->event != key->root) return false;
    // A copy: a handler may add another.
    const std::vector<RootKeyHandler> handlers = Handlers();
    for (const RootKeyHandler& h : handlers)
      if (h(key->detail, key->state, kind == XCB_KEY_PRESS)) return true;
    return false;
  }
};

}  // namespace

xcb_connection_t* Connection() {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

xcb_keycode_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
  if (keysym == 0) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)), nullptr);
  if (reply == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int per = reply->keysyms_per_keycode;
  xcb_keycode_t found = 0;
  for (int level = 0; level < per && found == 0; ++level)
    for (int i = 0; i < count; ++i)
      if (syms[i * per + level] == keysym) {
        found = static_cast<xcb_keycode_t>(first + i);
        break;
      }
  free(reply);
  return found;
}

uint16_t NumLockMask(xcb_connection_t* c) {
  const xcb_keycode_t numLock = KeycodeOf(c, 0xFF7F);
  if (numLock == 0) return 0;
  xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (reply == nullptr) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  const int per = reply->keycodes_per_modifier;
  uint16_t mask = 0;
  for (int m = 0; m < 8 && mask == 0; ++m)
    for (int k = 0; k < per; ++k)
      if (codes[m * per + k] == numLock) {
        mask = static_cast<uint16_t>(1u << m);
        break;
      }
  free(reply);
  return mask;
}

KeyGrab GrabFor(xcb_connection_t* c, uint32_t keysym, uint16_t mods) {
  KeyGrab g;
  g.keycode = KeycodeOf(c, keysym);
  g.mods = static_cast<uint16_t>(mods & kModifierMask);
  g.numLock = NumLockMask(c);
  return g;
}

std::vector<uint16_t> GrabStates(const KeyGrab& g) {
  std::vector<uint16_t> states;
  for (uint16_t extra : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), g.numLock, uint16_t(g.numLock | XCB_MOD_MASK_LOCK)}) {
    const uint16_t s = static_cast<uint16_t>(g.mods | extra);
    if (std::find(states.begin(), states.end(), s) == states.end()) states.push_back(s);
  }
  return states;
}

GrabResult Grab(xcb_connection_t* c, const KeyGrab& g) {
  if (c == nullptr || g.keycode == 0) return GrabResult::Refused;
  const xcb_window_t root = RootOf(c);
  std::vector<uint16_t> done;
  for (uint16_t s : GrabStates(g)) {
    // Not owner events: the presses come to the root window even over our own windows.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, s, g.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error != nullptr) {
      const bool taken = error->error_code == kBadAccess;
      free(error);
      for (uint16_t d : done) xcb_ungrab_key(c, g.keycode, root, d);
      RoundTrip(c);
      return taken ? GrabResult::Taken : GrabResult::Refused;
    }
    done.push_back(s);
  }
  return GrabResult::Done;
}

void Ungrab(xcb_connection_t* c, const KeyGrab& g) {
  if (c == nullptr || g.keycode == 0) return;
  for (uint16_t s : GrabStates(g)) xcb_ungrab_key(c, g.keycode, RootOf(c), s);
  RoundTrip(c);
}

bool Matches(const KeyGrab& g, xcb_keycode_t keycode, uint16_t state) {
  return g.keycode != 0 && g.keycode == keycode && g.mods == (state & kModifierMask);
}

void AddRootKeyHandler(RootKeyHandler handler) {
  // Once per application (a test may make a second one after the first went).
  static QCoreApplication* installedOn = nullptr;
  if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && app != installedOn) {
    static RootKeyFilter filter;
    app->installNativeEventFilter(&filter);
    installedOn = app;
  }
  Handlers().push_back(std::move(handler));
}

GrabResult GrabKeyboard(xcb_connection_t* c, xcb_window_t window) {
  if (c == nullptr || window == XCB_WINDOW_NONE) return GrabResult::Refused;
  // Owner events: keys still go to the window of ours that has the focus (the password
  // box, a message box over it), the grab window only takes what would leave the program.
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  if (reply == nullptr) return GrabResult::Refused;
  const uint8_t status = reply->status;
  free(reply);
  if (status == XCB_GRAB_STATUS_SUCCESS) return GrabResult::Done;
  if (status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN) return GrabResult::Taken;
  return GrabResult::Refused;
}

void UngrabKeyboard(xcb_connection_t* c) {
  if (c == nullptr) return;
  xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  RoundTrip(c);
}

}  // namespace xkeys
