// The album tiles: the grid that fills the width, the count of each tile, the placeholders,
// and drops and drags handed to the owning view.
#include <filesystem>

#include "album_test_support.h"
#include "albums/album_list_ctrl.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

class RecordingView : public IViewBase {
 public:
  int GetAlbumKind() override { return kind; }
  CString GetStateText(int state) override { return state == 1 ? CString(L"还没有相册") : CString(); }
  void OnFilesDroppedOnAlbum(const CString& key, const std::vector<CString>& files) override {
    dropped.push_back({key, files.size()});
  }
  void DownloadItemsToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) override {
    downloads.push_back({items.size(), folder});
  }
  int kind = 6;
  std::vector<std::pair<CString, size_t>> dropped;
  std::vector<std::pair<size_t, CString>> downloads;
};

TEST(AlbumGrid, TheTilesFillTheWidthWithOneColumnMoreWhenWidthIsLeft) {
  struct Case {
    int area, item, columns, width, height;
  } cases[] = {
      {600, 150, 4, 135, 185},  // 3 fit with 102 left: 4 of (600 - 28 - 30) / 4, 15 lower
      {188, 150, 1, 150, 200},  // one column stays as it is
      {498, 150, 3, 150, 200},  // 3 x 150 + 2 x 10 + 28 = 498: nothing left over
      {100, 150, 1, 150, 200},  // too narrow for one: still one
  };
  for (const Case& c : cases) {
    const AlbumGridMetrics m = ComputeAlbumGrid(c.area, 500, c.item, 200, 10);
    EXPECT_EQ(m.columns, c.columns) << c.area;
    EXPECT_EQ(m.width, c.width) << c.area;
    EXPECT_EQ(m.height, c.height) << c.area;
  }
  EXPECT_EQ(ComputeAlbumGrid(600, 500, 150, 200, 10).visibleRows, (500 - 14) / (185 + 10));
}

class AlbumListCtrlTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
    owner = std::make_shared<RecordingView>();
    list.SetOwner(owner);
  }
  int Row(const wchar_t* xid) { return list.InsertItem(list.GetItemCount(1, 1), xid, xid, false, nullptr); }
  std::shared_ptr<RecordingView> owner;
  CInstagramListCtrl list;
};

TEST_F(AlbumListCtrlTest, EachTileCountsThePhotosOfItsAlbum) {
  AlbumInfo full = Album(L"full", L"Full", 2);
  full.photo_count = 12;
  store().AddAblum(full, false, 6);
  store().AddAblum(Album(L"empty", L"Empty", 2), false, 6);
  AlbumInfo hot = Album(L"hot", L"Hot", 7);
  hot.photo_count = 3;
  store().AddAblum(hot, false, 7);
  const int fullRow = Row(L"full"), emptyRow = Row(L"empty"), goneRow = Row(L"gone"), hotRow = Row(L"hot");
  store().FindPhotoAblum(L"empty", 6)->photo_count = 0;
  EXPECT_EQ(U8(list.GetCountText(fullRow)), "12");
  EXPECT_EQ(U8(list.GetCountText(emptyRow)), "");  // the name only
  EXPECT_EQ(U8(list.GetCountText(goneRow)), "0");  // unknown to the model
  EXPECT_EQ(U8(list.GetCountText(hotRow)), "0");   // not among the user's albums
  owner->kind = 7;  // the popular albums' view
  EXPECT_EQ(U8(list.GetCountText(hotRow)), "3");
  EXPECT_EQ(U8(list.GetCountText(99)), "");
}

TEST_F(AlbumListCtrlTest, PlaceholdersDropsAndDragsGoThroughTheView) {
  list.SetCountIcon(TUIImageInfo{});
  ASSERT_EQ(list.Placeholders().count(kPlaceholderNoAlbums), 1u);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderNoAlbums).m_text), "还没有相册");
  list.SetListState(2, 50001, L"网络错误");
  ASSERT_EQ(list.Placeholders().size(), 1u);
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderAlbumsFailed).m_text), "更新列表失败：网络错误(50001)");
  // The list keeps the outcome of its last load.
  EXPECT_EQ(list.GetListOutcome().nState, kListLoadFailed);
  EXPECT_EQ(list.GetListOutcome().nCode, 50001);
  EXPECT_EQ(win::WideToUtf8(list.GetListOutcome().strText.GetString()), "网络错误");
  list.SetListState(0, 0, L"");
  EXPECT_TRUE(list.Placeholders().empty());
  EXPECT_EQ(list.GetListOutcome().nState, 0);

  list.OnDropFiles(L"a1", {L"/p/1.jpg", L"/p/2.jpg"}, true);
  list.OnDropFiles(L"a1", {L"/p/3.jpg"}, false);  // not a drop of files
  ASSERT_EQ(owner->dropped.size(), 1u);
  EXPECT_EQ(owner->dropped[0], (std::pair<CString, size_t>{L"a1", 2}));

  const fs::path folder = roots.Root("SUITE_DATA_HOME") / "to";
  fs::create_directories(folder);
  const CString there(win::Utf8ToWide(folder.string()).c_str());
  list.OnDownloadToFolder({{L"a1", L"a1"}}, there);
  list.OnDownloadToFolder({{L"a1", L"a1"}}, there + L"/missing");  // no such folder
  list.OnDownloadToFolder({}, there);                              // nothing dragged
  ASSERT_EQ(owner->downloads.size(), 1u);
  EXPECT_EQ(owner->downloads[0].second, there);

  owner.reset();  // the view is gone: nothing reaches it, nothing breaks
  list.OnDropFiles(L"a1", {L"/p/1.jpg"}, true);
  list.SetListState(1, 0, L"");
  EXPECT_EQ(win::WideToUtf8(list.Placeholders().at(kPlaceholderNoAlbums).m_text), "");
}

}  // namespace
