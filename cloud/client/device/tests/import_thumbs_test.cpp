// The import thumbnails: sizes and turning, the cache shared with the dialog, unreadable,
// empty and oversized pictures, and the queue replaced by a new request list.
#include "device/import_thumbs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "fake_device.h"
#include "import_test_support.h"

using namespace skydesk;
using import_test::W;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A plain JPEG of w x h, with an Exif orientation tag when `orientation` is not 0.
fs::path WritePicture(const fs::path& path, int w, int h, int orientation = 0) {
  fs::create_directories(path.parent_path());
  Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 40, 90, 160));
  // The top left corner is marked red, large enough to outlive the reduction.
  Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
  Gdiplus::Graphics(&bitmap).FillRectangle(&red, 0, 0, std::min(w, h) / 5, std::min(w, h) / 5);
  CLSID jpeg{};
  EXPECT_GE(GetEncoderClsid(L"image/jpeg", &jpeg), 0);
  EXPECT_EQ(bitmap.Save(W(path).GetString(), &jpeg), Gdiplus::Ok);
  if (orientation == 0) return path;
  device_test::AddExifOrientation(path, orientation);
  return path;
}

class Listener : public IThumbCallback {
 public:
  HRESULT OnThumbReady(const ImportThumbItem& item) override {
    std::lock_guard<std::mutex> hold(lock);
    results.push_back(item);
    changed.notify_all();
    return S_OK;
  }
  // Waits (bounded, as a guard against a hang) for n results.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(30), [&] { return results.size() >= n; });
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<ImportThumbItem> results;
};

ImportThumbItem Ask(const fs::path& path, int kind = ImportThumbItem::kGrid) {
  ImportThumbItem item;
  item.path = W(path);
  item.kind = kind;
  return item;
}

class ThumbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = roots_.Root("SUITE_DATA_HOME") / "card";
    // The drawing layer's application is made on this thread, before the generator's.
    delete Gdiplus::Bitmap::FromFile(L"/nonexistent.png");
  }
  void TearDown() override {
    generator_.SetListener(nullptr);
    generator_.Stop();
  }
  SuiteRoots roots_;
  fs::path dir_;
  CGenerateThumb generator_;
  Listener listener_;
};

TEST(ThumbSizeTest, TheShorterSideBecomesAHundredAndSmallPicturesKeepTheirSize) {
  struct Case {
    int w, h, tw, th;
    bool scaled;
  } cases[] = {
      {4000, 3000, 133, 100, true}, {3000, 4000, 100, 133, true}, {120, 90, 120, 90, false},
      {100, 5000, 100, 5000, false}, {101, 101, 100, 100, true},  {0, 300, 0, 0, false},
  };
  for (const Case& c : cases) {
    const ThumbSize s = ThumbSizeFor(c.w, c.h);
    EXPECT_EQ(s.width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.th) << c.w << "x" << c.h;
    EXPECT_EQ(s.scaled, c.scaled) << c.w << "x" << c.h;
  }
}

TEST_F(ThumbTest, PicturesAreTurnedUprightBeforeTheyAreReduced) {
  struct Case {
    int w, h, orientation, tw, th;
  } cases[] = {{4000, 3000, 1, 133, 100}, {300, 400, 1, 100, 133}, {300, 400, 6, 133, 100},
               {300, 400, 8, 133, 100}, {300, 400, 3, 100, 133}};
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = WritePicture(dir_ / ("p" + std::to_string(n++) + ".jpg"), c.w, c.h, c.orientation);
    const ThumbImage thumb = CGenerateThumb::MakeThumb(W(file));
    ASSERT_TRUE(thumb) << file;
    EXPECT_EQ(thumb->GetWidth(), static_cast<UINT>(c.tw)) << file;
    EXPECT_EQ(thumb->GetHeight(), static_cast<UINT>(c.th)) << file;
  }
  // Where the marked corner went: 6 is a quarter turn clockwise (top right), 8 counter-
  // clockwise (bottom left), 3 a half turn (bottom right).
  auto red = [](const ThumbImage& t, int x, int y) {
    Gdiplus::Color c;
    return t->GetPixel(x, y, &c) == Gdiplus::Ok && c.GetR() > 200 && c.GetB() < 80;
  };
  const ThumbImage six = CGenerateThumb::MakeThumb(W(dir_ / "p2.jpg"));
  const ThumbImage eight = CGenerateThumb::MakeThumb(W(dir_ / "p3.jpg"));
  const ThumbImage three = CGenerateThumb::MakeThumb(W(dir_ / "p4.jpg"));
  EXPECT_TRUE(red(six, 128, 4));
  EXPECT_FALSE(red(six, 4, 4));
  EXPECT_TRUE(red(eight, 4, 96));
  EXPECT_FALSE(red(eight, 4, 4));
  EXPECT_TRUE(red(three, 96, 128));
  EXPECT_FALSE(red(three, 4, 4));
  // A small picture comes as it is, turned: 120 x 90 with orientation 6 is 90 x 120.
  const ThumbImage small = CGenerateThumb::MakeThumb(W(WritePicture(dir_ / "small.jpg", 120, 90, 6)));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetWidth(), 90u);
  EXPECT_EQ(small->GetHeight(), 120u);
}

TEST_F(ThumbTest, DamagedEmptyMissingAndOversizedPicturesGiveNoImage) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "empty.jpg", std::ios::binary);
  std::ofstream(dir_ / "damaged.jpg", std::ios::binary) << std::string(300 * 1024, '\x5a');
  // A real picture cut in the middle of its data.
  const std::string whole = ReadBytes(WritePicture(dir_ / "whole.jpg", 640, 480));
  std::ofstream(dir_ / "cut.jpg", std::ios::binary) << whole.substr(0, 40);
  // A PNG whose header claims 60000 x 60000 pixels (14 GB of pixels) with no data behind it.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0x5C, 0x6D, 0x1E, 0x5E};
  std::ofstream(dir_ / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  for (const char* name : {"empty.jpg", "damaged.jpg", "cut.jpg", "huge.png", "missing.jpg", ""})
    EXPECT_FALSE(CGenerateThumb::MakeThumb(W(dir_ / name))) << name;
}

TEST_F(ThumbTest, EveryRequestIsAnsweredAndAPathAskedAgainTakesTheCachedImage) {
  const fs::path a = WritePicture(dir_ / "a.jpg", 800, 600);
  const fs::path bad = dir_ / "bad.jpg";
  std::ofstream(bad, std::ios::binary) << "not a picture";
  generator_.SetListener(&listener_);
  ASSERT_TRUE(generator_.Start());
  generator_.SetRequests({Ask(a), Ask(bad, ImportThumbItem::kRoll)});
  ASSERT_TRUE(listener_.WaitFor(2));
  generator_.SetRequests({Ask(a, ImportThumbItem::kRoll)});
  ASSERT_TRUE(listener_.WaitFor(3));
  std::lock_guard<std::mutex> hold(listener_.lock);
  EXPECT_EQ(listener_.results[0].path, W(a));
  ASSERT_TRUE(listener_.results[0].image);
  EXPECT_EQ(listener_.results[0].image->GetWidth(), 133u);
  EXPECT_EQ(listener_.results[1].kind, ImportThumbItem::kRoll);
  EXPECT_FALSE(listener_.results[1].image);  // still answered, for a placeholder
  EXPECT_EQ(listener_.results[2].kind, ImportThumbItem::kRoll);
  EXPECT_EQ(listener_.results[2].image, listener_.results[0].image);  // the same image, not a second decode
  EXPECT_EQ(generator_.CachedCount(), 1u);
}

TEST_F(ThumbTest, ClearingTheQueueLeavesTheDialogsImagesAlive) {
  const fs::path a = WritePicture(dir_ / "a.jpg", 800, 600);
  generator_.SetListener(&listener_);
  ASSERT_TRUE(generator_.Start());
  generator_.SetRequests({Ask(a)});
  ASSERT_TRUE(listener_.WaitFor(1));
  ThumbImage shown;
  {
    std::lock_guard<std::mutex> hold(listener_.lock);
    shown = listener_.results[0].image;
    listener_.results.clear();
  }
  ASSERT_TRUE(shown);
  generator_.ClearQueue();
  EXPECT_EQ(generator_.CachedCount(), 0u);
  // The dialog's image is still whole (under ASan a freed one would be caught here).
  EXPECT_EQ(shown->GetWidth(), 133u);
  Gdiplus::Color corner;
  EXPECT_EQ(shown->GetPixel(60, 50, &corner), Gdiplus::Ok);
  // The next import decodes afresh: a new image.
  generator_.SetRequests({Ask(a)});
  ASSERT_TRUE(listener_.WaitFor(1));
  std::lock_guard<std::mutex> hold(listener_.lock);
  ASSERT_TRUE(listener_.results[0].image);
  EXPECT_NE(listener_.results[0].image, shown);
}

// Holds the worker inside its first listener call until released.
class BlockingListener : public Listener {
 public:
  HRESULT OnThumbReady(const ImportThumbItem& item) override {
    std::unique_lock<std::mutex> hold(gate);
    entered = true;
    opened.notify_all();
    opened.wait_for(hold, std::chrono::seconds(30), [&] { return released; });
    return Listener::OnThumbReady(item);
  }
  std::mutex gate;
  std::condition_variable opened;
  bool entered = false, released = false;
};

TEST_F(ThumbTest, ANewRequestListReplacesTheWaitingOnesAndAnEmptyOneStopsAllWork) {
  std::vector<ImportThumbItem> many;
  for (int i = 0; i < 5; ++i) many.push_back(Ask(WritePicture(dir_ / ("m" + std::to_string(i) + ".jpg"), 300, 200)));
  BlockingListener blocking;
  generator_.SetListener(&blocking);
  ASSERT_TRUE(generator_.Start());
  generator_.SetRequests(many);
  {
    std::unique_lock<std::mutex> hold(blocking.gate);
    ASSERT_TRUE(blocking.opened.wait_for(hold, std::chrono::seconds(30), [&] { return blocking.entered; }));
  }
  // The worker is in its first call: four wait; a new list of one replaces them.
  EXPECT_EQ(generator_.QueuedCount(), 4u);
  generator_.SetRequests({many[4]});
  EXPECT_EQ(generator_.QueuedCount(), 1u);
  generator_.SetRequests({});
  EXPECT_EQ(generator_.QueuedCount(), 0u);
  generator_.SetRequests({many[3]});
  {
    std::lock_guard<std::mutex> hold(blocking.gate);
    blocking.released = true;
    blocking.opened.notify_all();
  }
  ASSERT_TRUE(blocking.WaitFor(2));
  std::lock_guard<std::mutex> hold(blocking.lock);
  ASSERT_EQ(blocking.results.size(), 2u);
  EXPECT_EQ(blocking.results[0].path, many[0].path);
  EXPECT_EQ(blocking.results[1].path, many[3].path);
}

TEST_F(ThumbTest, RequestsGivenBeforeTheThreadRunsAreNotLostAndAStopEmptiesTheCache) {
  const fs::path a = WritePicture(dir_ / "a.jpg", 800, 600);
  generator_.SetListener(&listener_);
  generator_.SetRequests({Ask(a)});
  ASSERT_TRUE(generator_.Start());
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ(generator_.CachedCount(), 1u);
  EXPECT_EQ(generator_.Stop(), 0);
  EXPECT_EQ(generator_.CachedCount(), 0u);
}

// A stop that comes before the worker has started (a session begun and ended at once) is
// not undone by the worker's reset of its work event: the worker ends and Stop returns.
TEST_F(ThumbTest, AStopRightAfterStartEndsTheWorker) {
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(generator_.Start()) << round;
    auto stopped = std::async(std::launch::async, [this] { return generator_.Stop(); });
    if (stopped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the worker waits for work after its stop, round " << round;
      std::_Exit(1);  // the worker never ends: nothing can be cleaned up
    }
    EXPECT_EQ(stopped.get(), 0) << round;
  }
}

// The import's worker clears the queue as it starts, on its own thread, and may do so just
// as the session's end stops the generator: the clearing does not undo the stop's wake-up.
TEST_F(ThumbTest, AQueueClearedWhileTheStopComesDoesNotKeepTheWorkerWaiting) {
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(generator_.Start()) << round;
    std::atomic<bool> done{false};
    auto stopped = std::async(std::launch::async, [this, &done] {
      const int result = generator_.Stop();
      done = true;
      return result;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit) generator_.ClearQueue();
    if (!done) {
      ADD_FAILURE() << "the worker waits for work after its stop, round " << round;
      std::_Exit(1);  // the worker never ends: nothing can be cleaned up
    }
    EXPECT_EQ(stopped.get(), 0) << round;
  }
}

}  // namespace
