// The system class "EDIT": an edit control drawn with GDI and driven only by messages,
// so that superclasses see and can filter every key. Single-line by default; with
// ES_MULTILINE the text wraps to the client width at spaces (or anywhere in a word too
// long for a line), line feeds break lines, and ES_CENTER centres each line; with
// WS_VSCROLL as well the control shows a vertical scroll bar of its own (the window layer's
// skinnable bars, win/coolsb.h) while the lines are taller than the control, and the wheel,
// the bar and the caret scroll the lines.
#include <QClipboard>
#include <QGuiApplication>
#include <QToolTip>
#include <algorithm>
#include <cwctype>
#include <vector>

#include "win/coolsb.h"
#include "window_internal.h"

namespace win::wnd {
namespace {

// Holds the text, selection and scroll of one edit control and turns window messages into changes
// of that state. EditProc finds the state through the window's control pointer, set in WM_NCCREATE
// and freed in WM_NCDESTROY, and hands each message to a helper. Typed, pasted and set text goes
// through Replace, which filters it, cuts it to the limit and calls Refresh; caret moves go
// through Move and end in Refresh too. Line layouts are not kept: they are rebuilt from the text,
// font and client width when needed, so positions are plain indexes into the text. Several lines
// are scrolled by Refresh, a single line by Paint.
struct Edit {
  std::wstring text;
  // An index between characters, from 0 to text.size(). It is the moving end of the selection and
  // may lie before or after the anchor.
  int caret = 0;
  int anchor = 0;  // selection is [min(anchor, caret), max(...))
  // In wchar_t units, a line feed counting as one. Lowering it does not cut text that is already
  // longer; it only stops Replace from adding more.
  int limit = 30000;
  int scroll = 0;  // first visible pixel (across in one line; down in several)
  bool followCaret = true;  // the next layout scrolls the caret's line into view
  bool refreshing = false;  // a layout is being made (the bar's own resizing comes back here)
  bool modified = false;
  bool focused = false;
  wchar_t password = L'*';
  std::wstring balloon;  // the balloon tip showing, empty when none
};

// Null for an unknown window, and before WM_NCCREATE or after WM_NCDESTROY. The cast checks
// nothing, so the handle must belong to a window whose control pointer was set by EditProc. The
// pointer is borrowed: the window's state owns it.
Edit* EditOf(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? static_cast<Edit*>(w->control) : nullptr;
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Declared early because Replace ends with it, while its body needs the layout code further down.
void Refresh(HWND hwnd, Edit& e);

// The message is sent, not posted, so the parent's handler has run by the time this returns and
// may have sent messages back to the control.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent != nullptr)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// The mask has one character for each character of the text, so caret, anchor and line positions
// index both strings alike.
std::wstring Shown(HWND hwnd, const Edit& e) {
  return (Style(hwnd) & ES_PASSWORD) ? std::wstring(e.text.size(), e.password) : e.text;
}

// Puts the filtered text in place of the selection; an empty insert just deletes the selection.
// ES_READONLY is not checked here, so callers acting for the user must test it first.
void Replace(HWND hwnd, Edit& e, std::wstring insert, bool notify) {
  const DWORD style = Style(hwnd);
  std::wstring clean;
  for (wchar_t c : insert) {
    // Dropping carriage returns turns "a\r\nb" into "a\nb", so a line break is one character in
    // the text.
    if (c == L'\r') continue;
    if (c == L'\n' && !(style & ES_MULTILINE)) continue;  // single line
    if ((style & ES_NUMBER) && !(c >= L'0' && c <= L'9')) continue;
    if (style & ES_UPPERCASE) c = static_cast<wchar_t>(std::towupper(c));
    if (style & ES_LOWERCASE) c = static_cast<wchar_t>(std::towlower(c));
    clean += c;
  }
  const int a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  if (clean.empty() && a == b) return;  // nothing typed survived the filters
  // The selected characters are about to go, so they count as room: with limit 10, 9 characters
  // and 3 of them selected, 4 more fit. The result is negative when the limit was lowered below
  // the present length, hence the max with 0 before the resize.
  const int room = e.limit - static_cast<int>(e.text.size()) + (b - a);
  if (static_cast<int>(clean.size()) > room) {
    clean.resize(static_cast<size_t>(std::max(0, room)));
    if (notify) Notify(hwnd, EN_MAXTEXT);
  }
  e.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), clean);
  e.caret = e.anchor = a + static_cast<int>(clean.size());
  e.modified = true;
  e.followCaret = true;
  Refresh(hwnd, e);
  // Text, caret and layout are final by now, so a parent that reads the control in its handler
  // sees the new state. EN_UPDATE goes before EN_CHANGE.
  if (notify) {
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
  }
}

// The font is asked for by message at each use, so no copy of the handle can go stale after
// WM_SETFONT.
HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f != nullptr ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int TextWidth(HDC dc, const std::wstring& s, int n) {
  SIZE sz{};
  GetTextExtentPoint32W(dc, s.c_str(), n, &sz);
  return sz.cx;
}

// Finds the last character edge at or left of x, then rounds to the nearer side of the character
// there. With characters 10 wide, no scroll and x = 27, the edge is 2 (at 20); 27 is past the
// middle, 25, so the caret goes to 3.
int CaretFromX(HWND hwnd, Edit& e, int x) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, FontOf(hwnd));
  const std::wstring shown = Shown(hwnd, e);
  int best = 0;
  for (int i = 0; i <= static_cast<int>(shown.size()); ++i) {
    if (TextWidth(dc, shown, i) - e.scroll <= x) best = i;
  }
  if (best < static_cast<int>(shown.size())) {
    const int left = TextWidth(dc, shown, best), right = TextWidth(dc, shown, best + 1);
    if (x + e.scroll > (left + right) / 2) ++best;
  }
  ReleaseDC(hwnd, dc);
  return best;
}

// ---- several lines ----

bool Multiline(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }

// Left edge of each character from the start of the text, summed per character (each
// character's width is measured once per font), so wrapping a long text stays linear.
std::vector<int> Advances(HDC dc, const std::wstring& s) {
  // One entry more than the text has characters: x[0] is 0 and the last entry is the full width,
  // so x[end] is valid for a line that ends at the end of the text.
  std::vector<int> x(s.size() + 1, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    SIZE sz{};
    // A line feed keeps width 0, since it is never drawn.
    if (s[i] != L'\n') GetTextExtentPoint32W(dc, &s[i], 1, &sz);
    x[i + 1] = x[i] + sz.cx;
  }
  return x;
}

struct Line {
  int start, end;  // [start, end) of the text, without the line feed that ends it
};

// Example with characters 10 wide and width 35: "ab cd" gives [0,3) and [3,5), the space staying
// on the first line, while "abcde" has no space and is cut at the same place. A wrapped line ends
// where the next one starts; a line ended by a line feed leaves a gap of one, the feed itself.
std::vector<Line> WrapLines(const std::wstring& s, const std::vector<int>& x, int width) {
  std::vector<Line> lines;
  int start = 0;
  const int n = static_cast<int>(s.size());
  while (start <= n) {
    int end = start, lastSpace = -1;
    while (end < n && s[static_cast<size_t>(end)] != L'\n') {
      // The end > start test keeps at least one character on a line, even one wider than the
      // control. Without it the line would be empty, start would not advance and the loop would
      // not end.
      if (x[static_cast<size_t>(end) + 1] - x[static_cast<size_t>(start)] > width && end > start) break;
      if (s[static_cast<size_t>(end)] == L' ') lastSpace = end;
      ++end;
    }
    if (end < n && s[static_cast<size_t>(end)] == L'\n') {
      lines.push_back({start, end});
      start = end + 1;
      if (start == n) lines.push_back({n, n});
      continue;
    }
    if (end >= n) {
      lines.push_back({start, n});
      break;
    }
    // Too wide: break after the last space of the line, else before this character.
    if (lastSpace >= start) end = lastSpace + 1;
    lines.push_back({start, end});
    start = end;
  }
  if (lines.empty()) lines.push_back({0, 0});
  return lines;
}

int LineOf(const std::vector<Line>& lines, int pos) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    if (pos < lines[i].end || (pos == lines[i].end && (last || lines[i + 1].start > pos))) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

// A snapshot that holds only until the text, font, style or client width changes. The entries of x
// run over the whole text, not per line, so a distance within a line is x[i] - x[line.start].
struct Layout {
  std::wstring shown;
  std::vector<int> x;
  std::vector<Line> lines;
  int lineHeight = 0;
  int width = 0;
  // The width of a wrapped line includes the space it was broken after. Right alignment leaves one
  // pixel free for the caret at the end of the line.
  int LineLeft(HWND hwnd, int line) const {
    const Line& l = lines[static_cast<size_t>(line)];
    const int w = x[static_cast<size_t>(l.end)] - x[static_cast<size_t>(l.start)];
    const DWORD style = Style(hwnd);
    if (style & ES_CENTER) return (width - w) / 2;
    if (style & ES_RIGHT) return width - w - 1;
    return 0;
  }
};

// The lines laid out at the client width, or at `width` when it is given.
Layout LayOut(HWND hwnd, HDC dc, const Edit& e, int width = -1) {
  // The control's font must already be selected into dc: both the character widths and the line
  // height are measured with it.
  Layout out;
  RECT rc;
  GetClientRect(hwnd, &rc);
  out.width = width >= 0 ? width : rc.right - rc.left;
  out.shown = Shown(hwnd, e);
  out.x = Advances(dc, out.shown);
  // Two pixels are held back so that the one-pixel caret after a full line still falls inside the
  // control. The lower bound of 1 covers a client area with no width.
  out.lines = WrapLines(out.shown, out.x, std::max(1, out.width - 2));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // At least 1, because callers divide by it.
  out.lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  return out;
}

// The lines as they stand, measured with the control's font on a DC of its own.
Layout LayOutNow(HWND hwnd, const Edit& e, int width = -1) {
  HDC dc = GetDC(hwnd);
  // Must come before LayOut, or the lines would be wrapped by the DC's default font and not match
  // what Paint draws.
  SelectObject(dc, FontOf(hwnd));
  Layout l = LayOut(hwnd, dc, e, width);
  ReleaseDC(hwnd, dc);
  return l;
}

int ClientHeight(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom - rc.top;
}

// The lowest first visible pixel of a layout.
int MaxScroll(const Layout& l, int height) {
  // Ten lines of 16 pixels in a control 100 high give 60; three such lines fit and give 0.
  return std::max(0, static_cast<int>(l.lines.size()) * l.lineHeight - height);
}

// The styles alone are not enough: the bar exists only once WM_CREATE has set it up, and until
// then Refresh must leave it alone.
bool HasOwnBar(HWND hwnd) {
  return Multiline(hwnd) && (Style(hwnd) & WS_VSCROLL) && CoolSB_IsCoolScrollEnabled(hwnd);
}

// Lays the lines out again after a change: the caret's line scrolled into view when it
// moved, the scroll kept within the lines, the scroll bar shown while the lines are taller
// than the control (hidden again only when they fit the width without it, so that the bar
// never takes away the room that makes it needed) and set to the lines; then repaints.
void Refresh(HWND hwnd, Edit& e) {
  InvalidateRect(hwnd, nullptr, TRUE);
  // A single line needs no more than the repaint, as Paint does its scrolling. The refreshing flag
  // stops the nested call that comes through WM_SIZE when showing or hiding the bar resizes the
  // client area; the outer loop lays out again itself.
  if (!Multiline(hwnd) || e.refreshing) return;
  e.refreshing = true;
  const bool bar = HasOwnBar(hwnd);
  // Showing or hiding the bar changes the width and so the wrapping, which needs another pass. The
  // bound ends the loop even if the answer keeps changing.
  for (int pass = 0; pass < 3; ++pass) {
    const Layout l = LayOutNow(hwnd, e);
    const int height = ClientHeight(hwnd);
    if (e.followCaret) {
      const int caretTop = LineOf(l.lines, e.caret) * l.lineHeight;
      if (caretTop - e.scroll > height - l.lineHeight) e.scroll = caretTop - height + l.lineHeight;
      if (caretTop - e.scroll < 0) e.scroll = caretTop;
    }
    // Needed even when the caret is not followed: deleted text, a wider control or a ScrollTo
    // beyond the ends can leave the scroll out of range.
    e.scroll = std::clamp(e.scroll, 0, MaxScroll(l, height));
    if (!bar) break;
    const bool shown = CoolSB_IsScrollBarVisible(hwnd, SB_VERT) != FALSE;
    bool want = MaxScroll(l, height) > 0;
    if (shown && !want) {
      const RECT arrow = CoolSB_GetPartRect(hwnd, SB_VERT, HTSCROLL_LEFT);  // as wide as the bar
      const int barWidth = arrow.right - arrow.left;
      // The present width excludes the bar, so its width is added back to try the layout without
      // it: 183 beside a bar of 17 is tried at 200.
      want = MaxScroll(LayOutNow(hwnd, e, l.width + barWidth), height) > 0;
    }
    if (want != shown) {
      CoolSB_ShowScrollBar(hwnd, SB_VERT, want ? TRUE : FALSE);  // the width changed: lay out again
      continue;
    }
    if (shown) {
      // The range is in pixels, and its maximum is the total height less 1, so that the usual
      // Win32 end position, maximum - page + 1, equals MaxScroll: 160 pixels of lines in a height
      // of 100 give 159 - 100 + 1 = 60.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                    std::max(0, static_cast<int>(l.lines.size()) * l.lineHeight - 1), static_cast<UINT>(std::max(0, height)),
                    e.scroll, 0};
      CoolSB_SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    break;
  }
  // Cleared after one layout, so that a later resize does not pull the view back to the caret
  // after the user has scrolled away.
  e.followCaret = false;
  e.refreshing = false;
}

// Scrolls the lines to a first visible pixel (the caret stays where it is).
void ScrollTo(HWND hwnd, Edit& e, int pixel) {
  // Any value will do, even a negative one, since Refresh clamps it. Callers can therefore add or
  // subtract without checking the ends.
  e.scroll = pixel;
  e.followCaret = false;
  Refresh(hwnd, e);
}

// WM_VSCROLL from the control's own bar.
void OnVScroll(HWND hwnd, Edit& e, WPARAM wParam) {
  const Layout l = LayOutNow(hwnd, e);
  // A page is one line less than the height, so one line stays in view as a guide: height 100 with
  // lines of 16 moves 84. A very low control still moves by a whole line.
  const int page = std::max(l.lineHeight, ClientHeight(hwnd) - l.lineHeight);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollTo(hwnd, e, e.scroll - l.lineHeight); break;
    case SB_LINEDOWN: ScrollTo(hwnd, e, e.scroll + l.lineHeight); break;
    case SB_PAGEUP: ScrollTo(hwnd, e, e.scroll - page); break;
    case SB_PAGEDOWN: ScrollTo(hwnd, e, e.scroll + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is read from the bar and not from wParam, whose high word has only 16 bits,
      // too few for the pixel height of a long text.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (CoolSB_GetScrollInfo(hwnd, SB_VERT, &si)) ScrollTo(hwnd, e, si.nTrackPos);
      break;
    }
    default: break;
  }
}

// Takes client coordinates. A point above or below the lines is clamped to the first or last one,
// so dragging outside the control still gives a valid position. With y = 40, scroll 46 and lines
// of 16, the line is 86 / 16 = 5.
int CaretFromPoint(HWND hwnd, Edit& e, POINT p) {
  const Layout l = LayOutNow(hwnd, e);
  const int line = std::clamp((p.y + e.scroll) / l.lineHeight, 0, static_cast<int>(l.lines.size()) - 1);
  const Line& ln = l.lines[static_cast<size_t>(line)];
  const int left = l.LineLeft(hwnd, line);
  int best = ln.start;
  for (int i = ln.start; i <= ln.end; ++i) {
    const int cx = left + l.x[static_cast<size_t>(i)] - l.x[static_cast<size_t>(ln.start)];
    if (cx <= p.x) best = i;
  }
  if (best < ln.end) {
    const int a = l.x[static_cast<size_t>(best)], b = l.x[static_cast<size_t>(best) + 1];
    // The pointer is brought into the coordinates of x before it is compared with the middle of
    // the character.
    if (p.x - left + l.x[static_cast<size_t>(ln.start)] > (a + b) / 2) ++best;
  }
  return best;
}

// The caret one line up (-1) or down (+1), at the same distance across where it can.
int CaretOnLine(HWND hwnd, Edit& e, int delta) {
  const Layout l = LayOutNow(hwnd, e);
  const int line = LineOf(l.lines, e.caret);
  const int target = line + delta;
  // Up from the first line goes to the start of the text, and down from the last line goes to its
  // end.
  if (target < 0) return 0;
  if (target >= static_cast<int>(l.lines.size())) return static_cast<int>(e.text.size());
  // Alignment is included, so on centred lines the caret keeps its place on screen, not its
  // distance from the start of the line.
  const int across = l.LineLeft(hwnd, line) + l.x[static_cast<size_t>(e.caret)] -
                     l.x[static_cast<size_t>(l.lines[static_cast<size_t>(line)].start)];
  // CaretFromPoint adds the scroll back, so it is taken off here; the target line may lie outside
  // the visible part.
  return CaretFromPoint(hwnd, e, POINT{across, target * l.lineHeight - e.scroll});
}

// Expects the background filled and the font selected by Paint. Each visible line is drawn plain
// first, then its selected part is drawn again over it.
void PaintLines(HWND hwnd, HDC dc, Edit& e, const RECT& rc) {
  const Layout l = LayOut(hwnd, dc, e);
  const int height = rc.bottom - rc.top;
  const int caretLine = LineOf(l.lines, e.caret);
  e.scroll = std::clamp(e.scroll, 0, MaxScroll(l, height));  // the caret was brought into view by Refresh
  const int a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  const bool showSelection = a != b && (e.focused || (Style(hwnd) & ES_NOHIDESEL));
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const int y = static_cast<int>(i) * l.lineHeight - e.scroll;
    if (y + l.lineHeight < 0 || y > height) continue;
    const Line& ln = l.lines[i];
    // Where position 0 of the whole text would fall, so that x0 + x[i] is the pixel of a character
    // on this line. For a line starting at 3 with x[3] = 30 and left edge 0, x0 is -30, and x[4] =
    // 40 lands at 10.
    const int x0 = l.LineLeft(hwnd, static_cast<int>(i)) - l.x[static_cast<size_t>(ln.start)];
    // Set again for each line, because drawing a selection leaves the DC opaque and in the
    // highlight colours.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TextOutW(dc, x0 + l.x[static_cast<size_t>(ln.start)], y, l.shown.c_str() + ln.start, ln.end - ln.start);
    // The part of the selection on this line: a selection [1,4) over lines [0,3) and [3,5) gives
    // [1,3) and [3,4). When s0 is not below s1, the line has none.
    const int s0 = std::max(a, ln.start), s1 = std::min(b, ln.end);
    if (showSelection && s0 < s1) {
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOutW(dc, x0 + l.x[static_cast<size_t>(s0)], y, l.shown.c_str() + s0, s1 - s0);
    }
  }
  // The caret is a rectangle painted with the text, not a system caret, so a change of focus or of
  // ES_READONLY has to repaint the control to show or remove it.
  if (e.focused && !(Style(hwnd) & ES_READONLY)) {
    const Line& ln = l.lines[static_cast<size_t>(caretLine)];
    const int x = l.LineLeft(hwnd, caretLine) + l.x[static_cast<size_t>(e.caret)] - l.x[static_cast<size_t>(ln.start)];
    const int y = caretLine * l.lineHeight - e.scroll;
    RECT caret{x, y, x + 1, y + l.lineHeight};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void Paint(HWND hwnd, Edit& e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc == nullptr) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  // The defaults are set before the parent is asked, so that its handler can replace them on this
  // DC; the single line below is drawn in the text colour it leaves.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  LRESULT brush = parent != nullptr ? SendMessageW(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                   reinterpret_cast<LPARAM>(hwnd))
                                    : 0;
  // The parent's brush wins. Without one, the window colour is used unless the handler made the
  // background mode transparent, in which case nothing is filled.
  if (brush != 0) FillRect(dc, &rc, reinterpret_cast<HBRUSH>(brush));
  else if (GetBkMode(dc) == OPAQUE) FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, FontOf(hwnd));
  if (Multiline(hwnd)) {
    PaintLines(hwnd, dc, e, rc);
    EndPaint(hwnd, &ps);
    return;
  }
  const std::wstring shown = Shown(hwnd, e);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int width = rc.right - rc.left;
  const int full = TextWidth(dc, shown, static_cast<int>(shown.size()));
  // The caret decides the scroll: at 150 in a width of 100 the scroll becomes 52, which draws the
  // caret at 98, inside the right edge. A caret left of the view becomes the first visible pixel.
  const int caretX = TextWidth(dc, shown, e.caret);
  // Keep the caret in view.
  if (caretX - e.scroll > width - 2) e.scroll = caretX - width + 2;
  if (caretX - e.scroll < 0) e.scroll = caretX;
  int x0 = -e.scroll;
  const DWORD style = Style(hwnd);
  // Text that fits needs no scroll, so any left from longer text is dropped, and only then does
  // alignment apply: 60 wide in 100 starts at 20 centred and at 39 to the right.
  if (full < width) {
    e.scroll = 0;
    x0 = (style & ES_CENTER) ? (width - full) / 2 : (style & ES_RIGHT) ? width - full - 1 : 0;
  }
  const int y = (rc.bottom - rc.top - tm.tmHeight) / 2;
  const int a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
  // Drawn over the plain text. Without focus the selection is kept but not shown, unless
  // ES_NOHIDESEL is set.
  if (a != b && (e.focused || (style & ES_NOHIDESEL))) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOutW(dc, x0 + TextWidth(dc, shown, a), y, shown.c_str() + a, b - a);
  }
  if (e.focused && !(style & ES_READONLY)) {
    RECT caret{x0 + caretX, y, x0 + caretX + 1, y + tm.tmHeight};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  EndPaint(hwnd, &ps);
}

// Clamps the target, so callers can pass caret - 1 at the start or caret + 1 at the end. Without
// extend the anchor follows and the selection collapses.
void Move(HWND hwnd, Edit& e, int to, bool extend) {
  e.caret = std::clamp(to, 0, static_cast<int>(e.text.size()));
  if (!extend) e.anchor = e.caret;
  e.followCaret = true;
  Refresh(hwnd, e);
}

std::wstring Selected(const Edit& e) {
  const int a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  return e.text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

// The caret place under the pointer of a mouse message.
int CaretAtPointer(HWND hwnd, Edit& e, LPARAM lParam) {
  return Multiline(hwnd) ? CaretFromPoint(hwnd, e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})
                         : CaretFromX(hwnd, e, GET_X_LPARAM(lParam));
}

// The text replaced as a whole: caret and anchor at the start, not modified.
LRESULT OnSetText(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam) {
  // Cleared first, so that the whole limit is available as room and no old selection plays a part.
  e.text.clear();
  e.caret = e.anchor = 0;
  Replace(hwnd, e, lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"", false);
  // Replace leaves the caret after the inserted text and sets the modified flag, so both are put
  // back. It also returns early when the new text is empty, which is why Refresh is called again
  // below.
  e.caret = e.anchor = 0;
  e.modified = false;
  e.scroll = 0;
  e.followCaret = true;
  Refresh(hwnd, e);
  // Passes on the text as kept, after the filters and the limit, not the caller's string.
  DefWindowProcW(hwnd, WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(e.text.c_str()));
  Notify(hwnd, EN_CHANGE);
  return TRUE;
}

// The caret keys (Shift extends the selection), Delete and Ctrl+A; any key hides the balloon.
LRESULT OnKeyDown(HWND hwnd, Edit& e, WPARAM wParam, bool readOnly) {
  if (!e.balloon.empty()) {
    e.balloon.clear();
    // The tooltip is a Qt widget, so it has to be handled on the GUI thread.
    RunOnGui([] { QToolTip::hideText(); });
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (wParam) {
    case VK_LEFT: Move(hwnd, e, e.caret - 1, shift); return 0;
    case VK_RIGHT: Move(hwnd, e, e.caret + 1, shift); return 0;
    case VK_UP:
    case VK_DOWN:
      // In a single line these keys do nothing, but they are still consumed.
      if (Multiline(hwnd)) Move(hwnd, e, CaretOnLine(hwnd, e, wParam == VK_UP ? -1 : 1), shift);
      return 0;
    case VK_HOME: Move(hwnd, e, 0, shift); return 0;
    case VK_END: Move(hwnd, e, static_cast<int>(e.text.size()), shift); return 0;
    case VK_DELETE:
      if (readOnly) return 0;
      // With no selection, the next character is selected so that Replace can remove it. At the
      // end of the text nothing gets selected and Replace is not called.
      if (e.anchor == e.caret && e.caret < static_cast<int>(e.text.size())) e.anchor = e.caret + 1;
      if (e.anchor != e.caret) Replace(hwnd, e, L"", true);
      return 0;
    default:
      if (ctrl && wParam == 'A') {
        e.anchor = 0;
        Move(hwnd, e, static_cast<int>(e.text.size()), true);
      }
      return 0;
  }
}

// Typed characters, the clipboard's control characters, Backspace and Enter.
LRESULT OnChar(HWND hwnd, Edit& e, WPARAM wParam, bool readOnly) {
  const wchar_t c = static_cast<wchar_t>(wParam);
  switch (c) {
    case 1: return 0;  // Ctrl+A is handled as a key
    // Sent as messages rather than called directly, so that a superclass can see and filter them
    // like any other.
    case 3: SendMessageW(hwnd, WM_COPY, 0, 0); return 0;
    case 22: SendMessageW(hwnd, WM_PASTE, 0, 0); return 0;
    case 24: SendMessageW(hwnd, WM_CUT, 0, 0); return 0;
    case L'\b':
      if (readOnly) return 0;
      // The mirror of Delete: the character before the caret is selected, then removed.
      if (e.anchor == e.caret && e.caret > 0) e.anchor = e.caret - 1;
      if (e.anchor != e.caret) Replace(hwnd, e, L"", true);
      return 0;
    case L'\r':
      // Inserted as a line feed, because Replace would drop a carriage return.
      if (!readOnly && Multiline(hwnd)) Replace(hwnd, e, L"\n", true);
      return 0;
    default:
      // Other control characters, Tab among them, are not typed into the text.
      if (readOnly || c < 0x20) return 0;
      Replace(hwnd, e, std::wstring(1, c), true);
      return 0;
  }
}

LRESULT OnCopyOrCut(HWND hwnd, Edit& e, UINT msg, bool readOnly) {
  if (Style(hwnd) & ES_PASSWORD) return 0;  // passwords never reach the clipboard
  const std::wstring sel = Selected(e);
  if (!sel.empty()) {
    RunOnGui([sel] {
      if (QGuiApplication::clipboard() != nullptr) QGuiApplication::clipboard()->setText(QString::fromStdWString(sel));
    });
    // In a read-only control WM_CUT acts as WM_COPY: the text is copied but stays.
    if (msg == WM_CUT && !readOnly) Replace(hwnd, e, L"", true);
  }
  return 0;
}

// The start comes first whichever end the caret is on. The return value has 16 bits for each
// position, so those above 65535 arrive whole only through the pointers, and either pointer may be
// null.
LRESULT OnGetSel(const Edit& e, WPARAM wParam, LPARAM lParam) {
  const DWORD a = static_cast<DWORD>(std::min(e.anchor, e.caret));
  const DWORD b = static_cast<DWORD>(std::max(e.anchor, e.caret));
  if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = a;
  if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = b;
  return MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b));
}

LRESULT OnSetSel(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam) {
  const int n = static_cast<int>(e.text.size());
  // Narrowed to LONG so that -1 is read as negative whether the caller passed it as 32 or 64 bits.
  int a = static_cast<int>(static_cast<LONG>(wParam)), b = static_cast<int>(static_cast<LONG>(lParam));
  if (a < 0) {
    a = b = e.caret;  // -1 removes the selection
  } else {
    // A negative end means the end of the text, so (0, -1) selects everything. Ends beyond the
    // text are cut: (2, 100) on 5 characters gives anchor 2 and caret 5. A start after the end is
    // kept, with the caret before the anchor.
    if (b < 0) b = n;
    a = std::min(a, n);
    b = std::min(b, n);
  }
  e.anchor = a;
  e.caret = b;
  e.followCaret = true;
  Refresh(hwnd, e);
  return 0;
}

// EM_GETLINECOUNT, EM_LINEFROMCHAR and EM_LINEINDEX over the laid-out lines.
LRESULT OnLineQuery(HWND hwnd, Edit& e, UINT msg, WPARAM wParam) {
  // A single line answers without a layout: one line, with index and start 0.
  if (!Multiline(hwnd)) return msg == EM_GETLINECOUNT ? 1 : 0;
  const Layout l = LayOutNow(hwnd, e);
  if (msg == EM_GETLINECOUNT) return static_cast<LRESULT>(l.lines.size());
  // A negative position asks for the caret's line, and one past the end is treated as the end of
  // the text.
  if (msg == EM_LINEFROMCHAR)
    return LineOf(l.lines, static_cast<LONG>(wParam) < 0 ? e.caret : std::min<int>(static_cast<int>(wParam), static_cast<int>(e.text.size())));
  const int line = static_cast<LONG>(wParam) < 0 ? LineOf(l.lines, e.caret) : static_cast<int>(wParam);
  // A line number past the last gives -1.
  return line < static_cast<int>(l.lines.size()) ? l.lines[static_cast<size_t>(line)].start : -1;
}

// The balloon tip below the control.
LRESULT OnShowBalloonTip(HWND hwnd, Edit& e, LPARAM lParam) {
  const auto* tip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
  if (tip == nullptr) return FALSE;
  // Only the text of the tip is used, and it is copied, so the caller's structure need not outlive
  // the call. A null text is kept as empty.
  e.balloon = tip->pszText ? tip->pszText : L"";
  POINT at{0, 0};
  RECT rc;
  GetClientRect(hwnd, &rc);
  at.y = rc.bottom;
  ClientToScreen(hwnd, &at);
  const QString text = QString::fromStdWString(e.balloon);
  RunOnGui([at, text] { QToolTip::showText(QPoint(at.x, at.y), text); });
  return TRUE;
}

}  // namespace

// Messages that arrive while the window has no Edit state, other than WM_NCCREATE, get the default
// handling, so the cases below can use the state freely.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* e = EditOf(hwnd);
  auto w = Get(hwnd);
  if (!w) return 0;
  if (e == nullptr && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Tested for keys, cut, paste and WM_CLEAR, which act for the user. WM_SETTEXT and EM_REPLACESEL
  // ignore it, so a program can still fill a read-only control.
  const bool readOnly = (Style(hwnd) & ES_READONLY) != 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* ed = new Edit();
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr) ed->text = cs->lpszName;
      ed->caret = ed->anchor = 0;
      w->control = ed;
      return TRUE;
    }
    case WM_CREATE:
      // Decided once, from the styles at creation; adding WS_VSCROLL later does not give the
      // control a bar.
      if (Multiline(hwnd) && (Style(hwnd) & WS_VSCROLL)) InitializeCoolSB(hwnd);
      return 0;
    case WM_SIZE:
      Refresh(hwnd, *e);
      return 0;
    case WM_SETFONT: {
      // The default handling must store the font first, because Refresh asks for it with
      // WM_GETFONT to measure the lines.
      const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Refresh(hwnd, *e);
      return r;
    }
    case WM_VSCROLL:
      if (HasOwnBar(hwnd)) OnVScroll(hwnd, *e, wParam);
      return 0;
    case WM_MOUSEWHEEL: {
      if (!Multiline(hwnd)) return DefWindowProcW(hwnd, msg, wParam, lParam);
      // Three lines a notch.
      const Layout l = LayOutNow(hwnd, *e);
      // A positive delta, the wheel turned away from the user, moves towards the start: 120 with
      // lines of 16 goes up 48 pixels. Multiplying before dividing keeps part notches: a delta of
      // 40 gives 16 pixels, not 0.
      ScrollTo(hwnd, *e, e->scroll - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * l.lineHeight / WHEEL_DELTA);
      return 0;
    }
    case EM_GETFIRSTVISIBLELINE: {
      if (!Multiline(hwnd)) return 0;
      const Layout l = LayOutNow(hwnd, *e);
      return e->scroll / l.lineHeight;
    }
    case WM_NCDESTROY:
      delete e;
      w->control = nullptr;
      return 0;
    // Asks a dialog to leave characters and arrow keys to the control. DLGC_WANTTAB is not among
    // the flags, so Tab still moves between controls.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_SETTEXT: return OnSetText(hwnd, *e, wParam, lParam);
    case WM_GETTEXT: return CopyWindowText(e->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
    case WM_PAINT: Paint(hwnd, *e); return 0;
    // Claims the erase as done, because Paint fills the background itself once the parent has
    // given its brush.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // Focus comes before the caret is moved. The capture keeps mouse moves coming while the
      // pointer is dragged outside the control, until the button is released.
      SetFocus(hwnd);
      SetCapture(hwnd);
      Move(hwnd, *e, CaretAtPointer(hwnd, *e, lParam), (wParam & MK_SHIFT) != 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) Move(hwnd, *e, CaretAtPointer(hwnd, *e, lParam), true);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      e->anchor = 0;
      Move(hwnd, *e, static_cast<int>(e->text.size()), true);
      return 0;
    case WM_KEYDOWN: return OnKeyDown(hwnd, *e, wParam, readOnly);
    case WM_CHAR: return OnChar(hwnd, *e, wParam, readOnly);
    case WM_COPY:
    case WM_CUT: return OnCopyOrCut(hwnd, *e, msg, readOnly);
    case WM_PASTE: {
      // The clipboard is read directly here because its text is needed at once, so on a thread
      // other than the GUI thread nothing is pasted.
      if (readOnly || !OnGuiThread() || QGuiApplication::clipboard() == nullptr) return 0;
      Replace(hwnd, *e, QGuiApplication::clipboard()->text().toStdWString(), true);
      return 0;
    }
    case WM_CLEAR:
      if (!readOnly) Replace(hwnd, *e, L"", true);
      return 0;
    case EM_GETSEL: return OnGetSel(*e, wParam, lParam);
    case EM_SETSEL: return OnSetSel(hwnd, *e, wParam, lParam);
    case EM_REPLACESEL: Replace(hwnd, *e, lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"", false); return 0;
    // Zero means no practical limit. The value fits an int, and since a selection is never longer
    // than the text, the room computed in Replace cannot exceed it.
    case EM_LIMITTEXT: e->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam); return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETPASSWORDCHAR: e->password = wParam != 0 ? static_cast<wchar_t>(wParam) : L'*'; return 0;
    case EM_SETREADONLY: {
      LONG_PTR s = GetWindowLongPtrW(hwnd, GWL_STYLE);
      // The window style is the only record of the read-only state, read afresh for each message.
      // The repaint shows or hides the caret.
      SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (s | ES_READONLY) : (s & ~static_cast<LONG_PTR>(ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETRECT:
      if (lParam != 0) GetClientRect(hwnd, reinterpret_cast<LPRECT>(lParam));
      return 0;
    // Accepted without effect: text is laid out over the whole client area, which is also what
    // EM_GETRECT reports.
    case EM_SETRECT:
    case EM_SETMARGINS: return 0;
    case EM_CANUNDO: return FALSE;
    case EM_GETLINECOUNT:
    case EM_LINEFROMCHAR:
    case EM_LINEINDEX: return OnLineQuery(hwnd, *e, msg, wParam);
    case EM_SCROLLCARET:
      e->followCaret = true;
      Refresh(hwnd, *e);
      return TRUE;
    case EM_SHOWBALLOONTIP: return OnShowBalloonTip(hwnd, *e, lParam);
    case EM_HIDEBALLOONTIP:
      e->balloon.clear();
      RunOnGui([] { QToolTip::hideText(); });
      return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::wnd

// Returns a copy of the text last shown and not yet hidden by a key or EM_HIDEBALLOONTIP; empty
// when there is none or the window has no edit state.
std::wstring EditBalloonText(HWND edit) {
  auto* e = win::wnd::EditOf(edit);
  return e ? e->balloon : std::wstring();
}
