// A stand-in update package: when started it leaves "package_ran" beside itself, which
// tells the tests the engine ran it.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

int main() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return 1;
  std::string folder(self, static_cast<size_t>(n));
  folder.resize(folder.find_last_of('/'));
  std::ofstream(folder + "/package_ran") << "ran\n";
  return 0;
}
