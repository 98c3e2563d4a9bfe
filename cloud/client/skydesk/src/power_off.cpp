// The power-off count-down and the system's ordinary shut-down over logind.
#include "skydesk/power_off.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

#include "setting_buttons.h"
#include "ui/button.h"
#include "ui/label.h"

namespace desk {

namespace {
// Runs a count-down window that ends in a system power-off unless it is cancelled. Show creates
// the window, OnInitDialog starts the count and two timers, and OnTimer or Notify ends it through
// Finish. Finish only records the choice and posts WM_CLOSE; the power-off request goes out from
// OnDestroy. LogindShutdown carries that request over the system bus and reports whether it was
// accepted.
class LogindShutdown : public ISystemShutdown {
 public:
  bool PowerOff() override {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "PowerOff");
    call << false;  // not interactive: no password prompt; refused without the right
    // Blocks the calling thread for up to 10000 ms; a timeout or a refusal comes back as an error
    // message and so yields false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
  }
};
}  // namespace

std::unique_ptr<ISystemShutdown> MakeLogindShutdown() { return std::make_unique<LogindShutdown>(); }

std::wstring PowerOffCountText(int seconds) {
  wchar_t text[96];
  std::swprintf(text, 96, L"如不取消，电脑将在 <c #F69305>%02d </c>秒后关闭", seconds);
  return text;
}

// The shut-down object is held by reference and must outlive the dialog; either callback may be
// empty, as OnDestroy tests both.
CDlgPowerOff::CDlgPowerOff(ISystemShutdown& shutdown, std::function<void()> cancelled, std::function<void()> refused)
    : CComSkinDialog(kTemplateId, nullptr), m_shutdown(shutdown), m_cancelled(std::move(cancelled)),
      m_refused(std::move(refused)) {}

// A window that already exists is only raised, so a second call does not restart the count.
bool CDlgPowerOff::Show() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) {
    if (Create(nullptr, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 380, 181) == nullptr) return false;
  }
  BringToFront();
  return true;
}

BOOL CDlgPowerOff::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // InitControlTexts prints this value, so it is set ahead of StandardStart.
  m_nSeconds = kSeconds;
  m_bShutDown = false;
  SetWindowPos(m_hWnd, nullptr, 0, 0, 380, 181, SWP_NOZORDER | SWP_NOACTIVATE);
  StandardStart(380, 181, true);
  SetDialogTimer(kCountTimer, 1000);
  SetDialogTimer(kFrontTimer, 100);
  return TRUE;
}

void CDlgPowerOff::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  AddLabel(kIcon, c.left + 25, c.top + 56, c.left + 77, c.top + 108);
  AddLabel(kMessage, c.left + 80, c.top + 62, c.left + 280, c.top + 78);
  AddLabel(kCount, c.left + 82, c.top + 83, c.left + 282, c.top + 99);
  AddButton(kShutDownNow, c.left + 205, c.bottom - 38, c.left + 275, c.bottom - 14);
  AddButton(kCancel, c.left + 286, c.bottom - 38, c.left + 356, c.bottom - 14);
}

void CDlgPowerOff::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kIcon)); icon != nullptr && LoadImage(L"update_sts_warning.png", image))
    icon->SetImage(image.pImage);
  DressSettingButtons(*this, kShutDownNow, kCancel);
}

void CDlgPowerOff::InitControlTexts() {
  SetControlText(kFrameTitle, L"自动关机");
  SetControlText(kMessage, L"云盘传输完成，将自动关机！");
  SetControlText(kCount, PowerOffCountText(m_nSeconds).c_str());
  SetControlText(kShutDownNow, L"立即关机");
  SetControlText(kCancel, L"取消");
}

void CDlgPowerOff::BringToFront() {
  if (m_hWnd == nullptr) return;
  ::ShowWindow(m_hWnd, SW_SHOW);
  SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hWnd);
}

void CDlgPowerOff::OnTimer(UINT_PTR id) {
  if (id == kCountTimer) {
    // From 2, a tick leaves 1 and shows 01; the next tick reaches 0 and finishes with a shut-down.
    if (--m_nSeconds > 0) {
      SetControlText(kCount, PowerOffCountText(m_nSeconds).c_str());
    } else {
      m_nSeconds = 0;
      Finish(true);
    }
  } else if (id == kFrontTimer && m_nSeconds >= 1 && m_nSeconds <= 10) {
    // From 10 down to 1 the window is raised again on each 100 ms tick; before that it may stay
    // covered.
    BringToFront();
  }
}

// The close is posted, so it is handled after the current message; killing both timers here stops
// the count in the meantime.
void CDlgPowerOff::Finish(bool shutDown) {
  m_bShutDown = shutDown;
  KillDialogTimer(kCountTimer);
  KillDialogTimer(kFrontTimer);
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CDlgPowerOff::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kShutDownNow: Finish(true); break;
    case kCancel:
    case kFrameClose: Finish(false); break;
    default: break;
  }
}

void CDlgPowerOff::OnClose() { DestroyWindow(m_hWnd); }

// The timers are killed again because the window can be destroyed without Finish. In that case
// m_bShutDown is still false and the closing counts as a cancel.
void CDlgPowerOff::OnDestroy() {
  KillDialogTimer(kCountTimer);
  KillDialogTimer(kFrontTimer);
  CComSkinDialog::OnDestroy();
  // Without a shut-down, or when the system refuses it, the computer stays on; only a
  // cancel clears the application's flag (a refusal leaves it set, and is told).
  if (!m_bShutDown) {
    if (m_cancelled) m_cancelled();
  } else if (!m_shutdown.PowerOff() && m_refused) {
    m_refused();
  }
}

}  // namespace desk
