// Shared by the profile, registry, data-protection and single-instance code: whole-file
// reads, atomic replacement, inter-process write locks and case folding of names.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace win::cfg {

// Reads a whole file. Returns 0 or the errno value.
int ReadWholeFile(const std::string& path, std::string& out);

// Replaces path with bytes: temporary file in the same folder, flushed, then renamed over
// the old one. An existing file keeps its permission bits; a new one gets newMode.
// Returns 0 or the errno value.
int WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newMode = 0600);

// Exclusive flock on a lock file, held for the object's life. Blocks until it is free.
// A lock file that cannot be opened leaves the object unlocked (held() false).
class FileLock {
 public:
  explicit FileLock(const std::string& lockPath);
  ~FileLock();
  bool held() const { return fd_ >= 0; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Identity of a file's current content as far as stat can tell (a rename gives a new inode).
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  long long ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// Lock file for a data file that is replaced by rename, in the runtime folder's "locks"
// folder (beside the file when there is no runtime folder).
std::string LockPathFor(const std::string& canonicalPath);

// Absolute path with symbolic links of the file (or, for a missing file, of its folder) resolved.
std::string ResolvePath(const std::string& path);

// Lower-case form of a name for comparisons without regard to case (beyond ASCII too).
std::wstring FoldCase(std::wstring_view text);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace win::cfg
