// skinart's picture viewer and player, the album views, the chooser, property and tip
// windows, the floating window and the picture backup.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "skinart.h"

// Each paint call pairs a canvas size and a picture name with a lambda that draws it. Pictures
// with several states are strips of equal frames laid side by side, so a width such as 4 * 28
// means four frames of 28, and the canvas width, the frame width handed to the drawing helper and
// the bounds of a fill must change together. Y grows downwards.
void PaintPictureViewerImages(const PaintFn& paint) {
  paint(16, 16, "pic_view/body_bg.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x1E2126, 0.96f)); });
  paint(16, 16, "pic_view/bg_title.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x101215, 0.85f)); });
  // The delete menu's rows: nothing, then a lighter band under the pointer.
  paint(2 * 40, 28, "pic_view/menu_item_bk.png", [](Canvas& c) {
    // The three numbers after the colour keep a fill within one frame: here it starts at x 40 and
    // stops at 80, the second frame of the strip. Frame 0 is never touched.
    c.Fill(RoundBox(41.5f, 1.5f, 78.5f, 26.5f, 2), Hex(0x3A4048, 0.9f), 40, 0, 80);
  });
  auto arrow = [&](const char* name, int dir) {
    paint(4 * 28, 64, name, [dir](Canvas& c) {
      DrawStageButton(c, 28, [dir](Canvas& c, float ox, Rgba ink) {
        const float cx = ox + 14, s = 9;
        // The sign of dir mirrors the chevron about cx. With dir 1 in the first frame, cx is 14
        // and the strokes run (9.5, 17.6) to (18.5, 32) to (9.5, 46.4), a tip on the right at half
        // the height of 64.
        c.Fill(dir > 0 ? Union(Segment(cx - s / 2, 32 - s * 1.6f, cx + s / 2, 32, 3), Segment(cx + s / 2, 32, cx - s / 2, 32 + s * 1.6f, 3))
                       : Union(Segment(cx + s / 2, 32 - s * 1.6f, cx - s / 2, 32, 3), Segment(cx - s / 2, 32, cx + s / 2, 32 + s * 1.6f, 3)),
               ink);
      });
    });
  };
  arrow("pic_view/btn_next_image.png", 1);
  arrow("pic_view/btn_pre_image.png", -1);
  // Shared by the toolbar buttons. The strip is 62 high whatever the frame width, which is why the
  // glyphs passed in are laid out around y 31 and take their x from ox, the left edge of their
  // frame. The glyph is captured by value, so the drawing lambda holds its own copy.
  auto bar = [&](const char* name, int fw, const std::function<void(Canvas&, float, Rgba)>& glyph) {
    paint(4 * fw, 62, name, [fw, glyph](Canvas& c) { DrawStageButton(c, fw, glyph); });
  };
  bar("pic_view/btn_delete_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // a bin
    const float cx = ox + 45;
    c.Fill(Ring(RoundBox(cx - 8, 24, cx + 8, 42, 2), 1.8f), ink);
    c.Fill(Segment(cx - 11, 21, cx + 11, 21, 2), ink);
    c.Fill(Segment(cx - 3, 18, cx + 3, 18, 2), ink);
  });
  bar("pic_view/btn_share_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // three joined dots
    const float cx = ox + 45;
    c.Fill(Union(Segment(cx - 8, 31, cx + 7, 23, 1.6f), Segment(cx - 8, 31, cx + 7, 39, 1.6f)), ink);
    c.Fill(Union(Union(Circle(cx - 8, 31, 3.5f), Circle(cx + 7, 23, 3.5f)), Circle(cx + 7, 39, 3.5f)), ink);
  });
  bar("pic_view/btn_download_image.png", 90, [](Canvas& c, float ox, Rgba ink) {  // an arrow into a tray
    const float cx = ox + 45;
    c.Fill(Union(Segment(cx, 18, cx, 35, 2), Union(Segment(cx - 7, 28, cx, 35, 2), Segment(cx + 7, 28, cx, 35, 2))), ink);
    c.Fill(Union(Segment(cx - 11, 42, cx + 11, 42, 2), Union(Segment(cx - 11, 37, cx - 11, 42, 2), Segment(cx + 11, 37, cx + 11, 42, 2))), ink);
  });
  bar("pic_view/btn_browse_image.png", 110, [](Canvas& c, float ox, Rgba ink) {  // a magnifier
    // The centre of the lens, not of the glyph: with its handle the magnifier reaches from about
    // ox + 44 to ox + 65, so the lens sits left of the frame's middle at ox + 55 to balance the
    // whole.
    const float cx = ox + 52;
    c.Fill(Ring(Circle(cx, 29, 8), 2), ink);
    c.Fill(Segment(cx + 6, 35, cx + 12, 41, 2.6f), ink);
  });
  // The flag moves the open quarter and flips the tip. Clockwise leaves the upper right quarter
  // open and puts the tip at the top of the ring pointing right, into the gap; otherwise both are
  // mirrored.
  auto turn = [&](const char* name, bool clockwise) {
    bar(name, 60, [clockwise](Canvas& c, float ox, Rgba ink) {  // three quarters of a ring and a tip
      const float cx = ox + 30, cy = 31, r = 9;
      c.Fill([=](float x, float y) {
        // A shape is a function giving a distance, negative inside. Taking the distance from the
        // circle line and subtracting 1.1 makes a stroke 2.2 wide.
        const float d = std::fabs(std::hypot(x - cx, y - cy) - r) - 1.1f;
        const bool gap = (clockwise ? x > cx : x < cx) && y < cy;
        // Any clearly positive value means outside, so 9 leaves the quarter unpainted.
        return gap ? 9.0f : d;
      }, ink);
      const float tx = clockwise ? cx : cx, ty = cy - r;
      c.Fill(Union(Segment(tx, ty, tx + (clockwise ? -4.f : 4.f), ty - 4, 1.8f), Segment(tx, ty, tx + (clockwise ? -4.f : 4.f), ty + 4, 1.8f)), ink);
    });
  };
  turn("pic_view/left_roate.png", true);
  turn("pic_view/right_roate.png", false);
  bar("pic_view/btn_view_close.png", 60, [](Canvas& c, float ox, Rgba ink) {
    const float cx = ox + 30, s = 8;
    c.Fill(Union(Segment(cx - s, 31 - s, cx + s, 31 + s, 2), Segment(cx - s, 31 + s, cx + s, 31 - s, 2)), ink);
  });
  // Chevrons for narrow buttons; dir is 0 down, 1 right, 2 up, 3 left. Other values would not fail
  // but would stretch the shape, since the sideways branch uses dir - 2 as a sign of -1 or 1.
  auto small = [&](const char* name, int w, int h, int dir) {
    paint(4 * w, h, name, [w, h, dir](Canvas& c) {
      DrawStageButton(c, w, [w, h, dir](Canvas& c, float ox, Rgba ink) {
        // The size comes from the shorter side, so the glyph fits narrow frames too. For 11 by 22,
        // s is 2.75 and the right-pointing tip lies at x 5.5 + 1.375 = 6.875.
        const float cx = ox + w / 2.0f, cy = h / 2.0f, s = std::min(w, h) / 4.0f;
        if (dir == 0 || dir == 2)
          c.Fill(Union(Segment(cx - s, cy + (dir ? s : -s) / 2, cx, cy - (dir ? s : -s) / 2, 1.6f),
                       Segment(cx, cy - (dir ? s : -s) / 2, cx + s, cy + (dir ? s : -s) / 2, 1.6f)), ink);
        else
          c.Fill(Union(Segment(cx + (dir - 2) * s / 2, cy - s, cx - (dir - 2) * s / 2, cy, 1.6f),
                       Segment(cx - (dir - 2) * s / 2, cy, cx + (dir - 2) * s / 2, cy + s, 1.6f)), ink);
      });
    });
  };
  small("pic_view/thumb_pre.png", 11, 22, 3);   // points left
  small("pic_view/thumb_next.png", 11, 22, 1);  // points right
  small("pic_view/photo_down.png", 19, 19, 0);
  small("pic_view/photo_up.png", 19, 19, 2);
  paint(65, 65, "pic_view/picview_itemmask.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 65, 65, 0), Hex(0x000000, 0.45f)); });
  paint(65, 65, "pic_view/highlight.png", [](Canvas& c) { c.Fill(Ring(RoundBox(0.5f, 0.5f, 64.5f, 64.5f, 2), 2.5f), Hex(0x3D8FDE)); });
  paint(65, 65, "pic_view/default_thumb.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 65, 65, 0), Hex(0x3A3F46));
    c.Fill(Union(Segment(14, 46, 28, 30, 2.5f), Segment(28, 30, 50, 46, 2.5f)), Hex(0x6B737D));
    c.Fill(Circle(44, 22, 5), Hex(0x6B737D));
  });
  paint(160, 120, "pic_view/image_pic_error.png", [](Canvas& c) {
    c.Fill(Ring(RoundBox(20.5f, 10.5f, 139.5f, 109.5f, 6), 2), Hex(0x6B737D));
    c.Fill(Union(Segment(40, 90, 70, 55, 3), Segment(70, 55, 100, 90, 3)), Hex(0x6B737D));
    c.Fill(Union(Segment(98, 30, 122, 54, 3.5f), Segment(98, 54, 122, 30, 3.5f)), Hex(0xC0392B));
  });
  // The canvas width and the two numbers given to DrawSpinner describe the same strip, ten frames
  // of 128, and have to agree.
  paint(10 * 128, 128, "waiting3.png", [](Canvas& c) { DrawSpinner(c, 128, 10); });
}

// The video player: its frame, caption buttons, the toolbar's glyph buttons and sliders.
void PaintPlayerImages(const PaintFn& paint) {
  paint(80, 40, "player/frame_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 80, 40, 0), Hex(0x1B1D21));
    // Painted after the flat colour because it covers the top 31 rows of it; the lower 9 rows keep
    // the flat shade.
    c.Fill(RoundBox(0, 0, 80, 31, 0), VGradient(0, 31, Hex(0x2C3036), Hex(0x23262B)));
  });
  // Like bar in the viewer, but the glyph gets the centre of its frame and r, half the shorter
  // side, instead of the left edge. A 30 by 30 button gives r 15, so a reach of 0.4 r is 6 pixels
  // each way. Glyphs with fixed pixel offsets ignore r and fit only the frame size they are
  // registered with.
  auto glyphs = [&](const char* name, int w, int h, const std::function<void(Canvas&, float, float, float, Rgba)>& glyph) {
    paint(4 * w, h, name, [w, h, glyph](Canvas& c) {
      DrawStageButton(c, w, [w, h, glyph](Canvas& c, float ox, Rgba ink) { glyph(c, ox + w / 2.0f, h / 2.0f, std::min(w, h) / 2.0f, ink); });
    });
  };
  auto cross = [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    const float s = r * 0.4f;
    c.Fill(Union(Segment(cx - s, cy - s, cx + s, cy + s, 1.6f), Segment(cx - s, cy + s, cx + s, cy - s, 1.6f)), ink);
  };
  glyphs("player/btn_close.png", 30, 30, cross);
  glyphs("player/btn_max.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(RoundBox(cx - r * 0.4f, cy - r * 0.35f, cx + r * 0.4f, cy + r * 0.35f, 1), 1.4f), ink);
  });
  // Two overlapping windows: a full outline at the lower left, then only the top and right edges
  // of the one behind. Its hidden edges are left out rather than painted over, because the
  // button's background must stay visible inside the outline.
  glyphs("player/btn_restore.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(RoundBox(cx - r * 0.4f, cy - r * 0.2f, cx + r * 0.25f, cy + r * 0.4f, 1), 1.4f), ink);
    c.Fill(Union(Segment(cx - r * 0.25f, cy - r * 0.4f, cx + r * 0.4f, cy - r * 0.4f, 1.4f),
                 Segment(cx + r * 0.4f, cy - r * 0.4f, cx + r * 0.4f, cy + r * 0.2f, 1.4f)), ink);
  });
  glyphs("player/btn_min.png", 30, 30, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Segment(cx - r * 0.4f, cy + r * 0.2f, cx + r * 0.4f, cy + r * 0.2f, 1.6f), ink);
  });
  // The corners must be given clockwise as seen on screen. Each side yields a signed distance,
  // negative on its inner side, and the largest of the three decides. In the opposite order the
  // signs flip, no point is negative for all three, and nothing is drawn. For the play glyph the
  // frame's centre is -5 from the left side and about -4.5 from the other two, so it is inside.
  auto triangle = [](float ax, float ay, float bx, float by, float tx, float ty) {
    return [=](float x, float y) {  // inside the triangle: negative
      auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        return ((x - x0) * dy - (y - y0) * dx) / len;
      };
      return std::max({side(ax, ay, bx, by, x, y), side(bx, by, tx, ty, x, y), side(tx, ty, ax, ay, x, y)});
    };
  };
  glyphs("player/btn_play.png", 40, 40, [=](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(Circle(cx, cy, r - 2), 1.5f), ink);
    c.Fill(triangle(cx - 5, cy + 8, cx - 5, cy - 8, cx + 9, cy), ink);
  });
  glyphs("player/btn_pause.png", 40, 40, [](Canvas& c, float cx, float cy, float r, Rgba ink) {
    c.Fill(Ring(Circle(cx, cy, r - 2), 1.5f), ink);
    c.Fill(Union(RoundBox(cx - 6, cy - 7, cx - 2, cy + 7, 1), RoundBox(cx + 2, cy - 7, cx + 6, cy + 7, 1)), ink);
  });
  glyphs("player/btn_fast_forward.png", 18, 14, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    c.Fill(Union(triangle(cx - 8, cy + 6, cx - 8, cy - 6, cx, cy), triangle(cx, cy + 6, cx, cy - 6, cx + 8, cy)), ink);
  });
  glyphs("player/btn_fast_backward.png", 18, 14, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    c.Fill(Union(triangle(cx + 8, cy - 6, cx + 8, cy + 6, cx, cy), triangle(cx, cy - 6, cx, cy + 6, cx - 8, cy)), ink);
  });
  // The cone is a four-cornered shape, so it is split along the diagonal from its lower left to
  // its upper right corner into two triangles, both in the clockwise order that triangle needs.
  // Both volume buttons draw it first and add their own marks to the right.
  auto speaker = [=](Canvas& c, float cx, float cy, Rgba ink) {
    c.Fill(Union(RoundBox(cx - 8, cy - 3, cx - 4, cy + 3, 0.5f), triangle(cx - 4, cy - 3, cx + 1, cy - 7, cx - 4, cy + 3)), ink);
    c.Fill(triangle(cx - 4, cy + 3, cx + 1, cy - 7, cx + 1, cy + 7), ink);
  };
  glyphs("player/btn_volume.png", 19, 16, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    speaker(c, cx, cy, ink);
    c.Fill(Segment(cx + 4, cy - 3, cx + 4, cy + 3, 1.3f), ink);
    c.Fill(Segment(cx + 7, cy - 5, cx + 7, cy + 5, 1.3f), ink);
  });
  glyphs("player/btn_volume_zero.png", 19, 16, [=](Canvas& c, float cx, float cy, float, Rgba ink) {
    speaker(c, cx, cy, ink);
    c.Fill(Union(Segment(cx + 3, cy - 3, cx + 8, cy + 3, 1.3f), Segment(cx + 3, cy + 3, cx + 8, cy - 3, 1.3f)), ink);
  });
  // The signs sx and sy mirror one bracket into the four corners. Here the bend lies outside at 6
  // and the arms run inwards to 2.
  glyphs("player/btn_screen_full.png", 16, 16, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        c.Fill(Union(Segment(cx + sx * 6, cy + sy * 6, cx + sx * 6, cy + sy * 2, 1.5f), Segment(cx + sx * 6, cy + sy * 6, cx + sx * 2, cy + sy * 6, 1.5f)), ink);
  });
  // The same four brackets turned inside out: the bend lies at 2 and the arms run outwards to 6.
  glyphs("player/btn_screen_normal.png", 16, 16, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        c.Fill(Union(Segment(cx + sx * 2, cy + sy * 2, cx + sx * 2, cy + sy * 6, 1.5f), Segment(cx + sx * 2, cy + sy * 2, cx + sx * 6, cy + sy * 2, 1.5f)), ink);
  });
  glyphs("player/btn_common_button.png", 70, 22, [](Canvas& c, float cx, float cy, float, Rgba ink) {
    // Only the alpha is replaced, so the outline still follows the ink colour of each state.
    c.Fill(Ring(RoundBox(cx - 34, cy - 10, cx + 34, cy + 10, 4), 1), Rgba{ink.r, ink.g, ink.b, 0.6f});
  });
  // The subtitle choice's rows: the stage backgrounds only, the captions are the buttons' texts.
  glyphs("player/btn_subtitle.png", 100, 30, [](Canvas&, float, float, float, Rgba) {});
  paint(4 * 16, 16, "player/radiobox.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float cx = i * 16 + 8;
      c.Fill(Ring(Circle(cx, 8, 6), 1.3f), Hex(0xC8CDD3), i * 16, 0, (i + 1) * 16);
      // The odd frames, 1 and 3, carry the dot, so the strip alternates between unchosen and
      // chosen.
      if (i % 2 == 1) c.Fill(Circle(cx, 8, 3), Hex(0x3D8FDE), i * 16, 0, (i + 1) * 16);
    }
  });
  auto shaft = [&](const char* name, int w, int h) {
    // The slider draws frame 0 up to the thumb (the part filled, blue) and frame 1 after it.
    paint(2 * w, h, name, [w, h](Canvas& c) {
      // The bar is 4 pixels thick around the middle whatever the height: rows 6 to 10 for a height
      // of 16, rows 9 to 13 for 22. The height beyond that stays empty.
      c.Fill(RoundBox(0, h / 2.0f - 2, w, h / 2.0f + 2, 2), Hex(0x3D8FDE), 0, 0, w);
      c.Fill(RoundBox(w, h / 2.0f - 2, 2 * w, h / 2.0f + 2, 2), Hex(0xA7AFB8), w, 0, 2 * w);
    });
  };
  shaft("player/slider_shaft_big.png", 40, 16);
  shaft("player/slider_shaft_small.png", 40, 22);
  auto thumb = [&](const char* name, int size) {
    paint(4 * size, size, name, [size](Canvas& c) {
      // One colour for each frame, indexed by the loop below, so the array, the loop's limit and
      // the 4 in the canvas width belong together. The radius leaves 2 pixels free all round: 5
      // for a size of 14, 4 for 12.
      const Rgba fills[4] = {Hex(0xE8ECF0), Hex(0xFFFFFF), Hex(0xA9C9EE), Hex(0x5A5F66)};
      for (int i = 0; i < 4; ++i) c.Fill(Circle(i * size + size / 2.0f, size / 2.0f, size / 2.0f - 2), fills[i], i * size, 0, (i + 1) * size);
    });
  };
  thumb("player/btn_slider_big.png", 14);
  thumb("player/btn_slider_small.png", 12);
}

// ---- the album views ----------------------------------------------------------------

namespace {

// A picture glyph (a sun over two hills in a frame) within the box.
void DrawPictureGlyph(Canvas& c, float x0, float y0, float x1, float y1, Rgba ink) {
  const float w = x1 - x0, h = y1 - y0;
  // All measures follow the box, so one glyph serves large and small pictures. The lower limit of
  // 1 keeps the frame visible when small: a box 12 wide would give a line of 0.72, while one of 72
  // gives 4.32.
  c.Fill(Ring(RoundBox(x0, y0, x1, y1, w * 0.08f), std::max(1.0f, w * 0.06f)), ink);
  c.Fill(Circle(x0 + w * 0.7f, y0 + h * 0.3f, w * 0.1f), ink);
  // A wedge widening downwards from its peak at (ax, ay). The first term of max cuts it off 12% of
  // the height above the bottom of the box; the second is made a true distance to the flank by the
  // division. With slope 1, a point 5 below the peak gives -5 / 1.41, about -3.5.
  const auto hill = [=](float ax, float ay, float slope) {
    return [=](float x, float y) {
      return std::max(y - (y1 - h * 0.12f), (std::abs(x - ax) * slope - (y - ay)) / std::sqrt(1 + slope * slope));
    };
  };
  c.Fill(Union(hill(x0 + w * 0.35f, y0 + h * 0.42f, 1.1f), hill(x0 + w * 0.68f, y0 + h * 0.58f, 1.0f)), ink);
}

}  // namespace

// The check box in the top-right corner of each of the eight row-state frames of a
// multi-select overlay: ticked in the selected ones, 3 (with the focus, the hover or a
// press), 4, 6 and 7 (their hot looks) and 5 (selected alone: a chosen photo that is not the
// focus row); a white circle in the others.
void DrawCheckMarks(Canvas& c, int fw, float cx0, float cy, float r) {
  for (int i = 0; i < 8; ++i) {
    // cx0 is measured from the left of a frame, not of the strip. In 24-pixel frames with cx0 17,
    // the mark of frame 3 is centred at 3 * 24 + 17 = 89.
    const float cx = i * fw + cx0;
    // Relies on the frame order described above; if the states are rearranged, this test has to
    // change with them.
    const bool on = i >= 3;
    // The tick's offsets are drawn for a radius of 5.5, where t is 1. A radius of 11 doubles them,
    // but the line width of 1.2 does not grow.
    const float t = r / 5.5f;  // the tick scaled with the circle
    c.Fill(Circle(cx, cy, r), on ? kAccent : Hex(0xFFFFFF, 0.85f), i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(Circle(cx, cy, r), 1), on ? kAccentDark : Hex(0x9AA6B2), i * fw, 0, (i + 1) * fw);
    if (on)
      c.Fill(Union(Segment(cx - 2.5f * t, cy, cx - 0.5f * t, cy + 2 * t, 1.2f),
                   Segment(cx - 0.5f * t, cy + 2 * t, cx + 2.8f * t, cy - 1.8f * t, 1.2f)),
             Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

void PaintAlbumViewImages(const PaintFn& paint) {
  paint(196, 196, "instagram/image_default.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 196, 196, 0), VGradient(0, 196, Hex(0xEEF2F6), Hex(0xE2E8EF)));
    DrawPictureGlyph(c, 62, 66, 134, 130, Hex(0xB7C3D0));
  });
  paint(120, 100, "instagram/image.png", [](Canvas& c) { DrawPictureGlyph(c, 14, 8, 106, 92, Hex(0xC9D3DD)); });
  paint(14, 14, "instagram/pic_ic.png", [](Canvas& c) { DrawPictureGlyph(c, 1, 2, 13, 12, Hex(0x8C9AAB)); });
  paint(20, 20, "instagram/me_ic.png", [](Canvas& c) {
    c.Fill(Circle(10, 10, 9.5f), kAccent);
    c.Fill(Circle(10, 7.5f, 3), Hex(0xFFFFFF));
    // Shoulders: a circle whose top is cut off at y 11.5. As the head ends at 10.5, a band of blue
    // one pixel high stays between the two.
    c.Fill([](float x, float y) { return std::max(Circle(10, 17, 6)(x, y), 11.5f - y); }, Hex(0xFFFFFF));
  });
  paint(12, 12, "instagram/list_view_more.png",
        [](Canvas& c) { c.Fill(Chevron(6, 6, 3.2f, 1, 1.6f), Hex(0x5A6B7D)); });
  paint(1, 16, "instagram/toolbar_sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 16, 0), Hex(0xDDE3EA)); });
  paint(8 * 24, 24, "instagram/photo_overlay_multi_select.png", [](Canvas& c) {
    DrawPhotoOverlays(c, 24);
    // Comes after the overlays so that the marks lie on top. With radius 5.5 around (17, 7) a
    // circle covers x 11.5 to 22.5 and y 1.5 to 12.5, inside its 24-pixel frame.
    DrawCheckMarks(c, 24, 17.0f, 7.0f, 5.5f);
  });
}

// The skin chooser's tile frame (normal, hot) and its marks, the properties window's
// separator, and the pushed tip's mark.
void PaintChooserPropertyAndTipImages(const PaintFn& paint) {
  paint(2 * 76, 60, "bg_skin_item_frame.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      // Inset by half a pixel on each side; frame 1 gets 76.5 to 151.5. Only a ring is drawn, so
      // the inside of the tile stays empty.
      const auto box = RoundBox(i * 76 + 0.5f, 0.5f, (i + 1) * 76 - 0.5f, 59.5f, 3);
      c.Fill(Ring(box, i == 0 ? 1.0f : 2.0f), i == 0 ? kBorder : kAccent, i * 76, 0, (i + 1) * 76);
    }
  });
  const auto mark = [](Canvas& c, Rgba fill) {
    c.Fill(Circle(10, 10, 9), fill);
    c.Fill(Union(Segment(5.5f, 10.5f, 8.5f, 13.5f, 1.8f), Segment(8.5f, 13.5f, 14.5f, 6.5f, 1.8f)), Hex(0xFFFFFF));
  };
  // The lambda holds mark by reference, so the drawing has to happen before this function returns.
  // The lambdas that capture by value don't depend on that.
  paint(20, 20, "icon_skin_selected.png", [&](Canvas& c) { mark(c, kAccent); });
  paint(20, 20, "icon_skin_hilight.png", [&](Canvas& c) { mark(c, Hex(0x5AA2E6, 0.75f)); });
  // A grey row directly above a white one, which reads as an engraved line.
  paint(8, 2, "property_line.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xDDE3EA));
    c.Fill(RoundBox(0, 1, 8, 2, 0), Hex(0xFFFFFF));
  });
  paint(45, 17, "Pellor.png", [](Canvas& c) {
    const auto cloud = Union(Union(Circle(6, 10, 4), Circle(11, 7, 5)), RoundBox(2, 9, 16, 14, 2.5f));
    c.Fill(cloud, kAccent);
    c.Fill(RoundBox(20.5f, 5.5f, 43.5f, 11.5f, 3), Hex(0x2F80D1, 0.7f));
  });
}

// The floating window (head button, progress body and its text back) and the pop-up
// menu it opens: the menu's panel, separator, hot row, check mark, sub-menu arrow and
// the 16-pixel icons of its items.
void PaintFloatingWindowImages(const PaintFn& paint) {
  paint(4 * 32, 26, "btn_floating_head.png", [](Canvas& c) {
    // The plate's gradient for each of the four frames, top and bottom; the last is the grey,
    // disabled look. Both arrays are indexed by the same frame number.
    const Rgba tops[4] = {kAccentLight, Hex(0x74B3EC), kAccent, Hex(0xD9DEE3)};
    const Rgba bottoms[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 32.0f;
      // Rounded on the left; the right edge meets the body.
      const auto plate = [=](float x, float y) { return std::max(RoundBox(ox + 3, 1, ox + 40, 25, 4)(x, y), x - (ox + 32)); };
      // The plate's box runs on to ox + 40 but is cut at ox + 32. Its right corners only begin to
      // curve at ox + 36, so the cut leaves a straight edge at the frame's end.
      c.Fill(plate, VGradient(1, 25, tops[i], bottoms[i]), i * 32, 0, (i + 1) * 32);
      const auto cloud = Union(Union(Circle(ox + 13, 15, 4.2f), Circle(ox + 18.5f, 11.5f, 5.5f)),
                               RoundBox(ox + 9, 14, ox + 25, 19.5f, 2.5f));
      c.Fill(cloud, Hex(0xFFFFFF), i * 32, 0, (i + 1) * 32);
      // The arrow takes the plate's own bottom colour, so it looks cut out of the white cloud and
      // follows each state. It must be painted after the cloud.
      c.Fill(Segment(ox + 18, 17.5f, ox + 18, 12.5f, 1.4f), bottoms[i], i * 32, 0, (i + 1) * 32);
      c.Fill(Union(Segment(ox + 18, 11.5f, ox + 15.8f, 13.8f, 1.4f), Segment(ox + 18, 11.5f, ox + 20.2f, 13.8f, 1.4f)),
             bottoms[i], i * 32, 0, (i + 1) * 32);
    }
  });
  paint(59, 26, "bg_floating_text.png", [](Canvas& c) {
    // The counterpart of the head button's plate: the box starts at -8, so its rounded left
    // corners fall outside the canvas. The max with -x makes x 0 a real edge, which lets the ring
    // below draw a line there too.
    const auto body = [](float x, float y) { return std::max(RoundBox(-8, 1, 56, 25, 4)(x, y), -x); };
    c.Fill(body, VGradient(1, 25, Hex(0xFFFFFF), Hex(0xEDF2F7)));
    c.Fill(Ring(body, 1), Hex(0x9FB4C9));
  });
  // The bar's strip: an empty track (the text back shows through), then the fill.
  paint(2 * 59, 26, "prg_floating_body.png", [](Canvas& c) {
    // Lies in the second frame: the box starts at 51 but is cut at 59, giving a square left edge.
    // It ends at 114, which is 55 within the frame, and spans y 2 to 24, so it stays one pixel
    // inside the text back's outline at 56, 1 and 25.
    const auto fill = [](float x, float y) { return std::max(RoundBox(51, 2, 114, 24, 3)(x, y), 59 - x); };
    c.Fill(fill, VGradient(2, 24, Hex(0xB9E3B0), Hex(0x8FD07F)), 59, 0, 118);
  });
  // The menu.
  paint(60, 60, "instagram/menu_bk_toolbar.png", [](Canvas& c) {
    const auto panel = RoundBox(4.5f, 3.5f, 55.5f, 54.5f, 3);
    // The shadow goes first, otherwise it would darken the panel. The margin between the panel and
    // the canvas edge gives it room to spread.
    c.Shadow(panel, 0.22f, 2.2f);
    c.Fill(panel, Hex(0xFFFFFF));
    c.Fill(Ring(panel, 1), Hex(0xC8D2DC));
  });
  paint(120, 3, "instagram/menu_sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 1, 120, 2, 0), Hex(0xE1E6EB)); });
  paint(2 * 40, 28, "instagram/menu_item_bk.png", [](Canvas& c) {
    c.Fill(RoundBox(41.5f, 1.5f, 78.5f, 26.5f, 2), Hex(0xE3EFFB), 40, 0, 80);
  });
  paint(4 * 16, 16, "instagram/menu_checkbox.png", [](Canvas& c) {
    // The first three frames are the same tick in the accent colour; only the last differs, in the
    // disabled one.
    for (int i = 0; i < 4; ++i)
      c.Fill(Union(Segment(i * 16 + 3.5f, 8.5f, i * 16 + 6.5f, 11.5f, 1.6f), Segment(i * 16 + 6.5f, 11.5f, i * 16 + 12.5f, 4.5f, 1.6f)),
             i == 3 ? kDisabled : kAccent, i * 16, 0, (i + 1) * 16);
  });
  paint(8, 8, "instagram/menu_sub_arrow.png", [](Canvas& c) {
    // A triangle with its tip at x 6.5 and its flat side at x 2, where it reaches 0.7 * 4.5 = 3.15
    // above and below the middle. The play glyph further down is built the same way.
    c.Fill([](float x, float y) { return std::max(std::abs(y - 4) - (6.5f - x) * 0.7f, 2 - x); }, Hex(0x5A6B7D));
  });
  const Rgba ink = Hex(0x5A6B7D);
  paint(16, 16, "pause.png", [=](Canvas& c) { c.Fill(Union(Segment(5.5f, 4, 5.5f, 12, 2), Segment(10.5f, 4, 10.5f, 12, 2)), ink); });
  paint(16, 16, "play.png", [=](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(y - 8) - (12.5f - x) * 0.62f, 4.5f - x); }, ink);
  });
  const auto powerGlyph = [](Canvas& c, Rgba colour) {
    const auto arc = [](float x, float y) {
      const float d = std::abs(std::hypot(x - 8, y - 8.5f) - 5.2f) - 0.9f;
      // Opens the ring at the top for the stem. Near the top, the second value is positive within
      // 3.2 of the middle, so the max turns ring points there into outside ones. At (8, 3.3) the
      // ring alone gives -0.9 but the result is 3.2.
      return y < 6 && std::abs(x - 8) < 3.2f ? std::max(d, 3.2f - std::abs(x - 8)) : d;
    };
    c.Fill(Union(arc, Segment(8, 2.5f, 8, 8, 1.8f)), colour);
  };
  paint(16, 16, "poweroff.png", [=](Canvas& c) { powerGlyph(c, Hex(0xE0A22F)); });
  paint(16, 16, "power.png", [=](Canvas& c) { powerGlyph(c, Hex(0xD64545)); });
  paint(16, 16, "settings.png", [=](Canvas& c) {
    // The radius depends on the angle: cos(6a) passes 0.3 six times in a turn, giving six teeth
    // that reach 6.8 between gaps at 5.2. At 0 degrees there is a tooth, at 30 degrees a gap.
    const auto gear = [](float x, float y) {
      const float a = std::atan2(y - 8, x - 8), r = std::hypot(x - 8, y - 8);
      return r - (5.2f + (std::cos(a * 6) > 0.3f ? 1.6f : 0.0f));
    };
    c.Fill(gear, ink);
    // The hub is white paint, not a hole, so it shows as white on any background.
    c.Fill(Circle(8, 8, 2.2f), Hex(0xFFFFFF));
  });
  paint(16, 16, "version.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0x3FA34D));
    c.Fill(Union(Segment(8, 11.5f, 8, 4.5f, 1.8f), Union(Segment(8, 4.5f, 5, 7.5f, 1.8f), Segment(8, 4.5f, 11, 7.5f, 1.8f))),
           Hex(0xFFFFFF));
  });
  const auto lockGlyph = [=](Canvas& c, bool open) {
    c.Fill(RoundBox(3.5f, 7.5f, 12.5f, 14.5f, 1.5f), ink);
    const auto shackle = [open](float x, float y) {
      const float cx = 8, cy = 6.5f;
      const float d = std::abs(std::hypot(x - cx, y - cy) - 3) - 0.9f;
      // Down to y 6.5 the shackle is half a ring of radius 3; below that, two straight legs at x 5
      // and 11 continue its ends.
      if (y <= cy) return d;
      // The body starts at 7.5. A leg ending at 8.5 runs into it, while the open lock's left leg
      // stops at 6.5, where the arc ends, leaving a gap of one pixel above the body.
      const float left = std::max(std::abs(x - 5) - 0.9f, y - (open ? 6.5f : 8.5f));
      const float right = std::max(std::abs(x - 11) - 0.9f, y - 8.5f);
      return std::min(left, right);
    };
    c.Fill(shackle, ink);
  };
  paint(16, 16, "nimbal_lock/icon_lock.png", [=](Canvas& c) { lockGlyph(c, false); });
  paint(16, 16, "nimbal_lock/icon_unlock.png", [=](Canvas& c) { lockGlyph(c, true); });
  // The instant-upload tip's panel.
  paint(60, 60, "sec_upload/bg_sec_upload.png", DrawTipPanel);
}

// The picture backup: the grid's cell overlays, the upload progress (a ring of twelve
// dots, frame i lighting i + 1 of them) over a dimmed background, the uploaded mark, the
// ignored list's row backgrounds and the prompts' icon.
void PaintPictureBackupImages(const PaintFn& paint) {
  // The same eight frames that the album views' multi-select overlay starts from, here without the
  // check marks.
  paint(8 * 24, 24, "picture_bakcup/photo_overlay.png", [](Canvas& c) { DrawPhotoOverlays(c, 24); });
  paint(12 * 40, 40, "picture_bakcup/progress.png", [](Canvas& c) {
    for (int f = 0; f < 12; ++f)
      for (int d = 0; d < 12; ++d) {
        // Dots are 30 degrees apart. Subtracting a quarter turn puts dot 0 at the top, and as y
        // grows downwards they follow clockwise: in frame 0, dot 0 is at (20, 7) and dot 3 at (33,
        // 20). With their radius they reach 15.6 from the centre, within the 20 available.
        const float a = d * 3.14159265f / 6 - 3.14159265f / 2;
        const float cx = f * 40 + 20 + 13 * std::cos(a), cy = 20 + 13 * std::sin(a);
        c.Fill(Circle(cx, cy, 2.6f), d <= f ? Hex(0xFFFFFF) : Hex(0xFFFFFF, 0.35f), f * 40, 0, (f + 1) * 40);
      }
  });
  paint(16, 16, "picture_bakcup/progress_bk.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 16, 16, 0), Hex(0x000000, 0.45f)); });
  paint(20, 20, "picture_bakcup/icon_uploaded.png", [](Canvas& c) {
    c.Fill(Circle(10, 10, 9.5f), Hex(0x2E9E45));
    c.Fill(Union(Segment(5, 10, 8.5f, 13.5f, 1.8f), Segment(8.5f, 13.5f, 15, 6.5f, 1.8f)), Hex(0xFFFFFF));
  });
  paint(6 * 24, 24, "picture_bakcup/listbk.png", [](Canvas& c) {
    // One background for each row state, in frame order; the array size, the loop and the 6 in the
    // canvas width must match.
    const Rgba looks[6] = {Hex(0xFFFFFF), Hex(0xEEF5FC), Hex(0xDCEAF8), Hex(0xCFE3F7), Hex(0xE6EEF6), Hex(0xF7F9FB)};
    for (int i = 0; i < 6; ++i) c.Fill(RoundBox(i * 24.0f, 0, (i + 1) * 24.0f, 24, 0), looks[i], i * 24, 0, (i + 1) * 24);
  });
  paint(40, 6, "picture_bakcup/operate_bar.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 39.5f, 5.5f, 2.5f), kAccent); });
  paint(16, 16, "picture_bakcup/operate_bk.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 16, 16, 0), VGradient(0, 16, Hex(0xFFFFFF), Hex(0xF2F6FA)));
    // Centred on 15.5 with a width of 1, the line fills exactly the bottom row of pixels, over the
    // gradient.
    c.Fill(Segment(0, 15.5f, 16, 15.5f, 1), Hex(0xDDE3EA));
  });
  paint(48, 48, "picture_bakcup/notify_icon.png", [](Canvas& c) {
    c.Fill(RoundBox(4.5f, 8.5f, 43.5f, 39.5f, 4), VGradient(8, 40, kAccentLight, kAccent));
    c.Fill(Circle(16, 18, 4), Hex(0xFFFFFF));
    c.Fill(Union(Segment(8, 36, 20, 24, 2.5f), Segment(20, 24, 28, 32, 2.5f)), Hex(0xFFFFFF));
    // The second hill starts at (26, 30), a point on the falling side of the first, so the two
    // ridges join. Its lower alpha sets it back a little.
    c.Fill(Union(Segment(26, 30, 32, 24, 2.5f), Segment(32, 24, 40, 34, 2.5f)), Hex(0xFFFFFF, 0.8f));
  });
}
