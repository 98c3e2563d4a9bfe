// CSimpleListCtrl: key lookup, selection helpers, sorting and redraw requests.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/base_util.h"
#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"

namespace {
CString LowerKey(const CString& key) {
  CString lowered(key);
  lowered.MakeLower();
  return lowered;
}
}  // namespace

// ---- redraw requests ----

bool CSimpleListCtrl::IsRowOnScreen(int row) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  return item != nullptr && item->inView;
}

int CSimpleListCtrl::RequestRedraw(bool relayout, bool resort, int row) {
  // Nothing to note and nobody to wake (a listing fills rows with drawing off).
  if (!relayout && !resort && !drawEnabled) return 0;
  // Whether the row is on screen is read before drawLock (item lock first, never after).
  bool wake = row == -1 || IsRowOnScreen(row);
  // Anything but the scroll position asks for every row to be placed again.
  if (relayout || resort) geometryDirty = true;
  CAutoLock lock(&drawLock);
  if (relayout) needLayout = 1;
  if (resort) needSort = 1;
  if (drawEnabled && wake) {
    drawLoop.Wake();
    return 1;
  }
  return 0;
}

void CSimpleListCtrl::RequestScrollRedraw() {
  CAutoLock lock(&drawLock);
  needLayout = 1;
  if (drawEnabled) drawLoop.Wake();
}

int CSimpleListCtrl::SetDrawEnabled(bool enable, bool relayout, bool resort, bool request) {
  LONG old = drawEnabled.exchange(enable ? 1 : 0);
  if (request) return RequestRedraw(relayout, resort, -1);
  return old;
}

int CSimpleListCtrl::TakeEnsureVisibleRow() {
  CAutoLock lock(&drawLock);
  int row = ensureVisibleRow;
  ensureVisibleRow = -1;
  return row;
}

void CSimpleListCtrl::TakePendingRequests(bool* relayout, bool* resort) {
  CAutoLock lock(&drawLock);
  *resort = needSort != 0;
  *relayout = needLayout != 0 || needSort != 0;  // a sort also means a layout
  needSort = needLayout = 0;
}

void CSimpleListCtrl::MarkAllDirty() {
  CAutoLock lock(&itemLock);
  for (RowInfo* row : rows) row->dirty = true;
  for (ColumnInfo& column : columns) column.dirty = true;
  if (placeholderRow) placeholderRow->dirty = true;
}

// ---- keys ----

int CSimpleListCtrl::FindItem(const CString& key) {
  if (key.IsEmpty()) return -1;
  CString lowered = LowerKey(key);
  CAutoLock lock(&itemLock);
  RowInfo* row = keyIndex.Find(KeyView(lowered));
  return row == nullptr ? -1 : row->index;
}

BOOL CSimpleListCtrl::ChangeItemKey(const CString& oldKey, const CString& newKey) {
  CString from = LowerKey(oldKey);
  CString to = LowerKey(newKey);
  CAutoLock lock(&itemLock);
  RowInfo* row = keyIndex.Find(KeyView(from));
  if (row == nullptr) return FALSE;
  if (from == to) return TRUE;
  // Moving onto another row's key would drop that row from the index.
  if (to.IsEmpty() || keyIndex.Find(KeyView(to)) != nullptr) return FALSE;
  keyIndex.Erase(KeyView(from));
  row->key = to;
  keyIndex.Insert(row);
  postedOpens.Rekey(from, to);  // a row renamed before its open came is still the one
  if (editKey == from) editKey = to;  // so is the row whose name is being edited
  if (renameKey == from) renameKey = to;
  return TRUE;
}

// ---- selection ----

std::vector<int> CSimpleListCtrl::GetSelectedItems(bool enabledOnly) {
  CAutoLock lock(&itemLock);
  std::vector<int> selected;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->selected && (!enabledOnly || rows[i]->enabled)) selected.push_back(static_cast<int>(i));
  }
  return selected;
}

BOOL CSimpleListCtrl::SelectItem(int row, bool select, bool keepOthers) {
  bool changed = false;
  {
    CAutoLock lock(&itemLock);
    RowInfo* item = GetItem(row);
    if (item == nullptr) return FALSE;
    if (item->selected != select) {
      item->selected = select;
      item->dirty = true;
      MarkRowDirty(focusRow);
      focusRow = row;
      changed = true;
      if (select && !keepOthers) {
        for (RowInfo* other : rows) {
          if (other != item && other->selected) {
            other->selected = false;
            other->dirty = true;
          }
        }
      }
    }
  }
  if (changed) {
    // The drawing thread brings the row into view; only it and the window thread move
    // the scroll position.
    {
      CAutoLock lock(&drawLock);
      ensureVisibleRow = row;
    }
    RequestRedraw(false, false, -1);
    PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
  return TRUE;
}

void CSimpleListCtrl::SelectAllItems(bool select) {
  bool changed = false;
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) {
      if (row->enabled && row->selected != select) {
        row->selected = select;
        row->dirty = true;
        changed = true;
      }
    }
    MarkRowDirty(focusRow);
    focusRow = -1;
  }
  if (!changed) return;
  if (drawEnabled) RequestRedraw(false, false, -1);
  PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CSimpleListCtrl::SelectItemByKey(const CString& key) {
  if (key.IsEmpty()) return;
  CString lowered = LowerKey(key);
  CAutoLock lock(&itemLock);
  RowInfo* target = keyIndex.Find(KeyView(lowered));
  for (RowInfo* row : rows) {
    if (row == target) continue;
    if (row->selected) {
      row->selected = false;
      row->dirty = true;
    }
  }
  if (target) {
    target->selected = true;
    target->dirty = true;
  }
}

// ---- sorting ----

namespace {

// One row's sort record: its key parts, with its text in the byte form whose plain byte
// order is the natural order (NaturalOrderBytes), kept inside when short: a sort moves and
// compares records in sequence with memcmp instead of walking texts rule by rule.
struct PartsRecord {
  long long first;
  long long second;
  long long third;
  RowInfo* row;
  const std::string* longText;  // the byte form when it does not fit below, else null
  bool isLong;                  // the form is in the sort's list of long ones
  unsigned length;              // of the form inside, or its index in that list
  char text[36];
  std::string_view Text() const {
    return longText != nullptr ? std::string_view(*longText) : std::string_view(text, length);
  }
};

}  // namespace

// Sorts the rows by the parts their column's function takes out of them, in the order
// the column's compare function gives; false (rows untouched) when a row has no parts.
bool CSimpleListCtrl::SortByParts(std::vector<RowInfo*>& sorted, ListSortKeyFunc partsOf) {
  std::vector<PartsRecord> records(sorted.size());
  std::vector<std::string> longTexts;
  longTexts.reserve(16);
  bool anyText = false;
  for (size_t i = 0; i < sorted.size(); ++i) {
    SortKeyParts parts;
    if (!partsOf(sorted[i], &parts)) return false;
    PartsRecord& record = records[i];
    record.first = parts.first;
    record.second = parts.second;
    record.third = parts.third;
    record.row = sorted[i];
    record.longText = nullptr;
    record.isLong = false;
    record.length = 0;
    if (parts.text != nullptr) {
      anyText = true;
      std::string bytes = NaturalOrderBytes(parts.text->c_str());
      if (bytes.size() <= sizeof record.text) {
        std::memcpy(record.text, bytes.data(), bytes.size());
        record.length = static_cast<unsigned>(bytes.size());
      } else {
        record.isLong = true;
        record.length = static_cast<unsigned>(longTexts.size());
        longTexts.push_back(std::move(bytes));
      }
    }
  }
  // Pointers into longTexts are taken once it no longer grows.
  for (PartsRecord& record : records)
    if (record.isLong) record.longText = &longTexts[record.length];
  std::sort(records.begin(), records.end(), [](const PartsRecord& a, const PartsRecord& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    if (a.third != b.third) return a.third < b.third;
    if (int c = a.Text().compare(b.Text())) return c < 0;
    // Rows the column finds equal go in key order, so they come out the same way every time.
    return a.row->key < b.row->key;
  });
  // The compare functions mark the timer at each text comparison; the last mark is what
  // the trace reads.
  if (anyText) tv_timer_mark();
  for (size_t i = 0; i < records.size(); ++i) sorted[i] = records[i].row;
  return true;
}

void CSimpleListCtrl::SortItem(int column, bool descending) {
  CAutoLock lock(&itemLock);
  if (keyIndex.Empty() || emptyState == 1) return;
  tv_timer_start();
  ColumnInfo* info = GetColumn(column);
  if (info != nullptr && info->compare != nullptr) {
    ListCompareFunc compare = info->compare;
    if (info->sortKeyParts == nullptr || !SortByParts(rows, info->sortKeyParts)) {
      // Always start from key order, so equal rows come out the same way every time.
      std::sort(rows.begin(), rows.end(), [](const RowInfo* a, const RowInfo* b) { return a->key < b->key; });
      std::sort(rows.begin(), rows.end(), [compare](const RowInfo* a, const RowInfo* b) { return compare(a, b); });
    }
    // Descending is the ascending result reversed: ties, and folders, reverse too.
    if (descending) std::reverse(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->index = static_cast<int>(i);
    geometryDirty = true;
    // A row wanted in view was named by its old position; the pass after a sort brings
    // the selected row into view itself.
    CAutoLock draw(&drawLock);
    ensureVisibleRow = -1;
  }
  double total = 0;
  double cost = 0;
  tv_timer_elapsed(&total, &cost);
  tv_log_message(4, "CSimpleListCtrl::SortItem", ".\\Control\\SimpleListctrl", 6176,
                 "[%s]: total: %f seconds, cost: %f seconds.\n", "CSimpleListCtrl::SortItem", total, cost);
}

void CSimpleListCtrl::ResortNow() {
  int column;
  bool descending;
  {
    CAutoLock lock(&itemLock);
    column = sortColumn;
    descending = sortDescending != 0;
  }
  SortItem(column, descending);
}

void CSimpleListCtrl::SetSortColumn(int sortKey, bool descending, LPARAM lParam) {
  {
    CAutoLock lock(&itemLock);
    int column = FindColumnBySortKey(sortKey);
    if (column < 0) return;
    if (column == sortColumn && (sortDescending != 0) == descending) return;
    sortColumn = column;
    sortDescending = descending ? 1 : 0;
    MarkAllDirty();
  }
  PostToParent(WM_LIST_SORT_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), lParam);
  RequestRedraw(true, true, -1);
}
