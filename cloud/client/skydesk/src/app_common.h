// What the application object's files share: the session window's timers, the texts of
// network failures, and small text and event helpers.
#pragma once

#include <cstdint>
#include <cwctype>
#include <string>

#include "win/folders.h"
#include "win/sync.h"

namespace desk::app_detail {

constexpr const wchar_t* kNetworkFailedText = L"网络连接失败，请检查您的网络之后再试。";
constexpr const wchar_t* kServerUnreachableText = L"无法连接服务器，请检查网络或联系网管";
// An engine error of this code asks for the account's activation, not a failed sign-in.
constexpr uint32_t kErrorNeedsActivation = 40;
// Timers of the session window: forwarded commands that wait for the signed-in engine.
constexpr UINT_PTR kInstanceCommandTimer = 3334;  // backup commands, every 10 s
constexpr UINT_PTR kShellHandOverTimer = 3336;    // the file manager's start, every second
constexpr UINT_PTR kLinkWatchTimer = 3337;        // the web pages' opener, 4 times a second
constexpr ULONGLONG kLinkWatchMs = 15000;         // an opener still running then has handed the page on

inline std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

inline std::wstring Trim(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

inline bool IsSignaled(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

inline std::wstring DefaultDataFolder() { return win::SpecialFolder(CSIDL_APPDATA) + L"/VexaCloudUI"; }

}  // namespace desk::app_detail
