// The safe box: "SSync.open" opens the account's safe box with a key (the first key sets
// it); every other safe-box request must carry that key as "safe_key" (see spaces.h).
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
  service.Register({"SSync.getAddr", Auth::kToken, [&service](Request& r) {
    return InSafeBox(service, r, [&](const Account& space) { return SpaceAddr(service, r, space, r.Param("fname")); });
  }});
  service.Register({"SSync.addFile", Auth::kToken, [&service](Request& r) {
    return InSafeBox(service, r, [&](const Account& space) { return SpaceAddFile(service, r, space); });
  }});
}

}  // namespace cloudservice
