#include "win/dirwatch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// How long the first half of a move waits for its second when the folder it left cannot
// be listed (renamed or replaced meanwhile); otherwise the listing tells at once.
constexpr auto kMoveWait = std::chrono::milliseconds(200);
// Reads of one watch before the others get their turn.
constexpr int kReadsPerTurn = 16;
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// Record actions of the reader's own: the first half of a move whose second may still come,
// and a record that turned out not to be reported.
constexpr DWORD kPendingMove = 0;
constexpr DWORD kDropped = 0xFFFFFFFFu;

std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

bool Under(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

DWORD ErrorOfErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ErrnoToWin32(err);
  }
}

// Records a watch keeps for the caller at most, as the system keeps events: beyond that
// the batch is lost, as a full change buffer is on Windows.
size_t RecordLimit() {
  static const size_t limit = [] {
    long value = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> value;
    return value > 0 ? static_cast<size_t>(value) : size_t{16384};
  }();
  return limit;
}

struct Folder {
  std::string rel;  // relative to the root ("" = the root)
  dev_t dev = 0;
  ino_t ino = 0;
};

// One of the system's events, as read.
struct Event {
  int wd = -1;
  uint32_t mask = 0;
  uint32_t cookie = 0;
  std::string name;
};

struct PendingMove {
  uint32_t cookie = 0;
  int wd = -1;  // the folder it left
  std::string rel;  // where the entry was, kept in step with renames of the folders above it
  bool isDir = false;
  size_t slot = 0;          // index in `held` of the record it becomes
  bool settled = false;     // its second half, if it has one here, is queued by now
  Clock::time_point until;  // when its folder could not be listed: the end of its wait
  // A folder's move: the watches of the folder and of those below it (sorted), and their
  // events read before the second half, which belong to where the folder went.
  std::vector<int> folders;
  std::vector<Event> inside;
};

// What one read made of a watch's events.
struct Reading {
  std::vector<DirectoryChange> records;
  bool overflow = false;
  bool gone = false;
};

struct WatchedTree {
  ~WatchedTree() {
    if (fd >= 0) close(fd);
  }

  int fd = -1;
  std::string root;  // UTF-8, no trailing '/'
  bool subtree = false;
  DWORD filter = 0;
  int rootWd = -1;

  // The port's lock guards these.
  bool removed = false;  // unwatched: what the reader still makes of it is dropped
  bool gone = false;     // the folder went away: no more reading
  bool endDue = false;   // the packet that ends the watch is still to be taken
  bool lost = false;     // records were lost; ERROR_NOTIFY_ENUM_DIR is still to be taken
  std::vector<DirectoryChange> ready;

  // The reader alone uses these (and Watch, before the port has the watch).
  std::map<int, Folder> dirs;
  std::vector<DirectoryChange> held;  // records behind the first pending move, in order
  std::vector<PendingMove> moves;
  // Entries a listing of a new folder reported, by the folder's watch, until the events
  // queued before that listing have all been read: their own creation events come as well.
  std::map<int, std::set<std::string>> listed;
  bool more = false;  // the last turn stopped before the queue was drained

  bool Wants(DWORD action, bool isDir) const {
    switch (action) {
      case FILE_ACTION_MODIFIED:
        return !isDir && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                    FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_CREATION |
                                    FILE_NOTIFY_CHANGE_SECURITY));
      default:
        return (filter & (isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
    }
  }

  std::string FullPath(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }

  void Add(DWORD action, bool isDir, const std::string& rel) {
    if (Wants(action, isDir)) held.push_back({action, Utf8ToWide(rel)});
  }

  // Watches a folder (for a subtree, everything under it too). With `report`, what it
  // holds is reported as added, each folder's entries by name and right behind it.
  void AddFolder(const std::string& rel, bool report) {
    const std::string full = FullPath(rel);
    int wd = inotify_add_watch(fd, full.c_str(), kMask);
    if (wd < 0) return;
    // A folder that moved out and back again has its watch still: it is in the tree again.
    for (PendingMove& m : moves) {
      auto it = std::lower_bound(m.folders.begin(), m.folders.end(), wd);
      if (it != m.folders.end() && *it == wd) m.folders.erase(it);
    }
    Folder& folder = dirs[wd];
    folder.rel = rel;
    struct stat st {};
    if (lstat(full.c_str(), &st) == 0) {
      folder.dev = st.st_dev;
      folder.ino = st.st_ino;
    }
    AddChildren(wd, rel, report);
  }

  // Watches the folders below `rel` (for a subtree).
  void AddChildren(int wd, const std::string& rel, bool report) {
    if (!subtree) return;
    const std::string full = FullPath(rel);
    DIR* dir = opendir(full.c_str());
    if (!dir) return;
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool isDir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        isDir = lstat((full + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      entries.emplace_back(std::move(name), isDir);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, isDir] : entries) {
      const std::string child = Join(rel, name);
      if (report) {
        listed[wd].insert(name);
        Add(FILE_ACTION_ADDED, isDir, child);
      }
      if (isDir) AddFolder(child, report);
    }
  }

  // True (and forgotten) when a listing already reported `name` in the folder of `wd`.
  bool TakeListed(int wd, const std::string& name) {
    auto it = listed.find(wd);
    return it != listed.end() && it->second.erase(name) != 0;
  }

  // The watches of the folders a move took away.
  void DropFolders(const std::vector<int>& wds) {
    for (int wd : wds) {
      if (dirs.erase(wd) == 0) continue;
      inotify_rm_watch(fd, wd);
      listed.erase(wd);
    }
  }

  // A folder of the tree was renamed: the folders below it, and the moves out of them still
  // waiting for their second half, are where the rename put them. (By value: `from` may be
  // the path of one of those moves.)
  void RenameFolder(const std::string from, const std::string to) {
    auto rename = [&](std::string& rel) {
      if (Under(rel, from)) rel = to + rel.substr(from.size());
    };
    for (auto& [wd, folder] : dirs)
      if (wd != rootWd) rename(folder.rel);
    for (PendingMove& m : moves) rename(m.rel);
  }

  // Waits until a rename that queued a first half in the folder of `wd` has returned, so
  // that its second half, if it has one here, is queued as well: a rename holds the locks
  // of both its folders while it queues the two, and listing a folder takes the same lock.
  // False when the folder cannot be listed as the one watched.
  bool SettleRenamesIn(int wd) const {
    auto it = dirs.find(wd);
    if (it == dirs.end()) return false;
    int dirFd = open(FullPath(it->second.rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    struct stat st {};
    bool same = fstat(dirFd, &st) == 0 && st.st_dev == it->second.dev && st.st_ino == it->second.ino;
    if (same) {
      alignas(dirent64) char entries[1024];
      same = getdents64(dirFd, entries, sizeof entries) >= 0;
    }
    close(dirFd);
    return same;
  }

  void Translate(const char* buffer, ssize_t size, Reading& reading) {
    for (const char* p = buffer; p < buffer + size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + event->len;
      Take({event->wd, event->mask, event->cookie, event->len ? event->name : ""}, reading);
    }
  }

  void Take(const Event& event, Reading& reading) {
    if (event.mask & IN_Q_OVERFLOW) {
      reading.overflow = true;
      held.clear();
      moves.clear();
      listed.clear();
      return;
    }
    if (event.mask & IN_IGNORED) {
      if (event.wd == rootWd) reading.gone = true;
      // A folder that went away took its lock after any rename out of it had returned.
      if (dirs.count(event.wd))
        for (PendingMove& m : moves)
          if (m.wd == event.wd) m.settled = true;
      dirs.erase(event.wd);
      listed.erase(event.wd);
      return;
    }
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      if (event.wd == rootWd) reading.gone = true;
      return;
    }
    auto dir = dirs.find(event.wd);
    if (dir == dirs.end() || event.name.empty()) return;
    // A rename queues its two halves together, before anything done in the moved folder
    // afterwards; events of the folder that come between belong to where it went, which
    // is known once the move is settled: under its new name, or nowhere when it left.
    for (PendingMove& m : moves) {
      if (std::binary_search(m.folders.begin(), m.folders.end(), event.wd)) {
        m.inside.push_back(event);
        return;
      }
    }
    const std::string& name = event.name;
    const std::string rel = Join(dir->second.rel, name);
    const bool isDir = (event.mask & IN_ISDIR) != 0;
    if (event.mask & IN_CREATE) {
      if (TakeListed(event.wd, name)) return;
      Add(FILE_ACTION_ADDED, isDir, rel);
      if (isDir && subtree) AddFolder(rel, true);
    } else if (event.mask & IN_DELETE) {
      TakeListed(event.wd, name);
      Add(FILE_ACTION_REMOVED, isDir, rel);
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
      Add(FILE_ACTION_MODIFIED, isDir, rel);
    } else if (event.mask & IN_MOVED_FROM) {
      TakeListed(event.wd, name);
      held.push_back({kPendingMove, Utf8ToWide(rel)});
      PendingMove move;
      move.cookie = event.cookie;
      move.wd = event.wd;
      move.rel = rel;
      move.isDir = isDir;
      move.slot = held.size() - 1;
      if (isDir)
        for (const auto& [wd, folder] : dirs)  // by descriptor: sorted
          if (wd != rootWd && Under(folder.rel, rel)) move.folders.push_back(wd);
      moves.push_back(std::move(move));
    } else if (event.mask & IN_MOVED_TO) {
      const bool known = TakeListed(event.wd, name);
      auto from = std::find_if(moves.begin(), moves.end(),
                               [&](const PendingMove& m) { return m.cookie == event.cookie; });
      if (from != moves.end()) {
        if (isDir && subtree) RenameFolder(from->rel, rel);
        DirectoryChange& old = held[from->slot];
        if (known) {
          // The new name was reported as added by the listing of its new folder.
          old.action = Wants(FILE_ACTION_REMOVED, from->isDir) ? FILE_ACTION_REMOVED : kDropped;
        } else if (Wants(FILE_ACTION_RENAMED_OLD_NAME, isDir)) {
          old.action = FILE_ACTION_RENAMED_OLD_NAME;
          held.insert(held.begin() + static_cast<std::ptrdiff_t>(from->slot) + 1,
                      {FILE_ACTION_RENAMED_NEW_NAME, Utf8ToWide(rel)});
          for (PendingMove& m : moves)
            if (m.slot > from->slot) ++m.slot;
        } else {
          old.action = kDropped;
        }
        const std::vector<Event> inside = std::move(from->inside);
        moves.erase(from);
        for (const Event& e : inside) Take(e, reading);
      } else if (!known) {
        Add(FILE_ACTION_ADDED, isDir, rel);
        if (isDir && subtree) AddFolder(rel, true);
      }
    }
  }

  // A move whose second half cannot come any more left the tree.
  void EndMove(const PendingMove& move) {
    held[move.slot].action = Wants(FILE_ACTION_REMOVED, move.isDir) ? FILE_ACTION_REMOVED : kDropped;
    DropFolders(move.folders);
  }

  // Hands the records before the first pending move on.
  void Release(Reading& reading) {
    size_t end = held.size();
    for (const PendingMove& m : moves) end = std::min(end, m.slot);
    for (size_t i = 0; i < end; ++i)
      if (held[i].action != kDropped) reading.records.push_back(std::move(held[i]));
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(end));
    for (PendingMove& m : moves) m.slot -= end;
  }

  // Reads what the system queued for this watch and hands each read's records to
  // `deliver`. The first half of a move is held, with everything behind it, until its second
  // half is read or cannot come any more.
  template <typename Deliver>
  void Read(Deliver&& deliver) {
    alignas(inotify_event) char buffer[64 * 1024];
    more = false;
    for (int reads = 0;;) {
      ssize_t got = read(fd, buffer, sizeof(buffer));
      if (got > 0) {
        Reading reading;
        Translate(buffer, got, reading);
        if (reading.gone) {
          for (const PendingMove& m : moves) EndMove(m);
          moves.clear();
        }
        Release(reading);
        deliver(reading);
        if (reading.gone) return;
        if (++reads == kReadsPerTurn) {
          more = true;
          return;
        }
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // Drained: whatever was queued before a listing has been read.
      listed.clear();
      const auto now = Clock::now();
      bool again = false;
      bool ended = false;
      for (size_t i = 0; i < moves.size();) {
        PendingMove& m = moves[i];
        const bool waiting = m.until != Clock::time_point{};
        if (m.settled || (waiting && now >= m.until)) {
          EndMove(m);
          moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(i));
          ended = true;
          continue;
        }
        if (!waiting) {
          if (SettleRenamesIn(m.wd)) {
            m.settled = true;
            again = true;
          } else {
            m.until = now + kMoveWait;
          }
        }
        ++i;
      }
      if (ended) {
        Reading reading;
        Release(reading);
        deliver(reading);
      }
      if (!again) return;
    }
  }

  // When the reader must come back to this watch without new events: now (`Clock::time_point
  // {}`), at the end of a move's wait, or never (`max`).
  Clock::time_point NextVisit() const {
    if (more) return Clock::time_point{};
    auto next = Clock::time_point::max();
    for (const PendingMove& m : moves) {
      if (m.until == Clock::time_point{}) return Clock::time_point{};
      next = std::min(next, m.until);
    }
    return next;
  }
};

}  // namespace

struct DirectoryChangePort::State {
  mutable std::mutex lock;
  std::condition_variable arrived;
  int wake = -1;  // wakes the reader: the watches changed or the port closes
  bool closing = false;
  std::thread reader;
  std::deque<DirectoryChangePacket> queued;
  std::map<ULONG_PTR, std::shared_ptr<WatchedTree>> watches;
  ULONG_PTR turn = 0;  // round robin among watches with something to take

  void Wake() {
    uint64_t one = 1;
    (void)!write(wake, &one, sizeof(one));
  }

  // The reader: takes the system's events as they come, so that a new folder is watched
  // at once, whenever the caller gets to Wait.
  void Run() {
    std::vector<std::shared_ptr<WatchedTree>> trees;
    std::vector<pollfd> fds;
    for (;;) {
      trees.clear();
      {
        std::lock_guard<std::mutex> hold(lock);
        if (closing) return;
        for (const auto& [key, tree] : watches)
          if (!tree->gone) trees.push_back(tree);
      }
      fds.assign(1, {wake, POLLIN, 0});
      auto next = Clock::time_point::max();
      for (const auto& tree : trees) {
        fds.push_back({tree->fd, POLLIN, 0});
        next = std::min(next, tree->NextVisit());
      }
      int timeout = -1;
      if (next != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        timeout = left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0;
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        EndAll();
        return;
      }
      if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        (void)!read(wake, &count, sizeof(count));
      }
      const auto now = Clock::now();
      for (size_t i = 0; i < trees.size(); ++i) {
        WatchedTree& tree = *trees[i];
        if (!(fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) && tree.NextVisit() > now) continue;
        tree.Read([&](Reading& reading) { Deliver(tree, reading); });
      }
    }
  }

  // The reader cannot go on: every watch ends rather than waiting for nothing.
  void EndAll() {
    std::lock_guard<std::mutex> hold(lock);
    for (auto& [key, tree] : watches) {
      if (tree->gone) continue;
      tree->gone = true;
      tree->endDue = true;
    }
    arrived.notify_all();
  }

  void Deliver(WatchedTree& tree, Reading& reading) {
    if (reading.records.empty() && !reading.overflow && !reading.gone) return;
    std::lock_guard<std::mutex> hold(lock);
    if (tree.removed) return;
    if (reading.overflow) {
      tree.ready.clear();
      tree.lost = true;
    }
    if (tree.ready.size() + reading.records.size() > RecordLimit()) {
      tree.ready.clear();
      tree.lost = true;
    } else {
      for (DirectoryChange& change : reading.records) tree.ready.push_back(std::move(change));
    }
    if (reading.gone) {
      tree.gone = true;
      tree.endDue = true;
    }
    if (reading.overflow || reading.gone || !tree.ready.empty()) arrived.notify_all();
  }

  // The next batch of a watch, in turn; false when no watch has one.
  bool TakeBatch(DirectoryChangePacket& packet) {
    if (watches.empty()) return false;
    auto it = watches.upper_bound(turn);
    for (size_t step = 0; step < watches.size(); ++step, ++it) {
      if (it == watches.end()) it = watches.begin();
      WatchedTree& tree = *it->second;
      if (!tree.lost && tree.ready.empty() && !tree.endDue) continue;
      packet = DirectoryChangePacket();
      packet.key = it->first;
      if (tree.lost) {
        tree.lost = false;
        packet.error = ERROR_NOTIFY_ENUM_DIR;
      } else if (!tree.ready.empty()) {
        packet.changes.swap(tree.ready);
      } else {
        tree.endDue = false;
        packet.error = ERROR_ACCESS_DENIED;
      }
      turn = it->first;
      return true;
    }
    return false;
  }
};

DirectoryChangePort::DirectoryChangePort() : state_(std::make_unique<State>()) {
  state_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state_->wake < 0) return;
  try {
    state_->reader = std::thread([state = state_.get()] { state->Run(); });
  } catch (const std::system_error&) {
    close(state_->wake);
    state_->wake = -1;
  }
}

DirectoryChangePort::~DirectoryChangePort() {
  if (state_->reader.joinable()) {
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->closing = true;
    }
    state_->Wake();
    state_->reader.join();
  }
  state_->watches.clear();
  if (state_->wake >= 0) close(state_->wake);
}

DWORD DirectoryChangePort::Watch(ULONG_PTR key, const std::wstring& folder, bool subtree, DWORD filter) {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (key == 0 || filter == 0 || state_->watches.count(key) || state_->wake < 0) return ERROR_INVALID_PARAMETER;
  }
  std::string root = WideToUtf8(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  auto watch = std::make_shared<WatchedTree>();
  watch->root = root;
  watch->subtree = subtree;
  watch->filter = filter;
  watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->fd < 0) return ErrorOfErrno(errno);
  watch->rootWd = inotify_add_watch(watch->fd, root.c_str(), kMask);
  if (watch->rootWd < 0) return ErrorOfErrno(errno);
  Folder& top = watch->dirs[watch->rootWd];
  if (stat(root.c_str(), &st) == 0) {
    top.dev = st.st_dev;
    top.ino = st.st_ino;
  }
  watch->AddChildren(watch->rootWd, std::string(), false);
  std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->watches.count(key)) return ERROR_INVALID_PARAMETER;  // taken meanwhile
  state_->watches[key] = std::move(watch);
  state_->Wake();
  return ERROR_SUCCESS;
}

bool DirectoryChangePort::Unwatch(ULONG_PTR key) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto it = state_->watches.find(key);
  if (it == state_->watches.end()) return false;
  it->second->removed = true;
  state_->watches.erase(it);  // the reader lets go of it at its next turn
  DirectoryChangePacket aborted;
  aborted.key = key;
  aborted.error = ERROR_OPERATION_ABORTED;
  state_->queued.push_back(std::move(aborted));
  state_->Wake();
  state_->arrived.notify_all();
  return true;
}

bool DirectoryChangePort::IsWatching(ULONG_PTR key) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->watches.count(key) != 0;
}

bool DirectoryChangePort::Post(ULONG_PTR key, DWORD bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->wake < 0) return false;
  DirectoryChangePacket packet;
  packet.key = key;
  packet.posted = true;
  packet.bytes = bytes;
  state_->queued.push_back(std::move(packet));
  state_->arrived.notify_all();
  return true;
}

bool DirectoryChangePort::Wait(DirectoryChangePacket& packet, DWORD milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  std::unique_lock<std::mutex> hold(state_->lock);
  for (;;) {
    if (!state_->queued.empty()) {
      packet = std::move(state_->queued.front());
      state_->queued.pop_front();
      return true;
    }
    if (state_->TakeBatch(packet)) return true;
    if (milliseconds == INFINITE) {
      state_->arrived.wait(hold);
    } else if (Clock::now() >= deadline) {
      SetLastError(WAIT_TIMEOUT);
      return false;
    } else {
      state_->arrived.wait_until(hold, deadline);
    }
  }
}

}  // namespace win
