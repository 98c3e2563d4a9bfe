// The network speed test: a batch of parallel uploads, then a batch of parallel downloads,
// through the maker's HTTP library, sampling the library's aggregate speed counters at a
// fixed interval. Samples and the peaks of both phases are posted to a window.
//
// The targets come from "NetTest.ini" beside the program (UTF-16): section "ulspeed" and
// section "dlspeed", one "label|URL" line per target.
//
// Threads: the window's thread calls Start, Stop, SetInterval and SetNotifyWindow; one test
// thread runs the whole test. The interval is the only field both touch while a test runs
// (under the lock); the tester map is filled by the test thread and emptied by Stop only
// after that thread has been joined.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netul/netul.h"
#include "request/http_binding.h"
#include "win/types.h"

namespace extras {

constexpr UINT WM_SPEEDTEST_DOWNLOAD_SAMPLE = 0x0400 + 2345;  // wParam: KiB/s
constexpr UINT WM_SPEEDTEST_UPLOAD_SAMPLE = 0x0400 + 2346;    // wParam: KiB/s
constexpr UINT WM_SPEEDTEST_RESULT = 0x0400 + 2347;           // wParam: peak down, lParam: peak up

// Labels in ordinal order of their UTF-16 code units.
struct Utf16Less {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using SpeedTargets = std::map<std::wstring, std::wstring, Utf16Less>;

// One section's lines (already trimmed) as label -> URL: the label is the text before the
// first "|" as it stands, the URL the rest trimmed of blanks; lines without "|" are skipped
// and a repeated label keeps its last URL.
SpeedTargets ParseSpeedTargets(const std::vector<std::wstring>& lines);

class CSpeedTestLogic;

class CSpeedTestCallback : public IHttpTaskCallback {
 public:
  explicit CSpeedTestCallback(CSpeedTestLogic* logic) : logic_(logic) {}
  // The engine reads only the library's aggregate counters; nothing to do per task.
  void OnHttpTaskEvent(IHttpTask*, const HttpTaskResult*) override {}

 private:
  CSpeedTestLogic* logic_;
};

// One measuring request. The tester owns its task and releases it when destroyed.
class ISpeedTester {
 public:
  virtual ~ISpeedTester();
  // The library's task id, or -1 when no request could be started.
  virtual int Start(cloudreq::CVexaNetULLoader& loader, const std::wstring& url) = 0;

 protected:
  // Creates a task with the common headers and options, lets `fill` add to it and starts it
  // in the mode; the task id, or -1 (the task released) when that fails or throws.
  // `fill` answers false when the task cannot be made ready.
  int Launch(cloudreq::CVexaNetULLoader& loader, const std::wstring& url, int mode,
             const std::function<bool(IHttpTask*)>& fill);
  IHttpTask* task_ = nullptr;
};

// A GET whose body is saved to "<task id>.zip" in the scratch folder; -1 also when the
// library cannot save bodies to files.
class CSpeedDownloadTester : public ISpeedTester {
 public:
  CSpeedDownloadTester(CSpeedTestLogic* logic, std::wstring scratchFolder)
      : callback_(logic), scratchFolder_(std::move(scratchFolder)) {}
  int Start(cloudreq::CVexaNetULLoader& loader, const std::wstring& url) override;

 private:
  CSpeedTestCallback callback_;
  std::wstring scratchFolder_;
};

class CSpeedUploadTester : public ISpeedTester {
 public:
  static constexpr size_t kUploadBytes = 2097152;
  explicit CSpeedUploadTester(CSpeedTestLogic* logic) : callback_(logic) {}
  int Start(cloudreq::CVexaNetULLoader& loader, const std::wstring& url) override;

 private:
  CSpeedTestCallback callback_;
};

class ITaskFinishCallBack {
 public:
  virtual void OnTaskFinish() = 0;
  virtual ~ITaskFinishCallBack() = default;
};

class CSpeedTestLogic : public ITaskFinishCallBack {
 public:
  // Where the engine finds its list and library; empty fields: beside the program.
  struct Places {
    std::wstring listFile;     // "NetTest.ini"
    std::wstring libraryFile;  // "VexaNetUL.so"; no library is bound when it does not load
    // The downloads' files, made by Start and removed by Stop; empty: "speedtest" in the
    // client's per-user data folder.
    std::wstring scratchFolder;
  };

  CSpeedTestLogic();
  explicit CSpeedTestLogic(const Places& places);
  ~CSpeedTestLogic() override;
  CSpeedTestLogic(const CSpeedTestLogic&) = delete;
  CSpeedTestLogic& operator=(const CSpeedTestLogic&) = delete;

  void OnTaskFinish() override {}

  void SetNotifyWindow(HWND window) { notifyWindow_ = window; }
  void SetInterval(DWORD milliseconds);
  // False when no live window is set, a test runs or has finished without Stop, or a
  // list is empty.
  bool Start(DWORD downloadMs, DWORD uploadMs);
  // Ends a running test (no further post) or clears up after a finished one.
  void Stop();

  const SpeedTargets& DownloadTargets() const { return downloadList_; }
  const SpeedTargets& UploadTargets() const { return uploadList_; }
  const std::wstring& ScratchFolder() const { return scratchFolder_; }
  // The engine's binding; tests attach a library object of their own.
  cloudreq::CVexaNetULLoader& Loader() { return loader_; }

 private:
  void Load(const Places& places);
  void Run();
  // Starts one tester per target, 100 ms apart.
  void StartTesters(const SpeedTargets& targets, const std::function<std::unique_ptr<ISpeedTester>()>& make);
  // Samples one phase; false when stopped. `peak` receives the highest sample.
  bool SamplePhase(DWORD duration, const char* query, UINT message, uint32_t* peak);
  // Waits for the stop signal; true when it came.
  bool WaitStop(DWORD milliseconds);
  void Command(const char* name);
  uint32_t Query(const char* name);
  void Post(UINT message, WPARAM wParam, LPARAM lParam);

  std::map<int32_t, std::unique_ptr<ISpeedTester>> testers_;
  SpeedTargets downloadList_;
  SpeedTargets uploadList_;
  std::wstring scratchFolder_;
  cloudreq::CVexaNetULLoader loader_;
  HWND notifyWindow_ = nullptr;
  DWORD downloadMs_ = 10000;
  DWORD uploadMs_ = 10000;

  std::mutex lock_;  // the interval and the stop signal
  std::condition_variable stopSignal_;
  bool running_ = false;  // a test thread exists (until Stop)
  bool stopped_ = false;
  DWORD interval_ = 200;
  std::thread thread_;
};

}  // namespace extras
