// The base of one file transfer between a local file and a cloud path: identity and kind,
// the task's copy of the node, the commands in flight, the 512 KiB block list with its
// table of block requests, the transfer hosts, progress, pausing, finishing and the
// cancelling of unfinished library tasks. Tasks live on the engine thread; the engine
// routes each finished command to the task that owns its sequence number.
//
// Download states (block_download.h):
//   0 new --Start--> 1 info requested (30; a group or safe-box task starts at 3; an empty
//                    file is made at once and never asks)
//   1 --info--> 2 copying a local file with the content --copied--> end
//                                                     --source unusable--> 3
//   1 --info, no local copy--> 3 to fetch --temporary file ready--> 4
//   4 --meta requested (31)--> 5 --meta--> 6 blocks flowing (32) --whole and moved--> 7
//   every end, with its result or its error, goes through 7 finished
//
// Upload states (block_upload.h):
//   0 new --DoSync: hashed--> 1 address requested (40)
//   0 --DoSync, a file of one block with the host's preparer--> 6 preparing --prepared--> 1
//   1 --held by the service ("have")--> end
//     --no transfer host--> 5 add requested (44, 144, 244)
//     --small file--> 4 single request sent (45)
//     --else--> 2 block list sent (41) --compared--> 3 blocks being sent (42)
//   3 --all blocks there--> 4 commit sent (43)
//   4 --committed--> end, or --needs an add--> 5 --added--> end
//   1 and 2 ask again, later, on a corrupt reply (AwaitsTick), a few times at most.
//   Dirty end (the failed flag, host's UploadFailed): the file cannot be read or changed
//   under the task, a sync task's request failed on the way, the commit found blocks
//   missing (kCodeBlocksMissing), or the engine cancelled the task's requests (Abandon).
//
// A task ends once: Finish, with its result, or an upload's dirty end. The first end takes
// it (TakeEnd); any later one is logged and changes nothing, and so does every reply that
// reaches an ended task, which only waits for its host to drop it (never from inside the
// end).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "request/cloud_node.h"
#include "request/api_env.h"
#include "request/transfer_replies.h"
#include "win/types.h"

class IHttpLibrary;

namespace skyapi {

class CmdMgr;
class CmdContext;
class CSyncFile;
class CopyCache;
class BlockSourceRegistry;
class FilePreparer;

// Task kinds.
enum TransferKind : int { kTransferSync = 0, kTransferGroup = 1, kTransferSafeBox = 2 };

// Status events of a task.
enum TaskEvent : int {
  kEventDownloadAdded = 0,
  kEventDownloadEnded = 1,
  kEventDownloadProgress = 2,
  kEventUploadAdded = 3,
  kEventUploadEnded = 4,
  kEventUploadProgress = 5,
};

// Library settings of the [sync] section that the transfers read.
struct TransferSettings {
  int zipLevel = 6;
  std::wstring zipBlacklist =
      L"|.asf|.wm|.wmv|.ram|.rm|.rmvb|.m2ts|.mpe|.mpeg|.mpg|.tp|.ts|.m4b|.mp4|.3g2|.3gp|.mov|.f4v|.flv|.aac|.ape|"
      L".bik|.dts|.flac|.m4a|.mkv|.mp3|.mts|.ogg|.pmp|.ra|.wma|.wv|.cr2|.crw|.jpeg|.jpg|.orf|.pef|.png|";
  int zipMinRate = 85;
  int zipMinSize = 512;
  int32_t fastUploadLimit = 65536;  // a loaded value of 524288 or more is kept as 524288
};

// What a transfer task needs of the engine that runs it. The defaults suit a host without
// a sync folder, journal or status cache.
class ITransferHost {
 public:
  virtual ~ITransferHost() = default;

  virtual CmdMgr& Commands() = 0;
  virtual const TransferSettings& Settings() = 0;
  // The library asked for speeds and cancelled tasks; the command manager's first binding.
  virtual IHttpLibrary* HttpLibrary();
  // The engine's stop event.
  virtual bool IsStopEvent() { return false; }

  // Status events and the end of a sync task. The engine drops a finished task only after
  // the call returns, never from inside it.
  virtual void ReportTaskEvent(int /*kind*/, const CloudNode& /*item*/, int /*event*/) {}
  virtual void OnTransferFinished(CSyncFile* /*task*/, int /*type*/, int /*code*/, const std::wstring& /*text*/) {}
  virtual void NotifyGroupEvent(const std::wstring& /*serverPath*/, const std::wstring& /*text*/,
                                const std::wstring& /*groupContext*/, int /*finished*/, int /*value*/, int /*type*/,
                                int /*code*/) {}
  virtual void NotifySafeBoxEvent(const std::wstring& /*serverPath*/, const std::wstring& /*text*/,
                                  const std::wstring& /*nid*/, int /*finished*/, int /*value*/, int /*type*/,
                                  int /*code*/) {}
  virtual void NotifyTaskInfo(CSyncFile* /*task*/) {}
  // A task took a command's sequence number, or forgot its numbers (pause, end): a host
  // that routes replies keeps its index of owners by number with these.
  virtual void CommandOwned(CSyncFile& /*task*/, uint32_t /*sequence*/) {}
  virtual void CommandsForgotten(CSyncFile& /*task*/, const std::vector<uint32_t>& /*sequences*/) {}
  virtual void AddPausedTask(bool /*download*/) {}
  virtual void RemovePausedTask(bool /*download*/) {}

  // Uploads.
  // The threads that read and hash the files of one block for the upload tasks, and hand
  // the results back to the engine's thread (null, or not running: the tasks do it
  // themselves, there).
  virtual FilePreparer* FilePreparation() { return nullptr; }
  virtual bool IsCancelledUpload(const std::wstring& /*serverPath*/) { return false; }
  // An upload task can no longer go on (its failed flag is set): a host that keeps a list
  // of tasks drops it at its next step without looking at the others.
  virtual void UploadFailed(CSyncFile& /*task*/) {}
  // A task waits for a time to pass (a request to send again): the host's step calls its
  // Tick until AwaitsTick answers false.
  virtual void TickWanted(CSyncFile& /*task*/) {}
  virtual int RunningUploadCount() { return 0; }
  virtual void AddInstantUpload(uint64_t /*bytes*/) {}
  // Bytes not sent thanks to compression, for the transfer rate meter.
  virtual void AddSavedBytes(uint64_t /*bytes*/) {}
  virtual int TempUploadLimit() { return 0; }
  virtual void SetTempUploadLimit(int /*kbPerSecond*/) {}

  // Downloads.
  virtual int RunningDownloadCount() { return 0; }
  virtual bool IsSyncPath(const std::wstring& /*localPath*/) { return false; }
  // The cache's "files" folder for temporary files of downloads into the sync folder.
  virtual std::wstring FilesDir() { return std::wstring(); }
  // The item's path in the sync folder ("" without one).
  virtual std::wstring SyncLocalPath(const std::wstring& /*serverPath*/) { return std::wstring(); }
  // A journal entry's local file with the same content.
  virtual std::wstring FindLocalCopy(const CloudNode& /*item*/) { return std::wstring(); }
  virtual bool ResolveDownloadConflict(const CloudNode& /*item*/, const std::wstring& /*localPath*/) { return true; }
  virtual bool IsDownloadCancelled(const std::wstring& /*path*/) { return false; }
  virtual void HandleSyncError(int /*kind*/, int /*code*/, const std::wstring& /*path*/) {}
  virtual CopyCache* Copies() { return nullptr; }
  virtual BlockSourceRegistry* BlockSources() { return nullptr; }
  virtual void CacheUpdate(const std::wstring& /*path*/, const CloudNode& /*item*/, int /*state*/) {}
  virtual void CacheProgress(const CloudNode& /*item*/, uint64_t /*bytes*/, int /*state*/) {}
  // Copies a local source to the destination through the temporary path: 1 copied,
  // 2 source unusable, 3 destination unusable.
  virtual int CopyLocalFile(const std::wstring& source, const std::wstring& destination, const CloudNode& item,
                            const std::wstring& tempPath);
  virtual std::wstring VolumeFsName(const std::wstring& path);
  virtual bool IsFat32() { return false; }
  // The key of the open safe box ("" while none is open).
  virtual std::wstring SafeBoxKey() { return std::wstring(); }
};

// A file of a running download in the cache's files folder: "<folder>/<stem>_<hash><ending>".
std::wstring CacheTransferFile(const std::wstring& filesDir, const std::wstring& stem, const std::wstring& hash,
                               const wchar_t* ending);
// The part file of a download into the sync folder. Its stem is the target's server path
// with each separator as '_', so that a download of the same content to the same place finds
// it again, in this run or the next, and takes the blocks it already holds.
std::wstring DownloadPartFile(const std::wstring& filesDir, const std::wstring& serverPath, const std::wstring& hash);

// A block with a request on the way.
struct BlockRequest {
  uint32_t sequence = 0;
  std::wstring hash;
  int index = 0;
};

class CSyncFile {
 public:
  CSyncFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item, int download, int kind);
  virtual ~CSyncFile();
  CSyncFile(const CSyncFile&) = delete;
  CSyncFile& operator=(const CSyncFile&) = delete;
  // The size above which a file's hash lets the HTTP library's worker drive the transfers.
  static constexpr uint64_t kLongHash = 33554432;  // 32 MiB

  // Handles a finished command this task owns.
  virtual void OnCommand(CmdContext& context) = 0;
  // Time passes (tick count now): a task that waits to ask again sends its request once it
  // is due. Called by the engine's step, on the engine thread.
  virtual void Tick(uint32_t /*now*/) {}
  // True while the task waits for a Tick to send something.
  virtual bool AwaitsTick() const { return false; }

  void SetLocalFile(const std::wstring& path) { localPath_ = path; }
  std::wstring GetLocalFile() const { return localPath_; }
  void SetGroupInfo(const std::wstring& groupId, const std::wstring& groupAddress);
  // The safe-box step sets kind 2, the API host as group address and the safe key of the
  // request that made the task; the task sends that key for as long as it runs.
  void SetSafeBoxInfo(const std::wstring& groupAddress, const std::wstring& safeKey);
  // The "safe_key" that the task's requests send: its own for a safe-box task, the host's
  // current one otherwise.
  std::wstring SafeKey() const;
  void SetTaskNumber(uint32_t n) { taskNumber_ = n; }
  uint32_t GetTaskNumber() const { return taskNumber_; }
  uint32_t GetNewVersion() const { return newVersion_; }
  int IsDownload() const { return download_; }
  int GetKind() const { return kind_; }
  const CloudNode& GetItem() const { return item_; }
  void CopyItem(CloudNode& out) const { out = item_; }
  int ErrorType() const { return errorType_; }
  int ErrorCode() const { return errorCode_; }
  int Succeeded() const { return succeeded_; }
  void SetSucceeded(int value) { succeeded_ = value; }
  int IsStored() const { return stored_; }

  int IsPriority() const { return priority_; }
  void SetPriority();
  int IsPaused() const { return paused_; }
  void Pause();
  void ClearPause();

  bool OwnsCommand(uint32_t sequence);
  void OnBlockProgress(uint32_t sequence, uint64_t bytes);

  bool IsNew() const { return state_ == 0; }
  void ResetState() { state_ = 0; }
  bool IsInterruptible() const { return state_ != 1 && state_ != 4 && state_ != 5; }
  int State() const { return state_; }

  void UpdateProgress();
  // The end with a result: progress, kCodeCloudFull counted as CloudFull, then the host's
  // OnTransferFinished (a sync task) or the group's or safe box's event. Nothing once the
  // task has ended.
  void Finish(int type, int code, const std::wstring& text);
  // True once the task has ended (Finish or a dirty end).
  bool HasEnded() const { return ended_; }

  // Block helpers.
  void RegisterBlockRequest(const std::wstring& hash, int index, uint32_t sequence);
  BlockRequest* FindBlockRequestById(uint32_t sequence);
  BlockRequest* FindBlockRequestByHash(const std::wstring& hash);
  void RemoveBlockRequest(const std::wstring& hash);
  bool MarkBlockDoneByHash(const std::wstring& hash, int value);
  int CountBlocksInFlight() const { return static_cast<int>(requests_.size()); }
  bool AllBlocksDone() const;
  BlockInfo* NextBlockToSend();
  BlockInfo* FindBlockByHash(const std::wstring& hash);
  const std::vector<BlockInfo>& Blocks() const { return blocks_; }

  // Transfer host, current host and host list from a reply's host group.
  void SetTransferHosts(const HostGroup& group);
  const std::wstring& CurrentHost() const { return currentHost_; }
  const std::wstring& HostList() const { return hostList_; }

 protected:
  void AddCommand(uint32_t sequence);
  void CloseFile();
  // The library's figure for a name ("speed_up", "speed_down"); 0 when it gives none.
  int LibraryInt(const char* name);
  uint32_t LogId() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
  void ReportEvent(int event);
  // A file larger than kLongHash is hashed in one step of the engine's thread: while it is,
  // the library's own worker drives the other transfers instead of that thread (which takes
  // them back at its next wait), so that they do not stand still for the whole hash.
  void LetTheWorkerDriveWhileHashing(uint64_t size);
  // Marks the task ended: true for the first end, false (and a log line naming the late
  // end) for any later one, which must then do nothing.
  bool TakeEnd(const wchar_t* how, int type, int code);

  ITransferHost& host_;
  int download_;
  CloudNode item_;
  uint32_t ownerThread_;
  uint32_t taskNumber_ = 0;
  std::vector<uint32_t> httpTasks_;
  std::vector<uint32_t> commands_;
  std::vector<BlockInfo> blocks_;
  std::vector<BlockRequest> requests_;
  std::wstring localPath_;
  std::wstring transferId_;
  std::wstring blockKey_;
  HANDLE file_ = nullptr;
  uint32_t newVersion_ = 0;
  uint32_t creationTick_ = 0;
  int errorType_ = 0;
  int errorCode_ = 0;
  int succeeded_ = 0;
  std::mutex lock_;
  std::wstring transferHost_;
  std::wstring currentHost_;
  std::wstring hostList_;
  int stored_ = 0;
  int addPending_ = 0;
  int kind_;
  std::wstring groupId_;
  std::wstring groupAddress_;
  std::wstring safeKey_;
  int priority_ = 0;
  int paused_ = 0;
  int state_ = 0;
  bool ended_ = false;
};

}  // namespace skyapi
