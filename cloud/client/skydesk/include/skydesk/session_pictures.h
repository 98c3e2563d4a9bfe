// CSessionPictures: the picture backup manager of a session and what it asks of the
// application (picbackup::IPictureBackupHost). The manager starts on the first picture
// backup request of the session ("/picbackup" on the command line, or a second start's
// request, once the client may act) or on the first showing of the main window's picture
// backup page: a request posts it 5382, the account check that follows an account switched
// since it loaded, and scans. The end of the login destroys the page (which stops the
// manager's thread) and then the manager.
//
// The uploads go through the album command manager, which the album page's model uses as
// well. The session configures it once for the signed-in account (the login host, the
// engine's transfer key) and keeps a hidden window that frees the records it posts until
// the album model's controller takes the replies over. Once the main window opened, the
// album model gets the session's account, settings, main window and usage events and
// starts (BeginAlbums); the end of the login (also an account switch) stops it after the
// picture backup, which uploads through the same manager.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "picbackup/picture_backup_manager.h"
#include "win/types.h"

namespace desk {

class CTaveloApp;

class CSessionPictures : public picbackup::IPictureBackupHost {
 public:
  explicit CSessionPictures(CTaveloApp& app);
  ~CSessionPictures() override;

  // After the main window opened: a "/picbackup" of the command line starts the manager.
  void Begin();
  // A picture backup request (a second start's, or the command line's): the list, when
  // given, is read at the next scan; the manager starts and checks the account (5382).
  void OnRequest(const std::wstring& list);
  // The scan of a request the user agreed to; false without a manager.
  bool StartScan();
  // After the main window opened: the album model for the signed-in account, over the
  // configured album manager. False (the model stays stopped) when the session has no
  // account or transfer key yet.
  bool BeginAlbums(HWND mainWindow);
  bool AlbumsBegun() const { return albumsBegun_; }
  // The end of the login.
  void End();
  picbackup::CPictureBackupManager* Manager() const { return manager_.get(); }
  // The manager, started when the client may act (the picture backup page's first showing);
  // null when it cannot start.
  picbackup::CPictureBackupManager* StartManager() { return EnsureStarted() ? manager_.get() : nullptr; }
  void SetPictureBackupWindow(HWND page) { pageWindow_ = page; }

  // Where the scan looks (the system's places by default; tests give a tree).
  void SetPlaces(const picbackup::ScanPlaces& places) {
    places_ = places;
    placesGiven_ = true;
  }

  // ---- picbackup::IPictureBackupHost (CanAct, GetAccountId and the list also run on the
  // manager's thread) ----
  bool CanAct() override;
  std::wstring GetAccountId() override;
  int GetShowPictureBackupUI() override;
  void SetShowPictureBackupUI(int value) override;
  void SetLastBackupPhotoTime(int64_t seconds) override;
  // The main window's reminder goes when a scan starts.
  void WithdrawPicturePrompt() override;
  // The main window's picture backup page, told before a backup (null before it is made).
  HWND PictureBackupWindow() override { return pageWindow_; }
  bool ParsePendingPictureList(picbackup::CPictureBackupManager& manager) override;

 private:
  bool EnsureStarted();
  bool EnsureAlbumManager();
  static LRESULT AlbumRecordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  CTaveloApp& app_;
  std::unique_ptr<picbackup::IPictureUploader> uploader_;
  std::unique_ptr<picbackup::CPictureBackupManager> manager_;
  picbackup::ScanPlaces places_;
  bool placesGiven_ = false;
  HWND albumWindow_ = nullptr;
  bool albumsBegun_ = false;  // the album model was started by this session
  HWND pageWindow_ = nullptr;  // the album manager's records, when the session started it
  std::mutex listLock_;
  std::wstring pendingList_;
};

}  // namespace desk
