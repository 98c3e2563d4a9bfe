/*
 * Gives code that shares data files between processes whole-file reads, replacement by rename,
 * advisory locks, change stamps and caseless name comparison. ResolvePath reduces the spellings of
 * a path to one, LockPathFor derives a lock name from that, and FileLock holds the lock while a
 * caller reads and rewrites the file. The lock lives in a separate file because each rename puts a
 * new inode under the data path. Reads and writes report failure as errno values.
 */
#include "config_file.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "win/folders.h"
#include "win/text.h"

namespace win::cfg {

int ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  // Opening a directory read-only succeeds, so it is caught here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

int WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newMode) {
  // Same folder, since rename cannot cross file systems. mkostemp overwrites the X's in place, so
  // temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  // mkostemp creates the file for its owner only; fchmod then sets the exact mode, unaffected by
  // the umask.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : newMode;
  int err = 0;
  if (::fchmod(fd, mode) != 0) err = errno;
  std::size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      // A write may take fewer bytes than asked; the loop resumes after them.
      done += static_cast<std::size_t>(n);
    }
  }
  // Flushed before the rename, so that a crash cannot leave the final name on unwritten data.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

FileLock::FileLock(const std::string& lockPath) {
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

// A failed stat gives the default stamp, so two stamps of a missing file compare equal.
FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

std::string LockPathFor(const std::string& canonicalPath) {
  // FNV-1a of the path names the lock; stable across processes.
  unsigned long long h = 1469598103934665603ULL;
  // Unsigned, because a negative char would sign-extend and alter the high bits of h. Paths that
  // collide merely share a lock.
  for (unsigned char c : canonicalPath) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char name[40];
  std::snprintf(name, sizeof(name), "file-%016llx.lock", h);
  std::string runtime = WideToUtf8(RuntimeDir());
  if (!runtime.empty()) {
    std::string dir = runtime + "/locks";
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return dir + "/" + name;
  }
  return canonicalPath + ".lock";
}

// With /a/link pointing to /b, a missing /a/link/new.ini becomes /b/new.ini. If the folder is
// missing too, the path comes back unchanged, even if relative.
std::string ResolvePath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  std::string dir = ".";
  std::string name = path;
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (!::realpath(dir.c_str(), buf)) return path;
  std::string out = buf;
  if (out.back() != '/') out += '/';
  return out + name;
}

namespace {
// The Unicode locale of this copy of the layer. A module that links the layer has a copy of
// its own and may be unloaded: the locale is freed with it (a call made after that, during
// exit, folds with the C library's static "C" locale).
struct FoldLocaleHolder {
  locale_t loc = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  ~FoldLocaleHolder() {
    locale_t l = loc;
    loc = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    if (l) ::freelocale(l);
  }
};
locale_t FoldLocale() {
  static FoldLocaleHolder holder;
  return holder.loc;
}
}  // namespace

std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  locale_t loc = FoldLocale();
  // Maps one character to one, so the length never changes; EqualNoCase relies on this to compare
  // sizes first.
  for (wchar_t& c : out) c = loc ? static_cast<wchar_t>(::towlower_l(c, loc)) : static_cast<wchar_t>(::towlower(c));
  return out;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

}  // namespace win::cfg
