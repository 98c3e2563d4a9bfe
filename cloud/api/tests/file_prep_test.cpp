// Small files made ready for their uploads away from the engine's thread: what the
// preparation computes must be what the engine's own hash computes, and the pool must keep
// its jobs safe across a stop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "../../engine/tests/temp_dir.h"
#include "engine/block_transfer.h"
#include "engine/hash.h"
#include "foundation/file_util.h"
#include "transfer/file_prep.h"
#include "win/sync.h"
#include "win/text.h"

using namespace skyapi;

namespace {

std::string RandomBytes(size_t n, uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

std::string Words(size_t n) {
  std::string text;
  for (int i = 0; text.size() < n; ++i) text += "line " + std::to_string(i * 7919 % 100003) + " of the file; ";
  return text.substr(0, n);
}

// The content hash as the engine's block scan computes it for any file.
std::wstring HashOnTheEngineThread(const std::filesystem::path& file, uint64_t size) {
  HANDLE handle = ::OpenFileForRead(CString(file.wstring().c_str()));
  if (handle == INVALID_HANDLE_VALUE) return L"open failed";
  const std::wstring hash = engine::HashBlocks(handle, size, engine::UploadReadBuffer(), engine::ScanHooks());
  CloseHandle(handle);
  return hash;
}

std::shared_ptr<PreparedFile> Job(const std::filesystem::path& file, const std::wstring& serverPath) {
  auto job = std::make_shared<PreparedFile>();
  job->path = file.wstring();
  job->serverPath = serverPath;
  job->singleLimit = 65536;
  job->budget = 64ull << 20;
  job->tryCompression = true;
  return job;
}

TEST(PreparedFiles, HashAndCompressionAreTheEngineThreadsOwn) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    const wchar_t* serverPath;
    PreparedFile::Outcome outcome;
  } cases[] = {
      {"a small text for the single request", Words(3000), L"\\a.txt", PreparedFile::kHashed},
      {"100 KiB of random bytes", RandomBytes(100 * 1024, 1), L"\\b.bin", PreparedFile::kHashed},
      {"100 KiB of text", Words(100 * 1024), L"\\c.txt", PreparedFile::kHashed},
      {"100 KiB of text, a black-listed kind", Words(100 * 1024), L"\\c.MP4", PreparedFile::kHashed},
      {"a whole block of random bytes", RandomBytes(engine::kBlockSize, 2), L"\\d.bin", PreparedFile::kHashed},
      {"a whole block of text", Words(engine::kBlockSize), L"\\e.txt", PreparedFile::kHashed},
      {"one byte", "x", L"\\f.txt", PreparedFile::kHashed},
      {"empty", "", L"\\g.txt", PreparedFile::kNotOneBlock},
      {"a byte more than a block", Words(engine::kBlockSize + 1), L"\\h.txt", PreparedFile::kNotOneBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.Path("file");
    TempDir::Write(file, c.content);
    auto job = Job(file, c.serverPath);
    PrepareFile(*job);
    ASSERT_EQ(job->outcome, c.outcome);
    EXPECT_EQ(job->size, c.content.size());
    if (c.outcome != PreparedFile::kHashed) continue;
    EXPECT_EQ(job->hash, HashOnTheEngineThread(file, c.content.size()));
    EXPECT_EQ(job->piece.hash, engine::HashBuffer(c.content.data(), c.content.size(), engine::kHashSha1));
    EXPECT_EQ(job->piece.size, c.content.size());
    EXPECT_EQ(job->data, c.content);
    // The attempt is the one a task whose compression is on makes at the send.
    std::vector<unsigned char> out(engine::kUploadBufferSize);
    uint32_t length = static_cast<uint32_t>(out.size());
    bool off = false;
    std::wstring ratio;
    engine::CompressionRule rule;
    const bool compressed = engine::CompressIfWorth(rule, off, reinterpret_cast<const unsigned char*>(c.content.data()),
                                                    static_cast<uint32_t>(c.content.size()), out.data(), length,
                                                    c.serverPath, ratio);
    EXPECT_TRUE(job->compression.tried);
    EXPECT_EQ(job->compression.compressed, compressed);
    EXPECT_EQ(job->compression.offAfter, off);
    if (compressed) EXPECT_EQ(job->compression.bytes, std::string(out.begin(), out.begin() + length));
    else EXPECT_TRUE(job->compression.bytes.empty());
  }
}

TEST(PreparedFiles, HeldBytesCountAgainstTheBudgetUntilTheJobGoes) {
  TempDir dir;
  const std::string content = RandomBytes(100 * 1024, 3);
  TempDir::Write(dir.Path("a"), content);
  TempDir::Write(dir.Path("b"), content);
  TempDir::Write(dir.Path("small"), Words(60000));
  const uint64_t before = HeldBytesNow();
  const uint64_t budget = before + 150 * 1024;
  auto first = Job(dir.Path("a"), L"\\a");
  auto second = Job(dir.Path("b"), L"\\b");
  auto small = Job(dir.Path("small"), L"\\small");
  for (auto* job : {&first, &second, &small}) (*job)->budget = budget;
  PrepareFile(*first);
  EXPECT_EQ(first->heldBytes, content.size());
  EXPECT_EQ(HeldBytesNow(), before + content.size());
  // Beyond the budget: hashed all the same, but not held (its block is read again to go).
  PrepareFile(*second);
  EXPECT_EQ(second->outcome, PreparedFile::kHashed);
  EXPECT_EQ(second->hash, first->hash);
  EXPECT_TRUE(second->data.empty());
  EXPECT_EQ(second->heldBytes, 0u);
  EXPECT_FALSE(second->compression.tried);
  // A file for the single request is held whatever the budget, and counts nothing.
  PrepareFile(*small);
  EXPECT_EQ(small->data.size(), 60000u);
  EXPECT_EQ(small->heldBytes, 0u);
  EXPECT_EQ(HeldBytesNow(), before + content.size());
  first.reset();
  EXPECT_EQ(HeldBytesNow(), before);
}

TEST(PreparedFiles, AFileThatCannotBeOpenedFailsWithTheSystemsError) {
  TempDir dir;
  auto job = Job(dir.Path("gone"), L"\\gone");
  PrepareFile(*job);
  EXPECT_EQ(job->outcome, PreparedFile::kOpenFailed);
  EXPECT_NE(job->error, 0);
  EXPECT_TRUE(job->hash.empty());
}

// A gate the test opens: the pool's threads wait there before each job.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(30), [&] { return entered >= n; });
  }
  // Puts the gate before the pool's jobs; the pool's stop opens it.
  static void Place(FilePreparer& pool, const std::shared_ptr<Gate>& gate) {
    pool.SetGate([gate](const PreparedFile&) {
      std::unique_lock<std::mutex> hold(gate->lock);
      ++gate->entered;
      gate->changed.notify_all();
      gate->changed.wait(hold, [&] { return gate->open; });
    });
    pool.SetStopHook([gate] { gate->Open(); });
  }
};

TEST(FilePreparerPool, AStopKeepsWaitingAndFinishedJobsAndDroppedOnesAreNotWorkedOn) {
  TempDir dir;
  TempDir::Write(dir.Path("a"), Words(1000));
  TempDir::Write(dir.Path("b"), Words(2000));
  FilePreparer pool(1);
  // The stop waits for the job in work: it is let through once the stop has begun.
  auto gate = std::make_shared<Gate>();
  Gate::Place(pool, gate);
  std::mutex readyLock;
  int readyCalls = 0;
  pool.Start([&] {
    std::lock_guard<std::mutex> hold(readyLock);
    ++readyCalls;
  });
  EXPECT_TRUE(pool.Running());
  auto a = Job(dir.Path("a"), L"\\a");
  auto b = Job(dir.Path("b"), L"\\b");
  pool.Submit(a);
  ASSERT_TRUE(gate->WaitEntered(1));
  pool.Submit(b);
  b->dropped.store(true);
  pool.Stop();
  EXPECT_FALSE(pool.Running());
  EXPECT_EQ(a->outcome, PreparedFile::kHashed);
  EXPECT_NE(a->preparedOn, std::this_thread::get_id());
  EXPECT_EQ(b->outcome, PreparedFile::kPending);
  EXPECT_EQ(pool.Pending(), 2u);  // a finished, b still waiting
  {
    std::lock_guard<std::mutex> hold(readyLock);
    EXPECT_EQ(readyCalls, 1);
  }
  // Started again: a is announced once more, since nobody took it, and b is passed over as
  // dropped (c, behind it, reaches the gate).
  auto again = std::make_shared<Gate>();
  Gate::Place(pool, again);
  pool.Start([&] {
    std::lock_guard<std::mutex> hold(readyLock);
    ++readyCalls;
  });
  auto c = Job(dir.Path("a"), L"\\c");
  pool.Submit(c);
  ASSERT_TRUE(again->WaitEntered(1));
  EXPECT_EQ(again->entered, 1);
  pool.Stop();
  EXPECT_EQ(b->outcome, PreparedFile::kPending);
  EXPECT_EQ(c->outcome, PreparedFile::kHashed);
  {
    std::lock_guard<std::mutex> hold(readyLock);
    EXPECT_EQ(readyCalls, 2);
  }
  // Without an owner a job reaches no task.
  EXPECT_EQ(pool.DeliverReady(), 0u);
  EXPECT_EQ(pool.Pending(), 0u);
}

}  // namespace
