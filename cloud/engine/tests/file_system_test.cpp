/*
 * Checks the engine's file helpers, thread naming and disk-rate monitor on a real file system, a
 * real thread and a clock moved by hand. The cases that touch the disk work in a TempDir, laying
 * out files by narrow path and passing the helpers the wide one. The monitor takes a factory for
 * its query, so a fake with a fixed rate can drive its worker thread. OpenSystemDiskCounter is
 * tried separately, both on the machine's counter and on a figure file named in the environment.
 */
#include "engine/file_system.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/disk_perf.h"
#include "engine/thread.h"
#include "temp_dir.h"
#include "win/time.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The second argument says whether the last part is itself a folder: with false, "a/b/c/file.txt"
// gives a/b/c and stops there; with true, "x/y" gives both.
TEST(FileSystem, CreateDirectoryTreeMakesTheMissingFoldersOfAFile) {
  TempDir dir;
  const std::wstring file = dir.Wide("a/b/c/file.txt");
  EXPECT_TRUE(CreateDirectoryTree(file, false));
  EXPECT_TRUE(fs::is_directory(dir.Path("a/b/c")));
  EXPECT_FALSE(fs::exists(dir.Path("a/b/c/file.txt")));
  EXPECT_TRUE(CreateDirectoryTree(dir.Wide("x/y"), true));
  EXPECT_TRUE(IsDirectory(dir.Wide("x/y")));
}

TEST(FileSystem, RemoveFileAndDeleteTreeGetPastReadOnly) {
  TempDir dir;
  fs::create_directories(dir.Path("t/n/m"));
  TempDir::Write(dir.Path("t/n/m/ro.txt"), "x");
  TempDir::Write(dir.Path("t/ro.txt"), "x");
  // One read-only file lies at the top of the tree and one two folders down, so DeleteTree has to
  // cope with the attribute at every depth it walks.
  SetPathAttributes(dir.Wide("t/n/m/ro.txt"), FILE_ATTRIBUTE_READONLY);
  SetPathAttributes(dir.Wide("t/ro.txt"), FILE_ATTRIBUTE_READONLY);
  TempDir::Write(dir.Path("single.txt"), "x");
  SetPathAttributes(dir.Wide("single.txt"), FILE_ATTRIBUTE_READONLY);

  EXPECT_TRUE(RemoveFile(dir.Wide("single.txt")));
  EXPECT_FALSE(PathExists(dir.Wide("single.txt")));
  // A file that does not exist counts as removed, so a true result does not prove that there was
  // one.
  EXPECT_TRUE(RemoveFile(dir.Wide("never-there.txt")));
  EXPECT_TRUE(DeleteTree(dir.Wide("t")));
  EXPECT_FALSE(fs::exists(dir.Path("t")));
}

TEST(FileSystem, MovePathReplacesTheTarget) {
  TempDir dir;
  TempDir::Write(dir.Path("a"), "new");
  TempDir::Write(dir.Path("b"), "old");
  EXPECT_TRUE(MovePath(dir.Wide("a"), dir.Wide("b")));
  EXPECT_EQ(TempDir::Read(dir.Path("b")), "new");
  EXPECT_FALSE(fs::exists(dir.Path("a")));
}

// The path has 301 characters, beyond the 260 at which Windows needs a long-path prefix; one that
// starts with "/" must still come back unchanged, with false as the result.
TEST(FileSystem, NativePathsGetNoPrefix) {
  std::wstring path(300, L'a');
  path = L"/" + path;
  const std::wstring before = path;
  EXPECT_FALSE(MakeLongPath(path));
  EXPECT_EQ(path, before);
}

// FAT32 keeps write times in steps of two seconds, so a difference of one second may be mere
// rounding. The fourth argument accepts it: 1600000001 against a stored 1600000000 reports success
// and writes nothing, while false writes the new time.
TEST(FileSystem, SetFileTimesSetsTimesAndToleratesOneSecondOnFat32) {
  TempDir dir;
  TempDir::Write(dir.Path("f"), "x");
  const std::wstring path = dir.Wide("f");
  ASSERT_TRUE(SetFileTimes(path, 0, 1600000000));
  FileInfo info{};
  ASSERT_TRUE(GetFileInfo(path, info));
  EXPECT_EQ(static_cast<uint32_t>(info.lastWriteTime), 1600000000u);

  EXPECT_TRUE(SetFileTimes(path, 0, 1600000001, true));  // one second off on FAT32: left alone
  ASSERT_TRUE(GetFileInfo(path, info));
  EXPECT_EQ(static_cast<uint32_t>(info.lastWriteTime), 1600000000u);
  EXPECT_TRUE(SetFileTimes(path, 0, 1600000001, false));
  ASSERT_TRUE(GetFileInfo(path, info));
  EXPECT_EQ(static_cast<uint32_t>(info.lastWriteTime), 1600000001u);

  EXPECT_FALSE(SetFileTimes(dir.Wide("missing"), 0, 5));
}

// WriteFileAt returns 0 for success and an error code otherwise. It takes the handle by reference:
// success leaves it open for the caller to close, failure sets it to null.
TEST(FileSystem, FailedPositionedWriteClosesTheFile) {
  TempDir dir;
  TempDir::Write(dir.Path("f"), "abcdef");
  HANDLE file = CreateFileLongPath(dir.Wide("f"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteFileAt(file, 2, "XY", 2), 0u);
  CloseHandle(file);
  EXPECT_EQ(TempDir::Read(dir.Path("f")), "abXYef");

  HANDLE readOnly = CreateFileLongPath(dir.Wide("f"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  EXPECT_NE(WriteFileAt(readOnly, 0, "Z", 1), 0u);
  EXPECT_EQ(readOnly, nullptr);
  // The handle is null by now, and a write through it must report an error. No CloseHandle follows
  // for the same reason.
  EXPECT_NE(WriteFileAt(readOnly, 0, "Z", 1), 0u);
}

TEST(Thread, NameCurrentThreadNamesTheCallingThread) {
  char name[32] = {};
  // The name is read inside the new thread, where pthread_self means that thread, and join ensures
  // the buffer is filled before it is compared. Linux allows 15 characters, so these 12 fit uncut.
  std::thread([&] {
    NameCurrentThread("Api.DiskPerf");
    pthread_getname_np(pthread_self(), name, sizeof name);
  }).join();
  EXPECT_STREQ(name, "Api.DiskPerf");
}

class FakeQuery : public DiskCounterQuery {
 public:
  bool Collect(uint32_t& rate) override {
    rate = 12345;
    return true;
  }
};

TEST(DiskPerfMonitor, OpensItsQueryOnlyOnceAndOnlyWhileMeasuring) {
  win::ManualClock clock(1000);
  // Declared before the monitor and so destroyed after it, because the factory keeps a reference
  // to this counter. It is atomic since the worker may raise it while the test reads it.
  std::atomic<int> opens{0};
  DiskPerfMonitor monitor([&] {
    ++opens;
    return std::make_unique<FakeQuery>();
  });
  ASSERT_TRUE(monitor.Start());
  // Fifty seconds pass on the manual clock with measuring off; the started monitor must neither
  // open a query nor count a sample.
  for (int i = 0; i < 50; ++i) {
    clock.Advance(1000);
    std::this_thread::yield();
  }
  EXPECT_EQ(opens.load(), 0);
  EXPECT_EQ(monitor.Samples(), 0u);
  EXPECT_EQ(monitor.BytesPerSecond(), 0u);

  monitor.SetMeasuring(true);
  // The clock moves until the worker has sampled; the real-time limit only ends a broken run
  // (a count of turns would run out on a busy machine before the worker got its turn).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (monitor.Samples() < 3 && std::chrono::steady_clock::now() < giveUp) {
    clock.Advance(1000);
    std::this_thread::yield();
  }
  ASSERT_GE(monitor.Samples(), 3u);
  // Three samples from one open show that the query is kept between samples.
  EXPECT_EQ(opens.load(), 1);
  EXPECT_EQ(monitor.BytesPerSecond(), 12345u);
  monitor.SetMeasuring(false);
  // The rate drops to 0 without another clock step, so no stale figure outlives the measuring.
  EXPECT_EQ(monitor.BytesPerSecond(), 0u);
}

// A rate needs two readings: the first Collect succeeds with 0, overwriting the 99, and the second
// depends on the machine, so only its success is checked.
TEST(DiskPerfMonitor, SystemCounterGivesARateFromTheSecondSample) {
  auto query = OpenSystemDiskCounter();
  uint32_t rate = 99;
  ASSERT_TRUE(query->Collect(rate));
  EXPECT_EQ(rate, 0u);
  EXPECT_TRUE(query->Collect(rate));
}

// The figure file a test names in SKY_DISK_RATE_FILE is the disk's rate, read at each
// sample, so that a test makes the disk busy or idle while a client runs.
TEST(DiskPerfMonitor, AFigureFileNamedInTheEnvironmentGivesTheRate) {
  TempDir dir;
  const std::string figure = dir.Path("disk-rate").string();
  setenv("SKY_DISK_RATE_FILE", figure.c_str(), 1);
  auto query = OpenSystemDiskCounter();
  // The path is taken when the counter is opened; later Collect calls still read the file although
  // the variable is gone.
  unsetenv("SKY_DISK_RATE_FILE");
  uint32_t rate = 99;
  ASSERT_TRUE(query->Collect(rate));
  EXPECT_EQ(rate, 0u) << "a missing figure file reads 0";
  // The temporary stream is flushed and closed at the end of the statement, before Collect reads
  // the file.
  std::ofstream(figure) << "31457280\n";
  ASSERT_TRUE(query->Collect(rate));
  EXPECT_EQ(rate, 31457280u);
  // This exceeds 4294967295, the largest uint32_t, and must be capped there rather than wrap to a
  // small rate.
  std::ofstream(figure) << "99999999999";
  ASSERT_TRUE(query->Collect(rate));
  EXPECT_EQ(rate, 0xFFFFFFFFu);
  std::ofstream(figure) << "busy";
  ASSERT_TRUE(query->Collect(rate));
  EXPECT_EQ(rate, 0u);
}

}  // namespace
