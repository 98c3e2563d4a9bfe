#include "ui/page_sheet.h"

#include "ui/button.h"
#include "ui/combo.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/slider.h"

namespace {

bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

RECT Offset(const RECT& r, const RECT& base) {
  return RECT{base.left + r.left, base.top + r.top, base.left + r.right, base.top + r.bottom};
}

constexpr WPARAM kPageUp = 0x21, kPageDown = 0x22;

}  // namespace

// ---- pages ----

template <class T>
T* CUIPageOption::Place(T* control, int id, RECT rc, LPCWSTR text) {
  if (control == nullptr) return nullptr;
  wchar_t name[16];
  swprintf(name, 16, L"%d", id);
  control->SetName(name);
  control->SetID(static_cast<UINT>(id));
  if (text != nullptr) control->SetText(text);
  CUIContainer* into = this;
  for (CUIGroup* group : m_groups) {
    if (Contains(m_places[group], rc)) {
      into = group;
      break;
    }
  }
  into->Add(control);
  m_places[control] = rc;
  control->SetPos(Offset(rc, m_rcItem));
  return control;
}

CUIButton* CUIPageOption::AddButton(int id, RECT rc, LPCWSTR text) { return Place(new CUIButton(), id, rc, text); }
CUILabel* CUIPageOption::AddLabel(int id, RECT rc, LPCWSTR text) { return Place(new CUILabel(), id, rc, text); }
CUIEdit* CUIPageOption::AddEdit(int id, RECT rc, LPCWSTR text) { return Place(new CUIEdit(), id, rc, text); }
CUIComboBox* CUIPageOption::AddComboBox(int id, RECT rc, LPCWSTR text) {
  return Place(new CUIComboBox(), id, rc, text);
}
CUISliderctrl* CUIPageOption::AddSliderCtrl(int id, RECT rc, LPCWSTR text) {
  return Place(new CUISliderctrl(), id, rc, text);
}

CUIGroup* CUIPageOption::AddGroup(int id, RECT rc, LPCWSTR text) {
  auto* group = Place(new CUIGroup(), id, rc, text);
  m_groups.push_back(group);
  return group;
}

void CUIPageOption::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  for (const auto& [control, place] : m_places) control->SetPos(Offset(place, rc));
}

// ---- sheet ----

CUIPageSheet::CUIPageSheet() { m_rcInset = RECT{8, 8, 8, 8}; }

LPVOID CUIPageSheet::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListOwner") == 0) return static_cast<IUIListOwner*>(this);
  return CUIContainer::GetInterface(name);
}

void CUIPageSheet::Init() {
  CUIContainer::Init();
  if (!m_bInitDone) {
    m_bInitDone = true;
    if (m_nCurSel < 0 && m_items.GetSize() > 0) SelectItem(0);
  }
}

bool CUIPageSheet::Add(CUIControl* control) {
  if (control == nullptr) return false;
  control->SetVisible(false);
  return CUIContainer::Add(control);
}

CUIPageOption* CUIPageSheet::AddPage(int id, LPCWSTR text) {
  auto* page = new CUIPageOption();
  wchar_t name[16];
  swprintf(name, 16, L"%d", id);
  page->SetName(name);
  page->SetID(static_cast<UINT>(id));
  page->SetText(text);
  if (!Add(page)) return nullptr;
  page->SetPos(m_rcPageContent);
  return page;
}

bool CUIPageSheet::SelectItem(int index) {
  if (index < 0 || index >= m_items.GetSize()) return false;
  CUIControl* page = m_items.GetAt(index);
  if (!page->IsEnabled()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  if (index == m_nCurSel) return true;
  if (m_pCurPage != nullptr) m_pCurPage->SetVisible(false);
  m_nCurSel = index;
  m_pCurPage = static_cast<CUIPageOption*>(page);
  m_pCurPage->SetVisible(true);
  m_pCurPage->SetPos(m_rcPageContent);
  if (m_pManager != nullptr) {
    m_pManager->Invalidate();
    m_pManager->SetNextTabControl(true);
    m_pManager->SendNotify(this, NotifySelectionChanged);
  }
  return true;
}

bool CUIPageSheet::SelectById(int id) {
  for (int i = 0; i < m_items.GetSize(); ++i)
    if (static_cast<int>(m_items.GetAt(i)->GetID()) == id) return SelectItem(i);
  return false;
}

int CUIPageSheet::GetCurSelId() const { return m_pCurPage != nullptr ? static_cast<int>(m_pCurPage->GetID()) : -1; }

int CUIPageSheet::TabHeight() const {
  if (m_bTabHeightFromImage && m_tab.pImage != nullptr)
    return static_cast<int>(m_tab.pImage->GetHeight()) / std::max(1, (m_tab.nFrameCount + m_tab.nFramesPerRow - 1) /
                                                                          std::max(1, m_tab.nFramesPerRow)) -
           m_nOverlap;
  return m_nTabHeight == -1 ? 25 : m_nTabHeight;
}

void CUIPageSheet::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  m_rcPageArea = RECT{rc.left, rc.top + TabHeight(), rc.right, rc.bottom};
  m_rcPageContent = RECT{m_rcPageArea.left + m_rcInset.left, m_rcPageArea.top + m_rcInset.top,
                         m_rcPageArea.right - m_rcInset.right, m_rcPageArea.bottom - m_rcInset.bottom};
  for (int i = 0; i < m_items.GetSize(); ++i) m_items.GetAt(i)->SetPos(m_rcPageContent);
}

RECT CUIPageSheet::TabStrip() const {
  return RECT{m_rcItem.left + m_rcInset.left, m_rcItem.top, m_rcItem.right - m_rcInset.right,
              m_rcPageArea.top + m_nOverlap};
}

const std::vector<RECT>& CUIPageSheet::LayoutTabs() {
  m_tabs.clear();
  const RECT strip = TabStrip();
  const int count = m_items.GetSize();
  int x = strip.left + m_nTabOffset;
  for (int i = 0; i < count; ++i) {
    int width = m_nTabWidth;
    if (m_nTabWidth == -1) {
      width = 0;
      if (m_pManager != nullptr && m_pManager->GetPaintDC() != nullptr) {
        RECT measure{0, 0, 9999, 100};
        CUIRender::DrawStyledText(m_pManager->GetPaintDC(), measure, m_items.GetAt(i)->GetText(), m_styles[0],
                                  DT_CALCRECT | DT_SINGLELINE, false, m_pManager);
        width = measure.right - measure.left;
      }
    } else if (m_nTabWidth == -2) {
      width = (strip.right - strip.left) / std::max(1, count);
    }
    width += m_nTabPadding;
    m_tabs.push_back(RECT{x, strip.top, x + width, strip.bottom});
    x += width + m_nTabGap;
  }
  return m_tabs;
}

void CUIPageSheet::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, tmp, clip);
  if (m_bDrawBackgrounds) {
    CUIRender::DrawImageFrameDC(dc, m_rcItem, m_sheetBk, 0, UIDRAW_STYLEBOX);
    if (::IntersectRect(&tmp, &paint, &m_rcPageArea)) CUIRender::DrawImageFrameDC(dc, m_rcPageArea, m_pageBk, 0, UIDRAW_STYLEBOX);
    const RECT strip = TabStrip();
    if (::IntersectRect(&tmp, &paint, &strip)) {
      LayoutTabs();
      for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i) {
        CUIControl* page = m_items.GetAt(i);
        UINT state = 0;
        if (i == m_nCurSel) state = UISTATE_PUSHED;
        else {
          if (m_bFocused) state |= UISTATE_FOCUSED;
          if (!IsEnabled() || !page->IsEnabled()) state |= UISTATE_DISABLED;
        }
        if (i == m_nHotTab) state |= UISTATE_HOT;
        const TUIFontInfo& style = (state & UISTATE_DISABLED) != 0 ? m_styles[3]
                                   : (state & UISTATE_PUSHED) != 0 ? m_styles[2]
                                   : (state & UISTATE_HOT) != 0    ? m_styles[1]
                                                                   : m_styles[0];
        const TUIImageInfo& image = i == 0 && m_bHasFirstTab ? m_firstTab : m_tab;
        RECT tab = m_tabs[static_cast<size_t>(i)];
        CUIRender::DrawImageFrameDC(dc, tab, image, GetStateIndex(state), UIDRAW_STYLEBOX);
        RECT text{tab.left, tab.top + 1, tab.right, tab.bottom};
        if (m_bMarkup) {
          int links = 0;
          CUIRender::DrawText(dc, m_pManager, text, page->GetText(), style.crText, UI_NO_BACKGROUND, nullptr, links, 37);
        } else {
          CUIRender::DrawStyledText(dc, text, page->GetText(), style, DT_CENTER | DT_SINGLELINE | DT_VCENTER, false,
                                    m_pManager);
        }
      }
    }
  }
  CUIRender::ClearClip(clip);
  if (m_pCurPage != nullptr) m_pCurPage->DoPaint(dc, paint);
}

void CUIPageSheet::DoEvent(TEventUI& event) {
  const RECT hover{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
                   m_rcPageArea.top + m_nOverlap};
  switch (event.Type) {
    case EventButtonDown:
      if (IsEnabled()) {
        LayoutTabs();
        for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
          if (::PtInRect(&m_tabs[static_cast<size_t>(i)], event.ptMouse)) SelectItem(i);
      }
      return;
    case EventMouseMove:
    case EventMouseEnter:
    case EventMouseLeave: {
      const int before = m_nHotTab;
      m_nHotTab = -1;
      if (event.Type != EventMouseLeave && ::PtInRect(&hover, event.ptMouse)) {
        LayoutTabs();
        for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
          if (::PtInRect(&m_tabs[static_cast<size_t>(i)], event.ptMouse)) m_nHotTab = i;
      }
      if (before != m_nHotTab && m_pManager != nullptr) m_pManager->InvalidateRect(hover);
      return;
    }
    case EventSysKey:
      if ((event.wKeyState & UIKEY_ALT) != 0) {
        if (event.chKey == kPageUp) SelectItem(m_nCurSel - 1);
        else if (event.chKey == kPageDown) SelectItem(m_nCurSel + 1);
      }
      return;
    default: break;
  }
}

void CUIPageSheet::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"select") == 0) SelectItem(static_cast<int>(wcstol(value, nullptr, 10)));
  else CUIContainer::SetAttribute(name, value);
}

void CUIPageSheet::SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& selected,
                                 const TUIFontInfo& disabled) {
  uictl::SetFourStyles(m_styles, normal, hot, selected, disabled);
  Invalidate();
}

void CUIPageSheet::SetImages(const TUIImageInfo& tab, const TUIImageInfo* firstTab) {
  m_tab = tab;
  m_bHasFirstTab = firstTab != nullptr;
  if (firstTab != nullptr) m_firstTab = *firstTab;
  SetPos(m_rcItem);
  Invalidate();
}

void CUIPageSheet::SetPageBkImage(const TUIImageInfo& image) {
  m_pageBk = image;
  SetPos(m_rcItem);
  Invalidate();
}

void CUIPageSheet::SetBkImage(const TUIImageInfo& image) {
  m_sheetBk = image;
  SetPos(m_rcItem);
  Invalidate();
}

void CUIPageSheet::SetTabOverlap(int overlap) {
  m_nOverlap = overlap;
  SetPos(m_rcItem);
}

void CUIPageSheet::SetTabHeightFromImage(bool fromImage) {
  m_bTabHeightFromImage = fromImage;
  SetPos(m_rcItem);
  Invalidate();
}
