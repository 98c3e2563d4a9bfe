// A window object: a class registered once per name whose procedure hands every message
// to the C++ object that created the window (kept in GWLP_USERDATA).
#pragma once
#include "win/user.h"

namespace intro {

class CWindowBase {
 public:
  CWindowBase() = default;
  virtual ~CWindowBase();
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Registers className (once) with this procedure and creates the window.
  HWND CreateWin(LPCWSTR className, UINT classStyle, HWND parent, const RECT& rect, LPCWSTR text, DWORD style,
                 DWORD exStyle);
  void DestroyWin();

  static LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

// Registers a class whose windows are served by CWindowBase objects.
bool RegisterWindowObjectClass(LPCWSTR className, UINT classStyle, HCURSOR cursor);

}  // namespace intro
