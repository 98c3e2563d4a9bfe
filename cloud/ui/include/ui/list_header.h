// The column header of a list: a horizontal row of column items. Each item carries
// its column's width (with minimum and maximum), type and text format, paints with
// the owner list's "header" image and text styles, reports presses, and lets the user
// drag its right edge to resize the column; stretchable ("autofix") columns give up
// or take the difference.
#pragma once
#include "ui/layout.h"
#include "ui/list_interfaces.h"

class CUIListHeader : public CUIHorizontalLayout {
 public:
  CUIListHeader();
  LPVOID GetInterface(LPCWSTR name) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;

  void SetAutofix(bool enabled) { m_bAutofix = enabled; }
  bool IsAutofix() const { return m_bAutofix; }
  int GetColumnWidth(int index) const;

 private:
  bool m_bAutofix = true;
};

class CUIListHeaderItem : public CUIControl {
 public:
  // Width of the resize grip at the item's right edge, and the strip below it that
  // does not start a resize.
  static constexpr int kGripWidth = 4;
  static constexpr int kGripBottomGap = 3;

  LPVOID GetInterface(LPCWSTR name) override;
  void SetText(LPCWSTR text) override;
  bool IsEnabled() const override;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  void SetWidth(int width) { m_nWidth = width; }
  int GetWidth() const { return m_nWidth; }
  void SetMinWidth(int width) { m_nMinWidth = width; }
  int GetMinWidth() const { return m_nMinWidth; }
  void SetMaxWidth(int width) { m_nMaxWidth = width; }
  int GetMaxWidth() const { return m_nMaxWidth; }
  void SetColumnType(int type) { m_nColumnType = type; }
  int GetColumnType() const { return m_nColumnType; }
  void SetTextFormat(UINT format) { m_uTextFormat = format; }
  UINT GetTextFormat() const { return m_uTextFormat; }
  void SetAutofix(bool autofix) { m_bAutofix = autofix; }
  bool IsAutofix() const { return m_bAutofix; }
  void SetOwner(IUIList* owner) { m_pOwner = owner; }
  IUIList* GetOwner() const { return m_pOwner; }
  bool IsResizing() const { return (m_uDragState & UISTATE_CAPTURED) != 0; }
  UINT GetItemState() const { return m_uItemState; }
  RECT GetGripRect() const;

  // The column type of a "listcolumntype" word (exact, lower case); 0 for others.
  static int ParseColumnType(LPCWSTR word);

 private:
  CUIListHeader* Header() const;
  void ResizeTo(POINT pt);

  int m_nWidth = 0;
  int m_nMinWidth = 80;
  int m_nMaxWidth = -1;
  POINT m_ptDrag{0, 0};
  UINT m_uDragState = 0;
  UINT m_uItemState = 0;
  UINT m_uTextFormat = DT_SINGLELINE | DT_VCENTER;
  IUIList* m_pOwner = nullptr;
  int m_nColumnType = 0;
  bool m_bAutofix = false;
};
