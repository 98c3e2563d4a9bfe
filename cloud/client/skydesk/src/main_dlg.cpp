// skydesk's main window: frame, tabs, navigation tree, user panel, status bar, views.
#include "skydesk/main_dlg.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "albums/album_page.h"
#include "albums/left_tree_items.h"
#include "albums_viewer/album_picture_view.h"
#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "com/oleauto.h"
#include "commands/account_info.h"
#include "commands/cloud_cmd.h"
#include "commands/notice_cmd.h"
#include "dialogs/about_box.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/task_status.h"
#include "dialogs/transfer_list.h"
#include "device/mobile_page.h"
#include "device/phone_installer_dialog.h"
#include "extras/binding_services.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/dynamic_file.h"
#include "extras/extend_functions_dlg.h"
#include "extras/extras_entry.h"
#include "extras/lottery_dlg.h"
#include "main_groups.h"
#include "main_safebox.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "foundation/ui_config.h"
#include "netdisk/copy_progress.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/reward_summary.h"
#include "picbackup_ui/backup_window.h"
#include "picbackup_ui/operate_pane.h"
#include "sharing/my_shares_view.h"
#include "sharing/share_link_dialog.h"
#include "sharing/sharing_engine.h"
#include "safebox/dlg_safebox.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_manager.h"
#include "safebox/safebox_binding_host.h"
#include "safebox/safebox_engine_link.h"
#include "skydesk/app_files.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/command_line.h"
#include "skydesk/space_picture.h"
#include "groups/group_manager.h"
#include "skydesk/dlg_property.h"
#include "picbackup_ui/backup_prompts.h"
#include "startup/window_util.h"
#include "viewer/picture_view.h"
#include "viewer/player_window.h"
#include "viewer/web_collection.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/hand_over.h"
#include "skydesk/sec_upload_tip.h"
#include "skydesk/status_broadcast.h"
#include "skydesk/v3_update_obj.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "ui/tree_ctrl.h"
#include "win/folders.h"
#include "win/frame.h"
#include "win/menu.h"
#include "win/text.h"

#include "main_dlg_common.h"
#include "main_dlg_hosts.h"

namespace desk {

using namespace main_window;

namespace {

constexpr UINT kPrizeTimerDelayMs = 2000;

// What the picture viewers' offer of the maker's picture program needs of the window: the
// settings, the usage statistics and the updater's configuration with its switch.
class PictureProgramOfferHost final : public picbackup_ui::IPhotoPromptHost {
 public:
  PictureProgramOfferHost(IMainWindowHost& host, CV3UpdateObj* updater, HWND window)
      : host_(host), updater_(updater), window_(window) {}
  CUIConfig& Config() override { return host_.Config(); }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  // The picture backup the window opens: its tab (the offer itself never asks).
  void OnPictureBackupRequest() override {
    if (window_ != nullptr) PostMessageW(window_, WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup, 1);
  }
  std::wstring UpdateConfigFile() override { return updater_ != nullptr ? updater_->ConfigFile() : std::wstring(); }

 private:
  IMainWindowHost& host_;
  CV3UpdateObj* updater_;
  HWND window_;
};
// The window whose offer the viewers run (the newest main window).
const CTaveloDlg* g_pictureOfferOwner = nullptr;

}  // namespace

void CTaveloDlg::OfferPictureProgram(HWND viewer) {
  const std::unique_ptr<picbackup_ui::IPhotoPromptHost> offer = PictureProgramOffer();
  if (!picbackup_ui::ShouldOfferVistro(*offer)) return;
  picbackup_ui::CNotifyInstallVistroWnd window(*offer);
  window.Run(viewer);
}

std::unique_ptr<picbackup_ui::IPhotoPromptHost> CTaveloDlg::PictureProgramOffer() {
  return std::make_unique<PictureProgramOfferHost>(*m_pHost, m_pUpdater.get(), m_hWnd);
}

CTaveloDlg::CTaveloDlg(IMainWindowHost* host, HWND parent) : CComSkinDialog(kTemplateId, parent), m_pHost(host) {
  UpdateCheckSettings update;
  update.updateHost = UpdateHostOf(win::ProgramDir());
  m_bAutoUpdate = m_pHost->AutomaticUpdate(update);
  m_pUpdater = std::make_unique<CV3UpdateObj>(std::move(update));
  m_pAccountInfo = std::make_unique<skydesk::AccountInfoRequester>();
  m_nMarginLeft = m_nMarginRight = m_nMarginTop = m_nMarginBottom = 0;
  g_pictureOfferOwner = this;
  CDlgPictureView::SetInstallPrompt([this](HWND viewer) { OfferPictureProgram(viewer); });
}

CTaveloDlg::~CTaveloDlg() {
  m_spacePicture.reset();
  if (m_spacePictureBits != nullptr) DeleteObject(m_spacePictureBits);
  if (g_pictureOfferOwner == this) {
    CDlgPictureView::SetInstallPrompt(nullptr);
    g_pictureOfferOwner = nullptr;
  }
  DropPictureBackupPage();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_pAlbumPane.reset();
  if (m_pAlbumWindows != nullptr && skydesk::GetAlbumViewWindows() == m_pAlbumWindows.get())
    skydesk::SetAlbumViewWindows(nullptr);
}

bool CTaveloDlg::PreTranslateAlbumMessage(MSG* msg) {
  if (m_pAlbumPane == nullptr || m_hCurrentView != m_pAlbumPane->GetHWND()) return false;
  return m_pAlbumPane->PreTranslateMessage(msg) != FALSE;
}

bool CTaveloDlg::PreTranslateNetDiskMessage(MSG* msg) {
  return m_pNetDisk != nullptr && m_hCurrentView == m_pNetDisk->GetHWND() && m_pNetDisk->HandleViewKeys(msg);
}

bool CTaveloDlg::PreTranslateGroupsMessage(MSG* msg) {
  // Only the view's own keys and buttons: its characters reach it through dispatch.
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_XBUTTONUP &&
                         msg->message != WM_MOUSEWHEEL))
    return false;
  skydesk::CDlgNetGroup* groups = m_pGroups != nullptr ? m_pGroups->View() : nullptr;
  return groups != nullptr && groups->GetHWND() != nullptr && m_hCurrentView == groups->GetHWND() &&
         groups->PreTranslateMessage(msg);
}

bool CTaveloDlg::PreTranslateSafeBoxMessage(MSG* msg) {
  auto it = m_views.find(kRowSafeBox);
  if (it == m_views.end()) return false;
  auto* safeBox = dynamic_cast<skydesk::CDlgSafeBox*>(it->second.placeholder.get());
  return safeBox != nullptr && m_hCurrentView == safeBox->GetHWND() && safeBox->PreTranslateMessage(msg);
}

namespace {
// An edit control (an in-place editor, a text box of a view): Esc ends its editing.
bool IsEditWindow(HWND window) {
  wchar_t name[8] = {};
  return GetClassNameW(window, name, 8) > 0 && wcscasecmp(name, L"EDIT") == 0;
}
}  // namespace

bool CTaveloDlg::PreTranslateCancel(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE || m_hWnd == nullptr) return false;
  // The window itself or a window inside it (the focus is mostly a view's list); a window
  // of its own (a dialog over it) is not.
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return false;
  if (IsEditWindow(msg->hwnd)) return false;
  OnCancel();
  return true;
}

bool CTaveloDlg::PreTranslatePictureBackupMessage(MSG* msg) {
  if (m_pPictureBackup == nullptr || m_hCurrentView != m_pPictureBackup->GetHWND()) return false;
  return m_pPictureBackup->PreTranslateMessage(msg) != FALSE;
}

bool CTaveloDlg::CreateMainWindow() {
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  return Create(GetParentWindow(), L"skydeskMainDlg", style, WS_EX_APPWINDOW, 0, 0, 960, 640) != nullptr;
}

BOOL CTaveloDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowTextW(m_hWnd, kProductName);
  SetPropW(m_hWnd, kWindowProperty, reinterpret_cast<HANDLE>(1));
  CreateShadow();

  const RECT placed = PlaceAtSavedRect(SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOREDRAW);
  SetLayoutPos(RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top});

  // The caption is as high as the skin's top frame picture.
  const SIZE top = ImageSize(L"bg_frame_top.png");
  if (top.cy > 0) m_nCaptionHeight = top.cy;
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  CreateViews();
  // Started for the picture backup: the window opens on its tab.
  m_bPictureBackupStart = m_pHost->PictureBackupStart();
  if (m_bPictureBackupStart) SetButtonChecked(kTabPictureBackup, true);
  SelectTab(true);
  RefreshUserPanel();
  m_pHost->RegisterStatusWindow(m_hWnd);
  m_bEngineAttached = m_pHost->Binding() != nullptr;
  HookDiskCheck();
  if (m_bAutoUpdate) {
    m_pUpdater->SetNotifyWindow(m_hWnd);  // its good end: the modules it kept are loaded here
    m_pUpdater->Start();
  }
  SetFrameRegion();
  return TRUE;
}

void CTaveloDlg::OnTimer(UINT_PTR id) {
  if (id == kHideViewsTimer) {
    KillDialogTimer(kHideViewsTimer);
    for (auto& [key, slot] : m_views) {
      if (slot.placeholder != nullptr && slot.placeholder->GetHWND() != m_hCurrentView)
        ::ShowWindow(slot.placeholder->GetHWND(), SW_HIDE);
      if (HWND view = ViewOf(key); view != nullptr && view != m_hCurrentView) ::ShowWindow(view, SW_HIDE);
    }
  } else if (id == kRunTipTimer) {
    KillDialogTimer(kRunTipTimer);
    PostMessageW(m_hWnd, WM_SHOW_PS_RUN_TIP, 0, 0);
  } else if (id == kSecUploadTipTimer) {
    AnimateSecureUploadTip();
  } else if (id == kNoticeBarTimer) {
    KillDialogTimer(kNoticeBarTimer);
    HideNoticeBar();
  } else if (id == kPendingShareTimer) {
    KillDialogTimer(kPendingShareTimer);
    PostMessageW(m_hWnd, WM_PENDING_SHARE, 0, 0);
  } else if (id == kHotKeyLockTimer) {
    KillDialogTimer(kHotKeyLockTimer);
    LockClient(false);
  } else if (id == kAutoLockTimer) {
    CheckIdleLock();
  } else if (id == kIntroTimer) {
    if (!HasDialogTimer(kIntroTimer)) return;  // not asked for (a stray or posted tick)
    KillDialogTimer(kIntroTimer);
    if (m_bPrizeDialogOpen) {
      SetDialogTimer(kIntroTimer, kIntroRetryMs);
    } else {
      // Shown once: the setting goes whether or not the tour could start.
      m_pHost->Config().SetShowIntro(0);
      if (!m_pHost->StartIntroTour()) m_pHost->WriteLog(L"app", L"the first-run tour did not start");
    }
  } else if (id == kStartupChecksTimer) {
    ZErozeimpl* binding = m_pHost->Binding();
    if (IsWindowVisible(m_hWnd) && binding != nullptr &&
        binding->GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == 5) {
      KillDialogTimer(kStartupChecksTimer);
      if (IAppFileServices* files = m_pHost->FileServices()) files->ResumePendingDownloads();
    }
  } else if (id == kNoticeTipTimer) {
    // Told once the user can see it: the window shown and no modal dialog over it.
    if (IsWindowVisible(m_hWnd) && IsWindowEnabled(m_hWnd) && !m_pHost->IsModalDialogActive()) {
      KillDialogTimer(kNoticeTipTimer);
      ShowNoticeTip();
    }
  } else if (id == kPictureTipTimer) {
    OnPictureTipTimer();
  } else if (id == kPromptTimer) {
    OnPromptTimer();
  } else if (id == kNoticeLinkTimer) {
    KillDialogTimer(kNoticeLinkTimer);
    PostMessageW(m_hWnd, WM_SHOW_NOTICE_LINK, 0, 0);
  } else if (id == kFocusTimer) {
    KillDialogTimer(kFocusTimer);
    if (IsWindowVisible(m_hWnd)) SetFocus(m_hWnd);
  } else if (id == kTaskArrowTimer) {
    ShowTaskArrow(false);
  } else if (id == kHotKeyConflictTimer) {
    KillDialogTimer(kHotKeyConflictTimer);
    m_pHost->ShowTrayBalloon(L"云盘锁定热键冲突：" + m_pHost->LockHotKeyName());
  }
}

void CTaveloDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    switch (id) {
      case kClose:
        RecordAction(21, 42);
        OnCancel();
        return;
      case kMaximize:
        RecordAction(20, 0);
        ::ShowWindow(m_hWnd, m_bMaximized ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
        return;
      case kMinimize:
        RecordAction(19, 0);
        PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
      case kMainMenu:
        RecordAction(10, 21);
        ShowMenu(kMainMenu, false);
        return;
      case kNickButton: ShowMenu(kNickButton, true); return;
      case kHeadImage:
      case kLoginButton:
        // Signed in, the portrait opens the head-image dialog; signed out, it and the login
        // button are the way to the login.
        if (id == kHeadImage && m_pHost->CanAct()) {
          ModifyHeadImage();
        } else if (!m_pHost->CanAct()) {
          RecordAction(id == kHeadImage ? 1 : 0, 630);
          m_pHost->ActivateLoginWindow();
        }
        return;
      case kMoreInfo:
        RecordAction(36, 0);
        ShowTaskListWindow(true);
        return;
      case kNoticeBar: HideNoticeBar(); return;
      case kSkin: ShowThemeChooser(); return;
      case kFeedback: m_pHost->OpenWebLink(FeedbackAddressOf(m_pHost->Config())); return;
      case kLevel:
        RecordAction(8, 0);
        m_pHost->OpenWebLink(L"level");
        return;
      case kLottery:
        RecordAction(46, 13);
        if (m_pLottery != nullptr) m_pLottery->Start();
        return;
      case kTasks:
        RecordAction(0, 12);
        m_pHost->SetNewHandTaskListShown(true);
        OnUpdateTaskButton(true);  // no longer marked as new
        PostTaskListToggle();
        return;
      default: break;
    }
    if (id >= kTabFirst && id <= kTabLast) OnTabClick(id);
    return;
  }
  if (msg.Type == NotifyLink) {
    auto* label = dynamic_cast<CUILabel*>(msg.pSender);
    const std::wstring key = label != nullptr ? std::wstring(label->GetClickedLinkKey().GetData()) : L"";
    if (id == kRetry) {
      if (ZErozeimpl* binding = m_pHost->Binding()) binding->RestartSync();
      SetControlVisible(kRetry, false);
    } else if (id == kRegisterLink) {
      // The login window has no registration page of its own: it comes up as it is.
      RecordAction(0, 631);
      if (!m_pHost->CanAct()) m_pHost->ActivateLoginWindow();
    } else if (key == L"ShowTaskList") {
      // Only over the net-disk view, whose list it is.
      if (m_nCurrentViewId == 1) PostTaskListToggle();
    } else if (key == L"SecUpload") {
      PostMessageW(m_hWnd, WM_SHOW_SECURE_UPLOAD_TIP, 1, 0);
    } else if (key == L"resumesync") {
      RunMenuCommand(kMenuResumeSync);
    }
    return;
  }
  // A row of the navigation tree reports its activation once per click, Enter or script.
  if (msg.Type == NotifyItemArrow && id >= kRowAllFiles && id <= kRowMyShares) {
    OnTreeRow(id);
    return;
  }
  if (msg.Type == NotifyEditClosed && id == kNickEdit) {
    OnNickEditClosed(msg.lParam != 0);
    return;
  }
  if ((msg.Type == NotifyItemExpanded || msg.Type == NotifyItemCollapsed) && id == kRowCategories)
    m_pHost->Config().SetInt(L"CatagotyItemsExpand", msg.Type == NotifyItemExpanded ? 1 : 0);
}

void CTaveloDlg::OnCancel() {
  if (!IsWindowEnabled(m_hWnd)) return;
  SaveWindowRect();
  ::ShowWindow(m_hWnd, SW_MINIMIZE);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

void CTaveloDlg::ShowMainWindow(bool tellLocked) {
  // Signed out, the login window comes up; a picture-backup start shows its own login panel.
  if (!m_pHost->CanAct() && !m_pHost->IsLocked() && !m_bPictureBackupStart) {
    m_pHost->ActivateLoginWindow();
    return;
  }
  if (m_pHost->IsLocked()) {
    m_pHost->Lock(true);  // the lock screen comes to the front
    if (tellLocked) m_pHost->ShowMessage(m_pHost->LockWindow(), L"云盘已锁定，请先解锁后再领取。", kProductName, MB_OK);
    return;
  }
  if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
  ::ShowWindow(m_hWnd, SW_SHOW);
  if (m_pHost->Config().GetInt(L"ShowMainWndMax", 0) != 0 && !IsZoomed(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
  SetForegroundWindow(m_hWnd);
  if (!m_bShownOnce && m_pNetDisk != nullptr) {
    m_bShownOnce = true;
    // The prize dialog's checks start now; the view's own task request at its set-up came
    // before the client could act when the list is still empty.
    PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_START_PRIZE_TIMER, kPrizeTimerDelayMs, 0);
    if (m_pNetDisk->RewardTasks() != nullptr && m_pNetDisk->RewardTasks()->GetTaskList().empty())
      PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
    m_pHost->AskPrivilegeRefresh();
  }
}

void CTaveloDlg::OnPhoneInstallerClosed() {
  if (m_pNetDisk == nullptr || m_pNetDisk->GetHWND() == nullptr) return;
  const netdisk::CRewardTaskMgr* tasks = m_pNetDisk->RewardTasks();
  if (tasks != nullptr && tasks->GetTaskStatus(netdisk::kTaskPhone) != netdisk::kTaskStateClaimed)
    m_pNetDisk->SetTask105State(netdisk::kTaskStateOpen);
  PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
}

// The records other windows and threads post here belong to this window: those still
// queued when it goes are freed, since no handler will take them.
void CTaveloDlg::ReleaseQueuedRecords(HWND window) {
  if (window == nullptr) return;  // a null filter would take other windows' messages
  MSG m{};
  while (PeekMessageW(&m, window, WM_DOWNLOAD_FINISHED, WM_DOWNLOAD_FINISHED, PM_REMOVE))
    PostedRecords<DownloadFinishedInfo>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_SET_NOTICE_BAR, WM_SET_NOTICE_BAR, PM_REMOVE))
    MainWindowText<WM_SET_NOTICE_BAR>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SET_PORTRAIT_FILE, WM_SET_PORTRAIT_FILE, PM_REMOVE))
    MainWindowText<WM_SET_PORTRAIT_FILE>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_NOTICE_LINK, WM_SHOW_NOTICE_LINK, PM_REMOVE))
    MainWindowText<WM_SHOW_NOTICE_LINK>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_TIP, WM_SHOW_TIP, PM_REMOVE)) PostedRecords<TipRecord>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE))
    PostedRecords<VideoPlayRecord>::Take(m.wParam);
  while (PeekMessageW(&m, window, WM_NICKNAME_CHANGED, WM_NICKNAME_CHANGED, PM_REMOVE))
    MainWindowText<WM_NICKNAME_CHANGED>::Take(m.lParam);
  while (PeekMessageW(&m, window, WM_SHOW_LOGIN_ERROR, WM_SHOW_LOGIN_ERROR, PM_REMOVE))
    MainWindowText<WM_SHOW_LOGIN_ERROR>::Take(m.lParam);
}

void CTaveloDlg::OnDestroy() {
  m_pUpdater->SetNotifyWindow(nullptr);
  m_pUpdater->Stop();
  m_pNoticeCmd.reset();  // its task goes: no reply is posted to the window any more
  m_pAccountInfo->Release();  // the same for the account requests
  if (m_pPlayer != nullptr && IsWindow(m_pPlayer->GetHWND())) DestroyWindow(m_pPlayer->GetHWND());
  m_pPlayer.reset();
  if (m_pHost->IsLockHotKeyRegistered()) m_pHost->UnregisterLockHotKey(m_hWnd);
  m_pHost->UnregisterStatusWindow(m_hWnd);
  ReleaseQueuedTaskStatus(m_hWnd);  // posted before the unregistering, never to be handled
  ReleaseQueuedRecords(m_hWnd);
  // The binding holds the sink under its lock: once unset no call is under way. Unset on the
  // binding it was set on, loaded or not: a session's end stops the engine before the window
  // goes, and the next session's engine would call the sink left behind.
  if (m_pDiskCheckBinding != nullptr) m_pDiskCheckBinding->SetDiskCheckSink(nullptr);
  m_pDiskCheckBinding = nullptr;
  m_pDiskCheckSink.reset();
  KillDialogTimer(kSecUploadTipTimer);
  if (m_pSecUploadTip != nullptr && IsWindow(m_pSecUploadTip->GetHWND())) DestroyWindow(m_pSecUploadTip->GetHWND());
  m_runTips.clear();
  KillDialogTimer(kRunTipTimer);
  if (m_pRunTip != nullptr && IsWindow(m_pRunTip->GetHWND())) DestroyWindow(m_pRunTip->GetHWND());
  if (m_pTaskAlert != nullptr) m_pTaskAlert->Close();
  ShowTaskListWindow(false);
  RemovePropW(m_hWnd, kWindowProperty);
  if (dynamic_cast<skydesk::CDlgSafeBox*>(m_views[kRowSafeBox].placeholder.get()) != nullptr)
    skydesk::CCloudSafeBoxMgr::Instance().SetBinding(nullptr);  // the session's engine goes with the window
  CComSkinDialog::OnDestroy();
}

void CTaveloDlg::MarkFirstShow() {
  m_bFirstShow = true;
  // A picture-backup start showed the window during the login already: no show is to come.
  if (IsWindowVisible(m_hWnd)) OnFirstShow();
}

// The session's first show: once the user sees the window with the engine idle, the copies
// a previous run left unfinished are offered (timer 2021).
void CTaveloDlg::OnFirstShow() {
  m_bFirstShow = false;
  if (m_pHost->FileServices() != nullptr) SetDialogTimer(kStartupChecksTimer, 1000);
}

void CTaveloDlg::ScheduleIntroTour() { SetDialogTimer(kIntroTimer, kIntroDelayMs); }

void CTaveloDlg::OnPromptTimer() {
  if (!IsWindowVisible(m_hWnd) || !m_pHost->CanAct()) return;
  const int prompt = m_pHost->PendingPrompt();
  if (prompt == 0) {
    KillDialogTimer(kPromptTimer);
    return;
  }
  ZErozeimpl* binding = m_pHost->Binding();
  if (prompt == kPromptCancelOutUploads && binding != nullptr &&
      binding->GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == 4) {
    KillDialogTimer(kPromptTimer);
    binding->CancelAllOutUploads();
  }
}

LRESULT CTaveloDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pHost->RouteMessage(msg, wParam, lParam)) return 0;
  if (LRESULT r = 0; m_pGroups != nullptr && m_pGroups->OnMainMessage(msg, wParam, lParam, r)) return r;
  if (msg == WM_SHOWWINDOW && wParam != 0) {
    if (m_bFirstShow) OnFirstShow();
    SetDialogTimer(kPromptTimer, kPromptCheckMs);
  }
  switch (msg) {
    case WM_NCHITTEST: return HitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(lParam); return 0;
    case WM_SIZE: return OnSizeMessage(wParam, lParam);
    case WM_MOVE: OnMoved(); break;
    case WM_SHOW_SECURE_UPLOAD_TIP: OnShowSecureUploadTip(wParam != 0); return 0;
    case WM_UPDATE_SECURE_UPLOAD: OnUpdateSecureUpload(); return 0;
    case WM_SHOW_PS_RUN_TIP: ShowNextRunTip(); return 0;
    case WM_SHOW_TASK_ALERT: OnShowTaskAlert(wParam != 0); return 0;
    case WM_SYSCOMMAND: if (OnSysCommand(wParam)) return 0; break;
    case WM_CLOSE: OnCancel(); return 0;
    case WM_KEYDOWN: if (OnKeyDown(wParam)) return 0; break;
    case WM_SHOW_MAIN_WINDOW: ShowMainWindow(wParam != 0); return 0;
    case WM_MAIN_WINDOW_RAISED: SetDialogTimer(kFocusTimer, kFocusDelayMs); return 0;
    case WM_TOGGLE_LEFT_PANE: OnToggleLeftPane(); return 0;
    case WM_SHOW_LOGIN_PANEL: OnShowLoginPanel(nullptr); return 0;
    case WM_SHOW_LOGIN_ERROR: OnShowLoginError(lParam); return 0;
    case WM_HOTKEY: OnHotKey(wParam); return 0;
    case WM_TASK_STATUS: OnTaskStatus(wParam, lParam); return 0;
    case WM_SYNC_STATE: OnSyncState(wParam); return 0;
    case WM_USER_INFO_CHANGED: RefreshUserPanel(); return 0;
    case netdisk::WM_REQUEST_REWARD_TASKS: OnRequestRewardTasks(); return 0;
    case WM_UPDATE_TOP_BUTTONS: OnUpdateTopButtons(wParam, lParam); return 0;
    case WM_SHOW_NOTICE: OnShowNoticeRequest(wParam); return 0;
    case WM_NOTICE_COUNT: OnNoticeCount(lParam); return 0;
    case skydesk::WM_ACCOUNT_NICKNAME: OnNickNameReply(); return 0;
    case skydesk::WM_ACCOUNT_BIND_ACCOUNT: OnBindAccountReply(); return 0;
    case skydesk::WM_ACCOUNT_TIP_INI: OnTaskTipFile(); return 0;
    case skydesk::WM_ACCOUNT_TIP_IMAGE: OnTaskTipPicture(); return 0;
    case skydesk::WM_ACCOUNT_NICKNAME_SET: OnNickNameSet(); return 0;
    case WM_NICKNAME_CHANGED: OnNickNameChanged(lParam); return 0;
    case WM_SHOW_NOTICE_LINK: OnShowNoticeLinkRequest(lParam); return 0;
    case WM_SHOW_SHARE_GROUP_TILE: OnShowShareGroupTile(); return 0;
    case WM_PENDING_SHARE: OnPendingShare(); return 0;
    case WM_SHOW_LOTTERY_STATE: SetLotteryTip(*this, LotteryButtonTip(static_cast<int>(lParam))); return 0;
    case extras::WM_SHOW_LOTTERY_RESULT: OnShowLotteryResult(wParam, lParam); return 0;
    case netdisk::WM_UPDATE_TASK_BUTTON: OnUpdateTaskButton(wParam != 0); return 0;
    case WM_DOWNLOAD_FINISHED: OnDownloadFinished(wParam); return 0;
    case WM_SET_NOTICE_BAR: OnSetNoticeBar(wParam, lParam); return 0;
    case WM_SET_PORTRAIT_FILE: OnSetPortraitFile(lParam); return 0;
    case picbackup_ui::WM_SHOW_ALBUM_TAB: OnShowAlbumTab(wParam, lParam); return 0;
    case WM_SELECT_TAB: OnSelectTabRequest(wParam, lParam); return 0;
    case WM_UPDATE_TABS: OnUpdateTabs(wParam); return 0;
    case WM_UPDATE_MOBILE_TAB: OnUpdateMobileTab(); return 0;
    case WM_SHOW_TASK_LIST: ShowTaskListWindow(true); return 0;
    case WM_SHOW_AUTOBACKUP_TAB: OnShowAutoBackupTab(); return 0;
    case WM_SHOW_TIP: return OnShowTip(wParam);
    case WM_SHOW_ABOUT: m_pHost->ShowAbout(m_hWnd); return 0;
    case WM_SHOW_SETTINGS: OnShowSettings(); return 0;
    case WM_CHECK_UPDATE: RunUpdateCheck(m_hWnd); return 0;
    case WM_UPDATE_MODULES_READY: m_pUpdater->LoadModules(); return 0;
    case extras::WM_SHOW_DUPLICATE_CHECK: OnShowDuplicateCheck(); return 0;
    case WM_LOGOUT_REQUEST: OnLogoutRequest(wParam); return 0;
    case WM_ENGINE_NOTICE: OnEngineNotice(lParam); return 0;
    case WM_PLAY_URL_READY: OnPlayUrlReady(wParam); return 0;
    case WM_PLAYER_FORWARD: OnPlayerForward(); return 0;
    case WM_PICTURE_BACKUP_QUESTION: OnPictureBackupQuestion(wParam); return 0;
    case WM_MAIN_NOP_1007:
    case WM_MAIN_NOP_1012:
    case WM_FIRST_SHOWN:
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CTaveloDlg::OnGetMinMaxInfo(LPARAM lParam) {
  auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
  RECT work{0, 0, 1920, 1080};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  mm->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
  mm->ptMaxPosition = POINT{work.left - 3, work.top - 3};
  mm->ptMaxSize = POINT{work.right - work.left + 6, work.bottom - work.top + 6};
}

LRESULT CTaveloDlg::OnSizeMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT r = CComSkinDialog::HandleMessage(WM_SIZE, wParam, lParam);
  if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0 && GetRootLayout() != nullptr) OnSize(wParam);
  return r;
}

void CTaveloDlg::OnMoved() {
  OnShowSecureUploadTip(false);
  // The application's tips keep their place over the window.
  POINT origin{0, 0};
  ClientToScreen(m_hWnd, &origin);
  m_pHost->MoveTipWindows(origin.x, origin.y);
}

bool CTaveloDlg::OnSysCommand(WPARAM wParam) {
  if ((wParam & 0xFFF0) != SC_RESTORE) return false;
  PostMessageW(m_hWnd, WM_SHOW_MAIN_WINDOW, 0, 0);
  return true;
}

bool CTaveloDlg::OnKeyDown(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    OnCancel();
    return true;
  }
  return wParam == VK_RETURN;
}

void CTaveloDlg::OnShowLoginError(LPARAM lParam) {
  const auto error = MainWindowText<WM_SHOW_LOGIN_ERROR>::Take(lParam);
  if (error == nullptr) return;  // not a failure this process handed over
  OnShowLoginPanel(&error->text);
}

void CTaveloDlg::OnShowLoginPanel(const std::wstring* error) {
  // Only the signed-out panel of a picture-backup start shows the login's state.
  if (m_bPictureBackupStart && !m_pHost->CanAct() && !m_pHost->IsLocked()) {
    SetControlVisible(kLoginTitle, false);
    SetControlText(kLoginError, error != nullptr ? error->c_str() : L"");
    LayoutUserPanel();
  }
}

void CTaveloDlg::OnHotKey(WPARAM wParam) {
  // The lock hot key locks a moment later, out of the key's own handling.
  if (static_cast<int>(wParam) == kLockHotKeyId) SetDialogTimer(kHotKeyLockTimer, kHotKeyLockDelayMs);
}

void CTaveloDlg::OnSyncState(WPARAM wParam) {
  if (wParam != 0) m_pHost->ShowPowerOffDialog();
}

// The used space changed (CTaveloApp::NotifyStatusWindows): the net-disk view asks again.
void CTaveloDlg::OnRequestRewardTasks() {
  if (m_pNetDisk != nullptr && m_pNetDisk->GetHWND() != nullptr)
    PostMessageW(m_pNetDisk->GetHWND(), netdisk::WM_REQUEST_REWARD_TASKS, 0, 0);
}

void CTaveloDlg::OnUpdateTopButtons(WPARAM wParam, LPARAM lParam) {
  RefreshUserPanel();
  StartLockServices();
  AskNoticeCount();
  AskAccountInfo();
  // The picture backup reminder, when this session may show it.
  if (m_pHost->NeedsPicturePrompt() && m_pHost->CanAct()) SetDialogTimer(kPictureTipTimer, kPictureTipFirstMs);
  if (m_pPictureBackup != nullptr) PostMessageW(m_pPictureBackup->GetHWND(), picbackup_ui::kMsgUpdateTopButtons, wParam, lParam);
}

// WM_SHOW_NOTICE, also a click on a tip (WM_COMTIP_CLICKED).
void CTaveloDlg::OnShowNoticeRequest(WPARAM wParam) {
  if (wParam == kPromotionClick) m_pHost->OpenPromotion();
  else OnShowNotice();
}

void CTaveloDlg::OnNickNameChanged(LPARAM lParam) {
  const auto nickname = MainWindowText<WM_NICKNAME_CHANGED>::Take(lParam);
  if (nickname != nullptr && !nickname->text.empty()) {
    ++m_nNickNameChanges;
    TakeNickName(nickname->text.c_str());
  }
}

void CTaveloDlg::OnShowNoticeLinkRequest(LPARAM lParam) {
  if (const auto text = MainWindowText<WM_SHOW_NOTICE_LINK>::Take(lParam)) {
    m_sNoticeLink = text->text;
    m_bNoticeIsPromotion = false;
  } else if (m_sNoticeLink.empty()) {
    // The application's promotion (ShowPromotion) posts no text: it keeps it.
    m_sNoticeLink = m_pHost->PromotionText();
    m_bNoticeIsPromotion = !m_sNoticeLink.empty();
  }
  OnShowNoticeLink();
}

void CTaveloDlg::OnShowShareGroupTile() {
  if (m_pFunctions != nullptr) m_pFunctions->ShowShareGroup(true);
}

void CTaveloDlg::OnShowLotteryResult(WPARAM wParam, LPARAM lParam) {
  SetLotteryTip(*this, LotteryButtonTip(0));  // drawn for today
  // The award is space the service added: the user panel's total follows it while the
  // result is shown (0: drawn before; negative: the draw failed).
  const auto award = static_cast<int64_t>(MakeUInt64(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam)));
  if (award > 0)
    if (ZErozeimpl* binding = m_pHost->Binding()) binding->RefreshUserInfo();
  if (m_pLottery != nullptr)
    m_pLottery->ShowResult(m_hCurrentView != nullptr ? m_hCurrentView : m_hWnd, wParam, lParam,
                           extras::LotteryLinks::FromConfig(m_pHost->Config()));
}

void CTaveloDlg::OnDownloadFinished(WPARAM wParam) {
  // The copy window's report is this window's to free; finished files are announced on
  // the notice bar of the net-disk tab.
  const std::unique_ptr<DownloadFinishedInfo> info = PostedRecords<DownloadFinishedInfo>::Take(wParam);
  if (info != nullptr && info->paths != nullptr && info->paths[0] != L'\0') {
    m_bNoticePending = true;
    if (m_nCurrentKey == kTabNetDisk) ShowNoticeBar(L"下载任务已经完成，您可以直接双击图标打开。");
  }
}

void CTaveloDlg::OnSetNoticeBar(WPARAM wParam, LPARAM lParam) {
  // Shown only with a text this process handed over; hidden on any hide.
  const auto text = MainWindowText<WM_SET_NOTICE_BAR>::Take(lParam);
  if (wParam != 0 && text == nullptr) return;
  m_bNoticePending = wParam != 0;
  if (wParam != 0 && m_nCurrentKey == kTabNetDisk) ShowNoticeBar(text->text);
  else if (wParam == 0) HideNoticeBar();
}

void CTaveloDlg::OnShowAlbumTab(WPARAM wParam, LPARAM lParam) {
  // The picture backup's way to its pictures: the album tab, then the page's entry that
  // wParam names (1 all pictures, 2 own albums), refreshed when lParam asks for it.
  SendMessageW(m_hWnd, WM_SELECT_TAB, kTabPhoto, 1);
  const HWND album = m_pAlbumPane != nullptr ? m_pAlbumPane->GetHWND() : nullptr;
  if (album != nullptr && m_hCurrentView == album) PostMessageW(album, skydesk::kPaneShowEntryMessage, wParam, lParam);
}

void CTaveloDlg::OnSelectTabRequest(WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(wParam);
  if (id < kTabFirst || id > kTabLast || GetControl(id) == nullptr || IsButtonChecked(id)) return;
  SetButtonChecked(id, true);
  SelectTab(lParam != 0);
  if (id == kTabNetDisk) {
    if (IsViewRow(SelectedTreeRow()) || SelectedTreeRow() == 0) SelectTreeRow(kRowAllFiles);
    SelectTab(lParam != 0);
  }
}

void CTaveloDlg::OnUpdateTabs(WPARAM wParam) {
  const int row = static_cast<int>(wParam);
  if (row < kRowAllFiles || row > kRowMyShares || RowOf(*this, row) == nullptr) return;
  const std::wstring place = TreeRowFolder(row);  // read before the views change
  SelectTreeRow(row);
  // A row of the net-disk column brings the net-disk tab with it.
  if (!IsButtonChecked(kTabNetDisk)) SetButtonChecked(kTabNetDisk, true);
  SelectTab(true);
  // Then the view opens the row's folder (after its own refresh, which it replaces).
  if (!place.empty() && m_nCurrentViewId == 1 && m_pNetDisk != nullptr) m_pNetDisk->ShowFolder(place);
}

void CTaveloDlg::OnUpdateMobileTab() {
  const bool wasCurrent = m_nCurrentKey == kTabMobile;
  LayoutTabs();
  if (wasCurrent && !GetControl(kTabMobile)->IsVisible()) {
    SetButtonChecked(kTabNetDisk, true);
    SelectTab(true);
  }
}

void CTaveloDlg::OnShowAutoBackupTab() {
  // The automatic backup lives beside the extra functions (whose panel, already shown,
  // stays: selected again it would turn to the shared albums).
  if (m_nCurrentKey != kTabFunctions || m_nCurrentViewId != 7) {
    SetButtonChecked(kTabFunctions, true);
    SelectTab(true);
  }
  m_pHost->ShowAutoBackup(m_hWnd);
}

LRESULT CTaveloDlg::OnShowTip(WPARAM wParam) {
  const std::unique_ptr<TipRecord> tip = PostedRecords<TipRecord>::Take(wParam);
  if (tip == nullptr) return 0;
  // A text without its end is shown up to the field's end.
  std::wstring text, caption;
  if (!FieldText(tip->text, std::size(tip->text), text))
    text.assign(tip->text, tip->text + std::size(tip->text));
  if (!FieldText(tip->caption, std::size(tip->caption), caption) || caption.empty()) caption = kProductName;
  const int result = m_pHost->ShowMessage(m_hWnd, text, caption, static_cast<UINT>(tip->style));
  if (m_hCurrentView != nullptr && IsWindow(m_hCurrentView)) SetFocus(m_hCurrentView);
  return result;
}

void CTaveloDlg::OnShowSettings() {
  if (m_pHost->CanAct() && m_pHost->SettingsAvailable()) m_pHost->ShowSettings(m_hWnd);
}

void CTaveloDlg::OnShowDuplicateCheck() {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr) return;
  extras::DuplicateAppLinks links;
  links.showInNetDisk = [this](const std::wstring& localPath) { return ShowInNetDisk(localPath); };
  links.showMainWindow = [this] { ShowMainWindow(false); };
  links.recordStat = [this](int event) { m_pHost->RecordStatEvent(event); };
  extras::OnShowDuplicateCheck(m_hWnd, *binding, m_pHost->Config(), [this](HWND owner, const std::wstring& text,
                               const std::wstring& caption, UINT style) { return m_pHost->ShowMessage(owner, text, caption, style); },
                               links);
}

void CTaveloDlg::OnLogoutRequest(WPARAM wParam) {
  if (wParam != 0) {
    m_pHost->Config().SetAutoLogin(0);
    m_pHost->Config().SetPassword2(L"");
  }
  m_pHost->SwitchAccount();
}

void CTaveloDlg::OnEngineNotice(LPARAM lParam) {
  if (lParam == skydesk::SAFEBOX_ERR_KEY_INVALID) {  // the safe key is no longer valid: the safe box locks
    if (auto* safeBox = dynamic_cast<skydesk::CDlgSafeBox*>(m_views[kRowSafeBox].placeholder.get())) safeBox->RequestLock();
    return;
  }
  MessageBox(L"文件已不存在，请刷新", kProductName, MB_OK | MB_ICONINFORMATION);
}

}  // namespace desk
