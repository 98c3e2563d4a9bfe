// CTaveloApp: the main window's making and opening, its tip windows and the reward tasks
// it shows.
#include "skydesk/app.h"


#include "commands/account_info.h"
#include "dialogs/dlg_com_tip.h"
#include "netdisk/reward_task_channel.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/main_host.h"
#include "skydesk/reward_summary.h"
#include "skydesk/session_import.h"
#include "skydesk/session_pictures.h"
#include "suspension_host.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

// ---- the main window's tips ---------------------------------------------------------------

bool CTaveloApp::ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                            const ComTipLook& look) {
  return ShowTip(0, text, x, y, width, height, hideSeconds, look);
}

bool CTaveloApp::ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue) {
  ComTipLook look;
  look.slideDirection = 2;
  look.clickValue = clickValue;
  look.notifyWindow = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  return ShowTip(1, text, x, y, width, height, 0, look);
}

bool CTaveloApp::ShowTip(int index, const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                         const ComTipLook& look) {
  std::unique_ptr<CDlgComTip>& tip = tipWindows_[static_cast<size_t>(index)];
  const HWND main = mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  // A tip whose window is gone is made anew.
  if (tip != nullptr && (tip->GetHWND() == nullptr || !IsWindow(tip->GetHWND()))) tip.reset();
  const bool shown = tip != nullptr && IsWindowVisible(tip->GetHWND());
  if (!shown) {
    // No new pop-up over another program's full screen, nor while the security suite says
    // no (its server switched them off, or one of its family is up).
    if ((main == nullptr || GetForegroundWindow() != main) && IsForegroundFullScreen()) return false;
    if (!utilPopup_.IsEnabledFromServer() || utilPopup_.SetPopupExistFlag() != S_OK) return false;
  }
  if (tip == nullptr) {
    tip = std::make_unique<CDlgComTip>(main);
    tip->SetDestroyHook([this](CDlgComTip* gone) {
      utilPopup_.ClearPopupExistFlag();
      ForgetTipWindow(gone->GetHWND());
    });
  }
  tip->SetSize(width, height);
  tip->SetPosition(x, y);
  tip->SetMessage(text);
  tip->SetSlideDirection(look.slideDirection);
  tip->SetBackgroundImage(look.background);
  tip->SetNotifyWindow(look.notifyWindow);
  tip->SetAutoCloseSeconds(hideSeconds);
  tip->SetTakeFocus(look.takeFocus);
  tip->SetClickValue(look.clickValue);
  if (!tip->Create(main)) {
    if (!shown) utilPopup_.ClearPopupExistFlag();
    tip.reset();
    return false;
  }
  tip->Show();
  // Its place relative to the main window's client area, for MoveTipWindows.
  POINT origin{0, 0};
  if (main != nullptr) ClientToScreen(main, &origin);
  tipOffsets_[tip->GetHWND()] = POINT{x - origin.x, y - origin.y};
  return true;
}

bool CTaveloApp::IsComTipVisible() {
  const CDlgComTip* tip = tipWindows_[0].get();
  return tip != nullptr && tip->GetHWND() != nullptr && IsWindow(tip->GetHWND()) && IsWindowVisible(tip->GetHWND());
}

void CTaveloApp::MoveTipWindows(int x, int y) {
  for (const auto& [window, offset] : tipOffsets_)
    if (IsWindow(window) && IsWindowVisible(window))
      SetWindowPos(window, nullptr, x + offset.x, y + offset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTaveloApp::ForgetTipWindow(HWND window) { tipOffsets_.erase(window); }

CDlgComTip* CTaveloApp::TipWindow(int index) const {
  return index == 0 || index == 1 ? tipWindows_[static_cast<size_t>(index)].get() : nullptr;
}

bool CTaveloApp::TipOffset(HWND window, POINT& offset) const {
  const auto it = tipOffsets_.find(window);
  if (it == tipOffsets_.end()) return false;
  offset = it->second;
  return true;
}

void CTaveloApp::DropTipWindows() {
  // A tip object that goes with its window takes the window along without its destruction
  // handlers: its place is forgotten here.
  for (auto& tip : tipWindows_) {
    if (tip != nullptr) ForgetTipWindow(tip->GetHWND());
    tip.reset();
  }
}

// ---- the reward tasks ------------------------------------------------------------------

bool CTaveloApp::GetRewardTasks(std::vector<netdisk::RewardTaskEntry>& out) const {
  out = ReportedRewardTasks(rewardTasks_.get());
  return !out.empty();
}

int CTaveloApp::CountOpenRewardTasks() const { return desk::CountOpenRewardTasks(rewardTasks_.get()); }

bool CTaveloApp::AreAllRewardTasksDone() const { return desk::AreAllRewardTasksDone(rewardTasks_.get()); }

bool CTaveloApp::FindRewardTask(int taskId, netdisk::RewardTaskEntry& out) const {
  return desk::FindRewardTask(rewardTasks_.get(), taskId, out);
}


bool CTaveloApp::CreateMainWindow() {
  if (mainWindow_ != nullptr) return true;
  if (!mainWindowEnabled_) return false;
  if (rewardTasks_ == nullptr) {
    rewardChannel_ = rewardChannelSource_ ? rewardChannelSource_() : std::make_unique<netdisk::CRewardTaskChannel>();
    if (rewardChannel_ != nullptr) rewardTasks_ = std::make_unique<netdisk::CRewardTaskMgr>(*rewardChannel_);
    newHandTaskListShown_ = false;
  }
  if (mainHost_ == nullptr) mainHost_ = std::make_unique<MainWindowHost>(*this);
  // The account service the window asks about the user (the nickname): the one "sync.ini"
  // beside the program names, as for the other hosts, else the client's setting.
  if (const std::wstring account = AccountServiceHostOf(win::ProgramDir()); !account.empty())
    skydesk::SetAccountServiceHost(account.c_str());
  // The automatic lock the user chose in the settings; the window starts its idle check.
  if (config_.GetAutoLock() != 0) SetAutoLockMinutes(config_.GetAutoLoctTime());
  privilegeRefreshAsked_ = 0;  // the new window asks at its first show
  InstallListHooks();  // before the window's lists are made
  mainWindow_ = std::make_unique<CTaveloDlg>(mainHost_.get());
  if (!mainWindow_->CreateMainWindow()) {
    WriteLog(L"must", L"main window not created");
    mainWindow_.reset();
    return false;
  }
  return true;
}

bool CTaveloApp::OpenMainWindow() {
  if (mainWindowOpened_) return mainWindow_ != nullptr;
  if (!CreateMainWindow()) return false;
  mainWindowOpened_ = true;
  mainWindow_->AttachEngine();
  // The album page's model is ready before the page is first made.
  pictures_->BeginAlbums(mainWindow_->GetHWND());
  // The signed-in user's place. A picture-backup start shows the window already (its login
  // panel) and keeps it up without raising it; any other start shows it through the window's
  // own show message, once the views have the engine.
  const HWND window = mainWindow_->GetHWND();
  mainWindow_->MarkFirstShow();
  PostMessageW(window, WM_FIRST_SHOWN, 0, 0);
  UINT place = SWP_NOREDRAW | SWP_NOACTIVATE;
  if (!pictureBackupSession_) place |= SWP_HIDEWINDOW;
  mainWindow_->PlaceAtSavedRect(place);
  if (!pictureBackupSession_) {
    // After an install that changed the tour, the window starts it (once) over itself.
    if (config_.GetShowIntro() != 0) mainWindow_->ScheduleIntroTour();
    PostMessageW(window, WM_SHOW_MAIN_WINDOW, 0, 0);
  }
  // The engine was ready before the window existed (the sign-in waits for its first
  // listing): the window hears it now (its top buttons, the lock hot key, the idle check).
  PostMessageW(mainWindow_->GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  backup_->Begin(mainWindow_->GetHWND());
  // A picture backup request that waited for the session runs now; the next may come.
  const bool pictureRequest = flags_.pictureBackupStart != 0;
  pictures_->Begin();
  pictureBackupHandled_ = 0;
  // A request the window took during the login: its tab now shows the page over the manager,
  // and once the window is up the user is asked before the scan.
  if (pictureRequest) {
    mainWindow_->OnPictureBackupRequest();
    PostMessageW(window, WM_PICTURE_BACKUP_QUESTION, kPictureQuestionOfRequest, 0);
  }
  import_->Begin();
  OpenFloatingWindow();
  // The signed-in account's own picture, when the login left one.
  SetPortraitFile(loginInfo_.avatarPath);
  return true;
}

bool CTaveloApp::SetPortraitFile(const std::wstring& path) {
  if (path.empty()) return false;
  // The cloud bar's strips show the same picture.
  if (cloudBar_ != nullptr) cloudBar_->SetHeadPicture(path);
  if (mainWindow_ == nullptr || !IsWindow(mainWindow_->GetHWND())) return false;
  const std::uintptr_t text = MainWindowText<WM_SET_PORTRAIT_FILE>::Hand(path);
  if (PostMessageW(mainWindow_->GetHWND(), WM_SET_PORTRAIT_FILE, 0, text)) return true;
  MainWindowText<WM_SET_PORTRAIT_FILE>::Take(text);
  return false;
}

int CTaveloApp::SendTipMessage(bool send, const std::wstring& text, const std::wstring& title, int icon) {
  if (mainWindow_ == nullptr || !IsWindow(mainWindow_->GetHWND())) return 0;
  auto tip = std::make_unique<TipRecord>();
  CopyToField(tip->text, std::size(tip->text), text);
  CopyToField(tip->caption, std::size(tip->caption), title);
  tip->style = icon;
  const std::uintptr_t block = PostedRecords<TipRecord>::Hand(std::move(tip));
  if (send) {
    const int result = static_cast<int>(SendMessageW(mainWindow_->GetHWND(), WM_SHOW_TIP, block, 0));
    PostedRecords<TipRecord>::Take(block);  // not taken when the window went meanwhile
    return result;
  }
  if (PostMessageW(mainWindow_->GetHWND(), WM_SHOW_TIP, block, 0)) return 1;
  PostedRecords<TipRecord>::Take(block);
  return 0;
}

}  // namespace desk
