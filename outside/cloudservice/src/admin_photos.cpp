/*
 * Fills an account's all-photos space with made-up pictures, whose names, hashes, sizes and times
 * all derive from a running number. One lock is held for the whole batch, so its versions and ids
 * come out consecutive and the entries stand together in the list.
 */
#include "admin_photos.h"

#include <httplib.h>

#include <cstdio>
#include <string>

#include "photo_space.h"

namespace cloudservice {

void RegisterPhotoAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed) {
  http.Post("/admin/allphoto", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    auto account = service.store().AccountByQid(req.get_param_value("qid"));
    // strtol gives 0 for a missing or non-numeric count, which the range check then refuses.
    const long count = std::strtol(req.get_param_value("count").c_str(), nullptr, 10);
    if (!account || count <= 0 || count > 200000) {
      res.status = 400;
      return;
    }
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    // Numbering goes on from the entries already there: with 3 present, the next is
    // IMG_000003.JPG, its hash 39 zeros and a 4.
    const size_t before = space.allPhotos[account->id].size();
    for (long i = 0; i < count; ++i) {
      const size_t n = before + static_cast<size_t>(i);
      char name[32], hash[48];
      std::snprintf(name, sizeof name, "IMG_%06zu.JPG", n);
      std::snprintf(hash, sizeof hash, "%040zx", n + 1);
      StoredPhoto photo;
      photo.fname = name;
      photo.fhash = hash;
      photo.qid = account->qid;
      photo.fsize = 100000 + static_cast<int64_t>(n);
      photo.ctime = photo.mtime = photo.extTime = 1400000000 + static_cast<int64_t>(n);
      photo.addTime = 1500000000 + static_cast<int64_t>(n);
      const int64_t ver = ++space.versions[account->id];
      photo.nid = ++space.nextId;
      // Each picture is its own original here, so both ids are the same.
      photo.allNid = photo.nid;
      space.allPhotos[account->id].push_back(AllPhotoEntry{photo, 0, ver});
    }
    res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"0\" errmsg=\"\"/>",
                    "text/xml; charset=utf-8");
  });
}

}  // namespace cloudservice
