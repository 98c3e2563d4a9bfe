// The toast: a modeless tip that slides into view at a screen position, shows a message,
// closes by itself after a delay or when clicked, and tells a window about the click.
//
// States: created (disabled, 1 pixel high) -> sliding in -> shown -> sliding out ->
// destroyed. Without layered drawing both slides are skipped. The application owns the
// object (it keeps at most one tip of each kind) and learns of the window's end through
// SetDestroyHook.
//
// Timers: 2001 moves the slide one step (10 ms to start, then 1 ms), 2003 starts the
// slide-out (or destroys the tip when it is not layered).
#pragma once
#include <functional>

#include "dialogs/com_skin_dialog.h"

class CUIGroup;

// Posted to the notify window on a click: wParam = the click value, lParam = 0.
constexpr UINT WM_COMTIP_CLICKED = WM_USER + 1079;  // 2103

class CDlgComTip : public CComSkinDialog {
 public:
  enum : int { kBackground = 1001, kClose = 1002, kTitle = 1003, kIcon = 1004, kMessage = 1005 };
  enum : UINT_PTR { kSlideTimer = 2001, kCloseTimer = 2003 };
  static constexpr UINT kTemplateId = 219;

  explicit CDlgComTip(HWND parent = nullptr);

  // Creates the (hidden, disabled) window.
  bool Create(HWND parent);
  void SetSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
  }
  void SetPosition(int left, int top) {
    m_nLeft = left;
    m_nTop = top;
  }
  void SetMessage(const std::wstring& text) { m_sMessage = text; }
  // 0: from the left, 1: from the right, 2: from above, 3: from below.
  void SetSlideDirection(int direction) { m_nDirection = direction; }
  void SetBackgroundImage(const std::wstring& name) { m_sBackground = name; }
  void SetNotifyWindow(HWND window) { m_hNotify = window; }
  // 0 or less: never.
  void SetAutoCloseSeconds(int seconds) { m_nAutoCloseMs = seconds <= 0 ? -1 : seconds * 1000; }
  void SetTakeFocus(int flag) { m_nTakeFocus = flag; }
  void SetClickValue(int value) { m_nClickValue = value; }
  // Called from the window's destruction (the application forgets the tip).
  void SetDestroyHook(std::function<void(CDlgComTip*)> hook) { m_destroyHook = std::move(hook); }
  void Show();

  // Read-outs for tests.
  int GetPhase() const { return m_nPhase; }
  POINT GetOffset() const { return POINT{m_nOffsetX, m_nOffsetY}; }
  int GetAutoCloseMs() const { return m_nAutoCloseMs; }
  bool IsLayeredTip() { return UseLayered(); }

  int GetFrameStyle() override { return 3; }  // no frame controls, no caption band
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override { SetDialogTimer(kCloseTimer, 1); }
  void OnCancel() override { SetDialogTimer(kCloseTimer, 1); }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  void Relayout();
  void SlideStep();
  void PushLayered();

  std::wstring m_sTitle;
  std::wstring m_sMessage;
  int m_nWidth = 59;
  int m_nHeight = 19;
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nPhase = 1;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  DWORD m_dwShown = 0;
  int m_nDirection = 1;
  HWND m_hNotify = nullptr;
  std::wstring m_sBackground;
  int m_nAutoCloseMs = 10000;
  int m_nTakeFocus = 1;
  int m_nClickValue = -1;
  bool m_bLayered = false;
  std::function<void(CDlgComTip*)> m_destroyHook;
};
