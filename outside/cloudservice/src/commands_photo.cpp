// The photos of an album (Photo.*): pages of the list, thumbnails, deletion and copies between
// albums or from the all-photos space.
#include <algorithm>

#include "photo_space.h"

namespace cloudservice {

namespace {

// The largest page a photo list gives.
constexpr int64_t kMaxPage = 1000;

// Gives null both for an unknown album and for a caller who is not a member, so the commands
// cannot tell the two apart in their replies. The pointer leads into the shared space: hold
// space.lock from before the call until its last use.
StoredAlbum* MemberAlbum(PhotoSpace& space, const Request& r, const char* name) {
  StoredAlbum* album = space.Album(PhotoArg(r, name));
  return album && album->members.count(r.account->qid) ? album : nullptr;
}

// The whole text must be a number: "12" gives 12, while "12x" and an empty text give 0.
int64_t ToId(const std::string& text) {
  char* end = nullptr;
  const long long id = std::strtoll(text.c_str(), &end, 10);
  return end && *end == 0 ? id : 0;
}

}  // namespace

void RegisterPhotoCommands(Service& service) {
  service.Register({"Photo.addFile", Auth::kToken, [&service](Request& r) { return AddUploadedPhoto(service, r, true); }});

  service.Register({"Photo.getList", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = MemberAlbum(space, r, "xid");
    if (!album) return JsonError(kErrAlbumUnknown, "unknown album");
    // A negative start counts as 0. An absent count means a full page, and a count of 2500 is cut
    // to 1000.
    const int64_t start = std::max<int64_t>(0, PhotoArgInt(r, "start"));
    const int64_t count = std::clamp<int64_t>(PhotoArgInt(r, "count", kMaxPage), 0, kMaxPage);
    const int64_t total = static_cast<int64_t>(album->photos.size());
    std::string list;
    // With 25 photos, start 20 and count 10 list indexes 20 to 24. A start at or past the total
    // lists nothing.
    for (int64_t i = start; i < std::min(total, start + count); ++i) {
      if (!list.empty()) list += ",";
      list += PhotoJson(album->photos[static_cast<size_t>(i)]);
    }
    // With 25 photos, start 10 and count 10 give 20 < 25, so 1; start 20 and count 5 give 25 < 25,
    // so 0.
    const int isnext = start + count < total ? 1 : 0;
    return JsonData("{\"isnext\":" + std::to_string(isnext) + ",\"list\":[" + list + "]}");
  }});

  // Built as a named command because binaryReply has to be set before the command is moved into
  // the service.
  Command thumb{"Photo.getThumb", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::string fhash;
    {
      std::lock_guard<std::mutex> hold(space.lock);
      StoredAlbum* album = MemberAlbum(space, r, "xid");
      const StoredPhoto* photo = album ? space.Photo(*album, PhotoArgInt(r, "nid")) : nullptr;
      // Only the hash is copied out, since the photo pointer must not be used once the lock is
      // gone. The hash stays empty when the album or photo is not found, and ThumbnailReply then
      // decides the answer.
      if (photo) fhash = photo->fhash;
    }
    return ThumbnailReply(service, fhash, PhotoArg(r, "size"));
  }};
  thumb.binaryReply = true;
  service.Register(std::move(thumb));

  service.Register({"Photo.recycle", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = MemberAlbum(space, r, "xid");
    if (!album) return JsonError(kErrAlbumUnknown, "unknown album");
    std::string list;
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      const int64_t id = ToId(nid);
      auto it = std::find_if(album->photos.begin(), album->photos.end(), [&](const StoredPhoto& p) { return p.nid == id; });
      // An id that is not in the album is skipped, not refused, and a repeated id finds nothing
      // the second time. The reply therefore lists just the photos that were removed.
      if (it == album->photos.end()) continue;
      album->photos.erase(it);
      // Keeps the cover from naming a photo that is no longer in the album.
      if (album->cover == id) album->cover = 0;
      if (!list.empty()) list += ",";
      list += "{\"nid\":" + JsonQuote(nid) + "}";
    }
    return JsonData("{\"list\":[" + list + "]}");
  }});

  service.Register({"Photo.copyPhoto", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* source = MemberAlbum(space, r, "src_xid");
    StoredAlbum* target = MemberAlbum(space, r, "dest_xid");
    if (!source) return JsonError(kErrSourceMissing, "unknown source album");
    if (!target) return JsonError(kErrDestMissing, "unknown album");
    std::vector<StoredPhoto> photos;
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      const StoredPhoto* photo = space.Photo(*source, ToId(nid));
      if (!photo) return JsonError(kErrPhotoUnknown, "unknown photo");
      // Photos are copied by value because source and target may be the same album, whose list
      // PlacePhotos may change. One unknown id refuses the request before anything is placed.
      photos.push_back(*photo);
    }
    return JsonData(PlacePhotos(*target, space, std::move(photos)));
  }});

  service.Register({"Photo.dumpPhotoFromAllPhoto", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* target = MemberAlbum(space, r, "xid");
    if (!target) return JsonError(kErrDestMissing, "unknown album");
    std::string nids = PhotoArg(r, "all_photo_nids");
    if (nids.empty()) nids = PhotoArg(r, "nids");
    std::vector<StoredPhoto> photos;
    for (const std::string& nid : SplitNids(nids)) {
      const AllPhotoEntry* entry = space.AllPhoto(r.account->id, ToId(nid));
      // The lookup uses the caller's own account id, and an entry whose status is not 0 is treated
      // as unknown.
      if (!entry || entry->status != 0) return JsonError(kErrPhotoUnknown, "unknown photo");
      photos.push_back(entry->photo);
    }
    return JsonData(PlacePhotos(*target, space, std::move(photos)));
  }});
}

}  // namespace cloudservice
