#include "ui/container.h"

#include <algorithm>
#include <cwchar>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/vscrollbar.h"

CUIContainer::CUIContainer() = default;

CUIContainer::~CUIContainer() { RemoveAll(); }

void CUIContainer::SetInset(int left, int top, int right, int bottom) { m_rcInset = RECT{left, top, right, bottom}; }
void CUIContainer::SetInsetXY(int x, int y) { m_rcInset = RECT{x, y, x, y}; }
void CUIContainer::SetChildPadding(int padding) { m_iChildPadding = padding; }
void CUIContainer::SetFixedWidth(int width) { m_nFixedWidth = width; }
void CUIContainer::SetFixedHeight(int height) { m_nFixedHeight = height; }
void CUIContainer::SetAutoDestroy(bool autoDestroy) { m_bAutoDestroy = autoDestroy; }

int CUIContainer::FindSelectable(int index, bool forward) const {
  const int count = GetCount();
  if (count == 0) return -1;
  index = std::clamp(index, 0, count - 1);
  auto selectable = [this](int i) {
    CUIControl* c = GetItemAt(i);
    return c->GetInterface(L"ListItem") != nullptr && c->IsVisible() && c->IsEnabled();
  };
  if (forward) {
    for (int i = index; i < count; ++i)
      if (selectable(i)) return i;
    return -1;
  }
  for (int i = index; i >= 0; --i)
    if (selectable(i)) return i;
  return FindSelectable(0, true);
}

int CUIContainer::GetScrollPos() const { return m_nScrollPos; }
int CUIContainer::GetScrollPageSize() const { return m_pScrollBar != nullptr ? m_pScrollBar->GetPageSize() : 40; }
int CUIContainer::GetScrollLineSize() const { return m_pScrollBar != nullptr ? m_pScrollBar->GetLineSize() : 1; }

void CUIContainer::GetScrollRange(int* minimum, int* maximum) const {
  int mn = 0, mx = 0;
  if (m_pScrollBar != nullptr) m_pScrollBar->GetRange(&mn, &mx);
  if (minimum != nullptr) *minimum = mn;
  if (maximum != nullptr) *maximum = mx;
}

void CUIContainer::SetScrollPos(int pos) {
  if (m_pScrollBar == nullptr) return;
  int mn = 0, mx = 0;
  m_pScrollBar->GetRange(&mn, &mx);
  pos = std::clamp(pos, mn, std::max(mn, mx));
  m_pScrollBar->SetPos(pos, true);
  pos = m_pScrollBar->GetScrollPos();
  const int old = m_nScrollPos;
  m_nScrollPos = pos;
  SetPos(m_rcItem);
  Invalidate();
  if (old != pos && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyScroll);
}

void CUIContainer::SetScrollLineSize(int size) {
  if (m_pScrollBar != nullptr) m_pScrollBar->SetLineSize(size);
}

void CUIContainer::EnableScrollBar(bool enable) {
  if (m_bScrollBarEnabled == enable) return;
  m_nScrollPos = 0;
  m_bScrollBarEnabled = enable;
}

int CUIContainer::GetScrollOffset() const { return m_nScrollOffset; }

void CUIContainer::DestroyScrollBar() {
  CUIVScrollBar* bar = m_pScrollBar;
  m_pScrollBar = nullptr;
  delete bar;
}

int CUIContainer::ProcessScrollBar(RECT rc, int contentHeight, int itemHeight) {
  const int visible = rc.bottom - rc.top;
  if (contentHeight > visible && m_pScrollBar == nullptr && m_bScrollBarEnabled) {
    m_pScrollBar = new CUIVScrollBar();
    m_pScrollBar->SetShowArrows(m_bScrollBarButtons);
    if (m_pManager != nullptr) m_pManager->InitControls(m_pScrollBar, this);
    else m_pScrollBar->SetManager(nullptr, this);
    if (m_pManager != nullptr) m_pManager->Invalidate();
    m_pScrollBar->SetImage(m_bHasScrollBarImage ? m_scrollBarImage : GetDefaultScrollBarImage());
    SetPos(m_rcItem);  // the second pass places the bar
    return GetScrollPageSize();
  }
  if (contentHeight <= visible && m_pScrollBar != nullptr) {
    if (m_nScrollPos != 0) m_nScrollPos = 0;
    DestroyScrollBar();
    SetPos(m_rcItem);
    return GetScrollPageSize();
  }
  if (m_pScrollBar == nullptr) return GetScrollPageSize();
  const SIZE bar = m_pScrollBar->GetPartSize();
  m_pScrollBar->SetPos(RECT{rc.right, rc.top, rc.right + bar.cx, rc.bottom});
  int mn = 0, mx = 0;
  m_pScrollBar->GetRange(&mn, &mx);
  if (mn != 0 || mx != contentHeight) m_pScrollBar->SetRange(0, contentHeight, true);
  const int page = itemHeight != 0 ? visible - visible % itemHeight : visible;
  if (m_pScrollBar->GetPageSize() != page) m_pScrollBar->SetPageSize(page);
  if (m_pScrollBar->GetLineSize() != itemHeight) m_pScrollBar->SetLineSize(itemHeight);
  if (m_nScrollPos + page > contentHeight && contentHeight - page >= 0) {
    m_nScrollPos = contentHeight - page;
    m_pScrollBar->SetPos(m_nScrollPos, true);
  }
  return page;
}

CUIControl* CUIContainer::GetItemAt(int index) const { return m_items.GetAt(index); }
int CUIContainer::GetCount() const { return m_items.GetSize(); }

bool CUIContainer::Add(CUIControl* control) {
  if (control != nullptr) {
    if (m_pManager != nullptr) m_pManager->InitControls(control, this);
    else control->SetManager(nullptr, this);
  }
  if (m_pManager != nullptr) m_pManager->Invalidate();
  if (control == nullptr) return false;
  return m_items.Add(control);
}

bool CUIContainer::AddAt(int index, CUIControl* control) {
  if (control == nullptr) return false;
  if (m_pManager != nullptr) m_pManager->InitControls(control, this);
  else control->SetManager(nullptr, this);
  if (m_pManager != nullptr) m_pManager->Invalidate();
  if (index < 0 || index >= GetCount()) return false;
  return m_items.InsertAt(index, control);
}

bool CUIContainer::Remove(CUIControl* control) {
  if (!m_bAutoDestroy) return false;
  const int i = m_items.Find(control);
  if (i < 0) return false;
  if (m_pManager != nullptr) {
    m_pManager->ResetNameTable();
    m_pManager->ClearFocusSlot();
    m_pManager->Invalidate();
  }
  delete control;
  m_items.RemoveAt(i);
  return true;
}

void CUIContainer::RemoveAll() {
  if (m_bAutoDestroy) {
    for (int i = 0; i < m_items.GetSize(); ++i) delete m_items.GetAt(i);
  }
  DestroyScrollBar();
  m_items.RemoveAll();
  m_nScrollPos = 0;
  if (m_pManager != nullptr) {
    m_pManager->ResetNameTable();
    m_pManager->ClearFocusSlot();
    m_pManager->Invalidate();
  }
}

LPVOID CUIContainer::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"Container") == 0) return static_cast<IContainerUI*>(this);
  return CUIControl::GetInterface(name);
}

bool CUIContainer::FindBeforeChildren(FINDCONTROLPROC proc, LPVOID data, UINT flags, CUIControl*& found) {
  found = nullptr;
  if (!PassesFindGates(data, flags)) return true;
  if ((flags & UIFIND_ME_FIRST) != 0) found = proc(this, data);
  if (found == nullptr && m_pScrollBar != nullptr) found = m_pScrollBar->FindControl(proc, data, flags);
  return found != nullptr;
}

CUIControl* CUIContainer::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
  if (CUIControl* found = nullptr; FindBeforeChildren(proc, data, flags, found)) return found;
  for (int i = m_items.GetSize() - 1; i >= 0; --i) {
    CUIControl* r = m_items.GetAt(i)->FindControl(proc, data, flags);
    if (r != nullptr && r->GetManager() == m_pManager) return r;
  }
  return proc(this, data);
}

void CUIContainer::SetManager(CUIPaintManager* manager, CUIControl* parent) {
  for (int i = 0; i < m_items.GetSize(); ++i) m_items.GetAt(i)->SetManager(manager, this);
  if (m_pScrollBar != nullptr) m_pScrollBar->SetManager(manager, this);
  CUIControl::SetManager(manager, parent);
}

void CUIContainer::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  if (m_items.GetSize() == 0) return;
  RECT inner{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right,
             rc.bottom - m_rcInset.bottom};
  if (m_pScrollBar != nullptr) OffsetRect(&inner, 0, -m_nScrollPos);
  m_items.GetAt(0)->SetPos(inner);
}

void CUIContainer::DoEvent(TEventUI& event) {
  if (m_pScrollBar == nullptr) {
    CUIControl::DoEvent(event);
    return;
  }
  if (event.Type == EventVScroll && event.pSender == m_pScrollBar) {
    switch (event.wParam) {
      case 0: SetScrollPos(m_nScrollPos - m_nScrollOffset); break;
      case 1: SetScrollPos(m_nScrollPos + m_nScrollOffset); break;
      case 2: SetScrollPos(m_nScrollPos - GetScrollPageSize()); break;
      case 3: SetScrollPos(m_nScrollPos + GetScrollPageSize()); break;
      case 4:
      case 5: SetScrollPos(m_pScrollBar->GetScrollPos()); break;
      default: break;
    }
    CUIControl::DoEvent(event);
    return;
  }
  if (event.Type == EventScrollWheel) {
    if (event.wParam == 0) {
      SetScrollPos(m_nScrollPos - GetScrollLineSize());
      return;
    }
    if (event.wParam == 1) {
      SetScrollPos(m_nScrollPos + GetScrollLineSize());
      return;
    }
  }
  if (event.Type == EventKeyDown) {
    switch (event.chKey) {
      case VK_PRIOR: SetScrollPos(m_nScrollPos - GetScrollPageSize()); return;
      case VK_NEXT: SetScrollPos(m_nScrollPos + GetScrollPageSize()); return;
      case VK_UP: SetScrollPos(m_nScrollPos - GetScrollLineSize()); return;
      case VK_DOWN: SetScrollPos(m_nScrollPos + GetScrollLineSize()); return;
      case VK_HOME: SetScrollPos(0); return;
      case VK_END: SetScrollPos(9999); return;
      default: break;
    }
  }
  CUIControl::DoEvent(event);
}

void CUIContainer::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"inset") == 0) {
    const int n = static_cast<int>(wcstol(value, nullptr, 10));
    SetInset(n, n, n, n);
  } else if (wcscmp(name, L"rectinset") == 0) {
    const RECT r = ParseRect(value);
    SetInset(r.left, r.top, r.right, r.bottom);
  } else if (wcscmp(name, L"padding") == 0) {
    SetChildPadding(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"width") == 0) {
    SetFixedWidth(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"height") == 0) {
    SetFixedHeight(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"scrolloffset") == 0) {
    SetScrollOffset(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"scrollbar") == 0) {
    EnableScrollBar(wcscmp(value, L"true") == 0);
  } else if (wcscmp(name, L"enablescrollbarbtn") == 0) {
    SetScrollBarButtons(wcscmp(value, L"false") != 0);
  } else if (wcscmp(name, L"autodestroy") == 0) {
    SetAutoDestroy(wcscmp(value, L"false") != 0);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

LPCWSTR CUIContainer::GetClass() const { return L"ContainerUI"; }

SIZE CUIContainer::EstimateSize(SIZE) { return SIZE{m_nFixedWidth, m_nFixedHeight}; }

bool CUIContainer::ChildrenToPaint(const RECT&, std::vector<int>&) const { return false; }

void CUIContainer::DoPaint(HDC dc, const RECT& paint) {
  RECT area{0, 0, 0, 0};
  if (!::IntersectRect(&area, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip, RGN_AND);
  auto paintChild = [&](CUIControl* child) {
    if (child == nullptr || !child->IsVisible()) return;
    const RECT pos = child->GetPos();
    RECT tmp{0, 0, 0, 0};
    if (!::IntersectRect(&tmp, &paint, &pos)) return;
    if (!::IntersectRect(&tmp, &m_rcItem, &pos)) return;
    child->DoPaint(dc, paint);
  };
  // A child meets the paint rectangle and the container's exactly when it meets the
  // area where they overlap (rectangles meet pairwise only where all three do), so the
  // children outside the area can be left unvisited.
  std::vector<int> some;
  if (ChildrenToPaint(area, some)) {
    for (const int i : some) paintChild(m_items.GetAt(i));
  } else {
    for (int i = 0; i < m_items.GetSize(); ++i) paintChild(m_items.GetAt(i));
  }
  if (m_pScrollBar != nullptr) m_pScrollBar->DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

bool CUIContainer::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"vscrollimage") == 0) SetScrollBarImage(&image);
  return false;
}

void CUIContainer::SetChildrenVisible(bool visible) {
  if (m_pScrollBar != nullptr) m_pScrollBar->SetVisible(visible, false);
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (visible) {
      c->SetVisible(c->IsOwnVisible(), true);
    } else {
      c->SetOwnVisible(c->IsVisible());
      c->SetVisible(false, true);
    }
  }
  SetVisible(visible, false);
}

void CUIContainer::EnsureVisible(int index) {
  CUIControl* c = GetItemAt(index);
  if (c == nullptr) return;
  const RECT pos = c->GetPos();
  const RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
                   m_rcItem.bottom - m_rcInset.bottom};
  if (pos.bottom >= inner.bottom) SetScrollPos(m_nScrollPos + (pos.bottom - inner.bottom));
  else if (pos.top < inner.top) SetScrollPos(m_nScrollPos - (inner.top - pos.top));
}

bool CUIContainer::IsScrollBarVisible() const { return m_pScrollBar != nullptr && m_pScrollBar->IsVisible(); }

void CUIContainer::SetScrollBarImage(const TUIImageInfo* image) {
  if (image == nullptr) return;
  m_scrollBarImage = *image;
  m_bHasScrollBarImage = true;
  if (m_pScrollBar != nullptr) m_pScrollBar->SetImage(*image);
}
