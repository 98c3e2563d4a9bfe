// Membership of the popular albums (Member.*): join one that lets anybody join, leave one.
#include "photo_space.h"

namespace cloudservice {

void RegisterMemberCommands(Service& service) {
  service.Register({"Member.applyJoin", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = space.Album(PhotoArg(r, "xid"));
    // An album whose join is not 1 answers a non-member exactly as a missing album does, so the
    // reply does not tell that it exists. Someone who is already a member passes whatever join
    // says, and joining again succeeds.
    if (!album || (album->join != 1 && !album->members.count(r.account->qid))) {
      return JsonError(kErrAlbumUnknown, "unknown album");
    }
    album->members.insert(r.account->qid);
    return JsonData("{}");
  }});

  service.Register({"Member.quit", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = space.Album(PhotoArg(r, "xid"));
    if (!album || !album->members.count(r.account->qid)) return JsonError(kErrAlbumUnknown, "unknown album");
    // Membership is checked first, so only a creator who is still a member gets this answer;
    // everyone else outside the album gets "unknown album".
    if (album->createrQid == r.account->qid) return JsonError(kErrNotCreator, "the creator disbands instead");
    album->members.erase(r.account->qid);
    return JsonData("{}");
  }});
}

}  // namespace cloudservice
