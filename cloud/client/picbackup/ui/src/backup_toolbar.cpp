// CViewPictureBackupToolbar: the selection commands and counts of the picture backup window.
#include "picbackup_ui/backup_toolbar.h"

namespace picbackup_ui {

// Turns clicks on the selection buttons into commands posted to the parent window, and shows the
// counts handed to SetSelectionInfo. Messages from the parent arrive in HandleMessage, which hides
// the controls while the list is empty. A starting scan or backup disables the two selection
// buttons; nothing in this class enables them again, so that is left to callers of
// EnableSelectionButtons.
CViewPictureBackupToolbar::CViewPictureBackupToolbar(picbackup::CPictureBackupManager& manager,
                                                     IPictureBackupPaneHost& app)
    : CPictureBackupChildPane(manager, app, 5) {
  SetSkinFile(kToolbarSkin);
}

void CViewPictureBackupToolbar::EnableSelectionButtons(bool on) {
  EnableControl(L"btnSelAll", on);
  EnableControl(L"btnUnSelAll", on);
}

void CViewPictureBackupToolbar::SetSelectionInfo(int photos, int largePictures) {
  CString text;
  text.Format(L"共选中 %d 张照片，%d 张大图", photos, largePictures);
  SetLabel(L"btnSelInfo", text);
}

void CViewPictureBackupToolbar::Notify(TNotifyUI& msg) {
  if ((msg.Type != NotifyClick && msg.Type != NotifyLink) || msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  WPARAM command = 0;
  if (name == L"btnSelAll") command = kToolbarSelectAll;
  else if (name == L"btnUnSelAll") command = kToolbarSelectNone;
  else if (name == L"btnHide") command = kToolbarIgnored;
  // 0 means the sender was none of the three buttons. The command is posted, so the parent acts on
  // it after this notification has returned.
  if (command != 0)
    if (HWND parent = GetParent(m_hWnd)) PostMessageW(parent, WM_PICBACKUP_TOOLBAR_COMMAND, command, 0);
}

LRESULT CViewPictureBackupToolbar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PICBACKUP_LIST_COUNT) {
    // Read as signed, so that a count of -1 hides the controls instead of passing for a huge
    // number.
    const bool any = static_cast<INT_PTR>(wParam) > 0;
    for (const wchar_t* name : {L"btnSelAll", L"btnUnSelAll", L"btnSelInfo"}) ShowControl(name, any);
    return 0;
  }
  if (msg == WM_PICBACKUP_BACKUP_EVENT) {
    // Other backup states are consumed here without touching the buttons.
    if (wParam == picbackup::kBackupStarted) EnableSelectionButtons(false);
    return 0;
  }
  return CPictureBackupChildPane::HandleMessage(msg, wParam, lParam);
}

LRESULT CViewPictureBackupToolbar::HitTest(POINT client) {
  return InCorner(client) ? HTBOTTOMRIGHT : CPictureBackupChildPane::HitTest(client);
}

void CViewPictureBackupToolbar::OnPictureScanState(int state, uint64_t, int, const std::wstring&) {
  if (state == picbackup::kScanStarted) EnableSelectionButtons(false);
}

// May come on the manager's working thread: only posted.
void CViewPictureBackupToolbar::OnPictureBackupState(int state, uint64_t, uint32_t, const picbackup::PicList&) {
  // A state that comes while there is no window is dropped.
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_PICBACKUP_BACKUP_EVENT, static_cast<WPARAM>(state), 0);
}

}  // namespace picbackup_ui
