// The album tile views: the user's personal albums (CViewInstagramList, album kind 2, view
// "InstagramView_Ablum"), the shared albums (CViewShareInstagramList, 0,
// "InstagramView_Ablum_Share") and the popular albums anybody may join
// (CViewHotInstagramList, 7, "InstagramView_Ablum_Hot"). One tile per album (key its xid,
// text its name, picture its cover); a tile keyed "-1" is the album being named. The views
// turn the user's actions into model requests and the model's notifications into tiles.
#pragma once
#include <map>
#include <vector>

#include "albums/album_entry.h"
#include "albums/album_notify.h"
#include "albums/view_base.h"

namespace skydesk {

class CInstagramListCtrl;

// Flags of CViewInstagramList::AddOrUpdateItem.
enum AlbumRowFlag : int {
  kAlbumRowInsertAtEnd = 0x01,
  kAlbumRowUpdate = 0x02,
  kAlbumRowReloadCover = 0x04,
  kAlbumRowSelected = 0x10,
  kAlbumRowInsertAtTop = 0x80,
};

// Reasons of the album views' 4025.
enum AlbumReloadReason : int { kAlbumsCreated = 1, kAlbumsRebuild = 3, kAlbumsArrived = 4 };

inline const wchar_t* const kPlaceholderAlbumKey = L"-1";

class CViewInstagramList : public IViewBase, public CPhotoAblumNotify {
 public:
  CViewInstagramList() : CViewInstagramList(kAlbumTypeNew) {}

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  int Create(const RECT& rect, HWND parent, IMainWnd* owner) override;
  void Destroy() override;
  void ApplySkin() override;
  void CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner) override;
  int OpenItem(int mode, int row) override;
  int OnItemRenamed(const RenameRecord* record, LPARAM lParam) override;
  void OnContextMenu(HWND window, POINT point) override;
  void OnCommand(int id, LPARAM lParam) override;
  int GetAlbumKind() override { return m_albumKind; }
  CString GetStateText(int state) override;
  int AddOrUpdateItem(const void* album, int flags) override;
  void ThumbPull(const std::vector<CString>& keys) override;
  void GetPreviewImages(const std::vector<CString>& keys, CString& firstName, std::vector<CString>& paths,
                        int limit) override;
  void AddNew() override;
  void OnFilesDroppedOnAlbum(const CString& xid, const std::vector<CString>& files) override;
  void ViewSelected(int id) override;
  void DownloadSelected(int id) override;
  void DownloadItemsToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) override;
  void RenameSelected(int row) override;
  void Refresh() override;
  void ShowViewsMenu(CUIControl* anchor, int x, int y) override;
  void ShowOperationsMenu(CUIControl* anchor, int x, int y) override;

  // Orders the tiles by the type and keeps it in the model (-1: nothing, the tiles already
  // follow the model's).
  void SetSortType(int type, bool save) override;
  // The albums of the view in the model's sort order: within each album type (the personal
  // view lists types 3, 4 and 2 in turn) by name, newest created first or most photos
  // first; equal ones keep the service's order.
  std::vector<const PhotoAblumEntry*> SortedAlbums();
  virtual void ReloadFromModel(int reason);
  virtual void GetAlbumPreviewImages(const std::vector<CString>& keys, CString& firstName,
                                     std::vector<CString>& paths, int kind, int limit);
  virtual void DeleteSelectedAlbums();
  virtual int BeginRename(int row);
  virtual void JoinHotAlbum(const CString& xid, bool openAfterwards);

  // ---- notifications ----
  void OnCreatePhotoAblum(const AlbumInfo& album, const CString& name, int type, int code,
                          const CString& text) override;
  void OnDeletePhotoAblum(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnQuitPhotoAblum(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnPhotoAblumInfoChange(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnPhotoAblumListUpdate(UINT message, int code, const CString& text) override;
  void OnPhotoAblumCoverChange(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnJoinHotsAblum(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnPhotoAblumDeleteItem(const AblumNotifyRecord& record, const std::vector<CString>& nids, int code,
                              const CString& text) override;
  void OnPhotoAblumItemsLoaded(const AblumNotifyRecord& record, int code, const CString& text) override;
  void OnPhotoAblumCoverUpdate(const AblumNotifyRecord& record) override;

  CInstagramListCtrl* List() const;
  const std::map<CString, CString>& PendingDownloads() const { return m_pendingDownloads; }
  const std::map<CString, std::vector<CString>>& PendingUploads() const { return m_pendingUploads; }
  const CString& JoinOpenKey() const { return m_joinOpenKey; }

 protected:
  explicit CViewInstagramList(int kind) : m_albumKind(kind) {}
  bool IsHotView() const { return m_albumKind == kAlbumTypeHot; }
  bool IsSharedView() const { return m_albumKind == 0; }
  void OneRowUpdate(const AlbumInfo* album, int flags);
  void RemoveRow(const CString& key);
  // The items of every photo of the album when its photo list is there (true), else false.
  bool AlbumItems(PhotoAblumEntry& album, std::vector<PhotoDownloadItem>& items);
  void DownloadAlbums(const std::vector<CString>& xids, const CString& folder);
  void ContinuePendingDownload(const CString& xid, int code, const CString& text);
  void ContinuePendingUpload(const CString& xid, int code, const CString& text);
  void ShowToastText(const CString& text);

  int m_albumKind;
  std::map<CString, CString> m_pendingDownloads;
  std::map<CString, std::vector<CString>> m_pendingUploads;
  CString m_joinOpenKey;
};

class CViewShareInstagramList : public CViewInstagramList {
 public:
  CViewShareInstagramList() : CViewInstagramList(0) {}
};

class CViewHotInstagramList : public CViewInstagramList {
 public:
  CViewHotInstagramList() : CViewInstagramList(kAlbumTypeHot) {}
};

}  // namespace skydesk
