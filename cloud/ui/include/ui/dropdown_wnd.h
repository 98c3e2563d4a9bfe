// The borderless popup that shows the items of a list owner (a combo-like control)
// in a scrolling column of its own paint manager, takes the choice by mouse, Enter,
// Escape or an item's shortcut key, and gives the items back to their list when it
// closes.
#pragma once
#include "ui/layout.h"
#include "ui/list_base.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

class CUIDropDownWnd : public CWindowWnd {
 public:
  // Creates and shows the popup under the owner's list rectangle.
  HWND Init(CUIBasicList* owner);
  // Refills the popup from the owner and moves it to the owner's list rectangle.
  void Relayout();

  LPCWSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

  CUIPaintManager& Manager() { return m_pm; }
  CUIVerticalLayout* GetLayout() const { return m_pLayout; }
  int GetSelectionAtOpening() const { return m_iOldSel; }

  // Where a popup of the rectangle goes on the monitor that holds its top-left
  // corner: to the left of its anchor when it would pass the right edge, upwards
  // when it would pass the bottom (shadow = the list background's shadow edges).
  static RECT KeepOnMonitor(RECT rc, const RECT& monitor, const RECT& shadow);

  // Shared with the menu windows, which pop up lists of their own:
  // the first item of the list whose shortcut, upper-cased, is the key; -1 for none.
  static int FindShortcutItem(CUIContainer* list, WPARAM key);
  // The enabled list item under a button release (lParam of WM_LBUTTONUP) less than
  // 5 pixels in x and y from where the button went down; null when there is none.
  static CUIControl* ClickedItem(CUIPaintManager& pm, POINT press, LPARAM lParam);

 private:
  void CloseLater();
  RECT OwnerRectOnScreen() const;
  void ApplyRegion();
  // Hands the owner's items back to the owner's manager (once).
  void GiveItemsBack();

  CUIPaintManager m_pm;
  CUIBasicList* m_pOwner = nullptr;
  CUIVerticalLayout* m_pLayout = nullptr;
  int m_iOldSel = -1;
  POINT m_ptPress{0, 0};
  bool m_bGivenBack = false;
};
