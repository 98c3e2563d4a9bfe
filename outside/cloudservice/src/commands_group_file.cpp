// GroupFile.*: listing a group folder ("file_info" and "dir_info" elements, with the owner
// of each file), moving files to the group's recycle bin, renaming them, making folders, and
// the counts of files that others added since the member last looked. Every command
// runs on the group's own cluster host and only for its members (CheckGroupAccess); the
// creator and managers may change every file, other members only their own. The commands that
// change files check the member in the write that changes them (InGroupWrite).
#include "admin_groups.h"
#include "group_registry.h"
#include "pictures.h"
#include "spaces.h"

namespace cloudservice {

namespace {

std::string OwnerOf(const GroupRecord& group, int64_t nid) {
  auto it = group.owners.find(nid);
  return it == group.owners.end() ? std::string() : it->second;
}

bool MayChange(const GroupAccess& access, const std::string& qid, int64_t nid) {
  return access.role == kRoleCreator || access.role == kRoleManager || OwnerOf(access.group, nid) == qid;
}

}  // namespace

void RegisterGroupFileCommands(Service& service) {
  service.Register({"GroupFile.getNodeList", Auth::kToken, WithGroupCall(service, [&service](Request& r, const GroupCall& call) {
    const GroupAccess* access = &call.access;
    const Account* space = &call.space;
    Store& store = service.store();
    std::string folderPath = r.Param("path");
    auto folder = store.Resolve(space->id, folderPath);
    // A folder that is not there (gone, or typed by hand) is a missing source, as for the
    // other group file commands.
    if (!folder || !folder->isDir) return Reply::Error(kErrGroupSourceMissing, "folder not found");
    if (folderPath.empty() || folderPath.back() != '/') folderPath += '/';
    const bool filesOnly = r.Param("nodetype") == "file";
    // "thumb" = 1 with a "size": picture files carry the address of their thumbnail.
    const std::string thumbSize = r.Param("thumb") == "1" ? r.Param("size") : std::string();
    XmlReply reply;
    auto children = store.Children(space->id, folder->nid);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Node& n : children) {
        if (n.isDir != (pass == 1) || (filesOnly && n.isDir)) continue;
        const std::string owner = OwnerOf(access->group, n.nid);
        auto& entry = reply.Child(n.isDir ? "dir_info" : "file_info");
        entry
            .Attr("fname", folderPath + n.name + (n.isDir ? "/" : ""))
            .Attr("fattr", n.attr)
            .Attr("fsize", n.size)
            .Attr("ver", n.ver)
            .Attr("fhash", n.fhash)
            .Attr("mtime", GroupTimeText(n.mtime))
            .Attr("nid", n.nid)
            .Attr("pid", n.pid)
            .Attr("qid", owner)
            .Attr("uname", owner);
        if (!thumbSize.empty() && !n.isDir && IsPictureName(n.name))
          entry.Attr("thumb", PictureAddress(service, n.fhash, thumbSize));
      }
    }
    return Reply::Xml(reply.Finish());
  })});
  // "fpaths" (form field): paths joined by "|", folders ending in "/", the whole list
  // form-encoded once more by the client (spaces as '+'). All or nothing: a path
  // that is missing or that the caller may not change refuses the whole request.
  service.Register({"GroupFile.recycle", Auth::kToken, WithGroupWrite(service, [&service](Request& r, const GroupCall& call) {
    const Account* space = &call.space;
    Store& store = service.store();
    const auto paths = SplitBar(UrlDecode(Find(r.form, "fpaths")));
    if (paths.empty()) return Reply::Error(kErrBadParam, "no paths");
    std::vector<Node> nodes;
    for (const auto& path : paths) {
      auto node = store.Resolve(space->id, path);
      if (!node || node->nid == 0) return Reply::Error(kErrGroupSourceMissing, "source not found");
      if (!MayChange(call.access, r.account->qid, node->nid)) return Reply::Error(kErrGroupNoRight, "not yours");
      nodes.push_back(*node);
    }
    for (const Node& node : nodes) store.DeleteTree(space->id, node.nid, store.Bump(space->id));
    return Reply::Xml(XmlReply().Finish());
  })});
  service.Register({"GroupFile.rename", Auth::kToken, WithGroupWrite(service, [&service](Request& r, const GroupCall& call) {
    const Account* space = &call.space;
    Store& store = service.store();
    auto node = store.Resolve(space->id, r.Param("src_name"));
    if (!node || node->nid == 0) return Reply::Error(kErrGroupSourceMissing, "source not found");
    if (!MayChange(call.access, r.account->qid, node->nid)) return Reply::Error(kErrGroupNoRight, "not yours");
    auto parts = SplitPath(r.Param("new_name"));
    int err = 0;
    if (parts.empty() || !ValidName(parts.back(), &err)) return Reply::Error(err ? err : kErrNameInvalid, "bad name");
    if (store.Child(space->id, node->pid, parts.back())) return Reply::Error(kErrGroupNameExists, "name exists");
    Node renamed = *node;
    renamed.name = parts.back();
    renamed.mtime = Now();
    store.UpdateNode(space->id, renamed);
    return Reply::Xml(XmlReply().Finish());
  })});
  service.Register({"GroupFile.createDir", Auth::kToken, WithGroupWrite(service, [&service](Request& r, const GroupCall& call) {
    if (call.access.role != kRoleCreator && call.access.role != kRoleManager)
      return Reply::Error(kErrGroupNoRight, "not a manager");
    std::string path = r.Param("dname");
    while (!path.empty() && path.back() == '/') path.pop_back();
    int err = 0;
    const int64_t nid = PutGroupNode(service, call.space, call.access.group.gid, path + "/", r.account->qid, {}, &err);
    if (nid == 0) return Reply::Error(err == kErrExists ? kErrGroupNameExists : err, "not made");
    return Reply::Xml(XmlReply().Attr("nid", nid).Finish());
  })});
  // "gids": the caller's groups on this host, joined by "|".
  service.Register({"GroupFile.getFileUpdateCount", Auth::kToken, [&service](Request& r) {
    XmlReply reply;
    for (const auto& gid : SplitBar(r.Param("gids"))) {
      Reply refused;
      auto access = CheckGroupAccess(service, r, gid, &refused);
      if (!access) return refused;
      auto count = access->group.unseen.find(r.account->qid);
      reply.Child("update_file_num").Attr("gid", gid).Attr("num", count == access->group.unseen.end() ? 0 : count->second);
    }
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"GroupFile.clearFileUpdateCount", Auth::kToken, [&service](Request& r) {
    return ChangeOwnGroupRecord(service, r, r.Param("gids"), [&](GroupRecord& group) {
      group.unseen[r.account->qid] = 0;
      return Reply::Xml(XmlReply().Finish());
    });
  }});
}

}  // namespace cloudservice
