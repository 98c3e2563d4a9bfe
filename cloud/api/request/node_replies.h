// Reply records of the cloud tree listings: the page-wise full listing, the base position
// and the global and incremental node lists, each holding its nodes keyed by node id.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "request/cloud_node.h"
#include "request/reply_records.h"
#include "request/reply_xml.h"

namespace skyapi {

class CmdContext;

using NodeMap = std::map<std::wstring, CloudNode>;

struct AllNodesReply : ReplyRecord {
  int32_t ver = 0;
  std::wstring position;
  NodeMap nodes;
  std::string spare;
};

struct BgspReply : ReplyRecord {
  int32_t ver = 0;
  int32_t total = 0;
  std::wstring bgsp;
};

struct GlobalNodesReply : ReplyRecord {
  int32_t ver = 0;
  int32_t retnum = 0;
  int32_t total = 0;
  std::wstring gsp;
  std::wstring spnid;
  int32_t spare = 0;
  NodeMap nodes;
};

struct IncrGlobalReply : GlobalNodesReply {
  int32_t spare2 = 0;
};

// Normalised names: "/" becomes "\", then the last component (folders and listing
// entries without trailing separators, listing entries trimmed of blanks).
std::wstring NodeNameFromDir(std::wstring text);
std::wstring NodeNameFromFile(std::wstring text);
std::wstring NodeNameFromList(std::wstring text);

// Reads the tree reply of a successful command into its record; false for other commands.
bool ParseNodeReply(const XmlNode* response, CmdContext& context);

}  // namespace skyapi
