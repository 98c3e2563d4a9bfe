// CDlgSetting: skydesk's settings dialog ("public\skin_setting.xml"), modal over the main
// window, one at a time. It shows and stores:
// - the cache folder, moved through the application's cache-folder move (the drive picker,
//   the question, the new root and the sign-in on it), and the folder in it that holds the
//   signed-in account's files, opened in the file manager by its button;
// - the floating window on or off and its opacity (30 to 100 percent);
// - whether a plugged-in phone or camera offers the photo import ("BackupRemindAlways");
// - the lock hot key, captured from the keys pressed in its field, and the automatic lock
//   after a number of idle minutes;
// - the program's entry under "Computer";
// - the upload and the download speed limit (KB/s; off is no limit; switched on, the field
//   proposes 50 for uploads and 200 for downloads).
// Everything but the cache folder is stored by OK. A hot key the system refuses is told,
// the old key stays registered and stored, and the dialog stays open.
//
// What the dialog asks of the application goes through ISettingHost; tests stand in.
#pragma once
#include <functional>
#include <string>

#include "ui/xml_dialog.h"

class CUIConfig;

namespace desk {

class ISettingHost {
 public:
  virtual ~ISettingHost() = default;
  virtual CUIConfig& Config() = 0;
  // The folder the client keeps its cache in, as the dialog shows it.
  virtual std::wstring CacheFolder() = 0;
  // The application's move of the cache folder, modal over the owner.
  virtual int ChangeCacheFolder(HWND owner) = 0;
  // The folder that holds the signed-in account's files (empty before the sign-in).
  virtual std::wstring AccountFolder() = 0;
  // Shows a folder in the desktop's file manager; false when nothing could show it.
  virtual bool OpenFolder(const std::wstring& folder) = 0;
  // The stored speed limit of uploads or downloads in KB/s (0: none), and storing one,
  // which the engine takes at once.
  virtual int SpeedLimit(bool upload) = 0;
  virtual void SetSpeedLimit(bool upload, int kilobytes) = 0;
  // Shows or hides the floating window at the opacity (percent), both stored.
  virtual void ShowSuspension(bool show, int alpha) = 0;
  // Whether this login may lock the client (the lock settings are disabled otherwise).
  virtual bool CanLock() = 0;
  // Registers the lock hot key on the main window (stored when it succeeds); force
  // registers it again even when it is the stored one.
  virtual bool RegisterLockHotKey(UINT vk, UINT flags, bool force) = 0;
  virtual std::wstring HotKeyText(UINT vk, UINT flags) = 0;
  // The idle time before the automatic lock (0: none).
  virtual void SetAutoLockMinutes(int minutes) = 0;
  // The entry under "Computer" on or off.
  virtual int ShowInComputer(bool show) = 0;
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) = 0;
};

// A hot-key control's flags (HOTKEYF_SHIFT, _CONTROL, _ALT) for a key pressed with the
// modifiers held; 0 for a key that is itself a modifier, or for a key without Ctrl or Alt
// (such a key would be taken from every program).
UINT HotKeyFlagsFor(UINT vk, bool control, bool shift, bool alt);

// The auto-lock minutes typed: a whole number from 1 to 999, else 0.
int ParseAutoLockMinutes(const std::wstring& text);

// A speed limit typed (KB/s): a whole number from 1 to 99999, else 0.
int ParseSpeedLimit(const std::wstring& text);

class CDlgSetting : public CUIXmlSkinDialog {
 public:
  static constexpr int kMinAlpha = 30;
  static constexpr int kMaxAlpha = 100;

  explicit CDlgSetting(ISettingHost& host);

  bool OnInitDialog() override;
  void OnOK() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Fills the controls from the stored settings.
  void LoadSettings();
  // Stores the controls' settings: 0 stored, 1 the auto-lock minutes are wrong, 2 the hot
  // key was refused (the old one is kept and shown again), 3 a speed limit is wrong.
  int SaveSettings();
  // A key pressed while the hot-key field has the focus (extended: the key's extended bit,
  // kept as HOTKEYF_EXT for its name); true when it was taken.
  bool OnHotKeyPressed(UINT vk, bool control, bool shift, bool alt, bool extended = false);
  // The hot key the field holds.
  UINT HotKeyCode() const { return m_vk; }
  UINT HotKeyFlags() const { return m_flags; }
  // The cache-folder button: the application's move; the dialog ends when the folder
  // changed (the client signs in again on it).
  void ChangeCacheFolder();
  // The opacity the slider shows (percent).
  int AlphaPercent();
  void SetAlphaPercent(int percent);
  bool IsChecked(LPCWSTR name);
  void SetChecked(LPCWSTR name, bool checked);
  // The name of the control with the focus (empty for none).
  std::wstring FocusedName();

 private:
  void ShowHotKey();
  void ShowAlpha();
  void EnableAutoLockMinutes();
  void EnableSpeedLimits();
  void OpenAccountFolder();

  ISettingHost& m_host;
  UINT m_vk = 0;
  UINT m_flags = 0;
};

}  // namespace desk
