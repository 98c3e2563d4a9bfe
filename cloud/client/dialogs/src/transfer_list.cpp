// The transfer list: status panel, tabs, the two lists filled from the engine's task
// lists, status messages and the user's row and panel actions.
#include "dialogs/transfer_list.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/task_status.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/list_header.h"
#include "ui/page_sheet.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "foundation/text_format.h"

// One row's data: the engine's item, its position in the result that produced it (the
// row key) and the file's 16-pixel icon.
struct TransferListItem {
  TransferTaskItem item;
  int key = 0;
  // Borrowed from the host's GetIconImage and not released here. It stays null when the host or
  // the engine was missing during the fill.
  Gdiplus::Image* icon = nullptr;
};

namespace {

// The tables outlive the window: a reopened list starts from the last fill.
struct Tables {
  std::vector<TransferListItem> running;
  std::vector<TransferListItem> finished;
  // The engine's counts, not the vector sizes. One result carries both counts but the rows of only
  // one list, so a count can change while its vector stays the same.
  int runningCount = 0;
  int finishedCount = 0;
};
// Built on the first call and shared by all windows of this class. References and row pointers
// taken from it are good only until the next fill or ResetTables.
Tables& TheTables() {
  static Tables tables;
  return tables;
}

constexpr const wchar_t* kCaption = L"Vexa云盘";
constexpr const wchar_t* kRunningTab = L"正在传输的任务";
constexpr const wchar_t* kFinishedTab = L"已完成的任务";
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // 37
// Background draw value of the panels: nine-grid over the group.
constexpr int kPanelDraw = 11;
// The status icon: frames of 52 x 51.
constexpr int kIconFrames = 6;

// Engine display states.
enum SyncState : int { kSyncDownloading = 3, kSyncUploading = 4, kSyncPaused = 6, kSyncError = 7 };

// Cuts at the last backslash, then at the last slash of what remains, so both separators work in
// one path: "a\b/c.txt" becomes "b/c.txt", then "c.txt". A path that ends in a separator gives an
// empty name.
std::wstring NameOf(const std::wstring& path) {
  std::wstring name = path;
  if (const size_t slash = name.find_last_of(L'\\'); slash != std::wstring::npos) name = name.substr(slash + 1);
  if (const size_t slash = name.find_last_of(L'/'); slash != std::wstring::npos) name = name.substr(slash + 1);
  return name;
}

}  // namespace

CDlgSyncDetail::CDlgSyncDetail(ITransferListHost* host, HWND parent)
    : CComSkinDialog(kTemplateId, parent), m_pHost(host) {}

CDlgSyncDetail::~CDlgSyncDetail() = default;

int CDlgSyncDetail::RunningCount() { return TheTables().runningCount; }
int CDlgSyncDetail::FinishedCount() { return TheTables().finishedCount; }
// Replacing the whole object frees both vectors' rows and zeroes the counts. Rows already in a
// list control stay there until the next FillList.
void CDlgSyncDetail::ResetTables() { TheTables() = Tables{}; }

// A zero or negative count gives the bare caption, a count of 3 adds "(3)", and exactly kQueueCap
// adds a plus sign after the number, since the list may hold more than is counted.
std::wstring CDlgSyncDetail::TabCaption(const wchar_t* base, int count) {
  if (count <= 0) return base;
  wchar_t text[64];
  std::swprintf(text, 64, count == kQueueCap ? L"%ls(%d+)" : L"%ls(%d)", base, count);
  return text;
}

std::wstring CDlgSyncDetail::StateText(const TransferTaskItem& item, bool syncRuns) {
  // A stopped sync overrides the item's own state, so every row reads as paused, whatever the
  // engine last reported for it.
  if (!syncRuns) return L"已暂停";
  switch (item.state) {
    case kTransferFinished: return L"传输完成";
    case kTransferUpload:
      // The order of the tests matters: an item in its instant check shows that text even if it
      // has not started, and the priority wording appears only once it has started.
      if (item.instantCheck) return L"检查秒传";
      if (!item.started) return L"等待上传";
      return item.prioritized ? L"优先上传" : L"正在上传";
    case kTransferFailed: return L"同步出错";
    case kTransferDownload:
      if (!item.started) return L"等待下载";
      return item.prioritized ? L"优先下载" : L"正在下载";
    case kTransferPaused: return L"已暂停";
    case kTransferWaitUpload: return item.waitsForDisk ? L"磁盘繁忙等待" : L"等待上传";
    case kTransferWaitDownload: return L"等待下载";
    default: return L"";
  }
}

// Without a host the sync counts as stopped, which also keeps OnTaskList from arming the refresh
// timer.
bool CDlgSyncDetail::SyncRuns() { return m_pHost != nullptr && m_pHost->IsSyncRunning(); }

// Null when the control does not exist yet or is not a list, so callers must check the result.
CUIList* CDlgSyncDetail::GetList(int id) { return dynamic_cast<CUIList*>(GetControl(id)); }

bool CDlgSyncDetail::CreateWindowFor(HWND owner) {
  // A living window is reused, so calling this again is cheap. IsWindow also catches a handle
  // whose window is already gone.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  return Create(owner, L"传输列表", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, kWidth, kHeight) != nullptr;
}

BOOL CDlgSyncDetail::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(kWidth, kHeight, false);
  // From here on the host knows this window as a receiver of status messages. OnDestroy undoes it.
  if (m_pHost != nullptr) m_pHost->RegisterStatusWindow(m_hWnd);
  // When the sync runs but nothing is being transferred, the running list would be empty, so the
  // finished tab is chosen.
  if (SyncRuns() && m_pEngine != nullptr && !m_pEngine->IsTransferring()) {
    if (auto* tabs = dynamic_cast<CUIPageSheet*>(GetControl(kTabs))) tabs->SelectById(kTabFinished);
  }
  return TRUE;
}

// The order of the AddColumn calls fixes the column numbers that SetRow, OnTaskStatus and
// OnRowButton use. Running: 0 name, 1 to 3 buttons, 4 size, 5 state, 6 progress. Finished: 0 name,
// 1 icon, 2 size, 3 time. Inserting a column means changing those methods too.
void CDlgSyncDetail::SetupList(CUIList* list, bool running) {
  if (list == nullptr) return;
  list->SetShowHeader(true);
  if (list->GetHeader() != nullptr) list->GetHeader()->SetEnabled(false);  // no sorting
  list->SetItemHeight(26);
  // Rows of the running list are worked through their buttons only; selecting is left to the
  // finished list.
  list->SetCanSelect(!running);
  if (running) {
    list->AddColumn(L"文件名", 240, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    list->AddColumn(L"", 26, UILISTCOL_BUTTON1);
    list->AddColumn(L"", 26, UILISTCOL_BUTTON2);
    list->AddColumn(L"", 26, UILISTCOL_BUTTON3);
    list->AddColumn(L"大小  ", 74, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    list->AddColumn(L"状态", 90, UILISTCOL_NORMAL, kCentredLine);
    list->AddColumn(L"进度", 100, UILISTCOL_PROGRESS);
    const wchar_t* tips[3] = {L"优先传输|正在优先传输", L"暂停|已暂停", L"取消传输"};
    for (int b = 1; b <= 3; ++b) {
      list->SetButtonSize(b, 24, 24);
      list->SetButtonTip(b, tips[b - 1]);
    }
  } else {
    list->AddColumn(L"文件名", 340, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    list->AddColumn(L"", 40, UILISTCOL_ICON);
    list->AddColumn(L"大小  ", 100, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    list->AddColumn(L"时间", 110, UILISTCOL_NORMAL, kCentredLine);
  }
}

void CDlgSyncDetail::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int L = c.left, T = c.top, R = c.right, W = c.right - c.left;
  auto box = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
  // Turns a box's edges into the four arguments the Add methods take and hands back the control
  // that the given method made. The result can be null, hence the tests around the calls below.
  auto add = [&](auto adder, int id, RECT r, const wchar_t* text = nullptr) {
    return (this->*adder)(id, r.left, r.top, r.right, r.bottom, text);
  };
  add(&CSkinDialog::AddGroup, kStatusPanel, box(L + 20, T + 55, W - 40, 70));
  if (CUILabel* icon = add(&CSkinDialog::AddLabel, kStatusIcon, box(L + 30, T + 65, 52, 51))) {
    icon->SetFrameCount(kIconFrames);
    icon->SetFrameSize(52, 51);
  }
  // The text starts at L + 88 and is W - 310 wide, so it ends at R - 222, two pixels short of the
  // cancel button at R - 220. Changing one of these numbers means checking the other.
  if (CUILabel* text = add(&CSkinDialog::AddLabel, kStatusText, box(L + 88, T + 65, W - 310, 50), L"暂无"))
    text->SetTextStyle(0);
  add(&CSkinDialog::AddProgressBar, kProgress, box(L + 88, T + 88, W - 320, 18));
  add(&CSkinDialog::AddButton, kPauseAll, box(R - 120, T + 75, 90, 30), L"全部暂停");
  // Three buttons share this rectangle, so at most one of them may be visible at a time.
  // UpdateControls keeps to that once lists and status messages arrive.
  add(&CSkinDialog::AddButton, kResume, box(R - 120, T + 75, 90, 30), L"恢复传输");
  add(&CSkinDialog::AddButton, kRetry, box(R - 120, T + 75, 90, 30), L"重试");
  add(&CSkinDialog::AddButton, kCancelAll, box(R - 220, T + 75, 90, 30), L"全部取消");
  add(&CSkinDialog::AddButton, kClearHistory, box(L + 460, T + 485, 260, 20), L"清除历史记录");
  // 全部暂停 and 恢复传输 share one place: only the one the sync's state asks for is shown
  // until the first list refines it (the other, made later, would lie over it and take its clicks).
  SetControlVisible(kPauseAll, SyncRuns());
  SetControlVisible(kResume, !SyncRuns());
  SetControlVisible(kRetry, false);
  SetControlVisible(kCancelAll, false);
  SetControlVisible(kClearHistory, false);
  const RECT frame = box(L + 20, T + 160, W - 40, 320);
  add(&CSkinDialog::AddGroup, kListFrame, frame);
  // The tabs run from T + 135 to T + 161 and the frame begins at T + 160, so the two overlap by
  // one pixel and show no gap.
  if (auto* tabs = dynamic_cast<CUIPageSheet*>(add(&CSkinDialog::AddPageSheet, kTabs, box(L + 20, T + 135, W - 40, 26)))) {
    tabs->AddPage(kTabRunning, kRunningTab);
    tabs->AddPage(kTabFinished, kFinishedTab);
  }
  RECT inner = frame;
  InflateRect(&inner, -3, -3);
  // Both lists fill the same rectangle, three pixels inside the frame. Switching tabs shows one
  // and hides the other.
  SetupList(add(&CSkinDialog::AddList, kRunningList, inner), true);
  SetupList(add(&CSkinDialog::AddList, kFinishedList, inner), false);
  SetControlVisible(kFinishedList, false);
  if (CUILabel* empty = AddLabel(kEmptyLabel, inner.left, inner.top + 30, inner.right, inner.top + 50,
                                 L"正在获取任务列表....")) {
    empty->SetTextStyle(kCentredLine);
  }
}

void CDlgSyncDetail::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  for (int id : {kStatusPanel, kListFrame}) {
    if (auto* group = dynamic_cast<CUIGroup*>(GetControl(id)); group != nullptr && LoadImage(L"bg_common_tab.png", image)) {
      image.rcStyleBox = RECT{6, 6, 6, 6};
      group->SetImage(image, kPanelDraw);
    }
  }
  // Without an engine the state is 0, which matches none of the cases below and leaves the
  // single-frame "ok" icon.
  int state = m_pEngine != nullptr ? m_pEngine->GetSyncStatus() : 0;
  const wchar_t* iconName = L"status_icon_ok.png";
  int frames = 1;
  if (state == kSyncDownloading || state == kSyncUploading) {
    iconName = L"status_icon_syncing.png";
    frames = kIconFrames;
  } else if (state == kSyncError) {
    iconName = L"status_icon_warning.png";
  } else if (state == kSyncPaused) {
    iconName = L"status_icon_pause.png";
  }
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kStatusIcon)); icon != nullptr && LoadImage(iconName, image, frames)) {
    // The frame count has to match the picture just loaded: CreateFrameControls set it to six, but
    // only the syncing picture is loaded with six frames.
    icon->SetFrameCount(frames);
    icon->SetImage(image.pImage);
    if (frames > 1) icon->StartAnimation(100);
  }
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress)); bar != nullptr && LoadImage(L"prg_detail_all.png", image, 2))
    bar->SetForeImage(image);
  for (int id : {kPauseAll, kResume, kRetry, kCancelAll}) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id)); button != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
      button->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p", L"setting_btn_cancel_d");
  }
  SetButtonTextStyles(kClearHistory, L"link_n", L"link_f", L"link_p", L"link_d");
  if (auto* tabs = dynamic_cast<CUIPageSheet*>(GetControl(kTabs))) {
    if (LoadImage(L"btn_common_tab.png", image, 4)) tabs->SetImages(image, nullptr);
    TUIFontInfo n, f, p, d;
    if (Skin() != nullptr && Skin()->GetFont(L"setting_tab_n", n)) {
      // The normal style is the one required. Each missing state takes its place, so the tabs
      // never get an unfilled style.
      if (!Skin()->GetFont(L"setting_tab_f", f)) f = n;
      if (!Skin()->GetFont(L"setting_tab_p", p)) p = n;
      if (!Skin()->GetFont(L"setting_tab_d", d)) d = n;
      tabs->SetTextStyles(n, f, p, d);
    }
  }
  for (int id : {kRunningList, kFinishedList}) {
    CUIList* list = GetList(id);
    if (list == nullptr) continue;
    if (LoadImage(L"list_scroll_v.png", image, 4)) list->SetVScrollImage(image);
    if (LoadImage(L"list_status_bg.png", image, 6)) list->SetItemStatusImage(image);
    if (LoadImage(L"prg_detail_info.png", image, 2)) list->SetProgressBarImage(image);
    if (LoadImage(L"list_title.png", image, 3)) list->SetHeaderImage(image);
    if (id == kRunningList) {
      const wchar_t* buttons[3] = {L"prize\\trans_prior.png", L"prize\\trans_pause.png", L"prize\\trans_cancel.png"};
      for (int b = 1; b <= 3; ++b)
        if (LoadImage(buttons[b - 1], image, 8)) list->SetButtonImage(b, image);  // 4 states, then toggled on
    }
  }
  if (CUILabel* empty = SetLabelFont(kEmptyLabel, L"com_dlg_default")) {
    // Only the colour of the skin's font is changed; face and size stay as the skin gives them.
    TUIFontInfo font = empty->GetFont();
    font.crText = RGB(128, 128, 128);
    empty->SetFont(font);
  }
  // Kept in a member because SetRow puts it on each finished row. Rows filled before this load
  // would get an empty picture.
  LoadImage(L"icon_sync_done.png", m_doneImage);
}

void CDlgSyncDetail::InitControlTexts() { SetControlText(kFrameTitle, L"传输列表"); }

void CDlgSyncDetail::ShowAndRefresh() {
  // Acts only on a window that exists and is hidden. For a visible one the call does nothing, so
  // it does not disturb what the user is looking at.
  if (m_hWnd == nullptr || !IsWindow(m_hWnd) || IsWindowVisible(m_hWnd)) return;
  if (auto* tabs = dynamic_cast<CUIPageSheet*>(GetControl(kTabs))) tabs->SelectById(m_nCurrentTab);
  // Clears the controls but not the tables, so rows from the last showing are gone before the
  // window appears. Refresh then fills the lists ahead of ShowWindow.
  for (int id : {kRunningList, kFinishedList})
    if (CUIList* list = GetList(id)) list->RemoveAll();
  if (UseLayered()) UpdateLayered(-1, false);
  Refresh();
  ::ShowWindow(m_hWnd, SW_SHOW);
}

int CDlgSyncDetail::Refresh() {
  // The visible tab decides which list is fetched: 1 for finished, 0 for running. The other list
  // keeps its old rows until its tab is chosen.
  if (m_pEngine != nullptr) RequestTaskList(m_nCurrentTab == kTabFinished ? 1 : 0);
  return 1;
}

int CDlgSyncDetail::RequestTaskList(int kind) {
  TransferTaskList result;
  // The engine fills the result during the call, so OnTaskList runs before this returns. When the
  // fetch fails, tables and rows stay as they are.
  if (m_pEngine != nullptr && m_pEngine->GetTaskList(kind, result)) OnTaskList(result);
  return 1;
}

void CDlgSyncDetail::OnTaskList(const TransferTaskList& result) {
  if (result.kind != 0 && result.kind != 1) return;
  const bool running = result.kind == 0;
  Tables& t = TheTables();
  std::vector<TransferListItem>& table = running ? t.running : t.finished;
  const bool syncRuns = SyncRuns();
  // With the sync stopped and the running tab open, the result is not stored: the rows known so
  // far stay in the table and FillList shows them as paused.
  if (syncRuns || m_nCurrentTab == kTabFinished) {
    t.finishedCount = result.finishedCount;
    // A stopped sync leaves the running count alone, so the tab goes on showing the number of
    // transfers that are waiting.
    if (syncRuns) t.runningCount = result.runningCount;
    table.clear();
    table.reserve(result.items.size());
    int key = 0;
    for (const TransferTaskItem& item : result.items) {
      // Keys are positions: three items get 0, 1 and 2. They are unique only within one fill, so a
      // key must not be kept across a refresh.
      TransferListItem row{item, key++, nullptr};
      if (m_pHost != nullptr && m_pEngine != nullptr) row.icon = m_pHost->GetIconImage(m_pEngine->ToLocalPath(item.path));
      table.push_back(std::move(row));
    }
  }
  FillList(GetList(running ? kRunningList : kFinishedList), running);
  // Keeps the list polling: the timer fires once, OnTimer calls Refresh, and the result arrives
  // here and arms it again. Once the sync stops, the chain ends.
  if (syncRuns) SetRefreshTimer(1000);
}

void CDlgSyncDetail::FillList(CUIList* list, bool running) {
  // Comes before the null test, so captions, buttons and the empty label are updated even if the
  // list control is missing.
  UpdateControls();
  if (list == nullptr) return;
  const std::vector<TransferListItem>& table = running ? TheTables().running : TheTables().finished;
  const bool syncRuns = SyncRuns();
  const int selected = list->GetCurSel();
  // Drawing is off while rows change and comes back in one step below, so a refresh each second
  // does not flicker.
  list->SetRedraw(false, false);
  list->SelectItem(-1);
  while (list->GetCount() > static_cast<int>(table.size())) list->RemoveAt(list->GetCount() - 1);
  // Rows are reused in place. With 5 rows shown and 3 in the table, the two at the end were just
  // removed and the first 3 are overwritten; with 2 shown and 3 in the table, SetRow inserts the
  // third.
  for (size_t row = 0; row < table.size(); ++row) SetRow(list, static_cast<int>(row), table[row], running, syncRuns);
  // The selection returns by row number, not by file, and is dropped when the list has become
  // shorter than that.
  if (selected >= 0 && selected < list->GetCount()) list->SelectItem(selected);
  list->SetRedraw(true, true);
  if (UseLayered()) UpdateLayered(-1, false);
}

void CDlgSyncDetail::SetRow(CUIList* list, int row, const TransferListItem& entry, bool running, bool syncRuns) {
  const TransferTaskItem& item = entry.item;
  const std::wstring name = NameOf(item.path);
  // Rows must be set in rising order without gaps, because a new row is inserted at exactly the
  // row number given.
  if (row >= list->GetCount()) {
    list->InsertTextItem(row, name.c_str());
  } else {
    list->SetItemText(row, 0, name.c_str());
  }
  list->SetItemVisible(row, true);
  list->SetItemText(row, running ? 4 : 2, static_cast<LPCWSTR>(FormatSizeTextEx(item.size)));
  // The key ties the row to its table entry; FindRunning reads it back when a button is clicked.
  list->SetItemData(row, static_cast<UINT_PTR>(entry.key));
  if (!running) {
    TUIImageInfo icon;
    icon.pImage = entry.icon;
    list->SetItemIconImage(row, icon);
    list->SetItemImage(row, 1, m_doneImage);
    // The text from RelativeTime is a temporary that lives until the end of this statement, so its
    // pointer must not be stored for later use.
    list->SetItemText(row, 3, m_pHost != nullptr ? m_pHost->RelativeTime(item.finishTime).c_str() : L"");
    return;
  }
  list->SetItemText(row, 5, StateText(item, syncRuns).c_str());
  // Keeps the bar within its range: 130 is shown as 100 and -5 as 0.
  list->SetItemValue(row, std::clamp(item.progress, 0, 100));
  const bool paused = item.state == kTransferPaused;
  list->SetItemColumnCheck(row, 1, item.prioritized);
  list->SetItemColumnCheck(row, 2, paused);
  if (item.state == kTransferFailed) {
    for (int column = 1; column <= 3; ++column) list->SetItemColumnEnable(row, column, false);
  } else {
    // Moving an item to the front makes sense only for a transfer that can run, so a paused item
    // or a stopped sync turns the button off. The pause button stays on, since it is also the way
    // to resume.
    list->SetItemColumnEnable(row, 1, syncRuns && !paused);
    list->SetItemColumnEnable(row, 2, true);
    list->SetItemColumnEnable(row, 3, syncRuns);
  }
}

// Sets tab captions, the empty label and the visible buttons from the tables, the current tab and
// the engine's state. It changes no data, so it can be called after any event.
void CDlgSyncDetail::UpdateControls() {
  const Tables& t = TheTables();
  if (auto* tabs = dynamic_cast<CUIPageSheet*>(GetControl(kTabs))) {
    for (int i = 0; i < tabs->GetCount(); ++i) {
      CUIControl* page = tabs->GetItemAt(i);
      if (page == nullptr) continue;
      const bool isRunning = static_cast<int>(page->GetID()) == kTabRunning;
      page->SetText(TabCaption(isRunning ? kRunningTab : kFinishedTab, isRunning ? t.runningCount : t.finishedCount).c_str());
    }
  }
  const bool onRunning = m_nCurrentTab == kTabRunning;
  if (onRunning) {
    SetControlVisible(kEmptyLabel, t.runningCount == 0);
    // An empty list during progress messages means that the rows have not been fetched yet, so the
    // label speaks of refreshing instead of saying that nothing is being transferred.
    if (t.runningCount == 0)
      SetControlText(kEmptyLabel, m_nLastStatusType != kTransferStatusProgress ? L"没有正在传输的任务" : L"正在刷新任务列表");
  } else {
    SetControlVisible(kEmptyLabel, t.finishedCount == 0);
    if (t.finishedCount == 0) SetControlText(kEmptyLabel, L"没有已完成任务");
  }
  SetControlVisible(kClearHistory, !onRunning);
  SetControlEnabled(kClearHistory, t.finishedCount != 0);
  const bool syncRuns = SyncRuns();
  // Asks the engine only while the sync runs, so pause and cancel are hidden for a stopped sync
  // even if the engine is still busy.
  const bool transferring = syncRuns && m_pEngine != nullptr && m_pEngine->IsTransferring();
  SetControlVisible(kPauseAll, transferring);
  SetControlVisible(kCancelAll, transferring);
  SetControlVisible(kResume, !syncRuns);
  SetControlVisible(kRetry, false);
  SetControlVisible(kRunningList, onRunning);
  SetControlVisible(kFinishedList, !onRunning);
  // While a failure is told (or the engine is in its error state) 重试 stands where 全部暂停
  // would: the transfers wait for the cause to go.
  if (m_bFailureShown || (m_pEngine != nullptr && m_pEngine->GetSyncStatus() == kSyncError)) {
    SetControlVisible(kResume, false);
    SetControlVisible(kPauseAll, false);
    SetControlVisible(kRetry, true);
    SetControlVisible(kCancelAll, true);
  }
}

void CDlgSyncDetail::ShowStatus(int type, const std::wstring& text) {
  auto* icon = dynamic_cast<CUILabel*>(GetControl(kStatusIcon));
  if (icon != nullptr) {
    const bool animated = type == kTransferStatusProgress || type == kTransferStatusResuming;
    const wchar_t* name = animated                  ? L"status_icon_syncing.png"
                          : type == kTransferStatusPaused   ? L"status_icon_pause.png"
                          : type == kTransferStatusError    ? L"status_icon_warning.png"
                                                    : L"status_icon_ok.png";
    // Stopping the animation first makes the IsAnimating test below false, so a still picture is
    // always loaded after a moving one.
    if (!animated) {
      icon->StopAnimation();
      icon->SetFrameCount(1);
      icon->ResetAnimation();
    }
    // Progress messages arrive again and again. An icon already turning keeps its picture and its
    // frame, so the animation does not jump back to the start each time.
    if (!icon->IsAnimating()) {
      TUIImageInfo image;
      LoadImage(name, image, animated ? kIconFrames : 1);
      icon->SetImage(image.pImage);
    }
    if (animated) {
      icon->SetFrameCount(kIconFrames);
      if (!icon->IsAnimating()) icon->StartAnimation(100);
    }
  }
  SetControlText(kStatusText, text.c_str());
}

void CDlgSyncDetail::OnTaskStatus(WPARAM wType, LPARAM info) {
  TaskStatusMessage status(info);  // released once, whatever the type
  const int type = static_cast<int>(wType);
  // Saved before the member is overwritten at the end; the last step needs it to tell the first
  // progress message from the following ones.
  const int previous = m_nLastStatusType;
  auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kProgress));
  auto setBar = [&](int value, bool visible) {
    if (bar == nullptr) return;
    bar->SetValue(static_cast<UINT>(value));
    bar->SetVisible(visible);
  };
  // Set before the switch because UpdateControls, called from most cases, reads it. Any message
  // that is not an error takes the retry button away again, unless the engine itself still reports
  // its error state.
  m_bFailureShown = type == kTransferStatusError;
  switch (type) {
    case kTransferStatusPaused:
    case kTransferStatusResuming: {
      setBar(0, false);
      const bool paused = type == kTransferStatusPaused;
      ShowStatus(type, paused ? L"\n传输已暂停。" : L"\n正在恢复传输...");
      if (CUIList* list = GetList(kRunningList)) {
        for (int row = 0; row < list->GetCount(); ++row) {
          // Writes straight into the rows without touching the tables, so the change shows at
          // once. The next FillList replaces it with the state from the tables.
          list->SetItemText(row, 5, paused ? L"已暂停" : L"正在恢复");
          list->SetItemColumnEnable(row, 1, false);
          list->SetItemColumnEnable(row, 3, false);
        }
      }
      UpdateControls();
      break;
    }
    case kTransferStatusDone:
      setBar(100, false);
      ShowStatus(type, L"\n所有文件已经传输完成。");
      UpdateControls();
      // Fetches the lists again shortly after the end, so the finished transfers leave the running
      // rows without waiting for the user.
      SetRefreshTimer(300);
      break;
    case kTransferStatusError: {
      setBar(100, false);
      std::wstring text = L"\n";
      // As yields null when the message carries no sync error record; the status line is then just
      // the line break. The text is copied while status still holds the record.
      if (const auto* error = status.As<CTaskStatusSyncErrorInfo>()) text += error->text;
      ShowStatus(type, text);
      UpdateControls();
      break;
    }
    case kTransferStatusProgress: {
      int percent = 0, seconds = 0;
      if (const auto* progress = status.As<CTaskStatusProgressInfo>()) {
        percent = progress->percent;
        seconds = progress->value24;
      }
      // A value out of range is treated as unknown and shown as 0, not cut to the nearest end: 101
      // gives 0, not 100.
      if (percent < 0 || percent > 100) percent = 0;
      setBar(percent, true);
      wchar_t head[64];
      std::swprintf(head, 64, L"当前进度：%d%%", percent);
      std::wstring text = head;
      const std::wstring remaining =
          m_pHost != nullptr ? m_pHost->RemainingTime(static_cast<unsigned int>(std::max(seconds, 0))) : L"";
      // With 42 percent and no estimate the line is "当前进度：42%"; the comma is added only when a
      // remaining time follows it.
      if (!remaining.empty()) text += L"," + remaining;
      ShowStatus(type, text);
      UpdateControls();
      break;
    }
    default:
      break;
  }
  m_nLastStatusType = type;
  // Only the change into progress starts the timer. Later progress messages leave it alone, as
  // OnTaskList arms it after each fetch.
  if (type == kTransferStatusProgress && previous != kTransferStatusProgress) SetRefreshTimer(1000);
}

// Looks up by the row's stored key instead of using the row number as an index. The pointer leads
// into the shared table and dies with the next fill, so it must not be held across a message box
// or a Refresh.
const TransferListItem* CDlgSyncDetail::FindRunning(int row) {
  CUIList* list = GetList(kRunningList);
  if (list == nullptr || row < 0 || row >= list->GetCount()) return nullptr;
  const int key = static_cast<int>(list->GetItemData(row));
  for (const TransferListItem& entry : TheTables().running)
    if (entry.key == key) return &entry;
  return nullptr;
}

void CDlgSyncDetail::OnRowButton(int row, int column) {
  const TransferListItem* entry = FindRunning(row);
  if (column == 1) {
    if (entry != nullptr && !entry->item.path.empty() && m_pEngine != nullptr) {
      if (!entry->item.prioritized) {
        m_pEngine->PrioritizeTask(m_pEngine->ToLocalPath(entry->item.path));
      } else {
        // An item already in front is not sent to the engine again. The notice is posted, so its
        // box opens after this click has been handled.
        PostMessageW(m_hWnd, WM_SYNCDETAIL_ALREADY_FIRST, 0, 0);
      }
    }
  } else if (column == 2) {
    if (entry != nullptr && m_pEngine != nullptr) {
      const bool paused = entry->item.state == kTransferPaused;
      // Sets the mark to the state in the table, not to the one being asked for. The mark changes
      // when a later fill brings the item's new state.
      if (CUIList* list = GetList(kRunningList)) list->SetItemColumnCheck(row, 2, paused);
      if (paused) {
        m_pEngine->ResumeTask(entry->item.path);
      } else {
        m_pEngine->PauseTask(entry->item.path);
      }
    }
  } else if (column == 3) {
    // Posted because OnCancelTask opens a question box, which would otherwise run its message loop
    // inside the list's click notification.
    PostMessageW(m_hWnd, WM_SYNCDETAIL_CANCEL_TASK, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
  } else {
    return;
  }
  // Shared by all three buttons: the short delay gives the engine time to act before the list is
  // fetched again.
  SetRefreshTimer(300);
}

// Sorts an item by how it has to be cancelled: 1 stops an upload, 2 stops a download, 3 removes a
// failed item, 0 does nothing. m_pEngine must not be null, which OnCancelTask checks first.
int CDlgSyncDetail::CancelKind(const TransferTaskItem& item) {
  switch (item.state) {
    case kTransferUpload:
    case kTransferWaitUpload:
      return 1;
    case kTransferDownload:
    case kTransferWaitDownload:
      return 2;
    case kTransferPaused:
      // A paused item does not tell its direction, so the engine's current work decides. If it is
      // both downloading and uploading, the download wins.
      if (m_pEngine->IsDownloading()) return 2;
      return m_pEngine->IsUploading() ? 1 : 0;
    case kTransferFailed:
      return 3;
    default:
      return 0;
  }
}

void CDlgSyncDetail::OnCancelTask(int row, int) {
  CUIList* list = GetList(kRunningList);
  if (list == nullptr || row < 0 || row >= list->GetCount()) return;
  const std::wstring name = list->GetItemText(row, 0).GetData();
  const TransferListItem* asked = FindRunning(row);
  if (name.empty() || m_pHost == nullptr || m_pEngine == nullptr || asked == nullptr || asked->item.path.empty()) return;
  // What the user is asked about: the question's box lets the refresh timer run, which fills
  // the rows again, and a transfer that ends meanwhile moves the others up.
  const std::wstring path = asked->item.path;
  const int kind = CancelKind(asked->item);
  wchar_t question[600];
  std::swprintf(question, 600, L"确定要取消 “%ls” 吗？", name.c_str());
  if (m_pHost->ShowMessage(m_hWnd, question, kCaption, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  // The transfer named, as it stands now; one that ended, or turned into another kind (a
  // failed item's cancel removes the file), is left alone.
  const TransferListItem* entry = nullptr;
  for (const TransferListItem& candidate : TheTables().running)
    if (candidate.item.path == path && CancelKind(candidate.item) == kind) {
      entry = &candidate;
      break;
    }
  if (entry == nullptr) return;
  const std::wstring local = m_pEngine->ToLocalPath(path);
  switch (kind) {
    case 1:
      m_pEngine->CancelOutUpload(local);
      break;
    case 2:
      m_pEngine->CancelDownload(local, 1);
      break;
    case 3:
      m_pEngine->RemoveItem(local, 0);
      // Follows the removal, so that the sync starts over without the failed item.
      m_pEngine->RestartSync();
      break;
    default:
      break;
  }
}

void CDlgSyncDetail::OnAlreadyFirst() {
  // No button flags are given, so the box has a single OK button and its result is not needed.
  if (m_pHost != nullptr) m_pHost->ShowMessage(m_hWnd, L"该任务已经在优先传输中。", kCaption, MB_ICONWARNING);
}

void CDlgSyncDetail::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifySelectionChanged && id == kTabs) {
    // The new tab has to be stored before Refresh, which uses it to choose the list to fetch.
    if (auto* tabs = dynamic_cast<CUIPageSheet*>(msg.pSender)) m_nCurrentTab = tabs->GetCurSelId();
    Refresh();
    return;
  }
  if (msg.Type != NotifyClick) return;
  switch (id) {
    case kPauseAll:
      // The two buttons are swapped before the host is called, so the click has a visible effect
      // at once. The next UpdateControls sets them from the real state.
      SetControlVisible(kResume, true);
      SetControlVisible(kPauseAll, false);
      if (m_pHost != nullptr) m_pHost->PauseSync();
      break;
    case kResume:
      SetControlVisible(kResume, false);
      SetControlVisible(kPauseAll, true);
      if (m_pHost != nullptr) m_pHost->ResumeSync();
      Refresh();
      break;
    case kClearHistory:
      if (m_pHost != nullptr &&
          m_pHost->ShowMessage(m_hWnd, L"您确定清空所有历史传输记录吗？", kCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        if (m_pEngine != nullptr) m_pEngine->ClearFinishCount();
        // Drops a refresh that may be up to a second away and asks for one in 300 ms, so the
        // emptied history shows soon after the user agrees.
        KillDialogTimer(kRefreshTimer);
        SetRefreshTimer(300);
      }
      break;
    case kCancelAll:
      if (m_pEngine != nullptr) m_pEngine->CancelAllOutUploads();
      break;
    case kRetry:
      if (m_pEngine != nullptr) m_pEngine->RestartSync();
      break;
    case kFrameClose:
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);  // not from inside the click
      break;
    case kRunningList:
      // For a click in the running list, wParam carries the row and lParam the column.
      OnRowButton(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
      break;
    default:
      break;
  }
}

void CDlgSyncDetail::SetRefreshTimer(UINT ms) { SetDialogTimer(kRefreshTimer, ms); }

void CDlgSyncDetail::OnTimer(UINT_PTR id) {
  if (id != kRefreshTimer) return;
  // Makes the timer fire once per arming. It has to come before Refresh, which may arm the timer
  // again through OnTaskList; killing it afterwards would end the polling.
  KillDialogTimer(kRefreshTimer);
  Refresh();
}

// Handles the status message and the two messages the window posts to itself; all others go to the
// base class. OnTaskStatus must be reached for each WM_TASK_STATUS, as it gives back the record's
// reference.
LRESULT CDlgSyncDetail::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TASK_STATUS:
      OnTaskStatus(wParam, lParam);
      return 0;
    case WM_SYNCDETAIL_CANCEL_TASK:
      OnCancelTask(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_SYNCDETAIL_ALREADY_FIRST:
      OnAlreadyFirst();
      return 0;
    default:
      return CComSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

void CDlgSyncDetail::OnDestroy() {
  // Unregistering comes before the queue is emptied. In the other order, a record posted between
  // the two steps would stay in the queue with its reference still held.
  if (m_pHost != nullptr) m_pHost->UnregisterStatusWindow(m_hWnd);
  ReleaseQueuedTaskStatus(m_hWnd);  // posted before the unregistering, never to be handled
  KillDialogTimer(kRefreshTimer);
  CSkinDialog::OnDestroy();
}
