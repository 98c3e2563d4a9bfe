// The system class "SysTreeView32": a tree of items drawn by the layer and driven only by
// messages, its news going to the parent as WM_NOTIFY.
//
// What it does:
//   - items with a text, images from the normal image list, a 32-bit value, and a children
//     count that is given, left to the real children, or asked of the parent on demand
//     (I_CHILDRENCALLBACK: TVN_GETDISPINFOW with TVIF_CHILDREN each time it is needed);
//   - expanding: the user (button click, double click, arrows, + and -) and TVM_EXPAND send
//     TVN_ITEMEXPANDINGW first (a non-zero answer refuses) and TVN_ITEMEXPANDEDW after, so a
//     parent can fill a branch the first time it opens; TVM_EXPAND sends them only until the
//     item has been expanded once (TVIS_EXPANDEDONCE);
//   - check boxes (TVS_CHECKBOXES; the style may be set after creation): state image 1 is
//     unticked, 2 ticked; a click on the box sends NM_CLICK first and, unless the parent
//     answers non-zero, toggles the box afterwards; Space toggles the selected item's box;
//   - one selected item (the caret), changed with TVN_SELCHANGINGW / TVN_SELCHANGEDW;
//   - hit tests by region (indent, button, state icon, icon, label, right of the label,
//     and outside the client area);
//   - deleting an item deletes its subtree, children first, each with TVN_DELETEITEMW; a
//     selection inside it moves to the next sibling, else the previous, else the parent;
//   - WM_SETREDRAW, vertical scrolling (wheel, keys, WM_VSCROLL and a bar drawn at the
//     right edge while the rows do not fit), fonts through WM_SETFONT.
// Item handles are checked: a deleted or foreign handle is refused, never followed.
#pragma once
#include "win/imagelist.h"
#include "win/types.h"
#include "win/user.h"

constexpr const wchar_t* WC_TREEVIEWW = L"SysTreeView32";

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

// Styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;  // no scroll bar (wheel and keys still scroll)

// Insertion places.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD));

// Item fields.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

constexpr int I_CHILDRENCALLBACK = -1;
constexpr int I_IMAGECALLBACK = -1;
inline LPWSTR const LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1));

struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};

// Messages.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

// TVM_EXPAND actions.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// TVM_GETNEXTITEM / TVM_SELECTITEM.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// TVM_SETIMAGELIST / TVM_GETIMAGELIST.
constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

// Hit-test regions.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | 0x0040;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

struct TVHITTESTINFO {
  POINT pt;  // client coordinates
  UINT flags;
  HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

// Notifications (WM_NOTIFY to the parent, wParam the control's id).
constexpr UINT NM_FIRST = 0U;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;

// How a selection changed (NMTREEVIEWW::action of the selection notices).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;

// TVN_GETDISPINFOW: the parent fills the fields named in item.mask (the text into
// item.pszText, at most item.cchTextMax characters with the null).
struct NMTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
};
using LPNMTVDISPINFOW = NMTVDISPINFOW*;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// The message wrappers.
inline HTREEITEM TreeView_InsertItem(HWND tree, const TVINSERTSTRUCTW* insert) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
}
// Appends an item under `parent` (TVI_ROOT for the top) with a text, one image for both
// states, a child count (I_CHILDRENCALLBACK: asked of the parent) and a value. (Not a system
// macro: the insertion every folder tree makes.)
inline HTREEITEM TreeView_AppendItem(HWND tree, HTREEITEM parent, const wchar_t* text, int image, int children,
                                     LPARAM value) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.iImage = insert.item.iSelectedImage = image;
  insert.item.cChildren = children;
  insert.item.lParam = value;
  return TreeView_InsertItem(tree, &insert);
}
inline BOOL TreeView_DeleteItem(HWND tree, HTREEITEM item) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_DeleteAllItems(HWND tree) { return TreeView_DeleteItem(tree, TVI_ROOT); }
inline BOOL TreeView_Expand(HWND tree, HTREEITEM item, UINT action) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetNextItem(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetRoot(HWND tree) { return TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); }
inline HTREEITEM TreeView_GetChild(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_CHILD); }
inline HTREEITEM TreeView_GetNextSibling(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_NEXT); }
inline HTREEITEM TreeView_GetPrevSibling(HWND tree, HTREEITEM item) {
  return TreeView_GetNextItem(tree, item, TVGN_PREVIOUS);
}
inline HTREEITEM TreeView_GetParent(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_PARENT); }
inline HTREEITEM TreeView_GetSelection(HWND tree) { return TreeView_GetNextItem(tree, nullptr, TVGN_CARET); }
inline HTREEITEM TreeView_GetFirstVisible(HWND tree) { return TreeView_GetNextItem(tree, nullptr, TVGN_FIRSTVISIBLE); }
inline HTREEITEM TreeView_GetNextVisible(HWND tree, HTREEITEM item) {
  return TreeView_GetNextItem(tree, item, TVGN_NEXTVISIBLE);
}
inline BOOL TreeView_Select(HWND tree, HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SelectItem(HWND tree, HTREEITEM item) { return TreeView_Select(tree, item, TVGN_CARET); }
inline BOOL TreeView_EnsureVisible(HWND tree, HTREEITEM item) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_HitTest(HWND tree, TVHITTESTINFO* info) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
inline BOOL TreeView_GetItem(HWND tree, TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
// The item's 32-bit value (TVIF_PARAM); 0 for a handle the tree refuses. (Not a system
// macro: the read that every owner of item data repeats.)
inline LPARAM TreeView_GetItemParam(HWND tree, HTREEITEM item) {
  TVITEMW value{};
  value.mask = TVIF_PARAM | TVIF_HANDLE;
  value.hItem = item;
  return TreeView_GetItem(tree, &value) ? value.lParam : 0;
}
inline BOOL TreeView_SetItem(HWND tree, const TVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline UINT TreeView_GetItemState(HWND tree, HTREEITEM item, UINT mask) {
  return static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}
inline BOOL TreeView_SetItemState(HWND tree, HTREEITEM item, UINT state, UINT mask) {
  TVITEMW it{};
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = item;
  it.state = state;
  it.stateMask = mask;
  return TreeView_SetItem(tree, &it);
}
// 1 ticked, 0 unticked, -1 for an item without a box.
inline int TreeView_GetCheckState(HWND tree, HTREEITEM item) {
  return static_cast<int>(TreeView_GetItemState(tree, item, TVIS_STATEIMAGEMASK) >> 12) - 1;
}
inline BOOL TreeView_SetCheckState(HWND tree, HTREEITEM item, BOOL check) {
  return TreeView_SetItemState(tree, item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}
// TRUE with the item's rectangle in client coordinates (only its text part with textOnly),
// FALSE when the item is not on a shown row.
inline BOOL TreeView_GetItemRect(HWND tree, HTREEITEM item, RECT* rect, BOOL textOnly) {
  if (rect == nullptr) return FALSE;
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  return static_cast<BOOL>(SendMessageW(tree, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
}
inline UINT TreeView_GetCount(HWND tree) { return static_cast<UINT>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }
inline UINT TreeView_GetVisibleCount(HWND tree) { return static_cast<UINT>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0)); }
inline HIMAGELIST TreeView_SetImageList(HWND tree, HIMAGELIST list, WPARAM which) {
  return reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list)));
}
inline HIMAGELIST TreeView_GetImageList(HWND tree, WPARAM which) {
  return reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_GETIMAGELIST, which, 0));
}
inline int TreeView_SetItemHeight(HWND tree, int height) {
  return static_cast<int>(SendMessageW(tree, TVM_SETITEMHEIGHT, static_cast<WPARAM>(height), 0));
}
inline int TreeView_GetItemHeight(HWND tree) { return static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0)); }
inline UINT TreeView_GetIndent(HWND tree) { return static_cast<UINT>(SendMessageW(tree, TVM_GETINDENT, 0, 0)); }
inline BOOL TreeView_SetIndent(HWND tree, int indent) {
  return static_cast<BOOL>(SendMessageW(tree, TVM_SETINDENT, static_cast<WPARAM>(indent), 0));
}
inline COLORREF TreeView_SetBkColor(HWND tree, COLORREF c) {
  return static_cast<COLORREF>(SendMessageW(tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c)));
}
inline COLORREF TreeView_SetTextColor(HWND tree, COLORREF c) {
  return static_cast<COLORREF>(SendMessageW(tree, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)));
}
