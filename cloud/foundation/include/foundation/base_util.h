// Small C-style utility library (prefix tv_): heap mutexes, a per-thread error record,
// high-resolution timers and a levelled diagnostics printer. Results are status codes.
#pragma once
#include <cstdint>
#include <cstdio>

using tv_mutex_t = void*;  // opaque: a heap-allocated critical section

constexpr std::uint32_t TV_ERROR_NULL_HANDLE = 0xA0010002u;

tv_mutex_t tv_mutex_create();  // null when memory runs out (error record: errno)
void tv_mutex_destroy(tv_mutex_t mutex);
std::uint32_t tv_mutex_lock(tv_mutex_t mutex);    // 0, or TV_ERROR_NULL_HANDLE
std::uint32_t tv_mutex_unlock(tv_mutex_t mutex);  // 0, or TV_ERROR_NULL_HANDLE

// ---- per-thread error record ----
struct tv_error_frame {
  const char* file;  // static texts, never copied
  const char* function;
  int line;
};
struct tv_error_record {
  std::uint32_t code = 0;
  int capacity = 0;  // 15 when created, +10 whenever full
  int count = 0;
  tv_error_frame* frames = nullptr;
};
void tv_error_set(std::uint32_t code, const char* file, const char* function, int line);
void tv_error_push(const char* file, const char* function, int line);  // no-op without a record
const tv_error_record* tv_error_get();  // the calling thread's record, null before the first set

// ---- timers (performance counter) ----
std::int64_t tv_timer_now();
double tv_timer_seconds(const std::int64_t* ticks);
double tv_timer_interval(const char* name);  // seconds since the previous call in the process; 0 at first
void tv_timer_start();
void tv_timer_mark();
void tv_timer_elapsed(double* total, double* accumulated);

// ---- diagnostics ----
enum { TV_LOG_NONE = 0, TV_LOG_ERRO = 1, TV_LOG_WARN = 2, TV_LOG_INFO = 3, TV_LOG_TRAC = 4 };
enum { TV_LOG_NO_TIME = 1, TV_LOG_NO_POSITION = 2 };
// Process-wide configuration; the defaults are flags 0, no stream, maximum output level 0.
void tv_log_configure(int flags, std::FILE* stream, int maxLevel);
// Formats one line (narrow printf format, Windows conversions); answers the length of the
// formatted message, or 0 when the level is above the maximum output level.
int tv_log_message(int level, const char* function, const char* file, int line, const char* format, ...);

#define TV_LOG(level, ...) tv_log_message((level), __func__, __FILE__, __LINE__, __VA_ARGS__)
