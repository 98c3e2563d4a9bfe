// CViewPictureBackupFileList: rows from the picture backup manager, the filter, the check
// marks, thumbnails, the viewer and the picture menu.
#include "picbackup_ui/backup_file_list_view.h"

#include <algorithm>

#include "albums/photo_lists.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "win/shell.h"
#include "win/time.h"

namespace picbackup_ui {

namespace {

using picbackup::PIC_INFO;
using picbackup::PicList;
using picbackup::PicPtr;

// Milliseconds from the last decoded picture to the pass that puts pictures into the rows. It is
// also the shortest period SetTimer accepts; smaller values are raised to it.
constexpr UINT kPutImagesMs = 10;
constexpr int kIconSize = 161;

const wchar_t* const kTextLoading = L"正在载入照片列表";
const wchar_t* const kTextNotScanned = L"尚未开始扫描电脑中的照片";
const wchar_t* const kTextScanning = L"正在扫描电脑中的照片";
const wchar_t* const kTextNothingFound = L"没有找到需要备份的照片";
const wchar_t* const kTextFolderEmpty = L"该文件夹为空";

// A skin image for a list setter; a missing one is skipped.
template <class Apply>
void SkinImage(const wchar_t* name, Apply apply) {
  // apply runs when the manager exists, the lookup succeeds and the record holds a picture;
  // otherwise the list keeps what it had. The callbacks that change frame counts take the record
  // by value.
  TUIImageInfo image;
  if (GetSkinManager() != nullptr && GetSkinManager()->GetImage(name, image) && image.pImage != nullptr) apply(image);
}

// A skin font; the default record when the skin lacks it.
TUIFontInfo SkinFontOrDefault(const wchar_t* name) {
  TUIFontInfo font;
  // A failed lookup resets the record, so nothing GetFont may have written before failing reaches
  // the list.
  if (GetSkinManager() == nullptr || !GetSkinManager()->GetFont(name, font)) font = TUIFontInfo();
  return font;
}

CString ToCString(const std::wstring& text) { return CString(text.c_str()); }

// The picture's creation time as the rows sort by it.
unsigned long long CreationFileTime(const PIC_INFO& picture) {
  const FILETIME ft = win::UnixSecondsToFileTime(picture.created);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

// The manager counts in 64 bits and the list in int. 3,000,000,000 pictures become 2,147,483,647
// instead of a negative count.
int RowCountOf(uint64_t count) { return static_cast<int>(std::min<uint64_t>(count, INT32_MAX)); }

CViewPictureBackupFileList::CViewPictureBackupFileList(picbackup::CPictureBackupManager& manager)
    : m_manager(manager) {}

CViewPictureBackupFileList::~CViewPictureBackupFileList() {
  // Covers a view that goes away without Destroy, as the manager would keep a pointer to a dead
  // listener. Destroy clears the flag, so the removal is not repeated.
  if (m_notifying) m_manager.RemoveNotify(this);
}

// Each row owns the FileListItem that AddItem allocated for it. Free it once, after its row has
// left the list; zero is accepted, since deleting null does nothing.
void CViewPictureBackupFileList::FreeRowData(DWORD_PTR data) { delete reinterpret_cast<FileListItem*>(data); }

bool CViewPictureBackupFileList::PostToSelf(UINT message, WPARAM wParam, LPARAM lParam) {
  // False tells the caller that nobody will handle the message, so it must take back whatever it
  // handed over in lParam.
  return Handle() != nullptr && PostMessageW(Handle(), message, wParam, lParam);
}

// ---- the view base ----

LRESULT CViewPictureBackupFileList::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case skydesk::kViewReloadMessage:
      Reload(static_cast<int>(wParam));
      return 0;
    // AddBatch posts 2 to follow the bottom and RefreshAll posts 3; 1 goes to the top whatever the
    // position.
    case kMsgViewScrollLater:
      // The scroll position belongs to this thread: a backup report from the manager's thread asks
      // for the top "if at the bottom" and the check is made here.
      if (wParam == 1 || (wParam == 3 && IsScrolledToBottom())) ScrollToTopLater();
      else if (wParam == 2) ScrollToBottomLater();
      return 0;
    case kMsgViewAddBatches: {
      std::vector<PicList> batches;
      {
        CAutoLock hold(&m_batchLock);
        // The swap keeps the lock short: new batches can queue while rows are added. It also
        // leaves the queue empty, which makes the next OnPictureAddItem post a new message.
        batches.swap(m_batches);
      }
      for (const PicList& batch : batches) AddBatch(batch);
      return 0;
    }
    case kMsgViewReloadThumbs:
      // A number this view did not hand out drops and asks for nothing.
      if (const auto key = ReloadThumbKey::Take(static_cast<std::uintptr_t>(lParam)); key && !key->text.empty()) {
        const std::vector<CString> keys{CString(key->text.c_str())};
        // The old picture is dropped before the new one is asked for; the other way round could
        // drop the fresh one.
        ForgetThumbs(keys);
        ThumbPull(keys);
      }
      return 0;
    default:
      return IViewBase::HandleMessage(message, wParam, lParam);
  }
}

int CViewPictureBackupFileList::Create(const RECT& rect, HWND parent, skydesk::IMainWnd* owner) {
  const int created = IViewBase::Create(rect, parent, owner);
  // Without a list the view does not register with the manager, so m_notifying stays false and
  // Destroy has nothing to remove.
  if (created == 0 || !m_list) return created;
  OnPictureLoaded(1);
  // Listening starts before the first fill, so no change falls between the two. A picture that
  // arrives both ways gets one row, because AddItem looks its key up first.
  m_manager.AddNotify(this);
  m_notifying = true;
  SendMessageW(Handle(), skydesk::kViewReloadMessage, 1, 0);  // the rows are there when Create returns
  return created;
}

void CViewPictureBackupFileList::Destroy() {
  // The order matters: first no new notifications, then the queued messages are drained, and last
  // the base destroys the window they are queued for.
  if (m_notifying) {
    m_manager.RemoveNotify(this);
    m_notifying = false;
  }
  // The reloads still queued are never handled: their keys are taken back.
  MSG queued{};
  // PeekMessageW sees only the calling thread's queue, so Destroy has to run on the thread that
  // owns the window.
  while (Handle() != nullptr && PeekMessageW(&queued, Handle(), kMsgViewReloadThumbs, kMsgViewReloadThumbs, PM_REMOVE))
    ReloadThumbKey::Take(static_cast<std::uintptr_t>(queued.lParam));
  IViewBase::Destroy();
}

void CViewPictureBackupFileList::CreateListCtrl(const RECT& rect, HWND parent, skydesk::IMainWnd* owner) {
  IViewBase::CreateListCtrl(rect, parent, owner);
  auto list = std::make_shared<CPictureBackupListCtrl>();
  CreateViewList(list, rect, parent, kIconSize, kIconSize);
  // The returned state goes back to ResumeDrawing, so a return between the two calls would leave
  // drawing suspended.
  const BOOL drawing = SuspendDrawing();
  list->SetSpacing(1, 1);
  list->SetMultiSelectMode(TRUE);
  // Selection serves as the check mark for the backup, so clicks on empty space, a group or a link
  // row must not clear the user's choice.
  list->SetDeselectOnEmptyClick(FALSE);
  list->SetDeselectOnGroupClick(FALSE);
  list->SetDeselectOnLinkRowClick(FALSE);
  list->ShowPlaceholderRow(FALSE, L"上传文件");
  list->SetEmptyBlockRect(RECT{0, 310, 0, 0});
  list->SetEmptyListText(kTextNotScanned);
  list->SetListState(1, 0, CString());
  ResumeDrawing(drawing);
}

void CViewPictureBackupFileList::ApplySkin() {
  IViewBase::ApplySkin();
  CPictureBackupListCtrl* list = List();
  if (list == nullptr) return;
  const BOOL drawing = SuspendDrawing();
  SkinImage(L"picture_bakcup\\photo_overlay.png", [&](TUIImageInfo image) {
    image.nFrameCount = image.nFramesPerRow = 8;
    list->SetStateOverlayImage(image);
  });
  SkinImage(L"instagram\\list_virtual_overlay.png", [&](TUIImageInfo image) {
    image.nFrameCount = image.nFramesPerRow = 1;
    image.rcStyleBox = RECT{10, 10, 10, 10};
    list->SetGroupBackgroundImage(image);
  });
  SkinImage(L"instagram\\toolbar_sep.png", [&](TUIImageInfo image) {
    image.nFrameCount = image.nFramesPerRow = 1;
    list->SetHeaderSeparatorImage(image);
  });
  SkinImage(L"picture_bakcup\\progress.png", [&](const TUIImageInfo& image) { list->SetProgressStrip(image); });
  SkinImage(L"picture_bakcup\\progress_bk.png", [&](const TUIImageInfo& image) { list->SetProgressBackground(image); });
  SkinImage(L"picture_bakcup\\icon_uploaded.png", [&](const TUIImageInfo& image) { list->SetUploadedMark(image); });
  TUIFontInfo progress;
  // Unlike the title fonts below, a missing progress font leaves the list's present style instead
  // of setting a default record.
  if (GetSkinManager() != nullptr && GetSkinManager()->GetFont(L"pic_backup_list_item_progress", progress))
    list->SetProgressTextStyle(progress);
  list->SetTitleStyle(SkinFontOrDefault(L"photo_view_title"));
  list->SetGroupSubtitleStyle(SkinFontOrDefault(L"photo_view_sub_title"));
  list->SetInfoStyle(SkinFontOrDefault(L"photo_view_info"));
  ResumeDrawing(drawing);
}

void CViewPictureBackupFileList::OnListViewItemChange(std::vector<CString>& need, std::vector<CString>& keep, int) {
  // The caller's third argument is ignored. m_prefetch is 0 while a scan runs and kThumbPrefetch
  // once it stops or finishes, as OnPictureScanState sets it.
  IViewBase::OnListViewItemChange(need, keep, m_prefetch.load());
}

void CViewPictureBackupFileList::OnImageLoaded(WPARAM keyCopy, LPARAM lParam) {
  IViewBase::OnImageLoaded(keyCopy, lParam);
  // Several decoded pictures go into the rows together, sooner than the base's 30 ms.
  KillTimer(Handle(), skydesk::kTimerPutImages);
  // Each picture restarts the wait, so a burst of them goes into the rows in one pass after the
  // last.
  SetTimer(Handle(), skydesk::kTimerPutImages, kPutImagesMs, nullptr);
}

void CViewPictureBackupFileList::ThumbPull(const std::vector<CString>& keys) {
  if (keys.empty()) {
    // An empty list means cancel: it reaches the manager as a cancel call and not as a request for
    // no thumbnails.
    m_manager.CancelPictureThumb({});
    return;
  }
  std::vector<std::wstring> wanted;
  wanted.reserve(keys.size());
  for (const CString& key : keys) wanted.emplace_back(key.GetString());
  m_manager.RequestThumbs(wanted);
}

void CViewPictureBackupFileList::RequestHeaderUpdate() {
  IViewBase::RequestHeaderUpdate();
  // Rows that come or go may have been checked, so the host is told to look at the selection again
  // too.
  PostToHost(kMsgSelectionChanged, 0, 0);
}

int CViewPictureBackupFileList::RemoveItem(const CString& key) {
  if (!m_list) return 0;
  LockList();
  const int row = m_list->FindItem(key);
  if (row >= 0) {
    // The data is read before the deletion, because afterwards the index may name another row, and
    // freed after it, so the list holds no pointer to freed memory.
    const DWORD_PTR data = m_list->GetItemData(row);
    m_list->DeleteItem(row);
    FreeRowData(data);
  }
  UnlockList();
  return row >= 0 ? 1 : 0;
}

int CViewPictureBackupFileList::RemoveAllItems() {
  if (!m_list) return -1;
  LockList();
  std::vector<DWORD_PTR> data;
  // Arguments (1, 1) count the rows hidden by the filter too; leaving those out would leak their
  // items. The pointers are collected first and freed once the base has emptied the list.
  const int count = m_list->GetItemCount(1, 1);
  for (int row = 0; row < count; ++row) data.push_back(m_list->GetItemData(row));
  IViewBase::RemoveAllItems();
  for (DWORD_PTR d : data) FreeRowData(d);
  UnlockList();
  return 0;
}

// ---- rows ----

void CViewPictureBackupFileList::FillFromPicture(FileListItem& item, const PIC_INFO& picture) {
  item.name = picture.path.c_str();
  SetRowKind(item, picture.Category());
  // mtime carries the creation time, the same value that SetItemTime gets in AddItem, and not a
  // modification time.
  item.mtime = static_cast<std::int64_t>(CreationFileTime(picture));
}

PictureFilter CViewPictureBackupFileList::GetFilter() {
  CAutoLock hold(&m_filterLock);
  // Returns a copy, so the caller can go on using it while another thread sets a new filter.
  return m_filter;
}

bool CViewPictureBackupFileList::IsFilteredOut(const PIC_INFO& picture) {
  CAutoLock hold(&m_filterLock);
  if (!m_filter.Active()) return false;
  return !PictureVisible(m_filter, ToCString(picture.path), picture.Category());
}

void CViewPictureBackupFileList::OnPictureItem(const PIC_INFO& picture, int flags) {
  // The filter is read under the list's lock, where the row's shown state is set: a filter
  // change in between applies itself to every row once it has the lock, so a row never
  // keeps the state of a filter that went before (backup reports come on another thread).
  LockList();
  // The camera check mark is decided only when a picture is added. A refill works out the hidden
  // state again but does not bring back a mark the user removed.
  if (flags & (kRowAddAtEnd | kRowAddAtFront)) {
    if (IsFilteredOut(picture)) flags |= kRowHidden;
    if (picture.Category() == kKindCamera) flags |= kRowChecked;
  } else if (flags & (kRowRefill | kRowReloadThumb)) {
    if (IsFilteredOut(picture)) flags |= kRowHidden;
  }
  // AddItem locks the list again, and Reload already holds it around this method, so the lock
  // nests and each LockList needs its own UnlockList.
  AddItem(&picture, flags);
  UnlockList();
}

int CViewPictureBackupFileList::AddItem(const PIC_INFO* picture, int flags) {
  CPictureBackupListCtrl* list = List();
  if (picture == nullptr || list == nullptr) return 0;
  const CString key = ToCString(picture->key);
  bool reloadThumb = false;
  LockList();
  int row = list->FindItem(key);
  // A key has at most one row. With an add flag and kRowRefill together, a known picture is
  // refilled in place, so a batch reported twice makes no duplicates. A refill alone of an unknown
  // key changes nothing.
  if (row < 0 && (flags & (kRowAddAtEnd | kRowAddAtFront))) {
    row = list->InsertItem((flags & kRowAddAtEnd) ? list->GetItemCount(1, 1) : -1, key, key, (flags & kRowChecked) != 0,
                           nullptr);
    if (row >= 0) {
      auto* item = new FileListItem();
      FillFromPicture(*item, *picture);
      list->SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
    }
  } else if (row >= 0) {
    if (flags & kRowRefill) {
      if (auto* item = reinterpret_cast<FileListItem*>(list->GetItemData(row))) FillFromPicture(*item, *picture);
    }
    // Set only for a row that was there already, since a row just inserted has no old picture to
    // replace.
    reloadThumb = (flags & kRowReloadThumb) != 0;
  }
  if (row >= 0 && (flags & (kRowAddAtEnd | kRowAddAtFront | kRowRefill))) {
    list->SetItemTime(row, CreationFileTime(*picture));
    list->SetItemShown(row, (flags & kRowHidden) == 0);
    list->SetRowGroupKey(row, kPictureGroupKey);
    // Read once, so the range test and the value shown agree even if the upload moves on
    // meanwhile. With -1 the bar goes and the check mark stays as it was; 40 shows 40 and leaves
    // the row enabled; 100 disables and unchecks it.
    const int progress = picture->progress.load();
    if (progress < 0 || progress > 100) {
      list->SetRowUploadState(row, false, 0);
    } else {
      list->SetRowUploadState(row, true, progress);
      if (progress == 100) {
        list->SetItemEnabled(row, false);
        list->SetItemSelected(row, FALSE);
      } else {
        list->SetItemEnabled(row, true);
        list->SetItemSelected(row, (flags & kRowChecked) != 0);
      }
    }
  }
  UnlockList();
  // The picture is dropped on the user-interface thread: the row may be drawn meanwhile.
  if (reloadThumb) {
    const std::uintptr_t id = ReloadThumbKey::Hand(key.GetString());
    // The message carries a number instead of a pointer. If it cannot be posted, nobody would ever
    // collect the key, so it is taken back at once.
    if (!PostToSelf(kMsgViewReloadThumbs, 0, static_cast<LPARAM>(id))) ReloadThumbKey::Take(id);
  }
  return 1;
}

void CViewPictureBackupFileList::SetEmptyText(const CString& text) {
  if (CPictureBackupListCtrl* list = List()) {
    list->SetEmptyListText(text);
    list->RefreshPlaceholder();
  }
}

// Every update of this view ends on the list's own row count: an update that counted none
// of its own (the empty one at a scan's end) showed the empty text over a full list.
void CViewPictureBackupFileList::EmptyUpdate() {
  BeginUpdate(0);
  EndUpdate(0, TRUE, TRUE, true);
}

// With 0 as the first argument the rows hidden by the filter are left out, unlike the (1, 1)
// counts used elsewhere.
int CViewPictureBackupFileList::ShownRowCount() { return m_list ? m_list->GetItemCount(0, 1) : 0; }

void CViewPictureBackupFileList::ShowFolderEmptyText(int count) {
  // Reload and AddBatch call this while holding m_viewLock, so it must be a lock that the same
  // thread can take twice.
  CAutoLock hold(&m_viewLock);
  if (m_list && !m_filter.folder.IsEmpty() && count <= 0) m_list->ShowEmptyText(1, kTextFolderEmpty, TRUE);
}

// The argument is not used: Create sends 1 and OnPictureLoaded 2, and both rebuild all rows from
// the manager's tree.
void CViewPictureBackupFileList::Reload(int) {
  if (!m_list) return;
  CAutoLock hold(&m_viewLock);
  ShowLoading(true);
  RemoveAllItems();
  const int count = RowCountOf(m_manager.GetPictureCount());
  BeginUpdate(count);
  // Held over the whole enumeration, so a report from another thread cannot slip its rows into a
  // half-built list.
  LockList();
  m_manager.EnumTreePictures([&](const PicPtr& picture) {
    if (picture) OnPictureItem(*picture, kRowAddAtEnd);
  });
  UnlockList();
  EndUpdate(count, TRUE, TRUE, true);
  ShowFolderEmptyText(ShownRowCount());
  RequestHeaderUpdate();
  PostSelectionState();
}

void CViewPictureBackupFileList::SetFilter(const CString& folder, int kind) {
  CAutoLock hold(&m_viewLock);
  const PictureFilter next{folder, kind};
  if (next == m_filter) return;
  {
    // Released before ApplyFilter. Row updates take the list's lock and then this one, so holding
    // it while waiting for the list could deadlock.
    CAutoLock filter(&m_filterLock);
    m_filter = next;
  }
  CPictureBackupListCtrl* list = List();
  if (list == nullptr) return;
  const int count = list->GetItemCount(1, 1);
  BeginUpdate(count);
  list->ApplyFilter(next, FilterCaptionOfKind(kind));
  EndUpdate(count, TRUE, FALSE, true);
  if (ShownRowCount() == 0) list->ShowEmptyText(1, kTextFolderEmpty, TRUE);
  PostToHost(kMsgSelectionChanged, 0, 0);
}

bool CViewPictureBackupFileList::RemoveFolderPictures(const picbackup::PIC_DIR_INFO& folder) {
  bool any = false;
  // RemoveItem stands before "|| any" on purpose: with the operands swapped, the first success
  // would short-circuit the rest and only one picture would go.
  for (const std::wstring& key : folder.pictureKeys) any = RemoveItem(ToCString(key)) != 0 || any;
  for (const auto& [name, child] : folder.children)
    if (child) any = RemoveFolderPictures(*child) || any;
  return any;
}

// ---- check marks ----

int CViewPictureBackupFileList::SelectAll(int how) {
  // 1 checks and 2 unchecks; any other value is ignored.
  if (m_list && (how == 1 || how == 2)) m_list->SelectAllItems(how == 1);
  return 0;
}

void CViewPictureBackupFileList::GetUncheckedKeys(std::vector<CString>& keys, bool shownOnly) {
  if (!m_list) return;
  LockList();
  // Keys are appended to what the caller's vector already holds.
  for (int row : m_list->GetUnselectedItems(shownOnly ? 1 : 0))
    if (const CBaseListRow* item = m_list->GetItem(row)) keys.push_back(item->m_key);
  UnlockList();
}

void CViewPictureBackupFileList::CountSelectedByKind(int* camera, int* other) {
  int c = 0, o = 0;
  if (m_list) {
    LockList();
    for (int row : m_list->GetSelectedItems(0)) {
      const auto* item = reinterpret_cast<const FileListItem*>(m_list->GetItemData(row));
      // Rows without a record are not pictures and count for neither kind. Hidden checked rows do
      // count: three camera pictures and two others give 3 and 2 under any filter.
      if (item == nullptr) continue;
      if (RowKind(*item) == kKindCamera) ++c;
      else ++o;
    }
    UnlockList();
  }
  if (camera) *camera = c;
  if (other) *other = o;
}

void CViewPictureBackupFileList::PostSelectionState() {
  const CPictureBackupListCtrl* list = List();
  if (list == nullptr) return;
  // Needed after whatever changes which rows can be checked: a reload, the end of a scan, or a
  // backup, whose finished pictures AddItem disables.
  PostToHost(kMsgCheckableState, list->HasCheckableRow(false) ? 1 : 0, 0);
}

// ---- menu and viewer ----

CString CViewPictureBackupFileList::RightClickedKey() {
  LockList();
  const CString key = m_rightClicked;
  UnlockList();
  return key;
}

void CViewPictureBackupFileList::IgnorePictures(bool allSelected) {
  if (!m_list) return;
  std::vector<std::wstring> keys;
  LockList();
  if (allSelected) {
    for (int row : m_list->GetSelectedItems(0))
      if (const CBaseListRow* item = m_list->GetItem(row)) keys.emplace_back(item->m_key.GetString());
  } else if (!m_rightClicked.IsEmpty()) {
    keys.emplace_back(m_rightClicked.GetString());
  }
  UnlockList();
  // Called after the list's lock is released. The rows are not removed here: OnPictureHideChanged
  // does it when the manager reports the change.
  if (!keys.empty()) m_manager.HidePictures(keys);
}

void CViewPictureBackupFileList::OpenContainingFolder() {
  const CString key = m_list ? RightClickedKey() : CString();
  if (key.IsEmpty()) return;
  PIC_INFO picture;
  // The picture may have left the manager since the right click; then nothing opens.
  if (!m_manager.GetPictureInfo(key.GetString(), picture)) return;
  const std::wstring parameters = L"/select, " + picture.path;
  ShellExecuteW(nullptr, L"open", L"explorer", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

int CViewPictureBackupFileList::OpenItem(int, int row) {
  CPictureBackupListCtrl* list = List();
  if (list == nullptr || !m_viewer) return 0;
  CString key;
  std::vector<CString> keys;
  LockList();
  if (const CBaseListRow* item = list->GetItem(row)) key = item->m_key;
  // Only shown rows go to the viewer, so it steps through what the filter lets pass.
  if (!key.IsEmpty()) keys = list->ShownKeys();
  UnlockList();
  if (key.IsEmpty()) return 1;
  // No lock is held while the viewer runs. Rows can move or go meanwhile, so both pictures are
  // looked up again by key afterwards and the old row number is not reused.
  const CString last = m_viewer(GetListParent(), keys, key);
  if (last.IsEmpty()) return 1;
  LockList();
  const int lastRow = list->FindItem(last);
  const bool visible = lastRow >= 0 && list->IsItemVisible(lastRow, FALSE);
  const int activated = list->FindItem(key);
  UnlockList();
  if (lastRow < 0) return 1;
  if (visible) PostToHost(skydesk::kViewRowsChangedMessage, 0, 0);
  if (activated >= 0) list->SelectItem(activated, TRUE, FALSE);
  list->ScrollIntoView(lastRow);
  return 1;
}

void CViewPictureBackupFileList::OnContextMenu(HWND window, POINT point) {
  if (!m_list || window == nullptr || window != m_list->GetSafeHwnd()) return;
  std::vector<int> selected;
  LockList();
  // Cleared first, so a click beside the pictures cannot leave the previous key for a later menu
  // command.
  m_rightClicked.Empty();
  selected = m_list->GetSelectedItems(0);
  int row = -1, column = -1;
  m_list->HitTest(point, &row, &column);
  // Only a picture's row sets the key. It stays in m_rightClicked until OnCommand runs the chosen
  // command.
  if (const CBaseListRow* item = m_list->GetItem(row); item != nullptr && item->m_kind == kRecordRow)
    m_rightClicked = item->m_key;
  const bool empty = m_rightClicked.IsEmpty();
  UnlockList();
  if (selected.empty() || empty) return;
  POINT at = point;
  MapWindowPoints(window, GetParent(window), &at, 1);
  CUIMenuButton* menu = CreatePopupMenu(nullptr, at);
  if (menu == nullptr) return;
  // The menu reports the chosen command only through an owner control: the menu itself,
  // so that the command reaches the window (notification 21, then OnCommand).
  menu->SetMenuOwner(menu);
  // The two ignore commands are disabled while the manager is busy; opening the folder is possible
  // in any state.
  const bool idle = m_manager.GetState() == picbackup::kStateIdle;
  if (CUISubMenu* item = menu->AddMenuItem(kMenuIdOpenFolder, L"打开所在文件夹")) item->SetEnabled(true);
  menu->AddMenuItem(kMenuIdSeparator, L"");
  if (CUISubMenu* item = menu->AddMenuItem(kMenuIdIgnoreOne, L"忽略此图片")) item->SetEnabled(idle);
  if (CUISubMenu* item = menu->AddMenuItem(kMenuIdIgnoreSelected, L"忽略所有选中的图片")) item->SetEnabled(idle);
  ShowPopupMenu(menu);
}

void CViewPictureBackupFileList::OnCommand(int id, LPARAM) {
  if (!m_list) return;
  switch (id) {
    case 3:
    case 10028:
      Refresh();
      break;
    case 10020:  // Enter in the list: the first selected picture in the viewer, as a double click
      PostOpenFirstSelected(1);
      break;
    case kMenuIdOpenFolder:
      OpenContainingFolder();
      break;
    case kMenuIdIgnoreOne:
      IgnorePictures(false);
      break;
    case kMenuIdIgnoreSelected:
      IgnorePictures(true);
      break;
    default:
      // The list's Delete, F2 and Ctrl+C/X/V keys: the backup list neither deletes, renames
      // nor moves pictures, so they do nothing here.
      break;
  }
}

// ---- the manager's notifications ----

void CViewPictureBackupFileList::OnPictureLoaded(int phase) {
  if (phase == 1) {
    SetEmptyText(kTextLoading);
  } else if (phase == 2) {
    // Sent and not posted, so the rows are in place when the row count is tested two lines below.
    SendMessageW(Handle(), skydesk::kViewReloadMessage, 2, 0);
    SetEmptyText(kTextNotScanned);
    if (ShownRowCount() == 0) EmptyUpdate();
  }
}

void CViewPictureBackupFileList::OnPictureAddItem(const PicList& infos, int, int errCode, const std::wstring&) {
  // A failed batch changes nothing (its text goes only to the views' trace hook, which is empty).
  if (errCode != 0 || infos.empty() || !m_list) return;
  bool wake;
  {
    CAutoLock hold(&m_batchLock);
    // Only the batch that finds the queue empty posts. Three batches arriving before the view gets
    // to them cost one message, which adds all three in order.
    wake = m_batches.empty();
    m_batches.push_back(infos);
  }
  if (wake) PostToSelf(kMsgViewAddBatches, 0, 0);
}

void CViewPictureBackupFileList::AddBatch(const PicList& infos) {
  if (infos.empty() || !m_list) return;
  CAutoLock hold(&m_viewLock);
  // Asked before the rows are added, because afterwards the old bottom is no longer the end of the
  // list.
  const bool atEnd = IsScrolledToBottom() != FALSE;
  const int count = static_cast<int>(infos.size());
  BeginUpdate(count);
  int passing = 0;
  LockList();
  for (const PicPtr& picture : infos) {
    if (!picture) continue;
    // AddItem is called directly, so the hidden and checked flags that OnPictureItem would work
    // out are set here, and the passing pictures are counted on the way.
    int flags = kRowAddAtEnd | kRowRefill | kRowReloadThumb | kRowFromScan;
    if (IsFilteredOut(*picture)) flags |= kRowHidden;
    else ++passing;
    if (picture->Category() == kKindCamera) flags |= kRowChecked;
    AddItem(picture.get(), flags);
  }
  UnlockList();
  EndUpdate(count, TRUE, TRUE, true);
  // If none of five new pictures passes but twelve rows were already shown, the count is 12 and
  // the empty text stays away.
  if (m_filter.Active()) ShowFolderEmptyText(passing > 0 ? passing : ShownRowCount());
  if (atEnd) PostToSelf(kMsgViewScrollLater, 2, 0);
  RequestHeaderUpdate();
}

void CViewPictureBackupFileList::OnPictureThumbReady(const std::vector<std::wstring>& keys,
                                                     const std::vector<std::wstring>& thumbs) {
  // The two vectors are paired by index, so surplus entries of the longer one are ignored. An
  // empty thumb leaves its row as it is.
  const size_t n = std::min(keys.size(), thumbs.size());
  for (size_t i = 0; i < n; ++i)
    if (!thumbs[i].empty()) ThumbUpdate(ToCString(keys[i]), ToCString(thumbs[i]));
}

void CViewPictureBackupFileList::OnPictureScanState(int state, uint64_t, int, const std::wstring&) {
  if (state == picbackup::kScanStarted) {
    m_prefetch = 0;
    SetEmptyText(kTextScanning);
    CAutoLock hold(&m_viewLock);
    RemoveAllItems();
    // A new scan starts from nothing, so a folder chosen in the last one must not hide the
    // pictures it finds.
    ClearFilter();
    EmptyUpdate();
  } else if (state == picbackup::kScanStopped || state == picbackup::kScanFinished) {
    m_prefetch = kThumbPrefetch;
    SetEmptyText(kTextNothingFound);
    EmptyUpdate();
    // A stopped scan leaves the check marks alone; only a finished one may check everything.
    if (state == picbackup::kScanFinished) CheckAllWhenNoneChecked();
    PostSelectionState();
  }
}

// Pictures taken with a camera start checked. A scan that found pictures to back up but none
// from a camera checks them all: with nothing checked the band's "立即备份" would stand
// disabled over the pictures it asks the user to back up.
void CViewPictureBackupFileList::CheckAllWhenNoneChecked() {
  if (!m_list) return;
  LockList();
  const bool none = m_list->GetSelectedItems(0).empty();
  UnlockList();
  // Hidden rows count as checked too, so one checked picture outside the filter is enough to leave
  // all marks unchanged.
  if (none && List()->HasCheckableRow(false)) m_list->SelectAllItems(TRUE);
}

void CViewPictureBackupFileList::RefreshAll(bool scrollToTop) {
  if (scrollToTop) PostToSelf(kMsgViewScrollLater, 3, 0);
  const int count = RowCountOf(m_manager.GetPictureCount());
  BeginUpdate(count);
  // OnPictureItem locks the list picture by picture here, so the list can be drawn between rows
  // during a long refresh.
  m_manager.EnumAllPictures([&](const PicPtr& picture) {
    if (picture) OnPictureItem(*picture, kRowRefill);
  });
  EndUpdate(count, TRUE, TRUE, true);
}

void CViewPictureBackupFileList::RefreshBatch(const PicList& pictures, bool underListLock) {
  const int count = m_list ? m_list->GetItemCount(1, 1) : 0;
  BeginUpdate(count);
  // One lock around the batch makes a progress report appear as a whole. Pictures without a row
  // are skipped, as kRowRefill adds none.
  if (underListLock) LockList();
  for (const PicPtr& picture : pictures)
    if (picture) OnPictureItem(*picture, kRowRefill);
  if (underListLock) UnlockList();
  EndUpdate(count, TRUE, TRUE, true);
}

void CViewPictureBackupFileList::OnPictureBackupState(int state, uint64_t, uint32_t, const PicList& pictures) {
  if (!m_list) return;
  switch (state) {
    case picbackup::kBackupStarted:
      RefreshAll(true);
      break;
    case picbackup::kBackupProgress:
      RefreshBatch(pictures, true);
      break;
    case picbackup::kBackupFailed:
      RefreshBatch(pictures, false);
      break;
    case picbackup::kBackupStopped:
    case picbackup::kBackupDone:
      RefreshAll(false);
      // Uploaded pictures have just been disabled by the refresh, so the host must learn whether a
      // checkable row is left.
      PostSelectionState();
      break;
    default:
      break;
  }
}

void CViewPictureBackupFileList::OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) {
  // Rows go at the report before the change, while the manager's tree can still turn a folder key
  // into its node and picture keys.
  if (code != picbackup::kHideBefore || !m_list) return;
  bool any = false;
  if (folders) {
    for (const std::wstring& key : items) {
      const picbackup::PIC_DIR_INFO* node = m_manager.Tree().FindFolderNode(key);
      if (node == nullptr) continue;
      BeginUpdate(node->count);
      // Pictures of the subfolders go too, through the recursion. The call stands before "|| any",
      // so one folder's success does not skip the next.
      any = RemoveFolderPictures(*node) || any;
      EndUpdate(node->count, TRUE, TRUE, true);
    }
  } else {
    const int count = static_cast<int>(items.size());
    BeginUpdate(count);
    for (const std::wstring& key : items) any = RemoveItem(ToCString(key)) != 0 || any;
    EndUpdate(count, TRUE, TRUE, true);
  }
  // Asked for once after all items, and not at all if none of them had a row.
  if (any) RequestHeaderUpdate();
}

}  // namespace picbackup_ui
