// Helpers the group manager's source files share.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "commands/cloud_cmd.h"
#include "groups/reply_helpers.h"
#include "win/types.h"

namespace skydesk {

// "[CloudCmd] " and the text in skyapi's log.
void LogLine(const std::wstring& text);
// '/', '\', '<' and '>' in their full-width forms.
std::wstring FullWidthName(std::wstring name);
// "YYYY-MM-DD hh:mm:ss" as wall-clock FILETIME / as local time in seconds since 1970; zero
// for a text that is not a date and time.
FILETIME ParseServerTime(const std::string& text);
int64_t ParseServerTimeT(const std::string& text);
int64_t DaysFromCivil(int y, int m, int d);
uint64_t FileTimeValue(const FILETIME& t);
// The group API host of a cluster: the cid appended to the host's first label (0, or an IP
// address with or without a port: the host as it is).
std::wstring ClusterHost(std::wstring host, int cid);
// Destroys the manager's logo timer window.
void DestroyGroupTimerWindow(HWND window);

}  // namespace skydesk
