// CSimpleListCtrl's drawing of one row, the column header and the empty-list text into
// the back buffer, from the skin image slots. Without a row background skin the row
// states show in plain colours, and header cells without an image as a gradient.
#include <algorithm>

#include "lists/inplace_edit.h"
#include "lists/simple_list.h"
#include "ui/render.h"

namespace {

// Row state colours used while no row background skin is set.
COLORREF StateColour(int state) {
  switch (state) {
    case 3: return RGB(204, 232, 255);  // selected and focused or hot; pressed
    case 5: return RGB(217, 217, 217);  // selected
    case 1: return RGB(229, 243, 255);  // focused and hot
    case 2: return RGB(229, 243, 255);  // hot
    case 0: return RGB(240, 247, 255);  // focused
    // RowState never returns 4, and its -1 is filtered out before DrawItem asks for a colour.
    default: return CLR_INVALID;
  }
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A cell's own image as a one-frame skin image, at half opacity for a cut row.
TUIImageInfo AsImage(Gdiplus::Image* image, bool cut) {
  TUIImageInfo info;
  info.pImage = image;
  info.nFrameCount = 1;
  info.nAlpha = cut ? 128 : 255;
  return info;
}

// The right and bottom edges are outside, so a point on the border of two neighbouring rectangles
// belongs to only one of them.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a name
// from turning into an underline.
constexpr UINT kCellText = DT_VCENTER | DT_SINGLELINE | DT_EXTERNALLEADING | DT_NOPREFIX | DT_END_ELLIPSIS;

// A detail cell's DrawText flags: the column's format, where 1 and 2 past the first column
// mean right-aligned and centred as a list column's alignment does.
UINT CellTextFlags(UINT format, int column) {
  // The numbers cannot be passed straight on: for a list column 1 is right and 2 is centred, while
  // DrawText's DT_CENTER is 1 and DT_RIGHT is 2. The first column's format is used as DrawText
  // flags unchanged.
  if (column > 0 && format == 1) return DT_RIGHT | kCellText;
  if (column > 0 && format == 2) return DT_CENTER | DT_NOPREFIX | kCellText;
  return format | kCellText;
}

// No DT_SINGLELINE here, which sends DrawHighlightedText down its several-line path.
// DT_EDITCONTROL keeps a last line that fits only partly from being shown.
constexpr UINT kTileText = DT_CENTER | DT_WORDBREAK | DT_EXTERNALLEADING | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS;

}  // namespace

// Gives the background state, which is both the band number in the row strip and the case in
// StateColour; -1 means no background. Selection is tested before hot, and hot before focus, so a
// selected row under the mouse is 3 and one that is neither hot nor focused is 5.
int CSimpleListCtrl::RowState(const RowInfo* row) const {
  const bool focused = row->index == focusRow;
  if (row->selected) return (focused || row->hot) ? 3 : 5;
  if (row->hot) {
    if (buttonPressed) {
      // A row counting down its repaints blinks: 0 on even counts, 3 on odd ones.
      const int count = const_cast<CSimpleListCtrl*>(this)->GetRefreshCount(row->key);
      return count < 0 ? 3 : (count % 2 == 0 ? 0 : 3);
    }
    return focused ? 1 : 2;
  }
  // Focus alone shows only while this flag is 1; otherwise a focused row looks like any other.
  if (focused && hotFocusFlag == 1) return 0;
  return -1;
}

void CSimpleListCtrl::DrawItem(int position, const RECT& /*dirty*/, bool* noCache) {
  *noCache = false;
  RowInfo* row = TileAt(position);
  if (row == nullptr) return;
  const bool detail = displayMode == 1;
  const RECT rect = RowRect(row);
  if (row == placeholderRow.get()) {
    if (detail || row->cells.empty()) return;
    // The frames are normal, hot and pressed. If the strip lacks the frame, the picture is left
    // out but the text is still drawn.
    const int frame = row->hot ? (buttonPressed ? 2 : 1) : 0;
    const TUIImageInfo& button = skinImages[kSlotUploadButton];
    if (button.pImage && frame < button.nFrameCount)
      CUIRender::DrawImageFrameDC(renderDC, RECT{rect.left, rect.top, rect.right, rect.top + iconHeight}, button, frame,
                                  UIDRAW_CENTER);
    RECT text{rect.left + 4, rect.top + iconHeight, rect.right - 4, rect.bottom};
    DrawTextW(renderDC, row->cells[0]->text.GetString(), row->cells[0]->text.GetLength(), &text, kTileText);
    return;
  }
  // Wipes what the row showed before. A row in state -1 paints no background of its own, so its
  // old highlight would otherwise remain.
  Fill(renderDC, rect, backgroundColor);
  int state = RowState(row);
  CInPlaceEdit* edit = GetInPlaceEdit();
  // The row the edit was opened on, wherever it moved since (the edit itself knows only
  // the index it had then).
  const bool editing = !editKey.IsEmpty() && row->key == editKey && edit->GetSafeHwnd() &&
                       GetParent(edit->GetSafeHwnd()) == m_hWnd;
  // The row being edited looks selected and hot, whatever the mouse and the selection do
  // meanwhile.
  if (editing && IsWindowVisible(edit->GetSafeHwnd())) state = 3;
  // Three outcomes follow: a band from the strip if the state has one, else a plain colour, and
  // for -1 neither.
  auto skin = rowSkinRects.find(state);
  if (state >= 0 && skin != rowSkinRects.end() && rowSkinDC) {
    // In the detail list the background starts a pixel higher, over the row above.
    RECT back = rect;
    if (detail) {
      back.top -= 1;
      // The extra pixel covers the bottom of the row shown above, so that row has to be drawn
      // again. Rows that are not enabled are passed over: for row 7 with 6 and 5 not enabled, row
      // 4 is marked. Row 0 has nothing above it.
      for (int above = row->index - 1; above >= 0; --above) {
        RowInfo* r = rows[static_cast<size_t>(above)];
        if (!r->enabled) continue;
        r->dirty = true;
        break;
      }
      *noCache = true;
    }
    const RECT& src = skin->second;
    StretchRowSkin(renderDC, back.left, back.top, back.right, back.bottom, rowSkinDC, src.left, src.top, src.right,
                   src.bottom);
  } else if (state >= 0) {
    Fill(renderDC, rect, StateColour(state));
  }
  POINT mouse{-1, -1};
  if (m_hWnd) {
    GetCursorPos(&mouse);
    ScreenToClient(m_hWnd, &mouse);
  }
  // A tile shows only its first cell. In the detail list a row may hold fewer cells than there are
  // columns, and the smaller number is used.
  const int count = std::min<int>(detail ? columnCount : 1, static_cast<int>(row->cells.size()));
  int left = rect.left;
  for (int c = 0; c < count; ++c) {
    const ColumnInfo& column = columns[static_cast<size_t>(c)];
    CellInfo* cell = row->cells[static_cast<size_t>(c)].get();
    // Skipped before the left edge moves on, so the next visible column takes the hidden one's
    // place.
    if (!column.visible) continue;
    RECT span = rect;
    if (detail) {
      span.left = left;
      // A single column fills the row; otherwise the cell is cut at the row's right edge. In a row
      // 300 wide with columns of 200 and 150, the second cell runs from 200 to 300.
      span.right = count == 1 ? rect.right : std::min<LONG>(left + column.width, rect.right);
      left = span.right;
    }
    // The cell, icon, badge and text rectangles are written back while drawing, so they describe
    // the row as it was last drawn.
    cell->cellRect = span;
    RECT text{span.left + 2, span.top, span.right - 2, span.bottom};
    UINT flags = CellTextFlags(column.format, c);
    if (c == 0) {
      RECT box = detail ? RECT{span.left + 5, rect.top, span.left + 5 + iconWidth, rect.bottom}
                        : RECT{rect.left, rect.top, rect.right, rect.top + iconHeight + 4};
      // The icon is centred in its box. For a tile 100 wide with a 48-pixel icon the box is 100 by
      // 52, and the icon sits at 26, 2 to 74, 50.
      RECT icon{box.left + (box.right - box.left - iconWidth) / 2, box.top + (box.bottom - box.top - iconHeight) / 2, 0, 0};
      icon.right = icon.left + iconWidth;
      icon.bottom = icon.top + iconHeight;
      cell->iconRect = box;
      if (cell->image != nullptr) {
        const int w = static_cast<int>(cell->image->GetWidth()), h = static_cast<int>(cell->image->GetHeight());
        const TUIImageInfo& frame = skinImages[kSlotIconFrame];
        // A small image gets a frame behind it when either side is under 60 percent of the icon
        // size. At 96 the limit is 57.6, so an image of 50 by 96 is framed.
        if (cell->frameSmallImage && frame.pImage && (iconWidth * 0.6 > w || iconHeight * 0.6 > h))
          CUIRender::DrawImageFrameDC(renderDC, icon, frame, 0, UIDRAW_STRETCH);
        const int mode = iconWidth <= 16 && iconHeight <= 16 ? UIDRAW_SQUARE : UIDRAW_CENTER;
        // The overlay, the badge and the progress bar depend on this succeeding: a picture that
        // cannot be drawn gets none of them.
        if (CUIRender::DrawImageFrameDC(renderDC, icon, AsImage(cell->image, row->cut), 0, mode)) {
          if (cell->overlayImage)
            CUIRender::DrawImageFrameDC(renderDC, icon, AsImage(cell->overlayImage, row->cut), 0, UIDRAW_LEFTBOTTOM);
          if (iconWidth > 16 && (cell->badgeKind == 1 || cell->badgeKind == 2)) {
            const TUIImageInfo& badge = skinImages[cell->badgeKind == 1 ? kSlotCancelBadge : kSlotRemoveBadge];
            if (badge.pImage) {
              // One frame's width, so a strip 96 wide with four frames gives 24. The lower bound
              // of 1 avoids dividing by zero when no frame count is set.
              const int frameWidth = static_cast<int>(badge.pImage->GetWidth()) / std::max(1, badge.nFrameCount);
              // Set before the mouse is tested against it just below, so the hot frame follows the
              // badge's present place and not that of the last draw.
              cell->badgeRect = RECT{box.right - frameWidth, box.top, box.right,
                                     box.top + static_cast<int>(badge.pImage->GetHeight())};
              int frame = 0;
              if (row->hot && Inside(cell->badgeRect, mouse)) frame = buttonPressed ? 2 : 1;
              // This comes after the hot and pressed choice on purpose: a cancel badge that cannot
              // be clicked shows frame 3 even under the mouse. A strip with fewer frames falls
              // back to its last one.
              if (cell->badgeKind == 1 && cell->badgeClickable == 0) frame = 3;
              frame = std::min(frame, badge.nFrameCount - 1);
              CUIRender::DrawImageFrameDC(renderDC, cell->badgeRect, badge, frame, UIDRAW_RIGHTTOP);
            }
            const TUIImageInfo& bar = skinImages[kSlotProgress];
            const int barHeight = bar.pImage ? static_cast<int>(bar.pImage->GetHeight()) : 12;
            const int barWidth = bar.pImage ? static_cast<int>(bar.pImage->GetWidth()) / std::max(1, bar.nFrameCount) : 0;
            if (bar.pImage && barWidth > 0) {
              const int barLeft = icon.left + (iconWidth - barWidth) / 2;
              // The bar ends a fifth of its height above the icon's bottom: a bar 10 high starts
              // 12 above it and leaves a gap of 2.
              const int barTop = icon.bottom - static_cast<int>(1.2 * barHeight);
              CUIRender::DrawImageProgress(renderDC, RECT{barLeft, barTop, barLeft + barWidth, barTop + barHeight}, bar,
                                           std::max(0, row->progress), 100, 0, false);
            }
          }
        }
        // With an image, the stored rectangle shrinks from the whole box to the picture's own
        // size, centred in the box. Without one, it stays the whole box.
        cell->iconRect = RECT{box.left + (box.right - box.left - w) / 2, box.top + (box.bottom - box.top - h) / 2, 0, 0};
        cell->iconRect.right = cell->iconRect.left + w;
        cell->iconRect.bottom = cell->iconRect.top + h;
      }
      if (cell->markImage)
        CUIRender::DrawImageFrameDC(renderDC, icon, AsImage(cell->markImage, row->cut), 0, UIDRAW_RIGHTBOTTOM);
      // The bits are 1 for normal, 2 for hot and 4 for pressed. An overlay with mask 6 thus shows
      // only while the row is hot, pressed or not.
      const int stateBit = !row->hot ? 1 : (buttonPressed ? 4 : 2);
      for (const auto& [id, entry] : cell->overlays) {
        if (entry.stateMask != 7 && (entry.stateMask & stateBit) == 0) continue;
        auto found = overlayIcons.find(id);
        if (found == overlayIcons.end() || found->second == nullptr) continue;
        CUIRender::DrawImageFrameDC(renderDC, icon, AsImage(found->second, row->cut), 0, entry.drawMode);
      }
      if (detail) {
        // In the detail list the text starts right of the icon box. In a tile it goes below the
        // box and wraps, and the column's own format is ignored.
        text.left = box.right;
      } else {
        text.top = box.bottom;
        flags = kTileText;
      }
    }
    // The text rectangle narrowed to the measured text, where the text is drawn.
    RECT narrowed = text;
    // Follows the alignment, so the stored rectangle covers the visible text. In an area from 0 to
    // 100 with text 40 wide, it is 30 to 70 centred, 60 to 100 right-aligned and 0 to 40
    // otherwise. Text that is unmeasured or too wide keeps the whole area.
    if (cell->textWidth > 0 && cell->textWidth < text.right - text.left) {
      const int w = cell->textWidth;
      if (!detail || (flags & DT_CENTER)) {
        narrowed.left = text.left + (text.right - text.left - w) / 2;
        narrowed.right = narrowed.left + w;
      } else if (flags & DT_RIGHT) {
        narrowed.left = text.right - w;
      } else {
        narrowed.right = text.left + w;
      }
    }
    cell->textRect = narrowed;
    if (cell->text.IsEmpty()) continue;
    if (c == 0 && editing) continue;  // the edit shows the text
    RECT inner{text.left + 4, text.top, text.right - 4, text.bottom};
    // 0x010101 stands for "no colour of its own", so the DC's present colour is used. CLR_INVALID
    // in old then records that there is nothing to restore.
    COLORREF old = column.textColor != 0x010101 ? ::SetTextColor(renderDC, column.textColor) : CLR_INVALID;
    HGDIOBJ oldFont = nullptr;
    if (column.linkColumn && Inside(inner, mouse)) oldFont = SelectObject(renderDC, underlineFont);
    if (c == 0) {
      DrawHighlightedText(renderDC, cell->text, &inner, flags);
    } else {
      DrawTextW(renderDC, cell->text.GetString(), cell->text.GetLength(), &inner, flags);
    }
    // renderDC is shared by all cells and rows, so an underlined font or a column colour left
    // selected would carry over into the next text.
    if (oldFont) SelectObject(renderDC, oldFont);
    if (old != CLR_INVALID) ::SetTextColor(renderDC, old);
  }
}

// Draws only the columns marked dirty unless force is set. It runs under itemLock because it both
// reads the columns and clears their dirty marks.
void CSimpleListCtrl::DrawHeader(bool force) {
  if (displayMode != 1 || renderDC == nullptr) return;
  CAutoLock lock(&itemLock);
  const int top = itemArea.top - marginTop;
  const int bottom = top + headerHeight;
  int x = itemArea.left - scrollX;
  bool first = true;
  const TUIImageInfo& cellImage = skinImages[kSlotHeader];
  const TUIImageInfo& arrow = skinImages[kSlotHeaderArrow];
  for (size_t index = 0; index < columns.size(); ++index) {
    ColumnInfo& column = columns[index];
    if (!column.visible) continue;
    // The first visible column also covers the left margin, while x itself stays in line with the
    // rows. With a margin of 10, no scrolling and a width of 100, its cell runs from 0 to 110 and
    // the next one starts at 110.
    RECT cell{x - (first ? marginLeft : 0), top, x + column.width, bottom};
    // Moved on before the dirty test, so a column that is not redrawn still takes up its width.
    x += column.width;
    if (column.dirty || force) {
      int frame = 0;
      if (column.hot) frame = (!buttonPressed || mouseMode == 2) ? 1 : 2;
      if (cellImage.pImage == nullptr) {
        // A TRIVERTEX colour channel has 16 bits with the value in the high byte, so 0xF0 becomes
        // 0xF000. The smaller right and bottom edges leave a gap between neighbouring cells.
        TRIVERTEX v[2] = {{cell.left, cell.top, static_cast<COLOR16>(GetRValue(headerTopColor) << 8),
                           static_cast<COLOR16>(GetGValue(headerTopColor) << 8),
                           static_cast<COLOR16>(GetBValue(headerTopColor) << 8), 0xFF00},
                          {cell.right - 2, cell.bottom - 1, static_cast<COLOR16>(GetRValue(headerBottomColor) << 8),
                           static_cast<COLOR16>(GetGValue(headerBottomColor) << 8),
                           static_cast<COLOR16>(GetBValue(headerBottomColor) << 8), 0xFF00}};
        GRADIENT_RECT mesh{0, 1};
        GradientFill(renderDC, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
      } else {
        CUIRender::DrawImageFrameDC(renderDC, RECT{cell.left - 3, cell.top, cell.right - 3, cell.bottom}, cellImage,
                                    std::min(frame, cellImage.nFrameCount - 1), UIDRAW_STYLEBOX);
      }
      if (static_cast<int>(index) == sortColumn && arrow.pImage)
        CUIRender::DrawImageFrameDC(renderDC, RECT{cell.left, cell.top + 2, cell.right, cell.bottom}, arrow,
                                    std::min(sortDescending == 1 ? 1 : 0, arrow.nFrameCount - 1), UIDRAW_CENTERTOP);
      // The title sits where the column's cells put their texts: right-aligned and centred
      // columns end their titles at the cells' text edge, not at the column's left.
      const UINT align = CellTextFlags(column.format, static_cast<int>(index)) & (DT_RIGHT | DT_CENTER);
      RECT title{cell.left + (first ? marginLeft : 0) + 5, cell.top, align != 0 ? cell.right - 6 : cell.right, cell.bottom};
      DrawTextW(renderDC, column.title.GetString(), column.title.GetLength(), &title,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
      column.dirty = false;
    }
    // Reached only by visible columns, so hidden ones at the front do not use up the margin.
    first = false;
  }
}

void CSimpleListCtrl::DrawEmptyText() {
  if (emptyState == 0 || renderDC == nullptr) return;
  RECT r = clientRect;
  if (displayMode == 1) r.top += headerHeight;
  r.bottom = r.top + 30;
  // When rows are hidden by the search, the message says that nothing matches it, and the caller's
  // own text is used only otherwise.
  CString text = hiddenCount > 0 ? CString(L"没有与搜索条件匹配的项。") : emptyText;
  COLORREF old = ::SetTextColor(renderDC, 0x808080);
  DrawTextW(renderDC, text.GetString(), text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  ::SetTextColor(renderDC, old);
}
