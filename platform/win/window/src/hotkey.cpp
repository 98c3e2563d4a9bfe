// Global hot keys (a grab on the X root window, or the process's own key presses where
// there is no X display), the scan codes and names of keys, and the user's last input.
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <vector>

#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/user.h"
#include "window_internal.h"
#include "xkeys/xkeys.h"

#include <xcb/xcb.h>

namespace win::wnd {
namespace {

// ---- scan codes and key names --------------------------------------------------------

struct KeyRow {
  UINT vk;
  UINT scan;
};

// Virtual key -> scan code (set 1) of the US layout. Keys on the numeric pad and the
// navigation block share scan codes; the extended bit tells them apart.
constexpr KeyRow kScanCodes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {0xBD, 0x0C}, {0xBB, 0x0D}, {VK_BACK, 0x0E},
    {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15},
    {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {0xDB, 0x1A}, {0xDD, 0x1B}, {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23},
    {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {0xBA, 0x27}, {0xDE, 0x28}, {0xC0, 0x29}, {VK_SHIFT, 0x2A},
    {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31},
    {'M', 0x32}, {0xBC, 0x33}, {0xBE, 0x34}, {0xBF, 0x35}, {VK_RSHIFT, 0x36}, {0x6A, 0x37},
    {VK_MENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F1 + 1, 0x3C},
    {VK_F1 + 2, 0x3D}, {VK_F1 + 3, 0x3E}, {VK_F1 + 4, 0x3F}, {VK_F1 + 5, 0x40}, {VK_F1 + 6, 0x41},
    {VK_F1 + 7, 0x42}, {VK_F1 + 8, 0x43}, {VK_F1 + 9, 0x44}, {VK_PAUSE, 0x45}, {VK_SCROLL, 0x46},
    {VK_NUMPAD0 + 7, 0x47}, {VK_NUMPAD0 + 8, 0x48}, {VK_NUMPAD0 + 9, 0x49}, {0x6D, 0x4A},
    {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C}, {VK_NUMPAD0 + 6, 0x4D}, {0x6B, 0x4E},
    {VK_NUMPAD0 + 1, 0x4F}, {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51}, {VK_NUMPAD0, 0x52},
    {0x6E, 0x53}, {VK_SNAPSHOT, 0x54}, {VK_F1 + 10, 0x57}, {VK_F1 + 11, 0x58},
    // The navigation block and the keys that exist only as extended ones.
    {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D}, {VK_END, 0x4F},
    {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {0x6F, 0x35},
    {VK_NUMLOCK, 0x45}, {VK_LWIN, 0x5B}, {VK_RWIN, 0x5C}, {VK_APPS, 0x5D},
    {VK_LSHIFT, 0x2A}, {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {VK_LMENU, 0x38}, {VK_RMENU, 0x38},
};

struct NameRow {
  UINT scan;
  const wchar_t* name;
};

constexpr NameRow kNames[] = {
    {0x01, L"Esc"}, {0x02, L"1"}, {0x03, L"2"}, {0x04, L"3"}, {0x05, L"4"}, {0x06, L"5"}, {0x07, L"6"},
    {0x08, L"7"}, {0x09, L"8"}, {0x0A, L"9"}, {0x0B, L"0"}, {0x0C, L"-"}, {0x0D, L"="}, {0x0E, L"Backspace"},
    {0x0F, L"Tab"}, {0x10, L"Q"}, {0x11, L"W"}, {0x12, L"E"}, {0x13, L"R"}, {0x14, L"T"}, {0x15, L"Y"},
    {0x16, L"U"}, {0x17, L"I"}, {0x18, L"O"}, {0x19, L"P"}, {0x1A, L"["}, {0x1B, L"]"}, {0x1C, L"Enter"},
    {0x1D, L"Ctrl"}, {0x1E, L"A"}, {0x1F, L"S"}, {0x20, L"D"}, {0x21, L"F"}, {0x22, L"G"}, {0x23, L"H"},
    {0x24, L"J"}, {0x25, L"K"}, {0x26, L"L"}, {0x27, L";"}, {0x28, L"'"}, {0x29, L"`"}, {0x2A, L"Shift"},
    {0x2B, L"\\"}, {0x2C, L"Z"}, {0x2D, L"X"}, {0x2E, L"C"}, {0x2F, L"V"}, {0x30, L"B"}, {0x31, L"N"},
    {0x32, L"M"}, {0x33, L","}, {0x34, L"."}, {0x35, L"/"}, {0x36, L"Right Shift"}, {0x37, L"Num *"},
    {0x38, L"Alt"}, {0x39, L"Space"}, {0x3A, L"Caps Lock"}, {0x3B, L"F1"}, {0x3C, L"F2"}, {0x3D, L"F3"},
    {0x3E, L"F4"}, {0x3F, L"F5"}, {0x40, L"F6"}, {0x41, L"F7"}, {0x42, L"F8"}, {0x43, L"F9"}, {0x44, L"F10"},
    {0x45, L"Pause"}, {0x46, L"Scroll Lock"}, {0x47, L"Num 7"}, {0x48, L"Num 8"}, {0x49, L"Num 9"},
    {0x4A, L"Num -"}, {0x4B, L"Num 4"}, {0x4C, L"Num 5"}, {0x4D, L"Num 6"}, {0x4E, L"Num +"},
    {0x4F, L"Num 1"}, {0x50, L"Num 2"}, {0x51, L"Num 3"}, {0x52, L"Num 0"}, {0x53, L"Num Del"},
    {0x54, L"Sys Req"}, {0x57, L"F11"}, {0x58, L"F12"},
};

// The extended keys' own names; an extended scan code missing here reads as the plain one.
constexpr NameRow kExtendedNames[] = {
    {0x1C, L"Num Enter"}, {0x1D, L"Right Ctrl"}, {0x35, L"Num /"}, {0x37, L"Prnt Scrn"},
    {0x38, L"Right Alt"}, {0x45, L"Num Lock"}, {0x47, L"Home"}, {0x48, L"Up"}, {0x49, L"Page Up"},
    {0x4B, L"Left"}, {0x4D, L"Right"}, {0x4F, L"End"}, {0x50, L"Down"}, {0x51, L"Page Down"},
    {0x52, L"Insert"}, {0x53, L"Delete"}, {0x5B, L"Left Windows"}, {0x5C, L"Right Windows"},
    {0x5D, L"Application"},
};

const wchar_t* NameOf(const NameRow* rows, size_t count, UINT scan) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].scan == scan) return rows[i].name;
  return nullptr;
}

// ---- the hot keys --------------------------------------------------------------------

constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct HotKey {
  HWND hwnd = nullptr;
  DWORD thread = 0;  // the registering thread (the target of a window-less hot key)
  int id = 0;
  UINT mods = 0;  // without MOD_NOREPEAT
  UINT vk = 0;
  bool noRepeat = false;
  // The X grab: its key code, modifier state and the Num Lock modifier grabbed with it.
  bool grabbed = false;
  xkeys::KeyGrab grab;
  bool down = false;  // pressed and not yet released (repeats of a held key)
};

std::mutex g_mu;
std::vector<HotKey> g_hotKeys;

bool SameOwner(const HotKey& k, HWND hwnd, int id, DWORD thread) {
  return k.hwnd == hwnd && k.id == id && (hwnd != nullptr || k.thread == thread);
}

void Deliver(const HotKey& k) {
  const LPARAM lp = MAKELPARAM(static_cast<int>(k.mods), static_cast<int>(k.vk));
  if (k.hwnd != nullptr) PostMessageW(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id), lp);
  else PostThreadMessageW(k.thread, WM_HOTKEY, static_cast<WPARAM>(k.id), lp);
}

// ---- X11 ------------------------------------------------------------------------------

// Qt's X11 side; null without an X display (offscreen).
QNativeInterface::QX11Application* X11() {
  return xkeys::Connection() != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_connection_t* X11Connection() { return xkeys::Connection(); }

// The key symbol a virtual key types without modifiers (0: none known).
uint32_t KeysymOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return 'a' + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= static_cast<UINT>(VK_F1) && vk <= static_cast<UINT>(VK_F24)) return 0xFFBE + (vk - VK_F1);
  if (vk >= static_cast<UINT>(VK_NUMPAD0) && vk <= static_cast<UINT>(VK_NUMPAD0 + 9)) return 0xFFB0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK: return 0xFF08;
    case VK_TAB: return 0xFF09;
    case VK_RETURN: return 0xFF0D;
    case VK_PAUSE: return 0xFF13;
    case VK_SCROLL: return 0xFF14;
    case VK_ESCAPE: return 0xFF1B;
    case VK_SPACE: return 0x20;
    case VK_HOME: return 0xFF50;
    case VK_LEFT: return 0xFF51;
    case VK_UP: return 0xFF52;
    case VK_RIGHT: return 0xFF53;
    case VK_DOWN: return 0xFF54;
    case VK_PRIOR: return 0xFF55;
    case VK_NEXT: return 0xFF56;
    case VK_END: return 0xFF57;
    case VK_SNAPSHOT: return 0xFF61;
    case VK_INSERT: return 0xFF63;
    case VK_APPS: return 0xFF67;
    case VK_NUMLOCK: return 0xFF7F;
    case VK_DELETE: return 0xFFFF;
    case 0x6A: return 0xFFAA;  // the numeric pad's * + - . /
    case 0x6B: return 0xFFAB;
    case 0x6D: return 0xFFAD;
    case 0x6E: return 0xFFAE;
    case 0x6F: return 0xFFAF;
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case VK_OEM_5: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    default: return 0;
  }
}

uint16_t XModifiers(UINT mods) {
  uint16_t x = 0;
  if (mods & MOD_SHIFT) x |= XCB_MOD_MASK_SHIFT;
  if (mods & MOD_CONTROL) x |= XCB_MOD_MASK_CONTROL;
  if (mods & MOD_ALT) x |= XCB_MOD_MASK_1;
  if (mods & MOD_WIN) x |= XCB_MOD_MASK_4;
  return x;
}

void Ungrab(xcb_connection_t* c, const HotKey& k) {
  if (k.grabbed) xkeys::Ungrab(c, k.grab);
}

// Grabs the key on the root window in every state; ERROR_SUCCESS, or the error of the
// refused grab (another client holds the combination) with nothing left grabbed.
DWORD Grab(xcb_connection_t* c, HotKey& k) {
  switch (xkeys::Grab(c, k.grab)) {
    case xkeys::GrabResult::Done: k.grabbed = true; return ERROR_SUCCESS;
    case xkeys::GrabResult::Taken: return ERROR_HOTKEY_ALREADY_REGISTERED;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// A key press or release of a grab on the root window: true when it was a hot key's.
bool OnRootKey(xcb_keycode_t keycode, uint16_t state, bool press) {
  HotKey hit;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) {
      return k.grabbed && xkeys::Matches(k.grab, keycode, state);
    });
    if (it == g_hotKeys.end()) {
      // A release after the modifiers went up first still ends the press.
      if (!press)
        for (auto& k : g_hotKeys)
          if (k.grabbed && k.grab.keycode == keycode) k.down = false;
      return false;
    }
    if (!press) {
      it->down = false;
      return true;
    }
    const bool repeat = it->down;
    it->down = true;
    if (repeat && it->noRepeat) return true;
    hit = *it;
  }
  Deliver(hit);
  return true;
}

void EnsureFilter() {
  static std::once_flag once;
  std::call_once(once, [] {
    RunOnGui([] { xkeys::AddRootKeyHandler(OnRootKey); });
  });
}

// ---- the last input ------------------------------------------------------------------

// The tick of the last input; kNoInput until the first input or question.
constexpr ULONGLONG kNoInput = ~0ull;
std::atomic<ULONGLONG> g_lastInput{kNoInput};

}  // namespace

void NoteUserInput() { g_lastInput.store(GetTickCount64()); }

bool TakeDeliveredHotKey(int vk, UINT mods, bool autoRepeat) {
  HotKey hit;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) {
      return !k.grabbed && k.vk == static_cast<UINT>(vk) && k.mods == (mods & kModifierMask);
    });
    if (it == g_hotKeys.end()) return false;
    if (autoRepeat && it->noRepeat) return true;
    hit = *it;
  }
  Deliver(hit);
  return true;
}

void DropWindowHotKeys(HWND hwnd) {
  if (hwnd == nullptr) return;
  std::vector<HotKey> dropped;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto end = std::stable_partition(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) { return k.hwnd != hwnd; });
    dropped.assign(end, g_hotKeys.end());
    g_hotKeys.erase(end, g_hotKeys.end());
  }
  xcb_connection_t* c = nullptr;
  for (const HotKey& k : dropped)
    if (k.grabbed) {
      if (c == nullptr) c = X11Connection();
      Ungrab(c, k);
    }
}

}  // namespace win::wnd

using namespace win::wnd;

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  for (const KeyRow& row : kScanCodes) {
    if (mapType == MAPVK_VK_TO_VSC && row.vk == code) return row.scan;
    if (mapType == MAPVK_VSC_TO_VK && row.scan == code) return row.vk;
  }
  return 0;
}

int GetKeyNameTextW(LONG lParam, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xFF;
  const bool extended = (static_cast<DWORD>(lParam) & (1u << 24)) != 0;
  const wchar_t* name = extended ? NameOf(kExtendedNames, std::size(kExtendedNames), scan) : nullptr;
  if (name == nullptr) name = NameOf(kNames, std::size(kNames), scan);
  buffer[0] = 0;
  if (name == nullptr) return 0;
  const int n = std::min(static_cast<int>(std::wcslen(name)), size - 1);
  std::wmemcpy(buffer, name, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  if (modifiers & ~(kModifierMask | MOD_NOREPEAT)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  if (vk == 0 || vk > 0xFE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd != nullptr) {
    if (!IsWindow(hwnd) || IsRemote(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return FALSE;
    }
  }
  win::gdi::EnsureGuiApp();
  const DWORD thread = GetCurrentThreadId();
  HotKey entry;
  entry.hwnd = hwnd;
  entry.thread = thread;
  entry.id = id;
  entry.mods = modifiers & kModifierMask;
  entry.vk = vk;
  entry.noRepeat = (modifiers & MOD_NOREPEAT) != 0;

  std::lock_guard<std::mutex> lock(g_mu);
  for (const HotKey& k : g_hotKeys)
    if (k.mods == entry.mods && k.vk == vk && !SameOwner(k, hwnd, id, thread)) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  auto old = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) { return SameOwner(k, hwnd, id, thread); });
  if (old != g_hotKeys.end() && old->mods == entry.mods && old->vk == vk) {
    old->noRepeat = entry.noRepeat;  // the same combination again
    return TRUE;
  }
  xcb_connection_t* c = X11Connection();
  if (c != nullptr) {
    entry.grab = xkeys::GrabFor(c, KeysymOf(vk), XModifiers(entry.mods));
    // A key the keyboard has no key for cannot be pressed: nothing to grab.
    if (entry.grab.keycode != 0) {
      if (const DWORD error = Grab(c, entry); error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
      }
      EnsureFilter();
    }
  }
  if (old != g_hotKeys.end()) {
    Ungrab(c, *old);
    g_hotKeys.erase(old);
  }
  g_hotKeys.push_back(entry);
  return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  HotKey gone;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    const DWORD thread = GetCurrentThreadId();
    auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) { return SameOwner(k, hwnd, id, thread); });
    if (it == g_hotKeys.end()) {
      SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
      return FALSE;
    }
    gone = *it;
    g_hotKeys.erase(it);
  }
  if (gone.grabbed) Ungrab(X11Connection(), gone);
  return TRUE;
}

BOOL GetLastInputInfo(PLASTINPUTINFO info) {
  if (info == nullptr || info->cbSize != sizeof(LASTINPUTINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  unsigned long idle = 0;
  if (auto* x11 = OnGuiThread() ? X11() : nullptr; x11 != nullptr && X11IdleMilliseconds(x11->display(), &idle)) {
    info->dwTime = GetTickCount() - static_cast<DWORD>(idle);
    return TRUE;
  }
  // Before any input the first question counts as the last input.
  ULONGLONG last = kNoInput;
  const ULONGLONG now = GetTickCount64();
  if (g_lastInput.compare_exchange_strong(last, now)) last = now;
  info->dwTime = static_cast<DWORD>(last);
  return TRUE;
}
