// CBaseListCtrl's input: hit testing, selection, mouse presses and moves, the rubber
// band, keys and type-ahead, and the in-place rename.
#include <algorithm>
#include <cwctype>

#include "com/oleauto.h"
#include "lists/base_list.h"
#include "lists/inplace_edit.h"

namespace {

// Timer ids are shared by the whole window, and base_list_frame.cpp uses 8892 and 8893 on it, so a
// new id must avoid those too.
constexpr UINT_PTR kTimerAutoScroll = 8889;
constexpr UINT_PTR kTimerRename = 8890;
constexpr UINT_PTR kTimerTypeAhead = 8888;
constexpr UINT kAutoScrollMs = 100;
constexpr UINT kRenameDelayMs = 1000;  // a slow second click opens the rename edit
constexpr UINT kTypeAheadMs = 500;
// The comparison is strict, so a drag starts at 3 pixels in either direction.
constexpr int kDragSlop = 2;         // pixels the pointer moves before a press becomes a drag
constexpr int kRenameLimit = 20;     // characters the rename edit takes
constexpr DWORD kEditStyle = 0x800145;  // WS_BORDER | ES_NOHIDESEL | ES_AUTOVSCROLL | ES_MULTILINE | ES_CENTER
constexpr UINT kEditMeasure = 0x2C11;   // DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK | DT_CENTER
const wchar_t kInvalidNameChars[] = L"/\\?:<>*|\"";

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A row no band selected (press points are never negative).
constexpr POINT kNoBandMark{-1, -1};

}  // namespace

// ---- hit testing ----

CBaseListItem* CBaseListCtrl::HitTestEmpty(POINT, int*) { return nullptr; }

// Tests in order of precedence: the indicator, the placeholder row, group headers, rows, and last
// the empty state. A group header gives column 0 but leaves the row at -1. The two early returns
// do not write row or column at all, so callers set theirs to -1 first. The pointer returned
// belongs to the list, and callers that use the item for long do so while holding m_listLock.
CBaseListItem* CBaseListCtrl::HitTest(POINT point, int* row, int* column) {
  if (point.x == 0 && point.y == 0) return nullptr;
  if (Contains(m_busyRect, point)) return nullptr;  // the corner indicator lies over the rows
  int dummyRow, dummyColumn;
  if (!row) row = &dummyRow;
  if (!column) column = &dummyColumn;
  *row = *column = -1;
  // Callers such as OnLButtonDown already hold this lock, so it has to be one that the same thread
  // can take again. Where m_drawStateLock is needed as well, it is taken second, and keeping that
  // order avoids a deadlock.
  CAutoLock lock(&m_listLock);
  if (m_placeholderRow && Contains(m_placeholderRow->m_rect, point)) {
    *row = m_placeholderRow->m_index;
    *column = 0;
    return m_placeholderRow;
  }
  for (CBaseListGroup* group : m_groups) {
    if (group && group->m_shown && Contains(group->m_headerRect, point)) {
      *column = 0;
      return group;
    }
  }
  for (CBaseListRow* r : m_rows) {
    if (r->m_shown == 0 || !Contains(RowRect(r), point)) continue;
    *row = r->m_index;
    *column = 0;
    return r;
  }
  // For the empty state, row can carry the number of a part instead of a row index. OnLButtonUp
  // recognises it by the range kEmptyPartFirst to kEmptyPartLast.
  if (m_rows.empty() && m_emptyMode != 0) return HitTestEmpty(point, row);
  return nullptr;
}

// ---- selection ----

void CBaseListCtrl::DeselectAll(bool* changed) {
  // changed is only ever set to true, so a caller can pass one flag through several calls and must
  // start it at false.
  CAutoLock lock(&m_listLock);
  for (CBaseListRow* r : m_rows) {
    if (!r->IsSelected()) continue;
    r->SetSelected(false, false);
    r->m_dirty = 1;
    *changed = true;
  }
}

void CBaseListCtrl::UpdateFocusRow(int row, bool* changed) {
  CAutoLock lock(&m_listLock);
  CBaseListRow* r = GetItem(row);
  // The focus goes only to a selected row. A Ctrl press on an unselected row therefore leaves it
  // alone, and OnLButtonUp calls again after the toggle.
  if (m_focusRow == row || r == nullptr || !r->IsSelected()) return;
  if (CBaseListRow* old = GetItem(m_focusRow)) old->m_dirty = 1;
  m_focusRow = row;
  *changed = true;
}

// The caller must hold m_listLock and, once it is released, call ShowSelectionChange if the result
// is true. False means either no such row or nothing to change. With rows 1, 2 and 3 selected,
// selecting row 2 without additive clears 1 and 3 and returns true, but m_focusRow stays, because
// row 2 itself did not change.
bool CBaseListCtrl::SelectRowLocked(int row, BOOL select, BOOL additive) {
  CBaseListRow* r = GetItem(row);
  if (r == nullptr) return false;
  bool changed = false;
  if (r->IsSelected() != (select != 0)) {
    r->SetSelected(select != 0, false);
    r->m_dirty = 1;
    if (CBaseListRow* focus = GetItem(m_focusRow)) focus->m_dirty = 1;
    m_focusRow = row;
    changed = true;
  }
  // Deselecting a row never touches the others, whatever additive says.
  if (select && !additive) {
    for (CBaseListRow* other : m_rows) {
      if (other == r || !other->IsSelected()) continue;
      other->SetSelected(false, false);
      other->m_dirty = 1;
      changed = true;
      if (CBaseListGroup* group = FindGroup(r->m_groupKey)) group->m_dirty = 1;
    }
  }
  return changed;
}

void CBaseListCtrl::ShowSelectionChange(int row) {
  // Callers come here after their locked block, so the scrolling and the message to the parent
  // happen without their hold on the rows.
  ScrollIntoView(row);
  RequestRedraw(false, false, -1);
  PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// The result tells whether the row exists, not whether the selection changed. The parent hears
// only of a real change.
BOOL CBaseListCtrl::SelectItem(int row, BOOL select, BOOL additive) {
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    if (GetItem(row) == nullptr) return FALSE;
    changed = SelectRowLocked(row, select, additive);
  }
  if (changed) ShowSelectionChange(row);
  return TRUE;
}

void CBaseListCtrl::SelectAllItems(BOOL select) {
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    for (CBaseListRow* r : m_rows) {
      // Hidden rows keep the state they had, for selecting and deselecting alike.
      if (r->m_shown == 0 || r->IsSelected() == (select != 0)) continue;
      r->SetSelected(select != 0, false);
      r->m_dirty = 1;
      changed = true;
    }
    if (CBaseListRow* focus = GetItem(m_focusRow)) focus->m_dirty = 1;
    // The focus is dropped even if no row changed. BeginEdit relies on the call that follows to
    // set it again.
    m_focusRow = -1;
  }
  if (changed) {
    RequestRedraw(false, false, -1);
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
}

// Changes this one row and nothing else: the other rows and the focus stay as they are, and the
// parent gets no message.
void CBaseListCtrl::SetItemSelected(int row, BOOL select) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* r = GetItem(row);
    if (r == nullptr) return;
    r->SetSelected(select != 0, false);
    r->m_dirty = 1;
  }
  RequestRedraw(false, false, row);
}

// ---- mouse ----

UINT CBaseListCtrl::AdjustFlags(UINT flags) const {
  // In multi-select mode a plain click counts as a Ctrl click, unless Shift is down. Flags of
  // MK_LBUTTON (1) become 9. Where multiple selection is not allowed, both modifiers are removed,
  // so 13 becomes 1 and the code after this sees a plain click.
  if (m_multiSelectAllowed && m_multiSelectMode && !(flags & MK_SHIFT)) flags |= MK_CONTROL;
  if (!m_multiSelectAllowed) flags &= ~static_cast<UINT>(MK_SHIFT | MK_CONTROL);
  return flags;
}

void CBaseListCtrl::CancelRename() {
  // This drops a rename that is still waiting for its timer. An edit that is already open is not
  // affected.
  if (m_renameRow == -1 && m_renameColumn == -1) return;
  if (m_hWnd) KillTimer(m_hWnd, kTimerRename);
  m_renameRow = m_renameColumn = -1;
  m_renameKey.Empty();
}

void CBaseListCtrl::OnLButtonDown(UINT flags, POINT point) {
  flags = AdjustFlags(flags);
  m_groupButtonPressed = 1;
  if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
  bool changed = false;
  int row = -1;
  {
    CAutoLock lock(&m_listLock);
    CancelRename();
    // The capture brings the release to this window even when the pointer has left it. OnLButtonUp
    // gives it back and stops the timer set here.
    SetCapture(m_hWnd);
    SetTimer(m_hWnd, kTimerAutoScroll, kAutoScrollMs, nullptr);
    int column = -1;
    CBaseListItem* hit = HitTest(point, &row, &column);
    CBaseListRow* hitRow = (hit && hit->m_kind == kRecordRow) ? static_cast<CBaseListRow*>(hit) : nullptr;
    // Read before the items handle the press below, so it holds the state that the click found.
    const bool wasSelected = hitRow && hitRow->IsSelected();
    {
      CAutoLock drawLock(&m_drawStateLock);
      // Cleared first, so that the test after the block sees only requests made during this press.
      // The flag has its own lock, taken inside the list lock.
      m_redrawRequested = false;
    }
    // A link row acts on release only: it gets no press here, and m_pressedItem stays what it was.
    if (!(hit && hit->m_kind == kRecordLinkRow)) {
      if (hit != m_pressedItem) {
        // The item pressed last time is told of the new press too, even though the pointer is
        // elsewhere now.
        if (m_pressedItem) m_pressedItem->OnLButtonDown(flags, point.x, point.y);
        if (hit) hit->OnLButtonDown(flags, point.x, point.y);
      } else if (hit) {
        hit->OnLButtonDown(flags, point.x, point.y);
      }
      m_pressedItem = hit;
    }
    if (hit && hit->m_kind == kRecordGroup) {
      int part = 0;
      // A press on one of the header's parts keeps the selection. Only the rest of the header
      // clears it.
      if (!hit->HitTestPart(point.x, point.y, &part) && m_deselectOnGroupClick) DeselectAll(&changed);
    } else if (hitRow && m_clickSelects) {
      // Posted for each press on a row, whether or not the selection changes.
      PostToParent(WM_LIST_ITEMCLICK, reinterpret_cast<WPARAM>(m_hWnd), row);
      if (flags & MK_CONTROL) {
        // The row is not toggled yet, since OnLButtonUp does that. Only the range for a later
        // Shift click is noted.
        if (m_multiSelectAllowed && m_multiSelectMode) m_bandFirst = m_bandLast = row;
      } else if (flags & MK_SHIFT) {
        // a and b are the ends of the last range, or the clicked row if there is none. After a
        // range of 3 to 6, a Shift click on 1 selects 1 to 3, on 5 selects 3 to 5, and on 8
        // selects 6 to 8. After a plain click on 4 both ends are 4, so a click on 7 selects 4 to
        // 7, and a later click on 2 selects 2 to 4, because the ends are not moved.
        const int a = m_bandFirst < 0 ? row : m_bandFirst;
        const int b = m_bandLast < 0 ? a : m_bandLast;
        int from, to;
        if (a != b) {
          if (row < a) {
            from = row, to = a, m_focusRow = a;
          } else if (row > b) {
            from = b, to = row;
            m_bandFirst = m_focusRow;  // the range's start moves to the row that had the focus
          } else {
            from = a, to = row, m_focusRow = a;
          }
        } else {
          from = std::min(row, a);
          to = std::max(row, a);
        }
        for (CBaseListRow* r : m_rows) {
          const bool inside = r->m_index >= from && r->m_index <= to;
          // The range replaces the selection: rows outside it are deselected, not left as they
          // were.
          if (inside != r->IsSelected()) {
            r->SetSelected(inside, false);
            r->m_dirty = 1;
            changed = true;
          }
        }
      } else {
        // A press on a row that is already selected leaves the others selected, so a drag from
        // here can still take them all. If no drag follows, OnLButtonUp clears them when the
        // rubber band is enabled.
        if (!wasSelected) {
          for (CBaseListRow* r : m_rows) {
            if (r == hitRow || !r->IsSelected()) continue;
            r->SetSelected(false, false);
            r->m_dirty = 1;
            changed = true;
          }
        } else if (IsItemVisible(row, FALSE) && GetSelectedItems(1).size() == 1) {
          // The row was the only one selected, so this may be the slow second click. It counts
          // only on the text of an editable cell, not elsewhere in the row.
          BaseSubItem* cell = hitRow->GetSubItem(column);
          if (cell && cell->m_editable && Contains(cell->m_textRect, point)) {
            m_renameRow = row;
            m_renameColumn = column;
            // The key is kept besides the index, because the rows can be renumbered before
            // OnRenameTimer runs.
            m_renameKey = hitRow->m_key;
            SetTimer(m_hWnd, kTimerRename, kRenameDelayMs, nullptr);
          }
        }
        // A plain click starts a new range, from which the next Shift click extends.
        m_bandFirst = m_bandLast = row;
      }
      UpdateFocusRow(row, &changed);
    } else if (hit == nullptr) {
      const bool modifier = (flags & (MK_CONTROL | MK_SHIFT)) != 0;
      // A press with Ctrl or Shift on empty space keeps the selection. In multi-select mode that
      // does not apply, since AdjustFlags adds Ctrl to plain clicks there and an empty click could
      // never clear anything.
      if ((!modifier || (m_multiSelectAllowed && m_multiSelectMode)) && m_deselectOnEmptyClick) DeselectAll(&changed);
    }
    // Negative coordinates here mean that no button is down. OnMouseMove and OnLButtonUp both test
    // for that.
    m_bandStart = point;
    if (m_rubberBandEnabled) {
      // The anchor is stored in content coordinates so that it stays with the rows while the list
      // scrolls. BandRect takes the scroll position off again.
      m_bandAnchor = POINT{point.x, point.y + m_scrollY};
      m_lastMousePoint = m_bandCursor = point;
      ForgetBandMarks();
    }
  }
  bool notified;
  {
    CAutoLock drawLock(&m_drawStateLock);
    // A redraw requested by an item during the press counts as a change too, so the parent is told
    // in that case as well.
    notified = m_redrawRequested || changed;
  }
  if (row >= 0 && m_clickSelects) ScrollIntoView(row);
  if (notified) {
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    RequestRedraw(false, false, -1);
  }
}

void CBaseListCtrl::OnLButtonUp(UINT flags, POINT point) {
  flags = AdjustFlags(flags);
  m_groupButtonPressed = 0;
  if (m_bandStart.x < 0 || m_bandStart.y < 0) return;  // a release without its press
  int row = -1;
  bool toggled = false;
  {
    CAutoLock lock(&m_listLock);
    // Only this window's own capture is released. If another window has taken it meanwhile, that
    // one keeps it.
    if (GetCapture() == m_hWnd) ReleaseCapture();
    KillTimer(m_hWnd, kTimerAutoScroll);
    // The same limit as kBusyClickAlpha in base_list_frame.cpp, which also governs the cursor and
    // the hover animation.
    if (Contains(m_busyRect, point) && m_busyAlpha > 200) {
      // A click on the corner indicator hides it; the press stays as it was.
      m_busyShown = FALSE;
      m_busyRect = RECT{-1, -1, -1, -1};
      PostToParent(WM_LIST_BUSYCLICK, 0, 0);
      return;
    }
    // The release goes to the item that got the press, even if the pointer has moved off it.
    if (m_pressedItem) m_pressedItem->OnLButtonUp(flags, point.x, point.y, nullptr);
    int column = -1;
    CBaseListItem* hit = HitTest(point, &row, &column);
    // Mode 3 means a rubber band was being drawn, so the release ends the band and is not a click.
    // The same test guards the next branch.
    if (m_mouseMode != 3 && hit != nullptr && row >= kEmptyPartFirst && row <= kEmptyPartLast) {
      // A clickable part of the empty state (see HitTestEmpty).
      int part = 0;
      if (m_emptyMode != 0 && m_rows.empty() && hit->HitTestPart(point.x, point.y, &part))
        PostToParent(WM_LIST_EMPTYPARTCLICK, static_cast<WPARAM>(row), part);
    } else if (m_mouseMode != 3 && hit != nullptr && (hit->m_kind == kRecordRow || hit->m_kind == kRecordLinkRow)) {
      auto* r = static_cast<CBaseListRow*>(hit);
      if (hit->m_kind == kRecordLinkRow) {
        // The key travels in the message as a number that the receiver takes back. If the post
        // fails there is no receiver, so the key is taken here and does not linger.
        const std::uintptr_t key = HandListGroupKey(r->m_groupKey);
        if (!PostToParent(WM_LIST_LINKCLICK, static_cast<WPARAM>(row), static_cast<LPARAM>(key))) TakeListGroupKey(key);
      } else if (flags & MK_CONTROL) {
        // The press left the row as it was, so this reverses the state from before the click.
        r->SetSelected(!r->IsSelected(), false);
        r->m_dirty = 1;
        toggled = true;
        // The result can be dropped because toggled already brings the message and the redraw.
        bool ignored = false;
        UpdateFocusRow(row, &ignored);
      } else if (!(flags & MK_SHIFT)) {
        BaseSubItem* cell = r->GetSubItem(column);
        if (cell && cell->m_buttonMode != 0 && cell->m_buttonEnabled && Contains(cell->m_buttonRect, point))
          PostToParent(WM_LIST_CELLBUTTONCLICK, reinterpret_cast<WPARAM>(m_hWnd), row);
        for (const CBaseListRow::CellButton& button : r->m_cellButtons) {
          // Only the first button that contains the point is reported, since the loop stops there.
          if (!Contains(button.rect, point)) continue;
          using Clicks = PostedRecords<ListButtonClick>;
          // The record is handed over like the key above and is taken back if the post fails.
          const std::uintptr_t click = Clicks::Hand(std::make_unique<ListButtonClick>(ListButtonClick{row, button.key}));
          if (!PostToParent(WM_LIST_HITAREACLICK, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(click)))
            Clicks::Take(click);
          break;
        }
        if (m_rubberBandEnabled) {
          // This completes the plain click: the press kept the other rows selected in case it
          // became a drag.
          for (CBaseListRow* other : m_rows) {
            if (other == r || !other->IsSelected()) continue;
            other->SetSelected(false, false);
            other->m_dirty = 1;
          }
        }
      }
    }
  }
  if (toggled) {
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    ScrollIntoView(row);
  }
  RequestRedraw(false, false, -1);
  // Marks the press as finished, so later moves start neither a drag nor a band.
  m_bandStart = POINT{-1, -1};
  if (m_rubberBandEnabled) m_bandAnchor = m_lastMousePoint = m_bandCursor = POINT{-1, -1};
  m_mouseMode = 0;
}

void CBaseListCtrl::OnRButtonDown(UINT flags, POINT point) {
  if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
  bool changed = false;
  int row = -1;
  {
    CAutoLock lock(&m_listLock);
    SetCapture(m_hWnd);
    // With Ctrl the selection stays untouched and the parent is told of no row, only of the click.
    if (flags & MK_CONTROL) {
      PostToParent(WM_LIST_RCLICK, reinterpret_cast<WPARAM>(m_hWnd), -1);
      return;
    }
    CBaseListItem* hit = HitTest(point, &row, nullptr);
    if (hit && hit->m_kind == kRecordLinkRow) {
      if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
      if (m_deselectOnLinkRowClick) DeselectAll(&changed);
      changed = true;
    } else if (hit && hit->m_kind == kRecordRow && m_clickSelects) {
      auto* r = static_cast<CBaseListRow*>(hit);
      // A right click on a selected row keeps the whole selection, so a command can apply to all
      // of it. On an unselected row, that row replaces the visible part of the selection.
      if (!r->IsSelected()) {
        for (CBaseListRow* other : m_rows) {
          if (other->m_shown && other->IsSelected()) {
            other->SetSelected(false, false);
            other->m_dirty = 1;
          }
        }
        r->SetSelected(true, false);
        r->m_dirty = 1;
        changed = true;
      }
      if (!(flags & (MK_CONTROL | MK_SHIFT))) m_bandFirst = m_bandLast = row;
      UpdateFocusRow(row, &changed);
    } else if (hit && hit->m_kind == kRecordGroup) {
      if (m_deselectOnGroupClick) DeselectAll(&changed);
    } else if (hit == nullptr && m_deselectOnEmptyClick) {
      DeselectAll(&changed);
    }
    m_bandStart = point;
    m_bandAnchor = POINT{point.x, point.y + m_scrollY};
    m_lastMousePoint = m_bandCursor = point;
    ForgetBandMarks();
  }
  if (row >= 0) ScrollIntoView(row);
  if (changed) {
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), row);
    RequestRedraw(false, false, -1);
  }
  // Posted last, after any change of the selection, and also when no row was hit, in which case
  // row is -1.
  PostToParent(WM_LIST_RCLICK, reinterpret_cast<WPARAM>(m_hWnd), row);
}

RECT CBaseListCtrl::BandRect() const {
  const POINT cursor = m_bandCursor;
  // The anchor is turned back into client coordinates, and the min and max below let the band be
  // drawn in any direction. An anchor of (10, 240) with m_scrollY 200 and the cursor at (100, 20)
  // gives left 10, top 20, right 100, bottom 40. If the list scrolls, the anchor's edge moves with
  // the rows.
  const int ax = m_bandAnchor.x, ay = m_bandAnchor.y - m_scrollY;
  return RECT{std::min<LONG>(ax, cursor.x), std::min<LONG>(ay, cursor.y), std::max<LONG>(ax, cursor.x),
              std::max<LONG>(ay, cursor.y)};
}

// A band that starts where an earlier one did must not take that band's rows for its own
// (a Ctrl band would neither add them nor let them go).
void CBaseListCtrl::ForgetBandMarks() {
  for (CBaseListRow* r : m_rows) r->m_bandMark = kNoBandMark;
}

// Without a modifier the visible rows touched by the band become the selection. With Ctrl or Shift
// the band only adds rows, and gives up again only those it added itself. If row 2 was selected
// before and the band covers 2 and 3, row 3 is added. When the band shrinks away from both, 3 is
// deselected and 2 stays.
void CBaseListCtrl::UpdateBandSelection(const RECT& band) {
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    m_bandFirst = m_bandLast = -1;
    const bool modifier = m_bandModifier;
    auto extend = [&](int index) {
      // Rows are visited in list order, so the first index noted stays the start and the last one
      // becomes the end. Shift clicks then work from this range.
      if (m_bandFirst == -1) m_bandFirst = index;
      m_bandLast = index;
    };
    for (CBaseListRow* r : m_rows) {
      if (r->m_shown == 0 || r->m_kind == kRecordLinkRow) continue;
      RECT meet{};
      const RECT rect = RowRect(r);
      const bool touched = IntersectRect(&meet, &rect, &band) != 0;
      // A band is identified by the point where its press began, and a row carries that point if
      // this band selected it. kNoBandMark cannot match, because OnMouseMove stops before this
      // when the start is negative.
      const bool marked = r->m_bandMark.x == m_bandStart.x && r->m_bandMark.y == m_bandStart.y;
      if (!modifier) {
        if (touched) extend(r->m_index);
        if (touched && !r->IsSelected()) {
          r->SetSelected(true, false);
          r->m_bandMark = m_bandStart;
          r->m_dirty = 1;
          changed = true;
        } else if (!touched && r->IsSelected()) {
          r->SetSelected(false, false);
          r->m_bandMark = kNoBandMark;
          r->m_dirty = 1;
          changed = true;
        }
      } else if (touched && !r->IsSelected() && !marked) {
        r->SetSelected(true, false);
        r->m_bandMark = m_bandStart;
        r->m_dirty = 1;
        changed = true;
        extend(r->m_index);
      } else if (!touched && r->IsSelected() && marked) {
        r->SetSelected(false, false);
        r->m_bandMark = kNoBandMark;
        r->m_dirty = 1;
        changed = true;
      }
    }
  }
  if (changed) {
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    RequestRedraw(false, false, -1);
  }
}

void CBaseListCtrl::DrawRubberBand() {
  // The band goes into the composed picture, not straight to the screen, so it needs m_composeDC
  // and is drawn only while a band is active.
  if (m_mouseMode != 3 || !m_rubberBandEnabled || m_composeDC == nullptr) return;
  RECT band = BandRect();
  band.left = std::max(band.left, m_clientRect.left);
  band.top = std::max(band.top, m_clientRect.top);
  band.right = std::min<LONG>(band.right, m_clientRect.right - 2);
  band.bottom = std::min<LONG>(band.bottom, m_clientRect.bottom - 2);
  if (band.right <= band.left || band.bottom <= band.top) return;
  Gdiplus::Graphics graphics(m_composeDC);
  Gdiplus::SolidBrush fill(Gdiplus::Color(30, 0, 0, 255));
  graphics.FillRectangle(&fill, static_cast<INT>(band.left), static_cast<INT>(band.top),
                         static_cast<INT>(band.right - band.left), static_cast<INT>(band.bottom - band.top));
  Gdiplus::Pen pen(Gdiplus::Color(100, 0, 0, 255), 1.0f);
  // DrawRectangle also covers the pixel at left plus width, hence the 1 taken off. A band from 10
  // to 50 gets a width of 39, and its outline runs from 10 to 49.
  graphics.DrawRectangle(&pen, static_cast<INT>(band.left), static_cast<INT>(band.top),
                         static_cast<INT>(band.right - band.left - 1), static_cast<INT>(band.bottom - band.top - 1));
}

void CBaseListCtrl::OnMouseMove(UINT flags, POINT point) {
  m_mousePoint = point;
  const BOOL overBusy = Contains(m_busyRect, point);
  if (overBusy != m_busyHot) {
    m_busyHot = overBusy;
    // Started on entering and on leaving, because the animation runs back as well. The id must
    // equal kTimerBusyHover, and OnBusyTimer stops the timer at either end of the strip.
    SetTimer(m_hWnd, 8892, 30, nullptr);  // the indicator's hover animation
  }
  bool redraw;
  int row = -1;
  {
    CAutoLock lock(&m_listLock);
    if (!m_trackingMouse) {
      // Windows reports hover and leave once per request, so the request is repeated whenever
      // m_trackingMouse has been cleared.
      TRACKMOUSEEVENT tme{};
      tme.cbSize = sizeof tme;
      tme.dwFlags = TME_HOVER | TME_LEAVE;
      tme.hwndTrack = m_hWnd;
      tme.dwHoverTime = 1000;
      TrackMouseEvent(&tme);
      m_trackingMouse = TRUE;
    }
    {
      CAutoLock drawLock(&m_drawStateLock);
      m_redrawRequested = false;
    }
    CBaseListItem* hit = HitTest(point, &row, nullptr);
    if (hit != m_hotItem) {
      // The old item is left before the new one is entered, so two items are never hot together.
      if (m_hotItem) m_hotItem->OnMouseLeave();
      if (hit) hit->OnMouseEnter(flags, point.x, point.y);
      // The next move then asks for tracking again, which starts the hover time afresh for the new
      // item.
      m_trackingMouse = FALSE;
    } else if (m_hotItem) {
      m_hotItem->OnMouseMove(flags, point.x, point.y);
    }
    m_hotItem = hit;
  }
  {
    CAutoLock drawLock(&m_drawStateLock);
    redraw = m_redrawRequested;
  }
  if (redraw) RequestRedraw(false, false, -1);
  if (!(flags & (MK_LBUTTON | MK_RBUTTON))) return;
  if (m_bandStart.x < 0 || m_bandStart.y < 0) return;
  m_bandCursor = point;
  // Kept in a member because UpdateBandSelection reads it from there. It follows the keys held
  // during this move, not those at the press.
  m_bandModifier = (flags & (MK_CONTROL | MK_SHIFT)) != 0;
  int pressedRow = -1;
  // What lies under the start of the press decides between a drag and a band, not what is under
  // the pointer now.
  CBaseListItem* pressed = HitTest(m_bandStart, &pressedRow, nullptr);
  // The test for mode 0 matters when the list scrolls: a row may slide under the starting point,
  // and a band in progress must go on and not turn into a drag.
  if (pressed && pressed->m_kind == kRecordRow && m_mouseMode == 0) {
    if (std::abs(point.x - m_bandStart.x) > kDragSlop || std::abs(point.y - m_bandStart.y) > kDragSlop) {
      CancelRename();
      if (m_dragEnabled) PostMessageW(m_hWnd, WM_LIST_START_DRAG, static_cast<WPARAM>(row), 0);
    }
    return;
  }
  if (!m_multiSelectAllowed || !m_rubberBandEnabled || (m_mouseMode != 0 && m_mouseMode != 3)) return;
  const RECT band = BandRect();
  // A band needs 2 pixels both ways, so a movement of 30 by 1 selects nothing.
  if (band.right - band.left < 2 || band.bottom - band.top < 2) return;
  m_moveAccumX += std::abs(point.x - m_lastMousePoint.x);
  m_moveAccumY += std::abs(point.y - m_lastMousePoint.y);
  m_lastMousePoint = point;
  // Windows can send a mouse move although the pointer has not moved. Such moves add nothing here
  // and are ignored.
  if (m_moveAccumX < 1 && m_moveAccumY < 1) return;
  m_moveAccumX = m_moveAccumY = 0;
  CancelRename();
  // From here on OnLButtonUp treats the release as the end of a band, and the pending rename is
  // already cancelled.
  m_mouseMode = 3;
  UpdateBandSelection(band);
  RequestRedraw(false, false, -1);
}

void CBaseListCtrl::OnLButtonDblClk(POINT point) {
  {
    CAutoLock lock(&m_listLock);
    CancelRename();
    CAutoLock drawLock(&m_drawStateLock);
    m_redrawRequested = false;
  }
  int row = -1;
  CString key;
  CBaseListItem* hit = nullptr;
  {
    // The row and its key under one hold: the drawing thread renumbers the rows.
    CAutoLock lock(&m_listLock);
    // HitTest leaves row at -1 for a group header, and the key stays empty unless the index names
    // a row.
    hit = HitTest(point, &row, nullptr);
    if (hit && hit->m_kind != kRecordGroup && row >= 0)
      if (const CBaseListRow* r = GetItem(row)) key = r->m_key;
  }
  // A double click on a header expands or collapses the group. Anything else with an index is
  // opened, with 2 as the way, where the Enter key passes 1.
  if (hit && hit->m_kind == kRecordGroup) static_cast<CBaseListGroup*>(hit)->ToggleExpanded();
  else if (hit && row >= 0) PostOpen(2, row, key);
  bool redraw;
  {
    CAutoLock drawLock(&m_drawStateLock);
    redraw = m_redrawRequested;
  }
  if (redraw) RequestRedraw(true, false, -1);
}

void CBaseListCtrl::PostOpen(WPARAM how, int row, const CString& key) {
  {
    CAutoLock lock(&m_listLock);
    // Noted before the message is posted, so that the entry is already there when the parent
    // handles it and calls TakeOpenedRow. If the post fails, the entry is removed again.
    m_postedOpens.Note(how, row, key);
  }
  if (PostToParent(WM_LIST_ITEM_OPEN, how, row)) return;
  CAutoLock lock(&m_listLock);
  m_postedOpens.DropLast();
}

int CBaseListCtrl::TakeOpenedRow(WPARAM how, LPARAM row) {
  CAutoLock lock(&m_listLock);
  // The index in the message can be out of date by the time it is handled, so the lookup by key is
  // supplied to find where the row is now.
  return m_postedOpens.TakeRow(how, row, m_rows.size(), [&](const CString& key) { return FindItem(key); });
}

// ---- keys ----

BOOL CBaseListCtrl::OnNavigationKey(int vk) {
  int result = -1;
  bool changed = false;
  {
    // The row is picked and selected under one hold of the rows' lock: the drawing
    // thread regroups and renumbers the rows, and an index kept past the lock could
    // name another cell by the time it is selected.
    CAutoLock lock(&m_listLock);
    int direction = 1, steps = 1, start = 0;
    bool page = false;
    if (vk == VK_LEFT || vk == VK_UP || vk == VK_PRIOR) direction = -1;
    // Home starts one before the first row, because the loop moves before it looks. End starts
    // from the count and walks down in the same way.
    if (vk == VK_HOME) start = -1;
    if (vk == VK_END) {
      start = GetItemCount(1, 1);
      direction = -1;
    }
    // Up and Down move by a full line of cells: with 4 per line, Down from 5 goes past 6, 7 and 8
    // to 9.
    if (vk == VK_UP || vk == VK_DOWN) steps = std::max(1, m_itemsPerRow);
    if (vk == VK_PRIOR || vk == VK_NEXT) {
      steps = std::max(1, CountItemsInView(0));
      page = true;
    }
    CString groupKey;
    if (vk != VK_HOME && vk != VK_END) {
      const std::vector<int> selected = GetSelectedItems(1);
      // The arrow and page keys move from the first selected row, so without a selection they do
      // nothing. Home and End need none.
      if (selected.empty() || GetItem(selected[0]) == nullptr) return 0;
      start = selected[0];
      groupKey = GetItem(start)->m_groupKey;
    }
    int counted = 0;
    for (;;) {
      start += direction;
      CBaseListRow* r = GetItem(start);
      if (r == nullptr) break;
      // Hidden rows, other kinds and rows without width are passed over and do not count as steps.
      if (r->m_shown != 1 || r->m_kind != kRecordRow || RowRect(r).right <= RowRect(r).left) continue;
      // Each row that qualifies is remembered, so a move that runs out of rows ends on the last
      // one found. With 4 per line and 8 rows, Down from 5 ends on 7.
      result = start;
      // Except when paging, the move stops at the first row of another group. If a group ends with
      // row 5, Down from 5 selects 6, however many cells fit on a line.
      if (!page && r->m_groupKey.CompareNoCase(groupKey.GetString()) != 0) break;
      if (++counted >= steps) break;
    }
    if (result < 0) return 0;
    changed = SelectRowLocked(result, TRUE, FALSE);
  }
  if (changed) ShowSelectionChange(result);
  return TRUE;
}

BOOL CBaseListCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) {
    if (msg->wParam == VK_RETURN) {
      int row = -1;
      CString key;
      {
        CAutoLock lock(&m_listLock);
        const std::vector<int> selected = GetSelectedItems(1);
        // Enter opens a row only if exactly one is selected. Otherwise the message goes on as
        // usual.
        if (selected.size() != 1) return FALSE;
        row = selected[0];
        if (const CBaseListRow* r = GetItem(row)) key = r->m_key;
      }
      PostOpen(1, row, key);
      return TRUE;
    }
    // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous and cover Page Up, Page Down,
    // End, Home and the four arrows.
    if (msg->wParam >= VK_PRIOR && msg->wParam <= VK_DOWN) return OnNavigationKey(static_cast<int>(msg->wParam));
  }
  if (msg->message == WM_MOUSEWHEEL) {
    if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd)) return FALSE;
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    // A wheel message carries screen coordinates, and it can be addressed to a window other than
    // the one under the pointer. The position therefore decides here, not msg->hwnd.
    const POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    if (!Contains(window, at)) return FALSE;
    CInPlaceEdit* edit = GetInPlaceEdit();
    if (edit->GetSafeHwnd() && IsWindowVisible(edit->GetSafeHwnd())) {
      SetFocus(m_hWnd);  // ends the rename
      return FALSE;
    }
    ScrollVertBy(-GET_WHEEL_DELTA_WPARAM(msg->wParam));  // one notch of 120: 120 pixels
    return TRUE;
  }
  return CScrollWndCtrl::PreTranslateMessage(msg);
}

void CBaseListCtrl::OnChar(wchar_t ch) {
  // Each character restarts the pause, so the timer counts from the last key and not from the
  // first.
  KillTimer(m_hWnd, kTimerTypeAhead);
  m_typeBuffer.push_back(ch);
  int match = -1;
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    const std::vector<int> selected = GetSelectedItems(0);
    // The search begins after the selected row and then wraps round. With row 4 of 10 selected it
    // tries 5 to 9, then 0 to 9, so the selected row itself can match last. Without a selection it
    // begins at 0.
    const int first = selected.empty() ? 0 : selected[0] + 1;
    const CString typed(m_typeBuffer.c_str());
    auto matches = [&](int i) {
      const CBaseListRow* r = GetItem(i);
      if (r == nullptr || r->m_shown == 0 || r->m_subItems.empty()) return false;
      const CString& text = r->m_subItems[0]->m_text;
      // The first cell's text must begin with all that was typed, whatever the case. The length
      // test rejects texts shorter than the input.
      return text.GetLength() >= typed.GetLength() && text.Left(typed.GetLength()).CompareNoCase(typed.GetString()) == 0;
    };
    const int count = static_cast<int>(m_rows.size());
    for (int i = first; i < count && match < 0; ++i)
      if (matches(i)) match = i;
    for (int i = 0; i < count && match < 0; ++i)
      if (matches(i)) match = i;
    if (match >= 0) changed = SelectRowLocked(match, TRUE, FALSE);  // before a regroup renumbers
  }
  if (changed) ShowSelectionChange(match);
  SetTimer(m_hWnd, kTimerTypeAhead, kTypeAheadMs, nullptr);
}

// ---- rename ----

CInPlaceEdit* CBaseListCtrl::BeginEdit(int row, int column, BOOL redraw) {
  if (m_renameDisabled) return nullptr;
  RECT rect{};
  std::wstring text;
  CString key;
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* r = GetItem(row);
    BaseSubItem* cell = r ? r->GetSubItem(column) : nullptr;
    if (cell == nullptr || !cell->m_editable) return nullptr;
    rect = cell->m_textRect;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
    if (m_renameFrameImage.pImage != nullptr) {
      // Inside the rename frame the skin draws around the caption.
      rect.left += 8;
      rect.top += 8;
      rect.right -= 8;
      rect.bottom -= 4;
    }
    // Text, key and rectangle are copied under the lock, because the row may move or go once it is
    // released.
    text = cell->m_text.GetString();
    key = r->m_key;
    r->m_dirty = 1;
  }
  CInPlaceEdit* edit = GetInPlaceEdit();
  // There is one edit control for the list, so an edit still open elsewhere is closed before it is
  // used again.
  if (edit->GetSafeHwnd() && IsWindowVisible(edit->GetSafeHwnd())) {
    if (CBaseListRow* editing = GetItem(edit->GetEditItem())) editing->m_dirty = 1;
    edit->DestroyWindow();
  }
  // Asked with the list lock released: a parent that answers by calling back into the
  // list from another thread would otherwise deadlock.
  const int selectMode =
      SendToParent(WM_LIST_QUERY_IS_FOLDER, static_cast<WPARAM>(row), static_cast<LPARAM>(column)) == 1 ? 1 : 0;
  edit->StartEdit(kEditStyle, rect, this, 0, row, column, kInvalidNameChars, text, kEditMeasure, kRenameLimit,
                  selectMode, 1);
  edit->SetCueText(m_editCueText.GetString());
  {
    CAutoLock lock(&m_listLock);
    // OnEditEnd finds the row by this key and accepts a result only while m_editOpen is set.
    m_editKey = key;
    m_editOpen = true;
  }
  // Clearing everything first makes the next call a real change even if the row was already
  // selected. Only then does SelectRowLocked also move the focus to it.
  SelectAllItems(FALSE);
  SelectItem(row, TRUE, FALSE);
  if (redraw) RequestRedraw(false, false, -1);
  m_renameEditSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  return edit;
}

void CBaseListCtrl::OnRenameTimer() {
  // Window timers repeat, and this one is wanted only once.
  KillTimer(m_hWnd, kTimerRename);
  if (GetListHooks().sendStat) GetListHooks().sendStat(kListRenameStatLine);
  int row, column;
  {
    // The row clicked, found by its key: the drawing thread may have sorted or regrouped
    // the rows during the pause, and a row that went opens nothing.
    CAutoLock lock(&m_listLock);
    // KillTimer does not remove a timer message that is already queued, so this can run after
    // CancelRename. m_renameRow is -1 then, and nothing opens.
    auto it = m_renameRow >= 0 ? m_keyMap.find(m_renameKey.GetString()) : m_keyMap.end();
    row = it != m_keyMap.end() ? it->second->m_index : -1;
    column = m_renameColumn;
    if (row < 0) {
      m_renameRow = m_renameColumn = -1;
      m_renameKey.Empty();
    }
  }
  if (row < 0 || BeginEdit(row, column, TRUE) == nullptr) return;
  {
    CAutoLock lock(&m_listLock);
    m_renameRow = m_renameColumn = -1;
    m_renameKey.Empty();
  }
  RequestRedraw(false, false, -1);
  SendToParent(WM_LIST_EDIT_LABEL, static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));
}

LRESULT CBaseListCtrl::OnEditEnd(const InPlaceEditResult* result) {
  if (result == nullptr) return 0;
  ItemRenameInfo info{};
  {
    // The row the edit was opened on, by its key: the drawing thread sorts and regroups,
    // and rows come and go while the user types. The name goes to that row wherever it is
    // now; a row that left the list takes nothing (its index now names another row).
    CAutoLock lock(&m_listLock);
    auto it = m_editOpen ? m_keyMap.find(m_editKey.GetString()) : m_keyMap.end();
    // The key serves for one result only. A second call finds the edit closed, gets no row and
    // just redraws.
    m_editOpen = false;
    m_editKey.Empty();
    info.row = -1;
    if (it == m_keyMap.end()) {
      MarkAllDirty();
    } else {
      info.row = it->second->m_index;
      info.column = result->subItem;
      info.newText = CString(result->text.c_str());
      info.name = it->second->m_text;
    }
  }
  if (info.row < 0) {
    RequestRedraw(false, false, -1);
    return 0;
  }
  // The parent is asked with the lock released, and its answer is awaited. If it returns 0 the
  // list writes the new text itself, otherwise the cell is left alone.
  if (SendToParent(WM_LIST_RENAME_DONE, HandedListRename(info).Number(), 0) == 0) {
    std::wstring text = result->text;
    const auto notSpace = [](wchar_t c) { return !std::iswspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // The reverse search stops at the last character that is not a space, and base() points just
    // behind it, so "  a b " becomes "a b". A name of spaces only was emptied by the line before,
    // and then the cell keeps its old text.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    if (!text.empty()) {
      CAutoLock lock(&m_listLock);
      // The lock was free while the parent was asked, so the row is fetched again and may be
      // missing. Its current selection is passed along so that the new text does not change it.
      CBaseListRow* r = GetItem(info.row);
      if (r) SetCell(info.row, info.column, CString(text.c_str()), nullptr, r->IsSelected());
    }
  }
  if (CBaseListRow* r = GetItem(info.row)) r->m_dirty = 1;
  RequestRedraw(false, false, -1);
  return 0;
}
