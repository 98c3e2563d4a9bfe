// The safe box's password check (Authority.*) and its file commands (SFile.*). Every SFile
// request carries the session key of an accepted password as "safe_key" (1002 without a live
// one); a successful reply hands the key back in Set-Cookie, SFile.saveSafeKey with a new life.
//
//   SFile.getNodeListByNid   nid (0: the root), nodetype ("dir" or "file"), thumb=1 + size
//   SFile.recycle            nids ("|")
//   SFile.createDir          fname (the new folder's path; its parent must exist)
//   SFile.rename             nid, new_name (a folder's ends in "/")
//   SFile.move               nids, dst_nid
//   SFile.transportFromSafeBoxP / transportToSafeBoxP
//                            new_ppath (target folder), form field "paths" (paths joined by
//                            "|", folders ending in "/", percent-encoded once more): the
//                            items move between the safe box and the owner's own space
#include <cstdlib>

#include "pictures.h"
#include "safebox_authority.h"
#include "spaces.h"

namespace cloudservice {

namespace {

// Counts the listed paths of one transport request; what a listed folder holds is not counted.
constexpr size_t kMaxTransportItems = 8000;
// In SFile.createDir this bounds the path alone, in a transport the item's path and the target
// folder's path added together.
constexpr size_t kMaxPathBytes = 1024;

// What WithSafeKey hands to a command: the safe box as an account of its own, whose id the store
// calls take, and the key with its life for the cookie.
struct SafeBoxCall {
  Account space;
  SafeBoxKeyGrant grant;
};

// Wraps a command so that its body runs only with a live key and an existing safe box. The body is
// copied into the returned function but the service is kept by reference, so the service must
// outlive the registered command.
template <typename F>
std::function<Reply(Request&)> WithSafeKey(Service& service, F body, bool renew = false) {
  return [&service, body, renew](Request& r) {
    SafeBoxCall call;
    call.grant.key = r.Param("safe_key");
    // Also fills in grant.life, which the cookie below needs. Only SFile.saveSafeKey passes renew
    // as true.
    if (!SafeBoxKeyLive(service, *r.account, call.grant.key, renew, &call.grant.life))
      return Reply::Error(kErrSafeBoxKey, "safe key not valid");
    auto space = SafeBoxOf(service, *r.account);
    if (!space) return Reply::Error(kErrSafeBoxKey, "no safe box");
    call.space = *space;
    Reply reply = body(r, call);
    // Success is read from the reply's text, so a body must answer with the usual response element
    // and errno="0" to get its cookie. A refused command sends no cookie.
    if (reply.body.find("<response errno=\"0\"") != std::string::npos) reply.headers.push_back(SafeKeyCookie(call.grant));
    return reply;
  };
}

// A command whose checks and changes are one write (InOneWrite), once its key let it in.
template <typename F>
auto CheckedInOneWrite(Service& service, F body) {
  // Has to sit inside WithSafeKey, which supplies the SafeBoxCall; the key is thus checked before
  // the write begins. Whatever the body looks up still holds when it makes its changes, as both
  // are in the same write.
  return [&service, body](Request& r, SafeBoxCall& call) {
    return InOneWrite(service.store(), [&] { return body(r, call); });
  };
}

// Drops pieces that are not whole positive numbers without an error: "12|x|0|-3|7" gives 12 and 7.
// Repeated ids stay in the list, and callers must handle an empty result.
std::vector<int64_t> Nids(const std::string& text) {
  std::vector<int64_t> nids;
  for (const auto& piece : SplitBar(text)) {
    char* end = nullptr;
    const int64_t nid = std::strtoll(piece.c_str(), &end, 10);
    if (end && *end == '\0' && nid > 0) nids.push_back(nid);
  }
  return nids;
}

// Climbs from folder through the parent ids until it meets ancestor or the root, 0. A folder
// counts as inside itself. If folder 9 lies in folder 5, asking for 9 within 5 visits 9, then 5,
// and gives true; starting at the root gives false at once.
bool Inside(Store& store, int64_t account, int64_t folder, int64_t ancestor) {
  for (int64_t at = folder; at != 0;) {
    if (at == ancestor) return true;
    auto node = store.NodeById(account, at);
    if (!node) return false;
    at = node->pid;
  }
  return false;
}

// Moves each listed path of one account into the folder of another (by copy and delete).
Reply Transport(Service& service, Request& r, int64_t from, int64_t to) {
  // The target is looked up in the receiving account and the paths in the giving one, so the ids
  // of the two must not be mixed. Every path is checked before the first item is copied.
  Store& store = service.store();
  const std::string target = r.Param("new_ppath");
  auto folder = store.Resolve(to, target);
  if (!folder || !folder->isDir) return Reply::Error(kErrDestMissing, "target folder not found");
  const auto paths = SplitBar(UrlDecode(Find(r.form, "paths")));
  if (paths.empty()) return Reply::Error(kErrBadParam, "no paths");
  if (paths.size() > kMaxTransportItems) return Reply::Error(kErrSafeBoxTooMany, "too many items");
  std::vector<Node> nodes;
  for (const auto& path : paths) {
    // A path of 1000 bytes with a target of 30 makes 1030 and is refused.
    if (path.size() + target.size() > kMaxPathBytes) return Reply::Error(kErrNameTooLong, "path too long");
    auto node = store.Resolve(from, path);
    // Id 0 is the root, which cannot itself be moved.
    if (!node || node->nid == 0) return Reply::Error(kErrSourceMissing, "source not found");
    nodes.push_back(*node);
  }
  for (const Node& node : nodes) {
    // The copy must come before the delete, which takes away the tree it reads from.
    CopyAcross(store, from, node, to, folder->nid, false, [](int64_t) {});
    store.DeleteTree(from, node.nid, store.Bump(from));
  }
  return Reply::Xml(XmlReply().Finish());
}

}  // namespace

void RegisterSFileCommands(Service& service) {
  service.Register({"Authority.checkSafeBoxOpen", Auth::kToken, [&service](Request& r) {
    if (!SafeBoxEnabled(service, *r.account)) return Reply::Error(kErrSafeBoxNotEnabled, "safe box not enabled");
    return Reply::Xml(XmlReply().Finish());
  }});
  service.Register({"Authority.checkPass", Auth::kToken, [&service](Request& r) {
    SafeBoxKeyGrant grant;
    const int err = CheckSafeBoxPass(service, *r.account, r.Param("pass"), &grant);
    if (err != 0) return Reply::Error(err, "password refused");
    SafeBoxOf(service, *r.account);
    Reply reply = Reply::Xml(XmlReply().Attr("expire", grant.life).Finish());
    // Later SFile requests must send this key back as "safe_key"; the "expire" attribute tells the
    // client the same life as the grant in the cookie.
    reply.headers.push_back(SafeKeyCookie(grant));
    return reply;
  }});
  // The body does nothing itself: the renewal and the new cookie both come from the wrapper.
  service.Register({"SFile.saveSafeKey", Auth::kToken,
                    WithSafeKey(service, [](Request&, SafeBoxCall&) { return Reply::Xml(XmlReply().Finish()); }, true)});
  service.Register({"SFile.getNodeListByNid", Auth::kToken, WithSafeKey(service, [&service](Request& r, SafeBoxCall& call) {
    Store& store = service.store();
    const int64_t nid = r.Int("nid", -1);
    std::optional<Node> folder;
    // The root has no node to load, so for 0 the folder stays empty and only the id is used. An
    // absent nid becomes -1 and ends as "folder not found".
    if (nid != 0) folder = nid > 0 ? store.NodeById(call.space.id, nid) : std::nullopt;
    if (nid != 0 && (!folder || !folder->isDir)) return Reply::Error(kErrNotFound, "folder not found");
    std::string base = nid == 0 ? "/" : store.PathOf(call.space.id, *folder);
    // Names go out as full paths, so the base needs its slash: in folder "/a", the file "c.txt"
    // becomes "/a/c.txt" and the folder "b" becomes "/a/b/".
    if (base.empty() || base.back() != '/') base += '/';
    const std::string nodeType = r.Param("nodetype");
    const std::string thumbSize = r.Param("thumb") == "1" ? r.Param("size") : std::string();
    XmlReply reply;
    for (const Node& n : store.Children(call.space.id, nid)) {
      // Any other nodetype, or none, lists both files and folders.
      if ((nodeType == "dir" && !n.isDir) || (nodeType == "file" && n.isDir)) continue;
      auto& entry = reply.Child("node_list");
      entry.Attr("name", base + n.name + (n.isDir ? "/" : ""))
          .Attr("nid", n.nid)
          .Attr("pid", n.pid)
          .Attr("type", n.isDir ? 1 : 0)
          .Attr("count_size", n.size)
          .Attr("file_hash", n.fhash)
          .Attr("modify_time", n.mtime)
          .Attr("attribute", n.attr)
          .Attr("version", n.ver)
          .Attr("scid", r.account->qid);
      if (!thumbSize.empty() && !n.isDir && IsPictureName(n.name))
        entry.Attr("thumb", PictureAddress(service, n.fhash, thumbSize));
    }
    return Reply::Xml(reply.Finish());
  })});
  service.Register({"SFile.recycle", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    Store& store = service.store();
    const auto nids = Nids(r.Param("nids"));
    if (nids.empty()) return Reply::Error(kErrBadParam, "no nids");
    // All ids are looked up before the first delete, so one unknown id refuses the request with
    // nothing removed.
    for (int64_t nid : nids)
      if (!store.NodeById(call.space.id, nid)) return Reply::Error(kErrSourceMissing, "source not found");
    for (int64_t nid : nids)
      if (store.NodeById(call.space.id, nid)) store.DeleteTree(call.space.id, nid, store.Bump(call.space.id));
    return Reply::Xml(XmlReply().Finish());
  }))});
  service.Register({"SFile.createDir", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    Store& store = service.store();
    const std::string path = r.Param("fname");
    if (path.size() > kMaxPathBytes) return Reply::Error(kErrNameTooLong, "path too long");
    auto parts = SplitPath(path);
    int err = 0;
    if (parts.empty()) return Reply::Error(kErrNameInvalid, "no name");
    for (const auto& part : parts)
      if (!ValidName(part, &err)) return Reply::Error(err, "bad name");
    int64_t parent = 0;
    // Walks every part but the last: for "/a/b/c" it finds "a", then "b" within it, and "c" is the
    // name to make. A single part leaves the parent at 0, the root. A file in the place of a
    // folder counts as a missing parent.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      auto next = store.Child(call.space.id, parent, parts[i]);
      if (!next || !next->isDir) return Reply::Error(kErrParentMissing, "parent not found");
      parent = next->nid;
    }
    if (store.Child(call.space.id, parent, parts.back())) return Reply::Error(kErrExists, "name exists");
    Node dir;
    dir.pid = parent;
    dir.name = parts.back();
    dir.isDir = true;
    dir.ctime = dir.mtime = Now();
    return Reply::Xml(XmlReply().Attr("nid", store.InsertNode(call.space.id, dir)).Finish());
  }))});
  service.Register({"SFile.rename", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    Store& store = service.store();
    const int64_t nid = r.Int("nid", 0);
    auto node = nid > 0 ? store.NodeById(call.space.id, nid) : std::nullopt;
    if (!node) return Reply::Error(kErrSourceMissing, "source not found");
    auto parts = SplitPath(r.Param("new_name"));
    int err = 0;
    // Exactly one part is allowed, so a rename cannot move the node to another folder. With no
    // parts the size test ends the condition before back() is reached, and err is still 0, hence
    // the fallback code.
    if (parts.size() != 1 || !ValidName(parts.back(), &err)) return Reply::Error(err ? err : kErrNameInvalid, "bad name");
    // A change of letter case only is a rename of the node itself.
    auto clash = store.Child(call.space.id, node->pid, parts.back());
    if (clash && clash->nid != node->nid) return Reply::Error(kErrExists, "name exists");
    Node renamed = *node;
    renamed.name = parts.back();
    renamed.mtime = Now();
    store.UpdateNode(call.space.id, renamed);
    return Reply::Xml(XmlReply().Finish());
  }))});
  service.Register({"SFile.move", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    Store& store = service.store();
    const auto nids = Nids(r.Param("nids"));
    const int64_t dst = r.Int("dst_nid", -1);
    // The default of -1 sets an absent "dst_nid" apart from 0, which is a valid target, the root.
    if (nids.empty() || dst < 0) return Reply::Error(kErrBadParam, "no nids");
    if (dst != 0) {
      auto folder = store.NodeById(call.space.id, dst);
      if (!folder || !folder->isDir) return Reply::Error(kErrDestMissing, "target folder not found");
    }
    std::vector<Node> nodes;
    for (int64_t nid : nids) {
      auto node = store.NodeById(call.space.id, nid);
      if (!node) return Reply::Error(kErrSourceMissing, "source not found");
      // Putting folder 5 into its own subfolder 9 would make each the ancestor of the other and
      // cut both off from the root.
      if (Inside(store, call.space.id, dst, nid)) return Reply::Error(kErrBadParam, "into itself");
      // An item that is already in the target folder would find itself under its own name, so the
      // name check is left out for it.
      if (node->pid != dst && store.Child(call.space.id, dst, node->name)) return Reply::Error(kErrExists, "name exists");
      nodes.push_back(*node);
    }
    // Each node is taken by value so its parent can be changed here; name and times stay as they
    // were. This starts only after every item has passed the checks above.
    for (Node node : nodes) {
      node.pid = dst;
      store.UpdateNode(call.space.id, node);
    }
    return Reply::Xml(XmlReply().Finish());
  }))});
  // The two transports differ only in the order of the account ids: the first is emptied of the
  // items, the second receives them. Here the items leave the safe box for the caller's own space.
  service.Register({"SFile.transportFromSafeBoxP", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    return Transport(service, r, call.space.id, r.account->id);
  }))});
  service.Register({"SFile.transportToSafeBoxP", Auth::kToken, WithSafeKey(service, CheckedInOneWrite(service, [&service](Request& r, SafeBoxCall& call) {
    return Transport(service, r, r.account->id, call.space.id);
  }))});
}

}  // namespace cloudservice
