// Photo commands (Photo.*, AllPhoto.getThumb/recycle): photo lists, thumbnails, copies and
// deletions.
#include <cwchar>
#include <memory>

#include "commands/cloud_api_link.h"
#include "commands/protocol_log.h"
#include "foundation/json_value.h"
#include "photo/album_cmd_mgr.h"
#include "reply_reading.h"

namespace skydesk {

namespace {
constexpr int kHttpNotFound = 404;
// Bodies this short are error texts, never pictures.
constexpr uint32_t kMinThumbLength = 100;
int DecimalOf(const CString& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }
}  // namespace

uint32_t CCloudCmdAlbumMgr::GetPhotoList(UINT message, const CString& xid, uint32_t start, uint32_t count) {
  CmdRequest request{.id = kPhotoGetList, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  request.query.AddParamUInt(L"start", start);
  request.query.AddParamUInt(L"count", count);
  const CString special = GetSpecialAlbumXid();
  if (!special.IsEmpty() && xid == special) request.query.AddParamUInt(L"pos", start);
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::GetThumb(UINT message, const CString& xid, const CString& nid, const CString& size,
                                     int type, const CString& path) {
  CmdRequest request{.id = xid.IsEmpty() ? kAllGetThumb : kPhotoGetThumb, .message = message};
  request.query.AddParamW(L"nid", nid.GetString());
  request.query.AddParamW(L"size", size.GetString());
  if (!xid.IsEmpty()) request.query.AddParamW(L"xid", xid.GetString());
  CString typeText;
  typeText.Format(L"%d", type);
  request.kept[L"type"] = typeText;
  request.kept[L"path"] = path;
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::CopyPhotos(UINT message, const CString& destXid, const std::vector<CString>& nids,
                                       const CString& srcXid, int kind) {
  CmdRequest request{.message = message, .post = true};
  if (kind == kCopyFromNetDisk) {
    request.id = kAlbumDumpFromPan;
  } else if (srcXid.IsEmpty() || srcXid == L"0") {
    request.id = kPhotoDumpFromAll;
    request.query.AddParamW(L"xid", destXid.GetString());
  } else {
    request.id = kPhotoCopy;
    request.query.AddParamW(L"src_xid", srcXid.GetString());
    request.query.AddParamW(L"dest_xid", destXid.GetString());
  }
  const CString list = JoinNids(nids, true);
  if (srcXid.IsEmpty()) {
    request.form.AddParamW(L"all_photo_nids", list.GetString());
  } else {
    if (kind == kCopyFromNetDisk) request.form.AddParamW(L"xid", destXid.GetString());
    request.form.AddParamW(L"nids", list.GetString());
  }
  const uint32_t sequence = Send(request);
  if (sequence != 0) CloudCmdLog(L"[req] %s", GetAlbumCmdMethodName(request.id));
  return sequence;
}

uint32_t CCloudCmdAlbumMgr::RecyclePhotos(UINT message, const std::vector<CString>& nids, const CString& xid) {
  CmdRequest request{.id = kPhotoRecycle, .message = message, .post = true};
  request.query.AddParamW(L"xid", xid.GetString());
  request.form.AddParamW(L"nids", JoinNids(nids, false).GetString());
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::RecycleAllPhotos(UINT message, const std::vector<CString>& nids, const CString& srcXid) {
  CmdRequest request{.id = kAllRecycle, .message = message, .post = true};
  if (!srcXid.IsEmpty() && srcXid != L"0") {
    request.id = kAllRecycleByNid;
    request.query.AddParamW(L"src_xid", srcXid.GetString());
  }
  request.form.AddParamW(L"nids", JoinNids(nids, false).GetString());
  return Send(request);
}

// ---- reply handlers ----

void CCloudCmdAlbumMgr::ParseGetPhotoList(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<PhotoListReply>();
  record->sequence = static_cast<int>(entry.sequence);
  record->xid = command.GetRequestParam(L"xid");
  record->start = DecimalOf(command.GetRequestParam(L"start"));
  record->count = DecimalOf(command.GetRequestParam(L"count"));
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    record->isnext = JsonMemberInt(ReplyData(root), "isnext");
    for (const Json::Value& element : ReplyList(root)) {
      record->photos.push_back(ReadPhotoInfo(element, PhotoFields::kAlbumList));
    }
  }
  PostRecord(command.GetValue(), std::move(record));
}

// The body is the thumbnail itself; it goes to the path the caller asked for.
void CCloudCmdAlbumMgr::ParseGetThumb(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  const HttpTaskResult& info = command.Info();
  std::unique_ptr<ThumbReply> record(NewThumbReply());
  record->sequence = static_cast<int>(entry.sequence);
  CopyThumbText(record->nid, command.GetRequestParam(L"nid"));
  CopyThumbText(record->xid, command.GetRequestParam(L"xid"));
  CopyThumbText(record->size, command.GetRequestParam(L"size"));
  const CString path = command.GetResultValue(L"path");
  CopyThumbText(record->path, path);
  record->type = DecimalOf(command.GetResultValue(L"type"));
  const uint32_t length = info.body ? info.bodyLength : 0;
  if (info.httpStatus == kHttpNotFound || info.httpStatus == 0) {
    record->path[0] = 0;
  } else if (length < kMinThumbLength) {
    CommandLog(L"[ParseGetThumb] http_info.dwHttpDataLen = %d ", static_cast<int>(length));
    record->path[0] = 0;
  } else {
    CString errmsg;
    if (!StoreThumb(path, info, record->errNo, errmsg)) {
      record->path[0] = 0;
      CopyThumbText(record->errmsg, errmsg);
    }
  }
  PostRecord(command.GetValue(), std::move(record));
}

void CCloudCmdAlbumMgr::ParseCopyPhotos(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<PhotoCopyReply>();
  record->sequence = static_cast<int>(entry.sequence);
  record->xid = command.GetRequestParam(L"xid");
  if (record->xid.IsEmpty()) record->xid = command.GetFormParam(L"xid");
  if (record->xid.IsEmpty()) record->xid = command.GetRequestParam(L"dest_xid");
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    for (const Json::Value& element : ReplyList(root)) {
      auto item = std::make_unique<PhotoCopyItem>();
      item->xid = record->xid;
      item->errmsg = JsonMemberUtf8Text(element, "errmsg");
      item->errNo = JsonMemberInt(element, "errno");
      if (item->errNo == 0 || item->errNo == kErrCopyAlreadyThere) {
        item->photo = std::make_unique<PhotoInfo>(ReadPhotoInfo(JsonMemberValue(element, "node"), PhotoFields::kCopyNode));
      }
      record->items.push_back(std::move(item));
    }
  }
  PostRecord(command.GetValue(), std::move(record));
}

void CCloudCmdAlbumMgr::ParseRecyclePhotos(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<PhotoRecycleReply>();
  record->sequence = static_cast<int>(entry.sequence);
  record->xid = command.GetRequestParam(L"xid");
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    for (const Json::Value& element : ReplyList(root)) record->nids.push_back(JsonMemberText(element, "nid"));
  }
  PostRecord(command.GetValue(), std::move(record));
}

}  // namespace skydesk
