/*
 * Serves a download from a file already on disk, all within one call to Run on the caller's
 * thread. Each block is hashed and written in the same pass, then the total size and the combined
 * hash decide whether the temporary file may take the destination's name. The host is asked before
 * each block whether to go on and gets progress from the same loop. Handles, byte count and last
 * error are kept in the job object.
 */
#include "front/local_copy.h"

#include <atomic>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "front/time_util.h"
#include "front/util.h"
#include "win/error.h"
#include "win/file.h"

namespace skyapi {
namespace {
std::atomic<uint32_t> g_jobIds{0};

bool Valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
}  // namespace

LocalCopyJob::LocalCopyJob(ILocalCopyHost& host, std::wstring source, std::wstring destination, CloudNode item)
    : host_(host), source_(std::move(source)), destination_(std::move(destination)), item_(std::move(item)), id_(++g_jobIds) {}

LocalCopyJob::~LocalCopyJob() { CloseBoth(); }

void LocalCopyJob::CloseBoth() {
  if (Valid(sourceHandle_)) CloseHandle(sourceHandle_);
  if (Valid(tempHandle_)) CloseHandle(tempHandle_);
  // Closed handles become INVALID_HANDLE_VALUE rather than null, so a second call finds nothing to
  // close, and Run, which opens the files just when sourceHandle_ is null, does not open them
  // again.
  sourceHandle_ = INVALID_HANDLE_VALUE;
  tempHandle_ = INVALID_HANDLE_VALUE;
}

int LocalCopyJob::Run() {
  if (!sourceHandle_) {
    tempPath_ = host_.IsSyncedPath(destination_) ? util::JoinPath(host_.FilesDir(), item_.hash + L".tmp")
                                                 : destination_ + L".Pellortmp";
    sourceHandle_ = OpenForSequentialRead(source_);
    if (!Valid(sourceHandle_)) return kSourceFailed;
    engine::CreateDirectoryTree(tempPath_, false);
    tempHandle_ = engine::CreateFileLongPath(tempPath_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!Valid(tempHandle_)) {
      lastError_ = GetLastError();
      CloseBoth();
      return kDestinationFailed;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(sourceHandle_, &size);
    if (static_cast<uint64_t>(size.QuadPart) != item_.size) {
      CloseBoth();
      return kSourceFailed;
    }
  }
  buffer_.resize(kBlock);
  // The + 1 covers the tail: 1,200,000 bytes give 2 + 1 = 3 blocks, the last of 151,424 bytes. An
  // exact multiple such as 1,048,576 also gives 3, and the third read returns 0 bytes and ends the
  // loop.
  const uint64_t blocks = item_.size / kBlock + 1;
  std::wstring digests;
  const std::wstring localPath = host_.LocalPath(item_.serverPath);
  for (uint64_t i = 0; i < blocks; ++i) {
    if (host_.IsStopping() || host_.IsCancelPending(localPath)) {
      CloseBoth();
      return kStopped;
    }
    if (i % 8 == 0 || i == blocks - 1) {
      item_.transferred = copied_;
      if (item_.size) {
        item_.percent = static_cast<int>(copied_ * 100 / item_.size);
        if (item_.percent == 0 && copied_ != 0) item_.percent = 1;
      }
      host_.ReportProgress(item_);
    }
    DWORD got = 0;
    if (!ReadFile(sourceHandle_, buffer_.data(), kBlock, &got, nullptr) || got == 0) break;
    // The item's hash is SHA-1 over the joined text of the block digests, so for a file longer
    // than one block another kBlock would give another hash and fail the check below.
    digests += engine::HashBuffer(buffer_.data(), got, engine::kHashSha1);
    DWORD written = 0;
    if (!WriteFile(tempHandle_, buffer_.data(), got, &written, nullptr) || written != got) {
      lastError_ = GetLastError();
      CloseBoth();
      return kDestinationFailed;
    }
    copied_ += got;
  }
  CloseBoth();
  if (copied_ != item_.size) return kSourceFailed;
  const std::string digestBytes(digests.begin(), digests.end());
  const std::wstring hash = engine::HashBuffer(digestBytes.data(), digestBytes.size(), engine::kHashSha1);
  if (hash.size() != item_.hash.size() || FindNoCase(hash.c_str(), item_.hash.c_str()) != 0) return kSourceFailed;
  if (!engine::SetFileTimes(tempPath_, item_.ctime, item_.mtime)) return kSourceFailed;
  engine::CreateDirectoryTree(destination_, false);
  engine::SetPathAttributes(destination_, FILE_ATTRIBUTE_NORMAL);
  // Ten attempts with at most nine waits of one second between them. A stop during this phase
  // returns kDestinationFailed, not kStopped, and the temporary file stays at TempPath().
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (engine::MovePath(tempPath_, destination_)) return kDone;
    lastError_ = GetLastError();
    engine::WriteSyncLog(0, L"[download][%u] move to %s error:%d\r\n", id_, destination_, static_cast<int>(lastError_));
    if (host_.IsStopping()) break;
    if (attempt < 9 && !host_.WaitRetry(1000)) break;
  }
  return kDestinationFailed;
}

}  // namespace skyapi
