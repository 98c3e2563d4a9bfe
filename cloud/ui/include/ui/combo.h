// The skinned drop-down list box: its rows live in the box and are shown, while the
// list is open, in a drop-down window under it. The box shows the selected row's
// text; it is editable (a native edit window opens over it with the focus) unless
// it is read-only, when a click anywhere on it opens the list.
#pragma once
#include "ui/edit_interface.h"
#include "ui/list_base.h"
#include "ui/list_element.h"

class CUIEditWnd;
class CUIDropDownWnd;

class CUIComboBoxElement : public CUIListElement {
 public:
  bool Select(bool select) override;
};

class CUIComboBox : public CUIBasicList, public IUIEdit {
 public:
  CUIComboBox();
  ~CUIComboBox() override;

  // IUIEdit
  bool IsReadOnly() override { return m_bReadOnly; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override;
  DWORD GetEditStyle() override { return m_dwEditStyle; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return CStdString(); }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override;

  // List side.
  bool SelectItem(int index) override;
  RECT GetListRect() const override;
  void OnDropDownClosed() override;

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  CStdString GetText() const override;
  void SetText(LPCWSTR text) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"DropDownUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  bool AddItem(int index, LPCWSTR text);
  void SetBkImage(const TUIImageInfo& image);
  void SetArrowImage(const TUIImageInfo& image);
  void SetReadOnly(bool readOnly);
  void SetArrowRect(int left, int top, int right, int bottom) { m_rcArrow = RECT{left, top, right, bottom}; }
  void SetEditRect(int left, int top, int right, int bottom) { m_rcEdit = RECT{left, top, right, bottom}; }
  void SetEditStyle(DWORD style) { m_dwEditStyle = style; }
  void SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                     const TUIFontInfo& disable);

  RECT GetArrowRect() const;
  UINT GetArrowState() const { return m_uArrowState; }
  CUIDropDownWnd* GetDropDown() const { return m_pDropDown; }
  HWND GetDropDownWindow() const;
  HWND GetEditWindow() const;
  // The box text as stored (GetText answers the selected row's).
  CStdString GetBoxText() const { return m_sText; }

 private:
  RECT ComputeListRect();
  void CloseDropDown();

  CUIEditWnd* m_pWindow = nullptr;
  CUIDropDownWnd* m_pDropDown = nullptr;
  UINT m_uBoxState = 0;
  UINT m_uArrowState = 0;
  RECT m_rcEdit{0, 0, 0, 0};
  RECT m_rcArrow{0, 0, 0, 0};
  TUIImageInfo m_boxImage;
  TUIImageInfo m_arrowImage;
  TUIFontInfo m_styles[4];
  DWORD m_dwEditStyle = 0;
  HCURSOR m_hCursor = nullptr;
  bool m_bReadOnly = false;
  bool m_bDying = false;
};
