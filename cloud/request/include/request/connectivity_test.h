// The connectivity test: behind a proxy server the service may answer directly, through the
// proxy, or only one way. Once per engine start `CDirectTest` finds out whether the desktop
// names a proxy and, if so, asks the service once with the proxy bypassed (User.DirectTest,
// 77) and, when that worked, once through the proxy (User.ProxyTest, 78). The outcome sets
// the "direct_noproxy" switch of the engine's second HTTP library instance:
//
//   proxy   direct test   proxy test   direct_noproxy   report (proxy, direct, proxy ok)
//   no      -             -            1                none
//   yes     failed        -            0                1, 0, 0
//   yes     passed        passed       0                1, 1, 1
//   yes     passed        failed       1                1, 1, 0
//
// It also fixes the engine-wide DnsCross switch that orders a group's addresses. The engine
// around it sends the two requests (its own command contexts, so the replies come back
// through its reply routing) and hands their HTTP status and error type back here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/sign_request.h"
#include "netul/netul.h"

namespace cloudreq {

constexpr int kCmdDirectTest = 77;
constexpr int kCmdProxyTest = 78;

// What the test needs of the engine around it.
struct ConnectivityTestHost {
  std::function<bool()> hasProxy = [] { return false; };
  // Sets "direct_noproxy" of the second library instance (nothing when it is not loaded).
  std::function<void(int)> setDirectNoProxy = [](int) {};
  // Builds and starts one test request; false when none was sent.
  std::function<bool(int command)> sendTest = [](int) { return false; };
  // The "ieproxy" statistics report.
  std::function<void(int useProxy, int directOk, int proxyOk)> report = [](int, int, int) {};
};

struct ConnectivityTestOptions {
  int useDns = 3;  // [sync] use_dns: 3 automatic, any other value is DnsCross as it stands
  // The log line of a failed proxy test (the two engines word it apart).
  const wchar_t* proxyFailedLine = L"[resp] ProxyTest failed UseDirect. HttpCode=%d, err_type=%d\r\n";
};

class CDirectTest {
 public:
  CDirectTest(ConnectivityTestHost host, ConnectivityTestOptions options)
      : host_(std::move(host)), options_(options) {}
  virtual ~CDirectTest() = default;

  // Once, on the engine thread before its message loop.
  void Run(std::atomic<int>& dnsCross);
  void StartDirectTest();
  void StartProxyTest();
  // The finished replies of 77 and 78: passed with HTTP 200 and error type 0.
  void OnDirectTestReply(int httpStatus, int errorType);
  void OnProxyTestReply(int httpStatus, int errorType);

  int ProxyPresent() const { return proxyPresent_; }
  int DirectStarted() const { return directStarted_; }
  int DirectPassed() const { return directPassed_; }
  int ProxyPassed() const { return proxyPassed_; }

 private:
  void ReportResult();

  ConnectivityTestHost host_;
  ConnectivityTestOptions options_;
  int proxyPresent_ = 0;
  int directStarted_ = 0;
  int directPassed_ = 0;
  int proxyPassed_ = 0;
};

// The proxy settings of the default connection (win/inet.h reads the desktop's): the
// server only when flag 2 is set, cut to "host:port" of its http entry where it has one.
struct ProxySettings {
  bool ok = false;
  std::wstring autoConfigUrl;
  uint32_t autoDiscovery = 0;
  uint32_t flags = 0;
  std::wstring bypass, server, host, port;
};
bool ReadProxySettings(ProxySettings& out);

// True when the machine reaches the net over a dial-up (point-to-point) link.
bool IsModemConnection();

// Logs how the machine reaches the net and its proxy; true when a proxy server or a
// configuration script is in use. A dial-up connection uses none.
bool LogProxySettings();

// Identity texts a test request carries.
struct TestRequestIdentity {
  std::string devType, version, devId;
  std::wstring productId;
};

// One test request as both engines send it: options "timeout" 30, "retry" 0,
// "redirect_mode" 1, headers "Connection: close", "User-Agent", "Host" and "X-DRAVIK-HOST";
// query "method", "devtype", "v", "devid", "rtick", "sign" (by the engine's signer, over
// the pairs before it), "ofmt" = "xml", "pid"; no login values and no cookie. `buildUrl`
// gives the engine's API URL of host and query. True when the task started.
struct TestRequest {
  std::wstring method;
  std::wstring host;
  uint32_t rtick = 0;
  engine::ValueEncoding encoding = engine::ValueEncoding::kForm;
  std::function<std::wstring(const engine::CSignRequest&)> sign;
  std::function<std::string(const std::wstring& host, const std::wstring& query)> buildUrl;
  // The connectivity tests name the host in "Host" and "X-DRAVIK-HOST"; the download speed
  // test goes to the address itself and logs its URL rather than the query.
  bool hostHeaders = true;
};
bool StartTestRequest(IHttpTask* task, const TestRequestIdentity& identity, const TestRequest& request);

}  // namespace cloudreq

namespace skyapi {
using cloudreq::CDirectTest;
}  // namespace skyapi
