// What the engines' transfer benchmarks share: random 1 GiB files, starting the peer programs
// (curl, sha1sum), medians, and the two sides taking turns within each repetition.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace enginebench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `size` bytes of a cheap generator: new content for every seed, so that no block repeats.
inline void WriteRandomFile(const std::string& path, uint32_t seed, size_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint32_t> chunk((1 << 20) / 4);
  uint32_t x = seed;
  for (size_t done = 0; done < size; done += chunk.size() * 4) {
    for (auto& v : chunk) {
      x = x * 1664525u + 1013904223u;
      v = x ^ (x >> 13) * 2654435761u;
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 4));
  }
}

// Runs a program found on PATH and waits; true when it exited with 0. `quiet`: its standard
// output goes to /dev/null.
inline bool RunProgram(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both sides once per repetition, alternating which goes first; false when one failed (a
// side gives its seconds, or a value of 0 or less on failure).
inline bool Interleaved(int repetitions, const std::function<double()>& engineSide,
                        const std::function<double()>& peerSide, std::vector<double>& engineSeconds,
                        std::vector<double>& peerSeconds) {
  for (int r = 0; r < repetitions; ++r) {
    double e = 0, p = 0;
    if (r % 2 == 0) {
      p = peerSide();
      e = engineSide();
    } else {
      e = engineSide();
      p = peerSide();
    }
    if (e <= 0 || p <= 0) return false;
    engineSeconds.push_back(e);
    peerSeconds.push_back(p);
  }
  return true;
}

}  // namespace enginebench
