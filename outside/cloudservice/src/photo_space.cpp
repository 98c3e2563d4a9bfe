// The photo albums' shared state and replies.
#include "photo_space.h"

#include <algorithm>
#include <cstdio>

#include "json_replies.h"
#include "spaces.h"

namespace cloudservice {

// Keeps the albums and the all-photos spaces in one PhotoSpace per service and turns them into
// JSON replies. An upload goes through AddUploadedPhoto, which checks the ticket and its content
// and takes the space's lock, then PlaceUploadedPhoto, which records the picture in the account's
// space and, if asked, in an album. PhotoSpace's own methods take no lock, so whoever calls them
// holds it, also while using the pointers they return. Photos in both places draw their ids from
// the one counter nextId, while pictures are told apart by content hash.
PhotoSpace& PhotoSpaceOf(Service& service) { return PerService<PhotoSpace>(service); }

// The pointer leads into the map, so it stays good while other albums are added and ends when this
// one is erased.
StoredAlbum* PhotoSpace::Album(const std::string& xid) {
  auto it = albums.find(xid);
  return it == albums.end() ? nullptr : &it->second;
}

// The pointer leads into the album's vector, so adding or removing a photo there can leave it
// dangling.
StoredPhoto* PhotoSpace::Photo(StoredAlbum& album, int64_t nid) {
  for (StoredPhoto& p : album.photos) {
    if (p.nid == nid) return &p;
  }
  return nullptr;
}

// Finds deleted entries too, so a caller that wants present photos has to look at the status.
// Indexing by account makes an empty list for an account not seen before.
AllPhotoEntry* PhotoSpace::AllPhoto(int64_t account, int64_t nid) {
  for (AllPhotoEntry& e : allPhotos[account]) {
    if (e.photo.nid == nid) return &e;
  }
  return nullptr;
}

AllPhotoEntry* PhotoSpace::AllPhotoByHash(int64_t account, const std::string& fhash) {
  for (AllPhotoEntry& e : allPhotos[account]) {
    if (e.photo.fhash == fhash) return &e;
  }
  return nullptr;
}

// A picture is held once per account, matched by hash. A deleted one comes back under its old nid
// and old record, with the new version marking the change; the record passed in is then dropped.
int64_t PhotoSpace::AddAllPhoto(int64_t account, StoredPhoto photo) {
  const int64_t ver = ++versions[account];
  if (AllPhotoEntry* existing = AllPhotoByHash(account, photo.fhash)) {
    if (existing->status != 0) {
      existing->status = 0;
      existing->ver = ver;
    }
    return existing->photo.nid;
  }
  photo.nid = ++nextId;
  // In this space a photo refers to itself, so allNid equals nid.
  photo.allNid = photo.nid;
  allPhotos[account].push_back(AllPhotoEntry{photo, 0, ver});
  return photo.nid;
}

// A parameter found in the query wins even when its value is empty; the later places are tried
// only when the name is absent.
std::string PhotoArg(const Request& r, std::string_view name) {
  bool found = false;
  std::string value = Find(r.query, name, &found);
  if (found) return value;
  value = Find(r.form, name, &found);
  if (found) return value;
  return Find(r.cookie, name);
}

int64_t PhotoArgInt(const Request& r, std::string_view name, int64_t fallback) {
  const std::string text = PhotoArg(r, name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The whole text has to be a number: "12" gives 12, while "12x" gives the fallback instead of
  // 12.
  return end && *end == 0 ? value : fallback;
}

std::vector<std::string> SplitNids(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Running up to and including the text's size lets the last piece end without a bar. "a||b|"
  // gives "a" and "b": the pieces starting at 2 and at 5 are empty and skipped.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) out.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

namespace {
std::string Num(int64_t value) { return std::to_string(value); }
// Numbers go out as strings where the service writes them so (ids, sizes, times).
std::string NumText(int64_t value) { return JsonQuote(std::to_string(value)); }
}  // namespace

// The same album reads differently per viewer: iscreater and ismember are worked out for
// viewerQid. The cover's nid goes out under "recover".
std::string AlbumJson(const StoredAlbum& album, const std::string& viewerQid) {
  return "{\"xid\":" + JsonQuote(album.xid) + ",\"name\":" + JsonQuote(album.name) + ",\"intro\":" +
         JsonQuote(album.intro) + ",\"recover\":" + NumText(album.cover) + ",\"creater\":" +
         JsonQuote(album.createrQid) + ",\"creater_qid\":" + JsonQuote(album.createrQid) +
         ",\"create_time\":" + Num(album.ctime) + ",\"iscreater\":" + Num(album.createrQid == viewerQid ? 1 : 0) +
         ",\"ismember\":" + Num(album.members.count(viewerQid) ? 1 : 0) + ",\"photo_count\":" +
         NumText(static_cast<int64_t>(album.photos.size())) + ",\"member_count\":" +
         Num(static_cast<int64_t>(album.members.size())) + ",\"type\":" + Num(album.type) + "}";
}

// PlaceUploadedPhoto cuts off the last character to append members, so the text has to end with
// the object's closing brace.
std::string PhotoJson(const StoredPhoto& photo) {
  return "{\"nid\":" + NumText(photo.nid) + ",\"fname\":" + JsonQuote(photo.fname) + ",\"qid\":" + JsonQuote(photo.qid) +
         ",\"fsize\":" + NumText(photo.fsize) + ",\"file_hash\":" + JsonQuote(photo.fhash) + ",\"create_time\":" +
         Num(photo.ctime) + ",\"modify_time\":" + Num(photo.mtime) + ",\"ext_time\":" + Num(photo.extTime) +
         ",\"add_time\":" + Num(photo.addTime) + ",\"attribute\":0,\"height\":0,\"width\":0,\"latitude\":0,"
         "\"longitude\":0,\"model\":\"\"}";
}

Reply JsonData(const std::string& data) {
  Reply r;
  r.contentType = "application/json; charset=utf-8";
  r.body = "{\"errno\":0,\"errmsg\":\"\",\"data\":" + data + "}";
  return r;
}

Reply JsonError(int errnoValue, std::string_view message) {
  Reply r;
  r.contentType = "application/json; charset=utf-8";
  r.body = "{\"errno\":" + std::to_string(errnoValue) + ",\"errmsg\":" + JsonQuote(std::string(message)) + "}";
  return r;
}

std::string PlaceUploadedPhoto(Store& store, PhotoSpace& space, const Account& account, const UploadTicket& ticket,
                               const std::string& xid, int* err) {
  // The album is checked before anything is stored, so a refused upload leaves no photo behind.
  // Being a member is enough; the account need not be the creator.
  StoredAlbum* album = xid.empty() ? nullptr : space.Album(xid);
  if (!xid.empty() && (!album || !album->members.count(account.qid))) {
    *err = kErrAlbumUnknown;
    return std::string();
  }
  store.StoreHeldContent(ticket.fhash, ticket.fsize);  // the photo's downloads read it from the store
  StoredPhoto photo;
  // Both separators count, since the name may be a full path: "C:\pics\a.jpg" is kept as "a.jpg".
  const size_t slash = ticket.fname.find_last_of("/\\");
  photo.fname = slash == std::string::npos ? ticket.fname : ticket.fname.substr(slash + 1);
  photo.fhash = ticket.fhash;
  photo.fsize = ticket.fsize;
  photo.qid = account.qid;
  photo.ctime = ticket.fctime;
  photo.mtime = ticket.fmtime;
  photo.extTime = ticket.fmtime;
  photo.addTime = Now();
  photo.allNid = space.AddAllPhoto(account.id, photo);
  // AddAllPhoto works on its own copy, so the entry is read back to get its nid. For a picture
  // already there this yields the older name and times.
  StoredPhoto placed = space.AllPhoto(account.id, photo.allNid)->photo;
  if (album) {
    const StoredPhoto* held = nullptr;
    for (const StoredPhoto& p : album->photos) {
      if (p.fhash == photo.fhash) held = &p;
    }
    if (!held) {
      // The album's copy gets an nid of its own. With nextId at 1000, a new picture becomes 1001
      // in the all-photos space and 1002 in the album, whose allNid is 1001.
      photo.nid = ++space.nextId;
      album->photos.push_back(photo);
      // Taken after push_back, which may move the vector's elements.
      held = &album->photos.back();
    }
    placed = *held;
  }
  const std::string ver = std::to_string(space.versions[account.id]);
  std::string json = PhotoJson(placed);
  // Drops the closing brace so that more members can follow; the return line puts it back.
  json.pop_back();
  return json + ",\"all_nid\":" + JsonQuote(std::to_string(photo.allNid)) + ",\"xid\":" + JsonQuote(xid) +
         ",\"ver\":" + ver + ",\"version\":" + ver + "}";
}

// Files an uploaded picture (its upload token "tk" and commit token "etk") as a photo of
// the album "xid" or, without one, of the all-photos space; the reply's data is the node.
Reply AddUploadedPhoto(Service& service, Request& r, bool intoAlbum) {
  Store& store = service.store();
  auto t = store.Ticket(r.account->id, PhotoArg(r, "tk"));
  // The commit token is compared only when the ticket has one.
  if (!t || (!t->etk.empty() && PhotoArg(r, "etk") != t->etk)) return JsonError(kErrTicket, "unknown upload token");
  if (!UploadContentHeld(store, t->fhash, t->fsize)) return JsonError(kErrCommitIncomplete, "content not stored");
  const std::string xid = intoAlbum ? Find(r.form, "xid") : std::string();
  if (intoAlbum && xid.empty()) return JsonError(kErrAlbumUnknown, "no album");
  PhotoSpace& space = PhotoSpaceOf(service);
  // Held from the album check to the erase below, so no other holder of the lock can change the
  // album in between.
  std::lock_guard<std::mutex> hold(space.lock);
  int err = 0;
  const std::string node = PlaceUploadedPhoto(store, space, *r.account, *t, xid, &err);
  // A placed photo gives non-empty JSON, so an empty text can only mean that err was set.
  if (node.empty()) return JsonError(err, "cannot add the photo");
  space.uploadAlbums.erase(t->tk);
  return JsonData(node);
}

// Refuses folders and nodes whose status is not 0, leaving the record untouched. On success nid
// and allNid are still the caller's to set.
bool PhotoFromNetDisk(Service& service, const Account& account, int64_t nodeId, StoredPhoto* photo) {
  auto node = service.store().NodeById(account.id, nodeId);
  if (!node || node->isDir || node->status != 0) return false;
  photo->fname = node->name;
  photo->fhash = node->fhash;
  photo->fsize = node->size;
  photo->qid = account.qid;
  photo->ctime = node->ctime;
  photo->mtime = node->mtime;
  photo->extTime = node->mtime;
  photo->addTime = Now();
  return true;
}

}  // namespace cloudservice
