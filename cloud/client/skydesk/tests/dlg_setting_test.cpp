// The settings dialog: the hot-key flags and the auto-lock minutes as tables; each setting
// loaded from and stored into the user's settings over a scripted application; then, in a
// signed-in session of the application, a hot key another window holds refused with the old
// key kept, the cache-folder move refused and confirmed from the dialog, and the menu items
// that open it disabled while it is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "clickable_controls.h"
#include "../src/suspension_host.h"
#include "app_test_support.h"
#include "binding_support.h"
#include "dialogs/skin_defaults.h"
#include "dialogs_test_support.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "netdisk/computer_folder.h"
#include "skydesk/app.h"
#include "skydesk/dlg_setting.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/main_dlg.h"
#include "skydesk/pockle_mgr.h"
#include "skin_dialog_support.h"
#include "ui/skin_manager.h"
#include "win/text.h"
#include "win/window.h"

namespace desk {
namespace {

// Both functions answer 0 for input they refuse, so 0 can never be taken as a valid value. The
// flags are HOTKEYF bits: Shift is 1, Ctrl 2 and Alt 4, so 'K' with Ctrl and Shift gives 3 and 'L'
// with Ctrl and Alt gives 6.
TEST(SettingInputs, HotKeysNeedControlOrAltAndMinutesAreOneTo999) {
  // The rows after the first three are refusals. Shift counts only beside Ctrl or Alt, a modifier
  // pressed as the key itself is no key yet, and the codes 0 and 0x1FF are turned down even with
  // Ctrl and Alt held.
  const struct {
    UINT vk;
    bool control, shift, alt;
    UINT flags;
  } keys[] = {
      {'L', true, false, true, HOTKEYF_CONTROL | HOTKEYF_ALT},
      {'K', true, true, false, HOTKEYF_CONTROL | HOTKEYF_SHIFT},
      {VK_F5, false, false, true, HOTKEYF_ALT},
      {'L', false, true, false, 0},        // shift alone would take the capital letter
      {'L', false, false, false, 0},       // a plain key
      {VK_CONTROL, true, false, false, 0},  // only the modifier so far
      {VK_MENU, true, false, true, 0},
      {VK_LSHIFT, true, true, false, 0},
      {0, true, false, true, 0},
      {0x1FF, true, false, true, 0},
  };
  for (const auto& k : keys)
    EXPECT_EQ(HotKeyFlagsFor(k.vk, k.control, k.shift, k.alt), k.flags) << k.vk << " " << k.control << k.shift << k.alt;

  // Spaces around the number are dropped, but the rest must be digits throughout: "5m" and "1e3"
  // give 0 rather than 5 or 1. 999 and 1000 sit on either side of the upper limit, and the last
  // row is too long for a 32-bit int, so it must not wrap round into the range.
  const struct {
    const wchar_t* text;
    int minutes;
  } minutes[] = {{L"5", 5}, {L" 30 ", 30}, {L"999", 999}, {L"1", 1}, {L"0", 0}, {L"1000", 0},
                 {L"", 0},  {L"  ", 0},    {L"-5", 0},    {L"5m", 0}, {L"1e3", 0}, {L"99999999999999", 0}};
  for (const auto& m : minutes) EXPECT_EQ(ParseAutoLockMinutes(m.text), m.minutes) << m.text;
}

// The application's side, recorded.
class ScriptedSettingHost : public ISettingHost {
 public:
  // Only a reference is kept, so the configuration has to outlive this host. The fixture declares
  // it first for that reason.
  explicit ScriptedSettingHost(CUIConfig& c) : config(c) {}
  CUIConfig& Config() override { return config; }
  std::wstring CacheFolder() override { return cacheFolder; }
  std::wstring AccountFolder() override { return accountFolder; }
  // The request is recorded before the scripted answer is given, so a failed opening is seen in
  // the list as well.
  bool OpenFolder(const std::wstring& folder) override {
    opened.push_back(folder);
    return folderOpens;
  }
  int SpeedLimit(bool upload) override { return upload ? limitUp : limitDown; }
  // Besides being recorded, the new limit is written back to the field SpeedLimit reads. A dialog
  // opened later therefore loads what the earlier one stored.
  void SetSpeedLimit(bool upload, int kilobytes) override {
    limitsSet.push_back({upload, kilobytes});
    (upload ? limitUp : limitDown) = kilobytes;
  }
  // The answer is 1 whether or not the folder moved. The difference the dialog can see is in what
  // CacheFolder returns afterwards: an empty movedTo leaves it as it was, which stands for a
  // refused or cancelled move.
  int ChangeCacheFolder(HWND) override {
    ++cacheMoves;
    if (!movedTo.empty()) cacheFolder = movedTo;
    return 1;
  }
  // The host, not the dialog, writes these two values to the configuration here. Without these
  // writes the reopened dialog would show the old state of the floating window.
  void ShowSuspension(bool show, int alpha) override {
    floating.push_back({show, alpha});
    config.SetShowSuspension(show ? 1 : 0);
    config.SetSuspensionAlpha(alpha);
  }
  bool CanLock() override { return canLock; }
  // A refused key returns before the configuration is touched, so the stored key stays the old
  // one. The force flag is recorded but does not change the answer: a test can check that the
  // dialog passed it, not what it does.
  bool RegisterLockHotKey(UINT vk, UINT flags, bool force) override {
    registrations.push_back({vk, flags, force});
    if (vk == refusedVk) return false;
    config.SetLockHotKeyVCode(static_cast<int>(vk));
    config.SetLockHotKeyFlag(static_cast<int>(flags));
    return true;
  }
  // The application's own key names are used, so the tests can look for the same text in the field
  // and in the messages.
  std::wstring HotKeyText(UINT vk, UINT flags) override { return CTaveloApp::GetHotKeyText(vk, flags); }
  // Nothing is written to the configuration here or in ShowInComputer. When a test finds new
  // auto-lock minutes or a new "Computer" setting there, the dialog stored them itself.
  void SetAutoLockMinutes(int minutes) override { autoLock.push_back(minutes); }
  int ShowInComputer(bool show) override {
    inComputer.push_back(show);
    return 1;
  }
  // Answers at once instead of waiting for a user, which keeps a test from hanging on a message
  // box. Only the text is kept, not the title or the style.
  int ShowMessage(HWND, const std::wstring& text, const std::wstring&, UINT) override {
    messages.push_back(text);
    return IDOK;
  }

  struct Registration {
    UINT vk, flags;
    bool force;
    // Lets whole lists of registrations be compared in one check, which covers their number and
    // order as well as their values.
    bool operator==(const Registration&) const = default;
  };
  CUIConfig& config;
  std::wstring cacheFolder = L"/home/bob/VexaCloudUI", movedTo;
  // An empty folder stands for the time before the sign-in, when the dialog has nothing to open.
  std::wstring accountFolder = L"/home/bob/VexaCloudUI/Cache/10001";
  bool folderOpens = true;
  std::vector<std::wstring> opened;
  // Kilobytes, with 0 for no limit; the dialog shows 0 as an unchecked box.
  int limitUp = 0, limitDown = 0;
  std::vector<std::pair<bool, int>> limitsSet;
  bool canLock = true;
  // The one key code that is refused. The default 0 lets through the real keys, since no key has
  // that code.
  UINT refusedVk = 0;
  int cacheMoves = 0;
  std::vector<std::pair<bool, int>> floating;
  std::vector<Registration> registrations;
  std::vector<int> autoLock;
  std::vector<bool> inComputer;
  std::vector<std::wstring> messages;
};

class SettingDlgTest : public ::testing::Test {
 protected:
  // The configuration gets its user before the host and the dialog exist, so what the tests set
  // and what the dialog stores belong to the same user.
  void SetUp() override {
    PrepareSkinDialogTest(temp);
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"10001");
    host = std::make_unique<ScriptedSettingHost>(*config);
  }
  // The window must go while the host and the configuration still exist, since the dialog works
  // through them. A test may already have closed it, or may never have opened one, hence the
  // checks.
  void TearDown() override {
    if (dlg != nullptr && dlg->GetHWND() != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
  }
  // Closes the window of the dialog before, then replaces the object. A reference returned by an
  // earlier call is dead from then on, so each test goes on with the newest one. A failure to
  // create the window is reported but does not stop the caller.
  CDlgSetting& Open() {
    if (dlg != nullptr && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg = std::make_unique<CDlgSetting>(*host);
    EXPECT_NE(dlg->CreateDialogWindow(nullptr), nullptr) << "the skin file did not load";
    return *dlg;
  }
  // Hands the click notification straight to the dialog, after checking that the control could be
  // clicked in the window. It does not go through the mouse, so a check box is not toggled by it:
  // a test calls SetChecked first and then Click to run the dialog's reaction.
  void Click(const wchar_t* name) {
    TNotifyUI click;
    click.Type = NotifyClick;
    click.pSender = dlg->FindControl(name);
    ASSERT_NE(click.pSender, nullptr) << win::WideToUtf8(name);
    if (!uitest::ExpectClickable(dlg->GetPaintManager(), click.pSender, "settings window")) return;
    dlg->Notify(click);
  }

  // The order of these members matters. They are destroyed from last to first: the dialog, then
  // the host it refers to, then the configuration the host refers to.
  testing::TempFolder temp;
  std::unique_ptr<CUIConfig> config;
  std::unique_ptr<ScriptedSettingHost> host;
  std::unique_ptr<CDlgSetting> dlg;
};

// Two openings over one configuration. The first changes each value away from what was loaded, so
// a setting that is not stored shows up; the second checks that the values come back and that only
// real changes reach the host.
TEST_F(SettingDlgTest, EachSettingIsLoadedAndStoredByOk) {
  config->SetShowSuspension(1);
  config->SetSuspensionAlpha(60);
  config->SetBackupRemindAlways(1);
  config->SetLockHotKeyVCode('L');
  config->SetLockHotKeyFlag(HOTKEYF_CONTROL | HOTKEYF_ALT);
  config->SetAutoLock(1);
  config->SetAutoLoctTime(15);
  config->SetShowInCompute(0);
  CDlgSetting& w = Open();
  ASSERT_NE(w.GetHWND(), nullptr);
  EXPECT_EQ(w.GetControlText(L"CachePath"), CStdString(L"/home/bob/VexaCloudUI"));
  EXPECT_TRUE(w.IsChecked(L"ChkShowSuspension"));
  EXPECT_EQ(w.AlphaPercent(), 60);
  EXPECT_EQ(w.GetControlText(L"AlphaValue"), CStdString(L"60%"));
  EXPECT_TRUE(w.IsChecked(L"ChkBackupRemind"));
  EXPECT_EQ(w.GetControlText(L"EditHotKey"), CStdString(CTaveloApp::GetHotKeyText('L', 6).c_str()));
  EXPECT_TRUE(w.IsChecked(L"ChkAutoLock"));
  EXPECT_EQ(w.GetControlText(L"EditAutoLockMinutes"), CStdString(L"15"));
  EXPECT_TRUE(w.IsControlEnabled(L"EditAutoLockMinutes"));
  EXPECT_FALSE(w.IsChecked(L"ChkShowInComputer"));

  // The user changes every one of them.
  w.SetChecked(L"ChkShowSuspension", false);
  // 10 is raised to 30 as it is set, so both the label and the value stored later are 30.
  w.SetAlphaPercent(10);  // below the least opacity: the least
  EXPECT_EQ(w.GetControlText(L"AlphaValue"), CStdString(L"30%"));
  w.SetChecked(L"ChkBackupRemind", false);
  EXPECT_FALSE(w.OnHotKeyPressed('K', false, true, false)) << "no Ctrl or Alt: not taken";
  EXPECT_TRUE(w.OnHotKeyPressed('K', true, true, false));
  EXPECT_EQ(w.GetControlText(L"EditHotKey"), CStdString(CTaveloApp::GetHotKeyText('K', 3).c_str()));
  w.SetText(L"EditAutoLockMinutes", L"45");
  w.SetChecked(L"ChkShowInComputer", true);
  Click(L"BtnOK");

  EXPECT_EQ(w.GetResult(), IDOK);
  // One call carries both values. The opacity is handed over although the window is switched off,
  // so it is ready when the window is shown again.
  EXPECT_EQ(host->floating, (std::vector<std::pair<bool, int>>{{false, 30}}));
  EXPECT_EQ(config->GetBackupRemindAlways(), 0);
  // A newly chosen key is first asked for without force. The 3 is Ctrl (2) plus Shift (1).
  EXPECT_EQ(host->registrations, (std::vector<ScriptedSettingHost::Registration>{{'K', 3, false}}));
  EXPECT_EQ(config->GetLockHotKeyVCode(), 'K');
  EXPECT_EQ(config->GetLockHotKeyFlag(), 3);
  EXPECT_EQ(config->GetAutoLock(), 1);
  EXPECT_EQ(config->GetAutoLoctTime(), 45);
  EXPECT_EQ(host->autoLock, std::vector<int>{45});
  EXPECT_EQ(config->GetShowInCompute(), 1);
  EXPECT_EQ(host->inComputer, std::vector<bool>{true});
  EXPECT_TRUE(host->messages.empty());

  // Loaded again as stored; the automatic lock switched off stops the idle lock and keeps
  // the minutes for the next time; an unchanged "Computer" entry is left alone.
  CDlgSetting& again = Open();
  EXPECT_FALSE(again.IsChecked(L"ChkShowSuspension"));
  EXPECT_EQ(again.AlphaPercent(), 30);
  EXPECT_FALSE(again.IsChecked(L"ChkBackupRemind"));
  EXPECT_TRUE(again.IsChecked(L"ChkShowInComputer"));
  EXPECT_TRUE(again.IsChecked(L"ChkAutoLock"));
  again.SetChecked(L"ChkAutoLock", false);  // what the button's click toggles before it tells
  // Runs the dialog's reaction to the toggled box, which switches the minutes field on or off to
  // match.
  Click(L"ChkAutoLock");
  EXPECT_FALSE(again.IsControlEnabled(L"EditAutoLockMinutes")) << "off: the minutes are not asked for";
  again.SetChecked(L"ChkBackupRemind", true);
  again.OnOK();
  EXPECT_EQ(again.GetResult(), IDOK);
  EXPECT_EQ(config->GetAutoLock(), 0);
  EXPECT_EQ(config->GetAutoLoctTime(), 45);
  // The host is told 0 to stop the lock, while the configuration keeps 45. The off state is stored
  // in its own flag, so the minutes are not lost.
  EXPECT_EQ(host->autoLock, (std::vector<int>{45, 0}));
  EXPECT_EQ(config->GetBackupRemindAlways(), 1);
  // The box was checked both when the dialog opened and at OK, so no second call is made and the
  // count stays at the one from the first dialog.
  EXPECT_EQ(host->inComputer.size(), 1u);
}

// SaveSettings checks before it stores: 1 means wrong minutes, 2 a refused hot key and 0 that the
// settings were stored. The reminder box is changed first and serves as a probe, since its stored
// value must stay 0 until a save succeeds.
TEST_F(SettingDlgTest, WrongMinutesOrARefusedHotKeyStoreNothingAndKeepTheDialogOpen) {
  config->SetAutoLock(0);
  CDlgSetting& w = Open();
  w.SetChecked(L"ChkBackupRemind", true);
  EXPECT_FALSE(w.IsControlEnabled(L"EditAutoLockMinutes"));
  w.SetChecked(L"ChkAutoLock", true);
  Click(L"ChkAutoLock");
  EXPECT_TRUE(w.IsControlEnabled(L"EditAutoLockMinutes"));
  // Each wrong text gives one message and puts the focus back in the field, so the user can
  // correct it at once. The last one, the empty text, stays in the field for the click on OK
  // below.
  for (const wchar_t* wrong : {L"0", L"abc", L"1000", L""}) {
    w.SetText(L"EditAutoLockMinutes", wrong);
    EXPECT_EQ(w.SaveSettings(), 1) << win::WideToUtf8(wrong);
    EXPECT_EQ(w.FocusedName(), L"EditAutoLockMinutes");
  }
  EXPECT_EQ(host->messages.size(), 4u);
  Click(L"BtnOK");
  EXPECT_TRUE(IsWindow(w.GetHWND())) << "still open";
  EXPECT_EQ(config->GetBackupRemindAlways(), 0);
  EXPECT_EQ(config->GetAutoLock(), 0);
  EXPECT_TRUE(host->autoLock.empty());
  // The minutes are checked before the hot key is registered. In the other order a wrong figure
  // would leave a new key active although the dialog had stored nothing.
  EXPECT_TRUE(host->registrations.empty());

  // The system refuses the new key: the old one is registered again, shown again and kept.
  w.SetText(L"EditAutoLockMinutes", L"10");
  host->refusedVk = 'Q';
  host->messages.clear();
  ASSERT_TRUE(w.OnHotKeyPressed('Q', true, false, true));
  EXPECT_EQ(w.SaveSettings(), 2);
  // First the new key without force, then the old one with it. The force flag is needed because
  // the old key equals the stored one, yet has to be registered anew after the failed change. The
  // 220 with flags 6 is what the configuration holds when no test has set a key.
  EXPECT_EQ(host->registrations, (std::vector<ScriptedSettingHost::Registration>{{'Q', 6, false}, {220, 6, true}}));
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_NE(host->messages[0].find(CTaveloApp::GetHotKeyText('Q', 6)), std::wstring::npos) << "names the refused key";
  EXPECT_NE(host->messages[0].find(CTaveloApp::GetHotKeyText(220, 6)), std::wstring::npos) << "and the one kept";
  // The dialog's own state goes back to the old key too. Otherwise the next save would try 'Q'
  // again and fail again.
  EXPECT_EQ(w.HotKeyCode(), 220u);
  EXPECT_EQ(w.GetControlText(L"EditHotKey"), CStdString(CTaveloApp::GetHotKeyText(220, 6).c_str()));
  EXPECT_EQ(config->GetLockHotKeyVCode(), 220);
  EXPECT_EQ(config->GetBackupRemindAlways(), 0) << "nothing else stored";
  EXPECT_TRUE(host->floating.empty());

  // The stored key held by another program blocks nothing: it is only tried again.
  host->refusedVk = 220;
  // The lists are emptied so that the next save is judged alone. The key is now unchanged, so its
  // refusal gives no message and does not stop the other settings, in contrast to a refused new
  // key.
  host->registrations.clear();
  host->messages.clear();
  EXPECT_EQ(w.SaveSettings(), 0);
  EXPECT_EQ(host->registrations, (std::vector<ScriptedSettingHost::Registration>{{220, 6, false}}));
  EXPECT_TRUE(host->messages.empty());
  EXPECT_EQ(config->GetBackupRemindAlways(), 1) << "the rest stored";

  // Without a lock for this login the lock settings are neither offered nor stored.
  host->canLock = false;
  host->registrations.clear();
  host->autoLock.clear();
  CDlgSetting& noLock = Open();
  EXPECT_FALSE(noLock.IsControlEnabled(L"EditHotKey"));
  EXPECT_FALSE(noLock.IsControlEnabled(L"ChkAutoLock"));
  EXPECT_FALSE(noLock.IsControlEnabled(L"EditAutoLockMinutes"));
  // The save before this left the automatic lock switched on in the configuration. Even so, OK
  // passes neither a key nor minutes to a host that cannot lock.
  noLock.OnOK();
  EXPECT_EQ(noLock.GetResult(), IDOK);
  EXPECT_TRUE(host->registrations.empty());
  EXPECT_TRUE(host->autoLock.empty());
}

// The field takes the keys pressed while it has the focus: a combination with Ctrl or Alt
// (an extended key keeps its mark for its name); a plain key is the dialog's.
TEST_F(SettingDlgTest, KeysPressedInTheHotKeyFieldBecomeTheKey) {
  // No key is set in the configuration, so the field starts with 220. The checks for 220 below
  // mean that the key press before them was not taken.
  CDlgSetting& w = Open();
  const CStdString before = w.GetControlText(L"EditHotKey");
  SendMessageW(w.GetHWND(), WM_KEYDOWN, 'J', 0);
  EXPECT_EQ(w.GetControlText(L"EditHotKey"), before) << "the field has no focus yet";
  Click(L"EditHotKey");
  ASSERT_EQ(w.FocusedName(), L"EditHotKey");
  SendMessageW(w.GetHWND(), WM_KEYDOWN, 'J', 0);
  EXPECT_EQ(w.HotKeyCode(), 220u) << "a plain key";
  // The key messages below carry only the key itself. Ctrl and Alt are known from the keyboard
  // state, which these two calls set.
  win::PressKey(VK_CONTROL, true);
  win::PressKey(VK_MENU, true);
  SendMessageW(w.GetHWND(), WM_SYSKEYDOWN, VK_MENU, 0);
  EXPECT_EQ(w.HotKeyCode(), 220u) << "the modifiers alone";
  SendMessageW(w.GetHWND(), WM_SYSKEYDOWN, 'J', 0);
  EXPECT_EQ(w.HotKeyCode(), static_cast<UINT>('J'));
  EXPECT_EQ(w.HotKeyFlags(), static_cast<UINT>(HOTKEYF_CONTROL | HOTKEYF_ALT));
  // Bit 24 of the message's last parameter marks an extended key. It becomes HOTKEYF_EXT (8), so
  // the flags are 2 + 4 + 8 = 14, and the key's name is looked up with that mark.
  SendMessageW(w.GetHWND(), WM_SYSKEYDOWN, VK_HOME, 1 << 24);
  // The modifiers are released before the test goes on, since the pressed state would otherwise
  // stay and affect later key presses.
  win::PressKey(VK_MENU, false);
  win::PressKey(VK_CONTROL, false);
  EXPECT_EQ(w.HotKeyFlags(), static_cast<UINT>(HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT));
  EXPECT_EQ(w.GetControlText(L"EditHotKey"), CStdString(CTaveloApp::GetHotKeyText(VK_HOME, 14).c_str()));
  EXPECT_TRUE(IsWindow(w.GetHWND()));
  // The handle is taken before OK, so that the wait below has a fixed window to watch while the
  // dialog closes.
  const HWND window = w.GetHWND();
  w.OnOK();
  EXPECT_EQ(host->registrations.back(), (ScriptedSettingHost::Registration{VK_HOME, 14, false}));
  EXPECT_TRUE(PumpUntilClosed(window)) << "OK ends the dialog";
  EXPECT_EQ(w.GetResult(), IDOK);
}

// The account's folder and the speed limits as a person sets them: clicks on the boxes and
// buttons and keys typed into the fields, through the window layer and the dialog's loop.
TEST_F(SettingDlgTest, TheAccountsFolderShowsAndOpensAndTheSpeedLimitsAreSetByClicksAndKeys) {
  // As with the minutes, 0 means refused. The range is 1 to 99999, spaces around the figure are
  // allowed, and a unit or a sign is not.
  for (const wchar_t* wrong : {L"0", L"100000", L"", L"5k", L"-1"}) EXPECT_EQ(ParseSpeedLimit(wrong), 0);
  EXPECT_EQ(ParseSpeedLimit(L" 80 "), 80);
  EXPECT_EQ(ParseSpeedLimit(L"99999"), 99999);
  // Set before Open, because the dialog reads the limits as its window is created.
  host->limitDown = 300;
  CDlgSetting& w = Open();
  const HWND hwnd = w.GetHWND();
  ShowWindow(hwnd, SW_SHOW);
  const auto loop = [](MSG&) { return false; };
  dlgtest::RunLoopMessages(loop);
  // On the dialog open at the time.
  const auto click = [&](const wchar_t* name) {
    // The control is looked up in the current dialog rather than in `w`, so the same helper still
    // works after Open has replaced the dialog. Unlike the fixture's Click, this goes through the
    // window, so a check box toggles by itself.
    CUIControl* control = dlg->FindControl(name);
    ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
    const RECT r = control->GetPos();
    dlgtest::ClickThroughLoop(dlg->GetHWND(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                              loop);
  };
  // Clears the field as a user would: the caret goes to the end and six backspaces follow, one
  // more than the five digits of the largest limit. The focus comes from the click, without which
  // the keys would go elsewhere.
  const auto retype = [&](const wchar_t* field, const std::wstring& text) {
    click(field);
    const HWND top = dlg->GetHWND();
    dlgtest::PressKeyThroughLoop(top, Qt::Key_End, QString(), loop);
    for (int i = 0; i < 6; ++i) dlgtest::PressKeyThroughLoop(top, Qt::Key_Backspace, QStringLiteral("\b"), loop);
    dlgtest::TypeThroughLoop(top, text, loop);
  };

  EXPECT_EQ(w.GetControlText(L"SyncRootPath"), CStdString(L"/home/bob/VexaCloudUI/Cache/10001"));
  click(L"BtnOpenSyncRoot");
  EXPECT_EQ(host->opened, std::vector<std::wstring>{L"/home/bob/VexaCloudUI/Cache/10001"});
  EXPECT_TRUE(host->messages.empty());
  host->folderOpens = false;
  click(L"BtnOpenSyncRoot");
  ASSERT_EQ(host->messages.size(), 1u) << "a folder nothing could show is told";
  EXPECT_NE(host->messages[0].find(L"/home/bob/VexaCloudUI/Cache/10001"), std::wstring::npos);
  host->messages.clear();

  // The upload limit is off and proposes 50; the stored download limit shows.
  EXPECT_FALSE(w.IsChecked(L"ChkLimitUp"));
  EXPECT_FALSE(w.IsControlEnabled(L"EditLimitUp"));
  EXPECT_EQ(w.GetControlText(L"EditLimitUp"), CStdString(L"50"));
  EXPECT_TRUE(w.IsChecked(L"ChkLimitDown"));
  EXPECT_EQ(w.GetControlText(L"EditLimitDown"), CStdString(L"300"));
  click(L"ChkLimitUp");
  EXPECT_TRUE(w.IsChecked(L"ChkLimitUp"));
  EXPECT_TRUE(w.IsControlEnabled(L"EditLimitUp")) << "switched on, its field takes a value";
  retype(L"EditLimitUp", L"80");
  EXPECT_EQ(w.GetControlText(L"EditLimitUp"), CStdString(L"80"));
  click(L"BtnOK");
  EXPECT_EQ(w.GetResult(), IDOK);
  // Only the upload limit is passed on. The download limit was 300 when the dialog opened and is
  // still 300, so the host is not called for it.
  EXPECT_EQ(host->limitsSet, (std::vector<std::pair<bool, int>>{{true, 80}})) << "the unchanged download limit stays";
  EXPECT_TRUE(host->messages.empty());
  // Lets the closing finish before the next dialog is opened, so no message of the old window is
  // left to mix with the new one.
  PumpUntilClosed(hwnd);

  // Opened again: a wrong figure keeps the dialog open with the field focused; switched off,
  // the limit is gone (0), and the field proposes its figure again.
  host->limitsSet.clear();
  CDlgSetting& again = Open();
  const HWND second = again.GetHWND();
  ShowWindow(second, SW_SHOW);
  dlgtest::RunLoopMessages(loop);
  EXPECT_TRUE(again.IsChecked(L"ChkLimitUp"));
  EXPECT_EQ(again.GetControlText(L"EditLimitUp"), CStdString(L"80"));
  retype(L"EditLimitDown", L"0");
  click(L"BtnOK");
  ASSERT_EQ(host->messages.size(), 1u);
  // The searched word means "download": the message has to tell which of the two limits is wrong.
  EXPECT_NE(host->messages[0].find(L"下载"), std::wstring::npos);
  EXPECT_TRUE(IsWindow(second)) << "still open";
  EXPECT_EQ(again.FocusedName(), L"EditLimitDown");
  EXPECT_TRUE(host->limitsSet.empty()) << "nothing stored";
  // With the box off, the wrong "0" still standing in its field is not checked any more, and OK
  // succeeds.
  click(L"ChkLimitDown");
  click(L"ChkLimitUp");
  EXPECT_FALSE(again.IsControlEnabled(L"EditLimitDown"));
  click(L"BtnOK");
  EXPECT_EQ(again.GetResult(), IDOK);
  // Both limits have changed, from 80 and 300 to 0, so both are passed on, upload first.
  EXPECT_EQ(host->limitsSet, (std::vector<std::pair<bool, int>>{{true, 0}, {false, 0}}));
  PumpUntilClosed(second);
  CDlgSetting& off = Open();
  EXPECT_FALSE(off.IsChecked(L"ChkLimitUp"));
  // A limit of 0 is not shown as a figure. The field falls back to its proposal, 50 for upload and
  // 200 for download, and the earlier 80 and 300 are not remembered.
  EXPECT_EQ(off.GetControlText(L"EditLimitUp"), CStdString(L"50"));
  EXPECT_EQ(off.GetControlText(L"EditLimitDown"), CStdString(L"200"));

  // Before the sign-in there is no account folder to open.
  host->accountFolder.clear();
  CDlgSetting& signedOut = Open();
  EXPECT_FALSE(signedOut.IsControlEnabled(L"BtnOpenSyncRoot"));
}

// The host answers 1 to both clicks, so the dialog has to tell a move from a refusal by the folder
// itself. After a move it ends with IDCANCEL and skips the save, as the empty list at the end
// shows.
TEST_F(SettingDlgTest, TheCacheButtonEndsTheDialogOnlyWhenTheFolderMoved) {
  CDlgSetting& w = Open();
  Click(L"BtnChangeCache");  // refused or cancelled: the folder stays
  EXPECT_EQ(host->cacheMoves, 1);
  EXPECT_TRUE(IsWindow(w.GetHWND()));
  host->movedTo = L"/media/disk/VexaCloudUI";
  Click(L"BtnChangeCache");
  EXPECT_EQ(host->cacheMoves, 2);
  EXPECT_TRUE(PumpUntilClosed(w.GetHWND()));
  EXPECT_EQ(w.GetResult(), IDCANCEL) << "the client signs in again on the new folder";
  EXPECT_TRUE(host->floating.empty()) << "the other settings are not stored by the move";
}

// ---- in a session of the application ----

// A plain window of the test's own that holds a hot key.
HWND MakeOtherWindow() {
  // A window class can be registered only once under its name. The static value does this at the
  // first call, and later calls in the same process reuse it.
  static const ATOM atom = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = L"SettingTestOther";
    return RegisterClassExW(&cls);
  }();
  (void)atom;
  return CreateWindowExW(0, L"SettingTestOther", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Runs the dialog against the real application, with only the engine, the login, the questions and
// the folder choice scripted. What the other fixture's host records is checked here by its effect:
// held hot keys, engine settings and visible windows.
class SettingSessionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    LoadDefaultSkinPackage();
    app->Config().SetUser(L"10001");
    // Questions are answered from the front of the list, one for each box, and with IDOK once the
    // list is empty. The texts are kept in order, so a test can also check that no further
    // question was asked.
    app->SetQuestionBox([this](const std::wstring& text, const std::wstring&, UINT) {
      questions.push_back(text);
      if (answers.empty()) return IDOK;
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    // The folder is read when the dialog asks for it, not here, so a test can set `chosen` after
    // the session is open.
    app->SetCacheFolderChooser([this](HWND, const std::wstring&) { return chosen; });
    ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
    // The hot key is registered only once the main window handles its messages. The result is not
    // checked here; the tests that depend on it assert it themselves.
    PumpUntil([&] { return app->IsLockHotKeyRegistered(); }, 400);
  }
  void TearDown() override {
    if (other != nullptr) DestroyWindow(other);
    AppTest::TearDown();
  }
  // Runs the dialog as the main window asks for it; the body plays the user.
  void RunSettings(const std::function<void(CDlgSetting&)>& user) {
    // Counts how often the dialog was asked for, which is how the wait below knows that the
    // request has been carried out.
    int runs = 0;
    // Stands in for the modal loop: it creates the window, lets the test act in it and returns the
    // result. The runner refers to this call's local variables, so a test that opens the dialog
    // later in another way has to install its own runner first.
    app->SetSettingsRunner([&](CDlgSetting& dialog, HWND owner) -> INT_PTR {
      ++runs;
      EXPECT_EQ(owner, app->MainWindow()->GetHWND());
      if (dialog.CreateDialogWindow(owner) == nullptr) return IDCANCEL;
      user(dialog);
      // Read before the window is destroyed, and needed even when the body left the dialog open.
      const INT_PTR result = dialog.GetResult();
      if (IsWindow(dialog.GetHWND())) DestroyWindow(dialog.GetHWND());
      return result;
    });
    // ShowSettings only makes the request. The dialog opens when the messages are handled, hence
    // the wait.
    ASSERT_TRUE(app->ShowSettings());
    ASSERT_TRUE(PumpUntil([&] { return runs == 1; }));
  }

  FakeLogin login;
  std::wstring chosen;
  std::vector<int> answers;
  std::vector<std::wstring> questions;
  HWND other = nullptr;
};

TEST_F(SettingSessionTest, AHotKeyAnotherWindowHoldsIsRefusedAndTheOldKeyStaysRegistered) {
  ASSERT_TRUE(app->IsLockHotKeyRegistered()) << "the main window registers the stored key";
  other = MakeOtherWindow();
  ASSERT_NE(other, nullptr);
  // RegisterHotKey takes MOD flags, whose bits differ from the HOTKEYF flags in the configuration:
  // Ctrl and Alt together are 3 here but 6 there. The two sets must not be mixed when a check is
  // added.
  ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT, 'L'));
  RunSettings([&](CDlgSetting& dialog) {
    ASSERT_TRUE(dialog.OnHotKeyPressed('L', true, false, true));
    dialog.OnOK();
    EXPECT_TRUE(IsWindow(dialog.GetHWND())) << "the dialog stays open";
    EXPECT_EQ(dialog.HotKeyCode(), 220u);
    // A free combination is then taken.
    ASSERT_TRUE(dialog.OnHotKeyPressed('K', true, true, false));
    dialog.OnOK();
    EXPECT_EQ(dialog.GetResult(), IDOK);
  });
  // One question for two attempts: the refused 'L' is told, the accepted 'K' is not.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(CTaveloApp::GetHotKeyText('L', 6)), std::wstring::npos);
  EXPECT_EQ(app->Config().GetLockHotKeyVCode(), 'K');
  EXPECT_EQ(app->Config().GetLockHotKeyFlag(), HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  EXPECT_TRUE(app->IsLockHotKeyRegistered());
  // The main window holds the new combination and no longer the old one.
  EXPECT_FALSE(RegisterHotKey(other, 8, MOD_CONTROL | MOD_SHIFT, 'K'));
  // Succeeds only if the application has let go of its old combination. A key that stayed
  // registered beside the new one would make this call fail.
  EXPECT_TRUE(RegisterHotKey(other, 9, MOD_CONTROL | MOD_ALT, 220));
}

// Here the dialog is cancelled straight after the refusal, without choosing another key. The old
// key must already be registered again by then, not just at the next successful save.
TEST_F(SettingSessionTest, TheRefusedHotKeyKeepsTheOldOneWhenOnlyThatWasRegistered) {
  other = MakeOtherWindow();
  ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_ALT, 'L'));
  RunSettings([&](CDlgSetting& dialog) {
    ASSERT_TRUE(dialog.OnHotKeyPressed('L', true, false, true));
    EXPECT_EQ(dialog.SaveSettings(), 2);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(app->Config().GetLockHotKeyVCode(), 220);
  EXPECT_EQ(app->Config().GetLockHotKeyFlag(), 6);
  EXPECT_TRUE(app->IsLockHotKeyRegistered()) << "registered again";
  // Asking for the key from another window is the real proof: the system gives a combination to
  // one holder at a time, so the refusal shows that it is still taken.
  EXPECT_FALSE(RegisterHotKey(other, 9, MOD_CONTROL | MOD_ALT, 220)) << "still the main window's";
}

TEST_F(SettingSessionTest, TheCacheFolderMoveIsRefusedOrConfirmedFromTheDialog) {
  const std::wstring before = app->Config().GetCacheRootPath().GetString();
  // The sign-in may already have set the engine's root, so the test compares with the count at
  // this point instead of with a fixed number.
  const auto rootsSet = engine.Count("SetDiskRoot");
  chosen = temp.Path("newcache");
  // The only question asked on this path is whether to change the location, and the user says no.
  // With the dialog still open, the folder and the engine's root must be unchanged.
  answers = {IDNO};
  RunSettings([&](CDlgSetting& dialog) {
    EXPECT_EQ(dialog.GetControlText(L"CachePath"), CStdString(before.c_str()));
    dialog.ChangeCacheFolder();
    EXPECT_TRUE(IsWindow(dialog.GetHWND())) << "refused: nothing moved";
    dialog.EndDialog(IDCANCEL);
  });
  ASSERT_EQ(questions, std::vector<std::wstring>{L"您确定要更改云盘文件位置吗？"});
  EXPECT_EQ(std::wstring(app->Config().GetCacheRootPath().GetString()), before);
  EXPECT_EQ(engine.Count("SetDiskRoot"), rootsSet);

  questions.clear();
  // IDYES confirms the move and IDOK answers the second box, which appears only on this path.
  answers = {IDYES, IDOK};
  RunSettings([&](CDlgSetting& dialog) {
    dialog.ChangeCacheFolder();
    EXPECT_EQ(dialog.GetResult(), IDCANCEL) << "moved: the dialog ends for the new sign-in";
  });
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], L"您确定要更改云盘文件位置吗？");
  EXPECT_EQ(std::wstring(app->Config().GetCacheRootPath().GetString()), temp.Path("newcache"));
  EXPECT_EQ(engine.Count("SetDiskRoot"), rootsSet + 1);
  // Searching backwards from position 0 finds the text only at the start, so a result of 0 means
  // "begins with". The engine's root is a folder below the new cache folder, not that folder
  // itself.
  EXPECT_EQ(engine.Last("SetDiskRoot")->a.rfind(temp.Path("newcache") + L"/", 0), 0u);
}

// In the session the dialog names the engine's folder of the account, and the limits reach
// the engine's user settings (where the engine takes them at once) and come back from there.
TEST_F(SettingSessionTest, TheAccountsFolderIsTheEnginesAndTheSpeedLimitsReachTheEngine) {
  // The stored limit is placed in the engine before the dialog opens, which shows that the dialog
  // loads it from there.
  engine.userInts[L"speed_limit_down"] = 120;
  RunSettings([&](CDlgSetting& dialog) {
    EXPECT_EQ(std::wstring(dialog.GetControlText(L"SyncRootPath").GetData()), app->Engine().GetDiskRoot());
    EXPECT_FALSE(app->Engine().GetDiskRoot().empty());
    EXPECT_FALSE(dialog.IsChecked(L"ChkLimitUp"));
    EXPECT_TRUE(dialog.IsChecked(L"ChkLimitDown"));
    EXPECT_EQ(dialog.GetControlText(L"EditLimitDown"), CStdString(L"120"));
    dialog.SetChecked(L"ChkLimitUp", true);
    dialog.SetText(L"EditLimitUp", L"64");
    dialog.SetChecked(L"ChkLimitDown", false);
    dialog.OnOK();
    EXPECT_EQ(dialog.GetResult(), IDOK);
  });
  // One limit is switched on and the other off in the same save. The one switched off reaches the
  // engine as 0, not as the 120 that still stood in its field.
  EXPECT_EQ(engine.userInts[L"speed_limit_up"], 64);
  EXPECT_EQ(engine.userInts[L"speed_limit_down"], 0);
  EXPECT_EQ(app->Config().GetSpeedLimitUp(), 64);
  // skysync keeps settings of its own: the sync folder's companion hands it the same ones.
  EXPECT_EQ(CPockleMgr::Instance().SpeedLimit(true), 64);
  EXPECT_EQ(CPockleMgr::Instance().SpeedLimit(false), 0);
}

// The checks during the dialog run inside the runner, while the application counts the dialog as
// open. The same items are checked before and after, so a flag that is never set or never cleared
// is noticed.
TEST_F(SettingSessionTest, OneDialogAtATimeAndItsMenuItemsAreDisabledMeanwhile) {
  CTaveloDlg& main = *app->MainWindow();
  CSuspensionHost floating(*app);
  EXPECT_TRUE(main.IsMenuCommandEnabled(CTaveloDlg::kMenuSettings));
  EXPECT_TRUE(floating.CommandAvailable(kSusSettings));
  EXPECT_FALSE(floating.MenuState().settingsOpen);
  int opened = 0;
  RunSettings([&](CDlgSetting& dialog) {
    ++opened;
    EXPECT_TRUE(app->SettingsOpen());
    EXPECT_EQ(app->SettingsDialog(), &dialog);
    EXPECT_FALSE(main.IsMenuCommandEnabled(CTaveloDlg::kMenuSettings));
    main.RunMenuCommand(CTaveloDlg::kMenuSettings);
    // A second request while it is open opens no second dialog.
    app->RunSettings(main.GetHWND());
    // The third way to ask while the dialog is open, after the menu command and the direct call.
    // `opened` stays 1 if each of them is turned away.
    SendMessageW(main.GetHWND(), WM_SHOW_SETTINGS, 0, 0);
    // The floating window's (and the tray's) item is disabled too.
    EXPECT_TRUE(floating.MenuState().settingsOpen);
    EXPECT_FALSE(floating.CommandAvailable(kSusSettings));
    dialog.OnOK();
  });
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(app->SettingsOpen());
  EXPECT_TRUE(main.IsMenuCommandEnabled(CTaveloDlg::kMenuSettings));

  // The menu item posts the request the window answers by opening the dialog again.
  int runs = 0;
  // This runner creates no window. It only counts, which is enough to see that a request got
  // through, and it replaces the one left by RunSettings.
  app->SetSettingsRunner([&](CDlgSetting&, HWND) -> INT_PTR {
    ++runs;
    return IDCANCEL;
  });
  main.RunMenuCommand(CTaveloDlg::kMenuSettings);
  EXPECT_TRUE(PumpUntil([&] { return runs == 1; }));
  // So does the floating window's item.
  floating.RunCommand(kSusSettings);
  EXPECT_TRUE(PumpUntil([&] { return runs == 2; }));
  // A locked client offers none.
  ASSERT_EQ(app->Lock(false), 1);
  EXPECT_FALSE(main.IsMenuCommandEnabled(CTaveloDlg::kMenuSettings));
  EXPECT_FALSE(floating.CommandAvailable(kSusSettings));
  // The message is sent directly, past the disabled menu items, so the window itself has to refuse
  // it while the client is locked.
  SendMessageW(main.GetHWND(), WM_SHOW_SETTINGS, 0, 0);
  EXPECT_EQ(runs, 2);
  app->Unlock();
}

// The automatic lock stored by the dialog is the next session's from its start.
class AutoLockSessionTest : public SettingSessionTest {
 protected:
  // Calls the base SetUp and not the one of SettingSessionTest, because that one opens the session
  // at once. The settings have to be stored before the main window exists, or the test would not
  // show that the start reads them.
  void SetUp() override {
    AppTest::SetUp();
    app->Config().SetUser(L"bob");  // the signed-in user's own file
    app->Config().SetAutoLock(1);
    app->Config().SetAutoLoctTime(7);
    ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  }
};

TEST_F(AutoLockSessionTest, TheStoredAutoLockStartsWithTheMainWindow) {
  // The period is in milliseconds: 7 minutes are 420000.
  EXPECT_EQ(app->GetAutoLockPeriod(), 7 * 60000);
  // Switches the idle lock off again, so that it does not run on into the end of the test.
  app->SetAutoLockMinutes(0);
}

TEST_F(SettingSessionTest, TheFloatingWindowFollowsTheDialogAndTheAutoLockReachesTheMainWindow) {
  ASSERT_NE(app->Floating(), nullptr);
  app->Config().SetShowSuspension(1);
  RunSettings([&](CDlgSetting& dialog) {
    dialog.SetChecked(L"ChkShowSuspension", false);
    dialog.SetAlphaPercent(70);
    dialog.SetChecked(L"ChkAutoLock", true);
    dialog.SetText(L"EditAutoLockMinutes", L"12");
    dialog.OnOK();
  });
  EXPECT_EQ(app->Config().GetShowSuspension(), 0);
  EXPECT_EQ(app->Config().GetSuspensionAlpha(), 70);
  // The configuration alone would not prove much: the running window must also follow, without a
  // new start.
  EXPECT_FALSE(IsWindowVisible(app->Floating()->GetHWND()));
  EXPECT_EQ(app->GetAutoLockPeriod(), 12 * 60000);
  EXPECT_EQ(app->Config().GetAutoLock(), 1);

  RunSettings([&](CDlgSetting& dialog) {
    EXPECT_EQ(dialog.AlphaPercent(), 70);
    dialog.SetChecked(L"ChkShowSuspension", true);
    dialog.SetChecked(L"ChkAutoLock", false);
    dialog.OnOK();
  });
  EXPECT_TRUE(IsWindowVisible(app->Floating()->GetHWND()));
  // A period of 0 means that no automatic lock is running, although 12 minutes had been set by the
  // dialog before.
  EXPECT_EQ(app->GetAutoLockPeriod(), 0);
}

// The "Computer" entry as the user switches it in the settings dialog of a running session:
// added or removed as the dialog's OK is clicked, left alone by its cancel, and as stored
// at the next start of the program.
class ComputerEntrySessionTest : public SettingSessionTest {
 protected:
  // The program is started once without a sign-in, to show that the start alone adds the entry,
  // and only then is the session opened. SettingSessionTest::SetUp runs the base SetUp a second
  // time, so nothing set on `app` before it should be relied on afterwards.
  void SetUp() override {
    AppTest::SetUp();
    program = GetModuleFilePath().GetString();
    ASSERT_NO_FATAL_FAILURE(StartWithoutSigningIn());
    ASSERT_TRUE(EntryShown()) << "on by default: the start adds it";
    SettingSessionTest::SetUp();
  }
  // A start of the program whose user closes the login window.
  void StartWithoutSigningIn() {
    app = std::make_unique<CTaveloApp>();
    app->SetEngineSource([this] { return &engine; });
    StartupEnvironment env;
    // The process number in the name keeps test processes that run side by side from meeting on
    // one mutex.
    env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-computer";
    env.dataFolder = temp.Path("start");
    FakeLogin closing;
    // Sets the login-done event as soon as the window is there, without signing in. InitInstance
    // then returns with kSessionsEnded instead of waiting for a user.
    closing.onWindow = [&] { SetEvent(app->LoginDoneEvent()); };
    ASSERT_EQ(app->InitInstance(env, &closing), StartResult::kSessionsEnded);
  }
  // Looks for the entry's key in the current user's registry and compares the finding with the
  // program's own check. The two must agree: a key that exists but leads to another program is
  // reported as a failure.
  bool EntryShown() {
    const std::wstring entry =
        std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\") +
        kComputerFolderClsid;
    HKEY key = nullptr;
    const bool found = RegOpenKeyExW(HKEY_CURRENT_USER, entry.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (found) RegCloseKey(key);
    EXPECT_EQ(IsComputerNamespaceFolderRegistered(program), found) << "a key that does not start this program";
    return found;
  }
  // Opens the dialog from the main menu, clicks its check box and then `button`; `during`
  // looks on before the dialog is gone.
  void SwitchInDialog(bool checkedBefore, const wchar_t* button, const std::function<void()>& during) {
    // The state of the box before the click is given by the caller and checked, so each step also
    // proves that the dialog loaded what the step before had stored.
    int runs = 0;
    app->SetSettingsRunner([&](CDlgSetting& dialog, HWND owner) -> INT_PTR {
      ++runs;
      if (dialog.CreateDialogWindow(owner) == nullptr) return IDCANCEL;
      ShowWindow(dialog.GetHWND(), SW_SHOW);
      const auto loop = [](MSG&) { return false; };
      dlgtest::RunLoopMessages(loop);
      const auto click = [&](const wchar_t* name) {
        CUIControl* control = dialog.FindControl(name);
        ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
        const RECT r = control->GetPos();
        dlgtest::ClickThroughLoop(dialog.GetHWND(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2),
                                  Qt::LeftButton, loop);
      };
      EXPECT_EQ(dialog.IsChecked(L"ChkShowInComputer"), checkedBefore);
      click(L"ChkShowInComputer");
      EXPECT_NE(dialog.IsChecked(L"ChkShowInComputer"), checkedBefore);
      click(button);
      // Called after the button's click but before the runner returns. A check made here shows
      // that the entry changed with the click, not later when the application handles the dialog's
      // result.
      during();
      const INT_PTR result = dialog.GetResult();
      if (IsWindow(dialog.GetHWND())) DestroyWindow(dialog.GetHWND());
      return result;
    });
    app->MainWindow()->RunMenuCommand(CTaveloDlg::kMenuSettings);
    ASSERT_TRUE(PumpUntil([&] { return runs == 1; }));
  }

  std::wstring program;
};

TEST_F(ComputerEntrySessionTest, TheCheckBoxAddsAndRemovesTheEntryAtOnceAndTheNextStartKeepsIt) {
  SwitchInDialog(true, L"BtnOK", [&] { EXPECT_FALSE(EntryShown()) << "removed as OK is clicked"; });
  EXPECT_EQ(app->Config().GetShowInCompute(), 0);
  // The box is switched on and then cancelled, so both the entry and the stored value must stay as
  // the first step left them.
  SwitchInDialog(false, L"BtnCancel", [] {});
  EXPECT_FALSE(EntryShown()) << "a cancelled dialog changes nothing";
  EXPECT_EQ(app->Config().GetShowInCompute(), 0);
  SwitchInDialog(false, L"BtnOK", [&] { EXPECT_TRUE(EntryShown()) << "added as OK is clicked"; });
  EXPECT_EQ(app->Config().GetShowInCompute(), 1);
  SwitchInDialog(true, L"BtnOK", [] {});
  EXPECT_FALSE(EntryShown());

  // The program ends and starts again: the entry stays away.
  app.reset();
  // A start adds the entry by default, as SetUp has shown. Here it must not, because the user's
  // stored choice takes precedence over the default.
  ASSERT_NO_FATAL_FAILURE(StartWithoutSigningIn());
  EXPECT_FALSE(EntryShown());
  EXPECT_EQ(app->Config().GetShowInCompute(), 0);
}

}  // namespace
}  // namespace desk
