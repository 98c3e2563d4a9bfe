#include "request/error_types.h"

#include <cerrno>
#include <cstdlib>

namespace cloudreq {

const wchar_t* ErrorTypeName(int type) {
  switch (type) {
    case 0: return L"OK";
    case 10: return L"Logic";
    case 11: return L"CloudFull";
    case 20: return L"Network";
    case 21: return L"Server";
    case 22: return L"ServerProtocol";
    case 23: return L"ServerData";
    case 30: return L"DiskFull";
    case 31: return L"DiskWrite";
    case 32: return L"DiskDir";
    case 33: return L"FileUsing";
    case 34: return L"NameTooLong";
    default: return L"Unknown";
  }
}

int32_t ParseErrnoHeader(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace cloudreq
