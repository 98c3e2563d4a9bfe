// The interfaces between a list and its rows: the owner side every list answers
// (selection, checks, the looks its rows paint with, columns) and the row side every
// list item answers (index, owner, selection, check, data, drawing).
#pragma once
#include <vector>

#include "ui/ui_event.h"
#include "ui/ui_image.h"
#include "ui/ui_style.h"
#include "win/gdi.h"

class CUIControl;

class IUIListOwner {
 public:
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index) = 0;
  virtual void SetItemCheck(int index, bool checked) = 0;
  virtual bool GetItemCheck(int index) = 0;
  virtual void DoEvent(TEventUI& event) = 0;

 protected:
  ~IUIListOwner() = default;
};

class IUIList : public IUIListOwner {
 public:
  virtual const TUIImageInfo* GetDefaultImage() = 0;
  // The image of an item role by its lower-case name; null for other names.
  virtual const TUIImageInfo* GetListImage(LPCWSTR name) = 0;
  // The text style rows use for a state word.
  virtual const TUIFontInfo* GetItemTextStyle(UINT state) = 0;
  virtual RECT GetListRect() const = 0;
  virtual void OnDropDownClosed() = 0;
  virtual int GetItemHeight() const = 0;
  virtual int GetItemLeftMargin() const = 0;
  virtual int GetSpanLeft() const = 0;
  virtual int GetSpanRight() const = 0;
  virtual int GetSpanTop() const = 0;
  virtual int GetSpanBottom() const = 0;
  virtual int GetShadowLeft() const = 0;
  virtual int GetShadowRight() const = 0;
  virtual int GetShadowTop() const = 0;
  virtual int GetShadowBottom() const = 0;
  virtual SIZE GetReservedSize() const = 0;
  // Hover buttons 1 to 3 (button = 1, 2 or 3).
  virtual SIZE GetButtonSize(int button) const = 0;
  virtual CStdString GetButtonText(int button) const = 0;
  virtual CStdString GetButtonTip(int button) const = 0;
  virtual bool IsButtonHoverShow(int button) const = 0;
  virtual std::vector<POINT> GetTopLeftCorner() const = 0;
  virtual std::vector<POINT> GetTopRightCorner() const = 0;
  virtual std::vector<POINT> GetBottomRightCorner() const = 0;
  virtual std::vector<POINT> GetBottomLeftCorner() const = 0;
  virtual int GetColumnWidth(int column) const = 0;
  virtual int GetColumnCount() const = 0;
  virtual bool IsColumnReserved() const = 0;
  virtual int GetColumnType(int column) const = 0;
  virtual UINT GetColumnFormat(int column) const = 0;
  virtual SIZE GetIconSize() const = 0;
  virtual int GetShowType() const = 0;
  virtual bool IsCanSelect() const = 0;
  virtual bool IsCanEdit() const = 0;
  virtual bool IsMultiSelect() const = 0;
  virtual bool IsAutoUpdate() const = 0;
  virtual bool IsDropDownActivating() const = 0;
  // One frame of "item_status", "item_bg" or "progress" pre-rendered at the size;
  // null for other names and frames outside the strip.
  virtual const TUIImageInfo* GetCachedStateImage(LPCWSTR name, int index, int width, int height) = 0;
  virtual void ClearImageCache() = 0;
  virtual void EnsureVisible(int index) = 0;
  virtual bool ExpandItem(int index, bool expand) = 0;
  virtual int GetExpandedItem() const = 0;

 protected:
  ~IUIList() = default;
};

class IListItemUI {
 public:
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual void SetOwner(CUIControl* owner) = 0;
  virtual IUIList* GetOwner() const = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool select) = 0;
  virtual void DrawItem(HDC dc, const RECT& rc) = 0;
  virtual void SetCheck(bool checked) = 0;
  virtual bool GetCheck() const = 0;
  virtual UINT_PTR GetData() const = 0;
  virtual bool SetData(UINT_PTR data) = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool Expand(bool expand) = 0;

 protected:
  ~IListItemUI() = default;
};

// Column types of header items ("listcolumntype").
constexpr int UILISTCOL_NONE = 0;
constexpr int UILISTCOL_NORMAL = 1;
constexpr int UILISTCOL_PROGRESS = 2;
constexpr int UILISTCOL_ICON = 3;
constexpr int UILISTCOL_BUTTON1 = 4;
constexpr int UILISTCOL_BUTTON2 = 5;
constexpr int UILISTCOL_BUTTON3 = 6;

// Show types of lists ("showtype").
constexpr int UILIST_SHOW_ICON = 0;
constexpr int UILIST_SHOW_LIST = 1;

// The state bit derived rows set to give idle and hot rows their alternative frames.
constexpr UINT UISTATE_ALTFRAME = 256;

// Whether the left mouse button is down now (rows and header items ignore hover
// while a button is held).
bool IsLeftButtonDown();
