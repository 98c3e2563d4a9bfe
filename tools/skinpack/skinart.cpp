// skinart: draws the images of the default skin and writes them as PNG files.
//
//   skinart OUTPUT_FOLDER
//   skinart --theme N OUTPUT_FOLDER   the images theme N (1 to 5) replaces
//
// Every shape is drawn from its signed distance (rounded boxes, circles, strokes),
// which gives clean anti-aliased edges at any size; colours blend "over" in straight
// alpha and the files are RGBA PNGs. The output is the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "skinart.h"

namespace {

// A paint function that writes each image as a PNG under `out`; `ok` turns false when
// one cannot be written.
PaintFn Painter(const fs::path& out, bool& ok) {
  return [out, &ok](int w, int h, const char* name, const std::function<void(Canvas&)>& draw) {
    Canvas c(w, h);
    draw(c);
    if (!c.WritePng(out / name)) {
      std::fprintf(stderr, "skinart: cannot write %s\n", (out / name).c_str());
      ok = false;
    }
  };
}

// The themes beside the default skin (indexes 1 to 5 of the skin chooser): each repaints the
// main window's caption, the dialog frames and its preview in its own colours; everything
// else comes from the default package.
struct ThemeColours {
  uint32_t light, accent, edge;
};
constexpr ThemeColours kThemes[] = {
    {0x6CC07A, 0x3FA34D, 0x2F7D3A},  // 1 green
    {0xF3A35B, 0xE67E22, 0xB8621A},  // 2 orange
    {0xAE86DC, 0x8E5BC8, 0x6C4599},  // 3 purple
    {0xE87C95, 0xD9486A, 0xA83651},  // 4 rose
    {0x737E8A, 0x46505C, 0x333A43},  // 5 graphite
};

int PaintThemeImages(int theme, const fs::path& out) {
  if (theme < 1 || theme > static_cast<int>(sizeof(kThemes) / sizeof(kThemes[0]))) {
    std::fprintf(stderr, "skinart: no theme %d\n", theme);
    return 2;
  }
  const ThemeColours& t = kThemes[theme - 1];
  const Rgba light = Hex(t.light), accent = Hex(t.accent);
  bool ok = true;
  const PaintFn paint = Painter(out, ok);
  paint(120, 80, "thumbnail.png", [&](Canvas& c) { DrawThemeThumbnail(c, light, accent); });
  PaintCaptionBand(paint, light, accent, Hex(t.edge, 0.9f));
  paint(80, 180, "bg_common_frame.png", [&](Canvas& c) { DrawDialogFrame(c, 35, light, accent); });
  paint(80, 120, "bg_messagebox_frame.png", [&](Canvas& c) { DrawDialogFrame(c, 35, light, accent); });
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--intro") return PaintIntroImages(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--theme") return PaintThemeImages(std::atoi(argv[2]), argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--icon") {
    // The program's icon alone, SIZE pixels square: the picture its links and windows show.
    const int side = std::atoi(argv[2]);
    if (side < 16 || side > 512) return 2;
    Canvas c(side, side);
    DrawAppIcon(c);
    return c.WritePng(argv[3]) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: skinart OUTPUT_FOLDER | --theme N OUTPUT_FOLDER | --intro OUTPUT_FOLDER | --icon SIZE FILE\n");
    return 2;
  }
  const fs::path out = argv[1];
  bool ok = true;
  // Draws one image of w x h pixels and writes it under its name.
  const PaintFn paint = Painter(out, ok);
  const ButtonLook blue[4] = {{kAccentLight, kAccent, kAccentDark},
                              {Hex(0x74B4EE), Hex(0x3D8FDE), kAccentDark},
                              {kAccentDark, kAccent, Hex(0x174E86)},
                              {Hex(0xDDE3E9), Hex(0xD0D7DE), kDisabled}};
  const ButtonLook gray[4] = {{Hex(0xFFFFFF), Hex(0xECEFF3), kBorder},
                              {Hex(0xFFFFFF), Hex(0xE1EBF6), Hex(0x7FA9D6)},
                              {Hex(0xDCE3EA), Hex(0xEDF1F5), Hex(0x7F8C99)},
                              {Hex(0xF4F5F7), Hex(0xF0F1F3), Hex(0xD9DEE3)}};

  paint(64, 96, "public/dlg_bg.png", [](Canvas& c) { DrawFrame(c, 7, 35); });
  paint(4 * 80, 24, "public/btn_blue.png", [&](Canvas& c) { DrawButtonStrip(c, 80, blue); });
  paint(4 * 80, 24, "public/btn_gray.png", [&](Canvas& c) { DrawButtonStrip(c, 80, gray); });
  paint(4 * 28, 24, "public/btn_close.png", [](Canvas& c) { DrawCaptionButton(c, 28, true); });
  paint(4 * 28, 24, "public/btn_min.png", [](Canvas& c) { DrawCaptionButton(c, 28, false); });
  paint(60, 30, "public/checkbox.png", [](Canvas& c) { DrawMarks(c, false); });
  paint(60, 30, "public/radiobox.png", [](Canvas& c) { DrawMarks(c, true); });
  paint(16, 16, "public/icon_app.png", DrawAppIcon);
  paint(48, 48, "public/icon_app_big.png", DrawAppIcon);
  paint(12 * 24, 24, "public/anim_loading.png", [](Canvas& c) { DrawSpinner(c, 24); });
  paint(24, 24, "public/group_frame.png", DrawGroupFrame);
  // The control buttons' glyphs and the lists' background.
  paint(4 * 16, 16, "public/combo_arrow.png", [](Canvas& c) { DrawDropArrow(c, 16); });
  paint(4 * 24, 24, "public/search_btn.png", [](Canvas& c) { DrawSearchButton(c, 24); });
  // The net-disk view's search box: the magnifier, and the cross while a text stands in it.
  paint(4 * 24, 24, "edit_common_searchicon.png", [](Canvas& c) { DrawSearchButton(c, 24); });
  paint(4 * 24, 24, "edit_common_clearicon.png", [](Canvas& c) { DrawClearButton(c, 24); });
  paint(14, 14, "public/path_arrow.png", [](Canvas& c) { DrawPathArrow(c, 1); });
  paint(14, 14, "public/path_arrow_down.png", [](Canvas& c) { DrawPathArrow(c, 0); });
  paint(2 * 12, 12, "public/tree_collapsed.png", [](Canvas& c) { DrawExpandBox(c, 12, false); });
  paint(2 * 12, 12, "public/tree_expanded.png", [](Canvas& c) { DrawExpandBox(c, 12, true); });
  paint(7, 9, "public/menu_arrow.png", DrawSubMenuMark);
  paint(32, 32, "public/list_bg.png", [](Canvas& c) { DrawListBackground(c, 4); });
  paint(120, 80, "thumbnail.png", DrawThumbnail);
  // The file lists' images, named as the views load them.
  paint(6 * 40, 22, "list_status_bg.png", [](Canvas& c) { DrawRowStates(c, 40); });
  paint(3 * 60, 27, "list_title.png", [](Canvas& c) { DrawHeaderCells(c, 60); });
  paint(2 * 12, 7, "list_title_arrow.png", [](Canvas& c) { DrawSortArrows(c, 12); });
  paint(22, 14, "bg_count.png", DrawCountBadge);
  paint(64, 64, "bg_icon_256.png", DrawIconFrame);
  paint(4 * 16, 16, "btn_item_cancel_48.png", [](Canvas& c) { DrawRowBadge(c, 16, 4, true); });
  paint(3 * 16, 16, "btn_item_romove.png", [](Canvas& c) { DrawRowBadge(c, 16, 3, false); });
  paint(2 * 60, 6, "prg_detail_info.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(3 * 96, 96, "btn_item_upload.png", [](Canvas& c) { DrawUploadTile(c, 96); });
  paint(8 * 50, 50, "turn_page/turn_page_normal.png", [](Canvas& c) { DrawTurnPage(c, 50, 8); });
  // The common dialogs: frames, shadow, buttons, icons and the toast's panel.
  paint(80, 120, "bg_messagebox_frame.png", [](Canvas& c) { DrawDialogFrame(c, 35, kAccentLight, kAccent); });
  paint(80, 120, "bg_messagebox_frame2.png", [](Canvas& c) { DrawDialogFrame(c, 35, Hex(0x6F8AA6), Hex(0x4D6987)); });
  paint(80, 120, "bg_messagebox_frame3.png", [](Canvas& c) { DrawDialogFrame(c, 0, kAccent, kAccent); });
  paint(80, 180, "bg_common_frame.png", [](Canvas& c) { DrawDialogFrame(c, 35, kAccentLight, kAccent); });
  paint(40, 40, "bg_main_shadow.png", DrawDropShadow);
  paint(4 * 80, 24, "btn_common_button1.png", [&](Canvas& c) { DrawButtonStrip(c, 80, gray); });
  paint(4 * 80, 24, "btn_common_button2.png", [&](Canvas& c) { DrawButtonStrip(c, 80, blue); });
  paint(4 * 19, 19, "btn_close.png", [](Canvas& c) { DrawCaptionButton(c, 19, true); });
  paint(4 * 19, 19, "btn_min.png", [](Canvas& c) { DrawCaptionButton(c, 19, false); });
  paint(4 * 12, 12, "sec_upload/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 12.0f, s = 3.5f;
      const Rgba glyph = i == 0 ? Hex(0x8C9AAB) : (i == 3 ? kDisabled : Hex(0xD64545));
      c.Fill(Union(Segment(ox + 6 - s, 6 - s, ox + 6 + s, 6 + s, 1.5f), Segment(ox + 6 - s, 6 + s, ox + 6 + s, 6 - s, 1.5f)),
             glyph, i * 12, 0, (i + 1) * 12);
    }
  });
  paint(16, 16, "icon_common_icon.png", DrawAppIcon);
  paint(50, 50, "Tavelo.png", DrawAppIcon);
  paint(50, 50, "update_sts_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  // The manual update check: its up-to-date icon and the frames of its waiting sign.
  paint(50, 50, "update_sts_ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(10 * 48, 48, "waiting2.png", [](Canvas& c) { DrawSpinner(c, 48, 10); });
  paint(60, 60, "prize/bg_space_tip.png", DrawTipPanel);
  paint(10 * 40, 40, "waiting.png", [](Canvas& c) { DrawSpinner(c, 40, 10); });
  paint(12 * 36, 36, "player/loading.png", [](Canvas& c) { DrawSpinner(c, 36); });
  paint(60, 60, "player/bg_waiting.png", DrawTipPanel);
  paint(60, 30, "checkbox.png", [](Canvas& c) { DrawMarks(c, false); });
  paint(60, 30, "radiobox.png", [](Canvas& c) { DrawMarks(c, true); });
  paint(4 * 16, 16, "combo_box.png", [](Canvas& c) { DrawDropArrow(c, 16); });
  // The new-folder dialog: the edit's background (normal, hot, focused, disabled) and the
  // warning shown to group members.
  paint(4 * 24, 24, "edit_common.png", [](Canvas& c) { DrawEditFrames(c, 24, 0.5f, 2); });
  paint(24, 24, "PhoneInstaller/MsgIcon/msg_icon_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  // The open-file box: the bar's track and fill, and the percent bubble above it.
  paint(2 * 60, 18, "prg_copy.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(33, 19, "progress_tip.png", [](Canvas& c) {
    c.Fill(Union(RoundBox(0.5f, 0.5f, 32.5f, 14.5f, 3),
                 [](float x, float y) { return std::max(std::abs(x - 16.5f) - (19 - y) * 0.9f, 14 - y); }),
           Hex(0xEEF5FD));
  });
  // The desktop-shortcut bar.
  paint(24, 24, "shortcut/bg_tip.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2), VGradient(0, 24, Hex(0xFFF8E1), Hex(0xFDEFC3)));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 2), 1), Hex(0xE8C76A));
  });
  paint(4 * 20, 20, "shortcut/btn_close.png", [](Canvas& c) {
    for (int i = 0; i < 4; ++i) {
      const float ox = i * 20.0f, s = 4.5f;
      c.Fill(Union(Segment(ox + 10 - s, 10 - s, ox + 10 + s, 10 + s, 1.6f), Segment(ox + 10 - s, 10 + s, ox + 10 + s, 10 - s, 1.6f)),
             i == 0 ? Hex(0x9A8A5A) : (i == 3 ? kDisabled : Hex(0xC0392B)), i * 20, 0, (i + 1) * 20);
    }
  });
  paint(4 * 70, 25, "shortcut/btn_yes.png", [&](Canvas& c) { DrawButtonStrip(c, 70, blue); });
  paint(4 * 70, 25, "shortcut/btn_no.png", [&](Canvas& c) { DrawButtonStrip(c, 70, gray); });
  // The about box's pictures and the placeholder view's panel.
  paint(200, 48, "login_about_title.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 4.5f, 40.5f, 44.5f, 8), VGradient(4, 44, kAccentLight, kAccent));
    const auto cloud = Union(Union(Circle(15, 27, 6), Circle(23, 22, 8)), RoundBox(9, 26, 32, 33, 3));
    c.Fill(cloud, Hex(0xFFFFFF));
    for (int i = 0; i < 4; ++i)  // a bar of the product's colours standing in for its name
      c.Fill(RoundBox(52.5f + i * 36, 16.5f, 84.5f + i * 36, 31.5f, 3), Hex(i % 2 ? 0x5AA2E6 : 0x2F80D1, 0.85f));
  });
  paint(96, 96, "login_about_icon.png", DrawAppIcon);
  paint(24, 24, "bg_share_left_pane.png", [](Canvas& c) {
    c.Fill(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), Hex(0xF7F9FB));
    c.Fill(Ring(RoundBox(0.5f, 0.5f, 23.5f, 23.5f, 3), 1), Hex(0xDDE3EA));
  });
  // The transfer list: panels, tabs, progress, status icons and row buttons.
  paint(24, 24, "bg_common_tab.png", DrawGroupFrame);
  paint(4 * 120, 26, "btn_common_tab.png", [](Canvas& c) { DrawTabStrip(c, 120); });
  paint(2 * 60, 18, "prg_detail_all.png", [](Canvas& c) { DrawRowProgress(c, 60); });
  paint(6 * 52, 51, "status_icon_syncing.png", [](Canvas& c) { DrawStatusIcon(c, Status::kSyncing, 6); });
  paint(52, 51, "status_icon_ok.png", [](Canvas& c) { DrawStatusIcon(c, Status::kOk, 1); });
  paint(52, 51, "status_icon_pause.png", [](Canvas& c) { DrawStatusIcon(c, Status::kPause, 1); });
  paint(52, 51, "status_icon_warning.png", [](Canvas& c) { DrawStatusIcon(c, Status::kWarning, 1); });
  paint(16, 16, "icon_sync_done.png", DrawDoneMark);
  paint(4 * 17, 6 * 18, "list_scroll_v.png", [](Canvas& c) { DrawListScrollBar(c, 17, 18); });
  paint(8 * 24, 24, "prize/trans_prior.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPrior); });
  paint(8 * 24, 24, "prize/trans_pause.png", [](Canvas& c) { DrawRowButton(c, RowButton::kPause); });
  paint(8 * 24, 24, "prize/trans_cancel.png", [](Canvas& c) { DrawRowButton(c, RowButton::kCancel); });
  PaintPictureListAndHistoryImages(paint);
  PaintMainWindowImages(paint);
  PaintShareLinkImages(paint, blue);
  PaintExtraToolImages(paint);
  PaintPageTurnImages(paint);
  PaintAutoBackupImages(paint);
  PaintSafeBoxImages(paint);
  PaintNewGroupImages(paint, blue);
  PaintPictureViewerImages(paint);
  PaintPlayerImages(paint);
  PaintAlbumViewImages(paint);
  PaintFloatingWindowImages(paint);
  PaintChooserPropertyAndTipImages(paint);
  // The picture backup window, its lists and prompts.
  PaintPictureBackupImages(paint);
  // The reward windows, the user guide, the share groups and the address bar, the phone
  // and photo import windows, the extra functions and the lottery, and the rest of the
  // main window's and dialogs' pictures.
  PaintRewardImages(paint);
  PaintGuideImages(paint, blue);
  PaintNetDiskViewImages(paint, blue);
  PaintGroupAndBarImages(paint, blue, gray);
  PaintDeviceImages(paint, blue, gray);
  PaintFunctionAndLotteryImages(paint, blue);
  PaintMoreMainImages(paint, gray);
  PaintSignedOutPanelImages(paint);
  return ok ? 0 : 1;
}
