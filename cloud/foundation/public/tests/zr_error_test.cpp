/*
 * Records errors and reads them back through the calling thread's record, checking text, codes,
 * truncation and the life of records across threads. Recording returns the error kind, while the
 * details stay in the record until that thread records again. A pointer from
 * GetThreadErrorRecord() therefore shows later errors of the same thread too, and some tests rely
 * on this.
 */
#include "public/zr_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <vector>
#include <string>
#include <thread>

#include "win/error.h"

namespace {

TEST(ErrorRecords, ApplicationErrorFillsTheRecord) {
  EXPECT_EQ(ZR_APP_ERROR(16, L"签名数量超过系统支持的最大值: %lu", 256ul), zr::kErrApplication);
  const zr::ErrorRecord* r = zr::GetThreadErrorRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, static_cast<DWORD>(zr::kErrApplication));
  EXPECT_EQ(r->code, 16u);
  EXPECT_EQ(std::wstring(r->message), L"签名数量超过系统支持的最大值: 256");
  // Only the file name is kept; the directories in front of it are removed.
  EXPECT_EQ(std::wstring(r->source), L"zr_error_test.cpp");
  EXPECT_EQ(r->truncated, 0u);
  EXPECT_GE(r->time.wYear, 2024);
}

TEST(ErrorRecords, SystemErrorAddsTheSystemTextAndKeepsTheLastError) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ZR_SYSTEM_ERROR(L"CreateFile()失败"), zr::kErrSystem);
  // Recording must not disturb the error it describes, so a caller can still read it afterwards.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const zr::ErrorRecord* r = zr::GetThreadErrorRecord();
  EXPECT_EQ(r->code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(std::wstring(r->message).rfind(L"CreateFile()失败--", 0), 0u);
  EXPECT_GT(std::wstring(r->message).size(), std::wstring(L"CreateFile()失败--").size());

  errno = ENOSPC;
  // With the library name "__crt" the code comes from errno, although the last error set above is
  // still pending.
  EXPECT_EQ(zr::RecordSystemError("dir/src.cpp", 7, L"__crt", L"write"), zr::kErrCrt);
  // r was fetched before this call and is not fetched again: the thread's record is reused in
  // place.
  EXPECT_EQ(r->code, static_cast<DWORD>(ENOSPC));
  EXPECT_EQ(std::wstring(r->library), L"__crt");
  EXPECT_EQ(std::wstring(r->source), L"src.cpp");
  EXPECT_EQ(r->line, 7u);
  EXPECT_EQ(errno, ENOSPC);

  SetLastError(0);
  ZR_SYSTEM_ERROR(L"ok");
  EXPECT_EQ(std::wstring(r->message), L"ok--操作成功完成");
}

TEST(ErrorRecords, LongMessagesAreCutAndMarked) {
  std::wstring text(300, L'a');
  ZR_APP_ERROR(1, L"%ls", text.c_str());
  const zr::ErrorRecord* r = zr::GetThreadErrorRecord();
  EXPECT_EQ(std::wstring(r->message).size(), 254u);
  EXPECT_EQ(r->truncated, 1u);

  SetLastError(ERROR_ACCESS_DENIED);
  // The 250 characters fit by themselves; the "--" and the system text push the message past 254,
  // so it is cut and marked as well.
  ZR_SYSTEM_ERROR(L"%ls", std::wstring(250, L'b').c_str());
  EXPECT_EQ(std::wstring(r->message).size(), 254u);
  EXPECT_EQ(r->truncated, 1u);
}

TEST(ErrorRecords, RecordsArePerThreadAndEndedThreadsAreDropped) {
  ZR_APP_ERROR(1, L"main");
  const long before = zr::ErrorStoreRecordCount();
  std::thread worker([] { ZR_APP_ERROR(2, L"worker"); });
  worker.join();
  EXPECT_EQ(std::wstring(zr::GetThreadErrorRecord()->message), L"main");
  EXPECT_EQ(zr::ErrorStoreRecordCount(), before + 1);  // kept until another thread's first recording
  std::thread second([] { ZR_APP_ERROR(3, L"second"); });
  second.join();
  // The count stays level because the second thread's first recording removes one ended thread's
  // record and adds its own.
  EXPECT_EQ(zr::ErrorStoreRecordCount(), before + 1);  // the first worker's record went, the second's came
}

TEST(ErrorRecords, ThreadsRecordAtTheSameTimeIntoTheirOwnRecords) {
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 200; ++i) {
        ZR_APP_ERROR(static_cast<DWORD>(t), L"thread %d round %d", t, i);
        const zr::ErrorRecord* r = zr::GetThreadErrorRecord();
        // A record shared between threads would show another thread's number or round here.
        if (r->code != static_cast<DWORD>(t) || std::wstring(r->message) != L"thread " + std::to_wstring(t) +
                                                                              L" round " + std::to_wstring(i))
          ++mismatches;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Threads add records but no references; the store still has this program as its one user.
  EXPECT_EQ(zr::ErrorStoreRefCount(), 1);
}

}  // namespace
