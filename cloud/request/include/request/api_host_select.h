// Choice of the API route. The configuration reply offers two routes of the API group, a
// direct one (addr_1) and one through the service's proxy (addr_2), each with an address,
// a name and a test URL. The choice is, in this order: a route forced by the setting
// "forceapiindex"; a choice measured earlier for the same client address that has not
// expired; or a fresh measurement, in which both routes download the test resource at once
// (SpeedProbePair) and the proxy route wins only when the direct one is slow (below
// `limit`), the proxy probe got at least as many bytes and is faster by more than `diff`.
// The chosen name travels as "feedback" with the transfer-address commands.
//
// States: not started -> (StartApiSpeedTest) running -> (Step at the end condition)
// finished. Never reset: at most one measurement per selector. Until the measurement
// starts, every configuration runs the choice again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "request/speed_probe.h"
#include "request/usage_stats.h"

namespace cloudreq {

// The routes of the API group as the configuration gives them.
struct ApiRoutes {
  std::wstring apiHost;                  // Host header of the probes
  std::wstring directAddr, directName;   // addr_1 part 1, part 2
  std::wstring proxyAddr, proxyName;     // addr_2 part 1, part 2
  std::wstring directUrl, proxyUrl;      // the routes' test URLs
  std::wstring cip;                      // the client's address as the service sees it
  int32_t limit = 170;                   // direct speed (bytes/ms) below which the proxy may win
  int32_t diff = 10;                     // margin the proxy route must beat
  int64_t exptime = 86400;               // seconds a remembered choice stays valid
};

// The [user] values the selector remembers its choice in.
class IUserValues {
 public:
  virtual ~IUserValues() = default;
  virtual int GetInt(const std::wstring& key, int def) = 0;
  virtual int64_t GetInt64(const std::wstring& key) = 0;
  virtual std::wstring GetText(const std::wstring& key) = 0;
  virtual void SetInt(const std::wstring& key, int value) = 0;
  virtual void SetInt64(const std::wstring& key, int64_t value) = 0;
  virtual void SetText(const std::wstring& key, const std::wstring& value) = 0;
};

struct ApiChoice {
  int index = 0;  // 0 direct, 1 proxy
  std::wstring name;
  std::wstring address;
};

struct ApiHostSelectorHooks {
  // The chosen route. `indexToo` is false where only the name is taken (a forced choice in
  // skysync).
  std::function<void(const ApiChoice& choice, bool indexToo)> apply = [](const ApiChoice&, bool) {};
  std::function<void(const ProxyTestStat& stat)> report = [](const ProxyTestStat&) {};
  std::function<int64_t()> unixNow;  // none: the system clock
};

struct ApiHostSelectorOptions {
  // A forced choice sets the route index as well as the name (skyapi); skysync takes only
  // the name.
  bool forcedSetsIndex = true;
};

class ApiHostSelector {
 public:
  ApiHostSelector(IUserValues& values, ApiHostSelectorHooks hooks, ApiHostSelectorOptions options = {});

  // True when a measurement must run; applies a forced or remembered choice otherwise.
  bool ChooseApiHost(const ApiRoutes& routes);
  void StartApiSpeedTest(const ApiRoutes& routes, const std::wstring& libraryPath);
  // Every engine step: ends the measurement when its time has come.
  void Step();

  // "devtype/version" of the probes' requests.
  void SetUserAgent(const std::string& agent) { probes_.SetUserAgent(agent); }
  SpeedProbePair& Probes() { return probes_; }
  bool Started() const { return started_; }
  bool Finished() const { return finished_; }

 private:
  int64_t UnixNow() const;

  IUserValues& values_;
  ApiHostSelectorHooks hooks_;
  ApiHostSelectorOptions options_;
  SpeedProbePair probes_;
  ApiRoutes routes_;
  bool finished_ = false;
  bool started_ = false;
  uint32_t startTick_ = 0;
  uint32_t minTime_ = 1000;
  uint32_t maxTime_ = 10000;
};

// Lower-cased, trimmed, "http://" in front when it does not begin with "http".
std::wstring NormalizeTestUrl(const std::wstring& url);

}  // namespace cloudreq

namespace skyapi {
using cloudreq::ApiHostSelector;
}  // namespace skyapi
