// Shared groups: download information, upload address and add of a file in the space that
// the "gid" names (see spaces.h).
#include "spaces.h"

namespace cloudservice {

namespace {

// Runs a group command on the space of the request's "gid".
template <typename F>
Reply InGroup(Service& service, Request& r, F&& body) {
  auto space = GroupSpace(service, r.Param("gid"));
  if (!space) return Reply::Error(kErrBadParam, "no group");
  return body(*space);
}

}  // namespace

void RegisterGroupCommands(Service& service) {
  service.Register({"GroupSync.getDownloadInfo", Auth::kToken, [&service](Request& r) {
    return InGroup(service, r, [&](const Account& space) {
      auto node = service.store().Resolve(space.id, r.Param("fpaths"));
      if (!node || node->isDir) return Reply::Error(kErrNotFound, "file not found");
      return SpaceDownloadInfo(service, r, space, *node);
    });
  }});
  service.Register({"GroupSync.getAddr", Auth::kToken, [&service](Request& r) {
    return InGroup(service, r, [&](const Account& space) { return SpaceAddr(service, r, space, r.Param("fpath")); });
  }});
  service.Register({"GroupSync.addFile", Auth::kToken, [&service](Request& r) {
    return InGroup(service, r, [&](const Account& space) { return SpaceAddFile(service, r, space); });
  }});
}

}  // namespace cloudservice
