/*
 * Paints the rows of a multi-column list and the list itself, and turns mouse input on a row into
 * notifications. A row composes its pictures into an off-screen bitmap and reuses it while a key
 * built from its state, column widths and images stays equal; texts are drawn afresh over it. That
 * drawing also records where the check box and icons landed, and painting turns this into the
 * rectangles that mouse handling tests, so hit tests follow the last paint. The list paints the
 * rows in view and frees the bitmaps of rows that have left it.
 */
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

// A COLORREF keeps red in its lowest byte, so 255 is 0x0000FF: full red, no green or blue.
constexpr COLORREF kWholeGroupText = 255;  // red in the Windows colour format
constexpr int kTreeWidth = 16;
constexpr int kTextInset = 5;

}  // namespace

// Also turns the check box display on, whichever value is passed. It neither repaints nor
// notifies; the click handler does both itself.
void CUIDuplicateListItem::SetChecked(bool checked) {
  m_bShowCheckBox = true;
  m_bChecked = checked;
}

CUIDuplicateListItem::~CUIDuplicateListItem() = default;

void CUIDuplicateListItem::DropRowCache() { m_cache.reset(); }

// The bitmap is in row coordinates, so a pure move keeps it: scrolling by 90 pixels shifts top and
// bottom alike and leaves the height unchanged. A new width or height drops it.
void CUIDuplicateListItem::SetPos(RECT rc) {
  if (rc.right - rc.left != m_rcItem.right - m_rcItem.left || rc.bottom - rc.top != m_rcItem.bottom - m_rcItem.top)
    DropRowCache();
  CUIListTextElement::SetPos(rc);
}

// Gathers what the cached bitmap depends on; anything new that DrawPictures reads must be added
// here, or rows keep showing a stale picture. Texts are left out because they are not in the
// bitmap. Needs a non-null m_pList, which DrawItem checks first.
CUIDuplicateListItem::PictureKey CUIDuplicateListItem::MakePictureKey(UINT rowState, UINT checkState) const {
  PictureKey key;
  key.flags = m_flags;
  key.rowFrame = GetStateIndex(rowState);
  key.checkFrame = GetCheckBoxStateIndex(checkState);
  key.enabled = IsEnabled();
  key.width = m_rcItem.right - m_rcItem.left;
  key.height = m_rcItem.bottom - m_rcItem.top;
  const int columns = m_pList->GetColumnCount();
  // A single column takes the whole row width instead of its own column width, matching the cells
  // DrawItem builds.
  for (int c = 0; c < 3 && c < columns; ++c) key.columns[c] = columns == 1 ? key.width : m_pList->GetColumnWidth(c);
  int i = 0;
  // Image pointers are compared, not pixels: four named list images fill slots 0 to 3 and the
  // three column images slots 4 to 6.
  for (const wchar_t* name : {L"item_bg", L"item_status", L"checkbox", L"separator"}) {
    const TUIImageInfo* image = m_pList->GetListImage(name);
    key.images[i++] = image != nullptr ? image->pImage : nullptr;
  }
  for (int c = 0; c < 3; ++c) key.images[i++] = GetColumnImage(c).pImage;
  return key;
}

// The pictures at the row's size, in row coordinates; the check box and the icon columns
// drawn are noted for the hit tests and the texts.
void CUIDuplicateListItem::DrawPictures(const PictureKey& key) {
  const int width = key.width, height = key.height;
  if (!m_cache || static_cast<int>(m_cache->GetWidth()) != width || static_cast<int>(m_cache->GetHeight()) != height)
    m_cache = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(m_cache.get());
  // A bitmap of unchanged size is reused, so the old picture must be wiped to transparent before
  // blending over it.
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  const RECT row{0, 0, width, height};

  if (const TUIImageInfo* shade = m_pList->GetListImage(L"item_bg"); Valid(shade))
    CUIRender::DrawImageFrame(g, row, *shade, FrameOrFirst(*shade, (key.flags & kDupShaded) ? 1 : 0), UIDRAW_STRETCH);
  if (const TUIImageInfo* status = m_pList->GetListImage(L"item_status"); Valid(status) && key.rowFrame > 0) {
    // Frame 0 draws no status background. For other frames the list supplies an image already made
    // for this row size, hence frame 0 of it, centred.
    if (const TUIImageInfo* bg =
            m_pList->GetCachedStateImage(L"item_status", FrameOrFirst(*status, key.rowFrame), width, height);
        Valid(bg))
      CUIRender::DrawImageFrame(g, row, *bg, 0, UIDRAW_CENTER);
  }
  const int checkWidth = m_pList->GetColumnCount() > 0 ? key.columns[0] : m_pList->GetItemLeftMargin();
  // Emptied first, so that when no box gets drawn the hit rectangle stays empty and a click cannot
  // toggle the row.
  m_cacheCheck = RECT{0, 0, 0, 0};
  if (const TUIImageInfo* box = m_pList->GetListImage(L"checkbox"); Valid(box)) {
    const RECT area{0, 0, checkWidth, height};
    if (CUIRender::DrawImageFrame(g, area, *box, FrameOrFirst(*box, key.checkFrame), UIDRAW_CENTER)) m_cacheCheck = area;
  }

  m_iconColumns.clear();
  const int columns = m_pList->GetColumnCount();
  // Left edges of columns 1 and 2. With widths 30 and 200 they are 30 and 230.
  const int left1 = columns > 1 ? key.columns[0] : 0, left2 = columns > 2 ? key.columns[0] + key.columns[1] : 0;
  bool treeDrawn = false;
  const TUIImageInfo tree = GetColumnImage(0);
  if (columns > 1 && tree.pImage != nullptr) {
    const RECT area{left1, (height - 30) / 2, left1 + kTreeWidth, (height - 30) / 2 + 30};
    treeDrawn = CUIRender::DrawImageFrame(g, area, tree, FrameOrFirst(tree, TreeFrame(key.flags)), UIDRAW_STRETCH);
    // Entry 0 stands for the tree image, although it is drawn at the left of column 1; entries 1
    // and 2 are the icons in their own columns.
    if (treeDrawn) m_iconColumns.insert(0);
  }
  for (int c = 1; c <= 2 && c < columns; ++c) {
    const TUIImageInfo icon = GetColumnImage(c);
    if (icon.pImage == nullptr) continue;
    // With column 1 starting at 30 and a tree drawn, its icon spans 30 + 5 + 16 = 51 to 67;
    // without the tree it spans 35 to 51.
    const int left = (c == 1 ? left1 : left2) + kTextInset + (c == 1 && treeDrawn ? kTreeWidth : 0);
    const RECT area{left, (height - 16) / 2, left + 16, (height - 16) / 2 + 16};
    if (CUIRender::DrawImageFrame(g, area, icon, 0, UIDRAW_STRETCH)) m_iconColumns.insert(c);
  }
  // Tests the row's flags, not m_bChecked, so toggling the check box does not by itself add this
  // line. It is one pixel high at mid-row and runs from after the tree to the row's right edge.
  if ((key.flags & kDupChecked) && columns > 1) {
    if (const TUIImageInfo* line = m_pList->GetListImage(L"separator"); Valid(line)) {
      const int left = left1 + kTextInset + (treeDrawn ? kTreeWidth : 0);
      const RECT area{left, height / 2, width, height / 2 + 1};
      CUIRender::DrawImageFrame(g, area, *line, FrameOrFirst(*line, (key.flags & kDupWholeGroup) ? 1 : 0), UIDRAW_TILE);
    }
  }
  m_cacheKey = key;
  ++m_pictureDraws;
}

void CUIDuplicateListItem::DrawItem(HDC dc, const RECT&) {
  if (m_pList == nullptr) return;
  const RECT row = m_rcItem;
  const int width = row.right - row.left, height = row.bottom - row.top;
  if (width <= 0 || height <= 0) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_pList->GetListRect(), clip, RGN_AND);
  UINT state = m_uRowState | UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  UINT checkState = m_uCheckState | UISTATE_FOCUSED;
  if (m_bChecked) checkState |= UISTATE_CHECKED;

  const PictureKey key = MakePictureKey(state, checkState);
  // The null test matters because DropRowCache leaves m_cacheKey as it was, so an equal key alone
  // does not prove there is a bitmap. DrawPictures must run before the code below, which reads
  // m_cacheCheck and m_iconColumns.
  if (!m_cache || !(key == m_cacheKey)) DrawPictures(key);
  {
    // The inner scope ends the Graphics object before the texts are drawn on the same device
    // context.
    Gdiplus::Graphics g(dc);
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    g.DrawImage(m_cache.get(), Gdiplus::Rect(row.left, row.top, width, height), 0, 0, width, height, Gdiplus::UnitPixel);
  }
  // Shifts the box from row to list coordinates: for a row at (10, 200), a box area of 0 to 30 by
  // 0 to 40 becomes 10 to 40 by 200 to 240.
  m_checkRect = ::IsRectEmpty(&m_cacheCheck) ? RECT{0, 0, 0, 0}
                                             : RECT{row.left + m_cacheCheck.left, row.top + m_cacheCheck.top,
                                                    row.left + m_cacheCheck.right, row.top + m_cacheCheck.bottom};

  // Column edges, and the texts, drawn on every paint.
  const int columns = m_pList->GetColumnCount();
  std::vector<RECT> cells;
  int x = row.left;
  for (int c = 0; c < columns; ++c) {
    const int w = columns == 1 ? width : m_pList->GetColumnWidth(c);
    cells.push_back(RECT{x, row.top + 1, x + w, row.bottom - 1});
    x += w;
  }
  const bool treeDrawn = m_iconColumns.count(0) != 0;
  const TUIFontInfo* base = m_pList->GetItemTextStyle(state);
  // With fewer than three columns the cell is empty, and PtInRect on an empty rectangle fails, so
  // hover and activation never trigger.
  m_folderCell = cells.size() > 2 ? cells[2] : RECT{0, 0, 0, 0};
  for (int c = 0; c < columns; ++c) {
    const CStdString text = GetText(c);
    if (text.IsEmpty() || base == nullptr) continue;
    RECT area = cells[c];
    area.left += kTextInset;
    if (c == 1 && treeDrawn) area.left += kTreeWidth;
    // Together with the tree shift this starts the text where the icon ends: 30 + 5 + 16 + 16 =
    // 67. Entry 0 is skipped since the tree does not sit in column 0.
    if (m_iconColumns.count(c) && c != 0) area.left += 16;
    area.right -= kTextInset;
    TUIFontInfo style = *base;
    if (c == 2 && m_folderHot && treeDrawn) style.bUnderline = true;
    if (m_flags & kDupWholeGroup) style.crText = kWholeGroupText;
    // DT_NOPREFIX keeps an ampersand in the text visible instead of underlining the next letter.
    // Columns from 3 on are right-aligned.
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
    // An enabled row swallows the double click, so the base class does not see it.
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
      // Repaints on a change of hover state, not on every move. The underline belongs to the text,
      // so the cached bitmap stays valid.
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
      // A release counts only after a press that began on this row. The check box is tested before
      // the folder cell, and either hit returns without reaching the base class.
      if (m_pressed && IsEnabled()) {
        m_pressed = false;
        if (inside && ::PtInRect(&m_checkRect, event.ptMouse)) {
          // The state changes before the notification goes out, so a handler reading the row sees
          // the new value.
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
  // The range is half-open and comes from the item area, not from the paint rectangle, so a small
  // partial repaint does not make visible rows lose their bitmaps.
  const auto [first, end] = ItemsInView(ItemArea());
  for (int i = first; i < end && i < m_items.GetSize(); ++i) {
    CUIControl* child = static_cast<CUIControl*>(m_items.GetAt(i));
    if (child != header) paintChild(child);
  }
  // The rows the last paint showed and this one does not let go of their pictures.
  for (int i = m_paintedFirst; i < m_paintedEnd && i < m_items.GetSize(); ++i) {
    if (i >= first && i < end) continue;
    CUIControl* child = static_cast<CUIControl*>(m_items.GetAt(i));
    // The class name is checked before the cast because the list may hold other kinds of control.
    if (child != nullptr && child != header && child->GetClass() == CStdString(L"DuplicateElementUI"))
      static_cast<CUIDuplicateListItem*>(child)->DropRowCache();
  }
  m_paintedFirst = first;
  m_paintedEnd = end;
  if (m_pScrollBar != nullptr) m_pScrollBar->DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

void CUIDuplicateList::DoEvent(TEventUI& event) {
  // A wParam of 0 scrolls back and 1 scrolls forward by three item heights, so 90 pixels for items
  // 30 high. Other values go to the base class.
  if (event.Type == EventScrollWheel && (event.wParam == 0 || event.wParam == 1)) {
    if (CUIListHeader* header = GetHeader()) header->SetAutofix(false);
    const int step = 3 * GetItemHeight();
    SetScrollPos(m_nScrollPos + (event.wParam == 0 ? -step : step));
    return;
  }
  CUIList::DoEvent(event);
}

void CUIDuplicateList::Register() {
  // The static initialiser runs once, so repeated calls do not register the names again. The
  // factory returns null when allocation fails, rather than throwing.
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
