// Linked into every test program: the folders of this tree and a headless Qt, set
// before main() unless the caller already set them.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SUITE_SOURCE_DIR", SUITE_SOURCE_DIR_PATH, 0);
    setenv("SUITE_BINARY_DIR", SUITE_BINARY_DIR_PATH, 0);
  }
} const g_testEnvironment;
}  // namespace
