// The main window's phone page (see mobile_page.h).
#include "device/mobile_page.h"

#include "ui/label.h"
#include "ui/skin_manager.h"

namespace device {

namespace {
// Runs the page's text-message form: clicks and the typed number go to a CPhoneSmsForm, and
// ShowForm copies that form's view back into the controls. The form lives from OnInitDialog to
// WM_DESTROY, and in between HandleMessage offers it window messages before the base class sees
// them.
constexpr const wchar_t* kIdleCaption = L"免费发送";
}  // namespace

CCloudMobileDialog::CCloudMobileDialog(std::function<void(int event)> recordStat)
    : recordStat_(std::move(recordStat)) {
  SetSkinFile(kSkin);
}

CCloudMobileDialog::~CCloudMobileDialog() = default;

bool CCloudMobileDialog::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  // Without a signed assistant the one-click line is covered and its link taken away.
  if (!FindPhoneAssistant(assistant_)) {
    SetVisible(L"LabelCover", true);
    SetVisible(L"LinkInstall", false);
  }
  form_ = std::make_unique<CPhoneSmsForm>(m_hWnd, kIdleCaption);
  ShowForm();
  return true;
}

void CCloudMobileDialog::SendSms() {
  // There is no form before OnInitDialog has made it or after WM_DESTROY.
  if (form_ == nullptr) return;
  form_->SetPhone(GetControlText(L"EditPhone").GetData());
  // A number given counts as a send, whether or not the request could start.
  const bool typed = !form_->View().phone.IsEmpty();
  form_->SendSms();
  if (typed && recordStat_) recordStat_(kSendStat);
  ShowForm();
}

void CCloudMobileDialog::ShowForm() {
  const PhoneSmsView& view = form_->View();
  // The edit box is written only when its text differs from the form's, so a plain refresh leaves
  // it alone.
  if (GetControlText(L"EditPhone") != view.phone.GetString()) SetText(L"EditPhone", view.phone.GetString());
  SetText(L"BtnSend", view.buttonText.GetString());
  SetEnabled(L"BtnSend", view.enabled);
  SetEnabled(L"EditPhone", view.enabled);
  SetText(L"LabelTips", view.resultText.GetString());
  if (view.resultIcon != shownIcon_) {
    // The name is remembered before the image is looked up, so a failed lookup is not repeated
    // until the name changes.
    shownIcon_ = view.resultIcon;
    TUIImageInfo icon;
    CSkinManager* skin = GetSkinManager();
    if (CUILabel* tips = FindLabel(L"LabelTips"); tips != nullptr && skin != nullptr &&
                                                  skin->GetImage(view.resultIcon.GetString(), icon))
      tips->SetImage(icon.pImage);
  }
}

void CCloudMobileDialog::Notify(TNotifyUI& msg) {
  if (msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (msg.Type == NotifyClick && name == L"BtnSend") {
      SendSms();
    } else if (msg.Type == NotifyLink && name == L"LinkInstall") {
      InstallViaPhoneAssistant(assistant_);
      if (recordStat_) recordStat_(kInstallStat);
    }
  }
  CUIXmlSkinDialog::Notify(msg);
}

LRESULT CCloudMobileDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (form_ != nullptr && form_->TakeMessage(msg, wParam)) {
    ShowForm();
    return 0;
  }
  // The form was given this window's handle, so it goes while the window still exists; later
  // messages pass it by through the null test above.
  if (msg == WM_DESTROY) form_.reset();
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace device
