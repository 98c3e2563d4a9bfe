// Two small per-user tables that survive a restart: the outside-upload list (files copied
// into the cloud mirror from outside the sync folder, worked off by the engine's
// out-upload queue; pages of "out.dat") and the copy cache (for each such copy, where it
// came from and when; "cpsrc.dat"). Both are record files of UTF-16LE text lines.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace skyapi {

struct OutUploadRecord {
  std::wstring source;
  std::wstring destination;  // relative to the sync root
  uint64_t size = 0;
  uint32_t mtime = 0;
};

struct CopyCacheEntry {
  std::wstring source;
  std::wstring spare;
  uint32_t time = 0;
};

class CopyCache {
 public:
  static constexpr size_t kClearAbove = 40000;
  static constexpr size_t kTrimAbove = 4000;
  static constexpr size_t kKeepNewest = 2000;

  void Load(const std::wstring& path);
  // The data folder of the user whose cache is `path` was cleared: the entries leave memory
  // (no later download copies from them) and nothing more is written to the file.
  void Leave(const std::wstring& path);
  // Records a copy at the path inside the sync root; a cache above 40000 entries is
  // emptied first.
  void Add(const std::wstring& path, const std::wstring& source);
  // The source of a copy whose source file still has that size and modification time;
  // "" otherwise.
  std::wstring Find(const std::wstring& path, uint32_t mtime, uint32_t ctime, uint64_t size);
  void Remove(const std::wstring& path);
  // Writes only when changed; keeps the 2000 newest entries above 4000.
  bool Save();

  size_t Size();
  bool Changed();
  bool Get(const std::wstring& path, CopyCacheEntry& entry);

 private:
  std::mutex lock_;
  std::map<std::wstring, CopyCacheEntry> entries_;
  std::wstring path_;
  bool changed_ = false;
};

class OutUploadList {
 public:
  static constexpr size_t kPageChars = 524288;
  static constexpr uint32_t kSaveIntervalMs = 10000;

  void Load(const std::wstring& path);
  // The data folder of the user whose list is `path` was cleared: the entries and the queued
  // additions leave memory, and nothing more is written to the file.
  void Leave(const std::wstring& path);
  // Writes only when changed; throttled, only when 10 s have passed since the last save.
  bool Save(bool throttled);

  void Set(const OutUploadRecord& record);
  void Remove(const std::wstring& destination);
  // Every entry whose destination lies at or under the path in whole segments ("/" and "\"
  // alike, letter case aside); every entry for an empty path or the root. The number removed.
  size_t RemoveUnder(const std::wstring& path);
  bool Get(const std::wstring& destination, OutUploadRecord& record);
  std::vector<OutUploadRecord> Records();
  size_t Size();
  bool Changed();

  // Additions and cancellations queued by interface calls; the engine drains them.
  void QueueAddition(const OutUploadRecord& record);
  std::vector<OutUploadRecord> TakeQueued();

 private:
  std::mutex lock_;
  std::map<std::wstring, OutUploadRecord> entries_;
  std::wstring path_;
  bool changed_ = false;
  uint32_t lastSave_ = 0;
  std::vector<OutUploadRecord> queue_;
};

// Map key of a path: every character lower-cased.
std::wstring LowerKey(const std::wstring& text);

}  // namespace skyapi
