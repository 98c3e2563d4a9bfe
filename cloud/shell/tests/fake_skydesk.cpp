// Stands in for skydesk in the hand-over tests: appends its arguments, one line each, to
// the file named by SHELL_FAKE_SKYDESK_LOG and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log = std::getenv("SHELL_FAKE_SKYDESK_LOG");
  if (log == nullptr) return 1;
  std::FILE* f = std::fopen(log, "a");
  if (f == nullptr) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fprintf(f, "--\n");
  std::fclose(f);
  return 0;
}
