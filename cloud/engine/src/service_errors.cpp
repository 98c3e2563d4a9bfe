#include "engine/service_errors.h"

namespace engine {

const wchar_t* ErrorTypeName(int type) {
  switch (type) {
    case kErrOk: return L"OK";
    case kErrLogic: return L"Logic";
    case kErrCloudFull: return L"CloudFull";
    case kErrNetwork: return L"Network";
    case kErrServer: return L"Server";
    case kErrServerProtocol: return L"ServerProtocol";
    case kErrServerData: return L"ServerData";
    case kErrDiskFull: return L"DiskFull";
    case kErrDiskWrite: return L"DiskWrite";
    case kErrDiskDir: return L"DiskDir";
    case kErrFileUsing: return L"FileUsing";
    case kErrNameTooLong: return L"NameTooLong";
    default: return L"Unknown";
  }
}

}  // namespace engine
