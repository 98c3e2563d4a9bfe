#include "albums/view_base.h"

#include <cwchar>
#include <cstdlib>

#include "albums/album_model.h"
#include "albums/photo_lists.h"
#include "albums/view_windows.h"
#include "foundation/posted_records.h"
#include "foundation/process_util.h"
#include "ui/control.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "win/gdiplus.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/folders.h"
#include "win/user.h"

namespace skydesk {

namespace {

const wchar_t* const kHiddenWindowName = L"{DE9F3526-FDDA-4c9d-9BE8-5F98631A7E37}";
constexpr int kThumbPassLimit = 30;

// Skin images the base hands every list; a missing one is skipped.
void SkinImage(const wchar_t* name, void (*apply)(CPhotoListCtrlEx&, const TUIImageInfo&), CPhotoListCtrlEx& list) {
  TUIImageInfo image;
  if (GetSkinManager() != nullptr && GetSkinManager()->GetImage(name, image) && image.pImage != nullptr)
    apply(list, image);
}
// The skin's image cut into `frames` state pictures, with its nine-grid edges.
void SkinStrip(const wchar_t* name, int frames, const RECT& edges, void (*apply)(CPhotoListCtrlEx&, const TUIImageInfo&),
               CPhotoListCtrlEx& list) {
  TUIImageInfo image;
  if (GetSkinManager() == nullptr || !LoadSkinStrip(*GetSkinManager(), name, frames, &image)) return;
  image.rcStyleBox = edges;
  apply(list, image);
}
void SkinFont(const wchar_t* name, void (*apply)(CPhotoListCtrlEx&, const TUIFontInfo&), CPhotoListCtrlEx& list) {
  TUIFontInfo font;
  if (GetSkinManager() != nullptr && GetSkinManager()->GetFont(name, font)) apply(list, font);
}

}  // namespace

bool LoadRowFrameImage(const wchar_t* name, TUIImageInfo& image, const RECT& edges) {
  constexpr int kFrames = 8;
  if (GetSkinManager() == nullptr || !GetSkinManager()->GetImage(name, image) || image.pImage == nullptr) return false;
  image.nFrameCount = image.nFramesPerRow = kFrames;
  const RECT& box = image.rcStyleBox;
  if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) image.rcStyleBox = edges;
  return true;
}

CString ThumbKey(const CString& key) {
  CString lowered = key;
  lowered.MakeLower();
  return lowered;
}

IViewBase::IViewBase() { backup::CMessageWindow::Create(kHiddenWindowName); }

IViewBase::~IViewBase() {
  // A view released without Destroy still stops its loader before the maps go, and takes
  // every picture out of its row (the list may outlive the view) before deleting it.
  StopLoader();
  ClearAllThumbs();
}

LRESULT IViewBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      Destroy();
      break;
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case kViewImageLoadedMessage:
      OnImageLoaded(wParam, lParam);
      break;
    default:
      if (message < WM_USER) return backup::CMessageWindow::HandleMessage(message, wParam, lParam);
      break;
  }
  return 0;
}

int IViewBase::Create(const RECT& rect, HWND parent, IMainWnd* owner) {
  m_workEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Without the events the view works on, only without thumbnails.
  if (m_workEvent != nullptr && m_stopEvent != nullptr)
    m_thread = CreateThread(nullptr, 0, &IViewBase::LoaderEntry, this, 0, &m_threadId);
  CreateListCtrl(rect, parent, owner);
  ApplySkin();
  return 1;
}

DWORD IViewBase::LoaderEntry(LPVOID self) {
  SetThreadName("ViewInstagram_GetImage");
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  return static_cast<IViewBase*>(self)->GetImageThreadFun();
}

DWORD IViewBase::GetImageThreadFun() {
  const HANDLE events[2] = {m_workEvent, m_stopEvent};
  for (;;) {
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) return 0;
    CString key;
    bool have = false;
    {
      CAutoLock hold(&m_queueLock);
      if (!m_queue.empty()) {
        key = ThumbKey(m_queue.front());
        m_queue.pop_front();
        have = true;
        if (!m_queue.empty()) SetEvent(m_workEvent);  // one key a wake-up
      }
    }
    if (!have) continue;
    if (GetLoadedImage(key) == nullptr) {
      const CString path = GetThumbPath(key);
      if (!path.IsEmpty()) {
        auto* picture = new Gdiplus::Bitmap(path.GetString(), FALSE);
        if (picture->GetLastStatus() != Gdiplus::Ok) {
          delete picture;
        } else {
          CAutoLock hold(&m_imageLock);
          Gdiplus::Bitmap*& slot = m_mapFileThumbnail[key];
          if (slot == nullptr) slot = picture;
          else delete picture;  // an equal one came first
        }
      }
    }
    const std::uintptr_t id = PostedRecords<LoadedImageKey>::Hand(std::make_unique<LoadedImageKey>(LoadedImageKey{key}));
    if (!PostMessageW(Handle(), kViewImageLoadedMessage, static_cast<WPARAM>(id), 0)) PostedRecords<LoadedImageKey>::Take(id);
  }
}

void IViewBase::StopLoader() {
  if (m_stopEvent != nullptr) SetEvent(m_stopEvent);
  {
    CAutoLock hold(&m_queueLock);
    m_queue.clear();
  }
  if (m_thread != nullptr) {
    // The loader uses the view's maps and window: it is waited for until it has ended,
    // not only for the usual 51 steps of 100 ms.
    DWORD code = 0;
    for (int step = 0; step < 51 && GetExitCodeThread(m_thread, &code) && code == STILL_ACTIVE; ++step)
      WaitForSingleObject(m_thread, 100);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_threadId = 0;
    // The keys it posted before it ended would never be handled once the view goes.
    MSG queued{};
    while (Handle() != nullptr &&
           PeekMessageW(&queued, Handle(), kViewImageLoadedMessage, kViewImageLoadedMessage, PM_REMOVE))
      PostedRecords<LoadedImageKey>::Take(static_cast<std::uintptr_t>(queued.wParam));
  }
  if (m_workEvent != nullptr) CloseHandle(m_workEvent);
  if (m_stopEvent != nullptr) CloseHandle(m_stopEvent);
  m_workEvent = m_stopEvent = nullptr;
}

void IViewBase::Destroy() {
  StopLoader();
  RemoveAllItems();
  ClearAllThumbs();
  if (m_list && m_list->GetSafeHwnd() != nullptr) m_list->DestroyWindow();
}

void IViewBase::CreateListCtrl(const RECT&, HWND, IMainWnd* owner) { m_owner = owner; }

void IViewBase::CreateViewList(const std::shared_ptr<CPhotoListCtrlEx>& list, const RECT& rect, HWND parent,
                               int iconWidth, int iconHeight) {
  list->SetIconSize(iconWidth, iconHeight);
  list->Create(WS_CHILD | WS_VISIBLE, rect, parent, 0);
  list->InsertColumn(0, L"名称", 200, 0);
  SetList(list);
  const BOOL drawing = SuspendDrawing();
  list->SetMultiSelectAllowed(TRUE);
  list->SetBusyIndicator(FALSE, 255);
  list->SetCheckedFrameWidth(6);
  list->SetColumnSortKeyText(0, true);
  list->SetDrawCheckedFrame(FALSE);
  list->SetOwner(weak_from_this());
  ResumeDrawing(drawing);
}

void IViewBase::ApplySkin() {
  if (!m_list) return;
  CPhotoListCtrlEx& list = *m_list;
  const BOOL drawing = SuspendDrawing();
  LoadScrollBarSkin();
  SkinImage(L"instagram\\photo_default.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetDefaultImage(i); },
            list);
  SkinImage(L"photo_view\\bg_photo_view.png",
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetBackgroundImage(i); }, list);
  SkinImage(L"photo_view\\bg_group.png",
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetGroupBackgroundImage(i); }, list);
  SkinImage(L"btn_item_cancel_48.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetCancelButtonImage(i); },
            list);
  SkinImage(L"btn_item_romove.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetRemoveButtonImage(i); },
            list);
  SkinImage(L"photo_view\\bg_no_item.png",
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetNoItemBackground(i); }, list);
  SkinImage(L"instagram\\image.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetEmptyImage(i); }, list);
  SkinImage(L"instagram\\list_view_more.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetMoreImage(i); },
            list);
  TUIImageInfo rowFrame;
  if (LoadRowFrameImage(L"instagram\\photo_overlay.png", rowFrame)) list.SetStateOverlayImage(rowFrame);
  // The detail mode's title bar and its sort arrow (kept: these lists show no details), the
  // count badge of a drag of several photos, the frame behind a small picture, the groups'
  // fold buttons (open, folded), the transfer bar under a picture (its ends kept 5 pixels
  // wide) and the shared icon.
  SkinStrip(L"list_title.png", 4, {}, [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetColumnHeaderImage(i); }, list);
  SkinStrip(L"list_title_arrow.png", 2, {}, [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetSortArrowImage(i); },
            list);
  SkinStrip(L"bg_count.png", 1, {}, [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetCountBadgeImage(i); }, list);
  SkinStrip(L"bg_icon_256.png", 1, {},
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetSmallPictureFrameImage(i); }, list);
  SkinStrip(L"instagram\\photo_down.png", 4, {},
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetGroupButtonImage(i); }, list);
  SkinStrip(L"instagram\\photo_up.png", 4, {},
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetGroupButtonImage2(i); }, list);
  SkinStrip(L"prg_file_sync_info_48.png", 2, {5, 0, 5, 0},
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetProgressImage(i); }, list);
  SkinImage(L"icon_share_256.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetStateIcon(6, i.pImage); },
            list);
  SkinImage(L"instagram\\me_ic.png", [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetStateIcon(1, i.pImage); },
            list);
  SkinImage(L"instagram\\hot_add_ic.png",
            [](CPhotoListCtrlEx& l, const TUIImageInfo& i) { l.SetStateIcon(2, i.pImage); }, list);
  SkinFont(L"group_list_empty_msg", [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetGroupDateStyle(f); }, list);
  SkinFont(L"instagram_title", [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetGroupSubtitleStyle(f); }, list);
  SkinFont(L"instagram_list_photo_count", [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetGroupInfoStyle(f); },
           list);
  SkinFont(L"group_list_empty_btn_n", [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetMoreStyle(f); }, list);
  SkinFont(L"photo_view_no_item_title", [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetPlaceholderStyle(f); },
           list);
  SkinFont(L"photo_view_no_item_sub_title",
           [](CPhotoListCtrlEx& l, const TUIFontInfo& f) { l.SetPlaceholderSecondStyle(f); }, list);
  ResumeDrawing(drawing);
}

void IViewBase::LoadScrollBarSkin() {
  if (!m_list) return;
  TUIImageInfo image;
  if (GetSkinManager() == nullptr || !GetSkinManager()->GetImage(L"list_scroll_v.png", image) ||
      image.pImage == nullptr)
    return;
  m_list->SetScrollBarSize(17, 18);
  m_list->SetScrollBarImage(image.pImage);
}

void IViewBase::OnSize(UINT type, int, int) {
  if (type == SIZE_MINIMIZED || !m_list) return;
  SetTimer(Handle(), kTimerRelayout, 50, nullptr);
}

void IViewBase::OnShowWindow(BOOL show, UINT) {
  if (!show || !m_list || m_list->GetSafeHwnd() == nullptr) return;
  if (auto* photos = dynamic_cast<CPhotoListCtrl*>(m_list.get())) photos->RefreshEmptyPlaceholders();
  OnSize(0, 0, 0);
  m_list->SetDrawEnabled(TRUE, TRUE, FALSE);
}

void IViewBase::OnTimer(UINT_PTR id) {
  if (id < kTimerThumbPass || id > kTimerScrollBottom) return;
  KillTimer(Handle(), id);
  switch (id) {
    case kTimerThumbPass:
      OnThumbPass();
      break;
    case kTimerRelayout:
      Relayout();
      break;
    case kTimerPutImages:
      PutLoadedImages();
      break;
    case kTimerLocate: {
      const CString key = m_locateKey;
      m_locateKey.Empty();
      if (!key.IsEmpty())
        LayoutAndRun(
            [](CPhotoListCtrlEx& list, const CString& k) {
              const int row = list.FindItem(k);
              if (row >= 0) list.ScrollIntoView(row);
            },
            key);
      break;
    }
    case kTimerScrollTop:
      LayoutAndRun([](CPhotoListCtrlEx& list, const CString&) { list.ScrollToTop(); }, CString());
      break;
    case kTimerScrollBottom:
      LayoutAndRun([](CPhotoListCtrlEx& list, const CString&) { list.ScrollToBottom(); }, CString());
      break;
  }
}

void IViewBase::LayoutAndRun(void (*action)(CPhotoListCtrlEx&, const CString&), const CString& key) {
  if (!m_list || m_list->GetSafeHwnd() == nullptr) return;
  // The layout runs on the list's window first, so the row places are current; nothing is
  // sent to the list while its lock is held.
  m_list->Relayout(0, -1);
  LockList();
  action(*m_list, key);
  UnlockList();
}

void IViewBase::OnListViewItemChange(std::vector<CString>& need, std::vector<CString>& keep, int limit) {
  if (!m_list) return;
  LockList();
  std::vector<CString> visible;
  m_list->GetVisibleItemKeys(&visible, limit, TRUE);
  for (const CString& key : visible) {
    const int row = m_list->FindItem(key);
    if (row >= 0 && m_list->GetCellImage(row, 0) != nullptr) continue;
    need.push_back(row >= 0 ? RowKey(row) : key);
  }
  std::vector<CString> near;
  m_list->GetNearbyItemKeys(&near);
  keep.insert(keep.end(), near.begin(), near.end());
  keep.insert(keep.end(), visible.begin(), visible.end());
  UnlockList();
}

void IViewBase::RefreshThumbs(WPARAM, LPARAM) {
  ThumbPull({});
  {
    CAutoLock hold(&m_queueLock);
    m_queue.clear();
  }
  SetTimer(Handle(), kTimerThumbPass, 100, nullptr);
}

void IViewBase::OnThumbPass() {
  m_requested.clear();
  std::vector<CString> keep;
  OnListViewItemChange(m_requested, keep, kThumbPassLimit);
  ThumbPull(m_requested);
  ClearThumbExclude(keep);
}

void IViewBase::ThumbUpdate(const CString& key, const CString& path) {
  const CString lowered = ThumbKey(key);
  bool requested = false;
  for (const CString& k : m_requested) requested = requested || ThumbKey(k) == lowered;
  if (!requested) return;  // its row has left the screen since
  {
    CAutoLock hold(&m_pathLock);
    m_mapThumbnailPath[lowered] = path;
  }
  {
    CAutoLock hold(&m_queueLock);
    m_queue.push_back(lowered);
  }
  if (m_workEvent != nullptr) SetEvent(m_workEvent);
}

void IViewBase::OnImageLoaded(WPARAM keyCopy, LPARAM) {
  const std::unique_ptr<LoadedImageKey> loaded = PostedRecords<LoadedImageKey>::Take(static_cast<std::uintptr_t>(keyCopy));
  if (!loaded) return;
  m_loaded.insert(loaded->key);
  KillTimer(Handle(), kTimerPutImages);
  SetTimer(Handle(), kTimerPutImages, 30, nullptr);
}

void IViewBase::PutLoadedImages() {
  if (m_list) {
    const BOOL drawing = SuspendDrawing();
    for (const CString& key : m_loaded)
      if (Gdiplus::Bitmap* picture = GetLoadedImage(key)) SetItemThumbnail(key, picture, 0);
    ResumeDrawing(drawing);
  }
  m_loaded.clear();
}

void IViewBase::SetItemThumbnail(const CString& key, Gdiplus::Bitmap* picture, int flag) {
  if (m_list) m_list->SetCellImageByKey(key, 0, picture, 0, flag != 0);
}

CString IViewBase::GetThumbPath(const CString& key) {
  CAutoLock hold(&m_pathLock);
  const auto it = m_mapThumbnailPath.find(ThumbKey(key));
  return it == m_mapThumbnailPath.end() ? CString() : it->second;
}

Gdiplus::Bitmap* IViewBase::GetLoadedImage(const CString& key) {
  CAutoLock hold(&m_imageLock);
  const auto it = m_mapFileThumbnail.find(ThumbKey(key));
  return it == m_mapFileThumbnail.end() ? nullptr : it->second;
}

size_t IViewBase::QueuedKeyCount() {
  CAutoLock hold(&m_queueLock);
  return m_queue.size();
}

void IViewBase::ClearThumbExclude(const std::vector<CString>& keep) {
  std::set<CString> kept;
  for (const CString& key : keep) kept.insert(ThumbKey(key));
  {
    CAutoLock hold(&m_pathLock);
    for (auto it = m_mapThumbnailPath.begin(); it != m_mapThumbnailPath.end();)
      it = kept.count(it->first) ? std::next(it) : m_mapThumbnailPath.erase(it);
  }
  CAutoLock hold(&m_imageLock);  // before the list's lock
  LockList();
  const BOOL drawing = SuspendDrawing();
  for (auto it = m_mapFileThumbnail.begin(); it != m_mapFileThumbnail.end();) {
    if (it->second == nullptr) {
      it = m_mapFileThumbnail.erase(it);
    } else if (!kept.count(it->first)) {
      SetItemThumbnail(it->first, nullptr, 0);
      delete it->second;
      it = m_mapFileThumbnail.erase(it);
    } else {
      ++it;
    }
  }
  ResumeDrawing(drawing);
  UnlockList();
}

void IViewBase::ForgetThumbs(const std::vector<CString>& keys) {
  {
    CAutoLock hold(&m_pathLock);
    for (const CString& key : keys) m_mapThumbnailPath.erase(ThumbKey(key));
  }
  CAutoLock hold(&m_imageLock);
  LockList();
  const BOOL drawing = SuspendDrawing();
  for (const CString& key : keys) {
    const auto it = m_mapFileThumbnail.find(ThumbKey(key));
    if (it == m_mapFileThumbnail.end() || it->second == nullptr) continue;
    SetItemThumbnail(it->first, nullptr, 0);
    delete it->second;
    it->second = nullptr;
  }
  ResumeDrawing(drawing);
  UnlockList();
}

void IViewBase::Show(bool show, bool refresh) {
  if (!m_list || m_list->GetSafeHwnd() == nullptr) return;
  ShowWindow(m_list->GetSafeHwnd(), show ? SW_SHOWNA : SW_HIDE);
  if (show && refresh) PostToHost(kViewRowsChangedMessage, 0, 0);
}

CString IViewBase::RowKey(int row) const { return m_list->GetRowKey(row); }

void IViewBase::GetSelectedKeys(std::vector<CString>& keys) {
  if (!m_list) return;
  LockList();
  for (int row : m_list->GetSelectedItems(1)) {
    const CBaseListRow* item = m_list->GetItem(row);
    if (item != nullptr && item->m_kind == kRecordRow) keys.push_back(RowKey(row));
  }
  UnlockList();
}

void IViewBase::Relayout() {
  if (m_owner == nullptr || !m_list || m_list->GetSafeHwnd() == nullptr) return;
  RECT target{};
  if (CUIControl* area = m_owner->GetViewGroup()) target = area->GetPos();
  else GetClientRect(GetParent(m_list->GetSafeHwnd()), &target);
  SetWindowPos(m_list->GetSafeHwnd(), nullptr, target.left, target.top, target.right - target.left,
               target.bottom - target.top, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

int IViewBase::BeginUpdate(int count) {
  if (!m_list) return -1;
  {
    CAutoLock hold(&m_stateLock);
    m_listComplete = 0;
  }
  LockList();
  if (count > 0) m_list->SetDrawEnabled(FALSE, FALSE, FALSE);
  m_list->SaveGroupStates();
  UnlockList();
  PostToHost(kViewUpdateBeganMessage, 0, 0);
  return 0;
}

int IViewBase::EndUpdate(int count, BOOL drawA, BOOL drawB, bool useListCount) {
  if (!m_list) return -1;
  {
    CAutoLock hold(&m_stateLock);
    m_listComplete = 1;
  }
  LockList();
  const int rows = m_list->GetItemCount(1, 1);
  const int n = useListCount ? rows : count;
  if (count == 0 || useListCount || rows > 0) {
    if (n <= 0) m_list->ShowEmptyText(1, CString(), TRUE);
    else m_list->ShowEmptyText(0, CString(), FALSE);
  }
  // The rows changed: their groups are built again before the next pass (the list does not
  // regroup on its own when rows come and go).
  m_list->RequestRegroup();
  if (!m_list->IsDrawEnabled()) m_list->SetDrawEnabled(drawA, FALSE, drawB);
  m_list->RestoreGroupStates();
  UnlockList();
  PostToHost(kViewUpdateEndedMessage, static_cast<WPARAM>(rows), 0);
  return 0;
}

bool IViewBase::IsListComplete() {
  CAutoLock hold(&m_stateLock);
  return m_listComplete != 0;
}

int IViewBase::RemoveItem(const CString& key) {
  if (!m_list) return 0;
  LockList();
  const int row = m_list->FindItem(key);
  if (row >= 0) m_list->DeleteItem(row);
  UnlockList();
  return row >= 0 ? 1 : 0;
}

int IViewBase::RemoveAllItems() {
  if (!m_list) return -1;
  LockList();
  m_list->SaveGroupStates();
  const BOOL drawing = SuspendDrawing();
  m_list->DeleteAllItems();
  ResumeDrawing(drawing);
  UnlockList();
  return 0;
}

void IViewBase::ShowLoading(bool show) {
  if (show && m_list) m_list->ShowEmptyText(1, L"正在载入列表，请稍候...", TRUE);
}

void IViewBase::RequestHeaderUpdate() { PostToHost(kViewHeaderMessage, 0, 0); }

void IViewBase::LocateItemLater(const CString& key) {
  KillTimer(Handle(), kTimerLocate);
  m_locateKey = key;
  if (!key.IsEmpty()) SetTimer(Handle(), kTimerLocate, 50, nullptr);
}

void IViewBase::ScrollToTopLater() {
  KillTimer(Handle(), kTimerScrollTop);
  KillTimer(Handle(), kTimerScrollBottom);
  SetTimer(Handle(), kTimerScrollTop, 30, nullptr);
}

void IViewBase::ScrollToBottomLater() {
  KillTimer(Handle(), kTimerScrollTop);
  KillTimer(Handle(), kTimerScrollBottom);
  SetTimer(Handle(), kTimerScrollBottom, 30, nullptr);
}

BOOL IViewBase::IsScrolledToBottom() const { return m_list ? m_list->IsScrolledToBottom() : FALSE; }

int IViewBase::CheckRefreshInterval() {
  const DWORD now = GetTickCount();
  const DWORD since = now - m_lastRefresh;
  // The first refresh of a view is always a full one, whatever the tick count.
  if (!m_refreshedOnce || since > 5000) {
    m_refreshedOnce = true;
    m_lastRefresh = now;
    return 1;
  }
  if (since > 1000) {
    m_lastRefresh = now;
    return 2;
  }
  return 0;
}

CUIMenuButton* IViewBase::CreatePopupMenu(CUIControl* anchor, POINT point) {
  if (m_owner == nullptr) return nullptr;
  CUIMenuButton* menu = m_owner->GetMenuButton(anchor == nullptr);
  if (menu == nullptr) return nullptr;
  menu->CloseMenu();
  menu->RemoveAll();
  menu->SetPos(RECT{point.x - 2, point.y + 2, point.x - 2, point.y + 2});
  // The menu tells its owner of the chosen entry: a right-click menu, anchored nowhere, is
  // its own owner, so that its choice reaches the host as well.
  menu->SetMenuOwner(anchor != nullptr ? anchor : menu);
  return menu;
}

void IViewBase::ShowPopupMenu(CUIMenuButton* menu) {
  if (menu != nullptr) menu->Activate();
}

void IViewBase::CopyPhotos(const CString& destination, const CString& source, const std::vector<CString>& ids) {
  GetPhotoAblumModel().DumpFilesToAblum(destination, source, ids);
}

void IViewBase::DownloadItemsToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) {
  DownloadPhotoPairs(GetListHwnd(), items, folder);
}

int IViewBase::DownloadBatch(const std::vector<PhotoDownloadItem>& items, const CString& folder) {
  return DownloadPhotoBatch(GetListHwnd(), items, folder);
}

HWND IViewBase::GetListHwnd() const { return m_list ? m_list->GetSafeHwnd() : nullptr; }

HWND IViewBase::GetListParent() const {
  const HWND list = GetListHwnd();
  return list != nullptr ? GetParent(list) : nullptr;
}

void IViewBase::LockList() {
  if (m_list) m_list->LockRows();
}

void IViewBase::UnlockList() {
  if (m_list) m_list->UnlockRows();
}

BOOL IViewBase::SuspendDrawing() {
  if (!m_list) return FALSE;
  const BOOL drawing = m_list->IsDrawEnabled();
  m_list->SetDrawEnabled(FALSE, FALSE, FALSE);
  return drawing;
}

void IViewBase::ResumeDrawing(BOOL flag) {
  if (m_list) m_list->SetDrawEnabled(flag, FALSE, FALSE);
}

bool IViewBase::PostToHost(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND parent = GetListParent();
  return parent != nullptr && PostMessageW(parent, message, wParam, lParam);
}

HWND IViewBase::MainWindow() const { return GetPhotoAblumModel().Environment().mainWindow; }

bool IViewBase::ContextMenuKeys(HWND window, POINT& point, std::vector<CString>& keys) {
  if (!m_list || window == nullptr || window != m_list->GetSafeHwnd()) return false;
  GetSelectedKeys(keys);
  if (keys.empty()) return false;
  RECT inParent{};
  GetWindowRect(window, &inParent);
  POINT origin{inParent.left, inParent.top};
  ScreenToClient(GetParent(window), &origin);
  point.y += origin.y;
  return true;
}

void IViewBase::PostOpenFirstSelected(WPARAM mode) {
  if (!m_list) return;
  const std::vector<int> rows = m_list->GetSelectedItems(1);
  if (!rows.empty()) PostToHost(kViewOpenItemMessage, mode, rows.front());
}

bool IViewBase::ChooseDownloadFolder(int id, CString& folder) {
  if (id != kMenuDownloadToDesktop) return GetAlbumViewPrompts().pickFolder(GetListParent(), folder);
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return false;
  folder = path;
  return !folder.IsEmpty();
}

void IViewBase::RecordStat(int id) {
  const auto& record = GetPhotoAblumModel().Environment().recordStat;
  if (record) record(id);
}

}  // namespace skydesk
