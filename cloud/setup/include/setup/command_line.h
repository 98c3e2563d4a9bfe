// Install's command line and its statistics ping.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace setup {

struct InstallOptions {
  bool bakName = false;        // "/bakname=" given (its value is not read)
  bool silent = false;         // "/S" or "/s"
  std::wstring targetFolder;   // "/D=" (silent runs only)
  bool runAfterSilent = true;  // "/silentrun=0" clears it
  std::wstring partnerId;      // "/pid=", "home" when absent
};

// Reads the switches from the arguments after the program name. A switch is a whole
// argument: "/S" (or "/s") only when an argument is exactly that, "/D=", "/silentrun=",
// "/pid=" and "/bakname=" only at the start of an argument (compared without regard to
// case for "/D="), so a path such as "/srv/x" never makes a run silent.
// localSeconds is the local clock as seconds since 1970 read as UTC (the partner-id
// campaign split); random is the number drawn for it.
InstallOptions ParseInstallCommandLine(const std::vector<std::wstring>& arguments, std::int64_t localSeconds,
                                       unsigned random);

// Outcome codes of a run, reported by the ping.
enum InstallOutcome : int {
  kOutcomeCancel = 0,
  kOutcomeInstall = 1,
  kOutcomeInstallNoOpen = 2,
  kOutcomeCustomInstall = 3,
  kOutcomeCustomInstallNoOpen = 4,
  kOutcomeReinstall = 5,
  kOutcomeFailed = 6,
};

struct PingFields {
  int outcome = kOutcomeCancel;
  std::wstring version, partnerId, machineId;
  bool silent = false;
  std::uint32_t tick = 0;
};
// base + "/pellor/inst.html?types=...": every field is percent-encoded (UTF-8), so a
// partner id cannot add parameters or change the path. Empty for an unknown outcome.
std::wstring BuildPingUrl(const std::wstring& base, const PingFields& fields);
// One GET of the URL; the answer and any failure are ignored.
void SendPing(const std::wstring& url);

}  // namespace setup
