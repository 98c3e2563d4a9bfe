#include "albums/left_tree_items.h"

#include <algorithm>

#include "ui/control_registry.h"
#include "ui/edit_ctrl.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace skydesk {

namespace {

bool Inside(const RECT& r, POINT pt) { return ::PtInRect(&r, pt) != FALSE; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Where the arrow of an item with children may go, relative to its text's left edge.
constexpr int kArrowFromText = 41;
constexpr int kArrowToText = 21;
constexpr int kArrowTopInset = 4;
constexpr int kOldStyleArrowSize = 20;
constexpr int kTextGap = 5;

}  // namespace

// ---- the tree ----

void CLeftTree::SetSelectedTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                      const TUIFontInfo& disabled) {
  uictl::SetFourStyles(m_selected, normal, hot, pushed, disabled);
  m_hasSelected = true;
  Invalidate();
}

void RegisterLeftTreeControl() {
  static const bool done = [] {
    for (const char* name : {"CLeftTree", "lefttree"}) {
      ControlRegistry::Register(name, [](const char*) { return static_cast<CUIControl*>(new CLeftTree()); });
      ControlRegistry::RegisterContainer(name);
    }
    return true;
  }();
  (void)done;
}

// ---- album and entry items ----

CLeftTreeBaseElement::CLeftTreeBaseElement() = default;

void CLeftTreeBaseElement::SetImages(const TUIImageInfo& icon, int iconOffset, int extra) {
  m_iconImage = icon;
  m_iconOffset = iconOffset;
  CUITreeElement::SetImages(icon, iconOffset, extra);
}

void CLeftTreeBaseElement::SetOwner(CUIControl* tree) {
  CUITreeElement::SetOwner(tree);
  // Items start open; opening needs the tree, so it happens when the item first gets one.
  if (tree != nullptr && m_openWhenOwned) {
    m_openWhenOwned = false;
    Expand(true);
  }
}

bool CLeftTreeBaseElement::Select(bool select, bool notify) {
  if (m_selectable && !CUITreeElement::Select(select, false)) return false;
  if (select && notify) NotifyActivated();
  return true;
}

void CLeftTreeBaseElement::NotifyActivated() {
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemArrow);
  Invalidate();
}

int CLeftTreeBaseElement::GetStateFlags() {
  int flags = m_state;
  if (!IsEnabled()) flags |= kLeftTreeDisabled;
  IUITreeOwner* tree = GetOwner() != nullptr ? static_cast<IUITreeOwner*>(GetOwner()->GetInterface(L"TreeOwner")) : nullptr;
  if (m_mouseHot || IsHot() || (tree != nullptr && tree->GetHotItem() == this)) flags |= kLeftTreeHot;
  if (IsSelected()) flags |= kLeftTreeSelected;
  return flags;
}

const TUIFontInfo& CLeftTreeBaseElement::PickStyle(const TUIFontInfo* styles, int flags) {
  if ((flags & kLeftTreeDisabled) != 0) return styles[3];
  if ((flags & (kLeftTreeSelected | kLeftTreePressed)) != 0) return styles[2];
  if ((flags & kLeftTreeHot) != 0) return styles[1];
  return styles[0];
}

const TUIFontInfo& CLeftTreeBaseElement::GetTextStyle(int flags, const TUITreeStyle& attributes) {
  return PickStyle(attributes.itemStyles, flags);
}

const TUIFontInfo* CLeftTreeBaseElement::TreeSelectedStyles() const {
  auto* tree = dynamic_cast<CLeftTree*>(const_cast<CLeftTreeBaseElement*>(this)->GetOwner());
  return tree != nullptr ? tree->GetSelectedTextStyles() : nullptr;
}

int CLeftTreeBaseElement::GetImageIndex(int flags) {
  if ((flags & (kLeftTreePressed | kLeftTreeSelected)) != 0) return 2;
  return (flags & kLeftTreeHot) != 0 ? 1 : 0;
}

int CLeftTreeBaseElement::ControlStateIndex() const {
  auto* self = const_cast<CLeftTreeBaseElement*>(this);
  IUITreeOwner* tree =
      self->GetOwner() != nullptr ? static_cast<IUITreeOwner*>(self->GetOwner()->GetInterface(L"TreeOwner")) : nullptr;
  if (self->IsSelected() || (tree != nullptr && tree->GetHotItem() == self)) return 3;
  if (m_mouseHot) return 2;
  return IsEnabled() ? -1 : 7;
}

void CLeftTreeBaseElement::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  switch (event.Type) {
    case EventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, Inside(m_arrow, pt) ? IDC_HAND : IDC_ARROW));
      return;
    case EventButtonDown:
      if (Inside(m_painted, pt) && IsEnabled()) {
        m_state = kLeftTreePressed | kLeftTreeButtonHeld;
        Select(true, false);
        Invalidate();
        if (GetOwner() != nullptr)
          if (auto* tree = static_cast<IUITreeOwner*>(GetOwner()->GetInterface(L"TreeOwner"))) tree->DoEvent(event);
        return;
      }
      break;
    case EventButtonUp:
      if ((m_state & kLeftTreeButtonHeld) != 0) {
        // One click, one notification: on the release inside the content, or the arrow
        // opens or closes the item.
        m_state = 0;
        if (Inside(m_arrow, pt)) Expand(!IsExpanded());
        else if (Inside(m_content, pt) && IsEnabled()) NotifyActivated();
        Invalidate();
        return;
      }
      break;
    case EventKeyDown:
      if (event.chKey == VK_RETURN || event.wParam == VK_RETURN) {
        NotifyActivated();
        return;
      }
      break;
    case EventMouseEnter:
    case EventMouseMove:
      m_mouseHot = Inside(m_painted, pt);
      break;
    case EventMouseLeave:
      m_mouseHot = false;
      break;
    default:
      break;
  }
  CUITreeElement::DoEvent(event);
}

void CLeftTreeBaseElement::DoPaint(HDC dc, const RECT& paint) {
  CUIControl* owner = GetOwner();
  auto* tree = owner != nullptr ? static_cast<IUITreeOwner*>(owner->GetInterface(L"TreeOwner")) : nullptr;
  if (tree == nullptr) return;
  RECT probe;
  if (!::IntersectRect(&probe, &paint, &m_rcItem)) return;
  const TUITreeStyle& style = *tree->GetStyle();
  m_painted = IsShown() ? GetRowRect() : RECT{0, 0, 0, 0};
  const int flags = GetStateFlags();
  if (!IsEmpty(m_painted)) {
    RECT rc = m_painted;
    if (m_iconOffset != 0) rc.left += m_iconOffset;
    int openAncestors = 0;
    for (CUITreeElement* p = ParentItem(); p != nullptr; p = p->ParentItem()) openAncestors += p->IsExpanded() ? 1 : 0;
    rc.left += style.indent * openAncestors;

    const int frame = GetImageIndex(flags);
    {
      const int saved = ::SaveDC(dc);
      ::IntersectClipRect(dc, m_painted.left, m_painted.top, m_painted.right, m_painted.bottom);
      if (frame >= 0) CUIRender::DrawImageFrameDC(dc, m_painted, style.itemBkImage, frame, UIDRAW_STYLEBOX);
      ::RestoreDC(dc, saved);
    }

    m_content = RECT{rc.left, m_painted.top, m_painted.right, m_painted.bottom};
    int frameWidth = 0;
    if (m_iconImage.pImage != nullptr) {
      const int frames = std::max(1, m_iconImage.nFrameCount);
      frameWidth = static_cast<int>(m_iconImage.pImage->GetWidth()) / frames;
      const int iconFrame = frame >= 0 && frame < frames ? frame : 0;
      CUIRender::DrawImageFrameDC(dc, RECT{rc.left, rc.top, rc.left + frameWidth, rc.bottom}, m_iconImage, iconFrame,
                                  UIDRAW_LEFTMIDDLE);
    }
    rc.left += frameWidth + kTextGap;
    rc.right -= kTextGap;
    RECT text = rc;
    CUIRender::DrawStyledText(dc, text, m_sText, GetTextStyle(flags, style),
                              m_textFormat | DT_SINGLELINE | DT_END_ELLIPSIS, false, m_pManager);

    m_arrow = RECT{0, 0, 0, 0};
    if (GetCount() > 0 || HasChildrenFlag()) {
      SetArrowRect(RECT{rc.left - kArrowFromText, m_content.top + kArrowTopInset, rc.left - kArrowToText,
                        m_content.bottom});
      if (!IsEmpty(m_arrow)) {
        const TUIImageInfo& arrow = IsExpanded() ? style.expandedImage : style.collapsedImage;
        // The hot frame when the picture has one (a single-frame arrow stays shown).
        const int arrowFrame = (flags & kLeftTreeHot) != 0 && arrow.nFrameCount > 1 ? 1 : 0;
        CUIRender::DrawImageFrameDC(dc, m_arrow, arrow, arrowFrame, UIDRAW_CENTER);
      }
    }
  }
  if (!IsExpanded()) return;
  for (int i = 0; i < GetCount(); ++i) {
    CUIControl* child = GetItemAt(i);
    const RECT pos = child->GetPos();
    if (child->IsVisible() && ::IntersectRect(&probe, &paint, &pos)) child->DoPaint(dc, paint);
  }
}

// ---- entry points ----

const TUIFontInfo& CLeftTreeTopElement::GetTextStyle(int flags, const TUITreeStyle& attributes) {
  const TUIFontInfo* selected = TreeSelectedStyles();
  return PickStyle(selected != nullptr ? selected : attributes.itemStyles, flags);
}

void CLeftTreeTopElement::DoEvent(TEventUI& event) {
  // A double click neither opens nor closes an entry point.
  if (event.Type == EventDoubleClick) {
    CUIControl::DoEvent(event);
    return;
  }
  CLeftTreeBaseElement::DoEvent(event);
}

// ---- the main window's rows ----

void CLeftTreeOldStyleTopElement::SetArrowRect(const RECT& candidate) {
  m_arrow.left = candidate.left;
  m_arrow.right = std::min(static_cast<int>(candidate.right), static_cast<int>(candidate.left) + kOldStyleArrowSize);
  m_arrow.top = (candidate.top + candidate.bottom - kOldStyleArrowSize) / 2;
  m_arrow.bottom = std::min(static_cast<int>(candidate.bottom), static_cast<int>(m_arrow.top) + kOldStyleArrowSize);
}

int CLeftTreeOldStyleTopElement::GetImageIndex(int) { return ControlStateIndex(); }

int CLeftTreeOldStyleElement::GetImageIndex(int) { return ControlStateIndex(); }

}  // namespace skydesk
