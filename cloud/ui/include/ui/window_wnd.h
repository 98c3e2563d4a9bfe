// Wraps one native window that is not a dialog: registers its class (or a
// superclass of an existing one) on demand, creates the window with the object as
// creation parameter, routes every message to HandleMessage, and offers centring,
// a modal loop, show and close helpers, client resizing and shaped-corner regions.
#pragma once
#include <vector>

#include "win/user.h"

// Window properties through which a window finds its object.
inline constexpr const wchar_t* UI_WND_PROP = L"skydesk_common_ui_win_class";
inline constexpr const wchar_t* UI_SUPERCLASS_WND_PROP = L"WndX";

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  virtual LPCWSTR GetWindowClassName() const = 0;
  virtual LPCWSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND hwnd);

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  HWND Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
              int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);
  HWND Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu = nullptr);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Runs the window modally until it is gone; a key goes first to TakeModalKey, the wheel to the
  // framework windows under the pointer (a list scrolls by it), then every message to
  // TranslateModalMessage, then to its window.
  bool ShowModal();
  // A message of the window's own modal run before it is dispatched; true when taken. By default
  // the program's loop step (TranslateLoopMessage); a skinned dialog gives its own
  // PreTranslateMessage the messages of its windows.
  virtual bool TranslateModalMessage(MSG& msg);
  // A key the modal window itself takes before its controls during its own run (a shortcut of
  // the whole dialog); true when it took it. None by default.
  virtual bool TakeModalKey(const MSG&) { return false; }
  LRESULT Close();
  void CenterWindow(bool overOwner = true);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx = -1, int cy = -1);
  void SetCornerRegion(const std::vector<POINT>& topLeft, const std::vector<POINT>& topRight,
                       const std::vector<POINT>& bottomRight, const std::vector<POINT>& bottomLeft);
  void Unsubclass();
  void SetOwner(HWND owner) { m_hWndOwner = owner; }
  HWND GetOwner() const { return m_hWndOwner; }

 protected:
  bool RegisterWindowClass();
  bool RegisterSuperclass();
  static LRESULT __WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT __ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT Route(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPCWSTR prop, bool ownClass);

  HWND m_hWnd = nullptr;
  WNDPROC m_OldWndProc;
  bool m_bSubclassed = false;
  bool m_bDestroying = false;  // the destructor is destroying the window
  HWND m_hWndOwner = nullptr;
};
