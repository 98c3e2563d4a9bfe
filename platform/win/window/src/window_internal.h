// Internal records of the window layer.
#pragma once
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "win/imm.h"
#include "win/user.h"
#include "win/window.h"

class QDropEvent;

namespace win::wnd {

// Input contexts (imm.cpp): the one every window starts with, and the word to the input
// method framework that the window with the keys, or its context, changed.
HIMC DefaultInputContext();
void InputTargetChanged();

struct WndClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
};

class HostWidget;

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WndClass> cls;
  WNDPROC proc = nullptr;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // owned top-level windows
  bool messageOnly = false;
  std::vector<HWND> children;  // bottom to top
  QRect rect;                  // top-level: screen; child: parent client coordinates
  std::wstring text;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<unsigned char> extra;
  std::map<std::wstring, HANDLE> props;
  bool destroying = false;
  QRegion update;  // client coordinates
  bool erase = false;
  std::shared_ptr<win::gdi::Surface> surface;  // top-level windows
  std::optional<QRegion> windowRgn;
  bool layeredAttrs = false;
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;
  // SetWindowPos put this owned window beneath its owner (a drop shadow does): raising
  // the owner does not lift it above, until it is brought to the top.
  bool belowOwner = false;
  bool hiddenWithOwner = false;  // its owner was minimised: it comes back when the owner does
  QPointer<QWidget> widget;  // only while shown, on the GUI thread
  std::deque<std::wstring> pendingChars;  // typed text per WM_KEYDOWN, for TranslateMessage
  HFONT font = nullptr;
  HICON bigIcon = nullptr;    // WM_SETICON
  HICON smallIcon = nullptr;
  QRect normalRect;  // the rectangle to restore a maximised window to
  void* control = nullptr;  // state of built-in control classes
  QMargins frame;           // the non-client area inside rect, as WM_NCCALCSIZE answered
  bool ncDirty = false;     // the frame waits for WM_NCPAINT (sent by BeginPaint)
  // A child docked in a window of another process: that window, and the child's place in
  // its client area. The child is a top-level window here, placed over that area.
  HWND remoteParent = nullptr;
  QPoint remoteOffset;
  HIMC inputContext = DefaultInputContext();  // null: the window takes no input method
};

// A layered window that takes its picture, alpha and all, from UpdateLayeredWindow.
inline bool PerPixelLayered(const Window& w) { return (w.exStyle & WS_EX_LAYERED) && !w.layeredAttrs; }
// A layered window with WS_EX_TRANSPARENT: the mouse passes through it to what lies beneath.
inline bool ClickThrough(const Window& w) {
  return (w.exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
}

// The client area's place and size inside the window rectangle.
inline QPoint FrameOffset(const Window& w) { return QPoint(w.frame.left(), w.frame.top()); }
inline QSize ClientSize(const Window& w) {
  return QSize(std::max(0, w.rect.width() - w.frame.left() - w.frame.right()),
               std::max(0, w.rect.height() - w.frame.top() - w.frame.bottom()));
}

std::recursive_mutex& Lock();
// Bumped whenever a window moves, resizes, shows, hides or changes parent.
void GeometryChanged();
std::shared_ptr<Window> Get(HWND hwnd);
std::vector<std::shared_ptr<Window>> AllWindows();  // creation order
HWND TopLevel(HWND hwnd);
QPoint ScreenOrigin(const Window& w);     // client origin in screen coordinates
QPoint OriginInTop(const Window& w);      // client origin inside the top-level surface
bool Visible(HWND hwnd);                  // itself and all ancestors
// The deepest visible child under a point given in the top-level window's coordinates
// (its surface's, frame included); the top-level window itself when no child is there.
HWND DeepestChildAt(HWND top, QPoint windowOfTop);

// The X screen DISPLAY names (":0.1" is screen 1), the one Qt opens (compositor.cpp).
int X11Screen();

// GUI-thread services (host.cpp).
bool OnGuiThread();
void RunOnGui(std::function<void()> fn);
void ShowWidget(HWND hwnd, bool activate);
void HideWidget(HWND hwnd);
void DestroyWidget(HWND hwnd);
void OwnerChanged(HWND hwnd);  // the window's owner changed: its widget follows
void SyncWidgetGeometry(HWND hwnd);
void RestackWidget(HWND hwnd);  // SetWindowPos changed the window's place in the z-order
void RefreshWidget(HWND hwnd, const QRect& topRect);  // rect in top-level client coordinates
void SetWidgetTitle(HWND hwnd, const std::wstring& text);
void ApplyWidgetCursor(HCURSOR cursor);
// Lets the window manager move or resize the window with the mouse (SC_MOVE, SC_SIZE);
// edge is a hit code (HTLEFT ... HTBOTTOMRIGHT) for a resize, HTCAPTION for a move.
void StartSystemMoveOrResize(HWND hwnd, LRESULT edge);

// Frames (frame.cpp). RecalcFrame asks the window for its client area in its current
// rectangle (old: the rectangle before the change) and keeps the frame it leaves.
void RecalcFrame(HWND hwnd, const QRect& old);
// Where a maximised window goes: the work area, or what WM_GETMINMAXINFO makes of it.
std::optional<QRect> MaximizedPlace(HWND hwnd);
// DefWindowProc's WM_NCHITTEST: HTBORDER over the frame, HTCLIENT elsewhere inside.
LRESULT DefaultHitTest(HWND hwnd, LPARAM screenPoint);
// The layer's sizing loop: SC_SIZE starts it for an edge (a hit code); the top-level
// widget's mouse events drive it until the button is released. FollowSizeLoop answers
// whether the event belonged to a running loop.
void BeginSizeLoop(HWND hwnd, LRESULT edge);
bool FollowSizeLoop(HWND top, QPoint global, bool released);

// Shows the window's system menu and sends the pick as WM_SYSCOMMAND (menu.cpp).
void ShowSystemMenu(HWND hwnd);

// Drags over a shown top-level window, from its widget's drop events (dragdrop.cpp).
// DragOverHost answers whether the window under the cursor takes the drop.
bool DragOverHost(HWND top, QDropEvent* e, bool enter);
void DragLeaveHost(HWND top);
void DropOnHost(HWND top, QDropEvent* e);

// Windows of other processes, when the message bus is installed (message.cpp).
bool IsRemote(HWND hwnd);
HWND FindRemote(LPCWSTR className, LPCWSTR windowName);
std::vector<HWND> RemoteTopLevels();
bool RemoteInfo(HWND hwnd, win::RemoteWindowInfo& info);
BOOL RemoteShow(HWND hwnd, int cmd);
HWND RemoteReparent(HWND child, HWND parent);
// The screen position of the client area of a window of another process (0, 0 when unknown).
QPoint RemoteClientOrigin(HWND hwnd);
// Handles the messages other threads sent to the calling thread (message.cpp).
void DeliverSentMessages();
// Answers with failure the messages still waiting in the thread's inbox for hwnd (null:
// all of them), so that their senders stop waiting. Lock() not held.
void FailSentMessages(DWORD thread, HWND hwnd);
// Removes the windows of a thread that ends from the table, with their timers, posted
// messages and input state, sending them nothing (window.cpp). Lock() not held.
void DropThreadWindows(DWORD thread);
// Notes for every other process of the bus (shell change notifications): the handler
// gets the bytes on a thread of the bus (remote.cpp).
using BusNoteHandler = void (*)(const std::vector<char>& note);
void SetBusNoteHandler(BusNoteHandler handler);
void BroadcastBusNote(const std::vector<char>& note);
// The handle for a new window: unique among the processes of the bus once the process
// joined it (remote.cpp). Lock() held.
HWND NextWindowHandle();
// Docking across processes (remote.cpp): the child's process tells the host's that the
// child sits in the host, and the host's process then tells the child's whenever the host's
// place on the screen changes, so that the child follows. DockHostsMayHaveMoved is called
// with every geometry change; it only wakes the host side's watcher.
void AnnounceDock(HWND child, HWND host);
void DockHostsMayHaveMoved();

// Per-thread message hooks (message.cpp).
void EnsureThreadHooks();
void InstallGuiHooks();

// The MK_ flags of the mouse buttons and modifier keys down now (message.cpp).
WPARAM MouseKeyFlags();
// Answers WM_GETTEXT: copies at most `capacity` - 1 characters and a null (message.cpp).
LRESULT CopyWindowText(const std::wstring& text, WPARAM capacity, LPARAM out);

// Input state (host.cpp).
void SetKeyDown(int vk, bool down);
POINT LastCursorPos();
void SetLastCursorPos(QPoint screen);
HWND MouseWindow();
void SetMouseWindow(HWND hwnd, QPoint screen);
void ForgetWindowInput(HWND hwnd);

// Hot keys and the last input (hotkey.cpp). TakeDeliveredHotKey: a key press delivered to
// a window of the process; true when it is a hot key without an X grab (posted, and the
// press goes no further). DropWindowHotKeys: the window goes.
void NoteUserInput();
bool TakeDeliveredHotKey(int vk, UINT mods, bool autoRepeat);
void DropWindowHotKeys(HWND hwnd);
// The X display's idle time (idle_x11.cpp); false without the screen-saver extension.
bool X11IdleMilliseconds(void* display, unsigned long* idle);

// Built-in classes (edit.cpp, tooltip.cpp, treeview.cpp).
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void RegisterSystemClasses();

// Cursors (misc.cpp).
HCURSOR ArrowCursor();
QCursor QtCursor(HCURSOR cursor);
QImage IconImage(HICON icon);  // null for a system cursor shape
void SetWidgetIcon(HWND hwnd);  // a shown top-level window takes its WM_SETICON icons

// Timers and mouse tracking of the calling thread (message.cpp).
void DropWindowTimers(HWND hwnd);
void DropTracking(HWND hwnd);
void NotifyMouseMoved(HWND hwnd, QPoint screen);
void NotifyMouseLeft(HWND hwnd);

}  // namespace win::wnd
