// The all-photos space of an account (AllPhoto.*): the pictures of the net disk brought in
// once, a snapshot point ("bgsp") with pages of 1000 by nid, increments since a point (a
// deletion is an entry with status 1), thumbnails and deletion with the album photos of the
// same picture.
#include <algorithm>

#include "photo_space.h"

namespace cloudservice {

namespace {

constexpr int64_t kMaxPage = 1000;

int64_t ToId(const std::string& text) {
  char* end = nullptr;
  const long long id = std::strtoll(text.c_str(), &end, 10);
  return end && *end == 0 ? id : 0;
}

std::string EntryJson(const AllPhotoEntry& entry) {
  std::string json = PhotoJson(entry.photo);
  json.pop_back();
  return json + ",\"status\":" + std::to_string(entry.status) + "}";
}

// Deletes the account's picture `allNid` from its space and from every album photo of it;
// the result element with its related album photos.
std::string RecycleOne(PhotoSpace& space, int64_t account, const std::string& qid, int64_t allNid,
                       const std::string& nidText) {
  AllPhotoEntry* entry = space.AllPhoto(account, allNid);
  if (!entry || entry->status != 0) {
    return "{\"nid\":" + JsonQuote(nidText) + ",\"all_nid\":" + JsonQuote(std::to_string(allNid)) +
           ",\"errno\":" + std::to_string(kErrPhotoUnknown) + ",\"errmsg\":\"unknown photo\",\"relate_nodes\":[]}";
  }
  entry->status = 1;
  entry->ver = ++space.versions[account];
  std::string related;
  for (auto& [xid, album] : space.albums) {
    for (auto it = album.photos.begin(); it != album.photos.end();) {
      if (it->allNid == allNid && it->qid == qid) {
        if (!related.empty()) related += ",";
        related += "{\"xid\":" + JsonQuote(xid) + ",\"nid\":" + JsonQuote(std::to_string(it->nid)) + "}";
        if (album.cover == it->nid) album.cover = 0;
        it = album.photos.erase(it);
      } else {
        ++it;
      }
    }
  }
  return "{\"nid\":" + JsonQuote(nidText) + ",\"all_nid\":" + JsonQuote(std::to_string(allNid)) +
         ",\"errno\":0,\"errmsg\":\"\",\"relate_nodes\":[" + related + "]}";
}

}  // namespace

void RegisterAllPhotoCommands(Service& service) {
  service.Register({"AllPhoto.addFile", Auth::kToken,
                    [&service](Request& r) { return AddUploadedPhoto(service, r, false); }});

  service.Register({"AllPhoto.dumpFileFromPanToAllPhoto", Auth::kToken, [&service](Request& r) {
    std::vector<StoredPhoto> found;
    int64_t after = 0;
    for (;;) {
      const std::vector<Node> nodes = service.store().ListPresent(r.account->id, after, 1000);
      if (nodes.empty()) break;
      for (const Node& node : nodes) {
        after = std::max(after, node.nid);
        StoredPhoto photo;
        if (!node.isDir && IsPictureName(node.name) && PhotoFromNetDisk(service, *r.account, node.nid, &photo)) {
          found.push_back(photo);
        }
      }
    }
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    for (StoredPhoto& photo : found) space.AddAllPhoto(r.account->id, photo);
    return JsonData("{\"count\":" + std::to_string(found.size()) + "}");
  }});

  service.Register({"AllPhoto.getBgsp", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    return JsonData("{\"bgsp\":" + JsonQuote(std::to_string(space.versions[r.account->id])) + ",\"nid\":\"0\"}");
  }});

  service.Register({"AllPhoto.getGlobalList", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    const int64_t after = PhotoArgInt(r, "nid");
    const int64_t count = std::clamp<int64_t>(PhotoArgInt(r, "count", kMaxPage), 1, kMaxPage);
    std::vector<const AllPhotoEntry*> present;
    for (const AllPhotoEntry& e : space.allPhotos[r.account->id]) {
      if (e.status == 0 && e.photo.nid > after) present.push_back(&e);
    }
    std::sort(present.begin(), present.end(), [](auto* a, auto* b) { return a->photo.nid < b->photo.nid; });
    const bool more = static_cast<int64_t>(present.size()) > count;
    if (more) present.resize(static_cast<size_t>(count));
    std::string list;
    int64_t last = after;
    for (const AllPhotoEntry* e : present) {
      if (!list.empty()) list += ",";
      list += EntryJson(*e);
      last = e->photo.nid;
    }
    const std::string version = std::to_string(space.versions[r.account->id]);
    return JsonData("{\"isnext\":" + std::to_string(more ? 1 : 0) + ",\"update_key\":" + JsonQuote(version) +
                    ",\"bgsp\":" + JsonQuote(PhotoArg(r, "bgsp").empty() ? version : PhotoArg(r, "bgsp")) +
                    ",\"nid\":" + JsonQuote(std::to_string(last)) + ",\"list\":[" + list + "]}");
  }});

  service.Register({"AllPhoto.getIncrList", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    const int64_t since = PhotoArgInt(r, "bgsp", -1);
    if (since < 0) return JsonError(kErrIncrPosition, "bad position");
    const int64_t count = std::clamp<int64_t>(PhotoArgInt(r, "count", kMaxPage), 1, kMaxPage);
    std::vector<const AllPhotoEntry*> changed;
    for (const AllPhotoEntry& e : space.allPhotos[r.account->id]) {
      if (e.ver > since) changed.push_back(&e);
    }
    std::sort(changed.begin(), changed.end(), [](auto* a, auto* b) { return a->ver < b->ver; });
    const bool more = static_cast<int64_t>(changed.size()) > count;
    if (more) changed.resize(static_cast<size_t>(count));
    std::string list;
    for (const AllPhotoEntry* e : changed) {
      if (!list.empty()) list += ",";
      list += EntryJson(*e);
    }
    const int64_t reached = more ? changed.back()->ver : space.versions[r.account->id];
    const std::string point = std::to_string(std::max(reached, since));
    return JsonData("{\"isnext\":" + std::to_string(more ? 1 : 0) + ",\"update_key\":" + JsonQuote(point) +
                    ",\"bgsp\":" + JsonQuote(point) + ",\"nid\":\"0\",\"list\":[" + list + "]}");
  }});

  Command thumb{"AllPhoto.getThumb", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::string fhash;
    {
      std::lock_guard<std::mutex> hold(space.lock);
      const AllPhotoEntry* entry = space.AllPhoto(r.account->id, PhotoArgInt(r, "nid"));
      if (entry && entry->status == 0) fhash = entry->photo.fhash;
    }
    return ThumbnailReply(service, fhash, PhotoArg(r, "size"));
  }};
  thumb.binaryReply = true;
  service.Register(std::move(thumb));

  service.Register({"AllPhoto.recycle", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    std::string list;
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      if (!list.empty()) list += ",";
      list += RecycleOne(space, r.account->id, r.account->qid, ToId(nid), nid);
    }
    return JsonData("{\"list\":[" + list + "]}");
  }});

  // The nids are photos of the album "src_xid"; their pictures leave the whole space.
  service.Register({"AllPhoto.recycleByNid", Auth::kToken, [&service](Request& r) {
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    StoredAlbum* album = space.Album(PhotoArg(r, "src_xid"));
    if (!album || !album->members.count(r.account->qid)) return JsonError(kErrAlbumUnknown, "unknown album");
    std::vector<std::pair<std::string, int64_t>> targets;
    for (const std::string& nid : SplitNids(PhotoArg(r, "nids"))) {
      const StoredPhoto* photo = space.Photo(*album, ToId(nid));
      targets.emplace_back(nid, photo && photo->qid == r.account->qid ? photo->allNid : 0);
    }
    std::string list;
    for (const auto& [nid, allNid] : targets) {
      if (!list.empty()) list += ",";
      list += RecycleOne(space, r.account->id, r.account->qid, allNid, nid);
    }
    return JsonData("{\"list\":[" + list + "]}");
  }});
}

}  // namespace cloudservice
