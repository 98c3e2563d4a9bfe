// Address speed probes: two downloads of the same test resource, one through each route of
// the API host group, each measuring how many bytes it received in how much time. The pair
// binds its own instance of the maker's HTTP library, apart from the instances that carry
// the commands, so that the probes neither wait behind commands nor slow them down.
//
// A probe is idle, running (after Start) or done (after its end event or Finish); done is
// final. The library's thread reports progress and the end; the engine thread may close a
// probe that is still running (Finish) with what it has so far. Both sides take the probe's
// lock, and the task is released only after the probe has been marked done under that
// lock, so a task is never touched after its release.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "netul/netul.h"
#include "request/http_binding.h"

namespace cloudreq {

class CDirectSpeedTest : public IHttpTaskCallback {
 public:
  // Figures of a probe; speed is bytes per millisecond.
  struct Figures {
    int32_t speed = 0;
    int32_t bytes = 0;
    int32_t elapsed = 0;
    bool done = false;
  };

  CDirectSpeedTest() = default;
  virtual ~CDirectSpeedTest();
  CDirectSpeedTest(const CDirectSpeedTest&) = delete;
  CDirectSpeedTest& operator=(const CDirectSpeedTest&) = delete;

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;
  // False when the library gave no task (the probe then closes with 0 at Finish).
  virtual bool Start();
  void Finish();
  // Closes the probe (done, figures kept) and releases its task if it still has one.
  void ReleaseTask();

  void SetLibrary(IHttpLibrary* library) { library_ = library; }
  void SetHost(const std::wstring& host) { host_ = host; }
  void SetUrl(const std::wstring& url) { url_ = url; }
  void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
  Figures Read() const;

 private:
  // Takes the figures of a byte count at now; the caller holds the lock.
  void Measure(uint32_t bytes);

  IHttpLibrary* library_ = nullptr;
  std::wstring host_, url_;
  std::string userAgent_;
  mutable std::mutex lock_;
  int32_t speed_ = 0;
  int32_t bytes_ = 0;
  uint32_t startTick_ = 0;
  uint32_t endTick_ = 0;
  int32_t elapsed_ = 0;
  bool done_ = false;
  IHttpTask* task_ = nullptr;
};

// Measurements shorter than this are too short to mean anything (a connection that was
// already warm, a tiny resource): they count as one second instead.
constexpr int32_t kShortestProbeMs = 555;
constexpr int32_t kShortProbeStandIn = 1000;
// Bytes per millisecond of a byte count over an elapsed time, with the rule above.
int32_t ProbeSpeed(int32_t bytes, int32_t elapsedMs);

// The two probes of the route test: A the direct route, B the proxy route.
class SpeedProbePair {
 public:
  SpeedProbePair() = default;
  ~SpeedProbePair();
  SpeedProbePair(const SpeedProbePair&) = delete;
  SpeedProbePair& operator=(const SpeedProbePair&) = delete;

  // Binds the pair's own library instance once (signature check, HttpInit); true when
  // bound. A library object attached for tests counts as bound.
  bool LoadLibrary(const std::wstring& path);
  void Attach(IHttpLibrary* library);
  bool Loaded() const { return loaded_; }
  void SetUserAgent(const std::string& agent);
  void Start(const std::wstring& host, const std::wstring& url1, const std::wstring& url2);
  void FinishAll();
  // Closes the probes' tasks and gives the library instance back.
  void Unload();

  CDirectSpeedTest& A() { return a_; }
  CDirectSpeedTest& B() { return b_; }

 private:
  CDirectSpeedTest a_, b_;
  CVexaNetULLoader binding_;
  bool loaded_ = false;
};

}  // namespace cloudreq

// skyapi names the pair as its own; skysync calls it the test container.
namespace skyapi {
using cloudreq::CDirectSpeedTest;
using cloudreq::SpeedProbePair;
}  // namespace skyapi
namespace skysync {
using SpeedTestContainer = cloudreq::SpeedProbePair;
}  // namespace skysync
