// CFileOperate: the hidden window that owns one run of the file worker on a thread of its
// own. The worker's questions come to this window (WM_FILEOP_ASK, the answer event in
// lParam) and are shown as prompts on the window thread, owned by this window or, for
// file conflicts, by the main window; the carried entries and the end of the loop go to
// the notify window as WM_FILEOP_ITEM_DONE and WM_FILEOP_FINISHED, sent, so the worker
// waits until the view has taken them.
//
//   idle ─Start─► running ─(run ends: WM_FILEOP_CLOSE)─► Stop ─► WM_CLOSE ─► destroyed
//   Cancel: answer 2 and the cancelled flag, WM_FILEOP_CLOSE; Stop sets the stop flag, so
//   a running move is cancelled by its progress routine and an open question answers 2.
//
// With auto-delete the object deletes itself once its window is gone, or after the prompt
// that was open when the window went.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_prompts.h"

class CFileOperate : public CComSkinDialog, private IFileOperateUser {
 public:
  enum : int { kStatus = 2, kCalculating = 3, kCancel = 4, kPicture = 5 };
  static constexpr UINT_PTR kStatusTimer = 3;
  static constexpr UINT kStatusTimerMs = 200;

  CFileOperate(int autoDelete, HWND parent, IFileOperateEngine& engine);
  ~CFileOperate() override;
  LPCWSTR GetWindowClassName() const override { return kFileOperatePromptClass; }

  // The starting sequence of the copy-in operation: a hidden, auto-deleting window that
  // runs mode 1. Null when the window cannot be made (the request is dropped).
  static CFileOperate* StartCopyIn(IFileOperateEngine& engine, const std::vector<std::wstring>& sources,
                                   const std::wstring& targetFolder, HWND notifyWindow, HWND parent, HWND mainWindow);

  void SetNotifyWindow(HWND window) { m_hNotify.store(window); }
  // Owner of the file-conflict prompts while this window is hidden.
  void SetMainWindow(HWND window) { m_hMain = window; }
  // Refused while the thread of an earlier run lives.
  void Start(const std::vector<std::wstring>& sources, const std::wstring& targetFolder, int mode);
  bool IsRunning();
  // Once: wakes an open question, stops the worker and waits for it (window messages are
  // handled meanwhile), then closes the window.
  void Stop();
  // The cancel button.
  void OnCancel() override;
  void OnOK() override {}
  FileOperateWorker& Worker() { return m_worker; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

 protected:
  // On the window thread: shows the prompt of the request's kind and writes the answer
  // and the standing answers into it.
  virtual void ShowQuestion(FileOperateRequest& request, int itemCount);
  void OnTimer(UINT_PTR id) override;

 private:
  // IFileOperateUser, on the worker thread.
  bool Ask(FileOperateRequest& request, int itemCount) override;
  void ItemDone(const FileOperateItem& item, bool cancelled) override;
  void Finished(bool cancelled) override;
  void DesktopChanged(const std::wstring& desktop) override;

  void OnShowPrompt(HANDLE event);
  void RunWorker();

  int m_bAutoDelete;
  std::atomic<HWND> m_hNotify{nullptr};
  std::atomic<HWND> m_hSelf{nullptr};  // this window, as the worker thread reads it
  HWND m_hMain = nullptr;
  IFileOperateEngine& m_engine;
  FileOperateWorker m_worker;
  std::thread m_thread;
  std::atomic<bool> m_bThreadDone{true};
  std::vector<std::wstring> m_sources;
  std::wstring m_targetFolder;
  int m_nMode = 0;
  size_t m_nSourceCount = 0;  // of the run, for the space offer
  std::mutex m_askLock;
  HANDLE m_hAnswerEvent = nullptr;  // the open question's event, under m_askLock
  FileOperateRequest* m_pRequest = nullptr;
  int m_nAskCount = 0;
  bool m_bStopped = false;
  bool m_bDeletePending = false;
  bool m_bNotInPrompt = true;
};
