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
#include <deque>
#include <map>
#include <mutex>

#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"

namespace win {
namespace {

// How long the first half of a move waits for its second at most (a move out of the tree
// never gets one, and is reported that much later).
constexpr int kMoveWaitMs = 200;
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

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

struct WatchedTree {
  ULONG_PTR key = 0;
  int fd = -1;
  std::string root;  // UTF-8, no trailing '/'
  bool subtree = false;
  DWORD filter = 0;
  bool ended = false;
  int rootWd = -1;
  std::map<int, std::string> dirs;  // watch descriptor -> folder relative to the root ("" = root)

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

  // Watches a folder below the root (and, for a subtree, everything under it). With
  // `report`, the entries found inside are added to `out` as new.
  void AddFolder(const std::string& rel, bool report, std::vector<DirectoryChange>* out) {
    std::string full = root + "/" + rel;
    int wd = inotify_add_watch(fd, full.c_str(), kMask);
    if (wd < 0) return;
    dirs[wd] = rel;
    AddChildren(rel, report, out);
  }

  // Watches the folders below `rel` (for a subtree).
  void AddChildren(const std::string& rel, bool report, std::vector<DirectoryChange>* out) {
    if (!subtree) return;
    std::string full = rel.empty() ? root : root + "/" + rel;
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
      entries.emplace_back(name, isDir);
    }
    closedir(dir);
    for (const auto& [name, isDir] : entries) {
      std::string child = Join(rel, name);
      if (report && Wants(FILE_ACTION_ADDED, isDir)) out->push_back({FILE_ACTION_ADDED, Utf8ToWide(child)});
      if (isDir) AddFolder(child, report, out);
    }
  }

  void DropFolder(const std::string& rel) {
    for (auto it = dirs.begin(); it != dirs.end();) {
      if (it->first != rootWd && Under(it->second, rel)) {
        inotify_rm_watch(fd, it->first);
        it = dirs.erase(it);
      } else {
        ++it;
      }
    }
  }

  void RenameFolder(const std::string& from, const std::string& to) {
    for (auto& [wd, rel] : dirs)
      if (wd != rootWd && Under(rel, from)) rel = to + rel.substr(from.size());
  }
};

struct PendingMove {
  uint32_t cookie;
  std::string rel;
  bool isDir;
  size_t slot;  // index in the batch of the record it becomes
};

}  // namespace

struct DirectoryChangePort::State {
  mutable std::mutex lock;
  int wake = -1;
  std::deque<DirectoryChangePacket> queued;
  std::map<ULONG_PTR, std::unique_ptr<WatchedTree>> watches;
  std::vector<int> closing;  // descriptors of ended watches, closed when no Wait polls them
  bool waiting = false;
  size_t turn = 0;  // round robin among ready watches

  void Wake() {
    uint64_t one = 1;
    (void)!write(wake, &one, sizeof(one));
  }

  void CloseRetired() {
    for (int fd : closing) close(fd);
    closing.clear();
  }

  // Reads what the watch has; false when nothing worth a packet arrived.
  bool ReadBatch(WatchedTree& watch, DirectoryChangePacket& packet) {
    packet = DirectoryChangePacket();
    packet.key = watch.key;
    std::vector<DirectoryChange>& out = packet.changes;
    std::vector<PendingMove> moves;
    alignas(inotify_event) char buffer[64 * 1024];
    bool overflow = false;
    bool gone = false;
    std::chrono::steady_clock::time_point waitUntil{};
    for (;;) {
      ssize_t got = read(watch.fd, buffer, sizeof(buffer));
      if (got <= 0) {
        // The two halves of a rename are queued one after the other by the one rename call,
        // and a read can fall between them (on a busy machine, now and then): the second
        // half gets up to kMoveWaitMs to arrive before the first counts as a move out of the
        // tree.
        if (moves.empty()) break;
        const auto now = std::chrono::steady_clock::now();
        if (waitUntil == std::chrono::steady_clock::time_point{}) waitUntil = now + std::chrono::milliseconds(kMoveWaitMs);
        if (now >= waitUntil) break;
        pollfd more{watch.fd, POLLIN, 0};
        poll(&more, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(waitUntil - now).count()));
        continue;
      }
      for (char* p = buffer; p < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          overflow = true;
          continue;
        }
        if (event->mask & IN_IGNORED) {
          if (event->wd == watch.rootWd) gone = true;
          watch.dirs.erase(event->wd);
          continue;
        }
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          if (event->wd == watch.rootWd) gone = true;
          continue;
        }
        auto dir = watch.dirs.find(event->wd);
        if (dir == watch.dirs.end() || event->len == 0) continue;
        const std::string rel = Join(dir->second, event->name);
        const bool isDir = (event->mask & IN_ISDIR) != 0;
        if (event->mask & IN_CREATE) {
          if (watch.Wants(FILE_ACTION_ADDED, isDir)) out.push_back({FILE_ACTION_ADDED, Utf8ToWide(rel)});
          if (isDir && watch.subtree) watch.AddFolder(rel, true, &out);
        } else if (event->mask & IN_DELETE) {
          if (watch.Wants(FILE_ACTION_REMOVED, isDir)) out.push_back({FILE_ACTION_REMOVED, Utf8ToWide(rel)});
        } else if (event->mask & (IN_MODIFY | IN_ATTRIB)) {
          if (watch.Wants(FILE_ACTION_MODIFIED, isDir)) out.push_back({FILE_ACTION_MODIFIED, Utf8ToWide(rel)});
        } else if (event->mask & IN_MOVED_FROM) {
          out.push_back({0, Utf8ToWide(rel)});
          moves.push_back({event->cookie, rel, isDir, out.size() - 1});
        } else if (event->mask & IN_MOVED_TO) {
          auto from = std::find_if(moves.begin(), moves.end(),
                                   [&](const PendingMove& m) { return m.cookie == event->cookie; });
          if (from != moves.end()) {
            if (isDir && watch.subtree) watch.RenameFolder(from->rel, rel);
            if (watch.Wants(FILE_ACTION_RENAMED_OLD_NAME, isDir)) {
              out[from->slot].action = FILE_ACTION_RENAMED_OLD_NAME;
              out.insert(out.begin() + static_cast<std::ptrdiff_t>(from->slot) + 1,
                         {FILE_ACTION_RENAMED_NEW_NAME, Utf8ToWide(rel)});
              for (PendingMove& m : moves)
                if (m.slot > from->slot) ++m.slot;
            }
            moves.erase(from);
          } else {
            if (watch.Wants(FILE_ACTION_ADDED, isDir)) out.push_back({FILE_ACTION_ADDED, Utf8ToWide(rel)});
            if (isDir && watch.subtree) watch.AddFolder(rel, true, &out);
          }
        }
      }
    }
    // Moves without a second half left the tree.
    for (const PendingMove& m : moves) {
      if (watch.Wants(FILE_ACTION_REMOVED, m.isDir)) out[m.slot].action = FILE_ACTION_REMOVED;
      if (m.isDir) watch.DropFolder(m.rel);
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const DirectoryChange& c) { return c.action == 0; }),
              out.end());
    if (gone) {
      watch.ended = true;
      packet.error = ERROR_ACCESS_DENIED;
      packet.changes.clear();
      return true;
    }
    if (overflow) {
      packet.error = ERROR_NOTIFY_ENUM_DIR;
      packet.changes.clear();
      return true;
    }
    return !out.empty();
  }
};

DirectoryChangePort::DirectoryChangePort() : state_(std::make_unique<State>()) {
  state_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

DirectoryChangePort::~DirectoryChangePort() {
  for (auto& [key, watch] : state_->watches) close(watch->fd);
  state_->CloseRetired();
  if (state_->wake >= 0) close(state_->wake);
}

DWORD DirectoryChangePort::Watch(ULONG_PTR key, const std::wstring& folder, bool subtree, DWORD filter) {
  std::lock_guard<std::mutex> hold(state_->lock);
  if (key == 0 || filter == 0 || state_->watches.count(key) || state_->wake < 0) return ERROR_INVALID_PARAMETER;
  std::string root = WideToUtf8(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  auto watch = std::make_unique<WatchedTree>();
  watch->key = key;
  watch->root = root;
  watch->subtree = subtree;
  watch->filter = filter;
  watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->fd < 0) return ErrorOfErrno(errno);
  watch->rootWd = inotify_add_watch(watch->fd, root.c_str(), kMask);
  if (watch->rootWd < 0) {
    DWORD error = ErrorOfErrno(errno);
    close(watch->fd);
    return error;
  }
  watch->dirs[watch->rootWd] = std::string();
  std::vector<DirectoryChange> none;
  watch->AddChildren(std::string(), false, &none);
  state_->watches[key] = std::move(watch);
  state_->Wake();
  return ERROR_SUCCESS;
}

bool DirectoryChangePort::Unwatch(ULONG_PTR key) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto it = state_->watches.find(key);
  if (it == state_->watches.end()) return false;
  state_->closing.push_back(it->second->fd);
  state_->watches.erase(it);
  if (!state_->waiting) state_->CloseRetired();
  DirectoryChangePacket aborted;
  aborted.key = key;
  aborted.error = ERROR_OPERATION_ABORTED;
  state_->queued.push_back(std::move(aborted));
  state_->Wake();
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
  state_->Wake();
  return true;
}

bool DirectoryChangePort::Wait(DirectoryChangePacket& packet, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  std::unique_lock<std::mutex> hold(state_->lock);
  for (;;) {
    if (!state_->queued.empty()) {
      packet = std::move(state_->queued.front());
      state_->queued.pop_front();
      return true;
    }
    state_->CloseRetired();
    std::vector<pollfd> fds{{state_->wake, POLLIN, 0}};
    std::vector<ULONG_PTR> keys{0};
    for (const auto& [key, watch] : state_->watches) {
      if (watch->ended) continue;
      fds.push_back({watch->fd, POLLIN, 0});
      keys.push_back(key);
    }
    int timeout = -1;
    if (milliseconds != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    state_->waiting = true;
    hold.unlock();
    int ready = poll(fds.data(), fds.size(), timeout);
    int pollErrno = errno;
    hold.lock();
    state_->waiting = false;
    if (ready < 0 && pollErrno != EINTR) {
      SetLastError(ErrnoToWin32(pollErrno));
      return false;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      (void)!read(state_->wake, &count, sizeof(count));
    }
    if (ready > 0) {
      const size_t n = fds.size() - 1;
      for (size_t step = 0; step < n; ++step) {
        size_t i = 1 + (state_->turn + step) % n;
        if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
        auto it = state_->watches.find(keys[i]);
        if (it == state_->watches.end() || it->second->fd != fds[i].fd || it->second->ended) continue;
        state_->turn = i;
        if (state_->ReadBatch(*it->second, packet)) return true;
      }
    }
    if (!state_->queued.empty()) continue;
    if (milliseconds != INFINITE && Clock::now() >= deadline) {
      SetLastError(WAIT_TIMEOUT);
      return false;
    }
  }
}

}  // namespace win
