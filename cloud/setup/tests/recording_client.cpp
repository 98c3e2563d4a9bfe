// Stands in for skydesk in the installer's tests: appends one line with its arguments,
// separated by '|', to the file named by SETUP_CLIENT_RECORD, and ends.
#include <cstdio>
#include <cstdlib>

#include "win/version.h"

WIN_FILE_VERSION(1, 0, 0, 0);

int main(int argc, char** argv) {
  const char* record = std::getenv("SETUP_CLIENT_RECORD");
  if (record == nullptr) return 1;
  FILE* out = std::fopen(record, "a");
  if (out == nullptr) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s%s", i > 1 ? "|" : "", argv[i]);
  std::fprintf(out, "\n");
  std::fclose(out);
  return 0;
}
