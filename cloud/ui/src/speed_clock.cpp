/*
 * Draws a speed gauge whose progress arc and needle move step by step towards their targets.
 * SetProgress and SetSpeed set a target and start a worker thread, which only posts timed messages
 * to the window. The window passes these to HandleStepMessage, which finds the clock by its number
 * and changes the values on the window's thread. The gauge is kept in a bitmap that is redrawn
 * when marked stale, while the speed text and label are drawn on every paint. Workers hold a
 * reference to their Animation, so they must be joined before it goes away.
 */
#include "ui/speed_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "win/sync.h"

namespace {

constexpr const wchar_t* kZeroSpeed = L"0KB/秒";
constexpr double kPi = 3.14159265358979323846;
// Pixels between the speed number and its unit.
constexpr int kNumberUnitGap = 2;

struct PointD {
  double x, y;
};

// Angles are in radians. Since y grows downwards on the screen, larger angles turn clockwise.
PointD Along(PointD c, double angle, double distance) {
  return PointD{c.x + distance * std::cos(angle), c.y + distance * std::sin(angle)};
}

// Alpha is limited before the cast, which would otherwise wrap: 256 would become 0 and make the
// colour vanish.
Gdiplus::Color ToColor(const tagTUIColorInfo& c, int alpha) {
  return Gdiplus::Color(static_cast<BYTE>(std::clamp(alpha, 0, 255)), GetRValue(c.crColor), GetGValue(c.crColor),
                        GetBValue(c.crColor));
}

// Fills a polygon scanline by scanline; colourAt gives the colour of a pixel.
template <class ColourAt>
void FillPolygon(Gdiplus::Graphics& g, const std::vector<PointD>& pts, ColourAt colourAt) {
  // Fewer than three points enclose no area.
  if (pts.size() < 3) return;
  double top = pts[0].y, bottom = pts[0].y;
  for (const PointD& p : pts) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
    // Each row is sampled at the middle of its pixels.
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      const PointD& a = pts[i];
      const PointD& b = pts[(i + 1) % pts.size()];
      // Counting one end of an edge but not the other makes a corner on the scanline count once
      // where the outline passes through it, so crossings come in pairs. Horizontal edges fail
      // both tests, which also rules out a division by zero.
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    // After sorting, the inside lies between the first and second crossing, the third and fourth,
    // and so on.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int x0 = static_cast<int>(std::lround(xs[i])), x1 = static_cast<int>(std::lround(xs[i + 1]));
      // The right end is left out, so spans that share an edge do not paint a pixel twice.
      for (int x = x0; x < x1; ++x) {
        Gdiplus::SolidBrush brush(colourAt(x + 0.5, sy));
        g.FillRectangle(&brush, x, y, 1, 1);
      }
    }
  }
}

}  // namespace

namespace {

// A random number for a clock's step messages: another process cannot guess a live one.
WPARAM NewStepNumber() {
  // The generator is shared by all clocks and changes with each draw, so clocks created on
  // different threads must take turns.
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard<std::mutex> hold(lock);
  // Zero is drawn again, so no clock carries it and a message with wParam 0 matches none.
  WPARAM number = 0;
  while (number == 0) number = static_cast<WPARAM>(random());
  return number;
}

}  // namespace

CUISpeedClock::CUISpeedClock() : m_sSpeedText(kZeroSpeed), m_stepNumber(NewStepNumber()) {}

// Both workers are joined first: they use the event and lock inside the Animation members, and
// destroying a std::thread that is still joinable ends the program.
CUISpeedClock::~CUISpeedClock() {
  StopAnimation(m_progress);
  StopAnimation(m_speed);
  delete m_pBuffer;
}

LPVOID CUISpeedClock::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UISpeedClock") == 0) return static_cast<IUISpeedClock*>(this);
  return CUIControl::GetInterface(name);
}

// Names must match exactly in lower case; the XML parser lowers them before the call. Number
// attributes that do not start with a number become 0.
void CUISpeedClock::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"radius") == 0) {
    m_nRadius = static_cast<int>(wcstol(value, nullptr, 10));
  } else if (wcscmp(name, L"gaps") == 0) {
    m_rcGaps = ParseRect(value);
  } else if (wcscmp(name, L"recttext") == 0) {
    m_rcLabel = ParseRect(value);
    Redraw();
  } else if (wcscmp(name, L"rectspeed") == 0) {
    m_rcSpeed = ParseRect(value);
    Redraw();
  } else if (wcscmp(name, L"drawlabel") == 0) {
    // Only the exact text "true" turns the label on; any other value turns it off.
    m_bDrawLabel = wcscmp(value, L"true") == 0;
    Redraw();
  } else if (wcscmp(name, L"stepprogress") == 0) {
    m_nProgressStep = static_cast<int>(wcstol(value, nullptr, 10));
  } else if (wcscmp(name, L"stepvalue") == 0) {
    m_nSpeedStep = static_cast<int>(wcstol(value, nullptr, 10));
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

SIZE CUISpeedClock::EstimateSize(SIZE) {
  // The gaps plus the full diameter: radius 50 with gaps of 5 all round gives 110 by 110.
  // DrawGauge uses this size to centre the gauge in the control.
  return SIZE{m_rcGaps.left + m_rcGaps.right + 2 * m_nRadius, m_rcGaps.top + m_rcGaps.bottom + 2 * m_nRadius};
}

bool CUISpeedClock::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property == nullptr) return false;
  // Fonts affect only text, which is not part of the cached bitmap, so the bitmap need not be
  // marked stale.
  if (wcscasecmp(property, L"number") == 0) m_numberStyle = style;
  else if (wcscasecmp(property, L"unit") == 0) m_unitStyle = style;
  else if (wcscasecmp(property, L"text") == 0) m_labelStyle = style;
  return false;
}

bool CUISpeedClock::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"background") == 0 || wcscasecmp(property, L"bg") == 0) {
    m_background = image;
    Redraw();
  } else if (wcscasecmp(property, L"center") == 0) {
    m_center = image;
    Redraw();
  }
  return false;
}

bool CUISpeedClock::SetColorAttribute(LPCWSTR property, const tagTUIColorInfo& color) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"pointer") == 0) {
    m_pointer = color;
    Redraw();
  } else if (wcscasecmp(property, L"progress") == 0) {
    m_progressColor = color;
    Redraw();
  } else if (wcscasecmp(property, L"gradient1") == 0) {
    m_gradient1 = color;
  } else if (wcscasecmp(property, L"gradient2") == 0) {
    m_gradient2 = color;
  }
  return false;
}

// Both calls are needed: Invalidate alone would repaint the old bitmap, and NeedUpdate alone would
// wait for some other paint.
void CUISpeedClock::Redraw() {
  NeedUpdate(true);
  Invalidate();
}

// Targets are reset along with the values, so a worker that is still running is stopped at its
// next step because nothing is left to move.
void CUISpeedClock::Reset() {
  m_nProgress = m_nProgressTarget = 0;
  m_nSpeed = m_nSpeedTarget = 0;
  m_sSpeedText = kZeroSpeed;
}

// Spreads a move over roughly 450 ms whatever its length. Step 5 over a distance of 100 gives 5 *
// 450 / 100 = 22 ms for each of 20 steps. The lock is needed because a running worker reads the
// interval before each wait.
void CUISpeedClock::SetInterval(Animation& a, int step, int distance) {
  std::lock_guard<std::mutex> hold(a.lock);
  // At least one millisecond, so a long way never makes the worker spin.
  a.interval = std::max(1, std::max(1, step) * 450 / std::max(1, distance));
}

int CUISpeedClock::GetProgressInterval() {
  std::lock_guard<std::mutex> hold(m_progress.lock);
  return m_progress.interval;
}

int CUISpeedClock::GetSpeedInterval() {
  std::lock_guard<std::mutex> hold(m_speed.lock);
  return m_speed.interval;
}

// A thread that ended by itself stays joinable until it is joined, so the ended flag has to be
// checked too.
bool CUISpeedClock::IsRunning(Animation& a) {
  if (!a.thread.joinable()) return false;
  std::lock_guard<std::mutex> hold(a.lock);
  return !a.ended;
}

// factor stretches the wait between steps: progress uses 2 and speed 1.
void CUISpeedClock::StartAnimation(Animation& a, int factor, UINT message) {
  // A running worker is left alone; it reads the new interval on its next round and its messages
  // lead to the new target.
  if (IsRunning(a)) return;
  // A worker that ended by itself is collected before a new one starts.
  StopAnimation(a);
  // Set before the thread exists, so no lock is needed here.
  a.ended = false;
  // A manual-reset event stays signalled, so the stop is noticed even if it comes while the worker
  // is not waiting.
  a.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // What the worker needs of the control, taken on this thread.
  // A clock without a name is not meant to be stepped by its window.
  const bool named = !std::wstring(static_cast<LPCWSTR>(m_sName)).empty();
  const HWND hwnd = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
  const WPARAM number = m_stepNumber;
  // Only the Animation is captured by reference; the rest are copies, so the worker does not touch
  // the control itself.
  a.thread = std::thread([&a, factor, message, named, hwnd, number] {
    for (;;) {
      int interval = 0;
      {
        // The lock covers only the copy. Holding it during the wait would block SetInterval and
        // IsRunning on the window's thread.
        std::lock_guard<std::mutex> hold(a.lock);
        interval = a.interval;
      }
      // One wait serves as timer and stop signal, so StopAnimation need not sit out the interval.
      if (::WaitForSingleObject(a.stop, static_cast<DWORD>(interval * factor)) == WAIT_OBJECT_0) return;
      // With no window or no name there is nobody to step the clock, so the worker marks itself
      // ended and leaves.
      if (hwnd == nullptr || !named) {
        std::lock_guard<std::mutex> hold(a.lock);
        a.ended = true;
        return;
      }
      // Posted, not sent: a sent message would wait for the window's thread, which may be inside
      // StopAnimation waiting for this worker, and both would hang.
      if (::IsWindow(hwnd)) ::PostMessageW(hwnd, message, number, 0);
    }
  });
}

// The order is signal, join, close, because the worker waits on the event until it ends. A second
// call does nothing. It must not run on the worker itself, which cannot join itself.
void CUISpeedClock::StopAnimation(Animation& a) {
  if (a.thread.joinable()) {
    ::SetEvent(a.stop);
    a.thread.join();
  }
  if (a.stop != nullptr) ::CloseHandle(a.stop);
  a.stop = nullptr;
}

void CUISpeedClock::StopAnimations() {
  StopAnimation(m_progress);
  StopAnimation(m_speed);
}

// Sets only the target; the shown value changes in StepProgress. Values above 100 count as 100.
void CUISpeedClock::SetProgress(int value, bool repaint) {
  m_nProgressTarget = std::min(value, 100);
  if (m_nProgressTarget != m_nProgress) {
    // Set before the worker starts, so that its first wait already uses the new interval.
    SetInterval(m_progress, m_nProgressStep, std::abs(m_nProgressTarget - m_nProgress));
    StartAnimation(m_progress, 2, WM_UI_SPEEDCLOCK_PROGRESS);
  }
  if (repaint) Redraw();
}

void CUISpeedClock::SetSpeed(int value, bool repaint) {
  // A negative value counts as more than the top of the scale.
  m_nSpeedTarget = value < 0 || value > 240 ? 240 : value;
  // When the needle already stands at the target, no worker is started.
  if (m_nSpeedTarget != m_nSpeed) {
    SetInterval(m_speed, m_nSpeedStep, std::abs(m_nSpeedTarget - m_nSpeed));
    StartAnimation(m_speed, 1, WM_UI_SPEEDCLOCK_SPEED);
  }
  if (repaint) Redraw();
}

void CUISpeedClock::SetSpeedText(LPCWSTR text, bool repaint) {
  // Null keeps the present text, but a requested repaint still happens.
  if (text != nullptr) m_sSpeedText = text;
  if (repaint) Redraw();
}

namespace {

// One step of at most step towards the target; false when already there.
bool StepTowards(int& value, int target, int step) {
  if (value == target) return false;
  // A step of 0 or less would otherwise stall the move or send it the wrong way.
  step = std::max(1, step);
  // The min and max stop at the target: from 95 towards 100 with step 10 the result is 100, not
  // 105.
  value = value < target ? std::min(target, value + step) : std::max(target, value - step);
  return true;
}

}  // namespace

// The step that reaches the target still returns true; the following message finds nothing to move
// and stops the worker. Messages left in the queue after that change no value.
bool CUISpeedClock::StepProgress() {
  const bool moved = StepTowards(m_nProgress, m_nProgressTarget, m_nProgressStep);
  if (!moved) StopAnimation(m_progress);
  Redraw();
  return moved;
}

bool CUISpeedClock::StepSpeed() {
  const bool moved = StepTowards(m_nSpeed, m_nSpeedTarget, m_nSpeedStep);
  if (!moved) StopAnimation(m_speed);
  Redraw();
  return moved;
}

// Returns true for both step messages even when no clock has that number, for instance when a
// message outlives its clock. Null entries are skipped. It must run on the window's thread, since
// it changes values that painting reads.
bool CUISpeedClock::HandleStepMessage(std::initializer_list<CUISpeedClock*> clocks, UINT msg, WPARAM wParam) {
  if (msg != WM_UI_SPEEDCLOCK_PROGRESS && msg != WM_UI_SPEEDCLOCK_SPEED) return false;
  for (CUISpeedClock* clock : clocks) {
    if (clock == nullptr || clock->StepNumber() != wParam) continue;
    if (msg == WM_UI_SPEEDCLOCK_PROGRESS) clock->StepProgress();
    else clock->StepSpeed();
    break;
  }
  return true;
}

// Splits at the end of the leading number and rounds that number to a whole one: "12.6KB/s" gives
// "13" and "KB/s". Text without a leading number gives "0" and the whole text as the unit.
std::pair<std::wstring, std::wstring> CUISpeedClock::SplitSpeedText(const std::wstring& text) {
  wchar_t* end = nullptr;
  const double value = std::wcstod(text.c_str(), &end);
  const size_t used = end != nullptr ? static_cast<size_t>(end - text.c_str()) : 0;
  wchar_t number[64];
  swprintf(number, 64, L"%.0f", value);
  return {number, text.substr(used)};
}

void CUISpeedClock::DrawGauge(Gdiplus::Graphics& g, int W, int H) {
  // The gauge keeps its estimated size and is centred in the control, hence the (W - Wg) / 2 and
  // (H - Hg) / 2 offsets below.
  const SIZE est = EstimateSize(SIZE{0, 0});
  const int Wg = est.cx, Hg = est.cy;
  if (m_background.pImage != nullptr && m_background.pImage->GetLastStatus() == Gdiplus::Ok)
    CUIRender::DrawImageFrame(g, RECT{0, 0, W, H}, m_background, 0, UIDRAW_CENTER);
  // The progress arc, as short strokes.
  const int L = Wg - m_rcGaps.left - m_rcGaps.right - 4;
  const int a = static_cast<int>(L * 0.03);
  const double ax = (W - Wg) / 2 + m_rcGaps.left + a + 2, ay = m_rcGaps.top + (H - Hg) / 2 + a + 2;
  const double aw = L - 2 * a, ah = Hg - m_rcGaps.bottom - m_rcGaps.top - 2 * a - 4;
  // The arc covers the share of the full span given by the progress: at 50 it is half of the way
  // from start angle to end angle.
  const double sweep = (m_nEndAngle - m_nStartAngle) * m_nProgress / 100.0;
  if (aw > 0 && ah > 0 && sweep > 0) {
    Gdiplus::Pen pen(ToColor(m_progressColor, m_progressColor.nAlpha), std::max(1.0f, static_cast<float>(L) / 50));
    const PointD c{ax + aw / 2, ay + ah / 2};
    PointD prev{};
    // Points lie two degrees apart. The first only fills prev, and the small addition keeps
    // rounding errors from dropping the last point.
    for (double d = 0; d <= sweep + 0.01; d += 2) {
      const double t = (m_nStartAngle + std::min(d, sweep)) * kPi / 180;
      const PointD p{c.x + aw / 2 * std::cos(t), c.y + ah / 2 * std::sin(t)};
      if (d > 0) g.DrawLine(&pen, static_cast<INT>(prev.x), static_cast<INT>(prev.y), static_cast<INT>(p.x), static_cast<INT>(p.y));
      prev = p;
    }
  }
  // The needle.
  const double D = Wg - m_rcGaps.left - m_rcGaps.right, E = Hg - m_rcGaps.top - m_rcGaps.bottom;
  PointD c{static_cast<double>(m_rcGaps.left + (W - Wg) / 2 + m_nRadius),
           static_cast<double>((H - Hg) / 2 + m_rcGaps.top - 1 + m_nRadius)};
  if (m_nRadius < 10) c = PointD{D / 2, E / 2};
  // Needle length, tail length and hub half-width scale with the gauge: for D = 200 they are 76,
  // 30.4 and 7.4.
  const double N = 0.38 * D, T = 0.4 * N, B = 0.037 * D;
  const double th = GetNeedleAngle() * kPi / 180;
  // The tip is two points 0.01 radians apart, which gives it a slight width. Adding kPi puts the
  // tail points on the opposite side of the centre.
  const PointD p0 = Along(c, th, N), p1 = Along(c, th - 0.01, N);
  const PointD p2 = Along(c, th - 0.03 + kPi, T), p3 = Along(c, th + 0.03 + kPi, T);
  // 20 degrees plus 1.25 radians is about 1.6 radians, so the shoulders stand almost at right
  // angles to the needle.
  const PointD s1 = Along(c, th + 20 * kPi / 180 + 1.25, B), s2 = Along(c, th - 20 * kPi / 180 - 1.25, B);
  const Gdiplus::Color pointer = ToColor(m_pointer, 255);
  // The points go round the outline in order; another order would make the edges cross and leave
  // holes.
  FillPolygon(g, {p0, s1, p2, p3, s2, p1}, [&](double, double) { return pointer; });
  const PointD tail = Along(c, th + kPi, T);
  // The lower limit prevents a division by zero when the gauge has no size and the points
  // coincide.
  const double gx = p2.x - p1.x, gy = p2.y - p1.y, len2 = std::max(1e-9, gx * gx + gy * gy);
  // Painted over one side of the solid needle. Each pixel is projected onto the line from p1 to
  // p2, so t is 0 at the tip and 1 at the tail, and the colour runs from m_gradient1 to
  // m_gradient2.
  FillPolygon(g, {p1, s1, p2, tail}, [&](double x, double y) {
    const double t = std::clamp(((x - p1.x) * gx + (y - p1.y) * gy) / len2, 0.0, 1.0);
    const Gdiplus::Color a1 = ToColor(m_gradient1, m_gradient1.nAlpha), a2 = ToColor(m_gradient2, m_gradient2.nAlpha);
    // v - u is computed as an int, so falling channels work too: from 200 to 100 at t = 0.5 gives
    // 150.
    auto mix = [t](BYTE u, BYTE v) { return static_cast<BYTE>(u + (v - u) * t); };
    return Gdiplus::Color(mix(a1.GetA(), a2.GetA()), mix(a1.GetR(), a2.GetR()), mix(a1.GetG(), a2.GetG()),
                          mix(a1.GetB(), a2.GetB()));
  });
  // Drawn last so that the centre picture covers the needle's hub.
  if (m_center.pImage != nullptr && m_center.pImage->GetLastStatus() == Gdiplus::Ok) {
    const int left = m_rcGaps.left + (W - Wg) / 2, top = m_rcGaps.top + (H - Hg) / 2;
    CUIRender::DrawImageFrame(g, RECT{left, top, left + static_cast<int>(D), top + static_cast<int>(E)}, m_center, 0,
                              UIDRAW_CENTER);
  }
}

void CUISpeedClock::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  const int W = m_rcItem.right - m_rcItem.left, H = m_rcItem.bottom - m_rcItem.top;
  if (W <= 0 || H <= 0) return;
  if (m_pBuffer == nullptr) {
    m_pBuffer = new Gdiplus::Bitmap(W, H);
    // A new bitmap has no gauge in it yet, so it must be drawn before it is shown.
    NeedUpdate(true);
  }
  if (IsUpdateNeeded()) {
    Gdiplus::Graphics g(m_pBuffer);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Clearing to transparent removes the previous needle and lets what lies behind the control
    // show through.
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    DrawGauge(g, W, H);
    NeedUpdate(false);
  }
  TUIImageInfo buffer;
  buffer.pImage = m_pBuffer;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, buffer, 0, UIDRAW_LEFTTOP);
  // Skin rectangles are relative to the control, while the DC is not, so the control's corner is
  // added.
  auto at = [this](const RECT& r) {
    return RECT{m_rcItem.left + r.left, m_rcItem.top + r.top, m_rcItem.left + r.right, m_rcItem.top + r.bottom};
  };
  if (!m_sSpeedText.IsEmpty()) {
    const auto parts = SplitSpeedText(static_cast<LPCWSTR>(m_sSpeedText));
    // The unit starts one font size per character before the right end, or earlier
    // when its measured text is wider; the number ends a small gap before the unit.
    // (The number used to end at one pixel per character less than that estimate, on
    // top of the unit's first letter.)
    const int units = static_cast<int>(parts.second.size());
    RECT measured{0, 0, 9999, 100};
    if (units > 0)
      CUIRender::DrawStyledText(dc, measured, parts.second.c_str(), m_unitStyle, DT_CALCRECT | DT_SINGLELINE | DT_LEFT,
                                false, m_pManager);
    // For a unit of 4 characters at size 12 this reserves 48 pixels, or the measured width if that
    // is larger.
    const int unitWidth = units > 0 ? std::max<int>(units * m_unitStyle.nSize, measured.right - measured.left) : 0;
    RECT unit = at(m_rcSpeed);
    // The unit is set two pixels lower than the number.
    unit.top += 2;
    unit.bottom += 2;
    unit.left = unit.right - unitWidth;
    RECT number = at(m_rcSpeed);
    // Without a unit the number may use the rectangle up to its right end.
    number.right = unit.left - (units > 0 ? kNumberUnitGap : 0);
    CUIRender::DrawStyledText(dc, number, parts.first.c_str(), m_numberStyle,
                              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP, false, m_pManager);
    CUIRender::DrawStyledText(dc, unit, parts.second.c_str(), m_unitStyle, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP,
                              false, m_pManager);
  }
  // The label shows the control's own text and does not depend on the speed text.
  if (m_bDrawLabel && !m_sText.IsEmpty()) {
    RECT label = at(m_rcLabel);
    CUIRender::DrawStyledText(dc, label, m_sText, m_labelStyle, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, m_pManager);
  }
}
