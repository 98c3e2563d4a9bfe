// A scripted application for the main window: it records what the window asks and
// answers from its fields (the tests and the benchmark share it).
#pragma once
#include "foundation/ui_config.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/main_dlg.h"

#include <string>
#include <vector>

namespace desk {

// Stands in for the application behind the main window. Queries are answered from public fields
// that a test sets beforehand, and commands are counted or appended to vectors in call order, to
// be read afterwards. A few calls feed later answers: pausing sync changes what IsSyncRunning
// reports, and registering the hot key changes what IsLockHotKeyRegistered reports. No message
// box, tip or page is opened, so callers go on at once with the scripted answer. The fields have
// no mutex, so use them from one thread.
class ScriptedHost : public IMainWindowHost {
 public:
  bool CanAct() override { return canAct; }
  bool IsLocked() const override { return locked; }
  bool CanLock() override { return true; }
  int Lock(bool bringToFront) override {
    // Lock only records: `locked` stays as the test set it, so IsLocked does not turn true by
    // itself. The result is the running count, 1 for the first call, and entry n - 1 of lockFronts
    // belongs to the call that returned n.
    lockFronts.push_back(bringToFront);
    return ++locks;
  }
  bool RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) override {
    hotKeyCalls.push_back({window, vk, flags, force});
    // A refused attempt is recorded too, and it also clears an earlier registration. `force` does
    // not influence the outcome; hotKeyFree alone decides it.
    hotKeyRegistered = hotKeyFree;
    return hotKeyFree;
  }
  void UnregisterLockHotKey(HWND window) override {
    hotKeyUnregistered.push_back(window);
    hotKeyRegistered = false;
  }
  bool IsLockHotKeyRegistered() override { return hotKeyRegistered; }
  std::wstring LockHotKeyName() override { return hotKeyName; }
  int AutoLockPeriod() override { return autoLockPeriod; }
  HWND LockWindow() override { return nullptr; }
  void SwitchAccount() override { ++switches; }
  void Quit() override { ++quits; }
  bool IsSyncRunning() override { return syncRunning; }
  void PauseSync() override { syncRunning = false; }
  void ResumeSync() override { syncRunning = true; }
  void RegisterStatusWindow(HWND window) override { registered = window; }
  void UnregisterStatusWindow(HWND window) override {
    // Only the current window is cleared: if A registers, then B, a late unregister from A leaves
    // B in place.
    if (registered == window) registered = nullptr;
  }
  CUIConfig& Config() override { return config; }
  // As the application does: the stored nickname once there is one.
  MainUserInfo UserInfo() override {
    // Works on a copy, so the configured nickname overrides the one shown while `info` keeps what
    // the test set.
    MainUserInfo shown = info;
    if (!config.GetLastNickName().IsEmpty()) shown.nickName = config.GetLastNickName().GetString();
    return shown;
  }
  std::wstring AccountCookies() override { return cookies; }
  void ShowAbout(HWND) override { ++abouts; }
  int ShowMessage(HWND, const std::wstring& text, const std::wstring& caption, UINT style) override {
    messages.push_back({text, caption, style});
    return messageAnswer;
  }
  void ActivateLoginWindow() override { ++loginShown; }
  ITransferListHost* TransferListHost() override { return nullptr; }
  ITransferEngine* TransferEngine() override { return nullptr; }
  // With the default routedMessage of 0, every message other than number 0 is reported as not
  // taken.
  bool RouteMessage(UINT msg, WPARAM, LPARAM) override { return msg == routedMessage; }
  void ShowAutoBackup(HWND owner) override { autoBackupOwners.push_back(owner); }
  bool PictureBackupStart() override { return pictureBackupStart; }
  // The comma operator counts the start first, then returns introAnswer; the count itself is
  // discarded.
  bool StartIntroTour() override { return ++introStarts, introAnswer; }
  int introStarts = 0;
  bool introAnswer = true;
  ZErozeimpl* Binding() override { return binding; }
  picbackup::CPictureBackupManager* PictureBackupManager() override { return pictureManager; }
  void SetPictureBackupWindow(HWND page) override { pictureWindow = page; }
  void RecordStatEvent(int id) override { stats.push_back(id); }
  void SendClickStat(const std::wstring& action, int from, int) override {
    // Reports with another action are dropped, so an empty `clicks` does not prove that no
    // statistic was sent.
    if (action == L"control") clicks.push_back(from);
  }
  void WriteLog(const std::wstring& tag, const std::wstring& line) override { logLines.push_back(tag + L": " + line); }
  IThemeHost* ThemeHost() override { return themes; }
  int HandleDroppedFiles(HWND view, COleDataObject*, const std::wstring& folder, DWORD) override {
    drops.push_back({view, folder});
    return dropAnswer;
  }
  void ShowTrayBalloon(const std::wstring& text) override { balloons.push_back(text); }
  bool PowerOffAfterTransfers() override { return powerOff; }
  void SetPowerOffAfterTransfers(bool on) override { powerOff = on; }
  bool OpenWebLink(const std::wstring& keyOrUrl) override {
    links.push_back(keyOrUrl);
    return true;
  }
  // The sign keeps switching on and off apart in one ordered list: on then off for key "a" gives
  // "+a", "-a".
  void SetPreventSleep(const std::wstring& key, bool on) override { sleepKeys.push_back((on ? L"+" : L"-") + key); }
  IAppFileServices* FileServices() override { return files; }
  // Without a scripted player this falls back to the base class, because a reference has to be
  // returned.
  CFFPlayer& VideoPlayer() override { return player != nullptr ? *player : IMainWindowHost::VideoPlayer(); }
  HANDLE ExitEvent() override { return exitEvent; }
  bool ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                  const ComTipLook& look) override {
    tips.push_back({text, x, y, width, height, hideSeconds, look, false});
    return true;
  }
  bool ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue) override {
    ComTipLook look;
    look.clickValue = clickValue;
    // This variant takes no hide time or look, so the record holds 0 seconds and a default look
    // with only clickValue filled in.
    tips.push_back({text, x, y, width, height, 0, look, true});
    return true;
  }
  std::wstring PromotionText() override { return promotion; }
  void OpenPromotion() override { ++promotionClicks; }
  std::wstring promotion;
  int promotionClicks = 0;
  void MoveTipWindows(int x, int y) override { tipMoves.push_back(POINT{x, y}); }
  bool IsModalDialogActive() override { return modalActive; }
  bool AutomaticUpdate(UpdateCheckSettings& settings) override {
    // When no update is scripted, the caller's settings are left untouched.
    if (automaticUpdate) settings = updateSettings;
    return automaticUpdate;
  }

  bool canAct = true, locked = false, syncRunning = true;
  bool pictureBackupStart = false;  // the program was started for the picture backup
  bool automaticUpdate = false;  // the window's updater stays idle unless a test wants it
  UpdateCheckSettings updateSettings;
  int locks = 0, switches = 0, quits = 0, abouts = 0, loginShown = 0;
  std::vector<bool> lockFronts;  // each Lock's bring-to-front
  struct HotKeyCall {
    HWND window;
    UINT vk, flags;
    bool force;
  };
  std::vector<HotKeyCall> hotKeyCalls;
  std::vector<HWND> hotKeyUnregistered;
  bool hotKeyFree = true, hotKeyRegistered = false;
  std::wstring hotKeyName = L"Ctrl+Alt+\\";
  int autoLockPeriod = 0;
  HWND registered = nullptr;
  UINT routedMessage = 0;  // a message the application's parts take
  std::vector<HWND> autoBackupOwners;
  // This and the other pointer fields are borrowed: the host hands them out and never deletes
  // them, so the test must keep the objects alive while the window may ask.
  ZErozeimpl* binding = nullptr;  // the session's engine binding (none: the views that need it keep placeholders)
  std::vector<std::wstring> sleepKeys;
  struct Message {
    std::wstring text, caption;
    UINT style;
  };
  std::vector<Message> messages;
  int messageAnswer = 1;
  // Config() returns this very object, so settings the window writes can be read here, and a
  // nickname stored in it shows up in UserInfo().
  CUIConfig config;
  MainUserInfo info;
  std::wstring cookies;
  picbackup::CPictureBackupManager* pictureManager = nullptr;
  HWND pictureWindow = nullptr;
  std::vector<int> stats;
  std::vector<int> clicks;  // the click reports' origins
  std::vector<std::wstring> logLines;
  IThemeHost* themes = nullptr;
  struct Drop {
    HWND view;
    std::wstring folder;
  };
  std::vector<Drop> drops;
  int dropAnswer = 1;
  std::vector<std::wstring> balloons;
  std::vector<std::wstring> links;  // the service pages asked for
  bool powerOff = false;
  IAppFileServices* files = nullptr;  // the application's file work (none: the views use the binding)
  CFFPlayer* player = nullptr;        // the player window's controller (none: the process's)
  HANDLE exitEvent = nullptr;
  // Filled by position in ShowComTip and ShowComTip2: reordering the fields, above all the five
  // adjacent ints, would silently swap values there.
  struct Tip {
    std::wstring text;
    int x, y, width, height, hideSeconds;
    ComTipLook look;
    bool second;  // ShowComTip2's
  };
  std::vector<Tip> tips;
  std::vector<POINT> tipMoves;  // the client area's screen origin at each move
  bool modalActive = false;
};

}  // namespace desk
