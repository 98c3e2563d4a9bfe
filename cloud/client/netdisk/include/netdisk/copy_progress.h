// CDlgCopyProgress: the modeless window "下载文件 - Vexa云盘" that follows cloud items
// coming onto the local disk.
//
// Download mode (SetExternalMode(0)): given the chosen items, the source folder and the
// target folder, it asks about names already in the target, starts the downloads through
// CloudCopyHelper, saves the request as "DownloadTask.cfg" in the task store (so that the
// application can resume it after a restart, with SetTaskFileName), walks the expanded
// items on timer 10 and, when every one is done, deletes the task file and destroys
// itself (a group or safe-box item that failed keeps it open instead: "%d 个项目下载失败"
// with the manager's reason, until its "确定"); on destruction it posts WM_DOWNLOAD_FINISHED
// (wParam the number of a DownloadFinishedInfo handed to PostedRecords, which the main
// window takes back) with the finished paths.
// External mode (the default): another part of the program does the work and drives the
// texts and the bar, watching GetCancelEvent.
// At most one such window is open (CopyProgressExists, CloseCopyProgress).
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/file_operate_prompt.h"
#include "netdisk/file_records.h"

namespace desk {
class ZErozeimpl;
}
class CloudCopyHelper;

constexpr UINT WM_DOWNLOAD_FINISHED = WM_USER + 1077;
constexpr UINT WM_COPY_PROGRESS_CLOSED = WM_USER + 1094;
constexpr UINT WM_COPY_PROGRESS_CANCELLED = WM_USER + 1095;
constexpr UINT WM_PROGRESS_RESKIN = WM_USER + 1;

constexpr const wchar_t* kCopyProgressClass = L"skydesk_DLG_PROGRESS";
constexpr const wchar_t* kCopyProgressTitle = L"下载文件 - Vexa云盘";
constexpr const wchar_t* kDownloadTaskFileName = L"DownloadTask.cfg";

class CUIControl;
// The progress windows' bar: sets the bar to `percent` (at most 99 while work goes on) and
// moves the percent label to the end of the fill, hidden at 0. Returns the percent shown.
int ShowProgressPercent(CUIControl* bar, CUIControl* label, int percent);
// "大约剩余 N 分钟" past a minute, "大约剩余 N 秒" (counted up by one) below, empty for none.
std::wstring TimeLeftPhrase(int secondsLeft);

// Posted with WM_DOWNLOAD_FINISHED as a PostedRecords number; the receiver takes it back.
struct DownloadFinishedInfo {
  wchar_t* targetFolder = nullptr;  // zero-terminated, owned
  wchar_t* paths = nullptr;         // the finished paths joined with "\r\n", owned
  std::int32_t itemCount = 0;       // requested items
  std::int32_t incomplete = 0;      // something was not finished, or the user cancelled
  std::int32_t reserved = 0;
  std::int32_t fromGroup = 0;
  std::int32_t fromSafeBox = 0;
  DownloadFinishedInfo() = default;
  DownloadFinishedInfo(const DownloadFinishedInfo&) = delete;
  DownloadFinishedInfo& operator=(const DownloadFinishedInfo&) = delete;
  ~DownloadFinishedInfo() {
    delete[] targetFolder;
    delete[] paths;
  }
};

// What the dialog needs of the application.
class ICopyProgressHost {
 public:
  virtual ~ICopyProgressHost() = default;
  virtual HWND MainWindow() = 0;
  // The program is closing: no finished report then.
  virtual bool IsStopping() { return false; }
  // Keep-awake while a group or safe-box download runs.
  virtual void SetPreventSleep(const std::wstring& key, bool on) = 0;
  virtual void PostSyncState(int state) = 0;
  // The download went on in the background and has ended.
  virtual void PlayFinishedSound() = 0;
};

class CDlgCopyProgress : public CComSkinDialog {
 public:
  enum : int { kBar = 1001, kTip = 1002, kCancel = 1000, kBackground = 1006, kHeader = 1003, kFile = 1004, kTime = 1005 };
  static constexpr UINT_PTR kWalkTimer = 10;
  static constexpr UINT kWalkMs = 500;
  static constexpr UINT_PTR kShowTimer = 2000;
  static constexpr UINT kShowMs = 200;
  // Figures younger than this after the start are not trusted (the engine's time left).
  static constexpr DWORD kSettleMs = 2000;

  CDlgCopyProgress(HWND parent, desk::ZErozeimpl* binding, CloudCopyHelper& helper, ICopyProgressHost& host);
  ~CDlgCopyProgress() override;
  LPCWSTR GetWindowClassName() const override { return kCopyProgressClass; }

  void SetItems(const std::vector<FileCopyItem>& items);
  void SetExternalMode(int external) { m_bExternal = external; }
  void SetSourceFolder(const std::wstring& folder);
  void SetTargetFolder(const std::wstring& folder);
  void SetTaskFileName(const std::wstring& name) { m_taskFileName = name; }
  void SetTotalSize(std::uint64_t bytes) { m_totalBytes = bytes; }
  void SetItemCount(int count) { m_nItemCount = count; }
  void SetSourceKind(int fromGroup, int fromSafeBox);
  void SetHeaderText(const std::wstring& text);
  void SetFileText(const std::wstring& text);
  void SetProgress(int percent, int secondsLeft);
  void UpdateProgress();
  // The prompt of the name-clash questions (the common prompt unless a test sets another).
  void SetClashPrompt(IFileOperatePrompt* prompt) { m_pPrompt = prompt; }
  void SetMainWindowDisabled(bool disabled) { m_bMainDisabled = disabled; }
  HANDLE GetCancelEvent() const { return m_hCancel; }
  int IsCancelled() const { return m_bCancelled; }
  const std::wstring& GetTaskFileName() const { return m_taskFileName; }
  const std::vector<FileCopyItem>& GetItems() const { return m_items; }
  // One turn of the download walk (timer 10).
  void WalkDownloads();

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  void OnOK() override {}

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  // "文件下载未完成，是否取消下载？": true for yes.
  virtual bool AskStopDownload();
  // The confirmation with "保留临时文件": false when the user goes on downloading;
  // deleteTemp is 1 when the temporary files are not to be kept.
  virtual bool ConfirmCancel(int& deleteTemp);

 private:
  void PrepareDownloads();
  void ConfirmCancelling();
  void ShowFailures();
  void SendFinishedReport();
  bool PlainMode() const { return !m_bGroup && !m_bSafeBox; }

  desk::ZErozeimpl* m_pBinding;
  CloudCopyHelper& m_helper;
  ICopyProgressHost& m_host;
  IFileOperatePrompt* m_pPrompt = nullptr;
  HANDLE m_hCancel = nullptr;
  std::wstring m_fileText;
  DWORD m_dwStart = 0;
  std::uint64_t m_totalBytes = 0;
  int m_nItemCount = 0;
  int m_bAllDone = 0;
  int m_bGroup = 0;
  int m_bSafeBox = 0;
  bool m_bMainDisabled = false;
  int m_bExternal = 1;
  std::vector<FileCopyItem> m_items;
  std::vector<FileCopyItem> m_expanded;
  std::wstring m_sourceFolder;
  std::wstring m_targetFolder;
  size_t m_nCurrent = 0;
  int m_bCancelled = 0;
  std::mutex m_completedLock;
  std::set<std::wstring> m_completed;  // lower-cased
  std::wstring m_taskFileName;
  int m_bBackground = 0;
  bool m_bReported = false;
  int m_nFailed = 0;             // files of the walk that ended in error
  bool m_bFailed = false;        // an item of the walk (a file or a folder) ended in error
  std::wstring m_failReason;     // the first reason a manager named
  bool m_bEndedInError = false;  // the walk is over and shows the failures
};

struct DownloadTaskRecord;
// Reads a saved download task from the task store: the record, and the items the engine
// still knows (a line it does not know is left out). False for a missing or damaged file
// (fewer than three lines) and for a task none of whose items is known.
bool LoadDownloadTask(desk::ZErozeimpl& binding, const std::wstring& name, DownloadTaskRecord& record,
                      std::vector<FileCopyItem>& items);

bool CopyProgressExists();
void CloseCopyProgress();
// Posts WM_PROGRESS_RESKIN to every open progress window.
void BroadcastProgressReskin();
