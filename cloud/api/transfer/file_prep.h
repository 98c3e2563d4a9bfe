// Files that go up as one block, made ready away from the engine's thread: opened, read
// whole, their block digest and content hash computed and their compression tried, on a few
// threads of their own. The engine's thread hands the job to the pool and goes on; the
// finished job comes back through the engine's queue, and the engine's thread gives it to
// its task, unless the task dropped it meanwhile (it ended, was paused or was destroyed).
//
// Lifetimes: a job is shared by its task, the pool and the list of finished jobs. The task
// marks it dropped (on the engine's thread) when it no longer wants it; a dropped job is
// not worked on and never reaches a task. Its held bytes go back to the budget when the
// last holder lets it go.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/block_transfer.h"

namespace skyapi {

class CSyncUploadFile;

// The bytes of one-block files that all upload tasks hold (CSyncUploadFile::kHeldBudget):
// a reservation passes when the bytes held with it stay within `budget`.
bool ReserveHeldBytes(uint64_t length, uint64_t budget);
void ReleaseHeldBytes(uint64_t length);
uint64_t HeldBytesNow();

struct PreparedFile {
  enum Outcome { kPending, kOpenFailed, kNotOneBlock, kReadFailed, kHashed };

  PreparedFile() = default;
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;
  ~PreparedFile() { GiveBackHeld(); }

  // What to do, set before the job goes.
  std::wstring path;
  std::wstring serverPath;  // its extension counts in the compression rule
  // A file of at most this many bytes goes as the single request and is held whatever the
  // budget (-1: none does).
  int64_t singleLimit = -1;
  uint64_t budget = 0;
  bool tryCompression = false;
  engine::CompressionRule rule;

  // What came of it.
  Outcome outcome = kPending;
  int error = 0;  // the system's error of a failed open
  uint64_t size = 0;
  // The whole file when it is held (the bytes that were hashed), else empty.
  std::string data;
  uint64_t heldBytes = 0;  // of data, counted against the budget
  engine::BlockPiece piece;
  std::wstring hash;  // the content hash
  // The compression of the held bytes as a task whose compression is still on would do it
  // (a pure function of the bytes and the rule).
  struct Compression {
    bool tried = false;
    bool compressed = false;
    bool offAfter = true;  // the task's no-compression flag after the attempt
    std::string bytes;     // the compressed body
    std::wstring ratio;    // the attempt's log text
  } compression;
  std::thread::id preparedOn;

  // Engine's thread: the task that wants the result, until it drops it. A job made ahead of
  // its task has none until the task takes it over (CSyncUploadFile::TakePreparation).
  CSyncUploadFile* owner = nullptr;
  std::atomic<bool> dropped{false};
  // Engine's thread: finished and handed over while it had no owner; the task that takes it
  // over goes on with it at once.
  bool delivered = false;

  void GiveBackHeld() {
    if (heldBytes != 0) ReleaseHeldBytes(heldBytes);
    heldBytes = 0;
  }
};

// Does the job's work in the calling thread.
void PrepareFile(PreparedFile& job);
// Reads a file of one block whole into `data` from its start and digests it: the content
// hash, "" when it could not be read whole.
std::wstring ReadOneBlock(HANDLE file, uint32_t length, std::string& data, engine::BlockPiece& piece);

// The pool. Created idle; Start makes its threads, Stop ends them (waiting for the file in
// work). Jobs that wait, and finished ones not yet handed over, stay for the next Start.
class FilePreparer {
 public:
  explicit FilePreparer(unsigned threads = DefaultThreads());
  ~FilePreparer();
  FilePreparer(const FilePreparer&) = delete;
  FilePreparer& operator=(const FilePreparer&) = delete;

  // A few threads, from the hardware's count.
  static unsigned DefaultThreads();

  // `ready` runs on a pool thread when a job finished and no other finished job waited to
  // be handed over (it wakes the engine's thread, which then calls DeliverReady).
  void Start(std::function<void()> ready);
  void Stop();
  bool Running() const { return running_.load(); }
  void Submit(std::shared_ptr<PreparedFile> job);
  // Engine's thread: hands every finished job to its task; the tasks that ended doing so.
  size_t DeliverReady();

  // Tests: runs on the pool thread before each job is worked on.
  void SetGate(std::function<void(const PreparedFile&)> gate);
  // Tests: runs in Stop before it waits for the threads.
  void SetStopHook(std::function<void()> hook);
  // Jobs waiting or in work, and finished ones not handed over yet (any thread).
  size_t Pending();

 private:
  void Work();

  const unsigned threads_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  size_t inWork_ = 0;
  size_t delivering_ = 0;  // jobs DeliverReady is handing over
  std::deque<std::shared_ptr<PreparedFile>> waiting_;
  std::vector<std::shared_ptr<PreparedFile>> finished_;
  std::function<void()> ready_;
  std::function<void(const PreparedFile&)> gate_;
  std::function<void()> stopHook_;
  std::vector<std::thread> workers_;
};

}  // namespace skyapi
