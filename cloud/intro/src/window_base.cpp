// Window objects over the window layer.
#include "intro/window_base.h"

namespace intro {

bool RegisterWindowObjectClass(LPCWSTR className, UINT classStyle, HCURSOR cursor) {
  WNDCLASSW existing{};
  if (GetClassInfoW(nullptr, className, &existing)) return true;
  WNDCLASSW wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = &CWindowBase::StaticProc;
  wc.hCursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, className, &existing);
}

CWindowBase::~CWindowBase() { DestroyWin(); }

HWND CWindowBase::CreateWin(LPCWSTR className, UINT classStyle, HWND parent, const RECT& rect, LPCWSTR text,
                            DWORD style, DWORD exStyle) {
  if (!RegisterWindowObjectClass(className, classStyle, nullptr)) return nullptr;
  return CreateWindowExW(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, nullptr, nullptr, this);
}

void CWindowBase::DestroyWin() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

LRESULT CWindowBase::StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr && msg == WM_NCCREATE) {
    self = static_cast<CWindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self != nullptr) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const LRESULT result = self->WindowProc(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace intro
