#include "request/api_host_select.h"

#include <ctime>

#include "engine/sync_log.h"
#include "win/time.h"

namespace cloudreq {

std::wstring NormalizeTestUrl(const std::wstring& url) {
  const size_t first = url.find_first_not_of(L" \t\r\n");
  const size_t last = url.find_last_not_of(L" \t\r\n");
  std::wstring text = first == std::wstring::npos ? std::wstring() : url.substr(first, last - first + 1);
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  if (text.compare(0, 4, L"http") != 0) text = L"http://" + text;
  return text;
}

ApiHostSelector::ApiHostSelector(IUserValues& values, ApiHostSelectorHooks hooks, ApiHostSelectorOptions options)
    : values_(values), hooks_(std::move(hooks)), options_(options) {}

int64_t ApiHostSelector::UnixNow() const {
  return hooks_.unixNow ? hooks_.unixNow() : static_cast<int64_t>(std::time(nullptr));
}

bool ApiHostSelector::ChooseApiHost(const ApiRoutes& r) {
  if (finished_ || started_ || startTick_ != 0) return false;

  const int forced = values_.GetInt(L"forceapiindex", 3);
  if (forced == 0 || forced == 1) {
    if (!r.proxyAddr.empty()) {
      // Either forced value names the proxy route's name: the service tells the two
      // apart by the index it logs, which is always 1 here.
      hooks_.apply({forced, r.proxyName, r.proxyAddr}, options_.forcedSetsIndex);
      engine::WriteSyncLog(0, L"[ApiSpeedTest] Manual :index=%d, name=%s, http=%s \r\n", 1, r.proxyName,
                           r.proxyAddr);
    }
    return false;
  }

  if (r.directAddr == r.proxyAddr || r.directAddr.empty() || r.proxyAddr.empty()) return false;

  int index = values_.GetInt(L"apiindex", 0);
  if (index < 0 || index > 2) index = 0;
  const int64_t when = values_.GetInt64(L"apitime");
  const std::wstring address = values_.GetText(L"http");
  const std::wstring name = values_.GetText(L"apiname");
  const std::wstring cip = values_.GetText(L"cip");
  if (r.cip == cip && UnixNow() < when + r.exptime) {
    hooks_.apply({index, name, address}, true);
    engine::WriteSyncLog(0, L"[ApiSpeedTest] Used old :index=%d, name=%s, http:%s \r\n", index, name, address);
    ProxyTestStat stat;
    stat.name = name;
    stat.dapi = r.directAddr;
    stat.papi = r.proxyAddr;
    stat.proxy = index;
    stat.old = 1;
    hooks_.report(stat);
    return false;
  }
  return true;
}

void ApiHostSelector::StartApiSpeedTest(const ApiRoutes& routes, const std::wstring& libraryPath) {
  if (finished_ || started_ || startTick_ != 0) return;
  routes_ = routes;
  minTime_ = static_cast<uint32_t>(values_.GetInt(L"apitestmintime", 1000));
  maxTime_ = static_cast<uint32_t>(values_.GetInt(L"apitestmaxtime", 10000));
  started_ = true;
  startTick_ = GetTickCount();
  if (startTick_ == 0) startTick_ = 1;  // 0 means "never started"
  engine::WriteSyncLog(0, L"[ApiSpeedTest] Start \r\n");
  // Without its library the test runs out at the maximum time with both probes empty.
  if (!probes_.LoadLibrary(libraryPath)) return;
  probes_.Start(routes.apiHost, NormalizeTestUrl(routes.directUrl), NormalizeTestUrl(routes.proxyUrl));
}

void ApiHostSelector::Step() {
  if (finished_ || !started_) return;
  const uint32_t elapsed = GetTickCount() - startTick_;
  const bool bothDone = probes_.A().Read().done && probes_.B().Read().done;
  if (!((elapsed > minTime_ && bothDone) || elapsed > maxTime_)) return;

  finished_ = true;
  probes_.FinishAll();
  const CDirectSpeedTest::Figures d = probes_.A().Read();
  const CDirectSpeedTest::Figures p = probes_.B().Read();

  ApiChoice choice{0, routes_.directName, routes_.directAddr};
  const bool proxyWins = static_cast<uint32_t>(d.speed) < static_cast<uint32_t>(routes_.limit) &&
                         p.bytes >= d.bytes &&
                         static_cast<uint32_t>(p.speed) > static_cast<uint32_t>(d.speed + routes_.diff);
  if (proxyWins) choice = {1, routes_.proxyName, routes_.proxyAddr};
  hooks_.apply(choice, true);

  // A probe that received nothing proves nothing about its route: the choice serves this
  // run only.
  if (d.bytes != 0 && p.bytes != 0) {
    values_.SetInt64(L"apitime", UnixNow());
    values_.SetInt(L"apiindex", choice.index);
    values_.SetText(L"http", choice.address);
    values_.SetText(L"apiname", choice.name);
    values_.SetText(L"cip", routes_.cip);
  }
  engine::WriteSyncLog(0,
                       L"[ApiSpeedTest] Finish: proxy[%d] name[%s] http[%s] time[%d] speed[D%d/P%d] "
                       L"Size[D%d/P%d]\r\n",
                       proxyWins ? 1 : 0, choice.name, choice.address, static_cast<int>(elapsed), d.speed, p.speed,
                       d.bytes, p.bytes);
  ProxyTestStat stat;
  stat.name = choice.name;
  stat.dapi = routes_.directAddr;
  stat.papi = routes_.proxyAddr;
  stat.proxy = proxyWins ? 1 : 0;
  stat.time = static_cast<int32_t>(elapsed);
  stat.dsize = d.bytes;
  stat.psize = p.bytes;
  stat.dspd = d.speed;
  stat.pspd = p.speed;
  hooks_.report(stat);
  probes_.Unload();
}

}  // namespace cloudreq
