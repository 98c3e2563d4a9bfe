// CSimpleListCtrl's appearance: the skin image slots and the row background strip cut
// from slot 1, colours, margins, icon size, the empty state and the placeholder tile,
// the search-word highlight, the corner animation, repaint countdowns, cell tooltips and
// a picture of the list.
#include <algorithm>

#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "win/coolsb.h"

namespace {

// AddRefreshItem starts this timer when the first key is added, so the countdowns share one tick
// instead of having a timer for each row.
constexpr UINT_PTR kRefreshTimer = 8891;
constexpr UINT kRefreshMs = 100;
constexpr UINT_PTR kCornerFadeInTimer = 8893;
constexpr UINT kCornerFadeInDelayMs = 2000;  // the badge appears this long after it is shown
// The placeholder tile's row index: never a real row's.
constexpr int kPlaceholderIndex = 99998;
// Mark behind highlighted words.
constexpr COLORREF kHighlight = RGB(255, 255, 0);
// A text whose line splitting takes more steps than this is not drawn at all (the
// several-line highlight stops rather than spend unbounded time on a huge name).
constexpr int kMaxSplitSteps = 1000;
// Characters that end a line early when they follow a wide character.
bool IsClosingPunctuation(wchar_t c) { return c == L'.' || c == L',' || c == L'\'' || c == L';' || c == L'!' || c == L'~'; }

// A count of 0 gives width 0 without calling GDI, because size starts zeroed. The highlight code
// relies on this when a match begins at the first character of the text or of a line.
int Extent(HDC dc, const wchar_t* text, int count) {
  SIZE size{};
  if (count > 0) GetTextExtentPoint32W(dc, text, count, &size);
  return size.cx;
}

// Empty and inverted rectangles are dropped. DrawHighlightedText counts on this: when it clamps a
// match that lies wholly behind the ellipsis, left and right become equal and no mark is painted.
void FillMark(HDC dc, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(kHighlight);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// ---- skin slots ----

const TUIImageInfo& CSimpleListCtrl::GetSkinImage(int slot) const {
  // An out-of-range slot yields a reference to this shared blank image. It is static, so the
  // reference stays valid after the call; callers tell a blank slot by its null pImage.
  static const TUIImageInfo none;
  return slot >= 0 && slot < kSkinSlots ? skinImages[slot] : none;
}

void CSimpleListCtrl::SetStatusBackgroundImage(const TUIImageInfo& image) {
  {
    // Storing, clearing and rebuilding happen under one lock so no drawing under itemLock sees a
    // new image with old rectangles. The two helpers take itemLock again, so the lock has to stay
    // re-entrant for the owning thread.
    CAutoLock lock(&itemLock);
    skinImages[kSlotRowStates] = image;
    // This must come before BuildRowSkin, which returns early for a null image or a row height of
    // 0. The map then stays empty and DrawItem falls back to plain state colours instead of using
    // the old strip.
    ClearRowSkinRects();
    BuildRowSkin();
    MarkAllDirty();
  }
  RequestRedraw(false, false, -1);
}

// Stores a header image: every header cell and row is drawn again.
void CSimpleListCtrl::SetSlotAndRepaint(int slot, const TUIImageInfo& image) {
  {
    // The slot is used as an array index without a check, so callers must pass one of the kSlot
    // constants, as the two header setters below do.
    CAutoLock lock(&itemLock);
    skinImages[slot] = image;
    MarkAllDirty();
  }
  RequestRedraw(false, false, -1);
}

void CSimpleListCtrl::SetHeaderImage(const TUIImageInfo& image) { SetSlotAndRepaint(kSlotHeader, image); }

void CSimpleListCtrl::SetHeaderArrowImage(const TUIImageInfo& image) { SetSlotAndRepaint(kSlotHeaderArrow, image); }

void CSimpleListCtrl::SetItemUploadButtonImage(const TUIImageInfo& image) {
  {
    CAutoLock lock(&itemLock);
    skinImages[kSlotUploadButton] = image;
    // DrawItem uses this image only for the placeholder tile, so the ordinary rows keep their
    // drawn state and only that tile is marked.
    if (placeholderRow) placeholderRow->dirty = true;
  }
  RequestRedraw(false, false, -1);
}

void CSimpleListCtrl::SetCornerAnimationImage(const TUIImageInfo& image) {
  skinImages[kSlotCorner] = image;
  // The frame starts over so that an index reached in the previous strip is not carried into one
  // with fewer frames.
  cornerFrame = 0;
}

void CSimpleListCtrl::SetStateImage(int id, const TUIImageInfo& image) {
  {
    CAutoLock lock(&itemLock);
    // An id seen for the first time gets a new entry, and a known id has its image replaced. Any
    // row might show the image, so all are marked for drawing.
    stateImages[id] = image;
    MarkAllDirty();
  }
  RequestRedraw(false, false, -1);
}

// Only the pointer is kept, and DrawItem reads it at every draw, so the image must outlive its
// entry here. A null pointer is allowed: DrawItem skips an id whose entry is null.
void CSimpleListCtrl::SetOverlayIcon(int id, Gdiplus::Image* image) { overlayIcons[id] = image; }

void CSimpleListCtrl::SetTrackColors(const ListColor& border, const ListColor& fill) {
  selectionBorderColor = border;
  selectionFillColor = fill;
  RequestRedraw(false, false, -1);
}

// Returns 0 when the column does not exist. The colour is only stored: no row is marked and no
// redraw is requested, so it shows when the cells are next drawn.
int CSimpleListCtrl::SetColumnTextColor(int column, COLORREF color) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  if (info == nullptr) return 0;
  info->textColor = color;
  return 1;
}

COLORREF CSimpleListCtrl::GetColumnTextColor(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  // RGB(1, 1, 1) equals 0x010101, the value DrawItem reads as "no colour of its own". A column
  // that does not exist therefore reads like one that was never given a colour.
  return info ? info->textColor : RGB(1, 1, 1);
}

void CSimpleListCtrl::SetColumnLink(int column, bool link) {
  CAutoLock lock(&itemLock);
  // DrawItem underlines the text of a link column while the mouse is inside the cell's text area.
  // An unknown column is ignored.
  if (ColumnInfo* info = GetColumn(column)) info->linkColumn = link;
}

int CSimpleListCtrl::IsColumnLink(int column) {
  CAutoLock lock(&itemLock);
  ColumnInfo* info = GetColumn(column);
  return info && info->linkColumn ? 1 : 0;
}

int CSimpleListCtrl::SetMargins(int left, int right, int top, int bottom) {
  {
    CAutoLock lock(&itemLock);
    marginLeft = left;
    marginRight = right;
    marginTop = top;
    marginBottom = bottom;
    // The last known client rectangle serves until the window exists, so margins can be set before
    // creation.
    RECT client = clientRect;
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    // The margins and this rectangle have to change together, since DrawHeader finds its top edge
    // as itemArea.top minus marginTop. With a 400 by 300 client area and margins of 10 left and
    // right and 5 top and bottom, the area is 10, 5, 390, 295.
    itemArea = RECT{client.left + left, client.top + top, client.right - right, client.bottom - bottom};
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
  return 1;
}

void CSimpleListCtrl::GetIconSize(int* width, int* height) const {
  // Either pointer may be null when the caller wants only one of the sizes.
  if (width) *width = iconWidth;
  if (height) *height = iconHeight;
}

// ---- row background strip ----

void CSimpleListCtrl::BuildRowSkin() {
  CAutoLock lock(&itemLock);
  const TUIImageInfo& image = skinImages[kSlotRowStates];
  if (rowSkinHeight <= 0 || image.pImage == nullptr) return;
  if (rowSkinDC) {
    // GDI does not delete a bitmap that is still selected into a DC, so the original one is put
    // back first; otherwise each rebuild would leak a strip.
    SelectObject(rowSkinDC, rowSkinOldBitmap);
    DeleteObject(rowSkinBitmap);
    DeleteDC(rowSkinDC);
    rowSkinDC = nullptr;
  }
  int width = iconWidth + 26;
  int height = rowSkinHeight * 6;
  if (displayMode == 1) {
    width = 0;
    for (const ColumnInfo& column : columns)
      if (column.visible) width += column.width;
    // One extra pixel for each of the six bands, because DrawItem starts the background a pixel
    // above the row in the detail list. With a height of 30 the strip is 186 high and each band
    // 31, which matches a 30-pixel row plus that pixel and allows a plain copy.
    height += 6;
  }
  // With no visible column the sum is 0, and the bitmap needs at least one pixel of width.
  width = std::max(width, 1);
  HDC screen = GetDC(nullptr);
  rowSkinDC = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with rowSkinDC: a new memory DC holds a monochrome
  // bitmap, and one made from it would have no colours.
  rowSkinBitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  rowSkinOldBitmap = SelectObject(rowSkinDC, rowSkinBitmap);
  RECT all{0, 0, width, height};
  // The list's background goes in first so that transparent parts of the skin show it.
  // StretchRowSkin later copies the bands opaquely, with no blending of its own.
  HBRUSH brush = CreateSolidBrush(backgroundColor);
  FillRect(rowSkinDC, &all, brush);
  DeleteObject(brush);
  const int band = height / 6;
  for (int state = 0; state < 6; ++state) {
    RECT r{0, state * band, width, (state + 1) * band};
    // A strip with fewer than six frames repeats its last one: with four frames, states 4 and 5
    // both show frame 3.
    CUIRender::DrawImageFrameDC(rowSkinDC, r, image, std::min(state, image.nFrameCount - 1), UIDRAW_STYLEBOX);
    // The keys 0 to 5 are the state numbers RowState returns, so DrawItem looks the band up
    // directly by state.
    rowSkinRects[state] = r;
  }
}

void CSimpleListCtrl::ClearRowSkinRects() {
  CAutoLock lock(&itemLock);
  rowSkinRects.clear();
}

// Copies one band of the strip to a row of possibly different height, keeping the top and bottom
// edges unscaled so that borders and rounded corners do not blur. Nothing is scaled across: when
// the heights differ, the copied width is the smaller of the two.
void CSimpleListCtrl::StretchRowSkin(HDC dest, int left, int top, int right, int bottom, HDC source, int sLeft,
                                     int sTop, int sRight, int sBottom) {
  if (dest == nullptr || source == nullptr) return;
  const int dh = bottom - top, sh = sBottom - sTop;
  const int dw = right - left, sw = sRight - sLeft;
  if (dh == sh) {
    BitBlt(dest, left, top, dw, dh, source, sLeft, sTop, SRCCOPY);
    return;
  }
  // Top and bottom thirds 1:1, the middle stretched from the source's middle.
  const int third = dh / 3;
  // The middle takes what the rounding of the thirds leaves over, so the three parts add up to the
  // row's height: 31 splits into 10, 11 and 10.
  const int middle = dh - 2 * third;
  // For a 36-pixel row and a 30-pixel band the thirds are 12, so the 6 source rows left between
  // them stretch to 12. For a 24-pixel row the thirds are 8, and only 8 of the 14 rows left are
  // taken, so the middle is never squeezed.
  const int sourceMiddle = std::min(sh - 2 * third, middle);
  BitBlt(dest, left, top, std::min(dw, sw), third, source, sLeft, sTop, SRCCOPY);
  BitBlt(dest, left, bottom - third, std::min(dw, sw), third, source, sLeft, sBottom - third, SRCCOPY);
  if (middle > 0 && sourceMiddle > 0)
    StretchBlt(dest, left, top + third, std::min(dw, sw), middle, source, sLeft, sTop + third, std::min(dw, sw),
               sourceMiddle, SRCCOPY);
}

// ---- empty state and placeholder tile ----

void CSimpleListCtrl::SetPlaceholderState(int state, const CString& text, bool wake) {
  {
    CAutoLock lock(&itemLock);
    // Only a change of state moves things, so a new text alone does not cost a new layout.
    if (state != emptyState) {
      emptyState = state;
      geometryDirty = true;
      // drawLock is taken while itemLock is held. Code that needs both must take them in this
      // order, or two threads can block each other.
      CAutoLock draw(&drawLock);
      needLayout = 1;
    }
    if (placeholderRow) placeholderRow->dirty = true;
    emptyText = text;
  }
  RequestRedraw(false, false, -1);
  // Woken even while drawing is held off: the empty text must show.
  if (wake) drawLoop.Wake();
}

void CSimpleListCtrl::ShowPlaceholderRow(bool show, const CString& text) {
  {
    CAutoLock lock(&itemLock);
    // Showing the tile again while it exists keeps the present row, including its text; the text
    // passed in is used only when the row is created.
    if (show && !placeholderRow) {
      placeholderRow = std::make_unique<RowInfo>();
      placeholderRow->index = kPlaceholderIndex;
      // At least one cell is made even before any column exists, because the next line and
      // DrawItem both use cells[0].
      placeholderRow->cells.Assign(std::max(columnCount, 1));
      placeholderRow->cells[0]->text = text;
      placeholderRow->key = L"";
    } else if (!show && placeholderRow) {
      // The view may still refer to this row, so it has to let go before reset destroys the object
      // behind the pointer.
      ForgetRowInView(placeholderRow.get());
      placeholderRow.reset();
    }
    geometryDirty = true;
  }
  RequestRedraw(true, false, -1);
}

// ---- search highlight ----

void CSimpleListCtrl::AddHighlightWord(const CString& text) {
  CString word(text);
  word.Trim();
  // A blank word is refused, since an empty search string would match at any position and mark
  // nothing useful.
  if (word.IsEmpty()) return;
  CAutoLock lock(&itemLock);
  highlightWords.push_back(word);
}

void CSimpleListCtrl::ClearHighlightWords() {
  CAutoLock lock(&itemLock);
  highlightWords.clear();
}

// Paints the marks behind the highlighted words and then draws the whole text over them with
// DrawTextW. The marks are placed by measuring, so this code has to imitate how DrawTextW lays out
// the same text; a change of format flags here or in the callers must keep both in step.
void CSimpleListCtrl::DrawHighlightedText(HDC dc, const CString& text, RECT* rect, UINT format) {
  if (dc == nullptr || rect == nullptr) return;
  std::vector<CString> words;
  {
    // The words are copied so that the measuring below works on a fixed set and this function does
    // not hold the lock meanwhile.
    CAutoLock lock(&itemLock);
    words = highlightWords;
  }
  if (!words.empty()) {
    // Marks first, then the text over them; a text too long to split is not drawn.
    const bool drawn = [&] {
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      CString lowered(text);
      // The search runs on the lowered copy but the measuring on the original, because the two
      // cases differ in width. An index found in one is used in the other.
      lowered.MakeLower();
      const int length = lowered.GetLength();
      const wchar_t* chars = text.GetString();
      const int textHeight = tm.tmHeight;
      const int ellipsis = Extent(dc, L"...", 3);
      // 1. Each word's first occurrence at a position no earlier word took.
      std::vector<std::pair<int, int>> matches;  // start, length
      std::vector<bool> taken(static_cast<size_t>(length) + 1, false);
      for (const CString& word : words) {
        int from = 0;
        for (;;) {
          const int at = lowered.Find(word.GetString(), from);
          if (at < 0) break;
          // A start belongs to the first word that claims it, and a later word moves on to its
          // next occurrence. In "abcabc" the words "abc" and "ab" mark positions 0 and 3. Only
          // starts are reserved, so marks with different starts may overlap.
          if (!taken[static_cast<size_t>(at)]) {
            taken[static_cast<size_t>(at)] = true;
            matches.emplace_back(at, word.GetLength());
            break;
          }
          from = at + 1;
        }
      }
      // Nothing to mark counts as success, so the plain text is still drawn.
      if (matches.empty()) return true;
      if (format & DT_SINGLELINE) {
        const int whole = Extent(dc, chars, length);
        // The same vertical centring that DT_VCENTER gives a single line.
        const int top = rect->top + (rect->bottom - rect->top - textHeight) / 2;
        for (auto [at, n] : matches) {
          int left = rect->left + Extent(dc, chars, at);
          int right = left + Extent(dc, chars + at, n);
          if (whole > rect->right - rect->left) {
            // When the text does not fit, DrawTextW ends it in an ellipsis, and marks must not run
            // under the dots. With a right edge of 100 and dots 12 wide the cut is 88: a mark from
            // 80 to 95 ends at 88, and one from 90 to 110 shrinks to nothing.
            const int cut = rect->right - ellipsis;
            left = std::min(left, cut);
            right = std::min(right, cut);
          }
          FillMark(dc, RECT{left, top, right, top + textHeight});
        }
        return true;
      }
      // 3. Several lines: split as the text wraps.
      std::vector<std::pair<int, int>> lines;  // start, end
      const int width = rect->right - rect->left;
      int lineStart = 0, breakAt = -1, steps = 0;
      for (int i = 1; i < length; ++i) {
        // Steps are counted over the whole text, including characters walked again after a line
        // break, so this limits the number of text measurements and not just the length.
        if (++steps > kMaxSplitSteps) return false;
        const wchar_t c = chars[i];
        // A line may break after a space or after a character above 255; the latest such place is
        // remembered. If "ab cdef" has room for five characters, the "e" overflows, the break at
        // index 2 is used, and the lines are "ab " and "cdef".
        if (c == L' ' || c > 255) breakAt = i;
        if (Extent(dc, chars + lineStart, i - lineStart + 1) <= width) continue;
        int end;
        if (breakAt > lineStart) {
          // With a wide character at 7 and a full stop at 8 that no longer fits, the line ends at
          // 7 and both characters start the next one, so the stop never stands alone at a line's
          // start.
          if (IsClosingPunctuation(c) && chars[i - 1] > 255) {
            end = breakAt;  // the wide character before the mark moves down with it
          } else {
            end = breakAt + 1;
          }
        } else {
          // No usable break in this line, so the word is cut before the character that overflowed.
          end = i;
        }
        // Each line takes at least one character. Without this, a rectangle narrower than a single
        // character would keep the walk at the same place until the step limit.
        if (end <= lineStart) end = lineStart + 1;
        lines.emplace_back(lineStart, end);
        lineStart = end;
        breakAt = -1;
        i = lineStart - 1;  // the walk resumes at the new line's first character
      }
      lines.emplace_back(lineStart, length);
      const int lineHeight = textHeight + tm.tmExternalLeading;
      const int last = std::min<int>(3, static_cast<int>(lines.size()) - 1);
      auto lineLeft = [&](int n) {
        const auto [s, e] = lines[static_cast<size_t>(n)];
        // Each line is centred by its own width, as DT_CENTER places it, so the left edge differs
        // from line to line.
        return rect->left + (width - Extent(dc, chars + s, e - s)) / 2;
      };
      for (auto [at, n] : matches) {
        int end = at + n;
        for (int line = 0; line <= last; ++line) {
          const auto [s, e] = lines[static_cast<size_t>(line)];
          if (end <= s || at >= e) continue;
          const int from = std::max(at, s), to = std::min(end, e);
          const int x0 = lineLeft(line);
          int left = x0 + Extent(dc, chars + s, from - s);
          int right = x0 + Extent(dc, chars + s, to - s);
          // A fourth line that nearly fills the width is taken to end in an ellipsis, so its mark
          // stops before the dots.
          if (line == 3 && Extent(dc, chars + s, e - s) >= width - tm.tmAveCharWidth) {
            right = std::min(right, rect->right - ellipsis);
          }
          const int top = rect->top + line * lineHeight;
          FillMark(dc, RECT{left, top, right, top + textHeight});
        }
      }
      return true;
    }();
    if (!drawn) return;
  }
  DrawTextW(dc, text.GetString(), text.GetLength(), rect, format);
}

// ---- corner animation ----

void CSimpleListCtrl::ShowCornerAnimation(bool show, int alpha) {
  cornerAnimation = show ? 1 : 0;
  cornerFrame = 0;
  if (show) {
    RECT client{};
    if (m_hWnd) GetClientRect(m_hWnd, &client);
    // A 50 by 50 square in the top right corner, so x from 350 to 400 in a client area 400 wide.
    // It is computed only here, when the animation is shown.
    cornerRect = RECT{client.right - 50, client.top, client.right, client.top + 50};
    cornerAlpha = alpha;
    // Setting a timer whose id is already running replaces it, so showing the badge again starts
    // the delay afresh.
    if (m_hWnd) SetTimer(m_hWnd, kCornerFadeInTimer, kCornerFadeInDelayMs, nullptr);
  } else {
    if (m_hWnd) KillTimer(m_hWnd, kCornerFadeInTimer);
    cornerRect = RECT{};
  }
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

// ---- badges, countdowns ----

void CSimpleListCtrl::ClearAllCellBadges() {
  CAutoLock lock(&itemLock);
  // The lock is held over the whole loop so that the row count cannot change between the test and
  // the call.
  for (size_t i = 0; i < rows.size(); ++i) SetCellBadge(static_cast<int>(i), 0, 0, true);
}

void CSimpleListCtrl::AddRefreshItem(const CString& key, int count) {
  CString lowered(key);
  lowered.MakeLower();
  CAutoLock lock(&refreshLock);
  // The test has to come before the insertion below: only the step from empty to non-empty starts
  // the timer. Adding a known key replaces its count.
  if (refreshCounts.empty() && m_hWnd) SetTimer(m_hWnd, kRefreshTimer, kRefreshMs, nullptr);
  refreshCounts[lowered] = count;
}

int CSimpleListCtrl::GetRefreshCount(const CString& key) {
  // Lowered the same way as in AddRefreshItem, so a key is found whatever case the caller uses.
  CString lowered(key);
  lowered.MakeLower();
  CAutoLock lock(&refreshLock);
  auto it = refreshCounts.find(lowered);
  // The result -1 means "not counting" and differs from a count that has reached 0; RowState
  // depends on that difference.
  return it == refreshCounts.end() ? -1 : it->second;
}

// ---- tooltips ----

void CSimpleListCtrl::SetCellTooltip(int row, int column, const CString& text) {
  CAutoLock lock(&itemLock);
  if (CellInfo* cell = GetCell(row, column)) cell->tooltip = text;
}

void CSimpleListCtrl::ShowTooltip(const CString& text, POINT point, int toolHeight) {
  if (m_hWnd == nullptr) return;
  // The tool info below points into this string's buffer, so the text is kept in a member and not
  // in a temporary.
  tooltipText = text;
  TOOLINFOW info{};
  info.cbSize = 48;
  info.uFlags = TTF_IDISHWND | 0x0100;  // TTF_TRANSPARENT
  info.hwnd = m_hWnd;
  // The window and this id together name the tool. Both stay the same on every call, so later
  // messages reach the one tool added when the tooltip was created.
  info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  info.lpszText = const_cast<LPWSTR>(tooltipText.GetString());
  info.rect = RECT{point.x, point.y, point.x + 100, point.y + toolHeight};
  // The tooltip window is made on first use and then kept; later calls only update its tool. If
  // creation fails, the next call tries again.
  if (tooltipWnd == nullptr) {
    tooltipWnd = CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, m_hWnd, nullptr,
                                 nullptr, nullptr);
    if (tooltipWnd) SendMessageW(tooltipWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  if (tooltipWnd == nullptr) return;
  SendMessageW(tooltipWnd, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
  if (tooltipMaxWidth > 0) SendMessageW(tooltipWnd, TTM_SETMAXTIPWIDTH, 0, tooltipMaxWidth);
  SendMessageW(tooltipWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

// ---- picture ----

Gdiplus::Bitmap* CSimpleListCtrl::CaptureImage(int mode) {
  if (renderBitmap == nullptr) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  if (mode == 1 || m_hWnd == nullptr) {
    picture.reset(Gdiplus::Bitmap::FromHBITMAP(renderBitmap, nullptr));
  } else {
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    const int w = std::max<int>(1, window.right - window.left), h = std::max<int>(1, window.bottom - window.top);
    HDC windowDC = GetWindowDC(m_hWnd);
    HDC memory = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, windowDC, 0, 0, SRCCOPY);
    POINT origin{0, 0};
    ClientToScreen(m_hWnd, &origin);
    // The client part comes from the back buffer, placed at its offset inside the window. With the
    // window at 100, 100 and the client origin at 108, 130 on the screen, it goes to 8, 30.
    BitBlt(memory, origin.x - window.left, origin.y - window.top, clientRect.right - clientRect.left,
           clientRect.bottom - clientRect.top, renderDC, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    picture.reset(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(m_hWnd, windowDC);
  }
  if (!picture) return nullptr;
  // Callers get one pixel format whichever branch made the picture, so other formats are redrawn
  // into a 32-bit ARGB bitmap.
  if (picture->GetPixelFormat() != Gdiplus::PixelFormat32bppARGB) {
    auto argb = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(picture->GetWidth()),
                                                  static_cast<INT>(picture->GetHeight()), Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(argb.get());
    g.DrawImage(picture.get(), 0, 0);
    picture = std::move(argb);
  }
  return picture.release();
}

// ---- skin ----

bool LoadSkinStrip(CSkinManager& skins, const wchar_t* name, int frames, TUIImageInfo* image) {
  *image = TUIImageInfo{};
  // On failure the function returns false before the frame counts are set, and callers must then
  // not store the image.
  if (!skins.GetImage(name, *image) || image->pImage == nullptr) return false;
  // The frames lie side by side in a single row, so the number per row equals the total.
  image->nFrameCount = frames;
  image->nFramesPerRow = frames;
  return true;
}

// Returns how many images were stored. An image the skin lacks is skipped and its slot keeps what
// it had, so a partial skin still works.
int LoadListSkinImages(CSimpleListCtrl& list, CSkinManager& skins) {
  static const struct {
    int slot;
    const wchar_t* name;
    int frames;
  } kImages[] = {
      {kSlotRowStates, L"list_status_bg.png", 6},     {kSlotHeader, L"list_title.png", 3},
      {kSlotHeaderArrow, L"list_title_arrow.png", 2}, {kSlotCountBadge, L"bg_count.png", 1},
      {kSlotIconFrame, L"bg_icon_256.png", 1},        {kSlotCancelBadge, L"btn_item_cancel_48.png", 4},
      {kSlotRemoveBadge, L"btn_item_romove.png", 3},  {kSlotProgress, L"prg_detail_info.png", 2},
      {kSlotUploadButton, L"btn_item_upload.png", 3}, {kSlotCorner, L"turn_page\\turn_page_normal.png", 8},
  };
  int loaded = 0;
  for (const auto& entry : kImages) {
    TUIImageInfo image;
    if (!LoadSkinStrip(skins, entry.name, entry.frames, &image)) continue;
    // The images go through the setters instead of straight into the slots because some do more
    // than store: the row states one, for example, also rebuilds the background strip.
    switch (entry.slot) {
      case kSlotRowStates: list.SetStatusBackgroundImage(image); break;
      case kSlotHeader: list.SetHeaderImage(image); break;
      case kSlotHeaderArrow: list.SetHeaderArrowImage(image); break;
      case kSlotCountBadge: list.SetCountBadgeImage(image); break;
      case kSlotIconFrame: list.SetIconBackgroundImage(image); break;
      case kSlotCancelBadge: list.SetItemCancelButtonImage(image); break;
      case kSlotRemoveBadge: list.SetItemRemoveButtonImage(image); break;
      case kSlotProgress: list.SetItemProgressImage(image); break;
      case kSlotUploadButton: list.SetItemUploadButtonImage(image); break;
      case kSlotCorner: list.SetCornerAnimationImage(image); break;
      // This continues the for loop, so a slot without a setter is not counted as loaded.
      default: continue;
    }
    ++loaded;
  }
  tagTUIColorInfo border, inside;
  // The two colours are applied as a pair or not at all, so a border is never combined with a fill
  // from another skin.
  if (skins.GetColor(L"list_track_border", border) && skins.GetColor(L"list_track_inside", inside)) {
    list.SetTrackColors(ListColor{border.crColor, static_cast<BYTE>(border.nAlpha)},
                        ListColor{inside.crColor, static_cast<BYTE>(inside.nAlpha)});
  }
  return loaded;
}

// Loads the strips made for one icon size. It uses the same setters as LoadListSkinImages, so it
// has to run after it; the other way round, the general strips would replace these.
int LoadListSizeImages(CSimpleListCtrl& list, CSkinManager& skins, int iconSize) {
  static const struct {
    int size;
    const wchar_t *cancel, *progress, *upload;
    int edges;
  } kSizes[] = {
      {16, L"btn_item_cancel_48.png", L"prg_file_sync_info_48.png", L"btn_upload_48.png", 0},
      {48, L"btn_item_cancel_48.png", L"prg_file_sync_info_48.png", L"btn_upload_48.png", 4},
      {96, L"btn_item_cancel_96.png", L"prg_file_sync_info_96.png", L"btn_upload_96.png", 7},
      {256, L"btn_item_cancel_256.png", L"prg_file_sync_info_256.png", L"btn_upload_256.png", 14},
  };
  int loaded = 0;
  for (const auto& set : kSizes) {
    // The size has to match exactly: 32 loads nothing and returns 0, and the current images stay.
    if (set.size != iconSize) continue;
    TUIImageInfo image;
    if (LoadSkinStrip(skins, set.cancel, 4, &image)) list.SetItemCancelButtonImage(image), ++loaded;
    if (LoadSkinStrip(skins, L"btn_item_romove.png", 3, &image)) list.SetItemRemoveButtonImage(image), ++loaded;
    if (LoadSkinStrip(skins, set.progress, 2, &image)) {
      // The left and right edges of the style box grow with the image. Sizes 16 and 48 share the
      // same files and differ only in this value, 0 against 4.
      image.rcStyleBox.left = image.rcStyleBox.right = set.edges;
      list.SetItemProgressImage(image);
      ++loaded;
    }
    if (LoadSkinStrip(skins, set.upload, 3, &image)) list.SetItemUploadButtonImage(image), ++loaded;
  }
  return loaded;
}
