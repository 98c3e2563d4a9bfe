// The main window's pictures and videos: the album page, the picture backup page and its
// reminder, the player window.
#include "skydesk/main_dlg.h"

#include <ctime>

#include "albums/album_page.h"
#include "albums_viewer/album_picture_view.h"
#include "foundation/ui_config.h"
#include "picbackup_ui/backup_prompts.h"
#include "picbackup_ui/backup_window.h"
#include "startup/window_util.h"
#include "viewer/player_window.h"

#include "main_dlg_common.h"
#include "main_dlg_hosts.h"

namespace desk {

using namespace main_window;

namespace {

// What the picture backup reminder asks of the application: the settings, the usage
// statistics and, on "ok", the picture backup request.
class PictureReminderHost final : public picbackup_ui::IPhotoPromptHost {
 public:
  explicit PictureReminderHost(IMainWindowHost& host) : host_(host) {}
  CUIConfig& Config() override { return host_.Config(); }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  void OnPictureBackupRequest() override { host_.RequestPictureBackup(); }

 private:
  IMainWindowHost& host_;
};

}  // namespace

// The album page: one pane for the own albums' tab (mode 2) and the shared albums' tab
// (mode 3), its window made on the first showing; every showing sets the mode before it
// shows and tells the pane after (2099). Null when the pane's window cannot be made.
HWND CTaveloDlg::ShowAlbumPage(int mode) {
  if (m_pAlbumPane == nullptr) {
    auto pane = std::make_unique<skydesk::CInstagramLeftPane>();
    pane->SetMode(mode);
    if (pane->Create(m_hWnd) == nullptr) return nullptr;
    m_pAlbumPane = std::move(pane);
    m_pAlbumWindows = std::make_unique<skydesk::CAlbumPageWindows>();
    m_pAlbumWindows->viewer = skydesk::MakeAlbumPictureViewerRunner(m_pHost->Binding(), ShareDialogHooks());
    // A photo's source file lies in the disk root: the "所有文件" row shows it with its row selected.
    m_pAlbumWindows->netDiskFile = [this](HWND, const CString& name) {
      ZErozeimpl* binding = m_pHost->Binding();
      const std::wstring root = binding != nullptr ? binding->GetDiskRoot() : std::wstring();
      if (root.empty() || name.IsEmpty() || !ShowInNetDisk(desk::JoinPath(root, name.GetString())))
        PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
    };
    skydesk::SetAlbumViewWindows(m_pAlbumWindows.get());
  } else {
    m_pAlbumPane->SetMode(mode);
  }
  return m_pAlbumPane->GetHWND();
}

// The picture backup page over the session's manager, made on its first showing; null while
// the application has no manager (the slot's placeholder shows) or the skin lacks the page.
HWND CTaveloDlg::ShowPictureBackupPage() {
  if (m_pPictureBackup != nullptr) return m_pPictureBackup->GetHWND();
  picbackup::CPictureBackupManager* manager = m_pHost->PictureBackupManager();
  if (manager == nullptr) return nullptr;
  if (m_pPicturePaneHost == nullptr) m_pPicturePaneHost = std::make_unique<PicturePaneHost>(*this, *m_pHost);
  auto page = std::make_unique<picbackup_ui::CDlgPictureBackup>(*manager, *m_pPicturePaneHost, &m_pHost->Config());
  const int previous = m_nCurrentViewId;
  m_nCurrentViewId = 4;  // the page's rectangle
  const RECT rc = ViewRect();
  m_nCurrentViewId = previous;
  if (page->Create(m_hWnd, rc) == nullptr) return nullptr;
  m_pPictureBackup = std::move(page);
  m_pHost->SetPictureBackupWindow(m_pPictureBackup->GetHWND());
  return m_pPictureBackup->GetHWND();
}

void CTaveloDlg::DropPictureBackupPage() {
  if (m_pPictureBackup == nullptr) return;
  if (m_hCurrentView == m_pPictureBackup->GetHWND()) m_hCurrentView = nullptr;
  m_pHost->SetPictureBackupWindow(nullptr);
  m_pPictureBackup.reset();
}

void CTaveloDlg::ReleaseThumbnails() {
  if (m_pPictureBackup != nullptr) m_pPictureBackup->ReleaseThumbnails();
}

void CTaveloDlg::OnPictureTipTimer() {
  KillDialogTimer(kPictureTipTimer);
  CUIConfig& config = m_pHost->Config();
  if (config.GetRunBackupPhotoTips() == 0) return;
  if (!IsWindowVisible(m_hWnd) || IsIconic(m_hWnd)) {
    SetDialogTimer(kPictureTipTimer, kPictureTipHiddenMs);
    return;
  }
  if (!picbackup_ui::IsPhotoBackupTipDue(config, static_cast<std::int64_t>(std::time(nullptr))) ||
      startup::IsForegroundFullScreen()) {
    SetDialogTimer(kPictureTipTimer, kPictureTipNotDueMs);
    return;
  }
  if (PictureReminder() != nullptr) return;
  if (m_pPictureTipHost == nullptr) m_pPictureTipHost = std::make_unique<PictureReminderHost>(*m_pHost);
  m_pPictureTip = std::make_unique<picbackup_ui::CNotifyPhotoBackupWnd>(*m_pPictureTipHost);
  if (const HWND shown = m_pPictureTip->Show(m_hWnd)) SetForegroundWindow(shown);
}

picbackup_ui::CNotifyPhotoBackupWnd* CTaveloDlg::PictureReminder() const {
  return m_pPictureTip != nullptr && m_pPictureTip->GetHWND() != nullptr && IsWindow(m_pPictureTip->GetHWND())
             ? m_pPictureTip.get()
             : nullptr;
}

void CTaveloDlg::WithdrawPicturePrompt() {
  KillDialogTimer(kPictureTipTimer);
  if (PictureReminder() != nullptr) DestroyWindow(m_pPictureTip->GetHWND());
}

void CTaveloDlg::OnPictureBackupRequest() {
  m_bPictureBackupStart = true;
  // Signed in or not, the window turns to the picture backup (its page joins a scan under way;
  // a tab turned to before the session had a manager gets its page now).
  if (!IsButtonChecked(kTabPictureBackup) || m_pPictureBackup == nullptr) {
    SetButtonChecked(kTabPictureBackup, true);
    SelectTab(true);
  }
  PostMessageW(m_hWnd, WM_SHOW_LOGIN_PANEL, 0, 0);
  if (!m_pHost->CanAct()) ShowMainWindow();
}

bool CTaveloDlg::AskForPictureBackup() {
  // A request that comes while the question is open (a second start's) is left to its answer.
  if (m_bAskingPictureBackup) return false;
  if (m_pPictureTipHost == nullptr) m_pPictureTipHost = std::make_unique<PictureReminderHost>(*m_pHost);
  m_bAskingPictureBackup = true;
  const bool agreed = picbackup_ui::AskForPhotoBackup(m_hWnd, *m_pPictureTipHost);
  m_bAskingPictureBackup = false;
  return agreed;
}

void CTaveloDlg::AskAndScanPictures() {
  if (m_pHost->PictureBackupManager() == nullptr || !AskForPictureBackup()) return;
  // The page may have gone while the question was open (the session's end drops it before the
  // manager, which is not started again then).
  if (m_pPictureBackup == nullptr || m_hCurrentView != m_pPictureBackup->GetHWND()) return;
  if (picbackup::CPictureBackupManager* manager = m_pHost->PictureBackupManager()) manager->StartPictureScan();
}

void CTaveloDlg::OnPictureBackupQuestion(WPARAM kind) {
  if (!m_pHost->CanAct()) return;
  if (kind == kPictureQuestionOfRequest) {
    AskAndScanPictures();
    return;
  }
  // The first question after the sign-in: the window stays where it is unless the user agrees.
  if (m_pHost->Config().GetShowPictureBackupUI() == 0 || !AskForPictureBackup()) return;
  m_pHost->StartAgreedPictureBackup();
}

CFFPlayer& IMainWindowHost::VideoPlayer() { return CFFPlayer::Instance(); }

// WM_PLAY_URL_READY: the binding's play addresses of the video asked for last (full quality,
// smooth, and the file's path as the key), taken back by the number the binding posted; any
// other number (another process's post) plays nothing.
void CTaveloDlg::OnPlayUrlReady(WPARAM wParam) {
  std::unique_ptr<VideoPlayRecord> record = PostedRecords<VideoPlayRecord>::Take(wParam);
  IAppFileServices* files = m_pHost->FileServices();
  if (record == nullptr || files == nullptr) return;
  // An answer the user no longer waits for is not played (the tick count may not go back).
  const ULONGLONG asked = files->LastPlayRequest(), now = GetTickCount64();
  if (asked == 0 || now < asked || now - asked > kPlayAnswerMaxAgeMs) return;
  if (m_pPlayer != nullptr && !IsWindow(m_pPlayer->GetHWND())) m_pPlayer.reset();
  if (m_pPlayer == nullptr) {
    auto player = std::make_unique<CDlgFFMpegPlayer>(m_pHost->VideoPlayer(), m_hWnd);
    player->SetUiConfig(&m_pHost->Config());
    player->SetEngine(m_pHost->Binding());  // the cloud subtitle choice
    player->SetExitEvent(m_pHost->ExitEvent());  // a local subtitle chosen while the program closes
    player->SetKeepAwake([host = m_pHost](const std::wstring& key, bool on, bool keepDisplay) {
      if (keepDisplay) host->KeepDisplayAwake(key, on);
      else host->SetPreventSleep(key, on);
    });
    if (!player->CreatePlayer()) return;
    m_pPlayer = std::move(player);
  }
  const HWND window = m_pPlayer->GetHWND();
  if (IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  m_pPlayer->Play(record->address, record->name, record->path);
}

// WM_PLAYER_FORWARD: a replay for the player window, unless the program closes meanwhile.
void CTaveloDlg::OnPlayerForward() {
  if (m_pPlayer == nullptr || !IsWindow(m_pPlayer->GetHWND())) return;
  if (HANDLE exit = m_pHost->ExitEvent(); exit != nullptr && WaitForSingleObject(exit, kPlayerForwardWaitMs) != WAIT_TIMEOUT)
    return;
  PostMessageW(m_pPlayer->GetHWND(), WM_PLAYER_FORWARD, 0, 0);
}

}  // namespace desk
