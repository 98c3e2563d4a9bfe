// Tests that need a second process: the test program starts itself again to run one
// other test, which knows by an environment variable that it is the child.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testchild {

// Starts this program running only `test` (a gtest name), with `variable`=`value` added to
// its environment. Everything the child needs is made before the fork, so the child of a
// multi-threaded test allocates nothing before it runs the program anew.
inline pid_t Start(const std::string& test, const std::string& variable, const std::string& value) {
  const std::string filter = "--gtest_filter=" + test;
  const std::string entry = variable + "=" + value;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>("test-child"), const_cast<char*>(filter.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    execve("/proc/self/exe", argv, env.data());
    _exit(98);
  }
  return pid;
}

// Waits for the child: its exit code, or 100 + the signal that ended it. Clears pid.
inline int Wait(pid_t& pid) {
  int status = -1;
  waitpid(pid, &status, 0);
  pid = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Ends a child that a failed test left running.
struct Guard {
  pid_t& pid;
  ~Guard() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace testchild
