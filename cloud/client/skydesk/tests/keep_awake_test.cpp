// The keep-awake requests: which execution state and screen-saver setting they ask for.
#include <gtest/gtest.h>

#include <vector>

#include "skydesk/keep_awake.h"

namespace desk {
namespace {

// Stands in for the system's power calls: state requests pile up in order, so a repeated request
// shows as an extra entry, while the screen saver is one flag that reads back the last value
// written.
struct FakePower : IPowerControl {
  std::vector<uint32_t> states;
  bool screenSaver = true;
  void SetExecutionState(uint32_t flags) override { states.push_back(flags); }
  bool IsScreenSaverActive() override { return screenSaver; }
  void SetScreenSaverActive(bool active) override { screenSaver = active; }
};

constexpr uint32_t kSystem = kStateContinuous | kStateSystemRequired;
// Holds kSystem's flags too, so dropping the display request leaves exactly kSystem.
constexpr uint32_t kDisplay = kStateContinuous | kStateSystemRequired | kStateDisplayRequired;

TEST(KeepAwake, TheDisplayStaysOnOnlyWhileARequestAsksForItAndTheLastRemovalLetsGo) {
  FakePower power;
  CKeepAwake awake(&power);
  // The second argument removes the key's entry; the third says whether the display is wanted.
  awake.SetPreventSleep(L" Upload ", false, true);
  EXPECT_FALSE(power.screenSaver);
  EXPECT_EQ(power.states, (std::vector<uint32_t>{kDisplay}));
  // A second request without the display changes nothing while the display is asked for.
  awake.SetPreventSleep(L"download", false, false);
  // The size is checked because a resent kDisplay would leave back() unchanged.
  EXPECT_EQ(power.states.size(), 1u);
  EXPECT_EQ(awake.Count(), 2u);
  // The keys are compared trimmed and lower-cased.
  awake.SetPreventSleep(L"UPLOAD", true, true);
  EXPECT_EQ(awake.Count(), 1u);
  EXPECT_EQ(power.states.back(), kSystem) << "only the system stays required";
  awake.SetPreventSleep(L"download", true, false);
  EXPECT_EQ(awake.Count(), 0u);
  // No requirement flag is left once the count goes from 1 to 0.
  EXPECT_EQ(power.states.back(), kStateContinuous);
}

TEST(KeepAwake, RequestsWithoutTheDisplayKeepTheSystemAndTheSessionStartForgetsThem) {
  FakePower power;
  // Off from the start, so the last check shows that neither the requests nor Reset turn it on.
  power.screenSaver = false;
  CKeepAwake awake(&power);
  awake.SetPreventSleep(L"backup", false, false);
  EXPECT_EQ(power.states, (std::vector<uint32_t>{kSystem}));
  awake.SetPreventSleep(L"sync", false, false);
  awake.SetPreventSleep(L"sync", true, false);
  EXPECT_EQ(power.states.back(), kSystem) << "one entry is left";
  awake.Reset();
  EXPECT_EQ(awake.Count(), 0u);
  EXPECT_EQ(power.states.back(), kStateContinuous);
  EXPECT_FALSE(power.screenSaver);
}

}  // namespace
}  // namespace desk
