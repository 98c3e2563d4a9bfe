// What the block-transfer tasks need of the photo-album command manager: its state, its
// totals, the block cache, the transfer key, the web requests it issues on a task's behalf
// and the finished commands it hands back. The manager owns the tasks and calls them on
// its worker thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

class CLogWriter;
class CSyncFile;

// The manager's record of one cloud file.
struct CloudFileRecord {
  CString path;  // path or name
  std::int64_t size = 0;
  std::int32_t createTime = 0;  // Unix seconds
  std::int32_t modifyTime = 0;
  DWORD attributes = 0;
  CString fileHash;
  int version = 0;
  CString nodeId;
  CString albumId;
  CString allNodeId;
  CString extTime;
  CString srp;
  std::int64_t doneBytes = 0;
  int percent = 0;
  bool hashing = false;
  bool running = false;
  DWORD startTick = 0;
};

// Error categories of the API command layer, used as task results.
enum CloudErrorCategory : int {
  kCategoryOk = 0,
  kCategoryLogic = 10,
  kCategoryCloudFull = 11,
  kCategoryNetwork = 20,
  kCategoryServer = 21,
  kCategoryServerProtocol = 22,
  kCategoryServerData = 23,
  kCategoryDiskFull = 30,
  kCategoryDiskWrite = 31,
  kCategoryDiskDir = 32,
  kCategoryFileUsing = 33,
  kCategoryNameTooLong = 34,
  kCategoryDiskFullFat = 43,  // disk full writing a file of 4 GiB or more on a non-NTFS volume
};

// Photo-album command numbers.
enum AlbumCommand : int {
  kCmdDownloadInfoAll = 30,  // "Sync.getDownloadAddrForAllPhoto"
  kCmdDownloadInfo = 31,     // "Sync.getDownloadAddr"
  kCmdBlockList = 32,        // "Download.getMetaInfo"
  kCmdDownloadBlock = 33,    // "Download.downloadBlock"
  kCmdUploadAddressAll = 40, // "Sync.getAddr"
  kCmdUploadAddress = 41,
  kCmdBlockCompare = 42,     // "Upload.request"
  kCmdUploadBlock = 43,      // "Upload.block"
  kCmdCommit = 44,           // "Upload.commit"
  kCmdAddFile = 45,          // "Photo.addFile"
  kCmdAddFileAll = 46,       // "AllPhoto.addFile"
  kCmdUploadSmallFile = 47,  // "Upload.uploadFile"
};

// One alternative address of an answer: host, second text and type letter ("d" or "p").
struct AlbumAddress {
  CString host;
  CString second;
  CString type;
};

// Parsed answers; the finished command owns one and hands it over to the task.
struct AlbumAnswer {
  virtual ~AlbumAnswer() = default;
};

struct DownloadInfoAnswer : AlbumAnswer {
  CloudFileRecord record;  // path (empty when the file does not exist), hash, size, times
  CString downloadToken;   // "dt"
  int compress = 0;
  CString http;
  std::vector<AlbumAddress> addresses;  // "addr_1", "addr_2" when complete
  CString backup;
};

struct BlockListEntry {
  std::uint32_t size = 0;
  std::int64_t offset = 0;
  CString hash;
  CString token;  // "dt"
};

struct BlockListAnswer : AlbumAnswer {
  std::int64_t fileSize = 0;
  int blockTotal = 0;
  std::vector<BlockListEntry> blocks;
};

struct BlockDataAnswer : AlbumAnswer {
  std::string body;
};

struct UploadAddressAnswer : AlbumAnswer {
  int autoCommit = 0;
  CloudFileRecord node;  // the committed entry when autoCommit is set
  CString token;         // "tk"
  CString http;
  std::vector<AlbumAddress> addresses;
  CString backup;
  int compressPermission = 0;
  int version = 0;
};

struct BlockCompareEntry {
  int found = 0;
  std::uint32_t index = 0;
  CString hash;
};

struct BlockCompareAnswer : AlbumAnswer {
  CString tid;
  CString blockKey;  // sent back as "sess_key"
  int blockTotal = 0;
  std::vector<BlockCompareEntry> blocks;
};

struct CommitAnswer : AlbumAnswer {
  int autoCommit = 0;
  CString token;  // "tk"
  CString extraToken;  // "etk"
  int version = 0;
};

struct AddFileAnswer : AlbumAnswer {
  CloudFileRecord node;
  int version = 0;
};

// A finished command as the manager hands it to a task.
struct CCloudCmdJson {
  int commandId = 0;
  std::unique_ptr<AlbumAnswer> answer;
  int errorCategory = 0;
  int errorCode = 0;
  CString errorText;
  DWORD requestId = 0;
};

// One element of a task's block list, in file order.
struct BlockInfo {
  std::uint32_t index = 0;  // 1 for the first block
  CString hash;             // SHA-1, 40 lower-case hex digits
  std::uint32_t size = 0;
  std::int64_t offset = 0;
  CString blockHash;  // as exchanged with the service
  CString token;      // the block's download token
  bool done = false;
};

// Where the bytes of downloaded blocks of exactly one block size lie on disk.
class BlockCache {
 public:
  struct Location {
    std::int64_t offset = 0;
    CString firstPath;
    CString secondPath;
  };
  // Stored only for a full-size block whose hash is not known yet.
  void Add(const CString& hash, std::uint32_t size, std::int64_t offset, const CString& firstPath,
           const CString& secondPath);
  // The first of the two files that still exists, with the stored offset.
  bool Find(const CString& hash, CString& path, std::int64_t& offset) const;
  size_t Count() const { return map_.size(); }
  void Clear() { map_.clear(); }

 private:
  std::map<CString, Location> map_;
  CString spare_;
};

// The manager's services to its tasks.
class IAlbumTransferApi {
 public:
  virtual ~IAlbumTransferApi() = default;

  virtual bool IsStopping() = 0;
  virtual CString GetCacheFolder() = 0;
  virtual void AddTaskTotals(const CloudFileRecord& record) = 0;
  virtual void AddFinishedBytes(const CloudFileRecord& record) = 0;
  // Removes the task from its list, reports it and deletes it.
  virtual void OnTaskResult(CSyncFile* task, int category, int code, const CString& message) = 0;
  virtual BlockCache& GetBlockCache() = 0;
  virtual std::string GetTransferKey() = 0;  // 32 characters
  virtual std::string GetTransferIv() = 0;   // 16 characters
  virtual int GetUploadSpeed() = 0;          // "speed_up"
  virtual CLogWriter* GetLog() = 0;          // may be null

  // Each request answers its request id, 0 when it could not be sent.
  virtual DWORD RequestDownloadInfo(const CString& albumId, const CString& nodeId) = 0;
  virtual DWORD RequestBlockList(const CString& fileHash, const CString& nodeId, const CString& token,
                                 const CString& hosts) = 0;
  virtual DWORD RequestBlock(const CString& path, const CString& blockHash, const CString& blockToken,
                             const CString& application, bool compressed, const CString& hosts) = 0;
  virtual DWORD RequestUploadAddress(const CloudFileRecord& record, const CString& albumId) = 0;
  virtual DWORD RequestBlockCompare(const CloudFileRecord& record, const std::vector<BlockInfo>& blocks,
                                    const CString& token) = 0;
  virtual DWORD UploadBlock(const CString& tid, const CString& blockKey, const BlockInfo& block, const BYTE* data,
                            std::uint32_t length, bool compressed) = 0;
  virtual DWORD CommitUpload(const CString& tid) = 0;
  virtual DWORD AddUploadedFile(const CloudFileRecord& record, const CString& token, const CString& extraToken,
                                const CString& albumId) = 0;
  virtual DWORD UploadSmallFile(const CloudFileRecord& record, const CString& token, bool compressed,
                                const BYTE* data, std::uint32_t length) = 0;
};
