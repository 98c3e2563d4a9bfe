// The download speed test's rules: which downloads start it, the ten-day spacing kept in
// "DownSpeedTestTime", and the replies that finish it.
#include <gtest/gtest.h>

#include <vector>

#include "sync/transfer/down_speed_test.h"

using namespace skysync;

namespace {

struct Recorder {
  int64_t stored = -1;
  int64_t lastTime = 0;
  int64_t now = 2000000000;
  int reads = 0;
  std::vector<std::wstring> sent;
  std::vector<std::wstring> reports;

  DownSpeedTestHooks Hooks() {
    DownSpeedTestHooks hooks;
    hooks.readLastTime = [this] {
      ++reads;
      return lastTime;
    };
    hooks.storeLastTime = [this](int64_t when) { stored = when; };
    hooks.now = [this] { return now; };
    hooks.send = [this](const std::wstring& host) {
      sent.push_back(host);
      return true;
    };
    hooks.report = [this](const std::wstring& h1, int32_t s1, const std::wstring& h2, int32_t s2) {
      reports.push_back(h1 + L"=" + std::to_wstring(s1) + L"," + h2 + L"=" + std::to_wstring(s2));
    };
    return hooks;
  }
};

TEST(DownSpeedTest, StartsOnceForALargeEnoughDownloadWithTwoAddressesAfterTenDays) {
  struct Case {
    const char* name;
    uint64_t size;
    std::wstring further;
    int64_t ageSeconds;  // now minus "DownSpeedTestTime"
    bool starts, closes;
  };
  const Case cases[] = {
      {"one byte short", 524287, L"b.test", 864000, false, false},
      {"exactly 512 KiB", 524288, L"b.test", 864000, true, false},
      {"over 4 GiB counts its whole size", (uint64_t{1} << 32) + 10, L"b.test", 864000, true, false},
      {"no second address", 1 << 20, L"a.test, ", 864000, false, false},
      {"second address after the first", 1 << 20, L"a.test,b.test", 864000, true, false},
      {"tested nine days ago", 1 << 20, L"b.test", 864000 - 1, false, true},
      {"tested in the future", 1 << 20, L"b.test", -5, false, true},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.lastTime = r.now - c.ageSeconds;
    CDownSpeedTest test(r.Hooks());
    test.MaybeStart(c.size, L"a.test", c.further);
    EXPECT_EQ(test.Started(), c.starts) << c.name;
    EXPECT_EQ(test.Closed(), c.closes) << c.name;
    if (c.starts) {
      EXPECT_EQ(r.sent, (std::vector<std::wstring>{L"a.test", L"b.test"})) << c.name;
      // A second block request changes nothing.
      test.MaybeStart(c.size, L"a.test", c.further);
      EXPECT_EQ(r.sent.size(), 2u) << c.name;
    } else {
      EXPECT_TRUE(r.sent.empty()) << c.name;
    }
  }
}

TEST(DownSpeedTest, ASkippedRunStaysClosedAndTheStoredTimeIsReadOnce) {
  Recorder r;
  r.lastTime = r.now - 10;
  CDownSpeedTest test(r.Hooks());
  test.MaybeStart(1 << 20, L"a.test", L"b.test");
  r.lastTime = 0;  // even if the setting changed meanwhile
  test.MaybeStart(1 << 20, L"a.test", L"b.test");
  EXPECT_TRUE(test.Closed());
  EXPECT_TRUE(r.sent.empty());
  EXPECT_EQ(r.reads, 1);
}

TEST(DownSpeedTest, BothRepliesReportAndStoreTheTimeAForeignHostChangesNothing) {
  Recorder r;
  CDownSpeedTest test(r.Hooks());
  test.MaybeStart(1 << 20, L"a.test", L"b.test");
  ASSERT_TRUE(test.Started());
  test.OnReply(L"c.test", 7);
  test.OnReply(L"A.test", 7);  // hosts compare case-sensitively
  test.OnReply(L"b.test", 300);
  EXPECT_FALSE(test.Closed());
  EXPECT_TRUE(r.reports.empty());
  EXPECT_EQ(r.stored, -1);
  test.OnReply(L"a.test", 120);
  EXPECT_TRUE(test.Closed());
  EXPECT_EQ(r.reports, (std::vector<std::wstring>{L"a.test=120,b.test=300"}));
  EXPECT_EQ(r.stored, r.now);
  // Late replies after the end are ignored.
  test.OnReply(L"a.test", 1);
  EXPECT_EQ(r.reports.size(), 1u);
}

TEST(DownSpeedTest, FirstOtherAddressSkipsBlanksAndTheFirstHost) {
  EXPECT_EQ(FirstOtherAddress(L"", L"a"), L"");
  EXPECT_EQ(FirstOtherAddress(L" , a ,b:81,c", L"a"), L"b:81");
  EXPECT_EQ(FirstOtherAddress(L"a", L"a"), L"");
}

}  // namespace
