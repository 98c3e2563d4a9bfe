#include "request/http_binding.h"

#include "public/public_dll.h"
#include "win/module.h"

namespace cloudreq {

CVexaNetULLoader::~CVexaNetULLoader() { Unload(); }

bool CVexaNetULLoader::Load(const std::wstring& path) {
  if (!module_ && !library_) {
    module_ = pub::LoadVerifiedLibrary(path.c_str());
    if (module_) {
      init_ = reinterpret_cast<HttpInitFn>(GetProcAddress(module_, "HttpInit"));
      uninit_ = reinterpret_cast<HttpUninitFn>(GetProcAddress(module_, "HttpUninit"));
      uncompress_ = reinterpret_cast<ZlibFn>(GetProcAddress(module_, "zlib_uncompress"));
      compress_ = reinterpret_cast<ZlibFn>(GetProcAddress(module_, "zlib_compress"));
      compressBound_ = reinterpret_cast<ZlibBoundFn>(GetProcAddress(module_, "zlib_compressBound"));
      pump_ = reinterpret_cast<HttpPumpFn>(GetProcAddress(module_, "HttpLibraryPump"));  // newer modules only
      if (init_) library_ = init_();
    }
  }
  return uninit_ && init_ && library_;
}

void CVexaNetULLoader::Attach(IHttpLibrary* library) {
  Unload();
  library_ = library;
}

int CVexaNetULLoader::Drive(int fd, int milliseconds) {
  if (!pump_ || !library_) return -1;
  if (driven_ != library_) {
    if (!library_->SetIntOption("caller_drives", 1)) return -1;
    driven_ = library_;
  }
  return pump_(library_, fd, milliseconds);
}

void CVexaNetULLoader::HandBack() {
  IHttpLibrary* const driven = driven_.load();
  if (driven == nullptr) return;
  // The library refuses another thread and a call from inside its pump: the driving goes on.
  if (driven == library_ && !library_->SetIntOption("caller_drives", 0)) return;
  driven_ = nullptr;
}

void CVexaNetULLoader::Unload() {
  if (uninit_ && library_) uninit_(library_);
  library_ = nullptr;
  driven_ = nullptr;
  if (module_) {
    init_ = nullptr;
    uninit_ = nullptr;
    uncompress_ = nullptr;
    compress_ = nullptr;
    compressBound_ = nullptr;
    pump_ = nullptr;
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

}  // namespace cloudreq
