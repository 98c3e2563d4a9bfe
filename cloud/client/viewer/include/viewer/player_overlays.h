// The two windows the player window lays over its video area: the video surface that
// skyplay draws into (its native window is the one skyplay is told of), and the tip that
// shows the loading animation and one line of state text on black.
#pragma once
#include <mutex>
#include <string>

#include "ui/ui_image.h"
#include "ui/window_wnd.h"

// The video surface: a black child window without input of its own (clicks go to the
// player window beneath it).
class CWndPlayerCtrl : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"PlayerCtrlWnd"; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool CreateIn(HWND parent);
  // While set, the surface skips erasing (the owner sets it during resizes, so the last
  // picture stays until skyplay draws the next one).
  void SetSkipErase(bool skip) { m_skipErase = skip; }
  bool GetSkipErase() const { return m_skipErase; }

 private:
  bool m_skipErase = false;
};

// The tip: "正在缓冲..." while data is awaited (with the animation after 2 s), "已暂停"
// while paused, or the owner's text. A layered window over the video area whose picture
// (Draw, on every change and size) is clear but for the text and the animation.
class CWndPlayerTip : public CWindowWnd {
 public:
  static constexpr UINT_PTR kFrameTimer = 1000;
  static constexpr UINT kFrameMs = 100;
  // The animation starts this many frames after waiting began.
  static constexpr int kAnimationDelayFrames = 20;

  LPCWSTR GetWindowClassName() const override { return L"PlayerTipWnd"; }
  UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool CreateOver(HWND owner);
  // True when the waiting state changed. Switching it on restarts the animation delay and
  // empties the tip text.
  bool ShowWaiting(bool on);
  bool IsWaitingShown();
  void SetTipText(const std::wstring& text) { m_text = text; }
  void SetPaused(bool paused);
  bool IsPausedShown();
  void SetOwnerDialog(HWND owner);
  void SetAnimationImage(const TUIImageInfo& image) { m_animation = image; }
  // The text Draw shows now.
  std::wstring ShownText();
  int GetFrameIndex() const { return m_frame; }
  void Draw();

 private:
  void ShowIfOwnerVisible();
  void Paint(HDC dc);

  TUIImageInfo m_animation;
  int m_frame = 0;
  bool m_waiting = false;
  bool m_paused = false;
  std::mutex m_lock;
  std::wstring m_text;
  HWND m_ownerDialog = nullptr;
};
