// CTaveloDlg: skydesk's main window. One skinned top-level window per session that holds
// the feature views as child windows, switches between them with the tab strip and the
// navigation tree, and carries the frame: title, caption buttons, the user panel
// (portrait, nickname, level, space), the status bar and the bottom notice bar.
//
// Views whose features are not built yet are placeholders (CDlgBuilding) in their slots:
// each slot keeps its tab button or tree row and view id, so a real view takes its place
// without changing the selection rules.
//
// What the window asks of the application goes through IMainWindowHost; tests stand in.
// Closing (the close button, Esc) hides the window to the tray; only the exit command or
// the tray's quit ends the program.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"
#include "skydesk/com_tip_look.h"
#include "skydesk/dlg_modify_head_image.h"
#include "skydesk/dlg_ps_run_tips.h"
#include "skydesk/dlg_task_alert.h"
#include "win/gdiplus.h"
#include "win/user.h"

class CUIProgressBar;
class CUIConfig;
class CDlgBuilding;
class CDlgNetDisk;
class INetDiskViewHost;
class CDlgSyncDetail;
class ITransferListHost;
class ITransferEngine;
class COleDataObject;
class CDlgWebCollection;
class PendingShareQueue;
struct ShareLinkHooks;
class CFFPlayer;
class CDlgFFMpegPlayer;
namespace skydesk {
class CDlgDynamicFile;
class CInstagramLeftPane;
class CAlbumPageWindows;
}
namespace picbackup {
class CPictureBackupManager;
}
namespace picbackup_ui {
class CDlgPictureBackup;
class CNotifyPhotoBackupWnd;
class IPhotoPromptHost;
}
namespace netdisk {
class CDlgPrizeInfo;
class CRewardTaskMgr;
}
namespace skydesk {
class CloudCmd;
class AccountInfoRequester;
class ISafeBoxViewHost;
}
namespace device {
class CCloudMobileDialog;
}
namespace extras {
class CLotteryDraw;
class CExtendFunctionsDialog;
}

namespace desk {

class ZErozeimpl;
class IThemeHost;
class IAppFileServices;
class CDlgSecUploadTip;
class CDlgTheme;
class MainGroupsTab;
class CV3UpdateObj;
struct UpdateCheckSettings;

// Private messages of the main window (the numbers other windows and processes post;
// WM_LOGOUT_REQUEST and WM_ENGINE_NOTICE are the binding's).
enum MainWindowMessage : UINT {
  WM_MAIN_NOP_1007 = WM_USER + 1007,
  WM_MAIN_NOP_1012 = WM_USER + 1012,
  WM_UPDATE_TOP_BUTTONS = WM_USER + 1014,
  WM_SHOW_TIP = WM_USER + 1015,
  // The floating window raised the main window: it takes the focus a moment later (timer
  // 2005), once the raise and its activation have settled.
  WM_MAIN_WINDOW_RAISED = WM_USER + 1048,
  WM_UPDATE_SECURE_UPLOAD = WM_USER + 1054,  // the finished transfers' instant-upload line
  WM_SHOW_ABOUT = WM_USER + 1057,
  WM_CHECK_UPDATE = WM_USER + 1058,  // the manual update check (menu 1071, the floating window's 17)
  WM_SHOW_TASK_LIST = WM_USER + 1060,
  // A click on a tip of the main window (its notify window): the notice page opens and the
  // notices count as read.
  WM_SHOW_NOTICE = WM_USER + 1079,
  WM_NOTICE_COUNT = WM_USER + 1081,  // the notice count's reply (lParam: the command)
  // A service notice to show as a link tip below the net-disk tab: lParam the number of a
  // text (MainWindowText::Hand); 0 when the window shows the one it keeps.
  WM_SHOW_NOTICE_LINK = WM_USER + 1085,
  // The account's head image is in a file: lParam the number of its path
  // (MainWindowText::Hand); the window loads it as the portrait.
  WM_SET_PORTRAIT_FILE = WM_USER + 1069,
  WM_SHOW_AUTOBACKUP_TAB = WM_USER + 1089,
  WM_FIRST_SHOWN = WM_USER + 1091,
  WM_SHOW_SHARE_GROUP_TILE = WM_USER + 1093,
  WM_PENDING_SHARE = WM_USER + 1098,     // the shell's shares queued with QueuePendingShare
  // Folds the navigation tree away or brings it back ("NetDiskLeftPaneExpand"; the net-disk
  // view's side-bar button posts it); the net-disk view and my shares are posted the same
  // number (their pane button, their list).
  WM_TOGGLE_LEFT_PANE = WM_USER + 1101,
  WM_NICKNAME_CHANGED = WM_USER + 1099,  // lParam: the number of the new nickname (MainWindowText::Hand)
  // The signed-out panel of a picture-backup start: back to the login button and the
  // registration link; the login's failure (lParam the number of its text, MainWindowText::Hand) under it.
  WM_SHOW_LOGIN_PANEL = WM_USER + 1102,
  WM_SHOW_LOGIN_ERROR = WM_USER + 1103,
  WM_UPDATE_MOBILE_TAB = WM_USER + 1104,
  // The picture backup's first question once the window is up: wParam kPictureQuestionFirst
  // after the sign-in (the scan only when agreed), kPictureQuestionOfRequest for a request the
  // window turned to its page for during the login.
  WM_PICTURE_BACKUP_QUESTION = WM_USER + 1105,
  WM_USER_INFO_CHANGED = WM_USER + 2009,
  WM_SELECT_TAB = WM_USER + 2019,
  WM_UPDATE_TABS = WM_USER + 2024,
  WM_SET_NOTICE_BAR = WM_USER + 3001,  // wParam 1 show, lParam the number of its text; wParam 0 hide
  WM_SYNC_STATE = WM_USER + 8209,  // wParam 1: every transfer has finished
  WM_SHOW_LOTTERY_STATE = WM_USER + 2016,  // lParam: the day's draw state (button 1007's tooltip)
};

constexpr WPARAM kPictureQuestionFirst = 0, kPictureQuestionOfRequest = 1;

// Other processes find the main window by its class and may post it any number, so the
// texts and records of its messages travel as numbers of this process's table
// (foundation/posted_records.h): the window takes each once, and any other number gives
// nothing. Each message has a text kind of its own.
struct MainWindowTextKind;
template <UINT Message>
using MainWindowText = PostedText<MainWindowTextKind, Message>;

// A tip for the main window to show as a message box (WM_SHOW_TIP, wParam the number of the
// record handed to PostedRecords<TipRecord>), 2564 bytes. Texts are NUL-terminated UTF-16.
struct TipRecord {
  char16_t text[1024];
  char16_t caption[256];  // empty: the product name
  int32_t style;          // message-box style, 48 (the exclamation icon) by default
};
static_assert(sizeof(TipRecord) == 2564, "the tip record is 2564 bytes");

// What the user panel shows of the signed-in account.
struct MainUserInfo {
  std::wstring nickName;  // empty: "未登录用户"
  int level = 0;          // 0: no level shown
  uint64_t usedBytes = 0, totalBytes = 0;
};

class IMainWindowHost {
 public:
  virtual ~IMainWindowHost() = default;
  // A user is signed in and the client is not locked.
  virtual bool CanAct() = 0;
  virtual bool IsLocked() const = 0;
  virtual bool CanLock() = 0;
  virtual int Lock(bool bringToFront) = 0;
  // The lock screen's window while locked, else null.
  virtual HWND LockWindow() = 0;
  // The lock hot key on the window (CTaveloApp::RegisterLockHotKey) and its text; the
  // idle time before the automatic lock in ms (0: none).
  virtual bool RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) {
    (void)window, (void)vk, (void)flags, (void)force;
    return false;
  }
  virtual void UnregisterLockHotKey(HWND window) { (void)window; }
  virtual bool IsLockHotKeyRegistered() { return false; }
  virtual std::wstring LockHotKeyName() { return L""; }
  virtual int AutoLockPeriod() { return 0; }
  virtual void SwitchAccount() = 0;
  virtual void Quit() = 0;
  // The user's choice from the menus: the application asks first while files are
  // transferred (and, to exit, while locked).
  virtual void RequestSwitchAccount(HWND owner) {
    (void)owner;
    SwitchAccount();
  }
  virtual void RequestExit(HWND owner) {
    (void)owner;
    Quit();
  }
  virtual bool IsSyncRunning() = 0;
  virtual void PauseSync() = 0;
  virtual void ResumeSync() = 0;
  virtual void RegisterStatusWindow(HWND window) = 0;
  virtual void UnregisterStatusWindow(HWND window) = 0;
  virtual CUIConfig& Config() = 0;
  virtual MainUserInfo UserInfo() = 0;
  // The signed-in user's cookies ("Q=..;T=..;") the account service knows the user by;
  // empty: the window asks the service nothing about the account.
  virtual std::wstring AccountCookies() { return {}; }
  virtual void ShowAbout(HWND owner) = 0;
  // A skinned message box over the window; its result.
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) = 0;
  // Brings the login window up (a tab click while the client may not act).
  virtual void ActivateLoginWindow() = 0;
  // The transfer list's application and engine; null while there is none (the list's
  // button is then disabled).
  virtual ITransferListHost* TransferListHost() = 0;
  virtual ITransferEngine* TransferEngine() = 0;
  // The session's engine binding, over which the net-disk view lists; null: the net-disk
  // tab keeps its placeholder.
  virtual ZErozeimpl* Binding() { return nullptr; }
  // Messages of the window that the application's parts take (the automatic backup's
  // change message and timers); true when taken.
  virtual bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)msg, (void)wParam, (void)lParam;
    return false;
  }
  // The automatic backup entry (WM_SHOW_AUTOBACKUP_TAB), modal over the owner.
  virtual void ShowAutoBackup(HWND owner) { (void)owner; }
  // The program was started for the picture backup ("/picbackup"): the window opens on the
  // picture backup tab.
  virtual bool PictureBackupStart() { return false; }
  // Starts the first-run tour, the separate program beside this one; false when it did not
  // start (missing, not the maker's, or no tour in this host).
  virtual bool StartIntroTour() { return false; }

  // ---- the views' parts the application holds (none by default) ----
  // The session's picture backup manager, started on the first call; null: the picture
  // backup tab keeps its placeholder.
  virtual picbackup::CPictureBackupManager* PictureBackupManager() { return nullptr; }
  // Whether the picture backup's reminder may come this session (no account of an earlier
  // session in the manager, no prompt shown yet).
  virtual bool NeedsPicturePrompt() { return false; }
  // The prompt that waits for the window's show (0 none; CTaveloDlg::kPromptCancelOutUploads
  // cancels the outside uploads once the engine's state is 4), which timer 2023 follows.
  virtual int PendingPrompt() { return 0; }
  // The application's picture backup request without a path list (the reminder's "ok").
  virtual void RequestPictureBackup() {}
  // The picture backup the user agreed to in the first question after the sign-in.
  virtual void StartAgreedPictureBackup() {}
  // The picture backup page's window while it exists (null when it goes).
  virtual void SetPictureBackupWindow(HWND page) { (void)page; }
  virtual void RecordStatEvent(int id) { (void)id; }
  // A click report of the user's action to the statistics host (CTaveloApp::SendClickStat).
  virtual void SendClickStat(const std::wstring& action, int from, int fangshi) { (void)action, (void)from, (void)fangshi; }
  // A line of the application's log under tag.
  virtual void WriteLog(const std::wstring& tag, const std::wstring& line) { (void)tag, (void)line; }
  // The skin chooser's side of the application; null: no skin button.
  virtual IThemeHost* ThemeHost() { return nullptr; }
  // Whether "Pockle/skysync.so" lies beside the program (the sync-folder tile shows).
  virtual bool SyncEngineInstalled() { return false; }
  // The sync-folder wizard or settings, modal over the owner (the sync-folder tile).
  virtual void ShowSyncFolder(HWND owner) { (void)owner; }
  // A drop of other programs' files on the net-disk view, uploaded into the cloud folder as
  // a drop on the floating window is; 1 when handed to the upload, 0 when not taken (the
  // client's own items, nothing to upload: the view handles it).
  virtual int HandleDroppedFiles(HWND view, COleDataObject* data, const std::wstring& folder, DWORD effect) {
    (void)view, (void)data, (void)folder, (void)effect;
    return 0;
  }
  // The mark of a save from outside the view (CTaveloApp::SetDropPending), which the view's
  // saved-items notice reads and clears.
  virtual bool DropPending() { return false; }
  virtual void SetDropPending(bool pending) { (void)pending; }
  // A balloon of the tray icon.
  virtual void ShowTrayBalloon(const std::wstring& text) { (void)text; }
  // A page of the service by its link key, or a web address (CTaveloApp::OpenWebLink);
  // false when nothing was opened.
  virtual bool OpenWebLink(const std::wstring& keyOrUrl) {
    (void)keyOrUrl;
    return false;
  }
  // The power-off after the transfers (the flag the floating window's menu sets too);
  // clearing it also closes an open count-down.
  virtual bool PowerOffAfterTransfers() { return false; }
  virtual void SetPowerOffAfterTransfers(bool on) { (void)on; }
  // Every transfer has finished (WM_SYNC_STATE 1): the count-down while the flag is set.
  virtual void ShowPowerOffDialog() {}
  // The session's reward tasks (the net-disk view's and the tasks button's); null: the
  // view makes its own.
  virtual netdisk::CRewardTaskMgr* RewardTasks() { return nullptr; }
  // Whether the user opened the new-user task list (the tasks button) in this session.
  virtual bool NewHandTaskListShown() { return false; }
  virtual void SetNewHandTaskListShown(bool shown) { (void)shown; }
  // From the main window's first show on it is to be refreshed (prize check, tasks button)
  // when the reply of a security-suite privilege comes.
  virtual void AskPrivilegeRefresh() {}
  // The floating window: whether the session has one, whether it shows, and showing or
  // hiding it as the user's choice ("ShowSuspension").
  virtual bool HasFloatingWindow() { return false; }
  virtual bool FloatingWindowShown() { return false; }
  virtual void ShowFloatingWindow(bool show) { (void)show; }
  // Keeps the computer awake while any key is held (`on`), or lets go of one key.
  virtual void SetPreventSleep(const std::wstring& key, bool on) { (void)key, (void)on; }
  // The same, keeping the display on too (the player while a film plays).
  virtual void KeepDisplayAwake(const std::wstring& key, bool on) { SetPreventSleep(key, on); }
  // The application's file work the views hand over (deleting, opening, local copies and
  // their resumption); null: the views use the binding directly.
  virtual IAppFileServices* FileServices() { return nullptr; }
  // Whether the window's automatic updater runs when the window is created; the host may
  // change its settings (made from "sync.ini" beside the program) first.
  virtual bool AutomaticUpdate(UpdateCheckSettings& settings) {
    (void)settings;
    return true;
  }
  // The controller of skyplay the player window steers (the process's one by default).
  virtual CFFPlayer& VideoPlayer();
  // A manual-reset event set once the program closes (null: none); nothing is handed to
  // the player window after it.
  virtual HANDLE ExitEvent() { return nullptr; }
  // The application's tips over the window (CTaveloApp::ShowComTip, ShowComTip2): true when
  // one shows. MoveTipWindows takes the client area's new screen origin.
  virtual bool ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                          const ComTipLook& look) {
    (void)text, (void)x, (void)y, (void)width, (void)height, (void)hideSeconds, (void)look;
    return false;
  }
  // A click on the second tip reaches the window as WM_COMTIP_CLICKED with clickValue.
  virtual bool ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue = 0) {
    (void)text, (void)x, (void)y, (void)width, (void)height, (void)clickValue;
    return false;
  }
  // The service's promotion the window shows on WM_SHOW_NOTICE_LINK without a text of its
  // own (empty: none), and the user's click on it.
  virtual std::wstring PromotionText() { return {}; }
  virtual void OpenPromotion() {}
  // The user panel's space picture (CTaveloApp::RenderSpaceText; the window deletes it);
  // null: the space bar's text.
  virtual HBITMAP RenderSpacePicture() { return nullptr; }
  virtual void MoveTipWindows(int x, int y) { (void)x, (void)y; }
  // A view runs a modal dialog.
  virtual bool IsModalDialogActive() { return false; }
  // The settings dialog: whether the host has one, whether it is open (its menu item is
  // disabled meanwhile), and running it modally over the owner (WM_SHOW_SETTINGS).
  virtual bool SettingsAvailable() { return false; }
  virtual bool SettingsOpen() { return false; }
  virtual void ShowSettings(HWND owner) { (void)owner; }
};

class CTaveloDlg : public CComSkinDialog, public IDlgModifyHeadImageCallback {
 public:
  // Frame controls.
  enum : int {
    kTitle = 1000, kClose = 1001, kMaximize = 1002, kMinimize = 1003, kMainMenu = 1004, kSkin = 1005,
    kFeedback = 1006, kLottery = 1007, kTasks = 1008, kTaskListLink = 1009,
    kUserGroup = 1010, kHeadImage = 1011, kVerify = 1012, kNickLabel = 1013, kNickEdit = 1014, kLevel = 1015,
    kSpace = 1016,
    kNickButton = 1018,
    // The signed-out panel: its group, the login button, two labels (a title and the
    // login's failure) and the registration link.
    kLoginGroup = 1093, kLoginButton = 1094, kLoginTitle = 1096, kLoginError = 1097, kRegisterLink = 1098,
    kTabNetDisk = 1019, kTabPhoto = 1020, kTabPhotoShare = 1021, kTabPictureBackup = 1022, kTabSafebox = 1023,
    kTabMobile = 1024, kTabFunctions = 1025, kTabGroups = 1026,
    kNewBadge = 1027, kLogo = 1030,
    kStatusIcon = 1031, kStatusText1 = 1034, kStatusText2 = 1035, kSecUpload = 1039, kSpeed = 1042,
    kMoreInfo = 1043, kRetry = 1044, kNoticeBar = 1045,
    kTree = 1075,
  };
  // Navigation tree rows.
  enum : int {
    kRowAllFiles = 1077, kRowCategories = 1078, kRowDocuments = 1079, kRowPictures = 1080, kRowMusic = 1081,
    kRowVideos = 1082, kRowBrowser = 1083, kRowSafeBox = 1084, kRowRecycle = 1085, kRowHistory = 1086,
    kRowMyShares = 1087,
  };
  // Main and account menu commands.
  enum : UINT {
    kMenuLottery = 1048, kMenuAccountSettings = 1049, kMenuExit = 1052, kMenuSwitchAccount = 1053, kMenuChangePassword = 1054,
    kMenuLevel = 1055, kMenuLock = 1056, kMenuHomePage = 1058, kMenuHelp = 1059, kMenuForum = 1060, kMenuSettings = 1061,
    kMenuResumeSync = 1063, kMenuPauseSync = 1064, kMenuToggleFloating = 1065, kMenuTransferHistory = 1066,
    kMenuPowerOffOn = 1067, kMenuPowerOffOff = 1068, kMenuContactUs = 1069, kMenuAbout = 1070, kMenuUpdate = 1071,
    kMenuLogin = 1074,
  };
  // An item of the main menu (button 1004) or the account menu (button 1018); id 0 is a
  // separator.
  struct MenuItem {
    UINT id = 0;
    std::wstring text;
    bool enabled = false;
    bool checked = false;
  };
  enum : UINT_PTR {
    kHideViewsTimer = 1000, kSecUploadTipTimer = 2006, kAutoLockTimer = 2007, kHotKeyLockTimer = 2008,
    kHotKeyConflictTimer = 2010, kRunTipTimer = 2011, kNoticeBarTimer = 2012, kNoticeTipTimer = 2015,
    kNoticeLinkTimer = 2017, kStartupChecksTimer = 2021, kPendingShareTimer = 3337, kFocusTimer = 2005,
    kTaskArrowTimer = 2013, kIntroTimer = 2020, kPictureTipTimer = 3335, kPromptTimer = 2023,
  };
  // Timer 2023, started by every show: with no pending prompt it ends; with prompt 3 it
  // cancels the outside uploads once the engine's state is 4, and ends.
  static constexpr UINT kPromptCheckMs = 500;
  static constexpr int kPromptCancelOutUploads = 3;
  // The picture backup reminder's timer: first look, and again while the window is hidden
  // or while the reminder is not due.
  static constexpr UINT kPictureTipFirstMs = 1000, kPictureTipHiddenMs = 10000, kPictureTipNotDueMs = 300000;
  // The tour starts this long after the session asked for it, and waits while the prize
  // dialog is open.
  static constexpr UINT kIntroDelayMs = 3000, kIntroRetryMs = 1000;
  // The focus after a raise by the floating window; how long the arrow under the tasks
  // button moves.
  static constexpr UINT kFocusDelayMs = 200, kTaskArrowMs = 10000;
  static constexpr UINT kNoticeTipDelayMs = 2000, kNoticeLinkRetryMs = 1000;
  // The click value of the promotion's tip (WM_COMTIP_CLICKED).
  static constexpr WPARAM kPromotionClick = WM_SHOW_NOTICE_LINK;
  // The new-notice tip over the nickname button: its text and size, how far above the
  // button it sits and how long it stays.
  static constexpr const wchar_t* kNoticeTipText = L" 您有新的消息，<a>请点击查看</a>";
  static constexpr int kNoticeTipWidth = 158, kNoticeTipHeight = 20, kNoticeTipRise = 20, kNoticeTipSeconds = 10;
  // The service notice's link tip below the net-disk tab.
  static constexpr int kNoticeLinkWidth = 300, kNoticeLinkHeight = 20;
  // The id of the lock hot key the window is given (WM_HOTKEY's wParam).
  static constexpr int kLockHotKeyId = 200;
  static constexpr UINT kAutoLockCheckMs = 1000, kHotKeyLockDelayMs = 100, kHotKeyConflictDelayMs = 2000;
  static constexpr UINT kPendingShareRetryMs = 1000;
  static constexpr UINT kTemplateId = 102;
  static constexpr int kMinWidth = 900, kMinHeight = 600;
  static constexpr int kStatusBarHeight = 26;
  static constexpr int kLogoLeftOffset = 143;  // the logo's left edge from the frame's right
  // The caption height when the skin has no "bg_frame_top.png".
  static constexpr int kDefaultCaptionHeight = 115;
  static constexpr const wchar_t* kWindowProperty = L"Vexa云盘";

  explicit CTaveloDlg(IMainWindowHost* host, HWND parent = nullptr);
  ~CTaveloDlg() override;

  LPCWSTR GetWindowClassName() const override { return L"skydeskMainDlg"; }
  // Creates the (hidden) window; OnInitDialog runs inside.
  bool CreateMainWindow();
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  void OnOK() override {}
  // Never layered: the views are child windows, which a pushed layered image would leave out.
  bool UseLayered() override { return false; }

  // The automatic lock's idle check (timer 2007) runs while the application has an idle
  // time; the application calls this when it changes.
  void FollowAutoLock();
  // The session shows the window for the first time: the next show (WM_SHOWWINDOW) starts
  // what waits for the user to see it (the start-up checks); at once when it shows already.
  void MarkFirstShow();
  bool FirstShowPending() const { return m_bFirstShow; }
  // The session asks for the first-run tour ("ShowIntro"): it starts after kIntroDelayMs.
  void ScheduleIntroTour();
  bool IntroTourScheduled() const { return HasDialogTimer(kIntroTimer); }
  bool PromptCheckRunning() const { return HasDialogTimer(kPromptTimer); }
  void SetPrizeDialogOpen(bool open, netdisk::CDlgPrizeInfo* dialog = nullptr) {
    m_bPrizeDialogOpen = open;
    m_pPrizeDialog = open ? dialog : nullptr;
  }
  // The net-disk view's prize dialog while it is up, else null.
  netdisk::CDlgPrizeInfo* PrizeDialog() const { return m_pPrizeDialog; }
  // The lock item of the account menu: its text with the hot key when one is registered.
  std::wstring LockMenuText();
  // Shows the view of the checked tab or the selected tree row (see the .cpp).
  void SelectTab(bool notify);
  // The current view lists again what it shows (the net-disk view its folder); nothing
  // without the net-disk view.
  void RefreshCurrentView();
  // The items of the main menu or of the account menu as they show now.
  std::vector<MenuItem> MenuItems(bool account);
  // Runs a main or account menu command (counted as the user's action).
  void RunMenuCommand(UINT id);
  // Whether a menu command is offered enabled (commands whose feature is missing are not).
  bool IsMenuCommandEnabled(UINT id);
  void ShowTaskListWindow(bool show);
  CDlgSyncDetail* TaskList() const { return m_pTaskList.get(); }
  // The net-disk view's side of the window (null without the session's engine).
  INetDiskViewHost* NetDiskHost() const { return m_pNetDiskHost.get(); }
  CDlgNetDisk* NetDiskView() const { return m_pNetDisk; }
  void ShowNoticeBar(const std::wstring& text);
  void HideNoticeBar();
  // A picture backup asked for (the application's request): the window on the picture backup
  // tab, the signed-out panel's login (WM_SHOW_LOGIN_PANEL) and, while nobody can act yet, the
  // window shown.
  void OnPictureBackupRequest();
  // After a request turned the window to the picture backup: the first question
  // (AskForPhotoBackup over this window; nothing is asked once the user backed pictures up or
  // chose not to be asked), then the scan when the user agreed and the page is the one shown.
  void AskAndScanPictures();
  // The first question over this window; true when agreed or not to be asked, false when
  // declined or while the question is open already.
  bool AskForPictureBackup();
  // A picture scan starts: the reminder's timer stops and an open reminder closes.
  void WithdrawPicturePrompt();
  // The reminder while it is open (null otherwise).
  picbackup_ui::CNotifyPhotoBackupWnd* PictureReminder() const;
  // Moves the window to the saved rectangle with SetWindowPos flags; the rectangle it took.
  RECT PlaceAtSavedRect(UINT flags);
  // The sign-in bound the session's engine: the views over it take their slots (made before
  // the login, the window held placeholders there).
  void AttachEngine();
  // This window was opened for a picture backup, or one was asked of it since: signed out,
  // it shows itself with its login panel instead of bringing the login window up.
  bool IsPictureBackupStart() const { return m_bPictureBackupStart; }
  // Shows, restores and raises the window (WM_SHOW_MAIN_WINDOW); while locked the lock
  // screen comes up instead, with tellLocked telling why nothing else happens.
  void ShowMainWindow(bool tellLocked = false);
  // Brings the net-disk tab up on the folder of a file in the sync mirror, the file's row
  // selected once listed (an item the engine does not know: its folder); false without the
  // view or for a path without a folder.
  bool ShowInNetDisk(const std::wstring& localPath);
  // Brings the net-disk tab up inside a folder of the sync mirror; false without the view.
  bool OpenNetDiskFolder(const std::wstring& localFolder);
  // The mirror paths the shell asked to share, uploaded into the cloud from outside: the
  // share-link dialog opens on them once they are in the cloud (WM_PENDING_SHARE, again
  // every kPendingShareRetryMs while some are on their way up).
  void QueuePendingShare(const std::vector<std::wstring>& mirrorPaths);
  std::vector<std::wstring> PendingSharePaths() const;
  // What the share-link dialog is lent: the user's folder, the service's pages, the usage
  // statistics and the log of the application.
  ShareLinkHooks ShareDialogHooks();
  // Opens the share-link dialog modally on ready paths (tests stand in).
  void SetPendingShareOpener(std::function<void(HWND, const std::vector<std::wstring>&)> open) {
    m_openPendingShare = std::move(open);
  }
  // The operation history, modal; the window while it is open (tests).
  void ShowOperationHistory();
  skydesk::CDlgDynamicFile* HistoryWindow() const { return m_pHistory; }

  // The notice count: asked for once the engine is ready (WM_UPDATE_TOP_BUTTONS, once per
  // window, that is per sign-in); a reply with notices newer than the last read
  // ("NoticeLastRead") is kept and told 2 s later (timer 2015) in a tip over the nickname
  // button, as soon as the window shows with no modal dialog; a click on it (WM_SHOW_NOTICE)
  // opens the notice page and stores the kept time as read.
  bool NoticeCountAsked() const { return m_bNoticeCountAsked; }
  const std::wstring& NewestNoticeTime() const { return m_sNewestNotice; }
  // The service notice waiting for the window to show (WM_SHOW_NOTICE_LINK).
  const std::wstring& PendingNoticeLink() const { return m_sNoticeLink; }
  // The user panel's space: its text, and the picture the bar draws in its place (null:
  // the bar shows the text).
  const std::wstring& SpaceText() const { return m_sSpaceText; }
  Gdiplus::Bitmap* SpacePicture() const { return m_spacePicture.get(); }

  // The account's nickname: asked of the account service once the engine is ready (once
  // per window, that is per sign-in, while the host has the user's cookies); the answer is
  // stored as "LastNickName" and shown in the label and the editor. Closing the editor with
  // a changed text asks the service to change it; the service's answer decides what stays
  // (a refusal puts the current nickname back), and Esc puts it back at once.
  skydesk::AccountInfoRequester& AccountInfo() { return *m_pAccountInfo; }
  const std::wstring& NickName() const { return m_sNickName; }
  const std::wstring& BindAccount() const { return m_sBindAccount; }
  // The nickname the last change asked for while its answer is awaited (empty: none).
  const std::wstring& NickNameAsked() const { return m_sNickNameAsked; }
  // The characters the nickname editor refuses (the line breaks last: the refusal's tip
  // lists them), and its length limit.
  static constexpr const wchar_t* kNickInvalidChars = L"/\\?:<>*\"|';\r\n";
  static constexpr int kNickMaxLength = 128;

  // The view id the current view stands for (1 net disk, 6 groups, 7 extra functions,
  // 8 safe box, 9 phone, 10 my shares, 11 from the browser; 2 and 4 the album and backup).
  int CurrentViewId() const { return m_nCurrentViewId; }
  int CurrentKey() const { return m_nCurrentKey; }
  HWND CurrentView() const;
  HWND ViewOf(int key) const;
  RECT ViewRect();
  int CaptionHeight() const { return m_nCaptionHeight; }
  bool IsMaximizedFlag() const { return m_bMaximized; }
  bool IsStatusBarShown() const { return m_bStatusBarShown; }
  // Places the tab buttons left to right from R.left + 285 (hidden ones take no slot).
  void LayoutTabs();
  // The hit code for a point in screen coordinates (WM_NCHITTEST).
  LRESULT HitTest(POINT screen);
  // The texts of the status bar for a task status (WM_TASK_STATUS).
  void OnTaskStatus(WPARAM type, LPARAM record);
  // The net-disk view's selection in the status bar: its name, or without one the transfer
  // state's line, and its detail (size and time).
  void ShowSelectionTexts(const std::wstring& name, const std::wstring& detail);
  void RefreshUserPanel();
  // The lottery button's tooltip for the day's draw state: negative "抽奖", 0 drawn today,
  // 2 drawing, any other "天天抽奖赚空间".
  static std::wstring LotteryButtonTip(int state);
  // "%d KB/s" below 1000 KB/s, else "%.1f MB/s" of the value / 1024.
  static std::wstring FormatSpeed(int kbPerSecond);
  // "%.1fGB" (or "%.1fTB" above 1024 GB) used / total; a non-zero use below 0.01 GB shows 0.01.
  static std::wstring FormatSpaceText(uint64_t usedBytes, uint64_t totalBytes);
  // Selects a tree row (none: 0) without notification.
  void SelectTreeRow(int id);
  int SelectedTreeRow();
  // The album page (made on the album tab's first showing; null before) and its keys and
  // wheel: the message loop hands them here before translating; true when taken.
  skydesk::CInstagramLeftPane* AlbumPane() const { return m_pAlbumPane.get(); }
  bool PreTranslateAlbumMessage(MSG* msg);
  // The safe box's keys (Backspace as back on its file page) while it shows.
  bool PreTranslateSafeBoxMessage(MSG* msg);
  // The net-disk view's keys (search, path bar, history, the list's Ctrl keys) while it shows.
  bool PreTranslateNetDiskMessage(MSG* msg);
  // The groups view's keys and the mouse's back and forward buttons while it shows.
  bool PreTranslateGroupsMessage(MSG* msg);
  // Esc for the window or a window inside it (a view, a view's list) closes the window to
  // the tray (the skin's key handling would take it first: it looks for a "cancel" control
  // the window has none of). Edit controls keep their Esc, and so do windows of their own.
  bool PreTranslateCancel(const MSG* msg);
  // The picture backup page (made on its tab's first showing while the application has a
  // manager; null before and after DropPictureBackupPage) and its keys and wheel.
  picbackup_ui::CDlgPictureBackup* PictureBackupPage() const { return m_pPictureBackup.get(); }
  bool PreTranslatePictureBackupMessage(MSG* msg);
  // Destroys the page, which stops the manager's thread: before the session's manager goes.
  void DropPictureBackupPage();
  // Frees the views' thumbnails.
  void ReleaseThumbnails();
  // The phone app installer was shown from elsewhere than the task list (the album page):
  // the net-disk view announces the phone reward once the service reports the task
  // claimed, and asks for the task list again now that the installer is closed.
  void OnPhoneInstallerClosed();
  // The extra-functions panel (the "功能大全" tab), the skin chooser (made on the skin
  // button's first click) and the lottery draw (while there is a binding).
  extras::CExtendFunctionsDialog* FunctionsPanel() const { return m_pFunctions.get(); }
  // The phone tab's page (null when its skin could not be loaded).
  device::CCloudMobileDialog* MobilePage() const { return m_pMobile.get(); }
  CDlgTheme* ThemeChooser() const { return m_pTheme.get(); }
  extras::CLotteryDraw* Lottery() const { return m_pLottery.get(); }
  // The groups tab (made with the views when there is a binding; null before and without).
  MainGroupsTab* GroupsTab() const { return m_pGroups.get(); }
  // The safe-box tab's host (made with the tab's view).
  skydesk::ISafeBoxViewHost* SafeBoxHost() const { return m_pSafeBoxHost.get(); }
  // The instant-upload tip (made on the first WM_SHOW_SECURE_UPLOAD_TIP 1; null before).
  // Opening fills it from the binding's disk-check record and grows it over the bottom of
  // the view area; 0 (the tip's close button, moving or sizing this window) shrinks it
  // until it closes. Timer 2006 steps the animation.
  CDlgSecUploadTip* SecUploadTip() const { return m_pSecUploadTip.get(); }
  // The view area in screen coordinates, over which the tip is placed.
  RECT ViewAreaOnScreen();
  // A pushed tip for the pop-up at the screen's corner, shown after delayMs (timer 2011,
  // then WM_SHOW_PS_RUN_TIP); tips queue while one shows and follow when it closes. The
  // pop-up's picture may be deleted only inside RunTipFolder().
  void QueueRunTip(const PsRunTip& tip, UINT delayMs);
  CDlgPsRunTips* RunTipPopup() const { return m_pRunTip.get(); }
  size_t QueuedRunTips() const { return m_runTips.size(); }
  std::wstring RunTipFolder();
  // The reward reminder (WM_SHOW_TASK_ALERT from the net-disk view: wParam 1 shows it, made
  // once and again when its window is gone; 0 closes it). Null before the first show.
  CDlgTaskAlert* TaskAlert() const { return m_pTaskAlert.get(); }
  // The automatic updater, made with the window (against the update host of "sync.ini"
  // beside the program); started when the window is created, stopped when it goes.
  CV3UpdateObj* Updater() const { return m_pUpdater.get(); }
  // The picture viewers' offer of the maker's picture program (the picture backup's prompt,
  // when it is due), over the viewer; every viewer asks it a second after opening.
  void OfferPictureProgram(HWND viewer);
  // What the offer asks of the window (its picture backup request opens the picture backup tab).
  std::unique_ptr<picbackup_ui::IPhotoPromptHost> PictureProgramOffer();
  // The head-image dialog while the portrait's click has it open (null otherwise), and the
  // user's head image the portrait shows (null: the skin's default portrait).
  CDlgModifyHeadImage* HeadImageDialog() const { return m_pHeadImageDialog; }
  Gdiplus::Image* Portrait() const { return m_portrait.get(); }
  // The head-image dialog's questions: its messages over the window's host, and the
  // settings in which its file picker remembers the folder.
  int ShowHeadImageMessage(HWND owner, const std::wstring& text) override;
  CUIConfig* HeadImageSettings() override;
  // The web collections' view (null without an engine).
  CDlgWebCollection* WebCollection() const { return m_pWebCollection.get(); }
  // The player window, made on the first play address that comes in time (null before).
  // A play address (WM_PLAY_URL_READY) plays when it comes at most kPlayAnswerMaxAgeMs
  // after the application's last play request; a later one is dropped.
  CDlgFFMpegPlayer* PlayerWindow() const { return m_pPlayer.get(); }
  static constexpr ULONGLONG kPlayAnswerMaxAgeMs = 30000;
  // How long a replay handed on (WM_PLAYER_FORWARD) waits for the program to close first.
  static constexpr DWORD kPlayerForwardWaitMs = 500;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  static void ReleaseQueuedRecords(HWND window);

 private:
  struct ViewSlot {
    int viewId = 0;
    std::unique_ptr<CComSkinDialog> placeholder;  // the view, or a CDlgBuilding
  };
  void CreateUserPanel(int left, int top);
  void LayoutUserPanel();
  void LayoutStatusBar();
  void OnToggleLeftPane();
  void CreateTree(const RECT& rc);
  void CreateViews();
  void CreateView(int key, ViewSlot& slot);
  void HookDiskCheck();
  void PlaceCurrentView();
  HWND ShowAlbumPage(int mode);
  HWND ShowPictureBackupPage();
  bool CreateFunctionsPanel();
  void ShowThemeChooser();
  void OnShowSecureUploadTip(bool open);
  void AnimateSecureUploadTip();
  void HideSecureUploadTip();
  void OnUpdateSecureUpload();
  // The transfer state's line beside the status icon, kept for when no selection shows.
  void SetTransferText(const wchar_t* text);
  // A status label's text, cut with an ellipsis to the label's width (the whole text is
  // then its tooltip); text with mark-up is set as it is.
  void SetStatusText(int id, const std::wstring& text);
  // Who is signed in decides between the account's panel and the login panel.
  void ShowSignInPanel();
  // The arrow under the tasks button (label 1009), moving for kTaskArrowMs (timer 2013).
  void ShowTaskArrow(bool show);
  // Opens the net-disk view's task list, or closes it when open (the view remembers it).
  void PostTaskListToggle();
  void ShowNextRunTip();
  void OnShowTaskAlert(bool show);
  void OnUpdateTaskButton(bool enable);
  void ShowMenu(int buttonId, bool account);
  // Counts a user's action: a click report from `from` (0: none) and a usage event (0: none).
  void RecordAction(int from, int event);
  void OnTabClick(int id);
  void OnTreeRow(int id);
  // The net-disk folder a tree row opens ("" for none: a view row, or all files while a
  // folder of the disk shows in another view).
  std::wstring TreeRowFolder(int row);
  void OnSize(WPARAM type);
  void SetMaximizeLook(bool maximized);
  void SetFrameRegion();
  void SaveWindowRect();
  RECT FrameRect();

  IMainWindowHost* m_pHost;
  std::unique_ptr<CV3UpdateObj> m_pUpdater;
  bool m_bAutoUpdate = false;
  std::unique_ptr<CDlgFFMpegPlayer> m_pPlayer;
  void OnPlayUrlReady(WPARAM record);
  void OnPlayerForward();
  // The window procedure's handlers, one per message (HandleMessage only dispatches).
  void OnGetMinMaxInfo(LPARAM lParam);
  LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
  void OnMoved();
  bool OnSysCommand(WPARAM wParam);  // true: taken
  bool OnKeyDown(WPARAM wParam);     // true: taken
  void OnShowLoginPanel(const std::wstring* error);
  void OnShowLoginError(LPARAM lParam);
  void OnHotKey(WPARAM wParam);
  void OnSyncState(WPARAM wParam);
  void OnRequestRewardTasks();
  void OnUpdateTopButtons(WPARAM wParam, LPARAM lParam);
  void OnShowNoticeRequest(WPARAM wParam);
  void OnNickNameChanged(LPARAM lParam);
  void OnShowNoticeLinkRequest(LPARAM lParam);
  void OnShowShareGroupTile();
  void OnShowLotteryResult(WPARAM wParam, LPARAM lParam);
  void OnDownloadFinished(WPARAM wParam);
  void OnSetNoticeBar(WPARAM wParam, LPARAM lParam);
  void OnSetPortraitFile(LPARAM lParam);
  void OnShowAlbumTab(WPARAM wParam, LPARAM lParam);
  void OnSelectTabRequest(WPARAM wParam, LPARAM lParam);
  void OnUpdateTabs(WPARAM wParam);
  void OnUpdateMobileTab();
  void OnShowAutoBackupTab();
  LRESULT OnShowTip(WPARAM wParam);
  void OnShowSettings();
  void OnShowDuplicateCheck();
  void OnLogoutRequest(WPARAM wParam);
  void OnEngineNotice(LPARAM lParam);
  std::unique_ptr<INetDiskViewHost> m_pNetDiskHost;  // outlives the net-disk view
  CDlgNetDisk* m_pNetDisk = nullptr;                 // owned by its slot
  std::unique_ptr<MainGroupsTab> m_pGroups;          // outlives the groups view in its slot
  std::unique_ptr<skydesk::ISafeBoxViewHost> m_pSafeBoxHost;  // outlives the safe-box view in its slot
  std::unique_ptr<PendingShareQueue> m_pPendingShares;
  std::function<void(HWND, const std::vector<std::wstring>&)> m_openPendingShare;
  bool m_bPendingShareOpen = false;  // the dialog of a pending share is up
  void OnPendingShare();
  // The engine is ready: the lock hot key (a conflict is told once) and the idle check.
  void StartLockServices();
  void LockClient(bool bringToFront);
  void OnFirstShow();
  void CheckIdleLock();
  bool m_bHotKeyConflictTold = false;
  void AskNoticeCount();
  void OnNoticeCount(LPARAM command);
  void ShowNoticeTip();
  void OnShowNotice();
  void OnShowNoticeLink();
  std::unique_ptr<skydesk::CloudCmd> m_pNoticeCmd;
  void AskAccountInfo();
  void OnNickNameReply();
  // The account the user signed in with, shown in the account button's tooltip.
  void OnBindAccountReply();
  // The task tip: the tip file from "TaskTipUrl", judged (CTipIni), its picture, then the
  // pop-up of the pushed tips after the tip's delay; each tip shows once ("tip.ini").
  void AskTaskTip();
  void OnTaskTipFile();
  void OnTaskTipPicture();
  // The portrait's click while the client may act: the head-image dialog over the window,
  // modal, with the portrait at its size; its new image, on OK, becomes the portrait.
  void ModifyHeadImage();
  void SetPortrait(std::unique_ptr<Gdiplus::Bitmap> image);
  void ShowPortrait();
  CDlgModifyHeadImage* m_pHeadImageDialog = nullptr;
  // The portrait made of the head image taken, at the size of the button's image area.
  std::unique_ptr<Gdiplus::Bitmap> m_portrait;
  void OnNickNameSet();
  void OnNickEditClosed(bool escape);
  void TakeNickName(const std::wstring& nickname);
  void ShowNickName();
  std::unique_ptr<skydesk::AccountInfoRequester> m_pAccountInfo;
  bool m_bAccountInfoAsked = false;
  bool m_bTaskTipAsked = false;
  std::wstring m_sBindAccount;    // the account's name as the service tells it
  std::wstring m_sNickName;       // the current nickname (the panel's)
  std::wstring m_sNickNameAsked;  // the change under way
  // Nicknames taken from a change or a notice, and their number when the service was asked:
  // an answer read before a newer nickname came is not taken.
  int m_nNickNameChanges = 0, m_nNickNameChangesAsked = 0;
  bool m_bNoticeCountAsked = false;
  std::wstring m_sNewestNotice;  // the newest unread notice's time of the reply
  std::wstring m_sNoticeLink;    // the service notice to show once the window shows
  bool m_bNoticeIsPromotion = false;  // it is the application's promotion
  // The user panel's space picture (the bar draws it) and the bitmap holding its pixels.
  std::unique_ptr<Gdiplus::Bitmap> m_spacePicture;
  std::wstring m_sSpaceText;
  HBITMAP m_spacePictureBits = nullptr;
  void ShowSpacePicture(CUIProgressBar& space, HBITMAP picture);
  std::unique_ptr<skydesk::CAlbumPageWindows> m_pAlbumWindows;  // the album views' dialogs
  std::unique_ptr<skydesk::CInstagramLeftPane> m_pAlbumPane;
  class PicturePaneHost;
  std::unique_ptr<PicturePaneHost> m_pPicturePaneHost;
  std::unique_ptr<picbackup_ui::CDlgPictureBackup> m_pPictureBackup;
  // The picture backup reminder (a new window each time it is due) and what it asks of the
  // application.
  std::unique_ptr<picbackup_ui::IPhotoPromptHost> m_pPictureTipHost;
  std::unique_ptr<picbackup_ui::CNotifyPhotoBackupWnd> m_pPictureTip;
  void OnPictureTipTimer();
  void OnPictureBackupQuestion(WPARAM kind);
  void OnPromptTimer();
  std::unique_ptr<extras::CLotteryDraw> m_pLottery;  // outlives the panel that starts it
  std::unique_ptr<extras::CExtendFunctionsDialog> m_pFunctions;
  std::unique_ptr<device::CCloudMobileDialog> m_pMobile;
  std::unique_ptr<CDlgTheme> m_pTheme;
  std::unique_ptr<CDlgSecUploadTip> m_pSecUploadTip;
  // Posts WM_UPDATE_SECURE_UPLOAD after each disk-check record (the engine's threads).
  class DiskCheckSink;
  std::unique_ptr<DiskCheckSink> m_pDiskCheckSink;
  ZErozeimpl* m_pDiskCheckBinding = nullptr;  // the binding the sink is set on
  bool m_bEngineAttached = false;  // the views over the session's engine are made
  // The pushed tips' pop-up, made once, and the tips waiting for it.
  class RunTipHost;
  class TrendsHost;
  // The web collections' view (tree row 1083) and what it asks of the window.
  class WebCollectionHost;
  std::unique_ptr<WebCollectionHost> m_pWebHost;
  std::unique_ptr<CDlgWebCollection> m_pWebCollection;
  int m_nWebShownKey = 0;  // the view last shown, for the web collections' hidden notice
  skydesk::CDlgDynamicFile* m_pHistory = nullptr;  // while the operation history is open
  std::unique_ptr<RunTipHost> m_pRunTipHost;
  std::unique_ptr<CDlgPsRunTips> m_pRunTip;
  std::deque<PsRunTip> m_runTips;
  class TaskAlertHost;
  std::unique_ptr<TaskAlertHost> m_pTaskAlertHost;
  std::unique_ptr<CDlgTaskAlert> m_pTaskAlert;
  std::map<int, ViewSlot> m_views;  // by tab button or tree row
  HWND m_hCurrentView = nullptr;
  int m_nCurrentKey = 0;
  int m_nCurrentViewId = 0;
  std::unique_ptr<CDlgSyncDetail> m_pTaskList;
  bool m_bMaximized = false;
  bool m_bNoticePending = false;
  bool m_bShownOnce = false;  // the net-disk view's reward timers start at the first showing
  bool m_bPictureBackupStart = false;
  bool m_bAskingPictureBackup = false;  // the first question is open
  bool m_bFirstShow = false;        // set by the session, cleared by the first show
  bool m_bTabsSignedIn = true;      // the tab strip is placed for a signed-in user
  bool m_bPrizeDialogOpen = false;  // the net-disk view's prize dialog is up (the tour waits)
  netdisk::CDlgPrizeInfo* m_pPrizeDialog = nullptr;
  bool m_bStatusBarShown = true;
  std::wstring m_sTransferText;
  int m_nCaptionHeight = kDefaultCaptionHeight;
  int m_nViewInsetLeft = 1, m_nViewInsetRight = 2;
  RECT m_rcView{0, 0, 0, 0};
};

}  // namespace desk
