// Reply records of the side commands: share links (create, password, send, name list,
// share list), video play addresses, and the device list, sign-in, level and task replies
// (their records are in service_records.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "request/reply_records.h"
#include "request/reply_xml.h"

namespace skyapi {

class CmdContext;

struct ShareCreateReply : ReplyRecord {
  std::wstring name, url, shorturl, password, preview;
};
struct SharePasswordReply : ReplyRecord {
  std::wstring password;
};
struct SendLinkReply : ReplyRecord {
  int32_t retstatus = 0;
  std::wstring retmsg;
};
struct ShareNameListReply : ReplyRecord {
  std::vector<std::wstring> names;
};
struct ShareLinkEntry {
  std::wstring path;  // fpath \ name, backslashes only
  int64_t sid = 0, nid = 0, update_time = 0;
  int32_t total_hits = 0, is_use_password = 0;
  std::wstring password, fhash;
  int64_t node_count = 0, file_size = 0;
  int32_t status = 0;
  std::wstring url, thumb;
};
struct ShareListReply : ReplyRecord {
  std::vector<ShareLinkEntry> entries;
};
// Video.getPlayUrlByPath.
struct PlayUrlReply : ReplyRecord {
  std::wstring origin, normal;
};
// GroupSync.getVideoDownLoadUrl.
struct VideoUrlReply : ReplyRecord {
  std::wstring url, play_url;
};

// Attaches the record of a side command (after the envelope was read and found good);
// false for other commands.
bool ParseServiceReply(const XmlNode* response, CmdContext& context);

}  // namespace skyapi
