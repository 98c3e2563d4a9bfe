// The my-shares model: kept shares, copy text, cancel keys, sorting, settings and the
// request throttle with its time-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ui_config.h"
#include "sharing/my_shares.h"
#include "suite_roots.h"

using namespace skydesk;

namespace {

ShareListEntry Entry(int64_t sid, const wchar_t* path, const wchar_t* hash, int64_t count, int32_t status = 0) {
  ShareListEntry e;
  e.sid = sid;
  e.path = path;
  e.fileHash = hash;
  e.nodeCount = count;
  e.status = status;
  e.totalHits = 7;
  e.fileSize = 100 * sid;
  e.updateTime = 1000 + sid;
  e.url = L"http://s.example/s/c" + std::to_wstring(sid);
  e.thumb = L"t";
  return e;
}

}  // namespace

TEST(MyShares, RecordsWithAStatusAreLeftOutAndFoldersAndMixedSharesLoseCountsAndSizes) {
  std::vector<ShareListEntry> entries = {Entry(1, L"/a.txt", L"h1", 1), Entry(2, L"/dir", L"", 1),
                                         Entry(3, L"/x", L"h3", 3), Entry(4, L"/gone", L"h4", 1, 1)};
  std::vector<ShareLinkItem> previous(1);
  previous[0].shareId = L"3";
  previous[0].thumbnailDone = 1;
  const auto items = BuildShareItems(entries, previous);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].downloads, 7);
  EXPECT_EQ(items[0].size, 100);
  EXPECT_EQ(items[0].thumbnailDone, 0);
  EXPECT_EQ(items[1].downloads, 0);  // folder
  EXPECT_EQ(DownloadsCellText(items[1]), L"-");
  EXPECT_EQ(items[1].thumbnailDone, 1);
  EXPECT_EQ(items[2].size, 0);  // mixed
  EXPECT_TRUE(items[2].IsMixed());
  EXPECT_EQ(items[2].thumbnailDone, 1);  // carried over by share id
  EXPECT_EQ(BuildShareItems({}, items).size(), 0u);
}

TEST(MyShares, CopiedLinksAreJoinedByCrLfWithTheirCodes) {
  ShareLinkItem a, b;
  a.link = L"http://s/1";
  a.codeOn = 1;
  a.code = L"ab12";
  b.link = L"http://s/2";
  EXPECT_EQ(CopyLinksText({a, b}), L"http://s/1  提取码 ab12\r\nhttp://s/2");
  EXPECT_EQ(CopyLinksText({b}), L"http://s/2");
  EXPECT_EQ(CodeCellText(a), L"ab12");
  EXPECT_EQ(CodeCellText(b), L"-");
  EXPECT_EQ(GetShortCode(L"http://s.example/s/k9"), L"k9");
  EXPECT_EQ(GetShortCode(L"nolink"), L"");
}

TEST(MyShares, PendingCancelKeysUseSlashesAndFoldersEndInOne) {
  ShareLinkItem file, folder;
  file.path = L"\\docs\\a.txt";
  file.hash = L"h";
  folder.path = L"/docs/sub";
  EXPECT_EQ(PendingCancelKey(file), L"/docs/a.txt");
  EXPECT_EQ(PendingCancelKey(folder), L"/docs/sub/");
  EXPECT_NE(CancelSharesQuestion(true).find(L"您选择的文件"), std::wstring::npos);
  EXPECT_EQ(CancelSharesQuestion(false).find(L"您选择的文件"), std::wstring::npos);
}

TEST(MyShares, SortCommandsFlipTheKeyInUseAndDateStartsNewestFirst) {
  const ShareSort start;
  EXPECT_EQ(start, (ShareSort{1, 1}));
  EXPECT_EQ(ApplySortCommand(start, 5), (ShareSort{1, 0}));  // the key in use: flipped
  EXPECT_EQ(ApplySortCommand(start, 2), (ShareSort{0, 0}));
  EXPECT_EQ(ApplySortCommand({0, 0}, 5), (ShareSort{1, 1}));
  EXPECT_EQ(ApplySortCommand({0, 0}, 3), (ShareSort{2, 0}));
  EXPECT_EQ(ApplySortCommand({0, 0}, 4), (ShareSort{3, 0}));
  EXPECT_EQ(ApplySortCommand({3, 0}, 7), (ShareSort{3, 1}));
  EXPECT_EQ(ApplySortCommand({3, 1}, 6), (ShareSort{3, 0}));

  auto items = BuildShareItems({Entry(1, L"/b", L"h", 1), Entry(2, L"/a", L"h", 1), Entry(3, L"/z", L"", 1)}, {});
  SortShares(items, {1, 1});
  EXPECT_EQ(items[0].shareId, L"3");
  SortShares(items, {0, 0});
  EXPECT_EQ(items[0].path, L"/z");  // the folder first
  EXPECT_EQ(items[1].path, L"/a");
  SortShares(items, {3, 1});  // sizes 300, 200, 100
  EXPECT_EQ(items[0].shareId, L"3");
  EXPECT_EQ(items[1].shareId, L"2");
}

TEST(MyShares, WidthsAndSortAreClampedAndStoredUnderTheirOwnKeys) {
  SuiteRoots roots;
  std::filesystem::create_directories(roots.Root("SUITE_DATA_HOME") / "VexaCloudUI");
  CUIConfig config;
  config.SetUser(L"u1");
  EXPECT_EQ(LoadShareSort(config), (ShareSort{1, 1}));
  const ShareColumns defaults = LoadShareColumns(config);
  EXPECT_EQ(defaults.widths[0], 275);
  EXPECT_EQ(defaults.widths[4], 140);
  ShareColumns wide;
  wide.widths[0] = 9000;
  wide.widths[2] = 150;
  wide.widths[3] = 10;
  SaveShareColumns(config, wide);
  EXPECT_EQ(config.GetUserInt(L"MyShareWidthName", 0), 550);
  EXPECT_EQ(config.GetUserInt(L"MyShareWidthCount", 0), 150);
  EXPECT_EQ(config.GetUserInt(L"MyShareWidthSize", 0), 80);
  config.SetUserInt(L"MyShareWidthDate", 999);
  EXPECT_EQ(LoadShareColumns(config).widths[4], 270);
  SaveShareSort(config, {2, 0});
  EXPECT_EQ(config.GetUserString(L"MyShareSortType", L""), CString(L"2,0"));
  EXPECT_EQ(LoadShareSort(config), (ShareSort{2, 0}));
  config.SetUserString(L"MyShareSortType", L"9,1");
  EXPECT_EQ(LoadShareSort(config), (ShareSort{1, 1}));
}

TEST(MyShares, RefreshesAreThrottledAndAListThatNeverComesStopsLoading) {
  ShareListRequests requests;
  using A = ShareListRequests::Action;
  EXPECT_EQ(requests.OnRefresh(100000, false), A::kRequest);
  EXPECT_EQ(requests.OnRefresh(100500, false), A::kNothing);  // within a second
  EXPECT_EQ(requests.OnRefresh(102000, false), A::kRebuild);  // 1.5 s after the last press
  EXPECT_EQ(requests.OnRefresh(102100, true), A::kRequest);
  EXPECT_TRUE(requests.Loading(102100 + ShareListRequests::kTimeoutMs));
  EXPECT_FALSE(requests.Loading(102101 + ShareListRequests::kTimeoutMs));  // given up
  EXPECT_EQ(requests.OnRefresh(200000, false), A::kRequest);  // refresh still works
  EXPECT_TRUE(requests.Loading(200001));
  requests.OnListArrived();
  EXPECT_FALSE(requests.Loading(200002));
  // The tick counter wraps after 49.7 days.
  ShareListRequests wrapping;
  wrapping.OnRefresh(0xFFFFFF00u, true);
  EXPECT_EQ(wrapping.OnRefresh(0x00000100u, false), A::kNothing);
}

TEST(MyShares, StatusTextsNameOneShareAndCountTheRest) {
  ShareLinkItem file;
  file.path = L"/docs/a.txt";
  file.hash = L"h";
  file.size = 2048;
  ShareLinkItem folder;
  folder.path = L"/photos";
  folder.shareTime = 86400 * 365;  // a date: shown to the minute after the label
  const ShareStatusFormats formats;
  const struct {
    std::vector<ShareLinkItem> selected;
    int rows;
    std::wstring name, detail;
  } cases[] = {
      {{}, 3, L"", L"3 个项目"},
      {{file}, 3, L"a.txt", L"大小：2.0 KB"},  // no share time: no date
      {{file, folder}, 3, L"", L"已选中 2 个项目"},
  };
  for (const auto& c : cases) {
    const ShareStatusTexts texts = MakeShareStatusTexts(c.selected, c.rows, formats);
    EXPECT_EQ(texts.name, c.name);
    EXPECT_EQ(texts.detail, c.detail);
  }
  // A folder share has no size; its date keeps the minute and drops the seconds.
  const ShareStatusTexts one = MakeShareStatusTexts({folder}, 1, formats);
  EXPECT_EQ(one.name, L"photos");
  ASSERT_EQ(one.detail.rfind(L"分享日期：", 0), 0u) << win::WideToUtf8(one.detail);
  EXPECT_EQ(one.detail.size(), std::wstring(L"分享日期：").size() + std::wstring(L"1971-01-01 00:00").size());
  // The skin's wording is used as it stands, the number in place of "%s".
  ShareStatusFormats skin;
  skin.objectCount = L"共 %s 项";
  EXPECT_EQ(MakeShareStatusTexts({}, 10000, skin).detail, L"共 10000 项");
}
