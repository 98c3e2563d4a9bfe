// The safe box: "SSync.open" opens the account's safe box with a key (the first key sets
// it); every other safe-box request must carry that key as "safe_key" (see spaces.h), except
// the add, whose upload ticket a keyed address request issued.
#include <cstdlib>

#include "spaces.h"

namespace cloudservice {

namespace {

template <typename F>
Reply InSafeBox(Service& service, Request& r, F&& body) {
  int err = 0;
  auto space = SafeBoxSpace(service, *r.account, r.Param("safe_key"), &err);
  if (!space) return Reply::Error(err, "wrong safe key");
  return body(*space);
}

}  // namespace

void RegisterSafeBoxCommands(Service& service) {
  service.Register({"SSync.open", Auth::kToken, [&service](Request& r) {
    if (!OpenSafeBox(service, *r.account, r.Param("safe_key"))) return Reply::Error(kErrSafeKey, "wrong safe key");
    return Reply::Xml(XmlReply().Finish());
  }});
  service.Register({"SSync.getDownloadInfoV4", Auth::kToken, [&service](Request& r) {
    return InSafeBox(service, r, [&](const Account& space) {
      // "nids" names the file; only the first of a list is served.
      const std::string nids = Find(r.form, "nids");
      const int64_t nid = std::strtoll(nids.c_str(), nullptr, 10);
      auto node = nid > 0 ? service.store().NodeById(space.id, nid) : std::nullopt;
      if (!node || node->isDir) return Reply::Error(kErrNotFound, "file not found");
      return SpaceDownloadInfo(service, r, space, *node);
    });
  }});
  // The files and folders of a folder of the safe box ("path", default the root).
  service.Register({"SSync.getNodeList", Auth::kToken, [&service](Request& r) {
    return InSafeBox(service, r, [&](const Account& space) {
      const std::string path = r.Param("path").empty() ? "/" : r.Param("path");
      int64_t folder = 0;
      if (path != "/") {
        auto node = service.store().Resolve(space.id, path);
        if (!node || !node->isDir) return Reply::Error(kErrNotFound, "folder not found");
        folder = node->nid;
      }
      XmlReply reply;
      for (const Node& n : service.store().Children(space.id, folder))
        reply.Child("node").Attr("nid", n.nid).Attr("name", n.name).Attr("fhash", n.fhash).Attr("fsize", n.size);
      return Reply::Xml(reply.Finish());
    });
  }});
  service.Register({"SSync.getAddr", Auth::kToken, [&service](Request& r) {
    return InSafeBox(service, r, [&](const Account& space) { return SpaceAddr(service, r, space, r.Param("fname")); });
  }});
  // The add carries no safe key: the upload ticket, issued by a keyed SSync.getAddr for
  // this owner's safe box, is the proof. A key that is given must still match.
  service.Register({"SSync.addFile", Auth::kToken, [&service](Request& r) {
    if (r.Has("safe_key")) {
      return InSafeBox(service, r, [&](const Account& space) { return SpaceAddFile(service, r, space); });
    }
    auto box = OwnSafeBox(service, *r.account);
    if (!box) return Reply::Error(kErrSafeKey, "safe box not open");
    return SpaceAddFile(service, r, *box);
  }});
}

}  // namespace cloudservice
