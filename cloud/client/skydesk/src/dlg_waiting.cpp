// The waiting dialog with a worker thread, and the wait for a group or safe-box folder listing.
#include "skydesk/dlg_waiting.h"

#include <system_error>

#include "groups/group_manager.h"
#include "netdisk/shared_space_downloads.h"
#include "safebox/safebox_manager.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/label.h"

namespace desk {

// ---- CDlgWaintingEx ----

CDlgWaintingEx::CDlgWaintingEx(const std::wstring& tip, HWND owner, Worker worker, void* user)
    : m_sTip(tip), m_hOwner(owner), m_pWorker(worker), m_pUser(user) {
  SetSkinFile(kSkinFile);
}

CDlgWaintingEx::~CDlgWaintingEx() {
  // A window destroyed from outside while the function ran still waits for it here.
  if (m_thread.joinable()) m_thread.join();
}

bool CDlgWaintingEx::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  SetText(L"LabelWaitingTips", m_sTip.c_str());
  if (auto* animation = dynamic_cast<CUIAnimation*>(FindControl(L"AnimationLoading"))) animation->Play(0);
  // Must be set before any step 2 is handled, as HandleMessage calls Finish only while it is true.
  // It also holds back closing from here on.
  m_bRunning = true;
  // The thread gets its own copy of the handle and does not read m_hWnd from the UI thread's
  // object.
  const HWND window = m_hWnd;
  try {
    m_thread = std::thread([this, window] {
      PostMessageW(window, WM_WAITING_STEP, 1, 0);
      // Runs on the worker thread, so the function must not assume it is on the UI thread. The
      // result is written before step 2 is posted, and Finish joins the thread before the dialog
      // ends; a null function gives 0.
      m_nResult = m_pWorker != nullptr ? m_pWorker(this, m_pUser) : 0;
      PostMessageW(window, WM_WAITING_STEP, 2, 0);
    });
  } catch (const std::system_error&) {
    // No thread: the dialog closes without running the function.
    PostMessageW(window, WM_WAITING_STEP, 2, 0);
  }
  return true;
}

// The order matters: the join makes sure the function is done, and m_bRunning is cleared before
// EndDialog, which posts WM_CLOSE; HandleMessage would swallow that message while the flag is set.
void CDlgWaintingEx::Finish() {
  if (m_thread.joinable()) m_thread.join();
  m_bRunning = false;
  if (auto* animation = dynamic_cast<CUIAnimation*>(FindControl(L"AnimationLoading"))) animation->Stop();
  EndDialog(IDOK);
}

// Esc and Enter end nothing: the dialog ends when the function has returned.
void CDlgWaintingEx::OnCancel() {}
void CDlgWaintingEx::OnOK() {}

LRESULT CDlgWaintingEx::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_WAITING_STEP:
      // Step 1 only marks the start and changes nothing. A second step 2 is ignored, because
      // Finish has cleared the flag.
      if (wParam == 2 && m_bRunning) Finish();
      return 0;
    case WM_CLOSE:
      if (m_bRunning) return 0;
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off: 0xF063
      // still counts as SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE && m_bRunning) return 0;
      break;
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- CDlgWaiting ----

CDlgWaiting::CDlgWaiting(skydesk::CCloudCmdGroup* groups, skydesk::CCloudSafeBoxMgr* safeBox)
    : CComSkinDialog(kTemplateId, nullptr),
      m_pGroups(groups != nullptr ? groups : &skydesk::CCloudCmdGroup::Instance()),
      m_pSafeBox(safeBox != nullptr ? safeBox : &skydesk::CCloudSafeBoxMgr::Instance()) {}

BOOL CDlgWaiting::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Progress and completion reach this dialog as window messages, so it registers with both
  // managers; OnDestroy takes both registrations back.
  m_pGroups->AddNotifyWindow(m_hWnd);
  m_pSafeBox->AddNotifyWindow(m_hWnd);
  StandardStart(350, 200, true);
  SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hWnd);
  return TRUE;
}

void CDlgWaiting::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  // The label is exactly one frame in size, 40 x 40 (30 to 70 and 74 to 114). The 10 frames match
  // the count InitFrameSkin passes when it loads the picture.
  if (CUILabel* animation = AddLabel(kAnimation, c.left + 30, c.top + 74, c.left + 70, c.top + 114)) {
    animation->SetFrameCount(10);
    animation->SetFrameSize(40, 40);
    animation->SetAnimationInterval(100);
    animation->StartAnimation(100);
  }
  AddLabel(kText, c.left + 82, c.top + 68, c.left + 282, c.top + 93, L"正在计算文件个数，请稍候...");
  // Starts without text; the first progress message with a positive count fills it.
  AddLabel(kCount, c.left + 82, c.top + 93, c.left + 282, c.top + 118);
  AddButton(kCancel, c.left + 250, c.bottom - 40, c.left + 320, c.bottom - 16, L"取消");
}

void CDlgWaiting::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo frames;
  if (auto* animation = dynamic_cast<CUILabel*>(GetControl(kAnimation));
      animation != nullptr && LoadImage(L"waiting.png", frames, 10))
    animation->SetImage(frames.pImage);
  TUIImageInfo strip;
  if (auto* cancel = dynamic_cast<CUIButton*>(GetControl(kCancel)); cancel != nullptr && LoadImage(L"btn_common_button1.png", strip, 4))
    cancel->SetImage(strip);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
}

void CDlgWaiting::InitControlTexts() { SetControlText(kFrameTitle, L"下载群文件"); }

void CDlgWaiting::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  // Ends only the wait with IDCANCEL, which WaitForFolderListing turns into 0; nothing here tells
  // the managers to stop listing.
  if (id == kCancel || id == kFrameClose) EndDialog(IDCANCEL);
}

LRESULT CDlgWaiting::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_FOLDER_EXPAND_PROGRESS:
      // A count of zero or less leaves the last text standing.
      if (static_cast<int>(wParam) > 0)
        SetControlText(kCount, (L"需要下载文件 " + std::to_wstring(static_cast<int>(wParam)) + L" 个").c_str());
      return 0;
    case WM_FOLDER_EXPAND_DONE:
      EndDialog(IDOK);
      return 0;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgWaiting::OnDestroy() {
  // Done while m_hWnd is still valid, as the managers find the entry by its handle; left
  // registered, they would go on posting to a dead window.
  m_pGroups->RemoveNotifyWindow(m_hWnd);
  m_pSafeBox->RemoveNotifyWindow(m_hWnd, false);
  CComSkinDialog::OnDestroy();
}

// ---- the downloads' wait ----

int WaitForFolderListing(skydesk::CCloudCmdGroup* groups, skydesk::CCloudSafeBoxMgr* safeBox) {
  // Blocks the caller in a modal loop until the listing is done (1) or the dialog ends in another
  // way (0). Null managers stand for the shared instances, chosen in the constructor.
  CDlgWaiting dialog(groups, safeBox);
  return dialog.DoModal(nullptr) == IDOK ? 1 : 0;
}

void InstallFolderListingWaits() {
  // Both slots get the same wait, since the dialog listens to the group and the safe-box manager
  // at once and either one's completion ends it.
  InstallSharedSpaceDownloads([] { return WaitForFolderListing(); }, [] { return WaitForFolderListing(); });
}

}  // namespace desk
