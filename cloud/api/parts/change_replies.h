// Replies to the change requests of the todo driver (create folder, delete, rename, move)
// and to the client's copies.
//
// A reply finds its event by task id, brings the journal and the status cache in line with
// what the service now holds, repairs the journal rows below a renamed or deleted folder,
// looks for local changes the operation may have hidden, and removes the event. A change the
// service refuses is shown "err" and reported; it is not sent again (a later local change of
// the path queues a new event). Moves and copies are also handed to the client as a
// FileOpRecord: callback 2000 after a move, 2001 after a copy, successful or not.
//
//   reply --tolerated codes--> success --by exec type--> journal, cache --> event removed, engine woken
//         \-> failure --> "err", ReportSyncError ----------------------/
//
// Everything here runs on the engine thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "parts/todo_driver.h"
#include "skyapi/file_op_record.h"

namespace skyapi {

// What the reply handler reads of a finished command of family 20 to 24.
struct ChangeReply {
  int command = 0;
  uint32_t taskId = 0;
  int result = 0;  // error type, 0 = success
  int errorCode = 0;
  // The request failed on the way (network, a server fault), not by the service's refusal:
  // the change is sent again after the retry delay.
  bool transient = false;
  std::wstring errorText;
  // The request's parameters as sent (server form: "/" separators).
  std::wstring srcName, newName, dest;
  bool hasVersion = false;  // File.createDir: the folder's version came back
  uint32_t version = 0;
  // The reply's two description texts (the command, its result).
  std::wstring describe, resultText;
};

// The status-cache states the handler writes.
enum ReplyItemState : uint32_t { kReplySynced = 2, kReplyError = 4, kReplyWaitUp = 8, kReplyNotDown = 10 };

class IChangeReplyHost : public ITodoHost {
 public:
  virtual void JournalSave(const CloudNode& row) = 0;
  virtual void JournalDelete(const std::wstring& serverPath) = 0;
  // The server paths of the journal rows below a folder (not the folder itself).
  virtual std::vector<std::wstring> JournalListBelow(const std::wstring& folder) = 0;
  virtual void CacheRename(const std::wstring& from, const std::wstring& to) = 0;
  // The shared flag of a cached path, -1 when the cache has no entry.
  virtual int CacheSharedFlag(const std::wstring& local) = 0;
  virtual void CacheSetSharedFlag(const std::wstring& local, int flag) = 0;
  virtual void CacheSetError(const std::wstring& local, int type, int code) = 0;
  // Entries below a local folder, subfolders included, as paths relative to it ("/" between).
  virtual std::vector<std::wstring> ListFolder(const std::wstring& local) = 0;
  virtual void PushMonitorEvent(const std::wstring& local, uint32_t kind) = 0;
  virtual void QueueViewRefresh(const std::wstring& local) = 0;
  // The journal version counter and the account's used space.
  virtual void AddServerChanges(uint32_t count) = 0;
  virtual void AddUsedSpace(int64_t bytes) = 0;
  virtual void NotifyStatus() = 0;
  virtual void NotifyClient(uint32_t code, uint32_t size, const void* data) = 0;
  // Runs the next engine step at once.
  virtual void WakeEngine() = 0;
};

class ChangeReplies {
 public:
  static constexpr int kCmdCreateDir = 20, kCmdDelete = 21, kCmdRename = 22, kCmdMove = 23, kCmdCopy = 24;

  ChangeReplies(EventQueue& queue, IChangeReplyHost& host) : queue_(queue), host_(host) {}

  void Handle(ChangeReply r);
  void FixRenamedFolderRows(const std::wstring& oldPath, const std::wstring& newPath);
  void FixDeletedFolderRows(const std::wstring& folder);
  void DetectNewFilesInFolder(const std::wstring& folder);

  // A path of the request parameters ("/a/b/") as a server path ("\a\b").
  static std::wstring FromServerForm(const std::wstring& path);

 private:
  void HandleCopy(const ChangeReply& r);
  void CreatedFolder(SyncEvent& e, const ChangeReply& r);
  void Renamed(SyncEvent& e);
  void Deleted(SyncEvent& e, const ChangeReply& r);

  EventQueue& queue_;
  IChangeReplyHost& host_;
};

}  // namespace skyapi
