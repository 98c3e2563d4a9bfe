/*
 * Exercises the thumbnail manager's queue, cache and reference counts, mostly without its worker
 * thread. GetImage queues a job for a window, and RunOneJob carries it out on the test's own
 * thread, so the delivery can be checked right after it returns. GetThumbnail hands back the
 * picture within the call. The cache holds one reference to a picture and a list row adds its own
 * through AddRef; the picture goes with the last of them. Only the last test starts the real
 * worker and has to wait for it.
 */
#include "shell/thumbnail_manager.h"

#include "shell_fixture.h"

using shelltest::ShellTree;
using shelltest::ThumbnailReceiver;

namespace {

// GoogleTest builds a new fixture object per test, so no cache or queue carries over. The manager
// is constructed before SetUp runs and destroyed after TearDown has removed the tree.
class ThumbnailManagerTest : public ShellTree {
 protected:
  ThumbnailManager m;
};

TEST_F(ThumbnailManagerTest, SixteenPixelsAreRefusedAndAPendingPathIsQueuedOnce) {
  m.SetSource(L"/g/a.png", Picture("a.png", 120, 60));
  ThumbnailReceiver receiver;
  // Size 16 is turned down by both calls, and the refused request leaves no job behind.
  EXPECT_EQ(m.GetImage(L"/g/a.png", 16, receiver.hwnd(), true), nullptr);
  EXPECT_EQ(m.GetThumbnail(L"/g/a.png", 16), nullptr);
  EXPECT_EQ(m.QueuedCount(), 0u);
  EXPECT_EQ(m.GetImage(L"/g/a.png", 96, receiver.hwnd(), false), nullptr);
  // Paths compare without regard to case, so this is the request already pending and the count
  // stays at 1.
  EXPECT_EQ(m.GetImage(L"/G/A.png", 96, receiver.hwnd(), false), nullptr);
  EXPECT_EQ(m.QueuedCount(), 1u);
  EXPECT_EQ(m.GetImage(L"/g/missing.png", 96, receiver.hwnd(), false), nullptr);  // nothing to make it from
  EXPECT_EQ(m.QueuedCount(), 1u);
  m.RunOneJob();
  ASSERT_EQ(receiver.Seen().size(), 1u);
  // 120x60 at 96 scales to 96x48; less the 6-pixel margin 90x42, on a 96x48 canvas.
  EXPECT_EQ(receiver.Seen()[0].width, 96);
  EXPECT_EQ(receiver.Seen()[0].height, 48);
  Gdiplus::Image* cached = m.FindCached(L"/g/a.PNG", 96);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(m.GetRefCount(cached), 1);  // the cache's reference
}

// Follows one picture's count: 1 from the cache, 2 with a row, 1 after Purge, 0 after the row's
// release. Until it reaches 0 the picture can still be found by its path.
TEST_F(ThumbnailManagerTest, PicturesLiveWhileTheCacheOrARowHoldsThem) {
  m.SetSource(L"/g/a.png", Picture("a.png", 300, 300));
  Gdiplus::Image* picture = m.GetThumbnail(L"/g/a.png", 256);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(m.GetThumbnail(L"/g/a.png", 256), picture);
  EXPECT_EQ(m.AddRef(picture), 2);  // a row shows it
  m.Purge();                        // the cache lets go; the row keeps it
  EXPECT_EQ(m.GetRefCount(picture), 1);
  EXPECT_EQ(m.FindCached(L"/g/a.png", 256), picture);
  EXPECT_EQ(m.ReleaseImage(picture), 0);  // the row lets go: deleted
  EXPECT_EQ(m.FindCached(L"/g/a.png", 256), nullptr);

  // A picture the manager did not make is answered with -1, as is null; the bitmap remains the
  // test's own.
  Gdiplus::Bitmap stranger(2, 2);
  EXPECT_EQ(m.ReleaseImage(&stranger), -1);
  EXPECT_EQ(m.ReleaseImage(nullptr), -1);
  EXPECT_EQ(m.AddRef(nullptr), -1);

  Gdiplus::Image* second = m.GetThumbnail(L"/g/a.png", 48);
  m.AddRef(second);
  m.DropCachedImage(L"/g/a.png", 48);  // still shown: the entry stays
  EXPECT_EQ(m.FindCached(L"/g/a.png", 48), second);
  // The drop gave up the cache's reference, so this release is the last one and removes the entry.
  m.ReleaseImage(second);
  EXPECT_EQ(m.FindCached(L"/g/a.png", 48), nullptr);
}

TEST_F(ThumbnailManagerTest, ThirtyTwoPixelsAreDeliveredButNotCachedAndNotKept) {
  m.SetSource(L"/g/a.png", Picture("a.png", 64, 64));
  ThumbnailReceiver receiver;
  m.GetImage(L"/g/a.png", 32, receiver.hwnd(), false);
  m.RunOneJob();
  ASSERT_EQ(receiver.Seen().size(), 1u);
  EXPECT_EQ(receiver.Seen()[0].width, 32);  // margin 0 at 32
  EXPECT_EQ(m.FindCached(L"/g/a.png", 32), nullptr);
}

TEST_F(ThumbnailManagerTest, AReloadReplacesThePictureAndFreesTheOldOneWithItsLastRow) {
  m.SetSource(L"/g/a.png", Picture("a.png", 64, 64));
  Gdiplus::Image* first = m.GetThumbnail(L"/g/a.png", 96);
  m.AddRef(first);  // a row shows it
  EXPECT_EQ(m.SetSource(L"/g/a.png", Picture("b.png", 80, 80)), 1);
  // Naming the same source path again reports no change, although Picture has just rewritten the
  // file.
  EXPECT_EQ(m.SetSource(L"/g/a.png", Picture("b.png", 80, 80)), 0);
  ThumbnailReceiver receiver;
  // The old picture is returned at once so the row has something to show, while the reload waits
  // in the queue.
  EXPECT_EQ(m.GetImage(L"/g/a.png", 96, receiver.hwnd(), true), first);
  m.RunOneJob();
  Gdiplus::Image* second = m.FindCached(L"/g/a.png", 96);
  ASSERT_NE(second, nullptr);
  // The row still holds the first picture, so its address cannot have been reused and differing
  // pointers prove a new picture.
  EXPECT_NE(second, first);
  EXPECT_EQ(m.GetRefCount(first), 1);  // only the row's reference is left
  EXPECT_EQ(m.ReleaseImage(first), 0);
}

TEST_F(ThumbnailManagerTest, RenameCancelAndHoldWork) {
  m.SetSource(L"/g/a.png", Picture("a.png", 64, 64));
  Gdiplus::Image* p = m.GetThumbnail(L"/g/a.png", 48);
  // The cached picture moves to the new path as the same object; it is not made again.
  m.RenamePath(L"/G/A.PNG", L"/g/b.png");
  EXPECT_EQ(m.FindCached(L"/g/a.png", 48), nullptr);
  EXPECT_EQ(m.FindCached(L"/g/b.png", 48), p);

  ThumbnailReceiver receiver;
  m.SetSource(L"/g/x.png", Picture("x.png", 64, 64));
  m.SetSource(L"/g/y.png", Picture("y.png", 64, 64));
  m.GetImage(L"/g/x.png", 96, receiver.hwnd(), false);
  m.GetImage(L"/g/y.png", 96, receiver.hwnd(), false);
  m.CancelRequest(L"/g/x.png");
  EXPECT_EQ(m.QueuedCount(), 1u);
  // Cancelling took one of the two jobs; holding work empties the rest of the queue.
  m.HoldWork();
  EXPECT_EQ(m.QueuedCount(), 0u);
  m.ClearSources();
  EXPECT_FALSE(m.CanMakeThumbnail(L"/g/y.png"));
}

TEST_F(ThumbnailManagerTest, StartingAgainEndsTheOldWorkerAndTheNewOneDelivers) {
  ASSERT_TRUE(m.Start());
  ASSERT_TRUE(m.Start());
  m.SetSource(L"/g/a.png", Picture("a.png", 64, 64));
  ThumbnailReceiver receiver;
  m.GetImage(L"/g/a.png", 48, receiver.hwnd(), false);
  // Polls for at most 500 x 10 ms, about 5 seconds, and stops at the first delivery.
  for (int i = 0; i < 500 && receiver.Seen().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(receiver.Seen().size(), 1u);
  // Stopped while the receiver still exists, so the worker has no window to outlive.
  m.StopWorker();
}

}  // namespace
