// The new-user guide's frame builders and script (see guide_script.h).
#include "netdisk/guide_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/skin_manager.h"

namespace netdisk {

namespace {

constexpr const wchar_t* kMouse = L"user_guide\\mouse.png";
constexpr const wchar_t* kExplorer = L"user_guide\\explorer.png";
constexpr const wchar_t* kExplorerSelected = L"user_guide\\exploser_selected.png";
constexpr const wchar_t* kNetdiskEmpty = L"user_guide\\netdisk_nofile.png";
constexpr const wchar_t* kNetdiskFile = L"user_guide\\netdisk_file.png";
constexpr const wchar_t* kFileIcon = L"user_guide\\file_icon.png";
constexpr const wchar_t* kUploaded = L"user_guide\\upload_success_info.png";
constexpr const wchar_t* kUsingTitle = L"user_guide\\using_title.png";
constexpr const wchar_t* kUsingFigure = L"user_guide\\using_figure.png";
constexpr const wchar_t* kUsingEqual = L"user_guide\\using_equal.png";
constexpr const wchar_t* kUsingTips = L"user_guide\\using_tips.png";

constexpr int kSlideInStep = 50;   // pixels a title enters per frame
constexpr int kSlideOutStep = 30;  // pixels a scene leaves per frame
constexpr int kFinishStep = 60;    // pixels the finish page enters per frame
constexpr int kNetdiskFromRight = 273;  // the net-disk panel's left edge from the stage's right
constexpr int kArcKeepEvery = 10;  // the mouse path keeps every tenth arc point

// Gives 0 for a missing picture. Centring with that width does no harm, since AddGuideFrame adds
// no frame for such a picture.
int MeasureWidth(const GuideImageLookup& images, const wchar_t* name) {
  TUIImageInfo image;
  return images && images(name, image) ? GuideCellWidth(image) : 0;
}

// The stage and the points of the script that hang off it.
struct Stage {
  int L, T, R, B, W, H;
  explicit Stage(const RECT& rc) : L(rc.left), T(rc.top), R(rc.right), B(rc.bottom), W(rc.right - rc.left),
                                   H(rc.bottom - rc.top) {}
  RECT Rect() const { return RECT{L, T, R, B}; }
  // W stays as it was, so CentredX and the positions counted from L or R all shift by the same
  // amount.
  void MoveLeft(int by) { L -= by, R -= by; }
  int Y() const { return T + 60; }  // top of the two panels
  int CentredX(int width) const { return L + (W - width) / 2; }
  // The mouse starts at P1 and goes to the file at P2. P3 is where it picks the copy entry, P4 the
  // spot in the net-disk panel and P5 where it picks the paste entry. Both menus open at the point
  // the mouse had reached before, P2 and P4.
  POINT P1() const { return {L + 50, T + 300}; }
  POINT P2() const { return {L + 140, T + 160}; }
  POINT P3() const { return {L + 200, T + 210}; }
  POINT P4() const { return {L + 400, T + 160}; }
  POINT P5() const { return {L + 460, T + 200}; }
};

struct Script {
  // Held by reference, so a Script must not outlive the lookup it was built with.
  const GuideImageLookup& images;
  CUIAnimation* anim;
  void Frame(const wchar_t* image, int x, int y, int duration, const wchar_t* name = L"", bool persistent = false,
             bool chain = false) {
    AddGuideFrame(images, anim, image, x, y, GuideFrameTiming{duration, name, persistent, chain});
  }
  void At(const wchar_t* image, POINT p, int duration, const wchar_t* name = L"", bool persistent = false,
          bool chain = false) {
    Frame(image, p.x, p.y, duration, name, persistent, chain);
  }
  // Only the path's last frame carries the "Mouse" key and the final duration.
  void Mouse(const Stage& s, POINT from, POINT to, int step, int final) {
    AddGuideMousePath(images, anim, BuildGuideArcPath(from, to, s.Rect()), step, final, L"Mouse");
  }
};

// Scenes 1 and 2 leave the same way: their title and last pictures move left together, the
// file icon persistent so that it stays until the next scene's icon replaces it.
void SlideOutPanels(Script& sc, Stage& s, const wchar_t* title, int titleWidth, int uploadedWidth) {
  // A stage 600 wide takes 20 steps, with R going from 600 down to 30. Within a step all pictures
  // but the last are chained, so a picture added here belongs before kUploaded, with the chain
  // flag set.
  while (s.R > 0) {
    sc.Frame(title, s.CentredX(titleWidth), s.T + 10, 20, L"", false, true);
    sc.Frame(kExplorer, s.L + 20, s.Y(), 20, L"", false, true);
    sc.Frame(kNetdiskFile, s.R - kNetdiskFromRight, s.Y(), 20, L"", false, true);
    sc.Frame(kFileIcon, s.R - 252, s.Y() + 84, 1000, L"FileIcon", true, true);
    sc.Frame(kUploaded, s.CentredX(uploadedWidth), s.B - 45, 20);
    // This moves the caller's stage, which ends up off to the left and has to be rebuilt before
    // the next scene.
    s.MoveLeft(kSlideOutStep);
  }
}

void UploadedPanels(Script& sc, const Stage& s, POINT mouse, int duration, int uploadedWidth) {
  sc.Frame(kNetdiskFile, s.R - kNetdiskFromRight, s.Y(), duration, L"NetdiskView", true, true);
  sc.Frame(kFileIcon, s.R - 252, s.Y() + 84, duration, L"FileIcon", true, true);
  sc.At(kMouse, mouse, duration, L"Mouse", true);
  // This picture has a fixed time of 2000; duration applies to the three frames before it.
  sc.Frame(kUploaded, s.CentredX(uploadedWidth), s.B - 45, 2000, L"", true);
}

}  // namespace

// The skin manager is fetched at each lookup, not captured, and a missing manager or picture gives
// false, which makes the builders skip the frame.
GuideImageLookup SkinGuideImages() {
  return [](const wchar_t* name, TUIImageInfo& image) {
    CSkinManager* skin = GetSkinManager();
    return skin != nullptr && skin->GetImage(name, image) && image.pImage != nullptr;
  };
}

// A picture may be a strip of cells side by side: 180 pixels with a frame count of 3 give 60. A
// count of 0 is taken as 1, which also avoids a division by zero. The height is never divided.
int GuideCellWidth(const TUIImageInfo& image) {
  if (image.pImage == nullptr) return 0;
  const int cells = std::max(1, image.nFrameCount);
  return static_cast<int>(image.pImage->GetWidth()) / cells;
}

int GuideImageHeight(const TUIImageInfo& image) {
  return image.pImage == nullptr ? 0 : static_cast<int>(image.pImage->GetHeight());
}

void AddGuideFrame(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int x, int y,
                   const GuideFrameTiming& timing) {
  if (anim == nullptr || !images) return;
  TUIAnimationFrame frame;
  // A missing picture drops the whole frame, with its duration, key and flags.
  if (!images(image, frame.image) || frame.image.pImage == nullptr) return;
  // The rectangle has the size of one cell, so pictures are placed without scaling.
  frame.rcPos = RECT{x, y, x + GuideCellWidth(frame.image), y + GuideImageHeight(frame.image)};
  frame.nDelay = timing.duration;
  frame.sKey = timing.name != nullptr ? timing.name : L"";
  frame.bKeep = timing.persistent;
  frame.bContinue = timing.chain;
  anim->AddFrame(frame);
}

void AddGuideFadeIn(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int x, int y, int step,
                    int final, const wchar_t* name, bool persistent) {
  if (anim == nullptr || !images) return;
  TUIImageInfo probe;
  if (!images(image, probe) || probe.pImage == nullptr) return;
  TUIAnimationFrame frame;
  frame.image = probe;
  frame.rcPos = RECT{x, y, x + GuideCellWidth(probe), y + GuideImageHeight(probe)};
  frame.nDelay = step;
  // Alpha runs from 5 to 255 in 51 frames, and a 52nd holds the opaque picture. With a step of 20
  // and a final of 40 the delays add up to 1060.
  for (int alpha = 5; alpha <= 255; alpha += 5) {
    frame.image.nAlpha = alpha;
    anim->AddFrame(frame);
  }
  frame.image.nAlpha = 255;
  frame.nDelay = final;
  // The key and the persistence are set only now, so the half-transparent frames before carry
  // neither.
  frame.sKey = name != nullptr ? name : L"";
  frame.bKeep = persistent;
  anim->AddFrame(frame);
}

// The intermediate points get the step time and no key. An empty path adds nothing.
void AddGuideMousePath(const GuideImageLookup& images, CUIAnimation* anim, const std::vector<POINT>& points, int step,
                       int final, const wchar_t* name) {
  for (size_t i = 0; i < points.size(); ++i) {
    const bool last = i + 1 == points.size();
    AddGuideFrame(images, anim, kMouse, points[i].x, points[i].y,
                  GuideFrameTiming{last ? final : step, last ? name : L"", false, false});
  }
}

void AddGuideSlideIn(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int yOffset,
                     const RECT& stage, int step, int final, const wchar_t* name) {
  if (anim == nullptr || !images) return;
  TUIImageInfo probe;
  if (!images(image, probe) || probe.pImage == nullptr) return;
  const Stage s(stage);
  const int target = s.CentredX(GuideCellWidth(probe));
  const int y = s.T + yOffset;
  // If the right edge is not beyond the target there is no way to slide, and not even the final
  // frame is added.
  if (s.R <= target) return;
  for (int x = s.R - kSlideInStep;; x -= kSlideInStep) {
    // The last step is clamped to the target. On a stage 600 wide a picture of 210 has its target
    // at 195: x goes 550, 500 and so on to 200, then 195 instead of 150. This frame alone is named
    // and persistent.
    if (x <= target) {
      AddGuideFrame(images, anim, image, target, y, GuideFrameTiming{final, name, true, false});
      return;
    }
    AddGuideFrame(images, anim, image, x, y, GuideFrameTiming{step, L"", false, false});
  }
}

// The frame has no picture, only a key, a delay and the chain flag. The key has to match the one
// used by the frames it refers to.
void AddGuideMarker(CUIAnimation* anim, const wchar_t* name, int duration, bool chain) {
  if (anim == nullptr) return;
  TUIAnimationFrame frame;
  frame.nDelay = duration;
  frame.sKey = name != nullptr ? name : L"";
  frame.bContinue = chain;
  anim->AddFrame(frame);
}

// Works with y growing upwards, so screen points have to be flipped first, as BuildGuideArcPath
// does. From (0,0) to (100,0) the radius is 100 and the centre (50,-86.6), and the arc rises about
// 13 at its middle.
std::vector<POINT> ComputeArcPoints(POINT from, POINT to) {
  std::vector<POINT> points;
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double r = std::hypot(dx, dy);
  // With whole-number points this means that both are the same; the empty result is completed by
  // BuildGuideArcPath.
  if (r < 1.0) return points;
  // The centre lies on the chord's perpendicular bisector, r * sqrt(3) / 2 from the chord,
  // on the side that puts the arc above the chord: the chord spans 60 degrees.
  double nx = -dy / r, ny = dx / r;
  // Pointing the normal downwards puts the centre below the chord and so the arc above it. For a
  // vertical chord the centre goes to the left.
  if (ny > 0 || (ny == 0 && nx > 0)) nx = -nx, ny = -ny;
  const double cx = (from.x + to.x) / 2.0 + nx * r * std::sqrt(3.0) / 2.0;
  const double cy = (from.y + to.y) / 2.0 + ny * r * std::sqrt(3.0) / 2.0;
  const double a0 = std::atan2(from.y - cy, from.x - cx);
  double a1 = std::atan2(to.y - cy, to.x - cx);
  // The raw difference of two atan2 angles can lie outside half a turn either way. Bringing it
  // back makes the arc take the short way of 60 degrees, not the 300 round the other side.
  double sweep = a1 - a0;
  while (sweep > M_PI) sweep -= 2 * M_PI;
  while (sweep < -M_PI) sweep += 2 * M_PI;
  // Arc length is angle times radius, so there is about one point per pixel: 1.047 times 100 gives
  // 105 steps. The maximum keeps n usable as a divisor.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r)));
  for (int i = 1; i < n; ++i) {
    const double a = a0 + sweep * i / n;
    points.push_back(POINT{static_cast<LONG>(std::lround(cx + r * std::cos(a))),
                           static_cast<LONG>(std::lround(cy + r * std::sin(a)))});
  }
  points.push_back(to);
  // Points are put in order of horizontal distance from the start, and those at equal distance
  // keep their order along the arc. After this, to need not be the last element.
  std::stable_sort(points.begin(), points.end(), [&](const POINT& a, const POINT& b) {
    return std::labs(a.x - from.x) < std::labs(b.x - from.x);
  });
  return points;
}

// Heights are mirrored at the stage's bottom and mirrored back, since the arc would otherwise sag
// below the chord on screen. With a bottom of 400, y 300 becomes 100 and returns as 300.
std::vector<POINT> BuildGuideArcPath(POINT from, POINT to, const RECT& stage) {
  const LONG b = stage.bottom;
  const std::vector<POINT> arc = ComputeArcPoints(POINT{from.x, b - from.y}, POINT{to.x, b - to.y});
  std::vector<POINT> path;
  for (size_t i = 0; i < arc.size(); i += kArcKeepEvery) path.push_back(POINT{arc[i].x, b - arc[i].y});
  // Thinning rarely keeps the last point, so the end is added by itself and the path finishes
  // exactly there. The 105 points of a radius of 100 shrink to 11, and this makes 12. Equal ends
  // give a path of one point.
  path.push_back(to);
  return path;
}

void BuildGuideAnimation(const GuideImageLookup& images, CUIAnimation* anim) {
  if (anim == nullptr || !images) return;
  const RECT pos = anim->GetPos();
  // The scenes are laid out from 0,0 with the animation's size, whatever its position in the
  // parent.
  const RECT home{0, 0, pos.right - pos.left, pos.bottom - pos.top};
  Stage s(home);
  Script sc{images, anim};

  TUIImageInfo background;
  if (images(L"bg_white.png", background) && background.pImage != nullptr) anim->SetBackground(background, 11);
  const wchar_t* dragTitle = L"user_guide\\drag_drop_title.png";
  const wchar_t* copyTitle = L"user_guide\\copy_paste_title.png";
  // The widths are measured once here because the slide-outs need them again at each step.
  const int dragTitleWidth = MeasureWidth(images, dragTitle);
  const int copyTitleWidth = MeasureWidth(images, copyTitle);
  const int usingTitleWidth = MeasureWidth(images, kUsingTitle);
  const int uploadedWidth = MeasureWidth(images, kUploaded);
  const int tipsWidth = MeasureWidth(images, kUsingTips);
  const int finishWidth = MeasureWidth(images, L"user_guide\\finish_figure.png");
  TUIImageInfo dragIcon;
  int dragW = 0, dragH = 0;
  if (images(L"user_guide\\file_drag_icon.png", dragIcon)) dragW = GuideCellWidth(dragIcon), dragH = GuideImageHeight(dragIcon);

  // Scene 1: dragging a file from the file manager into the client.
  AddGuideSlideIn(images, anim, dragTitle, 10, s.Rect(), 20, 1000, L"");
  AddGuideFadeIn(images, anim, kExplorer, s.L + 20, s.Y(), 20, 40, L"Explorer", true);
  AddGuideFadeIn(images, anim, kNetdiskEmpty, s.R - kNetdiskFromRight, s.Y(), 20, 40, L"NetdiskView", true);
  sc.Mouse(s, s.P1(), s.P2(), 40, 40);
  sc.Frame(kExplorerSelected, s.L + 20, s.Y(), 1000, L"Explorer", true, true);
  sc.At(kMouse, s.P2(), 1000, L"Mouse");
  // The path holds at least its end point, so the last pair, held for 500, is always added.
  const std::vector<POINT> drag = BuildGuideArcPath(s.P2(), s.P4(), s.Rect());
  for (size_t i = 0; i < drag.size(); ++i) {
    const int duration = i + 1 == drag.size() ? 500 : 40;
    // The icon is centred on the mouse point: a 48 by 48 icon at (140,160) starts at (116,136). It
    // is chained to the mouse frame that follows, and both get the same duration.
    sc.Frame(L"user_guide\\file_drag_icon.png", drag[i].x - dragW / 2, drag[i].y - dragH / 2, duration, L"DragIcon",
             false, true);
    sc.At(kMouse, drag[i], duration, L"Mouse");
  }
  AddGuideMarker(anim, L"NetdiskView", 5, true);
  UploadedPanels(sc, s, s.P4(), 2000, uploadedWidth);
  AddGuideMarker(anim, L"All", 5, true);
  SlideOutPanels(sc, s, dragTitle, dragTitleWidth, uploadedWidth);
  // SlideOutPanels has moved s off the stage; without this the next scene would be placed to the
  // left of it.
  s = Stage(home);

  // Scene 2: copying in the file manager and pasting into the client.
  AddGuideSlideIn(images, anim, copyTitle, 10, s.Rect(), 20, 1000, L"");
  AddGuideFadeIn(images, anim, kExplorer, s.L + 20, s.Y(), 20, 40, L"Explorer", true);
  sc.Mouse(s, s.P1(), s.P2(), 40, 1000);
  sc.Frame(kExplorerSelected, s.L + 20, s.Y(), 40, L"Explorer", true);
  sc.At(L"user_guide\\menu_copy.png", s.P2(), 1500, L"Menu", true, true);
  sc.At(kMouse, s.P2(), 1500, L"Mouse");
  sc.Mouse(s, s.P2(), s.P3(), 40, 40);
  // The highlighted menu is placed at P2 again, not at the mouse, so that it covers the plain one
  // exactly and only the entry appears to change.
  sc.At(L"user_guide\\menu_copy_selected.png", s.P2(), 1500, L"Menu", true, true);
  sc.At(kMouse, s.P3(), 1500, L"Mouse", true);
  AddGuideMarker(anim, L"Menu", 5, true);
  AddGuideFadeIn(images, anim, kNetdiskEmpty, s.R - kNetdiskFromRight, s.Y(), 20, 40, L"NetdiskView", true);
  AddGuideMarker(anim, L"Mouse", 5, true);
  sc.Mouse(s, s.P3(), s.P4(), 40, 1000);
  sc.At(L"user_guide\\menu_paste.png", s.P4(), 1500, L"Menu", true, true);
  sc.At(kMouse, s.P4(), 1500, L"Mouse");
  sc.Mouse(s, s.P4(), s.P5(), 40, 40);
  sc.At(L"user_guide\\menu_paste_selected.png", s.P4(), 1500, L"Menu", true, true);
  sc.At(kMouse, s.P5(), 1500, L"Mouse");
  AddGuideMarker(anim, L"Menu", 5, true);
  AddGuideMarker(anim, L"NetdiskView", 5, true);
  UploadedPanels(sc, s, s.P5(), 1000, uploadedWidth);
  AddGuideMarker(anim, L"All", 5, true);
  SlideOutPanels(sc, s, copyTitle, copyTitleWidth, uploadedWidth);
  s = Stage(home);

  // Scene 3: using the client; the equals sign blinks twice before it stays.
  AddGuideSlideIn(images, anim, kUsingTitle, 10, s.Rect(), 20, 1000, L"");
  AddGuideFadeIn(images, anim, kUsingFigure, s.L + 20, s.Y(), 20, 100, L"Figure", true);
  // Each round puts a marker of 300 before the picture under the same key. The first two pictures
  // last 300 and the third 1000.
  for (int blink = 0; blink < 3; ++blink) {
    AddGuideMarker(anim, L"Equal", 300, false);
    sc.Frame(kUsingEqual, s.L + 275, s.Y() + 90, blink < 2 ? 300 : 1000, L"Equal", true);
  }
  // Centred for the width the tips picture was drawn at, not the measured one.
  sc.Frame(kUsingTips, s.CentredX(382), s.B - 45, 2000, L"", true);
  AddGuideMarker(anim, L"All", 5, true);
  while (s.R > 0) {
    sc.Frame(kUsingTitle, s.CentredX(usingTitleWidth), s.T + 10, 20, L"", false, true);
    sc.Frame(kUsingFigure, s.L + 20, s.Y(), 20, L"", false, true);
    sc.Frame(kUsingEqual, s.L + 273, s.Y() + 90, 20, L"", false, true);
    sc.Frame(kUsingTips, s.CentredX(tipsWidth), s.B - 45, 20);
    s.MoveLeft(kSlideOutStep);
  }

  // The finish page slides in from the right and stops at the last position not left of 0.
  s = Stage(RECT{home.right, 0, 2 * home.right, home.bottom});
  // A width of 600 gives 11 steps, from 600 down to exactly 0. A width of 630 also gives 11, but
  // the page rests at 30, so where the two buttons end up depends on the width.
  while (s.L >= 0) {
    sc.Frame(L"user_guide\\finish_figure.png", s.CentredX(finishWidth), s.T, 20, L"", false, true);
    sc.Frame(L"user_guide\\btn_finish_button.png", s.L + 215, s.B - 78, 20, L"", false, true);
    sc.Frame(L"user_guide\\btn_finish_replay.png", s.L + 270, s.B - 28, 20);
    s.MoveLeft(kFinishStep);
  }
}

// The button measures 56 by 15 in both cases. While the animation is visible it sits 20 pixels in
// from the client's lower right corner: a client of 800 by 500 gives (724,465) to (780,480).
// Otherwise it stands 10 pixels to the right of play, its bottom 5 above that of play.
RECT GuideSkipButtonRect(bool animationVisible, const RECT& client, const RECT& play) {
  if (animationVisible) return RECT{client.right - 76, client.bottom - 35, client.right - 20, client.bottom - 20};
  return RECT{play.right + 10, play.bottom - 20, play.right + 66, play.bottom - 5};
}

}  // namespace netdisk
