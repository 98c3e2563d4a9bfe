// The album model against the service stand-in over the real HTTP library: a session lists
// both kinds of albums; create, edit and disband reach the listeners in order; a time line
// of 3,000 photos is fetched and saved, and the next session shows it at once and asks
// only for what changed since.
#include <filesystem>
#include <fstream>
#include <set>

#include "stand_in_session.h"

using namespace album_test;

namespace {

class AlbumStandInTest : public StandInAlbumSession {
 protected:
  void TearDown() override {
    model().RemoveNotify(&listener);
    model().Uninit();
    Pump();
  }
  static CPhotoAblumModel& model() { return GetPhotoAblumModel(); }
  void Start() {
    model().Init();
    model().AddNotify(&listener);
  }
  bool Heard(const std::string& prefix) {
    for (const std::string& line : listener.lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
  bool WaitFor(const std::string& prefix) {
    return PumpUntil([&] { return Heard(prefix); }, 60000);
  }
  // The lists of both kinds and the time line have been answered.
  bool WaitForSession() {
    return PumpUntil([&] {
      return Heard("list 5123") && Heard("list 5146") && model().GetController() &&
             model().GetController()->OutstandingAllPhotoRequestForTest() == 0 && Heard("add ");
    }, 60000);
  }

  RecordingListener listener;
};

}  // namespace

TEST_F(AlbumStandInTest, CreateEditAndDisbandNotifyInOrderAndASessionListsBothKinds) {
  Start();
  ASSERT_TRUE(WaitFor("list 5123"));
  model().CreatePhotoAblum(L"春游", L"四月", 1, 0);
  ASSERT_TRUE(WaitFor("create "));
  model().CreatePhotoAblum(L"大家的", L"", 1, 1);  // anybody may join: a popular album
  ASSERT_TRUE(PumpUntil([&] { return model().GetStore()->UserAblums().size() == 2; }, 60000));
  PhotoAblumEntry* first = model().GetStore()->UserAblums().front().get();
  const CString xid = first->xid;
  AlbumInfo edit = *first;
  edit.name = L"秋游";
  model().EditPhotoAblum(edit);
  ASSERT_TRUE(WaitFor("info "));
  model().DisbandPhotoAblum(xid);
  ASSERT_TRUE(WaitFor("delete "));
  std::vector<std::string> albumEvents;
  for (const std::string& line : listener.lines)
    if (line.rfind("create", 0) == 0 || line.rfind("info", 0) == 0 || line.rfind("delete", 0) == 0)
      albumEvents.push_back(line);
  ASSERT_EQ(albumEvents.size(), 4u);
  EXPECT_EQ(albumEvents[0], "create " + U8(xid) + " 春游 type=1 code=0");
  EXPECT_EQ(albumEvents[1].substr(0, 7), "create ");
  EXPECT_EQ(albumEvents[2], "info " + U8(xid) + " code=0");
  EXPECT_EQ(albumEvents[3], "delete " + U8(xid) + " code=0");
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().text, "解散相册成功！");

  // A new session lists what the service has: one own album, one popular.
  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  Start();
  ASSERT_TRUE(WaitForSession());
  ASSERT_EQ(model().GetAblumList(5)->size(), 1u);
  EXPECT_EQ(U8(model().GetAblumList(5)->front()->name), "大家的");
  ASSERT_EQ(model().GetAblumList(7)->size(), 1u);
  EXPECT_EQ(model().GetAblumList(7)->front()->xid, model().GetAblumList(5)->front()->xid);
}

TEST_F(AlbumStandInTest, ATimeLineOf3000IsSavedAndTheNextSessionShowsItAtOnceAndAsksOnlyIncrements) {
  ASSERT_TRUE(standIn.server.AddAllPhotos("60001", 3000));
  Start();
  ASSERT_TRUE(PumpUntil([&] {
    return model().GetController()->OutstandingAllPhotoRequestForTest() == 0 && listener.added >= 3000;
  }, 120000));
  EXPECT_EQ(model().GetStore()->AllPhotoEntry().photo_count, 3000);
  const CString cache = model().GetController()->AllPhotoCachePath();
  ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(cache.view())));

  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  listener.added = 0;
  ASSERT_TRUE(standIn.server.AddAllPhotos("60001", 5));
  log.clear();
  Start();
  Pump();  // only what is queued: no answer of the service has come yet
  ASSERT_FALSE(listener.lines.empty());
  EXPECT_EQ(listener.lines.front(), "add  n=3000 kind=9 code=0");
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.find("LoadAllPhotoFromCache") == 0 && l.find("[list:3000]") != std::string::npos; }),
            log.end());
  ASSERT_TRUE(PumpUntil([&] { return Heard("add  n=5 kind=5"); }, 60000));
  // No full listing again: the only kind-9 addition is the cache's.
  EXPECT_EQ(std::count_if(listener.lines.begin(), listener.lines.end(),
                          [](const std::string& l) { return l.find("kind=9") != std::string::npos; }),
            1);
  EXPECT_EQ(model().GetStore()->AllPhotoEntry().photo_count, 3005);
}

TEST_F(AlbumStandInTest, PicturesUploadedIntoAnAlbumReachItAndTheNextSessionListsThem) {
  Start();
  ASSERT_TRUE(WaitFor("list 5123"));
  model().CreatePhotoAblum(L"上传", L"", 1, 0);
  ASSERT_TRUE(WaitFor("create "));
  const CString xid = model().GetStore()->UserAblums().front()->xid;
  // One picture small enough to go whole, one sent in blocks.
  const std::filesystem::path folder = roots.Root("SUITE_DOCUMENTS_DIR");
  std::vector<CString> paths;
  for (const auto& [name, size] : {std::pair<std::string, size_t>{"小图.jpg", 30000}, {"big.jpg", 700000}}) {
    std::ofstream(folder / name, std::ios::binary) << photo_test::Noise(size, static_cast<int>(size % 97));
    paths.push_back(CString(win::Utf8ToWide((folder / name).string()).c_str()));
  }
  model().UploadPhotosToAblum(xid, paths);
  ASSERT_TRUE(PumpUntil([&] {
    int added = 0;
    for (const std::string& line : listener.lines) added += line.rfind("add " + U8(xid) + " ", 0) == 0;
    return added == 2;
  }, 60000));
  for (const std::string& line : listener.lines)
    if (line.rfind("add " + U8(xid) + " ", 0) == 0) EXPECT_EQ(line, "add " + U8(xid) + " n=1 kind=6 code=0");
  for (const Toast& toast : toasts) EXPECT_EQ(toast.text.find("失败"), std::string::npos) << toast.text;

  // What the service kept: a new session loads both photos of the album.
  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  Start();
  ASSERT_TRUE(WaitFor("list 5123"));
  PhotoAblumEntry* album = model().FindPhotoAblum(xid, 6);
  ASSERT_NE(album, nullptr);
  album->EnsureLoaded();
  ASSERT_TRUE(PumpUntil([&] { return album->IsLoaded() && album->Photos().size() == 2; }, 60000));
  std::set<std::string> names;
  for (const auto& photo : album->Photos()) names.insert(U8(photo->fname));
  EXPECT_EQ(names, (std::set<std::string>{"big.jpg", "小图.jpg"}));
}

TEST_F(AlbumStandInTest, PhotosCopiedOutOfAllPhotosLandInTheAlbum) {
  ASSERT_TRUE(standIn.server.AddAllPhotos(standIn.client->qid, 3));
  Start();
  ASSERT_TRUE(WaitForSession());
  const PhotoAblumEntry::PhotoList& all = model().GetStore()->AllPhotoEntry().Photos();
  ASSERT_EQ(all.size(), 3u);
  std::vector<CString> nids{all.front()->nid, all.back()->nid};
  model().CreatePhotoAblum(L"精选", L"", 1, 0);
  ASSERT_TRUE(WaitFor("create "));
  const CString xid = model().GetStore()->UserAblums().front()->xid;
  model().DumpFilesToAblum(xid, L"", nids);
  ASSERT_TRUE(WaitFor("add " + U8(xid) + " "));
  EXPECT_TRUE(Heard("add " + U8(xid) + " n=2 kind=6 code=0")) << listener.lines.back();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().text, "成功添加 2 张照片到 精选");
}
