// The manager's frame and its reply handlers over an HTTP library whose tasks the test ends
// by hand.
#include "photo/album_cmd_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "photo/protocol_mask.h"
#include "photo/thread_msg_queue.h"
#include "network_helpers.h"
#include "photo_test_support.h"
#include "win/testing/wait.h"

using namespace skydesk;
using namespace photo_test;

namespace {

constexpr UINT kReplyMessage = 1282;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class AlbumMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<FakeApiLink>();
    api = link.get();
    LinkCloudApi(std::move(link));
    manager.Configure(TestSettings(roots, L"p.example"));
    manager.AttachHttpLibrary(&library);
    manager.Start(window.hwnd, 1305);
  }
  void TearDown() override {
    manager.Stop();
    DrainRecords(window);
    UnlinkCloudApi();
  }
  // The task of the newest request.
  RecordingTask& LastTask() { return library.Task(static_cast<int>(library.TaskCount())); }
  // Ends the newest request's task and takes its record.
  template <class Record>
  std::unique_ptr<Record> Answer(int status, const std::string& body, int transportError = 0) {
    LastTask().Finish(transportError ? 3 : 2, status, body, transportError);
    return TakeRecord<Record>(window, kReplyMessage);
  }
  std::filesystem::path Thumbs() const { return roots.Root("SUITE_DATA_HOME") / "cache/thumbs_photo/10001"; }

  SuiteRoots roots;
  MessageWindow window;
  FakeLibrary library;
  FakeApiLink* api = nullptr;
  CCloudCmdAlbumMgr manager;
};

}  // namespace

TEST(ThreadMsgQueue, APostEqualToTheLastQueuedOneIsDropped) {
  CThreadMsgQueue queue;
  queue.Post({275, 0, 0});
  queue.Post({275, 0, 0});
  EXPECT_EQ(queue.Size(), 1u);
  queue.Post({5121, 0, 0});
  queue.Post({275, 0, 0});
  EXPECT_EQ(queue.Size(), 3u);
  queue.PostFront({1, 0, 0});
  queue.Clear(2);
  ThreadMsg head;
  ASSERT_TRUE(queue.TryGet(head));
  EXPECT_EQ(head.id, 5121u);
  queue.Clear(5);  // more than there are: all
  EXPECT_FALSE(queue.Get(head, 10));
}

TEST(AlbumRecords, MembersAreReadAsTheServiceWritesThem) {
  Json::Value album;
  album["xid"] = "7";
  album["recover"] = "0";
  album["photo_count"] = "12";  // numbers may come as strings
  album["name"] = "春游";
  AlbumInfo info = ReadAlbumInfo(album);
  EXPECT_EQ(info.recover, L"");
  EXPECT_EQ(info.photo_count, 12);
  EXPECT_EQ(info.type, 0);  // a reply without "type"
  EXPECT_EQ(info.name, L"春游");
  EXPECT_EQ(AlbumInfo().type, kAlbumTypeNew);

  Json::Value photo;
  photo["fname"] = "";
  photo["name"] = "a.jpg";
  photo["fsize"] = "6442450944";  // beyond 4 GiB
  photo["modify_time"] = 5;
  EXPECT_EQ(ReadPhotoInfo(photo, PhotoFields::kAlbumList).fname, L"a.jpg");
  EXPECT_EQ(ReadPhotoInfo(photo, PhotoFields::kAlbumList).fsize, 6442450944ull);
  EXPECT_EQ(ReadPhotoInfo(photo, PhotoFields::kAllPhoto).ext_time, 5);  // falls back on modify_time
  EXPECT_EQ(ReadPhotoInfo(photo, PhotoFields::kCopyNode).ext_time, 0);

  std::unique_ptr<ThumbReply> thumb(NewThumbReply());
  CopyThumbText(thumb->path, CString(std::wstring(300, L'x').c_str()));
  EXPECT_EQ(std::wstring(thumb->path).size(), 259u);

  RecycleReply recycle;
  recycle.Add(L"", L"1", 0, L"");
  recycle.Add(L"9", L"2", 0, L"");
  recycle.Add(L"9", L"2", 0, L"");
  recycle.Add(L"9", L"", 0, L"");
  ASSERT_EQ(recycle.groups.size(), 2u);
  EXPECT_EQ(recycle.groups[1].nids, std::vector<CString>{L"2"});
}

TEST(AlbumProtocolDump, CredentialsOfJsonRepliesAreMasked) {
  EXPECT_EQ(MaskAlbumProtocolText(R"({"errno":0,"data":{"tk":"abc","etk" : "d\"e","key":12,"name":"k"}})"),
            R"({"errno":0,"data":{"tk":"******","etk" : "******","key":******,"name":"k"}})");
}

TEST_F(AlbumMgrTest, RequestsCarryTheirParametersInOrder) {
  EXPECT_EQ(manager.GetAlbumList(kReplyMessage), 2u);  // the one-time import went first
  EXPECT_NE(library.Task(1).startUrl.find("method=AllPhoto.dumpFileFromPanToAllPhoto"), std::string::npos);
  EXPECT_EQ(LastTask().startUrl, "http://p.example/intf.php?method=Xiangce.getList&sign=s&ofmt=json&open_app_id=photo");

  manager.EditAlbum(kReplyMessage, L"5", L"n", L"i", 2, 1);
  EXPECT_EQ(LastTask().startMode, 1);
  EXPECT_EQ(LastTask().startUrl, "http://p.example/intf.php?method=Xiangce.edit&sign=s&ofmt=json&xid=5&open_app_id=photo");
  EXPECT_EQ(LastTask().form, (std::vector<std::pair<std::string, std::string>>{
                                 {"xid", "5"}, {"name", "n"}, {"intro", "i"}, {"type", "2"}, {"join", "1"}}));

  manager.GetThumb(kReplyMessage, L"", L"8", L"250_250", 1, L"/x");
  EXPECT_EQ(LastTask().startUrl,
            "http://p.example/intf.php?method=AllPhoto.getThumb&sign=s&ofmt=json&nid=8&size=250_250&xid=0&open_app_id=photo");
  EXPECT_EQ(LastTask().headers.count("Host"), 0u);

  struct Copy {
    CString src;
    int kind;
    const char* method;
    std::vector<std::pair<std::string, std::string>> form;
  } copies[] = {
      {L"", 0, "method=Photo.dumpPhotoFromAllPhoto", {{"all_photo_nids", "a|b|"}}},
      {L"0", 0, "method=Photo.dumpPhotoFromAllPhoto", {{"nids", "a|b|"}}},
      {L"3", 0, "method=Photo.copyPhoto", {{"nids", "a|b|"}}},
      {L"3", kCopyFromNetDisk, "method=Xiangce.dumpFileFromPanToXiangce", {{"xid", "9"}, {"nids", "a|b|"}}},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.method);
    manager.CopyPhotos(kReplyMessage, L"9", {L"a", L"b"}, c.src, c.kind);
    EXPECT_NE(LastTask().startUrl.find(c.method), std::string::npos);
    EXPECT_EQ(LastTask().form, c.form);
  }
  manager.RecyclePhotos(kReplyMessage, {L"a", L"b"}, L"9");
  EXPECT_EQ(LastTask().form.back().second, "a|b");
  manager.RecycleAllPhotos(kReplyMessage, {L"a"}, L"0");
  EXPECT_NE(LastTask().startUrl.find("method=AllPhoto.recycle&"), std::string::npos);
  manager.RecycleAllPhotos(kReplyMessage, {L"a"}, L"4");
  EXPECT_NE(LastTask().startUrl.find("method=AllPhoto.recycleByNid&sign=s&ofmt=json&src_xid=4&xid=0"), std::string::npos);
}

TEST_F(AlbumMgrTest, AlbumRepliesBecomeRecords) {
  const uint32_t sequence = manager.GetAlbumList(kReplyMessage);
  auto list = Answer<AlbumListReply>(
      200, R"({"errno":0,"data":{"list":[{"xid":"11","type":4},{"xid":"12","type":"4","recover":"3"}]}})");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->sequence, static_cast<int>(sequence));
  ASSERT_EQ(list->albums.size(), 2u);
  EXPECT_EQ(list->albums[1].recover, L"3");
  EXPECT_EQ(manager.GetSpecialAlbumXid(), L"12");  // the later one
  manager.GetPhotoList(kReplyMessage, L"12", 0, 1000);
  EXPECT_NE(LastTask().startUrl.find("xid=12&start=0&count=1000&pos=0&"), std::string::npos);
  auto photos = Answer<PhotoListReply>(200, R"({"errno":0,"data":{"isnext":"1","list":[{"nid":"1","name":"b.png"}]}})");
  ASSERT_TRUE(photos);
  EXPECT_EQ(photos->isnext, 1);
  EXPECT_EQ(photos->count, 1000);
  EXPECT_EQ(photos->photos.at(0).fname, L"b.png");

  struct Case {
    const char* name;
    int status;
    std::string body;
    int transportError;
    int errNo;
    const wchar_t* errmsg;
  } cases[] = {
      {"no list", 200, R"({"errno":0,"data":{}})", 0, 0, L""},
      {"service error", 200, R"({"errno":"3005","errmsg":"exists"})", 0, 3005, L"exists"},
      {"status alone", 500, "", 0, 50001, L"网络错误"},
      {"transport", 0, "", 10007, 10007, L"网络错误"},
      {"not json", 200, "<html>", 0, 60001, L"服务器返回内容无法解析，请检查您的网络"},
      {"empty body", 200, "", 0, 60001, L"服务器返回内容无法解析，请检查您的网络"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.GetAlbumList(kReplyMessage);
    auto record = Answer<AlbumListReply>(c.status, c.body, c.transportError);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->errNo, c.errNo);
    EXPECT_EQ(record->errmsg, c.errmsg);
    EXPECT_TRUE(record->albums.empty());
  }

  // A young command's end with a reset connection is answered, not dropped.
  manager.GetAlbumList(kReplyMessage);
  LastTask().Finish(2, 0, "", 997);
  auto reset = TakeRecord<AlbumListReply>(window, kReplyMessage, 10);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->errNo, kReportedConnectionAborted);

  manager.CreateAlbum(kReplyMessage, L"n", L"", 2, 0);
  auto created = Answer<AlbumActionReply>(200, R"({"errno":0,"data":{"xid":"40","name":"n"}})");
  EXPECT_EQ(created->xid, L"40");
  manager.CreateAlbum(kReplyMessage, L"n", L"", 2, 0);
  EXPECT_EQ(Answer<AlbumActionReply>(200, R"({"errno":0})")->errNo, kErrReplyUnreadable);  // no album id
  manager.EditAlbum(kReplyMessage, L"0", L"n", L"", 2, 0);
  auto edited = Answer<AlbumActionReply>(200, R"({"errno":0})");
  EXPECT_EQ(edited->xid, L"");
  manager.ReqQuitAblum(kReplyMessage, L"0");
  EXPECT_EQ(Answer<AlbumActionReply>(200, R"({"errno":0})")->xid, L"");
}

TEST_F(AlbumMgrTest, ThumbnailsAreStoredWholeOrNotAtAll) {
  const CString path = manager.GetThumbPath(L"abcdef", L"");
  EXPECT_EQ(std::filesystem::path(win::WideToUtf8(path.view())), Thumbs() / "256_256/ef/abcdef.Vexacache");
  for (const wchar_t* bad : {L"..", L".", L"a/b", L"a\\b", L""}) EXPECT_EQ(manager.GetThumbPath(bad, L""), L"") << bad;
  EXPECT_EQ(manager.GetThumbPath(L"abc", L"../x"), L"");

  struct Case {
    const char* name;
    int status;
    size_t length;
    bool stored;
  } cases[] = {{"99 bytes", 200, 99, false}, {"100 bytes", 200, 100, true}, {"404", 404, 500, false}, {"none", 0, 500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString target = manager.GetThumbPath(CString(win::Utf8ToWide(c.name).c_str()).Right(3) + L"h", L"250_250");
    std::filesystem::remove(win::WideToUtf8(target.view()));
    manager.GetThumb(kReplyMessage, L"9", L"1", L"250_250", 1, target);
    auto record = Answer<ThumbReply>(c.status, std::string(c.length, 'j'));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->errNo, 0);
    EXPECT_EQ(record->type, 1);
    EXPECT_EQ(std::wstring(record->xid), L"9");
    EXPECT_EQ(record->path[0] != 0, c.stored);
    EXPECT_EQ(std::filesystem::exists(win::WideToUtf8(target.view())), c.stored);
    EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(target.view()) + ".tmp"));
  }
  // A cover named by an xid that is no plain name writes nothing and says so.
  manager.GetCover(kReplyMessage, L"..", L"");
  auto cover = Answer<CoverReply>(200, std::string(500, 'c'));
  EXPECT_EQ(cover->errNo, kErrThumbCreate);
  EXPECT_EQ(cover->path, L"");
  manager.GetCover(kReplyMessage, L"77", L"");
  cover = Answer<CoverReply>(200, "");
  EXPECT_EQ(cover->errNo, 0);  // a cover of 0 bytes is a cover
  EXPECT_TRUE(std::filesystem::exists(Thumbs() / "256_256/77/77.Vexacache"));
}

TEST_F(AlbumMgrTest, CopiesReportEachPhoto) {
  manager.CopyPhotos(kReplyMessage, L"9", {L"a", L"b", L"c"}, L"3", 0);
  auto copy = Answer<PhotoCopyReply>(
      200, R"({"errno":0,"data":{"list":[{"errno":0,"node":{"nid":"1","fsize":"5"}},)"
           R"({"errno":80558,"errmsg":"there","node":{"nid":"2"}},{"errno":"3001","errmsg":"gone"}]}})");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->xid, L"9");  // the destination, from "dest_xid"
  ASSERT_EQ(copy->items.size(), 3u);
  EXPECT_TRUE(copy->items[0]->photo && copy->items[1]->photo);
  EXPECT_EQ(copy->items[1]->errNo, kErrCopyAlreadyThere);
  EXPECT_FALSE(copy->items[2]->photo);
  EXPECT_EQ(copy->items[2]->errmsg, L"gone");

  manager.RecycleAllPhotos(kReplyMessage, {L"a"}, L"4");
  auto recycle = Answer<RecycleReply>(200, R"({"errno":1,"errmsg":"no"})");
  ASSERT_EQ(recycle->groups.size(), 1u);
  EXPECT_EQ(recycle->groups[0].xid, L"4");
  EXPECT_TRUE(recycle->groups[0].nids.empty());
}

TEST_F(AlbumMgrTest, CancelledRequestsPostNothingAndFreeTheirTasks) {
  manager.CancelRequests({});
  const uint32_t first = manager.GetAlbumList(kReplyMessage);
  RecordingTask& task = LastTask();
  // The worker has counted the request in (with the import) before the cancel reaches it;
  // otherwise the wait below could see the count before the request was ever added.
  ASSERT_TRUE(win::testing::WaitFor([&] { return manager.InFlightCountForTest() == 2; }));
  manager.CancelRequests({first, 999});
  // The worker releases the task before it counts the command out.
  ASSERT_TRUE(win::testing::WaitFor([&] { return manager.InFlightCountForTest() == 1; }));  // the import
  EXPECT_EQ(task.released, 1);
  {
    std::lock_guard<std::mutex> hold(library.lock);
    ASSERT_EQ(library.stringOptions.size(), 1u);
    EXPECT_EQ(library.stringOptions[0], (std::pair<std::string, std::string>{"cancel_task", std::to_string(task.id) + " "}));
  }
  manager.CancelRequests({999});
  // An end of the cancelled task still queued reaches nobody (the library itself sends
  // nothing after the release); a later request's record still comes.
  manager.Post(kJsonCmdFinishedEvent, 0, task.id);
  manager.GetAlbumList(kReplyMessage);
  auto record = Answer<AlbumListReply>(200, R"({"errno":0})");
  ASSERT_TRUE(record);
  EXPECT_NE(record->sequence, static_cast<int>(first));
  MSG stray{};
  EXPECT_FALSE(PeekMessageW(&stray, window.hwnd, kReplyMessage, kReplyMessage, PM_REMOVE));
  std::lock_guard<std::mutex> hold(library.lock);
  EXPECT_EQ(library.stringOptions.size(), 1u);  // 999 was in flight nowhere
}

TEST_F(AlbumMgrTest, AfterStopTheImportGoesOutAgainFirst) {
  manager.GetAlbumList(kReplyMessage);
  manager.Stop();
  EXPECT_FALSE(manager.IsInitialised());
  const size_t before = library.TaskCount();
  manager.Start(window.hwnd, 1305);
  manager.GetAlbumList(kReplyMessage);
  ASSERT_EQ(library.TaskCount(), before + 2);
  EXPECT_NE(library.Task(static_cast<int>(before + 1)).startUrl.find("AllPhoto.dumpFileFromPanToAllPhoto"),
            std::string::npos);
}

TEST_F(AlbumMgrTest, RequestsOnTwoThreadsGetDistinctNumbers) {
  std::vector<uint32_t> a, b;
  std::thread other([&] {
    for (int i = 0; i < 50; ++i) a.push_back(manager.EditCover(kReplyMessage, L"1", L"2"));
  });
  for (int i = 0; i < 50; ++i) b.push_back(manager.EditCover(kReplyMessage, L"1", L"2"));
  other.join();
  std::set<uint32_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 100u);
  EXPECT_EQ(all.count(0), 0u);
}

TEST_F(AlbumMgrTest, ProtocolDumpsOnlyWhenTheFolderExists) {
  const auto folder = roots.Root("SUITE_DATA_HOME") / "Protocol";
  std::filesystem::create_directories(folder);
  manager.Stop();
  manager.Start(window.hwnd, 1305);
  manager.GetAlbumList(kReplyMessage);  // initialises again, now with dumps
  manager.DumpProtocol(99, "0123456789", 10);
  EXPECT_FALSE(std::filesystem::exists(folder / "unknown.txt"));
  manager.DumpProtocol(99, R"({"tk":"secret!"})", 16);
  EXPECT_EQ(ReadFile(folder / "unknown.txt"), R"({"tk":"******"})");
  EXPECT_EQ(std::filesystem::status(folder / "unknown.txt").permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
}

TEST(AlbumMgrWithoutLibrary, RequestsReturnZeroAndPostNothing) {
  SuiteRoots roots;
  CCloudCmdAlbumMgr manager;
  AlbumMgrSettings settings = TestSettings(roots, L"p.example");
  settings.httpLibraryPath = L"/nonexistent/VexaNetUL.so";
  manager.Configure(settings);
  EXPECT_EQ(manager.GetAlbumList(kReplyMessage), 0u);
  EXPECT_FALSE(manager.IsInitialised());
  EXPECT_EQ(manager.QueueSizeForTest(), 0u);
}

TEST_F(AlbumMgrTest, TheServicesOwnAlbumTakesItsCoverFromTheFixedPicture) {
  AlbumMgrSettings settings = TestSettings(roots, L"p.example");
  settings.specialCoverUrl = L"http://img.example/album4.jpg";
  manager.Configure(settings);
  manager.GetAlbumList(kReplyMessage);
  ASSERT_TRUE(Answer<AlbumListReply>(200, R"({"errno":0,"data":{"list":[{"xid":"12","type":4}]}})"));
  manager.GetCover(kReplyMessage, L"12", L"");
  EXPECT_EQ(LastTask().startUrl, "http://img.example/album4.jpg");
  EXPECT_EQ(LastTask().headers.count("Cookie"), 0u);  // no credentials to the image host
  auto cover = Answer<CoverReply>(200, std::string(300, 'c'));
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->errNo, 0);
  EXPECT_EQ(cover->xid, L"12");
  EXPECT_EQ(cover->path, manager.GetThumbPath(L"12", L""));
  EXPECT_TRUE(std::filesystem::exists(Thumbs() / "256_256/12/12.Vexacache"));
  // Any other album's cover is a photo API command.
  manager.GetCover(kReplyMessage, L"13", L"");
  EXPECT_NE(LastTask().startUrl.find("method=Xiangce.getCover"), std::string::npos);
}
