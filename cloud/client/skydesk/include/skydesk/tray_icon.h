// CTrayIcon: skydesk's icon in the notification area, on a hidden window of class
// "skydesktray" (a running client is found by it). Mouse messages go to the registered
// handler; the tray window's WM_CLOSE (another start closing this client) too. Tips arrive
// as WM_TRAY_TIP with the number of a text handed over by HandTrayTip (other processes find
// the window, so a number this process did not hand out shows nothing): shown at once, or
// queued and shown together when the flush timer fires.
//
// States (TrayIconState) are kept in the order they were added, each under the tray's one
// icon id (kTrayIconStateId); selecting one changes only what it has (icon, tip). While
// the animation runs, each tick selects the next animated state after the current one.
#pragma once
#include <string>
#include <vector>

#include "netdisk/list_records.h"
#include "win/user.h"

namespace desk {

// wParam: HandTrayTip's number; lParam non-zero: show now.
constexpr UINT WM_TRAY_TIP = WM_USER + 1008;

// A tip's text on its way to the tray window.
struct TrayTipText {
  std::string utf8;
};
// Keeps the UTF-8 text for the tray; the number to post as WM_TRAY_TIP's wParam.
WPARAM HandTrayTip(std::string utf8);

class CTrayIconMouseMsgHandler {
 public:
  virtual ~CTrayIconMouseMsgHandler() = default;
  virtual void OnTrayLButtonDown() = 0;
  virtual void OnTrayRButtonUp() = 0;
  virtual void OnTrayDoubleClick() = 0;
  virtual void OnTrayMouseMove() = 0;
  virtual void OnTrayClose() = 0;
  virtual void OnTrayBalloonClicked() = 0;
};

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Makes the window and adds the icon in state 0; the product name titles balloons.
  bool Create(const std::wstring& productName);
  void Destroy();
  HWND Window() const { return window_; }
  void SetMouseHandler(CTrayIconMouseMsgHandler* handler) { handler_ = handler; }
  // The next state's icon and tooltip; its index.
  int AddState(HICON icon, const std::wstring& tip, bool animated);
  // Changes icon and tooltip (cut to 127 characters); false for an unknown index.
  bool SetState(int index);
  int State() const { return state_; }
  const std::vector<TrayIconState>& States() const { return states_; }
  // Every periodMs the next animated state is selected, until StopAnimation. Nothing
  // happens while no state is animated.
  void StartAnimation(UINT periodMs);
  void StopAnimation();
  void Show();
  void Hide();
  bool IsShown() const { return shown_; }
  // Whether clicks on a balloon reach the handler (slot 6).
  void SetReportBalloonClicks(bool report) { reportBalloon_ = report; }
  // The balloons shown so far, newest last (what the user was told).
  const std::vector<std::wstring>& Balloons() const { return balloons_; }
  // A balloon with the product name as title.
  void ShowBalloon(const std::wstring& text);

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Apply(DWORD operation);

  HWND window_ = nullptr;
  CTrayIconMouseMsgHandler* handler_ = nullptr;
  std::vector<TrayIconState> states_;
  std::vector<std::wstring> queued_, balloons_;
  std::wstring product_;
  int state_ = 0;
  bool shown_ = false, reportBalloon_ = false, balloonPending_ = false;
};

}  // namespace desk
