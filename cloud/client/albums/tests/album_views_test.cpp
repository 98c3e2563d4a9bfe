// The album tile views over a model session: which albums each lists, the new-album
// placeholder and its outcomes, renames, deleting, dissolving and quitting, joining a
// popular album and opening it afterwards, and album downloads and drops that wait for the
// album's photo list.
#include "view_test_support.h"
#include "albums/album_list_ctrl.h"
#include "albums/album_views.h"
#include "albums/view_windows.h"

using namespace album_test;

namespace {

struct Question {
  std::string text, caption;
  int type;
};

class AlbumViewsTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
    AlbumViewPrompts prompts;
    prompts.imageBox = [this](HWND, const CString& text, const CString& caption, const std::vector<CString>&, int type,
                              bool, const wchar_t*) {
      questions.push_back({U8(text), U8(caption), type});
      return answer;
    };
    prompts.messageBox = [this](HWND, const CString& text, const CString& caption, int type, bool) {
      questions.push_back({U8(text), U8(caption), type});
      return 1;
    };
    prompts.pickFolder = [this](HWND, CString& folder) {
      ++folderAsked;
      folder = L"/tmp/never-used";
      return false;
    };
    SetAlbumViewPrompts(prompts);
  }
  void TearDown() override {
    if (view) view->Destroy();
    view.reset();
    SetAlbumViewPrompts({});
    AlbumSession::TearDown();
  }
  PhotoAblumEntry* Add(const wchar_t* xid, const wchar_t* name, int type, int count = 0, bool creator = true,
                       bool member = false) {
    AlbumInfo a = Album(xid, name, type);
    a.iscreater = creator ? 1 : 0;
    a.ismember = member ? 1 : 0;
    a.photo_count = count;
    return store().AddAblum(a, false, type == kAlbumTypeHot ? kAlbumTypeHot : kPhotoKindAlbum);
  }
  template <class View>
  void Open() {
    auto v = std::make_shared<View>();
    ASSERT_EQ(v->Create(RECT{0, 0, 800, 600}, host.hwnd, &main), 1);
    Pump();
    view = v;
  }
  CBaseListCtrl& list() { return *view->GetListCtrl(); }
  std::vector<std::string> Tiles() {
    std::vector<std::string> out;
    for (int i = 0; i < list().GetItemCount(1, 1); ++i) {
      std::string line = U8(list().GetItemSubText(i)) + " " + U8(list().GetCellText(i, 0));
      if (const BaseSubItem* cell = list().GetSubItemOf(i, 0); cell && cell->m_state != 0)
        line += " state=" + std::to_string(cell->m_state);
      out.push_back(line);
    }
    return out;
  }
  void Select(std::initializer_list<const wchar_t*> keys) {
    list().SelectAllItems(FALSE);
    for (const wchar_t* k : keys) list().SetItemSelected(list().FindItem(k), TRUE);
  }
  int Rename(const wchar_t* key, const wchar_t* text) {
    IViewBase::RenameRecord r;
    r.row = list().FindItem(key);
    r.text = text;
    return view->OnItemRenamed(&r, 0);
  }

  RecordingHost host;
  RecordingMainWnd main;
  std::shared_ptr<CViewInstagramList> view;
  std::vector<Question> questions;
  int answer = 1;
  int folderAsked = 0;
};

using Strings = std::vector<std::string>;

TEST_F(AlbumViewsTest, EachViewListsItsKindsOfAlbumsWithTheirMarks) {
  Add(L"p1", L"个人", 2, 3);
  Add(L"d4", L"网盘照片", 4);
  Add(L"f3", L"手机相册", 3);
  Add(L"s-own", L"我建的", 0, 2, true);
  Add(L"s-in", L"我加入的", 0, 1, false);
  Add(L"h-out", L"热门", kAlbumTypeHot, 9, false, false);
  Add(L"h-in", L"已加入", kAlbumTypeHot, 4, false, true);
  Open<CViewInstagramList>();
  EXPECT_EQ(Tiles(), (Strings{"f3 手机相册", "d4 网盘照片", "p1 个人"}));
  EXPECT_EQ(U8(view->GetStateText(1)), "照片分组，便于搜索查找，立即 <c #3a8cf2><a>新建一个相册</a></c> ");
  view->Destroy();
  Open<CViewShareInstagramList>();
  EXPECT_EQ(Tiles(), (Strings{"s-own 我建的 state=1", "s-in 我加入的"}));
  view->Destroy();
  Open<CViewHotInstagramList>();
  EXPECT_EQ(Tiles(), (Strings{"h-out 热门", "h-in 已加入 state=2"}));
  EXPECT_EQ(view->GetAlbumKind(), kAlbumTypeHot);

  // A failed list shows the failure state; another list's update is not this view's.
  view->OnPhotoAblumListUpdate(kNotifyAlbumList, 31001, L"忙");
  EXPECT_EQ(static_cast<CInstagramListCtrl&>(list()).Placeholders().count(kPlaceholderAlbumsFailed), 0u);
  view->OnPhotoAblumListUpdate(kNotifyHotList, 31001, L"忙");
  EXPECT_EQ(static_cast<CInstagramListCtrl&>(list()).Placeholders().count(kPlaceholderAlbumsFailed), 1u);
}

TEST_F(AlbumViewsTest, TheSortEntriesOrderTheTilesWithinEachTypeAndAreKeptForTheUser) {
  const struct {
    const wchar_t* xid;
    const wchar_t* name;
    int type, count, created;
  } albums[] = {{L"a10", L"相册10", 2, 1, 300}, {L"a9", L"相册9", 2, 7, 100}, {L"b", L"Beach", 2, 3, 200},
                {L"f3", L"手机相册", 3, 0, 50}, {L"s1", L"乙", 0, 2, 10},     {L"s2", L"甲", 0, 5, 20}};
  for (const auto& a : albums) Add(a.xid, a.name, a.type, a.count)->create_time = a.created;
  Open<CViewInstagramList>();
  auto keys = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < list().GetItemCount(1, 1); ++i) out.push_back(U8(list().GetItemSubText(i)));
    return out;
  };
  EXPECT_EQ(keys(), (Strings{"f3", "a10", "b", "a9"}));  // the default: newest created first
  // The phone album (type 3) stays first: each type is ordered on its own.
  const struct {
    int command;
    Strings order;
  } cases[] = {{kMenuSortByName, {"f3", "b", "a9", "a10"}},  // digits by value
               {kMenuSortByCount, {"f3", "a9", "b", "a10"}},
               {kMenuSortByCreation, {"f3", "a10", "b", "a9"}}};
  for (const auto& c : cases) {
    view->OnCommand(c.command, 0);
    EXPECT_EQ(keys(), c.order) << c.command;
    EXPECT_EQ(model().GetSortType(), c.command - kMenuSortByName);
  }
  view->OnCommand(kMenuSortByCount, 0);
  EXPECT_EQ(config->GetPhotoAblumSortType(-1), kAlbumSortByCount);  // kept in the user's settings
  view->OnCommand(kMenuSortByUpdate, 0);  // no update time to sort by: nothing changes
  EXPECT_EQ(model().GetSortType(), kAlbumSortByCount);
  view->Destroy();
  Open<CViewShareInstagramList>();
  EXPECT_EQ(keys(), (Strings{"s2", "s1"}));
}

TEST_F(AlbumViewsTest, ANewAlbumIsNamedInItsPlaceholderTileAndFailuresSayWhy) {
  Add(L"p1", L"个人", 2);
  Open<CViewInstagramList>();
  view->AddNew();
  view->AddNew();  // one placeholder at a time
  EXPECT_EQ(Tiles(), (Strings{"-1 ", "p1 个人"}));

  // Confirmed with blanks: the creation goes out with the empty name; its failure says so.
  EXPECT_EQ(Rename(L"-1", L"   "), 0);
  ASSERT_EQ(CountOf("Xiangce.create"), 1);
  EXPECT_EQ(Form(Last("Xiangce.create"), "name"), "");
  view->OnCreatePhotoAblum(Album(L"", L"", 2), L"", 2, 81001, L"");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "相册名称不能为空！");
  EXPECT_EQ(questions[0].caption, "新建相册");
  EXPECT_EQ(Tiles(), (Strings{"p1 个人"}));

  view->AddNew();
  Rename(L"-1", L"春游");
  view->OnCreatePhotoAblum(Album(L"", L"春游", 2), L"春游", 2, 81020, L"");
  EXPECT_EQ(questions.back().text, "无法创建相册 <c #0000A0>春游</c>\r\n今天创建相册数已达上限，请明天再试");
  view->OnCreatePhotoAblum(Album(L"", L"春游", 0), L"春游", 0, 81020, L"");  // another view's kind
  EXPECT_EQ(questions.size(), 2u);

  view->AddNew();
  Rename(L"-1", L"秋游");
  Add(L"n1", L"秋游", 2);
  view->OnCreatePhotoAblum(Album(L"n1", L"秋游", 2), L"秋游", 2, 0, L"");
  EXPECT_EQ(Tiles(), (Strings{"n1 秋游", "p1 个人"}));
}

// A new album's name confirmed while another creation is still out (one goes at a time) is
// refused before it is sent: its tile goes and the user is told, instead of the tile waiting
// for an answer that never comes; a new album can be asked for again at once.
TEST_F(AlbumViewsTest, ACreationRefusedBeforeItIsSentTakesItsTileAway) {
  Add(L"p1", L"个人", 2);
  Open<CViewInstagramList>();
  GetPhotoAblumModel().CreatePhotoAblum(L"别处", CString(), 2, 4);  // e.g. photos copied into a new album
  ASSERT_EQ(CountOf("Xiangce.create"), 1);
  view->AddNew();
  EXPECT_EQ(Rename(L"-1", L"春游"), 0);
  Pump();
  EXPECT_EQ(CountOf("Xiangce.create"), 1);
  EXPECT_EQ(Tiles(), (Strings{"p1 个人"}));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "无法创建相册 <c #0000A0>春游</c>\r\n请换个名字或稍后重试");
  EXPECT_EQ(questions[0].caption, "新建相册");

  // The first creation's answer still makes its album's tile; the next one is sent.
  Add(L"n1", L"别处", 2);
  Answer(kResultCreate, ActionAnswer(Last("Xiangce.create"), L"n1", 0));
  EXPECT_EQ(Tiles(), (Strings{"n1 别处", "p1 个人"}));
  view->AddNew();
  Rename(L"-1", L"秋游");
  Pump();
  EXPECT_EQ(CountOf("Xiangce.create"), 2);
  EXPECT_EQ(Tiles(), (Strings{"-1 ", "n1 别处", "p1 个人"}));
}

TEST_F(AlbumViewsTest, RenamesSendOnlyRealChangesAndAFailureBringsTheOldNameBack) {
  Add(L"p1", L"个人", 2);
  Open<CViewInstagramList>();
  EXPECT_EQ(Rename(L"p1", L"个人"), 1);
  EXPECT_EQ(Rename(L"p1", L"  "), 1);
  EXPECT_EQ(CountOf("Xiangce.edit"), 0);
  EXPECT_EQ(Rename(L"p1", L" 家人 "), 0);
  ASSERT_EQ(CountOf("Xiangce.edit"), 1);
  EXPECT_EQ(Form(Last("Xiangce.edit"), "name"), "家人");

  list().SetCell(0, 0, L"家人", nullptr, false);  // what the list keeps of the typing
  AblumNotifyRecord r;
  r.id = L"p1";
  view->OnPhotoAblumInfoChange(r, 50001, L"");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "无法重命名相册 <c #0000A0>个人</c> \r\n请换个名字或稍后重试");
  EXPECT_EQ(questions[0].type, 32);
  EXPECT_EQ(Tiles(), (Strings{"p1 个人"}));
}

TEST_F(AlbumViewsTest, DeletingSharedAlbumsDissolvesWhatTheUserMadeAndQuitsTheRest) {
  Add(L"s-own", L"我建的", 0, 3, true);
  Add(L"s-in", L"我加入的", 0, 1, false);
  Open<CViewShareInstagramList>();
  struct Case {
    std::vector<const wchar_t*> keys;
    std::string text, caption;
    int disbanded, quit;
  } cases[] = {
      {{L"s-own"}, "确定要解散这个相册吗？\r\n我建的 | 3张", "解散相册", 1, 0},
      {{L"s-in"}, "确定要退出这个相册吗？\r\n我加入的 | 1张", "退出相册", 1, 1},
      {{L"s-own", L"s-in"}, "确定要解散或退出这2个相册吗？", "解散或退出相册", 2, 2},
  };
  for (const Case& c : cases) {
    list().SelectAllItems(FALSE);
    for (const wchar_t* k : c.keys) list().SetItemSelected(list().FindItem(k), TRUE);
    view->OnCommand(kMenuDeleteAlbum, 0);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().text, c.text);
    EXPECT_EQ(questions.back().caption, c.caption);
    EXPECT_EQ(CountOf("Xiangce.disbanded"), c.disbanded) << c.text;
    EXPECT_EQ(CountOf("Member.quit"), c.quit) << c.text;
  }
  // The tile goes when the service said yes.
  AblumNotifyRecord r;
  r.id = L"s-in";
  view->OnQuitPhotoAblum(r, 50001, L"");
  EXPECT_EQ(Tiles().size(), 2u);
  view->OnQuitPhotoAblum(r, 0, L"");
  EXPECT_EQ(Tiles(), (Strings{"s-own 我建的 state=1"}));
}

TEST_F(AlbumViewsTest, APopularAlbumActivatedIsJoinedAndOpensOnceTheListsCameBack) {
  Add(L"h1", L"热门", kAlbumTypeHot, 9, false, false);
  Add(L"h2", L"也热门", kAlbumTypeHot, 2, false, false);
  Open<CViewHotInstagramList>();
  const int row = list().FindItem(L"h1");
  EXPECT_EQ(view->OpenItem(1, row), 1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "确定要加入这个相册吗？\r\n热门 | 9张");
  EXPECT_EQ(questions[0].caption, "加入相册");
  EXPECT_EQ(CountOf("Member.applyJoin"), 1);
  EXPECT_EQ(U8(view->JoinOpenKey()), "h1");
  EXPECT_EQ(view->OpenItem(4, row), 0);  // the open after the join is the host's

  view->OnPhotoAblumListUpdate(kNotifyAlbumList, 0, L"");
  Pump();
  ASSERT_NE(host.Last(kViewOpenItemMessage), nullptr);
  EXPECT_EQ(host.Last(kViewOpenItemMessage)->wParam, 4u);
  EXPECT_EQ(host.Last(kViewOpenItemMessage)->lParam, row);
  EXPECT_TRUE(view->JoinOpenKey().IsEmpty());

  // Joined through the menu entry: not opened afterwards.
  EXPECT_EQ(view->OpenItem(3, list().FindItem(L"h2")), 1);
  EXPECT_TRUE(view->JoinOpenKey().IsEmpty());
  // A joined album opens as any other.
  store().FindPhotoAblum(L"h1", kAlbumTypeHot)->ismember = 1;
  EXPECT_EQ(view->OpenItem(1, row), 0);
}

TEST_F(AlbumViewsTest, AlbumDownloadsAndDropsWaitForThePhotoListAndFailuresAreToasted) {
  Add(L"empty", L"空", 2, 0);
  Add(L"late", L"晚到", 2, 4);
  Open<CViewInstagramList>();
  Select({L"empty"});
  view->OnCommand(kMenuDownloadToFolder, 0);
  EXPECT_EQ(folderAsked, 0);  // nothing to download: not even the folder is asked for

  view->DownloadItemsToFolder({{L"late", L"late"}}, L"/tmp/albums-out");
  EXPECT_EQ(view->PendingDownloads().count(L"late"), 1u);
  view->OnFilesDroppedOnAlbum(L"late", {L"/p/a.jpg"});
  view->OnFilesDroppedOnAlbum(L"late", {L"/p/b.jpg"});
  ASSERT_EQ(view->PendingUploads().count(L"late"), 1u);
  EXPECT_EQ(view->PendingUploads().at(L"late").size(), 2u);

  AblumNotifyRecord r;
  r.id = L"late";
  view->OnPhotoAblumItemsLoaded(r, 31001, L"网络错误");
  Pump();
  EXPECT_TRUE(view->PendingDownloads().empty());
  EXPECT_TRUE(view->PendingUploads().empty());
  EXPECT_EQ(ToastTexts(), (Strings{"相册 晚到 下载失败（网络错误）", "照片添加失败（网络错误）"}));

  // Dropped on an album with no photos: uploaded at once.
  view->OnFilesDroppedOnAlbum(L"empty", {L"/p/c.jpg"});
  EXPECT_TRUE(view->PendingUploads().empty());
}

}  // namespace
