// Base of one block transfer of the photo albums (download or upload): the file record,
// the block list, the requests in flight, the hosts, progress and the result. All calls
// come from the album command manager's worker thread.
#pragma once
#include "mfc/format.h"
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/album_transfer_api.h"
#include "foundation/lock.h"
#include "mfc/cstring.h"
#include "win/types.h"

constexpr std::uint32_t kSyncBlockSize = 524288;

struct BlockRequest {
  DWORD requestId = 0;
  CString hash;
  std::uint32_t index = 0;
  int flag = 0;  // 0 = in flight
};

class CSyncFile {
 public:
  enum Direction { kUpload = 0, kDownload = 1 };

  // Adds the task to the manager's totals.
  CSyncFile(IAlbumTransferApi* manager, const CloudFileRecord& record, int direction);
  // Closes the file and adds the file size to the manager's finished bytes.
  virtual ~CSyncFile();
  CSyncFile(const CSyncFile&) = delete;
  CSyncFile& operator=(const CSyncFile&) = delete;

  void SetTaskId(DWORD id) { m_taskId = id; }
  DWORD GetTaskId() const { return m_taskId; }
  void SetOwner(int ownerCode, const CString& albumId);
  int GetOwnerCode() const { return m_ownerCode; }
  void SetTargetPath(const CString& path) { m_targetPath = path; }
  const CString& GetTargetPath() const { return m_targetPath; }
  CloudFileRecord GetFileRecord() const { return m_record; }
  int GetDirection() const { return m_direction; }

  // Whether the request id is one this task is waiting for.
  bool HasRequest(DWORD requestId);
  // Whether any request of the task is still unanswered.
  bool IsWaiting();
  void AddRequest(const CString& hash, std::uint32_t index, DWORD requestId, int flag);
  void RemoveRequest(const CString& hash);
  bool GetRequestHash(DWORD requestId, CString& hash) const;
  int CountPendingRequests() const;
  // The first block that is neither done nor requested; null when there is none.
  const BlockInfo* NextBlock() const;
  bool AllBlocksDone() const;
  // Marks the first block with this hash that is not done yet.
  bool MarkBlockDone(const CString& hash, bool value);
  bool GetBlockByHash(const CString& hash, BlockInfo& block) const;
  const std::vector<BlockInfo>& Blocks() const { return m_blocks; }

  // Recomputes the record's bytes done and percent.
  void UpdateSpeed();
  // Stores the result and hands the task to the manager, which deletes it: the caller
  // must return at once without touching the task.
  void SetResult(int category, int code, const CString& message);
  int GetResultCategory() const { return m_resultCategory; }
  int GetResultCode() const { return m_resultCode; }
  bool Succeeded() const { return m_success; }

 protected:
  // Remembers a request id until its answer arrives; false (nothing kept) for id 0.
  bool TrackRequest(DWORD requestId);
  void UntrackRequest(DWORD requestId);
  bool FindRequest(DWORD requestId, BlockRequest& request) const;
  // Takes over the command's parsed answer when it is of the expected kind (null otherwise;
  // the command's answer is freed either way).
  template <class T>
  static std::unique_ptr<T> TakeAnswer(CCloudCmdJson& command) {
    std::unique_ptr<AlbumAnswer> owned = std::move(command.answer);
    if (auto* typed = dynamic_cast<T*>(owned.get())) {
      owned.release();
      return std::unique_ptr<T>(typed);
    }
    return nullptr;
  }
  BlockInfo* BlockByIndex(std::uint32_t index);
  // Host list: the primary host of every complete alternative address (or, without the
  // use-all flag, the default host for type "d" and the address's own host for "p"),
  // then the backup host, each followed by a comma.
  void SetHosts(const CString& http, const std::vector<AlbumAddress>& addresses, const CString& backup,
                bool useAllAddresses);
  // String objects may be passed as they are: they reach the format as text pointers.
  template <typename... Args>
  void Log(const wchar_t* format, const Args&... args) {
    LogFormatted(format, mfc::FormatArg(args)...);
  }
  void LogFormatted(const wchar_t* format, ...);

  IAlbumTransferApi* m_manager;
  int m_direction;
  CloudFileRecord m_record;
  DWORD m_taskId = 0;
  std::vector<DWORD> m_outstanding;
  std::vector<BlockInfo> m_blocks;
  std::vector<BlockRequest> m_requests;
  CString m_targetPath;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  int m_newVersion = 0;
  DWORD m_createTick = 0;
  int m_resultCategory = 0;
  int m_resultCode = 0;
  bool m_success = false;
  CAutoCriticalSection m_lock;  // guards m_outstanding
  CString m_defaultHost;
  CString m_primaryHost;
  CString m_hostList;
  int m_completed = 0;
  int m_alreadyPresent = 0;
  int m_ownerCode = 0;
  CString m_albumId;
};

// "success" or the category, then " err_code(code:message)" when the reply has a code.
CString DescribeReply(const CCloudCmdJson& command);

// Positioned file I/O shared by the transfers (64-bit offsets).
bool ReadFileAt(HANDLE file, std::int64_t offset, void* buffer, DWORD length, DWORD& read);
bool WriteFileAt(HANDLE file, std::int64_t offset, const void* buffer, DWORD length, DWORD& written);
