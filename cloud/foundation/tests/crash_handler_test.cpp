// The crash handler in child processes that really crash: dump, backup copy, the
// uploader's arguments, and what must not happen after DisableDumpUpload.
#include "foundation/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

// The sanitizers take the crash signals for their own reports (and UBSan stops at the
// deliberate null store before it faults), so these children cannot reach our filter there.
class CrashHandler : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer owns the crash signals in this build";
#endif
  }
};

// Runs `crash` in a forked child and answers its wait status.
int InCrashingChild(const std::function<void()>& crash) {
  pid_t pid = ::fork();
  if (pid == 0) {
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

[[gnu::noinline]] void TouchNull() {
  volatile int* volatile nowhere = nullptr;  // both volatile: the optimiser may neither drop the store nor fold it into a trap
  *nowhere = 1;
}

std::uint32_t U32(const std::string& bytes, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::string Uploader() { return std::string(std::getenv("SUITE_BINARY_DIR")) + "/bin/skydump"; }

std::string ReadWhenThere(const std::filesystem::path& file) {
  // The uploader runs on after the crashed child has gone.
  for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return TempFolder::ReadBytes(file);
}

std::string ProgramPath() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST_F(CrashHandler, ACrashingChildLeavesDumpCopyAndTheUploadersArguments) {
  TempFolder dir;
  std::wstring dump = dir.WidePath("skydesk.dmp");
  std::wstring uploader = std::filesystem::path(Uploader()).wstring();
  int status = InCrashingChild([&] {
    SetupCrashHandler(dump.c_str(), uploader.c_str());
    TouchNull();
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the filter ends the process itself";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);

  std::string bytes = TempFolder::ReadBytes(dir.Path("skydesk.dmp"));
  ASSERT_GE(bytes.size(), win::crash::kDumpHeaderSize);
  EXPECT_EQ(bytes.substr(0, 8), std::string(win::crash::kDumpMagic, 8));
  EXPECT_EQ(U32(bytes, 8), 0x64u);
  EXPECT_EQ(U32(bytes, 20), EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(U32(bytes, 28), 1u) << "exception information present";
  EXPECT_NE(bytes.find("r-xp"), std::string::npos) << "the module map is in the dump";
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("skydesk.dmp_bak.dmp")), bytes);

  std::string args = ReadWhenThere(dir.Path("skydump_args.txt"));
  EXPECT_EQ(args, dir.Path("skydesk.dmp").string() + "\n" + ProgramPath() + "\n0\n");
}

TEST_F(CrashHandler, AfterDisablingUploadsOrWithoutUploaderOnlyTheDumpIsWritten) {
  for (bool disabled : {true, false}) {
    TempFolder dir;
    std::wstring dump = dir.WidePath("skydesk.dmp");
    std::wstring uploader = disabled ? std::filesystem::path(Uploader()).wstring() : L"";
    int status = InCrashingChild([&] {
      SetupCrashHandler(dump.c_str(), uploader.c_str());
      if (disabled) DisableDumpUpload();
      TouchNull();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << disabled;
    EXPECT_TRUE(std::filesystem::exists(dir.Path("skydesk.dmp"))) << disabled;
    // The backup copy is made right before the uploader starts, in the same step.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("skydesk.dmp_bak.dmp"))) << disabled;
  }
}

TEST_F(CrashHandler, InvalidArgumentsAndAbortsEndInTheFilter) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    DWORD code;
    int signal;
  } cases[] = {
      {"invalid parameter", [] { _invalid_parameter(L"p != nullptr", L"Parse", L"parse.cpp", 12, 0); },
       EXCEPTION_BREAKPOINT, SIGTRAP},
      {"abort", [] { std::abort(); }, STATUS_FATAL_APP_EXIT, SIGABRT},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    std::wstring dump = dir.WidePath("skydesk.dmp");
    int status = InCrashingChild([&] {
      SetupCrashHandler(dump.c_str(), L"");
      c.crash();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << c.name;
    std::string bytes = TempFolder::ReadBytes(dir.Path("skydesk.dmp"));
    ASSERT_GE(bytes.size(), win::crash::kDumpHeaderSize) << c.name;
    EXPECT_EQ(U32(bytes, 20), c.code) << c.name;
  }
}

TEST_F(CrashHandler, ThreadsCrashingTogetherLeaveOneWholeDump) {
  TempFolder dir;
  std::wstring dump = dir.WidePath("skydesk.dmp");
  int status = InCrashingChild([&] {
    SetupCrashHandler(dump.c_str(), L"");
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] {
        ++ready;
        while (ready.load() < 4) {
        }
        TouchNull();
      });
    for (auto& t : threads) t.join();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  std::string bytes = TempFolder::ReadBytes(dir.Path("skydesk.dmp"));
  ASSERT_GE(bytes.size(), win::crash::kDumpHeaderSize);
  EXPECT_EQ(bytes.substr(0, 8), std::string(win::crash::kDumpMagic, 8)) << "one writer, not four at once";
  EXPECT_EQ(U32(bytes, 20), EXCEPTION_ACCESS_VIOLATION);
}

TEST_F(CrashHandler, NoLaterFilterOrSecondSetupTakesTheCrashAway) {
  TempFolder dir;
  std::wstring first = dir.WidePath("first.dmp");
  std::wstring second = dir.WidePath("second.dmp");
  int status = InCrashingChild([&] {
    SetupCrashHandler(L"", L"");  // unusable: nothing installed, the next call tries again
    if (IsCrashHandlerInstalled()) ::_exit(10);
    SetupCrashHandler(first.c_str(), L"");
    SetupCrashHandler(second.c_str(), L"");  // installed already: keeps the first paths
    LPTOP_LEVEL_EXCEPTION_FILTER before =
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { ::_exit(11); });
    if (before != nullptr) ::_exit(12);
    TouchNull();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  EXPECT_TRUE(std::filesystem::exists(dir.Path("first.dmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("second.dmp")));
}

TEST_F(CrashHandler, ADumpThatCannotBeWrittenLeavesTheErrorCodeAndNoUpload) {
  TempFolder dir;
  std::wstring dump = dir.WidePath("skydesk.dmp");
  std::wstring uploader = std::filesystem::path(Uploader()).wstring();
  int status = InCrashingChild([&] {
    SetupCrashHandler(dump.c_str(), uploader.c_str());
    // Files of this process may not grow past 16 bytes: the dump's header already fails.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TouchNull();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("skydesk.dmp")), std::string("\xDF\0\0\0", 4))
      << "ERROR_FILE_TOO_LARGE (223), little-endian, and nothing else";
  EXPECT_FALSE(std::filesystem::exists(dir.Path("skydesk.dmp_bak.dmp")));
}

TEST_F(CrashHandler, ADumpThatCannotBeCreatedIsReportedAsNotWritten) {
  TempFolder dir;
  EXPECT_EQ(WriteCrashDump(dir.WidePath("missing/folder/x.dmp").c_str(), nullptr), 0);
  EXPECT_EQ(WriteCrashDump(nullptr, nullptr), 0);
}

}  // namespace
