// The command line of a benchmark program whose repetitions take turns: random interleaving
// is switched on ahead of the given arguments, so that a flag on the command line (which
// comes later) still wins.
#pragma once

#include <vector>

namespace bench {

class InterleavedArgs {
 public:
  InterleavedArgs(int argc, char** argv) : args_(argv, argv + argc) {
    args_.insert(args_.begin() + (argc > 0 ? 1 : 0), flag_);
    count_ = static_cast<int>(args_.size());
    args_.push_back(nullptr);
  }
  InterleavedArgs(const InterleavedArgs&) = delete;
  InterleavedArgs& operator=(const InterleavedArgs&) = delete;
  int& argc() { return count_; }
  char** argv() { return args_.data(); }

 private:
  char flag_[44] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args_;
  int count_ = 0;
};

}  // namespace bench
