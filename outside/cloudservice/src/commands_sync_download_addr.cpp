// Where and what a photo is, for its download (Sync.getDownloadAddr for a photo of an album,
// Sync.getDownloadAddrForAllPhoto for one of the all-photos space): "data.file_info" with one
// member per node id, each with the file's path, hash, size, times, a download ticket "dt"
// and the hosts. Pictures are compressed already: the blocks are offered uncompressed.
#include "photo_space.h"
#include "spaces.h"

namespace cloudservice {

namespace {

Reply DownloadAddr(Service& service, Request& r, bool allPhotos) {
  PhotoSpace& space = PhotoSpaceOf(service);
  std::vector<std::pair<std::string, StoredPhoto>> found;
  {
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = nullptr;
    if (!allPhotos) {
      album = space.Album(PhotoArg(r, "xid"));
      if (!album || !album->members.count(r.account->qid)) return JsonError(kErrAlbumUnknown, "unknown album");
    }
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      char* end = nullptr;
      const int64_t id = std::strtoll(nid.c_str(), &end, 10);
      if (!end || *end != 0) continue;
      if (album) {
        if (const StoredPhoto* photo = space.Photo(*album, id)) found.emplace_back(nid, *photo);
      } else if (const AllPhotoEntry* entry = space.AllPhoto(r.account->id, id); entry && entry->status == 0) {
        found.emplace_back(nid, entry->photo);
      }
    }
  }
  const std::string self = service.selfAddress;
  std::string members;
  for (const auto& [nid, photo] : found) {
    if (!members.empty()) members += ",";
    members += JsonQuote(nid) + ":{\"fpath\":" + JsonQuote("/" + photo.fname) + ",\"fhash\":" + JsonQuote(photo.fhash) +
               ",\"fsize\":" + JsonQuote(std::to_string(photo.fsize)) + ",\"create_time\":" + std::to_string(photo.ctime) +
               ",\"modify_time\":" + std::to_string(photo.mtime) + ",\"dt\":" +
               JsonQuote(MakeDownloadTicket(service, r.account->id, photo.fhash)) + ",\"compress\":0,\"http\":" +
               JsonQuote(self) + ",\"addr_1\":" + JsonQuote(self + ",0,d") + ",\"addr_2\":\"\",\"backup\":\"\"}";
  }
  return JsonData("{\"file_info\":{" + members + "}}");
}

}  // namespace

void RegisterSyncDownloadAddrCommands(Service& service) {
  service.Register({"Sync.getDownloadAddr", Auth::kToken,
                    [&service](Request& r) { return DownloadAddr(service, r, false); }});
  service.Register({"Sync.getDownloadAddrForAllPhoto", Auth::kToken,
                    [&service](Request& r) { return DownloadAddr(service, r, true); }});
}

}  // namespace cloudservice
