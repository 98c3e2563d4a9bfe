#include "ui/list_control.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <limits>
#include <new>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/vscrollbar.h"

namespace {
constexpr int kHeaderHeight = 25;
IListItemUI* AsItem(CUIControl* c) {
  return c != nullptr ? static_cast<IListItemUI*>(c->GetInterface(L"ListItem")) : nullptr;
}
CUIListTextElement* AsTextRow(CUIControl* c) {
  return c != nullptr ? static_cast<CUIListTextElement*>(c->GetInterface(L"ListTextElement")) : nullptr;
}
}  // namespace

CUIList::CUIList() {
  m_rcSpan = RECT{0, 0, 0, 0};
  EnableScrollBar(true);
  m_bandBorder.crColor = RGB(0, 0, 255);
  m_bandBorder.nAlpha = 100;
  m_bandFill.crColor = RGB(0, 0, 255);
  m_bandFill.nAlpha = 30;
}

LPVOID CUIList::GetInterface(LPCWSTR name) {
  if (name != nullptr && (wcscmp(name, L"List") == 0 || wcscmp(name, L"ListOwner") == 0))
    return static_cast<IUIList*>(this);
  return CUIBasicList::GetInterface(name);
}

bool CUIList::IsFocused() const {
  if (m_pManager != nullptr) {
    CUIControl* focus = m_pManager->GetFocus();
    if (focus != nullptr && (focus == this || focus->GetParent() == this)) return true;
  }
  return m_bFocused;
}

UINT CUIList::GetControlFlags() const { return UIFLAG_TABSTOP; }
LPCWSTR CUIList::GetClass() const { return L"ListUI"; }

CStdString CUIList::GetText() const {
  CUIControl* row = GetItemAt(m_iCurSel);
  return row != nullptr ? row->GetText() : CStdString();
}

// ---- rows ---------------------------------------------------------------------------------

int CUIList::GetCount() const { return m_items.GetSize() - (m_pHeader != nullptr ? 1 : 0); }

CUIControl* CUIList::GetItemAt(int row) const {
  if (row < 0 || row >= m_items.GetSize()) return nullptr;
  auto it = m_rowMap.find(row);
  if (it != m_rowMap.end()) return m_items.GetAt(it->second);
  const int first = std::max(0, row - 2), last = std::min(m_items.GetSize() - 1, row + 2);
  for (int i = first; i <= last; ++i) {
    CUIListTextElement* text = AsTextRow(m_items.GetAt(i));
    if (text != nullptr && text->GetIndex() == row) return m_items.GetAt(i);
  }
  return nullptr;
}

CUIListTextElement* CUIList::TextRowAt(int row) const { return AsTextRow(GetItemAt(row)); }

bool CUIList::Add(CUIControl* control) {
  if (control == nullptr) return false;
  if (wcsstr(control->GetClass(), L"Header") != nullptr) {
    if (m_pHeader == nullptr) {
      m_pHeader = new CUIListHeader();
      m_pHeader->SetVisible(m_bShowHeader);
      CUIContainer::Add(m_pHeader);
    }
    if (auto* item = static_cast<CUIListHeaderItem*>(control->GetInterface(L"ListHeaderItem")))
      item->SetOwner(static_cast<IUIList*>(this));
    return m_pHeader->Add(control);
  }
  if (IListItemUI* item = AsItem(control)) {
    item->SetOwner(this);
    item->SetIndex(GetCount());
  }
  const bool added = CUIContainer::Add(control);
  m_bIndexDirty = true;
  if (m_bAutoUpdate) ReindexItems();
  return added;
}

void CUIList::AddControl(CUIControl* control) {
  if (IListItemUI* item = AsItem(control)) {
    item->SetOwner(this);
    item->SetIndex(GetCount());
  }
  if (m_pManager != nullptr) m_pManager->InitControls(control, this);
  else control->SetManager(nullptr, this);
  m_items.Add(control);
  m_bIndexDirty = true;
  if (m_bAutoUpdate) ReindexItems();
}

void CUIList::NameRow(CUIControl* row, int index) {
  const UINT id = GetID() * 10 + static_cast<UINT>(index);
  row->SetName(std::to_wstring(id).c_str());
  row->SetID(id);
}

int CUIList::AddItem(int row, CUIControl* item, bool throughAdd) {
  if (item == nullptr) return 0;
  if (IListItemUI* li = AsItem(item)) {
    li->SetOwner(this);
    li->SetIndex(row);
  }
  if (CUIListTextElement* text = AsTextRow(item)) text->SetItemHeight(m_nItemHeight);
  NameRow(item, row);
  if (throughAdd) {
    Add(item);
    m_bLayoutDirty = true;
    m_bIndexDirty = true;
  } else {
    AddControl(item);
  }
  if (m_bAutoUpdate) {
    ReindexItems();
    Arrange();
  }
  return GetCount() - 1;
}

int CUIList::InsertTextItem(int row, LPCWSTR text, bool secondKind) {
  CUIListTextElement* item =
      secondKind ? new (std::nothrow) CUIListTextElement2() : new (std::nothrow) CUIListTextElement();
  if (item == nullptr) return 0;
  item->SetOwner(this);
  item->SetIndex(row);
  NameRow(item, row);
  item->SetText(0, text);
  item->SetItemHeight(m_nItemHeight);
  Add(item);
  m_bLayoutDirty = true;
  m_bIndexDirty = true;
  if (m_bAutoUpdate) {
    ReindexItems();
    Arrange();
  }
  return GetCount() - 1;
}

bool CUIList::RemoveAt(int row, bool throughContainer) {
  CUIControl* c = GetItemAt(row);
  if (c == nullptr) return false;
  if (throughContainer) {
    if (!CUIContainer::Remove(c)) return false;
  } else {
    if (!m_bAutoDestroy) return false;
    const int pos = m_items.Find(c);
    delete c;
    m_items.RemoveAt(pos);
  }
  if (m_iExpanded == row) m_iExpanded = -1;
  if (m_iHot == row) m_iHot = -1;
  m_bLayoutDirty = true;
  m_iCurSel = -1;
  // Renumber before selecting a neighbour: the map still points at the old positions.
  m_bIndexDirty = true;
  ReindexItems();
  if (m_bCanSelect) SelectItem(row > 0 ? row - 1 : 0);
  if (m_bAutoUpdate) Arrange();
  if (throughContainer && m_pManager != nullptr) {
    m_pManager->ResetNameTable();
    m_pManager->ClearFocusSlot();
    m_pManager->Invalidate();
  }
  return true;
}

void CUIList::RemoveAll() {
  SetScrollPos(0);
  m_iCurSel = -1;
  m_iExpanded = -1;
  m_iHot = -1;
  if (m_bAutoDestroy) {
    for (int i = 0; i < m_items.GetSize(); ++i)
      if (m_items.GetAt(i) != m_pHeader) delete m_items.GetAt(i);
  }
  m_items.RemoveAll();
  if (m_pHeader != nullptr) m_items.Add(m_pHeader);
  DestroyScrollBar();
  m_nScrollPos = 0;
  m_bLayoutDirty = true;
  m_bIndexDirty = true;
  if (m_pManager != nullptr) {
    m_pManager->ResetNameTable();
    m_pManager->ClearFocusSlot();
    m_pManager->Invalidate();
  }
  m_rowMap.clear();
}

void CUIList::ReindexItems() {
  if (!m_bIndexDirty) return;
  CUIControl* selected = GetItemAt(m_iCurSel);
  m_rowMap.clear();
  int next = 0;
  for (int pos = 0; pos < m_items.GetSize(); ++pos) {
    CUIControl* c = m_items.GetAt(pos);
    IListItemUI* item = AsItem(c);
    if (item == nullptr) continue;
    item->SetIndex(next);
    m_rowMap[next] = pos;
    if (c == selected) m_iCurSel = next;
    ++next;
  }
  m_bIndexDirty = false;
}

void CUIList::SetRedraw(bool autoUpdate, bool arrangeNow) {
  m_bAutoUpdate = autoUpdate;
  if (autoUpdate) {
    ReindexItems();
    if (arrangeNow) Arrange();
  }
  Invalidate();
}

void CUIList::SetNeedRefresh() {
  m_bLayoutDirty = true;
  Arrange();
}

void CUIList::ScrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  SetScrollPos(m_nScrollPos + dy);
}

void CUIList::SetHotIndex(int row) {
  if (row == m_iHot) return;
  if (auto* old = dynamic_cast<CUIListTextElement2*>(GetItemAt(m_iHot))) old->SetSelectedFlag(false);
  m_iHot = row;
  if (auto* hot = dynamic_cast<CUIListTextElement2*>(GetItemAt(m_iHot))) hot->SetSelectedFlag(true);
}

bool CUIList::SetItemVisible(int row, bool visible) {
  CUIListTextElement* text = TextRowAt(row);
  if (text == nullptr) return false;
  if (text->IsVisible() != visible) {
    text->SetVisible(visible, false);
    m_bLayoutDirty = true;
  }
  return true;
}

void CUIList::ShowItemsWithData(UINT_PTR data) {
  for (int row = 0; row < GetCount(); ++row) {
    IListItemUI* item = AsItem(GetItemAt(row));
    if (item == nullptr) continue;
    SetItemVisible(row, data == static_cast<UINT_PTR>(-1) || item->GetData() == data);
  }
}

UINT_PTR CUIList::GetItemData(int row) const {
  IListItemUI* item = AsItem(GetItemAt(row));
  return item != nullptr ? item->GetData() : 0;
}

void CUIList::SetItemData(int row, UINT_PTR data) {
  if (IListItemUI* item = AsItem(GetItemAt(row))) item->SetData(data);
}

void CUIList::SetItemIconImage(int row, const TUIImageInfo& image) {
  if (CUIListTextElement* text = TextRowAt(row)) text->SetIconImage(image);
}

void CUIList::SetItemValue(int row, int value) {
  CUIListTextElement* text = TextRowAt(row);
  if (text == nullptr) return;
  text->SetValue(value);
  if (m_bAutoUpdate) text->Invalidate();
}

CStdString CUIList::GetItemText(int row, int column) const {
  CUIListTextElement* text = TextRowAt(row);
  return text != nullptr ? text->GetText(column) : CStdString();
}

bool CUIList::SetItemText(int row, int column, LPCWSTR value) {
  if (row == -1 || column == -1) return false;
  CUIListTextElement* text = TextRowAt(row);
  if (text == nullptr) return false;
  text->SetText(column, value);
  if (m_bAutoUpdate) text->Invalidate();
  return true;
}

void CUIList::SetItemImage(int row, int column, const TUIImageInfo& image) {
  if (CUIListTextElement* text = TextRowAt(row)) text->SetImage(column, image);
}

bool CUIList::GetItemColumnCheck(int row, int column) const {
  CUIListTextElement* text = TextRowAt(row);
  return text != nullptr && text->GetColumnCheck(column);
}

void CUIList::SetItemColumnCheck(int row, int column, bool check) {
  if (CUIListTextElement* text = TextRowAt(row)) text->SetColumnCheck(column, check);
}

void CUIList::SetItemColumnEnable(int row, int column, bool enable) {
  if (CUIListTextElement* text = TextRowAt(row)) text->SetColumnEnable(column, enable);
}

// ---- columns and header -----------------------------------------------------------------

CUIListHeaderItem* CUIList::AddColumn(LPCWSTR text, int width, int type, UINT format) {
  auto* item = new CUIListHeaderItem();
  item->SetText(text);
  item->SetWidth(width);
  item->SetColumnType(type);
  item->SetTextFormat(format);
  item->SetOwner(static_cast<IUIList*>(this));
  Add(item);
  m_bLayoutDirty = true;
  return item;
}

void CUIList::SetShowHeader(bool show) {
  m_bShowHeader = show;
  if (m_pHeader != nullptr) m_pHeader->SetVisible(show);
  m_bLayoutDirty = true;
}

void CUIList::SetVisible(bool visible, bool internal) {
  CUIBasicList::SetVisible(visible, internal);
  if (visible && m_pHeader != nullptr) m_pHeader->SetVisible(m_bShowHeader);
}

bool CUIList::SetColumnWidth(int column, int width) {
  if (m_pHeader == nullptr) return false;
  CUIControl* c = m_pHeader->GetItemAt(column);
  auto* item = c != nullptr ? static_cast<CUIListHeaderItem*>(c->GetInterface(L"ListHeaderItem")) : nullptr;
  if (item == nullptr) return false;
  item->SetWidth(width);
  m_bLayoutDirty = true;
  return true;
}

int CUIList::GetColumnCount() const { return m_pHeader != nullptr ? m_pHeader->GetCount() : 1; }

namespace {
CUIListHeaderItem* HeaderItem(CUIListHeader* header, int column) {
  if (header == nullptr) return nullptr;
  CUIControl* c = header->GetItemAt(column);
  return c != nullptr ? static_cast<CUIListHeaderItem*>(c->GetInterface(L"ListHeaderItem")) : nullptr;
}
}  // namespace

int CUIList::GetColumnWidth(int column) const {
  CUIListHeaderItem* item = HeaderItem(m_pHeader, column);
  return item != nullptr ? item->GetWidth() : 0;
}

int CUIList::GetColumnType(int column) const {
  CUIListHeaderItem* item = HeaderItem(m_pHeader, column);
  return item != nullptr ? item->GetColumnType() : 0;
}

UINT CUIList::GetColumnFormat(int column) const {
  CUIListHeaderItem* item = HeaderItem(m_pHeader, column);
  return item != nullptr ? item->GetTextFormat() : 0;
}

bool CUIList::IsAutoUpdate() const { return m_bAutoUpdate; }

RECT CUIList::GetListRect() const {
  RECT rc = m_rcItem;
  if (m_nShowType == UILIST_SHOW_LIST && HeaderShown()) rc.top += kHeaderHeight;
  return rc;
}

// ---- selection ----------------------------------------------------------------------------

int CUIList::GetCurSel() const { return m_iCurSel; }

bool CUIList::SelectItem(int row) {
  if (row == m_iCurSel) return true;
  if (IListItemUI* old = AsItem(GetItemAt(m_iCurSel))) old->Select(false);
  CUIControl* c = GetItemAt(row);
  IListItemUI* item = AsItem(c);
  if (item != nullptr && c->IsVisible() && c->IsEnabled()) {
    m_iCurSel = row;
    if (item->Select(true)) {
      if (m_pManager != nullptr) {
        m_pManager->SendNotify(c, NotifyItemSelect);
        m_pManager->SendNotify(this, NotifySelectionChanged);
      }
      if (m_bFocusOnSelect) SetFocus();
      return true;
    }
  }
  m_iCurSel = -1;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifySelectionChanged);
  return false;
}

int CUIList::FindSelectable(int row, bool forward) const {
  const int count = GetCount();
  if (count <= 0) return -1;
  row = std::clamp(row, 0, count - 1);
  auto selectable = [this](int r) {
    CUIControl* c = GetItemAt(r);
    return c != nullptr && c->IsVisible() && c->IsEnabled();
  };
  if (forward) {
    for (int r = row; r < count; ++r)
      if (selectable(r)) return r;
    return count - 1;
  }
  for (int r = row; r >= 0; --r)
    if (selectable(r) && AsItem(GetItemAt(r)) != nullptr) return r;
  return FindSelectable(0, true);
}

void CUIList::EnsureVisible(int row) {
  CUIControl* c = GetItemAt(row);
  if (c == nullptr) return;
  Arrange();
  // Where the item is now: an item out of view may not have been moved with the scroll.
  RECT pos = c->GetPos();
  const int index = m_items.Find(c);  // the header may sit among the items
  if (m_bPlaced && index >= 0 && index < static_cast<int>(m_places.size())) {
    const RECT& r = m_places[static_cast<size_t>(index)];
    if (r.right > r.left) pos = RECT{r.left, r.top - m_nScrollPos, r.right, r.bottom - m_nScrollPos};
  }
  RECT area = m_rcItem;
  if (HeaderShown()) {
    const RECT h = m_pHeader->GetPos();
    area.top += h.bottom - h.top;
  }
  if (pos.top >= area.top && pos.bottom <= area.bottom) return;
  if (pos.bottom > area.bottom) SetScrollPos(m_nScrollPos + (pos.bottom - area.bottom));
  else if (pos.top < area.top) SetScrollPos(m_nScrollPos - (area.top - pos.top));
  m_bLayoutDirty = true;
}

bool CUIList::ExpandItem(int row, bool expand) {
  if (m_iExpanded >= 0) {
    const int was = m_iExpanded;
    if (IListItemUI* open = AsItem(GetItemAt(was))) open->Expand(false);
    m_iExpanded = -1;
    if (was == row) {
      m_bLayoutDirty = true;
      Arrange();
      Invalidate();
      return true;
    }
  }
  if (expand) {
    CUIControl* c = GetItemAt(row);
    IListItemUI* item = AsItem(c);
    if (item == nullptr || !c->IsVisible()) return false;
    if (!item->Expand(true)) return false;
    m_iExpanded = row;
  }
  m_bLayoutDirty = true;
  Arrange();
  Invalidate();
  return true;
}

int CUIList::GetExpandedItem() const { return m_iExpanded; }

// ---- layout -----------------------------------------------------------------------------

void CUIList::SetPos(RECT rc) {
  const bool same = ::EqualRect(&rc, &m_rcItem) != FALSE;
  CUIControl::SetPos(rc);
  // Called by a scroll, with the same rectangle and nothing changed inside: only the
  // scroll position moved.
  if (m_bScrolling && same && !m_bLayoutDirty && m_bPlaced && static_cast<int>(m_places.size()) == m_items.GetSize() && IsVisible()) {
    MoveToScroll();
    return;
  }
  m_bLayoutDirty = true;
  Arrange();
}

void CUIList::SetScrollPos(int pos) {
  m_bScrolling = true;
  CUIContainer::SetScrollPos(pos);
  m_bScrolling = false;
}

RECT CUIList::ItemArea() const {
  RECT area = m_rcItem;
  if (m_pScrollBar != nullptr && m_pScrollBar->IsVisible()) area.right -= m_pScrollBar->GetPartSize().cx;
  return area;
}

std::pair<int, int> CUIList::ItemsInView(const RECT& area) const {
  // Items go down the list in order (an item not placed holds an empty rectangle at the
  // height where it would be), so the view is one run of them.
  const int count = static_cast<int>(m_places.size());
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (m_places[static_cast<size_t>(mid)].bottom - m_nScrollPos <= area.top) lo = mid + 1;
    else hi = mid;
  }
  int end = lo;
  while (end < count && m_places[static_cast<size_t>(end)].top - m_nScrollPos < area.bottom) ++end;
  return {lo, end};
}

void CUIList::MoveToScroll() {
  const auto [first, end] = ItemsInView(ItemArea());
  auto place = [this](int i) {
    const RECT& r = m_places[static_cast<size_t>(i)];
    if (r.right <= r.left) return;  // not placed
    m_items.GetAt(i)->SetPos(RECT{r.left, r.top - m_nScrollPos, r.right, r.bottom - m_nScrollPos});
  };
  for (int i = m_nViewFirst; i < m_nViewEnd && i < static_cast<int>(m_places.size()); ++i)
    if (i < first || i >= end) place(i);
  for (int i = first; i < end; ++i) place(i);
  m_nViewFirst = first;
  m_nViewEnd = end;
  m_nPlacedScroll = m_nScrollPos;
}

void CUIList::Arrange() {
  if (!m_bLayoutDirty || !IsVisible()) return;
  // Cleared first: the scroll bar's creation lays the list out once more from inside.
  m_bLayoutDirty = false;
  m_bPlaced = false;
  m_bPlacesExact = false;
  m_places.assign(static_cast<size_t>(m_items.GetSize()), RECT{0, 0, 0, 0});
  m_loose.clear();
  RECT area = ItemArea();
  const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  int content = 0;
  int lineSize = areaHeight;
  if (m_nShowType == UILIST_SHOW_LIST) {
    int headerHeight = 0;
    if (HeaderShown()) {
      m_pHeader->SetPos(RECT{area.left, area.top, area.right, area.top + kHeaderHeight});
      headerHeight = kHeaderHeight;
    }
    int y = area.top + m_rcSpan.top + headerHeight - m_nScrollPos;
    content = m_rcSpan.top + headerHeight;
    for (int i = 0; i < m_items.GetSize(); ++i) {
      CUIControl* c = m_items.GetAt(i);
      if (!c->IsVisible() || AsTextRow(c) == nullptr) {
        m_places[static_cast<size_t>(i)] = RECT{0, y + m_nScrollPos, 0, y + m_nScrollPos};  // not placed
        m_loose.push_back(i);
        continue;
      }
      const SIZE wanted = c->EstimateSize(SIZE{areaWidth, areaHeight});
      const RECT placed{area.left + m_rcSpan.left, y, area.right - m_rcSpan.right, y + wanted.cy};
      c->SetPos(placed);
      m_places[static_cast<size_t>(i)] = RECT{placed.left, placed.top + m_nScrollPos, placed.right, placed.bottom + m_nScrollPos};
      const int step = m_iChildPadding + wanted.cy;
      y += step;
      content += step;
      if (step > 0) lineSize = std::min(lineSize, step);
    }
  } else {
    const RECT inner{area.left + m_rcSpan.left, area.top + m_rcSpan.top, area.right - m_rcSpan.right,
                     area.bottom - m_rcSpan.bottom};
    const int width = inner.right - inner.left;
    const int tileW = m_szIcon.cx < 48 ? 74 : m_szIcon.cx;
    const int tileH = m_szIcon.cy < 48 ? 78 : m_szIcon.cy;
    const int columns = std::max(1, width / tileW);
    const int gap = columns > 1 ? (width - columns * tileW) / columns : 1;
    int y = inner.top - m_nScrollPos;
    int n = 0, rows = 0;
    for (int i = 0; i < m_items.GetSize(); ++i) {
      CUIControl* c = m_items.GetAt(i);
      if (AsTextRow(c) == nullptr) {
        m_places[static_cast<size_t>(i)] = RECT{0, y + m_nScrollPos, 0, y + m_nScrollPos};  // not placed
        m_loose.push_back(i);
        continue;
      }
      const int column = n % columns;
      const int x = inner.left + column * (gap + tileW);
      c->SetPos(RECT{x + 5, y + 5, x + tileW - 5, y + tileH - 5});
      m_places[static_cast<size_t>(i)] = RECT{x + 5, y + 5 + m_nScrollPos, x + tileW - 5, y + tileH - 5 + m_nScrollPos};
      ++n;
      if (column == columns - 1) {
        y += m_iChildPadding + tileH;
        ++rows;
      }
    }
    content = m_rcSpan.top + m_rcSpan.bottom + (rows + 1) * (m_iChildPadding + tileH);
    lineSize = 10;
  }
  // An item not placed sits at the height of the items before it, so the heights keep
  // going down the list.
  LONG reached = std::numeric_limits<LONG>::min();
  for (RECT& r : m_places) {
    if (r.right <= r.left) r.top = r.bottom = std::max(r.top, reached);
    reached = std::max(reached, r.bottom);
  }
  m_nPlacedScroll = m_nScrollPos;
  ProcessScrollBar(area, content, lineSize);
  m_bLayoutDirty = false;
  // The bar may have come or gone and arranged the list again from inside: the places
  // are those of the last arrangement, with this area.
  const auto [first, end] = ItemsInView(ItemArea());
  m_nViewFirst = first;
  m_nViewEnd = end;
  m_bPlaced = true;
  bool ordered = true;
  for (size_t i = 1; i < m_places.size() && ordered; ++i)
    ordered = m_places[i].top >= m_places[i - 1].top && m_places[i].bottom >= m_places[i - 1].bottom;
  m_bPlacesExact = ordered && m_nPlacedScroll == m_nScrollPos;
  m_nPlacedVersion = m_items.GetVersion();
  m_rcPlacedArea = ItemArea();
}

bool CUIList::ChildrenToPaint(const RECT& area, std::vector<int>& out) const {
  const RECT view = ItemArea();
  if (!m_bPlacesExact || m_nPlacedScroll != m_nScrollPos || m_nPlacedVersion != m_items.GetVersion() ||
      static_cast<int>(m_places.size()) != m_items.GetSize() || !::EqualRect(&view, &m_rcPlacedArea))
    return false;
  const auto [first, end] = ItemsInView(area);
  out.reserve(m_loose.size() + static_cast<size_t>(end - first));
  auto loose = m_loose.begin();
  for (int i = first; i < end; ++i) {
    for (; loose != m_loose.end() && *loose <= i; ++loose)
      if (*loose < i) out.push_back(*loose);
    out.push_back(i);
  }
  out.insert(out.end(), loose, m_loose.end());
  return true;
}

CUIControl* CUIList::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
  if (CUIControl* found = nullptr; FindBeforeChildren(proc, data, flags, found)) return found;
  if (m_pHeader != nullptr) {
    if (CUIControl* r = m_pHeader->FindControl(proc, data, flags)) return r;
  }
  if (m_bAllowFindItem || flags != 0) {
    for (int i = m_items.GetSize() - 1; i >= 0; --i) {
      CUIControl* c = m_items.GetAt(i);
      if (c == m_pHeader) continue;
      CUIControl* r = c->FindControl(proc, data, flags);
      if (r != nullptr && r->GetManager() == m_pManager) return r;
    }
  }
  return CUIControl::FindControl(proc, data, flags);
}

// ---- input ------------------------------------------------------------------------------

void CUIList::DoEvent(TEventUI& event) {
  if (m_pManager == nullptr) {
    CUIContainer::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case EventMouseMove:
      if (IsLeftButtonDown()) {
        if (m_bPressedOnRow) {
          m_nBandState = 1;
        } else {
          m_nBandState = 2;
          Invalidate();
        }
      } else {
        m_nBandState = 0;
      }
      CUIContainer::DoEvent(event);
      return;
    case EventSetFocus:
    case EventKillFocus:
      m_bFocused = event.Type == EventSetFocus;
      Invalidate();
      CUIContainer::DoEvent(event);
      return;
    case EventButtonDown: {
      CUIControl* under = m_pManager->FindControlAt(event.ptMouse);
      m_bPressedOnRow = under != nullptr && under->GetParent() == this;
      m_ptBandStart = POINT{event.ptMouse.x, event.ptMouse.y + m_nScrollPos};
      CUIContainer::DoEvent(event);
      return;
    }
    case EventButtonUp:
      m_ptBandStart = POINT{-1, -1};
      m_nBandState = 0;
      if (!m_bPressedOnRow) SelectItem(-1);
      Invalidate();
      CUIContainer::DoEvent(event);
      return;
    case EventDoubleClick:
      m_pManager->SendNotify(this, NotifyDoubleClick, static_cast<WPARAM>(-1));
      return;
    case EventContextMenu:
      m_pManager->SendNotify(this, NotifyContextMenu, 0);
      return;
    case EventScrollWheel:
      m_bLayoutDirty = true;
      if (event.wParam == 0) SetScrollPos(m_nScrollPos - GetScrollPageSize());
      else if (event.wParam == 1) SetScrollPos(m_nScrollPos + GetScrollPageSize());
      else CUIContainer::DoEvent(event);
      return;
    case EventKeyDown: {
      int target = INT_MIN;
      switch (event.chKey) {
        case VK_RETURN:
          if (CUIControl* row = GetItemAt(m_iCurSel)) row->Activate();
          return;
        case VK_PRIOR: target = FindSelectable(m_iCurSel - 10, false); break;
        case VK_NEXT: target = FindSelectable(m_iCurSel + 10, true); break;
        case VK_HOME: target = FindSelectable(0, false); break;
        case VK_END: target = FindSelectable(m_items.GetSize() - 1, true); break;
        case VK_UP: target = FindSelectable(m_iCurSel - 1, false); break;
        case VK_DOWN: target = FindSelectable(m_iCurSel + 1, true); break;
        default: CUIContainer::DoEvent(event); return;
      }
      SelectItem(target);
      EnsureVisible(m_iCurSel);
      return;
    }
    default:
      CUIContainer::DoEvent(event);
      return;
  }
}

void CUIList::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"showheader") == 0) SetShowHeader(wcscmp(value, L"false") != 0);
  else if (wcscmp(name, L"allowfinditem") == 0) m_bAllowFindItem = wcscmp(value, L"false") != 0;
  else CUIBasicList::SetAttribute(name, value);
}

// ---- painting ---------------------------------------------------------------------------

void CUIList::SetBandColors(const tagTUIColorInfo& border, const tagTUIColorInfo& fill) {
  m_bandBorder = border;
  m_bandFill = fill;
}

RECT CUIList::GetBandRect() const {
  const POINT now = m_pManager != nullptr ? m_pManager->GetMousePos() : m_ptBandStart;
  const POINT start{m_ptBandStart.x, m_ptBandStart.y - m_nScrollPos};
  return RECT{std::min(start.x, now.x), std::min(start.y, now.y), std::max(start.x, now.x),
              std::max(start.y, now.y)};
}

void CUIList::DoPaint(HDC dc, const RECT& paint) {
  if (m_listBkImage.pImage != nullptr) CUIRender::DrawImageFrameDC(dc, m_rcItem, m_listBkImage, 0, UIDRAW_STYLEBOX);
  CUIContainer::DoPaint(dc, paint);
  if (m_nBandState != 2 || !m_bMultiSel) return;
  RECT band = GetBandRect();
  RECT limit{m_rcItem.left, m_rcItem.top, m_rcItem.right - 2, m_rcItem.bottom - 2};
  if (m_nShowType == UILIST_SHOW_LIST) limit.top += m_nHeaderHeight;
  if (!::IntersectRect(&band, &band, &limit)) return;
  Gdiplus::Graphics g(dc);
  auto color = [](const tagTUIColorInfo& c) {
    return Gdiplus::Color(static_cast<BYTE>(c.nAlpha), GetRValue(c.crColor), GetGValue(c.crColor), GetBValue(c.crColor));
  };
  Gdiplus::SolidBrush fill(color(m_bandFill));
  Gdiplus::Pen pen(color(m_bandBorder), 1.0f);
  g.FillRectangle(&fill, static_cast<INT>(band.left), static_cast<INT>(band.top),
                  static_cast<INT>(band.right - band.left), static_cast<INT>(band.bottom - band.top));
  g.DrawRectangle(&pen, static_cast<INT>(band.left), static_cast<INT>(band.top),
                  static_cast<INT>(band.right - band.left - 1), static_cast<INT>(band.bottom - band.top - 1));
}
