/*
 * Shows the albums of one kind as tiles and turns the user's menu, rename, open and drop actions
 * into calls on the album model. The view registers as a listener of the model, and the service's
 * answers come back through the On... notifications, which change single tiles or post a message
 * that reloads them all. A new album first exists as a placeholder tile, which is renamed in place
 * when the album is created and removed when creation fails. Downloads and uploads that need an
 * album's photo list wait in two maps until the list has loaded. Popular albums use the same view,
 * but there the user can only join and open them.
 */
#include "albums/album_views.h"

#include <algorithm>

#include "albums/album_list_ctrl.h"
#include "albums/album_model.h"
#include "albums/album_store.h"
#include "albums/view_windows.h"
#include "foundation/text_format.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/user.h"

namespace skydesk {

namespace {

constexpr int kKindUser = 6;

PhotoAblumEntry* FindAlbum(const CString& xid, int kind = kKindUser) {
  return GetPhotoAblumModel().FindPhotoAblum(xid, kind);
}

// Cuts white space at both ends: "  Trip 1 " becomes "Trip 1", with the inner space kept. Text of
// blanks only is emptied by the first erase, and the second then has nothing to do.
CString Trimmed(const CString& text) {
  std::wstring s = text.GetString();
  const auto notSpace = [](wchar_t c) { return !std::iswspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return CString(s.c_str());
}

}  // namespace

// The cast holds because CreateListCtrl puts nothing but a CInstagramListCtrl in m_list. The
// result is null as long as m_list is.
CInstagramListCtrl* CViewInstagramList::List() const { return static_cast<CInstagramListCtrl*>(m_list.get()); }

// The view's own messages are handled here and then still passed to the base class, like all
// others.
LRESULT CViewInstagramList::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kViewReloadMessage:
      ReloadFromModel(static_cast<int>(wParam));
      break;
    case kViewRenameMessage:
      RenameSelected(static_cast<int>(wParam));
      break;
    case kViewBeginRenameMessage:
      BeginRename(static_cast<int>(wParam));
      break;
    case kViewOpenJoinedMessage:
      // Last step of joining a popular album: the host is asked to open its tile if the list is
      // visible. The key is cleared even when the tile is missing or hidden, so a later list
      // update does not open the album unexpectedly.
      if (IsHotView() && !m_joinOpenKey.IsEmpty() && m_list) {
        const int row = m_list->FindItem(m_joinOpenKey);
        if (row >= 0 && IsWindowVisible(m_list->GetSafeHwnd())) PostToHost(kViewOpenItemMessage, 4, row);
        m_joinOpenKey.Empty();
      }
      break;
    default:
      break;
  }
  return IViewBase::HandleMessage(message, wParam, lParam);
}

int CViewInstagramList::Create(const RECT& rect, HWND parent, IMainWnd* owner) {
  const int done = IViewBase::Create(rect, parent, owner);
  if (done) {
    GetPhotoAblumModel().AddNotify(this);
    // The first fill is posted rather than called, so it runs from the message loop after Create
    // has returned.
    PostMessageW(Handle(), kViewReloadMessage, kAlbumsCreated, 0);
  }
  return done;
}

void CViewInstagramList::Destroy() {
  // Unregistered before the base class tears the view down, so no notification reaches a
  // half-destroyed view.
  GetPhotoAblumModel().RemoveNotify(this);
  IViewBase::Destroy();
}

void CViewInstagramList::CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner) {
  IViewBase::CreateListCtrl(rect, parent, owner);
  auto list = std::make_shared<CInstagramListCtrl>();
  list->SetTileSize(196, 236);
  CreateViewList(list, rect, parent, 196, 236);
  list->SetEditCueText(L"←输入相册名");
  if (IsHotView()) list->SetRenameDisabled(TRUE);  // popular albums are read-only
}

void CViewInstagramList::ApplySkin() {
  if (!m_list) return;
  // The check for a missing list comes first, so there is no return between suspending and
  // resuming. The value returned here must go back to ResumeDrawing.
  const BOOL drawing = SuspendDrawing();
  IViewBase::ApplySkin();
  CSkinManager* skin = GetSkinManager();
  if (skin != nullptr) {
    TUIImageInfo image;
    if (skin->GetImage(L"instagram\\pic_ic.png", image)) List()->SetCountIcon(image);
    if (LoadRowFrameImage(L"instagram\\album_choose.png", image)) m_list->SetStateOverlayImage(image);
    if (skin->GetImage(L"instagram\\edit_album_input.png", image)) m_list->SetRenameFrameImage(image);
    if (skin->GetImage(L"instagram\\image_default.png", image)) m_list->SetDefaultImage(image);
    TUIFontInfo font;
    if (skin->GetFont(L"instagram_title", font)) m_list->SetGroupDateStyle(font);
    if (skin->GetFont(L"instagram_count", font)) m_list->SetGroupInfoStyle(font);
  }
  ResumeDrawing(drawing);
}

// Only state 1, the empty list, has a text here. The shared and default texts carry a link for
// creating an album; the popular one has none, since albums cannot be created there.
CString CViewInstagramList::GetStateText(int state) {
  if (state != 1) return CString();
  if (IsSharedView()) return L"分享您喜欢的照片给好友，立即 <c #3a8cf2><a>新建一个相册</a></c> ";
  if (IsHotView()) return L"分享您喜欢的照片给好友";
  return L"照片分组，便于搜索查找，立即 <c #3a8cf2><a>新建一个相册</a></c> ";
}

// Returns pointers to entries the model owns, so the result is for immediate use and must not be
// kept.
std::vector<const PhotoAblumEntry*> CViewInstagramList::SortedAlbums() {
  std::vector<int> types;
  // This kind gathers three types in one view. The order of the types is the order of the blocks
  // on screen, whatever the sort type.
  if (m_albumKind == kAlbumTypeNew) types = {kAlbumTypeReserved, kAlbumTypeSpecial, kAlbumTypeNew};
  else types = {m_albumKind};
  const int sort = GetPhotoAblumModel().GetSortType();
  const auto before = [sort](const PhotoAblumEntry* a, const PhotoAblumEntry* b) {
    switch (sort) {
      // Names sort ascending, while creation time and photo count sort with the newest and largest
      // first. Any other sort type calls all albums equal, which with the stable sort keeps the
      // model's order.
      case kAlbumSortByName: return CompareNaturalNames(a->name, b->name) < 0;
      case kAlbumSortByCreation: return a->create_time > b->create_time;
      case kAlbumSortByCount: return a->photo_count > b->photo_count;
      default: return false;
    }
  };
  std::vector<const PhotoAblumEntry*> albums;
  for (int type : types) {
    const auto* list = GetPhotoAblumModel().GetAblumList(type);
    if (list == nullptr) continue;
    // Marks where this type's block starts, so that only the block is sorted. With 2 reserved, 1
    // special and 5 new albums, the third sort covers indexes 3 to 7 and leaves the first three in
    // place.
    const size_t first = albums.size();
    for (const auto* entry : *list)
      if (entry != nullptr) albums.push_back(entry);
    std::stable_sort(albums.begin() + static_cast<std::ptrdiff_t>(first), albums.end(), before);
  }
  return albums;
}

void CViewInstagramList::SetSortType(int type, bool save) {
  if (type < 0) return;  // the tiles are always listed in the model's order
  GetPhotoAblumModel().SetSortType(type, save);
  ReloadFromModel(0);
}

// Rebuilds all tiles from the model; the argument makes no difference here. State 1 at the end
// selects the empty-list text of GetStateText, and any album at all sets the state back to 0.
void CViewInstagramList::ReloadFromModel(int) {
  if (!m_list) return;
  const std::vector<const PhotoAblumEntry*> albums = SortedAlbums();
  ShowLoading(true);
  RemoveAllItems();
  const int count = static_cast<int>(albums.size());
  BeginUpdate(count);
  for (const PhotoAblumEntry* album : albums) AddOrUpdateItem(album, kAlbumRowInsertAtEnd);
  EndUpdate(count, TRUE, TRUE, true);
  List()->SetListState(count == 0 ? 1 : 0, 0, CString());
}

// Adds or changes the tile of one album as the flags ask. A tile that exists is never inserted
// twice, and one that is missing is added only with an insert flag. Returns 0 only if there is no
// list or no record.
int CViewInstagramList::AddOrUpdateItem(const void* record, int flags) {
  if (!m_list || record == nullptr) return 0;
  const auto* album = static_cast<const AlbumInfo*>(record);
  if ((flags & (kAlbumRowInsertAtEnd | kAlbumRowUpdate | kAlbumRowReloadCover | kAlbumRowInsertAtTop)) == 0) return 1;
  const bool selected = (flags & kAlbumRowSelected) != 0;
  bool reloadCover = false;
  LockList();
  // A waiting placeholder takes over the real key and name before the row is looked up. The lookup
  // below then finds it, and the created album continues in the same tile instead of getting a
  // second one.
  if (album->xid != kPlaceholderAlbumKey) {
    const int placeholder = m_list->FindItem(kPlaceholderAlbumKey);
    if (placeholder >= 0 && m_list->ChangeItemKey(kPlaceholderAlbumKey, album->xid)) {
      m_list->SetItemTextAt(placeholder, album->name);
      m_list->SetItemSubText(placeholder, album->xid);
    }
  }
  int row = m_list->FindItem(album->xid);
  // Marks albums the user created in the shared view and albums already joined in the popular
  // view. It runs on insert and on update, so a tile gains its mark as soon as a join succeeds.
  const auto states = [&](int at) {
    if (IsSharedView() && album->iscreater != 0) m_list->SetSubItemState(at, 0, 1);
    if (IsHotView() && album->ismember != 0) m_list->SetSubItemState(at, 0, 2);
  };
  if (row < 0 && (flags & (kAlbumRowInsertAtEnd | kAlbumRowInsertAtTop)) != 0) {
    // Inserting at the top passes -1; otherwise the current item count is the index just behind
    // the last tile.
    const int at = (flags & kAlbumRowInsertAtTop) != 0 ? -1 : m_list->GetItemCount(1, 1);
    row = m_list->InsertItem(at, album->name, album->xid, selected, nullptr);
    if (row >= 0) {
      m_list->SetItemSubText(row, album->xid);
      // Reserved and special albums keep their names, so their name cells cannot be edited.
      m_list->SetCellEditable(row, 0, album->type != kAlbumTypeReserved && album->type != kAlbumTypeSpecial);
      states(row);
    }
  } else if (row >= 0) {
    if ((flags & kAlbumRowUpdate) != 0) {
      m_list->SetCell(row, 0, album->name, m_list->GetCellImage(row, 0), selected);
      states(row);
    }
    // Set only for a tile that was already there; a newly inserted one has no earlier cover to
    // forget.
    reloadCover = (flags & kAlbumRowReloadCover) != 0;
  }
  UnlockList();
  if (reloadCover) ForgetThumbs({album->xid});
  return 1;
}

void CViewInstagramList::OneRowUpdate(const AlbumInfo* album, int flags) {
  BeginUpdate(1);
  AddOrUpdateItem(album, flags);
  EndUpdate(1, TRUE, FALSE, true);
}

void CViewInstagramList::RemoveRow(const CString& key) {
  BeginUpdate(1);
  RemoveItem(key);
  EndUpdate(1, TRUE, FALSE, true);
}

// Called with the keys whose covers are wanted. The placeholder is left out because it stands for
// no album in the model. If nothing remains, outstanding cover requests are cancelled instead.
void CViewInstagramList::ThumbPull(const std::vector<CString>& keys) {
  std::vector<CString> wanted;
  for (const CString& key : keys)
    if (key != kPlaceholderAlbumKey) wanted.push_back(key);
  CPhotoAblumModel& model = GetPhotoAblumModel();
  if (wanted.empty()) {
    model.CancelCoverRequests({}, kCoverSize);
    return;
  }
  std::vector<CString> paths;
  model.GetAblumCovers(wanted, paths, kCoverSize);
  // Paths match wanted by index. An empty one is still on its way and is shown later by
  // OnPhotoAblumCoverUpdate.
  for (size_t i = 0; i < wanted.size() && i < paths.size(); ++i)
    if (!paths[i].IsEmpty()) ThumbUpdate(wanted[i], paths[i]);
}

void CViewInstagramList::GetPreviewImages(const std::vector<CString>& keys, CString& firstName,
                                          std::vector<CString>& paths, int limit) {
  GetAlbumPreviewImages(keys, firstName, paths, kKindUser, limit);
}

void CViewInstagramList::GetAlbumPreviewImages(const std::vector<CString>& keys, CString& firstName,
                                               std::vector<CString>& paths, int kind, int limit) {
  // Keys without an album are skipped and do not count towards the limit: with a limit of 3 and
  // the second of five keys unknown, the covers of keys 1, 3 and 4 are taken. firstName is set
  // only if the very first key is known. Paths may come back empty for covers not yet cached.
  std::vector<CString> found;
  for (const CString& key : keys) {
    if (static_cast<int>(found.size()) >= limit) break;
    const PhotoAblumEntry* album = FindAlbum(key, kind);
    if (album == nullptr) continue;
    if (key == keys.front()) firstName = album->name;
    found.push_back(key);
  }
  GetPhotoAblumModel().GetAblumCovers(found, paths, kCoverSize);
}

void CViewInstagramList::AddNew() {
  // Only one placeholder can exist at a time, since all of them would share the same key.
  if (!m_list || m_list->FindItem(kPlaceholderAlbumKey) >= 0) return;
  std::unique_ptr<PhotoAblumEntry> placeholder = GetPhotoAblumModel().NewAblumItem(m_albumKind);
  if (!placeholder) return;
  placeholder->xid = kPlaceholderAlbumKey;
  placeholder->name.Empty();
  BeginUpdate(1);
  AddOrUpdateItem(placeholder.get(), kAlbumRowInsertAtTop | kAlbumRowSelected | kAlbumRowUpdate);
  EndUpdate(1, TRUE, FALSE, true);
  // The list opens its editor on the row inserted last, so it is asked only now that the
  // placeholder is that row: asked before, an empty list had no row to remember and opened
  // nothing, and a list with albums remembered the last album's tile until the insert.
  if (m_list->FindItem(kPlaceholderAlbumKey) >= 0) m_list->EditLastInserted();
}

// Returns 0 only when a create or edit request has been passed to the model; every other way out
// returns 1. The final name then arrives by notification.
int CViewInstagramList::OnItemRenamed(const RenameRecord* record, LPARAM) {
  if (record == nullptr || !m_list) return 1;
  const CString name = Trimmed(record->text);
  const CString old = m_list->GetCellText(record->row, 0);
  const CString key = RowKey(record->row);
  const int join = IsSharedView() ? 0 : 4;
  if (key == kPlaceholderAlbumKey) {
    if (record->cancelled) {
      // Esc gives up the new album: nothing is asked of the service and its tile goes.
      RemoveRow(kPlaceholderAlbumKey);
      return 1;
    }
    // An empty input falls back to the text in the cell. The last argument is 0 in the shared view
    // and 4 in all others.
    GetPhotoAblumModel().CreatePhotoAblum(name.IsEmpty() ? old : name, CString(), m_albumKind, join);
    return 0;
  }
  const PhotoAblumEntry* album = FindAlbum(key);
  if (album == nullptr) return 1;
  // Nothing to send: the tile is redrawn from the model, which also undoes blanks typed around the
  // old name.
  if (name.IsEmpty() || name == old) {
    OneRowUpdate(album, kAlbumRowUpdate);
    return 1;
  }
  // A copy is edited and the model's entry left alone, so OnPhotoAblumInfoChange can put the old
  // name back if the service refuses the new one.
  AlbumInfo edited = *album;
  edited.name = name;
  GetPhotoAblumModel().EditPhotoAblum(edited);
  return 0;
}

void CViewInstagramList::OnContextMenu(HWND window, POINT point) {
  std::vector<CString> keys;
  // No menu is shown when the click yields no keys to act on.
  if (!ContextMenuKeys(window, point, keys)) return;
  CUIMenuButton* menu = CreatePopupMenu(nullptr, point);
  m_menus.BuildAlbumMenu(menu, keys, m_albumKind);
  ShowPopupMenu(menu);
}

void CViewInstagramList::OnCommand(int id, LPARAM) {
  switch (id) {
    case 10018:
    case kMenuDeleteAlbum:
      DeleteSelectedAlbums();
      break;
    case 10020:
    case kMenuOpenAlbum:
      ViewSelected(id);
      break;
    case 10024:
    case kMenuRenameAlbum:
      RenameSelected(-1);
      break;
    case 10028:
    case 20012:
      Refresh();
      break;
    case kMenuAlbumDownload:
    case kMenuDownloadToFolder:
    case kMenuDownloadToDesktop:
      DownloadSelected(id);
      break;
    case 20011:
      AddNew();
      break;
    case kMenuSortByName:
    case kMenuSortByCreation:
    case kMenuSortByUpdate:
    case kMenuSortByCount:
      // The menu ids must stay consecutive and in the order of the sort types, because the type is
      // the distance from the first id: sorting by name gives 0, the next id 1.
      SetSortType(id - kMenuSortByName, true);
      break;
    default:
      // The list's Ctrl+C/X/V keys: albums are not moved through the clipboard.
      break;
  }
}

// Asks once for all selected albums, then sends one request per album. The tiles stay until
// OnDeletePhotoAblum or OnQuitPhotoAblum reports success, so an album the service refuses to drop
// remains visible.
void CViewInstagramList::DeleteSelectedAlbums() {
  if (IsHotView()) return;
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  if (keys.empty()) return;
  CString first;
  std::vector<CString> previews;
  GetPreviewImages(keys, first, previews, 3);
  CString verb = L"删除", text, caption;
  const PhotoAblumEntry* firstAlbum = FindAlbum(keys.front());
  // For these types the user may be creator or just a member, so the verb has to be chosen; other
  // albums are simply deleted.
  const bool sharedKind = firstAlbum != nullptr && (firstAlbum->type == 0 || firstAlbum->type == kAlbumTypeHot);
  if (keys.size() == 1) {
    if (sharedKind) verb = firstAlbum->iscreater != 0 ? L"解散" : L"退出";
    if (firstAlbum != nullptr) text.Format(L"确定要%s这个相册吗？\r\n%s | %d张", verb, firstAlbum->name, firstAlbum->photo_count);
    else text.Format(L"确定要%s这个相册吗？", verb);
  } else {
    if (sharedKind) {
      size_t created = 0;
      for (const CString& key : keys)
        if (const PhotoAblumEntry* a = FindAlbum(key); a != nullptr && a->iscreater != 0) ++created;
      // The verb covers the whole selection: of 3 albums, none created by the user gives "quit",
      // all 3 gives "disband", and 1 or 2 gives "disband or quit".
      verb = created == 0 ? L"退出" : created == keys.size() ? L"解散" : L"解散或退出";
    }
    text.Format(L"确定要%s这%d个相册吗？", verb, static_cast<int>(keys.size()));
  }
  caption.Format(L"%s相册", verb);
  if (GetAlbumViewPrompts().imageBox(MainWindow(), text, caption, previews, 33, true, nullptr) != 1) return;
  for (const CString& key : keys) {
    // The placeholder is unknown to the service, so only its tile is removed.
    if (key == kPlaceholderAlbumKey) {
      RemoveRow(key);
    } else if (!key.IsEmpty()) {
      const PhotoAblumEntry* album = FindAlbum(key);
      if (album == nullptr || album->iscreater != 0) GetPhotoAblumModel().DisbandPhotoAblum(key);
      else GetPhotoAblumModel().QuitPhotoAblum(key);
    }
  }
}

int CViewInstagramList::BeginRename(int row) {
  if (!m_list) return 0;
  return m_list->BeginEdit(row, 0, TRUE) != nullptr ? 1 : 0;
}

void CViewInstagramList::RenameSelected(int row) {
  if (!m_list) return;
  // -1 means the selected tile and needs exactly one selected; any other value is taken as the row
  // itself.
  if (row == -1) {
    const std::vector<int> rows = m_list->GetSelectedItems(1);
    if (rows.size() != 1) return;
    row = rows.front();
  }
  BeginRename(row);
}

// Returns 1 only when the click was used to offer joining a popular album. For all else, including
// albums already joined, it returns 0 and leaves the opening to the caller.
int CViewInstagramList::OpenItem(int mode, int row) {
  if (!IsHotView() || !m_list) return 0;
  // The row is checked against the item count before its key is read; a row outside the list gives
  // an empty key and ends as "no album".
  const CString key = row >= 0 && row < m_list->GetItemCount(1, 1) ? RowKey(row) : CString();
  const PhotoAblumEntry* album = key.IsEmpty() ? nullptr : FindAlbum(key, kAlbumTypeHot);
  if (album == nullptr || album->type != kAlbumTypeHot || album->ismember != 0) return 0;
  // 4 is the value HandleMessage sends along when it asks for a joined album to be opened, so it
  // must not lead to another join question.
  if (mode == 4) return 0;
  JoinHotAlbum(key, mode == 1 || mode == 2);
  return 1;
}

void CViewInstagramList::JoinHotAlbum(const CString& xid, bool openAfterwards) {
  const PhotoAblumEntry* album = FindAlbum(xid, m_albumKind);
  if (album == nullptr) return;
  CString first, text;
  std::vector<CString> previews;
  GetAlbumPreviewImages({xid}, first, previews, kAlbumTypeHot, 3);
  text.Format(L"确定要加入这个相册吗？\r\n%s | %d张", album->name, album->photo_count);
  if (GetAlbumViewPrompts().imageBox(MainWindow(), text, L"加入相册", previews, 33, true, nullptr) != 1) return;
  // Set before the request, because the handlers of the answers compare against it. Joining
  // without opening clears any key left from an earlier join.
  m_joinOpenKey = openAfterwards ? xid : CString();
  GetPhotoAblumModel().JoinPhotoAblum(xid);
}

void CViewInstagramList::ViewSelected(int id) {
  // The menu's open command maps to 3, command 10020 to 1, and any other id to 0.
  PostOpenFirstSelected(id == kMenuOpenAlbum ? 3 : id == 10020 ? 1 : 0);
}

void CViewInstagramList::Refresh() {
  // A refresh gives up opening an album that was joined just before.
  m_joinOpenKey.Empty();
  switch (CheckRefreshInterval()) {
    // 1 asks the service for a fresh list, 2 only rebuilds the tiles from what the model already
    // holds, and any other value does nothing.
    case 1:
      ShowLoading(true);
      GetPhotoAblumModel().RefreshAblumList();
      break;
    case 2:
      PostMessageW(Handle(), kViewReloadMessage, kAlbumsRebuild, 0);
      break;
    default:
      break;
  }
}

void CViewInstagramList::ShowViewsMenu(CUIControl* anchor, int x, int y) {
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildSortMenu(menu, -1, GetPhotoAblumModel().GetSortType());
  ShowPopupMenu(menu);
}

void CViewInstagramList::ShowOperationsMenu(CUIControl* anchor, int x, int y) {
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildAlbumMenu(menu, keys, m_albumKind);
  ShowPopupMenu(menu);
}

// ---- downloads and uploads of whole albums ----

bool CViewInstagramList::AlbumItems(PhotoAblumEntry& album, std::vector<PhotoDownloadItem>& items) {
  // EnsureLoaded may return an empty list while the photos are still being fetched. The count
  // tells the cases apart: an empty list with photo_count 12 is not loaded yet, an empty list with
  // photo_count 0 is complete and adds nothing.
  const PhotoAblumEntry::PhotoList& photos = album.EnsureLoaded();
  if (photos.empty() && album.photo_count != 0) return false;  // still on its way
  for (const auto& photo : photos)
    items.push_back(PhotoDownloadItem{album.xid, photo->nid, album.name, photo->fname, photo->fsize});
  return true;
}

void CViewInstagramList::DownloadSelected(int id) {
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  // The folder is asked for only if the selected albums hold at least one photo by their counts.
  int total = 0;
  for (const CString& key : keys)
    if (const PhotoAblumEntry* album = FindAlbum(key)) total += album->photo_count;
  if (total <= 0) return;
  CString folder;
  if (ChooseDownloadFolder(id, folder)) DownloadAlbums(keys, folder);
}

void CViewInstagramList::DownloadItemsToFolder(const std::vector<std::pair<CString, CString>>& items,
                                               const CString& folder) {
  std::vector<CString> xids;
  // Whole albums are downloaded here, so only the first part of each pair, the album key, is used.
  for (const auto& item : items) xids.push_back(item.first);
  DownloadAlbums(xids, folder);
}

void CViewInstagramList::DownloadAlbums(const std::vector<CString>& xids, const CString& folder) {
  std::vector<PhotoDownloadItem> items;
  for (const CString& xid : xids) {
    PhotoAblumEntry* album = FindAlbum(xid);
    if (album == nullptr) continue;
    // Loaded albums go into one common batch; the others remember the folder until
    // OnPhotoAblumItemsLoaded. Erasing here removes an older waiting entry, which would otherwise
    // download the album a second time when its list arrives.
    if (AlbumItems(*album, items)) m_pendingDownloads.erase(xid);
    else m_pendingDownloads[xid] = folder;
  }
  if (!items.empty()) DownloadBatch(items, folder);
}

void CViewInstagramList::ContinuePendingDownload(const CString& xid, int code, const CString& text) {
  const auto it = m_pendingDownloads.find(xid);
  PhotoAblumEntry* album = FindAlbum(xid);
  if (it == m_pendingDownloads.end() || album == nullptr) return;
  // Copied before the erase, which destroys the string in the map. The entry goes in both success
  // and failure, so one request is answered at most once.
  const CString folder = it->second;
  m_pendingDownloads.erase(it);
  if (code != 0) {
    CString toast;
    toast.Format(L"相册 %s 下载失败（%s）", album->name, text);
    ShowToastText(toast);
    return;
  }
  // Reached only after a successful load, so the list is simply read; an album that turned out
  // empty starts no batch.
  std::vector<PhotoDownloadItem> items;
  AlbumItems(*album, items);
  if (!items.empty()) DownloadBatch(items, folder);
}

void CViewInstagramList::OnFilesDroppedOnAlbum(const CString& xid, const std::vector<CString>& files) {
  if (files.empty()) return;
  PhotoAblumEntry* album = FindAlbum(xid);
  if (album == nullptr) return;
  const PhotoAblumEntry::PhotoList& photos = album->EnsureLoaded();
  // The same test as in AlbumItems: photos are present, or the album is known to be empty. Only
  // then are the files uploaded at once.
  if (!photos.empty() || album->photo_count == 0) {
    GetPhotoAblumModel().UploadPhotosToAblum(xid, files);
    return;
  }
  // Files from several drops on the same album add up while its list loads: 2 files and then 3
  // make one upload of 5.
  std::vector<CString>& pending = m_pendingUploads[xid];
  pending.insert(pending.end(), files.begin(), files.end());
}

void CViewInstagramList::ContinuePendingUpload(const CString& xid, int code, const CString& text) {
  const auto it = m_pendingUploads.find(xid);
  if (it == m_pendingUploads.end() || FindAlbum(xid) == nullptr) return;
  // A copy, since the erase frees the vector in the map. Erasing before the upload keeps a later
  // load notification from sending the same files again.
  const std::vector<CString> files = it->second;
  m_pendingUploads.erase(it);
  if (code != 0) {
    CString toast;
    toast.Format(L"照片添加失败（%s）", text);
    ShowToastText(toast);
    return;
  }
  GetPhotoAblumModel().UploadPhotosToAblum(xid, files);
}

void CViewInstagramList::ShowToastText(const CString& text) {
  // Toasts go through the controller; without one the text is dropped.
  if (CPhotoAblumController* controller = GetPhotoAblumModel().GetController())
    controller->PostToast(text, kToastMs);
}

// ---- notifications ----

void CViewInstagramList::OnCreatePhotoAblum(const AlbumInfo& created, const CString& name, int type, int code,
                                            const CString&) {
  // Views of other kinds get the same notification and leave it alone.
  if (type != m_albumKind || !m_list) return;
  if (code != 0) {
    // A failure concerns only the view that shows the placeholder, since that is where the album
    // was being created.
    if (m_list->FindItem(kPlaceholderAlbumKey) < 0) return;
    // A hidden view shows no message but still removes its placeholder below, so a new attempt can
    // begin.
    if (IsWindowVisible(m_list->GetSafeHwnd())) {
      CString text;
      if (name.IsEmpty()) text = L"相册名称不能为空！";
      else
        text.Format(L"无法创建相册 <c #0000A0>%s</c>\r\n%s", name,
                    code == 81020 ? L"今天创建相册数已达上限，请明天再试" : L"请换个名字或稍后重试");
      GetAlbumViewPrompts().messageBox(MainWindow(), text, L"新建相册", 0, false);
    }
    RemoveRow(kPlaceholderAlbumKey);
    return;
  }
  // The model's entry is used rather than the record passed in. If the placeholder is still there,
  // it becomes this album's tile; otherwise a new tile is put at the top.
  const PhotoAblumEntry* album = FindAlbum(created.xid);
  if (album != nullptr && album->type == m_albumKind)
    OneRowUpdate(album, kAlbumRowInsertAtTop | kAlbumRowReloadCover | kAlbumRowUpdate);
}

void CViewInstagramList::OnDeletePhotoAblum(const AblumNotifyRecord& record, int code, const CString&) {
  if (code == 0) RemoveRow(record.id);
}

void CViewInstagramList::OnQuitPhotoAblum(const AblumNotifyRecord& record, int code, const CString&) {
  if (code == 0) RemoveRow(record.id);
}

void CViewInstagramList::OnPhotoAblumInfoChange(const AblumNotifyRecord& record, int code, const CString&) {
  const PhotoAblumEntry* album = FindAlbum(record.id);
  if (album == nullptr || !m_list) return;
  if (code == 0) {
    OneRowUpdate(album, kAlbumRowUpdate);
    PostToHost(kViewRowsChangedMessage, 0, 0);
    return;
  }
  // The message appears only if the list is visible, but the tile is reset either way.
  if (IsWindowVisible(m_list->GetSafeHwnd())) {
    CString first, text;
    std::vector<CString> previews;
    GetPreviewImages({record.id}, first, previews, 3);
    text.Format(L"无法重命名相册 <c #0000A0>%s</c> \r\n请换个名字或稍后重试", album->name);
    GetAlbumViewPrompts().imageBox(MainWindow(), text, L"重命名相册", previews, 32, true, nullptr);
  }
  OneRowUpdate(album, kAlbumRowUpdate);  // the old name comes back
}

void CViewInstagramList::OnPhotoAblumListUpdate(UINT message, int code, const CString& text) {
  // In the popular view, an update of the user's own album list is the sign that a joined album
  // may have arrived, so the waiting open step is posted. The next test then ends the call,
  // because this view's tiles come from the popular list.
  if (IsHotView() && message == kNotifyAlbumList && !m_joinOpenKey.IsEmpty())
    PostMessageW(Handle(), kViewOpenJoinedMessage, 0, 0);
  if (message != (IsHotView() ? kNotifyHotList : kNotifyAlbumList) || !m_list) return;
  if (code != 0) {
    // On failure the tiles are not reloaded; state 2 carries the error code and text.
    List()->SetListState(2, code, text);
    m_list->ShowEmptyText(1, CString(), TRUE);
    return;
  }
  PostMessageW(Handle(), kViewReloadMessage, kAlbumsArrived, 0);
}

void CViewInstagramList::OnPhotoAblumCoverChange(const AblumNotifyRecord& record, int code, const CString&) {
  if (code != 0) return;
  // The reload flag alone never inserts, so an album without a tile here is passed over.
  if (const PhotoAblumEntry* album = FindAlbum(record.id)) OneRowUpdate(album, kAlbumRowReloadCover);
}

void CViewInstagramList::OnJoinHotsAblum(const AblumNotifyRecord& record, int code, const CString&) {
  if (!IsHotView()) return;
  if (code != 0) {
    // Any failure but 80011 ends the wait for opening this album. The key is compared first, so a
    // failed join of one album does not cancel the opening of another.
    if (code != 80011 && m_joinOpenKey == record.id) m_joinOpenKey.Empty();
    return;
  }
  // The update redraws the tile and gives it the mark for joined albums.
  if (const PhotoAblumEntry* album = FindAlbum(record.id, kAlbumTypeHot)) OneRowUpdate(album, kAlbumRowUpdate);
}

void CViewInstagramList::OnPhotoAblumDeleteItem(const AblumNotifyRecord& record, const std::vector<CString>& nids,
                                                int code, const CString&) {
  if (code != 0 || record.id.IsEmpty()) return;
  PhotoAblumEntry* album = FindAlbum(record.id);
  if (album == nullptr) return;
  // A new cover is needed if none is recorded or if the recorded photo is among those deleted.
  // With recover "p7", deleting p3 and p4 changes nothing, while deleting p4 and p7 renews the
  // cover.
  if (album->recover.IsEmpty() || std::find(nids.begin(), nids.end(), album->recover) != nids.end()) {
    // Forced, because the cached path is complete but shows a photo that is gone. It must happen
    // before the tile is reloaded, or the old path would be found in the cache again.
    if (CPhotoAblumStore* store = GetPhotoAblumModel().GetStore()) store->ForgetPendingCover(record.id, kCoverSize, true);
    OnPhotoAblumCoverChange(record, 0, CString());
    // With no recorded photo, the next deletion in this album renews the cover too.
    album->recover.Empty();
  }
}

void CViewInstagramList::OnPhotoAblumItemsLoaded(const AblumNotifyRecord& record, int code, const CString& text) {
  // Both are called for each loaded album, and each does nothing unless it has an entry waiting.
  // On an error, each shows its own toast.
  ContinuePendingDownload(record.id, code, text);
  ContinuePendingUpload(record.id, code, text);
}

void CViewInstagramList::OnPhotoAblumCoverUpdate(const AblumNotifyRecord& record) {
  // Only what came is shown: asking again here would ask in a ring for a cover the service
  // has none of (an empty album); the next look at the tile asks again.
  CPhotoAblumStore* store = GetPhotoAblumModel().GetStore();
  CString path;
  if (store != nullptr && store->GetCachedCover(record.id, kCoverSize, path) && !path.IsEmpty())
    ThumbUpdate(record.id, path);
}

}  // namespace skydesk
