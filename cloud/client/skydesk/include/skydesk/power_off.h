// The power-off after transfers: CDlgPowerOff counts 60 seconds down once all transfers
// have finished while the user asked to shut the computer down afterwards, and then asks
// the system for an ordinary shut-down unless the user cancels.
//
//   shown (60) ─timer 1000 each second─► 1 ─► 0: shut down ─► WM_CLOSE ─► destroyed
//   "立即关机": shut down at once; "取消", the close button: cancelled (the application's
//   flag is cleared, so the next all-finished state shows nothing).
// Timer 1001 (100 ms) brings the window to the front with activation while 1 to 10
// seconds are left.
//
// The shut-down is the login manager's ordinary power-off (logind's PowerOff, not
// interactive): programs are asked to end and may save first; nothing is forced. When the
// system refuses (no bus, no right) the computer stays on and the flag stays set.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "dialogs/com_skin_dialog.h"

namespace desk {

class ISystemShutdown {
 public:
  virtual ~ISystemShutdown() = default;
  // True when the system took the request.
  virtual bool PowerOff() = 0;
};

// logind over the system bus.
std::unique_ptr<ISystemShutdown> MakeLogindShutdown();

// "如不取消，电脑将在 <c #F69305>%02d </c>秒后关闭" with the seconds left.
std::wstring PowerOffCountText(int seconds);

class CDlgPowerOff : public CComSkinDialog {
 public:
  enum : int { kIcon = 1000, kMessage = 1001, kCount = 1002, kShutDownNow = 1003, kCancel = 1004 };
  enum : UINT_PTR { kCountTimer = 1000, kFrontTimer = 1001 };
  static constexpr UINT kTemplateId = 237;
  static constexpr int kSeconds = 60;

  // cancelled: the window went without shutting down (the application clears its flag).
  // `refused` runs when the system did not take the shut-down.
  CDlgPowerOff(ISystemShutdown& shutdown, std::function<void()> cancelled, std::function<void()> refused = {});
  // Creates the window (no owner) when missing and brings it to the front.
  bool Show();

  int SecondsLeft() const { return m_nSeconds; }
  bool ShutDownFlag() const { return m_bShutDown; }

  int GetFrameStyle() override { return 1; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override {}
  void OnCancel() override { Finish(false); }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  void Finish(bool shutDown);
  void BringToFront();

  ISystemShutdown& m_shutdown;
  std::function<void()> m_cancelled;
  std::function<void()> m_refused;
  int m_nSeconds = kSeconds;
  bool m_bShutDown = false;
};

}  // namespace desk
