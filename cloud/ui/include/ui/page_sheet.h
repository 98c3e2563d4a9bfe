// The tabbed property sheet: a strip of tabs along the top and, below it, one page
// per tab of which only the selected one shows. Pages are filled by code with
// buttons, labels, edits, combo boxes, sliders and groups at given rectangles; a
// control whose rectangle lies inside a group goes into that group.
#pragma once
#include <map>
#include <vector>

#include "ui/container.h"
#include "ui/list_interfaces.h"

class CUIButton;
class CUILabel;
class CUIEdit;
class CUIComboBox;
class CUISliderctrl;
class CUIGroup;

class CUIPageOption : public CUIContainer {
 public:
  LPCWSTR GetClass() const override { return L"CUIPageOption"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;

  // Rectangles are relative to the page's top-left corner.
  CUIButton* AddButton(int id, RECT rc, LPCWSTR text = nullptr);
  CUILabel* AddLabel(int id, RECT rc, LPCWSTR text = nullptr);
  CUIEdit* AddEdit(int id, RECT rc, LPCWSTR text = nullptr);
  CUIComboBox* AddComboBox(int id, RECT rc, LPCWSTR text = nullptr);
  CUISliderctrl* AddSliderCtrl(int id, RECT rc, LPCWSTR text = nullptr);
  CUIGroup* AddGroup(int id, RECT rc, LPCWSTR text = nullptr);
  const std::vector<CUIGroup*>& GetGroups() const { return m_groups; }

 private:
  template <class T>
  T* Place(T* control, int id, RECT rc, LPCWSTR text);

  std::vector<CUIGroup*> m_groups;
  std::map<CUIControl*, RECT> m_places;
};

class CUIPageSheet : public CUIContainer, public IUIListOwner {
 public:
  CUIPageSheet();

  // IUIListOwner
  int GetCurSel() const override { return m_nCurSel; }
  bool SelectItem(int index) override;
  void SetItemCheck(int, bool) override {}
  bool GetItemCheck(int) override { return false; }
  void DoEvent(TEventUI& event) override;

  LPVOID GetInterface(LPCWSTR name) override;
  void Init() override;
  bool Add(CUIControl* control) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"TabFolderUI"; }
  void DoPaint(HDC dc, const RECT& paint) override;

  CUIPageOption* AddPage(int id, LPCWSTR text);
  bool SelectById(int id);
  int GetCurSelId() const;
  CUIPageOption* GetCurPage() const { return m_pCurPage; }
  void SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& selected,
                     const TUIFontInfo& disabled);
  void SetImages(const TUIImageInfo& tab, const TUIImageInfo* firstTab);
  void SetPageBkImage(const TUIImageInfo& image);
  void SetBkImage(const TUIImageInfo& image);
  void SetTabOverlap(int overlap);
  void SetTabHeightFromImage(bool fromImage);
  void SetOptionSize(int width, int height) {
    m_nTabWidth = width;
    m_nTabHeight = height;
  }
  void SetOptionGap(int gap) { m_nTabGap = gap; }
  void SetOptionPadding(int padding) { m_nTabPadding = padding; }
  void SetTabOffset(int offset) { m_nTabOffset = offset; }
  void SetDrawBackgrounds(bool draw) { m_bDrawBackgrounds = draw; }

  RECT GetPageArea() const { return m_rcPageArea; }
  RECT GetPageContent() const { return m_rcPageContent; }
  // Rebuilds and answers the tab rectangles (as a paint does).
  const std::vector<RECT>& LayoutTabs();

 private:
  int TabHeight() const;
  RECT TabStrip() const;

  int m_nCurSel = -1;
  CUIPageOption* m_pCurPage = nullptr;
  RECT m_rcPageArea{0, 0, 0, 0};
  RECT m_rcPageContent{0, 0, 0, 0};
  std::vector<RECT> m_tabs;
  TUIFontInfo m_styles[4];  // normal, hot, selected, disabled
  bool m_bMarkup = false;
  int m_nOverlap = 1;
  TUIImageInfo m_firstTab;
  bool m_bHasFirstTab = false;
  TUIImageInfo m_tab;
  TUIImageInfo m_pageBk;
  TUIImageInfo m_sheetBk;
  bool m_bDrawBackgrounds = true;
  bool m_bTabHeightFromImage = false;
  int m_nTabWidth = -1;
  int m_nTabHeight = -1;
  int m_nTabGap = 2;
  int m_nTabPadding = 30;
  int m_nTabOffset = 6;
  bool m_bInitDone = false;
  int m_nHotTab = -1;
};
