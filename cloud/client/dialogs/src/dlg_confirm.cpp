// The confirmation box: layout by icon and button count, skin, results and check state.
#include "dialogs/dlg_confirm.h"

#include "ui/button.h"
#include "ui/label.h"


// Asks a question with one or two buttons and an optional icon and check box. The texts decide the
// layout: an empty icon name, check text or cancel text leaves that control out. Notify ends the
// dialog with IDOK or IDCANCEL, and ReadCheck first stores the box's state in m_nCheck for the
// caller.
CDlgConfirm::CDlgConfirm(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

BOOL CDlgConfirm::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(m_nWidth, m_nHeight, false);  // the modal run centres it over its owner
  SetDefaultButtons(kOk, kCancel);
  return TRUE;
}

void CDlgConfirm::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int width = c.right - c.left;
  const bool icon = !m_sIcon.empty();
  // The icon ends at 70, so the text starts at 80 beside it. The right edge works out as c.right -
  // 20 with an icon and c.right - 50 without, which gives equal margins in the second case.
  const int x0 = icon ? 80 : 50;
  if (icon) AddLabel(kIcon, c.left + 20, c.top + 60, c.left + 70, c.top + 110);
  if (CUILabel* message = AddLabel(kMessage, c.left + x0, c.top + 60, c.left + x0 + width - 100, c.top + 110))
    message->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  if (!m_sCheckText.empty()) {
    if (CUIButton* check = AddButton(kCheck, c.left + x0, c.top + 120, c.left + x0 + width - 100, c.top + 142)) {
      check->SetButtonType(UIBTN_CHECKBOX);
      check->SetChecked(m_nCheck == 1);
    }
  }
  const int top = c.bottom - 38;
  // The pair is 180 wide: two buttons of 75 with a gap of 30. For a width of 380, a single button
  // spans 140 to 240, and the pair spans 100 to 175 and 205 to 280.
  if (m_sCancel.empty()) {
    const int x = c.left + (width - 100) / 2;
    AddButton(kOk, x, top, x + 100, top + 23);
  } else {
    const int x = c.left + (width - 180) / 2;
    AddButton(kOk, x, top, x + 75, top + 23);
    AddButton(kCancel, x + 105, top, x + 180, top + 23);
  }
}

void CDlgConfirm::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  // Without an icon name the label was not created, so the lookup gives null and the image is
  // skipped.
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon))) {
    TUIImageInfo image;
    if (LoadImage(m_sIcon.c_str(), image)) icon->SetImage(image.pImage);
  }
  SetLabelFont(kMessage, L"com_dlg_gray");
  SetButtonTextStyles(kCheck, L"com_dlg_gray");
  DressButton(kOk, true);
  DressButton(kCancel, false);
}

void CDlgConfirm::InitControlTexts() {
  SetControlText(kFrameTitle, m_sTitle.c_str());
  SetControlText(kMessage, m_sMessage.c_str());
  SetControlText(kCheck, m_sCheckText.c_str());
  SetControlText(kOk, m_sOk.c_str());
  SetControlText(kCancel, m_sCancel.c_str());
}

// A box that was not created counts as unticked and gives 0.
void CDlgConfirm::ReadCheck() {
  auto* check = dynamic_cast<CUIButton*>(GetControl(kCheck));
  m_nCheck = check != nullptr && check->IsChecked() ? 1 : 0;
}

void CDlgConfirm::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    // Closing from the frame does not read the box, so m_nCheck keeps the value it had before,
    // unlike with the cancel button.
    case kFrameClose:
      EndDialog(IDCANCEL);
      break;
    case kCancel:
      ReadCheck();
      EndDialog(IDCANCEL);
      break;
    case kOk:
      ReadCheck();
      EndDialog(IDOK);
      break;
    default:
      break;
  }
}
