// The transfer list (CDlgSyncDetail): skydesk's modeless window where the user follows
// and steers uploads and downloads. A status panel (animated status icon, overall
// progress and remaining time, pause all / resume / retry / cancel all) sits above two
// tabs: the running transfers, whose rows have hover buttons to transfer first, pause or
// resume and cancel, and the finished ones, with a link to clear the history.
//
// It reads the engine through ITransferEngine (the engine binding) and the application
// through ITransferListHost (sync state, pause and resume, the status broadcast, message
// boxes, row icons and relative times). The status broadcast arrives as WM_TASK_STATUS,
// each message carrying one reference of its record, released here once.
//
// The item tables and the counts outlive the window (it is destroyed on close and built
// again on the next opening), so a paused sync keeps showing the rows of the last fill.
// Refresh timer 10 is one-shot: 1000 ms after a fill while the sync runs and after a
// progress message that follows another type, 300 ms after row actions, the all-finished
// status and clearing the history.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"

class CUIList;

// Posted by the list itself: wParam = row, lParam = column.
constexpr UINT WM_SYNCDETAIL_CANCEL_TASK = WM_USER + 1976;
constexpr UINT WM_SYNCDETAIL_ALREADY_FIRST = WM_USER + 1977;

// Item states of the engine's task records.
enum TransferItemState : int {
  kTransferFinished = 2,
  kTransferUpload = 3,
  kTransferFailed = 4,
  kTransferDownload = 5,
  kTransferPaused = 6,
  kTransferWaitUpload = 8,
  kTransferWaitDownload = 9,
};

// The status types of WM_TASK_STATUS (wParam), as the application posts them.
enum TransferStatusType : int {
  kTransferStatusProgress = 0,  // with a CTaskStatusProgressInfo (or none)
  kTransferStatusDone = 2,      // every transfer has ended
  kTransferStatusPaused = 3,
  kTransferStatusError = 6,     // with a CTaskStatusSyncErrorInfo (or none)
  kTransferStatusResuming = 7,
};

// One item of the engine's task list, as the list reads it.
struct TransferTaskItem {
  int state = 0;
  int64_t size = 0;
  int progress = 0;        // percent
  int64_t finishTime = 0;  // seconds since 1970
  bool prioritized = false;
  bool instantCheck = false;  // the engine checks whether the service already holds the file
  bool started = false;
  bool waitsForDisk = false;  // a waiting upload: the disk is too busy for a file this big
  std::wstring path;  // as the engine gives it
};

// The result of one task-list request.
struct TransferTaskList {
  int kind = -1;  // 0 running, 1 finished
  int runningCount = 0;
  int finishedCount = 0;
  std::vector<TransferTaskItem> items;
};

// The engine calls of the list (the engine binding's).
class ITransferEngine {
 public:
  // Fills the list of the kind (0 running, 1 finished); false when the engine gave none.
  virtual bool GetTaskList(int kind, TransferTaskList& out) = 0;
  virtual int GetSyncStatus() = 0;  // display state: 3, 4 transferring, 6 paused, 7 error
  virtual bool IsTransferring() = 0;
  virtual bool IsDownloading() = 0;
  virtual bool IsUploading() = 0;
  virtual std::wstring ToLocalPath(const std::wstring& path) = 0;
  virtual int PrioritizeTask(const std::wstring& path) = 0;
  virtual int PauseTask(const std::wstring& path) = 0;
  virtual int ResumeTask(const std::wstring& path) = 0;
  virtual bool CancelOutUpload(const std::wstring& path) = 0;
  virtual int CancelDownload(const std::wstring& path, int flags) = 0;
  virtual int RemoveItem(const std::wstring& path, int flags) = 0;
  virtual int RestartSync() = 0;
  virtual int CancelAllOutUploads() = 0;
  virtual void ClearFinishCount() = 0;

 protected:
  ~ITransferEngine() = default;
};

// What the list needs of the application.
class ITransferListHost {
 public:
  virtual bool IsSyncRunning() = 0;
  virtual void PauseSync() = 0;
  virtual void ResumeSync() = 0;
  // The status broadcast: registering posts the current status at once.
  virtual void RegisterStatusWindow(HWND window) = 0;
  virtual void UnregisterStatusWindow(HWND window) = 0;
  // A message box over the list; answers IDOK, IDCANCEL, IDYES or IDNO.
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) = 0;
  // The 16-pixel shell icon of a local path (null when none; the host keeps it alive).
  virtual Gdiplus::Image* GetIconImage(const std::wstring& localPath) = 0;
  // How long ago, as the file views write it.
  virtual std::wstring RelativeTime(int64_t seconds) = 0;
  // Remaining time of a transfer ("" when unknown).
  virtual std::wstring RemainingTime(unsigned int seconds) = 0;

 protected:
  ~ITransferListHost() = default;
};

class CDlgSyncDetail : public CComSkinDialog {
 public:
  enum : int {
    kProgress = 1000,
    kStatusPanel = 1001,
    kStatusIcon = 1002,
    kTabs = 1003,
    kTabFinished = 1004,
    kTabRunning = 1005,
    kListFrame = 1006,
    kRunningList = 1008,
    kFinishedList = 1009,
    kEmptyLabel = 1010,
    kStatusText = 1011,
    kRetry = 1012,
    kPauseAll = 1013,
    kResume = 1014,
    kClearHistory = 1016,
    kCancelAll = 1017,
  };
  enum : UINT_PTR { kRefreshTimer = 10 };
  static constexpr UINT kTemplateId = 153;
  static constexpr int kWidth = 663;
  static constexpr int kHeight = 525;
  // The engine returns at most this many items per queue.
  static constexpr int kQueueCap = 360;

  CDlgSyncDetail(ITransferListHost* host, HWND parent = nullptr);
  ~CDlgSyncDetail() override;

  int SetCloud(ITransferEngine* engine) {
    m_pEngine = engine;
    return 1;
  }
  // Creates the (hidden) window.
  bool CreateWindowFor(HWND owner);
  void ShowAndRefresh();
  int Refresh();
  int RequestTaskList(int kind);
  virtual void OnTaskList(const TransferTaskList& result);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override { DestroyWindow(m_hWnd); }
  void OnCancel() override { DestroyWindow(m_hWnd); }

  // Read-outs for tests.
  int GetCurrentTab() const { return m_nCurrentTab; }
  int GetLastStatusType() const { return m_nLastStatusType; }
  CUIList* GetList(int id);
  static int RunningCount();
  static int FinishedCount();
  // Empties the tables that outlive the window (a new session; tests).
  static void ResetTables();
  // The state text of a running row.
  static std::wstring StateText(const TransferTaskItem& item, bool syncRuns);
  // A tab caption with its count ("(%d+)" at exactly kQueueCap).
  static std::wstring TabCaption(const wchar_t* base, int count);

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnClose() override { DestroyWindow(m_hWnd); }
  void OnDestroy() override;

 private:
  void OnTaskStatus(WPARAM type, LPARAM info);
  void OnCancelTask(int row, int column);
  void OnAlreadyFirst();
  void ShowStatus(int type, const std::wstring& text);
  void UpdateControls();
  void FillList(CUIList* list, bool running);
  void SetRow(CUIList* list, int row, const struct TransferListItem& item, bool running, bool syncRuns);
  void OnRowButton(int row, int column);
  const TransferListItem* FindRunning(int row);
  // What cancelling the item asks of the engine: 0 nothing, 1 the upload's cancel, 2 the
  // download's cancel, 3 removing the failed item.
  int CancelKind(const TransferTaskItem& item);
  void SetRefreshTimer(UINT ms);
  void SetupList(CUIList* list, bool running);
  bool SyncRuns();

  ITransferListHost* m_pHost;
  ITransferEngine* m_pEngine = nullptr;
  TUIImageInfo m_doneImage;
  int m_nCurrentTab = kTabRunning;
  int m_nLastStatusType = -1;
  bool m_bFailureShown = false;  // the status panel tells a failure
};
