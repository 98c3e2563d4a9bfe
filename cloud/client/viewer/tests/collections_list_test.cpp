// The web collections' tile list: the category rule, the keys of the categories, the
// overview by category with its "more" tiles, and one category by day.
#include <gtest/gtest.h>

#include <ctime>

#include "viewer/collections_list.h"
#include "win/text.h"
#include "win/time.h"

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
  // A row of that name, category by its extension, at that time.
  void Add(const wchar_t* name, unsigned long long time) {
    const int row = InsertItem(GetItemCount(1, 1), name, name, false, nullptr);
    ASSERT_GE(row, 0);
    SetItemTime(row, time);
    const std::wstring n(name);
    SetItemSubText(row, GroupKeyOfCategory(CategoryOfExtension(n.substr(n.rfind(L'.')).c_str())));
  }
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

}  // namespace
