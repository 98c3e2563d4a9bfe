// CSimpleListCtrl's data model: rows, cells, columns and the key index.
#include <algorithm>
#include <new>

#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"

namespace {

CString LowerKey(const CString& key) {
  CString lowered(key);
  lowered.MakeLower();
  return lowered;
}

// A-Z lower-cased in GBK bytes; the trail byte of a double-byte character (which may
// fall in 0x41-0x5A) is left as it is, so no other character's key changes.
void LowerGbkLetters(std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x81 && c <= 0xFE) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      bytes[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

std::string ToGbk(const CString& text) {
  CStringA gbk = WideToAnsiThreadLocale(text.GetString());
  return std::string(gbk.GetString(), static_cast<size_t>(gbk.GetLength()));
}

}  // namespace

std::string MakeAddSortKey(const CString& text) {
  static const wchar_t kNumerals[] = L"一二三四五六七八九";
  std::wstring prepared(text.GetString());
  bool hasDigit = std::any_of(prepared.begin(), prepared.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  for (wchar_t& c : prepared) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    } else if (!hasDigit) {
      const wchar_t* hit = std::wcschr(kNumerals, c);
      if (hit != nullptr && c != 0) c = static_cast<wchar_t>(L'1' + (hit - kNumerals));
    }
  }
  return ToGbk(CString(prepared.c_str()));
}

std::string MakeTextSortKey(const CString& text) {
  std::string key = ToGbk(text);
  LowerGbkLetters(key);
  return key;
}

RECT RowInfo::GetCellRect(int column) const {
  if (column < 0 || column >= static_cast<int>(cells.size())) return RECT{};
  return cells[static_cast<size_t>(column)]->cellRect;
}

CSimpleListCtrl::CSimpleListCtrl() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  drawEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CSimpleListCtrl::~CSimpleListCtrl() {
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) delete row;
    rows.clear();
    keyIndex.clear();
  }
  dragImage.reset();
  placeholderRow.reset();
  if (drawEvent) CloseHandle(drawEvent);
  Gdiplus::GdiplusShutdown(gdiplusToken);
}

void CSimpleListCtrl::MarkRowDirty(int row) {
  if (row >= 0 && row < static_cast<int>(rows.size())) rows[static_cast<size_t>(row)]->dirty = true;
}

// ---- rows ----

int CSimpleListCtrl::AddItem(int index, const CString& text, const CString& key, bool selected,
                             Gdiplus::Image* image) {
  CString lowered = LowerKey(key);
  if (lowered.IsEmpty()) return -1;
  std::unique_ptr<RowInfo> row(new (std::nothrow) RowInfo);
  if (!row) return -1;
  row->index = index;
  row->selected = selected;
  {
    CAutoLock lock(&itemLock);
    // A second row under the same key would sit outside the key index: never counted,
    // drawn or freed. Refuse it.
    if (keyIndex.count(lowered) != 0) return -1;
    for (int c = 0; c < columnCount; ++c) {
      auto cell = std::make_unique<CellInfo>();
      cell->column = c;
      row->cells.push_back(std::move(cell));
    }
    if (!row->cells.empty()) {
      CellInfo* first = row->cells[0].get();
      first->text = text;
      if (columns[0].sortKeyText) first->sortKey = MakeAddSortKey(text);
      if (image) first->image = image;
    }
    hotFocusFlag = 1;
    MarkRowDirty(focusRow);
    row->index = static_cast<int>(rows.size());
    row->key = lowered;
    RowInfo* raw = row.release();
    rows.push_back(raw);
    keyIndex.emplace(lowered, raw);
    lastAddedKey = lowered;
    if (placeholderRow) placeholderRow->dirty = true;
    if (selected) {
      CAutoLock draw(&drawLock);
      ensureVisibleRow = raw->index;
    }
    RequestRedraw(true, false, -1);
    return raw->index;
  }
}

void CSimpleListCtrl::SetItemText(int row, int column, const CString& text, Gdiplus::Image* image, bool select) {
  bool relayout = false;
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return;
    RowInfo* item = rows[static_cast<size_t>(row)];
    if (select) {
      if (!item->selected) {
        CAutoLock draw(&drawLock);
        ensureVisibleRow = row;
      }
      item->selected = true;
    }
    bool changed = cell->text != text;
    cell->text = text;
    if (image) cell->image = image;
    if (changed) {
      if (columns[static_cast<size_t>(column)].sortKeyText) cell->sortKey = MakeTextSortKey(text);
      cell->textWidth = 0;
      item->dirty = true;
      if (column == 0) {
        item->labelHeight = 0;
        relayout = true;
      }
    }
  }
  RequestRedraw(relayout, false, row);
}

int CSimpleListCtrl::RemoveItem(int row) {
  bool wasSelected;
  {
    CAutoLock lock(&itemLock);
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    RowInfo* item = rows[static_cast<size_t>(row)];
    wasSelected = item->selected;
    keyIndex.erase(item->key);
    rows.erase(rows.begin() + row);
    delete item;
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->index = static_cast<int>(i);
    MarkRowDirty(focusRow);
    if (placeholderRow) placeholderRow->dirty = true;
  }
  RequestRedraw(true, false, -1);
  if (wasSelected) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  return 1;
}

void CSimpleListCtrl::DeleteAllItems() {
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) delete row;
    rows.clear();
    keyIndex.clear();
    focusRow = rangeStartRow = rangeEndRow = -1;
    renameNewRow = 0;
    lastAddedKey.Empty();
    if (placeholderRow) placeholderRow->dirty = true;
  }
  RequestRedraw(true, true, -1);
}

RowInfo* CSimpleListCtrl::GetItem(int row) {
  CAutoLock lock(&itemLock);
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return rows[static_cast<size_t>(row)];
}

int CSimpleListCtrl::GetItemCount(int mode) {
  CAutoLock lock(&itemLock);
  if (mode == 1) return static_cast<int>(keyIndex.size());
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const RowInfo* r) { return r->enabled; }));
}

void* CSimpleListCtrl::GetItemData(int row) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  return item ? item->data : nullptr;
}

int CSimpleListCtrl::SetItemData(int row, void* data) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  if (item == nullptr) return 0;
  item->data = data;
  return 1;
}

CString CSimpleListCtrl::GetItemKey(int row) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  return item ? item->key : CString();
}

CString CSimpleListCtrl::GetItemName(int row) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  return item ? item->name : CString();
}

int CSimpleListCtrl::SetItemName(int row, const CString& name) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  if (item == nullptr) return 0;
  item->name = name;
  return 1;
}

void CSimpleListCtrl::SetItemEnabled(int row, bool enabled) {
  {
    CAutoLock lock(&itemLock);
    RowInfo* item = GetItem(row);
    if (item == nullptr || item->enabled == enabled) return;
    item->enabled = enabled;
    item->dirty = true;
  }
  RequestRedraw(true, false, -1);
}

int CSimpleListCtrl::IsItemEnabled(int row) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  return item ? item->enabled : 1;
}

void CSimpleListCtrl::SetItemProgress(int row, int percent) {
  {
    CAutoLock lock(&itemLock);
    RowInfo* item = GetItem(row);
    if (item == nullptr) return;
    item->progress = percent;
    item->dirty = true;
  }
  RequestRedraw(false, false, row);
}

void CSimpleListCtrl::SetItemCut(int row, bool cut) {
  {
    CAutoLock lock(&itemLock);
    if (RowInfo* item = GetItem(row)) {
      item->cut = cut;
      item->dirty = true;
    }
  }
  RequestRedraw(false, false, row);
}

int CSimpleListCtrl::SetDragImage(Gdiplus::Image* image) {
  CAutoLock lock(&itemLock);
  dragImage.reset(image ? image->Clone() : nullptr);
  return dragImage ? 1 : 0;
}

// ---- cells ----

CellInfo* CSimpleListCtrl::GetCell(int row, int column) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  if (item == nullptr || column < 0 || column >= static_cast<int>(item->cells.size())) return nullptr;
  return item->cells[static_cast<size_t>(column)].get();
}

CString CSimpleListCtrl::GetCellText(int row, int column) {
  CAutoLock lock(&itemLock);
  CellInfo* cell = GetCell(row, column);
  return cell ? cell->text : CString();
}

Gdiplus::Image* CSimpleListCtrl::GetCellImage(int row, int column) {
  CAutoLock lock(&itemLock);
  CellInfo* cell = GetCell(row, column);
  return cell ? cell->image : nullptr;
}

int CSimpleListCtrl::SetSubItemImage(int row, int column, Gdiplus::Image* image, bool frameSmallImage) {
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return 0;
    MarkRowDirty(row);
    cell->image = image;
    cell->frameSmallImage = frameSmallImage ? 1 : 0;
  }
  RequestRedraw(false, false, row);
  return 1;
}

int CSimpleListCtrl::SetSubItemImageByKey(const CString& key, int column, Gdiplus::Image* image,
                                          bool frameSmallImage) {
  CAutoLock lock(&itemLock);
  if (keyIndex.empty()) return 1;
  int row = FindItem(key);
  if (row < 0) return 0;
  return SetSubItemImage(row, column, image, frameSmallImage);
}

void CSimpleListCtrl::SetCellMarkImage(int row, int column, Gdiplus::Image* image) {
  if (image == nullptr) return;
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return;
    MarkRowDirty(row);
    cell->markImage = image;
  }
  RequestRedraw(false, false, row);
}

void CSimpleListCtrl::SetCellOverlay(int row, int column, int overlayId, int drawMode, int stateMask) {
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return;
    MarkRowDirty(row);
    if (overlayId != 0 && stateMask != 0) {
      cell->overlays[overlayId] = OverlayEntry{drawMode, stateMask};
    } else {
      cell->overlays.erase(overlayId);
    }
  }
  RequestRedraw(false, false, row);
}

void CSimpleListCtrl::SetCellBadge(int row, int column, int kind, bool clickable) {
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return;
    int click = clickable ? 1 : 0;
    if (cell->badgeKind == kind && cell->badgeClickable == click) return;
    cell->badgeKind = kind;
    cell->badgeClickable = click;
    MarkRowDirty(row);
  }
  RequestRedraw(false, false, row);
}

void CSimpleListCtrl::SetCellEditable(int row, int column, bool editable) {
  CAutoLock lock(&itemLock);
  if (CellInfo* cell = GetCell(row, column)) cell->editable = editable;
}

// ---- columns ----

int CSimpleListCtrl::InsertColumn(int id, const CString& title, int width, UINT format) {
  CAutoLock lock(&itemLock);
  ColumnInfo column;
  column.id = id;
  column.title = title;
  column.width = width;
  column.format = format;
  columns.push_back(column);
  columnCount = static_cast<int>(columns.size());
  return columnCount;
}

int CSimpleListCtrl::GetColumnCount() {
  CAutoLock lock(&itemLock);
  return displayMode == 1 ? columnCount : 1;
}

ColumnInfo* CSimpleListCtrl::GetColumn(int column) {
  CAutoLock lock(&itemLock);
  if (column < 0 || column >= static_cast<int>(columns.size())) return nullptr;
  return &columns[static_cast<size_t>(column)];
}

int CSimpleListCtrl::GetColumnWidth(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->width : 0;
}

int CSimpleListCtrl::SetColumnWidth(int column, int width) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return 0;
  info->width = width;
  return 1;
}

UINT CSimpleListCtrl::GetColumnFormat(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->format : 0;
}

CString CSimpleListCtrl::GetColumnTitle(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->title : CString();
}

void CSimpleListCtrl::SetColumnSort(int column, int sortKey, ListCompareFunc compare, int sortParam) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return;
  info->sortKey = sortKey;
  info->compare = compare;
  info->sortParam = sortParam;
}

int CSimpleListCtrl::GetColumnSortKey(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->sortKey : -1;
}

int CSimpleListCtrl::FindColumnBySortKey(int sortKey) {
  CAutoLock lock(&itemLock);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].sortKey == sortKey) return static_cast<int>(i);
  }
  return -1;
}

int CSimpleListCtrl::GetColumnSortParam(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->sortParam : 0;
}

int CSimpleListCtrl::GetColumnContentWidth(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->contentWidth : 0;
}

int CSimpleListCtrl::SetColumnContentWidth(int column, int width) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return 0;
  info->contentWidth = width;
  return 1;
}

int CSimpleListCtrl::IsColumnVisible(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->visible : 0;
}

int CSimpleListCtrl::SetColumnVisible(int column, bool visible) {
  {
    CAutoLock lock(&itemLock);
    ColumnInfo* info = GetColumn(column);
    if (info == nullptr) return 0;
    if (info->visible == visible) return 1;
    info->visible = visible;
    if (displayMode != 1) return 1;
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
  return 1;
}

int CSimpleListCtrl::IsColumnSortKeyText(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->sortKeyText : 0;
}

int CSimpleListCtrl::SetColumnSortKeyText(int column, bool keep) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return 0;
  info->sortKeyText = keep;
  return 1;
}

RECT CSimpleListCtrl::GetColumnDividerRect(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (displayMode != 1 || info == nullptr || info->title.IsEmpty()) return RECT{-1, -1, -1, -1};
  int right = itemArea.left - scrollX;
  for (int c = 0; c <= column; ++c) {
    if (columns[static_cast<size_t>(c)].visible) right += columns[static_cast<size_t>(c)].width;
  }
  return RECT{right - 8, itemArea.top, right, itemArea.top + headerHeight};
}
