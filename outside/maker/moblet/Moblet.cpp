// Moblet: stand-in for the maker's phone assistant. The client starts it as
//   Moblet -e "<link>"
// to install the app that the link describes on the connected phone. It installs nothing:
// it writes its working folder and then its arguments, one a line, to "moblet_args.txt"
// beside itself (through a temporary file and a rename) and answers 0.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return 1;
  const std::string target = (self.parent_path() / "moblet_args.txt").string();
  const std::string temp = target + ".tmp" + std::to_string(getpid());
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return 1;
  std::fprintf(out, "%s\n", std::filesystem::current_path(error).string().c_str());
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  const bool ok = std::fclose(out) == 0;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
