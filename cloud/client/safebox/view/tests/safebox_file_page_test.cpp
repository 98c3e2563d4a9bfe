// The safe-box file page against the stand-in: new folder, rename, upload by the dialog,
// moves within the safe box through the folder picker, moves in and out with the move
// dialog's outcome, delete, downloads with at most five files in the engine, the menus.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <cwchar>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include <QFileDialog>
#include <QTest>
#include <QWindow>

#include "lists/file_list_dnd.h"
#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "foundation/text_format.h"
#include "netdisk/copy_progress.h"
#include "netdisk/file_records.h"
#include "shell/netdisk_data_object.h"
#include "win/fs_path.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_manager.h"
#include "shell/clipboard.h"
#include "win/dragdrop.h"
#include "win/folderbrowse.h"
#include "win/testing/wait.h"
#include "win/time.h"
#include "ui/button.h"
#include "ui/path_ctrl.h"

#include "dialogs/create_dir.h"
#include "dialogs/open_file.h"
#include "popup_menu_keys.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_dir_dlg.h"
#include "safebox_view_support.h"
#include "temp_folder.h"

namespace {

using namespace safebox_view_test;
using skydesk::CDlgSafeBoxDir;
using skydesk::CDumpFileOperate;
using skydesk::CSafeBoxChildOfFileDlg;

// The child count the picker tells its tree for the item of a path, asked the way the tree
// asks as it draws the item (TVN_GETDISPINFO to the picker); -1 for a path not in the tree.
int ChildCountTold(CDlgSafeBoxDir& picker, const std::wstring& path) {
  NMTVDISPINFOW info{};
  info.hdr.hwndFrom = picker.TreeWindow();
  info.hdr.idFrom = CDlgSafeBoxDir::kTree;
  info.hdr.code = TVN_GETDISPINFOW;
  info.item.mask = TVIF_CHILDREN;
  info.item.hItem = picker.ItemOf(path);
  info.item.cChildren = I_CHILDRENCALLBACK;
  if (info.item.hItem == nullptr) return -1;
  SendMessageW(picker.GetHWND(), WM_NOTIFY, CDlgSafeBoxDir::kTree, reinterpret_cast<LPARAM>(&info));
  return info.item.cChildren;
}

class SafeBoxFilePageTest : public SafeBoxWindowTest {
 protected:
  TempFolder temp;  // the local files of a case

  void SetUp() override {
    SafeBoxWindowTest::SetUp();
    OpenToFiles();
  }
  // The engine ends the transfer of that path (from its callback thread).
  void End(const std::wstring& remotePath, int errorCode = 0) {
    skydesk::SafeBoxTransferEvent event;
    event.remotePath = remotePath;
    event.done = 1;
    event.percent = 100;
    event.errorCode = errorCode;
    std::thread([&] { manager.OnTransferEvent(event); }).join();
  }
  // Makes a folder through the new-folder dialog, typing the name.
  void NewFolder(const std::wstring& name) {
    host.onDialog = [&](CComSkinDialog& dialog) {
      dialog.SetControlText(CDlgCreateDir::kName, name.c_str());
      dlgtest::Click(dialog, CDlgCreateDir::kOk);
    };
    Command(skydesk::VIEWCMD_NEW_FOLDER);
    ASSERT_TRUE(PumpUntil([&] { return RowOf(name) >= 0 && manager.PendingCount() == 0; }));
    host.onDialog = nullptr;
  }
  // The rename edit stands on the screen.
  static bool RenameEditShown() {
    const HWND edit = GetInPlaceEdit()->GetSafeHwnd();
    return edit != nullptr && IsWindow(edit) && IsWindowVisible(edit);
  }
  // With the rows on the screen, the user selects the row and presses F2: the rename edit
  // opens over it with the focus.
  void PressF2On(const std::wstring& name) {
    RECT shown{};
    GetClientRect(Files().List().GetSafeHwnd(), &shown);
    Files().List().Layout(0, -1);
    Files().List().Draw(shown);
    Select({name});
    SetFocus(Files().List().GetSafeHwnd());
    dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_F2);
    ASSERT_TRUE(PumpUntil([&] { return RenameEditShown() && GetFocus() == GetInPlaceEdit()->GetSafeHwnd(); }));
  }
  // The box opened again through the password page when an earlier case locked it;
  // `listed` tells when its rows are back.
  void OpenAgainIfLocked(const std::function<bool()>& listed) {
    if (window->Page() == skydesk::SAFEBOX_PAGE_FILES) return;
    Enter(L"密码pw");
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
    ASSERT_TRUE(PumpUntil(listed));
  }
  // The person at the next message box on the screen (host.realMessages): with `lock` the
  // client locks first and the box should leave by itself (`left`); otherwise, or when it
  // stays, Enter answers its first button (`clicked`).
  struct AtTheQuestion {
    bool left = false, clicked = false;
  };
  void AnswerTheQuestion(bool lock, AtTheQuestion& person) {
    host.onMessageShown = [this, lock, &person](HWND box) {
      if (lock) {
        PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks
        person.left = PumpUntil([&] { return !IsWindow(box); }, std::chrono::seconds(3));
        if (person.left) return;
      }
      PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
      person.clicked = true;
    };
  }
  // A file of the user's own space outside the box, /outside/<name> (known to the service).
  void PutInUsersSpace(const std::string& name) {
    ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s2", .name = "s", .creator = kMe}));
    ASSERT_EQ(standIn.client->Call("File.createDir", {{"fname", "/outside/"}}).Attr("errno"), "0");
    ASSERT_TRUE(standIn.server.PutGroupFile("s2", "/" + name, kMe, "into the box"));
    ASSERT_TRUE(standIn.client->StoreKnownContent("/outside/" + name, "into the box"));
  }
  // a.txt and b.txt in the root, both selected.
  void TwoItemsSelected() {
    PutInSafeBox("a.txt");
    PutInSafeBox("b.txt", "other");
    ASSERT_TRUE(PumpUntil([&] {
      return Rows() == std::vector<std::wstring>{L"a.txt", L"b.txt"} && manager.PendingCount() == 0 &&
             !Files().RelistPending();
    }));
    Select({L"a.txt", L"b.txt"});
  }
  // While the box or picker showing a text that begins with `shown` stands, c.txt is moved into
  // the root and the page lists it again (emptied first, the selection gone).
  void ThirdItemArrivesWhileShown(const std::wstring& shown) {
    host.whileShown = [this, shown](const std::wstring& text) {
      if (text.rfind(shown, 0) != 0) return;
      PutInSafeBox("c.txt", "third");
      ASSERT_TRUE(PumpUntil([&] {
        return Rows() == std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"} && manager.PendingCount() == 0 &&
               !Files().RelistPending();
      }));
    };
  }
  // A double click on the row, as the list reports it.
  void OpenRow(const std::wstring& name) {
    AtRow(name, [&](int row) { return SendMessageW(Files().GetHWND(), WM_LIST_ITEM_OPEN, 2, row); });
  }
  Gdiplus::Image* CellImage(const std::wstring& name) {
    return AtRow(name, [&](int row) { return Files().List().GetCellImage(row, 0); });
  }
  // The list's right-click, as the list reports it.
  void RightClickList() {
    SendMessageW(Files().GetHWND(), WM_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(Files().List().GetSafeHwnd()), 0);
  }
  // The user's right-click on the row through the window; the messages it brings run as the
  // program's loop runs them, each offered to `preTranslate` first.
  void RightClickRow(const std::wstring& name, const std::function<bool(MSG&)>& preTranslate = [](MSG&) { return false; }) {
    RECT row{};
    ASSERT_TRUE(AtRow(name, [&](int at) { return Files().List().GetItemRect(at, &row) != FALSE; }));
    MapWindowPoints(Files().List().GetSafeHwnd(), Hwnd(), reinterpret_cast<POINT*>(&row), 2);
    dlgtest::ClickThroughLoop(Hwnd(), QPoint(row.left + 20, (row.top + row.bottom) / 2), Qt::RightButton, preTranslate);
  }
  // The point of the row's name on the window, with the rows drawn as on the screen; false
  // when the row is not there.
  bool RowNameAt(const std::wstring& name, QPoint& at) {
    CFileListCtrlEx& list = Files().List();
    RECT shown{};
    GetClientRect(list.GetSafeHwnd(), &shown);
    list.Layout(0, -1);
    list.Draw(shown);
    return AtRow(name, [&](int row) {
      RowInfo* item = row >= 0 ? list.GetItem(row) : nullptr;
      if (item == nullptr || item->cells.empty()) return false;
      const RECT text = item->cells[0]->textRect;
      POINT p{text.left + 3, (text.top + text.bottom) / 2};
      MapWindowPoints(list.GetSafeHwnd(), Hwnd(), &p, 1);
      at = QPoint(p.x, p.y);
      return true;
    });
  }
  std::wstring KeyOf(const std::wstring& name) { return manager.RemoteToLocalPath(L"/" + name); }
  std::wstring OpenButtonText() {
    return Files().GetControl(CSafeBoxChildOfFileDlg::kOpen)->GetText().GetData();
  }
  // The service holds its answer to the next request of `method` until LetAnswerGo, so that a
  // command sent stays waiting (PendingCount) however late the case looks.
  void HoldAnswer(const std::string& method) {
    ASSERT_TRUE(standIn.server.HoldAt(method, {.atAnswer = true}));
  }
  // A request of `method` waits at the service for its answer.
  bool AnswerHeld(const std::string& method) {
    return PumpUntil([&] { return standIn.server.WaitHeld(method, 0); });
  }
  // No request of `method` has come to its held answer.
  bool NoneHeld(const std::string& method) { return !standIn.server.WaitHeld(method, 0); }
  // The held answer goes out (a hold no request came to is dropped).
  void LetAnswerGo(const std::string& method) { ASSERT_TRUE(standIn.server.ReleaseHold(method)); }
  // The user right-clicks the row, picks "移动" with its key in the menu on the screen and
  // chooses the folder /b in the picker (`beforeOk` runs just before its OK).
  void MoveIntoB(const std::wstring& row, const std::function<void()>& beforeOk = [] {}) {
    host.onDialog = [&](CComSkinDialog& dialog) {
      auto& picker = dynamic_cast<CDlgSafeBoxDir&>(dialog);
      ASSERT_TRUE(PumpUntil([&] { return picker.ItemOf(L"/b") != nullptr; }));
      ASSERT_TRUE(picker.SelectPath(L"/b"));
      beforeOk();
      dlgtest::Click(dialog, CDlgSafeBoxDir::kOk);
    };
    host.realMenu = true;
    dlgtest::MenuKeyPresser user;
    user.Press(Qt::Key_M);
    Select({row});
    ASSERT_NO_FATAL_FAILURE(RightClickRow(row));
    host.onDialog = nullptr;
    host.realMenu = false;
  }
  // With the answer to `method` held at the service, the box is locked with its button and
  // opened again with the password (`reopened` tells when its listing is in); then the answer
  // goes out, and what it posted runs: it tells nothing and the box stays open.
  void LockAndOpenAgainBeforeTheAnswer(const char* method, const std::function<bool()>& reopened) {
    ASSERT_TRUE(AnswerHeld(method)) << "the command was not sent";
    dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    Enter(L"密码pw");
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
    ASSERT_TRUE(PumpUntil(reopened));
    host.messages.clear();
    ASSERT_NO_FATAL_FAILURE(LetAnswerGo(method));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the late answer posted has run
    for (const auto& m : host.messages) ADD_FAILURE() << "told: " << win::WideToUtf8(m.text);
    EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
    EXPECT_FALSE(manager.IsLocked());
  }
  // The move dialog's end state, as it stands when the script sees it; then closed with "确定".
  std::wstring RunMoveDialogToEnd(CComSkinDialog& dialog, const std::string& picture) {
    auto& move = dynamic_cast<CDumpFileOperate&>(dialog);
    EXPECT_TRUE(PumpUntil([&] { return move.IsEnded(); }));
    Picture(dialog.GetHWND(), picture);
    const std::wstring text = move.StatusText();
    EXPECT_EQ(std::wstring(dialog.GetControl(CDumpFileOperate::kClose)->GetText().GetData()), L"确定");
    dlgtest::Click(dialog, CDumpFileOperate::kClose);
    return text;
  }
};

TEST_F(SafeBoxFilePageTest, NewFolderRenameAndRefusedNames) {
  NewFolder(L"docs");
  PutInSafeBox("a.txt");
  PutInSafeBox("b.txt", "other");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"a.txt", L"b.txt", L"docs"}; }));
  EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_ROWS);
  Picture(Hwnd(), "04_file_page");

  // A name in use (ignoring case) is refused; a bare extension too; spaces and dots at the end go.
  const struct {
    const wchar_t* typed;
    const wchar_t* message;
  } refused[] = {{L"B.TXT", L"重命名失败，文件名已经存在。"}, {L".txt", L"重命名失败，必须输入文件名。"},
                 {L"  ", L"重命名失败，必须输入文件名。"}};
  for (const auto& r : refused) {
    host.messages.clear();
    EXPECT_EQ(AtRow(L"a.txt", [&](int row) { return Files().OnRenameCommitted(row, r.typed); }), 1);
    ASSERT_EQ(host.messages.size(), 1u) << win::WideToUtf8(r.typed);
    EXPECT_EQ(host.messages[0].text, r.message);
    EXPECT_EQ(manager.PendingCount(), 0u);
  }
  // The list's message carries the number of the rename it handed out: made-up numbers and
  // the address of a real rename of this process rename nothing; the list's own one does.
  const ItemRenameInfo real{RowOf(L"a.txt"), 0, CString(L"  notes.txt.. "), CString(L"a.txt")};
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)})
    EXPECT_EQ(SendMessageW(Files().GetHWND(), WM_LIST_RENAME_DONE, forged, 0), 1);
  EXPECT_EQ(manager.PendingCount(), 0u);
  EXPECT_GE(RowOf(L"a.txt"), 0);
  AtRow(L"a.txt", [&](int row) {
    ItemRenameInfo own = real;
    own.row = row;
    return SendMessageW(Files().GetHWND(), WM_LIST_RENAME_DONE, HandedListRename(own).Number(), 0);
  });
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"notes.txt") >= 0 && manager.PendingCount() == 0; }));
  EXPECT_LT(RowOf(L"a.txt"), 0);
  // A change of letter case only is the item itself: it is sent.
  AtRow(L"notes.txt", [&](int row) { return Files().OnRenameCommitted(row, L"Notes.txt"); });
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"Notes.txt") >= 0 && manager.PendingCount() == 0; }));
  skydesk::CloudFileInfo info;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/Notes.txt", info));
  EXPECT_EQ(info.name, L"Notes.txt");
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Notes.txt", L"b.txt", L"docs"}));

  // A name another client took since the folder was listed here (after the moves' late
  // listing, which also empties the selection): the service refuses the rename, the row
  // keeps its name and the user is told why. The user presses F2 on the row, types the name
  // over the one chosen and presses Enter.
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && !Files().RelistPending(); }));
  ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", win::WideToUtf8(manager.GetSafeKey())}, {"fname", "/taken.txt"}})
                .Attr("errno"),
            "0");
  host.messages.clear();
  ASSERT_NO_FATAL_FAILURE(PressF2On(L"b.txt"));
  dlgtest::TypeThroughLoop(Hwnd(), L"taken");
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(host.messages[0].text, L"重命名失败，文件名已经存在。");
  EXPECT_GE(RowOf(L"b.txt"), 0);
}

// At the default size each column's title is drawn where its cells' texts are: the right-
// aligned time, type and size titles end where their cells' texts end (they started at the
// column's left, 50 to 110 pixels from their data).
TEST_F(SafeBoxFilePageTest, ColumnTitlesLineUpWithTheirCells) {
  NewFolder(L"docs");
  PutInSafeBox("a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"a.txt", L"docs"}; }));
  CFileListCtrlEx& list = Files().List();
  RedrawWindow(list.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  const QImage picture = win::SurfaceOf(Hwnd()).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(picture.isNull());
  RECT listRect{0, 0, 0, 0};
  GetClientRect(list.GetSafeHwnd(), &listRect);
  MapWindowPoints(list.GetSafeHwnd(), Hwnd(), reinterpret_cast<POINT*>(&listRect), 2);
  // Both rows: a file's type text is cut with an ellipsis, the folder's is whole.
  RECT row{0, 0, 0, 0}, other{0, 0, 0, 0};
  AtRow(L"a.txt", [&](int r) { list.GetItemRect(r, &row); });
  AtRow(L"docs", [&](int r) { list.GetItemRect(r, &other); });
  UnionRect(&row, &row, &other);
  OffsetRect(&row, listRect.left, listRect.top);
  ASSERT_GT(row.top, listRect.top);
  // The right edge of the dark text pixels of a band between two x positions.
  auto inkRight = [&](int left, int right, int top, int bottom) {
    int found = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y)
      for (int x = left; x < std::min(right, picture.width()); ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() < 140 && c.green() < 140 && c.blue() < 140) found = std::max(found, x + 1);
      }
    return found;
  };
  int x = listRect.left + 15 + list.GetColumnWidth(0);  // the item area's left margin, then the name
  for (int column = 1; column < 4; ++column) {
    const int width = list.GetColumnWidth(column);
    const int header = inkRight(x + 1, x + width - 4, listRect.top, row.top - 4);
    const int data = inkRight(x + 1, x + width - 4, row.top, row.bottom);
    ASSERT_GT(header, 0) << column;
    ASSERT_GT(data, 0) << column;
    EXPECT_LE(std::abs(header - data), 3) << "column " << column << ": title ends at " << header << ", cells at " << data;
    x += width;
  }
}

TEST_F(SafeBoxFilePageTest, OpeningAFolderAndComingBackUpSelectsIt) {
  NewFolder(L"docs");
  NewFolder(L"more");
  Select({L"docs"});
  OpenRow(L"docs");  // a double click
  ASSERT_TRUE(ListedInto(L"/docs"));
  EXPECT_TRUE(Rows().empty());
  auto* path = dynamic_cast<CUIFilePathCtrl*>(Files().GetControl(CSafeBoxChildOfFileDlg::kPathBar));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::wstring(path->GetText().GetData()), L"我的文件保险箱\\docs");
  EXPECT_FALSE(path->IsShowLastArrow()) << "docs holds no folder: no sub-folder marker";
  EXPECT_TRUE(Files().GetControl(CSafeBoxChildOfFileDlg::kBack)->IsEnabled());
  // Up through the path bar: the folder just left is selected again.
  path->Navigate(L"我的文件保险箱", false);
  TNotifyUI navigated;
  navigated.Type = NotifyPathNavigate;
  navigated.pSender = path;
  Files().Notify(navigated);
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(PumpUntil([&] { return Files().GetSelectedKeys().size() == 1; }));
  EXPECT_EQ(Files().GetSelectedKeys()[0], manager.RemoteToLocalPath(L"/docs"));
  EXPECT_TRUE(path->IsShowLastArrow()) << "the root holds folders: its segment offers them";
  // The same folder again lists nothing.
  Files().Notify(navigated);
  EXPECT_EQ(manager.PendingCount(), 0u);

  // Backspace goes back when the list has the focus; with the focus elsewhere it is not taken.
  OpenRow(L"docs");
  ASSERT_TRUE(ListedInto(L"/docs"));
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = VK_BACK;
  SetFocus(nullptr);
  EXPECT_FALSE(window->PreTranslateMessage(&key));
  EXPECT_EQ(Files().CurrentFolder(), L"/docs");
  SetFocus(Files().List().GetSafeHwnd());
  key.hwnd = Files().List().GetSafeHwnd();
  EXPECT_TRUE(window->PreTranslateMessage(&key));
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(PumpUntil([&] { return Files().GetSelectedKeys().size() == 1; }));
  EXPECT_EQ(Files().GetSelectedKeys()[0], manager.RemoteToLocalPath(L"/docs"));
}

// A double click opens the folder clicked even when the rows changed before the page took the
// list's message: a folder made sorts ahead of it, the order is turned round, or it was deleted
// (then nothing opens, not the folder that took its place).
TEST_F(SafeBoxFilePageTest, ADoubleClickOpensTheFolderClickedThoughTheRowsChangedBeforeItsMessageCame) {
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) ASSERT_NO_FATAL_FAILURE(NewFolder(name));
  CFileListCtrlEx& list = Files().List();
  // expected: the folder shown then
  const dlgtest::ChangeCase<std::wstring> cases[] = {
      {"a folder made sorts ahead",
       [&] {
         NewFolder(L"b0");
         list.RequestRedraw(true, true, -1);  // the list's next pass sorts the new row in
         ASSERT_TRUE(PumpUntil([&] { return RowOf(L"b0") == 2 && RowOf(L"c") == 3; }));
       },
       L"/c"},
      {"the order turned round",
       [&] {
         list.SetSortColumn(list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending() == 0, 0);
         ASSERT_TRUE(PumpUntil([&] { return RowOf(L"d") == 0; }));
       },
       L"/c"},
      {"the folder deleted",
       [&] {
         Select({L"c"});
         host.answers = {IDYES};
         Command(skydesk::VIEWCMD_DELETE);
         ASSERT_TRUE(PumpUntil([&] { return RowOf(L"c") < 0 && manager.PendingCount() == 0; }));
       },
       L"/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    if (Files().CurrentFolder() != L"/") {
      Files().NavigateTo(L"/", false, false, false);
      ASSERT_TRUE(ListedInto(L"/"));
    }
    RECT rect{};
    ASSERT_TRUE(PumpUntil([&] { return AtRow(L"c", [&](int row) { return list.GetItemRect(row, &rect) && rect.bottom > rect.top; }); }));
    MSG open{};
    ASSERT_TRUE(dlgtest::DoubleClickAndTakePosted(list.GetSafeHwnd(), rect, WM_LIST_ITEM_OPEN, &open));
    ASSERT_NO_FATAL_FAILURE(c.apply());
    DispatchMessageW(&open);
    ASSERT_TRUE(ListedInto(c.expected));
  }
}

// A column header clicked in a folder is that folder's order from then on; the page's own
// sorting when it fills the list stores nothing.
TEST_F(SafeBoxFilePageTest, AHeaderClickIsRememberedForTheFolder) {
  NewFolder(L"docs");
  CFileListCtrlEx& list = Files().List();
  auto order = [&] { return std::make_pair(list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending()); };
  ASSERT_EQ(order(), std::make_pair(0, 0));
  EXPECT_NE(list.GetSkinImage(kSlotHeaderArrow).pImage, nullptr) << "the header shows the order";
  list.SetSortColumn(3, true, 1);  // what the list does for a click on the size header
  PumpOnce();
  // Into docs (its own order: the name) and back up: the root sorts by size, descending.
  OpenRow(L"docs");
  ASSERT_TRUE(ListedInto(L"/docs"));
  EXPECT_EQ(order(), std::make_pair(0, 0));
  list.SetSortColumn(1, false, 0);  // sorted without a click: not docs' order
  PumpOnce();
  Command(skydesk::VIEWCMD_REFRESH);
  ASSERT_TRUE(ListedInto(L"/docs"));
  EXPECT_EQ(order(), std::make_pair(0, 0));
  Files().NavigateTo(L"/", false, false, false);
  ASSERT_TRUE(ListedInto(L"/"));
  EXPECT_EQ(order(), std::make_pair(3, 1));
}

TEST_F(SafeBoxFilePageTest, MovesWithinThroughThePickerWhichHidesTheMovedFolders) {
  NewFolder(L"a");
  NewFolder(L"b");
  PutInSafeBox("f.txt");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"f.txt") >= 0 && manager.PendingCount() == 0; }));
  // Folder "a" has a folder of its own.
  ASSERT_TRUE(manager.CreateDir(L"/a/inner"));
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));

  Select({L"a", L"f.txt"});
  bool sourceRefused = false;
  host.onDialog = [&](CComSkinDialog& dialog) {
    auto& picker = dynamic_cast<CDlgSafeBoxDir&>(dialog);
    // The root's sub-folders come and it expands by itself; the tree asks for the child
    // counts of the folders below it as it draws them.
    ASSERT_TRUE(PumpUntil([&] {
      RedrawWindow(picker.TreeWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return picker.HasChildren(L"/") == 1 && picker.ItemOf(L"/b") != nullptr && picker.HasChildren(L"/b") == 0;
    }));
    EXPECT_EQ(TreeView_GetItemState(picker.TreeWindow(), picker.RootItem(), TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(ChildCountTold(picker, L"/b"), 0) << "no button";
    // The moved folder and what lies below it are not offered; the root always is.
    EXPECT_EQ(picker.ItemOf(L"/a"), nullptr);
    EXPECT_NE(picker.RootItem(), nullptr);
    Picture(dialog.GetHWND(), "05_folder_picker");
    // The folder the items come from is refused and the picker stays.
    picker.SelectPath(L"/");
    host.messages.clear();
    dlgtest::Click(dialog, CDlgSafeBoxDir::kOk);
    sourceRefused = host.messages.size() == 1 && host.messages[0].text == L"位置没有改变，请重新选择！";
    EXPECT_TRUE(IsWindow(dialog.GetHWND()));
    ASSERT_TRUE(picker.SelectPath(L"/b"));
    dlgtest::Click(dialog, CDlgSafeBoxDir::kOk);
  };
  host.messages.clear();
  Command(skydesk::VIEWCMD_MOVE);
  EXPECT_EQ(host.dialogsRun, 2 + 1);  // two new folders, then the picker
  EXPECT_TRUE(sourceRefused);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && host.messages.back().text == L"移动成功"; }));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"b"} && manager.PendingCount() == 0; }));
  std::vector<skydesk::CloudFileInfo> inB;
  ASSERT_TRUE(manager.ListFolder(L"/b", true));
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && manager.GetCachedChildren(L"/b", inB) && inB.size() == 2; }));
}

// The picker on its own: each folder is asked about once, its children are inserted once
// however often it opens, a folder whose only sub-folders are moved has no button, and
// only a folder other than the source ends it.
TEST_F(SafeBoxFilePageTest, ThePickerAsksEachFolderOnceAndOffersNothingBeingMoved) {
  NewFolder(L"a");
  NewFolder(L"b");
  for (const wchar_t* folder : {L"/a/inner", L"/b/moved"}) {
    ASSERT_TRUE(manager.CreateDir(folder));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  }
  CDlgSafeBoxDir picker(nullptr, manager, &host);
  ASSERT_EQ(picker.Init(L"/a", {L"/b/moved"}, 1), 1);
  ASSERT_NE(picker.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
  ShowWindow(picker.GetHWND(), SW_SHOWNOACTIVATE);
  const HWND tree = picker.TreeWindow();
  // Every item shows the client's folder icon, in the file lists' font.
  HIMAGELIST images = TreeView_GetImageList(tree, TVSIL_NORMAL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 1);
  LOGFONTW font{};
  ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(tree, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(GetDefaultFontFace().GetData()));
  ASSERT_TRUE(PumpUntil([&] {
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return picker.HasChildren(L"/a") == 1 && picker.HasChildren(L"/b") == 0;
  })) << picker.HasChildren(L"/a") << " " << picker.HasChildren(L"/b");
  EXPECT_EQ(ChildCountTold(picker, L"/a"), 1);
  EXPECT_EQ(ChildCountTold(picker, L"/b"), 0) << "its only folder is being moved";
  EXPECT_FALSE(TreeView_Expand(tree, picker.ItemOf(L"/b"), TVE_EXPAND));
  auto children = [&](const std::wstring& path) {
    int count = 0;
    for (HTREEITEM i = TreeView_GetChild(tree, picker.ItemOf(path)); i != nullptr; i = TreeView_GetNextSibling(tree, i))
      ++count;
    return count;
  };
  picker.ExpandPath(L"/a");
  EXPECT_EQ(children(L"/a"), 1);
  ASSERT_NE(picker.ItemOf(L"/a/inner"), nullptr);
  TreeView_Expand(tree, picker.ItemOf(L"/a"), TVE_COLLAPSE);
  picker.ExpandPath(L"/a");
  EXPECT_EQ(children(L"/a"), 1) << "inserted once";
  EXPECT_EQ(picker.ItemOf(L"/b/moved"), nullptr);
  // No answer is asked for twice: nothing more goes out as the tree draws again.
  RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && picker.HasChildren(L"/a/inner") == 0; }));
  RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(manager.PendingCount(), 0u);

  // The source is refused; its parent ends the picker.
  ASSERT_TRUE(picker.SelectPath(L"/a"));
  host.messages.clear();
  dlgtest::Click(picker, CDlgSafeBoxDir::kOk);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"位置没有改变，请重新选择！");
  EXPECT_TRUE(IsWindow(picker.GetHWND()));
  ASSERT_TRUE(picker.SelectPath(L"/"));
  dlgtest::Click(picker, CDlgSafeBoxDir::kOk);
  EXPECT_EQ(picker.GetSelectedPath(), L"/");
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(picker.GetHWND()); }));
  EXPECT_EQ(picker.GetResult(), IDOK);
}

TEST_F(SafeBoxFilePageTest, MovesInAndOutWithTheDialogsOutcome) {
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s2", .name = "s", .creator = kMe}));
  ASSERT_TRUE(standIn.server.PutGroupFile("s2", "/in.txt", kMe, "into the box"));
  ASSERT_EQ(standIn.client->Call("File.createDir", {{"fname", "/outside/"}}).Attr("errno"), "0");
  ASSERT_TRUE(standIn.client->StoreKnownContent("/outside/in.txt", "into the box"));

  // A chosen file still waiting for its upload is refused without a question.
  host.moveInChoice = {L"/mirror/outside/busy.txt", L"/mirror/outside/in.txt"};
  Command(skydesk::VIEWCMD_MOVE_IN);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"检测到有文件正在传输，请耐心等待！");
  EXPECT_EQ(host.dialogsRun, 0);

  // Numbers the page did not hand itself, made up or the address of a real move of this
  // process, move nothing in or out.
  host.messages.clear();
  const skydesk::SafeBoxMoveIn realIn{L"/", {L"/mirror/outside/in.txt"}};
  const skydesk::SafeBoxMoveOut realOut{L"/mirror/outside", {L"/in.txt"}};
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&realIn)})
    SendMessageW(Files().GetHWND(), skydesk::WM_SAFEBOX_MOVE_IN, 0, forged);
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&realOut)})
    SendMessageW(Files().GetHWND(), skydesk::WM_SAFEBOX_MOVE_OUT, 0, forged);
  EXPECT_EQ(host.dialogsRun, 0);
  EXPECT_EQ(manager.PendingCount(), 0u);

  // Asked, then moved by the service while the dialog stands.
  host.moveInChoice = {L"/mirror/outside/in.txt"};
  std::wstring outcome;
  host.onDialog = [&](CComSkinDialog& dialog) {
    EXPECT_EQ(std::wstring(dialog.GetControl(CDumpFileOperate::kStatus)->GetText().GetData()), L"正在移动到文件保险箱...");
    outcome = RunMoveDialogToEnd(dialog, "06_moved_in");
  };
  Command(skydesk::VIEWCMD_MOVE_IN);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1; }));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"确认移动这1项到文件保险箱吗？");
  EXPECT_EQ(outcome, L"移动已完成");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"in.txt"} && manager.PendingCount() == 0; }));

  // Out again into the chosen folder of the user's space; the tip asks for patience.
  Select({L"in.txt"});
  host.moveOutChoice = {L"/mirror/outside"};
  host.onDialog = [&](CComSkinDialog& dialog) {
    EXPECT_FALSE(dialog.GetControl(CDumpFileOperate::kView)->IsEnabled());
    outcome = RunMoveDialogToEnd(dialog, "07_moved_out");
  };
  Command(skydesk::VIEWCMD_MOVE_OUT);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 2; }));
  EXPECT_EQ(host.pickerTitles.back(), L"请选择要转出的位置：");
  EXPECT_EQ(outcome, L"移动已完成\r\n温馨提示：如果文件较多，请耐心等待刷新");
  ASSERT_TRUE(PumpUntil([&] { return Rows().empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_EMPTY);
  EXPECT_FALSE(standIn.client->Call("File.getNodeByName", {{"name", "/outside/in.txt"}}).Attr("nid").empty());
}

// What moves out is what was selected when the user asked, though the folder was listed again
// while the picker stood (an item moved in meanwhile filled the list anew, without the selection).
TEST_F(SafeBoxFilePageTest, AMoveOutTakesTheItemsSelectedWhenAskedThoughTheListCameAgainUnderThePicker) {
  ASSERT_NO_FATAL_FAILURE(TwoItemsSelected());
  host.moveOutChoice = {L"/mirror/mine"};
  ThirdItemArrivesWhileShown(L"请选择要转出的位置：");
  std::wstring outcome;
  host.onDialog = [&](CComSkinDialog& dialog) { outcome = RunMoveDialogToEnd(dialog, "07_moved_out_after_relisting"); };
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kMoveOut);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1; }));
  host.whileShown = nullptr;
  EXPECT_EQ(outcome, L"移动已完成\r\n温馨提示：如果文件较多，请耐心等待刷新");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"c.txt"} && manager.PendingCount() == 0; }));
  for (const char* moved : {"/mine/a.txt", "/mine/b.txt"})
    EXPECT_FALSE(standIn.client->Call("File.getNodeByName", {{"name", moved}}).Attr("nid").empty()) << moved;
}

TEST_F(SafeBoxFilePageTest, AMoveAnsweredWithAnExpiredKeyWarnsAndLocks) {
  PutInSafeBox("k.txt");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"k.txt") >= 0 && manager.PendingCount() == 0; }));
  Select({L"k.txt"});
  ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
  host.moveOutChoice = {L"/mirror"};
  std::wstring outcome;
  bool warned = false;
  host.onDialog = [&](CComSkinDialog& dialog) {
    outcome = RunMoveDialogToEnd(dialog, "08_move_refused");
    warned = dynamic_cast<CDumpFileOperate&>(dialog).IsFailed();
  };
  Command(skydesk::VIEWCMD_MOVE_OUT);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1; }));
  EXPECT_TRUE(warned);
  EXPECT_EQ(outcome, L"您的保险箱认证信息已过期，\r\n请重新登录后，再尝试转入转出！");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
}

// Items deleted elsewhere (another client of the same safe box): the page's quiet relisting
// after its own change takes their rows out of the list, and the list state and the status
// text count the rows that are shown.
TEST_F(SafeBoxFilePageTest, AQuietRelistingDropsTheRowsOfItemsDeletedElsewhere) {
  PutInSafeBox("a.txt");
  PutInSafeBox("b.txt", "other");
  ASSERT_TRUE(PumpUntil([&] {
    return Rows() == std::vector<std::wstring>{L"a.txt", L"b.txt"} && manager.PendingCount() == 0 &&
           !Files().RelistPending();
  }));
  auto deleteElsewhere = [&](const std::wstring& path) {
    skydesk::CloudFileInfo info;
    ASSERT_TRUE(manager.GetCachedFileInfo(path, info)) << win::WideToUtf8(path);
    ASSERT_EQ(standIn.client
                  ->Call("SFile.recycle",
                         {{"safe_key", win::WideToUtf8(manager.GetSafeKey())}, {"nids", std::to_string(info.nid)}})
                  .Attr("errno"),
              "0");
  };
  deleteElsewhere(L"/a.txt");
  // The page's own new folder relists in place: a.txt's row goes, not only out of sight.
  NewFolder(L"docs");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"b.txt", L"docs"}; }));
  EXPECT_EQ(Files().List().GetItemCount(0), 2);
  EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_ROWS);
  ASSERT_TRUE(PumpUntil([&] { return host.status.second == L"2 个项目"; })) << win::WideToUtf8(host.status.second);

  // Everything gone elsewhere; a finished transfer batch relists in place: the empty state.
  deleteElsewhere(L"/b.txt");
  deleteElsewhere(L"/docs");
  PostMessageW(Files().GetHWND(), skydesk::WM_SAFEBOX_TRANSFERS_DONE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return Rows().empty() && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_EMPTY);
  ASSERT_TRUE(PumpUntil([&] { return host.status.second == L"0 个项目"; })) << win::WideToUtf8(host.status.second);
}

TEST_F(SafeBoxFilePageTest, DeletesAfterTheQuestion) {
  PutInSafeBox("a-file-with-a-rather-long-name.txt");
  PutInSafeBox("b.txt", "other");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2 && manager.PendingCount() == 0; }));
  Select({L"a-file-with-a-rather-long-name.txt"});
  host.answers = {IDNO};
  Command(skydesk::VIEWCMD_DELETE);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"确认要删除“a-file-with-a-rather-l...”吗？\r\n<c #ff0000>删除后，不进回收站！</c>");
  EXPECT_EQ(manager.PendingCount(), 0u);

  Select({L"a-file-with-a-rather-long-name.txt", L"b.txt"});
  host.answers = {IDYES};
  Command(skydesk::VIEWCMD_DELETE);
  EXPECT_EQ(host.messages.back().text, L"确认要删除这 2 项吗？\r\n<c #ff0000>删除后，不进回收站！</c>");
  ASSERT_TRUE(PumpUntil([&] { return Rows().empty() && manager.PendingCount() == 0; }));
}

// What the question named is deleted, though the folder was listed again while it stood (an
// item moved in meanwhile emptied the list and filled it anew, without the selection).
TEST_F(SafeBoxFilePageTest, ADeleteTakesTheItemsItsQuestionNamedThoughTheListCameAgainMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(TwoItemsSelected());
  ThirdItemArrivesWhileShown(L"确认要删除这 2 项吗？");
  host.answers = {IDYES};
  SetFocus(Files().List().GetSafeHwnd());
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Delete);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty(); }));
  host.whileShown = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"c.txt"} && manager.PendingCount() == 0; }))
      << Rows().size();
}

// The delete question on the screen names a file of the box. When the client locks while it
// stands, the question leaves the screen answered as closed and nothing is deleted; without a
// lock the person's "是" deletes the file. The service holds its answer to a delete until the
// case lets it go, so a delete sent shows as a command still waiting once the question has gone.
TEST_F(SafeBoxFilePageTest, ALockTakesTheDeleteQuestionAwayAndDeletesNothing) {
  PutInSafeBox("a.txt");
  PutInSafeBox("b.txt", "other");
  const auto listed = [&] { return Rows().size() == 2 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.realMessages = true;
  for (const bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "locked while asked" : "answered");
    ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.recycle"));
    host.messages.clear();
    host.realAnswers.clear();
    AtTheQuestion person;  // who answers "是"
    AnswerTheQuestion(lock, person);
    Select({L"a.txt"});
    SetFocus(Files().List().GetSafeHwnd());
    dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Delete);
    ASSERT_TRUE(PumpUntil([&] { return host.realAnswers.size() == 1; })) << "no question was answered";
    host.onMessageShown = nullptr;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, L"确认要删除“a.txt”吗？\r\n<c #ff0000>删除后，不进回收站！</c>");
    if (!lock) {
      EXPECT_EQ(host.realAnswers, std::vector<int>{IDYES});
      EXPECT_EQ(manager.PendingCount(), 1u);
      ASSERT_TRUE(AnswerHeld("SFile.recycle")) << "the delete did not reach the service";
      EXPECT_EQ(manager.PendingCount(), 1u);
      ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.recycle"));
      ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"b.txt"} && manager.PendingCount() == 0; }));
      continue;
    }
    EXPECT_TRUE(person.left) << "the question stayed on screen after the lock";
    EXPECT_FALSE(person.clicked);
    EXPECT_EQ(host.realAnswers, std::vector<int>{IDNO}) << "the question did not end as closed";
    EXPECT_EQ(manager.PendingCount(), 0u) << "the delete was sent after the lock";
    EXPECT_TRUE(NoneHeld("SFile.recycle")) << "the delete reached the service after the lock";
    ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.recycle"));
    EXPECT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    EXPECT_EQ(host.messages.size(), 1u) << "asked again after the lock";
  }
  host.realMessages = false;
}

// The client locks while the user types a new name over a row of the box: the rename edit
// ends as by Esc, nothing is sent, and once the box is opened again the row keeps its name
// and no edit stands over the list.
TEST_F(SafeBoxFilePageTest, ALockEndsARenameUnderWayAndRenamesNothing) {
  PutInSafeBox("b.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  ASSERT_NO_FATAL_FAILURE(PressF2On(L"b.txt"));
  dlgtest::TypeThroughLoop(Hwnd(), L"renamed");
  ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.rename"));  // a rename sent stays waiting
  host.messages.clear();
  PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(manager.PendingCount(), 0u) << "the rename was sent after the lock";
  EXPECT_TRUE(NoneHeld("SFile.rename")) << "the rename reached the service after the lock";
  EXPECT_TRUE(host.messages.empty());
  ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.rename"));
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));

  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_FALSE(RenameEditShown()) << "the rename edit stood over the list again";
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"b.txt"});
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// The move-in question names what the box is to take. When the client locks while it stands,
// the question leaves the screen answered as closed and nothing moves in; without a lock
// the person's "确定" moves the file in through the move window.
TEST_F(SafeBoxFilePageTest, ALockTakesTheMoveInQuestionAwayAndMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(PutInUsersSpace("in.txt"));
  host.moveInChoice = {L"/mirror/outside/in.txt"};
  host.onDialog = [&](CComSkinDialog& dialog) { RunMoveDialogToEnd(dialog, "moved_in_after_the_question"); };
  host.realMessages = true;
  for (const bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "locked while asked" : "answered");
    ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked([&] { return ListedInto(L"/"); }));
    host.messages.clear();
    host.realAnswers.clear();
    const int dialogs = host.dialogsRun;
    AtTheQuestion person;  // who answers "确定"
    AnswerTheQuestion(lock, person);
    Command(skydesk::VIEWCMD_MOVE_IN);
    ASSERT_TRUE(PumpUntil([&] { return host.realAnswers.size() == 1; })) << "no question was answered";
    host.onMessageShown = nullptr;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, L"确认移动这1项到文件保险箱吗？");
    if (!lock) {
      EXPECT_EQ(host.realAnswers, std::vector<int>{IDOK});
      ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == dialogs + 1; }));
      ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"in.txt"} && manager.PendingCount() == 0; }));
      continue;
    }
    EXPECT_TRUE(person.left) << "the question stayed on screen after the lock";
    EXPECT_FALSE(person.clicked);
    EXPECT_EQ(host.realAnswers, std::vector<int>{IDCANCEL}) << "the question did not end as closed";
    EXPECT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the answer posted has run
    EXPECT_EQ(host.dialogsRun, dialogs) << "a move was started after the lock";
    EXPECT_EQ(manager.PendingCount(), 0u) << "the move was sent after the lock";
    EXPECT_EQ(host.messages.size(), 1u);
  }
  host.realMessages = false;
  host.onDialog = nullptr;
}

// The user presses the lock button as they answer the move-in question: the lock comes after
// the answer and before the move it asked for starts, and nothing goes to the box without a
// key (the service holds its answer to a move until the case lets it go, so one sent shows as
// waiting).
TEST_F(SafeBoxFilePageTest, AMoveInAnsweredAsTheBoxLocksSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(PutInUsersSpace("in.txt"));
  host.moveInChoice = {L"/mirror/outside/in.txt"};
  host.answers = {IDOK};
  host.whileShown = [&](const std::wstring& text) {
    if (text.rfind(L"确认移动", 0) == 0) dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  };
  host.onDialog = [&](CComSkinDialog& dialog) { RunMoveDialogToEnd(dialog, "moved_in_as_locked"); };
  ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.transportToSafeBoxP"));
  Command(skydesk::VIEWCMD_MOVE_IN);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the move posted by the answer has been taken
  host.whileShown = nullptr;
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"确认移动这1项到文件保险箱吗？");
  EXPECT_EQ(manager.PendingCount(), 0u) << "the move went out without a key";
  EXPECT_TRUE(NoneHeld("SFile.transportToSafeBoxP")) << "the move reached the service without a key";
  EXPECT_EQ(host.dialogsRun, 0);
  ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.transportToSafeBoxP"));
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  host.onDialog = nullptr;
}

// The client locks while the picker of a move in (the net-disk files) or of a move out (the
// target folder) stands; the user then picks: nothing is asked of the locked box, no move
// window comes and nothing is sent.
TEST_F(SafeBoxFilePageTest, ALockWhileAMovesPickerStandsMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(PutInUsersSpace("in.txt"));
  PutInSafeBox("out.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.moveInChoice = {L"/mirror/outside/in.txt"};
  host.moveOutChoice = {L"/mirror"};
  host.onDialog = [&](CComSkinDialog& dialog) { RunMoveDialogToEnd(dialog, "moved_after_the_picker"); };
  for (const auto& [what, command, title] :
       {std::tuple{"move in", skydesk::VIEWCMD_MOVE_IN, L"转入网盘文件"},
        std::tuple{"move out", skydesk::VIEWCMD_MOVE_OUT, L"请选择要转出的位置："}}) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.transportToSafeBoxP"));  // a move sent stays waiting
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.transportFromSafeBoxP"));
    host.messages.clear();
    host.answers = {IDOK};
    bool locked = false;
    host.whileShown = [&](const std::wstring& shown) {
      if (shown != title) return;
      PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks
      locked = PumpUntil([&] { return window->Page() == skydesk::SAFEBOX_PAGE_PASSWORD; });
    };
    Select({L"out.txt"});
    Command(command);
    ASSERT_TRUE(PumpUntil([&] { return locked; })) << "the box did not lock";
    host.whileShown = nullptr;
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the pick posted has run
    EXPECT_TRUE(host.messages.empty()) << "asked after the lock: " << win::WideToUtf8(host.messages[0].text);
    EXPECT_EQ(host.dialogsRun, 0);
    EXPECT_EQ(manager.PendingCount(), 0u) << "the move was sent after the lock";
    for (const char* method : {"SFile.transportToSafeBoxP", "SFile.transportFromSafeBoxP"}) {
      EXPECT_TRUE(NoneHeld(method)) << method << " reached the service after the lock";
      ASSERT_NO_FATAL_FAILURE(LetAnswerGo(method));
    }
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  }
  host.onDialog = nullptr;
}

// A right-click menu over rows of the box stands as the client locks: the lock closes it, and
// the key the user then presses picks nothing (no delete question, no move-out picker, nothing
// sent). Once opened again the box holds the row.
TEST_F(SafeBoxFilePageTest, ALockClosesARowsMenuAndAPickAfterItDoesNothing) {
  PutInSafeBox("kept.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.realMenu = true;
  host.answers = {IDYES, IDYES};
  host.moveOutChoice = {L"/mirror"};
  dlgtest::MenuKeyPresser user;
  bool locked = false, menuLeft = false;
  user.WhenShown([&] {
    PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks with the menu open
    locked = PumpUntil([&] { return window->Page() == skydesk::SAFEBOX_PAGE_PASSWORD; });
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    // The lock itself takes the menu away (the key is then pressed on none).
    menuLeft = PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, std::chrono::seconds(3));
  });
  for (const auto& [what, key] : {std::pair{"删除 (delete)", Qt::Key_D}, std::pair{"转出保险箱 (move out)", Qt::Key_F}}) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.recycle"));  // a command sent stays waiting
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.transportFromSafeBoxP"));
    host.messages.clear();
    host.pickerTitles.clear();
    host.menusShown = 0;
    locked = menuLeft = false;
    user.Press(key);
    Select({L"kept.txt"});
    ASSERT_NO_FATAL_FAILURE(RightClickRow(L"kept.txt"));
    ASSERT_TRUE(PumpUntil([&] { return locked; })) << "the box did not lock";
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what a pick posted has run
    EXPECT_EQ(host.menusShown, 1);
    EXPECT_TRUE(menuLeft) << "the menu stayed open after the lock";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open";
    EXPECT_TRUE(host.messages.empty()) << "a pick after the lock asked " << win::WideToUtf8(host.messages[0].text);
    EXPECT_TRUE(host.pickerTitles.empty()) << "a pick after the lock opened the move-out picker";
    EXPECT_EQ(manager.PendingCount(), 0u) << "a pick after the lock sent a command";
    EXPECT_EQ(host.dialogsRun, 0);
    for (const char* method : {"SFile.recycle", "SFile.transportFromSafeBoxP"}) {
      EXPECT_TRUE(NoneHeld(method)) << method << " reached the service after the lock";
      ASSERT_NO_FATAL_FAILURE(LetAnswerGo(method));
    }
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  }
  host.realMenu = false;
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(PumpUntil(listed));
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"kept.txt"});
}

// A delete picked or keyed while the box is open reaches the page through its queue; the box
// locks after the pick was posted and before it is handled (the manager's lock: an account
// switch, another window). Handled after the lock, the pick asks nothing and deletes
// nothing, whether it came from the row's menu, the Delete key or another window's post; once
// the box is opened again the same key deletes after its question.
TEST_F(SafeBoxFilePageTest, ADeletePostedBeforeALockAndHandledAfterItAsksNothingAndDeletesNothing) {
  PutInSafeBox("a.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.realMenu = true;
  dlgtest::MenuKeyPresser user;
  user.Press(Qt::Key_D);  // the menu's "删除(&D)"
  constexpr int kWatched = 50;
  ASSERT_TRUE(standIn.server.SetFault({.method = "SFile.recycle", .count = kWatched, .delayMs = 1}));
  // The program's loop, which sees the delete coming off the queue: the box locks just before.
  bool locked = false;
  const auto lockBeforeTheDelete = [&](MSG& m) {
    if (m.hwnd == Files().GetHWND() && m.message == skydesk::WM_VIEW_COMMAND && m.wParam == skydesk::VIEWCMD_DELETE &&
        !locked) {
      manager.Lock();
      locked = true;
    }
    return false;
  };
  const struct {
    const char* what;
    std::function<void()> pick;
  } picks[] = {
      {"the row's menu", [&] { ASSERT_NO_FATAL_FAILURE(RightClickRow(L"a.txt", lockBeforeTheDelete)); }},
      {"the Delete key",
       [&] {
         SetFocus(Files().List().GetSafeHwnd());
         dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Delete, {}, lockBeforeTheDelete);
       }},
      {"another window's post",
       [&] {
         ASSERT_TRUE(PostMessageW(Files().GetHWND(), skydesk::WM_VIEW_COMMAND, skydesk::VIEWCMD_DELETE, 0));
         dlgtest::RunLoopMessages(lockBeforeTheDelete);
       }},
      // Posted between two locks (an account switch just after the client's lock): it comes
      // after the first lock's notice and before the second's.
      {"a post between two locks",
       [&] {
         manager.Lock();
         ASSERT_TRUE(PostMessageW(Files().GetHWND(), skydesk::WM_VIEW_COMMAND, skydesk::VIEWCMD_DELETE, 0));
         manager.Lock();
         locked = true;
         dlgtest::RunLoopMessages({});
       }},
  };
  for (const auto& p : picks) {
    SCOPED_TRACE(p.what);
    if (manager.IsLocked()) {
      ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
      ASSERT_TRUE(PumpUntil([&] { return !manager.IsLocked() && manager.PendingCount() == 0; }));
    }
    host.messages.clear();
    host.answers = {IDYES};
    locked = false;
    Select({L"a.txt"});
    p.pick();
    ASSERT_TRUE(locked) << "no delete came off the queue";
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the lock and the pick posted has run
    EXPECT_TRUE(host.messages.empty()) << "asked " << win::WideToUtf8(host.messages[0].text);
    EXPECT_EQ(manager.PendingCount(), 0u);
  }
  EXPECT_EQ(RequestsCounted(standIn.server, "SFile.recycle", kWatched), 0);

  // Open again: the page acts on what comes after the lock.
  ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
  ASSERT_TRUE(PumpUntil([&] { return !manager.IsLocked() && manager.PendingCount() == 0; }));
  host.messages.clear();
  host.answers = {IDYES};
  Select({L"a.txt"});
  SetFocus(Files().List().GetSafeHwnd());
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Delete);
  ASSERT_TRUE(PumpUntil([&] { return Rows().empty() && manager.PendingCount() == 0; }));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, L"确认要删除“a.txt”吗？\r\n<c #ff0000>删除后，不进回收站！</c>");
  EXPECT_EQ(RequestsCounted(standIn.server, "SFile.recycle", kWatched), 1);
  ASSERT_TRUE(standIn.server.ClearFaults());
  host.realMenu = false;

  // A lock asked for before the manager's lock (the engine's notice of an ended key) still
  // locks: the password page comes.
  window->RequestLock();
  manager.Lock();
  EXPECT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
}

// The client locks the box and the user enters the password again; while the service checks
// it, a lock comes: asked of the hidden file page (the engine's notice that the old key
// ended), the box is already locked and nothing more locks, so the answer opens the box; made
// by the manager (an account switch), the answer brings no key and the password page stays,
// with no file page over the locked box.
TEST_F(SafeBoxFilePageTest, ALockWhileThePasswordIsCheckedOpensTheFilePageOnlyOverAnOpenBox) {
  PutInSafeBox("a.txt");
  ASSERT_TRUE(ListedInto(L"/"));
  const struct {
    const char* what;
    std::function<void()> lock;
    bool opens;
  } locks[] = {
      {"the page's lock", [&] { window->RequestLock(); }, true},
      {"the manager's lock", [&] { manager.Lock(); }, false},
  };
  for (const auto& l : locks) {
    SCOPED_TRACE(l.what);
    if (window->Page() == skydesk::SAFEBOX_PAGE_FILES) {
      dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
      ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    }
    // The answer waits at the service until the lock has been asked for and has run.
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("Authority.checkPass"));
    Enter(L"密码pw");
    ASSERT_TRUE(AnswerHeld("Authority.checkPass")) << "the password was not sent";
    ASSERT_EQ(manager.PendingCount(), 1u);
    l.lock();
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the lock posted has run
    ASSERT_NO_FATAL_FAILURE(LetAnswerGo("Authority.checkPass"));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the answer posted has run
    EXPECT_EQ(manager.IsLocked(), !l.opens);
    EXPECT_EQ(window->Page(), l.opens ? skydesk::SAFEBOX_PAGE_FILES : skydesk::SAFEBOX_PAGE_PASSWORD);
    if (l.opens) {
      EXPECT_TRUE(ListedInto(L"/"));
    }
  }
  // Entered again, the box opens.
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  EXPECT_FALSE(manager.IsLocked());
  EXPECT_TRUE(ListedInto(L"/"));
}

// A slow second click on a row's name waits a second before it opens the rename edit; the box
// locks within that second, by the client's lock (the password page comes) or by its manager
// at an account switch (the file page stays shown, its list keeping the focus): no edit
// opens, then or once the box is opened again.
TEST_F(SafeBoxFilePageTest, ALockDropsASlowClickRenameThatWasWaiting) {
  PutInSafeBox("b.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  for (const bool byTheClient : {true, false}) {
    SCOPED_TRACE(byTheClient ? "the client's lock" : "the manager's lock");
    if (window->Page() != skydesk::SAFEBOX_PAGE_FILES) {
      ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
      ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
      EXPECT_FALSE(RenameEditShown()) << "the rename edit stood over the list again";
    }
    win::ManualClock clock(GetTickCount64());
    RECT shown{};
    GetClientRect(Files().List().GetSafeHwnd(), &shown);
    Files().List().Layout(0, -1);
    Files().List().Draw(shown);
    QPoint name;
    ASSERT_TRUE(AtRow(L"b.txt", [&](int at) {
      RowInfo* item = at >= 0 ? Files().List().GetItem(at) : nullptr;
      if (item == nullptr || item->cells.empty()) return false;
      const RECT text = item->cells[0]->textRect;
      POINT p{text.left + 3, (text.top + text.bottom) / 2};
      MapWindowPoints(Files().List().GetSafeHwnd(), Hwnd(), &p, 1);
      name = QPoint(p.x, p.y);
      return true;
    }));
    Select({});
    for (int click = 0; click < 2; ++click) {  // the first selects the row, the second is slow
      dlgtest::ClickThroughLoop(Hwnd(), name, Qt::LeftButton, [](MSG&) { return false; });
      clock.Advance(700);  // longer than a double click
    }
    ASSERT_TRUE(Files().List().IsRenamePending());
    if (byTheClient) {
      PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);
      ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    } else {
      manager.Lock();  // heard by every window of the box's manager
    }
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    EXPECT_FALSE(Files().List().IsRenamePending());
    clock.Advance(1000);  // the rest of the second
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    CInPlaceEdit* edit = GetInPlaceEdit();
    const bool editOverList = edit->GetSafeHwnd() != nullptr && IsWindow(edit->GetSafeHwnd()) &&
                              edit->GetParentHwnd() == Files().List().GetSafeHwnd() && edit->GetEditItem() >= 0;
    EXPECT_FALSE(editOverList) << "a rename edit opened over the locked box's list";
  }
  EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(SafeBoxFilePageTest, UploadsByTheDialogAndDownloadsSevenFilesFiveAtATime) {
  // Upload: the chosen files go to the engine's safe-box queue with the key.
  const auto dir = temp.Path("upload");
  std::filesystem::create_directories(dir);
  for (const char* name : {"u1.txt", "u2.txt"}) std::ofstream(dir / name) << name;
  host.uploadChoice = {win::Utf8ToWide((dir / "u1.txt").string()), win::Utf8ToWide((dir / "u2.txt").string())};
  Command(skydesk::VIEWCMD_UPLOAD);
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 2; }));
  for (const auto& t : binding.Transfers()) EXPECT_EQ(t.key, manager.GetSafeKey());
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/u1.txt");
  // Nothing chosen: nothing goes.
  host.uploadChoice.clear();
  Command(skydesk::VIEWCMD_UPLOAD);
  EXPECT_EQ(binding.Transfers().size(), 2u);
  // The end of the batch lists the folder again: what another client made meanwhile shows.
  ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", win::WideToUtf8(manager.GetSafeKey())}, {"fname", "/made-elsewhere"}})
                .Attr("errno"),
            "0");
  End(L"/u1.txt");
  End(L"/u2.txt");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"made-elsewhere") >= 0; }));
  std::filesystem::remove_all(dir);
  binding.transfers.clear();

  // Seven files down into the chosen folder: five in the engine, the rest as they end.
  std::vector<std::wstring> names;
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "d" + std::to_string(i) + ".txt";
    PutInSafeBox(name, "file " + std::to_string(i));
    names.push_back(win::Utf8ToWide(name));
  }
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 8 && manager.PendingCount() == 0; }));
  Select(names);
  EXPECT_TRUE(Files().GetControl(CSafeBoxChildOfFileDlg::kDownload)->IsEnabled());
  EXPECT_FALSE(Files().GetControl(CSafeBoxChildOfFileDlg::kOpen)->IsEnabled());
  host.downloadChoice = L"/downloads";
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kDownload);
  // The batch is handed out at once when the walk ends: five, and the rest wait.
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 5; }));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(binding.Transfers().size(), 5u);
  for (const auto& t : binding.Transfers()) EXPECT_EQ(t.local, L"/downloads");
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() > static_cast<size_t>(i); }));
    End(binding.Transfers()[i].remotePath);  // an end starts a waiting file before it returns
  }
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(binding.Transfers().size(), 7u);
  // The folder browser opens at the folder chosen last; choosing none downloads nothing.
  host.downloadChoice.clear();
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kDownload);
  ASSERT_TRUE(PumpUntil([&] { return host.downloadStarts.size() == 2; }));
  EXPECT_NE(host.downloadStarts.front(), L"/downloads") << "the case's own settings start empty";
  EXPECT_EQ(host.downloadStarts.back(), L"/downloads");
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(binding.Transfers().size(), 7u);
}

// 下载 clicked on the tool bar, and rows dragged out into a local folder, go to the
// application's copy window (which lists folders in the waiting box first), not straight to
// the manager.
TEST_F(SafeBoxFilePageTest, TheDownloadButtonAndADragOutHandTheRowsToTheCopyWindow) {
  host.hasCopyWindow = true;
  NewFolder(L"docs");
  PutInSafeBox("a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"a.txt", L"docs"} && manager.PendingCount() == 0; }));
  Select({L"a.txt", L"docs"});
  host.downloadChoice = L"/downloads";
  RECT button = dlgtest::PosOf(Files(), CSafeBoxChildOfFileDlg::kDownload);
  MapWindowPoints(Files().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&button), 2);
  dlgtest::ClickThroughLoop(Hwnd(), QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2),
                            Qt::LeftButton, [](MSG&) { return false; });
  ASSERT_TRUE(PumpUntil([&] { return host.copiesToLocal.size() == 1; })) << "the click reached no download";
  const auto& copy = host.copiesToLocal[0];
  EXPECT_EQ(copy.target, L"/downloads");
  EXPECT_EQ(copy.sourceFolder + L"/a.txt", KeyOf(L"a.txt")) << "the folder shown, without its slash";
  std::map<std::wstring, int> folders;
  for (const FileCopyItem& item : copy.items) {
    EXPECT_EQ(item.inSafeBox, 1);
    EXPECT_EQ(item.topLevel, 1);
    folders[item.path] = item.isFolder;
  }
  EXPECT_EQ(folders, (std::map<std::wstring, int>{{KeyOf(L"a.txt"), 0}, {KeyOf(L"docs"), 1}}));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_TRUE(binding.Transfers().empty()) << "the page downloaded past the copy window";

  // The same rows dragged (or copied) out, landing in a local folder.
  auto* dnd = dynamic_cast<CFileListDragDrop*>(Files().List().GetDragDrop());
  ASSERT_NE(dnd, nullptr);
  Select({L"a.txt"});
  IDataObject* data = win::NewDataObject();
  ASSERT_TRUE(dnd->OfferSelectionOnClipboard(data));
  data->Release();
  const auto landed = temp.Path("out");
  std::filesystem::create_directories(landed);
  const std::wstring target = win::Utf8ToWide(landed.string());
  std::ofstream(landed / win::WideToUtf8(kClipboardMarkerName)).close();
  dnd->OnItemAppeared(target + L"/" + kClipboardMarkerName, L"");
  ASSERT_TRUE(PumpUntil([&] { return host.copiesToLocal.size() == 2; }));
  ASSERT_EQ(host.copiesToLocal[1].items.size(), 1u);
  EXPECT_EQ(host.copiesToLocal[1].items[0].path, KeyOf(L"a.txt"));
  EXPECT_EQ(host.copiesToLocal[1].target, target);
  EXPECT_TRUE(binding.Transfers().empty());
  EmptyClipboardFor(Hwnd());
}

// The page over a disk root in the case's folder: its cache files are written there.
class SafeBoxPasteTest : public SafeBoxFilePageTest {
 protected:
  void SetUp() override {
    binding.diskRoot = win::Utf8ToWide(temp.Path("disk").string());
    SafeBoxFilePageTest::SetUp();
  }
};

// A program that takes a copied row (a file manager's paste) asks for its contents: the
// file comes down into the cache with the copy window up, naming what comes, and the window
// goes when the paste ends.
TEST_F(SafeBoxPasteTest, AnotherProgramTakingACopiedFileSeesTheCopyWindowWhileItComesDown) {
  OleInitialize(nullptr);
  PutInSafeBox("p.txt", "pasted");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"p.txt"} && manager.PendingCount() == 0; }));
  Select({L"p.txt"});
  host.menuChoice = skydesk::VIEWCMD_COPY;
  // The user right-clicks the row and picks "复制(&C)".
  RECT row{};
  ASSERT_TRUE(AtRow(L"p.txt", [&](int at) { return Files().List().GetItemRect(at, &row) != FALSE; }));
  MapWindowPoints(Files().List().GetSafeHwnd(), Hwnd(), reinterpret_cast<POINT*>(&row), 2);
  dlgtest::ClickThroughLoop(Hwnd(), QPoint(row.left + 20, (row.top + row.bottom) / 2), Qt::RightButton,
                            [](MSG&) { return false; });
  ASSERT_TRUE(PumpUntil([&] { return Files().ClipboardData() != nullptr; })) << "the right click copied nothing";
  EXPECT_NE(std::find(host.menuItems.begin(), host.menuItems.end(), L"复制(&C)"), host.menuItems.end());

  IDataObject* data = Files().ClipboardData();
  FORMATETC group{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptorW")), nullptr, DVASPECT_CONTENT,
                  -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&group, &m), S_OK);
  ReleaseStgMedium(&m);
  auto* operation = static_cast<IAsyncOperation*>(static_cast<NetDiskDataObject*>(data));
  ASSERT_EQ(operation->StartOperation(nullptr), S_OK);
  EXPECT_FALSE(CopyProgressExists()) << "no window before a file is asked for";

  // The engine brings the file into the cache once it was asked for it (the walk's end is
  // handled while the copy window waits).
  const std::wstring key = KeyOf(L"p.txt");
  ASSERT_EQ(key.rfind(binding.diskRoot + L"/", 0), 0u) << "the cache lies in the case's folder";
  std::atomic<bool> sawWindow{false};
  std::thread engine([&] {
    win::testing::WaitFor([&] { return CopyProgressExists() && !binding.Transfers().empty(); }, std::chrono::seconds(20));
    sawWindow = CopyProgressExists();
    const std::filesystem::path file = win::FsPath(key);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "pasted";
    skydesk::SafeBoxTransferEvent event;
    event.remotePath = L"/p.txt";
    event.done = 1;
    event.percent = 100;
    manager.OnTransferEvent(event);
  });
  FORMATETC contents{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileContents")), nullptr, DVASPECT_CONTENT, 0,
                     TYMED_ISTREAM};
  const HRESULT got = data->GetData(&contents, &m);
  engine.join();
  ASSERT_EQ(got, S_OK);
  EXPECT_TRUE(sawWindow) << "the file came with no copy window up";
  char buffer[16] = {};
  ULONG read = 0;
  auto* stream = static_cast<IStream*>(m.pstm);
  stream->Read(buffer, sizeof buffer, &read);
  stream->Release();
  EXPECT_EQ(std::string(buffer, read), "pasted");
  ASSERT_NE(Files().PasteProgress(), nullptr);
  CDlgCopyProgress& progress = *Files().PasteProgress();
  EXPECT_EQ(std::wstring(progress.GetControl(CDlgCopyProgress::kHeader)->GetText().GetData()),
            L"    正在下载 1 个项目（共 " + FormatSizeText(6) + L"）");
  EXPECT_EQ(std::wstring(progress.GetControl(CDlgCopyProgress::kFile)->GetText().GetData()), L"复制 p.txt 请稍候...");
  EXPECT_EQ(progress.GetControl(CDlgCopyProgress::kBackground), nullptr) << "a safe-box copy has no background button";
  ASSERT_FALSE(binding.Transfers().empty());
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/p.txt");

  operation->EndOperation(S_OK, nullptr, DROPEFFECT_COPY);
  EXPECT_FALSE(CopyProgressExists());
  EXPECT_EQ(Files().PasteProgress(), nullptr);

  // Esc in the copy window asks; "是" stops the paste of a file still coming and its transfer.
  PutInSafeBox("q.txt", "later");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"q.txt") >= 0 && manager.PendingCount() == 0; }));
  Select({L"q.txt"});
  RightClickList();  // the menu answers "复制(&C)" again
  host.menuChoice = 0;
  ASSERT_TRUE(PumpUntil([&] { return Files().ClipboardData() != nullptr && Files().ClipboardData() != data; }));
  data = Files().ClipboardData();
  ASSERT_EQ(data->GetData(&group, &m), S_OK);
  ReleaseStgMedium(&m);
  operation = static_cast<IAsyncOperation*>(static_cast<NetDiskDataObject*>(data));
  ASSERT_EQ(operation->StartOperation(nullptr), S_OK);
  std::atomic<bool> asked{false};
  std::thread user([&] {
    // The copy window with both files asked of the engine, then the question its Esc brings.
    HWND window = nullptr;
    if (!win::testing::WaitFor(
            [&] {
              window = FindWindowExW(nullptr, nullptr, kCopyProgressClass, nullptr);
              return window != nullptr && binding.Transfers().size() >= 2;
            },
            std::chrono::seconds(20)))
      return;
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    HWND box = nullptr;
    if (!win::testing::WaitFor([&] { return (box = FindWindowExW(nullptr, nullptr, L"MessageBoxWnd", nullptr)) != nullptr; },
                               std::chrono::seconds(20)))
      return;
    asked = true;
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);  // the first button: yes
  });
  const HRESULT stopped = data->GetData(&contents, &m);
  user.join();
  EXPECT_TRUE(asked) << "Esc stopped nothing without asking";
  EXPECT_EQ(stopped, E_UNEXPECTED);
  EXPECT_FALSE(std::filesystem::exists(win::FsPath(KeyOf(L"q.txt"))));
  EXPECT_NE(std::find(binding.cancels.begin(), binding.cancels.end(), L"/q.txt"), binding.cancels.end())
      << "the stopped file's transfer runs on";
  operation->EndOperation(E_UNEXPECTED, nullptr, DROPEFFECT_NONE);
  EXPECT_FALSE(CopyProgressExists());
  Files().ReleaseClipboardData();
  OleSetClipboard(nullptr);
  OleUninitialize();
}

TEST_F(SafeBoxFilePageTest, MenusOfferWhatTheSelectionAllows) {
  PutInSafeBox("m.txt");
  PutInSafeBox("n.txt", "n");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2 && manager.PendingCount() == 0; }));
  const struct {
    std::vector<std::wstring> selected;
    std::vector<std::wstring> items;
  } cases[] = {
      {{},
       {L"上传文件(&U)...", L"", L"查看(&V)", L"排序方式(&O)", L"刷新(&E)", L"", L"粘贴(&P)", L"", L"新建文件夹(&F)..."}},
      {{L"m.txt"},
       {L"打开(&O)", L"", L"剪切(&T)", L"复制(&C)", L"", L"下载到(&W)", L"", L"删除(&D)", L"重命名(&R)", L"移动(&M)", L"",
        L"转出保险箱(&F)..."}},
      {{L"m.txt", L"n.txt"},
       {L"剪切(&T)", L"复制(&C)", L"", L"下载到(&W)", L"", L"删除(&D)", L"移动(&M)", L"", L"转出保险箱(&F)..."}},
  };
  EmptyClipboardFor(Files().GetHWND());
  for (const auto& c : cases) {
    Select(c.selected);
    RightClickList();
    EXPECT_EQ(host.menuItems, c.items) << c.selected.size();
  }
  // An empty clipboard gives nothing to paste; a copy of safe-box rows neither; their cut does.
  Select({});
  RightClickList();
  EXPECT_EQ(host.menuGrayed, std::vector<std::wstring>{L"粘贴(&P)"});
  Select({L"m.txt"});
  Command(skydesk::VIEWCMD_COPY);
  Select({});
  RightClickList();
  EXPECT_EQ(host.menuGrayed, std::vector<std::wstring>{L"粘贴(&P)"});
  Select({L"m.txt"});
  Command(skydesk::VIEWCMD_CUT);
  Select({});
  RightClickList();
  EXPECT_TRUE(host.menuGrayed.empty());
  EmptyClipboardFor(Files().GetHWND());
  // The status texts of the selection, while the tab is current.
  PostMessageW(Hwnd(), skydesk::WM_VIEW_ACTIVATED, 0, 0);
  Select({});
  ASSERT_TRUE(PumpUntil([&] { return host.status.second == L"2 个项目"; })) << win::WideToUtf8(host.status.second);
  Select({L"m.txt"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"m.txt"; }));
  EXPECT_EQ(host.status.second.rfind(L"大小：1 KB  修改时间：20", 0), 0u) << win::WideToUtf8(host.status.second);
  // The history page of the selected file, by its node id.
  skydesk::CloudFileInfo info;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/m.txt", info));
  Command(skydesk::VIEWCMD_HISTORY);
  EXPECT_EQ(host.links.back(), L"fhistory&nid=" + std::to_wstring(info.nid) + L"&");
  // The view menu's texts come from the skin; the current size is checked.
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kView);
  EXPECT_EQ(host.menuItems, (std::vector<std::wstring>{L"超大图标", L"大图标", L"中等图标", L"详细信息"}));

  // The add menu's "新建文件夹" becomes the new-folder command.
  host.menuChoice = CSafeBoxChildOfFileDlg::kMenuNewFolder;
  host.onDialog = [&](CComSkinDialog& dialog) { dlgtest::Click(dialog, CDlgCreateDir::kCancel); };
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kAdd);
  EXPECT_EQ(host.menuItems, (std::vector<std::wstring>{L"上传本地文件", L"转入网盘文件", L"", L"新建文件夹"}));
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1; }));
}

using dlgtest::PutOnClipboard;

HGLOBAL Effect(DWORD value) { return dlgtest::DropEffectBlock(value); }

TEST_F(SafeBoxFilePageTest, PastedShellFilesAreUploadedAndPastedCloudItemsMovedIn) {
  OleInitialize(nullptr);
  const CLIPFORMAT effect = static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat());
  const auto dir = temp.Path("paste");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "p.txt") << "pasted";
  const std::wstring file = win::Utf8ToWide((dir / "p.txt").string());

  // Files of the shell, cut: uploaded, and the clipboard emptied.
  PutOnClipboard({{CF_HDROP, win::MakeDropFiles({file})}, {effect, Effect(DROPEFFECT_MOVE)}});
  Command(skydesk::VIEWCMD_PASTE);
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/p.txt");
  EXPECT_EQ(binding.Transfers()[0].local, file);
  std::wstring source;
  std::vector<std::wstring> files;
  EXPECT_EQ(PasteFilesFromClipboard(files, Files().GetHWND(), false), 0);
  End(L"/p.txt");
  std::filesystem::remove_all(dir);

  // Items of the user's own space (skydesk's format, the shell's list holding only the
  // marker file for file managers), only copied: asked, then moved in. The copy's own list
  // names them; when it is empty (a file manager took the items), the main window's record
  // of the copy does.
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s3", .name = "s", .creator = kMe}));
  ASSERT_EQ(standIn.client->Call("File.createDir", {{"fname", "/space/"}}).Attr("errno"), "0");
  const std::wstring marker = win::Utf8ToWide(temp.Path("vexa_paste_marker").string());
  const struct {
    const char* name;
    std::vector<std::wstring> listed, recorded;
    const char* picture;
  } copies[] = {{"c.txt", {L"/mirror/space/c.txt"}, {}, "11_pasted_in"},
                {"d.txt", {}, {L"/mirror/space/d.txt"}, "11b_pasted_from_record"}};
  for (const auto& copy : copies) {
    ASSERT_TRUE(standIn.server.PutGroupFile("s3", std::string("/") + copy.name, kMe, copy.name));
    ASSERT_TRUE(standIn.client->StoreKnownContent(std::string("/space/") + copy.name, copy.name));
    host.lastCopy = copy.recorded;
    PutOnClipboard({{static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), MakeOwnClipboardBlock(L"/mirror/space", copy.listed)},
                    {CF_HDROP, win::MakeDropFiles({marker})},
                    {effect, Effect(DROPEFFECT_COPY)}});
    host.messages.clear();
    const int dialogs = host.dialogsRun;
    host.onDialog = [&](CComSkinDialog& dialog) { RunMoveDialogToEnd(dialog, copy.picture); };
    Command(skydesk::VIEWCMD_PASTE);
    ASSERT_FALSE(host.messages.empty()) << copy.name;
    EXPECT_EQ(host.messages[0].text, L"确认移动这1项到文件保险箱吗？");
    ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == dialogs + 1; })) << copy.name;
    const std::wstring row = win::Utf8ToWide(copy.name);
    ASSERT_TRUE(PumpUntil([&] { return RowOf(row) >= 0 && manager.PendingCount() == 0; })) << copy.name;
    EXPECT_EQ(HasOwnClipboardData(source), 0);  // the clipboard was emptied
  }
  host.lastCopy.clear();

  // Items copied (not cut) in the safe box itself are not pasted.
  const std::wstring key = manager.RemoteToLocalPath(L"/c.txt");
  PutOnClipboard({{static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()),
                   MakeOwnClipboardBlock(manager.RemoteToLocalPath(L"/"), {key})},
                  {effect, Effect(DROPEFFECT_COPY)}});
  const size_t pending = manager.PendingCount();
  Command(skydesk::VIEWCMD_PASTE);
  EXPECT_EQ(manager.PendingCount(), pending);
  OleUninitialize();
}

TEST(SafeBoxSortOrder, CommandsPickColumnsAndFlipTheOneInUse) {
  const struct {
    int command, curColumn, curDirection, column, direction;
  } cases[] = {
      {skydesk::VIEWCMD_SORT_BY_TIME, 0, 0, 1, 1},  {skydesk::VIEWCMD_SORT_BY_SIZE, 0, 0, 3, 1},
      {skydesk::VIEWCMD_SORT_BY_TYPE, 1, 1, 2, 0},  {skydesk::VIEWCMD_SORT_BY_NAME, 0, 0, 0, 1},
      {skydesk::VIEWCMD_SORT_BY_NAME, 0, 1, 0, 0},  {skydesk::VIEWCMD_SORT_DESCENDING, 2, 0, 2, 1},
      {skydesk::VIEWCMD_SORT_ASCENDING, -1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    int column = -9, direction = -9;
    CSafeBoxChildOfFileDlg::SortCommandToOrder(c.command, c.curColumn, c.curDirection, column, direction);
    EXPECT_EQ(column, c.column) << c.command;
    EXPECT_EQ(direction, c.direction) << c.command;
  }
  // Width settings: a missing key reads as 50 and is applied at each column's least; a
  // dragged size column is stored as at most 100.
  EXPECT_EQ(CSafeBoxChildOfFileDlg::AppliedWidth(0, 50), 275);
  EXPECT_EQ(CSafeBoxChildOfFileDlg::AppliedWidth(2, 50), 120);
  EXPECT_EQ(CSafeBoxChildOfFileDlg::AppliedWidth(3, 50), 95);
  EXPECT_EQ(CSafeBoxChildOfFileDlg::AppliedWidth(1, 50), 140);
  EXPECT_EQ(CSafeBoxChildOfFileDlg::StoredWidth(3, 180), 100);
  EXPECT_EQ(CSafeBoxChildOfFileDlg::StoredWidth(2, 300), 200);
}

TEST(SafeBoxPaths, DisplayPathsAndBack) {
  EXPECT_EQ(skydesk::RemoteToDisplayPath(L"/"), L"我的文件保险箱");
  EXPECT_EQ(skydesk::RemoteToDisplayPath(L"/a/b"), L"我的文件保险箱\\a\\b");
  EXPECT_EQ(skydesk::DisplayPathToRemote(L"我的文件保险箱"), L"/");
  EXPECT_EQ(skydesk::DisplayPathToRemote(L"我的文件保险箱\\a\\b\\"), L"/a/b");
  EXPECT_EQ(skydesk::WithoutLnk(L"clip.LNK"), L"clip");
  EXPECT_EQ(skydesk::WithoutLnk(L"clip.lnk.txt"), L"clip.lnk.txt");
}

TEST(SafeBoxViewHost, TheDefaultFolderBrowserOpensAtTheFolderItIsGiven) {
  TempFolder temp;
  const std::filesystem::path last = temp.Path("last"), inner = last / "inner";
  std::filesystem::create_directories(inner);
  struct Driver {
    explicit Driver(std::function<void(QFileDialog&)> drive) { win::SetFolderBrowserDriver(std::move(drive)); }
    ~Driver() { win::SetFolderBrowserDriver(nullptr); }
  };
  QString shown;
  Driver driver([&](QFileDialog& d) {
    shown = d.directory().absolutePath();
    d.selectFile(QString::fromStdString(inner.string()));
    static_cast<QDialog&>(d).accept();
  });
  skydesk::ISafeBoxViewHost host;
  EXPECT_EQ(host.PickDownloadFolderAt(nullptr, L"请选择目标文件夹:", last.wstring()), inner.wstring());
  EXPECT_EQ(shown.toStdString(), last.string());
}

// A data object of the shell carrying files (CF_HDROP), as another program drags it.
COleDataObject* ShellFiles(const std::vector<std::wstring>& files) {
  IDataObject* object = win::NewDataObject();
  FORMATETC fe{};
  STGMEDIUM m{};
  EXPECT_EQ(FillDataObjectWithFiles(&fe, &m, files), S_OK);
  EXPECT_EQ(object->SetData(&fe, &m, TRUE), S_OK);
  auto* data = new COleDataObject();
  data->Attach(object, TRUE);
  return data;
}

TEST_F(SafeBoxFilePageTest, CutRowsArePastedIntoAnotherFolderAndCopiesStayWhereTheyAre) {
  OleInitialize(nullptr);
  NewFolder(L"a");
  PutInSafeBox("c.txt");
  PutInSafeBox("k.txt", "k");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 3 && manager.PendingCount() == 0; }));

  // A copy names the rows' cache paths and their folder; a paste of it inside the box does nothing.
  Select({L"c.txt"});
  Command(skydesk::VIEWCMD_COPY);
  std::wstring source;
  std::vector<std::wstring> listed;
  ASSERT_EQ(HasOwnClipboardData(source), 1);
  EXPECT_EQ(source, manager.RemoteToLocalPath(L"/") + L"/");
  ASSERT_EQ(GetClipboardFileList(listed), 1);
  EXPECT_EQ(listed, std::vector<std::wstring>{manager.RemoteToLocalPath(L"/c.txt")});
  EXPECT_FALSE(IsClipboardCut(Hwnd()));
  Select({L"a"});
  OpenRow(L"a");
  ASSERT_TRUE(ListedInto(L"/a"));
  Command(skydesk::VIEWCMD_PASTE);
  EXPECT_EQ(manager.PendingCount(), 0u);
  EXPECT_TRUE(Rows().empty());

  // A cut marks its row until the clipboard moves on, and its paste in another folder moves it.
  SendMessageW(Files().GetHWND(), WM_LIST_ITEM_OPEN, 0, -1);  // nothing selected: nothing opens
  Files().NavigateTo(L"/", false, false, false);
  ASSERT_TRUE(ListedInto(L"/"));
  Select({L"k.txt"});
  Command(skydesk::VIEWCMD_CUT);
  EXPECT_TRUE(IsClipboardCut(Hwnd()));
  EXPECT_EQ(Files().CutRowKeys(), std::vector<std::wstring>{manager.RemoteToLocalPath(L"/k.txt")});
  ASSERT_TRUE(PumpUntil([&] { return AtRow(L"k.txt", [&](int row) { const RowInfo* item = Files().List().GetItem(row); return item != nullptr && item->cut; }); }));
  Files().NavigateTo(L"/a", false, false, false);
  ASSERT_TRUE(ListedInto(L"/a"));
  host.messages.clear();
  Command(skydesk::VIEWCMD_PASTE);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty(); }));
  EXPECT_EQ(host.messages[0].text, L"移动成功");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"k.txt"} && manager.PendingCount() == 0; }));
  skydesk::CloudFileInfo info;
  EXPECT_TRUE(manager.GetCachedFileInfo(L"/a/k.txt", info));
  // The folder it left is listed afresh when shown again.
  Files().NavigateTo(L"/", false, false, false);
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == (std::vector<std::wstring>{L"a", L"c.txt"}); }));
  EmptyClipboardFor(Hwnd());
  OleUninitialize();
}

// A move the service refuses says so: a folder cut and pasted into itself stays where it was,
// and the user hears that nothing moved (a move that went says "移动成功").
TEST_F(SafeBoxFilePageTest, AMoveTheServiceRefusesIsToldAsFailed) {
  OleInitialize(nullptr);
  NewFolder(L"a");
  Select({L"a"});
  Command(skydesk::VIEWCMD_CUT);
  ASSERT_TRUE(IsClipboardCut(Hwnd()));
  OpenRow(L"a");
  ASSERT_TRUE(ListedInto(L"/a"));
  host.messages.clear();
  Command(skydesk::VIEWCMD_PASTE);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(host.messages[0].text, L"移动失败！");
  EXPECT_EQ(host.messages[0].style, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  skydesk::CloudFileInfo info;
  EXPECT_TRUE(manager.GetCachedFileInfo(L"/a", info));
  EmptyClipboardFor(Hwnd());
  OleUninitialize();
}

TEST_F(SafeBoxFilePageTest, DroppedFilesAreUploadedIntoTheFolderUnderTheCursorAndDroppedRowsMoveThere) {
  NewFolder(L"a");
  PutInSafeBox("r.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2 && manager.PendingCount() == 0; }));
  CFileListCtrlEx& list = Files().List();
  auto* dnd = dynamic_cast<CFileListDragDrop*>(list.GetDragDrop());
  ASSERT_NE(dnd, nullptr) << "the page's list has the file list's drag and drop";
  list.Layout(0, -1);
  auto centre = [&](const std::wstring& name) {
    RECT rect{};
    EXPECT_TRUE(AtRow(name, [&](int row) { return list.GetItemRect(row, &rect); }));
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  };
  const auto dir = temp.Path("drop");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "d.txt") << "dropped";
  const std::wstring file = win::Utf8ToWide((dir / "d.txt").string());

  // A file of another program onto the folder row: copied, uploaded into that folder. Onto
  // a file row: into the folder shown.
  const struct {
    const wchar_t* row;
    const wchar_t* remote;
  } uploads[] = {{L"a", L"/a/d.txt"}, {L"r.txt", L"/d.txt"}};
  for (const auto& u : uploads) {
    const size_t before = binding.Transfers().size();
    std::unique_ptr<COleDataObject> data(ShellFiles({file}));
    const DROPEFFECT effect = list.OnDragOver(&list, data.get(), 0, centre(u.row));
    EXPECT_EQ(effect, DROPEFFECT_COPY) << win::WideToUtf8(u.row);
    list.OnDropEx(&list, data.get(), effect, effect, centre(u.row));
    ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == before + 1; }));
    EXPECT_EQ(binding.Transfers().back().remotePath, u.remote);
    End(u.remote);
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  }
  std::filesystem::remove_all(dir);

  // A row dragged onto the folder row (the list's own drag carries the marker file): moved.
  FileCopyItem dragged;
  dragged.path = manager.RemoteToLocalPath(L"/r.txt");
  dnd->SetPendingDragItems({dragged});
  std::unique_ptr<COleDataObject> own(ShellFiles({EnsureClipboardMarkerFile()}));
  {
    // Safe-box rows in the client's own format (as another safe-box view drags them): with
    // Ctrl too they move, the box keeps no copies.
    IDataObject* object = win::NewDataObject();
    FORMATETC fe{};
    SetFormatEtc(&fe, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = MakeOwnClipboardBlock(manager.RemoteToLocalPath(L"/") + L"/", {dragged.path});
    ASSERT_EQ(object->SetData(&fe, &m, TRUE), S_OK);
    COleDataObject rows;
    rows.Attach(object, TRUE);
    EXPECT_EQ(list.OnDragOver(&list, &rows, MK_CONTROL, centre(L"a")), DROPEFFECT_MOVE);
    list.OnDragLeave(&list);
  }
  const DROPEFFECT effect = list.OnDragOver(&list, own.get(), 0, centre(L"a"));
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  host.messages.clear();
  list.OnDropEx(&list, own.get(), effect, effect, centre(L"a"));
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(host.messages[0].text, L"移动成功");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"r.txt") < 0 && manager.PendingCount() == 0; }));
  // A drag resting on the folder row opens it (the list hands over the number of its key); a
  // made-up number or the address of a real key opens nothing.
  const std::wstring key = manager.RemoteToLocalPath(L"/a");
  const ListHoverFolder real{key};
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real), reinterpret_cast<LPARAM>(key.c_str())})
    SendMessageW(Files().GetHWND(), WM_LIST_DRAG_HOVER_OPEN, 0, forged);
  EXPECT_EQ(Files().CurrentFolder(), L"/");
  EXPECT_EQ(manager.PendingCount(), 0u);
  PostMessageW(Files().GetHWND(), WM_LIST_DRAG_HOVER_OPEN, 0, static_cast<LPARAM>(HandListHoverFolder(key)));
  ASSERT_TRUE(ListedInto(L"/a"));
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"r.txt"});
}

// The manager locks while the file page is shown (an account switch, another window): the
// page stays, its rows still on the screen, once the lock's notice has been handled. A key or
// a click there asks nothing, opens no edit, menu, picker or window over the locked box and
// sends or hands out nothing; the lock button still locks, and the box opens again from the
// password page.
TEST_F(SafeBoxFilePageTest, AfterTheManagersLockTheShownFilePageTakesNoFileCommand) {
  PutInSafeBox("a.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.answers = {IDYES};
  host.menuChoice = skydesk::VIEWCMD_DELETE;
  host.downloadChoice = temp.WidePath("down");
  host.onDialog = [](CComSkinDialog& dialog) { dialog.EndDialog(IDCANCEL); };
  const std::wstring dropped = temp.WidePath("d.txt");
  TempFolder::WriteBytes(temp.Path("d.txt"), "dropped");
  Select({L"a.txt"});
  manager.Lock();
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
  ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  ASSERT_EQ(Rows(), std::vector<std::wstring>{L"a.txt"});
  // The buttons that act on the box are off (a person cannot click them); the lock's stays on.
  for (const int id : {CSafeBoxChildOfFileDlg::kAdd, CSafeBoxChildOfFileDlg::kDownload, CSafeBoxChildOfFileDlg::kOpen,
                       CSafeBoxChildOfFileDlg::kMoveOut, CSafeBoxChildOfFileDlg::kSort, CSafeBoxChildOfFileDlg::kView})
    EXPECT_FALSE(Files().GetControl(id)->IsEnabled()) << "button " << id;
  EXPECT_TRUE(Files().GetControl(CSafeBoxChildOfFileDlg::kLock)->IsEnabled());

  const auto pressOnTheList = [&](Qt::Key key) {
    RECT shown{};  // the rows drawn, as on the screen
    GetClientRect(Files().List().GetSafeHwnd(), &shown);
    Files().List().Layout(0, -1);
    Files().List().Draw(shown);
    SetFocus(Files().List().GetSafeHwnd());
    dlgtest::PressKeyThroughLoop(Hwnd(), key);
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } acts[] = {
      {"Delete", [&] { pressOnTheList(Qt::Key_Delete); }},
      {"a double click on the row",
       [&] {
         RECT row{};
         ASSERT_TRUE(AtRow(L"a.txt", [&](int at) { return Files().List().GetItemRect(at, &row) != FALSE; }));
         dlgtest::DoubleClick(Files().List().GetSafeHwnd(),
                              MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
       }},
      {"F2", [&] { pressOnTheList(Qt::Key_F2); }},
      {"the row's right-click", [&] { ASSERT_NO_FATAL_FAILURE(RightClickRow(L"a.txt")); }},
      {"a file dropped from another program",
       [&] {
         CFileListCtrlEx& list = Files().List();
         RECT row{};
         ASSERT_TRUE(AtRow(L"a.txt", [&](int at) { return list.GetItemRect(at, &row) != FALSE; }));
         const CPoint at((row.left + row.right) / 2, (row.top + row.bottom) / 2);
         std::unique_ptr<COleDataObject> data(ShellFiles({dropped}));
         list.OnDropEx(&list, data.get(), DROPEFFECT_COPY, DROPEFFECT_COPY, at);
       }},
  };
  for (const auto& a : acts) {
    SCOPED_TRACE(a.what);
    Select({L"a.txt"});
    a.act();
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the key or the click posted has run
    EXPECT_TRUE(host.messages.empty()) << "asked " << win::WideToUtf8(host.messages[0].text);
    EXPECT_EQ(host.menusShown, 0);
    EXPECT_EQ(host.dialogsRun, 0);
    EXPECT_TRUE(host.downloadStarts.empty()) << "a folder picker came";
    EXPECT_FALSE(RenameEditShown());
    EXPECT_TRUE(binding.Transfers().empty());
    EXPECT_EQ(manager.PendingCount(), 0u);
    if (RenameEditShown()) dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Escape);  // the edit has the focus
    host.messages.clear();
    host.menusShown = host.dialogsRun = 0;
    host.downloadStarts.clear();
  }
  host.onDialog = nullptr;
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"a.txt"});

  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
  // Open again, the buttons are on as soon as the folder is listed, before any new selection.
  for (const int id : {CSafeBoxChildOfFileDlg::kAdd, CSafeBoxChildOfFileDlg::kSort, CSafeBoxChildOfFileDlg::kView})
    EXPECT_TRUE(Files().GetControl(id)->IsEnabled()) << "button " << id;
  // And the same key asks its question.
  host.answers = {IDNO};
  Select({L"a.txt"});
  for (const int id : {CSafeBoxChildOfFileDlg::kDownload, CSafeBoxChildOfFileDlg::kOpen, CSafeBoxChildOfFileDlg::kMoveOut})
    EXPECT_TRUE(Files().GetControl(id)->IsEnabled()) << "button " << id;
  pressOnTheList(Qt::Key_Delete);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty(); }));
  EXPECT_EQ(host.messages[0].text, L"确认要删除“a.txt”吗？\r\n<c #ff0000>删除后，不进回收站！</c>");
}

// After the manager's lock the shown page stays in its folder with its rows: Back is off,
// and neither Backspace, a drag resting on a folder row nor a step up the path bar leaves the
// folder or empties the list of the locked box. Opened again, Backspace goes up.
TEST_F(SafeBoxFilePageTest, AfterTheManagersLockTheShownFilePageStaysInItsFolder) {
  NewFolder(L"docs");
  Select({L"docs"});
  OpenRow(L"docs");
  ASSERT_TRUE(ListedInto(L"/docs"));
  NewFolder(L"inner");
  auto* path = dynamic_cast<CUIFilePathCtrl*>(Files().GetControl(CSafeBoxChildOfFileDlg::kPathBar));
  ASSERT_NE(path, nullptr);
  ASSERT_TRUE(Files().GetControl(CSafeBoxChildOfFileDlg::kBack)->IsEnabled());
  // The program's loop offers each message to the window first (Backspace is taken there).
  const auto programsLoop = [&](MSG& m) { return window->PreTranslateMessage(&m); };
  const auto backspace = [&] {
    SetFocus(Files().List().GetSafeHwnd());
    dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Backspace, {}, programsLoop);
  };
  manager.Lock();
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
  ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  for (const int id : {CSafeBoxChildOfFileDlg::kBack, CSafeBoxChildOfFileDlg::kRefresh})
    EXPECT_FALSE(Files().GetControl(id)->IsEnabled()) << "button " << id << " is on over a locked box";

  const struct {
    const char* what;
    std::function<void()> act;
  } acts[] = {
      {"Backspace on the list", backspace},
      {"a drag resting on a folder row",
       [&] {
         PostMessageW(Files().GetHWND(), WM_LIST_DRAG_HOVER_OPEN, 0,
                      static_cast<LPARAM>(HandListHoverFolder(manager.RemoteToLocalPath(L"/docs/inner"))));
       }},
      {"a click on the path bar's root",
       [&] {
         ASSERT_EQ(path->GetSegments().size(), 2u);
         RECT root = path->GetSegments().front().rcText;
         MapWindowPoints(Files().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&root), 2);
         dlgtest::ClickThroughLoop(Hwnd(), QPoint((root.left + root.right) / 2, (root.top + root.bottom) / 2),
                                   Qt::LeftButton, programsLoop);
       }},
  };
  for (const auto& a : acts) {
    SCOPED_TRACE(a.what);
    a.act();
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what it posted has run
    EXPECT_EQ(Files().CurrentFolder(), L"/docs");
    EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_ROWS);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"inner"});
    EXPECT_EQ(std::wstring(path->GetText().GetData()), L"我的文件保险箱\\docs");
    EXPECT_EQ(manager.PendingCount(), 0u);
  }

  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/docs"));
  for (const int id : {CSafeBoxChildOfFileDlg::kBack, CSafeBoxChildOfFileDlg::kRefresh})
    EXPECT_TRUE(Files().GetControl(id)->IsEnabled()) << "button " << id;
  backspace();
  ASSERT_TRUE(ListedInto(L"/"));
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"docs"});
}

// An upload is checked against the names its folder holds on the service, not only against
// what this page listed: a folder row the page never opened (a file dropped on it), and the
// folder shown after another client put the same name into it. A file named like a folder
// there is refused; a file named like a file is replaced only after "是".
TEST_F(SafeBoxFilePageTest, AnUploadIsCheckedAgainstTheNamesTheServiceHoldsNotOnlyThoseListedHere) {
  NewFolder(L"a");
  CFileListCtrlEx& list = Files().List();
  list.Layout(0, -1);
  const std::string key = win::WideToUtf8(manager.GetSafeKey());
  // Made by another client, after this page listed the root.
  for (const char* made : {"/a/d.txt", "/u.txt"})
    ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", key}, {"fname", made}}).Attr("errno"), "0");
  const auto dir = temp.Path("up");
  std::filesystem::create_directories(dir);
  for (const char* name : {"d.txt", "u.txt"}) std::ofstream(dir / name) << name;
  auto local = [&](const char* name) { return win::Utf8ToWide((dir / name).string()); };

  // d.txt dropped on the row of "a".
  RECT row{};
  ASSERT_TRUE(AtRow(L"a", [&](int at) { return list.GetItemRect(at, &row); }));
  const CPoint onA((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  std::unique_ptr<COleDataObject> data(ShellFiles({local("d.txt")}));
  const DROPEFFECT effect = list.OnDragOver(&list, data.get(), 0, onA);
  host.messages.clear();
  list.OnDropEx(&list, data.get(), effect, effect, onA);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(host.messages[0].text, L"指定的文件与保险箱里的文件夹重名，不能上传。");
  // u.txt chosen in the upload dialog for the folder shown.
  host.messages.clear();
  host.uploadChoice = {local("u.txt")};
  Command(skydesk::VIEWCMD_UPLOAD);
  ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; }));
  EXPECT_EQ(host.messages[0].text, L"指定的文件与保险箱里的文件夹重名，不能上传。");
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_TRUE(binding.Transfers().empty());

  // A file of the same name there: asked, "否" keeps it, "是" replaces it.
  PutInSafeBox("elsewhere.txt", "theirs");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"elsewhere.txt") >= 0 && manager.PendingCount() == 0; }));
  skydesk::CloudFileInfo theirs;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/elsewhere.txt", theirs));
  ASSERT_EQ(standIn.client->Call("SFile.rename", {{"safe_key", key}, {"nid", std::to_string(theirs.nid)}, {"new_name", "v.txt"}})
                .Attr("errno"),
            "0");
  std::ofstream(dir / "v.txt") << "mine";
  host.uploadChoice = {local("v.txt")};
  for (int answer : {IDNO, IDYES}) {
    host.messages.clear();
    host.answers = {answer};
    Command(skydesk::VIEWCMD_UPLOAD);
    ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && manager.PendingCount() == 0; })) << answer;
    EXPECT_EQ(host.messages[0].text, L"发现同名文件，您要使用正在复制的文件替换它吗？");
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    EXPECT_EQ(binding.Transfers().size(), answer == IDYES ? 1u : 0u);
  }
  ASSERT_FALSE(binding.Transfers().empty());
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/v.txt");
  End(L"/v.txt");
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));

  // The listing fails because the key ended: nothing goes up, and the box asks for its
  // password again.
  ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
  binding.transfers.clear();
  host.answers.clear();
  Command(skydesk::VIEWCMD_UPLOAD);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(binding.Transfers().empty());
}

TEST_F(SafeBoxFilePageTest, PictureRowsShowTheThumbnailsTheEngineFetchesInTheIconViews) {
  // Each listing of a folder with no view of its own chooses one: 96-pixel icons when at least
  // half of its files are pictures. The text files go in first, so that every listing the page
  // makes on the way (of t.txt; t.txt and u.txt; all three) keeps the details view.
  PutInSafeBox("t.txt", "text");
  PutInSafeBox("u.txt", "more text");
  PutInSafeBox("p.png", "picture");
  // Each move-in relists the folder 500 ms after its answer, and a listing that ran in between
  // may show all three rows already: the page is settled once no relisting waits.
  ASSERT_TRUE(PumpUntil([&] {
    return Rows().size() == 3 && manager.PendingCount() == 0 && !Files().RelistPending();
  }));
  ASSERT_NE(host.viewHandler, nullptr) << "the page hears the engine's thumbnail notices";
  int width = 0, height = 0;
  Files().List().GetIconSize(&width, &height);
  ASSERT_EQ(width, 16) << "the details view";
  EXPECT_TRUE(binding.items.empty()) << "the details view shows no thumbnails";

  // The icon view: the picture's thumbnail address goes to the engine, the text file's does not.
  Command(skydesk::VIEWCMD_VIEW_ICONS_96);
  ASSERT_TRUE(PumpUntil([&] { return !binding.items.empty() && manager.PendingCount() == 0; }));
  const std::wstring key = manager.RemoteToLocalPath(L"/p.png");
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  ASSERT_EQ(binding.items.size(), 1u);
  EXPECT_EQ(std::wstring(binding.items[0].target), key);
  EXPECT_EQ(binding.thumbSize, L"256_256");

  // The engine stored the picture and says so from its worker thread: the row shows it.
  const auto file = temp.Path("thumb.png");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
  // A notice the page's relay did not hand out, a made-up number or the address of a record
  // shaped like it, shows no picture.
  struct {
    std::wstring key, picture;
  } real{key, win::Utf8ToWide(file.string())};
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    SendMessageW(Files().GetHWND(), skydesk::WM_SAFEBOX_THUMB_NOTICE, 0, forged);
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(thumbnails->FindCached(key, 96), nullptr);
  EXPECT_EQ(thumbnails->QueuedCount(), 0u);
  // The picture is selected before its thumbnail comes: the status bar shows its type icon.
  Select({L"p.png"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"p.png"; }));
  Gdiplus::Image* typeIcon = host.statusIcon;
  ASSERT_NE(typeIcon, nullptr);
  // The status bar's picture is the thumbnail when its middle pixel is the picture's green.
  const auto statusShowsThePicture = [&] {
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(host.statusIcon);
    Gdiplus::Color middle;
    return bitmap != nullptr && bitmap->GetWidth() == 16 && bitmap->GetHeight() == 16 &&
           bitmap->GetPixel(8, 8, &middle) == Gdiplus::Ok && middle.GetG() == 0x80 && middle.GetR() == 0 &&
           middle.GetB() == 0;
  };
  EXPECT_FALSE(statusShowsThePicture());
  std::thread([&] { host.viewHandler->OnThumbnailReady(key, win::Utf8ToWide(file.string())); }).join();
  // Shown: the cache's reference and the row's.
  ASSERT_TRUE(PumpUntil([&] {
    Gdiplus::Image* cached = thumbnails->FindCached(key, 96);
    return cached != nullptr && CellImage(L"p.png") == cached &&
           thumbnails->GetRefCount(cached) == 2 && thumbnails->QueuedCount() == 0;
  }));
  Picture(Hwnd(), "14_thumbnails");
  // The thumbnail came: the status bar shows it in place of the type icon, with the name kept.
  ASSERT_TRUE(PumpUntil(statusShowsThePicture));
  EXPECT_EQ(host.status.first, L"p.png");
  // Selected again, the thumbnail held is shown at once; another row shows its type icon.
  Select({L"t.txt"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"t.txt"; }));
  EXPECT_FALSE(statusShowsThePicture());
  Select({L"p.png"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"p.png"; }));
  EXPECT_TRUE(statusShowsThePicture());
  // A drag of the row carries the thumbnail's picture; the text file's its type icon.
  for (const wchar_t* name : {L"p.png", L"t.txt"}) {
    const int row = RowOf(name);
    ASSERT_EQ(SendMessageW(Files().GetHWND(), WM_LIST_PREPARE_DRAG, static_cast<WPARAM>(row), 0), 0);
    auto* dragged = dynamic_cast<Gdiplus::Bitmap*>(Files().List().GetDragImage());
    ASSERT_NE(dragged, nullptr) << win::WideToUtf8(name);
    Gdiplus::Color middle;
    ASSERT_EQ(dragged->GetPixel(static_cast<INT>(dragged->GetWidth() / 2), static_cast<INT>(dragged->GetHeight() / 2), &middle),
              Gdiplus::Ok);
    EXPECT_EQ(middle.GetG() == 0x80 && middle.GetR() == 0 && middle.GetB() == 0, name == std::wstring(L"p.png"))
        << win::WideToUtf8(name);
  }

  // Back to the details: the row shows its type icon and lets the thumbnail go.
  Command(skydesk::VIEWCMD_VIEW_DETAILS);
  Gdiplus::Image* cached = thumbnails->FindCached(key, 96);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(thumbnails->GetRefCount(cached), 1);
  ASSERT_TRUE(PumpUntil([&] {
    Gdiplus::Image* icon = CellImage(L"p.png");
    return icon != nullptr && icon != cached && CellImage(L"t.txt") != nullptr;
  })) << "every row has its type icon again";
  // The icons again: the cached thumbnail is shown at once. Then the picture is deleted
  // elsewhere and the page relists in place: its row goes and lets the thumbnail go with it.
  Command(skydesk::VIEWCMD_VIEW_ICONS_96);
  ASSERT_TRUE(PumpUntil([&] {
    return CellImage(L"p.png") == cached && thumbnails->GetRefCount(cached) == 2;
  }));
  skydesk::CloudFileInfo info;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/p.png", info));
  ASSERT_EQ(standIn.client
                ->Call("SFile.recycle",
                       {{"safe_key", win::WideToUtf8(manager.GetSafeKey())}, {"nids", std::to_string(info.nid)}})
                .Attr("errno"),
            "0");
  PostMessageW(Files().GetHWND(), skydesk::WM_SAFEBOX_TRANSFERS_DONE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"p.png") < 0 && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  EXPECT_EQ(thumbnails->FindCached(key, 96), cached);
  EXPECT_EQ(thumbnails->GetRefCount(cached), 1) << "only the cache holds it";
  // Locked, the box leaves no picture of its files in memory.
  Command(skydesk::VIEWCMD_LOCK);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_EQ(thumbnails->FindCached(key, 96), nullptr);
  std::filesystem::remove(file);
}

// The page's own posts still queued when the safe box closes (the main window going, an
// account switch) are freed with it: the sanitizer's leak check is the assertion.
TEST_F(SafeBoxFilePageTest, MovesAndAHoveredFolderStillQueuedAreFreedWhenThePageGoes) {
  const HWND page = Files().GetHWND();
  ASSERT_NE(page, nullptr);
  const std::uintptr_t moveIn = PostedRecords<skydesk::SafeBoxMoveIn>::Hand(
      std::make_unique<skydesk::SafeBoxMoveIn>(skydesk::SafeBoxMoveIn{L"/", {L"/mirror/a.txt", L"/mirror/b.txt"}}));
  ASSERT_TRUE(PostMessageW(page, skydesk::WM_SAFEBOX_MOVE_IN, 0, static_cast<LPARAM>(moveIn)));
  const std::uintptr_t moveOut = PostedRecords<skydesk::SafeBoxMoveOut>::Hand(
      std::make_unique<skydesk::SafeBoxMoveOut>(skydesk::SafeBoxMoveOut{L"/x"}));
  ASSERT_TRUE(PostMessageW(page, skydesk::WM_SAFEBOX_MOVE_OUT, 0, static_cast<LPARAM>(moveOut)));
  const std::uintptr_t hovered = HandListHoverFolder(L"/ab");
  ASSERT_TRUE(PostMessageW(page, WM_LIST_DRAG_HOVER_OPEN, 0, static_cast<LPARAM>(hovered)));
  DestroyWindow(Hwnd());
  MSG m{};
  for (UINT message : {UINT(skydesk::WM_SAFEBOX_MOVE_IN), UINT(skydesk::WM_SAFEBOX_MOVE_OUT), UINT(WM_LIST_DRAG_HOVER_OPEN)})
    EXPECT_FALSE(PeekMessageW(&m, page, message, message, PM_NOREMOVE)) << message;
  EXPECT_EQ(PostedRecords<skydesk::SafeBoxMoveIn>::Take(moveIn), nullptr) << "taken by the page";
  EXPECT_EQ(PostedRecords<skydesk::SafeBoxMoveOut>::Take(moveOut), nullptr) << "taken by the page";
  EXPECT_EQ(TakeListHoverFolder(static_cast<LPARAM>(hovered)), L"") << "taken by the page";
}

}  // namespace

TEST_F(SafeBoxFilePageTest, OpeningAFilePlaysAVideoShowsPicturesInTheViewerAndDownloadsTheRest) {
  for (const char* name : {"v.mp4", "a.jpg", "b.png", "t.txt"}) PutInSafeBox(name, name);
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 4 && manager.PendingCount() == 0; }));
  // The toolbar's open button plays what the client plays itself.
  const struct {
    std::vector<std::wstring> selected;
    bool enabled;
    const wchar_t* text;
  } buttons[] = {{{L"v.mp4"}, true, L"播放"}, {{L"t.txt"}, true, L"打开"}, {{L"v.mp4", L"t.txt"}, false, L"打开"}};
  for (const auto& b : buttons) {
    Select(b.selected);
    ASSERT_TRUE(PumpUntil([&] { return OpenButtonText() == b.text; })) << win::WideToUtf8(OpenButtonText());
    EXPECT_EQ(Files().GetControl(CSafeBoxChildOfFileDlg::kOpen)->IsEnabled(), b.enabled) << b.selected.size();
  }
  // A video is played by the client, nothing comes down.
  Select({L"v.mp4"});
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kOpen);
  ASSERT_TRUE(PumpUntil([&] { return host.playedLocally.size() == 1; }));
  EXPECT_EQ(host.playedLocally[0], KeyOf(L"v.mp4"));
  EXPECT_TRUE(binding.Transfers().empty());
  // A picture opens the viewer over the folder's pictures only; the one it showed last is
  // selected after.
  host.viewerLast = KeyOf(L"a.jpg");
  Select({L"b.png"});
  Command(skydesk::VIEWCMD_OPEN);
  ASSERT_TRUE(PumpUntil([&] { return !host.viewed.empty(); }));
  auto viewed = host.viewed;
  std::sort(viewed.begin(), viewed.end());
  EXPECT_EQ(viewed, (std::vector<std::wstring>{KeyOf(L"a.jpg"), KeyOf(L"b.png")}));
  EXPECT_EQ(host.viewedFrom, KeyOf(L"b.png"));
  ASSERT_TRUE(PumpUntil([&] { return Files().GetSelectedKeys() == std::vector<std::wstring>{KeyOf(L"a.jpg")}; }));
  EXPECT_FALSE(Files().ViewingPictures());
  EXPECT_TRUE(binding.Transfers().empty());
  // Without a viewer, and for other files, the open-file box has the file come down into the
  // cache and opens it there once it has arrived.
  host.hasViewer = false;
  for (const wchar_t* name : {L"b.png", L"t.txt"}) {
    binding.transfers.clear();
    host.opened.clear();
    const std::wstring remote = L"/" + std::wstring(name), key = KeyOf(name);
    bool openedBeforeTheEnd = true;
    host.onDialog = [&](CComSkinDialog& dialog) {
      ASSERT_NE(dynamic_cast<CDlgOpenFile*>(&dialog), nullptr);
      ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
      EXPECT_EQ(binding.Transfers()[0].remotePath, remote);
      EXPECT_EQ(binding.Transfers()[0].local, key.substr(0, key.find_last_of(L"/\\")));
      openedBeforeTheEnd = !host.opened.empty();
      End(remote);
    };
    Select({name});
    Command(skydesk::VIEWCMD_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun > 0 && host.opened.size() == 1; })) << win::WideToUtf8(name);
    EXPECT_FALSE(openedBeforeTheEnd);
    EXPECT_EQ(host.opened[0], key);
    host.dialogsRun = 0;
  }
  // Cancelling the box ends the download and opens nothing.
  binding.transfers.clear();
  host.opened.clear();
  host.onDialog = [&](CComSkinDialog& dialog) {
    ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
    dlgtest::Click(dialog, CDlgOpenFile::kCancel);
  };
  Command(skydesk::VIEWCMD_OPEN);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return binding.cancels == std::vector<std::wstring>{L"/t.txt"}; }));
  EXPECT_TRUE(host.opened.empty());
  // While transfers are paused nothing opens and nothing comes down.
  host.transfersRunning = false;
  binding.transfers.clear();
  Command(skydesk::VIEWCMD_OPEN);
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1 && SafeBoxMessagesHandled(); }));
  EXPECT_EQ(host.dialogsRun, 1);
  EXPECT_TRUE(binding.Transfers().empty());
  EXPECT_EQ(host.playedLocally.size(), 1u);
  host.onDialog = nullptr;
}

TEST_F(SafeBoxFilePageTest, VideoRowsCarryTheMarkInTheIconViewsAndProgramFilesAskForALocalCopy) {
  for (const char* name : {"v.mp4", "t.txt", "tool.exe", "cursor.CUR"}) PutInSafeBox(name, name);
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 4 && manager.PendingCount() == 0; }));
  CFileListCtrlEx& list = Files().List();
  auto marked = [&](const std::wstring& name) {
    return AtRow(name, [&](int row) {
      const CellInfo* cell = list.GetCell(row, 0);
      if (cell == nullptr) return -1;
      const auto it = cell->overlays.find(CSafeBoxChildOfFileDlg::kVideoOverlay);
      return it == cell->overlays.end() ? 0 : it->second.stateMask;
    });
  };
  EXPECT_EQ(marked(L"v.mp4"), 6);
  EXPECT_EQ(marked(L"t.txt"), 0);
  // The mark's picture follows the icon size; the detail list draws none.
  EXPECT_EQ(list.GetOverlayIcon(CSafeBoxChildOfFileDlg::kVideoOverlay), nullptr);
  // The view button's icon names the size too; the engine fetches thumbnails at 256 pixels
  // for the largest icons only.
  auto viewIcon = [&] {
    return dynamic_cast<CUIButton*>(Files().GetControl(CSafeBoxChildOfFileDlg::kView))->GetIcon().pImage;
  };
  auto skinImage = [&](const wchar_t* name) {
    TUIImageInfo image;
    return Files().LoadImage(name, image, 4) ? image.pImage : nullptr;
  };
  EXPECT_EQ(viewIcon(), skinImage(L"bar\\btn_list_show_list.png"));
  const struct {
    int command;
    const wchar_t* icon;
    const wchar_t* thumbs;
  } views[] = {{skydesk::VIEWCMD_VIEW_ICONS_48, L"bar\\btn_list_show_icon_48.png", L"128_128"},
               {skydesk::VIEWCMD_VIEW_ICONS_96, L"bar\\btn_list_show_icon_96.png", L"128_128"},
               {skydesk::VIEWCMD_VIEW_ICONS_256, L"bar\\btn_list_show_icon_256.png", L"256_256"}};
  for (const auto& v : views) {
    Command(v.command);
    EXPECT_NE(list.GetOverlayIcon(CSafeBoxChildOfFileDlg::kVideoOverlay), nullptr) << v.command;
    EXPECT_EQ(viewIcon(), skinImage(v.icon)) << v.command;
    EXPECT_NE(viewIcon(), nullptr);
    host.thumbSizes.clear();
    Command(skydesk::VIEWCMD_REFRESH);  // the folder keeps its size
    ASSERT_TRUE(PumpUntil([&] { return !host.thumbSizes.empty() && manager.PendingCount() == 0; }));
    EXPECT_EQ(host.thumbSizes.back(), v.thumbs) << v.command;
    if (v.command == skydesk::VIEWCMD_VIEW_ICONS_96) Picture(Hwnd(), "15_video_mark");
  }
  Command(skydesk::VIEWCMD_VIEW_DETAILS);
  EXPECT_EQ(list.GetOverlayIcon(CSafeBoxChildOfFileDlg::kVideoOverlay), nullptr);
  EXPECT_EQ(viewIcon(), skinImage(L"bar\\btn_list_show_list.png"));
  // Program and cursor files not in the cache take their icon from a copy the engine knows.
  auto asked = host.localCopiesAsked;
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  EXPECT_EQ(asked, (std::vector<std::wstring>{KeyOf(L"cursor.CUR"), KeyOf(L"tool.exe")}));
}

TEST_F(SafeBoxFilePageTest, TheStatusBarShowsTheSelectionsIconWhileTheTabIsCurrent) {
  PutInSafeBox("t.txt");
  NewFolder(L"docs");
  // The new folder lists the page again after a moment: the selections below are made on
  // the rows of that listing, which a later one would clear.
  ASSERT_TRUE(PumpUntil([&] {
    return manager.PendingCount() == 0 && !Files().RelistPending() && RowOf(L"t.txt") >= 0 && RowOf(L"docs") >= 0;
  }));
  PostMessageW(Hwnd(), skydesk::WM_VIEW_ACTIVATED, 0, 0);
  TUIImageInfo folderImage;
  ASSERT_TRUE(Files().LoadImage(L"icon_folder.png", folderImage));
  FileInfoManager* icons = GetFileInfoManager();
  // None or several rows: the folder picture; one row: its type icon at 16 pixels.
  Select({});
  ASSERT_TRUE(PumpUntil([&] { return host.statusIcon == folderImage.pImage; }));
  Select({L"t.txt"});
  // The icon's index is read under the list's lock: the page's timer may list the folder
  // again while the status is awaited, and the row's record goes with the old rows.
  const std::optional<int> iconIndex = AtRow(L"t.txt", [&](int row) -> std::optional<int> {
    const auto* record = static_cast<const FileListItem*>(Files().List().GetItemData(row));
    if (record == nullptr) return std::nullopt;
    return record->iconIndex;
  });
  ASSERT_TRUE(iconIndex.has_value());
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"t.txt"; }));
  EXPECT_EQ(host.statusIcon, icons->GetIconImage(*iconIndex, 16));
  EXPECT_NE(host.statusIcon, nullptr);
  Select({L"docs"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"docs"; }));
  EXPECT_EQ(host.statusIcon, icons->GetIconImage(icons->GetFolderIconIndex(), 16));
  Select({L"t.txt", L"docs"});
  ASSERT_TRUE(PumpUntil([&] { return host.statusIcon == folderImage.pImage; }));
  // A lock leaves nothing of the files in the status bar.
  Select({L"t.txt"});
  ASSERT_TRUE(PumpUntil([&] { return host.status.first == L"t.txt"; }));
  Command(skydesk::VIEWCMD_LOCK);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_EQ(host.status, (std::pair<std::wstring, std::wstring>{}));
  EXPECT_EQ(host.statusIcon, nullptr);
  host.statusIcon = folderImage.pImage;  // what the tab leaves when it goes
  // Leaving the tab takes the icon away; a selection made meanwhile shows nothing.
  PostMessageW(Hwnd(), skydesk::WM_VIEW_DEACTIVATED, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return host.statusIcon == nullptr; }));
  const int calls = host.statusIconCalls;
  Select({L"t.txt"});
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(host.statusIconCalls, calls);
  EXPECT_EQ(host.statusIcon, nullptr);
}

TEST_F(SafeBoxFilePageTest, TheAddMenusItemsAreCountedAndTheRightButtonOverThePageIsTheListsMenu) {
  // Each item of the add menu records its usage event before its command runs.
  host.onDialog = [&](CComSkinDialog& dialog) { dlgtest::Click(dialog, CDlgCreateDir::kCancel); };
  const struct {
    UINT item;
    int stat;
  } items[] = {{CSafeBoxChildOfFileDlg::kMenuUpload, CSafeBoxChildOfFileDlg::kStatUpload},
               {CSafeBoxChildOfFileDlg::kMenuMoveIn, CSafeBoxChildOfFileDlg::kStatMoveIn},
               {CSafeBoxChildOfFileDlg::kMenuNewFolder, CSafeBoxChildOfFileDlg::kStatNewFolder}};
  for (const auto& i : items) {
    host.stats.clear();
    host.menuChoice = i.item;
    dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kAdd);
    EXPECT_EQ(host.stats, std::vector<int>{i.stat}) << i.item;
  }
  ASSERT_TRUE(PumpUntil([&] { return host.dialogsRun == 1 && host.pickerTitles.size() == 1; }));
  // The sort and view menus count nothing.
  host.stats.clear();
  host.menuChoice = CSafeBoxChildOfFileDlg::kMenuSortSize;
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kSort);
  EXPECT_TRUE(host.stats.empty());

  // The right button released over the page: within the list's area it opens the list's
  // menu, above it (the toolbar) nothing; nor while the list is not shown.
  host.menuChoice = 0;
  RECT listRect{};
  GetWindowRect(Files().List().GetSafeHwnd(), &listRect);
  POINT inside{listRect.left + 40, listRect.top + 40};
  ScreenToClient(Files().GetHWND(), &inside);
  auto releaseAt = [&](POINT p) {
    host.menuItems.clear();
    SendMessageW(Files().GetHWND(), WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    return !host.menuItems.empty();
  };
  EXPECT_TRUE(releaseAt(inside));
  EXPECT_EQ(host.menuItems.front(), L"上传文件(&U)...");
  EXPECT_FALSE(releaseAt(POINT{inside.x, 50}));
  // Another window's right-click report opens nothing either.
  host.menuItems.clear();
  SendMessageW(Files().GetHWND(), WM_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(Hwnd()), 0);
  EXPECT_TRUE(host.menuItems.empty());
  Files().SetListState(skydesk::SAFEBOX_LIST_REFRESHING);
  EXPECT_FALSE(releaseAt(inside));
}

// One pick from a row's right-click menu is one command to the service, as one press of the
// toolbar button is: the user right-clicks the row through the window and presses the entry's
// key in the menu on the screen. A second command would move or delete again.
TEST_F(SafeBoxFilePageTest, APickFromARowsMenuSendsOneCommandToTheService) {
  NewFolder(L"b");
  const auto settled = [&] { return manager.PendingCount() == 0 && !Files().RelistPending(); };
  host.realMenu = true;
  dlgtest::MenuKeyPresser user;  // each menu that opens gets the case's key once
  struct Case {
    const char* what;
    Qt::Key key;  // the entry's key in the menu
    const char* method;
    const wchar_t* name;  // the item's name
  };
  for (const Case& c : {Case{"转出保险箱 (move out)", Qt::Key_F, "SFile.transportFromSafeBoxP", L"out.txt"},
                        Case{"删除 (delete)", Qt::Key_D, "SFile.recycle", L"gone.txt"},
                        Case{"移动 (move)", Qt::Key_M, "SFile.move", L"moved.txt"}}) {
    SCOPED_TRACE(c.what);
    PutInSafeBox(win::WideToUtf8(c.name));
    ASSERT_TRUE(PumpUntil([&] { return RowOf(c.name) >= 0 && settled(); }));
    host.answers = {IDYES, IDYES};
    host.moveOutChoice = {L"/mirror"};
    host.onDialog = [&](CComSkinDialog& dialog) {
      if (auto* folders = dynamic_cast<CDlgSafeBoxDir*>(&dialog)) {
        ASSERT_TRUE(PumpUntil([&] { return folders->ItemOf(L"/b") != nullptr; }));
        ASSERT_TRUE(folders->SelectPath(L"/b"));
        dlgtest::Click(dialog, CDlgSafeBoxDir::kOk);
      } else {
        auto& move = dynamic_cast<CDumpFileOperate&>(dialog);
        ASSERT_TRUE(PumpUntil([&] { return move.IsEnded(); }));
        dlgtest::Click(dialog, CDumpFileOperate::kClose);
      }
    };
    // The service counts the requests of the method (each answered as usual, a little late).
    constexpr int kWatched = 50;
    ASSERT_TRUE(standIn.server.SetFault({.method = c.method, .count = kWatched, .delayMs = 1}));
    host.menusShown = 0;
    user.Press(c.key);
    Select({c.name});
    ASSERT_NO_FATAL_FAILURE(RightClickRow(c.name));
    ASSERT_TRUE(PumpUntil([&] { return RowOf(c.name) < 0 && settled(); }));
    // What the message queue still held has run.
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    ASSERT_TRUE(PumpUntil(settled));
    const int counted = RequestsCounted(standIn.server, c.method, kWatched);
    ASSERT_TRUE(standIn.server.ClearFaults());
    EXPECT_EQ(counted, 1) << "requests of " << c.method;
    EXPECT_EQ(host.menusShown, 1);
    host.onDialog = nullptr;
  }
  host.realMenu = false;
}

// The client locks (its lock command, or the engine's notice of an ended key) while a window
// over the box's content stands: the open-file box goes and its download stops with nothing
// opened, the move picker goes with nothing moved, the window of a move out already sent to
// the service goes, and no plain copy of what was opened before, or of the part that came
// down, stays readable in the cache. A file whose end was on the way as the lock came is not
// opened either.
TEST_F(SafeBoxPasteTest, ALockClosesTheOpenFileBoxAndThePickerAndDeletesTheOpenedCopies) {
  PutInSafeBox("t.txt", "text");
  PutInSafeBox("old.txt", "opened before");
  NewFolder(L"f");
  // The moves in list the folder again half a second after their answers, emptying the
  // rows and the selection: a case begins once that listing came.
  const auto listed = [&] { return Rows().size() == 3 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  host.hasViewer = false;
  enum class Window { kOpenBox, kPicker, kMoveOut };
  struct Case {
    const char* what;
    Window window;
    bool fileEndsWithTheLock;  // the download's end is on the way as the lock comes
  };
  for (const Case& c : {Case{"the open-file box while the file comes", Window::kOpenBox, false},
                        Case{"the open-file box as the file's end comes", Window::kOpenBox, true},
                        Case{"the move picker", Window::kPicker, false},
                        Case{"the window of a move out", Window::kMoveOut, false}}) {
    SCOPED_TRACE(c.what);
    if (window->Page() != skydesk::SAFEBOX_PAGE_FILES) {
      Enter(L"密码pw");  // the password again
      ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
      ASSERT_TRUE(PumpUntil(listed));
    }
    TempFolder::WriteBytes(win::FsPath(KeyOf(L"old.txt")), "opened before");
    binding.transfers.clear();
    binding.cancels.clear();
    host.opened.clear();
    bool shown = false;
    host.onDialog = [&](CComSkinDialog& dialog) {
      shown = true;
      if (c.window == Window::kOpenBox) {
        ASSERT_NE(dynamic_cast<CDlgOpenFile*>(&dialog), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
        TempFolder::WriteBytes(win::FsPath(KeyOf(L"t.txt")), c.fileEndsWithTheLock ? "text" : "te");
      } else if (c.window == Window::kPicker) {
        ASSERT_NE(dynamic_cast<CDlgSafeBoxDir*>(&dialog), nullptr);
      } else {
        auto* move = dynamic_cast<CDumpFileOperate*>(&dialog);
        ASSERT_NE(move, nullptr);
        EXPECT_TRUE(move->IsSafeBoxMove());
      }
      // The engine reports the file's end while the box is being locked.
      if (c.fileEndsWithTheLock) binding.onClean = [&] { End(L"/t.txt"); };
      PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks
    };
    const std::wstring chosen = c.window == Window::kOpenBox ? L"t.txt" : L"old.txt";
    Select({chosen});
    if (c.window == Window::kOpenBox) {
      dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kOpen);  // "打开" on the toolbar
    } else {
      // The user right-clicks the row and picks "转出保险箱(&F)..." or "移动(&M)".
      host.moveOutChoice = {L"/mirror"};
      host.menuChoice = c.window == Window::kMoveOut ? skydesk::VIEWCMD_MOVE_OUT : skydesk::VIEWCMD_MOVE;
      RECT row{};
      ASSERT_TRUE(AtRow(chosen, [&](int at) { return Files().List().GetItemRect(at, &row) != FALSE; }));
      MapWindowPoints(Files().List().GetSafeHwnd(), Hwnd(), reinterpret_cast<POINT*>(&row), 2);
      dlgtest::ClickThroughLoop(Hwnd(), QPoint(row.left + 20, (row.top + row.bottom) / 2), Qt::RightButton,
                                [](MSG&) { return false; });
      host.menuChoice = 0;
    }
    ASSERT_TRUE(PumpUntil([&] { return shown; }));
    // The dialog closed by itself (the host's run fails the case otherwise).
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    EXPECT_TRUE(manager.IsLocked());
    EXPECT_TRUE(host.opened.empty());
    if (c.window == Window::kOpenBox && !c.fileEndsWithTheLock) {
      ASSERT_TRUE(PumpUntil([&] { return binding.cancels == std::vector<std::wstring>{L"/t.txt"}; }));
    }
    EXPECT_FALSE(std::filesystem::exists(win::FsPath(KeyOf(L"old.txt"))));
    EXPECT_FALSE(std::filesystem::exists(win::FsPath(KeyOf(L"t.txt"))));
    host.onDialog = nullptr;
    binding.onClean = nullptr;
  }
  // Nothing was moved into the folder.
  std::vector<skydesk::CloudFileInfo> inF;
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(manager.ListFolder(L"/f", true));
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && manager.GetCachedChildren(L"/f", inF); }));
  EXPECT_TRUE(inF.empty());
}

// The client locks while an upload runs, and the upload ends afterwards: the refresh that its
// end brings asks nothing of the locked box (a listing without a key is refused, and a refusal
// slow to come would lock the box again after the password opened it), and the box, opened
// again, lists its folder and stays open.
TEST_F(SafeBoxFilePageTest, ARefreshThatComesDueWhileLockedAsksNothingAndTheReopenedBoxStaysOpen) {
  const auto dir = temp.Path("up");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "u.txt") << "u";
  host.uploadChoice = {win::Utf8ToWide((dir / "u.txt").string())};
  Command(skydesk::VIEWCMD_UPLOAD);
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1 && manager.PendingCount() == 0; }));
  PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);  // the client locks
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_TRUE(manager.IsLocked());

  // A listing asked for now is answered late, after the password's answer.
  ASSERT_TRUE(standIn.server.SetFault({.method = "SFile.getNodeListByNid", .delayMs = 3000}));
  End(L"/u.txt");  // the batch's end is posted to the page, which refreshes half a second later
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  ASSERT_TRUE(PumpUntil([&] { return !Files().RelistPending(); }));
  EXPECT_EQ(manager.PendingCount(), 0) << "the locked box was asked for its listing";
  ASSERT_TRUE(standIn.server.ClearFaults());

  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_FALSE(manager.IsLocked());
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
}

// A row pressed and pulled with the button held starts a drag out of the open box; over the
// locked box (the file page left shown after the manager's lock) the same gesture starts none,
// so nothing is offered for a download the box would refuse.
TEST_F(SafeBoxFilePageTest, NoRowIsDraggedOutOfALockedBox) {
  host.hasCopyWindow = true;
  PutInSafeBox("a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  int drags = 0;
  win::SetDragRunner([&](const QMimeData&, DWORD) {
    ++drags;
    return DWORD{DROPEFFECT_NONE};
  });
  QWindow* top = win::WidgetOf(Hwnd())->windowHandle();
  ASSERT_NE(top, nullptr);
  const auto pullRow = [&] {
    QPoint at;
    ASSERT_TRUE(RowNameAt(L"a.txt", at));
    QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, at);
    PumpOnce();
    QTest::mouseMove(top, at + QPoint(4, 12));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the list's start of a drag has run
    QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, at + QPoint(4, 12));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  };
  Select({L"a.txt"});
  ASSERT_NO_FATAL_FAILURE(pullRow());
  ASSERT_EQ(drags, 1) << "the gesture starts a drag out of the open box";

  manager.Lock();
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
  ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  Select({L"a.txt"});
  ASSERT_NO_FATAL_FAILURE(pullRow());
  win::SetDragRunner(nullptr);
  EXPECT_EQ(drags, 1) << "a row was dragged out of the locked box";
  EXPECT_TRUE(host.copiesToLocal.empty());
  EXPECT_TRUE(binding.Transfers().empty());
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// Over the locked box (the file page left shown after the manager's lock) a slow second click
// on a row's name opens no rename edit, now or a second later; opened again, it does.
TEST_F(SafeBoxFilePageTest, ASlowSecondClickOverALockedBoxOpensNoRenameEdit) {
  PutInSafeBox("b.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  win::ManualClock clock(GetTickCount64());
  const auto slowClicks = [&] {
    QPoint name;
    ASSERT_TRUE(RowNameAt(L"b.txt", name));
    Select({});
    for (int click = 0; click < 2; ++click) {  // the first selects the row, the second is slow
      dlgtest::ClickThroughLoop(Hwnd(), name, Qt::LeftButton, [](MSG&) { return false; });
      clock.Advance(700);  // longer than a double click
    }
    clock.Advance(1000);  // the rename's wait
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  };
  const auto editOverList = [&] {
    CInPlaceEdit* edit = GetInPlaceEdit();
    return edit->GetSafeHwnd() != nullptr && IsWindow(edit->GetSafeHwnd()) && IsWindowVisible(edit->GetSafeHwnd()) &&
           edit->GetParentHwnd() == Files().List().GetSafeHwnd() && edit->GetEditItem() >= 0;
  };
  manager.Lock();
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
  ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  ASSERT_NO_FATAL_FAILURE(slowClicks());
  EXPECT_FALSE(editOverList()) << "a rename edit opened over the locked box's list";
  EXPECT_FALSE(Files().List().IsRenamePending());

  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_NO_FATAL_FAILURE(OpenAgainIfLocked(listed));
  ASSERT_NO_FATAL_FAILURE(slowClicks());
  EXPECT_TRUE(editOverList()) << "the open box's row takes the slow click's rename";
  if (editOverList()) dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Escape);
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// A listing sent before a lock is answered after the box was opened again: the refusal of the
// old key (1002) leaves the new opening open, with its rows.
TEST_F(SafeBoxFilePageTest, ALateRefusalToARequestOfTheOpeningBeforeLeavesTheReopenedBoxOpen) {
  PutInSafeBox("a.txt");
  const auto listed = [&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.getNodeListByNid"));
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kRefresh);
  ASSERT_TRUE(AnswerHeld("SFile.getNodeListByNid")) << "the refresh was not sent";
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.getNodeListByNid"));
  ASSERT_TRUE(PumpUntil(listed));
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the late answer posted has run
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  EXPECT_FALSE(manager.IsLocked()) << "the late refusal locked the box opened after its request";
  EXPECT_EQ(Rows(), std::vector<std::wstring>{L"a.txt"});
}

// A move asked for before a lock whose answer, a refusal of the old key, comes after the box
// was opened again: the move is of the earlier opening, and its refusal is neither told nor
// locks the box opened since.
TEST_F(SafeBoxFilePageTest, ALateRefusalOfAMoveOfTheOpeningBeforeTellsNothing) {
  NewFolder(L"b");
  PutInSafeBox("f.txt");
  const auto listed = [&] { return Rows().size() == 2 && manager.PendingCount() == 0 && !Files().RelistPending(); };
  ASSERT_TRUE(PumpUntil(listed));
  // The service has ended the key as the user picks the move's folder; its refusal of the
  // move waits there.
  ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.move"));
  ASSERT_NO_FATAL_FAILURE(MoveIntoB(L"f.txt", [&] { ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe)); }));
  ASSERT_NO_FATAL_FAILURE(LockAndOpenAgainBeforeTheAnswer("SFile.move", [&] {
    return Rows().size() == 2 && manager.PendingCount() == 1 && !Files().RelistPending();
  }));
}

// Answers to commands sent before a lock that come after the box was opened again belong to
// the earlier opening: a move that went (which says "移动成功" in its own opening) and a
// rename the service refused (a name another client took) tell nothing, and the box opened
// since stays open.
TEST_F(SafeBoxFilePageTest, LateAnswersToCommandsOfTheOpeningBeforeTellNothing) {
  NewFolder(L"b");
  PutInSafeBox("f.txt");
  PutInSafeBox("g.txt", "other");
  const auto listed = [&] { return manager.PendingCount() == 0 && !Files().RelistPending() && !Rows().empty(); };
  ASSERT_TRUE(PumpUntil(listed));
  const auto moveIntoB = [&] { ASSERT_NO_FATAL_FAILURE(MoveIntoB(L"f.txt")); };
  const auto renameToATakenName = [&] {
    ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", win::WideToUtf8(manager.GetSafeKey())},
                                                       {"fname", "/taken.txt"}})
                  .Attr("errno"),
              "0");
    ASSERT_NO_FATAL_FAILURE(PressF2On(L"g.txt"));
    dlgtest::TypeThroughLoop(Hwnd(), L"taken");
    dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Return);
  };
  const struct {
    const char* what;
    const char* method;
    std::function<void()> ask;
  } cases[] = {{"a move that went", "SFile.move", moveIntoB},
               {"a rename the service refused", "SFile.rename", renameToATakenName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(HoldAnswer(c.method));
    ASSERT_NO_FATAL_FAILURE(c.ask());
    ASSERT_NO_FATAL_FAILURE(LockAndOpenAgainBeforeTheAnswer(c.method, [&] {
      return manager.PendingCount() == 1 && !Files().RelistPending() && !Rows().empty();
    }));
  }
}

// A move whose answer comes late, after the page listed another folder or after the box was
// locked and opened again: the folders it changed are listed anew when they are shown, so the
// folder the items went to shows them (not the rows it held before) and the one they left no
// longer does.
TEST_F(SafeBoxFilePageTest, AMoveAnsweredLateShowsTheItemsInTheirNewFolderOnly) {
  NewFolder(L"b");
  NewFolder(L"o");
  PutInSafeBox("m1.txt");
  PutInSafeBox("m2.txt", "other");
  const auto settled = [&] { return manager.PendingCount() == 0 && !Files().RelistPending(); };
  // Opens the folder's row; `waiting` commands (a held move) stay unanswered meanwhile.
  const auto open = [&](const std::wstring& folder, size_t waiting = 0) {
    ASSERT_TRUE(PumpUntil([&] { return RowOf(folder) >= 0 && manager.PendingCount() == waiting; }));
    OpenRow(folder);
    ASSERT_TRUE(PumpUntil([&] {
      const int state = Files().ListState();
      return Files().CurrentFolder() == L"/" + folder &&
             (state == skydesk::SAFEBOX_LIST_ROWS || state == skydesk::SAFEBOX_LIST_EMPTY) &&
             manager.PendingCount() == waiting;
    }));
  };
  const auto backToRoot = [&] {
    Files().NavigateTo(L"/", false, false, false);
    ASSERT_TRUE(ListedInto(L"/"));
  };
  // b is listed while empty: that listing is what the page holds for it.
  ASSERT_NO_FATAL_FAILURE(open(L"b"));
  EXPECT_TRUE(Rows().empty());
  ASSERT_NO_FATAL_FAILURE(backToRoot());

  const auto anotherFolderListed = [&] {
    ASSERT_TRUE(AnswerHeld("SFile.move")) << "the move was not sent";
    ASSERT_NO_FATAL_FAILURE(open(L"o", 1));
    host.messages.clear();
    ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.move"));
    ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && settled(); }));
    EXPECT_EQ(host.messages.back().text, L"移动成功");
  };
  const auto lockedAndOpenedAgain = [&] {
    ASSERT_NO_FATAL_FAILURE(LockAndOpenAgainBeforeTheAnswer("SFile.move", [&] {
      return Files().CurrentFolder() == L"/" && manager.PendingCount() == 1 && !Files().RelistPending() &&
             !Rows().empty();
    }));
  };
  const struct {
    const char* what;
    const wchar_t* moved;
    std::function<void()> answeredLate;
    std::vector<std::wstring> inB;
  } cases[] = {{"answered after another folder was listed", L"m1.txt", anotherFolderListed, {L"m1.txt"}},
               {"answered after the box was locked and opened again", L"m2.txt", lockedAndOpenedAgain,
                {L"m1.txt", L"m2.txt"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (Files().CurrentFolder() != L"/") {
      ASSERT_NO_FATAL_FAILURE(backToRoot());
    }
    ASSERT_TRUE(PumpUntil([&] { return RowOf(c.moved) >= 0 && settled(); }));
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.move"));
    ASSERT_NO_FATAL_FAILURE(MoveIntoB(c.moved));
    ASSERT_NO_FATAL_FAILURE(c.answeredLate());
    if (Files().CurrentFolder() != L"/") {
      ASSERT_NO_FATAL_FAILURE(backToRoot());
    }
    EXPECT_LT(RowOf(c.moved), 0) << "the folder the item left still shows it";
    ASSERT_NO_FATAL_FAILURE(open(L"b"));
    EXPECT_EQ(Rows(), c.inB) << "the folder the item went to shows the rows it held before";
  }
}

// The page's waiting box while a listing is on its way ends with the manager's lock (the
// engine's notice of an ended key), and one not shown yet never comes: the listing's answer,
// late, is that of an earlier opening. The page keeps showing what it held.
TEST_F(SafeBoxFilePageTest, TheManagersLockEndsTheWaitingBoxOfAListingOnItsWay) {
  PutInSafeBox("a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  const auto waitingShown = [&] {
    return Files().ListState() == skydesk::SAFEBOX_LIST_REFRESHING ||
           Files().GetControl(CSafeBoxChildOfFileDlg::kWaiting)->IsVisible();
  };
  const struct {
    const char* what;
    bool shownBeforeTheLock;
  } cases[] = {{"the waiting box shown", true}, {"the waiting box still to come", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The waiting box comes half a second after the listing was sent, on the window's timer.
    std::optional<win::ManualClock> clock;
    clock.emplace(GetTickCount64());
    ASSERT_NO_FATAL_FAILURE(HoldAnswer("SFile.getNodeListByNid"));
    dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kRefresh);
    ASSERT_TRUE(AnswerHeld("SFile.getNodeListByNid")) << "the refresh was not sent";
    if (c.shownBeforeTheLock) {
      clock->Advance(600);
      ASSERT_TRUE(PumpUntil(waitingShown));
    }
    manager.Lock();
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
    clock->Advance(600);
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // a timer still due has run
    EXPECT_FALSE(waitingShown()) << "the waiting box stands over the locked box";
    EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
    EXPECT_EQ(manager.PendingCount(), 1u) << "the listing's answer came already";
    ASSERT_NO_FATAL_FAILURE(LetAnswerGo("SFile.getNodeListByNid"));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    EXPECT_FALSE(waitingShown());
    clock.reset();
    // Opened again: the page lists its folder.
    dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    Enter(L"密码pw");
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1 && manager.PendingCount() == 0 && !Files().RelistPending(); }));
  }
}

// The path bar's segment drop-down offers the folder's sub-folders over the open box and none
// over the locked one (the file page left shown after the manager's lock).
TEST_F(SafeBoxFilePageTest, ThePathBarsDropDownShowsNothingOfALockedBox) {
  NewFolder(L"docs");
  Select({L"docs"});
  OpenRow(L"docs");
  ASSERT_TRUE(ListedInto(L"/docs"));
  auto* path = dynamic_cast<CUIFilePathCtrl*>(Files().GetControl(CSafeBoxChildOfFileDlg::kPathBar));
  ASSERT_NE(path, nullptr);
  Gdiplus::Bitmap arrowPicture(12, 20);  // the skin's arrows, which the test skin lacks
  TUIImageInfo arrowImage;
  arrowImage.pImage = &arrowPicture;
  path->SetArrowImage(arrowImage);
  path->SetDownArrowImage(arrowImage);
  const auto offeredAtTheRootsArrow = [&] {
    path->LayoutParts();
    std::vector<std::wstring> offered;
    EXPECT_EQ(path->GetSegments().size(), 2u);
    if (path->GetSegments().empty()) return offered;
    RECT arrow = path->GetSegments().front().rcArrow;
    EXPECT_GT(arrow.right, arrow.left);
    MapWindowPoints(Files().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&arrow), 2);
    dlgtest::ClickThroughLoop(Hwnd(), QPoint((arrow.left + arrow.right) / 2 + 1, (arrow.top + arrow.bottom) / 2),
                              Qt::LeftButton, [](MSG&) { return false; });
    EXPECT_EQ(path->GetDropKind(), CUIFilePathCtrl::kSegmentArrow);
    for (int i = 0; i < path->GetCount(); ++i) offered.emplace_back(path->GetItemAt(i)->GetText().GetData());
    path->OnDropDownClosed();
    return offered;
  };
  EXPECT_EQ(offeredAtTheRootsArrow(), std::vector<std::wstring>{L"docs"});
  manager.Lock();
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // the lock's notice has run
  ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES);
  EXPECT_EQ(offeredAtTheRootsArrow(), std::vector<std::wstring>{}) << "the locked box's folders were offered";
  path->SetArrowImage(TUIImageInfo{});  // the picture goes with this scope
  path->SetDownArrowImage(TUIImageInfo{});
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// The user visits /x, goes back, moves x into /b and then asks for x again with Forward: the
// folder is shown at its new place with what it holds, and the path bar names that place.
// When the move's answer was lost but the service moved it (the other case), the folder's
// listing tells where it is now.
TEST_F(SafeBoxFilePageTest, ForwardToAMovedFolderShowsItAtItsNewPlace) {
  NewFolder(L"b");
  const auto settled = [&] { return manager.PendingCount() == 0 && !Files().RelistPending(); };
  const auto press = [&](int button) {
    ASSERT_TRUE(Files().GetControl(button)->IsEnabled());
    dlgtest::Click(Files(), button);
  };
  const auto answered = [&](const std::wstring& folder) { ASSERT_NO_FATAL_FAILURE(MoveIntoB(folder)); };
  const auto answerLost = [&](const std::wstring& folder) {
    skydesk::CloudFileInfo moved, target;
    ASSERT_TRUE(manager.GetCachedFileInfo(L"/" + folder, moved));
    ASSERT_TRUE(manager.GetCachedFileInfo(L"/b", target));
    // Every try of the move loses its connection.
    ASSERT_TRUE(standIn.server.SetFault({.method = "SFile.move", .count = 10, .drop = true}));
    host.messages.clear();
    ASSERT_NO_FATAL_FAILURE(MoveIntoB(folder));
    ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty() && settled(); }));
    EXPECT_NE(host.messages.back().text, L"移动成功");
    ASSERT_TRUE(standIn.server.ClearFaults());
    // The service had moved it all the same.
    EXPECT_EQ(standIn.client
                  ->Call("SFile.move", {{"safe_key", win::WideToUtf8(manager.GetSafeKey())},
                                        {"nids", std::to_string(moved.nid)},
                                        {"dst_nid", std::to_string(target.nid)}})
                  .Attr("errno"),
              "0");
  };
  const struct {
    const char* what;
    const wchar_t* folder;
    std::function<void(const std::wstring&)> move;
  } cases[] = {{"the move answered", L"x", answered}, {"the move's answer lost", L"y", answerLost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = c.folder;
    NewFolder(folder);
    auto* bar = dynamic_cast<CUIFilePathCtrl*>(Files().GetControl(CSafeBoxChildOfFileDlg::kPathBar));
    ASSERT_NE(bar, nullptr);
    std::vector<std::wstring> history = bar->GetHistory();
    OpenRow(folder);
    ASSERT_TRUE(ListedInto(L"/" + folder));
    NewFolder(L"inner");
    ASSERT_NO_FATAL_FAILURE(press(CSafeBoxChildOfFileDlg::kBack));
    ASSERT_TRUE(ListedInto(L"/"));
    ASSERT_TRUE(PumpUntil(settled));
    ASSERT_NO_FATAL_FAILURE(c.move(folder));
    ASSERT_TRUE(PumpUntil(settled));

    ASSERT_NO_FATAL_FAILURE(press(CSafeBoxChildOfFileDlg::kForward));
    ASSERT_TRUE(ListedInto(L"/b/" + folder));
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"inner"});
    EXPECT_EQ(bar->GetPath(), L"我的文件保险箱\\b\\" + folder);
    // The folder took the place of the step it was reached by: Back goes to the root, and
    // Forward to the folder again, as if it had always been in /b.
    history.push_back(L"我的文件保险箱\\b\\" + folder);
    EXPECT_EQ(bar->GetHistory(), history);
    ASSERT_NO_FATAL_FAILURE(press(CSafeBoxChildOfFileDlg::kBack));
    ASSERT_TRUE(ListedInto(L"/"));
    EXPECT_EQ(bar->GetPath(), L"我的文件保险箱");
    ASSERT_NO_FATAL_FAILURE(press(CSafeBoxChildOfFileDlg::kForward));
    ASSERT_TRUE(ListedInto(L"/b/" + folder));
    EXPECT_EQ(bar->GetHistory(), history);
    EXPECT_EQ(bar->GetHistoryIndex(), static_cast<int>(history.size()) - 1);
    EXPECT_FALSE(Files().GetControl(CSafeBoxChildOfFileDlg::kForward)->IsEnabled());
    Files().NavigateTo(L"/", false, false, false);
    ASSERT_TRUE(ListedInto(L"/"));
  }
}

// Another client moves a folder into /b while this page still shows it at its old place: a
// download of its row fetches what it holds at its new place into a folder of its name, and an
// upload into it (the page showing it) goes to the new place, not to the old path.
TEST_F(SafeBoxFilePageTest, ADownloadOfAndAnUploadIntoAFolderMovedElsewhereFollowIt) {
  for (const wchar_t* folder : {L"b", L"x", L"y"}) NewFolder(folder);
  PutInSafeBox("f.txt");
  PutInSafeBox("g.txt");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(L"f.txt") >= 0 && RowOf(L"g.txt") >= 0 && manager.PendingCount() == 0; }));
  const std::string key = win::WideToUtf8(manager.GetSafeKey());
  const auto moveElsewhere = [&](const std::wstring& what, const std::wstring& into) {
    skydesk::CloudFileInfo item, target;
    ASSERT_TRUE(manager.GetCachedFileInfo(what, item));
    ASSERT_TRUE(manager.GetCachedFileInfo(into, target));
    ASSERT_EQ(standIn.client
                  ->Call("SFile.move", {{"safe_key", key}, {"nids", std::to_string(item.nid)}, {"dst_nid", std::to_string(target.nid)}})
                  .Attr("errno"),
              "0");
  };
  ASSERT_NO_FATAL_FAILURE(moveElsewhere(L"/f.txt", L"/x"));
  ASSERT_NO_FATAL_FAILURE(moveElsewhere(L"/g.txt", L"/y"));
  ASSERT_NO_FATAL_FAILURE(moveElsewhere(L"/x", L"/b"));

  const auto down = temp.Path("down");
  std::filesystem::create_directories(down);
  host.downloadChoice = win::Utf8ToWide(down.string());
  Select({L"x"});
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kDownload);
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/b/x/f.txt");
  EXPECT_EQ(binding.Transfers()[0].local, win::Utf8ToWide((down / "x").string()));
  EXPECT_TRUE(std::filesystem::is_directory(down / "x"));
  End(L"/b/x/f.txt");
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  binding.transfers.clear();

  // (A folder that holds nothing could not be told from its listing: y holds g.txt.)
  OpenRow(L"y");
  ASSERT_TRUE(ListedInto(L"/y"));
  ASSERT_EQ(Rows(), std::vector<std::wstring>{L"g.txt"});
  ASSERT_NO_FATAL_FAILURE(moveElsewhere(L"/y", L"/b"));
  const auto up = temp.Path("up");
  std::filesystem::create_directories(up);
  std::ofstream(up / "u.txt") << "u";
  host.uploadChoice = {win::Utf8ToWide((up / "u.txt").string())};
  host.messages.clear();
  Command(skydesk::VIEWCMD_UPLOAD);
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 1; }));
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/b/y/u.txt");
  EXPECT_TRUE(host.messages.empty());
  End(L"/b/y/u.txt");
  // The batch's end lists the folder again: the page shows it at its new place.
  ASSERT_TRUE(ListedInto(L"/b/y"));
  auto* bar = dynamic_cast<CUIFilePathCtrl*>(Files().GetControl(CSafeBoxChildOfFileDlg::kPathBar));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPath(), L"我的文件保险箱\\b\\y");
}
