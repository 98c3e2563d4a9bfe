// Reply records of the commands that carry files: upload address and instant upload, block
// comparison, commit, node version, download information and the block list of a download.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "request/address_registry.h"
#include "request/api_env.h"
#include "request/cloud_node.h"
#include "request/reply_records.h"
#include "request/reply_xml.h"

namespace skyapi {

class CmdMgr;
class CmdContext;

// One 512 KiB block of a file.
struct BlockInfo {
  int32_t index = 0;          // 1-based block number
  std::wstring bhash;         // block hash as the service reports it (lower-case hex SHA-1)
  int32_t bsize = 0;
  uint64_t boffset = 0;
  std::wstring checkHash;     // the hash the block is verified against
  std::wstring spareText;
  int32_t found = 0;          // done flag of the transfer tasks
  std::wstring dt;            // download ticket of the block
  int64_t transferred = 0;    // bytes of the block moved so far
};

struct NodeVersionReply : ReplyRecord {
  int32_t ver = 0;
};

struct CommitReply : ReplyRecord {
  int32_t ver = 0;
  std::wstring tk;
  std::wstring etk;
  int32_t autoCommit = 0;
};

struct CompareReply : ReplyRecord {
  std::wstring tid;
  std::wstring sess_key;
  std::vector<BlockInfo> blocks;
};

struct AddrReply : ReplyRecord {
  std::wstring tk;
  HostGroup hosts;
  int32_t compress = 0;
  int32_t ver = 0;
  int32_t autoCommit = 0;
  int32_t t = 0;  // temporary upload speed limit
};

struct DownloadInfoReply : ReplyRecord {
  CloudNode node;
  HostGroup hosts;
  std::wstring dt;
  std::wstring nid;
  int32_t compress = 0;
  std::vector<BlockInfo> extra;
};

struct MetaInfoReply : ReplyRecord {
  int64_t fsize = 0;
  std::vector<BlockInfo> blocks;
};

// Decodes standard Base64 (characters outside the alphabet skipped) into at most `limit`
// bytes; false when the decoded bytes would not fit.
bool DecodeBase64(const std::string& text, std::string& out, size_t limit);

// Reads the transfer reply of a successful command into its record; false for a command
// that is not a transfer command.
bool ParseTransferReply(const XmlNode* response, CmdContext& context, AddressRegistry& registry);

// The replies of the transfer, file-operation and tree commands are read here; the request
// engine's own parser keeps only the envelope of them. Parses the body of a successful
// context whose record is still missing. True when a record is attached afterwards.
bool ParseExtendedReply(CmdMgr& mgr, CmdContext& context);

}  // namespace skyapi
