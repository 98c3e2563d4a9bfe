// The tree control: insertion and navigation, expansion asked of the parent (once for
// TVM_EXPAND, every time for the user), check boxes by click and Space, hit-test regions,
// deletion of an expanded branch, keys and scrolling, and what it paints.
#include <gtest/gtest.h>

#include <QImage>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "test_app.h"
#include "win/coolsb.h"  // SB_*
#include "win/treeview.h"
#include "win/window.h"

namespace {

// The parent: writes down every notice and lets a test answer them.
struct Notices {
  std::vector<UINT> codes;
  std::vector<std::pair<UINT, HTREEITEM>> items;  // code and the item it names
  std::function<LRESULT(NMHDR*)> answer;
};
thread_local Notices* t_notices = nullptr;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NOTIFY && t_notices != nullptr) {
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    t_notices->codes.push_back(hdr->code);
    HTREEITEM item = nullptr;
    if (hdr->code == TVN_ITEMEXPANDINGW || hdr->code == TVN_ITEMEXPANDEDW || hdr->code == TVN_SELCHANGEDW)
      item = reinterpret_cast<NMTREEVIEWW*>(l)->itemNew.hItem;
    if (hdr->code == TVN_DELETEITEMW) item = reinterpret_cast<NMTREEVIEWW*>(l)->itemOld.hItem;
    if (hdr->code == TVN_GETDISPINFOW) item = reinterpret_cast<NMTVDISPINFOW*>(l)->item.hItem;
    t_notices->items.push_back({hdr->code, item});
    if (t_notices->answer) return t_notices->answer(hdr);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

const wchar_t* ParentClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = L"TreeTestParent";
    RegisterClassW(&wc);
    return L"TreeTestParent";
  }();
  return name;
}

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::test::EnsureApp();
    t_notices = &notices;
    parent = CreateWindowExW(0, ParentClass(), L"", WS_POPUP, 100, 100, 320, 240, nullptr, nullptr, nullptr, nullptr);
    tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                           0, 0, 300, 200, parent, reinterpret_cast<HMENU>(1015), nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
  }
  void TearDown() override {
    if (IsWindow(parent)) DestroyWindow(parent);
    t_notices = nullptr;
    win::test::Pump();
  }

  HTREEITEM Add(HTREEITEM under, const wchar_t* text, int children = 0, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = under;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | (children != 0 ? TVIF_CHILDREN : 0);
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.cChildren = children;
    ins.item.lParam = param;
    return TreeView_InsertItem(tree, &ins);
  }
  std::wstring Text(HTREEITEM item) {
    wchar_t buf[64] = {};
    TVITEMW v{};
    v.mask = TVIF_TEXT | TVIF_HANDLE;
    v.hItem = item;
    v.pszText = buf;
    v.cchTextMax = 64;
    return TreeView_GetItem(tree, &v) ? std::wstring(buf) : L"<none>";
  }
  RECT Label(HTREEITEM item) {
    RECT r{};
    EXPECT_TRUE(TreeView_GetItemRect(tree, item, &r, TRUE));
    return r;
  }
  void Click(POINT p) {
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  UINT HitFlags(POINT p, HTREEITEM* item = nullptr) {
    TVHITTESTINFO info{};
    info.pt = p;
    HTREEITEM got = TreeView_HitTest(tree, &info);
    EXPECT_EQ(got, info.hItem);
    if (item != nullptr) *item = info.hItem;
    return info.flags;
  }
  size_t Count(UINT code) const {
    size_t n = 0;
    for (UINT c : notices.codes) n += c == code ? 1 : 0;
    return n;
  }

  Notices notices;
  HWND parent = nullptr;
  HWND tree = nullptr;
};

TEST_F(TreeViewTest, InsertsInPlaceAndWalksTheTree) {
  HTREEITEM b = Add(TVI_ROOT, L"b");
  HTREEITEM a = Add(TVI_ROOT, L"a", 0, TVI_FIRST);
  HTREEITEM c = Add(TVI_ROOT, L"c", 0, a);  // after a: between a and b
  HTREEITEM sorted = Add(TVI_ROOT, L"B2", 0, TVI_SORT);
  HTREEITEM kid = Add(b, L"kid", 0, TVI_LAST, 42);
  std::vector<std::wstring> order;
  for (HTREEITEM i = TreeView_GetRoot(tree); i != nullptr; i = TreeView_GetNextSibling(tree, i)) order.push_back(Text(i));
  // TVI_SORT goes before the first sibling that sorts after it (case ignored).
  EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"B2", L"c", L"b"}));
  EXPECT_EQ(TreeView_GetPrevSibling(tree, c), sorted);
  EXPECT_EQ(TreeView_GetChild(tree, b), kid);
  EXPECT_EQ(TreeView_GetParent(tree, kid), b);
  EXPECT_EQ(TreeView_GetParent(tree, b), nullptr);
  EXPECT_EQ(TreeView_GetCount(tree), 5u);
  TVITEMW v{};
  v.mask = TVIF_PARAM | TVIF_CHILDREN | TVIF_HANDLE;
  v.hItem = b;
  ASSERT_TRUE(TreeView_GetItem(tree, &v));
  EXPECT_EQ(v.cChildren, 1);  // counted from its real children
  v.hItem = kid;
  ASSERT_TRUE(TreeView_GetItem(tree, &v));
  EXPECT_EQ(v.lParam, 42);
  // A handle under a parent that is not an item of this tree is refused.
  EXPECT_EQ(Add(reinterpret_cast<HTREEITEM>(&v), L"x"), nullptr);
}

// A text left to the parent is asked each time it is needed.
TEST_F(TreeViewTest, ACallbackTextIsAskedOfTheParent) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = LPSTR_TEXTCALLBACKW;
  HTREEITEM item = TreeView_InsertItem(tree, &ins);
  std::wstring answer = L"first";
  notices.answer = [&](NMHDR* hdr) -> LRESULT {
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(hdr);
    if (hdr->code == TVN_GETDISPINFOW && (info->item.mask & TVIF_TEXT))
      wcsncpy(info->item.pszText, answer.c_str(), static_cast<size_t>(info->item.cchTextMax) - 1);
    return 0;
  };
  EXPECT_EQ(Text(item), L"first");
  answer = L"second";
  EXPECT_EQ(Text(item), L"second");
}

// The parent fills a branch when it first opens; TVM_EXPAND asks only until the item has
// been expanded once, the user's button click asks every time.
TEST_F(TreeViewTest, ExpansionAsksTheParentAndTVM_EXPANDAsksOnlyOnce) {
  HTREEITEM full = Add(TVI_ROOT, L"full", I_CHILDRENCALLBACK);
  HTREEITEM empty = Add(TVI_ROOT, L"empty", I_CHILDRENCALLBACK);
  int fills = 0;
  bool refuse = false;
  std::vector<UINT> actions;
  notices.answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = info->item.hItem == full ? 1 : 0;
    }
    if (hdr->code == TVN_ITEMEXPANDINGW) {
      if (refuse) return TRUE;
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
      actions.push_back(nm->action);
      if (nm->action != TVE_EXPAND) return 0;
      ++fills;
      Add(nm->itemNew.hItem, L"one");
      Add(nm->itemNew.hItem, L"two");
    }
    return 0;
  };
  // An item the parent says has no children does not open and is not announced.
  EXPECT_FALSE(TreeView_Expand(tree, empty, TVE_EXPAND));
  EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 0u);
  EXPECT_GE(Count(TVN_GETDISPINFOW), 1u);

  refuse = true;
  EXPECT_FALSE(TreeView_Expand(tree, full, TVE_EXPAND));
  EXPECT_EQ(TreeView_GetItemState(tree, full, TVIS_EXPANDED), 0u);
  refuse = false;
  ASSERT_TRUE(TreeView_Expand(tree, full, TVE_EXPAND));
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(TreeView_GetItemState(tree, full, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  EXPECT_EQ(Count(TVN_ITEMEXPANDEDW), 1u);
  EXPECT_EQ(Text(TreeView_GetNextVisible(tree, full)), L"one");

  // Again by message: no further notices, so no second filling.
  notices.codes.clear();
  EXPECT_TRUE(TreeView_Expand(tree, full, TVE_COLLAPSE));
  EXPECT_TRUE(TreeView_Expand(tree, full, TVE_EXPAND));
  EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 0u);
  EXPECT_EQ(fills, 1);

  // By the user: a click on the button collapses and announces it.
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = full;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
  const POINT button{static_cast<LONG>(TreeView_GetIndent(tree)) / 2, (row.top + row.bottom) / 2};
  ASSERT_EQ(HitFlags(button), TVHT_ONITEMBUTTON);
  Click(button);
  EXPECT_EQ(TreeView_GetItemState(tree, full, TVIS_EXPANDED), 0u);
  EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 1u);
  EXPECT_EQ(actions, (std::vector<UINT>{TVE_EXPAND, TVE_COLLAPSE}));
  EXPECT_EQ(fills, 1);
}

// Check boxes set after creation: the parent hears of a click on the box while it still
// shows its old state, then the box toggles; Space toggles the selected item's box.
TEST_F(TreeViewTest, CheckBoxesToggleByClickAfterTheNoticeAndBySpace) {
  HTREEITEM a = Add(TVI_ROOT, L"alpha");
  HTREEITEM b = Add(TVI_ROOT, L"beta");
  SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 0);
  HTREEITEM c = Add(TVI_ROOT, L"gamma");
  EXPECT_EQ(TreeView_GetCheckState(tree, c), 0);

  std::vector<int> seenAtClick;
  LRESULT keep = 0;
  notices.answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != NM_CLICK) return 0;
    seenAtClick.push_back(TreeView_GetCheckState(tree, a));
    return keep;
  };
  const RECT label = Label(a);
  const POINT box{label.left - 24, (label.top + label.bottom) / 2};  // state column: 16 px before the label
  HTREEITEM hit = nullptr;
  ASSERT_EQ(HitFlags(POINT{label.left - 8, box.y}, &hit), TVHT_ONITEMSTATEICON);
  EXPECT_EQ(hit, a);
  const POINT onBox{label.left - 8, box.y};
  Click(onBox);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 1);
  Click(onBox);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 0);
  EXPECT_EQ(seenAtClick, (std::vector<int>{0, 1}));
  // A parent that answers the click keeps the box as it is.
  keep = 1;
  Click(onBox);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 0);
  keep = 0;
  // A click on the box does not select; a click on the label selects without ticking.
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  Click(POINT{(label.left + label.right) / 2, box.y});
  EXPECT_EQ(TreeView_GetSelection(tree), a);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 0);
  // Space ticks the selected item only.
  TreeView_SelectItem(tree, b);
  SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(TreeView_GetCheckState(tree, b), 1);
  EXPECT_EQ(TreeView_GetCheckState(tree, a), 0);
  SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(TreeView_GetCheckState(tree, b), 0);
  EXPECT_TRUE(TreeView_SetCheckState(tree, c, TRUE));
  EXPECT_EQ(TreeView_GetCheckState(tree, c), 1);
}

TEST_F(TreeViewTest, HitTestsNameEveryRegionOfARow) {
  SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  TreeView_SetImageList(tree, images, TVSIL_NORMAL);
  HTREEITEM top = Add(TVI_ROOT, L"top");
  HTREEITEM kid = Add(top, L"a longer name");
  TreeView_Expand(tree, top, TVE_EXPAND);
  const int indent = static_cast<int>(TreeView_GetIndent(tree));
  const RECT label = Label(kid);
  const int y = (label.top + label.bottom) / 2;
  // kid is at depth 1 with lines at the root: two indent columns, then the box and the icon.
  struct Case {
    int x, y;
    UINT flags;
    HTREEITEM item;
  } const cases[] = {
      {indent / 2, y, TVHT_ONITEMINDENT, kid},                 // the parent's column
      {indent + indent / 2, y, TVHT_ONITEMINDENT, kid},        // its own column: no children, no button
      {2 * indent + 8, y, TVHT_ONITEMSTATEICON, kid},          // the check box
      {label.left - 4, y, TVHT_ONITEMICON, kid},               // the image
      {label.left + 2, y, TVHT_ONITEMLABEL, kid},              // the text
      {label.right + 5, y, TVHT_ONITEMRIGHT, kid},             // past the text
      {indent / 2, label.top - 2, TVHT_ONITEMBUTTON, top},     // top has a child: its button
      {10, label.bottom + 2, TVHT_NOWHERE, nullptr},           // below the last row
      {-1, y, TVHT_TOLEFT, nullptr},
      {400, y, TVHT_TORIGHT, nullptr},
      {10, -3, TVHT_ABOVE, nullptr},
      {10, 500, TVHT_BELOW, nullptr},
  };
  for (const Case& c : cases) {
    HTREEITEM item = reinterpret_cast<HTREEITEM>(1);
    EXPECT_EQ(HitFlags(POINT{c.x, c.y}, &item), c.flags) << c.x << "," << c.y;
    EXPECT_EQ(item, c.item) << c.x << "," << c.y;
  }
  EXPECT_EQ(label.left, 2 * indent + 16 + 17);  // box column 16, image 16 and one pixel
  TreeView_SetImageList(tree, nullptr, TVSIL_NORMAL);
  ImageList_Destroy(images);
}

// Deleting an expanded branch deletes it children first, moves the selection out of it
// and leaves its handles dead.
TEST_F(TreeViewTest, DeletingAnExpandedBranchMovesTheSelectionAndKillsItsHandles) {
  HTREEITEM first = Add(TVI_ROOT, L"first");
  HTREEITEM branch = Add(first, L"branch");
  HTREEITEM leaf1 = Add(branch, L"leaf1");
  HTREEITEM leaf2 = Add(branch, L"leaf2");
  HTREEITEM after = Add(first, L"after");
  TreeView_SelectItem(tree, leaf2);  // opens first and branch
  EXPECT_EQ(TreeView_GetItemState(tree, branch, TVIS_EXPANDED), TVIS_EXPANDED);
  notices.items.clear();
  ASSERT_TRUE(TreeView_DeleteItem(tree, branch));
  std::vector<HTREEITEM> deleted;
  for (const auto& [code, item] : notices.items)
    if (code == TVN_DELETEITEMW) deleted.push_back(item);
  EXPECT_EQ(deleted, (std::vector<HTREEITEM>{leaf2, leaf1, branch}));
  EXPECT_EQ(TreeView_GetSelection(tree), after);
  EXPECT_EQ(TreeView_GetCount(tree), 2u);
  EXPECT_EQ(Text(leaf1), L"<none>");
  EXPECT_FALSE(TreeView_DeleteItem(tree, branch));
  EXPECT_FALSE(TreeView_Expand(tree, branch, TVE_EXPAND));
  EXPECT_EQ(TreeView_GetChild(tree, first), after);
  // The last child gone: the selection goes to the parent.
  TreeView_DeleteItem(tree, after);
  EXPECT_EQ(TreeView_GetSelection(tree), first);
  // A parent that deletes the next caret while hearing of a deletion leaves no caret behind.
  HTREEITEM x = Add(TVI_ROOT, L"x");
  HTREEITEM y = Add(TVI_ROOT, L"y");
  TreeView_SelectItem(tree, x);
  notices.answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_DELETEITEMW && reinterpret_cast<NMTREEVIEWW*>(hdr)->itemOld.hItem == x)
      TreeView_DeleteItem(tree, y);
    return 0;
  };
  ASSERT_TRUE(TreeView_DeleteItem(tree, x));
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  EXPECT_EQ(TreeView_GetNextSibling(tree, first), nullptr);
  notices.answer = nullptr;
  // The rest goes with the window, still announced to the parent.
  Add(first, L"again");
  notices.codes.clear();
  DestroyWindow(tree);
  EXPECT_EQ(Count(TVN_DELETEITEMW), 2u);
}

TEST_F(TreeViewTest, KeysMoveTheCaretAndKeepItInView) {
  HTREEITEM parentItem = Add(TVI_ROOT, L"parent");
  std::vector<HTREEITEM> kids;
  for (int i = 0; i < 30; ++i) kids.push_back(Add(parentItem, (L"item " + std::to_wstring(i)).c_str()));
  TreeView_SetItemHeight(tree, 20);
  EXPECT_EQ(TreeView_GetVisibleCount(tree), 10u);
  TreeView_SelectItem(tree, parentItem);
  SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);  // opens
  EXPECT_EQ(TreeView_GetItemState(tree, parentItem, TVIS_EXPANDED), TVIS_EXPANDED);
  SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);  // to the first child
  EXPECT_EQ(TreeView_GetSelection(tree), kids[0]);
  SendMessageW(tree, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(TreeView_GetSelection(tree), kids.back());
  RECT r{};
  ASSERT_TRUE(TreeView_GetItemRect(tree, kids.back(), &r, FALSE));
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 200);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), kids[30 - 10]);
  SendMessageW(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);  // three rows up
  EXPECT_EQ(TreeView_GetFirstVisible(tree), kids[30 - 13]);
  SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);  // a leaf: to its parent
  EXPECT_EQ(TreeView_GetSelection(tree), parentItem);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), parentItem);
  SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);  // collapses
  EXPECT_EQ(TreeView_GetItemState(tree, parentItem, TVIS_EXPANDED), 0u);
  // Collapsing over the caret brings it to the collapsed item.
  TreeView_SelectItem(tree, kids[5]);
  TreeView_Expand(tree, parentItem, TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tree), parentItem);
}

// Rows that do not fit show a bar at the right edge: a press below its thumb pages down,
// WM_VSCROLL moves by rows, and the bar is no place on an item.
TEST_F(TreeViewTest, TheScrollBarPagesAndScrollMessagesMoveByRows) {
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 40; ++i) items.push_back(Add(TVI_ROOT, (L"row " + std::to_wstring(i)).c_str()));
  TreeView_SetItemHeight(tree, 20);  // ten rows in view
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  TVHITTESTINFO info{};
  info.pt = POINT{300 - bar / 2, 10};
  EXPECT_EQ(TreeView_HitTest(tree, &info), nullptr);
  EXPECT_EQ(info.flags, TVHT_TORIGHT);
  Click(POINT{300 - bar / 2, 190});
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[10]);
  SendMessageW(tree, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[11]);
  SendMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);  // past the end: the last page
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[30]);
  SendMessageW(tree, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[20]);
  // The thumb (50 of 200 pixels, at 100 for row 20) dragged to the top shows the first row.
  const int x = 300 - bar / 2;
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 110));
  SendMessageW(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 70));
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[12]);
  SendMessageW(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 10));
  SendMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[0]);
  SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(x, 150));  // released: no longer follows
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[0]);
  // Fewer rows than fit: no bar, and the same place is right of the row's text.
  for (size_t i = 5; i < items.size(); ++i) TreeView_DeleteItem(tree, items[i]);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), items[0]);
  info.pt = POINT{300 - bar / 2, 10};
  EXPECT_EQ(TreeView_HitTest(tree, &info), items[0]);
  EXPECT_EQ(info.flags, TVHT_ONITEMRIGHT);
}

// What the control paints: the selected row in the highlight colour while focused, a tick
// in a ticked box only, and the item's image.
TEST_F(TreeViewTest, PaintsSelectionTicksAndImages) {
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  HBITMAP red = CreateCompatibleBitmap(GetDC(nullptr), 16, 16);
  {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, red);
    RECT all{0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  ASSERT_EQ(ImageList_Add(images, red, nullptr), 0);
  TreeView_SetImageList(tree, images, TVSIL_NORMAL);
  HTREEITEM ticked = Add(TVI_ROOT, L"ticked");
  HTREEITEM plain = Add(TVI_ROOT, L"plain");
  TreeView_SetCheckState(tree, ticked, TRUE);
  SetFocus(tree);
  TreeView_SelectItem(tree, plain);
  for (int i = 0; i < 5; ++i) win::test::Pump();
  UpdateWindow(tree);
  win::test::Pump();
  const QImage shot = win::SurfaceOf(parent);
  ASSERT_FALSE(shot.isNull());
  const RECT tickedLabel = Label(ticked);
  const RECT plainLabel = Label(plain);
  auto dark = [&](const RECT& label) {
    int n = 0;
    const int boxLeft = label.left - 17 - 16 + 1;
    for (int x = boxLeft + 2; x < boxLeft + 12; ++x)
      for (int y = label.top + 3; y < label.bottom - 3; ++y)
        if (qGray(shot.pixel(x, y)) < 100) ++n;
    return n;
  };
  EXPECT_GT(dark(tickedLabel), 5);
  EXPECT_EQ(dark(plainLabel), 0);
  const QColor highlight(GetRValue(GetSysColor(COLOR_HIGHLIGHT)), GetGValue(GetSysColor(COLOR_HIGHLIGHT)),
                         GetBValue(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(QColor(shot.pixel(plainLabel.right - 2, plainLabel.top + 1)).rgb(), highlight.rgb());
  EXPECT_NE(QColor(shot.pixel(tickedLabel.right - 2, tickedLabel.top + 1)).rgb(), highlight.rgb());
  EXPECT_EQ(QColor(shot.pixel(plainLabel.left - 8, (plainLabel.top + plainLabel.bottom) / 2)).rgb(), qRgb(255, 0, 0));
  TreeView_SetImageList(tree, nullptr, TVSIL_NORMAL);
  ImageList_Destroy(images);
  DeleteObject(red);
}

}  // namespace
