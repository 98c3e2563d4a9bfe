// CScrollWndCtrl: the window base of the owner-drawn lists. It keeps the scroll-bar
// sizes and look, the drag and drop switches, and the two helpers through which a list
// talks to its parent view.
#pragma once
#include <memory>

#include "mfc/wnd.h"
#include "win/gdi.h"
#include "win/gdiplus.h"

class CScrollWndCtrl : public CWnd {
 public:
  CScrollWndCtrl() = default;
  ~CScrollWndCtrl() override;

  // Stores the bar width and arrow length (the skin image's cell size).
  void SetScrollBarSize(int width, int cellLength);
  int GetScrollBarWidth() const { return scrollBarWidth; }
  int GetScrollCellLength() const { return scrollCellLength; }

  // Posts to the parent window; the result of the post (FALSE without a parent).
  BOOL PostToParent(UINT message, WPARAM wParam, LPARAM lParam);
  // Sends to the parent and returns its answer; after WM_LIST_ITEMCLICK the list takes
  // the keyboard focus back. 0 without a parent.
  LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);

  // Paints the scroll bars from the skin image: a grid of cells scrollBarWidth wide and
  // scrollCellLength tall, columns normal/hot/pressed(/unused), rows up arrow, down
  // arrow, track, thumb caps, thumb grip, thumb body. The image stays the caller's.
  void SetScrollBarImage(Gdiplus::Image* image);
  // Answers the kit's custom draw of one part (record: NMCSBCUSTOMDRAW); 4 skips the
  // kit's own painting.
  LRESULT OnScrollCustomDraw(const void* record);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Waits for a list's drawing thread to signal done while answering the thread's
  // messages to the window (it may be waiting in one); a quit posted meanwhile is
  // handed back to the loop afterwards.
  static void WaitPumpingMessages(HANDLE done);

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

 private:
  void BuildStrip();
  void BuildComposite();
  void FreeComposite();

  Gdiplus::Image* scrollSkinImage = nullptr;       // the skin's, not owned
  std::unique_ptr<Gdiplus::Bitmap> scrollStrip;    // the cells turned for the horizontal bar
  HDC scrollSkinDC = nullptr;                      // skin image and strip side by side
  HBITMAP scrollSkinBitmap = nullptr;
  HGDIOBJ scrollSkinOldBitmap = nullptr;
};
