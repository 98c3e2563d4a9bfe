// The session's picture backup manager and the application's answers to it.
#include "skydesk/session_pictures.h"

#include "albums/album_model.h"
#include "device/phone_installer_dialog.h"
#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "photo/album_cmd_mgr.h"
#include "photo/album_records.h"
#include "photo/picture_backup_link.h"
#include "picbackup/picture_list.h"
#include "picbackup/thumbs_mgr.h"
#include "skydesk/app.h"
#include "skydesk/login_mgr.h"
#include "skydesk/main_dlg.h"
#include "skydesk/session_backup.h"
#include "owned_window.h"
#include "win/folders.h"

namespace desk {

namespace {

// The album manager's transfer progress, when the session started it.
constexpr UINT kAlbumProgressMessage = WM_USER + 5200;

}  // namespace

CSessionPictures::CSessionPictures(CTaveloApp& app) : app_(app) {}

CSessionPictures::~CSessionPictures() { End(); }

void CSessionPictures::Begin() {
  if (!app_.Flags().pictureBackupStart) return;
  app_.MutableFlags().pictureBackupStart = 0;
  OnRequest(app_.Flags().pictureBackupList);
  app_.MutableFlags().pictureBackupList.clear();
}

void CSessionPictures::OnRequest(const std::wstring& list) {
  if (!list.empty()) {
    std::lock_guard<std::mutex> hold(listLock_);
    pendingList_ = list;
  }
  if (!EnsureStarted()) return;
  // The account check follows an account switched since the manager loaded. The scan waits
  // for the main window: its page listens first, then the user is asked (StartScan).
  PostMessageW(manager_->Window(), picbackup::kMsgAccountCheck, 0, 0);
}

bool CSessionPictures::StartScan() {
  if (manager_ == nullptr) return false;
  manager_->StartPictureScan();
  return true;
}

void CSessionPictures::WithdrawPicturePrompt() {
  if (CTaveloDlg* main = app_.MainWindow()) main->WithdrawPicturePrompt();
}

bool CSessionPictures::BeginAlbums(HWND mainWindow) {
  if (albumsBegun_) return true;
  if (!EnsureAlbumManager()) {
    app_.WriteLog(L"album", L"the album model waits: no account or transfer key");
    return false;
  }
  skydesk::AlbumEnvironment environment;  // the process-wide manager, the user's data folder
  environment.accountId = app_.Config().GetLastAccount();
  environment.config = &app_.Config();
  environment.mainWindow = mainWindow;
  environment.recordStat = [this](int id) { app_.Backup().RecordStatEvent(id); };
  environment.log = [this](const CString& line) { app_.WriteLog(L"album", line.GetString()); };
  environment.openPhoneInstaller = [this](HWND owner) {  // modal over the main window
    const HWND top = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
    device::CPhoneInstallerDlg installer(top);
    app_.SetModalDialogActive(true);
    installer.DoModal(top);
    app_.SetModalDialogActive(false);
    if (CTaveloDlg* main = app_.MainWindow()) main->OnPhoneInstallerClosed();
  };
  skydesk::CPhotoAblumModel& model = skydesk::GetPhotoAblumModel();
  model.SetEnvironment(environment);
  model.Init();
  albumsBegun_ = true;
  return true;
}

void CSessionPictures::End() {
  // The page listens to the manager: it goes first.
  if (manager_ != nullptr && app_.MainWindow() != nullptr) app_.MainWindow()->DropPictureBackupPage();
  if (manager_ != nullptr) manager_->Stop();
  manager_.reset();
  uploader_.reset();
  if (albumsBegun_) {
    // The store and the controller go and the manager stops; the model outlives the
    // session, so it keeps nothing of this one (the settings, the sinks over the app).
    skydesk::CPhotoAblumModel& model = skydesk::GetPhotoAblumModel();
    model.Uninit();
    model.SetEnvironment(skydesk::AlbumEnvironment{});
    albumsBegun_ = false;
  }
  if (albumWindow_ != nullptr) {
    skydesk::CCloudCmdAlbumMgr::Instance().Stop();
    // Records the manager posted before it stopped are still queued: freed here, since a
    // destroyed window's messages are dropped.
    MSG queued;
    while (PeekMessageW(&queued, albumWindow_, 0, 0, PM_REMOVE))
      AlbumRecordProc(queued.hwnd, queued.message, queued.wParam, queued.lParam);
    DestroyOwnedWindow(albumWindow_);
  }
}

bool CSessionPictures::EnsureStarted() {
  if (manager_ != nullptr) return true;
  if (!app_.CanAct() || !EnsureAlbumManager()) return false;
  skydesk::CCloudCmdAlbumMgr& albums = skydesk::CCloudCmdAlbumMgr::Instance();
  const std::wstring cacheRoot = app_.Config().GetCacheRootPath().GetString();
  picbackup::PictureBackupSettings settings;
  settings.appDataDir = GetAppDataDir(true).GetString();
  settings.thumbBase = albums.GetThumbFolder().GetString();
  if (settings.thumbBase.empty()) settings.thumbBase = cacheRoot + L"/thumbs_backup";
  settings.places = placesGiven_ ? places_ : picbackup::ScanPlaces::FromSystem(cacheRoot);
  uploader_ = picbackup::MakeAlbumUploader(albums);
  manager_ = std::make_unique<picbackup::CPictureBackupManager>(*this, *uploader_, settings, picbackup::GetThumbsMgr());
  manager_->Startup();
  return true;
}

bool CSessionPictures::EnsureAlbumManager() {
  skydesk::CCloudCmdAlbumMgr& albums = skydesk::CCloudCmdAlbumMgr::Instance();
  if (albums.IsRunning() && albumWindow_ == nullptr) return true;  // started by its own window
  if (albumWindow_ != nullptr) return true;
  skydesk::AlbumMgrSettings settings;
  settings.accountId = app_.Config().GetLastAccount();
  settings.cacheRoot = app_.Config().GetCacheRootPath();
  settings.apiHost = LoginHostOf(win::ProgramDir()).c_str();
  settings.channelId = app_.Flags().partnerId.c_str();
  if (app_.Engine().GetTransKey(settings.transferKey, settings.transferIv) == 0 || settings.accountId.IsEmpty())
    return false;
  albumWindow_ = CreateOwnedWindow(L"skydesk_album_records", &CSessionPictures::AlbumRecordProc, this, HWND_MESSAGE);
  if (albumWindow_ == nullptr) return false;
  albums.Configure(settings);
  albums.Start(albumWindow_, kAlbumProgressMessage);
  return true;
}

LRESULT CSessionPictures::AlbumRecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The album manager hands its records to PostedRecords and posts their numbers: taken
  // back here and dropped (the picture backup hears of its uploads through its link). A
  // number the manager did not hand out takes nothing.
  if (message == skydesk::kPictureBackupUploadMessage) {
    PostedRecords<skydesk::PhotoCopyItem>::Take(static_cast<std::uintptr_t>(wParam));
    return 0;
  }
  if (message == kAlbumProgressMessage) {
    PostedRecords<skydesk::TransferProgress>::Take(static_cast<std::uintptr_t>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- picbackup::IPictureBackupHost ------------------------------------------------------------

bool CSessionPictures::CanAct() { return app_.CanAct(); }

std::wstring CSessionPictures::GetAccountId() { return app_.Config().GetLastAccount().GetString(); }

int CSessionPictures::GetShowPictureBackupUI() { return app_.Config().GetShowPictureBackupUI(); }

void CSessionPictures::SetShowPictureBackupUI(int value) { app_.Config().SetShowPictureBackupUI(value); }

void CSessionPictures::SetLastBackupPhotoTime(int64_t seconds) { app_.Config().SetLastBackupPhotoTime(seconds); }

bool CSessionPictures::ParsePendingPictureList(picbackup::CPictureBackupManager& manager) {
  std::wstring list;
  {
    std::lock_guard<std::mutex> hold(listLock_);
    list = pendingList_;
  }
  if (list.empty()) return false;
  const bool read = picbackup::ParsePicBackupList(
      list, [&](const std::wstring& path) { manager.AddListedPath(path); },
      [&](const std::wstring& line) { app_.WriteLog(L"picbackup_parser", line); });
  if (read) {
    std::lock_guard<std::mutex> hold(listLock_);
    pendingList_.clear();
  }
  return read;
}

}  // namespace desk
