// The scroll host's sizes and its two helpers towards the parent view.
#include "lists/scroll_wnd.h"

#include <algorithm>

#include "lists/list_messages.h"
#include "win/coolsb.h"
#include "win/sync.h"

void CScrollWndCtrl::SetScrollBarSize(int width, int cellLength) {
  scrollBarWidth = width;
  scrollCellLength = cellLength;
  if (m_hWnd == nullptr) return;  // the kit hears of them when it is installed
  CoolSB_SetSize(m_hWnd, SB_BOTH, cellLength, width);
  CoolSB_SetMinThumbSize(m_hWnd, SB_BOTH, static_cast<UINT>(cellLength + 4));
}

BOOL CScrollWndCtrl::PostToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = m_hWnd ? GetParent(m_hWnd) : nullptr;
  if (parent == nullptr) return FALSE;
  return PostMessageW(parent, message, wParam, lParam);
}

LRESULT CScrollWndCtrl::SendToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = m_hWnd ? GetParent(m_hWnd) : nullptr;
  if (parent == nullptr) return 0;
  LRESULT result = SendMessageW(parent, message, wParam, lParam);
  if (message == WM_LIST_ITEMCLICK) SetFocus(m_hWnd);
  return result;
}

// ---- scroll-bar skin ----

namespace {
// Rows of the skin image.
constexpr int kRowUp = 0;
constexpr int kRowDown = 1;
constexpr int kRowTrack = 2;
constexpr int kRowCaps = 3;
constexpr int kRowGrip = 4;
constexpr int kRowBody = 5;
constexpr int kCap = 2;  // thumb cap size in pixels
constexpr LRESULT kSkip = CDRF_SKIPDEFAULT;
}  // namespace

CScrollWndCtrl::~CScrollWndCtrl() { FreeComposite(); }

void CScrollWndCtrl::FreeComposite() {
  if (scrollSkinDC == nullptr) return;
  SelectObject(scrollSkinDC, scrollSkinOldBitmap);
  DeleteObject(scrollSkinBitmap);
  DeleteDC(scrollSkinDC);
  scrollSkinDC = nullptr;
  scrollSkinBitmap = nullptr;
}

void CScrollWndCtrl::BuildStrip() {
  if (scrollSkinImage == nullptr) return;
  const int w = scrollBarWidth;
  const int c = scrollCellLength;
  // The skin as a bitmap whose pixels can be read.
  Gdiplus::Bitmap source(static_cast<INT>(scrollSkinImage->GetWidth()), static_cast<INT>(scrollSkinImage->GetHeight()));
  {
    Gdiplus::Graphics g(&source);
    g.DrawImage(scrollSkinImage, 0, 0);
  }
  auto strip = std::make_unique<Gdiplus::Bitmap>(4 * c, 6 * w);
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 6; ++row) {
      // A cell turned 90 degrees clockwise: (sx, sy) of the w x c cell lands on
      // (c - 1 - sy, sx) of the c x w cell.
      for (int sy = 0; sy < c; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
          Gdiplus::Color colour;
          if (source.GetPixel(col * w + sx, row * c + sy, &colour) != Gdiplus::Ok) continue;
          strip->SetPixel(col * c + (c - 1 - sy), row * w + sx, colour);
        }
      }
    }
  }
  scrollStrip = std::move(strip);
}

void CScrollWndCtrl::BuildComposite() {
  if ((scrollSkinImage == nullptr && !scrollStrip) || m_hWnd == nullptr) return;
  FreeComposite();
  const int w = scrollBarWidth;
  const int c = scrollCellLength;
  Gdiplus::Bitmap composite(4 * w + 4 * c, std::max(6 * w, 6 * c));
  {
    Gdiplus::Graphics g(&composite);
    if (scrollSkinImage) g.DrawImage(scrollSkinImage, 0, 0);
    if (scrollStrip) g.DrawImage(scrollStrip.get(), 4 * w, 0);
  }
  HDC windowDC = GetDC(m_hWnd);
  scrollSkinDC = CreateCompatibleDC(windowDC);
  ReleaseDC(m_hWnd, windowDC);
  composite.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &scrollSkinBitmap);
  scrollSkinOldBitmap = SelectObject(scrollSkinDC, scrollSkinBitmap);
}

void CScrollWndCtrl::SetScrollBarImage(Gdiplus::Image* image) {
  scrollSkinImage = image;
  BuildStrip();
  BuildComposite();
  if (m_hWnd) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

LRESULT CScrollWndCtrl::OnScrollCustomDraw(const void* record) {
  const auto* nm = static_cast<const NMCSBCUSTOMDRAW*>(record);
  const int bar = static_cast<int>(nm->nBar);
  if (bar == -2) return kSkip;
  if (nm->dwDrawStage == CDDS_PREPAINT) return kSkip;
  const int w = scrollBarWidth;
  const int c = scrollCellLength;
  const int stripX = 4 * w;
  const RECT& r = nm->rect;
  auto copy = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    if (scrollSkinDC && dw > 0 && dh > 0) StretchBlt(nm->hdc, dx, dy, dw, dh, scrollSkinDC, sx, sy, sw, sh, SRCCOPY);
  };
  if (bar == SB_BOTH) {
    copy(r.left, r.top, c, r.bottom - r.top, stripX + 1 * c, kRowTrack * w, c, w);
    return kSkip;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  const int col = (nm->uState & CDIS_HOT) ? 1 : (nm->uState & CDIS_SELECTED) ? 2 : 0;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const bool vert = bar == SB_VERT;
  // The cell of a row in this bar's orientation.
  auto cellX = [&](int) { return vert ? col * w : stripX + col * c; };
  auto cellY = [&](int row) { return vert ? row * c : row * w; };
  const int cw = vert ? w : c;
  const int ch = vert ? c : w;
  switch (nm->uItem) {
    case HTSCROLL_LEFT:
    case HTSCROLL_RIGHT: {
      int row = nm->uItem == HTSCROLL_LEFT ? (vert ? kRowUp : kRowDown) : (vert ? kRowDown : kRowUp);
      copy(r.left, r.top, width, height, cellX(row), cellY(row), cw, ch);
      break;
    }
    case HTSCROLL_PAGELEFT:
    case HTSCROLL_PAGERIGHT:
      copy(r.left, r.top, width, height, cellX(kRowTrack), cellY(kRowTrack), cw, ch);
      break;
    case HTSCROLL_THUMB:
      if (vert) {
        copy(r.left, r.top, width, kCap, cellX(kRowCaps), cellY(kRowCaps), cw, kCap);
        copy(r.left, r.top + kCap, width, height - 2 * kCap, cellX(kRowBody), cellY(kRowBody), cw, ch);
        copy(r.left, r.bottom - kCap, width, kCap, cellX(kRowCaps), cellY(kRowCaps) + ch - kCap, cw, kCap);
        copy(r.left, r.top + (height - c) / 2, width, c, cellX(kRowGrip), cellY(kRowGrip), cw, ch);
      } else {
        copy(r.left, r.top, kCap, height, cellX(kRowCaps), cellY(kRowCaps), kCap, ch);
        copy(r.left + kCap, r.top, width - 2 * kCap, height, cellX(kRowBody), cellY(kRowBody), cw, ch);
        copy(r.right - kCap, r.top, kCap, height, cellX(kRowCaps) + cw - kCap, cellY(kRowCaps), kCap, ch);
        copy(r.left + (width - c) / 2, r.top, c, w, cellX(kRowGrip), cellY(kRowGrip), c, w);
      }
      break;
    default:
      break;
  }
  return kSkip;
}

LRESULT CScrollWndCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam != 0 && reinterpret_cast<const NMHDR*>(lParam)->code == NM_COOLSB_CUSTOMDRAW) {
    return OnScrollCustomDraw(reinterpret_cast<const void*>(lParam));
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CScrollWndCtrl::WaitPumpingMessages(HANDLE done) {
  bool quit = false;
  WPARAM quitCode = 0;
  // A message wait: a message the drawing thread sends to this thread while it is waited
  // for wakes the wait and is answered, also under the manual clock, where a time-out
  // never comes.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
    if (woken != WAIT_TIMEOUT && woken != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}
