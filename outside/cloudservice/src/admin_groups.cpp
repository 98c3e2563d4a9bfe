// Admin endpoints that make shared groups, their members and their files (see admin_groups.h).
#include "admin_groups.h"

#include <httplib.h>

#include "group_registry.h"
#include "pictures.h"
#include "spaces.h"

namespace cloudservice {

namespace {

void Answer(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.contentType);
}

}  // namespace

// Finds the group's space by gid and hands on to the overload below, so a gid without a space ends
// as kErrBadParam and 0. A command already inside a write calls that overload directly with the
// space it holds.
int64_t PutGroupNode(Service& service, const std::string& gid, const std::string& path, const std::string& owner,
                     const std::string& content, int* err) {
  auto space = GroupSpace(service, gid);
  if (!space) {
    *err = kErrBadParam;
    return 0;
  }
  return PutGroupNode(service, *space, gid, path, owner, content, err);
}

// Checks the names, stores the content, then walks and extends the folders in one write. Each
// refusal sets `err` and returns 0. For "/a/b.txt" the walk finds or makes "a", and "b.txt" is
// placed under it.
int64_t PutGroupNode(Service& service, const Account& space, const std::string& gid, const std::string& path,
                     const std::string& owner, const std::string& content, int* err) {
  *err = 0;
  const bool folder = !path.empty() && path.back() == '/';
  auto parts = SplitPath(path);
  if (parts.empty()) {
    *err = kErrNameInvalid;
    return 0;
  }
  // Every name is checked before anything is stored, so a bad last name leaves no content and no
  // folders behind.
  for (const auto& part : parts)
    if (!ValidName(part, err)) return 0;
  Store& store = service.store();
  const int64_t now = Now();
  // The content is stored before the write, which holds only the checks and the nodes.
  const std::string fhash = folder ? std::string() : StoreContent(store, content);
  // Stays 0 on each early return inside the write; that is how the code after the write tells a
  // refusal from a placed node.
  int64_t nid = 0;
  // Two folders of one name, or a node under a folder deleted meanwhile, if two requests
  // checked before either wrote.
  store.db().Write([&] {
    int64_t parent = 0;
    // Stops one short of the last part, which is the node itself. Existing folders are reused, and
    // a file in the middle of the path is refused. Below a folder just made nothing exists yet, so
    // neither refusal can follow the making of a folder.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      auto next = store.Child(space.id, parent, parts[i]);
      if (next && !next->isDir) {
        *err = kErrParentMissing;
        return;
      }
      if (next) {
        parent = next->nid;
        continue;
      }
      Node dir;
      dir.pid = parent;
      dir.name = parts[i];
      dir.isDir = true;
      dir.ctime = dir.mtime = now;
      parent = store.InsertNode(space.id, dir);
    }
    // A taken name is refused whether a file or a folder holds it; nothing is overwritten.
    if (store.Child(space.id, parent, parts.back())) {
      *err = kErrExists;
      return;
    }
    Node node;
    node.pid = parent;
    node.name = parts.back();
    node.isDir = folder;
    node.ctime = node.mtime = now;
    if (!folder) {
      node.fhash = fhash;
      node.size = static_cast<int64_t>(content.size());
    }
    nid = store.InsertNode(space.id, node);
  });
  if (nid == 0) return 0;
  // Runs after the write has returned and only for a node that was placed. The last argument is
  // true for files and false for folders.
  NoteGroupNodePlaced(service, gid, nid, owner, !folder);
  return nid;
}

// The handlers keep a reference to `service` and their own copy of `adminAllowed`, so the service
// must outlive the server. Each handler checks the token first and returns at once on failure,
// because the check has already set the answer.
void RegisterGroupAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed) {
  http.Post("/admin/group", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    auto value = [&](const char* name) { return req.get_param_value(name); };
    GroupRecord group;
    group.gid = value("gid");
    int err = 0;
    if (group.gid.empty() || !ValidName(group.gid, &err)) return Answer(res, Reply::Error(kErrBadParam, "bad gid"));
    group.name = value("name");
    group.code = value("code");
    group.remark = value("remark");
    group.logo = value("logo");
    group.cqid = value("creator");
    // atoi gives 0 for a missing or non-numeric field, so both ids fall back to 0.
    group.cid = std::atoi(value("cid").c_str());
    group.categoryId = std::atoi(value("category_id").c_str());
    group.hot = value("hot") == "1";
    group.ctime = req.has_param("ctime") ? value("ctime") : GroupTimeText(Now());
    group.mtime = group.ctime;
    // With a creator given, the group starts with that one member; without one it starts with no
    // members at all.
    if (!group.cqid.empty()) {
      group.uname = group.cqid;
      group.members[group.cqid] = {kRoleCreator, Now()};
    }
    // A group made again over an existing one may lose members: through the writer, as every
    // change of members is (group_registry.h).
    Answer(res, ChangeGroups(service, [&](GroupRegistry& registry) {
      // std::move is only a cast here: `group.gid` is still whole when it is read as the key, and
      // the contents move in the assignment. An existing group of that gid is replaced entirely,
      // members included.
      registry.groups[group.gid] = std::move(group);
      return Reply::Xml(XmlReply().Finish());
    }));
  });
  http.Post("/admin/config", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    SetClientConfig(service, req.get_param_value("ad_url"), req.get_param_value("ad_desc"),
                    req.get_param_value("ui_version"));
    Answer(res, Reply::Xml(XmlReply().Finish()));
  });
  http.Post("/admin/group_member", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    Answer(res, ChangeGroups(service, [&](GroupRegistry& registry) {
      // The group is looked up inside the change, so the iterator is used under the same hold on
      // the registry that found it.
      auto it = registry.groups.find(req.get_param_value("gid"));
      if (it == registry.groups.end()) return Reply::Error(kErrGroupMissing, "group not found");
      // Adding a qid that is already a member replaces its role and its time.
      it->second.members[req.get_param_value("qid")] = {std::atoi(req.get_param_value("role").c_str()), Now()};
      return Reply::Xml(XmlReply().Finish());
    }));
  });
  // The group's logo becomes a stored picture, listed as a signed address of the scaler.
  http.Post("/admin/group_logo", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    const std::string picture = FieldOf(req, "content");
    if (picture.empty()) return Answer(res, Reply::Error(kErrBadParam, "no picture"));
    // The picture is stored before the registry's lock is taken, so other users of the registry
    // don't wait for the storing.
    const std::string fhash = StoreContent(service.store(), picture);
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    auto it = registry.groups.find(FieldOf(req, "gid"));
    if (it == registry.groups.end()) return Answer(res, Reply::Error(kErrGroupMissing, "group not found"));
    it->second.logo = PictureAddress(service, fhash, "256_256");
    Answer(res, Reply::Xml(XmlReply().Finish()));
  });
  http.Post("/admin/group_file", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    int err = 0;
    const int64_t nid = PutGroupNode(service, FieldOf(req, "gid"), FieldOf(req, "path"), FieldOf(req, "owner"),
                                     FieldOf(req, "content"), &err);
    if (nid == 0) return Answer(res, Reply::Error(err, "not placed"));
    Answer(res, Reply::Xml(XmlReply().Attr("nid", nid).Finish()));
  });
}

}  // namespace cloudservice
