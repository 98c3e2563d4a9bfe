// The todo driver: queued local changes become work on the service.
//
// Each busy engine step takes events in the order PickNextEvent chooses and builds each one:
// a folder to create, a delete, a rename or move is sent as one request; a file becomes an
// upload task. An event that cannot run now rests 15 seconds; one that cannot run at all is
// shown "err"; one with nothing to do on the service leaves the queue.
//
// Everything here runs on the engine thread.
#pragma once
#include <cstdint>
#include <string>

#include "parts/event_queue.h"

namespace skyapi {

enum RequestResult : uint32_t {
  kReqSent = 0,        // request sent or upload started; the event's task id is set
  kReqRetry = 1,       // not possible now
  kReqFailed = 2,      // the event cannot be executed
  kReqDropped = 3,     // nothing to do on the service
  kReqFolderGone = 5,  // the folder to create no longer exists locally
};

// What the driver reads of a local file or folder.
struct LocalFileFacts {
  uint64_t size = 0;
  uint32_t ctime = 0;  // Unix seconds
  uint32_t mtime = 0;
  uint32_t attr = 0;
  bool isFolder = false;
};

// Status-cache states the driver writes.
enum TodoItemState : uint32_t { kTodoIgnore = 1, kTodoSynced = 2, kTodoError = 4, kTodoNotDown = 10 };

class ITodoHost {
 public:
  virtual ~ITodoHost() = default;
  // Raw changes still wait in the monitor queue (read under its lock).
  virtual bool MonitorHasData() = 0;
  virtual bool ReadLocalFile(const std::wstring& path, LocalFileFacts& facts) = 0;
  virtual bool PathExists(const std::wstring& path) = 0;
  virtual bool IsTempOrReservedName(const std::wstring& path) = 0;
  // False while another program writes the file in a way that forbids reading it now.
  virtual bool CanOpenForUpload(const std::wstring& path) = 0;
  virtual uint64_t MaxFileSize() = 0;
  // Bytes per second the disk is busy with; 0 while the disk monitor is off.
  virtual uint32_t DiskBusyBytesPerSecond() = 0;
  virtual void ReportSyncError(int kind, int code, const std::wstring& text) = 0;
  // The busy-disk rule holds the event's upload back: the transfer list shows why it waits.
  virtual void ShowWaitingForDisk(const SyncEvent& e) = 0;
  // The requests; each returns the request's task id, 0 when none could be made. Paths are
  // full server paths.
  // The times as the request's "fctime" and "fmtime" fields (see ReqCreateDir).
  virtual uint32_t SendCreateDir(const std::wstring& serverPath, uint32_t fctime, uint32_t fmtime, uint32_t attr) = 0;
  virtual uint32_t SendDelete(const std::wstring& serverPath, bool folder) = 0;
  virtual uint32_t SendRename(const std::wstring& source, const std::wstring& newPath, bool folder) = 0;
  virtual uint32_t SendMove(const std::wstring& source, const std::wstring& newPath, bool folder) = 0;
  // Starts the upload of the source file to the event's item; the task id, 0 when none started.
  virtual uint32_t StartUpload(const SyncEvent& e, const std::wstring& source) = 0;
  virtual bool JournalGet(const std::wstring& serverPath, CloudNode& row) = 0;
  // The status cache by local path.
  virtual bool CacheLookup(const std::wstring& local, CloudNode& item, uint32_t& state) = 0;
  virtual void CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t state) = 0;
  virtual void CacheDelete(const std::wstring& local) = 0;
  virtual void CacheChangeStatus(const std::wstring& local, uint32_t state) = 0;
};

// The [sync] settings of the driver.
struct TodoSettings {
  uint32_t diskBusySpeedMb = 15;   // disk_busy_speed_mb
  uint32_t diskBusyBigFileMb = 64;  // disk_busy_big_file_mb
};

class TodoDriver {
 public:
  static constexpr uint32_t kRetryMs = 15000;
  static constexpr int kErrorFileTooBig = 17;

  TodoDriver(EventQueue& queue, ITodoHost& host) : queue_(queue), host_(host) {}

  // Sends what PickNextEvent hands out until it hands out nothing, or raw changes arrive.
  void RunEvents(const EventQueueSettings& queueSettings, const TodoSettings& settings);
  RequestResult BuildRequest(SyncEvent& e, const TodoSettings& settings);

 private:
  RequestResult Sent(SyncEvent& e, uint32_t taskId);
  RequestResult CreateDir(SyncEvent& e);
  RequestResult Delete(SyncEvent& e);
  RequestResult Rename(SyncEvent& e);
  RequestResult Upload(SyncEvent& e, const TodoSettings& settings);

  EventQueue& queue_;
  ITodoHost& host_;
};

}  // namespace skyapi
