// The installer window: a borderless skinned window of 607 x 366 that grows to 607 x 506
// for the install options or the licence. Its main button changes caption and meaning
// with the install; it never installs anything itself but hands the user's choices to
// the flow (install_app.h), which drives the worker, and shows the pages the flow asks
// for: preparing, ready, confirm, options, licence, busy, installing, finished, failed.
#pragma once
#include <memory>
#include <string>

#include "setup/controls.h"
#include "setup/drawing.h"
#include "setup/install_app.h"
#include "ui/window_wnd.h"

namespace setup {

// Controls of the window.
enum MainDlgControl : int {
  kIdCancel = 2,  // Esc (the dialog keys' cancel command)
  kIdMainButton = 1000,
  kIdMessageLine = 1002,
  kIdFolderLabel = 1003,
  kIdFolderEdit = 1004,
  kIdBrowse = 1005,
  kIdSpaceLine = 1006,
  kIdAgree = 1007,
  kIdClose = 1010,
  kIdLicenceEdit = 1013,
  kIdCollapse = 1014,
  kIdLicenceLink = 1015,
  kIdOpenAfter = 1016,
  kIdStatusLine = 1017,
  kIdCustomLink = 1018,
  kIdAutostart = 1019,
  kIdExpand = 1020,
};
inline constexpr UINT kMsgOtherInstaller = 5139;
inline constexpr WORD kIconResource = 128;  // the program's icon
inline constexpr int kCompactHeight = 366;
inline constexpr int kExpandedHeight = 506;
inline constexpr int kDialogWidth = 607;

class CMainDlg : public CWindowWnd, public IInstallView {
 public:
  CMainDlg(CInstallApp& app, CInstallFlow& flow);
  ~CMainDlg() override;
  LPCWSTR GetWindowClassName() const override { return L"SetupMainDlg"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Creates the window (hidden) with its controls and runs the start of its flow.
  HWND CreateDialog();

  // IInstallView
  void PostPressMainButton() override;
  void PostClose() override;
  void MakeCompact() override;
  void ShowFolderError(const std::wstring& message) override;
  void EnterBusyState(bool showMainButton, const std::wstring& buttonText) override;
  void ShowProgressPage(int state) override;
  void ShowReady() override;
  void ShowSpaceShort(const std::wstring& message) override;
  void ShowFailed(bool writeFailed) override;
  void ShowFinished(unsigned problems) override;
  void SetProgress(int percent) override;
  void ScannerPrompt() override;

  // Tests reach the controls.
  HWND Control(int id) const;
  CBitmapButtonEx& MainButton() { return mainButton_; }
  CTransparentStatic& SpaceLine() { return spaceLine_; }
  CTransparentStatic& MessageLine() { return messageLine_; }
  CVexaProgressCtrl& Progress() { return progress_; }
  CShadowView& Shadow() { return shadow_; }
  int ClientHeight() const;
  // The options' folder rule: a drive root or a folder not named "skydesk" gets it.
  void UpdateSpaceLine();

 private:
  void OnInitDialog();
  void ApplyInstallState(int state);
  void ShowMessageLine(const std::wstring& text, COLORREF colour);
  void ShowStatusLine(const std::wstring& text, COLORREF colour);
  void OnCommand(int id, int code);
  void OnInstall();
  void OnExpand();
  void OnCollapse();
  void OnToggleOptions();
  void OnLicenceLink();
  void OnAgreeClicked();
  void OnBrowse();
  void OnClose();
  // The close button may be pressed: Esc and the window manager's close follow it.
  bool MayClose() const;
  void OnPaint();
  void PaintBackground(HDC dc, const RECT& client);
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  void OnOtherInstaller(bool sameFile);
  void BringToFront();
  void EnsureShadow();
  void Resize(int height);
  void Show(int id, bool shown);
  void ShowAgreementRow(bool shown);
  void ShowFolderRow(bool shown);
  void SetMainButtonText(const std::wstring& text);
  std::wstring MainButtonText() const;
  void Repaint();

  CInstallApp& app_;
  CInstallFlow& flow_;
  bool optionsOpened_ = false;
  CMyBitmap background_;
  CBitmapButtonEx mainButton_;
  std::unique_ptr<CSkinImageList> mainImages_;
  CSimpleLabel customLink_;
  bool agreed_ = true;
  CBitmapButtonEx closeButton_;
  CTransparentStatic messageLine_;
  CTransparentStatic statusLine_;
  CSimpleLabel licenceLink_;
  CSkinCheckBox agreeBox_;
  std::wstring licenceText_;
  CVexaProgressCtrl progress_;
  CShadowView shadow_;
  CTransparentStatic folderLabel_;
  CTransparentStatic spaceLine_;
  HWND folderEdit_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND licenceEdit_ = nullptr;
  CBitmapButtonEx browseButton_;
  CSkinCheckBox openAfterBox_;
  CSkinCheckBox autostartBox_;
  CBitmapButtonEx expandButton_;
  CBitmapButtonEx collapseButton_;
};

// The licence resource's text: UTF-16LE after a 2-byte mark, (size - 4) / 2 characters.
std::wstring LoadLicenceText();

}  // namespace setup
