// The skinned pop-up menu: an invisible menu button holds the items; activated, it
// opens a pop-up window at its own position listing the top-level items, with one
// level of sub-menus in a second pop-up beside it. The chosen item's id reaches the
// menu owner as notification 21.
#pragma once
#include "ui/layout.h"
#include "ui/list_base.h"
#include "ui/list_element.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"
#include "win/imm.h"

class CUIMenuButton;

class IUIMenu {
 public:
  virtual int GetId() = 0;
  virtual int GetParentId() = 0;
  virtual bool HasSubMenu() = 0;

 protected:
  ~IUIMenu() = default;
};

class CUISubMenu : public CUIListElement, public IUIMenu {
 public:
  CUISubMenu() = default;

  int GetId() override { return m_nMenuId; }
  int GetParentId() override { return m_nParentId; }
  bool HasSubMenu() override { return m_bHasSubMenu; }

  LPVOID GetInterface(LPCWSTR name) override;
  void SetText(LPCWSTR text) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE available) override;
  int GetStateIndex(UINT state) const override;
  void DrawItem(HDC dc, const RECT& rc) override;

  void SetMenuIds(int id, int parentId) {
    m_nMenuId = id;
    m_nParentId = parentId;
  }
  void SetHasSubMenu(bool has) { m_bHasSubMenu = has; }
  void SetHintText(LPCWSTR text) { m_sHint = text; }
  void SetRightImage(const TUIImageInfo& image) { m_rightImage = image; }

 private:
  CUIMenuButton* Button() const;

  CStdString m_sHint;
  TUIImageInfo m_rightImage;
  int m_nParentId = -1;
  int m_nMenuId = -1;
  bool m_bHasSubMenu = false;
};

class CUIMenuWnd : public CWindowWnd {
 public:
  // parent: the main menu window for a sub-menu, null for the main menu.
  CUIMenuWnd(CUIMenuButton* button, CUIMenuWnd* parent);
  ~CUIMenuWnd() override;

  LPCWSTR GetWindowClassName() const override { return L"DropDownWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

  // Creates, fills, places and shows the window.
  HWND Open(HWND owner);
  bool IsSubMenu() const { return m_pParent != nullptr; }
  CUIPaintManager& Manager() { return m_pm; }
  CUIVerticalLayout* GetLayout() const { return m_pLayout; }
  // Closes at once: the items go back to the button first.
  void CloseNow();

 private:
  void GiveItemsBack();
  void Place();
  void CloseLater();
  // Closes this window and, for a sub-menu, the menu window it opened from.
  void CloseWithParent();

  CUIPaintManager m_pm;
  CUIMenuButton* m_pButton;
  CUIMenuWnd* m_pParent;
  CUIVerticalLayout* m_pLayout = nullptr;
  int m_iOldSel = -1;
  POINT m_ptPress{0, 0};
  bool m_bItemsBack = false;
  // The input method is off while the menu is open: the window's own context, given back
  // as the window ends.
  HIMC m_hOldImc = nullptr;
};

class CUIMenuButton : public CUIBasicList {
 public:
  CUIMenuButton();
  ~CUIMenuButton() override;

  bool SelectItem(int index) override;
  void SetItemCheck(int index, bool checked) override;
  bool GetItemCheck(int index) override;
  const TUIImageInfo* GetListImage(LPCWSTR name) override;

  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"MenuButtonUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC, const RECT&) override {}
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  CUISubMenu* AddMenuItem(int id, LPCWSTR text, int parentId = -1);
  bool CloseMenu();
  void SetMenuOwner(CUIControl* owner) { m_pOwnerControl = owner; }
  CUIControl* GetMenuOwner() const { return m_pOwnerControl; }
  void SetAdjustPos(bool keep) { m_bKeepOnScreen = keep; }
  void SetArrowImage(const TUIImageInfo& image) { m_arrowImage = image; }

  // Placement in the manager window's client coordinates.
  RECT GetMainMenuRect();
  RECT GetSubMenuRect();
  struct Insets {
    int left, top, right, bottom, margin1, margin2;
  };
  Insets GetInsets() const;
  // Where the windows go on a monitor (screen coordinates).
  static RECT PlaceMainMenu(RECT rc, const RECT& monitor, const Insets& in, int ownerHeight);
  static RECT PlaceSubMenu(RECT rc, const RECT& parent, const RECT& monitor, const Insets& in);

  CUIMenuWnd* GetMenuWindow() const { return m_pMenuWnd; }
  CUIMenuWnd* GetSubMenuWindow() const { return m_pSubWnd; }
  int GetOpenSubMenuId() const { return m_nOpenSubId; }
  int GetSubMenuOffset() const { return m_nSubOffset; }
  int GetChosenIndex() const { return m_nChosen; }
  void SetChosenIndex(int index) { m_nChosen = index; }
  bool KeepsOnScreen() const { return m_bKeepOnScreen; }
  // The items of a menu level (-1 the top level) in order.
  std::vector<CUISubMenu*> LevelItems(int parentId) const;
  int IndexOf(CUIControl* item) const { return m_items.Find(item); }

  // Called by the windows.
  void OnMenuWindowEnd(CUIMenuWnd* wnd);
  void OnMenuKey(WPARAM key, bool fromSubMenu);

 private:
  void OpenSubMenu(int id);
  void CloseSubMenu();
  void MoveSelection(bool forward, int parentId);

  CUIMenuWnd* m_pMenuWnd = nullptr;
  CUIMenuWnd* m_pSubWnd = nullptr;
  UINT m_uState = 0;
  CUIControl* m_pOwnerControl = nullptr;
  int m_nOpenSubId = -1;
  RECT m_rcSub{0, 0, 0, 0};
  int m_nSubOffset = 0;
  TUIImageInfo m_arrowImage;
  int m_nChosen = -1;
};
