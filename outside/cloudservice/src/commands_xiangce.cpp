// Albums (Xiangce.*): create, list, edit, disband, covers, pictures from the net disk, and the
// popular albums anybody may join.
#include "photo_space.h"

namespace cloudservice {

namespace {

// The album when the account is one of its members; else the error.
StoredAlbum* MemberAlbum(PhotoSpace& space, const Request& r, int* err) {
  // An album the account does not belong to gives the same error as one that does not exist. The
  // caller must hold space.lock for as long as it uses the returned pointer.
  StoredAlbum* album = space.Album(PhotoArg(r, "xid"));
  if (!album || !album->members.count(r.account->qid)) {
    *err = kErrAlbumUnknown;
    return nullptr;
  }
  return album;
}

// Reads name, intro, type and join into the album; false on a name the service refuses.
bool ReadAlbumFields(const Request& r, StoredAlbum& album, int* err) {
  // The name is checked before anything is assigned, so a refusal leaves the album untouched.
  // ValidName reports its own error; an empty name never reaches it and gets kErrBadParam.
  const std::string name = PhotoArg(r, "name");
  if (name.empty() || !ValidName(name, err)) {
    if (name.empty()) *err = kErrBadParam;
    return false;
  }
  album.name = name;
  album.intro = PhotoArg(r, "intro");
  // A parameter left out takes its default, in an edit as well: type becomes 2 and join 0,
  // whatever the album had before.
  album.type = static_cast<int>(PhotoArgInt(r, "type", 2));
  album.join = static_cast<int>(PhotoArgInt(r, "join", 0));
  return true;
}

}  // namespace

// The copy result list of photos placed into an album: each photo once (a picture the album
// already holds is answered with 80558 and the photo it has).
std::string PlacePhotos(StoredAlbum& album, PhotoSpace& space, std::vector<StoredPhoto> photos) {
  // The caller must hold space.lock, as both the album and the shared id counter change here.
  std::string list;
  for (StoredPhoto& photo : photos) {
    int err = 0;
    const StoredPhoto* placed = nullptr;
    for (const StoredPhoto& held : album.photos) {
      // Photos added earlier in this same call are searched too: if one picture is passed twice,
      // the first is stored and the second is answered with 80558 and the first one's nid.
      if (held.fhash == photo.fhash) placed = &held, err = kErrPhotoAlreadyThere;
    }
    if (!placed) {
      photo.nid = ++space.nextId;
      photo.addTime = Now();
      album.photos.push_back(photo);
      // Taken anew in each round and used only within it, because a later push_back could move the
      // stored photos.
      placed = &album.photos.back();
    }
    if (!list.empty()) list += ",";
    list += "{\"errno\":" + std::to_string(err) + ",\"errmsg\":" +
            JsonQuote(err ? "photo already in the album" : "") + ",\"node\":" + PhotoJson(*placed) + "}";
  }
  return "{\"list\":[" + list + "]}";
}

void RegisterXiangceCommands(Service& service) {
  service.Register({"Xiangce.create", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum album;
    int err = 0;
    if (!ReadAlbumFields(r, album, &err)) return JsonError(err, "bad album name");
    // The same counter numbers the photos in PlacePhotos, so an album's xid and a photo's nid
    // never share a number.
    album.xid = std::to_string(++space.nextId);
    album.createrQid = r.account->qid;
    album.ctime = Now();
    // The creator has to be listed as a member too: MemberAlbum and Xiangce.getList look only at
    // the members, and would otherwise hide the album from its own creator.
    album.members.insert(r.account->qid);
    space.albums[album.xid] = album;
    return JsonData("{\"xid\":" + JsonQuote(album.xid) + ",\"name\":" + JsonQuote(album.name) + "}");
  }});

  service.Register({"Xiangce.getList", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    std::string list;
    for (const auto& [xid, album] : space.albums) {
      if (!album.members.count(r.account->qid)) continue;
      if (!list.empty()) list += ",";
      list += AlbumJson(album, r.account->qid);
    }
    return JsonData("{\"list\":[" + list + "]}");
  }});

  service.Register({"Xiangce.edit", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    int err = 0;
    StoredAlbum* album = MemberAlbum(space, r, &err);
    if (!album) return JsonError(err, "unknown album");
    if (album->createrQid != r.account->qid) return JsonError(kErrNotCreator, "only the creator may edit");
    // The fields are read into a copy that replaces the album only on success, so a refused
    // request changes nothing.
    StoredAlbum edited = *album;
    if (!ReadAlbumFields(r, edited, &err)) return JsonError(err, "bad album name");
    *album = edited;
    return JsonData("{}");
  }});

  service.Register({"Xiangce.disbanded", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    int err = 0;
    StoredAlbum* album = MemberAlbum(space, r, &err);
    if (!album) return JsonError(err, "unknown album");
    if (album->createrQid != r.account->qid) return JsonError(kErrNotCreator, "only the creator may disband");
    // The pointer "album" is dead after this line, so nothing may read it below.
    space.albums.erase(album->xid);
    return JsonData("{}");
  }});

  service.Register({"Xiangce.editCover", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    int err = 0;
    StoredAlbum* album = MemberAlbum(space, r, &err);
    if (!album) return JsonError(err, "unknown album");
    const int64_t nid = PhotoArgInt(r, "nid");
    // Only a photo of this album can become its cover. The cover is kept as an id, which
    // Xiangce.getCover looks up again on each call.
    if (!space.Photo(*album, nid)) return JsonError(kErrPhotoUnknown, "unknown photo");
    album->cover = nid;
    return JsonData("{}");
  }});

  // The cover picture: the cover photo (or the first photo) through the picture scaler.
  Command cover{"Xiangce.getCover", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::string fhash;
    {
      // The lock covers only the lookup. The hash is copied out, so the picture is scaled without
      // holding up other album requests.
      std::lock_guard<std::mutex> hold(space.lock);
      int err = 0;
      StoredAlbum* album = MemberAlbum(space, r, &err);
      if (!album) return Reply::HeaderError(err, "unknown album", 404);
      // A cover of 0 means none was chosen. If it is unset or its photo is not found, the first
      // photo stands in; an album without photos leaves the hash empty.
      const StoredPhoto* photo = album->cover ? space.Photo(*album, album->cover) : nullptr;
      if (!photo && !album->photos.empty()) photo = &album->photos.front();
      if (photo) fhash = photo->fhash;
    }
    return ThumbnailReply(service, fhash, PhotoArg(r, "size"));
  }};
  cover.binaryReply = true;
  service.Register(std::move(cover));

  service.Register({"Xiangce.dumpFileFromPanToXiangce", Auth::kToken, [&service](Request& r) {
    std::vector<StoredPhoto> photos;
    // Every id is resolved before the album is touched, so one bad id refuses the whole request
    // and no photo is added.
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      StoredPhoto photo;
      char* end = nullptr;
      const long long id = std::strtoll(nid.c_str(), &end, 10);
      // strtoll stops at the first character that is not a digit: "12x" would pass as 12, but
      // "end" then points at the x and the id is refused.
      if (!end || *end != 0 || !PhotoFromNetDisk(service, *r.account, id, &photo)) {
        return JsonError(kErrSourceMissing, "no such file on the net disk");
      }
      photos.push_back(photo);
    }
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    int err = 0;
    StoredAlbum* album = MemberAlbum(space, r, &err);
    if (!album) return JsonError(err, "unknown album");
    // Has to come before PlacePhotos, so that the stored copy and the reply both carry allNid. It
    // also runs for pictures the album turns out to hold already.
    for (StoredPhoto& photo : photos) photo.allNid = space.AddAllPhoto(r.account->id, photo);
    return JsonData(PlacePhotos(*album, space, std::move(photos)));
  }});

  service.Register({"Xiangce.getHots", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    std::string list;
    for (const auto& [xid, album] : space.albums) {
      // Only the join setting counts here, not membership: an album with join 1 is listed for
      // every account, its own members included.
      if (album.join != 1) continue;
      if (!list.empty()) list += ",";
      list += AlbumJson(album, r.account->qid);
    }
    return JsonData("{\"list\":[" + list + "]}");
  }});
}

}  // namespace cloudservice
