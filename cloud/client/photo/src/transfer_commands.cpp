// The transfer commands: upload address, block list, blocks, commit, whole small files and
// the add into an album or the all-photos space; download address, block list and blocks.
// Requests are made on the worker for the task being run; each reply becomes the answer
// record its task takes (foundation/album_transfer_api.h) and goes to the task that waits
// for its number.
#include <json/json.h>

#include <algorithm>

#include "commands/protocol_log.h"
#include "foundation/album_answers.h"
#include "foundation/block_download.h"
#include "foundation/block_upload.h"
#include "foundation/json_value.h"
#include "photo/album_cmd_mgr.h"
#include "reply_reading.h"

namespace skydesk {

namespace {

constexpr int kHttpStatusServiceError = 514;

// Every backslash a slash, then every double slash a single one.
CString NormalizeCloudPath(const CString& path) {
  CString out = path;
  out.Replace(L'\\', L'/');
  out.Replace(L"//", L"/");
  return out;
}

CString Decimal(uint64_t value) {
  CString text;
  text.Format(L"%llu", static_cast<unsigned long long>(value));
  return text;
}

// "host,second,type": three texts when more than two non-empty pieces.
// The file's pairs of the requests that carry it to the upload host.
CSignRequest FilePairs(const CloudFileRecord& record, const CString& token) {
  CSignRequest pairs;
  pairs.AddParamW(L"fname", NormalizeCloudPath(record.path).GetString());
  pairs.AddParamW(L"fsize", Decimal(static_cast<uint64_t>(record.size)).GetString());
  pairs.AddParamW(L"fhash", record.fileHash.GetString());
  pairs.AddParamUInt(L"fctime", static_cast<uint32_t>(record.createTime));
  pairs.AddParamUInt(L"fmtime", static_cast<uint32_t>(record.modifyTime));
  pairs.AddParamUInt(L"fattr", record.attributes);
  pairs.AddParamW(L"tk", token.GetString());
  return pairs;
}

AlbumAddress SplitAddress(const CString& text) {
  std::vector<CString> pieces;
  int start = 0;
  while (start <= text.GetLength()) {
    int comma = text.Find(L',', start);
    if (comma < 0) comma = text.GetLength();
    if (comma > start) pieces.push_back(text.Mid(start, comma - start));
    start = comma + 1;
  }
  AlbumAddress address;
  if (pieces.size() > 2) address = AlbumAddress{pieces[0], pieces[1], pieces[2]};
  return address;
}

void ReadNode(const Json::Value& node, CloudFileRecord& record, const char* versionMember, int& version) {
  record.attributes = static_cast<DWORD>(JsonMemberInt(node, "attribute"));
  record.createTime = JsonMemberInt(node, "create_time");
  record.extTime = JsonMemberText(node, "ext_time");
  record.fileHash = JsonMemberText(node, "file_hash");
  record.path = JsonMemberUtf8Text(node, "fname");
  record.size = JsonToInt64(JsonMemberValue(node, "fsize"));
  record.modifyTime = JsonMemberInt(node, "modify_time");
  record.nodeId = JsonMemberText(node, "nid");
  record.allNodeId = JsonMemberText(node, "all_nid");
  record.albumId = JsonMemberText(node, "xid");
  version = JsonMemberInt(node, versionMember);
  record.version = version;
}

}  // namespace

// ---- the generic request ----

uint32_t CCloudCmdAlbumMgr::SendTransferCmd(TransferRequest& request) {
  auto command = std::make_unique<CCloudCmdJson>(this);
  const CString host = request.host.IsEmpty() ? settings_.apiHost : request.host;
  CSignRequest query;
  const CString xid = request.form.GetParam(L"xid");
  if (!xid.IsEmpty()) query.AddParamW(L"xid", xid.GetString());
  CString name, value;
  for (int i = 0; request.query.GetParamAt(i, name, value, false); ++i) query.AddParamW(name.GetString(), value.GetString());
  command->SendSigned(request.id, host, 0, request.cookies, request.hasBody ? CSignRequest() : query);
  if (command->GetUrl().IsEmpty()) return 0;
  CCloudCmdJson* started = command.get();
  const uint32_t sequence = Hand(std::move(command));
  if (request.hasBody) {
    started->SendFileData(request.body.data(), request.body.size());
  } else if (request.form.GetCount() > 0) {
    started->SendForm(request.form);
  } else {
    started->StartWithQuery();
  }
  return sequence;
}

CString CCloudCmdAlbumMgr::HostOf(const CString& hosts) {
  const int comma = hosts.Find(L',');
  return comma < 0 ? hosts : hosts.Left(comma);
}

// ---- upload ----

DWORD CCloudCmdAlbumMgr::RequestUploadAddress(const CloudFileRecord& record, const CString& albumId) {
  TransferRequest request{.id = albumId.IsEmpty() ? kCmdUploadAddressAll : kCmdUploadAddress};
  const CString size = Decimal(static_cast<uint64_t>(record.size));
  request.form.AddParamW(L"fname", record.path.GetString());
  request.form.AddParamW(L"fsize", size.GetString());
  request.form.AddParamW(L"fhash", record.fileHash.GetString());
  request.form.AddParamUInt(L"fctime", static_cast<uint32_t>(record.createTime));
  request.form.AddParamUInt(L"fmtime", static_cast<uint32_t>(record.modifyTime));
  request.form.AddParamUInt(L"fattr", record.attributes);
  request.form.AddParamW(L"xid", albumId.GetString());
  CSignRequest sum;
  sum.AddParamW(L"qid", settings_.accountId.GetString());
  sum.AddParamW(L"fhash", record.fileHash.GetString());
  sum.AddParamW(L"fname", record.path.GetString());
  sum.AddParamW(L"fsize", size.GetString());
  request.form.AddParamW(L"fsum", sum.Sign(L"").GetString());
  const bool backup = current_ && current_->message == kPictureBackupUploadMessage;
  if (backup && request.id == kCmdUploadAddressAll) {
    request.query.AddParam("pb", "1");
    if (!settings_.channelId.IsEmpty()) request.query.AddParamW(L"srp", settings_.channelId.GetString());
  }
  return SendTransferCmd(request);
}

std::string CCloudCmdAlbumMgr::BlockListBody(const std::vector<BlockInfo>& blocks) {
  Json::Value list(Json::arrayValue);
  for (const BlockInfo& block : blocks) {
    Json::Value entry;
    entry["bidx"] = static_cast<int>(block.index);
    entry["bsize"] = static_cast<int>(block.size);
    entry["boffset"] = static_cast<Json::UInt>(static_cast<uint64_t>(block.offset) & 0xffffffffu);
    entry["bhash"] = win::WideToUtf8(block.hash.view());
    list.append(entry);
  }
  Json::Value root;
  root["request"]["totalblock"] = static_cast<int>(blocks.size());
  root["request"]["block_info"] = list;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root) + "\n";
}

DWORD CCloudCmdAlbumMgr::RequestBlockCompare(const CloudFileRecord& record, const std::vector<BlockInfo>& blocks,
                                             const CString& token) {
  TransferRequest request{.id = kCmdBlockCompare, .host = hostByToken_[token]};
  request.cookies = FilePairs(record, token);
  request.body = BlockListBody(blocks);
  request.hasBody = true;
  const uint32_t sequence = SendTransferCmd(request);
  if (sequence != 0) tokenBySequence_[sequence] = token;
  return sequence;
}

DWORD CCloudCmdAlbumMgr::UploadBlock(const CString& tid, const CString&, const BlockInfo& block, const BYTE* data,
                                     std::uint32_t length, bool compressed) {
  TransferRequest request{.id = kCmdUploadBlock, .host = hostByTid_[tid]};
  request.cookies.AddParamW(L"tid", tid.GetString());
  request.cookies.AddParamW(L"bhash", block.hash.GetString());
  request.cookies.AddParamUInt(L"bidx", block.index);
  request.cookies.AddParamW(L"boffset", Decimal(static_cast<uint64_t>(block.offset)).GetString());
  request.cookies.AddParamUInt(L"bsize", block.size);
  if (compressed) {
    request.cookies.AddParam("compress", "1");
    request.cookies.AddParamUInt(L"compress_size", length);
  }
  request.body.assign(reinterpret_cast<const char*>(data), length);
  request.hasBody = true;
  return SendTransferCmd(request);
}

DWORD CCloudCmdAlbumMgr::CommitUpload(const CString& tid) {
  TransferRequest request{.id = kCmdCommit, .host = hostByTid_[tid]};
  request.cookies.AddParamW(L"tid", tid.GetString());
  return SendTransferCmd(request);
}

DWORD CCloudCmdAlbumMgr::UploadSmallFile(const CloudFileRecord& record, const CString& token, bool compressed,
                                         const BYTE* data, std::uint32_t length) {
  TransferRequest request{.id = kCmdUploadSmallFile, .host = hostByToken_[token]};
  request.cookies = FilePairs(record, token);
  if (compressed) {
    request.cookies.AddParam("compress", "1");
    request.cookies.AddParamUInt(L"compress_size", length);
  }
  request.body.assign(reinterpret_cast<const char*>(data), length);
  request.hasBody = true;
  return SendTransferCmd(request);
}

DWORD CCloudCmdAlbumMgr::AddUploadedFile(const CloudFileRecord& record, const CString& token,
                                         const CString& extraToken, const CString& albumId) {
  TransferRequest request{.id = albumId.IsEmpty() ? kCmdAddFileAll : kCmdAddFile};
  request.form.AddParamW(L"xid", albumId.GetString());
  request.form.AddParamW(L"tk", token.GetString());
  request.form.AddParamW(L"etk", extraToken.GetString());
  request.form.AddParamW(L"fname", NormalizeCloudPath(record.path).GetString());
  return SendTransferCmd(request);
}

// ---- download ----

DWORD CCloudCmdAlbumMgr::RequestDownloadInfo(const CString& albumId, const CString& nodeId) {
  TransferRequest request{.id = albumId.IsEmpty() ? kCmdDownloadInfoAll : kCmdDownloadInfo};
  request.form.AddParamW(L"nids", nodeId.GetString());
  request.form.AddParamW(L"xid", albumId.GetString());
  const uint32_t sequence = SendTransferCmd(request);
  if (sequence != 0) nodeBySequence_[sequence] = nodeId;
  return sequence;
}

DWORD CCloudCmdAlbumMgr::RequestBlockList(const CString& fileHash, const CString& nodeId, const CString& token,
                                          const CString& hosts) {
  TransferRequest request{.id = kCmdBlockList, .host = HostOf(hosts)};
  request.form.AddParamW(L"fhash", fileHash.GetString());
  request.form.AddParamW(L"nid", nodeId.GetString());
  request.form.AddParamW(L"dt", token.GetString());
  return SendTransferCmd(request);
}

DWORD CCloudCmdAlbumMgr::RequestBlock(const CString&, const CString& blockHash, const CString& blockToken,
                                      const CString& application, bool compressed, const CString& hosts) {
  TransferRequest request{.id = kCmdDownloadBlock, .host = HostOf(hosts)};
  request.cookies.AddParamW(L"bhash", blockHash.GetString());
  request.cookies.AddParamW(L"dt", blockToken.GetString());
  request.cookies.AddParamW(L"open_app_id", application.GetString());
  request.cookies.AddParam("encrypt", "2");
  if (compressed) request.cookies.AddParam("compress", "1");
  return SendTransferCmd(request);
}

// ---- replies ----

void CCloudCmdAlbumMgr::ParseTransferReply(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  ::CCloudCmdJson finished;
  finished.commandId = command.GetCmdId();
  finished.requestId = entry.sequence;
  const HttpTaskResult& info = command.Info();
  if (finished.commandId == kCmdDownloadBlock) {
    // The body is the block itself.
    if (info.httpStatus == 200 && info.transportError == 0) {
      auto answer = std::make_unique<BlockDataAnswer>();
      answer->body.assign(info.body ? info.body : "", info.body ? info.bodyLength : 0);
      finished.answer = std::move(answer);
    } else {
      finished.errorCategory = info.httpStatus == kHttpStatusServiceError || info.httpStatus > 0 ? kCategoryServer
                                                                                                  : kCategoryNetwork;
      finished.errorCode = info.transportError != 0 ? info.transportError : info.httpStatus;
      finished.errorText = L"网络错误";
    }
    RouteTransferReply(finished);
    return;
  }
  Json::Value root;
  int errNo = 0;
  CString errmsg;
  if (!ReadJsonReply(command, root, errNo, errmsg)) {
    finished.errorCategory = command.Errno() == 50001 ? kCategoryNetwork
                             : errNo == kErrReplyUnreadable ? kCategoryServerProtocol
                                                            : kCategoryLogic;
    finished.errorCode = errNo;
    finished.errorText = errmsg;
    RouteTransferReply(finished);
    return;
  }
  const Json::Value& data = ReplyData(root);
  switch (finished.commandId) {
    case kCmdUploadAddressAll:
    case kCmdUploadAddress: {
      auto answer = std::make_unique<UploadAddressAnswer>();
      answer->autoCommit = JsonMemberInt(data, "autoCommit");
      if (answer->autoCommit != 0) {
        ReadNode(JsonMemberValue(data, "node_info"), answer->node, "ver", answer->version);
      } else {
        answer->token = JsonMemberText(data, "tk");
        answer->http = JsonMemberText(data, "http");
        for (const char* name : {"addr_1", "addr_2"}) answer->addresses.push_back(SplitAddress(JsonMemberText(data, name)));
        answer->backup = JsonMemberText(data, "backup");
        hostByToken_[answer->token] = answer->http;
      }
      finished.answer = std::move(answer);
      break;
    }
    case kCmdBlockCompare: {
      auto answer = std::make_unique<BlockCompareAnswer>();
      answer->tid = JsonMemberText(data, "tid");
      answer->blockTotal = std::max(0, JsonMemberInt(data, "btotal"));
      const Json::Value& list = JsonMemberValue(data, "block_info");
      answer->blocks.resize(static_cast<size_t>(answer->blockTotal));
      // Entries past "btotal" are ignored.
      for (Json::ArrayIndex i = 0; list.isArray() && i < list.size() && i < static_cast<Json::ArrayIndex>(answer->blockTotal); ++i) {
        BlockCompareEntry& block = answer->blocks[i];
        block.index = static_cast<uint32_t>(JsonMemberInt(list[i], "bidx"));
        block.hash = JsonMemberText(list[i], "bhash");
        block.found = JsonMemberInt(list[i], "found") == 1 ? 1 : 0;
      }
      auto token = tokenBySequence_.find(entry.sequence);
      if (token != tokenBySequence_.end()) {
        hostByTid_[answer->tid] = hostByToken_[token->second];
        tokenBySequence_.erase(token);
      }
      finished.answer = std::move(answer);
      break;
    }
    case kCmdCommit:
    case kCmdUploadSmallFile: {
      auto answer = std::make_unique<CommitAnswer>();
      answer->autoCommit = JsonMemberInt(data, "autoCommit");
      answer->token = JsonMemberText(data, "tk");
      answer->extraToken = JsonMemberText(data, "etk");
      finished.answer = std::move(answer);
      break;
    }
    case kCmdAddFile:
    case kCmdAddFileAll: {
      auto answer = std::make_unique<AddFileAnswer>();
      ReadNode(data, answer->node, "version", answer->version);
      finished.answer = std::move(answer);
      break;
    }
    case kCmdDownloadInfoAll:
    case kCmdDownloadInfo: {
      auto node = nodeBySequence_.find(entry.sequence);
      const CString nid = node == nodeBySequence_.end() ? CString() : node->second;
      if (node != nodeBySequence_.end()) nodeBySequence_.erase(node);
      finished.answer = ParseDownloadInfoAnswer(root, nid);
      break;
    }
    case kCmdBlockList:
      finished.answer = ParseBlockListAnswer(root);
      break;
    default:
      break;  // Upload.block: only the failure test applies
  }
  RouteTransferReply(finished);
}

void CCloudCmdAlbumMgr::RouteTransferReply(::CCloudCmdJson& finished) {
  if (IsStopping()) return;
  const bool download = finished.commandId >= kCmdDownloadInfoAll && finished.commandId <= kCmdDownloadBlock;
  std::list<Transfer>& list = download ? downloads_ : uploads_;
  Transfer* target = nullptr;
  {
    std::lock_guard<std::mutex> hold(transferLock_);
    for (Transfer& t : list) {
      if (t.task->HasRequest(finished.requestId)) {
        target = &t;
        break;
      }
    }
  }
  if (!target) return;  // nobody waits for it any more
  const uint32_t tag = target->tag;
  current_ = target;
  if (download) {
    static_cast<CSyncDownloadFile*>(target->task.get())->OnCommand(finished);
  } else {
    static_cast<CSyncUploadFile*>(target->task.get())->OnCommand(finished);
  }
  current_ = nullptr;
  FailIfStalled(tag);
}

}  // namespace skydesk
