/*
 * Paints a dialog's drop shadow in a separate, disabled pop-up window that the dialog owns. The
 * control renders its frame image once into an off-screen bitmap and paints from that until the
 * size or the image changes. The window creates this control as its root in WM_CREATE, hands it
 * the stored image and pushes the result to the screen as a layered window, which it does only on
 * a 32-bit display.
 */
#include "ui/shadow.h"

#include "ui/render.h"
#include "ui/ui_theme.h"

CUIShadow::~CUIShadow() { FreeCache(); }

LPVOID CUIShadow::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"Shadow") == 0) return this;
  return CUIContainer::GetInterface(name);
}

void CUIShadow::FreeCache() {
  // The old bitmap goes back into the DC first, because GDI does not delete a bitmap that is still
  // selected. Clearing all three handles makes a second call harmless and tells DoPaint to build
  // again.
  if (m_hCacheDC != nullptr) {
    ::SelectObject(m_hCacheDC, m_hOldBitmap);
    ::DeleteDC(m_hCacheDC);
  }
  if (m_hCacheBitmap != nullptr) ::DeleteObject(m_hCacheBitmap);
  m_hCacheDC = nullptr;
  m_hCacheBitmap = nullptr;
  m_hOldBitmap = nullptr;
}

void CUIShadow::BuildCache() {
  FreeCache();
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  // An empty item leaves no cache at all, which is why DoPaint tests the DC once more after
  // calling this.
  if (w <= 0 || h <= 0) return;
  HDC reference = m_pManager != nullptr ? m_pManager->GetPaintDC() : nullptr;
  m_hCacheDC = ::CreateCompatibleDC(reference);
  m_hCacheBitmap = CUIRender::CreateARGB32Bitmap(reference, w, h);
  m_hOldBitmap = ::SelectObject(m_hCacheDC, m_hCacheBitmap);
  CUIRender::DrawImageFrameDC(m_hCacheDC, RECT{0, 0, w, h}, m_image, 0, UIDRAW_STYLEBOX);
}

void CUIShadow::SetShadowImage(const TUIImageInfo& image) {
  m_image = image;
  // Only drops the cache; the next DoPaint renders the new image, so several changes in a row cost
  // one rendering.
  FreeCache();
  Invalidate();
}

void CUIShadow::SetPos(RECT rc) {
  // Only a change of size rebuilds the cache; a move without resizing is ignored.
  if (rc.right - rc.left == m_rcItem.right - m_rcItem.left && rc.bottom - rc.top == m_rcItem.bottom - m_rcItem.top)
    return;
  CUIContainer::SetPos(rc);
  BuildCache();
}

void CUIShadow::DoPaint(HDC dc, const RECT& paint) {
  RECT clipped;
  if (!::IntersectRect(&clipped, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, clipped, clip);
  if (m_hCacheDC == nullptr) BuildCache();
  if (m_hCacheDC != nullptr)
    ::BitBlt(dc, clipped.left, clipped.top, clipped.right - clipped.left, clipped.bottom - clipped.top, m_hCacheDC,
             clipped.left, clipped.top, SRCCOPY);
  CUIRender::ClearClip(clip);
  CUIContainer::DoPaint(dc, paint);
}

// ---- window ----

CUIShadowWnd::~CUIShadowWnd() {
  // Windows destroys owned windows together with their owner, so the handle may already be dead
  // here.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CUIShadowWnd::WantsShadow(HWND dialog) {
  return dialog != nullptr && (::GetWindowLongW(dialog, GWL_STYLE) & WS_POPUP) != 0 && IsDisplay32BitCached();
}

HWND CUIShadowWnd::Create(HWND owner, const RECT& rc) {
  m_hOwner = owner;
  // The rectangle comes in the owner's client coordinates, while a pop-up is placed in screen
  // coordinates. For an owner whose client area starts at 300,200, the rectangle 0,0 to 250,250
  // becomes 300,200 to 550,450. With no owner the numbers are taken as screen coordinates already.
  POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
  ::MapWindowPoints(owner, nullptr, corners, 2);
  const RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  HWND hwnd = CWindowWnd::Create(owner, L"", WS_POPUP | WS_DISABLED,
                                 WS_EX_NOACTIVATE | WS_EX_WINDOWEDGE | WS_EX_TRANSPARENT, screen);
  // The owner keeps its caption active.
  if (owner != nullptr) ::SendMessageW(owner, WM_NCACTIVATE, TRUE, 0);
  return hwnd;
}

void CUIShadowWnd::SetShadowImage(const TUIImageInfo& image) {
  // Kept even when there is no root yet: WM_CREATE passes the stored image on, so the image may be
  // set before or after Create.
  m_image = image;
  if (m_pRoot != nullptr) m_pRoot->SetShadowImage(image);
  if (IsDisplay32BitCached()) UpdateLayered();
}

void CUIShadowWnd::UpdateLayered() {
  if (m_hWnd == nullptr) return;
  const LONG ex = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
  // Windows accepts layered content only for a window that has this style, so it is set before the
  // update.
  if ((ex & WS_EX_LAYERED) == 0) ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  m_pm.UpdateLayeredWindow(nullptr, 255, true);
}

void CUIShadowWnd::OnFinalMessage(HWND) {
  m_pm.Detach();
  m_pm.AttachRoot(nullptr);
  m_pRoot = nullptr;
}

LRESULT CUIShadowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // The manager is bound to the window before it gets a root, and the root has its image
      // before it is attached.
      m_pm.Init(m_hWnd);
      ::EnableWindow(m_hWnd, FALSE);
      m_pRoot = new CUIShadow();
      m_pRoot->SetShadowImage(m_image);
      m_pm.AttachRoot(m_pRoot);
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SHOWWINDOW:
      if (wParam != 0 && IsDisplay32BitCached()) UpdateLayered();
      break;
    default: break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}
