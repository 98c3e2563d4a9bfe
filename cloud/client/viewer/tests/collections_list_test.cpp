// The web collections' tile list: the category rule, the keys of the categories, the
// overview by category with its "more" tiles, and one category by day.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <tuple>

#include "com/oleauto.h"
#include "lists/list_messages.h"
#include "viewer/collections_list.h"
#include "viewer_test_support.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"

namespace {

std::string U8(const CString& s) { return win::WideToUtf8(std::wstring(s.GetString())); }

unsigned long long At(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_isdst = -1;
  const FILETIME ft = win::UnixSecondsToFileTime(static_cast<std::int32_t>(std::mktime(&tm)));
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

class TestCollections : public CAllCollectionsListCtrl {
 public:
  void SetColumnsOfLayout(int columns) { m_columnsPerRow = columns; }
  std::vector<std::string> Groups() {
    RegroupIfNeeded();
    ApplyShownLines();
    std::vector<std::string> out;
    for (const CBaseListGroup* g : m_groups) {
      std::string line = U8(g->m_key) + " " + U8(g->m_title) + ":";
      for (const CBaseListRow* r : g->m_items) {
        line += " " + U8(r->m_key);
        if (r->m_kind == kRecordLinkRow) line += "+";
        if (r->m_shown == 0) line += "~";
      }
      out.push_back(line);
    }
    return out;
  }
  // A row of that name, category by its extension, at that time. The new row is named by its
  // index under the list's lock, as the views add theirs: a list in a window regroups, and
  // so renumbers, its rows on its drawing thread.
  void Add(const wchar_t* name, unsigned long long time) {
    CAutoLock hold(&m_listLock);
    const int row = InsertItem(GetItemCount(1, 1), name, name, false, nullptr);
    ASSERT_GE(row, 0);
    SetItemTime(row, time);
    const std::wstring n(name);
    SetItemSubText(row, GroupKeyOfCategory(CategoryOfExtension(n.substr(n.rfind(L'.')).c_str())));
  }
  // One pass of the window thread's layout and the drawing.
  void Frame() {
    Relayout(0, -1);
    DrawReality(m_clientRect);
  }
  CBaseListGroup* Group(int i) { return m_groups.at(static_cast<size_t>(i)); }
  int ColumnsOfLayout() const { return m_columnsPerRow; }
  int AreaWidth() const { return m_itemArea.right - m_itemArea.left; }
  RECT ItemArea() const { return m_itemArea; }
  // The colour of the row's cache cell at (x, y) in the cell; -1 when it has none.
  long CachedPixel(const wchar_t* key, int x, int y) {
    const CBaseListRow* row = GetItem(FindItem(key));
    if (row == nullptr || row->m_cacheSlot <= 0 || m_cacheDC == nullptr) return -1;
    const RECT cell = GetCacheCellRect(row->m_cacheSlot);
    return static_cast<long>(GetPixel(m_cacheDC, cell.left + (x < 0 ? cell.right - cell.left + x : x),
                                      cell.top + (y < 0 ? cell.bottom - cell.top + y : y)));
  }
  // The colour the last drawing left at (x, y) of the list.
  long ComposedPixel(int x, int y) { return static_cast<long>(GetPixel(m_composeDC, x, y)); }
  // -1 for no row of the key.
  int LabelHeight(const wchar_t* key) {
    const CBaseListRow* row = GetItem(FindItem(key));
    return row != nullptr ? row->m_labelHeight : -1;
  }
  int DrawState(const wchar_t* key) { return GetItemDrawState(GetItem(FindItem(key))); }
  bool Shown(const wchar_t* key) {
    for (const CBaseListRow* r : m_rows)
      if (r->m_key == key) return r->m_shown != 0;
    ADD_FAILURE() << "no row " << U8(key);
    return false;
  }
};

using Lines = std::vector<std::string>;

TEST(CollectionsList, CategoriesAndTheirGroupKeys) {
  const struct {
    const wchar_t* extension;
    int category;
  } extensions[] = {{L".jpg", 2}, {L".png", 2}, {L".tiff", 2}, {L".mp4", 3}, {L".mkv", 3},
                    {L".txt", 4}, {L".JPG", 4}, {L"", 4},      {L".exe", 4}};
  for (const auto& e : extensions)
    EXPECT_EQ(CAllCollectionsListCtrl::CategoryOfExtension(e.extension), e.category) << U8(e.extension);
  const struct {
    int code;
    const char* key;
    int back;
  } keys[] = {{0, "9笔记", 0}, {1, "8网页", 1}, {2, "7图片", 2}, {3, "6视频", 3},
              {4, "5其他", 4}, {5, "0最近", 4}, {9, "5其他", 4}};
  for (const auto& k : keys) {
    const CString key = CAllCollectionsListCtrl::GroupKeyOfCategory(k.code);
    EXPECT_EQ(U8(key), k.key) << k.code;
    EXPECT_EQ(CAllCollectionsListCtrl::CategoryCodeOfGroup(key), k.back) << k.code;
  }
}

TEST(CollectionsList, TheOverviewGroupsByCategoryWithMoreTilesAndOneCategoryGoesByDay) {
  TestCollections list;
  list.SetColumnsOfLayout(2);
  const wchar_t* pictures[] = {L"p0.jpg", L"p1.jpg", L"p2.png", L"p3.jpg", L"p4.gif", L"p5.jpg"};
  for (int i = 0; i < 6; ++i) list.Add(pictures[i], At(2024, 5, 1 + i / 3, 10 + i));
  list.Add(L"v0.mp4", At(2024, 5, 3, 9));
  list.Add(L"o0.txt", At(2024, 5, 3, 8));
  // The overview: pictures, videos, other; two lines of two, then the "more" tile.
  EXPECT_EQ(list.Groups(), (Lines{"7图片 图片: p5.jpg p4.gif p3.jpg p2.png+ p1.jpg~ p0.jpg~", "6视频 视频: v0.mp4",
                                  "5其他 其他: o0.txt"}));
  list.ExpandGroup(list.FindItem(L"p2.png"), L"7图片", 4);
  EXPECT_EQ(list.Groups().front(), "7图片 图片: p5.jpg p4.gif p3.jpg p2.png p1.jpg p0.jpg");

  // Pictures only, by day: the others leave the list.
  list.SetCategory(CAllCollectionsListCtrl::kPictures, CAllCollectionsListCtrl::kByDay);
  const int year = [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
  }();
  const std::string may1 = year == 2024 ? "5月1日" : "2024年5月1日", may2 = year == 2024 ? "5月2日" : "2024年5月2日";
  EXPECT_EQ(list.Groups(), (Lines{"2024Y05M02D " + may2 + ": p5.jpg p4.gif p3.jpg", "2024Y05M01D " + may1 + ": p2.png p1.jpg p0.jpg"}));
  EXPECT_FALSE(list.Shown(L"v0.mp4"));
  EXPECT_FALSE(list.Shown(L"o0.txt"));
  list.SetCategory(CAllCollectionsListCtrl::kOther, CAllCollectionsListCtrl::kByDay);
  EXPECT_EQ(list.Groups().size(), 1u);
  EXPECT_TRUE(list.Shown(L"o0.txt"));
  EXPECT_FALSE(list.Shown(L"p0.jpg"));
  list.SetCategory(CAllCollectionsListCtrl::kAll, CAllCollectionsListCtrl::kByCategory);
  EXPECT_EQ(list.Groups().size(), 3u);
  EXPECT_TRUE(list.Shown(L"v0.mp4"));
}

// The empty state is the collections' own, not the albums' ("您的云相册里还没有照片"), and a
// failed update says why; showing the empty view again while empty puts the text back.
TEST(CollectionsList, EmptyAndFailedStatesShowTheCollectionsTexts) {
  TestCollections list;
  const auto texts = [&] {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [key, p] : list.Placeholders()) out.emplace_back(key, win::WideToUtf8(p.m_text));
    return out;
  };
  using Texts = std::vector<std::pair<int, std::string>>;
  list.SetListState(2, 31, L"空间不足");
  EXPECT_EQ(texts(), (Texts{{CAllCollectionsListCtrl::kPlaceholderFailed, "更新列表失败：空间不足(31)"}}));
  list.SetListState(1, 0, L"");
  EXPECT_EQ(texts(), (Texts{{CAllCollectionsListCtrl::kPlaceholderEmpty, "您的云盘中没有浏览器收藏。"}}));
  list.SetPlaceholderText(CAllCollectionsListCtrl::kPlaceholderEmpty, L"");
  list.ShowEmptyText(1, L"您的云盘中没有浏览器收藏。", FALSE);
  EXPECT_EQ(texts(), (Texts{{CAllCollectionsListCtrl::kPlaceholderEmpty, "您的云盘中没有浏览器收藏。"}}));
  // With rows the state is left alone.
  list.Add(L"p0.jpg", At(2024, 5, 1, 9));
  list.SetPlaceholderText(CAllCollectionsListCtrl::kPlaceholderEmpty, L"");
  list.ShowEmptyText(1, L"", FALSE);
  EXPECT_EQ(texts(), (Texts{{CAllCollectionsListCtrl::kPlaceholderEmpty, ""}}));
  list.SetListState(0, 0, L"");
  EXPECT_TRUE(texts().empty());
}

// ---- the tiles ----

TEST(CollectionsTiles, SquareTilesFillTheWidth) {
  const struct {
    int width, tile, gap;
    int columns, side;
  } cases[] = {
      {300, 120, 2, 3, 89},                  // 2 fit and 30 are left: a third, (272 - 4) / 3
      {100, 160, 1, 1, 160},                 // narrower than a tile: still one column
      {28 + 2 * 160 + 1, 160, 1, 1, 160},    // two tiles and a gap: one (tile + gap) fits
      {28 + 2 * 161, 160, 1, 3, 106},        // two (tile + gap) and 1 left: a third, (322 - 2) / 3
      {28 + 160 + 50, 160, 1, 1, 160},       // one column never grows
      {1000, 160, 1, 7, (972 - 6) / 7},      // 6 fit and 6 + 6 pixels are left
  };
  for (const auto& c : cases) {
    const auto grid = CWebCollectionsListCtrl::ComputeTileGrid(c.width, c.tile, c.gap);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_EQ(grid.side, c.side) << c.width;
  }
}

TEST(CollectionsTiles, EachCategoryPlacesItsPictureAndCaptionInTheTile) {
  using R = std::tuple<LONG, LONG, LONG, LONG>;
  const auto tuple = [](const RECT& r) { return R{r.left, r.top, r.right, r.bottom}; };
  const struct {
    int category;
    R picture, caption;
  } cases[] = {
      {CAllCollectionsListCtrl::kPictures, {10, 20, 170, 180}, {10, 180, 170, 180}},  // no caption
      {CAllCollectionsListCtrl::kVideos, {10, 20, 170, 144}, {12, 144, 168, 180}},
      {CAllCollectionsListCtrl::kOther, {37, 20, 143, 126}, {12, 126, 168, 180}},
  };
  for (const auto& c : cases) {
    RECT picture{}, caption{};
    CWebCollectionsListCtrl::SplitTile(CAllCollectionsListCtrl::GroupKeyOfCategory(c.category), RECT{10, 20, 170, 180},
                                       picture, caption);
    EXPECT_EQ(tuple(picture), c.picture) << c.category;
    EXPECT_EQ(tuple(caption), c.caption) << c.category;
  }
}

// The list in a window: the grid lays the tiles out at the fitted side, as many a line as
// the width takes; in the overview the link after each category's title reports its key.
class CollectionsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_test::LoadDefaultSkin();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"CollectionsTilesTestFrame";
    RegisterClassW(&wc);
    // 998 wide: the fitted tiles leave less than a pixel per column over, so a grid that
    // counted a gap after each tile would take one column less.
    frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 998, 700, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 998, 700}, frame, 1));
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    list.InsertColumn(0, L"名称", 200, 0);
    list.SetTileSize(CAllCollectionsListCtrl::kTileSize);
    list.SetTileGap(1);
    list.SetDrawEnabled(FALSE, FALSE, FALSE);  // the test runs the steps itself
    for (int i = 0; i < 12; ++i) list.Add((L"p" + std::to_wstring(i) + L".jpg").c_str(), At(2024, 5, 1, 9));
    for (int i = 0; i < 3; ++i) list.Add((L"v" + std::to_wstring(i) + L".mp4").c_str(), At(2024, 5, 1, 9));
    list.ShowEmptyText(0, L"", FALSE);  // rows have come: no empty view
    list.RequestRegroup();             // as the view asks once its rows changed
    list.Groups();
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(frame);
  }
  // A picture of red, green and blue bands side by side: the red band `edge` wide, then the
  // green one up to `edge` from the right, then the blue one.
  static std::unique_ptr<Gdiplus::Bitmap> Thirds(int width, int height, int edge) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0)), green(Gdiplus::Color(255, 0, 255, 0)),
        blue(Gdiplus::Color(255, 0, 0, 255));
    g.FillRectangle(&red, 0, 0, edge, height);
    g.FillRectangle(&green, edge, 0, width - 2 * edge, height);
    g.FillRectangle(&blue, width - edge, 0, edge, height);
    return bitmap;
  }
  HWND frame = nullptr;
  TestCollections list;
};

TEST_F(CollectionsWindowTest, TheTilesOfALineAreSquareAndAsManyAsTheWidthTakes) {
  // The first pass fits the tiles; the groups then show two lines of that many columns.
  list.Frame();
  list.Groups();
  list.Frame();
  const auto grid = CWebCollectionsListCtrl::ComputeTileGrid(list.AreaWidth() + 28, 160, 1);
  ASSERT_GT(grid.columns, 2);
  EXPECT_EQ(list.GetTileSide(), grid.side);
  EXPECT_EQ(list.ColumnsOfLayout(), grid.columns);
  std::vector<RECT> tiles;
  for (int i = 0; i < 12; ++i) {
    RECT r{};
    ASSERT_TRUE(list.GetItemRect(list.FindItem((L"p" + std::to_wstring(i) + L".jpg").c_str()), &r)) << i;
    if (r.right <= r.left || r.left < 0) continue;  // past the group's two shown lines
    EXPECT_EQ(r.right - r.left, grid.side) << i;
    EXPECT_EQ(r.bottom - r.top, grid.side) << i;
    tiles.push_back(r);
  }
  std::sort(tiles.begin(), tiles.end(), [](const RECT& a, const RECT& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  ASSERT_GT(tiles.size(), static_cast<size_t>(grid.columns));
  for (int i = 1; i < grid.columns; ++i) {
    EXPECT_EQ(tiles[i].top, tiles[0].top) << i;
    EXPECT_GE(tiles[i].left, tiles[i - 1].right) << i;
  }
  EXPECT_GE(tiles[0].left, 14);
  EXPECT_LE(tiles[grid.columns - 1].right, 14 + list.AreaWidth());
  EXPECT_GT(tiles[grid.columns].top, tiles[0].top) << "the next tile opens the second line";
}

TEST_F(CollectionsWindowTest, TheMoreLinkAfterACategorysTitleReportsItsKey) {
  list.Frame();
  list.Frame();
  CBaseListGroup* pictures = list.Group(0);
  ASSERT_EQ(U8(pictures->m_key), "7图片");
  const RECT link = pictures->m_titleRect;
  ASSERT_FALSE(IsRectEmpty(&link)) << "the overview's link is drawn";
  EXPECT_GT(link.left, pictures->m_headerRect.left + 10);
  const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEMOVE, 0, at);
  SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, frame, WM_LIST_GROUPTITLECLICK, WM_LIST_GROUPTITLECLICK, PM_REMOVE));
  const auto key = TakeListGroupKey(m.wParam);
  ASSERT_TRUE(key);
  EXPECT_EQ(U8(key->key), "7图片");
  // One category by day has no link: its titles are days.
  list.SetCategory(CAllCollectionsListCtrl::kPictures, CAllCollectionsListCtrl::kByDay);
  list.Groups();
  list.Frame();
  EXPECT_TRUE(IsRectEmpty(&list.Group(0)->m_titleRect));
}

// A picture's tile shows the square centre of its picture, 6 pixels in from the edges;
// another file's the square centre over the whole tile. The pictures here are red, green
// and blue thirds side by side (a 2:1 picture's centre square is all green).
TEST_F(CollectionsWindowTest, PicturesAndOtherFilesAreCachedAsTheSquareAtTheirCentre) {
  list.Add(L"o0.txt", At(2024, 5, 1, 9));
  list.RequestRegroup();
  list.Groups();
  const auto thirds = Thirds(400, 200, 100);
  for (const wchar_t* key : {L"p0.jpg", L"o0.txt"}) list.SetCellImageByKey(key, 0, thirds.get(), 1, false);
  list.Frame();
  list.Groups();
  list.Frame();
  const long green = static_cast<long>(RGB(0, 255, 0));
  const int inset = CWebCollectionsListCtrl::kPictureCropInset;
  ASSERT_NE(list.CachedPixel(L"p0.jpg", inset + 2, inset + 2), -1) << "the picture was never cached";
  for (const auto& [x, y] : {std::pair{inset + 2, inset + 2}, {-inset - 3, inset + 2}, {-inset - 3, -inset - 3}})
    EXPECT_EQ(list.CachedPixel(L"p0.jpg", x, y), green) << x << "," << y;
  EXPECT_NE(list.CachedPixel(L"p0.jpg", 2, 2), green) << "the 6 pixels at the edge are background";
  for (const auto& [x, y] : {std::pair{1, 1}, {-2, 1}, {-2, -2}})
    EXPECT_EQ(list.CachedPixel(L"o0.txt", x, y), green) << x << "," << y;
}

// A video's picture sits at its own size in the middle of its cell: a 60 x 40 picture of
// thirds shows green at the centre and red 25 pixels left of it, background in the corner.
TEST_F(CollectionsWindowTest, AVideosPictureIsCachedAtItsOwnSizeInTheMiddle) {
  const auto small = Thirds(60, 40, 20);
  list.SetCellImageByKey(L"v0.mp4", 0, small.get(), 1, false);
  list.Frame();
  list.Groups();
  list.Frame();
  const int side = list.GetTileSide();
  ASSERT_NE(list.CachedPixel(L"v0.mp4", side / 2, side / 2), -1) << "the video was never cached";
  EXPECT_EQ(list.CachedPixel(L"v0.mp4", side / 2, side / 2), static_cast<long>(RGB(0, 255, 0)));
  EXPECT_EQ(list.CachedPixel(L"v0.mp4", side / 2 - 25, side / 2), static_cast<long>(RGB(255, 0, 0)));
  const long corner = list.CachedPixel(L"v0.mp4", 1, 1);
  EXPECT_NE(corner, static_cast<long>(RGB(255, 0, 0)));
  EXPECT_NE(corner, static_cast<long>(RGB(0, 255, 0)));
}

// The frame a draw state shows: its own; no state shows frame 0 in the multi-select mode only.
TEST(CollectionsTiles, EachDrawStateShowsItsOwnFrame) {
  for (int state = 0; state < 8; ++state) {
    EXPECT_EQ(CWebCollectionsListCtrl::TileFrameFor(state, false), state);
    EXPECT_EQ(CWebCollectionsListCtrl::TileFrameFor(state, true), state);
  }
  EXPECT_EQ(CWebCollectionsListCtrl::TileFrameFor(-1, false), -1);
  EXPECT_EQ(CWebCollectionsListCtrl::TileFrameFor(-1, true), 0);
}

// The state picture's frames, drawn over the tiles: frame i is a solid colour of its own.
// A selected tile shows its state's frame, a plain one none (frame 0 in the multi-select
// mode), the "more" tile never one.
TEST_F(CollectionsWindowTest, TilesShowTheFrameOfTheirDrawState) {
  constexpr int kFrames = 8, kFrameSide = 24;
  auto strip = std::make_unique<Gdiplus::Bitmap>(kFrames * kFrameSide, kFrameSide, Gdiplus::PixelFormat32bppARGB);
  const auto colour = [](int frame) { return RGB(40 + frame * 25, 200 - frame * 20, 30 + frame * 10); };
  {
    Gdiplus::Graphics g(strip.get());
    for (int i = 0; i < kFrames; ++i) {
      const COLORREF c = colour(i);
      Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
      g.FillRectangle(&brush, i * kFrameSide, 0, kFrameSide, kFrameSide);
    }
  }
  TUIImageInfo frames;
  frames.pImage = strip.get();
  frames.nFrameCount = frames.nFramesPerRow = kFrames;
  list.SetStateOverlayImage(frames);
  for (int i = 12; i < 20; ++i) list.Add((L"p" + std::to_wstring(i) + L".jpg").c_str(), At(2024, 5, 1, 9));
  list.RequestRegroup();  // more than two lines: the group ends in a "more" tile
  list.Groups();
  list.Frame();
  list.Groups();
  list.Frame();

  const CString first = list.Group(0)->m_items.front()->m_key;  // on the first line
  const wchar_t* key = first.GetString();
  RECT tile{};
  ASSERT_TRUE(list.GetItemRect(list.FindItem(key), &tile));
  const int x = tile.left + 2, y = tile.top + 2;
  const auto shows = [&](int frame) { return list.ComposedPixel(x, y) == static_cast<long>(colour(frame)); };
  ASSERT_EQ(list.DrawState(key), -1);
  for (int i = 0; i < kFrames; ++i) EXPECT_FALSE(shows(i)) << "a plain tile has no frame, not " << i;

  list.SetItemSelected(list.FindItem(key), TRUE);
  const int selected = list.DrawState(key);
  ASSERT_GT(selected, 0);
  list.Frame();
  EXPECT_TRUE(shows(selected)) << "frame " << selected << " of the selected tile";

  list.SetItemSelected(list.FindItem(key), FALSE);
  list.SetMultiSelectMode(TRUE);
  list.Frame();
  EXPECT_TRUE(shows(0)) << "the multi-select mode marks every tile";

  // The group's last shown tile is its "more" tile: no frame over it.
  const Lines groups = list.Groups();
  list.Frame();
  const CBaseListGroup* pictures = list.Group(0);
  const CBaseListRow* more = nullptr;
  for (const CBaseListRow* r : pictures->m_items)
    if (r->m_kind == kRecordLinkRow) more = r;
  ASSERT_NE(more, nullptr) << groups.at(0);
  RECT moreTile{};
  ASSERT_TRUE(list.GetItemRect(list.FindItem(more->m_key), &moreTile));
  EXPECT_NE(list.ComposedPixel(moreTile.left + 2, moreTile.top + 2), static_cast<long>(colour(0)));
  list.SetMultiSelectMode(FALSE);

  // Small tiles follow the same rule (the photo lists mark small pictures always).
  list.SetTileSize(80);
  list.Frame();
  list.Frame();
  ASSERT_LT(list.GetTileSide(), 100);
  ASSERT_TRUE(list.GetItemRect(list.FindItem(key), &tile));
  EXPECT_NE(list.ComposedPixel(tile.left + 2, tile.top + 2), static_cast<long>(colour(0)));
  list.SetItemSelected(list.FindItem(key), TRUE);
  list.Frame();
  EXPECT_EQ(list.ComposedPixel(tile.left + 2, tile.top + 2), static_cast<long>(colour(selected)));
}

// The empty view: the no-item background in the middle of the list and the list's line in a
// band under it, in the no-item title's style (at the top without a background); the
// failure's placeholder takes the subtitle's style, the empty list's the title's.
TEST_F(CollectionsWindowTest, TheEmptyViewShowsTheNoItemBackgroundWithItsLineUnderIt) {
  list.DeleteAllItems();
  constexpr int kWidth = 240, kHeight = 120;
  auto background = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(background.get());
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 200, 40, 160));
    g.FillRectangle(&brush, 0, 0, kWidth, kHeight);
  }
  TUIImageInfo image;
  image.pImage = background.get();
  list.SetNoItemBackground(image);
  TUIFontInfo title, subtitle;
  title.nSize = 20;
  title.crText = RGB(0, 0, 255);
  subtitle.crText = RGB(0, 160, 0);
  list.SetPlaceholderStyle(title);
  list.SetPlaceholderSecondStyle(subtitle);
  list.ShowEmptyText(1, L"您的云盘中没有浏览器收藏。", FALSE);
  list.Frame();
  const RECT area = list.ItemArea();
  const int middleX = (area.left + area.right) / 2, top = area.top + (area.bottom - area.top - kHeight) / 2;
  EXPECT_EQ(list.ComposedPixel(middleX, top + kHeight / 2), static_cast<long>(RGB(200, 40, 160)));
  EXPECT_NE(list.ComposedPixel(middleX - kWidth / 2 - 2, top + kHeight / 2), static_cast<long>(RGB(200, 40, 160)));
  // Pixels of the title's blue in a band.
  const auto blueIn = [&](int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const COLORREF c = static_cast<COLORREF>(list.ComposedPixel(x, y));
        if (GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100) ++n;
      }
    return n;
  };
  EXPECT_GT(blueIn(top + kHeight, top + kHeight + 30), 0) << "the line under the background";
  EXPECT_EQ(blueIn(area.top, area.top + 30), 0);
  list.SetNoItemBackground(TUIImageInfo{});
  list.Frame();
  EXPECT_GT(blueIn(area.top, area.top + 30), 0) << "no background: the line at the top";

  list.SetListState(2, 31, L"空间不足");
  EXPECT_EQ(list.Placeholders().at(CAllCollectionsListCtrl::kPlaceholderFailed).m_styles[0].crText, subtitle.crText);
  list.SetListState(1, 0, L"");
  EXPECT_EQ(list.Placeholders().at(CAllCollectionsListCtrl::kPlaceholderEmpty).m_styles[0].crText, title.crText);
}

// A caption is measured once it comes near the view and kept in its row: one line keeps its
// height, a long one is cut to four lines; pictures have none to measure. In its band the
// caption is centred at that height.
TEST_F(CollectionsWindowTest, CaptionsAreMeasuredPerTileAndCentredInTheirBand) {
  list.Add(L"o0.txt", At(2024, 5, 1, 9));
  std::wstring longName;
  for (int i = 0; i < 40; ++i) longName += L"很长的名字 ";
  longName += L".txt";
  list.Add(longName.c_str(), At(2024, 5, 1, 9));
  list.RequestRegroup();
  list.Groups();
  list.Frame();
  list.Groups();
  list.Frame();
  const int one = list.LabelHeight(L"o0.txt"), many = list.LabelHeight(longName.c_str());
  ASSERT_GT(one, 0) << "measured in the layout";
  EXPECT_LT(one, CWebCollectionsListCtrl::kOtherCaption);
  EXPECT_GT(many, one);
  EXPECT_LE(many, 4 * one + 8) << "at most four lines";
  EXPECT_GE(many, 3 * one) << "a long caption takes the lines it needs, up to four";
  EXPECT_EQ(list.LabelHeight(L"p0.jpg"), 0) << "a picture has no caption";

  using R = std::tuple<LONG, LONG, LONG, LONG>;
  const auto tuple = [](const RECT& r) { return R{r.left, r.top, r.right, r.bottom}; };
  const RECT band{10, 100, 170, 154};
  EXPECT_EQ(tuple(CWebCollectionsListCtrl::PlaceCaption(band, 20)), (R{10, 117, 170, 137}));
  EXPECT_EQ(tuple(CWebCollectionsListCtrl::PlaceCaption(band, 0)), (R{10, 116, 170, 138})) << "22 before measured";
  EXPECT_EQ(tuple(CWebCollectionsListCtrl::PlaceCaption(band, 90)), (R{10, 100, 170, 154})) << "never past the band";
}

}  // namespace
