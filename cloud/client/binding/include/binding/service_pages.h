// What the browser is handed for a page of the cloud service.
//
// The engine's address of a service page (the sign-in jump) carries the user's login token
// among its pairs. Handed to the browser as it is, the token would stand on the browser's
// command line, where every local user can read it, and in the browser's history. Such an
// address becomes a page of our own instead: a form that posts the pairs to the service as
// soon as the browser shows it, written to a file only the user can read (0600, in a 0700
// folder below the runtime folder). The browser is handed the file's path.
#pragma once

#include <string>

namespace desk {

// Whether the address carries the sign-in (a "token" pair in its query).
bool CarriesSignIn(const std::wstring& address);

// What to hand the browser for the address: the address itself when it carries no sign-in,
// else the path of the posting page written for it; empty when that page could not be
// written (the address must not be handed on then). Pages older than a few minutes, which
// the browser has long read, are removed on each call.
std::wstring BrowserTargetFor(const std::wstring& address);

// The folder of the posting pages.
std::wstring ServicePageFolder();

// What the user is told when BrowserTargetFor has no page to hand on (its folder cannot be
// made or written): the real cause, not a missing browser. Every window that opens service
// pages shows this text.
inline constexpr wchar_t kPageNotPreparedText[] =
    L"这个网页现在打不开：没能为浏览器准备好要打开的网页（本机的运行文件夹无法写入）。请稍后再试。";

}  // namespace desk
