// The full disk of a test: the process's file size limit around the work.
#include "win/testing/full_disk.h"

#include <sys/resource.h>

#include <csignal>

namespace win::testing {

bool WithFilesLimitedTo(std::uint64_t bytes, const std::function<void()>& work) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  const bool set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (set) {
    work();
    setrlimit(RLIMIT_FSIZE, &old);
  }
  sigaction(SIGXFSZ, &saved, nullptr);
  return set;
}

}  // namespace win::testing
