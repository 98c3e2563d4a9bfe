#include "request/tree_requests.h"

#include "engine/sign_request.h"
#include "engine/sync_log.h"
#include "request/account_requests.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "win/text.h"

namespace skyapi {

namespace {

// "q" and "t" of the stored login text.
void AddQT(engine::CSignRequest& p, const std::string& loginText) {
  std::string q, t;
  FindQTFromPwd(loginText, &q, &t);
  p.AddParam("q", q.c_str());
  p.AddParam("t", t.c_str());
}

uint32_t SendShare(CmdMgr& mgr, int command, engine::CSignRequest& p, const std::string& body = std::string()) {
  return mgr.SendCommand(command, kHostWapi, p, L"", static_cast<uint32_t>(body.size()),
                         body.empty() ? nullptr : reinterpret_cast<const unsigned char*>(body.data()), L"");
}

}  // namespace

uint32_t ReqShareCreate(CmdMgr& mgr, const std::string& loginText, const std::vector<std::wstring>& paths,
                        uint32_t clientContext) {
  engine::WriteSyncLog(0, L"[req] Share Create %d items\r\n", static_cast<int>(paths.size()));
  engine::CSignRequest p;
  p.AddParamUInt("client_context", clientContext);
  AddQT(p, loginText);
  std::wstring joined;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i) joined += L'|';
    joined += paths[i];
  }
  return SendShare(mgr, kCmdShareCreate, p, engine::UrlEncode(joined));
}

uint32_t ReqShareCancelLink(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl) {
  engine::WriteSyncLog(0, L"[req] Share cancel %s\r\n", shortUrl);
  engine::CSignRequest p;
  p.AddParamW(L"shorturl", shortUrl);
  AddQT(p, loginText);
  return SendShare(mgr, kCmdShareCancelLink, p);
}

uint32_t ReqShareCancelNode(CmdMgr& mgr, const std::string& loginText, const std::wstring& path) {
  engine::WriteSyncLog(0, L"[req] Share cancel %s\r\n", path);
  engine::CSignRequest p;
  p.AddParamW(L"path", path);
  AddQT(p, loginText);
  return SendShare(mgr, kCmdShareCancelNode, p);
}

uint32_t ReqSharePassword(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl, uint32_t flag) {
  engine::WriteSyncLog(0, L"[req] Share password(%d) %s\r\n", static_cast<int>(flag), shortUrl);
  engine::CSignRequest p;
  p.AddParamW(L"shorturl", shortUrl);
  p.AddParamUInt("ispassword", flag);
  AddQT(p, loginText);
  return SendShare(mgr, kCmdSharePassword, p);
}

uint32_t ReqShareSendLink(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl,
                          const std::wstring& notes, const std::set<std::wstring>& recipients) {
  engine::WriteSyncLog(0, L"[req] Send Link url=%s  %d items\r\n", shortUrl, static_cast<int>(recipients.size()));
  engine::CSignRequest p;
  p.AddParamW(L"shorturl", shortUrl);
  AddQT(p, loginText);
  if (!notes.empty()) p.AddParamW(L"notes", notes);
  std::wstring joined;
  for (const std::wstring& r : recipients) {
    if (!joined.empty()) joined += L'|';
    joined += r;
  }
  return SendShare(mgr, kCmdShareSendLink, p, win::WideToUtf8(joined));
}

uint32_t ReqShareNames(CmdMgr& mgr, const std::string& loginText) {
  engine::WriteSyncLog(0, L"[req] Share List\r\n");
  engine::CSignRequest p;
  AddQT(p, loginText);
  p.AddParam("is_fullpath", "1");
  return SendShare(mgr, kCmdShareNames, p);
}

uint32_t ReqShareList(CmdMgr& mgr, const std::string& loginText) {
  engine::WriteSyncLog(0, L"[req] getShareListByQid \r\n");
  engine::CSignRequest p;
  AddQT(p, loginText);
  return SendShare(mgr, kCmdShareList, p);
}

uint32_t ReqVideoPlayUrl(CmdMgr& mgr, const VideoRequest& r) {
  engine::CSignRequest p;
  const std::wstring apiName = mgr.Env().ApiName();
  p.AddParamW(L"feedback", apiName.empty() ? std::wstring(L"default") : apiName);
  int command = kCmdVideoPlayUrl;
  int hostKind = kHostApi;
  std::wstring address;
  if (r.safeKey) {
    command = kCmdSafeBoxVideoUrl;
    p.AddParamW(L"scid", r.scid);
    p.AddParamW(L"safe_key", *r.safeKey);
    p.AddParamW(L"nid", r.second);
    p.AddParamW(L"fname", CmdMgr::ToServerPath(r.first, false));
    p.AddParamW(L"fhash", r.third);
  } else if (!r.second.empty()) {
    command = kCmdGroupVideoUrl;
    hostKind = kHostGiven;
    address = r.third;
    p.AddParamW(L"nid", r.first);
    p.AddParamW(L"gid", r.second);
  } else {
    p.AddParamW(L"fname", CmdMgr::ToServerPath(r.first, false));
  }
  engine::CSignRequest second;
  second.AddParamW(L"context", r.context);
  return mgr.StartCommand(command, hostKind, p, address, 0, nullptr, mgr.Sink().EngineThreadId(), &second, L"", 0);
}

uint32_t ReqGetBgsp(CmdMgr& mgr) {
  engine::WriteSyncLog(0, L"[req] GetBgsp\r\n");
  engine::CSignRequest p;
  return mgr.SendCommand(kCmdGetBgsp, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqGlobalNodes(CmdMgr& mgr, const std::wstring& bgsp, const std::wstring& gsp, const std::wstring& spnid,
                        uint32_t count) {
  engine::WriteSyncLog(0, L"[req] GetGlobalNodes \r\n");
  engine::CSignRequest p;
  p.AddParamW(L"bgsp", bgsp);
  p.AddParamW(L"gsp", gsp);
  p.AddParamUInt("count", count);
  if (!spnid.empty()) p.AddParamW(L"spnid", spnid);
  return mgr.SendCommand(kCmdGlobalNodes, kHostApi, p, L"", 0, nullptr, L"");
}

uint32_t ReqIncrGlobal(CmdMgr& mgr, const std::wstring& gsp, const std::wstring& spnid, uint32_t count) {
  engine::CSignRequest p;
  p.AddParamW(L"gsp", gsp);
  if (!spnid.empty()) p.AddParamW(L"spnid", spnid);
  p.AddParamUInt("count", count);
  engine::WriteSyncLog(0, L"[req] GetIncrGlobal gsp:%s spnid:%s\r\n", gsp, spnid);
  return mgr.SendCommand(kCmdIncrGlobal, kHostApi, p, L"", 0, nullptr, L"");
}

}  // namespace skyapi
