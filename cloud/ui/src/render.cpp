/*
 * Does the drawing for the controls with GDI and GDI+: fills and lines, gradients, bitmap
 * conversion, frames cut from skin images, and text with simple markup. Skin images go through
 * DrawImageFrame, which picks a frame and either places it or stretches it as a nine-grid; the
 * stretched results are kept in a cache shared by all callers under a mutex. Markup text is read
 * by one cursor type that two walkers build on, one for GDI and one for GDI+. Each walker moves a
 * pen piece by piece, breaks lines at the right edge and records the rectangles of links, which
 * the next paint reads back to find the link under the mouse.
 */
#include "ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <string>
#include <vector>

#include "ui/paint_manager.h"

using namespace Gdiplus;

namespace {

// While true, DrawGradient lets the system's GradientFill do the work; false makes it paint solid
// bands instead.
bool g_gradientFill = true;

Rect ToRect(const RECT& r) { return Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
RectF ToRectF(const RECT& r) {
  return RectF(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
               static_cast<REAL>(r.bottom - r.top));
}

// Wide (CJK and the like) characters count twice the average width in the run estimate.
int EstimateWidth(wchar_t ch, const TEXTMETRICW& tm) {
  return ch >= 0x2E80 ? tm.tmAveCharWidth * 2 : tm.tmAveCharWidth;
}

// Draws one source piece into one destination piece of a nine-grid.
void DrawPiece(Graphics& g, Image* image, const Rect& dst, const Rect& src, bool tile) {
  // Empty and negative pieces are normal here: a box 10 wide with edges of 6 and 6 leaves a middle
  // of 10 - 6 - 6 = -2, which must draw nothing.
  if (dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
  // Shrinking in either direction takes the better filter, since it has to merge several source
  // pixels into one; enlarging gets the default one.
  g.SetInterpolationMode(src.Width > dst.Width || src.Height > dst.Height ? InterpolationModeBicubic
                                                                          : InterpolationModeDefault);
  if (tile) {
    // The piece is cut out first because a brush repeats its whole image. The cast means that an
    // image drawn with tile set must be a Bitmap.
    std::unique_ptr<Bitmap> piece(static_cast<Bitmap*>(image)->Clone(src, PixelFormat32bppPARGB));
    TextureBrush brush(piece.get(), WrapModeTile);
    // A brush pattern starts at the origin of the surface; the shift makes it start at the piece's
    // own corner, so the tiles do not depend on where the box stands.
    brush.TranslateTransform(static_cast<REAL>(dst.X), static_cast<REAL>(dst.Y));
    g.FillRectangle(&brush, dst);
    return;
  }
  ImageAttributes attributes;
  // When a scaled piece is sampled at its border, the filter looks past the edge. Mirroring
  // supplies matching pixels there; otherwise the border would blend with nothing and show as a
  // thin seam between neighbouring pieces.
  attributes.SetWrapMode(WrapModeTileFlipXY, Color(0xFF000000u));
  g.DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel, &attributes);
}

// Xor cuts out only what is inside the clip at that moment. An exclusion reaching outside dest
// would add that part, and two overlapping ones would bring their common part back, so exclusions
// must lie within dest and apart from each other.
void ApplyClip(Graphics& g, const RECT& dest, const RECT* exclude, int excludeCount) {
  g.SetClip(ToRect(dest), CombineModeReplace);
  for (int i = 0; exclude != nullptr && i < excludeCount; ++i) g.SetClip(ToRect(exclude[i]), CombineModeXor);
}

// Gives the visible text for measuring: "<b>Hi</b> 3>2" becomes "Hi 3>2". A ">" outside a tag is
// kept, while a "<" that is never closed drops everything after it.
std::wstring StripTags(const std::wstring& text) {
  std::wstring out;
  bool inTag = false;
  for (wchar_t c : text) {
    if (c == L'<') inTag = true;
    else if (c == L'>' && inTag) inTag = false;
    else if (!inTag) out.push_back(c);
  }
  return out;
}

}  // namespace

// ---- clips, fills, lines ----------------------------------------------------------------

void CUIRender::GenerateClip(HDC dc, RECT rc, TUIRenderClip& clip, int mode) {
  // What is saved is the bounding box of the present clip, so ClearClip puts back a rectangle.
  // Both regions stay owned by the clip object until then, and every GenerateClip needs its
  // ClearClip to free them and widen the device context again.
  RECT box{0, 0, 0, 0};
  ::GetClipBox(dc, &box);
  clip.hOldRgn = ::CreateRectRgnIndirect(&box);
  clip.hRgn = ::CreateRectRgnIndirect(&rc);
  ::ExtSelectClipRgn(dc, clip.hRgn, mode);
  clip.hDC = dc;
  clip.rcItem = rc;
}

void CUIRender::ClearClip(TUIRenderClip& clip) {
  if (clip.hDC == nullptr) return;
  ::SelectClipRgn(clip.hDC, clip.hOldRgn);
  ::DeleteObject(clip.hOldRgn);
  ::DeleteObject(clip.hRgn);
  clip = TUIRenderClip();
}

void CUIRender::DrawColor(HDC dc, CUIPaintManager*, const RECT& rc, COLORREF color) {
  // An opaque ExtTextOut without any characters fills the rectangle with the background colour,
  // which saves creating a brush. The old colour is put back for the caller's own text.
  const COLORREF old = ::SetBkColor(dc, color);
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  ::SetBkColor(dc, old);
}

void CUIRender::ClearToTransparent(HDC dc, const RECT& rc) {
  Gdiplus::Graphics g(dc);
  // The pixels have to be replaced, not blended: with normal blending a fully transparent brush
  // would leave them as they are.
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  Gdiplus::SolidBrush clear(Gdiplus::Color(0, 0, 0, 0));
  g.FillRectangle(&clear, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
}

void CUIRender::DrawLine(HDC dc, CUIPaintManager*, int x1, int y1, int x2, int y2, COLORREF color) {
  // LineTo stops one pixel short, so the point (x2, y2) itself stays unpainted. The pen has to be
  // deselected before it is deleted.
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void CUIRender::DrawRect(HDC dc, CUIPaintManager*, int left, int top, int right, int bottom, COLORREF color) {
  // Right and bottom are exclusive, as in a RECT: a box from 0 to 10 paints its edges on pixels 0
  // and 9. Each LineTo leaves out its last pixel, which the next side then starts with, and the
  // final side ends on the first pixel drawn.
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, left, bottom - 1, nullptr);
  ::LineTo(dc, left, top);
  ::LineTo(dc, right - 1, top);
  ::LineTo(dc, right - 1, bottom - 1);
  ::LineTo(dc, left, bottom - 1);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// ---- GDI markup text -----------------------------------------------------------------------

namespace {

// The reading place in a markup text, as both renderers walk it: tags are "<x ...>" with one
// lower-case letter, and "</x...>".
struct MarkupCursor {
  explicit MarkupCursor(const wchar_t* text) : p(text) {}
  // The tests run left to right and stop at the first mismatch, so the text's end is not read
  // past. "<b>" and "<c 3>" are tags; "<br>" and "< 5" are not, and their "<" is drawn as text.
  bool AtOpenTag() const { return p[0] == L'<' && p[1] >= L'a' && p[1] <= L'z' && (p[2] == L' ' || p[2] == L'>'); }
  bool AtCloseTag() const { return p[0] == L'<' && p[1] == L'/' && p[2] != 0; }
  // The tag's letter, the place moved past it (and past one blank after an opening tag's).
  wchar_t EnterOpenTag() {
    const wchar_t tag = p[1];
    // After "<c #ff0000>" the place is at "#", after "<b>" at ">". A tag's argument is therefore
    // read directly from p, and SkipTag goes over whatever remains.
    p += 2;
    if (*p == L' ') ++p;
    return tag;
  }
  wchar_t EnterCloseTag() {
    const wchar_t tag = p[2];
    p += 3;
    return tag;
  }
  // Past the rest of the tag and its ">".
  void SkipTag() {
    while (*p != 0 && *p != L'>') ++p;
    // A tag without its ">" runs to the end of the text, where the place stays on the terminator
    // and the walk ends.
    if (*p == L'>') ++p;
  }
  // A new line starts at its first character that is not a blank.
  void SkipBlanks() {
    while (*p == L' ') ++p;
  }

  const wchar_t* p;
};

// Where the pen stands while DrawText walks its markup, and one step per kind of piece: a
// line end, an opening tag, a closing tag, a prefix "&", a blank and a text run.
struct GdiMarkupWalk : MarkupCursor {
  // The constructor reads the font metrics from the device context, so the starting font must
  // already be selected, and manager must not be null. The text has to outlive the walk, which
  // only keeps a pointer into it.
  GdiMarkupWalk(HDC dc, CUIPaintManager* manager, RECT& rc, COLORREF textColor, UINT format, RECT* links,
                int linkCount, const wchar_t* text)
      : MarkupCursor(text), dc(dc), manager(manager), rc(rc), textColor(textColor), format(format),
        draw((format & DT_CALCRECT) == 0), links(links), capacity(links != nullptr ? std::max(0, linkCount) : 0) {
    const POINT mouse = manager->GetMousePos();
    // On entry the array still holds the rectangles of the previous paint. The link under the
    // mouse has to be looked up now, before Record starts writing over them.
    for (int i = 0; i < capacity; ++i) {
      if (::PtInRect(&links[i], mouse)) {
        hotLink = i;
        break;
      }
    }
    ::GetTextMetricsW(dc, &tm);
    pt = POINT{rc.left, rc.top};
    lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }

  void Walk() {
    while (*p != 0) {
      // The edge test comes before the piece tests, so anything that puts the pen at the right
      // edge, such as a paragraph tag or a broken run, starts a new line on the next pass. Every
      // other step moves the reading place forward, which brings the loop to its end.
      if (pt.x >= rc.right || *p == L'\n') {
        if (!NextLine()) break;
      } else if (AtOpenTag()) {
        OpenTag();
      } else if (AtCloseTag()) {
        CloseTag();
      } else if (*p == L'&') {
        Prefix();
      } else if (*p == L' ') {
        Blank();
      } else {
        Run();
      }
    }
  }

  // The links' rectangles found, the rest zeroed; the count of those found.
  void FinishLinks(int& linkCount) {
    for (int i = recorded; i < capacity; ++i) links[i] = RECT{0, 0, 0, 0};
    if (links != nullptr || linkCount > 0) linkCount = recorded;
  }

 private:
  void SelectFont(int n) {
    ::SelectObject(dc, manager->GetThemeFont(n));
    ::GetTextMetricsW(dc, &tm);
    // The tallest font used on a line decides the step to the next one, so the height may only
    // grow here. PlainFont leaves it alone for the same reason; NextLine starts it afresh.
    lineHeight = std::max<int>(lineHeight, tm.tmHeight + tm.tmExternalLeading);
  }
  void PlainFont() {
    ::SelectObject(dc, manager->GetThemeFont(1));
    ::GetTextMetricsW(dc, &tm);
  }
  void Record(RECT r) {
    if (recorded < capacity) links[recorded++] = r;
  }
  int ParseNumber() {
    // Without digits the result is 0 and the place does not move; SkipTag then passes the rest of
    // the tag.
    wchar_t* end = nullptr;
    const long n = wcstol(p, &end, 10);
    if (end != nullptr) p = end;
    return static_cast<int>(n);
  }
  // False when the text ends here: a single line, or an indent past the right edge.
  bool NextLine() {
    // A link that wraps is recorded as one rectangle per line: this one ends with the line, and
    // linkStart below opens the next. The hot link is such a rectangle, so only the part under the
    // mouse is underlined.
    if (inLink) Record(RECT{linkStart.x, linkStart.y, std::min<LONG>(rc.right, pt.x), pt.y + tm.tmHeight});
    if ((format & DT_SINGLELINE) != 0) return false;
    // Only a real line end is consumed. When the line broke at the right edge, the next character
    // belongs to the new line.
    if (*p == L'\n') ++p;
    pt.x = rc.left + indent;
    pt.y += lineHeight;
    lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (inLink) linkStart = pt;
    // With the indent at or beyond the right edge no line could take a character, and the walk
    // would open new lines forever.
    if (pt.x >= rc.right) return false;
    SkipBlanks();
    return true;
  }

  void OpenTag() {
    const wchar_t tag = EnterOpenTag();
    switch (tag) {
      case L'a': OpenLink(); break;
      case L'b': SelectFont(2); break;
      case L'c': SetColour(); break;
      case L'f': SelectFont(ParseNumber()); break;
      case L'h': Rule(); break;
      case L'i': SelectFont(5); break;
      case L'p': Paragraph(); break;
      case L'x':
        // The indent counts from rc.left and holds for later lines too. With left 10, "<x 20>"
        // moves a pen at 10 to 30, while a pen already at 50 stays there and the next line starts
        // at 30.
        indent = ParseNumber();
        if (pt.x < rc.left + indent) pt.x = rc.left + indent;
        break;
      default: break;
    }
    SkipTag();
  }

  void OpenLink() {
    const TEXTMETRICW& t5 = manager->GetThemeFontInfo(5);
    tm = t5;
    lineHeight = std::max<int>(lineHeight, t5.tmHeight + t5.tmExternalLeading);
    inLink = true;
    linkStart = pt;
  }

  // "<c #rrggbb>" or "<c n>", a theme colour.
  void SetColour() {
    if (*p == L' ') ++p;
    if (*p == L'#') {
      ++p;
      wchar_t* end = nullptr;
      // The markup writes red first, while a COLORREF keeps red in its lowest byte, so the value
      // is taken apart and rebuilt: ff8000 gives red 255, green 128, blue 0.
      const unsigned long v = wcstoul(p, &end, 16);
      if (end != nullptr) p = end;
      ::SetTextColor(dc, RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)));
    } else {
      ::SetTextColor(dc, manager->GetThemeColor(ParseNumber()));
    }
  }

  void Rule() {
    if (draw) {
      HGDIOBJ oldPen = ::SelectObject(dc, manager->GetThemePen(52));
      ::MoveToEx(dc, pt.x, pt.y + 5, nullptr);
      ::LineTo(dc, rc.right - indent, pt.y + 5);
      ::SelectObject(dc, oldPen);
    }
    // The rule takes 12 pixels of height once the line ends; the tag itself does not end it. The
    // rule is drawn 5 below the line's top, and a larger font chosen later on the same line raises
    // the height again.
    lineHeight = 12;
  }

  void Paragraph() {
    // Putting the pen at the right edge makes Walk call NextLine on its next pass. Clearing the
    // indent before that lets the new paragraph start at rc.left, and the extra 5 pixels are the
    // gap between paragraphs. With DT_SINGLELINE the text ends here.
    pt.x = rc.right;
    lineHeight = std::max<int>(lineHeight, tm.tmHeight + tm.tmExternalLeading) + 5;
    indent = 0;
    PlainFont();
    ::SetTextColor(dc, textColor);
  }

  void CloseTag() {
    const wchar_t tag = EnterCloseTag();
    switch (tag) {
      case L'a':
        // Uses the start point of the current line, so for a wrapped link this covers only the
        // last line's part. Fonts and colours do not nest in this walk: a closing tag returns to
        // theme font 1 or the base colour, not to what was set before the opening tag.
        Record(RECT{linkStart.x, linkStart.y, pt.x, pt.y + tm.tmHeight + tm.tmExternalLeading});
        ::SetTextColor(dc, textColor);
        PlainFont();
        inLink = false;
        break;
      case L'b':
      case L'f':
      case L'i': PlainFont(); break;
      case L'c': ::SetTextColor(dc, textColor); break;
      default: break;
    }
    SkipTag();
  }

  void Prefix() {
    // With DT_NOPREFIX the "&" is an ordinary character with a width. Otherwise it takes no room:
    // an underscore may be drawn at the pen, which does not move, so the next character lands
    // above it.
    if ((format & DT_NOPREFIX) != 0) {
      SIZE sz{0, 0};
      ::GetTextExtentPoint32W(dc, L"&", 1, &sz);
      if (draw) ::TextOutW(dc, pt.x, pt.y, L"&", 1);
      pt.x += sz.cx;
    } else if (draw && manager->AreKeyboardCuesShown()) {
      ::TextOutW(dc, pt.x, pt.y, L"_", 1);
    }
    ++p;
  }

  void Blank() {
    SIZE sz{0, 0};
    ::GetTextExtentPoint32W(dc, L" ", 1, &sz);
    // The background is transparent: a space shows only as an underline.
    if (draw && tm.tmUnderlined) ::TextOutW(dc, pt.x, pt.y, L" ", 1);
    pt.x += sz.cx;
    ++p;
  }

  // A text run up to the next line end, "&", "<" or the end.
  void Run() {
    int lastBlank = 0;
    bool overflow = false;
    int n = MeasureRun(lastBlank, overflow);
    bool atEdge = false;
    // MeasureRun returns the count that first passed the edge, so the run has to be cut before it
    // can be drawn.
    if (overflow) n = FitRun(n, lastBlank, atEdge);
    SIZE sz{0, 0};
    ::GetTextExtentPoint32W(dc, p, n, &sz);
    if (draw && n > 0) DrawRun(n, sz, atEdge);
    // A cut run sends the pen to the right edge even if some room is left, which makes Walk begin
    // a new line.
    pt.x = atEdge ? rc.right : pt.x + sz.cx;
    p += n;
  }

  // The run's length, estimated from the average width and measured once near the edge;
  // overflow when it passes the edge.
  int MeasureRun(int& lastBlank, bool& overflow) {
    const wchar_t* run = p;
    int n = 0, estimate = 0;
    // A "<" that reaches this place did not form a tag. It is counted up front because the loop
    // below stops at "<" and would otherwise return an empty run without moving on.
    if (*run == L'<') {
      estimate += EstimateWidth(*run, tm);
      n = 1;
    }
    while (run[n] != 0 && run[n] != L'\n' && run[n] != L'&' && run[n] != L'<') {
      estimate += EstimateWidth(run[n], tm);
      ++n;
      // Measuring after every character would be slow, so the cheap estimate has to reach the edge
      // first; from there on each added character is measured exactly.
      if (pt.x + estimate >= rc.right) {
        SIZE sz{0, 0};
        ::GetTextExtentPoint32W(dc, run, n, &sz);
        if (pt.x + sz.cx > rc.right) {
          overflow = true;
          break;
        }
        // Noted only after everything before the blank was measured to fit, so cutting here needs
        // no further check. The blank itself stays in the text, and NextLine skips it.
        if (run[n] == L' ') lastBlank = n;
      }
    }
    return n;
  }

  // The part of an overflowing run that goes on this line: to the last blank, short of the
  // ellipsis, or what fits; atEdge when the line ends after it.
  int FitRun(int n, int lastBlank, bool& atEdge) {
    // A cut at a blank is preferred; for an ellipsis two characters give way instead. If 10
    // characters overflowed, the ellipsis case tries 8, and the check below takes one more off if
    // even those are too wide.
    if ((format & DT_WORDBREAK) != 0 && lastBlank > 0) {
      n = lastBlank;
      atEdge = true;
    } else if ((format & DT_END_ELLIPSIS) != 0 && n > 2) {
      n -= 2;
      atEdge = true;
    }
    SIZE sz{0, 0};
    ::GetTextExtentPoint32W(dc, p, n, &sz);
    if (pt.x + sz.cx > rc.right) {
      --n;
      atEdge = true;
    }
    // A character wider than a whole line is drawn anyway (clipped), so the text moves on.
    if (n <= 0 && (pt.x <= rc.left + indent || (format & DT_SINGLELINE) != 0)) n = 1;
    return n;
  }

  void DrawRun(int n, const SIZE& sz, bool atEdge) {
    int y = pt.y;
    // Centres each run by its own height, so that a small font sits in the middle of a line made
    // taller by a larger one.
    if ((format & DT_VCENTER) != 0) y = pt.y + (lineHeight - sz.cy) / 2;
    ::TextOutW(dc, pt.x, y, p, n);
    if (atEdge && (format & DT_END_ELLIPSIS) != 0) ::TextOutW(dc, rc.right - 10, pt.y, L"...", 3);
    // The rectangle of the link now being drawn will be stored at index recorded, so comparing
    // that with hotLink tells whether this is the piece found under the mouse.
    if (inLink && hotLink >= 0 && recorded == hotLink) {
      HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetTextColor(dc));
      HGDIOBJ oldPen = ::SelectObject(dc, pen);
      ::MoveToEx(dc, pt.x, y + sz.cy - 1, nullptr);
      ::LineTo(dc, pt.x + sz.cx, y + sz.cy - 1);
      ::SelectObject(dc, oldPen);
      ::DeleteObject(pen);
    }
  }

 public:
  HDC dc;
  CUIPaintManager* manager;
  RECT& rc;
  const COLORREF textColor;
  const UINT format;
  const bool draw;
  // In and out: the previous paint's rectangles on entry, this one's as they are recorded.
  RECT* links;
  const int capacity;
  int hotLink = -1;
  // Count of the rectangles stored so far, and so the index the next one will get.
  int recorded = 0;
  TEXTMETRICW tm{};
  POINT pt{0, 0};
  int lineHeight = 0;
  int indent = 0;
  bool inLink = false;
  POINT linkStart{0, 0};
};

}  // namespace

void CUIRender::DrawText(HDC dc, CUIPaintManager* manager, RECT& rc, LPCWSTR text, COLORREF textColor,
                         COLORREF backColor, RECT* links, int& linkCount, UINT format) {
  // rc is changed for the caller: measuring writes the size into it, and a single drawn line moves
  // it to the aligned text box.
  if (::IsRectEmpty(&rc) || manager == nullptr) return;
  const bool draw = (format & DT_CALCRECT) == 0;
  // Taken before alignment moves rc, because the clip has to follow the rectangle the caller gave.
  const RECT bounds = rc;

  CStdString str(text != nullptr ? text : L"");
  str.ProcessResourceTokens();

  // Drawing narrows the clip to the rectangle, unless a single line measured to fit in
  // it: the clip's save, narrowing and restore cost more than the text itself.
  bool fits = false;
  if ((format & DT_SINGLELINE) != 0 && draw) {
    // The line is measured by calling this function again with DT_CALCRECT. That flag turns
    // drawing off and so skips this block, which keeps the recursion one level deep. The width of
    // 9999 stands for "as wide as needed".
    RECT measured{0, 0, 9999, 100};
    int none = 0;
    DrawText(dc, manager, measured, str.GetData(), textColor, backColor, nullptr, none, format | DT_CALCRECT);
    const int mh = measured.bottom - measured.top;
    const int mw = measured.right - measured.left;
    fits = mw <= bounds.right - bounds.left && mh <= bounds.bottom - bounds.top;
    if ((format & DT_VCENTER) != 0) {
      rc.top = rc.top + (rc.bottom - rc.top) / 2 - mh / 2;
      rc.bottom = rc.top + mh;
    }
    // In a box 200 wide, a line of 80 starts at 100 - 40 = 60 when centred and at 200 - 80 = 120
    // when set right. If both flags are given the second assignment wins. Only the left edge
    // moves, so text still ends at the box's right edge.
    if ((format & DT_CENTER) != 0) rc.left += (rc.right - rc.left) / 2 - mw / 2;
    if ((format & DT_RIGHT) != 0) rc.left = rc.right - mw;
  }
  HRGN oldRgn = nullptr;
  HRGN rgn = nullptr;
  if (draw && !fits) {
    // Combining with RGN_AND keeps any clip already in force. Its bounding box is saved so that it
    // can be put back after the walk.
    RECT clipBox{0, 0, 0, 0};
    ::GetClipBox(dc, &clipBox);
    oldRgn = ::CreateRectRgnIndirect(&clipBox);
    rgn = ::CreateRectRgnIndirect(&bounds);
    ::ExtSelectClipRgn(dc, rgn, RGN_AND);
  }

  // The font must be selected before the walk is built, as the walk takes its first metrics from
  // the device context.
  HGDIOBJ oldFont = ::SelectObject(dc, manager->GetThemeFont(1));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, textColor);
  if (backColor != UI_NO_BACKGROUND) DrawColor(dc, manager, rc, backColor);

  GdiMarkupWalk walk(dc, manager, rc, textColor, format, links, linkCount, str.GetData());
  walk.Walk();
  walk.FinishLinks(linkCount);

  if (!draw) {
    // The pen rests on the last line's top, so that line's height is still to be added. The result
    // is a position counted with rc.top, which equals the height only for a rectangle starting at
    // 0.
    rc.bottom = std::max<LONG>(0, walk.pt.y + walk.lineHeight);
    // Only a caller that passed an open width gets the width back; others keep their right edge.
    // Three pixels are added if the walk stopped before the end of the text.
    if (rc.right >= 9999) rc.right = walk.pt.x + (*walk.p != 0 ? 3 : 0);
  }
  if (rgn != nullptr) {
    ::SelectClipRgn(dc, oldRgn);
    ::DeleteObject(oldRgn);
    ::DeleteObject(rgn);
  }
  ::SelectObject(dc, oldFont);
}

void CUIRender::DrawThemeText(HDC dc, CUIPaintManager* manager, RECT& rc, LPCWSTR text, int textColor,
                              int backColor, RECT* links, int& linkCount, UINT format) {
  if (manager == nullptr) return;
  const COLORREF back = backColor == UI_THEME_NO_COLOR ? UI_NO_BACKGROUND : manager->GetThemeColor(backColor);
  DrawText(dc, manager, rc, text, manager->GetThemeColor(textColor), back, links, linkCount, format);
}

// ---- gradients -------------------------------------------------------------------------

void CUIRender::SetGradientFillAvailable(bool available) { g_gradientFill = available; }

void CUIRender::DrawGradient(HDC dc, CUIPaintManager*, const RECT& rc, COLORREF first, COLORREF second,
                             bool vertical, int steps) {
  if (g_gradientFill) {
    // GradientFill takes 16-bit channels, so each 8-bit value goes into the upper byte: 0xFF
    // becomes 0xFF00. The first vertex is the top left corner and the second the bottom right.
    TRIVERTEX v[2] = {
        {rc.left, rc.top, static_cast<COLOR16>(GetRValue(first) << 8), static_cast<COLOR16>(GetGValue(first) << 8),
         static_cast<COLOR16>(GetBValue(first) << 8), 0xFF00},
        {rc.right, rc.bottom, static_cast<COLOR16>(GetRValue(second) << 8),
         static_cast<COLOR16>(GetGValue(second) << 8), static_cast<COLOR16>(GetBValue(second) << 8), 0xFF00},
    };
    GRADIENT_RECT mesh{0, 1};
    ::GradientFill(dc, v, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    return;
  }
  // The band count is the largest power of two not above steps, held between 2 and 64, so that
  // shifts can replace divisions: steps of 20 gives shift 4 and 16 bands.
  int shift = 1;
  if (steps >= 64) shift = 6;
  else if (steps >= 32) shift = 5;
  else if (steps >= 16) shift = 4;
  else if (steps >= 8) shift = 3;
  else if (steps >= 4) shift = 2;
  const int bands = 1 << shift;
  // Bands run from the bottom or right edge, where the second colour is, towards the first, which
  // matches the direction of GradientFill.
  for (int i = 0; i < bands; ++i) {
    const int r = (GetRValue(second) * (bands - i) + GetRValue(first) * i) >> shift;
    const int g = (GetGValue(second) * (bands - i) + GetGValue(first) * i) >> shift;
    const int b = (GetBValue(second) * (bands - i) + GetBValue(first) * i) >> shift;
    RECT band = rc;
    if (vertical) {
      const int h = rc.bottom - rc.top;
      // Both edges come from the same formula, so one band starts exactly where the last ended.
      // Ten rows in four bands end at 2, 5, 7 and 10, without gaps or overlaps.
      band.top = rc.bottom - (((i + 1) * h) >> shift);
      band.bottom = rc.bottom - ((i * h) >> shift);
    } else {
      const int w = rc.right - rc.left;
      band.left = rc.right - (((i + 1) * w) >> shift);
      band.right = rc.right - ((i * w) >> shift);
    }
    // When the rectangle has fewer rows or columns than there are bands, some bands come out
    // empty.
    if (::IsRectEmpty(&band)) continue;
    DrawColor(dc, nullptr, band, RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
  }
}

// ---- bitmaps ---------------------------------------------------------------------------

HBITMAP CUIRender::CreateARGB32Bitmap(HDC dc, int width, int height) {
  // The caller owns the returned bitmap and must delete it; null means that it could not be
  // created. The positive height makes the rows run from the bottom up.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  bi.bmiHeader.biSizeImage = static_cast<DWORD>((((width * 32 + 31) >> 3) & ~3) * height);
  // The screen's device context is borrowed only when none was passed, and only that borrowed one
  // is released.
  HDC screen = dc != nullptr ? dc : ::GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr && screen != nullptr) ::ReleaseDC(nullptr, screen);
  if (bmp == nullptr || bits == nullptr) return nullptr;
  // Zero in all four bytes is a fully transparent pixel. Rows of 32-bit pixels need no padding, so
  // width * height * 4 is the whole buffer.
  std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return bmp;
}

Bitmap* CUIRender::IconToBitmap(HICON icon) {
  ICONINFO ii{};
  // GetIconInfo creates two bitmaps that belong to this function. They are deleted further down,
  // so no return may be added between here and there.
  if (icon == nullptr || !::GetIconInfo(icon, &ii)) return nullptr;
  int expected = 48;
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  // The size expected of a large icon grows with the screen's scale: 48 at 96 dpi, 48 * 144 / 96 =
  // 72 at 144 dpi.
  if (dpi > 96) expected = 48 * dpi / 96;
  std::unique_ptr<Bitmap> source;
  BITMAP bm{};
  if (ii.hbmColor != nullptr && ::GetObjectW(ii.hbmColor, sizeof bm, &bm) != 0 && bm.bmBitsPixel == 32) {
    source.reset(Bitmap::FromHICON(icon));
    if (source->GetLastStatus() != Ok) source.reset();
    if (source) {
      // An icon whose alpha is all zero carries no alpha: everything but white shows.
      const int w = static_cast<int>(source->GetWidth()), h = static_cast<int>(source->GetHeight());
      bool anyAlpha = false;
      for (int y = 0; y < h && !anyAlpha; ++y)
        for (int x = 0; x < w && !anyAlpha; ++x) {
          Color c;
          source->GetPixel(x, y, &c);
          anyAlpha = c.GetA() != 0;
        }
      if (!anyAlpha) {
        BitmapData data;
        Rect all(0, 0, w, h);
        // Locked for reading and writing so the pixels can be changed in place.
        if (source->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) == Ok) {
          for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
            for (int x = 0; x < w; ++x) {
              // White becomes fully transparent and any other colour opaque: 0x00102030 turns into
              // 0xFF102030.
              const ARGB rgb = row[x] & 0x00FFFFFFu;
              row[x] = rgb == 0x00FFFFFFu ? 0u : (rgb | 0xFF000000u);
            }
          }
          source->UnlockBits(&data);
        }
      }
    }
  }
  // Reached for icons with fewer colours, for those without a colour bitmap, and when the first
  // conversion failed. A null source after this means that the icon cannot be converted.
  if (!source) {
    source.reset(Bitmap::FromHICON(icon));
    if (source->GetLastStatus() != Ok) source.reset();
  }
  if (ii.hbmColor != nullptr) ::DeleteObject(ii.hbmColor);
  if (ii.hbmMask != nullptr) ::DeleteObject(ii.hbmMask);
  if (!source) return nullptr;
  int w = static_cast<int>(source->GetWidth()), h = static_cast<int>(source->GetHeight());
  if (w == 256 && h == 256 && expected < 256) {
    // A small icon drawn into a large canvas: keep its corner when both diagonals
    // beyond it are transparent.
    bool empty = true;
    // With an expected size of 48 this looks at (48, 48) to (255, 255) and at (48, 208) to (255,
    // 1). One pixel that is not fully transparent is enough to keep the whole canvas.
    for (int i = expected; i < 256 && empty; ++i) {
      Color a, b;
      source->GetPixel(i, i, &a);
      source->GetPixel(i, 256 - i, &b);
      empty = a.GetA() == 0 && b.GetA() == 0;
    }
    if (empty) w = h = expected;
  }
  auto* out = new Bitmap(w, h, PixelFormat32bppPARGB);
  {
    Graphics g(out);
    // Copies colour and alpha as they are into the new bitmap, which the caller owns. Drawing w by
    // h pixels from the corner is also what crops an oversized canvas.
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.DrawImage(source.get(), Rect(0, 0, w, h), 0, 0, w, h, UnitPixel);
  }
  return out;
}

Bitmap* CUIRender::HBitmapToImage(HBITMAP bitmap, PixelFormat format) {
  BITMAP bm{};
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
    return nullptr;
  const int w = bm.bmWidth, h = bm.bmHeight;
  // Room for 32 bits per pixel whatever the bitmap's own depth, because GetDIBits converts to the
  // format described in the header. The format asked of this function must be a 32-bit one as
  // well, since whole rows of w * 4 bytes are copied below.
  std::vector<BYTE> bits(static_cast<size_t>(w) * h * 4);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC display = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  const int lines = ::GetDIBits(display, bitmap, 0, static_cast<UINT>(h), bits.data(), &bi, DIB_RGB_COLORS);
  if (display != nullptr) ::DeleteDC(display);
  if (lines <= 0) return nullptr;
  std::unique_ptr<Bitmap> made(new Bitmap(w, h, format));
  if (made->GetLastStatus() != Ok) return nullptr;
  BitmapData data;
  Rect all(0, 0, w, h);
  if (made->LockBits(&all, ImageLockModeWrite, format, &data) != Ok) return nullptr;
  // GetDIBits delivered the bottom row first while the locked image starts at the top, so the rows
  // are turned over: in a bitmap of 3 rows, row 0 is read from row 2. The target advances by
  // Stride, not by the width.
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                bits.data() + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4);
  made->UnlockBits(&data);
  // Already in the format that callers get; any other is redrawn into a new bitmap, and the first
  // one is freed on return. The caller owns the result either way.
  if (format == PixelFormat32bppPARGB) return made.release();
  auto* out = new Bitmap(w, h, PixelFormat32bppPARGB);
  {
    Graphics g(out);
    g.DrawImage(made.get(), 0, 0);
  }
  return out;
}

// ---- skin images ---------------------------------------------------------------------------

namespace {

// Nine-grid drawings kept whole, by image, source, size and edges: a window's controls
// draw the same few skin states at the same few sizes on every paint, and drawing nine
// scaled pieces each time cost more than the rest of the paint.
struct StyleBoxKey {
  unsigned long long image;  // the image's content key: names its pixels as they are
  RECT src;
  int width, height, left, top, right, bottom;
  // Every field takes part in the order. If one were left out, two boxes differing only in it
  // would count as equal, and one would be shown with the other's drawing.
  bool operator<(const StyleBoxKey& o) const {
    return std::tie(image, src.left, src.top, src.right, src.bottom, width, height, left, top, right, bottom) <
           std::tie(o.image, o.src.left, o.src.top, o.src.right, o.src.bottom, o.width, o.height, o.left, o.top,
                    o.right, o.bottom);
  }
};
// Together with the pixel limit this bounds the memory: 256 entries of at most 65536 pixels at 4
// bytes each come to 64 MB.
constexpr size_t kStyleBoxCacheEntries = 256;
constexpr int kStyleBoxCacheMaxPixels = 256 * 256;  // larger boxes are drawn each time
// Held while the map is searched, filled or cleared.
std::mutex g_styleBoxMu;
std::map<StyleBoxKey, std::unique_ptr<Bitmap>> g_styleBoxes;

}  // namespace

// The nine pieces of a style box drawn one by one.
static void DrawStyleBoxPieces(Graphics& g, const RECT& dest, const RECT& src, Image* image, bool tile, int left,
                               int top, int right, int bottom, const RECT* exclude, int excludeCount) {
  g.SetCompositingMode(CompositingModeSourceOver);
  g.SetCompositingQuality(CompositingQualityHighSpeed);
  g.SetSmoothingMode(SmoothingModeNone);
  // Moves the sampling point by half a pixel, so that scaled pieces begin and end exactly on pixel
  // borders and meet without a shift.
  g.SetPixelOffsetMode(PixelOffsetModeHalf);
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  // An edge of 0 means "not given" and becomes a third of the smaller box: a destination 90 wide
  // and a source 30 wide give min(30, 10) = 10. The same edge is used on both sides, so it has to
  // fit each of them.
  if (left == 0) left = std::min(dw / 3, sw / 3);
  if (right == 0) right = std::min(dw / 3, sw / 3);
  if (top == 0) top = std::min(dh / 3, sh / 3);
  if (bottom == 0) bottom = std::min(dh / 3, sh / 3);
  const int dx = dest.left, dy = dest.top, sx = src.left, sy = src.top;
  // The pieces tile the destination exactly unless its edges do not fit in it; only
  // then, or with exclusions, does drawing need a clip.
  const bool clip = excludeCount > 0 || left + right > dw || top + bottom > dh;
  if (clip) ApplyClip(g, dest, exclude, excludeCount);
  // With equal sizes nothing is stretched and one draw does the work of nine. If only the width or
  // only the height matches, three pieces are enough.
  if (dw == sw && dh == sh) {
    g.SetInterpolationMode(InterpolationModeDefault);
    g.DrawImage(image, Rect(dx, dy, dw, dh), sx, sy, sw, sh, UnitPixel);
  } else if (dw == sw) {
    DrawPiece(g, image, Rect(dx, dy, dw, top), Rect(sx, sy, sw, top), tile);
    DrawPiece(g, image, Rect(dx, dy + top, dw, dh - top - bottom), Rect(sx, sy + top, sw, sh - top - bottom), tile);
    DrawPiece(g, image, Rect(dx, dy + dh - bottom, dw, bottom), Rect(sx, sy + sh - bottom, sw, bottom), tile);
  } else if (dh == sh) {
    DrawPiece(g, image, Rect(dx, dy, left, dh), Rect(sx, sy, left, sh), tile);
    DrawPiece(g, image, Rect(dx + left, dy, dw - left - right, dh), Rect(sx + left, sy, sw - left - right, sh), tile);
    DrawPiece(g, image, Rect(dx + dw - right, dy, right, dh), Rect(sx + sw - right, sy, right, sh), tile);
  } else {
    // Corners keep their size, sides stretch in one direction and the centre in both. For a box
    // 100 wide, a source 30 wide and edges of 10, source columns of 10, 10 and 10 land on columns
    // of 10, 80 and 10.
    const int dxs[3] = {dx, dx + left, dx + dw - right};
    const int dws[3] = {left, dw - left - right, right};
    const int sxs[3] = {sx, sx + left, sx + sw - right};
    const int sws[3] = {left, sw - left - right, right};
    const int dys[3] = {dy, dy + top, dy + dh - bottom};
    const int dhs[3] = {top, dh - top - bottom, bottom};
    const int sys[3] = {sy, sy + top, sy + sh - bottom};
    const int shs[3] = {top, sh - top - bottom, bottom};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        DrawPiece(g, image, Rect(dxs[col], dys[row], dws[col], dhs[row]), Rect(sxs[col], sys[row], sws[col], shs[row]),
                  tile);
  }
  if (clip) g.ResetClip();
}

void CUIRender::DrawImageStyleBox(Graphics& g, const RECT& dest, const RECT& src, Image* image, bool tile, int left,
                                  int top, int right, int bottom, const RECT* exclude, int excludeCount) {
  if (image == nullptr) return;
  const int boxW = dest.right - dest.left, boxH = dest.bottom - dest.top;
  const unsigned long long content = image->ContentKey();
  // The cache takes only what its key can describe: tiling and exclusions are not part of it, and
  // an image whose content key is 0 cannot be told apart. A box of the source's own size is left
  // out because it is a single draw anyway.
  if (!tile && excludeCount == 0 && content != 0 && boxW > 0 && boxH > 0 && boxW * boxH <= kStyleBoxCacheMaxPixels &&
      (boxW != src.right - src.left || boxH != src.bottom - src.top)) {
    const StyleBoxKey key{content, src, boxW, boxH, left, top, right, bottom};
    Bitmap* box = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_styleBoxMu);
      auto it = g_styleBoxes.find(key);
      if (it == g_styleBoxes.end()) {
        // A full cache is emptied at once instead of tracking which entries are old; boxes still
        // in use are drawn again when next needed.
        if (g_styleBoxes.size() >= kStyleBoxCacheEntries) g_styleBoxes.clear();
        auto made = std::make_unique<Bitmap>(boxW, boxH, PixelFormat32bppPARGB);
        {
          Graphics bg(made.get());
          // Drawn at the origin and without a clip, so the stored picture fits any position and
          // the key needs no place.
          DrawStyleBoxPieces(bg, RECT{0, 0, boxW, boxH}, src, image, false, left, top, right, bottom, nullptr, 0);
        }
        it = g_styleBoxes.emplace(key, std::move(made)).first;
      }
      box = it->second.get();
    }
    g.SetCompositingMode(CompositingModeSourceOver);
    // Source and target have the same size, so this is a plain blended copy.
    g.DrawImage(box, Rect(dest.left, dest.top, boxW, boxH), 0, 0, boxW, boxH, UnitPixel);
    return;
  }
  DrawStyleBoxPieces(g, dest, src, image, tile, left, top, right, bottom, exclude, excludeCount);
}

void CUIRender::DrawImageStyleBoxDC(HDC dc, const RECT& dest, const RECT& src, Image* image, bool tile, int left,
                                    int top, int right, int bottom, const RECT* exclude, int excludeCount) {
  Graphics g(dc);
  DrawImageStyleBox(g, dest, src, image, tile, left, top, right, bottom, exclude, excludeCount);
}

RECT CUIRender::GetFrameRect(const TUIImageInfo& info, int frame) {
  // Without an image or frames the rectangle is empty. The frame number is not checked here;
  // DrawImageFrame does that before it calls.
  if (info.pImage == nullptr || info.nFrameCount <= 0) return RECT{0, 0, 0, 0};
  const int w = static_cast<int>(info.pImage->GetWidth()), h = static_cast<int>(info.pImage->GetHeight());
  const int frames = info.nFrameCount;
  const int perRow = std::max(1, info.nFramesPerRow);
  int fw = 0, fh = 0, col = frame, row = 0;
  // Frames wrap into a grid only if a row holds fewer than all of them. Seven frames, four per
  // row, in a 200x60 image make 2 rows of 50x30 frames, so frame 5 is column 1, row 1: (50, 30) to
  // (100, 60). Otherwise the frames share one row evenly.
  if (perRow < frames) {
    const int rows = (frames + perRow - 1) / perRow;
    fw = w / perRow;
    fh = h / rows;
    col = frame % perRow;
    row = frame / perRow;
  } else {
    fw = w / frames;
    fh = h;
  }
  return RECT{col * fw, row * fh, col * fw + fw, row * fh + fh};
}

bool CUIRender::DrawImageFrame(Graphics& g, const RECT& dest, const TUIImageInfo& info, int frame, int mode, bool tile,
                               const RECT* exclude, int excludeCount) {
  // A missing image and a frame or mode out of range are the cases that return false. In skin
  // terms, a control asking for a state its image does not have simply draws nothing.
  if (info.pImage == nullptr || frame < 0 || frame >= info.nFrameCount || mode < 0 || mode > UIDRAW_SQUARE_TRIMMED)
    return false;
  const RECT fr = GetFrameRect(info, frame);
  const int fw = fr.right - fr.left, fh = fr.bottom - fr.top;
  if (mode == UIDRAW_STYLEBOX) {
    DrawImageStyleBox(g, dest, fr, info.pImage, tile, info.rcStyleBox.left, info.rcStyleBox.top,
                      info.rcStyleBox.right, info.rcStyleBox.bottom, exclude, excludeCount);
    return true;
  }
  std::unique_ptr<Image> cloned;
  Image* source = info.pImage;
  RECT srcRect{0, 0, fw, fh};
  // The frame is cut out of the strip so that smoothing at its border cannot pick up pixels of the
  // neighbouring frame. This needs the image to be a Bitmap. The source rectangle then starts at
  // 0, 0.
  if (info.nFrameCount >= 2) {
    cloned.reset(static_cast<Bitmap*>(info.pImage)->Clone(Rect(fr.left, fr.top, fw, fh), info.pImage->GetPixelFormat()));
    source = cloned.get();
  } else {
    srcRect = fr;
  }
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  Rect place(dest.left, dest.top, fw, fh);
  switch (mode) {
    case UIDRAW_LEFTTOP: break;
    // A frame larger than the destination gets a negative offset: 30 high in a space of 10 starts
    // 10 above it, and the clip set before drawing leaves only the middle part.
    case UIDRAW_LEFTMIDDLE: place.Y = dest.top + (dh - fh) / 2; break;
    case UIDRAW_LEFTBOTTOM: place.Y = dest.bottom - fh; break;
    case UIDRAW_CENTERTOP: place.X = dest.left + (dw - fw) / 2; break;
    case UIDRAW_CENTER:
      place.X = dest.left + (dw - fw) / 2;
      place.Y = dest.top + (dh - fh) / 2;
      break;
    case UIDRAW_CENTERBOTTOM:
      place.X = dest.left + (dw - fw) / 2;
      place.Y = dest.bottom - fh;
      break;
    case UIDRAW_RIGHTTOP: place.X = dest.right - fw; break;
    case UIDRAW_RIGHTMIDDLE:
      place.X = dest.right - fw;
      place.Y = dest.top + (dh - fh) / 2;
      break;
    case UIDRAW_RIGHTBOTTOM:
      place.X = dest.right - fw;
      place.Y = dest.bottom - fh;
      break;
    case UIDRAW_TILE:
    case UIDRAW_STRETCH: place = Rect(dest.left, dest.top, dw, dh); break;
    case UIDRAW_FIT: {
      int pw = fw, ph = fh;
      // Only shrinks; a smaller frame keeps its size and is centred. A 200x100 frame in a 50x50
      // space has ratios 4 and 2, so the width decides: 50 wide, 100 * 50 / 200 = 25 high, and 12
      // down from the top.
      if ((fw > dw || fh > dh) && fw > 0 && fh > 0) {
        if (static_cast<double>(fw) / dw >= static_cast<double>(fh) / dh) {
          pw = dw;
          ph = static_cast<int>(static_cast<long long>(fh) * dw / fw);
        } else {
          ph = dh;
          pw = static_cast<int>(static_cast<long long>(fw) * dh / fh);
        }
      }
      place = Rect(dest.left + (dw - pw) / 2, dest.top + (dh - ph) / 2, pw, ph);
      break;
    }
    case UIDRAW_SQUARE:
    case UIDRAW_SQUARE_TRIMMED: {
      // Takes the largest centred square of the frame and stretches it over the destination. A
      // 64x48 frame gives a side of 48, or 48 - 12 = 36 when trimmed, cut from x 14 and y 6. If
      // trimming leaves nothing, the call succeeds without drawing.
      int side = std::min(fw, fh);
      const int trim = mode == UIDRAW_SQUARE_TRIMMED ? 6 : 0;
      side -= trim * 2;
      if (side <= 0) return true;
      srcRect.left += (fw - side) / 2;
      srcRect.top += (fh - side) / 2;
      srcRect.right = srcRect.left + side;
      srcRect.bottom = srcRect.top + side;
      place = Rect(dest.left, dest.top, dw, dh);
      break;
    }
    default: break;
  }
  g.SetCompositingMode(CompositingModeSourceOver);
  g.SetCompositingQuality(CompositingQualityHighSpeed);
  g.SetSmoothingMode(SmoothingModeNone);
  g.SetPixelOffsetMode(PixelOffsetModeHalf);
  g.SetInterpolationMode(InterpolationModeBilinear);
  ApplyClip(g, dest, exclude, excludeCount);
  if (mode == UIDRAW_TILE) {
    std::unique_ptr<Bitmap> tileImage;
    Image* tileSource = source;
    // A brush repeats a whole image, so the frame is cut out unless the source is already exactly
    // as wide as the frame and starts at 0, 0.
    if (srcRect.left != 0 || srcRect.top != 0 || static_cast<int>(source->GetWidth()) != fw) {
      tileImage.reset(static_cast<Bitmap*>(source)->Clone(Rect(srcRect.left, srcRect.top, fw, fh), PixelFormat32bppPARGB));
      tileSource = tileImage.get();
    }
    TextureBrush brush(tileSource, WrapModeTile);
    brush.TranslateTransform(static_cast<REAL>(dest.left), static_cast<REAL>(dest.top));
    g.FillRectangle(&brush, Rect(dest.left, dest.top, dw, dh));
  } else {
    ImageAttributes attributes;
    const ImageAttributes* attr = nullptr;
    // Opacity is applied in this branch only; tiles and style boxes do not read nAlpha. The matrix
    // leaves the colours alone and scales alpha, so 128 gives about 0.5. Values below 0 count as
    // 0, and from 255 up no matrix is used.
    if (info.nAlpha < 255) {
      ColorMatrix m{};
      for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
      m.m[3][3] = static_cast<REAL>(std::max(0, info.nAlpha)) / 255.0f;
      attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
      attr = &attributes;
    }
    g.DrawImage(source, place, srcRect.left, srcRect.top, srcRect.right - srcRect.left, srcRect.bottom - srcRect.top,
                UnitPixel, attr);
  }
  g.ResetClip();
  return true;
}

bool CUIRender::DrawImageFrameDC(HDC dc, const RECT& dest, const TUIImageInfo& image, int frame, int mode, bool tile,
                                 const RECT* exclude, int excludeCount) {
  Graphics g(dc);
  return DrawImageFrame(g, dest, image, frame, mode, tile, exclude, excludeCount);
}

int CUIRender::DrawImageProgress(HDC dc, const RECT& rc, const TUIImageInfo& image, int value, int maximum, int minimum,
                                 bool minimumFill) {
  // Returns 0 only when there is nothing to draw from, otherwise 1. Frame 0 is the empty bar and
  // frame 1 the filled one, drawn over it.
  if (image.pImage == nullptr || image.nFrameCount == 0) return 0;
  Graphics g(dc);
  DrawImageFrame(g, rc, image, 0, UIDRAW_STYLEBOX);
  // An empty range leaves just the empty bar and keeps the division below away from zero.
  if (maximum <= minimum) return 1;
  const int width = rc.right - rc.left;
  // A value below zero fills nothing (instead of wrapping to a full bar).
  long long fill = static_cast<long long>(static_cast<double>(value) / (maximum - minimum) * width + 0.5);
  fill = std::clamp<long long>(fill, 0, width);
  // The filled part must have room for both of its end caps: with edges of 4 and 4 a fill of 3
  // pixels is widened to 8. Zero stays zero, so an empty bar shows no caps.
  if (minimumFill && fill > 0) fill = std::max<long long>(fill, image.rcStyleBox.left + image.rcStyleBox.right);
  if (fill <= 0) return 1;
  const int end = rc.left + static_cast<int>(fill);
  if (!minimumFill) {
    // This mode does not scale, so the clip uncovers the filled frame from the left like a
    // curtain.
    DrawImageFrame(g, RECT{rc.left, rc.top, end, rc.bottom}, image, 1, UIDRAW_LEFTTOP);
    return 1;
  }
  const int frameWidth = static_cast<int>(image.pImage->GetWidth()) / image.nFrameCount;
  if (frameWidth >= fill) {
    // The frame is wide enough to be shown unscaled, in two parts: the body cut from its left end
    // and the cap from its right end. With the bar from 0, an end of 60 and a right edge of 5, the
    // body covers 0 to 55 and the cap 55 to 60.
    const int split = end - image.rcStyleBox.right;
    DrawImageFrame(g, RECT{rc.left, rc.top, split, rc.bottom}, image, 1, UIDRAW_LEFTTOP);
    DrawImageFrame(g, RECT{split, rc.top, end, rc.bottom}, image, 1, UIDRAW_RIGHTTOP);
  } else {
    DrawImageFrame(g, RECT{rc.left, rc.top, end, rc.bottom}, image, 1, UIDRAW_STYLEBOX);
  }
  return 1;
}

// ---- styled text -------------------------------------------------------------------------

void CUIRender::DrawStyledText(HDC dc, RECT& rc, LPCWSTR text, const TUIFontInfo& style, UINT format, bool gdiplus,
                               CUIPaintManager* manager, RECT* links, int* linkCount) {
  if (::IsRectEmpty(&rc) || text == nullptr) return;
  // The manager and the link arguments are used on this path alone; plain GDI text below draws the
  // string without reading markup.
  if (gdiplus) {
    Graphics g(dc);
    DrawStyledTextGdiplus(g, rc, text, style, format, manager, links, linkCount);
    return;
  }
  LOGFONTW lf{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // wcsncpy writes no terminator when the name fills the space, so the last place is set by hand.
  wcsncpy(lf.lfFaceName, style.strFaceName.GetData(), LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  // A negative height asks for the size of the characters themselves, a positive one for the whole
  // line cell.
  lf.lfHeight = -style.nSize;
  if (style.bBold) lf.lfWeight += 700;
  lf.lfUnderline = style.bUnderline ? 1 : 0;
  lf.lfItalic = style.bItalic ? 1 : 0;
  HFONT font = ::CreateFontIndirectW(&lf);
  // Measuring needs no picture of the background, so it is done directly and rc takes the result.
  if ((format & DT_CALCRECT) != 0) {
    HGDIOBJ old = ::SelectObject(dc, font);
    ::DrawTextW(dc, text, -1, &rc, format);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    return;
  }
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // The text is drawn on a copy of what is already on the target, so that its smoothed edges blend
  // with the real background.
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP dib = CreateARGB32Bitmap(dc, w, h);
  HGDIOBJ oldBmp = ::SelectObject(mem, dib);
  ::BitBlt(mem, 0, 0, w, h, dc, rc.left, rc.top, SRCCOPY);
  HGDIOBJ oldFont = ::SelectObject(mem, font);
  ::SetBkMode(mem, TRANSPARENT);
  ::SetTextColor(mem, style.crText);
  RECT inner{0, 0, w, h};
  ::DrawTextW(mem, text, -1, &inner, format);
  ::SelectObject(mem, oldFont);
  // Copied back with its alpha: the pixels between the letters keep what they had. (Drawn
  // back as a picture made from the bitmap, the whole rectangle came out opaque, and where
  // it reached the transparent edge of a layered window, such as a menu's frame, it showed
  // black.)
  ::BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBmp);
  ::DeleteDC(mem);
  ::DeleteObject(dib);
  ::DeleteObject(font);
}

namespace {

// The string format of a styled text's DT_ flags.
std::unique_ptr<StringFormat> StyledTextFormat(UINT format) {
  // The generic format is one object shared by the whole process, so a clone is changed instead.
  std::unique_ptr<StringFormat> fmt(StringFormat::GenericDefault()->Clone());
  if ((format & DT_CENTER) != 0) fmt->SetAlignment(StringAlignmentCenter);
  // Later settings replace earlier ones: right wins over centred, bottom over middle, and the path
  // ellipsis over the plain one.
  if ((format & DT_RIGHT) != 0) fmt->SetAlignment(StringAlignmentFar);
  if ((format & DT_VCENTER) != 0) fmt->SetLineAlignment(StringAlignmentCenter);
  if ((format & DT_BOTTOM) != 0) fmt->SetLineAlignment(StringAlignmentFar);
  if ((format & DT_SINGLELINE) != 0) fmt->SetFormatFlags(fmt->GetFormatFlags() | StringFormatFlagsNoWrap);
  if ((format & DT_END_ELLIPSIS) != 0) fmt->SetTrimming(StringTrimmingEllipsisCharacter);
  if ((format & DT_PATH_ELLIPSIS) != 0) fmt->SetTrimming(StringTrimmingEllipsisPath);
  if ((format & DT_HIDEPREFIX) != 0) fmt->SetHotkeyPrefix(HotkeyPrefixHide);
  return fmt;
}

// The text over a white halo: its outline drawn with ever wider, fainter pens.
void DrawGlowingText(Graphics& g, const std::wstring& str, const TUIFontInfo& style, INT bits, REAL size,
                     const RECT& area, const Font& font, const StringFormat* fmt, const Brush* brush) {
  FontFamily family(style.strFaceName.GetData());
  GraphicsPath path;
  path.AddString(str.c_str(), static_cast<INT>(str.size()), &family, bits, size, ToRectF(area), fmt);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  // The strokes lie on top of each other, so the halo is strongest at the letters and fades
  // outwards. The alpha falls from 12 at k = 0 to 1 at k = 14, and k = 15 rounds down to nothing.
  // The text itself comes last, over the halo.
  for (int k = 0; k < 16; ++k) {
    Pen pen(Color(static_cast<BYTE>((16 - k) * 0.8), 255, 255, 255), static_cast<REAL>(k));
    pen.SetLineJoin(LineJoinRound);
    g.DrawPath(&pen, &path);
  }
  g.SetSmoothingMode(SmoothingModeNone);
  g.DrawString(str.c_str(), static_cast<INT>(str.size()), &font, ToRectF(area), fmt, brush);
}

// The text over two faint copies one and two pixels lower.
void DrawShadowedText(Graphics& g, const std::wstring& str, const RECT& area, const Font& font,
                      const StringFormat* fmt, const Brush* brush) {
  RECT r1 = area, r2 = area;
  ::OffsetRect(&r1, 0, 1);
  ::OffsetRect(&r2, 0, 2);
  SolidBrush s1(Color(0x32101010u)), s2(Color(0x19101010u));
  g.DrawString(str.c_str(), static_cast<INT>(str.size()), &font, ToRectF(r1), fmt, &s1);
  g.DrawString(str.c_str(), static_cast<INT>(str.size()), &font, ToRectF(r2), fmt, &s2);
  g.DrawString(str.c_str(), static_cast<INT>(str.size()), &font, ToRectF(area), fmt, brush);
}

// Markup through GDI+: runs laid out one after another with the style bits and colour of
// the tags; one step per kind of piece (a line end, an opening tag, a closing tag, a run).
struct GdiplusMarkupWalk : MarkupCursor {
  GdiplusMarkupWalk(Graphics& g, const RECT& area, UINT format, const TUIFontInfo& style, INT bits, REAL size,
                    const Font& font, const RectF& measured, CUIPaintManager* manager, RECT* links, int* linkCount,
                    const wchar_t* text)
      : MarkupCursor(text), g(g), format(format), style(style), size(size), tfmt(StringFormat::GenericTypographic()->Clone()),
        left(static_cast<REAL>(area.left)), top(static_cast<REAL>(area.top)), right(static_cast<REAL>(area.right)),
        lineHeight(static_cast<REAL>(static_cast<int>(font.GetHeight(&g)))), links(links),
        capacity(links != nullptr && linkCount != nullptr ? std::max(0, *linkCount) : 0), cur(bits),
        color(254, GetRValue(style.crText), GetGValue(style.crText), GetBValue(style.crText)), baseColor(color) {
    // Runs are placed by their measured width, and a trailing blank normally counts for nothing.
    // Without this flag a word after "a <b>" would touch the one before.
    tfmt->SetFormatFlags(tfmt->GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
    // Runs are drawn at a point, not inside a box, so alignment has to be worked out here, from
    // the measured size of the whole line. In a box 200 wide a line of 80 has 120 to spare: 120
    // goes to the left of right-aligned text, 60 to the left of centred text. Text of several
    // lines starts at the left and top.
    if ((format & DT_SINGLELINE) != 0) {
      if ((format & DT_VCENTER) != 0) top += ((area.bottom - area.top) - measured.Height) / 2;
      else if ((format & DT_BOTTOM) != 0) top += (area.bottom - area.top) - measured.Height;
      // A line wider than the box starts at its left edge (and ends in the box's ellipsis),
      // never before it.
      const REAL spare = std::max<REAL>(0, (area.right - area.left) - measured.Width);
      if ((format & DT_RIGHT) != 0) left += spare;  // right wins over centred, as in the plain text's alignment
      else if ((format & DT_CENTER) != 0) left += spare / 2;
    }
    if (manager != nullptr) {
      // As in the GDI walk, the rectangles of the previous paint are read here, before Record
      // replaces them.
      const POINT mouse = manager->GetMousePos();
      for (int i = 0; i < capacity; ++i)
        if (::PtInRect(&links[i], mouse)) {
          hotLink = i;
          break;
        }
    }
    x = left;
    y = top;
  }

  void Walk() {
    // At most 300 pieces are handled; whatever follows them is not drawn.
    for (int steps = 0; *p != 0 && steps < 300; ++steps) {
      if (x >= right || *p == L'\n') {
        if (!NextLine()) break;
      } else if (AtOpenTag()) {
        OpenTag();
      } else if (AtCloseTag()) {
        CloseTag();
      } else if (!Run()) {
        break;
      }
    }
  }

  // The links' rectangles found, the rest zeroed; the count of those found.
  void FinishLinks(int* linkCount) {
    if (capacity > 0) {
      for (int i = recorded; i < capacity; ++i) links[i] = RECT{0, 0, 0, 0};
      *linkCount = recorded;
    }
  }

 private:
  void Record(REAL x0, REAL y0, REAL x1, REAL y1) {
    if (recorded < capacity)
      links[recorded++] = RECT{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
  }
  RectF Measure(const wchar_t* s, int n, const Font& font) const {
    RectF box;
    g.MeasureString(s, n, &font, RectF(0, 0, 0, 0), tfmt.get(), &box);
    return box;
  }

  // False when a single line ends here.
  bool NextLine() {
    // Closes the link's rectangle at the end of this line; a new one starts on the next line, so a
    // wrapped link yields several.
    if (inLink) Record(linkX, linkY, std::min(x, right), y + lineHeight);
    if ((format & DT_SINGLELINE) != 0) return false;
    if (*p == L'\n') ++p;
    x = left;
    y += lineHeight;
    if (inLink) {
      linkX = x;
      linkY = y;
    }
    SkipBlanks();
    return true;
  }

  void OpenTag() {
    const wchar_t tag = EnterOpenTag();
    if (tag == L'a') {
      inLink = true;
      linkX = x;
      linkY = y;
    } else if (tag == L'b') {
      // Styles are bits here, so they combine: in "<b>x<i>y</i>z</b>" the z is still bold. Letters
      // not listed change nothing, and their tags are skipped.
      cur |= FontStyleBold;
    } else if (tag == L'c' && *p == L'#') {
      // wcstoul stops by itself at the ">", and SkipTag goes on from the "#". A "<c n>" with a
      // theme number does not enter this branch and leaves the colour alone.
      const unsigned long v = wcstoul(p + 1, nullptr, 16);
      color = Color(254, static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
    } else if (tag == L'i') {
      cur |= FontStyleItalic | FontStyleUnderline;
    } else if (tag == L'u') {
      cur |= FontStyleUnderline;
    }
    SkipTag();
  }

  void CloseTag() {
    const wchar_t tag = EnterCloseTag();
    if (tag == L'a') {
      Record(linkX, linkY, x, y + lineHeight);
      inLink = false;
    } else if (tag == L'b') {
      cur &= ~FontStyleBold;
    } else if (tag == L'c') {
      color = baseColor;
    } else if (tag == L'i') {
      // Takes the underline away as well, including one set by an enclosing "<u>" or by the base
      // style.
      cur &= ~(FontStyleItalic | FontStyleUnderline);
    } else if (tag == L'u') {
      cur &= ~FontStyleUnderline;
    }
    SkipTag();
  }

  // A run up to the next "<" or line end, measured character by character; false when the
  // text ends in the ellipsis after it.
  bool Run() {
    const bool hot = inLink && hotLink >= 0 && recorded == hotLink;
    // Built for each run because any tag may have changed the style bits. The underline of a hot
    // link goes into this font only and not into cur, so it ends with the link.
    Font runFont(style.strFaceName.GetData(), size, hot ? (cur | FontStyleUnderline) : cur, UnitPixel);
    int lastBlank = 0;
    REAL width = 0;
    bool overflow = false;
    int n = MeasureRun(runFont, lastBlank, width, overflow);
    bool stop = false;
    if (overflow) n = FitRun(runFont, n, lastBlank, width, stop);
    SolidBrush runBrush(color);
    if (n > 0) g.DrawString(p, n, &runFont, PointF(x, y), tfmt.get(), &runBrush);
    // The dots follow directly after the part that was drawn, and returning false ends the whole
    // walk.
    if (stop) {
      g.DrawString(L"...", 3, &runFont, PointF(x + width, y), tfmt.get(), &runBrush);
      p += n;
      return false;
    }
    p += n;
    // After a cut the pen is placed at the right edge, so Walk opens the next line.
    x = overflow ? right : x + width;
    return true;
  }

  // The run's length and width; overflow when its next character passes the right edge.
  int MeasureRun(const Font& runFont, int& lastBlank, REAL& width, bool& overflow) const {
    int n = 0;
    if (*p == L'<') n = 1;
    for (;;) {
      if (n > 0) {
        // The whole start of the run is measured each time instead of adding up single characters,
        // which keeps the spacing between letters right. On overflow n includes the character that
        // did not fit, while width still belongs to the part before it.
        const RectF cw = Measure(p, n, runFont);
        if (x + cw.Width > right) {
          overflow = true;
          break;
        }
        width = cw.Width;
      }
      if (p[n] == 0 || p[n] == L'\n' || p[n] == L'<') break;
      // Reached only after the part before the blank was found to fit, so a line can end here. A
      // blank at position 0 counts as none, because cutting there would leave an empty run.
      if (p[n] == L' ') lastBlank = n;
      ++n;
    }
    return n;
  }

  // The part of an overflowing run that goes on this line: to the last blank, short of the
  // ellipsis (stop: the text ends there), or what fits.
  int FitRun(const Font& runFont, int n, int lastBlank, REAL& width, bool& stop) const {
    if ((format & DT_WORDBREAK) != 0 && lastBlank > 0) {
      n = lastBlank;
    } else if ((format & DT_END_ELLIPSIS) != 0) {
      // The longest start of the run that leaves room for the dots inside the box.
      const RectF dots = Measure(L"...", 3, runFont);
      // Starts one below the overflowing count and gives up characters until text and dots fit
      // together. It may reach 0, and then only the dots are drawn.
      for (n = n - 1; n > 0; --n) {
        const RectF cw = Measure(p, n, runFont);
        if (x + cw.Width + dots.Width <= right) break;
      }
      stop = true;
    } else {
      n = std::max(0, n - 1);
    }
    // Without this, a line too narrow for one character would return 0 at its left edge and be
    // opened again and again.
    if (n == 0 && x <= left && !stop) n = 1;  // a character wider than the line still moves on
    const RectF cw = Measure(p, n, runFont);
    width = n > 0 ? cw.Width : 0;
    return n;
  }

  Graphics& g;
  const UINT format;
  const TUIFontInfo& style;
  const REAL size;
  std::unique_ptr<StringFormat> tfmt;
  REAL left, top;
  const REAL right;
  const REAL lineHeight;
  RECT* links;
  const int capacity;
  int hotLink = -1;
  int recorded = 0;
  INT cur;
  Color color;
  // Initialised from color, so it must stay declared after it: members are set up in the order of
  // their declaration.
  const Color baseColor;
  REAL x = 0, y = 0;
  bool inLink = false;
  REAL linkX = 0, linkY = 0;
};

}  // namespace

void CUIRender::DrawStyledTextGdiplus(Graphics& g, RECT& rc, LPCWSTR text, const TUIFontInfo& style, UINT format,
                                      CUIPaintManager* manager, RECT* links, int* linkCount) {
  if (::IsRectEmpty(&rc) || text == nullptr) return;
  const std::wstring str(text);
  // Both signs must be present, so "a < b" takes the plain path. What counts as a tag is decided
  // later by the walk.
  const bool markup = str.find(L'<') != std::wstring::npos && str.find(L'>') != std::wstring::npos;
  const BYTE alpha = static_cast<BYTE>(std::clamp(style.nAlpha, 0, 255));
  SolidBrush brush(Color(alpha, GetRValue(style.crText), GetGValue(style.crText), GetBValue(style.crText)));
  const INT bits = (style.bBold ? FontStyleBold : 0) | (style.bItalic ? FontStyleItalic : 0) |
                   (style.bUnderline ? FontStyleUnderline : 0) | (style.bStrikeout ? FontStyleStrikeout : 0);
  const REAL size = static_cast<REAL>(style.nSize);
  Font font(style.strFaceName.GetData(), size, bits, UnitPixel);
  const std::unique_ptr<StringFormat> fmt = StyledTextFormat(format);

  RectF measured;
  // Plain text is aligned by its format and needs no size; markup does, since the walk aligns its
  // line by itself. The size is taken without the tags and in the base font.
  if ((format & DT_CALCRECT) != 0 || markup) {
    const std::wstring plain = StripTags(str);
    std::unique_ptr<StringFormat> mfmt(StringFormat::GenericDefault()->Clone());
    mfmt->SetFormatFlags(mfmt->GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
    g.MeasureString(plain.c_str(), static_cast<INT>(plain.size()), &font,
                    RectF(0, 0, static_cast<REAL>(rc.right - rc.left), static_cast<REAL>(rc.bottom - rc.top)),
                    mfmt.get(), &measured);
    if ((format & DT_CALCRECT) != 0) {
      // Adding almost one before the cut rounds upwards: 40.2 becomes 41, while an exact 40 stays
      // 40.
      rc.right = rc.left + static_cast<LONG>(measured.Width + 0.9999f);
      rc.bottom = rc.top + static_cast<LONG>(measured.Height + 0.9999f);
      return;
    }
  }
  // A copy, so that drawing leaves the caller's rectangle unchanged; only measuring writes to rc.
  RECT area = rc;
  if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0 && GetDefaultFontFace() == L"Simsun")
    ::OffsetRect(&area, 0, 1);

  // Glow is tested first and wins if both are set. Both effects return before the markup walk, so
  // tags are not interpreted and link rectangles are not updated in them.
  if (style.bGlow) {
    DrawGlowingText(g, str, style, bits, size, area, font, fmt.get(), &brush);
    return;
  }
  if (style.bShadow) {
    DrawShadowedText(g, str, area, font, fmt.get(), &brush);
    return;
  }
  if (!markup) {
    g.DrawString(str.c_str(), static_cast<INT>(str.size()), &font, ToRectF(area), fmt.get(), &brush);
    return;
  }
  // The walk keeps references to g and style and a pointer into str, so all three must stay alive
  // until FinishLinks is done. That call must come last, because it clears the unused rectangles
  // and reports the count.
  GdiplusMarkupWalk walk(g, area, format, style, bits, size, font, measured, manager, links, linkCount, str.c_str());
  walk.Walk();
  walk.FinishLinks(linkCount);
}
