// CSimpleListCtrl's mouse and keys: hit test, click selection with Ctrl and Shift,
// header sorting and divider drags, hot tracking, the start of a drag or a rubber band,
// focus moves by navigation keys, type-ahead and the double click.
#include <algorithm>

#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"

namespace {

// Right and bottom edges are outside, so neighbouring rectangles never share a pixel and an empty
// rectangle contains no point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// OnTimer tells the list's timers apart by these ids, so they must stay distinct.
constexpr UINT_PTR kTypeAheadTimer = 8888;
constexpr UINT kTypeAheadMs = 500;  // characters typed within this time search together
constexpr UINT_PTR kAutoScrollTimer = 8889;
constexpr UINT kAutoScrollMs = 100;
constexpr int kAutoScrollStep = 50;  // pixels per tick while dragging past an edge
constexpr UINT_PTR kDelayedRenameTimer = 8890;
constexpr UINT_PTR kRefreshTimer = 8891;
constexpr UINT_PTR kCornerTimer = 8892;
constexpr UINT kCornerStepMs = 30;    // the corner badge's frames while the mouse is over it
constexpr UINT kCornerLeaveMs = 50;   // and back when the mouse leaves the list
constexpr UINT_PTR kCornerFadeInTimer = 8893;
constexpr UINT kCornerFadeStepMs = 10;
constexpr UINT kHoverMs = 1000;       // hover time without a tooltip window
// A second, slow click on the text of the only selected row renames it after this time,
// unless a double click, a right click or a move cancels it first.
constexpr UINT kDelayedRenameMs = 1000;
// Characters a file name may not hold.
constexpr wchar_t kInvalidNameChars[] = L"/\\?:<>*\"|";

}  // namespace

// Returns a row index, kHitHeader, kHitPlaceholder or -1 for nothing, with the column in the
// second argument. Areas are tried from the top layer down: corner badge, header, placeholder,
// rows. Real row indexes are expected to lie below kHitPlaceholder, which is how callers tell them
// apart. Hold itemLock if the index is used afterwards.
int CSimpleListCtrl::HitTest(POINT point, int* column) {
  // Gives the pointer a target when the caller passed none, so the code below can write to it
  // without testing.
  int unused = -1;
  if (column == nullptr) column = &unused;
  *column = -1;
  if (point.x == 0 && point.y == 0) return -1;
  CAutoLock lock(&itemLock);
  if (Inside(cornerRect, point)) return -1;  // the corner badge covers what lies below it
  if (displayMode == 1) {
    const int top = itemArea.top - marginTop;
    if (point.y >= top && point.y < top + headerHeight) {
      // Columns are laid out from the scrolled left edge, and hidden ones take no width, so x is
      // advanced only for visible ones.
      int x = itemArea.left - scrollX;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].visible) continue;
        if (point.x >= x && point.x < x + columns[c].width) {
          *column = static_cast<int>(c);
          return kHitHeader;
        }
        x += columns[c].width;
      }
    }
  }
  if (placeholderRow && Inside(RowRect(placeholderRow.get()), point)) {
    *column = 0;
    return kHitPlaceholder;
  }
  // Only the line under the point can hold it.
  const int y = point.y - (itemArea.top - scrollY);
  auto [first, last] = LinesIn(y, y + 1);
  if (first >= last) return -1;
  // lineStart holds the first row of each line, so the start of the next line ends this one. In
  // tile modes a line holds several rows, and each of them is tried.
  for (int i = lineStart[static_cast<size_t>(first)]; i < lineStart[static_cast<size_t>(last)]; ++i) {
    // Line entries beyond the end of the list end the search instead of being read.
    RowInfo* row = i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : nullptr;
    if (row == nullptr) break;
    const RECT rect = RowRect(row);
    if (!row->enabled || !Inside(rect, point)) continue;
    // A tile counts as one cell, so a hit anywhere in it is column 0.
    if (displayMode != 1) {
      *column = 0;
      return row->index;
    }
    int x = rect.left;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (!columns[c].visible) continue;
      // A pixel on the border of two columns goes to the left one, which is tested first.
      if (point.x >= x && point.x <= x + columns[c].width) {
        *column = static_cast<int>(c);
        return row->index;
      }
      x += columns[c].width;
    }
  }
  // Also reached for a point beside the last visible column, which counts as empty space.
  return -1;
}

// The page size for Page Up and Page Down. A row that is only partly in view counts in full.
int CSimpleListCtrl::CountVisibleRows() {
  CAutoLock lock(&itemLock);
  const int y0 = itemArea.top - scrollY;
  // The two arguments come down to scrollY and scrollY plus the height of the item area.
  auto [first, last] = LinesIn(itemArea.top - y0, itemArea.bottom - y0);
  int count = 0;
  // The test first < last comes ahead of the table access, so lineStart is not read when no line
  // is in view.
  for (int i = first < last ? lineStart[static_cast<size_t>(first)] : 0; first < last && i < lineStart[static_cast<size_t>(last)]; ++i) {
    RowInfo* r = i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : nullptr;
    if (r == nullptr) break;
    const RECT rect = RowRect(r);
    if (r->enabled && rect.left < itemArea.right && itemArea.left < rect.right && rect.top < itemArea.bottom &&
        itemArea.top < rect.bottom)
      ++count;
  }
  return count;
}

// Moves from the first selected row, and a target of -1 means stay. Without a selection Page Down,
// Home, Right and Down go to the first row and End to the last, while Page Up, Left and Up do
// nothing.
void CSimpleListCtrl::MoveFocusByKey(int key) {
  int target = -1;
  {
    // Picked and selected under one hold of the item lock: a sort on the drawing thread
    // renumbers the rows, and an index kept past the lock could name another row.
    CAutoLock lock(&itemLock);
    const int n = static_cast<int>(rows.size());
    if (n == 0) return;
    std::vector<int> selected = GetSelectedItems(true);
    const bool any = !selected.empty();
    const int s = any ? selected[0] : -1;
    switch (key) {
      case VK_PRIOR: if (any) target = std::max(s - CountVisibleRows(), 0); break;
      case VK_NEXT: target = any ? std::min(s + CountVisibleRows(), n - 1) : 0; break;
      case VK_END: target = n - 1; break;
      case VK_HOME: target = 0; break;
      case VK_LEFT: if (any) target = std::max(s - 1, 0); break;
      case VK_RIGHT: target = any ? std::min(s + 1, n - 1) : 0; break;
      // Up and Down move by a whole line and do not clamp. With 4 tiles per line and 10 rows, Down
      // from row 7 would be 11, past the last index 9, so the focus stays.
      case VK_UP: if (any && s - itemsPerLine >= 0) target = s - itemsPerLine; break;
      case VK_DOWN:
        if (!any) target = 0;
        else if (s + itemsPerLine <= n - 1) target = s + itemsPerLine;
        break;
      default: break;
    }
    if (target < 0) return;
    // Select it alone, also when it was selected among others.
    SelectItem(target, false, true);
    SelectItem(target, true, false);
  }
}

// Null deselects all rows. Only rows whose state differs are marked for repaint, and the result
// tells the caller whether a selection message is due. The caller holds itemLock, since the rows
// are walked without taking it here.
bool CSimpleListCtrl::SelectOnly(RowInfo* keep) {
  bool changed = false;
  for (RowInfo* row : rows) {
    bool want = row == keep;
    if (row->selected != want) {
      row->selected = want;
      row->dirty = true;
      changed = true;
    }
  }
  return changed;
}

// A press of either button on the header (in a divider zone it starts a divider drag;
// the focus row goes) or on the placeholder tile (every row is deselected). True when
// the selection changed. Under itemLock.
bool CSimpleListCtrl::PressHeaderOrPlaceholder(int hit, int column, POINT point) {
  if (hit == kHitPlaceholder) {
    placeholderRow->dirty = true;
    return SelectOnly(nullptr);
  }
  if (Inside(GetColumnDividerRect(column), point)) {
    resizeColumn = column;
    // Mode 2 is the divider drag: OnMouseMove resizes the column while it lasts, and OnLButtonUp
    // does not take the release for a sort click.
    mouseMode = 2;
  }
  columns[static_cast<size_t>(column)].dirty = true;
  // The old focus row has to be marked before its index is forgotten, or it would keep its focus
  // look on screen.
  MarkRowDirty(focusRow);
  focusRow = -1;
  return false;
}

// Focus goes only to a selected row, so callers change the selection first. The changed flag is
// set but never cleared, which lets a caller collect several changes in it.
void CSimpleListCtrl::MoveFocusTo(RowInfo* row, bool* changed) {
  if (!row->selected || row->index == focusRow) return;
  MarkRowDirty(focusRow);
  focusRow = row->index;
  *changed = true;
}

// Handles what a press can decide at once; the rest waits for OnLButtonUp. A Ctrl press selects
// nothing here, since the toggle happens on release, and a plain press on one of several selected
// rows leaves them selected so that they can be dragged together. Messages to the parent are
// collected in locals and posted after the lock is released.
void CSimpleListCtrl::OnLButtonDown(WPARAM keys, POINT point) {
  buttonPressed = 1;
  SetFocus(m_hWnd);
  const bool ctrl = (keys & MK_CONTROL) != 0 || toggleSelectMode;
  // In toggle mode a click acts as a Ctrl click, and Shift is ignored.
  const bool shift = (keys & MK_SHIFT) != 0 && !toggleSelectMode;
  bool changed = false;
  bool onHeader = false;
  int ensure = -1;
  int clickRow = -1, clickColumn = -1;
  {
    CAutoLock lock(&itemLock);
    CancelDelayedRename();
    // With the mouse captured, moves and the release reach the list even outside its window, which
    // the auto-scroll timer below relies on.
    SetCapture(m_hWnd);
    SetTimer(m_hWnd, kAutoScrollTimer, kAutoScrollMs, nullptr);
    int column = -1;
    int hit = HitTest(point, &column);
    if (hit == kHitHeader || hit == kHitPlaceholder) {
      onHeader = hit == kHitHeader;
      changed = PressHeaderOrPlaceholder(hit, column, point);
    } else if (hit >= 0) {
      RowInfo* row = rows[static_cast<size_t>(hit)];
      CellInfo* cell = column >= 0 && column < static_cast<int>(row->cells.size()) ? row->cells[static_cast<size_t>(column)].get() : nullptr;
      clickRow = hit;
      clickColumn = column;
      if (!ctrl) {
        if (shift) {
          int anchor = rangeStartRow < 0 ? hit : rangeStartRow;
          int end = rangeEndRow < 0 ? hit : rangeEndRow;
          int from, to;
          // After a plain click both ends of the range are the same row. From anchor 3, Shift and
          // a click on 7 selects 3 to 7, and a click on 1 selects 1 to 3.
          if (anchor == end) {
            from = std::min(hit, anchor);
            to = std::max(hit, anchor);
          } else if (hit < anchor) {
            // The ends differ after a rubber band. With a range of 3 to 6, a click on 1 selects 1
            // to 3.
            from = hit;
            to = anchor;
            focusRow = anchor;
          } else if (hit > end) {
            // With the same range of 3 to 6, a click on 9 selects 6 to 9.
            from = end;
            to = hit;
            rangeStartRow = focusRow;
          } else {
            // A click within the range shortens it: with 3 to 6, a click on 5 selects 3 to 5.
            from = anchor;
            to = hit;
            focusRow = anchor;
          }
          for (RowInfo* r : rows) {
            bool want = r->index >= from && r->index <= to;
            if (r->selected != want) {
              r->selected = want;
              r->dirty = true;
              changed = true;
            }
          }
        } else if (row->selected) {
          // The zone for a slow second click: as tall as the text but as wide as the cell, so the
          // space behind a short name counts too. Without a cell it is empty.
          RECT band{cell ? cell->cellRect.left : 0, cell ? cell->textRect.top : 0, cell ? cell->cellRect.right : 0,
                    cell ? cell->textRect.bottom : 0};
          // A rename is armed only when this row is the single selected one, its cell can be
          // edited and the row is in view.
          if (cell && cell->editable && GetSelectedItems(true).size() == 1 && IsItemVisible(hit, false) &&
              Inside(band, point)) {
            renameRow = hit;
            renameColumn = column;
            // The index may be out of date when the timer fires, so the key is kept with it and
            // OnTimer looks the row up again.
            renameKey = row->key;
            SetTimer(m_hWnd, kDelayedRenameTimer, kDelayedRenameMs, nullptr);
          }
        } else if (cell && (Inside(cell->textRect, point) || Inside(cell->iconRect, point))) {
          // Only the text or the icon of an unselected row selects it at once. A press on the
          // blank part leaves the selection alone, and OnMouseMove may begin a rubber band there.
          changed = SelectOnly(row);
        }
        // A plain click starts a new Shift range. A Shift click keeps the anchor, so that the next
        // one measures from it again.
        if (!shift) rangeStartRow = rangeEndRow = hit;
      }
      MoveFocusTo(row, &changed);
      ensure = hit;
    } else if (!ctrl && !shift) {
      // A plain press on empty space deselects all rows; with Ctrl or Shift the selection
      // survives, so a rubber band can add to it.
      changed = SelectOnly(nullptr);
    }
    // A divider drag computes the width from this value and the total mouse movement. Adding up
    // single steps would drift once the minimum width had cut one of them.
    for (ColumnInfo& c : columns) c.widthAtDragStart = c.width;
    downPoint = lastMousePoint = point;
    // Kept relative to the content, so the starting corner of a rubber band scrolls along with the
    // rows.
    downPointContent = POINT{point.x + scrollX, point.y + scrollY};
  }
  if (clickRow >= 0) PostToParent(WM_LIST_ITEMCLICK, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(clickRow, clickColumn));
  if (ensure >= 0) EnsureVisible(ensure);
  if (changed && !onHeader) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  RequestRedraw(false, false, -1);
}

void CSimpleListCtrl::OnLButtonUp(WPARAM keys, POINT point) {
  buttonPressed = 0;
  // A negative point means no press is open, for instance because EndPressAfterDrag has already
  // closed it; the release is then ignored.
  if (downPoint.x < 0 || downPoint.y < 0) return;
  const bool ctrl = (keys & MK_CONTROL) != 0 || toggleSelectMode;
  const bool shift = (keys & MK_SHIFT) != 0;
  bool sortChanged = false;
  bool selChanged = false;
  bool badge = false;
  int ensure = -1;
  int hit = -1;
  bool cornerClick = false;
  {
    CAutoLock lock(&itemLock);
    if (GetCapture() == m_hWnd) ReleaseCapture();
    KillTimer(m_hWnd, kAutoScrollTimer);
    SetFocus(m_hWnd);
    // A release on the turning corner once it is shown nearly opaque: the parent plays what
    // the corner stands for, and the corner's hot rectangle goes.
    cornerClick = cornerAnimation && Inside(cornerRect, point) && cornerAlpha > 200;
    if (cornerClick) {
      cornerAnimation = 0;
      cornerRect = RECT{};
      cornerHot = 0;
    } else if (mouseMode != 3) {
      // A release that ends a rubber band is kept out of this branch, since treating it as a click
      // would replace the rows the band selected.
      int column = -1;
      hit = HitTest(point, &column);
      if (hit == kHitHeader) {
        ColumnInfo& info = columns[static_cast<size_t>(column)];
        info.dirty = true;
        // Sorts only for a release on the header proper: not in the divider zone, not at the end
        // of a resize, and only if the column has a title and a comparison function.
        if (!Inside(GetColumnDividerRect(column), point) && mouseMode != 2 && !info.title.IsEmpty() && info.compare) {
          if (column != sortColumn) {
            sortColumn = column;
            // A newly chosen column starts in its own direction; a further click on it flips
            // between 0 and 1.
            sortDescending = info.sortParam;
          } else {
            sortDescending = sortDescending == 1 ? 0 : 1;
          }
          MarkAllDirty();
          sortChanged = true;
        }
      } else if (hit == kHitPlaceholder) {
        placeholderRow->dirty = true;
      } else if (hit >= 0) {
        RowInfo* row = rows[static_cast<size_t>(hit)];
        if (ctrl) {
          // The Ctrl toggle left open by OnLButtonDown. Focus follows only if the row ends up
          // selected, since MoveFocusTo skips unselected rows.
          row->selected = !row->selected;
          row->dirty = true;
          selChanged = true;
          MoveFocusTo(row, &selChanged);
          ensure = hit;
        } else if (!shift) {
          CellInfo* cell = column >= 0 && column < static_cast<int>(row->cells.size()) ? row->cells[static_cast<size_t>(column)].get() : nullptr;
          // NoteOpen stands last so that a note is taken only once the other conditions hold and a
          // message will really be posted for it.
          badge = cell && cell->badgeClickable && Inside(cell->badgeRect, point) && NoteOpen(kBadgeClickNote, hit);
          // Reduces a multiple selection, which the press kept for a possible drag, to the row
          // clicked.
          selChanged = SelectOnly(row);
          MoveFocusTo(row, &selChanged);
        }
      }
    }
    // From here on OnMouseMove sees no open press and a second release is ignored.
    downPoint = lastMousePoint = downPointContent = POINT{-1, -1};
    resizeColumn = -1;
    mouseMode = 0;
  }
  if (cornerClick) PostToParent(WM_LIST_BUSYCLICK, 0, 0);
  // The hit is still -1 after a rubber band or a click on the corner, so neither of them can ask
  // for an upload.
  if (hit == kHitPlaceholder && displayMode != 1) PostToParent(WM_LIST_UPLOAD_REQUEST, reinterpret_cast<WPARAM>(m_hWnd), 0);
  // The row's key is kept with the post (TakeBadgeRow): a cancel must reach the row clicked,
  // not the one the engine's updates moved to its index meanwhile.
  if (badge && !PostToParent(WM_LIST_CELLBUTTONCLICK, reinterpret_cast<WPARAM>(m_hWnd), hit)) {
    CAutoLock lock(&itemLock);
    // No message went out, so its note has to go as well, or it would be left for a later message
    // to find.
    postedOpens.DropLast();
  }
  if (selChanged) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  if (sortChanged) PostToParent(WM_LIST_SORT_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 1);
  if (ensure >= 0) EnsureVisible(ensure);
  RequestRedraw(sortChanged, sortChanged, -1);
}

// Adjusts the selection before the parent hears of the right click. A press on a selected row
// keeps the whole selection; on empty space it clears it.
void CSimpleListCtrl::OnRButtonDown(WPARAM keys, POINT point) {
  SetFocus(m_hWnd);
  const bool ctrl = (keys & MK_CONTROL) != 0 || toggleSelectMode;
  // With Ctrl held the selection, the focus row and the mouse capture stay as they are and only
  // the right click is reported.
  if (ctrl) {
    PostToParent(WM_LIST_RCLICK, reinterpret_cast<WPARAM>(m_hWnd), 1);
    return;
  }
  bool changed = false;
  bool onHeader = false;
  int ensure = -1;
  int hit;
  {
    CAutoLock lock(&itemLock);
    SetCapture(m_hWnd);
    int column = -1;
    hit = HitTest(point, &column);
    if (hit == -1) {
      changed = SelectOnly(nullptr);
    } else if (hit == kHitHeader || hit == kHitPlaceholder) {
      onHeader = hit == kHitHeader;
      changed = PressHeaderOrPlaceholder(hit, column, point);
    } else {
      RowInfo* row = rows[static_cast<size_t>(hit)];
      CellInfo* cell = column >= 0 && column < static_cast<int>(row->cells.size()) ? row->cells[static_cast<size_t>(column)].get() : nullptr;
      if (!row->selected) {
        // On an unselected row the others are deselected in either case, but the row itself is
        // selected only if the press was on its text or icon.
        bool onContent = cell && (Inside(cell->textRect, point) || Inside(cell->iconRect, point));
        for (RowInfo* r : rows) {
          bool want = r == row && onContent;
          if (r != row && r->selected) {
            r->selected = false;
            r->dirty = true;
            changed = true;
          } else if (r == row && want) {
            r->selected = true;
            r->dirty = true;
            changed = true;
          }
        }
      }
      if ((keys & MK_SHIFT) == 0) rangeStartRow = rangeEndRow = hit;
      if (row->selected) {
        MoveFocusTo(row, &changed);
        ensure = hit;
      }
    }
    for (ColumnInfo& c : columns) c.widthAtDragStart = c.width;
    downPoint = lastMousePoint = point;
    downPointContent = POINT{point.x + scrollX, point.y + scrollY};
  }
  if (ensure >= 0) EnsureVisible(ensure);
  // Posted ahead of the right click, so the parent learns of the new selection before it handles
  // the click.
  if (changed && !onHeader) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), hit);
  RequestRedraw(false, false, -1);
  PostToParent(WM_LIST_RCLICK, reinterpret_cast<WPARAM>(m_hWnd), hit);
}

void CSimpleListCtrl::OnRButtonUp() {
  if (GetCapture() == m_hWnd) ReleaseCapture();
  KillTimer(m_hWnd, kAutoScrollTimer);
  SetFocus(m_hWnd);
  {
    CAutoLock lock(&itemLock);
    // A rename still waiting from an earlier slow click must not open once the right button has
    // been used.
    CancelDelayedRename();
    downPoint = lastMousePoint = downPointContent = POINT{-1, -1};
    resizeColumn = -1;
    mouseMode = 0;
  }
  RequestRedraw(false, false, -1);
}

void CSimpleListCtrl::EndPressAfterDrag() {
  // The drag took the button's release: the press that started it ends here, or the list
  // would keep the mouse captured and every later click anywhere would come to it.
  if (GetCapture() == m_hWnd) ReleaseCapture();
  KillTimer(m_hWnd, kAutoScrollTimer);
  CAutoLock lock(&itemLock);
  // A release that still arrives after this finds a negative point and OnLButtonUp returns at
  // once.
  downPoint = lastMousePoint = downPointContent = POINT{-1, -1};
  mouseMode = 0;
}

// Does three jobs in one pass under the lock: hot tracking, the divider drag, and the choice
// between dragging rows and a rubber band. The outcome is kept in locals and carried out after the
// lock is released.
void CSimpleListCtrl::OnMouseMove(WPARAM keys, POINT point) {
  const bool hot = Inside(cornerRect, point);
  if (hot != (cornerHot != 0)) {
    cornerHot = hot ? 1 : 0;
    // The timer plays the corner's frames forwards or backwards depending on cornerHot, so it is
    // started on each change of that flag.
    SetTimer(m_hWnd, kCornerTimer, kCornerStepMs, nullptr);
  }
  TrackMouse();
  const bool buttons = (keys & (MK_LBUTTON | MK_RBUTTON)) != 0;
  bool dirtied = false;
  bool startDrag = false;
  bool band = false;
  int dragRow = -1;
  {
    CAutoLock lock(&itemLock);
    int column = -1;
    int hit = HitTest(point, &column);
    // Marks an element for repaint only when its hot state really changes, so moving within one
    // row costs no redraw.
    auto setHot = [&](bool& flag, bool want, bool& dirty) {
      if (flag != want) {
        flag = want;
        dirty = true;
        dirtied = true;
      }
    };
    if (hit == -1) {
      for (RowInfo* r : rows) setHot(r->hot, false, r->dirty);
      for (ColumnInfo& c : columns) setHot(c.hot, false, c.dirty);
      if (placeholderRow) setHot(placeholderRow->hot, false, placeholderRow->dirty);
    } else if (hit >= 0 && hit < kHitPlaceholder && (keys & MK_LBUTTON) == 0) {
      for (RowInfo* r : rows) setHot(r->hot, r->index == hit, r->dirty);
      RowInfo* row = rows[static_cast<size_t>(hit)];
      // A row showing progress is repainted on each move over it, even though its hot state stays
      // the same.
      if (row->progress != -1) {
        row->dirty = true;
        dirtied = true;
      }
    } else if (hit == kHitPlaceholder && !buttons) {
      setHot(placeholderRow->hot, true, placeholderRow->dirty);
    } else if (hit == kHitHeader && !buttons) {
      for (size_t c = 0; c < columns.size(); ++c) setHot(columns[c].hot, static_cast<int>(c) == column, columns[c].dirty);
    }
    // A new target needs a new hover period: clearing the flag makes the next TrackMouse call ask
    // for one.
    if (hit != lastHit) hoverTracking = 0;
    lastHit = hit;
    if (hit == -1 || hit == kHitHeader || column < 0) {
      if (tooltipWnd) SendMessageW(tooltipWnd, TTM_TRACKACTIVATE, FALSE, 0);
    }
    if ((keys & MK_LBUTTON) && mouseMode == 2 && resizeColumn >= 0) {
      ColumnInfo& info = columns[static_cast<size_t>(resizeColumn)];
      // Pressed at x 200 on a column 100 wide, a move to 230 gives 130. With a minimum of 40, a
      // move to 120 gives 40 rather than 20.
      int width = std::max(point.x - downPoint.x + info.widthAtDragStart, info.minWidth);
      int change = std::abs(width - info.width);
      info.width = width;
      // The width changes at once, but the costly new layout waits until at least 2 pixels have
      // built up. After two moves of 1 pixel the third one triggers it and the count starts again
      // at 0.
      if (resizeDistance < 2) {
        resizeDistance += change;
      } else {
        ClearRowSkinRects();
        MarkAllDirty();
        resizeDistance = 0;
        dirtied = false;
        band = false;
        // Posted and redrawn after the lock.
        startDrag = false;
        // The value -2 stands for a relayout after a resize, -1 for no drag; it is acted on once
        // the lock is released.
        dragRow = -2;
      }
    } else if (buttons && downPoint.x >= 0) {
      if (mouseMode != 0) {
        // Once a mode is set it lasts until the release: a running rubber band goes on, and other
        // modes start nothing new here.
        band = mouseMode == 3;
      } else {
        int downColumn = -1;
        // What happens depends on where the button went down, not on where the mouse is now.
        int down = HitTest(downPoint, &downColumn);
        if (down == -1 || down == kHitHeader || down == kHitPlaceholder) {
          band = true;
        } else if (std::abs(point.x - downPoint.x) > 2 || std::abs(point.y - downPoint.y) >= 3) {
          // The mouse has moved 3 pixels or more in one direction, so this is no longer a slow
          // click on the name.
          CancelDelayedRename();
          RowInfo* row = rows[static_cast<size_t>(down)];
          CellInfo* cell = downColumn >= 0 && downColumn < static_cast<int>(row->cells.size())
                               ? row->cells[static_cast<size_t>(downColumn)].get() : nullptr;
          bool onContent = cell && (Inside(cell->textRect, downPoint) || Inside(cell->iconRect, downPoint));
          // Selected rows can be dragged from any point on them, an unselected row only by its
          // text or icon.
          if (row->selected || onContent) {
            if (m_dragEnabled == 1) {
              startDrag = true;
              dragRow = down;
            }
          } else {
            // The blank part of an unselected row behaves like empty space.
            band = true;
            focusRow = -1;
          }
        }
      }
    }
  }
  if (dragRow == -2) {
    RequestRedraw(true, false, -1);
    PostToParent(WM_LIST_COLUMN_RESIZED, 0, 0);
    return;
  }
  // Posted to the list itself, so the drag begins from its own message after this handler has
  // returned.
  if (startDrag) PostMessageW(m_hWnd, WM_LIST_START_DRAG, static_cast<WPARAM>(dragRow), 0);
  if (band && fileViewMode == 1 && (mouseMode == 0 || mouseMode == 3)) {
    int dx = std::abs(point.x - lastMousePoint.x);
    int dy = std::abs(point.y - lastMousePoint.y);
    // The band opens only when the mouse is 2 or more pixels away from the starting corner in both
    // directions. The start is converted back from content coordinates because the list may have
    // scrolled since the press.
    bool bigEnough = std::abs(point.x - (downPointContent.x - scrollX)) >= 2 && std::abs(point.y - (downPointContent.y - scrollY)) >= 2;
    if (bigEnough && (dx > 0 || dy > 0)) {
      lastMousePoint = point;
      CancelDelayedRename();
      mouseMode = 3;
      // Takes itemLock itself and posts the selection message; here only the redraw remains.
      SelectInBand(point, (keys & (MK_CONTROL | MK_SHIFT)) != 0 || toggleSelectMode);
      dirtied = true;
    }
  }
  if (dirtied) RequestRedraw(false, false, -1);
}

// Recomputes the selection from the whole band on each call instead of tracking what was entered
// or left, so skipped mouse positions do no harm. Without toggle the band alone decides. With
// toggle it adds rows and, when it shrinks, takes back only those it added itself.
void CSimpleListCtrl::SelectInBand(POINT cursor, bool toggle) {
  bool changed = false;
  {
    CAutoLock lock(&itemLock);
    POINT start{downPointContent.x - scrollX, downPointContent.y - scrollY};
    // The extra pixel includes the cursor's own position and keeps the band from being empty when
    // both corners share a coordinate.
    RECT band{std::min(start.x, cursor.x), std::min(start.y, cursor.y), std::max(start.x, cursor.x) + 1,
              std::max(start.y, cursor.y) + 1};
    // The press point within the content serves as the band's identity: it stays the same while
    // the list scrolls and marks the rows this band has selected.
    const POINT mark = downPointContent;
    auto hasMark = [&](const RowInfo* r) { return r->bandMark.x == mark.x && r->bandMark.y == mark.y; };
    // The range ends are built anew on each call. Rows are visited in list order, so the first one
    // found becomes the start and the last one the end for a later Shift click.
    rangeStartRow = rangeEndRow = -1;
    for (RowInfo* row : rows) {
      const RECT rect = RowRect(row);
      bool touched = row->enabled && rect.left < band.right && band.left < rect.right && rect.top < band.bottom &&
                     band.top < rect.bottom;
      if (!toggle) {
        if (touched) {
          rangeEndRow = row->index;
          if (rangeStartRow < 0) rangeStartRow = row->index;
          if (!row->selected) {
            row->selected = true;
            row->bandMark = mark;
            row->dirty = changed = true;
          }
        } else if (row->selected) {
          row->selected = false;
          row->bandMark = POINT{-1, -1};
          row->dirty = changed = true;
        }
      } else if (touched) {
        // A row the band touches that was selected before the band keeps its state.
        if (!row->selected && !hasMark(row)) {
          row->selected = true;
          row->bandMark = mark;
          row->dirty = changed = true;
          rangeEndRow = row->index;
          if (rangeStartRow < 0) rangeStartRow = row->index;
        }
      } else if (row->selected && hasMark(row)) {
        row->selected = false;
        row->bandMark = POINT{-1, -1};
        row->dirty = changed = true;
      }
    }
  }
  if (changed) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  RequestRedraw(false, false, -1);
}

void CSimpleListCtrl::OnLButtonDblClk(POINT point) {
  SetFocus(m_hWnd);
  int column = -1;
  int hit;
  bool relayout = false;
  bool open = false;
  {
    CAutoLock lock(&itemLock);
    // The first click of the pair may have armed a rename; without this the edit box could open on
    // top of the opened item.
    CancelDelayedRename();
    hit = HitTest(point, &column);
    if (hit == kHitHeader && Inside(GetColumnDividerRect(column), point)) {
      ColumnInfo& info = columns[static_cast<size_t>(column)];
      // A double click on a divider fits the column to its content, but only if a content width
      // has been stored.
      if (info.contentWidth > 0) {
        info.width = info.contentWidth;
        MarkAllDirty();
        relayout = true;
      }
    } else if (hit >= 0 && hit < kHitPlaceholder) {
      // The row's key is kept while the row hit is still the row at that index.
      const ColumnInfo* info = GetColumn(column);
      // Columns marked as links do not open the row. The note is taken under the same lock as the
      // hit test, so index and key belong together.
      open = (info == nullptr || !info->linkColumn) && NoteOpen(2, hit);
    }
  }
  if (relayout) {
    RequestRedraw(true, false, -1);
    return;
  }
  if (open) PostOpen(2, hit);
}

// Remembers which row a message is about before it is posted, because its index may name another
// row when the message arrives. Call it under itemLock, directly after the index was found. False
// means there is no such row and nothing must be posted.
bool CSimpleListCtrl::NoteOpen(WPARAM how, int row) {
  RowInfo* item = GetItem(row);
  if (item == nullptr) return false;
  postedOpens.Note(how, row, item->key);
  return true;
}

// Sends the message for a note NoteOpen has just taken. If posting fails the note is dropped
// again, so notes and messages stay paired.
void CSimpleListCtrl::PostOpen(WPARAM how, int row) {
  if (PostToParent(WM_LIST_ITEM_OPEN, how, row)) return;
  CAutoLock lock(&itemLock);
  postedOpens.DropLast();
}

// The receiver's side of NoteOpen. The function passed in turns the remembered key into the row's
// present index, or -1 if the row has left the list.
int CSimpleListCtrl::TakeOpenedRow(WPARAM how, LPARAM row) {
  CAutoLock lock(&itemLock);
  return postedOpens.TakeRow(how, row, rows.size(), [&](const CString& key) {
    const RowInfo* item = keyIndex.Find(KeyView(key));
    return item == nullptr ? -1 : item->index;
  });
}

// Each character restarts the pause timer and extends the search text, which OnTimer empties once
// the user stops typing.
void CSimpleListCtrl::OnChar(wchar_t ch) {
  KillTimer(m_hWnd, kTypeAheadTimer);
  typeAheadText += ch;
  int found = -1;
  {
    CAutoLock lock(&itemLock);
    std::vector<int> selected = GetSelectedItems(true);
    const int n = static_cast<int>(rows.size());
    // The search starts behind the first selected row, so typing a letter again after the pause
    // moves on to the next match.
    const int start = selected.empty() ? 0 : selected[0] + 1;
    CString wanted = typeAheadText;
    wanted.MakeLower();
    auto matches = [&](int i) {
      RowInfo* row = rows[static_cast<size_t>(i)];
      if (!row->enabled || row->cells.empty()) return false;
      // A text shorter than what was typed comes back whole and so fails the comparison below.
      CString text = row->cells[0]->text.Left(wanted.GetLength());
      text.MakeLower();
      return text == wanted;
    };
    for (int i = start; i < n && found < 0; ++i) if (matches(i)) found = i;
    // Wraps around to the top. With 10 rows and row 4 selected, rows 5 to 9 are tried first, then
    // 0 to 4, the selected row last.
    for (int i = 0; i < std::min(start, n) && found < 0; ++i) if (matches(i)) found = i;
  }
  if (found >= 0) {
    SelectItem(found, false, true);
    SelectItem(found, true, false);
  }
  SetTimer(m_hWnd, kTypeAheadTimer, kTypeAheadMs, nullptr);
}

// Keeps scrolling while the button is held past the upper or lower edge, where a still mouse sends
// no more moves.
void CSimpleListCtrl::OnAutoScrollTimer() {
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(m_hWnd, &cursor);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int step = cursor.y < client.top ? -kAutoScrollStep : cursor.y > client.bottom ? kAutoScrollStep : 0;
  if (GetCapture() == m_hWnd && mouseMode == 3) {
    if (step != 0) ScrollBy(step);
    // Runs on each tick, also without a mouse move, because scrolling brings new rows under a
    // cursor that stands still.
    SelectInBand(cursor, (GetKeyState(VK_CONTROL) < 0) || (GetKeyState(VK_SHIFT) < 0) || toggleSelectMode);
  } else if (mouseMode == 1 && step != 0 && cursor.y >= client.top - 125 && cursor.y <= client.bottom + 65 &&
             cursor.x >= client.left && cursor.x < client.right) {
    // In mode 1 the list scrolls only while the cursor is above or below it within its width, at
    // most 125 pixels above the top or 65 below the bottom. The selection is not touched.
    ScrollBy(step);
  }
}

void CSimpleListCtrl::TrackMouse() {
  CAutoLock lock(&itemLock);
  // One request stays valid until the hover or the leave arrives. Asking again on each move would
  // restart the hover time over and over.
  if (hoverTracking) return;
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
  if (tooltipWnd) {
    const LRESULT delay = SendMessageW(tooltipWnd, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
    // The tooltip's own delay replaces the default of 1000 ms when there is one.
    if (delay > 0) tme.dwHoverTime = static_cast<DWORD>(delay);
  }
  TrackMouseEvent(&tme);
  hoverTracking = 1;
}

// Returns true when it has set the cursor, false when the default one should be used.
bool CSimpleListCtrl::UpdateCursor(POINT point) {
  if (Inside(cornerRect, point) && cornerAlpha > 200) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
  }
  CAutoLock lock(&itemLock);
  int column = -1;
  const int hit = HitTest(point, &column);
  if (hit == kHitHeader && column >= 0 && Inside(GetColumnDividerRect(column), point)) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return true;
  }
  // During a divider drag the sizing cursor stays even when the mouse has left the divider, as it
  // does at the minimum width.
  if (mouseMode == 2) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return true;
  }
  // A link column shows the hand only on rows whose progress is not -1.
  if (hit >= 0 && hit < kHitPlaceholder && column >= 0 && columns[static_cast<size_t>(column)].linkColumn &&
      rows[static_cast<size_t>(hit)]->progress != -1) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
  }
  return false;
}

void CSimpleListCtrl::OnMouseHover(POINT point) {
  CString tip;
  {
    CAutoLock lock(&itemLock);
    int column = -1;
    const int hit = HitTest(point, &column);
    if (hit >= 0 && hit < kHitPlaceholder && column >= 0) {
      CellInfo* cell = GetCell(hit, column);
      // The text is copied under the lock and shown after it, so the tooltip window is not called
      // while the rows are locked.
      if (cell) tip = cell->tooltip;
    }
    hoverTracking = 0;  // the next move asks for a new hover
  }
  if (!tip.IsEmpty()) ShowTooltip(tip, point);
}

// Takes the hot state off columns, rows and placeholder, and lets the corner play back to its
// first frame through the timer started at the end.
void CSimpleListCtrl::OnMouseLeave() {
  bool changed = false;
  {
    CAutoLock lock(&itemLock);
    if (tooltipWnd) SendMessageW(tooltipWnd, TTM_TRACKACTIVATE, FALSE, 0);
    auto clear = [&](bool& flag, bool& dirty) {
      if (!flag) return;
      flag = false;
      dirty = true;
      changed = true;
    };
    for (ColumnInfo& c : columns) clear(c.hot, c.dirty);
    for (RowInfo* r : rows) clear(r->hot, r->dirty);
    if (placeholderRow) clear(placeholderRow->hot, placeholderRow->dirty);
    hoverTracking = 0;
  }
  if (changed) RequestRedraw(false, false, -1);
  InvalidateRect(m_hWnd, nullptr, FALSE);
  cornerHot = 0;
  SetTimer(m_hWnd, kCornerTimer, kCornerLeaveMs, nullptr);
}

// The timers serve separate jobs that share little state. Some stop themselves after one tick,
// others run until their work is done.
void CSimpleListCtrl::OnTimer(UINT_PTR id) {
  if (id == kAutoScrollTimer) {
    OnAutoScrollTimer();
  } else if (id == kRefreshTimer) {
    std::vector<CString> keys;
    {
      // The keys are collected under refreshLock and the rows marked under itemLock afterwards, so
      // the two locks are never held together here.
      CAutoLock lock(&refreshLock);
      for (auto it = refreshCounts.begin(); it != refreshCounts.end();) {
        keys.push_back(it->first);
        // A count of 2 lasts three ticks: it falls to 1, 0 and -1, and the entry goes on the
        // third. The key was copied before that, so its row is repainted on the last tick as well.
        if (--it->second < 0) it = refreshCounts.erase(it);
        else ++it;
      }
      if (refreshCounts.empty()) KillTimer(m_hWnd, kRefreshTimer);
    }
    {
      CAutoLock lock(&itemLock);
      // A key whose row has gone is harmless, as MarkRowDirty ignores an index outside the list.
      for (const CString& key : keys) MarkRowDirty(FindItem(key));
    }
    RequestRedraw(false, false, -1);
  } else if (id == kCornerTimer) {
    const TUIImageInfo& corner = skinImages[kSlotCorner];
    // An image without frames gives 0 here, so the frame number never goes below zero.
    const int last = std::max(0, corner.nFrameCount - 1);
    // While the corner is still fading in, the ticks change nothing and the timer keeps running.
    if (cornerAlpha > 200) {
      if (cornerHot && cornerFrame < last) {
        ++cornerFrame;
      } else if (!cornerHot && cornerFrame > 0) {
        --cornerFrame;
      }
      InvalidateRect(m_hWnd, &cornerRect, FALSE);
      // Stops the timer at either end of the animation; the next change of cornerHot starts it
      // again.
      if ((cornerHot && cornerFrame >= last) || (!cornerHot && cornerFrame <= 0)) KillTimer(m_hWnd, kCornerTimer);
    }
  } else if (id == kCornerFadeInTimer) {
    KillTimer(m_hWnd, kCornerFadeInTimer);
    if (cornerAlpha <= 254) {
      // Adds 5 per tick up to 255, so a fade from 0 takes 51 ticks, about half a second at 10 ms
      // each. The timer is set again only while there is something left to add.
      cornerAlpha = std::min(255, cornerAlpha + 5);
      InvalidateRect(m_hWnd, &cornerRect, FALSE);
      SetTimer(m_hWnd, kCornerFadeInTimer, kCornerFadeStepMs, nullptr);
    }
  } else if (id == kTypeAheadTimer) {
    KillTimer(m_hWnd, kTypeAheadTimer);
    // The pause is over: the next character starts a new search.
    typeAheadText.Empty();
  } else if (id == kDelayedRenameTimer) {
    KillTimer(m_hWnd, kDelayedRenameTimer);
    if (GetListHooks().sendStat) GetListHooks().sendStat(kListRenameStatLine);
    int row, column;
    {
      // The row clicked, found by its key: rows added, sorted or listed again during the
      // pause have moved it, and one that went opens nothing.
      CAutoLock lock(&itemLock);
      RowInfo* clicked = renameRow >= 0 && !renameKey.IsEmpty() ? keyIndex.Find(KeyView(renameKey)) : nullptr;
      row = clicked != nullptr ? clicked->index : -1;
      column = renameColumn;
      // Cleared before the edit opens, so the pending rename is used once only.
      renameRow = renameColumn = -1;
      renameKey.Empty();
    }
    if (row >= 0) BeginLabelEdit(row, column, true);
    RequestRedraw(false, false, -1);
  }
}

void CSimpleListCtrl::SetFocused(int flag) {
  {
    CAutoLock lock(&itemLock);
    // The same value again ends here without marking rows or asking for a new layout.
    if (hotFocusFlag == flag) return;
    hotFocusFlag = flag;
    for (RowInfo* row : rows) {
      if (row->selected) row->dirty = true;
    }
    MarkRowDirty(focusRow);
  }
  RequestRedraw(true, false, -1);
}

void CSimpleListCtrl::CancelDelayedRename() {
  // Without a window KillTimer would look for a timer of the thread instead, hence the test.
  if (m_hWnd) KillTimer(m_hWnd, kDelayedRenameTimer);
  renameRow = renameColumn = -1;
  renameKey.Empty();
}

void CSimpleListCtrl::CancelRename() {
  CancelDelayedRename();
  CInPlaceEdit* edit = GetInPlaceEdit();
  // GetInPlaceEdit takes no list as an argument, so the edit may be open in another one; it is
  // cancelled only when its parent is this window.
  if (edit->GetSafeHwnd() != nullptr && edit->GetParentHwnd() == m_hWnd) edit->Cancel();
}

// Copies what the edit needs under the lock, creates the edit without it, then takes the lock
// again to record the row's key and select the row alone. Returns null when the cell is missing,
// not editable or has no text rectangle yet.
CInPlaceEdit* CSimpleListCtrl::BeginLabelEdit(int row, int column, bool redraw) {
  RECT rect;
  std::wstring text;
  CString key;
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr || !cell->editable || cell->textRect.right <= cell->textRect.left) return nullptr;
    key = GetItem(row)->key;
    rect = cell->textRect;
    // The edit starts at the text but runs to the right border of the cell, leaving room for a
    // longer name. In tile modes it takes the full width of the cell.
    rect.right = cell->cellRect.right;
    if (displayMode != 1) rect.left = cell->cellRect.left;
    text = cell->text.GetString();
    MarkRowDirty(row);
  }
  CInPlaceEdit* edit = GetInPlaceEdit();
  // An edit that is still open is closed first, and the row it covered is marked so that its text
  // is drawn again.
  if (edit->GetSafeHwnd() && IsWindowVisible(edit->GetSafeHwnd())) {
    {
      CAutoLock lock(&itemLock);
      MarkRowDirty(edit->GetEditItem());
    }
    ::DestroyWindow(edit->GetSafeHwnd());
  }
  // Asked with the item lock released: the view may call back into the list.
  const int selectMode = static_cast<int>(SendToParent(WM_LIST_QUERY_IS_FOLDER, static_cast<WPARAM>(row), column));
  // One line in the detail list; in the tiles the name wraps, centred, as it is drawn.
  const bool detail = displayMode == 1;
  const DWORD style = detail ? (WS_BORDER | ES_AUTOHSCROLL)
                             : (WS_BORDER | ES_MULTILINE | ES_CENTER | ES_AUTOVSCROLL | ES_NOHIDESEL);
  const UINT format = detail ? (DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EDITCONTROL)
                             : (DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  edit->StartEdit(style, rect, this, 0, row, column, kInvalidNameChars, text, format, -1, selectMode, 0);
  {
    CAutoLock lock(&itemLock);
    // Set only now, because closing the previous edit can run OnEditEnd, which empties this key.
    editKey = key;
    for (RowInfo* r : rows) {
      bool want = r->index == row;
      if (r->selected != want) {
        r->selected = want;
        r->dirty = true;
      }
    }
  }
  if (redraw) RequestRedraw(false, false, -1);
  return edit;
}

// While the flag is set AddItem records the key of each new row. The old key is emptied so that a
// row added earlier cannot be mistaken for the new one.
void CSimpleListCtrl::RenameNextNewItem() {
  CAutoLock lock(&itemLock);
  renameNewRow = 1;
  lastAddedKey.Empty();
}

LRESULT CSimpleListCtrl::OnEditEnd(const InPlaceEditResult* result) {
  if (result == nullptr) return 0;
  // The row the edit was opened on, by its key: rows that came, went or were sorted while
  // the user typed have moved it, and the name goes to it wherever it is now. A row that
  // left the list takes nothing (its index now names another row).
  int row = -1;
  CString name;
  {
    CAutoLock lock(&itemLock);
    RowInfo* edited = editKey.IsEmpty() ? nullptr : keyIndex.Find(KeyView(editKey));
    // Emptied at once, so a second end message for the same edit finds no row.
    editKey.Empty();
    if (edited != nullptr) {
      row = edited->index;
      name = edited->name;
    }
  }
  if (row < 0) {
    // The index the edit was opened with no longer helps, so the whole list is repainted to remove
    // what the edit left on screen.
    MarkAllDirty();
    RequestRedraw(false, false, -1);
    return 0;
  }
  ItemRenameInfo info{row, result->subItem, CString(result->text.c_str()), name};
  // Sent rather than posted, because info lives on this stack frame and the answer is needed. Zero
  // leaves it to the list to show the new text; any other answer means the list does not set it.
  if (SendToParent(WM_LIST_RENAME_DONE, HandedListRename(info).Number(), 0) == 0) {
    CString text = info.newText;
    text.Trim();
    // A name of blanks only is ignored and the old text stays.
    if (!text.IsEmpty()) SetItemText(row, result->subItem, text, nullptr, false);
  }
  {
    CAutoLock lock(&itemLock);
    MarkRowDirty(row);
  }
  RequestRedraw(false, false, -1);
  return 0;
}

// Takes navigation keys and Enter before normal dispatch; TRUE means the key is used up. Keys for
// other windows, such as an open edit box, pass through.
BOOL CSimpleListCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd) return FALSE;
  const int key = static_cast<int>(msg->wParam);
  if (key == VK_RETURN) {
    if (!IsWindowVisible(m_hWnd)) return TRUE;
    int row = -1;
    {
      CAutoLock lock(&itemLock);
      const std::vector<int> selected = GetSelectedItems(true);
      // Enter opens a row only when exactly one is selected. The note is taken under the same lock
      // as the selection is read, so the key belongs to the row meant.
      if (selected.size() == 1 && NoteOpen(1, selected[0])) row = selected[0];
    }
    if (row >= 0) PostOpen(1, row);
    // Enter is used up even when nothing was opened.
    return TRUE;
  }
  switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      MoveFocusByKey(key);
      return TRUE;
    default:
      return FALSE;
  }
}
