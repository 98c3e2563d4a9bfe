/*
 * Keeps one Win32-style last error per thread and translates POSIX errno values into Win32 codes,
 * either as a pure lookup or stored as the calling thread's last error in one step.
 */
#include "win/error.h"

#include <cerrno>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

DWORD ErrnoToWin32(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    // ENOENT alone cannot tell a missing file from a missing folder, so FailPath checks the parent
    // first and sets ERROR_PATH_NOT_FOUND itself.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EISDIR: return ERROR_DIRECTORY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case EIO: return ERROR_CANTWRITE;
    // EOPNOTSUPP has the same value on Linux, so a separate case for it would not compile.
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_BAD_PATHNAME;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// An `err` of 0 resets the last error to ERROR_SUCCESS.
DWORD SetLastErrorFromErrno(int err) {
  DWORD code = ErrnoToWin32(err);
  SetLastError(code);
  return code;
}
