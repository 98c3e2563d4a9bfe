// A download served from a local file of identical content: block copy into a temporary
// file, size and content-hash check, the cloud item's times, then a move into place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "request/cloud_node.h"
#include "win/types.h"

namespace skyapi {

class ILocalCopyHost {
 public:
  virtual ~ILocalCopyHost() = default;
  virtual bool IsStopping() = 0;
  virtual bool IsCancelPending(const std::wstring& localPath) = 0;
  virtual std::wstring LocalPath(const std::wstring& relative) = 0;
  // Inside the sync folder and outside its hidden cache folder.
  virtual bool IsSyncedPath(const std::wstring& path) = 0;
  virtual std::wstring FilesDir() = 0;
  virtual void ReportProgress(const CloudNode& item) = 0;
  // Waits between move attempts; false when the engine stops meanwhile.
  virtual bool WaitRetry(uint32_t milliseconds) = 0;
};

class LocalCopyJob {
 public:
  enum Result { kStopped = 0, kDone = 1, kSourceFailed = 2, kDestinationFailed = 3 };
  static constexpr uint32_t kBlock = 524288;

  LocalCopyJob(ILocalCopyHost& host, std::wstring source, std::wstring destination, CloudNode item);
  ~LocalCopyJob();
  int Run();
  const CloudNode& Item() const { return item_; }
  const std::wstring& TempPath() const { return tempPath_; }
  DWORD LastError() const { return lastError_; }

 private:
  void CloseBoth();

  ILocalCopyHost& host_;
  std::wstring source_;
  std::wstring destination_;
  CloudNode item_;
  HANDLE sourceHandle_ = nullptr;
  HANDLE tempHandle_ = nullptr;
  std::wstring tempPath_;
  uint64_t copied_ = 0;
  std::vector<uint8_t> buffer_;
  DWORD lastError_ = 0;
  uint32_t id_;
};

}  // namespace skyapi
