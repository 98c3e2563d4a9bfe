// One download of a cloud file to a local path: download information, local copies that
// make the transfer unnecessary, a temporary file that is the resume data, the block list,
// blocks reused from the temporary file, an older destination or other local files, the
// remaining blocks several at a time (decrypted, inflated and checked), and the move into
// place once the file is whole.
#pragma once
#include <cstdint>
#include <string>

#include "transfer/transfer_task.h"

namespace skyapi {

enum DownloadState : int {
  kDownloadNew = 0,
  kDownloadInfoSent = 1,
  kDownloadCopying = 2,
  kDownloadToFetch = 3,
  kDownloadTempReady = 4,
  kDownloadMetaSent = 5,
  kDownloadBlocks = 6,
  kDownloadFinished = 7,
};

struct LocalCopyRecord {
  std::wstring source;
  std::wstring destination;
  CloudNode item;
  std::wstring tempPath;
};

class CSyncDownloadFile : public CSyncFile {
 public:
  CSyncDownloadFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item, int kind = kTransferSync);
  ~CSyncDownloadFile() override;

  // 0 while the transfer runs, 1 when a zero-length file was created at once, 2 when
  // creating it failed.
  int Start();
  void OnCommand(CmdContext& context) override;

  const std::wstring& TempPath() const { return tempPath_; }
  uint64_t LocalBlockBytes() const { return localBlockBytes_; }
  int ResumedBlocks() const { return resumed_; }
  uint32_t BlocksRequested() const { return blocksRequested_; }
  void SetDiscardTemporary(int value) { discardTemp_ = value; }
  // Block requests allowed in flight at a download speed (KB/s) with that many downloads.
  static int BlockLimit(int speedKb, int running);
  // The error type of a failed local write with that system error: a full disk (or a used-up
  // quota) is told apart from the other write errors, so that the user reads that the disk
  // is full; a file of 4 GiB or more on a volume that is not NTFS gets its own type.
  int WriteErrorType(int systemError);
  // The error type of a failed start (Start answered 2).
  int StartErrorType() { return WriteErrorType(lastError_); }

 private:
  int CreateEmptyFile();
  void RequestInfo();
  void OnInfo(CmdContext& context);
  int LocalCopy();
  std::wstring HashLocalFile(const std::wstring& path);
  bool PrepareTmpFile();
  void RequestMeta();
  void OnMeta(CmdContext& context);
  void ResumeFile();
  void Resume(HANDLE file, int copy);
  void RequestBlocks();
  bool CopyLocalBlock(const std::wstring& source, uint64_t offset, const BlockInfo& block);
  void RequestBlock(const BlockInfo& block);
  void OnBlock(CmdContext& context);
  int DecodeBlock(CmdContext& context, const BlockInfo& block);
  int MoveIntoPlace();
  void FinishDownload(int type, int code, const std::wstring& text);
  void LearnCopy();
  bool ProgressDue();

  std::wstring nid_;
  std::wstring dt_;
  uint64_t localBlockBytes_ = 0;
  int compressed_ = 0;
  LocalCopyRecord localCopy_;
  std::wstring tempPath_;
  int inSyncFolder_ = 1;
  int discardTemp_ = 0;
  int resumed_ = 0;
  uint32_t blocksRequested_ = 0;
  uint32_t lastProgress_ = 0;
  int lastError_ = 0;
};

}  // namespace skyapi
