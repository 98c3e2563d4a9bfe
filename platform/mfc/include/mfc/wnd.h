// CWnd: the MFC window object over a window-layer handle: the handle and the map from a
// handle back to its object, creation in the framework's window class, and message
// dispatch. A derived window handles its messages by overriding WindowProc (in place of
// MFC's message-map macros) and passes the rest to its base's WindowProc, which ends in
// DefWindowProc (the subclassed window's old procedure, or the layer's default).
#pragma once
#include "win/user.h"

// A point in MFC's shape: a POINT with constructors.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Forgets its handle; the window itself belongs to whoever created it.
  virtual ~CWnd();

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // Binds the object to the handle (FALSE when it already has one or the handle is no
  // window, or another object holds it).
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // The object attached to the handle, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Creates the window in the framework's window class (className null) or the given
  // one; the object receives every message from WM_NCCREATE on. FALSE when creation
  // failed (WM_CREATE answered -1).
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent,
                UINT id);
  // Routes an existing window's messages through this object.
  BOOL SubclassWindow(HWND hwnd);
  BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Lets a window take a message before it is dispatched; TRUE when it did.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers the message to the objects of its window and of each parent up to (not
  // including) stop, nearest first; TRUE when one took it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
  // Called after WM_NCDESTROY, once the handle is forgotten.
  virtual void PostNcDestroy() {}
  // A control's notification to its parent (WM_COMMAND, WM_NOTIFY) offered back to the
  // control's own object first; TRUE when it handled it (result in *result).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND GetParentHwnd() const { return m_hWnd ? ::GetParent(m_hWnd) : nullptr; }

  HWND m_hWnd = nullptr;

 private:
  friend LRESULT MfcWndProc(HWND, UINT, WPARAM, LPARAM);
  WNDPROC m_superProc = nullptr;  // the procedure messages go to after this object
};

// The procedure of every window a CWnd created or subclassed.
LRESULT MfcWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
