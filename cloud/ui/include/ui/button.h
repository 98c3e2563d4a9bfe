// Windowless push buttons, and by type also toggle buttons, check boxes, radio
// buttons and tab buttons. A button paints a state strip (normal, hot, pushed,
// disabled, then the same four checked), an icon, an optional drop-down part and an
// overlay into a cached bitmap, and its caption on top in one of four text styles.
// Check, radio and tab buttons form groups of consecutive ids through IUIChecked.
#pragma once
#include <memory>

#include "ui/control.h"
#include "win/gdi.h"

constexpr UINT UI_BUTTON_HOT_TIMER = 1000;

enum TUIButtonType { UIBTN_NORMAL = 0, UIBTN_TOGGLE = 1, UIBTN_CHECKBOX = 2, UIBTN_RADIO = 3, UIBTN_TAB = 4 };

class IUIChecked {
 public:
  virtual bool IsChecked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual bool SetCheckedAndGet(bool checked) = 0;
  virtual void SetGroupRange(int first, int last) = 0;
  virtual int SetButtonType(int type) = 0;
  virtual int GetButtonType() const = 0;

 protected:
  ~IUIChecked() = default;
};

class CUIButton : public CUIControl, public IUIChecked {
 public:
  CUIButton();
  ~CUIButton() override;

  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override;
  void SetText(LPCWSTR text) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  int GetStateIndex(UINT state) const override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  // IUIChecked
  bool IsChecked() const override { return m_bChecked; }
  void SetChecked(bool checked) override;
  bool SetCheckedAndGet(bool checked) override;
  void SetGroupRange(int first, int last) override;
  int SetButtonType(int type) override;
  int GetButtonType() const override { return m_nButtonType; }

  void SetTextStyle(UINT format);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                     const TUIFontInfo& disabled);
  const TUIFontInfo& GetTextStyleOf(int index) const { return m_textStyles[index & 3]; }
  void SetImage(const TUIImageInfo& image);
  const TUIImageInfo& GetImage() const { return m_image; }
  void SetImageObject(Gdiplus::Image* image, int frames, int left, int top, int right, int bottom);
  void SetIcon(const TUIImageInfo& icon, int drawMode);
  const TUIImageInfo& GetIcon() const { return m_icon; }
  void SetOverlay(const TUIImageInfo& overlay);
  void SetHighlightOverlay(const TUIImageInfo& overlay);
  void SetImageRect(int left, int top, int right, int bottom);
  void SetTextRect(int left, int top, int right, int bottom);
  void SetIconRect(int left, int top, int right, int bottom);
  void SetOverlayRect(int left, int top, int right, int bottom);
  RECT GetIconRect() const { return m_rcIcon; }
  RECT GetTextRect() const { return m_rcText; }
  void SetShowHand(bool show, bool whenDisabled);
  void SetShowOverlay(bool show);
  bool IsShowOverlay() const { return m_bShowOverlay; }
  void SetHighlight(bool highlight);
  void SetDropDown(bool droppedDown);
  bool IsDroppedDown() const { return m_bDroppedDown; }
  void SetShowDropDownAlways(bool always);
  void SetButtonToolTip(LPCWSTR text);
  void SetDropDownTip(LPCWSTR text);
  void SetHotDelay(UINT ms);
  UINT GetButtonState() const { return m_uButtonState; }
  // The paint flags and the frame the last paint used for the state strip.
  UINT GetLastPaintFlags() const { return m_uLastPaintFlags; }
  int GetLastImageFrame() const { return m_nLastImageFrame; }

 protected:
  UINT PaintFlags() const;
  RECT PartRect(const RECT& part) const;
  bool InDropDown(POINT pt) const;
  void DropCache();
  // What a press on the button's face does: a tab button is picked when the button goes down,
  // the others act when it comes up (a push button clicks, toggle, check and radio buttons change
  // their check and click).
  void PickTab();
  void Click();

  int m_nFixedWidth = 0;
  SIZE m_szPadding{0, 0};
  UINT m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  UINT m_uButtonState = 0;
  UINT m_uDropDownState = 0;
  TUIImageInfo m_image;
  TUIImageInfo m_dropDown;
  TUIImageInfo m_icon;
  TUIImageInfo m_overlay;
  TUIImageInfo m_highlightOverlay;
  bool m_bChecked = false;
  bool m_bAutoWidth = false;
  int m_nMinWidth = 0;
  bool m_bDroppedDown = false;
  bool m_bShowDropDownAlways = false;
  int m_nGroupFirst = -1;
  int m_nGroupLast = -1;
  UINT m_uHotDelay = 0;
  int m_nButtonType = UIBTN_NORMAL;
  RECT m_rcDropDown{0, 0, 0, 0};
  RECT m_rcImage{0, 0, 0, 0};
  RECT m_rcText{0, 0, 0, 0};
  RECT m_rcIcon{0, 0, 0, 0};
  RECT m_rcOverlay{0, 0, 0, 0};
  TUIFontInfo m_textStyles[4];
  bool m_bMarkup = false;
  std::unique_ptr<Gdiplus::Bitmap> m_cache;
  bool m_bLookDirty = true;
  bool m_bShowHand = false;
  bool m_bHandWhenDisabled = false;
  bool m_bShowOverlay = false;
  POINT m_ptDown{0, 0};
  CStdString m_sButtonTip;
  CStdString m_sDropDownTip;
  bool m_bHighlight = false;
  int m_nIconDrawMode = UIDRAW_CENTER;
  UINT m_uLastPaintFlags = 0;
  int m_nLastImageFrame = -1;
};

class CUIImageButton : public CUIButton {
 public:
  ~CUIImageButton() override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;

 private:
  SIZE m_szFixed{0, 0};
};

class CUIAutoFixedButton : public CUIButton {
 public:
  ~CUIAutoFixedButton() override;
  void SetText(LPCWSTR text) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;

 private:
  SIZE m_szXPadding{0, 0};
  int m_nHeight = 0;
};
