#include "request/connectivity_test.h"

#include "engine/sync_log.h"
#include "win/inet.h"
#include "win/text.h"

namespace cloudreq {

bool HasManualProxy() {
  DWORD state = 0;
  const bool lan = InternetGetConnectedState(&state, 0) && (state & INTERNET_CONNECTION_LAN);
  engine::WriteSyncLog(0, L"[proxy] connection: %s\r\n", lan ? L"LAN" : L"none");
  win::InternetProxyOptions options;
  if (!lan || !win::QueryInternetProxyOptions(options)) return false;
  const bool server = (options.flags & PROXY_TYPE_PROXY) && !options.server.empty();
  const bool script = (options.flags & PROXY_TYPE_AUTO_PROXY_URL) && !options.autoConfigUrl.empty();
  if (server) engine::WriteSyncLog(0, L"[proxy] server: %s\r\n", options.server);
  if (script) engine::WriteSyncLog(0, L"[proxy] script: %s\r\n", options.autoConfigUrl);
  return server || script;
}

void CDirectTest::Run(std::atomic<int>& dnsCross) {
  proxyPresent_ = host_.hasProxy() ? 1 : 0;
  if (proxyPresent_) {
    dnsCross = 0;
    StartDirectTest();
  } else {
    host_.setDirectNoProxy(1);
  }
  if (options_.useDns != 3) dnsCross = options_.useDns;
  engine::WriteSyncLog(0, L"Dns Cross: %d\r\n", dnsCross.load());
}

void CDirectTest::StartDirectTest() {
  if (directStarted_) return;
  directStarted_ = 1;
  // The switch is on only while the test's task is made: later tasks go through the proxy
  // until the outcome is known.
  host_.setDirectNoProxy(1);
  engine::WriteSyncLog(0, L"[req] DirectTest");
  host_.sendTest(kCmdDirectTest);
  host_.setDirectNoProxy(0);
}

void CDirectTest::StartProxyTest() {
  engine::WriteSyncLog(0, L"[req] ProxyTest");
  host_.sendTest(kCmdProxyTest);
}

void CDirectTest::OnDirectTestReply(int httpStatus, int errorType) {
  if (httpStatus == 200 && errorType == 0) {
    directPassed_ = 1;
    engine::WriteSyncLog(0, L"[resp] DirectTest sucess.\r\n");
    StartProxyTest();
    return;
  }
  engine::WriteSyncLog(0, L"[resp] DirectTest failed. HttpCode=%d, err_type=%d\r\n", httpStatus, errorType);
  ReportResult();
}

void CDirectTest::OnProxyTestReply(int httpStatus, int errorType) {
  if (httpStatus == 200 && errorType == 0) {
    proxyPassed_ = 1;
    engine::WriteSyncLog(0, L"[resp] ProxyTest sucess. Not Use Direct\r\n");
    host_.setDirectNoProxy(0);
  } else {
    engine::WriteSyncLog(0, options_.proxyFailedLine, httpStatus, errorType);
    host_.setDirectNoProxy(1);
  }
  ReportResult();
}

void CDirectTest::ReportResult() { host_.report(proxyPresent_, directPassed_, proxyPassed_); }

bool StartTestRequest(IHttpTask* task, const TestRequestIdentity& identity, const TestRequest& request) {
  if (!task) return false;
  task->SetOptionInt("timeout", 30);
  task->SetHeaderA("Connection", "close");
  task->SetOptionInt("retry", 0);
  task->SetOptionInt("redirect_mode", 1);
  const std::string agent = identity.devType + "/" + identity.version;
  task->SetHeaderA("User-Agent", agent.c_str());

  engine::CSignRequest query(request.encoding);
  query.AddParamW(L"method", request.method);
  query.AddParam("devtype", identity.devType.c_str());
  query.AddParam("v", identity.version.c_str());
  query.AddParam("devid", identity.devId.c_str());
  query.AddParamUInt("rtick", request.rtick);
  query.AddParamW(L"sign", request.sign ? request.sign(query) : query.Sign());
  query.AddParam("ofmt", "xml");
  query.AddParamW(L"pid", identity.productId);

  const std::wstring text = query.ToQueryString();
  const std::string url = request.buildUrl(request.host, text);
  if (request.hostHeaders) {
    task->SetHeader(L"Host", request.host.c_str());
    task->SetHeader(L"X-DRAVIK-HOST", request.host.c_str());
    engine::WriteSyncLog(1, L"[PROTOCOL] request\r\n%s/intf.php?%s\r\n\r\n", request.host, text);
  } else {
    engine::WriteSyncLog(1, L"[PROTOCOL] request\r\n%s/intf.php?%s\r\n", request.host, win::Utf8ToWide(url));
  }
  return task->StartA(0, url.c_str());
}

}  // namespace cloudreq
