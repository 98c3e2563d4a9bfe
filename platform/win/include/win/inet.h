// Internet options of the default connection, as WinINet's InternetQueryOption with
// INTERNET_OPTION_PER_CONNECTION_OPTION reports them, and the connected state. The proxy
// is the desktop's: the environment's http_proxy / https_proxy / no_proxy (either case) and
// auto_proxy for a PAC script URL. The connected state comes from the kernel's network
// interfaces (/sys/class/net, or the folder named by SUITE_SYS_CLASS_NET): a point-to-point
// link (PPP, or any interface flagged IFF_POINTOPOINT) is a modem, any other interface that
// is up is a LAN, and loopback does not count.
#pragma once
#include <string>

#include "win/types.h"

// Connection flags (PER_CONN_FLAGS).
constexpr DWORD PROXY_TYPE_DIRECT = 0x1;
constexpr DWORD PROXY_TYPE_PROXY = 0x2;
constexpr DWORD PROXY_TYPE_AUTO_PROXY_URL = 0x4;
constexpr DWORD PROXY_TYPE_AUTO_DETECT = 0x8;

constexpr DWORD INTERNET_CONNECTION_MODEM = 0x1;
constexpr DWORD INTERNET_CONNECTION_LAN = 0x2;

// TRUE with INTERNET_CONNECTION_MODEM and/or INTERNET_CONNECTION_LAN for the interfaces that
// are up; FALSE with no flags when none is (offline).
BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);

namespace win {

struct InternetProxyOptions {
  std::wstring autoConfigUrl;  // PER_CONN_AUTOCONFIG_URL
  DWORD autoDiscovery = 0;     // PER_CONN_AUTODISCOVERY_FLAGS
  DWORD flags = PROXY_TYPE_DIRECT;
  std::wstring bypass;  // PER_CONN_PROXY_BYPASS, ";"-separated
  std::wstring server;  // PER_CONN_PROXY_SERVER: "http=h:p;https=h:p" or "h:p"
};

// Reads the options of the default (LAN) connection; true when they could be read.
bool QueryInternetProxyOptions(InternetProxyOptions& out);

}  // namespace win
