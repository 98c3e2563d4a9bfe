// Window handles, classes, creation and destruction, window data, hierarchy, geometry,
// visibility, activation, focus, capture, painting and window regions.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "win/detail/queue.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/frame.h"
#include "picker_internal.h"
#include "window_internal.h"

#include <unistd.h>

namespace {
// A program with windows offers the layer's open-with chooser to its shell calls.
const bool g_openWithInstalled = (win::wnd::InstallOpenWithChooser(), true);
constexpr DWORD ERROR_TLW_WITH_WSCHILD_VALUE = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS_VALUE = 1407;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS_VALUE = 1412;
constexpr DWORD ERROR_INVALID_INDEX_VALUE = 1413;
}  // namespace

namespace win::wnd {
namespace {

// Allocated once and not freed, so the table still exists while other static objects are torn down
// at exit. The map is sorted by handle value, and AllWindows and TopLevels take their order from
// it. Readers and writers hold Lock().
std::map<uintptr_t, std::shared_ptr<Window>>& Windows() {
  static auto* m = new std::map<uintptr_t, std::shared_ptr<Window>>();
  return *m;
}
// Kept in order of registration; the first match in a pass of FindClass wins. Guarded by Lock(),
// like the window table.
std::vector<std::shared_ptr<WndClass>>& Classes() {
  static auto* v = new std::vector<std::shared_ptr<WndClass>>();
  return *v;
}
// AddClass hands this out under Lock() and then advances it. RegisterClassExW registers the
// built-in classes first, so EDIT gets 0xC000, SysTreeView32 0xC001 and the tooltip class 0xC002,
// with a program's classes after them.
ATOM g_nextAtom = 0xC000;

// Input state is one per process; windows of any thread read and change it.
std::atomic<HWND> g_focus{nullptr};
// Holds a top-level window or null, because SetActiveWindow passes its argument through TopLevel
// before it stores it.
std::atomic<HWND> g_active{nullptr};
// May be a child window. Hiding, disabling or destroying a window whose subtree holds the capture
// releases it.
std::atomic<HWND> g_capture{nullptr};

// Used to compare class names without regard to case, so "Edit" finds "EDIT". The folding works on
// one wchar_t at a time and follows the current C locale.
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Win32 lets a class or property name be a small integer in place of a pointer. Test this before
// reading the name as a string: the value 0xC001 is an atom, and reading memory at that address
// would crash.
bool IsAtom(LPCWSTR name) { return reinterpret_cast<ULONG_PTR>(name) < 0x10000; }

// Searches in three passes, and their order is the rule: first the caller's own classes, then
// system and CS_GLOBALCLASS ones, then, with anyInstance, the rest. A program that registers its
// own "Edit" therefore gets that one and not the built-in control. The shared_ptr keeps the class
// alive after the lock is gone.
std::shared_ptr<WndClass> FindClass(LPCWSTR name, HINSTANCE instance, bool anyInstance) {
  if (name == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto matches = [&](const std::shared_ptr<WndClass>& c) {
    if (IsAtom(name)) return c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return Lower(c->name) == Lower(name);
  };
  for (auto& c : Classes())
    if (!c->system && c->instance == instance && matches(c)) return c;
  for (auto& c : Classes())
    if ((c->system || (c->style & CS_GLOBALCLASS)) && matches(c)) return c;
  if (anyInstance)
    for (auto& c : Classes())
      if (matches(c)) return c;
  return nullptr;
}

// Turns both kinds of name into one string key for the property map. Atom 0x0123 becomes "#291",
// which is also the key of a property set under the string "#291".
std::wstring PropKey(LPCWSTR name) {
  if (IsAtom(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
  return name;
}

// Climbs from hwnd towards the root, so a window counts as part of its own subtree. Only parent
// links are followed, so an owned popup is not in its owner's subtree. A handle missing on the way
// ends the climb with false.
bool InSubtree(HWND root, HWND hwnd) {
  for (HWND h = hwnd; h != nullptr;) {
    if (h == root) return true;
    auto w = Get(h);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

// Only a top-level window has a surface; children draw on the one of their top-level ancestor.
// Callers hold Lock(), since the image is replaced here. When the size is unchanged the pixels and
// the open painter are left alone.
void ResizeSurface(Window& w) {
  if (w.parent != nullptr || w.messageOnly) return;
  // A window may be 0 pixels wide or high, but a QImage of that size is null and cannot be painted
  // on, so the surface is at least 1 by 1.
  const QSize size(std::max(1, w.rect.width()), std::max(1, w.rect.height()));
  if (!w.surface) w.surface = std::make_shared<win::gdi::Surface>();
  if (w.surface->image.size() == size) return;
  // The painter has to let go of the image before the image is replaced below; a QPainter must not
  // outlive the device it draws on.
  win::gdi::ReleasePainter(&w.surface->image);
  QImage next(size, QImage::Format_ARGB32_Premultiplied);
  next.fill(0);
  if (!w.surface->image.isNull()) {
    QPainter p(&next);
    // Source mode copies the old pixels with their alpha instead of blending them. Growing from
    // 300x200 to 400x200 keeps the left 300 columns and leaves the new 100 transparent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, w.surface->image);
  }
  w.surface->image = next;
}

// Sends WM_DESTROY to the parent before its children, while the whole tree still exists. The list
// of children is read after the parent's handler has run, so children it destroyed are not
// visited, and it is a copy because later handlers may change the original.
void SendDestroy(HWND hwnd) {
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  if (auto w = Get(hwnd)) kids = w->children;
  for (HWND c : kids) SendDestroy(c);
}

// Takes the window and its children out of the table, after WM_NCDESTROY. Without notify
// (its thread ends) only a built-in control's own procedure still gets it, to free its state.
void FinalDestroy(HWND hwnd, bool notify = true) {
  std::vector<HWND> kids;
  DWORD thread = 0;
  bool ownControl = false;
  if (auto w = Get(hwnd)) {
    kids = w->children;
    thread = w->thread;
    // True for a built-in control whose procedure has not been replaced and which belongs to the
    // calling thread. A subclassed control does not qualify, as its message would run the
    // program's code.
    ownControl = w->cls->system && w->proc == w->cls->proc && w->thread == GetCurrentThreadId();
  }
  // Children go before their parent, topmost first, so WM_NCDESTROY reaches a parent when its
  // children are already out of the table. The copy in kids is needed because each call erases its
  // window from the parent's list.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) FinalDestroy(*it, notify);
  if (notify || ownControl) SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  DropWindowTimers(hwnd);
  DropTracking(hwnd);
  ForgetWindowInput(hwnd);
  DropWindowHotKeys(hwnd);
  DestroyWidget(hwnd);
  win::detail::RemovePostedMessages(thread, hwnd);
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Looked up again because the WM_NCDESTROY handler ran without the lock and may have changed
    // the table.
    auto w = Get(hwnd);
    if (!w) return;
    if (w->parent != nullptr) {
      if (auto p = Get(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
      }
    }
    // DestroyWindow has normally moved these on already. This catches windows dropped with their
    // thread, and handlers that took the focus, activation or capture back during destruction.
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_active == hwnd) g_active = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
    if (w->surface) win::gdi::ReleasePainter(&w->surface->image);
    // Drops only the table's reference. Callers that hold a shared_ptr, such as DestroyWindow, can
    // still read the Window, but Get and IsWindow no longer find it here.
    Windows().erase(reinterpret_cast<uintptr_t>(hwnd));
  }
  FailSentMessages(thread, hwnd);  // after the window is gone, without the window lock
}

}  // namespace

// Works on a snapshot, since FinalDestroy removes entries from the table as it goes. Setting
// destroying first makes a DestroyWindow call from a control's cleanup return at once instead of
// starting a second teardown.
void DropThreadWindows(DWORD thread) {
  for (const auto& w : AllWindows()) {
    if (w->thread != thread || !IsWindow(w->handle)) continue;  // a child may have gone with its parent
    w->destroying = true;
    FinalDestroy(w->handle, false);
  }
  GeometryChanged();
}

// One lock covers windows, classes and their fields. It is recursive because holders call helpers
// that lock again, as GetWindowRect does through ScreenOrigin and Get. Release it before
// SendMessageW: a window of another thread may need it to answer, and both threads would then wait
// for ever.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

// Counts changes of position, size, visibility and parentage. A DC from GetDC remembers the value
// it was made with and works out its origin and clip again once the number differs, so a change
// that skips GeometryChanged would leave such DCs drawing in the old place.
static std::atomic<unsigned> g_geometry{1};
void GeometryChanged() {
  ++g_geometry;
  DockHostsMayHaveMoved();
}

// Returns null for a handle that is not in this process's table, which is how callers tell local
// windows from those of other processes. The shared_ptr keeps the object readable even if the
// window is destroyed meanwhile, so after sending a message test IsWindow, not the pointer.
std::shared_ptr<Window> Get(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = Windows().find(reinterpret_cast<uintptr_t>(hwnd));
  return it == Windows().end() ? nullptr : it->second;
}

// Returns a copy, so callers can send messages and destroy windows while looping. An entry may
// therefore be gone from the table by the time it is reached; loops that send messages check for
// this.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [k, w] : Windows()) out.push_back(w);
  return out;
}

// Follows parent links and returns the window itself when it has no parent. The result is null if
// the handle or one of its ancestors is not in the table.
HWND TopLevel(HWND hwnd) {
  HWND h = hwnd;
  while (auto w = Get(h)) {
    if (w->parent == nullptr) return h;
    h = w->parent;
  }
  return nullptr;
}

// Gives the screen position of the client area's corner. A rect is the outer rectangle in the
// parent's client coordinates, so each level adds its position and its frame. For a child at
// (10,5) without a frame, in a top-level window at (100,100) with frame offset (4,20), the result
// is (114,125).
QPoint ScreenOrigin(const Window& w) {
  QPoint p = w.rect.topLeft() + FrameOffset(w);
  for (HWND h = w.parent; h != nullptr;) {
    auto pw = Get(h);
    if (!pw) break;
    p += pw->rect.topLeft() + FrameOffset(*pw);
    h = pw->parent;
  }
  return p;
}

// Like ScreenOrigin, but measured from the outer corner of the top-level window, which is the
// origin of its surface. The top-level window's own position is therefore left out: a frameless
// child at (10,5) under a frame offset of (4,20) gives (14,25).
QPoint OriginInTop(const Window& w) {
  QPoint p = FrameOffset(w);
  if (w.parent == nullptr) return p;
  p += w.rect.topLeft();
  for (HWND h = w.parent; h != nullptr;) {
    auto pw = Get(h);
    if (!pw) break;
    p += FrameOffset(*pw);
    if (pw->parent == nullptr) break;
    p += pw->rect.topLeft();
    h = pw->parent;
  }
  return p;
}

// A window shows only if it and each of its ancestors have WS_VISIBLE. Minimising is not
// considered, because a minimised window keeps that bit.
bool Visible(HWND hwnd) {
  for (HWND h = hwnd; h != nullptr;) {
    auto w = Get(h);
    if (!w || !(w->style & WS_VISIBLE)) return false;
    h = w->parent;
  }
  return hwnd != nullptr;
}

// Takes pt relative to the outer corner of top and returns the innermost visible child there, or
// top itself. Children are stored bottom to top, so the reverse loop meets the uppermost first.
// WS_DISABLED plays no part in the choice.
HWND DeepestChildAt(HWND top, QPoint pt) {
  HWND cur = top;
  QPoint local = pt;
  if (auto t = Get(top)) local -= FrameOffset(*t);
  for (;;) {
    auto w = Get(cur);
    if (!w) return cur;
    HWND hit = nullptr;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
      auto c = Get(*it);
      if (!c || !(c->style & WS_VISIBLE) || !c->rect.contains(local)) continue;
      // A window region is relative to the window's outer corner, not to its client area, so only
      // the rect's position is taken off here.
      if (c->windowRgn && !c->windowRgn->contains(local - c->rect.topLeft())) continue;
      hit = *it;
      // Moves the point into the client coordinates of the child that was hit, because the rects
      // of that child's own children are measured from there.
      local -= c->rect.topLeft() + FrameOffset(*c);
      break;
    }
    if (hit == nullptr) return cur;
    cur = hit;
  }
}

HWND FocusWindow() { return g_focus; }

}  // namespace win::wnd

using namespace win::wnd;

// ---- classes --------------------------------------------------------------------------------

static ATOM AddClass(std::shared_ptr<WndClass> c) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (c->name.empty() || c->proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only a class of the same instance that is not built in counts as a duplicate. Two modules may
  // each register the same name, and a program may reuse the name of a built-in control.
  for (auto& e : Classes()) {
    if (e->instance == c->instance && !e->system && Lower(e->name) == Lower(c->name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  c->atom = g_nextAtom++;
  Classes().push_back(c);
  return c->atom;
}

namespace win::wnd {
// Runs its body once per process. Class registration, class queries and window creation call it
// first, so the built-in classes exist before a lookup and no separate start-up call is needed.
void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto edit = std::make_shared<WndClass>();
    edit->name = L"EDIT";
    edit->proc = EditProc;
    edit->system = true;
    edit->style = CS_DBLCLKS;
    edit->cursor = LoadCursorW(nullptr, IDC_IBEAM);
    AddClass(edit);
    auto tree = std::make_shared<WndClass>();
    tree->name = L"SysTreeView32";
    tree->proc = TreeViewProc;
    tree->system = true;
    tree->style = CS_DBLCLKS;
    tree->cursor = ArrowCursor();
    AddClass(tree);
    auto tip = std::make_shared<WndClass>();
    tip->name = TOOLTIPS_CLASSW;
    tip->proc = TooltipProc;
    tip->system = true;
    AddClass(tip);
  });
}
}  // namespace win::wnd

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  RegisterSystemClasses();
  if (wc == nullptr || wc->lpszClassName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_shared<WndClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  // A negative count becomes 0, because CreateWindowExW casts this to size_t; -1 would ask for an
  // enormous block of extra bytes.
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSm = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  return AddClass(c);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (wc == nullptr) return 0;
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                 wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                 wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

// Built-in classes are refused with the same error as unknown names. A class that still has a
// window is kept as well, compared by object and not by name, since classes of different instances
// may share a name.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto c = FindClass(name, instance, false);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [k, w] : Windows()) {
    if (w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS_VALUE);
      return FALSE;
    }
  }
  auto& v = Classes();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

// Returns the class atom as the success value. The name in the result is the caller's own pointer,
// so it lasts only as long as the caller's string. Built-in classes report a null instance, and no
// menu name is kept.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* wc) {
  RegisterSystemClasses();
  auto c = FindClass(name, instance, false);
  if (!c || wc == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->system ? nullptr : c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = name;
  wc->hIconSm = c->iconSm;
  return c->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc) {
  WNDCLASSEXW ex{};
  if (wc == nullptr || !GetClassInfoExW(instance, name, &ex)) return FALSE;
  *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon,
                  ex.hCursor, ex.hbrBackground, nullptr, ex.lpszClassName};
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int count) {
  auto w = Get(hwnd);
  win::RemoteWindowInfo remote;
  if ((!w && !RemoteInfo(hwnd, remote)) || name == nullptr || count <= 0) return 0;
  const std::wstring& cls = w ? w->cls->name : remote.className;
  // Leaves room for the terminator. With count 3 the name "EDIT" gives n = 2, so the buffer holds
  // "ED" and a zero, and the call returns 2.
  const int n = std::min<int>(static_cast<int>(cls.size()), count - 1);
  std::wmemcpy(name, cls.data(), n);
  name[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w) return 0;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCL_STYLE: return w->cls->style;
    default: return 0;
  }
}

// The new value is stored in the class object that its windows share, so it takes effect for all
// of them. An index outside the three handled here changes nothing and returns 0, which may also
// be a genuine old value.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  switch (index) {
    case GCLP_HCURSOR: w->cls->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: w->cls->background = reinterpret_cast<HBRUSH>(value); break;
    case GCL_STYLE: w->cls->style = static_cast<UINT>(value); break;
    default: return 0;
  }
  return old;
}

// ---- creation and destruction -------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  RegisterSystemClasses();
  auto cls = FindClass(className, instance, true);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS_VALUE);
    return nullptr;
  }
  // HWND_MESSAGE is a marker, not a window. Such a window has no parent or surface and is left out
  // of the top-level lists, but it receives messages like others.
  const bool messageOnly = parent == HWND_MESSAGE;
  if (messageOnly) parent = nullptr;
  HWND remoteParent = nullptr;  // a child docked in a window of another process
  // Only a WS_CHILD window can be docked in another process. Locally it then has no parent, so it
  // is treated as top-level with a surface of its own; remoteParent records where it belongs.
  if ((style & WS_CHILD) && parent != nullptr && Get(parent) == nullptr && IsRemote(parent)) {
    remoteParent = parent;
    parent = nullptr;
  }
  if (parent != nullptr && Get(parent) == nullptr) {  // other parents and owners live in this process
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && parent == nullptr && !messageOnly && remoteParent == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD_VALUE);
    return nullptr;
  }
  // The default in x decides for both coordinates, and the one in width for both sizes, so
  // whatever came in y or height is replaced in that case.
  if (x == CW_USEDEFAULT) x = y = 100;
  if (width == CW_USEDEFAULT) width = 640, height = 480;
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->thread = win::detail::EnsureQueue();
  // The window starts hidden even if WS_VISIBLE was asked for. ShowWindow sets the bit at the end;
  // were it set already, ShowWindow would take the window as shown and skip WM_SHOWWINDOW and the
  // first invalidation.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->messageOnly = messageOnly;
  w->instance = instance;
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  w->rect = QRect(x, y, std::max(0, width), std::max(0, height));
  if (remoteParent != nullptr) {
    w->remoteParent = remoteParent;
    // The offset in the host is kept beside the screen position in rect. With the host's client
    // origin at (200,150), creating at (10,20) gives a rect at (210,170) and an offset of (10,20).
    w->remoteOffset = QPoint(x, y);
    w->rect.translate(RemoteClientOrigin(remoteParent));
  }
  if (windowName != nullptr) w->text = windowName;
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument carries the control id, as in Win32; GetDlgItem searches for
    // it later.
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parent != nullptr) {
    w->owner = TopLevel(parent);  // a popup's owner is always a top-level window
  }
  HWND hwnd;
  {
    // The handle, the table entry and the link to the parent are made in one locked step, so
    // another thread cannot find the window half connected. Adding it at the end of the parent's
    // list puts it on top of its siblings.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    hwnd = NextWindowHandle();
    w->handle = hwnd;
    Windows()[reinterpret_cast<uintptr_t>(hwnd)] = w;
    if (w->parent != nullptr) Get(w->parent)->children.push_back(hwnd);
    ResizeSurface(*w);
  }
  EnsureThreadHooks();

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // The window must be in the table before this, since the procedure may call functions with hwnd.
  // A zero answer cancels the creation. The error is set after DestroyWindow, whose handlers may
  // set codes of their own.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The frame is worked out between the two creation messages, so that a WM_CREATE handler asking
  // for its client area gets an answer that takes the frame into account.
  RecalcFrame(hwnd, w->rect);
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window and still returned success. The messages
  // below can do the same, hence the second test at the end.
  if (!IsWindow(hwnd)) return nullptr;
  if (remoteParent != nullptr) AnnounceDock(hwnd, remoteParent);  // so that it follows the host
  const QSize client = ClientSize(*w);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.x(), w->rect.y()));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works from the outside in: owned windows, then capture and focus, then visibility and
// activation, and last the two destroy messages. WM_DESTROY goes down the tree while the windows
// are all intact; only after that does FinalDestroy remove them from the bottom up.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);  // only the creating thread may destroy a window
    return FALSE;
  }
  // A handler may call DestroyWindow again for a window already on its way out. That counts as
  // success and must not restart the sequence.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first.
  for (auto& o : AllWindows()) {
    if (o->owner == hwnd && !o->destroying) DestroyWindow(o->handle);
  }
  // Released while the windows still exist, so the one that loses the capture or focus still gets
  // WM_CAPTURECHANGED or WM_KILLFOCUS.
  if (g_capture != nullptr && InSubtree(hwnd, g_capture)) ReleaseCapture();
  if (g_focus != nullptr && InSubtree(hwnd, g_focus)) SetFocus(nullptr);
  const bool wasActive = g_active == hwnd;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    w->style &= ~WS_VISIBLE;
  }
  HideWidget(hwnd);
  GeometryChanged();
  if (wasActive) {
    SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    // Cleared before the owner is activated, so SetActiveWindow finds no previous window and does
    // not send this one a second WM_ACTIVATE.
    g_active = nullptr;
    if (w->owner != nullptr && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) SetActiveWindow(w->owner);
  }
  if (w->parent != nullptr && Visible(w->parent)) {
    // The parent repaints the area the child leaves.
    RECT r{w->rect.left(), w->rect.top(), w->rect.right() + 1, w->rect.bottom() + 1};
    InvalidateRect(w->parent, &r, TRUE);
  }
  SendDestroy(hwnd);
  FinalDestroy(hwnd);
  return TRUE;
}

// Also true for a window of another process, for which Get returns null.
BOOL IsWindow(HWND hwnd) { return Get(hwnd) != nullptr || IsRemote(hwnd) ? TRUE : FALSE; }
BOOL IsWindowVisible(HWND hwnd) { return Visible(hwnd) ? TRUE : FALSE; }
// Looks at the window's own bit only; a child of a disabled parent still counts as enabled.
BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Get(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd) {
  auto w = Get(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
  auto w = Get(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  auto w = Get(hwnd);
  if (win::RemoteWindowInfo remote; !w && RemoteInfo(hwnd, remote)) {
    if (pid != nullptr) *pid = remote.processId;
    return remote.threadId;
  }
  if (!w) return 0;
  if (pid != nullptr) *pid = static_cast<DWORD>(getpid());
  return w->thread;
}

// Returns whether the window was disabled before the call, not whether the call worked.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
  }
  // The state already matches the request, so no WM_ENABLE is sent. Enabling an enabled window
  // compares false with false and returns FALSE here.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  if (!enable) {
    if (g_capture != nullptr && InSubtree(hwnd, g_capture)) ReleaseCapture();
    if (g_focus != nullptr && InSubtree(hwnd, g_focus)) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

// ---- window data ------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      // Reads a whole LONG_PTR where one fits and otherwise a LONG near the end of the extra
      // bytes. With 12 bytes and an 8-byte LONG_PTR, indexes 0 to 4 read 8 bytes and 5 to 8 read
      // 4. memcpy is used because the index need not be aligned. SetWindowLongPtrW applies the
      // same limits.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX_VALUE);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    // The previous procedure goes back to the caller, who needs it to pass messages on. Once it
    // differs from the class's procedure, FinalDestroy no longer sends a built-in control
    // WM_NCDESTROY when its thread ends.
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT: {
      if (w->parent != nullptr) break;
      // The owner is a top-level window of this process, and never the window itself or
      // one it owns: an owner loop would have each stay above the other.
      HWND owner = value != 0 ? TopLevel(reinterpret_cast<HWND>(value)) : nullptr;
      bool loop = false;
      // Follows the owners of the proposed owner. If A owns B and B is now to own A, the walk goes
      // from B to A, meets hwnd and refuses. As loops are never stored by this check, the walk
      // comes to an end.
      for (auto o = Get(owner); o && !loop; o = Get(o->owner)) loop = o->handle == hwnd;
      if ((value != 0 && owner == nullptr) || loop) {
        SetLastError(value != 0 && owner == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->owner = owner;
      OwnerChanged(hwnd);
      break;
    }
    case GWLP_ID: w->id = value; break;
    case GWL_STYLE: {
      const DWORD keep = w->style & WS_VISIBLE;  // visibility changes through ShowWindow
      w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | keep;
      break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
      } else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        const LONG v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
      } else {
        SetLastError(ERROR_INVALID_INDEX_VALUE);
        return 0;
      }
  }
  return old;
}

// Keeps only the low 32 bits, so a pointer stored under GWLP_USERDATA has to be read with
// GetWindowLongPtrW.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // Style words are unsigned 32-bit values stored in a LONG.
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  }
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// Setting a name again replaces its handle. The handle is only stored: nothing here closes it, and
// the program takes it back with RemovePropW before it frees what it refers to. A stored null
// looks like a missing entry to GetPropW.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  auto w = Get(hwnd);
  if (!w || name == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  auto w = Get(hwnd);
  if (!w || name == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  auto w = Get(hwnd);
  if (!w || name == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// The text goes through the window procedure as WM_SETTEXT, so a control can react to the change
// or keep the text itself. Null is sent as an empty string.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int count) {
  if (!IsWindow(hwnd) || text == nullptr || count <= 0) return 0;
  // The buffer is a valid empty string before the message goes out, in case the procedure does not
  // handle WM_GETTEXT.
  text[0] = 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- hierarchy ----------------------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  // A docked child has no local parent, so its host in the other process has to be tested first.
  if (w->remoteParent != nullptr) return w->remoteParent;
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;  // for popups GetParent answers the owner
}

// Moves the window between the lists of children and returns the former parent. The rect is not
// converted: the same numbers now count from the new parent's client area, or from the screen. The
// child lands on top of its new siblings.
HWND SetParent(HWND child, HWND parent) {
  auto w = Get(child);
  if (!w && IsRemote(child)) return RemoteReparent(child, parent);
  if (!w || (parent != nullptr && Get(parent) == nullptr)) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  HWND old = w->parent;
  const HWND oldRemote = w->remoteParent;  // a docked child comes home
  w->remoteParent = nullptr;
  GeometryChanged();
  if (old != nullptr) {
    auto& c = Get(old)->children;
    c.erase(std::remove(c.begin(), c.end(), child), c.end());
  }
  w->parent = parent;
  if (parent != nullptr) {
    Get(parent)->children.push_back(child);
    w->style |= WS_CHILD;
    HideWidget(child);
  } else {
    w->style &= ~WS_CHILD;
    // Has to follow the clearing of w->parent, since ResizeSurface does nothing for a window with
    // a parent. As a child the window drew on its ancestor's surface and may have none of its own.
    ResizeSurface(*w);
  }
  // The desktop stands for a former top-level position, so that null is left to mean failure.
  return old != nullptr ? old : (oldRemote != nullptr ? oldRemote : GetDesktopWindow());
}

// A fixed value that stands for the desktop. SetParent and GetAncestor return it where there is no
// parent, and FindWindowExW treats it like a null parent.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000)); }

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.back();  // top of the Z order
  // Built with the top first, so GW_HWNDNEXT goes down the Z order. Children come from their
  // parent's list; top-level windows are taken in descending handle order. A message-only window
  // is not in the list, so it has no next or previous window.
  std::vector<HWND> siblings;
  if (w->parent != nullptr) {
    auto p = Get(w->parent);
    siblings.assign(p->children.rbegin(), p->children.rend());  // top first
  } else {
    for (auto& o : AllWindows())
      if (o->parent == nullptr && !o->messageOnly) siblings.insert(siblings.begin(), o->handle);
  }
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent != nullptr ? w->parent : GetDesktopWindow();
    case GA_ROOT: return TopLevel(hwnd);
    // Climbs to the top-level window and from there along the owners. Owners are resolved with
    // TopLevel when they are set, so the loop does not climb parents again. For a button in a
    // dialog owned by a main window, the result is the main window.
    case GA_ROOTOWNER: {
      HWND h = TopLevel(hwnd);
      while (auto t = Get(h)) {
        if (t->owner == nullptr) break;
        h = t->owner;
      }
      return h;
    }
    default: return nullptr;
  }
}

BOOL IsChild(HWND parent, HWND hwnd) {
  if (parent == hwnd) return FALSE;
  auto w = Get(hwnd);
  return w && w->parent != nullptr && InSubtree(parent, hwnd) ? TRUE : FALSE;
}

// Searches direct children only, from the bottom of the Z order; if two share an id, the lower one
// is returned.
HWND GetDlgItem(HWND dialog, int id) {
  auto w = Get(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = Get(c);
    if (cw && cw->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Get(hwnd);
  return w && w->parent != nullptr ? static_cast<int>(w->id) : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  auto w = Get(parent);
  if (!w || proc == nullptr) return FALSE;
  // A copy, top first, because the callback may create, destroy or reorder windows. Those
  // destroyed before their turn are skipped, and each child is reported before its own children.
  std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
  for (HWND c : kids) {
    if (!IsWindow(c)) continue;
    if (!proc(c, param)) return FALSE;
    EnumChildWindows(c, proc, param);
  }
  return TRUE;
}

// Inserting at the front reverses the order of the table, so the highest handle value comes first.
// WindowFromPoint starts from this list and then corrects it for activation and ownership.
static std::vector<HWND> TopLevels() {
  std::vector<HWND> out;
  for (auto& w : AllWindows())
    if (w->parent == nullptr && !w->messageOnly) out.insert(out.begin(), w->handle);
  return out;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (proc == nullptr) return FALSE;
  for (HWND h : TopLevels())
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  for (HWND h : RemoteTopLevels())
    if (!proc(h, param)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM param) {
  if (proc == nullptr) return FALSE;
  for (HWND h : TopLevels()) {
    auto w = Get(h);
    if (w && w->thread == thread && !proc(h, param)) return FALSE;
  }
  return TRUE;
}

// Searches one level: the top-level windows, or the direct children of parent. Candidates up to
// and including after are skipped, so passing the last result back continues the search; an after
// that is not in the list finds nothing. Class names ignore case, while titles must match exactly.
HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  std::vector<HWND> list;
  if (parent == nullptr || parent == GetDesktopWindow()) {
    list = TopLevels();
  } else if (auto p = Get(parent)) {
    list.assign(p->children.rbegin(), p->children.rend());
  }
  bool started = after == nullptr;
  for (HWND h : list) {
    if (!started) {
      started = h == after;
      continue;
    }
    auto w = Get(h);
    if (!w) continue;
    if (className != nullptr) {
      if (IsAtom(className) ? w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                            : Lower(w->cls->name) != Lower(className))
        continue;
    }
    if (windowName != nullptr && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

// Windows of this process win over those of others, which are asked only if nothing matches here.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  HWND local = FindWindowExW(nullptr, nullptr, className, windowName);
  return local != nullptr ? local : FindRemote(className, windowName);
}

// ---- geometry -----------------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
  auto w = Get(hwnd);
  if (win::RemoteWindowInfo remote; !w && rc != nullptr && RemoteInfo(hwnd, remote)) {
    *rc = remote.rect;
    return TRUE;
  }
  if (!w || rc == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // ScreenOrigin gives the client corner, so the frame is taken off again to reach the outer
  // corner. For a top-level window at (100,100) with frame offset (4,20), that is (104,120) less
  // (4,20).
  const QPoint o = ScreenOrigin(*w) - FrameOffset(*w);
  *rc = RECT{o.x(), o.y(), o.x() + w->rect.width(), o.y() + w->rect.height()};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rc) {
  auto w = Get(hwnd);
  if (win::RemoteWindowInfo remote; !w && rc != nullptr && RemoteInfo(hwnd, remote)) {
    *rc = RECT{0, 0, remote.rect.right - remote.rect.left, remote.rect.bottom - remote.rect.top};
    return TRUE;
  }
  if (!w || rc == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  const QSize client = ClientSize(*w);
  *rc = RECT{0, 0, client.width(), client.height()};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  auto w = Get(hwnd);
  if (!w || pt == nullptr) return FALSE;
  const QPoint o = ScreenOrigin(*w);
  pt->x += o.x();
  pt->y += o.y();
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  auto w = Get(hwnd);
  if (!w || pt == nullptr) return FALSE;
  const QPoint o = ScreenOrigin(*w);
  pt->x -= o.x();
  pt->y -= o.y();
  return TRUE;
}

// Shifts the points by the difference of the two client origins. A null handle leaves its origin
// at (0,0), which means screen coordinates. From origin (114,125) to origin (100,100) the shift is
// (14,25), so (1,1) becomes (15,26). The shift is also returned, x in the low word.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  QPoint a, b;
  if (auto w = Get(from)) a = ScreenOrigin(*w);
  if (auto w = Get(to)) b = ScreenOrigin(*w);
  const QPoint d = a - b;
  for (UINT i = 0; i < count; ++i) {
    pts[i].x += d.x();
    pts[i].y += d.y();
  }
  return MAKELONG(static_cast<WORD>(d.x()), static_cast<WORD>(d.y()));
}

BOOL AdjustWindowRectEx(LPRECT rc, DWORD, BOOL, DWORD) { return rc != nullptr ? TRUE : FALSE; }

// Takes client coordinates and looks at direct children only, hidden ones included, top first. A
// point outside the client area gives null, and one inside that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  auto w = Get(parent);
  if (!w) return nullptr;
  if (!QRect(QPoint(0, 0), ClientSize(*w)).contains(QPoint(pt.x, pt.y))) return nullptr;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    auto c = Get(*it);
    if (c && c->rect.contains(QPoint(pt.x, pt.y))) return *it;
  }
  return parent;
}

HWND WindowFromPoint(POINT pt) {
  std::vector<HWND> tops = TopLevels();
  // The active window sits on top, but for the windows it owns.
  if (HWND active = g_active; active != nullptr) {
    tops.erase(std::remove(tops.begin(), tops.end(), active), tops.end());
    // The windows owned by the active one move to the front in their existing order, and the
    // active one goes right behind them. With B active and owning C, the list D, C, B, A becomes
    // C, B, D, A.
    auto owned = std::stable_partition(tops.begin(), tops.end(), [active](HWND h) {
      auto w = Get(h);
      return w && w->owner == active;
    });
    tops.insert(owned, active);
  }
  // A window placed beneath its owner comes right after it.
  for (size_t i = 0; i < tops.size();) {
    auto w = Get(tops[i]);
    auto at = w && w->belowOwner ? std::find(tops.begin() + static_cast<std::ptrdiff_t>(i) + 1, tops.end(), w->owner)
                                 : tops.end();
    if (at == tops.end()) {
      ++i;
      continue;
    }
    const HWND below = tops[i];
    // Inserts the window after its owner and then removes the earlier copy, so C, B, D becomes B,
    // C, D. The index stays put because a new window now stands there. The search looks only
    // behind the window, so one already after its owner is not moved again.
    tops.insert(at + 1, below);
    tops.erase(tops.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const QPoint screen(pt.x, pt.y);
  for (HWND h : tops) {
    auto w = Get(h);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !w->rect.contains(screen)) continue;
    const QPoint local = screen - w->rect.topLeft();
    if (w->windowRgn && !w->windowRgn->contains(local)) continue;
    // The mouse passes through a click-through layered window, and through the wholly
    // transparent pixels of one with per-pixel alpha.
    if (ClickThrough(*w)) continue;
    if (PerPixelLayered(*w)) {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      if (!w->surface || !w->surface->image.valid(local) || qAlpha(w->surface->image.pixel(local)) == 0) continue;
    }
    return DeepestChildAt(h, local);
  }
  return nullptr;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->remoteParent != nullptr && !(flags & SWP_NOMOVE)) {  // docked: x, y are in the host's client area
    const QPoint origin = RemoteClientOrigin(w->remoteParent);
    // The offset is remembered in the host's coordinates, while x and y go on as screen
    // coordinates like the rect. With a host origin of (200,150), moving to (10,20) sets the rect
    // to (210,170).
    w->remoteOffset = QPoint(x, y);
    x += origin.x();
    y += origin.y();
  }
  QRect old, next;
  QSize oldClient;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    old = w->rect;
    oldClient = ClientSize(*w);
    next = old;
    if (!(flags & SWP_NOMOVE)) next.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) next.setSize(QSize(std::max(0, cx), std::max(0, cy)));
    w->rect = next;
    ResizeSurface(*w);
    GeometryChanged();
    if (!(flags & SWP_NOZORDER)) {
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      else if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      // For a top-level window only its place relative to its owner is recorded. Raising it clears
      // the mark, naming its owner sets it, and other values of after leave it as it was.
      if (w->parent == nullptr) {
        if (after == HWND_TOP || after == HWND_TOPMOST) w->belowOwner = false;
        else if (after != nullptr && after == w->owner) w->belowOwner = true;
      }
      if (w->parent != nullptr && after != hwnd && after != HWND_NOTOPMOST) {
        // Among its siblings (kept bottom to top): on top, at the bottom, or just below `after`.
        auto& c = Get(w->parent)->children;
        const bool sibling = std::find(c.begin(), c.end(), after) != c.end();
        // An after that is not a sibling leaves the order alone. With siblings a, b, c from bottom
        // to top, placing a after c first removes a and then inserts it before c, giving b, a, c:
        // just below c, as Win32 has it.
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_BOTTOM || sibling) {
          c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
          if (after == HWND_BOTTOM) c.insert(c.begin(), hwnd);
          else if (after == HWND_TOP || after == HWND_TOPMOST) c.push_back(hwnd);
          else c.insert(std::find(c.begin(), c.end(), after), hwnd);
        }
      }
    }
  }
  // Messages are sent from here on, with the lock released. The frame comes first, because the
  // client size sent in WM_SIZE below depends on it.
  if (next.size() != old.size() || (flags & SWP_FRAMECHANGED)) RecalcFrame(hwnd, old);
  // A changed frame is painted at once (BeginPaint sends WM_NCPAINT).
  if ((flags & SWP_FRAMECHANGED) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  if (next.topLeft() != old.topLeft()) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(next.x(), next.y()));
  // The client area can change while the outer size does not, as when a style change adds a frame,
  // so both are compared.
  if (next.size() != old.size() || ClientSize(*w) != oldClient) {
    const QSize client = ClientSize(*w);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  }
  // The parent repaints the area the child covered before the move; the child's new place is not
  // part of this rectangle.
  if (w->parent != nullptr && next != old && Visible(w->parent) && !(flags & SWP_NOREDRAW)) {
    RECT r{old.left(), old.top(), old.left() + old.width(), old.top() + old.height()};
    InvalidateRect(w->parent, &r, TRUE);
  }
  SyncWidgetGeometry(hwnd);
  if (!(flags & SWP_NOZORDER) && w->parent == nullptr) RestackWidget(hwnd);
  if (next != old || !(flags & SWP_NOZORDER)) {
    WINDOWPOS pos{hwnd, after, next.x(), next.y(), next.width(), next.height(), flags};
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have destroyed the window, so showing or hiding it is skipped. The change
    // itself was made, hence TRUE.
    if (!IsWindow(hwnd)) return TRUE;
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- visibility, activation, focus, capture ---------------------------------------------------------

// Owned windows go with their owner when it is minimised, and come back with it.
static void HideOwnedWithOwner(HWND owner) {
  for (auto& o : AllWindows()) {
    if (o->owner != owner || o->parent != nullptr || o->destroying || !(o->style & WS_VISIBLE)) continue;
    SendMessageW(o->handle, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    if (!IsWindow(o->handle)) continue;
    {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      o->style &= ~WS_VISIBLE;
      // Marks the window as hidden by the minimising, so ShowOwnedWithOwner brings back these
      // windows and not ones the program had hidden itself. Windows owned by this one follow
      // through the recursive call.
      o->hiddenWithOwner = true;
    }
    GeometryChanged();
    HideWidget(o->handle);
    HideOwnedWithOwner(o->handle);
  }
}

static void ShowOwnedWithOwner(HWND owner) {
  for (auto& o : AllWindows()) {
    if (o->owner != owner || !o->hiddenWithOwner) continue;
    // Cleared before the visibility test: if the program has shown the window in the meantime, the
    // mark is used up and nothing more is done.
    o->hiddenWithOwner = false;
    if (o->style & WS_VISIBLE) continue;
    SendMessageW(o->handle, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    if (!IsWindow(o->handle)) continue;
    {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      o->style |= WS_VISIBLE;
    }
    GeometryChanged();
    // A window that is itself minimised gets its visible bit back but no widget until it is
    // restored.
    if (!(o->style & WS_MINIMIZE)) ShowWidget(o->handle, false);
    ShowOwnedWithOwner(o->handle);
  }
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Get(hwnd);
  if (!w) return IsRemote(hwnd) ? RemoteShow(hwnd, cmd) : FALSE;
  // The return value of ShowWindow is the earlier visibility, not success: showing a hidden window
  // returns FALSE.
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    w->hiddenWithOwner = false;  // nor does it come back with its owner
    if (!wasVisible) return FALSE;
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      w->style &= ~WS_VISIBLE;
    }
    GeometryChanged();
    HideWidget(hwnd);
    if (g_capture != nullptr && InSubtree(hwnd, g_capture)) ReleaseCapture();
    if (g_focus != nullptr && InSubtree(hwnd, g_focus)) {
      // A hidden child hands the focus back to its parent (the keys stay in the window the
      // user works in); a hidden top-level window leaves none.
      HWND parent = nullptr;
      if ((w->style & WS_CHILD) != 0 && w->parent != nullptr) {
        auto p = Get(w->parent);
        if (p && !p->destroying) parent = w->parent;
      }
      SetFocus(parent);
    }
    if (g_active == hwnd) {
      // Cleared before the messages, so their handlers no longer see this window as active and the
      // owner's activation below does not deactivate it again.
      g_active = nullptr;
      SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
      SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      if (w->owner != nullptr && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) SetActiveWindow(w->owner);
    }
    if (w->parent != nullptr && Visible(w->parent)) {
      RECT r{w->rect.left(), w->rect.top(), w->rect.left() + w->rect.width(), w->rect.top() + w->rect.height()};
      InvalidateRect(w->parent, &r, TRUE);
    }
    return TRUE;
  }
  std::optional<QRect> place;  // a maximised window covers its monitor's work area
  WPARAM sizeKind = SIZE_RESTORED;
  bool minimised = false;         // became minimised now: told with SIZE_MINIMIZED
  bool backFromMinimised = false;  // left the minimised state now: told with its client size
  {
    // Only the state bits change under the lock; the flags set here decide which messages follow
    // once it is released. Minimising leaves the rect alone, so coming back needs no new place.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) {
      minimised = !(w->style & WS_MINIMIZE);
      w->style |= WS_MINIMIZE;
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
      if ((w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE) && w->normalRect.isValid()) place = w->normalRect;
      backFromMinimised = (w->style & WS_MINIMIZE) != 0;
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    } else if (cmd == SW_MAXIMIZE && !(w->style & WS_MAXIMIZE) && w->parent == nullptr) {
      // Reached only when the window is not maximised yet, so a second SW_MAXIMIZE does not
      // overwrite the normal place with the maximised one.
      w->normalRect = w->rect;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      sizeKind = SIZE_MAXIMIZED;
    }
  }
  if (sizeKind == SIZE_MAXIMIZED) place = MaximizedPlace(hwnd);  // asks the window, so unlocked
  if (place) {
    SetWindowPos(hwnd, nullptr, place->x(), place->y(), place->width(), place->height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos reports a new size as SIZE_RESTORED. This further WM_SIZE tells the window that
    // it is maximised, and goes out even if its size did not change.
    if (sizeKind == SIZE_MAXIMIZED) {
      const QSize client = ClientSize(*w);
      SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.width(), client.height()));
    }
  }
  if (minimised) {
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    if (!IsWindow(hwnd)) return FALSE;
  } else if (backFromMinimised) {
    const QSize client = ClientSize(*w);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if (!IsWindow(hwnd)) return FALSE;
  }
  if (!wasVisible) {
    // Sent before the visible bit is set, so the handler still sees the window as hidden and can
    // prepare or destroy it.
    SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(hwnd)) return FALSE;
    {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      w->style |= WS_VISIBLE;
    }
    GeometryChanged();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE &&
                        cmd != SW_MINIMIZE && w->parent == nullptr && !(w->exStyle & WS_EX_NOACTIVATE) &&
                        !w->messageOnly;
  // Only top-level windows are shown through a widget; a child appears when its invalidated area
  // is painted. A minimised window loses its widget but keeps WS_VISIBLE, so IsWindowVisible stays
  // true.
  if (w->parent == nullptr && !w->messageOnly) {
    if (w->style & WS_MINIMIZE) HideWidget(hwnd);
    else ShowWidget(hwnd, activate);
    if (minimised) HideOwnedWithOwner(hwnd);
    else if (backFromMinimised) ShowOwnedWithOwner(hwnd);
  }
  if (activate) SetActiveWindow(hwnd);
  return wasVisible ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND top = hwnd != nullptr ? TopLevel(hwnd) : nullptr;
  if (hwnd != nullptr && top == nullptr) return nullptr;
  HWND old = g_active;
  if (old == top) return old;
  // Stored before the messages go out, so handlers that ask for the active window get the new one.
  // The old window is told first. Activating a child activates its top-level window.
  g_active = top;
  if (old != nullptr && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
  }
  if (top != nullptr) {
    SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  } else if (g_focus != nullptr) {
    // Without an active window no window may keep the keyboard.
    SetFocus(nullptr);
  }
  return old;
}

HWND GetActiveWindow() { return g_active; }
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  ShowWidget(TopLevel(hwnd), true);
  return TRUE;
}
HWND GetForegroundWindow() { return g_active; }

HWND SetFocus(HWND hwnd) {
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = g_focus;
  if (old == hwnd) return old;
  if (hwnd != nullptr) {
    HWND top = TopLevel(hwnd);
    if (top != g_active) {
      g_focus = hwnd;  // activation below must not move the focus elsewhere
      SetActiveWindow(top);
      // A WM_ACTIVATE handler may have set the focus to a control of its own choice. That choice
      // stands, and this call ends without messages. Otherwise the old value is put back, so that
      // the code below handles the change like one within the active window.
      if (g_focus != hwnd) return old;
      g_focus = old;
    }
  }
  g_focus = hwnd;
  if (win::TakesInputMethod(old) != win::TakesInputMethod(hwnd)) InputTargetChanged();
  if (old != nullptr && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on. WM_SETFOCUS then goes only to the window
  // that got it through the later call.
  if (hwnd != nullptr && g_focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return g_focus; }

// The window that loses the capture is told which one takes it. Capturing again for the same
// window sends nothing.
HWND SetCapture(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND old = g_capture;
  g_capture = hwnd;
  if (old != nullptr && old != hwnd && IsWindow(old)) {
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return old;
}

// The capture is cleared before the message, so a handler of WM_CAPTURECHANGED that calls
// ReleaseCapture again finds none and the calls do not go round in circles.
BOOL ReleaseCapture() {
  HWND old = g_capture;
  g_capture = nullptr;
  if (old != nullptr && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return g_capture; }

// ---- painting --------------------------------------------------------------------------------------

static QRegion ClientRegion(const Window& w) { return QRegion(QRect(QPoint(0, 0), ClientSize(w))); }

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  auto w = Get(hwnd);
  if (!w) return hwnd == nullptr ? TRUE : FALSE;
  DWORD thread;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // The area added is cut to the client area, and without a region it is the whole of it. It
    // joins what is already pending. The caller's region is only read and stays the caller's.
    QRegion add = ClientRegion(*w);
    if (region != nullptr) {
      auto* r = win::gdi::AsRegion(region);
      if (r == nullptr) return FALSE;
      add &= r->region;
    }
    w->update |= add;
    if (erase) w->erase = true;
    thread = w->thread;
  }
  // The thread that owns the window does the painting, so it is woken to notice the pending area,
  // even when another thread invalidated it.
  win::detail::WakeThread(thread);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  auto w = Get(hwnd);
  if (!w) return hwnd == nullptr ? TRUE : FALSE;
  DWORD thread;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    QRegion add = ClientRegion(*w);
    // A RECT leaves out its right and bottom edges, while QRect's corner points are included.
    // {0,0,10,10} becomes the corners (0,0) and (9,9), which is 10 by 10 pixels.
    if (rc != nullptr) add &= QRegion(QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)));
    w->update |= add;
    // The flag is only raised here. A later call without erase does not cancel an earlier request
    // for it.
    if (erase) w->erase = true;
    thread = w->thread;
  }
  win::detail::WakeThread(thread);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (rc == nullptr) w->update = QRegion();
  else w->update -= QRegion(QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)));
  // With nothing left to paint, a pending request to erase goes too; otherwise the next small
  // invalidation would erase without having asked for it.
  if (w->update.isEmpty()) w->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // Gives the bounding box, which may be larger than the pending region. The region itself stays
  // pending; BeginPaint or ValidateRect clears it.
  const QRect b = w->update.boundingRect();
  if (rc != nullptr) *rc = w->update.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return w->update.isEmpty() ? FALSE : TRUE;
}

// Sends WM_PAINT directly instead of waiting for the message loop, and only if something is
// pending and the window and its ancestors are visible. The message goes out after the lock is
// released.
BOOL UpdateWindow(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool pending;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    pending = !w->update.isEmpty() && Visible(hwnd);
  }
  if (pending) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN region, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  if (flags & RDW_FRAME) {
    auto w = Get(hwnd);
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!w->frame.isNull()) w->ncDirty = true;
  }
  if (flags & RDW_INVALIDATE) {
    if (region != nullptr) InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0);
    else InvalidateRect(hwnd, rc, (flags & RDW_ERASE) != 0);
    if (flags & RDW_ALLCHILDREN) {
      auto w = Get(hwnd);
      // The rectangle and region are in this window's coordinates, so children are invalidated
      // whole. RDW_UPDATENOW is taken off, which leaves them marked but not painted from here.
      for (HWND c : w->children) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
    }
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rc);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

// Visible child windows, in the parent's client coordinates.
static QRegion ChildArea(const Window& w) {
  QRegion r;
  for (HWND c : w.children) {
    auto cw = Get(c);
    if (cw && (cw->style & WS_VISIBLE)) r |= cw->windowRgn ? cw->windowRgn->translated(cw->rect.topLeft()) : QRegion(cw->rect);
  }
  return r;
}

// Where a window draws inside its top-level surface: its origin there and the area it
// may cover (client area without visible children, within its ancestors), in surface
// coordinates.
static bool WindowArea(const Window& w, QPoint& origin, QRegion& clip) {
  origin = OriginInTop(w);
  clip = ClientRegion(w) - ChildArea(w);
  for (HWND h = w.parent; h != nullptr;) {
    auto pw = Get(h);
    if (!pw) return false;
    // Brings the ancestor's client area into the window's own client coordinates. With the
    // window's origin at (14,25) and the parent's at (4,20), the area shifts by (-10,-5), so a
    // parent 200 wide cuts the window at x = 190.
    clip &= ClientRegion(*pw).translated(OriginInTop(*pw) - origin);
    h = pw->parent;
  }
  clip.translate(origin);
  return true;
}

// A DC on the window's part of its top-level surface: the client area (clipped to
// clientClip when given), or with `whole` the frame as well, origin at the window's
// top-left corner.
static HDC WindowDc(HWND hwnd, std::optional<QRegion> clientClip, bool whole = false) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto top = Get(TopLevel(hwnd));
  if (!top) return nullptr;
  // Drawing needs an image of the current size, so the top-level surface is brought up to date
  // before the DC refers to it.
  ResizeSurface(*top);
  QPoint origin;
  QRegion clip;
  if (!WindowArea(*w, origin, clip)) return nullptr;
  if (clientClip) clip &= clientClip->translated(origin);
  if (!whole) return win::gdi::NewWindowDc(hwnd, top->surface, origin, clip);
  // The frame around the client area, within the ancestors' client areas.
  const QPoint windowOrigin = origin - FrameOffset(*w);
  // The outer rectangle without the client rectangle leaves the ring of the frame. It is joined
  // with the client clip below, so children stay excluded from a whole-window DC.
  QRegion frame = QRegion(QRect(windowOrigin, w->rect.size())) - QRegion(QRect(origin, ClientSize(*w)));
  for (HWND h = w->parent; h != nullptr;) {
    auto pw = Get(h);
    if (!pw) break;
    frame &= ClientRegion(*pw).translated(OriginInTop(*pw));
    h = pw->parent;
  }
  return win::gdi::NewWindowDc(hwnd, top->surface, windowOrigin, clip | frame);
}

HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr) return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  HDC hdc = WindowDc(hwnd, std::nullopt);
  if (auto* dc = win::gdi::AsDc(hdc)) {
    // A program may keep this DC while windows move. The callback compares the geometry counter
    // first, so it costs little when nothing changed. Otherwise it finds the window again by
    // handle and recomputes the origin and clip. It holds no pointer to the Window, which may be
    // destroyed before the DC.
    dc->refresh = [stamp = g_geometry.load()](win::gdi::Dc* d) mutable {
      const unsigned now = g_geometry.load();
      if (now == stamp) return;
      stamp = now;
      std::lock_guard<std::recursive_mutex> lock(Lock());
      auto w = Get(d->hwnd);
      if (!w) {
        d->baseClip = QRegion();  // the window is gone: draw nowhere
      } else if (WindowArea(*w, d->origin, *(d->baseClip = QRegion()))) {
        if (auto top = Get(TopLevel(d->hwnd))) ResizeSurface(*top);
      }
      d->Changed();
    };
  }
  return hdc;
}

HDC GetWindowDC(HWND hwnd) { return WindowDc(hwnd, std::nullopt, true); }

static void Flush(HWND hwnd, HDC hdc) {
  auto* dc = win::gdi::AsDc(hdc);
  if (dc == nullptr || hwnd == nullptr) return;
  QRect area = dc->baseClip ? dc->baseClip->boundingRect() : QRect();
  RefreshWidget(hwnd, area);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  auto* dc = win::gdi::AsDc(hdc);
  if (dc == nullptr) return 0;
  // The area to refresh is read from the DC's clip, so this has to happen before the DC is
  // deleted.
  Flush(hwnd != nullptr ? TopLevel(hwnd) : nullptr, hdc);
  DeleteDC(hdc);
  return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = Get(hwnd);
  if (!w || ps == nullptr) return nullptr;
  QRegion update;
  bool erase;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // The pending area is taken and cleared before any painting. What is invalidated while the
    // window paints is therefore kept for the next WM_PAINT instead of being lost at the end.
    update = w->update;
    erase = w->erase;
    w->update = QRegion();
    w->erase = false;
  }
  bool frame = false;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    frame = w->ncDirty;
    w->ncDirty = false;
  }
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);  // the frame first, as the original does
  // The DC is clipped to the area that was pending, so a program that redraws its whole client
  // area touches only the part that needs it.
  HDC dc = WindowDc(hwnd, update);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  const QRect b = update.boundingRect();
  ps->rcPaint = update.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  ps->fErase = FALSE;
  // A handler that returns nonzero has erased the background. Otherwise fErase tells the program
  // to do it itself. Without a request to erase it stays FALSE.
  if (erase && dc != nullptr) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

// Puts the painted area on the screen through the top-level window's widget and then deletes the
// DC, so ps->hdc is not valid afterwards.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr || ps->hdc == nullptr) return FALSE;
  Flush(TopLevel(hwnd), ps->hdc);
  DeleteDC(ps->hdc);
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  auto w = Get(hwnd);
  if (!w) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // The shape is copied out of the handle, which is deleted below, so the caller must not use
    // the handle again. A null region removes the shape and makes the window rectangular.
    if (auto* r = win::gdi::AsRegion(region)) w->windowRgn = r->region;
    else w->windowRgn.reset();
  }
  if (region != nullptr) DeleteObject(region);  // the system owns the region now
  SyncWidgetGeometry(hwnd);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  auto w = Get(hwnd);
  auto* r = win::gdi::AsRegion(region);
  // ERROR also means that the window has no region, not only that a handle was wrong.
  if (!w || r == nullptr || !w->windowRgn) return ERROR;
  r->region = *w->windowRgn;
  if (r->region.isEmpty()) return NULLREGION;
  return r->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- layered windows ----------------------------------------------------------------------------------

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  auto w = Get(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Marks the window as drawn with attributes. While this is set UpdateLayeredWindow refuses it:
    // a layered window gets its transparency either from these values or from its own pixels.
    w->layeredAttrs = true;
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
  }
  SyncWidgetGeometry(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  auto w = Get(hwnd);
  // Fails for a layered window whose attributes were never set, so the defaults are not mistaken
  // for real values. Each output pointer may be null.
  if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layeredAttrs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (key != nullptr) *key = w->layeredKey;
  if (alpha != nullptr) *alpha = w->layeredAlpha;
  if (flags != nullptr) *flags = w->layeredFlags;
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* ptDst, SIZE* size, HDC hsrc, POINT* ptSrc, COLORREF,
                         BLENDFUNCTION* blend, DWORD) {
  auto w = Get(hwnd);
  // Only a top-level window qualifies, as the pixels go straight into its own surface.
  if (!w || !(w->exStyle & WS_EX_LAYERED) || w->layeredAttrs || w->parent != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Moving and resizing come first, so the surface has its new size when the copy below reads that
  // size. Redrawing is turned off because the caller supplies the pixels.
  if (ptDst != nullptr || size != nullptr) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    if (ptDst == nullptr) flags |= SWP_NOMOVE;
    if (size == nullptr) flags |= SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, ptDst ? ptDst->x : 0, ptDst ? ptDst->y : 0, size ? size->cx : 0,
                 size ? size->cy : 0, flags);
  }
  auto* src = win::gdi::AsDc(hsrc);
  if (src != nullptr && src->Target() != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const QPoint from = (ptSrc ? QPoint(ptSrc->x, ptSrc->y) : QPoint()) + src->Offset();
    win::gdi::ReleasePainter(&w->surface->image);
    QPainter p(&w->surface->image);
    // Source mode replaces the old pixels, alpha included. Blending would leave the previous
    // picture showing through the transparent parts.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), *src->Target(), QRect(from, w->surface->image.size()));
    if (blend != nullptr && blend->SourceConstantAlpha < 255) {
      // Scales colour and alpha of the copied pixels by the constant alpha. With 128 a fully
      // opaque pixel ends up with alpha 128, about half transparent; with 255 this step would
      // change nothing and is skipped.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.fillRect(w->surface->image.rect(), QColor(0, 0, 0, blend->SourceConstantAlpha));
    }
  }
  RefreshWidget(hwnd, QRect());
  return TRUE;
}
