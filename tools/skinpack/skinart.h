// What skinart's drawing files share: the shapes, the common controls, the looks and colours
// of the default skin, and every family's paint function.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "skinart_canvas.h"

// State frames: normal, hot, pushed, disabled.
struct ButtonLook {
  Rgba top, bottom, border;
};

// Status icons of the transfer list (frames of the canvas height in width).
enum class Status { kSyncing, kOk, kPause, kWarning };

// The transfer rows' hover buttons: 8 frames, as the lists read them: normal, hot,
// pushed, disabled, then the same four toggled on. A disabled button is not drawn.
enum class RowButton { kPrior, kPause, kCancel };

// Writes one image: width, height, file name (folders with "/"), drawing.
using PaintFn = std::function<void(int, int, const char*, const std::function<void(Canvas&)>&)>;

// A glyph's shape in one frame: the frame's left edge ox and its centre (cx, cy).
using GlyphFn = std::function<std::function<float(float, float)>(float ox, float cx, float cy)>;

// The glyphs of the icons and buttons below, drawn in a box of half size s round (cx, cy).
enum class Glyph {
  kCheck, kCross, kPlus, kFolder, kGear, kRefresh, kTrash, kStar, kShare, kUpload, kDownload, kEye,
  kLock, kClock, kPhone, kPicture, kNote, kFilm, kDoc, kGlobe, kCloud, kPeople, kSearch, kGift,
  kList, kHeart, kCard, kPen, kFlame, kSpeed, kCopy, kArrowUp, kBroom, kSignIn
};

// Colours of the default skin.
inline constexpr Rgba kAccent = Hex(0x2F80D1);
inline constexpr Rgba kAccentDark = Hex(0x1F63A8);
inline constexpr Rgba kAccentLight = Hex(0x5AA2E6);
inline constexpr Rgba kBorder = Hex(0xB9C4D0);
inline constexpr Rgba kDisabled = Hex(0xC9CFD6);
// Glyph colours of the small control buttons: normal, hot, pushed, disabled.
inline constexpr Rgba kGlyphs[4] = {Hex(0x5A6B7D), kAccent, kAccentDark, kDisabled};
// The warm colours of the reward windows (the prize texts are brown on cream).
inline constexpr ButtonLook kWarm[4] = {{Hex(0xFFB648), Hex(0xF08A1C), Hex(0xD4720E)},
                                      {Hex(0xFFC566), Hex(0xF59A2E), Hex(0xD4720E)},
                                      {Hex(0xE8841A), Hex(0xF29A36), Hex(0xB85F0A)},
                                      {Hex(0xE9E1D6), Hex(0xDDD3C6), Hex(0xCFC4B5)}};

// Signed distances (negative inside).
std::function<float(float, float)> RoundBox(float l, float t, float r, float b, float radius);
std::function<float(float, float)> Circle(float cx, float cy, float radius);
// A stroke along the segment a-b of the given width, with round ends.
std::function<float(float, float)> Segment(float ax, float ay, float bx, float by, float width);
std::function<float(float, float)> Ring(std::function<float(float, float)> shape, float width);
std::function<float(float, float)> Union(std::function<float(float, float)> a, std::function<float(float, float)> b);
std::function<Rgba(float, float)> VGradient(float top, float bottom, Rgba a, Rgba b);
// Window frame: a 7-pixel soft shadow, a rounded body with a 35-pixel title band.
void DrawFrame(Canvas& c, int margin, int band);
void DrawButtonStrip(Canvas& c, int fw, const ButtonLook looks[4]);
// An edit box's frames (normal, hot, focused, disabled), `inset` pixels clear above and below.
void DrawEditFrames(Canvas& c, int fw, float inset, float radius);
// Title bar buttons: transparent until hot, then a rounded plate behind the glyph.
void DrawCaptionButton(Canvas& c, int fw, bool close);
// Check and radio marks: 8 frames of 15 x 15 in two rows of four (unchecked, then checked).
void DrawMarks(Canvas& c, bool radio);
// A small cloud in a rounded square: the program's icon.
void DrawAppIcon(Canvas& c);
// Loading spinner: one frame per dot (12 unless asked), the bright dot moves round one
// step per frame.
void DrawSpinner(Canvas& c, int fw, int frames = 12);
// The group box frame: a thin rounded border to be drawn as a nine-grid.
void DrawGroupFrame(Canvas& c);
// The theme preview: a miniature window in the theme's colours.
void DrawThemeThumbnail(Canvas& c, Rgba light, Rgba accent);
void DrawThumbnail(Canvas& c);
// The space picture's glyph strip: each character in the column range the client reads
// it from (from - to), drawn as strokes in white on transparent.
void DrawSpaceGlyphs(Canvas& c);
// A chevron of two strokes meeting at the tip; dir 0 points down, 1 right.
std::function<float(float, float)> Chevron(float cx, float cy, float s, int dir, float width);
// The plate behind a hot or pushed control button (none when normal or disabled).
void DrawButtonPlate(Canvas& c, int i, int fw);
// The combo box's arrow button: four frames with a down chevron.
void DrawDropArrow(Canvas& c, int fw);
// The search box's button: four frames with a magnifier.
void DrawSearchButton(Canvas& c, int fw);
// The search box's button while it clears the text: four frames with a cross.
void DrawClearButton(Canvas& c, int fw);
// One chevron in a single frame (the path bar's segment arrows).
void DrawPathArrow(Canvas& c, int dir);
// The tree's expand box: two frames (normal, hot), a plus when collapsed, a minus
// when expanded.
void DrawExpandBox(Canvas& c, int fw, bool expanded);
// The menu's sub-menu mark: a small triangle pointing right.
void DrawSubMenuMark(Canvas& c);
// The background of drop-down lists and menus: a white body with a rim, inside a
// soft shadow of `shadow` pixels on every side (the list's shadow edges).
void DrawListBackground(Canvas& c, int shadow);
// Row background states, one frame each (band i is state i): 0 focus, 1 hot focus,
// 2 hot, 3 selected with focus or pressed, 4 unused, 5 selected without focus.
void DrawRowStates(Canvas& c, int fw);
// Header cells: normal, hot, pressed; a divider on the right.
void DrawHeaderCells(Canvas& c, int fw);
// The sort arrow: up (ascending) and down (descending).
void DrawSortArrows(Canvas& c, int fw);
// A round badge with a cross (cancel) or a bar (remove), by state.
void DrawRowBadge(Canvas& c, int fw, int frames, bool cross);
// Progress under a large icon: the track, then the fill.
void DrawRowProgress(Canvas& c, int fw);
// The count badge: a red pill.
void DrawCountBadge(Canvas& c);
// The frame behind small thumbnails: a white plate with a rim and a soft shadow.
void DrawIconFrame(Canvas& c);
// The placeholder tile's upload button: normal, hot, pressed: a dashed-looking plate
// with a plus.
void DrawUploadTile(Canvas& c, int fw);
// The corner animation: a page corner that turns down further frame by frame.
void DrawTurnPage(Canvas& c, int fw, int frames);
// The dialogs' frames: like the window frame; the third has no title band.
void DrawDialogFrame(Canvas& c, int band, Rgba top, Rgba bottom);
// The drop shadow around a dialog: only the soft edge, nothing inside.
void DrawDropShadow(Canvas& c);
// The toast's panel: white, rounded, a thin accent border and a soft edge.
void DrawTipPanel(Canvas& c);
void DrawStatusIcon(Canvas& c, Status status, int frames);
void DrawRowButton(Canvas& c, RowButton kind);
// A tab strip: 4 frames (normal, hot, selected, disabled) of rounded-top tabs.
void DrawTabStrip(Canvas& c, int fw);
// A small check mark for finished rows.
void DrawDoneMark(Canvas& c);
// The lists' and containers' scroll bars: a grid of cells `w` wide and `h` tall, columns
// normal, hot, pressed and a spare copy of normal; rows up arrow, down arrow, track, thumb
// caps (its rounded top and bottom halves), thumb grip and thumb body. Every pixel is opaque:
// the lists copy the cells as they are.
void DrawListScrollBar(Canvas& c, int w, int h);
// The thumbnail list's state overlays, one frame each, drawn nine-grid over a cell:
// 0 none, 1 hot, 2 pressed, 3 selected, 4 selected and hot, 5 the focus mark; 6 and 7
// repeat the selected looks.
void DrawPhotoOverlays(Canvas& c, int fw);
void PaintPictureListAndHistoryImages(const PaintFn& paint);
void PaintCaptionBand(const PaintFn& paint, Rgba light, Rgba accent, Rgba edge);
void PaintMainWindowImages(const PaintFn& paint);
int PaintIntroImages(const fs::path& out);
void PaintShareLinkImages(const PaintFn& paint, const ButtonLook blue[4]);
// The extra tools: the duplicate list's group shading, tree lines and strike lines, and the
// speed test's dial and its centre cap.
void PaintExtraToolImages(const PaintFn& paint);
void PaintPageTurnImages(const PaintFn& paint);
// The automatic backup: its rows' pause and delete buttons, the guide's picture and the
// task states' icons.
void PaintAutoBackupImages(const PaintFn& paint);
// Four frames of one glyph in the control glyph colours.
void DrawGlyphStrip(Canvas& c, int fw, const GlyphFn& glyph);
// Two people side by side, the group mark: a head and shoulders each, the front one larger.
std::function<float(float, float)> GroupPeople(float cx, float cy, float k);
// The group card and the join guide: the card's panel, head, notice mark, close and edit
// buttons, the space bar; the guide's banner, check marks and its sign-in style button; the
// upload dialog's picture.
void PaintNewGroupImages(const PaintFn& paint, const ButtonLook blue[4]);
void PaintSafeBoxImages(const PaintFn& paint);
// The picture viewer: a dark full-screen stage, glyph buttons in four states (normal, hot,
// pushed, disabled) and the thumbnail strip's frames.
void DrawStageButton(Canvas& c, int fw, const std::function<void(Canvas&, float ox, Rgba ink)>& glyph);
void PaintPictureViewerImages(const PaintFn& paint);
// The video player: its frame, caption buttons, the toolbar's glyph buttons and sliders.
void PaintPlayerImages(const PaintFn& paint);
// The check box in the top-right corner of each of the eight row-state frames of a
// multi-select overlay: ticked in the selected ones, 3 (with the focus, the hover or a
// press), 4, 6 and 7 (their hot looks) and 5 (selected alone: a chosen photo that is not the
// focus row); a white circle in the others.
void DrawCheckMarks(Canvas& c, int fw, float cx0, float cy, float r);
void PaintAlbumViewImages(const PaintFn& paint);
// The skin chooser's tile frame (normal, hot) and its marks, the properties window's
// separator, and the pushed tip's mark.
void PaintChooserPropertyAndTipImages(const PaintFn& paint);
// The floating window (head button, progress body and its text back) and the pop-up
// menu it opens: the menu's panel, separator, hot row, check mark, sub-menu arrow and
// the 16-pixel icons of its items.
void PaintFloatingWindowImages(const PaintFn& paint);
// The picture backup: the grid's cell overlays, the upload progress (a ring of twelve
// dots, frame i lighting i + 1 of them) over a dimmed background, the uploaded mark, the
// ignored list's row backgrounds and the prompts' icon.
void PaintPictureBackupImages(const PaintFn& paint);
// A closed polygon's signed distance (negative inside), for arrows, stars and pages.
std::function<float(float, float)> Polygon(std::vector<std::pair<float, float>> v);
std::function<float(float, float)> Star(float cx, float cy, float r);
std::function<float(float, float)> GlyphShape(Glyph g, float cx, float cy, float s);
// A glyph on a rounded plate in one colour (lighter at the top): the icons of lists and trees.
void DrawGlyphPlate(Canvas& c, uint32_t colour, Glyph g, float radiusShare = 0.22f);
// The glyph alone in a colour.
void DrawGlyph(Canvas& c, Rgba ink, Glyph g, float share = 0.42f);
// Four frames (normal, hot, pushed, disabled) of a glyph with the toolbar's plate.
void DrawGlyphButton(Canvas& c, int fw, Glyph g, float share = 0.34f);
// Four frames of a button whose glyph sits in its first 20 pixels and whose text follows it.
void DrawGlyphTextButton(Canvas& c, int fw, Glyph g);
// Frames of a state strip with a glyph in each (white on coloured buttons).
void DrawGlyphOnStrip(Canvas& c, int fw, int frames, Glyph g, Rgba ink, float share = 0.3f);
// A state strip of any frame count from the four looks (frames past the fourth repeat them).
void DrawStrip(Canvas& c, int fw, int frames, const ButtonLook looks[4], float radius = 3);
// A close cross in 3 or 4 frames: grey, red when hot or pushed, pale when disabled.
void DrawCloseStrip(Canvas& c, int fw, int frames, bool plate);
// A flat panel for nine-grid stretching: a fill, an optional 1-pixel border.
void DrawPanel(Canvas& c, Rgba top, Rgba bottom, Rgba border, float radius = 0);
// Grey bars standing in for the words of a picture.
void DrawTextBars(Canvas& c, float x, float y, float width, int lines, Rgba ink, float gap = 12, float height = 5);
void PaintRewardImages(const PaintFn& paint);
// Eight frames of a check or radio mark of fw pixels in one row (unchecked normal, hot,
// pushed, disabled, then the same checked).
void DrawMarkRow(Canvas& c, int fw, bool radio);
// Row backgrounds of a tree or list in `frames` states: clear, hot, selected, selected and
// hot, focused, disabled, then (for 8) dragging over and marked.
void DrawRowFrames(Canvas& c, int fw, int frames);
void DrawFileMark(Canvas& c, float x, float y, float s, Rgba fill);
// The net-disk view: the rows' pictures of the larger icon sizes, the view menu's check, and
// the empty states of the recycle bin and the category root.
void PaintNetDiskViewImages(const PaintFn& paint, const ButtonLook blue[4]);
void PaintGuideImages(const PaintFn& paint, const ButtonLook blue[4]);
// Title-bar buttons of the main window with a white glyph (plates as the caption buttons);
// `dot` adds the red mark of something new.
void DrawCaptionGlyph(Canvas& c, int fw, Glyph g, bool dot);
void PaintGroupAndBarImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]);
void PaintDeviceImages(const PaintFn& paint, const ButtonLook blue[4], const ButtonLook gray[4]);
void PaintFunctionAndLotteryImages(const PaintFn& paint, const ButtonLook blue[4]);
// The signed-out panel of the main window (its login button on the caption band and the
// cloud before the registration link) and the arrow that points at the tasks button.
void PaintSignedOutPanelImages(const PaintFn& paint);
void PaintMoreMainImages(const PaintFn& paint, const ButtonLook* gray);
