#include "request/speed_probe.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_library.h"
#include "win/time.h"

using namespace cloudreq;
using cloudreq::testing::FakeLibrary;

namespace {

struct SpeedCase {
  uint32_t bytes;
  uint32_t ms;
  int32_t speed;
  int32_t elapsed;
};

class ProbeSpeedTable : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(ProbeSpeedTable, FinishedProbeMeasuresBytesPerMillisecondWithShortRunsCountedAsOneSecond) {
  const SpeedCase& c = GetParam();
  win::ManualClock clock(5000);
  FakeLibrary library;
  SpeedProbePair pair;
  pair.Attach(&library);
  pair.Start(L"api.example", L"http://d/t.css", L"http://p/t.css");
  clock.Advance(c.ms);
  library.Task(0).Fire(1, c.bytes / 2);
  library.Task(0).Fire(2, c.bytes);
  const CDirectSpeedTest::Figures f = pair.A().Read();
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.bytes, static_cast<int32_t>(c.bytes));
  EXPECT_EQ(f.elapsed, c.elapsed);
  EXPECT_EQ(f.speed, c.speed);
  EXPECT_EQ(library.Task(0).released, 1);
  EXPECT_FALSE(pair.B().Read().done);
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeSpeedTable,
                         ::testing::Values(SpeedCase{300000, 400, 300, 1000}, SpeedCase{300000, 600, 500, 600},
                                           SpeedCase{50000, 300, 50, 1000}, SpeedCase{1000, 555, 1, 555},
                                           SpeedCase{0, 2000, 0, 2000}));

TEST(SpeedProbe, RequestCarriesHostHeadersAgentAndOptions) {
  FakeLibrary library;
  SpeedProbePair pair;
  pair.Attach(&library);
  pair.SetUserAgent("pc/1.0");
  pair.Start(L"api.example", L"http://d/t.css", L"http://p/t.css");
  ASSERT_EQ(library.tasks.size(), 2u);
  auto& a = library.Task(0);
  EXPECT_EQ(a.url, "http://d/t.css");
  EXPECT_EQ(library.Task(1).url, "http://p/t.css");
  EXPECT_EQ(a.mode, 0);
  EXPECT_EQ(a.headers["Host"], "api.example");
  EXPECT_EQ(a.headers["X-DRAVIK-HOST"], "api.example");
  EXPECT_EQ(a.headers["User-Agent"], "pc/1.0");
  EXPECT_EQ(a.options["timeout"], "300");
  EXPECT_EQ(a.options["retry"], "0");
  EXPECT_EQ(a.options["ungzip"], "0");
}

TEST(SpeedProbe, FailedRequestEndsDoneWithNothingAndReleasesItsTask) {
  win::ManualClock clock(100);
  FakeLibrary library;
  SpeedProbePair pair;
  pair.Attach(&library);
  pair.Start(L"h", L"u1", L"u2");
  clock.Advance(800);
  library.Task(1).Fire(1, 40000);
  library.Task(1).Fire(3, 40000);
  const auto f = pair.B().Read();
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.bytes, 0);
  EXPECT_EQ(f.speed, 0);
  EXPECT_EQ(library.Task(1).released, 1);
}

TEST(SpeedProbe, FinishAllClosesRunningProbeWithItsFiguresSoFarAndLaterEventsChangeNothing) {
  win::ManualClock clock(100);
  FakeLibrary library;
  SpeedProbePair pair;
  pair.Attach(&library);
  pair.Start(L"h", L"u1", L"u2");
  clock.Advance(500);
  library.Task(0).Fire(2, 300000);  // A finished early: keeps 300 bytes/ms
  clock.Advance(1500);
  library.Task(1).current.bodyLength = 400000;
  pair.FinishAll();
  const auto b = pair.B().Read();
  EXPECT_TRUE(b.done);
  EXPECT_EQ(b.bytes, 400000);
  EXPECT_EQ(b.speed, 200);
  EXPECT_EQ(pair.A().Read().speed, 300);
  clock.Advance(1000);
  library.Task(1).Fire(2, 900000);
  EXPECT_EQ(pair.B().Read().bytes, 400000);
  EXPECT_EQ(library.Task(1).released, 1);
}

TEST(SpeedProbe, ProbeWithoutTaskIsClosedEmptyAndUnloadReleasesRunningTasksOnce) {
  FakeLibrary library;
  library.giveTasks = false;
  SpeedProbePair pair;
  pair.Attach(&library);
  pair.Start(L"h", L"u1", L"u2");
  pair.FinishAll();
  EXPECT_TRUE(pair.A().Read().done);
  EXPECT_EQ(pair.A().Read().bytes, 0);

  FakeLibrary second;
  SpeedProbePair running;
  running.Attach(&second);
  running.Start(L"h", L"u1", L"u2");
  running.Unload();
  EXPECT_FALSE(running.Loaded());
  EXPECT_EQ(second.Task(0).released, 1);
  EXPECT_EQ(second.Task(1).released, 1);
  second.Task(0).Fire(2, 10);  // an event that raced the release is ignored
  EXPECT_EQ(second.Task(0).released, 1);
}

TEST(SpeedProbe, LoadLibraryOfAnUnsignedPathFailsAndAttachedLibraryCountsAsLoaded) {
  SpeedProbePair pair;
  EXPECT_FALSE(pair.LoadLibrary(L"/nonexistent/VexaNetUL.so"));
  FakeLibrary library;
  pair.Attach(&library);
  EXPECT_TRUE(pair.LoadLibrary(L"/nonexistent/VexaNetUL.so"));
  EXPECT_TRUE(library.tasks.empty());
}

TEST(SpeedProbe, EndEventAndFinishOnTwoThreadsReleaseTheTaskExactlyOnce) {
  for (int round = 0; round < 200; ++round) {
    FakeLibrary library;
    SpeedProbePair pair;
    pair.Attach(&library);
    pair.Start(L"h", L"u1", L"u2");
    std::thread events([&] { library.Task(0).Fire(2, 1000); });
    pair.FinishAll();
    events.join();
    EXPECT_TRUE(pair.A().Read().done);
    EXPECT_EQ(library.Task(0).released, 1);
  }
}

}  // namespace
