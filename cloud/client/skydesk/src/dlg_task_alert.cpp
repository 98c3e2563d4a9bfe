// The reward reminder pop-up: its place, its texts and its two buttons.
#include "skydesk/dlg_task_alert.h"

#include "ui/button.h"
#include "ui/label.h"

namespace desk {

namespace {
constexpr int kBandHeight = 26;
constexpr int kMargin = 12;
}  // namespace

// Leaves 10 pixels to the right and 15 below. For an area ending at 1920, 1040 and a 200 x 100
// window, the corner is 1920 - 10 - 200 = 1710 and 1040 - 15 - 100 = 925.
POINT TaskAlertPlace(const RECT& area, int width, int height) {
  return POINT{area.right - 10 - width, area.bottom - 15 - height};
}

CDlgTaskAlert::CDlgTaskAlert(HWND owner, ITaskAlertHost* host)
    : CComSkinDialog(kTemplateId, owner), m_hOwner(owner), m_pHost(host) {
  m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 0;
}

CDlgTaskAlert::~CDlgTaskAlert() {
  // The window may already be gone through one of its buttons, so the handle is tested before it
  // is used.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

bool CDlgTaskAlert::IsShown() const { return m_hWnd != nullptr && IsWindow(m_hWnd) && IsWindowVisible(m_hWnd); }

// Creates the window on the first call and again after it was closed; a living one is just moved
// and shown. False means only that creation failed.
bool CDlgTaskAlert::Show() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) {
    if (CWindowWnd::Create(m_hOwner, kTitleText, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, kWidth, kHeight) ==
        nullptr)
      return false;
  }
  // Creation puts the window at 0, 0, so it is placed before it becomes visible. The position is
  // worked out at each call, since the owner may have moved or been minimized. SW_SHOWNA and
  // SWP_NOACTIVATE leave the keyboard focus where the user has it.
  Place();
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  return true;
}

void CDlgTaskAlert::Close() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

void CDlgTaskAlert::Place() {
  RECT area{0, 0, 0, 0};
  // Over the main window while the user sees it, else over the desktop's corner.
  if (m_hOwner != nullptr && IsWindowVisible(m_hOwner) && !IsIconic(m_hOwner)) GetWindowRect(m_hOwner, &area);
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const POINT at = TaskAlertPlace(area, kWidth, kHeight);
  SetWindowPos(m_hWnd, nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgTaskAlert::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Controls come first: the skin and text steps look them up by id.
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  if (UseLayered()) UpdateLayered(255, true);
  else ApplyWindowRegion(nullptr, 0, 50);
  return TRUE;
}

void CDlgTaskAlert::CreateFrameControls() {
  SetLayoutPos(RECT{0, 0, kWidth, kHeight});
  AddLabel(kIcon, 6, 5, 22, 21);
  if (CUILabel* title = AddLabel(kTitle, 26, 4, kWidth - 44, kBandHeight - 4)) title->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  if (CUIButton* close = AddButton(kClose, kWidth - 41, 1, kWidth - 4, 23)) SetControlStretch(close, 15);
  // The text ends at kHeight - 40 and the button starts at kHeight - 34, which leaves 6 pixels
  // between them. Changing one of these offsets means checking the other.
  if (CUILabel* text = AddLabel(kText, kMargin, kBandHeight + 8, kWidth - kMargin, kHeight - 40))
    text->SetTextStyle(DT_WORDBREAK);
  if (CUIButton* show = AddButton(kShowRewards, kWidth - kMargin - 90, kHeight - 34, kWidth - kMargin, kHeight - 8))
    show->SetShowHand(true, false);
}

void CDlgTaskAlert::InitFrameSkin() {
  TUIImageInfo icon, close;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kIcon)); label != nullptr && LoadImage(L"icon_common_icon.png", icon))
    label->SetImage(icon.pImage);
  // Without the skin's pictures the buttons keep their captions, so they stay usable.
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kClose)); b != nullptr) {
    if (LoadImage(L"close.png", close, 3)) b->SetImage(close);
    else b->SetText(L"×");
    b->SetToolTip(L"关闭");
  }
  SetLabelFont(kTitle, L"bold");
  SetLabelFont(kText, L"default");
}

void CDlgTaskAlert::InitControlTexts() {
  SetControlText(kTitle, kTitleText);
  SetControlText(kText, kAlertText);
  SetControlText(kShowRewards, kShowRewardsText);
}

// Both buttons close the pop-up by a posted WM_CLOSE, so the window and the sending control still
// exist while this notification is being handled. The host may be null; the pop-up then just
// closes.
void CDlgTaskAlert::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kShowRewards) {
    // The pop-up goes first: the view coming forward must not find it over the list.
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    if (m_pHost != nullptr) m_pHost->ShowRewardTasks();
  } else if (id == kClose) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
}

LRESULT CDlgTaskAlert::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // Only the window ends here. Show tests the handle and makes a new window when it is needed
    // again.
    DestroyWindow(m_hWnd);
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
