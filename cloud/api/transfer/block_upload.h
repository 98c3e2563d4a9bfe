// One upload of a local file into the cloud: hashing in 512 KiB blocks, the upload
// address (instant upload when the service holds the content), the single-request upload
// of small files, the block comparison, the missing blocks several at a time (compressed
// where it pays), the commit and the add to the folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/block_transfer.h"
#include "transfer/file_prep.h"
#include "transfer/transfer_task.h"

namespace skyapi {

// Upload states.
enum UploadState : int {
  kUploadNew = 0,
  kUploadAddrSent = 1,
  kUploadCompareSent = 2,
  kUploadSendingBlocks = 3,
  kUploadCommitSent = 4,
  kUploadAddSent = 5,
  // A file of one block is made ready on the host's file preparer (DoSync); the task goes on
  // when the result comes back (OnFilePrepared).
  kUploadPreparing = 6,
};

class CSyncUploadFile : public CSyncFile {
 public:
  static constexpr uint64_t kBigFile = 33554432;  // 32 MiB
  static constexpr uint32_t kWorkBufferSize = engine::kUploadBufferSize;

  CSyncUploadFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item);
  ~CSyncUploadFile() override;

  // Bytes that all upload tasks together may keep from hashing on for files of one block
  // (above the single-request limit); a file beyond it is read again when its block goes.
  static constexpr uint64_t kHeldBudget = 64ull << 20;
  // Bytes held now by all tasks (tests).
  static uint64_t HeldBytes();

  // Starts the task: hashes the file and asks for an address. A file of one block is read
  // and hashed on the host's file preparer when it has one (the task waits meanwhile in
  // kUploadPreparing), else, like every larger file, here on the engine thread.
  void DoSync();
  // Engine thread: the preparer's result for this task (see DoSync).
  void OnFilePrepared(const std::shared_ptr<PreparedFile>& job);
  // A preparation of a queued upload, made before its task exists so that the task finds its
  // file read and hashed: null for a file the preparer does not take (empty, or larger than
  // a block). Submitting it is the caller's.
  static std::shared_ptr<PreparedFile> NewPreparation(ITransferHost& host, const std::wstring& localPath,
                                                      const CloudNode& item);
  // Before the first DoSync: the preparation made ahead for this file at `madeTick`, which
  // DoSync then takes over instead of asking for one of its own, unless it is older than
  // kPreparedFreshMs (the file may have changed since; an upload that began paused may start
  // long after).
  static constexpr uint32_t kPreparedFreshMs = 1000;
  void TakePreparation(std::shared_ptr<PreparedFile> job, uint32_t madeTick) {
    ahead_ = std::move(job);
    aheadTick_ = madeTick;
  }
  void OnCommand(CmdContext& context) override;
  void Tick(uint32_t now) override;
  bool AwaitsTick() const override { return pendingSend_ != nullptr; }

  // A corrupt reply document to the address or the compare request (the service's answer
  // when it protects itself) is answered by asking again: at most this many times per
  // step, the first after kFirstResendDelayMs and each further one after twice the wait
  // before it; then the task ends with the error. Asking again at once, without end, sent
  // the compare request some 400 times a second to a service that kept failing.
  static constexpr int kCorruptReplyResends = 2;  // as the library's own retries of a request
  static constexpr uint32_t kFirstResendDelayMs = 1000;

  // The cloud version this upload replaces (its content hash; "" for a file the cloud never
  // had): the service refuses the upload when the file has moved on from it since
  // (kCodeCloudMovedOn), and the engine then keeps both versions.
  void SetBase(const std::wstring& hash) {
    baseHash_ = hash;
    hasBase_ = true;
  }

  int Failed() const { return failed_; }
  // The task's requests were cancelled under it (they never answer): it ends as a dirty
  // task, and its change goes again.
  void Abandon() { SetFailed(); }
  uint64_t ServerHeldBytes() const { return serverHeld_; }
  uint64_t SavedBytes() const { return saved_; }
  // Blocks (or whole-file requests) sent by this task.
  uint32_t BlocksSent() const { return blocksSent_; }
  // Block request limit of the next pass (speed in KB/s, uploads running).
  static int BlockLimit(int speedKb, int running);
  // Compresses a block into the target when it pays; the no-compression flag turns on at
  // the first block that does not shrink enough.
  bool CompressBlock(const unsigned char* source, uint32_t length, unsigned char* target, uint32_t& targetLength,
                     const std::wstring& serverPath, std::wstring& ratioText);

 private:
  // Sets the failed flag and tells the host, once.
  void SetFailed();
  // The open that failed: the task ends dirty.
  void OpenFailed(int error);
  // Hashes the file on this thread (big files, and any file without a preparer) and goes on.
  void HashHere();
  // After the hash: an empty one ends the task dirty, else the address is asked for.
  void Hashed(bool big, uint32_t begin);
  // The file's hash: true for a stopped engine or a cancelled upload (then the hash is not
  // computed).
  bool StopHashing(bool* cancelled = nullptr);
  // A preparation still on its way is not wanted any more.
  void DropPreparation();
  std::wstring HashFile();
  // Records a block the hash read, as the hash reads it.
  void AddHashedBlock(const engine::BlockPiece& piece);
  // Counts the bytes of a file that fits in one block against the engine's budget for such
  // bytes, which they then hold from hashing on; false when the budget is used up. A file
  // for the single request is always held.
  bool ReserveHeld(uint32_t length);
  // Reads and hashes a file of one block straight into smallData_, the block's body; an
  // empty hash when it could not be read whole or changed its size.
  std::wstring HashHeldFile(uint32_t fileSize, const engine::ScanHooks& hooks);
  void ReleaseBytes();
  void BeginUpload();
  void OnGetAddr(CmdContext& context);
  void SendCompare();
  void OnCompare(CmdContext& context);
  void SendBlocks();
  // `file` is the file opened for this pass of SendBlocks (opened on first need).
  bool UploadBlock(const BlockInfo& block, HANDLE& file);
  // Replaces the body by its compressed form when compressing it pays; true then. The held
  // body comes with the preparer's attempt, if it made one, which then stands for this one.
  bool TakeCompressed(std::string& body, std::wstring& ratio, PreparedFile::Compression* prepared = nullptr);
  engine::CompressionRule CompressionRuleNow() { return CompressionRuleOf(host_.Settings()); }
  static engine::CompressionRule CompressionRuleOf(const TransferSettings& settings);
  // A job for the preparer with this host's settings, its body's buffer taken on this thread.
  static std::shared_ptr<PreparedFile> MakePreparation(ITransferHost& host, const std::wstring& localPath,
                                                       const CloudNode& item);
  void OnBlock(CmdContext& context);
  void UploadSmallFile();
  void SendCommit();
  void OnCommit(CmdContext& context);
  void SendAdd(const std::wstring& token, const std::wstring& extraToken);
  void OnAdd(CmdContext& context);
  void SendAddr();
  // Arms the next resend of a step's request; false when the step has used its resends.
  bool ScheduleResend(void (CSyncUploadFile::*send)());
  // A request of the ordinary sync that failed on the way (the network, the service, a
  // reply that could not be read, or the engine's own cancel of every request) ends the
  // task as a dirty one, so that its change is sent again after the change queue's retry
  // delay; any other failure ends the task with its error.
  void EndWithError(int type, int code, const std::wstring& message);

  const std::wstring* Base() const { return hasBase_ ? &baseHash_ : nullptr; }
  // Ends the task with the service's answer that the file moved on from its base: the
  // change is not sent again as it stands.
  bool EndedOnMovedCloud(const CmdContext& context);

  std::wstring baseHash_;
  bool hasBase_ = false;
  std::wstring token_;
  uint64_t serverHeld_ = 0;
  uint64_t saved_ = 0;
  // The whole file when it fits in one block, read once: the single request's body, or the
  // block, handed to the request as hashed (so it cannot differ from its hash).
  std::string smallData_;
  uint64_t heldBudget_ = 0;  // of smallData_, counted against kHeldBudget
  // The preparer's compression of smallData_ (tried false without one).
  PreparedFile::Compression preparedZip_;
  std::shared_ptr<PreparedFile> preparing_;  // the job on its way
  std::shared_ptr<PreparedFile> ahead_;      // made ahead, until DoSync takes it over
  uint32_t aheadTick_ = 0;
  int failed_ = 0;
  bool noCompression_ = false;
  uint32_t blocksSent_ = 0;
  int resends_ = 0;                                  // of the step under way
  void (CSyncUploadFile::*pendingSend_)() = nullptr;  // the request to send again, once due
  uint32_t resendDue_ = 0;
};

}  // namespace skyapi
