// File operations: create folder, delete, rename, move, copy.
#include "service.h"

namespace cloudservice {

namespace {

struct Target {
  int64_t parent = 0;
  std::string name;
};

// Splits a server path into its folder (which must exist) and its last name.
bool ResolveTarget(Store& store, int64_t account, const std::string& path, Target* out, int* err, int missingErr) {
  auto parts = SplitPath(path);
  if (parts.empty()) {
    *err = kErrNameInvalid;
    return false;
  }
  if (!ValidName(parts.back(), err)) return false;
  Node folder;
  folder.isDir = true;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = store.Child(account, folder.nid, parts[i]);
    if (!next || !next->isDir) {
      *err = missingErr;
      return false;
    }
    folder = *next;
  }
  out->parent = folder.nid;
  out->name = parts.back();
  return true;
}

bool InsideOf(Store& store, int64_t account, int64_t folder, int64_t ancestor) {
  for (int depth = 0; folder != 0 && depth < 1000; ++depth) {
    if (folder == ancestor) return true;
    auto node = store.NodeById(account, folder);
    if (!node) return false;
    folder = node->pid;
  }
  return false;
}

void CopyTree(Store& store, int64_t account, const Node& source, int64_t parent, const std::string& name) {
  Node copy = source;
  copy.pid = parent;
  copy.name = name;
  int64_t nid = store.InsertNode(account, copy);
  if (!source.isDir) return;
  for (const auto& child : store.Children(account, source.nid)) CopyTree(store, account, child, nid, child.name);
}

Reply MoveOrRename(Service& service, Request& r) {
  Store& store = service.store();
  int64_t account = r.account->id;
  auto source = store.Resolve(account, r.Param("src_name"));
  if (!source || source->nid == 0) return Reply::Error(kErrSourceMissing, "source not found");
  Target target;
  int err = 0;
  if (!ResolveTarget(store, account, r.Param("new_name"), &target, &err, kErrDestMissing)) return Reply::Error(err, "bad target");
  auto existing = store.Child(account, target.parent, target.name);
  if (existing && existing->nid != source->nid) return Reply::Error(kErrExists, "name exists");
  if (source->isDir && InsideOf(store, account, target.parent, source->nid)) return Reply::Error(kErrNameInvalid, "into itself");
  Node moved = *source;
  moved.pid = target.parent;
  moved.name = target.name;
  store.UpdateNode(account, moved);
  return Reply::Xml(XmlReply().Finish());
}

}  // namespace

void RegisterFileCommands(Service& service) {
  service.Register({"File.createDir", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    return InOneWrite(store, [&]() -> Reply {
      int64_t account = r.account->id;
      auto parts = SplitPath(r.Param("fname"));
      if (parts.empty()) return Reply::Error(kErrNameInvalid, "no name");
      int err = 0;
      for (const auto& part : parts) {
        if (!ValidName(part, &err)) return Reply::Error(err, "bad name");
      }
      Node folder;
      folder.isDir = true;
      bool made = false;
      for (size_t i = 0; i < parts.size(); ++i) {
        auto next = store.Child(account, folder.nid, parts[i]);
        if (next && !next->isDir) return Reply::Error(kErrExists, "a file has that name");
        made = !next;
        if (!next) {
          Node n;
          n.pid = folder.nid;
          n.name = parts[i];
          n.isDir = true;
          bool last = i + 1 == parts.size();
          n.ctime = last ? r.Int("fctime", Now()) : Now();
          n.mtime = last ? r.Int("fmtime", Now()) : Now();
          n.attr = last ? r.Int("fattr", 16) : 16;
          n.nid = store.InsertNode(account, n);
          next = store.NodeById(account, n.nid);
        }
        folder = *next;
      }
      // A folder that is there already changes nothing, so the account's version stays; the
      // clients count the version of their own changes and must not count this one.
      if (!made) return Reply::Error(kErrExists, "the folder exists");
      return Reply::Xml(XmlReply().Attr("ver", folder.ver).Attr("nid", folder.nid).Finish());
    });
  }});

  service.Register({"File.delete", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    return InOneWrite(store, [&]() -> Reply {
      auto node = store.Resolve(r.account->id, r.Param("fname"));
      if (!node || node->nid == 0) return Reply::Error(kErrNotFound, "not found");
      int64_t nv = store.Bump(r.account->id);
      store.DeleteTree(r.account->id, node->nid, nv);
      return Reply::Xml(XmlReply().Finish());
    });
  }});

  service.Register({"File.renameV2", Auth::kToken, [&service](Request& r) {
    return InOneWrite(service.store(), [&] { return MoveOrRename(service, r); });
  }});
  service.Register({"File.move", Auth::kToken, [&service](Request& r) {
    return InOneWrite(service.store(), [&] { return MoveOrRename(service, r); });
  }});

  service.Register({"File.copyFile", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    return InOneWrite(store, [&]() -> Reply {
      int64_t account = r.account->id;
      auto source = store.Resolve(account, r.Param("src_name"));
      if (!source || source->nid == 0) return Reply::Error(kErrSourceMissing, "source not found");
      auto dest = store.Resolve(account, r.Param("dest"));
      if (!dest || !dest->isDir) return Reply::Error(kErrDestMissing, "destination not found");
      auto names = SplitPath(r.Param("new_name"));
      std::string name = names.empty() ? source->name : names.back();
      int err = 0;
      if (!ValidName(name, &err)) return Reply::Error(err, "bad name");
      if (store.Child(account, dest->nid, name)) return Reply::Error(kErrExists, "name exists");
      if (source->isDir && InsideOf(store, account, dest->nid, source->nid)) return Reply::Error(kErrNameInvalid, "into itself");
      if (!source->isDir && store.UsedSize(account) + source->size > r.account->totalSize) return Reply::Error(kErrCloudFull, "cloud full");
      CopyTree(store, account, *source, dest->nid, name);
      return Reply::Xml(XmlReply().Finish());
    });
  }});
}

}  // namespace cloudservice
