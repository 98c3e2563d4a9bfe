// The album manager against the service stand-in over the real HTTP library: albums made,
// edited, covered and disbanded; pictures from the net disk put into albums, listed, copied,
// thumbnailed and deleted; the all-photos space by pages and increments; popular albums
// joined and left; a cancelled request that posts nothing.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "api_client.h"
#include "network_helpers.h"
#include "photo/album_cmd_mgr.h"
#include "photo_test_support.h"
#include "win/testing/wait.h"

using namespace skydesk;
using namespace photo_test;
using cloudservice::testing::ApiClient;

namespace {

constexpr UINT kReply = 1290;

// A 24-bit BMP of w x h with a gradient: a picture every decoder reads.
std::string MakeBmp(int w, int h, int seed) {
  const int row = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + static_cast<uint32_t>(row * h);
  std::string bmp(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      char* p = &bmp[54 + static_cast<size_t>(y * row + x * 3)];
      p[0] = static_cast<char>((x * 4 + seed) & 0xff);
      p[1] = static_cast<char>((y * 4) & 0xff);
      p[2] = static_cast<char>((x * y + seed * 7) & 0xff);
    }
  }
  return bmp;
}

// Puts a file on the account's net disk ("/<name>") and gives its node id.
std::string PutOnNetDisk(cloudservice::testing::CloudServer& server, ApiClient& client, const std::string& name,
                         const std::string& data) {
  const std::string fname = "/" + name, fsize = std::to_string(data.size());
  const std::string fhash = cloudservice::testing::ContentHash(data);
  auto addr = client.Call("Sync.getAddrV4", {{"fname", fname}, {"fsize", fsize}, {"fhash", fhash}, {"fctime", "1400000000"},
                                             {"fmtime", "1400000001"}, {"fattr", "32"},
                                             {"fsum", cloudservice::testing::FileSum(client.qid, fhash, fname, fsize,
                                                                                     server.signSecret())}});
  if (addr.Errno() != "0") return "";
  if (addr.Attr("autoCommit") != "1") {
    auto commit = client.Call("Upload.uploadFile", {{"fname", fname}, {"fsize", fsize}, {"fhash", fhash}, {"fctime", "1"},
                                                    {"fmtime", "2"}, {"fattr", "0"}, {"tk", addr.Attr("tk")},
                                                    {"compress", "0"}, {"compress_size", "0"}, {"encrypt", "0"}},
                              &data);
    if (commit.Errno() != "0") return "";
    if (client.Call("Sync.addFile", {{"fname", fname}, {"tk", commit.Attr("tk")}, {"etk", commit.Attr("etk")}}).Errno() != "0") {
      return "";
    }
  }
  const std::string list = client.Call("File.getNodeList", {{"path", "/"}}).body;
  std::smatch m;
  const std::regex entry("<file_info fname=\"" + std::regex_replace(fname, std::regex(R"([.])"), R"(\.)") +
                         "\" nid=\"([0-9]+)\"");
  return std::regex_search(list, m, entry) ? m[1].str() : "";
}

class AlbumStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    library = std::make_unique<commands_test::Library>(standIn.server);
    manager.Configure(TestSettings(roots, CString(win::Utf8ToWide(standIn.server.hostPort()).c_str())));
    manager.AttachHttpLibrary(library->get());
    manager.Start(window.hwnd, 1305);
  }
  void TearDown() override {
    manager.Stop();
    DrainRecords(window);
  }

  template <class Record>
  std::unique_ptr<Record> Take() {
    return TakeRecord<Record>(window, kReply);
  }
  std::string File(const CString& path) {
    std::ifstream in(win::WideToUtf8(path.view()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  SuiteRoots roots;
  commands_test::SignedInStandIn standIn{"60001"};
  std::unique_ptr<commands_test::Library> library;
  MessageWindow window;
  CCloudCmdAlbumMgr manager;  // before the library goes
};

}  // namespace

TEST_F(AlbumStandInTest, AlbumsAreMadeFilledCoveredAndDisbanded) {
  ASSERT_NE(manager.CreateAlbum(kReply, L"春游", L"四月", 2, 0), 0u);
  auto created = Take<AlbumActionReply>();
  ASSERT_TRUE(created);
  ASSERT_EQ(created->errNo, 0) << win::WideToUtf8(created->errmsg.view());
  const CString xid = created->xid;
  EXPECT_EQ(created->name, L"春游");
  manager.EditAlbum(kReply, xid, L"秋游", L"十月", 2, 0);
  auto edited = Take<AlbumActionReply>();
  EXPECT_EQ(edited->errNo, 0);
  EXPECT_EQ(edited->xid, xid);

  // Three pictures and one file that only claims to be one.
  std::vector<CString> nids;
  std::vector<std::string> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(MakeBmp(64 + i, 48, i));
    const std::string nid = PutOnNetDisk(standIn.server, *standIn.client, "p" + std::to_string(i) + ".bmp", pictures.back());
    ASSERT_FALSE(nid.empty());
    nids.push_back(CString(win::Utf8ToWide(nid).c_str()));
  }
  const std::string broken = PutOnNetDisk(standIn.server, *standIn.client, "broken.jpg", std::string(3000, 'x'));
  ASSERT_FALSE(broken.empty());
  std::vector<CString> all = nids;
  all.push_back(CString(win::Utf8ToWide(broken).c_str()));
  manager.CopyPhotos(kReply, xid, all, L"0", kCopyFromNetDisk);
  auto copied = Take<PhotoCopyReply>();
  ASSERT_EQ(copied->errNo, 0) << win::WideToUtf8(copied->errmsg.view());
  ASSERT_EQ(copied->items.size(), 4u);
  for (const auto& item : copied->items) EXPECT_TRUE(item->photo && item->errNo == 0);
  manager.CopyPhotos(kReply, xid, {nids[0]}, L"0", kCopyFromNetDisk);
  auto again = Take<PhotoCopyReply>();
  ASSERT_EQ(again->items.size(), 1u);
  EXPECT_EQ(again->items[0]->errNo, kErrCopyAlreadyThere);
  EXPECT_TRUE(again->items[0]->photo);

  manager.GetPhotoList(kReply, xid, 0, 1000);
  auto list = Take<PhotoListReply>();
  ASSERT_EQ(list->errNo, 0);
  ASSERT_EQ(list->photos.size(), 4u);
  EXPECT_EQ(list->isnext, 0);
  EXPECT_EQ(list->photos[0].fname, L"p0.bmp");

  // Thumbnails: a JPEG on disk for a picture, nothing for the broken file (404).
  for (const PhotoInfo& photo : list->photos) {
    const CString path = manager.GetThumbPath(photo.file_hash, L"250_250");
    manager.GetThumb(kReply, xid, photo.nid, L"250_250", 1, path);
    auto thumb = Take<ThumbReply>();
    ASSERT_TRUE(thumb);
    const bool picture = photo.fname != L"broken.jpg";
    EXPECT_EQ(thumb->path[0] != 0, picture) << win::WideToUtf8(photo.fname.view());
    EXPECT_EQ(File(path).substr(0, 2), picture ? std::string("\xff\xd8") : std::string());
  }

  manager.EditCover(kReply, xid, list->photos[2].nid);
  auto covered = Take<CoverReply>();
  EXPECT_EQ(covered->errNo, 0);
  EXPECT_EQ(covered->nid, list->photos[2].nid);
  manager.GetCover(kReply, xid, L"");
  auto cover = Take<CoverReply>();
  ASSERT_EQ(cover->errNo, 0);
  EXPECT_EQ(cover->path, manager.GetThumbPath(xid, L""));
  EXPECT_EQ(File(cover->path).substr(0, 2), "\xff\xd8");

  // A copy into a second album, then a deletion from the first.
  manager.CreateAlbum(kReply, L"另一个", L"", 2, 0);
  const CString second = Take<AlbumActionReply>()->xid;
  manager.CopyPhotos(kReply, second, {list->photos[0].nid, list->photos[1].nid}, xid, 0);
  auto copy = Take<PhotoCopyReply>();
  EXPECT_EQ(copy->xid, second);
  EXPECT_EQ(copy->items.size(), 2u);
  manager.RecyclePhotos(kReply, {list->photos[3].nid}, xid);
  auto recycled = Take<PhotoRecycleReply>();
  EXPECT_EQ(recycled->nids, std::vector<CString>{list->photos[3].nid});

  manager.GetAlbumList(kReply);
  auto albums = Take<AlbumListReply>();
  ASSERT_EQ(albums->albums.size(), 2u);
  EXPECT_EQ(albums->albums[0].name, L"秋游");
  EXPECT_EQ(albums->albums[0].photo_count, 3);
  EXPECT_EQ(albums->albums[0].recover, list->photos[2].nid);
  EXPECT_EQ(albums->albums[0].iscreater, 1);

  manager.DisbandAlbum(kReply, xid);
  EXPECT_EQ(Take<AlbumActionReply>()->xid, xid);
  manager.GetAlbumList(kReply);
  EXPECT_EQ(Take<AlbumListReply>()->albums.size(), 1u);
}

TEST_F(AlbumStandInTest, AllPhotosComeInPagesAndIncrements) {
  std::vector<std::string> nids;
  for (int i = 0; i < 3; ++i) {
    nids.push_back(PutOnNetDisk(standIn.server, *standIn.client, "a" + std::to_string(i) + ".bmp", MakeBmp(8, 8, i)));
    ASSERT_FALSE(nids.back().empty());
  }
  // The one-time import of the manager ran before the pictures were there; ask again. The
  // import has no reply and may still be on its way while the listing is answered, so the
  // listing is asked for until the service has taken the pictures in.
  manager.ReqDumpPanToAllPhoto();
  std::unique_ptr<AllPhotoListReply> page;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    manager.ReqGetBgsp(kReply);
    auto bgsp = Take<BgspReply>();
    ASSERT_TRUE(bgsp);
    ASSERT_EQ(bgsp->errNo, 0);
    manager.ReqAllGetGlobal(kReply, bgsp->bgsp, bgsp->nid);
    page = Take<AllPhotoListReply>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->errNo, 0);
  } while (page->count < 3 && std::chrono::steady_clock::now() < until);
  ASSERT_EQ(page->count, 3);
  EXPECT_EQ(page->isnext, 0);
  EXPECT_EQ(page->entries[0]->ext_time, 1400000001);
  // Its thumbnail comes from the all-photos space.
  const CString path = manager.GetThumbPath(page->entries[0]->file_hash, L"128_128");
  manager.GetThumb(kReply, L"", page->entries[0]->nid, L"128_128", 3, path);
  EXPECT_NE(Take<ThumbReply>()->path[0], 0);

  manager.RecycleAllPhotos(kReply, {page->entries[1]->nid}, L"");
  auto recycled = Take<RecycleReply>();
  ASSERT_EQ(recycled->groups.size(), 1u);
  EXPECT_EQ(recycled->groups[0].nids, std::vector<CString>{page->entries[1]->nid});
  manager.ReqAllGetGlobalIncr(kReply, page->update_key, L"0");
  auto increment = Take<AllPhotoListReply>();
  ASSERT_EQ(increment->errNo, 0);
  ASSERT_EQ(increment->count, 1);
  EXPECT_EQ(increment->entries[0]->status, 1);
  manager.ReqAllGetGlobalIncr(kReply, increment->bgsp, L"0");
  auto none = Take<AllPhotoListReply>();
  EXPECT_EQ(none->count, 0);
  EXPECT_EQ(none->bgsp, increment->bgsp);
}

TEST_F(AlbumStandInTest, PopularAlbumsAreJoinedAndLeft) {
  auto other = standIn.server.CreateAccount("60002");
  ApiClient creator(standIn.server);
  ASSERT_TRUE(creator.Login(other));
  auto made = creator.Call("Xiangce.create", {{"name", "hot"}, {"join", "1"}});
  ASSERT_NE(made.body.find(R"("errno":0)"), std::string::npos) << made.body;
  manager.ReqGetHots(kReply);
  auto hots = Take<AlbumListReply>();
  ASSERT_EQ(hots->albums.size(), 1u);
  EXPECT_EQ(hots->albums[0].type, kAlbumTypeHot);
  EXPECT_EQ(hots->albums[0].ismember, 0);
  const CString xid = hots->albums[0].xid;
  manager.ReqApplyJoin(kReply, xid);
  EXPECT_EQ(Take<AlbumActionReply>()->errNo, 0);
  manager.GetAlbumList(kReply);
  EXPECT_EQ(Take<AlbumListReply>()->albums.size(), 1u);
  manager.ReqQuitAblum(kReply, xid);
  auto quit = Take<AlbumActionReply>();
  EXPECT_EQ(quit->errNo, 0);
  EXPECT_EQ(quit->xid, xid);
  manager.DisbandAlbum(kReply, xid);  // only its creator may
  EXPECT_NE(Take<AlbumActionReply>()->errNo, 0);
}

TEST_F(AlbumStandInTest, ACancelledRequestPostsNoRecord) {
  ASSERT_TRUE(standIn.server.SetFault({.method = "Xiangce.getList", .delayMs = 1500}));
  const uint32_t cancelled = manager.GetAlbumList(kReply);
  ASSERT_NE(cancelled, 0u);
  manager.CancelRequests({cancelled});
  manager.ReqGetHots(kReply);
  auto hots = Take<AlbumListReply>();
  ASSERT_TRUE(hots);
  EXPECT_NE(hots->sequence, static_cast<int>(cancelled));
  // Past the delay nothing more arrives.
  EXPECT_FALSE(WaitForRecord(window, kReply, nullptr, 3));
  EXPECT_TRUE(win::testing::WaitFor([&] { return manager.InFlightCountForTest() == 0; }));
}

// Every JSON family method of the albums under the stand-in's faults: a dropped connection, a
// body cut in half and a service error each reach the record as its error.
TEST_F(AlbumStandInTest, FaultsOfEveryMethodReachTheRecord) {
  manager.CreateAlbum(kReply, L"faults", L"", 2, 1);
  auto album = Take<AlbumActionReply>();
  ASSERT_TRUE(album && album->errNo == 0);
  const CString xid = album->xid;
  struct Method {
    const char* name;
    std::function<void()> send;
  } methods[] = {
      {"Xiangce.getList", [&] { manager.GetAlbumList(kReply); }},
      {"Xiangce.create", [&] { manager.CreateAlbum(kReply, L"x", L"", 2, 0); }},
      {"Xiangce.edit", [&] { manager.EditAlbum(kReply, xid, L"y", L"", 2, 1); }},
      {"Xiangce.editCover", [&] { manager.EditCover(kReply, xid, L"1"); }},
      {"Xiangce.disbanded", [&] { manager.DisbandAlbum(kReply, xid); }},
      {"Xiangce.getHots", [&] { manager.ReqGetHots(kReply); }},
      {"Photo.getList", [&] { manager.GetPhotoList(kReply, xid, 0, 1000); }},
      {"Photo.copyPhoto", [&] { manager.CopyPhotos(kReply, xid, {L"1"}, L"5", 0); }},
      {"Photo.recycle", [&] { manager.RecyclePhotos(kReply, {L"1"}, xid); }},
      {"AllPhoto.getBgsp", [&] { manager.ReqGetBgsp(kReply); }},
      {"AllPhoto.getGlobalList", [&] { manager.ReqAllGetGlobal(kReply, L"0", L"0"); }},
      {"AllPhoto.getIncrList", [&] { manager.ReqAllGetGlobalIncr(kReply, L"0", L"0"); }},
      {"AllPhoto.recycle", [&] { manager.RecycleAllPhotos(kReply, {L"1"}, L""); }},
      {"Member.applyJoin", [&] { manager.ReqApplyJoin(kReply, xid); }},
      {"Member.quit", [&] { manager.ReqQuitAblum(kReply, xid); }},
  };
  // The error number of whichever record the method posts.
  auto errorOf = [&](const std::string& method) -> int {
    MSG msg{};
    if (!WaitForRecord(window, kReply, &msg)) return -1;
    const std::uintptr_t record = msg.wParam;
    if (method == "Xiangce.getList" || method == "Xiangce.getHots") {
      std::unique_ptr<const AlbumListReply> r = PostedRecords<AlbumListReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "Xiangce.editCover") {
      std::unique_ptr<const CoverReply> r = PostedRecords<CoverReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "Photo.getList") {
      std::unique_ptr<const PhotoListReply> r = PostedRecords<PhotoListReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "Photo.copyPhoto") {
      std::unique_ptr<const PhotoCopyReply> r = PostedRecords<PhotoCopyReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "Photo.recycle") {
      std::unique_ptr<const PhotoRecycleReply> r = PostedRecords<PhotoRecycleReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "AllPhoto.getBgsp") {
      std::unique_ptr<const BgspReply> r = PostedRecords<BgspReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "AllPhoto.getGlobalList" || method == "AllPhoto.getIncrList") {
      std::unique_ptr<const AllPhotoListReply> r = PostedRecords<AllPhotoListReply>::Take(record);
      if (!r) return -2;
      return r->errNo;
    }
    if (method == "AllPhoto.recycle") {
      std::unique_ptr<const RecycleReply> r = PostedRecords<RecycleReply>::Take(record);
      if (!r) return -2;
      return r->groups.empty() ? 0 : r->groups[0].errNo;
    }
    std::unique_ptr<const AlbumActionReply> r = PostedRecords<AlbumActionReply>::Take(record);
      if (!r) return -2;
    return r->errNo;
  };
  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(standIn.server.SetFault({.method = m.name, .errnoValue = 3009, .errmsg = "scripted"}));
    m.send();
    EXPECT_EQ(errorOf(m.name), 3009);
    // Dropped without a reply, every attempt of the library.
    ASSERT_TRUE(standIn.server.SetFault({.method = m.name, .count = 10, .drop = true}));
    m.send();
    const int dropped = errorOf(m.name);
    EXPECT_TRUE(dropped != 0 && dropped != -1) << dropped;
    ASSERT_TRUE(standIn.server.ClearFaults());
    ASSERT_TRUE(standIn.server.SetFault({.method = m.name, .truncate = true}));
    m.send();
    EXPECT_EQ(errorOf(m.name), kErrReplyUnreadable);
    ASSERT_TRUE(standIn.server.ClearFaults());
  }
}
