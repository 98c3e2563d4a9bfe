// CDropDownList: the borderless pop-up of suggestions under an input box (the
// share-by-mail recipient editor's addresses). Rows are picked with the mouse or the
// arrow keys; the notify window hears of a pick (WM_DROPDOWN_ITEMCLICK) and of a row's
// delete button (WM_NOTIFY, code kDropDownDeleteCode, then the row id and 1003).
#pragma once
#include <string>
#include <vector>

#include "lists/row_items.h"
#include "mfc/wnd.h"
#include "win/coolsb.h"  // NMHDR
#include "win/gdi.h"

constexpr UINT WM_DROPDOWN_ITEMCLICK = WM_USER + 2002;  // sent to the notify window
constexpr UINT kDropDownDeleteCode = 0xF001;            // WM_NOTIFY code of a delete click
constexpr int kDropDownDeleteId = 1003;                 // the delete button's command id

// What WM_NOTIFY carries for a delete click.
struct DropDownNotify {
  NMHDR hdr;
  int rowId;
  int commandId;
};

class CDropDownList;

// A row of the list: its texts and delete button are widgets of its item host.
class CDropDownListItem : public IUIItemParent {
 public:
  static constexpr int kFlagHot = 1;
  static constexpr int kFlagSelected = 8;
  static constexpr int kStyleWithSecondText = 1;  // two texts and a delete button
  static constexpr int kTextId = 1001;
  static constexpr int kSecondTextId = 1002;

  CDropDownListItem() : m_host(this) {}
  virtual ~CDropDownListItem() = default;

  void SetText(const std::wstring& text) { m_text = text; }
  const std::wstring& GetText() const { return m_text; }
  void SetSecondText(const std::wstring& text) { m_secondText = text; }
  void SetStyle(int style) { m_style = style; }
  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  RECT GetRowRect() const { return m_rowRect; }
  void SetRowRect(const RECT& rect) { m_rowRect = rect; }
  int GetFlags() const { return m_flags; }
  void SetFlags(int flags) { m_flags = flags; }
  void SetList(CDropDownList* list) { m_list = list; }
  void SetSelected(bool selected, bool redraw);
  CUIItemHost& Host() { return m_host; }
  bool IsButtonShown() const;
  RECT GetButtonRect() const;

  // IUIItemParent
  void InvalidateRect(const RECT* rect, BOOL erase) override;
  void ShowToolTip(BOOL, const std::wstring&) override {}

  virtual void Create(HWND owner);
  virtual void Layout(int left, int top, int right, int bottom);
  virtual void Draw(HDC dc, HFONT font);
  virtual void OnMouseEnter(UINT keys, POINT point);
  virtual void OnMouseMove(UINT keys, POINT point);
  virtual void OnMouseLeave();
  virtual void OnLButtonDown(UINT keys, POINT point);
  virtual void OnLButtonUp(UINT keys, POINT point, int* handled);
  virtual void OnLButtonDblClk(UINT keys, POINT point);

 private:
  void Repaint();
  CUIItemButton* Button() const;

  CUIItemHost m_host;
  int m_id = -1;
  CDropDownList* m_list = nullptr;
  RECT m_rowRect{};  // content coordinates
  std::wstring m_text;
  std::wstring m_secondText;
  int m_flags = 0;
  int m_style = -1;
};

class CDropDownList : public CWnd {
 public:
  ~CDropDownList() override;

  BOOL Create();
  void SetNotifyWindow(HWND window) { m_notify = window; }
  void SetWidth(int width) { m_width = width; }
  void SetMaxRows(int rows) { m_maxRows = rows; }
  int GetHeight() const { return m_height; }
  void ShowAt(int x, int y);
  void Hide();
  int AddItem(CDropDownListItem* row, bool relayout) { return InsertItem(-1, row, relayout); }
  // Takes the row; -1 for null. Index -1 or past the end appends.
  int InsertItem(int index, CDropDownListItem* row, bool relayout);
  int GetSelectedId() const { return m_selected ? m_selected->GetId() : -1; }
  void SelectItem(int id);
  CDropDownListItem* FindItem(int id) const;
  void RemoveAll(bool relayout);
  void RecalcLayout();
  void InvalidateRowRect(const RECT* rect, bool erase);
  int NextId(int id) const;
  int PreviousId(int id) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CDropDownListItem* RowAt(POINT point) const;
  void Paint();

  int m_borderWidth = 1;
  RECT m_margins{1, 1, 1, 1};
  int m_width = 0;
  int m_height = 0;
  int m_rowHeight = 24;
  int m_maxRows = 10;
  std::vector<CDropDownListItem*> m_rows;  // owned
  bool m_tracking = false;
  CDropDownListItem* m_hot = nullptr;
  CDropDownListItem* m_selected = nullptr;
  int m_nextId = 100;
  HWND m_notify = nullptr;
  HFONT m_font = nullptr;
  int m_scrollY = 0;  // no scroll range is set: lists longer than the window are cut
};
