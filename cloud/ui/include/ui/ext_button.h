// A button that paints through an off-screen bitmap: a background state strip, an
// overlay strip, an icon with a hot icon, a blinking animation strip, any number of
// text labels each with its own styles, format and rectangle, and a check state with
// radio-group behaviour over a range of control ids.
#pragma once
#include <vector>

#include "ui/control.h"

class IUICheckedExt {
 public:
  virtual bool IsChecked() = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual void SetGroupRange(int firstId, int lastId) = 0;
  virtual void SetButtonType(int type) = 0;
  virtual int GetButtonType() = 0;

 protected:
  ~IUICheckedExt() = default;
};

class CUIButtonExt : public CUIControl, public IUICheckedExt {
 public:
  static constexpr UINT kBlinkTimer = 1000;
  static constexpr UINT kBlinkInterval = 150;

  struct TextLabel {
    int id = 0;
    CStdString text;
    TUIFontInfo styles[4];  // normal, hot, pushed, disabled
    UINT format = DT_VCENTER | DT_SINGLELINE;
    RECT rc{0, 0, 0, 0};
  };

  CUIButtonExt();
  ~CUIButtonExt() override;

  // IUICheckedExt
  bool IsChecked() override { return m_bChecked; }
  void SetChecked(bool checked) override;
  void SetGroupRange(int firstId, int lastId) override {
    m_nGroupFirst = firstId;
    m_nGroupLast = lastId;
  }
  void SetButtonType(int type) override { m_nType = type; }
  int GetButtonType() override { return m_nType; }

  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"ButtonUI"; }
  SIZE EstimateSize(SIZE) override { return m_szCached; }
  void DoPaint(HDC dc, const RECT& paint) override;
  int GetStateIndex(UINT state) const override;

  void SetImage(const TUIImageInfo& image);
  void SetOverlayImage(const TUIImageInfo& image) { m_overlay = image; }
  void SetIcons(const TUIImageInfo& icon, const TUIImageInfo& hotIcon, bool show);
  void SetAnimationImage(const TUIImageInfo& image);
  void StartAnimation();
  void StopAnimation(bool repaint);
  bool IsAnimating() const { return m_bAnimating; }
  int GetAnimationFrame() const { return m_nAnimFrame; }
  void SetItemText(int id, LPCWSTR text);
  void SetItemTextStyles(int id, const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                         const TUIFontInfo& disabled);
  void SetItemFormat(int id, UINT format);
  void SetItemRect(int id, int left, int top, int right, int bottom);
  bool OnDropDown();
  void SetDropRect(int left, int top, int right, int bottom) { m_rcDrop = RECT{left, top, right, bottom}; }
  void SetLocked(bool locked) { m_bLocked = locked; }
  void SetHighlighted(bool on) { m_bHighlighted = on; }
  void SetTooltips(LPCWSTR button, LPCWSTR dropPart) {
    m_sButtonTip = button;
    m_sDropTip = dropPart;
  }
  void SetHandCursor(bool hand, bool whenDisabled) {
    m_bHand = hand;
    m_bHandDisabled = whenDisabled;
  }
  const std::vector<TextLabel>& GetLabels() const { return m_labels; }
  UINT GetState() const { return m_uState; }
  // The frame the background strip shows for a paint state (with the fall-back
  // to frames 2, 1 and 0 when the strip is short).
  int BackgroundFrame(UINT paintState) const;
  UINT PaintState() const;

 private:
  // A press on the button's face: a tab button (type 4) is picked as it goes down, the others
  // act as it comes up. A locked button does neither.
  void PickTab();
  void Click();
  TextLabel& Label(int id);
  RECT DropRect() const;
  void Redraw();

  UINT m_uState = 0;
  UINT m_uOverlayState = 0;
  TUIImageInfo m_bk;
  TUIImageInfo m_overlay;
  TUIImageInfo m_icon;
  TUIImageInfo m_hotIcon;
  bool m_bChecked = false;
  bool m_bLocked = false;
  bool m_bHighlighted = false;
  int m_nGroupFirst = -1;
  int m_nGroupLast = -1;
  int m_nType = 0;
  RECT m_rcDrop{0, 0, 0, 0};
  RECT m_rcBk{0, 0, 0, 0};
  RECT m_rcIcon{0, 0, 0, 0};
  CStdString m_sButtonTip;
  CStdString m_sDropTip;
  bool m_bMarkup = false;
  Gdiplus::Bitmap* m_pBuffer = nullptr;
  bool m_bHand = false;
  bool m_bHandDisabled = false;
  bool m_bShowIcon = false;
  std::vector<TextLabel> m_labels;
  SIZE m_szCached{0, 0};
  int m_nAnimFrame = 0;
  DWORD m_dwAnimStart = 0;
  bool m_bAnimating = false;
  DWORD m_dwAnimTimeout = 30000;
  TUIImageInfo m_anim;
  POINT m_ptPress{0, 0};
};
