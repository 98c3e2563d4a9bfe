// skinart's dialogs: the share link, the extra tools, the page turn, the automatic backup, the
// safe box and the new group.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "skinart.h"

namespace {

// The share-link dialog and the my-shares view: state icons, the spinner, the blue
// buttons, the page tabs, the social sites' marks, the recipient chips' icons and close
// button, the remark icons, the dotted line, the message panel, the "copied" tip and the
// mixed-share icons.
void DrawLetterMark(Canvas& c, Rgba fill, int glyph) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  c.Fill(RoundBox(0.5f, 0.5f, w - 0.5f, h - 0.5f, w * 0.25f), fill);
  const Rgba white = Hex(0xFFFFFF);
  switch (glyph) {
    case 0: c.Fill(Ring(Circle(w / 2, h / 2, w * 0.26f), 1.6f), white); break;                     // a ring
    case 1: c.Fill(Segment(w * 0.3f, h * 0.3f, w * 0.7f, h * 0.7f, 2.0f), white); break;            // a stroke
    case 2: c.Fill(RoundBox(w * 0.28f, h * 0.28f, w * 0.72f, h * 0.72f, 1.5f), white); break;       // a square
    default: c.Fill(Circle(w / 2, h / 2, w * 0.18f), white); break;                                 // a dot
  }
}

}  // namespace

void PaintShareLinkImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(48, 48, "share_link/ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(48, 48, "share_link/ok_lock.png", [](Canvas& c) {
    DrawStatusIcon(c, Status::kOk, 1);
    c.Fill(RoundBox(30.5f, 32.5f, 44.5f, 44.5f, 2), Hex(0xE8A33D));
    c.Fill(Ring(RoundBox(33.5f, 26.5f, 41.5f, 36.5f, 4), 1.8f), Hex(0xE8A33D), 0, 24, 48, 34);
  });
  paint(48, 48, "share_link/error.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(8 * 16, 16, "share_link/loading.png", [](Canvas& c) { DrawSpinner(c, 16, 8); });
  paint(4 * 120, 35, "share_link/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 120, blue); });
  paint(4 * 120, 26, "share_link/btn_common_tab.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  paint(4 * 120, 26, "share_link/btn_common_tab_first.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  const struct {
    const char* name;
    uint32_t colour;
    int glyph;
  } sites[] = {{"share_link/sina.png", 0xE6162D, 0},   {"share_link/tencent.png", 0x1DA1F2, 3},
               {"share_link/qzone.png", 0xF5B700, 2},  {"share_link/renren.png", 0x005EAC, 1},
               {"share_link/douban.png", 0x2E963D, 2}, {"share_link/kaixin.png", 0xD33A31, 3}};
  for (const auto& site : sites)
    paint(16, 16, site.name, [&](Canvas& c) { DrawLetterMark(c, Hex(site.colour), site.glyph); });
  paint(14, 14, "share_link/icon_email.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 2.5f, 13.5f, 11.5f, 1.5f), Hex(0x5AA2E6));
    c.Fill(Union(Segment(1.5f, 3.5f, 7, 8, 1.2f), Segment(7, 8, 12.5f, 3.5f, 1.2f)), Hex(0xFFFFFF));
  });
  paint(14, 14, "share_link/icon_mobile.png", [](Canvas& c) {
    c.Fill(RoundBox(3.5f, 0.5f, 10.5f, 13.5f, 1.5f), Hex(0x4CAF50));
    c.Fill(RoundBox(4.5f, 2.0f, 9.5f, 10.0f, 0.5f), Hex(0xFFFFFF));
  });
  paint(14, 14, "share_link/icon_warning.png", [](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(x - 7) * 1.15f - (y - 1), y - 13); }, Hex(0xE8A33D));
    c.Fill(Segment(7, 5, 7, 9, 1.4f), Hex(0xFFFFFF));
    c.Fill(Circle(7, 11, 0.9f), Hex(0xFFFFFF));
  });
  paint(3 * 11, 11, "share_link/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 3; ++i) {
      const float cx = i * 11 + 5.5f, k = 3.0f;
      c.Fill(Union(Segment(cx - k, 5.5f - k, cx + k, 5.5f + k, 1.3f), Segment(cx - k, 5.5f + k, cx + k, 5.5f - k, 1.3f)),
             i == 0 ? Hex(0x9AA6B2) : Hex(i == 1 ? 0xD9534F : 0xB52B27), i * 11, 0, (i + 1) * 11);
    }
  });
  paint(16, 16, "share_link/comment_ok.png", [](Canvas& c) {
    c.Fill(Union(Segment(3, 8.5f, 6.5f, 12, 1.8f), Segment(6.5f, 12, 13, 4, 1.8f)), Hex(0x4CAF50));
  });
  paint(16, 16, "share_link/comment_cancel.png", [](Canvas& c) {
    c.Fill(Union(Segment(4, 4, 12, 12, 1.8f), Segment(4, 12, 12, 4, 1.8f)), Hex(0xD9534F));
  });
  paint(405, 1, "share_link/dotline.png", [](Canvas& c) {
    for (int x = 0; x < c.width(); x += 4) c.Fill(RoundBox(x + 0.0f, 0, x + 2.0f, 1, 0), Hex(0xC9CFD6));
  });
  paint(24, 24, "share_link/send_msg_bkgnd.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), Hex(0xF7F9FB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), 1), Hex(0xDDE3EA));
  });
  paint(66, 30, "share_link/SucTips.png", [](Canvas& c) {
    c.Fill(Union(RoundBox(0.5f, 0.5f, 65.5f, 23.5f, 4),
                 [](float x, float y) { return std::max(std::abs(x - 33) - (30 - y) * 0.9f, 23 - y); }),
           Hex(0x4CAF50));
    c.Fill(Union(Segment(25, 12, 30, 17, 2), Segment(30, 17, 41, 6, 2)), Hex(0xFFFFFF));
  });
  for (const auto& [name, side] : {std::pair{"share_link/mix16.png", 16}, std::pair{"share_link/mix48.png", 48}}) {
    paint(side, side, name, [side = side](Canvas& c) {
      const float s = static_cast<float>(side);
      c.Fill(RoundBox(s * 0.28f, s * 0.08f, s * 0.92f, s * 0.78f, s * 0.08f), Hex(0xA9C4E3));
      c.Fill(RoundBox(s * 0.08f, s * 0.24f, s * 0.72f, s * 0.94f, s * 0.08f), Hex(0x5AA2E6));
    });
  }
}

// The extra tools: the duplicate list's group shading, tree lines and strike lines, and the
// speed test's dial and its centre cap.
void PaintExtraToolImages(const PaintFn& paint) {
  paint(2 * 8, 8, "duplicate_check/item_bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 8, 0), Hex(0xFFFFFF), 0, 0, 8, 8);
    c.Fill(RoundBox(8, 0, 16, 8, 0), Hex(0xF2F7FC), 8, 0, 16, 8);
  });
  paint(2 * 8, 1, "duplicate_check/separator.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 8, 1, 0), Hex(0x8C9AAB), 0, 0, 8, 1);
    c.Fill(RoundBox(8, 0, 16, 1, 0), Hex(0xE03C3C), 8, 0, 16, 1);
  });
  // First, middle and last row of a group: a vertical line with a branch to the row.
  paint(3 * 16, 30, "duplicate_check/tree.png", [](Canvas& c) {
    const Rgba line = Hex(0xA9B6C4);
    for (int f = 0; f < 3; ++f) {
      const float ox = f * 16.0f;
      const float top = f == 0 ? 15 : 0, bottom = f == 2 ? 15 : 30;
      c.Fill(Segment(ox + 7, top, ox + 7, bottom, 1), line, f * 16, 0, (f + 1) * 16, 30);
      c.Fill(Segment(ox + 7, 15, ox + 15, 15, 1), line, f * 16, 0, (f + 1) * 16, 30);
    }
  });
  // The speed gauge: a ring scale of 240 degrees from 150 degrees clockwise, with ticks.
  paint(200, 200, "speed_test/dial.png", [](Canvas& c) {
    c.Fill(Circle(100, 100, 96), Hex(0xF4F7FA));
    c.Fill(Ring(Circle(100, 100, 96), 2), Hex(0xD5DDE6));
    for (int i = 0; i <= 20; ++i) {
      const float a = (150.0f + i * 12.0f) * 3.14159265f / 180.0f;
      const float inner = i % 4 == 0 ? 70.0f : 76.0f;
      c.Fill(Segment(100 + inner * std::cos(a), 100 + inner * std::sin(a), 100 + 84 * std::cos(a),
                     100 + 84 * std::sin(a), i % 4 == 0 ? 2.0f : 1.0f),
             Hex(0x8C9AAB));
    }
  });
  paint(24, 24, "speed_test/center.png", [](Canvas& c) {
    c.Fill(Circle(12, 12, 10), kAccent);
    c.Fill(Circle(12, 12, 4), Hex(0xFFFFFF));
  });
}

namespace {

// The guide's page turn: the folded corner at nine sizes, the tall curl that travels across
// the page, and the white background of the animation window.
void DrawPageFlap(Canvas& c) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The back of the turned page: the triangle below the diagonal, darker towards the fold.
  c.Fill([w, h](float x, float y) { return std::max({-x, y - h, x * h - y * w}) / std::max(w, h); },
         VGradient(0, h, Hex(0xF7F9FB), Hex(0xD5DDE6)));
  c.Fill(Segment(0, 0, w, h, 1.2f), Hex(0xA9B6C4, 0.8f));
}

}  // namespace

void PaintPageTurnImages(const PaintFn& paint) {
  for (int n = 2; n <= 10; ++n) {
    const int w = 83 * (n - 1) / 9, h = 84 * (n - 1) / 9;
    const std::string name = "turn_page/turn_page_" + std::to_string(n) + ".png";
    paint(std::max(w, 4), std::max(h, 4), name.c_str(), DrawPageFlap);
  }
  paint(85, 400, "turn_page/turn_page_max.png", DrawPageFlap);
}

// The automatic backup: its rows' pause and delete buttons, the guide's picture and the
// task states' icons.
void PaintAutoBackupImages(const PaintFn& paint) {
  paint(8 * 24, 24, "auto_backup/btn_upload.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPause); });
  paint(8 * 24, 24, "auto_backup/btn_delete.png", [](Canvas& c) { DrawRowButton(c, RowButton::kCancel); });
  paint(320, 200, "auto_backup/guide.png", [](Canvas& c) {
    DrawThumbnail(c);
    const auto cloud = Union(Union(Circle(150, 130, 18), Circle(172, 118, 24)), RoundBox(134, 128, 200, 148, 8));
    c.Fill(cloud, kAccentLight);
    c.Fill(Union(Segment(168, 150, 168, 126, 3), Union(Segment(168, 122, 158, 132, 3), Segment(168, 122, 178, 132, 3))),
           Hex(0xFFFFFF));
  });
  paint(16, 16, "auto_backup/finish.png", DrawDoneMark);
  paint(16, 16, "auto_backup/sync.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 1); });
  paint(16, 16, "auto_backup/compare.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 1); });
  paint(16, 16, "auto_backup/fail.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(16, 16, "auto_backup/none.png", [](Canvas& c) { DrawStatusIcon(c, Status::kPause, 1); });
}

// The safe box's pages: the welcome and lock picture, the enable and enter buttons, the
// password box, the file page's bands, navigation and toolbar buttons and their icons.
// Button strips come in four frames (normal, hot, pushed, disabled).

// Four frames of one glyph in the control glyph colours.
void DrawGlyphStrip(Canvas& c, int fw, const GlyphFn& glyph) {
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw;
    c.Fill(glyph(ox, ox + fw / 2.0f, c.height() / 2.0f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

namespace {

void DrawSafeBoxPicture(Canvas& c) {
  const auto body = RoundBox(22.5f, 30.5f, 152.5f, 160.5f, 14);
  c.Shadow(body, 0.18f, 4);
  c.Fill(body, VGradient(30, 160, Hex(0xD9B45A), Hex(0xB8892A)));
  c.Fill(Ring(body, 2), Hex(0x8E6A1F));
  const auto door = RoundBox(38.5f, 46.5f, 136.5f, 144.5f, 8);
  c.Fill(door, VGradient(46, 144, Hex(0xE7C877), Hex(0xC99A37)));
  c.Fill(Ring(door, 1.5f), Hex(0x9C7525));
  c.Fill(Circle(87.5f, 95.5f, 22), Hex(0xF4E3B2));
  c.Fill(Ring(Circle(87.5f, 95.5f, 22), 3), Hex(0x8E6A1F));
  for (int k = 0; k < 8; ++k) {
    const float a = k * 3.14159265f / 4;
    c.Fill(Segment(87.5f + 12 * std::cos(a), 95.5f + 12 * std::sin(a), 87.5f + 18 * std::cos(a), 95.5f + 18 * std::sin(a), 2),
           Hex(0x8E6A1F));
  }
  c.Fill(Circle(87.5f, 95.5f, 5), Hex(0x8E6A1F));
  c.Fill(RoundBox(128.5f, 84.5f, 134.5f, 108.5f, 2), Hex(0x8E6A1F));
  for (float x : {40.5f, 118.5f}) c.Fill(RoundBox(x, 160.5f, x + 16, 170.5f, 3), Hex(0x8E6A1F));
}

// A flat toolbar button background: a plate when hot or pushed; with a drop-down arrow.
void DrawToolbarBack(Canvas& c, int fw, bool dropDown) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    if (i == 1 || i == 2) c.Fill(Ring(RoundBox(i * fw + 1.5f, 1.5f, (i + 1) * fw - 1.5f, c.height() - 1.5f, 3), 1),
                                 Hex(0x9FBEDF), i * fw, 0, (i + 1) * fw);
    if (dropDown) c.Fill(Chevron((i + 1) * fw - 9.0f, c.height() / 2.0f, 3, 0, 1.4f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

}  // namespace

// Two people side by side, the group mark: a head and shoulders each, the front one larger.
std::function<float(float, float)> GroupPeople(float cx, float cy, float k) {
  const auto person = [](float x, float y, float s) {
    return Union(Circle(x, y - 3.2f * s, 2.1f * s), RoundBox(x - 3.6f * s, y - 0.4f * s, x + 3.6f * s, y + 4 * s, 2.2f * s));
  };
  return Union(person(cx - 2.6f * k, cy - 0.4f * k, 0.8f * k), person(cx + 1.4f * k, cy + 0.4f * k, k));
}

// The group card and the join guide: the card's panel, head, notice mark, close and edit
// buttons, the space bar; the guide's banner, check marks and its sign-in style button; the
// upload dialog's picture.
void PaintNewGroupImages(const PaintFn& paint, const ButtonLook blue[4]) {
  paint(314, 181, "NewGroup/card_bk.png", [](Canvas& c) {
    const auto body = RoundBox(0.5f, 0.5f, 313.5f, 180.5f, 4);
    c.Fill(body, VGradient(0, 181, Hex(0xFFFFFF), Hex(0xF6F8FA)));
    c.Fill([=](float x, float y) { return std::max(body(x, y), y - 10.0f); }, Hex(0x2F80D1, 0.10f));
    c.Fill(RoundBox(9, 141, 305, 142, 0), Hex(0xE3E8EE));
    c.Fill(Ring(body, 1), kBorder);
  });
  paint(43, 43, "NewGroup/card_head.png", [](Canvas& c) {
    const auto plate = RoundBox(0.5f, 0.5f, 42.5f, 42.5f, 5);
    c.Fill(plate, VGradient(0, 43, kAccentLight, kAccent));
    c.Fill(GroupPeople(21.5f, 22, 3.2f), Hex(0xFFFFFF));
  });
  paint(17, 15, "NewGroup/card_notice.png", [](Canvas& c) {
    c.Fill(RoundBox(1.5f, 1.5f, 15.5f, 13.5f, 2), Hex(0xE8A33D));
    for (float y : {5.0f, 8.5f}) c.Fill(Segment(4.5f, y, 12.5f, y, 1.4f), Hex(0xFFFFFF));
  });
  paint(4 * 22, 22, "NewGroup/card_close.png", [](Canvas& c) {
    const Rgba glyphs[4] = {Hex(0x9AA6B2), Hex(0xD9534F), Hex(0xB52B27), kDisabled};
    for (int i = 0; i < 4; ++i) {
      const float cx = i * 22 + 11.0f, cy = 11, k = 4;
      if (i == 1 || i == 2) c.Fill(Circle(cx, cy, 9), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * 22, 0, (i + 1) * 22);
      c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f)),
             glyphs[i], i * 22, 0, (i + 1) * 22);
    }
  });
  paint(4 * 17, 17, "NewGroup/card_modify.png", [](Canvas& c) {
    DrawGlyphStrip(c, 17, [](float, float cx, float cy) {
      return Union(Segment(cx - 4, cy + 4, cx + 3.5f, cy - 3.5f, 2.2f), Segment(cx - 5, cy + 5.5f, cx + 5, cy + 5.5f, 1));
    });
  });
  paint(2 * 60, 15, "NewGroup/card_space_progress.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(414, 96, "NewGroup/pic.png", [](Canvas& c) {
    const auto band = RoundBox(0.5f, 0.5f, 413.5f, 95.5f, 6);
    c.Fill(band, VGradient(0, 96, Hex(0xEEF5FD), Hex(0xDCEAF9)));
    const auto cloud = Union(Union(Circle(62, 56, 17), Circle(86, 44, 23)), RoundBox(44, 52, 128, 73, 10));
    c.Fill(cloud, Hex(0xFFFFFF));
    c.Fill(GroupPeople(86, 58, 3.4f), kAccent);
    for (int i = 0; i < 3; ++i)  // lines standing in for the guide's words
      c.Fill(RoundBox(160.5f, 26.5f + i * 16, (i == 0 ? 380.5f : 330.5f - i * 30), 33.5f + i * 16, 3),
             Hex(i == 0 ? 0x2F80D1 : 0x9DB6D1, i == 0 ? 0.85f : 0.7f));
    c.Fill(Ring(band, 1), Hex(0xC9DCF0));
  });
  // The check overlay of a guide button: 8 frames of 20 x 20 in one row (unchecked normal,
  // hot, pushed, disabled, then the same checked).
  paint(8 * 20, 20, "NewGroup/checkbox.png", [](Canvas& c) {
    const Rgba rims[4] = {Hex(0x8C9AAB), kAccent, kAccentDark, kDisabled};
    for (int f = 0; f < 8; ++f) {
      const int i = f % 4;
      const bool checked = f >= 4;
      const float cx = f * 20 + 10.0f, cy = 10;
      const auto dot = Circle(cx, cy, 8.5f);
      const Rgba marked[4] = {kAccent, kAccentLight, kAccentDark, kDisabled};
      c.Fill(dot, checked ? marked[i] : Hex(0xFFFFFF, 0.9f), f * 20, 0, (f + 1) * 20);
      c.Fill(Ring(dot, 1.2f), checked ? Hex(0xFFFFFF) : rims[i], f * 20, 0, (f + 1) * 20);
      if (checked)
        c.Fill(Union(Segment(cx - 4, cy, cx - 1.2f, cy + 3, 2), Segment(cx - 1.2f, cy + 3, cx + 4.2f, cy - 3.2f, 2)),
               Hex(0xFFFFFF), f * 20, 0, (f + 1) * 20);
    }
  });
  paint(4 * 126, 38, "login_relate/btn_login.png", [&](Canvas& c) { DrawButtonStrip(c, 126, blue); });
  // The upload dialog's picture: files travelling into the cloud.
  paint(459, 47, "file_operater_pic.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 459, 47, 0), VGradient(0, 47, Hex(0xF7F9FB), Hex(0xEEF2F6)));
    for (int i = 0; i < 2; ++i) {
      const float x = 40 + i * 12.0f, y = 8 + i * 3.0f;
      c.Fill(RoundBox(x, y, x + 24, y + 30, 2), Hex(0xFFFFFF));
      c.Fill(Ring(RoundBox(x, y, x + 24, y + 30, 2), 1), kBorder);
    }
    for (int d = 0; d < 5; ++d) c.Fill(Circle(120 + d * 40.0f, 23.5f, 3), Hex(0x2F80D1, 0.25f + d * 0.15f));
    const auto cloud = Union(Union(Circle(360, 28, 10), Circle(378, 20, 14)), RoundBox(350, 26, 408, 38, 6));
    c.Fill(cloud, kAccent);
  });
}

void PaintSafeBoxImages(const PaintFn& paint) {
  const ButtonLook gold[4] = {{Hex(0xF2B34A), Hex(0xE39A1F), Hex(0xC7841A)},
                              {Hex(0xF7C266), Hex(0xEAA532), Hex(0xC7841A)},
                              {Hex(0xD98E17), Hex(0xE6A233), Hex(0xA86D12)},
                              {Hex(0xDDE3E9), Hex(0xD0D7DE), kDisabled}};
  paint(175, 180, "extend_functions/safe_img.png", DrawSafeBoxPicture);
  paint(4 * 182, 44, "extend_functions/btn_kaiqi.png", [&](Canvas& c) { DrawButtonStrip(c, 182, gold); });
  paint(4 * 95, 44, "extend_functions/btn_shuru.png", [&](Canvas& c) { DrawButtonStrip(c, 95, gold); });
  paint(4 * 40, 44, "login_relate/edit_login_box.png", [](Canvas& c) { DrawEditFrames(c, 40, 4.5f, 3); });
  // The address band and the toolbar band above the list.
  paint(24, 37, "bar/bg_address_ex.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 37, 0), VGradient(0, 37, Hex(0xFAFBFD), Hex(0xEEF2F6)));
    c.Fill(RoundBox(0, 36, 24, 37, 0), Hex(0xDDE3EA));
  });
  paint(24, 32, "bar/bg_tool_bar.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 24, 32, 0), Hex(0xF7F9FB));
    c.Fill(RoundBox(0, 31, 24, 32, 0), Hex(0xDDE3EA));
  });
  paint(4 * 39, 30, "bar/btn_back.png", [](Canvas& c) {
    DrawToolbarBack(c, 39, false);
    DrawGlyphStrip(c, 39, [](float, float cx, float cy) {
      return Union(Segment(cx + 2, cy - 6, cx - 4, cy, 2), Segment(cx - 4, cy, cx + 2, cy + 6, 2));
    });
  });
  paint(4 * 39, 30, "bar/btn_next.png", [](Canvas& c) {
    DrawToolbarBack(c, 39, false);
    DrawGlyphStrip(c, 39, [](float, float cx, float cy) { return Chevron(cx, cy, 6, 1, 2); });
  });
  paint(4 * 104, 28, "bar/btn_refresh_frame.png", [](Canvas& c) { DrawToolbarBack(c, 104, false); });
  paint(4 * 80, 24, "instagram/btn_toolbar_bk.png", [](Canvas& c) { DrawToolbarBack(c, 80, false); });
  paint(4 * 80, 24, "instagram/btn_toolbar_down_bk.png", [](Canvas& c) { DrawToolbarBack(c, 80, true); });
  const struct {
    const char* name;
    GlyphFn glyph;
  } icons[] = {
      {"bar/icon_refresh.png",
       [](float, float cx, float cy) { return Union(Ring(Circle(cx, cy, 5.5f), 1.7f), Segment(cx + 5.5f, cy - 4, cx + 5.5f, cy, 1.7f)); }},
      {"instagram/btn_ic_add.png",
       [](float, float cx, float cy) { return Union(Segment(cx - 5, cy, cx + 5, cy, 2), Segment(cx, cy - 5, cx, cy + 5, 2)); }},
      {"bar/btn_icon_download.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx, cy - 6, cx, cy + 3, 2), Chevron(cx, cy + 1, 4, 0, 2)), Segment(cx - 6, cy + 7, cx + 6, cy + 7, 2));
       }},
      {"bar/btn_turn_disk.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy, cx + 4, cy, 2), Chevron(cx + 2, cy, 4, 1, 2)), Segment(cx + 7, cy - 6, cx + 7, cy + 6, 2));
       }},
      {"bar/btn_open.png",
       [](float, float cx, float cy) { return Ring(RoundBox(cx - 7, cy - 5, cx + 7, cy + 6, 1.5f), 1.8f); }},
      {"bar/btn_play.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 3, cy - 6, cx - 3, cy + 6, 2), Segment(cx - 3, cy - 6, cx + 6, cy, 2)),
                      Segment(cx + 6, cy, cx - 3, cy + 6, 2));
       }},
      {"bar/btn_lock.png",
       [](float, float cx, float cy) {
         return Union(RoundBox(cx - 6, cy - 1, cx + 6, cy + 7, 1.5f), Ring(RoundBox(cx - 4, cy - 8, cx + 4, cy + 2, 4), 1.8f));
       }},
      {"bar/btn_list_sort_type.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy - 4, cx + 6, cy - 4, 1.6f), Segment(cx - 6, cy, cx + 3, cy, 1.6f)),
                      Segment(cx - 6, cy + 4, cx, cy + 4, 1.6f));
       }},
      // The net-disk view's side-bar button: a double chevron towards where the pane goes.
      {"bar/btn_unexpand.png",
       [](float, float cx, float cy) {
         auto left = [](float x, float y) {
           return Union(Segment(x + 2, y - 4, x - 2, y, 1.8f), Segment(x - 2, y, x + 2, y + 4, 1.8f));
         };
         return Union(left(cx - 2, cy), left(cx + 3, cy));
       }},
      {"bar/btn_expand.png",
       [](float, float cx, float cy) { return Union(Chevron(cx - 3, cy, 4, 1, 1.8f), Chevron(cx + 2, cy, 4, 1, 1.8f)); }},
      {"bar/btn_list_show_list.png",
       [](float, float cx, float cy) {
         return Union(Union(Segment(cx - 6, cy - 4, cx + 6, cy - 4, 1.6f), Segment(cx - 6, cy, cx + 6, cy, 1.6f)),
                      Segment(cx - 6, cy + 4, cx + 6, cy + 4, 1.6f));
       }},
      // The view button's icons of the icon sizes: more, smaller tiles for the smaller size.
      {"bar/btn_list_show_icon_48.png",
       [](float, float cx, float cy) {
         return Union(Union(RoundBox(cx - 7, cy - 7, cx - 1, cy - 1, 1), RoundBox(cx + 1, cy - 7, cx + 7, cy - 1, 1)),
                      Union(RoundBox(cx - 7, cy + 1, cx - 1, cy + 7, 1), RoundBox(cx + 1, cy + 1, cx + 7, cy + 7, 1)));
       }},
      {"bar/btn_list_show_icon_96.png",
       [](float, float cx, float cy) {
         return Union(RoundBox(cx - 7, cy - 6, cx - 1, cy + 6, 1), RoundBox(cx + 1, cy - 6, cx + 7, cy + 6, 1));
       }},
      {"bar/btn_list_show_icon_256.png",
       [](float, float cx, float cy) { return RoundBox(cx - 7, cy - 7, cx + 7, cy + 7, 1.5f); }},
  };
  for (const auto& icon : icons) paint(4 * 24, 24, icon.name, [&](Canvas& c) { DrawGlyphStrip(c, 24, icon.glyph); });
}

// The picture viewer: a dark full-screen stage, glyph buttons in four states (normal, hot,
// pushed, disabled) and the thumbnail strip's frames.
void DrawStageButton(Canvas& c, int fw, const std::function<void(Canvas&, float ox, Rgba ink)>& glyph) {
  const Rgba inks[4] = {Hex(0xD8DCE0), Hex(0xFFFFFF), Hex(0xA9C9EE), Hex(0x5A5F66)};
  for (int i = 0; i < 4; ++i) {
    const float ox = i * fw;
    if (i == 1 || i == 2)
      c.Fill(RoundBox(ox + 2, 2, ox + fw - 2, c.height() - 2, 4), Hex(0xFFFFFF, i == 1 ? 0.12f : 0.2f), i * fw, 0, (i + 1) * fw);
    glyph(c, ox, inks[i]);
  }
}
