// skysync's transfer tasks: one file moving between the sync folder and the cloud space in
// blocks of 512 KiB. `CSyncFile` is what every task has (record, blocks, requests in flight,
// hosts, progress, the one end report); `CSyncDownloadFile` and `CSyncUploadFile` are the
// two directions. The block work itself (hashing, block list, compression, decoding, the
// disk's block cache, the final move) is the engine library's (engine/block_transfer.h),
// shared with skyapi.
//
// Download states:            Upload states:
//   0 new                       0 new
//   1 info requested (30)       1 address requested (40)
//   2 meta requested (31),      2 block list sent (41)
//     blocks flowing (32)       3 blocks being sent (42)
//                               4 commit (43) or single request (45) sent
//                               5 add requested (44)
//
// Every end goes through ReportEnd, once: the host's OnTransferDone takes the task out of its
// queue and destroys it, so nothing may touch the task after ReportEnd returns. An upload
// that cannot read its file sets its failed flag instead and is removed by the engine.
// Everything runs on the engine thread; replies reach a task only when its pending list holds
// their request number.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/block_transfer.h"
#include "sync/tree/file_record.h"
#include "sync/transfer/progress.h"
#include "sync/request/request_compose.h"
#include "win/types.h"

namespace skysync {

class SyncCommand;
class CSyncFile;

// Progress update types of RouteTaskUpdate.
enum TaskUpdateType : int32_t {
  kTaskDownloadAdded = 0,
  kTaskDownloadRemoved = 1,
  kTaskDownloadProgress = 2,
  kTaskUploadAdded = 3,
  kTaskUploadRemoved = 4,
  kTaskUploadProgress = 5,
};

// What a transfer task needs of the engine that runs it.
class ITransferHost {
 public:
  virtual ~ITransferHost() = default;
  // Composes and sends a request; its number, 0 when nothing was sent.
  virtual uint32_t SendCommand(SendRequest request) = 0;
  virtual bool IsStopEvent() = 0;
  virtual engine::LocalBlockCache& BlockCache() = 0;
  // ".Vexacache\files" of the sync folder: where the temporary files of downloads lie.
  virtual std::wstring CacheFilesDir() = 0;
  virtual std::wstring SyncFolder() = 0;
  // The session's transfer key and iv; encrypted when trans_encrypt is on.
  virtual engine::BlockCoding Coding() = 0;
  // The end of a task (it owns and destroys the task).
  virtual void OnTransferDone(CSyncFile* task, int32_t type, int32_t code, const std::wstring& message) = 0;
  // May the finished download replace the local file? (Keeps a changed one as a backup.)
  virtual bool ResolveDownloadConflict(const std::wstring& /*localPath*/, const SyncFileRecord& /*record*/) {
    return true;
  }
  virtual void RouteTaskUpdate(const ProgressItem& /*item*/, int32_t /*updateType*/) {}
  // Downloads the engine's last step counted as running.
  virtual int RunningDownloads() { return 0; }
  // Running events of the change-event queue (uploads, folder creations, renames...).
  virtual int RunningEvents() { return 0; }
  // The HTTP library's current upload speed in KiB/s (0 without an answer).
  virtual int UploadSpeedKb() { return 0; }
  // The address rule of the host lists (the API test's "DnsCross").
  virtual int DnsCross() { return 0; }
  // Status record to the client, at most once a second.
  virtual void SendStatusTick() {}
  // A file the service already held ("have").
  virtual void CountInstantUpload(uint64_t /*bytes*/) {}
  // Bytes not sent thanks to compression.
  virtual void AddSavedBytes(uint64_t /*bytes*/) {}
  // A download sent a block request to `host` (`further`: its other addresses).
  virtual void OnBlockRequested(uint64_t /*fileSize*/, const std::wstring& /*host*/, const std::wstring& /*further*/) {}
};

struct TransferBlock {
  uint32_t index = 0;  // from 1
  std::wstring hash;
  uint32_t size = 0;
  uint64_t offset = 0;
  bool done = false;
  std::wstring dt;     // downloads: the service's value for the block request
};

struct InFlightEntry {
  uint32_t request = 0;
  std::wstring hash;
  uint32_t index = 0;
};

class CSyncFile {
 public:
  CSyncFile(ITransferHost& host, const SyncFileRecord& record, int download);
  virtual ~CSyncFile();
  CSyncFile(const CSyncFile&) = delete;
  CSyncFile& operator=(const CSyncFile&) = delete;

  virtual void OnCommand(SyncCommand& command) = 0;

  void SetLocalPath(const std::wstring& path) { localPath_ = path; }
  const std::wstring& GetLocalPath() const { return localPath_; }
  void SetOwnerEvent(const void* event) { ownerEvent_ = event; }
  const void* GetOwnerEvent() const { return ownerEvent_; }
  int IsDownload() const { return download_; }
  uint32_t GetNewVersion() const { return newVersion_; }
  void SetPriority() { priority_ = true; }
  bool IsPriority() const { return priority_; }
  bool IsNotStarted() const { return state_ == 0; }
  bool IsInterruptible() const { return state_ != 1 && state_ != 4 && state_ != 5; }
  bool IsFinished() const { return finished_; }
  bool HasEnded() const { return ended_; }
  int State() const { return state_; }
  bool OwnsRequest(uint32_t request) const;
  const SyncFileRecord& Record() const { return record_; }
  const std::vector<TransferBlock>& Blocks() const { return blocks_; }
  const ProgressItem& Progress() const { return progress_; }
  // Tells concurrent tasks apart in the log.
  uint32_t Number() const { return number_; }
  const std::wstring& CurrentHost() const { return currentHost_; }
  const std::wstring& HostList() const { return hostList_; }

  void UpdateProgress();
  // The one end of a task: progress, 2007 becomes CloudFull, then the host's OnTransferDone
  // (which destroys the task). A second call does nothing.
  void ReportEnd(int32_t type, int32_t code, const std::wstring& message);
  // The end for a failed reply, or one without the record it should carry (ServerProtocol,
  // "unusable").
  void ReportReplyError(const SyncCommand& command);

 protected:
  // Block helpers.
  int InFlightCount() const { return static_cast<int>(inFlight_.size()); }
  bool AllBlocksDone() const;
  TransferBlock* NextBlockToRequest();
  bool MarkDone(const std::wstring& hash);
  InFlightEntry* FindInFlight(uint32_t request);
  void AddInFlight(uint32_t request, const std::wstring& hash, uint32_t index);
  void RemoveInFlight(uint32_t request);
  // 0 when every byte was written; else the error (1 when there is none), the file closed.
  DWORD WriteBlock(uint64_t offset, const void* bytes, DWORD length);
  void CloseFile();
  // Sends and remembers the request as this task's; its number (0: nothing sent).
  uint32_t Send(SendRequest request);
  // Sends, or ends the task with a network error when nothing could be sent; false then
  // (the task is gone).
  bool SendOrEnd(SendRequest request);
  // Primary, current host and host list of an info or address reply (`backupComma`: the
  // backup address ends with "," as the other entries do).
  void TakeHosts(const HostGroup& group, const std::wstring& url1, const std::wstring& url2, bool backupComma);

  ITransferHost& host_;
  int download_;
  SyncFileRecord record_;
  const void* ownerEvent_ = nullptr;
  std::vector<uint32_t> pending_;
  std::vector<TransferBlock> blocks_;
  std::vector<InFlightEntry> inFlight_;
  std::wstring localPath_;
  std::wstring tid_;
  HANDLE file_ = nullptr;
  uint32_t newVersion_ = 0;
  ProgressItem progress_;
  uint32_t startTick_ = 0;
  std::wstring primaryHost_, currentHost_, hostList_;
  bool finished_ = false, priority_ = false, nothingToSend_ = false, ended_ = false;
  int state_ = 0;
  uint32_t number_;
};

class CSyncDownloadFile : public CSyncFile {
 public:
  CSyncDownloadFile(ITransferHost& host, const SyncFileRecord& record);
  ~CSyncDownloadFile() override;

  void Start();
  void OnCommand(SyncCommand& command) override;

  const std::wstring& TempPath() const { return tempPath_; }
  uint64_t LocalBytes() const { return localBytes_; }
  // Blocks found again by the resume scan in the temporary file (0) and the target (1).
  int Resumed(int which) const { return resumed_[which]; }
  uint32_t BlocksRequested() const { return blocksRequested_; }
  // Block requests in flight: 2 when more than 3 downloads run, else 5.
  static int BlockLimit(int runningDownloads) { return runningDownloads > 3 ? 2 : 5; }

 private:
  bool PrepareTmpFile();
  void RequestInfo();
  void OnInfoReply(SyncCommand& command);
  void RequestMeta();
  void OnMetaReply(SyncCommand& command);
  void ResumeScan();
  int Scan(HANDLE file, bool fromTarget);
  void RequestBlocks();
  bool CopyFromDisk(const std::wstring& source, uint64_t offset, const TransferBlock& block);
  // False when the task ended (nothing could be sent).
  bool RequestBlock(const TransferBlock& block);
  void OnBlockReply(SyncCommand& command);
  int ProcessBlock(SyncCommand& command, const TransferBlock& block);
  void Finish();

  std::wstring nid_, dt_;
  uint64_t localBytes_ = 0;
  bool compress_ = false;
  std::wstring tempPath_;
  int resumed_[2] = {0, 0};
  uint32_t blocksRequested_ = 0;
};

class CSyncUploadFile : public CSyncFile {
 public:
  static constexpr uint64_t kBigFile = 67108864;  // logged while hashing

  CSyncUploadFile(ITransferHost& host, const SyncFileRecord& record);
  ~CSyncUploadFile() override;

  void DoSync();
  void OnCommand(SyncCommand& command) override;

  bool Failed() const { return failed_; }
  // The cloud version this upload replaces (its content hash; "" for a file the cloud never
  // had): the service refuses the upload with kCodeCloudMovedOn when the file has moved on
  // from it since, and the queue then keeps both versions.
  void SetBase(const std::wstring& hash) {
    baseHash_ = hash;
    hasBase_ = true;
  }
  uint64_t HeldBytes() const { return serverHeld_; }
  uint64_t SavedBytes() const { return saved_; }
  uint32_t BlocksSent() const { return blocksSent_; }
  // Block requests in flight at an upload speed (KiB/s) with that many running events;
  // never below 1, or a task would wait for replies of requests it never sent.
  static int BlockLimit(int speedKb, int running);

 private:
  bool HashFile();
  void RequestAddress();
  void OnAddressReply(SyncCommand& command);
  void RequestCompare();
  void OnCompareReply(SyncCommand& command);
  void SendBlocks();
  bool UploadBlock(const TransferBlock& block);
  void OnBlockReply(SyncCommand& command);
  void UploadWhole();
  void RequestCommit();
  void OnCommitReply(SyncCommand& command);
  void RequestAdd(const std::wstring& token);
  void OnAddReply(SyncCommand& command);
  bool Compress(const unsigned char* data, uint32_t length, std::string& out, std::wstring& ratioText);
  std::wstring FileHash() const { return record_.contentHash; }
  const std::wstring* Base() const { return hasBase_ ? &baseHash_ : nullptr; }

  std::wstring baseHash_;
  bool hasBase_ = false;
  std::wstring tk_;
  uint64_t serverHeld_ = 0, saved_ = 0;
  std::vector<unsigned char> content_;  // the whole file, for a single-request upload
  bool failed_ = false, noCompression_ = false;
  uint32_t blocksSent_ = 0;
  // The address request is sent again on a "server protection" answer, at most this often.
  static constexpr int kProtectResends = 5;
  int addressResends_ = 0, compareResends_ = 0;
};

}  // namespace skysync
