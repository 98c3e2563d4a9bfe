// The system class "SysTreeView32" (see win/treeview.h): items, expansion with the
// parent's say, check boxes, the caret, hit tests, scrolling and painting with GDI.
#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

#include "win/coolsb.h"  // SB_* codes of WM_VSCROLL
#include "win/treeview.h"
#include "window_internal.h"

// Implements a tree view window whose messages all arrive in TreeViewProc, which passes them to
// helpers that work on one Tree kept in the window's control pointer. Items form an ownership tree
// under a hidden root; the flat list of shown rows is rebuilt from it whenever scrolling, hit
// testing, key handling or painting needs row numbers. Selecting, expanding and deleting send
// notices to the parent synchronously, and a handler may change the tree before the call returns.
// Item pointers kept across a notice are therefore looked up again in the set of live items before
// further use.
struct _TREEITEM {};

namespace win::wnd {
namespace {

// The children count of an item inserted without TVIF_CHILDREN: its real children.
constexpr int kChildrenAuto = -2;
// Stands for "no colour set": Colour() replaces it with a system colour at paint time. The colour
// messages pass it in and out as -1.
constexpr COLORREF kDefaultColour = 0xFFFFFFFF;
constexpr int kCheckBox = 13;      // side of the drawn check box
constexpr int kStateWidth = 16;    // column of the state image without a state list
constexpr int kButton = 9;         // side of the expand button
constexpr int kLabelPad = 3;       // text inset inside the label
constexpr int kWheelRows = 3;      // rows per wheel notch
constexpr int kVkAdd = 0x6B;
constexpr int kVkSubtract = 0x6D;
constexpr WPARAM kSbTop = 6;     // WM_VSCROLL: to the first row
constexpr WPARAM kSbBottom = 7;  // to the last

// Deriving from _TREEITEM lets an Item* serve directly as the HTREEITEM given to callers. The cast
// back is a plain static_cast, so it must go through ItemOf, which first checks that the handle is
// live.
struct Item : _TREEITEM {
  // Null only for the hidden root. Loops that climb the tree rely on this: an item whose parent
  // has no parent is top-level.
  Item* parent = nullptr;
  // Owning pointers in display order; DeleteSubtree is what frees them.
  std::vector<Item*> kids;
  std::wstring text;
  // When set, text stays empty and TextOf asks the parent each time the label is needed.
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  // TVIS_* bits plus the state image index in bits 12 to 15. TVIS_SELECTED is not kept here;
  // StateOf derives it from Tree::caret.
  UINT state = 0;
  // Either kChildrenAuto, I_CHILDRENCALLBACK, or a number given by the caller, which wins over the
  // real kids. A nonzero number lets an item show a button before its children are inserted.
  int children = kChildrenAuto;
  LPARAM param = 0;
};

// State of one control, created in WM_NCCREATE and freed in WM_NCDESTROY.
struct Tree {
  Item root;  // not shown; its kids are the top-level items
  // Holds each inserted item and not the root, so its size is the item count. Handles are tested
  // against it before they are dereferenced.
  std::set<const _TREEITEM*> live;
  // The single selected item, or null. It must never outlive its item, so DeleteItem clears it
  // before freeing anything.
  Item* caret = nullptr;
  Item* dropHilite = nullptr;
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateList = nullptr;
  int itemHeight = 0;  // 0: from the font and the images
  int indent = 19;
  // An index into Rows(), not a pixel offset. ClampTop has to run after a change in the number of
  // rows or in the page size.
  int top = 0;  // the first row shown
  // Cleared by WM_SETREDRAW to hold back invalidation during bulk changes; turning it on again
  // repaints the whole client area.
  bool redraw = true;
  bool focused = false;
  COLORREF bk = kDefaultColour;
  COLORREF fore = kDefaultColour;
  // The item and region under the left button's press (a box toggles on release over it).
  Item* pressed = nullptr;
  // TVHT_* flags of the press. The release needs them because only a press that began on the state
  // image may toggle it.
  UINT pressedAt = 0;
  bool thumbDrag = false;
  int thumbGrab = 0;  // pixels between the press and the thumb's top
};

Tree* TreeOf(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? static_cast<Tree*>(w->control) : nullptr;
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool Checkboxes(HWND hwnd) { return (Style(hwnd) & TVS_CHECKBOXES) != 0; }

// Turns a handle into an item, or null when it is null, one of the TVI_* markers, or already
// deleted. The set lookup compares the pointer value only, so a stale handle is never
// dereferenced.
Item* ItemOf(Tree& t, HTREEITEM h) {
  if (h == nullptr || t.live.count(h) == 0) return nullptr;
  return static_cast<Item*>(h);
}

void Invalidate(HWND hwnd, Tree& t) {
  if (t.redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// Counts the ancestors below the hidden root: 0 for a top-level item, 1 for its child.
int Depth(const Item* it) {
  int d = 0;
  for (const Item* p = it->parent; p != nullptr && p->parent != nullptr; p = p->parent) ++d;
  return d;
}

// An item counts as being under itself, which lets DeleteItem catch both a caret on the deleted
// item and one deeper down.
bool IsUnder(const Item* it, const Item* ancestor) {
  for (const Item* p = it; p != nullptr; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Linear search in the parent's list. The item must have a parent, so this must not be called for
// the root.
size_t IndexIn(const Item* it) {
  const auto& k = it->parent->kids;
  return static_cast<size_t>(std::find(k.begin(), k.end(), it) - k.begin());
}

// The index is made signed so that stepping back from the first child gives -1 and fails the range
// test instead of wrapping around. Null means there is no such neighbour.
Item* Sibling(const Item* it, int delta) {
  const auto& k = it->parent->kids;
  const auto i = static_cast<long>(IndexIn(it)) + delta;
  return i >= 0 && i < static_cast<long>(k.size()) ? k[static_cast<size_t>(i)] : nullptr;
}

// The shown rows: top-level items and, under expanded ones, their children.
void AddRows(const Item* parent, std::vector<Item*>& out) {
  for (Item* k : parent->kids) {
    out.push_back(k);
    // Pre-order walk: an item's row comes directly before those of its children. An expanded item
    // below a collapsed one is not reached and gets no row.
    if (k->state & TVIS_EXPANDED) AddRows(k, out);
  }
}
// Built anew on each call, so it reflects the tree at that moment. The pointers in it go stale if
// a notice handler deletes items.
std::vector<Item*> Rows(Tree& t) {
  std::vector<Item*> rows;
  AddRows(&t.root, rows);
  return rows;
}
// Returns -1 for an item that has no row because one of its ancestors is collapsed; callers have
// to test for that.
int RowOf(const std::vector<Item*>& rows, const Item* it) {
  const auto at = std::find(rows.begin(), rows.end(), it);
  return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

// ---- notices to the parent ------------------------------------------------------------------

LRESULT Send(HWND hwnd, NMHDR& hdr, UINT code) {
  hdr.hwndFrom = hwnd;
  hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr.code = code;
  HWND parent = GetParent(hwnd);
  if (parent == nullptr || !IsWindow(parent)) return 0;
  return SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

LRESULT SendPlain(HWND hwnd, UINT code) {
  NMHDR hdr{};
  return Send(hwnd, hdr, code);
}

// A null item yields a zeroed structure, so a notice about no old or no new item carries a null
// handle. The state is the stored one, without the bits that StateOf adds.
TVITEMW Describe(const Item* it) {
  TVITEMW v{};
  if (it == nullptr) return v;
  v.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  v.hItem = const_cast<Item*>(it);
  v.state = it->state;
  v.stateMask = 0xFFFF;
  v.lParam = it->param;
  return v;
}

LRESULT SendTree(HWND hwnd, UINT code, UINT action, const Item* oldItem, const Item* newItem) {
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld = Describe(oldItem);
  nm.itemNew = Describe(newItem);
  nm.ptDrag = LastCursorPos();
  return Send(hwnd, nm.hdr, code);
}

// Asks the parent for the fields in mask (TVN_GETDISPINFOW); text goes to `text`.
NMTVDISPINFOW AskParent(HWND hwnd, const Item* it, UINT mask, std::wstring* text) {
  wchar_t buffer[260] = {};
  NMTVDISPINFOW nm{};
  nm.item = Describe(it);
  nm.item.mask = mask | TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  nm.item.pszText = buffer;
  nm.item.cchTextMax = 260;
  // The stored values go in as defaults. A parent that does not answer leaves them as they were,
  // so a caller may get the callback marker back.
  nm.item.iImage = it->image;
  nm.item.iSelectedImage = it->selectedImage;
  nm.item.cChildren = it->children;
  Send(hwnd, nm.hdr, TVN_GETDISPINFOW);
  if (text != nullptr) {
    // The handler may fill the buffer to its last character or point pszText at its own string.
    // The text is terminated and copied here because the buffer dies with this call; the returned
    // structure is good only for its numbers.
    buffer[259] = 0;
    *text = nm.item.pszText != nullptr && nm.item.pszText != LPSTR_TEXTCALLBACKW ? nm.item.pszText : L"";
  }
  return nm;
}

// Callback text is not cached, so each call can run parent code. Paint and HitTest fetch it once
// per row and hand it to PartsOf.
std::wstring TextOf(HWND hwnd, const Item* it) {
  if (!it->textCallback) return it->text;
  std::wstring text;
  AskParent(hwnd, it, TVIF_TEXT, &text);
  return text;
}

int ImageOf(HWND hwnd, const Item* it, bool selected) {
  const int image = selected ? it->selectedImage : it->image;
  if (image != I_IMAGECALLBACK) return image;
  const NMTVDISPINFOW nm = AskParent(hwnd, it, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr);
  return selected ? nm.item.iSelectedImage : nm.item.iImage;
}

// Decides on the button and on whether expanding is allowed. Order matters: automatic items look
// at their real kids, fixed numbers are taken as given, and only the callback marker asks the
// parent. A marker that comes back unanswered counts as no children.
bool HasChildren(HWND hwnd, Tree& t, const Item* it) {
  if (it->children == kChildrenAuto) return !it->kids.empty();
  if (it->children != I_CHILDRENCALLBACK) return it->children != 0;
  const NMTVDISPINFOW nm = AskParent(hwnd, it, TVIF_CHILDREN, nullptr);
  (void)t;
  return nm.item.cChildren != 0 && nm.item.cChildren != I_CHILDRENCALLBACK;
}

// The state with the check box shown as unticked while the style asks for boxes and the
// item has no state image yet (the style set after the item was inserted).
UINT StateOf(HWND hwnd, const Tree& t, const Item* it) {
  UINT s = it->state;
  // State image 1 is the unticked box and 2 the ticked one, stored as 0x1000 and 0x2000. The bit
  // is added only to the returned copy; the item itself keeps index 0 until something sets it.
  if (Checkboxes(hwnd) && (s & TVIS_STATEIMAGEMASK) == 0) s |= INDEXTOSTATEIMAGEMASK(1);
  if (it == t.caret) s |= TVIS_SELECTED;
  else s &= ~TVIS_SELECTED;
  if (it == t.dropHilite) s |= TVIS_DROPHILITED;
  return s;
}

// ---- geometry ---------------------------------------------------------------------------------

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f != nullptr ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int ImageWidth(HIMAGELIST list) {
  int cx = 0;
  return ImageList_GetIconSize(list, &cx, nullptr) ? cx : 0;
}

// A height set by message wins. Otherwise it is measured on each call, so a new font or image list
// takes effect without a cache to reset. With a 13 pixel font and 16 pixel icons the result is
// max(16, 17, 16) = 17.
int RowHeight(HWND hwnd, Tree& t) {
  if (t.itemHeight > 0) return t.itemHeight;
  HDC dc = GetDC(hwnd);
  SelectObject(dc, FontOf(hwnd));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(hwnd, dc);
  int cy = 0;
  ImageList_GetIconSize(t.normal, nullptr, &cy);
  return std::max({static_cast<int>(tm.tmHeight) + 3, cy + 1, 16});
}

RECT Client(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}

// Whole rows the client area shows.
int PageRows(HWND hwnd, Tree& t) { return std::max(1, static_cast<int>(Client(hwnd).bottom) / RowHeight(hwnd, t)); }

// Rows that fill the client area exactly need no bar. Paint, PressBar and HitTest must use this
// same test, or clicks would not match what is drawn.
bool BarShown(HWND hwnd, Tree& t, size_t rows) {
  if (Style(hwnd) & TVS_NOSCROLL) return false;
  return static_cast<int>(rows) * RowHeight(hwnd, t) > Client(hwnd).bottom;
}
int BarWidth() { return std::max(8, GetSystemMetrics(SM_CXVSCROLL)); }

// Keeps the last page full: 40 rows with a page of 10 allow tops from 0 to 30. When everything
// fits, top becomes 0.
void ClampTop(HWND hwnd, Tree& t, size_t rows) {
  const int most = std::max(0, static_cast<int>(rows) - PageRows(hwnd, t));
  t.top = std::clamp(t.top, 0, most);
}

// Where the parts of one row lie across (client x).
struct RowParts {
  int level = 0;        // columns of indent before the state image
  int buttonLeft = -1;  // the button's column; -1 when the row has none
  int stateLeft = 0, stateRight = 0;
  int iconLeft = 0, iconRight = 0;
  int labelLeft = 0, labelRight = 0;
  bool hasButton = false;
};

int LabelWidth(HWND hwnd, const std::wstring& text) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, FontOf(hwnd));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

// Lays the columns out from left to right: indent, state image, icon, label. With indent 19 and
// lines at the root, a child of a top-level item has level 2, so its button column is 19 to 38. A
// check box takes 38 to 54, a 16 pixel icon 54 to 71, and a 40 pixel text gives a label of 71 to
// 117. Painting and hit testing share this result.
RowParts PartsOf(HWND hwnd, Tree& t, const Item* it, const std::wstring& text) {
  const DWORD style = Style(hwnd);
  RowParts p;
  // Only with TVS_LINESATROOT do top-level items get a column of their own for lines and button;
  // otherwise their level is 0 and they have neither.
  const bool atRoot = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  p.level = Depth(it) + (atRoot ? 1 : 0);
  int x = p.level * t.indent;
  if (p.level > 0) {
    p.buttonLeft = x - t.indent;
    p.hasButton = (style & TVS_HASBUTTONS) && HasChildren(hwnd, t, it);
  }
  // A missing column gets equal left and right edges. HitTest's chain of "less than" tests then
  // passes over it without a special case.
  p.stateLeft = p.stateRight = x;
  if (t.stateList != nullptr) p.stateRight = x + ImageWidth(t.stateList);
  else if (style & TVS_CHECKBOXES) p.stateRight = x + kStateWidth;
  x = p.stateRight;
  p.iconLeft = p.iconRight = x;
  if (t.normal != nullptr) p.iconRight = x + ImageWidth(t.normal) + 1;
  p.labelLeft = p.iconRight;
  p.labelRight = p.labelLeft + LabelWidth(hwnd, text) + 2 * kLabelPad;
  return p;
}

struct Hit {
  Item* item = nullptr;
  UINT flags = TVHT_NOWHERE;
};

// Points outside the client area return direction flags, which can combine, such as above and to
// the left. The drawn bar lies inside the client area but is reported as to the right, so it never
// hits an item.
Hit HitTest(HWND hwnd, Tree& t, POINT pt) {
  Hit h;
  const RECT rc = Client(hwnd);
  UINT outside = 0;
  if (pt.x < 0) outside |= TVHT_TOLEFT;
  if (pt.x >= rc.right) outside |= TVHT_TORIGHT;
  if (pt.y < 0) outside |= TVHT_ABOVE;
  if (pt.y >= rc.bottom) outside |= TVHT_BELOW;
  if (outside != 0) {
    h.flags = outside;
    return h;
  }
  const std::vector<Item*> rows = Rows(t);
  if (BarShown(hwnd, t, rows.size()) && pt.x >= rc.right - BarWidth()) {
    h.flags = TVHT_TORIGHT;
    return h;
  }
  // With top 5 and 16 pixel rows, y = 40 falls on row 5 + 2 = 7. Below the last row the default
  // TVHT_NOWHERE is returned with no item.
  const int row = t.top + pt.y / RowHeight(hwnd, t);
  if (row >= static_cast<int>(rows.size())) return h;
  Item* it = rows[static_cast<size_t>(row)];
  const RowParts p = PartsOf(hwnd, t, it, TextOf(hwnd, it));
  h.item = it;
  if (pt.x < p.stateLeft) {
    h.flags = p.hasButton && pt.x >= p.buttonLeft ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < p.stateRight) {
    h.flags = TVHT_ONITEMSTATEICON;
  } else if (pt.x < p.iconRight) {
    h.flags = TVHT_ONITEMICON;
  } else if (pt.x < p.labelRight) {
    h.flags = TVHT_ONITEMLABEL;
  } else {
    h.flags = TVHT_ONITEMRIGHT;
  }
  return h;
}

// ---- changes ----------------------------------------------------------------------------------

void Scroll(HWND hwnd, Tree& t, int top) {
  const int before = t.top;
  t.top = top;
  ClampTop(hwnd, t, Rows(t).size());
  if (t.top != before) Invalidate(hwnd, t);
}

// Scrolls as little as possible. With top 0 and a page of 10, row 12 gives top 12 - 10 + 1 = 3,
// which makes it the last whole row. An item without a row leaves the position alone.
void ScrollIntoView(HWND hwnd, Tree& t, const Item* it) {
  const std::vector<Item*> rows = Rows(t);
  const int row = RowOf(rows, it);
  if (row < 0) return;
  const int page = PageRows(hwnd, t);
  if (row < t.top) t.top = row;
  else if (row >= t.top + page) t.top = row - page + 1;
  ClampTop(hwnd, t, rows.size());
  Invalidate(hwnd, t);
}

// Declared early because the functions call each other: collapsing may call Select, which calls
// EnsureVisible, which calls Expand. The chain ends there, since EnsureVisible only asks for
// TVE_EXPAND and only the collapse branch calls Select.
bool Select(HWND hwnd, Tree& t, Item* it, UINT cause);

// Expands or collapses; byUser sends the notices always, TVM_EXPAND only until the item
// was expanded once.
bool Expand(HWND hwnd, Tree& t, Item* it, UINT action, bool byUser) {
  const bool expanded = (it->state & TVIS_EXPANDED) != 0;
  // Drops additional TVE_* flags. TVE_TOGGLE is the collapse and expand bits together, so it
  // serves as the mask and is then resolved to one of the two.
  action &= TVE_TOGGLE;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  // An item already in the wanted state sends no notices. Expanding an expanded item reports
  // success, collapsing a collapsed one reports failure.
  if (action == TVE_EXPAND && expanded) return true;
  if (action == TVE_COLLAPSE && !expanded) return false;
  if (action == TVE_EXPAND && !HasChildren(hwnd, t, it)) return false;
  const bool notify = byUser || !(it->state & TVIS_EXPANDEDONCE);
  if (notify) {
    // A nonzero answer vetoes the change. This is also where a parent can insert children on
    // demand, so the flag is set and the rows are counted only afterwards.
    if (SendTree(hwnd, TVN_ITEMEXPANDINGW, action, nullptr, it) != 0) return false;
    if (ItemOf(t, it) == nullptr) return false;  // deleted by the handler
  }
  if (action == TVE_EXPAND) {
    it->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    // TVIS_EXPANDEDONCE stays set, so later TVM_EXPAND calls for this item are silent.
    it->state &= ~TVIS_EXPANDED;
    // The caret would otherwise sit on an item without a row, so it moves up to the collapsed one.
    // This goes through Select, so the parent gets the usual selection notices and can refuse.
    if (t.caret != nullptr && t.caret != it && IsUnder(t.caret, it)) Select(hwnd, t, it, TVC_UNKNOWN);
  }
  ClampTop(hwnd, t, Rows(t).size());
  Invalidate(hwnd, t);
  if (notify) SendTree(hwnd, TVN_ITEMEXPANDEDW, action, nullptr, it);
  return true;
}

void EnsureVisible(HWND hwnd, Tree& t, Item* it) {
  std::vector<Item*> chain;
  // The ancestors are collected first and then expanded from the outermost inwards. Each expansion
  // may run a handler that deletes items, so each pointer is checked against the live set before
  // it is read. If the parent refuses an expansion, the item keeps no row and ScrollIntoView does
  // nothing.
  for (Item* p = it->parent; p != nullptr && p->parent != nullptr; p = p->parent) chain.push_back(p);
  for (auto a = chain.rbegin(); a != chain.rend(); ++a) {
    if (ItemOf(t, *a) == nullptr) return;
    if (!((*a)->state & TVIS_EXPANDED)) Expand(hwnd, t, *a, TVE_EXPAND, false);
  }
  if (ItemOf(t, it) != nullptr) ScrollIntoView(hwnd, t, it);
}

bool Select(HWND hwnd, Tree& t, Item* it, UINT cause) {
  // Selecting the caret again sends no notices but still brings it into view. A null item is valid
  // and clears the selection.
  if (it == t.caret) {
    if (it != nullptr) EnsureVisible(hwnd, t, it);
    return true;
  }
  Item* old = t.caret;
  if (SendTree(hwnd, TVN_SELCHANGINGW, cause, old, it) != 0) return false;
  // The handler of TVN_SELCHANGINGW may have deleted the very item being selected.
  if (it != nullptr && ItemOf(t, it) == nullptr) return false;
  // The caret is set before EnsureVisible, so handlers of the expansion notices already see the
  // new selection.
  t.caret = it;
  if (it != nullptr) EnsureVisible(hwnd, t, it);
  Invalidate(hwnd, t);
  // The old item may be gone by now, in which case itemOld is zeroed. The caret is read again
  // because a handler may have moved it.
  SendTree(hwnd, TVN_SELCHANGEDW, cause, ItemOf(t, old), t.caret);
  return true;
}

// Reads the index through StateOf, so an item that has none yet counts as unticked and becomes
// ticked. Index 2 goes to 1 and any other index to 2. No notice is sent from here.
void ToggleCheck(HWND hwnd, Tree& t, Item* it) {
  const UINT index = (StateOf(hwnd, t, it) & TVIS_STATEIMAGEMASK) >> 12;
  it->state = (it->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2);
  Invalidate(hwnd, t);
}

// Deletes the subtree, children first, each with TVN_DELETEITEMW.
void DeleteSubtree(HWND hwnd, Tree& t, Item* it, bool notify) {
  while (!it->kids.empty()) DeleteSubtree(hwnd, t, it->kids.back(), notify);
  // Sent while the item is still linked and live, so the parent can read it and release what its
  // param refers to.
  if (notify) SendTree(hwnd, TVN_DELETEITEMW, 0, it, nullptr);
  auto& siblings = it->parent->kids;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), it), siblings.end());
  // The item leaves the parent's list and the live set before it is freed, and stored pointers to
  // it are cleared. The caret is not handled here; DeleteItem does that beforehand.
  t.live.erase(it);
  if (t.dropHilite == it) t.dropHilite = nullptr;
  if (t.pressed == it) t.pressed = nullptr;
  delete it;
}

// Deletes an item, or for the root all of its kids; the root is a member of Tree and is never
// freed itself. If the caret lies in the deleted part it goes to the next sibling, else the
// previous one, else the parent unless that is the root, else nowhere.
bool DeleteItem(HWND hwnd, Tree& t, Item* it, bool notify) {
  Item* moveTo = nullptr;
  const bool caretGoes = t.caret != nullptr && IsUnder(t.caret, it);
  if (caretGoes && it != &t.root) {
    moveTo = Sibling(it, 1);
    if (moveTo == nullptr) moveTo = Sibling(it, -1);
    if (moveTo == nullptr && it->parent != &t.root) moveTo = it->parent;
  }
  // Cleared before the first notice so that StateOf and NextItem do not meet a caret that points
  // into the part being freed.
  if (caretGoes) t.caret = nullptr;
  if (it == &t.root) {
    while (!t.root.kids.empty()) DeleteSubtree(hwnd, t, t.root.kids.back(), notify);
  } else {
    DeleteSubtree(hwnd, t, it, notify);
  }
  if (caretGoes) {
    // A handler of the deletion notices may have deleted the new caret too.
    t.caret = ItemOf(t, moveTo);
    // The move is reported with no old item, and without TVN_SELCHANGINGW, so the parent cannot
    // refuse it.
    if (notify && t.caret != nullptr) SendTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, nullptr, t.caret);
  }
  ClampTop(hwnd, t, Rows(t).size());
  Invalidate(hwnd, t);
  return true;
}

// Changes only the fields named in the mask. Insert calls it before the item is in its parent's
// list or in the live set.
void SetFields(HWND hwnd, Tree& t, Item* it, const TVITEMW& v, bool inserting) {
  if (v.mask & TVIF_TEXT) {
    // The callback marker is a special pointer value, not a string, so it has to be recognised
    // before the text is read. A null pointer gives an empty label.
    it->textCallback = v.pszText == LPSTR_TEXTCALLBACKW;
    it->text = it->textCallback || v.pszText == nullptr ? std::wstring() : std::wstring(v.pszText);
  }
  if (v.mask & TVIF_IMAGE) it->image = v.iImage;
  if (v.mask & TVIF_SELECTEDIMAGE) it->selectedImage = v.iSelectedImage;
  if (v.mask & TVIF_PARAM) it->param = v.lParam;
  if (v.mask & TVIF_CHILDREN) it->children = v.cChildren;
  if (v.mask & TVIF_STATE) {
    // The caret is set with TVM_SELECTITEM; the rest follows the mask.
    const UINT mask = v.stateMask & ~TVIS_SELECTED;
    // Bits outside the mask survive. With mask 0xF000 and state 0x2000 the box becomes ticked and
    // the expanded bit stays as it was. Expansion bits set this way send no notices.
    it->state = (it->state & ~mask) | (v.state & mask);
  }
  if (inserting && Checkboxes(hwnd) && (it->state & TVIS_STATEIMAGEMASK) == 0)
    it->state |= INDEXTOSTATEIMAGEMASK(1);
  Invalidate(hwnd, t);
}

// Ignores case by comparing characters after towlower, one at a time. A shorter text sorts before
// a longer one that starts with it.
bool TextLess(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return std::towlower(x) < std::towlower(y); });
}

Item* Insert(HWND hwnd, Tree& t, const TVINSERTSTRUCTW& ins) {
  // A null handle and TVI_ROOT both mean top level. Any other handle has to be live, or the
  // insertion fails with null.
  Item* parent = ins.hParent == nullptr || ins.hParent == TVI_ROOT ? &t.root : ItemOf(t, ins.hParent);
  if (parent == nullptr) return nullptr;
  auto* it = new Item();
  it->parent = parent;
  SetFields(hwnd, t, it, ins.item, true);
  auto& kids = parent->kids;
  auto at = kids.end();
  if (ins.hInsertAfter == TVI_FIRST) {
    at = kids.begin();
  } else if (ins.hInsertAfter == TVI_SORT) {
    // Finds the first sibling that sorts after the new text, which assumes the siblings are
    // already sorted. Equal texts keep their order of insertion: "b" put into a, B, c lands
    // between B and c.
    at = std::find_if(kids.begin(), kids.end(),
                      [&](Item* k) { return TextLess(TextOf(hwnd, it), TextOf(hwnd, k)); });
  } else if (ins.hInsertAfter != TVI_LAST) {
    // An unknown handle becomes null here and is not found, so the item goes to the end, as with
    // TVI_LAST.
    const auto after = std::find(kids.begin(), kids.end(), static_cast<Item*>(ItemOf(t, ins.hInsertAfter)));
    if (after != kids.end()) at = after + 1;
  }
  kids.insert(at, it);
  t.live.insert(it);
  Invalidate(hwnd, t);
  return it;
}

// Fills only the fields asked for and leaves the mask as it was. Callback text is fetched from the
// parent, while images and the child count are returned as stored, apart from kChildrenAuto, which
// is reported as 0 or 1.
LRESULT GetItem(HWND hwnd, Tree& t, TVITEMW* v) {
  if (v == nullptr) return FALSE;
  Item* it = ItemOf(t, v->hItem);
  if (it == nullptr) return FALSE;
  if (v->mask & TVIF_TEXT) {
    const std::wstring text = TextOf(hwnd, it);
    if (v->pszText != nullptr && v->cchTextMax > 0) {
      // One place is kept for the terminator: a buffer of 5 receives "Fold" from "Folder".
      const size_t n = std::min(text.size(), static_cast<size_t>(v->cchTextMax - 1));
      std::copy_n(text.begin(), n, v->pszText);
      v->pszText[n] = 0;
    }
  }
  if (v->mask & TVIF_IMAGE) v->iImage = it->image;
  if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = it->selectedImage;
  if (v->mask & TVIF_PARAM) v->lParam = it->param;
  if (v->mask & TVIF_STATE) v->state = StateOf(hwnd, t, it) & v->stateMask;
  if (v->mask & TVIF_CHILDREN)
    v->cChildren = it->children == kChildrenAuto ? (it->kids.empty() ? 0 : 1) : it->children;
  return TRUE;
}

// "Visible" in these codes means having a row, that is, no collapsed ancestor; the row may be
// scrolled out of the window. The exception is TVGN_FIRSTVISIBLE, which is the row at the top.
// Relations such as child and next work on the tree itself, collapsed or not.
HTREEITEM NextItem(HWND hwnd, Tree& t, UINT code, HTREEITEM from) {
  Item* it = ItemOf(t, from);
  switch (code) {
    case TVGN_ROOT: return t.root.kids.empty() ? nullptr : t.root.kids.front();
    case TVGN_CARET: return t.caret;
    case TVGN_DROPHILITE: return t.dropHilite;
    case TVGN_CHILD: {
      const Item* parent = from == nullptr || from == TVI_ROOT ? &t.root : it;
      return parent != nullptr && !parent->kids.empty() ? parent->kids.front() : nullptr;
    }
    case TVGN_NEXT: return it != nullptr ? Sibling(it, 1) : nullptr;
    case TVGN_PREVIOUS: return it != nullptr ? Sibling(it, -1) : nullptr;
    // The hidden root must not leak out as a handle, so a top-level item reports no parent.
    case TVGN_PARENT: return it != nullptr && it->parent != &t.root ? it->parent : nullptr;
    case TVGN_FIRSTVISIBLE: {
      const std::vector<Item*> rows = Rows(t);
      return t.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t.top)] : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      if (it == nullptr) return nullptr;
      const std::vector<Item*> rows = Rows(t);
      const int row = RowOf(rows, it);
      if (row < 0) return nullptr;
      const int next = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
      return next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(next)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      const std::vector<Item*> rows = Rows(t);
      // The last row of the whole expanded list, not the last one that fits on the page.
      return rows.empty() ? nullptr : rows.back();
    }
    default: (void)hwnd; return nullptr;
  }
}

// ---- painting ---------------------------------------------------------------------------------

COLORREF Colour(COLORREF set, int sys) { return set == kDefaultColour ? GetSysColor(sys) : set; }

void Fill(HDC dc, int l, int tp, int r, int b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rc{l, tp, r, b};
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void DottedV(HDC dc, int x, int y0, int y1, COLORREF c) {
  // Starts on an even coordinate, so 17 begins at 18. Dots from neighbouring rows then keep an
  // even spacing where the lines meet.
  for (int y = y0 + ((y0 & 1) ? 1 : 0); y < y1; y += 2) SetPixel(dc, x, y, c);
}
void DottedH(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 & 1) ? 1 : 0); x < x1; x += 2) SetPixel(dc, x, y, c);
}

// Draws one row's share of the connecting lines; full lines arise from rows drawn below one
// another. The loop walks up the ancestors while the column moves left, one indent per step, and
// stops before a column would become negative. An ancestor without a later sibling leaves its
// column empty.
void PaintLines(HDC dc, Tree& t, const Item* it, const RowParts& p, int y, int h, COLORREF c) {
  const int mid = y + h / 2;
  // Lines of the ancestors that have siblings below.
  int level = p.level - 1;
  for (const Item* a = it->parent; a != nullptr && a->parent != nullptr && level > 0; a = a->parent) {
    --level;
    if (Sibling(a, 1) != nullptr) DottedV(dc, level * t.indent + t.indent / 2, y, y + h, c);
  }
  if (p.level <= 0) return;
  const int x = (p.level - 1) * t.indent + t.indent / 2;
  // Only the first top-level item has nothing above it, so its line starts at the middle. A last
  // child's line ends there, which gives the corner shape.
  const bool above = Sibling(it, -1) != nullptr || it->parent->parent != nullptr;
  DottedV(dc, x, above ? y : mid, Sibling(it, 1) != nullptr ? y + h : mid, c);
  DottedH(dc, x, p.stateLeft, mid, c);
}

// The parts are painted over each other: frame, inside, bar, and for a collapsed item the upright
// that makes a plus. Around centre (20, 20) the 9 pixel frame covers 16 to 24 and the bar 18 to
// 22.
void PaintButton(HDC dc, int centreX, int centreY, bool expanded, COLORREF frame, COLORREF back, COLORREF mark) {
  const int l = centreX - kButton / 2, tp = centreY - kButton / 2;
  Fill(dc, l, tp, l + kButton, tp + kButton, frame);
  Fill(dc, l + 1, tp + 1, l + kButton - 1, tp + kButton - 1, back);
  Fill(dc, l + 2, centreY, l + kButton - 2, centreY + 1, mark);
  if (!expanded) Fill(dc, centreX, tp + 2, centreX + 1, tp + kButton - 2, mark);
}

void PaintCheckBox(HDC dc, int left, int centreY, bool ticked) {
  const int tp = centreY - kCheckBox / 2;
  Fill(dc, left, tp, left + kCheckBox, tp + kCheckBox, RGB(0x70, 0x70, 0x70));
  Fill(dc, left + 1, tp + 1, left + kCheckBox - 1, tp + kCheckBox - 1, RGB(0xFF, 0xFF, 0xFF));
  if (!ticked) return;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x20, 0x20, 0x20));
  HGDIOBJ old = SelectObject(dc, pen);
  const POINT tick[3] = {{left + 3, tp + 6}, {left + 5, tp + 9}, {left + 10, tp + 3}};
  Polyline(dc, tick, 3);
  // The pen has to be out of the device context before it is deleted, since GDI does not free an
  // object that is still selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The thumb of the drawn scroll bar: its top and height, the pixels it can travel and
// the first row shown at the end of its travel.
struct Thumb {
  int top = 0, height = 0, travel = 1, most = 0;
};
// Shared by painting, pressing and dragging so that the three agree. For a height of 200, a page
// of 10 and 40 rows the thumb is 200 * 10 / 40 = 50 high, travels 150 and reaches row 30; top 15
// puts it at 150 * 15 / 30 = 75. Products are 64 bit to avoid overflow.
Thumb ThumbOf(HWND hwnd, Tree& t, size_t rows) {
  const int height = static_cast<int>(Client(hwnd).bottom);
  const int page = PageRows(hwnd, t);
  Thumb th;
  const long long shown = static_cast<long long>(height) * page / static_cast<long long>(std::max<size_t>(1, rows));
  th.height = std::min(height, std::max(12, static_cast<int>(shown)));
  // At least 1, because DragThumb divides by it.
  th.travel = std::max(1, height - th.height);
  th.most = std::max(0, static_cast<int>(rows) - page);
  th.top = th.most > 0 ? static_cast<int>(static_cast<long long>(th.travel) * t.top / th.most) : 0;
  return th;
}

void PaintBar(HWND hwnd, HDC dc, Tree& t, size_t rows, const RECT& rc) {
  const RECT bar = {rc.right - BarWidth(), 0, rc.right, rc.bottom};
  Fill(dc, bar.left, bar.top, bar.right, bar.bottom, GetSysColor(COLOR_BTNFACE));
  const Thumb th = ThumbOf(hwnd, t, rows);
  Fill(dc, bar.left + 2, th.top + 1, bar.right - 2, th.top + th.height - 1, GetSysColor(COLOR_BTNSHADOW));
}

void Paint(HWND hwnd, Tree& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc == nullptr) return;
  const RECT rc = Client(hwnd);
  const COLORREF back = Colour(t.bk, COLOR_WINDOW);
  const COLORREF fore = Colour(t.fore, COLOR_WINDOWTEXT);
  // The whole client area is filled here because WM_ERASEBKGND reports the background as done
  // without painting it.
  Fill(dc, rc.left, rc.top, rc.right, rc.bottom, back);
  SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  const DWORD style = Style(hwnd);
  const std::vector<Item*> rows = Rows(t);
  const int h = RowHeight(hwnd, t);
  const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
  for (int row = t.top; row < static_cast<int>(rows.size()); ++row) {
    const int y = (row - t.top) * h;
    // A row that is only partly inside is still drawn; the loop ends at the first one that starts
    // below the client area.
    if (y >= rc.bottom) break;
    Item* it = rows[static_cast<size_t>(row)];
    const std::wstring text = TextOf(hwnd, it);
    const RowParts p = PartsOf(hwnd, t, it, text);
    const int mid = y + h / 2;
    const UINT state = StateOf(hwnd, t, it);
    if (style & TVS_HASLINES) PaintLines(dc, t, it, p, y, h, lineColour);
    if (p.hasButton)
      PaintButton(dc, p.buttonLeft + t.indent / 2, mid, (it->state & TVIS_EXPANDED) != 0, lineColour, back, fore);
    const UINT stateIndex = (state & TVIS_STATEIMAGEMASK) >> 12;
    // A state image list takes precedence over the drawn check box. Index 0 means "no state
    // image", so the first image of the list is never drawn.
    if (t.stateList != nullptr && stateIndex > 0) {
      int cy = 0;
      ImageList_GetIconSize(t.stateList, nullptr, &cy);
      ImageList_Draw(t.stateList, static_cast<int>(stateIndex), dc, p.stateLeft, mid - cy / 2, ILD_NORMAL);
    } else if ((style & TVS_CHECKBOXES) && stateIndex > 0) {
      PaintCheckBox(dc, p.stateLeft + (kStateWidth - kCheckBox) / 2, mid, stateIndex == 2);
    }
    // A drop target looks selected and uses the selected image as well, even when it is not the
    // caret.
    const bool selected = (state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
    if (t.normal != nullptr) {
      int cy = 0;
      ImageList_GetIconSize(t.normal, nullptr, &cy);
      ImageList_Draw(t.normal, ImageOf(hwnd, it, selected), dc, p.iconLeft, mid - cy / 2, ILD_TRANSPARENT);
    }
    // Without focus the caret is highlighted only under TVS_SHOWSELALWAYS, and then in the grey
    // button colour. A drop target gets the full highlight regardless of focus.
    const bool highlight = selected && (t.focused || (style & TVS_SHOWSELALWAYS) || (state & TVIS_DROPHILITED));
    const int labelRight = (style & TVS_FULLROWSELECT) ? rc.right : p.labelRight;
    if (highlight) {
      Fill(dc, p.labelLeft, y, labelRight, y + h,
           t.focused || (state & TVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    }
    SetTextColor(dc, highlight && (t.focused || (state & TVIS_DROPHILITED)) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                              : fore);
    RECT label{p.labelLeft + kLabelPad, y, labelRight, y + h};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (it == t.caret && t.focused) {
      RECT focus{p.labelLeft, y, labelRight, y + h};
      DrawFocusRect(dc, &focus);
    }
  }
  // Drawn last because the rows are laid out over the full width and the bar has to cover their
  // right end.
  if (BarShown(hwnd, t, rows.size())) PaintBar(hwnd, dc, t, rows.size(), rc);
  EndPaint(hwnd, &ps);
}

// ---- input ------------------------------------------------------------------------------------

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// A press on the drawn scroll bar: pages, or takes the thumb. True when the press was there.
bool PressBar(HWND hwnd, Tree& t, POINT pt) {
  const RECT rc = Client(hwnd);
  const size_t rows = Rows(t).size();
  if (!BarShown(hwnd, t, rows) || pt.x < rc.right - BarWidth()) return false;
  const int page = PageRows(hwnd, t);
  const Thumb th = ThumbOf(hwnd, t, rows);
  if (pt.y < th.top) {
    Scroll(hwnd, t, t.top - page);
  } else if (pt.y >= th.top + th.height) {
    Scroll(hwnd, t, t.top + page);
  } else {
    t.thumbDrag = true;
    // Remembering where the thumb was taken keeps it from jumping to the pointer on the first
    // move.
    t.thumbGrab = pt.y - th.top;
    // With capture, moves and the release still arrive when the pointer leaves the window;
    // OnLeftUp ends the drag.
    SetCapture(hwnd);
  }
  return true;
}

void DragThumb(HWND hwnd, Tree& t, POINT pt) {
  const Thumb th = ThumbOf(hwnd, t, Rows(t).size());
  // Inverts the formula for the thumb's top: a top of 75 with a travel of 150 and 30 as the last
  // first row gives row 15. Positions beyond either end are clamped by Scroll.
  Scroll(hwnd, t, static_cast<int>(static_cast<long long>(pt.y - t.thumbGrab) * th.most / th.travel));
}

void OnLeftDown(HWND hwnd, Tree& t, LPARAM lParam) {
  SetFocus(hwnd);
  const POINT pt = PointOf(lParam);
  if (PressBar(hwnd, t, pt)) return;
  const Hit hit = HitTest(hwnd, t, pt);
  // Stored before Expand or Select can send notices. If a handler deletes the item, DeleteSubtree
  // clears the pointer.
  t.pressed = hit.item;
  t.pressedAt = hit.flags;
  if (hit.item == nullptr) return;
  // A press on the state image changes nothing yet; that waits for the release. To the right of
  // the label only a full row selection style makes the press count.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(hwnd, t, hit.item, TVE_TOGGLE, true);
  } else if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) {
    Select(hwnd, t, hit.item, TVC_BYMOUSE);
  } else if ((hit.flags & TVHT_ONITEMRIGHT) && (Style(hwnd) & TVS_FULLROWSELECT)) {
    Select(hwnd, t, hit.item, TVC_BYMOUSE);
  }
}

void OnLeftUp(HWND hwnd, Tree& t, LPARAM lParam) {
  if (t.thumbDrag) {
    t.thumbDrag = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    return;
  }
  // Copied and cleared before the notice goes out, so a nested message from the handler finds no
  // press pending.
  Item* pressed = ItemOf(t, t.pressed);
  const UINT pressedAt = t.pressedAt;
  t.pressed = nullptr;
  // The parent hears of the click before the box changes, and may keep it as it is.
  const LRESULT handled = SendPlain(hwnd, NM_CLICK);
  // NM_CLICK is sent even for a release over empty space. The item is checked once more because
  // the handler may have deleted it.
  if (handled != 0 || pressed == nullptr || ItemOf(t, pressed) == nullptr) return;
  if (!(pressedAt & TVHT_ONITEMSTATEICON) || !(Checkboxes(hwnd) || t.stateList != nullptr)) return;
  // The box toggles only if the release is over the state image of the same item, so moving the
  // pointer away cancels the click.
  const Hit hit = HitTest(hwnd, t, PointOf(lParam));
  if (hit.item == pressed && (hit.flags & TVHT_ONITEMSTATEICON)) ToggleCheck(hwnd, t, pressed);
}

void OnDoubleClick(HWND hwnd, Tree& t, LPARAM lParam) {
  // The hit is taken before the notice, since the handler may scroll or change the tree; the item
  // is then checked again. Only the icon and the label toggle on a double click.
  const Hit hit = HitTest(hwnd, t, PointOf(lParam));
  if (SendPlain(hwnd, NM_DBLCLK) != 0) return;
  if (hit.item != nullptr && ItemOf(t, hit.item) != nullptr && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))
    Expand(hwnd, t, hit.item, TVE_TOGGLE, true);
}

void OnKey(HWND hwnd, Tree& t, WPARAM key) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  Send(hwnd, nm.hdr, TVN_KEYDOWN);
  // Collected after TVN_KEYDOWN so that changes made by its handler are included. The notice's
  // result is not used.
  const std::vector<Item*> rows = Rows(t);
  if (rows.empty()) return;
  const int row = t.caret != nullptr ? RowOf(rows, t.caret) : -1;
  // Clamping makes the arrow and page keys stop at the first and last row. Without a caret the row
  // is -1, so the down key selects row 0.
  auto go = [&](int to) {
    to = std::clamp(to, 0, static_cast<int>(rows.size()) - 1);
    Select(hwnd, t, rows[static_cast<size_t>(to)], TVC_BYKEYBOARD);
  };
  const int page = PageRows(hwnd, t);
  switch (key) {
    case VK_UP: go(row < 0 ? 0 : row - 1); return;
    case VK_DOWN: go(row + 1); return;
    // Paging keeps one row in common: from row 12 with a page of 10 it goes up to 3, or down to
    // 21.
    case VK_PRIOR: go(row < 0 ? 0 : row - page + 1); return;
    case VK_NEXT: go(row + page - 1); return;
    case VK_HOME: go(0); return;
    case VK_END: go(static_cast<int>(rows.size()) - 1); return;
    default: break;
  }
  Item* it = t.caret;
  if (it == nullptr) return;
  switch (key) {
    case VK_LEFT:
      // The first press collapses, the next one moves to the parent. The right key mirrors this:
      // it expands first and then enters the first child.
      if (it->state & TVIS_EXPANDED) Expand(hwnd, t, it, TVE_COLLAPSE, true);
      else if (it->parent != &t.root) Select(hwnd, t, it->parent, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (!(it->state & TVIS_EXPANDED)) Expand(hwnd, t, it, TVE_EXPAND, true);
      else if (!it->kids.empty()) Select(hwnd, t, it->kids.front(), TVC_BYKEYBOARD);
      return;
    case kVkAdd: Expand(hwnd, t, it, TVE_EXPAND, true); return;
    case kVkSubtract: Expand(hwnd, t, it, TVE_COLLAPSE, true); return;
    case VK_SPACE:
      if (Checkboxes(hwnd) || t.stateList != nullptr) ToggleCheck(hwnd, t, it);
      return;
    case VK_RETURN: SendPlain(hwnd, NM_RETURN); return;
    default: return;
  }
}

void OnVScroll(HWND hwnd, Tree& t, WPARAM wParam) {
  const int page = PageRows(hwnd, t);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: Scroll(hwnd, t, t.top - 1); break;
    case SB_LINEDOWN: Scroll(hwnd, t, t.top + 1); break;
    case SB_PAGEUP: Scroll(hwnd, t, t.top - page); break;
    case SB_PAGEDOWN: Scroll(hwnd, t, t.top + page); break;
    case SB_THUMBTRACK:
    // The high word of wParam is taken directly as a row number, not as pixels.
    case SB_THUMBPOSITION: Scroll(hwnd, t, HIWORD(wParam)); break;
    case kSbTop: Scroll(hwnd, t, 0); break;
    // Asks for a row past the end and lets the clamp turn it into the start of the last page.
    case kSbBottom: Scroll(hwnd, t, static_cast<int>(Rows(t).size())); break;
    default: break;
  }
}

}  // namespace

// Entry point for the class. The Tree exists from WM_NCCREATE to WM_NCDESTROY; messages outside
// that span go to the default procedure.
LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return 0;
  Tree* t = TreeOf(hwnd);
  if (t == nullptr && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      w->control = new Tree();
      return TRUE;
    case WM_DESTROY:
      // Removes the items while the window still exists, so the parent gets a TVN_DELETEITEMW for
      // each.
      DeleteItem(hwnd, *t, &t->root, true);
      return 0;
    case WM_NCDESTROY:
      // Catches items inserted after WM_DESTROY and removes them without notices. The pointer is
      // then cleared so that TreeOf returns null for later messages.
      DeleteItem(hwnd, *t, &t->root, false);
      delete t;
      w->control = nullptr;
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: Paint(hwnd, *t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETREDRAW:
      t->redraw = wParam != 0;
      if (t->redraw) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      Invalidate(hwnd, *t);
      return 0;
    case WM_SIZE:
      // A taller window shows more rows and lowers the largest valid top, so an old position could
      // leave blank space at the end.
      ClampTop(hwnd, *t, Rows(*t).size());
      Invalidate(hwnd, *t);
      return 0;
    case WM_SETFOCUS:
      t->focused = true;
      Invalidate(hwnd, *t);
      SendPlain(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      t->focused = false;
      Invalidate(hwnd, *t);
      SendPlain(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: OnLeftDown(hwnd, *t, lParam); return 0;
    case WM_LBUTTONUP: OnLeftUp(hwnd, *t, lParam); return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(hwnd, *t, lParam); return 0;
    case WM_MOUSEMOVE:
      // Coordinates are read as signed values, because during capture the pointer may be above or
      // to the left of the window.
      if (t->thumbDrag) DragThumb(hwnd, *t, PointOf(lParam));
      return 0;
    case WM_RBUTTONDOWN: return 0;
    case WM_RBUTTONUP: SendPlain(hwnd, NM_RCLICK); return 0;
    case WM_MOUSEWHEEL:
      // A wheel delta is positive when turned away from the user, which has to lower top. One
      // notch of 120 gives 120 * 3 / 120 = 3 rows up, and -240 gives 6 rows down.
      Scroll(hwnd, *t, t->top - GET_WHEEL_DELTA_WPARAM(wParam) * kWheelRows / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL: OnVScroll(hwnd, *t, wParam); return 0;
    case WM_KEYDOWN: OnKey(hwnd, *t, wParam); return 0;
    case WM_CHAR: return 0;  // Space is a key; there is no type-ahead
    case TVM_INSERTITEMW: {
      const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      return ins != nullptr ? reinterpret_cast<LRESULT>(static_cast<HTREEITEM>(Insert(hwnd, *t, *ins))) : 0;
    }
    case TVM_DELETEITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (h == nullptr || h == TVI_ROOT) return DeleteItem(hwnd, *t, &t->root, true);
      Item* it = ItemOf(*t, h);
      return it != nullptr && DeleteItem(hwnd, *t, it, true) ? TRUE : FALSE;
    }
    case TVM_EXPAND: {
      Item* it = ItemOf(*t, reinterpret_cast<HTREEITEM>(lParam));
      return it != nullptr && Expand(hwnd, *t, it, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      // On entry the caller's rectangle holds the item handle in its first bytes. It has to be
      // read before the rectangle is overwritten with the result.
      Item* it = ItemOf(*t, *reinterpret_cast<HTREEITEM*>(rect));
      if (it == nullptr) return FALSE;
      const int row = RowOf(Rows(*t), it);
      if (row < 0) return FALSE;
      const int h = RowHeight(hwnd, *t);
      // Negative for a row above the top one; rows scrolled out of view still get a rectangle, and
      // only items without a row fail.
      const int y = (row - t->top) * h;
      if (wParam != 0) {
        const RowParts p = PartsOf(hwnd, *t, it, TextOf(hwnd, it));
        *rect = RECT{p.labelLeft, y, p.labelRight, y + h};
      } else {
        *rect = RECT{0, y, Client(hwnd).right, y + h};
      }
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      // At least 11 pixels, so that the 9 pixel button fits into its column with a pixel on each
      // side.
      t->indent = std::max(static_cast<int>(wParam), kButton + 2);
      Invalidate(hwnd, *t);
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateList : t->normal);
    case TVM_SETIMAGELIST: {
      // Only the handle is swapped. The old list is returned and not destroyed here, and
      // WM_NCDESTROY does not destroy the lists either.
      HIMAGELIST& slot = wParam == TVSIL_STATE ? t->stateList : t->normal;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Invalidate(hwnd, *t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(hwnd, *t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(lParam);
      Item* it = ItemOf(*t, h);
      // A null handle is a valid request to clear the selection or the drop target, while a handle
      // that is not live is an error.
      if (h != nullptr && it == nullptr) return FALSE;
      switch (wParam) {
        case TVGN_CARET: return Select(hwnd, *t, it, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
          t->dropHilite = it;
          Invalidate(hwnd, *t);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (it == nullptr) return FALSE;
          EnsureVisible(hwnd, *t, it);
          // Runs after EnsureVisible because the item needs a row first. Near the end the clamp
          // wins: row 35 of 40 with a page of 10 gives top 30.
          Scroll(hwnd, *t, RowOf(Rows(*t), it));
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETVISIBLECOUNT: return PageRows(hwnd, *t);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (info == nullptr) return 0;
      const Hit hit = HitTest(hwnd, *t, info->pt);
      info->flags = hit.flags;
      info->hItem = hit.item;
      return reinterpret_cast<LRESULT>(static_cast<HTREEITEM>(hit.item));
    }
    case TVM_ENSUREVISIBLE: {
      Item* it = ItemOf(*t, reinterpret_cast<HTREEITEM>(lParam));
      if (it == nullptr) return FALSE;
      EnsureVisible(hwnd, *t, it);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      // Taken before the change, since the old height may be one derived from the font and not a
      // stored number. Zero or a negative value returns to that automatic height.
      const int old = RowHeight(hwnd, *t);
      t->itemHeight = static_cast<int>(wParam) <= 0 ? 0 : static_cast<int>(wParam);
      ClampTop(hwnd, *t, Rows(*t).size());
      Invalidate(hwnd, *t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(hwnd, *t);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      COLORREF& slot = msg == TVM_SETBKCOLOR ? t->bk : t->fore;
      const COLORREF old = slot;
      slot = static_cast<COLORREF>(lParam);
      Invalidate(hwnd, *t);
      // The cast through LONG extends the sign, so an unset colour is returned as -1 on 64 bit
      // builds too.
      return static_cast<LRESULT>(static_cast<LONG>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t->bk));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t->fore));
    case TVM_GETITEMSTATE: {
      Item* it = ItemOf(*t, reinterpret_cast<HTREEITEM>(wParam));
      return it != nullptr ? static_cast<LRESULT>(StateOf(hwnd, *t, it) & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW: return GetItem(hwnd, *t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
      const auto* v = reinterpret_cast<const TVITEMW*>(lParam);
      Item* it = v != nullptr ? ItemOf(*t, v->hItem) : nullptr;
      if (it == nullptr) return FALSE;
      SetFields(hwnd, *t, it, *v, false);
      return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::wnd
