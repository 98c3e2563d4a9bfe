// The video surface and the tip window of the player window.
#include "viewer/player_overlays.h"

#include "ui/render.h"
#include "win/gdi.h"
#include "win/gdiplus.h"
#include "win/user.h"

namespace {

constexpr const wchar_t* kBufferingText = L"正在缓冲...";
constexpr const wchar_t* kPausedText = L"已暂停";
// A tip this high or less has no room for the animation.
constexpr int kAnimationMinHeight = 50;

}  // namespace

// ---- the video surface ----

bool CWndPlayerCtrl::CreateIn(HWND parent) {
  return Create(parent, L"PlayerCtrlWnd", WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                WS_EX_NOACTIVATE, 0, 0, 0, 0) != nullptr;
}

LRESULT CWndPlayerCtrl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND: {
      if (m_skipErase) return 1;
      RECT rc{0, 0, 0, 0};
      GetClientRect(m_hWnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (!m_skipErase) {
        RECT rc{0, 0, 0, 0};
        GetClientRect(m_hWnd, &rc);
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// ---- the tip ----

bool CWndPlayerTip::CreateOver(HWND owner) {
  // Layered with a picture of its own: only the text box and the animation cover the video (a
  // display without a compositor shows the window in their shape).
  if (Create(owner, L"PlayerTipWnd", WS_POPUP | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
             WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_LAYERED, 0, 0, 0, 0) == nullptr)
    return false;
  m_ownerDialog = owner;
  return true;
}

void CWndPlayerTip::ShowIfOwnerVisible() {
  if (m_ownerDialog != nullptr && IsWindowVisible(m_ownerDialog) && !IsWindowVisible(m_hWnd))
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
}

bool CWndPlayerTip::ShowWaiting(bool on) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_hWnd == nullptr) return false;
    changed = m_waiting != on;
    m_waiting = on;
    if (on) {
      m_frame = -kAnimationDelayFrames;
      SetTimer(m_hWnd, kFrameTimer, kFrameMs, nullptr);
      ShowIfOwnerVisible();
      m_text.clear();
    } else {
      KillTimer(m_hWnd, kFrameTimer);
      ::ShowWindow(m_hWnd, SW_HIDE);
    }
  }
  Draw();
  return changed;
}

bool CWndPlayerTip::IsWaitingShown() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_waiting;
}

bool CWndPlayerTip::IsPausedShown() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_paused;
}

void CWndPlayerTip::SetPaused(bool paused) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_hWnd == nullptr) return;
    m_paused = paused;
    if (paused)
      ShowIfOwnerVisible();
    else if (!m_waiting)
      ::ShowWindow(m_hWnd, SW_HIDE);
  }
  Draw();
}

void CWndPlayerTip::SetOwnerDialog(HWND owner) {
  m_ownerDialog = owner;
  Draw();
}

std::wstring CWndPlayerTip::ShownText() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_paused) return kPausedText;
  return m_text.empty() ? kBufferingText : m_text;
}

void CWndPlayerTip::Draw() {
  if (m_hWnd == nullptr) return;
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  if (rc.right <= 0 || rc.bottom <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = rc.right;
  info.bmiHeader.biHeight = -rc.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (dc != nullptr && picture != nullptr) {
    HGDIOBJ old = SelectObject(dc, picture);
    Paint(dc);
    SIZE size{rc.right, rc.bottom};
    POINT from{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(m_hWnd, nullptr, nullptr, &size, dc, &from, 0, &blend, ULW_ALPHA);
    SelectObject(dc, old);
  }
  if (picture != nullptr) DeleteObject(picture);
  if (dc != nullptr) DeleteDC(dc);
}

void CWndPlayerTip::Paint(HDC dc) {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  Gdiplus::Graphics g(dc);
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  bool paused = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    paused = m_paused;
  }
  if (m_frame >= 0 && !paused && rc.bottom > kAnimationMinHeight && m_animation.pImage != nullptr) {
    const int cx = rc.right / 2, cy = rc.bottom / 2;
    const RECT square{cx - 50, cy - 50, cx + 50, cy + 50};
    CUIRender::DrawImageFrame(g, square, m_animation, m_frame, UIDRAW_CENTER);
  }
  const std::wstring text = ShownText();
  Gdiplus::FontFamily family(L"Noto Sans CJK SC");
  Gdiplus::Font font(&family, 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush yellow(Gdiplus::Color(254, 255, 255, 0));
  Gdiplus::StringFormat format(*Gdiplus::StringFormat::GenericDefault());
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(rc.right - 100), 10, 100, 20);
  // Yellow on a black plate of its own: readable over any picture, and with no soft edge for
  // a display that shows a layered window without blending it.
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
  g.FillRectangle(&black, box);
  g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, box, &format, &yellow);
}

LRESULT CWndPlayerTip::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_PAINT: {  // the picture is the one Draw gives the layered window
      PAINTSTRUCT ps;
      BeginPaint(m_hWnd, &ps);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_SIZE:
      if (LOWORD(lParam) > 0 && HIWORD(lParam) > 0) Draw();
      return 0;
    case WM_TIMER:
      if (wParam == kFrameTimer) {
        Draw();
        ++m_frame;
        if (m_frame >= m_animation.nFrameCount) m_frame = 0;
        return 0;
      }
      break;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}
