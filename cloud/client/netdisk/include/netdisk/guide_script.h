// The new-user guide's scripted animation: the frame builders that fill a CUIAnimation with
// skin pictures, the arc paths the mouse pointer follows, the three scenes and the finish
// page, and where the guide page's skip button stands.
//
// Coordinates are the animation control's own. The "stage" is a rectangle (L, T, R, B) that
// starts as (0, 0, W, H) and that the slide-out loops move left; the points the mouse visits
// hang off it (see GuideStage). Every builder does nothing without a control and adds no
// frame for a picture the skin does not have, so a skin without the guide's pictures plays
// an empty (background only) animation rather than failing.
//
// Example: AddGuideSlideIn(images, anim, L"user_guide\\using_title.png", 10, {0, 0, 600, 400},
// 20, 1000, L"") with a title 200 pixels wide adds frames at x = 550, 500, 450, 400, 350, 300,
// 250 and a last, persistent one at the target 200 that lasts 1000 ms.
#pragma once

#include <functional>
#include <vector>

#include "ui/animation.h"
#include "ui/ui_image.h"
#include "win/types.h"

namespace netdisk {

// Finds a skin picture by name; false when the skin has none. The default asks the skin
// manager; tests hand in their own.
using GuideImageLookup = std::function<bool(const wchar_t* name, TUIImageInfo& image)>;
GuideImageLookup SkinGuideImages();

// Width of one cell of the picture (its width over its cell count); 0 when missing.
int GuideCellWidth(const TUIImageInfo& image);
int GuideImageHeight(const TUIImageInfo& image);

struct GuideFrameTiming {
  int duration = 100;
  const wchar_t* name = L"";
  bool persistent = false;
  bool chain = false;
};

// One frame of the picture with its top-left corner at (x, y).
void AddGuideFrame(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int x, int y,
                   const GuideFrameTiming& timing);
// The picture at alpha 5, 10, ... 255 (51 frames of the step duration), then once more at 255
// with the final duration, the name and the persistent flag.
void AddGuideFadeIn(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int x, int y, int step,
                    int final, const wchar_t* name, bool persistent);
// "user_guide\mouse.png" at each point; the last frame has the final duration and the name.
void AddGuideMousePath(const GuideImageLookup& images, CUIAnimation* anim, const std::vector<POINT>& points, int step,
                       int final, const wchar_t* name);
// The picture enters from the stage's right edge at y = T + yOffset, 50 pixels per frame, and
// stops centred on the stage: that last frame is persistent and carries the final duration
// and the name. Nothing is added when the right edge is not past the target.
void AddGuideSlideIn(const GuideImageLookup& images, CUIAnimation* anim, const wchar_t* image, int yOffset,
                     const RECT& stage, int step, int final, const wchar_t* name);
// A frame without a picture: it only ends the persistence of the frames of its name ("All":
// of every name).
void AddGuideMarker(CUIAnimation* anim, const wchar_t* name, int duration, bool chain);

// The points of the arc from `from` to `to` on the circle around a centre that lies below the
// chord (y grows upwards here) with the chord's length as radius, about one pixel apart,
// ordered by their horizontal distance from `from`; `from` itself is left out, `to` is the
// last point. Two equal points give no arc.
std::vector<POINT> ComputeArcPoints(POINT from, POINT to);
// The mouse's path between two stage points: the arc computed with y measured upwards from
// the stage's bottom, every tenth point starting with the first, and the end point itself.
std::vector<POINT> BuildGuideArcPath(POINT from, POINT to, const RECT& stage);

// Fills the control with the whole script (the frames are appended; the caller empties the
// control first when it replays). Sets the control's background to "bg_white.png".
void BuildGuideAnimation(const GuideImageLookup& images, CUIAnimation* anim);

// Where the skip button goes: at the client's bottom-right corner while the animation plays,
// else beside the play button.
RECT GuideSkipButtonRect(bool animationVisible, const RECT& client, const RECT& playButton);

}  // namespace netdisk
