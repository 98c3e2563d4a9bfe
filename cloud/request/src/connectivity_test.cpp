#include "request/connectivity_test.h"

#include "engine/sync_log.h"
#include "win/inet.h"
#include "win/text.h"

namespace cloudreq {

bool ReadProxySettings(ProxySettings& out) {
  out = ProxySettings{};
  win::InternetProxyOptions options;
  out.ok = win::QueryInternetProxyOptions(options);
  out.autoConfigUrl = options.autoConfigUrl;
  out.autoDiscovery = options.autoDiscovery;
  out.flags = options.flags;
  out.bypass = options.bypass;
  out.server = (options.flags & PROXY_TYPE_PROXY) ? options.server : std::wstring();
  if (const size_t http = out.server.find(L"http="); http != std::wstring::npos) out.server.erase(0, http + 5);
  out.server = out.server.substr(0, out.server.find(L';'));
  out.server = out.server.substr(0, out.server.find(L' '));
  if (const size_t colon = out.server.find(L':'); colon != std::wstring::npos) {
    out.host = out.server.substr(0, colon);
    out.port = out.server.substr(colon + 1);
    out.server = out.host + L":" + out.port;
  }
  return true;
}

bool IsModemConnection() {
  DWORD state = 0;
  return InternetGetConnectedState(&state, 0) && (state & INTERNET_CONNECTION_MODEM);
}

bool LogProxySettings() {
  if (IsModemConnection()) {
    engine::WriteSyncLog(0, L"上网方式：拨号上网");
    return false;
  }
  engine::WriteSyncLog(0, L"上网方式：局域网");
  ProxySettings proxy;
  ReadProxySettings(proxy);
  const bool manual = (proxy.flags & PROXY_TYPE_PROXY) && !proxy.server.empty();
  const bool pac = (proxy.flags & PROXY_TYPE_AUTO_PROXY_URL) && !proxy.autoConfigUrl.empty();
  if (manual || pac) {
    engine::WriteSyncLog(0, L"代理服务器: %s:%s", proxy.host, proxy.port);
    if (pac) engine::WriteSyncLog(0, L"\tPAC脚本: %s", proxy.autoConfigUrl);
    return true;
  }
  engine::WriteSyncLog(0, (proxy.flags & PROXY_TYPE_AUTO_DETECT) ? L"代理服务器：自动检测" : L"代理服务器：无");
  return false;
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
