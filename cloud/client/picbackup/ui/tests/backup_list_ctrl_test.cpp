// The picture backup grid: the tile arithmetic, the header texts, the folder rule of the
// filter, the laid-out grid with a filter applied, keyboard scrolling and the placeholders.
#include "picbackup_ui/backup_list_ctrl.h"

#include <memory>

#include "ui_test_support.h"

using namespace picbackup_ui;
using namespace picbackup_ui_test;

namespace {

TEST(PictureBackupGrid, ColumnsAndSquareTilesFillTheLine) {
  const struct {
    int width, height, icon, gap;
    PictureGrid grid;
  } cases[] = {
      // 4 x (161 + 1) = 648 exactly: four icon-sized columns, nothing over.
      {28 + 648, 600, 161, 1, {4, 161, 161, 3}},
      // 124 pixels over: a fifth column, each tile (772 - 4) / 5 = 153.
      {800, 600, 161, 1, {5, 153, 153, 3}},
      // One pixel over still makes one more, smaller column.
      {28 + 649, 300, 161, 1, {5, 129, 129, 2}},
      // Narrower than one tile: one column as wide as the room.
      {128, 100, 161, 1, {1, 100, 100, 1}},
      // No room at all: one column of the icon size, one line.
      {20, 10, 161, 1, {1, 161, 161, 1}},
      // A wider gap.
      {28 + 2 * 170, 400, 160, 10, {2, 160, 160, 2}},
  };
  for (const auto& c : cases) {
    const PictureGrid grid = ComputePictureGrid(c.width, c.height, c.icon, c.icon, c.gap, c.gap);
    EXPECT_EQ(grid, c.grid) << c.width << "x" << c.height << ": " << grid.columns << " " << grid.itemWidth << " "
                            << grid.visibleLines;
    if (grid.columns > 1 && grid.itemWidth != c.icon) {
      // The line is filled up to the rounding of the division.
      const int used = grid.columns * grid.itemWidth + (grid.columns - 1) * c.gap;
      EXPECT_LE(used, c.width - 2 * kGridMarginX);
      EXPECT_GT(used + grid.columns, c.width - 2 * kGridMarginX);
    }
  }
}

TEST(PictureBackupGrid, HeaderCountTextsAndProgressFrames) {
  EXPECT_EQ(U8(GroupCountText(3, 0)), "（共3张）");
  EXPECT_EQ(U8(GroupCountText(3, 2)), "（共3张，其中2张未备份）");
  EXPECT_EQ(U8(GroupCountText(1, 1)), "（共1张，其中1张未备份）");
  EXPECT_EQ(U8(FilterCaptionOfKind(1)), "用相机或手机拍摄（带有Exif信息）的图片");
  EXPECT_EQ(U8(FilterCaptionOfKind(2)), "长和宽超过500像素（不带Exif信息）的图片");
  EXPECT_TRUE(FilterCaptionOfKind(0).IsEmpty());
  EXPECT_TRUE(FilterCaptionOfKind(7).IsEmpty());
  const struct {
    int progress, frame, shown;
  } frames[] = {{1, 0, 0}, {8, 0, 8}, {9, 1, 9}, {50, 6, 50}, {91, 10, 91}, {99, 11, 99}};
  for (const auto& f : frames) {
    EXPECT_EQ(CPictureBackupListCtrl::ProgressFrame(f.progress), f.frame) << f.progress;
    EXPECT_EQ(CPictureBackupListCtrl::ProgressShown(f.progress), f.shown) << f.progress;
  }
}

TEST(PictureBackupFilterRule, AFolderHoldsOnlyWhatLiesBelowIt) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    bool in;
  } cases[] = {
      {L"/p/a/b/x.jpg", L"/p/a/b", true},     {L"/p/a/b/c/x.jpg", L"/p/a/b", true},
      {L"/p/a/b2/x.jpg", L"/p/a/b", false},   // the sibling whose name begins with the folder's
      {L"/p/a/bx.jpg", L"/p/a/b", false},     {L"/p/a/b", L"/p/a/b", false},
      {L"/p/A/b/x.jpg", L"/p/a/b", false},    // letter case counts
      {L"/p/a/b/x.jpg", L"/p/a/b/", true},    // a folder that ends with the separator
      {L"/p/a/b/x.jpg", L"", false},          {L"", L"/p", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathInFolder(c.path, c.folder), c.in) << U8(c.path) << " in " << U8(c.folder);
  PictureFilter filter{L"/p/a/b", kKindCamera};
  EXPECT_TRUE(PictureVisible(filter, L"/p/a/b/x.jpg", 1));
  EXPECT_FALSE(PictureVisible(filter, L"/p/a/b/x.jpg", 2));
  EXPECT_FALSE(PictureVisible(filter, L"/p/a/b2/x.jpg", 1));
  EXPECT_TRUE(PictureVisible(PictureFilter{}, L"/anywhere.jpg", 2));
  EXPECT_TRUE(PictureVisible(PictureFilter{L"", kKindOther}, L"/anywhere.jpg", 2));
}

// A list in a window with rows of pictures; the test owns the row data.
class PictureBackupGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(parent.hwnd, nullptr);
    list.SetIconSize(161, 161);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, parent.hwnd, 0));
    list.InsertColumn(0, L"名称", 200, 0);
    list.SetSpacing(1, 1);
  }
  void TearDown() override {
    list.DeleteAllItems();
    list.DestroyWindow();
    Pump();
  }
  // A picture row at that path, kind and time (seconds). The rows are held as the views
  // hold them while they add one: the drawing thread may regroup, and so renumber, the rows
  // between the calls that name the new row by its index.
  int Add(const wchar_t* key, const wchar_t* path, int kind, unsigned long long time) {
    auto item = std::make_unique<FileListItem>();
    item->name = path;
    SetRowKind(*item, kind);
    list.LockRows();
    const int row = list.InsertItem(list.GetItemCount(1, 1), key, key, false, nullptr);
    EXPECT_GE(row, 0);
    list.SetItemData(row, reinterpret_cast<DWORD_PTR>(item.get()));
    list.SetItemTime(row, time);
    list.SetRowGroupKey(row, kPictureGroupKey);
    list.UnlockRows();
    data.push_back(std::move(item));
    return row;
  }
  // Waits for the groups and a layout of all rows.
  void Settle() {
    list.RequestRegroup();
    ASSERT_TRUE(PumpUntil([&] { return list.GetGroupCount() == 1 && !list.IsRegroupPending(); }));
    list.Relayout(0, -1);
  }
  // Calls use with the key's row (-1 when none) under the same hold: a regroup between the
  // find and the use would hand over another row's index.
  template <class Use>
  auto AtRow(const wchar_t* key, Use&& use) {
    skydesk::CPhotoRowsLock hold(list);
    return use(list.FindItem(key));
  }
  bool Shown(const wchar_t* key) {
    return AtRow(key, [&](int row) { return list.IsItemShown(row) != 0; });
  }
  RECT Rect(const wchar_t* key) {
    RECT r{};
    AtRow(key, [&](int row) { return list.GetItemRect(row, &r); });
    return r;
  }
  void SetUploadState(const wchar_t* key, bool on, int progress) {
    AtRow(key, [&](int row) { list.SetRowUploadState(row, on, progress); });
  }
  bool UploadState(const wchar_t* key, int* progress) {
    return AtRow(key, [&](int row) { return list.GetRowUploadState(row, progress); });
  }

  RecordingParent parent;
  CPictureBackupListCtrl list;
  std::vector<std::unique_ptr<FileListItem>> data;
};

TEST_F(PictureBackupGridTest, RowsLieInSquareTilesInTimeOrderAndTheFilterHidesTheSiblingFolder) {
  Add(L"k3", L"/p/a/b/3.jpg", 1, 3000);
  Add(L"k1", L"/p/a/b/1.jpg", 2, 1000);
  Add(L"k2", L"/p/a/b2/2.jpg", 1, 2000);
  Settle();
  EXPECT_EQ(list.ShownKeys(), (std::vector<CString>{L"k1", L"k2", L"k3"}));
  const PictureGrid grid = list.GetGrid();
  ASSERT_GT(grid.columns, 1);
  const RECT area = list.GetItemArea();
  EXPECT_EQ(grid, ComputePictureGrid(area.right - area.left, area.bottom - area.top, 161, 161, 1, 1));
  // The first tile starts at the margin; the next one a tile and a gap further.
  const RECT first = Rect(L"k1"), second = Rect(L"k2");
  EXPECT_EQ(first.left, area.left + kGridMarginX);
  EXPECT_EQ(second.left - first.left, grid.itemWidth + 1);
  EXPECT_EQ(first.top, second.top);

  list.ApplyFilter(PictureFilter{L"/p/a/b", kKindAll}, CString());
  EXPECT_TRUE(Shown(L"k1"));
  EXPECT_FALSE(Shown(L"k2"));
  EXPECT_TRUE(Shown(L"k3"));
  EXPECT_EQ(list.ShownKeys(), (std::vector<CString>{L"k1", L"k3"}));
  list.ApplyFilter(PictureFilter{L"/p/a/b", kKindCamera}, FilterCaptionOfKind(1));
  EXPECT_EQ(list.ShownKeys(), (std::vector<CString>{L"k3"}));
  EXPECT_EQ(U8(list.GetFilterCaption()), "用相机或手机拍摄（带有Exif信息）的图片");
  list.ApplyFilter(PictureFilter{}, CString());
  EXPECT_EQ(list.ShownKeys().size(), 3u);
}

TEST_F(PictureBackupGridTest, AGroupWithEveryRowFilteredOutHasNoHeaderAndCountsFollowTheShownRows) {
  Add(L"k1", L"/p/a/1.jpg", 1, 1000);
  Add(L"k2", L"/p/a/2.jpg", 1, 2000);
  Settle();
  SetUploadState(L"k1", true, 100);
  SetUploadState(L"k2", true, 40);
  const CBaseListGroup* group = list.FindGroup(kPictureGroupKey);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(U8(group->m_title), "扫描到的照片");
  int shown = 0, done = 0;
  list.CountGroupRows(group, &shown, &done);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(done, 1);
  int progress = 0;
  EXPECT_TRUE(UploadState(L"k2", &progress));
  EXPECT_EQ(progress, 40);
  SetUploadState(L"k2", false, 0);
  EXPECT_FALSE(UploadState(L"k2", &progress));

  list.ApplyFilter(PictureFilter{L"/q", kKindAll}, CString());
  list.Relayout(0, -1);
  group = list.FindGroup(kPictureGroupKey);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->m_shown, 0);
  EXPECT_EQ(group->m_headerRect.top, -1);
  list.CountGroupRows(group, &shown, &done);
  EXPECT_EQ(shown, 0);
}

TEST_F(PictureBackupGridTest, KeysScrollByLinesAndPagesAndTheLayoutClampsPastTheEnd) {
  for (int i = 0; i < 60; ++i) {
    const CString key = CString(L"k") + std::to_wstring(100 + i).c_str();
    Add(key, L"/p/x.jpg", 1, static_cast<unsigned long long>(i));
  }
  Settle();
  const PictureGrid grid = list.GetGrid();
  const int end = list.GetContentHeight() - (list.GetItemArea().bottom - list.GetItemArea().top);
  ASSERT_GT(end, 2 * (grid.itemHeight + 1));
  EXPECT_TRUE(list.OnNavigationKey(VK_DOWN));
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), grid.itemHeight + 1);
  EXPECT_TRUE(list.OnNavigationKey(VK_UP));
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), 0);
  EXPECT_TRUE(list.OnNavigationKey(VK_END));
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), end);
  EXPECT_TRUE(list.OnNavigationKey(VK_NEXT));  // already at the end
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), end);
  // The last line lies wholly inside the content.
  const RECT last = Rect(L"k159");
  EXPECT_LE(last.bottom, list.GetItemArea().bottom);
  EXPECT_TRUE(list.OnNavigationKey(VK_HOME));
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), 0);
  EXPECT_TRUE(list.OnNavigationKey('A'));  // other keys: handled, nothing moves
  list.Relayout(0, -1);
  EXPECT_EQ(list.GetScrollY(), 0);
}

TEST_F(PictureBackupGridTest, PlaceholdersShowTheEmptyTextOrTheFailureAndFollowANewEmptyText) {
  list.SetEmptyListText(L"尚未开始扫描电脑中的照片");
  list.SetListState(1, 0, CString());
  ASSERT_EQ(list.Placeholders().count(kPlaceholderEmpty), 1u);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderEmpty).m_text), "尚未开始扫描电脑中的照片");
  list.SetEmptyListText(L"正在扫描电脑中的照片");
  EXPECT_EQ(list.RefreshPlaceholder(), 0);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderEmpty).m_text), "正在扫描电脑中的照片");
  list.SetListState(2, 12, L"网络错误");
  EXPECT_EQ(list.Placeholders().count(kPlaceholderEmpty), 0u);
  ASSERT_EQ(list.Placeholders().count(kPlaceholderUpdateFailed), 1u);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderUpdateFailed).m_text), "更新列表失败：网络错误(12)");
  list.SetListState(3, 0, CString());
  EXPECT_TRUE(list.Placeholders().empty());
  // With rows the refresh only counts them.
  list.SetListState(1, 0, CString());
  Add(L"k1", L"/p/1.jpg", 1, 1);
  list.SetEmptyListText(L"没有找到需要备份的照片");
  EXPECT_EQ(list.RefreshPlaceholder(), 1);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderEmpty).m_text), "正在扫描电脑中的照片");
}

}  // namespace
