// One QApplication for a test program (headless under QT_QPA_PLATFORM=offscreen),
// made by a gtest environment before the first test runs.
#pragma once
#include <gtest/gtest.h>

namespace vcl::testing {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
};
inline const bool kQtApplicationEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment), true);

}  // namespace vcl::testing
