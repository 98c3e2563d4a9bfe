// The peak resident memory of the test process, for tests that bound what an operation
// may take: ResetPeakMemory() starts a new peak at what the process holds now.
#pragma once
#include <fstream>
#include <string>

namespace vcl::testing {

inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// In MiB; -1 when the system does not say.
inline long PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

}  // namespace vcl::testing
