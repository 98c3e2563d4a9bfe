// Install's spine: the application object with its start-up checks and statistics ping,
// the worker thread that unpacks and runs the install steps with their progress
// schedule, and the installer window's flow (CInstallFlow), which drives the worker by
// thread messages and reads its reports. The flow is the window's logic without its
// drawing: a silent run keeps the window hidden (a second installer finds it and it shows
// itself), and one without a display walks the flow without any window.
//
//   main thread                         worker thread
//   flow: state 0 -> 5122 (0) check -->  the payload read through, nothing written
//         <-- 5132 prepared / 5131 failed
//         press main button (the folder and its free space checked)
//              -> 5124 start steps  -->  the client stopped, its mutex held
//         <-- 5138 -> 5122 (1) unpack -> the payload into the install folder
//         <-- 5132 -> 5123          -->  progress 2..100 every 10 ms: 30 skyshell,
//                                        50 records, 80 old uninstaller, 100 finish
//         <-- 5133 progress, 5137 complete
//   Nothing is written into the install folder before the user has pressed the button.
//   close: cancel removes what this run unpacked; 5125 ends the worker; ping; exit.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "setup/install_steps.h"
#include "setup/payload.h"
#include "setup/skin.h"
#include "win/message.h"

namespace setup {

// Messages between the flow and the worker (numbers fixed by the window protocol).
// 5122's wParam: 0 checks the payload only (the start of a fresh install, before the user
// chose the folder), 1 unpacks it into the current install folder.
inline constexpr UINT kMsgPrepare = 5122;
inline constexpr WPARAM kPrepareCheck = 0;
inline constexpr WPARAM kPrepareUnpack = 1;
inline constexpr UINT kMsgInstall = 5123;
inline constexpr UINT kMsgStartSteps = 5124;
inline constexpr UINT kMsgQuitWorker = 5125;
inline constexpr UINT kMsgPrepareFailed = 5131;
inline constexpr UINT kMsgPrepared = 5132;
inline constexpr UINT kMsgProgress = 5133;
inline constexpr UINT kMsgScannerCheck = 5134;
inline constexpr UINT kMsgShellRegistered = 5135;
inline constexpr UINT kMsgRecordsWritten = 5136;
inline constexpr UINT kMsgInstallComplete = 5137;
inline constexpr UINT kMsgStartStepsDone = 5138;
// The flow's own: its main button pressed, and closing.
inline constexpr UINT kMsgPressMainButton = WM_USER + 1000;
inline constexpr UINT kMsgClose = WM_USER + 1001;

inline constexpr wchar_t kInstanceMutex[] = L"Vexa云盘轻版";
inline constexpr wchar_t kWindowCaption[] = L"欢迎使用 Vexa云盘";

class IInstallCallback {
 public:
  virtual ~IInstallCallback() = default;
  virtual int OnPrepared(bool ok) = 0;
  virtual int OnProgress(int percent) = 0;
  virtual int OnScannerCheck(HANDLE event) = 0;
  virtual int OnShellRegistered(int result) = 0;
  virtual int OnStartStepsDone() = 0;
  virtual int OnRecordsWritten() = 0;
  virtual int OnInstallComplete() = 0;
};

// The exit code of a silent run whose files were installed while a later step (records, links,
// module registration) failed. The others: 1 a failed install, 2 no window, 3 a refused folder.
inline constexpr int kExitStepsFailed = 4;

// Posts to a thread, retrying while its queue does not exist yet; gives up after
// kPostAttempts attempts 10 ms apart (a thread that never started).
inline constexpr int kPostAttempts = 200;
bool PostToThread(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);

class CInstallWorker {
 public:
  CInstallWorker(CInstallSteps& steps, const InstallRun& run) : steps_(steps), run_(run) {}
  ~CInstallWorker();
  bool Start();
  void SetCallback(IInstallCallback* callback);
  // PostToWorker: to the worker's queue, which may not exist yet when the thread has
  // only just started; gives up after the bound of PostToThread.
  bool Post(UINT message, WPARAM wParam = 0);
  bool Running() const { return running_.load(); }
  void Join();
  // Waits for a preparation that is still running and clears the unpacker.
  void ReleaseUnpacker() { unpacker_.ReleaseUnpacker(); }
  // What the latest preparation put into the install folder (read after 5132, or after
  // ReleaseUnpacker).
  UnpackRecord TakePrepared();
  // The latest unpack failed although the payload reads back whole: the files could not be
  // written (the install folder refused them), the payload is not to blame.
  bool WriteFailed() const { return writeFailed_.load(); }
  // The steps of the latest install sequence that failed (InstallProblem bits; read after 5137).
  unsigned Problems() const { return problems_.load(); }

 private:
  void Loop();
  void Prepare(bool unpack);
  void Install();
  // 5124 (its wParam, the kind of folder chosen, is not needed here).
  void StartOfInstallSteps();
  IInstallCallback* Callback();

  CInstallSteps& steps_;
  const InstallRun& run_;
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> running_{false};
  std::mutex callbackLock_;
  IInstallCallback* callback_ = nullptr;
  CUnpacker unpacker_;
  std::mutex preparedLock_;
  UnpackRecord prepared_;
  std::atomic<bool> writeFailed_{false};
  std::atomic<unsigned> problems_{kProblemNone};
};

// The folder test of the options page.
struct InstallFolderCheck {
  enum Code { kOk = 0, kNoSpace = 1, kCannotInstall = 2, kTooLong = 3, kNotWritable = 4, kNotAbsolute = 5 };
  int code = kOk;
  std::wstring path;
  std::wstring message;
  // What the family takes unpacked (measured from the payload): the volume must hold it.
  std::uint64_t neededBytes = 0;
  void SpaceTest(const std::wstring& folder);
  // neededBytes in MB with one decimal, as the space line shows it.
  std::wstring NeededText() const;
  // True (an error) when the folder cannot be made or written; creates a missing folder.
  bool WritableTest();
};
std::wstring NormalizeInstallFolder(std::wstring folder);

class CInstallApp;
class CMainDlg;

// What the flow asks of the installer window when it changes page. A silent run without a
// display has no window: its flow posts its own main-button presses and its close to the
// main thread.
class IInstallView {
 public:
  virtual ~IInstallView() = default;
  virtual void PostPressMainButton() = 0;
  virtual void PostClose() = 0;
  // The main button pressed: the window goes compact first.
  virtual void MakeCompact() = 0;
  // The writable test failed: its message in the space line, the main button disabled.
  virtual void ShowFolderError(const std::wstring& message) = 0;
  // An install starts: everything hidden but (maybe) the main button, which is disabled.
  virtual void EnterBusyState(bool showMainButton, const std::wstring& buttonText) = 0;
  virtual void ShowProgressPage(int state) = 0;
  virtual void ShowReady() = 0;
  // Before anything was written: the folder's volume cannot hold the family. The message
  // line says so; the main button stays, to try again once space was made.
  virtual void ShowSpaceShort(const std::wstring& message) = 0;
  // The preparation or the unpack failed; writeFailed: the payload is sound, its files could
  // not be written.
  virtual void ShowFailed(bool writeFailed) = 0;
  // problems: the steps that failed (InstallProblem bits), said on the page; the files stay.
  virtual void ShowFinished(unsigned problems) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void ScannerPrompt() = 0;
};

// True while the maker's scanner scans (one of its two mutexes exists).
bool ScannerRunning();

// The installer window's flow on the main thread.
class CInstallFlow {
 public:
  explicit CInstallFlow(CInstallApp& app);
  void SetView(IInstallView* view) { view_ = view; }
  void OnInitDialog();
  void OnInstall();
  void OnClose();
  // Handles one message of the main thread's queue; false for messages not its own.
  bool Dispatch(const MSG& message);
  int Outcome() const { return outcome_; }
  int LastProgress() const { return progress_; }
  // The steps that failed in the install that finished (InstallProblem bits).
  unsigned Problems() const { return problems_; }
  const InstallFolderCheck& FolderCheck() const { return check_; }
  InstallFolderCheck& FolderCheck() { return check_; }
  bool PreUnpacked() const { return preUnpacked_; }
  // The flow has closed: the worker is told to end and the loop ends.
  bool Closed() const { return closed_; }

  // The controls the user sets (the folder edit and the two boxes).
  std::wstring folderEdit;
  bool openAfterBox = true;
  bool autostartBox = true;

 private:
  void PressMainButton();
  void Close();
  void PostPress();
  void PostCloseSoon();
  // A silent run's failed steps, on the error stream.
  static void ReportProblems(unsigned problems);

  CInstallApp& app_;
  IInstallView* view_ = nullptr;
  // Silent runs: a failure before anything was installed ends the run.
  void FailSilently();
  // Posts 5123: the install sequence takes what the unpack put into the folder.
  void StartInstall();
  // The user confirmed: the next 5132 reports the unpack into the install folder.
  bool unpackRequested_ = false;
  // 5123 was posted: the install sequence owns what the unpack put there.
  bool installStarted_ = false;
  // The press made the chosen folder (it did not exist before).
  bool folderMade_ = false;
  int customFolderKind_ = 0;
  int outcome_ = kOutcomeCancel;
  // An unpack into the install folder of a fresh install is under way or done, and the
  // install sequence has not claimed it yet: a close removes what it put there.
  bool preUnpacked_ = false;
  bool finished_ = false;
  bool closed_ = false;
  int progress_ = 0;
  unsigned problems_ = kProblemNone;
  InstallFolderCheck check_;
};

class CInstallApp : public IInstallCallback {
 public:
  CInstallApp();
  ~CInstallApp() override;
  // Start-up: single instance, rights, command line, version, stored ids. False when
  // the program is to end at once (a second instance).
  bool Init(const std::vector<std::wstring>& arguments, const std::wstring& programPath);
  // The start checks, the flow and its message loop, the ping; the exit code.
  int Run();
  // The parts of Run, for tests that drive the window: the detection and the start code;
  // the worker, the flow and (unless silent) the window; one message of the loop (false
  // once the loop is to end, which is as soon as the flow has closed, and after); the end
  // of the loop with its ping.
  int PrepareRun();
  bool StartFlow();
  bool PumpOnce(bool wait);
  int FinishRun();
  CInstallFlow* Flow() { return flow_.get(); }
  CMainDlg* Window() { return window_.get(); }
  CInstallSkin& Skin() { return skin_; }
  const std::wstring& ProgramPath() const { return programPath_; }
  // The installer window (null when silent or gone): the worker's reports go to it.
  void SetWindowHandle(HWND hwnd) { windowHandle_ = hwnd; }

  int OnPrepared(bool ok) override;
  int OnProgress(int percent) override;
  int OnScannerCheck(HANDLE event) override;
  int OnShellRegistered(int result) override;
  int OnStartStepsDone() override;
  int OnRecordsWritten() override;
  int OnInstallComplete() override;

  CInstallSteps& Steps() { return steps_; }
  InstallRun& Run_() { return run_; }
  CInstallWorker& Worker() { return worker_; }
  DWORD MainThread() const { return mainThread_; }
  // The start code of the checks (0 goes on; 1 to 4 end with their message).
  int StartCode() const;
  std::wstring PingUrl(int outcome) const;

 private:
  bool PostToFlow(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void DispatchOne(MSG& msg);

  InstallRun run_;
  CInstallSteps steps_;
  CInstallWorker worker_;
  CInstallSkin skin_;
  std::unique_ptr<CInstallFlow> flow_;
  std::unique_ptr<CMainDlg> window_;
  std::wstring programPath_;
  HANDLE instanceMutex_ = nullptr;
  DWORD mainThread_ = 0;
  std::atomic<bool> flowAlive_{false};
  std::atomic<HWND> windowHandle_{nullptr};
  int loopResult_ = 0;
  bool loopEnded_ = false;
};

// The whole program: Init and Run over the process's arguments.
int InstallMain(const std::vector<std::wstring>& arguments, const std::wstring& programPath);

}  // namespace setup
