// Box layouts over the container base: children stacked top to bottom (with vertical
// scrolling), placed left to right, or flowed into columns; the canvas (a container
// that can hold a watermark bitmap) and the group box, a titled frame whose children
// the owner positions. A child whose wanted width (horizontal) or height (vertical)
// is 0 is adjustable and shares the space the fixed children leave.
#pragma once
#include "ui/container.h"
#include "win/gdi.h"

class CUIVerticalLayout : public CUIContainer {
 public:
  LPCWSTR GetClass() const override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;
};

class CUIHorizontalLayout : public CUIContainer {
 public:
  LPCWSTR GetClass() const override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
};

class CUITileLayout : public CUIContainer {
 public:
  CUITileLayout();
  LPCWSTR GetClass() const override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void SetColumns(int columns);
  int GetColumns() const { return m_nColumns; }
  void SetFixedItem(bool fixed);

 protected:
  int m_nColumns = 2;
  int m_cyContent = 0;
  bool m_bFixedItem = false;
};

class CCanvasUI : public CUIContainer {
 public:
  CCanvasUI();
  ~CCanvasUI() override;
  LPCWSTR GetClass() const override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  // Loads the bitmap resource of the resource module; false when it does not load.
  bool SetWatermark(LPCWSTR resource, int value);
  HBITMAP GetWatermark() const { return m_hWatermark; }

 protected:
  COLORREF m_clrColor = 0;
  HBITMAP m_hWatermark = nullptr;
  BITMAP m_bmWatermark{};
  int m_nWatermark = 17;
};

class CUIGroup : public CCanvasUI {
 public:
  CUIGroup();
  LPCWSTR GetClass() const override;
  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void SetImage(const TUIImageInfo& image, int drawMode);
  void SetTextStyle(const TUIFontInfo& style);
  void SetTextRect(const RECT& rc);
  void SetSendMouseEvent(bool send);
  // The title and frame rectangles the last paint used (for tests and hit tests).
  RECT GetLastTitleRect() const { return m_rcLastTitle; }
  RECT GetLastFrameRect() const { return m_rcLastFrame; }

 protected:
  UINT m_uTextStyle = DT_SINGLELINE | DT_VCENTER;
  UINT m_uState = 0;
  TUIImageInfo m_image;
  TUIFontInfo m_textStyle;
  int m_nDrawMode = UIDRAW_STYLEBOX;
  bool m_bSendMouseEvent = false;
  RECT m_rcText{10, 0, 0, 0};
  RECT m_rcLastTitle{0, 0, 0, 0};
  RECT m_rcLastFrame{0, 0, 0, 0};
};
