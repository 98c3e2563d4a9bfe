// The scroll host's sizes and its two helpers towards the parent view.
#include "lists/scroll_wnd.h"

#include "lists/list_messages.h"

void CScrollWndCtrl::SetScrollBarSize(int width, int cellLength) {
  scrollBarWidth = width;
  scrollCellLength = cellLength;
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
