/*
 * Plays a page-turn animation in a popup window: the old page curls away from the top right corner
 * and uncovers the next. ComputeTurnFrame works out the geometry of a numbered frame,
 * RenderTurnFrame draws it, and a worker thread stores the bitmaps in a buffer from which a window
 * timer takes one per tick. The frame buffer and the display index are shared under frameLock_,
 * while the page images are read without it and must not change during rendering. SetPages comes
 * before Start, and the window hides itself when the frames run out.
 */
#include "extras/page_turn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/label.h"
#include "ui/layout.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "win/time.h"

namespace extras {

namespace {

// Degrees to radians as the animation has always turned them (pi taken as 3.1415926).
constexpr double kRadiansPerDegree = 0.017453292222222222;
constexpr double kTravelAngle = 21.0;
// Share of the large curl's width by which it is drawn further right: a curl 100 wide moves by 21.
constexpr double kMaxOffsetShare = 0.21176470588235294;
// Frames 0 to 8 use the corner pictures 2 to 10, one each.
constexpr int kCornerFrames = 9;

// A missing picture becomes 0 by 0, which ComputeTurnFrame takes as unavailable.
Gdiplus::Size SizeOf(Gdiplus::Image* image) {
  return image == nullptr ? Gdiplus::Size(0, 0)
                          : Gdiplus::Size(static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
}

// Copies the pixels of `from` inside the convex polygon and the rectangle onto `to`
// (both 32-bit, the same size).
void CopyInside(Gdiplus::Bitmap& to, Gdiplus::Bitmap& from, const std::vector<Gdiplus::PointF>& polygon,
                const Gdiplus::Rect& rect) {
  const int w = static_cast<int>(to.GetWidth()), h = static_cast<int>(to.GetHeight());
  const int top = std::max(0, rect.Y), bottom = std::min(h, rect.Y + rect.Height);
  const int left = std::max(0, rect.X), right = std::min(w, rect.X + rect.Width);
  if (polygon.size() < 3 || top >= bottom || left >= right) return;
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData dst{}, src{};
  if (to.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppPARGB, &dst) !=
      Gdiplus::Ok)
    return;
  // The first bitmap is already locked here and has to be released before leaving.
  if (from.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppPARGB, &src) != Gdiplus::Ok) {
    to.UnlockBits(&dst);
    return;
  }
  for (int y = top; y < bottom; ++y) {
    // The polygon's span on this row, at the pixels' centres.
    const double cy = y + 0.5;
    double lo = 1e18, hi = -1e18;
    for (size_t e = 0; e < polygon.size(); ++e) {
      const Gdiplus::PointF& a = polygon[e];
      const Gdiplus::PointF& b = polygon[(e + 1) % polygon.size()];
      // The half-open test counts a vertex lying on the row's centre line once and skips
      // horizontal edges, so b.Y - a.Y is never zero in the division.
      if ((a.Y <= cy && b.Y > cy) || (b.Y <= cy && a.Y > cy)) {
        const double x = a.X + (cy - a.Y) * (b.X - a.X) / (b.Y - a.Y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (lo > hi) continue;
    // A pixel belongs to the span when its centre does. With lo 2.3 and hi 5.6, x0 is 2 and x1 is
    // 6, so pixels 2 to 5 are copied, whose centres run from 2.5 to 5.5.
    const int x0 = std::max(left, static_cast<int>(std::ceil(lo - 0.5)));
    const int x1 = std::min(right, static_cast<int>(std::floor(hi - 0.5)) + 1);
    if (x0 >= x1) continue;
    auto* d = static_cast<uint8_t*>(dst.Scan0) + static_cast<ptrdiff_t>(y) * dst.Stride + x0 * 4;
    const auto* s = static_cast<const uint8_t*>(src.Scan0) + static_cast<ptrdiff_t>(y) * src.Stride + x0 * 4;
    std::memcpy(d, s, static_cast<size_t>(x1 - x0) * 4);
  }
  from.UnlockBits(&src);
  to.UnlockBits(&dst);
}

}  // namespace

// Indexes 0 and 1 are not loaded, as the pictures are numbered from 2. One that cannot be loaded
// is passed over here and ends the animation at the frame that needs it.
TurnPictures TurnPictures::FromSkin() {
  TurnPictures p;
  TUIImageInfo info;
  for (int n = 2; n <= 10; ++n) {
    const std::wstring name = L"turn_page\\turn_page_" + std::to_wstring(n) + L".png";
    if (GetSkinManager()->GetImage(name.c_str(), info)) p.corner[n] = info.pImage;
  }
  if (GetSkinManager()->GetImage(L"turn_page\\turn_page_max.png", info)) p.max = info.pImage;
  return p;
}

TurnPictureSizes TurnPictures::Sizes() const {
  TurnPictureSizes s;
  for (int n = 0; n <= 10; ++n) s.corner[n] = SizeOf(corner[n]);
  s.max = SizeOf(max);
  return s;
}

// Depends on its arguments alone, so frames can be computed in any order or skipped. First the
// corner pictures follow each other, then the last one grows to the page's height, then the curl
// travels left. An invalid layout means there is no such frame, which callers take as the end.
TurnFrameLayout ComputeTurnFrame(int frame, int width, int height, const TurnPictureSizes& sizes) {
  TurnFrameLayout f;
  const double W = width, H = height;
  if (frame < 0 || width <= 0 || height <= 0) return f;
  if (frame < kCornerFrames) {
    const Gdiplus::Size pic = sizes.corner[frame + 2];
    if (pic.Width <= 0 || pic.Height <= 0) return f;
    // The fold flattens by 1.82 degrees a frame, from 41 degrees at frame 0 to 26.44 at frame 8.
    // With a picture 100 high, the uncovered triangle of frame 0 starts about 87 pixels left of
    // the right edge.
    const double a = (41.0 - 1.82 * frame) * kRadiansPerDegree;
    f.valid = f.corner = true;
    f.picture = frame + 2;
    f.clip = {Gdiplus::PointF(static_cast<float>(W - std::tan(a) * pic.Height), 0), Gdiplus::PointF(width, 0),
              Gdiplus::PointF(width, pic.Height)};
    f.beneath = Gdiplus::Rect(width - pic.Width, 0, pic.Width, height);
    f.curl = Gdiplus::Rect(width - pic.Width, 0, pic.Width, pic.Height);
    f.x = width;
    return f;
  }
  Gdiplus::Size pic = sizes.corner[10];
  if (pic.Width <= 0 || pic.Height <= 0) return f;
  int cw = pic.Width, ch = pic.Height;
  int x = width;
  const int step = width / 20;
  int k = 8;
  // Replays the growth and travel from frame 9 up to the wanted one, ending at that frame or when
  // x drops below 0. For a page 300 high and a picture 250 high, frame 9 has height 275 and frame
  // 10 has 302, both still at the right edge. Frame 11 is the first to move, by a twentieth of the
  // width, because x changes only after the break test.
  for (;;) {
    if (x < 0) return f;  // the curl has left the page: the animation is complete
    ++k;
    if (ch < height) {
      cw = static_cast<int>(cw * 1.1);
      ch = static_cast<int>(ch * 1.1);
    }
    if (k == frame) break;
    if (ch >= height) x -= step;
  }
  const int d = width - x;
  int offset = 0;
  // Once the curl has left the right edge the large picture replaces corner 10, scaled to the
  // reached height with its proportions kept.
  if (d > 0) {
    if (sizes.max.Width <= 0 || sizes.max.Height <= 0) return f;
    f.useMax = true;
    cw = static_cast<int>(static_cast<double>(ch) * sizes.max.Width / sizes.max.Height);
    offset = static_cast<int>(cw * kMaxOffsetShare);
  }
  const double t = std::tan(kTravelAngle * kRadiansPerDegree);
  f.valid = true;
  f.x = x;
  // The uncovered area runs from the slanted fold to the right edge. With x at 400 and a curl 300
  // high, the fold meets the top near 285.
  f.clip = {Gdiplus::PointF(static_cast<float>(x - t * ch), 0), Gdiplus::PointF(width, 0)};
  // A curl taller than the page has its fold cut at the bottom edge, so the lower corner lies left
  // of x by the excess height times the tangent.
  if (ch > H) {
    f.clip.push_back(Gdiplus::PointF(width, height));
    f.clip.push_back(Gdiplus::PointF(static_cast<float>(x - (ch - H) * t), height));
  } else {
    f.clip.push_back(Gdiplus::PointF(width, ch));
    f.clip.push_back(Gdiplus::PointF(x, height));
  }
  // Reaches from the curl's left side to the page's right edge: x - cw plus cw + d gives the full
  // width.
  f.beneath = Gdiplus::Rect(x - cw, 0, cw + d, height);
  f.curl = Gdiplus::Rect(x - cw + offset, 0, cw, ch);
  return f;
}

// Three layers in a fixed order: the turning page, the page beneath copied inside the fold, then
// the curl, which hides the hard edge of that copy. Null means missing input or no further frame.
std::unique_ptr<Gdiplus::Bitmap> RenderTurnFrame(int frame, int width, int height, Gdiplus::Image* turning,
                                                 Gdiplus::Bitmap* beneath, const TurnPictures& pictures) {
  if (turning == nullptr || beneath == nullptr) return nullptr;
  const TurnFrameLayout layout = ComputeTurnFrame(frame, width, height, pictures.Sizes());
  if (!layout.valid) return nullptr;
  Gdiplus::Image* curl = layout.corner ? pictures.corner[layout.picture] : (layout.useMax ? pictures.max : pictures.corner[10]);
  if (curl == nullptr) return nullptr;
  auto out = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppPARGB);
  {
    // The Graphics ends with this block, so its drawing is finished before CopyInside locks the
    // same bitmap.
    Gdiplus::Graphics g(out.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    g.SetCompositingQuality(Gdiplus::CompositingQualityHighSpeed);
    g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.Clear(Gdiplus::Color(255, 255, 255, 255));
    g.DrawImage(turning, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel);
  }
  CopyInside(*out, *beneath, layout.clip, layout.beneath);
  {
    Gdiplus::Graphics g(out.get());
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.DrawImage(curl, layout.curl, 0, 0, static_cast<INT>(curl->GetWidth()), static_cast<INT>(curl->GetHeight()),
                Gdiplus::UnitPixel);
  }
  return out;
}

// ---- the window ----

CDlgAnimation::CDlgAnimation(HWND owner) : CSkinDialog(kTemplateId, owner), owner_(owner) {}

// The thread is joined first because it uses members of this object, and a std::thread destroyed
// while joinable ends the process.
CDlgAnimation::~CDlgAnimation() {
  StopRender();
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

HWND CDlgAnimation::CreateOver(HWND owner, const RECT& rc) {
  return Create(owner, L"", WS_POPUP, 0, rc);
}

BOOL CDlgAnimation::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  return TRUE;
}

void CDlgAnimation::CreateFrameControls() {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  SetLayoutPos(rc);
  const int cx = (rc.right - rc.left - 83) / 2, cy = (rc.bottom - rc.top - 84) / 2;
  if (CUILabel* label = AddLabel(kAnimationLabelId, cx, cy, cx + 83, cy + 84))
    SetControlStretch(label, UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT | UIANCHOR_BOTTOM);
}

void CDlgAnimation::InitFrameSkin() {
  ClearBkImages();
  TUIImageInfo white;
  if (GetSkinManager()->GetImage(L"bg_white.png", white) && white.pImage != nullptr) {
    RECT layout{};
    GetLayoutPos(layout);
    AddBkImage(white.pImage, white.rcSource, layout, 15, 4, RECT{0, 0, 0, 0});
  }
}

// Takes over both images and shows the turning page at once, before the first frame is ready. Not
// to be called while the thread runs, since it reads the images without a lock. The label gets a
// raw pointer, so the image has to stay alive while it is displayed.
void CDlgAnimation::SetPages(std::unique_ptr<Gdiplus::Image> turning, std::unique_ptr<Gdiplus::Bitmap> beneath) {
  turning_ = std::move(turning);
  beneath_ = std::move(beneath);
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kAnimationLabelId))) label->SetImage(turning_.get());
}

bool CDlgAnimation::IsRendering() { return rendering_.load(); }

int CDlgAnimation::DisplayIndex() {
  std::lock_guard<std::mutex> hold(frameLock_);
  return display_;
}

size_t CDlgAnimation::BufferedFrames() {
  std::lock_guard<std::mutex> hold(frameLock_);
  return frames_.size();
}

void CDlgAnimation::ClearFrames() {
  std::lock_guard<std::mutex> hold(frameLock_);
  frames_.clear();
}

// Waits for the frame in progress to finish. The caller must not hold frameLock_, which the thread
// needs in order to get there. Repeated calls are harmless, as a joined thread is no longer
// joinable.
void CDlgAnimation::StopRender() {
  stop_ = true;
  if (render_.joinable()) render_.join();
}

void CDlgAnimation::Start() {
  // A start while the frames are still being drawn ends that animation instead.
  if (render_.joinable() && rendering_) {
    // Does not wait for the thread: the timer shows the frames already buffered and then finishes
    // as usual.
    stop_ = true;
    return;
  }
  // A finished thread stays joinable, and assigning a new one over it would end the process.
  if (render_.joinable()) render_.join();
  stop_ = false;
  ClearFrames();
  pictures_ = TurnPictures::FromSkin();
  // The frames are drawn at the window's size as it stands now; the render thread never asks
  // the window.
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  // Set before the thread exists, so that a timer tick does not mistake the still empty buffer for
  // the end of the animation.
  rendering_ = true;
  render_ = std::thread([this, w = rc.right - rc.left, h = rc.bottom - rc.top] { RenderThread(w, h); });
  KillTimer(m_hWnd, kAnimationFrameTimer);
  {
    std::lock_guard<std::mutex> hold(frameLock_);
    display_ = 0;
  }
  shown_ = 0;
  SetTimer(m_hWnd, kAnimationFrameTimer, kAnimationFramePeriodMs, nullptr);
}

// Draws ahead of the display until a stop, a frame that cannot be rendered, or more than
// kMaxBufferedFrames waiting. Drawing itself happens outside the lock, so the timer is held up
// only for the moment a bitmap is stored.
void CDlgAnimation::RenderThread(int w, int h) {
  int r = 0;
  while (!stop_) {
    {
      std::lock_guard<std::mutex> hold(frameLock_);
      // With r at 4 and the display at 7, r goes to 6 and then 8, and frame 8 is drawn next.
      if (r < display_) {
        r += 2;  // behind the display: catch up by skipping
        continue;
      }
    }
    if (renderDelay_ > 0) Sleep(static_cast<DWORD>(renderDelay_));
    std::unique_ptr<Gdiplus::Bitmap> frame = RenderTurnFrame(r, w, h, turning_.get(), beneath_.get(), pictures_);
    if (!frame) break;
    std::lock_guard<std::mutex> hold(frameLock_);
    frames_[r] = std::move(frame);
    if (frames_.size() > static_cast<size_t>(kMaxBufferedFrames)) break;
    ++r;
  }
  // Cleared after the last frame is stored, so a timer tick that sees false and finds no frame can
  // rely on none coming.
  rendering_ = false;
}

// Each tick has one of three outcomes: the due frame is shown, a frame not yet drawn is skipped,
// or, once the thread has ended and the due frame is missing, everything is closed down.
void CDlgAnimation::OnFrameTimer() {
  std::unique_ptr<Gdiplus::Bitmap> next;
  {
    std::lock_guard<std::mutex> hold(frameLock_);
    auto it = frames_.find(display_);
    if (it != frames_.end()) {
      next = std::move(it->second);
      frames_.erase(it);
      ++display_;
    } else if (rendering_) {
      ++display_;  // not drawn yet: skipped, the display keeps its pace
      return;
    }
  }
  auto* label = dynamic_cast<CUILabel*>(GetControl(kAnimationLabelId));
  if (next) {
    ++shown_;
    // The label is switched to the new bitmap before the assignment below frees the old one, so it
    // never points to a deleted image.
    if (label != nullptr) label->SetImage(next.get());
    shownFrame_ = std::move(next);
    return;
  }
  // The render thread has ended and the next frame is missing: the animation is over.
  KillTimer(m_hWnd, kAnimationFrameTimer);
  if (render_.joinable()) render_.join();
  ::ShowWindow(m_hWnd, SW_HIDE);
  // The label lets go of its image before the bitmaps are released. The pages go too, so another
  // run needs SetPages again.
  if (label != nullptr) label->SetImage(nullptr);
  shownFrame_.reset();
  ClearFrames();
  turning_.reset();
  beneath_.reset();
}

LRESULT CDlgAnimation::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kAnimationFrameTimer) {
    OnFrameTimer();
    return 0;
  }
  // The label fills the whole client area after each resize, so the frames, which are drawn at
  // window size, are not cut to its initial 83 by 84 box.
  if (msg == WM_SIZE) {
    const LRESULT r = CSkinDialog::HandleMessage(msg, wParam, lParam);
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    if (CUIControl* label = GetControl(kAnimationLabelId)) {
      label->SetPos(rc);
      SetControlStretch(label, UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT | UIANCHOR_BOTTOM);
    }
    return r;
  }
  // Timer and thread are stopped while the window still exists, ahead of the base class's own
  // handling.
  if (msg == WM_DESTROY) {
    KillTimer(m_hWnd, kAnimationFrameTimer);
    StopRender();
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace extras
