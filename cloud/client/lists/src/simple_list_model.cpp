// CSimpleListCtrl's data model: rows, cells, columns and the key index.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <new>

#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "lists/row_pool.h"
#include "lists/simple_list.h"

namespace {

// RowKeyIndex compares keys character by character, so case has to be folded before a key reaches
// it. AddItem stores the lowered form in the row; a lookup with capitals left in it would miss
// that row.
CString LowerKey(const CString& key) {
  CString lowered(key);
  lowered.MakeLower();
  return lowered;
}

// Code page 936 bytes of one character of the Basic Multilingual Plane, remembered after
// the first conversion: a sort key per row used to run the whole converter per row.
// Entry: 0 not known yet, else 0x1000000 | byte count << 16 | the bytes (lead byte high).
std::atomic<std::uint32_t> g_gbkOfChar[0x10000];

// Converts a character once and afterwards unpacks its bytes from the table. A character whose
// bytes are B0 A1 is kept as 0x102B0A1: the marker bit, the count 2, then both bytes.
void AppendGbkChar(std::string& out, wchar_t c) {
  std::atomic<std::uint32_t>& slot = g_gbkOfChar[static_cast<std::uint32_t>(c)];
  // Relaxed order is enough because an entry is complete in itself: no other memory has to become
  // visible with it. Two threads that miss together both convert and both store.
  std::uint32_t entry = slot.load(std::memory_order_relaxed);
  if (entry == 0) {
    const wchar_t one[2] = {c, 0};
    CStringA bytes = WideToAnsiThreadLocale(one);
    // The entry has room for two bytes, so a longer result is cut to two. A length of zero is
    // valid and is remembered too.
    const int n = std::clamp(bytes.GetLength(), 0, 2);
    std::uint32_t packed = 0;
    for (int i = 0; i < n; ++i) packed = (packed << 8) | static_cast<unsigned char>(bytes[i]);
    // The marker bit keeps the entry non-zero even when the conversion gave no bytes; otherwise
    // such a character would be converted again each time.
    entry = 0x1000000u | static_cast<std::uint32_t>(n) << 16 | packed;
    slot.store(entry, std::memory_order_relaxed);
  }
  const int n = static_cast<int>((entry >> 16) & 0xFF);
  // The lead byte goes out first, so that comparing keys byte by byte follows the code page's
  // order.
  if (n == 2) out.push_back(static_cast<char>((entry >> 8) & 0xFF));
  if (n >= 1) out.push_back(static_cast<char>(entry & 0xFF));
}

// The text in code page 936, as WideToAnsiThreadLocale gives it. The first map takes
// each character before conversion (A-Z lower-cased and the like).
template <typename Map>
std::string ToGbk(const CString& text, Map map) {
  const wchar_t* p = text.GetString();
  const int length = text.GetLength();
  // Characters outside the plane, or halves of pairs, convert in context: whole text.
  for (int i = 0; i < length; ++i) {
    if (p[i] >= 0xD800 && (p[i] <= 0xDFFF || static_cast<std::uint32_t>(p[i]) > 0xFFFF)) {
      // The map still runs on each unit first, so a text that takes this path gets the same
      // lower-casing and digit mapping as one converted character by character.
      std::wstring mapped(p, static_cast<size_t>(length));
      for (wchar_t& c : mapped) c = map(c);
      CStringA gbk = WideToAnsiThreadLocale(mapped.c_str());
      return std::string(gbk.GetString(), static_cast<size_t>(gbk.GetLength()));
    }
  }
  std::string out;
  // A character gives at most two bytes here, so this one reservation covers the whole key.
  out.reserve(static_cast<size_t>(length) * 2);
  for (int i = 0; i < length; ++i) {
    // The mapped character, not the original, decides between the ASCII path and the table: a
    // numeral turned into a digit goes out as one byte.
    const wchar_t c = map(p[i]);
    if (c == 0) break;  // the converter stops at the end of the string
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendGbkChar(out, c);
    }
  }
  return out;
}

// Touches A to Z only, whatever the locale. Full-width and accented capitals pass through
// unchanged.
wchar_t LowerAsciiLetter(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

// Sort key for the first cell of a new row. In a text without ASCII digits the numerals one to
// nine become digits, so "第三章" is keyed as "第3章" and sorts before "第5章". A text that already holds
// a digit, such as "第三章2", keeps its numerals.
std::string MakeAddSortKey(const CString& text) {
  static const wchar_t kNumerals[] = L"一二三四五六七八九";
  const wchar_t* p = text.GetString();
  // Has to look at the whole text before the first character is mapped, since a digit at the end
  // also switches the numeral mapping off.
  const bool hasDigit = std::any_of(p, p + text.GetLength(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  return ToGbk(text, [hasDigit](wchar_t c) {
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
    // The zero test matters because wcschr finds the terminator when asked for it: a zero would
    // match at offset 9 and turn into a colon instead of ending the key.
    if (!hasDigit && c != 0) {
      const wchar_t* hit = std::wcschr(kNumerals, c);
      // The offset in the numeral string gives the digit: 三 stands at offset 2, and '1' + 2 is
      // '3'.
      if (hit != nullptr) return static_cast<wchar_t>(L'1' + (hit - kNumerals));
    }
    return c;
  });
}

// Lower-cases ASCII letters but leaves Chinese numerals as they are, unlike MakeAddSortKey.
// SetItemText builds its keys here, AddItem builds them there.
std::string MakeTextSortKey(const CString& text) {
  // A-Z are the only characters whose GBK bytes are single-byte capitals.
  return ToGbk(text, LowerAsciiLetter);
}

// Destroys the cells from last to first and then gives the block back. Calling it on an empty list
// does nothing, so Assign can call it without a check.
void CellList::Release() {
  if (items_ == nullptr) return;
  for (size_t i = count_; i > 0; --i) items_[i - 1].~CellInfo();
  // The pool is told the size of the block, so count_ must still hold the allocated number here;
  // it is reset only afterwards.
  lists::FreeRowBlock(items_, count_ * sizeof(CellInfo));
  items_ = nullptr;
  count_ = 0;
}

// Replaces the whole list with fresh cells; old contents are not carried over. Zero or a negative
// count leaves the list empty.
void CellList::Assign(int count) {
  Release();
  if (count <= 0) return;
  void* block = lists::AllocateRowBlock(static_cast<size_t>(count) * sizeof(CellInfo));
  // Release has already run and the members are not yet set, so the list is validly empty when
  // this throws.
  if (block == nullptr) throw std::bad_alloc();
  items_ = static_cast<CellInfo*>(block);
  count_ = static_cast<size_t>(count);
  // The block is raw memory: each cell has to be constructed in place before a field of it is
  // assigned.
  for (size_t i = 0; i < count_; ++i) new (&items_[i]) CellInfo;
  for (size_t i = 0; i < count_; ++i) items_[i].column = static_cast<int>(i);
}

// Rows live in the row pool. This form throws when the pool has no memory, as plain new is
// expected to.
void* RowInfo::operator new(size_t bytes) {
  void* block = lists::AllocateRowBlock(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Lets AddItem see a null pointer when memory runs out; the language skips the constructor in that
// case.
void* RowInfo::operator new(size_t bytes, const std::nothrow_t&) noexcept { return lists::AllocateRowBlock(bytes); }

void RowInfo::operator delete(void* row, size_t bytes) noexcept { lists::FreeRowBlock(row, bytes); }

// Runs only when a constructor throws inside a nothrow new. The language passes no size to this
// form, so the size of RowInfo is given to the pool instead.
void RowInfo::operator delete(void* row, const std::nothrow_t&) noexcept { lists::FreeRowBlock(row, sizeof(RowInfo)); }

// ---- key index ----

namespace {
// A view into the row's own string, not a copy. It holds only while the key is neither changed nor
// freed.
std::wstring_view KeyViewOf(const CString& key) {
  return std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength()));
}
}  // namespace

// Probes linearly from the home slot and returns either the slot holding the key or the empty slot
// where it would go. The table must not be empty, its size must be a power of two for the mask to
// work, and one slot must be free, or a search for an absent key would never end. Insert keeps a
// quarter free.
size_t RowKeyIndex::FindSlot(std::wstring_view key, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.row == nullptr) return i;
    // Comparing the stored hash first spares a string comparison for most strangers in the same
    // run.
    if (slot.hash == hash && KeyViewOf(slot.row->key) == key) return i;
  }
}

RowInfo* RowKeyIndex::Find(std::wstring_view key) const {
  // Before the first Insert and after Clear there are no slots at all, and FindSlot would mask
  // with a size of zero minus one.
  if (count_ == 0) return nullptr;
  return slots_[FindSlot(key, Hash(key))].row;
}

// Adds a pointer to the row, without taking ownership, and returns false without storing it when
// the key is already present. The row's key must stay unchanged while it is indexed, because
// lookups read it through the pointer.
bool RowKeyIndex::Insert(RowInfo* row) {
  // Keeps the table at most three quarters full. With 64 slots the 48th row still fits (192 > 192
  // is false) and the 49th makes the table grow to 128. With no slots the first row triggers it
  // too.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::wstring_view key = KeyViewOf(row->key);
  const size_t hash = Hash(key);
  Slot& slot = slots_[FindSlot(key, hash)];
  if (slot.row != nullptr) return false;
  slot = Slot{hash, row};
  ++count_;
  return true;
}

// Removes a key without leaving a tombstone; an absent key changes nothing. The key is still read
// from the row during the search, so the row must be alive, as RemoveItem ensures.
void RowKeyIndex::Erase(std::wstring_view key) {
  if (count_ == 0) return;
  const size_t mask = slots_.size() - 1;
  size_t hole = FindSlot(key, Hash(key));
  if (slots_[hole].row == nullptr) return;
  slots_[hole] = Slot{};
  --count_;
  // Pull later entries of the probe run back over the hole, so every entry stays
  // reachable from its home slot without a gap.
  for (size_t i = (hole + 1) & mask; slots_[i].row != nullptr; i = (i + 1) & mask) {
    const size_t home = slots_[i].hash & mask;
    // True when the entry's home lies after the hole and no later than its own slot, counted
    // around the end of the table. With the hole at 5, an entry at 7 with home 6 stays, one with
    // home 4 moves to 5. With 64 slots, the hole at 62 and an entry at 1, home 63 stays and home
    // 60 moves.
    const bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
    if (reachable) continue;
    slots_[hole] = slots_[i];
    slots_[i] = Slot{};
    // The moved entry leaves a new hole behind, and the rest of the run is checked against that
    // one.
    hole = i;
  }
}

void RowKeyIndex::Clear() {
  slots_.clear();
  count_ = 0;
}

// Starts at 64 slots and doubles from there, which keeps the size a power of two as FindSlot
// needs.
void RowKeyIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.row == nullptr) continue;
    // Uses the stored hash, so no key is read or hashed again. The keys are known to differ, so
    // the first free slot will do without a comparison.
    size_t i = slot.hash & mask;
    while (slots_[i].row != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// A column outside the row's cells gives an all-zero rectangle, which contains no point.
RECT RowInfo::GetCellRect(int column) const {
  if (column < 0 || column >= static_cast<int>(cells.size())) return RECT{};
  return cells[static_cast<size_t>(column)]->cellRect;
}

CSimpleListCtrl::CSimpleListCtrl() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
}

CSimpleListCtrl::~CSimpleListCtrl() {
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) delete row;
    rows.clear();
    // The index points at the rows just deleted, so it has to be emptied with them.
    keyIndex.Clear();
  }
  // GDI+ objects must be gone before GDI+ is shut down, so the images and the rows that may refer
  // to them are released ahead of the last line.
  dragImage.reset();
  placeholderRow.reset();
  Gdiplus::GdiplusShutdown(gdiplusToken);
}

// Ignores an index outside the list, so callers can pass focusRow when it is -1, or the result of
// a failed search. It only sets the flag; the caller asks for the redraw. Call it under itemLock.
void CSimpleListCtrl::MarkRowDirty(int row) {
  if (row >= 0 && row < static_cast<int>(rows.size())) rows[static_cast<size_t>(row)]->dirty = true;
}

// ---- rows ----

int CSimpleListCtrl::AddItem(int index, CString text, const CString& key, bool selected,
                             Gdiplus::Image* image) {
  CString lowered = LowerKey(key);
  // A row without a key could not be found again, so it is refused with -1, the same answer as for
  // lack of memory and for a duplicate.
  if (lowered.IsEmpty()) return -1;
  std::unique_ptr<RowInfo> row(new (std::nothrow) RowInfo);
  if (!row) return -1;
  row->index = index;
  row->selected = selected;
  {
    CAutoLock lock(&itemLock);
    // The row gets as many cells as there are columns now. InsertColumn does not extend existing
    // rows, so columns have to be set up before rows are added.
    row->cells.Assign(columnCount);
    if (!row->cells.empty()) {
      CellInfo* first = row->cells[0].get();
      // The sort key has to be made before the text is moved into the cell on the next line.
      if (columns[0].sortKeyText) first->sortKey = MakeAddSortKey(text);
      first->text = std::move(text);
      if (image) first->image = image;
    }
    // A second row under the same key would sit outside the key index: never counted,
    // drawn or freed. Refuse it.
    row->key = std::move(lowered);
    // On this return the smart pointer still owns the row and frees it. It is released only once
    // the index has accepted it.
    if (!keyIndex.Insert(row.get())) return -1;
    hotFocusFlag = 1;
    MarkRowDirty(focusRow);
    // The caller's index is overwritten: a new row goes at the end, and a row's index must equal
    // its position in the list.
    row->index = static_cast<int>(rows.size());
    RowInfo* raw = row.release();
    rows.push_back(raw);
    if (renameNewRow) lastAddedKey = raw->key;  // read only to open a new row for renaming
    if (placeholderRow) placeholderRow->dirty = true;
    if (selected) {
      // ensureVisibleRow is guarded by drawLock, taken here while itemLock is held. SetItemText
      // nests the two in the same order; the reverse order elsewhere could deadlock.
      CAutoLock draw(&drawLock);
      ensureVisibleRow = raw->index;
    }
    RequestRedraw(true, false, -1);
    return raw->index;
  }
}

// Changes the cell under the lock and asks for the redraw after it. An unchanged text keeps its
// key and measurements; a null image leaves the cell's picture as it is.
void CSimpleListCtrl::SetItemText(int row, int column, CString text, Gdiplus::Image* image, bool select) {
  bool relayout = false;
  {
    CAutoLock lock(&itemLock);
    CellInfo* cell = GetCell(row, column);
    if (cell == nullptr) return;
    RowInfo* item = rows[static_cast<size_t>(row)];
    if (select) {
      // Scrolls to the row only when this call selects it; a row that was already selected stays
      // where it is on screen.
      if (!item->selected) {
        CAutoLock draw(&drawLock);
        ensureVisibleRow = row;
      }
      item->selected = true;
    }
    const bool changed = cell->text != text;
    if (image) cell->image = image;
    if (changed) {
      if (columns[static_cast<size_t>(column)].sortKeyText) cell->sortKey = MakeTextSortKey(text);
      cell->text = std::move(text);
      // The stored width belonged to the old text.
      cell->textWidth = 0;
      item->dirty = true;
      // Only the first column's text counts for the row's label height, so a change there needs a
      // new layout; in other columns a repaint of the row is enough.
      if (column == 0) {
        item->labelHeight = 0;
        relayout = true;
      }
    }
  }
  RequestRedraw(relayout, false, row);
}

// Returns 1 when a row was removed, 0 for an index outside the list. The row leaves the key index,
// the row list and the view before it is deleted, so none of them is left with a dangling pointer.
int CSimpleListCtrl::RemoveItem(int row) {
  bool wasSelected;
  {
    CAutoLock lock(&itemLock);
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    RowInfo* item = rows[static_cast<size_t>(row)];
    wasSelected = item->selected;
    // Must come before the delete: both the view passed in and the comparison inside the index
    // read the row's key.
    keyIndex.Erase(KeyView(item->key));
    rows.erase(rows.begin() + row);
    ForgetRowInView(item);
    delete item;
    // The rows behind the gap have moved up by one; their index has to match their position again,
    // since hit tests and selection hand it out.
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->index = static_cast<int>(i);
    MarkRowDirty(focusRow);
    if (placeholderRow) placeholderRow->dirty = true;
  }
  RequestRedraw(true, false, -1);
  if (wasSelected) PostToParent(WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
  return 1;
}

// Empties the rows together with what points at them or names them by index: the view list, the
// key index, focus and selection range. No selection message is posted, even if rows were
// selected.
void CSimpleListCtrl::DeleteAllItems() {
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) delete row;
    rows.clear();
    inViewRows.clear();
    keyIndex.Clear();
    focusRow = rangeStartRow = rangeEndRow = -1;
    renameNewRow = 0;
    lastAddedKey.Empty();
    if (placeholderRow) placeholderRow->dirty = true;
  }
  RequestRedraw(true, true, -1);
}

// The pointer stays valid only until the row is removed, so a caller that uses it should hold
// itemLock around the call, as the methods below do. The same thread then enters the lock twice,
// which means the lock must allow re-entry.
RowInfo* CSimpleListCtrl::GetItem(int row) {
  CAutoLock lock(&itemLock);
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return rows[static_cast<size_t>(row)];
}

// Mode 1 counts the rows in the key index, disabled ones included; other modes count enabled rows.
// With 10 rows of which 3 are disabled the answers are 10 and 7.
int CSimpleListCtrl::GetItemCount(int mode) {
  CAutoLock lock(&itemLock);
  if (mode == 1) return static_cast<int>(keyIndex.Size());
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
    // Setting the state a row already has ends here and saves the new layout below.
    if (item == nullptr || item->enabled == enabled) return;
    item->enabled = enabled;
    item->dirty = true;
  }
  RequestRedraw(true, false, -1);
}

// An index outside the list is reported as enabled.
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
    // Stored as given, without a range check. OnMouseMove and UpdateCursor compare it with -1 to
    // tell rows without progress.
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

// Keeps a clone, so the caller's image stays the caller's. Null drops the current drag image; the
// result is 1 only if an image is held afterwards.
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

// Here a null image does clear the cell's picture, unlike in SetItemText.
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

// The lock is held from the search to the change, so the index found still names the same row. An
// empty list counts as success (1), a key that is not there as failure (0).
int CSimpleListCtrl::SetSubItemImageByKey(const CString& key, int column, Gdiplus::Image* image,
                                          bool frameSmallImage) {
  CAutoLock lock(&itemLock);
  if (keyIndex.Empty()) return 1;
  int row = FindItem(key);
  if (row < 0) return 0;
  return SetSubItemImage(row, column, image, frameSmallImage);
}

void CSimpleListCtrl::SetCellMarkImage(int row, int column, Gdiplus::Image* image) {
  // A mark cannot be cleared through this method: null is ignored.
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
    // An overlay id of 0 or an empty state mask removes the entry; otherwise the entry under that
    // id is added or replaced.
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
    // A badge set again with the same values costs no repaint.
    if (cell->badgeKind == kind && cell->badgeClickable == click) return;
    cell->badgeKind = kind;
    cell->badgeClickable = click;
    MarkRowDirty(row);
  }
  RequestRedraw(false, false, row);
}

// Needs no redraw: the flag only decides whether OnLButtonDown arms a rename and BeginLabelEdit
// opens one.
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
  // Only display mode 1 shows columns side by side; the other modes report a single one.
  return displayMode == 1 ? columnCount : 1;
}

// The position in the list is meant here, not the column's id. The column accessors below go
// through this check and return a neutral value when it gives null.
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

// Only stores the width. It neither applies the minimum width, as a divider drag does, nor asks
// for a redraw.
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

// A comparison function is what makes a header clickable for sorting: OnLButtonUp ignores columns
// without one. sortParam becomes the direction the first click on the column uses. The key
// function is dropped when there is no comparison to go with it.
void CSimpleListCtrl::SetColumnSort(int column, int sortKey, ListCompareFunc compare, int sortParam,
                                    ListSortKeyFunc parts) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return;
  info->sortKey = sortKey;
  info->compare = compare;
  info->sortKeyParts = compare != nullptr ? parts : nullptr;
  info->sortParam = sortParam;
}

int CSimpleListCtrl::GetColumnSortKey(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->sortKey : -1;
}

// The first column with the key wins; -1 means none has it.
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

// The width stored here is what a double click on the column's divider applies.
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

// Returns 0 only for a column that does not exist; a column already in the wanted state gives 1
// without further work.
int CSimpleListCtrl::SetColumnVisible(int column, bool visible) {
  {
    CAutoLock lock(&itemLock);
    ColumnInfo* info = GetColumn(column);
    if (info == nullptr) return 0;
    if (info->visible == visible) return 1;
    info->visible = visible;
    // Outside the detail view the flag is just remembered, as the row strip does not depend on it
    // there.
    if (displayMode != 1) return 1;
    MarkAllDirty();
    // The detail view's row strip is as wide as the visible columns together.
    ClearRowSkinRects();
    BuildRowSkin();
  }
  RequestRedraw(true, false, -1);
  return 1;
}

int CSimpleListCtrl::IsColumnSortKeyText(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info ? info->sortKeyText : 0;
}

// Decides whether AddItem and SetItemText make sort keys for this column from now on. Cells
// already filled keep what they have.
int CSimpleListCtrl::SetColumnSortKeyText(int column, bool keep) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return 0;
  info->sortKeyText = keep;
  return 1;
}

// The zone for grabbing a divider is the last 8 pixels of the column within the header. With the
// item area at 0, no scrolling and visible widths 100 and 80, column 1 gives 172 to 180; scrolled
// by 20 it gives 152 to 160. Without a header or a title the result is a rectangle that Inside
// never matches.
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
