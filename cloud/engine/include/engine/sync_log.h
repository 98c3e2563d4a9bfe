// The engine's text log "sync.log": UTF-16LE lines with a millisecond time stamp, written
// by every thread, with categories that the [log] section of "sync.ini" switches on, and
// one older generation "sync.log.last" once the file has grown past its size limit.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mfc/format.h"
#include "win/sync.h"
#include "win/types.h"

namespace engine {

// Log categories; 0 is always written.
enum LogCategory : int {
  kLogAlways = 0,
  kLogRequest = 1,
  kLogResponse = 2,
  kLogBlock = 3,
  kLogShell = 4,
  kLogUiQuery = 5,
  kLogSpeed = 6,
  kLogMonitor = 7,
  kLogDiskPerf = 8,
  kLogQueue = 9,
  kLogCheckVer = 10,
  kLogCache = 11,
  kLogProgress = 12,
  kLogThumb = 13,
  kLogApi = 14,
  kLogAllNodes = 15,
  kLogDebug = 999,
};

class CSyncLog {
 public:
  static constexpr uint32_t kDefaultSizeLimit = 10485760;  // 10 MiB

  CSyncLog();
  ~CSyncLog();
  CSyncLog(const CSyncLog&) = delete;
  CSyncLog& operator=(const CSyncLog&) = delete;

  // Opens the file (appending or anew); a new or empty file in Unicode mode starts with
  // the byte-order mark. True when a file is open afterwards.
  bool Open(const std::wstring& path, uint32_t sizeLimit, bool append, bool unicode, bool timeStamps);
  bool IsOpen();
  void Close();
  // Appends the bytes, first moving a file larger than the limit to "<path>.last".
  // 1 when a file was open, else 0.
  int WriteRaw(const void* bytes, uint32_t count);

  void SetCategories(std::vector<int32_t> categories);
  bool IsCategoryOn(int category);
  bool WritingEnabled() const { return writingEnabled_; }
  bool TimeStamps() const { return timeStamps_; }
  bool Unicode() const { return unicode_; }
  std::wstring Path();

 private:
  HANDLE CreateLogFile(bool append);
  bool WriteMark(HANDLE file);

  HANDLE file_ = nullptr;
  // Read by every logging thread without the lock; Open changes them.
  std::atomic<bool> timeStamps_{true};
  std::atomic<bool> writingEnabled_{true};
  std::atomic<bool> unicode_{false};
  uint32_t sizeLimit_ = 0;
  CRITICAL_SECTION lock_;
  std::wstring path_;
  std::vector<int32_t> categories_;
};

// The process-wide engine log.
CSyncLog& SyncLog();

bool IsLogCategoryOn(CSyncLog& log, int category);
inline bool IsLogCategoryOn(int category) { return IsLogCategoryOn(SyncLog(), category); }

// The categories switched on by the [log] section of an INI file ("thumb" and "api" are on
// unless set to 0).
std::vector<int32_t> ReadLogCategories(const std::wstring& iniPath);

// Opens "<folder>/sync.log" (10 MiB, append, Unicode, time stamps) when the log is not open
// yet, creating the folder, and replaces the categories from the INI file every time.
bool OpenSyncLog(CSyncLog& log, const std::wstring& folder, const std::wstring& iniPath);

// Formats one line (Windows printf conventions: %s is wide text) and writes it when the
// category is on. The result of CSyncLog::WriteRaw, or 0 when nothing was written.
int WriteSyncLogV(CSyncLog& log, int category, const wchar_t* format, va_list args);
int WriteSyncLogF(CSyncLog& log, int category, const wchar_t* format, ...);

template <typename... Args>
int WriteSyncLog(CSyncLog& log, int category, const wchar_t* format, const Args&... args) {
  return WriteSyncLogF(log, category, format, mfc::FormatArg(args)...);
}
template <typename... Args>
int WriteSyncLog(int category, const wchar_t* format, const Args&... args) {
  return WriteSyncLogF(SyncLog(), category, format, mfc::FormatArg(args)...);
}

}  // namespace engine
