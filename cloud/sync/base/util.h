// skysync's stateless helpers: time stamps, size texts, path shapes (local paths may use
// "/" or "\"; server paths use "\"), the ignore rules, the conflict backup name and the
// Q/T cookie values of a stored login text. Safe on any thread.
#pragma once
#include <cstdint>
#include <list>
#include <string>

namespace skysync {

// Seconds and 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDeltaSeconds = 11644473600LL;
constexpr uint64_t kEpochDeltaTicks = 116444736000000000ULL;

// Letters A to Z only, as the service and the journal compare names.
std::wstring LowerAscii(std::wstring text);

// White space removed at both ends.
std::wstring TrimSpace(const std::wstring& text);

uint64_t UnixTimeToFileTime(int32_t t);
int32_t FileTimeToUnixTime(uint64_t stamp);
std::wstring FormatSizeText(int64_t bytes);
// "YYYY-MM-DD hh:mm:ss:mmm" of a Windows time stamp, in the local time zone when `local`.
std::wstring FormatFileTime(uint64_t stamp, bool local);
std::wstring FormatUnixTime(int32_t t, bool local);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as Unix seconds; 0 when shorter than 8
// characters or not a date.
int32_t ParseHttpDate(const std::string& text);

std::wstring GetFileNamePart(const std::wstring& path);
std::wstring GetParentPath(const std::wstring& path);
// "/" for "\", "//" collapsed once left to right; folders end in "/".
std::wstring ToServerPath(const std::wstring& path, bool folder);
bool IsSubPath(std::wstring folder, std::wstring path);
// a + "\" + b with "/" turned into "\", doubled backslashes folded, joining backslashes removed.
std::wstring CombinePath(std::wstring a, std::wstring b);
std::wstring MakeConflictBackupName(const std::wstring& path);
// Appends the files below folder whose paths end in suffix (any letter case; every file
// for an empty suffix) in the order the folder lists them; folders whose names begin with
// "." are not entered. A folder that cannot be listed adds nothing.
void EnumFilesRecursive(const std::wstring& folder, std::list<std::wstring>& list, const std::wstring& suffix);

// Names that are never synchronised (office lock and temporary files, desktop.ini, ...).
bool IsIgnoredFile(const std::wstring& path);
// A path with a whole component naming a cache folder (".Vexacache", ".Vexasyslib" and the
// caches of other clients), in any letter case.
bool IsCacheFolderPath(const std::wstring& path);

// The Q and T cookie values of a login text "...Q=<q>;...T=<t>;...": false when either is
// missing or not closed by ";". Failures are logged without the text.
bool FindQTFromPwd(const std::string& text, std::string& q, std::string& t);

}  // namespace skysync
