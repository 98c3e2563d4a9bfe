// The phone app installer dialog (see phone_installer_dialog.h).
#include "device/phone_installer_dialog.h"

#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "win/window.h"

namespace device {

namespace {

constexpr int kWidth = 650, kHeight = 420;
constexpr const wchar_t* kDot = L"PhoneInstaller\\dot.png";
// The site's address the user opens on the phone when no one-click install is offered.
constexpr const wchar_t* kWebSiteLine = L"<b>在手机浏览器中访问 m.vexa.example 下载安装</b>";
constexpr const wchar_t* kAssistantLine = L"<b>使用Vexa手机助手</b>（限Android安卓手机）   <c #000fff><a>一键安装</a></c>";

// Puts a skin picture on a label or picture control; a missing image leaves it plain.
void SetPicture(CComSkinDialog& dlg, int id, const wchar_t* name) {
  TUIImageInfo image;
  CComSkinDialog::LoadImage(name, image);
  if (auto* label = dynamic_cast<CUILabel*>(dlg.GetControl(id)); label != nullptr) label->SetImage(image.pImage);
}

// A label that shows an icon of `size` pixels at its left and its text behind it.
void SetIconLayout(CComSkinDialog& dlg, int id, int size) {
  auto* label = dynamic_cast<CUILabel*>(dlg.GetControl(id));
  if (label == nullptr) return;
  const RECT pos = label->GetPos();
  const int height = pos.bottom - pos.top;
  const int top = (height - size) / 2;
  label->SetIconRect(0, top, size, top + size);
  label->SetTextRect(size + 6, 0, pos.right - pos.left, height);
}

}  // namespace

CPhoneInstallerDlg::CPhoneInstallerDlg(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

BOOL CPhoneInstallerDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(kWidth, kHeight, false);
  form_ = std::make_unique<CPhoneSmsForm>(m_hWnd, idleCaption_);
  SetWindowTextW(m_hWnd, kWindowText);
  SetDefaultButtons(kSend, kFrameClose);
  ShowForm();
  return TRUE;
}

void CPhoneInstallerDlg::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int x = c.left + 40, y = c.top + 50;
  AddLabel(kTitle, x, y, c.right - 40, y + 30);
  AddLabel(kLimits, x, y + 34, c.right - 40, y + 54);
  AddImage(kSeparator, x, y + 64, c.right - 40, y + 66);
  AddLabel(kSmsLine, x, y + 80, x + 300, y + 100);
  AddEdit(kPhone, x, y + 110, x + 195, y + 140);
  AddButton(kSend, x + 205, y + 108, x + 301, y + 143);
  AddLabel(kResult, x, y + 150, x + 330, y + 172);
  AddImage(kBanner, x, y + 185, x + 252, y + 253);
  AddLabel(kQrLine, x + 380, y + 80, c.right - 20, y + 100);
  AddImage(kQrCode, x + 390, y + 110, x + 510, y + 230);
  AddLabel(kAssistant, x, y + 270, c.right - 40, y + 292);
}

void CPhoneInstallerDlg::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kTitle, L"phone_installer_title");
  SetLabelFont(kSmsLine, L"bold");
  SetLabelFont(kQrLine, L"bold");
  for (int id : {kLimits, kResult, kAssistant}) SetLabelFont(id, L"default");
  for (int id : {kSmsLine, kQrLine, kAssistant}) {
    SetPicture(*this, id, kDot);
    SetIconLayout(*this, id, 12);
  }
  SetIconLayout(*this, kResult, 22);
  // Without its picture the send button takes the common look and its caption.
  TUIImageInfo sendLook;
  if (LoadImage(L"PhoneInstaller\\btn_send_msg.png", sendLook, 4)) {
    if (auto* send = dynamic_cast<CUIButton*>(GetControl(kSend)); send != nullptr) send->SetImage(sendLook);
    SetButtonTextStyles(kSend, L"white");
  } else {
    DressButton(kSend, true);
    idleCaption_ = L"免费发送";
  }
  SetPicture(*this, kQrCode, L"PhoneInstaller\\mark.png");
  SetPicture(*this, kBanner, L"PhoneInstaller\\banner.png");
  SetPicture(*this, kSeparator, L"PhoneInstaller\\sep.png");
}

void CPhoneInstallerDlg::InitControlTexts() {
  SetControlText(kFrameTitle, L"使用手机云盘");
  SetControlText(kTitle, L"安装Vexa云盘手机版，随时随地查看文件");
  SetControlText(kLimits, L"限Android安卓手机 和 iPhone苹果手机");
  SetControlText(kSmsLine, L"<b>通过手机短信安装</b>");
  SetControlText(kQrLine, L"<b>通过扫描二维码下载</b>");
  // The one-click line only with a signed assistant on this computer.
  SetControlText(kAssistant, FindPhoneAssistant(assistant_) ? kAssistantLine : kWebSiteLine);
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kPhone)); edit != nullptr) {
    edit->SetDefaultText(L"请输入您的手机号");
    edit->SetLimitText(20);
    edit->SetEditMargin(4, 4);
    TUIImageInfo field;
    if (LoadImage(L"PhoneInstaller\\edit_bkgnd.png", field)) edit->SetBkImage(field.pImage, 1, 0, 0, 0, 0);
    else edit->SetBorder(true);
  }
}

void CPhoneInstallerDlg::SendSms() {
  if (CUIControl* edit = GetControl(kPhone)) form_->SetPhone(edit->GetText().GetData());
  form_->SendSms();
  ShowForm();
}

void CPhoneInstallerDlg::ShowForm() {
  const PhoneSmsView& view = form_->View();
  if (CUIControl* edit = GetControl(kPhone); edit != nullptr && edit->GetText().GetData() != view.phone)
    edit->SetText(view.phone.GetString());
  SetControlText(kSend, view.buttonText.GetString());
  SetControlEnabled(kSend, view.enabled);
  SetControlEnabled(kPhone, view.enabled);
  SetControlText(kResult, view.resultText.GetString());
  if (!view.resultIcon.IsEmpty()) SetPicture(*this, kResult, view.resultIcon.GetString());
}

void CPhoneInstallerDlg::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.Type == NotifyLink) {
    InstallViaPhoneAssistant(assistant_);
    return;
  }
  if (msg.Type != NotifyClick) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kFrameClose) EndDialog(IDCANCEL);
  else if (id == kSend) SendSms();
}

LRESULT CPhoneInstallerDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (form_ != nullptr && form_->TakeMessage(msg, wParam)) {
    ShowForm();
    return 0;
  }
  if (msg == WM_NCHITTEST) return HitTest(lParam);
  if (msg == WM_DESTROY) form_.reset();
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

LRESULT CPhoneInstallerDlg::HitTest(LPARAM lParam) {
  POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
           static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
  ScreenToClient(m_hWnd, &pt);
  // Buttons, the number field and labels with a link take the mouse; the background and
  // plain labels drag the dialog.
  CUIControl* c = FindControlAt(pt);
  if (c == nullptr) return HTCAPTION;
  const std::wstring kind = c->GetClass();
  if (kind == L"ButtonUI" || kind == L"EditUI") return HTCLIENT;
  if (kind == L"LabelPanelUI") {
    const std::wstring text = c->GetText().GetData();
    const size_t link = text.find(L"<a");
    if (link != std::wstring::npos && link > 0) return HTCLIENT;
  }
  return HTCAPTION;
}

void CPhoneInstallerDlg::CloseInstallerWindow() {
  if (HWND open = FindWindowW(nullptr, kWindowText)) PostMessageW(open, WM_CLOSE, 0, 0);
}

}  // namespace device
