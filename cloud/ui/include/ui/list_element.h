// The base row of every list: selection, a check box or icon in the left margin,
// hot and pressed tracking, separator rows (empty text), drawn with the looks its
// owner list provides. Also the canvas that carries the rows of an open drop-down.
#pragma once
#include "ui/control.h"
#include "ui/layout.h"
#include "ui/list_interfaces.h"

class CUIListElement : public CUIControl, public IListItemUI {
 public:
  CUIListElement();

  // IListItemUI
  int GetIndex() const override;
  void SetIndex(int index) override;
  void SetOwner(CUIControl* owner) override;
  IUIList* GetOwner() const override;
  bool IsSelected() const override;
  bool Select(bool select) override;
  void DrawItem(HDC dc, const RECT& rc) override;
  void SetCheck(bool checked) override;
  bool GetCheck() const override;
  UINT_PTR GetData() const override;
  bool SetData(UINT_PTR data) override;
  bool IsExpanded() const override;
  bool Expand(bool expand) override;

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  int GetStateIndex(UINT state) const override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void SetIconImage(const TUIImageInfo& image);
  const TUIImageInfo& GetIconImage() const { return m_iconImage; }
  void SetTextFormat(UINT format) { m_uTextFormat = format; }
  void SetMarkupText(bool markup) { m_bMarkup = markup; }
  bool IsCheckBoxShown() const { return m_bShowCheckBox; }
  UINT GetItemState() const { return m_uItemState; }
  UINT GetCheckBoxState() const { return m_uCheckState; }
  RECT GetCheckBoxRect() const { return m_rcCheckBox; }

  // Frame of an 8-frame check-box strip for a check-box state word.
  static int GetCheckBoxStateIndex(UINT state);

 protected:
  // The state word the item paints with: item state, focused, disabled, selected.
  UINT PaintState() const;
  bool InsideItem(POINT pt) const { return ::PtInRect(&m_rcItem, pt) != FALSE; }

  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bChecked = false;
  bool m_bShowCheckBox = false;
  IUIList* m_pOwner = nullptr;
  UINT_PTR m_pData = 0;
  TUIImageInfo m_iconImage;
  UINT m_uTextFormat = 0;
  UINT m_uItemState = 0;
  UINT m_uCheckState = 0;
  bool m_bMarkup = false;
  RECT m_rcCheckBox{0, 0, 0, 0};
  POINT m_ptPress{0, 0};
};

class CUIListCanvas : public CCanvasUI {
 public:
  LPCWSTR GetClass() const override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetBkImage(const TUIImageInfo& image) { m_bkImage = image; }
  const TUIImageInfo& GetBkImage() const { return m_bkImage; }
  // Without a background image: a plain framed white pop-up instead of a transparent one.
  void SetPlainBackground(bool plain) { m_bPlainBackground = plain; }

 private:
  TUIImageInfo m_bkImage;
  bool m_bPlainBackground = false;
};
