/*
 * Lays out, draws and drives a scrolling tree of rows, with a variant that folds the open item
 * when another one opens. Mouse input reaches an item, which tests the point against the
 * rectangles from its last LayoutRow, updates its own state bits and calls the tree through
 * IUITreeOwner for whatever affects other rows: selection, hot row, expansion and check marks.
 * Layout runs from the top: CUITree::SetPos measures items with EstimateSize and places them, and
 * CUITreeElement::SetPos repeats this for its children. Items read the tree's shared style during
 * layout and painting, so SetOwner has to come before either. The tree also caches pointers to
 * items, and these must be dropped before an item is removed.
 */
#include "ui/tree_ctrl.h"

#include <algorithm>
#include <cwctype>

#include "ui/edit_ctrl.h"
#include "ui/inplace_edit.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/vscrollbar.h"
#include "win/time.h"

namespace {

bool Inside(const RECT& r, POINT pt) { return ::PtInRect(&r, pt) != FALSE; }
constexpr UINT kPressed = UISTATE_CAPTURED | UISTATE_PUSHED;

// An empty prefix matches nothing. The length test comes first, so a text shorter than the prefix
// fails without being compared.
bool StartsWithNoCase(const CStdString& text, const std::wstring& prefix) {
  return !prefix.empty() && static_cast<size_t>(text.GetLength()) >= prefix.size() &&
         wcsncasecmp(static_cast<LPCWSTR>(text), prefix.c_str(), prefix.size()) == 0;
}

// Gives null for a null pointer and for controls of other types, so callers test one result for
// both.
CUITreeElement* AsItem(CUIControl* c) { return dynamic_cast<CUITreeElement*>(c); }

}  // namespace

// ---- items ----

CUITreeElement::CUITreeElement() {
  m_icon.nFramesPerRow = 4;
  m_iChildPadding = 0;
}

CUITreeElement::~CUITreeElement() { uictl::DestroyLive(m_pEdit); }

LPVOID CUITreeElement::GetInterface(LPCWSTR name) {
  // The cast to the interface has to happen before the pointer becomes an LPVOID. With several
  // base classes the interface may sit at an offset from this, and the receiver casts the raw
  // pointer straight back to the interface type.
  if (name != nullptr && wcscmp(name, L"TreeItem") == 0) return static_cast<IUITreeItem*>(this);
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIContainer::GetInterface(name);
}

// The owner is kept twice: as a plain control and as the IUITreeOwner interface that the rest of
// this class calls. Passing null detaches the item; Expand then fails and the row gets empty
// rectangles.
void CUITreeElement::SetOwner(CUIControl* tree) {
  m_pTreeControl = tree;
  m_pTree = tree != nullptr ? static_cast<IUITreeOwner*>(tree->GetInterface(L"TreeOwner")) : nullptr;
}

// Null for a top-level item, because its parent is the tree and not another item. The loops that
// climb through ParentItem end there.
CUITreeElement* CUITreeElement::ParentItem() const { return AsItem(m_pParent); }

// The item's own height wins when it is positive; zero or less falls back to the tree's
// itemHeight, or to 23 without a tree.
int CUITreeElement::RowHeight() const {
  if (m_nRowHeight > 0) return m_nRowHeight;
  return m_pTree != nullptr ? m_pTree->GetStyle()->itemHeight : 23;
}

// Counts just those ancestors whose own row is shown, so children of a row-less group are not
// indented for it. With a hidden root, a group in it and a leaf in the group, the leaf has level
// 1.
int CUITreeElement::Level() const {
  int level = 0;
  for (CUITreeElement* p = ParentItem(); p != nullptr; p = p->ParentItem()) level += p->IsShown() ? 1 : 0;
  return level;
}

// A disabled item keeps its mark. This changes one item; CUITree::SetItemCheck is the call that
// also updates ancestors and descendants.
void CUITreeElement::SetCheck(bool checked) {
  if (!IsEnabled() || m_bChecked == checked) return;
  m_bChecked = checked;
  Invalidate();
}

// Returns false for a disabled item and true otherwise, even if nothing changed. The flag is set
// before the tree is called, because SelectItem calls back into Select when it finds the item
// unselected; the flag and the change test above it end that mutual recursion.
bool CUITreeElement::Select(bool select, bool notify) {
  if (!IsEnabled()) return false;
  if (m_bSelected != select) {
    m_bSelected = select;
    if (select && m_pTree != nullptr) m_pTree->SelectItem(this, notify);
    Invalidate();
  }
  return true;
}

bool CUITreeElement::SetHot(bool hot) {
  if (!IsEnabled()) return false;
  if (m_bTreeHot != hot) {
    m_bTreeHot = hot;
    if (hot && m_pTree != nullptr) m_pTree->SetHotItem(this);
    Invalidate();
  }
  return true;
}

bool CUITreeElement::Expand(bool expand) {
  if (m_pTree == nullptr) return false;
  if (m_bExpanded == expand) return true;
  // The new state must be in place before ExpandItem, since the layout it runs reads m_bExpanded
  // to place or collapse the children. If the tree refuses, the flag is put back and no
  // notification is sent.
  m_bExpanded = expand;
  if (!m_pTree->ExpandItem(this, expand)) {
    m_bExpanded = !expand;
    return false;
  }
  if (m_pManager != nullptr) m_pManager->SendNotify(this, expand ? NotifyItemExpanded : NotifyItemCollapsed);
  Invalidate();
  return true;
}

bool CUITreeElement::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemActivate);
  return true;
}

void CUITreeElement::SetImages(const TUIImageInfo& icon, int iconOffset, int iconSize) {
  m_icon = icon;
  m_nIconOffset = iconOffset;
  m_nIconSize = iconSize;
  Invalidate();
}

void CUITreeElement::SetIconImage(const TUIImageInfo& badge, bool repaint) {
  m_badge = badge;
  if (repaint) Invalidate();
}

void CUITreeElement::SetSecondTextWidth(int width) {
  m_nSecondWidth = width;
  Invalidate();
}

void CUITreeElement::SetBadgeCount(int count, bool repaint) {
  m_nBadge = count;
  if (repaint) Invalidate();
}

void CUITreeElement::SetShown(bool shown) {
  m_bShown = shown;
  Invalidate();
}

// Zero and negative counts give an empty text. 99 gives "99" and 100 gives "99+", which keeps the
// badge text to three characters.
std::wstring CUITreeElement::BadgeText() const {
  if (m_nBadge <= 0) return std::wstring();
  return m_nBadge >= 100 ? L"99+" : std::to_wstring(m_nBadge);
}

// The height covers the whole open branch, with one gap before each visible child. With rows of
// 23, a gap of 1 and two collapsed children this is 23 + 24 + 24 = 71. SetPos must add up the same
// way, or the branch would overlap the next item.
SIZE CUITreeElement::EstimateSize(SIZE available) {
  if (m_pTree == nullptr) {
    const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
    return SIZE{80, font + 15};
  }
  if (!m_bExpanded) return SIZE{380, RowHeight()};
  const int gap = m_pTree->GetStyle()->rowGap;
  int height = m_bShown ? RowHeight() : 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (c->IsVisible()) height += c->EstimateSize(available).cy + gap;
  }
  return SIZE{80, height};
}

void CUITreeElement::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  const int gap = m_pTree != nullptr ? m_pTree->GetStyle()->rowGap : 1;
  m_rcRow = m_bShown ? RECT{rc.left, rc.top, rc.right, rc.top + RowHeight()} : RECT{0, 0, 0, 0};
  // Matches EstimateSize: from top 0 with rows of 23 and a gap of 1, the first child takes 24 to
  // 47 and the second 48 to 71. An item without its own row starts its children right after the
  // gap.
  int y = rc.top + gap + (m_bShown ? RowHeight() : 0);
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!m_bExpanded) {
      // Children of a collapsed item get an empty rectangle, so no point can hit them at the place
      // they had while the branch was open.
      c->SetPos(RECT{0, 0, 0, 0});
      continue;
    }
    if (!c->IsVisible()) continue;
    const int h = c->EstimateSize(SIZE{rc.right - rc.left, 0}).cy;
    c->SetPos(RECT{rc.left, y, rc.right, y + h});
    y += h + gap;
  }
  LayoutRow();
}

// Rebuilds the row's parts from left to right, with x as the running edge: indent, arrow, check
// box, icon, text. It depends on m_rcRow, which SetPos sets. Parts that are absent get an empty
// rectangle, and painting and hit testing use that to skip them.
void CUITreeElement::LayoutRow() {
  if (!m_bShown || m_pTree == nullptr) {
    m_rcArrow = m_rcCheck = m_rcText = m_rcHit = m_rcSecond = RECT{0, 0, 0, 0};
    return;
  }
  const TUITreeStyle* s = m_pTree->GetStyle();
  const RECT& row = m_rcRow;
  const int level = Level();
  int x = row.left + level * s->indent;
  m_rcHit = s->fullRowBackground ? RECT{x, row.top, row.right, row.bottom}
                                 : RECT{row.left, row.top, row.right - m_nSecondWidth, row.bottom};
  // m_bHasChildren gives an arrow to an item that holds no children yet. A row without an arrow
  // still moves x on, by the indent below level 0 and by 20 at level 0.
  if (m_items.GetSize() > 0 || m_bHasChildren) {
    m_rcArrow = RECT{x, row.top, x + 20, row.bottom};
    x += 20;
  } else {
    m_rcArrow = RECT{0, 0, 0, 0};
    x += level > 0 ? s->indent : 20;
  }
  m_rcCheck = RECT{0, 0, 0, 0};
  if (s->showCheckBox && s->checkBoxImage.pImage != nullptr) {
    m_rcCheck = RECT{x, row.top, x + 20, row.bottom};
    x += 20;
  }
  if (m_icon.pImage != nullptr) x += m_nIconOffset > 0 ? 25 : 20;
  int textWidth = 0;
  // Measuring needs a paint DC. Without one, or with empty text, the width stays 0 and m_rcText is
  // just a narrow strip until the row is laid out again during painting.
  if (m_pManager != nullptr && m_pManager->GetPaintDC() != nullptr && !m_sText.IsEmpty()) {
    RECT measure{0, 0, 9999, 100};
    CUIRender::DrawStyledText(m_pManager->GetPaintDC(), measure, m_sText, s->itemStyles[0], DT_CALCRECT | DT_SINGLELINE,
                              false, m_pManager);
    textWidth = measure.right - measure.left;
  }
  // Centres a box of font height plus 4 in the row. For a row from 0 to 23 and a font height of
  // 12, mid is 11 and the text box runs from 3 to 19.
  const int mid = (row.top + row.bottom) / 2;
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  m_rcText = RECT{x + 2, mid - (font + 4) / 2, std::min(x + textWidth + 5, static_cast<int>(row.right) - 2),
                  mid - (font + 4) / 2 + font + 4};
  m_rcSecond = m_sSecond.IsEmpty() ? RECT{0, 0, 0, 0}
                                   : RECT{row.right - m_nSecondWidth, row.top, row.right, row.bottom};
}

// Combines the mouse bits kept in m_uRowState with state held elsewhere. The tree's hot item gets
// the selected bit, so it is drawn like the selected row.
UINT CUITreeElement::RowState() const {
  UINT state = m_uRowState;
  if (m_pTree != nullptr && m_pTree->IsFocused()) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected) state |= UISTATE_SELECTED;
  if (m_pTree != nullptr && m_pTree->GetHotItem() == this) state |= UISTATE_SELECTED;
  if (m_bHot) state |= UISTATE_FOCUSED | UISTATE_SELECTED;
  return state;
}

// Turns the state into a background frame, where -1 means that no background is drawn. The order
// of the tests sets the priority: a selected row under the mouse gives 3, not 2, and the disabled
// frame 7 appears just when neither of the others applies.
int CUITreeElement::RowStateIndex() const {
  const UINT state = RowState();
  if ((state & UISTATE_SELECTED) != 0) return 3;
  if ((state & UISTATE_HOT) != 0) return 2;
  return (state & UISTATE_DISABLED) != 0 ? 7 : -1;
}

void CUITreeElement::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  // The item's rectangle spans its open children as well as its own row, so this one test skips a
  // whole branch outside the paint area.
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  DrawItem(dc);
  if (!m_bExpanded) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    const RECT pos = c->GetPos();
    if (c->IsVisible() && ::IntersectRect(&tmp, &paint, &pos)) c->DoPaint(dc, paint);
  }
}

void CUITreeElement::DrawItem(HDC dc) {
  if (!m_bShown || m_pTree == nullptr) return;
  // Laid out again here because a paint DC is at hand to measure the text, and because text, icon
  // or style may have changed since SetPos.
  LayoutRow();
  const TUITreeStyle* s = m_pTree->GetStyle();
  const RECT& row = m_rcRow;
  const UINT state = RowState();
  const int index = RowStateIndex();
  // Index into the text styles, in the order normal, hot, pushed, disabled that SetItemTextStyles
  // takes. Disabled wins over pushed, and pushed over hot or selected.
  const int pick = (state & UISTATE_DISABLED) != 0 ? 3 : (state & UISTATE_PUSHED) != 0 ? 2
                   : (state & (UISTATE_HOT | UISTATE_SELECTED)) != 0                   ? 1
                                                                                       : 0;
  // This background fills the whole row, so it must be drawn before the arrow, check box and icon
  // or it would cover them. With fullRowBackground set, the image is drawn further down instead,
  // behind the text rectangle.
  if (!s->fullRowBackground && index >= 0) CUIRender::DrawImageFrameDC(dc, row, s->itemBkImage, index, UIDRAW_STYLEBOX);
  if (m_rcArrow.right > m_rcArrow.left) {
    const TUIImageInfo& arrow = m_bExpanded ? s->expandedImage : s->collapsedImage;
    CUIRender::DrawImageFrameDC(dc, m_rcArrow, arrow, (m_uArrowState & UISTATE_HOT) != 0 ? 1 : 0, UIDRAW_CENTER);
  }
  if (m_rcCheck.right > m_rcCheck.left) {
    UINT check = m_uCheckState | (m_bFocused ? UISTATE_FOCUSED : 0) | (IsEnabled() ? 0 : UISTATE_DISABLED) |
                 (m_bChecked ? UISTATE_CHECKED : 0);
    const bool on = (check & UISTATE_CHECKED) != 0;
    const int frame = (check & UISTATE_DISABLED) != 0 ? 3 : (check & UISTATE_PUSHED) != 0 ? 2
                      : (check & UISTATE_HOT) != 0                                       ? 1
                                                                                         : 0;
    // Frames 0 to 3 are the unchecked box and 4 to 7 the checked one, each in the order normal,
    // hot, pushed, disabled. A checked box under the mouse uses 1 + 4 = 5.
    CUIRender::DrawImageFrameDC(dc, m_rcCheck, s->checkBoxImage, frame + (on ? 4 : 0), UIDRAW_LEFTMIDDLE);
  }
  if (m_icon.pImage != nullptr) {
    // An icon with too few frames falls back to frame 0, as does a row without a state (-1). A
    // selected row asks for frame 3, so the icon needs at least 4 frames to change with selection.
    const int frame = index >= 0 && index < m_icon.nFrameCount ? index : 0;
    // A positive offset counts from the row's left edge. Otherwise the steps of LayoutRow are
    // undone: an icon slot at 40 moves x to 60 and the text to 62, and 62 - 2 - 20 gives 40 again.
    const int left = m_nIconOffset > 0 ? row.left + m_nIconOffset : m_rcText.left - 2 - (m_nIconOffset > 0 ? 25 : 20);
    if (m_nIconSize > 0) {
      const int top = (row.top + row.bottom - m_nIconSize) / 2;
      CUIRender::DrawImageFrameDC(dc, RECT{left, top, left + m_nIconSize, top + m_nIconSize}, m_icon, frame,
                                  UIDRAW_STRETCH);
    } else {
      CUIRender::DrawImageFrameDC(dc, RECT{left, row.top, row.right, row.bottom}, m_icon, frame, UIDRAW_LEFTMIDDLE);
    }
  }
  if (s->fullRowBackground && index >= 0) CUIRender::DrawImageFrameDC(dc, m_rcText, s->itemBkImage, index, UIDRAW_STYLEBOX);
  RECT text = m_rcText;
  CUIRender::DrawStyledText(dc, text, m_sText, s->itemStyles[pick], m_uTextFormat | DT_END_ELLIPSIS | DT_SINGLELINE,
                            false, m_pManager);
  if (!m_sSecond.IsEmpty()) {
    RECT second = m_rcSecond;
    const int secondPick = (m_uSecondState & UISTATE_PUSHED) != 0 ? 2 : (m_uSecondState & UISTATE_HOT) != 0 ? 1 : 0;
    CUIRender::DrawStyledText(dc, second, m_sSecond, s->secondStyles[secondPick], DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                              false, m_pManager);
  }
  if (m_nBadge > 0 && m_badge.pImage != nullptr) {
    // Width of a single frame of the image strip: 60 pixels with 3 frames give 20. The lower bound
    // of 1 prevents a division by zero when no frame count is set.
    const int w = static_cast<int>(m_badge.pImage->GetWidth()) / std::max(1, m_badge.nFrameCount);
    RECT badge{m_rcText.right + 5, row.top, m_rcText.right + 5 + w, row.bottom};
    CUIRender::DrawImageFrameDC(dc, badge, m_badge, 0, UIDRAW_LEFTMIDDLE);
    TUIFontInfo white;
    white.crText = RGB(255, 255, 255);
    white.nSize = 10;
    CUIRender::DrawStyledText(dc, badge, BadgeText().c_str(), white, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false,
                              m_pManager);
  }
}

CUIControl* CUITreeElement::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
  // A collapsed item's children are not under the mouse.
  if (!m_bExpanded && (flags & UIFIND_HITTEST) != 0) return CUIControl::FindControl(proc, data, flags);
  // Searches that are not hit tests take this path even for a collapsed item, so children can
  // still be found while they are folded away.
  return CUIContainer::FindControl(proc, data, flags);
}

void CUITreeElement::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  const bool inHit = Inside(m_rcHit, pt);
  switch (event.Type) {
    case EventKeyDown:
      if (m_pTree != nullptr) m_pTree->DoEvent(event);
      return;
    case EventKillFocus:
    case EventSetFocus:
      if (m_pTree != nullptr) m_pTree->DoEvent(event);
      Invalidate();
      return;
    case EventMouseMove:
      if (inHit) {
        // A drag with the left button held does not light up the rows it passes over.
        if (!(event.wKeyState & UIKEY_LBUTTON)) m_uRowState |= UISTATE_HOT;
        if (Inside(m_rcArrow, pt)) m_uArrowState |= UISTATE_HOT;
        else m_uArrowState &= ~UISTATE_HOT;
        if (Inside(m_rcCheck, pt)) m_uCheckState |= UISTATE_HOT;
        else m_uCheckState &= ~UISTATE_HOT;
      } else {
        if (Inside(m_rcSecond, pt)) m_uSecondState |= UISTATE_HOT;
        else m_uSecondState &= ~UISTATE_HOT;
        m_uRowState &= ~UISTATE_HOT;
        m_uArrowState &= ~UISTATE_HOT;
        m_uCheckState &= ~UISTATE_HOT;
      }
      Invalidate();
      return;
    case EventButtonDown:
      if (inHit) {
        // The captured bit records that the press began on this row; EventButtonUp looks for it,
        // so a release that began elsewhere does not toggle anything.
        m_uRowState |= kPressed;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemSelect);
        Select(true, true);
        Invalidate();
        if (m_pTree != nullptr) m_pTree->DoEvent(event);
      } else if (Inside(m_rcSecond, pt)) {
        m_uSecondState |= kPressed;
      }
      return;
    case EventButtonUp: {
      // Both capture bits are read before they are cleared, since the choice below depends on
      // where the press began. The release point then decides the action: for a press on the row,
      // the arrow toggles expansion and the check box toggles the mark.
      const bool second = (m_uSecondState & UISTATE_CAPTURED) != 0;
      const bool row = (m_uRowState & UISTATE_CAPTURED) != 0;
      m_uRowState &= ~kPressed;
      m_uSecondState &= ~kPressed;
      // The link beside the text works on an entry that cannot be selected too (the
      // "refresh" of a heading).
      if (second) {
        if (Inside(m_rcSecond, pt) && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemArrow);
      } else if (row && IsEnabled()) {
        if (Inside(m_rcArrow, pt)) Expand(!m_bExpanded);
        else if (Inside(m_rcCheck, pt) && m_pTree != nullptr) m_pTree->SetItemCheck(this, !m_bChecked);
      }
      if (second || row) Invalidate();
      return;
    }
    case EventDoubleClick:
      if (IsEnabled() && inHit) Expand(!m_bExpanded);
      return;
    case EventMouseEnter:
      if (inHit) {
        m_uRowState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case EventMouseLeave:
      m_uRowState &= ~UISTATE_HOT;
      m_uArrowState &= ~UISTATE_HOT;
      m_uSecondState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case EventContextMenu:
      if (inHit && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemMenu);
      return;
    case EventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, Inside(m_rcSecond, pt) ? IDC_HAND : IDC_ARROW));
      return;
    default: break;
  }
  CUIContainer::DoEvent(event);
}

HWND CUITreeElement::GetEditWindow() const { return uictl::LiveWindow(m_pEdit); }

void CUITreeElement::BeginEdit() {
  // A non-null m_pEdit means that an edit window is open, so a second call does nothing until
  // OnEditClosed has reset the pointer.
  if (!IsEnabled() || m_pEdit != nullptr) return;
  LayoutRow();
  uictl::OpenEditWindow(m_pEdit, this);
}

void CUITreeElement::OnEditLostFocus() { Invalidate(); }

void CUITreeElement::OnEditClosed(bool, bool) {
  m_pEdit = nullptr;  // the window deletes itself after this call
  Invalidate();
}

void CUITreeElement::SetText(LPCWSTR text, bool, bool) {
  // Null is stored as empty text. The text rectangle keeps its old width until the next LayoutRow,
  // which the repaint brings.
  m_sText = text != nullptr ? text : L"";
  Invalidate();
}

// ---- tree ----

CUITree::CUITree() {
  m_iChildPadding = 1;
  m_bScrollBarEnabled = true;
}

CUITree::~CUITree() { KillTimer(kSearchTimer); }

LPVOID CUITree::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"TreeOwner") == 0) return static_cast<IUITreeOwner*>(this);
  return CUIContainer::GetInterface(name);
}

// Runs the layout again in the current rectangle. Row positions are computed from the scroll
// position, the item heights and the expansion state, so a change to one of these needs this call
// before rows can be hit or painted in the right place.
void CUITree::Relayout() { SetPos(m_rcItem); }

// Builds a wheel event and sends it through DoEvent, which ignores it when the point lies outside
// the tree. The line size is stored in the control, so later wheel events use it too.
void CUITree::ScrollByWheel(WPARAM wheelWParam, LPARAM lParam, POINT at, int lineSize) {
  SetScrollLineSize(lineSize);
  TEventUI wheel;
  wheel.Type = EventScrollWheel;
  wheel.pSender = this;
  wheel.wParam = GET_WHEEL_DELTA_WPARAM(wheelWParam) < 0 ? 1 : 0;  // 1 scrolls down
  wheel.lParam = lParam;
  wheel.ptMouse = at;
  wheel.dwTimestamp = GetTickCount();
  DoEvent(wheel);
}

void CUITree::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  int right = rc.right;
  if (m_pScrollBar != nullptr && m_pScrollBar->IsVisible()) right -= m_pScrollBar->GetPartSize().cx;
  const RECT& pad = m_style.itemPadding;
  // Scrolling is a shift of the starting position: with a scroll position of 50, the first item
  // begins 50 pixels higher.
  int y = rc.top + pad.top - m_nScrollPos;
  int total = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible()) continue;
    const int h = c->EstimateSize(SIZE{right - rc.left, 0}).cy;
    c->SetPos(RECT{rc.left + pad.left, y, right - pad.right, y + h});
    y += h + m_style.rowGap;
    total += h + m_style.rowGap;
  }
  ProcessScrollBar(RECT{rc.left, rc.top, right, rc.bottom}, total, m_style.itemHeight);
}

// Returns null and adds nothing if the control is not a tree item. The owner and height are set
// before the item joins its parent, because layout reads both.
CUITreeElement* CUITree::AddItem(CUIControl* control, CUITreeElement* parent, int rowHeight) {
  CUITreeElement* item = AsItem(control);
  if (item == nullptr) return nullptr;
  item->SetOwner(this);
  item->SetRowHeight(rowHeight);
  if (parent != nullptr) parent->Add(item);
  else Add(item);
  Relayout();
  return item;
}

CUITreeElement* CUITree::AddTextItem(LPCWSTR text, CUITreeElement* parent, int rowHeight) {
  auto* item = new CUITreeElement();
  item->SetText(text);
  return AddItem(item, parent, rowHeight);
}

CUITreeElement* CUITree::InsertItemBefore(CUIControl* control, CUITreeElement* parent, CUITreeElement* reference,
                                          int rowHeight) {
  CUITreeElement* item = AsItem(control);
  if (item == nullptr) return nullptr;
  item->SetOwner(this);
  item->SetRowHeight(rowHeight);
  CUIContainer* into = parent != nullptr ? static_cast<CUIContainer*>(parent) : this;
  // -1 means append. Without a reference the item goes to the front, or is appended to an empty
  // container; a reference that is not a direct child of the container also leads to appending.
  int at = -1;
  if (reference == nullptr) {
    if (into->GetCount() > 0) at = 0;
  } else {
    for (int i = 0; i < into->GetCount(); ++i)
      if (into->GetItemAt(i) == reference) at = i;
  }
  if (at >= 0) into->AddAt(at, item);
  else into->Add(item);
  Relayout();
  return item;
}

// Clears the cached pointers that refer to the removed control or to something below it. It climbs
// the parent links from each cached item, so it must run while those links are intact, that is,
// before the removal.
void CUITree::Forget(CUIControl* removed) {
  auto within = [removed](CUITreeElement* item) {
    for (CUIControl* c = item; c != nullptr; c = c->GetParent())
      if (c == removed) return true;
    return false;
  };
  if (m_pSelected != nullptr && within(m_pSelected)) m_pSelected = nullptr;
  if (m_pHot != nullptr && within(m_pHot)) m_pHot = nullptr;
  if (m_pFirst != nullptr && within(m_pFirst)) m_pFirst = nullptr;
}

bool CUITree::RemoveItem(CUITreeElement* item) {
  if (item == nullptr) return false;
  // Needed here because an item's parent may be another item, whose Remove knows nothing of the
  // pointers cached in the tree.
  Forget(item);
  auto* parent = dynamic_cast<CUIContainer*>(item->GetParent());
  const bool removed = parent != nullptr && parent->Remove(item);
  Relayout();
  return removed;
}

bool CUITree::Remove(CUIControl* control) {
  Forget(control);
  return CUIContainer::Remove(control);
}

void CUITree::RemoveAll() {
  m_pSelected = m_pHot = m_pFirst = nullptr;
  CUIContainer::RemoveAll();
  Relayout();
}

// Scrolls just far enough to show the item. In a tree from 100 to 400, a row from 410 to 433 adds
// 33 to the scroll position and ends at 400. The top edge is tested first, so an item that sticks
// out at both ends is aligned at its top. Positions come from the last layout.
void CUITree::EnsureVisible(CUITreeElement* item, bool wholeItem) {
  if (item == nullptr) return;
  const RECT r = wholeItem ? item->GetPos() : item->GetRowRect();
  if (r.top < m_rcItem.top) SetScrollPos(GetScrollPos() - (m_rcItem.top - r.top));
  else if (r.bottom > m_rcItem.bottom) SetScrollPos(GetScrollPos() + (r.bottom - m_rcItem.bottom));
  Relayout();
}

CUITreeElement* CUITree::GetFirstChild(CUIControl* item) const {
  if (item == nullptr || item == this) return m_items.GetSize() > 0 ? AsItem(m_items.GetAt(0)) : nullptr;
  auto* c = dynamic_cast<CUIContainer*>(item);
  return c != nullptr && c->GetCount() > 0 ? AsItem(c->GetItemAt(0)) : nullptr;
}

CUITreeElement* CUITree::GetLastChild(CUIControl* item) const {
  if (item == nullptr || item == this) return GetFirstItem();
  auto* c = dynamic_cast<CUIContainer*>(item);
  return c != nullptr && c->GetCount() > 0 ? AsItem(c->GetItemAt(c->GetCount() - 1)) : nullptr;
}

CUITreeElement* CUITree::GetParentItem(CUITreeElement* item) const {
  return item != nullptr ? item->ParentItem() : nullptr;
}

CUITreeElement* CUITree::GetNextSibling(CUITreeElement* item, bool forward) const {
  if (item == nullptr) return nullptr;
  auto* parent = dynamic_cast<CUIContainer*>(item->GetParent());
  if (parent == nullptr) return nullptr;
  for (int i = 0; i < parent->GetCount(); ++i) {
    if (parent->GetItemAt(i) != item) continue;
    const int j = forward ? i + 1 : i - 1;
    return j >= 0 && j < parent->GetCount() ? AsItem(parent->GetItemAt(j)) : nullptr;
  }
  return nullptr;
}

CUITreeElement* CUITree::GetFirstItem() const { return m_pFirst != nullptr ? m_pFirst : GetFirstChild(nullptr); }

// Accepts direct children of the tree alone. The item then serves as the starting point returned
// by GetFirstItem, which type-ahead search uses too; the display order does not change.
bool CUITree::SetFirstItem(CUITreeElement* item) {
  if (item == nullptr || item->GetParent() != this) return false;
  m_pFirst = item;
  return true;
}

// Walks the visible, open part of the tree with a stack instead of recursion. An item without its
// own row has an empty rectangle and cannot match, but its children are still searched. The call
// also changes the hot item: makeHot sets it to the result, and without makeHot it is cleared.
CUITreeElement* CUITree::HitTest(POINT pt, bool makeHot) {
  CUITreeElement* found = nullptr;
  std::vector<CUIControl*> todo;
  for (int i = 0; i < m_items.GetSize(); ++i) todo.push_back(m_items.GetAt(i));
  while (!todo.empty() && found == nullptr) {
    CUITreeElement* item = AsItem(todo.back());
    todo.pop_back();
    if (item == nullptr || !item->IsVisible()) continue;
    const RECT row = item->GetRowRect();
    if (Inside(row, pt)) found = item;
    if (item->IsExpanded())
      for (int i = 0; i < item->GetCount(); ++i) todo.push_back(item->GetItemAt(i));
  }
  if (makeHot) SetHotItem(found);
  else SetHotItem(nullptr);
  return found;
}

void CUITree::SelectItem(CUITreeElement* item, bool notify) {
  // Ends the recursion when Select calls back for an item that is already current, and keeps a
  // repeated selection from sending another notification.
  if (item == m_pSelected && item != nullptr && item->IsSelected()) return;
  CUITreeElement* old = m_pSelected;
  // Stored before the Select calls below, so the nested SelectItem call finds the new item in
  // place. The old item is cleared without a notification, and one change is reported once.
  m_pSelected = item;
  if (old != nullptr && old != item) old->Select(false, false);
  if (item == nullptr) return;
  if (!item->IsSelected()) item->Select(true, false);
  item->SetFocus();
  if (notify && m_pManager != nullptr) m_pManager->SendNotify(this, NotifySelectionChanged);
}

void CUITree::SetHotItem(CUITreeElement* item) {
  if (item == m_pHot) return;
  CUITreeElement* old = m_pHot;
  // As in SelectItem, the pointer is set first: SetHot calls back here and returns at once because
  // the item is already the hot one.
  m_pHot = item;
  if (old != nullptr) old->SetHot(false);
  if (item != nullptr && !item->IsHot()) item->SetHot(true);
}

// Accepts every request and just renews the layout. A derived tree can return false, and Expand
// then restores the item's earlier state.
bool CUITree::ExpandItem(CUITreeElement*, bool) {
  Relayout();
  Invalidate();
  return true;
}

void CUITree::SetItemCheck(CUITreeElement* item, bool checked) {
  if (item == nullptr) return;
  item->SetCheck(checked);
  // Each ancestor is checked while any of its children is.
  CUITreeElement* child = item;
  for (CUITreeElement* parent = item->ParentItem(); parent != nullptr; parent = parent->ParentItem()) {
    // The child was updated in the previous round, so the result travels upward step by step. If
    // one of three checked children is cleared, the other two keep the parent checked; it is
    // cleared with the last of them.
    bool any = child->GetCheck();
    for (int i = 0; i < parent->GetCount() && !any; ++i) {
      CUITreeElement* sibling = AsItem(parent->GetItemAt(i));
      any = sibling != nullptr && sibling->GetCheck();
    }
    parent->SetCheck(any);
    child = parent;
  }
  std::vector<CUITreeElement*> todo{item};
  while (!todo.empty()) {
    CUITreeElement* cur = todo.back();
    todo.pop_back();
    for (int i = 0; i < cur->GetCount(); ++i) {
      if (CUITreeElement* c = AsItem(cur->GetItemAt(i))) {
        // A disabled descendant keeps its own mark, but it is still pushed, so enabled items below
        // it take the new value.
        c->SetCheck(checked);
        todo.push_back(c);
      }
    }
  }
}

void CUITree::RunSearch() {
  // One pause in typing leads to one search. The typed text stays in m_sSearch afterwards and is
  // replaced or extended by the next key.
  KillTimer(kSearchTimer);
  if (m_sSearch.empty()) return;
  // Display order from the selected item (or the first one), once round.
  auto next = [this](CUITreeElement* item) -> CUITreeElement* {
    // Goes to the first child of an open item, otherwise to the next sibling of the item or of its
    // nearest ancestor that has one. Children of collapsed items are passed over.
    if (item->IsExpanded() && item->GetCount() > 0) return AsItem(item->GetItemAt(0));
    for (CUITreeElement* cur = item; cur != nullptr; cur = cur->ParentItem()) {
      if (CUITreeElement* sib = GetNextSibling(cur, true)) return sib;
    }
    return nullptr;
  };
  // The selected item is tested first, so a selection that already matches the typed text stays
  // where it is.
  CUITreeElement* start = m_pSelected != nullptr ? m_pSelected : GetFirstItem();
  CUITreeElement* cur = start;
  bool wrapped = false;
  while (cur != nullptr) {
    if (StartsWithNoCase(cur->GetText(), m_sSearch)) {
      cur->Select(true, true);
      // Returns at once if the Select call above has already made this item current.
      SelectItem(cur, true);
      EnsureVisible(cur, false);
      return;
    }
    cur = next(cur);
    // The first time the end is reached, the search resumes at the first item. It ends on
    // returning to the start, or on reaching the end a second time.
    if (cur == nullptr && !wrapped) {
      wrapped = true;
      cur = GetFirstItem();
    }
    if (cur == start) return;
  }
}

void CUITree::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventMouseLeave:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseLeave);
      return;
    case EventMouseEnter:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseEnter);
      return;
    case EventDoubleClick:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDoubleClick);
      return;
    case EventContextMenu:
      m_bFocused = true;
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyContextMenu);
      return;
    case EventScrollWheel:
      if (Inside(m_rcItem, event.ptMouse)) {
        SetScrollPos(GetScrollPos() + (event.wParam == 1 ? 1 : -1) * GetScrollLineSize());
        Relayout();
      }
      return;
    case EventChar:
      if (m_bTypeAhead) {
        // Keys at most 200 ms apart form one prefix, and each key restarts the timer. With "a" at
        // 1000 and "b" at 1150 the search for "ab" is due at 1350; a "c" at 1400 comes 250 ms
        // after "b" and begins a new prefix.
        if (!m_sSearch.empty() && event.dwTimestamp - m_dwLastKey < 201) m_sSearch += event.chKey;
        else m_sSearch.assign(1, event.chKey);
        m_dwLastKey = event.dwTimestamp;
        KillTimer(kSearchTimer);
        SetTimer(kSearchTimer, 200);
        return;
      }
      break;
    case EventTimer:
      if (event.wParam == kSearchTimer) {
        RunSearch();
        return;
      }
      break;
    default: break;
  }
  CUIContainer::DoEvent(event);
  // The base class handles the scroll bar event first, then the rows are placed again from the
  // resulting scroll position.
  if (event.Type == EventVScroll) Relayout();
}

void CUITree::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  if (m_crBk != UI_NO_COLOR) CUIRender::DrawColor(dc, m_pManager, m_rcItem, m_crBk);
  CUIContainer::DoPaint(dc, paint);
}

void CUITree::SetExpandedImage(const TUIImageInfo& image) {
  m_style.expandedImage = image;
  Invalidate();
}
void CUITree::SetCollapsedImage(const TUIImageInfo& image) {
  m_style.collapsedImage = image;
  Invalidate();
}
void CUITree::SetCheckBoxImage(const TUIImageInfo& image) {
  m_style.checkBoxImage = image;
  Invalidate();
}
void CUITree::SetItemStatusImage(const TUIImageInfo& image) {
  m_style.itemBkImage = image;
  Invalidate();
}
void CUITree::SetBkImage(const TUIImageInfo& image) {
  m_style.bkImage = image;
  Invalidate();
}
void CUITree::SetItemHeight(int height) {
  // Changes row heights and with them the position of every following row, so a repaint alone
  // would not be enough.
  m_style.itemHeight = height;
  Relayout();
  Invalidate();
}
void CUITree::SetIndent(int indent) {
  // A repaint is enough here, because DrawItem lays out the parts of each row again and reads the
  // indent then.
  m_style.indent = indent;
  Invalidate();
}
void CUITree::SetItemPadding(int left, int top, int right, int bottom) {
  m_style.itemPadding = RECT{left, top, right, bottom};
  Invalidate();
}
void CUITree::SetShowCheckBox(bool show) {
  m_style.showCheckBox = show;
  Invalidate();
}
void CUITree::SetAlwaysFocused(bool always) {
  if (m_bAlwaysFocused == always) return;
  m_bAlwaysFocused = always;
  Invalidate();
}
void CUITree::SetItemTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                const TUIFontInfo& disabled) {
  uictl::SetFourStyles(m_style.itemStyles, normal, hot, pushed, disabled);
  Invalidate();
}
void CUITree::SetSecondTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                  const TUIFontInfo& disabled) {
  uictl::SetFourStyles(m_style.secondStyles, normal, hot, pushed, disabled);
  Invalidate();
}

// ---- timeline ----

bool CUITreeTimeline::ExpandItem(CUITreeElement* item, bool expand) {
  // Folds the previously opened item before the new one is recorded. If that item refuses to fold,
  // this returns false and Expand undoes the new item's flag.
  if (expand) {
    if (m_pExpanded != nullptr && m_pExpanded != item) {
      CUITreeElement* old = m_pExpanded;
      // Cleared first, because Expand(false) comes back into this method for the old item; the
      // collapse branch then finds nothing to reset and goes straight to the layout.
      m_pExpanded = nullptr;
      if (!old->Expand(false)) return false;
    }
    m_pExpanded = item;
  } else if (m_pExpanded == item) {
    m_pExpanded = nullptr;
  }
  return CUITree::ExpandItem(item, expand);
}
