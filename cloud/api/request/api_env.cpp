/*
 * Keeps the login values, the host configuration and the API name behind one mutex, and holds the
 * helpers that cut hosts out of URLs and turn HTTP dates into Unix seconds. Getters hand out
 * copies made under the lock, so a caller can go on using its snapshot while another thread sets
 * new values. Two getter calls in a row may see different states. The helpers answer unusable
 * input with an empty text or 0.
 */
#include "request/api_env.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "request/reply_records.h"

namespace skyapi {

ApiEnvironment::ApiEnvironment() = default;
ApiEnvironment::~ApiEnvironment() = default;

LoginValues ApiEnvironment::Login() const {
  std::lock_guard<std::mutex> hold(lock_);
  return login_;
}

// transKey and transIv come back empty, so the result must not go back into SetLogin, which
// replaces all four values.
LoginValues ApiEnvironment::LoginIdentity() const {
  std::lock_guard<std::mutex> hold(lock_);
  return LoginValues{login_.qid, login_.token, {}, {}};
}

void ApiEnvironment::SetLogin(const LoginValues& values) {
  std::lock_guard<std::mutex> hold(lock_);
  login_ = values;
}

// Leaves transKey and transIv as they were.
void ApiEnvironment::ClearLogin() {
  std::lock_guard<std::mutex> hold(lock_);
  login_.qid.clear();
  login_.token.clear();
}

// Null until a configuration is set. A reader's pointer keeps its configuration alive after
// SetHostConfig has put another in place.
std::shared_ptr<const ConfigReply> ApiEnvironment::HostConfig() const {
  std::lock_guard<std::mutex> hold(lock_);
  return hostConfig_;
}

void ApiEnvironment::SetHostConfig(std::shared_ptr<const ConfigReply> config) {
  std::lock_guard<std::mutex> hold(lock_);
  hostConfig_ = std::move(config);
}

std::wstring ApiEnvironment::ApiName() const {
  std::lock_guard<std::mutex> hold(lock_);
  return apiName_;
}

void ApiEnvironment::SetApiName(const std::wstring& name) {
  std::lock_guard<std::mutex> hold(lock_);
  apiName_ = name;
}

// The port is cut off only when the text has a "://": without one, "host:8080/x" gives
// "host:8080". A colon after the slash belongs to the path and is ignored.
std::wstring GetUrlHost(const std::wstring& url) {
  size_t start = 0;
  const size_t scheme = url.find(L"://");
  if (scheme != std::wstring::npos) start = scheme + 3;
  const size_t slash = url.find(L'/', start);
  if (slash == std::wstring::npos) return std::wstring();
  size_t end = slash;
  if (scheme != std::wstring::npos) {
    const size_t colon = url.find(L':', start);
    if (colon != std::wstring::npos && colon < slash) end = colon;
  }
  return url.substr(start, end - start);
}

std::wstring GetUrlHostPort(const std::wstring& url) {
  size_t start = 0;
  const size_t scheme = url.find(L"://");
  if (scheme != std::wstring::npos) start = scheme + 3;
  const size_t slash = url.find(L'/', start);
  if (slash == std::wstring::npos) return std::wstring();
  return url.substr(start, slash - start);
}

namespace {

// Counts from 0, case-sensitive; -1 when the name is no month.
int MonthIndex(const char* name) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(name, kMonths[i], 3) == 0) return i;
  return -1;
}

// Days from 1 January 1970 in the Gregorian calendar. The year is taken to start in March, so a
// leap day falls at its end and January and February belong to the year before. For 1 March 1970
// the era is 4, yoe 370, doy 0 and doe 135139, which gives 584388 + 135139 - 719468 = 59.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

uint32_t HttpDateToUnixTime(const char* text) {
  if (text == nullptr || std::strlen(text) < 8) return 0;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char month[4] = {};
  char zone[8] = {};
  const char* comma = std::strchr(text, ',');
  bool ok = false;
  if (comma) {
    // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
    if (std::sscanf(comma + 1, " %2d %3s %4d %2d:%2d:%2d %7s", &day, month, &year, &hour, &minute, &second, zone) ==
        7)
      ok = true;
    else if (std::sscanf(comma + 1, " %2d-%3s-%2d %2d:%2d:%2d %7s", &day, month, &year, &hour, &minute, &second,
                         zone) == 7) {
      // "%3s" stops at the dash only when the month has three letters, as it always has
      year += year < 70 ? 2000 : 1900;
      // By now 94 has become 1994 and 69 has become 2069, so the year check below serves every
      // form.
      ok = true;
    }
    // No zone offset is ever applied, so a time in another zone has to be refused.
    if (ok && std::strcmp(zone, "GMT") != 0 && std::strcmp(zone, "UTC") != 0) ok = false;
  } else {
    // "Sun Nov  6 08:49:37 1994"
    char weekday[4] = {};
    ok = std::sscanf(text, "%3s %3s %2d %2d:%2d:%2d %4d", weekday, month, &day, &hour, &minute, &second, &year) == 7;
  }
  const int m = ok ? MonthIndex(month) : -1;
  // Second 60, a leap second, is let through and counts as the start of the next minute. The year
  // limit keeps the result within 32 bits, which run out early in 2106.
  if (m < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970 || year > 2105) return 0;
  // The day count is 64 bits wide, so the product cannot overflow. 6 November 1994 08:49:37 is day
  // 9075 plus 31777 seconds, or 784111777.
  const int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(m + 1), static_cast<unsigned>(day)) * 86400 +
                          hour * 3600 + minute * 60 + second;
  if (seconds < 0 || seconds > 0xFFFFFFFFll) return 0;
  return static_cast<uint32_t>(seconds);
}

}  // namespace skyapi
