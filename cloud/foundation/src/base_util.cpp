#include "foundation/base_util.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mfc/format.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace {

const char kMutexSource[] = "..\\base\\src\\mutex";

// The record a thread owns; freed when the thread ends.
struct ThreadErrorRecord {
  tv_error_record record;
  std::vector<tv_error_frame> frames;
};
thread_local std::unique_ptr<ThreadErrorRecord> t_error;

void PushFrame(ThreadErrorRecord& rec, const char* file, const char* function, int line) {
  if (rec.record.count == rec.record.capacity) {
    try {
      rec.frames.reserve(static_cast<size_t>(rec.record.capacity) + 10);
    } catch (const std::bad_alloc&) {
      return;  // record unchanged, frame dropped
    }
    rec.record.capacity += 10;
  }
  rec.frames.push_back({file, function, line});
  rec.record.count = static_cast<int>(rec.frames.size());
  rec.record.frames = rec.frames.data();
}

std::atomic<std::int64_t> g_frequency{0};
std::atomic<std::int64_t> g_previousInterval{0};
thread_local std::int64_t t_start = 0;
thread_local std::int64_t t_accumulated = 0;
thread_local std::int64_t t_mark = 0;

std::int64_t Frequency() {
  std::int64_t f = g_frequency.load();
  if (f == 0) {
    LARGE_INTEGER q{};
    QueryPerformanceFrequency(&q);
    f = q.QuadPart > 0 ? q.QuadPart : 1;
    g_frequency = f;
  }
  return f;
}

std::atomic<int> g_logFlags{0};
std::atomic<std::FILE*> g_logStream{nullptr};
std::atomic<int> g_logMaxLevel{0};

const char* const kLevelNames[] = {"NONE", "ERRO", "WARN", "INFO", "TRAC"};

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
void CutUtf8(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

std::string FormatNarrow(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = mfc::FormatV(format, args);
  va_end(args);
  return out;
}

}  // namespace

// ---- mutexes ----

tv_mutex_t tv_mutex_create() {
  auto* section = new (std::nothrow) CRITICAL_SECTION;
  if (section == nullptr) {
    tv_error_set(static_cast<std::uint32_t>(errno ? errno : ENOMEM), kMutexSource, "tv_mutex_create", __LINE__);
    return nullptr;
  }
  InitializeCriticalSection(section);
  return section;
}

void tv_mutex_destroy(tv_mutex_t mutex) {
  if (mutex == nullptr) return;
  auto* section = static_cast<CRITICAL_SECTION*>(mutex);
  DeleteCriticalSection(section);
  delete section;
}

std::uint32_t tv_mutex_lock(tv_mutex_t mutex) {
  if (mutex == nullptr) {
    tv_error_set(TV_ERROR_NULL_HANDLE, kMutexSource, "tv_mutex_lock", __LINE__);
    return TV_ERROR_NULL_HANDLE;
  }
  EnterCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
  return 0;
}

std::uint32_t tv_mutex_unlock(tv_mutex_t mutex) {
  if (mutex == nullptr) {
    tv_error_set(TV_ERROR_NULL_HANDLE, kMutexSource, "tv_mutex_unlock", __LINE__);
    return TV_ERROR_NULL_HANDLE;
  }
  LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
  return 0;
}

// ---- error record ----

void tv_error_set(std::uint32_t code, const char* file, const char* function, int line) {
  if (!t_error) {
    t_error.reset(new (std::nothrow) ThreadErrorRecord);
    if (!t_error) return;
    t_error->frames.reserve(15);
    t_error->record.capacity = 15;
  }
  t_error->record.code = code;
  t_error->frames.clear();
  t_error->record.count = 0;
  PushFrame(*t_error, file, function, line);
}

void tv_error_push(const char* file, const char* function, int line) {
  if (t_error) PushFrame(*t_error, file, function, line);
}

const tv_error_record* tv_error_get() { return t_error ? &t_error->record : nullptr; }

// ---- timers ----

std::int64_t tv_timer_now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double tv_timer_seconds(const std::int64_t* ticks) {
  if (ticks == nullptr) return 0.0;
  return static_cast<double>(*ticks) / static_cast<double>(Frequency());
}

double tv_timer_interval(const char* name) {
  std::int64_t now = tv_timer_now();
  std::int64_t previous = g_previousInterval.exchange(now);
  if (previous == 0) return 0.0;
  std::int64_t ticks = now - previous;
  double seconds = tv_timer_seconds(&ticks);
  std::printf("[%s] interval: %f sec.\n", name ? name : "(null)", seconds);
  return seconds;
}

void tv_timer_start() {
  t_start = tv_timer_now();
  t_accumulated = 0;
}

void tv_timer_mark() { t_mark = tv_timer_now(); }

void tv_timer_elapsed(double* total, double* accumulated) {
  std::int64_t ticks = tv_timer_now() - t_start;
  if (total) *total = tv_timer_seconds(&ticks);
  if (accumulated) *accumulated = tv_timer_seconds(&t_accumulated);
}

// ---- diagnostics ----

void tv_log_configure(int flags, std::FILE* stream, int maxLevel) {
  g_logFlags = flags;
  g_logStream = stream;
  g_logMaxLevel = maxLevel;
}

int tv_log_message(int level, const char* function, const char* file, int line, const char* format, ...) {
  const int flags = g_logFlags.load();
  std::string prefix;
  if (!(flags & TV_LOG_NO_TIME)) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    prefix = FormatNarrow("%s [%04d.%02d.%02d %02d:%02d:%02d]", level >= 0 && level <= 4 ? kLevelNames[level] : "",
                          now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    CutUtf8(prefix, 255);
  }
  std::string position;
  if (!(flags & TV_LOG_NO_POSITION)) {
    position = FormatNarrow("{func:%s, file:%s, line:%d}", function, file, line);
    CutUtf8(position, 255);
  }
  std::string message;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    message = mfc::FormatV(format, args);
    va_end(args);
  }
  CutUtf8(message, 1023);

  std::string text;
  if (!prefix.empty()) text = prefix + " ";
  text += message;
  if (!position.empty()) text += position + " ";

  if (std::FILE* stream = g_logStream.load(); stream != nullptr && level != TV_LOG_TRAC) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }
  if (level > g_logMaxLevel.load()) return 0;
  std::wstring wide;
  if (win::Utf8ToWideStrict(text, wide)) {
    std::string out = FormatNarrow("[%08X] tavelo: ", GetCurrentThreadId()) + win::WideToUtf8(wide);
    std::fputs(out.c_str(), stdout);
  }
  std::fflush(stdout);
  return static_cast<int>(message.size());
}
