// The mirror picker over the binding bound to the scripted engine: what each mode lists
// (extension filter, shortcuts without ".lnk"), opening and leaving folders, the path line
// and what OK answers in each mode.
#include "netdisk/cloud_dir_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "lists/list_messages.h"
#include "view_fixture.h"
#include "win/window.h"

namespace {

using desk::testing::BindingTest;

class CloudDirLocalTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    for (const wchar_t* f : {L"sub", L"sub/deeper", L"say \"hi\""}) engine->Know(At(f), skyapi::kItemSynced, true);
    for (const wchar_t* f : {L"a.jpg", L"b.PNG", L"c.png", L"d.txt", L"x.lnk", L"bank.lnk", L"sub/in.jpg"})
      engine->Know(At(f));
  }
  // Opens the picker and waits for its first listing.
  void Open(CDlgCloudDirLocal& d, int selectFiles, const std::wstring& initialFolder = L"") {
    d.SetParams(root, binding.get(), selectFiles, nullptr, 0);
    if (!initialFolder.empty()) d.SetInitialFolder(initialFolder);
    ASSERT_NE(d.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
    ShowWindow(d.GetHWND(), SW_SHOWNOACTIVATE);
    const size_t before = engine->Count("FreePathInfoList");
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return engine->Count("FreePathInfoList") > before; }));
  }
  std::vector<std::wstring> Names(CDlgCloudDirLocal& d) {
    std::vector<std::wstring> out;
    d.List().Lock();  // the list's drawing thread may sort the rows meanwhile
    for (int i = 0, n = d.List().GetItemCount(1); i < n; ++i) out.push_back(d.List().GetCellText(i, 0).GetString());
    d.List().Unlock();
    std::sort(out.begin(), out.end());
    return out;
  }
  // A row's index holds only under the list's lock (its drawing thread sorts the rows), so
  // the rows are found and used under one hold.
  int Row(CDlgCloudDirLocal& d, const std::wstring& relative) { return d.List().FindItem(At(relative).c_str()); }
  void Select(CDlgCloudDirLocal& d, const std::vector<std::wstring>& relatives) {
    CListItemsLock lock(d.List());
    d.List().SelectAllItems(false);
    for (const auto& r : relatives) ASSERT_TRUE(d.List().SelectItem(Row(d, r), true, true)) << win::WideToUtf8(r);
  }
  // Opens a row as the list does (Enter or a double click), the picker reading the row it is
  // sent under the same hold (it lists the row's folder there, waiting on nothing).
  void OpenRow(CDlgCloudDirLocal& d, const std::wstring& relative) {
    CListItemsLock lock(d.List());
    const int row = Row(d, relative);
    ASSERT_GE(row, 0) << win::WideToUtf8(relative);
    SendMessageW(d.GetHWND(), WM_LIST_ITEM_OPEN, 2, row);
  }
};

TEST_F(CloudDirLocalTest, FileModeListsFilesAndFoldersWithShortcutsShownWithoutTheirExtension) {
  CDlgCloudDirLocal d;
  Open(d, 1);
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"a.jpg", L"b.PNG", L"bank", L"c.png", L"d.txt", L"say \"hi\"",
                                                 L"sub", L"x"}));
  EXPECT_EQ(d.GetPathLine(), L"网盘");
  EXPECT_EQ(d.PromptText(), L"请选择要分享到群的文件：");
  // OK with nothing selected keeps the dialog; with files, they are the answer.
  dlgtest::Click(d, CDlgCloudDirLocal::kOk);
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  Select(d, {L"a.jpg", L"x.lnk"});
  dlgtest::Click(d, CDlgCloudDirLocal::kOk);
  std::vector<std::wstring> chosen;
  d.GetSelectedPaths(chosen);
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<std::wstring>{At(L"a.jpg"), At(L"x.lnk")}));
  EXPECT_TRUE(dlgtest::PumpUntilGone(d.GetHWND()));
  EXPECT_EQ(d.GetResult(), IDOK);
}

TEST_F(CloudDirLocalTest, AnExtensionFilterKeepsFoldersAndOnlyTheExactExtensions) {
  CDlgCloudDirLocal d;
  d.SetExtensions(L".jpg;.png;;");
  Open(d, 1);
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"a.jpg", L"c.png", L"say \"hi\"", L"sub"}));  // not b.PNG
}

// The list opens at a folder inside the root (and goes up from there); a folder outside the
// root, or one whose name only begins like the root's, opens the root.
TEST_F(CloudDirLocalTest, TheInitialFolderOpensWhenItLiesInsideTheRoot) {
  const struct {
    std::wstring folder;
    std::vector<std::wstring> names;
  } cases[] = {
      {At(L"sub/"), {L"deeper", L"in.jpg"}},
      {temp.Path("elsewhere"), {L"a.jpg", L"c.png", L"say \"hi\"", L"sub"}},
      {root + L"x", {L"a.jpg", L"c.png", L"say \"hi\"", L"sub"}},
  };
  for (const auto& c : cases) {
    CDlgCloudDirLocal d;
    d.SetExtensions(L".jpg;.png");
    Open(d, 1, c.folder);
    EXPECT_EQ(Names(d), c.names) << win::WideToUtf8(c.folder);
  }
  CDlgCloudDirLocal d;
  Open(d, 1, At(L"sub"));
  d.GoUp();
  EXPECT_EQ(d.GetCurrentFolder(), root);
}

TEST_F(CloudDirLocalTest, FolderModeOpensFoldersGoesUpAndAnswersTheFolderShown) {
  CDlgCloudDirLocal d;
  Open(d, 0);
  EXPECT_EQ(d.PromptText(), L"请选择要收藏到的位置：");
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"say \"hi\"", L"sub"}));
  // The up button at the root lists nothing.
  const size_t listings = engine->Count("FreePathInfoList");
  dlgtest::Click(d, CDlgCloudDirLocal::kUp);
  EXPECT_EQ(engine->Count("FreePathInfoList"), listings);
  // Opening a row (Enter or a double click) shows that folder.
  OpenRow(d, L"sub");
  EXPECT_EQ(d.GetCurrentFolder(), At(L"sub"));
  EXPECT_EQ(d.GetPathLine(), L"网盘/sub");
  EXPECT_EQ(Names(d), std::vector<std::wstring>{L"deeper"});
  dlgtest::Click(d, CDlgCloudDirLocal::kUp);
  EXPECT_EQ(d.GetCurrentFolder(), root);
  // OK with nothing selected answers the folder shown; with a row, that row.
  OpenRow(d, L"say \"hi\"");
  d.List().SelectAllItems(false);
  dlgtest::Click(d, CDlgCloudDirLocal::kOk);
  std::vector<std::wstring> chosen;
  d.GetSelectedPaths(chosen);
  EXPECT_EQ(chosen, std::vector<std::wstring>{At(L"say \"hi\"")});
}

TEST_F(CloudDirLocalTest, OpenFolderOnOkOpensASelectedFolderInsteadOfEnding) {
  CDlgCloudDirLocal d;
  d.SetOpenFolderOnOk(1);
  Open(d, 1);
  Select(d, {L"a.jpg", L"sub"});
  dlgtest::Click(d, CDlgCloudDirLocal::kOk);
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  EXPECT_EQ(d.GetCurrentFolder(), At(L"sub"));
  EXPECT_EQ(Names(d), (std::vector<std::wstring>{L"deeper", L"in.jpg"}));
}

// A double click opens the folder clicked though the rows were sorted the other way round
// before the picker took the list's message: not the folder that came to the row's place.
TEST_F(CloudDirLocalTest, ADoubleClickOpensTheFolderClickedThoughTheRowsWereSortedBeforeItsMessageCame) {
  CDlgCloudDirLocal d;
  Open(d, 0);
  CFileListCtrlEx& list = d.List();
  RECT rect{};
  ASSERT_TRUE(dlgtest::PumpUntil([&] {
    CListItemsLock lock(list);
    return list.GetItemRect(Row(d, L"sub"), &rect) && rect.bottom > rect.top;
  }));
  const int clicked = Row(d, L"sub");
  MSG open{};
  ASSERT_TRUE(dlgtest::DoubleClickAndTakePosted(list.GetSafeHwnd(), rect, WM_LIST_ITEM_OPEN, &open));
  list.SetSortColumn(list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending() == 0, 0);
  list.ResortNow();
  ASSERT_NE(Row(d, L"sub"), clicked);
  DispatchMessageW(&open);
  EXPECT_EQ(d.GetCurrentFolder(), At(L"sub"));
}

// OK reads the selected rows as one step: the list's drawing thread sorts the rows meanwhile
// (here a thread that sorts without pause), and a row's index read apart from its path and
// kind named another row, so that the folder selected was missed and the dialog ended.
TEST_F(CloudDirLocalTest, OkReadsTheSelectedRowsInOneStepWhileAnotherThreadSortsThem) {
  CDlgCloudDirLocal d;
  d.SetOpenFolderOnOk(1);
  Open(d, 1);
  std::atomic<bool> stop{false};
  std::thread sorter([&] {
    for (bool descending = false; !stop; descending = !descending) d.List().SortItem(0, descending);
  });
  const auto rounds = [&] {
    for (int round = 0; round < 300; ++round) {
      Select(d, {L"sub"});
      dlgtest::Click(d, CDlgCloudDirLocal::kOk);
      ASSERT_TRUE(IsWindow(d.GetHWND())) << "round " << round;
      ASSERT_EQ(d.GetCurrentFolder(), At(L"sub")) << "round " << round;
      dlgtest::Click(d, CDlgCloudDirLocal::kUp);
      ASSERT_EQ(d.GetCurrentFolder(), root) << "round " << round;
    }
  };
  rounds();
  stop = true;
  sorter.join();
}

TEST_F(CloudDirLocalTest, PromptFollowsTitleSafeBoxAndMode) {
  const struct {
    std::wstring title;
    int selectFiles, toSafeBox;
    std::wstring expected;
  } cases[] = {{L"", 1, 1, L"请选择要转入到保险箱的文件："},
               {L"", 1, 0, L"请选择要分享到群的文件："},
               {L"", 0, 0, L"请选择要收藏到的位置："},
               {L"自己的话", 1, 1, L"自己的话"}};
  for (const auto& c : cases) {
    CDlgCloudDirLocal d;
    d.SetParams(root, binding.get(), c.selectFiles, nullptr, c.toSafeBox);
    d.SetTitle(c.title);
    EXPECT_EQ(d.PromptText(), c.expected);
  }
}

}  // namespace

// A keyboard user picks a destination folder in the picker's modal run: the list has the
// focus and takes End, Home and the arrows (a detail list: one row per line), Enter opens the folder selected, Backspace goes back up, Tab leaves the
// list for OK and Enter there answers the folder shown.
TEST_F(CloudDirLocalTest, AKeyboardUserMovesInTheListOpensAFolderAndPicksItInTheModalRun) {
  CDlgCloudDirLocal d;
  d.SetParams(root, binding.get(), 0, nullptr, 0);
  const auto selected = [&](const std::wstring& relative) {
    CListItemsLock lock(d.List());
    return d.List().GetSelectedItems(true) == std::vector<int>{Row(d, relative)};
  };
  const auto listed = [&](const std::wstring& folder, size_t rows) {
    CListItemsLock lock(d.List());
    return d.GetCurrentFolder() == folder && d.List().GetItemCount(1) == static_cast<int>(rows);
  };
  const auto laidOut = [&] {
    CListItemsLock lock(d.List());
    RECT rect{};
    return d.List().GetItemRect(Row(d, L"sub"), &rect) && rect.bottom > rect.top;
  };
  HWND shown = nullptr;
  dlgtest::ModalKeys person;
  person.Press([&] { return d.GetHWND(); },
               [&] { return (shown = d.GetHWND()) != nullptr && IsWindowVisible(shown) && GetFocus() == d.List().GetSafeHwnd() && listed(root, 2) && laidOut(); },
               {{"End selects the last row", Qt::Key_End, [&] { return selected(L"sub"); }},
                {"Home selects the first row", Qt::Key_Home, [&] { return selected(L"say \"hi\""); }},
                {"Down selects the next row", Qt::Key_Down, [&] { return selected(L"sub"); }},
                {"Up selects the row above", Qt::Key_Up, [&] { return selected(L"say \"hi\""); }},
                {"End again", Qt::Key_End, [&] { return selected(L"sub"); }},
                {"Enter opens the folder selected", Qt::Key_Return, [&] { return listed(At(L"sub"), 1); }},
                {"Backspace goes up", Qt::Key_Backspace, [&] { return listed(root, 2); }},
                {"End in the folder above", Qt::Key_End, [&] { return selected(L"sub"); }},
                {"Enter opens it again", Qt::Key_Return, [&] { return listed(At(L"sub"), 1); }},
                {"Tab leaves the list for Cancel", Qt::Key_Tab,
                 [&] { return GetFocus() != d.List().GetSafeHwnd() && d.GetPaintManager().GetFocus() == d.GetControl(CDlgCloudDirLocal::kCancel); }},
                {"Tab again reaches OK", Qt::Key_Tab, [&] { return d.GetPaintManager().GetFocus() == d.GetControl(CDlgCloudDirLocal::kOk); }},
                {"Enter presses OK", Qt::Key_Return, [&] { return !IsWindow(shown); }}});
  EXPECT_EQ(d.DoModal(), IDOK);
  std::vector<std::wstring> chosen;
  d.GetSelectedPaths(chosen);
  EXPECT_EQ(chosen, std::vector<std::wstring>{At(L"sub")});
}
