// Trends: the account's operation history. Every successful file add, change, delete,
// rename and move and every share created or cancelled leaves one trend, with one extra per
// file it touched; "Trends.getTrendsList" lists the newest "count" of them (newest first)
// and "Trends.removeTrendsByQid" clears the history. Kept in memory per account.
//
// The family registers last: it wraps the handlers of the commands it watches, so the
// other families stay unaware of it.
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <vector>

#include "spaces.h"

namespace cloudservice {

namespace {

struct TrendExtraRow {
  int64_t nid = 0;
  std::string fhash, dest, fname, shorturl;
  int64_t fsize = 0, mtime = 0;
};

struct TrendRow {
  int64_t id = 0;
  std::string action, ftype, target, terminal;
  int64_t ctime = 0;
  std::vector<TrendExtraRow> extras;
};

// A history longer than this loses its oldest trends (the client asks for 200).
constexpr size_t kMaxTrendsKept = 1000;

struct Trends {
  std::mutex lock;
  int64_t nextId = 1;
  std::map<int64_t, std::deque<TrendRow>> byAccount;  // newest first
};

Trends& TrendsOf(Service& service) { return PerService<Trends>(service); }

void Record(Service& service, int64_t account, TrendRow row) {
  Trends& trends = TrendsOf(service);
  std::lock_guard<std::mutex> hold(trends.lock);
  row.id = trends.nextId++;
  row.ctime = Now();
  auto& list = trends.byAccount[account];
  list.push_front(std::move(row));
  if (list.size() > kMaxTrendsKept) list.pop_back();
}

bool Succeeded(const Reply& reply) {
  return reply.status == 200 && reply.body.find("<response errno=\"0\"") != std::string::npos;
}

// The value of one attribute of the reply's root element (the share's short link).
std::string RootAttr(const std::string& body, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return {};
  const size_t end = body.find('"', at + key.size());
  return end == std::string::npos ? std::string() : body.substr(at + key.size(), end - at - key.size());
}

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

TrendExtraRow ExtraOf(Service& service, int64_t account, const Node& node) {
  TrendExtraRow extra;
  extra.nid = node.nid;
  extra.fhash = node.fhash;
  extra.fname = service.store().PathOf(account, node);
  extra.fsize = node.size;
  extra.mtime = node.mtime;
  return extra;
}

// What a watched command is about before it runs (a deleted node is gone afterwards).
using Before = std::function<std::optional<TrendRow>(Request&)>;
// Completes the trend from the successful reply; false drops it.
using After = std::function<bool(Request&, const Reply&, TrendRow&)>;

void Watch(Service& service, const std::string& method, Before before, After after) {
  const Command* existing = service.Lookup(method);
  if (!existing) return;
  Command wrapped = *existing;
  wrapped.handler = [&service, inner = existing->handler, before, after](Request& r) {
    std::optional<TrendRow> row = r.account ? before(r) : std::nullopt;
    Reply reply = inner(r);
    if (row && Succeeded(reply) && after(r, reply, *row)) Record(service, r.account->id, std::move(*row));
    return reply;
  };
  service.Register(std::move(wrapped));
}

std::string Terminal(const Request& r) {
  const std::string devtype = r.session ? r.session->devtype : std::string();
  return devtype.empty() ? std::string("pc") : devtype;
}

bool Keep(Request&, const Reply&, TrendRow&) { return true; }

// A trend about one node named by a request parameter.
Before NodeTrend(Service& service, std::string action, std::string param) {
  return [&service, action, param](Request& r) -> std::optional<TrendRow> {
    auto node = service.store().Resolve(r.account->id, Slashed(r.Param(param)));
    if (!node || node->nid == 0) return std::nullopt;
    TrendRow row;
    row.action = action;
    row.ftype = node->isDir ? "dir" : "file";
    row.target = service.store().PathOf(r.account->id, *node);
    row.terminal = Terminal(r);
    row.extras.push_back(ExtraOf(service, r.account->id, *node));
    return row;
  };
}

// A rename or move: the target becomes the new path.
bool Moved(Service& service, Request& r, TrendRow& row) {
  auto node = service.store().NodeById(r.account->id, row.extras.front().nid);
  if (!node) return false;
  row.extras.front() = ExtraOf(service, r.account->id, *node);
  row.extras.front().dest = service.store().PathOf(r.account->id, *node);
  row.target = row.extras.front().dest;
  return true;
}

// A trend about a file about to be placed at the path a request names.
Before FileTrend(Service& service, std::function<std::string(Service&, Request&)> pathOf) {
  return [&service, pathOf](Request& r) -> std::optional<TrendRow> {
    const std::string path = Slashed(pathOf(service, r));
    if (path.empty()) return std::nullopt;
    TrendRow row;
    row.action = service.store().Resolve(r.account->id, path) ? "file_update" : "file_add";
    row.ftype = "file";
    row.target = path;
    row.terminal = Terminal(r);
    return row;
  };
}

bool Placed(Service& service, Request& r, TrendRow& row) {
  auto node = service.store().Resolve(r.account->id, row.target);
  if (!node) return false;
  row.extras.push_back(ExtraOf(service, r.account->id, *node));
  return true;
}

}  // namespace

void RegisterTrendsCommands(Service& service) {
  service.Register({"Trends.getTrendsList", Auth::kToken, [&service](Request& r) {
    const int64_t count = std::clamp<int64_t>(r.Int("count", 200), 0, static_cast<int64_t>(kMaxTrendsKept));
    Trends& trends = TrendsOf(service);
    std::lock_guard<std::mutex> hold(trends.lock);
    const auto& list = trends.byAccount[r.account->id];
    XmlReply reply;
    const size_t shown = std::min<size_t>(list.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < shown; ++i) {
      const TrendRow& t = list[i];
      reply.Child("trends_list")
          .Attr("id", t.id)
          .Attr("action", t.action)
          .Attr("ftype", t.ftype)
          .Attr("ctime", t.ctime)
          .Attr("count", static_cast<int64_t>(t.extras.size()))
          .Attr("target", t.target)
          .Attr("extra", "")
          .Attr("terminal", t.terminal);
    }
    for (size_t i = 0; i < shown; ++i) {
      for (const TrendExtraRow& e : list[i].extras) {
        reply.Child("extra_list")
            .Attr("tid", list[i].id)
            .Attr("nid", e.nid)
            .Attr("scid", "0")
            .Attr("fhash", e.fhash)
            .Attr("dest", e.dest)
            .Attr("fname", e.fname)
            .Attr("shorturl", e.shorturl)
            .Attr("thumb", "")
            .Attr("fsize", e.fsize)
            .Attr("mtime", e.mtime);
      }
    }
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Trends.removeTrendsByQid", Auth::kToken, [&service](Request& r) {
    Trends& trends = TrendsOf(service);
    std::lock_guard<std::mutex> hold(trends.lock);
    trends.byAccount.erase(r.account->id);
    return Reply::Xml(XmlReply().Finish());
  }});

  Watch(service, "File.delete", NodeTrend(service, "file_delete", "fname"), Keep);
  Watch(service, "File.renameV2", NodeTrend(service, "file_rename", "src_name"),
        [&service](Request& r, const Reply&, TrendRow& row) { return Moved(service, r, row); });
  Watch(service, "File.move", NodeTrend(service, "file_move", "src_name"),
        [&service](Request& r, const Reply&, TrendRow& row) { return Moved(service, r, row); });

  // An added file: "file_update" when its path already held one. A file whose content the
  // service holds is placed by the address request itself ("autoCommit" 1).
  Watch(service, "Sync.getAddrV4", FileTrend(service, [](Service&, Request& r) { return r.Param("fname"); }),
        [&service](Request& r, const Reply& reply, TrendRow& row) {
          return RootAttr(reply.body, "autoCommit") == "1" && Placed(service, r, row);
        });
  Watch(service, "Sync.addFile", FileTrend(service, [](Service& s, Request& r) {
          auto ticket = s.store().Ticket(r.account->id, r.Param("tk"));
          return ticket ? ticket->fname : std::string();
        }),
        [&service](Request& r, const Reply&, TrendRow& row) { return Placed(service, r, row); });

  // Shares: the paths travel in the form field "name", "|"-joined and URL-encoded.
  Watch(
      service, "Link.createFile",
      [&service](Request& r) -> std::optional<TrendRow> {
        TrendRow row;
        row.action = "share_add";
        row.terminal = Terminal(r);
        for (const std::string& raw : SplitBar(UrlDecode(Find(r.form, "name"), false))) {
          auto node = service.store().Resolve(r.account->id, Slashed(raw));
          if (!node) return std::nullopt;
          row.extras.push_back(ExtraOf(service, r.account->id, *node));
        }
        if (row.extras.empty()) return std::nullopt;
        row.target = row.extras.front().fname;
        row.ftype = row.extras.size() == 1 ? "file" : "multi";
        return row;
      },
      [](Request&, const Reply& reply, TrendRow& row) {
        for (TrendExtraRow& e : row.extras) e.shorturl = RootAttr(reply.body, "shorturl");
        return true;
      });
  Watch(
      service, "Link.cancelShareLink",
      [](Request& r) -> std::optional<TrendRow> {
        TrendRow row;
        row.action = "share_delete";
        row.terminal = Terminal(r);
        row.target = r.Param("shorturl");
        TrendExtraRow extra;
        extra.shorturl = row.target;
        row.extras.push_back(extra);
        return row;
      },
      Keep);
  Watch(service, "Link.cancelShareNode", NodeTrend(service, "share_delete", "path"), Keep);
}

}  // namespace cloudservice
