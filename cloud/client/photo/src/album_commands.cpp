// Album commands (Xiangce.*): list, create, edit, disband, covers; and the dispatch of every
// ended command to its reply handler.
#include <memory>

#include "commands/cloud_api_link.h"
#include "commands/protocol_log.h"
#include "foundation/json_value.h"
#include "photo/album_cmd_mgr.h"
#include "reply_reading.h"

namespace skydesk {

namespace {
constexpr int kHttpNotFound = 404;
}

void CCloudCmdAlbumMgr::HandleReply(const InFlight& entry) {
  switch (entry.command->GetCmdId()) {
    case kAlbumCreate:
    case kAlbumEdit:
    case kAlbumDisband:
    case kMemberQuit:
    case kMemberApplyJoin:
      ParseAlbumAction(entry);
      break;
    case kAlbumGetList: ParseGetAlbumList(entry); break;
    case kAlbumGetCover: ParseGetCover(entry); break;
    case kAlbumEditCover: ParseEditCover(entry); break;
    case kPhotoGetThumb:
    case kAllGetThumb:
      ParseGetThumb(entry);
      break;
    case kPhotoGetList: ParseGetPhotoList(entry); break;
    case kPhotoRecycle: ParseRecyclePhotos(entry); break;
    case kPhotoCopy:
    case kPhotoDumpFromAll:
    case kAlbumDumpFromPan:
      ParseCopyPhotos(entry);
      break;
    case kAllDumpFromPan: ParseDumpPanToAllPhoto(entry); break;
    case kAllRecycleByNid:
    case kAllRecycle:
      ParseRecycle(entry);
      break;
    case kAlbumGetHots: ParseGetHots(entry); break;
    case kAllGetBgsp: ParseGetBgsp(entry); break;
    case kAllGetGlobalList:
    case kAllGetIncrList:
      ParseAllGetGlobal(entry);
      break;
    default:
      ParseTransferReply(entry);  // the transfer steps go to their tasks
      break;
  }
}

// ---- requests ----

uint32_t CCloudCmdAlbumMgr::GetAlbumList(UINT message) {
  CmdRequest request{.id = kAlbumGetList, .message = message};
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::CreateAlbum(UINT message, const CString& name, const CString& intro, uint32_t type,
                                        uint32_t join) {
  CmdRequest request{.id = kAlbumCreate, .message = message, .post = true};
  request.form.AddParamW(L"name", name.GetString());
  request.form.AddParamW(L"intro", intro.GetString());
  request.form.AddParamUInt(L"type", type);
  request.form.AddParamUInt(L"join", join);
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::EditAlbum(UINT message, const CString& xid, const CString& name, const CString& intro,
                                      uint32_t type, uint32_t join) {
  CmdRequest request{.id = kAlbumEdit, .message = message, .post = true};
  request.query.AddParamW(L"xid", xid.GetString());
  request.form.AddParamW(L"xid", xid.GetString());
  request.form.AddParamW(L"name", name.GetString());
  request.form.AddParamW(L"intro", intro.GetString());
  request.form.AddParamUInt(L"type", type);
  request.form.AddParamUInt(L"join", join);
  const uint32_t sequence = Send(request);
  if (sequence != 0) CloudCmdLog(L"[req] %s", GetAlbumCmdMethodName(kAlbumEdit));
  return sequence;
}

uint32_t CCloudCmdAlbumMgr::DisbandAlbum(UINT message, const CString& xid) {
  CmdRequest request{.id = kAlbumDisband, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::GetCover(UINT message, const CString& xid, const CString& size) {
  const CString special = GetSpecialAlbumXid();
  if (!special.IsEmpty() && xid == special && !settings_.specialCoverUrl.IsEmpty()) {
    // The service's own album has one fixed picture for a cover: a plain GET of it, with the
    // pairs kept for the handler only.
    CSignRequest pairs;
    pairs.AddParamW(L"xid", xid.GetString());
    pairs.AddParamW(L"size", size.GetString());
    // SendPlain starts the task at once: the task's end is held back (Post takes the same
    // lock) until the worker has been handed the command.
    std::lock_guard<std::recursive_mutex> hold(sendLock_);
    auto command = std::make_unique<CCloudCmdJson>(this);
    command->SendPlain(kAlbumGetCover, settings_.specialCoverUrl, message, pairs);
    if (command->GetUrl().IsEmpty()) return 0;
    return Hand(std::move(command));
  }
  CmdRequest request{.id = kAlbumGetCover, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  request.query.AddParamW(L"size", size.GetString());
  const uint32_t sequence = Send(request);
  if (sequence != 0) CloudCmdLog(L"[req] %s", GetAlbumCmdMethodName(kAlbumGetCover));
  return sequence;
}

uint32_t CCloudCmdAlbumMgr::EditCover(UINT message, const CString& xid, const CString& nid) {
  CmdRequest request{.id = kAlbumEditCover, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  request.query.AddParamW(L"nid", nid.GetString());
  return Send(request);
}

// ---- reply handlers ----

void CCloudCmdAlbumMgr::ParseGetAlbumList(const InFlight& entry) {
  auto record = std::make_unique<AlbumListReply>();
  record->sequence = static_cast<int>(entry.sequence);
  Json::Value root;
  if (ReadJsonReply(*entry.command, root, record->errNo, record->errmsg)) {
    for (const Json::Value& element : ReplyList(root)) {
      AlbumInfo album = ReadAlbumInfo(element);
      album.ismember = 0;  // a member of the hot-album replies only
      if (album.type == kAlbumTypeSpecial) {
        std::lock_guard<std::mutex> hold(specialLock_);
        specialAlbumXid_ = album.xid;
      }
      record->albums.push_back(std::move(album));
    }
  }
  PostRecord(entry.command->GetValue(), std::move(record));
}

// Create, edit, disband, quit and join: the xid the request named (the created album's from
// the reply).
void CCloudCmdAlbumMgr::ParseAlbumAction(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<AlbumActionReply>();
  record->sequence = static_cast<int>(entry.sequence);
  Json::Value root;
  const bool ok = ReadJsonReply(command, root, record->errNo, record->errmsg);
  if (command.GetCmdId() != kAlbumCreate) {
    record->xid = command.GetRequestParam(L"xid");
  } else if (ok) {
    record->xid = JsonMemberText(ReplyData(root), "xid");
    record->name = JsonMemberUtf8Text(ReplyData(root), "name");
    if (record->xid.IsEmpty()) {
      // An album that was made must have an id; a reply without one is no success.
      record->errNo = kErrReplyUnreadable;
      record->errmsg = L"服务器返回内容无法解析，请检查您的网络";
    }
  }
  if (command.GetCmdId() == kAlbumDisband || command.GetCmdId() == kMemberQuit ||
      command.GetCmdId() == kMemberApplyJoin) {
    record->name.Empty();
  }
  PostRecord(command.GetValue(), std::move(record));
}

void CCloudCmdAlbumMgr::ParseEditCover(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<CoverReply>();
  record->sequence = static_cast<int>(entry.sequence);
  record->xid = command.GetRequestParam(L"xid");
  record->nid = command.GetRequestParam(L"nid");
  Json::Value root;
  ReadJsonReply(command, root, record->errNo, record->errmsg);
  PostRecord(command.GetValue(), std::move(record));
}

// The body is the cover picture itself; it lies in the thumbnail folder under the album's xid.
void CCloudCmdAlbumMgr::ParseGetCover(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  const HttpTaskResult& info = command.Info();
  auto record = std::make_unique<CoverReply>();
  record->xid = command.GetRequestParam(L"xid");
  record->sequence = static_cast<int>(entry.sequence);
  record->path = GetThumbPath(record->xid, command.GetRequestParam(L"size"));
  if (info.httpStatus == kHttpNotFound) {
    record->path.Empty();
  } else if (info.httpStatus < 200 || info.httpStatus > 400) {
    // A failed transfer is no cover of 0 bytes.
    record->path.Empty();
    record->errNo = info.transportError != 0 ? info.transportError : 50001;
    record->errmsg = L"网络错误";
  } else if (StoreThumb(record->path, info, record->errNo, record->errmsg)) {
    CommandLog(L"[ablum] cover:%s[%d]", record->path, static_cast<int>(info.bodyLength));
  } else {
    record->path.Empty();
  }
  PostRecord(command.GetValue(), std::move(record));
}

}  // namespace skydesk
