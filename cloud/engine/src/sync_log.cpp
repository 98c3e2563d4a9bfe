/*
 * Appends formatted, optionally time-stamped lines to a log file that rolls over once it passes a
 * size limit. OpenSyncLog prepares the folder, opens the file if needed and loads the enabled
 * categories from an ini file. WriteSyncLogF hands its arguments to WriteSyncLogV, which filters
 * by category, builds and encodes the line, and passes the bytes to WriteRaw. The file handle,
 * path and category list are shared between threads under one critical section, and lines are
 * dropped until a file is open.
 */
#include "engine/sync_log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/file_system.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/time.h"

namespace engine {

namespace {

// Holds the section for the enclosing scope, so every early return releases it.
struct Held {
  explicit Held(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~Held() { LeaveCriticalSection(section_); }
  CRITICAL_SECTION* section_;
};

// Byte order mark of UTF-16 little endian, the encoding used for lines when the log is Unicode.
const unsigned char kMark[2] = {0xFF, 0xFE};

}  // namespace

CSyncLog::CSyncLog() { InitializeCriticalSection(&lock_); }

CSyncLog::~CSyncLog() {
  Close();
  DeleteCriticalSection(&lock_);
}

// Takes no lock itself; Open and WriteRaw call it while holding lock_. A failed open becomes
// nullptr, the one value file_ uses for "closed".
HANDLE CSyncLog::CreateLogFile(bool append) {
  HANDLE file = CreateFileLongPath(path_, GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool CSyncLog::WriteMark(HANDLE file) {
  DWORD written = 0;
  return WriteFile(file, kMark, 2, &written, nullptr) && written == 2;
}

bool CSyncLog::Open(const std::wstring& path, uint32_t sizeLimit, bool append, bool unicode, bool timeStamps) {
  Held held(&lock_);
  unicode_ = unicode;
  timeStamps_ = timeStamps;
  sizeLimit_ = sizeLimit;
  path_ = path;
  if (file_) {
    CloseHandle(file_);
    file_ = nullptr;
  }
  file_ = CreateLogFile(append);
  if (!file_) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file_, &size);
  if (append) {
    // OPEN_ALWAYS leaves the position at the start, so without this seek new lines would overwrite
    // the old ones.
    LARGE_INTEGER zero{};
    SetFilePointerEx(file_, zero, nullptr, FILE_END);
  }
  // Only an empty file gets the mark; when appending to existing text it would land in the middle.
  if (unicode_ && size.QuadPart == 0) WriteMark(file_);
  return true;
}

bool CSyncLog::IsOpen() {
  Held held(&lock_);
  return file_ != nullptr;
}

void CSyncLog::Close() {
  Held held(&lock_);
  if (file_) {
    CloseHandle(file_);
    file_ = nullptr;
  }
}

std::wstring CSyncLog::Path() {
  Held held(&lock_);
  return path_;
}

int CSyncLog::WriteRaw(const void* bytes, uint32_t count) {
  Held held(&lock_);
  if (!file_) return 0;
  // The size is checked before the write, so a file may end up over the limit by one write: with a
  // limit of 1000, a file of exactly 1000 bytes still takes the next line, and the write after
  // that rolls over. A limit of 0 turns rolling off.
  if (sizeLimit_ != 0) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_, &size) && static_cast<uint64_t>(size.QuadPart) > sizeLimit_) {
      // One older generation is kept, so the previous ".last" goes first.
      const std::wstring last = path_ + L".last";
      RemoveFile(last);
      CloseHandle(file_);
      file_ = nullptr;
      MovePath(path_, last);
      file_ = CreateLogFile(false);
      if (file_ && unicode_) WriteMark(file_);
    }
  }
  if (file_) {
    DWORD written = 0;
    WriteFile(file_, bytes, count, &written, nullptr);
  }
  return 1;
}

void CSyncLog::SetCategories(std::vector<int32_t> categories) {
  Held held(&lock_);
  categories_ = std::move(categories);
}

bool CSyncLog::IsCategoryOn(int category) {
  if (category == kLogAlways) return true;
  Held held(&lock_);
  for (int32_t c : categories_)
    if (c == category) return true;
  return false;
}

CSyncLog& SyncLog() {
  static CSyncLog* log = new CSyncLog();  // lives until the process ends; threads may log late
  return *log;
}

bool IsLogCategoryOn(CSyncLog& log, int category) { return log.IsCategoryOn(category); }

// A switch missing from the ini takes its fallback, so with no [log] entries just thumb and api
// are on. Any non-zero value enables a category.
std::vector<int32_t> ReadLogCategories(const std::wstring& iniPath) {
  struct Switch {
    const wchar_t* key;
    int category;
    int fallback;
  };
  static const Switch kSwitches[] = {
      {L"request", kLogRequest, 0},   {L"response", kLogResponse, 0}, {L"block", kLogBlock, 0},
      {L"shell", kLogShell, 0},       {L"uiquery", kLogUiQuery, 0},   {L"speed", kLogSpeed, 0},
      {L"monitor", kLogMonitor, 0},   {L"diskperf", kLogDiskPerf, 0}, {L"queue", kLogQueue, 0},
      {L"checkver", kLogCheckVer, 0}, {L"cache", kLogCache, 0},       {L"progress", kLogProgress, 0},
      {L"thumb", kLogThumb, 1},       {L"api", kLogApi, 1},           {L"allnodes", kLogAllNodes, 0},
      {L"debug", kLogDebug, 0},
  };
  std::vector<int32_t> on;
  for (const Switch& s : kSwitches)
    if (GetPrivateProfileIntW(L"log", s.key, s.fallback, iniPath.c_str()) != 0) on.push_back(s.category);
  return on;
}

bool OpenSyncLog(CSyncLog& log, const std::wstring& folder, const std::wstring& iniPath) {
  CreateDirectoryTree(folder, true);
  if (!log.IsOpen()) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'/') path += L'/';
    path += L"sync.log";
    log.Open(path, CSyncLog::kDefaultSizeLimit, true, true, true);
  }
  // Runs even when the log was already open, so calling again picks up changed switches.
  log.SetCategories(ReadLogCategories(iniPath));
  return log.IsOpen();
}

int WriteSyncLogV(CSyncLog& log, int category, const wchar_t* format, va_list args) {
  // Checked before any formatting, so a disabled category costs little.
  if (format == nullptr || !log.WritingEnabled() || !log.IsOpen() || !log.IsCategoryOn(category)) return 0;
  std::wstring line;
  if (log.TimeStamps()) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[40];
    std::swprintf(stamp, 40, L"[%04d-%02d-%02d %02d:%02d:%02d.%03d] ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    line = stamp;
  }
  mfc::AppendFormatV(line, format, args);
  line += L"\r\n";
  // The byte count is passed explicitly because UTF-16 text contains zero bytes.
  const std::string bytes = log.Unicode() ? win::WideToUtf16Le(line) : win::WideToAnsi(line);
  return log.WriteRaw(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int WriteSyncLogF(CSyncLog& log, int category, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = WriteSyncLogV(log, category, format, args);
  va_end(args);
  return result;
}

}  // namespace engine
