#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/engine_queue.h"
#include "engine/progress.h"
#include "engine/sync_errors.h"
#include "win/time.h"

using namespace skyapi;

namespace {

TEST(ErrorTexts, MessageSlotAndPopupByKindAndCode) {
  struct Case {
    uint32_t kind, code;
    std::wstring text, root;
    std::wstring message;
    bool normal, popup;
  } cases[] = {
      {20, 12007, L"", L"", L"无法解析服务器域名", true, false},
      {20, 7, L"", L"", L"无法连接服务器(7)", true, false},
      {21, 503, L"", L"", L"服务不可用(503)", true, false},
      {21, 502, L"", L"", L"网络异常(502)，请检查网络", true, false},
      {10, 3005, L"", L"", L"错误3005: 同名文件已存在", false, true},
      {10, 3109, L"", L"", L"您的文件数量超出了限制，请手动删除部分文件", false, true},
      {10, 42, L"", L"", L"错误42: 服务器忙，请稍候重试", false, true},
      {14, 2027, L"", L"", L"登录失败(本IP注册用户超限)", false, false},
      {14, 60000, L"", L"", L"登录失败，请检查您的网络", false, false},
      {14, 5, L"", L"", L"登录失败(5)", false, false},
      {15, 0, L"server says", L"", L"server says", false, true},
      {16, 0, L"", L"", L"密码错误", false, false},
      {99, 7, L"", L"", L"错误99(7)", false, true},
      {99, 0, L"", L"", L"错误99", false, true},
      {30, 0, L"E:\\x\\y.doc", L"", L"E盘空间不足", false, true},
      {30, 0, L"", L"", L"目标位置磁盘空间不足", false, true},
      {30, 0, L"", L"D:\\Sync", L"D盘空间不足", false, true},
      {43, 0, L"", L"/home/u/Sync", L"目标位置不支持4G以上文件，请转换为NTFS分区", false, true},
      {40, 0, L"", L"", L"需要激活", false, false},
  };
  for (const Case& c : cases) {
    const ErrorText e = BuildErrorText(c.kind, c.code, c.text, c.root);
    EXPECT_EQ(e.message, c.message) << c.kind << "/" << c.code;
    EXPECT_EQ(e.normal, c.normal) << c.kind;
    EXPECT_EQ(e.popup, c.popup) << c.kind;
  }
}

TEST(ErrorTexts, SlotsEscapeAmpersandsCutLongTextsAndTellChanges) {
  EXPECT_EQ(EscapeAmpersands(L"a&b"), L"a&&&b");
  EXPECT_EQ(EscapeAmpersands(L"a&&b"), L"a&&&&&b");
  ErrorSlot slot;
  EXPECT_TRUE(SetErrorSlot(slot, 10, 3001, L"one", L"a&b"));
  EXPECT_EQ(slot.detail, L"a&&&b");
  EXPECT_FALSE(SetErrorSlot(slot, 10, 3001, L"another message", std::wstring(3000, L'x')));
  EXPECT_EQ(slot.text, L"another message");
  EXPECT_EQ(slot.detail.size(), 2047u);
  EXPECT_TRUE(SetErrorSlot(slot, 10, 3002, L"", L""));

  const std::wstring longPath(120, L'p');
  EXPECT_EQ(ShortenForPopup(longPath, longPath.size()), std::wstring(40, L'p') + L"..." + std::wstring(40, L'p'));
  // The decision follows the report's text even when the shown path is shorter.
  EXPECT_EQ(ShortenForPopup(L"rel/short.txt" + std::wstring(70, L'q'), 120).size(), 83u);
  EXPECT_EQ(ShortenForPopup(L"short", 5), L"short");
}

TEST(EngineQueue, OnlyEqualNeighboursCollapse) {
  EngineQueue queue;
  for (int i = 0; i < 5; ++i) queue.Post({WM_TIMER_MSG, 0, 0});
  EXPECT_EQ(queue.Size(), 1u);
  queue.Post({SYNCMSG_USER_REQUEST, 4, 0});
  queue.Post({WM_TIMER_MSG, 0, 0});
  queue.Post({SYNCMSG_USER_REQUEST, 4, 1});
  EXPECT_EQ(queue.Size(), 4u);
  EngineMessage m;
  ASSERT_TRUE(queue.Pop(m));
  EXPECT_EQ(m.id, WM_TIMER_MSG);
  while (queue.Pop(m)) {
  }
  EXPECT_EQ(queue.WaitForMessage(0), static_cast<DWORD>(WAIT_TIMEOUT));
  queue.Post({WM_TIMER_MSG, 0, 0});
  EXPECT_EQ(queue.WaitForMessage(0), static_cast<DWORD>(WAIT_OBJECT_0));
}

// Posted unless at the tail: the same messages right behind themselves are not queued again,
// behind anything else (or behind only a part of themselves) they are.
TEST(EngineQueue, MessagesPostedUnlessAtTheTailGoOnlyBehindOthers) {
  const EngineMessage report{SYNCMSG_USER_REQUEST, 1, 0};
  const EngineMessage step{WM_TIMER_MSG, 0, 0};
  const EngineMessage other{SYNCMSG_FINISH_COUNT, 0, 7};
  EngineQueue queue;
  queue.PostUnlessTail({report, step});
  queue.PostUnlessTail({report, step});
  queue.PostUnlessTail({report, step});
  EXPECT_EQ(queue.Size(), 2u);
  queue.Post(other);
  queue.PostUnlessTail({report, step});
  EXPECT_EQ(queue.Size(), 5u);
  queue.Post(report);  // the tail is now the pair's first message alone
  queue.PostUnlessTail({report, step});
  std::vector<EngineMessage> order;
  EngineMessage m;
  while (queue.Pop(m)) order.push_back(m);
  // The lone first message and the pair's first are equal neighbours: one of them stays.
  EXPECT_EQ(order, (std::vector<EngineMessage>{report, step, other, report, step, report, step}));
}

// Rounds of a post from another thread while the reader waits (up to `waitMs`): however the
// post falls against the start of the wait, the wait ends with it. With `pair` each round
// posts two messages at once, which the reader finds in their order.
void PostsEndTheWait(EngineQueue& queue, int rounds, DWORD waitMs, bool pair) {
  for (int round = 0; round < rounds; ++round) {
    std::atomic<bool> waiting{false};
    const EngineMessage first{SYNCMSG_USER_REQUEST, static_cast<uint32_t>(round), 0};
    const EngineMessage second{SYNCMSG_FINISH_COUNT, 0, static_cast<uintptr_t>(round)};
    std::thread poster([&] {
      while (!waiting.load()) std::this_thread::yield();
      if (pair) queue.Post({first, second});
      else queue.Post(first);
    });
    waiting = true;
    ASSERT_EQ(queue.WaitForMessage(waitMs), static_cast<DWORD>(WAIT_OBJECT_0)) << round;
    poster.join();
    EngineMessage m;
    ASSERT_TRUE(queue.Pop(m));
    EXPECT_EQ(m, first) << round;
    if (pair) {
      ASSERT_TRUE(queue.Pop(m));
      EXPECT_EQ(m, second) << round;
    }
    EXPECT_FALSE(queue.Pop(m));
  }
}

// The reader is woken by a post that comes while it waits, and by a Wake that came before
// its wait began; a post while it is busy only queues.
TEST(EngineQueue, APostOrAnEarlierWakeEndsTheReadersWait) {
  EngineQueue queue;
  queue.Wake();
  EXPECT_EQ(queue.WaitForMessage(10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(queue.WaitForMessage(0), static_cast<DWORD>(WAIT_TIMEOUT));  // the wake is used up

  PostsEndTheWait(queue, 200, 10000, false);
  PostsEndTheWait(queue, 200, 10000, true);
}

// Under a test clock the reader's wait runs by that clock: moving it past the wait's time ends
// the wait (a minute of real time would not pass here), and a post still ends it at once.
TEST(EngineQueue, UnderATestClockTheWaitEndsByThatClockOrByAPost) {
  win::ManualClock clock(1000);
  EngineQueue queue;
  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread reader([&] {
    result = queue.WaitForMessage(60000);
    done = true;
  });
  while (!done.load()) {
    clock.Advance(1000);
    std::this_thread::yield();
  }
  reader.join();
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));

  PostsEndTheWait(queue, 50, INFINITE, false);
  PostsEndTheWait(queue, 50, INFINITE, true);
}

// While the reader drives the HTTP library in its wait, what its own thread posts there (the
// library's callbacks) wakes nobody, a post from another thread makes the queue's descriptor
// readable, and a library that cannot be driven leaves the ordinary wait.
TEST(EngineQueue, WhileTheReaderDrivesTheLibraryOnlyAnotherThreadsPostWakesIt) {
  EngineQueue queue;
  auto readable = [](int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  };
  bool sawOwnPost = true;
  EXPECT_EQ(queue.WaitDriving(10000,
                              [&](int fd, int) {
                                queue.Post(EngineMessage{WM_TIMER_MSG, 0, 0});
                                sawOwnPost = readable(fd, 0);
                                return 1;
                              }),
            static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(sawOwnPost) << "the reader's own post wrote the descriptor";
  EXPECT_EQ(queue.Wakeups(), 0u);
  EngineMessage m;
  ASSERT_TRUE(queue.Pop(m));

  bool sawOtherPost = false;
  std::thread poster;
  EXPECT_EQ(queue.WaitDriving(10000,
                              [&](int fd, int ms) {
                                poster = std::thread([&] { queue.Post(EngineMessage{WM_TIMER_MSG, 0, 0}); });
                                sawOtherPost = readable(fd, ms);
                                return 1;
                              }),
            static_cast<DWORD>(WAIT_OBJECT_0));
  poster.join();
  EXPECT_TRUE(sawOtherPost);
  EXPECT_EQ(queue.Wakeups(), 1u);
  ASSERT_TRUE(queue.Pop(m));
  // The wake-up was taken with the wait: the next one does not end at once.
  int calls = 0;
  EXPECT_EQ(queue.WaitDriving(0,
                              [&](int fd, int) {
                                ++calls;
                                return readable(fd, 0) ? 1 : 0;
                              }),
            static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(calls, 1);

  // No library to drive: the wait is the queue's own, ended by a post.
  calls = 0;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Post(EngineMessage{WM_TIMER_MSG, 0, 0});
  });
  EXPECT_EQ(queue.WaitDriving(10000, [&](int, int) { return ++calls, -1; }), static_cast<DWORD>(WAIT_OBJECT_0));
  late.join();
  EXPECT_EQ(calls, 1);
}

// Under a test clock the library is driven in short slices until that clock has passed the
// wait's time.
TEST(EngineQueue, UnderATestClockTheDrivenWaitEndsByThatClock) {
  win::ManualClock clock(1000);
  EngineQueue queue;
  std::vector<int> slices;
  EXPECT_EQ(queue.WaitDriving(60000,
                              [&](int, int ms) {
                                slices.push_back(ms);
                                clock.Advance(25000);
                                return 0;
                              }),
            static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(slices, (std::vector<int>{10, 10, 10}));
}

TEST(SpeedWindow, KeepsFiveSamplesOfTheLastHour) {
  win::ManualClock clock(1000);
  SpeedWindow window;
  for (uint32_t v : {100u, 100u, 10u, 20u, 30u, 40u, 50u}) window.Add(v);
  EXPECT_EQ(window.Size(), 5u);
  EXPECT_EQ(window.Average(), 30u);
  clock.Advance(3600000);
  window.Add(7);
  EXPECT_EQ(window.Size(), 1u);
  EXPECT_EQ(window.Average(), 7u);
}

}  // namespace
