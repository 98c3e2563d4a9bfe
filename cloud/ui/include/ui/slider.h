// The horizontal slider: a bar image, a thumb image with four state frames side by
// side and optional tick marks; a value between a minimum and a maximum moved by
// dragging, paging clicks on the track, jumps and the wheel. Values are kept in
// tenths: setters multiply by 10 and GetPos divides.
#pragma once
#include "ui/control.h"

// The size the slider and the scroll bar ask of layouts: the fixed width (or the
// text's width in theme font 1) and the font's height plus 12, with the margins.
SIZE EstimateTextRowSize(CUIPaintManager* manager, const CStdString& text, int fixedWidth, int marginX, int marginY);

class CUISliderctrl : public CUIControl {
 public:
  CUISliderctrl();

  bool Activate() override;
  void SetToolTip(LPCWSTR text) override;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"SliderCtrlUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  void SetRange(int minimum, int maximum, bool repaint = true);
  void SetPos(int pos, bool repaint);
  using CUIControl::SetPos;
  // The position (the control base already answers its rectangle as GetPos).
  int GetSliderPos() const { return m_nPos / 10; }
  void SetPageSize(int step) { m_nStep = step * 10; }
  void SetJumpMode(bool jump) { m_bJump = jump; }
  void SetThumbImage(const TUIImageInfo& image);
  void SetBarImage(const TUIImageInfo& image);
  void SetBkColor(COLORREF color) { m_crBk = color; }
  void SetTickColor(COLORREF color) { m_crTick = color; }
  void SetTickLength(int length) { m_nTick = length; }
  void SetFixedWidth(int width) { m_nFixedWidth = width; }

  // Where painting puts the thumb (also its hit rectangle).
  RECT GetThumbRect() const;
  // The stored values (tenths).
  int GetRawPos() const { return m_nPos; }
  int GetRawMin() const { return m_nMin; }
  int GetRawMax() const { return m_nMax; }
  UINT GetState() const { return m_uState; }

 private:
  int ThumbWidth() const;
  int Clamp(int v) const;
  int PosFromPointer(int x) const;
  int RoundToStep(int value, int bias) const;  // bias: 0 nearest, 1 moving right, -1 moving left

  UINT m_uState = 0;
  TUIImageInfo m_thumb;
  TUIImageInfo m_bar;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nPos = 0;
  int m_nStep = 20;
  bool m_bJump = false;
  int m_nTick = 3;
  COLORREF m_crBk = UI_NO_COLOR;
  COLORREF m_crTick = UI_NO_COLOR;
  POINT m_ptLast{0, 0};
  int m_nGrab = 0;
  int m_nFixedWidth = 0;
  int m_nMarginX = 4;
  int m_nMarginY = 0;
};
