// Single instance per user on a lock file in the runtime folder (the named-mutex idiom).
// The lock is an flock held by this object's open descriptor: it ends with the object or
// the process, never survives a crash, and is not inherited by started programs.
#pragma once
#include <string>
#include "win/types.h"

namespace win {
class SingleInstance {
 public:
  // Takes the lock if free. The name may carry a "Global\" or "Local\" prefix (ignored: the
  // scope is always the user). When the lock file cannot be made or locked at all, the
  // instance counts as first so that the program still runs, and holds no lock: Held()
  // tells it apart from a first instance that holds one.
  explicit SingleInstance(const std::wstring& name);
  ~SingleInstance();  // releases it
  bool IsFirst() const { return first_; }
  bool Held() const { return fd_ >= 0; }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  int fd_ = -1;
  bool first_ = false;
};
}  // namespace win
