/*
 * Keeps separate store accounts, called spaces, for groups and safe boxes, and copies or places
 * files in them. A space is made on first need, and the maps that lead from a group, an owner or
 * an upload ticket to its account are kept per service under one lock. An upload starts in
 * SpaceAddr, which checks the request, binds a ticket to the space and places the file at once if
 * its content is already held; otherwise SpaceAddFile places it once the content is there. The
 * lock is not recursive, so code holding it must not call another function here that takes it.
 */
#include "spaces.h"

#include "safebox_authority.h"

#include <map>
#include <memory>
#include <mutex>

namespace cloudservice {

namespace {

// An empty keyHash marks a box that SafeBoxOf made before a key was chosen; OpenSafeBox then sets
// the key.
struct SafeBox {
  int64_t space = 0;
  std::string keyHash;  // SHA-256 of the key
};

// The spaces of one service.
struct Spaces {
  std::mutex lock;
  std::map<std::string, int64_t> groups;  // gid -> space account
  std::map<int64_t, SafeBox> safeBoxes;   // owner -> safe box
  std::map<std::string, int64_t> tickets;  // upload ticket -> the space it was issued for
};

Spaces& SpacesOf(Service& service) { return PerService<Spaces>(service); }

// The random suffix tells apart spaces made with the same word, such as "group". The q and t
// values are dropped, since callers need only the account.
std::optional<Account> NewSpace(Service& service, const std::string& name) {
  std::string q, t;
  return service.store().CreateAccount(name + ":" + RandomToken(8), RandomToken(32), service.settings().defaultQuota,
                                       &q, &t);
}

// Places the ticket's file in the space, in one write with `how`'s check; the refusal, if any.
std::optional<Reply> PlaceInSpace(Store& store, const Request& r, const Account& space, const UploadTicket& ticket,
                                  const SpacePlacement& how, int64_t* ver) {
  std::optional<Reply> refused;
  store.db().Write([&] {
    // Runs inside the write, so what it checks cannot be changed by another writer before the file
    // is placed.
    if (how.allowed && (refused = how.allowed())) return;
    int64_t nid = 0;
    int err = 0;
    if (!PlaceUploadedFile(store, space, ticket, r.Param("is_createdir") == "1", ver, &err, &nid)) {
      refused = Reply::Error(err, "cannot add the file");
      return;
    }
    // Reached only after a successful placement and still in the same write, so what the hook
    // stores belongs to the same transaction as the node.
    if (how.placed) how.placed(nid);
  });
  return refused;
}

}  // namespace

// If "a.txt" is taken it tries "a (1).txt", then "a (2).txt". Only the last dot splits the name,
// and a leading dot does not: ".profile" becomes ".profile (1)". The name is only sure to stay
// free if the caller inserts it within the same write.
std::string FreeName(Store& store, int64_t account, int64_t parent, const std::string& name) {
  if (!store.Child(account, parent, name)) return name;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!store.Child(account, parent, candidate)) return candidate;
  }
}

void CopyAcross(Store& store, int64_t from, const Node& source, int64_t to, int64_t parent, bool replace,
                const std::function<void(int64_t)>& placed) {
  auto existing = store.Child(to, parent, source.name);
  std::string name = source.name;
  // A folder meeting a folder is merged: the existing one keeps its nid and its other children,
  // `placed` is not called for it, and its children replace their namesakes in turn.
  if (existing && replace && existing->isDir && source.isDir) {
    for (const auto& child : store.Children(from, source.nid)) CopyAcross(store, from, child, to, existing->nid, true, placed);
    return;
  }
  // Any other clash under `replace`, such as a file over a file or over a folder, removes the
  // whole existing item first. Without `replace` the copy takes a free name instead.
  if (existing && replace) {
    store.DeleteTree(to, existing->nid, store.Bump(to));
  } else if (existing) {
    name = FreeName(store, to, parent, name);
  }
  // The copy keeps the source's remaining fields, fhash among them, so no file content is read or
  // written here.
  Node copy = source;
  copy.pid = parent;
  copy.name = name;
  // The folder goes in before its children, because they need its new nid as their parent.
  const int64_t nid = store.InsertNode(to, copy);
  placed(nid);
  if (!source.isDir) return;
  for (const auto& child : store.Children(from, source.nid)) CopyAcross(store, from, child, to, nid, false, placed);
}

// Looking up and creating happen under one lock, so two first requests for a group cannot make two
// spaces. If the account cannot be made nothing is recorded, and the next call tries again.
std::optional<Account> GroupSpace(Service& service, const std::string& gid) {
  int err = 0;
  if (gid.empty() || !ValidName(gid, &err)) return std::nullopt;
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.groups.find(gid);
  if (it != spaces.groups.end()) return service.store().AccountById(it->second);
  auto account = NewSpace(service, "group");
  if (account) spaces.groups[gid] = account->id;
  return account;
}

// An owner without a box gets one with this key, a box without a key takes this one as its key,
// and otherwise the key must match. False means an empty or wrong key, or a space that could not
// be made.
bool OpenSafeBox(Service& service, const Account& owner, const std::string& key) {
  if (key.empty()) return false;
  // A session key of an accepted password opens the safe box as well.
  if (SafeBoxKeyLive(service, owner, key)) return SafeBoxOf(service, owner).has_value();
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.safeBoxes.find(owner.id);
  if (it != spaces.safeBoxes.end() && it->second.keyHash.empty()) {
    it->second.keyHash = Sha256Hex(key);
    return true;
  }
  if (it != spaces.safeBoxes.end()) return ConstantTimeEqual(it->second.keyHash, Sha256Hex(key));
  auto account = NewSpace(service, "safebox");
  if (!account) return false;
  spaces.safeBoxes[owner.id] = {account->id, Sha256Hex(key)};
  return true;
}

// Unlike OpenSafeBox, an ordinary key neither makes a box nor sets its key here: a missing box, a
// box without a key and a wrong key all leave kErrSafeKey in `err`.
std::optional<Account> SafeBoxSpace(Service& service, const Account& owner, const std::string& key, int* err) {
  *err = kErrSafeKey;
  if (key.empty()) return std::nullopt;
  if (SafeBoxKeyLive(service, owner, key)) {
    auto space = SafeBoxOf(service, owner);
    if (space) *err = 0;
    return space;
  }
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.safeBoxes.find(owner.id);
  if (it == spaces.safeBoxes.end() || it->second.keyHash.empty() ||
      !ConstantTimeEqual(it->second.keyHash, Sha256Hex(key)))
    return std::nullopt;
  *err = 0;
  return service.store().AccountById(it->second.space);
}

Reply SpaceAddr(Service& service, Request& r, const Account& space, const std::string& path,
                const SpacePlacement& how) {
  Store& store = service.store();
  UploadTicket t;
  // The ticket belongs to the account that asks, not to the space; SpaceAddFile looks it up by
  // that account and finds the space through the tickets map.
  t.account = r.account->id;
  t.fname = path;
  t.fhash = r.Param("fhash");
  // The fallback of -1 makes a missing size fail the check below, while a size of 0 passes.
  t.fsize = r.Int("fsize", -1);
  t.fctime = r.Int("fctime");
  t.fmtime = r.Int("fmtime");
  t.fattr = r.Int("fattr");
  if (t.fsize < 0 || t.fhash.size() != 40) return Reply::Error(kErrBadParam, "bad file fields");
  // The size is signed as the text the client sent, not as the parsed number, and the name is the
  // `path` argument.
  ParamList sumPairs{{"qid", r.account->qid}, {"fhash", t.fhash}, {"fname", path}, {"fsize", r.Param("fsize")}};
  if (!ConstantTimeEqual(SignPairs(sumPairs, service.settings().signSecret), r.Param("fsum")))
    return Reply::Error(kErrBadSign, "bad file checksum");
  if (t.fsize > service.settings().maxFileSize) return Reply::Error(kErrTooLarge, "file too large");
  auto parts = SplitPath(path);
  int err = 0;
  if (parts.empty()) return Reply::Error(kErrNameInvalid, "no name");
  for (const auto& part : parts)
    if (!ValidName(part, &err)) return Reply::Error(err, "bad name");
  t.tk = RandomToken(32);
  store.PutTicket(t);
  {
    Spaces& spaces = SpacesOf(service);
    // Held only for this block: PlaceInSpace later runs the caller's hooks, and one that asked for
    // this lock would otherwise block on its own thread.
    std::lock_guard<std::mutex> hold(spaces.lock);
    spaces.tickets[t.tk] = space.id;
  }
  const std::string& self = service.selfAddress;
  XmlReply reply;
  reply.Attr("tk", t.tk).Attr("compress", 1).Attr("http", self).Attr("addr_1", self + ",0,n").Attr("addr_2", "");
  reply.Attr("backup", "").Attr("url_1", "").Attr("url_2", "").Attr("up", "");
  // With the content already held the file is placed now and autoCommit 1 returns its version.
  // Otherwise autoCommit 0 tells the client to send the content and commit with the ticket. A
  // refused placement replaces the whole reply.
  if (UploadContentHeld(store, t.fhash, t.fsize)) {
    int64_t ver = 0;
    if (auto refused = PlaceInSpace(store, r, space, t, how, &ver)) return *refused;
    reply.Attr("autoCommit", 1).Attr("ver", ver);
  } else {
    reply.Attr("autoCommit", 0).Attr("ver", 0);
  }
  return Reply::Xml(reply.Finish());
}

std::optional<Account> TicketSpace(Service& service, const std::string& tk) {
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.tickets.find(tk);
  if (it == spaces.tickets.end()) return std::nullopt;
  return service.store().AccountById(it->second);
}

// Makes the box without a key if there is none. SafeBoxSpace refuses ordinary keys for such a box
// until OpenSafeBox has set one.
std::optional<Account> SafeBoxOf(Service& service, const Account& owner) {
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.safeBoxes.find(owner.id);
  if (it != spaces.safeBoxes.end()) return service.store().AccountById(it->second.space);
  auto account = NewSpace(service, "safebox");
  if (account) spaces.safeBoxes[owner.id] = {account->id, std::string()};
  return account;
}

// Only looks: an owner without a box gets nothing and none is made.
std::optional<Account> OwnSafeBox(Service& service, const Account& owner) {
  Spaces& spaces = SpacesOf(service);
  std::lock_guard<std::mutex> hold(spaces.lock);
  auto it = spaces.safeBoxes.find(owner.id);
  if (it == spaces.safeBoxes.end()) return std::nullopt;
  return service.store().AccountById(it->second.space);
}

Reply SpaceAddFile(Service& service, Request& r, const Account& space, const SpacePlacement& how) {
  Store& store = service.store();
  auto t = store.Ticket(r.account->id, r.Param("tk"));
  auto issuedFor = TicketSpace(service, r.Param("tk"));
  // A ticket names the space it was issued for: it cannot place its file anywhere else.
  if (!t || !issuedFor || issuedFor->id != space.id || (r.Has("fname") && r.Param("fname") != t->fname)) return Reply::Error(kErrTicket, "unknown upload token");
  // Checked before placing, so that no node is added for content the store does not hold.
  if (!UploadContentHeld(store, t->fhash, t->fsize)) return Reply::Error(kErrCommitIncomplete, "content not stored");
  int64_t ver = 0;
  if (auto refused = PlaceInSpace(store, r, space, *t, how, &ver)) return *refused;
  return Reply::Xml(XmlReply().Attr("ver", ver).Finish());
}

// The path is looked up in the space's account, but the download ticket is made for the account
// that asks.
Reply SpaceDownloadInfo(Service& service, const Request& r, const Account& space, const Node& node) {
  const std::string& self = service.selfAddress;
  XmlReply reply;
  reply.Child("file_info")
      .Attr("fhash", node.fhash)
      .Attr("fsize", node.size)
      .Attr("ctime", node.ctime)
      .Attr("mtime", node.mtime)
      .Attr("ver", node.ver)
      .Attr("fpath", service.store().PathOf(space.id, node))
      .Attr("nid", node.nid)
      .Attr("dt", MakeDownloadTicket(service, r.account->id, node.fhash))
      .Attr("compress", 1)
      .Attr("http", self)
      .Attr("addr_1", self + ",0,n")
      .Attr("addr_2", "")
      .Attr("backup", "")
      .Attr("url_1", "")
      .Attr("url_2", "");
  return Reply::Xml(reply.Finish());
}

}  // namespace cloudservice
