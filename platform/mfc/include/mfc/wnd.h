// CWnd: the MFC window object over a window-layer handle. This is its least form (the
// handle, attaching and the map from a handle back to its object); the window classes
// that need more (message maps, creation) extend it.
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

  HWND m_hWnd = nullptr;
};
