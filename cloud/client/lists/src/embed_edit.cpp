// The embedded edit with its cue text and key forwarding, and the geometry helpers.
#include "lists/embed_edit.h"

#include "win/gdi.h"

BOOL COutLookEmbedEdit::SetCueText(const std::wstring& text, BOOL cueWhileFocused) {
  m_cueText = text;
  m_cueWhileFocused = cueWhileFocused;
  return TRUE;
}

BOOL COutLookEmbedEdit::GetCueText(std::wstring* text) const {
  if (text) *text = m_cueText;
  return TRUE;
}

bool COutLookEmbedEdit::ShowsCue() const {
  if (m_hWnd == nullptr || m_cueText.empty() || GetWindowTextLengthW(m_hWnd) != 0) return false;
  return GetFocus() != m_hWnd || m_cueWhileFocused;
}

void COutLookEmbedEdit::PaintCue() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  if (font) SelectObject(dc, font);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  HWND parent = GetParent(m_hWnd);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(m_hWnd)))
                        : nullptr;
  if (brush) FillRect(dc, &client, brush);
  ::SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, m_cueText.c_str(), static_cast<int>(m_cueText.size()), &client, 0);
  RestoreDC(dc, saved);
  EndPaint(m_hWnd, &ps);
}

void COutLookEmbedEdit::OnLButtonDown(UINT, POINT) { InvalidateRect(m_hWnd, nullptr, FALSE); }

void COutLookEmbedEdit::OnLButtonDblClk(UINT, POINT) { InvalidateRect(m_hWnd, nullptr, FALSE); }

LRESULT COutLookEmbedEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (ShowsCue()) {
        PaintCue();
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      HWND parent = GetParent(m_hWnd);
      if (parent && SendMessageW(parent, WM_EMBEDEDIT_KEYDOWN, wParam, 0) != 0) return 0;  // swallowed
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (message == WM_LBUTTONDOWN) OnLButtonDown(static_cast<UINT>(wParam), point);
      else OnLButtonDblClk(static_cast<UINT>(wParam), point);
      return result;
    }
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void SetRectFromSize(RECT* out, int left, int top, int width, int height) {
  if (out) *out = RECT{left, top, left + width, top + height};
}

BOOL ResizeClientTo(HWND window, int width, int height, BOOL redraw) {
  RECT client{};
  GetClientRect(window, &client);
  RECT rect{0, 0, width == -1 ? client.right - client.left : width, height == -1 ? client.bottom - client.top : height};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  // Windows here have no menu bar, so no frame has one to allow for.
  if (!AdjustWindowRectEx(&rect, style, FALSE, exStyle)) return 0;
  UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (!redraw) flags |= SWP_NOREDRAW;
  return SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, flags);
}

void FitHeightToFont(HWND window) {
  HDC dc = GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  ResizeClientTo(window, -1, tm.tmHeight, TRUE);
}
