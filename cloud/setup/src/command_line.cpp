/*
 * Turns Install's arguments into an InstallOptions, builds the address that reports an outcome,
 * and requests it. The parser gets the time and a random number from its caller, so equal input
 * gives an equal result. BuildPingUrl answers an unknown outcome with an empty string, which
 * SendPing ignores, so one can feed the other unchecked.
 */
#include "setup/command_line.h"

#include <cwctype>

#include "win/text.h"
#include "win/wininet.h"

namespace setup {
namespace {

// With a start of 0, rfind can match at index 0 alone, which makes it a prefix test.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

std::wstring Trim(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Strips every quote at either end, paired or not.
std::wstring Unquote(std::wstring text) {
  while (!text.empty() && text.front() == L'"') text.erase(0, 1);
  while (!text.empty() && text.back() == L'"') text.pop_back();
  return text;
}

// Seconds since 1970 of a calendar day at midnight (UTC arithmetic).
std::int64_t DaySeconds(int year, int month, int day) {
  // Days from civil (Howard Hinnant's algorithm).
  year -= month <= 2;
  // Years start in March here, so the leap day falls at the end of a year. An era is 400 years, or
  // 146097 days.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  // The day within the March-based year: 28 November gives (153 * 8 + 2) / 5 + 27 = 272. For 2013
  // the whole sum comes to 16037 days after 1 January 1970.
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (static_cast<std::int64_t>(era) * 146097 + doe - 719468) * 86400;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  std::wstring x = a, y = b;
  for (auto& c : x) c = static_cast<wchar_t>(std::towlower(c));
  for (auto& c : y) c = static_cast<wchar_t>(std::towlower(c));
  return x == y;
}

std::wstring PercentEncode(const std::wstring& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring out;
  // The unsigned type keeps bytes above 127 positive, so both hex indexes stay within 0 to 15. A
  // letter of two UTF-8 bytes becomes two escapes, such as %C3%A9.
  for (unsigned char c : win::WideToUtf8(text)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<wchar_t>(c);
    } else {
      out += L'%';
      out += static_cast<wchar_t>(kHex[c >> 4]);
      out += static_cast<wchar_t>(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

// The first /D and the first /pid win; later ones are ignored.
InstallOptions ParseInstallCommandLine(const std::vector<std::wstring>& arguments, std::int64_t localSeconds,
                                       unsigned random) {
  InstallOptions o;
  bool pidGiven = false;
  bool targetGiven = false;
  for (const std::wstring& raw : arguments) {
    const std::wstring arg = Trim(raw);
    if (arg == L"/S" || arg == L"/s") o.silent = true;
    if (StartsWith(arg, L"/bakname=")) o.bakName = true;
    if (!targetGiven && (StartsWith(arg, L"/D=") || StartsWith(arg, L"/d="))) {
      targetGiven = true;
      o.targetFolder = Unquote(Trim(arg.substr(3)));
    }
    if (StartsWith(arg, L"/silentrun=") && Trim(arg.substr(11)) == L"0") o.runAfterSilent = false;
    if (!pidGiven && StartsWith(arg, L"/pid=")) {
      // Set even for an empty value, so "/pid=" gives an empty id and not the default.
      pidGiven = true;
      o.partnerId = Unquote(arg.substr(5)).substr(0, 258);
    }
  }
  // Applied after the loop because /S may follow the switches it governs: without it, /D and
  // /silentrun have no effect.
  if (!o.silent) {
    o.targetFolder.clear();
    o.runAfterSilent = true;
  }
  if (!pidGiven) o.partnerId = L"home";
  // Both bounds are exclusive, and the lowest bit of the random number picks the variant.
  if (EqualsNoCase(o.partnerId, L"quorin") && localSeconds > DaySeconds(2013, 11, 28) &&
      localSeconds < DaySeconds(2013, 12, 27))
    o.partnerId = (random & 1) ? L"quorinBlue" : L"quorinGreen";
  return o;
}

std::wstring BuildPingUrl(const std::wstring& base, const PingFields& f) {
  static const wchar_t* const kTypes[] = {L"cancel",      L"install",     L"install2",   L"diyinstall1",
                                          L"diyinstall2", L"reinstall",   L"installfail"};
  // The range must match the seven names in kTypes, which the outcome indexes.
  if (f.outcome < 0 || f.outcome > 6) return L"";
  std::wstring url = base;
  while (!url.empty() && url.back() == L'/') url.pop_back();
  url += L"/pellor/inst.html?types=" + std::wstring(kTypes[f.outcome]) + L"&content=UI&devtype=UI&ver=" +
         PercentEncode(f.version) + L"&pid=" + PercentEncode(f.partnerId) + L"&mid=" + PercentEncode(f.machineId) +
         L"&silent=" + (f.silent ? L"1" : L"0") + L"&zt=" + std::to_wstring(static_cast<int>(f.tick));
  return url;
}

void SendPing(const std::wstring& url) {
  if (url.empty()) return;
  HINTERNET session = InternetOpenW(L"Install", 0, nullptr, nullptr, 0);
  if (session == nullptr) return;
  // The end of the program waits for the ping: it may not wait long.
  DWORD connectMs = 5000, receiveMs = 10000;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
  InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
  if (HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, 0)) {
    char buffer[512];
    DWORD got = 0;
    // The answer is read and thrown away until a read fails or returns no bytes.
    while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) {
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
}

}  // namespace setup
