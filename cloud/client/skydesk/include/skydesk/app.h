// CTaveloApp: skydesk's application object. It decides what a start does (the start-up
// modes, the single instance and the hand-over of a second start), runs one user session
// after another, signs the user in on the engine binding for the login manager, and
// offers the services the binding and the windows call (IBindingHost, the status
// broadcast, the hidden windows' handlers).
//
// Start-up (InitInstance), in order:
//   command line -> "/uninstall" (the "Computer" entry removed) or "/zizudodu" end here
//                   (no log, no mutex)
//   -> a privilege task for a running client ("/tasknotifywin=") is handed over
//   -> as root without "/selfrestart": restart once as the same program and end
//   -> log "log.txt" -> mutex "TaveloUI": a second start hands over and ends; without a
//                   lock (none could be made) a running client found over the message bus
//                   is handed the start, else the user is asked whether to start unguarded
//   -> hidden notify window, events -> session loop (one pass per account)
//
// Sign-in (DoLogin, on the login manager's thread):
//   Stop -> Init(library, cache root) -> AddObserver(app) -> SetThumbSize -> SetMainWindow
//        -> StartSession(user, credential)
//   then wait, without time-out, for one of two events:
//     m_hEventShowMaiDialog         the first listing of the disk root after the sign-in
//                                   ended (the session window lists it when the engine is
//                                   ready): 0, signed in;
//     m_hEventShowMaiDialog_Cancel  LoginCancel, or the engine reported a failed sign-in
//                                   (state 7): the service's code (1 when none), engine stopped.
//
// Threads: start-up, the session loop and the hidden windows run on the user-interface
// thread; DoLogin on the login manager's; the view-handler slots on the binding's worker.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/view_handler.h"
#include "binding/zeroze_impl.h"
#include "foundation/log_writer.h"
#include "foundation/ui_config.h"
#include "netdisk/reward_tasks.h"
#include "skydesk/app_files.h"
#include "skydesk/cloud_bar_commands.h"
#include "skydesk/com_tip_look.h"
#include "skydesk/command_line.h"
#include "skydesk/keep_awake.h"
#include "skydesk/login.h"
#include "mfc/winapp.h"
#include "skydesk/notify_wnd.h"
#include "skydesk/player_site.h"
#include "skydesk/session_state.h"
#include "skydesk/status_broadcast.h"
#include "skydesk/tray_icon.h"
#include "skydesk/util_popup.h"
#include "win/instance.h"
#include "win/ole.h"

class BindingFileOperateEngine;
class IEngineUserSettings;
class CDlgComTip;
class CDlgCopyProgress;
class COleDataObject;
struct FileCopyItem;

namespace desk {

class CDlgPowerOff;
class CDlgSuspension;
class CDlgSetting;
class ISystemShutdown;
class CSessionBackup;
class CSuspensionHost;
class CSessionPictures;
class CSessionImport;
class CSyncFolderSession;
class CTaveloDlg;
class CZizudOduWnd;
class MainWindowHost;

// Private messages of the session window (the main window's stand-in until it exists).
enum SessionMessage : UINT {
  WM_REFRESH_NETDISK_VIEW = WM_USER + 1100,  // list the disk root (the first listing)
  WM_RUN_INSTANCE_COMMANDS = WM_USER + 1101,
  // The binding's worker tells the user-interface thread that transfers run (wParam 1) or
  // ended (0): the tray's animation and the keep-awake request follow.
  WM_TRANSFER_ACTIVITY = WM_USER + 1102,
  // All transfers finished (wParam 1): passed on to the main window as WM_SYNC_STATE.
  WM_FORWARD_SYNC_STATE = WM_USER + 1103,
  // The day's draw state from the binding (lParam): the main window's lottery button.
  WM_FORWARD_LOTTERY_STATE = WM_USER + 1104,
  // The system refused the power-off after the transfers: the user is told.
  WM_POWER_OFF_REFUSED = WM_USER + 1106,
  // A drop of local files on a group or safe-box folder (CTaveloApp::OnUploadDropped).
  WM_UPLOAD_DROPPED = WM_USER + 1083,
  // The reply of the suite privilege's reward command (lParam the body, TakeReplyBody).
  WM_REFRESH_PRIVILEGES = WM_USER + 1051,
};

// What the start did.
enum class StartResult {
  kUninstalled,        // "/uninstall" ran its clean-up
  kModulesRegistered,  // "/zizudodu"
  kTaskHandedOver,     // a privilege task went to the running client
  kRestarted,          // a copy started without elevation
  kSecondInstance,     // the running client got this start's command
  kNotStarted,         // no instance lock could be made and the user chose not to start
  kSessionsEnded,      // the first instance ran its sessions
};

// Asked when no instance lock could be made and no running client answered.
inline constexpr const wchar_t* kUnguardedStartQuestion =
    L"无法确认Vexa云盘是否已经在运行（单实例锁无法建立）。\r\n同时运行两个Vexa云盘会互相破坏同步的数据。\r\n"
    L"确定没有别的Vexa云盘在运行，仍要启动吗？";

// The environment a start sees; tests replace parts of it.
struct StartupEnvironment {
  std::vector<std::wstring> arguments;  // without the program name
  std::wstring dataFolder;              // empty: <AppData>/VexaCloudUI
  std::wstring desktopPartnerId;        // the maker's desktop product (a setting)
  std::wstring mutexName = L"TaveloUI";
  // Whether the process runs with administrator rights (as root).
  std::function<bool()> runningElevated;
  // Starts this program again with the arguments and "/selfrestart"; true when started.
  std::function<bool(const std::vector<std::wstring>&)> relaunch;
  // The uninstall and module-registration work (none built here: nothing by default).
  std::function<void()> uninstall, registerModules;
};

// The lock screen the program makes (CDlgLock); the application shows and hides it.
class ILockScreen {
 public:
  virtual ~ILockScreen() = default;
  // Shows the screen (made on first use); with bringToFront also restored and raised.
  virtual bool ShowLock(bool bringToFront) = 0;
  virtual void HideLock() = 0;
  // The screen's window when it is one, else null.
  virtual HWND LockWindow() = 0;
};

// The backup task registry that runs forwarded backup commands (the automatic backup's).
class IBackupTaskSink {
 public:
  virtual ~IBackupTaskSink() = default;
  virtual void AddBackupTask(const InstanceCommand& command) = 0;
};


// The files a data object lists (its CF_HDROP block), each name at most kMaxDroppedName
// characters (a longer one is left out, not cut); 1 when the list is not empty.
constexpr unsigned kMaxDroppedName = 520;
int GetDroppedFiles(COleDataObject* data, std::vector<std::wstring>& files);

// A drop of local files on a group or safe-box folder, on its way to the session window.
struct DroppedUploadRecord {
  std::wstring list;    // the local paths, "|"-joined
  std::wstring folder;  // the group or safe-box folder
};

class CTaveloApp : public CWinAppEx,
                   public IBindingHost,
                   public NetDiskViewHandler,
                   public INotifyMsgWnd,
                   public INotifyMsgWndAfterLogined,
                   public ICloudBarCommands,
                   public CTrayIconMouseMsgHandler,
                   public IAppFileServices {
 public:
  CTaveloApp();
  ~CTaveloApp() override;
  CTaveloApp(const CTaveloApp&) = delete;
  CTaveloApp& operator=(const CTaveloApp&) = delete;

  // ---- start-up and the session loop ----
  // The whole start; the login manager is needed only by a first instance.
  StartResult InitInstance(const StartupEnvironment& environment, ILoginManager* login);
  // What the framework's run (AfxWinMain) starts with.
  void SetStartup(StartupEnvironment environment, ILoginManager* login);
  // The framework's start: the whole start with what SetStartup gave. FALSE always, so that
  // the framework goes straight to ExitInstance once the sessions have ended.
  BOOL InitInstance() override;
  // The framework's end: from now on a crash writes its dump only, and a privilege task still
  // pending is released (the suite hears 0, not silence). The framework's exit code.
  int ExitInstance() override;
  StartResult LastStart() const { return lastStart_; }
  // One session: login (once its window is up, the "Computer" entry follows the setting
  // "ShowInCompute"), then the session's message pump. Always 0.
  int RunSession();
  // The session start's picture-backup start, when the command line or the kept page asks
  // for one and nothing else runs the start.
  void StartPictureBackupSession();
  // The session start's reset of the login, show-main and session-end events.
  void ResetSessionEvents();
  void EndSession();
  // Ends the running session and starts another login (the account switch).
  void SwitchAccount();
  // Ends the session loop (the program exits after this session).
  void Quit();
  // The user's exit (the menus): asks first while locked ("退出", OK) or while files are
  // transferred (Yes); a second request while one asks does nothing. 1 when the program
  // ends, 0 when the user stayed. An owner that is minimised counts as none.
  int RequestExit(HWND owner);
  // The user's account switch (the menus): asks first while files are transferred (Yes).
  // 1 when switched.
  int RequestSwitchAccount(HWND owner);
  int SessionCount() const { return sessionCount_; }
  // The login manager of the sessions (InitInstance sets it too).
  void SetLoginManager(ILoginManager* login) { login_ = login; }
  const CommandLineFlags& Flags() const { return flags_; }
  // This session was started for the picture backup: its main window shows its login panel
  // in place of the login window and comes up without being raised.
  bool IsPictureBackupSession() const { return pictureBackupSession_; }
  // Whether a session opens the main window after the sign-in (the program's sessions do;
  // tests of the session loop alone leave it off).
  void EnableMainWindow(bool enable) { mainWindowEnabled_ = enable; }
  CTaveloDlg* MainWindow() const { return mainWindow_.get(); }
  CZizudOduWnd* CloudBar() const { return cloudBar_.get(); }
  // After the sign-in (StoreLoginAccount): the cloud bar's window for the signed-in account,
  // its strips showing the account's picture, and skysync's status handed to it; true when
  // its window was made.
  bool OpenCloudBar();
  // Makes the session's main window, hidden, when enabled (the session does it before the
  // login); true when there is one.
  bool CreateMainWindow();
  // After the sign-in: the window (made now when the login had none) takes the session's
  // engine and the account's services, and shows; true when there is one.
  bool OpenMainWindow();
  // A tip as a message box of the main window (WM_SHOW_TIP): sent (its box's result) or
  // posted (1 when posted); 0 without a main window.
  int SendTipMessage(bool send, const std::wstring& text, const std::wstring& title, int icon = 48);
  // Hands the file of the account's head image to the main window, which shows it as the
  // portrait, and to the cloud bar's strips; false when there is no main window or no path.
  bool SetPortraitFile(const std::wstring& path);
  // The signed-in account's name (empty before a sign-in).
  std::wstring AccountName() { return login_ != nullptr ? login_->AccountName() : std::wstring(); }
  // The signed-in user's credential, the cookies "Q=..;T=..;" (empty before the sign-in).
  const std::wstring& LoginCredential() const { return loginInfo_.token; }
  CommandLineFlags& MutableFlags() { return flags_; }

  // ---- sign-in, for the login manager ----
  int DoLogin(const std::wstring& user, const std::wstring& password);
  int GetLoginErrorText(int code, wchar_t* buffer, int length);
  int LoginCancel();
  // The login step of a session: remembered login, hand-overs, the login window.
  bool StartLogin(HWND parent);
  int StoreLoginAccount();
  // Forgets the last login: empty "LastAccount", "LastCookie", "LastUserName",
  // "LastNickName", "LastAvatarImgPath" and "LastAccountType" 0 (the account switch).
  void ClearLastLogin();
  HANDLE LoginDoneEvent() const { return loginDoneEvent_; }
  HANDLE ShowMainEvent() const { return showMainEvent_; }
  HANDLE ShowMainCancelEvent() const { return showMainCancelEvent_; }
  // Where the binding finds skyapi.so (empty: beside the program) and the session window.
  void SetEngineLibrary(const std::wstring& path) { engineLibrary_ = path; }
  // Binds the engine object this makes instead of loading the library (tests, or a host
  // that loads it itself).
  void SetEngineSource(std::function<skyapi::ZEroze*()> make) { engineSource_ = std::move(make); }
  // Starts the first-run tour; the default runs skyintro beside the program (StartIntroProgram).
  // Tests hand in their own.
  void SetIntroLauncher(std::function<bool()> launch) { introLauncher_ = std::move(launch); }
  bool StartIntroTour();
  // Runs "skyintro" of the folder with no arguments, in that folder, when it is the maker's
  // (its signature checked first); false when it is missing, refused or did not start. With
  // process non-null the started program's handle is handed back (the caller closes it).
  static bool StartIntroProgram(const std::wstring& folder, HANDLE* process = nullptr);
  // The tour's window class, by which the lock closes it.
  static constexpr const wchar_t* kIntroWindowClass = L"Qskyintro";
  ZErozeimpl& Engine() { return engine_; }
  CUIConfig& Config() { return config_; }
  HWND SessionWindow() const { return sessionWindow_; }
  // The hidden window of the process other processes and the engine's probe talk to.
  CNotifyMsgWnd& NotifyWindow() { return notifyWindow_; }
  // The security suite's pop-up settings the main window's tips ask.
  CUtilPopup& UtilPopup() { return utilPopup_; }
  // What the session loop does with a message before it is dispatched; true when taken.
  bool PreTranslateSessionMessage(MSG* msg);
  // Creates the session window of the calling thread (RunSession does it itself).
  bool CreateSessionWindow();
  void DestroySessionWindow();

  // ---- the client log ----
  // Rebuilds the filter from the settings "WriteLog" and "WriteLogKey".
  void BuildLogFilter();
  bool OpenLog(const std::wstring& path);
  // One line when logging is on and the tag ("app", "netdisk_ui", always "must") is selected.
  void WriteLog(const std::wstring& tag, const std::wstring& line) override;
  bool IsLogTagOn(const std::wstring& tag);

  // ---- the status broadcast ----
  CStatusBroadcaster& Status() { return status_; }
  void RegisterStatusWindow(HWND window) { status_.RegisterStatusWindow(window); }
  void UnregisterStatusWindow(HWND window) { status_.UnregisterStatusWindow(window); }
  void PauseSync();
  void ResumeSync();
  bool IsSyncRunning() { return status_.IsSyncRunning(); }
  // The click statistic's line, as the client's windows send it.
  void SendClickStat(const std::wstring& action, int from, int fangshi);
  // A page of the service by its link key ("my", "help", "recycle", "offline", "level"...),
  // which the engine turns into an address that signs the user in, or a web address as it
  // is; opened in the browser. Only http and https addresses are opened. False when there
  // was nothing to open.
  bool OpenWebLink(const std::wstring& keyOrUrl);
  // OpenWebLink for a page the user asked for: a page that cannot open is told (no address for
  // the key, or no browser that took it).
  bool OpenServicePage(const std::wstring& keyOrUrl);
  // What opens an address (the shell's browser by default; tests record instead).
  void SetWebLinkOpener(std::function<void(const std::wstring& url)> open) { openUrl_ = std::move(open); }
  // The skin theme: the index chosen at start-up or since; a new one is stored as
  // "LastThemeIndex" (global settings).
  int CurrentThemeIndex() const { return loginInfo_.themeIndex; }
  void SetThemeIndex(int index);

  // ---- forwarded commands ----
  // The save requests go to the application's backup (Backup()) unless a sink is set.
  void SetBackupTaskSink(IBackupTaskSink* sink) { backupSink_ = sink; }
  // The backup of the sessions: its host, the main window's timers and the save requests.
  CSessionBackup& Backup() { return *backup_; }
  // The picture backup of the sessions (its manager starts on the first request).
  CSessionPictures& Pictures() { return *pictures_; }
  CSessionImport& Import() { return *import_; }
  // 1 when the queue ran now, 0 when it waits for the signed-in engine or is empty.
  int RunInstanceCommands();
  // The file manager's start: reads and deletes the path list file; 1 when it ran.
  int RunShellHandOver();
  bool IsLocked() const { return locked_.load() != 0; }
  // A command refused because the client is locked: logged, the main window brought up and
  // the text shown over the lock window.
  void TellRefusedWhileLocked(const std::wstring& text, const std::wstring& caption);
  static constexpr const wchar_t* kSaveRefusedWhileLocked = L"保存失败！您需要解锁Vexa云盘才能保存文件。";
  static constexpr const wchar_t* kLoginStartFailedText = L"登录初始化失败，请尝试重试一下。";
  static constexpr const wchar_t* kPowerOffRefusedText = L"传输已经完成，但系统没有允许关机，电脑没有关闭。";
  void SetLocked(bool locked) { locked_.store(locked ? 1 : 0); }

  // ---- lock ----
  void SetLockScreen(ILockScreen* screen) { lockScreen_ = screen; }
  // A user signed in (the main window may show) and the client is not locked.
  bool CanAct();
  // The login is of account type 1 and no account was handed over on the command line.
  bool CanLock();
  // 0 when refused (no sign-in yet, locked already, or no lock for this login), else 1.
  // The remembered login is dropped while locked.
  int Lock(bool bringToFront);
  // Hides the lock screen and stores the remembered login again. Always 1.
  int Unlock();
  HWND GetLockWindowHandle();
  // The lock hot key: id CTaveloDlg::kLockHotKeyId on the window, stored as
  // "LockHotKeyVCode" and "LockHotKeyFlag" (a hot-key control's flags: HOTKEYF_SHIFT,
  // _CONTROL, _ALT, _EXT). Nothing for a key or flags of 0; the stored key again without
  // force is kept as it is when registered already; else registered, and stored when that
  // succeeded.
  bool RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force);
  bool UnregisterLockHotKey(HWND window);
  bool IsLockHotKeyRegistered() const { return lockHotKeyRegistered_ != 0; }
  // The stored hot key's text, e.g. "Ctrl+Alt+\\".
  std::wstring GetLockHotKeyName();
  // "Ctrl+", "Shift+", "Alt+" (as the flags say, in this order) and the key's name; empty
  // for no key and no flags.
  static std::wstring GetHotKeyText(UINT vk, UINT flags);
  static std::wstring GetKeyName(UINT vk, bool extended);
  // The idle time before the automatic lock (0: none); the main window follows it.
  void SetAutoLockMinutes(int minutes);
  int GetAutoLockPeriod() const { return autoLockPeriod_; }
  // The lock item's text in the menus: the skin's "Text_Main_Sub_Menu_UnLock" while locked,
  // else its "Text_Main_Sub_Menu_Lock"; without them "解锁云盘(&L)" or "锁定云盘(&L)".
  std::wstring GetLockMenuText();

  // ---- windows and state ----
  // The prompt waiting for the main window's show (timer 2023; 0 none, 3 the cancel of the
  // outside uploads once the engine's state is 4). Nothing raises one yet: what the prompts
  // are is not known here. Cleared at each session start.
  int PendingPrompt() const { return pendingPrompt_.load(); }
  void SetPendingPrompt(int prompt) { pendingPrompt_.store(prompt); }
  // A view runs a modal dialog (the main window's tips wait until it ends).
  bool IsModalDialogActive() const { return modalDialogActive_ != 0; }
  void SetModalDialogActive(bool active) { modalDialogActive_ = active ? 1 : 0; }
  // The two tips of the main window. ShowComTip shows the first (made when needed, made
  // anew when its window is gone) at a screen position with the given look and an
  // auto-close after hideSeconds (0 or less: never); ShowComTip2 the second, which slides
  // from above, uses the default background, never closes by itself, takes no focus and
  // tells the main window of a click. Both are owned by the main window (none: no owner)
  // and keep their place relative to its client area: MoveTipWindows(x, y), with the
  // client area's new screen origin, moves the shown ones along. A tip's window that goes
  // is forgotten (ForgetTipWindow). True when the tip shows.
  bool ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                  const ComTipLook& look);
  bool ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue = 0);
  // Whether the first tip's window shows.
  bool IsComTipVisible();
  void MoveTipWindows(int x, int y);
  void ForgetTipWindow(HWND window);
  // The tip objects (tests): 0 the first, 1 the second; null before one was shown.
  CDlgComTip* TipWindow(int index) const;
  // Where a tip's window is kept relative to the main window's client area.
  bool TipOffset(HWND window, POINT& offset) const;

  // ---- the tray icon (one per session) ----
  // Tray states: 0 the client, 2 to 5 the frames of the transfer animation, 6 transfers
  // paused, 9 locked.
  enum : int { kTrayNormal = 0, kTrayTransferFirst = 2, kTrayTransferLast = 5, kTrayPaused = 6, kTrayLocked = 9 };
  // Tray menu commands.
  enum : UINT { kTrayLock = 1, kTraySwitchAccount = 2, kTrayQuit = 3 };
  // Every frame of the transfer animation shows this long.
  static constexpr UINT kTrayAnimationMs = 500;
  // The keep-awake request of running transfers is renewed at most this often.
  static constexpr ULONGLONG kTransferAwakeRenewMs = 50001;
  bool CreateTrayIcon();
  void DestroyTrayIcon();
  CTrayIcon* Tray() { return tray_.get(); }
  // Selects a tray state when the tray exists (while locked the locked state stays).
  void SetTrayIconState(int state);
  // A balloon of the tray (any thread): nothing while quitting or locked or without a tray;
  // immediate drops the queued ones, else it joins them; a click on a clickable one brings
  // the main window up (and, with nothing left to transfer, the balloon's cloud folder in
  // the net-disk view (skydesk::OpenCloudPath), or else the transfer list).
  void ShowTrayTip(const std::wstring& text, bool immediate, bool clickable, const std::wstring& cloudFolder = {});
  // The cloud folder a click on the balloon shown last opens (empty: none).
  std::wstring BalloonFolder();
  // Transfers run: the tray animates (not while locked) and the computer is kept awake
  // (the request "CTaveloDlg", renewed at most every kTransferAwakeRenewMs). User-interface
  // thread; the binding's worker posts WM_TRANSFER_ACTIVITY to the session window.
  void OnTransferActivity();
  // Transfers ended: the animation stops on the normal state (paused while sync is paused)
  // and the keep-awake request goes.
  void OnTransferIdle();
  bool TransfersActive() const { return transfersActive_; }
  // Runs a tray menu command (the menu's pick).
  void RunTrayCommand(UINT command);
  // Brings the main window up.
  void OnTrayLButtonDown() override;
  void OnTrayRButtonUp() override;
  void OnTrayDoubleClick() override;
  void OnTrayMouseMove() override {}
  // Another start closes this client (its tray window gets WM_CLOSE): the program ends.
  void OnTrayClose() override { Quit(); }
  void OnTrayBalloonClicked() override;

  // ---- the reward tasks of the session ----
  // The manager is made with the session's main window, over the service's channel (or
  // the one a test's source makes), and goes at the session's end after the windows that
  // read it; the net-disk view and the tasks button use it. Null outside a session.
  netdisk::CRewardTaskMgr* RewardTasks() const { return rewardTasks_.get(); }
  using RewardChannelSource = std::function<std::unique_ptr<netdisk::IRewardTaskChannel>()>;
  void SetRewardChannelSource(RewardChannelSource make) { rewardChannelSource_ = std::move(make); }
  // The tasks the service reported; true when there is any.
  bool GetRewardTasks(std::vector<netdisk::RewardTaskEntry>& out) const;
  int CountOpenRewardTasks() const;
  bool AreAllRewardTasksDone() const;
  bool FindRewardTask(int taskId, netdisk::RewardTaskEntry& out) const;
  // Whether the user opened the new-user task list in this session (the tasks button).
  bool NewHandTaskListShown() const { return newHandTaskListShown_; }
  void SetNewHandTaskListShown(bool shown) { newHandTaskListShown_ = shown; }

  // ---- the sync folder (app_sync_folder.cpp) ----
  // The sync folder follows the sync hours (the session start, the main window's hour
  // timer 2024, the sync-folder settings closing): see CSyncFolderSession::FollowSyncHours.
  void CheckSyncHours();
  // Asked by the user (the main window's tile): the wizard or the sync-folder settings as
  // the stored choice says (OpenSyncFolderSettings; the state they opened in, 0 none),
  // then the hours are followed again. Else the session's own start of skysync from the
  // stored choice (CSyncFolderSession::StartFromSelection; 1 when it signed in).
  int EnableSyncFolder(bool asked);
  // The user's stored choice: the chosen cloud folders and the local folder they go to.
  bool GetSyncFolderSelection(std::vector<std::wstring>& folders, std::wstring& syncPath);
  int SetSyncFolderSelection(const std::wstring& text);
  int GetAutoSync() { return config_.GetAutoSync(); }
  int SetAutoSync(int value) { return config_.SetAutoSync(value), 1; }

  // ---- session state (hour windows, view, folder order, first login, version, albums) ----
  CSessionState& State() { return state_; }

  // ---- services of the main window and the views (app_services.cpp) ----
  // After the sign-in: the service's client configuration ("Sys.getConfig" through the
  // group command object; its reply comes back to the session window). False when it
  // could not be sent.
  bool RequestClientConfig();
  // The configuration's reply: the advertisement and the version offered are kept, then
  // ShowPromotion.
  void OnClientConfig(const std::wstring& url, const std::wstring& text, const std::wstring& version);
  // The service's promotion: kept; nothing more when it is the one the user clicked last
  // ("LastClickText"); a text with "1T" for an account of 1 TiB or more is marked as seen
  // and not shown; else the main window is asked to show it (WM_SHOW_NOTICE_LINK).
  void ShowPromotion(const std::wstring& url, const std::wstring& text);
  std::wstring PromotionText() const;
  std::wstring PromotionUrl() const;
  // A click on the shown promotion: remembered as "LastClickText" and its address opened
  // when it is a web address (http or https); false when nothing was opened.
  bool OpenPromotion();
  // The used space changed: every registered status window hears WM_REQUEST_REWARD_TASKS
  // (the reward tasks may have changed), while the client can act.
  void NotifyStatusWindows();
  // The net-disk view is told that the disk root's listing ended (WM_NETDISK_UPDATE_ENDED
  // with the root, as a first listing): it shows the root. False without the view.
  bool ShowRootInView();
  // WM_SHOW_DUPLICATE_CHECK to the main window. False without one.
  bool RequestRewardPanel();
  // The main window shows its mobile tab as "ShowTabButtonMobileDisk" now says
  // (WM_UPDATE_MOBILE_TAB). False without one.
  bool RequestMobileTabUpdate();
  // The main window refreshes its current view when the net-disk view exists.
  void RefreshNetDiskConfig();
  // The UI font's face name and the shared font made of it (12 px, normal weight; made on
  // the first call, kept until the application ends).
  const std::wstring& GetFontFaceName();
  HFONT GetDefaultFont();
  // The process's lists (the file lists, the thumbnail grids, their rename edit) take the
  // shared font and its face from the application and count the user's actions through
  // the session's engine: installed when the first main window is made, removed when the
  // application goes.
  void InstallListHooks();
  void RemoveListHooks();
  // The used/total space as a picture from the skin's glyph strip "size.png" (null without
  // the strip); the caller deletes it.
  HBITMAP RenderSpaceText();

  // ---- power ----
  // The power control the keep-awake requests steer (none: they are only counted).
  void SetPowerControl(IPowerControl* power) { keepAwake_ = CKeepAwake(power); }
  // A transfer's request to keep the computer (and with keepDisplay the display) awake,
  // or its removal.
  void SetPreventSleep(const std::wstring& key, bool remove, bool keepDisplay) {
    keepAwake_.SetPreventSleep(key, remove, keepDisplay);
  }

  // ---- the floating window (app_floating.cpp) ----
  // Uploads what a drop carries (paths, or the data object's files and folders when paths
  // is empty) into the cloud folder (the disk root when empty); 1 when handed to the upload.
  // Nothing with no effect (0). The client's own items: nothing onto a group or safe-box
  // folder (1); with paths, those inside the user's mirror are copied (moved) in the cloud
  // (1); without, 0: the file view takes them.
  int HandleDroppedFiles(HWND window, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                         const std::vector<std::wstring>& paths, int flag);
  // The file view's answer for a drag into a folder; null data: the drag left.
  using DragAnswer = std::function<DROPEFFECT(COleDataObject* data, DWORD keyState, const std::wstring& folder)>;
  void SetNetDiskDragAnswer(DragAnswer answer) { dragAnswer_ = std::move(answer); }
  DROPEFFECT ForwardToNetDiskView(COleDataObject* data, DWORD keyState, const std::wstring& folder);
  // A drop of the client's own items outside the file view (the floating window): the
  // view moves or copies them in the cloud as a drop on its list would; 1 when started.
  int TakeDropInNetDiskView(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect);
  // A save from outside the file view (the shell's save or share, a drop on the floating
  // window) is running: the view's saved-items notice is for it only, and clears the mark.
  void SetDropPending(int pending) { dropPending_.store(pending != 0 ? 1 : 0); }
  bool DropPending() const { return dropPending_.load() != 0; }
  bool PowerOffAfterTransfers() const { return powerOff_.load() != 0; }
  void SetPowerOffAfterTransfers(bool on) { powerOff_.store(on ? 1 : 0); }
  // The count-down after transfers (made on first use, its window when missing) and its end.
  // With a session it starts only while the engine has nothing left to transfer: no
  // transfer running, waiting, paused or failed.
  void ShowPowerOffDialog();
  void ClosePowerOffDialog();
  CDlgPowerOff* PowerOffDialog() const { return powerOffDlg_.get(); }
  // The system's shut-down the count-down asks for (logind unless a test sets one).
  void SetSystemShutdown(ISystemShutdown* shutdown) { shutdownOverride_ = shutdown; }
  // Makes the floating window once per login and shows it as "ShowSuspension" says.
  bool OpenFloatingWindow();
  void CloseFloatingWindow();
  // Shows or hides the floating window; with store the choice is kept as "ShowSuspension".
  // An alpha other than -1 (percent) is the window's opacity, kept as "SuspensionAlpha"
  // with store.
  void ShowSuspension(bool show, bool store, int alpha = -1);
  CDlgSuspension* Floating() const { return floating_.get(); }

  // ---- local file services (app_files.cpp) ----
  // Deletes mirror items to the engine's recycle bin: with ask, after the question
  // "确认要把 ... 放入回收站吗？" (Yes); a transfer of an item that is queued or running is
  // cancelled first; failures go to the main window as one tip with the engine's text of
  // the last failure. ConfirmRecycle: 0 without a main window, else 1 when fewer items failed
  // than were given (a "No" deletes nothing and answers 1); deleted receives what went.
  int ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>& deleted, bool ask, HWND owner);
  int DeleteLocalItems(const std::vector<std::wstring>& paths, bool ask, HWND owner) override;
  // The lower-cased extension is one of the engine's video (picture) patterns ("*.ext;").
  static bool IsVideoFile(const std::wstring& path);
  static bool IsPictureFile(const std::wstring& path);
  // A cloud video that is no local file and that the outside player takes: the player asks
  // the engine for its address (the answer is WM_PLAY_URL_READY at the main window).
  bool CanPlayCloudVideo(const std::wstring& path) override;
  void RequestVideoPlayUrl(const std::wstring& path) override;
  ULONGLONG LastPlayRequest() const override { return lastPlayRequest_; }
  // Set (manual reset) once the session ends: the exit or a switch of account.
  HANDLE ExitEvent() const { return sessionEndEvent_; }
  // False, after telling the user, while transfers are paused.
  bool CheckTransfersRunning();
  // 0 while transfers are paused, else the engine downloads (when needed) and opens it: 1.
  int OpenSyncedFile(const std::wstring& path, int mode, const std::wstring& target) override;
  // The copy of cloud items into a local folder in the copy progress window (one at a time:
  // a previous one is closed); sourceFolder, totalBytes and itemCount are what it shows
  // until its own count. The window saves the task so that ResumePendingDownloads offers
  // it again after a restart.
  void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& target,
                        const std::wstring& sourceFolder, uint64_t totalBytes, int itemCount, HWND owner) override;
  // The stored tasks of the account that did not finish: each is offered again (OK copies
  // on, Cancel forgets it). The main window's start-up timer calls it.
  void ResumePendingDownloads() override;
  // 1 while the copy progress window is open.
  int IsCopyProgressActive();
  // WM_UPLOAD_DROPPED at the session window (wParam the number of a DroppedUploadRecord
  // handed to PostedRecords): the "|"-joined local paths go up to the group or safe-box
  // folder in the group upload window, modal over the main window.
  void OnUploadDropped(const std::wstring& list, const std::wstring& target);
  // What runs the group upload window (tests record instead): the paths, the target and
  // whether it is the safe box.
  using GroupUploadRunner =
      std::function<void(const std::vector<std::wstring>& paths, const std::wstring& target, bool safeBox)>;
  void SetGroupUploadRunner(GroupUploadRunner run) { groupUploadRunner_ = std::move(run); }
  // The downloads the net-disk view waits for; ready when the engine reports one synced.
  void WatchDownloads(const std::vector<std::wstring>& paths);
  bool AnyWatchedDownloadReady();
  void ClearWatchedDownloads();
  // Temporary files deleted at the end of the session. Only absolute paths are kept.
  void AddTempFile(const std::wstring& path);
  // Forgets the path and deletes the file (not to the trash).
  void DeleteTempFile(const std::wstring& path);
  bool TakeTempFile(const std::wstring& path) override;
  void DeleteAllTempFiles();
  std::vector<std::wstring> TempFiles();
  // The system's temporary folder joined with the name's last part ("" for none or "..").
  static std::wstring MakeTempPath(const std::wstring& name);
  // The account switch's and the exit's end of the session's work: the photo-import windows
  // get WM_CLOSE, the import, the picture backup and the backup stop, then ClearCaches.
  void CloseImportWindowsAndClearCaches();
  // Deletes the account's caches the settings ask for ("ClearCache" above 0 or a login that
  // is not remembered: the album thumbnails and "pic_backup.dat" with its numbered copies;
  // always the picture backup's thumbnails), behind the waiting dialog. The parts chosen
  // (1 account, 2 thumbnails, 4 backup records); 0 when nothing was there.
  int ClearCaches();
  // The desktop launcher ("Vexa云盘.desktop" in the desktop folder, or the light edition's).
  bool HasDesktopShortcut();
  bool CreateDesktopShortcut();
  // Deletes "Vexa云盘.desktop" when it starts this program (its file name, any case).
  bool DeleteDesktopShortcutIfOurs();
  // The entry under "Computer" on (registered when missing) or off. 1.
  int ShowInComputer(bool show);
  // WM_CLOSE (100 ms each) to this process's visible pop-up windows but the main window;
  // the copy window is destroyed first, its task kept for the next start.
  void CloseOtherWindows();

  // ---- the settings dialog (dlg_setting_host.cpp) ----
  // Posts WM_SHOW_SETTINGS to the main window, which opens the dialog; false without one.
  bool ShowSettings();
  // Runs the settings dialog modally over the owner, one at a time: while it is open a
  // further call brings it to the front.
  void RunSettings(HWND owner);
  bool SettingsOpen() const { return settingsDialog_ != nullptr; }
  CDlgSetting* SettingsDialog() const { return settingsDialog_; }
  // What runs the dialog (DoModal by default; tests drive it themselves).
  using SettingsRunner = std::function<INT_PTR(CDlgSetting& dialog, HWND owner)>;
  void SetSettingsRunner(SettingsRunner run) { settingsRunner_ = std::move(run); }

  // ---- the cache folder (app_cache_folder.cpp) ----
  // Without trailing slashes ("/" stays).
  static std::wstring NormaliseCachePath(const std::wstring& path);
  // The user moves the client's cache folder: the drive picker (or the test's chooser),
  // the questions, the engine's new root, then the account switch (the next sign-in fills
  // the new mirror). Of the old mirror only the files the engine had synced are deleted,
  // once the engine has stopped; anything else (local changes not uploaded yet, files the
  // engine does not know) stays where it was. 1 unless the user was told it failed.
  int ChangeCacheFolder(HWND owner);
  // The folder the user picks (empty: cancelled); the drive picker's choice by default.
  using CacheFolderChooser = std::function<std::wstring(HWND owner, const std::wstring& dataRoot)>;
  void SetCacheFolderChooser(CacheFolderChooser choose) { cacheFolderChooser_ = std::move(choose); }
  // What below a mirror folder the engine reports synced (what a cache change may delete),
  // parents before their children; links are never listed. A file keeps its size and
  // modification time as listed: one changed after the listing is no longer the synced one.
  struct MirrorItem {
    std::wstring path;
    bool folder = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
  };
  std::vector<MirrorItem> SyncedMirrorFiles(const std::wstring& root);
  // The session's mirror root (the engine's disk root): kept as given; 1 when it is a folder
  // or could be made, 0 for an empty path or one that cannot be made.
  int SetCachePath(const std::wstring& path);
  const std::wstring& CachePath() const { return cachePath_; }
  // A path that is not empty and exists as a folder or could be made.
  static bool IsUsablePath(const std::wstring& path);

  // ---- IBindingHost ----
  void OnEngineErrorText(const std::wstring& text) override;
  // A message box with the information icon over the main window.
  void ShowTip(const std::wstring& text, const std::wstring& caption) override;
  bool IsLogined() override;
  bool IsPartnerDesktop() override { return flags_.partnerDesktop != 0; }
  std::wstring PartnerId() override { return flags_.partnerId; }
  int GetClearCache() override;
  // skyplay lies beside the program: the binding hands the play addresses on.
  bool IsPlayerPresent() override;
  // Starts the copy-in window over the binding; its notices go to the net-disk view.
  int RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback,
                   HWND parent) override;
  // Runs the modal progress dialog of a copy made by the service (mode 1) or a move inside
  // the cloud space (mode 2); its notices go to the window that asked, else the net-disk view.
  int RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target, void* callback,
                          int mode, HWND parent) override;
  // The engine ended a sync run with nothing pending.
  void PostSyncState(int state) override;
  // The shell's "新建" entries as the binding's new-document templates, and a new document
  // made from the entry of a template.
  std::vector<desk::NewDocumentTemplate> NewDocumentTemplates() override;
  bool CreateFromTemplate(const std::wstring& path, const desk::NewDocumentTemplate& entry) override;

  // ---- NetDiskViewHandler (the binding's worker) ----
  int OnEngineReady() override;
  void OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) override;
  void OnTaskProgress(uint32_t code, const SyncStatusRecord& status) override;
  void OnViewEvent15(int signInTaskState) override;

  // ---- the security suite's privilege tasks ----
  // Sends the result of the pending task to the suite's notify window (one retry after a
  // time-out); false without a pending task or when that window is gone.
  bool ReportSuitePrivilegeResult(int result);
  bool SuitePrivilegePending() const { return flags_.suiteTaskFlag != 0; }
  // Claims the pending task with the service's reward command; its reply comes back to the
  // session window (RefreshPrivileges). Before the session's reward channel exists (the
  // main window is not up yet) the task stays pending for CheckPendingSuitePrivilege; a
  // claim that cannot be sent is reported to the suite as failed.
  bool ClaimSuitePrivilege();
  // Once the main window is up after a sign-in: a pending task of the signed-in account is
  // claimed, one of another account reported failed. False when nothing was pending or
  // nobody is signed in.
  bool CheckPendingSuitePrivilege();
  // The reward command's reply: the suite hears whether the claim succeeded, a granted size
  // becomes the reward manager's pending prize and lights the tasks button again (the task
  // list counts as not yet seen), the main window refreshes when it asked to, and the task
  // is no longer pending.
  void RefreshPrivileges(const std::string& reply);
  bool PrivilegesRefreshed() const { return privilegesRefreshed_ != 0; }
  // The main window asks to be refreshed when a privilege's reply comes (its prize check
  // and tasks button run again): once it is up, a prize granted later would go unseen.
  void AskPrivilegeRefresh(bool ask) { privilegeRefreshAsked_ = ask ? 1 : 0; }
  bool PrivilegeRefreshAsked() const { return privilegeRefreshAsked_ != 0; }
  // The question asked when the suite's account is not the signed-in one: the answer of a
  // skinned message box (text, caption, flags); tests answer it themselves.
  using QuestionBox = std::function<int(const std::wstring& text, const std::wstring& caption, UINT flags)>;
  void SetQuestionBox(QuestionBox box) { questionBox_ = std::move(box); }

  // ---- INotifyMsgWnd ----
  int OnSuitePrivilegeRequest(const SuitePrivilegeTask& task) override;
  int OnInstanceCommand(const InstanceCommand* record) override;
  int OnShowPhotoItem(int64_t taskId, int activate) override;
  int OnFileSavedToCloud(int64_t taskId, const std::wstring& name) override;
  int OnShowLoginWindow(int shareFlag) override;
  int OnNetworkProbeResult(int code, int serverFlag) override;
  int OnPictureBackupRequest(const std::wstring* list) override;
  // The picture backup the user agreed to in the first question after the sign-in: the
  // manager, the window on its page and the scan (nothing while a request runs).
  void StartAgreedPictureBackup();
  // After the sign-in, once per process: while the user has not backed pictures up yet
  // (uiconfig "ShowPictureBackupUI"), and unless the start was silent or for other work, the
  // main window is asked to put the first question once it is up.
  void OfferFirstPictureBackup();
  // The engine's safe-box transfer events (its callback thread) go to the safe-box manager.
  void OnSafeBoxTransfer(const void* record, uint32_t length) override;

  // ---- INotifyMsgWndAfterLogined ----
  long OnShellCommand(const std::vector<std::wstring>& paths, int share) override;
  long OnAutoBackupFolder(ULONG_PTR code, const std::wstring& folder) override;
  long OnPhoneAppResult(const COPYDATASTRUCT& data) override;
  long OnTourEntry(int entry) override;
  // ---- ICloudBarCommands (the bar's context menu; save and share: OnShellCommand) ----
  // Each path goes first in skysync's uploads.
  void OnUploadFirst(const std::vector<std::wstring>& paths) override;
  // The web disk's page ("my"), as the main menu's entry opens it.
  void OnOpenWebDisk() override;
  // The main window on its recycle bin, as the tree's entry shows it.
  void OnOpenRecycleBin() override;
  // The last shell command handed on (paths, share), for the upload it starts.
  std::vector<std::wstring> LastShellPaths() const { return lastShellPaths_; }

 private:
  static LRESULT SessionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool Cancelled() const;
  // Ends a sign-in that failed or was cancelled once the engine had started it: stops the
  // engine and answers the service's code, or 1 for the user's cancel.
  int EndFailedSignIn();
  // The picture of the account signed in: the one the login module reported (none, when the
  // passport answered and named none), else the remembered one when it is the remembered
  // account's and its file is there; else none.
  std::wstring AvatarOfSignIn(const std::wstring& accountId, const std::wstring& reported, bool fromPassport);
  // Pumps until done; between rounds it sleeps until wakeEvent, the session's end or input.
  bool PumpUntil(const std::function<bool()>& done, HANDLE wakeEvent);
  bool EngineReadyForCommands();
  // From the binding's worker: transfers run or ended (WM_TRANSFER_ACTIVITY).
  void PostTransferActivity(bool running);
  void FirstListingDone();
  void EngineWentIdle();

  CommandLineFlags flags_;
  CUIConfig config_;
  CSessionState state_{config_};
  ZErozeimpl engine_;
  // The engine's per-user settings as the configuration store reads and writes them (the
  // speed limits, the secure connection): installed for the application's life.
  std::unique_ptr<IEngineUserSettings> engineSettings_;
  std::unique_ptr<BindingFileOperateEngine> copyInEngine_;  // made on the first copy-in
  ILoginManager* login_ = nullptr;
  std::unique_ptr<CSessionBackup> backup_;
  std::unique_ptr<CSessionPictures> pictures_;
  std::unique_ptr<CSessionImport> import_;  // the device import, from the main window on
  IBackupTaskSink* backupSink_ = nullptr;
  ILockScreen* lockScreen_ = nullptr;
  std::unique_ptr<CTrayIcon> tray_;
  QuestionBox questionBox_;
  int privilegePromptShowing_ = 0;
  int privilegesRefreshed_ = 0;
  int privilegeRefreshAsked_ = 0;  // the main window is to refresh on a privilege's reply
  bool exitAsking_ = false;  // a RequestExit runs (its question is up)
  // A question of the application: the test's box, else the skinned message box.
  int Ask(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
  CKeepAwake keepAwake_{nullptr};
  std::wstring engineLibrary_, dataFolder_;
  std::function<skyapi::ZEroze*()> engineSource_;
  std::unique_ptr<win::SingleInstance> instance_;

  HANDLE loginDoneEvent_ = nullptr, showMainEvent_ = nullptr, showMainCancelEvent_ = nullptr,
         sessionEndEvent_ = nullptr;
  std::atomic<int> relogin_{0}, quit_{0}, inSession_{0}, locked_{0};
  int lockHotKeyRegistered_ = 0;
  std::vector<HWND> lockHiddenWindows_;  // the pop-up windows the lock hid
  std::vector<int> lockHiddenPickers_;   // and the file and folder pickers it hid
  std::atomic<int> pendingPrompt_{0};
  int autoLockPeriod_ = 0;  // ms
  int sessionCount_ = 0;
  // 1 signing in, 2 engine ready, 3 first listing asked for, 0 done or none.
  std::atomic<int> firstListingPending_{0};
  std::atomic<int> signInError_{0};
  // A failed sign-in's notice and the end of DoLogin's wait take it in turn, so that a late
  // notice of one sign-in never cancels the next (it set the cancel after the wait had reset it).
  std::mutex signInLock_;
  std::atomic<int> engineIdle_{0};  // the engine was idle since the sign-in began  // the code of a failed sign-in, for DoLogin
  HWND sessionWindow_ = nullptr;
  bool mainWindowEnabled_ = false;
  // The session's main window and its services; the host goes after the engine stopped.
  std::unique_ptr<MainWindowHost> mainHost_;
  std::unique_ptr<CTaveloDlg> mainWindow_;
  std::function<bool()> introLauncher_;
  bool mainWindowOpened_ = false;  // the window took the signed-in session (OpenMainWindow)
  // The file manager bars' window of the session (their strips over the sync folder).
  std::unique_ptr<CZizudOduWnd> cloudBar_;
  // The sync folder of the session (skysync through the companion).
  std::unique_ptr<CSyncFolderSession> syncFolder_;
  LoginInfo loginInfo_;

  CNotifyMsgWnd notifyWindow_;
  // The process's control container (the player control's site).
  CCustomOccManager occManager_;
  StartupEnvironment startup_;
  ILoginManager* startupLogin_ = nullptr;
  StartResult lastStart_ = StartResult::kSessionsEnded;
  CNotifyMsgWndAfterLogined notifyWindowAfterLogin_;
  CStatusBroadcaster status_;

  std::mutex errorTextLock_;
  std::map<int, std::wstring> networkErrorTexts_;

  CLogWriter log_;
  std::mutex logLock_;
  int logEnabled_ = 0;
  std::set<std::wstring> logModules_;

  int pictureBackupHandled_ = 0;
  bool pictureBackupSession_ = false;
  bool firstPictureQuestionOffered_ = false;
  // The account an account switch left: the next login window offers it (its password typed).
  std::wstring switchedFromUser_;
  int switchedFromType_ = 0;
  std::mutex userInfoLock_;
  std::array<uint64_t, 3> lastUserInfo_{};  // quota, use and level last told to the windows
  std::vector<std::wstring> lastShellPaths_;
  std::atomic<int> powerOff_{0};  // power off after the transfers
  std::atomic<int> dropPending_{0};
  DragAnswer dragAnswer_;
  std::function<void(const std::wstring&)> openUrl_;
  // Web pages handed to the desktop's opener, watched for a while: an opener that fails
  // means that no browser took the page, and the user is told so.
  struct OpeningLink {
    HANDLE process;
    std::wstring url;
    ULONGLONG started;
  };
  std::vector<OpeningLink> openingLinks_;
  void OpenInBrowser(const std::wstring& url);
  void CheckOpeningLinks();
  void TellLinkNotOpened(const std::wstring& url);
  std::unique_ptr<CSuspensionHost> floatingHost_;
  std::unique_ptr<CDlgSuspension> floating_;
  std::unique_ptr<ISystemShutdown> shutdown_;
  ISystemShutdown* shutdownOverride_ = nullptr;
  std::unique_ptr<CDlgPowerOff> powerOffDlg_;
  int modalDialogActive_ = 0;
  // The tips' places relative to the main window's client area, by window; declared before
  // the tips, which forget themselves here as their windows go.
  std::map<HWND, POINT> tipOffsets_;
  // The security suite's say over the tips (asked before one goes up, told when it goes);
  // it outlives them.
  CUtilPopup utilPopup_{[this](const std::wstring& line) { log_.Write(0, line.c_str()); }};
  std::array<std::unique_ptr<CDlgComTip>, 2> tipWindows_;
  bool ShowTip(int index, const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
               const ComTipLook& look);
  void DropTipWindows();
  RewardChannelSource rewardChannelSource_;
  std::unique_ptr<netdisk::IRewardTaskChannel> rewardChannel_;
  std::unique_ptr<netdisk::CRewardTaskMgr> rewardTasks_;  // after its channel: it goes first
  bool newHandTaskListShown_ = false;
  bool transfersActive_ = false;
  std::atomic<HWND> trayWindow_{nullptr};     // for the balloons of other threads
  // The balloon shown last, set with its posting (balloons come from several threads).
  std::mutex balloonLock_;
  bool balloonClickable_ = false;
  std::wstring balloonFolder_;  // its cloud folder (empty: none)
  bool awakeHeld_ = false;
  ULONGLONG awakeRenewedAt_ = 0;
  // ---- local file services ----
  class CopyProgressHost;
  class GroupUploadHost;
  void StartLocalCopy(const std::vector<FileCopyItem>& items, const std::wstring& target, const std::wstring& taskFile);
  void OpenCopyProgress(const std::vector<FileCopyItem>& items, const std::wstring& target,
                        const std::wstring& sourceFolder, uint64_t totalBytes, int itemCount, HWND owner,
                        const std::wstring& taskFile);
  // Destroys the copy window without cancelling its copy (its stored task stays).
  void CloseCopyWindow();
  void RunGroupUpload(const std::vector<std::wstring>& paths, const std::wstring& target, bool safeBox);
  std::mutex watchedLock_;
  std::vector<std::wstring> watchedDownloads_;
  std::mutex tempLock_;
  std::vector<std::wstring> tempFiles_;
  std::shared_ptr<CopyProgressHost> copyHost_;  // shared: complete only in app_files.cpp
  std::unique_ptr<CDlgCopyProgress> copyProgress_;
  ULONGLONG lastPlayRequest_ = 0;
  GroupUploadRunner groupUploadRunner_;
  CacheFolderChooser cacheFolderChooser_;
  // ---- services of the main window and the views ----
  mutable std::mutex promotionLock_;
  std::wstring adUrl_, adDesc_;
  std::wstring fontFace_;
  HFONT defaultFont_ = nullptr;
  bool listHooksInstalled_ = false;
  std::atomic<uint64_t> lastUsedSpace_{0};
  std::wstring cachePath_;  // the session's mirror root
  // ---- the settings dialog ----
  class SettingHost;
  CDlgSetting* settingsDialog_ = nullptr;  // while it runs
  SettingsRunner settingsRunner_;
};

}  // namespace desk
