// WinINet's plain GET over libcurl.
#include "win/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "win/error.h"
#include "win/text.h"

namespace {

// Performs HTTP and HTTPS downloads behind the WinINet calls, with one heap object serving as
// either session or request. A session holds the timeouts, which are read when a URL is opened, so
// they must be set before that. Opening blocks until the whole response is in memory; status
// queries and reads then work on that stored copy without touching the network. The caller owns
// each handle and frees it through InternetCloseHandle.
struct InetHandle {
  enum Kind { kSession, kRequest };
  explicit InetHandle(Kind k) : kind(k) {}
  Kind kind;
  DWORD connectTimeoutMs = 0;
  DWORD receiveTimeoutMs = 0;
  long status = 0;
  std::string body;
  size_t readAt = 0;
};

// curl treats a return value other than the number of bytes offered as a write error and aborts
// the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Every request needs a session handle, so setting up curl here puts it ahead of any transfer.
HINTERNET InternetOpenW(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD) {
  EnsureCurl();
  return new InetHandle(InetHandle::kSession);
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  auto* h = static_cast<InetHandle*>(handle);
  if (!h || !buffer || length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD value = 0;
  // The caller's buffer is untyped and may be unaligned, hence the copy instead of a cast.
  std::memcpy(&value, buffer, sizeof value);
  if (option == INTERNET_OPTION_CONNECT_TIMEOUT) h->connectTimeoutMs = value;
  else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) h->receiveTimeoutMs = value;
  else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  auto* s = static_cast<InetHandle*>(session);
  if (!s || s->kind != InetHandle::kSession || !url) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string address = win::WideToUtf8(url);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto request = std::make_unique<InetHandle>(InetHandle::kRequest);
  CURL* curl = curl_easy_init();
  if (!curl) {
    SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
    return nullptr;
  }
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  // Keeps curl from using signals for timeouts, which would be unsafe in a multi-threaded program.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request->body);
  if (s->connectTimeoutMs) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s->connectTimeoutMs));
  if (s->receiveTimeoutMs) {
    // Receiving stalls below 1 byte/s for that long end the request.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts whole seconds here and 0 would switch the check off: 2500 ms becomes 2, and 500
    // ms is raised from 0 to 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(s->receiveTimeoutMs / 1000)));
  }
  const CURLcode result = curl_easy_perform(curl);
  // Must run before the cleanup, which frees the handle being asked.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request->status);
  curl_easy_cleanup(curl);
  // An HTTP error such as 404 is still CURLE_OK, so the caller gets a handle and finds the code
  // through HttpQueryInfoW.
  if (result != CURLE_OK) {
    SetLastError(result == CURLE_OPERATION_TIMEDOUT ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT);
    return nullptr;
  }
  return request.release();
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD level, LPVOID buffer, LPDWORD length, LPDWORD) {
  auto* r = static_cast<InetHandle*>(request);
  if (!r || r->kind != InetHandle::kRequest || !buffer || !length || *length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (level != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER)) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  const DWORD status = static_cast<DWORD>(r->status);
  std::memcpy(buffer, &status, sizeof status);
  *length = sizeof status;
  return TRUE;
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read) {
  auto* r = static_cast<InetHandle*>(request);
  if (!r || r->kind != InetHandle::kRequest || !read || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // readAt never passes the body's size, so the subtraction cannot wrap. A 10-byte body read 4 at
  // a time gives 4, 4, 2 and then 0, with TRUE each time; zero bytes mark the end.
  const size_t n = std::min<size_t>(toRead, r->body.size() - r->readAt);
  if (n) std::memcpy(buffer, r->body.data() + r->readAt, n);
  r->readAt += n;
  *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<InetHandle*>(handle);
  return TRUE;
}
