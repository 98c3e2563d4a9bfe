// One album as the store holds it: the album record with its photos in display order and
// an index by nid. The photos are loaded on first use through the album controller
// (EnsureLoaded) and arrive later as its results; the entry owns them.
//
//   not loaded --EnsureLoaded/FindPhoto--> loaded (request out) --Reload--> loaded again
#pragma once
#include <list>
#include <unordered_map>
#include <memory>
#include <vector>

#include "photo/album_records.h"

namespace skydesk {

class PhotoAblumEntry : public AlbumInfo {
 public:
  using PhotoList = std::list<std::unique_ptr<PhotoInfo>>;

  PhotoAblumEntry() = default;
  PhotoAblumEntry(const PhotoAblumEntry&) = delete;
  PhotoAblumEntry& operator=(const PhotoAblumEntry&) = delete;

  // Deletes every photo; with `resetCount` photo_count becomes 0.
  void ClearPhotos(bool resetCount);
  void CopyInfo(const AlbumInfo& info) { static_cast<AlbumInfo&>(*this) = info; }
  // False for a null photo or a nid already indexed (the photo is then dropped). Position
  // -1 appends; any other inserts before the photo at that position (the end when past it).
  bool AddPhoto(std::unique_ptr<PhotoInfo> photo, int position);
  // Position -1 appends every new photo in list order; any other puts the new photos as one
  // block at the front, keeping their order. Photos whose nid is indexed already are skipped
  // (and deleted). True when one was added. `added`, when given, receives the ones kept.
  bool AddPhotos(std::vector<std::unique_ptr<PhotoInfo>> photos, int position,
                 std::vector<PhotoInfo*>* added = nullptr);
  void RemovePhoto(const CString& nid);
  // EnsureLoaded, then the photo of that nid or null.
  PhotoInfo* FindPhoto(const CString& nid);
  // Starts the load of the photos when not loaded yet (`firstLoad` tells so).
  const PhotoList& EnsureLoaded(bool* firstLoad = nullptr);
  const PhotoList& Reload();

  bool IsLoaded() const { return loaded_; }
  const PhotoList& Photos() const { return order_; }
  bool HasPhoto(const CString& nid) const { return index_.count(nid) != 0; }
  // The photo of that nid among those held now (no load is started), or null.
  PhotoInfo* HeldPhoto(const CString& nid) const {
    auto it = index_.find(nid);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  bool loaded_ = false;
  PhotoList order_;
  std::unordered_map<CString, PhotoInfo*> index_;  // a time line holds 100,000 and more
};

}  // namespace skydesk
