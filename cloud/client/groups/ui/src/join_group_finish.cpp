// The join-finished message: two buttons centred as a pair under the message.
#include "groups_ui/join_group_finish.h"

#include "ui/button.h"
#include "ui/label.h"

namespace skydesk {

CDlgJoinGroupFinish::CDlgJoinGroupFinish(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

BOOL CDlgJoinGroupFinish::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(350, 180, true);
  return TRUE;
}

void CDlgJoinGroupFinish::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  if (CUILabel* message = AddLabel(kMessage, c.left + 40, c.top + 65, c.left + width, c.top + 115))
    message->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  const int left = c.left + (width - 150) / 2;
  AddButton(kFirst, left, c.bottom - 36, left + 80, c.bottom - 12);
  AddButton(kSecond, left + 90, c.bottom - 36, left + 170, c.bottom - 12);
}

void CDlgJoinGroupFinish::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kMessage, L"default");
  TUIImageInfo image;
  for (int id : {static_cast<int>(kFirst), static_cast<int>(kSecond)}) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id)); button != nullptr &&
                                                                   LoadImage(L"btn_common_button1.png", image, 4))
      button->SetImage(image);
    SetButtonTextStyles(id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                        L"setting_btn_cancel_d");
  }
}

void CDlgJoinGroupFinish::InitControlTexts() {
  SetControlText(kFrameTitle, L"Vexa云盘");
  SetControlText(kMessage, m_sMessage.c_str());
  SetControlText(kFirst, m_sButton.empty() ? L"刷新" : m_sButton.c_str());
  SetControlText(kSecond, L"取消");
}

void CDlgJoinGroupFinish::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kFirst:
      EndDialog(IDOK);
      break;
    case kSecond:
    case kFrameClose:
      EndDialog(IDCANCEL);
      break;
    case kFrameMinimize:
      ShowWindow(GetHWND(), SW_MINIMIZE);
      break;
    default:
      break;
  }
}

}  // namespace skydesk
