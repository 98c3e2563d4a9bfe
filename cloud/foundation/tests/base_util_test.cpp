/*
 * Exercises the C-style mutex, error-record, timer and log functions. Each thread has its own
 * error record, and a failing call replaces it with one frame naming the function. The log
 * settings last between calls, so the log test puts them back; printed output is checked by
 * capturing stdout.
 */
#include "foundation/base_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>

TEST(BaseUtil, MutexLocksAndRejectsNullHandles) {
  tv_mutex_t m = tv_mutex_create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(tv_mutex_lock(m), 0u);
  EXPECT_EQ(tv_mutex_lock(m), 0u);  // recursive
  EXPECT_EQ(tv_mutex_unlock(m), 0u);
  EXPECT_EQ(tv_mutex_unlock(m), 0u);
  tv_mutex_destroy(m);
  tv_mutex_destroy(nullptr);

  EXPECT_EQ(tv_mutex_lock(nullptr), TV_ERROR_NULL_HANDLE);
  const tv_error_record* rec = tv_error_get();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->code, TV_ERROR_NULL_HANDLE);
  ASSERT_EQ(rec->count, 1);
  EXPECT_STREQ(rec->frames[0].file, "..\\base\\src\\mutex");
  EXPECT_STREQ(rec->frames[0].function, "tv_mutex_lock");
  EXPECT_EQ(tv_mutex_unlock(nullptr), TV_ERROR_NULL_HANDLE);
  EXPECT_STREQ(tv_error_get()->frames[0].function, "tv_mutex_unlock");
}

TEST(BaseUtil, ErrorRecordIsPerThreadAndGrowsByTen) {
  // A fresh thread is used because the test needs one with no error record; another test may
  // already have left one in the main thread.
  std::thread([] {
    tv_error_push("ignored.c", "f", 1);  // no record yet: nothing happens
    EXPECT_EQ(tv_error_get(), nullptr);
    tv_error_set(42, "a.c", "first", 10);
    // The first set makes room for 15 frames. One set and 15 pushes make 16, so the last push
    // grows the room by 10 to 25.
    EXPECT_EQ(tv_error_get()->capacity, 15);
    for (int i = 1; i < 16; ++i) tv_error_push("b.c", "next", 10 + i);
    const tv_error_record* rec = tv_error_get();
    EXPECT_EQ(rec->code, 42u);
    EXPECT_EQ(rec->count, 16);
    EXPECT_EQ(rec->capacity, 25);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rec->frames[i].line, 10 + i);
    EXPECT_STREQ(rec->frames[0].function, "first");
    tv_error_set(7, "c.c", "reset", 1);  // set clears the frames
    EXPECT_EQ(tv_error_get()->count, 1);
    EXPECT_EQ(tv_error_get()->code, 7u);
  }).join();
  std::thread([] { EXPECT_EQ(tv_error_get(), nullptr); }).join();
}

TEST(BaseUtil, Timers) {
  testing::internal::CaptureStdout();
  // With no earlier call to measure from, the result is 0 and nothing is printed, so this has to
  // be the first tv_timer_interval call.
  EXPECT_EQ(tv_timer_interval("first"), 0.0);
  std::string first = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, "");
  testing::internal::CaptureStdout();
  double seconds = tv_timer_interval("second");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(seconds, 0.0);
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[second\] interval: \d+\.\d{6} sec\.\n)"))) << out;

  std::int64_t start = tv_timer_now();
  std::int64_t later = tv_timer_now();
  EXPECT_GE(later, start);
  tv_timer_start();
  tv_timer_mark();
  double total = -1, accumulated = -1;
  tv_timer_elapsed(&total, &accumulated);
  EXPECT_GE(total, 0.0);
  EXPECT_EQ(accumulated, 0.0);
  EXPECT_EQ(tv_timer_seconds(nullptr), 0.0);
}

TEST(BaseUtil, LogMessageLineLayoutAndLevels) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_LOG(TV_LOG_TRAC, "quiet %d", 1), 0);  // default: only level 0 prints
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  tv_log_configure(0, stream, 3);
  testing::internal::CaptureStdout();
  // Level 3 prints the warning as well as writing it to the stream. The result counts the message
  // alone: "value k=5" has 9 characters, without the heading and position.
  EXPECT_EQ(tv_log_message(TV_LOG_WARN, "fn", "x.cpp", 12, "value %s=%d", "k", 5), 9);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(tv_log_message(TV_LOG_TRAC, "fn", "x.cpp", 13, "trace"), 0);  // above level 3, not in the stream
  tv_log_configure(TV_LOG_NO_TIME | TV_LOG_NO_POSITION, stream, 0);
  // With print level 0 the result is 0, yet the stream still receives the text, bare because of
  // the two flags.
  EXPECT_EQ(tv_log_message(TV_LOG_ERRO, "fn", "x.cpp", 14, "%s", std::string(2000, 'm').c_str()), 0);
  // Detach the stream before it is closed below, so that later logging does not write to a closed
  // file.
  tv_log_configure(0, nullptr, 0);

  std::rewind(stream);
  char buf[4096] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, stream);
  std::fclose(stream);
  std::string written(buf, n);
  std::regex line(R"(WARN \[\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\] value k=5\{func:fn, file:x\.cpp, line:12\} )");
  // Without this check the subtraction below could wrap around.
  ASSERT_GE(written.size(), 1023u);
  std::string first = written.substr(0, written.size() - 1023);
  EXPECT_TRUE(std::regex_match(first, line)) << first;
  EXPECT_EQ(written.substr(first.size()), std::string(1023, 'm'));  // message cut at 1023 bytes
  EXPECT_TRUE(std::regex_match(printed, std::regex(R"(\[[0-9A-F]{8}\] tavelo: WARN .*line:12\} )"))) << printed;
}
