// Share links: create (form field "name": the "|"-joined paths, URL-encoded), protect with a
// password, send (form field "sendlist": "|"-joined recipients), list and cancel. Shares
// live in memory, like the sign-in sessions.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "share_page.h"
#include "spaces.h"

namespace cloudservice {

namespace {

struct Share {
  int64_t sid = 0;
  std::string code;  // the short link's key
  std::vector<std::string> paths;
  std::vector<int64_t> nids;
  std::string password;
  std::vector<std::string> sentTo;
  int64_t created = 0;
};

struct Shares {
  std::mutex lock;
  int64_t nextSid = 1;
  std::map<int64_t, std::vector<Share>> byAccount;
};

Shares& SharesOf(Service& service) { return PerService<Shares>(service); }

std::string SlashPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ShortUrl(Service& service, const Share& s) { return service.SelfUrl() + "/s/" + s.code; }

// The share of a short link, or null.
Share* FindShare(std::vector<Share>& shares, const std::string& shortUrl) {
  for (Share& s : shares) {
    const size_t at = shortUrl.rfind("/s/");
    if (at != std::string::npos && shortUrl.substr(at + 3) == s.code) return &s;
  }
  return nullptr;
}

std::string NameOf(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

std::optional<SharedLink> FindSharedLink(Service& service, const std::string& code) {
  if (code.empty()) return std::nullopt;
  Shares& shares = SharesOf(service);
  std::lock_guard<std::mutex> hold(shares.lock);
  for (auto& [account, list] : shares.byAccount)
    for (const Share& s : list)
      if (s.code == code) return SharedLink{account, s.nids, s.password};
  return std::nullopt;
}

void RegisterShareCommands(Service& service) {
  service.Register({"Link.createFile", Auth::kCookies, [&service](Request& r) {
    const std::vector<std::string> paths = SplitBar(UrlDecode(Find(r.form, "name"), false));
    if (paths.empty()) return Reply::Error(kErrBadParam, "nothing to share");
    Share share;
    for (const std::string& raw : paths) {
      auto node = service.store().Resolve(r.account->id, SlashPath(raw));
      if (!node) return Reply::Error(kErrNotFound, "file not found");
      share.paths.push_back(service.store().PathOf(r.account->id, *node));
      share.nids.push_back(node->nid);
    }
    share.code = RandomToken(10, "abcdefghijkmnpqrstuvwxyz23456789");
    share.created = Now();
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    share.sid = shares.nextSid++;
    shares.byAccount[r.account->id].push_back(share);
    const std::string url = ShortUrl(service, share);
    return Reply::Xml(XmlReply()
                          .Attr("url", url + "?full=1")
                          .Attr("shorturl", url)
                          .Attr("name", NameOf(share.paths.front()))
                          .Attr("password", "")
                          .Attr("preview", url + "/preview")
                          .Finish());
  }});

  service.Register({"Link.setShareLinkPwd", Auth::kCookies, [&service](Request& r) {
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    Share* share = FindShare(shares.byAccount[r.account->id], r.Param("shorturl"));
    if (!share) return Reply::Error(kErrShareUnknown, "share not found");
    share->password = r.Param("ispassword") == "1" ? RandomToken(4, "abcdefghijkmnpqrstuvwxyz23456789") : "";
    return Reply::Xml(XmlReply().Attr("password", share->password).Finish());
  }});

  service.Register({"Link.sendSmsOremail", Auth::kCookies, [&service](Request& r) {
    const std::vector<std::string> to = SplitBar(Find(r.form, "sendlist"));
    if (to.empty()) return Reply::Error(kErrBadParam, "no recipients");
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    Share* share = FindShare(shares.byAccount[r.account->id], r.Param("shorturl"));
    if (!share) return Reply::Error(kErrShareUnknown, "share not found");
    share->sentTo.insert(share->sentTo.end(), to.begin(), to.end());
    XmlReply reply;
    reply.Child("msgprompt").Attr("retstatus", 0).Attr("retmsg", "sent to " + std::to_string(to.size()));
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Link.getShareNodeNamesByQid", Auth::kCookies, [&service](Request& r) {
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    XmlReply reply;
    for (const Share& s : shares.byAccount[r.account->id])
      for (const std::string& path : s.paths) reply.Child("namelist").Attr("name", path);
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Link.getShareListByQid", Auth::kCookies, [&service](Request& r) {
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    XmlReply reply;
    for (const Share& s : shares.byAccount[r.account->id]) {
      auto node = service.store().NodeById(r.account->id, s.nids.front());
      std::string path = s.paths.front();
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      // The folder without its closing "/" ("" for the root): the client appends "\" and the name.
      const size_t slash = path.rfind('/');
      reply.Child("linklist")
          .Attr("fpath", slash == std::string::npos ? std::string() : path.substr(0, slash))
          .Attr("name", NameOf(path))
          .Attr("sid", s.sid)
          .Attr("nid", s.nids.front())
          .Attr("update_time", s.created)
          .Attr("password", s.password)
          .Attr("thumb", "")
          .Attr("total_hits", 0)
          .Attr("node_count", static_cast<int64_t>(s.paths.size()))
          .Attr("file_size", node ? node->size : 0)
          .Attr("status", 0)
          .Attr("url", ShortUrl(service, s))
          .Attr("fhash", node ? node->fhash : "")
          .Attr("is_use_password", s.password.empty() ? 0 : 1);
    }
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Link.cancelShareLink", Auth::kCookies, [&service](Request& r) {
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    auto& list = shares.byAccount[r.account->id];
    Share* share = FindShare(list, r.Param("shorturl"));
    if (!share) return Reply::Error(kErrShareUnknown, "share not found");
    list.erase(list.begin() + (share - list.data()));
    return Reply::Xml(XmlReply().Finish());
  }});

  service.Register({"Link.cancelShareNode", Auth::kCookies, [&service](Request& r) {
    const std::string path = SlashPath(r.Param("path"));
    Shares& shares = SharesOf(service);
    std::lock_guard<std::mutex> hold(shares.lock);
    auto& list = shares.byAccount[r.account->id];
    const size_t before = list.size();
    std::erase_if(list, [&](const Share& s) {
      for (const std::string& p : s.paths)
        if (p == path || p == path + "/") return true;
      return false;
    });
    if (list.size() == before) return Reply::Error(kErrShareUnknown, "share not found");
    return Reply::Xml(XmlReply().Finish());
  }});
}

}  // namespace cloudservice
