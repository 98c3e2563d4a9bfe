// The file status cache: the shell state of every path of the sync folder that the engine
// has touched (uploading, downloading, synced, failed, ignored), the rule that answers a
// query for any path, and the rate-limited notes that make the file manager repaint a
// changed path and its folders.
//
// Keys are the local path with A-Z lowered and exactly one "/" appended, so that a folder's
// key is a prefix of every key below it ("/s/dir/" before "/s/dir/a.txt/"); keys are ordered
// by code unit, so the entries below a folder follow the folder's own.
//
// Threads: the engine thread writes, the pipe server's threads and the interface read. One
// lock guards entries and root; the limiter has its own; no note goes out while the cache's
// lock is held.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "win/types.h"

namespace skysync {

enum SyncItemState : int32_t {
  kItemUnknow = 0,
  kItemIgnore = 1,
  kItemSynced = 2,
  kItemUp = 3,
  kItemErr = 4,
  kItemDown = 5,
  kItemPause = 6,
};

// "unknow", "ignore", "synced", "up", "err", "down", "pause"; "undefined" for other values.
const wchar_t* ShellStateName(int32_t state);

// Notes to the file manager: at most `limit` + 1 per second-long window (0: no limit), the
// excess carried into the next window.
class ShellNotifyLimiter {
 public:
  // Takes a new limit (0 or less: none); a changed limit resets count and carry.
  void SetLimit(int limit);
  // True when a note may go out now (rolls the window first).
  bool Allows();
  void Add(uint32_t n);

 private:
  void Roll(uint32_t now);
  std::mutex lock_;
  uint32_t windowStart_ = 0, count_ = 0, limit_ = 0, carry_ = 0;
};

// What a state change tells the file manager: the event (SHCNE_* values) and a path.
using ShellNotifier = std::function<void(LONG event, const std::wstring& path)>;

// The notes through the window layer of the program that loaded the engine (its exported
// WinLayerSHChangeNotify, path items); empty when the program has no window layer.
ShellNotifier ProgramShellNotifier();

constexpr LONG kShellDelete = 0x00000004;      // SHCNE_DELETE
constexpr LONG kShellAttributes = 0x00000800;  // SHCNE_ATTRIBUTES
constexpr LONG kShellUpdateItem = 0x00002000;  // SHCNE_UPDATEITEM

class CFileStatusCache {
 public:
  struct Entry {
    int32_t state = 0;
    int32_t kind = 0;  // the folder flag the engine passes; carried, never read by queries
  };

  virtual ~CFileStatusCache() = default;

  void SetFileStatus(const std::wstring& path, int32_t state, int32_t kind);
  void DelFileStatus(const std::wstring& path);
  void RenameFileStatus(const std::wstring& oldPath, const std::wstring& newPath);
  int32_t GetFileStatus(const std::wstring& path);
  void Clear();
  void Suspend() { suspended_ = true; }
  void Resume() { suspended_ = false; }
  void SetRoot(const std::wstring& path);
  std::wstring GetRoot();
  bool IsOutsideRoot(const std::wstring& path);

  // Shell integration: without a notifier, no notes go out.
  void SetNotifier(ShellNotifier notifier) { notifier_ = std::move(notifier); }
  ShellNotifyLimiter& Limiter() { return limiter_; }
  // The engine's failed list (SetFileStatus with state 4 adds the path).
  void SetFailedSink(std::function<void(const std::wstring&)> sink) { failedSink_ = std::move(sink); }

  // The note for a path and its folders below the sync folder (NotifyShell), and the
  // limited one (NotifyShellLimited).
  void NotifyShell(const std::wstring& path);
  void NotifyShellLimited(const std::wstring& path);

  static std::wstring KeyOf(const std::wstring& path);
  bool HasEntry(const std::wstring& path);
  size_t Size();

 private:
  std::mutex lock_;
  std::map<std::wstring, Entry> entries_;
  std::wstring root_;
  std::atomic<bool> suspended_{false};
  ShellNotifyLimiter limiter_;
  ShellNotifier notifier_;
  std::function<void(const std::wstring&)> failedSink_;
};

}  // namespace skysync
