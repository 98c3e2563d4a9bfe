// CBackupFileCache: the process-wide throttle between the backup task items and the
// engine. Items queue uploads per command; a feed thread hands them to the engine's upload
// from outside the mirror in passes of at most 999, only while the engine holds fewer than
// 500 transfer tasks, and a status thread keeps the engine's count. Waits run on the
// platform's clock (win::ManualClock moves them in tests).
#pragma once
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backup/engine.h"
#include "win/types.h"

namespace backup {

class CBackupCommandBase;

class CBackupFileCache {
 public:
  static constexpr size_t kQueueLimit = 2000;
  static constexpr uint32_t kEngineWindow = 1000;

  struct UploadFileItem {
    std::wstring first;   // the target's mirror path
    std::wstring second;  // the local path
  };

  static CBackupFileCache& Instance();
  CBackupFileCache();
  ~CBackupFileCache();
  CBackupFileCache(const CBackupFileCache&) = delete;
  CBackupFileCache& operator=(const CBackupFileCache&) = delete;

  void SetEngine(std::shared_ptr<IBackupEngine> engine);
  void SetEngine(desk::ZErozeimpl* binding) { SetEngine(BindEngine(binding)); }
  std::shared_ptr<IBackupEngine> Engine() const;

  // False without engine or with kQueueLimit uploads queued. A command that no longer
  // exists queues under id 0.
  bool AddUpload(const std::wstring& mirrorPath, const std::wstring& localPath,
                 const std::weak_ptr<CBackupCommandBase>& command);
  bool HasPending(const std::weak_ptr<CBackupCommandBase>& command) const;
  void RemoveCommand(const std::weak_ptr<CBackupCommandBase>& command);
  void RemoveCommand(int id);
  // Drops the engine, stops both threads (waiting for them) and empties the queues.
  void Reset();

  size_t QueuedCount() const;
  uint32_t Running() const { return static_cast<uint32_t>(running_.load()); }

 private:
  static int IdOf(const std::weak_ptr<CBackupCommandBase>& command);
  void StartThreads();
  void StopThreads();
  void StatusThread();
  void FeedThread();
  bool TakeFront(UploadFileItem& out);

  mutable std::mutex lock_;  // queues_, engine_
  std::map<int, std::deque<UploadFileItem>> queues_;
  std::shared_ptr<IBackupEngine> engine_;
  std::atomic<long> running_{0};
  std::mutex threadLock_;
  HANDLE feedStop_ = nullptr, statusStop_ = nullptr;
  std::thread feed_, status_;
};

}  // namespace backup
