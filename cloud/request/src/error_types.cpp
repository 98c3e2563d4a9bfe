#include "request/error_types.h"

#include <cerrno>
#include <cstdlib>

namespace cloudreq {

int32_t ParseErrnoHeader(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace cloudreq
