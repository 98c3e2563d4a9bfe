// Directory change notification (the stand-in for ReadDirectoryChangesW on a completion
// port), over inotify. A port multiplexes several watched folders; each watch reports
// batches of change records with the Windows actions, relative names ('/'-separated) and
// filter bits. A port reads the system's notifications on a thread of its own as they come,
// so records gather for each watch until Wait takes them, as in a pending directory read.
// A watch of a subtree follows every folder below the watched one, including folders
// created or moved in later: such a folder is watched the moment it is seen, and what it
// already holds is reported as added (each folder right before its entries, by name), once.
//
// Records: a rename inside the watched tree gives RENAMED_OLD_NAME immediately followed by
// RENAMED_NEW_NAME in the same batch, however the system handed over its two halves; a move
// out of the tree gives REMOVED and a move in gives ADDED. Records not taken pile up to the
// length of the system's event queue; beyond that, or when that queue overflows, the batch
// is lost and arrives as a packet with ERROR_NOTIFY_ENUM_DIR and no records (later records
// follow in later packets). A watched folder that is deleted or moved away ends its watch
// with a packet carrying ERROR_ACCESS_DENIED, after the records gathered before it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

constexpr DWORD FILE_ACTION_ADDED = 0x1;
constexpr DWORD FILE_ACTION_REMOVED = 0x2;
constexpr DWORD FILE_ACTION_MODIFIED = 0x3;
constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 0x4;
constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 0x5;

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;

namespace win {

struct DirectoryChange {
  DWORD action = 0;
  std::wstring name;  // relative to the watched folder
};

// One packet from DirectoryChangePort::Wait.
struct DirectoryChangePacket {
  ULONG_PTR key = 0;
  bool posted = false;  // queued by Post: no records, error 0
  DWORD bytes = 0;      // the number given to Post
  DWORD error = 0;      // watch packets: 0, ERROR_NOTIFY_ENUM_DIR, ERROR_ACCESS_DENIED, ERROR_OPERATION_ABORTED
  std::vector<DirectoryChange> changes;
};

class DirectoryChangePort {
 public:
  DirectoryChangePort();
  ~DirectoryChangePort();
  DirectoryChangePort(const DirectoryChangePort&) = delete;
  DirectoryChangePort& operator=(const DirectoryChangePort&) = delete;

  // Starts watching `folder` under `key` (not 0). ERROR_SUCCESS; ERROR_INVALID_PARAMETER
  // for key 0, filter 0 or a key in use; ERROR_PATH_NOT_FOUND / ERROR_DIRECTORY /
  // ERROR_ACCESS_DENIED for a folder that cannot be watched; ERROR_TOO_MANY_OPEN_FILES
  // when the system's watch limits are reached.
  DWORD Watch(ULONG_PTR key, const std::wstring& folder, bool subtree, DWORD filter);
  // Ends the watch: changes not yet taken are dropped and one packet with
  // ERROR_OPERATION_ABORTED is queued for the key. False when the key is not watched.
  bool Unwatch(ULONG_PTR key);
  bool IsWatching(ULONG_PTR key) const;
  // Queues a packet without records (PostQueuedCompletionStatus).
  bool Post(ULONG_PTR key, DWORD bytes);
  // Takes the next packet: posted and abort packets first, then a batch of one watch.
  // False (ERROR_TIMEOUT / WAIT_TIMEOUT) when nothing arrived within the time (real
  // time; INFINITE waits without limit).
  bool Wait(DirectoryChangePacket& packet, DWORD milliseconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace win
