// The file worker's window: the thread, the question hand-off, the notices, the status
// line and the end of a run.
#include "netdisk/file_operate_window.h"

#include "foundation/file_util.h"
#include "netdisk/file_operate_prompt_ex.h"

#include <chrono>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/ui_app.h"
#include "win/shellnotify.h"
#include "win/sync.h"
#include "win/user.h"

// The engine is held by reference and used from the worker's thread as well, so it must outlive
// this object.
CFileOperate::CFileOperate(int autoDelete, HWND parent, IFileOperateEngine& engine)
    : CComSkinDialog(183, parent), m_bAutoDelete(autoDelete), m_engine(engine), m_worker(engine, *this) {
  m_bShowMinimize = 1;
}

CFileOperate::~CFileOperate() {
  // A window destroyed without its handlers (the parent went first) still ends the worker.
  m_worker.Stop();
  {
    std::lock_guard<std::mutex> hold(m_askLock);
    // A worker waiting in Ask has no timeout, so without this signal the join below would hang.
    if (m_hAnswerEvent != nullptr) SetEvent(m_hAnswerEvent);
  }
  if (m_thread.joinable()) m_thread.join();
}

// The object is created with auto-delete on and frees itself after its window has gone, so the
// caller must not delete the returned pointer. Null means that the window could not be created and
// nothing was started.
CFileOperate* CFileOperate::StartCopyIn(IFileOperateEngine& engine, const std::vector<std::wstring>& sources,
                                        const std::wstring& targetFolder, HWND notifyWindow, HWND parent,
                                        HWND mainWindow) {
  auto* operate = new CFileOperate(1, parent, engine);
  if (operate->Create(parent, kProductName, WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 451, 226) == nullptr) {
    delete operate;
    return nullptr;
  }
  ::ShowWindow(operate->GetHWND(), SW_HIDE);
  // Going topmost and straight back lifts the window above the ordinary ones without pinning it
  // there.
  SetWindowPos(operate->GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(operate->GetHWND(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  operate->SetNotifyWindow(notifyWindow);
  operate->SetMainWindow(mainWindow);
  operate->Start(sources, targetFolder, 1);
  return operate;
}

// ---- the run ----

bool CFileOperate::IsRunning() {
  if (!m_thread.joinable()) return false;
  if (!m_bThreadDone.load()) return true;
  // The join also frees m_thread for the next Start: assigning over a joinable std::thread ends
  // the program.
  m_thread.join();  // ended: forgotten
  return false;
}

// A call during a run is ignored. Everything the thread reads is set before it is created, as
// nothing guards these fields afterwards.
void CFileOperate::Start(const std::vector<std::wstring>& sources, const std::wstring& targetFolder, int mode) {
  if (IsRunning()) return;
  m_sources = sources;
  m_nSourceCount = sources.size();
  m_targetFolder = targetFolder;
  m_nMode = mode;
  m_worker.ResetStop();
  m_bStopped = false;
  m_hSelf.store(GetHWND());
  // Cleared before the thread exists; done afterwards, it could overwrite the true of a run that
  // ends at once.
  m_bThreadDone.store(false);
  try {
    m_thread = std::thread([this] { RunWorker(); });
  } catch (const std::system_error&) {
    // No thread could be created, so the fields go back to idle and a later Start can try again.
    m_bThreadDone.store(true);
    m_sources.clear();
    m_targetFolder.clear();
    m_nMode = 0;
  }
}

void CFileOperate::RunWorker() {
  m_worker.Run(m_sources, m_targetFolder, m_nMode);
  m_sources.clear();
  m_targetFolder.clear();
  m_nMode = 0;
  HWND window = m_hSelf.load();
  // The flag goes up only after the fields are cleared, because Start may refill them as soon as
  // IsRunning sees it. The close is then posted, not sent: Stop may already be in its join and
  // handling no messages, and a send would block both threads.
  m_bThreadDone.store(true);
  if (window != nullptr && IsWindow(window)) PostMessageW(window, WM_FILEOP_CLOSE, 0, 0);
}

void CFileOperate::Stop() {
  // Stop is reached from WM_FILEOP_CLOSE and again from WM_DESTROY, and its own message loop can
  // deliver another close. Repeated calls return here until Start clears the flag.
  if (m_bStopped) return;
  m_bStopped = true;
  m_worker.Stop();
  {
    // An open question wakes with "stop": nobody is there to answer it any more.
    std::lock_guard<std::mutex> hold(m_askLock);
    if (m_hAnswerEvent != nullptr) {
      // The answer must be in place before the event wakes the worker to read it.
      if (m_pRequest != nullptr) m_pRequest->answer.store(kAnswerStop);
      SetEvent(m_hAnswerEvent);
    }
  }
  // The worker may be sending a notice to a window of this thread: keep handling messages.
  while (m_thread.joinable() && !m_bThreadDone.load()) {
    PumpUIMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (m_thread.joinable()) m_thread.join();
  HWND window = GetHWND();
  if (window != nullptr && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
}

void CFileOperate::OnCancel() {
  m_worker.Cancel();
  // Posting lets the button's handler return before Stop begins to handle messages and wait.
  HWND window = GetHWND();
  if (window != nullptr) PostMessageW(window, WM_FILEOP_CLOSE, 0, 0);
}

// ---- the worker's side ----

bool CFileOperate::Ask(FileOperateRequest& request, int itemCount) {
  HWND window = m_hSelf.load();
  if (window == nullptr || !IsWindow(window) || m_worker.Stopped()) return false;
  // Each question gets its own auto-reset event, whose handle also serves as the question's
  // identity: OnShowPrompt compares it to tell a current question from one given up.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(m_askLock);
    m_hAnswerEvent = event;
    m_pRequest = &request;
    m_nAskCount = itemCount;
  }
  const bool posted = PostMessageW(window, WM_FILEOP_ASK, 0, reinterpret_cast<LPARAM>(event)) != FALSE;
  // The wait ends through OnShowPrompt, Stop or the destructor. A new way to close the window must
  // signal the event too.
  if (posted) WaitForSingleObject(event, INFINITE);
  {
    // The handle is withdrawn under the lock before it is closed, so the window thread cannot
    // signal a closed event.
    std::lock_guard<std::mutex> hold(m_askLock);
    m_hAnswerEvent = nullptr;
    m_pRequest = nullptr;
  }
  CloseHandle(event);
  return posted;
}

void CFileOperate::ItemDone(const FileOperateItem& item, bool cancelled) {
  HWND notify = m_hNotify.load();
  // The send blocks until the receiver has handled the item. The temporary HandedFileOperateItem
  // lives just as long, so a post would leave the receiver with a number whose object is gone.
  if (notify != nullptr && IsWindow(notify))
    SendMessageW(notify, WM_FILEOP_ITEM_DONE, cancelled ? 1 : 0, HandedFileOperateItem(item).Number());
}

void CFileOperate::Finished(bool cancelled) {
  HWND notify = m_hNotify.load();
  if (notify != nullptr && IsWindow(notify)) SendMessageW(notify, WM_FILEOP_FINISHED, cancelled ? 1 : 0, 0);
}

void CFileOperate::DesktopChanged(const std::wstring& desktop) {
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, desktop.c_str(), nullptr);
}

// ---- the window thread ----

void CFileOperate::OnShowPrompt(HANDLE event) {
  FileOperateRequest* request = nullptr;
  int itemCount = 0;
  {
    std::lock_guard<std::mutex> hold(m_askLock);
    if (event != m_hAnswerEvent) return;  // the question was already given up
    request = m_pRequest;
    itemCount = m_nAskCount;
  }
  if (request == nullptr) return;
  // The prompt's modal loop can deliver the destruction of this very window. While the flag is
  // false, OnFinalMessage leaves the deletion to the code below instead of freeing the object
  // under this call.
  m_bNotInPrompt = false;
  SetControlText(kStatus, m_worker.StatusText().c_str());
  ShowQuestion(*request, itemCount);
  m_bNotInPrompt = true;
  if (m_bDeletePending) {
    // The window went while the prompt was open; Stop has woken the worker already.
    delete this;
    return;
  }
  std::lock_guard<std::mutex> hold(m_askLock);
  // Checked again under the lock, since Stop may have woken the worker during the prompt and Ask
  // may have closed the event.
  if (event == m_hAnswerEvent) SetEvent(event);
}

void CFileOperate::ShowQuestion(FileOperateRequest& request, int itemCount) {
  const PromptSubject subject =
      MakePromptSubject(&m_engine, request.source, request.target, request.type, request.kind, itemCount);
  int applyToAll = 0;
  int answer = kAnswerStop;
  switch (request.kind) {
    case kOpKindFileExists:
    case kOpKindSystemFile:
      answer = ShowFileOperatePromptExist(GetHWND(), m_hMain, subject, &applyToAll);
      break;
    case kOpKindCloudTooSmall:
    case kOpKindFileTooLarge: {
      FileOperatePromptInfo info;
      info.type = request.type;
      info.kind = request.kind;
      info.source = request.source;
      info.isFolder = IsDirectoryLong(CString(request.source.c_str())) ? 1 : 0;
      // This counts the sources handed to Start, not the itemCount of the question. The separate
      // count spares this thread from reading m_sources, which the worker clears.
      info.single = m_nSourceCount == 1 ? 1 : 0;
      info.size = static_cast<std::int64_t>(request.size);
      answer = ShowSpaceOffer(GetHWND(), &m_engine, info);
      break;
    }
    case kOpKindLocalDiskFull:
    case 15:
      answer = ShowFileOperatePromptDiskFull(GetHWND(), subject, m_engine.GetDiskRoot());
      break;
    default:
      answer = ShowFileOperatePrompt(GetHWND(), subject, &applyToAll);
      break;
  }
  // applyToAll stays 0 for the space offer, the full disk and a prompt that was closed, so such
  // answers cover this one question only.
  if (applyToAll) ApplyToAllAnswer(request, answer);
  request.answer.store(answer);
}

BOOL CFileOperate::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(451, 226, true);
  SetWindowTextW(GetHWND(), kProductName);
  LONG_PTR exStyle = GetWindowLongPtrW(GetHWND(), GWL_EXSTYLE);
  // The window is created as a tool window, which has no taskbar button; swapping the style gives
  // it one whenever it is shown.
  exStyle = (exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW)) | WS_EX_APPWINDOW;
  SetWindowLongPtrW(GetHWND(), GWL_EXSTYLE, exStyle);
  SetDialogTimer(kStatusTimer, kStatusTimerMs);
  return TRUE;
}

void CFileOperate::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  AddButton(kCancel, c.right - 95, c.bottom - 36, c.right - 15, c.bottom - 12, L"取消");
  AddLabel(kPicture, c.left, c.top + 60, c.right, c.top + 107);
  AddLabel(kCalculating, c.left + 24, c.top + 120, c.left + 24 + width - 50, c.top + 140, L"正在计算空间大小，请稍候...");
  if (CUILabel* status = AddLabel(kStatus, c.left + 24, c.top + 140, c.left + 24 + width - 50, c.top + 162,
                                  L"计算空间大小...")) {
    // A long path loses characters in its middle, so its end stays readable.
    status->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
    status->SetVisible(false);
  }
}

void CFileOperate::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetControlText(kFrameTitle, kProductName);
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kPicture))) {
    TUIImageInfo image;
    if (LoadImage(L"file_operater_pic.png", image)) picture->SetImage(image.pImage);
  }
  DressButton(kCancel, false);  // "btn_common_button1.png"
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  SetLabelFont(kStatus, L"gray");
}

void CFileOperate::InitControlTexts() {}

void CFileOperate::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kCancel:
      OnCancel();
      break;
    case kFrameMinimize:
      ::ShowWindow(GetHWND(), SW_MINIMIZE);
      break;
    case kFrameClose:
      // Unlike the cancel button, the frame's close does not call Cancel on the worker first.
      PostMessageW(GetHWND(), WM_FILEOP_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CFileOperate::OnTimer(UINT_PTR id) {
  if (id == kStatusTimer) SetControlText(kStatus, m_worker.StatusText().c_str());
}

LRESULT CFileOperate::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_FILEOP_ASK:
      OnShowPrompt(reinterpret_cast<HANDLE>(lParam));
      return 0;
    case WM_FILEOP_RESKIN:
      InitFrameSkin();
      return 0;
    case WM_FILEOP_CLOSE:
      Stop();
      return 0;
    case WM_DESTROY:
      Stop();
      // Stop runs before the base class handles the destruction, so the thread has ended while the
      // window still exists.
      break;
    case WM_CLOSE:
      DestroyWindow(GetHWND());
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CFileOperate::OnFinalMessage(HWND hwnd) {
  CComSkinDialog::OnFinalMessage(hwnd);
  if (!m_bAutoDelete) return;
  if (m_bNotInPrompt) {
    delete this;
  } else {
    m_bDeletePending = true;
  }
}
