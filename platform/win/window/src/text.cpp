// Text output and measurement: TextOut, ExtTextOut, text metrics and DrawText.
#include <algorithm>
#include <cwchar>

#include "gdi_internal.h"

using namespace win::gdi;

namespace {

// Measures and draws text on a device context, with Qt painting the glyphs. Callers' strings
// become QStrings through ToQ, where a negative count means the text runs to its terminator and
// null gives an empty string. ExtTextOutW places one string by the DC's alignment flags, and
// TextOutW goes through it. DrawTextW builds a list of Lines in stages (tabs, line splitting,
// prefixes, wrapping, ellipsis), then either measures or paints them. Both painting paths end in
// DrawRun, which applies the background mode and the colours.
QString ToQ(LPCWSTR text, int count) {
  if (text == nullptr) return QString();
  const size_t n = count < 0 ? std::wcslen(text) : static_cast<size_t>(count);
  return QString::fromWCharArray(text, static_cast<qsizetype>(n));
}

int Width(Font* f, const QString& s) { return f->Width(s); }

// Draws one run of text with its top-left corner at (x, y), honouring the DC's
// background mode and colour.
void DrawRun(Dc* dc, QPainter* p, Font* f, int x, int y, const QString& s) {
  if (s.isEmpty()) return;
  if (dc->st.bkMode == OPAQUE) {
    // Source mode replaces the pixels, alpha included, instead of blending; SourceOver is put back
    // before the glyphs are drawn.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, f->Width(s), f->Metrics().height()), ToColor(dc->st.bk));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (p->font() != f->qfont) p->setFont(f->qfont);
  p->setPen(ToColor(dc->st.text));
  // drawStaticText takes the top-left corner, not the baseline, so callers must convert y
  // beforehand.
  p->drawStaticText(QPoint(x, y), f->Laid(s));
}

}  // namespace

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr || tm == nullptr) return FALSE;
  *tm = CurrentFont(dc)->Tm();
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  Font* f = CurrentFont(dc);
  size->cx = Width(f, ToQ(text, count));
  size->cy = f->Tm().tmHeight;
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  Font* fm = CurrentFont(dc);
  const QString s = ToQ(text, count);
  int fitted = 0;
  for (int i = 1; i <= s.size(); ++i) {
    // Each prefix is measured whole, not summed from single characters, so the last value agrees
    // with the full width reported in size.
    const int w = Width(fm, s.left(i));
    if (dx != nullptr) dx[i - 1] = w;
    if (w <= maxExtent) fitted = i;
  }
  if (fit != nullptr) *fit = fitted;
  if (size != nullptr) *size = SIZE{Width(fm, s), fm->Metrics().height()};
  return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr) return 0;
  const wchar_t* name = CurrentFont(dc)->lf.lfFaceName;
  const int len = static_cast<int>(std::wcslen(name));
  // A null buffer asks for the room needed, terminator included. For a five-letter name that is 6,
  // while a buffer of 4 receives three letters and a terminator, and the result is 3.
  if (face == nullptr) return len + 1;
  if (count <= 0) return 0;
  const int n = std::min(len, count - 1);
  std::wmemcpy(face, name, n);
  face[n] = 0;
  return n;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr) return FALSE;
  QPainter* p = Paint(dc);
  // Having no painter counts as success; only a bad DC fails.
  if (p == nullptr) return TRUE;
  Font* f = CurrentFont(dc);
  const QFontMetrics& fm = f->Metrics();
  QRect r;
  // A RECT leaves out its right and bottom edges, but a QRect made from two points includes both,
  // hence the -1: 0 to 10 stays 10 pixels wide.
  if (rc != nullptr) r = QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1));
  // The fill comes before the return for empty text, so a call with a rectangle and no text still
  // paints the rectangle.
  if ((options & ETO_OPAQUE) && rc != nullptr) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(r, ToColor(dc->st.bk));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  const QString s = ToQ(text, static_cast<int>(count));
  if (s.isEmpty()) return TRUE;
  const int w = Width(f, s);
  const UINT align = dc->st.textAlign;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), so it is compared in full and tested first;
  // otherwise centred text would be taken for right-aligned. TA_BASELINE (24) and TA_BOTTOM (8)
  // overlap in the same way.
  if ((align & TA_CENTER) == TA_CENTER) x -= w / 2;
  else if (align & TA_RIGHT) x -= w;
  if ((align & TA_BASELINE) == TA_BASELINE) y -= fm.ascent();
  else if (align & TA_BOTTOM) y -= fm.height();
  const bool clipped = (options & ETO_CLIPPED) && rc != nullptr;
  if (clipped) {
    p->save();
    p->setClipRect(r, Qt::IntersectClip);
  }
  if (dx == nullptr) {
    DrawRun(dc, p, f, x, y, s);
  } else {
    int pen = x;
    for (int i = 0; i < s.size(); ++i) {
      DrawRun(dc, p, f, pen, y, s.mid(i, 1));
      pen += dx[i];
    }
  }
  if (clipped) p->restore();
  return TRUE;
}

// ---- DrawText ----------------------------------------------------------------------------

namespace {

bool IsCjk(QChar c) {
  // This is a single UTF-16 unit. Surrogates lie in none of the ranges, so characters outside the
  // BMP test false.
  const char16_t u = c.unicode();
  return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Punctuation that must not start a line.
bool NoBreakBefore(QChar c) {
  static const QString kClosing = QStringLiteral("，。、；：？！）》」』”’,.;:?!)]}%");
  // Wrap consults this only for breaks beside CJK characters; after a blank, a line may start with
  // one of these marks.
  return kClosing.contains(c);
}

struct Line {
  QString text;
  int underline = -1;  // index of the character under the prefix underline
};

// Removes '&' prefixes: "&&" becomes "&", "&x" underlines x.
Line StripPrefix(const QString& s, UINT fmt) {
  Line out;
  if (fmt & DT_NOPREFIX) {
    out.text = s;
    return out;
  }
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      // The index counts in the stripped text: "S&ave" gives "Save" with underline 1. Later
      // prefixes are removed too but leave the first mark in place.
      if (s[i] != u'&' && out.underline < 0) out.underline = static_cast<int>(out.text.size());
    } else if (s[i] == u'&') {
      continue;  // a trailing ampersand is dropped
    }
    out.text += s[i];
  }
  if (fmt & DT_HIDEPREFIX) out.underline = -1;
  return out;
}

// Breaks one paragraph into lines no wider than `width` at blanks and between CJK
// characters; a single word wider than the line keeps its own line.
std::vector<Line> Wrap(const Line& para, Font* fm, int width) {
  std::vector<Line> lines;
  const QString& s = para.text;
  int start = 0;
  // Each pass grows the line until the next character would not fit, then falls back to the last
  // break seen. With room for four equal-width characters, "ab cd" stops at end 4 with lastBreak
  // 3, giving "ab" once its trailing blank is cut, and the next line starts at "cd".
  while (start < s.size()) {
    int lastBreak = -1;  // position where the next line may start
    int end = start;
    while (end < s.size()) {
      const int w = Width(fm, s.mid(start, end - start + 1));
      // The end > start test gives each line at least one character, so the loop advances even
      // when the width is 0.
      if (w > width && end > start) break;
      ++end;
      if (end < s.size()) {
        const QChar prev = s[end - 1], next = s[end];
        if (prev == u' ' || ((IsCjk(prev) || IsCjk(next)) && !NoBreakBefore(next) && next != u' ')) lastBreak = end;
      }
    }
    int next = end;
    if (end < s.size() && lastBreak > start) next = lastBreak;
    else if (end < s.size() && lastBreak < 0 && !IsCjk(s[end]) && s[end] != u' ') {
      // No break opportunity: the word runs on to its end.
      while (next < s.size() && s[next] != u' ' && !IsCjk(s[next])) ++next;
    }
    Line l;
    l.text = s.mid(start, next - start);
    while (l.text.endsWith(u' ')) l.text.chop(1);
    // Rebased to the start of this line. Trailing blanks are already cut, so the index can lie
    // past the text, which DrawTextW checks before underlining.
    if (para.underline >= start && para.underline < next) l.underline = para.underline - start;
    lines.push_back(l);
    start = next;
    while (start < s.size() && s[start] == u' ') ++start;
  }
  // An empty paragraph still yields one line, so blank lines keep their height.
  if (lines.empty()) lines.push_back(Line{QString(), -1});
  return lines;
}

void EndEllipsis(Line& l, Font* fm, int width) {
  if (Width(fm, l.text) <= width) return;
  const QString dots = QStringLiteral("...");
  // The longest prefix that fits with the dots (widths grow with the prefix).
  int lo = 0, hi = static_cast<int>(l.text.size());
  while (lo < hi) {
    // Rounding up is what ends the search: with lo 3 and hi 4, rounding down would give 3 again
    // and a fitting prefix would leave lo unchanged. If nothing fits, lo stays 0 and the dots
    // stand alone.
    const int mid = (lo + hi + 1) / 2;
    if (Width(fm, l.text.left(mid) + dots) <= width) lo = mid;
    else hi = mid - 1;
  }
  const QString t = l.text.left(lo);
  l.text = t + dots;
  if (l.underline >= t.size()) l.underline = -1;
}

void PathEllipsis(Line& l, Font* fm, int width) {
  if (Width(fm, l.text) <= width) return;
  const int sep = std::max(l.text.lastIndexOf(u'\\'), l.text.lastIndexOf(u'/'));
  if (sep <= 0) {
    EndEllipsis(l, fm, width);
    return;
  }
  const QString dots = QStringLiteral("...");
  QString head = l.text.left(sep);
  // The tail keeps its separator, and the head is shortened from its end: "/home/user/a.txt" may
  // become "/home/us.../a.txt".
  const QString tail = l.text.mid(sep);
  while (!head.isEmpty() && Width(fm, head + dots + tail) > width) head.chop(1);
  l.text = head + dots + tail;
  l.underline = -1;
  if (Width(fm, l.text) > width) EndEllipsis(l, fm, width);
}

QString ExpandTabs(const QString& s, UINT fmt) {
  if (!(fmt & DT_EXPANDTABS) || !s.contains(u'\t')) return s;
  QString out = s;
  out.replace(u'\t', QString(8, u' '));
  return out;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT fmt) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr || rect == nullptr || text == nullptr) return 0;
  Font* f = CurrentFont(dc);
  const QFontMetrics& metrics = f->Metrics();
  Font* fm = f;
  const int lineHeight = metrics.height();
  const int width = rect->right - rect->left;
  const QString all = ExpandTabs(ToQ(text, count), fmt);

  std::vector<Line> lines;
  if (fmt & DT_SINGLELINE) {
    QString one = all;
    one.remove(u'\r');
    one.remove(u'\n');
    lines.push_back(StripPrefix(one, fmt));
  } else {
    QString norm = all;
    // Pairs go first; if lone returns were replaced before them, each "\r\n" would count as two
    // line ends.
    norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    norm.replace(u'\r', u'\n');
    const QStringList paras = norm.split(u'\n');
    for (const QString& para : paras) {
      Line l = StripPrefix(para, fmt);
      if (fmt & DT_WORDBREAK) {
        for (Line& w : Wrap(l, fm, std::max(width, 0))) lines.push_back(w);
      } else {
        lines.push_back(l);
      }
    }
  }
  if (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (Line& l : lines) EndEllipsis(l, fm, width);
  } else if (fmt & DT_PATH_ELLIPSIS) {
    for (Line& l : lines) PathEllipsis(l, fm, width);
  }

  // Measured after wrapping and ellipsis, so DT_CALCRECT reports the lines as they would be drawn.
  // A word too long to wrap can make the rectangle wider than it came in.
  int maxWidth = 0;
  for (const Line& l : lines) maxWidth = std::max(maxWidth, Width(fm, l.text));
  const int textHeight = lineHeight * static_cast<int>(lines.size());

  if (fmt & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  int y = rect->top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (fmt & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  QPainter* p = Paint(dc);
  if (p != nullptr) {
    const bool clip = !(fmt & DT_NOCLIP);
    if (clip) {
      p->save();
      p->setClipRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
                     Qt::IntersectClip);
    }
    int ly = y;
    for (const Line& l : lines) {
      if (!(fmt & DT_PREFIXONLY)) {
        const int lw = Width(fm, l.text);
        int x = rect->left;
        if (fmt & DT_CENTER) x = rect->left + (width - lw) / 2;
        else if (fmt & DT_RIGHT) x = rect->right - lw;
        DrawRun(dc, p, f, x, ly, l.text);
        if (l.underline >= 0 && l.underline < l.text.size()) {
          // The mark is placed by measuring the text before it, then drawn one pixel high just
          // below the baseline.
          const int ux = x + Width(fm, l.text.left(l.underline));
          const int uw = Width(fm, l.text.mid(l.underline, 1));
          p->fillRect(QRect(ux, ly + metrics.ascent() + 1, uw, 1), ToColor(dc->st.text));
        }
      }
      ly += lineHeight;
    }
    if (clip) p->restore();
  }
  // For a single line placed vertically, the result runs from the rectangle's top to the line's
  // bottom. With height 30 and line height 16, centring gives 7 + 16 = 23 and bottom alignment
  // gives 30.
  return (fmt & DT_SINGLELINE) && (fmt & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top + lineHeight : textHeight;
}

int DrawTextExW(HDC hdc, LPWSTR text, int count, LPRECT rect, UINT fmt, void*) {
  // The extra parameter block is ignored, and the text is passed on as const, so the caller's
  // buffer is not rewritten with an ellipsis.
  return DrawTextW(hdc, text, count, rect, fmt);
}
