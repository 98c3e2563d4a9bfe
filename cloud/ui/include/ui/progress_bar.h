// Windowless progress bars: a value between a minimum and a maximum shown with a
// two-frame strip (background, fill), with a text over it or, without text, an icon
// that can fade in and out on hover; the extended bar adds a second right-aligned
// text and puts a bar of fixed height below its two texts.
#pragma once
#include "ui/control.h"

class CUIProgressBar : public CUIControl {
 public:
  static constexpr UINT kFadeTimer = 1000;
  static constexpr UINT kFadeInterval = 40;

  CUIProgressBar();
  ~CUIProgressBar() override;

  void SetText(LPCWSTR text) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void SetValue(UINT value);
  UINT GetValue() const { return m_uValue; }
  void SetRange(UINT minimum, UINT maximum, bool repaint = true);
  UINT GetMinimum() const { return m_uMin; }
  UINT GetMaximum() const { return m_uMax; }
  void SetForeImage(const TUIImageInfo& image);
  void SetIconImage(const TUIImageInfo& image);
  void SetTextRect(int left, int top, int right, int bottom) { m_rcText = RECT{left, top, right, bottom}; }
  void SetIconRect(int left, int top, int right, int bottom) { m_rcIcon = RECT{left, top, right, bottom}; }
  void SetTextStyle(const TUIFontInfo& style);
  void SetShowIconHot(bool show, bool reset, bool animate);
  void SetMinimumFill(bool on) { m_bMinimumFill = on; }
  // Filled pixels of the bar for the current value (0 while the range is empty).
  int GetProgressLength() const;
  int GetIconAlpha() const { return m_nIconAlpha; }
  bool IsHotState() const { return (m_uBarState & UISTATE_HOT) != 0; }
  // The rectangle the text is drawn in (the text rectangle moved to the bar, or the bar).
  RECT GetTextArea() const;
  const TUIImageInfo& GetForeCache() const { return m_foreCache; }

 protected:
  void RebuildForeCache();
  // Draws the strip over a rectangle (the cache when there is one).
  void DrawBar(HDC dc, const RECT& rc);
  static RECT Relative(const RECT& rect, const RECT& bar);

  UINT m_uValue = 0;
  int m_nWidth = 0;
  TUIImageInfo m_foreImage;
  TUIImageInfo m_iconImage;
  TUIImageInfo m_foreCache;
  UINT m_uTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  UINT m_uMax = 100;
  UINT m_uMin = 0;
  RECT m_rcText{0, 0, 0, 0};
  RECT m_rcIcon{0, 0, 0, 0};
  TUIFontInfo m_textStyle;
  UINT m_uBarState = 0;
  bool m_bIconHot = false;
  bool m_bMinimumFill = true;
  int m_nIconAlpha = 255;
  int m_nIconAlphaStep = 5;
};

class CUIProgressBarEx : public CUIProgressBar {
 public:
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;

  void SetExtraText(LPCWSTR text);
  CStdString GetExtraText() const { return m_sExtraText; }
  // Where the bar goes: below the texts, centred in the space left.
  RECT GetBarRect() const;

 private:
  CStdString m_sExtraText;
  RECT m_rcExtraText{0, 0, 0, 0};
  int m_nHeight = 0;
  int m_nBarHeight = 0;
  TUIFontInfo m_extraStyle;
};
