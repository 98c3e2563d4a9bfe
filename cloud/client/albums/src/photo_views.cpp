/*
 * Keeps a photo list in step with the album model. The view registers with the model when its
 * window is created and unregisters before it is destroyed; in between, the notification handlers
 * insert, change or remove single rows and ignore records whose id is not m_albumId. Larger
 * changes go through PostReload, whose message ends in ReloadFromModel and rebuilds all the rows.
 * Both ways add rows through AddOrUpdateItem, and pictures that are not ready yet come later
 * through OnPhotoThumbUpdate.
 */
#include "albums/photo_views.h"

#include <algorithm>

#include "albums/album_model.h"
#include "albums/download_names.h"
#include "albums/photo_lists.h"
#include "albums/view_windows.h"
#include "foundation/file_util.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/user.h"

namespace skydesk {

namespace {

constexpr int kKindUser = 6;
const wchar_t* const kThumbSize = L"250_250";
constexpr int kThumbKind = 1;

bool SameId(const CString& a, const CString& b) { return a == b; }

}  // namespace

unsigned long long PhotoRowTime(int seconds) {
  const FILETIME ft = UnixSecondsToFileTime(seconds);
  // The cast must come before the shift: shifting a 32-bit value by 32 is undefined and would lose
  // the high half.
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The cast holds only because CreateListCtrl makes a CAllPictureListCtrl; another list type there
// would break it. Returns null before the list exists.
CAllPictureListCtrl* CViewPhotoList::List() const { return static_cast<CAllPictureListCtrl*>(m_list.get()); }

// Looks the entry up anew on each call and may return null once the album is gone, so callers test
// it and ask again after a dialog.
PhotoAblumEntry* CViewPhotoList::Album() const { return GetPhotoAblumModel().FindPhotoAblum(m_albumId, kKindUser); }

bool CViewPhotoList::IsPhotoMine(const PhotoInfo* photo) const {
  return photo != nullptr && photo->qid == GetPhotoAblumModel().Environment().accountId;
}

// The reload runs when the message is handled, so the rows are still the old ones when this
// returns. False means that the message could not be posted.
bool CViewPhotoList::PostReload(int reason) {
  return PostMessageW(Handle(), kViewReloadMessage, static_cast<WPARAM>(reason), 0) != FALSE;
}

LRESULT CViewPhotoList::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kViewReloadMessage) ReloadFromModel(static_cast<int>(wParam));
  return IViewBase::HandleMessage(message, wParam, lParam);
}

int CViewPhotoList::Create(const RECT& rect, HWND parent, IMainWnd* owner) {
  const int done = IViewBase::Create(rect, parent, owner);
  // Registers only once the window exists, because a notification may post a message to it.
  if (done) GetPhotoAblumModel().AddNotify(this);
  return done;
}

void CViewPhotoList::Destroy() {
  // Unregisters first, so that the model no longer calls a view whose window is being taken down.
  GetPhotoAblumModel().RemoveNotify(this);
  IViewBase::Destroy();
}

void CViewPhotoList::ApplySkin() {
  if (!m_list) return;
  // The only early return lies above this line, so the pause in drawing is ended on each path that
  // starts it.
  const BOOL drawing = SuspendDrawing();
  IViewBase::ApplySkin();
  ApplyRowFrame();  // the multi-select mode's own, when on
  CSkinManager* skin = GetSkinManager();
  TUIImageInfo image;
  if (skin != nullptr && skin->GetImage(L"instagram\\toolbar_sep.png", image)) m_list->SetHeaderSeparatorImage(image);
  // An image or font that the skin lacks leaves the list's present one in place. The group fonts
  // are set only for the view of all photos.
  if (skin != nullptr && IsAllPhotoView()) {
    TUIFontInfo font;
    if (skin->GetFont(L"photo_view_title", font)) m_list->SetGroupDateStyle(font);
    if (skin->GetFont(L"photo_view_sub_title", font)) m_list->SetGroupSubtitleStyle(font);
    if (skin->GetFont(L"photo_view_info", font)) m_list->SetGroupInfoStyle(font);
  }
  ResumeDrawing(drawing);
}

void CViewPhotoList::CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner) {
  IViewBase::CreateListCtrl(rect, parent, owner);
  auto list = std::make_shared<CAllPictureListCtrl>();
  CreateViewList(list, rect, parent, 161, 161);
  list->SetColumnCompare(0, 1, &ComparePhotoItemsByTime);
  list->SetGroupsDescending(true);
}

// With save false a stored mode is being applied: nothing is written back, and the caller posts
// its own reload. An unchanged mode returns early and is not saved either.
void CViewPhotoList::SetGroupMode(int mode, bool save) {
  CAllPictureListCtrl* list = List();
  if (list == nullptr || list->GetGroupGranularity() == mode) return;
  list->SetGroupGranularity(mode);
  // Going back to no groups reloads the rows in the model's order. This reason is the one for
  // which ReloadFromModel carries the selection over.
  if (save && mode == 0) PostReload(kReloadRecentUploads);
  if (m_owner != nullptr) m_owner->OnGroupModeChanged(mode);
  if (save) GetPhotoAblumModel().SetPhotoViewType(m_albumId, mode);
}

void CViewPhotoList::SetMultiSelectMode(bool on, bool save) {
  // The list's BOOL is reduced to true or false before the comparison, since any nonzero value
  // counts as on.
  if (!m_list || (m_list->IsMultiSelectMode() != FALSE) == on) return;
  m_list->SetMultiSelectMode(on ? TRUE : FALSE);
  // Must follow the mode change, because ApplyRowFrame asks the list for its mode to pick the
  // image and its edges.
  ApplyRowFrame();
  if (save) GetPhotoAblumModel().SetMultiSelect(m_albumId, on ? 1 : 0);
}

void CViewPhotoList::ApplyRowFrame() {
  TUIImageInfo overlay;
  const bool multi = m_list && m_list->IsMultiSelectMode() != FALSE;
  if (m_list && LoadRowFrameImage(multi ? L"instagram\\photo_overlay_multi_select.png" : L"instagram\\photo_overlay.png",
                                  overlay, multi ? kCheckBoxFrameEdges : kRowFrameEdges))
    m_list->SetStateOverlayImage(overlay);
}

// The id is stored first, since Album() and the reload depend on it. The stored modes are applied
// without saving, and the reload is posted last so that the rows arrive under the right grouping.
void CViewPhotoList::SetAlbum(const CString& xid) {
  m_albumId = xid;
  if (CAllPictureListCtrl* list = List()) list->SetAlbumId(xid);
  CPhotoAblumModel& model = GetPhotoAblumModel();
  const PhotoAblumEntry* album = Album();
  // A special album is shown ungrouped whatever mode is stored for it.
  const int mode = album != nullptr && album->type == kAlbumTypeSpecial ? 0 : model.GetPhotoViewType(xid);
  SetGroupMode(mode, false);
  SetMultiSelectMode(model.GetMultiSelect(xid), false);
  PostReload(kReloadOpened);
}

// Replaces all rows with the photos the model holds now. It does nothing without a list or when
// the album is gone.
void CViewPhotoList::ReloadFromModel(int reason) {
  if (!m_list) return;
  PhotoAblumEntry* album = Album();
  if (album == nullptr) return;
  bool firstLoad = false;
  const PhotoAblumEntry::PhotoList& photos = album->EnsureLoaded(&firstLoad);
  ShowLoading(true);
  std::vector<CString> selected;
  // Must be read before RemoveAllItems, which takes the selection away with the rows. For other
  // reasons the vector stays empty and no row is selected again.
  if (reason == kReloadRecentUploads) GetSelectedKeys(selected);
  RemoveAllItems();
  BeginUpdate(album->photo_count);
  for (const auto& photo : photos) {
    int flags = kRowInsertAtEnd;
    if (album->type == kAlbumTypeShared && IsPhotoMine(photo.get())) flags |= kRowMine;
    if (std::find(selected.begin(), selected.end(), photo->nid) != selected.end()) flags |= kRowSelected;
    AddOrUpdateItem(photo.get(), flags);
  }
  int count = static_cast<int>(photos.size());
  // The photos are on their way: no empty state yet.
  if (reason == kReloadOpened && firstLoad && count == 0) count = 1;
  EndUpdate(count, TRUE, TRUE, false);
  RequestHeaderUpdate();
}

// Inserts or updates the row of one photo, depending on the flags. An insert flag with a photo
// already in the list adds no second row; together with kRowUpdate it refreshes the existing one.
// Returns 0 only without a list or record, so 1 does not prove that a row changed.
int CViewPhotoList::AddOrUpdateItem(const void* record, int flags) {
  if (!m_list || record == nullptr) return 0;
  const auto* photo = static_cast<const PhotoInfo*>(record);
  if ((flags & (kRowInsertAtEnd | kRowUpdate | kRowReloadThumb | kRowInsertInFront)) == 0) return 1;
  LockList();
  int row = m_list->FindItem(photo->nid);
  const bool selected = (flags & kRowSelected) != 0;
  if (row < 0 && (flags & (kRowInsertAtEnd | kRowInsertInFront)) != 0) {
    // Position -1 puts the row in front, and the current item count puts it at the end.
    const int at = (flags & kRowInsertInFront) != 0 ? -1 : m_list->GetItemCount(1, 1);
    row = m_list->InsertItem(at, photo->fname, photo->nid, selected, nullptr);
    if (row >= 0) {
      m_list->SetItemSubText(row, photo->nid);
      m_list->SetItemTime(row, PhotoRowTime(photo->ext_time));
      if ((flags & kRowMine) != 0) m_list->SetSubItemState(row, 0, 1);
    }
    UnlockList();
    return 1;
  }
  if (row >= 0 && (flags & kRowUpdate) != 0) {
    m_list->SetCell(row, 0, photo->fname, m_list->GetCellImage(row, 0), selected);
    // An update also sets the selection: without kRowSelected a selected row loses it.
    m_list->SetItemSelected(row, selected ? TRUE : FALSE);
  }
  UnlockList();
  // Runs after the lock is released, and only for a row that was already there, because the insert
  // path has returned by now.
  if (row >= 0 && (flags & kRowReloadThumb) != 0) {
    ForgetThumbs({photo->nid});
    ThumbPull({photo->nid});
  }
  return 1;
}

int CViewPhotoList::OpenItem(int, int row) {
  OpenViewer(row);
  return 0;
}

void CViewPhotoList::OnContextMenu(HWND window, POINT point) {
  std::vector<CString> keys;
  if (!ContextMenuKeys(window, point, keys)) return;
  CUIMenuButton* menu = CreatePopupMenu(nullptr, point);
  if (IsAllPhotoView()) m_menus.BuildAllPhotoMenu(menu, m_albumId, keys);
  else m_menus.BuildPhotoMenu(menu, m_albumId, keys);
  ShowPopupMenu(menu);
}

// An empty key list is not a no-op: it cancels the album's outstanding requests for this size and
// kind.
void CViewPhotoList::ThumbPull(const std::vector<CString>& keys) {
  CPhotoAblumModel& model = GetPhotoAblumModel();
  if (keys.empty()) {
    model.CancelThumbRequests(m_albumId, {}, kThumbSize, kThumbKind);
    return;
  }
  std::vector<CString> paths;
  model.GetPhotoThumbs(m_albumId, keys, paths, kThumbSize, kThumbKind);
  // An empty path means that the thumbnail is not ready; that row is left alone until
  // OnPhotoThumbUpdate names it.
  for (size_t i = 0; i < keys.size() && i < paths.size(); ++i)
    if (!paths[i].IsEmpty()) ThumbUpdate(keys[i], paths[i]);
}

// Collects up to limit photos that the model still knows. With a limit of 3 and keys A, B, C, D
// where A is gone, it keeps B, C and D. firstName is then left untouched, since it is set only
// when the very first key is found.
void CViewPhotoList::GetPreviewImages(const std::vector<CString>& keys, CString& firstName,
                                      std::vector<CString>& paths, int limit) {
  CPhotoAblumModel& model = GetPhotoAblumModel();
  std::vector<CString> kept;
  for (const CString& key : keys) {
    if (static_cast<int>(kept.size()) >= limit) break;
    const PhotoInfo* photo = model.FindPhotoItem(m_albumId, key);
    if (photo == nullptr) continue;
    if (kept.empty() && SameId(key, keys.front())) firstName = photo->fname;
    kept.push_back(key);
  }
  model.GetPhotoThumbs(m_albumId, kept, paths, kThumbSize, kThumbKind);
}

// ---- notifications ----

void CViewPhotoList::OnPhotoAblumAddItem(const AblumNotifyRecord& record, const std::vector<PhotoInfo*>& photos,
                                         int kind, int code, const CString& text) {
  if (!m_list || record.id != m_albumId) return;
  // The kind is read as bits. 6 is binary 110: bit 0 is clear, so the user added the photos. 5 is
  // binary 101: bit 0 is set and so is bit 2, so they go in front. Since 6 has bit 2 as well,
  // byUser must be tested first below.
  const bool byUser = (kind & 1) == 0;  // kind 6
  const bool inFront = (kind & 4) != 0;  // kind 5
  if (code != 0) {
    // A failed or empty addition by the user leaves the list's text alone; only loading changes
    // it.
    if (byUser) return;
    m_list->SetListState(2, code, text);
    m_list->ShowEmptyText(1, CString(), TRUE);
    return;
  }
  if (photos.empty()) {
    if (byUser) return;
    m_list->ShowEmptyText(m_list->GetItemCount(1, 1) == 0 ? 1 : 0, CString(), TRUE);
    return;
  }
  PhotoAblumEntry* album = Album();
  if (album == nullptr) return;
  const int count = static_cast<int>(photos.size());
  BeginUpdate(count);
  for (const PhotoInfo* photo : photos) {
    // Photos the user added may already be in the list, so kRowUpdate is included to refresh and
    // select those too. The last of them is then scrolled to.
    int flags = byUser ? (kRowInsertInFront | kRowUpdate | kRowSelected) : inFront ? kRowInsertInFront : kRowInsertAtEnd;
    if (album->type == kAlbumTypeShared && IsPhotoMine(photo)) flags |= kRowMine;
    AddOrUpdateItem(photo, flags);
  }
  EndUpdate(count, TRUE, FALSE, true);
  if (byUser) LocateItemLater(photos.back()->nid);
  RequestHeaderUpdate();
}

void CViewPhotoList::OnPhotoAblumDeleteItem(const AblumNotifyRecord& record, const std::vector<CString>& nids,
                                            int code, const CString&) {
  // A failed deletion changes nothing here, so the rows stay.
  if (!m_list || record.id != m_albumId || code != 0 || nids.empty()) return;
  const int count = static_cast<int>(nids.size());
  BeginUpdate(count);
  int removed = 0;
  for (const CString& nid : nids) removed += RemoveItem(nid);
  EndUpdate(count, TRUE, FALSE, true);
  // Keys that had no row add nothing to the sum, and the header is refreshed only if a row really
  // went.
  if (removed > 0) RequestHeaderUpdate();
}

void CViewPhotoList::OnPhotoThumbUpdate(const AblumNotifyRecord& record, const CString& nid, const CString& size,
                                        int kind, int, const CString&) {
  // Thumbnails of other sizes or kinds are ignored, as the list shows just the one that ThumbPull
  // asks for.
  if (record.id != m_albumId || size != kThumbSize || kind != kThumbKind) return;
  std::vector<CString> paths;
  GetPhotoAblumModel().GetPhotoThumbs(m_albumId, {nid}, paths, kThumbSize, kThumbKind);
  if (paths.size() == 1 && !paths[0].IsEmpty()) ThumbUpdate(nid, paths[0]);
}

void CViewPhotoList::OnPhotoFileReady(const AblumNotifyRecord& record, const CString& nid, const CString& path) {
  if (!m_list || record.id != m_albumId) return;
  // From here on the row is known by path and no longer by nid, which is why the lookups below use
  // path. The subtext holds the key too and must change with it.
  m_list->ChangeItemKey(nid, path);
  const int row = m_list->FindItem(path);
  if (row >= 0) m_list->SetItemSubText(row, path);
  if (const PhotoInfo* photo = GetPhotoAblumModel().FindPhotoItem(m_albumId, path)) {
    BeginUpdate(1);
    AddOrUpdateItem(photo, kRowUpdate);
    EndUpdate(1, TRUE, FALSE, true);
  }
  PostToHost(kViewRowsChangedMessage, 0, 0);
}

void CViewPhotoList::OnPhotoAblumItemsLoaded(const AblumNotifyRecord& record, int code, const CString& text) {
  if (!m_list || record.id != m_albumId) return;
  if (code != 0) {
    m_list->SetListState(2, code, text);
    m_list->ShowEmptyText(1, CString(), TRUE);
    return;
  }
  // Posted with a reason other than kReloadOpened, so an album that turns out to have no photos
  // now shows its empty state.
  PostReload(kReloadListArrived);
}

// ---- all pictures ----

int CViewAllPictureList::Create(const RECT& rect, HWND parent, IMainWnd* owner) {
  CViewPhotoList::Create(rect, parent, owner);
  // The list exists only after the base call. The steps are those of SetAlbum with an empty id,
  // which stands for all photos.
  if (CAllPictureListCtrl* list = List()) {
    list->SetAlbumId(CString());
    CPhotoAblumModel& model = GetPhotoAblumModel();
    SetGroupMode(model.GetPhotoViewType(CString()), false);
    SetMultiSelectMode(model.GetMultiSelect(CString()), false);
    PostReload(kReloadOpened);
  }
  return 1;
}

void CViewAllPictureList::OnContextMenu(HWND window, POINT point) { CViewPhotoList::OnContextMenu(window, point); }

// Opens no menu: it goes straight to the file picker.
void CViewAllPictureList::ShowAddMenu(CUIControl*, int, int) {
  RecordStat(607);
  AddNew();
}

void CViewAllPictureList::ShowOperationsMenu(CUIControl* anchor, int x, int y) {
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildAllPhotoMenu(menu, m_albumId, keys);
  ShowPopupMenu(menu);
}

void CViewAllPictureList::OnAllPhotoCountChange() {
  // Runs at once instead of being posted, so the rows are rebuilt before this returns. The reason
  // given does not keep the selection.
  if (m_albumId.IsEmpty()) ReloadFromModel(kReloadAllPhotos);
}

}  // namespace skydesk
