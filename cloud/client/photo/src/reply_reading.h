// What every JSON reply handler of the manager does first, and the check of a name from a
// reply before it names a local file.
#pragma once
#include <json/value.h>

#include "commands/cloud_cmd_json.h"
#include "mfc/cstring.h"
#include "photo/local_names.h"

namespace skydesk {

// Parses the command's reply. False, with the error number and message for the record,
// when the reply failed: a network error (the library's code, or 50001 when the status
// alone was wrong), a body that is no JSON or is empty (60001), or a non-zero "errno".
bool ReadJsonReply(CCloudCmdJson& command, Json::Value& root, int& errNo, CString& errmsg);

// The "data" member of a reply (null when missing) and its "list" array's elements.
const Json::Value& ReplyData(const Json::Value& root);
const Json::Value& ReplyList(const Json::Value& root);

// The nids joined by `separator`, with one more at the end when `trailing`.
CString JoinNids(const std::vector<CString>& nids, bool trailing);

}  // namespace skydesk
