// The photo view and the all-pictures view over a model session: rows from the album and
// from notifications, grouping modes, and the commands with what they ask the service,
// their questions and the windows they open (recording ones).
#include <algorithm>

#include "view_test_support.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "win/time.h"

using namespace album_test;

namespace {

class RecordingWindows : public IAlbumViewWindows {
 public:
  CString RunPictureViewer(HWND, const CString& xid, const std::vector<CString>& keys, const CString& key) override {
    viewer.push_back(U8(xid) + ":" + U8(key));
    viewerKeys = keys;
    return lastShown;
  }
  bool AskNewAlbumName(HWND, const std::vector<CString>&, int count, CString& name) override {
    asked.push_back(count);
    name = newName;
    return !newName.IsEmpty();
  }
  bool PickStoredPhotos(HWND, const CString&, std::vector<CString>& ids) override {
    ids = picked;
    return !picked.empty();
  }
  void ShowNetDiskFile(HWND, const CString& name) override { shown.push_back(U8(name)); }
  std::vector<std::string> viewer, shown;
  std::vector<CString> viewerKeys, picked;
  std::vector<int> asked;
  CString lastShown, newName;
};

struct Question {
  std::string text, caption, ok;
  int type;
};

class PhotoViewTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
    SetAlbumViewWindows(&windows);
    AlbumViewPrompts prompts;
    prompts.imageBox = [this](HWND, const CString& text, const CString& caption, const std::vector<CString>&, int type,
                              bool, const wchar_t* ok) {
      questions.push_back({U8(text), U8(caption), ok ? win::WideToUtf8(ok) : "", type});
      return answer;
    };
    prompts.messageBox = [this](HWND, const CString& text, const CString& caption, int type, bool) {
      questions.push_back({U8(text), U8(caption), "", type});
      return 1;
    };
    prompts.pickPictures = [this](HWND, std::vector<CString>& files) {
      files = pictures;
      return !pictures.empty();
    };
    prompts.pickFolder = [](HWND, CString&) { return false; };
    SetAlbumViewPrompts(prompts);
  }
  void TearDown() override {
    if (view) view->Destroy();
    view.reset();
    SetAlbumViewWindows(nullptr);
    SetAlbumViewPrompts({});
    AlbumSession::TearDown();
  }
  // An album of the user with photos p1..pn, p1 the newest (taken a day apart).
  PhotoAblumEntry* MakeAlbum(const wchar_t* xid, int type, int photos, bool creator = true) {
    AlbumInfo a = Album(xid, L"相册", type);
    a.iscreater = creator ? 1 : 0;
    a.photo_count = photos;
    PhotoAblumEntry* entry = store().AddAblum(a, false, kPhotoKindAlbum);
    entry->EnsureLoaded();  // as if its list had been fetched
    std::vector<std::unique_ptr<PhotoInfo>> list;
    for (int i = 1; i <= photos; ++i) {
      auto p = std::make_unique<PhotoInfo>(Photo(CString(L"P") + CString(std::to_wstring(i).c_str())));
      p->ext_time = 1700000000 - i * 86400;
      list.push_back(std::move(p));
    }
    entry->AddPhotos(std::move(list), -1);
    return entry;
  }
  template <class View = CViewPhotoList>
  void Open(const wchar_t* xid) {
    auto v = std::make_shared<View>();
    ASSERT_EQ(v->Create(RECT{0, 0, 600, 400}, host.hwnd, &main), 1);
    if (xid != nullptr) v->SetAlbum(xid);
    Pump();
    view = v;
  }
  // The rows' keys, sorted: the rows' order follows the list's groups once it has drawn.
  std::vector<std::string> Keys() {
    std::vector<std::string> out;
    for (const CString& key : RowSubTexts(*view->GetListCtrl())) out.push_back(U8(key));
    std::sort(out.begin(), out.end());
    return out;
  }
  void Select(std::initializer_list<const wchar_t*> keys) { SelectKeys(*view->GetListCtrl(), keys); }
  // Opens the key's row as an activation does, the row found and opened while the rows
  // stand still (the viewer window answers at once; nothing waits under the hold).
  void OpenRow(const wchar_t* key) {
    CPhotoListCtrlEx& list = *view->GetListCtrl();
    skydesk::CPhotoRowsLock hold(list);
    const int row = list.FindItem(key);
    ASSERT_GE(row, 0) << win::WideToUtf8(key);
    view->OpenItem(1, row);
  }
  std::vector<std::string> Selected() {
    std::vector<CString> keys;
    view->GetSelectedKeys(keys);
    std::vector<std::string> out;
    for (const CString& k : keys) out.push_back(U8(k));
    return out;
  }

  RecordingHost host;
  RecordingMainWnd main;
  RecordingWindows windows;
  std::shared_ptr<CViewPhotoList> view;
  std::vector<Question> questions;
  std::vector<CString> pictures;
  int answer = 1;
};

using Strings = std::vector<std::string>;

TEST_F(PhotoViewTest, AnAlbumOpensWithItsPhotosAndFollowsItsNotifications) {
  model().SetPhotoViewType(L"a1", 3);
  MakeAlbum(L"a1", 2, 3);
  Open(L"a1");
  EXPECT_EQ(Keys(), (Strings{"P1", "P2", "P3"}));
  EXPECT_EQ(view->List()->GetGroupGranularity(), 3);  // the album's stored mode: by day
  EXPECT_EQ(main.modes, (std::vector<int>{3}));
  EXPECT_NE(host.Last(kViewHeaderMessage), nullptr);
  // One group a day, also after the rows were rebuilt.
  ASSERT_TRUE(PumpUntil([&] { return view->GetListCtrl()->GetGroupCount() == 3; }, 5000));
  view->ReloadFromModel(kReloadRebuild);
  EXPECT_TRUE(PumpUntil([&] { return view->GetListCtrl()->GetGroupCount() == 3; }, 5000));

  // Photos added by the user go in front, selected; others of the album and of other albums.
  PhotoInfo* added = store().FindPhotoAblum(L"a1", 6)->FindPhoto(L"P3");
  AblumNotifyRecord record;
  record.id = L"a1";
  PhotoInfo fresh = Photo(L"N1");
  view->OnPhotoAblumAddItem(record, {&fresh}, kPhotoKindAlbum, 0, L"");
  EXPECT_EQ(Keys(), (Strings{"N1", "P1", "P2", "P3"}));
  EXPECT_EQ(Selected(), (Strings{"N1"}));
  AblumNotifyRecord other;
  other.id = L"b9";
  view->OnPhotoAblumAddItem(other, {added}, kPhotoKindAlbum, 0, L"");
  view->OnPhotoAblumDeleteItem(other, {L"P1"}, 0, L"");
  EXPECT_EQ(Keys().size(), 4u);

  view->OnPhotoAblumDeleteItem(record, {L"P1", L"P2"}, 0, L"");
  EXPECT_EQ(Keys(), (Strings{"N1", "P3"}));
  view->OnPhotoAblumDeleteItem(record, {L"P3"}, 50001, L"");  // a failed delete changes nothing
  EXPECT_EQ(Keys(), (Strings{"N1", "P3"}));

  // A failed list shows the failure state.
  view->OnPhotoAblumItemsLoaded(record, 31001, L"服务器忙");
  ASSERT_EQ(view->List()->Placeholders().count(kPlaceholderLoadFailed), 1u);
  EXPECT_EQ(win::WideToUtf8(view->List()->Placeholders().at(kPlaceholderLoadFailed).m_text),
            "更新列表失败：服务器忙(31001)");
}

TEST_F(PhotoViewTest, ThumbnailsTheModelFetchesReachTheGridThroughTheLoader) {
  MakeAlbum(L"a1", 2, 2);
  Open(L"a1");
  ASSERT_TRUE(PumpUntil([&] { RECT rc{}; return view->GetListCtrl()->GetItemRect(0, &rc) && rc.right > rc.left; }, 5000));
  view->RefreshThumbs();
  ASSERT_TRUE(PumpUntil([&] { return CountOf("Photo.getThumb") >= 2; }, 5000));
  const CString file = PictureFile(roots.Root("SUITE_DATA_HOME") / "thumbs", "p1.png");
  const uint32_t sequences[2] = {Last("Photo.getThumb") - 1, Last("Photo.getThumb")};
  Answer(kResultThumb, ThumbAnswer(sequences[0], L"P1", L"250_250", 0, file.GetString(), L"a1", 1));
  Answer(kResultThumb, ThumbAnswer(sequences[1], L"P2", L"250_250", 50001, L"", L"a1", 1));
  CPhotoListCtrlEx& list = *view->GetListCtrl();
  EXPECT_TRUE(PumpUntil([&] { return CellImageOf(list, L"P1") != nullptr; }, 5000));
  EXPECT_EQ(CellImageOf(list, L"P2"), nullptr);  // failed: the default picture stays
}

TEST_F(PhotoViewTest, AnAlbumWhosePhotosAreNotFetchedYetShowsTheLoadingText) {
  AlbumInfo a = Album(L"late", L"晚", 2);
  a.photo_count = 5;
  store().AddAblum(a, false, kPhotoKindAlbum);
  Open(L"late");
  EXPECT_EQ(CountOf("Photo.getList"), 1);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(view->List()->GetEmptyMode(), 1);
  EXPECT_EQ(U8(view->List()->GetEmptyTextValue()), "正在载入列表，请稍候...");
}

TEST_F(PhotoViewTest, GroupingFromTheMenuIsSavedAndRecentUploadsKeepTheSelection) {
  model().SetPhotoViewType(L"a1", 3);
  MakeAlbum(L"a1", 2, 4);
  Open(L"a1");
  EXPECT_EQ(view->List()->GetGroupGranularity(), 3);
  view->OnCommand(kMenuGroupByMonth, 0);
  EXPECT_EQ(view->List()->GetGroupGranularity(), 2);
  EXPECT_EQ(model().GetPhotoViewType(L"a1"), 2);
  Select({L"P2", L"P4"});
  view->OnCommand(kMenuGroupRecent, 0);
  Pump();  // the rebuild of reason 5
  EXPECT_EQ(model().GetPhotoViewType(L"a1"), 0);
  EXPECT_EQ(Selected(), (Strings{"P2", "P4"}));
  EXPECT_EQ(main.modes, (std::vector<int>{3, 2, 0}));
  view->OnCommand(kMenuGroupRecent, 0);  // the mode it has: nothing
  EXPECT_EQ(main.modes.size(), 3u);
}

TEST_F(PhotoViewTest, DeletingAsksTheRightQuestionAndAMemberRemovesOnlyHisOwn) {
  MakeAlbum(L"a1", 2, 3);
  Open(L"a1");
  Select({L"P1"});
  answer = 0;  // cancelled: nothing sent
  view->OnCommand(10018, 0);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "您确定要从当前相册中删除这张照片吗？");
  EXPECT_EQ(questions[0].caption, "从相册删除");
  EXPECT_EQ(questions[0].ok, "删除");
  EXPECT_EQ(questions[0].type, 33);
  EXPECT_EQ(CountOf("Photo.recycle"), 0);
  answer = 1;
  Select({L"P1", L"P2"});
  view->OnCommand(kMenuDeleteEverywhere, 0);
  EXPECT_EQ(questions.back().text, "您确定要彻底删除这些照片吗？");
  EXPECT_EQ(questions.back().caption, "删除照片");
  EXPECT_EQ(questions.back().ok, "彻底删除");
  EXPECT_EQ(CountOf("AllPhoto.recycleByNid"), 1);  // from every album

  // In a shared album of somebody else, a photo of another user stops the command silently.
  PhotoAblumEntry* shared = MakeAlbum(L"s1", 0, 2, false);
  shared->FindPhoto(L"P2")->qid = L"20002";
  view->SetAlbum(L"s1");
  Pump();
  questions.clear();
  Select({L"P1", L"P2"});
  view->DeletePhotos(false);
  EXPECT_TRUE(questions.empty());
  Select({L"P1"});
  view->DeletePhotos(false);
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(PhotoViewTest, DeletingInTheAllPicturesViewIsAlwaysComplete) {
  PhotoAblumEntry& all = store().AllPhotoEntry();
  std::vector<std::unique_ptr<PhotoInfo>> list;
  for (const wchar_t* nid : {L"A1", L"A2", L"A3"}) list.push_back(std::make_unique<PhotoInfo>(Photo(nid)));
  all.AddPhotos(std::move(list), -1);
  all.photo_count = 3;
  Open<CViewAllPictureList>(nullptr);
  Pump();
  EXPECT_EQ(Keys(), (Strings{"A1", "A2", "A3"}));

  // A copy into an album takes the photos out of all photos, not out of the net disk.
  MakeAlbum(L"a2", 2, 0);
  Select({L"A1", L"A3"});
  view->OnCommand(kMenuFirstTarget, 0);
  ASSERT_EQ(Methods().back(), "Photo.dumpPhotoFromAllPhoto");
  EXPECT_NE(StartUrl(Last("Photo.dumpPhotoFromAllPhoto")).find("&xid=a2"), std::string::npos);
  const std::string copied = Form(Last("Photo.dumpPhotoFromAllPhoto"), "all_photo_nids");
  EXPECT_TRUE(copied == "A1|A3|" || copied == "A3|A1|" || copied == "A1%7CA3%7C" || copied == "A3%7CA1%7C") << copied;
  EXPECT_EQ(CountOf("Xiangce.dumpFileFromPanToXiangce"), 0);

  Select({L"A1", L"A2", L"A3"});
  view->DeletePhotos(false);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "您确定要彻底删除这些照片吗？");
  EXPECT_EQ(CountOf("AllPhoto.recycle"), 1);

  // The add button opens the file dialog at once and counts its statistics event.
  pictures = {L"/pics/x.jpg"};
  view->ShowAddMenu(nullptr, 0, 0);
  EXPECT_EQ(std::count(stats.begin(), stats.end(), 607), 1);
  EXPECT_TRUE(MenuLevel(main.toolbarMenu).empty());
}

TEST_F(PhotoViewTest, RefreshesAreThrottledAndAFullOneFetchesTheAlbumAgain) {
  win::ManualClock clock(50000);
  MakeAlbum(L"a1", 2, 2);
  Open(L"a1");
  const int before = CountOf("Photo.getList");
  view->Refresh();
  EXPECT_EQ(CountOf("Photo.getList"), before + 1);
  clock.Advance(500);
  view->Refresh();  // ignored
  clock.Advance(1500);
  view->Refresh();  // rebuilt from the model only
  Pump();
  EXPECT_EQ(CountOf("Photo.getList"), before + 1);
  clock.Advance(5001);
  view->Refresh();
  EXPECT_EQ(CountOf("Photo.getList"), before + 2);
}

TEST_F(PhotoViewTest, PhotosGoIntoANewAlbumOnceItExistsOrTheFailureIsShown) {
  MakeAlbum(L"a1", 3, 3);  // a special personal album: the new one is personal (type 2)
  Open(L"a1");
  Select({L"P1", L"P3"});
  windows.newName = L"旅行";
  view->OnCommand(kMenuNewAlbum, 0);
  EXPECT_EQ(windows.asked, (std::vector<int>{2}));
  ASSERT_EQ(CountOf("Xiangce.create"), 1);
  EXPECT_EQ(Form(Last("Xiangce.create"), "type"), "2");
  ASSERT_EQ(view->PendingNewAlbums().count(L"旅行"), 1u);

  view->OnCreatePhotoAblum(Album(L"", L"旅行", 2), L"旅行", 2, 81020, L"");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "无法创建相册 <c #0000A0>旅行</c> \r\n今天创建相册数已达上限，请明天再试");
  EXPECT_EQ(questions[0].caption, "新建相册");
  EXPECT_TRUE(view->PendingNewAlbums().empty());

  view->OnCommand(kMenuNewAlbum, 0);
  const size_t sent = Methods().size();
  view->OnCreatePhotoAblum(Album(L"n1", L"旅行", 2), L"旅行", 2, 0, L"");
  ASSERT_EQ(Methods().size(), sent + 1);  // the copy into the new album
  EXPECT_TRUE(view->PendingNewAlbums().empty());
  view->OnCreatePhotoAblum(Album(L"n2", L"别的", 2), L"别的", 2, 0, L"");  // not ours
  EXPECT_EQ(Methods().size(), sent + 1);
}

// A new album asked for while another creation is out is refused before it is sent: the
// photos waiting for it are let go and the user is told.
TEST_F(PhotoViewTest, PhotosForANewAlbumThatCouldNotBeSentWaitNoLonger) {
  MakeAlbum(L"a1", 2, 3);
  Open(L"a1");
  GetPhotoAblumModel().CreatePhotoAblum(L"别处", CString(), 2, 4);
  Select({L"P1"});
  windows.newName = L"旅行";
  view->OnCommand(kMenuNewAlbum, 0);
  Pump();
  EXPECT_EQ(CountOf("Xiangce.create"), 1);
  EXPECT_TRUE(view->PendingNewAlbums().empty());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "无法创建相册 <c #0000A0>旅行</c> \r\n请换个名字或稍后重试");
}

TEST_F(PhotoViewTest, CopiesCoversViewerAndAlbumRemovalGoWhereTheyShould) {
  MakeAlbum(L"a1", 2, 3);
  MakeAlbum(L"a2", 2, 0);
  Open(L"a1");
  Select({L"P2"});
  const size_t sent = Methods().size();
  view->OnCommand(kMenuFirstTarget, 0);  // the first target: a2 (a1 itself is left out)
  ASSERT_EQ(Methods().size(), sent + 1);
  view->OnCommand(kMenuFirstTarget + 5, 0);  // past the targets: nothing
  EXPECT_EQ(Methods().size(), sent + 1);

  view->OnCommand(kMenuSetCover, 0);
  EXPECT_EQ(Methods().size(), sent + 2);
  Select({L"P1", L"P2"});
  view->OnCommand(kMenuSetCover, 0);  // only with one photo
  EXPECT_EQ(Methods().size(), sent + 2);

  // The viewer gets the rows in order; the photo it showed last is selected afterwards.
  windows.lastShown = L"P3";
  OpenRow(L"P1");
  EXPECT_EQ(windows.viewer, (Strings{"a1:P1"}));
  EXPECT_EQ(windows.viewerKeys, (std::vector<CString>{L"P1", L"P2", L"P3"}));
  EXPECT_EQ(Selected(), (Strings{"P3"}));

  // Removing the album: "删除" for the creator of a personal album; nothing for type 3 and 4.
  view->OnCommand(kMenuDeleteAlbum, 0);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "确定要删除这个相册吗？");
  EXPECT_EQ(questions[0].caption, "删除相册");
  EXPECT_EQ(CountOf("Xiangce.disbanded"), 1);
  MakeAlbum(L"fixed", 4, 1);
  view->SetAlbum(L"fixed");
  Pump();
  view->OnCommand(kMenuDeleteAlbum, 0);
  EXPECT_EQ(questions.size(), 1u);
  MakeAlbum(L"joined", 0, 1, false);
  view->SetAlbum(L"joined");
  Pump();
  view->OnCommand(kMenuQuitAlbum, 0);
  EXPECT_EQ(questions.back().text, "确定要退出这个相册吗？");
  EXPECT_EQ(CountOf("Member.quit"), 1);
}

TEST_F(PhotoViewTest, UploadsAddFromTheCloudAndTheSourceFileGoThroughTheirWindows) {
  MakeAlbum(L"a1", 2, 2);
  Open(L"a1");
  view->OnCommand(kMenuAddStored, 0);  // nothing picked
  const size_t sent = Methods().size();
  windows.picked = {L"f1", L"f2"};
  view->OnCommand(kMenuAddStored, 0);
  EXPECT_EQ(Methods().size(), sent + 1);
  EXPECT_EQ(CountOf("Photo.dumpPhotoFromAllPhoto"), 1);  // the picker offers all photos
  EXPECT_EQ(std::count(stats.begin(), stats.end(), 608), 2);

  // The source file: only a plain name is shown in the net disk.
  store().FindPhotoAblum(L"a1", 6)->FindPhoto(L"P1")->fname = L"../../etc/passwd";
  Select({L"P1"});
  view->OnCommand(kMenuGoToSource, 0);
  Select({L"P2"});
  view->OnCommand(kMenuGoToSource, 0);
  EXPECT_EQ(windows.shown, (Strings{"IMG_P2.JPG"}));
  EXPECT_EQ(std::count(stats.begin(), stats.end(), 612), 2);

  // A download to a folder the user did not pick downloads nothing.
  view->OnCommand(kMenuDownloadToFolder, 0);
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
