// CTaveloApp: the lock screen, its hot key and the automatic lock.
#include "skydesk/app.h"

#include <algorithm>
#include <climits>

#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/session_backup.h"
#include "win/filepick.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

// ---- lock -------------------------------------------------------------------------------

namespace {

// Every shown pop-up window of this process with a client area to see.
std::vector<HWND> ShownPopups() {
  struct Walk {
    DWORD process;
    std::vector<HWND> found;
  } walk{GetCurrentProcessId(), {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& w = *reinterpret_cast<Walk*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        RECT client{};
        if (process == w.process && IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) != 0 &&
            GetClientRect(window, &client) && client.right > client.left && client.bottom > client.top)
          w.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.found;
}

}  // namespace

bool CTaveloApp::CanAct() { return IsSignaled(showMainEvent_) && !IsLocked(); }

bool CTaveloApp::CanLock() { return login_ != nullptr && login_->AccountType() == 1 && !flags_.qidLogin; }

int CTaveloApp::Lock(bool bringToFront) {
  if (!CanAct() || !CanLock()) return 0;
  backup_->RecordStatEvent(187);
  // The remembered login is dropped while locked: a restart asks for the password.
  config_.SetLastCookie();
  config_.SetPassword2(L"");
  config_.SetAutoLogin(0);
  // The first-run tour (another process) closes.
  if (const HWND tour = FindWindowW(kIntroWindowClass, nullptr)) PostMessageW(tour, WM_CLOSE, 0, 0);
  // Nothing of the account stays on the screen: the main window (with its views) and the
  // floating window go until the unlock.
  const HWND main = mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  const bool mainShown = main != nullptr && IsWindowVisible(main);
  const bool mainInFront = mainShown && GetForegroundWindow() == main;
  if (main != nullptr) ::ShowWindow(main, SW_HIDE);
  if (floating_ != nullptr) floating_->ShowFloating(false);
  // Nor may the client's other windows (a dialog, a tip, a file or folder picker) stay:
  // hidden until the unlock, a modal one still waiting for its answer.
  lockHiddenWindows_ = ShownPopups();
  const HWND lockWindow = GetLockWindowHandle();
  std::erase(lockHiddenWindows_, lockWindow);
  for (HWND window : lockHiddenWindows_) ::ShowWindow(window, SW_HIDE);
  lockHiddenPickers_ = win::HideShownPickers();
  // The lock screen takes the main window's place: shown where it was shown, in front where
  // it was in front; asked to the front, it comes in any case.
  if (lockScreen_ != nullptr && (mainShown || bringToFront)) lockScreen_->ShowLock(bringToFront || mainInFront);
  locked_.store(1);
  if (tray_ != nullptr) {
    tray_->StopAnimation();
    tray_->SetState(kTrayLocked);
  }
  WriteLog(L"app", L"locked");
  return 1;
}

int CTaveloApp::Unlock() {
  if (lockScreen_ != nullptr) lockScreen_->HideLock();
  if (login_ != nullptr) {
    const bool remember = login_->RememberLogin();
    config_.SetAutoLogin(remember ? 1 : 0);
    config_.SetPassword2(remember ? ProtectPassword(login_->Credential()).c_str() : L"");
  }
  // Exactly the windows the lock hid come back, without taking the focus.
  for (auto it = lockHiddenWindows_.rbegin(); it != lockHiddenWindows_.rend(); ++it)
    if (IsWindow(*it)) ::ShowWindow(*it, SW_SHOWNOACTIVATE);
  lockHiddenWindows_.clear();
  win::ShowPickersAgain(lockHiddenPickers_);
  lockHiddenPickers_.clear();
  locked_.store(0);
  SetTrayIconState(IsSyncRunning() ? kTrayNormal : kTrayPaused);
  if (transfersActive_) OnTransferActivity();
  if (floating_ != nullptr && !IsModalDialogActive() && config_.GetShowSuspension() == 1) floating_->ShowFloating(true);
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  WriteLog(L"app", L"unlocked");
  return 1;
}

HWND CTaveloApp::GetLockWindowHandle() {
  HWND window = lockScreen_ != nullptr ? lockScreen_->LockWindow() : nullptr;
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

bool CTaveloApp::RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) {
  if (vk == 0 || flags == 0) return false;
  if (static_cast<int>(vk) == config_.GetLockHotKeyVCode() && static_cast<int>(flags) == config_.GetLockHotKeyFlag() &&
      !force && lockHotKeyRegistered_ != 0)
    return true;
  UINT modifiers = 0;
  if (flags & HOTKEYF_SHIFT) modifiers |= MOD_SHIFT;
  if (flags & HOTKEYF_CONTROL) modifiers |= MOD_CONTROL;
  if (flags & HOTKEYF_ALT) modifiers |= MOD_ALT;
  const bool registered = RegisterHotKey(window, CTaveloDlg::kLockHotKeyId, modifiers, vk) != FALSE;
  if (registered) {
    config_.SetLockHotKeyVCode(static_cast<int>(vk));
    config_.SetLockHotKeyFlag(static_cast<int>(flags));
  } else {
    WriteLog(L"app", L"RegisterHotKey failed, error " + std::to_wstring(GetLastError()));
  }
  lockHotKeyRegistered_ = registered ? 1 : 0;
  return registered;
}

bool CTaveloApp::UnregisterLockHotKey(HWND window) {
  lockHotKeyRegistered_ = 0;
  return UnregisterHotKey(window, CTaveloDlg::kLockHotKeyId) != FALSE;
}

std::wstring CTaveloApp::GetLockHotKeyName() {
  return GetHotKeyText(static_cast<UINT>(config_.GetLockHotKeyVCode()), static_cast<UINT>(config_.GetLockHotKeyFlag()));
}

std::wstring CTaveloApp::GetHotKeyText(UINT vk, UINT flags) {
  if (vk == 0 && flags == 0) return L"";
  std::wstring text;
  if (flags & HOTKEYF_CONTROL) text += GetKeyName(VK_CONTROL, false) + L"+";
  if (flags & HOTKEYF_SHIFT) text += GetKeyName(VK_SHIFT, false) + L"+";
  if (flags & HOTKEYF_ALT) text += GetKeyName(VK_MENU, false) + L"+";
  return text + GetKeyName(vk, (flags & HOTKEYF_EXT) != 0);
}

std::wstring CTaveloApp::GetKeyName(UINT vk, bool extended) {
  const LONG code = static_cast<LONG>((MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16) | (extended ? 1u << 24 : 0u));
  // A name that fills the buffer may have been cut: read it again into one twice as big.
  for (int size = 128; size <= 4096; size *= 2) {
    std::wstring name(static_cast<size_t>(size), L'\0');
    const int length = GetKeyNameTextW(code, name.data(), size);
    if (length < size - 1 || size == 4096) {
      name.resize(static_cast<size_t>(std::max(0, length)));
      return name;
    }
  }
  return L"";
}

void CTaveloApp::SetAutoLockMinutes(int minutes) {
  autoLockPeriod_ = minutes > 0 ? std::min(minutes, INT_MAX / 60000) * 60000 : 0;
  if (mainWindow_ != nullptr) mainWindow_->FollowAutoLock();
}

std::wstring CTaveloApp::GetLockMenuText() {
  // An unlock item never reads "lock", even with a skin that has no texts for it.
  return IsLocked() ? CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_UnLock", L"解锁云盘(&L)")
                    : CComSkinDialog::SkinTextOr(L"Text_Main_Sub_Menu_Lock", L"锁定云盘(&L)");
}

}  // namespace desk
