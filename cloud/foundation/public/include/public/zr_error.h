// Per-thread error records of the public module. Every copy of the module that
// lives in one process (the program and the libraries it loads) shares one store,
// published under a process-specific name, so all copies write the same records.
#pragma once
#include <cstdarg>
#include <string>

#include "win/types.h"

namespace zr {

enum ErrorKind : std::int32_t {
  kErrNone = 0,
  kErrSystem = 1,       // a Windows error code
  kErrCrt = 2,          // an errno value
  kErrApplication = 3,  // a code of the module
  kErrException = 4,
  kErrMemory = 5,       // no record could be obtained
};

struct ErrorRecord {
  DWORD threadId;
  DWORD truncated;
  DWORD code;
  DWORD kind;
  wchar_t library[32];
  wchar_t source[32];
  DWORD line;
  wchar_t message[255];
  SYSTEMTIME time;
  wchar_t work[384];
  // links of the store's list
  ErrorRecord* prev;
  ErrorRecord* next;
  int ended;  // the owning thread has exited
};

// Start / exit of this module copy; the record operations attach on first use.
bool AttachErrorStore();
void DetachErrorStore();

// The calling thread's record, or nullptr (no store, out of memory). Keeps the
// thread's last error and errno unchanged.
ErrorRecord* GetThreadErrorRecord();

// Records the current Windows error (errno and kind 2 when library is "__crt").
int RecordSystemError(const char* sourcePath, int line, const wchar_t* library, const wchar_t* format, ...);
int RecordApplicationError(const char* sourcePath, int line, DWORD code, const wchar_t* format, ...);

// vswprintf into a string of any length.
std::wstring FormatWideV(const wchar_t* format, va_list args);

// Diagnostics: the store's reference count (0 without a store) and the number of listed records.
long ErrorStoreRefCount();
long ErrorStoreRecordCount();

}  // namespace zr

#define ZR_SYSTEM_ERROR(...) ::zr::RecordSystemError(__FILE__, __LINE__, nullptr, __VA_ARGS__)
#define ZR_APP_ERROR(code, ...) ::zr::RecordApplicationError(__FILE__, __LINE__, (code), __VA_ARGS__)
