// Timer-driven controls: the frame animation (frames of image strips, each at its
// own rectangle with its own delay, played once or in a loop) and the animation
// bar (an indeterminate progress bar whose segment runs along a track and wraps).
#pragma once
#include <vector>

#include "ui/control.h"

struct TUIAnimationFrame {
  TUIImageInfo image;
  int nFrame = 0;
  RECT rcPos{0, 0, 0, 0};  // relative to the control; all zero: the whole control
  int nValue = 4;
  bool bKeep = false;      // drawn at every paint, not only once per run
  int nDelay = 100;        // ms before the next frame
  bool bDrawn = false;
  bool bContinue = false;  // the player goes on to the next frame in the same tick
  CStdString sKey;
};

class CUIAnimation : public CUIControl {
 public:
  static constexpr UINT kTimer = 2006;

  CUIAnimation();
  ~CUIAnimation() override;

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"AnimationUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void Play(int interval);
  void Stop();
  bool IsPlaying() const { return m_bPlaying; }
  void SetFrame(int frame);
  int GetFrame() const { return m_nCurFrame; }
  void SetBackground(const TUIImageInfo& image, int drawMode);
  void SetLoop(bool loop) { m_bLoop = loop; }
  void AddFrame(const TUIAnimationFrame& frame) { m_frames.push_back(frame); }
  void ClearFrames() { m_frames.clear(); }
  const std::vector<TUIAnimationFrame>& GetFrames() const { return m_frames; }
  // The period the timer was last started with (0 when stopped).
  int GetTimerPeriod() const { return m_nTimerPeriod; }

 private:
  void StartTimer(int period);
  void StopTimer();
  void Tick();

  int m_nCurFrame = 0;
  int m_nPlayInterval = 0;
  int m_nInterval = 100;
  bool m_bPlaying = false;
  bool m_bLoop = false;
  std::vector<TUIAnimationFrame> m_frames;
  TUIImageInfo m_background;
  int m_nBkDrawMode = UIDRAW_STYLEBOX;
  int m_nTimerPeriod = 0;
};

class CUIAnimationBar : public CUIControl {
 public:
  static constexpr UINT kTimer = 2006;

  CUIAnimationBar();
  ~CUIAnimationBar() override;

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"AnimationBarUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void Play(int interval);
  void Stop();
  bool IsPlaying() const { return m_bPlaying; }
  void SetValue(int value);
  int GetValue() const { return m_nPos; }
  void SetInterval(int interval);
  int GetInterval() const { return m_nInterval; }
  void SetImage(const TUIImageInfo& image, int drawMode);
  void SetLoop(bool loop) { m_bLoop = loop; }
  void SetRange(int minimum, int maximum);
  void SetSliderLength(int length) { m_nSlider = length; }

  // The slider segments a paint of a control this wide draws, left to right
  // (as {left, right} pairs relative to the control's left edge).
  std::vector<std::pair<int, int>> SliderSegments(int width) const;

 private:
  void BuildCache();
  void FreeCache();

  bool m_bPlaying = false;
  bool m_bLoop = true;
  bool m_bShowIfPause = true;
  int m_nPos = 0;
  int m_nMax = 100;
  int m_nMin = 0;
  int m_nSlider = 15;
  int m_nSliderExtra = 0;
  int m_nInterval = 40;
  TUIImageInfo m_image;
  Gdiplus::Bitmap* m_pCache = nullptr;
  TUIImageInfo m_cacheInfo;
  int m_nDrawMode = UIDRAW_STYLEBOX;
};
