// Usage statistics: the collector that gathers figures and builds small reports (errors,
// the route test, the proxy test, transfer passes, conflicts) and the sender `CStat` that
// fires each report as one GET beacon to "/pellor/s.htm" on the statistics host, with its
// own binding of the maker's HTTP library. A beacon's answer is never read.
//
// skyapi and skysync send the same reports and differ only in how the query is rendered
// (StatQueryStyle) and in which consent gates the sending (a gate function): skyapi its
// statistics switch and the user-experience consent, skysync its [user] join_plan.
// Nothing goes out without consent; the collector keeps counting all the same.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/sign_request.h"
#include "netul/netul.h"
#include "request/http_binding.h"

namespace cloudreq {

enum class StatQueryStyle {
  kKeyOrder,   // pairs in ascending key order, joined by "&" (skyapi)
  kListOrder,  // pairs in the order added, each followed by "&" (skysync)
};

class CStat : public IHttpTaskCallback {
 public:
  explicit CStat(StatQueryStyle style = StatQueryStyle::kKeyOrder) : style_(style) {}
  virtual ~CStat();
  CStat(const CStat&) = delete;
  CStat& operator=(const CStat&) = delete;

  // Binds the library on the first call only; later calls report that first outcome.
  bool Load(const std::wstring& libraryPath);
  // A library object that no module owns (tests); counts as bound.
  void Attach(IHttpLibrary* library);
  void Unload();
  bool Loaded() const { return state_ == 1; }

  // Statistics host (an HTTP host, "host" or "host:port").
  void SetHost(const std::wstring& host);
  // Whether reports may go out now (consent); none set: never.
  void SetGate(std::function<bool()> allowed);

  // The query text of a report in this sender's style.
  std::wstring QueryText(const engine::CSignRequest& params) const;
  // Sends one report; false (nothing sent) with send flag 0, without consent, without a
  // bound library or when the library gives no task.
  bool SendParams(const engine::CSignRequest& params, bool sendFlag);
  // Sends a ready URL under the same rules; the start result.
  bool SendUrl(const std::wstring& url, bool sendFlag);

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

 private:
  IHttpTask* NewTask(bool sendFlag);
  // Logs and starts a beacon's task (the caller holds the lock).
  bool Fire(IHttpTask* task, const std::wstring& url, const std::wstring& logged);

  StatQueryStyle style_;
  CVexaNetULLoader binding_;
  int state_ = 0;  // 0 not tried, 1 bound, 2 failed
  mutable std::mutex lock_;
  std::wstring host_;
  std::function<bool()> allowed_;
  // Beacons not answered yet: released at their end, or before the library goes.
  std::set<IHttpTask*> inFlight_;
};

// A finished command as the statistics see it.
struct CommandStat {
  int32_t command = 0;
  int32_t elapsedMs = 0;
  uint32_t speedDown = 0;  // KB/s
  uint32_t speedUp = 0;
  std::wstring host;
};

// The outcome of the route test (or a remembered choice, old = 1).
struct ProxyTestStat {
  std::wstring name, dapi, papi;
  int32_t proxy = 0, time = 0, dsize = 0, psize = 0, dspd = 0, pspd = 0, old = 0;
};

// Engine states the pass reports follow (numbers of both engines).
enum StatEngineState : uint32_t { kStatCheckCloud = 3, kStatCheckOffline = 4, kStatMonitor = 5, kStatOk = 6 };

class StatCollector {
 public:
  // Same error key again within this time is not reported: a failing request repeated
  // every few seconds would otherwise send a beacon each time.
  static constexpr uint32_t kErrorQuietMs = 1800000;

  explicit StatCollector(CStat& sender);

  // Pairs every report ends with (identity, versions, run time).
  void SetCommonFields(std::function<void(engine::CSignRequest&)> add) { common_ = std::move(add); }
  // Where the last upload speed of the finish statistics goes (51 to 1023 KB/s only).
  void SetUploadSpeedSink(std::function<void(uint32_t)> sink) { uploadSpeedSink_ = std::move(sink); }
  // Value encoding of the reports' lists (skysync keeps "/").
  void SetEncoding(engine::ValueEncoding encoding) { encoding_ = encoding; }

  // Commands 1, 2, 7, 10 log their time; 32 raises the highest download speed; 40 and 42
  // the highest upload speed.
  void OnCommand(const CommandStat& stat, const std::wstring& methodName);
  // Every state assignment: a change lets every error be reported again; a pending
  // conflict report goes out; a cloud check pass and a monitoring pass each end in their
  // speed report.
  void OnEngineState(uint32_t oldState, uint32_t newState);
  // False when the key was reported within kErrorQuietMs (nothing sent).
  bool ReportError(int32_t type, int32_t code, int32_t state, const std::string& cmd, const std::wstring& ext);
  void OnDownloadDone(uint64_t size, uint64_t have);
  void OnUploadDone(uint64_t size, uint64_t have, uint64_t zip);
  void OnConflict(const std::wstring& fileExt, const std::string& reason);
  void SetLimits(int32_t downKb, int32_t upKb);

  bool SendProxyTest(const ProxyTestStat& stat);
  bool SendIeProxyTest(int32_t useProxy, int32_t directOk, int32_t proxyOk);
  bool SendHostSpeedTest(const std::wstring& host1, int32_t speed1, const std::wstring& host2, int32_t speed2);

  // Read-outs.
  int32_t ErrorCount();
  uint32_t MaxDownloadSpeed() const { return maxDown_; }
  uint32_t MaxUploadSpeed() const { return maxUp_; }
  int32_t RouteValue() const { return route_; }
  uint32_t StartTick() const { return startTick_; }

 private:
  engine::CSignRequest NewReport(const char* type) const;
  bool Send(engine::CSignRequest& report);
  void ResetErrors();
  void SendConflict();
  void SendPass(bool download);

  CStat& sender_;
  std::function<void(engine::CSignRequest&)> common_;
  std::function<void(uint32_t)> uploadSpeedSink_;
  engine::ValueEncoding encoding_ = engine::ValueEncoding::kForm;
  uint32_t startTick_;
  int32_t route_ = 10;
  uint32_t maxDown_ = 0, maxUp_ = 0;
  int32_t limDown_ = 0, limUp_ = 0;
  struct Pass {
    int32_t count = 0;
    uint32_t time = 0;
    uint64_t size = 0, have = 0, zip = 0;
  } down_, up_;
  int32_t conflicts_ = 0;
  std::string conflictMsg_;
  std::wstring conflictExt_;

  std::mutex lock_;  // the error part and the throttle map
  int32_t errCount_ = 0, errType_ = 0, errCode_ = 0, errState_ = 0;
  std::string errCmd_;
  std::wstring errExt_;
  std::map<int64_t, uint32_t> throttle_;  // error key -> tick of its last report
};

}  // namespace cloudreq

namespace skyapi {
using cloudreq::CStat;
using CStatCollector = cloudreq::StatCollector;
}  // namespace skyapi
namespace skysync {
using SyncStatCollector = cloudreq::StatCollector;
}  // namespace skysync
