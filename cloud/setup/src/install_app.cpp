#include "setup/install_app.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwctype>

#include "public/machine_id.h"
#include "setup/helpers.h"
#include "setup/main_dlg.h"
#include "ui/message_box.h"
#include "win/window.h"
#include "win/error.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/remote.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace setup {

bool PostToThread(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    if (thread != 0 && PostThreadMessageW(thread, message, wParam, lParam)) return true;
    Sleep(10);
  }
  return false;
}

// ---- worker ----------------------------------------------------------------------------

CInstallWorker::~CInstallWorker() {
  if (thread_.joinable()) {
    Post(kMsgQuitWorker);
    thread_.join();
  }
}

bool CInstallWorker::Start() {
  if (thread_.joinable()) return false;
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

bool CInstallWorker::Post(UINT message, WPARAM wParam) {
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    const DWORD thread = threadId_.load();
    if (thread != 0 && PostThreadMessageW(thread, message, wParam, 0)) return true;
    if (thread != 0 && !running_) return false;  // the worker has ended
    Sleep(10);
  }
  return false;
}

void CInstallWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void CInstallWorker::SetCallback(IInstallCallback* callback) {
  std::lock_guard<std::mutex> hold(callbackLock_);
  callback_ = callback;
}

IInstallCallback* CInstallWorker::Callback() {
  std::lock_guard<std::mutex> hold(callbackLock_);
  return callback_;
}

UnpackRecord CInstallWorker::TakePrepared() {
  std::lock_guard<std::mutex> hold(preparedLock_);
  UnpackRecord taken = std::move(prepared_);
  prepared_ = UnpackRecord{};
  return taken;
}

void CInstallWorker::Loop() {
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
  threadId_ = GetCurrentThreadId();
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) continue;
    if (msg.message == kMsgQuitWorker) break;
    if (msg.message == kMsgPrepare) Prepare(msg.wParam == kPrepareUnpack);
    else if (msg.message == kMsgInstall) Install();
    else if (msg.message == kMsgStartSteps) StartOfInstallSteps();
  }
  running_ = false;
}

void CInstallWorker::Prepare(bool unpack) {
  bool ok;
  if (!unpack) {
    // The start of a fresh install: the payload is read through and checked, so that a
    // damaged one is told at once, but nothing is written before the user chose the folder.
    ok = unpacker_.VerifyPayload(nullptr);
    writeFailed_ = false;
  } else {
    // Held across the unpack, so that a cancel on the main thread waits for it and then
    // finds the whole record of what it unpacked.
    std::lock_guard<std::mutex> hold(preparedLock_);
    // The window closed (it lets go of the callback first): nobody takes the files any more,
    // so none is written.
    if (Callback() == nullptr) return;
    const bool existed = FolderExists(steps_.currentInstallFolder) &&
                         !(steps_.defaultFolderMade && steps_.currentInstallFolder == steps_.defaultInstallFolder);
    CreateFolderTree(steps_.currentInstallFolder);
    if (!unpacker_.IsStaged()) unpacker_.StageUnpacker();
    prepared_ = UnpackRecord{};
    ok = unpacker_.IsStaged() && unpacker_.UnpackPayload(steps_.currentInstallFolder, &prepared_);
    prepared_.madeFolder = !existed;
    if (!ok && !existed) RemoveDirectoryW(steps_.currentInstallFolder.c_str());
    // Read through once more, writing nothing: a payload that is whole puts the failure on
    // the folder, so that the user is not sent to download a sound package again.
    writeFailed_ = !ok && unpacker_.VerifyPayload(nullptr);
  }
  if (IInstallCallback* callback = Callback()) callback->OnPrepared(ok);
}

void CInstallWorker::Install() {
  // The client was stopped and its mutex taken by the start steps (5124) before the unpack.
  if (Callback() == nullptr) return;
  problems_ = kProblemNone;
  for (int counter = 0; counter < 100;) {
    counter += 2;
    IInstallCallback* callback = Callback();
    if (callback) callback->OnProgress(counter);
    switch (counter) {
      case 30: {
        const bool registered = RegisterShellModules(steps_);
        if (!registered) problems_ |= kProblemModules;
        if (callback) callback->OnShellRegistered(registered ? 1 : 0);
        break;
      }
      case 50:
        problems_ |= WriteInstallRecords(steps_, run_);
        unpacker_.ReleaseUnpacker();
        if (callback) callback->OnRecordsWritten();
        break;
      case 80:
        RunOldUninstaller(steps_);
        break;
      case 100:
        if (!FinishInstall(steps_, run_)) problems_ |= kProblemRecords;
        // Read by the flow on the report that follows.
        if (callback) callback->OnInstallComplete();
        break;
      default:
        break;
    }
    Sleep(10);
  }
}

void CInstallWorker::StartOfInstallSteps() {
  // Nothing was unpacked before the user chose the folder, so there is no payload in the
  // default folder to take away here.
  StopClient(steps_);
  HoldClientMutex(steps_);
  if (IInstallCallback* callback = Callback()) callback->OnStartStepsDone();
}

// ---- folder check ----------------------------------------------------------------------

std::wstring NormalizeInstallFolder(std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  if (folder == L"/") return L"/skydesk";
  const size_t slash = folder.find_last_of(L'/');
  if (folder.substr(slash == std::wstring::npos ? 0 : slash + 1) != L"skydesk") folder += L"/skydesk";
  return folder;
}

namespace {
std::wstring CheckMessage(int code) {
  switch (code) {
    case InstallFolderCheck::kNoSpace: return L"剩余磁盘空间不足，请清理后再次安装";
    case InstallFolderCheck::kCannotInstall:
    case InstallFolderCheck::kNotAbsolute: return L"所选目录无法安装，请选择其它目录";
    case InstallFolderCheck::kTooLong: return L"安装路径过长，请控制在180个字符以内，请重设。";
    case InstallFolderCheck::kNotWritable: return L"所选目录无法写入，请选择其它目录";
    default: return L"";
  }
}
}  // namespace

void InstallFolderCheck::SpaceTest(const std::wstring& folder) {
  path = folder;
  if (folder.size() > 180) code = kTooLong;
  else if (folder.empty() || folder[0] != L'/') code = kNotAbsolute;
  else {
    // The free space of the volume that holds the folder: its nearest existing folder.
    std::wstring existing = folder;
    while (!FolderExists(existing) && existing != L"/") existing = ParentFolder(existing);
    ULARGE_INTEGER free{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(existing.c_str(), &free, &total, &totalFree)) {
      code = kCannotInstall;
    } else {
      // The space this user may fill (the system's reserve left out) against what the
      // family takes unpacked.
      const double mb = static_cast<double>(free.QuadPart) / (1024.0 * 1024.0);
      code = free.QuadPart < neededBytes ? kNoSpace : kOk;
      if (code == kOk) {
        wchar_t text[64];
        if (mb < 1024) std::swprintf(text, 64, L"%d MB", static_cast<int>(mb));
        else std::swprintf(text, 64, L"%.2f GB", mb / 1024);
        message = text;
        return;
      }
    }
  }
  message = CheckMessage(code);
}

std::wstring InstallFolderCheck::NeededText() const {
  wchar_t text[64];
  std::swprintf(text, 64, L"%.1f", static_cast<double>(neededBytes) / (1024.0 * 1024.0));
  return text;
}

bool InstallFolderCheck::WritableTest() {
  if (path.size() > 180) {
    code = kTooLong;
    message = CheckMessage(code);
    return true;
  }
  if ((!FolderExists(path) && !CreateFolderTree(path)) || !IsFolderWritable(path)) {
    code = kNotWritable;
    message = CheckMessage(code);
    return true;
  }
  return false;
}

// ---- flow ------------------------------------------------------------------------------

bool ScannerRunning() {
  bool running = false;
  for (const wchar_t* name :
       {L"Global\\QVexaDsMainMutex_DsFullScanInProgress", L"Global\\QVexaDsMainMutex_ScanInProgress"}) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      running = true;
      if (HWND scanner = FindWindowW(nullptr, name)) {
        wchar_t empty[260] = {};
        COPYDATASTRUCT data{0, sizeof empty, empty};
        DWORD_PTR result = 0;
        SendMessageTimeoutW(scanner, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 2000, &result);
      }
    }
    if (mutex) CloseHandle(mutex);
  }
  return running;
}

CInstallFlow::CInstallFlow(CInstallApp& app) : app_(app) {}

void CInstallFlow::PostPress() {
  if (view_) view_->PostPressMainButton();
  else PostToThread(app_.MainThread(), kMsgPressMainButton, 0, 0);
}

void CInstallFlow::PostCloseSoon() {
  if (view_) view_->PostClose();
  else PostToThread(app_.MainThread(), kMsgClose, 0, 0);
}

void CInstallFlow::OnInitDialog() {
  if (folderEdit.empty()) folderEdit = app_.Steps().currentInstallFolder;
  check_.path = folderEdit;
  check_.neededBytes = PayloadUnpackedSize();
  const int state = app_.Steps().installState;
  if (state == kNotInstalled) app_.Worker().Post(kMsgPrepare, kPrepareCheck);
  if (app_.Run_().options.silent && state != kNotInstalled && state != kNewerInstalled) PostPress();
}

void CInstallFlow::OnInstall() {
  if (finished_) {
    Close();
    return;
  }
  CInstallSteps& steps = app_.Steps();
  if (view_) view_->MakeCompact();
  switch (steps.installState) {
    case kNotInstalled: {
      std::wstring edit = folderEdit;
      while (edit.size() > 1 && edit.back() == L'/') edit.pop_back();
      const std::wstring folder = NormalizeInstallFolder(edit);
      // The folder's volume must hold the family, and the folder must be one that can be
      // made (a full path) and written; only then is anything made there.
      check_.SpaceTest(folder);
      const bool missing = !FolderExists(folder);
      if (check_.code != InstallFolderCheck::kOk || check_.WritableTest()) {
        // The writable test makes a missing folder: a refused one goes again.
        if (missing) RemoveDirectoryW(folder.c_str());
        if (view_) view_->ShowFolderError(check_.message);
        FailSilently();
        return;
      }
      folderMade_ = missing;
      steps.currentInstallFolder = folder;
      CreateFolderTree(folder);
      steps.clientProgramPath = JoinPath(folder, kClientProgram);
      steps.openAfter = openAfterBox;
      steps.startWithSystem = autostartBox;
      const bool toDefault = folder == steps.defaultInstallFolder;
      outcome_ = toDefault ? (openAfterBox ? kOutcomeInstall : kOutcomeInstallNoOpen)
                           : (openAfterBox ? kOutcomeCustomInstall : kOutcomeCustomInstallNoOpen);
      customFolderKind_ = toDefault ? 0 : folder.find(steps.defaultInstallFolder) != std::wstring::npos ? 2 : 1;
      if (view_) {
        view_->EnterBusyState(!toDefault, L"");
        if (toDefault) view_->ShowProgressPage(steps.installState);
      }
      // Start steps, then the unpack into the chosen folder, then the install sequence.
      unpackRequested_ = true;
      preUnpacked_ = true;
      app_.Worker().Post(kMsgStartSteps, static_cast<WPARAM>(customFolderKind_));
      break;
    }
    case kOlderInstalled:
    case kSameInstalled:
      // The family replaces the installed one file by file: the volume must hold it whole.
      check_.SpaceTest(steps.currentInstallFolder);
      if (check_.code == InstallFolderCheck::kNoSpace) {
        if (view_) view_->ShowSpaceShort(check_.message);
        FailSilently();
        return;
      }
      outcome_ = kOutcomeReinstall;
      unpackRequested_ = true;
      if (view_) view_->EnterBusyState(true, L"安装准备中...");
      app_.Worker().Post(kMsgStartSteps, 0);
      break;
    default:
      break;
  }
}

void CInstallFlow::PressMainButton() { OnInstall(); }

void CInstallFlow::FailSilently() {
  // A silent run has nobody to read the message and ends as a failed install.
  if (!app_.Run_().options.silent) return;
  outcome_ = kOutcomeFailed;
  PostCloseSoon();
}

void CInstallFlow::StartInstall() {
  installStarted_ = true;
  preUnpacked_ = false;
  app_.Worker().Post(kMsgInstall, 0);
}

bool CInstallFlow::Dispatch(const MSG& msg) {
  const bool silent = app_.Run_().options.silent;
  const int state = app_.Steps().installState;
  switch (msg.message) {
    case kMsgPressMainButton:
      PressMainButton();
      return true;
    case kMsgClose:
      Close();
      return true;
    case kMsgPrepared:
      if (state == kNotInstalled) {
        if (unpackRequested_) {
          // The family is in the chosen folder: the install sequence takes it.
          if (view_ && customFolderKind_ != 0) view_->ShowProgressPage(kNotInstalled);
          StartInstall();
        } else {
          // The payload checked: the user may go on.
          if (view_) view_->ShowReady();
          if (silent) PostPress();
        }
      } else if (state == kOlderInstalled || state == kSameInstalled) {
        if (view_) view_->ShowProgressPage(state);
        StartInstall();
      }
      return true;
    case kMsgPrepareFailed:
      outcome_ = kOutcomeFailed;
      finished_ = true;
      if (view_) view_->ShowFailed(app_.Worker().WriteFailed());
      if (silent) PostCloseSoon();
      return true;
    case kMsgProgress:
      progress_ = static_cast<int>(msg.wParam);
      if (view_) view_->SetProgress(progress_);
      return true;
    case kMsgScannerCheck:
      if (!silent && view_ && ScannerRunning()) view_->ScannerPrompt();
      if (msg.lParam) SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
      return true;
    case kMsgShellRegistered:
    case kMsgRecordsWritten:
      return true;
    case kMsgInstallComplete:
      finished_ = true;
      // A step that failed keeps the window open on the finish page, which says what is
      // missing, although the open-after box would close it; a silent run tells it by its
      // exit code and on the error stream.
      problems_ = app_.Worker().Problems();
      if (silent) {
        if (problems_ != kProblemNone) ReportProblems(problems_);
        PostCloseSoon();
      } else if (openAfterBox && problems_ == kProblemNone) {
        PostCloseSoon();
      } else if (view_) {
        view_->ShowFinished(problems_);
      }
      return true;
    case kMsgStartStepsDone:
      app_.Worker().Post(kMsgPrepare, kPrepareUnpack);
      return true;
    default:
      return false;
  }
}

void CInstallFlow::ReportProblems(unsigned problems) {
  static const struct {
    unsigned problem;
    const char* text;
  } kNotes[] = {
      {kProblemRecords, "the install records (Uninstall, App Paths or Run entry) could not be written"},
      {kProblemLinks, "the start menu or desktop links could not be made"},
      {kProblemModules, "a file manager module could not be registered"},
  };
  for (const auto& note : kNotes)
    if ((problems & note.problem) != 0) std::fprintf(stderr, "Install: the family is installed, but %s.\n", note.text);
}

void CInstallFlow::OnClose() { Close(); }

void CInstallFlow::Close() {
  CInstallSteps& steps = app_.Steps();
  // First, so that an unpack the worker has not begun yet writes nothing.
  app_.Worker().SetCallback(nullptr);
  if (preUnpacked_) {
    // Closed before the install sequence took what the unpack put into a fresh install's
    // folder: it goes again (an unpack still running is waited for).
    app_.Worker().ReleaseUnpacker();
    RemoveUnpacked(app_.Worker().TakePrepared());
    preUnpacked_ = false;
  }
  if (!installStarted_ && steps.installState == kNotInstalled) {
    // Nothing was installed: a folder this run made and left empty goes too (the chosen
    // one, or a silent run's target that the detection made).
    if (folderMade_) RemoveDirectoryW(steps.currentInstallFolder.c_str());
    if (steps.defaultFolderMade) RemoveDirectoryW(steps.defaultInstallFolder.c_str());
  }
  if (app_.Worker().Running()) app_.Worker().Post(kMsgQuitWorker);
  closed_ = true;
  // Ends a modal loop (a message box, the folder browser) that the close came through;
  // the main loop itself ends as soon as the message that closed the flow returns.
  PostQuitMessage(0);
}

// ---- application -----------------------------------------------------------------------

CInstallApp::CInstallApp() : worker_(steps_, run_) {}

CInstallApp::~CInstallApp() {
  windowHandle_ = nullptr;
  window_.reset();
  worker_.SetCallback(nullptr);
  if (worker_.Running()) worker_.Post(kMsgQuitWorker);
  worker_.Join();
  ReleaseClientMutex(steps_);
  if (instanceMutex_) CloseHandle(instanceMutex_);
}

bool CInstallApp::Init(const std::vector<std::wstring>& arguments, const std::wstring& programPath) {
  programPath_ = programPath;
  run_.commandLine = win::JoinCommandLine(arguments);
  // On the bus before the window exists: a second installer (another process) finds it by
  // its caption there, and this one, when it is the second, finds the first's.
  win::StartMessageBus();
  instanceMutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  if (instanceMutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    // A second installer: the running one is told which file was started, by the caption
    // its window really carries.
    if (HWND other = FindWindowW(nullptr, kWindowCaption)) {
      wchar_t path[260] = {};
      std::wcsncpy(path, programPath.c_str(), 259);
      COPYDATASTRUCT data{0, sizeof path, path};
      DWORD_PTR result = 0;
      SendMessageTimeoutW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 2000, &result);
    } else {
      // The running one has no window to show (a silent run without a display).
      std::fprintf(stderr, "Install: another installer is running; this one ends.\n");
    }
    return false;
  }
  if (!CanWriteClassesRoot()) run_.classesRootWritable = false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::srand(GetTickCount());
  run_.options = ParseInstallCommandLine(arguments, static_cast<std::int64_t>(now) + local.tm_gmtoff,
                                         static_cast<unsigned>(std::rand()));
  run_.programVersion = FileVersionText(programPath);
  if (run_.programVersion.empty()) run_.programVersion = L"0.0.0.0";
  const std::wstring pid = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"pid", 260);
  if (!pid.empty()) run_.options.partnerId = pid;
  run_.machineId = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"mid", 260);
  if (run_.machineId.empty()) {
    wchar_t id[260] = {};
    pub::GetMachineId(id, 259);
    run_.machineId = id;
  }
  return true;
}

int CInstallApp::StartCode() const {
  if (steps_.installState == kNewerInstalled) return 1;
  if (steps_.installState == kNotInstalled && !run_.classesRootWritable) return 4;
  if (IsWindows9x()) return 2;
  if (IsWindows2000()) return 3;
  return 0;
}

std::wstring CInstallApp::PingUrl(int outcome) const {
  std::wstring base = ReadStringValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"StatServer", 2048);
  if (base.empty()) base = kDefaultStatServer;
  PingFields fields;
  fields.outcome = outcome;
  fields.version = run_.programVersion;
  fields.partnerId = run_.options.partnerId;
  fields.machineId = run_.machineId;
  fields.silent = run_.options.silent;
  fields.tick = GetTickCount();
  return BuildPingUrl(base, fields);
}

int CInstallApp::PrepareRun() {
  InitInstallSteps(steps_, run_);
  return StartCode();
}

bool CInstallApp::StartFlow() {
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  mainThread_ = GetCurrentThreadId();
  flow_ = std::make_unique<CInstallFlow>(*this);
  // A silent run keeps its window hidden: a second installer finds it by its caption and
  // hands over, and the window shows itself then. Without a display nobody could see it (nor
  // start a second installer that shows anything): the flow runs without a window.
  const bool window = !run_.options.silent || HasDisplay();
  if (window) {
    // A silent run must not end at a display that has gone (a closed forwarded session): its
    // hidden window then lives off screen, still found by a second installer.
    if (run_.options.silent && std::getenv("QT_QPA_PLATFORM") == nullptr)
      setenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen", 0);
    win::EnsureGui();
    skin_.CreateFonts();
  }
  flowAlive_ = true;
  worker_.Start();
  worker_.SetCallback(this);
  if (!window) {
    flow_->OnInitDialog();
    return true;
  }
  window_ = std::make_unique<CMainDlg>(*this, *flow_);
  if (window_->CreateDialog() == nullptr) return false;
  if (!run_.options.silent) window_->ShowWindow(true, true);
  return true;
}

bool CInstallApp::PumpOnce(bool wait) {
  if (loopEnded_) return false;
  MSG msg{};
  if (wait) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) return false;
    if (got == 0) {
      loopResult_ = static_cast<int>(msg.wParam);
      return false;
    }
  } else {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
    if (msg.message == WM_QUIT) {
      loopResult_ = static_cast<int>(msg.wParam);
      loopEnded_ = true;
      return false;
    }
  }
  DispatchOne(msg);
  if (flow_ && flow_->Closed()) {
    // The close destroyed the window: the loop ends with it, not only once the quit
    // comes through behind whatever is still queued (a posted quit waits for every
    // other message), lest a key or report meet a window that is gone.
    MSG quit{};
    loopResult_ = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.message == WM_QUIT
                      ? static_cast<int>(quit.wParam)
                      : 0;
    loopEnded_ = true;
    return false;
  }
  return true;
}

void CInstallApp::DispatchOne(MSG& msg) {
  if (msg.hwnd == nullptr && flow_ && flow_->Dispatch(msg)) return;
  // The window's message filter: its keys (Tab, Enter, Space, Esc) as a dialog's.
  if (HWND window = windowHandle_.load(); window != nullptr && IsDialogMessageW(window, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int CInstallApp::FinishRun() {
  flowAlive_ = false;
  windowHandle_ = nullptr;
  worker_.SetCallback(nullptr);
  if (worker_.Running()) worker_.Post(kMsgQuitWorker);
  worker_.Join();
  const int outcome = flow_ ? flow_->Outcome() : kOutcomeCancel;
  SendPing(PingUrl(outcome));
  // A silent run has only its exit code to tell a failed install by, or one whose files are
  // in place while a later step failed.
  if (run_.options.silent && outcome == kOutcomeFailed) return 1;
  if (run_.options.silent && flow_ && flow_->Problems() != kProblemNone) return kExitStepsFailed;
  return loopResult_;
}

namespace {

// The start checks' messages come before any window exists: a message box without
// owner, or the error stream when no display can show one.
void ShowStartMessage(const wchar_t* text, UINT icon) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "%s\n", win::WideToUtf8(text).c_str());
    return;
  }
  win::EnsureGui();
  UIMessageBox(nullptr, text, kLightProductName, MB_OK | icon);
}

}  // namespace

int CInstallApp::Run() {
  const int code = PrepareRun();
  if (code != 0) {
    if (code == 1) WriteAppPaths(steps_);
    static const wchar_t* const kTexts[] = {
        nullptr,
        L"您要安装的版本比已经安装的版本低，覆盖安装将造成无法使用。\n请您到官方网站下载最新版。",
        L"检测到您的操作系统是Windows 98/Me/NT4，本软件不支持该平台。",
        L"检测到您的操作系统是Windows2000 SP4以下版本，本软件不支持该平台。",
        L"请使用管理员权限进行安装！",
    };
    static const UINT kIcons[] = {0, MB_ICONINFORMATION, MB_ICONERROR, MB_ICONERROR, MB_ICONWARNING};
    if (!run_.options.silent) ShowStartMessage(kTexts[code], kIcons[code]);
    return 0;
  }
  if (!run_.options.silent) {
    if (!HasDisplay()) {
      std::fprintf(stderr, "Install: no display for the installer window; run \"Install /S /D=<folder>\".\n");
      return 2;
    }
    win::EnsureGui();
  } else if (steps_.targetRefused) {
    std::fprintf(stderr, "Install: cannot install into \"%s\": the folder cannot be made or written.\n",
                 win::WideToUtf8(run_.options.targetFolder).c_str());
    return 3;
  }
  if (!StartFlow()) {
    FinishRun();
    return 2;
  }
  while (PumpOnce(true)) {
  }
  return FinishRun();
}

bool CInstallApp::PostToFlow(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!flowAlive_) return false;
  if (HWND window = windowHandle_.load()) return PostMessageW(window, message, wParam, lParam) != FALSE;
  return PostThreadMessageW(mainThread_, message, wParam, lParam) != FALSE;
}

int CInstallApp::OnPrepared(bool ok) {
  ReleaseClientMutex(steps_);
  PostToFlow(ok ? kMsgPrepared : kMsgPrepareFailed);
  return 0;
}
int CInstallApp::OnProgress(int percent) {
  PostToFlow(kMsgProgress, static_cast<WPARAM>(percent));
  return 0;
}
int CInstallApp::OnScannerCheck(HANDLE event) {
  PostToFlow(kMsgScannerCheck, 0, reinterpret_cast<LPARAM>(event));
  return 0;
}
int CInstallApp::OnShellRegistered(int result) {
  PostToFlow(kMsgShellRegistered, static_cast<WPARAM>(result));
  return 0;
}
int CInstallApp::OnStartStepsDone() {
  PostToFlow(kMsgStartStepsDone);
  return 0;
}
int CInstallApp::OnRecordsWritten() {
  PostToFlow(kMsgRecordsWritten);
  return 0;
}
int CInstallApp::OnInstallComplete() {
  PostToFlow(kMsgInstallComplete);
  return 0;
}

int InstallMain(const std::vector<std::wstring>& arguments, const std::wstring& programPath) {
  CInstallApp app;
  if (!app.Init(arguments, programPath)) return 0;
  return app.Run();
}

}  // namespace setup
