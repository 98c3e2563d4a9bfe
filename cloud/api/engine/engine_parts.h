// What the engine reads of the library around it (settings, per-user values) and the seams
// of the engine's parts that live elsewhere: the cloud tree, the change queue and compare
// passes, the transfer tasks and the statistics collector.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/task_dump.h"
#include "request/api_env.h"
#include "request/cloud_node.h"

namespace skyapi {

class CmdContext;

// Per-user values by key ([user] section). While no user is set a read gives 0 and
// nothing is written.
class UserSettings {
 public:
  void SetUserPresent(bool present) {
    std::lock_guard<std::mutex> hold(lock_);
    present_ = present;
  }
  int64_t Get(const std::wstring& key) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!present_) return 0;
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }
  void Set(const std::wstring& key, int64_t value) {
    std::lock_guard<std::mutex> hold(lock_);
    if (present_) values_[key] = value;
  }

 private:
  std::mutex lock_;
  bool present_ = false;
  std::map<std::wstring, int64_t> values_;
};

// The library's settings and paths that the engine reads and writes.
struct EngineSettings {
  // [sync]
  uint32_t checkVerInterval = 60;  // seconds
  uint32_t calcSpaceInterval = 60;
  uint32_t maxDownloadReq = 5;
  uint32_t autoSaveDb = 300;
  // The change queue's rest periods and upload limits, the disk-load test of uploads.
  uint32_t changeExecuteDelay = 2000, changeExecuteDelayMin = 300;
  int32_t changeExecuteDelayMinCount = 3;
  uint64_t maxUploadIoMb = 2048;
  uint32_t maxUploadReq = 10;
  // Threads that carry the first HTTP library's transfers: the engine's own and the library's
  // lane beside it (0: from the processor count).
  uint32_t transferThreads = 0;
  uint32_t diskBusySpeedMb = 15, diskBusyBigFileMb = 64;
  int64_t maxFileMb = 5120;
  std::wstring tempList = L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|";
  // [sync] use_dns: 3 lets the connectivity test decide DnsCross, any other value is used.
  int useDns = 3;
  // The built-in login host; a configured API host that differs is logged at start.
  std::wstring defaultLoginHost;
  // Folders and the account's login text.
  std::wstring dataRoot;
  std::wstring syncRoot;
  std::string loginText;
  // Written when a user's engine starts.
  std::wstring journalPath;
  std::wstring nodePagePath;
  std::wstring historyPath;
  std::wstring rootFsName;
  std::wstring thumbFsName;
  int isFat32 = 0;
  UserSettings user;
};

// The statistics collector as far as the engine feeds it: events and state transitions, kept
// in memory. Replies go to the usage statistics' collector (RouteReply), which keeps only its
// figures, not one record per reply.
class EngineStats {
 public:
  struct Event {
    int id;
    int value;
    uint32_t state;
    NetErrorInfo info;
  };
  void Count(int id, int value, uint32_t state, const NetErrorInfo* info) {
    std::function<void(int, int, uint32_t, const NetErrorInfo*)> report;
    {
      std::lock_guard<std::mutex> hold(lock_);
      events_.push_back({id, value, state, info ? *info : NetErrorInfo{}});
      report = report_;
    }
    if (report) report(id, value, state, info);
  }
  // Where each counted error goes on to (the statistics collector's error report).
  void SetErrorReport(std::function<void(int, int, uint32_t, const NetErrorInfo*)> report) {
    std::lock_guard<std::mutex> hold(lock_);
    report_ = std::move(report);
  }
  void RecordTransition(uint32_t from, uint32_t to) {
    std::lock_guard<std::mutex> hold(lock_);
    transitions_.emplace_back(from, to);
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  std::vector<std::pair<uint32_t, uint32_t>> Transitions() {
    std::lock_guard<std::mutex> hold(lock_);
    return transitions_;
  }
  size_t CountOf(int id) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t n = 0;
    for (const Event& e : events_) n += e.id == id;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<Event> events_;
  std::vector<std::pair<uint32_t, uint32_t>> transitions_;
  std::function<void(int, int, uint32_t, const NetErrorInfo*)> report_;
};

// The finish statistics: finished transfers, uploads the service already held (instant
// uploads) and the upload time they saved. The task list and callback 403 show them; the
// "finish_task_*" user settings keep them across restarts.
struct FinishCounters {
  uint32_t finished = 0;          // "finish_task_count"
  uint32_t fastCount = 0;         // "finish_task_have_count"
  uint32_t savedSeconds = 0;      // "finish_task_save_time"
  uint32_t lastUploadSpeed = 200;  // KB/s, "finish_task_last_uspeed"
  uint32_t unsavedCount = 0;      // instant uploads not yet folded into savedSeconds
  uint64_t fastBytes = 0;         // "finish_task_have_size"
  uint64_t unsavedBytes = 0;
  // The seconds that the instant uploads since the last save spared, at the last upload
  // speed; a few bytes that round to 0 seconds count one second per file.
  uint32_t UnsavedSeconds() const {
    const uint64_t seconds = unsavedBytes / (static_cast<uint64_t>(lastUploadSpeed) * 1000 + 1);
    return static_cast<uint32_t>(seconds == 0 && unsavedBytes != 0 ? unsavedCount : seconds);
  }
};

// A queued download as the CheckCloud step sees it.
class IDownloadTask {
 public:
  enum StartResult { kRunning, kFinished, kFailed };
  virtual ~IDownloadTask() = default;
  virtual bool Paused() const = 0;
  virtual bool Priority() const = 0;
  virtual bool Started() const = 0;
  virtual StartResult Start() = 0;
  virtual const CloudNode& Node() const = 0;
  virtual std::wstring LocalPath() const = 0;
};

// A finished transfer task of the ordinary sync as the engine books it.
struct FinishedTransfer {
  bool download = true;
  CloudNode item;
  std::wstring localPath;  // downloads: where the file went
  uint32_t sequence = 0;   // uploads: the request of the running change
  uint32_t newVersion = 0;  // uploads: the version the service gave the stored file
};

// A running change of the change queue that a finished upload belongs to.
struct RunningChange {
  std::wstring path;
  std::wstring sourcePath;  // set for an upload from outside the sync folder
};

// The engine's parts that are built over this core. Each step is a no-op when it has
// nothing to do; the reply handlers take the finished command of their family.
class IEngineParts {
 public:
  virtual ~IEngineParts() = default;
  virtual void ChangeEventStep() = 0;
  virtual void GroupTransferStep() = 0;
  virtual void SafeBoxStep() = 0;
  virtual void CompareAndChangeStep() = 0;
  virtual void DownloadAndCompareStep() = 0;
  virtual void OutUploadCancelStep() = 0;
  // Runs one engine step. What the parts keep on disk for a restart and change many times in
  // a step (the remembered downloads) is written once, when the step ends.
  virtual void RunStep(const std::function<void()>& step) { step(); }
  // True while no shared-group or safe-box transfer runs (the cache folders may be emptied).
  virtual bool OutsideTransfersIdle() = 0;
  // The engine data was reset: pending view work is dropped.
  virtual void DropViews() = 0;
  // Logout: the status cache is emptied and pending thumbnail requests are dropped.
  virtual void ClearUserViews() = 0;
  // The cloud tree request after a user detail in login_ok or CheckCloud.
  virtual void RequestCloudTree() = 0;
  // The engine data was reset or every transfer cancelled: the node storage forgets its
  // position and maps and counts as not saved, so the next refresh reads the stored file
  // again, saves it and compares.
  virtual void ForgetCloudTree() {}
  // Every request of the library is being cancelled, and a cancelled request never answers:
  // the running transfers of the ordinary sync end (downloads at once, uploads as dirty
  // tasks whose changes go again) instead of waiting for ever.
  virtual void EndSyncTransfers() {}
  // Commands 5, 15, 16, 17 (version and tree replies).
  virtual void OnTreeReply(CmdContext* context) = 0;
  // Commands 20 to 24 (file operations of the change queue).
  virtual void OnFileOperationReply(CmdContext* context) = 0;
  // Transfer commands; true when a task took the reply.
  virtual bool OnTransferReply(CmdContext* context) = 0;
  // Under server protection: true when a transfer reply is to be dropped (a task owns its
  // sequence number, or no running change belongs to it).
  virtual bool DropProtectedTransfer(uint32_t sequence) = 0;
  // Block progress of a running transfer command (32, 42, 45).
  virtual void OnBlockProgress(uint32_t command, uint32_t sequence, uint32_t bytesDone) = 0;
  // The status cache and the views.
  virtual void CacheUpdate(const std::wstring& path, const CloudNode& item, int state) = 0;
  virtual void CacheProgress(const CloudNode& item, uint64_t bytes, int state) = 0;
  virtual void CacheSetError(const std::wstring& path, int kind, int code) = 0;
  virtual void CacheDelete(const std::wstring& path) = 0;
  // An item record for the views (a download to a place outside the sync folder).
  virtual void NotifyViews(const std::wstring& path, const CloudNode& item, int state, int percent) = 0;
  // Transfer bookkeeping of the comparison passes and the change queue.
  virtual void ForgetRequestedDownload(const std::wstring& path) = 0;
  // A download of the server path ended well: a manual download request it belonged to is
  // done once nothing under it is left to fetch.
  virtual void DownloadEnded(const std::wstring& serverPath) = 0;
  // A download into the sync folder failed with an error that passes by itself: it is asked
  // for again after a back-off, even when nothing else happens in the cloud.
  virtual void RetryDownloadLater(const std::wstring& serverPath, const std::wstring& localPath) = 0;
  virtual bool ResolveDownloadConflict(const CloudNode& item, const std::wstring& localPath) = 0;
  // Moves a local file aside under its conflict backup name (a new file beside the cloud's
  // version, not a rename); false when the move failed (reported as "file in use").
  virtual bool MoveConflictAside(const std::wstring& localPath) = 0;
  virtual bool FindRunningChange(uint32_t sequence, RunningChange& change) = 0;
  virtual void RemoveRunningChange(uint32_t sequence) = 0;
  virtual void RemoveOutUploadsUnder(const std::wstring& path) = 0;
  // Connectivity tests, sharing and media replies (77, 78, 90 to 96, 300 to 302).
  virtual void OnServiceReply(CmdContext* context) = 0;
  // The finish statistics: loaded once the user's data folder is known, saved when the
  // worker ends, reset on the client's request (the reset sends callback 402).
  virtual void LoadFinishStats() = 0;
  virtual void SaveFinishStats() = 0;
  virtual void ResetFinishStats() = 0;
  // The client's control of a running ordinary transfer (SYNCMSG_FAST_UPLOAD,
  // SYNCMSG_PAUSE_TASK, SYNCMSG_RESUME_TASK) by its local path.
  virtual void ControlTask(uint32_t /*message*/, const std::wstring& /*localPath*/) {}
  // SYNCMSG_CANCEL_OUT_UPLOADS outside the stopped state: every running download of the
  // sync ends, its partial file discarded and its item shown as not downloaded.
  virtual void CancelAllDownloads() {}
  // The user's cache clean (user request 5): unchanged synced files are deleted locally and
  // the result goes to the client as callback 302.
  virtual void CacheClean() {}
  // A duplicate search over the cloud folders named in the text ("\" for all, else "|"
  // between folders).
  virtual void FindDuplicates(const std::wstring& /*folders*/) {}
  // The task dump: the queued local changes in queue order and the running transfers.
  virtual void CollectTaskDump(std::vector<TaskDumpEntry>& /*changes*/, uint32_t& /*downloads*/,
                               uint32_t& /*uploads*/) {}
};

// Until those parts are built the engine runs without them.
class NoEngineParts : public IEngineParts {
 public:
  void ChangeEventStep() override {}
  void GroupTransferStep() override {}
  void SafeBoxStep() override {}
  void CompareAndChangeStep() override {}
  void DownloadAndCompareStep() override {}
  void OutUploadCancelStep() override {}
  bool OutsideTransfersIdle() override { return true; }
  void DropViews() override {}
  void ClearUserViews() override {}
  void RequestCloudTree() override {}
  void OnTreeReply(CmdContext*) override {}
  void OnFileOperationReply(CmdContext*) override {}
  bool OnTransferReply(CmdContext*) override { return false; }
  bool DropProtectedTransfer(uint32_t) override { return true; }
  void CacheUpdate(const std::wstring&, const CloudNode&, int) override {}
  void CacheProgress(const CloudNode&, uint64_t, int) override {}
  void CacheSetError(const std::wstring&, int, int) override {}
  void CacheDelete(const std::wstring&) override {}
  void NotifyViews(const std::wstring&, const CloudNode&, int, int) override {}
  void ForgetRequestedDownload(const std::wstring&) override {}
  void DownloadEnded(const std::wstring&) override {}
  void RetryDownloadLater(const std::wstring&, const std::wstring&) override {}
  bool ResolveDownloadConflict(const CloudNode&, const std::wstring&) override { return false; }
  bool MoveConflictAside(const std::wstring&) override { return false; }
  bool FindRunningChange(uint32_t, RunningChange&) override { return false; }
  void RemoveRunningChange(uint32_t) override {}
  void RemoveOutUploadsUnder(const std::wstring&) override {}
  void OnBlockProgress(uint32_t, uint32_t, uint32_t) override {}
  void OnServiceReply(CmdContext*) override {}
  void LoadFinishStats() override {}
  void SaveFinishStats() override {}
  void ResetFinishStats() override {}
};

}  // namespace skyapi
