// The simple list's model: keys, rows, cells, columns, sort keys and redraw requests.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text_format.h"
#include "lists/simple_list.h"
#include "win/sync.h"

namespace {

// A fresh list for each test, driven straight through its model calls. No window is created and
// nothing is laid out or drawn here, so results come from the stored rows, keys and columns alone.
class SimpleListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.InsertColumn(1, L"名称", 200, 0);
    list.InsertColumn(2, L"大小", 80, 0);
    list.SetColumnSortKeyText(0, true);
  }
  // Appends a row at the end and returns its index, or -1 when the list refuses it. The key
  // carries a capital D on purpose: the list lowers keys, so tests may look up "/disk/..." or
  // "/DISK/..." alike.
  int Add(const wchar_t* name) {
    CString key = CString(L"/Disk/") + name;
    return list.AddItem(list.GetItemCount(1), name, key, false, nullptr);
  }
  CSimpleListCtrl list;
};

TEST_F(SimpleListModelTest, KeysAreFoundInAnyCaseAndKeptLowerCased) {
  ASSERT_EQ(Add(L"Readme.TXT"), 0);
  EXPECT_EQ(list.FindItem(L"/DISK/README.txt"), 0);
  EXPECT_EQ(list.GetItemKey(0), CString(L"/disk/readme.txt"));
  EXPECT_EQ(list.FindItem(L""), -1);
  EXPECT_EQ(list.FindItem(L"/disk/other"), -1);
}

TEST_F(SimpleListModelTest, AKeyAddedTwiceInAnyCaseIsRefused) {
  ASSERT_EQ(Add(L"a.txt"), 0);
  // A refused add must leave no trace: neither the duplicate nor the empty key may raise the count
  // or leave a row at index 1.
  EXPECT_EQ(list.AddItem(1, L"A.TXT", L"/DISK/A.TXT", false, nullptr), -1);
  EXPECT_EQ(list.AddItem(1, L"x", L"", false, nullptr), -1);
  EXPECT_EQ(list.GetItemCount(1), 1);
  EXPECT_EQ(list.GetItem(1), nullptr);
}

TEST_F(SimpleListModelTest, RemovingAMiddleRowRenumbersTheRest) {
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) Add(name);
  // RemoveItem answers 1 for a row removed and 0 for an index past the end. Taking out b at 1
  // moves c from 2 to 1 and d from 3 to 2, and both the key lookup and each row's own index must
  // follow.
  EXPECT_EQ(list.RemoveItem(1), 1);
  EXPECT_EQ(list.RemoveItem(7), 0);
  EXPECT_EQ(list.GetItemCount(1), 3);
  EXPECT_EQ(list.FindItem(L"/disk/c"), 1);
  EXPECT_EQ(list.FindItem(L"/disk/d"), 2);
  EXPECT_EQ(list.FindItem(L"/disk/b"), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetItem(i)->index, i);
}

TEST_F(SimpleListModelTest, DisabledRowsCountOnlyInModeOne) {
  for (const wchar_t* name : {L"a", L"b", L"c"}) Add(name);
  list.SetItemEnabled(1, false);
  EXPECT_EQ(list.GetItemCount(1), 3);
  // Mode 0 leaves disabled rows out, so three rows with one disabled count as 2. An index with no
  // row answers as enabled.
  EXPECT_EQ(list.GetItemCount(0), 2);
  EXPECT_EQ(list.IsItemEnabled(1), 0);
  EXPECT_EQ(list.IsItemEnabled(99), 1);
}

TEST_F(SimpleListModelTest, AddAndSetTextMakeDifferentKeysForChineseNumerals) {
  ASSERT_EQ(Add(L"第三章"), 0);
  std::string added = list.GetCell(0, 0)->sortKey;
  // Going through another text makes the next call a real change, so the key read afterwards comes
  // from SetItemText and not from the add.
  list.SetItemText(0, 0, L"x", nullptr, false);
  list.SetItemText(0, 0, L"第三章", nullptr, false);
  std::string set = list.GetCell(0, 0)->sortKey;
  EXPECT_NE(added, set);
  // Adding turns the numeral into a digit before the key is made, so 第三章 and 第3章 share a key;
  // SetItemText keeps the numeral.
  EXPECT_EQ(added, MakeAddSortKey(L"第3章"));
  // With a digit present the numerals stay.
  EXPECT_EQ(MakeAddSortKey(L"三2"), MakeTextSortKey(L"三2"));
}

TEST(SortKeyTest, KeysAreGbkWithAsciiLettersLowered) {
  // 啊 is GBK B0A1, 波 B2A8: pinyin order a < b in byte order.
  EXPECT_EQ(MakeTextSortKey(L"啊"), std::string("\xB0\xA1"));
  // std::string compares bytes as unsigned, so B0 sorts before B2 and both sort after ASCII.
  EXPECT_LT(MakeTextSortKey(L"啊"), MakeTextSortKey(L"波"));
  EXPECT_EQ(MakeTextSortKey(L"AbC"), std::string("abc"));
  // 丂 is GBK 8140: its trail byte is '@'; 丄 is 8141, trail byte "A", which must stay.
  EXPECT_EQ(MakeTextSortKey(L"丄"), std::string("\x81\x41"));
  // The same byte 41 appears twice in the input's GBK form: as a trail byte it stays, as the
  // letter A it becomes 61. The literal is split because "\x41a" would be read as one longer hex
  // escape.
  EXPECT_EQ(MakeAddSortKey(L"丄A"), std::string("\x81\x41" "a"));
}

TEST(SortKeyTest, KeysMatchTheConverterForEveryCharacterOfThePlane) {
  // The keys convert character by character from a remembered table; the converter of
  // whole texts is the reference, over the whole plane in texts of 64 characters.
  for (unsigned start = 1; start < 0x10000; start += 64) {
    std::wstring text;
    // Counting starts at 1 because a zero character would end the text at c_str(). The last text
    // is one short, 65473 to 65535.
    for (unsigned c = start; c < start + 64 && c < 0x10000; ++c) text.push_back(static_cast<wchar_t>(c));
    std::wstring lowered = text;
    // Lowering is done on the wide text, before conversion, so that a trail byte that looks like a
    // capital letter is not touched.
    for (wchar_t& c : lowered) if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    const CStringA expected = WideToAnsiThreadLocale(lowered.c_str());
    ASSERT_EQ(MakeTextSortKey(CString(text.c_str())), std::string(expected.GetString(), expected.GetLength()))
        << "from U+" << std::hex << start;
  }
  // Outside the plane the text converts whole: one "?" per character.
  EXPECT_EQ(MakeTextSortKey(L"X\U0001F600y"), std::string("x?y"));
}

TEST_F(SimpleListModelTest, ManyKeysAddedAndRemovedInAnyOrderStayFindable) {
  std::vector<std::wstring> names;
  // 3001 is prime and does not divide 7919, so the 3000 names are all different but come in
  // scattered order: f0, f1917, f833 and so on.
  for (int i = 0; i < 3000; ++i) names.push_back(L"f" + std::to_wstring((i * 7919) % 3001));
  for (const std::wstring& name : names) ASSERT_GE(Add(name.c_str()), 0);
  // Remove every third row by key, from the end of the list towards its start.
  std::set<std::wstring> removed;
  for (size_t i = 0; i < names.size(); i += 3) {
    // The row is looked up anew each time, since every removal may renumber the rows behind it.
    const int row = list.FindItem((L"/disk/" + names[i]).c_str());
    ASSERT_GE(row, 0);
    ASSERT_EQ(list.RemoveItem(row), 1);
    removed.insert(names[i]);
  }
  EXPECT_EQ(list.GetItemCount(1), static_cast<int>(names.size() - removed.size()));
  for (const std::wstring& name : names) {
    const int row = list.FindItem((L"/DISK/" + name).c_str());
    if (removed.count(name)) {
      EXPECT_EQ(row, -1) << std::string(name.begin(), name.end());
    } else {
      ASSERT_GE(row, 0) << std::string(name.begin(), name.end());
      EXPECT_EQ(list.GetCellText(row, 0), CString(name.c_str()));
    }
  }
  // Removed keys can come back; kept ones still refuse a second row.
  EXPECT_GE(Add(names[0].c_str()), 0);
  EXPECT_EQ(Add(names[1].c_str()), -1);
}

TEST_F(SimpleListModelTest, CellSettersAndAbsentCells) {
  Add(L"a");
  EXPECT_EQ(list.GetCellText(0, 5), CString());
  EXPECT_EQ(list.GetCell(3, 0), nullptr);
  // Overlays are held by id, here 7 with draw mode 2. A last argument of 1 puts the overlay in,
  // and 0 takes the entry out of the map altogether.
  list.SetCellOverlay(0, 0, 7, 2, 1);
  EXPECT_EQ(list.GetCell(0, 0)->overlays.at(7).drawMode, 2);
  list.SetCellOverlay(0, 0, 7, 2, 0);
  EXPECT_TRUE(list.GetCell(0, 0)->overlays.empty());
  Gdiplus::Bitmap mark(4, 4, Gdiplus::PixelFormat32bppARGB);
  list.SetCellMarkImage(0, 0, &mark);
  list.SetCellMarkImage(0, 0, nullptr);  // a mark cannot be removed
  EXPECT_EQ(list.GetCell(0, 0)->markImage, &mark);
  // The by-key setter answers 1 when the key has a row, in any case, and 0 when it has none.
  EXPECT_EQ(list.SetSubItemImageByKey(L"/DISK/A", 1, &mark, false), 1);
  EXPECT_EQ(list.GetCellImage(0, 1), &mark);
  EXPECT_EQ(list.GetCell(0, 1)->frameSmallImage, 0);
  EXPECT_EQ(list.SetSubItemImageByKey(L"/disk/none", 1, &mark, false), 0);
  EXPECT_EQ(list.SetDragImage(&mark), 1);
  // Cell images are handed back as the caller's own pointer; the drag image is not.
  EXPECT_NE(list.GetDragImage(), &mark);
  EXPECT_EQ(list.SetDragImage(nullptr), 0);
}

TEST_F(SimpleListModelTest, ColumnQueriesAnswerDefaultsForAbsentColumns) {
  EXPECT_EQ(list.GetColumnCount(), 1);  // icon view
  list.SetDisplayModeValue(1);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(list.GetColumnWidth(9), 0);
  EXPECT_EQ(list.GetColumnSortKey(9), -1);
  EXPECT_EQ(list.SetColumnWidth(9, 5), 0);
  list.SetColumnSort(1, 4, nullptr, 1);
  EXPECT_EQ(list.FindColumnBySortKey(4), 1);
  // The divider's right edge is the sum of the visible widths up to its column, 200 + 80 = 280,
  // and the zone reaches 8 pixels to the left. With column 0 hidden only the 80 remains.
  RECT divider = list.GetColumnDividerRect(1);
  EXPECT_EQ(divider.right, 280);
  EXPECT_EQ(divider.left, 272);
  EXPECT_EQ(divider.bottom - divider.top, 27);
  list.SetColumnVisible(0, false);
  EXPECT_EQ(list.GetColumnDividerRect(1).right, 80);
}

TEST_F(SimpleListModelTest, ChangeItemKeyMovesTheEntryButNotOntoAnotherRow) {
  Add(L"a");
  Add(L"b");
  EXPECT_TRUE(list.ChangeItemKey(L"/disk/A", L"/disk/Z"));
  EXPECT_EQ(list.FindItem(L"/disk/z"), 0);
  // The target key belongs to the other row, though written in another case. The change is refused
  // and both rows stay.
  EXPECT_FALSE(list.ChangeItemKey(L"/disk/z", L"/DISK/B"));
  EXPECT_EQ(list.GetItemCount(1), 2);
  EXPECT_FALSE(list.ChangeItemKey(L"/disk/none", L"/disk/q"));
}

TEST_F(SimpleListModelTest, RedrawRequestsWakeTheDrawingThreadOnlyWhenEnabled) {
  HANDLE wake = list.GetDrawEvent();
  WaitForSingleObject(wake, 0);  // drop the wake of set-up
  list.SetDrawEnabled(false, false, false, false);
  Add(L"a");
  // While drawing is off the request is only remembered: the event stays unset, yet the layout is
  // handed over by TakePendingRequests.
  EXPECT_EQ(WaitForSingleObject(wake, 0), WAIT_TIMEOUT);
  bool relayout = false, resort = false;
  list.TakePendingRequests(&relayout, &resort);
  EXPECT_TRUE(relayout);
  EXPECT_FALSE(resort);
  list.SetDrawEnabled(true, false, true, true);
  EXPECT_EQ(WaitForSingleObject(wake, 0), WAIT_OBJECT_0);
  list.TakePendingRequests(&relayout, &resort);
  EXPECT_TRUE(relayout);  // a sort also lays out
  EXPECT_TRUE(resort);
  // A row off screen does not wake it.
  list.SetItemProgress(0, 50);
  // The successful wait above used up the earlier wake, so a timeout here shows that the progress
  // change set no new one.
  EXPECT_EQ(WaitForSingleObject(wake, 0), WAIT_TIMEOUT);
}

TEST_F(SimpleListModelTest, SelectionHelpers) {
  for (const wchar_t* name : {L"a", L"b", L"c"}) Add(name);
  EXPECT_TRUE(list.SelectItem(0, true, false));
  // The third argument keeps the rows already selected; without it the row becomes the whole
  // selection, as with row 1 below.
  EXPECT_TRUE(list.SelectItem(2, true, true));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{0, 2}));
  EXPECT_EQ(list.TakeEnsureVisibleRow(), 2);
  EXPECT_TRUE(list.SelectItem(1, true, false));
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1}));
  list.SelectItemByKey(L"/DISK/C");
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{2}));
  list.SetItemEnabled(0, false);
  // Row 0 is disabled, so selecting everything passes over it.
  list.SelectAllItems(true);
  EXPECT_EQ(list.GetSelectedItems(false), (std::vector<int>{1, 2}));
  EXPECT_FALSE(list.SelectItem(5, true, false));
}

bool ByName(const RowInfo* a, const RowInfo* b) { return a->cells[0]->sortKey < b->cells[0]->sortKey; }
// Says neither row comes first, which makes every pair a tie and leaves the order to the sort's
// own starting order.
bool AllEqual(const RowInfo*, const RowInfo*) { return false; }

TEST_F(SimpleListModelTest, SortStartsFromKeyOrderAndDescendingReversesIt) {
  for (const wchar_t* name : {L"波", L"c", L"啊", L"B"}) Add(name);
  // The sort keys are 62 for B, 63 for c, B0A1 for 啊 and B2A8 for 波, which gives the ascending
  // order B, c, 啊, 波.
  list.SetColumnSort(0, 1, ByName, 0);
  list.SortItem(0, false);
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"B"));  // ASCII before GBK double bytes
  EXPECT_EQ(list.GetCellText(2, 0), CString(L"啊"));
  EXPECT_EQ(list.GetCellText(3, 0), CString(L"波"));
  list.SortItem(0, true);
  EXPECT_EQ(list.GetCellText(0, 0), CString(L"波"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItem(i)->index, i);
  // The key lookup must agree with the rows' new places after a sort.
  EXPECT_EQ(list.FindItem(list.GetItemKey(2)), 2);
  // Equal rows keep key order ascending, and come out reversed descending.
  list.SetColumnSort(1, 2, AllEqual, 0);
  // The rows stand in descending order from the sort before, so /disk/b coming first shows that
  // ties fall back to key order and not to the order found.
  list.SortItem(1, false);
  EXPECT_EQ(list.GetItemKey(0), CString(L"/disk/b"));
  list.SortItem(1, true);
  EXPECT_EQ(list.GetItemKey(0), CString(L"/disk/波"));
  // A column without a compare function keeps the order.
  list.SortItem(7, false);
  EXPECT_EQ(list.GetItemKey(0), CString(L"/disk/波"));
}

TEST_F(SimpleListModelTest, RowsRemovedFromAnotherThreadMidSortAreNeitherLostNorDoubled) {
  for (int i = 0; i < 2000; ++i) Add(CString(std::to_wstring(i).c_str()));
  list.SetColumnSort(0, 1, ByName, 0);
  std::atomic<bool> done{false};
  std::thread remover([&] {
    // Finding a row and removing it are one step: a sort between the two would move the row.
    for (int i = 0; i < 500; ++i) {
      list.LockItems();
      // Removes names 0, 3, 6 up to 1497, all present among the 2000, so 1500 rows must remain.
      list.RemoveItem(list.FindItem(CString(L"/disk/") + std::to_wstring(i * 3).c_str()));
      list.UnlockItems();
    }
    done = true;
  });
  while (!done) list.SortItem(0, (list.GetItemCount(1) & 1) != 0);
  remover.join();
  // With the remover joined, one last sort runs undisturbed before the rows are checked.
  list.SortItem(0, false);
  ASSERT_EQ(list.GetItemCount(1), 1500);
  std::set<CString> seen;
  for (int i = 0; i < 1500; ++i) {
    ASSERT_EQ(list.GetItem(i)->index, i);
    seen.insert(list.GetItemKey(i));
  }
  // As many different keys as rows means no row was doubled, and with the count of 1500 none was
  // lost.
  EXPECT_EQ(seen.size(), 1500u);
}

TEST_F(SimpleListModelTest, LongNamesAndDeleteAll) {
  std::wstring longName(10000, L'名');
  ASSERT_EQ(list.AddItem(0, longName.c_str(), longName.c_str(), true, nullptr), 0);
  // Each 名 takes two bytes in GBK, so 10000 characters give 20000 bytes and the key is not cut
  // short.
  EXPECT_EQ(list.GetCell(0, 0)->sortKey.size(), 20000u);
  EXPECT_EQ(list.TakeEnsureVisibleRow(), 0);
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(1), 0);
  EXPECT_EQ(list.GetItem(0), nullptr);
}

}  // namespace
