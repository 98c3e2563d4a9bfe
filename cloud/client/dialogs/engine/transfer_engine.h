// The transfer list's engine (ITransferEngine) over skydesk's engine binding (ZErozeimpl):
// the binding's task lists become the list's items, the row and panel actions become the
// binding's task operations, and the engine's status notices reach the list's window as
// WM_TASK_STATUS records so that its status panel and refresh timer follow the engine.
//
//   desk::ZErozeimpl binding(&host);              // signed in
//   TransferListEngine engine(binding);           // joins the binding's observers
//   CDlgSyncDetail list(&app);
//   list.SetCloud(&engine);
//   list.CreateWindowFor(main);
//   engine.SetNoticeWindow(list.GetHWND());       // optional: status notices to the list
//   list.ShowAndRefresh();
//
// Paths: the engine names a task by its server path ("\docs\a.txt"); the list hands that
// back unchanged to pause and resume and maps it with ToLocalPath (the mirror's
// "/home/u/.../docs/a.txt") for the other operations. Both forms are accepted here.
//
// Threads: the list calls on the user-interface thread; status notices arrive on the
// binding's worker and are posted, never sent. The object must outlive the list window
// (clear the notice window before the list closes) and leaves the binding's observers when
// it is destroyed; a notice already under way may still reach it then, so, like the views,
// it is destroyed after the binding has stopped (ZErozeimpl::Stop).
#pragma once
#include <mutex>
#include <string>

#include "binding/view_handler.h"
#include "dialogs/transfer_list.h"

namespace desk {
class ZErozeimpl;
}
namespace skyapi {
struct TaskListRecord;
}

class TransferListEngine : public ITransferEngine, public desk::NetDiskViewHandler {
 public:
  explicit TransferListEngine(desk::ZErozeimpl& binding);
  ~TransferListEngine() override;
  TransferListEngine(const TransferListEngine&) = delete;
  TransferListEngine& operator=(const TransferListEngine&) = delete;

  // The window that receives the status notices (null: none).
  void SetNoticeWindow(HWND window);

  // ---- ITransferEngine ----
  bool GetTaskList(int kind, TransferTaskList& out) override;
  int GetSyncStatus() override;
  bool IsTransferring() override;
  bool IsDownloading() override;
  bool IsUploading() override;
  std::wstring ToLocalPath(const std::wstring& path) override;
  int PrioritizeTask(const std::wstring& path) override;
  int PauseTask(const std::wstring& path) override;
  int ResumeTask(const std::wstring& path) override;
  bool CancelOutUpload(const std::wstring& path) override;
  int CancelDownload(const std::wstring& path, int flags) override;
  int RemoveItem(const std::wstring& path, int flags) override;
  int RestartSync() override;
  int CancelAllOutUploads() override;
  void ClearFinishCount() override;

  // ---- the binding's fan-out (worker thread) ----
  void OnTaskProgress(uint32_t code, const desk::SyncStatusRecord& status) override;

  // The status type a status record stands for: transferring with files to move is
  // progress, paused, error, and idle after a transfer is "all finished"; -1 for none.
  static int StatusTypeOf(const desk::SyncStatusRecord& status, int previousType);
  // The list's form of the engine's task-list result. A kind other than 0 and 1 keeps
  // its kind and brings nothing; the items taken are at most the engine's caps (three
  // queues of 360 running, 360 finished), whatever count the result claims; negative
  // counts are 0.
  static TransferTaskList ListOf(const skyapi::TaskListRecord& record);
  // "\docs\a.txt" -> "/docs/a.txt"; other paths are returned as they are.
  static std::wstring SlashForm(const std::wstring& path);

 private:
  desk::ZErozeimpl& binding_;
  std::mutex lock_;
  HWND window_ = nullptr;  // lock_
  int lastType_ = -1;      // lock_: the type last posted
  int lastPercent_ = -1, lastFiles_ = -1;
  std::wstring lastError_;  // the failure told last
};
