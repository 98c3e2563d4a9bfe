// The keyboard on the X display Qt is connected to: key grabs on the root window (global
// hot keys that reach us whatever window has the focus), the presses those grabs report,
// and the active grab of the whole keyboard (while it is held no other client's shortcut
// fires, the desktop's included; the server lets it go when our connection ends).
// Everything here runs on the GUI thread. Without an X display (the offscreen platform)
// `Connection()` is null and the callers use their own key presses instead.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <xcb/xcb.h>

namespace xkeys {

// Qt's connection to the X server; null when Qt runs on another platform.
xcb_connection_t* Connection();
xcb_window_t RootOf(xcb_connection_t* c);

// The modifier bits a hot key may hold: Shift, Control, Alt (Mod1) and the Windows key (Mod4).
constexpr uint16_t kModifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The first key code that types the key symbol (its plain level first); 0 when none does.
xcb_keycode_t KeycodeOf(xcb_connection_t* c, uint32_t keysym);
// The modifier bit Num Lock sets (0 when the keyboard has none).
uint16_t NumLockMask(xcb_connection_t* c);

// One combination grabbed on the root window. It is grabbed in every Caps Lock and Num Lock
// state, so that the locks do not change what the combination is.
struct KeyGrab {
  xcb_keycode_t keycode = 0;  // 0: the keyboard has no key for the symbol
  uint16_t mods = 0;          // X modifier bits, within kModifierMask
  uint16_t numLock = 0;
};
KeyGrab GrabFor(xcb_connection_t* c, uint32_t keysym, uint16_t mods);
// The modifier states the grab covers.
std::vector<uint16_t> GrabStates(const KeyGrab& g);

enum class GrabResult { Done, Taken, Refused };
// Grabs in every state, or nothing: Taken when another client holds the combination.
GrabResult Grab(xcb_connection_t* c, const KeyGrab& g);
// Gives the grab back; when it returns the server has let go (a round trip), so another
// client's grab made right after is not served first.
void Ungrab(xcb_connection_t* c, const KeyGrab& g);
// Whether a press or release reported with `keycode` and `state` is the grab's.
bool Matches(const KeyGrab& g, xcb_keycode_t keycode, uint16_t state);

// Presses and releases that the root grabs report. Handlers are asked in the order they were
// added and stay to the end of the program; the first that answers true takes the event,
// which then goes no further into Qt. The filter is installed on the first call.
using RootKeyHandler = std::function<bool(xcb_keycode_t keycode, uint16_t state, bool press)>;
void AddRootKeyHandler(RootKeyHandler handler);

// The active grab of the keyboard for `window` (one of ours, mapped): every key goes to our
// windows, as to a focus that never leaves the program. Done, Taken when another client
// holds the keyboard, Refused when the window is not viewable yet (the callers try again).
GrabResult GrabKeyboard(xcb_connection_t* c, xcb_window_t window);
void UngrabKeyboard(xcb_connection_t* c);

}  // namespace xkeys
