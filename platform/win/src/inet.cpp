#include "win/inet.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// One attribute file of an interface, its first word; empty when it cannot be read.
std::string Attribute(const std::filesystem::path& device, const char* name) {
  std::ifstream in(device / name);
  std::string word;
  in >> word;
  return word;
}

// The kernel's interface types and flags (linux/if_arp.h, linux/if.h).
constexpr long kTypePpp = 512;
constexpr long kTypeLoopback = 772;
constexpr unsigned long kFlagUp = 0x1;
constexpr unsigned long kFlagLoopback = 0x8;
constexpr unsigned long kFlagPointToPoint = 0x10;

}  // namespace

BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
  DWORD state = 0;
  const char* custom = std::getenv("SUITE_SYS_CLASS_NET");
  const std::filesystem::path root = custom && *custom ? custom : "/sys/class/net";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& device = it->path();
    const std::string typeText = Attribute(device, "type");
    const std::string flagText = Attribute(device, "flags");
    if (typeText.empty() || flagText.empty()) continue;
    const long type = std::strtol(typeText.c_str(), nullptr, 10);
    const unsigned long deviceFlags = std::strtoul(flagText.c_str(), nullptr, 16);
    if (type == kTypeLoopback || (deviceFlags & kFlagLoopback) || !(deviceFlags & kFlagUp)) continue;
    // An interface that is administratively up but has no carrier is not a connection;
    // PPP links report "unknown", which counts.
    const std::string operstate = Attribute(device, "operstate");
    if (operstate == "down" || operstate == "lowerlayerdown" || operstate == "notpresent") continue;
    state |= (type == kTypePpp || (deviceFlags & kFlagPointToPoint)) ? INTERNET_CONNECTION_MODEM : INTERNET_CONNECTION_LAN;
  }
  if (flags) *flags = state;
  return state != 0;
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
