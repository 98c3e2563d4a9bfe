// The settings dialog: loading the stored settings into its controls, the hot key taken from
// the keys pressed in its field, and storing on OK through the application.
#include "skydesk/dlg_setting.h"

#include <algorithm>

#include "dialogs/com_skin_dialog.h"
#include "foundation/ui_config.h"
#include "ui/button.h"
#include "ui/slider.h"

namespace desk {

namespace {
// Fills the settings dialog from the configuration and the host, and writes the changes back when
// OK is pressed. LoadSettings reads the values into the controls, and Notify and HandleMessage
// keep dependent fields and the hot key current while the user edits. The hot key is held in m_vk
// and m_flags, not read back from its field, while other values are taken from the controls on
// saving. SaveSettings checks the typed numbers and the hot key before it stores anything, and
// OnOK closes the dialog only when it returns 0.
constexpr const wchar_t* kCaption = L"Vexa云盘";
constexpr const wchar_t* kCachePath = L"CachePath";
constexpr const wchar_t* kChangeCache = L"BtnChangeCache";
constexpr const wchar_t* kShowSuspension = L"ChkShowSuspension";
constexpr const wchar_t* kAlpha = L"SliderAlpha";
constexpr const wchar_t* kAlphaValue = L"AlphaValue";
constexpr const wchar_t* kBackupRemind = L"ChkBackupRemind";
constexpr const wchar_t* kHotKey = L"EditHotKey";
constexpr const wchar_t* kAutoLock = L"ChkAutoLock";
constexpr const wchar_t* kAutoLockMinutes = L"EditAutoLockMinutes";
constexpr const wchar_t* kShowInComputer = L"ChkShowInComputer";
constexpr const wchar_t* kAccountFolder = L"SyncRootPath";
constexpr const wchar_t* kOpenAccountFolder = L"BtnOpenSyncRoot";
constexpr const wchar_t* kLimitUp = L"ChkLimitUp";
constexpr const wchar_t* kLimitUpValue = L"EditLimitUp";
constexpr const wchar_t* kLimitDown = L"ChkLimitDown";
constexpr const wchar_t* kLimitDownValue = L"EditLimitDown";

// A whole number from `least` to `most` typed with spaces around it, else 0.
int ParseWholeNumber(const std::wstring& text, int least, int most) {
  const size_t begin = text.find_first_not_of(L" \t");
  const size_t end = text.find_last_not_of(L" \t");
  // Empty or blank text has no first character to start from and counts as invalid.
  if (begin == std::wstring::npos) return 0;
  int value = 0;
  for (size_t i = begin; i <= end; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    value = value * 10 + (text[i] - L'0');
    // Checked after every digit, so a long input stops before the int can overflow: with a limit
    // of 999, "1000" is refused at its fourth digit. A blank between digits fails the digit test
    // above, so "1 2" gives 0 too.
    if (value > most) return 0;
  }
  return value >= least ? value : 0;
}

// Holding Ctrl sends key-down messages for Ctrl itself. Without this test a combination could be
// taken before its main key has been pressed.
bool IsModifierKey(UINT vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN:
      return true;
    default:
      return false;
  }
}
}  // namespace

UINT HotKeyFlagsFor(UINT vk, bool control, bool shift, bool alt) {
  // 0 means refused, and an accepted key cannot yield 0, because Ctrl or Alt is required and sets
  // a bit. Ctrl+Shift+K gives HOTKEYF_SHIFT | HOTKEYF_CONTROL = 1 | 2 = 3, while Shift+K alone
  // gives 0.
  if (vk == 0 || vk > 0xFE || IsModifierKey(vk) || (!control && !alt)) return 0;
  return (shift ? HOTKEYF_SHIFT : 0u) | (control ? HOTKEYF_CONTROL : 0u) | (alt ? HOTKEYF_ALT : 0u);
}

int ParseAutoLockMinutes(const std::wstring& text) { return ParseWholeNumber(text, 1, 999); }

int ParseSpeedLimit(const std::wstring& text) { return ParseWholeNumber(text, 1, 99999); }

CDlgSetting::CDlgSetting(ISettingHost& host) : m_host(host) { SetSkinFile(L"public\\skin_setting.xml"); }

bool CDlgSetting::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  if (auto* slider = dynamic_cast<CUISliderctrl*>(FindControl(kAlpha))) {
    // The range has to be in place before LoadSettings sets the slider to the stored percentage.
    slider->SetRange(kMinAlpha, kMaxAlpha, false);
    slider->SetPageSize(10);
    TUIImageInfo image;
    if (CComSkinDialog::LoadImage(L"player\\slider_shaft_small.png", image, 2)) slider->SetBarImage(image);
    if (CComSkinDialog::LoadImage(L"player\\btn_slider_small.png", image, 4)) slider->SetThumbImage(image);
  }
  LoadSettings();
  CenterWindow();
  return true;
}

void CDlgSetting::LoadSettings() {
  CUIConfig& config = m_host.Config();
  SetText(kCachePath, m_host.CacheFolder().c_str(), true);
  const std::wstring account = m_host.AccountFolder();
  SetText(kAccountFolder, account.empty() ? L"（登录后显示）" : account.c_str(), true);
  SetEnabled(kOpenAccountFolder, !account.empty());
  // A limit that is off shows what switching it on proposes.
  const int up = m_host.SpeedLimit(true);
  const int down = m_host.SpeedLimit(false);
  // A limit of 0 means off. With an upload limit of 0 the box is unchecked and the field shows the
  // configured default, which is stored only if the user checks the box and presses OK.
  SetChecked(kLimitUp, up > 0);
  SetText(kLimitUpValue, std::to_wstring(up > 0 ? up : config.GetDefaultSpeedLimitUp()).c_str());
  SetChecked(kLimitDown, down > 0);
  SetText(kLimitDownValue, std::to_wstring(down > 0 ? down : config.GetDefaultSpeedLimitDown()).c_str());
  // Reads the two check boxes, so it must follow the SetChecked calls above.
  EnableSpeedLimits();
  SetChecked(kShowSuspension, config.GetShowSuspension() == 1);
  SetAlphaPercent(config.GetSuspensionAlpha());
  SetChecked(kBackupRemind, config.GetBackupRemindAlways() != 0);
  m_vk = static_cast<UINT>(config.GetLockHotKeyVCode());
  m_flags = static_cast<UINT>(config.GetLockHotKeyFlag());
  ShowHotKey();
  SetChecked(kAutoLock, config.GetAutoLock() != 0);
  const int minutes = config.GetAutoLoctTime();
  // A stored time outside 1 to 999 is shown as 5, so the field starts with a value that
  // ParseAutoLockMinutes accepts.
  SetText(kAutoLockMinutes, std::to_wstring(minutes >= 1 && minutes <= 999 ? minutes : 5).c_str());
  SetChecked(kShowInComputer, config.GetShowInCompute() != 0);
  const bool canLock = m_host.CanLock();
  SetEnabled(kHotKey, canLock);
  SetEnabled(kAutoLock, canLock);
  EnableAutoLockMinutes();
}

// Returns 0 when everything is stored, 1 for bad lock minutes, 3 for a bad speed limit and 2 for a
// refused hot key. Each of the three refusals leaves before the first setting is written, so the
// user can correct the field and press OK again.
int CDlgSetting::SaveSettings() {
  CUIConfig& config = m_host.Config();
  const bool lockEnabled = m_host.CanLock();
  const bool autoLock = lockEnabled && IsChecked(kAutoLock);
  int minutes = ParseAutoLockMinutes(GetControlText(kAutoLockMinutes).GetData());
  // Unreadable minutes matter only while automatic locking is wanted. With it off, minutes stays 0
  // and the stored time is left alone further down.
  if (autoLock && minutes == 0) {
    m_host.ShowMessage(m_hWnd, L"自动锁定的时间请输入1到999之间的分钟数。", kCaption, MB_OK | MB_ICONEXCLAMATION);
    if (CUIControl* edit = FindControl(kAutoLockMinutes)) m_pm.SetFocus(edit);
    return 1;
  }
  const struct {
    bool upload;
    LPCWSTR check, value, what;
  } limits[] = {{true, kLimitUp, kLimitUpValue, L"上传"}, {false, kLimitDown, kLimitDownValue, L"下载"}};
  // The indices match the rows of limits. An unchecked row keeps its 0, which is the value that
  // switches the limit off.
  int limitValues[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (!IsChecked(limits[i].check)) continue;
    limitValues[i] = ParseSpeedLimit(GetControlText(limits[i].value).GetData());
    if (limitValues[i] == 0) {
      m_host.ShowMessage(m_hWnd, std::wstring(limits[i].what) + L"速度的限制请输入1到99999之间的数（单位KB/s）。",
                         kCaption, MB_OK | MB_ICONEXCLAMATION);
      if (CUIControl* edit = FindControl(limits[i].value)) m_pm.SetFocus(edit);
      return 3;
    }
  }
  // Comes after the number checks, because registering takes effect at once and could not be left
  // half done by a later refusal.
  if (lockEnabled) {
    const UINT oldVk = static_cast<UINT>(config.GetLockHotKeyVCode());
    const UINT oldFlags = static_cast<UINT>(config.GetLockHotKeyFlag());
    if (m_vk == oldVk && m_flags == oldFlags) {
      // The stored key, tried again when another program held it: nothing to refuse.
      m_host.RegisterLockHotKey(m_vk, m_flags, false);
    } else if (!m_host.RegisterLockHotKey(m_vk, m_flags, false)) {
      // The text of the refused key is taken before m_vk and m_flags go back to the old key, as
      // the message names both.
      const std::wstring refused = m_host.HotKeyText(m_vk, m_flags);
      // The refused key never replaced the stored one: that one is registered again.
      m_host.RegisterLockHotKey(oldVk, oldFlags, true);
      m_vk = oldVk;
      m_flags = oldFlags;
      ShowHotKey();
      m_host.ShowMessage(m_hWnd,
                         L"热键“" + refused + L"”已被其他程序占用，设置失败。\n仍使用原来的热键“" +
                             m_host.HotKeyText(oldVk, oldFlags) + L"”。",
                         kCaption, MB_OK | MB_ICONEXCLAMATION);
      return 2;
    }
  }

  m_host.ShowSuspension(IsChecked(kShowSuspension), AlphaPercent());
  config.SetBackupRemindAlways(IsChecked(kBackupRemind) ? 1 : 0);
  if (lockEnabled) {
    config.SetAutoLock(autoLock ? 1 : 0);
    // Writes the time even with automatic locking off, provided the field holds a valid number;
    // the running timer is given 0 in that case.
    if (minutes != 0) config.SetAutoLoctTime(minutes);
    m_host.SetAutoLockMinutes(autoLock ? minutes : 0);
  }
  const bool inComputer = IsChecked(kShowInComputer);
  // The host is called only on a real change, so pressing OK without touching the box leaves the
  // entry as it is.
  if (inComputer != (config.GetShowInCompute() != 0)) {
    config.SetShowInCompute(inComputer ? 1 : 0);
    m_host.ShowInComputer(inComputer);
  }
  for (int i = 0; i < 2; ++i)
    if (limitValues[i] != m_host.SpeedLimit(limits[i].upload)) m_host.SetSpeedLimit(limits[i].upload, limitValues[i]);
  return 0;
}

bool CDlgSetting::OnHotKeyPressed(UINT vk, bool control, bool shift, bool alt, bool extended) {
  const UINT flags = HotKeyFlagsFor(vk, control, shift, alt);
  if (flags == 0) return false;
  m_vk = vk;
  // The extended bit is added after the test for 0, so it cannot turn a refused combination into
  // an accepted one.
  m_flags = flags | (extended ? HOTKEYF_EXT : 0u);
  ShowHotKey();
  return true;
}

void CDlgSetting::ChangeCacheFolder() {
  const std::wstring before = m_host.CacheFolder();
  m_host.ChangeCacheFolder(m_hWnd);
  const std::wstring after = m_host.CacheFolder();
  // Whether the folder changed is judged by comparing the paths, not by the call's return value,
  // so a cancelled choice just refreshes the field.
  if (after != before) {
    // The client signs in again on the new folder; this session's dialog has done its part.
    EndDialog(IDCANCEL);
    return;
  }
  SetText(kCachePath, after.c_str(), true);
}

int CDlgSetting::AlphaPercent() {
  auto* slider = dynamic_cast<CUISliderctrl*>(FindControl(kAlpha));
  // Without a slider the answer is kMaxAlpha, so SaveSettings still passes a value within the
  // range.
  return slider != nullptr ? std::clamp(slider->GetSliderPos(), kMinAlpha, kMaxAlpha) : kMaxAlpha;
}

void CDlgSetting::SetAlphaPercent(int percent) {
  if (auto* slider = dynamic_cast<CUISliderctrl*>(FindControl(kAlpha)))
    slider->SetPos(std::clamp(percent, kMinAlpha, kMaxAlpha), true);
  // Writes the label directly, so the percentage is right without relying on a slider
  // notification.
  ShowAlpha();
}

bool CDlgSetting::IsChecked(LPCWSTR name) {
  CUIButton* button = FindButton(name);
  return button != nullptr && button->IsChecked();
}

void CDlgSetting::SetChecked(LPCWSTR name, bool checked) {
  if (CUIButton* button = FindButton(name)) button->SetChecked(checked);
}

std::wstring CDlgSetting::FocusedName() {
  CUIControl* focus = m_pm.GetFocus();
  return focus != nullptr ? std::wstring(focus->GetName().GetData()) : std::wstring();
}

void CDlgSetting::ShowHotKey() {
  const std::wstring text = m_host.HotKeyText(m_vk, m_flags);
  SetText(kHotKey, text.empty() ? L"无" : text.c_str());
}

void CDlgSetting::ShowAlpha() { SetText(kAlphaValue, (std::to_wstring(AlphaPercent()) + L"%").c_str()); }

void CDlgSetting::EnableAutoLockMinutes() {
  SetEnabled(kAutoLockMinutes, m_host.CanLock() && IsChecked(kAutoLock));
}

void CDlgSetting::EnableSpeedLimits() {
  SetEnabled(kLimitUpValue, IsChecked(kLimitUp));
  SetEnabled(kLimitDownValue, IsChecked(kLimitDown));
}

void CDlgSetting::OpenAccountFolder() {
  const std::wstring folder = m_host.AccountFolder();
  // An empty folder and a successful opening both end silently; the message is for a folder that
  // exists by name but could not be opened.
  if (folder.empty() || m_host.OpenFolder(folder)) return;
  m_host.ShowMessage(m_hWnd, L"无法打开文件夹：" + folder + L"\n没有可以显示文件夹的文件管理器。", kCaption,
                     MB_OK | MB_ICONEXCLAMATION);
}

void CDlgSetting::OnOK() {
  if (SaveSettings() == 0) EndDialog(IDOK);
}

void CDlgSetting::Notify(TNotifyUI& msg) {
  const CStdString name = msg.pSender != nullptr ? msg.pSender->GetName() : CStdString();
  if (msg.Type == NotifyClick) {
    if (name == L"BtnOK") {
      OnOK();
      return;
    }
    if (name == L"BtnCancel" || name == L"BtnClose") {
      EndDialog(IDCANCEL);
      return;
    }
    if (name == kChangeCache) {
      ChangeCacheFolder();
      return;
    }
    if (name == kHotKey) {
      m_pm.SetFocus(msg.pSender);
      return;
    }
    if (name == kOpenAccountFolder) {
      OpenAccountFolder();
      return;
    }
    // These clicks also go on to the base class, unlike the ones above, which return once they are
    // handled.
    if (name == kAutoLock) EnableAutoLockMinutes();
    if (name == kLimitUp || name == kLimitDown) EnableSpeedLimits();
  }
  if (msg.Type == NotifySliderChange && name == kAlpha) ShowAlpha();
  CUIXmlSkinDialog::Notify(msg);
}

LRESULT CDlgSetting::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Combinations with Alt arrive as WM_SYSKEYDOWN, so both messages are needed. Keys that
  // OnHotKeyPressed refuses, such as Tab, pass on to the base class and keep their usual effect.
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && FocusedName() == kHotKey) {
    const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    // Bit 24 of lParam marks an extended key, which tells the arrow keys from the same keys on the
    // numeric pad.
    const bool extended = (static_cast<DWORD>(lParam) & (1u << 24)) != 0;
    if (OnHotKeyPressed(static_cast<UINT>(wParam), held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), extended))
      return 0;
  }
  // WM_CLOSE (EndDialog posts it) destroys the window as it comes; the result stays what
  // EndDialog set, IDCANCEL for a window closed otherwise.
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
