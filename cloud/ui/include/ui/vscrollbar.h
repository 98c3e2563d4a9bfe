// The vertical scroll bar containers create while their content is taller than
// their inner rectangle: arrow buttons, a track and a thumb; it moves its own
// position and reports every move to its container as EventVScroll (wParam 0 line
// up, 1 line down, 2 page up, 3 page down, 4 thumb dragged), repeating while the
// button is held.
#pragma once
#include "ui/control.h"

class CUIVScrollBar : public CUIControl {
 public:
  static constexpr UINT kRepeatTimer = 8888;
  static constexpr UINT kRepeatInterval = 500;
  static constexpr int kWidth = 12;

  CUIVScrollBar();
  ~CUIVScrollBar() override;

  void SetButtonsEnabled(bool enabled);
  bool GetButtonsEnabled() const { return m_bButtons; }
  void SetImage(const TUIImageInfo& image);
  SIZE GetFixedSize() const;
  void GetScrollRange(int* minimum, int* maximum) const;
  void SetScrollRange(int minimum, int maximum, bool redraw = true);
  int GetScrollPos() const { return m_nPos; }
  void SetScrollPos(int pos, bool redraw = true);
  int GetPageSize() const { return m_nPage; }
  void SetPageSize(int page);
  int GetLineSize() const { return m_nLine; }
  void SetLineSize(int line) { m_nLine = line; }

  LPCWSTR GetClass() const override { return L"VScrollBarUI"; }
  SIZE EstimateSize(SIZE) override { return GetFixedSize(); }
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  RECT GetThumbRect() const;
  RECT GetUpButtonRect() const;
  RECT GetDownButtonRect() const;

 private:
  int Limit(int pos) const;
  void Report(int code);
  int HitPart(POINT pt) const;  // 0 up, 1 down, 2 track above, 3 track below, 4 thumb, -1 none

  int m_nMin = 0;
  int m_nMax = 10;
  int m_nPage = 2;
  int m_nLine = 0;
  int m_nPos = 0;
  bool m_bButtons = true;
  TUIImageInfo m_image;
  int m_nPressedPart = -1;
  int m_nDragOffset = 0;
};
