// The application object: start-up, the protected credentials, the session loop and its
// window, the switch of account, the exit, and the client log.
#include "skydesk/app.h"

#include "dialogs/dlg_com_tip.h"
#include "foundation/engine_settings.h"
#include "foundation/crash_handler.h"
#include "foundation/file_util.h"
#include "foundation/process_util.h"
#include "netdisk/cloud_file_operate.h"
#include "netdisk/copy_progress.h"
#include "netdisk/computer_folder.h"
#include "netdisk/dlg_netdisk.h"
#include "safebox/safebox_engine_link.h"
#include "shell/file_info_manager.h"
#include "owned_window.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/main_host.h"
#include "skydesk/session_import.h"
#include "skydesk/session_pictures.h"
#include "suspension_host.h"
#include "skydesk/sync_folder_session.h"
#include "win/remote.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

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
  if (!instance_->Held()) {
    // The lock could not be made, so it cannot tell whether a client runs. One whose hidden
    // windows answer gets this start as a second start; with none found the user decides
    // whether this one runs without the guard (two clients on one account would work over
    // each other's data).
    log_.Write(0, L"The single-instance lock could not be made.");
    if (FindWindowW(kNotifyWindowClass, nullptr) != nullptr || FindWindowW(kTrayWindowClass, nullptr) != nullptr) {
      HandOverToRunningInstance(flags_);
      instance_.reset();
      return StartResult::kSecondInstance;
    }
    if (Ask(nullptr, kUnguardedStartQuestion, kProductName, MB_YESNO | MB_ICONWARNING) != IDYES) {
      instance_.reset();
      return StartResult::kNotStarted;
    }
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
  // Dropped uploads, play answers, downloaded files to open and privilege replies still
  // queued are the session window's to drop.
  if (sessionWindow_ != nullptr) {
    MSG queued{};
    while (PeekMessageW(&queued, sessionWindow_, WM_UPLOAD_DROPPED, WM_UPLOAD_DROPPED, PM_REMOVE))
      PostedRecords<DroppedUploadRecord>::Take(queued.wParam);
    while (PeekMessageW(&queued, sessionWindow_, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE))
      PostedRecords<VideoPlayRecord>::Take(queued.wParam);
    while (PeekMessageW(&queued, sessionWindow_, WM_OPEN_DOWNLOADED, WM_OPEN_DOWNLOADED, PM_REMOVE))
      PostedRecords<OpenDownloadedRecord>::Take(queued.wParam);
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
    case WM_POWER_OFF_REFUSED:
      self->Ask(nullptr, kPowerOffRefusedText, L"自动关机", MB_OK | MB_ICONEXCLAMATION);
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
    case WM_OPEN_DOWNLOADED:
      // A file the user opened has come down: it opens here, on the window's thread.
      self->engine_.OnOpenDownloaded(wParam);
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
  // keys, wheel and extra mouse buttons while they show, Esc that closes the main window to the
  // tray, then the keys of the framework's own windows (the file lists' Enter that opens a row
  // and their paging keys, the rename edit's Enter and Esc), nearest the focus first, then the
  // skinned windows' keys (Enter, Esc, tabbing).
  if (mainWindow_ != nullptr &&
      (mainWindow_->PreTranslateAlbumMessage(msg) || mainWindow_->PreTranslatePictureBackupMessage(msg) ||
       mainWindow_->PreTranslateSafeBoxMessage(msg) || mainWindow_->PreTranslateNetDiskMessage(msg) ||
       mainWindow_->PreTranslateGroupsMessage(msg) || mainWindow_->PreTranslateCancel(msg)))
    return true;
  return TranslateLoopMessage(msg);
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
    // The program ends here: the user is told why it went away.
    WriteLog(L"must", kLoginStartFailedText);
    Ask(nullptr, kLoginStartFailedText, L"正在运行", MB_OK | MB_ICONWARNING);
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
  OpenCloudBar();
  notifyWindowAfterLogin_.Create(this);
  RequestClientConfig();
  syncFolder_ = std::make_unique<CSyncFolderSession>(CPockleMgr::Instance(), config_);
  syncFolder_->Begin(login_->AccountName(), login_->AccountId(), config_.GetLastNickName().GetString(),
                     login_->Credential(), loginInfo_.avatarPath);
  CheckSyncHours();
  RunInstanceCommands();
  RunShellHandOver();
  // The session: until the program is quit, the account switched or the session ended.
  PumpUntil([&] { return IsSignaled(sessionEndEvent_) || relogin_.load() == 1 || quit_.load(); }, sessionEndEvent_);
  return 0;
}

bool CTaveloApp::OpenCloudBar() {
  CPockleMgr::Instance().UseCloudBarWindow(nullptr);
  cloudBar_ = std::make_unique<CZizudOduWnd>(
      [this] { return login_ != nullptr ? login_->AccountId() : std::wstring(); },
      [](skysync::SyncStatusRecord& status) { CPockleMgr::Instance().GetSyncStatus(&status); });
  // The strips show the account's own picture, as the main window does.
  cloudBar_->SetHeadPicture(loginInfo_.avatarPath);
  // The bar's context menu saves, shares and opens pages as the client's own entries do.
  cloudBar_->SetCommands(this);
  const bool made = cloudBar_->Create();
  // skysync's status reaches the strips through this window: the companion posts each
  // record to it once skysync is ready and closes it when skysync stops.
  CPockleMgr::Instance().UseCloudBarWindow(cloudBar_.get());
  return made;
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
  // An account handed over on the command line served its session: the next login is the
  // user's own, not the same account signed in again.
  flags_.qidLogin = 0;
  flags_.userName.clear();
  flags_.qid.clear();
  flags_.cookie.clear();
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

}  // namespace desk
