// The status records that travel between the status cache, the views and the client. In
// process they are plain structs: field order and meaning as the client reads them,
// sizes as this platform gives them (4-byte wchar_t, 64-bit pointers).
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/item_state.h"

namespace skyapi {

enum SyncItemState : uint32_t {
  kItemUnknown = 0,
  kItemIgnore = 1,
  kItemSynced = 2,
  kItemUploading = 3,
  kItemError = 4,
  kItemDownloading = 5,
  kItemPaused = 6,
  kItemChecking = 7,
  kItemWaitUp = 8,
  kItemWaitDown = 9,
  kItemNotDown = 10,
};
// The summary state that a descendant gives its folder.
uint32_t AggregateState(uint32_t state);

// The reasons a task-list record gives for a transfer that waits.
enum TaskWaitReason : uint32_t { kWaitReasonNone = 0, kWaitReasonDiskBusy = 1 };

constexpr size_t kPathChars = 1280;
constexpr size_t kHashChars = 42;

// The part of the record that the cache stores per path.
struct CacheItem {
  uint32_t state;
  uint8_t isFolder;
  uint8_t shared;
  uint16_t reserved;
  uint64_t modified;  // FILETIME
  uint64_t created;   // FILETIME
  int64_t size;
  int64_t doneBytes;
  int32_t progress;
  int32_t errorCode;
  int32_t errorType;
  int32_t version;
  uint32_t firstState;
  uint32_t syncPass;
  int64_t id;
};

struct FileItemRecord : CacheItem {
  int32_t subFileCount;
  int32_t subFolderCount;
  uint32_t engineA, engineB;
  // Task-list records only (0 elsewhere): 1 while the engine checks whether the service
  // already holds the file (hashing a big file and asking for its upload address).
  uint32_t instantCheck;
  uint32_t downloadDone;
  // Task-list records only (0 elsewhere): 1 once the transfer has begun.
  uint32_t started;
  uint32_t engineE;
  int32_t speed;
  wchar_t hash[kHashChars];
  uint32_t attributes;
  // Task-list records of waiting transfers only (0 elsewhere): why the transfer waits.
  uint32_t waitReason;
  uint8_t reserved2[4];
  wchar_t localPath[kPathChars];
};

// Copies at most capacity - 1 characters and terminates.
void CopyText(wchar_t* to, size_t capacity, const std::wstring& text);
template <size_t N>
void CopyText(wchar_t (&to)[N], const std::wstring& text) {
  CopyText(to, N, text);
}
inline void Zero(FileItemRecord& r) { std::memset(&r, 0, sizeof r); }

// Where localPath starts in a record. The record derives from CacheItem, so it is not
// standard-layout and offsetof is not portable on it; localPath is its last member and
// the record has no tail padding, so the offset is the size less the path.
constexpr size_t kLocalPathOffset = sizeof(FileItemRecord) - sizeof(FileItemRecord::localPath);
static_assert(kLocalPathOffset == 288, "FileItemRecord layout changed: check the head size");

// An element of the compact list: the head of a record and a pointer to its path text,
// which lies in the same block after the entries.
struct PathInfoEntry {
  uint8_t head[kLocalPathOffset + 22 * sizeof(wchar_t)];
  const wchar_t* path;
};

// The data of view callbacks 200, 201 and 202.
struct ViewItemRecord {
  FileItemRecord* items;
  uint32_t count;
  uint32_t total;
  wchar_t viewPath[kPathChars];
  wchar_t matchedWords[256];
  uint8_t reserved[508];
};

}  // namespace skyapi
