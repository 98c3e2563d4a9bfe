/*
 * Moves real files and folders with a progress callback, then checks the disk, the last error and
 * what the callback was told. Within one volume a move is a rename; to another volume the bytes
 * are copied in steps and the source is removed afterwards. The fixture makes one folder per test
 * and a second one on another device where it can, and the tests that need both skip themselves
 * when the second path is empty. CountingRoutine records its calls in a Counter, which reaches it
 * through the callback's data pointer.
 */
#include "win/file_progress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/error.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the X characters in the string itself, so tmpl must be writable and is also the
// result. An empty string means that no folder was made.
std::string MakeTempDir(const std::string& base) {
  std::string tmpl = base + "/winbase-progress-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Zero stands for a path that stat cannot examine; SetUp then treats /dev/shm as absent.
dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Two folders, and when /dev/shm lies on another file system than the temporary folder,
// a third there: the moves across volumes need one.
class FileProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    here_ = MakeTempDir(base && *base ? base : "/tmp");
    ASSERT_FALSE(here_.empty());
    if (DeviceOf("/dev/shm") != 0 && DeviceOf("/dev/shm") != DeviceOf(here_)) other_ = MakeTempDir("/dev/shm");
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(here_, ec);
    if (!other_.empty()) fs::remove_all(other_, ec);
  }
  static std::wstring W(const std::string& path) { return win::Utf8ToWide(path); }

  std::string here_;
  std::string other_;
};

struct Counter {
  int calls = 0;
  // Minus one tells a callback that never ran from one that reported zero bytes done.
  std::int64_t lastDone = -1;
  std::int64_t total = 0;
  DWORD answerAfter = 1000;  // cancel from this call on
};

// Cancels from call number answerAfter on: with 2, the first call continues and the second
// cancels. The default of 1000 lies far beyond the calls that these tests cause.
DWORD CountingRoutine(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                      HANDLE, LPVOID data) {
  auto* counter = static_cast<Counter*>(data);
  ++counter->calls;
  counter->lastDone = done.QuadPart;
  counter->total = total.QuadPart;
  return static_cast<DWORD>(counter->calls) >= counter->answerAfter ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

TEST_F(FileProgressTest, OnOneVolumeAFileOrAFolderIsRenamedWithoutProgress) {
  WriteAll(here_ + "/a.txt", "abc");
  fs::create_directories(here_ + "/dir/sub");
  WriteAll(here_ + "/dir/sub/b.txt", "b");
  Counter counter;
  ASSERT_TRUE(MoveFileWithProgressW(W(here_ + "/a.txt").c_str(), W(here_ + "/c.txt").c_str(), CountingRoutine,
                                    &counter, MOVEFILE_COPY_ALLOWED));
  ASSERT_TRUE(MoveFileWithProgressW(W(here_ + "/dir").c_str(), W(here_ + "/moved").c_str(), CountingRoutine,
                                    &counter, MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(ReadAll(here_ + "/c.txt"), "abc");
  EXPECT_EQ(ReadAll(here_ + "/moved/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(here_ + "/a.txt"));
  // Both moves share this counter, so zero shows that neither the file nor the folder was copied.
  EXPECT_EQ(counter.calls, 0);
}

TEST_F(FileProgressTest, AnExistingTargetIsKeptUnlessReplacingIsAsked) {
  WriteAll(here_ + "/a.txt", "new");
  WriteAll(here_ + "/b.txt", "old");
  EXPECT_FALSE(MoveFileWithProgressW(W(here_ + "/a.txt").c_str(), W(here_ + "/b.txt").c_str(), nullptr, nullptr,
                                     MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadAll(here_ + "/b.txt"), "old");
  EXPECT_TRUE(MoveFileWithProgressW(W(here_ + "/a.txt").c_str(), W(here_ + "/b.txt").c_str(), nullptr, nullptr,
                                    MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadAll(here_ + "/b.txt"), "new");
}

TEST_F(FileProgressTest, AcrossVolumesAFileIsCopiedInStepsThenTheSourceGoes) {
  if (other_.empty()) GTEST_SKIP() << "no second file system";
  // The odd 17 bytes force a short last step: three steps of one MiB and one of 17 bytes fit the
  // four steps counted below.
  const std::string content(3 * (1 << 20) + 17, 'x');
  WriteAll(here_ + "/big.bin", content);
  Counter counter;
  ASSERT_TRUE(MoveFileWithProgressW(W(here_ + "/big.bin").c_str(), W(other_ + "/big.bin").c_str(), CountingRoutine,
                                    &counter, MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(ReadAll(other_ + "/big.bin"), content);
  EXPECT_FALSE(fs::exists(here_ + "/big.bin"));
  EXPECT_EQ(counter.calls, 5);  // the start and four steps
  EXPECT_EQ(counter.lastDone, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(counter.total, static_cast<std::int64_t>(content.size()));
}

TEST_F(FileProgressTest, ACancelledCopyLeavesTheSourceAndNoPartialTarget) {
  if (other_.empty()) GTEST_SKIP() << "no second file system";
  const std::string content(3 * (1 << 20), 'y');
  WriteAll(here_ + "/big.bin", content);
  Counter counter;
  // The first call comes at the start, so cancelling at the second stops a copy that is already
  // under way and leaves a partial target to remove.
  counter.answerAfter = 2;
  EXPECT_FALSE(MoveFileWithProgressW(W(here_ + "/big.bin").c_str(), W(other_ + "/big.bin").c_str(), CountingRoutine,
                                     &counter, MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_REQUEST_ABORTED);
  EXPECT_EQ(ReadAll(here_ + "/big.bin"), content);
  EXPECT_FALSE(fs::exists(other_ + "/big.bin"));
}

TEST_F(FileProgressTest, AcrossVolumesWithoutCopyingOrForAFolderTheMoveIsRefused) {
  if (other_.empty()) GTEST_SKIP() << "no second file system";
  WriteAll(here_ + "/a.txt", "a");
  fs::create_directories(here_ + "/dir");
  // Without MOVEFILE_COPY_ALLOWED not even a file may cross volumes, and a folder may not cross
  // even with it. Both give the same error and leave the source in place.
  EXPECT_FALSE(MoveFileWithProgressW(W(here_ + "/a.txt").c_str(), W(other_ + "/a.txt").c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_FALSE(MoveFileWithProgressW(W(here_ + "/dir").c_str(), W(other_ + "/dir").c_str(), nullptr, nullptr,
                                     MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(fs::exists(here_ + "/a.txt"));
  EXPECT_TRUE(fs::exists(here_ + "/dir"));
}

TEST_F(FileProgressTest, SameRootComparesTheVolumesOfTheNearestExistingFolders) {
  fs::create_directories(here_ + "/a");
  // The folder "not" does not exist, so the second path is judged by here_, the nearest folder
  // above it that does.
  EXPECT_TRUE(PathIsSameRootW(W(here_ + "/a").c_str(), W(here_ + "/not/yet/there.txt").c_str()));
  EXPECT_TRUE(PathIsSameRootW(W(here_).c_str(), W(here_ + "/").c_str()));
  EXPECT_FALSE(PathIsSameRootW(nullptr, W(here_).c_str()));
  if (!other_.empty()) {
    EXPECT_FALSE(PathIsSameRootW(W(here_ + "/a").c_str(), W(other_ + "/b").c_str()));
  }
}

}  // namespace
