#include "transfer/file_prep.h"

#include <algorithm>

#include "engine/hash.h"
#include "engine/thread.h"
#include "foundation/file_util.h"
#include "foundation/sync_file.h"
#include "transfer/block_upload.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"

namespace skyapi {

namespace {

std::atomic<uint64_t> g_heldBytes{0};

}  // namespace

bool ReserveHeldBytes(uint64_t length, uint64_t budget) {
  // Counted before the read, so that tasks of several threads never pass the budget together.
  if (g_heldBytes.fetch_add(length) + length > budget) {
    g_heldBytes.fetch_sub(length);
    return false;
  }
  return true;
}

void ReleaseHeldBytes(uint64_t length) { g_heldBytes.fetch_sub(length); }

uint64_t HeldBytesNow() { return g_heldBytes.load(); }

std::wstring ReadOneBlock(HANDLE file, uint32_t length, std::string& data, engine::BlockPiece& piece) {
  data.resize(length);
  DWORD got = 0;
  // What is hashed is what goes: a file that grows from here on is sent as it was and found
  // changed by the next scan (a read past the end to catch that moment cost a call per file
  // and caught no later growth).
  if (!ReadFileAt(file, 0, data.data(), length, got) || got != length) return std::wstring();
  piece.index = 1;
  piece.hash = engine::HashBuffer(data.data(), length, engine::kHashSha1);
  piece.size = length;
  piece.offset = 0;
  engine::ContentHasher content;
  content.Add(piece.hash);
  return content.Finish();
}

void PrepareFile(PreparedFile& job) {
  job.preparedOn = std::this_thread::get_id();
  HANDLE file = ::OpenFileForRead(CString(job.path.c_str()));
  if (file == INVALID_HANDLE_VALUE) {
    job.error = static_cast<int>(GetLastError());
    job.outcome = PreparedFile::kOpenFailed;
    return;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  job.size = static_cast<uint64_t>(size.QuadPart);
  // Empty files and those of several blocks go the engine's own way.
  if (job.size == 0 || job.size > engine::kBlockSize) {
    CloseHandle(file);
    job.outcome = PreparedFile::kNotOneBlock;
    return;
  }
  const uint32_t length = static_cast<uint32_t>(job.size);
  const bool alwaysHeld = job.singleLimit >= 0 && length <= static_cast<uint64_t>(job.singleLimit);
  const bool held = alwaysHeld || ReserveHeldBytes(length, job.budget);
  if (held && !alwaysHeld) job.heldBytes = length;
  job.hash = ReadOneBlock(file, length, job.data, job.piece);
  CloseHandle(file);
  if (job.hash.empty()) {
    std::string().swap(job.data);
    job.GiveBackHeld();
    job.outcome = PreparedFile::kReadFailed;
    return;
  }
  job.outcome = PreparedFile::kHashed;
  const auto* bytes = reinterpret_cast<const unsigned char*>(job.data.data());
  if (!held) {
    // Beyond the budget: its block is read again when it goes.
    std::string().swap(job.data);
    return;
  }
  if (!job.tryCompression) return;
  PreparedFile::Compression& zip = job.compression;
  zip.tried = true;
  uint32_t zipLength = engine::kUploadBufferSize;
  bool off = false;
  zip.compressed = engine::CompressIfWorth(job.rule, off, bytes, length, engine::UploadZipBuffer(), zipLength,
                                           job.serverPath, zip.ratio);
  zip.offAfter = off;
  if (zip.compressed) zip.bytes.assign(reinterpret_cast<const char*>(engine::UploadZipBuffer()), zipLength);
}

FilePreparer::FilePreparer(unsigned threads) : threads_(std::max(threads, 1u)) {}

FilePreparer::~FilePreparer() { Stop(); }

unsigned FilePreparer::DefaultThreads() {
  // The engine's thread keeps some ten files in flight, each some 0.1 ms of work here: a
  // few threads keep up with it on any machine without crowding the others.
  return std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u);
}

void FilePreparer::Start(std::function<void()> ready) {
  if (running_.load()) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
    ready_ = std::move(ready);
  }
  for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  running_.store(true);
  // Jobs that finished after the last stop have not been announced yet.
  std::function<void()> announce;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!finished_.empty()) announce = ready_;
  }
  if (announce) announce();
}

void FilePreparer::Stop() {
  if (!running_.load()) return;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    hook = stopHook_;
  }
  wake_.notify_all();
  if (hook) hook();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  running_.store(false);
}

void FilePreparer::Submit(std::shared_ptr<PreparedFile> job) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void FilePreparer::SetGate(std::function<void(const PreparedFile&)> gate) {
  std::lock_guard<std::mutex> hold(lock_);
  gate_ = std::move(gate);
}

void FilePreparer::SetStopHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(lock_);
  stopHook_ = std::move(hook);
}

size_t FilePreparer::Pending() {
  std::lock_guard<std::mutex> hold(lock_);
  return waiting_.size() + inWork_ + finished_.size() + delivering_;
}

void FilePreparer::Work() {
  engine::NameCurrentThread("Api.FilePrep");
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::shared_ptr<PreparedFile> job = std::move(waiting_.front());
    waiting_.pop_front();
    // A job its task dropped meanwhile is not worked on.
    if (job->dropped.load()) continue;
    ++inWork_;
    const std::function<void(const PreparedFile&)> gate = gate_;
    hold.unlock();
    if (gate) gate(*job);
    if (!job->dropped.load()) PrepareFile(*job);
    hold.lock();
    --inWork_;
    const bool first = finished_.empty();
    finished_.push_back(std::move(job));
    if (first && ready_) {
      const std::function<void()> ready = ready_;
      hold.unlock();
      ready();
      hold.lock();
    }
  }
}

size_t FilePreparer::DeliverReady() {
  std::vector<std::shared_ptr<PreparedFile>> finished;
  {
    std::lock_guard<std::mutex> hold(lock_);
    finished.swap(finished_);
    delivering_ = finished.size();
  }
  size_t ended = 0;
  for (const std::shared_ptr<PreparedFile>& job : finished) {
    if (job->dropped.load()) continue;
    if (!job->owner) {
      job->delivered = true;  // made ahead: it waits for its task
      continue;
    }
    CSyncUploadFile* task = job->owner;
    task->OnFilePrepared(job);
    if (task->HasEnded()) ++ended;
  }
  finished.clear();
  std::lock_guard<std::mutex> hold(lock_);
  delivering_ = 0;
  return ended;
}

}  // namespace skyapi
