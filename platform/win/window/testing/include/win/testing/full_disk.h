// A disk that fills up, for a test: the files of this process may grow only so far while the
// work runs, and a write past that fails as it does on a full disk.
#pragma once
#include <cstdint>
#include <functional>

namespace win::testing {

// Runs `work` while no file of this process can grow beyond `bytes` bytes (the file size
// limit of the process; the signal a write past it would raise is ignored meanwhile, so the
// write fails with EFBIG). False, without running `work`, when the limit cannot be set.
bool WithFilesLimitedTo(std::uint64_t bytes, const std::function<void()>& work);

}  // namespace win::testing
