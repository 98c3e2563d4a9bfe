// CViewPhotoList: the photos of one album as a grid of thumbnails (a CAllPictureListCtrl),
// following every album notification, with the commands of its menus, toolbar and keys.
// CViewAllPictureList: the same view for the all-pictures time line (the empty album id).
//
// Rows: text the photo's fname, key its nid (also the row's sub text, for the row key is
// lower-cased), time its ext_time. Reloads go through the view's own 4025 with a reason:
// 1 album opened, 2 its photo list arrived, 3 refresh within 5 s, 4 all pictures changed,
// 5 grouping switched to recent uploads.
#pragma once
#include <map>
#include <vector>

#include "albums/album_entry.h"
#include "albums/album_notify.h"
#include "albums/view_base.h"

namespace skydesk {

class CAllPictureListCtrl;

// Flags of CViewPhotoList::AddOrUpdateItem.
enum PhotoRowFlag : int {
  kRowInsertAtEnd = 0x001,
  kRowUpdate = 0x002,
  kRowReloadThumb = 0x004,
  kRowSelected = 0x010,
  kRowInsertInFront = 0x080,
  kRowMine = 0x100,
};

enum ReloadReason : int {
  kReloadOpened = 1,
  kReloadListArrived = 2,
  kReloadRebuild = 3,
  kReloadAllPhotos = 4,
  kReloadRecentUploads = 5,
};

// Seconds since 1970 as the FILETIME value a row is grouped by.
unsigned long long PhotoRowTime(int seconds);

class CViewPhotoList : public IViewBase, public CPhotoAblumNotify {
 public:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  int Create(const RECT& rect, HWND parent, IMainWnd* owner) override;
  void Destroy() override;
  void ApplySkin() override;
  void CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner) override;
  void SetGroupMode(int mode, bool save) override;
  void SetMultiSelectMode(bool on, bool save);
  // The row-frame image of the list's mode: with check boxes in the multi-select mode.
  void ApplyRowFrame();
  void SetAlbum(const CString& xid);
  const CString& GetAlbum() const { return m_albumId; }
  virtual void ReloadFromModel(int reason);
  int AddOrUpdateItem(const void* photo, int flags) override;
  int AddOrUpdatePhoto(const PhotoInfo* photo, int flags) { return AddOrUpdateItem(photo, flags); }
  int OpenItem(int mode, int row) override;
  void OnContextMenu(HWND window, POINT point) override;
  void ThumbPull(const std::vector<CString>& keys) override;
  void GetPreviewImages(const std::vector<CString>& keys, CString& firstName, std::vector<CString>& paths,
                        int limit) override;

  // ---- commands ----
  void OnCommand(int id, LPARAM lParam) override;
  void AddNew() override;
  void OnFilesDroppedOnAlbum(const CString& xid, const std::vector<CString>& files) override;
  void AddToAlbum(int id) override;
  void DeletePhotos(bool completely) override;
  void ViewSelected(int id) override;
  void DownloadSelected(int id) override;
  void Refresh() override;
  void SetCover() override;
  void AddFromNetDisk();
  int ToggleMultiSelect();
  void GoToNetDiskFile();
  void RemoveAlbum();
  void OpenViewer(int row);
  void ShowAddMenu(CUIControl* anchor, int x, int y) override;
  void ShowViewsMenu(CUIControl* anchor, int x, int y) override;
  void ShowOperationsMenu(CUIControl* anchor, int x, int y) override;
  void ShowMoreMenu(CUIControl* anchor, int x, int y) override;

  // ---- notifications ----
  void OnCreatePhotoAblum(const AlbumInfo& album, const CString& name, int type, int code,
                          const CString& text) override;
  void OnPhotoAblumAddItem(const AblumNotifyRecord& record, const std::vector<PhotoInfo*>& photos, int kind, int code,
                           const CString& text) override;
  void OnPhotoAblumDeleteItem(const AblumNotifyRecord& record, const std::vector<CString>& nids, int code,
                              const CString& text) override;
  void OnPhotoThumbUpdate(const AblumNotifyRecord& record, const CString& nid, const CString& size, int kind,
                          int code, const CString& text) override;
  void OnPhotoFileReady(const AblumNotifyRecord& record, const CString& nid, const CString& path) override;
  void OnPhotoAblumItemsLoaded(const AblumNotifyRecord& record, int code, const CString& text) override;

  CAllPictureListCtrl* List() const;
  // Names asked to be created, with the photos to copy into them (tests).
  const std::map<CString, std::vector<CString>>& PendingNewAlbums() const { return m_pendingNewAlbums; }

 protected:
  PhotoAblumEntry* Album() const;
  bool IsPhotoMine(const PhotoInfo* photo) const;
  bool PostReload(int reason);

  CString m_albumId;
  std::map<CString, std::vector<CString>> m_pendingNewAlbums;
};

class CViewAllPictureList : public CViewPhotoList {
 public:
  int Create(const RECT& rect, HWND parent, IMainWnd* owner) override;
  bool IsAllPhotoView() override { return true; }
  void OnContextMenu(HWND window, POINT point) override;
  void ShowAddMenu(CUIControl* anchor, int x, int y) override;
  void ShowOperationsMenu(CUIControl* anchor, int x, int y) override;
  void OnAllPhotoCountChange() override;
};

}  // namespace skydesk
