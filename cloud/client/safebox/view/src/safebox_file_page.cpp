// The safe-box file page: controls and layout, navigation and listing, the toolbar and
// menus. The file actions are in safebox_file_actions.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "netdisk/file_records.h"
#include "safebox/dlg_safebox.h"
#include "safebox_file_page_internal.h"
#include "shell/clipboard.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "shell/thumbnail_manager.h"
#include "ui/button.h"
#include "ui/skin_manager.h"
#include "ui/label.h"
#include "ui/menu_images.h"
#include "ui/path_ctrl.h"
#include "win/fs_path.h"

namespace skydesk {

namespace {

// One entry per toolbar button, shared by creation, skinning, texts and layout. A width of 0 marks
// an entry whose control is created but gets no icon area, no skin pictures and no room in the
// layout beyond the gap.
struct ToolbarButtonInfo {
  int id;
  const wchar_t* text;
  const wchar_t* icon;
  const wchar_t* background;
  int width;
};

// The order here is the order on screen, left to right, because Relayout walks the table and
// advances by each width plus 2 pixels. Moving or widening an entry shifts the buttons after it.
constexpr ToolbarButtonInfo kToolbar[] = {
    {CSafeBoxChildOfFileDlg::kAdd, L"添加", L"instagram\\btn_ic_add.png", L"instagram\\btn_toolbar_down_bk.png", 72},
    {CSafeBoxChildOfFileDlg::kDownload, L"下载", L"bar\\btn_icon_download.png", L"instagram\\btn_toolbar_bk.png", 66},
    {CSafeBoxChildOfFileDlg::kMoveOut, L"转出保险箱", L"bar\\btn_turn_disk.png", L"instagram\\btn_toolbar_bk.png", 104},
    {CSafeBoxChildOfFileDlg::kSpare, L"", nullptr, nullptr, 0},
    {CSafeBoxChildOfFileDlg::kOpen, L"打开", L"bar\\btn_open.png", L"instagram\\btn_toolbar_bk.png", 66},
    {CSafeBoxChildOfFileDlg::kLock, L"锁上保险箱", L"bar\\btn_lock.png", L"instagram\\btn_toolbar_bk.png", 104},
};

// Width settings: key, applied range, stored range (name, time, type, size by column).
struct WidthSetting {
  const wchar_t* key;
  int appliedMin, appliedMax, storedMin, storedMax;
};
// Indexed by the list's column number, so the entries must stay in the order in which
// CreateFileList inserts the columns. The loops and helpers that use the table count on four
// entries and do not check the index.
constexpr WidthSetting kWidths[] = {{L"SafeBoxNameWidth", 275, 550, 275, 550},
                                    {L"SafeBoxTimeWidth", 140, 500, 80, 270},
                                    {L"SafeBoxTypeWidth", 120, 500, 80, 200},
                                    {L"SafeBoxSizeWidth", 95, 200, 80, 100}};

// Rows carry the FileListItem that FillList attached. A missing row and a row without a record
// both give null, so the comparison below needs one test for each side.
const FileListItem* DataOf(const RowInfo* row) { return row ? static_cast<const FileListItem*>(row->data) : nullptr; }

// Folders first; then the type cells' sort keys; equal types by the name order.
bool CompareSafeBoxTypeColumn(const RowInfo* a, const RowInfo* b) {
  // Returning false when a record or a type cell is missing means "not before" in both directions,
  // so such a pair counts as equal rather than getting contradictory answers during a sort.
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y) return false;
  // Only the value 1 marks a folder, and both sides are reduced to a yes or no before they are
  // compared. A folder against a file is decided here; two folders or two files go on to the type
  // text.
  if ((x->isFolder == 1) != (y->isFolder == 1)) return x->isFolder == 1;
  if (a->cells.size() <= 2 || b->cells.size() <= 2) return false;
  const int c = a->cells[2]->sortKey.compare(b->cells[2]->sortKey);
  if (c != 0) return c < 0;
  return CFileListCtrlEx::CompareByName(a, b);
}

// ".exe", ".ico" and ".cur" files carry pictures of their own.
bool HasOwnIconExtension(const std::wstring& path) {
  // The extension comes back in lower case with its dot, so "SETUP.EXE" matches too. The file
  // itself is not opened.
  const std::wstring ext = shell::LowerExtension(path);
  return ext == L".exe" || ext == L".ico" || ext == L".cur";
}

// Turns Unix seconds into 100-nanosecond ticks counted from 1601, as FILETIME has them: 1 gives
// 116444736010000000. Zero and negative times give 0, so an unknown time does not show up as a
// date around 1970.
int64_t FileTimeFromUnix(int64_t seconds) { return seconds <= 0 ? 0 : seconds * 10000000ll + 116444736000000000ll; }

}  // namespace

// Goes by the extension alone, so it can be asked about a file that is not on the disk. It has
// external linkage because the drag code uses it as well as the picture count in FillList.
bool IsPictureKey(const std::wstring& path) {
  const std::wstring ext = shell::LowerExtension(path);
  return ext == L".bmp" || ext == L".jpg" || ext == L".jpeg" || ext == L".png";
}

CSafeBoxChildOfFileDlg::CSafeBoxChildOfFileDlg(CDlgSafeBox& owner)
    : CSafeBoxPage(owner), m_uploads(std::make_unique<Uploads>(*this)) {}

CSafeBoxChildOfFileDlg::~CSafeBoxChildOfFileDlg() = default;

// May be null: the callers here test the result and fall back to defaults or skip saving.
CUIConfig* CSafeBoxChildOfFileDlg::Config() { return m_owner.Config(); }

// The controls are created one pixel in size and get their real places from Relayout, which
// therefore runs after both creation steps. The list's rectangle here repeats the one Relayout
// computes (3 from the left, 69 from the top); change the two together.
void CSafeBoxChildOfFileDlg::CreateFrameControls() {
  const RECT rc = FillClient();
  CreateToolbar();
  CreateFileList(RECT{rc.left + 3, rc.top + 69, rc.right, rc.bottom});
  Relayout();
  StartThumbnails();
}

void CSafeBoxChildOfFileDlg::CreateToolbar() {
  AddButton(kBack, 0, 0, 1, 1);
  AddButton(kForward, 0, 0, 1, 1);
  // Both stay off until UpdatePathBar has asked the path control whether there is a step to take.
  SetControlEnabled(kBack, false);
  SetControlEnabled(kForward, false);
  // The root segment's path and text; back and forward check their history entries
  // against it.
  if (auto* path = dynamic_cast<CUIFilePathCtrl*>(AddFilePathCtrl(kPathBar, 0, 0, 1, 1)))
    path->SetRootName(RemoteToDisplayPath(L"/"), RemoteToDisplayPath(L"/"));
  AddButton(kRefresh, 0, 0, 1, 1);
  AddAutoFixedButton(kSort, 0, 0, 1, 1);
  AddAutoFixedButton(kView, 0, 0, 1, 1);
  for (const auto& b : kToolbar) {
    CUIButton* button = AddButton(b.id, 0, 0, 1, 1);
    if (button != nullptr && b.width > 0) {
      button->SetIconRect(0, 0, 32, 24);
      // The text starts at 28, inside the icon's 32 pixels, and ends at the button's width, so the
      // width in kToolbar has to leave room for the caption.
      button->SetTextRect(28, 0, b.width, 24);
    }
  }
  SetControlVisible(kSpare, false);
  AddLabel(kWaiting, 0, 0, 1, 1);
  AddLabel(kWaitingText, 0, 0, 1, 1);
  AddLabel(kFailedText, 0, 0, 1, 1);
  AddButton(kRetry, 0, 0, 1, 1);
}

// The window is created without WS_VISIBLE; SetListState shows it once there is a listing. If
// creation fails the page goes on without a list, which is why the other methods test GetSafeHwnd
// before they touch it.
void CSafeBoxChildOfFileDlg::CreateFileList(const RECT& rc) {
  if (!m_list.Create(WS_CHILD, rc, m_hWnd, kList)) return;
  const struct {
    const wchar_t* title;
    UINT format;
  } columns[] = {{L"名称", 0}, {L"修改时间", 34}, {L"类型", 34}, {L"大小", 34}};
  // Appending fixes the column numbers used all over the page: 0 name, 1 time, 2 type, 3 size.
  // FillList, kWidths, the sort commands and the menu check marks rely on them. The width of 100
  // is replaced by ApplyColumnWidths below.
  for (const auto& c : columns) m_list.InsertColumn(m_list.GetColumnCount(), c.title, 100, c.format);
  m_list.SetColumnSortKeyText(0, true);
  m_list.SetColumnSortKeyText(2, true);
  m_list.SetColumnSort(0, 0, CFileListCtrlEx::CompareByName, 0);
  m_list.SetColumnSort(1, 1, CFileListCtrlEx::CompareByTime, 1);
  m_list.SetColumnSort(2, 2, CompareSafeBoxTypeColumn, 0);
  m_list.SetColumnSort(3, 3, CFileListCtrlEx::CompareBySize, 1);
  m_list.AddTooltipField(L"", 0);
  m_list.AddTooltipField(L"大小：", 3);
  m_list.AddTooltipField(L"修改时间：", 1);
  m_list.AddTooltipField(L"类型：", 2);
  m_list.SetMargins(15, 0, 6, 0);
  m_list.SetFileViewMode(1);
  m_list.ShowPlaceholderRow(true, L"上传文件");
  m_list.SetIconSize(16, 16);
  m_list.SetDisplayMode(1);
  std::wstring root = m_owner.Manager().RemoteToLocalPath(L"/");
  // The alias is registered under the lower-case form of the root's local path, the same folding
  // the page uses for its own path keys.
  m_list.SetFolderAlias(LowerText(root).c_str(), L"文件保险箱");
  ApplyColumnWidths();
  SetupListDragDrop();
}

// Drops the background bands before adding them again, so a repeated call does not stack them. A
// picture that fails to load leaves its control as it was, and a control that does not exist is
// skipped.
void CSafeBoxChildOfFileDlg::InitFrameSkin() {
  ClearBkImages();
  TUIImageInfo image;
  auto skinButton = [&](int id, const wchar_t* background, int states, const wchar_t* icon) {
    auto* b = dynamic_cast<CUIButton*>(GetControl(id));
    if (b == nullptr) return;
    if (background != nullptr && LoadImage(background, image, states)) b->SetImage(image);
    if (icon != nullptr && LoadImage(icon, image, 4)) b->SetIcon(image, 1);
  };
  skinButton(kBack, L"bar\\btn_back.png", 4, nullptr);
  skinButton(kForward, L"bar\\btn_next.png", 4, nullptr);
  skinButton(kRefresh, L"bar\\btn_refresh_frame.png", 4, L"bar\\icon_refresh.png");
  skinButton(kSort, L"instagram\\btn_toolbar_down_bk.png", 4, L"bar\\btn_list_sort_type.png");
  skinButton(kView, L"instagram\\btn_toolbar_down_bk.png", 4, nullptr);
  // An entry of width 0 has null picture names and is passed over.
  for (const auto& b : kToolbar)
    if (b.width > 0) skinButton(b.id, b.background, 4, b.icon);
  for (int id : {kSort, kView, kAdd, kDownload, kMoveOut, kOpen, kLock})
    SetButtonTextStyles(id, L"instagram_tree_normal", L"instagram_tree_focus", L"instagram_tree_hot", L"instagram_tree_gray");
  SetLabelFont(kWaitingText, L"group_list_empty_msg");
  SetLabelFont(kFailedText, L"group_list_empty_msg");
  SetButtonTextStyles(kRetry, L"group_list_btn_link_n", L"group_list_btn_link_f", L"group_list_btn_link_p",
                      L"group_list_btn_link_d");
  if (auto* waiting = dynamic_cast<CUILabel*>(GetControl(kWaiting)); waiting != nullptr && LoadImage(L"waiting.png", image)) {
    waiting->SetImage(image.pImage);
    waiting->SetFrameCount(10);
  }
  // The address band and the toolbar band, across the page's width.
  RECT client{0, 0, 0, 0};
  // The bands take the client width of this moment. Their heights, 0 to 37 and 37 to 69, have to
  // agree with the rows Relayout places and with the list's top at 69.
  GetClientRect(m_hWnd, &client);
  if (LoadImage(L"bar\\bg_address_ex.png", image))
    AddBkImage(image.pImage, RECT{0, 0, 0, 0}, RECT{0, 0, client.right, 37}, 1 | 2 | 4, 2, RECT{0, 0, 0, 0});
  if (LoadImage(L"bar\\bg_tool_bar.png", image))
    AddBkImage(image.pImage, RECT{0, 0, 0, 0}, RECT{0, 37, client.right, 69}, 1 | 2 | 4, 2, RECT{0, 0, 0, 0});
  // The list's pictures (sort arrow, count badge, icon frame, selection rectangle, ...), then
  // the page's header and row states and the pictures of the icon size.
  SkinFilePageList(m_list, m_nIconSize);
  ApplyIconSizeImages(m_nIconSize);
  if (m_list.GetSafeHwnd() != nullptr) {
    if (LoadImage(L"list_title.png", image, 4)) m_list.SetHeaderImage(image);
    if (LoadImage(L"list_status_bg.png", image, 8)) m_list.SetStatusBackgroundImage(image);
  }
}

// Needs the controls to exist already. The toolbar captions come from kToolbar; UpdateToolbar
// later changes the one of kOpen according to the selection.
void CSafeBoxChildOfFileDlg::InitControlTexts() {
  SetControlToolTip(kBack, L"后退");
  SetControlToolTip(kForward, L"前进");
  SetControlText(kRefresh, L"刷新");
  SetControlToolTip(kRefresh, L"刷新");
  SetControlText(kSort, L"排序");
  SetControlToolTip(kSort, L"排序");
  SetControlText(kView, L"视图");
  SetControlToolTip(kView, SkinText(L"Text_NetDisk_Btn_Show_Type_Btn_Tip").c_str());
  for (const auto& b : kToolbar) SetControlText(b.id, b.text);
  SetControlText(kWaitingText, L"正在刷新，请稍候...");
  SetControlText(kFailedText, L"啊哦，网络不畅通，刷新保险箱文件列表失败！");
  SetControlText(kRetry, L"重新刷新");
  if (auto* path = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar))) path->Navigate(RemoteToDisplayPath(L"/"), false);
  // Passing the present state takes the short path of SetListState: with SAFEBOX_LIST_NONE it
  // hides the waiting and failure controls, with another state it changes nothing.
  SetListState(m_nListState);
}

// Places everything from the client rectangle alone, so it can be called again after each change
// of size. Missing controls and a missing list window are skipped.
void CSafeBoxChildOfFileDlg::Relayout() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  auto place = [&](int id, int left, int top, int right, int bottom) {
    if (CUIControl* c = GetControl(id)) c->SetPos(RECT{left, top, right, bottom});
  };
  place(kBack, L + 4, T + 5, L + 43, T + 35);
  place(kForward, L + 53, T + 5, L + 92, T + 35);
  place(kPathBar, L + 96, T + 6, R - 116, T + 34);
  place(kRefresh, R - 108, T + 6, R - 4, T + 34);
  place(kSort, R - 165, T + 40, R - 87, T + 64);
  place(kView, R - 83, T + 40, R - 5, T + 64);
  // From a left edge of 0 the buttons land at 5-77 (kAdd), 79-145 (kDownload), 147-251 (kMoveOut),
  // an empty slot at 253, 255-321 (kOpen) and 323-427 (kLock).
  int x = L + 5;
  for (const auto& b : kToolbar) {
    place(b.id, x, T + 40, x + b.width, T + 64);
    x += b.width + 2;
  }
  const RECT list{L + 3, T + 69, R, B};
  // The waiting and failure groups are centred on the list's area, not on the page. With a list
  // 700 wide starting at 3, the waiting picture takes 133-173 and its text 263-443.
  const int w = list.right - list.left, h = list.bottom - list.top;
  const int midY = list.top + h / 2;
  place(kWaiting, list.left + (w - 40) / 2 - 200, midY - 20, list.left + (w - 40) / 2 - 160, midY + 20);
  place(kWaitingText, list.left + (w - 180) / 2, midY - 12, list.left + (w - 180) / 2 + 180, midY + 11);
  // The text and the retry button are placed as one group, hence the shift of 60 to the left. With
  // the same list 700 wide, the text takes 168-418 and the button 428-508.
  const int failedLeft = list.left + (w - 250) / 2 - 60;
  place(kFailedText, failedLeft, midY - 12, failedLeft + 250, midY + 11);
  place(kRetry, failedLeft + 260, midY - 12, failedLeft + 340, midY + 11);
  // A page smaller than the bands would give a negative width or height, which is cut to 0.
  // Repainting is asked for only in the two states that show the list.
  if (m_list.GetSafeHwnd() != nullptr)
    MoveWindow(m_list.GetSafeHwnd(), list.left, list.top, std::max(0, w), std::max(0, h),
               m_nListState == SAFEBOX_LIST_ROWS || m_nListState == SAFEBOX_LIST_EMPTY);
}

// Limits a width read from the settings to what the list may show. A stored time width of 80 is
// applied as 140, since the applied minimum is higher than the stored one.
int CSafeBoxChildOfFileDlg::AppliedWidth(int column, int value) {
  const WidthSetting& s = kWidths[column];
  return std::clamp(value, s.appliedMin, s.appliedMax);
}

// Limits a width on its way into the settings, where the range is narrower for some columns: a
// time column dragged to 400 is stored as 270 and comes back as 270.
int CSafeBoxChildOfFileDlg::StoredWidth(int column, int value) {
  const WidthSetting& s = kWidths[column];
  return std::clamp(value, s.storedMin, s.storedMax);
}

void CSafeBoxChildOfFileDlg::ApplyColumnWidths() {
  CUIConfig* config = Config();
  for (int column = 0; column < 4; ++column) {
    // Without a configuration the value 50 lies below each applied minimum, so the columns come
    // out at 275, 140, 120 and 95.
    const int value = config != nullptr ? config->GetColumnWidth(kWidths[column].key) : 50;
    m_list.SetColumnWidth(column, AppliedWidth(column, value));
  }
}

void CSafeBoxChildOfFileDlg::SaveColumnWidths() {
  CUIConfig* config = Config();
  // The widths are read from the live list window, so this has to run before that window is
  // destroyed; OnDestroy calls it early for that reason.
  if (config == nullptr || m_list.GetSafeHwnd() == nullptr) return;
  for (int column = 0; column < 4; ++column)
    config->SetIntByName(kWidths[column].key, StoredWidth(column, m_list.GetColumnWidth(column)));
}

void CSafeBoxChildOfFileDlg::SetListState(int state) {
  // A refill that stays in the same state ends here without touching the toolbar; its update then
  // comes from the WM_LIST_SELCHANGED that FillList posts. Going to SAFEBOX_LIST_NONE hides the
  // four message controls and leaves the list window alone.
  if (state == SAFEBOX_LIST_NONE || state == m_nListState) {
    m_nListState = state;
    const bool none = state == SAFEBOX_LIST_NONE;
    if (none)
      for (int id : {kWaiting, kWaitingText, kFailedText, kRetry}) SetControlVisible(id, false);
    return;
  }
  // Set before UpdateToolbar runs below, because that method reads the state to decide which
  // buttons are usable.
  m_nListState = state;
  auto* waiting = dynamic_cast<CUILabel*>(GetControl(kWaiting));
  const bool listShown = state == SAFEBOX_LIST_ROWS || state == SAFEBOX_LIST_EMPTY;
  SetControlVisible(kWaiting, state == SAFEBOX_LIST_REFRESHING);
  SetControlVisible(kWaitingText, state == SAFEBOX_LIST_REFRESHING);
  SetControlVisible(kFailedText, state == SAFEBOX_LIST_FAILED);
  SetControlVisible(kRetry, state == SAFEBOX_LIST_FAILED);
  if (waiting != nullptr) {
    if (state == SAFEBOX_LIST_REFRESHING) waiting->StartAnimation(100);
    else waiting->StopAnimation();
  }
  // SW_SHOWNA shows the list without activating it, so a listing that arrives late does not take
  // the activation from another window.
  if (m_list.GetSafeHwnd() != nullptr) ::ShowWindow(m_list.GetSafeHwnd(), listShown ? SW_SHOWNA : SW_HIDE);
  UpdateToolbar();
}

// ---- navigation and listing ------------------------------------------------------------

int CSafeBoxChildOfFileDlg::NavigateTo(const std::wstring& path, bool force, bool fromRow, bool skipIfCurrent) {
  // This only asks for a listing. m_strCurFolder keeps naming the folder shown until
  // WM_SAFEBOX_LISTING or WM_SAFEBOX_LISTING_FAILED arrives, so code that runs right after this
  // call still sees the old folder.
  if (skipIfCurrent && EqualsIgnoringCase(path, m_strCurFolder)) return 1;
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  // A locked box is neither listed nor left: a refresh that comes due after the lock (a batch
  // that ended, a move's answer) would go without a key, and its refusal would lock the box
  // again once the password opened it; a step to another folder (the path bar, a drag resting
  // on a folder) would empty the rows the page keeps showing after the manager's own lock.
  // The path bar shows the folder shown again; the page lists its folder when the box opens.
  if (manager.IsLocked()) {
    UpdatePathBar();
    return 1;
  }
  m_owner.UpdateStatusTexts(L"", L"");
  // A folder entered through its row starts with nothing selected, so the child remembered for it
  // is forgotten. The row itself was remembered for the parent by OnSelectionChanged when it was
  // selected.
  if (fromRow) {
    m_lastChildOfFolder.erase(LowerText(path));
  } else {
    // Reached by the path bar, history or refresh, the folder becomes the remembered child of its
    // parent unless one is known already. After a jump to /a/b the entry for /a names b, so going
    // up to /a selects b. The root has no parent row and is left out.
    const std::wstring parent = LowerText(RemoteParent(path));
    auto it = m_lastChildOfFolder.find(parent);
    if (path != L"/" && (it == m_lastChildOfFolder.end() || it->second.empty()))
      m_lastChildOfFolder[parent] = manager.RemoteToLocalPath(path);
  }
  // A flag for one navigation: it is normally set, and a value of 0 keeps the rows for the next
  // listing only, after which the branch below sets it again. WM_SAFEBOX_TRANSFERS_DONE uses it to
  // refresh without emptying the list.
  if (m_bClearOnList) {
    KillDialogTimer(kRefreshingTimer);
    // The "refreshing" message appears only when the answer takes longer than 500 ms; both listing
    // handlers kill the timer. Quick answers therefore do not make the list flicker.
    SetDialogTimer(kRefreshingTimer, 500);
    // Emptying the rows also tells FillList that this is a first fill, which makes it apply the
    // folder's remembered icon size, sort order and selection.
    ClearRows();
    if (m_list.GetSafeHwnd() != nullptr) m_list.SetPlaceholderState(1, L"", true);
  } else {
    m_bClearOnList = 1;
  }
  // Stored before the request goes out: OnListingLoaded compares the folder that answers with this
  // one to notice that it was moved.
  m_strAsked = path;
  manager.ListFolder(path, force);
  return 1;
}

void CSafeBoxChildOfFileDlg::RefreshCurrentFolder(bool delayed) {
  // Each delayed call starts the wait again, so a burst of finished operations leads to one
  // listing, 500 ms after the last of them.
  if (delayed) {
    KillDialogTimer(kRelistTimer);
    SetDialogTimer(kRelistTimer, 500);
    return;
  }
  // The listing is forced, and the folder is the one shown when the call is made.
  NavigateTo(m_strCurFolder, true, false, false);
}

// The page owns the FileListItem records and the list holds plain pointers to them. The pointers
// are collected first, the rows deleted under the lock, and the records freed last, so that no row
// ever points to a freed record.
void CSafeBoxChildOfFileDlg::ClearRows() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  // Has to come before the rows are deleted, since the images to be released are found through the
  // rows.
  ReleaseRowThumbnails();
  std::vector<FileListItem*> records;
  m_list.Lock();
  const int count = m_list.GetItemCount(1);
  for (int i = 0; i < count; ++i)
    if (auto* r = static_cast<FileListItem*>(m_list.GetItemData(i))) records.push_back(r);
  m_list.DeleteAllItems();
  m_list.Unlock();
  for (FileListItem* r : records) delete r;
}

void CSafeBoxChildOfFileDlg::OnListingLoaded(std::unique_ptr<std::wstring> folder) {
  // Stopped first: a timer firing after the answer would hide the fresh rows behind the waiting
  // message.
  KillDialogTimer(kRefreshingTimer);
  // The folder asked for was moved and is shown at its new place: the steps that named its
  // old path (the one just taken by Back, Forward or the path bar) name the new one, so that
  // Back and Forward do not come to it twice.
  auto* bar = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar));
  if (folder != nullptr && bar != nullptr && !EqualsIgnoringCase(*folder, m_strAsked) &&
      EqualsIgnoringCase(m_owner.Manager().MovedTo(m_strAsked), *folder))
    bar->RenamePlace(RemoteToDisplayPath(m_strAsked), RemoteToDisplayPath(*folder));
  // FillList and UpdatePathBar both work from m_strCurFolder, so it must change before either is
  // called. The history entry was renamed above while m_strAsked still named the old path.
  if (folder != nullptr) m_strCurFolder = *folder;
  FillList();
  SetListState(m_list.GetItemCount(0) > 0 ? SAFEBOX_LIST_ROWS : SAFEBOX_LIST_EMPTY);
  UpdatePathBar();
}

void CSafeBoxChildOfFileDlg::OnListingFailed(int code, std::unique_ptr<std::wstring> folder) {
  KillDialogTimer(kRefreshingTimer);
  // The failed folder becomes the current one, so the retry button, which lists m_strCurFolder,
  // asks for that folder and not for the one shown before.
  if (folder != nullptr) m_strCurFolder = *folder;
  // A refused key is not a network failure: it leads to locking instead of the retry message.
  if (code == SAFEBOX_ERR_KEY_INVALID) LockOnRefusal();
  else SetListState(SAFEBOX_LIST_FAILED);
}

// Brings the rows in line with the manager's cached listing: rows are matched by their local path,
// known ones are updated in place, new ones added and vanished ones removed. On a refresh this
// keeps rows and their records alive. If the cache has no listing for the folder, the rows stay as
// they are.
void CSafeBoxChildOfFileDlg::FillList() {
  CCloudSafeBoxMgr& manager = m_owner.Manager();
  std::vector<CloudFileInfo> entries;
  if (!manager.GetCachedChildren(m_strCurFolder, entries) || m_list.GetSafeHwnd() == nullptr) return;
  FileInfoManager* icons = GetFileInfoManager();
  // Tells a refresh in place from a first fill, and must be read before rows are added. Icon size,
  // sort order and remembered selection are applied only on a first fill, so a refresh does not
  // undo what the user is looking at.
  const bool hadRows = m_list.GetItemCount(1) > 0;
  int files = 0, pictures = 0;
  std::set<std::wstring> keys;
  std::vector<FileListItem*> removed;
  m_list.Lock();
  // Drawing stays off until the SetDrawEnabled near the end; a new early return between the two
  // would leave the list frozen, and the one below the lock would stay locked as well.
  m_list.SetDrawEnabled(false, false, false, false);
  // When the number of entries differs from the rows held, the selection is dropped before rows
  // come and go.
  if (hadRows && static_cast<int>(entries.size()) != m_list.GetItemCount(1)) m_list.SelectAllItems(false);
  for (const CloudFileInfo& entry : entries) {
    const std::wstring key = manager.RemoteToLocalPath(entry.path);
    if (key.empty()) continue;
    // Paths are folded to lower case here and in the removal pass below; both must fold alike, or
    // a row whose case differs would be taken for one that has gone.
    keys.insert(LowerText(key));
    const bool folder = entry.folder;
    const std::wstring name = folder ? entry.name : WithoutLnk(entry.name);
    int iconIndex = icons->GetIconIndex(key, folder);
    // A program, icon or cursor file shows its own picture: from a local copy the engine
    // knows while the cache has none.
    std::error_code missing;
    // The error_code overload does not throw. A path that cannot be examined counts as missing, so
    // a local copy is looked for in that case too.
    if (!folder && HasOwnIconExtension(key) && !std::filesystem::exists(win::FsPath(key), missing)) {
      const std::wstring copy = m_owner.Host().LocalCopyOf(key);
      if (!copy.empty()) iconIndex = icons->GetIconIndex(copy, false);
    }
    if (!folder) {
      ++files;
      if (IsPictureKey(key)) ++pictures;
    }
    int row = m_list.FindItem(key.c_str());
    FileListItem* record = nullptr;
    if (row < 0) {
      row = m_list.AddItem(m_list.GetItemCount(1), name.c_str(), key.c_str(), false,
                           icons->GetIconImage(iconIndex, m_nIconSize == 16 ? 16 : m_nIconSize));
      // A row the list refuses is skipped before its record is allocated, so nothing is left to
      // free. From the next line on, the record belongs to the page and is freed by ClearRows or
      // by the removal pass below.
      if (row < 0) continue;
      record = new FileListItem();
      m_list.SetItemData(row, record);
    } else {
      // A row that stays keeps its record, which is overwritten below. Its text is set again
      // because the case of a name may have changed, and the row is enabled again in case it had
      // been disabled.
      record = static_cast<FileListItem*>(m_list.GetItemData(row));
      m_list.SetItemText(row, 0, name.c_str(), nullptr, false);
      m_list.SetItemEnabled(row, true);
    }
    if (record != nullptr) {
      record->iconIndex = iconIndex;
      record->isFolder = folder ? 1 : 0;
      record->size = static_cast<uint64_t>(entry.size);
      record->mtime = record->time2 = FileTimeFromUnix(entry.mtime);
      // The record holds the full local path here, not the name shown in the first column.
      record->name = key.c_str();
      record->state = -1;
      record->inSafeBox = 1;
    }
    // The type is taken from the full entry name, not from the shortened one shown in the row.
    // Folders get an empty size cell in the next line.
    m_list.SetItemText(row, 2, icons->GetTypeName(entry.name, folder).c_str(), nullptr, false);
    m_list.SetItemText(row, 3, folder ? L"" : FormatFileSize(entry.size).GetString(), nullptr, false);
    m_list.SetItemText(row, 1, FileInfoManager::FormatTime(entry.mtime).c_str(), nullptr, false);
    m_list.SetItemName(row, key.c_str());
    // Renaming in place follows the state of the box at the time of the fill, so rows filled while
    // it is not open cannot be edited.
    m_list.SetCellEditable(row, 0, BoxOpenToThePage());
    const bool previewable = !folder && m_owner.Host().IsPreviewableFile(key);
    m_list.SetCellOverlay(row, 0, kVideoOverlay, 4, previewable ? 6 : 0);
  }
  // Rows the listing no longer names are gone from the service: they leave the list, and so
  // do the thumbnails they held.
  ThumbnailManager* thumbnails = GetSafeBoxThumbnailManager();
  std::vector<Gdiplus::Image*> released;
  // Runs from the last row to the first, because removing a row moves the following ones down by
  // one and a forward loop would skip them.
  for (int row = m_list.GetItemCount(1) - 1; row >= 0; --row) {
    if (keys.count(LowerText(m_list.GetItemName(row).GetString())) != 0) continue;
    if (auto* record = static_cast<FileListItem*>(m_list.GetItemData(row))) removed.push_back(record);
    Gdiplus::Image* image = m_list.GetCellImage(row, 0);
    // A row's image is either a counted thumbnail or a type icon. A positive count marks a
    // thumbnail; releasing type icons here would be wrong, as they are not held through this
    // manager.
    if (image != nullptr && thumbnails->GetRefCount(image) > 0) released.push_back(image);
    m_list.RemoveItem(row);
  }
  m_list.Unlock();
  // Freed only after the rows are gone and the lock is released, so neither the list nor another
  // holder of the lock can reach a dead record or image.
  for (FileListItem* record : removed) delete record;
  for (Gdiplus::Image* image : released) thumbnails->ReleaseImage(image);

  const std::wstring display = RemoteToDisplayPath(m_strCurFolder);
  // Everything in this block depends on the folder just entered. The sort comes before the
  // selection, so the remembered row is selected in its final place.
  if (!hadRows) {
    int found = 0;
    int size = Config() != nullptr ? Config()->GetFolderIconSize(display.c_str(), &found) : 16;
    if (!found) {
      size = 16;
      // With no stored size, large icons are chosen when at least half of the files are pictures:
      // 3 of 5 gives 60 and size 96, 2 of 5 gives 40 and size 16. Folders do not count, and the
      // test for files avoids dividing by zero.
      if (files > 0 && static_cast<int>(pictures * 100.0 / files) >= 50) size = 96;
    }
    ApplyIconSize(size, false);
    int column = 0, direction = 0;
    GetFolderSortOrder(column, direction, 0);
    ApplySortOrder(column, direction, false);
    auto it = m_lastChildOfFolder.find(LowerText(m_strCurFolder));
    if (it != m_lastChildOfFolder.end() && !it->second.empty()) m_list.SelectItemByKey(it->second.c_str());
  }
  int iconWidth = 16, iconHeight = 16;
  m_list.GetIconSize(&iconWidth, &iconHeight);
  // Only the 256-pixel view asks for the large thumbnails; every other size, the detail list
  // included, uses 128.
  m_owner.Host().SetThumbSize(iconWidth == 256 ? L"256_256" : L"128_128");
  m_list.SetPlaceholderState(0, L"", true);
  m_list.SetDrawEnabled(true, true, !hadRows, true);
  m_list.SetRootPath(manager.RemoteToLocalPath(m_strCurFolder).c_str());
  // Posted rather than called, so OnSelectionChanged runs after OnListingLoaded has set the
  // current list state and the toolbar is judged by that state.
  PostMessageW(m_hWnd, WM_LIST_SELCHANGED, 0, 0);
  AskForThumbnails();
}

void CSafeBoxChildOfFileDlg::UpdatePathBar() {
  auto* path = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar));
  if (path == nullptr) return;
  // Comes before the CanGoBack and CanGoForward tests below, which must reflect the history after
  // this step.
  path->Navigate(RemoteToDisplayPath(m_strCurFolder), false);
  // The sub-folder marker: the last segment's drop-down arrow, shown when the folder the
  // manager has listed holds folders.
  std::vector<CloudFileInfo> children;
  // When the folder has no cached listing the arrow keeps its previous state, since nothing is
  // known about its sub-folders.
  if (m_owner.Manager().GetCachedChildren(m_strCurFolder, children))
    path->SetShowLastArrow(std::any_of(children.begin(), children.end(), [](const CloudFileInfo& c) { return c.folder; }));
  // Back and Forward leave the folder: not over a locked box.
  SetControlEnabled(kBack, BoxOpenToThePage() && path->CanGoBack());
  SetControlEnabled(kForward, BoxOpenToThePage() && path->CanGoForward());
}

// Accepts just the four sizes the page has pictures for. Another value, for instance from the
// settings, changes nothing.
void CSafeBoxChildOfFileDlg::ApplyIconSize(int size, bool notify) {
  if (size != 16 && size != 48 && size != 96 && size != 256) return;
  if (m_list.GetSafeHwnd() == nullptr) return;
  // The list drops the rows' images at a new size: the thumbnails' references go first.
  int width = 16, height = 16;
  m_list.GetIconSize(&width, &height);
  // At an unchanged size the rows keep their images, so releasing the references then would leave
  // rows showing thumbnails nobody holds.
  if (width != size) ReleaseRowThumbnails();
  m_list.SetIconSize(size, size, notify ? 1 : 0);
  m_list.SetDisplayMode(size == 16 ? 1 : 0);
  // FillList uses this size for the icons of new rows, so it has to follow the list's own size.
  m_nIconSize = size;
  ApplyIconSizeImages(size);
  // The video mark of the icon views (the detail list shows none).
  TUIImageInfo video;
  const wchar_t* videoName = size == 16 ? nullptr : size == 48 ? L"icon_vedio_48.png" : L"icon_vedio_96.png";
  // The 256-pixel view shares the 96-pixel mark. In the detail list, or when the picture does not
  // load, a null image clears the mark set for the previous size.
  m_list.SetOverlayIcon(kVideoOverlay, videoName != nullptr && LoadImage(videoName, video) ? video.pImage : nullptr);
}

void CSafeBoxChildOfFileDlg::ApplyIconSizeImages(int size) {
  // The rows' badges and progress at the size (the detail list takes the 48-pixel ones) and
  // the view button's icon; a picture the skin lacks leaves the one set before.
  ApplyFilePageIconImages(m_list, size);
  TUIImageInfo image;
  // Size 96 gives "bar\btn_list_show_icon_96.png"; size 16 has a name of its own without a number.
  const std::wstring view = size == 16 ? L"bar\\btn_list_show_list.png" : L"bar\\btn_list_show_icon_" + std::to_wstring(size) + L".png";
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kView)); button != nullptr && LoadImage(view.c_str(), image, 4))
    button->SetIcon(image, 1);
}

// Gives back the caller's fallback with ascending order when nothing is stored for the folder.
// Callers that only show or apply an order pass 0; OnCommand passes -1, so that it can tell
// "nothing stored" from "stored by name".
void CSafeBoxChildOfFileDlg::GetFolderSortOrder(int& column, int& direction, int fallbackColumn) {
  column = fallbackColumn;
  direction = 0;
  // Read into separate variables, so that a lookup without a hit cannot disturb the fallback
  // already set.
  int found = 0, c = 0, d = 0;
  if (Config() != nullptr) Config()->GetFolderOrder(RemoteToDisplayPath(m_strCurFolder).c_str(), c, d, &found);
  if (found) {
    column = c;
    direction = d;
  }
}

void CSafeBoxChildOfFileDlg::SaveFolderSortOrder() {
  if (m_list.GetSafeHwnd() == nullptr || Config() == nullptr) return;
  const int column = m_list.GetSortColumn();
  // With no sort column there is no order to keep, and the folder's earlier setting stays.
  if (column < 0) return;
  Config()->SetFolderOrder(RemoteToDisplayPath(m_strCurFolder).c_str(), m_list.GetColumnSortKey(column),
                           m_list.IsSortDescending() ? 1 : 0);
}

void CSafeBoxChildOfFileDlg::ApplySortOrder(int column, int direction, bool notify) {
  if (m_list.GetSafeHwnd() == nullptr) return;
  m_list.SetSortColumn(column, direction != 0, notify ? 1 : 0);
}

void CSafeBoxChildOfFileDlg::SortCommandToOrder(int command, int curColumn, int curDirection, int& column,
                                                int& direction) {
  struct Row {
    int command, column, direction;
  };
  // Column -2 means "keep the column, set the direction". The other entries give a column and the
  // direction it starts with: name and type ascending, time and size descending.
  constexpr Row kRows[] = {{VIEWCMD_SORT_ASCENDING, -2, 0}, {VIEWCMD_SORT_DESCENDING, -2, 1},
                           {VIEWCMD_SORT_BY_NAME, 0, 0},    {VIEWCMD_SORT_BY_TIME, 1, 1},
                           {VIEWCMD_SORT_BY_TYPE, 2, 0},    {VIEWCMD_SORT_BY_SIZE, 3, 1}};
  // A command that is not in the table gives back the current order unchanged.
  column = curColumn;
  direction = curDirection;
  for (const Row& r : kRows) {
    if (r.command != command) continue;
    if (r.column == -2) {
      // With no stored order, ascending or descending applies to the name column.
      column = curColumn < 0 ? 0 : curColumn;
      direction = r.direction;
    } else if (r.column == curColumn) {
      // Picking the current column again turns its direction round. From name ascending, "by time"
      // gives column 1 descending and a second pick gives column 1 ascending. With nothing stored
      // the current column is -1, so "by name" sets ascending instead of turning.
      direction = curDirection == 1 ? 0 : 1;
    } else {
      column = r.column;
      direction = r.direction;
    }
  }
}

// ---- selection, toolbar and menus ------------------------------------------------------

std::vector<std::wstring> CSafeBoxChildOfFileDlg::GetSelectedKeys() {
  // The paths are copied under the list's lock, so the result stays valid when rows move or vanish
  // later. Without a list window it is empty.
  std::vector<std::wstring> keys;
  if (m_list.GetSafeHwnd() == nullptr) return keys;
  m_list.Lock();
  for (int row : m_list.GetSelectedItems(true)) {
    std::wstring key = m_list.GetItemName(row).GetString();
    // A selected row counts only with both a path and a record, which FillList gives to the rows
    // it makes.
    if (!key.empty() && m_list.GetItemData(row) != nullptr) keys.push_back(std::move(key));
  }
  m_list.Unlock();
  return keys;
}

std::vector<std::wstring> CSafeBoxChildOfFileDlg::SelectedRemotePaths() {
  std::vector<std::wstring> paths;
  // Keys the manager cannot map are left out, so the result can be shorter than the selection;
  // callers must not match the two by index.
  for (const std::wstring& key : GetSelectedKeys()) {
    std::wstring remote;
    if (m_owner.Manager().LocalToRemotePath(key, remote)) paths.push_back(remote);
  }
  return paths;
}

void CSafeBoxChildOfFileDlg::UpdateToolbar() {
  // Protects against calls before the controls exist, for instance a state change early in the
  // page's life.
  if (GetControl(kSort) == nullptr || GetControl(kView) == nullptr) return;
  const bool shown = m_nListState == SAFEBOX_LIST_ROWS || m_nListState == SAFEBOX_LIST_EMPTY;
  const bool usable = shown && BoxOpenToThePage();
  const size_t selected = usable ? GetSelectedKeys().size() : 0;
  for (int id : {kSort, kView, kAdd}) SetControlEnabled(id, usable);
  // Unlike the other buttons, the lock button depends on the list state alone and not on whether
  // the box is open.
  SetControlEnabled(kLock, shown);
  // A locked box is not listed again.
  for (int id : {kRefresh, kRetry}) SetControlEnabled(id, BoxOpenToThePage());
  SetControlEnabled(kDownload, usable && selected > 0);
  SetControlEnabled(kMoveOut, usable && selected > 0);
  SetControlEnabled(kOpen, usable && selected == 1);
  // One file the client opens itself (a video its player streams) is played, not opened.
  const std::vector<std::wstring> keys = usable && selected == 1 ? GetSelectedKeys() : std::vector<std::wstring>();
  const bool play = keys.size() == 1 && m_owner.Host().CanOpenLocally(keys[0]);
  SetControlText(kOpen, play ? L"播放" : L"打开");
  TUIImageInfo icon;
  if (auto* open = dynamic_cast<CUIButton*>(GetControl(kOpen));
      open != nullptr && LoadImage(play ? L"bar\\btn_play.png" : L"bar\\btn_open.png", icon, 4))
    open->SetIcon(icon, 1);
}

void CSafeBoxChildOfFileDlg::OnSelectionChanged() {
  UpdateToolbar();
  std::vector<std::wstring> keys = GetSelectedKeys();
  const std::wstring folderKey = LowerText(m_strCurFolder);
  // With no row or several selected there is no single child to return to, so the remembered one
  // is dropped. The status bar then shows a count: all items when nothing is selected, else the
  // selected ones.
  if (keys.size() != 1) {
    m_lastChildOfFolder.erase(folderKey);
    const std::wstring count = std::to_wstring(keys.empty() ? m_list.GetItemCount(0) : static_cast<int>(keys.size()));
    TUIImageInfo folderImage;
    m_owner.UpdateStatusTexts(L"",
                              SkinText(keys.empty() ? L"Text_NetDisk_Stc_Object_Count"
                                                    : L"Text_NetDisk_Stc_Selected_Object_Count",
                                       count),
                              LoadImage(L"icon_folder.png", folderImage) ? folderImage.pImage : nullptr);
    return;
  }
  // Kept by folder, so that FillList can select this row again when the user comes back to the
  // folder.
  m_lastChildOfFolder[folderKey] = keys[0];
  m_statusKey.clear();
  CloudFileInfo info;
  std::wstring remote;
  // A row whose data is no longer cached leaves the status bar as it is.
  if (!m_owner.Manager().LocalToRemotePath(keys[0], remote) || !m_owner.Manager().GetCachedFileInfo(remote, info)) return;
  // A picture's thumbnail when one is held, else the row's type icon at 16 pixels.
  FileInfoManager* icons = GetFileInfoManager();
  int iconIndex = icons->GetFolderIconIndex();
  if (!info.folder) {
    // The record is read under the lock and only its icon index is kept, because a refill could
    // free the record afterwards. A row that has vanished gets its icon from the path instead.
    m_list.Lock();
    const int row = m_list.FindItem(keys[0].c_str());
    const auto* record = row >= 0 ? static_cast<const FileListItem*>(m_list.GetItemData(row)) : nullptr;
    iconIndex = record != nullptr ? record->iconIndex : icons->GetIconIndex(keys[0], false);
    m_list.Unlock();
  }
  Gdiplus::Image* icon = nullptr;
  if (!info.folder) {
    m_statusKey = keys[0];
    icon = StatusThumbnail(keys[0]);
  }
  if (icon == nullptr) icon = icons->GetIconImage(iconIndex, 16);
  std::wstring text = info.folder ? std::wstring() : SkinText(L"Text_NetDisk_Stc_File_Size", FormatSizeText(static_cast<uint64_t>(info.size)));
  if (info.mtime != 0) {
    const std::wstring when = FileInfoManager::FormatTime(info.mtime).substr(0, 16);  // to the minute
    const std::wstring modified = SkinText(L"Text_NetDisk_Stc_Modify_Time", when);
    // The two spaces are put in only when both parts exist; a folder has no size text, so its time
    // stands alone.
    text += (text.empty() || modified.empty() ? L"" : L"  ") + modified;
  }
  m_statusName = info.folder ? info.name : WithoutLnk(info.name);
  m_statusText = text;
  m_owner.UpdateStatusTexts(m_statusName, m_statusText, icon);
  m_oldStatusThumb.reset();  // the status bar shows another picture now
}

// Serves two callers: the toolbar passes a negative number and means the single selected row,
// while the list passes the values of its own message. The braces end the lock before NavigateTo
// can clear the rows.
void CSafeBoxChildOfFileDlg::OnOpenItem(WPARAM how, LPARAM posted) {
  std::wstring local;
  {
    CListItemsLock hold(m_list);
    int row = -1;
    if (posted < 0) {  // the one row selected
      const auto selected = m_list.GetSelectedItems(true);
      if (selected.size() != 1) return;
      row = selected[0];
    } else {
      // The row clicked may have moved or gone since the list posted it: found by its key.
      row = m_list.TakeOpenedRow(how, posted);
      if (row < 0) return;
    }
    local = m_list.GetItemName(row).GetString();
  }
  if (!BoxOpenToThePage()) return;  // the row was taken: a locked box opens nothing
  std::wstring remote;
  CloudFileInfo info;
  if (!m_owner.Manager().LocalToRemotePath(local, remote) || !m_owner.Manager().GetCachedFileInfo(remote, info))
    return;
  // A folder is entered as from its row, which makes it open without a selection. A file goes on
  // as a posted command that works on the selection, not on the path found here.
  if (info.folder) NavigateTo(info.path, false, true, false);
  else PostCommand(VIEWCMD_OPEN);
}

// The command runs from the message queue, after the click or menu handler that asked for it has
// returned. Without a window the request is dropped, because a null handle would post to the
// thread instead.
void CSafeBoxChildOfFileDlg::PostCommand(int command, LPARAM arg) {
  if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_VIEW_COMMAND, static_cast<WPARAM>(command), arg);
}

void CSafeBoxChildOfFileDlg::OnToolbarButton(int id) {
  switch (id) {
    case kAdd: ShowMenu(kAdd); break;
    case kDownload: PostCommand(VIEWCMD_DOWNLOAD); break;
    case kMoveOut: PostCommand(VIEWCMD_MOVE_OUT); break;
    case kOpen: OnOpenItem(0, -1); break;
    case kLock: PostCommand(VIEWCMD_LOCK); break;
    default: break;
  }
}

// Builds the menu for the add, sort or view button, tracks it, and turns the pick into a posted
// command. The check marks show the stored sort order and the list's present icon size.
void CSafeBoxChildOfFileDlg::ShowMenu(int buttonId) {
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT id, const wchar_t* text, bool checked) {
    if (id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
  };
  int column = 0, direction = 0;
  GetFolderSortOrder(column, direction, 0);
  int iconWidth = 16, iconHeight = 16;
  m_list.GetIconSize(&iconWidth, &iconHeight);
  // Lives at function level, so the pictures outlast the tracking of the menu and its destruction
  // below.
  CMenuItemImages icons;  // each icon the skin has
  if (buttonId == kAdd) {
    add(kMenuUpload, L"上传本地文件", false);
    add(kMenuMoveIn, L"转入网盘文件", false);
    add(0, nullptr, false);
    add(kMenuNewFolder, L"新建文件夹", false);
    icons.Set(menu, kMenuUpload, L"bar\\icon_upload.png");
    icons.Set(menu, kMenuMoveIn, L"bar\\icon_import.png");
    icons.Set(menu, kMenuNewFolder, L"bar\\icon_new_folder.png");
  } else if (buttonId == kSort) {
    add(kMenuSortName, L"按名称排序", column == 0);
    add(kMenuSortSize, L"按大小排序", column == 3);
    add(kMenuSortTime, L"按时间排序", column == 1);
    add(kMenuSortType, L"按类型排序", column == 2);
    add(0, nullptr, false);
    add(kMenuAscending, L"递增", direction == 0);
    add(kMenuDescending, L"递减", direction == 1);
  } else {
    // Items whose text the skin lacks are left out.
    const struct {
      UINT id;
      const wchar_t* key;
      int size;
    } views[] = {{kMenuIcons256, L"Text_NetDisk_Sub_Menu_Show_Icon_256", 256},
                 {kMenuIcons96, L"Text_NetDisk_Sub_Menu_Show_Icon_96", 96},
                 {kMenuIcons48, L"Text_NetDisk_Sub_Menu_Show_Icon_48", 48},
                 {kMenuDetails, L"Text_NetDisk_Sub_Menu_Show_List", 16}};
    for (const auto& v : views) {
      const std::wstring text = SkinText(v.key);
      // The check mark compares the list's current icon width, so 16 marks the detail view.
      if (!text.empty()) add(v.id, text.c_str(), iconWidth == v.size);
    }
  }
  RECT pos{0, 0, 0, 0};
  if (CUIControl* button = GetControl(buttonId)) pos = button->GetPos();
  POINT at{pos.left - 2, pos.bottom + 2};
  ClientToScreen(m_hWnd, &at);
  // A dismissed menu, or one made void by a lock, gives 0. Neither table below has that key, so
  // nothing is recorded or posted.
  const UINT picked = TrackPageMenu(menu, at);
  DestroyMenu(menu);
  static const std::map<UINT, int> kCommands = {
      {kMenuSortName, VIEWCMD_SORT_BY_NAME},  {kMenuSortTime, VIEWCMD_SORT_BY_TIME},
      {kMenuSortType, VIEWCMD_SORT_BY_TYPE},  {kMenuSortSize, VIEWCMD_SORT_BY_SIZE},
      {kMenuAscending, VIEWCMD_SORT_ASCENDING}, {kMenuDescending, VIEWCMD_SORT_DESCENDING},
      {kMenuDetails, VIEWCMD_VIEW_DETAILS},   {kMenuIcons48, VIEWCMD_VIEW_ICONS_48},
      {kMenuIcons96, VIEWCMD_VIEW_ICONS_96},  {kMenuIcons256, VIEWCMD_VIEW_ICONS_256},
      {kMenuUpload, VIEWCMD_UPLOAD},          {kMenuMoveIn, VIEWCMD_MOVE_IN},
      {kMenuNewFolder, VIEWCMD_NEW_FOLDER}};
  static const std::map<UINT, int> kStats = {
      {kMenuUpload, kStatUpload}, {kMenuMoveIn, kStatMoveIn}, {kMenuNewFolder, kStatNewFolder}};
  if (auto stat = kStats.find(picked); stat != kStats.end()) m_owner.Host().RecordStatEvent(stat->second);
  auto it = kCommands.find(picked);
  if (it != kCommands.end()) PostCommand(it->second);
}

// With nothing selected it offers the commands of the folder, else those of the items. The menu
// ids are the command numbers themselves, so a pick is posted without a translation table.
void CSafeBoxChildOfFileDlg::ShowContextMenu() {
  if ((m_nListState != SAFEBOX_LIST_ROWS && m_nListState != SAFEBOX_LIST_EMPTY) || !BoxOpenToThePage()) return;
  // Counts the items that map to remote paths, not the highlighted rows.
  const size_t records = SelectedRemotePaths().size();
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT id, const wchar_t* text) {
    if (id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(menu, MF_STRING, id, text);
  };
  if (records == 0) {
    // The sub-menus mark the folder's remembered icon size and sort column.
    int iconWidth = 16, iconHeight = 16, column = 0, direction = 0;
    m_list.GetIconSize(&iconWidth, &iconHeight);
    GetFolderSortOrder(column, direction, 0);
    HMENU view = CreatePopupMenu();
    const struct {
      UINT id;
      const wchar_t* text;
      int value;
    } views[] = {{VIEWCMD_VIEW_ICONS_256, L"超大图标(&X)", 256}, {VIEWCMD_VIEW_ICONS_96, L"大图标(&R)", 96},
                 {VIEWCMD_VIEW_ICONS_48, L"中等图标(&M)", 48}, {VIEWCMD_VIEW_DETAILS, L"详细信息(&D)", 16}},
      sorts[] = {{VIEWCMD_SORT_BY_NAME, L"名称", 0}, {VIEWCMD_SORT_BY_SIZE, L"大小", 3},
                 {VIEWCMD_SORT_BY_TIME, L"时间", 1}, {VIEWCMD_SORT_BY_TYPE, L"类型", 2}};
    for (const auto& v : views) AppendMenuW(view, MF_STRING | (v.value == iconWidth ? MF_CHECKED : 0), v.id, v.text);
    HMENU sort = CreatePopupMenu();
    for (const auto& v : sorts) AppendMenuW(sort, MF_STRING | (v.value == column ? MF_CHECKED : 0), v.id, v.text);
    // Paste is offered only when the clipboard holds something this folder takes.
    std::wstring source;
    std::vector<std::wstring> files;
    // Data the client put on the clipboard itself is judged by its source: items of the safe box
    // can be pasted only after a cut, and items of a group not at all. For example, rows copied
    // here leave Paste grey, while the same rows cut enable it. Other data needs at least one
    // file.
    const bool own = HasOwnClipboardData(source) != 0;
    std::wstring remoteSource;
    const bool pastable = own ? !(m_owner.Manager().LocalToRemotePath(source, remoteSource) && !IsClipboardCut(m_hWnd)) &&
                                    !m_owner.Host().IsGroupPath(source)
                              : (PasteFilesFromClipboard(files, m_hWnd, false), !files.empty());
    add(VIEWCMD_UPLOAD, L"上传文件(&U)...");
    add(0, nullptr);
    // Once attached with MF_POPUP, a sub-menu is destroyed together with its parent, so the single
    // DestroyMenu below is enough.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"查看(&V)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sort), L"排序方式(&O)");
    add(VIEWCMD_REFRESH, L"刷新(&E)");
    add(0, nullptr);
    AppendMenuW(menu, MF_STRING | (pastable ? 0 : MF_GRAYED), VIEWCMD_PASTE, L"粘贴(&P)");
    add(0, nullptr);
    add(VIEWCMD_NEW_FOLDER, L"新建文件夹(&F)...");
  } else {
    if (records == 1) {
      add(VIEWCMD_OPEN, L"打开(&O)");
      add(0, nullptr);
    }
    add(VIEWCMD_CUT, L"剪切(&T)");
    add(VIEWCMD_COPY, L"复制(&C)");
    add(0, nullptr);
    add(VIEWCMD_DOWNLOAD, L"下载到(&W)");
    add(0, nullptr);
    add(VIEWCMD_DELETE, L"删除(&D)");
    if (records == 1) add(VIEWCMD_RENAME, L"重命名(&R)");
    add(VIEWCMD_MOVE, L"移动(&M)");
    add(0, nullptr);
    add(VIEWCMD_MOVE_OUT, L"转出保险箱(&F)...");
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  at.x -= 2;
  at.y += 2;
  const UINT picked = TrackPageMenu(menu, at);
  DestroyMenu(menu);
  if (picked != 0) PostCommand(static_cast<int>(picked));
}

// OverTheBox gets both the call that shows the menu and the way to close it from outside, and its
// answer tells whether the pick still counts. Callers see 0 alike for a dismissed menu and a void
// one.
UINT CSafeBoxChildOfFileDlg::TrackPageMenu(HMENU menu, POINT at) {
  UINT picked = 0;
  const bool stood = OverTheBox([&] { picked = m_owner.Host().TrackMenu(m_hWnd, menu, at); },
                                [this] { m_owner.Host().CloseShownMenu(m_hWnd); });
  // The menu offered what the box held as it opened: after a lock, a pick does nothing.
  return stood ? picked : 0;
}

void CSafeBoxChildOfFileDlg::OnRButtonUp(POINT point) {
  if (m_nListState != SAFEBOX_LIST_ROWS && m_nListState != SAFEBOX_LIST_EMPTY) return;
  const HWND list = m_list.GetSafeHwnd();
  RECT area{0, 0, 0, 0};
  if (list == nullptr || !GetWindowRect(list, &area)) return;
  // The point arrives in the page's client coordinates and the list's rectangle in screen
  // coordinates; they can be compared only after this conversion.
  ClientToScreen(m_hWnd, &point);
  if (PtInRect(&area, point)) ShowContextMenu();  // the menu opens at the cursor
}

void CSafeBoxChildOfFileDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    switch (id) {
      case kBack:
        // Nothing is listed here: a folder is asked for only in the NotifyPathNavigate branch
        // below. The same holds for Forward.
        if (auto* path = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar))) path->GoBack();
        break;
      case kForward:
        if (auto* path = dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathBar))) path->GoForward();
        break;
      case kRefresh:
      case kRetry:
        PostCommand(VIEWCMD_REFRESH);
        break;
      case kSort:
      case kView:
        ShowMenu(id);
        break;
      default:
        // Takes the toolbar ids as one range, so a new button must have its id between kAdd and
        // kLock to be handled here.
        if (id >= kAdd && id <= kLock) OnToolbarButton(id);
        break;
    }
  } else if (msg.Type == NotifySubFolders && id == kPathBar) {
    // A segment's drop-down: the sub-folders the manager's cache knows of that folder (none
    // over a locked box).
    auto* path = dynamic_cast<CUIFilePathCtrl*>(msg.pSender);
    if (path == nullptr) return;
    std::vector<CloudFileInfo> children;
    std::vector<std::wstring> folders;
    const std::wstring folder = DisplayPathToRemote(path->GetDropDownFolder());
    if (BoxOpenToThePage() && m_owner.Manager().GetCachedChildren(folder, children))
      for (const CloudFileInfo& child : children)
        if (child.folder) folders.push_back(RemoteToDisplayPath(child.path));
    // Set even when empty, so that an unknown folder or a box that is not open shows no leftovers
    // from the segment opened before.
    path->SetSubFolders(folders);
  } else if (msg.Type == NotifyPathNavigate && id == kPathBar) {
    std::wstring text = msg.pSender->GetText().GetData();
    const std::wstring remote = DisplayPathToRemote(text);
    // The folder already shown is ignored, which keeps a path bar that is merely brought in line
    // with the page from starting another listing.
    if (!EqualsIgnoringCase(remote, m_strCurFolder)) NavigateTo(remote, false, false, false);
  }
}

void CSafeBoxChildOfFileDlg::OnCommand(int command, LPARAM arg) {
  // Checked again here because commands are posted: the box may have locked between the pick and
  // this moment. The lock command itself must always get through.
  if (command != VIEWCMD_LOCK && !BoxOpenToThePage()) return;
  switch (command) {
    case VIEWCMD_SORT_ASCENDING:
    case VIEWCMD_SORT_DESCENDING:
    case VIEWCMD_SORT_BY_NAME:
    case VIEWCMD_SORT_BY_TIME:
    case VIEWCMD_SORT_BY_TYPE:
    case VIEWCMD_SORT_BY_SIZE: {
      int curColumn = -1, curDirection = 0, column = 0, direction = 0;
      GetFolderSortOrder(curColumn, curDirection, -1);
      SortCommandToOrder(command, curColumn, curDirection, column, direction);
      // Applied to the list and then stored for the folder, so the next first fill of this folder
      // sorts the same way.
      ApplySortOrder(column, direction, true);
      if (Config() != nullptr) Config()->SetFolderOrder(RemoteToDisplayPath(m_strCurFolder).c_str(), column, direction);
      break;
    }
    case VIEWCMD_VIEW_DETAILS:
    case VIEWCMD_VIEW_ICONS_48:
    case VIEWCMD_VIEW_ICONS_96:
    case VIEWCMD_VIEW_ICONS_256: {
      const int size = command == VIEWCMD_VIEW_DETAILS ? 16 : command == VIEWCMD_VIEW_ICONS_48 ? 48
                       : command == VIEWCMD_VIEW_ICONS_96 ? 96 : 256;
      ApplyIconSize(size, true);
      if (Config() != nullptr) Config()->SetFolderIconSize(RemoteToDisplayPath(m_strCurFolder).c_str(), size);
      break;
    }
    case VIEWCMD_REFRESH: NavigateTo(m_strCurFolder, true, false, false); break;
    case VIEWCMD_DELETE: DeleteSelected(); break;
    case VIEWCMD_NEW_FOLDER: CreateFolder(); break;
    case VIEWCMD_RENAME: BeginRename(); break;
    case VIEWCMD_UPLOAD: UploadFiles(m_owner.Host().PickUploadFiles(m_owner.GetHWND())); break;
    case VIEWCMD_MOVE_IN: MoveInFromNetDisk(); break;
    case VIEWCMD_PASTE: PasteFromClipboard(); break;
    case VIEWCMD_COPY: CopyToClipboard(false); break;
    case VIEWCMD_CUT: CopyToClipboard(true); break;
    case VIEWCMD_MOVE_OUT: MoveOut(); break;
    case VIEWCMD_MOVE: MoveWithinSafeBox(); break;
    case VIEWCMD_DOWNLOAD: DownloadSelected(); break;
    case VIEWCMD_OPEN: OpenSelected(); break;
    case VIEWCMD_HISTORY: OpenHistory(); break;
    case VIEWCMD_LOCK:
      // A lock posted because of a refusal may arrive after the box was opened anew; it then
      // counts only if the manager reports a refusal in the present opening. Any other lock
      // request runs at once.
      if (arg != kRefusalLock || m_owner.Manager().KeyRefusedInThisOpening()) Lock();
      break;
    default: break;
  }
}

void CSafeBoxChildOfFileDlg::OnTimer(UINT_PTR id) {
  // Makes each timer fire once. It comes before the work, because a handler may start the same
  // timer again, and killing it afterwards would cancel that new wait.
  KillDialogTimer(id);
  switch (id) {
    case kRelistTimer: NavigateTo(m_strCurFolder, true, false, false); break;
    case kRefreshingTimer: SetListState(SAFEBOX_LIST_REFRESHING); break;
    case kCutTimer: MarkCutRows(); break;
    case kImagesTimer: RequestVisibleThumbnails(); break;
    default: break;
  }
}

// The order matters: the status bar gives up the page's picture first, the widths are read while
// the list still exists, the rows release their thumbnails before the thumbnail work stops, and
// the queue is emptied once no further notice can be posted. The base class comes last.
void CSafeBoxChildOfFileDlg::OnDestroy() {
  if (m_statusThumb != nullptr) m_owner.UpdateStatusTexts(L"", L"", nullptr);  // the page's picture goes
  SaveColumnWidths();
  if (auto* waiting = dynamic_cast<CUILabel*>(GetControl(kWaiting))) waiting->StopAnimation();
  ClearRows();
  StopThumbnails();  // no thumbnail notice is posted after this
  ReleaseClipboardData();
  ReleaseQueuedRecords();
  CSafeBoxPage::OnDestroy();
}

// The page's own posts still queued as it goes: moves asked for, the drag's hovered folder and
// the thumbnail notices. None will be handled.
void CSafeBoxChildOfFileDlg::ReleaseQueuedRecords() {
  if (m_hWnd == nullptr) return;  // a null filter would take other windows' messages
  MSG queued{};
  // Each message carries the number of a record in lParam. Removing the message alone would leave
  // that record stored for good; taking it and letting the result go frees it. Equal lower and
  // upper bounds limit each loop to one message.
  while (PeekMessageW(&queued, m_hWnd, WM_SAFEBOX_MOVE_IN, WM_SAFEBOX_MOVE_IN, PM_REMOVE))
    PostedRecords<SafeBoxMoveIn>::Take(static_cast<std::uintptr_t>(queued.lParam));
  while (PeekMessageW(&queued, m_hWnd, WM_SAFEBOX_MOVE_OUT, WM_SAFEBOX_MOVE_OUT, PM_REMOVE))
    PostedRecords<SafeBoxMoveOut>::Take(static_cast<std::uintptr_t>(queued.lParam));
  while (PeekMessageW(&queued, m_hWnd, WM_SAFEBOX_THUMB_NOTICE, WM_SAFEBOX_THUMB_NOTICE, PM_REMOVE))
    PostedRecords<ThumbnailNotice>::Take(static_cast<std::uintptr_t>(queued.lParam));
  while (PeekMessageW(&queued, m_hWnd, WM_LIST_DRAG_HOVER_OPEN, WM_LIST_DRAG_HOVER_OPEN, PM_REMOVE))
    TakeListHoverFolder(queued.lParam);
}

bool CSafeBoxChildOfFileDlg::PreTranslateMessage(const MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_BACK && m_hWnd != nullptr) {
    const HWND focus = ::GetFocus();
    // Backspace means "back" only while the list, the page or its owner has the focus. In an edit
    // field, such as a rename in progress, it falls through and deletes a character.
    if (focus != nullptr && (focus == m_list.GetSafeHwnd() || focus == m_hWnd || focus == m_owner.GetHWND())) {
      if (CUIControl* back = GetControl(kBack); back != nullptr && back->IsEnabled()) back->Activate();
      // The key is swallowed even when the back button is disabled, so it does not reach the list
      // as typing.
      return true;
    }
  }
  return CSafeBoxPage::PreTranslateMessage(msg);
}

LRESULT CSafeBoxChildOfFileDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Most results travel as a number in lParam that stands for a stored record. Taking it hands the
  // record over, so each case takes its number once and passes the result on.
  switch (msg) {
    case WM_SAFEBOX_LISTING:
      // A listing's number this page was not handed shows nothing (the folder stays).
      if (auto folder = TakeSafeBoxResult<std::wstring>(lParam)) OnListingLoaded(std::move(folder));
      return 0;
    case WM_SAFEBOX_LISTING_FAILED:
      if (auto folder = TakeSafeBoxResult<std::wstring>(lParam))
        OnListingFailed(static_cast<int>(wParam), std::move(folder));
      return 0;
    case WM_SAFEBOX_UPLOAD_LISTED:
      // The handler is called whatever the number yields, so it has to cope with a null folder;
      // the listing cases above ignore such a message.
      OnUploadFolderListed(static_cast<int>(wParam), TakeSafeBoxResult<std::wstring>(lParam));
      return 0;
    case WM_SAFEBOX_DELETE_RESULT:
      OnDeleteResult(static_cast<int>(wParam), TakeSafeBoxResult<std::wstring>(lParam));
      return 0;
    case WM_SAFEBOX_MKDIR_RESULT: OnCreateDirResult(TakeSafeBoxResult<SafeBoxNameRequest>(lParam)); return 0;
    case WM_SAFEBOX_RENAME_RESULT: OnRenameResult(TakeSafeBoxResult<SafeBoxNameRequest>(lParam)); return 0;
    case WM_SAFEBOX_TRANSPORT_RESULT:
      // A move out carries its target (this page's copy); a move in carries none. A number
      // the page was not handed tells nothing.
      if (lParam == 0 || TakeSafeBoxResult<std::wstring>(lParam) != nullptr) OnTransportResult(static_cast<int>(wParam));
      return 0;
    case WM_SAFEBOX_MOVE_RESULT:
      // The result carries the folder the items left (a number the page was not handed tells nothing).
      if (TakeSafeBoxResult<std::wstring>(lParam) != nullptr) OnMoveResult(static_cast<int>(wParam));
      return 0;
    case WM_SAFEBOX_MOVE_IN: OnMoveIn(PostedRecords<SafeBoxMoveIn>::Take(static_cast<std::uintptr_t>(lParam))); return 0;
    case WM_SAFEBOX_MOVE_OUT:
      OnMoveOutTarget(PostedRecords<SafeBoxMoveOut>::Take(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case WM_SAFEBOX_TRANSFER_PROGRESS:
      if (const auto item = TakeSafeBoxResult<GroupTransferItem>(lParam)) OnTransferProgress(*item);
      return 0;
    case WM_SAFEBOX_TRANSFERS_DONE: {
      // Runs when the transfers have ended: the selection is cleared, the flag keeps the rows in
      // place for the next listing, and the refresh is delayed so that several endings in a row
      // cause one listing.
      m_list.SelectAllItems(false);
      m_bClearOnList = 0;
      RefreshCurrentFolder(true);
      return 0;
    }
    // The walk over folders moves on one message at a time, so the window stays responsive in
    // between; wParam names the walk for the manager.
    case WM_SAFEBOX_WALK_STEP: m_owner.Manager().WalkNextFolder(static_cast<intptr_t>(wParam)); return 0;
    case WM_SAFEBOX_WALK_DONE: m_owner.Manager().StartDownloads(static_cast<intptr_t>(wParam)); return 0;
    case WM_SAFEBOX_UPDATE_PATH: UpdatePathBar(); return 0;
    case WM_LIST_ICON_SIZE_CHANGED:
      // Type icons at the new size; thumbnails are held per size and asked for again (the
      // size's badges and button icon came with ApplyIconSize, which changed it).
      GiveRowIcons();
      AskForThumbnails();
      return 0;
    case WM_SAFEBOX_THUMBS_LISTED:
    case WM_LIST_INVIEWCHANGED:
      // Thumbnails are wanted only in the icon views and not while pictures are being viewed.
      // Scrolling sends many of these messages, and restarting a 50 ms timer turns them into one
      // request after the view comes to rest.
      if (InIconMode() && !m_bViewingPictures) {
        KillDialogTimer(kImagesTimer);
        SetDialogTimer(kImagesTimer, 50);
      }
      return 0;
    case WM_SAFEBOX_THUMB_NOTICE: OnThumbnailNotice(lParam); return 0;
    case WM_THUMBNAIL_READY: return OnThumbnailImage(wParam);
    case WM_VIEW_COMMAND: OnCommand(static_cast<int>(wParam), lParam); return 0;
    case WM_SAFEBOX_LOCKED: OnSafeBoxLocked(); return 0;
    case WM_LOCK_SAFEBOX:
      // The client is being locked: the box locks whatever the list shows (a failed or a
      // coming listing leaves the lock button off, not the box's key unused).
      OnToolbarButton(kLock);
      return 0;
    case WM_LIST_SELCHANGED: OnSelectionChanged(); return 0;
    case WM_LIST_SORT_CHANGED:
      // A column header the user clicked (the page's own sorting of a fill tells nothing).
      if (lParam != 0 && reinterpret_cast<HWND>(wParam) == m_list.GetSafeHwnd()) SaveFolderSortOrder();
      return 0;
    case WM_LIST_ITEM_OPEN: OnOpenItem(wParam, lParam); return 0;
    case WM_LIST_RENAME_DONE: {
      const auto info = TakeListRename(wParam);
      // Without a stored rename the answer is 1 and no request is made; otherwise the handler's
      // own result goes back to the list.
      return info != nullptr ? OnRenameCommitted(info->row, info->newText.GetString()) : 1;
    }
    case WM_LIST_QUERY_IS_FOLDER: {
      auto* record = static_cast<FileListItem*>(m_list.GetItemData(static_cast<int>(wParam)));
      return record != nullptr && record->isFolder ? 1 : 0;
    }
    // The menu opens once, on the release the list reports; its report of the press
    // (WM_LIST_RCLICK, posted before) opens nothing, or one pick would run twice.
    case WM_LIST_CONTEXT_MENU:
      if (reinterpret_cast<HWND>(wParam) == m_list.GetSafeHwnd()) ShowContextMenu();
      return 0;
    case WM_RBUTTONUP: {
      // The button released over the page itself: within the list's area it is the list's
      // right-click (the list is shown only with rows or an empty folder).
      const LRESULT result = CSafeBoxPage::HandleMessage(msg, wParam, lParam);
      // Comes after the base class has handled the release, whose result is kept and returned once
      // the menu has closed.
      OnRButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return result;
    }
    case WM_LIST_UPLOAD_REQUEST: PostCommand(VIEWCMD_UPLOAD); return 0;
    // The answer is 0 when the drag may start, 1 when the box is not open and -1 when the row has
    // no path or record.
    case WM_LIST_PREPARE_DRAG: return OnBeginDrag(static_cast<int>(wParam));
    case WM_LIST_DRAG_HOVER_OPEN: OnHoverFolder(TakeListHoverFolder(lParam)); return 0;
    default: break;
  }
  return CSafeBoxPage::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
