// The my-shares view: the list, the engine's results, the commands and the menus.
#include "sharing/my_shares_view.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "foundation/posted_records.h"
#include <set>

#include "dialogs/dlg_com_tip.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "shell/file_info_manager.h"
#include "sharing/share_link_dialog.h"
#include "sharing/share_records.h"
#include "ui/button.h"
#include "ui/path_ctrl.h"
#include "ui/skin_manager.h"
#include "win/menu.h"

using namespace skydesk;

namespace {

// The toolbar row ends at 6 + 28 = 34, so a list top of 42 leaves 8 pixels below it. InitList and
// FitList both place the list by kListTop and have to stay in step.
constexpr int kToolbarTop = 6, kToolbarHeight = 28, kListTop = 42;
// ShowToast divides this by 1000 in whole numbers, so part of a second would be lost: 3000 gives
// 3, and 3500 would too.
constexpr int kToastMs = 3000;
constexpr int kDetailMode = 1;  // the list's rows with columns
constexpr const wchar_t* kRootText = L"我的分享";

// The position in this table is the column number that AddRow, the tooltip fields and the stored
// widths use, so a change of order has to be made in those places as well. The widths here hold
// until InitList puts the loaded ones over them.
const struct {
  const wchar_t* title;
  int width;
} kColumns[5] = {{L"文件名", 100}, {L"提取码", 100}, {L"下载次数", 100}, {L"大小", 100}, {L"分享日期", 140}};

// Takes either kind of separator, so cloud and local paths both work: "/docs/a.txt" gives "a.txt".
// A path with no separator comes back whole.
std::wstring NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Gives the time in the local time zone. Zero or a negative value counts as no date and leaves the
// cell empty instead of showing 1970.
std::wstring DateText(int64_t seconds) {
  if (seconds <= 0) return L"";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  wchar_t text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. A date with a four-digit
  // year takes 19 characters, well within the 32.
  std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Seconds since 1970 as FILETIME.
int64_t ToFileTime(int64_t seconds) { return seconds <= 0 ? 0 : seconds * 10000000LL + 116444736000000000LL; }

}  // namespace

// The engine is held by reference and is still called in the destructor, so it has to outlive the
// view. The config may be null: the sort order then keeps its default and nothing is stored.
CDlgMyShare::CDlgMyShare(ISharingEngine& engine, CUIConfig* config, HWND parent)
    : CComSkinDialog(kTemplateId, parent), engine_(engine), config_(config) {
  if (config_ != nullptr) sort_ = LoadShareSort(*config_);
}

// Covers a view that goes without WM_DESTROY having run. That handler clears both flags after
// unhooking, so the engine is not told twice.
CDlgMyShare::~CDlgMyShare() {
  if (sinkSet_) engine_.SetShareListSink(nullptr);
  if (observing_) engine_.RemoveViewObserver(this);
}

// ---- results from the binding's thread: decoded, copied and posted ----

namespace {
// The copy is handed to PostedRecords<Record> and lParam carries its number, which the
// window takes back (a number it was not handed gives nothing).
template <class Record>
void PostCopy(HWND hwnd, UINT message, Record record) {
  // With no window to receive it, the record is simply freed on return and is not handed to the
  // store.
  if (hwnd == nullptr || !::IsWindow(hwnd)) return;
  const std::uintptr_t id = PostedRecords<Record>::Hand(std::make_unique<Record>(std::move(record)));
  // A failed post means that no handler will take the number back, so the record is taken out
  // here; otherwise it would stay in the store.
  if (!::PostMessageW(hwnd, message, 0, static_cast<LPARAM>(id))) PostedRecords<Record>::Take(id);
}
// Record has to be the same type that PostCopy was given for the message, because the number
// belongs to that type's own store. The result may be null, which the handlers test for.
template <class Record>
std::unique_ptr<Record> TakeCopy(LPARAM id) {
  return PostedRecords<Record>::Take(static_cast<std::uintptr_t>(id));
}
}  // namespace

// Posted with lParam 0, so the WM_MYSHARE_CHANGED handler finds no password state, treats the
// change as unknown and schedules a refresh.
void CDlgMyShare::OnShareCreated(const void* record, uint32_t length) {
  if (DecodeShareCreated(record, length).state == kShareSucceeded) ::PostMessageW(m_hWnd, WM_MYSHARE_CHANGED, 0, 0);
}

// Posted whatever the outcome, unlike the created and password results: OnCancelResult has to
// report a failure to the user too.
void CDlgMyShare::OnShareCancelled(const void* record, uint32_t length) {
  PostCopy(m_hWnd, WM_MYSHARE_CANCELLED, DecodeShareCancelled(record, length));
}

void CDlgMyShare::OnSharePasswordSet(const void* record, uint32_t length) {
  const SharePasswordState state = DecodeSharePassword(record, length);
  // The kept records are the window's: the match is made there.
  if (state.state == kShareSucceeded) PostCopy(m_hWnd, WM_MYSHARE_CHANGED, state);
}

// Decoding comes before the post, so what crosses to the window's thread is a list of its own and
// not the binding's raw data.
void CDlgMyShare::OnShareList(const void* data, uint32_t count) {
  PostCopy(m_hWnd, WM_MYSHARE_LIST, DecodeShareList(data, count));
}

// shown_ is read here on the binding's thread, hence the atomic load. A thumbnail that comes while
// the view is hidden is dropped before its share is marked as done, so that share can be asked for
// again.
void CDlgMyShare::OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) {
  if (shown_.load()) PostCopy(m_hWnd, WM_MYSHARE_THUMB, MyShareThumbnail{path, thumbnail});
}

// ---- building ----

BOOL CDlgMyShare::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The controls have to exist before InitFrameSkin, which looks them up by id to dress them.
  CreateFrameControls();
  InitFrameSkin();
  return TRUE;
}

void CDlgMyShare::CreateFrameControls() {
  ResizeAndFillLayout(896, 474);
  AddButton(kBtnBack, 8, kToolbarTop, 38, kToolbarTop + kToolbarHeight, L"<");
  AddButton(kBtnNext, 40, kToolbarTop, 70, kToolbarTop + kToolbarHeight, L">");
  // The path bar shows the view's one place.
  if (auto* path = dynamic_cast<CUIFilePathCtrl*>(AddFilePathCtrl(kPathBar, 78, kToolbarTop, 290, kToolbarTop + kToolbarHeight))) {
    path->SetRootName(kRootText, kRootText);
    path->Navigate(kRootText, false, true);
  }
  // From the left: the main window gives the view less than its first width.
  int left = 300;
  // Buttons are 72 wide with a step of 76, which leaves gaps of 4: the first spans 300 to 372, the
  // second starts at 376 and the fifth ends at 676.
  const struct {
    int id;
    const wchar_t* text;
  } buttons[] = {{kBtnRefresh, L"刷新"},
                 {kBtnShareView, L"查看链接"},
                 {kBtnShareCancel, L"取消分享"},
                 {kBtnShareCopy, L"复制链接"},
                 {kBtnSortType, L"排序"}};
  for (const auto& b : buttons) {
    AddButton(b.id, left, kToolbarTop, left + 72, kToolbarTop + kToolbarHeight, b.text);
    left += 76;
  }
  // The view has one place, so there is nowhere to go back or forward to; Notify has no case for
  // these two buttons.
  SetControlEnabled(kBtnBack, false);
  SetControlEnabled(kBtnNext, false);
}

void CDlgMyShare::InitFrameSkin() {
  ClearBkImages();
  TUIImageInfo image;
  for (int id : {kBtnBack, kBtnNext, kBtnRefresh, kBtnShareView, kBtnShareCancel, kBtnShareCopy, kBtnSortType}) {
    if (auto* b = dynamic_cast<CUIButton*>(GetControl(id)); b != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
      b->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                        L"setting_btn_cancel_d");
  }
  if (auto* path = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar))) {
    if (LoadImage(L"bar\\path_ctrl_frame.png", image, 4)) path->SetFrameImage(image);
    if (LoadImage(L"bar\\path_ctrl_pane.png", image, 4)) path->SetPanelImage(image);
    if (LoadImage(L"bar\\path_ctrl_arrow.png", image, 4)) path->SetArrowImage(image);
    if (LoadImage(L"bar\\path_ctrl_arrow_down.png", image, 4)) path->SetDownArrowImage(image);
  }
  ReloadSkin();  // a skin chosen again re-dresses the list too
}

void CDlgMyShare::ReloadSkin() {
  // The first call, from OnInitDialog, ends here because the list is not created until the first
  // show. InitList calls this again once there is a list to dress.
  if (list_.GetSafeHwnd() == nullptr || Skin() == nullptr) return;
  list_.SetTextColor(RGB(119, 119, 119));
  list_.SetColumnTextColor(0, RGB(0, 0, 0));
  // The list's pictures (row states, header, count badge, large-icon frame, row buttons) and
  // its selection band's colours, then the pictures of its icon size.
  LoadListSkinImages(list_, *Skin());
  int width = 16, height = 16;
  list_.GetIconSize(&width, &height);
  LoadListSizeImages(list_, *Skin(), width);
  TUIImageInfo image;
  // The picture is replaced only when the new one loads, so a skin without it leaves the former
  // icon in use for mixed shares.
  if (LoadImage(L"share_link\\mix16.png", image)) mixedIcon_ = image;
  ::InvalidateRect(list_.GetSafeHwnd(), nullptr, FALSE);
}

// Runs on the first show and not with the dialog's other controls. Until then, and if Create
// fails, the list has no window, which is why so many methods test GetSafeHwnd first.
void CDlgMyShare::InitList() {
  RECT rc{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &rc);
  if (!list_.Create(WS_CHILD | WS_VISIBLE, RECT{0, kListTop, rc.right, rc.bottom}, m_hWnd, kListId)) return;
  // Drawing stays off while the columns and the look are set up, and the last line turns it on
  // again.
  list_.SetDrawEnabled(false, false, false, false);
  for (const auto& c : kColumns) list_.InsertColumn(list_.GetColumnCount(), c.title, c.width, DT_END_ELLIPSIS);
  list_.SetColumnSortKeyText(0, true);
  list_.SetColumnSortKeyText(1, true);
  list_.AddTooltipField(L"提取码：", 1);
  list_.AddTooltipField(L"下载次数：", 2);
  list_.AddTooltipField(L"大小：", 3);
  list_.AddTooltipField(L"分享日期：", 4);
  list_.SetMargins(15, 0, 6, 0);
  list_.SetFileViewMode(1);
  list_.SetIconSize(16, 16);
  list_.SetDisplayMode(kDetailMode);
  list_.SetTextColor(RGB(119, 119, 119));
  list_.SetColumnTextColor(0, RGB(0, 0, 0));
  // Has to follow SetIconSize, because ReloadSkin reads the list's icon size to choose the
  // pictures.
  ReloadSkin();
  // Without a config the widths are the defaults of ShareColumns, not those in kColumns; the loop
  // below overwrites the latter either way.
  const ShareColumns widths = config_ != nullptr ? LoadShareColumns(*config_) : ShareColumns{};
  for (int i = 0; i < 5; ++i) list_.SetColumnWidth(i, widths.widths[i]);
  list_.SetDrawEnabled(true, true, false, true);
}

void CDlgMyShare::FitList() {
  if (list_.GetSafeHwnd() == nullptr) return;
  RECT rc{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &rc);
  ::SetWindowPos(list_.GetSafeHwnd(), nullptr, 0, kListTop, rc.right, std::max<LONG>(0, rc.bottom - kListTop),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- showing ----

void CDlgMyShare::OnViewShow() {
  // The order matters: the list is there before results can arrive, the sink is set before the
  // request whose answer it receives, and shown_ is set before anything that depends on the view
  // being visible.
  if (firstShow_) {
    firstShow_ = false;
    InitList();
    engine_.SetShareListSink(this);
    sinkSet_ = true;
    engine_.AddViewObserver(this);
    observing_ = true;
    shown_ = true;
    RequestShareList(true);
    return;
  }
  shown_ = true;
  // A change came while the view was hidden, so the list is fetched now. Otherwise the kept
  // records are enough and the rows are just built again from them.
  if (refreshPending_) {
    refreshPending_ = false;
    RequestShareList(true);
  } else {
    ::PostMessageW(m_hWnd, WM_REBUILD_LIST, 0, 0);
  }
}

void CDlgMyShare::OnViewHide() {
  // Has to come before shown_ is cleared: SendStatus passes nothing to the main window once the
  // view counts as hidden, and the old status would stay there.
  SendStatus(ShareStatusTexts{}, nullptr, L"");
  shown_ = false;
}

// requests_ decides from the time and the forced flag whether to ask the engine, to rebuild from
// the kept records or to do nothing. An unforced call, as from the refresh button, may therefore
// send no request.
void CDlgMyShare::RequestShareList(bool forced) {
  switch (requests_.OnRefresh(Now(), forced)) {
    case ShareListRequests::Action::kRequest:
      SetPlaceholder(1, kLoadingListText, true);
      // A return of 0 means that no answer is on its way, so requests_ is told that the wait is
      // over and the loading text is replaced at once.
      if (engine_.GetShareList() == 0) {
        // Nothing was asked: no list will come.
        requests_.OnListArrived();
        UpdateEmptyState();
        return;
      }
      // Has CheckLoading look every second whether the wait has run out, so that the loading text
      // does not stay for good when no list comes.
      SetDialogTimer(kTimerLoading, 1000);
      return;
    case ShareListRequests::Action::kRebuild:
      ::PostMessageW(m_hWnd, WM_REBUILD_LIST, 0, 0);
      return;
    case ShareListRequests::Action::kNothing:
      return;
  }
}

// While requests_ still counts as loading the timer just goes on. After that the timer stops, and
// an empty list changes from the loading text to the one for no shares.
void CDlgMyShare::CheckLoading() {
  if (requests_.Loading(Now())) return;
  if (HasDialogTimer(kTimerLoading)) KillDialogTimer(kTimerLoading);
  UpdateEmptyState();
}

// A visible view asks 30 ms later through OnTimer. A hidden one only notes the need, and
// OnViewShow makes the request when the view is next shown.
void CDlgMyShare::ScheduleRefresh() {
  if (shown_) SetDialogTimer(kTimerRefresh, 30);
  else refreshPending_ = true;
}

void CDlgMyShare::OnTimer(UINT_PTR id) {
  if (id == kTimerRefresh) {
    KillDialogTimer(kTimerRefresh);
    RequestShareList(true);
  } else if (id == kTimerLoading) {
    CheckLoading();
  } else if (id == kTimerThumbs) {
    // Killed before the work, because RequestVisibleThumbnails may set this same timer for a
    // retry; killing it afterwards would cancel that retry.
    KillDialogTimer(kTimerThumbs);
    RequestVisibleThumbnails();
  } else if (id == kTimerFit) {
    KillDialogTimer(kTimerFit);
    FitList();
  }
}

// ---- the list ----

void CDlgMyShare::OnListArrived(std::vector<ShareListEntry>& entries) {
  // The former records go in as well, so that what is kept per share can carry over. The vector is
  // replaced whole, which ends any pointer got from ShareOfRow or ShareOfLocalPath.
  records_ = BuildShareItems(entries, records_);
  // Comes before the rebuild: UpdateEmptyState asks requests_ whether loading goes on, and an
  // empty answer should read as no shares rather than as still loading.
  requests_.OnListArrived();
  if (HasDialogTimer(kTimerLoading)) KillDialogTimer(kTimerLoading);
  OnRebuildList();
}

// The rows' FileListItem objects belong to the view. Their pointers are gathered first and freed
// after the rows are gone, so the list at no time holds a pointer to a freed object.
void CDlgMyShare::ClearRows() {
  if (list_.GetSafeHwnd() == nullptr) return;
  list_.Lock();
  std::vector<FileListItem*> data;
  for (int row = 0; row < list_.GetItemCount(0); ++row) data.push_back(static_cast<FileListItem*>(list_.GetItemData(row)));
  list_.DeleteAllItems();
  list_.Unlock();
  for (FileListItem* item : data) delete item;
}

// The cases are tested in order: no path gives no picture, a mixed share has its own icon, a
// folder share takes the folder picture, and a single file goes by its local path. The picture is
// not the caller's to free.
Gdiplus::Image* CDlgMyShare::ShareIcon(const ShareLinkItem& share) {
  if (share.path.empty()) return nullptr;
  if (share.IsMixed()) return mixedIcon_.pImage;
  FileInfoManager* icons = GetFileInfoManager();
  if (icons == nullptr) return nullptr;
  if (share.IsFolderShare()) return FolderIcon();
  return icons->GetIconImageForPath(engine_.ToLocalPath(share.path), 16, false, false);
}

Gdiplus::Image* CDlgMyShare::FolderIcon() {
  FileInfoManager* icons = GetFileInfoManager();
  if (icons == nullptr) return nullptr;
  // The views' own folder picture where the skin has one, else the system's folder.
  Gdiplus::Image* own = icons->GetIconImage(icons->GetFolderIconIndexForView(), 16);
  return own != nullptr ? own : icons->GetIconImage(icons->GetFolderIconIndex(), 16);
}

void CDlgMyShare::AddRow(const ShareLinkItem& share, bool select) {
  const int row =
      list_.AddItem(list_.GetItemCount(0), NameOf(share.path).c_str(), share.shareId.c_str(), select, ShareIcon(share));
  // The row data is allocated after this test, so a refused row leaves nothing to free.
  if (row < 0) return;
  auto* data = new FileListItem();
  data->isFolder = share.IsFolderShare() ? 1 : 0;
  data->size = static_cast<uint64_t>(share.size);
  data->mtime = ToFileTime(share.shareTime);
  data->name = share.path.c_str();
  data->extra = share.downloads;
  // A marker, not a count: a mixed share gets 2 however many items it holds, and anything else
  // gets 1.
  data->fileCount = share.IsMixed() ? 2 : 1;
  data->extraText1 = share.thumbnail.c_str();
  list_.SetItemData(row, data);
  // The row's name holds the share id, not the visible file name. ShareOfRow and the restoring of
  // the selection find the share by it.
  list_.SetItemName(row, share.shareId.c_str());
  list_.SetItemText(row, 1, CodeCellText(share).c_str(), nullptr, false);
  list_.SetItemText(row, 2, DownloadsCellText(share).c_str(), nullptr, false);
  // A folder share shows a dash in place of a size. The formatted text is a temporary that lives
  // to the end of this statement, long enough for the call.
  list_.SetItemText(row, 3, share.IsFolderShare() ? L"-" : FormatFileSize(share.size).GetString(), nullptr, false);
  list_.SetItemText(row, 4, DateText(share.shareTime).c_str(), nullptr, false);
}

void CDlgMyShare::OnRebuildList() {
  if (list_.GetSafeHwnd() == nullptr) return;
  std::set<std::wstring> selected;
  // The selection is remembered by share id because row numbers change with sorting and with a new
  // list. A share that is gone just drops out of the selection.
  for (int row : list_.GetSelectedItems(false)) selected.insert(std::wstring(list_.GetItemName(row).GetString()));
  list_.SetDrawEnabled(false, false, false, false);
  ClearRows();
  // Sorts the kept records themselves, so rows and records are in the same order after a full
  // rebuild.
  SortShares(records_, sort_);
  for (const ShareLinkItem& share : records_) AddRow(share, selected.count(share.shareId) != 0);
  // Also turns drawing on again, which was switched off before the rows were cleared.
  UpdateEmptyState();
  // Called directly so that the buttons and the status bar match the new rows, even where the
  // selected shares are the same as before.
  OnSelectionChanged();
}

// An empty list shows either the loading text or the one for no shares, as requests_ tells; a list
// with rows shows neither. Drawing is turned on at the end in both cases.
void CDlgMyShare::UpdateEmptyState() {
  if (list_.GetSafeHwnd() == nullptr) return;
  if (list_.GetItemCount(0) == 0) {
    if (requests_.Loading(Now())) SetPlaceholder(1, kLoadingListText, false);
    else SetPlaceholder(1, kNoSharesText, false);
  } else {
    SetPlaceholder(0, L"", false);
  }
  list_.SetDrawEnabled(true, true, false, true);
}

void CDlgMyShare::SetPlaceholder(int state, const wchar_t* text, bool wake) {
  placeholder_ = state != 0 ? text : L"";
  list_.SetPlaceholderState(state, text, wake);
}

// The pointer leads into records_ and holds only until that vector is sorted, erased from or
// replaced. A row whose id has no record gives null.
const ShareLinkItem* CDlgMyShare::ShareOfRow(int row) {
  const std::wstring id = list_.GetItemName(row).GetString();
  for (const ShareLinkItem& share : records_)
    if (share.shareId == id) return &share;
  return nullptr;
}

// Returns copies, not pointers: the commands open questions and dialogs, and a new list may
// replace records_ while those are up.
std::vector<ShareLinkItem> CDlgMyShare::SelectedShares() {
  std::vector<ShareLinkItem> out;
  if (list_.GetSafeHwnd() == nullptr) return out;
  for (int row : list_.GetSelectedItems(false))
    if (const ShareLinkItem* share = ShareOfRow(row)) out.push_back(*share);
  return out;
}

void CDlgMyShare::OnSelectionChanged() {
  const std::vector<ShareLinkItem> selected = SelectedShares();
  const size_t n = selected.size();
  // Viewing a link needs exactly one share, while cancelling and copying work on one or more.
  SetControlEnabled(kBtnShareView, n == 1);
  SetControlEnabled(kBtnShareCancel, n > 0);
  SetControlEnabled(kBtnShareCopy, n > 0);
  ShareStatusFormats formats;
  formats.objectCount = SkinTextOr(L"Text_NetDisk_Stc_Object_Count", formats.objectCount.c_str());
  formats.selectedCount = SkinTextOr(L"Text_NetDisk_Stc_Selected_Object_Count", formats.selectedCount.c_str());
  formats.fileSize = SkinTextOr(L"Text_NetDisk_Stc_File_Size", formats.fileSize.c_str());
  const int rows = list_.GetSafeHwnd() != nullptr ? list_.GetItemCount(0) : 0;
  // Cleared first, so that a picture arriving late for the former selection is not taken for the
  // present one in OnImageLoaded.
  statusPath_.clear();
  // The folder picture stands for no selection and for several shares; a single share replaces it
  // below.
  Gdiplus::Image* icon = FolderIcon();
  std::wstring typeName;
  if (n == 1) {
    // The one share: its own picture and its type's name.
    const ShareLinkItem& share = selected.front();
    statusPath_ = engine_.ToLocalPath(share.path);
    icon = ShareIcon(share);
    if (FileInfoManager* icons = GetFileInfoManager(); icons != nullptr && !share.path.empty())
      typeName = icons->GetTypeName(statusPath_, share.IsFolderShare());
  }
  SendStatus(MakeShareStatusTexts(selected, rows, formats), icon, typeName);
}

void CDlgMyShare::SendStatus(const ShareStatusTexts& texts, Gdiplus::Image* icon, const std::wstring& typeName) {
  // The texts and the type name are kept even while the view is hidden, because OnImageLoaded
  // sends them again when the picture alone has changed.
  statusTexts_ = texts;
  statusType_ = typeName;
  // The main window shows the record of the view on screen only.
  if (!shown_.load() || !links_.setStatus) return;
  // The picture is the view's own copy: the icon manager may drop its images meanwhile. The
  // copy the main window shows now goes only after it has the new one.
  std::unique_ptr<Gdiplus::Image> copy(icon != nullptr ? icon->Clone() : nullptr);
  // The record carries a bare pointer. The copy remains the view's and is held by statusIcon_
  // until the next status is sent.
  links_.setStatus(MyShareStatus{copy.get(), texts.name, typeName, texts.detail});
  statusIcon_ = std::move(copy);
}

// ---- thumbnails ----

ShareLinkItem* CDlgMyShare::ShareOfLocalPath(const std::wstring& localPath) {
  // Thumbnails are reported by local path while the records hold cloud paths, so the path is
  // converted before the comparison, which has to match exactly.
  const std::wstring cloud = engine_.ToCloudPath(localPath);
  for (ShareLinkItem& share : records_)
    if (share.path == cloud) return &share;
  return nullptr;
}

void CDlgMyShare::RequestVisibleThumbnails() {
  if (list_.GetSafeHwnd() == nullptr) return;
  // The engine's thumbnail queue serves the folder being listed first; ask again after it.
  if (engine_.IsNavigationPending()) {
    SetDialogTimer(kTimerThumbs, kThumbRetryMs);
    return;
  }
  std::vector<CString> keys;
  list_.GetVisibleItemKeys(keys, 10);
  std::vector<std::wstring> paths;
  for (const CString& key : keys) {
    const std::wstring id = key.GetString();
    for (const ShareLinkItem& share : records_)
      if (share.shareId == id) {
        // Shares already answered for are left out, so scrolling back to them does not ask again.
        if (share.thumbnailDone == 0) paths.push_back(engine_.ToLocalPath(share.path));
        break;
      }
  }
  // The test is needed: an empty list would tell the engine to cancel the pull under way.
  if (!paths.empty()) engine_.RequestThumbnails(paths, kThumbSize);
}

// The share is marked as done before the file name is tested, so an answer without a thumbnail
// also counts and is not asked for again. After that the new source is set and the old image
// dropped before the picture is requested.
void CDlgMyShare::OnThumbnailArrived(const MyShareThumbnail& thumb) {
  ShareLinkItem* found = ShareOfLocalPath(thumb.path);
  if (found == nullptr) return;
  // Asked once per share: the flag goes over to the next list by share id.
  found->thumbnailDone = 1;
  FileInfoManager* icons = GetFileInfoManager();
  if (icons == nullptr || thumb.file.empty()) return;
  icons->SetThumbnailSource(thumb.path, thumb.file);
  icons->RemoveImage(thumb.path);
  // Made on the icon manager's worker; the picture comes back as WM_THUMBNAIL_READY (what
  // answers now is the type's icon, which the row has already).
  icons->GetFileImage(thumb.path, 48, icons->GetIconIndex(thumb.path, false), m_hWnd, true, true);
}

void CDlgMyShare::OnImageLoaded(const ThumbnailReadyRecord& record) {
  // Rows take pictures of size 16 and 48; other sizes and empty results are ignored.
  if (record.image == nullptr || (record.size != 16 && record.size != 48) || list_.GetSafeHwnd() == nullptr) return;
  if (const ShareLinkItem* share = ShareOfLocalPath(record.path))
    list_.SetSubItemImageByKey(share->shareId.c_str(), 0, record.image, false);
  // The one selected share's small picture came: the status bar shows it too.
  if (record.size == 16 && !statusPath_.empty() && statusPath_ == record.path)
    SendStatus(statusTexts_, record.image, statusType_);
}

// ---- commands ----

void CDlgMyShare::CopySelectedLinks() {
  const std::vector<ShareLinkItem> shares = SelectedShares();
  if (shares.empty()) return;
  const bool copied = CopyText(CopyLinksText(shares));
  if (shown_) ShowToast(copied ? kCopyLinksOkText : kCopyLinksFailedText);
}

// Each share is cancelled by its own request, and the rows stay until OnCancelResult gets the
// answers. pending_ links an answer to its share: it is keyed by path, or by short code where the
// path was refused.
void CDlgMyShare::CancelSelectedShares() {
  const std::vector<ShareLinkItem> shares = SelectedShares();
  if (shares.empty()) return;
  // A single mixed share is worded as several, since it holds more than one item.
  const bool several = shares.size() > 1 || shares.front().IsMixed();
  if (Ask(CancelSharesQuestion(several), MB_OKCANCEL) != IDOK) return;
  bool refused = false;  // a cancel the engine took neither way: no answer will come for it
  for (const ShareLinkItem& share : shares) {
    PendingCancel entry{share.IsMixed(), share.shareId,
                        share.IsMixed() ? GetShortCode(share.link) : engine_.ToLocalPath(share.path)};
    // A mixed share gets no entry in pending_, so its success ends in ScheduleRefresh. The engine
    // call stands left of the || because on the right it would be skipped once an earlier share
    // had been refused.
    if (entry.mixed) {
      // Its result names no path: the whole list is fetched again.
      refused = engine_.CancelShare(entry.target) == 0 || refused;
      continue;
    }
    const std::wstring key = PendingCancelKey(share);
    // Entered before the request is made, and taken out again if the engine refuses it, so that an
    // entry does not wait for an answer that will not come.
    pending_[key] = entry;
    if (engine_.CancelShareByPath(entry.target) != 0) continue;
    pending_.erase(key);
    // The engine no longer knows the item (deleted since it was shared): the link is
    // cancelled by itself, and its answer names the link.
    const std::wstring code = GetShortCode(share.link);
    if (!code.empty()) {
      // The same entry goes in under the short code, since the answer will name the link. Its
      // target is still the local path, which SetShareMark needs later.
      pending_[code] = entry;
      if (engine_.CancelShare(code) != 0) continue;
      pending_.erase(code);
    }
    // Reached when both ways were refused or the link has no code. The flag gathers over the loop,
    // so several refusals give one message.
    refused = true;
  }
  if (refused && shown_) ShowToast(kCancelShareFailedText);
}

// A success that matches an entry in pending_ removes just that share. One without a match, such
// as for a mixed share, has the whole list fetched again. The message to the user comes last in
// either case.
void CDlgMyShare::OnCancelResult(const ShareCancelState& state) {
  if (state.state == kShareSucceeded) {
    std::wstring key = state.shortUrl;
    std::replace(key.begin(), key.end(), L'\\', L'/');
    auto found = pending_.find(key);
    // Keys use forward slashes and may end in one: an answer of "\docs\a" becomes "/docs/a" and is
    // then also tried as "/docs/a/".
    if (found == pending_.end()) found = pending_.find(key + L"/");
    if (found != pending_.end()) {
      // Copied, because the erase on the next line ends the life of the entry that found points
      // to, while its id and target are still needed below.
      const PendingCancel entry = found->second;
      pending_.erase(found);
      records_.erase(std::remove_if(records_.begin(), records_.end(),
                                    [&](const ShareLinkItem& s) { return s.shareId == entry.shareId; }),
                     records_.end());
      const int row = list_.GetSafeHwnd() != nullptr ? list_.FindItem(entry.shareId.c_str()) : -1;
      if (row >= 0) {
        list_.Lock();
        // The data pointer is read while the row still exists and is freed once the row is gone,
        // as in ClearRows.
        auto* data = static_cast<FileListItem*>(list_.GetItemData(row));
        list_.RemoveItem(row);
        list_.Unlock();
        delete data;
      }
      UpdateEmptyState();
      OnSelectionChanged();
      // The cancelled item's local path goes in with 0, so that the file views no longer show it
      // as shared.
      engine_.SetShareMark(entry.target, 0);
    } else {
      ScheduleRefresh();
    }
  }
  // The share-link dialog says it itself while it is open.
  if (shown_ && ::FindWindowW(L"#32770", CDlgShareLink::kWindowText) == nullptr)
    ShowToast(state.state == kShareSucceeded ? kCancelShareOkText : kCancelShareFailedText);
}

void CDlgMyShare::ViewShareLink() {
  const std::vector<ShareLinkItem> shares = SelectedShares();
  if (shares.size() != 1) return;
  const ShareLinkItem& s = shares.front();
  // The code is passed on only when it is switched on; a code that is kept but off goes in as an
  // empty text.
  OpenShareDialog(ExistingShare{s.path, s.link, s.codeOn ? s.code : L"", s.itemCount});
}

void CDlgMyShare::OpenShareDialog(const ExistingShare& share) {
  CDlgShareLink dialog(m_hWnd);
  ShareLinkHooks hooks = links_.shareDialog;
  // The folder from the config is a fallback: one given by the main window's hooks takes
  // precedence.
  if (hooks.userFolder.empty() && config_ != nullptr) hooks.userFolder = config_->GetUserFolder().GetString();
  dialog.SetHooks(std::move(hooks));
  // The dialog opens only if it accepts the share. DoModal blocks, so the dialog can live on the
  // stack and borrow the engine and the share.
  if (dialog.SetExistingShare(&engine_, &share, kKeepPassword)) dialog.DoModal(m_hWnd);
}

void CDlgMyShare::OpenSelectedLocation() {
  const std::vector<ShareLinkItem> shares = SelectedShares();
  if (shares.size() != 1 || shares.front().path.empty() || !links_.showInNetDisk) return;
  // The net-disk view opens on the folder that holds the path: the shared item's folder,
  // and for a mixed share (whose path is its first item's) the folder of that first item.
  links_.showInNetDisk(engine_.ToLocalPath(shares.front().path));
}

void CDlgMyShare::OpenSelectedLink() {
  const std::vector<ShareLinkItem> shares = SelectedShares();
  if (shares.size() == 1) OpenLink(shares.front().link);
}

// The tip outlives this call and so is allocated on its own; its destroy hook deletes it when it
// closes. If the window cannot be created it is deleted here instead.
void CDlgMyShare::ShowToast(const std::wstring& text) {
  auto* tip = new CDlgComTip(m_hWnd);
  tip->SetMessage(text);
  tip->SetAutoCloseSeconds(kToastMs / 1000);
  tip->SetDestroyHook([](CDlgComTip* self) { delete self; });
  if (tip->Create(m_hWnd)) tip->Show();
  else delete tip;
}

void CDlgMyShare::ApplySort(bool redraw) {
  if (config_ != nullptr) SaveShareSort(*config_, sort_);
  if (redraw) OnRebuildList();
}

// Both menus and the posted WM_LIST_COMMAND end here, so a command behaves the same wherever it
// came from. Unknown ids are ignored.
void CDlgMyShare::OnListCommand(int command) {
  switch (command) {
    case kCmdSortName:
    case kCmdSortDownloads:
    case kCmdSortSize:
    case kCmdSortDate:
    case kCmdAscending:
    case kCmdDescending:
      sort_ = ApplySortCommand(sort_, command);
      ApplySort(true);
      return;
    case kCmdRefreshList: RequestShareList(false); return;
    case kCmdOpenLocation: OpenSelectedLocation(); return;
    case kCmdViewLink: ViewShareLink(); return;
    case kCmdCancelShare: CancelSelectedShares(); return;
    case kCmdCopyLinks: CopySelectedLinks(); return;
    default: return;
  }
}

// ---- menus ----

int CDlgMyShare::RunMenu(HMENU menu, POINT at) {
  ::ClientToScreen(m_hWnd, &at);
  // TPM_RETURNCMD makes the call wait and return the chosen id, or 0 when the menu is dismissed,
  // so callers test for 0. The point comes in as client coordinates and is converted above.
  const int command = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x - 2, at.y + 2, 0, m_hWnd, nullptr));
  // DestroyMenu also destroys attached submenus, so the sort submenu needs no call of its own. It
  // does not free the item bitmaps, which the loop below does.
  DestroyMenu(menu);
  for (HBITMAP icon : menuIcons_) DeleteObject(icon);
  menuIcons_.clear();
  return command;
}

void CDlgMyShare::SetMenuIcon(HMENU menu, UINT command, const wchar_t* name) {
  TUIImageInfo image;
  if (!LoadImage(name, image) || image.pImage == nullptr) return;
  // Only a Bitmap can make an HBITMAP. Any failure here leaves the menu item without a picture but
  // still usable.
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image.pImage);
  HBITMAP icon = nullptr;
  if (bitmap == nullptr || bitmap->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &icon) != Gdiplus::Ok || icon == nullptr) return;
  menuIcons_.push_back(icon);  // freed once the menu is gone
  SetMenuItemBitmaps(menu, command, MF_BYCOMMAND, icon, icon);
}

void CDlgMyShare::AppendSortItems(HMENU menu, const wchar_t* const texts[4], UINT separatorId) {
  // Sort keys and menu lines run in different orders. Key 1 is the date, so the tick goes to the
  // line whose command is kCmdSortDate. The texts stand as name, downloads, size and date, so the
  // commands counted up from kCmdSortName have to follow that order, and the key has to be within
  // 0 to 3.
  const int keyCommand[4] = {kCmdSortName, kCmdSortDate, kCmdSortDownloads, kCmdSortSize};  // by key 0..3
  for (int i = 0; i < 4; ++i)
    AppendMenuW(menu, MF_STRING | (keyCommand[sort_.key] == kCmdSortName + i ? MF_CHECKED : 0),
                static_cast<UINT_PTR>(kCmdSortName + i), texts[i]);
  AppendMenuW(menu, MF_SEPARATOR, separatorId, nullptr);
  AppendMenuW(menu, MF_STRING | (sort_.descending ? 0 : MF_CHECKED), kCmdAscending, L"递增");
  AppendMenuW(menu, MF_STRING | (sort_.descending ? MF_CHECKED : 0), kCmdDescending, L"递减");
}

void CDlgMyShare::ShowSortMenu() {
  HMENU menu = CreatePopupMenu();
  const wchar_t* const texts[4] = {L"按文件名排序", L"按下载次数排序", L"按大小排序", L"按日期排序"};
  AppendSortItems(menu, texts, 0);
  CUIControl* button = GetControl(kBtnSortType);
  // The menu opens under the lower left corner of the sort button, or at the window's origin if
  // the button is not found.
  const RECT r = button != nullptr ? button->GetPos() : RECT{0, 0, 0, 0};
  if (const int command = RunMenu(menu, POINT{r.left, r.bottom}); command != 0) OnListCommand(command);
}

void CDlgMyShare::ShowContextMenu(POINT at) {
  const size_t n = list_.GetSelectedItems(false).size();
  HMENU menu = CreatePopupMenu();
  // With nothing selected the menu is about the list, sorting and refreshing; with a selection it
  // is about the chosen shares.
  if (n == 0) {
    HMENU sort = CreatePopupMenu();
    const wchar_t* const texts[4] = {L"文件名", L"下载次数", L"大小", L"日期"};
    AppendSortItems(sort, texts, 11017);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sort), L"排序方式(&O)");
    AppendMenuW(menu, MF_STRING, kCmdRefreshList, L"刷新(&E)");
  } else {
    AppendMenuW(menu, MF_STRING | (n == 1 ? 0 : MF_GRAYED), kCmdViewLink, L"查看分享链接(&S)");
    AppendMenuW(menu, MF_STRING, kCmdCancelShare, L"取消分享(&L)");
    AppendMenuW(menu, MF_STRING, kCmdCopyLinks, L"复制分享链接(&C)");
    SetMenuIcon(menu, kCmdViewLink, L"share_link\\btn_ic_view_16.png");
    SetMenuIcon(menu, kCmdCancelShare, L"share_link\\btn_ic_cancel_16.png");
    SetMenuIcon(menu, kCmdCopyLinks, L"share_link\\btn_ic_copy_16.png");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Greyed unless one share is selected and the main window has given a way to show it, the same
    // conditions that OpenSelectedLocation tests.
    AppendMenuW(menu, MF_STRING | (n == 1 && links_.showInNetDisk ? 0 : MF_GRAYED), kCmdOpenLocation, L"打开文件位置(&I)");
  }
  if (const int command = RunMenu(menu, at); command != 0) OnListCommand(command);
}

// ---- settings ----

void CDlgMyShare::SaveSettings() {
  // Without a list there are no widths to read, so the stored settings are left alone, as for a
  // view that was never shown.
  if (config_ == nullptr || list_.GetSafeHwnd() == nullptr) return;
  ShareColumns widths;
  for (int i = 0; i < 5; ++i) widths.widths[i] = list_.GetColumnWidth(i);
  SaveShareColumns(*config_, widths);
  SaveShareSort(*config_, sort_);
}

// ---- input ----

void CDlgMyShare::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // Posted rather than run here, so that the command, which may open a modal dialog, starts after
  // this notification has returned.
  if (msg.Type == NotifyMenuCommand) {
    ::PostMessageW(m_hWnd, WM_LIST_COMMAND, msg.wParam, 0);
    return;
  }
  if (msg.Type != NotifyClick) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kBtnRefresh: RequestShareList(false); return;
    case kBtnShareView: ViewShareLink(); return;
    case kBtnShareCancel: CancelSelectedShares(); return;
    case kBtnShareCopy: CopySelectedLinks(); return;
    case kBtnSortType: ShowSortMenu(); return;
    default: return;
  }
}

LRESULT CDlgMyShare::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VIEW_SHOW: OnViewShow(); return 0;
    case WM_VIEW_HIDE: OnViewHide(); return 0;
    case WM_SHOWWINDOW:
      // The main window shows and hides its views by their windows.
      if (wParam != 0) OnViewShow();
      else OnViewHide();
      break;
    case WM_REBUILD_LIST: OnRebuildList(); return 0;
    case WM_MYSHARE_LIST: {
      const auto entries = TakeCopy<std::vector<ShareListEntry>>(lParam);
      if (entries) OnListArrived(*entries);
      return 0;
    }
    case WM_MYSHARE_CANCELLED: {
      const auto state = TakeCopy<ShareCancelState>(lParam);
      if (state) OnCancelResult(*state);
      return 0;
    }
    case WM_MYSHARE_CHANGED: {
      // A created share, or a password (lParam) that no kept share has yet.
      const auto state = TakeCopy<SharePasswordState>(lParam);
      // A password state that matches a kept share by both code and short link brings nothing new,
      // so no refresh is made. A created share comes without a state and leaves known false.
      const bool known = state && std::any_of(records_.begin(), records_.end(), [&](const ShareLinkItem& s) {
                           return s.code == state->password && GetShortCode(s.link) == state->shortUrl;
                         });
      if (!known) ScheduleRefresh();
      return 0;
    }
    case WM_MYSHARE_THUMB: {
      const auto thumb = TakeCopy<MyShareThumbnail>(lParam);
      if (thumb) OnThumbnailArrived(*thumb);
      return 0;
    }
    case WM_THUMBNAIL_READY: {  // sent by the icon manager's worker
      const std::unique_ptr<ThumbnailReadyRecord> record = TakeThumbnailReady(wParam);
      if (record) OnImageLoaded(*record);
      return 0;
    }
    case WM_LIST_INVIEWCHANGED:
      // Rows came into view: the pull under way stops and the rows now in view ask.
      engine_.RequestThumbnails({}, kThumbSize);
      SetDialogTimer(kTimerThumbs, 100);
      return 0;
    case WM_LIST_SELCHANGED: OnSelectionChanged(); return 0;
    case WM_LIST_ITEM_OPEN: OpenSelectedLink(); return 0;
    case WM_LIST_CONTEXT_MENU: ShowContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LIST_COMMAND: OnListCommand(static_cast<int>(wParam)); return 0;
    case WM_DESTROY: {
      // The status bar lets go of the view's picture.
      SendStatus(ShareStatusTexts{}, nullptr, L"");
      // The list is a child window and still exists while its parent handles WM_DESTROY, so its
      // widths can be read here.
      SaveSettings();
      // Sink and observer are taken off before the queue is emptied; otherwise new results could
      // be posted behind the loop.
      if (sinkSet_) engine_.SetShareListSink(nullptr);
      sinkSet_ = false;
      if (observing_) engine_.RemoveViewObserver(this);
      observing_ = false;
      // Lets a window created again for this object build its list and hook up to the engine on
      // its next show.
      firstShow_ = true;
      MSG m;
      // Posted records not yet handled are taken out of their stores and freed. The range has to
      // cover the four WM_MYSHARE messages, and each has to be taken as the type it was posted
      // with.
      while (::PeekMessageW(&m, m_hWnd, WM_MYSHARE_LIST, WM_MYSHARE_THUMB, PM_REMOVE)) {
        if (m.message == WM_MYSHARE_LIST) TakeCopy<std::vector<ShareListEntry>>(m.lParam);
        else if (m.message == WM_MYSHARE_CANCELLED) TakeCopy<ShareCancelState>(m.lParam);
        else if (m.message == WM_MYSHARE_THUMB) TakeCopy<MyShareThumbnail>(m.lParam);
        else TakeCopy<SharePasswordState>(m.lParam);
      }
      // The view frees the row data itself, while the list can still hand out the pointers.
      ClearRows();
      break;
    }
    default:
      break;
  }
  const LRESULT r = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  // The list is fitted from the timer 50 ms later, after the base class has handled the new size.
  if (msg == WM_SIZE) SetDialogTimer(kTimerFit, 50);
  return r;
}

namespace {
// The engine is a base before the view, so that it is made first and goes last.
struct SharingEngineHolder {
  explicit SharingEngineHolder(desk::ZErozeimpl& binding) : engine(binding) {}
  BindingSharingEngine engine;
};
// The destructor of CDlgMyShare may still unhook itself from the engine, so the engine has to be
// alive until that has run.
class CMySharesOverBinding : private SharingEngineHolder, public CDlgMyShare {
 public:
  CMySharesOverBinding(desk::ZErozeimpl& binding, CUIConfig* config, HWND parent, MySharesLinks links)
      : SharingEngineHolder(binding), CDlgMyShare(engine, config, parent) {
    SetLinks(std::move(links));
  }
};
}  // namespace

// The caller owns the view. The binding is kept by reference and the config by pointer, so both
// have to outlive it; the config may be null.
std::unique_ptr<CComSkinDialog> MakeMySharesView(desk::ZErozeimpl& binding, CUIConfig* config, HWND parent,
                                                 MySharesLinks links) {
  return std::make_unique<CMySharesOverBinding>(binding, config, parent, std::move(links));
}
