// The all-photo time line of the album controller: the full list of the user's photos,
// fetched once (getBgsp, full pages), kept in step by incremental pages and cached in
// "all_phtot.dat" with the sync point at which it was whole.
#include <algorithm>
#include <utility>

#include "albums/album_controller.h"
#include "albums/album_model.h"
#include "albums/node_storage.h"
#include "photo/album_cmd_mgr.h"

namespace skydesk {

namespace {
CPhotoAblumStore* Store() { return GetPhotoAblumModel().GetStore(); }
}  // namespace

void CPhotoAblumController::LoadAllPhotoFromCache() {
  // The time line is on its way already: the entry that asked (its photos were let go for
  // the load) gets what the time line holds so far, and the pages still out add the rest.
  if (allPhotoRequest_ != 0) {
    if (!allPhotos_.empty()) ShowCachedAllPhotos();
    return;
  }
  if (savedBgsp_.IsEmpty() || savedNid_.IsEmpty()) LoadCachedAllPhotos();
  CString line;
  line.Format(L"LoadAllPhotoFromCache [bgsp:%s][nid:%s] [list:%d] \r\n", savedBgsp_.GetString(),
              savedNid_.GetString(), static_cast<int>(allPhotos_.size()));
  Log(line);
  if (savedBgsp_.IsEmpty()) {
    manager_.ReqGetBgsp(kResultBgsp);
    return;
  }
  ShowCachedAllPhotos();
  allPhotoRequest_ = manager_.ReqAllGetGlobalIncr(kResultAllIncr, savedBgsp_, savedNid_);
}

void CPhotoAblumController::LoadCachedAllPhotos() {
  std::list<PhotoInfo> records;
  CString bgsp, nid;
  if (!LoadNodeStorage(cachePath_, bgsp, nid, records)) {
    // A cache that cannot be read is rebuilt from a new sync point.
    DeleteChunkedCacheFiles(cachePath_);
    records.clear();
    Log(L"[NodeStorage] load FAILED \r\n");
    savedBgsp_.Empty();
    savedNid_.Empty();
  } else {
    savedBgsp_ = bgsp;
    savedNid_ = nid;
  }
  // Newest addition first, stably. A cache saved from the time line is in that order already
  // and is taken as it is; otherwise (time, index) pairs are sorted side by side, the same
  // order as a stable sort of the records, and the nodes are spliced into that order, so no
  // record moves (a time line holds 100,000 and more).
  const auto newer = [](const PhotoInfo& a, const PhotoInfo& b) { return a.add_time > b.add_time; };
  if (!std::is_sorted(records.begin(), records.end(), newer)) {
    std::vector<std::list<PhotoInfo>::iterator> nodes;
    std::vector<std::pair<int, uint32_t>> order;
    nodes.reserve(records.size());
    order.reserve(records.size());
    for (auto it = records.begin(); it != records.end(); ++it) {
      order.emplace_back(it->add_time, static_cast<uint32_t>(nodes.size()));
      nodes.push_back(it);
    }
    std::sort(order.begin(), order.end(), [](const std::pair<int, uint32_t>& a, const std::pair<int, uint32_t>& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::list<PhotoInfo> sorted;
    for (const auto& entry : order) sorted.splice(sorted.end(), records, nodes[entry.second]);
    records.swap(sorted);
  }
  allPhotos_.splice(allPhotos_.begin(), records);
}

void CPhotoAblumController::ShowCachedAllPhotos() {
  auto record = Record(CString());
  record->photos = std::make_unique<std::vector<PhotoInfo*>>();
  PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(CString(), kPhotoKindAlbum) : nullptr;
  if (album) {
    std::vector<std::unique_ptr<PhotoInfo>> copies;
    copies.reserve(allPhotos_.size());
    for (const PhotoInfo& photo : allPhotos_) copies.push_back(std::make_unique<PhotoInfo>(photo));
    album->AddPhotos(std::move(copies), -1, record->photos.get());
  }
  PostNotify(kNotifyAllPhotosAdded, std::move(record));
}

void CPhotoAblumController::OnBgsp(std::unique_ptr<BgspReply> r) {
  if (r->errNo != 0) {
    auto record = Record(CString(), r->errNo, r->errmsg);
    record->photos = std::make_unique<std::vector<PhotoInfo*>>();
    PostNotify(kNotifyAllPhotosAdded, std::move(record));
    return;
  }
  savedBgsp_ = r->bgsp;
  savedNid_ = r->nid;
  allPhotoRequest_ = manager_.ReqAllGetGlobal(kResultAllGlobal, savedBgsp_, CString());
}

void CPhotoAblumController::OnAllPhotoPage(std::unique_ptr<AllPhotoListReply> r, bool incremental) {
  if (static_cast<uint32_t>(r->sequence) != allPhotoRequest_ || allPhotoRequest_ == 0) {
    CString line;
    line.Format(L"[ReqAllPhotoGetList] [id:%d/%d][count:%d]", static_cast<int>(allPhotoRequest_), r->sequence,
                static_cast<int>(r->entries.size()));
    Log(line);
    return;
  }
  ApplyAllPhotoPage(*r, incremental);
  if (r->isnext != 0 && !r->entries.empty()) {
    MergeAllPhotoPage(*r, incremental);
    allPhotoRequest_ = incremental ? manager_.ReqAllGetGlobalIncr(kResultAllIncr, r->bgsp, r->nid)
                                   : manager_.ReqAllGetGlobal(kResultAllGlobal, r->bgsp, r->nid);
    return;
  }
  if (!incremental) {
    MergeAllPhotoPage(*r, false);
    allPhotoRequest_ = manager_.ReqAllGetGlobalIncr(kResultAllIncr, savedBgsp_, savedNid_);
    return;
  }
  if (!r->bgsp.IsEmpty()) {
    savedBgsp_ = r->bgsp;
    savedNid_ = r->nid;
  }
  if (!r->entries.empty()) MergeAllPhotoPage(*r, true);
  SaveCachedAllPhotos();
  allPhotoRequest_ = 0;
}

void CPhotoAblumController::ApplyAllPhotoPage(AllPhotoListReply& page, bool incremental) {
  if (page.entries.empty()) return;
  std::list<PhotoInfo> fronts;
  for (const auto& entry : page.entries) {
    if (!entry) continue;
    if (entry->status != 0) {
      auto it = std::find_if(allPhotos_.begin(), allPhotos_.end(), [&](const PhotoInfo& p) { return p.nid == entry->nid; });
      if (it == allPhotos_.end()) {
        CString line;
        line.Format(L"[ALlPhotoGlobalIncr] nid:%s not found", entry->nid.GetString());
        Log(line);
      } else {
        allPhotos_.erase(it);
      }
    } else if (incremental) {
      allPhotos_.push_front(*entry);
    } else {
      allPhotos_.push_back(*entry);
    }
  }
  if (incremental) std::reverse(page.entries.begin(), page.entries.end());
  CString line;
  line.Format(L"AllPhoto: %d", static_cast<int>(allPhotos_.size()));
  Log(line);
}

void CPhotoAblumController::MergeAllPhotoPage(AllPhotoListReply& page, bool incremental) {
  std::vector<std::unique_ptr<PhotoInfo>> added;
  std::vector<CString> deleted;
  PhotoAblumEntry* album = Store() ? Store()->FindPhotoAblum(CString(), kPhotoKindAlbum) : nullptr;
  for (auto& entry : page.entries) {
    if (!entry) continue;
    if (entry->status != 0) {
      if (album) album->RemovePhoto(entry->nid);
      deleted.push_back(entry->nid);
    } else if (incremental) {
      added.insert(added.begin(), std::move(entry));
    } else {
      added.push_back(std::move(entry));
    }
  }
  auto record = Record(CString(), page.errNo, page.errmsg);
  record->incremental = incremental ? 1 : 0;
  record->photos = std::make_unique<std::vector<PhotoInfo*>>();
  if (album) album->AddPhotos(std::move(added), incremental ? 0 : -1, record->photos.get());
  PostNotify(kNotifyAllPhotosAdded, std::move(record));
  if (!deleted.empty()) {
    auto gone = Record(CString());
    gone->nids = std::make_unique<std::vector<CString>>(std::move(deleted));
    PostNotify(kNotifyPhotosDeleted, std::move(gone));
  }
  page.entries.clear();
}

void CPhotoAblumController::SaveCachedAllPhotos() {
  // A cache that cannot be written starts the next load from getBgsp again.
  if (!SaveNodeStorage(savedBgsp_, savedNid_, cachePath_, allPhotos_)) savedBgsp_.Empty();
}

}  // namespace skydesk
