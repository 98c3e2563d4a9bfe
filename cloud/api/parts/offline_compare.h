// The offline compare: finds what changed in the sync folder while nobody watched it.
//
// Every entry on disk is set against its journal row; new files and folders, files whose
// size or time moved, and paths that turned from file to folder (or back; the local item
// is moved aside first) become mod events at the tail of the change queue. Temporary names
// are marked ignored, files at or above the single-file limit are marked in error and
// reported. Paths in the journal but missing on disk are the cloud compare's business.
//
// Example: a.txt journaled at (3 bytes, mtime 100) and now (3 bytes, mtime 150) on disk:
// one mod event, logged "[time]", and the path shows "wait up".
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "parts/cloud_compare.h"

namespace skyapi {

// Status-cache states the offline compare writes or reads.
inline constexpr int kOfflineIgnore = 1;
inline constexpr int kOfflineDowning = 5;
inline constexpr int kOfflineWaitUp = 8;
// The sync error of a file above the single-file limit.
inline constexpr int kErrFileTooBig = 17;

class IOfflineCompareHost : public virtual ICloudCompareHost {
 public:
  // The largest single file the account may store, in bytes.
  virtual uint64_t MaxFileSize() = 0;
  virtual void ReportTooBig(const std::wstring& localPath) = 0;
  virtual bool CacheState(const std::wstring& localPath, int& state) = 0;
  // Makes a mod event of the entry (with its last synced state) and appends it at the tail
  // of the change queue as it is; answers the queue's length.
  virtual uint32_t QueueModEvent(const std::wstring& localPath, const CloudNode& entry) = 0;
};

class OfflineCompare {
 public:
  explicit OfflineCompare(IOfflineCompareHost& host) : host_(host) {}

  // Scans the sync root and compares; false when a stop cut it short.
  bool Run();
  // The two passes over the scanned entries (keyed by their path under the root).
  bool Compare(std::map<std::wstring, CloudNode>& entries);

 private:
  bool Compare(std::map<std::wstring, CloudNode>& entries, const PathMap& rows);

  IOfflineCompareHost& host_;
};

}  // namespace skyapi
