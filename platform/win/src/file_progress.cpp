// MoveFileWithProgressW and PathIsSameRootW over POSIX: a rename first, a stepped copy and
// delete when the rename cannot cross volumes.
#include "win/file_progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <memory>

#include "win/error.h"
#include "win/text.h"

namespace {

constexpr size_t kStepBytes = 1 << 20;

LARGE_INTEGER Large(std::int64_t value) {
  LARGE_INTEGER v{};
  v.QuadPart = value;
  return v;
}

bool WriteAll(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t w = write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Copies from to to in steps, asking the routine; the source stays. On failure the
// partial target is removed and the last error is set.
bool SteppedCopy(const std::string& from, const std::string& to, bool replace, LPPROGRESS_ROUTINE progress,
                 LPVOID data) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  struct stat src {};
  fstat(in, &src);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (replace ? 0 : O_EXCL),
                       (src.st_mode & 07777) | S_IWUSR);
  if (out < 0) {
    const int err = errno;
    close(in);
    SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin32(err));
    return false;
  }
  const LARGE_INTEGER total = Large(src.st_size);
  bool asking = progress != nullptr;
  DWORD failure = ERROR_SUCCESS;
  auto ask = [&](std::int64_t done, DWORD reason) {
    if (!asking) return;
    const DWORD answer = progress(total, Large(done), total, Large(done), 1, reason, nullptr, nullptr, data);
    if (answer == PROGRESS_CANCEL || answer == PROGRESS_STOP) failure = ERROR_REQUEST_ABORTED;
    if (answer == PROGRESS_QUIET) asking = false;
  };
  ask(0, CALLBACK_STREAM_SWITCH);
  // One step's buffer per thread, kept between files and left uninitialised: a zeroed
  // megabyte made for every file of a folder of small files cost more than copying them.
  thread_local std::unique_ptr<char[]> buffer(new char[kStepBytes]);
  std::int64_t done = 0;
  while (failure == ERROR_SUCCESS) {
    const ssize_t n = read(in, buffer.get(), kStepBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !WriteAll(out, buffer.get(), static_cast<size_t>(n)))) {
      failure = ErrnoToWin32(errno);
      break;
    }
    if (n == 0) break;
    done += n;
    ask(done, CALLBACK_CHUNK_FINISHED);
  }
  if (failure == ERROR_SUCCESS) {
    const timespec times[2] = {src.st_atim, src.st_mtim};
    futimens(out, times);
  }
  close(in);
  if (close(out) != 0 && failure == ERROR_SUCCESS) failure = ErrnoToWin32(errno);
  if (failure != ERROR_SUCCESS) {
    unlink(to.c_str());
    SetLastError(failure);
    return false;
  }
  return true;
}

// The device of the path, or of its nearest existing parent.
bool DeviceOf(std::string path, dev_t& device) {
  while (!path.empty()) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    if (path == "/") return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  return false;
}

}  // namespace

BOOL MoveFileWithProgressW(LPCWSTR from, LPCWSTR to, LPPROGRESS_ROUTINE progress, LPVOID data, DWORD flags) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The rename alone: a crossing of volumes comes back as ERROR_NOT_SAME_DEVICE.
  if (MoveFileExW(from, to, flags & ~MOVEFILE_COPY_ALLOWED)) return TRUE;
  if (GetLastError() != ERROR_NOT_SAME_DEVICE || !(flags & MOVEFILE_COPY_ALLOWED)) return FALSE;
  const std::string src = win::WideToUtf8(from), dst = win::WideToUtf8(to);
  struct stat st {};
  if (lstat(src.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  if (!SteppedCopy(src, dst, (flags & MOVEFILE_REPLACE_EXISTING) != 0, progress, data)) return FALSE;
  if (unlink(src.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL PathIsSameRootW(LPCWSTR first, LPCWSTR second) {
  if (!first || !second) return FALSE;
  dev_t a{}, b{};
  if (!DeviceOf(win::WideToUtf8(first), a) || !DeviceOf(win::WideToUtf8(second), b)) return FALSE;
  return a == b ? TRUE : FALSE;
}
