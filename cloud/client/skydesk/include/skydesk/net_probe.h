// The connectivity probe: one plain GET to an address, and a message posted to a window
// when it has ended, telling whether it got through.
//
// The notification window asks it when the engine reports a failure that may be the
// network's or the service's: a probe that gets through means the network is up and the
// service is at fault.
//
// Threads: Probe runs on any thread; the HTTP library's worker calls OnHttpTaskEvent. The
// probe table is shared by both, under the lock.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "netul/netul.h"
#include "request/http_binding.h"
#include "win/types.h"

namespace desk {

class CSimpleTestNetwork : public IHttpTaskCallback {
 public:
  // The process-wide probe over the HTTP library beside the program, made on first use.
  static CSimpleTestNetwork& GetInstance();

  // A probe over the library at `libraryPath` (none bound when it does not load); tests
  // attach a library object of their own to Loader().
  explicit CSimpleTestNetwork(const std::wstring& libraryPath = {});
  ~CSimpleTestNetwork();
  CSimpleTestNetwork(const CSimpleTestNetwork&) = delete;
  CSimpleTestNetwork& operator=(const CSimpleTestNetwork&) = delete;

  // Starts a GET of `url`; when it ends `window` gets `message` with wParam the task id and
  // lParam (1 when a server answered, whatever its status; else 0) in the low 16 bits and
  // the low 16 bits of `tag` in the high 16 bits. The task id, or 0 when no request could
  // be started.
  int Probe(HWND window, UINT message, const std::wstring& url, uint32_t tag);

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

  cloudreq::CVexaNetULLoader& Loader() { return loader_; }
  // Probes started and not yet ended.
  size_t Pending();

 private:
  struct ProbeTarget {
    HWND window = nullptr;
    UINT message = 0;
    uint32_t tag = 0;
    IHttpTask* task = nullptr;
  };

  cloudreq::CVexaNetULLoader loader_;
  std::mutex lock_;
  std::map<int, ProbeTarget> probes_;
};

// The address the probe asks: [server] probe in "sync.ini" in `folder` (a URL, or a host
// that is asked over http), else the service's login host the session signs in at.
std::wstring NetworkProbeUrlOf(const std::wstring& folder);

}  // namespace desk
