// skinart's common controls: window and dialog frames, buttons, edits, check marks, the
// spinner, arrows, status icons, row buttons and the tab strip.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "skinart.h"

// Window frame: a 7-pixel soft shadow, a rounded body with a 35-pixel title band.
void DrawFrame(Canvas& c, int margin, int band) {
  const float l = margin, t = margin, r = c.width() - margin, b = c.height() - margin;
  const auto body = RoundBox(l, t, r, b, 4);
  c.Shadow(body, 0.28f, 2.6f);
  c.Fill(body, VGradient(t + band, b, Hex(0xFFFFFF), Hex(0xF3F6F9)));
  const auto bandShape = [=](float x, float y) { return std::max(body(x, y), y - (t + band)); };
  c.Fill(bandShape, VGradient(t, t + band, kAccentLight, kAccent));
  c.Fill(Ring(body, 1), Hex(0x2A6AAE, 0.9f));
}

void DrawButtonStrip(Canvas& c, int fw, const ButtonLook looks[4]) {
  for (int i = 0; i < 4; ++i) {
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f, t = 0.5f, b = c.height() - 0.5f;
    const auto shape = RoundBox(l, t, r, b, 3);
    c.Fill(shape, VGradient(t, b, looks[i].top, looks[i].bottom), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(shape, 1), looks[i].border, i * fw, 0, (i + 1) * fw);
  }
}

// An edit box's frames (normal, hot, focused, disabled), `inset` pixels clear above and below.
void DrawEditFrames(Canvas& c, int fw, float inset, float radius) {
  const Rgba borders[4] = {kBorder, Hex(0x7FA9D6), kAccent, Hex(0xD9DEE3)};
  for (int i = 0; i < 4; ++i) {
    const auto box = RoundBox(i * fw + 0.5f, inset, (i + 1) * fw - 0.5f, c.height() - inset, radius);
    c.Fill(box, i == 3 ? Hex(0xF4F5F7) : Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), borders[i], i * fw, 0, (i + 1) * fw);
  }
}

// Title bar buttons: transparent until hot, then a rounded plate behind the glyph.
void DrawCaptionButton(Canvas& c, int fw, bool close) {
  const Rgba plates[4] = {Hex(0, 0), close ? Hex(0xE04343, 0.95f) : Hex(0xFFFFFF, 0.25f),
                          close ? Hex(0xB52E2E, 0.95f) : Hex(0xFFFFFF, 0.4f), Hex(0, 0)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, h - 2, 3), plates[i], i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.45f) : Hex(0xFFFFFF);
    const float cx = ox + fw / 2.0f, cy = h / 2.0f, s = 4.5f;
    if (close)
      c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)),
             glyph, i * fw, 0, (i + 1) * fw);
    else
      c.Fill(Segment(cx - s, cy + 2, cx + s, cy + 2, 1.8f), glyph, i * fw, 0, (i + 1) * fw);
  }
}

// Check and radio marks: 8 frames of 15 x 15 in two rows of four (unchecked, then checked).
void DrawMarks(Canvas& c, bool radio) {
  const int s = 15;
  const Rgba borders[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
  const Rgba fills[4] = {Hex(0xFFFFFF), Hex(0xEEF5FD), Hex(0xDCEAF9), Hex(0xF2F2F2)};
  for (int checked = 0; checked < 2; ++checked)
    for (int i = 0; i < 4; ++i) {
      const float ox = i * s, oy = checked * s;
      const int x0 = i * s, y0 = checked * s;
      const auto box = radio ? Circle(ox + 7.5f, oy + 7.5f, 6.5f) : RoundBox(ox + 1, oy + 1, ox + 14, oy + 14, 2);
      c.Fill(box, fills[i], x0, y0, x0 + s, y0 + s);
      c.Fill(Ring(box, 1), borders[i], x0, y0, x0 + s, y0 + s);
      if (!checked) continue;
      const Rgba mark = i == 3 ? kDisabled : (i == 2 ? kAccentDark : kAccent);
      if (radio)
        c.Fill(Circle(ox + 7.5f, oy + 7.5f, 3.2f), mark, x0, y0, x0 + s, y0 + s);
      else
        c.Fill(Union(Segment(ox + 4, oy + 7.5f, ox + 6.5f, oy + 10, 1.9f),
                     Segment(ox + 6.5f, oy + 10, ox + 11, oy + 4.5f, 1.9f)),
               mark, x0, y0, x0 + s, y0 + s);
    }
}

// A small cloud in a rounded square: the program's icon.
void DrawAppIcon(Canvas& c) {
  const float n = c.width();
  c.Fill(RoundBox(0.5f, 0.5f, n - 0.5f, n - 0.5f, n / 5), VGradient(0, n, Hex(0xFFFFFF), Hex(0xDDEBFA)));
  const float k = n / 16;
  const auto cloud = Union(Union(Circle(6 * k, 9.5f * k, 2.6f * k), Circle(9.5f * k, 7.5f * k, 3.4f * k)),
                           RoundBox(3.4f * k, 9 * k, 12.8f * k, 12.1f * k, 1.5f * k));
  c.Fill(cloud, kAccent);
}

// Loading spinner: one frame per dot (12 unless asked), the bright dot moves round one
// step per frame.
void DrawSpinner(Canvas& c, int fw, int frames) {
  const float pi = 3.14159265f;
  for (int f = 0; f < frames; ++f)
    for (int d = 0; d < 12; ++d) {
      const float angle = 2 * pi * d / 12 - pi / 2;
      const float cx = f * fw + fw / 2.0f + std::cos(angle) * fw * 0.36f;
      const float cy = fw / 2.0f + std::sin(angle) * fw * 0.36f;
      const int age = (f * 12 / frames - d + 12) % 12;
      c.Fill(Circle(cx, cy, fw * 0.085f), Hex(0x2F80D1, std::max(0.15f, 1.0f - age / 8.0f)), f * fw, 0,
             (f + 1) * fw);
    }
}

// The group box frame: a thin rounded border to be drawn as a nine-grid.
void DrawGroupFrame(Canvas& c) {
  const auto box = RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, 4);
  c.Fill(box, Hex(0xFFFFFF, 0.6f));
  c.Fill(Ring(box, 1), kBorder);
}

// The theme preview: a miniature window in the theme's colours.
void DrawThemeThumbnail(Canvas& c, Rgba light, Rgba accent) {
  const float w = c.width(), h = c.height();
  c.Fill(RoundBox(0, 0, w, h, 0), Hex(0xE9EEF3));
  const auto win = RoundBox(12, 10, w - 12, h - 10, 4);
  c.Fill(win, Hex(0xFFFFFF));
  c.Fill([=](float x, float y) { return std::max(win(x, y), y - 26); }, VGradient(10, 26, light, accent));
  c.Fill(RoundBox(w - 56, h - 26, w - 20, h - 16, 2), accent);
  c.Fill(RoundBox(24, 34, w - 30, 38, 1), Hex(0xC5CDD6));
  c.Fill(RoundBox(24, 44, w - 60, 48, 1), Hex(0xC5CDD6));
}

void DrawThumbnail(Canvas& c) { DrawThemeThumbnail(c, kAccentLight, kAccent); }

// The space picture's glyph strip: each character in the column range the client reads
// it from (from - to), drawn as strokes in white on transparent.
void DrawSpaceGlyphs(Canvas& c) {
  const Rgba ink = Hex(0xFFFFFF);
  const float top = 2.5f, mid = 7.0f, bottom = 11.5f, w = 1.4f;
  auto fill = [&](std::function<float(float, float)> shape, int from, int to) { c.Fill(shape, ink, from, 0, to); };
  // Seven segments a b c d e f g of a digit between l and r.
  auto digit = [&](int from, int to, const char* segments) {
    const float l = from + 1.5f, r = to - 1.5f;
    const struct {
      char name;
      float ax, ay, bx, by;
    } parts[] = {{'a', l, top, r, top},    {'b', r, top, r, mid},       {'c', r, mid, r, bottom}, {'d', l, bottom, r, bottom},
                 {'e', l, mid, l, bottom}, {'f', l, top, l, mid},       {'g', l, mid, r, mid}};
    for (const auto& p : parts)
      if (std::strchr(segments, p.name) != nullptr) fill(Segment(p.ax, p.ay, p.bx, p.by, w), from, to);
  };
  // Two ideographs as framed marks: a roof over a box, a gate around a box.
  fill(Union(Union(Segment(1.5f, 3, 11.5f, 3, w), Segment(6.5f, 1, 6.5f, 3, w)),
             Ring(RoundBox(3, 6, 10, 12.5f, 0), w)), 0, 13);
  fill(Union(Union(Segment(19.5f, 2, 19.5f, 12.5f, w), Segment(19.5f, 2, 29.5f, 2, w)),
             Union(Segment(29.5f, 2, 29.5f, 12.5f, w), Ring(RoundBox(22.5f, 5.5f, 26.5f, 10, 0), w))), 18, 31);
  const struct {
    int from, to;
    const char* segments;
  } digits[] = {{35, 44, "abcdef"}, {49, 55, "bc"},    {60, 67, "abged"},  {72, 79, "abgcd"},  {84, 91, "fgbc"},
                {96, 103, "afgcd"}, {108, 115, "afgedc"}, {120, 127, "abc"}, {132, 139, "abcdefg"}, {144, 151, "abcdfg"}};
  for (const auto& d : digits) digit(d.from, d.to, d.segments);
  fill(Circle(170.5f, bottom - 0.5f, 1.2f), 167, 174);                                   // .
  fill(Segment(185.5f, top - 1, 181.5f, bottom + 1, w), 180, 187);                         // /
  fill(Union(Circle(195.5f, 5, 1.1f), Circle(195.5f, 10, 1.1f)), 192, 199);                // :
  fill(Union(Union(Segment(205.5f, top, 211, top, w), Segment(205.5f, top, 205.5f, bottom, w)),
             Union(Union(Segment(205.5f, bottom, 211, bottom, w), Segment(211, mid, 211, bottom, w)),
                   Segment(208.5f, mid, 211, mid, w))), 204, 212);                         // G
  fill(Union(Segment(217.5f, top, 217.5f, bottom, w),                                      // B: round on the right
             Union(Ring(RoundBox(216.8f, top - 0.7f, 221.2f, mid + 0.7f, 2.2f), w),
                   Ring(RoundBox(216.8f, mid - 0.7f, 222.2f, bottom + 0.7f, 2.4f), w))), 216, 223);
  fill(Union(Segment(228, top, 233, top, w), Segment(230.5f, top, 230.5f, bottom, w)), 227, 233);  // T
}

// A chevron of two strokes meeting at the tip; dir 0 points down, 1 right.
std::function<float(float, float)> Chevron(float cx, float cy, float s, int dir, float width) {
  if (dir == 0)
    return Union(Segment(cx - s, cy - s / 2, cx, cy + s / 2, width), Segment(cx, cy + s / 2, cx + s, cy - s / 2, width));
  return Union(Segment(cx - s / 2, cy - s, cx + s / 2, cy, width), Segment(cx + s / 2, cy, cx - s / 2, cy + s, width));
}

// The plate behind a hot or pushed control button (none when normal or disabled).
void DrawButtonPlate(Canvas& c, int i, int fw) {
  if (i != 1 && i != 2) return;
  const float ox = i * fw, h = c.height();
  c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), i == 1 ? Hex(0xE1EBF6) : Hex(0xCFDFF1), i * fw, 0, (i + 1) * fw);
}

// The combo box's arrow button: four frames with a down chevron.
void DrawDropArrow(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    c.Fill(Chevron(i * fw + fw / 2.0f, c.height() / 2.0f, 3.5f, 0, 1.6f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// The search box's button: four frames with a magnifier.
void DrawSearchButton(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float ox = i * fw, cx = ox + fw / 2.0f - 1.5f, cy = c.height() / 2.0f - 1.5f;
    c.Fill(Union(Ring(Circle(cx, cy, 5.5f), 1.7f), Segment(cx + 4.2f, cy + 4.2f, cx + 8, cy + 8, 2.2f)), kGlyphs[i],
           i * fw, 0, (i + 1) * fw);
  }
}

// The search box's button while it clears the text: four frames with a cross.
void DrawClearButton(Canvas& c, int fw) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f;
    c.Fill(Union(Segment(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.8f), Segment(cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.8f)),
           kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// One chevron in a single frame (the path bar's segment arrows).
void DrawPathArrow(Canvas& c, int dir) {
  c.Fill(Chevron(c.width() / 2.0f, c.height() / 2.0f, 3.2f, dir, 1.5f), kGlyphs[0]);
}

// The tree's expand box: two frames (normal, hot), a plus when collapsed, a minus
// when expanded.
void DrawExpandBox(Canvas& c, int fw, bool expanded) {
  for (int i = 0; i < 2; ++i) {
    const float ox = i * fw, cx = ox + fw / 2.0f, cy = c.height() / 2.0f;
    const auto box = RoundBox(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.5f);
    c.Fill(box, VGradient(cy - 4.5f, cy + 4.5f, Hex(0xFFFFFF), Hex(0xEEF2F6)), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), i == 0 ? Hex(0x8C9AAB) : kAccent, i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 0 ? Hex(0x3D4B5A) : kAccentDark;
    auto mark = Segment(cx - 2.2f, cy, cx + 2.2f, cy, 1.2f);
    if (!expanded) mark = Union(mark, Segment(cx, cy - 2.2f, cx, cy + 2.2f, 1.2f));
    c.Fill(mark, glyph, i * fw, 0, (i + 1) * fw);
  }
}

// The menu's sub-menu mark: a small triangle pointing right.
void DrawSubMenuMark(Canvas& c) {
  const float w = c.width(), h = c.height();
  const auto triangle = [=](float x, float y) {
    // Inside when left of both slanted edges and right of the back edge.
    const float back = 1.5f - x;
    const float upper = ((y - 1.5f) * (w - 3) - (x - 1.5f) * (h / 2 - 1.5f)) / std::hypot(w - 3, h / 2 - 1.5f);
    const float lower = ((x - 1.5f) * (h / 2 - 1.5f) + (y - (h - 1.5f)) * (w - 3)) / std::hypot(w - 3, h / 2 - 1.5f);
    return std::max({back, -upper, lower});
  };
  c.Fill(triangle, Hex(0x3D4B5A));
}

// The background of drop-down lists and menus: a white body with a rim, inside a
// soft shadow of `shadow` pixels on every side (the list's shadow edges).
void DrawListBackground(Canvas& c, int shadow) {
  const auto body = RoundBox(shadow, shadow, c.width() - shadow, c.height() - shadow, 2);
  c.Shadow(body, 0.22f, 1.8f);
  c.Fill(body, Hex(0xFFFFFF));
  c.Fill(Ring(body, 1), kBorder);
}

// The dialogs' frames: like the window frame; the third has no title band.
void DrawDialogFrame(Canvas& c, int band, Rgba top, Rgba bottom) {
  const float m = 7, l = m, t = m, r = c.width() - m, b = c.height() - m;
  const auto body = RoundBox(l, t, r, b, 4);
  c.Shadow(body, 0.28f, 2.6f);
  c.Fill(body, VGradient(t + band, b, Hex(0xFFFFFF), Hex(0xF5F7FA)));
  if (band > 0) {
    const auto bandShape = [=](float x, float y) { return std::max(body(x, y), y - (t + band)); };
    c.Fill(bandShape, VGradient(t, t + band, top, bottom));
  }
  c.Fill(Ring(body, 1), Hex(0x2A6AAE, 0.9f));
}

// The drop shadow around a dialog: only the soft edge, nothing inside.
void DrawDropShadow(Canvas& c) {
  const float m = 9;
  c.Shadow(RoundBox(m, m, c.width() - m, c.height() - m, 4), 0.35f, 3.2f);
}

// The toast's panel: white, rounded, a thin accent border and a soft edge.
void DrawTipPanel(Canvas& c) {
  const auto body = RoundBox(3, 3, c.width() - 3, c.height() - 3, 5);
  c.Shadow(body, 0.25f, 1.6f);
  c.Fill(body, VGradient(0, c.height(), Hex(0xFFFFFF), Hex(0xEEF4FB)));
  c.Fill(Ring(body, 1), Hex(0x7FA9D6));
}

void DrawStatusIcon(Canvas& c, Status status, int frames) {
  const float pi = 3.14159265f;
  const int fw = c.width() / frames;
  const float h = static_cast<float>(c.height());
  for (int f = 0; f < frames; ++f) {
    const float cx = f * fw + fw / 2.0f, cy = h / 2.0f, r = std::min<float>(fw, h) * 0.42f;
    const int x0 = f * fw, x1 = (f + 1) * fw;
    switch (status) {
      case Status::kSyncing: {
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, kAccentLight, kAccent), x0, 0, x1);
        // Two arcs chasing each other, turned one step per frame.
        for (int k = 0; k < 2; ++k) {
          const float a0 = 2 * pi * f / frames + k * pi;
          for (int i = 0; i < 10; ++i) {
            const float a = a0 + i * 0.22f;
            c.Fill(Circle(cx + std::cos(a) * r * 0.55f, cy + std::sin(a) * r * 0.55f, r * 0.09f + i * 0.012f * r),
                   Hex(0xFFFFFF), x0, 0, x1);
          }
        }
        break;
      }
      case Status::kOk:
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, Hex(0x5CC46E), Hex(0x2E9E45)), x0, 0, x1);
        c.Fill(Union(Segment(cx - r * 0.45f, cy, cx - r * 0.1f, cy + r * 0.35f, r * 0.16f),
                     Segment(cx - r * 0.1f, cy + r * 0.35f, cx + r * 0.5f, cy - r * 0.35f, r * 0.16f)),
               Hex(0xFFFFFF), x0, 0, x1);
        break;
      case Status::kPause:
        c.Fill(Circle(cx, cy, r), VGradient(cy - r, cy + r, Hex(0xF6B24B), Hex(0xE08A12)), x0, 0, x1);
        c.Fill(Union(RoundBox(cx - r * 0.38f, cy - r * 0.42f, cx - r * 0.1f, cy + r * 0.42f, 1),
                     RoundBox(cx + r * 0.1f, cy - r * 0.42f, cx + r * 0.38f, cy + r * 0.42f, 1)),
               Hex(0xFFFFFF), x0, 0, x1);
        break;
      case Status::kWarning: {
        const auto tri = [=](float x, float y) {
          // A rounded triangle: the largest distance to its three edges.
          const float top = cy - r, bottom = cy + r * 0.8f;
          const float e1 = (y - bottom);
          const float e2 = ((x - cx) * 0.87f - (y - top) * 0.5f);
          const float e3 = (-(x - cx) * 0.87f - (y - top) * 0.5f);
          return std::max(e1, std::max(e2, e3));
        };
        c.Fill(tri, VGradient(cy - r, cy + r, Hex(0xF7C948), Hex(0xE5A000)), x0, 0, x1);
        c.Fill(Segment(cx, cy - r * 0.35f, cx, cy + r * 0.25f, r * 0.14f), Hex(0xFFFFFF), x0, 0, x1);
        c.Fill(Circle(cx, cy + r * 0.55f, r * 0.1f), Hex(0xFFFFFF), x0, 0, x1);
        break;
      }
    }
  }
}

void DrawRowButton(Canvas& c, RowButton kind) {
  const int fw = c.width() / 8;
  const float h = static_cast<float>(c.height());
  const Rgba plates[3] = {Hex(0, 0), Hex(0xDCEAF9), Hex(0xC3D9F2)};
  for (int f = 0; f < 8; ++f) {
    const int state = f % 4;
    const bool on = f >= 4;
    if (state == 3) continue;  // disabled: nothing
    const float ox = f * fw, cx = ox + fw / 2.0f, cy = h / 2.0f, s = fw * 0.22f;
    const int x0 = f * fw, x1 = (f + 1) * fw;
    c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), on && state == 0 ? Hex(0xFDEBD0) : plates[state], x0, 0, x1);
    const Rgba glyph = on ? Hex(0xE08A12) : kGlyphs[state];
    switch (kind) {
      case RowButton::kPrior:
        c.Fill(Union(Segment(cx, cy - s, cx - s, cy, 1.8f), Segment(cx, cy - s, cx + s, cy, 1.8f)), glyph, x0, 0, x1);
        c.Fill(Segment(cx, cy - s, cx, cy + s, 1.8f), glyph, x0, 0, x1);
        break;
      case RowButton::kPause:
        if (on)  // paused: the play mark resumes
          c.Fill([=](float x, float y) { return std::max(cx - s * 0.6f - x, std::abs(y - cy) * 1.2f + (x - cx) - s * 0.6f); },
                 glyph, x0, 0, x1);
        else
          c.Fill(Union(Segment(cx - s * 0.45f, cy - s, cx - s * 0.45f, cy + s, 2),
                       Segment(cx + s * 0.45f, cy - s, cx + s * 0.45f, cy + s, 2)),
                 glyph, x0, 0, x1);
        break;
      case RowButton::kCancel:
        c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.8f), Segment(cx - s, cy + s, cx + s, cy - s, 1.8f)),
               state == 0 ? Hex(0x8C9AAB) : Hex(0xD64545), x0, 0, x1);
        break;
    }
  }
}

// A tab strip: 4 frames (normal, hot, selected, disabled) of rounded-top tabs.
void DrawTabStrip(Canvas& c, int fw) {
  const Rgba tops[4] = {Hex(0xEEF2F6), Hex(0xF6F9FC), Hex(0xFFFFFF), Hex(0xF2F3F5)};
  const float h = static_cast<float>(c.height());
  for (int i = 0; i < 4; ++i) {
    const float l = i * fw + 0.5f, r = (i + 1) * fw - 0.5f;
    const auto tab = [=](float x, float y) { return std::max(RoundBox(l, 0.5f, r, h + 6, 4)(x, y), y - h); };
    c.Fill(tab, tops[i], i * fw, 0, (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max(Ring(RoundBox(l, 0.5f, r, h + 6, 4), 1)(x, y), y - h); },
           i == 2 ? Hex(0x7FA9D6) : kBorder, i * fw, 0, (i + 1) * fw);
  }
}

// A small check mark for finished rows.
void DrawDoneMark(Canvas& c) {
  const float n = static_cast<float>(c.width());
  c.Fill(Union(Segment(n * 0.2f, n * 0.5f, n * 0.42f, n * 0.72f, n * 0.12f),
               Segment(n * 0.42f, n * 0.72f, n * 0.82f, n * 0.28f, n * 0.12f)),
         Hex(0x2E9E45));
}
