// CSimpleListCtrl's window: creation and destruction with the drawing thread and the
// buffers, the layout of rows and scroll bars, frame composition and the drawing pass.
#include <algorithm>

#include "foundation/process_util.h"
#include "lists/inplace_edit.h"
#include "lists/line_span.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui/render.h"
#include "win/coolsb.h"
#include "win/message.h"
#include "win/time.h"

namespace {

// Built on first use and shared by every list in the process, so no hook depends on the order in
// which globals are initialised.
ListHooks& Hooks() {
  static ListHooks hooks;
  return hooks;
}

// Edges are half-open, so rectangles that only share an edge do not meet: with a 0 to 10 and b 10
// to 20 across, b.left < a.right is 10 < 10 and fails.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Edges may coincide: a rectangle contains itself. Draw relies on this to keep a row that ends
// exactly at the item area's edge in the cache.
bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The longest pass the drawing thread makes per 40 ms: at most 25 frames a second.
constexpr DWORD kPassMs = 40;

}  // namespace

// Replaces the whole set. OnCreate reads the font hooks once, so a list whose window already
// exists keeps its fonts.
void SetListHooks(ListHooks hooks) { Hooks() = std::move(hooks); }
const ListHooks& GetListHooks() { return Hooks(); }

BOOL CSimpleListCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, nullptr, L"", style | WS_CHILD, rect, parent, id);
}

// Runs inside WM_CREATE once the base class has accepted the window. The fonts are made before the
// drawing thread starts, because both measuring and drawing select listFont.
int CSimpleListCtrl::OnCreate() {
  LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  LONG_PTR ex = GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
  InitializeCoolSB(m_hWnd);
  CoolSB_SetStyle(m_hWnd, SB_BOTH, CSBS_HOTTRACKED);
  // Both bars start hidden. Layout shows one when the content outgrows the view.
  CoolSB_ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
  CoolSB_EnableScrollBar(m_hWnd, SB_BOTH, ESB_ENABLE_BOTH);
  CoolSB_SetSize(m_hWnd, SB_BOTH, scrollCellLength, scrollBarWidth);
  CoolSB_SetMinThumbSize(m_hWnd, SB_BOTH, static_cast<UINT>(scrollCellLength + 4));

  LOGFONTW lf{};
  HFONT base = Hooks().defaultFont ? Hooks().defaultFont() : nullptr;
  // Without a usable base font the structure is all zeros, so GDI picks its defaults for whatever
  // is not set below.
  if (base == nullptr || GetObjectW(base, sizeof lf, &lf) == 0) lf = LOGFONTW{};
  CString face = Hooks().fontFaceName ? Hooks().fontFaceName() : CString();
  // wcsncpy pads a short name with zeros, so nothing of the base font's name remains. The last
  // element is not written and keeps the terminator.
  if (!face.IsEmpty()) wcsncpy(lf.lfFaceName, face.GetString(), LF_FACESIZE - 1);
  // A negative height asks for a character height of 12 units, not a cell height.
  lf.lfHeight = -12;
  listFont = CreateFontIndirectW(&lf);
  // The same description is used again, so the two fonts differ in the underline alone.
  lf.lfUnderline = TRUE;
  underlineFont = CreateFontIndirectW(&lf);

  // EnsureVisible compares this id to decide between a direct call and a sent message, so it must
  // be set before the drawing thread can run a pass.
  windowThreadId = GetCurrentThreadId();
  // The thread starts before the buffers exist. Until CreateBackBuffer has made renderDC, Draw
  // returns at once.
  drawLoop.Start("SimpleListCtrl_Draw", kPassMs, [this] { RunPass(); });
  CreateBackBuffer();
  CreateCacheBuffer();
  return 0;
}

void CSimpleListCtrl::OnDestroy() {
  // The loop stops before anything is freed, because a pass reads the rows and sends layout and
  // draw messages to this window. Layout also returns early once the loop is stopping.
  drawLoop.Stop();
  DeleteAllItems();
  CInPlaceEdit* edit = GetInPlaceEdit();
  // The in-place edit is released here only when it has no window or is hidden. A visible one is
  // left as it is.
  if (edit->GetSafeHwnd() == nullptr || !IsWindowVisible(edit->GetSafeHwnd())) ReleaseInPlaceEdit();
  ReleaseBackBuffer();
  ReleaseCacheBuffer();
  // The fonts go after the back buffer: RestoreDC at the end of Draw puts listFont back into
  // renderDC, so the DC has to be deleted first.
  if (listFont) DeleteObject(listFont);
  if (underlineFont) DeleteObject(underlineFont);
  listFont = underlineFont = nullptr;
}

// Makes the frame bitmap in the size of the client area and derives itemArea from it. It sets
// geometryDirty because the area decides the tiles per line, so a layout has to follow before the
// next frame is right.
void CSimpleListCtrl::CreateBackBuffer() {
  if (m_hWnd == nullptr) return;
  ReleaseBackBuffer();
  GetClientRect(m_hWnd, &clientRect);
  HDC windowDC = GetDC(m_hWnd);
  renderDC = CreateCompatibleDC(windowDC);
  // The bitmap is made from the window's DC because a fresh memory DC holds a monochrome bitmap,
  // and a bitmap compatible with that would have no colour. The minimum of 1 covers a client area
  // with no width or height.
  renderBitmap = CreateCompatibleBitmap(windowDC, std::max<int>(1, clientRect.right - clientRect.left),
                                        std::max<int>(1, clientRect.bottom - clientRect.top));
  ReleaseDC(m_hWnd, windowDC);
  renderOldBitmap = SelectObject(renderDC, renderBitmap);
  HBRUSH brush = CreateSolidBrush(backgroundColor);
  FillRect(renderDC, &clientRect, brush);
  DeleteObject(brush);
  RECT window;
  GetWindowRect(m_hWnd, &window);
  // Only the geometry is written under the lock. The bitmap work above needs none of the row data.
  CAutoLock lock(&itemLock);
  // The right edge comes from the window's width, and the scroll bar's strip is left out whether
  // the bar shows or not, so a bar that appears does not change the tiles per line. A window 400
  // wide with marginRight 5 and a bar of 10 gives 385.
  itemArea = RECT{clientRect.left + marginLeft, clientRect.top + marginTop,
                  (window.right - window.left) - marginRight - scrollBarWidth, clientRect.bottom - marginBottom};
  geometryDirty = true;
}

// Frees a memory DC made for the window with its bitmap.
static void FreeMemoryDC(HDC* dc, HBITMAP* bitmap, HGDIOBJ old) {
  // A null DC means nothing is held, so a second release does nothing. The old bitmap must go back
  // in first, because GDI does not delete a bitmap that is selected into a DC.
  if (*dc == nullptr) return;
  SelectObject(*dc, old);
  DeleteObject(*bitmap);
  DeleteDC(*dc);
  *dc = nullptr;
  *bitmap = nullptr;
}

void CSimpleListCtrl::ReleaseBackBuffer() { FreeMemoryDC(&renderDC, &renderBitmap, renderOldBitmap); }

// Makes the bitmap that keeps the last frame, from which Draw copies unchanged rows. It is sized
// by the primary monitor's work area rather than the window, so resizing the window does not
// rebuild it; WM_DISPLAYCHANGE does.
void CSimpleListCtrl::CreateCacheBuffer() {
  if (m_hWnd == nullptr) return;
  ReleaseCacheBuffer();
  // These values stay if the system call fails.
  RECT work{0, 0, 1920, 1080};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  cacheSize = SIZE{std::max<LONG>(1, work.right - work.left), std::max<LONG>(1, work.bottom - work.top)};
  HDC windowDC = GetDC(m_hWnd);
  cacheDC = CreateCompatibleDC(windowDC);
  cacheBitmap = CreateCompatibleBitmap(windowDC, cacheSize.cx, cacheSize.cy);
  ReleaseDC(m_hWnd, windowDC);
  cacheOldBitmap = SelectObject(cacheDC, cacheBitmap);
}

void CSimpleListCtrl::ReleaseCacheBuffer() { FreeMemoryDC(&cacheDC, &cacheBitmap, cacheOldBitmap); }

void CSimpleListCtrl::SetDisplayMode(int mode) {
  {
    CAutoLock lock(&itemLock);
    if (displayMode == mode) return;
    displayMode = mode;
    // A height of 0 means not measured. Layout measures such labels again as they come near the
    // view.
    for (RowInfo* row : rows) row->labelHeight = 0;
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
}

void CSimpleListCtrl::SetIconSize(int width, int height, int tag) {
  {
    CAutoLock lock(&itemLock);
    if (iconWidth == width && iconHeight == height) return;
    iconWidth = width;
    iconHeight = height;
    // Thumbnails were made for the old size: the views give them again.
    for (RowInfo* row : rows) {
      row->labelHeight = 0;
      // Clearing the flag here and the list below makes the next UpdateRowsInView count each
      // visible row as newly arrived. Layout then posts WM_LIST_INVIEWCHANGED even if the same
      // rows are on screen.
      row->inView = false;
      if (!row->cells.empty()) row->cells[0]->image = nullptr;
    }
    inViewRows.clear();
    scrollX = scrollY = 0;
    MarkAllDirty();
    // Draw builds the row skin again when it finds these rectangles empty.
    ClearRowSkinRects();
  }
  RequestRedraw(true, false, -1);
  PostToParent(WM_LIST_ICON_SIZE_CHANGED, static_cast<WPARAM>(tag), 0);
}

// ---- layout ----
//
// Rows keep their place in content coordinates: the line they sit on (lineTop and
// lineHeight hold the lines), their left edge, width and height. A row's rectangle on
// screen is that place moved by the item area and the scroll position (RowRect), so a
// scroll step lays out nothing again: it measures the rows coming near the view, moves
// the lines below a tile whose label grew, and marks the rows in view. Only a change of
// the rows, their order, the columns, the mode or the area places every row again
// (geometryDirty).

RECT CSimpleListCtrl::RowRect(const RowInfo* row) const {
  // A null row, a hidden row or one not placed yet has no line and gets an empty rectangle.
  // Callers use that as the sign that the row has no place.
  if (row == nullptr || row->line < 0 || row->line >= static_cast<int>(lineTop.size())) return RECT{};
  // For example, with itemArea.top 10, scrollY 100 and a line top of 300, a row 40 high lies from
  // y 210 to 250 in the client area.
  const int x = itemArea.left - scrollX + row->left;
  const int y = itemArea.top - scrollY + lineTop[static_cast<size_t>(row->line)];
  return RECT{x, y, x + row->width, y + row->height};
}

// Outside the detail mode the placeholder takes the index just after the last row, so loops over
// tiles reach it without a special case. Any other index out of range gives null.
RowInfo* CSimpleListCtrl::TileAt(int i) const {
  if (i >= 0 && i < static_cast<int>(rows.size())) return rows[static_cast<size_t>(i)];
  if (i == static_cast<int>(rows.size()) && displayMode != 1) return placeholderRow.get();
  return nullptr;
}

// Takes content coordinates. Callers use the pair as the first line and one past the last, and
// treat first >= last as no lines.
std::pair<int, int> CSimpleListCtrl::LinesIn(int top, int bottom) const {
  return LinesMeeting(lineTop, lineHeight, top, bottom);
}

// Measures the wrapped label of an icon tile and stores the height in the row. The caller must
// have selected listFont into renderDC, as Layout does. An empty text or a missing DC gives 22,
// which still counts as measured because only 0 means unmeasured.
int CSimpleListCtrl::MeasureLabel(RowInfo* row, const TEXTMETRICW& tm) {
  const int tile = iconWidth + 26;
  int label = 22;
  const CString text = row->cells.empty() ? CString() : row->cells[0]->text;
  if (!text.IsEmpty() && renderDC) {
    SIZE size{};
    GetTextExtentPoint32W(renderDC, text.GetString(), text.GetLength(), &size);
    row->cells[0]->textWidth = size.cx;
    // The text wraps 12 pixels narrower than the tile: an icon width of 96 makes a tile of 122 and
    // lines of at most 110.
    RECT calc{0, 0, tile - 12, 0};
    DrawTextW(renderDC, text.GetString(), text.GetLength(), &calc,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL | DT_NOPREFIX);
    int h = calc.bottom - calc.top;
    if (tm.tmHeight > 0) {
      // Adds the external leading per line, then caps the label at four lines. With tmHeight 15
      // and leading 1, two lines give 30 + 2 = 32, while six lines give 96 and are cut to 64.
      h += (h / tm.tmHeight) * tm.tmExternalLeading;
      h = std::min<int>(h, 4 * (tm.tmHeight + tm.tmExternalLeading));
    }
    label = h;
  }
  row->labelHeight = label;
  return label;
}

// Widens each column's contentWidth to fit this row's texts. The width only grows here;
// PlaceAllRows resets it. Text widths are kept in the cells, with 0 for not measured, so a second
// visit costs no GDI call for a text already measured.
void CSimpleListCtrl::MeasureCells(RowInfo* row) {
  for (size_t col = 0; col < row->cells.size() && col < columns.size(); ++col) {
    CellInfo* cell = row->cells[col].get();
    int w = cell->textWidth;
    if (w == 0 && renderDC && !cell->text.IsEmpty()) {
      SIZE size{};
      GetTextExtentPoint32W(renderDC, cell->text.GetString(), cell->text.GetLength(), &size);
      w = cell->textWidth = size.cx;
      row->measured = true;
    }
    // The first column adds 45 and the others 15: a text 100 wide asks for 145 or 115.
    if (w > 0) columns[col].contentWidth = std::max(columns[col].contentWidth, w + (col == 0 ? 45 : 15));
  }
}

// Places every row (under itemLock). anchorY: the content offset near which texts are
// measured; rows far from it keep a default label height until they come near.
void CSimpleListCtrl::PlaceAllRows(int anchorY) {
  hiddenCount = 0;
  lineTop.clear();
  lineHeight.clear();
  lineStart.clear();
  // The count comes from keyIndex, while Layout compares placedCount with rows. If the two sizes
  // differ, each layout places everything again.
  int n = static_cast<int>(keyIndex.Size());
  const bool detail = displayMode == 1;
  if (!detail && placeholderRow) ++n;
  if (placeholderRow) placeholderRow->line = -1;
  // In this state no row keeps a line, so RowRect is empty for all of them and no tile is laid
  // out.
  if (emptyState == 1) {
    for (RowInfo* row : rows) row->line = -1;
    n = 0;
  }
  const int areaHeight = itemArea.bottom - itemArea.top;
  auto hide = [&](RowInfo* row) {
    row->line = -1;
    ++hiddenCount;
  };
  if (detail) {
    rowSkinHeight = 22;
    int width = 0;
    for (ColumnInfo& column : columns) {
      if (column.visible) width += column.width;
      column.contentWidth = 0;
    }
    // Content coordinates include the header, so the first row starts below it. With a header of
    // 30 and 100 enabled rows of 40, the content is 4030 high.
    int c = headerHeight;
    for (int i = 0; i < n && i < static_cast<int>(rows.size()); ++i) {
      RowInfo* row = rows[static_cast<size_t>(i)];
      // A hidden row takes no line, so line numbers and row indexes drift apart. lineStart maps a
      // line back to its row.
      if (!row->enabled) {
        hide(row);
        continue;
      }
      row->line = static_cast<int>(lineTop.size());
      row->left = 0;
      row->width = width;
      row->height = rowHeight;
      lineStart.push_back(i);
      lineTop.push_back(c);
      lineHeight.push_back(rowHeight);
      // With anchorY 1000, rows of 40 and an area of 400, rows whose top is from 960 up to but not
      // including 1800 count as near. Measuring only these keeps a long list from measuring every
      // text at once.
      const bool near = anchorY - rowHeight <= c && c < anchorY + 2 * areaHeight;
      c += rowHeight;
      // Rows far from the view that were never measured add nothing to the widths.
      if (near || row->measured) MeasureCells(row);
    }
    contentWidth = width;
    viewWidth = itemArea.right - itemArea.left;
    contentHeight = c;
    viewHeight = areaHeight;
    itemsPerLine = 1;
    rowsPerPage = rowHeight ? viewHeight / rowHeight : 0;
  } else {
    rowSkinHeight = iconHeight + 29;
    const int tile = iconWidth + 26;
    const int areaWidth = itemArea.right - itemArea.left;
    const int perLine = std::max(1, areaWidth / (tile + iconGapX));
    rowsPerPage = std::max(1, areaHeight / (rowSkinHeight + iconGapX));
    int gapX = iconGapX;
    const int gapY = iconGapY;
    // The space left over is shared among the tiles, one gap after each. An area of 700 with tiles
    // of 122 and iconGapX 8 holds 700 / 130 = 5 tiles; the gap becomes (700 - 610) / 5 = 18, and
    // the third tile starts at 280.
    if (perLine > 1) gapX = (areaWidth - tile * perLine) / perLine;
    TEXTMETRICW tm{};
    if (renderDC) GetTextMetricsW(renderDC, &tm);
    int k = 0, lineMax = 0, c = 0;
    for (int i = 0; i < n; ++i) {
      RowInfo* row = TileAt(i);
      if (row == nullptr) break;
      if (!row->enabled) {
        hide(row);
        continue;
      }
      int label = 22;
      // A tile far from the anchor is placed with a label of 22 but keeps labelHeight 0, which
      // lets MeasureNearRows find and measure it later.
      if (row->labelHeight == 0 && anchorY - (iconHeight + 5) - 22 <= c && c < anchorY + 2 * areaHeight) {
        label = MeasureLabel(row, tm);
      } else if (row->labelHeight > 0) {
        label = row->labelHeight;
      }
      const int tileHeight = iconHeight + 5 + label;
      const int col = k % perLine;
      if (col == 0) {
        // A line's range runs from its first tile to the next line's first tile, so it can include
        // hidden rows. Loops over lineStart have to skip them.
        lineStart.push_back(i);
        lineTop.push_back(c);
        lineHeight.push_back(0);
      }
      lineMax = std::max(lineMax, tileHeight);
      // The tallest tile sets the line's height, and it is written with each tile because the last
      // line may never fill up.
      lineHeight.back() = lineMax;
      row->line = static_cast<int>(lineTop.size()) - 1;
      row->left = col * (tile + gapX);
      row->width = tile;
      row->height = tileHeight;
      if (col == perLine - 1) {
        c += lineMax + gapY;
        lineMax = 0;
      }
      ++k;
    }
    // When the last line is full, c has already moved past it and the next step adds a second gap.
    // Two full lines of 123 with a gap of 10 end at 276; with a partly filled last line the end is
    // 266. The flag lets MeasureNearRows arrive at the same height.
    lastLineFull = k > 0 && k % perLine == 0;
    c += lineMax + gapY;
    // Equal widths make Layout hide the horizontal bar, as tiles wrap to the area.
    contentWidth = viewWidth = 0;
    contentHeight = c;
    viewHeight = areaHeight;
    itemsPerLine = perLine;
  }
  // The extra entry closes the last line's range, so lineStart[line + 1] is valid for every line.
  lineStart.push_back(n);
  // Layout compares this count with the rows it has now and places again when it differs, even if
  // geometryDirty was not set.
  placedCount = n;
  geometryDirty = false;
}

// A scroll step (under itemLock): measures what came near the view. In the icon view a
// label measured taller than the default moves every line below it.
void CSimpleListCtrl::MeasureNearRows(int anchorY) {
  const int areaHeight = itemArea.bottom - itemArea.top;
  if (displayMode == 1) {
    // Rows in this mode have a fixed height, so measuring here changes column content widths and
    // moves no line.
    auto [first, last] = LinesIn(anchorY - rowHeight, anchorY + 2 * areaHeight);
    for (int line = first; line < last; ++line) {
      RowInfo* row = TileAt(lineStart[static_cast<size_t>(line)]);
      if (row != nullptr && !row->measured) MeasureCells(row);
    }
    return;
  }
  TEXTMETRICW tm{};
  if (renderDC) GetTextMetricsW(renderDC, &tm);
  // Measuring can move later lines into the window: go on until nothing changes.
  for (int round = 0; round < 8; ++round) {
    auto [first, last] = LinesIn(anchorY - (iconHeight + 5) - 22, anchorY + 2 * areaHeight);
    int changedFrom = -1;
    for (int line = first; line < last; ++line) {
      const int c = lineTop[static_cast<size_t>(line)];
      // The same test on the line's top as in PlaceAllRows, so both measure by one rule and a line
      // that merely reaches into the range is left for later.
      if (!(anchorY - (iconHeight + 5) - 22 <= c && c < anchorY + 2 * areaHeight)) continue;
      int tallest = 0;
      for (int i = lineStart[static_cast<size_t>(line)]; i < lineStart[static_cast<size_t>(line) + 1]; ++i) {
        RowInfo* row = TileAt(i);
        if (row == nullptr || !row->enabled || row->line != line) continue;
        if (row->labelHeight == 0) {
          row->height = iconHeight + 5 + MeasureLabel(row, tm);
          // The row's height may have changed, so its cached picture can no longer be used.
          row->dirty = true;
        }
        tallest = std::max(tallest, row->height);
      }
      if (tallest != lineHeight[static_cast<size_t>(line)]) {
        lineHeight[static_cast<size_t>(line)] = tallest;
        if (changedFrom < 0) changedFrom = line;
      }
    }
    if (changedFrom < 0) return;
    for (size_t line = static_cast<size_t>(changedFrom) + 1; line < lineTop.size(); ++line)
      lineTop[line] = lineTop[line - 1] + lineHeight[line - 1] + iconGapY;
    // As placing counts it: a full last line adds one more gap.
    contentHeight = lineTop.empty() ? iconGapY
                                    : lineTop.back() + lineHeight.back() + iconGapY + (lastLineFull ? iconGapY : 0);
  }
}

// Marks the rows in view (under itemLock); true when any row came into or left the view.
bool CSimpleListCtrl::UpdateRowsInView() {
  // Rows seen in this run get the new stamp. A row from the previous list with an older stamp has
  // left the view, so only the old and new visible rows are touched, not the whole list.
  ++viewStamp;
  std::vector<RowInfo*> now;
  bool changed = false;
  const int y0 = itemArea.top - scrollY;
  // The range is scrollY - 1 up to the bottom of the view. The extra pixel brings in a row whose
  // bottom just touches the top of the area, which the test below still counts as in view.
  auto [first, last] = LinesIn(itemArea.top - y0 - 1, itemArea.bottom - y0);
  if (first < last) {
    for (int i = lineStart[static_cast<size_t>(first)]; i < lineStart[static_cast<size_t>(last)]; ++i) {
      RowInfo* row = TileAt(i);
      if (row == nullptr || row->line < 0) continue;
      const RECT r = RowRect(row);
      if (!(r.bottom >= itemArea.top && r.top < itemArea.bottom)) continue;
      row->viewStamp = viewStamp;
      if (!row->inView) changed = true;
      row->inView = true;
      now.push_back(row);
    }
  }
  for (RowInfo* row : inViewRows) {
    if (row->viewStamp == viewStamp) continue;
    if (row->inView) changed = true;
    row->inView = false;
    // Where its texts were drawn is no longer on screen: a rename must not open there.
    for (size_t c = 0; c < row->cells.size(); ++c) row->cells[c]->textRect = RECT{};
  }
  inViewRows.swap(now);
  return changed;
}

// inViewRows holds plain pointers that the next UpdateRowsInView follows, so a row must be taken
// out before it is destroyed.
void CSimpleListCtrl::ForgetRowInView(RowInfo* row) {
  inViewRows.erase(std::remove(inViewRows.begin(), inViewRows.end(), row), inViewRows.end());
}

// Runs on the window thread, through WM_LIST_LAYOUT or from EnsureVisibleNow. A verticalOnly of 1
// leaves the horizontal bar alone, and an anchorParam of -1 measures around the current scroll
// position; another value measures around a position the view is about to move to.
void CSimpleListCtrl::Layout(int verticalOnly, int anchorParam) {
  if (m_hWnd == nullptr || drawLoop.Stopping()) return;
  bool inViewChanged = false;
  for (;;) {
    // The lock lasts one round. After a correction by fitBar the next round takes it again and
    // reads the new scrollY as its anchor, so the rows at the corrected position get measured.
    CAutoLock lock(&itemLock);
    const int anchorY = anchorParam == -1 ? scrollY : anchorParam;
    // All text measuring below reads the font from renderDC, so listFont has to be in it first.
    HGDIOBJ oldFont = renderDC ? SelectObject(renderDC, listFont) : nullptr;
    if (geometryDirty || placedCount != static_cast<int>(rows.size()) + (displayMode != 1 && placeholderRow ? 1 : 0) ||
        emptyState == 1) {
      PlaceAllRows(anchorY);
    } else {
      MeasureNearRows(anchorY);
    }
    if (renderDC) SelectObject(renderDC, oldFont);

    // Each bar shows while the content overflows the view; a bar that appears starts
    // at the top, and a position past the end is pulled back and laid out again.
    // Returns whether the layout must run again.
    auto fitBar = [this](int bar, int& shown, int& pos, int content, int view) {
      // For example, content 1000 in a view of 400 allows positions 0 to 600. A position of 700
      // becomes 600 and returns true; the next round finds it in range and updates the bar.
      if (view >= content) {
        if (shown) {
          CoolSB_ShowScrollBar(m_hWnd, bar, FALSE);
          CoolSB_EnableScrollBar(m_hWnd, bar, ESB_ENABLE_BOTH);
          pos = 0;
          shown = 0;
        }
        return false;
      }
      if (!shown) {
        CoolSB_ShowScrollBar(m_hWnd, bar, TRUE);
        shown = 1;
        pos = 0;
      }
      if (pos > content - view) {
        pos = content - view;
        return true;
      }
      if (pos < 0) {
        pos = 0;
        return true;
      }
      if (bar == SB_VERT) {
        UpdateVScrollInfo();
      } else {
        UpdateHScrollInfo();
      }
      return false;
    };
    if (fitBar(SB_VERT, vScrollShown, scrollY, contentHeight, viewHeight)) continue;
    if (verticalOnly != 1 && fitBar(SB_HORZ, hScrollShown, scrollX, contentWidth, viewWidth)) continue;
    inViewChanged = UpdateRowsInView();
    break;
  }
  // Posted after the loop, when the item lock is no longer held.
  if (inViewChanged) PostToParent(WM_LIST_INVIEWCHANGED, 0, 0);
}

void CSimpleListCtrl::UpdateVScrollInfo() {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, contentHeight, static_cast<UINT>(viewHeight), scrollY, scrollY};
  CoolSB_SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CSimpleListCtrl::UpdateHScrollInfo() {
  // The maximum of a scroll range is inclusive, hence the - 1: a width of 800 in a view of 500
  // gives 799, and the furthest thumb position is 799 - 500 + 1 = 300.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, contentWidth - 1, static_cast<UINT>(viewWidth), scrollX, scrollX};
  CoolSB_SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
}

void CSimpleListCtrl::ScrollBy(int delta) {
  {
    CAutoLock lock(&itemLock);
    // The inner max keeps the upper bound from falling below 0 when the content is shorter than
    // the view; std::clamp needs its bounds in order. From 950, a step of 100 with content 1400
    // and view 400 stops at 1000.
    scrollY = std::clamp(scrollY + delta, 0, std::max(0, contentHeight - viewHeight));
  }
  RequestScrollRedraw();
}

// ---- visibility ----

BOOL CSimpleListCtrl::GetItemRect(int row, RECT* rect) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  if (item == nullptr || rect == nullptr) return FALSE;
  *rect = RowRect(item);
  // A row that exists but has no place yet also returns TRUE, with an empty rectangle.
  // EnsureVisibleNow uses this to tell a row to wait for from one that does not exist.
  return TRUE;
}

BOOL CSimpleListCtrl::IsItemVisible(int row, bool wholly) {
  CAutoLock lock(&itemLock);
  RowInfo* item = GetItem(row);
  if (item == nullptr) return FALSE;
  const RECT r = RowRect(item);
  // Only the vertical edges are compared, so a row cut off at the side still counts. The looser
  // test below is the one UpdateRowsInView uses.
  if (wholly) return r.top >= itemArea.top && r.bottom <= itemArea.bottom;
  return r.bottom >= itemArea.top && r.top < itemArea.bottom;
}

BOOL CSimpleListCtrl::GetItemScreenRect(const CString& key, RECT* rect) {
  const int row = FindItem(key);
  if (row < 0 || rect == nullptr || !GetItemRect(row, rect)) return FALSE;
  // Without a window the rectangle stays in client coordinates.
  if (m_hWnd) {
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ClientToScreen(m_hWnd, &corners[0]);
    ClientToScreen(m_hWnd, &corners[1]);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return TRUE;
}

BOOL CSimpleListCtrl::IsItemNearView(int row) {
  CAutoLock lock(&itemLock);
  const RECT r = RowRect(GetItem(row));
  if (r.right <= r.left || r.bottom <= r.top) return FALSE;
  const int height = itemArea.bottom - itemArea.top;
  // Near means within one area height above or below: for an area from 0 to 400, rows that reach
  // into -400 to 800.
  return r.bottom >= itemArea.top - height && r.top < itemArea.bottom + height;
}

// Keys are appended to what the vector already holds. Rows in view are taken by the flag from the
// last layout and do not count towards maxCount; the limit applies to the page below. The
// placeholder has no index in rows and is left out.
int CSimpleListCtrl::GetVisibleItemKeys(std::vector<CString>& keys, int maxCount) {
  CAutoLock lock(&itemLock);
  const int height = itemArea.bottom - itemArea.top;
  const int y0 = itemArea.top - scrollY;
  // Rows in view and the page below them lie on these lines.
  auto [first, last] = LinesIn(itemArea.top - y0 - 1, itemArea.bottom + height - y0);
  int below = 0;
  for (int i = first < last ? lineStart[static_cast<size_t>(first)] : 0;
       first < last && i < lineStart[static_cast<size_t>(last)] && i < static_cast<int>(rows.size()); ++i) {
    RowInfo* row = rows[static_cast<size_t>(i)];
    if (row->inView) {
      keys.push_back(row->key);
      continue;
    }
    const RECT r = RowRect(row);
    if (!row->enabled || r.right <= r.left || r.bottom <= r.top) continue;
    if (r.bottom >= itemArea.bottom && r.top < itemArea.bottom + height && below <= maxCount) {
      keys.push_back(row->key);
      ++below;
    }
  }
  return 1;
}

bool CSimpleListCtrl::EnsureVisible(int row) {
  if (m_hWnd == nullptr) return true;
  // The scroll and layout run on the window thread, so another thread sends a message and waits
  // for the answer. It must not hold itemLock meanwhile, because the window thread needs that lock
  // to finish.
  if (GetCurrentThreadId() != windowThreadId)
    return SendMessageW(m_hWnd, WM_LIST_ENSURE_VISIBLE, static_cast<WPARAM>(row), 0) != 0;
  return EnsureVisibleNow(row);
}

bool CSimpleListCtrl::EnsureVisibleNow(int row) {
  RECT rect;
  if (!GetItemRect(row, &rect)) return true;  // no such row: nothing to wait for
  if (rect.right <= rect.left) return false;  // not placed yet
  // In the detail mode the header covers the top of the item area, so a row beneath it is not
  // visible yet.
  const int bandTop = itemArea.top + (displayMode == 1 ? headerHeight : 0);
  const int bandBottom = itemArea.bottom;
  // Gives the smallest scroll step that brings the row into the band. With a band from 0 to 400, a
  // row from 380 to 420 gives 20 and one from -30 to 10 gives -30. The top is tested first, so a
  // row taller than the band that starts above it is aligned by its top.
  auto deltaOf = [&](const RECT& r, bool* outside) {
    *outside = true;
    if (r.top < bandTop) return r.top - bandTop;
    if (r.bottom > bandBottom) return r.bottom - bandBottom;
    *outside = false;
    return 0;
  };
  bool outside = false;
  int delta = deltaOf(rect, &outside);
  if (!outside) return true;
  bool unmeasured = false;
  {
    CAutoLock lock(&itemLock);
    RowInfo* item = GetItem(row);
    unmeasured = item && item->labelHeight == 0;
  }
  // An unmeasured tile stands on default label heights. Laying out around the target measures the
  // tiles there and may move the row, so the step is worked out again; scrolling by the first
  // value could stop short of it.
  if (displayMode == 0 && unmeasured) {
    Layout(1, scrollY + delta);
    if (GetItemRect(row, &rect)) {
      bool again = false;
      int second = deltaOf(rect, &again);
      if (again) delta = second;
    }
  }
  ScrollBy(delta);
  // ScrollBy only changes the position and asks for a redraw. Laying out here brings the bars and
  // the rows in view up to date before the caller goes on.
  Layout(0, -1);
  return true;
}

// ---- frame ----

void CSimpleListCtrl::Draw(const RECT& dirtyIn) {
  if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd) || renderDC == nullptr) return;
  if (rowSkinRects.empty() && rowSkinHeight > 0) BuildRowSkin();
  SetBkMode(renderDC, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(renderDC, listFont);
  COLORREF oldColor = ::SetTextColor(renderDC, textColor);
  HBRUSH brush = CreateSolidBrush(backgroundColor);
  FillRect(renderDC, &clientRect, brush);
  DeleteObject(brush);
  DrawHeader(true);
  RECT dirty = dirtyIn;
  // The header is already drawn, so rows are clipped to start below it and cannot paint over it
  // while scrolling.
  if (displayMode == 1) dirty.top = std::max<LONG>(dirty.top, clientRect.top + headerHeight);
  int saved = SaveDC(renderDC);
  IntersectClipRect(renderDC, dirty.left, dirty.top, dirty.right, dirty.bottom);
  int n;
  {
    CAutoLock lock(&itemLock);
    n = static_cast<int>(keyIndex.Size());
    frameRowCount = n;
    if (displayMode != 1 && placeholderRow) ++n;
    if (emptyState == 1) n = 0;
    // A row blits from the cache only when the last frame drew it there: one that was
    // out of view since has been drawn over.
    ++frameStamp;
    // y0 is where content position 0 falls in the client area. Subtracting it turns the visible
    // part of the dirty area into content coordinates for LinesIn.
    const int y0 = itemArea.top - scrollY;
    auto [first, last] = n > 0 ? LinesIn(std::max(itemArea.top, dirty.top) - y0, std::min(itemArea.bottom, dirty.bottom) - y0)
                               : std::pair<int, int>{0, 0};
    const int from = first < last ? lineStart[static_cast<size_t>(first)] : 0;
    const int to = first < last ? std::min(lineStart[static_cast<size_t>(last)], n) : 0;
    for (int i = from; i < to; ++i) {
      RowInfo* row = TileAt(i);
      if (row == nullptr) break;
      if (row->line < 0) continue;
      const RECT rect = RowRect(row);
      // Forgetting the cached place makes the row draw afresh when it comes back into view.
      if (!Meets(rect, dirty) || !Meets(rect, itemArea)) {
        row->cachedRect = RECT{};
        row->dirty = true;
        continue;
      }
      bool noCache = false;
      bool drawn = false;
      // Only a picture from the frame just before can be copied: a row cached in frame 41 may be
      // copied in frame 42 but not in 43 unless 42 stored it again. The source is the old place
      // and the target the new one, so a row scrolled from y 200 to 150 is moved without drawing
      // its texts.
      if (!row->dirty && row->cachedFrame + 1 == frameStamp && !Empty(row->cachedRect) && cacheDC) {
        BitBlt(renderDC, rect.left, rect.top, row->cachedRect.right - row->cachedRect.left,
               row->cachedRect.bottom - row->cachedRect.top, cacheDC, row->cachedRect.left, row->cachedRect.top,
               SRCCOPY);
      } else {
        DrawItem(i, dirty, &noCache);
        drawn = true;
      }
      // Only a row shown whole is kept, since a clipped one would leave a cut picture in the
      // cache. noCache, filled by DrawItem, also keeps a freshly drawn row out.
      if (Contains(itemArea, rect) && Contains(dirty, rect) && !(drawn && noCache)) {
        row->dirty = false;
        row->cachedRect = rect;
        row->cachedFrame = frameStamp;
      } else {
        row->cachedRect = RECT{};
        row->dirty = true;
      }
    }
  }
  // Covers both an empty list and one whose rows are all hidden.
  if (n == 0 || n - hiddenCount <= 0) DrawEmptyText();
  SelectObject(renderDC, oldFont);
  ::SetTextColor(renderDC, oldColor);
  // The frame is copied to the same coordinates, which is why a row's rectangle on screen can
  // serve as its cachedRect. It must happen after all rows are drawn, as they read the previous
  // frame from this bitmap.
  if (cacheDC) {
    BitBlt(cacheDC, clientRect.left, clientRect.top, clientRect.right - clientRect.left,
           clientRect.bottom - clientRect.top, renderDC, clientRect.left, clientRect.top, SRCCOPY);
  }
  // Drops the clip to the dirty area, so the band below is limited by its own bounds instead.
  RestoreDC(renderDC, saved);
  // The rubber band over the frame (not kept in the cache).
  if (mouseMode == 3 && downPointContent.x >= 0) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(m_hWnd, &cursor);
    // The start is held in content coordinates and so stays with the rows while the list scrolls:
    // content y 300 is drawn at 50 when scrollY is 250. The other corner follows the cursor.
    const POINT start{downPointContent.x - scrollX, downPointContent.y - scrollY};
    RECT band{std::min(start.x, cursor.x), std::min(start.y, cursor.y), std::max(start.x, cursor.x),
              std::max(start.y, cursor.y)};
    const RECT bounds{clientRect.left, clientRect.top + (displayMode == 1 ? headerHeight : 0), clientRect.right - 2,
                      clientRect.bottom - 2};
    // With no common area, or a cursor still level with the start point, the intersection is empty
    // and nothing is drawn.
    if (IntersectRect(&band, &band, &bounds)) {
      Gdiplus::Graphics g(renderDC);
      auto colour = [](const ListColor& c) {
        return Gdiplus::Color(c.alpha, GetRValue(c.color), GetGValue(c.color), GetBValue(c.color));
      };
      Gdiplus::Pen pen(colour(selectionBorderColor), 1.0f);
      Gdiplus::SolidBrush fill(colour(selectionFillColor));
      // GDI+ draws an outline one pixel beyond the given width and height, hence the - 1 that the
      // fill does not need.
      g.DrawRectangle(&pen, static_cast<INT>(band.left), static_cast<INT>(band.top),
                      static_cast<INT>(band.right - band.left - 1), static_cast<INT>(band.bottom - band.top - 1));
      g.FillRectangle(&fill, static_cast<INT>(band.left), static_cast<INT>(band.top),
                      static_cast<INT>(band.right - band.left), static_cast<INT>(band.bottom - band.top));
    }
  }
}

// Only copies the frame that Draw has composed. BeginPaint and EndPaint run even without a buffer,
// as they validate the window; otherwise Windows would keep sending WM_PAINT.
void CSimpleListCtrl::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (renderDC) {
    BitBlt(dc, 0, 0, clientRect.right - clientRect.left, clientRect.bottom - clientRect.top, renderDC, 0, 0, SRCCOPY);
  }
  const TUIImageInfo& corner = skinImages[kSlotCorner];
  if (cornerAnimation && corner.pImage && cornerRect.right > cornerRect.left && cornerAlpha > 200) {
    // The alpha is set on a copy so that the shared skin entry stays unchanged. The corner is
    // drawn straight to the window, so its animation does not alter the frame in renderDC.
    TUIImageInfo faded = corner;
    faded.nAlpha = cornerAlpha;
    CUIRender::DrawImageFrameDC(dc, cornerRect, faded, std::clamp(cornerFrame, 0, corner.nFrameCount - 1),
                                UIDRAW_RIGHTTOP);
  }
  EndPaint(m_hWnd, &ps);
}

// ---- drawing thread ----

void CSimpleListCtrl::RunPass() {
  // One pass of the drawing thread. Layout, drawing and label editing are sent to the window
  // thread, and each send waits, so the layout is finished before the draw starts. itemLock must
  // not be held across a send, since the handlers take it.
  bool relayout = false;
  bool resort = false;
  TakePendingRequests(&relayout, &resort);
  if (resort) {
    ResortNow();
    CAutoLock lock(&itemLock);
    // focusRow is an index, and sorting gives it to another row. It is set again further down when
    // exactly one row is selected.
    focusRow = -1;
  }
  if (relayout && m_hWnd) SendMessageW(m_hWnd, WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1));
  if (m_hWnd) SendMessageW(m_hWnd, WM_LIST_DRAW, 0, 0);
  // The window thread sets both under the item lock.
  int renameWanted = 0;
  CString newKey;
  {
    CAutoLock lock(&itemLock);
    renameWanted = renameNewRow;
    newKey = lastAddedKey;
  }
  if (renameWanted && !newKey.IsEmpty()) {
    int row = FindItem(newKey);
    // The rename opens only while the new row's name still begins with this text, so a row that
    // got another name in the meantime is left alone.
    if (row >= 0 && GetCellText(row, 0).Find(L"新建") == 0) {
      if (IsItemVisible(row, true)) {
        // The handler answers 0 when the edit has opened. Otherwise renameNewRow stays set and a
        // later pass tries again.
        if (SendMessageW(m_hWnd, WM_LIST_EDIT_LABEL, static_cast<WPARAM>(row), 1) == 0) {
          CAutoLock lock(&itemLock);
          renameNewRow = 0;
        }
      } else {
        // The label can be edited only when the row is wholly in view, so this pass scrolls to it
        // and a later one opens the edit.
        EnsureVisible(row);
      }
    }
  }
  if (m_hWnd) PostToParent(WM_LIST_DRAWN, 0, 0);
  if (resort) {
    std::vector<int> selected = GetSelectedItems(true);
    if (selected.size() == 1) {
      {
        CAutoLock lock(&itemLock);
        focusRow = selected[0];
      }
      EnsureVisible(selected[0]);
    }
  }
  int wanted = TakeEnsureVisibleRow();
  if (wanted >= 0 && !EnsureVisible(wanted)) {
    // Not placed yet (rows added since the layout): the next pass, after its layout, tries again.
    CAutoLock draw(&drawLock);
    // A newer request may have arrived since this one was taken, and it wins: the old row goes
    // back only if the slot is empty.
    if (ensureVisibleRow < 0) ensureVisibleRow = wanted;
  }
}

// ---- scrolling input ----

void CSimpleListCtrl::OnVScroll(WPARAM wParam) {
  SetFocus(m_hWnd);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollBy(-3); break;
    case SB_LINEDOWN: ScrollBy(3); break;
    case SB_PAGEUP: ScrollBy(-viewHeight); break;
    case SB_PAGEDOWN: ScrollBy(viewHeight); break;
    case SB_THUMBTRACK: {
      // The position is asked for because the message itself carries only 16 bits, which a list
      // taller than 65535 pixels would exceed.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      CoolSB_GetScrollInfo(m_hWnd, SB_VERT, &si);
      if (si.nTrackPos != scrollY) {
        {
          CAutoLock lock(&itemLock);
          // Not clamped here; fitBar pulls a position past the end back at the next layout.
          scrollY = si.nTrackPos;
        }
        RequestScrollRedraw();
      }
      break;
    }
    default: break;
  }
}

void CSimpleListCtrl::OnHScroll(WPARAM wParam) {
  SetFocus(m_hWnd);
  int x = scrollX;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: x -= 10; break;
    case SB_LINEDOWN: x += 10; break;
    case SB_PAGEUP: x -= viewWidth; break;
    case SB_PAGEDOWN: x += viewWidth; break;
    case SB_THUMBTRACK: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      CoolSB_GetScrollInfo(m_hWnd, SB_HORZ, &si);
      x = si.nTrackPos;
      break;
    }
    default: return;
  }
  // The order matters when the columns are narrower than the view: width 300 in a view of 500
  // gives -200 first, then 0.
  x = std::min(x, contentWidth - viewWidth);
  x = std::max(x, 0);
  if (x == scrollX) return;
  {
    CAutoLock lock(&itemLock);
    scrollX = x;
    // Cached pictures show the rows at the old horizontal offset, so they must be drawn again.
    MarkAllDirty();
  }
  RequestRedraw(true, false, -1);
}

// A case that breaks goes on to the base class at the end, and one that returns does not. Where
// the base result is taken first, the base class has to see the message before the list acts on
// it.
LRESULT CSimpleListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT base = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      if (base == -1) return -1;
      return OnCreate();
    }
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SIZE:
      // The size is 0 when the window is minimised, and the old buffer is kept then. The three
      // messages are posted in the order they depend on: the buffer sets the item area, the layout
      // uses it, and the draw uses both.
      if (lParam != 0) {
        PostMessageW(m_hWnd, WM_LIST_REBUILD_BUFFER, 0, 0);
        PostMessageW(m_hWnd, WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1));
        PostMessageW(m_hWnd, WM_LIST_DRAW, 0, 0);
      }
      break;
    case WM_LIST_REBUILD_BUFFER:
      CreateBackBuffer();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased. OnPaint covers the client area from the buffer, and
      // erasing first would flicker.
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_LIST_LAYOUT:
      Layout(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_LIST_DRAW:
      // Composes the frame off screen, then invalidates without erasing so that WM_PAINT copies it
      // to the window.
      Draw(clientRect);
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_LIST_ENSURE_VISIBLE:
      return EnsureVisibleNow(static_cast<int>(wParam)) ? 1 : 0;
    case WM_VSCROLL:
      OnVScroll(wParam);
      return 0;
    case WM_HSCROLL:
      OnHScroll(wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      OnLButtonDown(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return r;
    }
    case WM_LBUTTONUP:
      OnLButtonUp(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONUP: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      OnRButtonUp();
      return r;
    }
    case WM_MOUSEHOVER:
      OnMouseHover(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(m_hWnd, &p);
      if (LOWORD(lParam) == HTCLIENT && UpdateCursor(p)) return TRUE;
      break;
    }
    case WM_PRINTCLIENT:
      if (renderDC && wParam)
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, clientRect.right - clientRect.left,
               clientRect.bottom - clientRect.top, renderDC, 0, 0, SRCCOPY);
      break;
    case WM_DISPLAYCHANGE: {
      {
        CAutoLock lock(&itemLock);
        // The cached pictures vanish with the old bitmap, so the rows are marked dirty under the
        // same lock that covers the replacement.
        CreateCacheBuffer();
        MarkAllDirty();
      }
      RequestRedraw(true, false, -1);
      break;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONDBLCLK: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      OnLButtonDblClk(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return r;
    }
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      break;
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case WM_GETDLGCODE:
      // Asks a dialog to hand character keys to this window, so that they arrive as WM_CHAR.
      return CScrollWndCtrl::WindowProc(message, wParam, lParam) | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      // The four arrow keys have consecutive codes: left, up, right, down.
      if (wParam >= VK_LEFT && wParam <= VK_DOWN) MoveFocusByKey(static_cast<int>(wParam));
      break;
    case WM_CAPTURECHANGED: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      // Lets go of the mouse only when neither button is down and this window still holds the
      // capture, so a press in progress is not cut short.
      if (!(GetKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_RBUTTON) & 0x8000) && GetCapture() == m_hWnd) ReleaseCapture();
      return r;
    }
    case WM_NCHITTEST: {
      RECT window;
      GetWindowRect(m_hWnd, &window);
      int x = GET_X_LPARAM(lParam);
      // The outer 5 pixels on the left and right let the mouse through to the window beneath on
      // the same thread. A window from 100 to 500 does this for x 100 to 104 and 495 to 499.
      if (x < window.left + 5 || x >= window.right - 5) return HTTRANSPARENT;
      break;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      CAutoLock lock(&itemLock);
      CancelDelayedRename();
      return r;
    }
    case WM_SETFOCUS: {
      LRESULT r = CScrollWndCtrl::WindowProc(message, wParam, lParam);
      PostToParent(WM_LIST_SETFOCUS, 0, 0);
      SetFocused(1);
      return r;
    }
    case WM_LIST_EDIT_LABEL:
      // 0 means the edit has opened. RunPass depends on this to clear its rename request.
      return BeginLabelEdit(static_cast<int>(wParam), 0, lParam != 0) != nullptr ? 0 : 1;
    case WM_INPLACE_EDIT_END:
      return OnEditEnd(reinterpret_cast<const InPlaceEditResult*>(wParam));
    case WM_LIST_START_DRAG:
      // A drag starts only if the list has the focus; otherwise this message just takes the focus.
      // A non-zero answer from the parent to WM_LIST_PREPARE_DRAG calls the drag off.
      if (GetFocus() == m_hWnd) {
        if (SendToParent(WM_LIST_PREPARE_DRAG, wParam, 0) != 0) return 0;
        mouseMode = 1;
        BeginDrag(static_cast<int>(wParam));
        EndPressAfterDrag();
      } else {
        SetFocus(m_hWnd);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT window;
      GetWindowRect(m_hWnd, &window);
      // Wheel messages carry screen coordinates and go to the focused window, wherever the pointer
      // is, so the position is checked against the window's rectangle. Each message scrolls 50
      // pixels, however large its delta.
      if (p.x >= window.left && p.x < window.right && p.y >= window.top && p.y < window.bottom) {
        SetFocus(m_hWnd);
        ScrollBy(static_cast<SHORT>(HIWORD(wParam)) > 0 ? -50 : 50);
      }
      return 0;
    }
    default:
      break;
  }
  return CScrollWndCtrl::WindowProc(message, wParam, lParam);
}
