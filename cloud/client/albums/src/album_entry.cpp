// One album with its photos in display order and an index by nid.
#include "albums/album_entry.h"

#include "albums/album_model.h"

namespace skydesk {

void PhotoAblumEntry::ClearPhotos(bool resetCount) {
  // order_ owns the photos and index_ only points at them, so both are emptied together; a
  // PhotoInfo* handed out earlier is dead after this. photo_count survives unless resetCount is
  // true.
  order_.clear();
  index_.clear();
  if (resetCount) photo_count = 0;
}

bool PhotoAblumEntry::AddPhoto(std::unique_ptr<PhotoInfo> photo, int position) {
  // A null photo or a nid already present is refused, and the photo passed in is freed on return.
  if (!photo || index_.count(photo->nid)) return false;
  PhotoInfo* raw = photo.get();
  auto at = order_.end();
  // A negative position appends; one past the end stops there, so 5 in a list of 3 appends too.
  if (position >= 0) {
    at = order_.begin();
    for (int i = 0; i < position && at != order_.end(); ++i) ++at;
  }
  order_.insert(at, std::move(photo));
  index_[raw->nid] = raw;
  photo_count = static_cast<int>(order_.size());
  return true;
}

bool PhotoAblumEntry::AddPhotos(std::vector<std::unique_ptr<PhotoInfo>> photos, int position,
                                std::vector<PhotoInfo*>* added) {
  PhotoList block;
  index_.reserve(index_.size() + photos.size());
  if (added) added->reserve(added->size() + photos.size());
  for (auto& photo : photos) {
    // Indexing before the move also drops a nid repeated within the batch.
    if (!photo || !index_.try_emplace(photo->nid, photo.get()).second) continue;
    if (added) added->push_back(photo.get());
    block.push_back(std::move(photo));
  }
  if (block.empty()) return false;
  // Unlike AddPhoto, a position other than -1 puts the block in front.
  if (position == -1) order_.splice(order_.end(), block);
  else order_.splice(order_.begin(), block);
  photo_count = static_cast<int>(order_.size());
  return true;
}

void PhotoAblumEntry::RemovePhoto(const CString& nid) {
  index_.erase(nid);
  photo_count = static_cast<int>(order_.size());
  for (auto it = order_.begin(); it != order_.end(); ++it) {
    if ((*it)->nid == nid) {
      order_.erase(it);
      --photo_count;
      break;
    }
  }
}

PhotoInfo* PhotoAblumEntry::FindPhoto(const CString& nid) {
  EnsureLoaded();
  auto it = index_.find(nid);
  return it == index_.end() ? nullptr : it->second;
}

const PhotoAblumEntry::PhotoList& PhotoAblumEntry::EnsureLoaded(bool* firstLoad) {
  if (firstLoad) *firstLoad = !loaded_;
  if (!loaded_) {
    // Set before loading, so a nested FindPhoto during the load does not start another one.
    loaded_ = true;
    if (!order_.empty()) ClearPhotos(false);
    if (CPhotoAblumController* controller = GetPhotoAblumModel().GetController()) controller->LoadAblumPhotos(*this);
  }
  return order_;
}

const PhotoAblumEntry::PhotoList& PhotoAblumEntry::Reload() {
  loaded_ = false;
  return EnsureLoaded();
}

}  // namespace skydesk
