// The one process-wide object through which the album feature reaches albums, photos,
// thumbnails and covers (GetPhotoAblumModel). It owns the two objects of a login session,
// the store and the controller, and keeps the session flags, the album sort type and two
// small per-album view settings (photo grouping, multi-select). A query goes to the store,
// a request to the controller; with neither (before Init, after Uninit) nothing happens
// and lookups answer null, false or the empty text. User-interface thread only.
//
//   not initialised --Init (store, controller window, cover cache)--> session
//   session --Uninit (store and controller deleted, manager stopped)--> not initialised
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "albums/album_controller.h"
#include "albums/album_environment.h"
#include "albums/album_store.h"

namespace skydesk {

// The album tiles' sort types. An update time (2) is listed in the views menu but the album
// records carry none, so that entry is disabled.
enum AlbumSortType : int { kAlbumSortByName = 0, kAlbumSortByCreation = 1, kAlbumSortByUpdate = 2, kAlbumSortByCount = 3 };

class CPhotoAblumModel {
 public:
  CPhotoAblumModel();
  ~CPhotoAblumModel();
  CPhotoAblumModel(const CPhotoAblumModel&) = delete;
  CPhotoAblumModel& operator=(const CPhotoAblumModel&) = delete;

  // Before Init: where the session's objects find the manager, folders and sinks. Also
  // reads the sort type ("PhotoAblumSortType", default 1) from the settings it names.
  void SetEnvironment(const AlbumEnvironment& environment);
  const AlbumEnvironment& Environment() const { return env_; }
  CCloudCmdAlbumMgr& Manager();

  void Init();
  void Uninit();
  bool IsInitialised() const { return initialised_; }
  // Counts the sessions begun (Init calls that started one): ids handed out in one session
  // (decode requests of the photo I/O thread) mean nothing in the next.
  uint64_t SessionSerial() const { return session_; }
  CPhotoAblumStore* GetStore() { return store_.get(); }
  CPhotoAblumController* GetController() { return controller_.get(); }
  int GetSortType() const { return sortType_; }
  // The album tiles' order (0 name, 1 creation time, 3 photo count; others are ignored), kept
  // in the user setting "PhotoAblumSortType" when `save` is set.
  void SetSortType(int type, bool save);

  // 0..4: the user's albums of that type, 5: all of them, 7: the popular ones, else null.
  // The first call of a session asks the service for the lists.
  const CPhotoAblumStore::EntryRefs* GetAblumList(int type);
  const CPhotoAblumStore::EntryRefs* RefreshAblumList();
  void CreatePhotoAblum(const CString& name, const CString& intro, int type, int join);
  void EditPhotoAblum(const AlbumInfo& info);
  void DisbandPhotoAblum(const CString& xid);
  void QuitPhotoAblum(const CString& xid);
  void JoinPhotoAblum(const CString& xid);
  // The row of a new album: xid "-1" and a name no album of the type uses ("", " (2)", ...).
  std::unique_ptr<PhotoAblumEntry> NewAblumItem(int type);
  bool IsAblumNameUsed(const CString& name, int type);
  PhotoAblumEntry* FindPhotoAblum(const CString& xid, int kind);
  PhotoInfo* FindPhotoItem(const CString& xid, const CString& nid);
  void UploadPhotosToAblum(const CString& xid, const std::vector<CString>& paths);
  void DumpFilesToAblum(const CString& destXid, const CString& srcId, const std::vector<CString>& ids);
  void RecyclePhotos(const std::vector<CString>& nids, const CString& xid, bool fromAllPhoto);
  void DownloadPhotos(const CString& xid, const CString& nid, const CString& folder, const CString& fileName,
                      uint64_t size);
  void SetAblumCoverPhoto(const CString& xid, const CString& nid);
  void AddNotify(CPhotoAblumNotify* listener);
  void RemoveNotify(CPhotoAblumNotify* listener);
  void GetAblumCovers(const std::vector<CString>& xids, std::vector<CString>& out, const CString& size);
  void CancelCoverRequests(const std::vector<CString>& xids, const CString& size);
  void GetPhotoThumbs(const CString& xid, const std::vector<CString>& nids, std::vector<CString>& out,
                      const CString& size, int kind);
  void CancelThumbRequests(const CString& xid, const std::vector<CString>& nids, const CString& size, int kind);
  CString GetOriginalPhoto(const CString& xid, const CString& nid);
  void CancelOriginalPhoto(const CString&, const CString&) {}
  int GetPhotoViewType(const CString& xid);
  void SetPhotoViewType(const CString& xid, int mode);
  bool GetMultiSelect(const CString& xid);
  void SetMultiSelect(const CString& xid, int flag);

 private:
  AlbumEnvironment env_;
  bool initialised_ = false;
  uint64_t session_ = 0;
  bool listsRequested_ = false;
  std::unique_ptr<CPhotoAblumStore> store_;
  std::unique_ptr<CPhotoAblumController> controller_;
  int sortType_ = 1;
  std::map<CString, int> viewTypes_;
  std::map<CString, int> multiSelect_;
};

CPhotoAblumModel& GetPhotoAblumModel();

}  // namespace skydesk
