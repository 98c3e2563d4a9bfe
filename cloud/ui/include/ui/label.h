// Labels: text with markup and links, an image or a frame animation, colours and
// borders (CUILabel); a label that keeps a full path and has an expand link
// (CUIExpandLabel); one that sizes itself to its text (CUIAutoFixedLabel); a separator
// line that can be dragged like a splitter (CUILabelLine); and a label that draws its
// text with one image per character (CUIImageTextLabel).
#pragma once
#include <map>

#include "ui/control.h"
#include "win/gdi.h"

constexpr UINT UI_LABEL_ANIMATION_TIMER = 2006;

class CUILabel : public CUIControl {
 public:
  CUILabel();
  bool Activate() override;
  void SetText(LPCWSTR text) override;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  virtual void SetFont(const TUIFontInfo& font);

  void SetTextStyle(UINT style);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetImage(Gdiplus::Image* image);
  Gdiplus::Image* GetImage() const { return m_pImage; }
  const TUIFontInfo& GetFont() const { return m_font; }
  void StartAnimation(int interval);
  void StopAnimation();
  void ResetAnimation();
  bool IsAnimating() const { return m_bAnimating; }
  void SetAnimationInterval(int ms);
  void SetFrameCount(int count);
  void SetFrameSize(int width, int height);
  int GetCurrentFrame() const { return m_nCurFrame; }
  void SetTextRect(int left, int top, int right, int bottom);
  void SetIconRect(int left, int top, int right, int bottom);
  void SetImageDrawMode(int mode);
  RECT GetLinkRect(int index) const;
  int GetLinkCount() const { return m_nLinks; }
  int GetClickedLink() const { return m_nClickedLink; }
  CStdString GetClickedLinkKey() const;
  SIZE MeasureText(LPCWSTR text);
  // Where the last paint drew the image (empty when none was drawn).
  RECT GetLastImageRect() const { return m_rcLastImage; }
  COLORREF GetBkColor() const { return m_clrBk; }

 protected:
  RECT TextArea() const;
  RECT IconArea() const;
  // Draws the current frame of the image scaled into the icon area (with the fade).
  void DrawFrameImage(HDC dc, bool fadeAtOne);

  int m_nFixedWidth = 0;
  UINT m_uTextStyle = DT_SINGLELINE | DT_VCENTER;
  int m_nLinks = 0;
  int m_nClickedLink = -1;
  RECT m_rcLinks[10]{};
  UINT m_uButtonState = 0;
  Gdiplus::Image* m_pImage = nullptr;
  TUIFontInfo m_font;
  COLORREF m_clrDisabledText = 0xAAA6A7;
  COLORREF m_clrBk = UI_NO_COLOR;
  COLORREF m_clrBorderInside = UI_NO_COLOR;
  COLORREF m_clrBorderOutside = UI_NO_COLOR;
  int m_nCurFrame = 0;
  int m_nFrameCount = 1;
  int m_nDefaultInterval = 100;
  SIZE m_szFrame{0, 0};
  bool m_bImageAsLink = false;
  float m_fFadeAlpha = 1.0f;
  int m_nInterval = 0;
  bool m_bMarkup = false;
  bool m_bAnimating = false;
  RECT m_rcText{0, 0, 0, 0};
  RECT m_rcIcon{0, 0, 0, 0};
  bool m_bClipDraw = false;
  int m_nImageDrawMode = UIDRAW_CENTER;
  int m_nClipPos = 0;
  RECT m_rcLastImage{0, 0, 0, 0};
};

class CUIExpandLabel : public CUILabel {
 public:
  ~CUIExpandLabel() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetFullPath(LPCWSTR path) { m_sFullPath = path; }
  CStdString GetFullPath() const { return m_sFullPath; }

 private:
  CStdString m_sFullPath;
};

class CUIAutoFixedLabel : public CUILabel {
 public:
  void SetText(LPCWSTR text) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  SIZE EstimateSize(SIZE available) override;

 private:
  int m_nPaddingX = 0;
  int m_nPaddingY = 0;
  int m_nMaxTextWidth = 9999;
};

class CUILabelLine : public CUIControl {
 public:
  ~CUILabelLine() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void SetImage(Gdiplus::Image* image);
  void SetMoveRange(int maximum, int minimum);
  void SetCanMove(bool canMove) { m_bCanMove = canMove; }
  bool IsVertical() const { return m_nDirection == 1; }
  void MoveTo(int x, int y, int threshold, bool force);

 private:
  UINT m_uState = 0;
  Gdiplus::Image* m_pImage = nullptr;
  int m_nDirection = 0;
  bool m_bCanMove = false;
  TUIFontInfo m_font;
  int m_nMax = 0;
  int m_nMin = 0;
  int m_nPos = 0;
  COLORREF m_clrLine1 = 0x80807D;
  COLORREF m_clrLine2 = 0xFFFFFF;
};

class CUIImageTextLabel : public CUIControl {
 public:
  ~CUIImageTextLabel() override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  void SetCharImage(wchar_t ch, const TUIImageInfo& image);
  void SetCharImages(const std::map<wchar_t, TUIImageInfo>& images);
  // Where the last paint drew each character (right to left order of drawing).
  const std::map<int, RECT>& GetLastCharRects() const { return m_lastRects; }

 private:
  std::map<wchar_t, TUIImageInfo> m_images;
  std::map<int, RECT> m_lastRects;
};
