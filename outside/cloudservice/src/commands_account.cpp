// Configuration, hosts, login and the account's details.
#include <map>

#include "service.h"

namespace cloudservice {

namespace {

void AddHostGroup(XmlReply& reply, const char* name, const std::string& self, bool full) {
  reply.Child(name).Attr("http", self);
  if (full) reply.Attr("addr_1", self + ",0,n").Attr("addr_2", self + ",0,n").Attr("backup", "");
}

Reply Config(Service& service, Request& request) {
  XmlReply reply;
  reply.Attr("test_addr", "/speedtest.dat").Attr("cip", request.remoteIp);
  reply.Child("cfg").Attr("limit", 170).Attr("diff", 10).Attr("exptime", 86400).Attr("dtimeout", 300000).Attr("ptimeout", 1800000);
  AddHostGroup(reply, "api", service.selfAddress, true);
  AddHostGroup(reply, "wapi", service.selfAddress, true);
  AddHostGroup(reply, "q", service.selfAddress, false);
  AddHostGroup(reply, "p", service.selfAddress, false);
  return Reply::Xml(reply.Finish());
}

}  // namespace

void RegisterAccountCommands(Service& service) {
  for (const char* method : {"User.getConfigV4", "User.queryConfigV4"}) {
    service.Register({method, Auth::kCookies, [&service](Request& r) { return Config(service, r); }});
  }

  service.Register({"User.login", Auth::kCookies, [&service](Request& r) {
    Session session;
    std::string token = service.NewSession(*r.account, &session, Find(r.query, "devid"), Find(r.query, "devtype"),
                                           Find(r.query, "devname"));
    service.store().RecordLogin(r.account->id, r.remoteIp, Now());
    XmlReply reply;
    reply.Attr("qid", r.account->qid).Attr("token", token).Attr("key", session.key).Attr("iv", session.iv);
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"User.logout", Auth::kToken, [](Request&) { return Reply::Xml(XmlReply().Finish()); }});

  service.Register({"User.getUserDetail", Auth::kToken, [&service](Request& r) {
    const Account& a = *r.account;
    XmlReply reply;
    reply.Attr("level", a.level)
        .Attr("last_login_time", a.lastLoginTime)
        .Attr("last_login_ip", a.lastLoginIp)
        .Attr("login_count", a.loginCount)
        .Attr("max_file_size", service.settings().maxFileSize)
        .Attr("used_size", service.store().UsedSize(a.id))
        .Attr("total_size", a.totalSize)
        .Attr("ver", a.ver)
        .Attr("count_node", service.store().NodeCount(a.id))
        .Attr("is_certified_user", 1);
    return Reply::Xml(reply.Finish());
  }});

  // The devices the account is signed in on, one per device id, the latest sign-in of each.
  service.Register({"User.getUserDevices", Auth::kToken, [&service](Request& r) {
    std::map<std::string, Session> latest;
    for (const auto& s : service.SessionsOf(r.account->id)) {
      auto& slot = latest[s.devid];
      if (s.loginTime >= slot.loginTime) slot = s;
    }
    XmlReply reply;
    reply.Attr("server_time", Now());
    for (const auto& [devid, s] : latest) {
      reply.Child("devices").Attr("devid", devid).Attr("devtype", s.devtype).Attr("devname", s.devname).Attr("time", s.loginTime);
    }
    return Reply::Xml(reply.Finish());
  }});

  for (const char* method : {"User.DirectTest", "User.ProxyTest"}) {
    service.Register({method, Auth::kNone, [](Request&) { return Reply::Xml(XmlReply().Finish()); }});
  }

  service.Register({"Webapi.active", Auth::kCookies, [](Request&) { return Reply::Xml(XmlReply().Finish()); }});
}

}  // namespace cloudservice
