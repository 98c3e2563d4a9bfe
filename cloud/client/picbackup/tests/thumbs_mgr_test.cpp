// The thumbnail maker: names by content, sizes, unreadable pictures and cancels.
#include "picbackup/thumbs_mgr.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "foundation/hash.h"
#include "picbackup/picture_info.h"
#include "picture_fixtures.h"
#include "temp_folder.h"

using namespace picbackup;
using namespace picbackup_test;

namespace {

// Collects what the maker reports until a number of results came.
struct Collector {
  std::mutex lock;
  std::condition_variable arrived;
  ThumbResults results;
  CThumbsMgr::Sink Sink() {
    return [this](std::unique_ptr<ThumbResults> batch) {
      std::lock_guard<std::mutex> hold(lock);
      results.insert(results.end(), batch->begin(), batch->end());
      arrived.notify_all();
    };
  }
  ThumbResults WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    arrived.wait_for(hold, std::chrono::seconds(20), [&] { return results.size() >= count; });
    return results;
  }
};

std::pair<int, int> SizeOf(const std::wstring& path) {
  int w = 0, h = 0;
  imfasereadsize(win::WideToUtf8(path).c_str(), &w, &h, nullptr);
  return {w, h};
}

}  // namespace

TEST(ThumbsMgr, ContentHashIsTheHashOfTheBlockHashes) {
  TempFolder dir;
  const std::string bytes(524288 + 1000, 'q');
  WriteFile(dir.Path("two-blocks.jpg"), bytes);
  WriteFile(dir.Path("copy.jpg"), bytes);
  WriteFile(dir.Path("empty.jpg"), "");
  const std::string blocks = win::WideToUtf8(Md5Text(bytes.data(), 524288, 1).str() +
                                             Md5Text(bytes.data() + 524288, 1000, 1).str());
  EXPECT_EQ(CThumbsMgr::ContentHash(Wide(dir.Path("two-blocks.jpg"))), Md5Text(blocks.data(), blocks.size(), 1).str());
  EXPECT_EQ(CThumbsMgr::ContentHash(Wide(dir.Path("copy.jpg"))),
            CThumbsMgr::ContentHash(Wide(dir.Path("two-blocks.jpg"))));
  EXPECT_EQ(CThumbsMgr::ContentHash(Wide(dir.Path("empty.jpg"))), L"da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(CThumbsMgr::ContentHash(Wide(dir.Path("missing.jpg"))), L"");
}

TEST(ThumbsMgr, ThumbnailsFitIn512AndAreNamedByContent) {
  MakeGuiOnThisThread();
  TempFolder dir;
  WriteJpeg(dir.Path("wide.jpg"), Jpeg(600, 300));
  WriteJpeg(dir.Path("tiny.jpg"), Jpeg(100, 100));
  WriteFile(dir.Path("empty.jpg"), "");
  Collector collector;
  CThumbsMgr maker;
  maker.Configure(Wide(dir.Path("thumbs_backup")), collector.Sink());
  maker.Start();
  maker.RequestThumb(L"k1", Wide(dir.Path("wide.jpg")));
  maker.RequestThumb(L"k2", Wide(dir.Path("tiny.jpg")));
  maker.RequestThumb(L"k3", Wide(dir.Path("empty.jpg")));
  maker.RequestThumb(L"k4", Wide(dir.Path("gone.jpg")));
  const ThumbResults results = collector.WaitFor(4);
  maker.Stop();
  ASSERT_EQ(results.size(), 4u);
  const std::wstring hash = CThumbsMgr::ContentHash(Wide(dir.Path("wide.jpg")));
  EXPECT_EQ(results[0].thumbPath, Wide(dir.Path("thumbs_backup")) + L"/512_512/" + hash.substr(38) + L"/" + hash +
                                      L".Vexacache.jpg");
  EXPECT_EQ(SizeOf(results[0].thumbPath), std::make_pair(512, 256));
  EXPECT_EQ(SizeOf(results[1].thumbPath), std::make_pair(100, 100));
  EXPECT_EQ(results[2].thumbPath, L"");  // not a picture
  EXPECT_EQ(results[3].thumbPath, L"");  // not there
  EXPECT_EQ(results[3].key, L"k4");
}

TEST(ThumbsMgr, ACancelDropsExactlyTheRequestsWaitingWhenItWasIssued) {
  MakeGuiOnThisThread();
  TempFolder dir;
  WriteJpeg(dir.Path("a.jpg"), Jpeg(60, 60));
  const std::wstring picture = Wide(dir.Path("a.jpg"));
  struct Case {
    int before, after;
  } cases[] = {{3, 1}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Collector collector;
    CThumbsMgr maker;
    maker.Configure(Wide(dir.Path("thumbs")), collector.Sink());
    for (int i = 0; i < c.before; ++i) maker.RequestThumb(L"old" + std::to_wstring(i), picture);
    maker.CancelThumbs();
    for (int i = 0; i < c.after; ++i) maker.RequestThumb(L"new" + std::to_wstring(i), picture);
    maker.Start();
    const ThumbResults results = collector.WaitFor(static_cast<size_t>(c.after));
    while (maker.WaitingForTest() > 0) std::this_thread::yield();
    maker.Stop();
    ASSERT_EQ(results.size(), static_cast<size_t>(c.after));
    for (const ThumbResult& result : results) EXPECT_EQ(result.key.substr(0, 3), L"new");
  }
}

// Pictures of one content share one thumbnail, written once: a view may be reading it when
// the second picture's is asked for. Nothing half made is left beside it.
TEST(ThumbsMgr, PicturesOfOneContentShareOneThumbnailWrittenOnce) {
  namespace fs = std::filesystem;
  MakeGuiOnThisThread();
  TempFolder dir;
  WriteJpeg(dir.Path("a.jpg"), Jpeg(600, 300));
  fs::copy_file(dir.Path("a.jpg"), dir.Path("copy.jpg"));
  Collector collector;
  CThumbsMgr maker;
  maker.Configure(Wide(dir.Path("thumbs")), collector.Sink());
  maker.Start();
  maker.RequestThumb(L"a", Wide(dir.Path("a.jpg")));
  const ThumbResults first = collector.WaitFor(1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_FALSE(first[0].thumbPath.empty());
  const fs::path thumb(win::WideToUtf8(first[0].thumbPath));
  const auto made = fs::last_write_time(thumb) - std::chrono::hours(1);
  fs::last_write_time(thumb, made);

  maker.RequestThumb(L"copy", Wide(dir.Path("copy.jpg")));
  const ThumbResults results = collector.WaitFor(2);
  maker.Stop();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].key, L"copy");
  EXPECT_EQ(results[1].thumbPath, first[0].thumbPath);
  EXPECT_EQ(fs::last_write_time(thumb), made) << "written again";
  EXPECT_EQ(SizeOf(results[1].thumbPath), std::make_pair(512, 256));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(thumb.parent_path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{thumb.filename().string()});
}
