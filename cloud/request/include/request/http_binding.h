// One binding of the maker's HTTP library: the module loaded after the signature check,
// its entry points and the library object of HttpInit.
#pragma once
#include <atomic>
#include <string>

#include "netul/netul.h"
#include "win/types.h"

namespace cloudreq {

class CVexaNetULLoader {
 public:
  using HttpInitFn = IHttpLibrary* (*)();
  using HttpUninitFn = void (*)(IHttpLibrary*);
  using ZlibFn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
  using ZlibBoundFn = unsigned long (*)(unsigned long);
  using HttpPumpFn = int (*)(IHttpLibrary*, int, int);

  CVexaNetULLoader() = default;
  ~CVexaNetULLoader();
  CVexaNetULLoader(const CVexaNetULLoader&) = delete;
  CVexaNetULLoader& operator=(const CVexaNetULLoader&) = delete;

  // Loads the module once (only when the signature check accepts it) and calls HttpInit;
  // true when the entry points and the library object are there.
  bool Load(const std::wstring& path);
  void Unload();
  // A library object not owned by a module (tests); Unload forgets it.
  void Attach(IHttpLibrary* library);
  IHttpLibrary* Library() const { return library_; }
  // The calling thread drives the module's library (its "caller_drives") and waits in its
  // HttpLibraryPump for the transfers and `fd` at most `milliseconds`, the callbacks running
  // here; -1 when the module has no such entry (or the library refuses), and then the
  // library's own worker goes on driving it. One thread at a time; HandBack before it stops.
  int Drive(int fd, int milliseconds);
  // The library's worker drives it again (from the thread that drove it; from any other
  // thread, or from inside the library's call, nothing changes).
  void HandBack();

 private:
  HMODULE module_ = nullptr;
  HttpInitFn init_ = nullptr;
  HttpUninitFn uninit_ = nullptr;
  IHttpLibrary* library_ = nullptr;
  ZlibFn uncompress_ = nullptr;
  ZlibFn compress_ = nullptr;
  ZlibBoundFn compressBound_ = nullptr;
  HttpPumpFn pump_ = nullptr;
  // The library whose driving a thread took over; only that thread changes it.
  std::atomic<IHttpLibrary*> driven_{nullptr};
};

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::CVexaNetULLoader;
}  // namespace skyapi
