// skinart's images of skydesk's main window: caption glyphs, tab and tree icons, the caption
// band, the signed-out panel and the main window's other images.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "skinart.h"

// ---- skydesk's main window ----------------------------------------------------------

namespace {

// Caption glyphs of the main window's title buttons.
enum class Caption { kMax, kRestore, kMenu };

void DrawCaptionGlyphs(Canvas& c, int fw, Caption kind) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw, h = c.height();
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, h - 2, 3), Hex(0xFFFFFF, i == 1 ? 0.25f : 0.4f), i * fw, 0, (i + 1) * fw);
    const Rgba glyph = i == 3 ? Hex(0xFFFFFF, 0.45f) : Hex(0xFFFFFF);
    const float cx = ox + fw / 2.0f, cy = h / 2.0f;
    std::function<float(float, float)> shape;
    if (kind == Caption::kMax) {
      shape = Ring(RoundBox(cx - 4.5f, cy - 4, cx + 4.5f, cy + 4, 0.5f), 1.6f);
    } else if (kind == Caption::kRestore) {
      shape = Union(Ring(RoundBox(cx - 4.5f, cy - 2, cx + 2.5f, cy + 4.5f, 0.5f), 1.5f),
                    Union(Segment(cx - 2, cy - 4.5f, cx + 4.5f, cy - 4.5f, 1.5f), Segment(cx + 4.5f, cy - 4.5f, cx + 4.5f, cy + 2, 1.5f)));
    } else {
      shape = Union(Segment(cx - 4.5f, cy - 3.5f, cx + 4.5f, cy - 3.5f, 1.6f),
                    Union(Segment(cx - 4.5f, cy, cx + 4.5f, cy, 1.6f), Segment(cx - 4.5f, cy + 3.5f, cx + 4.5f, cy + 3.5f, 1.6f)));
    }
    c.Fill(shape, glyph, i * fw, 0, (i + 1) * fw);
  }
}

// The tab icons: a white glyph on the caption's blue.
enum class TabIcon { kDisk, kPhoto, kPhotoShare, kBackup, kSafebox, kMobile, kFunctions, kShare };

void DrawTabIcon(Canvas& c, TabIcon kind) {
  const Rgba w = Hex(0xFFFFFF);
  const float n = c.width(), k = n / 48;
  switch (kind) {
    case TabIcon::kDisk:
      c.Fill(Union(Union(Circle(17 * k, 27 * k, 8 * k), Circle(27 * k, 21 * k, 10 * k)), RoundBox(9 * k, 26 * k, 40 * k, 35 * k, 4 * k)), w);
      break;
    case TabIcon::kPhoto:
    case TabIcon::kPhotoShare:
      c.Fill(Ring(RoundBox(7 * k, 11 * k, 41 * k, 37 * k, 3 * k), 2.5f * k), w);
      c.Fill([=](float x, float y) { return std::max(std::abs(x - 19 * k) - (y - 20 * k) * 0.9f, y - 33 * k); }, w);
      c.Fill(Circle(32 * k, 18 * k, 3 * k), w);
      break;
    case TabIcon::kBackup:
      c.Fill(Ring(Circle(24 * k, 24 * k, 15 * k), 2.5f * k), w);
      c.Fill(Union(Segment(24 * k, 32 * k, 24 * k, 16 * k, 3 * k), Union(Segment(24 * k, 15 * k, 17 * k, 22 * k, 3 * k), Segment(24 * k, 15 * k, 31 * k, 22 * k, 3 * k))), w);
      break;
    case TabIcon::kSafebox:
      c.Fill(Ring(RoundBox(10 * k, 9 * k, 38 * k, 39 * k, 3 * k), 2.5f * k), w);
      c.Fill(Ring(Circle(24 * k, 24 * k, 6 * k), 2.5f * k), w);
      break;
    case TabIcon::kMobile:
      c.Fill(Ring(RoundBox(15 * k, 7 * k, 33 * k, 41 * k, 3 * k), 2.5f * k), w);
      c.Fill(Circle(24 * k, 35.5f * k, 1.8f * k), w);
      break;
    case TabIcon::kFunctions:
      for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 ? 26 : 10) * k, y = (i / 2 ? 26 : 10) * k;
        c.Fill(RoundBox(x, y, x + 12 * k, y + 12 * k, 2.5f * k), w);
      }
      break;
    case TabIcon::kShare:
      c.Fill(Union(Circle(17 * k, 19 * k, 6 * k), Circle(31 * k, 19 * k, 6 * k)), w);
      c.Fill(Union(RoundBox(7 * k, 28 * k, 27 * k, 38 * k, 5 * k), RoundBox(21 * k, 28 * k, 41 * k, 38 * k, 5 * k)), w);
      break;
  }
}

// The navigation tree's icons: a coloured tile with a white mark.
void DrawTreeIcon(Canvas& c, uint32_t colour, int mark) {
  c.Fill(RoundBox(1, 1, 15, 15, 3), Hex(colour));
  const Rgba w = Hex(0xFFFFFF);
  switch (mark) {
    case 0:  // lines (documents, types, history)
      c.Fill(Union(Segment(4.5f, 5.5f, 11.5f, 5.5f, 1.4f), Union(Segment(4.5f, 8, 11.5f, 8, 1.4f), Segment(4.5f, 10.5f, 9, 10.5f, 1.4f))), w);
      break;
    case 1:  // a hill (pictures)
      c.Fill([](float x, float y) { return std::max(std::abs(x - 7) - (y - 6) * 0.9f, y - 12); }, w);
      break;
    case 2:  // a note (music)
      c.Fill(Union(Circle(6, 11, 2.2f), Segment(8, 11, 8, 4, 1.4f)), w);
      c.Fill(Segment(8, 4.2f, 11.5f, 5.5f, 1.4f), w);
      break;
    case 3:  // a play mark (video)
      c.Fill([](float x, float y) { return std::max(5.5f - x, (x - 5.5f) * 0.55f + std::abs(y - 8) - 3.5f); }, w);
      break;
    case 4:  // a cloud (all files, browser)
      c.Fill(Union(Union(Circle(6, 9, 2.4f), Circle(9, 7.5f, 3)), RoundBox(4, 8.5f, 12.5f, 11.5f, 1.4f)), w);
      break;
    case 5:  // a lock (safe box)
      c.Fill(Union(RoundBox(4.5f, 7.5f, 11.5f, 12.5f, 1), Ring(RoundBox(5.8f, 3.5f, 10.2f, 9, 2.2f), 1.3f)), w);
      break;
    default:  // a bin (recycle)
      c.Fill(Union(RoundBox(5, 5.5f, 11, 12.5f, 1), Segment(4, 4.5f, 12, 4.5f, 1.3f)), w);
      break;
  }
}

// The main window's caption band (its middle and its two rounded corners); the caption
// is as high as "bg_frame_top.png".
constexpr int kMainCaption = 115;

}  // namespace

void PaintCaptionBand(const PaintFn& paint, Rgba light, Rgba accent, Rgba edge) {
  const auto caption = VGradient(0, kMainCaption, light, accent);
  paint(8, kMainCaption, "bg_frame_top.png", [&](Canvas& c) { c.Fill(RoundBox(0, 0, 8, kMainCaption, 0), caption); });
  paint(8, kMainCaption, "bg_frame_topleft.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 16, kMainCaption + 8, 4), caption);
    c.Fill(Ring(RoundBox(0, 0, 16, kMainCaption + 8, 4), 1), edge);
  });
  paint(8, kMainCaption, "bg_frame_topright.png", [&](Canvas& c) {
    c.Fill(RoundBox(-8, 0, 8, kMainCaption + 8, 4), caption);
    c.Fill(Ring(RoundBox(-8, 0, 8, kMainCaption + 8, 4), 1), edge);
  });
}

void PaintMainWindowImages(const PaintFn& paint) {
  // The frame: the caption band (the caption is as high as "bg_frame_top.png"), its
  // corners, the thin sides and the status bar along the bottom.
  constexpr int kStatus = 26;
  PaintCaptionBand(paint, kAccentLight, kAccent, Hex(0x2A6AAE, 0.9f));
  const auto bar = VGradient(0, kStatus, Hex(0xF4F7FA), Hex(0xE6ECF2));
  paint(8, kStatus, "bg_frame_bottom.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(8, kStatus, "bg_frame_bottomleft.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(0, 0, 1, kStatus, 0), Hex(0x9DB0C4));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(8, kStatus, "bg_frame_bottomright.png", [&](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, kStatus, 0), bar);
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0xD5DDE6));
    c.Fill(RoundBox(7, 0, 8, kStatus, 0), Hex(0x9DB0C4));
    c.Fill(RoundBox(0, kStatus - 1, 8, kStatus, 0), Hex(0x9DB0C4));
  });
  paint(1, 8, "bg_frame_left.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 8, 0), Hex(0x9DB0C4)); });
  paint(1, 8, "bg_frame_right.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 1, 8, 0), Hex(0x9DB0C4)); });
  paint(8, 8, "bg_white.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF)); });
  paint(8, 8, "bar/left_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF));
    c.Fill(RoundBox(7, 0, 8, 8, 0), Hex(0xDDE3EA));
  });
  paint(4 * 19, 19, "btn_max.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kMax); });
  paint(4 * 19, 19, "btn_restore.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kRestore); });
  paint(4 * 19, 19, "btn_menu.png", [](Canvas& c) { DrawCaptionGlyphs(c, 19, Caption::kMenu); });
  // The tab strip: the button's states (normal, hot, pushed or checked, disabled) and icons.
  paint(4 * 81, 72, "btn_toolbar.png", [](Canvas& c) {
    for (int i = 1; i < 3; ++i) {
      const auto plate = RoundBox(i * 81 + 2.5f, 2.5f, (i + 1) * 81 - 2.5f, 69.5f, 5);
      c.Fill(plate, Hex(0xFFFFFF, i == 1 ? 0.16f : 0.28f), i * 81, 0, (i + 1) * 81);
      c.Fill(Ring(plate, 1), Hex(0xFFFFFF, 0.45f), i * 81, 0, (i + 1) * 81);
    }
  });
  const struct {
    const char* name;
    TabIcon kind;
  } tabs[] = {{"icon_my_disk.png", TabIcon::kDisk},          {"icon_view_photo.png", TabIcon::kPhoto},
              {"icon_view_photo_share.png", TabIcon::kPhotoShare}, {"icon_picture_backup.png", TabIcon::kBackup},
              {"icon_safebox.png", TabIcon::kSafebox},       {"icon_mobiledisk.png", TabIcon::kMobile},
              {"icon_functions.png", TabIcon::kFunctions},   {"icon_share.png", TabIcon::kShare}};
  for (const auto& t : tabs) paint(48, 48, t.name, [&](Canvas& c) { DrawTabIcon(c, t.kind); });
  paint(131, 54, "logo.png", [](Canvas& c) {
    const auto cloud = Union(Union(Circle(20, 30, 9), Circle(31, 23, 12)), RoundBox(11, 28, 46, 39, 5));
    c.Fill(cloud, Hex(0xFFFFFF));
    for (int i = 0; i < 3; ++i) c.Fill(RoundBox(56.5f + i * 24, 21.5f, 76.5f + i * 24, 33.5f, 3), Hex(0xFFFFFF, 0.8f));
  });
  paint(26, 14, "new_ic.png", [](Canvas& c) { c.Fill(RoundBox(0.5f, 0.5f, 25.5f, 13.5f, 6), Hex(0xE8453C)); });
  // The user panel: the portrait and its frame, the account and level buttons, the space bar.
  paint(62, 62, "portrait.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 62, 62, 4), Hex(0xDCE6F1));
    c.Fill(Union(Circle(31, 24, 11), RoundBox(12, 38, 50, 70, 16)), Hex(0x9DB3CA));
  });
  paint(74, 74, "portrait_frame.png", [](Canvas& c) {
    c.Fill(Ring(RoundBox(2.5f, 2.5f, 71.5f, 71.5f, 6), 3), Hex(0xFFFFFF, 0.85f));
  });
  paint(4 * 156, 21, "btn_user_setting.png", [](Canvas& c) {
    for (int i = 1; i < 3; ++i)
      c.Fill(RoundBox(i * 156 + 0.5f, 0.5f, (i + 1) * 156 - 0.5f, 20.5f, 3), Hex(0xFFFFFF, i == 1 ? 0.15f : 0.25f), i * 156, 0,
             (i + 1) * 156);
  });
  paint(4 * 34, 17, "btn_frame_dark.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i)
      c.Fill(RoundBox(i * 34 + 0.5f, 0.5f, (i + 1) * 34 - 0.5f, 16.5f, 3), Hex(0x174E86, i == 1 ? 0.75f : 0.55f), i * 34, 0,
             (i + 1) * 34);
  });
  paint(240, 14, "size.png", [](Canvas& c) { DrawSpaceGlyphs(c); });
  paint(2 * 149, 14, "prg_volume_info.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 148.5f, 13.5f, 3), Hex(0x174E86, 0.55f), 0, 0, 149);
    c.Fill(RoundBox(149.5f, 0.5f, 297.5f, 13.5f, 3), VGradient(0, 14, Hex(0x9FE07A), Hex(0x5DBB3A)), 149, 0, 298);
  });
  // The navigation tree.
  const struct {
    const char* name;
    uint32_t colour;
    int mark;
  } rows[] = {{"icon_types.png", 0x5B7FA6, 0}, {"icon_doc.png", 0x3C8DDE, 0},    {"icon_pic.png", 0x3FAE6A, 1},
              {"icon_music.png", 0xE0862F, 2}, {"icon_video.png", 0x9B59B6, 3},  {"icon_my_share.png", 0x2FA3B5, 4},
              {"icon_browser.png", 0x4C6EF5, 4}, {"icon_safeboxs.png", 0xC9962B, 5}, {"icon_recycle.png", 0x7F8C99, 6},
              {"icon_history_ic.png", 0x6A7F96, 0}, {"icon_mydisk.png", 0x2F80D1, 4}};
  for (const auto& r : rows) paint(16, 16, r.name, [&](Canvas& c) { DrawTreeIcon(c, r.colour, r.mark); });
  paint(159, 11, "bg_tree_seperator.png", [](Canvas& c) { c.Fill(RoundBox(10, 5, 149, 6, 0), Hex(0xDDE3EA)); });
  // The rows' state backgrounds, eight frames of 40 px: 2 under the mouse, 3 selected.
  paint(8 * 40, 25, "bg_tree_item.png", [](Canvas& c) {
    c.Fill(RoundBox(2 * 40 + 0.5f, 0.5f, 3 * 40 - 0.5f, 24.5f, 2), Hex(0xE4EEF8), 2 * 40, 0, 3 * 40);
    c.Fill(RoundBox(3 * 40 + 0.5f, 0.5f, 4 * 40 - 0.5f, 24.5f, 2), Hex(0xCFE3F7), 3 * 40, 0, 4 * 40);
    c.Fill(Ring(RoundBox(3 * 40 + 0.5f, 0.5f, 4 * 40 - 0.5f, 24.5f, 2), 1), Hex(0x9CC3EA), 3 * 40, 0, 4 * 40);
  });
  paint(9, 9, "arrow_expanded.png", [](Canvas& c) { c.Fill(Chevron(4.5f, 4.5f, 3, 0, 1.4f), Hex(0x6A7F96)); });
  paint(9, 9, "arrow_collapsed.png", [](Canvas& c) { c.Fill(Chevron(4.5f, 4.5f, 3, 1, 1.4f), Hex(0x6A7F96)); });
  // The status bar: sync states, the transfer-list button and the notice bar.
  paint(16, 16, "icon_sync_ok.png", DrawDoneMark);
  paint(16, 16, "icon_sync_running.png", [](Canvas& c) {
    c.Fill(Ring(Circle(8, 8, 6), 1.8f), kAccent);
    c.Fill(Segment(8, 8, 8, 4.5f, 1.6f), kAccent);
    c.Fill(Segment(8, 8, 10.5f, 9.5f, 1.6f), kAccent);
  });
  paint(16, 16, "icon_sync_pause.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0xE0A22F));
    c.Fill(Union(Segment(6, 5, 6, 11, 1.8f), Segment(10, 5, 10, 11, 1.8f)), Hex(0xFFFFFF));
  });
  paint(16, 16, "icon_sync_error.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7), Hex(0xD64545));
    c.Fill(Union(Segment(8, 4.5f, 8, 9, 1.8f), Circle(8, 11.5f, 1.1f)), Hex(0xFFFFFF));
  });
  paint(4 * 80, 20, "btn_detail_frame.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const auto box = RoundBox(i * 80 + 0.5f, 0.5f, (i + 1) * 80 - 0.5f, 19.5f, 3);
      c.Fill(box, i == 1 ? Hex(0xFFFFFF) : Hex(0xFFFFFF, 0.6f), i * 80, 0, (i + 1) * 80);
      c.Fill(Ring(box, 1), i == 3 ? kDisabled : kBorder, i * 80, 0, (i + 1) * 80);
    }
  });
  // The cloud bar's strip in the file manager.
  paint(24, 39, "zizudodu/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 39, 0), VGradient(0, 39, Hex(0xF7F9FC), Hex(0xE9EEF4)));
    c.Fill(RoundBox(0, 38, 24, 39, 0), Hex(0xD5DDE6));
  });
  paint(28, 28, "zizudodu/def_headimage_zizudodu.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 27.5f, 27.5f, 4), Hex(0xDCE6F1));
    c.Fill(Union(Circle(14, 11, 5), RoundBox(5, 18, 23, 32, 7)), Hex(0x9DB3CA));
  });
  paint(280, 24, "hint.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 279.5f, 23.5f, 4), Hex(0xFFF8E1));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 279.5f, 23.5f, 4), 1), Hex(0xE8C76A));
  });
}

// The signed-out panel of the main window (its login button on the caption band and the
// cloud before the registration link) and the arrow that points at the tasks button.
void PaintSignedOutPanelImages(const PaintFn& paint) {
  const ButtonLook warm[4] = {{Hex(0xFFB54A), Hex(0xF28C1E), Hex(0xD9760F)},
                              {Hex(0xFFC56B), Hex(0xF79A33), Hex(0xD9760F)},
                              {Hex(0xE88419), Hex(0xD9760F), Hex(0xB8620A)},
                              {Hex(0xD5D9DE), Hex(0xC3C8CE), Hex(0xAEB4BB)}};
  paint(4 * 200, 39, "picture_bakcup/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 200, warm); });
  paint(16, 16, "picture_bakcup/icon_yun.png", [](Canvas& c) {
    c.Fill(Union(Union(Circle(6, 9, 3.5f), Circle(10, 7, 4.5f)), RoundBox(2.5f, 8.5f, 14.5f, 13.5f, 2.5f)), Hex(0xFEE65F));
  });
  // Four frames of an arrow bobbing up towards the button above it.
  paint(4 * 15, 14, "new_task_arrow.png", [](Canvas& c) {
    const float lift[4] = {0, 1, 2, 1};
    for (int f = 0; f < 4; ++f) {
      const float x = f * 15 + 7.5f, y = 1.5f + lift[f];
      c.Fill(Union(Polygon({{x, y}, {x + 5.5f, y + 6}, {x - 5.5f, y + 6}}), Segment(x, y + 5, x, y + 10.5f, 3)),
             Hex(0xF28C1E), f * 15, 0, (f + 1) * 15);
    }
  });
}

void PaintMoreMainImages(const PaintFn& paint, const ButtonLook* gray) {
  // The main window's title-bar buttons.
  paint(4 * 19, 19, "btn_skin.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kPen, false); });
  paint(4 * 19, 19, "btn_skin_first.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kPen, true); });
  paint(4 * 19, 19, "btn_lottery.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kGift, false); });
  paint(4 * 19, 19, "btn_task.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kList, false); });
  paint(4 * 19, 19, "btn_feedback.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kDoc, false); });
  paint(4 * 19, 19, "btn_task_new.png", [](Canvas& c) { DrawCaptionGlyph(c, 19, Glyph::kList, true); });  // rewards left
  // The sync folders' rows: the add button (60 x 24), a row's buttons (36 x 24).
  paint(4 * 60, 24, "zizudodu/btn_add.png", [gray](Canvas& c) {
    DrawStrip(c, 60, 4, gray);
    for (int i = 0; i < 4; ++i) c.Fill(GlyphShape(Glyph::kPlus, i * 60 + 30.0f, 12, 8), kGlyphs[i], i * 60, 0, (i + 1) * 60);
  });
  paint(4 * 36, 24, "zizudodu/btn_delete.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kTrash); });
  paint(4 * 36, 24, "zizudodu/btn_openfolder.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kFolder); });
  paint(4 * 36, 24, "zizudodu/btn_setting.png", [](Canvas& c) { DrawGlyphButton(c, 36, Glyph::kGear); });
  for (int on = 0; on < 2; ++on)
    paint(4 * 40, 20, on ? "zizudodu/open.png" : "zizudodu/close.png", [=](Canvas& c) {
      for (int i = 0; i < 4; ++i) {
        const float ox = i * 40.0f;
        const Rgba track = i == 3 ? kDisabled : (on ? (i == 0 ? kAccent : kAccentDark) : Hex(i == 0 ? 0xC5CDD6 : 0xAEB8C3));
        c.Fill(RoundBox(ox + 2, 2, ox + 38, 18, 8), track, i * 40, 0, (i + 1) * 40);
        const float knob = on ? ox + 29 : ox + 11;
        c.Fill(Circle(knob, 10, 6.5f), Hex(0xFFFFFF), i * 40, 0, (i + 1) * 40);
      }
    });
  // The sync settings' folder list, its line, the state icons, the switched-off cover and
  // the introduction's picture (518 x 172 below its title).
  paint(24, 24, "zizudodu/list_bg.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xDDE3EA), 3); });
  paint(472, 2, "zizudodu/line (2).png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 472, 1, 0), Hex(0xDDE3EA)); c.Fill(RoundBox(0, 1, 472, 2, 0), Hex(0xFFFFFF)); });
  paint(16, 16, "zizudodu/ico_working.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7.5f), Hex(0x2E9E45));
    c.Fill(GlyphShape(Glyph::kRefresh, 8, 8, 5.5f), Hex(0xFFFFFF));
  });
  paint(16, 16, "zizudodu/ico_info.png", [](Canvas& c) {
    c.Fill(Circle(8, 8, 7.5f), Hex(0xE8A33D));
    c.Fill(Circle(8, 4.8f, 1.2f), Hex(0xFFFFFF));
    c.Fill(RoundBox(7, 6.8f, 9, 12.5f, 0.8f), Hex(0xFFFFFF));
  });
  paint(24, 24, "zizudodu/disable.png", [](Canvas& c) { DrawPanel(c, Hex(0xF7F9FB, 0.94f), Hex(0xF3F6F9, 0.94f), Hex(0xDDE3EA), 3); });
  paint(518, 172, "zizudodu/wizard_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 518, 172, 0), VGradient(0, 172, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    c.Fill(RoundBox(96, 46, 196, 126, 8), Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kFolder, 146, 86, 30), Hex(0xE8B43D));
    c.Fill(RoundBox(322, 46, 422, 126, 8), Hex(0xFFFFFF));
    c.Fill(GlyphShape(Glyph::kCloud, 372, 86, 34), kAccent);
    c.Fill(GlyphShape(Glyph::kRefresh, 259, 86, 26), Hex(0x2E9E45));
  });
  paint(16, 16, "zizudodu/ico_folder.png", [](Canvas& c) { DrawGlyph(c, Hex(0xE8B43D), Glyph::kFolder, 0.45f); });
  // The cloud bar strip's state icons (14 x 14) and its network icon at three speeds (16 x 16).
  const struct {
    const char* name;
    uint32_t colour;
    Glyph glyph;
  } barStates[] = {{"zizudodu/wancheng.png", 0x2E9E45, Glyph::kCheck},   {"zizudodu/xiazai.png", 0x2B7CD3, Glyph::kDownload},
                   {"zizudodu/shangchuan.png", 0x2B7CD3, Glyph::kUpload}, {"zizudodu/yichang.png", 0xD9443A, Glyph::kCross},
                   {"zizudodu/zanting.png", 0x8C96A3, Glyph::kClock}};
  for (const auto& s : barStates)
    paint(14, 14, s.name, [s](Canvas& c) {
      c.Fill(Circle(7, 7, 6.5f), Hex(s.colour));
      c.Fill(GlyphShape(s.glyph, 7, 7, 4.2f), Hex(0xFFFFFF));
    });
  for (int bars = 1; bars <= 3; ++bars)
    paint(16, 16, ("zizudodu/wangluo" + std::to_string(bars) + ".png").c_str(), [bars](Canvas& c) {
      for (int i = 0; i < 3; ++i)
        c.Fill(RoundBox(2.5f + i * 4.5f, 11.5f - i * 3.5f, 5.5f + i * 4.5f, 14.5f, 0.8f), i < bars ? kAccent : Hex(0xCBD3DC));
    });
  // The file views' folder picture: the status bar's icon while no row or several rows are
  // selected.
  paint(16, 16, "icon_folder.png", [](Canvas& c) { DrawGlyph(c, Hex(0xE8B43D), Glyph::kFolder, 0.45f); });
  // The cloud folder picker's frame, its up button and the copy box's header.
  paint(24, 24, "DlgCloudDirLocakBkgnd.png", [](Canvas& c) { DrawPanel(c, Hex(0xFFFFFF), Hex(0xFFFFFF), kBorder, 3); });
  paint(4 * 24, 24, "btn_up.png", [](Canvas& c) { DrawGlyphButton(c, 24, Glyph::kArrowUp); });
  // The copy box's header is a band as high as its place, the window's text on its left; its
  // drawing of the download keeps to its last 102 pixels.
  paint(420, 39, "copy_header.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 420, 39, 0), VGradient(0, 39, Hex(0xF7F9FB), Hex(0xEEF2F6)));
    c.Fill(RoundBox(0, 38, 420, 39, 0), Hex(0xDDE3EA));
    DrawFileMark(c, 318, 7.5f, 20, Hex(0x9DB6D1));
    for (int d = 0; d < 3; ++d) c.Fill(Circle(350 + d * 10.0f, 19.5f, 2.5f), Hex(0x2F80D1, 0.35f + d * 0.25f));
    DrawFileMark(c, 380, 7.5f, 20, Hex(0x5AA2E6));
  });
  // The upload tile of the hidden pictures, the file prompts' picture and the icon frames.
  paint(3 * 48, 48, "btn_upload_48.png", [](Canvas& c) { DrawUploadTile(c, 48); });
  paint(48, 48, "file_pic.png", [](Canvas& c) { DrawFileMark(c, 10, 4, 28, Hex(0x5AA2E6)); });
  for (int n : {48, 96, 256})
    paint(n, n, ("bg_icon_shadow_" + std::to_string(n) + ".png").c_str(), [=](Canvas& c) {
      const float m = std::max(2.0f, n / 32.0f);
      const auto box = RoundBox(m, m, n - m, n - m, m);
      c.Shadow(box, 0.22f, m * 0.6f);
      c.Fill(box, Hex(0xFFFFFF));
      c.Fill(Ring(box, 1), Hex(0xDDE3EA));
    });
  // The pictures tree's camera node and the menus' icons.
  paint(16, 16, "icon_photo.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kPicture); });
  paint(16, 16, "icon_down_to_cache.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kDownload, 0.4f); });
  paint(4 * 16, 16, "share_link.png", [](Canvas& c) { DrawGlyphStrip(c, 16, [](float, float cx, float cy) { return GlyphShape(Glyph::kShare, cx, cy, 6); }); });
  // The web collection's view button icon, as the bar's open and play icons.
  paint(4 * 24, 24, "share_link/btn_ic_view.png", [](Canvas& c) { DrawGlyphStrip(c, 24, [](float, float cx, float cy) { return GlyphShape(Glyph::kEye, cx, cy, 7); }); });
  // My shares' row menu: view, cancel and copy the link.
  paint(16, 16, "share_link/btn_ic_view_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kEye, 0.4f); });
  paint(16, 16, "share_link/btn_ic_cancel_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kCross, 0.4f); });
  paint(16, 16, "share_link/btn_ic_copy_16.png", [](Canvas& c) { DrawGlyph(c, kAccent, Glyph::kCopy, 0.4f); });
  paint(3 * 16, 16, "close.png", [](Canvas& c) { DrawCloseStrip(c, 16, 3, false); });
  // The albums: their menu, the row overlay, the picker's cell overlays and the tree.
  paint(32, 32, "bg_menu.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 31.5f, 31.5f, 2);
    c.Fill(box, Hex(0xFFFFFF));
    c.Fill(Ring(box, 1), Hex(0xA8B4C0));
  });
  paint(60, 3, "menu_separator.png", [](Canvas& c) { c.Fill(RoundBox(4, 1, 56, 2, 0), Hex(0xDDE3EA)); });
  // The albums' row overlay: the photo cells' eight states, stretched round an album's cover.
  paint(8 * 40, 40, "instagram/album_choose.png", [](Canvas& c) { DrawPhotoOverlays(c, 40); });
  // The add-photo picker's overlay: the row frames with the multi-select check box.
  paint(8 * 16, 16, "instagram/photo_overlay_small.png", [](Canvas& c) {
    DrawPhotoOverlays(c, 16);
    DrawCheckMarks(c, 16, 11.0f, 5.5f, 4.0f);  // clear of the left and bottom edges the frames stretch
  });
  paint(16, 16, "instagram/tree_ic_ablum.png", [](Canvas& c) { DrawGlyphPlate(c, 0x2F80D1, Glyph::kPicture); });
  paint(16, 16, "instagram/tree_ic_hot.png", [](Canvas& c) { DrawGlyphPlate(c, 0xE8603C, Glyph::kFlame); });
  paint(16, 16, "instagram/tree_ic_share.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kPeople); });
  // The picture lists' shared mark (state icon 6), in a picture's corner.
  paint(24, 24, "icon_share_256.png", [](Canvas& c) { DrawGlyphPlate(c, 0x3FA65A, Glyph::kShare); });
  paint(16, 16, "instagram/tree_ic_instagram.png", [](Canvas& c) { DrawGlyphPlate(c, 0x7A5CC7, Glyph::kHeart); });
  paint(3 * 40, 28, "instagram/tree_select.png", [](Canvas& c) { DrawRowFrames(c, 40, 3); });
}
