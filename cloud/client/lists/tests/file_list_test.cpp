// The file list: comparisons of the file columns, keyboard commands with their modifier
// rules and statistics, folder aliases, tooltips and the clipboard-viewer chain.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "list_test_support.h"
#include "lists/file_list.h"
#include "lists/list_messages.h"
#include "win/clipboard.h"
#include "win/testing/recording.h"
#include "win/window.h"

namespace {

using lists_test::EnsureApp;
using lists_test::Pump;

bool ListCommand(UINT m) { return m == WM_LIST_COMMAND || m == WM_LIST_CONTEXT_MENU; }

struct Entry {
  const wchar_t* name;
  int folder;
  std::uint64_t size;
  std::int64_t mtime;
  const wchar_t* type;
};

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    recorder = lists_test::MakeRecordingParent(L"FileListParent", ListCommand, 420, 320);
    parent = recorder->hwnd;
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 5));
    for (const wchar_t* title : {L"名称", L"位置", L"修改日期", L"类型", L"大小"}) list.InsertColumn(0, title, 80, 0);
    list.SetColumnSortKeyText(0, true);
    list.SetColumnSortKeyText(3, true);
    list.SetColumnSort(0, 1, CFileListCtrlEx::CompareByName, 0);
    list.SetColumnSort(2, 3, CFileListCtrlEx::CompareByTime, 0);
    list.SetColumnSort(3, 4, CFileListCtrlEx::CompareByType, 0);
    list.SetColumnSort(4, 5, CFileListCtrlEx::CompareBySize, 0);
    list.SetDrawEnabled(false, false, false, false);
    recorder->posted.clear();
  }
  void TearDown() override {
    list.DestroyWindow();
    recorder.reset();
  }
  void Add(const Entry& e) {
    int row = list.AddItem(list.GetItemCount(1), e.name, CString(L"/disk/") + e.name, false, nullptr);
    list.SetItemText(row, 3, e.type, nullptr, false);
    auto item = std::make_unique<FileListItem>();
    item->isFolder = e.folder;
    item->size = e.size;
    item->mtime = e.mtime;
    list.SetItemData(row, item.get());
    items.push_back(std::move(item));
  }
  std::vector<std::wstring> Order() {
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetItemCount(1); ++i) names.emplace_back(list.GetCellText(i, 0).GetString());
    return names;
  }
  std::unique_ptr<win::testing::RecordingWindow> recorder;
  HWND parent = nullptr;
  CFileListCtrlEx list;
  std::vector<std::unique_ptr<FileListItem>> items;
};

TEST_F(FileListTest, EachColumnSortsFoldersFirstAndDescendingPutsThemLast) {
  for (const Entry& e : std::initializer_list<Entry>{{L"file10.txt", 0, 5, 10, L"TXT"},
                                                     {L"file9.txt", 0, 5, -3, L"TXT"},
                                                     {L"Docs", 1, 5, 7, L"文件夹"},
                                                     {L"啊.doc", 0, 1, 0, L"DOC"},
                                                     {L"波.doc", 0, 9, 0, L"DOC"}}) {
    Add(e);
  }
  struct Case {
    int column;
    bool descending;
    std::vector<std::wstring> order;
  };
  const Case cases[] = {
      // Digit runs compare as numbers; Chinese names in pinyin order after ASCII.
      {0, false, {L"Docs", L"file9.txt", L"file10.txt", L"啊.doc", L"波.doc"}},
      {0, true, {L"波.doc", L"啊.doc", L"file10.txt", L"file9.txt", L"Docs"}},
      // A negative time comes before 0; the folder leads whatever its time.
      {2, false, {L"Docs", L"file9.txt", L"啊.doc", L"波.doc", L"file10.txt"}},
      // Sizes: equal sizes fall to the name rule, which puts the folder first.
      {4, false, {L"啊.doc", L"Docs", L"file9.txt", L"file10.txt", L"波.doc"}},
      {3, false, {L"Docs", L"啊.doc", L"波.doc", L"file9.txt", L"file10.txt"}},
  };
  for (const Case& c : cases) {
    list.SortItem(c.column, c.descending);
    EXPECT_EQ(Order(), c.order) << "column " << c.column << (c.descending ? " descending" : "");
  }
}

TEST_F(FileListTest, TheFastSortOrdersRowsAsTheirCompareFunctionDoes) {
  // Names that compare equal ("a1" and "a01"), equal sizes and times, folders among files.
  const wchar_t* stems[] = {L"a", L"A0", L"b", L"照片", L"第", L"_x"};
  for (int i = 0; i < 240; ++i) {
    std::wstring name = stems[i % 6];
    name += (i % 4 == 0 ? L"0" : L"") + std::to_wstring(i % 17);
    name += L"." + std::to_wstring(i);  // keys stay distinct; "a01.5" and "a1.5" may still tie
    if (i % 5 == 0) name = stems[i % 6] + std::to_wstring(i % 3) + L"~" + std::to_wstring(i);
    if (i % 11 == 0) name = std::wstring(30, L'长') + std::to_wstring(i % 4) + L"." + std::to_wstring(i);  // long keys
    Add({name.c_str(), i % 7 == 0 ? 1 : 0, static_cast<std::uint64_t>(i % 5), (i % 4) - 2, L"X"});
  }
  for (ListCompareFunc compare : {&CFileListCtrlEx::CompareByName, &CFileListCtrlEx::CompareByTime,
                                  &CFileListCtrlEx::CompareBySize}) {
    ASSERT_NE(CFileListCtrlEx::SortPartsOf(compare), nullptr);
    // The reference: key order, then a stable sort by the compare function itself.
    std::vector<const RowInfo*> rows;
    for (int i = 0; i < list.GetItemCount(1); ++i) rows.push_back(list.GetItem(i));
    std::sort(rows.begin(), rows.end(), [](const RowInfo* a, const RowInfo* b) { return a->key < b->key; });
    std::stable_sort(rows.begin(), rows.end(), compare);
    std::vector<std::wstring> expected;
    for (const RowInfo* row : rows) expected.emplace_back(row->cells[0]->text.GetString());
    const int column = compare == &CFileListCtrlEx::CompareByName ? 0 : compare == &CFileListCtrlEx::CompareByTime ? 2 : 4;
    list.SortItem(column, false);
    EXPECT_EQ(Order(), expected) << "column " << column;
    list.SortItem(column, true);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Order(), expected) << "column " << column << " descending";
  }
}

TEST_F(FileListTest, RowsWithoutDataNeverGoFirst) {
  RowInfo bare;
  Add({L"a", 0, 1, 1, L"X"});
  EXPECT_FALSE(CFileListCtrlEx::CompareByName(&bare, list.GetItem(0)));
  EXPECT_FALSE(CFileListCtrlEx::CompareByName(list.GetItem(0), &bare));
  EXPECT_FALSE(CFileListCtrlEx::CompareBySize(list.GetItem(0), list.GetItem(0)));
}

TEST_F(FileListTest, KeysPostTheirCommandsOnlyWithTheRightModifiers) {
  std::vector<std::string> stats;
  std::vector<int> events;
  SetListHooks({nullptr, nullptr, [&](const char* line) { stats.emplace_back(line); }, [&](int id) { events.push_back(id); }});
  Add({L"a", 0, 1, 1, L"X"});
  Add({L"b", 0, 1, 1, L"X"});
  struct Case {
    std::vector<int> held;
    WPARAM key;
    int command;  // 0: none
  };
  const Case cases[] = {
      {{VK_CONTROL}, 'C', kCmdCopy},  {{VK_CONTROL}, 'V', kCmdPaste}, {{VK_CONTROL}, 'X', kCmdCut},
      {{}, VK_DELETE, kCmdDelete},    {{}, VK_F2, kCmdRename},        {{}, VK_F5, kCmdRefresh},
      {{VK_CONTROL, VK_MENU}, 'C', 0}, {{VK_CONTROL}, VK_DELETE, 0},  {{VK_CONTROL, VK_MENU}, VK_F2, kCmdRename},
      {{VK_CONTROL}, 'Z', 0},          {{}, 'C', 0},
  };
  for (const Case& c : cases) {
    recorder->posted.clear();
    for (int vk : c.held) win::PressKey(vk, true);
    SendMessageW(list, WM_KEYDOWN, c.key, 0);
    for (int vk : c.held) win::PressKey(vk, false);
    Pump();
    if (c.command == 0) {
      EXPECT_TRUE(recorder->posted.empty()) << "key " << c.key;
    } else {
      ASSERT_EQ(recorder->posted.size(), 1u) << "key " << c.key;
      EXPECT_EQ(recorder->posted[0].wParam, static_cast<WPARAM>(c.command));
    }
  }
  EXPECT_EQ(events, (std::vector<int>{263, 260, 265, 260}));
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_NE(stats[0].find("from=4&fangshi=2"), std::string::npos);
  // Ctrl+A selects every row and posts no command.
  win::PressKey(VK_CONTROL, true);
  SendMessageW(list, WM_KEYDOWN, 'A', 0);
  win::PressKey(VK_CONTROL, false);
  EXPECT_EQ(list.GetSelectedItems(false).size(), 2u);
  SetListHooks({});
}

TEST_F(FileListTest, AliasesKeepTheFirstAndTooltipsSkipEmptyColumns) {
  list.SetFolderAlias(L"/Disk/Photos", L"我的照片");
  list.SetFolderAlias(L"/disk/photos", L"其他");
  EXPECT_EQ(list.GetFolderAlias(L"/DISK/PHOTOS"), L"我的照片");
  list.SetFolderAlias(L"/disk/photos", nullptr);
  EXPECT_EQ(list.GetFolderAlias(L"/disk/photos"), L"");
  list.SetRootPath(L"C:\\Cloud\\\\");
  EXPECT_EQ(list.GetRootPath(), CString(L"C:\\Cloud"));

  Add({L"a.txt", 0, 1, 1, L"TXT"});
  list.AddTooltipField(L"", 0);
  list.AddTooltipField(L"大小：", 4);
  list.AddTooltipField(L"类型：", 3);
  EXPECT_EQ(list.ComposeTooltip(0), CString(L"a.txt\r\n类型：TXT\r\n"));
  EXPECT_TRUE(list.ComposeTooltip(9).IsEmpty());
  // Hovering the row shows it in the list's tooltip window.
  list.SetDisplayMode(1);
  list.Layout(0, -1);
  RECT r;
  ASSERT_TRUE(list.GetItemRect(0, &r));
  SendMessageW(list, WM_MOUSEHOVER, 0, MAKELPARAM(r.left + 10, (r.top + r.bottom) / 2));
  ASSERT_NE(list.GetTooltipWindow(), nullptr);
  EXPECT_EQ(list.GetTooltipText(), CString(L"a.txt\r\n类型：TXT\r\n"));
}

TEST_F(FileListTest, TheFirstClipboardNoticeKeepsCutRowsAndALaterChangeClearsThem) {
  Add({L"a", 0, 1, 1, L"X"});
  Add({L"b", 0, 1, 1, L"X"});
  list.SetItemCut(0, true);
  list.SetItemCut(1, true);
  list.InstallClipboardViewer();
  Pump();
  EXPECT_TRUE(list.GetItem(0)->cut);
  SendMessageW(list, WM_DRAWCLIPBOARD, 0, 0);  // the clipboard changed
  SendMessageW(list, WM_TIMER, 9000, 0);       // 10 ms later
  EXPECT_FALSE(list.GetItem(0)->cut);
  EXPECT_FALSE(list.GetItem(1)->cut);
  list.RemoveClipboardViewer();
  EXPECT_FALSE(list.IsClipboardViewer());
}

TEST_F(FileListTest, ARightClickInsideTheListAsksTheViewForItsMenu) {
  SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
  SendMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
  Pump();
  ASSERT_FALSE(recorder->posted.empty());
  EXPECT_EQ(recorder->posted.back().message, WM_LIST_CONTEXT_MENU);
}

}  // namespace
