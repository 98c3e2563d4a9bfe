// CBaseListCtrl's drawing thread: redraw requests wake it; it sorts when asked and has
// the window thread lay out and repaint, at most one cycle per 40 ms, then opens a
// waiting rename and keeps the selected or anchor row in view.
#include <algorithm>

#include "foundation/base_util.h"
#include "foundation/process_util.h"
#include "lists/base_list.h"
#include "win/sync.h"
#include "win/time.h"

namespace {
constexpr DWORD kCycleMs = 40;  // a burst of changes costs one repaint per cycle
constexpr int kEditTries = 50;   // passes a waiting rename is tried for (about two seconds)
}

void CBaseListCtrl::RequestRedraw(bool relayout, bool resort, int row) {
  if (relayout) m_geometryDirty = true;
  QueueRedraw(relayout, resort, row);
}

// A redraw after the scroll position alone moved: the rows keep their places.
void CBaseListCtrl::RequestScrollRedraw() { QueueRedraw(true, false, -1); }

void CBaseListCtrl::QueueRedraw(bool relayout, bool resort, int row) {
  const bool wake = row == -1 || IsItemVisible(row, FALSE);
  CAutoLock lock(&m_drawStateLock);
  m_redrawRequested = true;
  if (relayout) m_relayoutRequested = true;
  if (resort) m_resortRequested = true;
  if (!wake) return;
  if (m_drawEnabled.load()) {
    m_drawLoop.Wake();
  } else {
    m_drawPending = true;
  }
}

void CBaseListCtrl::OnItemNotify(bool redraw, bool relayout, int scrollDelta) {
  CAutoLock lock(&m_drawStateLock);
  m_redrawRequested = redraw;
  if (relayout) {
    m_relayoutRequested = true;
    m_geometryDirty = true;
  }
  // Records notify from the window thread's handlers, so the scroll position keeps its
  // one writer.
  if (scrollDelta != -1) m_scrollY += scrollDelta;
}

void CBaseListCtrl::SetDrawEnabled(BOOL enable, BOOL relayout, BOOL resort) {
  // A rename asked for before drawing stopped lost its pass with the request: it gets one
  // when drawing starts again.
  bool renamePending = false;
  if (enable) {
    CAutoLock lock(&m_listLock);
    renamePending = m_pendingEdit;
  }
  m_drawEnabled.store(enable);
  CAutoLock lock(&m_drawStateLock);
  if (enable) {
    if (m_relayoutRequested || m_resortRequested || m_drawPending || relayout || resort || renamePending)
      RequestRedraw(relayout || m_relayoutRequested, resort || m_resortRequested, -1);
    m_drawPending = false;
  } else {
    // The wake goes, what was asked stays: a layout or sort asked for on another thread
    // just before (a new row's place, which a rename waits for) is made when drawing
    // starts again.
    m_drawLoop.Cancel();
    m_orderDirty = false;
  }
}

void CBaseListCtrl::SetSortColumn(int column, BOOL descending) {
  {
    CAutoLock lock(&m_listLock);
    m_sortColumn = column;
    m_sortDescending = descending;
    m_sortMode = -1;
  }
  RequestRedraw(true, true, -1);
}

void CBaseListCtrl::SortItem(int column, BOOL descending) {
  CAutoLock lock(&m_listLock);
  if (m_sortMode != -1 || m_keyMap.empty() || m_emptyMode == 1) return;
  tv_timer_start();
  if (column >= 0 && column < static_cast<int>(m_columns.size()) && m_columns[static_cast<size_t>(column)].m_compare) {
    // Start from the key order, so rows the compare function ties come out the same
    // on every sort.
    m_rows.clear();
    m_rows.reserve(m_keyMap.size());
    for (auto& entry : m_keyMap) m_rows.push_back(entry.second);
    std::sort(m_rows.begin(), m_rows.end(),
              [](const CBaseListRow* a, const CBaseListRow* b) { return a->m_key < b->m_key; });
    std::sort(m_rows.begin(), m_rows.end(), m_columns[static_cast<size_t>(column)].m_compare);
    if (descending) std::reverse(m_rows.begin(), m_rows.end());
    Renumber();
    m_geometryDirty = true;  // every row takes its new place
  }
  double total = 0, cost = 0;
  tv_timer_elapsed(&total, &cost);
  tv_log_message(TV_LOG_TRAC, "CBaseListCtrl::SortItem", "BaseListCtrl", __LINE__,
                 "[%s]: total: %f seconds, cost: %f seconds.\n", "CBaseListCtrl::SortItem", total, cost);
}

BOOL CBaseListCtrl::IsItemVisible(int row, BOOL fully) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* r = GetItem(row);
  if (r == nullptr || r->m_shown == 0) return FALSE;
  const RECT rect = RowRect(r);
  if (fully) return rect.top >= m_itemArea.top && rect.bottom <= m_itemArea.bottom;
  return rect.bottom >= m_itemArea.top && rect.top < m_itemArea.bottom;
}

void CBaseListCtrl::ScrollIntoView(int row) {
  if (m_hWnd == nullptr || m_destroying) return;
  if (GetCurrentThreadId() != m_windowThreadId) {
    SendMessageW(m_hWnd, WM_LIST_ENSURE_VISIBLE, static_cast<WPARAM>(row), 0);
    return;
  }
  ScrollIntoViewNow(row);
}

void CBaseListCtrl::ScrollIntoViewNow(int row) {
  int distance = 0;
  {
    CAutoLock lock(&m_listLock);
    const CBaseListRow* r = GetItem(row);
    if (r == nullptr) return;
    int areaTop = m_itemArea.top + (r->m_groupKey.IsEmpty() ? 0 : m_groupHeaderHeight);
    const int areaBottom = m_itemArea.bottom;
    auto distanceOf = [&](const RECT& rect, bool* outside) {
      *outside = true;
      if (rect.top < areaTop) return static_cast<int>(rect.top - areaTop);
      if (rect.bottom > areaBottom) return static_cast<int>(rect.bottom - areaBottom);
      *outside = false;
      return 0;
    };
    if (RowRect(r).right - RowRect(r).left == 0) return;
    bool outside = false;
    distance = distanceOf(RowRect(r), &outside);
    if (!outside) return;
    if (r->m_labelHeight == 0) {
      // Measure the captions around the target first, so the distance holds.
      Relayout(1, m_scrollY + distance);
      bool again = false;
      const int measured = distanceOf(RowRect(r), &again);
      if (again) distance = measured;
    }
  }
  if (distance != 0) ScrollVertBy(distance);
}

void CBaseListCtrl::ScrollToTop() {
  if (m_scrollY != 0) ScrollVertBy(-m_contentHeight);
}

void CBaseListCtrl::ScrollToBottom() {
  if (m_scrollY < m_contentHeight - m_viewHeight) ScrollVertBy(m_contentHeight);
}

BOOL CBaseListCtrl::IsScrolledToBottom() const { return m_scrollY >= m_contentHeight - m_viewHeight - 10; }

void CBaseListCtrl::EditLastInserted() {
  {
    CAutoLock lock(&m_listLock);
    if (m_pendingKey.IsEmpty()) return;
    m_pendingEdit = true;
    ++m_pendingEditSerial;
    m_pendingEditTries = 0;
  }
  RequestRedraw(false, false, -1);
}

// One cycle: sorts when asked, has the window thread lay out and repaint, then opens a
// waiting rename and keeps the selected or anchor row in view.
void CBaseListCtrl::RunDrawCycle() {
  bool sort = false, relayout = false;
  {
    CAutoLock lock(&m_drawStateLock);
    if (m_resortRequested) {
      sort = relayout = true;
      m_resortRequested = false;
    }
    if (m_relayoutRequested) {
      relayout = true;
      m_relayoutRequested = false;
    }
  }
  if (sort) {
    SortItem(m_sortColumn, m_sortDescending);
    CAutoLock lock(&m_listLock);
    m_focusRow = -1;
  }
  OnDrawCycle();
  HWND hwnd = m_hWnd;
  if (hwnd == nullptr) return;
  if (relayout) SendMessageW(hwnd, WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1));
  SendMessageW(hwnd, WM_LIST_DRAW, 0, 0);
  bool pending;
  CString pendingKey;
  unsigned pendingSerial;
  {
    CAutoLock lock(&m_listLock);
    pending = m_pendingEdit;
    pendingKey = m_pendingKey;
    pendingSerial = m_pendingEditSerial;
  }
  // Done with the request this pass took, unless another was made meanwhile (the window
  // thread may have ended this edit and asked for the next one while the pass waited).
  const auto done = [&] {
    CAutoLock lock(&m_listLock);
    if (m_pendingEditSerial == pendingSerial) m_pendingEdit = false;
  };
  bool again = false;
  if (pending) {
    const int row = FindItem(pendingKey);
    if (row < 0) {
      done();  // the row went away
    } else if (!IsItemVisible(row, TRUE)) {
      ScrollIntoView(row);
      again = true;
    } else if (SendMessageW(hwnd, WM_LIST_EDIT_LABEL, static_cast<WPARAM>(row), 1) == 0) {
      done();
    } else {
      again = true;  // the row has no place to edit in yet
    }
  }
  if (again) {
    // Nothing else may wake this thread: the next pass is asked for here, for a while.
    CAutoLock lock(&m_listLock);
    if (m_pendingEditSerial == pendingSerial && ++m_pendingEditTries > kEditTries) m_pendingEdit = false;
    else again = m_pendingEdit;
  }
  PostToParent(WM_LIST_DRAWN, 0, 0);
  if (sort) {
    std::vector<int> selected = GetSelectedItems(1);
    if (selected.size() == 1) {
      {
        CAutoLock lock(&m_listLock);
        m_focusRow = selected[0];
      }
      ScrollIntoView(selected[0]);
    }
  }
  if (!m_anchorKey.empty()) {
    const int row = FindItem(CString(m_anchorKey.c_str()));
    if (row >= 0) ScrollIntoView(row);
  }
  if (again) m_drawLoop.Wake();
}

void CBaseListCtrl::StartDrawThread() {
  m_windowThreadId = GetCurrentThreadId();
  m_drawLoop.Start("BaseListCtrl_Draw", kCycleMs, [this] { RunDrawCycle(); });
}

void CBaseListCtrl::StopDrawThread() { m_drawLoop.Stop(); }
