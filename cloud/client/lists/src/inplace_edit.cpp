// The shared rename edit.
#include "lists/inplace_edit.h"

#include <algorithm>

#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "win/clipboard.h"
#include "win/gdi.h"

namespace {
CInPlaceEdit* g_edit = nullptr;
}  // namespace

CInPlaceEdit* GetInPlaceEdit() {
  if (g_edit == nullptr) g_edit = new CInPlaceEdit;
  return g_edit;
}

void ReleaseInPlaceEdit() {
  delete g_edit;
  g_edit = nullptr;
}

CInPlaceEdit::~CInPlaceEdit() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  if (m_font) DeleteObject(m_font);
}

const wchar_t* CInPlaceEdit::InvalidCharsTip() { return L"文件名不能包含下列字符串：\r\n/\\?:<>*\"|"; }

BOOL CInPlaceEdit::StartEdit(DWORD style, const RECT& cellRect, CWnd* parent, UINT id, int item, int subItem,
                             const std::wstring& invalidChars, const std::wstring& initialText, UINT measureFormat,
                             int limit, int selectMode, int fullWidthMode) {
  m_editItem = m_editSubItem = -1;
  m_cueText.clear();
  m_invalidChars = invalidChars;
  m_initialText = initialText;
  m_cancelled = FALSE;
  m_style = style;
  m_measureFormat = measureFormat;
  m_fullWidthMode = fullWidthMode;
  m_cellRect = cellRect;
  if (m_hWnd != nullptr) return TRUE;
  if (!Create(style, cellRect, parent, id)) return TRUE;
  // What creation does: the application's font, the text, all selected, the focus.
  if (m_font == nullptr) {
    LOGFONTW lf{};
    const ListHooks& hooks = GetListHooks();
    HFONT base = hooks.defaultFont ? hooks.defaultFont() : nullptr;
    if (base == nullptr || GetObjectW(base, sizeof lf, &lf) == 0) lf = LOGFONTW{};
    if (lf.lfHeight == 0) lf.lfHeight = -12;
    m_font = CreateFontIndirectW(&lf);
  }
  SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  ShowWindow(m_hWnd, SW_SHOW);
  SetWindowText(initialText.c_str());
  SetFocus(m_hWnd);

  RECT rect = cellRect;
  CalcEditRect(&rect);
  SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
  SetWindowText(initialText.c_str());
  if (limit > 0) SetLimitText(limit);
  if (selectMode == 1) {
    SetSel(0, -1, TRUE);
  } else {
    size_t dot = initialText.rfind(L'.');
    SetSel(0, dot == std::wstring::npos ? static_cast<int>(initialText.size()) : static_cast<int>(dot), TRUE);
  }
  SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
  ShowWindow(m_hWnd, SW_SHOW);
  SetActiveWindow(m_hWnd);
  m_editItem = item;
  m_editSubItem = subItem;
  return TRUE;
}

BOOL CInPlaceEdit::CalcEditRect(RECT* rect) {
  const RECT cell = *rect;
  const std::wstring text = GetWindowText();
  HDC dc = GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, m_font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  rect->left += 4;
  rect->right -= 4;
  if (!text.empty()) DrawTextW(dc, text.c_str(), -1, rect, m_measureFormat);
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  rect->left -= 4;
  rect->right += 4;
  rect->top -= 2;
  rect->bottom += 2;
  if (rect->right - rect->left < 30) rect->right = rect->left + 30;
  if (rect->bottom - rect->top > 2 * tm.tmHeight) {
    rect->left = cell.left;
    rect->right = cell.right;
    rect->bottom = std::max(rect->bottom, cell.bottom);
  }
  if (m_fullWidthMode == 1) {
    rect->left = cell.left + 2;
    rect->right = cell.right - 2;
    rect->bottom = std::max(rect->bottom, cell.bottom);
  }
  const int width = rect->right - rect->left;
  if (m_measureFormat & DT_CENTER) {
    rect->left = cell.left + (cell.right - cell.left - width) / 2;
    rect->right = rect->left + width;
  }
  if (m_measureFormat & DT_VCENTER) {
    const int height = tm.tmHeight + 4;
    rect->top = cell.top + (cell.bottom - cell.top - height) / 2;
    rect->bottom = rect->top + height;
  }
  if (m_measureFormat & DT_SINGLELINE) {
    rect->right += tm.tmMaxCharWidth;
  } else {
    rect->left -= 2;
    rect->right += 2;
  }
  return text.empty() ? FALSE : TRUE;
}

void CInPlaceEdit::OnTextChanged() {
  int start = 0, end = 0;
  GetSel(start, end);
  RECT rect = m_cellRect;
  if (!CalcEditRect(&rect)) return;
  SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
  if ((m_measureFormat & DT_SINGLELINE) && m_pasted) {
    m_pasted = FALSE;
    // Brings the start of a long pasted name back into view.
    SetSel(0, 0, TRUE);
    SetSel(start, end, TRUE);
  }
}

bool CInPlaceEdit::OnChar(wchar_t ch) {
  if (m_invalidChars.empty() || m_invalidChars.find(ch) == std::wstring::npos) return true;
  if (ch == 3 || ch == 8 || ch == 22 || ch == 24) return true;  // Ctrl+C, Backspace, Ctrl+V, Ctrl+X
  EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), L"", InvalidCharsTip(), 0};
  SendMessageW(m_hWnd, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
  MessageBeep(MB_ICONEXCLAMATION);  // the warning sound
  return false;
}

bool CInPlaceEdit::OnPaste() {
  std::wstring text;
  if (OpenClipboard(m_hWnd)) {
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
      if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = chars;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  if (text.empty()) return false;
  if (!m_invalidChars.empty() && text.find_first_of(m_invalidChars) != std::wstring::npos) return false;
  m_pasted = TRUE;
  return true;
}

void CInPlaceEdit::OnKillFocus() {
  InPlaceEditResult result{m_editItem, m_editSubItem, m_cancelled ? m_initialText : GetWindowText()};
  HWND parent = GetParentHwnd();
  if (parent) SendMessageW(parent, WM_INPLACE_EDIT_END, reinterpret_cast<WPARAM>(&result), 0);
  m_editItem = -1;
  if (m_hWnd) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CInPlaceEdit::Cancel() {
  if (m_hWnd == nullptr || (m_editItem < 0 && m_editSubItem < 0)) return;
  m_cancelled = TRUE;
  // The end is reported when the focus leaves; an edit without it reports now.
  if (GetFocus() == m_hWnd) SetFocus(GetParentHwnd());
  else OnKillFocus();
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
    if (msg->wParam == VK_ESCAPE) m_cancelled = TRUE;
    SetFocus(GetParentHwnd());
    return TRUE;
  }
  return FALSE;
}

BOOL CInPlaceEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    OnTextChanged();
    *result = 0;
    return TRUE;
  }
  return FALSE;
}

void CInPlaceEdit::SetCueText(const std::wstring& text) {
  m_cueText = text;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CInPlaceEdit::PaintCue() {
  if (m_cueText.empty() || m_hWnd == nullptr || GetWindowTextLengthW(m_hWnd) != 0) return;
  HDC dc = GetDC(m_hWnd);
  const int saved = SaveDC(dc);
  if (m_font) SelectObject(dc, m_font);
  SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT client{};
  GetClientRect(m_hWnd, &client);
  client.left += 2;
  DrawTextW(dc, m_cueText.c_str(), static_cast<int>(m_cueText.size()), &client,
            (m_style & ES_CENTER) != 0 ? DT_CENTER | DT_NOPREFIX : DT_NOPREFIX);
  RestoreDC(dc, saved);
  ReleaseDC(m_hWnd, dc);
}

LRESULT CInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      PaintCue();
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if (m_editItem >= 0 || m_editSubItem >= 0) OnKillFocus();
      return r;
    }
    case WM_KEYDOWN:
      // Enter and Esc end the edit also where the message loop runs no PreTranslateMessage
      // (skydesk's does not walk the windows' chain).
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        MSG key{m_hWnd, message, wParam, lParam, 0, {}};
        PreTranslateMessage(&key);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters the loop made of Enter and Esc: a name never holds a line break (the
      // tile edit wraps, it takes no new lines), and Esc has ended the edit.
      if (wParam == L'\r' || wParam == L'\n' || wParam == 27) return 0;
      if (!OnChar(static_cast<wchar_t>(wParam))) return 0;
      break;
    case WM_PASTE:
      if (!OnPaste()) return 0;
      break;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}
