// Request operations of sharing (links, passwords, sending, lists), video play addresses
// and the cloud tree (base position, global node pages, increments). Each returns the
// command's sequence number.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace skyapi {

class CmdMgr;

// Sharing; the login text gives "q" and "t".
uint32_t ReqShareCreate(CmdMgr& mgr, const std::string& loginText, const std::vector<std::wstring>& paths,
                        uint32_t clientContext);
uint32_t ReqShareCancelLink(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl);
uint32_t ReqShareCancelNode(CmdMgr& mgr, const std::string& loginText, const std::wstring& path);
uint32_t ReqSharePassword(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl, uint32_t flag);
uint32_t ReqShareSendLink(CmdMgr& mgr, const std::string& loginText, const std::wstring& shortUrl,
                          const std::wstring& notes, const std::set<std::wstring>& recipients);
uint32_t ReqShareNames(CmdMgr& mgr, const std::string& loginText);
uint32_t ReqShareList(CmdMgr& mgr, const std::string& loginText);

// Video play address. A safe key (non-null) makes it a safe-box request; otherwise a
// non-empty second text makes it a shared-group request.
struct VideoRequest {
  std::wstring scid;
  const std::wstring* safeKey = nullptr;
  std::wstring first;
  std::wstring second;
  std::wstring third;
  std::wstring context;
};
uint32_t ReqVideoPlayUrl(CmdMgr& mgr, const VideoRequest& request);

// Cloud tree.
uint32_t ReqGetBgsp(CmdMgr& mgr);
uint32_t ReqGlobalNodes(CmdMgr& mgr, const std::wstring& bgsp, const std::wstring& gsp, const std::wstring& spnid,
                        uint32_t count);
uint32_t ReqIncrGlobal(CmdMgr& mgr, const std::wstring& gsp, const std::wstring& spnid, uint32_t count);

}  // namespace skyapi
