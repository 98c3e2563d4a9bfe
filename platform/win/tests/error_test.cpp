/*
 * Checks that errno values become the expected Windows error codes, both returned and stored, and
 * that a new thread starts with its own cleared last error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "win/error.h"

TEST(LastError, MapsErrnoAndIsPerThread) {
  struct Case { int err; DWORD code; };
  for (auto c : {Case{ENOENT, ERROR_FILE_NOT_FOUND}, Case{EACCES, ERROR_ACCESS_DENIED},
                 Case{EEXIST, ERROR_ALREADY_EXISTS}, Case{ENOSPC, ERROR_DISK_FULL},
                 Case{ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, Case{12345, ERROR_INVALID_FUNCTION}}) {
    EXPECT_EQ(SetLastErrorFromErrno(c.err), c.code);
    EXPECT_EQ(GetLastError(), c.code);
  }
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1, so the zero expected below must come from the new thread.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
