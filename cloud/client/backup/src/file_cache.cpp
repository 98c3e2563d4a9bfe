#include "backup/file_cache.h"

#include <algorithm>

#include "backup/commands.h"
#include "foundation/file_util.h"
#include "win/sync.h"

namespace backup {

CBackupFileCache& CBackupFileCache::Instance() {
  static CBackupFileCache cache;
  return cache;
}

CBackupFileCache::CBackupFileCache() = default;
CBackupFileCache::~CBackupFileCache() { StopThreads(); }

void CBackupFileCache::SetEngine(std::shared_ptr<IBackupEngine> engine) {
  std::lock_guard<std::mutex> hold(lock_);
  engine_ = std::move(engine);
}

std::shared_ptr<IBackupEngine> CBackupFileCache::Engine() const {
  std::lock_guard<std::mutex> hold(lock_);
  return engine_;
}

int CBackupFileCache::IdOf(const std::weak_ptr<CBackupCommandBase>& command) {
  const std::shared_ptr<CBackupCommandBase> c = command.lock();
  return c ? c->GetId() : 0;
}

size_t CBackupFileCache::QueuedCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  size_t n = 0;
  for (const auto& [id, queue] : queues_) n += queue.size();
  return n;
}

bool CBackupFileCache::AddUpload(const std::wstring& mirrorPath, const std::wstring& localPath,
                                 const std::weak_ptr<CBackupCommandBase>& command) {
  const int id = IdOf(command);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!engine_) return false;
    size_t n = 0;
    for (const auto& [key, queue] : queues_) n += queue.size();
    if (n >= kQueueLimit) return false;
    queues_[id].push_back({mirrorPath, localPath});
  }
  StartThreads();
  return true;
}

bool CBackupFileCache::HasPending(const std::weak_ptr<CBackupCommandBase>& command) const {
  const std::shared_ptr<CBackupCommandBase> c = command.lock();
  if (!c) return false;
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = queues_.find(c->GetId());
  return it != queues_.end() && !it->second.empty();
}

void CBackupFileCache::RemoveCommand(const std::weak_ptr<CBackupCommandBase>& command) { RemoveCommand(IdOf(command)); }

void CBackupFileCache::RemoveCommand(int id) {
  std::lock_guard<std::mutex> hold(lock_);
  queues_.erase(id);
}

void CBackupFileCache::Reset() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    engine_.reset();
  }
  StopThreads();
  {
    std::lock_guard<std::mutex> hold(lock_);
    queues_.clear();
  }
  running_.store(0);
}

void CBackupFileCache::StartThreads() {
  std::lock_guard<std::mutex> hold(threadLock_);
  if (!status_.joinable()) {
    statusStop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    status_ = std::thread([this] { StatusThread(); });
  }
  if (!feed_.joinable()) {
    feedStop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    feed_ = std::thread([this] { FeedThread(); });
  }
}

void CBackupFileCache::StopThreads() {
  std::lock_guard<std::mutex> hold(threadLock_);
  if (feed_.joinable()) {
    SetEvent(feedStop_);
    feed_.join();
    CloseHandle(feedStop_);
    feedStop_ = nullptr;
  }
  if (status_.joinable()) {
    SetEvent(statusStop_);
    status_.join();
    CloseHandle(statusStop_);
    statusStop_ = nullptr;
  }
}

void CBackupFileCache::StatusThread() {
  constexpr long kHalf = kEngineWindow / 2;
  for (;;) {
    if (WaitForSingleObject(statusStop_, 100) == WAIT_OBJECT_0) return;
    const std::shared_ptr<IBackupEngine> engine = Engine();
    if (!engine) continue;
    const long r = static_cast<long>(engine->RunningTasks());
    running_.store(r);
    const long distance = r > kHalf ? r - kHalf : kHalf - r;
    if (WaitForSingleObject(statusStop_, static_cast<DWORD>(std::max(20 * distance, 500L))) == WAIT_OBJECT_0) return;
  }
}

bool CBackupFileCache::TakeFront(UploadFileItem& out) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = queues_.begin(); it != queues_.end();) {
    if (it->second.empty()) {
      it = queues_.erase(it);
      continue;
    }
    out = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) queues_.erase(it);
    return true;
  }
  return false;
}

void CBackupFileCache::FeedThread() {
  for (;;) {
    const long r = running_.load();
    const long pause = std::max(10 * (r == 0 ? static_cast<long>(kEngineWindow) : r), 1000L);
    if (WaitForSingleObject(feedStop_, static_cast<DWORD>(pause)) == WAIT_OBJECT_0) return;
    // The count as it is now: it may have grown during the pause.
    if (running_.load() >= static_cast<long>(kEngineWindow / 2)) continue;
    DWORD fed = 0;
    while (QueuedCount() > 0) {
      if (++fed >= kEngineWindow) break;
      UploadFileItem item;
      if (!TakeFront(item)) break;
      const std::shared_ptr<IBackupEngine> engine = Engine();
      if (WaitForSingleObject(feedStop_, 0) == WAIT_OBJECT_0 || !engine) return;
      if (FileExistsLong(CString(item.second.c_str()))) engine->UploadOutside(item.first, item.second);
    }
    if (WaitForSingleObject(feedStop_, fed * 10) == WAIT_OBJECT_0) return;
  }
}

}  // namespace backup
