// The cloud tree: version, node lists, the incremental listing and the change poll.
#include <climits>
#include <cstdlib>

#include "service.h"

namespace cloudservice {

namespace {

bool ParsePosition(const std::string& text, int64_t max, int64_t* out) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *out = std::strtoll(text.c_str(), nullptr, 10);
  return *out <= max;
}

int PageCount(const Request& r, int fallback) {
  int64_t count = r.Int("count", fallback);
  if (count <= 0) count = fallback;
  return static_cast<int>(std::min<int64_t>(count, 100000));
}

void AddNodeList(XmlReply& reply, const Node& n) {
  reply.Child("node_list")
      .Attr("nid", n.nid)
      .Attr("pid", n.pid)
      .Attr("name", n.name)
      .Attr("type", n.isDir ? 1 : 0)
      .Attr("count_size", n.size)
      .Attr("file_hash", n.fhash)
      .Attr("create_time", n.ctime)
      .Attr("modify_time", n.mtime)
      .Attr("attribute", n.attr)
      .Attr("version", n.ver)
      .Attr("nv", n.nv)
      .Attr("status", n.status);
}

void AddInfo(Service& service, XmlReply& reply, int64_t account, const Node& n) {
  reply.Child(n.isDir ? "dir_info" : "file_info")
      .Attr("fname", service.store().PathOf(account, n))
      .Attr("nid", n.nid)
      .Attr("pid", n.pid)
      .Attr("fctime", n.ctime)
      .Attr("fmtime", n.mtime)
      .Attr("fattr", n.attr)
      .Attr("ver", n.ver);
  if (!n.isDir) reply.Attr("fsize", n.size).Attr("fhash", n.fhash);
}

}  // namespace

Reply HandlePoll(Service& service, const ParamList& query, const ParamList& cookie) {
  auto session = service.SessionByToken(Find(cookie, "token"));
  if (!session) return Reply::Error(kErrToken, "token expired");
  std::string qid = Find(query, "qid");
  if (!qid.empty() && qid != session->qid) return Reply::Xml(XmlReply().Attr("type", "refuse").Finish());
  int64_t ver = std::strtoll(Find(query, "ver").c_str(), nullptr, 10);
  bool changed = service.WaitForChange(session->account, ver, service.settings().pollTimeoutSeconds);
  return Reply::Xml(XmlReply().Attr("type", changed ? "version" : "timeout").Finish());
}

void RegisterTreeCommands(Service& service) {
  service.Register({"File.getVersion", Auth::kToken, [](Request& r) {
    return Reply::Xml(XmlReply().Attr("ver", r.account->ver).Finish());
  }});

  service.Register({"File.getNodeList", Auth::kToken, [&service](Request& r) {
    int64_t account = r.account->id;
    auto folder = service.store().Resolve(account, r.Param("path"));
    if (!folder || !folder->isDir) return Reply::Error(kErrNotFound, "folder not found");
    auto children = service.store().Children(account, folder->nid);
    int64_t start = std::max<int64_t>(0, r.Int("start", 0));
    int count = PageCount(r, 1000000);
    XmlReply reply;
    reply.Attr("total", static_cast<int64_t>(children.size()));
    for (size_t i = static_cast<size_t>(start); i < children.size() && i < static_cast<size_t>(start) + count; ++i) {
      AddInfo(service, reply, account, children[i]);
    }
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"File.getAllNodesV2", Auth::kToken, [&service](Request& r) {
    int64_t account = r.account->id;
    int64_t after = 0;
    std::string position = r.Param("position");
    if (!position.empty() && !ParsePosition(position, LLONG_MAX, &after)) return Reply::Error(kErrBadParam, "bad position");
    int count = PageCount(r, 2000);
    auto nodes = service.store().ListPresent(account, after, count);
    XmlReply reply;
    reply.Attr("ver", r.account->ver);
    reply.Attr("position", static_cast<int>(nodes.size()) == count ? std::to_string(nodes.back().nid) : std::string());
    for (const auto& n : nodes) AddInfo(service, reply, account, n);
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Incr.getBgsp", Auth::kToken, [&service](Request& r) {
    XmlReply reply;
    reply.Attr("bgsp", std::to_string(r.account->ver)).Attr("ver", r.account->ver).Attr("total", service.store().NodeCount(r.account->id));
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Incr.getGlobalNodes", Auth::kToken, [&service](Request& r) {
    int64_t account = r.account->id, bgsp = 0, after = 0;
    if (!ParsePosition(r.Param("bgsp"), r.account->ver, &bgsp)) return Reply::Error(kErrIncrPosition, "bad position");
    std::string spnid = r.Param("spnid");
    if (!spnid.empty() && !ParsePosition(spnid, LLONG_MAX, &after)) return Reply::Error(kErrIncrPosition, "bad position");
    int count = PageCount(r, 2000);
    auto nodes = service.store().ListPresent(account, after, count);
    XmlReply reply;
    reply.Attr("ver", r.account->ver)
        .Attr("total", service.store().NodeCount(account))
        .Attr("retnum", static_cast<int64_t>(nodes.size()))
        .Attr("gsp", std::to_string(bgsp))
        .Attr("spnid", nodes.empty() ? spnid : std::to_string(nodes.back().nid));
    for (const auto& n : nodes) AddNodeList(reply, n);
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Incr.getIncrGlobal", Auth::kToken, [&service](Request& r) {
    int64_t account = r.account->id, from = 0, afterNid = LLONG_MAX;
    int64_t current = r.account->ver;  // read before listing: later changes come with a higher nv
    if (!ParsePosition(r.Param("gsp"), current, &from)) return Reply::Error(kErrIncrPosition, "bad position");
    std::string spnid = r.Param("spnid");
    if (!spnid.empty() && !ParsePosition(spnid, LLONG_MAX, &afterNid)) return Reply::Error(kErrIncrPosition, "bad position");
    int count = PageCount(r, 2000);
    auto nodes = service.store().ListChanges(account, from, afterNid, count);
    bool full = static_cast<int>(nodes.size()) == count;
    int64_t gsp = full ? nodes.back().nv : std::max(current, nodes.empty() ? from : nodes.back().nv);
    XmlReply reply;
    reply.Attr("ver", std::max(current, gsp))
        .Attr("total", service.store().NodeCount(account))
        .Attr("retnum", static_cast<int64_t>(nodes.size()))
        .Attr("gsp", std::to_string(gsp))
        .Attr("spnid", full ? std::to_string(nodes.back().nid) : std::string());
    for (const auto& n : nodes) AddNodeList(reply, n);
    return Reply::Xml(reply.Finish());
  }});
}

}  // namespace cloudservice
