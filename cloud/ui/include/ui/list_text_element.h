// The row of a list with columns: one cell per header column, painted by the
// column's type (text with an optional leading image, an icon, a progress bar showing
// the row's value, or one of the list's three hover buttons), over a zebra
// background, the list's state image and a check box or icon. Enabled cells react to
// the mouse like small buttons and report clicks with their column number.
#pragma once
#include <map>

#include "ui/list_element.h"
#include "ui/skin_xml_records.h"

class CUIListTextElement : public CUIListElement {
 public:
  CUIListTextElement();

  // IListItemUI
  void SetOwner(CUIControl* owner) override;
  void DrawItem(HDC dc, const RECT& rc) override;

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  CStdString GetToolTip() const override;
  bool IsFocused() const override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  SIZE EstimateSize(SIZE available) override;
  int GetStateIndex(UINT state) const override;
  // The property is the cell's column in decimal (the element's "subindex").
  bool SetListSubItemAttribute(LPCWSTR property, const TUIListSubItemInfo& item) override;
  using CUIControl::GetText;
  using CUIControl::SetText;

  // Cells.
  void SetText(int column, LPCWSTR text);
  CStdString GetText(int column) const;
  void SetImage(int column, const TUIImageInfo& image);
  TUIImageInfo GetColumnImage(int column) const;
  void SetColumnState(int column, UINT state);
  UINT GetColumnState(int column) const;
  void SetColumnSubRect(int column, int left, int top, int right, int bottom);
  RECT GetColumnSubRect(int column) const;
  void SetColumnKeyRect(int column, int left, int top, int right, int bottom);
  RECT GetColumnKeyRect(int column) const;
  void SetColumnCheck(int column, bool check);
  bool GetColumnCheck(int column) const;
  void SetColumnEnable(int column, bool enable);
  bool GetColumnEnable(int column) const;
  bool SetListSubItem(int column, const TUIListSubItemInfo& item);
  bool HasCell(int column) const { return m_cells.count(column) != 0; }

  void SetValue(int value) { m_nValue = value; }
  int GetValue() const { return m_nValue; }
  void SetItemHeight(int height) { m_nItemHeight = height; }
  int GetItemHeight() const { return m_nItemHeight; }
  void SetWidth(int width) { m_nWidth = width; }
  bool IsRowHot() const { return (m_uRowState & UISTATE_HOT) != 0; }
  bool IsFocusShow() const { return m_bFocusShow; }
  // Sets the selected look without selecting (the list's hot row uses it).
  void SetSelectedFlag(bool selected);
  IUIList* GetList() const { return m_pList; }

  // Filled length of a progress cell: the value (0-100, others count as 0) of the width.
  static int ProgressFill(int value, int width);

 protected:
  // The cell for a column when the row has a list and the column exists; null otherwise.
  TUIListSubItemInfo* Cell(int column);
  const TUIListSubItemInfo* FindCell(int column) const;
  void RepaintIfAuto();
  // Handling shared with the second row kind: focus, hover, cell pressing.
  bool HandleCommonEvent(TEventUI& event);
  // True when the button events of an enabled row in a non-selecting list stop here.
  bool StopsBeforeBase(const TEventUI& event);
  void DrawCells(HDC dc, const RECT& area, UINT state, bool marginDrawn, bool iconMode);

  int m_nWidth = 0;
  UINT m_uMeasureFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  int m_nItemHeight = 0;
  UINT m_uRowState = 0;
  int m_nValue = 0;
  IUIList* m_pList = nullptr;
  std::map<int, TUIListSubItemInfo> m_cells;
  bool m_bFocusShow = true;
};

// A row that reports every click on it and whose highlight follows the list's hot row.
class CUIListTextElement2 : public CUIListTextElement {
 public:
  void DoEvent(TEventUI& event) override;
};
