// The Qt side of shown top-level windows: one HostWidget per shown window on the GUI
// thread, which shows the window's surface and turns Qt input into window messages.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "win/compositor.h"
#include "win/detail/queue.h"
#include "win/sync.h"
#include "win/window.h"
#include "window_internal.h"

#include <xcb/xcb.h>

namespace win::wnd {
namespace {

std::array<std::atomic<unsigned char>, 256> g_keys{};  // bit 0x80 down, bit 1 toggled
std::mutex g_inputMu;
QPoint g_cursor;
HWND g_mouseWindow = nullptr;

int VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Slash: return 0xBF;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    // With Shift the symbol's key reports the shifted symbol; the key is the same (US layout).
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_AsciiTilde: return 0xC0;
    default: return 0;
  }
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { PostMessageW(hwnd, msg, wParam, lParam); }

UINT HotKeyModifiers(Qt::KeyboardModifiers m) {
  UINT mods = 0;
  if (m & Qt::ShiftModifier) mods |= MOD_SHIFT;
  if (m & Qt::ControlModifier) mods |= MOD_CONTROL;
  if (m & Qt::AltModifier) mods |= MOD_ALT;
  if (m & Qt::MetaModifier) mods |= MOD_WIN;
  return mods;
}

// Windows whose activation the layer asked of the desktop and that have not heard of it
// yet (no focus-in since). The desktop answers later: a window shown and activated, then
// left for a pop-up it owns (a layered window's in-place editor), hears of its own
// activation after the layer moved on to the pop-up. That late answer is not the user's.
std::set<HWND>& ActivationPending() {
  static auto* pending = new std::set<HWND>();
  return *pending;
}

void AskToActivate(HWND hwnd, QWidget* widget) {
  ActivationPending().insert(hwnd);
  widget->activateWindow();
}

// True when the window is the owner or a window it owns, directly or further down.
bool OwnedBy(HWND hwnd, HWND owner) {
  for (int depth = 0; hwnd != nullptr && depth < 16; ++depth) {
    if (hwnd == owner) return true;
    auto w = Get(hwnd);
    if (!w) return false;
    hwnd = w->owner;
  }
  return false;
}

// A focus-in that answers an activation the layer has since handed to a window this one
// owns, which waits for its own answer: the active window and its focus stay.
bool StaleActivation(HWND hwnd) {
  HWND active = GetActiveWindow();
  return active != nullptr && active != hwnd && ActivationPending().count(active) != 0 && IsWindowVisible(active) &&
         OwnedBy(active, hwnd);
}

// The window a disabled top-level window hands its activation to: the newest shown,
// enabled window it owns (the modal dialog that disabled it), followed down the chain.
HWND EnabledPopupOf(HWND top, int depth = 0) {
  if (depth > 16) return nullptr;
  HWND found = nullptr;
  for (auto& o : AllWindows()) {
    if (o->owner != top || o->destroying || !(o->style & WS_VISIBLE) || (o->exStyle & WS_EX_NOACTIVATE)) continue;
    if (!(o->style & WS_DISABLED)) found = o->handle;
    else if (HWND deeper = EnabledPopupOf(o->handle, depth + 1)) found = deeper;
  }
  return found;
}

// A disabled window is not activated by a click or by the desktop: the window it hands
// activation to is, and comes up over it. False when the window is enabled.
bool HandActivationToPopup(HWND top) {
  if (IsWindowEnabled(top)) return false;
  HWND popup = EnabledPopupOf(top);
  auto p = Get(popup);
  if (!p || p->thread != GetCurrentThreadId()) return true;
  SetActiveWindow(popup);
  if (p->widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) p->widget->raise();
    AskToActivate(popup, p->widget);
  }
  return true;
}

}  // namespace

class HostWidget : public QWidget {
 public:
  explicit HostWidget(HWND hwnd) : hwnd_(hwnd) {
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);  // registered drop targets decide per window (dragdrop.cpp)
  }
  HWND hwnd() const { return hwnd_; }
  // A per-pixel layered window on a desktop without a compositor: shown opaque, cut
  // to its shape (see win/compositor.h).
  bool opaqueShape = false;

 protected:
  void paintEvent(QPaintEvent* e) override {
    auto w = Get(hwnd_);
    if (!w || !w->surface) return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (opaqueShape) {
      // Nothing blends the pixels over the desktop: each takes its own colour at full
      // strength (un-premultiplied), where a plain copy would darken it towards black.
      p.drawImage(e->rect(), w->surface->image.copy(e->rect()).convertToFormat(QImage::Format_RGB32));
      return;
    }
    p.drawImage(e->rect(), w->surface->image, e->rect());
  }

  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, ButtonMessage(e->button(), 0)); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, ButtonMessage(e->button(), 1)); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, ButtonMessage(e->button(), 2)); }

  void wheelEvent(QWheelEvent* e) override {
    NoteUserInput();
    const QPoint global = geometry().topLeft() + e->position().toPoint();
    SetLastCursorPos(global);
    HWND target = Target(e->position().toPoint());
    if (target == nullptr || !IsWindowEnabled(target)) return;
    if (GetCapture() == nullptr && !IsWindowEnabled(hwnd_)) return;  // nor do the children of a disabled window
    const int delta = e->angleDelta().y();
    Post(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags()), delta), MAKELPARAM(global.x(), global.y()));
  }

  void leaveEvent(QEvent*) override {
    // The pointer went on to the desktop or to another window. When that window is one of
    // this process's and had its first move before this leave, the pointer is already its
    // own: its window keeps the pointer and its tracking.
    HWND old = MouseWindow();
    if (old != nullptr && IsWindow(old) && TopLevel(old) != hwnd_) return;
    SetMouseWindow(nullptr, g_cursor);
    if (old != nullptr) NotifyMouseLeft(old);
  }

  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

  // The input method framework asks whether the window with the keys takes an input method.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    if (query == Qt::ImEnabled) return win::TakesInputMethod(const_cast<HostWidget*>(this)->KeyTarget());
    return QWidget::inputMethodQuery(query);
  }

  void inputMethodEvent(QInputMethodEvent* e) override {
    HWND target = KeyTarget();
    if (target == nullptr) return;
    for (QChar c : e->commitString()) Post(target, WM_CHAR, c.unicode(), 1);
    e->accept();
  }

  void focusInEvent(QFocusEvent*) override {
    const bool asked = ActivationPending().erase(hwnd_) != 0;
    auto w = Get(hwnd_);
    if (!w || w->thread != GetCurrentThreadId()) return;
    if (asked && StaleActivation(hwnd_)) return;
    if (HandActivationToPopup(hwnd_)) return;
    HWND f = GetFocus();
    if (f == nullptr || TopLevel(f) != hwnd_) SetActiveWindow(hwnd_);
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the window decides in its WM_CLOSE handling
    Post(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  // The window manager minimised the window (its key, menu or task bar): the window learns
  // it as from the system menu, so that it is minimised for IsIconic and comes back with
  // SW_RESTORE. (Unknown to the window, a restore found it "visible, not minimised" and
  // left it on the desktop's icon list.)
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isMinimized()) return;
    if ((static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) != 0) return;
    auto w = Get(hwnd_);
    if (!w || (w->style & (WS_MINIMIZE | WS_VISIBLE)) != WS_VISIBLE) return;
    Post(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }

  // The enter is always taken so that moves keep coming: the window under the cursor may
  // change to one that takes the drop; the move right after it shows the refusal.
  void dragEnterEvent(QDragEnterEvent* e) override {
    DragOverHost(hwnd_, e, true);
    e->accept();
  }
  void dragMoveEvent(QDragMoveEvent* e) override { DragOverHost(hwnd_, e, false); }
  void dragLeaveEvent(QDragLeaveEvent*) override { DragLeaveHost(hwnd_); }
  void dropEvent(QDropEvent* e) override { DropOnHost(hwnd_, e); }

  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like any other

  // The window manager moved or resized the window (a system move, a maximise by the
  // desktop): the window learns it as from SetWindowPos.
  void moveEvent(QMoveEvent*) override { FollowGeometry(); }
  void resizeEvent(QResizeEvent*) override { FollowGeometry(); }

  void FollowGeometry() {
    auto w = Get(hwnd_);
    if (!w || !isVisible() || w->thread != GetCurrentThreadId()) return;
    const QRect g = geometry();
    if (g == w->rect) return;
    SetWindowPos(hwnd_, nullptr, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  // kind: 0 down, 1 up, 2 double click. The extra buttons (X buttons 8 and 9, back and
  // forward) are WM_XBUTTON*; a button beyond them makes no message (0).
  UINT ButtonMessage(Qt::MouseButton b, int kind) {
    UINT base = 0;
    int vk = 0;
    switch (b) {
      case Qt::LeftButton: base = WM_LBUTTONDOWN, vk = VK_LBUTTON; break;
      case Qt::RightButton: base = WM_RBUTTONDOWN, vk = VK_RBUTTON; break;
      case Qt::MiddleButton: base = WM_MBUTTONDOWN, vk = VK_MBUTTON; break;
      case Qt::BackButton: base = WM_XBUTTONDOWN, vk = VK_XBUTTON1; break;
      case Qt::ForwardButton: base = WM_XBUTTONDOWN, vk = VK_XBUTTON2; break;
      default: return 0;
    }
    SetKeyDown(vk, kind != 1);
    return base + static_cast<UINT>(kind);
  }

  HWND Target(QPoint local) {
    HWND cap = GetCapture();
    if (cap != nullptr) return cap;
    auto w = Get(hwnd_);
    if (!w || ClickThrough(*w)) return nullptr;
    if (w->windowRgn && !w->windowRgn->contains(local)) return nullptr;
    return DeepestChildAt(hwnd_, local);
  }

  void Mouse(QMouseEvent* e, UINT msg) {
    if (msg == 0) return;
    NoteUserInput();
    const QPoint local = e->position().toPoint();
    const QPoint global = geometry().topLeft() + local;
    SetLastCursorPos(global);
    // While the layer sizes or moves this window, the mouse belongs to that loop.
    // A move without the left button means its release was missed: the loop ends there.
    const bool ended = e->type() == QEvent::MouseButtonRelease || !(e->buttons() & Qt::LeftButton);
    if (FollowSizeLoop(hwnd_, global, ended)) return;
    HWND target = Target(local);
    if (target == nullptr) return;
    auto tw = Get(target);
    if (!tw) return;
    if (msg == WM_MOUSEMOVE && GetCapture() == nullptr) {
      HWND old = MouseWindow();
      if (old != target) {
        SetMouseWindow(target, global);
        if (old != nullptr) NotifyMouseLeft(old);
      }
      NotifyMouseMoved(target, global);
    }
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
    const bool doubleClick =
        msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK || msg == WM_XBUTTONDBLCLK;
    if (GetCapture() == nullptr && !IsWindowEnabled(hwnd_)) {
      if (press || doubleClick) HandActivationToPopup(hwnd_);
      return;
    }
    if (!IsWindowEnabled(target)) return;  // disabled windows get no mouse input
    if (doubleClick) {
      if (!(tw->cls->style & CS_DBLCLKS)) msg -= 2;  // without CS_DBLCLKS it is a second press
    }
    LRESULT hit = HTCLIENT;
    if (tw->thread == GetCurrentThreadId() && GetCapture() == nullptr) {
      // The window says which part of it is under the mouse (skinned windows answer
      // HTCAPTION for their background so that it drags the window). HTTRANSPARENT
      // hands the point to the window beneath: its parent.
      for (;;) {
        hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()));
        if (!IsWindow(target)) return;
        if (hit != HTTRANSPARENT || tw->parent == nullptr) break;
        target = tw->parent;
        tw = Get(target);
        if (!tw) return;
      }
      if (!IsWindowEnabled(target)) return;
    }
    if (hit == HTTRANSPARENT || hit == HTNOWHERE || hit == HTERROR) return;
    if (tw->thread == GetCurrentThreadId()) {
      SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
      if (press && GetActiveWindow() != hwnd_ && !(Get(hwnd_)->exStyle & WS_EX_NOACTIVATE)) {
        if (SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(hit, msg)) !=
            MA_NOACTIVATE)
          SetActiveWindow(hwnd_);
      }
    }
    // The extra buttons name theirs in the high word of wParam.
    const bool extra = msg >= WM_XBUTTONDOWN && msg <= WM_XBUTTONDBLCLK;
    const WORD xbutton = !extra ? 0 : e->button() == Qt::BackButton ? XBUTTON1 : XBUTTON2;
    if (hit != HTCLIENT) {
      // Over a non-client part the mouse messages are the WM_NC* ones, with the hit
      // code and screen coordinates.
      Post(target, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, MAKEWPARAM(static_cast<WORD>(hit), xbutton),
           MAKELPARAM(global.x(), global.y()));
      return;
    }
    const QPoint client = global - ScreenOrigin(*tw);
    const WPARAM keys = MouseKeyFlags();
    Post(target, msg, MAKEWPARAM(static_cast<WORD>(keys), xbutton), MAKELPARAM(client.x(), client.y()));
  }

  HWND KeyTarget() {
    HWND f = GetFocus();
    if (f != nullptr && TopLevel(f) == hwnd_) return f;
    // The focus is in an active pop-up this window owns whose own activation the desktop has
    // not carried out yet: its keys still arrive here.
    if (f != nullptr && TopLevel(f) == GetActiveWindow() && OwnedBy(TopLevel(f), hwnd_)) return f;
    return hwnd_;
  }

  void Key(QKeyEvent* e, bool down) {
    NoteUserInput();
    const int vk = VirtualKey(e->key());
    if (vk == 0 && e->text().isEmpty()) return;
    if (vk != 0) SetKeyDown(vk, down);
    // A hot key without an X grab is taken from the keys the process's windows get.
    if (down && vk != 0 && TakeDeliveredHotKey(vk, HotKeyModifiers(e->modifiers()), e->isAutoRepeat())) return;
    HWND target = KeyTarget();
    if (!IsWindowEnabled(target)) return;
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0 || vk == VK_MENU || vk == VK_F1 + 9;
    const UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1 | ((e->nativeScanCode() & 0xFF) << 16);
    if (alt) lp |= 1 << 29;
    if (!down) lp |= (1u << 30) | (1u << 31);
    else if (e->isAutoRepeat()) lp |= 1 << 30;
    if (down) {
      auto tw = Get(target);
      if (tw) {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        std::wstring text = e->text().toStdWString();
        if (e->modifiers() & Qt::ControlModifier) {
          // Control with a letter types the control character, as on Windows.
          text = (vk >= 'A' && vk <= 'Z') ? std::wstring(1, static_cast<wchar_t>(vk - 'A' + 1)) : L"";
        }
        tw->pendingChars.push_back(text);
        if (tw->pendingChars.size() > 64) tw->pendingChars.pop_front();
      }
    }
    Post(target, msg, static_cast<WPARAM>(vk != 0 ? vk : e->text().at(0).toUpper().unicode()), lp);
  }

  HWND hwnd_;
};

bool OnGuiThread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && app->thread() == QThread::currentThread();
}

void RunOnGui(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (app->thread() == QThread::currentThread()) fn();
  else QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

static void QueueRemake(HWND hwnd);

// A per-pixel layered window is translucent where a compositor blends it: its native
// window then has an alpha channel, and its shape (the part that shows and takes the
// mouse) is the pixels that are not wholly transparent. Without a compositor it is
// opaque and cut to the pixels that are at least half opaque. Either way a window whose
// picture has no such pixel shows nothing: before its first picture too.
//
// Whether the native window has an alpha channel is fixed when it is made. One made
// before the window became layered, or before the compositor came or went, no longer
// fits: it is made anew (QueueRemake), as it would otherwise show black where it is
// transparent.
static void ApplyLayeredLook(QWidget* widget, const Window& w) {
  auto* host = static_cast<HostWidget*>(widget);
  const bool perPixel = PerPixelLayered(w);
  const bool blended = perPixel && win::HasCompositor();
  if (widget->internalWinId() == 0) widget->setAttribute(Qt::WA_TranslucentBackground, blended);
  const bool alphaWindow = widget->testAttribute(Qt::WA_TranslucentBackground);
  if (alphaWindow != blended && (perPixel || alphaWindow)) QueueRemake(w.handle);
  host->opaqueShape = perPixel && !(blended && alphaWindow);
  if (!perPixel) {
    if (w.windowRgn) widget->setMask(*w.windowRgn);
    else widget->clearMask();
    return;
  }
  QRegion shape;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (w.surface) shape = win::OpaqueShape(w.surface->image, host->opaqueShape ? 128 : 1);
  }
  if (w.windowRgn) shape &= *w.windowRgn;
  // An empty mask would mean "no mask": a window without a pixel to show is cut to a
  // pixel outside itself instead, so that nothing of it shows or takes the mouse.
  widget->setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

// The window's WM_SETICON icons as the desktop takes them (both sizes in one icon).
static QIcon WidgetIcon(const Window& w) {
  QIcon icon;
  for (HICON h : {w.smallIcon, w.bigIcon}) {
    const QImage image = h != nullptr ? IconImage(h) : QImage();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

static void ApplyWidgetState(QWidget* widget, const Window& w) {
  widget->setGeometry(w.rect.x(), w.rect.y(), std::max(1, w.rect.width()), std::max(1, w.rect.height()));
  ApplyLayeredLook(widget, w);
  if (w.layeredAttrs && (w.layeredFlags & LWA_ALPHA)) widget->setWindowOpacity(w.layeredAlpha / 255.0);
  widget->setWindowTitle(QString::fromStdWString(w.text));
  widget->setWindowIcon(WidgetIcon(w));
}

// An owned window is a dialog to Qt unless it is a tool window: on X11 only those carry
// the owner to the window manager (WM_TRANSIENT_FOR), which keeps them above it.
static Qt::WindowFlags WidgetFlags(const Window& w) {
  Qt::WindowFlags flags = Qt::FramelessWindowHint;
  if (w.exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
  else if (w.owner != nullptr) flags |= Qt::Dialog;
  else flags |= Qt::Window;
  if (w.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  if (w.exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
  if (ClickThrough(w)) flags |= Qt::WindowTransparentForInput;
  return flags;
}

// Qt hands the owner to the X server only when it maps a window: an owner that changes
// while the window shows is written here, as Qt would have written it.
static void WriteTransientFor(QWindow* window, QWindow* owner) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (owner != nullptr) {
    const auto ownerId = static_cast<xcb_window_t>(owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
  } else {
    xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
  }
  xcb_flush(c);
}

// Makes the widget's Qt window transient for its owner's (none while the owner never
// showed: LinkOwnedWidgets catches up when it does).
// A window placed beneath its owner is not transient for it: window managers keep a
// transient window above the one it is transient for.
static void LinkToOwner(QWidget* widget, const Window& w) {
  QWindow* ownerWindow = nullptr;
  if (auto owner = Get(w.owner); owner && owner->widget && !w.belowOwner) {
    owner->widget->winId();  // its Qt window exists from here on
    ownerWindow = owner->widget->windowHandle();
  }
  widget->winId();
  QWindow* window = widget->windowHandle();
  if (window == nullptr || window == ownerWindow || window->transientParent() == ownerWindow) return;
  window->setTransientParent(ownerWindow);
  if (widget->isVisible()) WriteTransientFor(window, ownerWindow);
}

static void LinkOwnedWidgets(HWND owner) {
  for (auto& o : AllWindows())
    if (o->owner == owner && o->widget) LinkToOwner(o->widget, *o);
}

// Owned windows stay above their owner: raising the owner raises the shown ones after it,
// but for those placed beneath it.
static void RaiseOwnedWidgets(HWND owner) {
  for (auto& o : AllWindows()) {
    if (o->owner != owner || o->belowOwner || !o->widget || !o->widget->isVisible()) continue;
    o->widget->raise();
    RaiseOwnedWidgets(o->handle);
  }
}

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks the desktop to stack a shown window right above or below another one, nothing
// else moving. Under a window manager (which stacks the frames it put around them) that
// is its _NET_RESTACK_WINDOW request; on a bare X server a configure of the window itself.
static void StackNextTo(QWidget* widget, QWidget* sibling, bool above) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(widget->winId());
  const auto siblingId = static_cast<xcb_window_t>(sibling->winId());
  const uint32_t mode = above ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
  const int screenNumber = X11Screen();
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && roots.rem > 1; ++i) xcb_screen_next(&roots);
  const std::string wmSelection = "WM_S" + std::to_string(screenNumber);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> wm(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, wmSelection.c_str())), nullptr), &std::free);
  if (wm && wm->owner != XCB_NONE) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = Atom(c, "_NET_RESTACK_WINDOW");
    ev.data.data32[0] = 2;  // asked for the user, not to be refused as focus stealing
    ev.data.data32[1] = siblingId;
    ev.data.data32[2] = mode;
    xcb_send_event(c, 0, roots.data->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    const uint32_t values[] = {siblingId, mode};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  xcb_flush(c);
}

// A window placed beneath its owner goes back there when either of them shows or it is
// placed anew.
static void KeepBelowOwner(const Window& w) {
  if (!w.belowOwner || !w.widget || !w.widget->isVisible()) return;
  auto owner = Get(w.owner);
  if (!owner || !owner->widget || !owner->widget->isVisible()) return;
  StackNextTo(w.widget, owner->widget, false);
}

// The flags that are fixed when the native window is made.
constexpr Qt::WindowFlags kNativeFlags = Qt::WindowType_Mask | Qt::WindowTransparentForInput;

void ShowWidget(HWND hwnd, bool activate) {
  win::gdi::EnsureGuiApp();
  InstallGuiHooks();
  RunOnGui([hwnd, activate] {
    auto w = Get(hwnd);
    if (!w || w->parent != nullptr || w->messageOnly) return;
    win::WatchCompositor();
    QWidget* widget = w->widget;
    const Qt::WindowFlags flags = WidgetFlags(*w);
    if (widget != nullptr && !widget->isVisible() && widget->internalWinId() != 0 &&
        widget->testAttribute(Qt::WA_TranslucentBackground) != (PerPixelLayered(*w) && win::HasCompositor())) {
      // Its native window's alpha channel no longer fits (see ApplyLayeredLook).
      {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        w->widget = nullptr;
      }
      delete widget;
      widget = nullptr;
    }
    if (widget == nullptr) {
      widget = new HostWidget(hwnd);
      widget->setWindowFlags(flags);
      if (w->exStyle & WS_EX_NOACTIVATE) widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
      {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        w->widget = widget;
      }
    } else if (!widget->isVisible() && (widget->windowFlags() & kNativeFlags) != (flags & kNativeFlags)) {
      widget->setWindowFlags(flags);  // it got or lost an owner, or its click-through, while hidden
    }
    ApplyWidgetState(widget, *w);  // before the Qt window exists: a translucent one needs it
    if (!activate) widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Shown by the window, not minimised: a widget that the window manager minimised comes
    // back from the desktop's icon list (shown as it was, it would be mapped minimised).
    if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    LinkOwnedWidgets(hwnd);  // windows it owns that showed before it did
    // An owned window stays above its owner on the desktop. The desktop learns who the
    // owner is when the window is mapped, so the link is made before the window shows.
    LinkToOwner(widget, *w);
    widget->show();
    if (activate) {
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        widget->raise();
        RaiseOwnedWidgets(hwnd);
      }
      AskToActivate(hwnd, widget);
    }
    KeepBelowOwner(*w);
    // Windows it owns that belong beneath it.
    for (auto& o : AllWindows())
      if (o->owner == hwnd) KeepBelowOwner(*o);
  });
}

// The last step of making a widget anew: once the desktop shows the new one (its first
// expose, or half a second at most), it takes the old one's place in the stacking order
// (as far as the window manager lets it: not below the window it is transient for) and
// the old one goes. Asked earlier, the window manager would not know the new window yet.
class RemakeSwap : public QObject {
 public:
  RemakeSwap(QWidget* fresh, QWidget* old) : QObject(qApp), fresh_(fresh), old_(old) {
    if (QWindow* window = fresh->windowHandle(); window != nullptr && !window->isExposed())
      window->installEventFilter(this);
    else
      QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
    QTimer::singleShot(500, this, [this] { Finish(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose) QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  void Finish() {
    if (done_) return;
    done_ = true;
    if (fresh_ && old_ && fresh_->isVisible() && old_->isVisible()) StackNextTo(fresh_, old_, true);
    if (old_) {
      old_->hide();
      delete old_.data();
    }
    deleteLater();
  }

  QPointer<QWidget> fresh_, old_;
  bool done_ = false;
};

// Runs once the current event is handled: makes the window's widget anew when its
// native window's alpha channel no longer fits (see ApplyLayeredLook).
static void QueueRemake(HWND hwnd) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app,
      [hwnd] {
        auto w = Get(hwnd);
        if (!w || !w->widget || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return;
        const bool blended = PerPixelLayered(*w) && win::HasCompositor();
        if (w->widget->testAttribute(Qt::WA_TranslucentBackground) == blended) return;
        QPointer<QWidget> old = w->widget;
        {
          std::lock_guard<std::recursive_mutex> lock(Lock());
          w->widget = nullptr;
        }
        const bool active = GetActiveWindow() == hwnd;
        ShowWidget(hwnd, false);  // the new one shows before the old one goes: no gap
        if (w->widget && old) new RemakeSwap(w->widget, old);
        else if (old) delete old.data();
        if (active && w->widget) AskToActivate(hwnd, w->widget);
      },
      Qt::QueuedConnection);
}

void RestackWidget(HWND hwnd) {
  RunOnGui([hwnd] {
    auto w = Get(hwnd);
    if (!w || !w->widget) return;
    LinkToOwner(w->widget, *w);
    KeepBelowOwner(*w);
  });
}

void OwnerChanged(HWND hwnd) {
  RunOnGui([hwnd] {
    auto w = Get(hwnd);
    if (w && w->widget) LinkToOwner(w->widget, *w);
  });
}

void HideWidget(HWND hwnd) {
  RunOnGui([hwnd] {
    auto w = Get(hwnd);
    if (w && w->widget) w->widget->hide();
  });
}

void DestroyWidget(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w || !w->widget) return;
  QPointer<QWidget> widget = w->widget;
  w->widget = nullptr;
  RunOnGui([widget] {
    if (widget) {
      widget->hide();
      delete widget.data();
    }
  });
}

void SyncWidgetGeometry(HWND hwnd) {
  RunOnGui([hwnd] {
    auto w = Get(hwnd);
    if (w && w->widget) ApplyWidgetState(w->widget, *w);
  });
}

void RefreshWidget(HWND top, const QRect& rect) {
  RunOnGui([top, rect] {
    auto w = Get(top);
    // One look at the widget: a window destroyed on another thread lets go of it meanwhile
    // (the widget itself is deleted here, on this thread, later).
    QPointer<QWidget> widget = w ? w->widget : nullptr;
    if (!widget) return;
    // A whole new picture of a layered window (UpdateLayeredWindow) may bring a new
    // shape, or the window became layered after it was shown.
    if (rect.isNull() && (PerPixelLayered(*w) || static_cast<HostWidget*>(widget.data())->opaqueShape ||
                          widget->testAttribute(Qt::WA_TranslucentBackground)))
      ApplyLayeredLook(widget, *w);
    if (rect.isNull()) widget->update();
    else widget->update(rect);
  });
}

void SetWidgetIcon(HWND hwnd) {
  RunOnGui([hwnd] {
    auto w = Get(hwnd);
    if (w && w->widget) w->widget->setWindowIcon(WidgetIcon(*w));
  });
}

void SetWidgetTitle(HWND hwnd, const std::wstring& text) {
  RunOnGui([hwnd, text] {
    auto w = Get(hwnd);
    if (w && w->widget) w->widget->setWindowTitle(QString::fromStdWString(text));
  });
}

// Sizing runs in the layer's own loop (frame.cpp), so that the window sees WM_SIZING and
// its size limits hold. A move goes to the window manager when it offers one, else to
// the same loop.
void StartSystemMoveOrResize(HWND hwnd, LRESULT edge) {
  if (edge != HTCAPTION) {
    BeginSizeLoop(hwnd, edge);
    return;
  }
  HWND top = TopLevel(hwnd);
  auto w = Get(top);
  if (OnGuiThread() && w && w->widget && w->widget->windowHandle() != nullptr &&
      w->widget->windowHandle()->startSystemMove())
    return;
  BeginSizeLoop(hwnd, HTCAPTION);
}

void ApplyWidgetCursor(HCURSOR cursor) {
  HWND under = MouseWindow();
  if (under == nullptr) return;
  HWND top = TopLevel(under);
  RunOnGui([top, cursor] {
    auto w = Get(top);
    if (w && w->widget) w->widget->setCursor(QtCursor(cursor));
  });
}

void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  unsigned char v = g_keys[vk].load();
  if (down && !(v & 0x80)) v ^= 1;  // each press toggles
  v = down ? (v | 0x80) : (v & ~0x80);
  g_keys[vk].store(v);
  // The generic modifier keys follow their left/right variants and the reverse.
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return;
}

POINT LastCursorPos() {
  std::lock_guard<std::mutex> lock(g_inputMu);
  return POINT{g_cursor.x(), g_cursor.y()};
}

void SetLastCursorPos(QPoint screen) {
  std::lock_guard<std::mutex> lock(g_inputMu);
  g_cursor = screen;
}

HWND MouseWindow() {
  std::lock_guard<std::mutex> lock(g_inputMu);
  return g_mouseWindow;
}

void SetMouseWindow(HWND hwnd, QPoint screen) {
  std::lock_guard<std::mutex> lock(g_inputMu);
  g_mouseWindow = hwnd;
  g_cursor = screen;
}

void ForgetWindowInput(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_inputMu);
  if (g_mouseWindow == hwnd) g_mouseWindow = nullptr;
}

}  // namespace win::wnd

using namespace win::wnd;

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const unsigned char v = g_keys[vk].load();
  return static_cast<SHORT>(((v & 0x80) ? 0x8000 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(GetKeyState(vk) & 0x8000); }

BOOL GetCursorPos(LPPOINT pt) {
  if (pt == nullptr) return FALSE;
  *pt = LastCursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  SetLastCursorPos(QPoint(x, y));
  RunOnGui([x, y] { QCursor::setPos(x, y); });
  return TRUE;
}

namespace win {

void CompositorChanged() {
  RunOnGui([] {
    for (auto& w : AllWindows()) {
      QPointer<QWidget> widget = w->widget;
      if (!widget || !(PerPixelLayered(*w) || widget->testAttribute(Qt::WA_TranslucentBackground))) continue;
      ApplyLayeredLook(widget, *w);
      widget->update();
    }
  });
}

void EnsureGui() { win::gdi::EnsureGuiApp(); }

QWidget* WidgetOf(HWND hwnd) {
  auto w = Get(TopLevel(hwnd));
  return w ? w->widget.data() : nullptr;
}

QImage SurfaceOf(HWND hwnd) {
  auto w = Get(TopLevel(hwnd));
  if (!w || !w->surface) return QImage();
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return w->surface->image.copy();
}

void PressKey(int vk, bool down) { SetKeyDown(vk, down); }

}  // namespace win
