// Single instance per user on a lock file in the runtime folder (the named-mutex idiom).
#pragma once
#include <string>
#include "win/types.h"

namespace win {
class SingleInstance {
 public:
  explicit SingleInstance(const std::wstring& name);  // takes the lock if free
  ~SingleInstance();                                  // releases it
  bool IsFirst() const { return first_; }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  int fd_ = -1;
  bool first_ = false;
};
}  // namespace win
