// Linked into every test program: the folders of this tree and a headless Qt, set
// before main() unless the caller already set them. In a sanitizer build (cmake/Sanitize.cmake)
// also the sanitizer options with the suppression files of the tree: for this program through
// the runtimes' default-option hooks, and for the programs it starts through the environment.
// Options the caller put into the environment win over both; a test program that defines a
// hook of its own keeps it (these are weak).
//
// Each test program also gets a runtime folder of its own (SUITE_RUNTIME_DIR), which the
// programs it starts inherit: the message bus, instance locks and pipes of test programs that
// run side by side never meet, so one program's windows (a cloud bar, a running skydesk) are
// not seen by another. The folder goes when the program ends.
//
// A test that ends its process in its middle (code under test calling exit(), say) would pass
// with the code it exited with and check nothing after that point: such a process fails
// instead. The children of death tests and other forked children are left alone, and so is
// a test that calls SuiteTestEndsProcess() first (a helper child whose end is its point).
// Such a process does not unwind, and objects that live to the end never go: the folders
// given to SuiteTestRemoveAtExit are removed when the process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define SUITE_DEFAULT_OPTIONS(hook, text) \
  extern "C" __attribute__((weak, visibility("default"), used)) const char* hook() { return text; }
#ifdef SUITE_ASAN_OPTIONS
SUITE_DEFAULT_OPTIONS(__asan_default_options, SUITE_ASAN_OPTIONS)
SUITE_DEFAULT_OPTIONS(__lsan_default_options, SUITE_LSAN_OPTIONS)
SUITE_DEFAULT_OPTIONS(__ubsan_default_options, SUITE_UBSAN_OPTIONS)
#endif
#ifdef SUITE_TSAN_OPTIONS
SUITE_DEFAULT_OPTIONS(__tsan_default_options, SUITE_TSAN_OPTIONS)
#endif

namespace {
class UnfinishedTestGuard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    running = &info;
    pid = ::getpid();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { running = nullptr; }

  // At exit: a test of this very process still running fails the process.
  static void CheckAtExit() {
    RemoveLeftFolders();  // also in a forked child: those it made itself
    const ::testing::TestInfo* info = running;
    if (info == nullptr || ended || ::getpid() != pid || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    std::fprintf(stderr, "\n%s.%s: the process was ended (exit) before the test finished\n", info->test_suite_name(),
                 info->name());
    std::fflush(stderr);
    ::_exit(1);
  }

  static inline const ::testing::TestInfo* running = nullptr;
  static inline pid_t pid = 0;
  static inline std::atomic<bool> ended{false};

  static void RemoveLeftFolders() {
    std::lock_guard<std::mutex> hold(foldersLock);
    for (const auto& [owner, folder] : folders) {
      if (owner != ::getpid()) continue;  // a forked child leaves its parent's folders alone
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }
  static inline std::mutex foldersLock;
  static inline std::vector<std::pair<pid_t, std::string>> folders;
};

struct TestEnvironment {
  TestEnvironment() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnfinishedTestGuard);
    std::atexit(&UnfinishedTestGuard::CheckAtExit);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SUITE_SOURCE_DIR", SUITE_SOURCE_DIR_PATH, 0);
    setenv("SUITE_BINARY_DIR", SUITE_BINARY_DIR_PATH, 0);
    const char* runtime = std::getenv("SUITE_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
      std::string dir = (std::filesystem::temp_directory_path() / "suite-test-XXXXXX").string();
      if (::mkdtemp(dir.data()) != nullptr) {
        ownRuntime = dir;
        setenv("SUITE_RUNTIME_DIR", dir.c_str(), 1);
        // Caches the programs write (the desktop's thumbnail cache among them) go there too,
        // never into the user's own.
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
      }
    }
    // Programs that register themselves to start at login write desktop entries: into a
    // folder inside the runtime folder, never the desktop's own.
    if (const char* run = std::getenv("SUITE_RUNTIME_DIR"); run != nullptr && *run != '\0')
      setenv("SUITE_AUTOSTART_DIR", (std::string(run) + "/autostart").c_str(), 0);
#ifdef SUITE_ASAN_OPTIONS
    setenv("ASAN_OPTIONS", SUITE_ASAN_OPTIONS, 0);
    setenv("LSAN_OPTIONS", SUITE_LSAN_OPTIONS, 0);
    setenv("UBSAN_OPTIONS", SUITE_UBSAN_OPTIONS, 0);
#endif
#ifdef SUITE_TSAN_OPTIONS
    setenv("TSAN_OPTIONS", SUITE_TSAN_OPTIONS, 0);
#endif
  }
  ~TestEnvironment() {
    // Only the process that made the folder removes it (its children inherit the name).
    if (!ownRuntime.empty() && ::getpid() == ownerPid) {
      std::error_code ec;
      std::filesystem::remove_all(ownRuntime, ec);
    }
  }
  std::string ownRuntime;
  pid_t ownerPid = ::getpid();
} g_testEnvironment;
}  // namespace

// Declared where it is used: the running test ends its process on purpose.
extern "C" void SuiteTestEndsProcess() { UnfinishedTestGuard::ended = true; }

// A folder of the process's own that goes when the process ends, also where nothing unwinds
// (a death test's child ends in exit() from the middle of its test; an object that lives to
// the end is never destroyed).
extern "C" void SuiteTestRemoveAtExit(const char* folder) {
  if (folder == nullptr || *folder == '\0') return;
  std::lock_guard<std::mutex> hold(UnfinishedTestGuard::foldersLock);
  UnfinishedTestGuard::folders.emplace_back(::getpid(), folder);
}
