// CScrollWndCtrl: the window base of the owner-drawn lists. It keeps the scroll-bar
// sizes and look, the drag and drop switches, and the two helpers through which a list
// talks to its parent view.
#pragma once
#include "mfc/wnd.h"

class CScrollWndCtrl : public CWnd {
 public:
  CScrollWndCtrl() = default;
  ~CScrollWndCtrl() override = default;

  // Stores the bar width and arrow length (the skin image's cell size).
  void SetScrollBarSize(int width, int cellLength);
  int GetScrollBarWidth() const { return scrollBarWidth; }
  int GetScrollCellLength() const { return scrollCellLength; }

  // Posts to the parent window; the result of the post (FALSE without a parent).
  BOOL PostToParent(UINT message, WPARAM wParam, LPARAM lParam);
  // Sends to the parent and returns its answer; after WM_LIST_ITEMCLICK the list takes
  // the keyboard focus back. 0 without a parent.
  LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);

  void SetSecondaryFlag(int value) { m_dropTargetEnabled = value; }
  int IsDropTargetEnabled() const { return m_dropTargetEnabled; }
  void SetDragEnabled(int value) { m_dragEnabled = value; }
  int IsDragEnabled() const { return m_dragEnabled; }

 protected:
  int scrollBarWidth = 11;    // width of both bars; one skin cell wide
  int scrollCellLength = 10;  // arrow length, one skin cell tall; minimum thumb is this + 4
  int m_dragEnabled = 1;        // the list may start drags
  int m_dropTargetEnabled = 1;  // the list accepts drops
  int m_rubberBandEnabled = 1;  // read only by the picture list base
};
