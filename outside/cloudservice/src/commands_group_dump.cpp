// GroupFile.dump*: copies made by the service between a group and the caller's own space
// ("Pan"), and GroupFile.getNodeByNamesForDump, the names a group folder already holds.
// Copies share the files' content (by hash); a name already taken in the target is given a
// " (n)" suffix, unless an import into the group asks to replace (files) or merge (folders).
#include "group_registry.h"
#include "spaces.h"

namespace cloudservice {

namespace {

std::function<void(int64_t)> RecordOwner(Service& service, const std::string& gid, const std::string& qid) {
  return [&service, gid, qid](int64_t nid) {
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    auto it = registry.groups.find(gid);
    if (it != registry.groups.end()) it->second.owners[nid] = qid;
  };
}

// Copies each "nid[-flag]" of `list` from one space into the folder of another; an
// "error_list" element per node that could not be copied.
Reply CopyList(Service& service, const std::vector<std::string>& list, int64_t from, int64_t to, int64_t folder,
               bool fromPan, const std::function<void(int64_t)>& placed, bool wantDir) {
  Store& store = service.store();
  XmlReply reply;
  for (const auto& entry : list) {
    const size_t dash = entry.find('-');
    const std::string nidText = entry.substr(0, dash);
    const bool replace = fromPan && dash != std::string::npos && entry.substr(dash + 1) == "0";
    const int64_t nid = std::strtoll(nidText.c_str(), nullptr, 10);
    auto node = nid > 0 ? store.NodeById(from, nid) : std::nullopt;
    if (!node || node->status != 0 || node->isDir != wantDir) {
      reply.Child("error_list").Attr("old_nid", nidText).Attr("errno", fromPan ? static_cast<int>(kErrSourceMissing) : static_cast<int>(kErrGroupSourceMissing));
      continue;
    }
    CopyAcross(store, from, *node, to, folder, replace, placed);
  }
  return Reply::Xml(reply.Finish());
}

}  // namespace

void RegisterGroupDumpCommands(Service& service) {
  // Both ways the member is checked in the copy's write (InGroupWrite): one removed meanwhile
  // takes nothing out of the group and puts nothing in.
  auto toPan = [&service](Request& r, bool dir) {
    const auto list = dir ? std::vector<std::string>{r.Param("group_nid")} : SplitBar(UrlDecode(Find(r.form, "group_nids")));
    return InGroupWrite(service, r, [&](const GroupCall& call) -> Reply {
      auto folder = service.store().Resolve(r.account->id, r.Param("destpath"));
      if (!folder || !folder->isDir) return Reply::Error(kErrDestMissing, "target folder missing");
      Reply reply = CopyList(service, list, call.space.id, r.account->id, folder->nid, false, [](int64_t) {}, dir);
      if (dir && reply.body.find("error_list") != std::string::npos) return Reply::Error(kErrGroupSourceMissing, "source missing");
      return reply;
    });
  };
  auto toGroup = [&service](Request& r, bool dir) {
    const auto list = dir ? std::vector<std::string>{r.Param("pan_nid") + (r.Param("is_rename") == "0" ? "-0" : "-1")}
                          : SplitBar(UrlDecode(Find(r.form, "pan_nids")));
    return InGroupWrite(service, r, [&](const GroupCall& call) -> Reply {
      auto folder = service.store().Resolve(call.space.id, r.Param("destpath"));
      if (!folder || !folder->isDir) return Reply::Error(kErrGroupSourceMissing, "target folder missing");
      Reply reply = CopyList(service, list, r.account->id, call.space.id, folder->nid, true,
                             RecordOwner(service, call.access.group.gid, r.account->qid), dir);
      if (dir && reply.body.find("error_list") != std::string::npos) return Reply::Error(kErrSourceMissing, "source missing");
      return reply;
    });
  };
  service.Register({"GroupFile.dumpDirFromGroupToPan", Auth::kToken, [toPan](Request& r) { return toPan(r, true); }});
  service.Register({"GroupFile.dumpFileFromGroupToPan", Auth::kToken, [toPan](Request& r) { return toPan(r, false); }});
  service.Register({"GroupFile.dumpDirFromPanToGroup", Auth::kToken, [toGroup](Request& r) { return toGroup(r, true); }});
  service.Register({"GroupFile.dumpFileFromPanToGroup", Auth::kToken, [toGroup](Request& r) { return toGroup(r, false); }});
  // "dir" and the form field "fnames" (names joined by "|", folders ending in "/"): the
  // names the folder already holds, with their owners.
  service.Register({"GroupFile.getNodeByNamesForDump", Auth::kToken, [&service](Request& r) {
    Reply refused;
    auto call = OpenGroupCall(service, r, &refused);
    if (!call) return refused;
    Store& store = service.store();
    auto folder = store.Resolve(call->space.id, r.Param("dir"));
    XmlReply reply;
    if (!folder || !folder->isDir) return Reply::Xml(reply.Finish());
    for (std::string name : SplitBar(UrlDecode(Find(r.form, "fnames")))) {
      const bool wantDir = !name.empty() && name.back() == '/';
      if (wantDir) name.pop_back();
      auto node = store.Child(call->space.id, folder->nid, name);
      if (!node) continue;
      auto owner = call->access.group.owners.find(node->nid);
      reply.Child("node_list")
          .Attr("name", name + (node->isDir ? "/" : ""))
          .Attr("qid", owner == call->access.group.owners.end() ? std::string() : owner->second);
    }
    return Reply::Xml(reply.Finish());
  }});
}

}  // namespace cloudservice
