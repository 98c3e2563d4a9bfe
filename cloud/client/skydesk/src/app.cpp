// The application object: start-up, the session loop, the sign-in on the engine binding
// and the handlers of the hidden windows.
#include "skydesk/app.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cwctype>
#include <filesystem>

#include "backup/autobackup.h"
#include "backup/commands.h"
#include "commands/account_info.h"
#include "commands/cloud_cmd.h"
#include "device/ext_android.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/dlg_com_tip.h"
#include "foundation/engine_settings.h"
#include "foundation/crash_handler.h"
#include "foundation/file_util.h"
#include "foundation/posted_records.h"
#include "foundation/process_util.h"
#include "groups/group_manager.h"
#include "netdisk/cloud_file_operate.h"
#include "netdisk/copy_progress.h"
#include "netdisk/computer_folder.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_window.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"
#include "netdisk/reward_task_channel.h"
#include "safebox/safebox_engine_link.h"
#include "safebox/safebox_manager.h"
#include "shell/file_info_manager.h"
#include "shell/path_list.h"
#include "shell/shell_menus.h"
#include "owned_window.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/dlg_ps_run_tips.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "sharing/share_link_dialog.h"
#include "skydesk/main_dlg.h"
#include "skydesk/main_host.h"
#include "skydesk/media_player_support.h"
#include "skydesk/pockle_mgr.h"
#include "request/reply_xml.h"
#include "skydesk/reward_summary.h"
#include "skydesk/session_backup.h"
#include "skydesk/session_import.h"
#include "skydesk/session_pictures.h"
#include "suspension_host.h"
#include "skydesk/sync_folder_session.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/crypt.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/remote.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"
#include "win/menu.h"
#include "win/unknwn.h"
#include "win/filepick.h"

namespace desk {
namespace {

constexpr const wchar_t* kNetworkFailedText = L"网络连接失败，请检查您的网络之后再试。";
constexpr const wchar_t* kServerUnreachableText = L"无法连接服务器，请检查网络或联系网管";
// An engine error of this code asks for the account's activation, not a failed sign-in.
constexpr uint32_t kErrorNeedsActivation = 40;
// Timers of the session window: forwarded commands that wait for the signed-in engine.
constexpr UINT_PTR kInstanceCommandTimer = 3334;  // backup commands, every 10 s
constexpr UINT_PTR kShellHandOverTimer = 3336;    // the file manager's start, every second
constexpr UINT_PTR kLinkWatchTimer = 3337;        // the web pages' opener, 4 times a second
constexpr ULONGLONG kLinkWatchMs = 15000;         // an opener still running then has handed the page on

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring Trim(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

bool IsSignaled(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

std::wstring DefaultDataFolder() { return win::SpecialFolder(CSIDL_APPDATA) + L"/VexaCloudUI"; }

}  // namespace

// ---- protected credentials ------------------------------------------------------------

std::wstring ProtectPassword(const std::wstring& text) {
  std::string bytes = win::WideToUtf16Le(text);
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
  static const wchar_t* kDigits = L"0123456789abcdef";
  std::wstring hex;
  for (DWORD i = 0; i < out.cbData; ++i) {
    hex += kDigits[out.pbData[i] >> 4];
    hex += kDigits[out.pbData[i] & 15];
  }
  LocalFree(out.pbData);
  return hex;
}

bool UnprotectPassword(const std::wstring& hex, std::wstring& text) {
  text.clear();
  if (hex.empty() || hex.size() % 2 != 0) return false;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const wchar_t c = hex[i + k];
      int d;
      if (c >= L'0' && c <= L'9') d = c - L'0';
      else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
      else return false;  // the protected form is lower-case hex only
      value = value * 16 + d;
    }
    bytes += static_cast<char>(value);
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  text = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
  LocalFree(out.pbData);
  return true;
}

// ---- construction ---------------------------------------------------------------------

namespace {
// The configuration store's window on the engine's per-user settings: the signed-in user's
// skyapi settings (nothing is stored while no engine is loaded).
class BindingUserSettings : public IEngineUserSettings {
 public:
  explicit BindingUserSettings(ZErozeimpl& engine) : engine_(engine) {}
  int GetUserInt(const wchar_t* key, int defaultValue) override { return engine_.GetUserInt(key, defaultValue); }
  int SetUserInt(const wchar_t* key, int value) override { return engine_.SetUserInt(key, value); }

 private:
  ZErozeimpl& engine_;
};
}  // namespace

CTaveloApp::CTaveloApp()
    : engine_(this),
      engineSettings_(std::make_unique<BindingUserSettings>(engine_)),
      backup_(std::make_unique<CSessionBackup>(*this)),
      pictures_(std::make_unique<CSessionPictures>(*this)),
      import_(std::make_unique<CSessionImport>(*this)) {
  ::ZErozeimpl::SetInterface(engineSettings_.get());
  backupSink_ = backup_.get();
  loginDoneEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  showMainEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  showMainCancelEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  sessionEndEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CTaveloApp::~CTaveloApp() {
  RemoveListHooks();  // before the font they hand out goes
  if (defaultFont_ != nullptr) DeleteObject(defaultFont_);
  if (AfxGetOccManager() == &occManager_) AfxEnableControlContainer(nullptr);  // the framework's own again
  // The backup's commands, upload feed and picture manager stop while the engine still runs.
  import_->End();
  pictures_->End();
  backup_->End();
  // The main window leaves the status broadcast before the members it uses go.
  CPockleMgr::Instance().UseCloudBarWindow(nullptr);
  cloudBar_.reset();
  CloseFloatingWindow();
  // The views are the binding's observers: they go once its worker has stopped.
  engine_.Stop();
  DropTipWindows();
  mainWindow_.reset();
  mainHost_.reset();
  notifyWindowAfterLogin_.Destroy();
  notifyWindow_.Destroy();
  DestroySessionWindow();
  for (HANDLE h : {loginDoneEvent_, showMainEvent_, showMainCancelEvent_, sessionEndEvent_})
    if (h != nullptr) CloseHandle(h);
  ::ZErozeimpl::SetInterface(nullptr);
}

// ---- start-up -------------------------------------------------------------------------

namespace {
// Asks the running client to close, then ends its process.
void CloseRunningInstance() {
  for (int round = 0; round < 5; ++round) {
    HWND tray = FindWindowW(kTrayWindowClass, nullptr);
    if (tray == nullptr) break;
    PostMessageW(tray, WM_CLOSE, 0, 0);
    Sleep(1000);
  }
  for (int round = 0; round < 5; ++round) {
    if (!KillProcessesByName(L"skydesk", 1)) break;
    Sleep(1000);
  }
}
}  // namespace

namespace {

// The install location of the client in its uninstall record.
bool IsClientInstallRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  wchar_t folder[260] = {0};
  DWORD size = sizeof(folder) - sizeof(wchar_t), type = 0;
  const bool found = RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<LPBYTE>(folder), &size) ==
                         ERROR_SUCCESS &&
                     type == REG_SZ && folder[0] != 0;
  RegCloseKey(key);
  return found;
}

}  // namespace

StartResult CTaveloApp::InitInstance(const StartupEnvironment& environment, ILoginManager* login) {
  ParseCommandLine(environment.arguments, environment.desktopPartnerId, flags_);
  if (flags_.uninstall) {
    RemoveComputerNamespaceFolder();
    CPockleMgr::Instance().RemoveFolderEntries();
    // The maker's desktop product shares the launcher while it is still installed.
    if (!flags_.partnerDesktop || !IsClientInstallRegistered()) DeleteDesktopShortcutIfOurs();
    if (environment.uninstall) environment.uninstall();
    return StartResult::kUninstalled;
  }
  if (flags_.zizudOdu) {
    if (environment.registerModules) environment.registerModules();
    return StartResult::kModulesRegistered;
  }
  if (flags_.task.NotifyWindow != 0) {
    win::StartMessageBus();
    if (FindWindowW(kTrayWindowClass, nullptr) != nullptr) {
      if (ForwardPrivilegeTask(flags_.task)) {
        flags_.suiteTaskFlag = 0;
        return StartResult::kTaskHandedOver;
      }
      CloseRunningInstance();
    }
  }
  if (!flags_.selfRestart && environment.runningElevated && environment.runningElevated() && environment.relaunch &&
      environment.relaunch(environment.arguments))
    return StartResult::kRestarted;

  dataFolder_ = environment.dataFolder.empty() ? DefaultDataFolder() : environment.dataFolder;
  IsUsablePath(dataFolder_);
  OpenLog(dataFolder_ + L"/log.txt");
  log_.Write(0, L"CTaveloApp init.");

  // OLE and the control container, whose sites make the player's control.
  AfxOleInit();
  AfxEnableControlContainer(&occManager_);
  win::StartMessageBus();
  instance_ = std::make_unique<win::SingleInstance>(environment.mutexName);
  if (!instance_->IsFirst()) {
    HandOverToRunningInstance(flags_);
    instance_.reset();
    return StartResult::kSecondInstance;
  }

  notifyWindow_.Create(this);
  notifyWindow_.SetNetworkProbe(&CSimpleTestNetwork::GetInstance(), NetworkProbeUrlOf(win::ProgramDir()));
  login_ = login;
  relogin_.store(1);
  while (relogin_.load() == 1) {
    WriteLog(L"app", L"Begin InitInstance.");
    RunSession();
    WriteLog(L"app", L"Begin ExitInstance.");
    EndSession();
    ++sessionCount_;
  }
  notifyWindow_.Destroy();
  if (login_ != nullptr) {
    login_->Reset();
    login_->UnInit();
  }
  return StartResult::kSessionsEnded;
}

void CTaveloApp::SetStartup(StartupEnvironment environment, ILoginManager* login) {
  startup_ = std::move(environment);
  startupLogin_ = login;
}

BOOL CTaveloApp::InitInstance() {
  lastStart_ = InitInstance(startup_, startupLogin_);
  return FALSE;
}

int CTaveloApp::ExitInstance() {
  DisableDumpUpload();
  if (flags_.suiteTaskFlag) {
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
  }
  return CWinAppEx::ExitInstance();
}

// ---- the session ----------------------------------------------------------------------

bool CTaveloApp::CreateSessionWindow() {
  if (sessionWindow_ == nullptr)
    sessionWindow_ = CreateOwnedWindow(L"skydesk_session", &CTaveloApp::SessionProc, this, HWND_MESSAGE);
  return sessionWindow_ != nullptr;
}

void CTaveloApp::DestroySessionWindow() {
  for (const OpeningLink& link : openingLinks_) CloseHandle(link.process);
  openingLinks_.clear();
  // Dropped uploads, play answers and privilege replies still queued are the session
  // window's to drop.
  if (sessionWindow_ != nullptr) {
    MSG queued{};
    while (PeekMessageW(&queued, sessionWindow_, WM_UPLOAD_DROPPED, WM_UPLOAD_DROPPED, PM_REMOVE))
      PostedRecords<DroppedUploadRecord>::Take(queued.wParam);
    while (PeekMessageW(&queued, sessionWindow_, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE))
      PostedRecords<VideoPlayRecord>::Take(queued.wParam);
    while (PeekMessageW(&queued, sessionWindow_, WM_REFRESH_PRIVILEGES, WM_REFRESH_PRIVILEGES, PM_REMOVE))
      netdisk::TakeReplyBody(queued.lParam);
  }
  DestroyOwnedWindow(sessionWindow_);
}

LRESULT CTaveloApp::SessionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = OwnerOf<CTaveloApp>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_REFRESH_NETDISK_VIEW: {
      // The first listing of the disk root after a sign-in: its end shows the main window.
      int expected = 2;
      if (self->firstListingPending_.compare_exchange_strong(expected, 3)) {
        self->engine_.RefreshView(self->engine_.GetDiskRoot(), 0);
        expected = 3;
        if (self->engineIdle_.load() && self->firstListingPending_.compare_exchange_strong(expected, 0))
          self->FirstListingDone();
      }
      return 0;
    }
    case skydesk::WM_GROUP_COMMAND_REPLY:  // the service's client configuration (RequestClientConfig)
      skydesk::CCloudCmdGroup::Instance().OnCommandReply(static_cast<int>(wParam));
      return 0;
    case WM_RUN_INSTANCE_COMMANDS:
      self->RunInstanceCommands();
      self->RunShellHandOver();
      return 0;
    case WM_TIMER:
      // The commands that waited for the signed-in engine try again.
      if (wParam == kInstanceCommandTimer) {
        KillTimer(hwnd, kInstanceCommandTimer);
        self->RunInstanceCommands();
      } else if (wParam == kShellHandOverTimer) {
        KillTimer(hwnd, kShellHandOverTimer);
        self->RunShellHandOver();
      } else if (wParam == kLinkWatchTimer) {
        self->CheckOpeningLinks();
      }
      return 0;
    case WM_SHOW_MAIN_WINDOW:
      if (self->mainWindow_ != nullptr) PostMessageW(self->mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, wParam, lParam);
      return 0;
    case WM_TRANSFER_ACTIVITY:
      if (wParam != 0) self->OnTransferActivity();
      else self->OnTransferIdle();
      return 0;
    case WM_FORWARD_LOTTERY_STATE:
      if (self->mainWindow_ != nullptr && IsWindow(self->mainWindow_->GetHWND()))
        PostMessageW(self->mainWindow_->GetHWND(), WM_SHOW_LOTTERY_STATE, 0, lParam);
      return 0;
    case WM_REFRESH_PRIVILEGES: {
      // A number the reward channel did not hand out is no reply (another process posted it).
      std::string reply;
      if (netdisk::TakeReplyBody(lParam, reply)) self->RefreshPrivileges(reply);
      return 0;
    }
    case WM_UPLOAD_DROPPED:
      // Only a drop this process handed over: the number names its record.
      if (const auto record = PostedRecords<DroppedUploadRecord>::Take(wParam))
        self->OnUploadDropped(record->list, record->folder);
      return 0;
    case WM_FORWARD_SYNC_STATE:
      if (self->mainWindow_ != nullptr && IsWindow(self->mainWindow_->GetHWND()))
        PostMessageW(self->mainWindow_->GetHWND(), WM_SYNC_STATE, wParam, 0);
      return 0;
    case WM_PLAY_URL_READY:
    case WM_ENGINE_NOTICE:
    case WM_LOGOUT_REQUEST: {
      // The binding's answers to a play request and its word that the login is no longer
      // valid belong to the main window, which plays the video, tells why not or signs out;
      // without it the play record is freed here.
      const HWND main = self->mainWindow_ != nullptr ? self->mainWindow_->GetHWND() : nullptr;
      if (main != nullptr && IsWindow(main) && PostMessageW(main, msg, wParam, lParam)) return 0;
      if (msg == WM_PLAY_URL_READY) PostedRecords<VideoPlayRecord>::Take(wParam);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

bool CTaveloApp::PreTranslateSessionMessage(MSG* msg) {
  // The album's, the picture backup's, the safe box's, the net disk's and the groups' pages'
  // keys, wheel and extra mouse buttons while they show, Esc that closes the main window to the tray, then the skinned windows' keys
  // (Enter, Esc, tabbing).
  if (mainWindow_ != nullptr &&
      (mainWindow_->PreTranslateAlbumMessage(msg) || mainWindow_->PreTranslatePictureBackupMessage(msg) ||
       mainWindow_->PreTranslateSafeBoxMessage(msg) || mainWindow_->PreTranslateNetDiskMessage(msg) ||
       mainWindow_->PreTranslateGroupsMessage(msg) || mainWindow_->PreTranslateCancel(msg)))
    return true;
  return TranslateUIMessage(msg);
}

bool CTaveloApp::PumpUntil(const std::function<bool()>& done, HANDLE wakeEvent) {
  MSG msg;
  while (!done()) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit_.store(1);
        return false;
      }
      if (!PreTranslateSessionMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done()) return true;
    }
    // Only the event this phase waits for: a set one (the login's, after the sign-in) would
    // end every wait at once and the display's own events would never be handled.
    HANDLE events[] = {wakeEvent, sessionEndEvent_};
    MsgWaitForMultipleObjects(wakeEvent == sessionEndEvent_ ? 1 : 2, wakeEvent == sessionEndEvent_ ? events + 1 : events,
                              FALSE, 50, QS_ALLINPUT);
  }
  return true;
}

// Started for the picture backup ("/picbackup"): the login stays silent and the main window
// turns to the backup with its own login panel. Only once: the silent flag it sets holds for
// the later sessions. uiconfig "ShowPictureBackupUI" is not asked here: it is the picture
// prompt's flag, 1 until the user's first backup, so every new user's first window would be
// the picture backup's in place of the login.
void CTaveloApp::StartPictureBackupSession() {
  if (flags_.pictureBackupStart == 0) return;
  if (flags_.silentStart != 0 || flags_.suiteTaskFlag != 0 || !flags_.instanceCommands.empty()) return;
  pictureBackupSession_ = true;
  flags_.silentStart = 1;
  OnPictureBackupRequest(nullptr);
}

void CTaveloApp::ResetSessionEvents() {
  ResetEvent(loginDoneEvent_);
  ResetEvent(showMainEvent_);
  ResetEvent(showMainCancelEvent_);
  WriteLog(L"app", L"ResetEvent(m_hEventShowMaiDialog_Cancel) _InitInstance");
  ResetEvent(sessionEndEvent_);
}

int CTaveloApp::RunSession() {
  relogin_.store(0);
  pictureBackupSession_ = false;
  WriteLog(L"app", L"BOOL CTaveloApp::_InitInstance()");
  ResetSessionEvents();
  inSession_.store(1);
  locked_.store(0);
  autoLockPeriod_ = 0;
  lockHotKeyRegistered_ = 0;
  lockHiddenWindows_.clear();
  lockHiddenPickers_.clear();
  pendingPrompt_.store(0);
  keepAwake_.Reset();
  state_.Reset();
  CreateTrayIcon();
  loginInfo_ = LoginInfo{};
  loginInfo_.themeIndex = config_.GetLastThemeIndex();
  BuildLogFilter();
  CreateSessionWindow();
  // The icons and thumbnails the views draw: the own folder picture and the worker that
  // makes thumbnails, for this session (ended with it).
  GetFileInfoManager()->Init();
  // The session's main window is made before the login, hidden: the login's state and a
  // picture backup asked for meanwhile reach it; the sign-in shows it.
  CreateMainWindow();
  StartPictureBackupSession();

  if (!StartLogin(mainWindow_ != nullptr ? mainWindow_->GetHWND() : sessionWindow_)) {
    WriteLog(L"must", L"登录初始化失败，请尝试重试一下。");
    return 0;
  }
  ApplyComputerFolderSetting(config_.GetShowInCompute() != 0, &log_);
  // The login phase: until the login step ends, the program is quit or an account switch.
  const bool pumped =
      PumpUntil([&] { return IsSignaled(loginDoneEvent_) || relogin_.load() == 1 || quit_.load(); }, loginDoneEvent_);
  if (!pumped || relogin_.load() == 1 || quit_.load()) return 0;
  if (login_ == nullptr || !login_->IsLogined() || !IsSignaled(showMainEvent_)) return 0;

  StoreLoginAccount();
  // The account's unfinished copies are kept in its own folder.
  CDownloadTaskStore::Instance().SetFolder(config_.GetUserFolder());
  const bool pictureRequest = flags_.pictureBackupStart != 0;
  OpenMainWindow();
  // Until the user's first picture backup, the signed-in window asks once whether to scan the
  // computer for pictures (a start for other work, or for the picture backup itself, does not).
  if (!pictureRequest) OfferFirstPictureBackup();
  CheckPendingSuitePrivilege();
  cloudBar_ = std::make_unique<CZizudOduWnd>(
      [this] { return login_ != nullptr ? login_->AccountId() : std::wstring(); },
      [](skysync::SyncStatusRecord& status) { CPockleMgr::Instance().GetSyncStatus(&status); });
  cloudBar_->Create();
  // skysync's status reaches the strips through this window: the companion posts each
  // record to it once skysync is ready and closes it when skysync stops.
  CPockleMgr::Instance().UseCloudBarWindow(cloudBar_.get());
  notifyWindowAfterLogin_.Create(this);
  RequestClientConfig();
  syncFolder_ = std::make_unique<CSyncFolderSession>(CPockleMgr::Instance(), config_);
  syncFolder_->Begin(login_->AccountName(), login_->AccountId(), config_.GetLastNickName().GetString(),
                     login_->Credential(), login_->AvatarPath());
  CheckSyncHours();
  RunInstanceCommands();
  RunShellHandOver();
  // The session: until the program is quit, the account switched or the session ended.
  PumpUntil([&] { return IsSignaled(sessionEndEvent_) || relogin_.load() == 1 || quit_.load(); }, sessionEndEvent_);
  return 0;
}

void CTaveloApp::EndSession() {
  // The copy window and the session's temporary files go with the session.
  CloseCopyWindow();
  DeleteAllTempFiles();
  ClearWatchedDownloads();
  import_->End();
  pictures_->End();
  backup_->End();
  skydesk::CCloudSafeBoxMgr::Instance().Reset();
  notifyWindowAfterLogin_.Destroy();
  syncFolder_.reset();  // skysync stopped, its folder traces removed
  CPockleMgr::Instance().UseCloudBarWindow(nullptr);
  cloudBar_.reset();
  CloseFloatingWindow();
  DestroyTrayIcon();
  engine_.ClearUserData();
  engine_.Stop();
  // The worker is gone and nothing is transferred for this account any more: the
  // keep-awake request goes, so the next session starts from none.
  OnTransferIdle();
  DropTipWindows();     // the tips go with the window they sit over
  mainWindow_.reset();  // after the worker: its views are the binding's observers
  mainWindowOpened_ = false;
  mainHost_.reset();
  rewardTasks_.reset();  // the windows that read it are gone; replies on their way are dropped
  rewardChannel_.reset();
  DestroySessionWindow();
  // Its windows are gone: the cached icons and thumbnails go with the session.
  DestroyFileInfoManager();
  inSession_.store(0);
}

void CTaveloApp::SwitchAccount() {
  CloseImportWindowsAndClearCaches();
  CloseOtherWindows();
  skydesk::CCloudSafeBoxMgr::Instance().Reset();
  skydesk::CCloudCmdGroup::Instance().Reset();
  // The next account's transfers do not power the computer off.
  SetPowerOffAfterTransfers(false);
  ClosePowerOffDialog();
  engine_.ClearUserData();
  engine_.Stop();
  if (login_ != nullptr) login_->Reset();
  // A switch from a login that signed nobody in keeps offering the account offered before.
  if (const std::wstring left = config_.GetLastUserName().GetString(); !left.empty()) {
    switchedFromUser_ = left;
    switchedFromType_ = config_.GetLastAccountType();
  }
  ClearLastLogin();
  relogin_.store(1);
  SetEvent(sessionEndEvent_);
}

std::vector<desk::NewDocumentTemplate> CTaveloApp::NewDocumentTemplates() {
  std::vector<ShellNewItem> items;
  CNewMenuItems::Instance().GetItems(items);
  std::vector<desk::NewDocumentTemplate> templates;
  for (const ShellNewItem& item : items) templates.push_back({item.menuText, item.newName, item.extension});
  return templates;
}

bool CTaveloApp::CreateFromTemplate(const std::wstring& path, const desk::NewDocumentTemplate& entry) {
  std::vector<ShellNewItem> items;
  CNewMenuItems::Instance().GetItems(items);
  for (const ShellNewItem& item : items)
    if (item.extension == entry.extension && item.menuText == entry.typeName)
      return CNewMenuItems::Instance().CreateNewFile(path, item);
  return false;
}

void CTaveloApp::OnSafeBoxTransfer(const void* record, uint32_t length) {
  skydesk::SafeBoxTransferEvent event;
  if (skydesk::ReadSafeBoxTransferRecord(record, length, event)) skydesk::CCloudSafeBoxMgr::Instance().OnTransferEvent(event);
}

void CTaveloApp::Quit() {
  quit_.store(1);
  SetPowerOffAfterTransfers(false);
  ClosePowerOffDialog();
  CloseOtherWindows();
  SetEvent(sessionEndEvent_);
  PostQuitMessage(0);
}

int CTaveloApp::Ask(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  if (owner != nullptr && IsIconic(owner)) owner = nullptr;
  return questionBox_ ? questionBox_(text, caption, flags) : UIMessageBox(owner, text.c_str(), caption.c_str(), flags);
}

int CTaveloApp::RequestExit(HWND owner) {
  if (exitAsking_) return 0;
  exitAsking_ = true;
  int go = 1;
  if (IsLocked()) {
    go = Ask(owner, L"Vexa云盘已经锁定，可能有文件在传输， 您确定要退出Vexa云盘吗？", L"退出", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  } else if (mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) && !IsWindowEnabled(mainWindow_->GetHWND())) {
    // A modal dialog runs over the main window: ending now would pull the window from under
    // its loop. The window comes up instead, with the dialog.
    PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
    go = 0;
  } else if (engine_.IsUploading() || engine_.IsDownloading()) {
    // Traceless mode keeps no record of unfinished uploads: they are not resumed.
    const bool traceless = config_.GetClearCache() == 2 && engine_.IsUploading();
    const wchar_t* question = traceless ? L"提醒！无痕模式退出云盘，没传完成的文件不会续传。\r\n您确定要退出Vexa云盘吗？"
                                        : L"文件传输尚未完成，您确定要退出Vexa云盘吗？";
    go = Ask(owner, question, L"退出", MB_YESNO | MB_ICONWARNING) == IDYES;
  }
  exitAsking_ = false;
  if (!go) return 0;
  WriteLog(L"app", L"exit asked by the user");
  CloseImportWindowsAndClearCaches();
  Quit();
  return 1;
}

int CTaveloApp::RequestSwitchAccount(HWND owner) {
  if (engine_.IsUploading() || engine_.IsDownloading()) {
    const bool traceless = config_.GetClearCache() == 2 && engine_.IsUploading();
    const wchar_t* question = traceless ? L"提醒！无痕模式切换帐号，没传完成的文件不会续传。\r\n您确定要切换帐号吗？"
                                        : L"文件传输尚未完成，您确定要切换帐号吗？";
    if (Ask(owner, question, L"退出", MB_YESNO | MB_ICONWARNING) != IDYES) return 0;
  }
  SwitchAccount();
  return 1;
}

// ---- sign-in --------------------------------------------------------------------------

bool CTaveloApp::Cancelled() const { return IsSignaled(showMainCancelEvent_); }

int CTaveloApp::DoLogin(const std::wstring& user, const std::wstring& password) {
  wchar_t line[160];
  swprintf(line, 160, L"DoLogin: cancel %d, show main %d", IsSignaled(showMainCancelEvent_) ? 1 : 0,
           IsSignaled(showMainEvent_) ? 1 : 0);
  WriteLog(L"netdisk_ui", line);
  if (Cancelled()) return 1;
  config_.SetUser(user.c_str());
  if (Cancelled()) return 1;
  engine_.Stop();
  if (Cancelled()) return 1;

  std::wstring cacheRoot = config_.GetString(L"CacheRootPath").GetString();
  if (!cacheRoot.empty() && !IsUsablePath(cacheRoot)) {
    config_.SetCacheRootPath(DefaultDataFolder().c_str());
    cacheRoot = config_.GetString(L"CacheRootPath").GetString();
    if (!IsUsablePath(cacheRoot)) return 5;
  }
  if (Cancelled()) return 1;
  if (engineSource_) engine_.InitWith(engineSource_(), cacheRoot);
  else engine_.Init(engineLibrary_, cacheRoot);
  engine_.AddObserver(this);
  engine_.SetThumbSize(L"128_128");
  engine_.SetMainWindow(sessionWindow_);
  signInError_.store(0);
  engineIdle_.store(0);
  firstListingPending_.store(1);
  const int started = engine_.StartSession(user, password);
  swprintf(line, 160, L"DoLogin: engine %d, session %d", engine_.Engine() != nullptr ? 1 : 0, started);
  WriteLog(L"netdisk_ui", line);
  // A refusal handled before this point has set the cancel event too: it ends the sign-in
  // with the service's code below, not as the user's cancel.
  if (Cancelled()) return EndFailedSignIn();
  const std::wstring dataRoot = engine_.GetDataRoot();
  if (!dataRoot.empty()) config_.SetCacheRootPath(dataRoot.c_str());
  if (!SetCachePath(engine_.GetDiskRoot())) {
    engine_.Stop();
    return 5;
  }

  // The wait has no time-out, but it pumps this thread's messages: the engine was bound on
  // this thread and its windows here must answer while the sign-in runs.
  HANDLE events[] = {showMainCancelEvent_, showMainEvent_};
  DWORD which;
  for (;;) {
    which = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
    if (which != WAIT_OBJECT_0 + 2) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (which == WAIT_OBJECT_0 + 1 && !Cancelled()) {
    WriteLog(L"app", L"int CTaveloApp::DoLogin(LPCTSTR UID,LPCTSTR PWD) login ok");
    return 0;
  }
  return EndFailedSignIn();
}

int CTaveloApp::EndFailedSignIn() {
  // The code of a sign-in that failed after its start (the engine's status may still hold an
  // older session's error).
  int result = 1;
  {
    std::lock_guard<std::mutex> hold(signInLock_);
    firstListingPending_.store(0);
    const int code = signInError_.exchange(0);
    if (code != 0) {
      result = code;
      ResetEvent(showMainEvent_);
      // The engine refused this sign-in, the user did not cancel: the login window may try
      // again, so the wait of the next DoLogin must not end at once.
      ResetEvent(showMainCancelEvent_);
    }
  }
  engine_.Stop();
  WriteLog(L"app", L"int CTaveloApp::DoLogin(LPCTSTR UID,LPCTSTR PWD) login cancel");
  return result;
}

int CTaveloApp::GetLoginErrorText(int code, wchar_t* buffer, int length) {
  std::wstring text = L"未知错误";
  int found = 1;
  if (code == 0) {
    text = L"正确";
  } else if (code == 1) {
    text = L"用户取消操作";
  } else if (code == 5) {
    text = L"无法创建云盘缓存目录";
  } else {
    std::lock_guard<std::mutex> hold(errorTextLock_);
    auto it = networkErrorTexts_.find(code);
    if (it != networkErrorTexts_.end()) {
      text = it->second;
    } else {
      // The service's own text for its code, when the binding knows one.
      const std::wstring server = engine_.GetServerErrorText(code);
      if (!server.empty()) text = server;
      else found = 0;
    }
  }
  if (buffer != nullptr && length > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
  }
  return found;
}

int CTaveloApp::LoginCancel() {
  SetEvent(showMainCancelEvent_);
  WriteLog(L"netdisk_ui", L"CTaveloApp::LoginCancel SetEvent(m_hEventShowMaiDialog_Cancel)");
  return 1;
}

bool CTaveloApp::StartLogin(HWND parent) {
  if (login_ == nullptr || login_->Init() < 0) return false;
  loginInfo_ = LoginInfo{};
  if (flags_.suiteTaskFlag) {
    std::wstring user;
    FieldText(flags_.task.szUserName, 1024, user);
    if (flags_.task.UserType != 1 || user.empty()) {
      // Looking up the account bound to another account type needs the maker's service.
      wchar_t line[1200];
      swprintf(line, 1200, L"[SafePri] Account:%ls Type:%d No Bind VexaAccount!", user.c_str(), flags_.task.UserType);
      WriteLog(L"must", line);
      return false;
    }
    loginInfo_.autoLogin = 1;
    flags_.silentStart = 0;
    login_->SetLoginMode(kLoginNormal);
    login_->SetAutoLogin(user, 1, L"");
  } else if (flags_.qidLogin) {
    loginInfo_.autoLogin = 1;
    flags_.silentStart = 0;
    login_->SetLoginMode(kLoginHandOver);
    login_->SetAutoLogin(flags_.userName, 1, flags_.cookie);
  } else {
    const std::wstring account = config_.GetLastAccount().GetString();
    if (!account.empty()) {
      config_.SetUser(account.c_str());
      std::wstring token;
      const std::wstring protectedToken = config_.GetUserString(L"Password2").GetString();
      if (!protectedToken.empty()) {
        // An unreadable stored credential (another key, a changed byte) means: type it again.
        if (!UnprotectPassword(protectedToken, token)) WriteLog(L"must", L"the stored password cannot be read");
      } else {
        bool isProtected = false;
        const std::wstring old = config_.GetPassword(isProtected).GetString();
        if (!isProtected) token = old;
        else UnprotectPassword(old, token);
      }
      loginInfo_.autoLogin = token.empty() ? 0 : config_.GetAutoLogin();
      if (loginInfo_.autoLogin) {
        loginInfo_.userName = config_.GetLastUserName().GetString();
        loginInfo_.nickName = config_.GetLastNickName().GetString();
        loginInfo_.avatarPath = config_.GetLastAvatarImgPath().GetString();
        loginInfo_.accountType = config_.GetLastAccountType();
        if (loginInfo_.userName.empty()) loginInfo_.autoLogin = 0;
      }
      if (loginInfo_.autoLogin) {
        loginInfo_.accountId = account;
        loginInfo_.token = token;
        login_->SetAutoLogin(loginInfo_.userName, loginInfo_.accountType, token);
      } else {
        // The login window offers the last account; the password is typed.
        login_->SetAutoLogin(config_.GetLastUserName().GetString(), config_.GetLastAccountType(), L"");
      }
      // A remembered login is the user's own: signed in, it stays remembered (only an
      // account handed over on the command line is kept for this run alone).
      login_->SetLoginMode(kLoginNormal);
    } else if (!switchedFromUser_.empty()) {
      // After an account switch: the account left is offered, never signed in by itself.
      login_->SetAutoLogin(switchedFromUser_, switchedFromType_, L"");
    }
  }
  // "/autostart" and the picture-backup start sign in without the window; the backup's
  // main window shows its own login panel instead.
  login_->SetSilentStart(flags_.silentStart == 0 ? kLoginWindowShown
                                                 : (pictureBackupSession_ ? kLoginBehindPanel : kLoginSilent));
  return login_->CreateLoginWindow(parent, loginInfo_.autoLogin != 0);
}

void CTaveloApp::ClearLastLogin() {
  config_.SetLastAccount(L"");
  config_.SetLastCookie();
  config_.SetLastUserName(L"");
  config_.SetLastNickName(L"");
  config_.SetLastAvatarImgPath(L"");
  config_.SetLastAccountType(0);
}

int CTaveloApp::StoreLoginAccount() {
  if (login_ == nullptr) return 1;
  loginInfo_.accountId = login_->AccountId();
  loginInfo_.token = login_->Credential();
  loginInfo_.avatarPath = login_->AvatarPath();
  const bool remember = login_->RememberLogin();
  config_.SetUser(loginInfo_.accountId.c_str());
  const std::wstring name = login_->AccountName();
  config_.SetUserName(name.c_str());
  if (login_->LoginMode() == kLoginNormal) {
    config_.SetAutoLogin(remember ? 1 : 0);
    std::wstring stored;
    if (remember) stored = ProtectPassword(loginInfo_.token);
    config_.SetPassword(L"");
    config_.SetPassword2(stored.c_str());
  } else {
    config_.SetAutoLogin(0);
    config_.SetPassword2(L"");
    config_.SetClearCache(2);
  }
  loginInfo_.userName = name;
  loginInfo_.accountType = login_->AccountType();
  config_.SetLastAccount(loginInfo_.accountId.c_str());
  config_.SetLastUserName(loginInfo_.userName.c_str());
  config_.SetLastAvatarImgPath(loginInfo_.avatarPath.c_str());
  config_.SetLastAccountType(loginInfo_.accountType);
  return 1;
}

// ---- the client log -------------------------------------------------------------------

bool CTaveloApp::OpenLog(const std::wstring& path) {
  return log_.Open(path.c_str(), CLogWriter::kDefaultMaxSize, 1, 1, 1) == 1;
}

void CTaveloApp::BuildLogFilter() {
  const int enabled = config_.GetWriteLog();
  const std::wstring keys = config_.GetWriteLogKey().GetString();
  std::lock_guard<std::mutex> hold(logLock_);
  logEnabled_ = enabled;
  logModules_.clear();
  size_t start = 0;
  while (start <= keys.size()) {
    const size_t comma = keys.find(L',', start);
    const std::wstring entry = Lower(Trim(keys.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start)));
    if (!entry.empty()) logModules_.insert(entry);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  logModules_.insert(L"must");
}

bool CTaveloApp::IsLogTagOn(const std::wstring& tag) {
  std::lock_guard<std::mutex> hold(logLock_);
  return logEnabled_ == 1 && logModules_.count(Lower(tag)) != 0;
}

void CTaveloApp::WriteLog(const std::wstring& tag, const std::wstring& line) {
  if (!IsLogTagOn(tag)) return;
  log_.Write(0, L"[%s] %s", Lower(tag).c_str(), line.c_str());
}

// ---- lock -------------------------------------------------------------------------------

namespace {

// Every shown pop-up window of this process with a client area to see.
std::vector<HWND> ShownPopups() {
  struct Walk {
    DWORD process;
    std::vector<HWND> found;
  } walk{GetCurrentProcessId(), {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& w = *reinterpret_cast<Walk*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        RECT client{};
        if (process == w.process && IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) != 0 &&
            GetClientRect(window, &client) && client.right > client.left && client.bottom > client.top)
          w.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.found;
}

}  // namespace

bool CTaveloApp::CanAct() { return IsSignaled(showMainEvent_) && !IsLocked(); }

bool CTaveloApp::CanLock() { return login_ != nullptr && login_->AccountType() == 1 && !flags_.qidLogin; }

int CTaveloApp::Lock(bool bringToFront) {
  if (!CanAct() || !CanLock()) return 0;
  backup_->RecordStatEvent(187);
  // The remembered login is dropped while locked: a restart asks for the password.
  config_.SetLastCookie();
  config_.SetPassword2(L"");
  config_.SetAutoLogin(0);
  // The first-run tour (another process) closes.
  if (const HWND tour = FindWindowW(kIntroWindowClass, nullptr)) PostMessageW(tour, WM_CLOSE, 0, 0);
  // Nothing of the account stays on the screen: the main window (with its views) and the
  // floating window go until the unlock.
  const HWND main = mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  const bool mainShown = main != nullptr && IsWindowVisible(main);
  const bool mainInFront = mainShown && GetForegroundWindow() == main;
  if (main != nullptr) ::ShowWindow(main, SW_HIDE);
  if (floating_ != nullptr) floating_->ShowFloating(false);
  // Nor may the client's other windows (a dialog, a tip, a file or folder picker) stay:
  // hidden until the unlock, a modal one still waiting for its answer.
  lockHiddenWindows_ = ShownPopups();
  const HWND lockWindow = GetLockWindowHandle();
  std::erase(lockHiddenWindows_, lockWindow);
  for (HWND window : lockHiddenWindows_) ::ShowWindow(window, SW_HIDE);
  lockHiddenPickers_ = win::HideShownPickers();
  // The lock screen takes the main window's place: shown where it was shown, in front where
  // it was in front; asked to the front, it comes in any case.
  if (lockScreen_ != nullptr && (mainShown || bringToFront)) lockScreen_->ShowLock(bringToFront || mainInFront);
  locked_.store(1);
  if (tray_ != nullptr) {
    tray_->StopAnimation();
    tray_->SetState(kTrayLocked);
  }
  WriteLog(L"app", L"locked");
  return 1;
}

int CTaveloApp::Unlock() {
  if (lockScreen_ != nullptr) lockScreen_->HideLock();
  if (login_ != nullptr) {
    const bool remember = login_->RememberLogin();
    config_.SetAutoLogin(remember ? 1 : 0);
    config_.SetPassword2(remember ? ProtectPassword(login_->Credential()).c_str() : L"");
  }
  // Exactly the windows the lock hid come back, without taking the focus.
  for (auto it = lockHiddenWindows_.rbegin(); it != lockHiddenWindows_.rend(); ++it)
    if (IsWindow(*it)) ::ShowWindow(*it, SW_SHOWNOACTIVATE);
  lockHiddenWindows_.clear();
  win::ShowPickersAgain(lockHiddenPickers_);
  lockHiddenPickers_.clear();
  locked_.store(0);
  SetTrayIconState(IsSyncRunning() ? kTrayNormal : kTrayPaused);
  if (transfersActive_) OnTransferActivity();
  if (floating_ != nullptr && !IsModalDialogActive() && config_.GetShowSuspension() == 1) floating_->ShowFloating(true);
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  WriteLog(L"app", L"unlocked");
  return 1;
}

HWND CTaveloApp::GetLockWindowHandle() {
  HWND window = lockScreen_ != nullptr ? lockScreen_->LockWindow() : nullptr;
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

bool CTaveloApp::RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) {
  if (vk == 0 || flags == 0) return false;
  if (static_cast<int>(vk) == config_.GetLockHotKeyVCode() && static_cast<int>(flags) == config_.GetLockHotKeyFlag() &&
      !force && lockHotKeyRegistered_ != 0)
    return true;
  UINT modifiers = 0;
  if (flags & HOTKEYF_SHIFT) modifiers |= MOD_SHIFT;
  if (flags & HOTKEYF_CONTROL) modifiers |= MOD_CONTROL;
  if (flags & HOTKEYF_ALT) modifiers |= MOD_ALT;
  const bool registered = RegisterHotKey(window, CTaveloDlg::kLockHotKeyId, modifiers, vk) != FALSE;
  if (registered) {
    config_.SetLockHotKeyVCode(static_cast<int>(vk));
    config_.SetLockHotKeyFlag(static_cast<int>(flags));
  } else {
    WriteLog(L"app", L"RegisterHotKey failed, error " + std::to_wstring(GetLastError()));
  }
  lockHotKeyRegistered_ = registered ? 1 : 0;
  return registered;
}

bool CTaveloApp::UnregisterLockHotKey(HWND window) {
  lockHotKeyRegistered_ = 0;
  return UnregisterHotKey(window, CTaveloDlg::kLockHotKeyId) != FALSE;
}

std::wstring CTaveloApp::GetLockHotKeyName() {
  return GetHotKeyText(static_cast<UINT>(config_.GetLockHotKeyVCode()), static_cast<UINT>(config_.GetLockHotKeyFlag()));
}

std::wstring CTaveloApp::GetHotKeyText(UINT vk, UINT flags) {
  if (vk == 0 && flags == 0) return L"";
  std::wstring text;
  if (flags & HOTKEYF_CONTROL) text += GetKeyName(VK_CONTROL, false) + L"+";
  if (flags & HOTKEYF_SHIFT) text += GetKeyName(VK_SHIFT, false) + L"+";
  if (flags & HOTKEYF_ALT) text += GetKeyName(VK_MENU, false) + L"+";
  return text + GetKeyName(vk, (flags & HOTKEYF_EXT) != 0);
}

std::wstring CTaveloApp::GetKeyName(UINT vk, bool extended) {
  const LONG code = static_cast<LONG>((MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16) | (extended ? 1u << 24 : 0u));
  // A name that fills the buffer may have been cut: read it again into one twice as big.
  for (int size = 128; size <= 4096; size *= 2) {
    std::wstring name(static_cast<size_t>(size), L'\0');
    const int length = GetKeyNameTextW(code, name.data(), size);
    if (length < size - 1 || size == 4096) {
      name.resize(static_cast<size_t>(std::max(0, length)));
      return name;
    }
  }
  return L"";
}

void CTaveloApp::SetAutoLockMinutes(int minutes) {
  autoLockPeriod_ = minutes > 0 ? std::min(minutes, INT_MAX / 60000) * 60000 : 0;
  if (mainWindow_ != nullptr) mainWindow_->FollowAutoLock();
}

std::wstring CTaveloApp::GetLockMenuText() {
  // An unlock item never reads "lock", even with a skin that has no texts for it.
  return IsLocked() ? CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_UnLock", L"解锁云盘(&L)")
                    : CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_Lock", L"锁定云盘(&L)");
}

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

// ---- the tray icon -----------------------------------------------------------------------

namespace {
// The tray's picture: the program's icon in the skin, made once; the system's plain one when
// the skin has none.
HICON ProgramIcon() {
  static HICON made = [] () -> HICON {
    CSkinManager* skin = CComSkinDialog::Skin();
    TUIImageInfo image;
    if (skin == nullptr || !skin->GetImage(L"Tavelo.png", image) || image.pImage == nullptr) return nullptr;
    constexpr int kSide = 32;
    Gdiplus::Bitmap canvas(kSide, kSide, Gdiplus::PixelFormat32bppARGB);
    {
      std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&canvas));
      graphics->DrawImage(image.pImage, 0, 0, kSide, kSide);
    }
    HBITMAP color = nullptr;
    if (canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &color) != Gdiplus::Ok || color == nullptr) return nullptr;
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = color;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    return icon;
  }();
  return made != nullptr ? made : LoadIconW(nullptr, IDI_APPLICATION);
}
}  // namespace

bool CTaveloApp::CreateTrayIcon() {
  if (tray_ != nullptr) return true;
  tray_ = std::make_unique<CTrayIcon>();
  HICON icon = ProgramIcon();
  // States 1 to 8 are the transfer states' (shown by the main window's status).
  const std::wstring name = kProductName;
  for (int state = 0; state < kTrayLocked; ++state) {
    const bool frame = state >= kTrayTransferFirst && state <= kTrayTransferLast;
    tray_->AddState(icon, frame ? name + L" - 正在传输" : state == kTrayPaused ? name + L" - 暂停传输" : name, frame);
  }
  tray_->AddState(icon, name + L" - 已锁定", false);
  tray_->SetMouseHandler(this);
  if (!tray_->Create(kProductName)) {
    tray_.reset();
    return false;
  }
  // The application decides which balloons answer a click (ShowTrayTip's clickable).
  tray_->SetReportBalloonClicks(true);
  trayWindow_.store(tray_->Window());
  // The finished transfers' balloons of the status broadcast (the binding's worker), while
  // the user wants them; its failures' always: a failure the user never hears of is lost work.
  status_.SetBalloonSink(
      [this](const std::wstring& text, bool failure) {
        if (failure || config_.GetShowTipOnSynced() != 0) ShowTrayTip(text, true, true);
      },
      [this] { return engine_.GetSyncStatus(0).U32(SyncStatusRecord::kLastPassMoved) != 0; });
  return true;
}

void CTaveloApp::ShowTrayTip(const std::wstring& text, bool immediate, bool clickable, const std::wstring& cloudFolder) {
  const HWND tray = trayWindow_.load();
  if (quit_.load() != 0 || IsLocked() || tray == nullptr || text.empty()) return;
  // What a click answers is set with the posting, so that it stays the last balloon's.
  std::lock_guard<std::mutex> hold(balloonLock_);
  balloonClickable_ = clickable;
  balloonFolder_ = clickable ? cloudFolder : std::wstring();
  const WPARAM tip = HandTrayTip(win::WideToUtf8(text));
  if (!PostMessageW(tray, WM_TRAY_TIP, tip, immediate ? 1 : 0)) PostedRecords<TrayTipText>::Take(tip);
}

std::wstring CTaveloApp::BalloonFolder() {
  std::lock_guard<std::mutex> hold(balloonLock_);
  return balloonFolder_;
}

namespace {
// OpenCloudPath's application: the binding's mirror root and the session's main window.
class MainWindowCloudPathHost : public skydesk::ICloudPathHost {
 public:
  MainWindowCloudPathHost(ZErozeimpl& engine, CTaveloDlg& window) : engine_(engine), window_(window) {}
  std::wstring DiskRoot() override { return engine_.GetDiskRoot(); }
  void ShowMainWindow() override { window_.ShowMainWindow(); }
  bool OpenCloudFolder(const std::wstring& localPath) override { return window_.OpenNetDiskFolder(localPath); }

 private:
  ZErozeimpl& engine_;
  CTaveloDlg& window_;
};
}  // namespace

void CTaveloApp::OnTrayBalloonClicked() {
  {
    std::lock_guard<std::mutex> hold(balloonLock_);
    if (!balloonClickable_) return;
  }
  if (mainWindow_ == nullptr) return;
  PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
  if (engine_.GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) != 5) return;
  // Nothing left to transfer: the balloon's cloud folder, or else what was transferred in
  // the transfer list.
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(balloonLock_);
    folder.swap(balloonFolder_);
  }
  if (folder.empty()) {
    mainWindow_->ShowTaskListWindow(true);
    return;
  }
  MainWindowCloudPathHost host(engine_, *mainWindow_);
  if (!skydesk::OpenCloudPath(folder, host)) WriteLog(L"app", L"balloon folder not opened");
}

void CTaveloApp::SetTrayIconState(int state) {
  if (tray_ == nullptr) return;
  tray_->SetState(IsLocked() ? kTrayLocked : state);
}

void CTaveloApp::OnTransferActivity() {
  transfersActive_ = true;
  // The locked client shows its locked state only; the animation waits for the unlock.
  if (tray_ != nullptr && !IsLocked()) tray_->StartAnimation(kTrayAnimationMs);
  const ULONGLONG now = GetTickCount64();
  if (!awakeHeld_ || now - awakeRenewedAt_ >= kTransferAwakeRenewMs) {
    SetPreventSleep(L"CTaveloDlg", false, false);
    awakeHeld_ = true;
    awakeRenewedAt_ = now;
  }
}

void CTaveloApp::OnTransferIdle() {
  transfersActive_ = false;
  if (tray_ != nullptr) {
    tray_->StopAnimation();
    SetTrayIconState(IsSyncRunning() ? kTrayNormal : kTrayPaused);
  }
  if (awakeHeld_) SetPreventSleep(L"CTaveloDlg", true, false);
  awakeHeld_ = false;
}

void CTaveloApp::DestroyTrayIcon() {
  if (tray_ == nullptr) return;
  status_.SetBalloonSink(nullptr, nullptr);
  trayWindow_.store(nullptr);
  tray_->StopAnimation();
  tray_->SetMouseHandler(nullptr);
  tray_->Destroy();
  tray_.reset();
}

void CTaveloApp::RunTrayCommand(UINT command) {
  switch (command) {
    case kTrayLock:
      if (IsLocked()) {
        if (lockScreen_ != nullptr) lockScreen_->ShowLock(true);
      } else {
        Lock(true);
      }
      break;
    case kTraySwitchAccount:
      if (CanAct()) RequestSwitchAccount(nullptr);
      break;
    case kTrayQuit:
      RequestExit(nullptr);
      break;
    default:
      break;
  }
}

void CTaveloApp::OnTrayRButtonUp() {
  if (tray_ == nullptr) return;
  // The session's floating window has the client's menus (the power-off after the
  // transfers among them); before it exists a short menu of the tray's own commands.
  if (floating_ != nullptr && IsWindow(floating_->GetHWND())) {
    SendClickStat(L"control", 10, 3);
    SetForegroundWindow(floating_->GetHWND());
    floating_->OpenContextMenu();
    return;
  }
  HMENU menu = CreatePopupMenu();
  if (IsLocked()) {
    AppendMenuW(menu, MF_STRING, kTrayLock, GetLockMenuText().c_str());
  } else if (CanAct()) {
    if (CanLock()) AppendMenuW(menu, MF_STRING, kTrayLock, GetLockMenuText().c_str());
    AppendMenuW(menu, MF_STRING, kTraySwitchAccount, L"切换帐号");
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kTrayQuit, L"退出");
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(tray_->Window());
  const UINT picked = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, tray_->Window(), nullptr));
  DestroyMenu(menu);
  RunTrayCommand(picked);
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
  return true;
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

void CTaveloApp::OnTrayLButtonDown() {
  if (mainWindow_ != nullptr) PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
}

void CTaveloApp::OnTrayDoubleClick() {
  if (IsLocked()) {
    if (lockScreen_ != nullptr) lockScreen_->ShowLock(true);
  } else if (!RaiseLoginWindow() && sessionWindow_ != nullptr) {
    PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  }
}

// ---- status ---------------------------------------------------------------------------

void CTaveloApp::SendClickStat(const std::wstring& action, int from, int fangshi) {
  engine_.SendStat(L"/pellor/userclick.html?types=nimbal&action=" + action + L"&from=" + std::to_wstring(from) +
                   L"&fangshi=" + std::to_wstring(fangshi) + L"&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
}

bool CTaveloApp::OpenWebLink(const std::wstring& keyOrUrl) {
  if (keyOrUrl.empty()) return false;
  // The engine's answer for a key, else the text itself when it is an address already.
  std::wstring url(1024, L'\0');
  if (engine_.GetLoginJumpUrlBuf(url.data(), static_cast<uint32_t>(url.size()), keyOrUrl) != 0)
    url.resize(wcsnlen(url.c_str(), url.size()));
  else
    url.clear();
  if (!IsWebLink(url)) url = keyOrUrl;
  if (!IsWebLink(url)) return false;
  OpenInBrowser(url);
  return true;
}

bool CTaveloApp::OpenServicePage(const std::wstring& keyOrUrl) {
  if (OpenWebLink(keyOrUrl)) return true;
  WriteLog(L"must", L"no address for the page " + keyOrUrl);
  const HWND owner = mainWindow_ != nullptr && IsWindowVisible(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  Ask(owner, L"这个网页现在打不开：云盘服务没有给出它的地址。请确认已登录并连上网络，稍后再试。", kProductName,
      MB_OK | MB_ICONWARNING);
  return false;
}

void CTaveloApp::OpenInBrowser(const std::wstring& url) {
  if (openUrl_) {
    openUrl_(url);
    return;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = url.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) {
    TellLinkNotOpened(url);
    return;
  }
  if (sessionWindow_ == nullptr || SetTimer(sessionWindow_, kLinkWatchTimer, 250, nullptr) == 0) {
    CloseHandle(info.hProcess);
    return;
  }
  openingLinks_.push_back({info.hProcess, url, GetTickCount64()});
}

void CTaveloApp::CheckOpeningLinks() {
  std::vector<std::wstring> failed;
  const ULONGLONG now = GetTickCount64();
  for (auto it = openingLinks_.begin(); it != openingLinks_.end();) {
    DWORD code = STILL_ACTIVE;
    const bool ended = WaitForSingleObject(it->process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(it->process, &code);
    if (!ended && now - it->started < kLinkWatchMs) {
      ++it;
      continue;
    }
    if (ended && code != 0) failed.push_back(it->url);
    CloseHandle(it->process);
    it = openingLinks_.erase(it);
  }
  if (openingLinks_.empty() && sessionWindow_ != nullptr) KillTimer(sessionWindow_, kLinkWatchTimer);
  for (const std::wstring& url : failed) TellLinkNotOpened(url);
}

namespace {

// The page address with the values of its sign-in parameters (the jump pages' token and
// signature, a cookie, a key) replaced by "***"; `carried` tells whether there were any.
std::wstring WithoutSignIn(const std::wstring& url, bool* carried) {
  static const wchar_t* const kSecret[] = {L"token", L"sign", L"q", L"t", L"cookie", L"key",
                                           L"password", L"pwd", L"session", L"sid", L"ticket"};
  *carried = false;
  const size_t query = url.find(L'?');
  if (query == std::wstring::npos) return url;
  std::wstring out = url.substr(0, query + 1);
  size_t at = query + 1;
  while (at <= url.size()) {
    size_t end = url.find_first_of(L"&#", at);
    if (end == std::wstring::npos) end = url.size();
    const std::wstring pair = url.substr(at, end - at);
    const size_t eq = pair.find(L'=');
    std::wstring name = pair.substr(0, eq);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    const bool secret = eq != std::wstring::npos &&
                        std::any_of(std::begin(kSecret), std::end(kSecret), [&](const wchar_t* s) { return name == s; });
    *carried = *carried || secret;
    out += secret ? pair.substr(0, eq + 1) + L"***" : pair;
    if (end >= url.size()) break;
    out += url[end];
    if (url[end] == L'#') {
      out += url.substr(end + 1);
      break;
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

void CTaveloApp::TellLinkNotOpened(const std::wstring& url) {
  // An address that carries the user's sign-in is neither logged nor shown with it.
  bool signIn = false;
  const std::wstring masked = WithoutSignIn(url, &signIn);
  WriteLog(L"must", L"no browser opened " + masked);
  const HWND owner = mainWindow_ != nullptr && IsWindowVisible(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  if (signIn)
    Ask(owner, L"没有浏览器打开这个网页。请安装或设置默认浏览器后再试。", kProductName, MB_OK | MB_ICONWARNING);
  else
    Ask(owner, L"没有浏览器打开这个网页。请安装或设置默认浏览器，或把下面的地址复制到浏览器中打开：\r\n" + url,
        kProductName, MB_OK | MB_ICONWARNING);
}

void CTaveloApp::SetThemeIndex(int index) {
  loginInfo_.themeIndex = index;
  config_.SetLastThemeIndex(index);
}

void CTaveloApp::PauseSync() {
  status_.SetSyncRunning(false);
  engine_.StopSync();
  status_.SetTaskStatus(kTaskStatusPaused, nullptr, false);
  OnTransferIdle();
}

void CTaveloApp::ResumeSync() {
  engine_.StartSync();
  status_.SetSyncRunning(true);
  status_.SetTaskStatus(kTaskStatusRunning, nullptr, false);
  SetTrayIconState(kTrayNormal);
}

// ---- IBindingHost ---------------------------------------------------------------------

void CTaveloApp::OnEngineErrorText(const std::wstring& text) {
  WriteLog(L"must", L"engine: " + text);
  // The engine's text names what failed, why and the file; a click brings the window up.
  ShowTrayTip(text, true, true);
}

bool CTaveloApp::IsLogined() { return login_ != nullptr && login_->IsLogined(); }

int CTaveloApp::GetClearCache() { return config_.GetClearCache(); }

bool CTaveloApp::IsPlayerPresent() { return desk::IsPlayerPresent(); }

int CTaveloApp::RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void* /*callback*/,
                             HWND parent) {
  if (copyInEngine_ == nullptr) copyInEngine_ = std::make_unique<BindingFileOperateEngine>(engine_);
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  const HWND view = mainWindow_ != nullptr ? mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk) : nullptr;
  return CFileOperate::StartCopyIn(*copyInEngine_, sources, target, view, parent, main) != nullptr ? 1 : 0;
}

int CTaveloApp::RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target,
                                    void* /*callback*/, int mode, HWND parent) {
  if (mode != 1 && mode != 2) return 0;
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  HWND notify = parent != nullptr && IsWindow(parent) ? parent : nullptr;
  if (notify == nullptr && mainWindow_ != nullptr) notify = mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk);
  const HWND owner = notify != nullptr ? GetAncestor(notify, GA_ROOT) : main;
  CCloudFileOperate dialog(owner);
  dialog.SetParams(&engine_, sources, target, notify, mode);
  // The floating window and the tips stay out of the way while it runs.
  const bool outerModal = IsModalDialogActive();
  SetModalDialogActive(true);
  dialog.DoModal(owner);
  SetModalDialogActive(outerModal);
  return dialog.Completed() ? 1 : 0;
}

// ---- the application's view handler (binding worker) ------------------------------------

int CTaveloApp::OnEngineReady() {
  int expected = 1;
  if (firstListingPending_.compare_exchange_strong(expected, 2) && sessionWindow_ != nullptr)
    PostMessageW(sessionWindow_, WM_REFRESH_NETDISK_VIEW, 0, 0);
  return 1;
}

void CTaveloApp::OnItemUpdateEnd(uint32_t, const std::wstring&, uint32_t) {
  int expected = 3;
  if (firstListingPending_.compare_exchange_strong(expected, 0)) FirstListingDone();
}

void CTaveloApp::PostSyncState(int state) {
  EngineWentIdle();
  // Nothing left to transfer: the main window hears it (the power-off after the transfers).
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_FORWARD_SYNC_STATE, state != 0 ? 1 : 0, 0);
}

void CTaveloApp::OnViewEvent15(int signInTaskState) {
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_FORWARD_LOTTERY_STATE, 0, signInTaskState);
}

void CTaveloApp::PostTransferActivity(bool running) {
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_TRANSFER_ACTIVITY, running ? 1 : 0, 0);
}

void CTaveloApp::EngineWentIdle() {
  // An empty disk root brings no listing: the engine's idle after the sign-in ends the wait
  // as well (a listing still under way then fills in after the window shows).
  engineIdle_.store(1);
  int expected = 3;
  if (firstListingPending_.compare_exchange_strong(expected, 0)) FirstListingDone();
}

void CTaveloApp::FirstListingDone() {
  if (IsSignaled(showMainEvent_) || IsSignaled(showMainCancelEvent_)) return;
  WriteLog(L"netdisk_ui", L"theApp.m_hEventShowMaiDialog Set, Show Main Dialog");
  SetEvent(showMainEvent_);
}

void CTaveloApp::OnTaskProgress(uint32_t code, const SyncStatusRecord& status) {
  using R = SyncStatusRecord;
  if (code != skyapi::CLOUDMSG_STATUS) return;
  // The account's quota, use or level changed: the user panels read them again.
  {
    const std::array<uint64_t, 3> info{status.U64(R::kTotalSpace), status.U64(R::kUsedSpace), status.U32(R::kLevel)};
    std::lock_guard<std::mutex> hold(userInfoLock_);
    if (info != lastUserInfo_) {
      lastUserInfo_ = info;
      status_.PostToAll(WM_USER_INFO_CHANGED, 0, 0);
    }
  }
  if (lastUsedSpace_.exchange(status.U64(R::kUsedSpace)) != status.U64(R::kUsedSpace)) NotifyStatusWindows();
  const uint32_t state = status.U32(R::kDisplayStatus);
  switch (state) {
    case 1:
    case 3:
    case 4: {
      CTaskStatusProgressInfo* progress = CTaskStatusProgressInfo::Create();
      progress->FillFromStatus(status.bytes, R::kSize);
      if (progress->percent >= 0 && progress->percent <= 100 && state != 1)
        status_.SetTaskStatus(kTaskStatusProgress, progress, true);
      progress->Release();
      PostTransferActivity(true);
      break;
    }
    case 5:
      PostTransferActivity(false);
      // A finished sync run is the engine's idle too (its idle notice may come first or not
      // at all when the run ended before the session's handler was registered).
      PostSyncState(1);
      status_.SetTaskStatus(kTaskStatusFinished, nullptr, true);
      if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_RUN_INSTANCE_COMMANDS, 0, 0);
      break;
    case 6:
      status_.SetTaskStatus(kTaskStatusPaused, nullptr, true);
      PostTransferActivity(false);
      break;
    case 7: {
      const uint32_t error = status.U32(R::kErrorKind);
      if (error == kErrorNeedsActivation) return;
      if (!engine_.IsUploading() && !engine_.IsDownloading()) PostTransferActivity(false);
      // A failed sign-in ends DoLogin's wait.
      {
        std::lock_guard<std::mutex> hold(signInLock_);
        if (firstListingPending_.load() != 0 && !IsSignaled(showMainEvent_)) {
          signInError_.store(error != 0 ? static_cast<int>(error) : 1);
          SetEvent(showMainCancelEvent_);
        }
      }
      const uint32_t subCode = status.U32(R::kErrorCode);
      // A failure that may be the network's or the service's: the probe finds out which
      // and tells it (OnNetworkProbeResult).
      const HWND probeWindow = notifyWindow_.GetHWND();
      if ((error == 20 || (error == 21 && subCode == 502) || (error == 14 && subCode == 60000)) &&
          probeWindow != nullptr && IsWindow(probeWindow)) {
        PostMessageW(probeWindow, WM_NETWORK_PROBE, error, engine_.IsUploading() || engine_.IsDownloading() ? 1 : 0);
        break;
      }
      std::wstring text = status.Text(R::kErrorText, R::kErrorTextUnits);
      const std::wstring related = status.Text(R::kErrorDetail, R::kErrorDetailUnits);
      static constexpr uint32_t kNamesItsFile[] = {1, 10, 11, 15, 17, 21, 22, 23, 30, 31, 32, 33};
      if (error == 20 || (error == 21 && subCode == 404)) {
        text = kNetworkFailedText;
      } else if (!related.empty() && std::find(std::begin(kNamesItsFile), std::end(kNamesItsFile), error) !=
                                         std::end(kNamesItsFile)) {
        const size_t slash = related.find_last_of(L"/\\");
        text += L"。相关文件：" + (slash == std::wstring::npos ? related : related.substr(slash + 1));
      }
      if (error == 12) text = L"抱歉，今天的激活名额已用完。请明天再来。";
      {
        // The sign-in's error text of the code (GetLoginErrorText) is the last one told.
        std::lock_guard<std::mutex> hold(errorTextLock_);
        networkErrorTexts_[static_cast<int>(error)] = text;
      }
      CTaskStatusSyncErrorInfo* record = CTaskStatusSyncErrorInfo::Create();
      record->text = text;
      record->retry = error == 17 || error == 20 || error == 21;
      if (error == 10) record->path = related;
      status_.SetTaskStatus(kTaskStatusError, record, error != 20 && error != 21);
      record->Release();
      break;
    }
    default:
      break;
  }
}

// ---- forwarded commands -----------------------------------------------------------------

bool CTaveloApp::EngineReadyForCommands() {
  return IsLogined() && engine_.IsSignedIn() && IsSignaled(showMainEvent_);
}

int CTaveloApp::RunInstanceCommands() {
  if (flags_.instanceCommands.empty()) return 0;
  if (!EngineReadyForCommands()) {
    if (sessionWindow_ != nullptr) SetTimer(sessionWindow_, kInstanceCommandTimer, 10000, nullptr);
    return 0;
  }
  if (IsLocked()) {
    WriteLog(L"must", L"保存失败！您需要解锁Vexa云盘才能保存文件。");
  } else if (backupSink_ != nullptr) {
    for (const InstanceCommand& command : flags_.instanceCommands) backupSink_->AddBackupTask(command);
  } else {
    WriteLog(L"must", L"a backup command arrived but no backup task registry runs it");
  }
  flags_.instanceCommands.clear();
  if (sessionWindow_ != nullptr) KillTimer(sessionWindow_, kInstanceCommandTimer);
  return 1;
}

int CTaveloApp::RunShellHandOver() {
  if (!flags_.fromShell) return 0;
  if (!EngineReadyForCommands()) {
    if (sessionWindow_ != nullptr) SetTimer(sessionWindow_, kShellHandOverTimer, 1000, nullptr);
    return 0;
  }
  flags_.fromShell = 0;
  std::vector<std::wstring> paths;
  for (const std::wstring& folder : shell::PathListFolders())
    if (shell::ReadPathListFile(folder, paths)) break;
  if (!paths.empty()) OnShellCommand(paths, flags_.shareFlag);
  return 1;
}

// ---- INotifyMsgWnd ----------------------------------------------------------------------

int CTaveloApp::OnSuitePrivilegeRequest(const SuitePrivilegeTask& task) {
  if (IsLocked()) {
    // A locked client takes no task: the suite hears so at once.
    flags_.task = task;
    flags_.suiteTaskFlag = 1;
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
    if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 1, 0);
    return 0;
  }
  // One question at a time: a task that comes while it is asked does not replace it.
  if (privilegePromptShowing_) return 0;
  flags_.task = task;
  flags_.suiteTaskFlag = 1;
  if (!IsSignaled(showMainEvent_) || login_ == nullptr || !login_->IsLogined()) {
    flags_.suiteTaskFlag = 0;
    return static_cast<int>(E_FAIL);
  }
  std::wstring suiteUser;
  FieldText(task.szUserName, 1024, suiteUser);
  if (Lower(suiteUser) == Lower(login_->AccountName()) && task.UserType == login_->AccountType()) {
    ClaimSuitePrivilege();
    return 0;
  }
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  const std::wstring question = engine_.IsTransferring()
                                    ? L"云盘与Larkon登录帐号不同，并且您有文件还没传输完成。\n您确定要切换帐号来领取Larkon特权吗？\n（15秒后自动领取）"
                                    : L"云盘与Larkon登录帐号不同。\n您确定要切换帐号来领取Larkon特权吗？\n（15秒后自动领取）";
  privilegePromptShowing_ = 1;
  const int answer = Ask(nullptr, question, L"切换帐号", MB_YESNO | MB_ICONWARNING);
  privilegePromptShowing_ = 0;
  if (answer != IDYES) {
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
    return 0;
  }
  // Yes: the sending start hears that the task was not taken here.
  flags_.suiteTaskFlag = 0;
  return static_cast<int>(E_FAIL);
}

bool CTaveloApp::ReportSuitePrivilegeResult(int result) {
  if (!flags_.suiteTaskFlag) return false;
  std::wstring taskId;
  FieldText(flags_.task.TaskId, 1024, taskId);
  const auto window = reinterpret_cast<HWND>(static_cast<intptr_t>(flags_.task.NotifyWindow));
  wchar_t line[1400];
  if (window == nullptr || !IsWindow(window)) {
    swprintf(line, 1400, L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld(invalid)", taskId.c_str(),
             static_cast<long long>(flags_.task.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow));
    WriteLog(L"must", line);
    return false;
  }
  SuitePrivilegeResult record{};
  record.UserTaskId = flags_.task.UserTaskId;
  record.Result = result != 0 ? 1 : 0;
  COPYDATASTRUCT data{kSuitePrivilegeResultCode, sizeof record, &record};
  DWORD_PTR answer = 0;
  auto send = [&] {
    SetLastError(0);
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 1000, &answer);
  };
  LRESULT sent = send();
  DWORD error = GetLastError();
  swprintf(line, 1400, L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld, bSuccess=%d, sendmessage LRESULT=%d, Error=%d",
           taskId.c_str(), static_cast<long long>(record.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow),
           static_cast<int>(record.Result), static_cast<int>(sent), static_cast<int>(error));
  WriteLog(L"must", line);
  if (sent == 0 && error == ERROR_TIMEOUT) {
    Sleep(20);
    sent = send();
    error = GetLastError();
    swprintf(line, 1400,
             L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld, bSuccess=%d, sendmessage2 LRESULT=%d, Error=%d",
             taskId.c_str(), static_cast<long long>(record.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow),
             static_cast<int>(record.Result), static_cast<int>(sent), static_cast<int>(error));
    WriteLog(L"must", line);
  }
  return true;
}

bool CTaveloApp::ClaimSuitePrivilege() {
  if (!flags_.suiteTaskFlag) return false;
  // The main window's session brings the channel; until then the task waits.
  if (rewardChannel_ == nullptr) return false;
  std::wstring taskId;
  FieldText(flags_.task.TaskId, 1024, taskId);
  if (sessionWindow_ != nullptr && rewardChannel_->IsLoggedIn() &&
      rewardChannel_->Send("Task.reward", {{"task_id", win::WideToUtf8(taskId)}}, sessionWindow_, WM_REFRESH_PRIVILEGES))
    return true;
  // Not sent: the suite would wait for an answer that never comes.
  ReportSuitePrivilegeResult(0);
  flags_.suiteTaskFlag = 0;
  return false;
}

bool CTaveloApp::CheckPendingSuitePrivilege() {
  if (!flags_.suiteTaskFlag || login_ == nullptr || !login_->IsLogined()) return false;
  const std::wstring account = login_->AccountName();
  const int type = login_->AccountType();
  std::wstring suiteUser;
  FieldText(flags_.task.szUserName, 1024, suiteUser);
  wchar_t line[2400];
  swprintf(line, 2400,
           L"strUsername = %ls, UserType = %d, m_TaskSafePriCmdParam.szUserName = %ls, m_TaskSafePriCmdParam.UserType = %d",
           account.c_str(), type, suiteUser.c_str(), flags_.task.UserType);
  log_.Write(0, line);
  if (Lower(suiteUser) == Lower(account) && flags_.task.UserType == type) {
    ClaimSuitePrivilege();
  } else {
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
  }
  return true;
}

void CTaveloApp::RefreshPrivileges(const std::string& reply) {
  // A claim counts when the service granted it, now or before.
  cloudreq::XmlReplyDocument doc;
  const cloudreq::XmlNode* response =
      !reply.empty() && doc.Parse(reply.data(), reply.size()) ? doc.Response() : nullptr;
  const int error = response != nullptr ? cloudreq::GetAttrInt(response, "errno", -1) : -1;
  const bool granted = error == 0 || error == netdisk::kErrTaskRewarded;
  const int64_t size = granted ? std::max<int64_t>(0, cloudreq::GetAttrInt64(response, "reward_size", 0)) : 0;
  ReportSuitePrivilegeResult(granted ? 1 : 0);
  if (size != 0) {
    if (rewardTasks_ != nullptr) rewardTasks_->SetPendingPrize(size);
    newHandTaskListShown_ = false;
  }
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  if (privilegeRefreshAsked_ && main != nullptr && IsWindow(main)) {
    // The prize check runs again now (it offers the granted space), and so does the tasks button.
    if (CDlgNetDisk* view = mainWindow_->NetDiskView(); view != nullptr && view->GetHWND() != nullptr)
      PostMessageW(view->GetHWND(), netdisk::WM_START_PRIZE_TIMER, 1, 0);
    PostMessageW(main, netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  }
  privilegesRefreshed_ = 1;
  flags_.suiteTaskFlag = 0;
}

int CTaveloApp::OnInstanceCommand(const InstanceCommand* record) {
  if (record == nullptr) return static_cast<int>(E_FAIL);
  flags_.instanceCommands.push_back(*record);
  RunInstanceCommands();
  return 0;
}

int CTaveloApp::OnShowPhotoItem(int64_t taskId, int activate) {
  // The number is the backup's 3rd-save result: the command's end, ok in lParam. A file
  // saved into a cloud folder is told in a balloon whose click opens that folder.
  const int id = static_cast<int>(taskId);
  const std::shared_ptr<backup::CBackupCommandBase> command = backup::GetBackupTaskRegistry().Get(id);
  if (!command) return 0;
  if (activate != 0 && config_.GetShowTipOnSynced() != 0) {
    const std::wstring folder = command->GetParam(backup::kParamCloud);
    if (folder.empty()) {
      ShowTrayTip(L"已上传成功！", true, false);
    } else {
      ShowTrayTip(L"文件已保存到云盘文件夹“" + folder + L"”中，点击可查看。", true, true, folder);
    }
  }
  // The command leaves the registry (its tip is told above).
  return backup::OnThirdSaveResult(id, activate != 0, false) ? 1 : 0;
}

int CTaveloApp::OnFileSavedToCloud(int64_t taskId, const std::wstring& name) {
  WriteLog(L"app", L"文件“" + name + L"”已保存到云盘。");
  return backup::OnFileSavedNotice(static_cast<int>(taskId), name) ? 1 : 0;
}

int CTaveloApp::OnShowLoginWindow(int shareFlag) {
  flags_.fromShell = 1;
  flags_.shareFlag = shareFlag;
  // The login window comes up, also one a silent start keeps hidden: the file manager's user
  // wants to act.
  if (RaiseLoginWindow()) return 0;
  // Past the login (the menu started skydesk just as it signed in): the list is taken now,
  // not at the engine's next finished run.
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_RUN_INSTANCE_COMMANDS, 0, 0);
  return 0;
}

int CTaveloApp::OnNetworkProbeResult(int code, int serverFlag) {
  const std::wstring text = serverFlag ? kServerUnreachableText : kNetworkFailedText;
  CTaskStatusSyncErrorInfo* record = CTaskStatusSyncErrorInfo::Create();
  record->text = text;
  record->retry = code == 17 || code == 20 || code == 21;
  {
    std::lock_guard<std::mutex> hold(errorTextLock_);
    networkErrorTexts_[code] = text;
  }
  // A balloon only for the service's refusal (14); the lost network shows in the window.
  status_.SetTaskStatus(kTaskStatusError, record, code == 14);
  record->Release();
  return 0;
}

int CTaveloApp::OnPictureBackupRequest(const std::wstring* list) {
  if (pictureBackupHandled_) return 0;
  flags_.pictureBackupStart = 1;
  if (list != nullptr && !list->empty()) flags_.pictureBackupList = *list;
  // Signed in, the request runs now: the manager, the window on its page, the first question,
  // the scan. During the login the window turns to its tab and shows its login panel, and the
  // sign-in runs the request.
  if (mainWindowOpened_ && mainWindow_ != nullptr) {
    pictureBackupHandled_ = 1;
    pictures_->Begin();
    mainWindow_->OnPictureBackupRequest();
    mainWindow_->AskAndScanPictures();
    pictureBackupHandled_ = 0;
    return 0;
  }
  pictureBackupHandled_ = 1;
  if (mainWindow_ != nullptr) mainWindow_->OnPictureBackupRequest();
  return 0;
}

void CTaveloApp::StartAgreedPictureBackup() {
  if (pictureBackupHandled_ || !mainWindowOpened_ || mainWindow_ == nullptr) return;
  pictureBackupHandled_ = 1;
  flags_.pictureBackupStart = 1;
  pictures_->Begin();
  mainWindow_->OnPictureBackupRequest();
  pictures_->StartScan();
  pictureBackupHandled_ = 0;
}

void CTaveloApp::OfferFirstPictureBackup() {
  if (firstPictureQuestionOffered_ || mainWindow_ == nullptr) return;
  firstPictureQuestionOffered_ = true;
  if (config_.GetShowPictureBackupUI() == 0 || flags_.silentStart != 0 || flags_.suiteTaskFlag != 0 ||
      !flags_.instanceCommands.empty()) {
    WriteLog(L"app", L"picture backup question: not asked");
    return;
  }
  WriteLog(L"app", L"picture backup question: asked");
  PostMessageW(mainWindow_->GetHWND(), WM_PICTURE_BACKUP_QUESTION, kPictureQuestionFirst, 0);
}

// ---- INotifyMsgWndAfterLogined -------------------------------------------------------------

long CTaveloApp::OnShellCommand(const std::vector<std::wstring>& paths, int share) {
  const std::wstring root = engine_.GetLoginDiskRoot();
  if (root.empty()) return E_FAIL;
  if (IsLocked()) {
    WriteLog(L"must", std::wstring(L"您需要解锁Vexa云盘才能") + (share ? L"分享文件" : L"保存文件") + L"。");
    return E_FAIL;
  }
  // A modal dialog is up while files are still being copied into the mirror: the window
  // comes to the front and this command is refused rather than starting a second copy.
  if (mainWindow_ != nullptr && mainWindow_->GetHWND() != nullptr && !IsWindowEnabled(mainWindow_->GetHWND()) &&
      engine_.IsCopyingIn()) {
    PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
    return E_FAIL;
  }
  lastShellPaths_ = paths;
  flags_.shareFlag = share;
  std::wstring target = L"/";
  if (share) {
    target = L"/来自-电脑右键分享文件";
    if (!(paths.size() == 1 && std::filesystem::is_regular_file(win::WideToUtf8(paths[0])))) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      wchar_t name[96];
      swprintf(name, 96, L"/%d年%02d月%02d日 %02d时%02d分%02d秒的批量分享", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond);
      target += name;
    }
  }
  // The items are copied into that folder of the mirror, from where the engine uploads them
  // (the folder is made when the mirror lacks it); a share opens the share-link dialog on
  // them once they are in the cloud.
  std::wstring folder = engine_.GetDiskRoot();
  while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  if (folder.empty()) return E_FAIL;
  if (target != L"/") {
    folder += target;
    std::error_code made;
    if (!engine_.HasFile(folder)) std::filesystem::create_directories(win::WideToUtf8(folder), made);
  }
  if (mainWindow_ == nullptr || mainWindow_->GetHWND() == nullptr || !IsWindow(mainWindow_->GetHWND())) return 0;
  const HWND view = mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk);
  SetDropPending(1);  // the view's notice of the items saved into the cloud
  engine_.CopyFilesIn(paths, folder, nullptr, view != nullptr ? view : mainWindow_->GetHWND());
  if (share) mainWindow_->QueuePendingShare(MirrorPathsOfShellShare(folder, paths));
  return 0;
}

long CTaveloApp::OnPhoneAppResult(const COPYDATASTRUCT& data) { return device::OnExtAndroidCopyData(data, Config()); }

long CTaveloApp::OnTourEntry(int entry) {
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  if (main == nullptr || !IsWindow(main) || IsLocked()) return 0;
  struct Turn {
    UINT msg;
    WPARAM wParam;
  };
  static constexpr Turn kTurns[] = {{WM_UPDATE_TABS, CTaveloDlg::kRowAllFiles},
                                    {WM_UPDATE_TABS, CTaveloDlg::kRowMyShares},
                                    {WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup},
                                    {WM_UPDATE_TABS, CTaveloDlg::kRowSafeBox}};
  if (entry < 1 || entry > static_cast<int>(std::size(kTurns))) return 0;
  PostMessageW(main, WM_SHOW_MAIN_WINDOW, 0, 0);
  PostMessageW(main, kTurns[entry - 1].msg, kTurns[entry - 1].wParam, 1);
  return 1;
}

long CTaveloApp::OnAutoBackupFolder(ULONG_PTR code, const std::wstring& folder) {
  if (IsLocked() || !CanAct()) return FALSE;
  backup::CAutoBackupLogic& logic = backup::GetAutoBackupLogic();
  switch (code) {
    case SHELLMENU_AUTOBACKUP_QUERY: return logic.FindTaskNameByFolder(folder).empty() ? FALSE : TRUE;
    case SHELLMENU_AUTOBACKUP_ADD: return logic.AddTask(folder, L"") == backup::kAddOk ? TRUE : FALSE;
    case SHELLMENU_AUTOBACKUP_REMOVE: {
      const std::wstring name = logic.FindTaskNameByFolder(folder);
      return !name.empty() && logic.RemoveTask(name) ? TRUE : FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace desk
