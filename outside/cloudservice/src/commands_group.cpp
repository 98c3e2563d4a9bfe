// Shared groups: download information, upload address and add of a file in the space that
// the "gid" names (see spaces.h). Only the group's members, on its cluster's host; a file a
// member places is theirs.
#include "group_registry.h"
#include "spaces.h"

namespace cloudservice {

namespace {

// Runs a group command on the space of the request's "gid" once the caller may use it.
template <typename F>
Reply InGroup(Service& service, Request& r, F&& body) {
  Reply refused;
  auto call = OpenGroupCall(service, r, &refused);
  if (!call) return refused;
  return body(call->space);
}

// What a member's upload placed becomes theirs.
std::function<void(int64_t)> PlacedBy(Service& service, const Request& r) {
  return [&service, gid = r.Param("gid"), qid = r.account->qid](int64_t nid) {
    NoteGroupNodePlaced(service, gid, nid, qid, true);
  };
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
    return InGroup(service, r,
                   [&](const Account& space) { return SpaceAddr(service, r, space, r.Param("fpath"), PlacedBy(service, r)); });
  }});
  service.Register({"GroupSync.addFile", Auth::kToken, [&service](Request& r) {
    return InGroup(service, r, [&](const Account& space) { return SpaceAddFile(service, r, space, PlacedBy(service, r)); });
  }});
}

}  // namespace cloudservice
