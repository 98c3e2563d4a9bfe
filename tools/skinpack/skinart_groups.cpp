// skinart's groups and bars, the devices, the functions panel and the lottery.
#include <algorithm>
#include <utility>

#include "skinart.h"

// Title-bar buttons of the main window with a white glyph (plates as the caption buttons);
// `dot` adds the red mark of something new.
void DrawCaptionGlyph(Canvas& c, int fw, Glyph g, bool dot) {
  // Frames 0 and 3 have a plate of zero alpha, so just the glyph shows there; frames 1 and 2 lay
  // 25% and 40% white over whatever is behind the button.
  const Rgba plates[4] = {Hex(0, 0), Hex(0xFFFFFF, 0.25f), Hex(0xFFFFFF, 0.4f), Hex(0, 0)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    // The last three numbers limit the fill to this frame's columns, so a soft edge cannot bleed
    // into the neighbouring state. With fw = 30, frame 1 is limited to x 30..60 and its plate runs
    // from 31 to 59.
    c.Fill(RoundBox(ox + 1, 1, ox + fw - 1, h - 1, 3), plates[i], i * fw, 0, (i + 1) * fw);
    c.Fill(GlyphShape(g, ox + fw / 2.0f, h / 2.0f, fw * 0.3f), Hex(0xFFFFFF, i == 3 ? 0.45f : 1), i * fw, 0, (i + 1) * fw);
    // Drawn last so that it lies over plate and glyph. It covers 1.5 to 6.5 pixels from the right
    // and top edges, and keeps its full red in frame 3 although the glyph there is faded.
    if (dot) c.Fill(Circle(ox + fw - 4.0f, 4, 2.5f), Hex(0xE53935), i * fw, 0, (i + 1) * fw);
  }
}

// Paints the share groups window, the address and tool bars and the group's activity view, one
// paint call per picture: size, name and a lambda that draws it. Pictures with states are strips
// of equal frames side by side, so a width written as 4 * 100 must agree with the frame width used
// inside the lambda. Several lambdas capture the looks or a loop variable by reference, so paint
// has to run them before it returns.
void PaintGroupAndBarImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]) {
  // The share groups window.
  paint(24, 30, "NewGroup/bar_bg_up.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xEEF2F6), Hex(0, 0)); c.Fill(Segment(0, 29.5f, 24, 29.5f, 1), Hex(0xDDE3EA)); });
  paint(24, 24, "NewGroup/bg_netgroup_left.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 24, 0), Hex(0xF7F9FB));
    // A line of width 1 centred on 23.5 fills exactly the last column, 23 to 24. Centred on a
    // whole number it would smear over two columns at half strength.
    c.Fill(Segment(23.5f, 0, 23.5f, 24, 1), Hex(0xDDE3EA));
  });
  // The same splitter is needed under two names. Its line at 2.5 is the middle one of the five
  // columns.
  for (const char* name : {"NewGroup/bg_panel_splitter.png", "bg_panel_splitter.png"})
    paint(5, 24, name, [](Canvas& c) {
      c.Fill(RoundBox(0, 0, 5, 24, 0), Hex(0xF3F6F9));
      c.Fill(Segment(2.5f, 0, 2.5f, 24, 1), Hex(0xDDE3EA));
    });
  paint(4 * 100, 28, "NewGroup/btn_buildgroup.png", [&](Canvas& c) {
    DrawStrip(c, 100, 4, blue);
    // The glyph sits 16 pixels into each frame (x 16, 116, 216, 316), not in its middle, and stays
    // white in all four states because the plates carry the state.
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kPlus, i * 100 + 16.0f, 14, 7), Hex(0xFFFFFF), i * 100, 0, (i + 1) * 100);
  });
  paint(4 * 100, 28, "NewGroup/btn_searchgroup.png", [&](Canvas& c) {
    DrawStrip(c, 100, 4, gray);
    // Here the glyph changes with the state too: kGlyphs is indexed by the frame, where the blue
    // button above keeps white.
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kSearch, i * 100 + 16.0f, 14, 7), kGlyphs[i], i * 100, 0, (i + 1) * 100);
  });
  paint(4 * 100, 30, "NewGroup/btn_gotofind.png", [&](Canvas& c) { DrawStrip(c, 100, 4, blue); });
  // The empty group folder's guide: a folder with an arrow going up into it, and the light
  // button under it (three states; its text is the skin's blue link style).
  paint(159, 163, "AddFileGuide.png", [](Canvas& c) {
    // The tab (y 30.5 to 52.5) reaches 8 pixels down into the body, which hides its lower rounded
    // corners. Joining both before filling lets the shadow and the rim follow one outline, with no
    // seam between tab and body.
    const auto folder = Union(RoundBox(22.5f, 44.5f, 136.5f, 132.5f, 8), RoundBox(22.5f, 30.5f, 70.5f, 52.5f, 6));
    c.Shadow(folder, 0.10f, 4);
    // The gradient's ends, 30 and 133, match the folder's own top and bottom (30.5 and 132.5), so
    // both colours are reached inside the shape.
    c.Fill(folder, VGradient(30, 133, Hex(0xFFE7A8), Hex(0xF5C255)));
    c.Fill(Ring(folder, 1.2f), Hex(0xD9A53C));
    // The disc and the arrow share the centre x 79.5, which is the middle of the 159 pixel picture
    // and of the folder (22.5 to 136.5). The pale disc goes under the arrow to set it off from the
    // yellow.
    c.Fill(Circle(79.5f, 92, 28), Hex(0xFFFFFF, 0.85f));
    c.Fill(GlyphShape(Glyph::kUpload, 79.5f, 92, 18), kAccent);
  });
  paint(3 * 146, 46, "BtnAddFileGuide.png", [&](Canvas& c) { DrawStrip(c, 146, 3, gray, 5); });
  // A hot group tile's frame at the tile's own size (160 x 218): the tile draws it unstretched.
  paint(160, 218, "NewGroup/framebg.png", DrawGroupFrame);
  paint(16, 16, "NewGroup/ico_remen.png", [](Canvas& c) { DrawGlyphPlate(c, 0xE8603C, Glyph::kFlame); });
  // Three frames (the heading is drawn from its own state, also while it cannot be selected).
  paint(3 * 16, 16, "NewGroup/z_group.png", [](Canvas& c) {
    // The index moves the frame but changes no colour, so the three frames are identical and the
    // heading looks the same in whichever state is picked.
    for (int i = 0; i < 3; ++i) {
      const float l = i * 16 + 0.5f, t = 0.5f;
      // The plate leaves half a pixel free on each side of its 16 pixel frame. The corner radius
      // comes to 16 * 0.22 = 3.52, and the top of the gradient is the base blue lightened with
      // white.
      c.Fill(RoundBox(l, t, l + 15, t + 15, 16 * 0.22f), VGradient(t, t + 16, Mix(Hex(0x2F80D1), Hex(0xFFFFFF), 0.25f), Hex(0x2F80D1)),
             i * 16, 0, (i + 1) * 16);
      c.Fill(GlyphShape(Glyph::kPeople, i * 16 + 8.0f, 8.0f, 16 * 0.33f), Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
    }
  });
  paint(48, 48, "NewGroup/icon_group.png", [](Canvas& c) { DrawGlyphPlate(c, 0x5AA2E6, Glyph::kPeople, 0.15f); });
  paint(8 * 40, 24, "NewGroup/list_status_bg.png", [](Canvas& c) { DrawRowFrames(c, 40, 8); });
  // The same eight row frames as list_status_bg above, under the name the other list uses; change
  // both calls together to keep the lists alike.
  paint(8 * 40, 24, "dynamic_list_status_bg.png", [](Canvas& c) { DrawRowFrames(c, 40, 8); });
  // The radius 6.5 is half the pill's height of 13, so both ends are full half circles.
  paint(22, 14, "NewGroup/numbg.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 21.5f, 13.5f, 6.5f), Hex(0xE53935)); });
  paint(16, 16, "NewGroup/search.png", [](Canvas& c) { DrawGlyph(c, Hex(0xFFFFFF), Glyph::kSearch, 0.4f); });
  // The address bar and the group toolbar's icons.
  paint(159, 11, "bar/bg_tree_seperator.png", [](Canvas& c) { c.Fill(Segment(8, 5.5f, 151, 5.5f, 1), Hex(0xDDE3EA)); });
  // One row per tool picture: a new icon needs just a name and a glyph here, and the loop below
  // gives it the same four frames of 24 pixels.
  const struct {
    const char* name;
    Glyph glyph;
  } tools[] = {{"bar/btn_delete.png", Glyph::kTrash}, {"bar/btn_favorites.png", Glyph::kStar},
               {"bar/btn_group_card.png", Glyph::kCard}, {"bar/btn_group_sign.png", Glyph::kSignIn},
               // the net-disk view's tool bar: the root, sharing, the tasks, refresh and upload
               {"bar/btn_home.png", Glyph::kCloud}, {"bar/btn_share.png", Glyph::kShare},
               {"bar/tool_task_new.png", Glyph::kList}, {"instagram/btn_ic_refresh.png", Glyph::kRefresh},
               {"instagram/btn_ic_upload.png", Glyph::kUpload}};
  // DrawGlyphStrip calls the inner lambda to get a shape around the centre cx, cy. The first
  // argument is ignored, so the glyph is built at size 7 whatever is passed there.
  for (const auto& t : tools) paint(4 * 24, 24, t.name, [&](Canvas& c) { DrawGlyphStrip(c, 24, [&](float, float cx, float cy) { return GlyphShape(t.glyph, cx, cy, 7); }); });
  // The add menus' item pictures (groups and safe box): upload, import from the user's space, new folder.
  const struct {
    const char* name;
    Glyph glyph;
  } menuIcons[] = {{"bar/icon_upload.png", Glyph::kUpload}, {"bar/icon_import.png", Glyph::kCloud},
                   {"bar/icon_new_folder.png", Glyph::kFolder}};
  // These are single pictures without states, so the canvas is one 16 pixel square and not a
  // strip.
  for (const auto& m : menuIcons) paint(16, 16, m.name, [&](Canvas& c) { DrawGlyph(c, kAccentDark, m.glyph); });
  paint(4 * 24, 26, "bar/path_ctrl_frame.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  // Drawn with the same arguments as path_ctrl_frame, so the search box and the path box match
  // when they stand side by side.
  paint(4 * 24, 26, "bar/bg_search.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  // The net-disk view's address band (stretched across the view's top).
  paint(24, 37, "bar/bg_address.png", [](Canvas& c) {
    // A radius of 0 makes RoundBox a plain rectangle. All columns are equal here, so stretching
    // the band sideways changes nothing.
    c.Fill(RoundBox(0, 0, 24, 37, 0), VGradient(0, 37, Hex(0xFAFBFD), Hex(0xF1F4F8)));
    // The bottom row, y 36 to 37, is painted over the gradient as a dividing line; in the other
    // order the gradient would cover it.
    c.Fill(RoundBox(0, 36, 24, 37, 0), Hex(0xE3E8EE));
  });
  paint(4 * 24, 24, "bar/path_ctrl_pane.png", [](Canvas& c) { for (int i = 0; i < 4; ++i) DrawButtonPlate(c, i, 24); });
  paint(4 * 14, 24, "bar/path_ctrl_arrow.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      // The plate has to come before the chevron, which is laid on top of it within the same 14
      // pixel frame.
      DrawButtonPlate(c, i, 14);
      // Direction 1 points right. The down arrow below passes 0 and is otherwise the same, so both
      // can stand in the same place without a jump.
      c.Fill(Chevron(i * 14 + 7.0f, 12, 3, 1, 1.4f), kGlyphs[i], i * 14, 0, (i + 1) * 14);
    }
  });
  paint(4 * 14, 24, "bar/path_ctrl_arrow_down.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      DrawButtonPlate(c, i, 14);
      c.Fill(Chevron(i * 14 + 7.0f, 12, 3, 0, 1.4f), kGlyphs[i], i * 14, 0, (i + 1) * 14);
    }
  });
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } roots[] = {{"bar/url_icon_all.png", 0x2F80D1, Glyph::kCloud},   {"bar/url_icon_doc.png", 0x3C8DDE, Glyph::kDoc},
               {"bar/url_icon_pic.png", 0x3FA65A, Glyph::kPicture}, {"bar/url_icon_music.png", 0xE0962B, Glyph::kNote},
               {"bar/url_icon_video.png", 0x7A5CC7, Glyph::kFilm},  {"bar/url_icon_se.png", 0x19A3A3, Glyph::kGlobe},
               {"bar/url_icon_recycle.png", 0x7F8C99, Glyph::kTrash}};
  for (const auto& r : roots)
    paint(4 * 16, 16, r.name, [&](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        // The last frame swaps the root's own colour for one grey, so all roots look alike when
        // disabled.
        const uint32_t colour = i == 3 ? 0xC9CFD6 : r.colour;
        const float ox = i * 16.0f;
        // Frame 1 mixes more white into the top of the gradient (0.4 against 0.2) and so looks
        // lit. Frame 2 uses the same colours as frame 0, so pressing shows no look of its own.
        c.Fill(RoundBox(ox + 1, 1, ox + 15, 15, 3), VGradient(1, 15, Mix(Hex(colour), Hex(0xFFFFFF), i == 1 ? 0.4f : 0.2f), Hex(colour)), i * 16, 0, (i + 1) * 16);
        c.Fill(GlyphShape(r.glyph, ox + 8, 8, 5), Hex(0xFFFFFF), i * 16, 0, (i + 1) * 16);
      }
    });
  // The group's activity view.
  paint(24, 32, "dynamic_file/bg_tool_bar.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xF0F3F6), Hex(0, 0)); c.Fill(Segment(0, 31.5f, 24, 31.5f, 1), Hex(0xDDE3EA)); });
  paint(4 * 100, 30, "dynamic_file/btn_tab.png", [](Canvas& c) { DrawTabStrip(c, 100); });
  paint(18, 18, "dynamic_file/icon_btn_share.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kShare); });
  paint(18, 18, "dynamic_file/icon_btn_upload.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kUpload); });
  // Whole buttons at their own size (the text follows the glyph at x 20), so nothing is stretched.
  paint(4 * 70, 26, "dynamic_file/list_btn_refresh.png", [](Canvas& c) { DrawGlyphTextButton(c, 70, Glyph::kRefresh); });
  // Wider frames than the refresh button (110 against 70). The width is given twice, in the canvas
  // size and in the call, and the two must stay equal.
  paint(4 * 110, 26, "dynamic_file/list_btn_clear.png", [](Canvas& c) { DrawGlyphTextButton(c, 110, Glyph::kBroom); });
  paint(200, 160, "dynamic_file_without_data.png", [](Canvas& c) {
    // The pale disc comes first, then the list glyph on the same centre (100, 62), then the bars
    // below the disc, whose lower edge is at y 108.
    c.Fill(Circle(100, 62, 46), Hex(0xEEF2F6));
    c.Fill(GlyphShape(Glyph::kList, 100, 62, 26), Hex(0xB9C4D0));
    DrawTextBars(c, 50, 124, 100, 2, Hex(0xB9C4D0), 14, 6);
  });
  paint(200, 120, "dynamic_file_right_explain.png", [](Canvas& c) {
    DrawTipPanel(c);
    c.Fill(Circle(24, 24, 10), kAccent);
    // The dot and the stem below make a white "i" inside the accent disc: the dot ends near y 20,
    // the stem runs from 21.5 to 30, and the disc reaches from 14 to 34.
    c.Fill(Circle(24, 18.5f, 1.4f), Hex(0xFFFFFF));
    c.Fill(RoundBox(23, 21.5f, 25, 30, 1), Hex(0xFFFFFF));
    DrawTextBars(c, 42, 18, 140, 6, Hex(0x7A8591, 0.7f), 14, 5);
  });
}

namespace {

// A face for the lottery's answer: smiling or crying.
void DrawFace(Canvas& c, bool smile) {
  // All measures below are meant for a 60 pixel face and scaled by k; at 60 pixels k is 1, at 120
  // it would be 2.
  const float n = c.width(), k = n / 60;
  c.Fill(Circle(n / 2, n / 2, n / 2 - 1), VGradient(0, n, Hex(0xFFD766), Hex(0xF5A623)));
  for (float side : {-1.0f, 1.0f}) c.Fill(Circle(n / 2 + side * 10 * k, 24 * k, 3.5f * k), Hex(0x644B29));
  // The mouth: the lower half of a ring for the smile, the top of one for the tears.
  const float r = 12 * k, my = smile ? 34 * k : 52 * k;
  // The mouth starts as a full circle line of radius 12 * k. For the smile its centre is at y 34,
  // for the tears it is lower, at 52, because there the top of the circle is used.
  const auto arc = Ring(Circle(n / 2, my, r), 2.6f * k);
  // The larger of two distances keeps what lies inside both shapes, so this cuts the circle with a
  // half plane. At 60 pixels the smile keeps y > 34, a bowl down to about 46; the other keeps y <
  // 52 - 5.4 = 46.6, a shallow arch whose ends hang down.
  c.Fill([=](float x, float y) { return std::max(arc(x, y), smile ? my - y : y - (my - r * 0.45f)); }, Hex(0x644B29));
  // A tear under the right eye: a box from y 28 to 33 closed by a round drop of the same width, 6
  // pixels, starting just below the eye, which ends at 27.5.
  if (!smile) c.Fill(Union(Circle(n / 2 + 10 * k, 33 * k, 3 * k), RoundBox(n / 2 + 7 * k, 28 * k, n / 2 + 13 * k, 33 * k, 1)), Hex(0x5AA2E6));
}

// The lottery's dialog: a body inside a wide soft edge (the close button sits at 320, 38),
// a band in the answer's colours.
void DrawLotteryBackground(Canvas& c, bool won) {
  const float w = c.width(), h = c.height();
  // For the 394 x 320 dialog the body covers 24..370 by 24..310; the margin around it is the room
  // the shadow needs.
  const auto body = RoundBox(24, 24, w - 24, h - 10, 8);
  c.Shadow(body, 0.3f, 5);
  c.Fill(body, VGradient(24, h, Hex(0xFFFFFF), Hex(0xF5F7FA)));
  // Cutting the body itself at y 110 gives the band the body's rounded top corners and a straight
  // lower edge. A separate box would have to repeat the corners.
  const auto band = [=](float x, float y) { return std::max(body(x, y), y - 110); };
  c.Fill(band, won ? VGradient(24, 110, Hex(0xFFD27A), Hex(0xF7A93B)) : VGradient(24, 110, Hex(0xB9C8D8), Hex(0x8FA3B8)));
  // Fixed places, chosen within the band (y 24 to 110) and the dialog's width; they do not scale
  // with the canvas. The first entry names the pair type and the plain braces after it convert to
  // that type.
  for (const auto& p : {std::pair{70.0f, 50.0f}, {150.0f, 86.0f}, {250.0f, 44.0f}, {300.0f, 92.0f}})
    c.Fill(Star(p.first, p.second, 6), Hex(0xFFFFFF, 0.7f));
  // The rim goes last, so it also runs over the edge of the band.
  c.Fill(Ring(body, 1), won ? Hex(0xE0A848) : Hex(0x8C9AAB));
}

}  // namespace

// Paints the pictures for phones and photo import, including the main window's phone page. Like
// the groups above it makes one paint call per picture, with frames side by side; blue and gray
// are used just for the two photo import buttons.
void PaintDeviceImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]) {
  // The phone installer.
  paint(24, 24, "PhoneInstaller/MsgIcon/msg_icon_check.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(252, 68, "PhoneInstaller/banner.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 251.5f, 67.5f, 6), VGradient(0, 68, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    // A small phone: the outline is 28 wide, and the button at x 24 is the middle of 10 to 38. The
    // text bars start at 54, clear of it.
    c.Fill(Ring(RoundBox(10, 8, 38, 60, 4), 2.5f), kAccent);
    c.Fill(Circle(24, 53, 2.5f), kAccent);
    DrawTextBars(c, 54, 20, 170, 3, Hex(0x2F80D1, 0.5f), 12, 6);
  });
  paint(12, 12, "PhoneInstaller/dot.png", [](Canvas& c) { c.Fill(Circle(6, 6, 3), kAccent); });
  paint(24, 30, "PhoneInstaller/edit_bkgnd.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), kBorder, 2); });
  paint(120, 120, "PhoneInstaller/mark.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 120, 120, 0), Hex(0xFFFFFF));
    // A code-like pattern: the three finder squares and a fixed scatter of cells.
    for (const auto& p : {std::pair{8.0f, 8.0f}, {84.0f, 8.0f}, {8.0f, 84.0f}}) {
      // Each corner mark is a 28 pixel outline with a 12 pixel square in its centre, 8 pixels in
      // from each side.
      c.Fill(Ring(RoundBox(p.first, p.second, p.first + 28, p.second + 28, 0), 4), Hex(0x1F3A57));
      c.Fill(RoundBox(p.first + 8, p.second + 8, p.first + 20, p.second + 20, 0), Hex(0x1F3A57));
    }
    // A fixed start value and unsigned arithmetic, which wraps without error, give the same
    // scatter on each run, so the picture does not change between builds.
    uint32_t bits = 0x9E3779B9u;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) {
        // The value moves on for corner cells too, before they are skipped, so changing the corner
        // areas leaves the rest of the scatter as it is.
        bits = bits * 1664525u + 1013904223u;
        // The 13 cells of 8 pixels span 8 to 112. The first four end at 40 and the last four start
        // at 80, which clears the corner marks (8 to 36 and 84 to 112) with 4 pixels to spare.
        const bool finder = (x < 4 && y < 4) || (x > 8 && y < 4) || (x < 4 && y > 8);
        // The choice uses bit 28, since the low bits of such a generator repeat after very few
        // steps; the lowest one would simply alternate and draw a regular pattern.
        if (!finder && (bits >> 28) % 2) c.Fill(RoundBox(8 + x * 8.0f, 8 + y * 8.0f, 16 + x * 8.0f, 16 + y * 8.0f, 0), Hex(0x1F3A57));
      }
  });
  // A grey row directly above a white one, which reads as a line pressed into the surface.
  paint(40, 2, "PhoneInstaller/sep.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 40, 1, 0), Hex(0xDDE3EA)); c.Fill(RoundBox(0, 1, 40, 2, 0), Hex(0xFFFFFF)); });
  // The main window's phone page: a light page with a phone at the right, and the cover laid
  // over the one-click line when no assistant is installed.
  paint(916, 562, "mobile_disk/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 916, 562, 0), VGradient(0, 562, Hex(0xFFFFFF), Hex(0xEEF4FB)));
    const auto phone = RoundBox(640, 120, 800, 440, 18);
    c.Shadow(phone, 0.25f, 6);
    c.Fill(phone, Hex(0x2B3A4C));
    // The screen is inset by 12 pixels at both sides of the phone. It ends at y 400, which leaves
    // the lowest 40 pixels for the button centred at 420.
    c.Fill(RoundBox(652, 150, 788, 400, 4), VGradient(150, 400, Hex(0xDCEAF9), Hex(0xB9D4F1)));
    c.Fill(Circle(720, 420, 9), Hex(0x46586C));
    DrawTextBars(c, 666, 170, 100, 4, Hex(0x2F80D1, 0.45f), 14, 8);
  });
  paint(480, 80, "mobile_disk/cover.png", [](Canvas& c) {
    // At 96% the cover hides the line under it almost entirely, while a trace of the page still
    // shows through.
    c.Fill(RoundBox(0.5f, 0.5f, 479.5f, 79.5f, 6), Hex(0xF3F5F8, 0.96f));
    DrawTextBars(c, 20, 24, 300, 2, Hex(0x8C9AAB, 0.5f), 16, 8);
  });
  // The photo import windows. The roll's three frames, white with a soft shadow at the right.
  for (const auto& [size, name] : {std::pair{56, "backup_photo/roll_image_bk_top.png"},
                                   {52, "backup_photo/roll_image_bk_middle.png"},
                                   {48, "backup_photo/roll_image_bk_bottom.png"}}) {
    // size comes from a structured binding and is captured by value; the standard allows such a
    // capture from C++20 on.
    paint(size, size, name, [size](Canvas& c) {
      const float s = static_cast<float>(size);
      // The shade is the same sheet moved right and down and painted first, so just a strip of it
      // stays visible. For size 56 the sheet ends at x 54 and the shade at 55.5.
      c.Fill(RoundBox(1.5f, 1.5f, s - 0.5f, s - 0.5f, 2), Hex(0x1F3A57, 0.25f));
      c.Fill(RoundBox(0, 0.5f, s - 2, s - 1.5f, 2), Hex(0xFFFFFF));
      c.Fill(Ring(RoundBox(0, 0.5f, s - 2, s - 1.5f, 2), 1), kBorder);
    });
  }
  paint(4 * 100, 32, "backup_photo/backup_btn_bk.png", [&](Canvas& c) { DrawStrip(c, 100, 4, blue); });
  paint(4 * 100, 32, "backup_photo/btn_cancel_bk.png", [&](Canvas& c) { DrawStrip(c, 100, 4, gray); });
  // The notice's two buttons sit on its white card: grey glyphs, not the title bands' white.
  paint(4 * 24, 24, "backup_photo/btn_close.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kCross, 0.8f); });
  paint(4 * 24, 24, "backup_photo/btn_setting.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kGear, 0.6f); });
  paint(8 * 20, 20, "backup_photo/check_box.png", [](Canvas& c) { DrawMarkRow(c, 20, false); });
  paint(8 * 20, 20, "backup_photo/radio_box.png", [](Canvas& c) { DrawMarkRow(c, 20, true); });
  paint(120, 160, "backup_photo/dlg_backup_bk.png", [](Canvas& c) { DrawDialogFrame(c, 53, kAccentLight, kAccent); });
  paint(80, 90, "backup_photo/float_bk.png", [](Canvas& c) {
    // The margin of 7 pixels, and 10 at the bottom, leaves room for the shadow inside the 80 x 90
    // picture.
    const auto body = RoundBox(7, 7, 73, 80, 6);
    c.Shadow(body, 0.28f, 2.6f);
    c.Fill(body, VGradient(7, 80, Hex(0xFFFFFF), Hex(0xF3F6F9)));
    c.Fill(Ring(body, 1), Hex(0x7FA9D6));
  });
  // The mask has to repeat the box of float_bk exactly. It covers the body without its shadow, so
  // a change to one box must be made in both.
  paint(80, 90, "backup_photo/float_mask.png", [](Canvas& c) { c.Fill(RoundBox(7, 7, 73, 80, 6), Hex(0xFFFFFF)); });
  paint(48, 48, "backup_photo/image_head.png", [](Canvas& c) { DrawGlyphPlate(c, 0x2F80D1, Glyph::kPicture); });
  paint(3 * 96, 96, "backup_photo/item_bk.png", [](Canvas& c) {
    // Frame 0 gets no drawing at all, but it still takes its 96 pixels in the strip, so the other
    // two keep their places.
    for (int i = 1; i < 3; ++i) {
      const auto box = RoundBox(i * 96 + 1.0f, 1, (i + 1) * 96 - 1.0f, 95, 3);
      c.Fill(Ring(box, i == 1 ? 2 : 3), i == 1 ? Hex(0x7FA9D6) : kAccent, i * 96, 0, (i + 1) * 96);
      if (i == 2) {
        // The tick's disc covers 75 to 93 by 3 to 21 of the frame, in the top right corner, and is
        // drawn after the ring so that it lies on top.
        c.Fill(Circle(i * 96 + 84.0f, 12, 9), kAccent, i * 96, 0, (i + 1) * 96);
        c.Fill(GlyphShape(Glyph::kCheck, i * 96 + 84.0f, 12, 6), Hex(0xFFFFFF), i * 96, 0, (i + 1) * 96);
      }
    }
  });
  paint(12 * 32, 32, "backup_photo/loading.png", [](Canvas& c) { DrawSpinner(c, 32); });
  paint(4 * 16, 16, "backup_photo/setting.png", [](Canvas& c) { DrawGlyphButton(c, 16, Glyph::kGear, 0.4f); });
  // The first 60 pixels hold the empty track, the next 60 the fill.
  paint(2 * 60, 8, "prg_sync_info.png", [](Canvas& c) { DrawRowProgress(c, 60); });
}

// Paints the functions panel from a table of name, plate colour and glyph, then the lottery's
// pictures.
void PaintFunctionAndLotteryImages(const PaintFn& paint, const ButtonLook blue[4]) {
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } functions[] = {
      {"extend_functions/autobackup.png", 0x3FA65A, Glyph::kUpload},     {"extend_functions/cloudsync.png", 0x2F80D1, Glyph::kRefresh},
      {"extend_functions/duplicatecheck.png", 0x19A3A3, Glyph::kCopy},   {"extend_functions/filecoffer.png", 0xC99A37, Glyph::kLock},
      {"extend_functions/filetimemachine.png", 0x7A5CC7, Glyph::kClock}, {"extend_functions/lock.png", 0x5A6B7D, Glyph::kLock},
      {"extend_functions/lottery.png", 0xE8603C, Glyph::kGift},          {"extend_functions/mobiledisk.png", 0x3C8DDE, Glyph::kPhone},
      {"extend_functions/mysharedfiles.png", 0x2E9E45, Glyph::kShare},   {"extend_functions/offlinedownload.png", 0x1F63A8, Glyph::kDownload},
      {"extend_functions/operatinghistory.png", 0xE0962B, Glyph::kList}, {"extend_functions/recycle.png", 0x7F8C99, Glyph::kTrash},
      {"extend_functions/share_group.png", 0x5AA2E6, Glyph::kPeople},    {"extend_functions/sharedablum.png", 0xD9486A, Glyph::kPicture},
      {"extend_functions/speedtest.png", 0x19A3A3, Glyph::kSpeed},       {"extend_functions/webcollections.png", 0x3FA65A, Glyph::kGlobe},
  };
  // Colours and glyphs may repeat between rows: the lock glyph serves both filecoffer and lock,
  // told apart by the plate.
  for (const auto& f : functions) paint(48, 48, f.name, [&](Canvas& c) { DrawGlyphPlate(c, f.colour, f.glyph); });
  // An item's background as a nine-grid: normal, hot.
  paint(2 * 24, 24, "extend_functions/bg_item_mask.png", [](Canvas& c) {
    for (int i = 0; i < 2; ++i) {
      // The half pixel inset puts the rim within the frame. The corners of radius 3 must stay
      // inside the nine-grid's fixed corner parts, or stretching would distort them.
      const auto box = RoundBox(i * 24 + 0.5f, 0.5f, (i + 1) * 24 - 0.5f, 23.5f, 3);
      c.Fill(box, i == 0 ? Hex(0xFFFFFF) : Hex(0xEEF5FC), i * 24, 0, (i + 1) * 24);
      c.Fill(Ring(box, 1), i == 0 ? Hex(0xE3E8EE) : Hex(0x9CC3EA), i * 24, 0, (i + 1) * 24);
    }
  });
  paint(3 * 54, 20, "extend_functions/btn_open_function.png", [&](Canvas& c) { DrawStrip(c, 54, 3, blue, 3); });
  // The lottery.
  paint(394, 320, "lottery_bkgnd_suc.png", [](Canvas& c) { DrawLotteryBackground(c, true); });
  paint(394, 320, "lottery_bkgnd_fail.png", [](Canvas& c) { DrawLotteryBackground(c, false); });
  paint(3 * 40, 40, "button_close.png", [](Canvas& c) { DrawCloseStrip(c, 40, 3, true); });
  paint(60, 60, "face_smile.png", [](Canvas& c) { DrawFace(c, true); });
  paint(60, 60, "face_cry.png", [](Canvas& c) { DrawFace(c, false); });
  // The gradient from 3 to 18 is the star's own extent, 10.5 plus and minus 7.5.
  paint(17, 20, "star.png", [](Canvas& c) { c.Fill(Star(8.5f, 10.5f, 7.5f), VGradient(3, 18, Hex(0xFFD766), Hex(0xF5A623))); });
}
