// skinart's rewards (the prize dialog, the task pane, its rows and tips), the net-disk view's
// images and the guide.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "skinart.h"

// ---- The rewards: the prize dialog, the task pane, its rows and tips ----

namespace {

// The prize dialog's background (540 x 390, stretched over the client): a warm band with a
// gift and a burst of light, a cream body under the texts, a thin gold edge. Opaque inside
// its rounded edge.
void DrawPrizeBackground(Canvas& c) {
  // The body sits 3 pixels inside the canvas, which leaves a margin for its shadow. Paint goes on
  // from back to front: the shadow comes before the fill that covers its middle, and the gold edge
  // comes last.
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(3, 3, w - 3, h - 3, 8);
  c.Shadow(body, 0.22f, 1.4f);
  c.Fill(body, VGradient(0, h, Hex(0xFFFDF6), Hex(0xFFF1D6)));
  const float band = 160;
  // The larger of two signed distances is the part inside both shapes, so this is the body cut off
  // below y = band. The band thus takes over the body's rounded upper corners. At y = 170 the
  // second term is +10, so the point is outside whatever the body says.
  const auto top = [=](float x, float y) { return std::max(body(x, y), y - band); };
  c.Fill(top, VGradient(0, band, Hex(0xFFD27A), Hex(0xF7A93B)));
  // The whole gift is laid out around this point, which is (270, 92) on the 540-pixel canvas. Its
  // lid then starts at y = 66 and its box ends at y = 140, within the 160-pixel band. Moving cy or
  // changing band means checking both ends.
  const float cx = w / 2, cy = 92;
  for (int k = 0; k < 12; ++k) {  // rays behind the gift
    // Twelve steps of 30 degrees make the full turn. Each ray is a triangle opening 0.09 radians
    // to either side, about 10 degrees in all, so the gaps are about twice as wide as the rays.
    // The length of 300 reaches past the band's farthest corner, about 281 pixels away.
    const float a = k * 3.14159265f / 6;
    const auto ray = Polygon({{cx, cy}, {cx + 300 * std::cos(a - 0.09f), cy + 300 * std::sin(a - 0.09f)},
                              {cx + 300 * std::cos(a + 0.09f), cy + 300 * std::sin(a + 0.09f)}});
    // Taking the maximum with `top` trims the ray to the band and its rounded corners.
    c.Fill([=](float x, float y) { return std::max(ray(x, y), top(x, y)); }, Hex(0xFFFFFF, 0.13f));
  }
  c.Fill(Circle(cx, cy, 58), Hex(0xFFF3C4, 0.45f));
  // The gift: a red box with a gold ribbon and bow.
  const auto box = RoundBox(cx - 42, cy - 8, cx + 42, cy + 48, 4);
  const auto lid = RoundBox(cx - 50, cy - 26, cx + 50, cy - 6, 4);
  // The box and the lid cast one shadow through their union. Separate shadows would add up where
  // the two overlap.
  c.Shadow(Union(box, lid), 0.18f, 3);
  c.Fill(box, VGradient(cy - 8, cy + 48, Hex(0xE8553F), Hex(0xC23A28)));
  c.Fill(lid, VGradient(cy - 26, cy - 6, Hex(0xF2705A), Hex(0xD94A35)));
  // The ribbon is one strip, 16 pixels wide, from the lid's top to the box's bottom, so it has to
  // follow both of their fills.
  c.Fill(RoundBox(cx - 8, cy - 26, cx + 8, cy + 48, 0), VGradient(cy - 26, cy + 48, Hex(0xFFE08A), Hex(0xF0B93E)));
  for (float side : {-1.0f, 1.0f})
    c.Fill(Ring(Circle(cx + side * 17, cy - 36, 12), 5), Hex(0xF6C64F));
  c.Fill(Circle(cx, cy - 28, 7), Hex(0xFFD766));
  for (const auto& p : {std::pair{cx - 150, 46.0f}, {cx + 138, 38.0f}, {cx - 112, 126.0f}, {cx + 160, 118.0f}, {cx + 70, 24.0f}})
    c.Fill(Star(p.first, p.second, 7), Hex(0xFFFFFF, 0.85f));
  c.Fill(Segment(24, band + 0.5f, w - 24, band + 0.5f, 1), Hex(0xF2CF8F));
  c.Fill(Ring(body, 1), Hex(0xE0A848));
}

// The prize dialog's size in gold: one picture a character ("0" to "9", "M", "G", "T" and the
// point as "point.png"), drawn as round-ended strokes on a unit box of the glyph area.
using StrokeLine = std::vector<std::pair<float, float>>;

// Angles are in degrees and y grows downwards, so a rising angle turns clockwise on the picture: 0
// is the right, 90 the bottom, -90 the top. Both ends are included, which gives steps + 1 points.
// A `toDeg` below `fromDeg` runs the other way round. `steps` must be above zero, since it is a
// divisor.
StrokeLine Arc(float cx, float cy, float rx, float ry, float fromDeg, float toDeg, int steps = 24) {
  StrokeLine points;
  for (int i = 0; i <= steps; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * i / steps) * 3.14159265f / 180;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return points;
}

// Each inner list is one stroke whose neighbouring points are joined; a new list lifts the pen.
// Coordinates run from (0, 0) at the top left to (1, 1) at the bottom right. DrawGoldCharacter
// scales them to the picture and gives the lines their thickness, so the ink spreads half a stroke
// past these points. A character without a case yields no strokes.
std::vector<StrokeLine> GoldGlyphStrokes(char ch) {
  switch (ch) {
    case '0': return {Arc(0.5f, 0.5f, 0.38f, 0.46f, 0, 360, 40)};
    case '1': return {{{0.24f, 0.22f}, {0.56f, 0.02f}, {0.56f, 0.98f}}};
    case '2': {
      // The arc ends on the right, near (0.79, 0.43). The two added points carry the same stroke
      // on, down the diagonal to the lower left and then along the base line.
      StrokeLine top = Arc(0.5f, 0.28f, 0.36f, 0.26f, -165, 35);
      top.push_back({0.12f, 0.98f});
      top.push_back({0.9f, 0.98f});
      return {top};
    }
    // The upper bowl ends at (0.48, 0.50) and the lower one starts at (0.48, 0.48). That gap is
    // far smaller than the stroke, so the two halves join.
    case '3': return {Arc(0.48f, 0.26f, 0.32f, 0.24f, -155, 90), Arc(0.48f, 0.73f, 0.38f, 0.25f, -90, 155)};
    case '4': return {{{0.7f, 0.98f}, {0.7f, 0.02f}, {0.08f, 0.68f}, {0.94f, 0.68f}}};
    case '5': {
      StrokeLine bar{{0.84f, 0.02f}, {0.24f, 0.02f}, {0.19f, 0.46f}};
      StrokeLine bowl = Arc(0.5f, 0.67f, 0.38f, 0.31f, -125, 150);
      // Appending the bowl to the bar links them with a short segment, from (0.19, 0.46) to about
      // (0.28, 0.42), so the digit is one unbroken stroke.
      bar.insert(bar.end(), bowl.begin(), bowl.end());
      return {bar};
    }
    // The tail ends at (0.14, 0.68), the loop's leftmost point, 0.5 - 0.36. If the loop's centre
    // or radius changes, the tail has to follow. The '9' does the same with its loop's rightmost
    // point, (0.86, 0.32).
    case '6': return {Arc(0.5f, 0.68f, 0.36f, 0.3f, 0, 360, 36), {{0.8f, 0.06f}, {0.52f, 0.04f}, {0.3f, 0.16f}, {0.17f, 0.4f}, {0.14f, 0.68f}}};
    case '7': return {{{0.1f, 0.02f}, {0.9f, 0.02f}, {0.4f, 0.98f}}};
    case '8': return {Arc(0.5f, 0.26f, 0.3f, 0.24f, 0, 360, 32), Arc(0.5f, 0.72f, 0.37f, 0.26f, 0, 360, 36)};
    case '9': return {Arc(0.5f, 0.32f, 0.36f, 0.3f, 0, 360, 36), {{0.86f, 0.32f}, {0.83f, 0.6f}, {0.7f, 0.84f}, {0.48f, 0.96f}, {0.2f, 0.94f}}};
    case 'M': return {{{0.08f, 0.98f}, {0.1f, 0.02f}, {0.5f, 0.66f}, {0.9f, 0.02f}, {0.92f, 0.98f}}};
    case 'G': {
      // Going from -40 down to -320 sweeps 280 degrees counterclockwise, from the upper right over
      // the top and the left to the lower right. The opening stays on the right, where the two
      // added points draw the upright and the inner bar.
      StrokeLine g = Arc(0.52f, 0.5f, 0.4f, 0.46f, -40, -320, 36);
      g.push_back({0.83f, 0.56f});
      g.push_back({0.56f, 0.56f});
      return {g};
    }
    case 'T': return {{{0.06f, 0.02f}, {0.94f, 0.02f}}, {{0.5f, 0.02f}, {0.5f, 0.98f}}};
    default: return {};
  }
}

// A character picture: gold from light to deep, a thin brown edge and a soft shadow, on
// transparency. The point is a round dot on the base line.
void DrawGoldCharacter(Canvas& c, char ch) {
  const float w = c.width(), h = c.height();
  // The margins take up the half stroke of 2.6 pixels that spills over the centre lines, and leave
  // room for the shadow. In a 26 x 40 picture the centre lines lie within x 4 to 22 and y 5 to 34.
  const float pad = 4, top = 5, bottom = h - 6, stroke = 5.2f;
  std::function<float(float, float)> shape;
  if (ch == '.') {
    shape = Circle(w / 2, bottom - stroke / 2, stroke / 2 + 0.6f);
  } else {
    // A huge distance everywhere stands for an empty shape. Union takes the minimum, so the first
    // segment replaces it and the loop needs no special first step.
    shape = [](float, float) { return 1e9f; };
    for (const StrokeLine& line : GoldGlyphStrokes(ch))
      for (size_t i = 1; i < line.size(); ++i) {
        const auto [ax, ay] = line[i - 1];
        const auto [bx, by] = line[i];
        // Scales both unit points to the glyph area and adds the segment between them. The '1', 20
        // pixels wide, has its top at x = 4 + 0.56 * 12 = 10.72 and y = 5 + 0.02 * 29 = 5.58. Each
        // Union wraps the shape built so far, so one sample of the '0' goes through 40 of them.
        shape = Union(shape, Segment(pad + ax * (w - 2 * pad), top + ay * (bottom - top), pad + bx * (w - 2 * pad),
                                     top + by * (bottom - top), stroke));
      }
  }
  c.Shadow(shape, 0.28f, 1.3f);
  c.Fill(shape, VGradient(top, bottom, Hex(0xFFE27A), Hex(0xE58A00)));
  // Ring lies inside the shape it is given, so the edge takes 1.1 pixels from the gold and the
  // character does not grow.
  c.Fill(Ring(shape, 1.1f), Hex(0xA8570A, 0.85f));
}

void PaintGoldSizeCharacters(const PaintFn& paint) {
  const struct {
    char ch;
    int width;
    const char* name;
  } characters[] = {{'0', 26, "0"}, {'1', 20, "1"}, {'2', 26, "2"}, {'3', 26, "3"}, {'4', 27, "4"},
                    {'5', 26, "5"}, {'6', 26, "6"}, {'7', 25, "7"}, {'8', 26, "8"}, {'9', 26, "9"},
                    {'M', 34, "M"}, {'G', 28, "G"}, {'T', 26, "T"}, {'.', 12, "point"}};
  // The pictures differ in width but share the height of 40, so characters set side by side stand
  // on one base line.
  for (const auto& c : characters) {
    const std::string name = std::string("image_text/filesize_gold/") + c.name + ".png";
    // `name` lives for one pass of the loop, so `paint` has to be done with the pointer when it
    // returns. The character itself is captured by value.
    paint(c.width, 40, name.c_str(), [ch = c.ch](Canvas& canvas) { DrawGoldCharacter(canvas, ch); });
  }
}

}  // namespace

// Each paint call gives a picture's size, its path and the callback that draws it. Button pictures
// are strips: 4 * 160 means four frames side by side, and the frame width passed to the strip
// helpers has to be that same 160, or the frames drift off their places.
void PaintRewardImages(const PaintFn& paint) {
  paint(540, 390, "prize/bg_prize.png", DrawPrizeBackground);
  PaintGoldSizeCharacters(paint);
  paint(4 * 160, 50, "prize/btn_prize_iknow.png", [](Canvas& c) {
    // The strip has to come first, because DrawGlyphOnStrip adds the glyphs alone and would
    // otherwise be painted over.
    DrawStrip(c, 160, 4, kWarm, 6);
    DrawGlyphOnStrip(c, 160, 4, Glyph::kCheck, Hex(0xFFFFFF), 0.28f);
  });
  paint(4 * 160, 50, "prize/btn_prize_ok.png", [](Canvas& c) {
    DrawStrip(c, 160, 4, kWarm, 6);
    DrawGlyphOnStrip(c, 160, 4, Glyph::kGift, Hex(0xFFFFFF), 0.3f);
  });
  // The task pane (stretched over the pane, about 204 x 330): a header band over cream; the
  // rows' places depend on the pane's height, so it draws no lines between them.
  paint(204, 330, "new_user_task/bg_task_list.png", [](Canvas& c) {
    const float w = c.width(), h = c.height();
    c.Fill(RoundBox(0, 0, w, h, 0), VGradient(0, h, Hex(0xFFFDF8), Hex(0xFFF6E6)));
    c.Fill(RoundBox(0, 0, w, 28, 0), VGradient(0, 28, Hex(0xFFD27A), Hex(0xF7A93B)));
    c.Fill(GlyphShape(Glyph::kGift, 16, 14, 8), Hex(0xFFFFFF));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, 0), 1), Hex(0xEBCB92));
  });
  paint(4 * 70, 24, "new_user_task/btn_task.png", [](Canvas& c) { DrawStrip(c, 70, 4, kWarm, 4); });
  // A task's picture (110 x 24): its mark on a warm plate and a bar for its name.
  const struct {
    int id;
    Glyph glyph;
  } tasks[] = {{118, Glyph::kSignIn}, {301, Glyph::kUpload}, {305, Glyph::kShare}, {105, Glyph::kPhone}, {613, Glyph::kPicture}};
  for (const auto& t : tasks) {
    // The id becomes part of the path, so 118 gives new_user_task/task_118.png.
    const std::string name = "new_user_task/task_" + std::to_string(t.id) + ".png";
    // The callback refers to the loop variable, so it has to run before `paint` returns.
    paint(110, 24, name.c_str(), [&](Canvas& c) {
      // The plate spans 1.5 to 22.5 both ways, which puts its centre at (12, 12), where the glyph
      // goes.
      c.Fill(RoundBox(1.5f, 1.5f, 22.5f, 22.5f, 4), VGradient(0, 24, Hex(0xFFC15E), Hex(0xF08A1C)));
      c.Fill(GlyphShape(t.glyph, 12, 12, 7), Hex(0xFFFFFF));
      c.Fill(RoundBox(30, 9, 96, 15, 3), Hex(0x644B29, 0.55f));
    });
  }
  // The task tips (240 x 90): a cream panel with the tip's mark.
  const Glyph tips[3] = {Glyph::kUpload, Glyph::kShare, Glyph::kPhone};
  // The file names count from 1 and the array from 0, hence the m - 1 below.
  for (int m = 1; m <= 3; ++m) {
    const std::string name = "new_user_task/task_tip_" + std::to_string(m) + ".png";
    paint(240, 90, name.c_str(), [&](Canvas& c) {
      const auto body = RoundBox(3, 3, 237, 87, 6);
      c.Shadow(body, 0.2f, 1.4f);
      c.Fill(body, VGradient(0, 90, Hex(0xFFFDF6), Hex(0xFFF1D6)));
      c.Fill(Ring(body, 1), Hex(0xE0A848));
      // The gradient's limits are the disc's own top and bottom, 45 - 20 and 45 + 20, so the disc
      // shows the full range of colour.
      c.Fill(Circle(38, 45, 20), VGradient(25, 65, Hex(0xFFC15E), Hex(0xF08A1C)));
      c.Fill(GlyphShape(tips[m - 1], 38, 45, 11), Hex(0xFFFFFF));
      DrawTextBars(c, 72, 30, 140, 3, Hex(0x644B29, 0.5f));
    });
  }
}

// Eight frames of a check or radio mark of fw pixels in one row (unchecked normal, hot,
// pushed, disabled, then the same checked).
void DrawMarkRow(Canvas& c, int fw, bool radio) {
  // Frame f splits into a state, f % 4, and a checked half, f >= 4: frame 6 is checked and pushed.
  // A checked box takes the state's colour all over and a white check. A checked radio keeps its
  // white face and its normal rim, and gets a coloured dot instead.
  const Rgba rims[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
  const Rgba marked[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
  for (int f = 0; f < 8; ++f) {
    const int i = f % 4;
    const bool checked = f >= 4;
    // The mark takes 80 percent of the frame's width: with 16 pixels r is 6.4 and the mark runs
    // from 1.6 to 14.4. The canvas has to be at least that high to hold it.
    const float cx = f * fw + fw / 2.0f, cy = c.height() / 2.0f, r = fw * 0.4f;
    const auto box = radio ? Circle(cx, cy, r) : RoundBox(cx - r, cy - r, cx + r, cy + r, 2);
    c.Fill(box, checked && !radio ? marked[i] : Hex(0xFFFFFF), f * fw, 0, (f + 1) * fw);
    c.Fill(Ring(box, 1.2f), checked && !radio ? marked[i] : rims[i], f * fw, 0, (f + 1) * fw);
    if (!checked) continue;
    if (radio)
      c.Fill(Circle(cx, cy, r * 0.45f), marked[i], f * fw, 0, (f + 1) * fw);
    else
      c.Fill(GlyphShape(Glyph::kCheck, cx, cy, r * 0.8f), Hex(0xFFFFFF), f * fw, 0, (f + 1) * fw);
  }
}

// Row backgrounds of a tree or list in `frames` states: clear, hot, selected, selected and
// hot, focused, disabled, then (for 8) dragging over and marked.
void DrawRowFrames(Canvas& c, int fw, int frames) {
  const Rgba fills[8] = {Hex(0, 0),      Hex(0xEEF5FC), Hex(0xDCEAF8), Hex(0xCFE3F7),
                         Hex(0xE6EEF6), Hex(0xF2F3F5), Hex(0xD4E6FA), Hex(0xFFF4DB)};
  for (int i = 0; i < frames; ++i) {
    // Frame 0 stays as the canvas was. Its entry in `fills` keeps the index equal to the frame
    // number.
    if (i == 0) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 2);
    c.Fill(box, fills[i % 8], i * fw, 0, (i + 1) * fw);
    // The selected, the selected and hot, and the dragged-over frames get an outline; the others
    // are told apart by their fill.
    if (i == 2 || i == 3 || i == 6) c.Fill(Ring(box, 1), Hex(0x9CC3EA), i * fw, 0, (i + 1) * fw);
  }
}

namespace {

// A small window picture for the guide: title band, a panel of rows, and what `inside` adds.
void DrawGuideWindow(Canvas& c, Rgba band, const std::function<void(Canvas&, float, float, float, float)>& inside) {
  // `inside` runs last, over the finished window, with the edges of the content area: 8, 30, 212
  // and 192 for a 220 x 200 picture. It draws in the canvas's own coordinates, so it has to add
  // those edges itself. The area starts below the title band, which ends at y = 24.
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(3, 3, w - 3, h - 3, 4);
  c.Shadow(body, 0.2f, 1.5f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill([=](float x, float y) { return std::max(body(x, y), y - 24); }, VGradient(3, 24, Mix(band, Hex(0xFFFFFF), 0.2f), band));
  c.Fill(Ring(body, 1), Hex(0x9AAABB));
  inside(c, 8, 30, w - 8, h - 8);
}

}  // namespace

// (x, y) is the top left of a page s wide and 1.2 * s high, its upper right corner cut by 0.3 * s.
// Everything scales with s: at 40 the page is 40 x 48 and its bars start 8 pixels apart. The bars'
// height has a floor of 1.5 pixels, which applies below s = 18.75 and keeps them from thinning
// away on small pages.
void DrawFileMark(Canvas& c, float x, float y, float s, Rgba fill) {
  const auto page = Polygon({{x, y}, {x + s * 0.7f, y}, {x + s, y + s * 0.3f}, {x + s, y + s * 1.2f}, {x, y + s * 1.2f}});
  c.Fill(page, fill);
  c.Fill(Ring(page, 1), Mix(fill, Hex(0x000000), 0.3f));
  DrawTextBars(c, x + s * 0.18f, y + s * 0.5f, s * 0.64f, 3, Hex(0xFFFFFF, 0.9f), s * 0.2f, std::max(1.5f, s * 0.08f));
}

namespace {

// A context menu picture: three rows, the `hot` one lit (-1 for none).
void DrawGuideMenu(Canvas& c, int hot) {
  const float w = c.width(), h = c.height();
  const auto body = RoundBox(2, 2, w - 2, h - 2, 2);
  c.Shadow(body, 0.25f, 1.2f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill(Ring(body, 1), Hex(0xA8B4C0));
  // Four pixels stay free above and below the rows. With a height of 66 a row is 19.33 high, and
  // the rows start at 4, 23.33 and 42.67.
  const float row = (h - 8) / 3;
  for (int i = 0; i < 3; ++i) {
    const float t = 4 + i * row;
    if (i == hot) c.Fill(RoundBox(4, t, w - 4, t + row, 2), Hex(0xCFE3F7));
    // The middle bar ends 14 pixels further right than the other two, so the rows look like
    // different words.
    c.Fill(RoundBox(14, t + row / 2 - 2.5f, i == 1 ? w - 30 : w - 44, t + row / 2 + 2.5f, 2.5f),
           i == hot ? kAccentDark : Hex(0x7A8591));
  }
}

}  // namespace

// The net-disk view: the rows' pictures of the larger icon sizes, the view menu's check, and
// the empty states of the recycle bin and the category root.
void PaintNetDiskViewImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(4 * 24, 24, "btn_item_cancel_96.png", [](Canvas& c) { DrawRowBadge(c, 24, 4, true); });
  paint(4 * 32, 32, "btn_item_cancel_256.png", [](Canvas& c) { DrawRowBadge(c, 32, 4, true); });
  paint(2 * 80, 10, "prg_file_sync_info_96.png", [](Canvas& c) { DrawRowProgress(c, 80); });
  paint(2 * 160, 14, "prg_file_sync_info_256.png", [](Canvas& c) { DrawRowProgress(c, 160); });
  paint(3 * 96, 96, "btn_upload_96.png", [](Canvas& c) { DrawUploadTile(c, 96); });
  paint(3 * 256, 256, "btn_upload_256.png", [](Canvas& c) { DrawUploadTile(c, 256); });
  // The rows' share mark, one size per icon size of the net-disk view.
  for (const auto& [icon, mark] : {std::pair{16, 10}, std::pair{48, 16}, std::pair{96, 24}, std::pair{256, 48}}) {
    // `mark = mark` copies the value into the lambda, because C++17 does not let a structured
    // binding be captured by its plain name. The temporary string lasts until the end of the whole
    // call, which keeps c_str() valid inside `paint`.
    paint(mark, mark, ("icon_share_" + std::to_string(icon) + ".png").c_str(), [mark = mark](Canvas& c) {
      const float r = mark / 2.0f;
      c.Fill(Circle(r, r, r - 0.5f), Hex(0x2FA3B5));
      c.Fill(GlyphShape(Glyph::kShare, r, r, mark * 0.32f), Hex(0xFFFFFF));
    });
  }
  paint(24, 24, "icon_vedio_48.png", [](Canvas& c) {
    c.Fill(Circle(12, 12, 11), Hex(0x000000, 0.55f));
    c.Fill(Polygon({{9, 7}, {17, 12}, {9, 17}}), Hex(0xFFFFFF));
  });
  paint(2 * 16, 16, "bar/menu_check.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      const float x = i * 16.0f;
      // The two strokes share the point (6.5, 11.5), so their round ends merge into one corner.
      // The first frame is dark, the second white.
      c.Fill(Union(Segment(x + 3.5f, 8, x + 6.5f, 11.5f, 1.6f), Segment(x + 6.5f, 11.5f, x + 12.5f, 4.5f, 1.6f)),
             i == 0 ? Hex(0x3C4650) : Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
    }
  });
  // The recycle bin: its picture over the list's area and the entry to its page.
  paint(600, 320, "recycle_intro.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 600, 320, 6), VGradient(0, 320, Hex(0xF3F6F9), Hex(0xE3EAF1)));
    // The bin narrows from 76 pixels at the top to 60 at the bottom. Its lid is a separate bar
    // that ends 4 pixels above it.
    const auto bin = Polygon({{262, 110}, {338, 110}, {330, 200}, {270, 200}});
    c.Shadow(bin, 0.12f, 4);
    c.Fill(bin, Hex(0xFFFFFF));
    c.Fill(Ring(bin, 1.5f), Hex(0x8C9AAB));
    c.Fill(RoundBox(254, 98, 346, 106, 3), Hex(0x8C9AAB));
    DrawTextBars(c, 200, 226, 200, 2, Hex(0x7A8591, 0.5f), 16, 7);
  });
  // A plain plate: the button draws its caption on it.
  paint(4 * 150, 42, "enter_trash.png", [&](Canvas& c) { DrawStrip(c, 150, 4, blue, 5); });
  // The category root: its picture, its line, a button per category and the category's name.
  paint(542, 99, "image_catagory_info.png", [](Canvas& c) {
    DrawFileMark(c, 12, 12, 56, Hex(0x5AA2E6));
    DrawTextBars(c, 100, 24, 360, 3, Hex(0x7A8591, 0.55f), 20, 8);
  });
  paint(600, 5, "image_category_line.png", [](Canvas& c) { c.Fill(RoundBox(0, 2, 600, 3, 0), Hex(0xDDE3EA)); });
  const struct {
    const char *button, *label;
    unsigned colour;
  } kinds[] = {{"btn_bi_doc.png", "image_doc_txt.png", 0x5AA2E6},
               {"btn_bi_pic.png", "image_pic_txt.png", 0x52B788},
               {"btn_bi_music.png", "image_music_txt.png", 0xE0A030},
               {"btn_bi_video.png", "image_video_txt.png", 0xC0607A}};
  // Each table row makes two pictures, the button's four frames and the label, so a further
  // category takes one more row.
  for (const auto& k : kinds) {
    paint(4 * 107, 108, k.button, [&](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        const float l = i * 107.0f;
        const auto plate = RoundBox(l + 2, 2, l + 105, 106, 8);
        // Hot and pushed share both fill and border and so look alike. Disabled has a grey fill
        // with the normal border, and the file mark is the same in all four frames.
        c.Fill(plate, i == 0 ? Hex(0xFFFFFF) : (i == 3 ? Hex(0xF1F4F8) : Hex(0xEAF3FC)), i * 107, 0, (i + 1) * 107);
        c.Fill(Ring(plate, 1), i == 1 || i == 2 ? kAccent : Hex(0xD3DCE6), i * 107, 0, (i + 1) * 107);
        DrawFileMark(c, l + 33, 22, 40, Hex(k.colour));
      }
    });
    paint(34, 17, k.label, [&](Canvas& c) { DrawTextBars(c, 3, 6, 28, 1, Hex(0x3C4650), 0, 5); });
  }
}

void PaintGuideImages(const PaintFn& paint, const ButtonLook blue[4]) {
  const Rgba titleInk = Hex(0x1F3A57);
  // The cover of the user guide (600 x 320) and its play and skip buttons.
  paint(600, 320, "user_guide.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 600, 320, 6), VGradient(0, 320, Hex(0xEEF5FD), Hex(0xD6E7F9)));
    // The parts overlap and are merged first, so the shadow follows the outline of the whole
    // cloud.
    const auto cloud = Union(Union(Circle(230, 150, 50), Circle(300, 120, 70)), RoundBox(180, 140, 420, 200, 30));
    c.Shadow(cloud, 0.1f, 6);
    c.Fill(cloud, Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kUpload, 300, 150, 34), kAccent);
    DrawTextBars(c, 200, 236, 200, 2, Hex(0x2F80D1, 0.45f), 16, 7);
  });
  paint(4 * 184, 42, "btn_play_guide.png", [&](Canvas& c) {
    DrawStrip(c, 184, 4, blue, 5);
    // The triangles are drawn without frame limits, as they lie at 84 to 104 within a frame of 184
    // pixels.
    for (int i = 0; i < 4; ++i)
      c.Fill(Polygon({{i * 184 + 84.0f, 12}, {i * 184 + 104.0f, 21}, {i * 184 + 84.0f, 30}}), Hex(0xFFFFFF, i == 3 ? 0.6f : 1));
  });
  paint(4 * 56, 15, "btn_end_play_guide.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      c.Fill(RoundBox(i * 56 + 6.0f, 5.5f, i * 56 + 40.0f, 9.5f, 2), kGlyphs[i], i * 56, 0, (i + 1) * 56);
      c.Fill(Chevron(i * 56 + 47.0f, 7.5f, 3, 1, 1.4f), kGlyphs[i], i * 56, 0, (i + 1) * 56);
    }
  });
  // The three titles share one drawing and differ in their path.
  for (const char* name : {"user_guide/drag_drop_title.png", "user_guide/copy_paste_title.png", "user_guide/using_title.png"})
    paint(360, 40, name, [&](Canvas& c) {
      c.Fill(Circle(20, 20, 14), kAccent);
      c.Fill(GlyphShape(Glyph::kUpload, 20, 20, 8), Hex(0xFFFFFF));
      c.Fill(RoundBox(46, 12, 300, 22, 5), titleInk);
      c.Fill(RoundBox(46, 27, 220, 32, 2.5f), Hex(0x7A8591, 0.7f));
    });
  for (int selected = 0; selected < 2; ++selected)
    paint(220, 200, selected ? "user_guide/exploser_selected.png" : "user_guide/explorer.png", [=](Canvas& c) {
      // The two pictures differ in the highlight alone, so one can replace the other with nothing
      // else moving.
      DrawGuideWindow(c, Hex(0x7F95AB), [=](Canvas& k, float l, float t, float r, float b) {
        k.Fill(RoundBox(l, t, l + 50, b, 2), Hex(0xEEF2F6));
        for (int i = 0; i < 4; ++i) k.Fill(RoundBox(l + 6, t + 8 + i * 16, l + 42, t + 13 + i * 16, 2.5f), Hex(0xB9C4D0));
        // The highlight has to come before the file mark it surrounds: it spans l + 62 to l + 112,
        // the page l + 72 to l + 102.
        if (selected) k.Fill(RoundBox(l + 62, t + 6, l + 112, t + 72, 3), Hex(0xCFE3F7));
        DrawFileMark(k, l + 72, t + 12, 30, Hex(0x5AA2E6));
        DrawFileMark(k, l + 124, t + 12, 30, Hex(0x9DB6D1));
        (void)r, (void)b;
      });
    });
  for (int full = 0; full < 2; ++full)
    paint(220, 200, full ? "user_guide/netdisk_file.png" : "user_guide/netdisk_nofile.png", [=](Canvas& c) {
      DrawGuideWindow(c, kAccent, [=](Canvas& k, float l, float t, float r, float b) {
        if (full) {
          DrawFileMark(k, l + 14, t + 12, 30, Hex(0x5AA2E6));
          return;
        }
        const float cx = (l + r) / 2, cy = (t + b) / 2;
        k.Fill(GlyphShape(Glyph::kCloud, cx, cy - 6, 30), Hex(0xDCE6F0));
        k.Fill(RoundBox(cx - 46, cy + 32, cx + 46, cy + 37, 2.5f), Hex(0xB9C4D0));
      });
    });
  paint(16, 24, "user_guide/mouse.png", [](Canvas& c) {
    // The points are joined in this order and the last one to the first. The outline has inward
    // corners, which Polygon's crossing test handles. The tip is near the top left, at (1.5, 1.5).
    const auto arrow = Polygon({{1.5f, 1.5f}, {1.5f, 18}, {5.5f, 14}, {8.5f, 21.5f}, {11, 20.5f}, {8, 13}, {13.5f, 13}});
    c.Fill(arrow, Hex(0xFFFFFF));
    c.Fill(Ring(arrow, 1.2f), Hex(0x222222));
  });
  paint(40, 48, "user_guide/file_icon.png", [](Canvas& c) { DrawFileMark(c, 4, 2, 32, Hex(0x5AA2E6)); });
  paint(40, 48, "user_guide/file_drag_icon.png", [](Canvas& c) { DrawFileMark(c, 4, 2, 32, Hex(0x5AA2E6, 0.6f)); });
  // The argument picks the lit row: the copy menu lights the middle one (1), the paste menu the
  // top one (0). Unlit, the two menus are the same drawing.
  paint(110, 66, "user_guide/menu_copy.png", [](Canvas& c) { DrawGuideMenu(c, -1); });
  paint(110, 66, "user_guide/menu_copy_selected.png", [](Canvas& c) { DrawGuideMenu(c, 1); });
  paint(110, 66, "user_guide/menu_paste.png", [](Canvas& c) { DrawGuideMenu(c, -1); });
  paint(110, 66, "user_guide/menu_paste_selected.png", [](Canvas& c) { DrawGuideMenu(c, 0); });
  paint(200, 40, "user_guide/upload_success_info.png", [](Canvas& c) {
    DrawTipPanel(c);
    c.Fill(Circle(22, 20, 10), Hex(0x2E9E45));
    c.Fill(GlyphShape(Glyph::kCheck, 22, 20, 7), Hex(0xFFFFFF));
    DrawTextBars(c, 42, 17, 130, 1, Hex(0x555F6B, 0.7f), 0, 6);
  });
  paint(240, 200, "user_guide/using_figure.png", [](Canvas& c) {
    c.Fill(RoundBox(10, 30, 110, 170, 10), VGradient(30, 170, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    c.Fill(GlyphShape(Glyph::kFolder, 60, 100, 30), kAccent);
    c.Fill(RoundBox(140, 50, 230, 150, 8), Hex(0xFFFFFF));
    c.Fill(Ring(RoundBox(140, 50, 230, 150, 8), 1.5f), kBorder);
    c.Fill(GlyphShape(Glyph::kCloud, 185, 100, 30), kAccent);
  });
  paint(40, 30, "user_guide/using_equal.png", [](Canvas& c) {
    for (float y : {10.0f, 20.0f}) c.Fill(RoundBox(6, y - 2.5f, 34, y + 2.5f, 2.5f), Hex(0xF08A1C));
  });
  paint(382, 30, "user_guide/using_tips.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 381.5f, 29.5f, 15), Hex(0xFFF4DB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 381.5f, 29.5f, 15), 1), Hex(0xE8C76A));
    c.Fill(Circle(18, 15, 7), Hex(0xE8A33D));
    DrawTextBars(c, 34, 12.5f, 320, 1, Hex(0x644B29, 0.6f), 0, 5);
  });
  paint(600, 260, "user_guide/finish_figure.png", [](Canvas& c) {
    c.Fill(Circle(300, 110, 70), VGradient(40, 180, Hex(0x6CC07A), Hex(0x2E9E45)));
    c.Fill(GlyphShape(Glyph::kCheck, 300, 110, 44), Hex(0xFFFFFF));
    DrawTextBars(c, 190, 200, 220, 2, Hex(0x555F6B, 0.6f), 18, 7);
  });
  paint(4 * 170, 44, "user_guide/btn_finish_button.png", [&](Canvas& c) { DrawStrip(c, 170, 4, blue, 5); });
  paint(4 * 60, 20, "user_guide/btn_finish_replay.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      c.Fill(GlyphShape(Glyph::kRefresh, i * 60 + 12.0f, 10, 6), kGlyphs[i], i * 60, 0, (i + 1) * 60);
      c.Fill(RoundBox(i * 60 + 22.0f, 7.5f, i * 60 + 54.0f, 12.5f, 2.5f), kGlyphs[i], i * 60, 0, (i + 1) * 60);
    }
  });
}
