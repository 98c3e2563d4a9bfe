#include "win/inet.h"

#include <cstdlib>

#include "win/text.h"

namespace {

std::string Env(const char* lower, const char* upper) {
  if (const char* v = std::getenv(lower); v && *v) return v;
  if (const char* v = std::getenv(upper); v && *v) return v;
  return {};
}

// "http://user@host:port/" -> "host:port": the scheme, credentials and path are not part of
// a WinINet server entry.
std::string HostPort(std::string url) {
  if (const size_t scheme = url.find("://"); scheme != std::string::npos) url.erase(0, scheme + 3);
  if (const size_t at = url.rfind('@'); at != std::string::npos) url.erase(0, at + 1);
  if (const size_t slash = url.find('/'); slash != std::string::npos) url.erase(slash);
  return url;
}

}  // namespace

BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
  if (flags) *flags = INTERNET_CONNECTION_LAN;
  return TRUE;
}

namespace win {

bool QueryInternetProxyOptions(InternetProxyOptions& out) {
  out = InternetProxyOptions{};
  const std::string http = HostPort(Env("http_proxy", "HTTP_PROXY"));
  const std::string https = HostPort(Env("https_proxy", "HTTPS_PROXY"));
  std::string server;
  if (!http.empty()) server = "http=" + http;
  if (!https.empty()) server += (server.empty() ? "" : ";") + ("https=" + https);
  if (!server.empty()) {
    out.flags |= PROXY_TYPE_PROXY;
    out.server = Utf8ToWide(server);
  }
  std::string bypass = Env("no_proxy", "NO_PROXY");
  for (char& c : bypass)
    if (c == ',') c = ';';
  out.bypass = Utf8ToWide(bypass);
  const std::string pac = Env("auto_proxy", "AUTO_PROXY");
  if (!pac.empty()) {
    out.flags |= PROXY_TYPE_AUTO_PROXY_URL;
    out.autoConfigUrl = Utf8ToWide(pac);
  }
  return true;
}

}  // namespace win
