// The desktop-shortcut bar: a modeless 896 x 40 bar over the main window asking whether
// to create a desktop shortcut to the client. "是" creates it and, when that worked,
// remembers not to ask again; "否" only remembers; the close button just closes.
#pragma once
#include "dialogs/com_skin_dialog.h"

// The application's side of the bar.
class IShortcutHost {
 public:
  // 1 when the desktop shortcut was made.
  virtual int CreateDesktopShortcut() = 0;
  // Whether the bar is to be shown again (the UI configuration store).
  virtual void SetNeedShowCreateShortCutTip(int show) = 0;

 protected:
  ~IShortcutHost() = default;
};

class CDlgCreateShortCut : public CComSkinDialog {
 public:
  enum : int { kClose = 1001, kText = 1002, kYes = 1003, kNo = 1004 };
  static constexpr UINT kTemplateId = 220;

  CDlgCreateShortCut(HWND parent, IShortcutHost* host);

  int GetFrameStyle() override { return 3; }  // a bar: no frame, no caption band
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  IShortcutHost* m_pHost;
};
