// skinart's file lists, picture lists and operation history: row states, header cells, sort
// arrows, badges, the scroll bar and the photo overlays.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "skinart.h"

// ---- the file lists' images ----

// Row background states, one frame each (band i is state i): 0 focus, 1 hot focus,
// 2 hot, 3 selected with focus or pressed, 4 unused, 5 selected without focus.
void DrawRowStates(Canvas& c, int fw) {
  const struct {
    Rgba fill, rim;
    bool any;
  } states[6] = {{Hex(0xFFFFFF, 0), Hex(0x9CC3EA), true}, {Hex(0xE5F3FF), Hex(0x9CC3EA), true},
                 {Hex(0xE5F3FF), Hex(0xE5F3FF), true},    {Hex(0xCCE8FF), Hex(0x99D1FF), true},
                 {Hex(0xFFFFFF, 0), Hex(0xFFFFFF, 0), false}, {Hex(0xD9D9D9), Hex(0xD9D9D9), true}};
  for (int i = 0; i < 6; ++i) {
    if (!states[i].any) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 2);
    c.Fill(box, states[i].fill, i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, 1), states[i].rim, i * fw, 0, (i + 1) * fw);
  }
}

// Header cells: normal, hot, pressed; a divider on the right.
void DrawHeaderCells(Canvas& c, int fw) {
  const Rgba tops[3] = {Hex(0xFFFFFF), Hex(0xF2F8FE), Hex(0xDCE7F3)};
  const Rgba bottoms[3] = {Hex(0xF1F4F8), Hex(0xDDEBF8), Hex(0xEAF1F8)};
  for (int i = 0; i < 3; ++i) {
    const float l = i * fw, r = (i + 1) * fw;
    c.Fill([=](float x, float y) { return std::max({l - x, x - r, -y, y - c.height()}); },
           VGradient(0, c.height(), tops[i], bottoms[i]), i * fw, 0, (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max({l - x, x - r, c.height() - 1.0f - y}); }, kBorder, i * fw, 0,
           (i + 1) * fw);
    c.Fill([=](float x, float y) { return std::max({r - 2.0f - x, x - (r - 1), 4.0f - y, y - (c.height() - 4.0f)}); },
           Hex(0xD5DCE4), i * fw, 0, (i + 1) * fw);
  }
}

// The sort arrow: up (ascending) and down (descending).
void DrawSortArrows(Canvas& c, int fw) {
  for (int i = 0; i < 2; ++i) {
    const float cx = i * fw + fw / 2.0f, top = 1.5f, bottom = c.height() - 1.5f;
    const float tipY = i == 0 ? top : bottom, baseY = i == 0 ? bottom : top;
    c.Fill(Union(Segment(cx - 3.5f, baseY, cx, tipY, 1.6f), Segment(cx, tipY, cx + 3.5f, baseY, 1.6f)), Hex(0x6B7C8E),
           i * fw, 0, (i + 1) * fw);
  }
}

// A round badge with a cross (cancel) or a bar (remove), by state.
void DrawRowBadge(Canvas& c, int fw, int frames, bool cross) {
  const Rgba fills[4] = {Hex(0x8A97A5), Hex(0xD9534F), Hex(0xB52B27), kDisabled};
  for (int i = 0; i < frames; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, rad = fw / 2.0f - 1;
    c.Fill(Circle(cx, cy, rad), fills[i], i * fw, 0, (i + 1) * fw);
    const float k = rad * 0.45f;
    const auto mark = cross ? Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f))
                            : Segment(cx - k, cy, cx + k, cy, 1.8f);
    c.Fill(mark, Hex(0xFFFFFF), i * fw, 0, (i + 1) * fw);
  }
}

// Progress under a large icon: the track, then the fill.
void DrawRowProgress(Canvas& c, int fw) {
  const float h = static_cast<float>(c.height());
  c.Fill(RoundBox(0.5f, 0.5f, fw - 0.5f, h - 0.5f, h / 2 - 0.5f), Hex(0xDCE3EA), 0, 0, fw);
  c.Fill(RoundBox(fw + 0.5f, 0.5f, 2 * fw - 0.5f, h - 0.5f, h / 2 - 0.5f), VGradient(0, h, kAccentLight, kAccent), fw, 0,
         2 * fw);
}

// The count badge: a red pill.
void DrawCountBadge(Canvas& c) {
  c.Fill(RoundBox(0.5f, 0.5f, c.width() - 0.5f, c.height() - 0.5f, c.height() / 2.0f - 0.5f), Hex(0xE5484D));
}

// The frame behind small thumbnails: a white plate with a rim and a soft shadow.
void DrawIconFrame(Canvas& c) {
  const auto plate = RoundBox(3, 3, c.width() - 3, c.height() - 3, 3);
  c.Shadow(plate, 0.18f, 1.5f);
  c.Fill(plate, Hex(0xFFFFFF));
  c.Fill(Ring(plate, 1), Hex(0xD5DCE4));
}

// The placeholder tile's upload button: normal, hot, pressed: a dashed-looking plate
// with a plus.
void DrawUploadTile(Canvas& c, int fw) {
  const Rgba fills[3] = {Hex(0xF5F8FB), Hex(0xE8F2FC), Hex(0xD6E6F7)};
  for (int i = 0; i < 3; ++i) {
    const float l = i * fw + 4.5f, r = (i + 1) * fw - 4.5f;
    const auto plate = RoundBox(l, 4.5f, r, c.height() - 4.5f, 6);
    c.Fill(plate, fills[i], i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(plate, 1.2f), Hex(0xA9BCD0), i * fw, 0, (i + 1) * fw);
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, k = fw / 6.0f;
    c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 3), Segment(cx, cy - k, cx, cy + k, 3)), kAccent, i * fw, 0, (i + 1) * fw);
  }
}

// The corner animation: a page corner that turns down further frame by frame.
void DrawTurnPage(Canvas& c, int fw, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float fold = 10.0f + i * (fw - 16.0f) / std::max(1, frames - 1);
    const float right = (i + 1) * fw - 0.5f;
    // The turned-down triangle in the top-right corner, with its shadow.
    auto corner = [=](float x, float y) {
      const float d = ((right - x) + y - fold) / 1.41421f;
      return std::max({d, x - right, -y});
    };
    c.Shadow(corner, 0.25f, 2.0f);
    c.Fill(corner, VGradient(0, fold, Hex(0xFFFFFF), Hex(0xD7E3EF)), i * fw, 0, (i + 1) * fw);
    c.Fill(Segment(right - fold, 0.5f, right, fold, 1.0f), Hex(0xA9BCD0), i * fw, 0, (i + 1) * fw);
  }
}

// ---- the picture lists and the operation history ----

namespace {

// A chevron pointing up (the group and history arrows when open).
std::function<float(float, float)> ChevronUp(float cx, float cy, float s, float width) {
  return Union(Segment(cx - s, cy + s / 2, cx, cy - s / 2, width), Segment(cx, cy - s / 2, cx + s, cy + s / 2, width));
}

}  // namespace

// The lists' and containers' scroll bars: a grid of cells `w` wide and `h` tall, columns
// normal, hot, pressed and a spare copy of normal; rows up arrow, down arrow, track, thumb
// caps (its rounded top and bottom halves), thumb grip and thumb body. Every pixel is opaque:
// the lists copy the cells as they are.
void DrawListScrollBar(Canvas& c, int w, int h) {
  const Rgba track = Hex(0xF2F4F7), edge = Hex(0xE3E7EC);
  const Rgba thumbs[4] = {Hex(0xC9D2DC), Hex(0xAEBBC9), Hex(0x8FA0B3), Hex(0xC9D2DC)};
  const Rgba arrowBacks[4] = {track, Hex(0xE4E9EF), Hex(0xD3DBE4), track};
  const Rgba arrows[4] = {Hex(0x8A96A3), Hex(0x5F6B78), Hex(0x3E4A57), Hex(0x8A96A3)};
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (int col = 0; col < 4; ++col) {
    const int x0 = col * w, x1 = x0 + w;
    const float l = static_cast<float>(x0) + 3.5f, r = static_cast<float>(x1) - 3.5f, cx = x0 + fw / 2;
    for (int row = 0; row < 6; ++row) {
      const int y0 = row * h, y1 = y0 + h;
      const float top = static_cast<float>(y0), cy = top + fh / 2;
      const Rgba back = row <= 1 ? arrowBacks[col] : track;
      c.Fill(RoundBox(x0 - 1.0f, y0 - 1.0f, x1 + 1.0f, y1 + 1.0f, 0), back, x0, y0, x1, y1);
      c.Fill(RoundBox(x0 - 1.0f, y0 - 1.0f, x0 + 1.0f, y1 + 1.0f, 0), edge, x0, y0, x1, y1);
      switch (row) {
        case 0: c.Fill(ChevronUp(cx, cy, 3.5f, 1.6f), arrows[col], x0, y0, x1, y1); break;
        case 1:
          c.Fill(Union(Segment(cx - 3.5f, cy - 1.75f, cx, cy + 1.75f, 1.6f), Segment(cx, cy + 1.75f, cx + 3.5f, cy - 1.75f, 1.6f)),
                 arrows[col], x0, y0, x1, y1);
          break;
        case 3: c.Fill(RoundBox(l, top + 0.5f, r, y1 - 0.5f, (r - l) / 2), thumbs[col], x0, y0, x1, y1); break;
        case 4:
        case 5:
          c.Fill(RoundBox(l, top - 2, r, y1 + 2.0f, 0), thumbs[col], x0, y0, x1, y1);
          if (row == 4)
            for (float dy : {-3.0f, 0.0f, 3.0f})
              c.Fill(Segment(l + 2.5f, cy + dy, r - 2.5f, cy + dy, 1), Mix(thumbs[col], arrows[col], 0.6f), x0, y0, x1, y1);
          break;
        default: break;
      }
    }
  }
}

// The thumbnail list's state overlays, one frame each, drawn nine-grid over a cell:
// 0 none, 1 hot, 2 pressed, 3 selected, 4 selected and hot, 5 the focus mark; 6 and 7
// repeat the selected looks.
void DrawPhotoOverlays(Canvas& c, int fw) {
  const struct {
    Rgba rim;
    float width;
    Rgba fill;
  } looks[8] = {{Hex(0, 0), 0, Hex(0, 0)},
                {Hex(0x7FB6EA), 2, Hex(0x2F80D1, 0.08f)},
                {kAccentDark, 2, Hex(0x1F63A8, 0.16f)},
                {kAccent, 3, Hex(0x2F80D1, 0.10f)},
                {kAccentLight, 3, Hex(0x2F80D1, 0.16f)},
                {Hex(0x9CC3EA), 1, Hex(0, 0)},
                {kAccent, 3, Hex(0x2F80D1, 0.10f)},
                {kAccentLight, 3, Hex(0x2F80D1, 0.16f)}};
  for (int i = 0; i < 8; ++i) {
    if (looks[i].width <= 0) continue;
    const auto box = RoundBox(i * fw + 0.5f, 0.5f, (i + 1) * fw - 0.5f, c.height() - 0.5f, 3);
    c.Fill(box, looks[i].fill, i * fw, 0, (i + 1) * fw);
    c.Fill(Ring(box, looks[i].width), looks[i].rim, i * fw, 0, (i + 1) * fw);
  }
}

namespace {

// A group's fold button: normal, hot, pressed, disabled; a chevron down (fold) or up.
void DrawGroupButton(Canvas& c, int fw, bool up) {
  for (int i = 0; i < 4; ++i) {
    DrawButtonPlate(c, i, fw);
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f;
    c.Fill(up ? ChevronUp(cx, cy, 4, 1.6f) : Chevron(cx, cy, 4, 0, 1.6f), kGlyphs[i], i * fw, 0, (i + 1) * fw);
  }
}

// The history's kind icons: a round plate of the kind's colour with its glyph.
enum class Kind { kAdd, kChange, kDelete, kRename, kMove, kShare };
void DrawKindIcon(Canvas& c, Kind kind) {
  const float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = w / 2 - 0.5f;
  const Rgba plates[6] = {Hex(0x3FA65A), Hex(0x2F80D1), Hex(0xD9534F), Hex(0xE0962B), Hex(0x7A5CC7), Hex(0x19A3A3)};
  c.Fill(Circle(cx, cy, r), plates[static_cast<int>(kind)]);
  const Rgba white = Hex(0xFFFFFF);
  const float k = r * 0.5f;
  switch (kind) {
    case Kind::kAdd:
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 1.6f), Segment(cx, cy - k, cx, cy + k, 1.6f)), white);
      break;
    case Kind::kChange:  // a pencil stroke
      c.Fill(Segment(cx - k, cy + k, cx + k, cy - k, 2.0f), white);
      break;
    case Kind::kDelete:
      c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.6f), Segment(cx - k, cy + k, cx + k, cy - k, 1.6f)), white);
      break;
    case Kind::kRename:  // a text cursor
      c.Fill(Union(Segment(cx, cy - k, cx, cy + k, 1.4f),
                   Union(Segment(cx - k / 2, cy - k, cx + k / 2, cy - k, 1.2f), Segment(cx - k / 2, cy + k, cx + k / 2, cy + k, 1.2f))),
             white);
      break;
    case Kind::kMove:  // an arrow to the right
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy, 1.6f), Chevron(cx + k / 2, cy, k / 2, 1, 1.6f)), white);
      break;
    case Kind::kShare:  // three linked dots
      c.Fill(Union(Segment(cx - k, cy, cx + k, cy - k, 1.0f), Segment(cx - k, cy, cx + k, cy + k, 1.0f)), white);
      c.Fill(Union(Circle(cx - k, cy, 1.8f), Union(Circle(cx + k, cy - k, 1.8f), Circle(cx + k, cy + k, 1.8f))), white);
      break;
  }
}

// A small round close button: normal, hot, pressed.
void DrawCloseBadge(Canvas& c, int fw) {
  const Rgba glyphs[3] = {Hex(0x9AA6B2), Hex(0xD9534F), Hex(0xB52B27)};
  for (int i = 0; i < 3; ++i) {
    const float cx = i * fw + fw / 2.0f, cy = c.height() / 2.0f, k = 3.5f;
    if (i > 0) c.Fill(Circle(cx, cy, 8), Hex(i == 1 ? 0xFBE3E2 : 0xF6CFCD), i * fw, 0, (i + 1) * fw);
    c.Fill(Union(Segment(cx - k, cy - k, cx + k, cy + k, 1.5f), Segment(cx - k, cy + k, cx + k, cy - k, 1.5f)), glyphs[i],
           i * fw, 0, (i + 1) * fw);
  }
}

}  // namespace

void PaintPictureListAndHistoryImages(const PaintFn& paint) {
  // The thumbnail list (named as the picture views pass them).
  paint(32, 32, "photo_view/bg_photo_view.png", [](Canvas& c) { c.Fill(RoundBox(0, 0, 32, 32, 0), Hex(0xF7F9FB)); });
  paint(40, 40, "photo_view/bg_group.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 40, 40, 0), VGradient(0, 40, Hex(0xFFFFFF), Hex(0xF1F4F8)));
    c.Fill(RoundBox(0, 38.5f, 40, 40, 0), Hex(0xDDE3EA));
  });
  // The empty web collections: an empty picture frame, drawn in the middle of the list.
  paint(160, 120, "photo_view/bg_no_item.png", [](Canvas& c) {
    const auto frame = RoundBox(30.5f, 20.5f, 129.5f, 99.5f, 6);
    c.Shadow(frame, 0.10f, 4);
    c.Fill(frame, Hex(0xFFFFFF));
    c.Fill(Ring(frame, 1.5f), Hex(0xB8C3CF));
    c.Fill(Polygon({{42, 88}, {68, 56}, {86, 76}, {98, 64}, {118, 88}}), Hex(0xD5DDE6));
    c.Fill(Circle(104, 40, 7), Hex(0xE3E9EF));
  });
  paint(8 * 24, 24, "instagram/photo_overlay.png", [](Canvas& c) { DrawPhotoOverlays(c, 24); });
  paint(2 * 40, 8, "prg_file_sync_info_48.png", [](Canvas& c) { DrawRowProgress(c, 40); });
  paint(40, 40, "instagram/list_virtual_overlay.png", [](Canvas& c) {
    const auto plate = RoundBox(0.5f, 0.5f, 39.5f, 39.5f, 6);
    c.Fill(plate, Hex(0xFFFFFF, 0.55f));
    c.Fill(Ring(plate, 1.2f), Hex(0xA9BCD0));
  });
  paint(4 * 20, 20, "instagram/photo_down.png", [](Canvas& c) { DrawGroupButton(c, 20, false); });
  paint(4 * 20, 20, "instagram/photo_up.png", [](Canvas& c) { DrawGroupButton(c, 20, true); });
  paint(24, 24, "instagram/edit_album_input.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2);
    c.Fill(box, Hex(0xFFFFFF));
    c.Fill(Ring(box, 1), kAccent);
  });
  paint(96, 96, "instagram/photo_default.png", DrawThumbnail);
  paint(48, 48, "icon_vedio_96.png", [](Canvas& c) {
    c.Fill(Circle(24, 24, 22), Hex(0x000000, 0.55f));
    c.Fill([](float x, float y) { return std::max({18 - x, (x - 18) * 0.5f + std::abs(y - 24) - 12 * 0.5f - 6}); },
           Hex(0xFFFFFF));
  });
  paint(32, 32, "instagram/hot_add_ic.png", [](Canvas& c) {
    c.Fill(Circle(16, 16, 15), kAccent);
    c.Fill(Union(Segment(9, 16, 23, 16, 3), Segment(16, 9, 16, 23, 3)), Hex(0xFFFFFF));
  });
  // The operation history's rows.
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"dynamic_file/icon_add.png", Kind::kAdd},       {"dynamic_file/icon_change.png", Kind::kChange},
               {"dynamic_file/icon_delete.png", Kind::kDelete}, {"dynamic_file/icon_rename.png", Kind::kRename},
               {"dynamic_file/icon_move.png", Kind::kMove},     {"dynamic_file/icon_share.png", Kind::kShare}};
  for (const auto& k : kinds) paint(18, 18, k.name, [&](Canvas& c) { DrawKindIcon(c, k.kind); });
  paint(20, 20, "dynamic_file/bg.png", [](Canvas& c) {
    c.Fill(RoundBox(0, 0, 20, 20, 0), Hex(0xFFFFFF));
    c.Fill(RoundBox(0, 19, 20, 20, 0), Hex(0xEEF1F4));
  });
  paint(2 * 9, 9, "dynamic_file/arrow.png", [](Canvas& c) {
    c.Fill(Chevron(4.5f, 4.5f, 3.2f, 0, 1.4f), Hex(0x8C9AAB), 0, 0, 9);
    c.Fill(ChevronUp(13.5f, 4.5f, 3.2f, 1.4f), Hex(0x8C9AAB), 9, 0, 18);
  });
  paint(11, 5, "dynamic_file_up.png", [](Canvas& c) {
    c.Fill([](float x, float y) { return std::max(std::abs(x - 5.5f) - y, y - 5); }, Hex(0xF3F6F9));
  });
  paint(20, 20, "dynamic_list_expand_bg.png", [](Canvas& c) {
    const auto box = RoundBox(0.5f, 0.5f, 19.5f, 19.5f, 2);
    c.Fill(Ring(box, 1), Hex(0xE1E6EC));
  });
  // The suggestions drop-down's delete button.
  paint(3 * 24, 24, "share_link/btn_close2.png", [](Canvas& c) { DrawCloseBadge(c, 24); });
}
