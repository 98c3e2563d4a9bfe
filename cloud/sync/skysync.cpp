// The two exports of skysync.so. The client loads the library through the verified loader
// and passes the mode "2".
#include "sync/sync_api.h"

extern "C" __attribute__((visibility("default"))) skysync::ISync3* Sync3Init(const wchar_t* mode) {
  try {
    return new skysync::CSync(mode ? mode : L"");
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) int Sync3Uninit(skysync::ISync3* sync) {
  if (!sync) return 0;
  delete static_cast<skysync::CSync*>(sync);
  return 1;
}
