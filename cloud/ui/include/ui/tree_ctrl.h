// The skinned tree view: a scrolling container of items, each itself a container of
// its child items. A row shows an indentation, an expand arrow, an optional check
// box, an icon, the text with an optional secondary text at the right end, and a
// numeric badge. The tree keeps the selected and hot item, expands and collapses,
// propagates check marks, searches by a typed prefix, and edits an item's text in
// place. The timeline tree keeps at most one item expanded.
#pragma once
#include <string>

#include "ui/container.h"
#include "ui/edit_interface.h"

class CUITreeElement;
class CUIEditWnd;

// Looks and sizes the items paint with.
struct TUITreeStyle {
  TUIFontInfo itemStyles[4];    // normal, hot, pushed, disabled
  TUIFontInfo secondStyles[4];  // the same for the secondary text
  TUIImageInfo itemBkImage;
  TUIImageInfo collapsedImage;
  TUIImageInfo expandedImage;
  TUIImageInfo checkBoxImage;
  TUIImageInfo bkImage;
  int itemHeight = 23;
  int rowGap = 1;
  RECT itemPadding{0, 0, 0, 0};
  bool showCheckBox = false;
  bool fullRowBackground = false;
  int indent = 20;
};

class IUITreeItem {
 public:
  virtual bool GetCheck() = 0;
  virtual bool IsCheckable() { return true; }
  virtual void SetCheck(bool checked) = 0;
  virtual void SetOwner(CUIControl* tree) = 0;
  virtual CUIControl* GetOwner() = 0;
  virtual bool IsSelected() = 0;
  virtual bool Select(bool select, bool notify) = 0;
  virtual bool IsHot() = 0;
  virtual bool SetHot(bool hot) = 0;
  virtual bool IsExpanded() = 0;
  virtual bool Expand(bool expand) = 0;
  virtual void DrawItem(HDC dc) = 0;
  virtual UINT_PTR GetData() = 0;
  virtual void SetData(UINT_PTR data) = 0;

 protected:
  ~IUITreeItem() = default;
};

class IUITreeOwner {
 public:
  virtual CUITreeElement* GetSelectedItem() = 0;
  virtual void SelectItem(CUITreeElement* item, bool notify) = 0;
  virtual CUITreeElement* GetHotItem() = 0;
  virtual void SetHotItem(CUITreeElement* item) = 0;
  virtual TUITreeStyle* GetStyle() = 0;
  virtual bool ExpandItem(CUITreeElement* item, bool expand) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
  virtual bool IsFocused() const = 0;
  virtual void Notify(TNotifyUI& msg) = 0;
  virtual void SetItemCheck(CUITreeElement* item, bool checked) = 0;

 protected:
  ~IUITreeOwner() = default;
};

class CUITreeElement : public IUITreeItem, public CUIContainer, public IUIEdit {
 public:
  CUITreeElement();
  ~CUITreeElement() override;

  // IUITreeItem
  bool GetCheck() override { return m_bChecked; }
  void SetCheck(bool checked) override;
  void SetOwner(CUIControl* tree) override;
  CUIControl* GetOwner() override { return m_pTreeControl; }
  bool IsSelected() override { return m_bSelected; }
  bool Select(bool select, bool notify) override;
  bool IsHot() override { return m_bTreeHot; }
  bool SetHot(bool hot) override;
  bool IsExpanded() override { return m_bExpanded; }
  bool Expand(bool expand) override;
  void DrawItem(HDC dc) override;
  UINT_PTR GetData() override { return m_pData; }
  void SetData(UINT_PTR data) override { m_pData = data; }

  // IUIEdit (editing the text in place)
  bool IsReadOnly() override { return false; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override { return m_rcText; }
  DWORD GetEditStyle() override { return WS_BORDER; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return CStdString(); }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override { return nullptr; }

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override;
  void SetText(LPCWSTR text) override { CUIControl::SetText(text); }
  UINT GetControlFlags() const override { return UIFLAG_SETCURSOR | UIFLAG_WANTRETURN; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UITreeElement"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;

  void SetImages(const TUIImageInfo& icon, int iconOffset, int iconSize);
  void SetIconImage(const TUIImageInfo& badge, bool repaint);
  void SetSecondText(LPCWSTR text) { m_sSecond = text; }  // the item's secondary text
  void SetSecondTextWidth(int width);
  void SetBadgeCount(int count, bool repaint);
  void SetShown(bool shown);
  bool IsShown() const { return m_bShown; }
  void SetHasChildren(bool has) { m_bHasChildren = has; }
  bool HasChildrenFlag() const { return m_bHasChildren; }
  void SetRowHeight(int height) { m_nRowHeight = height; }
  void BeginEdit();
  HWND GetEditWindow() const;

  int RowHeight() const;
  // Number of shown ancestors.
  int Level() const;
  RECT GetRowRect() const { return m_rcRow; }
  RECT GetArrowRect() const { return m_rcArrow; }
  RECT GetCheckBoxRect() const { return m_rcCheck; }
  RECT GetTextRect() const { return m_rcText; }
  RECT GetHitRect() const { return m_rcHit; }
  RECT GetSecondRect() const { return m_rcSecond; }
  // Where the row's parts go (painting does the same).
  void LayoutRow();
  // The badge's text ("99+" from 100 on; empty for none).
  std::wstring BadgeText() const;
  CUITreeElement* ParentItem() const;

 private:
  IUITreeOwner* Tree() const { return m_pTree; }
  int RowStateIndex() const;
  UINT RowState() const;

  bool m_bChecked = false;
  bool m_bSelected = false;
  bool m_bExpanded = false;
  bool m_bHasChildren = false;
  IUITreeOwner* m_pTree = nullptr;
  CUIControl* m_pTreeControl = nullptr;
  UINT m_uTextFormat = DT_VCENTER | DT_SINGLELINE;
  UINT m_uRowState = 0;
  UINT m_uArrowState = 0;
  UINT m_uCheckState = 0;
  UINT_PTR m_pData = 0;
  TUIImageInfo m_icon;
  RECT m_rcRow{0, 0, 0, 0};
  RECT m_rcArrow{0, 0, 0, 0};
  RECT m_rcCheck{0, 0, 0, 0};
  RECT m_rcText{0, 0, 0, 0};
  RECT m_rcHit{0, 0, 0, 0};
  CUIEditWnd* m_pEdit = nullptr;
  bool m_bTreeHot = false;
  bool m_bShown = true;
  CStdString m_sSecond;
  RECT m_rcSecond{0, 0, 0, 0};
  UINT m_uSecondState = 0;
  int m_nSecondWidth = 0;
  int m_nBadge = 0;
  TUIImageInfo m_badge;
  int m_nRowHeight = 0;
  int m_nIconOffset = 0;
  int m_nIconSize = 0;
};

class CUITree : public CUIContainer, public IUITreeOwner {
 public:
  static constexpr UINT kSearchTimer = 8888;

  CUITree();
  ~CUITree() override;

  // IUITreeOwner
  CUITreeElement* GetSelectedItem() override { return m_pSelected; }
  void SelectItem(CUITreeElement* item, bool notify) override;
  CUITreeElement* GetHotItem() override { return m_pHot; }
  void SetHotItem(CUITreeElement* item) override;
  TUITreeStyle* GetStyle() override { return &m_style; }
  bool ExpandItem(CUITreeElement* item, bool expand) override;
  void DoEvent(TEventUI& event) override;
  // One notch of a WM_MOUSEWHEEL message (its wParam and lParam) with the pointer at `at`
  // (client coordinates): the tree scrolls `lineSize` pixels up or down.
  void ScrollByWheel(WPARAM wheelWParam, LPARAM lParam, POINT at, int lineSize);
  bool IsFocused() const override { return m_bFocused || m_bAlwaysFocused; }
  void Notify(TNotifyUI&) override {}
  void SetItemCheck(CUITreeElement* item, bool checked) override;

  LPVOID GetInterface(LPCWSTR name) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  LPCWSTR GetClass() const override { return L"UITree"; }
  void DoPaint(HDC dc, const RECT& paint) override;
  bool Remove(CUIControl* control) override;
  void RemoveAll() override;

  CUITreeElement* AddItem(CUIControl* item, CUITreeElement* parent = nullptr, int rowHeight = 0);
  CUITreeElement* AddTextItem(LPCWSTR text, CUITreeElement* parent = nullptr, int rowHeight = 0);
  CUITreeElement* InsertItemBefore(CUIControl* item, CUITreeElement* parent, CUITreeElement* reference,
                                   int rowHeight = 0);
  bool RemoveItem(CUITreeElement* item);
  void EnsureVisible(CUITreeElement* item, bool wholeItem);
  CUITreeElement* GetFirstChild(CUIControl* item) const;
  CUITreeElement* GetLastChild(CUIControl* item) const;
  CUITreeElement* GetParentItem(CUITreeElement* item) const;
  CUITreeElement* GetNextSibling(CUITreeElement* item, bool forward) const;
  CUITreeElement* GetFirstItem() const;
  bool SetFirstItem(CUITreeElement* item);
  CUITreeElement* HitTest(POINT pt, bool makeHot);

  void SetExpandedImage(const TUIImageInfo& image);
  void SetCollapsedImage(const TUIImageInfo& image);
  void SetCheckBoxImage(const TUIImageInfo& image);
  void SetItemStatusImage(const TUIImageInfo& image);
  void SetBkImage(const TUIImageInfo& image);
  void SetItemHeight(int height);
  void SetIndent(int indent);
  void SetItemPadding(int left, int top, int right, int bottom);
  void SetShowCheckBox(bool show);
  void SetAlwaysFocused(bool always);
  void SetItemTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                         const TUIFontInfo& disabled);
  void SetSecondTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                           const TUIFontInfo& disabled);
  void SetTypeAhead(bool on) { m_bTypeAhead = on; }
  void SetBkColor(COLORREF color) { m_crBk = color; }
  std::wstring GetSearchText() const { return m_sSearch; }
  // Runs the type-ahead search now (the timer's work).
  void RunSearch();
  void Relayout();

 protected:
  void Forget(CUIControl* removed);

  CUITreeElement* m_pSelected = nullptr;
  CUITreeElement* m_pHot = nullptr;
  CUITreeElement* m_pFirst = nullptr;
  TUITreeStyle m_style;
  COLORREF m_crBk = UI_NO_COLOR;
  std::wstring m_sSearch;
  DWORD m_dwLastKey = 0;
  bool m_bAlwaysFocused = false;
  bool m_bTypeAhead = false;
};

class CUITreeTimeline : public CUITree {
 public:
  LPCWSTR GetClass() const override { return L"TreeTimelineUI"; }
  bool ExpandItem(CUITreeElement* item, bool expand) override;
  CUITreeElement* GetExpandedItem() const { return m_pExpanded; }

 private:
  CUITreeElement* m_pExpanded = nullptr;
};
