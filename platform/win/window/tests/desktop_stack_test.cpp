// Whether another program's window covers one of ours, from the windows stacked above it.
#include <gtest/gtest.h>

#include "win/desktop_stack.h"

namespace {

// Each case changes one property of a window that would otherwise cover `mine`, so a wrong answer
// points at the rule that broke.
TEST(DesktopStackTest, OnlyAnotherProgramsShownOrdinaryWindowOverItCovers) {
  const RECT mine{100, 100, 500, 400};
  // Sets the rectangle only; the defaults of DesktopWindow have to describe a shown, ordinary
  // window of another program, or the first case would not cover.
  auto at = [](RECT r) {
    win::DesktopWindow w;
    w.rect = r;
    return w;
  };
  // `touching` starts at x = 500, where `mine` ends. Right and bottom edges are exclusive, so no
  // pixel is shared.
  const RECT over{300, 200, 700, 600}, beside{520, 100, 800, 400}, touching{500, 100, 600, 400};
  struct Case {
    const char* what;
    win::DesktopWindow window;
    bool covers;
  } cases[] = {
      {"overlapping", at(over), true},
      {"inside", at(RECT{150, 150, 200, 200}), true},
      {"beside", at(beside), false},
      {"edge to edge", at(touching), false},
      {"minimised or unmapped", [&] { auto w = at(over); w.shown = false; return w; }(), false},
      {"kept above the others", [&] { auto w = at(over); w.topmost = true; return w; }(), false},
      {"one of ours", [&] { auto w = at(over); w.ownProcess = true; return w; }(), false},
      {"a panel", [&] { auto w = at(over); w.desktopPart = true; return w; }(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(win::AnyOtherWindowOverlaps({c.window}, mine), c.covers) << c.what;
  EXPECT_FALSE(win::AnyOtherWindowOverlaps({}, mine));
  EXPECT_TRUE(win::AnyOtherWindowOverlaps({at(beside), at(over)}, mine)) << "any of them";
}

}  // namespace
