// The fixture of the cases on a private X display: the test program's Qt application on it
// (xkeys/testing/display.h), with xdotool to press keys from outside; a case skips when
// there can be neither.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "xkeys/testing/display.h"

namespace vcl::x11test {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    display_ = xkeys::testing::XApplicationWithKeyboard(&why);
    if (display_.empty()) GTEST_SKIP() << why;
  }
  std::string display_;
};

}  // namespace vcl::x11test
