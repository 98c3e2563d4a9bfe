#include "ui/window_wnd.h"

#include <algorithm>

#include "mfc/wnd.h"
#include "ui/paint_manager.h"
#include "ui/ui_theme.h"
#include "win/error.h"
#include "win/sync.h"

namespace {

// The wheel comes to the window under the pointer. A framework window there or among its
// parents (a file or photo list) scrolls by it in its PreTranslateMessage, where the program's
// main loop hands it on; its window procedure would only pass it up to the dialog unhandled.
bool TakeLoopWheel(MSG& msg) { return msg.message == WM_MOUSEWHEEL && CWnd::WalkPreTranslateTree(nullptr, &msg); }

}  // namespace

CWindowWnd::CWindowWnd() : m_OldWndProc(DefWindowProcW) {}

CWindowWnd::~CWindowWnd() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    // The window goes with its object. Its last messages (WM_DESTROY, WM_NCDESTROY)
    // must not reach the half-destroyed object, but they must still reach the
    // procedure of the class it stands on: a superclassed control frees its own state
    // on them. While m_bDestroying is set, Route hands every message straight on.
    m_bDestroying = true;
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
}

LPCWSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return 0;
  return CallWindowProcW(m_OldWndProc, m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSW wc{};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = CWindowWnd::__WndProc;
  wc.hInstance = GetResourceInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = GetWindowClassName();
  const ATOM atom = RegisterClassW(&wc);
  return atom != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
      !GetClassInfoExW(GetResourceInstance(), GetSuperClassName(), &wc))
    return false;
  m_OldWndProc = wc.lpfnWndProc;
  wc.lpfnWndProc = CWindowWnd::__ControlProc;
  wc.hInstance = GetResourceInstance();
  wc.lpszClassName = GetWindowClassName();
  const ATOM atom = RegisterClassExW(&wc);
  return atom != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu) {
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

HWND CWindowWnd::Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) {
  if (GetSuperClassName() != nullptr) {
    if (!RegisterSuperclass()) return nullptr;
  } else if (!RegisterWindowClass()) {
    return nullptr;
  }
  m_hWnd = CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                           GetResourceInstance(), this);
  return m_hWnd;
}

// Both window procedures: the object comes from the creation parameter and is kept
// in a window property; the final message clears it. Windows of an own class also
// require that the object's window still exists.
LRESULT CWindowWnd::Route(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPCWSTR prop, bool ownClass) {
  if (!IsWindow(hwnd)) return 0;
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<CWindowWnd*>(reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams);
    self->m_hWnd = hwnd;
    SetPropW(hwnd, prop, self);
  } else {
    self = static_cast<CWindowWnd*>(GetPropW(hwnd, prop));
    if (self != nullptr && self->m_bDestroying) {
      // Destroyed from the destructor: only the underlying procedure sees the messages.
      const LRESULT res = CallWindowProcW(self->m_OldWndProc, hwnd, msg, wParam, lParam);
      if (msg == WM_NCDESTROY) {
        RemovePropW(hwnd, prop);
        self->m_hWnd = nullptr;
      }
      return res;
    }
    if (msg == WM_NCDESTROY && self != nullptr) {
      LRESULT res = 0;
      if (!ownClass || (self->m_hWnd != nullptr && IsWindow(self->m_hWnd)))
        res = CallWindowProcW(self->m_OldWndProc, hwnd, msg, wParam, lParam);
      RemovePropW(hwnd, prop);
      if (self->m_bSubclassed) self->Unsubclass();
      self->m_hWnd = nullptr;
      self->OnFinalMessage(hwnd);
      return res;
    }
  }
  if (self != nullptr && (!ownClass || self->m_hWnd != nullptr)) return self->HandleMessage(msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::__WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Route(hwnd, msg, wParam, lParam, UI_WND_PROP, true);
}

LRESULT CWindowWnd::__ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Route(hwnd, msg, wParam, lParam, UI_SUPERCLASS_WND_PROP, false);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

bool CWindowWnd::ShowModal() {
  HWND owner = m_hWndOwner != nullptr ? m_hWndOwner : GetWindow(m_hWnd, GW_OWNER);
  if (owner == nullptr || !IsWindowVisible(owner) || IsIconic(owner)) CenterWindow(false);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  const bool ownerEnabled = owner == nullptr || IsWindowEnabled(owner);
  // Come to the front even when another program has the foreground.
  const DWORD fgThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD me = GetCurrentThreadId();
  if (fgThread != 0 && fgThread != me) AttachThreadInput(me, fgThread, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hWnd);
  if (fgThread != 0 && fgThread != me) AttachThreadInput(me, fgThread, FALSE);
  if (owner != nullptr) EnableWindow(owner, FALSE);
  MSG msg{};
  bool quit = false;
  int quitCode = 0;
  while (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (owner != nullptr && IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      ::SetFocus(m_hWnd);
    }
    if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd && owner != nullptr) {
      EnableWindow(owner, ownerEnabled ? TRUE : FALSE);
      ::SetFocus(owner);
    }
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (!(key && TakeModalKey(msg)) && !TakeLoopWheel(msg) && !TranslateModalMessage(msg)) {
      ::TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (owner != nullptr) {
    EnableWindow(owner, ownerEnabled ? TRUE : FALSE);
    ::SetFocus(owner);
    SetActiveWindow(owner);
    SetForegroundWindow(owner);
  }
  if (quit) PostQuitMessage(quitCode);
  return true;
}

bool CWindowWnd::TranslateModalMessage(MSG& msg) { return TranslateLoopMessage(&msg); }

LRESULT CWindowWnd::Close() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return 0;
  return PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CWindowWnd::CenterWindow(bool overOwner) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  RECT rc{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &rc);
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT ref = work;
  HWND owner = m_hWndOwner != nullptr ? m_hWndOwner : GetWindow(m_hWnd, GW_OWNER);
  // Over a hidden or minimised owner (a program's hidden message window, a main window
  // closed to the tray) the window would open where that owner lies, at the screen's corner:
  // it takes the work area then.
  if (overOwner && owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &ref);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int x = (ref.left + ref.right) / 2 - w / 2;
  int y = (ref.top + ref.bottom) / 2 - h / 2;
  if (x < work.left) x = work.left;
  else if (x + w > work.right) x = work.right - w;
  if (y < work.top) y = work.top;
  else if (y + h > work.bottom) y = work.bottom - h;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return 0;
  return SendMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return 0;
  return PostMessageW(m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  RECT rc{0, 0, 0, 0};
  if (!GetClientRect(m_hWnd, &rc)) return;
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_EXSTYLE));
  AdjustWindowRectEx(&rc, style, FALSE, exStyle);
  SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOMOVE);
}

void CWindowWnd::SetCornerRegion(const std::vector<POINT>& topLeft, const std::vector<POINT>& topRight,
                                 const std::vector<POINT>& bottomRight, const std::vector<POINT>& bottomLeft) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  if (topLeft.size() + topRight.size() + bottomRight.size() + bottomLeft.size() < 4) return;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  std::vector<POINT> poly;
  for (POINT p : topLeft) poly.push_back(p);
  for (POINT p : topRight) poly.push_back(POINT{p.x + w, p.y});
  for (POINT p : bottomRight) poly.push_back(POINT{p.x + w, p.y + h});
  for (POINT p : bottomLeft) poly.push_back(POINT{p.x, p.y + h});
  HRGN rgn = CreatePolygonRgn(poly.data(), static_cast<int>(poly.size()), WINDING);
  SetWindowRgn(m_hWnd, rgn, TRUE);
}

void CWindowWnd::Unsubclass() {
  if (!m_bSubclassed || m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  m_OldWndProc = DefWindowProcW;
  m_bSubclassed = false;
}
