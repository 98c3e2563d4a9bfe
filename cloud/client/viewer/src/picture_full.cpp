// The full-size picture of the viewer: download it when it is not on disk, wait for the
// download in CDownloadLoadingWnd, then open it with the user's program for its type.
#include <filesystem>
#include <optional>

#include "binding/zeroze_impl.h"
#include "com/atlbase.h"
#include "engine_reports.h"
#include "groups/group_manager.h"
#include "safebox/safebox_manager.h"
#include "shell/shell_menus.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/dialog_layout.h"
#include "viewer/download_loading.h"
#include "viewer/picture_view.h"
#include "win/user.h"
#include "win/fs_path.h"

namespace {

// The text handed to the wait window under `number`; empty for a number no sender handed out.
std::optional<std::wstring> TakeWaitText(std::uintptr_t number) {
  const auto record = TakeDownloadWaitText(number);
  if (!record) return std::nullopt;
  return record->text;
}

}  // namespace

// ---- the wait window ----

void CDownloadLoadingWnd::OnCreate() {
  CUIXmlSkinWindow::OnCreate();
  if (m_pm.FindControl(kCancelControl) != nullptr) return;
  CUIDialogLayout* root = GetRootLayout();
  if (root == nullptr) return;
  // No place of its own: it is never drawn nor clicked, only activated by Esc.
  auto* cancel = new CUIButton;
  cancel->SetName(kCancelControl);
  cancel->SetPos(RECT{0, 0, 0, 0});
  if (!root->Add(cancel)) delete cancel;
}

void CDownloadLoadingWnd::End(int result) {
  m_result = result;
  Close();
}

LRESULT CDownloadLoadingWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DOWNLOADLOADING_QUERY:
      // Answered here and not passed on: the path is taken now.
      return TakeWaitText(wParam) == m_path ? 1 : 0;
    case WM_DOWNLOADLOADING_PROGRESS:
      m_failure = static_cast<int>(wParam);
      m_errorCode = static_cast<int>(lParam);
      End(m_failure != 0 ? kFailed : kDownloaded);
      break;
    case WM_DOWNLOADLOADING_DONE:
      // Only a text a sender handed out ends the wait.
      if (auto text = TakeWaitText(static_cast<std::uintptr_t>(lParam))) {
        m_errorCode = static_cast<int>(wParam);
        m_errorText = std::move(*text);
        End(kFailed);
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) End(kCancelled);
      break;
    case WM_DESTROY: {  // an error text that came after the wait ended is not read
      MSG queued{};
      while (PeekMessageW(&queued, m_hWnd, WM_DOWNLOADLOADING_DONE, WM_DOWNLOADLOADING_DONE, PM_REMOVE))
        TakeWaitText(static_cast<std::uintptr_t>(queued.lParam));
      break;
    }
    case WM_SHOWWINDOW:
      if (auto* animation = dynamic_cast<CUIAnimation*>(FindControl(L"AnimationLoading"))) {
        animation->SetFrame(0);
        animation->Play(0);
      }
      break;
    default:
      break;
  }
  return CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
}

void CDownloadLoadingWnd::Notify(TNotifyUI& msg) {
  if (msg.Type != 0 || msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  if (name == L"BtnClose" || name == kCancelControl) End(kCancelled);
}

// ---- the viewer's side ----

int CDlgPictureView::WaitForFullPicture(int& errorCode, std::wstring& errorText) {
  CDownloadLoadingWnd wait(CurrentPathCopy());
  if (wait.Init(m_hWnd, kDownloadLoadingSkin, L"图片预览-查看原图", m_hWnd) == nullptr) return CDownloadLoadingWnd::kFailed;
  m_pWait = &wait;
  wait.ShowModal();
  m_pWait = nullptr;
  errorCode = wait.GetErrorCode();
  errorText = wait.GetErrorText();
  return wait.GetResult() == CDownloadLoadingWnd::kWaiting ? CDownloadLoadingWnd::kCancelled : wait.GetResult();
}

void CDlgPictureView::OpenFullPicture(const std::wstring& path) {
  if (m_binding == nullptr) return;
  COpenWithList programs;
  OpenWithApp app;
  const std::wstring extension = win::FsWide(win::FsPath(path).extension());
  if (programs.Load(extension, app) && !app.commandLine.empty())
    m_binding->OpenLocalFile(path, app.commandLine);
  else
    m_binding->OpenWithDialog(path);
}

void CDlgPictureView::ViewFullPicture() {
  const std::wstring path = CurrentPathCopy();
  std::error_code ec;
  if (!std::filesystem::exists(win::FsPath(path), ec)) {
    if (RequestPictureDownload(path, L"") != 1) return;
    int errorCode = 0;
    std::wstring errorText;
    const int locks = InSafeBoxMode() ? SafeBox().LockCount() : 0;
    int result = WaitForFullPicture(errorCode, errorText);
    if (InSafeBoxMode() && SafeBox().LockCount() != locks) {
      // The safe box locked while the picture came down (its end was on the way as the lock
      // came): nothing of it opens, and a copy that landed after the lock's clean-up goes.
      if (SafeBox().IsLocked()) SafeBox().RemoveCachedCopies();
      result = CDownloadLoadingWnd::kCancelled;
    }
    if (result != CDownloadLoadingWnd::kDownloaded) {
      if (result == CDownloadLoadingWnd::kFailed) {
        // The safe box's key has expired: the safe box asks for its password again, and the
        // viewer of its pictures goes.
        if (InSafeBoxMode() && errorCode == skydesk::SAFEBOX_ERR_KEY_INVALID) {
          if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
          return;
        }
        std::wstring reason = InGroupMode() ? m_groups->GetErrorText(errorCode) : errorText;
        if (reason.empty() && m_binding != nullptr) reason = m_binding->GetServerErrorText(errorCode);
        ShowPictureMessageBox(L"无法查看原图。\n\n<c #ff0000>" + reason + L"</c>", L"出错", {}, MB_ICONHAND);
      }
      // The download that was started for the wait stops with it.
      if (InGroupMode()) {
        m_groups->CancelTransfers(m_groupId, 0);
      } else if (InSafeBoxMode()) {
        SafeBox().CancelTransfers(0);
      } else if (m_binding != nullptr) {
        m_binding->CancelDownload(path, 0);
      }
      return;
    }
  }
  OpenFullPicture(path);
}

int CDlgPictureView::OnDirEntry(const desk::FileItemRecord& item, uint32_t) {
  if (item.state != skyapi::kItemSynced && item.state != skyapi::kItemError && item.downloadDone == 0) return 0;
  HWND wait = FindWindowW(kDownloadLoadingClass, nullptr);
  if (wait == nullptr) return 0;
  // The window takes the path; what it did not take by the end of the send is taken back
  // (a send answered after its time finds nothing).
  const std::uintptr_t path = HandDownloadWaitText(std::wstring(item.localPath));
  DWORD_PTR answer = 0;
  const LRESULT sent =
      SendMessageTimeoutW(wait, WM_DOWNLOADLOADING_QUERY, static_cast<WPARAM>(path), 0, SMTO_NORMAL, 2000, &answer);
  TakeDownloadWaitText(path);
  if (!sent || answer != 1) return 0;
  PostMessageW(wait, WM_DOWNLOADLOADING_PROGRESS, static_cast<WPARAM>(item.errorType),
               static_cast<LPARAM>(item.errorCode));
  return 1;
}

void CDlgPictureView::OnTaskProgress(uint32_t code, const desk::SyncStatusRecord& status) {
  if (!viewer_detail::IsEngineErrorReport(code, status)) return;
  HWND wait = FindWindowW(kDownloadLoadingClass, nullptr);
  if (wait == nullptr || !IsWindowVisible(wait)) return;
  // Only a report about the waited path ends the wait: the report names the file it is
  // about in its detail text, compared exactly (another download's error leaves it open).
  if (status.Text(desk::SyncStatusRecord::kErrorDetail, desk::SyncStatusRecord::kErrorDetailUnits) != CurrentPathCopy())
    return;
  const std::uintptr_t text =
      HandDownloadWaitText(status.Text(desk::SyncStatusRecord::kErrorText, desk::SyncStatusRecord::kErrorTextUnits));
  if (!PostMessageW(wait, WM_DOWNLOADLOADING_DONE, status.U32(desk::SyncStatusRecord::kErrorCode),
                    static_cast<LPARAM>(text)))
    TakeDownloadWaitText(text);
}
