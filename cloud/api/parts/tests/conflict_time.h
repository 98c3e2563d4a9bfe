// The fixed moment of the conflict tests: 5 March 2014, 09:07:02 local time.
#pragma once
#include "win/types.h"

namespace skyapi::testing {

inline SYSTEMTIME ConflictTestTime() {
  SYSTEMTIME when{};
  when.wYear = 2014;
  when.wMonth = 3;
  when.wDay = 5;
  when.wHour = 9;
  when.wMinute = 7;
  when.wSecond = 2;
  return when;
}

}  // namespace skyapi::testing
