/*
 * Runs two timer-driven controls: one plays a list of picture frames, the other moves a slider
 * along a bar. In both, Play arms the control's timer, DoEvent takes the timer event and advances
 * the position, and Invalidate asks for a DoPaint, which draws from the stored position. A run
 * that does not loop ends by itself at the last position and sends NotifyAnimationEnd; Stop sends
 * the same notice, but only while playing. Frame delays are kept in the frames, while the bar has
 * one interval for its whole run.
 */
#include "ui/animation.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

bool IsTrue(LPCWSTR value) { return value != nullptr && wcscmp(value, L"true") == 0; }

// An interval of zero or less becomes 40, so no negative number is cast to the timer's unsigned
// period; 25 stays 25.
int FramePeriod(int interval) { return interval > 0 ? interval : 40; }

// Frame places are relative to the control: {5, 5, 15, 15} in an item whose corner is at (100, 50)
// becomes {105, 55, 115, 65}.
RECT Offset(const RECT& rc, const RECT& base) {
  return RECT{base.left + rc.left, base.top + rc.top, base.left + rc.right, base.top + rc.bottom};
}

// All zeros means that the frame has no place of its own; DoPaint then gives it the whole item.
bool IsEmptyRect(const RECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }

}  // namespace

// ---- frame animation ----

CUIAnimation::CUIAnimation() = default;
CUIAnimation::~CUIAnimation() { StopTimer(); }

void CUIAnimation::StartTimer(int period) {
  m_nTimerPeriod = period;
  SetTimer(kTimer, static_cast<UINT>(period));
}

void CUIAnimation::StopTimer() {
  m_nTimerPeriod = 0;
  KillTimer(kTimer);
}

// A run that does not loop starts again before frame 0, while a looping one goes on from its
// current frame. The interval given here only sets the wait before the first tick; after that Tick
// uses the delays of the frames.
void CUIAnimation::Play(int interval) {
  m_bPlaying = true;
  m_nPlayInterval = interval;
  if (!m_bLoop) m_nCurFrame = -1;
  for (TUIAnimationFrame& f : m_frames) f.bDrawn = false;
  StopTimer();
  StartTimer(interval > 0 ? interval : FramePeriod(m_nInterval));
  if (!m_bLoop) Invalidate();
}

void CUIAnimation::Stop() {
  if (!m_bPlaying) return;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyAnimationEnd);
  m_bPlaying = false;
  StopTimer();
}

// With five frames, 9 becomes 4 and -3 becomes 0. An empty list gives 0, which DoPaint copes with
// because it also checks the index against the count.
void CUIAnimation::SetFrame(int frame) {
  const int count = static_cast<int>(m_frames.size());
  m_nCurFrame = count > 0 ? std::clamp(frame, 0, count - 1) : 0;
  Invalidate();
}

void CUIAnimation::SetBackground(const TUIImageInfo& image, int drawMode) {
  m_background = image;
  m_nBkDrawMode = drawMode;
  Invalidate();
}

// Each tick stops the timer and arms it again with the delay of the frame it reached, so frames
// may last for different times. With no frames the last index is -1, and a run that does not loop
// ends on its first tick.
void CUIAnimation::Tick() {
  StopTimer();
  const int last = static_cast<int>(m_frames.size()) - 1;
  int period = 0;
  // A frame with bContinue pulls the next one into the same tick. If frame 0 has it and frame 1
  // does not, the first tick goes from -1 to 1 and waits for the delay of frame 1.
  while (m_nCurFrame < last) {
    ++m_nCurFrame;
    TUIAnimationFrame& f = m_frames[static_cast<size_t>(m_nCurFrame)];
    period = f.nDelay;
    // A named frame ends the earlier kept frames of its name ("all", in any case: every
    // kept frame); an unnamed frame ends none.
    if (!f.sKey.IsEmpty()) {
      const bool all = wcscasecmp(f.sKey.GetData(), L"all") == 0;
      for (int i = 0; i < m_nCurFrame; ++i) {
        TUIAnimationFrame& earlier = m_frames[static_cast<size_t>(i)];
        if (earlier.bKeep && (all || earlier.sKey == f.sKey)) earlier.bKeep = false;
      }
    }
    if (!f.bContinue) break;
  }
  // A delay of zero arms nothing, so playback rests on that frame.
  if (period > 0) StartTimer(period);
  if (m_nCurFrame >= last) {
    if (!m_bLoop) {
      StopTimer();
      if (m_bPlaying) {
        // Cleared before the notice, so a handler that calls Play from within it starts a run that
        // nothing below undoes.
        m_bPlaying = false;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyAnimationEnd);
      }
    } else {
      StopTimer();
      m_nCurFrame = -1;
      for (TUIAnimationFrame& f : m_frames) f.bDrawn = false;
      StartTimer(FramePeriod(m_nInterval));
    }
  }
  Invalidate();
}

void CUIAnimation::DoEvent(TEventUI& event) {
  if (event.Type == EventTimer && event.wParam == kTimer) {
    // While hidden or disabled the event is used up without moving the frame, so playback pauses
    // where it is.
    if (IsVisible() && IsEnabled()) Tick();
    return;
  }
  CUIControl::DoEvent(event);
}

void CUIAnimation::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"loop") == 0) m_bLoop = IsTrue(value);
  else if (wcscmp(name, L"drawimagestyle") == 0) m_nBkDrawMode = ParseImageDrawMode(value);
  else if (wcscmp(name, L"interval") == 0) m_nInterval = static_cast<int>(wcstol(value, nullptr, 10));
  else CUIControl::SetAttribute(name, value);
}

SIZE CUIAnimation::EstimateSize(SIZE) { return SIZE{m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top}; }

// The result is false in each case, also when the image was taken.
bool CUIAnimation::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"background") == 0 || wcscasecmp(property, L"bg") == 0) {
    SetBackground(image, UIDRAW_STYLEBOX);
  } else if (wcscasecmp(property, L"animate") == 0) {
    m_frames.clear();
    for (int i = 0; i < image.nFrameCount; ++i) {
      TUIAnimationFrame f;
      f.image = image;
      f.nFrame = i;
      // The delay is copied when the frames are built, so an "interval" attribute set later does
      // not change frames that already exist.
      f.nDelay = m_nInterval;
      m_frames.push_back(f);
    }
  }
  return false;
}

void CUIAnimation::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip);
  if (!m_bLoop) CUIRender::DrawImageFrameDC(dc, m_rcItem, m_background, 0, m_nBkDrawMode);
  bool drew = false;
  const int count = static_cast<int>(m_frames.size());
  // Frames are painted in list order up to the current one, so later ones lie over earlier ones.
  for (int i = 0; i <= m_nCurFrame && i < count; ++i) {
    TUIAnimationFrame& f = m_frames[static_cast<size_t>(i)];
    // A frame without bKeep is painted in one pass only; one with bKeep is painted again in each
    // pass until Tick ends it.
    if (f.image.pImage == nullptr || (!f.bKeep && f.bDrawn)) continue;
    const RECT rc = IsEmptyRect(f.rcPos) ? m_rcItem : Offset(f.rcPos, m_rcItem);
    CUIRender::DrawImageFrameDC(dc, rc, f.image, f.nFrame, UIDRAW_LEFTMIDDLE);
    f.bDrawn = true;
    drew = true;
  }
  // A looping animation repainted between two ticks finds its frames already drawn; the current
  // one is drawn again so that the control does not go blank.
  if (m_bLoop && !drew && count > 0) {
    const int at = m_nCurFrame >= 0 && m_nCurFrame < count ? m_nCurFrame : 0;
    const TUIAnimationFrame& f = m_frames[static_cast<size_t>(at)];
    CUIRender::DrawImageFrameDC(dc, m_rcItem, f.image, f.nFrame, UIDRAW_LEFTMIDDLE);
  }
  CUIRender::ClearClip(clip);
}

// ---- animation bar ----

CUIAnimationBar::CUIAnimationBar() = default;

CUIAnimationBar::~CUIAnimationBar() {
  KillTimer(kTimer);
  FreeCache();
}

void CUIAnimationBar::Play(int interval) {
  m_bPlaying = true;
  m_nInterval = FramePeriod(interval);
  KillTimer(kTimer);
  SetTimer(kTimer, static_cast<UINT>(m_nInterval));
  if (!m_bLoop) {
    m_nPos = -1;
    Invalidate();
  }
}

void CUIAnimationBar::Stop() {
  if (!m_bPlaying) return;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyAnimationEnd);
  m_bPlaying = false;
  KillTimer(kTimer);
}

void CUIAnimationBar::SetValue(int value) {
  // std::clamp needs its low limit not above its high one, hence the std::max: a range of 10 to 5
  // gives 10.
  m_nPos = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
  Invalidate();
}

void CUIAnimationBar::SetRange(int minimum, int maximum) {
  m_nMin = minimum;
  m_nMax = maximum;
}

void CUIAnimationBar::SetInterval(int interval) {
  m_nInterval = FramePeriod(interval);
  if (m_bPlaying) {
    KillTimer(kTimer);
    SetTimer(kTimer, static_cast<UINT>(m_nInterval));
  }
}

void CUIAnimationBar::SetImage(const TUIImageInfo& image, int drawMode) {
  m_image = image;
  m_nDrawMode = drawMode;
  BuildCache();
  Invalidate();
}

void CUIAnimationBar::DoEvent(TEventUI& event) {
  if (event.Type == EventTimer && event.wParam == kTimer) {
    if (!IsVisible() || !IsEnabled()) return;
    ++m_nPos;
    if (m_nPos >= m_nMax) {
      if (m_bLoop) m_nPos = 0;
      else Stop();
    }
    Invalidate();
    return;
  }
  CUIControl::DoEvent(event);
}

void CUIAnimationBar::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"loop") == 0) {
    m_bLoop = IsTrue(value);
    return;
  }
  if (wcscmp(name, L"showifpause") == 0) {
    m_bShowIfPause = IsTrue(value);
  } else if (wcscmp(name, L"drawimagestyle") == 0) {
    m_nDrawMode = ParseImageDrawMode(value);
  } else if (wcscmp(name, L"animationpos") == 0) {
    SetValue(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"range") == 0) {
    const SIZE s = ParseSize(value);
    m_nMin = s.cx;
    m_nMax = s.cy;
  } else if (wcscmp(name, L"slider") == 0) {
    const SIZE s = ParseSize(value);
    m_nSlider = s.cx;
    m_nSliderExtra = s.cy;
  } else if (wcscmp(name, L"interval") == 0) {
    SetInterval(static_cast<int>(wcstol(value, nullptr, 10)));
  } else {
    CUIControl::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

SIZE CUIAnimationBar::EstimateSize(SIZE) {
  return SIZE{m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
}

bool CUIAnimationBar::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && (wcscasecmp(property, L"background") == 0 || wcscasecmp(property, L"bg") == 0 ||
                              wcscasecmp(property, L"animate") == 0))
    SetImage(image, UIDRAW_STYLEBOX);
  return false;
}

// Turns the slider's position and length into pixel spans within the bar, two of them when it runs
// over the right end. With range 0 to 100, length 20, width 200 and position 90, it starts at 180
// and would end at 220, which gives 0 to 20 and 180 to 200.
std::vector<std::pair<int, int>> CUIAnimationBar::SliderSegments(int width) const {
  std::vector<std::pair<int, int>> out;
  // Also keeps the span below from being zero, by which the positions are divided.
  if (m_nMin >= m_nMax) return out;
  // Position, length and limits as unsigned 32-bit numbers: position + length wraps.
  const uint32_t pos = static_cast<uint32_t>(m_nPos);
  // Position -1, set by Play, relies on the wrap: with length 20 the end is 19, while the start is
  // cut to the full width. The span is then reversed and DoPaint skips it.
  const uint32_t end32 = pos + static_cast<uint32_t>(m_nSlider);
  const double span = static_cast<double>(static_cast<uint32_t>(m_nMax) - static_cast<uint32_t>(m_nMin));
  const int start = static_cast<int>(std::min<double>(width, width * static_cast<double>(pos) / span + 0.5));
  const double endD = width * static_cast<double>(end32) / span + 0.5;
  // The limit keeps the number within what an int can hold before the cast.
  const int end = static_cast<int>(std::min<double>(endD, 2.0 * width + 1));
  if (end > width) {
    out.emplace_back(0, end - width);
    out.emplace_back(start, width);
  } else {
    out.emplace_back(start, end);
  }
  return out;
}

void CUIAnimationBar::FreeCache() {
  delete m_pCache;
  m_pCache = nullptr;
}

// Stretches frames 0 and 1 once to the item's size, side by side in one bitmap owned by the
// control, so that ticks need not scale the picture again.
void CUIAnimationBar::BuildCache() {
  FreeCache();
  if (m_image.pImage == nullptr || m_image.nFrameCount <= 0) return;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  const RECT frame = CUIRender::GetFrameRect(m_image, 0);
  // A picture that already fits needs no cache; DoPaint then draws from m_image.
  if (frame.right - frame.left == w && frame.bottom - frame.top == h) return;
  m_pCache = new Gdiplus::Bitmap(2 * w, h);
  Gdiplus::Graphics g(m_pCache);
  CUIRender::DrawImageFrame(g, RECT{0, 0, w, h}, m_image, 0, UIDRAW_STYLEBOX);
  if (m_image.nFrameCount > 1) CUIRender::DrawImageFrame(g, RECT{w, 0, 2 * w, h}, m_image, 1, UIDRAW_STYLEBOX);
  m_cacheInfo = m_image;
  m_cacheInfo.pImage = m_pCache;
  m_cacheInfo.nFrameCount = 2;
  m_cacheInfo.nFramesPerRow = 4;
}

void CUIAnimationBar::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  if (m_image.pImage == nullptr || m_image.nFrameCount == 0) return;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  // The cache is twice as wide as the item, so any other width means that the item was resized
  // since.
  if (m_pCache != nullptr && static_cast<int>(m_pCache->GetWidth()) != 2 * w) BuildCache();
  const TUIImageInfo& img = m_pCache != nullptr ? m_cacheInfo : m_image;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, img, 0, UIDRAW_STYLEBOX);
  if (!(m_bPlaying || m_bShowIfPause)) return;
  const RECT fr = CUIRender::GetFrameRect(img, 1);
  const int frameWidth = fr.right - fr.left;
  for (const auto& seg : SliderSegments(w)) {
    if (seg.second <= seg.first) continue;
    const RECT rc{m_rcItem.left + seg.first, m_rcItem.top, m_rcItem.left + seg.second, m_rcItem.top + h};
    // A frame too narrow for the span is stretched. Otherwise the span is filled from the frame's
    // left side, and its last pixels come from the frame's right side, so the slider keeps its
    // end: with an edge of 4, a span of 180 to 200 is split at 196.
    if (frameWidth < seg.second - seg.first) {
      CUIRender::DrawImageFrameDC(dc, rc, img, 1, UIDRAW_STYLEBOX);
    } else {
      const int edge = img.rcStyleBox.right;
      CUIRender::DrawImageFrameDC(dc, RECT{rc.left, rc.top, rc.right - edge, rc.bottom}, img, 1, UIDRAW_LEFTTOP);
      CUIRender::DrawImageFrameDC(dc, RECT{rc.right - edge, rc.top, rc.right, rc.bottom}, img, 1, UIDRAW_RIGHTTOP);
    }
  }
}
