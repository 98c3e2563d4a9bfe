// The dialog that helps the user put the phone app on a phone: the SMS with the download
// link (device/phone_link.h), the QR code picture and the way through the service's web site.
#pragma once
#include "device/phone_link.h"
#include "dialogs/com_skin_dialog.h"

namespace device {

class CPhoneInstallerDlg : public CComSkinDialog {
 public:
  enum : int { kTitle = 1001, kLimits = 1002, kSmsLine = 1003, kAssistant = 1004, kQrLine = 1005, kBanner = 1006,
               kPhone = 1007, kSend = 1008, kResult = 1009, kQrCode = 1010, kSeparator = 1011 };
  static constexpr UINT kTemplateId = 232;
  static constexpr const wchar_t* kWindowText = L"_CPhoneInstallerDlg_";

  explicit CPhoneInstallerDlg(HWND parent = nullptr);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override { SendSms(); }

  const CPhoneSmsForm& Form() const { return *form_; }
  // The signed phone assistant found at start, empty when none.
  const CString& Assistant() const { return assistant_; }
  // Closes the open installer dialog, if any.
  static void CloseInstallerWindow();

 private:
  void SendSms();
  // Copies the form's state to the number field, the button and the result label.
  void ShowForm();
  // WM_NCHITTEST: the control under the point decides.
  LRESULT HitTest(LPARAM lParam);
  std::unique_ptr<CPhoneSmsForm> form_;
  CString assistant_;
  CString idleCaption_;  // empty: the button's picture carries its caption
};

}  // namespace device
