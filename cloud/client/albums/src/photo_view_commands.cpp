// The commands of the photo view: what its menus, toolbar buttons and keys ask of the model.
#include <algorithm>

#include "albums/album_message_box.h"
#include "albums/album_model.h"
#include "albums/download_names.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "ui/menu.h"
#include "win/folders.h"
#include "win/user.h"

namespace skydesk {

namespace {

const wchar_t* const kThumbSize = L"250_250";

}  // namespace

// Does nothing until the list exists. Several actions answer to both a bare number and a menu
// constant; where the two must behave differently, the id is handed on, as for ViewSelected and
// DownloadSelected.
void CViewPhotoList::OnCommand(int id, LPARAM) {
  if (!m_list) return;
  switch (id) {
    case 10018:
    case kMenuDeleteFromAlbum:
      DeletePhotos(false);
      return;
    case kMenuDeleteEverywhere:
      DeletePhotos(true);
      return;
    case 10020:
    case kMenuViewPhoto:
      ViewSelected(id);
      return;
    case 10028:
    case kMenuRefresh:
      Refresh();
      return;
    case kMenuDownloadToFolder:
    case kMenuDownloadToDesktop:
    case kMenuPhotoDownload:
      DownloadSelected(id);
      return;
    case kMenuDeleteAlbum:
    case kMenuQuitAlbum:
      RemoveAlbum();
      return;
    case kMenuSetCover:
      SetCover();
      return;
    case kMenuUploadLocal:
      AddNew();
      return;
    case kMenuAddStored:
      AddFromNetDisk();
      return;
    case kMenuMultiSelect:
      RecordStat(600);
      ToggleMultiSelect();
      return;
    case kMenuGoToSource:
      RecordStat(612);
      GoToNetDiskFile();
      return;
    // The mode numbers are the granularity values the list takes: 0 for no groups, 1 year, 2
    // month, 3 day. Passing true stores the choice with the album.
    case kMenuGroupRecent:
      SetGroupMode(0, true);
      return;
    case kMenuGroupByDay:
      SetGroupMode(3, true);
      return;
    case kMenuGroupByMonth:
      SetGroupMode(2, true);
      return;
    case kMenuGroupByYear:
      SetGroupMode(1, true);
      return;
    default:
      // The list's F2 and Ctrl+C/X/V keys fall here and do nothing: photos are not renamed,
      // and they go to other albums through the album menu, not the clipboard.
      if (id == kMenuNewAlbum || (id >= kMenuFirstTarget && id <= 80028)) AddToAlbum(id);
      return;
  }
}

// CheckRefreshInterval decides how much work is done: 1 makes the album entry reload, 2 only
// rebuilds the rows from what the model already holds, and other results ignore the request.
void CViewPhotoList::Refresh() {
  if (!m_list) return;
  switch (CheckRefreshInterval()) {
    case 1:
      ShowLoading(true);
      // Only the view of all photos is emptied at once; an album keeps its old rows until the new
      // ones are put in.
      if (m_albumId.IsEmpty()) RemoveAllItems();
      if (PhotoAblumEntry* album = Album()) album->Reload();
      break;
    case 2:
      PostReload(kReloadRebuild);
      break;
    default:
      break;
  }
}

void CViewPhotoList::AddNew() {
  if (!m_list) return;
  std::vector<CString> files;
  if (GetAlbumViewPrompts().pickPictures(GetListParent(), files)) OnFilesDroppedOnAlbum(m_albumId, files);
}

// The target is a parameter because it need not be the album on show; AddNew passes m_albumId and
// shares this path with dropped files.
void CViewPhotoList::OnFilesDroppedOnAlbum(const CString& xid, const std::vector<CString>& files) {
  if (!files.empty()) GetPhotoAblumModel().UploadPhotosToAblum(xid, files);
}

void CViewPhotoList::AddFromNetDisk() {
  if (!m_list) return;
  const PhotoAblumEntry* album = Album();
  if (album == nullptr) return;
  if (album->type == kAlbumTypeShared) RecordStat(609);
  else if (album->type == kAlbumTypeNew) RecordStat(608);
  IAlbumViewWindows* windows = GetAlbumViewWindows();
  std::vector<CString> ids;
  // Three cases end here: no window provider, a cancelled choice and an empty choice. The copy
  // below passes an empty source id, as these photos are not taken from an album.
  if (windows == nullptr || !windows->PickStoredPhotos(GetListParent(), m_albumId, ids) || ids.empty()) return;
  // The album may have gone while the user picked.
  if (Album() != nullptr) CopyPhotos(m_albumId, CString(), ids);
}

// Has two paths. An existing target is copied to at once; for a new album the keys wait in
// m_pendingNewAlbums until OnCreatePhotoAblum reports the result.
void CViewPhotoList::AddToAlbum(int id) {
  if (!m_list) return;
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  if (keys.empty()) return;
  if (id == kMenuNewAlbum) {
    IAlbumViewWindows* windows = GetAlbumViewWindows();
    if (windows == nullptr) return;
    CString first;
    std::vector<CString> previews;
    GetPreviewImages(keys, first, previews, 3);
    CString name;
    if (!windows->AskNewAlbumName(GetListParent(), previews, static_cast<int>(keys.size()), name)) return;
    // Looked up only after the dialog closes, so the type comes from the album as it is now and
    // not from before the wait.
    const PhotoAblumEntry* album = Album();
    if (album == nullptr) return;
    int kind = album->type;
    // The new album takes the type of the current one, but reserved and special types are not
    // passed on and become kAlbumTypeNew.
    if (kind == kAlbumTypeReserved || kind == kAlbumTypeSpecial) kind = kAlbumTypeNew;
    GetPhotoAblumModel().CreatePhotoAblum(name, CString(), kind, kind != kAlbumTypeShared ? 4 : 0);
    // The name is the only link between this request and the later reply, so a second request
    // under the same name replaces the waiting keys.
    m_pendingNewAlbums[name] = keys;
    return;
  }
  std::vector<CString> personal, shared;
  m_menus.CollectTargetAlbums(m_albumId, personal, shared);
  // The id is a position counted through the personal albums and then the shared ones, so both
  // lists must come in the order the menu used. With 3 personal and 2 shared albums, position 4 is
  // shared[1], and position 5 finds no target and is ignored. The caller has checked that id is
  // not below kMenuFirstTarget, as the cast would turn a negative value into a huge one.
  const size_t n = static_cast<size_t>(id - kMenuFirstTarget);
  CString target;
  if (n < personal.size()) target = personal[n];
  else if (n - personal.size() < shared.size()) target = shared[n - personal.size()];
  if (target.IsEmpty()) return;
  CopyPhotos(target, m_albumId, keys);
}

void CViewPhotoList::OnCreatePhotoAblum(const AlbumInfo& album, const CString& name, int, int code,
                                        const CString&) {
  // Names without waiting keys belong to albums that this view did not ask for.
  const auto it = m_pendingNewAlbums.find(name);
  if (it == m_pendingNewAlbums.end()) return;
  // Erasing destroys the stored vector, so the keys are copied first. The entry goes before the
  // result is checked, and a failed attempt therefore leaves nothing behind under that name.
  const std::vector<CString> keys = it->second;
  m_pendingNewAlbums.erase(it);
  if (code != 0) {
    CString text;
    text.Format(L"无法创建相册 <c #0000A0>%s</c> \r\n%s", name,
                code == 81020 ? L"今天创建相册数已达上限，请明天再试" : L"请换个名字或稍后重试");
    GetAlbumViewPrompts().messageBox(nullptr, text, L"新建相册", 0, true);
    return;
  }
  CopyPhotos(album.xid, m_albumId, keys);
}

// Deletes the selection after a confirmation. For a member who did not create the album it is all
// or nothing: if one of five selected photos is someone else's, none is deleted and no question
// appears.
void CViewPhotoList::DeletePhotos(bool completely) {
  if (!m_list) return;
  PhotoAblumEntry* album = Album();
  if (album == nullptr) return;
  std::vector<CString> selected, keys;
  GetSelectedKeys(selected);
  LockList();
  for (const CString& key : selected) {
    const PhotoInfo* photo = album->FindPhoto(key);
    if (photo == nullptr) continue;  // gone from the album since
    if (album->iscreater == 0 && !IsPhotoMine(photo)) {
      UnlockList();
      return;  // a member removes only his own photos
    }
    keys.push_back(key);
  }
  UnlockList();
  if (keys.empty()) return;
  // The view of all photos has no album to take a photo out of, so deleting there means deleting
  // completely, whatever was asked.
  const bool all = completely || m_albumId.IsEmpty();
  CString first;
  std::vector<CString> previews;
  GetPreviewImages(keys, first, previews, 3);
  CString question;
  question.Format(all ? L"您确定要彻底删除这%s照片吗？" : L"您确定要从当前相册中删除这%s照片吗？",
                  keys.size() == 1 ? L"张" : L"些");
  // Only a result of 1 goes ahead; closing or cancelling the box changes nothing.
  if (GetAlbumViewPrompts().imageBox(nullptr, question, all ? L"删除照片" : L"从相册删除", previews, 33, true,
                                     all ? L"彻底删除" : L"删除") != 1)
    return;
  GetPhotoAblumModel().RecyclePhotos(keys, m_albumId, all);
}

void CViewPhotoList::ViewSelected(int id) {
  PostOpenFirstSelected(id == kMenuViewPhoto ? 3 : id == 10020 ? 1 : 0);
}

void CViewPhotoList::DownloadSelected(int id) {
  if (!m_list) return;
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  if (keys.empty()) return;
  CString folder;
  if (!ChooseDownloadFolder(id, folder)) return;
  std::vector<PhotoDownloadItem> items;
  // The lookup comes after the folder choice, so photos that vanished in the meantime are skipped
  // and the rest still download.
  for (const CString& key : keys)
    if (const PhotoInfo* photo = GetPhotoAblumModel().FindPhotoItem(m_albumId, key))
      items.push_back(PhotoDownloadItem{m_albumId, photo->nid, CString(), photo->fname, photo->fsize});
  if (!items.empty()) DownloadBatch(items, folder);
}

void CViewPhotoList::SetCover() {
  if (!m_list) return;
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  // An album has one cover, so a selection of none or of several is ignored.
  if (keys.size() == 1) GetPhotoAblumModel().SetAblumCoverPhoto(m_albumId, keys.front());
}

int CViewPhotoList::ToggleMultiSelect() {
  if (!m_list) return -1;
  // Toggles from the value stored in the model, not from the list's own state, and saves the
  // result. SetMultiSelectMode does nothing if the list is already in the wanted mode.
  SetMultiSelectMode(!GetPhotoAblumModel().GetMultiSelect(m_albumId), true);
  return 0;
}

void CViewPhotoList::GoToNetDiskFile() {
  if (!m_list) return;
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  if (keys.empty()) return;
  // Only the first selected photo is used, however many are selected.
  const PhotoInfo* photo = GetPhotoAblumModel().FindPhotoItem(m_albumId, keys.front());
  if (photo == nullptr) return;
  // Only a plain name can be joined to the mirror's root.
  const CString name = DownloadFileName(photo->fname);
  IAlbumViewWindows* windows = GetAlbumViewWindows();
  if (!name.IsEmpty() && windows != nullptr) windows->ShowNetDiskFile(GetListHwnd(), name);
}

void CViewPhotoList::RemoveAlbum() {
  const PhotoAblumEntry* album = Album();
  if (album == nullptr || album->type == kAlbumTypeReserved || album->type == kAlbumTypeSpecial) return;
  std::vector<CString> covers;
  GetPhotoAblumModel().GetAblumCovers({m_albumId}, covers, kThumbSize);
  // Copied before the message box, so the album pointer is not needed after the wait, when the
  // entry may have changed.
  const bool creator = album->iscreater != 0;
  // The verb changes only the wording. A creator's album goes through DisbandPhotoAblum whether
  // the text says delete or disband; anyone else quits.
  const wchar_t* verb = !creator ? L"退出" : album->type == kAlbumTypeNew ? L"删除" : L"解散";
  CString caption, text;
  caption.Format(L"%s相册", verb);
  text.Format(L"确定要%s这个相册吗？", verb);
  if (GetAlbumViewPrompts().imageBox(nullptr, text, caption, covers, 33, true, nullptr) != 1) return;
  if (creator) GetPhotoAblumModel().DisbandPhotoAblum(m_albumId);
  else GetPhotoAblumModel().QuitPhotoAblum(m_albumId);
}

void CViewPhotoList::OpenViewer(int row) {
  if (!m_list) return;
  // A row outside the list gives an empty key, which ends the call below.
  const CString key = row >= 0 && row < m_list->GetItemCount(1, 1) ? RowKey(row) : CString();
  if (key.IsEmpty()) return;
  IAlbumViewWindows* windows = GetAlbumViewWindows();
  if (windows == nullptr) return;
  std::vector<CString> keys;
  // The keys are gathered under the lock so that they form one consistent list, and the lock is
  // released before the viewer runs so that it is not held while the user browses.
  LockList();
  for (int i = 0, n = m_list->GetItemCount(1, 1); i < n; ++i) keys.push_back(RowKey(i));
  UnlockList();
  const CString last = windows->RunPictureViewer(GetListParent(), m_albumId, keys, key);
  LockList();
  // The viewer returns the key of the photo to go back to. It is searched for again because rows
  // may have moved or gone; if it is not found, the old selection stays.
  const int shown = last.IsEmpty() ? -1 : m_list->FindItem(last);
  const bool inView = shown >= 0 && m_list->IsItemVisible(shown, FALSE);
  if (shown >= 0) {
    m_list->SelectAllItems(FALSE);
    m_list->SetItemSelected(shown, TRUE);
  }
  UnlockList();
  if (inView) PostToHost(kViewRowsChangedMessage, 0, 0);
}

// ---- toolbar menus ----

void CViewPhotoList::ShowAddMenu(CUIControl* anchor, int x, int y) {
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildAddMenu(menu);
  ShowPopupMenu(menu);
}

void CViewPhotoList::ShowViewsMenu(CUIControl* anchor, int x, int y) {
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  // Without a list the menu marks mode 0, the same value as no grouping.
  m_menus.BuildGroupModeMenu(menu, -1, List() != nullptr ? List()->GetGroupGranularity() : 0);
  ShowPopupMenu(menu);
}

void CViewPhotoList::ShowOperationsMenu(CUIControl* anchor, int x, int y) {
  std::vector<CString> keys;
  GetSelectedKeys(keys);
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildPhotoMenu(menu, m_albumId, keys);
  ShowPopupMenu(menu);
}

// Works on the album as a whole, so unlike ShowOperationsMenu it does not read the selection.
void CViewPhotoList::ShowMoreMenu(CUIControl* anchor, int x, int y) {
  CUIMenuButton* menu = CreatePopupMenu(anchor, POINT{x, y});
  m_menus.BuildAlbumMoreMenu(menu, m_albumId);
  ShowPopupMenu(menu);
}

}  // namespace skydesk
