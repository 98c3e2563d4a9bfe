// CBaseListCtrl's data model: records, rows, cells, columns, keys and groups.
#include <algorithm>
#include <new>

#include "com/oleauto.h"
#include "lists/base_list.h"
#include "lists/simple_list.h"  // MakeTextSortKey: the lists share one sort form of a text

namespace {

std::wstring LowerKey(const CString& key) {
  CString lowered(key);
  lowered.MakeLower();
  return std::wstring(lowered.GetString());
}

bool RectsMeet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// ---- records ----

bool CBaseListItem::HitTestPart(int, int, int*) { return false; }

void CBaseListItem::OnMouseEnter(UINT, int, int) {
  if (m_hot) return;
  m_hot = 1;
  m_dirty = 1;
  NotifyOwner(false, -1);
}

void CBaseListItem::OnMouseMove(UINT, int, int) {}

void CBaseListItem::OnMouseLeave() {
  if (!m_hot) return;
  m_hot = 0;
  m_dirty = 1;
  NotifyOwner(false, -1);
}

void CBaseListItem::OnLButtonDown(UINT, int, int) {
  m_dirty = 1;
  NotifyOwner(false, -1);
}

void CBaseListItem::OnLButtonUp(UINT, int, int, int*) {}

int CBaseListItem::NotifyOwner(bool relayout, int scrollDelta) {
  if (m_owner != nullptr) m_owner->OnItemNotify(true, relayout, scrollDelta);
  return 1;
}

void CBaseListItem::SetEnabled(bool enabled, bool notify) {
  m_enabled = enabled ? 1 : 0;
  if (notify) NotifyOwner(false, -1);
}

void CBaseListItem::SetShown(bool shown, bool redraw) {
  const BYTE flag = shown ? 1 : 0;
  if (m_shown != flag) {
    m_shown = flag;
    m_dirty = 1;
  }
  // The flag moves rows and groups: the owner's next cycle lays out again.
  if (redraw && m_owner != nullptr) m_owner->RequestRedraw(true, false, -1);
}

void CBaseListRow::OnLButtonDown(UINT flags, int, int) {
  if ((flags & (MK_CONTROL | MK_SHIFT)) != 0 || !IsEnabled() || IsSelected()) return;
  SetSelected(true, false);
  m_dirty = 1;
  NotifyOwner(false, -1);
}

void CBaseListRow::SetSelected(bool selected, bool notify) {
  m_selected = (selected && IsEnabled()) ? 1 : 0;
  if (notify) NotifyOwner(false, -1);
}

BaseSubItem* CBaseListRow::GetSubItem(int column) const {
  if (column < 0 || column >= static_cast<int>(m_subItems.size())) return nullptr;
  return m_subItems[static_cast<size_t>(column)];
}

RECT CBaseListRow::GetSubItemRect(int column) const {
  const BaseSubItem* cell = GetSubItem(column);
  return cell ? cell->m_rect : RECT{};
}

void CBaseListRow::DeleteSubItems() {
  for (BaseSubItem*& cell : m_subItems) {
    delete cell;
    cell = nullptr;
  }
}

CBaseListRow* CBaseListGroup::GetItem(int i) const {
  if (i < 0 || i >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(i)];
}

int CBaseListGroup::GetShownCount(int all) const {
  if (all == 1) return static_cast<int>(m_items.size());
  return static_cast<int>(
      std::count_if(m_items.begin(), m_items.end(), [](const CBaseListRow* r) { return r && r->m_shown == 1; }));
}

bool CBaseListGroup::HasShownRow() const {
  return std::any_of(m_items.begin(), m_items.end(), [](const CBaseListRow* r) { return r && r->m_shown == 1; });
}

void CBaseListGroup::RemoveItem(CBaseListRow* row) {
  if (row == nullptr) return;
  auto it = std::find(m_items.begin(), m_items.end(), row);
  if (it != m_items.end()) m_items.erase(it);
}

RECT CBaseListGroup::GetButtonRect() const {
  RECT r = m_headerRect;
  r.left = std::max(r.left, r.right - 50);
  return r;
}

static bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void CBaseListGroup::ToggleExpanded() {
  if (!m_interactive) return;
  m_expanded = m_expanded ? 0 : 1;
  // A group whose start lies above the view brings its start back into view.
  if (m_rect.top < 0) NotifyOwner(true, m_rect.top);
  else NotifyOwner(true, -1);
}

void CBaseListGroup::NotifyTitleClicked() {
  if (!m_interactive || m_owner == nullptr) return;
  const std::uintptr_t key = HandListGroupKey(m_key);
  if (!m_owner->PostToParent(WM_LIST_GROUPTITLECLICK, static_cast<WPARAM>(key), 0)) TakeListGroupKey(key);
}

bool CBaseListGroup::HitTestPart(int x, int y, int* part) {
  int found = 0;
  if (InRect(GetButtonRect(), x, y)) found = 1;
  else if (InRect(m_titleRect, x, y)) found = 2;
  if (part) *part = found;
  return found != 0;
}

void CBaseListGroup::OnMouseMove(UINT, int x, int y) {
  if (InRect(GetButtonRect(), x, y)) {
    if (!m_buttonHot) {
      m_buttonHot = 1;
      NotifyOwner(false, -1);
    }
  } else if (InRect(m_titleRect, x, y)) {
    if (!m_titleHot) {
      m_titleHot = 1;
      NotifyOwner(false, -1);
    }
  } else {
    if (m_buttonHot) {
      m_buttonHot = 0;
      NotifyOwner(false, -1);
    }
    if (m_titleHot) {
      m_titleHot = 0;
      NotifyOwner(false, -1);
    }
  }
}

void CBaseListGroup::OnMouseLeave() {
  CBaseListItem::OnMouseLeave();
  if (m_buttonHot) {
    m_buttonHot = 0;
    NotifyOwner(false, -1);
  }
  if (m_titleHot) {
    m_titleHot = 0;
    NotifyOwner(false, -1);
  }
}

void CBaseListGroup::OnLButtonUp(UINT, int x, int y, int*) {
  if (InRect(GetButtonRect(), x, y)) ToggleExpanded();
  if (InRect(m_titleRect, x, y)) NotifyTitleClicked();
}

// ---- the list: rows ----

CBaseListCtrl::CBaseListCtrl() {
  m_dragEnabled = 1;
  m_dropTargetEnabled = 1;
  m_rubberBandEnabled = 1;
}

CBaseListCtrl::~CBaseListCtrl() {
  DeleteAllItems();
  delete m_placeholderRow;
}

CBaseListRow* CBaseListCtrl::MakeRow(const CString& text, bool selected, Gdiplus::Image* image) {
  auto* row = new (std::nothrow) CBaseListRow(this);
  if (row == nullptr) return nullptr;
  row->SetSelected(selected, false);
  row->m_subItems.resize(m_columns.size());
  for (size_t i = 0; i < m_columns.size(); ++i) {
    row->m_subItems[i] = new BaseSubItem;
    row->m_subItems[i]->m_column = static_cast<int>(i);
  }
  if (!row->m_subItems.empty()) {
    BaseSubItem* first = row->m_subItems[0];
    first->m_text = text;
    if (m_columns[0].m_hasSortKey) first->m_sortKey = MakeTextSortKey(text);
    if (image != nullptr) {
      first->m_image = image;
      row->m_imageWidth = static_cast<int>(image->GetWidth());
      row->m_imageHeight = static_cast<int>(image->GetHeight());
    }
  }
  return row;
}

void CBaseListCtrl::Renumber() {
  for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i]->m_index = static_cast<int>(i);
}

int CBaseListCtrl::InsertItem(int index, const CString& text, const CString& key, bool selected,
                              Gdiplus::Image* image) {
  const std::wstring lowered = LowerKey(key);
  int result;
  {
    CAutoLock lock(&m_listLock);
    if (m_keyMap.count(lowered) != 0) return -1;  // keys stay unique
    CBaseListRow* row = MakeRow(text, selected, image);
    if (row == nullptr) return -1;
    m_focused = 1;
    if (CBaseListRow* focus = GetItem(m_focusRow)) focus->m_dirty = 1;
    if (index == -1) {
      m_rows.insert(m_rows.begin(), row);
      Renumber();
      if (m_focusRow != -1) ++m_focusRow;
      MarkAllDirty();
    } else {
      m_rows.push_back(row);
      row->m_index = static_cast<int>(m_rows.size()) - 1;
    }
    row->m_key = CString(lowered.c_str());
    m_keyMap.emplace(lowered, row);
    m_pendingKey = row->m_key;
    if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
    if (row->IsSelected()) m_lastSelectedRow = row->m_index;
    result = row->m_index;
  }
  RequestRedraw(true, false, -1);
  return result;
}

std::vector<int> CBaseListCtrl::InsertItems(std::vector<ItemInsertInfo>& records) {
  std::vector<int> result;
  if (records.empty()) return result;
  std::vector<CBaseListRow*> made(records.size(), nullptr);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].key = CString(LowerKey(records[i].key).c_str());
    made[i] = MakeRow(records[i].text, records[i].selected, records[i].image);
    if (made[i]) made[i]->m_key = records[i].key;
  }
  result.assign(records.size(), -1);
  {
    CAutoLock lock(&m_listLock);
    // Refuse keys a row holds, and repeats within the records (the first one wins).
    std::vector<CBaseListRow*> accepted;
    accepted.reserve(made.size());
    for (size_t i = 0; i < made.size(); ++i) {
      CBaseListRow* row = made[i];
      if (row == nullptr) continue;
      const std::wstring key(row->m_key.GetString());
      if (!m_keyMap.emplace(key, row).second) {
        delete row;
        made[i] = nullptr;
        continue;
      }
      row->m_index = static_cast<int>(accepted.size());
      result[i] = row->m_index;
      accepted.push_back(row);
    }
    if (CBaseListRow* focus = GetItem(m_focusRow)) focus->m_dirty = 1;
    m_rows.insert(m_rows.begin(), accepted.begin(), accepted.end());
    Renumber();
    for (CBaseListRow* row : accepted)
      if (row->IsSelected()) m_lastSelectedRow = row->m_index;
    if (m_focusRow != -1 && !accepted.empty()) m_focusRow += static_cast<int>(accepted.size());
    m_pendingKey.Empty();
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
  return result;
}

int CBaseListCtrl::DeleteItem(int index) {
  bool wasSelected = false;
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (row == nullptr) return 0;
    if (CBaseListGroup* group = FindGroup(row->m_groupKey)) group->RemoveItem(row);
    if (m_hotItem == row) m_hotItem = nullptr;
    if (m_pressedItem == row) m_pressedItem = nullptr;
    ClearThumbnailCache(row);
    wasSelected = row->IsSelected();
    m_rows.erase(m_rows.begin() + index);
    ForgetRowPlace(row);
    m_keyMap.erase(std::wstring(row->m_key.GetString()));
    delete row;
    Renumber();
    if (CBaseListRow* focus = GetItem(m_focusRow)) focus->m_dirty = 1;
    if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
  }
  RequestRedraw(true, true, -1);
  if (wasSelected && m_hWnd) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  return 1;
}

void CBaseListCtrl::DeleteAllItems() {
  {
    CAutoLock lock(&m_listLock);
    DeleteAllGroups();
    ClearThumbnailCache(nullptr);
    m_hotItem = m_pressedItem = nullptr;
    for (CBaseListRow* row : m_rows) delete row;
    m_rows.clear();
    m_drawRows.clear();
    m_inViewRows.clear();
    m_lineRows.clear();
    m_geometryDirty = true;
    m_keyMap.clear();
    m_focusRow = m_bandFirst = m_bandLast = -1;
    m_pendingEdit = false;
    m_pendingKey.Empty();
    if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
  }
  RequestRedraw(true, true, -1);
}

CBaseListRow* CBaseListCtrl::GetItem(int index) const {
  CAutoLock lock(&m_listLock);
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
  return m_rows[static_cast<size_t>(index)];
}

int CBaseListCtrl::GetItemCount(int all, int anyKind) const {
  CAutoLock lock(&m_listLock);
  if (all == 1) return static_cast<int>(m_keyMap.size());
  return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [&](const CBaseListRow* r) {
    return r->m_shown == 1 && (anyKind || (r->m_kind == kRecordRow && !IsEmptyRect(RowRect(r))));
  }));
}

int CBaseListCtrl::CountItemsInView(int anyKind) const {
  CAutoLock lock(&m_listLock);
  return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [&](const CBaseListRow* r) {
    const RECT rect = RowRect(r);
    if (r->m_shown != 1 || !RectsMeet(rect, m_itemArea)) return false;
    return anyKind || (r->m_kind == kRecordRow && !IsEmptyRect(rect));
  }));
}

DWORD_PTR CBaseListCtrl::GetItemData(int index) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  return row ? row->m_data : 0;
}

int CBaseListCtrl::SetItemData(int index, DWORD_PTR data) {
  CAutoLock lock(&m_listLock);
  CBaseListRow* row = GetItem(index);
  if (!row) return 0;
  row->m_data = data;
  return 1;
}

CString CBaseListCtrl::GetItemText(int index) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  return row ? row->m_text : CString();
}

int CBaseListCtrl::SetItemTextAt(int index, const CString& text) {
  CAutoLock lock(&m_listLock);
  CBaseListRow* row = GetItem(index);
  if (!row) return 0;
  row->m_text = text;
  return 1;
}

void CBaseListCtrl::SetItemShown(int index, bool shown) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row || row->IsShown() == shown) return;
    row->SetShown(shown, false);
  }
  RequestRedraw(true, false, -1);
}

int CBaseListCtrl::IsItemShown(int index) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  return row ? row->m_shown : 1;
}

void CBaseListCtrl::SetItemEnabled(int index, bool enabled) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row || row->IsEnabled() == enabled) return;
    row->SetEnabled(enabled, false);
    row->m_dirty = 1;
  }
  RequestRedraw(false, false, index);
}

void CBaseListCtrl::SetItemProgress(int index, int percent) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row || row->m_progress == percent) return;
    row->m_progress = percent;
    row->m_dirty = 1;
  }
  RequestRedraw(false, false, index);
}

std::vector<int> CBaseListCtrl::GetSelectedItems(int shownOnly) const {
  CAutoLock lock(&m_listLock);
  std::vector<int> out;
  for (const CBaseListRow* r : m_rows)
    if (r->IsSelected() && (!shownOnly || r->m_shown == 1)) out.push_back(r->m_index);
  return out;
}

std::vector<int> CBaseListCtrl::GetUnselectedItems(int shownOnly) const {
  CAutoLock lock(&m_listLock);
  std::vector<int> out;
  for (const CBaseListRow* r : m_rows)
    if (!r->IsSelected() && (!shownOnly || r->m_shown == 1)) out.push_back(r->m_index);
  return out;
}

// ---- cells ----

BaseSubItem* CBaseListCtrl::GetSubItemOf(int index, int column) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  return row ? row->GetSubItem(column) : nullptr;
}

CString CBaseListCtrl::GetCellText(int index, int column) const {
  CAutoLock lock(&m_listLock);
  const BaseSubItem* cell = GetSubItemOf(index, column);
  return cell ? cell->m_text : CString();
}

Gdiplus::Image* CBaseListCtrl::GetCellImage(int index, int column) const {
  CAutoLock lock(&m_listLock);
  const BaseSubItem* cell = GetSubItemOf(index, column);
  return cell ? cell->m_image : nullptr;
}

void CBaseListCtrl::SetCell(int index, int column, const CString& text, Gdiplus::Image* image, bool selected) {
  bool changed = false;
  bool relayout = false;
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row) return;
    changed = selected != row->IsSelected();
    if (selected && !row->IsSelected()) m_lastSelectedRow = index;
    if (selected) row->SetSelected(true, false);  // a false selection never deselects
    if (BaseSubItem* cell = row->GetSubItem(column)) {
      const bool textChanged = cell->m_text != text;
      if (textChanged) {
        cell->m_text = text;
        changed = true;
        if (column < static_cast<int>(m_columns.size()) && m_columns[static_cast<size_t>(column)].m_hasSortKey)
          cell->m_sortKey = MakeTextSortKey(text);
        if (column == 0) {
          row->m_labelHeight = 0;
          cell->m_textWidth = 0;
          row->m_dirty = 1;
          relayout = true;
        }
      }
      if (image != cell->m_image) {
        changed = true;
        if (image != nullptr) cell->m_image = image;  // a null image keeps the cell's
      }
    }
    if (changed) row->m_dirty = 1;
  }
  if (changed) RequestRedraw(relayout, false, index);
}

int CBaseListCtrl::SetCellImage(int index, int column, Gdiplus::Image* image, int value, bool redraw) {
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    BaseSubItem* cell = row ? row->GetSubItem(column) : nullptr;
    if (!cell) return 0;
    if (image != cell->m_image) {
      ClearThumbnailCache(row);
      cell->m_image = image;
      cell->m_value = static_cast<BYTE>(value);
      row->m_imageWidth = image ? static_cast<int>(image->GetWidth()) : 0;
      row->m_imageHeight = image ? static_cast<int>(image->GetHeight()) : 0;
      m_geometryDirty = true;  // a row without caption is as tall as its picture
      row->m_dirty = 1;
      changed = true;
    }
  }
  if (changed || redraw) RequestRedraw(redraw, false, index);
  return 1;
}

int CBaseListCtrl::SetCellImageByKey(const CString& key, int column, Gdiplus::Image* image, int value, bool redraw) {
  {
    CAutoLock lock(&m_listLock);
    if (m_keyMap.empty()) return 1;
  }
  return SetCellImage(FindItem(key), column, image, value, redraw);
}

void CBaseListCtrl::SetSubItemState(int index, int column, int state) {
  {
    CAutoLock lock(&m_listLock);
    BaseSubItem* cell = GetSubItemOf(index, column);
    if (!cell || cell->m_state == state) return;
    cell->m_state = state;
    GetItem(index)->m_dirty = 1;
  }
  RequestRedraw(false, false, index);
}

void CBaseListCtrl::SetSubItemButton(int index, int column, int mode, bool enabled) {
  {
    CAutoLock lock(&m_listLock);
    BaseSubItem* cell = GetSubItemOf(index, column);
    if (!cell || (cell->m_buttonMode == mode && (cell->m_buttonEnabled != 0) == enabled)) return;
    cell->m_buttonMode = mode;
    cell->m_buttonEnabled = enabled ? 1 : 0;
    GetItem(index)->m_dirty = 1;
  }
  RequestRedraw(false, false, index);
}

void CBaseListCtrl::SetCellEditable(int index, int column, bool editable) {
  CAutoLock lock(&m_listLock);
  if (BaseSubItem* cell = GetSubItemOf(index, column)) cell->m_editable = editable ? 1 : 0;
}

// ---- columns ----

int CBaseListCtrl::InsertColumn(int id, const CString& title, int width, UINT format) {
  CAutoLock lock(&m_listLock);
  BaseListColumn column;
  column.m_id = id;
  column.m_title = title;
  column.m_width = width;
  column.m_format = format;
  m_columns.push_back(column);
  return static_cast<int>(m_columns.size());
}

BaseListColumn* CBaseListCtrl::GetColumn(int i) {
  CAutoLock lock(&m_listLock);
  if (i < 0 || i >= static_cast<int>(m_columns.size())) return nullptr;
  return &m_columns[static_cast<size_t>(i)];
}

int CBaseListCtrl::SetColumnSortKeyText(int i, bool on) {
  CAutoLock lock(&m_listLock);
  BaseListColumn* column = GetColumn(i);
  if (!column) return 0;
  column->m_hasSortKey = on ? 1 : 0;
  return 1;
}

void CBaseListCtrl::SetColumnCompare(int i, int sortParam, BaseListCompare compare) {
  CAutoLock lock(&m_listLock);
  if (BaseListColumn* column = GetColumn(i)) {
    column->m_sortParam = sortParam;
    column->m_compare = compare;
  }
}

// ---- keys and groups ----

int CBaseListCtrl::FindItem(const CString& key) const {
  if (key.IsEmpty()) return -1;
  CAutoLock lock(&m_listLock);
  auto it = m_keyMap.find(LowerKey(key));
  return it == m_keyMap.end() ? -1 : it->second->m_index;
}

BOOL CBaseListCtrl::ChangeItemKey(const CString& oldKey, const CString& newKey) {
  const std::wstring from = LowerKey(oldKey);
  const std::wstring to = LowerKey(newKey);
  CAutoLock lock(&m_listLock);
  auto it = m_keyMap.find(from);
  if (it == m_keyMap.end()) return FALSE;
  if (from == to) return TRUE;
  if (m_keyMap.count(to) != 0) return FALSE;  // another row holds it: keys stay unique
  CBaseListRow* row = it->second;
  m_keyMap.erase(it);
  row->m_key = CString(to.c_str());
  m_keyMap.emplace(to, row);
  // The row whose name is being edited, that waits for its slow-click rename, or whose open
  // its parent has not read yet, stays it.
  m_postedOpens.Rekey(CString(from.c_str()), row->m_key);
  if (m_editOpen && m_editKey == CString(from.c_str())) m_editKey = row->m_key;
  if (m_renameRow >= 0 && m_renameKey == CString(from.c_str())) m_renameKey = row->m_key;
  return TRUE;
}

BOOL CBaseListCtrl::GetItemRect(int row, RECT* out) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* r = GetItem(row);
  if (!r || !out) return FALSE;
  *out = RowRect(r);
  return TRUE;
}

CBaseListGroup* CBaseListCtrl::AddGroup(const CString& key, const CString& title) {
  CBaseListGroup* group;
  {
    CAutoLock lock(&m_listLock);
    if (CBaseListGroup* existing = FindGroup(key)) return existing;
    group = new CBaseListGroup(this, key);
    group->m_title = title;
    m_groups.push_back(group);
    m_groupMap.emplace(key, group);
    m_orderDirty = true;
  }
  RequestRedraw(true, false, -1);
  return group;
}

BOOL CBaseListCtrl::AddToGroup(int index, const CString& groupKey) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    CBaseListGroup* group = FindGroup(groupKey);
    if (!row || !group) return FALSE;
    if (row->m_groupKey == groupKey) return TRUE;
    if (CBaseListGroup* old = FindGroup(row->m_groupKey)) old->RemoveItem(row);
    row->m_groupKey = groupKey;
    group->m_items.push_back(row);
    group->m_totalCount = static_cast<int>(group->m_items.size());
  }
  RequestRedraw(true, false, -1);
  return TRUE;
}

int CBaseListCtrl::GetGroupCount() const {
  CAutoLock lock(&m_listLock);
  return static_cast<int>(m_groups.size());
}

CBaseListGroup* CBaseListCtrl::FindGroup(const CString& key) const {
  CAutoLock lock(&m_listLock);
  auto it = m_groupMap.find(key);
  return it == m_groupMap.end() ? nullptr : it->second;
}

void CBaseListCtrl::DeleteAllGroups() {
  CAutoLock lock(&m_listLock);
  for (CBaseListGroup* group : m_groups) delete group;
  for (CBaseListRow* row : m_rows) row->m_groupKey.Empty();
  m_groups.clear();
  m_groupMap.clear();
  m_orderDirty = true;
  m_hotItem = m_pressedItem = nullptr;
}

void CBaseListCtrl::MarkAllDirty() {
  CAutoLock lock(&m_listLock);
  for (CBaseListRow* row : m_rows) row->m_dirty = 1;
  for (CBaseListGroup* group : m_groups) group->m_dirty = 1;
  if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
}

// ---- times, secondary texts, visibility queries and the placeholder ----

void CBaseListCtrl::SetItemTime(int index, unsigned long long fileTime) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row || row->m_time == fileTime) return;
    row->m_time = fileTime;
    row->m_dirty = 1;
    m_orderDirty = true;
  }
  RequestRedraw(true, false, -1);
}

void CBaseListCtrl::SetItemSubText(int index, const CString& text) {
  {
    CAutoLock lock(&m_listLock);
    CBaseListRow* row = GetItem(index);
    if (!row || row->m_subText.CompareNoCase(text.GetString()) == 0) return;
    row->m_subText = text;
    row->m_dirty = 1;
    m_orderDirty = true;
  }
  RequestRedraw(true, false, -1);
}

CString CBaseListCtrl::GetItemSubText(int index) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* row = GetItem(index);
  return row ? row->m_subText : CString();
}

int CBaseListCtrl::GetVisibleItemKeys(std::vector<CString>* keys, int lookahead, BOOL rowsOnly) const {
  CAutoLock lock(&m_listLock);
  const int areaHeight = m_itemArea.bottom - m_itemArea.top;
  int ahead = 0;
  for (const CBaseListRow* row : m_rows) {
    if (rowsOnly && row->m_kind != kRecordRow) continue;
    if (row->m_inView) {
      keys->push_back(row->m_key);
      continue;
    }
    const RECT rect = RowRect(row);
    if (ahead <= lookahead && row->m_shown && !IsEmptyRect(rect) && rect.bottom >= m_itemArea.bottom &&
        rect.top < m_itemArea.bottom + areaHeight) {
      keys->push_back(row->m_key);
      ++ahead;
    }
  }
  return 1;
}

int CBaseListCtrl::GetNearbyItemKeys(std::vector<CString>* keys) const {
  CAutoLock lock(&m_listLock);
  const int areaHeight = m_itemArea.bottom - m_itemArea.top;
  const RECT band{m_itemArea.left, m_itemArea.top - areaHeight, m_itemArea.right, m_itemArea.bottom + areaHeight};
  for (const CBaseListRow* row : m_rows)
    if (row->m_shown && !IsEmptyRect(RowRect(row)) && RectsMeet(RowRect(row), band)) keys->push_back(row->m_key);
  return 1;
}

BOOL CBaseListCtrl::GetLinkRowInView(int* index, CString* text) const {
  CAutoLock lock(&m_listLock);
  for (const CBaseListRow* row : m_rows) {
    if (row->m_kind != kRecordLinkRow) continue;
    if (row->m_inView) {
      if (index) *index = row->m_index;
      if (text) *text = row->m_groupKey;
    }
    return row->m_inView ? TRUE : FALSE;
  }
  return FALSE;
}

void CBaseListCtrl::ShowPlaceholderRow(BOOL show, const CString& text) {
  CAutoLock lock(&m_listLock);
  if (show) {
    if (m_placeholderRow) return;
    m_placeholderRow = MakeRow(text, false, nullptr);
    if (m_placeholderRow) {
      m_placeholderRow->m_kind = kRecordPlaceholder;
      m_placeholderRow->m_index = 99998;
    }
    return;
  }
  m_geometryDirty = true;
  if (m_hotItem == m_placeholderRow) m_hotItem = nullptr;
  if (m_pressedItem == m_placeholderRow) m_pressedItem = nullptr;
  delete m_placeholderRow;
  m_placeholderRow = nullptr;
}

void CBaseListCtrl::ShowEmptyText(int mode, const CString& text, BOOL wake) {
  bool changed = false, relayout = false;
  {
    CAutoLock lock(&m_listLock);
    changed = mode != m_emptyMode || text != m_emptyText;
    if (mode != m_emptyMode) {
      m_emptyMode = mode;
      relayout = true;
    }
    if (m_placeholderRow) m_placeholderRow->m_dirty = 1;
    m_emptyText = text;
  }
  if (changed || wake) RequestRedraw(relayout, false, -1);
  if (wake) m_drawLoop.Wake();  // even while drawing is held off: the text must show
}

void CBaseListCtrl::SaveGroupStates() {
  CAutoLock lock(&m_listLock);
  for (const auto& [key, group] : m_groupMap) {
    if (group == nullptr) continue;
    m_savedGroupStates[key] = SavedGroupState{group->m_expanded, group->m_shownCount, group->m_totalCount};
  }
}

void CBaseListCtrl::RestoreGroupStates() {
  constexpr int kDefaultShown = 2, kStep = 4;
  {
    CAutoLock lock(&m_listLock);
    for (const auto& [key, group] : m_groupMap) {
      auto saved = m_savedGroupStates.find(key);
      if (group == nullptr || saved == m_savedGroupStates.end()) continue;
      group->m_expanded = saved->second.expanded;
      int shown = saved->second.shownCount;
      if (shown <= kDefaultShown && group->m_shownCount >= kDefaultShown) {
        shown = kDefaultShown;
      } else if (shown > kDefaultShown && shown == saved->second.totalCount) {
        // It showed every row: it goes on to the next step boundary.
        shown += (kStep - (shown - kDefaultShown) % kStep) % kStep;
      }
      group->m_shownCount = std::min(shown, group->m_totalCount);
    }
  }
  RequestRedraw(true, false, -1);
}
