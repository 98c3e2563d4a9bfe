// Shared groups: download information, upload address and add of a file in the space that
// the "gid" names (see spaces.h). Only the group's members, on its cluster's host; a file a
// member places is theirs. A placement checks the member again in its write, as InGroupWrite does.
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

// A placement by a member, after the request's hold point: the member checked again in the
// placement's write, and what it placed becomes theirs.
SpacePlacement MemberPlacement(Service& service, Request& r) {
  service.holds().At(r.method);
  return {.allowed = [&service, &r]() -> std::optional<Reply> {
            Reply refused;
            if (CheckGroupAccess(service, r, &refused)) return std::nullopt;
            return refused;
          },
          .placed = [&service, gid = r.Param("gid"), qid = r.account->qid](int64_t nid) {
            NoteGroupNodePlaced(service, gid, nid, qid, true);
          }};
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
                   [&](const Account& space) { return SpaceAddr(service, r, space, r.Param("fpath"), MemberPlacement(service, r)); });
  }});
  service.Register({"GroupSync.addFile", Auth::kToken, [&service](Request& r) {
    return InGroup(service, r, [&](const Account& space) { return SpaceAddFile(service, r, space, MemberPlacement(service, r)); });
  }});
}

}  // namespace cloudservice
