// The manual update check: CCheckUpdateDlg drives the update runner (the maker's engine on
// a worker thread) and follows a run through five states.
//
//   1 checking ─► 2 up to date
//              ─► 3 new version (version, size, date, change log; the worker waits)
//                   "立即升级" ─► 4 downloading (progress) ─► the package starts, dialog closes
//              ─► 5 failed ─"请重新尝试"─► 1 (a fresh run)
//   closing in any state: the waiting worker is released, the runner stopped, IDOK.
//
// The runner's callbacks (IUpdateControl) run on its worker; they only post private
// messages to the dialog, and only while the dialog is a window that is not closing. The
// data the worker reads from the version file is handed over under a lock.
//
// The package address is the update host (a setting: [server] update in "sync.ini" beside
// the program) + kPackagePath; the engine starts a downloaded package only after it passes
// the module signature check.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "foundation/update_runner.h"

namespace desk {

constexpr const wchar_t* kDefaultUpdateHost = L"https://update.vexacloud.example";
constexpr const wchar_t* kPackagePath = L"/Vexacloud/skydesk_manual.cab";
constexpr const wchar_t* kVersionFileName = L"skydesk_manual.ini";
constexpr const wchar_t* kUpdateProduct = L"manual";

// "[server] update" of "sync.ini" in the folder ("scheme://host[:port]", no trailing
// slash), or the default. Only http and https addresses are taken.
std::wstring UpdateHostOf(const std::wstring& folder);

// Whether the update engine is installed ("Tirrel.so" beside the program or one folder up);
// looked at once per process.
bool IsUpdateEnginePresent();

// The main window's WM_CHECK_UPDATE: the dialog, modal over the owner, against the update
// host of "sync.ini" beside the program. A request while one runs brings that one forward.
void RunUpdateCheck(HWND owner);

// The progress bar's position for a report: done x 100 / total, 0 without a total.
int UpdateProgressPosition(std::uint32_t done, std::uint32_t total);

struct UpdateCheckSettings {
  std::wstring updateHost = kDefaultUpdateHost;
  std::wstring workFolder;        // empty: the runner's default
  std::wstring installedVersion;  // empty: the program's version
  std::wstring enginePath;        // empty: beside the program
};

class CCheckUpdateDlg : public CComSkinDialog, public maker::IUpdateControl {
 public:
  enum : UINT {
    WM_UPDATE_FOUND = WM_USER + 514,
    WM_UPDATE_UP_TO_DATE = WM_USER + 515,
    WM_UPDATE_FAILED = WM_USER + 516,
    WM_UPDATE_DOWNLOAD = WM_USER + 517,
    WM_UPDATE_RETRY = WM_USER + 518,
    WM_UPDATE_PROGRESS = WM_USER + 519,
    WM_UPDATE_ABORTED = WM_USER + 520,
  };
  enum : int {
    kWaiting = 1000, kStateText = 1001, kStateIcon = 1002, kClose = 1003, kFoundTitle = 1004, kAppIcon = 1005,
    kVersion = 1006, kSizeDate = 1007, kLogTitle = 1008, kLogBack = 1009, kLog = 1010, kUpgrade = 1011,
    kProgress = 1012, kStateReason = 1013,
  };
  enum : int { kChecking = 1, kUpToDate = 2, kNewVersion = 3, kDownloading = 4, kFailed = 5 };
  static constexpr UINT kTemplateId = 197;
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 320;

  explicit CCheckUpdateDlg(UpdateCheckSettings settings);
  ~CCheckUpdateDlg() override;

  int State() const { return m_nState; }
  // Why the last check failed, as the window shows it below the failure.
  std::wstring FailureReason();
  // What the version file offered (the user-interface thread's copy).
  const std::wstring& OfferedVersion() const { return m_sVersion; }
  const std::vector<std::wstring>& ChangeLog() const { return m_log; }
  UpdateRunner& Runner() { return m_runner; }
  // Whether the worker is held at the offer now, waiting for the user's answer (for tests:
  // from there nothing more is fetched until the answer).
  bool WorkerAwaitsAnswer();

  // CComSkinDialog
  int GetFrameStyle() override { return 1; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

  // IUpdateControl (the runner's worker)
  int OnBegin() override;
  int OnVersionFileDownloadBegin(const wchar_t* url) override;
  int OnVersionFileDownloadEnd(const wchar_t* path, int succeeded) override;
  int OnVersionCheckBegin() override;
  int OnNewerItemFound(const wchar_t* item) override;
  int OnFileDownloadBegin(const wchar_t* list, int isApplication) override;
  int OnDownloadProgress(const maker::UpdateProgress& progress) override;
  int OnFileDownloadEnd(int succeeded, int isApplication) override;
  int OnNewFilesDetected() override;
  int OnFileUpdated(const wchar_t* file, int rebootNeeded) override;
  int OnEnd(int succeeded, int rebootNeeded) override;
  int OnSingleFileDownloadBegin(const wchar_t* file, int pos, int max) override;

 protected:
  void OnClose() override;
  void OnDestroy() override;

 private:
  void SetState(int state);
  void StartRun();
  // 1 while the dialog is not closing, else 0.
  int Continue() const;
  void Post(UINT msg, WPARAM wParam = 0);
  // The first failure of a run is shown; later ones of the same run are not posted again.
  // The first failure of a run is shown, with its reason.
  void PostFailed(const std::wstring& reason);
  void ReleaseDecision();

  UpdateCheckSettings m_settings;
  UpdateRunner m_runner;
  // The window the worker posts to (the base's handle is the user-interface thread's).
  std::atomic<HWND> m_target{nullptr};
  std::atomic<int> m_closing{0};
  std::atomic<bool> m_newVersion{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_failPosted{false};

  std::mutex m_lock;  // the fields below, shared with the worker
  std::condition_variable m_decided;
  bool m_decisionOpen = false;  // an offer waits for the user's answer
  bool m_decisionSet = false;
  std::wstring m_versionFile;
  std::wstring m_offerVersion, m_offerSize, m_offerDate;
  std::vector<std::wstring> m_offerLog;
  std::wstring m_failReason, m_versionUrl;  // under m_lock

  // The user-interface thread's copy of the offer.
  std::wstring m_sVersion, m_sSize, m_sDate;
  std::vector<std::wstring> m_log;
  int m_nState = kChecking;
};

}  // namespace desk
