// The list with columns: text rows under an optional column header, laid out as a
// column of rows or as a grid of tiles, with one selected row, keyboard moves, wheel
// scrolling, a translucent selection band dragged over empty space, one expandable
// row, and batched changes (auto update off). Rows have a row index (their order
// among the list items) and a container position (the header is a child too); a map
// turns the one into the other.
#pragma once
#include <map>
#include <vector>

#include "ui/list_base.h"
#include "ui/list_header.h"
#include "ui/list_text_element.h"

class CUIList : public CUIBasicList {
 public:
  CUIList();

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  bool IsFocused() const override;
  CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
  void SetPos(RECT rc) override;
  void SetScrollPos(int pos) override;
  using CUIControl::SetPos;
  UINT GetControlFlags() const override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetVisible(bool visible = true, bool internal = false) override;
  CStdString GetText() const override;
  int FindSelectable(int row, bool forward = true) const override;
  virtual CUIListHeaderItem* AddColumn(LPCWSTR text, int width, int type = UILISTCOL_NORMAL,
                                       UINT format = DT_SINGLELINE | DT_VCENTER);

  // IUIList
  int GetCurSel() const override;
  bool SelectItem(int row) override;
  RECT GetListRect() const override;
  int GetColumnWidth(int column) const override;
  int GetColumnCount() const override;
  int GetColumnType(int column) const override;
  UINT GetColumnFormat(int column) const override;
  bool IsAutoUpdate() const override;
  void EnsureVisible(int row) override;
  bool ExpandItem(int row, bool expand) override;
  int GetExpandedItem() const override;

  // IContainerUI: rows by row index; the header is not counted.
  bool Add(CUIControl* control) override;
  int GetCount() const override;
  CUIControl* GetItemAt(int row) const override;

  CUIListHeader* GetHeader() const { return m_pHeader; }
  void SetShowHeader(bool show);
  bool IsShowHeader() const { return m_bShowHeader; }
  bool SetColumnWidth(int column, int width);
  int AddItem(int row, CUIControl* item, bool throughAdd = true);
  int InsertTextItem(int row, LPCWSTR text, bool secondKind = false);
  bool RemoveAt(int row, bool throughContainer = true);
  void RemoveAll() override;
  void SetRedraw(bool autoUpdate, bool arrangeNow = true);
  void SetNeedRefresh();
  void ScrollBy(int dx, int dy);
  int GetHotIndex() const { return m_iHot; }
  void SetHotIndex(int row);
  void SetFocusOnSelect(bool focus) { m_bFocusOnSelect = focus; }
  bool SetItemVisible(int row, bool visible);
  void ShowItemsWithData(UINT_PTR data);
  UINT_PTR GetItemData(int row) const;
  void SetItemData(int row, UINT_PTR data);
  void SetItemIconImage(int row, const TUIImageInfo& image);
  void SetItemValue(int row, int value);
  CStdString GetItemText(int row, int column) const;
  bool SetItemText(int row, int column, LPCWSTR text);
  void SetItemImage(int row, int column, const TUIImageInfo& image);
  bool GetItemColumnCheck(int row, int column) const;
  void SetItemColumnCheck(int row, int column, bool check);
  void SetItemColumnEnable(int row, int column, bool enable);
  void SetBandColors(const tagTUIColorInfo& border, const tagTUIColorInfo& fill);
  // The band between its start point and the mouse, normalised (client coordinates).
  RECT GetBandRect() const;
  int GetBandState() const { return m_nBandState; }
  bool IsLayoutDirty() const { return m_bLayoutDirty; }

  // Places the header and the rows (only when the layout is dirty and the list visible).
  void Arrange();
  // The view's rows for the current scroll position, as [first, end) over the items.
  std::pair<int, int> ItemsInView(const RECT& area) const;
  void MoveToScroll();
  RECT ItemArea() const;
  // Renumbers the rows in container order (only when the index map is dirty).
  void ReindexItems();

 protected:
  // The rows the last arrangement placed that meet the area, with every child it did
  // not place, while its record still tells where the children are.
  bool ChildrenToPaint(const RECT& area, std::vector<int>& out) const override;

 private:
  CUIListTextElement* TextRowAt(int row) const;
  void AddControl(CUIControl* control);
  void NameRow(CUIControl* row, int index);
  bool HeaderShown() const { return m_pHeader != nullptr && m_pHeader->IsVisible(); }

  CUIListHeader* m_pHeader = nullptr;
  std::map<int, int> m_rowMap;
  bool m_bAutoUpdate = true;
  POINT m_ptBandStart{-1, -1};
  int m_nBandState = 0;
  bool m_bPressedOnRow = false;
  tagTUIColorInfo m_bandBorder;
  tagTUIColorInfo m_bandFill;
  bool m_bLayoutDirty = true;
  // Where the last full arrangement put each item, at scroll position 0 (an empty
  // rectangle: not placed), and which items met the view; a scroll moves only the items
  // that were or come into view (every other item lies outside the view either way).
  std::vector<RECT> m_places;
  int m_nViewFirst = 0, m_nViewEnd = 0;
  bool m_bPlaced = false;
  // The children the last arrangement did not place (the header, hidden rows, items
  // that are not text rows), ascending; the scroll position the rows were last placed
  // or moved for; the version of the children and the view the arrangement saw; and
  // whether the record tells where every child is: each placed row stands at its place
  // less that position or lies out of that view (a scroll keeps it so). It does not
  // when the scroll bar took the position back after the rows were placed, or when the
  // places do not go down the list in order.
  std::vector<int> m_loose;
  int m_nPlacedScroll = 0;
  unsigned m_nPlacedVersion = 0;
  RECT m_rcPlacedArea{0, 0, 0, 0};
  bool m_bPlacesExact = false;
  bool m_bScrolling = false;  // inside SetScrollPos
  bool m_bIndexDirty = false;
  bool m_bShowHeader = false;
  int m_iExpanded = -1;
  int m_iHot = -1;
  bool m_bFocusOnSelect = true;
  bool m_bAllowFindItem = true;
};
