// skinart's shapes: the signed distances, gradients and the glyphs that many images share,
// with the plates, strips and panels they are drawn on.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "skinart.h"

// Signed distances (negative inside).
std::function<float(float, float)> RoundBox(float l, float t, float r, float b, float radius) {
  // Shrinks the box by the radius, measures the distance to that inner box, then takes the radius
  // off again, which rounds the corners. Outside, hypot gives the distance past an edge or a
  // corner; inside, the nearer edge counts. For a box from 0 to 10 with radius 2, the centre gives
  // -3 - 2 = -5 and the point (12, 5) gives 4 - 2 = 2. The radius should not exceed half the
  // shorter side.
  return [=](float x, float y) {
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    const float qx = std::fabs(x - cx) - ((r - l) / 2 - radius);
    const float qy = std::fabs(y - cy) - ((b - t) / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}
std::function<float(float, float)> Circle(float cx, float cy, float radius) {
  // The captures are copies, here as in the other shape functions, so a shape can be returned,
  // stored and combined after its arguments are gone.
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}
// A stroke along the segment a-b of the given width, with round ends.
std::function<float(float, float)> Segment(float ax, float ay, float bx, float by, float width) {
  return [=](float x, float y) {
    const float dx = bx - ax, dy = by - ay;
    // t is the place of the nearest point along the segment, 0 at a and 1 at b. The clamp holds it
    // between the ends, and that is what makes them round: on a segment from (0, 0) to (10, 0) of
    // width 2, the point (13, 0) has t = 1 and distance 3 - 1 = 2. The ends must differ, since the
    // squared length is the divisor.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - width / 2;
  };
}
std::function<float(float, float)> Ring(std::function<float(float, float)> shape, float width) {
  // The band runs inwards from the shape's edge: the result is zero at distance 0 and at -width,
  // and lowest midway between. With width 1, a point 0.5 inside the shape gives -0.5. The outline
  // therefore stays within the shape, and callers draw it over the fill without making the picture
  // larger.
  return [=](float x, float y) { return std::fabs(shape(x, y) + width / 2) - width / 2; };
}
std::function<float(float, float)> Union(std::function<float(float, float)> a, std::function<float(float, float)> b) {
  // The nearer of the two shapes decides. Results nest, so a shape built from many parts calls all
  // of them for each sample.
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
std::function<Rgba(float, float)> VGradient(float top, float bottom, Rgba a, Rgba b) {
  // The share of b grows evenly from 0 at `top` to 1 at `bottom`: between 0 and 160, y = 40 gives
  // 0.25. The divisor is held at 1 or more, so equal limits do not divide by zero. x plays no
  // part.
  return [=](float, float y) { return Mix(a, b, (y - top) / std::max(1.0f, bottom - top)); };
}

// ---- Shapes and glyphs shared by the images below ----

// A closed polygon's signed distance (negative inside), for arrows, stars and pages.
std::function<float(float, float)> Polygon(std::vector<std::pair<float, float>> v) {
  // Needs at least one point, since v[0] is read at once. The list may run either way round and
  // may have inward corners.
  return [v](float x, float y) {
    float d = std::hypot(x - v[0].first, y - v[0].second), sign = 1;
    // j trails i by one and starts at the last point, so the first pass covers the closing edge
    // and callers need not repeat the first point.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      const float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      const float wx = x - v[i].first, wy = y - v[i].second;
      // The floor under the squared length keeps two equal neighbouring points from dividing by
      // zero; such an edge counts as a single point.
      const float t = std::clamp((wx * ex + wy * ey) / std::max(1e-6f, ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      const bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
      // Flips the sign for each edge that a level line from the point crosses on one side. An odd
      // number of flips leaves the point inside, with a negative sign. Pairing >= with < counts a
      // corner shared by two edges just once.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * d;
  };
}

namespace {

std::function<float(float, float)> Minus(std::function<float(float, float)> a, std::function<float(float, float)> b) {
  // Negating b turns it inside out, so the maximum keeps what is inside a and outside b.
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

}  // namespace

std::function<float(float, float)> Star(float cx, float cy, float r) {
  std::vector<std::pair<float, float>> v;
  for (int k = 0; k < 10; ++k) {
    // Starts at -90 degrees, which is straight up since y grows downwards, and moves on by 36
    // degrees a step. Even steps are the five tips at r, odd ones the notches at 0.45 * r.
    const float a = -3.14159265f / 2 + k * 3.14159265f / 5, rr = k % 2 ? r * 0.45f : r;
    v.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  return Polygon(v);
}

std::function<float(float, float)> GlyphShape(Glyph g, float cx, float cy, float s) {
  // Every glyph is laid out around (cx, cy) in shares of s, roughly its half size, so a new one
  // should stay within about 0.9 * s of the centre. The floor keeps strokes visible in small
  // pictures: s = 5 would give 1.0 and gets 1.2, while s = 11 gives 2.2.
  const float w = std::max(1.2f, s * 0.2f);  // stroke width
  switch (g) {
    case Glyph::kCheck:
      return Union(Segment(cx - 0.6f * s, cy, cx - 0.15f * s, cy + 0.45f * s, w),
                   Segment(cx - 0.15f * s, cy + 0.45f * s, cx + 0.65f * s, cy - 0.5f * s, w));
    case Glyph::kCross:
      return Union(Segment(cx - 0.5f * s, cy - 0.5f * s, cx + 0.5f * s, cy + 0.5f * s, w),
                   Segment(cx - 0.5f * s, cy + 0.5f * s, cx + 0.5f * s, cy - 0.5f * s, w));
    case Glyph::kPlus:
      return Union(Segment(cx - 0.6f * s, cy, cx + 0.6f * s, cy, w), Segment(cx, cy - 0.6f * s, cx, cy + 0.6f * s, w));
    case Glyph::kFolder:
      return Union(RoundBox(cx - 0.8f * s, cy - 0.4f * s, cx + 0.8f * s, cy + 0.65f * s, 0.1f * s),
                   RoundBox(cx - 0.8f * s, cy - 0.62f * s, cx - 0.1f * s, cy - 0.2f * s, 0.1f * s));
    case Glyph::kGear: {
      // The ring covers 0.25 * s to 0.5 * s from the centre. The eight teeth start at 0.45 * s, so
      // they overlap it and leave no seam.
      auto d = Ring(Circle(cx, cy, 0.5f * s), 0.25f * s);
      for (int k = 0; k < 8; ++k) {
        const float a = k * 3.14159265f / 4;
        d = Union(d, Segment(cx + 0.45f * s * std::cos(a), cy + 0.45f * s * std::sin(a), cx + 0.78f * s * std::cos(a),
                             cy + 0.78f * s * std::sin(a), 0.24f * s));
      }
      return d;
    }
    case Glyph::kRefresh: {
      // Cutting out the upper right quarter leaves an open arc. The triangle's tip meets the arc's
      // upper end at (cx, cy - 0.62 * s) and its base lies 0.3 * s to the right, in the cut.
      const auto arc = Minus(Ring(Circle(cx, cy, 0.62f * s), w), RoundBox(cx, cy - s, cx + s, cy, 0));
      return Union(arc, Polygon({{cx + 0.3f * s, cy - 0.62f * s - 0.3f * s}, {cx + 0.3f * s, cy - 0.62f * s + 0.3f * s},
                                 {cx + 0.0f * s, cy - 0.62f * s}}));
    }
    case Glyph::kTrash:
      return Union(Union(RoundBox(cx - 0.5f * s, cy - 0.35f * s, cx + 0.5f * s, cy + 0.8f * s, 0.1f * s),
                         Segment(cx - 0.75f * s, cy - 0.55f * s, cx + 0.75f * s, cy - 0.55f * s, w)),
                   Segment(cx - 0.2f * s, cy - 0.75f * s, cx + 0.2f * s, cy - 0.75f * s, w));
    case Glyph::kStar: return Star(cx, cy + 0.05f * s, 0.85f * s);
    case Glyph::kShare:
      return Union(Union(Union(Circle(cx + 0.5f * s, cy - 0.5f * s, 0.22f * s), Circle(cx - 0.5f * s, cy, 0.22f * s)),
                         Circle(cx + 0.5f * s, cy + 0.5f * s, 0.22f * s)),
                   Union(Segment(cx - 0.5f * s, cy, cx + 0.5f * s, cy - 0.5f * s, w * 0.7f),
                         Segment(cx - 0.5f * s, cy, cx + 0.5f * s, cy + 0.5f * s, w * 0.7f)));
    case Glyph::kUpload:
    case Glyph::kArrowUp: {
      // Both glyphs share the arrow. The upload shaft stops at 0.35 * s to leave a gap above the
      // tray line at 0.75 * s; the plain arrow has no tray and runs down to 0.7 * s.
      const auto arrow = Union(Segment(cx, cy - 0.55f * s, cx, cy + (g == Glyph::kUpload ? 0.35f : 0.7f) * s, w),
                               Polygon({{cx, cy - 0.8f * s}, {cx + 0.5f * s, cy - 0.25f * s}, {cx - 0.5f * s, cy - 0.25f * s}}));
      return g == Glyph::kUpload ? Union(arrow, Segment(cx - 0.7f * s, cy + 0.75f * s, cx + 0.7f * s, cy + 0.75f * s, w))
                                 : arrow;
    }
    case Glyph::kDownload:
      return Union(Union(Segment(cx, cy - 0.8f * s, cx, cy + 0.1f * s, w),
                         Polygon({{cx, cy + 0.45f * s}, {cx + 0.5f * s, cy - 0.1f * s}, {cx - 0.5f * s, cy - 0.1f * s}})),
                   Segment(cx - 0.7f * s, cy + 0.75f * s, cx + 0.7f * s, cy + 0.75f * s, w));
    case Glyph::kEye: {
      // The lens is where two large circles, shifted up and down, overlap. Its half height is 1.25
      // - 0.85 = 0.4 of s and its half width about 0.92 of s.
      const auto lens = [=](float x, float y) {
        return std::max(Circle(cx, cy + 0.85f * s, 1.25f * s)(x, y), Circle(cx, cy - 0.85f * s, 1.25f * s)(x, y));
      };
      return Union(Ring(lens, w * 0.8f), Circle(cx, cy, 0.25f * s));
    }
    case Glyph::kLock:
      // The shackle is a ring with everything below cy - 0.1 * s cut away. The body starts at that
      // same height, so the two have to move together.
      return Union(RoundBox(cx - 0.6f * s, cy - 0.1f * s, cx + 0.6f * s, cy + 0.8f * s, 0.12f * s),
                   Minus(Ring(Circle(cx, cy - 0.25f * s, 0.4f * s), w), RoundBox(cx - s, cy - 0.1f * s, cx + s, cy + s, 0)));
    case Glyph::kClock:
      return Union(Ring(Circle(cx, cy, 0.8f * s), w),
                   Union(Segment(cx, cy, cx, cy - 0.5f * s, w * 0.8f), Segment(cx, cy, cx + 0.38f * s, cy, w * 0.8f)));
    case Glyph::kPhone:
      return Union(Ring(RoundBox(cx - 0.45f * s, cy - 0.85f * s, cx + 0.45f * s, cy + 0.85f * s, 0.15f * s), w * 0.8f),
                   Circle(cx, cy + 0.6f * s, 0.1f * s + 0.3f));
    case Glyph::kPicture:
      return Union(Ring(RoundBox(cx - 0.85f * s, cy - 0.65f * s, cx + 0.85f * s, cy + 0.65f * s, 0.1f * s), w * 0.8f),
                   Union(Polygon({{cx - 0.65f * s, cy + 0.5f * s}, {cx - 0.2f * s, cy - 0.1f * s}, {cx + 0.1f * s, cy + 0.25f * s},
                                  {cx + 0.35f * s, cy + 0.0f * s}, {cx + 0.7f * s, cy + 0.5f * s}}),
                         Circle(cx + 0.38f * s, cy - 0.3f * s, 0.14f * s)));
    case Glyph::kNote:
      return Union(Union(Circle(cx - 0.3f * s, cy + 0.5f * s, 0.28f * s), Segment(cx - 0.05f * s, cy + 0.5f * s, cx - 0.05f * s, cy - 0.75f * s, w)),
                   Segment(cx - 0.05f * s, cy - 0.75f * s, cx + 0.55f * s, cy - 0.45f * s, w));
    case Glyph::kFilm:
      // The play mark is a hole in the plate, so whatever lies under the glyph shows through it.
      return Minus(RoundBox(cx - 0.85f * s, cy - 0.6f * s, cx + 0.85f * s, cy + 0.6f * s, 0.15f * s),
                   Polygon({{cx - 0.25f * s, cy - 0.35f * s}, {cx + 0.4f * s, cy}, {cx - 0.25f * s, cy + 0.35f * s}}));
    case Glyph::kDoc:
      return Union(Ring(Polygon({{cx - 0.6f * s, cy - 0.85f * s}, {cx + 0.25f * s, cy - 0.85f * s}, {cx + 0.6f * s, cy - 0.5f * s},
                                 {cx + 0.6f * s, cy + 0.85f * s}, {cx - 0.6f * s, cy + 0.85f * s}}),
                        w * 0.8f),
                   Union(Segment(cx - 0.3f * s, cy - 0.1f * s, cx + 0.3f * s, cy - 0.1f * s, w * 0.7f),
                         Segment(cx - 0.3f * s, cy + 0.3f * s, cx + 0.3f * s, cy + 0.3f * s, w * 0.7f)));
    case Glyph::kGlobe: {
      // The overlap of two circles shifted sideways gives the inner curve. It is 0.4 * s wide to
      // each side and about 0.77 * s high, so it ends just within the rim at 0.8 * s.
      const auto meridian = [=](float x, float y) {
        return std::max(Circle(cx + 0.55f * s, cy, 0.95f * s)(x, y), Circle(cx - 0.55f * s, cy, 0.95f * s)(x, y));
      };
      return Union(Union(Ring(Circle(cx, cy, 0.8f * s), w * 0.8f), Ring(meridian, w * 0.7f)),
                   Segment(cx - 0.8f * s, cy, cx + 0.8f * s, cy, w * 0.7f));
    }
    case Glyph::kCloud:
      return Union(Union(Circle(cx - 0.35f * s, cy + 0.1f * s, 0.38f * s), Circle(cx + 0.12f * s, cy - 0.15f * s, 0.5f * s)),
                   RoundBox(cx - 0.8f * s, cy + 0.05f * s, cx + 0.8f * s, cy + 0.55f * s, 0.25f * s));
    case Glyph::kPeople: return GroupPeople(cx, cy, s / 6.5f);
    case Glyph::kSearch:
      return Union(Ring(Circle(cx - 0.15f * s, cy - 0.15f * s, 0.5f * s), w),
                   Segment(cx + 0.22f * s, cy + 0.22f * s, cx + 0.7f * s, cy + 0.7f * s, w * 1.3f));
    case Glyph::kGift:
      // The ribbon is cut out of the box and not drawn in a second colour, since a glyph has one
      // ink. At s = 8 the upright gap is about 1.3 pixels wide.
      return Minus(Union(RoundBox(cx - 0.7f * s, cy - 0.25f * s, cx + 0.7f * s, cy + 0.8f * s, 0.08f * s),
                         Union(Ring(Circle(cx - 0.25f * s, cy - 0.55f * s, 0.22f * s), w * 0.7f),
                               Ring(Circle(cx + 0.25f * s, cy - 0.55f * s, 0.22f * s), w * 0.7f))),
                   Union(RoundBox(cx - 0.08f * s, cy - 0.25f * s, cx + 0.08f * s, cy + 0.8f * s, 0),
                         RoundBox(cx - 0.7f * s, cy + 0.02f * s, cx + 0.7f * s, cy + 0.12f * s, 0)));
    case Glyph::kList: {
      auto d = Segment(cx - 0.7f * s, cy - 0.5f * s, cx + 0.7f * s, cy - 0.5f * s, w);
      d = Union(d, Segment(cx - 0.7f * s, cy, cx + 0.7f * s, cy, w));
      return Union(d, Segment(cx - 0.7f * s, cy + 0.5f * s, cx + 0.3f * s, cy + 0.5f * s, w));
    }
    case Glyph::kHeart:
      return Union(Union(Circle(cx - 0.33f * s, cy - 0.25f * s, 0.38f * s), Circle(cx + 0.33f * s, cy - 0.25f * s, 0.38f * s)),
                   Polygon({{cx - 0.68f * s, cy - 0.1f * s}, {cx + 0.68f * s, cy - 0.1f * s}, {cx, cy + 0.75f * s}}));
    case Glyph::kCard:
      return Union(Ring(RoundBox(cx - 0.85f * s, cy - 0.6f * s, cx + 0.85f * s, cy + 0.6f * s, 0.12f * s), w * 0.8f),
                   Union(Circle(cx - 0.4f * s, cy - 0.05f * s, 0.2f * s),
                         Segment(cx + 0.0f * s, cy - 0.1f * s, cx + 0.55f * s, cy - 0.1f * s, w * 0.7f)));
    case Glyph::kPen:
      return Union(Segment(cx - 0.55f * s, cy + 0.55f * s, cx + 0.5f * s, cy - 0.5f * s, w * 1.4f),
                   Segment(cx - 0.75f * s, cy + 0.8f * s, cx + 0.75f * s, cy + 0.8f * s, w * 0.6f));
    case Glyph::kFlame:
      return Union(Circle(cx, cy + 0.3f * s, 0.45f * s),
                   Polygon({{cx - 0.43f * s, cy + 0.2f * s}, {cx + 0.05f * s, cy - 0.85f * s}, {cx + 0.43f * s, cy + 0.2f * s}}));
    case Glyph::kSpeed:
      // The cut below cy + 0.3 * s leaves the upper arc of a dial. The needle and its hub share
      // the dial's centre, which sits 0.25 * s below cy.
      return Union(Minus(Ring(Circle(cx, cy + 0.25f * s, 0.75f * s), w), RoundBox(cx - s, cy + 0.3f * s, cx + s, cy + s, 0)),
                   Union(Segment(cx, cy + 0.25f * s, cx + 0.4f * s, cy - 0.25f * s, w), Circle(cx, cy + 0.25f * s, w)));
    case Glyph::kCopy:
      return Union(Ring(RoundBox(cx - 0.7f * s, cy - 0.7f * s, cx + 0.3f * s, cy + 0.4f * s, 0.1f * s), w * 0.8f),
                   RoundBox(cx - 0.3f * s, cy - 0.3f * s, cx + 0.7f * s, cy + 0.8f * s, 0.1f * s));
    case Glyph::kBroom:
      return Union(Segment(cx + 0.6f * s, cy - 0.8f * s, cx - 0.05f * s, cy + 0.05f * s, w),
                   Polygon({{cx - 0.25f * s, cy - 0.15f * s}, {cx + 0.25f * s, cy + 0.25f * s}, {cx - 0.2f * s, cy + 0.85f * s},
                            {cx - 0.8f * s, cy + 0.45f * s}}));
    case Glyph::kSignIn:
      return Union(Ring(RoundBox(cx - 0.7f * s, cy - 0.6f * s, cx + 0.7f * s, cy + 0.8f * s, 0.12f * s), w * 0.8f),
                   Union(Union(Segment(cx - 0.35f * s, cy - 0.85f * s, cx - 0.35f * s, cy - 0.45f * s, w),
                               Segment(cx + 0.35f * s, cy - 0.85f * s, cx + 0.35f * s, cy - 0.45f * s, w)),
                         Union(Segment(cx - 0.35f * s, cy + 0.2f * s, cx - 0.1f * s, cy + 0.45f * s, w * 0.8f),
                               Segment(cx - 0.1f * s, cy + 0.45f * s, cx + 0.4f * s, cy - 0.1f * s, w * 0.8f))));
  }
  // Reached for a value that no case handles. With a radius of zero the distance is never
  // negative, so the shape has no inside.
  return Circle(cx, cy, 0);
}

// A glyph on a rounded plate in one colour (lighter at the top): the icons of lists and trees.
void DrawGlyphPlate(Canvas& c, uint32_t colour, Glyph g, float radiusShare) {
  // The plate is a square on the shorter side, centred along the longer one, so a canvas that is
  // not square gets margins and no stretched plate. At 16 x 16 it runs from 0.5 to 15.5 and the
  // glyph gets s = 5.28.
  const float w = c.width(), h = c.height(), n = std::min(w, h);
  const float l = (w - n) / 2 + 0.5f, t = (h - n) / 2 + 0.5f;
  c.Fill(RoundBox(l, t, l + n - 1, t + n - 1, n * radiusShare), VGradient(t, t + n, Mix(Hex(colour), Hex(0xFFFFFF), 0.25f), Hex(colour)));
  c.Fill(GlyphShape(g, w / 2, h / 2, n * 0.33f), Hex(0xFFFFFF));
}
// The glyph alone in a colour.
void DrawGlyph(Canvas& c, Rgba ink, Glyph g, float share) {
  // `share` is the glyph's half size as a part of the shorter side, so 0.3 makes it about 60
  // percent of that side.
  const float n = std::min(c.width(), c.height());
  c.Fill(GlyphShape(g, c.width() / 2.0f, c.height() / 2.0f, n * share), ink);
}
// Four frames (normal, hot, pushed, disabled) of a glyph with the toolbar's plate.
void DrawGlyphButton(Canvas& c, int fw, Glyph g, float share) {
  const float n = std::min<float>(fw, c.height());
  for (int i = 0; i < 4; ++i) {
    // The plate goes first, with the glyph over it. The numbers that end the fill are the frame's
    // own limits, which keep a glyph out of the next frame. The canvas should be 4 * fw wide.
    DrawButtonPlate(c, i, fw);
    c.Fill(GlyphShape(g, i * fw + fw / 2.0f, c.height() / 2.0f, n * share), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}
// Four frames of a button whose glyph sits in its first 20 pixels and whose text follows it.
void DrawGlyphTextButton(Canvas& c, int fw, Glyph g) {
  const float h = c.height();
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    // The glyph's half size stops growing at a height of 20, at 6.8 pixels. Centred at 11, it then
    // ends before the text that starts at 20, however high the button is.
    c.Fill(GlyphShape(g, i * fw + 11.0f, h / 2.0f, std::min(20.0f, h) * 0.34f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}
// Frames of a state strip with a glyph in each (white on coloured buttons).
void DrawGlyphOnStrip(Canvas& c, int fw, int frames, Glyph g, Rgba ink, float share) {
  const float n = std::min<float>(fw, c.height());
  // Adds the glyphs alone, so the strip has to be drawn before. Frame 3 is the disabled one: it
  // ignores `ink` and takes a faded white.
  for (int i = 0; i < frames; ++i)
    c.Fill(GlyphShape(g, i * fw + fw / 2.0f, c.height() / 2.0f, n * share), i == 3 ? Hex(0xFFFFFF, 0.6f) : ink, i * fw, 0,
           (i + 1) * fw);
}
// A state strip of any frame count from the four looks (frames past the fourth repeat them).
void DrawStrip(Canvas& c, int fw, int frames, const ButtonLook looks[4], float radius) {
  for (int i = 0; i < frames; ++i) {
    // The remainder picks the look, so frame 5 uses looks[1]. The caller has to pass four looks
    // even for a shorter strip, as the parameter is a plain pointer whose length is not checked.
    const ButtonLook& k = looks[i % 4];
    // Half a pixel stays free on each side, so neighbouring frames stand 1 pixel apart and their
    // borders do not merge.
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f, t = 0.5f, b = c.height() - 0.5f;
    const auto shape = RoundBox(l, t, r, b, radius);
    c.Fill(shape, VGradient(t, b, k.top, k.bottom), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(shape, 1), k.border, i * fw, 0, (i + 1) * fw);
  }
}
// A close cross in 3 or 4 frames: grey, red when hot or pushed, pale when disabled.
void DrawCloseStrip(Canvas& c, int fw, int frames, bool plate) {
  for (int i = 0; i < frames; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, n = std::min<float>(fw, c.height());
    // The disc behind the cross appears in the hot and pushed frames alone, and only when `plate`
    // is set.
    if (plate && (i == 1 || i == 2)) c.Fill(Circle(cx, cy, n * 0.45f), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * fw, 0, (i + 1) * fw);
    // The disabled colour belongs to frame 3, so a strip of three frames never uses it.
    const Rgba ink = i == 0 ? Hex(0x8C9AAB) : (i == 3 ? kDisabled : Hex(i == 1 ? 0xD64545 : 0xB52B27));
    c.Fill(GlyphShape(Glyph::kCross, cx, cy, n * 0.3f), ink, i * fw, 0, (i + 1) * fw);
  }
}
// A flat panel for nine-grid stretching: a fill, an optional 1-pixel border.
void DrawPanel(Canvas& c, Rgba top, Rgba bottom, Rgba border, float radius) {
  // The border follows a box drawn in by half a pixel, while the fill covers the canvas to its
  // edges. Stretched as a nine-grid, the panel then has no empty rim.
  const auto box = RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, radius);
  c.Fill(RoundBox(0, 0, c.width(), c.height(), radius), VGradient(0, c.height(), top, bottom));
  // A border colour with zero alpha means no border.
  if (border.a > 0) c.Fill(Ring(box, 1), border);
}
// Grey bars standing in for the words of a picture.
void DrawTextBars(Canvas& c, float x, float y, float width, int lines, Rgba ink, float gap, float height) {
  for (int i = 0; i < lines; ++i) {
    // The last of several bars is cut to 60 percent, like the end of a paragraph; a single bar
    // keeps its full width. With x = 72, width 140 and three lines, the bars end at 212, 212 and
    // 156.
    const float r = x + (i + 1 == lines && lines > 1 ? width * 0.6f : width);
    // `gap` is the step from one bar's top to the next and not the space between them, so it has
    // to exceed `height` or the bars touch. With one line it has no effect, and such callers pass
    // 0.
    c.Fill(RoundBox(x, y + i * gap, r, y + i * gap + height, height / 2), ink);
  }
}
