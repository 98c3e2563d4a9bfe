/*
 * Cuts the kernel release from uname down to "major.minor", so "5.15.0-91" gives "5.15"; failure
 * gives an empty string.
 */
#include "engine/system_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace engine {

std::string SystemVersionText() {
  struct utsname name {};
  if (uname(&name) != 0) return std::string();
  int major = 0, minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return std::string();
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace engine
