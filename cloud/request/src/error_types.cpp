#include "request/error_types.h"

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

}  // namespace cloudreq
