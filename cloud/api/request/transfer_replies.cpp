#include "request/transfer_replies.h"

#include <memory>

#include "engine/sync_log.h"
#include "request/address_registry.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/node_replies.h"
#include "win/text.h"

namespace skyapi {

namespace {

constexpr uint32_t kBlockBytes = 524288;

// The transfer host group of an address or download information reply, registered for
// the command's family.
void ReadTransferHosts(const XmlNode* element, HostGroup& group, int command, AddressRegistry& registry) {
  group.http = GetAttrStrW(element, "http", L"");
  SplitAddressTriple(GetAttrStrW(element, "addr_1", L""), group.addr1);
  if (group.addr1[0].empty()) {
    group.addr1[0] = group.http;
    group.addr1[2] += L"d";
  }
  SplitAddressTriple(GetAttrStrW(element, "addr_2", L""), group.addr2);
  group.backup = GetAttrStrW(element, "backup", L"");
  registry.AddBackupAddresses(group.backup, command);
  registry.AddTypedAddresses(group.addr1[0], group.addr1[1], group.addr1[2], command);
  registry.AddTypedAddresses(group.addr2[0], group.addr2[1], group.addr2[2], command);
}

std::unique_ptr<AddrReply> ParseAddr(const XmlNode* response, int command, AddressRegistry& registry) {
  auto reply = std::make_unique<AddrReply>();
  reply->tk = GetAttrStrW(response, "tk", L"");
  reply->ver = GetAttrInt(response, "ver", 0);
  reply->autoCommit = GetAttrInt(response, "autoCommit", 0);
  reply->compress = GetAttrInt(response, "compress", 0);
  const std::string t = GetAttrStrA(response, "t", "");
  if (!t.empty()) {
    std::string decoded;
    if (DecodeBase64(t, decoded, 127)) reply->t = static_cast<int32_t>(std::strtol(decoded.c_str(), nullptr, 10));
  }
  reply->hosts.url1 = GetAttrStrW(response, "url_1", L"");
  reply->hosts.url2 = GetAttrStrW(response, "url_2", L"");
  if (command == kCmdSafeBoxUploadAddr) reply->hosts.url1 = GetAttrStrW(response, "up", L"");
  ReadTransferHosts(response, reply->hosts, command, registry);
  return reply;
}

std::unique_ptr<CompareReply> ParseCompare(const XmlNode* response) {
  auto reply = std::make_unique<CompareReply>();
  const int32_t total = GetAttrInt(response, "btotal", 0);
  reply->tid = GetAttrStrW(response, "tid", L"");
  reply->sess_key = GetAttrStrW(response, "sess_key", L"");
  if (total == 0) return reply;
  int32_t count = 0;
  for (const XmlNode* b = FirstChild(response, "block_info"); b; b = b->next_sibling("block_info")) ++count;
  if (count != total) {
    engine::WriteSyncLog(0, L"[XMLParse], NET_TASK_TYPE_SyncRequestCompare btotal error\r\n");
    return reply;
  }
  reply->blocks.resize(static_cast<size_t>(total));
  size_t i = 0;
  for (const XmlNode* b = FirstChild(response, "block_info"); b; b = b->next_sibling("block_info"), ++i) {
    BlockInfo& block = reply->blocks[i];
    block.found = GetAttrInt(b, "found", 0) == 1 ? 1 : 0;
    block.index = GetAttrInt(b, "bidx", 0);
    block.bhash = GetAttrStrW(b, "bhash", L"");
  }
  return reply;
}

std::unique_ptr<MetaInfoReply> ParseMeta(const XmlNode* response) {
  auto reply = std::make_unique<MetaInfoReply>();
  const int32_t total = GetAttrInt(response, "btotal", 0);
  reply->fsize = GetAttrInt64(response, "fsize", 0);
  if (total == 0) return reply;
  int32_t count = 0;
  for (const XmlNode* b = FirstChild(response, "block_info"); b; b = b->next_sibling("block_info")) ++count;
  if (count != total) {
    engine::WriteSyncLog(0, L"[XMLParse], CMD::DownloadInfo btotal error\r\n");
    return reply;
  }
  reply->blocks.resize(static_cast<size_t>(total));
  size_t i = 0;
  for (const XmlNode* b = FirstChild(response, "block_info"); b; b = b->next_sibling("block_info"), ++i) {
    BlockInfo& block = reply->blocks[i];
    block.found = 1;
    block.bsize = GetAttrInt(b, "bsize", 0);
    block.boffset = static_cast<uint64_t>(GetAttrInt64(b, "boffset", 0));
    block.index = static_cast<int32_t>(static_cast<uint32_t>(block.boffset / kBlockBytes) + 1);
    block.bhash = GetAttrStrW(b, "bhash", L"");
    block.checkHash = block.bhash;
    block.dt = GetAttrStrW(b, "dt", L"");
  }
  return reply;
}

std::unique_ptr<DownloadInfoReply> ParseDownloadInfo(const XmlNode* response, int command,
                                                     AddressRegistry& registry) {
  auto reply = std::make_unique<DownloadInfoReply>();
  const XmlNode* file = FirstChild(response, "file_info");
  if (!file) return reply;
  CloudNode& node = reply->node;
  node.hash = GetAttrStrW(file, "fhash", L"");
  node.size = static_cast<uint64_t>(GetAttrInt64(file, "fsize", 0));
  node.ctime = static_cast<uint32_t>(GetAttrInt(file, "ctime", 0));
  node.mtime = static_cast<uint32_t>(GetAttrInt(file, "mtime", 0));
  node.ver = static_cast<uint32_t>(GetAttrInt(file, "ver", 0));
  std::wstring path = GetAttrStrW(file, "fpath", L"");
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  node.serverPath = path;
  const size_t slash = path.rfind(L'\\');
  node.name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  reply->hosts.url1 = GetAttrStrW(file, "url_1", L"");
  reply->hosts.url2 = GetAttrStrW(file, "url_2", L"");
  reply->nid = GetAttrStrW(file, "nid", L"");
  reply->dt = GetAttrStrW(file, "dt", L"");
  reply->compress = GetAttrInt(file, "compress", 0);
  ReadTransferHosts(file, reply->hosts, command, registry);
  return reply;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::string& out, size_t limit) {
  out.clear();
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      if (out.size() >= limit) return false;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return true;
}

bool ParseTransferReply(const XmlNode* response, CmdContext& context, AddressRegistry& registry) {
  switch (context.command) {
    case kCmdCreateDir:
    case kCmdAddFile:
    case kCmdGroupAddFile:
    case kCmdSafeBoxAddFile: {
      auto reply = std::make_unique<NodeVersionReply>();
      reply->ver = GetAttrInt(response, "ver", 0);
      context.reply = std::move(reply);
      return true;
    }
    case kCmdUploadCommit:
    case kCmdUploadFile: {
      auto reply = std::make_unique<CommitReply>();
      reply->ver = GetAttrInt(response, "ver", 0);
      reply->autoCommit = GetAttrInt(response, "autoCommit", 0);
      reply->tk = GetAttrStrW(response, "tk", L"");
      reply->etk = GetAttrStrW(response, "etk", L"");
      context.reply = std::move(reply);
      return true;
    }
    case kCmdUploadRequest:
      context.reply = ParseCompare(response);
      return true;
    case kCmdMetaInfo:
      context.reply = ParseMeta(response);
      return true;
    case kCmdUploadAddr:
    case kCmdGroupUploadAddr:
    case kCmdSafeBoxUploadAddr:
      context.reply = ParseAddr(response, context.command, registry);
      return true;
    case kCmdDownloadInfo:
    case kCmdGroupDownloadInfo:
    case kCmdSafeBoxDownloadInfo:
      context.reply = ParseDownloadInfo(response, context.command, registry);
      return true;
    default:
      return false;
  }
}

bool ParseExtendedReply(CmdMgr& mgr, CmdContext& context) {
  if (context.reply) return true;
  if (context.errorType != kErrOk || context.command == kCmdDownloadBlock) return false;
  const HttpTaskResult& r = context.result;
  if (!r.body || r.bodyLength == 0) return false;
  XmlNode* response = CmdMgr::ParsedResponse(context);
  XmlReplyDocument document;
  if (!response) {
    if (!document.Parse(r.body, r.bodyLength)) return false;
    response = document.Response();
  }
  if (!response) return false;
  if (ParseTransferReply(response, context, mgr.Registry())) return true;
  return ParseNodeReply(response, context);
}

}  // namespace skyapi
