// The controller's results: store updates, notifications in result order, batches and their
// one summary toast, and the notification dispatch itself.
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "photo/picture_backup_link.h"

using namespace album_test;

namespace {

class AlbumControllerTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
  }
  PhotoAblumEntry* Add(const wchar_t* xid, const wchar_t* name, int type = 2) {
    return store().AddAblum(Album(xid, name, type), false, kPhotoKindAlbum);
  }
};

// A listener that adds another listener, and removes itself, while it is called.
class Reentrant : public CPhotoAblumNotify {
 public:
  explicit Reentrant(RecordingListener& other) : other_(other) {}
  void OnDeletePhotoAblum(const AblumNotifyRecord&, int, const CString&) override {
    ++calls;
    GetPhotoAblumModel().AddNotify(&other_);
    GetPhotoAblumModel().RemoveNotify(this);
  }
  int calls = 0;

 private:
  RecordingListener& other_;
};

}  // namespace

TEST_F(AlbumControllerTest, CreateEditAndDisbandNotifyInResultOrder) {
  model().CreatePhotoAblum(L"春游", L"四月", 1, 0);
  model().CreatePhotoAblum(L"秋游", L"", 1, 0);  // refused while the first is out
  EXPECT_EQ(CountOf("Xiangce.create"), 1);
  const uint32_t create = Last("Xiangce.create");
  PhotoAblumEntry* old = Add(L"x9", L"旧");
  AlbumInfo edit = *old;
  edit.name = L"新";
  model().EditPhotoAblum(edit);  // an edit while the create is out keeps its own record
  const uint32_t edited = Last("Xiangce.edit");
  EXPECT_EQ(U8(controller().PendingCreateForTest()->name), "春游");

  Answer(kResultEdit, ActionAnswer(edited, L"x9"));
  Answer(kResultCreate, ActionAnswer(create, L"x1"));
  model().DisbandPhotoAblum(L"x1");
  Answer(kResultDisband, ActionAnswer(Last("Xiangce.disbanded"), L"x1"));
  // The refused create is told at once as a failure of its own (nothing went out for it).
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"create  秋游 type=1 code=-2", "info x9 code=0",
                                                      "create x1 春游 type=1 code=0", "delete x1 code=0"}));
  EXPECT_EQ(U8(old->name), "新");
  EXPECT_EQ(store().FindPhotoAblum(L"x1", kPhotoKindAlbum), nullptr);
  EXPECT_EQ(controller().PendingCreateForTest(), nullptr);
  EXPECT_EQ(controller().PendingEditCountForTest(), 0u);
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"解散相册成功！"}));
  EXPECT_EQ(CountOf("Xiangce.getList"), 2);  // the lists again after the disband

  // A create answered without an xid is a failure (-1) and adds nothing.
  model().CreatePhotoAblum(L"空", L"", 2, 0);
  Answer(kResultCreate, ActionAnswer(Last("Xiangce.create"), L""));
  EXPECT_EQ(listener.lines.back(), "create  空 type=2 code=-1");
  EXPECT_EQ(store().UserAblums().size(), 1u);
  // An answer for an album the store does not know changes nothing, and is still told.
  Answer(kResultDisband, ActionAnswer(Last("Xiangce.disbanded") + 100, L"ghost", 31001, L"不存在"));
  EXPECT_EQ(listener.lines.back(), "delete ghost code=31001");
  EXPECT_EQ(toasts.back().text, "删除相册失败，请稍后尝试（不存在）");
}

TEST_F(AlbumControllerTest, AListAnswerWithAnErrorEmptiesThatKind) {
  Add(L"x1", L"A");
  store().AddAblum(Album(L"h1", L"H", 2), false, kPhotoKindHot);
  auto hots = std::make_unique<AlbumListReply>();
  hots->albums.push_back(Album(L"h2", L"H2", 2));
  hots->albums.push_back(Album(L"h3", L"H3", 2));
  Answer(kResultHotList, std::move(hots));
  EXPECT_EQ(model().GetAblumList(7)->size(), 2u);
  auto failed = std::make_unique<AlbumListReply>();
  failed->errNo = 50001;
  failed->albums.push_back(Album(L"x2", L"B", 2));
  Answer(kResultAlbumList, std::move(failed));
  EXPECT_TRUE(model().GetAblumList(5)->empty());
  EXPECT_EQ(model().GetAblumList(7)->size(), 2u);
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"list 5146 code=0", "list 5123 code=50001"}));
}

// A list of the user's albums asked for before a rename, a create or a disband was answered
// may have been made before it: it does not take the change back. A list asked for after the
// change is taken as it comes (another client's disband or rename included).
TEST_F(AlbumControllerTest, AnAlbumListAskedBeforeAChangeDoesNotTakeItBack) {
  const uint32_t stale = Last("Xiangce.getList");  // the session's first list, still out
  ASSERT_NE(stale, 0u);
  PhotoAblumEntry* renamed = Add(L"x1", L"旧");
  AlbumInfo edit = *renamed;
  edit.name = L"新";
  model().EditPhotoAblum(edit);
  Answer(kResultEdit, ActionAnswer(Last("Xiangce.edit"), L"x1"));
  model().CreatePhotoAblum(L"春游", L"", 1, 0);
  Answer(kResultCreate, ActionAnswer(Last("Xiangce.create"), L"x2"));
  Add(L"x3", L"丙");
  model().DisbandPhotoAblum(L"x3");
  Answer(kResultDisband, ActionAnswer(Last("Xiangce.disbanded"), L"x3"));
  const uint32_t fresh = Last("Xiangce.getList");  // asked again after the disband
  ASSERT_NE(fresh, stale);

  auto list = [&](uint32_t sequence, std::vector<AlbumInfo> albums) {
    auto r = std::make_unique<AlbumListReply>();
    r->sequence = static_cast<int>(sequence);
    r->albums = std::move(albums);
    Answer(kResultAlbumList, std::move(r));
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& album : store().UserAblums()) out.push_back(U8(album->xid) + " " + U8(album->name));
    return out;
  };
  AlbumInfo before = Album(L"x1", L"旧", 2);
  before.photo_count = 4;
  list(stale, {before, Album(L"x3", L"丙", 2)});
  EXPECT_EQ(names(), (std::vector<std::string>{"x1 新", "x2 春游"}));
  EXPECT_EQ(store().FindPhotoAblum(L"x1", kPhotoKindAlbum)->photo_count, 4);  // the list's count
  AlbumInfo made = Album(L"x2", L"春游", 1);
  made.creater = L"me";
  list(fresh, {Album(L"x1", L"新", 2), made});
  EXPECT_EQ(names(), (std::vector<std::string>{"x1 新", "x2 春游"}));
  EXPECT_EQ(U8(store().FindPhotoAblum(L"x2", kPhotoKindAlbum)->creater), "me");

  // Another rename while one list is out; then another client disbands x2 and renames x1
  // before the next list is made.
  model().RefreshAblumList();
  const uint32_t earlier = Last("Xiangce.getList");
  edit = *store().FindPhotoAblum(L"x1", kPhotoKindAlbum);
  edit.name = L"再改";
  model().EditPhotoAblum(edit);
  Answer(kResultEdit, ActionAnswer(Last("Xiangce.edit"), L"x1"));
  model().RefreshAblumList();
  const uint32_t after = Last("Xiangce.getList");
  ASSERT_NE(after, earlier);
  list(earlier, {Album(L"x1", L"新", 2), made});
  EXPECT_EQ(names(), (std::vector<std::string>{"x1 再改", "x2 春游"}));
  list(after, {Album(L"x1", L"别处改的", 2)});
  EXPECT_EQ(names(), (std::vector<std::string>{"x1 别处改的"}));

}

TEST_F(AlbumControllerTest, ACopyOf1200GoesAsThreeRequestsWithOneSummaryToast) {
  PhotoAblumEntry* dest = Add(L"d1", L"旅行");
  std::vector<CString> ids;
  for (int i = 0; i < 1200; ++i) {
    CString id;
    id.Format(L"%d", 5000 + i);
    ids.push_back(id);
  }
  model().DumpFilesToAblum(L"d1", L"", ids);
  const auto methods = Methods();
  std::vector<uint32_t> sent;
  for (size_t i = 0; i < methods.size(); ++i)
    if (methods[i] == "Photo.dumpPhotoFromAllPhoto") sent.push_back(static_cast<uint32_t>(i + 1));
  ASSERT_EQ(sent.size(), 3u);
  auto count = [&](uint32_t s) {
    // Each id ends in "|" (percent-encoded in the form).
    const std::string nids = Form(s, "all_photo_nids");
    int n = static_cast<int>(std::count(nids.begin(), nids.end(), '|'));
    for (size_t at = nids.find("%7C"); at != std::string::npos; at = nids.find("%7C", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(sent[0]), 500);
  EXPECT_EQ(count(sent[1]), 500);
  EXPECT_EQ(count(sent[2]), 200);
  Pump();
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"正在为您导入照片..."}));
  EXPECT_EQ(toasts.back().ms, 120000);

  int nid = 0;
  auto answer = [&](uint32_t sequence, int items) {
    auto r = std::make_unique<PhotoCopyReply>();
    r->sequence = static_cast<int>(sequence);
    r->xid = L"d1";
    for (int i = 0; i < items; ++i) {
      auto item = std::make_unique<PhotoCopyItem>();
      item->xid = L"d1";
      item->photo = std::make_unique<PhotoInfo>(Photo(CString(std::to_wstring(++nid).c_str())));
      r->items.push_back(std::move(item));
    }
    Answer(kResultCopy, std::move(r));
  };
  answer(sent[1], 500);
  answer(sent[1], 500);  // an answer already seen adds nothing
  answer(sent[0], 500);
  EXPECT_EQ(toasts.size(), 1u);
  answer(sent[2], 200);
  EXPECT_EQ(ToastTexts().back(), "成功添加 1200 张照片到 旅行");
  EXPECT_EQ(toasts.size(), 2u);
  EXPECT_EQ(dest->photo_count, 1700);  // the repeated answer's photos were new nids
  EXPECT_EQ(CountOf("Xiangce.getCover"), 1);  // the first photo of an empty album

  // Ten ids: no progress toast; eleven: one.
  model().DumpFilesToAblum(L"d1", L"", std::vector<CString>(ids.begin(), ids.begin() + 10));
  Pump();
  EXPECT_EQ(toasts.size(), 2u);
  model().DumpFilesToAblum(L"d1", L"", std::vector<CString>(ids.begin(), ids.begin() + 11));
  Pump();
  EXPECT_EQ(toasts.size(), 3u);
}

// The source's album type picks the call: all photos (the empty source), the album of
// net-disk files (type 4), another album, or a source the store does not know.
TEST_F(AlbumControllerTest, ACopyGoesByTheCallOfItsSource) {
  Add(L"d1", L"旅行");
  Add(L"s2", L"家", 2);
  Add(L"s4", L"网盘", 4);
  struct Case {
    const wchar_t* source;
    std::string method;
    std::vector<std::string> inUrl;
    std::vector<std::pair<std::string, std::string>> form;
  };
  const std::vector<Case> cases = {
      {L"", "Photo.dumpPhotoFromAllPhoto", {"&xid=d1"}, {{"all_photo_nids", "7|8|"}, {"nids", ""}}},
      {L"s4", "Xiangce.dumpFileFromPanToXiangce", {}, {{"xid", "d1"}, {"nids", "7|8|"}}},
      {L"s2", "Photo.copyPhoto", {"src_xid=s2", "dest_xid=d1"}, {{"nids", "7|8|"}, {"all_photo_nids", ""}}},
      {L"gone", "Photo.copyPhoto", {"src_xid=gone", "dest_xid=d1"}, {{"nids", "7|8|"}}},
  };
  for (const Case& c : cases) {
    model().DumpFilesToAblum(L"d1", c.source, {L"7", L"8"});
    const uint32_t sent = static_cast<uint32_t>(Methods().size());
    ASSERT_EQ(Methods().back(), c.method) << U8(c.source);
    const std::string url = StartUrl(sent);
    for (const std::string& part : c.inUrl) EXPECT_NE(url.find(part), std::string::npos) << url;
    for (const auto& [name, value] : c.form) {
      std::string got = Form(sent, name);
      for (size_t at = got.find("%7C"); at != std::string::npos; at = got.find("%7C")) got.replace(at, 3, "|");
      EXPECT_EQ(got, value) << U8(c.source) << " " << name;
    }
  }
}

TEST_F(AlbumControllerTest, ACopyItemThatFailedMakesTheSummaryAFailure) {
  Add(L"d1", L"旅行");
  model().DumpFilesToAblum(L"d1", L"", {L"1", L"2", L"3"});
  auto r = std::make_unique<PhotoCopyReply>();
  r->sequence = static_cast<int>(Last("Photo.dumpPhotoFromAllPhoto"));
  r->xid = L"d1";
  for (int code : {0, kErrCopyAlreadyThere, 31003}) {
    auto item = std::make_unique<PhotoCopyItem>();
    item->xid = L"d1";
    item->errNo = code;
    item->errmsg = code ? L"坏" : L"";
    item->photo = std::make_unique<PhotoInfo>(Photo(CString(std::to_wstring(code).c_str())));
    r->items.push_back(std::move(item));
  }
  Answer(kResultCopy, std::move(r));
  EXPECT_EQ(listener.lines.back(), "add d1 n=2 kind=6 code=0");
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"照片添加失败（坏）"}));
}

TEST_F(AlbumControllerTest, DeletionsTellEveryGroupAndToastOnceAtTheEnd) {
  PhotoAblumEntry* a = Add(L"x1", L"A");
  a->EnsureLoaded();
  for (const wchar_t* n : {L"1", L"2", L"3"}) a->AddPhoto(std::make_unique<PhotoInfo>(Photo(n)), -1);
  std::vector<CString> twenty(20, L"9");
  model().RecyclePhotos(twenty, L"x1", false);
  Pump();
  EXPECT_TRUE(toasts.empty());  // 20: no progress toast
  EXPECT_EQ(stats, (std::vector<int>{611}));
  auto r = std::make_unique<PhotoRecycleReply>();
  r->sequence = static_cast<int>(Last("Photo.recycle"));
  r->xid = L"x1";
  r->nids = {L"1", L"3"};
  Answer(kResultRecycle, std::move(r));
  EXPECT_EQ(a->photo_count, 1);
  EXPECT_EQ(listener.lines.back(), "deleteitems x1 n=2 code=0");
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"删除照片成功！"}));

  std::vector<CString> many(21, L"9");
  model().RecyclePhotos(many, L"", true);
  Pump();
  EXPECT_EQ(ToastTexts().back(), "正在删除照片...");
  auto all = std::make_unique<RecycleReply>();
  all->sequence = static_cast<int>(Last("AllPhoto.recycle"));
  all->Add(L"x1", L"2", 0, L"");
  all->Add(L"", L"2", 31002, L"忙");
  Answer(kResultRecycleAll, std::move(all));
  EXPECT_EQ(a->photo_count, 0);
  EXPECT_EQ(ToastTexts().back(), "删除照片失败，请稍后尝试（忙）");
  // An answer with no group at all counts as failed.
  model().RecyclePhotos({L"1"}, L"", true);
  auto empty = std::make_unique<RecycleReply>();
  empty->sequence = static_cast<int>(Last("AllPhoto.recycle"));
  Answer(kResultRecycleAll, std::move(empty));
  EXPECT_EQ(ToastTexts().back(), "删除照片失败，请稍后尝试");
}

// A batch of several answers toasts once, at its last answer: an answer that failed before
// it is told even when the last one went well, and the next batch starts clean.
TEST_F(AlbumControllerTest, AnEarlierFailedAnswerOfABatchIsToldWhenTheLastGoesWell) {
  PhotoAblumEntry* a = Add(L"x1", L"旅行");
  a->EnsureLoaded();
  for (const wchar_t* n : {L"1", L"2"}) a->AddPhoto(std::make_unique<PhotoInfo>(Photo(n)), -1);
  const std::vector<CString> ids(600, L"9");
  auto sentOf = [&](const std::string& method) {
    std::vector<uint32_t> sent;
    const auto methods = Methods();
    for (size_t i = 0; i < methods.size(); ++i)
      if (methods[i] == method) sent.push_back(static_cast<uint32_t>(i + 1));
    return sent;
  };
  auto copyAnswer = [&](uint32_t sequence, int code, const wchar_t* text, const wchar_t* nid) {
    auto r = std::make_unique<PhotoCopyReply>();
    r->sequence = static_cast<int>(sequence);
    r->xid = L"x1";
    r->errNo = code;
    r->errmsg = text;
    if (nid != nullptr) {
      auto item = std::make_unique<PhotoCopyItem>();
      item->xid = L"x1";
      item->photo = std::make_unique<PhotoInfo>(Photo(nid));
      r->items.push_back(std::move(item));
    }
    Answer(kResultCopy, std::move(r));
  };
  auto recycleAnswer = [&](uint32_t sequence, int code, const wchar_t* text, std::vector<CString> nids) {
    auto r = std::make_unique<PhotoRecycleReply>();
    r->sequence = static_cast<int>(sequence);
    r->xid = L"x1";
    r->errNo = code;
    r->errmsg = text;
    r->nids = std::move(nids);
    Answer(kResultRecycle, std::move(r));
  };

  // A copy of 600 ids goes as two requests; the first is refused.
  model().DumpFilesToAblum(L"x1", L"", ids);
  std::vector<uint32_t> copies = sentOf("Photo.dumpPhotoFromAllPhoto");
  ASSERT_EQ(copies.size(), 2u);
  copyAnswer(copies[0], 31003, L"空间不足", nullptr);
  copyAnswer(copies[1], 0, L"", L"c1");
  EXPECT_EQ(ToastTexts().back(), "照片添加失败（空间不足）");
  // The next copy, all well, says so.
  model().DumpFilesToAblum(L"x1", L"", {L"5"});
  copyAnswer(sentOf("Photo.dumpPhotoFromAllPhoto").back(), 0, L"", L"c2");
  EXPECT_EQ(ToastTexts().back(), "成功添加 1 张照片到 旅行");

  // A deletion of 600 nids goes as two requests; the first fails, the second removes "1".
  model().RecyclePhotos(ids, L"x1", false);
  std::vector<uint32_t> deletions = sentOf("Photo.recycle");
  ASSERT_EQ(deletions.size(), 2u);
  recycleAnswer(deletions[0], 31002, L"忙", {});
  recycleAnswer(deletions[1], 0, L"", {L"1"});
  EXPECT_EQ(a->HeldPhoto(L"1"), nullptr);
  EXPECT_NE(a->HeldPhoto(L"2"), nullptr);
  EXPECT_EQ(ToastTexts().back(), "删除照片失败，请稍后尝试（忙）");
  model().RecyclePhotos({L"2"}, L"x1", false);
  recycleAnswer(sentOf("Photo.recycle").back(), 0, L"", {L"2"});
  EXPECT_EQ(ToastTexts().back(), "删除照片成功！");

  // Two uploads: the first fails, the second lands.
  const std::filesystem::path folder = roots.Root("SUITE_DATA_HOME");
  std::vector<CString> paths;
  for (const char* name : {"u1.jpg", "u2.jpg"}) {
    std::ofstream(folder / name, std::ios::binary) << "jpeg";
    paths.push_back(CString(win::Utf8ToWide((folder / name).string()).c_str()));
  }
  const size_t toastsBefore = toasts.size();
  ASSERT_EQ(controller().UploadPhotosToAblum(paths, L"x1"), 2);
  // The manager's worker may number requests of the first upload before the second is added.
  const std::vector<uint32_t> tags = manager.UploadTagsForTest();
  ASSERT_EQ(tags.size(), 2u);
  auto failed = std::make_unique<PhotoCopyItem>();
  failed->sequence = static_cast<int>(tags[0]);
  failed->xid = L"x1";
  failed->errNo = 31079;
  failed->errmsg = L"文件过大";
  Answer(kResultUpload, std::move(failed));
  EXPECT_EQ(toasts.size(), toastsBefore);  // the other upload is still out
  auto done = std::make_unique<PhotoCopyItem>();
  done->sequence = static_cast<int>(tags[1]);
  done->xid = L"x1";
  done->photo = std::make_unique<PhotoInfo>(Photo(L"u2"));
  Answer(kResultUpload, std::move(done));
  EXPECT_NE(a->HeldPhoto(L"u2"), nullptr);
  ASSERT_EQ(toasts.size(), toastsBefore + 1);
  EXPECT_EQ(ToastTexts().back(), "照片上传失败（文件过大）");
  manager.ResetTransfers();
}

TEST_F(AlbumControllerTest, TheFirstUploadIntoAnEmptyAlbumAsksForItsCover) {
  const std::string path = (roots.Root("SUITE_DATA_HOME") / "up.jpg").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("jpeg", f);
  std::fclose(f);
  PhotoAblumEntry* a = Add(L"x1", L"A");
  EXPECT_EQ(controller().UploadPhotosToAblum({CString(win::Utf8ToWide(path).c_str())}, L"nope"), 0);
  EXPECT_EQ(controller().UploadPhotosToAblum({CString(win::Utf8ToWide(path).c_str())}, L"x1"), 1);
  auto done = std::make_unique<PhotoCopyItem>();
  done->xid = L"x1";
  done->photo = std::make_unique<PhotoInfo>(Photo(L"u1"));
  const std::vector<uint32_t> tags = manager.UploadTagsForTest();
  ASSERT_EQ(tags.size(), 1u);
  done->sequence = static_cast<int>(tags[0]);
  Answer(kResultUpload, std::move(done));
  EXPECT_EQ(a->photo_count, 1);
  EXPECT_EQ(CountOf("Xiangce.getCover"), 1);
  EXPECT_EQ(listener.lines.back(), "add x1 n=1 kind=6 code=0");
  manager.ResetTransfers();
}

TEST_F(AlbumControllerTest, JoinQuitAndCoverResultsToastAndRefresh) {
  model().JoinPhotoAblum(L"h1");
  Answer(kResultJoin, ActionAnswer(Last("Member.applyJoin"), L"h1", kErrJoinedAlready));
  EXPECT_EQ(ToastTexts().back(), "加入热门相册成功！");
  EXPECT_EQ(CountOf("Xiangce.getList"), 2);
  model().JoinPhotoAblum(L"h1");
  Answer(kResultJoin, ActionAnswer(Last("Member.applyJoin"), L"h1", 80012, L"满员"));
  EXPECT_EQ(ToastTexts().back(), "加入热门相册失败（满员）");
  EXPECT_EQ(CountOf("Xiangce.getList"), 2);

  Add(L"s1", L"共享", 3);
  model().QuitPhotoAblum(L"s1");
  Answer(kResultQuit, ActionAnswer(Last("Member.quit"), L"s1"));
  EXPECT_EQ(store().FindPhotoAblum(L"s1", kPhotoKindAlbum), nullptr);
  EXPECT_EQ(ToastTexts().back(), "退出共享相册成功！");

  PhotoAblumEntry* a = Add(L"x1", L"A");
  store().SetAblumCover(L"x1", L"/c/old.jpg", L"250_250");
  model().SetAblumCoverPhoto(L"x1", L"n7");
  auto set = std::make_unique<CoverReply>();
  set->xid = L"x1";
  set->nid = L"n7";
  Answer(kResultEditCover, std::move(set));
  EXPECT_EQ(U8(a->recover), "n7");
  CString path;
  EXPECT_FALSE(store().GetCachedCover(L"x1", L"250_250", path));  // forgotten by force
  EXPECT_EQ(ToastTexts().back(), "封面设置成功！");

  // A cover that failed is not kept: the next look asks again.
  std::vector<CString> out;
  model().GetAblumCovers({L"x1"}, out, L"250_250");
  EXPECT_EQ(controller().PendingThumbCountForTest(kPhotoKindCover), 1u);
  auto cover = std::make_unique<CoverReply>();
  cover->xid = L"x1";
  cover->sequence = static_cast<int>(Last("Xiangce.getCover"));
  cover->errNo = 50001;
  Answer(kResultCover, std::move(cover));
  EXPECT_EQ(listener.lines.back(), "cover x1");
  EXPECT_EQ(controller().PendingThumbCountForTest(kPhotoKindCover), 0u);
  EXPECT_FALSE(store().GetCachedCover(L"x1", L"250_250", path));
  const int asked = CountOf("Xiangce.getCover");
  model().GetAblumCovers({L"x1"}, out, L"250_250");
  EXPECT_EQ(CountOf("Xiangce.getCover"), asked + 1);
}

TEST_F(AlbumControllerTest, PhotoPagesAreCollectedUntilTheLastAndAFailedPageKeepsThePhotos) {
  PhotoAblumEntry* a = Add(L"x1", L"A");
  a->EnsureLoaded();
  EXPECT_EQ(CountOf("Photo.getList"), 1);
  auto page = [&](int start, int count, int isnext, int code) {
    auto r = std::make_unique<PhotoListReply>();
    r->sequence = static_cast<int>(Last("Photo.getList"));
    r->xid = L"x1";
    r->start = start;
    r->count = count;
    r->isnext = isnext;
    r->errNo = code;
    for (int i = 0; i < count && code == 0; ++i) r->photos.push_back(Photo(CString(std::to_wstring(start + i).c_str())));
    Answer(kResultPhotoList, std::move(r));
  };
  page(0, 1000, 1, 0);
  EXPECT_EQ(CountOf("Photo.getList"), 2);
  EXPECT_EQ(a->photo_count, 0);
  page(1000, 5, 0, 0);
  EXPECT_EQ(a->photo_count, 1005);
  EXPECT_EQ(listener.lines.back(), "loaded x1 code=0");
  a->Reload();
  page(0, 1000, 1, 0);
  page(1000, 0, 0, 50001);
  EXPECT_EQ(listener.lines.back(), "loaded x1 code=50001");
  EXPECT_EQ(a->photo_count, 1005);  // cleared by Reload without resetting the count
}

// A listing may have been made by the service before copies and deletions answered while it
// was out: they outlast it, as do the pages of another listing of the album out at once.
TEST_F(AlbumControllerTest, AListingKeepsWhatTheAlbumHeardWhileItWasOut) {
  PhotoAblumEntry* a = Add(L"x1", L"A");
  a->EnsureLoaded();
  const uint32_t first = Last("Photo.getList");
  a->Reload();  // a second listing, out beside the first
  const uint32_t second = Last("Photo.getList");
  ASSERT_NE(first, second);
  auto page = [&](uint32_t sequence, std::vector<const wchar_t*> nids, int isnext) {
    auto r = std::make_unique<PhotoListReply>();
    r->sequence = static_cast<int>(sequence);
    r->xid = L"x1";
    r->count = static_cast<int>(nids.size());
    r->isnext = isnext;
    for (const wchar_t* nid : nids) r->photos.push_back(Photo(nid));
    Answer(kResultPhotoList, std::move(r));
  };
  auto copied = [&](std::vector<const wchar_t*> nids) {
    model().DumpFilesToAblum(L"x1", L"", {L"any"});
    auto r = std::make_unique<PhotoCopyReply>();
    r->sequence = static_cast<int>(Last("Photo.dumpPhotoFromAllPhoto"));
    r->xid = L"x1";
    for (const wchar_t* nid : nids) {
      auto item = std::make_unique<PhotoCopyItem>();
      item->xid = L"x1";
      item->photo = std::make_unique<PhotoInfo>(Photo(nid));
      r->items.push_back(std::move(item));
    }
    Answer(kResultCopy, std::move(r));
  };
  auto nids = [&] {
    std::vector<std::string> out;
    for (const auto& photo : a->Photos()) out.push_back(U8(photo->nid));
    return out;
  };
  copied({L"c1", L"c2"});
  page(first, {L"1", L"2", L"3"}, 1);  // the first listing's first page, made before the copy
  auto removed = std::make_unique<PhotoRecycleReply>();
  removed->xid = L"x1";
  removed->nids = {L"2", L"c1"};
  Answer(kResultRecycle, std::move(removed));
  page(Last("Photo.getList"), {L"4"}, 0);
  EXPECT_EQ(nids(), (std::vector<std::string>{"c2", "1", "3", "4"}));
  EXPECT_EQ(a->photo_count, 4);
  EXPECT_EQ(listener.lines.back(), "loaded x1 code=0");

  // The second listing, made after the copy: it holds the copied photo once.
  page(second, {L"c2", L"1", L"3", L"4"}, 0);
  EXPECT_EQ(nids(), (std::vector<std::string>{"c2", "1", "3", "4"}));
  // A page answering no listing out (the same one again, or another's) changes nothing.
  page(second, {L"9"}, 0);
  EXPECT_EQ(a->photo_count, 4);
}

TEST_F(AlbumControllerTest, DispatchCallsEachListenerOnceAndListenersAddedMeanwhile) {
  RecordingListener late;
  Reentrant first(late);
  model().AddNotify(&first);
  model().AddNotify(&listener);  // already there: once
  model().DisbandPhotoAblum(L"z");
  Answer(kResultDisband, ActionAnswer(Last("Xiangce.disbanded"), L"z"));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"delete z code=0"}));
  EXPECT_EQ(late.lines, (std::vector<std::string>{"delete z code=0"}));
  model().RemoveNotify(&late);

  // Null payloads: 5134 calls nobody, 5126 calls everybody with an empty list.
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), kNotifyAllPhotosAdded, 0,
                           static_cast<LPARAM>(PostedRecords<AblumNotifyRecord>::Hand(std::make_unique<AblumNotifyRecord>()))));
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), kNotifyPhotosDeleted, 0,
                           static_cast<LPARAM>(PostedRecords<AblumNotifyRecord>::Hand(std::make_unique<AblumNotifyRecord>()))));
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), 9218, 77, 0));
  Pump();
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"delete z code=0", "deleteitems  n=0 code=0", "image 77"}));
}

TEST_F(AlbumControllerTest, DownloadsAndProgressReachTheListeners) {
  const uint32_t first = controller().DownloadPhotos(L"x1", L"n1", L"/tmp", L"a.jpg", 10);
  const uint32_t second = controller().DownloadPhotos(L"x1", L"n2", L"/tmp", L"b.jpg", 10);
  EXPECT_EQ(stats, (std::vector<int>{610, 610}));
  ASSERT_NE(first, 0u);
  for (uint32_t tag : {first, second}) {
    auto done = std::make_unique<DownloadDoneNotice>();
    done->tag = static_cast<int>(tag);
    done->xid = L"x1";
    done->nid = tag == first ? L"n1" : L"n2";
    Answer(kResultDownload, std::move(done));
  }
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"照片下载完成！"}));
  auto progress = std::make_unique<TransferProgress>();
  progress->percent = 40;
  Answer(kResultProgress, std::move(progress));
  EXPECT_EQ(listener.lines.back(), "progress 40");
  manager.ResetTransfers();
}

// A download batch toasts once, at its end: a download that failed, or one the manager
// refused to queue, makes it a failure also when the others went well; the next batch
// starts clean.
TEST_F(AlbumControllerTest, ADownloadBatchWithAFailedOrRefusedDownloadSaysSoAtItsEnd) {
  const CString folder(win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string()).c_str());
  auto answer = [&](uint32_t tag, const wchar_t* nid, int code, const wchar_t* text) {
    auto done = std::make_unique<DownloadDoneNotice>();
    done->tag = static_cast<int>(tag);
    done->xid = L"x1";
    done->nid = nid;
    done->errorCode = code;
    done->errmsg = text;
    Answer(kResultDownload, std::move(done));
  };
  // Two downloads: whether the manager refuses the second (a name outside the folder), the
  // answers' codes, and the one toast.
  struct Case {
    const char* what;
    bool refused;
    int firstCode;
    int secondCode;
    std::string toast;
  };
  const Case cases[] = {
      {"the first failed, the last went well", false, 7, 0, "照片下载失败（网络错误）"},
      {"the last failed", false, 0, 7, "照片下载失败（网络错误）"},
      {"all went well", false, 0, 0, "照片下载完成！"},
      {"one refused", true, 0, 0, "照片下载失败，请稍后尝试"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toasts.clear();
    const uint32_t first = controller().DownloadPhotos(L"x1", L"n1", folder, L"a.jpg", 10);
    ASSERT_NE(first, 0u);
    const uint32_t second = controller().DownloadPhotos(L"x1", L"n2", folder, c.refused ? L"../b.jpg" : L"b.jpg", 10);
    EXPECT_EQ(second == 0, c.refused);
    Pump();
    EXPECT_TRUE(toasts.empty()) << "the first download is still out";
    answer(first, L"n1", c.firstCode, c.firstCode ? L"网络错误" : L"");
    if (!c.refused) {
      EXPECT_TRUE(toasts.empty()) << "the second download is still out";
      answer(second, L"n2", c.secondCode, c.secondCode ? L"网络错误" : L"");
    }
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{c.toast});
  }
  // A download refused with none out is told at once.
  toasts.clear();
  EXPECT_EQ(controller().DownloadPhotos(L"x1", L"n3", folder, L"../c.jpg", 10), 0u);
  Pump();
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{"照片下载失败，请稍后尝试"});
  manager.ResetTransfers();
}

TEST_F(AlbumControllerTest, AToastGoesOverTheDeepestTopChildOfTheMainWindow) {
  static const bool registered = [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = L"AlbumToastOwnerTest";
    return RegisterClassW(&cls) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND main = CreateWindowExW(0, L"AlbumToastOwnerTest", L"main", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, L"AlbumToastOwnerTest", L"child", WS_CHILD, 0, 0, 50, 50, main, nullptr, nullptr, nullptr);
  HWND grandchild = CreateWindowExW(0, L"AlbumToastOwnerTest", L"inner", WS_CHILD, 0, 0, 10, 10, child, nullptr, nullptr, nullptr);
  ASSERT_TRUE(main && child && grandchild);
  std::vector<HWND> owners;
  AlbumEnvironment withMain = env;
  withMain.mainWindow = main;
  withMain.showToast = [&](HWND owner, const CString&, int) { owners.push_back(owner); };
  model().Uninit();
  model().SetEnvironment(withMain);
  model().Init();
  // The foreground window belongs to no window of this thread (nothing is shown headless).
  controller().PostToast(L"x", 3000);
  controller().PostToast(L"ignored", 0);
  Pump();
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0], grandchild);
  DestroyWindow(main);
}

// Results naming albums the store does not hold (disbanded meanwhile, or never listed) change
// no album and bring no crash; the albums it holds stay as they were.
TEST_F(AlbumControllerTest, ResultsForUnknownAlbumsChangeNothing) {
  PhotoAblumEntry* kept = Add(L"x1", L"A");
  kept->EnsureLoaded();
  kept->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"1")), -1);
  auto page = std::make_unique<PhotoListReply>();
  page->xid = L"gone";
  page->count = 1;
  page->photos.push_back(Photo(L"5"));
  Answer(kResultPhotoList, std::move(page));
  auto recycle = std::make_unique<PhotoRecycleReply>();
  recycle->xid = L"gone";
  recycle->nids = {L"1"};
  Answer(kResultRecycle, std::move(recycle));
  auto cover = std::make_unique<CoverReply>();
  cover->xid = L"gone";
  cover->nid = L"1";
  Answer(kResultEditCover, std::move(cover));
  EXPECT_EQ(store().FindPhotoAblum(L"gone", 6), nullptr);
  EXPECT_EQ(kept->photo_count, 1);
  EXPECT_TRUE(kept->HasPhoto(L"1"));
  EXPECT_TRUE(kept->recover.IsEmpty());
}

// The picture backup's upload records reach this window under the number of the
// photos-added notice while it is the manager's: they are freed and reach no listener,
// whether handled or still queued when the session ends; the notice itself still arrives.
TEST_F(AlbumControllerTest, APictureBackupUploadRecordReachesNoListenerAndTheAddedNoticeStillDoes) {
  model().AddNotify(&listener);
  auto upload = [] {
    auto item = std::make_unique<PhotoCopyItem>();
    item->photo = std::make_unique<PhotoInfo>();
    item->photo->nid = L"n1";
    return static_cast<WPARAM>(PostedRecords<PhotoCopyItem>::Hand(std::move(item)));
  };
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), skydesk::kPictureBackupUploadMessage, upload(), 0));
  auto notice = std::make_unique<AblumNotifyRecord>();
  notice->id = L"a";
  notice->photos = std::make_unique<std::vector<PhotoInfo*>>();
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), kNotifyPhotosAdded, 0, static_cast<LPARAM>(PostedRecords<AblumNotifyRecord>::Hand(std::move(notice)))));
  Pump();
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add a n=0 kind=6 code=0"}));
  // One left in the queue goes with the window, told to no listener on the way.
  ASSERT_TRUE(PostMessageW(controller().GetHWND(), skydesk::kPictureBackupUploadMessage, upload(), 0));
  model().Uninit();
  EXPECT_EQ(listener.lines.size(), 1u);
}

// Every record reaches this window by a number handed out in this process. Any process of
// the user can post the window its messages with numbers of its own: made-up ones, or the
// address of a real record of this process (the form records once took). None of them is
// taken for a record: no listener hears of one, no toast shows, the store and the requests
// stay as they were and the records posted by address are neither used nor freed.
TEST_F(AlbumControllerTest, NumbersAndAddressesTheWindowWasNotHandedAreNoRecords) {
  Add(L"x1", L"A");
  Pump();
  listener.lines.clear();
  const size_t requests = Methods().size();

  auto list = std::make_unique<AlbumListReply>();
  list->albums.push_back(Album(L"forged", L"F", 2));
  auto action = ActionAnswer(Last("Xiangce.getList"), L"x1");
  auto notice = std::make_unique<AblumNotifyRecord>();
  notice->id = L"x1";
  const std::wstring text = L"forged toast";
  const std::vector<std::uintptr_t> forged = {
      reinterpret_cast<std::uintptr_t>(list.get()), reinterpret_cast<std::uintptr_t>(action.get()),
      reinterpret_cast<std::uintptr_t>(notice.get()), reinterpret_cast<std::uintptr_t>(text.c_str()),
      0x5eed1234u, 1u};
  const HWND window = controller().GetHWND();
  for (std::uintptr_t number : forged) {
    for (UINT message = kResultCreate; message <= kResultAllIncr; ++message)
      ASSERT_TRUE(PostMessageW(window, message, static_cast<WPARAM>(number), 0));
    for (UINT message = kNotifyFirst; message <= kNotifyLast; ++message) {
      ASSERT_TRUE(PostMessageW(window, message, 0, static_cast<LPARAM>(number)));  // a notice
      ASSERT_TRUE(PostMessageW(window, message, static_cast<WPARAM>(number), 0));  // a toast, an upload
    }
    ASSERT_TRUE(PostMessageW(window, kImageLoadedFirst + 1, 1, static_cast<LPARAM>(number)));
    Pump();  // a queue holds some thousands of messages
  }

  EXPECT_TRUE(listener.lines.empty()) << listener.lines.front();
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(Methods().size(), requests);
  ASSERT_EQ(store().UserAblums().size(), 1u);
  EXPECT_EQ(U8(store().UserAblums().front()->xid), "x1");
  EXPECT_EQ(store().FindPhotoAblum(L"forged", kPhotoKindAlbum), nullptr);
  ASSERT_EQ(list->albums.size(), 1u);
  EXPECT_EQ(U8(list->albums[0].xid), "forged");
  EXPECT_EQ(U8(action->xid), "x1");
  EXPECT_EQ(U8(notice->id), "x1");

  // The real road still works behind them.
  model().DisbandPhotoAblum(L"x1");
  Answer(kResultDisband, ActionAnswer(Last("Xiangce.disbanded"), L"x1"));
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"delete x1 code=0"}));
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"删除相册成功！"}));  // a shared album
}
