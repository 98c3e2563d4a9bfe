// The speedometer of the network speed test: a dial image, an arc that grows with
// a progress value, a needle that points at a speed, a centre cap and the speed as
// number and unit. New values are reached smoothly: each animation has a worker
// thread that asks the hosting window, by a posted message, to move one step; the
// window answers with CUISpeedClock::HandleStepMessage.
#pragma once
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "ui/control.h"

class IUISpeedClock {
 public:
  virtual void Reset() = 0;
  virtual void SetProgress(int value, bool repaint) = 0;
  virtual void SetSpeed(int value, bool repaint) = 0;
  virtual void SetSpeedText(LPCWSTR text, bool repaint) = 0;
  virtual bool StepProgress() = 0;
  virtual bool StepSpeed() = 0;

 protected:
  ~IUISpeedClock() = default;
};

// Posted to the manager's window; wParam is the control's step number (StepNumber), a
// random number of this control, never an address.
constexpr UINT WM_UI_SPEEDCLOCK_PROGRESS = 3246;
constexpr UINT WM_UI_SPEEDCLOCK_SPEED = 4357;

class CUISpeedClock : public CUIControl, public IUISpeedClock {
 public:
  CUISpeedClock();
  ~CUISpeedClock() override;

  LPVOID GetInterface(LPCWSTR name) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"SpeedClockUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  bool SetColorAttribute(LPCWSTR property, const tagTUIColorInfo& color) override;

  void Reset() override;
  void SetProgress(int value, bool repaint) override;
  void SetSpeed(int value, bool repaint) override;
  void SetSpeedText(LPCWSTR text, bool repaint) override;
  bool StepProgress() override;
  bool StepSpeed() override;

  int GetProgress() const { return m_nProgress; }
  int GetProgressTarget() const { return m_nProgressTarget; }
  int GetSpeed() const { return m_nSpeed; }
  int GetSpeedTarget() const { return m_nSpeedTarget; }
  int GetProgressInterval();
  int GetSpeedInterval();
  bool IsProgressAnimating() { return IsRunning(m_progress); }
  bool IsSpeedAnimating() { return IsRunning(m_speed); }
  // Ends both workers (joined): no step message is posted after it, until a new value starts one.
  void StopAnimations();
  CStdString GetSpeedText() const { return m_sSpeedText; }
  // Degrees, clockwise from the positive x axis.
  double GetNeedleAngle() const { return m_nSpeed + m_nStartAngle; }

  // The leading number of a speed text as shown ("%.0f") and the unit after it.
  static std::pair<std::wstring, std::wstring> SplitSpeedText(const std::wstring& text);
  // The number the workers post with their step messages (random, never 0).
  WPARAM StepNumber() const { return m_stepNumber; }
  // The window's answer to the two posted messages: steps the one of its clocks whose step
  // number came (any other number steps none). False for other messages.
  static bool HandleStepMessage(std::initializer_list<CUISpeedClock*> clocks, UINT msg, WPARAM wParam);

 private:
  struct Animation {
    std::thread thread;
    std::mutex lock;      // guards the interval and the ended flag
    HANDLE stop = nullptr;  // manual-reset event that ends the worker
    bool ended = false;   // the worker ended by itself (no window or no name)
    int interval = 0;
  };
  void StartAnimation(Animation& a, int factor, UINT message);
  void StopAnimation(Animation& a);
  static bool IsRunning(Animation& a);
  void SetInterval(Animation& a, int step, int distance);
  void Redraw();
  void DrawGauge(Gdiplus::Graphics& g, int width, int height);

  TUIImageInfo m_background;
  TUIImageInfo m_center;
  TUIFontInfo m_numberStyle;
  TUIFontInfo m_unitStyle;
  TUIFontInfo m_labelStyle;
  tagTUIColorInfo m_pointer;
  tagTUIColorInfo m_progressColor;
  tagTUIColorInfo m_gradient1;
  tagTUIColorInfo m_gradient2;
  int m_nRadius = 0;
  RECT m_rcGaps{0, 0, 0, 0};
  RECT m_rcSpeed{0, 0, 0, 0};
  RECT m_rcLabel{0, 0, 0, 0};
  bool m_bDrawLabel = true;
  int m_nProgressStep = 5;
  int m_nSpeedStep = 5;
  int m_nProgress = 0;
  int m_nProgressTarget = 0;
  int m_nSpeed = 0;
  int m_nSpeedTarget = 0;
  CStdString m_sSpeedText;
  int m_nStartAngle = 150;
  int m_nEndAngle = 390;
  Animation m_progress;
  Animation m_speed;
  const WPARAM m_stepNumber;
  Gdiplus::Bitmap* m_pBuffer = nullptr;
};
