// Files and folders with Win32 names over POSIX.
#include "win/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/detail/handle.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/pipe.h"
#include "win/text.h"
#include "win/time.h"

using namespace win::detail;

namespace {

constexpr const char* kAttribXattr = "user.win.attrib";
// Attribute bits kept in the extended attribute; the others come from the file system.
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                    FILE_ATTRIBUTE_OFFLINE;

class FileObject : public KernelObject {
 public:
  FileObject(int fd, std::string deleteOnClose) : fd(fd), deleteOnClose_(std::move(deleteOnClose)) {}
  ~FileObject() override {
    close(fd);
    if (!deleteOnClose_.empty()) unlink(deleteOnClose_.c_str());
  }
  // A file handle is signalled whenever no I/O is pending, which here is always.
  bool Waitable() const override { return true; }
  bool IsSignaled(DWORD) override { return true; }
  const int fd;

 private:
  const std::string deleteOnClose_;
};

// One listed entry: its find data without the names, which are made again from `name`
// when the entry is handed out (a full record holds a name buffer of over a kilobyte, and
// a listing of a large folder would fill and copy megabytes of it).
struct FindEntry {
  std::string name;
  DWORD attributes = 0;
  FILETIME created{}, accessed{}, written{};
  DWORD sizeHigh = 0, sizeLow = 0;

  void HandOut(WIN32_FIND_DATAW& data) const;
};

class FindObject : public KernelObject {
 public:
  std::vector<FindEntry> entries;
  size_t next = 0;
};

std::string Narrow(LPCWSTR path) { return win::WideToUtf8(path); }

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Sets the last error for a failed operation on `path`. A missing file whose folder is
// missing too is ERROR_PATH_NOT_FOUND, as on Windows.
void FailPath(int err, const std::string& path) {
  if (err == ENOENT) {
    struct stat st {};
    if (stat(ParentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastErrorFromErrno(err);
}

// Null is an invalid parameter, an empty path a missing one.
bool CheckPath(LPCWSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (*path == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

std::shared_ptr<FileObject> LookupFile(HANDLE h) { return LookupHandleAs<FileObject>(h); }

FILETIME ToFileTime(const timespec& ts) {
  return win::U64ToFileTime(win::FileTimeToU64(win::UnixSecondsToFileTime(ts.tv_sec)) +
                            static_cast<ULONGLONG>(ts.tv_nsec) / 100);
}

timespec ToTimespec(const FILETIME& ft) {
  const std::int64_t secs = win::FileTimeToUnixSeconds(ft);
  const ULONGLONG whole = win::FileTimeToU64(win::UnixSecondsToFileTime(secs));
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>((win::FileTimeToU64(ft) - whole) * 100);
  return ts;
}

// What the extended attribute keeps: the stored attribute bits (4 bytes, little-endian),
// then, once one was set, the creation time as a FILETIME (8 bytes, little-endian). A
// Linux file's birth time cannot be set, so a set creation time lives here and every read
// of the creation time prefers it.
struct StoredRecord {
  DWORD bits = 0;
  ULONGLONG creation = 0;  // 0: none set, the file system's birth time stands
};
constexpr size_t kRecordBits = 4;
constexpr size_t kRecordFull = 12;

StoredRecord DecodeRecord(const unsigned char* value, ssize_t size) {
  StoredRecord record;
  if (size < static_cast<ssize_t>(kRecordBits)) return record;
  for (size_t i = 0; i < kRecordBits; ++i) record.bits |= static_cast<DWORD>(value[i]) << (8 * i);
  record.bits &= kStoredAttributes;
  if (size >= static_cast<ssize_t>(kRecordFull))
    for (size_t i = 0; i < 8; ++i) record.creation |= static_cast<ULONGLONG>(value[kRecordBits + i]) << (8 * i);
  return record;
}

size_t EncodeRecord(const StoredRecord& record, unsigned char (&value)[kRecordFull]) {
  const DWORD bits = record.bits & kStoredAttributes;
  for (size_t i = 0; i < kRecordBits; ++i) value[i] = static_cast<unsigned char>(bits >> (8 * i));
  if (record.creation == 0) return kRecordBits;
  for (size_t i = 0; i < 8; ++i) value[kRecordBits + i] = static_cast<unsigned char>(record.creation >> (8 * i));
  return kRecordFull;
}

// Creation time: the one set through SetFileTime, else the file system's birth time where
// it keeps one, else the last change of the contents.
FILETIME CreationTime(const StoredRecord& record, int dirfd, const char* path, int flags, const struct stat& st) {
  if (record.creation != 0) return win::U64ToFileTime(record.creation);
  struct statx sx {};
  if (statx(dirfd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    timespec ts{};
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return ToFileTime(ts);
  }
  return ToFileTime(st.st_mtim);
}

// getxattrat (Linux 6.13): reads the attribute of an entry of an open folder without
// walking the whole path again. Older kernels answer ENOSYS and the path is used.
constexpr long kSysGetXattrAt = 464;
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
std::atomic<bool> noGetXattrAt{false};

ssize_t ReadAttribXattr(int dirfd, const char* name, const std::string& path, unsigned char* value, size_t size) {
  if (dirfd >= 0 && !noGetXattrAt.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    const long read = syscall(kSysGetXattrAt, dirfd, name, 0, kAttribXattr, &args, sizeof args);
    if (read >= 0 || (errno != ENOSYS && errno != EPERM)) return read;
    if (errno == ENOSYS) noGetXattrAt.store(true, std::memory_order_relaxed);
  }
  return getxattr(path.c_str(), kAttribXattr, value, size);
}

// The record of `path`, or of `name` in the open folder `dirfd` when that is not -1.
StoredRecord ReadRecord(const std::string& path, int dirfd = -1, const char* name = nullptr) {
  unsigned char value[kRecordFull];
  return DecodeRecord(value, ReadAttribXattr(dirfd, name, path, value, sizeof value));
}

StoredRecord ReadRecord(int fd) {
  unsigned char value[kRecordFull];
  return DecodeRecord(value, fgetxattr(fd, kAttribXattr, value, sizeof value));
}

// Writes the record of `path` (or of the open file `fd` when that is not -1). Where the
// file system has no user attributes it is silently not kept, which is what "when
// possible" means for such volumes.
bool WriteRecord(const std::string& path, const StoredRecord& record, int fd = -1) {
  if ((record.bits & kStoredAttributes) == 0 && record.creation == 0) {
    const int rc = fd >= 0 ? fremovexattr(fd, kAttribXattr) : removexattr(path.c_str(), kAttribXattr);
    return rc == 0 || errno == ENODATA || errno == ENOTSUP;
  }
  unsigned char value[kRecordFull];
  const size_t size = EncodeRecord(record, value);
  const int rc = fd >= 0 ? fsetxattr(fd, kAttribXattr, value, size, 0) : setxattr(path.c_str(), kAttribXattr, value, size, 0);
  return rc == 0 || errno == ENOTSUP;
}

DWORD StoredAttributes(const std::string& path) { return ReadRecord(path).bits; }

// Sets or clears the stored bits; a set creation time stays.
bool StoreAttributes(const std::string& path, DWORD bits) {
  StoredRecord record = ReadRecord(path);
  record.bits = bits & kStoredAttributes;
  return WriteRecord(path, record);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Attributes of an existing file named `name` whose mode is `mode` (the link's target's
// for a symbolic link) and `linkMode` (its own), with the stored bits of `record`.
DWORD AttributesFrom(const std::string& name, const StoredRecord& record, mode_t mode, mode_t linkMode) {
  DWORD attributes = 0;
  if (S_ISDIR(mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if ((mode & S_IWUSR) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (S_ISLNK(linkMode)) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  attributes |= record.bits;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// Attributes of an existing file; `linkInfo` is its lstat.
DWORD AttributesOf(const std::string& path, const struct stat& st, const struct stat& linkInfo,
                   const StoredRecord& record) {
  return AttributesFrom(BaseName(path), record, st.st_mode, linkInfo.st_mode);
}

// stat that also works for a dangling symbolic link (its own data then).
bool StatBoth(const std::string& path, struct stat& st, struct stat& linkInfo) {
  if (lstat(path.c_str(), &linkInfo) != 0) return false;
  if (!S_ISLNK(linkInfo.st_mode) || stat(path.c_str(), &st) != 0) st = linkInfo;
  return true;
}

void FillTimesAndSize(const std::string& path, const struct stat& st, const StoredRecord& record, FILETIME& creation,
                      FILETIME& access, FILETIME& write, DWORD& sizeHigh, DWORD& sizeLow) {
  creation = CreationTime(record, AT_FDCWD, path.c_str(), 0, st);
  access = ToFileTime(st.st_atim);
  write = ToFileTime(st.st_mtim);
  const auto size = S_ISDIR(st.st_mode) ? 0ull : static_cast<ULONGLONG>(st.st_size);
  sizeHigh = static_cast<DWORD>(size >> 32);
  sizeLow = static_cast<DWORD>(size);
}

// Copies a wide string into a caller's buffer with the usual Windows contract: returns
// the length without the null when it fits, else the size needed including the null.
DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

// ---- handles ----

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD flags, HANDLE) {
  if (win::detail::IsPipeName(path)) return win::detail::OpenPipeClient(path, access, flags);
  if (!CheckPath(path)) return INVALID_HANDLE_VALUE;
  const std::string p = Narrow(path);
  const bool read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
  const bool write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  const bool appendOnly = (access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
  int mode = read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  mode |= O_CLOEXEC;
  if (appendOnly) mode |= O_APPEND;
  switch (disposition) {
    case CREATE_NEW:
    case CREATE_ALWAYS:
    case OPEN_EXISTING:
    case OPEN_ALWAYS: break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  const mode_t createMode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  int fd = -1;
  bool existed = false;
  bool created = false;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    if (disposition == CREATE_NEW) {
      fd = open(p.c_str(), mode | O_CREAT | O_EXCL, createMode);
      if (fd < 0 && errno == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      created = fd >= 0;
      break;
    }
    // Open what is there first, so that "it existed" can be told apart from "made".
    int existingMode = mode;
    if (disposition == TRUNCATE_EXISTING || disposition == CREATE_ALWAYS) existingMode |= O_TRUNC;
    fd = open(p.c_str(), existingMode);
    if (fd >= 0) {
      existed = true;
      break;
    }
    if (errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) break;
    fd = open(p.c_str(), mode | O_CREAT | O_EXCL, createMode);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;  // EEXIST: made by someone else meanwhile, open it
  }
  if (fd < 0) {
    const int err = errno;
    if (err == EISDIR) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else {
      FailPath(err, p);
    }
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  fstat(fd, &st);
  if (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);  // folders open only for backup semantics
    return INVALID_HANDLE_VALUE;
  }
  if (created) StoreAttributes(p, flags);
  HANDLE h = AddHandle(std::make_shared<FileObject>(fd, (flags & FILE_FLAG_DELETE_ON_CLOSE) ? p : std::string()));
  const bool reportExisted = existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS);
  SetLastError(reportExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

namespace {
// Checks shared by ReadFile and WriteFile; the file, or null with the last error set. The
// position of an OVERLAPPED goes to `at` (-1 without one: the file pointer).
std::shared_ptr<FileObject> StartIo(HANDLE h, const void* buffer, DWORD bytes, LPDWORD done, void* overlapped,
                                    off_t& at) {
  if (done != nullptr) *done = 0;
  auto file = LookupFile(h);
  if (!file) return nullptr;
  at = -1;
  if (overlapped != nullptr) {
    const auto* ov = static_cast<const OVERLAPPED*>(overlapped);
    at = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
    if (at < 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  if (buffer == nullptr && bytes > 0) {
    SetLastError(ERROR_NOACCESS);
    return nullptr;
  }
  return file;
}
}  // namespace

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
  if (const int r = win::detail::PipeReadFile(h, buffer, toRead, read, static_cast<LPOVERLAPPED>(overlapped)); r >= 0)
    return r;
  off_t at = -1;
  auto file = StartIo(h, buffer, toRead, read, overlapped, at);
  if (!file) return FALSE;
  DWORD total = 0;
  while (total < toRead) {
    char* into = static_cast<char*>(buffer) + total;
    const ssize_t n = at >= 0 ? ::pread(file->fd, into, toRead - total, at + total) : ::read(file->fd, into, toRead - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : (errno == EISDIR ? ERROR_INVALID_FUNCTION : ErrnoToWin32(errno)));
      if (read != nullptr) *read = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(n);
    if (total == toRead) break;
    // A short read: a regular file may give the rest on the next call, a pipe or device
    // gives what is there.
    struct stat st {};
    if (fstat(file->fd, &st) == 0 && !S_ISREG(st.st_mode)) break;
  }
  if (read != nullptr) *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped) {
  if (const int r = win::detail::PipeWriteFile(h, buffer, toWrite, written, static_cast<LPOVERLAPPED>(overlapped));
      r >= 0)
    return r;
  off_t at = -1;
  auto file = StartIo(h, buffer, toWrite, written, overlapped, at);
  if (!file) return FALSE;
  DWORD total = 0;
  while (total < toWrite) {
    const char* from = static_cast<const char*>(buffer) + total;
    const ssize_t n =
        at >= 0 ? ::pwrite(file->fd, from, toWrite - total, at + total) : ::write(file->fd, from, toWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ErrnoToWin32(errno));
      if (written != nullptr) *written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = total;
  return TRUE;
}

namespace {
bool Seek(HANDLE h, LONGLONG distance, DWORD method, LONGLONG& position) {
  auto file = LookupFile(h);
  if (!file) return false;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  const off_t result = lseek(file->fd, static_cast<off_t>(distance), whence);
  if (result < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrnoToWin32(errno));
    return false;
  }
  position = result;
  return true;
}
}  // namespace

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  const LONGLONG move = distanceHigh != nullptr
                            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                    static_cast<DWORD>(distance))
                            : static_cast<LONGLONG>(distance);
  LONGLONG position = 0;
  if (!Seek(h, move, method, position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(NO_ERROR);  // tells a position of 0xFFFFFFFF from a failure
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPos, DWORD method) {
  LONGLONG position = 0;
  if (!Seek(h, distance.QuadPart, method, position)) return FALSE;
  if (newPos != nullptr) newPos->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE h) {
  auto file = LookupFile(h);
  if (!file) return FALSE;
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) {
    SetLastError(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size) {
  auto file = LookupFile(h);
  if (!file) return FALSE;
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  if (fstat(file->fd, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
  if (high != nullptr) *high = static_cast<DWORD>(size.QuadPart >> 32);
  SetLastError(NO_ERROR);  // tells a size of 0xFFFFFFFF from a failure
  return static_cast<DWORD>(size.QuadPart);
}

BOOL FlushFileBuffers(HANDLE h) {
  if (win::detail::IsPipeHandle(h)) return TRUE;  // pipe messages are sent when written
  auto file = LookupFile(h);
  if (!file) return FALSE;
  if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) {  // pipes and the like: nothing to flush
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto file = LookupFile(h);
  if (!file) return FALSE;
  struct stat st {};
  if (fstat(file->fd, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (creation != nullptr) *creation = CreationTime(ReadRecord(file->fd), file->fd, "", AT_EMPTY_PATH, st);
  if (access != nullptr) *access = ToFileTime(st.st_atim);
  if (write != nullptr) *write = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  auto file = LookupFile(h);
  if (!file) return FALSE;
  // The file system's birth time cannot be set: a creation time goes to the stored record.
  const ULONGLONG created = creation == nullptr ? 0 : win::FileTimeToU64(*creation);
  if (created != 0 && created != ~0ull) {
    StoredRecord record = ReadRecord(file->fd);
    record.creation = created;
    if (!WriteRecord(std::string(), record, file->fd)) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  // Null, zero and all-ones (Windows: "stop updating") leave a time as it is.
  auto pick = [](const FILETIME* ft) {
    timespec ts{};
    const ULONGLONG v = ft == nullptr ? 0 : win::FileTimeToU64(*ft);
    if (v == 0 || v == ~0ull) {
      ts.tv_nsec = UTIME_OMIT;
      return ts;
    }
    return ToTimespec(*ft);
  };
  const timespec times[2] = {pick(access), pick(write)};
  if (futimens(file->fd, times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// ---- files and folders by name ----

BOOL DeleteFileW(LPCWSTR path) {
  if (!CheckPath(path)) return FALSE;
  const std::string p = Narrow(path);
  struct stat st {};
  if (lstat(p.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))) {
    SetLastError(ERROR_ACCESS_DENIED);  // folders and read-only files are not deleted, as on Windows
    return FALSE;
  }
  if (unlink(p.c_str()) != 0) {
    FailPath(errno, p);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Copies contents, permission bits, stored attributes and the modification time.
bool CopyContents(const std::string& from, const std::string& to, bool failIfExists) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    FailPath(errno, from);
    return false;
  }
  struct stat src {};
  fstat(in, &src);
  if (S_ISDIR(src.st_mode)) {
    close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat dst {};
  const bool destExists = stat(to.c_str(), &dst) == 0;
  if (destExists) {
    if (failIfExists) {
      close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      close(in);
      SetLastError(ERROR_SHARING_VIOLATION);  // copying a file onto itself would empty it
      return false;
    }
    if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) {
      close(in);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                       (src.st_mode & 07777) | S_IWUSR);
  if (out < 0) {
    const int err = errno;
    close(in);
    if (err == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      FailPath(err, to);
    }
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  const int err = errno;
  if (ok) {
    const timespec times[2] = {src.st_atim, src.st_mtim};
    futimens(out, times);
    fchmod(out, src.st_mode & 07777);
  }
  close(in);
  if (close(out) != 0 && ok) ok = false;
  if (!ok) {
    SetLastErrorFromErrno(err);
    if (!destExists) unlink(to.c_str());  // no half-written copy is left behind
    return false;
  }
  StoreAttributes(to, StoredAttributes(from));
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  if (!CheckPath(from) || !CheckPath(to)) return FALSE;
  return CopyContents(Narrow(from), Narrow(to), failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!CheckPath(from) || !CheckPath(to)) return FALSE;
  const std::string src = Narrow(from);
  const std::string dst = Narrow(to);
  struct stat st {};
  if (lstat(src.c_str(), &st) != 0) {
    FailPath(errno, src);
    return FALSE;
  }
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (replace) {
    struct stat target {};
    if (stat(dst.c_str(), &target) == 0 && S_ISDIR(target.st_mode) &&
        !(target.st_dev == st.st_dev && target.st_ino == st.st_ino)) {
      SetLastError(ERROR_ACCESS_DENIED);  // a folder is never replaced
      return FALSE;
    }
  }
  const int rc = replace ? rename(src.c_str(), dst.c_str())
                         : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (rc == 0) return TRUE;
  int err = errno;
  if (!replace && (err == EINVAL || err == ENOSYS)) {
    // File systems without RENAME_NOREPLACE: check, then rename.
    if (Exists(dst)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
    err = errno;
  }
  if (err == EEXIST || err == ENOTEMPTY) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (err == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
    const StoredRecord record = ReadRecord(src);
    if (!CopyContents(src, dst, !replace)) return FALSE;
    if (record.creation != 0) WriteRecord(dst, record);  // a move keeps the creation time, as a rename does
    if (unlink(src.c_str()) != 0) {
      FailPath(errno, src);
      return FALSE;
    }
    return TRUE;
  }
  FailPath(err, Exists(src) ? dst : src);
  return FALSE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  if (!CheckPath(path)) return FALSE;
  const std::string p = Narrow(path);
  if (mkdir(p.c_str(), 0777) != 0) {
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      FailPath(errno, p);
    }
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  if (!CheckPath(path)) return FALSE;
  const std::string p = Narrow(path);
  if (rmdir(p.c_str()) != 0) {
    if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
    } else if (errno == EEXIST) {
      SetLastError(ERROR_DIR_NOT_EMPTY);
    } else {
      FailPath(errno, p);
    }
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!CheckPath(path)) return INVALID_FILE_ATTRIBUTES;
  const std::string p = Narrow(path);
  struct stat st {}, linkInfo {};
  if (!StatBoth(p, st, linkInfo)) {
    FailPath(errno, p);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(p, st, linkInfo, ReadRecord(p));
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  if (!CheckPath(path)) return FALSE;
  const std::string p = Narrow(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) {
    FailPath(errno, p);
    return FALSE;
  }
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) && !S_ISDIR(st.st_mode);
  // Extended attributes need a writable file, so they are stored while it still is.
  auto setMode = [&]() {
    const mode_t mode = readOnly ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return (mode & 07777) == (st.st_mode & 07777) || chmod(p.c_str(), mode & 07777) == 0;
  };
  bool ok;
  if (readOnly) {
    ok = StoreAttributes(p, attributes) && setMode();
  } else {
    ok = setMode() && StoreAttributes(p, attributes);
  }
  if (!ok) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (!CheckPath(path)) return FALSE;
  if (level != GetFileExInfoStandard || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string p = Narrow(path);
  struct stat st {}, linkInfo {};
  if (!StatBoth(p, st, linkInfo)) {
    FailPath(errno, p);
    return FALSE;
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  const StoredRecord record = ReadRecord(p);
  data->dwFileAttributes = AttributesOf(p, st, linkInfo, record);
  FillTimesAndSize(p, st, record, data->ftCreationTime, data->ftLastAccessTime, data->ftLastWriteTime, data->nFileSizeHigh,
                   data->nFileSizeLow);
  return TRUE;
}

// ---- finding files ----

namespace {

// '*' any run of characters, '?' one character; "*.*" is everything, as on Windows.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& name) {
  if (pattern == L"*.*") return true;
  size_t p = 0, n = 0, starP = std::wstring::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

void SetFindName(const std::string& name, WIN32_FIND_DATAW& data) {
  const std::wstring wide = win::Utf8ToWide(name);
  const size_t n = std::min(wide.size(), static_cast<size_t>(MAX_PATH - 1));
  std::wmemcpy(data.cFileName, wide.c_str(), n);
  data.cFileName[n] = 0;
}

void FindEntry::HandOut(WIN32_FIND_DATAW& data) const {
  data = WIN32_FIND_DATAW{};
  data.dwFileAttributes = attributes;
  data.ftCreationTime = created;
  data.ftLastAccessTime = accessed;
  data.ftLastWriteTime = written;
  data.nFileSizeHigh = sizeHigh;
  data.nFileSizeLow = sizeLow;
  SetFindName(name, data);
}

// The entry `name` of the folder `dir`: its find data (the name itself is not set).
bool FillFindData(const std::string& dir, const std::string& name, FindEntry& data) {
  const std::string full = dir == "." && name != "." && name != ".." ? name : dir + "/" + name;
  struct stat st {}, linkInfo {};
  if (!StatBoth(full, st, linkInfo)) return false;
  const StoredRecord record = ReadRecord(name == "." || name == ".." ? dir : full);
  data.attributes = AttributesOf(name == "." || name == ".." ? dir : full, st, linkInfo, record);
  FillTimesAndSize(full, st, record, data.created, data.accessed, data.written, data.sizeHigh, data.sizeLow);
  return true;
}

FILETIME ToFileTime(const struct statx_timestamp& t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t.tv_sec);
  ts.tv_nsec = static_cast<long>(t.tv_nsec);
  return ToFileTime(ts);
}

}  // namespace

struct win::FindRecordMemo::State {
  struct Kept {
    int64_t changeSeconds;
    uint32_t changeNanoseconds;
    StoredRecord record;
  };
  // The remembered records of one folder's entries by inode.
  using Folder = std::unordered_map<uint64_t, Kept>;
  struct FolderId {
    uint64_t device, inode;
    bool operator==(const FolderId& other) const { return device == other.device && inode == other.inode; }
  };
  struct FolderIdHash {
    size_t operator()(const FolderId& f) const { return std::hash<uint64_t>()(f.inode * 0x9E3779B97F4A7C15ull ^ f.device); }
  };
  static constexpr size_t kMostFiles = 500000;

  // One listing of a folder: takes the folder's records out (a listing of the same folder
  // beside it starts empty), and puts back those of the entries it saw, so that the records
  // of entries gone since leave with it.
  class Listing {
   public:
    Listing(State& state, int dirfd) : state_(state) {
      struct statx folder {};
      if (statx(dirfd, "", AT_EMPTY_PATH, STATX_INO, &folder) != 0 || !(folder.stx_mask & STATX_INO)) return;
      id_ = FolderId{(static_cast<uint64_t>(folder.stx_dev_major) << 32) | folder.stx_dev_minor, folder.stx_ino};
      known_ = true;
      now_ = state.nowSeconds ? state.nowSeconds() : static_cast<int64_t>(std::time(nullptr));
      std::lock_guard<std::mutex> hold(state.lock);
      const auto found = state.folders.find(id_);
      if (found == state.folders.end()) return;
      before_ = std::move(found->second);
      state.files -= before_.size();
      state.folders.erase(found);
    }
    ~Listing() {
      state_.reads.fetch_add(reads_, std::memory_order_relaxed);
      state_.reuses.fetch_add(reuses_, std::memory_order_relaxed);
      if (!known_ || seen_.empty()) return;
      std::lock_guard<std::mutex> hold(state_.lock);
      if (state_.files + seen_.size() > kMostFiles) {
        state_.folders.clear();
        state_.files = 0;
      }
      state_.files += seen_.size();
      state_.folders.insert_or_assign(id_, std::move(seen_));
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // The record of the entry `name` of the open folder `dirfd` (`full` its path), whose
    // statx is `target`.
    StoredRecord RecordOf(const struct statx& target, int dirfd, const std::string& full, const std::string& name) {
      constexpr unsigned kNeeded = STATX_INO | STATX_CTIME;
      const bool usable = known_ && (target.stx_mask & kNeeded) == kNeeded &&
                          ((static_cast<uint64_t>(target.stx_dev_major) << 32) | target.stx_dev_minor) == id_.device;
      if (usable) {
        const auto found = before_.find(target.stx_ino);
        if (found != before_.end() && found->second.changeSeconds == target.stx_ctime.tv_sec &&
            found->second.changeNanoseconds == target.stx_ctime.tv_nsec) {
          ++reuses_;
          seen_.insert_or_assign(target.stx_ino, found->second);
          return found->second.record;
        }
      }
      ++reads_;
      const StoredRecord record = ReadRecord(full, dirfd, name.c_str());
      if (usable && target.stx_ctime.tv_sec + 2 <= now_)
        seen_.insert_or_assign(target.stx_ino, Kept{target.stx_ctime.tv_sec, target.stx_ctime.tv_nsec, record});
      return record;
    }

   private:
    State& state_;
    FolderId id_{};
    bool known_ = false;
    int64_t now_ = 0;
    Folder before_, seen_;
    size_t reads_ = 0, reuses_ = 0;
  };

  std::function<int64_t()> nowSeconds;
  std::mutex lock;
  std::unordered_map<FolderId, Folder, FolderIdHash> folders;
  size_t files = 0;
  std::atomic<size_t> reads{0};
  std::atomic<size_t> reuses{0};
};

win::FindRecordMemo::FindRecordMemo(std::function<int64_t()> nowSeconds) : state_(std::make_unique<State>()) {
  state_->nowSeconds = std::move(nowSeconds);
}
win::FindRecordMemo::~FindRecordMemo() = default;
size_t win::FindRecordMemo::Reads() const { return state_->reads.load(); }
size_t win::FindRecordMemo::Reuses() const { return state_->reuses.load(); }

namespace {

// FillFindData for an entry of the open folder `dirfd` (not "." or ".."): one statx gives
// what lstat, stat and the birth time gave, a second one only for a symbolic link. With a
// memo, the stored record is taken from it where the file did not change.
bool FillFindDataAt(int dirfd, const std::string& dir, const std::string& name, FindEntry& data,
                    win::FindRecordMemo::State::Listing* memo) {
  constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
  struct statx own {};
  if (statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW, kMask, &own) != 0) return false;
  struct statx target = own;
  bool birthKnown = (own.stx_mask & STATX_BTIME) != 0;
  if (S_ISLNK(own.stx_mode)) {
    // A dangling link is described by itself, its birth time by its last change.
    if (statx(dirfd, name.c_str(), 0, kMask, &target) != 0) {
      target = own;
      birthKnown = false;
    } else {
      birthKnown = (target.stx_mask & STATX_BTIME) != 0;
    }
  }
  const std::string full = dir == "." ? name : dir + "/" + name;
  const StoredRecord record = memo ? memo->RecordOf(target, dirfd, full, name) : ReadRecord(full, dirfd, name.c_str());
  data.attributes = AttributesFrom(name, record, target.stx_mode, own.stx_mode);
  data.created = record.creation != 0 ? win::U64ToFileTime(record.creation)
                                      : ToFileTime(birthKnown ? target.stx_btime : target.stx_mtime);
  data.accessed = ToFileTime(target.stx_atime);
  data.written = ToFileTime(target.stx_mtime);
  const auto size = S_ISDIR(target.stx_mode) ? 0ull : static_cast<ULONGLONG>(target.stx_size);
  data.sizeHigh = static_cast<DWORD>(size >> 32);
  data.sizeLow = static_cast<DWORD>(size);
  return true;
}

HANDLE FindFirst(LPCWSTR pattern, WIN32_FIND_DATAW* data, win::FindRecordMemo::State* memo) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (*pattern == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring wpattern(pattern);
  const auto slash = wpattern.find_last_of(L'/');
  const std::string dir = slash == std::wstring::npos ? "." : (slash == 0 ? "/" : Narrow(wpattern.substr(0, slash).c_str()));
  const std::wstring namePattern = slash == std::wstring::npos ? wpattern : wpattern.substr(slash + 1);
  auto find = std::make_shared<FindObject>();
  if (namePattern.find_first_of(L"*?") == std::wstring::npos) {
    FindEntry entry;
    entry.name = Narrow(namePattern.c_str());
    if (namePattern.empty() || !FillFindData(dir, entry.name, entry)) {
      FailPath(namePattern.empty() ? ENOENT : errno, dir + "/" + entry.name);
      return INVALID_HANDLE_VALUE;
    }
    find->entries.push_back(std::move(entry));
  } else {
    const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dirfd < 0 ? nullptr : fdopendir(dirfd);
    if (d == nullptr) {
      const int err = errno;
      if (dirfd >= 0) close(dirfd);
      SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(err));
      return INVALID_HANDLE_VALUE;
    }
    std::optional<win::FindRecordMemo::State::Listing> listing;
    if (memo) listing.emplace(*memo, dirfd);
    const bool everything = namePattern == L"*" || namePattern == L"*.*";
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (everything || WildcardMatch(namePattern, win::Utf8ToWide(e->d_name))) names.emplace_back(e->d_name);
    // Sorted by name, as NTFS lists them, so that listings are stable.
    std::sort(names.begin(), names.end());
    find->entries.reserve(names.size());
    for (std::string& name : names) {
      find->entries.emplace_back();
      FindEntry& entry = find->entries.back();
      const bool dots = name == "." || name == "..";
      if (dots ? FillFindData(dir, name, entry) : FillFindDataAt(dirfd, dir, name, entry, listing ? &*listing : nullptr))
        entry.name = std::move(name);
      else
        find->entries.pop_back();  // gone since it was listed
    }
    closedir(d);
    if (find->entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  find->entries[0].HandOut(*data);
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return AddHandle(find);
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) { return FindFirst(pattern, data, nullptr); }

HANDLE win::FindFirstFileRemembering(LPCWSTR pattern, WIN32_FIND_DATAW* data, FindRecordMemo& memo) {
  return FindFirst(pattern, data, &memo.Shared());
}

BOOL FindNextFileW(HANDLE h, WIN32_FIND_DATAW* data) {
  auto find = LookupHandleAs<FindObject>(h);
  if (!find) return FALSE;
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  find->entries[find->next++].HandOut(*data);
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  if (!LookupHandleAs<FindObject>(h)) return FALSE;
  return RemoveHandle(h) ? TRUE : FALSE;
}

// ---- folders and paths ----

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::wstring path = win::TempDir();
  if (path.empty() || path.back() != L'/') path += L'/';
  return CopyOut(path, buffer, size);
}

UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (dir == nullptr || out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring base(dir);
  if (base.empty()) base = L".";
  if (base.back() != L'/') base += L'/';
  if (prefix != nullptr) base += std::wstring(prefix).substr(0, 3);
  if (base.size() + 8 + 1 > MAX_PATH) {  // four hex digits, ".tmp" and the null must fit in MAX_PATH
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto nameFor = [&](UINT number) {
    wchar_t hex[8];
    std::swprintf(hex, 8, L"%X", number & 0xFFFFu);
    return base + hex + L".tmp";
  };
  if (unique != 0) {  // only makes the name
    const std::wstring name = nameFor(unique);
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    return unique & 0xFFFFu;
  }
  struct stat st {};
  const std::string narrowDir = Narrow(dir[0] ? dir : L".");
  if (stat(narrowDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  UINT start = (GetTickCount() ^ static_cast<UINT>(getpid())) & 0xFFFFu;
  if (start == 0) start = 1;
  for (UINT i = 0; i < 0xFFFFu; ++i) {
    UINT number = (start + i) & 0xFFFFu;
    if (number == 0) continue;
    const std::wstring name = nameFor(number);
    const int fd = open(win::WideToUtf8(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      std::wmemcpy(out, name.c_str(), name.size() + 1);
      return number;
    }
    if (errno != EEXIST) {
      SetLastErrorFromErrno(errno);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  return CopyOut(win::Utf8ToWide(cwd.data()), buffer, size);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  if (!CheckPath(path)) return FALSE;
  const std::string p = Narrow(path);
  if (chdir(p.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno)));
    return FALSE;
  }
  return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR dir, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
  const std::string p = dir == nullptr || *dir == 0 ? "." : Narrow(dir);
  struct statvfs vfs {};
  if (statvfs(p.c_str(), &vfs) != 0) {
    FailPath(errno, p);
    return FALSE;
  }
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (freeToCaller != nullptr) freeToCaller->QuadPart = vfs.f_bavail * unit;
  if (total != nullptr) total->QuadPart = vfs.f_blocks * unit;
  if (totalFree != nullptr) totalFree->QuadPart = vfs.f_bfree * unit;
  return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (*path == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::wstring input(path);
  if (input[0] != L'/') {
    wchar_t cwd[PATH_MAX];
    const DWORD n = GetCurrentDirectoryW(PATH_MAX, cwd);
    if (n == 0 || n >= PATH_MAX) return 0;
    input = std::wstring(cwd) + L"/" + input;
  }
  // Lexical clean-up, as Windows does it: "." and ".." resolved, repeated separators
  // merged, a trailing separator kept; symbolic links are not followed.
  std::vector<std::wstring> parts;
  size_t pos = 0;
  while (pos <= input.size()) {
    const size_t next = std::min(input.find(L'/', pos), input.size());
    const std::wstring part = input.substr(pos, next - pos);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::wstring full;
  for (const auto& part : parts) full += L"/" + part;
  const bool trailing = input.back() == L'/' || input.ends_with(L"/.") || input.ends_with(L"/..");
  if (full.empty()) {
    full = L"/";
  } else if (trailing) {
    full += L"/";
  }
  const DWORD result = CopyOut(full, buffer, size);
  if (result < full.size() + 1 && filePart != nullptr) {
    const size_t slash = full.find_last_of(L'/');
    *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
  }
  return result;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  const std::wstring path = win::ModulePath(module);
  if (path.empty()) {
    SetLastError(module != nullptr ? ERROR_MOD_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // As on Windows: a path that does not fit is cut, null-terminated, and the full
  // buffer size is returned with ERROR_INSUFFICIENT_BUFFER.
  if (path.size() + 1 > size) {
    std::wmemcpy(buffer, path.c_str(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::wmemcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}
