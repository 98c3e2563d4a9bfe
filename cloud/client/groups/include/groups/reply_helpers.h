// Reply helpers the group manager shares with the safe-box manager, whose commands and
// listings have the same shape.
#pragma once
#include <string>

#include "commands/cloud_cmd.h"

namespace skydesk {

// The code of a command whose reply did not parse: 50000001 (GROUP_ERR_NETWORK,
// SAFEBOX_ERR_NETWORK) for network and server failures, else the command's own code (the
// service's errno, 60000, 60001).
int FailureCode(const CloudCmd& command);
// An attribute as wide text ("" when missing).
std::wstring ReadAttr(const XmlNode* element, const char* name);
// "/a/b": rooted, and every part a plain name (not empty, "." or "..", no '\\').
bool SafeRemotePath(const std::wstring& path);
// Lower-cases A-Z and the rest as the cache keys do.
std::wstring CacheKey(const std::wstring& path);

}  // namespace skydesk
