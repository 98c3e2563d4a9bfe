// Thumbnails: the scaling rule, local creation into the cache, reports and the size switch.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "engine/file_system.h"
#include "front/status_cache.h"
#include "front/thumbs.h"
#include "front/time_util.h"
#include "bmp_picture.h"
#include "front_support.h"
#include "tests/fake_http.h"
#include "win/time.h"

using namespace skyapi;
using enginetest::Bmp;
using skyapi::testing::TempTree;

namespace {

// Width and height from a JPEG's frame header.
std::pair<int, int> JpegSize(const std::string& j) {
  for (size_t i = 2; i + 9 < j.size(); ++i)
    if (static_cast<uint8_t>(j[i]) == 0xFF && (static_cast<uint8_t>(j[i + 1]) & 0xF0) == 0xC0 &&
        static_cast<uint8_t>(j[i + 1]) != 0xC4 && static_cast<uint8_t>(j[i + 1]) != 0xC8 &&
        static_cast<uint8_t>(j[i + 1]) != 0xCC)
      return {static_cast<uint8_t>(j[i + 7]) << 8 | static_cast<uint8_t>(j[i + 8]),
              static_cast<uint8_t>(j[i + 5]) << 8 | static_cast<uint8_t>(j[i + 6])};
  return {0, 0};
}

struct Host : IThumbHost {
  std::wstring root;
  std::map<std::wstring, FileItemRecord> records;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<std::wstring, std::wstring>> reports;

  std::wstring CloudPathOf(const std::wstring& local) override { return local.substr(root.size()); }
  std::wstring LocalPathOf(const std::wstring& relative) override { return root + relative; }
  bool CacheFileInfo(const std::wstring& path, FileItemRecord& out) override {
    auto it = records.find(path);
    if (it == records.end()) return false;
    out = it->second;
    return true;
  }
  std::wstring CheckCopyCache(const std::wstring&, uint32_t, uint64_t) override { return {}; }
  void Notify(uint32_t code, uint32_t size, const void* data) override {
    ASSERT_EQ(code, 401u);
    ASSERT_EQ(size, sizeof(ThumbReadyRecord));
    const auto* r = static_cast<const ThumbReadyRecord*>(data);
    std::lock_guard<std::mutex> hold(lock);
    reports.emplace_back(r->entries[0].localPath, r->entries[0].thumbPath);
    changed.notify_all();
  }
  IHttpLibrary* HttpLibrary() override { return nullptr; }
  bool SendOnTask(IHttpTask*, int, const std::wstring&, const std::wstring&) override { return false; }
  std::string UserAgent() override { return "UI/dev"; }
  std::string Token() override { return "tok"; }

  void Add(const std::wstring& local, uint32_t mtime, int64_t size) {
    FileItemRecord r;
    Zero(r);
    CopyText(r.localPath, local);
    r.modified = UnixToFileTime(static_cast<int32_t>(mtime));
    r.size = size;
    records[local] = r;
  }
  bool WaitReports(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(20), [&] { return reports.size() >= n; });
  }
};

}  // namespace

TEST(Thumbs, ScalingIntoTheBox) {
  struct Case {
    int w, h, box, outW, outH;
  } cases[] = {{116, 58, 58, 58, 29},  {100, 50, 58, 58, 28},  {50, 100, 58, 28, 58},    {40, 30, 58, 40, 30},
               {1000, 1, 58, 58, 1},   {1920, 1080, 58, 58, 32}, {1920, 1080, 128, 128, 72}, {0, 0, 58, 1, 1}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ScaleIntoBox(c.w, c.h, c.box, c.box, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.outW, c.outH)) << c.w << "x" << c.h << " in " << c.box;
  }
}

TEST(Thumbs, TypesAndKinds) {
  EXPECT_TRUE(IsImageTypePath(L"/a/B.JPG"));
  EXPECT_FALSE(IsImageTypePath(L"/a/b.gif"));
  EXPECT_TRUE(IsThumbTypePath(L"/a/b.gif"));
  EXPECT_TRUE(IsThumbTypePath(L"/a/c.3gpp"));
  EXPECT_FALSE(IsThumbTypePath(L"/a.jpg/noext"));
  EXPECT_EQ(ClassifyThumbPath(L"/s/.Vexacache/safebox/x.jpg"), static_cast<uint32_t>(kThumbSafeBox));
  EXPECT_EQ(ClassifyThumbPath(L"/s/.Vexacache/group/x.jpg"), static_cast<uint32_t>(kThumbCached));
  EXPECT_EQ(ClassifyThumbPath(L"/s/x.jpg"), static_cast<uint32_t>(kThumbNormal));
}

TEST(Thumbs, CreatesScaledJpegs) {
  TempTree tree;
  const std::wstring source = tree.Write("p.bmp", Bmp(100, 50));
  ASSERT_TRUE(CreateThumbnailJpeg(source, tree.Path("t.jpg"), 58, 58));
  EXPECT_EQ(JpegSize(tree.Read("t.jpg")), std::make_pair(58, 28));
  EXPECT_FALSE(CreateThumbnailJpeg(tree.Write("bad.jpg", "not a picture"), tree.Path("u.jpg"), 58, 58));

  // The same picture with an EXIF orientation of 6 is turned upright before scaling.
  ASSERT_TRUE(CreateThumbnailJpeg(source, tree.Path("plain.jpg"), 1000, 1000));
  std::string jpeg = tree.Read("plain.jpg");
  ASSERT_EQ(JpegSize(jpeg), std::make_pair(100, 50));
  const char tiff[] = "II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0";
  const std::string body = std::string("Exif\0\0", 6) + std::string(tiff, sizeof tiff - 1);
  const uint16_t length = static_cast<uint16_t>(body.size() + 2);
  const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
  jpeg.insert(2, app1);
  ASSERT_TRUE(CreateThumbnailJpeg(tree.Write("turned.jpg", jpeg), tree.Path("t6.jpg"), 58, 58));
  EXPECT_EQ(JpegSize(tree.Read("t6.jpg")), std::make_pair(28, 58));
}

TEST(Thumbs, PullMakesReportsAndReusesTheCache) {
  TempTree tree;
  Host host;
  host.root = tree.Path("sync");
  const std::wstring picture = tree.Write("sync/pics/a.bmp", Bmp(200, 100));
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(picture, info));
  host.Add(picture, static_cast<uint32_t>(info.lastWriteTime), static_cast<int64_t>(info.size));
  ThumbsMgr thumbs(host);
  thumbs.SetThumbDir(tree.Path("data/u/thumbs2/"));
  thumbs.Start();
  thumbs.SetSize(L"58_58");
  thumbs.PullThumbs((picture + L"\n" + tree.Path("sync/unknown.bmp")).c_str());
  ASSERT_TRUE(host.WaitReports(1));
  const std::wstring thumb = host.reports[0].second;
  EXPECT_EQ(host.reports[0].first, picture);
  EXPECT_EQ(thumb, thumbs.GetCachePath(picture, L"58_58"));
  EXPECT_NE(thumb.find(L"/thumbs2/58_58/"), std::wstring::npos);
  EXPECT_EQ(JpegSize(tree.Read(win::WideToUtf8(thumb.substr(tree.Path().size() + 1)))), std::make_pair(58, 28));
  EXPECT_EQ(thumbs.FindValidThumb(picture, static_cast<uint32_t>(info.lastWriteTime), L"58_58"), thumb);
  EXPECT_EQ(thumbs.FindValidThumb(picture, static_cast<uint32_t>(info.lastWriteTime) + 5, L"58_58"), L"");  // stale: deleted

  // A file of no size is reported at once, without a thumbnail.
  ThumbRequestRecord record{};
  CopyText(record.localPath, host.root + L"/.Vexacache/group/empty.jpg");
  CopyText(record.source, std::wstring(L"http://127.0.0.1:9/t"));
  thumbs.RequestThumbs(&record, 1);
  ASSERT_TRUE(host.WaitReports(2));
  EXPECT_EQ(host.reports[1].second, L"");
  thumbs.Stop();
}

TEST(Thumbs, SizeSwitchAndCancellation) {
  TempTree tree;
  Host host;
  host.root = tree.Path("sync");
  ThumbsMgr thumbs(host);
  EXPECT_FALSE(thumbs.Enabled());
  thumbs.SetSize(L"x_");
  EXPECT_TRUE(thumbs.Enabled());
  EXPECT_EQ(thumbs.SizeText(), L"58_58");
  for (const wchar_t* bad : {L"_58", L"0_58", L"58"}) {
    thumbs.SetSize(bad);
    EXPECT_EQ(thumbs.SizeText(), L"58_58") << bad;
  }
  const std::wstring picture = tree.Write("sync/a.bmp", Bmp(10, 10));
  host.Add(picture, 1600000000, 1000);
  thumbs.PullThumbs(picture.c_str());
  EXPECT_EQ(thumbs.QueueLength(), 1u);
  thumbs.SetSize(L"128_128");  // queued work of the old size is dropped
  EXPECT_EQ(thumbs.SizeText(), L"128_128");
  EXPECT_EQ(thumbs.QueueLength(), 0u);
  thumbs.PullThumbs(nullptr);
  thumbs.PullThumbs(nullptr);
  EXPECT_EQ(thumbs.QueueLength(), 1u);  // the newer pull replaces the older one
  thumbs.SetSize(L"");
  EXPECT_FALSE(thumbs.Enabled());
}

namespace {

struct NetHost : Host {
  skyapi::testing::FakeLibrary library;
  IHttpLibrary* HttpLibrary() override { return &library; }
};

// A finished download of the thumbnail with the given reply.
void Finish(skyapi::testing::FakeTask* task, const std::string& contentType, const std::string& body) {
  if (!contentType.empty()) task->replyHeaders["Content-Type"] = contentType;
  HttpTaskResult result{};
  result.state = 2;
  result.httpStatus = 200;
  result.body = body.c_str();
  result.bodyLength = static_cast<uint32_t>(body.size());
  task->callback->OnHttpTaskEvent(task, &result);
}

// A manager whose downloads go to a recording library, under a test clock, and the
// request records of the files asked for.
struct NetThumbs {
  NetThumbs() {
    host.root = tree.Path("sync");
    thumbs.SetThumbDir(tree.Path("data/u/thumbs2/"));
    thumbs.SetSize(L"58_58");
  }
  // Asks for the thumbnails of these cloud names (each downloaded from its own address).
  void Request(const std::vector<std::wstring>& names) {
    records.assign(names.size(), ThumbRequestRecord{});
    for (size_t i = 0; i < names.size(); ++i) {
      CopyText(records[i].localPath, host.root + names[i]);
      CopyText(records[i].source, std::wstring(L"http://127.0.0.1:9/thumb/") + std::to_wstring(i));
      records[i].size = 100;
      records[i].lastWrite = UnixToFileTime(1600000000);
    }
    thumbs.RequestThumbs(records.data(), static_cast<int>(records.size()));
  }

  win::ManualClock clock{5000};
  TempTree tree;
  NetHost host;
  ThumbsMgr thumbs{host};
  std::vector<ThumbRequestRecord> records;
};

}  // namespace

TEST(Thumbs, DownloadsAreStoredOrReportedAsMissing) {
  NetThumbs t;
  win::ManualClock& clock = t.clock;
  NetHost& host = t.host;
  ThumbsMgr& thumbs = t.thumbs;
  TempTree& tree = t.tree;
  const std::vector<std::wstring> names = {L"/.Vexacache/group/a.jpg", L"/.Vexacache/group/b.mp4"};
  t.Request(names);
  thumbs.RequestThumbs(t.records.data(), 2);  // the same items are not queued twice
  EXPECT_EQ(thumbs.QueueLength(), 2u);
  thumbs.Step();
  EXPECT_TRUE(host.library.tasks.empty());  // too new to start
  clock.Advance(11);
  thumbs.Step();
  ASSERT_EQ(host.library.tasks.size(), 2u);
  auto* first = host.library.tasks[0].get();
  EXPECT_EQ(first->Header("Cookie"), "token=tok;");
  EXPECT_EQ(first->intOptions["retry"], 10);

  Finish(first, "image/jpeg", "JPEGDATA");
  ASSERT_EQ(host.reports.size(), 1u);
  const std::wstring stored = thumbs.GetCachePath(host.root + names[0], L"");
  EXPECT_EQ(host.reports[0].second, stored);
  EXPECT_EQ(tree.Read(win::WideToUtf8(stored.substr(tree.Path().size() + 1))), "JPEGDATA");
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(stored, info));
  EXPECT_EQ(info.lastWriteTime, 1600000000);

  Finish(host.library.tasks[1].get(), "text/html", "<html/>");
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_EQ(host.reports[1].second, L"");  // not a picture: the file has no thumbnail
  EXPECT_EQ(thumbs.QueueLength(), 0u);
  thumbs.Step();
  EXPECT_TRUE(first->released);
}

TEST(Thumbs, TasksGoBackOutsideTheLockAndAllOfThemBeforeTheLibraryGoes) {
  NetThumbs t;
  win::ManualClock& clock = t.clock;
  NetHost& host = t.host;
  ThumbsMgr& thumbs = t.thumbs;
  t.Request({L"/.Vexacache/group/p0.jpg", L"/.Vexacache/group/p1.jpg", L"/.Vexacache/group/p2.jpg"});
  clock.Advance(11);
  thumbs.Step();
  ASSERT_EQ(host.library.tasks.size(), 3u);
  auto* first = host.library.tasks[0].get();
  auto* second = host.library.tasks[1].get();
  auto* third = host.library.tasks[2].get();
  Finish(first, "image/jpeg", "JPEG1");

  // The library's release waits for a callback still running on its own thread, and that
  // callback takes the manager's lock: a release made under the lock never returned.
  std::thread callback;
  bool callbackDone = false;
  first->onRelease = [&](skyapi::testing::FakeTask*) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> ended = finished->get_future();
    callback = std::thread([second, finished] {
      Finish(second, "image/jpeg", "JPEG2");
      finished->set_value();
    });
    callbackDone = ended.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  };
  thumbs.Step();
  callback.join();
  EXPECT_TRUE(first->released);
  EXPECT_TRUE(callbackDone);

  // Before the library goes every task comes back: the finished one and the one in flight,
  // which a later step starts again.
  thumbs.ReleaseTasks();
  EXPECT_TRUE(second->released);
  EXPECT_TRUE(third->released);
  EXPECT_EQ(thumbs.QueueLength(), 1u);
  clock.Advance(11);
  thumbs.Step();
  EXPECT_EQ(host.library.tasks.size(), 4u);
}
