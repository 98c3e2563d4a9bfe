// The operating system's version as both engines report it.
#pragma once
#include <string>

namespace engine {

// "major.minor" of the running kernel; empty when it cannot be read.
std::string SystemVersionText();

}  // namespace engine
