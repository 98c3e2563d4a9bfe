// CBaseListCtrl's window side: the two thumbnail layouts, scrolling, the back buffer and
// painting, redraw requests and the left-button press.
#include <algorithm>
#include <cmath>

#include "lists/base_list.h"
#include "lists/inplace_edit.h"
#include "lists/line_span.h"
#include "ui/render.h"
#include "win/coolsb.h"
#include "win/message.h"

namespace {

constexpr int kDefaultCaption = 22;
// A caption is measured only near the part being shown: from this far above the anchor
// (ungrouped / grouped, added to the icon height) to two item-area heights below it.
constexpr int kMeasureAboveItems = 27;
constexpr int kMeasureAboveGroups = 22;
constexpr UINT kMeasureFormat = DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL;
constexpr COLORREF kHeaderFill = 0xF0F0F0;

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

bool RectsMeet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

constexpr RECT kLeftOut{-1, -1, -1, -1};

}  // namespace

BOOL CBaseListCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, nullptr, L"", style | WS_CHILD | WS_TABSTOP, rect, parent, id);
}

// ---- layout ----

void CBaseListCtrl::SetShowLabels(bool on) {
  {
    CAutoLock lock(&m_listLock);
    if ((m_showLabels != 0) == on) return;
    m_showLabels = on ? 1 : 0;
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
}

void CBaseListCtrl::SetIconSize(int width, int height) {
  {
    CAutoLock lock(&m_listLock);
    if (width == m_iconWidth && height == m_iconHeight) return;
    m_iconWidth = std::max(1, width);
    m_iconHeight = std::max(1, height);
    for (CBaseListRow* row : m_rows) row->m_labelHeight = 0;  // captions wrap anew
    MarkAllDirty();
    if (m_cacheDC) CreateThumbnailCache();  // cells of the new size
  }
  RequestRedraw(true, false, -1);
}

void CBaseListCtrl::SetEmptyText(int mode, const CString& text) {
  {
    CAutoLock lock(&m_listLock);
    m_emptyMode = mode;
    m_emptyText = text;
  }
  RequestRedraw(true, false, -1);
}

void CBaseListCtrl::Relayout(int verticalOnly, int anchorY) {
  if (m_hWnd == nullptr || m_destroying) return;
  if (GetGroupCount() > 0) LayoutGroups(verticalOnly, anchorY);
  else LayoutItems(verticalOnly, anchorY);
}

int CBaseListCtrl::CaptionHeight(CBaseListRow* row, int y, int anchor, int cellWidth, int reach) {
  const int viewHeight = m_itemArea.bottom - m_itemArea.top;
  const bool near = y >= anchor - reach && y < anchor + 2 * viewHeight;
  if (row->m_labelHeight != 0 || !near) return row->m_labelHeight != 0 ? row->m_labelHeight : kDefaultCaption;
  int height = kDefaultCaption;
  BaseSubItem* cell = row->GetSubItem(0);
  if (cell != nullptr && !cell->m_text.IsEmpty() && m_composeDC != nullptr) {
    RECT calc{6, 0, cellWidth - 6, 0};
    DrawTextW(m_composeDC, cell->m_text.GetString(), cell->m_text.GetLength(), &calc, kMeasureFormat);
    int h = calc.bottom - calc.top;
    TEXTMETRICW tm{};
    GetTextMetricsW(m_composeDC, &tm);
    if (tm.tmHeight > 0) {
      h += (h / tm.tmHeight) * tm.tmExternalLeading;
      h = std::min<int>(h, 4 * (tm.tmHeight + tm.tmExternalLeading));
    }
    height = std::max(1, h);
  }
  row->m_labelHeight = height;
  return height;
}

void CBaseListCtrl::LayoutItems(int verticalOnly, int anchorY) { RunLayout(false, verticalOnly, anchorY); }

void CBaseListCtrl::LayoutGroups(int verticalOnly, int anchorY) { RunLayout(true, verticalOnly, anchorY); }

// ---- places ----
//
// Rows keep their place in content coordinates: the line they sit on (a group header counts as a line),
// whose top and height m_lineTops and m_lineHeights hold, their left edge, width and height.
// A row's rectangle in the window is that place moved by the item area and the scroll
// position of the last layout (RowRect). So a scroll step places nothing again: it
// measures the captions that come near the view, moves the lines below a line that grew,
// and finds the rows in view among the lines in view. Any other change of what is placed
// or how (rows, groups, order, shown flags, sizes, the area) places every row again.

RECT CBaseListCtrl::RowRect(const CBaseListRow* row) const {
  if (row == nullptr) return RECT{};
  if (row->m_line < 0 || row->m_line >= static_cast<int>(m_lineHeights.size())) return row->m_rect;
  const int x = m_itemArea.left + row->m_left;
  const int y = m_itemArea.top - m_layoutScrollY + m_lineTops[static_cast<size_t>(row->m_line)];
  if (!m_placedMetrics.grouped || row == m_placeholderRow) return RECT{x, y, x + row->m_width, y + row->m_height};
  // Grouped, a row fills its cell in the line: with captions the whole cell, without
  // them its picture fitted into the cell (centred).
  const RECT cell{x, y, x + row->m_width, y + m_lineHeights[static_cast<size_t>(row->m_line)]};
  return m_placedMetrics.showLabels ? cell : FitImageRect(cell, row->m_imageWidth, row->m_imageHeight);
}

// Lines [first, last) that meet the content span [top, bottom).
std::pair<int, int> CBaseListCtrl::LinesIn(int top, int bottom) const {
  return LinesMeeting(m_lineTops, m_lineHeights, top, bottom);
}

void CBaseListCtrl::OpenLine(int top, int height) {
  m_lineTops.push_back(top);
  m_lineHeights.push_back(height);
  m_lineStarts.push_back(static_cast<int>(m_lineRows.size()));
}

// A line's height changed: the lines below it and the content's end move with it.
void CBaseListCtrl::GrowLine(int line, int height) {
  const int delta = height - m_lineHeights[static_cast<size_t>(line)];
  m_lineHeights[static_cast<size_t>(line)] = height;
  for (size_t j = static_cast<size_t>(line) + 1; j < m_lineTops.size(); ++j) m_lineTops[j] += delta;
  m_contentHeight += delta;
}

bool CBaseListCtrl::PlacementStale() const {
  return m_geometryDirty || m_placedRows != m_rows.size() || m_placedGroups != m_groups.size() ||
         m_placedPlaceholder != m_placeholderRow || !(m_placedMetrics == m_metrics);
}

void CBaseListCtrl::ForgetRowPlace(CBaseListRow* row) {
  m_drawRows.erase(std::remove(m_drawRows.begin(), m_drawRows.end(), row), m_drawRows.end());
  m_inViewRows.erase(std::remove(m_inViewRows.begin(), m_inViewRows.end(), row), m_inViewRows.end());
  m_geometryDirty = true;  // m_lineRows names it until every row is placed again
}

// The row's height at content position y, its caption measured when it is near the anchor.
int CBaseListCtrl::RowHeight(CBaseListRow* row, bool grouped, int y, int anchor, int cellWidth) {
  if (grouped) {
    const int caption =
        m_showLabels ? CaptionHeight(row, y, anchor, cellWidth, m_iconHeight + kMeasureAboveGroups) + 5 : 0;
    int picture = m_iconHeight;
    if (!m_showLabels && row->m_imageWidth > 0 && row->m_imageHeight > 0) {
      const RECT fit = FitImageRect(RECT{0, 0, m_iconWidth, m_iconHeight}, row->m_imageWidth, row->m_imageHeight);
      picture = fit.bottom - fit.top;
    }
    return picture + caption;
  }
  if (!m_showLabels) return m_iconHeight + 2;
  const int caption = CaptionHeight(row, y, anchor, cellWidth, m_iconHeight + kMeasureAboveItems);
  if (BaseSubItem* cell = row->GetSubItem(0); cell && cell->m_textWidth == 0 && m_composeDC &&
                                              !cell->m_text.IsEmpty() && row->m_labelHeight != 0) {
    SIZE size{};
    GetTextExtentPoint32W(m_composeDC, cell->m_text.GetString(), cell->m_text.GetLength(), &size);
    cell->m_textWidth = size.cx;
  }
  return m_iconHeight + 5 + caption;
}

// Both layouts: the grid metrics; every row placed again when anything but the scroll
// position changed, else the captions near the view measured; then the window
// rectangles, the in-view note, the scroll bar, and again from the start when the
// scroll position had to be clamped (so the rectangles always match the final position).
void CBaseListCtrl::RunLayout(bool grouped, int verticalOnly, int anchorY) {
  (void)verticalOnly;  // the thumbnail layouts never scroll sideways
  for (;;) {
    if (m_hWnd == nullptr || m_destroying) return;
    HGDIOBJ oldFont = m_composeDC && m_font ? SelectObject(m_composeDC, m_font) : nullptr;
    {
      CAutoLock lock(&m_listLock);
      const int anchor = anchorY == -1 ? m_scrollY : anchorY;
      int cellWidth;
      if (grouped) {
        m_itemHeight = m_showLabels ? m_iconHeight + 29 : m_iconHeight;
        cellWidth = m_showLabels ? m_iconWidth + 26 : m_iconWidth;
      } else {
        m_itemHeight = m_iconHeight + 2;
        cellWidth = m_iconWidth + 2;
      }
      const int areaWidth = m_itemArea.right - m_itemArea.left;
      const int areaHeight = m_itemArea.bottom - m_itemArea.top;
      m_columnsPerRow = std::max(1, areaWidth / (cellWidth + m_spacingX));
      m_rowsPerPage = std::max(1, areaHeight / (m_itemHeight + m_spacingX));
      // More than one column spreads the cells over the whole width, an equal gap after each.
      m_gapX = m_columnsPerRow > 1 ? (areaWidth - cellWidth * m_columnsPerRow) / m_columnsPerRow : m_spacingX;
      m_metrics = PlaceMetrics{grouped,     cellWidth,    m_columnsPerRow, m_gapX,          m_spacingY,
                               m_iconWidth, m_iconHeight, m_showLabels,    m_groupHeaderHeight, m_emptyMode,
                               areaHeight};
      if (PlacementStale()) PlaceAll(grouped, anchor, cellWidth);
      else if (m_showLabels) MeasureNearRows(grouped, anchor, cellWidth);
      m_viewHeight = areaHeight;
      m_itemsPerRow = m_columnsPerRow;
      PlaceInWindow(grouped);
    }
    if (oldFont) SelectObject(m_composeDC, oldFont);
    InViewPass();
    if (!ScrollBarStep()) break;
  }
  // The state bands are as high as a cell: made again when that changed.
  if (m_itemHeight > 0 && (m_stateStripRects.empty() || m_stateStripItemHeight != m_itemHeight)) BuildStateStrip();
}

void CBaseListCtrl::PlaceAll(bool grouped, int anchor, int cellWidth) {
  m_geometryDirty = false;
  m_lineTops.clear();
  m_lineHeights.clear();
  m_lineStarts.clear();
  m_lineRows.clear();
  m_hiddenCount = 0;
  for (CBaseListRow* row : m_rows) {
    row->m_line = -1;
    row->m_rect = kLeftOut;
  }
  if (m_placeholderRow) {
    m_placeholderRow->m_line = -1;
    m_placeholderRow->m_rect = RECT{};
  }
  for (CBaseListGroup* group : m_groups)
    if (group) group->m_firstLine = group->m_endLine = -1;
  const int columns = m_columnsPerRow;
  int content = 0;
  // Puts the row on the current line, opening a line at its first column.
  auto place = [&](CBaseListRow* row, int placed, int height, int& lineHeight, int minLine) {
    const int column = placed % columns;
    if (column == 0) OpenLine(content, 0);
    lineHeight = std::max({lineHeight, height, minLine});
    m_lineHeights.back() = lineHeight;
    row->m_line = static_cast<int>(m_lineHeights.size()) - 1;
    row->m_left = column * (cellWidth + m_gapX);
    row->m_width = cellWidth;
    row->m_height = height;
    m_lineRows.push_back(row);
    if (column == columns - 1) {
      content += lineHeight + m_spacingY;
      lineHeight = 0;
    }
  };
  if (!grouped) {
    int n = static_cast<int>(m_keyMap.size()) + (m_placeholderRow ? 1 : 0);
    if (m_emptyMode == 1) n = 0;
    int placed = 0, lineHeight = 0;
    for (int i = 0; i < n; ++i) {
      CBaseListRow* row = i < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(i)] : nullptr;
      if (row == nullptr && i == n - 1) row = m_placeholderRow;
      if (row == nullptr) break;
      if (row->m_shown == 0) {
        ++m_hiddenCount;
        row->m_rect = kLeftOut;
        continue;
      }
      place(row, placed++, RowHeight(row, false, content, anchor, cellWidth), lineHeight, 0);
    }
    content += lineHeight + m_spacingY;
  } else {
    const int minLine = m_iconHeight / 3;
    size_t inGroups = 0;
    for (CBaseListGroup* group : m_groups) {
      if (group == nullptr) continue;
      inGroups += group->m_items.size();
      const bool shown = group->HasShownRow();
      if (!shown) {
        group->m_rect = group->m_headerRect = kLeftOut;
        group->m_shown = 0;
      } else {
        group->m_firstLine = static_cast<int>(m_lineHeights.size());
        OpenLine(content, m_groupHeaderHeight);
        content += m_groupHeaderHeight;
        group->m_shown = 1;
      }
      int placed = 0, lineHeight = 0;
      for (CBaseListRow* row : group->m_items) {
        if (row == nullptr) continue;
        if (row->m_shown == 0 || group->m_expanded == 0) {
          ++m_hiddenCount;
          continue;
        }
        place(row, placed++, RowHeight(row, true, content, anchor, cellWidth), lineHeight, minLine);
      }
      if (shown) {
        content += lineHeight + m_spacingY;
        group->m_endLine = static_cast<int>(m_lineHeights.size());  // the next line starts where it ends
      }
    }
    if (inGroups != m_rows.size()) {
      // Rows outside every group have no place in the grouped layout.
      for (CBaseListRow* row : m_rows)
        if (FindGroup(row->m_groupKey) == nullptr) ++m_hiddenCount;
    }
  }
  m_lineStarts.push_back(static_cast<int>(m_lineRows.size()));
  m_lineTops.push_back(content);  // the content's end
  m_contentHeight = content;
  m_placedRows = m_rows.size();
  m_placedGroups = m_groups.size();
  m_placedPlaceholder = m_placeholderRow;
  m_placedMetrics = m_metrics;
}

// Measuring can move later lines into the window: goes on until nothing changes.
void CBaseListCtrl::MeasureNearRows(bool grouped, int anchor, int cellWidth) {
  const int areaHeight = m_itemArea.bottom - m_itemArea.top;
  const int from = anchor - (m_iconHeight + (grouped ? kMeasureAboveGroups : kMeasureAboveItems));
  const int to = anchor + 2 * areaHeight;
  const int minLine = grouped ? m_iconHeight / 3 : 0;
  for (int round = 0; round < 8; ++round) {
    auto [first, last] = LinesIn(from, to);
    bool moved = false;
    for (int line = first; line < last; ++line) {
      const int top = m_lineTops[static_cast<size_t>(line)];
      const int begin = m_lineStarts[static_cast<size_t>(line)], end = m_lineStarts[static_cast<size_t>(line) + 1];
      if (begin == end || top < from || top >= to) continue;  // a group header, or outside the window
      int tallest = minLine;
      for (int k = begin; k < end; ++k) {
        CBaseListRow* row = m_lineRows[static_cast<size_t>(k)];
        if (row->m_labelHeight == 0) {
          row->m_height = RowHeight(row, grouped, top, anchor, cellWidth);
          row->m_dirty = 1;
        }
        tallest = std::max(tallest, row->m_height);
      }
      if (tallest != m_lineHeights[static_cast<size_t>(line)]) {
        GrowLine(line, tallest);
        moved = true;
      }
    }
    if (!moved) return;
  }
}

// Window rectangles at the current scroll position: the groups and their floating
// headers, the placeholder, and the rows in the lines in view. A row is in view when it
// reaches into the item area (grouped: below the floating header, which covers the rows
// under it). Rows that meet the item area are drawn.
void CBaseListCtrl::PlaceInWindow(bool grouped) {
  m_layoutScrollY = m_scrollY;
  const int y0 = m_itemArea.top - m_scrollY;
  if (grouped) {
    for (CBaseListGroup* group : m_groups) {
      if (group == nullptr || group->m_firstLine < 0) continue;
      const int top = y0 + m_lineTops[static_cast<size_t>(group->m_firstLine)];
      const int bottom = y0 + m_lineTops[static_cast<size_t>(group->m_endLine)];
      group->m_rect = RECT{m_clientRect.left, top, m_clientRect.right, bottom};
      group->m_headerRect = RECT{m_clientRect.left, top, m_clientRect.right, top + m_groupHeaderHeight};
      // The header floats at the client top while the group is scrolled under it,
      // until the group's end pushes it up.
      if (RectsMeet(group->m_rect, m_itemArea)) {
        int headerTop = std::max<int>(top, m_clientRect.top);
        int headerBottom = headerTop + m_groupHeaderHeight;
        if (headerBottom > bottom) {
          headerBottom = bottom;
          headerTop = bottom - m_groupHeaderHeight;
        }
        group->m_headerRect = RECT{group->m_rect.left, headerTop, group->m_rect.right, headerBottom};
      }
    }
  }
  if (m_placeholderRow) m_placeholderRow->m_rect = RowRect(m_placeholderRow);
  m_drawRows.clear();
  m_inViewChanged = false;
  const unsigned stamp = ++m_viewStamp;
  std::vector<CBaseListRow*> now;
  const int top = grouped ? m_itemArea.top + m_groupHeaderHeight : m_itemArea.top;
  auto [first, last] = LinesIn(m_itemArea.top - y0 - 1, m_itemArea.bottom - y0);
  for (int line = first; line < last; ++line) {
    const int lineTop = y0 + m_lineTops[static_cast<size_t>(line)];
    for (int k = m_lineStarts[static_cast<size_t>(line)]; k < m_lineStarts[static_cast<size_t>(line) + 1]; ++k) {
      CBaseListRow* row = m_lineRows[static_cast<size_t>(k)];
      if (row == m_placeholderRow) continue;
      const RECT r = RowRect(row);
      const bool in = (grouped ? r.bottom > top : r.bottom >= top) && r.top < m_itemArea.bottom;
      if (in) {
        row->m_viewStamp = stamp;
        if (!row->m_inView) {
          row->m_inView = 1;
          row->m_dirty = 1;
          m_inViewChanged = true;
        }
        now.push_back(row);
      }
      if (RectsMeet(r, m_itemArea)) {
        row->m_lineTop = lineTop;
        const int left = m_itemArea.left + row->m_left;
        row->m_cellRect = RECT{left, lineTop, left + row->m_width,
                               lineTop + m_lineHeights[static_cast<size_t>(line)]};
        m_drawRows.push_back(row);
      }
    }
  }
  for (CBaseListRow* row : m_inViewRows) {
    if (row->m_viewStamp == stamp || !row->m_inView) continue;
    row->m_inView = 0;
    row->m_dirty = 1;
    m_inViewChanged = true;
  }
  m_inViewRows.swap(now);
}

void CBaseListCtrl::InViewPass() {
  if (m_inViewChanged) PostToParent(WM_LIST_INVIEWCHANGED, 0, 0);
}
bool CBaseListCtrl::ScrollBarStep() {
  if (m_contentHeight > m_viewHeight) {
    if (!m_vScrollShown) {
      m_vScrollShown = 1;
      CoolSB_ShowScrollBar(m_hWnd, SB_VERT, TRUE);
      if (m_scrollY != 0) {
        m_scrollY = 0;
        return true;
      }
    }
    if (m_scrollY > m_contentHeight - m_viewHeight) {
      m_scrollY = m_contentHeight - m_viewHeight;
      return true;
    }
    if (m_scrollY < 0) {
      m_scrollY = 0;
      return true;
    }
    UpdateVScrollBar();
    return false;
  }
  if (m_vScrollShown) {
    m_vScrollShown = 0;
    CoolSB_ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    CoolSB_EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
  }
  if (m_scrollY != 0) {  // the content fits: the view goes back to the top
    m_scrollY = 0;
    return true;
  }
  return false;
}

void CBaseListCtrl::UpdateVScrollBar() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = m_contentHeight;
  info.nPage = static_cast<UINT>(std::max(0, m_viewHeight));
  info.nPos = m_scrollY;
  CoolSB_SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

void CBaseListCtrl::ScrollVertBy(int delta) {
  m_scrollY += delta;
  m_scrollY = std::min(m_scrollY, m_contentHeight - m_viewHeight);
  m_scrollY = std::max(m_scrollY, 0);
  RequestScrollRedraw();
}

RECT CBaseListCtrl::FitImageRect(const RECT& rect, int width, int height) const {
  if (width <= 0 || height <= 0) return rect;
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  int fitW = width;
  int fitH = height;
  if (width > w || height > h) {
    const double ratio = static_cast<double>(width) / height;
    if (std::fabs(ratio - 1.0) < 0.001) {
      fitW = fitH = std::min(w, h);
    } else if (ratio * h < w) {
      fitH = h;
      fitW = static_cast<int>(ratio * h);
    } else {
      fitW = w;
      fitH = static_cast<int>(w / ratio);
    }
  }
  const int left = rect.left + (w - fitW) / 2;
  const int top = rect.top + (h - fitH) / 2;
  return RECT{left, top, left + fitW, top + fitH};
}

// ---- back buffer and painting ----

void CBaseListCtrl::RecreateComposeBuffer() {
  ReleaseComposeBuffer();
  if (m_hWnd == nullptr) return;
  GetClientRect(m_hWnd, &m_clientRect);
  HDC windowDC = GetDC(m_hWnd);
  m_composeDC = CreateCompatibleDC(windowDC);
  m_composeBitmap = CreateCompatibleBitmap(windowDC, std::max<int>(1, m_clientRect.right - m_clientRect.left),
                                           std::max<int>(1, m_clientRect.bottom - m_clientRect.top));
  ReleaseDC(m_hWnd, windowDC);
  m_composeOldBitmap = SelectObject(m_composeDC, m_composeBitmap);
  Fill(m_composeDC, m_clientRect, m_backColor);
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  CAutoLock lock(&m_listLock);
  // Room for the vertical bar is always kept, so showing it does not reflow the grid.
  m_itemArea = RECT{m_clientRect.left + m_marginLeft, m_clientRect.top + m_marginTop,
                    (window.right - window.left) - m_marginRight - scrollBarWidth, m_clientRect.bottom - m_marginBottom};
  m_busyRect = m_busyShown ? RECT{m_clientRect.right - 50, m_clientRect.top, m_clientRect.right, m_clientRect.top + 50}
                           : RECT{-1, -1, -1, -1};
}

void CBaseListCtrl::ReleaseComposeBuffer() {
  if (m_composeDC == nullptr) return;
  SelectObject(m_composeDC, m_composeOldBitmap);
  DeleteObject(m_composeBitmap);
  DeleteDC(m_composeDC);
  m_composeDC = nullptr;
  m_composeBitmap = nullptr;
}

void CBaseListCtrl::DrawReality(const RECT& update) {
  if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd) || m_composeDC == nullptr) return;
  SetBkMode(m_composeDC, TRANSPARENT);
  HGDIOBJ oldFont = m_font ? SelectObject(m_composeDC, m_font) : nullptr;
  ::SetTextColor(m_composeDC, 0);
  DrawBackground();
  DrawItems(update);
  DrawGroupHeaders(update);  // after the rows: a floating header covers rows under it
  if (oldFont) SelectObject(m_composeDC, oldFont);
  DrawRubberBand();
}

// The background image comes from the background buffer below its group-header strip;
// without an image the back colour is filled.
void CBaseListCtrl::DrawBackground() {
  if (m_backgroundImage.pImage == nullptr) {
    Fill(m_composeDC, m_clientRect, m_backColor);
    return;
  }
  if (m_backgroundDC == nullptr) return;
  BitBlt(m_composeDC, m_clientRect.left, m_clientRect.top, m_clientRect.right - m_clientRect.left,
         m_clientRect.bottom - m_clientRect.top, m_backgroundDC, 0, m_groupHeaderHeight, SRCCOPY);
}

void CBaseListCtrl::DrawItems(const RECT& update) {
  CAutoLock lock(&m_listLock);
  int n = static_cast<int>(m_keyMap.size()) + (m_placeholderRow ? 1 : 0);
  if (m_emptyMode == 1) n = 0;
  if (n == 0 || n - m_hiddenCount <= 0) {
    DrawEmptyText();
    return;
  }
  // Only the rows the last layout found in the item area can be drawn.
  for (CBaseListRow* row : m_drawRows) {
    if (!RectsMeet(RowRect(row), update)) {
      row->m_dirty = 1;
      continue;
    }
    DrawIconItem(row, update);
  }
  if (m_placeholderRow && RectsMeet(m_placeholderRow->m_rect, update) && RectsMeet(m_placeholderRow->m_rect, m_itemArea))
    DrawIconItem(m_placeholderRow, update);
}

void CBaseListCtrl::DrawGroupHeaders(const RECT& update) {
  CAutoLock lock(&m_listLock);
  for (CBaseListGroup* group : m_groups)
    if (group && group->m_shown == 1 && RectsMeet(group->m_rect, update)) DrawGroupHeader(group, update);
}

void CBaseListCtrl::DrawGroupHeader(CBaseListGroup* group, const RECT&) {
  const RECT header = group->m_headerRect;
  Fill(m_composeDC, header, kHeaderFill);
  RECT title{header.left + 10, header.top, header.right - 50, header.top + (header.bottom - header.top) / 2};
  DrawTextW(m_composeDC, group->m_title.GetString(), group->m_title.GetLength(), &title,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  const RECT button = group->GetButtonRect();
  if (m_groupButton.pImage != nullptr) {
    // The skin's button: normal, hot, pressed while the left button is down on it.
    const int frame = group->m_buttonHot ? (m_groupButtonPressed ? 2 : 1) : 0;
    CUIRender::DrawImageFrameDC(m_composeDC, button, m_groupButton, frame, UIDRAW_CENTER);
    return;
  }
  // Without a skin: a small triangle, pointing down while the group is open.
  const int cx = (button.left + button.right) / 2;
  const int cy = (button.top + button.bottom) / 2;
  POINT pts[3];
  if (group->m_expanded) {
    pts[0] = POINT{cx - 5, cy - 3};
    pts[1] = POINT{cx + 5, cy - 3};
    pts[2] = POINT{cx, cy + 3};
  } else {
    pts[0] = POINT{cx - 3, cy - 5};
    pts[1] = POINT{cx - 3, cy + 5};
    pts[2] = POINT{cx + 3, cy};
  }
  HBRUSH brush = CreateSolidBrush(group->m_buttonHot ? 0x404040 : 0x808080);
  HGDIOBJ oldBrush = SelectObject(m_composeDC, brush);
  HGDIOBJ oldPen = SelectObject(m_composeDC, GetStockObject(NULL_PEN));
  Polygon(m_composeDC, pts, 3);
  SelectObject(m_composeDC, oldPen);
  SelectObject(m_composeDC, oldBrush);
  DeleteObject(brush);
}

void CBaseListCtrl::DrawEmptyText() {
  if (m_emptyMode == 0) return;
  RECT band{m_clientRect.left, m_clientRect.top, m_clientRect.right, m_clientRect.top + 30};
  const CString text = m_hiddenCount > 0 ? CString(L"没有与搜索条件匹配的项。") : m_emptyText;
  COLORREF old = ::SetTextColor(m_composeDC, 0x808080);
  DrawTextW(m_composeDC, text.GetString(), text.GetLength(), &band,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  ::SetTextColor(m_composeDC, old);
}

// ---- window ----

LRESULT CBaseListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT base = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      if (base == -1) return -1;
      InitializeCoolSB(m_hWnd);
      CoolSB_SetStyle(m_hWnd, SB_BOTH, CSBS_HOTTRACKED);
      CoolSB_ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
      CoolSB_SetSize(m_hWnd, SB_BOTH, scrollCellLength, scrollBarWidth);
      LOGFONTW lf{};
      lf.lfHeight = -12;
      m_font = CreateFontIndirectW(&lf);
      m_destroying = false;
      RecreateComposeBuffer();
      if (m_backgroundImage.pImage || m_groupBackgroundImage.pImage) CreateBackgroundBuffer();
      CreateThumbnailCache();
      StartDrawThread();
      return 0;
    }
    case WM_DESTROY: {
      m_destroying = true;
      StopDrawThread();
      DeleteAllItems();
      ReleaseComposeBuffer();
      ReleaseThumbnailCache();
      ReleaseBackgroundBuffer();
      ReleaseStateStrip();
      if (m_font) DeleteObject(m_font);
      m_font = nullptr;
      break;
    }
    case WM_SIZE:
      if (LOWORD(lParam) != 0 || HIWORD(lParam) != 0) {
        RecreateComposeBuffer();
        PostMessageW(m_hWnd, WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1));
        PostMessageW(m_hWnd, WM_LIST_DRAW, 0, 0);
      }
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      PaintComposed(dc);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_NCCALCSIZE:
      return OnNcCalcSize(wParam, lParam);
    case WM_NCPAINT:
      OnNcPaint();
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest(lParam);
    case WM_HSCROLL:
      OnHScroll(LOWORD(wParam));
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == m_hWnd && OnSetCursor()) return TRUE;
      break;
    case WM_LIST_LAYOUT:
      Relayout(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_LIST_DRAW:
      DrawReality(m_clientRect);
      if (m_mouseMode == 3) UpdateWindow(m_hWnd);
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_LIST_ENSURE_VISIBLE:
      ScrollIntoViewNow(static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      CancelRename();
      RequestRedraw(false, false, -1);
      m_bandStart = m_bandAnchor = m_lastMousePoint = POINT{-1, -1};
      m_mouseMode = 0;
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONDBLCLK:
      SetFocus(m_hWnd);
      OnLButtonDblClk(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSELEAVE: {
      bool redraw = false;
      {
        CAutoLock lock(&m_listLock);
        {
          CAutoLock drawLock(&m_drawStateLock);
          m_redrawRequested = false;
        }
        if (m_trackingMouse) {
          m_trackingMouse = FALSE;
          if (m_hotItem) m_hotItem->OnMouseLeave();
          m_hotItem = nullptr;
        }
        CAutoLock drawLock(&m_drawStateLock);
        redraw = m_redrawRequested;
      }
      if (redraw) RequestRedraw(false, false, -1);
      InvalidateRect(m_hWnd, nullptr, TRUE);
      m_busyHot = FALSE;
      SetTimer(m_hWnd, 8892, 50, nullptr);  // the indicator's hover animation runs back
      return 0;
    }
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case WM_GETDLGCODE:
      return CScrollWndCtrl::WindowProc(message, wParam, lParam) | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      m_focused = 1;
      PostToParent(WM_LIST_SETFOCUS, 0, 0);
      break;
    case WM_KILLFOCUS:
      KillTimer(m_hWnd, 8890);  // a delayed rename never opens after the focus left
      break;
    case WM_TIMER:
      if (wParam == 8888) {
        KillTimer(m_hWnd, 8888);
        m_typeBuffer.clear();
        return 0;
      }
      if (wParam == 8890) {
        OnRenameTimer();
        return 0;
      }
      if (wParam == 8889) {
        if (GetCapture() == m_hWnd && m_mouseMode == 3) {
          const POINT cursor = m_bandCursor;  // the last mouse message's point
          const int delta = cursor.y < 0 ? -50 : (cursor.y > m_clientRect.bottom ? 50 : 0);
          if (delta != 0) {
            ScrollVertBy(delta);
            UpdateBandSelection(BandRect());
          }
        } else if (m_mouseMode == 1) {
          // A drag runs in the desktop's drag loop: no mouse messages come, the pointer is read.
          POINT cursor{};
          GetCursorPos(&cursor);
          DragAutoScroll(cursor);
        }
        return 0;
      }
      if (wParam == 8892 || wParam == 8893) {
        OnBusyTimer(wParam);
        return 0;
      }
      break;
    case WM_LIST_EDIT_LABEL:
      return BeginEdit(static_cast<int>(wParam), 0, static_cast<BOOL>(lParam)) ? 0 : 1;
    case WM_INPLACE_EDIT_END:
      return OnEditEnd(reinterpret_cast<const InPlaceEditResult*>(wParam));
    case WM_LIST_START_DRAG:
      if (GetFocus() != m_hWnd) {
        SetFocus(m_hWnd);
        return 0;
      }
      SendToParent(WM_LIST_PREPARE_DRAG, wParam, 0);
      m_mouseMode = 1;
      StartDrag(static_cast<int>(wParam));
      m_mouseMode = 0;
      KillTimer(m_hWnd, 8889);
      // The drag took the button's release: the press that started it ends here, or the
      // list would keep the mouse captured and every later click anywhere would come to it.
      if (GetCapture() == m_hWnd) ReleaseCapture();
      m_bandStart = m_bandAnchor = m_lastMousePoint = POINT{-1, -1};
      return 0;
    case WM_VSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollVertBy(-3); break;
        case SB_LINEDOWN: ScrollVertBy(3); break;
        case SB_PAGEUP: ScrollVertBy(-m_viewHeight); break;
        case SB_PAGEDOWN: ScrollVertBy(m_viewHeight); break;
        case SB_THUMBTRACK: {
          SCROLLINFO info{};
          info.cbSize = sizeof info;
          info.fMask = SIF_TRACKPOS;
          if (CoolSB_GetScrollInfo(m_hWnd, SB_VERT, &info) && info.nTrackPos != m_scrollY)
            ScrollVertBy(info.nTrackPos - m_scrollY);
          break;
        }
        default: break;  // SB_THUMBPOSITION does not move the view
      }
      return 0;
    default:
      break;
  }
  return CScrollWndCtrl::WindowProc(message, wParam, lParam);
}
