#include "extras/duplicate_list_item.h"

#include "extras/duplicate_rows.h"
#include <new>

#include "ui/control_registry.h"
#include "ui/list_header.h"
#include "ui/list_interfaces.h"
#include "ui/vscrollbar.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace extras {

namespace {

bool Valid(const TUIImageInfo* image) { return image != nullptr && image->pImage != nullptr; }

// A frame index that exists in the strip, else 0.
int FrameOrFirst(const TUIImageInfo& image, int frame) { return frame >= 0 && frame < image.nFrameCount ? frame : 0; }

constexpr COLORREF kWholeGroupText = 255;  // red in the Windows colour format
constexpr int kTreeWidth = 16;
constexpr int kTextInset = 5;

}  // namespace

void CUIDuplicateListItem::SetChecked(bool checked) {
  m_bShowCheckBox = true;
  m_bChecked = checked;
}

void CUIDuplicateListItem::DrawItem(HDC dc, const RECT&) {
  if (m_pList == nullptr) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_pList->GetListRect(), clip, RGN_AND);
  const RECT row = m_rcItem;
  const int width = row.right - row.left, height = row.bottom - row.top;
  UINT state = m_uRowState | UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;

  if (const TUIImageInfo* shade = m_pList->GetListImage(L"item_bg"); Valid(shade))
    CUIRender::DrawImageFrameDC(dc, row, *shade, FrameOrFirst(*shade, (m_flags & kDupShaded) ? 1 : 0), UIDRAW_STRETCH);
  if (const TUIImageInfo* status = m_pList->GetListImage(L"item_status"); Valid(status)) {
    const int f = GetStateIndex(state);
    if (f > 0) {
      if (const TUIImageInfo* bg = m_pList->GetCachedStateImage(L"item_status", FrameOrFirst(*status, f), width, height);
          Valid(bg))
        CUIRender::DrawImageFrameDC(dc, row, *bg, 0, UIDRAW_CENTER);
    }
  }
  const int checkWidth = m_pList->GetColumnCount() > 0 ? m_pList->GetColumnWidth(0) : m_pList->GetItemLeftMargin();
  m_checkRect = RECT{0, 0, 0, 0};
  if (const TUIImageInfo* box = m_pList->GetListImage(L"checkbox"); Valid(box)) {
    UINT checkState = m_uCheckState | UISTATE_FOCUSED;
    if (m_bChecked) checkState |= UISTATE_CHECKED;
    const RECT area{row.left, row.top, row.left + checkWidth, row.bottom};
    if (CUIRender::DrawImageFrameDC(dc, area, *box, FrameOrFirst(*box, GetCheckBoxStateIndex(checkState)), UIDRAW_CENTER))
      m_checkRect = area;
  }

  // Column edges.
  const int columns = m_pList->GetColumnCount();
  std::vector<RECT> cells;
  int x = row.left;
  for (int c = 0; c < columns; ++c) {
    const int w = columns == 1 ? width : m_pList->GetColumnWidth(c);
    cells.push_back(RECT{x, row.top + 1, x + w, row.bottom - 1});
    x += w;
  }
  m_iconColumns.clear();
  bool treeDrawn = false;
  const TUIImageInfo tree = GetColumnImage(0);
  if (cells.size() > 1 && tree.pImage != nullptr) {
    const RECT area{cells[1].left, row.top + (height - 30) / 2, cells[1].left + kTreeWidth, row.top + (height - 30) / 2 + 30};
    treeDrawn = CUIRender::DrawImageFrameDC(dc, area, tree, FrameOrFirst(tree, TreeFrame(m_flags)), UIDRAW_STRETCH);
    if (treeDrawn) m_iconColumns.insert(0);
  }
  for (int c = 1; c <= 2 && c < columns; ++c) {
    const TUIImageInfo icon = GetColumnImage(c);
    if (icon.pImage == nullptr) continue;
    const int left = cells[c].left + kTextInset + (c == 1 && treeDrawn ? kTreeWidth : 0);
    const RECT area{left, row.top + (height - 16) / 2, left + 16, row.top + (height - 16) / 2 + 16};
    if (CUIRender::DrawImageFrameDC(dc, area, icon, 0, UIDRAW_STRETCH)) m_iconColumns.insert(c);
  }
  if ((m_flags & kDupChecked) && cells.size() > 1) {
    if (const TUIImageInfo* line = m_pList->GetListImage(L"separator"); Valid(line)) {
      const int left = cells[1].left + kTextInset + (treeDrawn ? kTreeWidth : 0);
      const RECT area{left, row.top + height / 2, row.right, row.top + height / 2 + 1};
      CUIRender::DrawImageFrameDC(dc, area, *line, FrameOrFirst(*line, (m_flags & kDupWholeGroup) ? 1 : 0), UIDRAW_TILE);
    }
  }

  // Texts, drawn on every paint.
  const TUIFontInfo* base = m_pList->GetItemTextStyle(state);
  m_folderCell = cells.size() > 2 ? cells[2] : RECT{0, 0, 0, 0};
  for (int c = 0; c < columns; ++c) {
    const CStdString text = GetText(c);
    if (text.IsEmpty() || base == nullptr) continue;
    RECT area = cells[c];
    area.left += kTextInset;
    if (c == 1 && treeDrawn) area.left += kTreeWidth;
    if (m_iconColumns.count(c) && c != 0) area.left += 16;
    area.right -= kTextInset;
    TUIFontInfo style = *base;
    if (c == 2 && m_folderHot && treeDrawn) style.bUnderline = true;
    if (m_flags & kDupWholeGroup) style.crText = kWholeGroupText;
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | (c >= 3 ? DT_RIGHT : DT_LEFT);
    CUIRender::DrawStyledText(dc, area, text, style, format, false, m_pManager);
  }
  CUIRender::ClearClip(clip);
}

void CUIDuplicateListItem::DoEvent(TEventUI& event) {
  const bool inside = InsideItem(event.ptMouse);
  switch (event.Type) {
    case EventButtonDown:
      if (inside && IsEnabled()) m_pressed = true;
      break;
    case EventContextMenu:
      if (m_pManager != nullptr) {
        m_pManager->SendNotify(this, NotifyContextMenu);
        return;
      }
      break;
    case EventDoubleClick:
      if (IsEnabled()) return;
      break;
    case EventSetCursor:
      if (m_iconColumns.count(2) && ::PtInRect(&m_folderCell, event.ptMouse)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return;
      }
      break;
    case EventMouseMove: {
      const bool hot = inside && IsEnabled() && ::PtInRect(&m_folderCell, event.ptMouse);
      if (hot != m_folderHot) {
        m_folderHot = hot;
        Invalidate();
      }
      break;
    }
    case EventMouseLeave:
      if (m_folderHot) {
        m_folderHot = false;
        Invalidate();
      }
      break;
    case EventButtonUp:
      if (m_pressed && IsEnabled()) {
        m_pressed = false;
        if (inside && ::PtInRect(&m_checkRect, event.ptMouse)) {
          SetChecked(!m_bChecked);
          Invalidate();
          if (m_pManager != nullptr) m_pManager->SendNotify(this, kNotifyRowCheckChanged);
          return;
        }
        if (inside && ::PtInRect(&m_folderCell, event.ptMouse)) {
          if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemActivate);
          return;
        }
      }
      break;
    default:
      break;
  }
  CUIListTextElement::DoEvent(event);
}

void CUIDuplicateList::DoPaint(HDC dc, const RECT& paint) {
  // Until the rows are placed the list paints as the framework's does.
  if (IsLayoutDirty()) return CUIList::DoPaint(dc, paint);
  RECT tmp{0, 0, 0, 0};
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  if (const TUIImageInfo* bg = GetListImage(L"list_bg"); Valid(bg))
    CUIRender::DrawImageFrameDC(dc, m_rcItem, *bg, 0, UIDRAW_STYLEBOX);
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip, RGN_AND);
  auto paintChild = [&](CUIControl* child) {
    if (child == nullptr || !child->IsVisible()) return;
    const RECT pos = child->GetPos();
    if (!::IntersectRect(&tmp, &paint, &pos) || !::IntersectRect(&tmp, &m_rcItem, &pos)) return;
    child->DoPaint(dc, paint);
  };
  CUIControl* header = GetHeader();
  paintChild(header);
  const auto [first, end] = ItemsInView(ItemArea());
  for (int i = first; i < end && i < m_items.GetSize(); ++i) {
    CUIControl* child = static_cast<CUIControl*>(m_items.GetAt(i));
    if (child != header) paintChild(child);
  }
  if (m_pScrollBar != nullptr) m_pScrollBar->DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

void CUIDuplicateList::DoEvent(TEventUI& event) {
  if (event.Type == EventScrollWheel && (event.wParam == 0 || event.wParam == 1)) {
    if (CUIListHeader* header = GetHeader()) header->SetAutofix(false);
    const int step = 3 * GetItemHeight();
    SetScrollPos(m_nScrollPos + (event.wParam == 0 ? -step : step));
    return;
  }
  CUIList::DoEvent(event);
}

void CUIDuplicateList::Register() {
  static const bool registered = [] {
    for (const char* name : {"CUIDuplicateList", "duplicatelist"}) {
      ControlRegistry::Register(name, [](const char*) -> CUIControl* { return new (std::nothrow) CUIDuplicateList(); });
      ControlRegistry::RegisterContainer(name);
    }
    return true;
  }();
  (void)registered;
}

}  // namespace extras
