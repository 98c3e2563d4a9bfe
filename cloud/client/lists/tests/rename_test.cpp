// Renaming in place: the slow second click opens the shared edit after a second (a
// double click, a right click or a move cancel it), the name before its extension is
// selected, refused characters are neither typed nor pasted, Enter commits what was
// typed, Esc reports the old name, and the view decides whether the row shows it.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "list_test_support.h"
#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui_test_support.h"
#include "win/clipboard.h"
#include "win/ole.h"
#include "win/time.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

std::vector<std::wstring> g_renamed;
std::vector<std::wstring> g_renamedKeys;  // the key of the row each rename named, as the view reads it
CSimpleListCtrl* g_list = nullptr;
LRESULT g_renameAnswer = 0;
LRESULT g_selectMode = 0;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LIST_RENAME_DONE) {
    const auto info = TakeListRename(w);
    g_renamed.emplace_back(info ? info->newText.GetString() : L"(nothing handed)");
    g_renamedKeys.emplace_back(info && g_list ? g_list->GetItemKey(info->row).GetString() : L"");
    return g_renameAnswer;
  }
  if (m == WM_LIST_QUERY_IS_FOLDER) return g_selectMode;
  return DefWindowProcW(h, m, w, l);
}

class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    parent = MakeParent(L"RenameParent", ParentProc, 420, 320);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 5));
    list.InsertColumn(1, L"名称", 250, 0);
    list.SetDisplayMode(1);
    list.SetDrawEnabled(false, false, false, false);
    for (const wchar_t* name : {L"a.b.txt", L"notes", L"c.txt"}) {
      int row = list.AddItem(list.GetItemCount(1), name, CString(L"/d/") + name, false, nullptr);
      list.SetCellEditable(row, 0, true);
    }
    ShowWindow(parent, SW_SHOW);
    Pump();
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 300});
    g_renamed.clear();
    g_renamedKeys.clear();
    g_list = &list;
    g_renameAnswer = 0;
    g_selectMode = 0;
  }
  void TearDown() override {
    g_list = nullptr;
    list.DestroyWindow();
    DestroyWindow(parent);
    ReleaseInPlaceEdit();
  }
  POINT OnText(int row) {
    RowInfo* item = list.GetItem(row);
    RECT t = item->cells[0]->textRect;
    return POINT{t.left + 3, (t.top + t.bottom) / 2};
  }
  void Click(POINT p) {
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // The second click after a pause, and the second passing.
  void SlowSecondClick(int row) {
    Click(OnText(row));
    Click(OnText(row));
  }
  HWND EditWindow() { return GetInPlaceEdit()->GetSafeHwnd(); }
  void Redraw() {
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 300});
  }
  // The rows named, in order, each editable (the folder listed again).
  void ListAgain(std::initializer_list<const wchar_t*> names) {
    list.DeleteAllItems();
    for (const wchar_t* name : names) {
      const int row = list.AddItem(list.GetItemCount(1), name, CString(L"/d/") + name, false, nullptr);
      list.SetCellEditable(row, 0, true);
    }
    Redraw();
  }
  // A click on the row's name as the mouse gives it, then the pause of a slow second click.
  void ClickNameThroughTheWindow(int row, win::ManualClock& clock) {
    const POINT p = OnText(row);
    ASSERT_TRUE(ClickThroughTheWindow(list.GetSafeHwnd(), p.x, p.y));
    clock.Advance(700);  // longer than a double click
  }
  void Key(WPARAM vk) {
    PostMessageW(EditWindow(), WM_KEYDOWN, vk, 0);
    Pump();
  }
  HWND parent = nullptr;
  CSimpleListCtrl list;
};

TEST_F(RenameTest, ASlowSecondClickRenamesAfterASecondAndSelectsTheNameBeforeTheExtension) {
  SlowSecondClick(0);
  EXPECT_TRUE(list.IsRenamePending());
  EXPECT_EQ(EditWindow(), nullptr);
  SendMessageW(list, WM_TIMER, 8890, 0);  // one second later
  ASSERT_NE(EditWindow(), nullptr);
  EXPECT_EQ(GetInPlaceEdit()->GetEditItem(), 0);
  DWORD start = 0, end = 0;
  SendMessageW(EditWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);  // "a.b"
}

// In the tiles the edit wraps the name, centred, as the tile draws it; in the detail list
// it is one line.
TEST_F(RenameTest, TheTileEditIsMultiLineAndCentred) {
  ASSERT_NE(list.BeginLabelEdit(1, 0, false), nullptr);
  LONG_PTR style = GetWindowLongPtrW(EditWindow(), GWL_STYLE);
  EXPECT_EQ(style & ES_MULTILINE, 0);
  SetFocus(list);  // ends the edit
  Pump();
  list.SetDisplayMode(0);
  list.SetIconSize(96, 96);
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  ASSERT_NE(list.BeginLabelEdit(1, 0, false), nullptr);
  style = GetWindowLongPtrW(EditWindow(), GWL_STYLE);
  EXPECT_EQ(style & (ES_MULTILINE | ES_CENTER), ES_MULTILINE | ES_CENTER);
  // A long name typed in wraps onto more lines instead of scrolling sideways.
  SetWindowTextW(EditWindow(), L"a rather long name for one tile.txt");
  EXPECT_GT(SendMessageW(EditWindow(), EM_GETLINECOUNT, 0, 0), 1);
}

// A message loop that runs no PreTranslateMessage (skydesk's) still ends the edit on Enter
// and Esc; the characters its TranslateMessage makes of them come after and change nothing
// (in the tiles the "\r" used to become a second line, the edit staying up with its caret
// under the icon and the name not renamed until the next click).
TEST_F(RenameTest, EnterAndEscEndTheTileEditThroughALoopWithoutPreTranslation) {
  list.SetDisplayMode(0);
  list.SetIconSize(96, 96);
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  auto plainPump = [] {
    QCoreApplication::processEvents();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  };
  struct Case {
    WPARAM key;
    wchar_t ch;
    const wchar_t* typed;
    const wchar_t* reported;
  };
  // Enter renames; Esc then reports the name the row has, not what was typed.
  for (const Case& c : {Case{VK_RETURN, L'\r', L"plans", L"plans"}, Case{VK_ESCAPE, 27, L"other", L"plans"}}) {
    g_renamed.clear();
    ASSERT_NE(list.BeginLabelEdit(1, 0, false), nullptr);
    HWND edit = EditWindow();
    SetWindowTextW(edit, c.typed);
    PostMessageW(edit, WM_KEYDOWN, c.key, 0);
    PostMessageW(edit, WM_CHAR, c.ch, 0);
    plainPump();
    ASSERT_EQ(g_renamed.size(), 1u) << c.key;
    EXPECT_EQ(g_renamed[0], c.reported);
    plainPump();
    EXPECT_EQ(EditWindow(), nullptr) << c.key;
    EXPECT_FALSE(IsWindow(edit)) << c.key;
  }
  EXPECT_EQ(list.GetCellText(1, 0), CString(L"plans"));
  // The edit itself takes no line break typed or sent.
  ASSERT_NE(list.BeginLabelEdit(1, 0, false), nullptr);
  SetWindowTextW(EditWindow(), L"one");
  SendMessageW(EditWindow(), WM_CHAR, L'\r', 0);
  SendMessageW(EditWindow(), WM_CHAR, L'\n', 0);
  EXPECT_EQ(SendMessageW(EditWindow(), EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(GetInPlaceEdit()->GetWindowText(), L"one");
}

// Bad input in the tiles: a 10,000-character name is laid out, drawn and renamed, and a
// huge text set into the wrapping edit is measured without a stall.
TEST_F(RenameTest, HugeNamesInTheTileEditStayBounded) {
  const std::wstring huge(10000, L'名');
  list.SetDisplayMode(0);
  list.SetIconSize(96, 96);
  int row = list.AddItem(list.GetItemCount(1), huge.c_str(), L"/d/huge", false, nullptr);
  list.SetCellEditable(row, 0, true);
  list.AddHighlightWord(L"名名");
  list.Layout(0, -1);
  list.EnsureVisible(row);
  list.Draw(RECT{0, 0, 400, 300});
  ASSERT_NE(list.BeginLabelEdit(row, 0, false), nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::wstring words;
  while (words.size() < 100000) words += L"name ";
  SetWindowTextW(EditWindow(), words.c_str());
  UpdateWindow(EditWindow());
  EXPECT_GT(SendMessageW(EditWindow(), EM_GETLINECOUNT, 0, 0), 100);
  Key(VK_RETURN);
  // The control keeps its default limit of 30,000 characters; the trimmed text is the name.
  EXPECT_EQ(list.GetCellText(row, 0).GetLength(), 29999);
  // Generous: only a quadratic measure (minutes) fails it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(RenameTest, ADoubleClickARightClickOrAMoveCancelTheSlowClick) {
  SlowSecondClick(0);
  POINT p = OnText(0);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_FALSE(list.IsRenamePending());

  SlowSecondClick(0);
  SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_FALSE(list.IsRenamePending());

  Click(OnText(0));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(list.IsRenamePending());
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y + 3));
  EXPECT_FALSE(list.IsRenamePending());
}

// A rename ended by the view rather than the user: the edit under way ends as by Esc, and a
// slow second click waiting opens no edit; another list's call leaves the edit alone.
TEST_F(RenameTest, CancelRenameEndsTheEditAsEscAndDropsAWaitingSlowClick) {
  CSimpleListCtrl other;
  ASSERT_TRUE(other.Create(WS_VISIBLE, RECT{0, 300, 400, 320}, parent, 6));
  ASSERT_NE(list.BeginLabelEdit(2, 0, true), nullptr);
  const HWND edit = EditWindow();
  SetWindowTextW(edit, L"typed.txt");
  other.CancelRename();
  EXPECT_TRUE(g_renamed.empty()) << "another list ended this list's edit";
  EXPECT_TRUE(IsWindowVisible(edit));
  list.CancelRename();
  ASSERT_EQ(g_renamed, std::vector<std::wstring>{L"c.txt"});
  EXPECT_EQ(list.GetCellText(2, 0), CString(L"c.txt"));
  Pump();
  EXPECT_EQ(EditWindow(), nullptr);
  EXPECT_FALSE(IsWindow(edit));

  SlowSecondClick(0);
  ASSERT_TRUE(list.IsRenamePending());
  list.CancelRename();
  EXPECT_FALSE(list.IsRenamePending());
  SendMessageW(list, WM_TIMER, 8890, 0);  // the second has passed
  EXPECT_EQ(EditWindow(), nullptr) << "the slow click opened an edit";
  EXPECT_EQ(g_renamed.size(), 1u);
  other.DestroyWindow();
}

TEST_F(RenameTest, EnterCommitsTheTypedTextAndEscReportsTheOldName) {
  GetInPlaceEdit()->SetCueText(L"another list's hint");
  ASSERT_NE(list.BeginLabelEdit(1, 0, true), nullptr);
  EXPECT_TRUE(GetInPlaceEdit()->GetCueText().empty());  // the shared edit starts without one
  SetWindowTextW(EditWindow(), L"  plans  ");
  Key(VK_RETURN);
  ASSERT_EQ(g_renamed.size(), 1u);
  EXPECT_EQ(g_renamed[0], L"  plans  ");
  EXPECT_EQ(list.GetCellText(1, 0), CString(L"plans"));  // trimmed, as the view allowed
  Pump();
  EXPECT_EQ(EditWindow(), nullptr);  // closed, the object stays

  ASSERT_NE(list.BeginLabelEdit(2, 0, true), nullptr);
  SetWindowTextW(EditWindow(), L"other.txt");
  Key(VK_ESCAPE);
  ASSERT_EQ(g_renamed.size(), 2u);
  EXPECT_EQ(g_renamed[1], L"c.txt");

  // A view that refuses the name keeps the old text.
  g_renameAnswer = 1;
  ASSERT_NE(list.BeginLabelEdit(2, 0, true), nullptr);
  SetWindowTextW(EditWindow(), L"refused.txt");
  Key(VK_RETURN);
  EXPECT_EQ(list.GetCellText(2, 0), CString(L"c.txt"));
}

TEST_F(RenameTest, RefusedCharactersAreNeitherTypedNorPasted) {
  g_selectMode = 1;  // a folder: the whole name
  ASSERT_NE(list.BeginLabelEdit(1, 0, true), nullptr);
  HWND edit = EditWindow();
  SendMessageW(edit, EM_SETSEL, 5, 5);
  SendMessageW(edit, WM_CHAR, L'?', 0);
  wchar_t text[64];
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"notes");
  EXPECT_EQ(EditBalloonText(edit), CInPlaceEdit::InvalidCharsTip());
  SendMessageW(edit, WM_CHAR, L'\b', 0);  // Backspace still works
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"note");

  auto paste = [&](const std::wstring& clip) {
    ASSERT_TRUE(OpenClipboard(edit));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
    std::wcscpy(static_cast<wchar_t*>(GlobalLock(block)), clip.c_str());
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    SendMessageW(edit, WM_PASTE, 0, 0);
  };
  paste(L"what?");
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"note");
  std::wstring huge(20000, L'x');
  paste(huge);
  EXPECT_EQ(GetWindowTextLengthW(edit), 4 + 20000);
}

TEST_F(RenameTest, ANewRowIsRenamedOnceTheDrawingThreadHasItOnScreen) {
  list.RenameNextNewItem();
  int row = list.AddItem(list.GetItemCount(1), L"新建文件夹", L"/d/new", false, nullptr);
  list.SetCellEditable(row, 0, true);
  list.SetDrawEnabled(true, true, false, true);
  ASSERT_TRUE(lists_test::PumpUntil([&] { return EditWindow() != nullptr; }));
  EXPECT_EQ(GetInPlaceEdit()->GetEditItem(), row);
}

// Rows move while the user types a new name (the folder listed again, rows that sync
// removes ahead of it): the name goes to the row the edit was opened on, wherever it is now,
// and a row that went takes no name at all (the edit used to rename whatever row had come
// to its old index).
TEST_F(RenameTest, TheTypedNameGoesToTheRowItWasOpenedOnWhereverThatRowMoved) {
  struct Case {
    const char* what;
    std::function<void()> move;
    bool gone;
  };
  const Case cases[] = {
      {"a row ahead of it removed", [&] { list.RemoveItem(list.FindItem(L"/d/a.b.txt")); }, false},
      {"the folder listed again in another order", [&] { ListAgain({L"c.txt", L"zz.txt", L"a.b.txt", L"notes"}); },
       false},
      {"the row itself removed", [&] { list.RemoveItem(list.FindItem(L"/d/notes")); }, true},
      {"the folder listed again without it", [&] { ListAgain({L"c.txt", L"a.b.txt"}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListAgain({L"a.b.txt", L"notes", L"c.txt"});
    g_renamed.clear();
    g_renamedKeys.clear();
    win::ManualClock clock(1000000);
    // The slow second click on "notes", then a second passing.
    ClickNameThroughTheWindow(1, clock);
    ClickNameThroughTheWindow(1, clock);
    clock.Advance(1000);
    Pump();
    ASSERT_NE(EditWindow(), nullptr);
    ASSERT_TRUE(IsWindowVisible(EditWindow()));
    ASSERT_TRUE(lists_test::TypeThroughTheWindow(list.GetSafeHwnd(), L"plans"));
    EXPECT_EQ(GetInPlaceEdit()->GetWindowText(), L"plans");
    c.move();
    ASSERT_TRUE(lists_test::KeyThroughTheWindow(list.GetSafeHwnd(), Qt::Key_Return));
    Pump();
    EXPECT_EQ(EditWindow(), nullptr);
    for (int row = 0; row < list.GetItemCount(1); ++row)
      if (list.GetItemKey(row) != CString(L"/d/notes")) EXPECT_NE(list.GetCellText(row, 0), CString(L"plans")) << row;
    if (c.gone) {
      EXPECT_TRUE(g_renamed.empty());
      EXPECT_EQ(list.FindItem(L"/d/notes"), -1);
      continue;
    }
    ASSERT_EQ(g_renamed.size(), 1u);
    EXPECT_EQ(g_renamed[0], L"plans");
    EXPECT_EQ(g_renamedKeys[0], L"/d/notes");
    EXPECT_EQ(list.GetCellText(list.FindItem(L"/d/notes"), 0), CString(L"plans"));
  }
}

// The slow second click opens the edit a second later: on the row clicked, wherever it went
// meanwhile, and on none once it left.
TEST_F(RenameTest, TheDelayedRenameOpensOnTheRowClickedWhereverItWent) {
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "moved");
    ListAgain({L"a.b.txt", L"notes", L"c.txt"});
    win::ManualClock clock(1000000);
    ClickNameThroughTheWindow(1, clock);
    ClickNameThroughTheWindow(1, clock);
    ASSERT_TRUE(list.IsRenamePending());
    list.RemoveItem(list.FindItem(gone ? L"/d/notes" : L"/d/a.b.txt"));
    Redraw();
    clock.Advance(1000);
    Pump();
    if (gone) {
      EXPECT_EQ(EditWindow(), nullptr);
      continue;
    }
    ASSERT_NE(EditWindow(), nullptr);
    EXPECT_EQ(GetInPlaceEdit()->GetEditItem(), list.FindItem(L"/d/notes"));
    EXPECT_EQ(GetInPlaceEdit()->GetWindowText(), L"notes");
    ASSERT_TRUE(lists_test::KeyThroughTheWindow(list.GetSafeHwnd(), Qt::Key_Escape));
    Pump();
  }
}

}  // namespace
