/*
 * Checks the rate meter on a clock that moves only when told, so each expected rate can be worked
 * out by hand. The table reads the rate once after a single block; the other cases build up a
 * history and then clear it by Reset or by a new window.
 */
#include "engine/rate_meter.h"

#include <gtest/gtest.h>

#include "win/time.h"

using namespace engine;

namespace {

struct RateCase {
  const char* name;
  uint32_t readAfterMs;
  uint32_t expected;
};

class RateMeterCases : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateMeterCases, OneBlockReadLater) {
  win::ManualClock clock(1000000);
  RateMeter meter;
  meter.AddBytes(524288);
  clock.Advance(GetParam().readAfterMs);
  EXPECT_EQ(meter.GetRate(), GetParam().expected) << GetParam().name;
}

// Time counts in ticks of 100 ms, and the span is one tick short: 524288 / 1.4 s gives 374491, and
// 524288 / 0.2 s gives 2621440, which beats the last second's 524288. At 50 ms the block's tick is
// not over yet, and at 5200 ms the block has left the 5 s window.
INSTANTIATE_TEST_SUITE_P(Table, RateMeterCases,
                         ::testing::Values(RateCase{"average over 1.4 s", 1500, 374491},
                                           RateCase{"average above last second", 300, 2621440},
                                           RateCase{"same tick is left out", 50, 0},
                                           RateCase{"older than the window", 5200, 0}));

TEST(RateMeter, EmptyResetAndRecentSecond) {
  win::ManualClock clock(1000000);
  RateMeter meter;
  EXPECT_EQ(meter.GetRate(), 0u);

  // Four blocks over 4 s, then one big block: early in the window the last second counts.
  for (int i = 0; i < 4; ++i) {
    meter.AddBytes(100000);
    clock.Advance(1000);
  }
  meter.AddBytes(2000000);
  clock.Advance(200);
  // sum 2400000 over span (4.2 s - 1 tick) = 41 ticks -> 585365; recent (last 10 ticks) 2000000.
  EXPECT_EQ(meter.GetRate(), 2000000u);
  EXPECT_EQ(meter.Total(), 2400000);

  meter.Reset();
  EXPECT_EQ(meter.Total(), 0);
  EXPECT_EQ(meter.GetRate(), 0u);
}

TEST(RateMeter, ChangedWindowResets) {
  win::ManualClock clock(1000000);
  RateMeter meter;
  meter.AddBytes(1000);
  meter.SetWindow(5);  // unchanged: kept
  EXPECT_EQ(meter.Total(), 1000);
  meter.SetWindow(99);  // out of range -> 5, still unchanged
  EXPECT_EQ(meter.Total(), 1000);
  // Only a width that really differs drops the history.
  meter.SetWindow(10);
  EXPECT_EQ(meter.Total(), 0);
}

}  // namespace
