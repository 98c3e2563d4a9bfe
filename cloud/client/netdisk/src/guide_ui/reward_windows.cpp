// The reward pane, the task tip and the prize dialog (see reward_windows.h).
#include "netdisk/reward_windows.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "netdisk/reward_tasks.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"

namespace netdisk {

namespace {

// Handle of the prize dialog now open, or null. It is atomic so that IsPrizeInfoShowing can read
// it without a lock.
std::atomic<HWND> g_prizeWindow{nullptr};

constexpr int kRowTop = 40;     // first task row below the pane's header
// With five rows the last one starts at 40 + 4 * 56 = 264 and its reward text ends at 310.
constexpr int kRowHeight = 56;
constexpr int kTipWidth = 240, kTipHeight = 90;

void ApplyFont(CUIControl* control, const char* name) {
  TUIFontInfo font;
  // Widened character by character, which is right for plain ASCII font names only.
  std::wstring wide(name, name + std::char_traits<char>::length(name));
  if (control == nullptr || !CComSkinDialog::Skin() || !CComSkinDialog::Skin()->GetFont(wide.c_str(), font)) return;
  if (auto* button = dynamic_cast<CUIButton*>(control))
    button->SetTextStyles(font, font, font, font);
  else if (auto* label = dynamic_cast<CUILabel*>(control))
    label->SetFont(font);
}

// If the label or the picture is missing, the label keeps what it had.
void SetLabelImage(CSkinDialog& dlg, int id, const wchar_t* name) {
  TUIImageInfo image;
  if (auto* label = dynamic_cast<CUILabel*>(dlg.GetControl(id)); label && CComSkinDialog::LoadImage(name, image))
    label->SetImage(image.pImage);
}

void AddBackground(CComSkinDialog& dlg, const wchar_t* name) {
  TUIImageInfo image;
  RECT layout{};
  // Needs the layout rectangle, so it must be set before the skin is; without it no background is
  // added.
  if (CComSkinDialog::LoadImage(name, image) && dlg.GetLayoutPos(layout))
    dlg.AddBkImage(image.pImage, image.rcSource, layout, 15, 4, RECT{0, 0, 0, 0});
}

// The pane and the tip keep the size they were created with and have no frame.
void StartUnframed(CComSkinDialog& dlg) {
  RECT rc{};
  GetClientRect(dlg.GetHWND(), &rc);
  // The order counts: CreateFrameControls may read the layout rectangle, as the tip's does, and
  // InitFrameSkin looks up by id the controls made just before it.
  dlg.SetLayoutPos(rc);
  dlg.CreateFrameControls();
  dlg.InitFrameSkin();
}

}  // namespace

std::wstring FormatPrizeSize(int64_t bytes, bool decimals) {
  // Sizes below 1T are cut to whole units, so 512 stays 512M and 1536 gives 1G. From 1T up to 10T
  // a broken size gets one decimal if asked for: 2726297 gives 2.6T with decimals and 2T without.
  // Exact terabytes and anything from 10T on are written whole.
  const long long m = std::max<int64_t>(0, bytes) / 1024 / 1024;
  wchar_t text[48];
  if (m < 1024)
    std::swprintf(text, 48, L"%lldM", m);
  else if (m < 1048576)
    std::swprintf(text, 48, L"%lldG", m / 1024);
  else if (m < 10485760 && m % 1048576 != 0 && decimals)
    std::swprintf(text, 48, L"%.1fT", static_cast<double>(m) / 1024 / 1024);
  else
    std::swprintf(text, 48, L"%lldT", m / 1024 / 1024);
  return text;
}

// ---- the pane ----

const CDlgTaskList::Row CDlgTaskList::kRows[5] = {
    {kTaskFirstSignIn, 1001, 1101}, {kTaskDragUpload, 1002, 1102}, {kTaskShare, 1003, 1103},
    {kTaskPhone, 1005, 1105},       {kTaskPhotoBackup, 1006, 1106},
};

HWND CDlgTaskList::CreateIn(HWND parent, const RECT& rc) { return Create(parent, L"", WS_CHILD, 0, rc); }

BOOL CDlgTaskList::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StartUnframed(*this);
  // Needs the buttons made by StartUnframed. It gives them a text and a look before the first
  // refresh, and overwrites states that were set while there was no window.
  for (const Row& row : kRows) SetTaskState(row.taskId, kTaskStateOpen);
  return TRUE;
}

void CDlgTaskList::CreateFrameControls() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const int top = kRowTop + static_cast<int>(i) * kRowHeight;
    // The picture's id is derived from the button's: 1001 gives 2101, clear of the text ids 1101
    // to 1106.
    AddLabel(kRows[i].buttonId + 1100, 10, top, 120, top + 24);  // the task's picture
    AddButton(kRows[i].buttonId, 124, top, 194, top + 24);
    if (CUILabel* text = AddLabel(kRows[i].textId, 10, top + 26, 194, top + 46))
      text->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  }
}

void CDlgTaskList::InitFrameSkin() {
  // Emptied first, so setting the skin again does not stack a second background on the first.
  ClearBkImages();
  AddBackground(*this, L"new_user_task\\bg_task_list.png");
  TUIImageInfo image;
  for (const Row& row : kRows) {
    wchar_t name[64];
    // The picture is chosen by task id, so a new row also needs its own task_<id> file in the
    // skin.
    std::swprintf(name, 64, L"new_user_task\\task_%d.png", row.taskId);
    SetLabelImage(*this, row.buttonId + 1100, name);
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(row.buttonId));
        button && LoadImage(L"new_user_task\\btn_task.png", image, 4))
      button->SetImage(image);
  }
}

const CDlgTaskList::Row* CDlgTaskList::RowOf(int taskId) const {
  for (const Row& row : kRows)
    if (row.taskId == taskId) return &row;
  return nullptr;
}

void CDlgTaskList::SetTaskState(int taskId, int state) {
  // Kept even without a window or a row, so GetTaskState answers for any task it was told about.
  // Only the part below needs a button to work on.
  states_[taskId] = state;
  const Row* row = RowOf(taskId);
  if (row == nullptr || GetHWND() == nullptr) return;
  const TaskButtonLook look = TaskButtonLookFor(state, row->buttonId);
  SetControlText(row->buttonId, look.text);
  ApplyFont(GetControl(row->buttonId), look.font);
  ApplyButtonEnabled(*row);
}

void CDlgTaskList::SetTaskActionable(int taskId, bool actionable) {
  // Kept for later if the window does not exist yet; ApplyButtonEnabled reads it when the button
  // is set up.
  actionable_[taskId] = actionable;
  if (const Row* row = RowOf(taskId); row && GetHWND() != nullptr) ApplyButtonEnabled(*row);
}

void CDlgTaskList::ApplyButtonEnabled(const Row& row) {
  // Only an open or failed task can be acted on from its button, and only when the button
  // has something to do.
  const int state = GetTaskState(row.taskId);
  auto it = actionable_.find(row.taskId);
  // A task nobody has set counts as actionable, so just the tasks named by ApplyButtonActions can
  // be switched off this way.
  const bool actionable = it == actionable_.end() || it->second;
  SetControlEnabled(row.buttonId, actionable && (state == kTaskStateOpen || state == kTaskStateFailed));
}

int CDlgTaskList::GetTaskState(int taskId) const {
  auto it = states_.find(taskId);
  return it == states_.end() ? -1 : it->second;
}

std::wstring CDlgTaskList::GetRewardText(int taskId) {
  const Row* row = RowOf(taskId);
  CUIControl* label = row ? GetControl(row->textId) : nullptr;
  return label ? std::wstring(label->GetText().GetData()) : std::wstring();
}

void CDlgTaskList::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  for (const Row& row : kRows)
    if (row.buttonId == id && GetParentWindow() != nullptr)
      PostMessageW(GetParentWindow(), WM_TASK_BUTTON_CLICK, static_cast<WPARAM>(row.taskId), 0);
}

LRESULT CDlgTaskList::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TASK_REWARD_TEXT) {
    // wParam is the id of the record and lParam the task. The record is taken before the row is
    // looked up, so it is freed even for a task without a row.
    const std::unique_ptr<RewardText> text = PostedRecords<RewardText>::Take(static_cast<std::uintptr_t>(wParam));
    if (const Row* row = RowOf(static_cast<int>(lParam)); row && text) SetControlText(row->textId, text->text.c_str());
    return 0;
  }
  if (msg == WM_DESTROY) {  // reward texts still queued go with the list
    MSG queued{};
    // Windows discards the messages still queued for a destroyed window, but not the records their
    // ids stand for. They are taken and freed here while the handle is still valid.
    while (PeekMessageW(&queued, m_hWnd, WM_TASK_REWARD_TEXT, WM_TASK_REWARD_TEXT, PM_REMOVE))
      PostedRecords<RewardText>::Take(static_cast<std::uintptr_t>(queued.wParam));
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// The text is handed to PostedRecords and the list takes it when the message arrives. If it cannot
// be posted nobody else will take the record, so it is taken back here and false is returned.
bool PostRewardText(HWND list, const std::wstring& text, int taskId) {
  const std::uintptr_t id = PostedRecords<RewardText>::Hand(std::make_unique<RewardText>(RewardText{text}));
  if (PostMessageW(list, WM_TASK_REWARD_TEXT, static_cast<WPARAM>(id), taskId)) return true;
  PostedRecords<RewardText>::Take(id);
  return false;
}

LRESULT SendRewardText(HWND list, const std::wstring& text, int taskId) {
  const std::uintptr_t id = PostedRecords<RewardText>::Hand(std::make_unique<RewardText>(RewardText{text}));
  const LRESULT result = SendMessageW(list, WM_TASK_REWARD_TEXT, static_cast<WPARAM>(id), taskId);
  // The list has normally taken the record by now. This frees it when the message was not handled,
  // for example because the window is gone.
  PostedRecords<RewardText>::Take(id);
  return result;
}

// ---- the tip ----

HWND CDlgTaskTip::CreatePopup(HWND owner) {
  // Created hidden at 0, 0 with a fixed size of 240 x 90; OnShowTaskTip measures it and then moves
  // it into place.
  return Create(owner, L"", WS_POPUP, WS_EX_TOOLWINDOW, RECT{0, 0, kTipWidth, kTipHeight});
}

BOOL CDlgTaskTip::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StartUnframed(*this);
  return TRUE;
}

void CDlgTaskTip::CreateFrameControls() {
  RECT rc{};
  GetLayoutPos(rc);
  // One label fills the whole tip, since its picture carries all there is to show.
  AddLabel(1000, rc.left, rc.top, rc.right, rc.bottom);
}

void CDlgTaskTip::InitFrameSkin() {
  // Without a valid mode there is no picture to name, and the label stays empty.
  if (mode_ < 1 || mode_ > 3) return;
  wchar_t name[48];
  std::swprintf(name, 48, L"new_user_task\\task_tip_%d.png", mode_);
  SetLabelImage(*this, 1000, name);
}

void CDlgTaskTip::SetMode(int mode) {
  // A mode outside 1 to 3 is ignored and the tip keeps the one it has. Before the window exists
  // the mode is only stored, and the skin setup at creation uses it.
  if (mode < 1 || mode > 3) return;
  mode_ = mode;
  if (GetHWND() != nullptr) InitFrameSkin();
}

LRESULT CDlgTaskTip::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The tip goes away as soon as the user works elsewhere.
  if ((msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || msg == WM_KILLFOCUS) {
    // Posted and not closed at once, so the window still exists while the base class handles the
    // current message.
    PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- the prize dialog ----

CDlgPrizeInfo::~CDlgPrizeInfo() {
  HWND mine = GetHWND();
  // Cleared only if it still names this dialog, so destroying an older dialog object cannot wipe
  // out the handle of a newer one. After OnDestroy it usually has nothing left to do.
  g_prizeWindow.compare_exchange_strong(mine, nullptr);
}

BOOL CDlgPrizeInfo::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowTextW(GetHWND(), L"CDlgPrizeInfoModalDlg");
  // The texts must be made before the skin is set up, because InitFrameSkin copies them into the
  // controls. The kind and both sizes therefore have to be set before the dialog is opened.
  InitControlTexts();
  StandardStart(540, 390, true);
  // Stored last, so IsPrizeInfoShowing turns true only when the dialog is fully built.
  g_prizeWindow.store(GetHWND());
  return TRUE;
}

void CDlgPrizeInfo::CreateFrameControls() {
  RECT rc{};
  GetClientRect(GetHWND(), &rc);
  SetLayoutPos(rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  AddButton(kClose, w - 40, 10, w - 10, 40);
  // In a client area of 540 x 390 the button runs from 190 to 350 across and from 309 to 359 down.
  AddButton(kOk, (w - 160) / 2, h - 81, (w - 160) / 2 + 160, h - 31);
  // The size is drawn from the gold character pictures; its place follows its text.
  AddByClass("CUIImageTextLabel", kSize, RECT{rc.left + 20, rc.top + 171, rc.right - 20, rc.top + 211}, nullptr);
  if (CUILabel* l = AddLabel(kLine1, rc.left + 20, rc.top + 240, rc.right - 20, rc.top + 265))
    l->SetTextStyle(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  // Starts with no height; LayOutTexts gives it room if the kind needs it.
  if (CUILabel* l = AddLabel(kLine2, rc.left + 20, rc.top + 240, rc.right - 20, rc.top + 240))
    l->SetTextStyle(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

// The size takes its own width d, centred on x0 + 250; the second line has room only for kind 3
// (and kinds the dialog does not know).
void CDlgPrizeInfo::LayOutTexts() {
  RECT rc{};
  if (!GetLayoutPos(rc)) return;
  const int x0 = rc.left + 20, width = (rc.right - rc.left) - 40;
  if (CUIControl* size = GetControl(kSize)) {
    // The large limits let the control report its natural width instead of one squeezed into a
    // box.
    const int d = size->EstimateSize(SIZE{9999, 9999}).cx;
    // With rc.left 0, x0 is 20 and the centre 270, the middle of a dialog 540 wide. A size 120
    // wide then runs from 210 to 330.
    size->SetPos(RECT{x0 + 250 - d / 2, rc.top + 171, x0 + 250 - d / 2 + d, rc.top + 211});
  }
  if (CUIControl* line1 = GetControl(kLine1)) line1->SetPos(RECT{x0, rc.top + 240, x0 + width, rc.top + 265});
  // For kinds 1 and 2 the line folds to no height at 240; otherwise it lies from 270 to 290, just
  // under the first line, which ends at 265.
  const int line2Top = kind_ == 1 || kind_ == 2 ? 240 : 270;
  const int line2Height = kind_ == 1 || kind_ == 2 ? 0 : 20;
  if (CUIControl* line2 = GetControl(kLine2))
    line2->SetPos(RECT{x0, rc.top + line2Top, x0 + width, rc.top + line2Top + line2Height});
}

void CDlgPrizeInfo::InitFrameSkin() {
  ClearBkImages();
  AddBackground(*this, L"prize\\bg_prize.png");
  if (auto* size = dynamic_cast<CUIImageTextLabel*>(GetControl(kSize))) {
    std::map<wchar_t, TUIImageInfo> characters;
    if (Skin() != nullptr) Skin()->GetImageList(kSizeCharacters, characters, 10);
    size->SetCharImages(characters);
    TUIImageInfo point;
    // The point comes from a picture of its own. It is needed for sizes with a decimal such as
    // 2.6T, which only the privilege amount can have.
    if (LoadImage(kSizePoint, point)) size->SetCharImage(L'.', point);
  }
  ApplyFont(GetControl(kLine1), "prize_bold");
  ApplyFont(GetControl(kLine2), "prize_normal");
  TUIImageInfo image;
  if (auto* close = dynamic_cast<CUIButton*>(GetControl(kClose)); close && LoadImage(L"btn_close.png", image, 4))
    close->SetImage(image);
  // Kind 2 has nothing to claim, so its button gets a different picture; it still ends the dialog
  // with IDOK.
  const wchar_t* ok = kind_ == 2 ? L"prize\\btn_prize_iknow.png" : L"prize\\btn_prize_ok.png";
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kOk)); button && LoadImage(ok, image, 4)) button->SetImage(image);
  SetControlText(kSize, size_.c_str());
  SetControlText(kLine1, line1_.c_str());
  SetControlText(kLine2, line2_.c_str());
  // Comes last, because the width of the size depends on both its character pictures and its text.
  LayOutTexts();
}

void CDlgPrizeInfo::InitControlTexts() {
  // Emptied first, so a kind that sets fewer texts shows none left from another: kind 2 fills the
  // size only, and an unknown kind fills nothing.
  size_.clear(), line1_.clear(), line2_.clear();
  switch (kind_) {
    case 1:
      size_ = FormatPrizeSize(reward_, false);
      line1_ = L"相当于4000元硬盘！轻松存照片、资料";
      break;
    case 2:
      size_ = FormatPrizeSize(privilege_, true);
      break;
    case 3:
      // With both gifts the large size shows the reward and this line names the privilege amount,
      // so neither is added to the other.
      line2_ = L"您还额外获得了Larkon特权" + FormatPrizeSize(privilege_, true) + L"永久空间";
      size_ = FormatPrizeSize(reward_, false);
      line1_ = L"相当于4000元硬盘！轻松存照片、资料";
      break;
    default:
      break;
  }
}

void CDlgPrizeInfo::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  // The result goes back to ShowPrizeDialog, which claims the sign-in reward on IDOK only.
  if (id == kClose) EndDialog(IDCANCEL);
  if (id == kOk) EndDialog(IDOK);
}

void CDlgPrizeInfo::OnDestroy() {
  HWND mine = GetHWND();
  // Done before the base class handles the destruction, while GetHWND still gives the handle that
  // was stored.
  g_prizeWindow.compare_exchange_strong(mine, nullptr);
  CComSkinDialog::OnDestroy();
}

bool IsPrizeInfoShowing() {
  HWND shown = g_prizeWindow.load();
  // IsWindow also covers a stored handle whose window has gone without the dialog clearing it.
  return shown != nullptr && IsWindow(shown);
}

}  // namespace netdisk
