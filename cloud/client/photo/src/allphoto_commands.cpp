// The all-photos space (AllPhoto.*) and the popular albums (Xiangce.getHots, Member.*).
#include <memory>

#include "commands/cloud_api_link.h"
#include "commands/protocol_log.h"
#include "foundation/json_value.h"
#include "photo/album_cmd_mgr.h"
#include "reply_reading.h"

namespace skydesk {

namespace {
// The page size of the all-photos listings.
constexpr uint32_t kAllPhotoPage = 1000;
}  // namespace

uint32_t CCloudCmdAlbumMgr::ReqDumpPanToAllPhoto() {
  CmdRequest request{.id = kAllDumpFromPan, .message = 0};
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::ReqGetBgsp(UINT message) {
  CmdRequest request{.id = kAllGetBgsp, .message = message};
  return Send(request);
}

namespace {

// The full and the incremental listing take the same pairs: the snapshot point, the last
// nid and the page size.
CSignRequest ListingPairs(const CString& bgsp, const CString& nid) {
  CSignRequest pairs;
  pairs.AddParamW(L"bgsp", bgsp.GetString());
  pairs.AddParamW(L"nid", nid.GetString());
  pairs.AddParamUInt(L"count", kAllPhotoPage);
  return pairs;
}

}  // namespace

uint32_t CCloudCmdAlbumMgr::ReqAllGetGlobal(UINT message, const CString& bgsp, const CString& nid) {
  CmdRequest request{.id = kAllGetGlobalList, .message = message, .query = ListingPairs(bgsp, nid)};
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::ReqAllGetGlobalIncr(UINT message, const CString& bgsp, const CString& nid) {
  CmdRequest request{.id = kAllGetIncrList, .message = message, .query = ListingPairs(bgsp, nid)};
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::ReqGetHots(UINT message) {
  CmdRequest request{.id = kAlbumGetHots, .message = message};
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::ReqQuitAblum(UINT message, const CString& xid) {
  CmdRequest request{.id = kMemberQuit, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  return Send(request);
}

uint32_t CCloudCmdAlbumMgr::ReqApplyJoin(UINT message, const CString& xid) {
  CmdRequest request{.id = kMemberApplyJoin, .message = message};
  request.query.AddParamW(L"xid", xid.GetString());
  return Send(request);
}

// ---- reply handlers ----

void CCloudCmdAlbumMgr::ParseDumpPanToAllPhoto(const InFlight& entry) {
  int errNo = 0;
  CString errmsg;
  Json::Value root;
  ReadJsonReply(*entry.command, root, errNo, errmsg);
  CommandLog(L"[Allphoto.dumpFileFromPanToAllPhoto] [errno:%d][errmsg:%s]", errNo, errmsg);
}

void CCloudCmdAlbumMgr::ParseGetBgsp(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<BgspReply>();
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    record->bgsp = JsonMemberText(ReplyData(root), "bgsp");
    record->nid = JsonMemberText(ReplyData(root), "nid");
  }
  const int errNo = record->errNo;
  const CString errmsg = record->errmsg;
  PostRecord(command.GetValue(), std::move(record));
  CommandLog(L"[Allphoto.GetBgsp] [errno:%d][errmsg:%s]", errNo, errmsg);
}

void CCloudCmdAlbumMgr::ParseAllGetGlobal(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<AllPhotoListReply>();
  record->sequence = static_cast<int>(entry.sequence);
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    const Json::Value& data = ReplyData(root);
    record->isnext = JsonMemberInt(data, "isnext");
    record->update_key = JsonMemberText(data, "update_key");
    record->bgsp = JsonMemberText(data, "bgsp");
    record->nid = JsonMemberText(data, "nid");
    for (const Json::Value& element : ReplyList(root)) {
      record->entries.push_back(std::make_unique<PhotoInfo>(ReadPhotoInfo(element, PhotoFields::kAllPhoto)));
    }
    record->count = static_cast<int>(record->entries.size());
    CommandLog(command.GetCmdId() == kAllGetGlobalList ? L"AllGetGlobal: [%d]" : L"AllGetGlobalIncr: [%d]",
               record->count);
  }
  PostRecord(command.GetValue(), std::move(record));
}

void CCloudCmdAlbumMgr::ParseRecycle(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<RecycleReply>();
  record->sequence = static_cast<int>(entry.sequence);
  Json::Value root;
  int errNo = 0;
  CString errmsg;
  if (!ReadJsonReply(command, root, errNo, errmsg)) {
    record->groups.push_back(RecycleGroup{command.GetRequestParam(L"src_xid"), {}, errNo, errmsg});
  } else {
    const char* nidMember = command.GetCmdId() == kAllRecycleByNid ? "all_nid" : "nid";
    for (const Json::Value& element : ReplyList(root)) {
      const int itemErr = JsonMemberInt(element, "errno");
      const CString itemMsg = JsonMemberUtf8Text(element, "errmsg");
      record->Add(CString(), JsonMemberText(element, nidMember), itemErr, itemMsg);
      const Json::Value& related = JsonMemberValue(element, "relate_nodes");
      if (!related.isArray()) continue;
      for (const Json::Value& node : related) {
        record->Add(JsonMemberText(node, "xid"), JsonMemberText(node, "nid"), itemErr, itemMsg);
      }
    }
  }
  PostRecord(command.GetValue(), std::move(record));
}

void CCloudCmdAlbumMgr::ParseGetHots(const InFlight& entry) {
  CCloudCmdJson& command = *entry.command;
  auto record = std::make_unique<AlbumListReply>();
  record->sequence = static_cast<int>(entry.sequence);
  Json::Value root;
  if (ReadJsonReply(command, root, record->errNo, record->errmsg)) {
    for (const Json::Value& element : ReplyList(root)) {
      AlbumInfo album = ReadAlbumInfo(element);
      album.type = kAlbumTypeHot;
      record->albums.push_back(std::move(album));
    }
  }
  PostRecord(command.GetValue(), std::move(record));
}

}  // namespace skydesk
