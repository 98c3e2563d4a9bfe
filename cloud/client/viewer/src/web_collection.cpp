// CDlgWebCollection: the web collections' view over the engine binding.
#include "viewer/web_collection.h"

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <functional>

#include "albums/view_base.h"
#include "binding/virtual_paths.h"
#include "com/oleauto.h"
#include "binding/zeroze_impl.h"
#include "foundation/path_util.h"
#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "sharing/share_link_dialog.h"
#include "shell/file_info_manager.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "viewer/picture_view.h"
#include "win/time.h"

namespace {

// Besides being a size, this value marks a row as one that shows its file type's icon: OnDirEntry
// sets the cell image itself for such rows and leaves the 256 ones to the loader.
constexpr int kOtherThumbSize = 96;
constexpr int kPictureThumbSize = 256;
// The bound matters at shutdown. StopLoader joins the loader from the window's own thread, which
// cannot answer a sent message while it waits, so an unbounded send would leave both threads
// waiting for each other.
constexpr DWORD kImageSendTimeoutMs = 500;
constexpr int kViewerLookahead = 30;
constexpr int kDownloadStatEvent = 93;
constexpr UINT kScrollCellWidth = 17, kScrollCellLength = 18;  // the skin's scroll bar grid
// Directory-entry flags as this view reads them.
constexpr uint32_t kEntryNew = 1, kEntryChanged = 2, kEntryRefresh = 4, kEntryAppend = 0x80;

// The picture map, the thumbnail-file map and the loader's queue are keyed by the result of this,
// so a path has to pass through here before it is looked up or queued there.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Cuts at the last backslash first and then at the last slash of what remains: "a\b/c.jpg" gives
// "b/c.jpg" and then "c.jpg". A path that ends in a separator gives an empty name, which
// OnDirEntry rejects.
std::wstring FileNameOf(const std::wstring& path) {
  std::wstring name = path.substr(path.rfind(L'\\') == std::wstring::npos ? 0 : path.rfind(L'\\') + 1);
  const size_t slash = name.rfind(L'/');
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// The dot is kept and the case folded, so "Photo.JPG" gives ".jpg"; a name without a dot gives an
// empty string. Pass a bare file name, since a dot in a folder name would be found as well.
std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : Lower(name.substr(dot));
}

// The skin's text serves as a format with one string argument, which is why callers convert counts
// with to_wstring first. Without such a text the value appears alone.
CString SkinText(const wchar_t* key, const std::wstring& value) {
  CStdString format;
  if (!GetSkinManager()->GetText(key, format)) format = L"%s";
  CString text;
  text.Format(static_cast<LPCWSTR>(format), value.c_str());
  return text;
}

// The group key a list posted under `number` (empty for a number it did not hand out).
CString TakeListString(WPARAM number) {
  const auto key = TakeListGroupKey(static_cast<std::uintptr_t>(number));
  return key ? key->key : CString();
}

}  // namespace

// The icon is compared by pointer, not by its pixels.
bool WebCollectionStatus::operator==(const WebCollectionStatus& other) const {
  return icon == other.icon && std::equal(std::begin(texts), std::end(texts), std::begin(other.texts));
}

// The window argument is not used here, because MakePictureViewer has already passed the view's
// window to the viewer's constructor. The call returns when the modal dialog closes.
INT_PTR IWebCollectionHost::RunPictureViewer(CDlgPictureView& viewer, HWND) { return viewer.DoModal(); }

// The list object exists from here on, but its window is made later, in CreateList. That is why
// several methods test GetSafeHwnd before they use it.
CDlgWebCollection::CDlgWebCollection(desk::ZErozeimpl& binding, IWebCollectionHost& host)
    : m_binding(binding), m_host(host), m_list(std::make_unique<CAllCollectionsListCtrl>()) {
  SetSkinFile(kSkinFile);
}

// The loader is joined first because it works on the maps and locks of this object. Pictures and
// rows are released while the list can still be told, and its window goes last. WM_DESTROY may
// have done the same steps already; repeating them is harmless, as the thread is no longer
// joinable, m_observing is false and the containers are empty.
CDlgWebCollection::~CDlgWebCollection() {
  StopLoader();
  if (m_observing) m_binding.RemoveObserver(this);
  DropImages({});
  RemoveAllRows();
  if (m_list->GetSafeHwnd() != nullptr) DestroyWindow(m_list->GetSafeHwnd());
}

// Row data belongs to this view, so the pointers are collected before the list forgets them and
// are freed after the rows are gone. OnDirReset calls this with the rows already locked, so
// LockRows has to nest.
void CDlgWebCollection::RemoveAllRows() {
  std::vector<DWORD_PTR> data;
  m_list->LockRows();
  for (int i = 0, n = m_list->GetItemCount(1, 0); i < n; ++i) data.push_back(m_list->GetItemData(i));
  m_list->DeleteAllItems();
  m_list->UnlockRows();
  FreeRowData(data);
}

HWND CDlgWebCollection::Create(HWND parent) { return CreateDialogWindow(parent, WS_CHILD); }

bool CDlgWebCollection::OnInitDialog() {
  // StopLoader leaves m_quit set, so it is cleared before the thread starts; otherwise the new
  // loader would return at its first wait. The observer is added last, when the list that the
  // binding's events work on exists.
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_quit = false;
  }
  m_loader = std::thread([this] { LoaderLoop(); });
  CreateList();
  ReloadSkin();
  m_binding.AddObserver(this);
  m_observing = true;
  return true;
}

void CDlgWebCollection::CreateList() {
  // Without the skin's GroupMainView control the list starts with an empty rectangle, and
  // LayoutList leaves it there as long as the control is missing.
  RECT rc{};
  if (CUIControl* area = FindControl(L"GroupMainView")) rc = area->GetPos();
  m_list->SetDrawEnabled(FALSE, FALSE, FALSE);
  m_list->Create(WS_CHILD | WS_VISIBLE, rc, m_hWnd, kListId);
  m_list->InsertColumn(0, L"名称", 200, 0);
  m_list->SetTileSize(CAllCollectionsListCtrl::kTileSize);
  m_list->SetTileGap(1);
  m_list->SetCheckedFrameWidth(6);
  m_list->SetColumnSortKeyText(0, true);
  m_list->ShowPlaceholderRow(FALSE, L"上传文件");
  m_list->SetEmptyText(0, kEmptyText);
  m_list->SetDrawEnabled(TRUE, TRUE, TRUE);
}

namespace {

// A skin image or text style and the list's slot it goes to.
template <class Info>
struct SkinItem {
  const wchar_t* name;
  std::function<void(const Info&)> apply;
};

// Hands each item the skin has to its slot.
template <class Info, size_t N, class Get>
void ApplySkinItems(const SkinItem<Info> (&items)[N], Get get) {
  // Items are applied in array order, so a later entry overwrites an earlier one that feeds the
  // same slot. An item the skin lacks leaves its slot as it was.
  for (const auto& item : items) {
    Info info{};
    if (get(item.name, info)) item.apply(info);
  }
}

}  // namespace

// The icon's place at the button's left and the text's after it (the button's own icon
// place is the whole button: the icon would lie over the text).
void CDlgWebCollection::PlaceIconBeforeText(CUIButton& button, const TUIImageInfo& icon) {
  const RECT rc = button.GetPos();
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  // A non-empty source rectangle gives the width of the frame strip; otherwise the whole picture's
  // width is taken. The picture must not be null here, which the caller checks.
  const int sourceW = icon.rcSource.right > icon.rcSource.left ? icon.rcSource.right - icon.rcSource.left
                                                                : static_cast<int>(icon.pImage->GetWidth());
  // With a button of 90 by 24 and a strip of 64 pixels in 4 frames, the icon is min(16, 30) = 16
  // wide. It then spans 8 to 24 and the text 26 to 86. The limit of a third of the width leaves
  // room for the text when the picture is large, and max guards against a frame count of zero.
  const int iconW = std::min(sourceW / std::max(1, icon.nFrameCount), width / 3);
  constexpr int kInset = 8, kGap = 2;
  button.SetIconRect(kInset, 0, kInset + iconW, height);
  button.SetTextRect(kInset + iconW + kGap, 0, width - kInset / 2, height);
}

// Works on the list, so OnInitDialog calls it after CreateList. Without a skin manager the getters
// below report false and the slots keep their values. The return value is the base class's result
// alone.
bool CDlgWebCollection::ReloadSkin() {
  const bool reloaded = CUIXmlSkinDialog::ReloadSkin();
  CSkinManager* skin = GetSkinManager();
  CAllCollectionsListCtrl& list = *m_list;
  // The list's buttons, badges, backgrounds, placeholder veil, default picture and state
  // icons, with their frames, as the other thumbnail lists take them.
  if (skin != nullptr) LoadBaseListSkinImages(list, *skin);
  const SkinItem<TUIImageInfo> images[] = {
      // Only a picture laid out as the bars' grid (three states of 17-pixel cells, six parts
      // of 18): a skin's thumb-only picture would be cut into garbage.
      {L"list_scroll_v.png",
       [&](const TUIImageInfo& i) {
         // The grid needs at least 3 * 17 = 51 by 6 * 18 = 108 pixels. For a smaller picture
         // neither the size nor the image is set, so the list's bars stay as they are.
         if (i.pImage->GetWidth() < 3 * kScrollCellWidth || i.pImage->GetHeight() < 6 * kScrollCellLength) return;
         list.SetScrollBarSize(kScrollCellWidth, kScrollCellLength);
         list.SetScrollBarImage(i.pImage);
       }},
      {L"photo_view\\bg_no_item.png", [&](const TUIImageInfo& i) { list.SetNoItemBackground(i); }},
      {L"instagram\\image.png", [&](const TUIImageInfo& i) { list.SetEmptyImage(i); }},
      {L"instagram\\list_view_more.png", [&](const TUIImageInfo& i) { list.SetMoreImage(i); }},
      {L"instagram\\toolbar_sep.png", [&](const TUIImageInfo& i) { list.SetHeaderSeparatorImage(i); }},
  };
  ApplySkinItems(images, [&](const wchar_t* name, TUIImageInfo& image) {
    return skin != nullptr && skin->GetImage(name, image) && image.pImage != nullptr;
  });
  // The tiles' frames, eight, one per draw state, nine-grid: the photo frames win over the
  // list's state picture when the skin has both.
  TUIImageInfo frames;
  // The second picture is tried only when the first fails to load; if both fail, the overlay is
  // left unchanged.
  if (skydesk::LoadRowFrameImage(L"instagram\\photo_overlay.png", frames) ||
      skydesk::LoadRowFrameImage(L"list_status_bg.png", frames))
    list.SetStateOverlayImage(frames);
  // The order counts: group_list_empty_msg fills both placeholder styles first, and the two
  // no-item styles after it replace one each if the skin has them.
  const SkinItem<TUIFontInfo> styles[] = {
      // The empty view: the empty message's style unless the skin has the no-item title's
      // (the empty list's line) and subtitle's (the failure's line).
      {L"group_list_empty_msg",
       [&](const TUIFontInfo& f) {
         list.SetPlaceholderStyle(f);
         list.SetPlaceholderSecondStyle(f);
       }},
      {L"photo_view_no_item_title", [&](const TUIFontInfo& f) { list.SetPlaceholderStyle(f); }},
      {L"photo_view_no_item_sub_title", [&](const TUIFontInfo& f) { list.SetPlaceholderSecondStyle(f); }},
      // The "more" tiles' "查看更多", the empty view's link-button look.
      {L"group_list_empty_btn_n", [&](const TUIFontInfo& f) { list.SetMoreStyle(f); }},
      {L"instagram_title", [&](const TUIFontInfo& f) { list.SetGroupDateStyle(f); }},
      {L"instagram_list_photo_count", [&](const TUIFontInfo& f) { list.SetGroupInfoStyle(f); }},
      {L"link_n", [&](const TUIFontInfo& f) { list.SetLinkStyle(f, false); }},
      {L"link_f", [&](const TUIFontInfo& f) { list.SetLinkStyle(f, true); }},
  };
  ApplySkinItems(styles, [&](const wchar_t* name, TUIFontInfo& style) {
    return skin != nullptr && skin->GetFont(name, style);
  });
  // A shown empty or failed state takes the new styles.
  const ItemColumnText shown = list.GetListOutcome();
  if (shown.nState == kListLoadedEmpty || shown.nState == kListLoadFailed)
    list.SetListState(shown.nState, shown.nCode, shown.strText);
  return reloaded;
}

void CDlgWebCollection::LayoutList() {
  // Layout messages and timers can arrive before the list window or the skin's area exists, and
  // then there is nothing to move.
  if (m_list->GetSafeHwnd() == nullptr) return;
  CUIControl* area = FindControl(L"GroupMainView");
  if (area == nullptr) return;
  const RECT rc = area->GetPos();
  SetWindowPos(m_list->GetSafeHwnd(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

// ---- skin notifications and messages ----

void CDlgWebCollection::Notify(TNotifyUI& msg) {
  // Posted rather than called, so the command runs after the menu's notification has returned. The
  // id arrives in the WM_LIST_COMMAND branch, the same one that serves the list's keys.
  if (msg.Type == NotifyMenuCommand) {
    PostMessageW(m_hWnd, WM_LIST_COMMAND, msg.wParam, 0);
    return;
  }
  if (msg.Type == NotifyGroupResize) {
    SendMessageW(m_hWnd, WM_WEBCOLLECTION_LAYOUT, 0, 0);
    return;
  }
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  if (name == L"BtnRefresh") Refresh();
  else if (name == L"BtnReturn") ShowAllCategories();
  else if (name == L"BtnView") ViewSelected();
  else if (name == L"BtnDownload") DownloadSelected();
  else if (name == L"BtnDelete") DeleteSelected();
}

LRESULT CDlgWebCollection::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // SetTimer with the same id restarts the countdown, so a run of size messages leads to one
      // layout, 50 ms after the last of them.
      if (wParam != SIZE_MINIMIZED) SetTimer(m_hWnd, kTimerLayout, 50, nullptr);
      break;
    case WM_WEBCOLLECTION_LAYOUT:
      LayoutList();
      return 0;
    case WM_WEBCOLLECTION_SHOWN:
      // The flag is set before anything else, because status updates and arriving thumbnails are
      // dropped while it is false. exchange takes the pending mark and clears it in one step, so a
      // load that came while the view was hidden is refreshed once.
      m_viewActive = true;
      if (m_refreshPending.exchange(false)) Refresh();
      ShowAllCategories();
      return 0;
    case WM_WEBCOLLECTION_HIDDEN:
      // Blank texts are sent before the flag drops; after that, selection changes and loaded
      // pictures no longer write to the status area.
      m_host.SetStatusTexts(WebCollectionStatus{});
      m_viewActive = false;
      return 0;
    case WM_WEBCOLLECTION_LOAD:
      // The old rows are dropped before the binding is pointed at the browser folder, so they do
      // not mix with its entries. A shown view refreshes 30 ms later; a hidden one leaves a mark
      // that WM_WEBCOLLECTION_SHOWN picks up.
      if (m_host.GetCurrentViewId() != kTabId) return 0;
      OnDirReset();
      m_binding.SetThumbSize(L"256_256");
      m_binding.RefreshView(desk::GetFromBrowserName(), 0);
      if (m_viewActive) SetTimer(m_hWnd, kTimerRefresh, 30, nullptr);
      else m_refreshPending = true;
      return 0;
    case WM_WEBCOLLECTION_BEFORE_SHOW:
      return 0;
    case WM_LIST_SELCHANGED:
      OnSelectionChanged();
      return 0;
    case WM_LIST_ITEM_OPEN:
      ViewSelected();
      return 0;
    case WM_LIST_CONTEXT_MENU: {
      // The casts to short keep negative coordinates: a low word of 0xFFFB becomes -5 instead of
      // 65531.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ShowContextMenu(reinterpret_cast<HWND>(wParam), at);
      return 0;
    }
    case WM_LIST_COMMAND:
      // The list's F2 and Ctrl+C/X/V keys have no command here: collections are neither
      // renamed nor moved through the clipboard in this view.
      if (wParam == kCmdDelete) DeleteSelected();
      else if (wParam == kCmdDownload) DownloadSelected();
      else if (wParam == kCmdOpen) ViewSelected();
      else if (wParam == kCmdRefresh) Refresh();
      return 0;
    case WM_LIST_INVIEWCHANGED:
      // The empty request goes out on every change of the visible rows, the real one from
      // QueueVisibleImages after 100 ms without a further change. Steady scrolling thus keeps
      // restarting the timer instead of loading rows that pass by.
      m_binding.RequestThumbnails({});
      SetTimer(m_hWnd, kTimerVisible, 100, nullptr);
      return 0;
    case WM_LIST_LINKCLICK: {
      // lParam carries a record number, not a pointer, and wParam the group. A number that yields
      // no key is ignored.
      const auto link = TakeListGroupKey(static_cast<std::uintptr_t>(lParam));
      if (!link) return 0;
      const CString key = link->key;
      m_list->LockRows();
      m_list->ExpandGroup(static_cast<int>(wParam), key, kMoreRowsStep);
      m_list->UnlockRows();
      return 0;
    }
    case WM_LIST_GROUPTITLECLICK: {
      ShowCategory(TakeListString(wParam));
      return 0;
    }
    case WM_WEBCOLLECTION_IMAGE:
      // If the loader's send timed out, the loader has taken the record back, so a late message
      // finds nothing under its number and is dropped.
      if (const auto path = PostedRecords<WebCollectionText<WM_WEBCOLLECTION_IMAGE>>::Take(wParam)) OnImageLoaded(path->text);
      return 0;
    case WM_WEBCOLLECTION_TIP: {
      if (const auto text = PostedRecords<WebCollectionText<WM_WEBCOLLECTION_TIP>>::Take(wParam))
        m_host.ShowTip(text->text, static_cast<int>(lParam));
      return 0;
    }
    case WM_TIMER:
      if (wParam == kTimerLayout || wParam == kTimerRefresh || wParam == kTimerVisible) {
        // A window timer repeats until it is killed, so killing it here makes these three fire
        // once per SetTimer. Timers with other ids go to the base class.
        KillTimer(m_hWnd, wParam);
        if (wParam == kTimerLayout) PostMessageW(m_hWnd, WM_WEBCOLLECTION_LAYOUT, 0, 0);
        else if (wParam == kTimerRefresh) Refresh();
        else QueueVisibleImages();
        return 0;
      }
      break;
    case WM_DESTROY: {
      // Copied before the base class handles the message, so that the queue can still be emptied
      // below even if the base resets m_hWnd.
      const HWND self = m_hWnd;
      const LRESULT r = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      StopLoader();
      if (m_observing) m_binding.RemoveObserver(this);
      m_observing = false;
      DropImages({});
      RemoveAllRows();  // the rows' data is the view's, not the list window's
      MSG queued{};     // tips still queued are not shown, clicks of the list not followed
      // A queued message holds just a number, while the text itself sits in PostedRecords.
      // Removing the message without taking the record would leave the text behind.
      while (self != nullptr && PeekMessageW(&queued, self, WM_WEBCOLLECTION_TIP, WM_WEBCOLLECTION_TIP, PM_REMOVE))
        PostedRecords<WebCollectionText<WM_WEBCOLLECTION_TIP>>::Take(queued.wParam);
      // A link click has its key number in lParam, a title click in wParam, as in the handlers
      // above.
      while (self != nullptr && PeekMessageW(&queued, self, WM_LIST_LINKCLICK, WM_LIST_LINKCLICK, PM_REMOVE))
        TakeListString(queued.lParam);
      while (self != nullptr && PeekMessageW(&queued, self, WM_LIST_GROUPTITLECLICK, WM_LIST_GROUPTITLECLICK, PM_REMOVE))
        TakeListString(queued.wParam);
      return r;
    }
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- the binding's events ----

void CDlgWebCollection::OnItemUpdateBegin(uint32_t, const std::wstring& folder, uint32_t) {
  // Brackets a batch of entries together with OnItemUpdateEnd, and both must apply the same two
  // tests. Note the sense of the second: a true IsEngineReady makes both of them, and
  // QueueVisibleImages, do nothing.
  if (!desk::IsFromBrowserPath(folder)) return;
  if (m_binding.IsEngineReady()) {
    m_host.WriteLog(L"netdisk_ui", L"void CDlgWebCollection::OnItemUpdateBegin() Cancel\n");
    return;
  }
  m_list->LockRows();
  m_drawWasOn = m_list->IsDrawEnabled();
  m_list->SetDrawEnabled(FALSE, FALSE, FALSE);
  // Saved before the entries arrive; OnItemUpdateEnd restores the states once the regrouped rows
  // are in place.
  m_list->SaveGroupStates();
  m_list->UnlockRows();
}

void CDlgWebCollection::OnItemUpdateEnd(uint32_t, const std::wstring& folder, uint32_t) {
  if (!desk::IsFromBrowserPath(folder) || m_binding.IsEngineReady()) return;
  m_list->LockRows();
  // Replaces the loading text that Refresh put up: an empty list gets the empty message, a filled
  // one no text at all.
  if (m_list->GetItemCount(1, 0) == 0) m_list->ShowEmptyText(1, kEmptyText, TRUE);
  else m_list->ShowEmptyText(0, L"", FALSE);
  if (!m_list->IsDrawEnabled()) m_list->SetDrawEnabled(TRUE, TRUE, TRUE);
  m_list->RestoreGroupStates();
  m_list->UnlockRows();
  // The batch may have changed the row count or the selected row's data, so buttons and status are
  // worked out again, through the queue and outside the rows' lock.
  if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_LIST_SELCHANGED, 0, 0);
}

// Returns 0 for an entry this view does not take (another tab, a folder, no list window, no file
// name) and 1 otherwise, even when no row changed.
int CDlgWebCollection::OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) {
  if (m_host.GetCurrentViewId() != kTabId || item.isFolder || m_list->GetSafeHwnd() == nullptr) return 0;
  const std::wstring path = item.localPath;
  const std::wstring name = FileNameOf(path);
  if (name.empty()) return 0;
  if ((flags & (kEntryNew | kEntryChanged | kEntryRefresh | kEntryAppend)) == 0) return 1;
  NetDiskItemData data;
  data.iconIndex = data.overlayIndex = -1;
  data.isFolder = item.isFolder;
  data.size = static_cast<std::uint64_t>(item.size);
  data.mtime = static_cast<std::int64_t>(item.modified);
  data.time2 = data.time2Copy = static_cast<std::int64_t>(item.created);
  // Despite the field's name this is the full path. The rest of the view reads it as a path for
  // requests, viewing and deleting, and shortens it with FileNameOf for display.
  data.name = path.c_str();
  data.state = static_cast<std::int32_t>(item.state);
  data.shared = item.shared;
  data.fromEngine = 1;
  data.fileCount = item.subFileCount;
  data.folderCount = item.subFolderCount;
  const int category = CAllCollectionsListCtrl::CategoryOfExtension(ExtensionOf(name).c_str());
  // Whatever is not kOther, videos included, gets the large size and so waits for a thumbnail.
  const int thumbSize = category == CAllCollectionsListCtrl::kOther ? kOtherThumbSize : kPictureThumbSize;

  // Taken before the list lock: the images lock comes first where both are held.
  Gdiplus::Image* typeImage =
      thumbSize == kOtherThumbSize ? GetItemImage(m_binding.ToLocalPath(path), kOtherThumbSize) : nullptr;
  m_list->LockRows();
  int row = m_list->FindItem(path.c_str());
  // The path decides whether a row exists, so a repeated entry adds no second row. Flags 3 (new
  // and changed) insert a missing path and update a present one; flag 2 alone does nothing for a
  // missing path.
  if (row < 0 && (flags & (kEntryNew | kEntryAppend)) != 0) {
    const int at = (flags & kEntryAppend) != 0 ? -1 : m_list->GetItemCount(1, 0);
    row = m_list->InsertItem(at, name.c_str(), path.c_str(), false, nullptr);
    if (row >= 0) {
      // The row now owns this RowData through its item data. Whoever deletes the row has to read
      // the pointer first and pass it to FreeRowData.
      m_list->SetItemData(row, reinterpret_cast<DWORD_PTR>(new RowData{data, thumbSize}));
      if (category == CAllCollectionsListCtrl::kVideos) m_list->SetSubItemState(row, 0, 1);
    }
  } else if (row >= 0 && (flags & kEntryChanged) != 0) {
    // The existing RowData is overwritten in place, so the row's pointer stays the same and
    // nothing needs freeing.
    m_list->SetItemTextAt(row, name.c_str());
    if (RowData* own = DataOf(row)) {
      own->item = data;
      own->thumbSize = thumbSize;
    }
  }
  if (row >= 0) {
    if (thumbSize == kOtherThumbSize) m_list->SetCellImage(row, 0, typeImage, 0, false);
    m_list->SetItemTime(row, item.modified);
    // The group key is kept as the row's sub text; OnSelectionChanged reads it back to choose the
    // caption of the view button.
    m_list->SetItemSubText(row, CAllCollectionsListCtrl::GroupKeyOfCategory(category));
    m_list->RequestRegroup();
  }
  m_list->UnlockRows();
  return 1;
}

int CDlgWebCollection::OnDirEntryRemoved(const desk::FileItemRecord& item) {
  const std::wstring path = item.localPath;
  const std::wstring folder = desk::JoinPath(m_binding.GetDiskRoot(), desk::GetFromBrowserName());
  // The folder may occur anywhere in the path, not just at its start. Paths without it are
  // reported as not handled.
  if (path.find(folder) == std::wstring::npos) return 0;
  m_list->LockRows();
  const int row = m_list->FindItem(path.c_str());
  DWORD_PTR data = 0;
  if (row >= 0) {
    data = m_list->GetItemData(row);
    m_list->DeleteItem(row);
  }
  m_list->UnlockRows();
  // Freed after the row is gone and the lock released. If no row matched, the value is still 0,
  // and deleting a null pointer does nothing.
  FreeRowData({data});
  return 1;
}

void CDlgWebCollection::OnDirReset() {
  if (m_host.GetCurrentViewId() != kTabId) return;
  m_list->LockRows();
  m_list->SaveGroupStates();
  // A reset can come between OnItemUpdateBegin and OnItemUpdateEnd, when drawing is already off,
  // so the earlier state is put back instead of switching drawing on.
  const BOOL drawing = m_list->IsDrawEnabled();
  m_list->SetDrawEnabled(FALSE, FALSE, FALSE);
  RemoveAllRows();
  m_list->SetDrawEnabled(drawing, TRUE, TRUE);
  m_list->UnlockRows();
}

void CDlgWebCollection::SelectAllItems(int flag) {
  if (m_host.GetCurrentViewId() != kTabId) return;
  m_list->LockRows();
  m_list->SelectAllItems(flag != 0);
  m_list->UnlockRows();
}

int CDlgWebCollection::GetAllItemNames(std::vector<std::wstring>& paths) {
  // Paths are appended and what the vector already holds stays. With another tab current it is
  // left untouched and the result is 0.
  if (m_host.GetCurrentViewId() != kTabId) return 0;
  m_list->LockRows();
  for (int i = 0, n = m_list->GetItemCount(1, 0); i < n; ++i)
    if (const RowData* data = DataOf(i)) paths.push_back(data->item.name.GetString());
  m_list->UnlockRows();
  return 1;
}

int CDlgWebCollection::IsViewIdle() { return m_host.GetCurrentViewId() != kTabId ? 1 : 0; }

// ---- pictures ----

void CDlgWebCollection::OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) {
  // Thumbnails that arrive while the picture viewer is open are dropped here; ViewSelected asks
  // for the visible ones again after it closes.
  if (!m_viewActive || m_host.IsModalDialogActive()) return;
  const std::wstring lower = Lower(path);
  {
    std::lock_guard<std::mutex> hold(m_thumbLock);
    // The file is recorded before the path is queued, because the loader looks it up as soon as it
    // takes the path and skips decoding when it finds none.
    m_thumbFiles[lower] = thumbnail;
  }
  Enqueue(lower);
}

void CDlgWebCollection::Enqueue(const std::wstring& lowerPath) {
  {
    // Duplicates are accepted: the loader checks for a loaded picture before decoding, so a second
    // entry costs just another message.
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_queue.push_back(lowerPath);
  }
  m_work.notify_one();
}

void CDlgWebCollection::QueueVisibleImages() {
  if (m_binding.IsEngineReady()) return;
  // Two ranges are used: the wider one, with kLookahead, decides what is requested and queued, the
  // other what stays in memory.
  std::vector<CString> ahead, visible;
  m_list->GetVisibleItemKeys(&ahead, kLookahead, TRUE);
  m_list->GetVisibleItemKeys(&visible, -1, TRUE);
  std::vector<std::wstring> request;
  m_list->LockRows();
  for (const CString& key : ahead)
    if (const RowData* data = DataOf(m_list->FindItem(key))) request.push_back(data->item.name.GetString());
  m_list->UnlockRows();
  m_binding.RequestThumbnails(request);
  // Has to run before the loop below, so that a picture dropped here counts as not loaded and is
  // queued again if it lies in the wider range.
  DropImages(visible);
  for (const CString& key : ahead) {
    const std::wstring lower = Lower(key.GetString());
    bool loaded;
    {
      std::lock_guard<std::mutex> hold(m_imageLock);
      auto it = m_images.find(lower);
      loaded = it != m_images.end() && it->second != nullptr;
    }
    // Helps when the thumbnail file is known from earlier. If it is not, the loader finds no file
    // now, and OnThumbnailReady queues the path again once there is one.
    if (!loaded) Enqueue(lower);
  }
}

// Frees the pictures whose paths are not in keys; an empty list frees them all. Map entries stay
// with a null pointer, so a lookup has to test both for a missing entry and for null.
void CDlgWebCollection::DropImages(const std::vector<CString>& keys) {
  std::vector<std::wstring> kept;
  for (const CString& key : keys) kept.push_back(Lower(key.GetString()));
  std::lock_guard<std::mutex> hold(m_imageLock);
  for (auto& [path, image] : m_images) {
    if (image == nullptr || std::find(kept.begin(), kept.end(), path) != kept.end()) continue;
    // The list's cell holds the raw pointer, so it is cleared before the picture is deleted.
    if (m_list->GetSafeHwnd() != nullptr) m_list->SetCellImageByKey(path.c_str(), 0, nullptr, 0, true);
    delete image;
    image = nullptr;
  }
}

// Accepts a path in any case. The map keeps ownership, so callers must not delete the result.
Gdiplus::Image* CDlgWebCollection::LoadedImage(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_imageLock);
  auto it = m_images.find(Lower(path));
  return it == m_images.end() ? nullptr : it->second;
}

Gdiplus::Image* CDlgWebCollection::GetItemImage(const std::wstring& path, int size) {
  // A loaded picture wins whatever size was asked for. Without one, 16, 48 and 96 fall back to the
  // file type's icon, while 256 gives null, as does an unlisted size such as 32.
  if (size != 16 && size != 48 && size != 96 && size != 256) return nullptr;
  if (Gdiplus::Image* loaded = LoadedImage(path)) return loaded;
  if (size == kPictureThumbSize) return nullptr;
  FileInfoManager* files = GetFileInfoManager();
  if (files == nullptr) return nullptr;
  return files->GetIconImage(files->GetIconIndex(path, false), size);
}

void CDlgWebCollection::LoaderLoop() {
  for (;;) {
    std::wstring path;
    {
      std::unique_lock<std::mutex> hold(m_queueLock);
      m_work.wait(hold, [this] { return m_quit || !m_queue.empty(); });
      // Tested before the queue is touched, so on shutdown the paths still waiting are left alone
      // and the join does not have to wait for them.
      if (m_quit) return;
      path = m_queue.front();
      m_queue.pop_front();
    }
    std::wstring file;
    {
      std::lock_guard<std::mutex> hold(m_thumbLock);
      auto it = m_thumbFiles.find(path);
      if (it != m_thumbFiles.end()) file = it->second;
    }
    if (LoadedImage(path) == nullptr && !file.empty()) {
      // A copy in a bitmap of its own, so that the thumbnail file is not held open.
      std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromFile(file.c_str(), FALSE));
      // FromFile can return an object even for a file it could not read, so the status is checked
      // as well as the pointer.
      if (decoded && decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0) {
        auto* copy = new Gdiplus::Bitmap(static_cast<INT>(decoded->GetWidth()), static_cast<INT>(decoded->GetHeight()),
                                         Gdiplus::PixelFormat32bppPARGB);
        {
          // The inner scope ends the Graphics before the copy goes into the map, where another
          // thread can use it.
          Gdiplus::Graphics g(copy);
          g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, static_cast<INT>(decoded->GetWidth()),
                                                   static_cast<INT>(decoded->GetHeight())));
        }
        decoded.reset();
        std::lock_guard<std::mutex> hold(m_imageLock);
        // A new path gets a null slot, whose delete does nothing. From here on the map owns the
        // copy until DropImages frees it.
        Gdiplus::Image*& slot = m_images[path];
        delete slot;
        slot = copy;
      }
    }
    // The images lock is already released here and must be, since OnImageLoaded takes it on the
    // window's thread while this thread waits for the answer. The message is also sent when
    // nothing was decoded, so that a picture loaded earlier is put into its cell again.
    if (m_hWnd != nullptr) {
      DWORD_PTR result = 0;
      using Path = WebCollectionText<WM_WEBCOLLECTION_IMAGE>;
      const std::uintptr_t id = PostedRecords<Path>::Hand(std::make_unique<Path>(Path{path}));
      SendMessageTimeoutW(m_hWnd, WM_WEBCOLLECTION_IMAGE, static_cast<WPARAM>(id), 0, SMTO_NORMAL, kImageSendTimeoutMs,
                          &result);
      PostedRecords<Path>::Take(id);  // not taken when the send timed out
    }
  }
}

void CDlgWebCollection::StopLoader() {
  {
    // Set under the queue's lock so that the change cannot fall between the loader's test of the
    // condition and its wait, which would lose the wake-up. The joinable test lets this run a
    // second time.
    std::lock_guard<std::mutex> hold(m_queueLock);
    m_quit = true;
  }
  m_work.notify_all();
  if (m_loader.joinable()) m_loader.join();
}

void CDlgWebCollection::OnImageLoaded(const std::wstring& path) {
  bool shown = false;
  {
    // Held while the pointer is passed to the list and drawn, so that the picture cannot be
    // deleted meanwhile. The rows' lock is taken inside it; code that needs both has to keep this
    // order.
    std::lock_guard<std::mutex> hold(m_imageLock);
    auto it = m_images.find(path);
    if (it == m_images.end() || it->second == nullptr) return;
    m_list->LockRows();
    m_list->SetCellImageByKey(path.c_str(), 0, it->second, 0, true);
    m_list->UnlockRows();
    // Both sides are lower-cased paths. A match means the selected row's picture has come after
    // its status was shown, so the status is sent again with the icon, outside the locks.
    shown = path == m_statusPath;
    if (shown) m_status.icon = DrawStatusIcon(it->second);
  }
  if (shown && m_viewActive) m_host.SetStatusTexts(m_status);
}

Gdiplus::Image* CDlgWebCollection::DrawStatusIcon(Gdiplus::Image* picture) {
  if (picture == nullptr || picture->GetWidth() == 0 || picture->GetHeight() == 0) return nullptr;
  // One 16 by 16 bitmap is reused for every selection, so the returned pointer stays owned by this
  // view and its content changes with the next call.
  if (!m_statusIcon) m_statusIcon = std::make_unique<Gdiplus::Bitmap>(16, 16, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(m_statusIcon.get());
  // Without clearing, the previous icon would show through the transparent parts of the new one.
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.DrawImage(picture, Gdiplus::Rect(0, 0, 16, 16));
  return m_statusIcon.get();
}

// ---- selection and commands ----

CDlgWebCollection::RowData* CDlgWebCollection::DataOf(int row) const {
  // A negative row gives null, so the result of FindItem can be passed in directly. Hold the rows'
  // lock while using the pointer, because deleting the row frees it.
  if (row < 0) return nullptr;
  return reinterpret_cast<RowData*>(m_list->GetItemData(row));
}

std::vector<int> CDlgWebCollection::SelectedRows() const { return m_list->GetSelectedItems(0); }

void CDlgWebCollection::FreeRowData(const std::vector<DWORD_PTR>& data) {
  for (DWORD_PTR d : data) delete reinterpret_cast<RowData*>(d);
}

void CDlgWebCollection::OnSelectionChanged() {
  // The status is rebuilt from nothing. Text 6 depends on the selection: the total count for none,
  // the modification date for one row, and the number selected for more, for example 3 of 10 rows
  // shows 3.
  m_status = WebCollectionStatus{};
  m_statusPath.clear();
  int iconSize = 0;  // the selected row's thumbnail size, 0 without one row
  m_list->LockRows();
  const std::vector<int> selected = SelectedRows();
  const int count = m_list->GetItemCount(1, 0);
  SetEnabled(L"BtnView", selected.size() == 1);
  SetEnabled(L"BtnDownload", !selected.empty());
  SetEnabled(L"BtnDelete", !selected.empty());
  if (selected.empty()) {
    m_status.texts[6] = SkinText(L"Text_NetDisk_Stc_Object_Count", std::to_wstring(count)).GetString();
  } else if (selected.size() == 1) {
    const RowData* data = DataOf(selected.front());
    if (data != nullptr) {
      const std::wstring path = data->item.name.GetString();
      // Remembered so that OnImageLoaded can tell when this row's picture arrives and fill in the
      // icon.
      m_statusPath = Lower(path);
      // Copied out because the row's data may be gone once the rows are unlocked, and the icon is
      // drawn after that.
      iconSize = data->thumbSize;
      m_status.texts[1] = FileNameOf(path);
      m_status.texts[2] = path;
      if (FileInfoManager* files = GetFileInfoManager()) m_status.texts[3] = files->GetTypeName(path, false);
      if (!data->item.isFolder)
        m_status.texts[4] = SkinText(L"Text_NetDisk_Stc_File_Size", FormatSizeText(data->item.size)).GetString();
      // The 64-bit time is split into its halves: 0x0000000500000007 gives a low part of 7 and a
      // high part of 5. A result of zero or less is treated as no date and leaves text 6 empty.
      FILETIME ft{static_cast<DWORD>(data->item.mtime & 0xffffffff), static_cast<DWORD>(data->item.mtime >> 32)};
      const std::time_t seconds = win::FileTimeToUnixSeconds(ft);
      if (seconds > 0) {
        std::tm tm{};
        localtime_r(&seconds, &tm);
        wchar_t when[32] = {};
        std::wcsftime(when, std::size(when), L"%Y-%m-%d %H:%M", &tm);
        m_status.texts[6] = std::wstring(L"修改日期：") + when;
      }
      const CString group = m_list->GetItemSubText(selected.front());
      const wchar_t* icon = L"bar\\btn_open.png";
      const wchar_t* caption = L"打开";
      if (group == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kVideos))
        icon = L"bar\\btn_play.png", caption = L"播放";
      else if (group == CAllCollectionsListCtrl::GroupKeyOfCategory(CAllCollectionsListCtrl::kPictures))
        icon = L"share_link\\btn_ic_view.png", caption = L"查看";
      if (CUIButton* view = FindButton(L"BtnView")) {
        view->SetText(caption);
        TUIImageInfo image{};
        if (GetSkinManager()->GetImage(icon, image) && image.pImage != nullptr) {
          view->SetImageAttribute(L"icon", image);
          PlaceIconBeforeText(*view, image);
        }
      }
    }
  } else {
    m_status.texts[6] =
        SkinText(L"Text_NetDisk_Stc_Selected_Object_Count", std::to_wstring(selected.size())).GetString();
  }
  m_list->UnlockRows();
  if (iconSize != 0) {
    // The row's loaded picture, or for other files the file type's image (the images lock
    // is taken without the list's).
    std::lock_guard<std::mutex> hold(m_imageLock);
    auto it = m_images.find(m_statusPath);
    Gdiplus::Image* picture = it != m_images.end() ? it->second : nullptr;
    // A picture or video whose thumbnail is not loaded gets no icon yet; OnImageLoaded supplies it
    // later.
    if (picture == nullptr && iconSize != kPictureThumbSize)
      if (FileInfoManager* files = GetFileInfoManager())
        picture = files->GetIconImage(files->GetIconIndex(m_binding.ToLocalPath(m_status.texts[2]), false), iconSize);
    m_status.icon = DrawStatusIcon(picture);
  }
  if (m_viewActive) m_host.SetStatusTexts(m_status);
}

std::unique_ptr<CDlgPictureView> CDlgWebCollection::MakePictureViewer() {
  auto viewer = std::make_unique<CDlgPictureView>(m_hWnd, &m_binding);
  ShareLinkHooks hooks;
  // The hooks capture this view, so the viewer must not outlive it. ViewSelected destroys the
  // viewer before it returns.
  hooks.recordStat = [this](int event) { m_host.RecordStatEvent(event); };
  hooks.writeLog = [this](const std::wstring& line) { m_host.WriteLog(L"app", line); };
  hooks.openServicePage = [this](const std::wstring& key) { m_host.OpenServicePage(key); };
  viewer->SetShareLinkHooks(hooks);
  return viewer;
}

void CDlgWebCollection::ViewSelected() {
  m_list->LockRows();
  const std::vector<int> selected = SelectedRows();
  // Anything but exactly one selected row leaves the path empty, and the method then ends without
  // opening anything.
  const RowData* chosen = selected.size() == 1 ? DataOf(selected.front()) : nullptr;
  const std::wstring path = chosen != nullptr ? chosen->item.name.GetString() : L"";
  std::vector<std::wstring> pictures;
  // The viewer gets all pictures of the list in row order, so the user can step through them. For
  // another kind of file the vector stays empty and the host opens the file instead.
  if (!path.empty() && m_binding.IsImageType(path))
    for (int i = 0, n = m_list->GetItemCount(1, 0); i < n; ++i)
      if (const RowData* data = DataOf(i); data != nullptr && !data->item.isFolder &&
                                           m_binding.IsImageType(data->item.name.GetString()))
        pictures.push_back(data->item.name.GetString());
  m_list->UnlockRows();
  if (path.empty()) return;
  if (pictures.empty()) {
    m_host.OpenFile(path);
    return;
  }
  std::unique_ptr<CDlgPictureView> viewer = MakePictureViewer();
  viewer->SetPictureList(pictures);
  viewer->SetCurrentPicture(path);
  // While this is set OnThumbnailReady ignores what arrives, so it is cleared as soon as the
  // viewer returns.
  m_host.SetModalDialogActive(true);
  m_host.RunPictureViewer(*viewer, m_hWnd);
  m_host.SetModalDialogActive(false);
  // Read before the viewer is destroyed. This is the picture the user ended on: opening the third
  // and stepping to the fifth selects the fifth row below.
  const std::wstring last = viewer->GetCurrentPicture();
  viewer.reset();
  if (last.empty()) return;
  m_list->LockRows();
  const int row = m_list->FindItem(last.c_str());
  const bool visible = row >= 0 && m_list->IsItemVisible(row, FALSE);
  m_list->UnlockRows();
  // The row can have been removed while the viewer was open.
  if (row < 0) return;
  if (visible) {
    std::vector<CString> keys;
    m_list->GetVisibleItemKeys(&keys, kViewerLookahead, TRUE);
    std::vector<std::wstring> request;
    m_list->LockRows();
    for (const CString& key : keys)
      if (const RowData* data = DataOf(m_list->FindItem(key))) request.push_back(data->item.name.GetString());
    m_list->UnlockRows();
    m_binding.RequestThumbnails(request);
  }
  m_list->SelectItem(row, TRUE, FALSE);
}

void CDlgWebCollection::DownloadSelected() {
  m_host.RecordStatEvent(kDownloadStatEvent);
  const std::wstring folder = m_host.ChooseDownloadFolder(m_hWnd);
  if (folder.empty()) return;
  // A target inside the disk's own root is refused with a tip instead of starting a copy.
  if (IsSubPath(m_binding.GetDiskRoot().c_str(), folder.c_str())) {
    ShowTransientTip(kCacheFolderTip, 3000);
    return;
  }
  // The items are copied under the lock, so the host can take its time without holding the list.
  std::vector<FileCopyItem> items;
  m_list->LockRows();
  for (int row : SelectedRows())
    if (const RowData* data = DataOf(row)) items.emplace_back(data->item);
  m_list->UnlockRows();
  if (!items.empty()) m_host.CopyItemsToLocal(items, m_binding.GetLoginDiskRoot(), folder);
}

void CDlgWebCollection::DeleteSelected() {
  std::vector<std::wstring> paths;
  m_list->LockRows();
  for (int row : SelectedRows())
    if (const RowData* data = DataOf(row)) paths.push_back(data->item.name.GetString());
  m_list->UnlockRows();
  // The rows are not removed here. They go when the binding reports the removal to
  // OnDirEntryRemoved or when the list is reset.
  if (!paths.empty()) m_host.DeleteLocalItems(paths);
}

void CDlgWebCollection::ShowContextMenu(HWND listWindow, POINT point) {
  if (listWindow == nullptr || listWindow != m_list->GetSafeHwnd()) return;
  m_list->LockRows();
  const bool any = !SelectedRows().empty();
  m_list->UnlockRows();
  auto* menu = dynamic_cast<CUIMenuButton*>(FindControl(L"Menu"));
  if (menu == nullptr) return;
  RECT list{};
  GetWindowRect(listWindow, &list);
  // The point is relative to the list, the menu to the dialog's client area. With the list at
  // (300, 200) on screen and the client area at (100, 80), top becomes (200, 120), and a click at
  // (50, 40) places the menu at (248, 162).
  POINT top{list.left, list.top};
  ScreenToClient(m_hWnd, &top);
  const POINT at{point.x + top.x - 2, point.y + top.y + 2};
  // One menu control serves every click, so it is closed and emptied first; otherwise old entries
  // would pile up.
  menu->CloseMenu();
  menu->RemoveAll();
  menu->SetPos(RECT{at.x, at.y, at.x, at.y});
  menu->SetMenuOwner(menu);
  m_lastMenu.clear();
  // An empty selection offers just the refresh, any other the download and delete commands. The
  // chosen id comes back through Notify as a menu command.
  if (!any) m_lastMenu = {{kCmdRefresh, L"刷新(&E)"}};
  else m_lastMenu = {{kCmdDownload, L"下载(&L)"}, {kCmdDelete, L"删除(&D)"}};
  for (const auto& [id, text] : m_lastMenu) menu->AddMenuItem(id, text.c_str());
  menu->Activate();
}

// ---- categories, refresh, tips ----

void CDlgWebCollection::Refresh() {
  m_list->LockRows();
  // Stays up until OnItemUpdateEnd replaces or hides it.
  m_list->ShowEmptyText(1, kLoadingText, TRUE);
  m_list->UnlockRows();
  m_binding.ViewPath(1);
  m_binding.RequestRefresh();
}

void CDlgWebCollection::ShowAllCategories() {
  m_list->LockRows();
  m_list->SetCategory(CAllCollectionsListCtrl::kAll, CAllCollectionsListCtrl::kByCategory);
  m_list->UnlockRows();
  ShowReturnButtons(false);
}

void CDlgWebCollection::ShowCategory(const CString& groupKey) {
  const int code = CAllCollectionsListCtrl::CategoryCodeOfGroup(groupKey);
  // A key that belongs to none of the three categories leaves the view and its return buttons as
  // they are.
  if (code != CAllCollectionsListCtrl::kPictures && code != CAllCollectionsListCtrl::kVideos &&
      code != CAllCollectionsListCtrl::kOther)
    return;
  m_list->LockRows();
  // A single category is grouped by day, while the overview of all of them is grouped by category.
  m_list->SetCategory(code, CAllCollectionsListCtrl::kByDay);
  m_list->UnlockRows();
  ShowReturnButtons(true);
}

void CDlgWebCollection::ShowReturnButtons(bool show) {
  SetVisible(L"BtnReturn", show);
  SetVisible(L"BtnArrow", show);
  // The bar is given the rectangle it already has, after the visibility has changed, so that its
  // layout runs again with the buttons now shown.
  if (CUIControl* bar = FindControl(L"ToolBarEx")) bar->SetPos(bar->GetPos());
}

void CDlgWebCollection::ShowTransientTip(const std::wstring& text, int ms) {
  if (text.empty() || ms <= 0 || m_hWnd == nullptr) return;
  using Tip = WebCollectionText<WM_WEBCOLLECTION_TIP>;
  // The message can carry just a number, so the text waits in PostedRecords until the handler
  // takes it. If posting fails no handler will run, and the record is taken back here.
  const std::uintptr_t id = PostedRecords<Tip>::Hand(std::make_unique<Tip>(Tip{text}));
  if (!PostMessageW(m_hWnd, WM_WEBCOLLECTION_TIP, static_cast<WPARAM>(id), ms)) PostedRecords<Tip>::Take(id);
}
