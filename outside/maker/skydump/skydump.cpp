// skydump: stand-in for the maker's crash uploader. skydesk starts it after a crash as
//   skydump "<dump path>" "<program path>" "<number>"
// It uploads nothing: it writes its arguments, one a line, to "skydump_args.txt" in the
// dump's folder (through a temporary file and a rename, so a reader never sees half of
// it) and answers 0; with any other number of arguments it writes nothing and answers 2.
#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: skydump <dump path> <program path> <number>\n");
    return 2;
  }
  std::string dump = argv[1];
  std::string folder = dump.find('/') == std::string::npos ? "." : dump.substr(0, dump.rfind('/'));
  if (folder.empty()) folder = "/";
  std::string target = folder + "/skydump_args.txt";
  std::string temp = target + ".tmp" + std::to_string(getpid());
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  bool ok = std::fclose(out) == 0;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
