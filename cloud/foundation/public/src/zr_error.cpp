#include "public/zr_error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace zr {
namespace {

const wchar_t kStoreGuid[] = L"{A0972F10-452C-4cd1-904E-B50E394EDE34}";
const wchar_t kMutexGuid[] = L"1830B7BD-F7A3-4c4d-989B-C004DE465EDE";

struct ErrorStore {
  HANDLE mutex;
  DWORD tlsIndex;
  ErrorRecord* head;
  ErrorRecord* cursor;
  long refCount;
};

// State of this copy of the module; attaching and detaching are serialised.
std::atomic<ErrorStore*> g_store{nullptr};
std::atomic<bool> g_attached{false};
std::mutex g_attachLock;

// The store is published as a process-wide name whose value is its address. A global
// atom does this on Windows; here the process environment plays that part: it is
// shared by every module copy in the process and not by any other process (the name
// carries the process id, and a child that inherits the environment has another id).
std::string PublishedName() {
  return win::WideToUtf8(kStoreGuid) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         win::WideToUtf8(kMutexGuid);
}

std::wstring MutexName() {
  return std::wstring(kMutexGuid) + L" " + std::to_wstring(GetCurrentProcessId());
}

ErrorStore* FindPublishedStore() {
  const char* value = std::getenv(PublishedName().c_str());
  if (!value || !*value || std::strlen(value) > 30) return nullptr;
  char* end = nullptr;
  unsigned long long address = std::strtoull(value, &end, 16);
  if (*end != '\0' || address == 0) return nullptr;
  return reinterpret_cast<ErrorStore*>(static_cast<std::uintptr_t>(address));
}

bool PublishStore(ErrorStore* store) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(store)));
  return setenv(PublishedName().c_str(), text, 1) == 0;
}

void UnpublishStore() { unsetenv(PublishedName().c_str()); }

class MutexHold {
 public:
  explicit MutexHold(HANDLE m) : m_(m) { WaitForSingleObject(m_, INFINITE); }
  ~MutexHold() { ReleaseMutex(m_); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  HANDLE m_;
};

// Marks the thread's record as ended when the thread exits, so that another thread's
// first recording can drop it.
struct ThreadExitMark {
  ErrorRecord* record = nullptr;
  ~ThreadExitMark() {
    ErrorStore* store = g_store.load();
    if (!record || !store) return;
    MutexHold hold(store->mutex);
    record->ended = 1;
  }
};
thread_local ThreadExitMark t_exitMark;

void FreeStore(ErrorStore* store) {
  for (ErrorRecord* r = store->head; r;) {
    ErrorRecord* next = r->next;
    delete r;
    r = next;
  }
  if (store->tlsIndex != TLS_OUT_OF_INDEXES) TlsFree(store->tlsIndex);
  if (store->mutex) CloseHandle(store->mutex);
  delete store;
}

// A copy attaches on its first use rather than during static initialisation, where
// the platform layer's own tables may not exist yet, and detaches at exit (or when a
// library holding it is unloaded).
void DetachAtExit() {
  if (g_attached) DetachErrorStore();
}

void CopyTruncated(wchar_t* dst, size_t cap, const wchar_t* src) {
  std::wcsncpy(dst, src, cap - 1);
  dst[cap - 1] = L'\0';
}

void FillSource(ErrorRecord* r, const char* sourcePath, int line) {
  std::string path = sourcePath ? sourcePath : "";
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  CopyTruncated(r->source, 32, win::Utf8ToWide(name).c_str());
  r->line = static_cast<DWORD>(line);
  GetSystemTime(&r->time);
}

// Formats into the record's message; true when the text had to be cut.
bool FormatMessageText(ErrorRecord* r, const wchar_t* format, va_list args) {
  if (!format) {
    r->message[0] = L'\0';
    return false;
  }
  const std::wstring text = FormatWideV(format, args);
  CopyTruncated(r->work, 384, text.c_str());
  CopyTruncated(r->message, 255, text.c_str());
  return text.size() > 254;
}

std::wstring SystemText(DWORD code) {
  if (code == 0) return L"操作成功完成";
  int err = 0;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: err = ENOENT; break;
    case ERROR_PATH_NOT_FOUND: err = ENOTDIR; break;
    case ERROR_ACCESS_DENIED: err = EACCES; break;
    case ERROR_INVALID_HANDLE: err = EBADF; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: err = ENOMEM; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: err = EEXIST; break;
    case ERROR_DISK_FULL: err = ENOSPC; break;
    case ERROR_INVALID_PARAMETER: err = EINVAL; break;
    case ERROR_FILENAME_EXCED_RANGE: err = ENAMETOOLONG; break;
    case ERROR_HANDLE_EOF: return L"已到文件结尾。";
    default: return L"无系统错误信息";
  }
  return win::Utf8ToWide(std::strerror(err));
}

void AppendSystemText(ErrorRecord* r, const std::wstring& text) {
  std::wstring msg = r->message;
  msg += L"--";
  std::wstring first = text.substr(0, text.find_first_of(L"\r\n"));
  msg += first;
  if (msg.size() > 254) {
    r->truncated = 1;
    msg.resize(254);
  }
  CopyTruncated(r->message, 255, msg.c_str());
}

}  // namespace

std::wstring FormatWideV(const wchar_t* format, va_list args) {
  std::vector<wchar_t> buffer(512);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n >= 0) return std::wstring(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (1u << 20)) return L"";  // a format that cannot be rendered
    buffer.resize(buffer.size() * 4);
  }
}

bool AttachErrorStore() {
  std::lock_guard<std::mutex> guard(g_attachLock);
  if (g_attached) return g_store != nullptr;
  g_attached = true;
  std::wstring mutexName = MutexName();
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) WaitForSingleObject(mutex, INFINITE);
  ErrorStore* store = FindPublishedStore();
  bool made = false;
  if (!store) {
    store = new (std::nothrow) ErrorStore{mutex, TlsAlloc(), nullptr, nullptr, 0};
    if (!store || store->tlsIndex == TLS_OUT_OF_INDEXES || !PublishStore(store)) {
      if (store) {
        store->mutex = nullptr;
        FreeStore(store);
      }
      ReleaseMutex(mutex);
      CloseHandle(mutex);
      return false;
    }
    made = true;
  }
  ++store->refCount;
  g_store = store;
  std::atexit(DetachAtExit);
  ReleaseMutex(mutex);
  if (!made) CloseHandle(mutex);
  return true;
}

void DetachErrorStore() {
  std::lock_guard<std::mutex> guard(g_attachLock);
  ErrorStore* store = g_store;
  g_attached = false;
  if (!store) return;
  bool last = false;
  {
    MutexHold hold(store->mutex);
    last = --store->refCount == 0;
    if (last) UnpublishStore();
  }
  g_store = nullptr;
  if (last) FreeStore(store);
}

ErrorRecord* GetThreadErrorRecord() {
  // The first use attaches; a thread that comes while another attaches waits for it
  // under the attach lock rather than seeing the flag before the store is set.
  ErrorStore* store = g_store.load();
  if (!store) {
    AttachErrorStore();
    store = g_store.load();
  }
  if (!store) return nullptr;
  DWORD lastError = GetLastError();
  int savedErrno = errno;
  auto* record = static_cast<ErrorRecord*>(TlsGetValue(store->tlsIndex));
  if (!record) {
    DWORD self = GetCurrentThreadId();
    MutexHold hold(store->mutex);
    for (ErrorRecord* r = store->head; r;) {
      ErrorRecord* next = r->next;
      if (r->ended && r != t_exitMark.record) {
        (r->prev ? r->prev->next : store->head) = r->next;
        if (r->next) r->next->prev = r->prev;
        if (store->cursor == r) store->cursor = nullptr;
        delete r;
      } else if (r->threadId == self && !record) {
        record = r;
      }
      r = next;
    }
    if (!record) {
      record = new (std::nothrow) ErrorRecord{};
      if (record) {
        record->threadId = self;
        record->next = store->head;
        if (store->head) store->head->prev = record;
        store->head = record;
      }
    }
    if (record) {
      record->ended = 0;
      TlsSetValue(store->tlsIndex, record);
      t_exitMark.record = record;
    }
  }
  SetLastError(lastError);
  errno = savedErrno;
  return record;
}

int RecordSystemError(const char* sourcePath, int line, const wchar_t* library, const wchar_t* format, ...) {
  bool crt = library && std::wcscmp(library, L"__crt") == 0;
  DWORD code = crt ? static_cast<DWORD>(errno) : GetLastError();
  ErrorRecord* r = GetThreadErrorRecord();
  if (!r) return kErrMemory;
  r->truncated = 0;
  r->code = code;
  r->kind = crt ? kErrCrt : kErrSystem;
  CopyTruncated(r->library, 32, library ? library : L"");
  FillSource(r, sourcePath, line);
  va_list args;
  va_start(args, format);
  if (FormatMessageText(r, format, args)) r->truncated = 1;
  va_end(args);
  std::wstring text = crt ? win::Utf8ToWide(std::strerror(static_cast<int>(code))) : SystemText(code);
  AppendSystemText(r, text);
  SetLastError(crt ? GetLastError() : code);
  return static_cast<int>(r->kind);
}

int RecordApplicationError(const char* sourcePath, int line, DWORD code, const wchar_t* format, ...) {
  ErrorRecord* r = GetThreadErrorRecord();
  if (!r) return kErrMemory;
  r->truncated = 0;
  r->code = code;
  r->kind = kErrApplication;
  r->library[0] = L'\0';
  FillSource(r, sourcePath, line);
  va_list args;
  va_start(args, format);
  if (FormatMessageText(r, format, args)) r->truncated = 1;
  va_end(args);
  return kErrApplication;
}

long ErrorStoreRefCount() {
  ErrorStore* store = g_store.load();
  if (!store) {
    AttachErrorStore();
    store = g_store.load();
  }
  if (!store) return 0;
  MutexHold hold(store->mutex);
  return store->refCount;
}

long ErrorStoreRecordCount() {
  ErrorStore* store = g_store.load();
  if (!store) return 0;
  MutexHold hold(store->mutex);
  long n = 0;
  for (ErrorRecord* r = store->head; r; r = r->next) ++n;
  return n;
}

}  // namespace zr
