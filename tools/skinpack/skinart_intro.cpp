// skinart's images of skyintro, the first-run tour (skinart --intro).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "skinart.h"

// ---- skyintro, the first-run tour ------------------------------------------------------
// "skinart --intro OUTPUT_FOLDER" draws the tour's pictures into OUTPUT/skin (the window's
// own images) and OUTPUT/software (the slides, their tab icons, the tab background and the
// slide button), the two storages of skyintro.ui.

namespace {

const Rgba kTourTop = Hex(0x2B7BD0);
const Rgba kTourBottom = Hex(0x15508F);

// A cloud of three circles on a rounded base, centred at (cx, cy), s pixels wide.
std::function<float(float, float)> TourCloud(float cx, float cy, float s) {
  // The cloud is laid out on a grid of 16 units. Its base spans 13 of them, so s = 170 gives k of
  // about 10.6 and a cloud some 138 pixels wide.
  const float k = s / 16;
  return Union(Union(Circle(cx - 2.5f * k, cy + 1.5f * k, 3.3f * k), Circle(cx + 1.2f * k, cy - 1.2f * k, 4.4f * k)),
               RoundBox(cx - 6.5f * k, cy + 0.5f * k, cx + 6.5f * k, cy + 4.8f * k, 2.1f * k));
}

// A circular arrow: part of a ring from angle a0 to a1 (radians) with a head at a1.
std::function<float(float, float)> TourArc(float cx, float cy, float r, float a0, float a1, float width) {
  // The shape is a signed distance, negative inside. It captures by value because it is returned
  // and used after this function's arguments are gone.
  const auto ring = [=](float x, float y) {
    // atan2 gives -pi to pi, so the loop below adds full turns until the angle is at least a0.
    // With a0 = 3.4 a point at -1.0 becomes 5.28, which lies before a1 = 5.9. This needs a0 above
    // -pi and a1 less than a full turn after it.
    float a = std::atan2(y - cy, x - cx);
    while (a < a0) a += 6.2831853f;
    // The distance from the ring's middle line less half the stroke: r = 36 and width 7 fill the
    // radii 32.5 to 39.5.
    const float d = std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2;
    if (a <= a1) return d;
    // Beyond the sweep the nearer end point counts, which rounds both ends and keeps the distance
    // continuous where the arc stops.
    const float ex0 = cx + r * std::cos(a0), ey0 = cy + r * std::sin(a0);
    const float ex1 = cx + r * std::cos(a1), ey1 = cy + r * std::sin(a1);
    return std::min(std::hypot(x - ex0, y - ey0), std::hypot(x - ex1, y - ey1)) - width / 2;
  };
  const float hx = cx + r * std::cos(a1), hy = cy + r * std::sin(a1);
  // y grows downwards, so rising angles run clockwise on the screen and this tangent points
  // forward along the arc.
  const float tx = -std::sin(a1), ty = std::cos(a1);  // direction of travel at the head
  const float s = width * 1.6f;
  // Two barbs start at the tip and go back and sideways by the same s, hence at 45 degrees to the
  // path. For width 7, s is 11.2 and a barb is about 16 long.
  const auto head = Union(Segment(hx, hy, hx - tx * s + ty * s, hy - ty * s - tx * s, width),
                          Segment(hx, hy, hx - tx * s - ty * s, hy - ty * s + tx * s, width));
  return Union(ring, head);
}

void DrawTourBackground(Canvas& c) {
  // A constant negative distance counts as inside everywhere, so the gradient fills the whole
  // canvas with no softened edge.
  c.Fill([](float, float) { return -1.0f; }, VGradient(0, c.height(), kTourTop, kTourBottom));
}

// The light over the whole window: a glow at the top and a shaded band behind the tabs.
void DrawTourLightLevel(Canvas& c) {
  const float w = c.width(), h = c.height();
  // Inside means above y 120; the white fades from 16% to nothing there, so the glow ends without
  // a visible edge.
  c.Fill([=](float, float y) { return y - 120; }, VGradient(0, 120, Hex(0xFFFFFF, 0.16f), Hex(0xFFFFFF, 0)));
  c.Fill([=](float, float y) { return (h - 59) - y; }, VGradient(h - 59, h, Hex(0x0B2E55, 0.55f), Hex(0x0B2E55, 0.75f)));
  // A line one pixel high directly above the shaded band: at height 372 it fills the row from 312
  // to 313, where the band begins.
  c.Fill([=](float x, float y) { return std::max(std::fabs(y - (h - 59.5f)) - 0.5f, std::fabs(x - w / 2) - w / 2); },
         Hex(0xFFFFFF, 0.25f));
}

// The indicator above the tabs: a thin line with a notch over the current tab.
void DrawTourIndicator(Canvas& c) {
  const float w = c.width(), h = c.height();
  c.Fill([=](float, float y) { return std::fabs(y - (h - 1.5f)) - 0.75f; }, Hex(0xFFFFFF, 0.55f));
  // A triangle pointing up. At height 12 its tip is at y 3, it grows by one pixel to each side per
  // row, and it is cut at y 11, where it is 16 wide.
  c.Fill([=](float x, float y) { return std::max(std::fabs(x - w / 2) - (y - (h - 9)), y - (h - 1)); },
         Hex(0xFFFFFF, 0.85f));
}

void DrawTourShadow(Canvas& c) {
  const float n = c.width(), m = n / 3;
  // Just the shadow is drawn, with no body over it. At 27 pixels the box is the middle third, 9 to
  // 18, and the outer thirds hold the fading edge.
  c.Shadow(RoundBox(m, m, n - m, n - m, 1), 0.45f, m / 2.6f);
}

void DrawTourClose(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f, s = 4.5f;
    // Normal and disabled show the bare cross; hot and pressed put a red plate under it.
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 0.5f, 0.5f, ox + fw - 0.5f, c.height() - 0.5f, 3), i == 1 ? Hex(0xE04343, 0.95f) : Hex(0xB72F2F),
             i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.4f) : Hex(0xFFFFFF);
    c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)), glyph,
           i * fw, 0, (i + 1) * fw);
  }
}

void DrawTourTabBackground(Canvas& c, int fw) {
  const float h = c.height();
  // Frame 0 is skipped, so an idle tab draws nothing over the window's own background, yet its
  // place in the strip remains.
  for (int i = 1; i < 3; ++i) {
    const float ox = i * fw;
    const auto plate = RoundBox(ox + 2, 3, ox + fw - 2, h - 3, 4);
    c.Fill(plate, Hex(0xFFFFFF, i == 1 ? 0.10f : 0.20f), i * fw, 0, (i + 1) * fw);
    // The rim is what sets frame 2 apart, besides its plate being twice as strong.
    if (i == 2) c.Fill(Ring(plate, 1), Hex(0xFFFFFF, 0.45f), i * fw, 0, (i + 1) * fw);
  }
}

void DrawTourButton(Canvas& c, int fw) {
  const Rgba tops[3] = {Hex(0xFFB547), Hex(0xFFC46B), Hex(0xE8922A)};
  const Rgba bottoms[3] = {Hex(0xF08C1C), Hex(0xF59C33), Hex(0xD07A16)};
  for (int i = 0; i < 3; ++i) {
    const float ox = i * fw, h = c.height();
    // At height 40 the radius is 19 on a plate 39 high, so the ends are nearly half circles.
    const auto plate = RoundBox(ox + 0.5f, 0.5f, ox + fw - 0.5f, h - 0.5f, h / 2 - 1);
    c.Fill(plate, VGradient(0, h, tops[i], bottoms[i]), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(plate, 1), Hex(0xB86A10, 0.8f), i * fw, 0, (i + 1) * fw);
    // In the pressed frame the arrows move one pixel right and down, as if pushed in, while the
    // plate stays put.
    const float cx = ox + fw / 2.0f + (i == 2 ? 1 : 0), cy = h / 2 + (i == 2 ? 1 : 0);
    c.Fill(Union(Chevron(cx - 6, cy, 7, 1, 3), Chevron(cx + 6, cy, 7, 1, 3)), Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

// The order matters: DrawTourSlide uses the value as an index into its colour tables, so a new or
// moved slide must change those too.
enum class TourSlide { kSync, kShare, kPhoto, kSafe };

// A tab icon: a white glyph of the slide's feature.
void DrawTourIcon(Canvas& c, TourSlide kind) {
  const float n = c.width(), m = n / 2;
  const Rgba white = Hex(0xFFFFFF);
  switch (kind) {
    case TourSlide::kSync:
      // Two arcs on one circle, the upper and the lower half, each stopping about 37 degrees
      // before the other begins, which leaves room for the heads.
      c.Fill(TourArc(m, m, n * 0.34f, 3.4f, 5.9f, 2.2f), white);
      c.Fill(TourArc(m, m, n * 0.34f, 0.26f, 2.75f, 2.2f), white);
      break;
    case TourSlide::kShare:
      c.Fill(Union(Union(Circle(n * 0.25f, m, 3), Circle(n * 0.75f, n * 0.25f, 3)), Circle(n * 0.75f, n * 0.75f, 3)), white);
      // Both links start at the left dot; at 24 pixels they run from (6, 12) to (18, 6) and (18,
      // 18).
      c.Fill(Union(Segment(n * 0.25f, m, n * 0.75f, n * 0.25f, 1.6f), Segment(n * 0.25f, m, n * 0.75f, n * 0.75f, 1.6f)), white);
      break;
    case TourSlide::kPhoto:
      c.Fill(Ring(RoundBox(2.5f, 4.5f, n - 2.5f, n - 4.5f, 2), 2), white);
      // A hill: a triangle with its tip at (9.6, 10.8) for a 24 pixel icon, cut off at y 17 above
      // the frame's lower edge.
      c.Fill([=](float x, float y) { return std::max(std::fabs(x - n * 0.4f) - (y - n * 0.45f), y - (n - 7)); }, white);
      c.Fill(Circle(n * 0.7f, n * 0.38f, 2), white);
      break;
    case TourSlide::kSafe:
      c.Fill(Ring(RoundBox(4.5f, n * 0.45f, n - 4.5f, n - 2.5f, 2), 2), white);
      // The shackle is a circle line cut at n * 0.45, the top of the lock's body, so its ends meet
      // the body and do not show inside it.
      c.Fill([=](float x, float y) { return std::max(std::fabs(std::hypot(x - m, y - n * 0.42f) - n * 0.22f) - 1.1f, y - n * 0.45f); }, white);
      c.Fill(Circle(m, n * 0.7f, 2), white);
      break;
  }
}

// A slide: its colours, a large illustration on the left and a panel on the right above
// the slide's button.
void DrawTourSlide(Canvas& c, TourSlide kind) {
  // Apart from the background gradient, the positions below are fixed for a 680 x 372 slide and do
  // not follow the canvas size.
  const float w = c.width(), h = c.height();
  const uint32_t tops[4] = {0x2F86DA, 0x2A9D8F, 0x7A58C8, 0x3B5C86};
  const uint32_t bottoms[4] = {0x17508F, 0x1B6B62, 0x4A318A, 0x1F344F};
  const int k = static_cast<int>(kind);
  c.Fill([](float, float) { return -1.0f; }, VGradient(0, h, Hex(tops[k]), Hex(bottoms[k])));
  // soft rings behind the illustration
  for (int i = 0; i < 3; ++i) c.Fill(Ring(Circle(200, 150, 70.0f + 38 * i), 1.5f), Hex(0xFFFFFF, 0.10f - 0.025f * i));
  const Rgba white = Hex(0xFFFFFF), soft = Hex(0xFFFFFF, 0.85f);
  switch (kind) {
    case TourSlide::kSync: {
      c.Fill(TourCloud(200, 140, 170), VGradient(80, 200, Hex(0xFFFFFF), Hex(0xD6E8FA)));
      // The same angles as in the tab icon, so slide and icon show the same sign. The blue arcs
      // must follow the white cloud they stand on.
      c.Fill(TourArc(200, 150, 36, 3.4f, 5.9f, 7), Hex(0x2F80D1));
      c.Fill(TourArc(200, 150, 36, 0.26f, 2.75f, 7), Hex(0x2F80D1));
      // a computer and a phone joined to the cloud
      c.Fill(Ring(RoundBox(60, 215, 130, 262, 4), 3), soft);
      c.Fill(RoundBox(80, 266, 110, 272, 2), soft);
      c.Fill(Ring(RoundBox(285, 212, 318, 268, 5), 3), soft);
      c.Fill(Segment(110, 210, 150, 190, 2), Hex(0xFFFFFF, 0.5f));
      c.Fill(Segment(290, 205, 255, 188, 2), Hex(0xFFFFFF, 0.5f));
      break;
    }
    case TourSlide::kShare: {
      const float nodes[4][2] = {{200, 150}, {110, 90}, {300, 95}, {215, 250}};
      // Node 0 is the centre. The links are drawn before the discs, which then cover the line
      // ends.
      for (int i = 1; i < 4; ++i) c.Fill(Segment(nodes[0][0], nodes[0][1], nodes[i][0], nodes[i][1], 5), Hex(0xFFFFFF, 0.6f));
      c.Fill(Circle(nodes[0][0], nodes[0][1], 42), white);
      c.Fill(TourCloud(200, 146, 56), Hex(0x2A9D8F));
      for (int i = 1; i < 4; ++i) {
        c.Fill(Circle(nodes[i][0], nodes[i][1], 26), soft);
        // A person: a round head above a shoulder bar 26 wide, small enough to stay inside the
        // disc of radius 26.
        c.Fill(Union(Circle(nodes[i][0], nodes[i][1] - 6, 8), RoundBox(nodes[i][0] - 13, nodes[i][1] + 5, nodes[i][0] + 13, nodes[i][1] + 18, 6)),
               Hex(0x1B6B62));
      }
      break;
    }
    case TourSlide::kPhoto: {
      // Drawn from back to front, so that the front photo (i = 0, no offset) covers the others.
      // The rear ones are moved right and up and get fainter: 40% for i = 1, 25% for i = 2.
      for (int i = 2; i >= 0; --i) {
        const float dx = i * 22.0f, dy = -i * 14.0f;
        const auto frame = RoundBox(95 + dx, 95 + dy, 275 + dx, 225 + dy, 6);
        c.Fill(frame, i == 0 ? white : Hex(0xFFFFFF, 0.55f - 0.15f * i));
      }
      c.Fill(RoundBox(107, 107, 263, 213, 3), VGradient(107, 213, Hex(0x9CCBF4), Hex(0x5A8FD0)));
      c.Fill([](float x, float y) { return std::max(std::fabs(x - 160) * 0.9f - (y - 140), y - 213); }, Hex(0x3D6E3A));
      c.Fill([](float x, float y) { return std::max(std::fabs(x - 225) * 0.8f - (y - 160), y - 213); }, Hex(0x4F8A47));
      c.Fill(Circle(235, 130, 11), Hex(0xFFE28A));
      break;
    }
    case TourSlide::kSafe: {
      c.Fill(RoundBox(120, 95, 280, 255, 12), VGradient(95, 255, Hex(0xE9EEF4), Hex(0xB9C6D6)));
      c.Fill(Ring(RoundBox(120, 95, 280, 255, 12), 3), Hex(0x8798AD));
      c.Fill(Ring(Circle(200, 175, 38), 6), Hex(0x3B5C86));
      for (int i = 0; i < 8; ++i) {
        // 0.785398 is an eighth of a turn, so eight marks go once round the dial, between radius
        // 26 and 34, inside its ring.
        const float a = i * 0.785398f;
        c.Fill(Segment(200 + 26 * std::cos(a), 175 + 26 * std::sin(a), 200 + 34 * std::cos(a), 175 + 34 * std::sin(a), 3),
               Hex(0x3B5C86));
      }
      c.Fill(Circle(200, 175, 9), Hex(0x3B5C86));
      c.Fill(RoundBox(132, 255, 152, 266, 3), Hex(0x8798AD));
      c.Fill(RoundBox(248, 255, 268, 266, 3), Hex(0x8798AD));
      break;
    }
  }
  // The panel on the right where a slide's words would stand, and a frame around the button.
  c.Fill(RoundBox(420, 70, 650, 240, 10), Hex(0xFFFFFF, 0.10f));
  c.Fill(Ring(RoundBox(420, 70, 650, 240, 10), 1.5f), Hex(0xFFFFFF, 0.35f));
  // Centred on the panel's middle, x 535 between 420 and 650, and faint enough to stay in the
  // background.
  c.Fill(TourCloud(535, 150, 120), Hex(0xFFFFFF, 0.18f));
  (void)w;
}

}  // namespace

// Draws and writes the tour's pictures below out, and returns 0 when all were written and 1 when
// any failed, which suits a process exit code.
int PaintIntroImages(const fs::path& out) {
  bool ok = true;
  // Each call makes a new canvas, draws and writes at once, so lambdas that capture a loop
  // variable by reference are still valid when run. A failed write is reported and remembered in
  // ok, and the remaining pictures are still painted.
  auto paint = [&](int w, int h, const std::string& name, const std::function<void(Canvas&)>& draw) {
    Canvas c(w, h);
    draw(c);
    if (!c.WritePng(out / name)) {
      std::fprintf(stderr, "skinart: cannot write %s\n", (out / name).c_str());
      ok = false;
    }
  };
  paint(680, 372, "skin/bg_02.png", DrawTourBackground);
  paint(680, 372, "skin/bg_light-level_02.png", DrawTourLightLevel);
  paint(27, 27, "skin/bg_shadow.png", DrawTourShadow);
  paint(170, 12, "skin/bg_briangle.png", DrawTourIndicator);
  paint(4 * 37, 22, "skin/sys_dlg_close.png", [](Canvas& c) { DrawTourClose(c, 37); });
  // Four tabs of 170 pixels add up to the 680 of the window, and the indicator above has the same
  // width.
  paint(3 * 170, 58, "software/tab_bg.png", [](Canvas& c) { DrawTourTabBackground(c, 170); });
  paint(3 * 140, 40, "software/btn_bg.png", [](Canvas& c) { DrawTourButton(c, 140); });
  const struct {
    TourSlide kind;
    const char* slide;
    const char* icon;
  } slides[] = {{TourSlide::kSync, "software/slide_sync.png", "software/icon_sync.png"},
                {TourSlide::kShare, "software/slide_share.png", "software/icon_share.png"},
                {TourSlide::kPhoto, "software/slide_photo.png", "software/icon_photo.png"},
                {TourSlide::kSafe, "software/slide_safe.png", "software/icon_safe.png"}};
  for (const auto& s : slides) {
    // One kind selects both the slide and its icon, so a row of the table cannot pair the wrong
    // drawings.
    paint(680, 372, s.slide, [&](Canvas& c) { DrawTourSlide(c, s.kind); });
    paint(24, 24, s.icon, [&](Canvas& c) { DrawTourIcon(c, s.kind); });
  }
  return ok ? 0 : 1;
}
