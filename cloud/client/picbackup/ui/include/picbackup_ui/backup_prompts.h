// The picture backup's three small prompts: the reminder to back up again when the last
// scan is a week old (CNotifyPhotoBackupWnd), the question before the first backup the
// client starts by itself (AskForPhotoBackup, CAskForPhotoBackupWnd), and the picture
// viewer's offer to install the network-album program (ShouldOfferVistro,
// CNotifyInstallVistroWnd). Each remembers "do not show again" in the UI configuration
// and records its usage-statistics events through the host.
//
// The offer starts the maker's installer "inst.exe" beside the program only when the
// file carries the maker's signature (a damaged file gets the damaged-file prompt and
// ends the program, as every verified start does), and hands it the package address of
// the setting "VistroPackageUrl", which must be an https address (else the default).
#pragma once
#include <cstdint>
#include <string>

#include "ui/popup_window.h"

class CUIConfig;

namespace picbackup_ui {

// What the prompts need of the application.
class IPhotoPromptHost {
 public:
  virtual ~IPhotoPromptHost() = default;
  virtual CUIConfig& Config() = 0;
  virtual void RecordStatEvent(int id) = 0;
  // The application's picture backup request without a path list: it shows the picture
  // backup view, asks the first question when due and starts a scan.
  virtual void OnPictureBackupRequest() = 0;
  // Seconds since 1970.
  virtual std::int64_t Now();
  // The update configuration the updater downloads (its "switch" section).
  virtual std::wstring UpdateConfigFile() { return std::wstring(); }
  // The folder of the running program.
  virtual std::wstring ProgramFolder();
  // Starts the installer through the shell after the signature check; false when it was
  // not started.
  virtual bool StartInstaller(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder);
};

inline constexpr std::int64_t kPhotoTipInterval = 604800;  // seven days
inline constexpr const wchar_t* kNotifyBackupSkin = L"picture_bakcup\\skin_notifybackup.xml";
inline constexpr const wchar_t* kNotifyBackupCaption = L"Vexa云盘 - 照片备份";
inline constexpr const wchar_t* kAskBackupSkin = L"picture_bakcup\\skin_ask_backup.xml";
inline constexpr const wchar_t* kAskBackupCaption = L"Vexa云盘 - 照片备份 - 询问";
inline constexpr const wchar_t* kInstallViewerSkin = L"public\\skin_notify_intall_viewer.xml";
inline constexpr const wchar_t* kInstallViewerCaption = L"XmlSkinWindow";
inline constexpr const wchar_t* kVistroPackagePath = L"/pellor/VexaAblum_formnimbal.cab";
inline constexpr const wchar_t* kDefaultVistroPackageUrl = L"https://dl.vexa.example/pellor/VexaAblum_formnimbal.cab";

// The last scan is at least seven days old (false when no scan time is stored).
bool IsPhotoBackupTipDue(CUIConfig& config, std::int64_t now);
// The first question; true at once when the user was asked before or said not to ask.
bool AskForPhotoBackup(HWND owner, IPhotoPromptHost& host);
bool ShouldOfferVistro(IPhotoPromptHost& host);
// HKLM "...\Uninstall\Vexa网络相册" has a non-empty "InstallLocation".
bool IsNetworkAlbumInstalled();
// The package address handed to the installer: the setting when it is an https address.
std::wstring VistroPackageUrl(CUIConfig& config);

// A prompt over a skin of the default package with its host.
class CPhotoPromptWnd : public CUIXmlSkinWindow {
 public:
  explicit CPhotoPromptWnd(IPhotoPromptHost& host) : m_host(host) {}
  // Tool window sized to the skin's root; the window stays empty when the skin is missing.
  void OnCreate() override;
  bool SkinLoaded() const { return m_loaded; }

 protected:
  // The control the notification comes from, for a click or (when asked) a link.
  static CStdString SenderOf(const TNotifyUI& msg, bool links);
  IPhotoPromptHost& m_host;
  bool m_loaded = false;
};

class CNotifyPhotoBackupWnd : public CPhotoPromptWnd {
 public:
  using CPhotoPromptWnd::CPhotoPromptWnd;
  // Shows the reminder over the main window (a new window each time).
  HWND Show(HWND mainWindow) { return Init(mainWindow, kNotifyBackupSkin, kNotifyBackupCaption, nullptr); }
  void Notify(TNotifyUI& msg) override;
};

class CAskForPhotoBackupWnd : public CPhotoPromptWnd {
 public:
  using CPhotoPromptWnd::CPhotoPromptWnd;
  void Notify(TNotifyUI& msg) override;
  void OnFinalMessage(HWND hwnd) override;
  bool Accepted() const { return m_accepted; }

 private:
  bool m_accepted = false;
};

class CNotifyInstallVistroWnd : public CPhotoPromptWnd {
 public:
  using CPhotoPromptWnd::CPhotoPromptWnd;
  // The offer, modal over the viewer.
  void Run(HWND viewer);
  void Notify(TNotifyUI& msg) override;
  void OnFinalMessage(HWND hwnd) override;
};

}  // namespace picbackup_ui
