// The skinned vertical scroll bar of the containers: arrow buttons, a track and a
// thumb drawn from one skin image (a grid of four state columns and six part rows,
// four without arrows). It moves its own position and reports every move to its
// container as EventVScroll (wParam 0 line up, 1 line down, 2 page up, 3 page down,
// 4 thumb dragged), repeating every 500 ms while a button or the track is held.
// Range, page, line and position are kept in tenths: setters multiply by 10 and
// getters divide.
#pragma once
#include "ui/control.h"

class CUIVScrollBar : public CUIControl {
 public:
  static constexpr UINT kRepeatTimer = 8888;
  static constexpr UINT kRepeatInterval = 500;
  // The width of a bar without an image.
  static constexpr int kWidth = 12;

  // Parts, also the order in which a held part repeats.
  enum Part { kUpArrow = 0, kDownArrow = 1, kTrackAbove = 2, kTrackBelow = 3, kThumb = 4, kPartCount = 5 };

  CUIVScrollBar();
  ~CUIVScrollBar() override;

  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"SliderCtrlUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  // The image is not owned: skin images belong to the skin that loaded them.
  void SetImage(Gdiplus::Image* image);
  void SetImage(const TUIImageInfo& image) { SetImage(image.pImage); }
  // Whether the arrow buttons take space; takes effect at the next SetImage.
  void SetShowArrows(bool show) { m_bShowArrows = show; }
  // Part width and arrow height; containers give the bar the part width. Without
  // an image the parts are kWidth square (no arrows when they are hidden).
  SIZE GetPartSize() const;

  void SetRange(int minimum, int maximum, bool repaint = true);
  void GetRange(int* minimum, int* maximum) const;
  // The position, limited to minimum .. maximum - page size.
  void SetPos(int pos, bool repaint = true);
  using CUIControl::SetPos;
  // The control base's GetPos answers the rectangle, and a getter without arguments
  // cannot be overloaded on its result, so the position is read here.
  int GetScrollPos() const { return m_nPos / 10; }
  void SetPageSize(int size);
  int GetPageSize() const { return m_nPage / 10; }
  void SetLineSize(int size) { m_nLine = size * 10; }
  int GetLineSize() const { return m_nLine / 10; }

  RECT GetThumbRect() const;
  RECT GetUpButtonRect() const { return PartRect(kUpArrow); }
  RECT GetDownButtonRect() const { return PartRect(kDownArrow); }
  RECT PartRect(int part) const;
  UINT GetPartState(int part) const { return m_uState[part]; }

 private:
  struct Geometry {
    int arrow;       // arrow height
    int thumbTop;
    int thumbBottom;
  };
  Geometry Measure() const;
  int Limit(int pos) const;
  int HitPart(POINT pt) const;
  void Step(int delta, int code);
  void Report(int code);
  RECT Source(int row, int column) const;

  Gdiplus::Image* m_pImage = nullptr;
  int m_nPartWidth = 0;
  int m_nArrowHeight = 0;
  int m_nRowHeight = 0;
  bool m_bShowArrows = true;
  bool m_bImageHasArrows = true;
  UINT m_uState[kPartCount]{};
  int m_nMax = 100;
  int m_nMin = 0;
  int m_nPage = 20;
  int m_nLine = 1;
  int m_nPos = 0;
  POINT m_ptPress{0, 0};
  int m_nThumbTopAtPress = 0;
  int m_nFixedWidth = 0;
  int m_nMarginX = 4;
  int m_nMarginY = 0;
};
