// CWnd's handle and the map from handles back to their objects.
#include <map>
#include <mutex>

#include "mfc/wnd.h"

namespace {
std::mutex g_mu;
std::map<HWND, CWnd*>& Permanent() {
  // Allocated once and not destroyed, so a CWnd with static lifetime can still remove itself
  // during exit.
  static auto* m = new std::map<HWND, CWnd*>();
  return *m;
}
}  // namespace

// Only the link to the handle is removed; the window itself is not destroyed.
CWnd::~CWnd() { Detach(); }

BOOL CWnd::Attach(HWND hwnd) {
  if (m_hWnd != nullptr || hwnd == nullptr || !IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  auto [it, added] = Permanent().emplace(hwnd, this);
  // A handle maps to one CWnd: a second object attaching to it is refused and keeps a null m_hWnd.
  if (!added) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Permanent().find(h);
  // The entry is erased only if it is this object's own.
  if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  m_hWnd = nullptr;
  return h;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Permanent().find(hwnd);
  // The lock ends with the lookup. Handlers run without it, which matters because they may look up
  // handles again and std::mutex is not recursive.
  return it == Permanent().end() ? nullptr : it->second;
}

namespace {
constexpr wchar_t kFrameworkClass[] = L"SuiteMfcWnd";
// The object whose window is being created on this thread: messages of creation arrive
// before CreateWindowEx returns the handle.
thread_local CWnd* t_creating = nullptr;

void RegisterFrameworkClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;  // as the framework's own window class: the controls' double clicks
    wc.lpfnWndProc = &MfcWndProc;
    wc.lpszClassName = kFrameworkClass;
    RegisterClassW(&wc);
  });
}
}  // namespace

LRESULT MfcWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (wnd == nullptr && t_creating != nullptr) {
    wnd = t_creating;
    // Cleared before the message is handled, so that another unknown window met during creation is
    // not tied to the same object.
    t_creating = nullptr;
    wnd->Attach(hwnd);
  }
  if (wnd == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // WM_NCDESTROY is the last message of a window. The handler sees it while m_hWnd is still set;
  // then the link is cut. PostNcDestroy comes last because an override may delete the object, and
  // only the local result is used after it.
  if (message == WM_NCDESTROY) {
    wnd->Detach();
    wnd->m_superProc = nullptr;
    wnd->PostNcDestroy();
  }
  return result;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent,
                    UINT id) {
  if (m_hWnd != nullptr) return FALSE;
  const bool framework = className == nullptr;
  if (framework) {
    RegisterFrameworkClass();
    className = kFrameworkClass;
  }
  m_superProc = nullptr;
  // The framework class's procedure is MfcWndProc, so the object sees creation too; a
  // window of another class is subclassed once it exists.
  if (framework) t_creating = this;
  HWND hwnd = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                              nullptr, nullptr);
  // Creation can fail before any message arrives, and the pointer would then catch the next
  // unknown window on this thread.
  t_creating = nullptr;
  if (hwnd == nullptr) {
    // Undoes an Attach made by MfcWndProc during a creation that then failed; without one it does
    // nothing.
    Detach();
    return FALSE;
  }
  return framework ? TRUE : SubclassWindow(hwnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Attached before the procedure is swapped, so the first message to reach MfcWndProc finds its
  // object.
  if (!Attach(hwnd)) return FALSE;
  m_superProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MfcWndProc)));
  return TRUE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Notifications reflect to the control that sent them.
  HWND child = nullptr;
  // lParam is zero when the command comes from a menu or an accelerator, so there is no control to
  // ask.
  if (message == WM_COMMAND && lParam != 0) child = reinterpret_cast<HWND>(lParam);
  if (child != nullptr && child != m_hWnd) {
    if (CWnd* control = FromHandlePermanent(child)) {
      LRESULT result = 0;
      // TRUE from the control ends the handling, and the parent's default processing is skipped.
      if (control->OnChildNotify(message, wParam, lParam, &result)) return result;
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Subclassing a window of the framework's class stores MfcWndProc itself as the previous
  // procedure; calling it from here would recurse without end.
  if (m_superProc != nullptr && m_superProc != &MfcWndProc) return CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  // Starts at the message's target and climbs, so a child is asked before its parent. The stop
  // window is not asked. A message without a window skips the loop and is reported as not handled.
  for (HWND h = msg->hwnd; h != nullptr && h != stop; h = ::GetParent(h)) {
    CWnd* wnd = FromHandlePermanent(h);
    if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}
