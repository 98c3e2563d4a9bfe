#include "sync/request/sign_params.h"

#include "sync/base/settings.h"
#include "win/text.h"

namespace skysync {

engine::CSignRequest NewSignRequest() { return engine::CSignRequest(engine::ValueEncoding::kKeepSlash); }

std::wstring SignWithSalt(const engine::CSignRequest& list) { return list.Sign(Settings().Defaults().signSalt); }

void AddCommonParams(engine::CSignRequest& list, const std::wstring& method, uint32_t rtick) {
  CSyncSettings& s = Settings();
  list.AddParamW(L"method", method);
  list.AddParamW(L"qid", s.UserId());
  list.AddParam("devtype", s.ModeAnsi().c_str());
  list.AddParam("v", s.version.c_str());
  list.AddParam("devid", s.deviceId.c_str());
  list.AddParamW(L"devname", s.deviceName);
  list.AddParamUInt("rtick", rtick);
}

std::wstring ServiceUrl(const std::wstring& host, const engine::CSignRequest& list) {
  return std::wstring(Settings().ssl ? L"https://" : L"http://") + host + L"/intf.php?" + list.ToQueryString();
}

std::wstring HostOfKind(int kind) {
  CSyncSettings& s = Settings();
  const ServiceDefaults& d = s.Defaults();
  switch (kind) {
    case 0: {
      const std::wstring api = s.ServiceHost(L"api");
      return api.empty() ? d.apiHost : api;
    }
    case 3: return d.dnsHost;
    case 4: return d.serviceHost;
    case 5: {
      const std::wstring wapi = s.ServiceHost(L"wapi");
      return wapi.empty() ? d.apiHost : wapi;
    }
    case 6: return d.webHost;
    default: return {};
  }
}

std::wstring LoginJumpUrl(const std::wstring& destination, uint32_t rtick) {
  engine::CSignRequest list = NewSignRequest();
  AddCommonParams(list, L"User.loginJump", rtick);
  const std::wstring sign = SignWithSalt(list);
  list.AddParam("token", Settings().Token().c_str());
  list.AddParamW(L"sign", sign);
  list.AddParamW(L"dest_addr", destination);
  list.AddParamW(L"pid", Settings().productId);
  return ServiceUrl(HostOfKind(0), list);
}

std::wstring SignedApiUrl(int hostKind, const std::wstring& method, uint32_t rtick) {
  const std::wstring host = HostOfKind(hostKind);
  if (host.empty()) return {};
  engine::CSignRequest list = NewSignRequest();
  AddCommonParams(list, method, rtick);
  list.AddParamW(L"sign", SignWithSalt(list));
  return ServiceUrl(host, list);
}

}  // namespace skysync
