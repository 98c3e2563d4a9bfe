// The photo albums of the service, shared by the families Xiangce.*, Photo.*, AllPhoto.* and
// Member.*: albums with their photos and members, each account's all-photos space with its
// change versions, the JSON replies {errno, errmsg, data} of these families and the one
// picture scaler of thumbnails and covers. Kept in memory like the sessions; the pictures
// themselves are the files of the block store.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "json_replies.h"
#include "pictures.h"
#include "service.h"

namespace cloudservice {

// Errors of the photo families.
enum PhotoErrno : int {
  kErrAlbumUnknown = 80001,
  kErrPhotoUnknown = 80002,
  kErrNotCreator = 80003,
  kErrPhotoAlreadyThere = 80558,
};

struct StoredPhoto {
  int64_t nid = 0;
  std::string fname;
  std::string fhash;
  std::string qid;  // the owner
  int64_t fsize = 0;
  int64_t ctime = 0, mtime = 0, extTime = 0, addTime = 0;
  int64_t allNid = 0;  // the same picture in the owner's all-photos space, 0 when none
};

struct StoredAlbum {
  std::string xid;
  std::string name, intro;
  int type = 2;
  int join = 0;  // 1: anybody may join (a popular album)
  std::string createrQid;
  int64_t ctime = 0;
  int64_t cover = 0;  // nid of the cover photo, 0 for none
  std::set<std::string> members;  // qids, the creator among them
  std::vector<StoredPhoto> photos;
};

struct AllPhotoEntry {
  StoredPhoto photo;
  int status = 0;    // 0 present, 1 deleted
  int64_t ver = 0;   // the account's change version of the last change
};

struct PhotoSpace {
  std::mutex lock;
  int64_t nextId = 1000;
  std::map<std::string, StoredAlbum> albums;  // by xid
  std::map<int64_t, std::vector<AllPhotoEntry>> allPhotos;  // by account
  std::map<int64_t, int64_t> versions;  // the newest change version of each account's space
  std::map<std::string, std::string> uploadAlbums;  // upload token -> the album it is for ("" all photos)

  StoredAlbum* Album(const std::string& xid);
  StoredPhoto* Photo(StoredAlbum& album, int64_t nid);
  AllPhotoEntry* AllPhoto(int64_t account, int64_t nid);
  AllPhotoEntry* AllPhotoByHash(int64_t account, const std::string& fhash);
  // Adds the picture to the account's space (or brings a deleted one back); its nid.
  int64_t AddAllPhoto(int64_t account, StoredPhoto photo);
};

PhotoSpace& PhotoSpaceOf(Service& service);

// A parameter of a photo command: the query, then the form, then the cookie.
std::string PhotoArg(const Request& r, std::string_view name);
int64_t PhotoArgInt(const Request& r, std::string_view name, int64_t fallback = 0);
// "a|b|" or "a|b": the non-empty pieces.
std::vector<std::string> SplitNids(const std::string& text);

// ---- JSON ----
std::string AlbumJson(const StoredAlbum& album, const std::string& viewerQid);
std::string PhotoJson(const StoredPhoto& photo);
// {"errno":0,"errmsg":"","data":<data>}
Reply JsonData(const std::string& data);
// {"errno":N,"errmsg":"..."}
Reply JsonError(int errnoValue, std::string_view message);

// Places the photos into the album (each picture once: one the album holds already is
// answered with 80558 and the photo it has); the copy reply's data {"list":[...]}.
std::string PlacePhotos(StoredAlbum& album, PhotoSpace& space, std::vector<StoredPhoto> photos);

// Files the content of an upload ticket as a photo of the album `xid` (and always of the
// account's all-photos space); the node JSON of the reply, empty with `err` set when the
// album is not the account's.
std::string PlaceUploadedPhoto(Store& store, PhotoSpace& space, const Account& account, const UploadTicket& ticket,
                               const std::string& xid, int* err);

// Photo.addFile and AllPhoto.addFile: the uploaded content filed as a photo.
Reply AddUploadedPhoto(Service& service, Request& r, bool intoAlbum);

// A photo record made from a file of the account's net disk.
bool PhotoFromNetDisk(Service& service, const Account& account, int64_t nodeId, StoredPhoto* photo);

}  // namespace cloudservice
