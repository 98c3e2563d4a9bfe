// Diagnostic log file shared by all threads: UTF-16 lines with a millisecond time prefix,
// emptied once it has grown past its maximum size.
#pragma once
#include <atomic>
#include <cstdarg>
#include <vector>

#include "mfc/format.h"
#include "win/sync.h"
#include "win/types.h"

class CLogWriter {
 public:
  static constexpr DWORD kDefaultMaxSize = 4194304;  // every writer of the client uses 4 MiB

  CLogWriter();
  ~CLogWriter();
  CLogWriter(const CLogWriter&) = delete;
  CLogWriter& operator=(const CLogWriter&) = delete;

  // Opens (or reopens) the file; 1 when a file is open afterwards. maxSize 0 = no limit.
  int Open(const wchar_t* path, DWORD maxSize, int append, int utf16, int timePrefix);
  // Appends the bytes; first empties the file (keeping the byte-order mark in UTF-16 mode)
  // when it is larger than the maximum. 0 when no file is open.
  int WriteRaw(const void* bytes, DWORD count);
  bool IsModuleEnabled(int module) const;

  // One line "[YYYY-MM-DD hh:mm:ss.mmm] " + the formatted text + CR LF. Lines of a module
  // other than 0 are written only when the module is enabled, which the client never does.
  template <typename... Args>
  int Write(int module, const wchar_t* format, const Args&... args) {
    return WriteFormatted(module, format, mfc::FormatArg(args)...);
  }
  int WriteV(int module, const wchar_t* format, va_list args);

 private:
  int WriteFormatted(int module, const wchar_t* format, ...);

  HANDLE m_file = nullptr;
  std::atomic<int> m_timePrefix{1};
  std::atomic<int> m_utf16{0};
  DWORD m_maxSize = 0;
  CRITICAL_SECTION m_lock;  // serialises Open and every write
  std::vector<int> m_modules;
};
