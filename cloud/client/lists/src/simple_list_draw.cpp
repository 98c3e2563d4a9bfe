// CSimpleListCtrl's drawing of one row, the column header and the empty-list text into
// the back buffer. Skin images (row states, header cells, badges) are not set yet: rows
// show their state in plain colours and header cells as a gradient.
#include <algorithm>

#include "lists/inplace_edit.h"
#include "lists/simple_list.h"

namespace {

// Row state colours used while no row background skin is set.
COLORREF StateColour(int state) {
  switch (state) {
    case 3: return RGB(204, 232, 255);  // selected and focused or hot; pressed
    case 5: return RGB(217, 217, 217);  // selected
    case 1: return RGB(229, 243, 255);  // focused and hot
    case 2: return RGB(229, 243, 255);  // hot
    case 0: return RGB(240, 247, 255);  // focused
    default: return CLR_INVALID;
  }
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

constexpr UINT kCellText = DT_VCENTER | DT_SINGLELINE | DT_EXTERNALLEADING | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT kTileText = DT_CENTER | DT_WORDBREAK | DT_EXTERNALLEADING | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS;

}  // namespace

int CSimpleListCtrl::RowState(const RowInfo* row) const {
  const bool focused = row->index == focusRow;
  if (row->selected) return (focused || row->hot) ? 3 : 5;
  if (row->hot) return focused ? 1 : 2;
  if (focused && hotFocusFlag == 1) return 0;
  return -1;
}

void CSimpleListCtrl::DrawItem(int position, const RECT& /*dirty*/, bool* noCache) {
  *noCache = false;
  RowInfo* row = position < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(position)] : placeholderRow.get();
  if (row == nullptr) return;
  const bool detail = displayMode == 1;
  const RECT rect = RowRect(row);
  if (row == placeholderRow.get()) {
    if (detail || row->cells.empty()) return;
    RECT text{rect.left + 4, rect.top + iconHeight, rect.right - 4, rect.bottom};
    DrawTextW(renderDC, row->cells[0]->text.GetString(), row->cells[0]->text.GetLength(), &text, kTileText);
    return;
  }
  Fill(renderDC, rect, backgroundColor);
  int state = RowState(row);
  CInPlaceEdit* edit = GetInPlaceEdit();
  const int editItem = edit->GetEditItem();
  if (edit->GetSafeHwnd() && IsWindowVisible(edit->GetSafeHwnd()) && editItem == row->index) state = 3;
  if (state >= 0) Fill(renderDC, rect, StateColour(state));
  const int count = std::min<int>(detail ? columnCount : 1, static_cast<int>(row->cells.size()));
  int left = rect.left;
  for (int c = 0; c < count; ++c) {
    const ColumnInfo& column = columns[static_cast<size_t>(c)];
    CellInfo* cell = row->cells[static_cast<size_t>(c)].get();
    if (!column.visible) continue;
    RECT span = rect;
    if (detail) {
      span.left = left;
      span.right = count == 1 ? rect.right : std::min<LONG>(left + column.width, rect.right);
      left = span.right;
    }
    cell->cellRect = span;
    RECT text{span.left + 2, span.top, span.right - 2, span.bottom};
    UINT flags = column.format | kCellText;
    if (c > 0 && column.format == 1) flags = DT_RIGHT | kCellText;
    if (c > 0 && column.format == 2) flags = DT_CENTER | DT_NOPREFIX | kCellText;
    if (c == 0) {
      RECT box = detail ? RECT{span.left + 5, rect.top, span.left + 5 + iconWidth, rect.bottom}
                        : RECT{rect.left, rect.top, rect.right, rect.top + iconHeight + 4};
      RECT icon{box.left + (box.right - box.left - iconWidth) / 2, box.top + (box.bottom - box.top - iconHeight) / 2, 0, 0};
      icon.right = icon.left + iconWidth;
      icon.bottom = icon.top + iconHeight;
      cell->iconRect = box;
      if (cell->image != nullptr) {
        Gdiplus::Graphics g(renderDC);
        g.DrawImage(cell->image, static_cast<INT>(icon.left), static_cast<INT>(icon.top), iconWidth, iconHeight);
        if (cell->markImage) g.DrawImage(cell->markImage, static_cast<INT>(icon.left), static_cast<INT>(icon.top), iconWidth, iconHeight);
      }
      if (detail) {
        text.left = box.right;
      } else {
        text.top = box.bottom;
        flags = kTileText;
      }
    }
    // The text rectangle narrowed to the measured text, where the text is drawn.
    RECT narrowed = text;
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
    if (c == 0 && row->index == editItem) continue;  // the edit shows the text
    RECT inner{text.left + 4, text.top, text.right - 4, text.bottom};
    COLORREF old = column.textColor != 0x010101 ? SetTextColor(renderDC, column.textColor) : CLR_INVALID;
    DrawTextW(renderDC, cell->text.GetString(), cell->text.GetLength(), &inner, flags);
    if (old != CLR_INVALID) SetTextColor(renderDC, old);
  }
}

void CSimpleListCtrl::DrawHeader(bool force) {
  if (displayMode != 1 || renderDC == nullptr) return;
  CAutoLock lock(&itemLock);
  const int top = itemArea.top - marginTop;
  const int bottom = top + headerHeight;
  int x = itemArea.left - scrollX;
  bool first = true;
  for (ColumnInfo& column : columns) {
    if (!column.visible) continue;
    RECT cell{x - (first ? marginLeft : 0), top, x + column.width, bottom};
    x += column.width;
    if (column.dirty || force) {
      TRIVERTEX v[2] = {{cell.left, cell.top, static_cast<COLOR16>(GetRValue(headerTopColor) << 8),
                         static_cast<COLOR16>(GetGValue(headerTopColor) << 8),
                         static_cast<COLOR16>(GetBValue(headerTopColor) << 8), 0xFF00},
                        {cell.right - 2, cell.bottom - 1, static_cast<COLOR16>(GetRValue(headerBottomColor) << 8),
                         static_cast<COLOR16>(GetGValue(headerBottomColor) << 8),
                         static_cast<COLOR16>(GetBValue(headerBottomColor) << 8), 0xFF00}};
      GRADIENT_RECT mesh{0, 1};
      GradientFill(renderDC, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
      RECT title{cell.left + (first ? marginLeft : 0) + 5, cell.top, cell.right, cell.bottom};
      DrawTextW(renderDC, column.title.GetString(), column.title.GetLength(), &title, DT_SINGLELINE | DT_VCENTER);
      column.dirty = false;
    }
    first = false;
  }
}

void CSimpleListCtrl::DrawEmptyText() {
  if (emptyState == 0 || renderDC == nullptr) return;
  RECT r = clientRect;
  if (displayMode == 1) r.top += headerHeight;
  r.bottom = r.top + 30;
  CString text = hiddenCount > 0 ? CString(L"没有与搜索条件匹配的项。") : emptyText;
  COLORREF old = SetTextColor(renderDC, 0x808080);
  DrawTextW(renderDC, text.GetString(), text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SetTextColor(renderDC, old);
}
