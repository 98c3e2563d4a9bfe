// The pop-up menus of the album views: which entries each menu has, in which order, with
// which command ids and texts, and when an entry is disabled or checked. The views carry the
// commands out (OnCommand); the builder only fills the host's skinned menu. Albums are
// looked up in the process-wide model: kind 6 any album of the user (the empty xid is the
// all-photos album), kind 7 a popular album. An album the model does not know does not count
// against a test. A null menu gets nothing. User-interface thread.
#pragma once
#include <vector>

#include "mfc/cstring.h"
#include "photo/album_records.h"

class CUIMenuButton;
class CUISubMenu;

namespace skydesk {

// Command ids of the album menus.
enum AlbumMenuId : int {
  kMenuSeparator = 20003,
  kMenuOpenAlbum = 20004,        // open, or join a popular album
  kMenuAlbumDownload = 20005,    // download submenu of the album list
  kMenuDownloadToFolder = 20006, // a folder the user picks
  kMenuDownloadToDesktop = 20007,
  kMenuDeleteAlbum = 20008,      // delete, dissolve or quit the selected (or current) albums
  kMenuQuitAlbum = 20009,
  kMenuRenameAlbum = 20010,
  kMenuViewPhoto = 20013,
  kMenuPhotoDownload = 20014,    // download submenu of the photo menus
  kMenuDeleteFromAlbum = 20015,
  kMenuDeleteEverywhere = 20016, // delete (all-photos view) or from every album
  kMenuAddToAlbum = 20017,
  kMenuSetCover = 20019,
  kMenuRefresh = 20021,
  kMenuUploadLocal = 20022,
  kMenuAddStored = 20023,
  kMenuMultiSelect = 20024,
  kMenuGoToSource = 20025,       // the photo's source file in the net disk
  kMenuNewAlbum = 20026,
  kMenuTargetHeading = 20027,
  kMenuFirstTarget = 20028,      // + n: the n-th target album of the add-to-album submenu
  kMenuGroupRecent = 80030,
  kMenuGroupByDay = 80031,
  kMenuGroupByMonth = 80032,
  kMenuGroupByYear = 80033,
  kMenuSortByName = 80035,
  kMenuSortByCreation = 80036,
  kMenuSortByUpdate = 80037,
  kMenuSortByCount = 80038,
};

// Album types beside those of the records (kAlbumTypeNew 2 personal, kAlbumTypeSpecial 4
// the pictures taken over from the net disk, kAlbumTypeHot 7 popular).
constexpr int kAlbumTypeShared = 0;
constexpr int kAlbumTypeReserved = 3;  // the other special personal album

class CAlbumMenuBuilder {
 public:
  // All-pictures view: view, download to, add to album, delete.
  void BuildAllPhotoMenu(CUIMenuButton* menu, const CString& xid, const std::vector<CString>& keys) const;
  // Album list views; `viewKind` 2 personal, 0 shared, 7 popular.
  void BuildAlbumMenu(CUIMenuButton* menu, const std::vector<CString>& xids, int viewKind) const;
  // Photo list view of one album.
  void BuildPhotoMenu(CUIMenuButton* menu, const CString& xid, const std::vector<CString>& keys) const;
  void BuildAddMenu(CUIMenuButton* menu) const;
  void BuildGroupModeMenu(CUIMenuButton* menu, int parent, int mode) const;
  void BuildSortMenu(CUIMenuButton* menu, int parent, int sortType) const;
  void BuildAddToAlbumMenu(CUIMenuButton* menu, int parent, const CString& xid) const;
  void BuildDownloadToMenu(CUIMenuButton* menu, int parent) const;
  // The picture viewer's delete button.
  void BuildPhotoDeleteMenu(CUIMenuButton* menu, const CString& xid, const std::vector<CString>& keys) const;
  // Photo list view's more button.
  void BuildAlbumMoreMenu(CUIMenuButton* menu, const CString& xid) const;

  // The albums photos of `xid` can be added to: the user's personal albums (types 3, 4, 2 in
  // that order) and the shared ones, without the album itself. The photo view maps the ids
  // 20028 + n back through it (personal first, then shared).
  void CollectTargetAlbums(const CString& xid, std::vector<CString>& personal, std::vector<CString>& shared) const;
  // 0 "最近上传", 1 "按年分组", 2 "按月分组", 3 "按天分组", else empty.
  static CString GetGroupModeName(int mode);

  bool AreAlbumsMine(const std::vector<CString>& xids) const;
  bool AreHotAlbumsJoined(const std::vector<CString>& xids) const;
  bool HasNoAlbumOfType(const std::vector<CString>& xids, int type) const;
  // Whether the user may remove these photos from the album: the album's creator may; a
  // member only photos he uploaded himself.
  bool CanRemovePhotos(const CString& xid, const std::vector<CString>& keys) const;
  static void SetMenuItemEnabled(CUISubMenu* entry, bool enabled);

 private:
  // "下载到" with its submenu; the add-to-album submenu between two separators.
  void AddPhotoDownload(CUIMenuButton* menu) const;
  void AddAddToAlbum(CUIMenuButton* menu, const CString& xid) const;
};

}  // namespace skydesk
