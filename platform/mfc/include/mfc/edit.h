// CEdit: the MFC object over the window layer's EDIT control.
#pragma once
#include <algorithm>
#include <string>

#include "mfc/wnd.h"

class CEdit : public CWnd {
 public:
  // Creates the EDIT control as a child of parent; the object sees its messages from
  // then on (not those of its creation).
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, L"EDIT", L"", style | WS_CHILD, rect, parent ? parent->GetSafeHwnd() : nullptr, id);
  }
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    if (!noScroll) SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
  }
  void SetLimitText(int limit) { SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0); }
  void SetWindowText(LPCWSTR text) { SetWindowTextW(m_hWnd, text); }
  std::wstring GetWindowText() const {
    int n = GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(m_hWnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
  }
};
