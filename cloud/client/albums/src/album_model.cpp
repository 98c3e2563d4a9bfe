// The process-wide album model.
#include "albums/album_model.h"

#include "foundation/ui_config.h"
#include "photo/album_cmd_mgr.h"
#include "win/user.h"

namespace skydesk {

// Built on the first call and shared by all callers until the process ends.
CPhotoAblumModel& GetPhotoAblumModel() {
  static CPhotoAblumModel model;
  return model;
}

CPhotoAblumModel::CPhotoAblumModel() = default;

CPhotoAblumModel::~CPhotoAblumModel() {
  // The controller goes first: its window may still hold results for the store.
  controller_.reset();
  store_.reset();
}

void CPhotoAblumModel::SetEnvironment(const AlbumEnvironment& environment) {
  env_ = environment;
  // Without a configuration the sort type is 1. Init builds the controller from env_ and the
  // manager chosen at that moment, so the environment has to be set before Init.
  sortType_ = env_.config ? env_.config->GetPhotoAblumSortType(1) : 1;
}

void CPhotoAblumModel::SetSortType(int type, bool save) {
  // Other values are ignored without notice, kAlbumSortByUpdate among them, which is also the
  // entry BuildSortMenu disables. With save false the choice lasts only in memory.
  if (type != kAlbumSortByName && type != kAlbumSortByCreation && type != kAlbumSortByCount) return;
  sortType_ = type;
  if (save && env_.config) env_.config->SetUserInt(L"PhotoAblumSortType", type);
}

// A manager from the environment takes precedence over the process-wide instance.
CCloudCmdAlbumMgr& CPhotoAblumModel::Manager() { return env_.manager ? *env_.manager : CCloudCmdAlbumMgr::Instance(); }

void CPhotoAblumModel::Init() {
  // Repeated calls do nothing until Uninit clears the flag, so session_ grows by one per real
  // start.
  if (initialised_) return;
  initialised_ = true;
  ++session_;
  if (!store_) store_ = std::make_unique<CPhotoAblumStore>();
  if (!controller_) controller_ = std::make_unique<CPhotoAblumController>(Manager(), env_);
  // HWND_MESSAGE makes a message-only window: it is never visible and exists to receive messages.
  if (controller_ && !controller_->GetHWND()) controller_->Create(HWND_MESSAGE, L"Photo_msg", 0, 0, RECT{0, 0, 0, 0});
  store_->LoadCoverCache();
}

void CPhotoAblumModel::Uninit() {
  // Makes the first GetAblumList after a new Init request the lists again.
  listsRequested_ = false;
  store_.reset();
  controller_.reset();
  Manager().Stop();
  initialised_ = false;
  // Multi-select flags are dropped here, whereas the cached view types and the sort type survive.
  multiSelect_.clear();
}

const CPhotoAblumStore::EntryRefs* CPhotoAblumModel::GetAblumList(int type) {
  // The lists are requested once, on first use. The flag is set before the request so that a
  // nested call would not repeat it, and a call without a controller leaves it unset for later.
  // The result is what the store holds at that point, null without a store.
  if (controller_ && !listsRequested_) {
    listsRequested_ = true;
    controller_->GetAblumList();
  }
  return store_ ? store_->GetAblumsByType(type) : nullptr;
}

const CPhotoAblumStore::EntryRefs* CPhotoAblumModel::RefreshAblumList() {
  // Clearing the flag forces a new request even if the lists were fetched before.
  listsRequested_ = false;
  return GetAblumList(0);
}

void CPhotoAblumModel::CreatePhotoAblum(const CString& name, const CString& intro, int type, int join) {
  // Like the other forwarding methods, this drops the request silently when there is no
  // controller, that is before Init and after Uninit.
  if (controller_) controller_->CreatePhotoAblum(name, intro, type, join);
}
void CPhotoAblumModel::EditPhotoAblum(const AlbumInfo& info) {
  if (controller_) controller_->EditPhotoAblum(info);
}
void CPhotoAblumModel::DisbandPhotoAblum(const CString& xid) {
  if (controller_) controller_->DisbandPhotoAblum(xid);
}
void CPhotoAblumModel::QuitPhotoAblum(const CString& xid) {
  if (controller_) controller_->QuitPhotoAblum(xid);
}
void CPhotoAblumModel::JoinPhotoAblum(const CString& xid) {
  if (controller_) controller_->JoinPhotoAblum(xid);
}

std::unique_ptr<PhotoAblumEntry> CPhotoAblumModel::NewAblumItem(int type) {
  AlbumInfo info;
  info.xid = L"-1";
  const CString base;
  CString name = base;
  // Counts up from 2 until the name is free: a taken name is tried with " (2)", then " (3)".
  // Without a store no name counts as used, so the loop ends at once. The new entry belongs to the
  // caller and is not added to the store here.
  for (int n = 2; IsAblumNameUsed(name, type); ++n) name.Format(L"%s (%d)", base.GetString(), n);
  info.name = name;
  auto entry = std::make_unique<PhotoAblumEntry>();
  entry->CopyInfo(info);
  return entry;
}

bool CPhotoAblumModel::IsAblumNameUsed(const CString& name, int type) {
  return store_ && store_->HasAblumNamed(name, type);
}

PhotoAblumEntry* CPhotoAblumModel::FindPhotoAblum(const CString& xid, int kind) {
  // Callers must handle null and should not hold the pointer past Uninit, which destroys the
  // store.
  return store_ ? store_->FindPhotoAblum(xid, kind) : nullptr;
}

PhotoInfo* CPhotoAblumModel::FindPhotoItem(const CString& xid, const CString& nid) {
  PhotoAblumEntry* album = FindPhotoAblum(xid, kPhotoKindAlbum);
  return album ? album->FindPhoto(nid) : nullptr;
}

void CPhotoAblumModel::UploadPhotosToAblum(const CString& xid, const std::vector<CString>& paths) {
  if (controller_) controller_->UploadPhotosToAblum(paths, xid);
}
void CPhotoAblumModel::DumpFilesToAblum(const CString& destXid, const CString& srcId, const std::vector<CString>& ids) {
  // The controller takes the ids first, then destination and source. Both album arguments are
  // CString, so swapping them would still compile.
  if (controller_) controller_->DumpFilesToAblum(ids, destXid, srcId);
}
void CPhotoAblumModel::RecyclePhotos(const std::vector<CString>& nids, const CString& xid, bool fromAllPhoto) {
  if (controller_) controller_->RecyclePhotos(nids, xid, fromAllPhoto);
}
void CPhotoAblumModel::DownloadPhotos(const CString& xid, const CString& nid, const CString& folder,
                                      const CString& fileName, uint64_t size) {
  if (controller_) controller_->DownloadPhotos(xid, nid, folder, fileName, size);
}
void CPhotoAblumModel::SetAblumCoverPhoto(const CString& xid, const CString& nid) {
  if (controller_) controller_->SetAblumCoverPhoto(xid, nid);
}
void CPhotoAblumModel::AddNotify(CPhotoAblumNotify* listener) {
  // Listeners are registered with the controller, so this needs a prior Init, and they must be
  // added again after Uninit and a new Init.
  if (controller_) controller_->AddNotify(listener);
}
void CPhotoAblumModel::RemoveNotify(CPhotoAblumNotify* listener) {
  if (controller_) controller_->RemoveNotify(listener);
}
void CPhotoAblumModel::GetAblumCovers(const std::vector<CString>& xids, std::vector<CString>& out, const CString& size) {
  if (store_) store_->GetAblumCovers(xids, out, size);
}
void CPhotoAblumModel::CancelCoverRequests(const std::vector<CString>&, const CString&) {
  // The ids and size are not passed on, so a caller cannot cancel the covers of selected albums
  // only.
  if (controller_) controller_->CancelCoverRequests();
}
void CPhotoAblumModel::GetPhotoThumbs(const CString& xid, const std::vector<CString>& nids, std::vector<CString>& out,
                                      const CString& size, int kind) {
  if (store_) store_->GetPhotoThumbs(xid, nids, out, size, kind);
}
void CPhotoAblumModel::CancelThumbRequests(const CString&, const std::vector<CString>&, const CString&, int kind) {
  // Only kind narrows the cancellation; album, photos and size are ignored.
  if (controller_) controller_->CancelThumbRequests(kind);
}

CString CPhotoAblumModel::GetOriginalPhoto(const CString& xid, const CString& nid) {
  PhotoInfo* photo = FindPhotoItem(xid, nid);
  if (!store_) return CString();
  // Without the photo there is no file name to fetch it under: only a known path.
  if (!photo) return store_->KnownOriginal(nid);
  return store_->GetOriginalPhoto(xid, nid, photo->fname);
}

int CPhotoAblumModel::GetPhotoViewType(const CString& xid) {
  // The first read takes the mode from the configuration, or 2 without one, and caches it; later
  // reads do not consult the configuration.
  auto it = viewTypes_.find(xid);
  if (it != viewTypes_.end()) return it->second;
  const int mode = env_.config ? env_.config->GetPhotoViewType(xid, 2) : 2;
  viewTypes_[xid] = mode;
  return mode;
}

void CPhotoAblumModel::SetPhotoViewType(const CString& xid, int mode) {
  auto it = viewTypes_.find(xid);
  if (it != viewTypes_.end()) {
    // Mode -1 drops the cached value, so the next read asks the configuration again. An album not
    // yet cached is not added here; its mode goes only to the configuration.
    if (mode == -1) viewTypes_.erase(it);
    else it->second = mode;
  }
  if (env_.config) env_.config->SetPhotoViewType(xid, mode);
}

bool CPhotoAblumModel::GetMultiSelect(const CString& xid) {
  auto it = multiSelect_.find(xid);
  int v = 0;
  if (it != multiSelect_.end()) v = it->second;
  else multiSelect_[xid] = 0;
  return v != 0 && v != -1;
}

void CPhotoAblumModel::SetMultiSelect(const CString& xid, int flag) {
  auto it = multiSelect_.find(xid);
  // Takes effect only for an album that GetMultiSelect has registered. After -1 removes the entry,
  // further calls are ignored until the album is read again.
  if (it == multiSelect_.end()) return;
  if (flag == -1) multiSelect_.erase(it);
  else it->second = flag;
}

}  // namespace skydesk
