// The main window's phone page ("mobile_disk\skin.xml"): the phone app's download link texted
// to the number the user types (device/phone_link.h), and the one-click install through the
// maker's phone assistant, covered when no signed assistant is installed.
#pragma once
#include <functional>
#include <memory>

#include "device/phone_link.h"
#include "ui/xml_dialog.h"

namespace device {

class CCloudMobileDialog : public CUIXmlSkinDialog {
 public:
  static constexpr const wchar_t* kSkin = L"mobile_disk\\skin.xml";
  static constexpr int kSendStat = 363, kInstallStat = 364;

  // `recordStat` records a usage statistics event (may be empty).
  explicit CCloudMobileDialog(std::function<void(int event)> recordStat = {});
  ~CCloudMobileDialog() override;

  bool OnInitDialog() override;
  // Enter sends; Esc leaves the page as it is (the base ends only pop-ups).
  void OnOK() override { SendSms(); }
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The signed phone assistant found when the page was made, empty when none.
  const CString& Assistant() const { return assistant_; }
  const CPhoneSmsForm* Form() const { return form_.get(); }

 private:
  void SendSms();
  // Copies the form's state to the number field, the button and the tips label.
  void ShowForm();

  std::function<void(int)> recordStat_;
  std::unique_ptr<CPhoneSmsForm> form_;
  CString assistant_;
  CString shownIcon_;
};

}  // namespace device
