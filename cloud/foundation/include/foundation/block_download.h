// One photo-album download: asks for the file's addresses and block list, reuses every
// block found on disk (an unfinished temporary file, an older copy in the cache folder,
// blocks of other files in the block cache), fetches the rest encrypted and optionally
// compressed, checks each block's SHA-1, writes it into a temporary file and finally moves
// that file onto the target.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/sync_file.h"

class CSyncDownloadFile : public CSyncFile {
 public:
  enum State { kIdle = 0, kStarted = 1, kInfoRequested = 3, kTempReady = 4, kBlockListRequested = 5,
               kFetching = 6, kFinished = 7 };
  static constexpr int kMaxRequestsInFlight = 3;
  static constexpr std::uint32_t kSmallestCompressedBlock = 1024;
  static constexpr DWORD kInflateBufferSize = 524352;
  static constexpr int kMoveAttempts = 10;
  static constexpr DWORD kMoveRetryDelay = 1000;

  CSyncDownloadFile(IAlbumTransferApi* manager, const CloudFileRecord& record);
  ~CSyncDownloadFile() override;

  // 1 finished, 2 failed (the manager reports and deletes the task), 0 in progress.
  int Start();
  void OnCommand(CCloudCmdJson& command);
  bool IsIdle() const { return m_state == kIdle; }
  bool IsTempInCacheFolder() const { return m_inCacheFolder; }
  int GetState() const { return m_state; }
  const CString& GetTempPath() const { return m_tempPath; }

 private:
  void OnInfoAnswer(CCloudCmdJson& command);
  void OnBlockListAnswer(CCloudCmdJson& command);
  void OnBlockAnswer(CCloudCmdJson& command);
  bool PrepareTempFile(DWORD& error);
  bool CreateEmptyTarget(DWORD& error);
  void Resume();
  int ScanFile(HANDLE file, bool copy);
  bool UseCachedBlock(const BlockInfo& block);
  // Sends requests while fewer than three are in flight; completes the file when all
  // blocks are done. Answers false when the task has finished (and may be gone).
  bool SendBlockRequests();
  int StoreBlock(BlockInfo& block, std::string& body, DWORD& error);
  int CompleteFile(DWORD& error);
  void Finish(int category, int code, const CString& message);

  int m_state = kIdle;
  CString m_nodeId;
  CString m_downloadToken;
  int m_compressed = 0;
  CString m_tempPath;
  bool m_inCacheFolder = false;
  int m_deleteTempOnDestroy = 0;
  int m_useAllAddresses = 1;
  int m_decrypt = 1;
};
