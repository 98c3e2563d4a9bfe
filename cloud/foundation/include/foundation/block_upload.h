// One photo-album upload: hashes the local file block by block, asks for an upload
// address and takes the cheapest way the service allows: nothing to send when it holds
// the content already, one request for files up to 64 KiB, or a block comparison followed
// by only the missing blocks (several in flight, optionally deflated) and a commit. A
// final "add" files the content as an album entry where the service needs it.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/sync_file.h"

// Name (the file name part of the path), size and times of a local file; attributes 0.
bool FillRecordFromLocalFile(const CString& path, CloudFileRecord& record);

class CSyncUploadFile : public CSyncFile {
 public:
  enum State { kIdle = 0, kAddressRequested = 1, kBlockListSent = 2, kSendingBlocks = 3, kCommitRequested = 4,
               kAddRequested = 5 };
  static constexpr std::int64_t kBigFile = 33554432;
  static constexpr std::int64_t kSingleRequestLimit = 65536;
  static constexpr std::uint32_t kSmallestCompressible = 512;
  static constexpr int kLargestRatio = 85;
  static constexpr DWORD kBufferSize = 525312;
  static constexpr int kNormalQueue = 5;
  static constexpr int kFastQueue = 10;
  static constexpr int kFastSpeed = 500;

  // The local file is the task's target path.
  CSyncUploadFile(IAlbumTransferApi* manager, const CloudFileRecord& record);

  void DoSync();
  void OnCommand(CCloudCmdJson& command);
  bool IsIdle() const { return m_state == kIdle; }
  int GetState() const { return m_state; }
  int GetNewVersion() const { return m_newVersion; }
  // Deflates data into output when it pays (see the settings below); capacity in: room,
  // out: compressed length. A first attempt that does not pay switches compression off
  // for the rest of the task.
  bool TryCompress(const BYTE* data, std::uint32_t length, BYTE* output, std::uint32_t& capacity, CString& note);
  void SetCompressionLevel(int level) { m_level = level; }

 private:
  bool HashFile(HANDLE file);
  void OnAddressAnswer(CCloudCmdJson& command);
  void OnBlockListAnswer(CCloudCmdJson& command);
  void OnBlockAnswer(CCloudCmdJson& command);
  void OnCommitAnswer(CCloudCmdJson& command);
  void OnAddAnswer(CCloudCmdJson& command);
  void SendBlockList();
  void SendBlocks();
  bool UploadOneBlock(const BlockInfo& block);
  void SendSingleRequest();
  void SendAdd(const CString& token, const CString& extraToken);
  void Finish(int category, int code, const CString& message);

  int m_state = kIdle;
  CString m_token;
  CString m_tid;
  CString m_blockKey;
  std::string m_smallFile;
  int m_compressionOff = 0;
  int m_level = 6;
  CString m_neverCompressed;
  int m_useAllAddresses = 1;
};
