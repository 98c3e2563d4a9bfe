/*
 * Edits a report template on two levels. The text functions find the n-th object or band of the
 * XML and work out which characters to replace, so the rest of the file keeps its layout. The
 * canvas stacks the parsed bands in millimetres, draws them, and turns mouse and key input into
 * signals that carry an element number and attribute texts. It leaves its own copy of the template
 * alone while doing so: a change shows once SetTemplate hands over the template again. Both levels
 * meet in the element number, a position in document order counted from 0.
 */
#include "report/designer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine.h"

namespace report {

// ---- template_text ----

namespace template_text {
namespace {

// Element numbers are positions in the count of these tags, so adding or dropping a name here
// shifts the numbers of the objects that follow it. The numbers stored in ReportObject::element
// have to come from the same count.
bool IsObjectName(QStringView n) { return n == u"memo" || n == u"line" || n == u"rect" || n == u"picture"; }
bool IsBandName(QStringView n) {
  return n == u"pageheader" || n == u"pagefooter" || n == u"title" || n == u"summary" || n == u"band" ||
         n == u"header" || n == u"footer" || n == u"row";
}

// The span of the element-th element of a kind, in document order. The reader's offsets
// are checked against the text so that a file the reader counts differently (characters
// outside the basic plane) gives no span rather than a wrong one.
Span Find(const QString& xml, int element, bool (*kind)(QStringView)) {
  if (element < 0) return {};
  QXmlStreamReader r(xml);
  int seen = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement() || !kind(r.name())) continue;
    // For element 2 the first two matches pass with seen at 0 and 1, and the third is taken.
    if (seen++ != element) continue;
    const QString name = r.name().toString();
    Span s;
    // After a start tag the reader stands just past its '>', so tagEnd is exclusive. A raw '<'
    // cannot occur in an attribute value, hence the nearest one before it opens this tag. With
    // <row height="5"> at offset 10, tagEnd is 26 and start is 10.
    s.tagEnd = static_cast<int>(r.characterOffset());
    s.start = s.tagEnd > 0 ? static_cast<int>(xml.lastIndexOf(u'<', s.tagEnd - 1)) : -1;
    if (s.start < 0 || xml.mid(s.start + 1, name.size()) != name || xml.at(s.tagEnd - 1) != u'>') return {};
    // Skips nested children up to the matching end tag. An element closed in its own tag has no
    // further characters, so end equals tagEnd; InsertInto recognises that form by it.
    r.skipCurrentElement();
    if (r.hasError()) return {};
    s.end = static_cast<int>(r.characterOffset());
    if (s.end < s.tagEnd || s.end > xml.size() || xml.at(s.end - 1) != u'>') return {};
    return s;
  }
  // Reached when there are too few elements, and also when the XML breaks before the wanted one,
  // since a read error ends the loop too.
  return {};
}

}  // namespace

Span ObjectSpan(const QString& xml, int element) { return Find(xml, element, IsObjectName); }
Span BandSpan(const QString& xml, int element) { return Find(xml, element, IsBandName); }

// Counts the objects whose '<' lies before pos, which is the element number an object inserted at
// pos will get. An object starting exactly at pos is not counted, and the first one at or past it
// ends the search because tags come in document order.
int ObjectsBefore(const QString& xml, int pos) {
  QXmlStreamReader r(xml);
  int count = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement() || !IsObjectName(r.name())) continue;
    const int tagEnd = static_cast<int>(r.characterOffset());
    const int start = tagEnd > 0 ? static_cast<int>(xml.lastIndexOf(u'<', tagEnd - 1)) : -1;
    if (start >= pos) break;
    ++count;
  }
  return count;
}

// Returns a new start tag and leaves xml untouched; the caller puts it in place of start..tagEnd.
// Attributes that are not in values keep their text and order.
QString StartTagWith(const QString& xml, const Span& span, const QVector<std::pair<QString, QString>>& values) {
  QString tag = xml.mid(span.start, span.tagEnd - span.start);
  for (const auto& [name, value] : values) {
    // Escaping turns a double quote into &quot; as well as handling < and &, so the value cannot
    // end the attribute early.
    const QString quoted = u'"' + value.toHtmlEscaped() + u'"';
    // The white space required in front keeps "width" from matching the tail of a longer name such
    // as "penwidth". It is captured so that the replacement can put the same character, perhaps a
    // line break, back.
    const QRegularExpression attr(QStringLiteral(R"((\s)%1\s*=\s*("[^"]*"|'[^']*'))")
                                      .arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = attr.match(tag);
    if (m.hasMatch()) {
      tag.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + name + u'=' + quoted);
    } else {
      // A missing attribute goes after the last one: <memo left="1" /> given top 2 becomes <memo
      // left="1" top="2" />.
      const int close = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
      int at = close;
      while (at > 0 && tag.at(at - 1).isSpace()) --at;  // before "  />", not after it
      tag.insert(at, u' ' + name + u'=' + quoted);
    }
  }
  return tag;
}

namespace {
// The white space that starts the line `pos` is on, when only white space comes before it.
std::optional<QString> LeadingIndent(const QString& xml, int pos) {
  // Without an earlier line break lastIndexOf gives -1, and adding 1 makes the line start at 0.
  const int lineStart = static_cast<int>(xml.lastIndexOf(u'\n', pos - 1)) + 1;
  const QString before = xml.mid(lineStart, pos - lineStart);
  // An empty string and no value differ: the first means pos is at the very start of its line, the
  // second that other text precedes it.
  if (!before.trimmed().isEmpty()) return std::nullopt;
  return before;
}
}  // namespace

// Describes the edit as a range to replace and its new text. The object becomes the band's last
// child, so it is drawn over its siblings. objectStart is its offset in the text after the edit.
Insertion InsertInto(const QString& xml, const Span& band, const QString& objectXml) {
  Insertion ins;
  const QString bandIndent = LeadingIndent(xml, band.start).value_or(QString());
  const QString childIndent = bandIndent + QStringLiteral("  ");
  if (band.end == band.tagEnd) {
    // <title height="5"/>: opened, the object inside, then closed on a line of its own.
    static const QRegularExpression word(QStringLiteral(R"(^<([A-Za-z]+))"));
    const QString tagName = word.match(xml.mid(band.start, 40)).captured(1);
    int slash = band.tagEnd - 2;
    while (slash > band.start && xml.at(slash - 1).isSpace()) --slash;
    // Replaces the "/>" and any space before it. For <title height="5"/> at offset 10 without
    // indent, the range is 27 to 29, and the object starts at 31: past the new '>', the line break
    // and two spaces.
    ins.replaceFrom = slash;
    ins.replaceTo = band.tagEnd;
    ins.text = QStringLiteral(">\n") + childIndent + objectXml + u'\n' + bandIndent + QStringLiteral("</") + tagName +
               u'>';
    ins.objectStart = slash + 2 + static_cast<int>(childIndent.size());
    return ins;
  }
  const int endTag = static_cast<int>(xml.lastIndexOf(u'<', band.end - 1));
  // An end tag alone on its line gets the object on a new line above it, two spaces deeper.
  // Otherwise the band is written on one line and the object goes straight in front of the end
  // tag.
  if (const auto indent = LeadingIndent(xml, endTag)) {
    const int lineStart = endTag - static_cast<int>(indent->size());
    ins.replaceFrom = ins.replaceTo = lineStart;
    ins.text = *indent + QStringLiteral("  ") + objectXml + u'\n';
    ins.objectStart = lineStart + static_cast<int>(indent->size()) + 2;
  } else {
    ins.replaceFrom = ins.replaceTo = endTag;
    ins.text = objectXml;
    ins.objectStart = endTag;
  }
  return ins;
}

// An object alone on its line takes its indent and line break with it, so no blank line stays
// behind: "  <memo/>" plus the break removes 10 characters. If anything else shares the line, only
// the element goes. A carriage return counts as white space and is removed with the line.
std::pair<int, int> RemovalRange(const QString& xml, const Span& span) {
  const auto indent = LeadingIndent(xml, span.start);
  int after = span.end;
  while (after < xml.size() && xml.at(after) != u'\n' && xml.at(after).isSpace()) ++after;
  if (indent && (after == xml.size() || xml.at(after) == u'\n'))
    return {span.start - static_cast<int>(indent->size()), after < xml.size() ? after + 1 : after};
  return {span.start, span.end};
}

// Attribute text to a tenth of a millimetre, with a decimal point whatever the locale: 12.36 gives
// "12.4" and 12.04 gives "12". A value like -0.04 rounds to minus zero, whose sign is dropped.
QString Mm(double mm) {
  const double r = std::round(mm * 10) / 10;
  QString s = QString::number(r, 'f', 1);
  if (s.endsWith(QLatin1String(".0"))) s.chop(2);
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

}  // namespace template_text

// ---- DesignCanvas ----

namespace {
constexpr double kScreenDpi = 96;
constexpr double kCaption = 4.5;   // mm of a band's caption strip
constexpr double kMinBand = 3;     // mm drawn for a band of no height
constexpr double kPageGap = 8;     // mm between pages
constexpr double kHandle = 1.5;    // mm around a handle that picks it
const QColor kSelection(0, 90, 200);
}  // namespace

// Strong focus lets the arrow, Delete and Esc keys arrive here. The dark fill is what shows
// between and beside the white sheets.
DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Dark);
}

// The selection survives by element number, so after an edit that keeps the numbering the same
// object stays selected. Layout has to run before Object is asked, because bands_ still points
// into the replaced template until then.
void DesignCanvas::SetTemplate(const Template& t) {
  template_ = t;
  drag_ = {};
  Layout();
  if (selected_ >= 0 && !Object(selected_)) {
    selected_ = -1;
    emit SelectionChanged(-1);
  }
  updateGeometry();
  resize(sizeHint());
  update();
}

// The layout is kept in millimetres, so a zoom changes only the widget's size and the drawing
// scale.
void DesignCanvas::SetZoom(double percent) {
  zoom_ = std::clamp(percent, 10.0, 400.0);
  updateGeometry();
  resize(sizeHint());
  update();
}

// At 100 % this is 96 / 25.4, about 3.78 pixels; at 50 % it is half that.
double DesignCanvas::PixelsPerMm() const { return kScreenDpi * zoom_ / 100.0 / 25.4; }

// Setting the current tool again emits nothing, so a receiver that answers ToolChanged by calling
// back here does not loop.
void DesignCanvas::SetTool(Tool tool) {
  if (tool == tool_) return;
  tool_ = tool;
  emit ToolChanged(tool_);
}

// An unknown number clears the selection. As with the tool, an unchanged value is silent.
void DesignCanvas::Select(int element) {
  if (element >= 0 && !Object(element)) element = -1;
  if (element == selected_) return;
  selected_ = element;
  update();
  emit SelectionChanged(selected_);
}

QPoint DesignCanvas::ToPixels(QPointF pageMm) const {
  const double s = PixelsPerMm();
  return QPoint(qRound(pageMm.x() * s), qRound(pageMm.y() * s));
}

QPointF DesignCanvas::ToMm(QPointF px) const { return px / PixelsPerMm(); }

QSize DesignCanvas::sizeHint() const {
  const double s = PixelsPerMm();
  return QSize(std::max(40, qRound(size_.width() * s) + 1), std::max(40, qRound(size_.height() * s) + 1));
}

// Stacks the bands of all pages down one column. A sheet is as tall as its bands and margins, not
// as its paper. bands_ keeps pointers into template_, so this must run again whenever template_ is
// assigned.
void DesignCanvas::Layout() {
  bands_.clear();
  double y = 0, width = 0;
  for (int p = 0; p < template_.pages.size(); ++p) {
    const Page& page = template_.pages[p];
    y += page.margins.top();
    auto place = [&](const Band& b, const QString& caption) {
      // The origin is the band's own top-left corner, below its caption strip. With a top margin
      // of 10 and a first band 12 high, the strip covers 10 to 14.5, the origin is at 14.5 and the
      // next strip starts at 26.5.
      y += kCaption;
      bands_.append({&b, caption, QPointF(page.margins.left(), y), std::max(b.height, kMinBand), p});
      y += bands_.last().height;
    };
    if (page.pageHeader) place(*page.pageHeader, QStringLiteral("页眉"));
    for (const Section& s : page.body) {
      if (s.kind == Section::Kind::Band) {
        const QString role = s.role == u"title" ? QStringLiteral("报表标题")
                             : s.role == u"summary" ? QStringLiteral("报表合计")
                                                    : QStringLiteral("栏");
        place(s.band, s.band.name.isEmpty() ? role : role + u' ' + s.band.name);
        continue;
      }
      const DataBlock& d = s.data;
      if (d.header) place(*d.header, QStringLiteral("数据头：") + d.dataset);
      for (const Group& g : d.groups)
        if (g.header) place(*g.header, QStringLiteral("分组头：") + g.condition);
      place(d.row, QStringLiteral("数据：") + d.dataset);
      // Groups are stored outermost first, so the footers run backwards to nest: headers A, B, the
      // row, then footers B, A.
      for (int k = static_cast<int>(d.groups.size()) - 1; k >= 0; --k)
        if (d.groups[k].footer) place(*d.groups[k].footer, QStringLiteral("分组脚：") + d.groups[k].condition);
      if (d.footer) place(*d.footer, QStringLiteral("数据脚：") + d.dataset);
    }
    if (page.pageFooter) place(*page.pageFooter, QStringLiteral("页脚"));
    y += page.margins.bottom();
    width = std::max(width, page.paper.width());
    y += kPageGap;
  }
  size_ = QSizeF(width, y);
}

// The returned object and *band point into template_ and bands_ and hold only until the next
// SetTemplate. *band is left as it was when nothing is found.
const ReportObject* DesignCanvas::Object(int element, const PlacedBand** band) const {
  for (const PlacedBand& b : bands_)
    for (const ReportObject& o : b.band->objects)
      if (o.element == element) {
        if (band) *band = &b;
        return &o;
      }
  return nullptr;
}

QRectF DesignCanvas::BandArea(int bandElement) const {
  for (const PlacedBand& b : bands_)
    if (b.band->element == bandElement) return QRectF(b.origin, QSizeF(size_.width() - b.origin.x(), b.height));
  return {};
}

QRectF DesignCanvas::ObjectArea(int element) const {
  const PlacedBand* b = nullptr;
  const ReportObject* o = Object(element, &b);
  if (!o) return {};
  // A line may run upwards or to the left; normalizing keeps width and height from being negative.
  if (o->kind == ReportObject::Kind::Line)
    return QRectF(o->line.p1(), o->line.p2()).normalized().translated(b->origin);
  return o->rect.translated(b->origin);
}

// Caption strips belong to no band. A point up to kHandle left of the band still counts, which is
// why the caller clamps the offset to 0.
const DesignCanvas::PlacedBand* DesignCanvas::BandAt(QPointF pageMm) const {
  for (const PlacedBand& b : bands_)
    if (pageMm.y() >= b.origin.y() && pageMm.y() < b.origin.y() + b.height && pageMm.x() >= b.origin.x() - kHandle)
      return &b;
  return nullptr;
}

namespace {
// Projects the point onto the line and clamps the foot to its ends. For the segment (0,0)-(10,0),
// point (3,4) has t = 0.3 and distance 4, while (13,4) has t = 1.3, clamped to 1, and distance 5.
// A line of no length is measured as a point.
double DistanceToSegment(QPointF p, QLineF l) {
  const QPointF d = l.p2() - l.p1();
  const double len2 = d.x() * d.x() + d.y() * d.y();
  double t = len2 > 0 ? ((p - l.p1()).x() * d.x() + (p - l.p1()).y() * d.y()) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return QLineF(p, l.p1() + t * d).length();
}
}  // namespace

// Returns the element number and sets *mode to what a drag from this point would do; -1 and None
// when nothing is hit.
int DesignCanvas::ObjectAt(QPointF pageMm, Drag::Mode* mode) const {
  // The selected object's handles first, then the topmost object under the point.
  if (selected_ >= 0) {
    const PlacedBand* b = nullptr;
    if (const ReportObject* o = Object(selected_, &b)) {
      if (o->kind == ReportObject::Kind::Line) {
        const QLineF l = o->line.translated(b->origin);
        if (QLineF(pageMm, l.p1()).length() <= kHandle) return *mode = Drag::LineStart, selected_;
        if (QLineF(pageMm, l.p2()).length() <= kHandle) return *mode = Drag::LineEnd, selected_;
      } else if (QLineF(pageMm, o->rect.translated(b->origin).bottomRight()).length() <= kHandle) {
        return *mode = Drag::Size, selected_;
      }
    }
  }
  // Painting goes forward through bands and objects, so searching backwards meets the one drawn on
  // top first.
  for (auto b = bands_.crbegin(); b != bands_.crend(); ++b) {
    const auto& objects = b->band->objects;
    for (auto o = objects.crbegin(); o != objects.crend(); ++o) {
      // Lines are too thin to hit exactly and get kHandle on either side; boxes get only 0.3 mm.
      const bool hit = o->kind == ReportObject::Kind::Line
                           ? DistanceToSegment(pageMm, o->line.translated(b->origin)) <= kHandle
                           : o->rect.translated(b->origin).adjusted(-0.3, -0.3, 0.3, 0.3).contains(pageMm);
      if (hit) return *mode = Drag::Move, o->element;
    }
  }
  *mode = Drag::None;
  return -1;
}

double DesignCanvas::Snap(double mm) { return std::round(mm / kGrid) * kGrid; }

// Paints in layers: sheets, then caption strips and band borders, then the objects of all bands
// through PaintPage, then outlines, and last the selection, which therefore is never covered.
void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double s = PixelsPerMm();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Paper, one sheet a page.
  double top = 0;
  for (int i = 0; i < template_.pages.size(); ++i) {
    // Follows the heights that Layout gave the bands, so the sheet ends one bottom margin below
    // its last band.
    double bottom = top;
    for (const PlacedBand& b : bands_)
      if (b.page == i) bottom = b.origin.y() + b.height;
    bottom += template_.pages[i].margins.bottom();
    p.fillRect(QRectF(0, top * s, template_.pages[i].paper.width() * s, (bottom - top) * s), Qt::white);
    top = bottom + kPageGap;
  }
  QFont caption = font();
  caption.setPointSizeF(std::max(6.0, 7.5 * zoom_ / 100.0));
  PreparedPage sheet;
  sheet.size = size_;
  for (const PlacedBand& b : bands_) {
    const Page& page = template_.pages[b.page];
    const double width = page.paper.width() - page.margins.left() - page.margins.right();
    const QRectF strip(b.origin.x() * s, (b.origin.y() - kCaption) * s, width * s, kCaption * s);
    p.fillRect(strip, QColor(228, 232, 240));
    p.setPen(QColor(70, 80, 100));
    p.setFont(caption);
    p.drawText(strip.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, b.caption);
    p.setPen(QPen(QColor(170, 176, 190), 0, Qt::DotLine));
    p.drawRect(QRectF(b.origin.x() * s, b.origin.y() * s, width * s, b.height * s));
    for (const ReportObject& o : b.band->objects) {
      // During a drag the template still holds the old geometry; the new one is taken from drag_
      // until the release commits it.
      const bool dragged = o.element == selected_ && drag_.moved;
      PreparedItem it = ItemOf(o, page);
      if (o.kind == ReportObject::Kind::Picture) {
        // The image comes with the data: a grey box holds its place.
        ReportObject box;
        box.rect = o.rect;
        box.text = QStringLiteral("图片");
        box.halign = HAlign::Center;
        box.fill = QColor(240, 240, 240);
        it = ItemOf(box, page);
      }
      // Object positions are relative to their band; adding the origin makes them canvas
      // millimetres, as PaintPage draws everything as a single sheet.
      if (o.kind == ReportObject::Kind::Line) it.line = (dragged ? drag_.line : o.line).translated(b.origin);
      else it.rect = (dragged ? drag_.rect : o.rect).translated(b.origin);
      sheet.items.append(it);
    }
  }
  PaintPage(p, sheet, s);
  // Outlines of boxes that print no frame, so that an empty memo can be found.
  p.setPen(QPen(QColor(150, 160, 180), 0, Qt::DashLine));
  for (const PlacedBand& b : bands_)
    for (const ReportObject& o : b.band->objects)
      if (o.kind != ReportObject::Kind::Line && !(o.element == selected_ && drag_.moved))
        p.drawRect(QRectF(o.rect.translated(b.origin).topLeft() * s, o.rect.size() * s));
  const PlacedBand* sb = nullptr;
  if (const ReportObject* o = Object(selected_, &sb)) {
    p.setPen(QPen(kSelection, 0));
    p.setBrush(kSelection);
    // Handles are drawn 5 pixels wide at every zoom, but ObjectAt picks them within 1.5 mm, about
    // 5.7 pixels at 100 %.
    const double h = 2.5;
    auto handle = [&](QPointF mm) { p.drawRect(QRectF(mm.x() * s - h, mm.y() * s - h, 2 * h, 2 * h)); };
    if (o->kind == ReportObject::Kind::Line) {
      const QLineF l = (drag_.moved ? drag_.line : o->line).translated(sb->origin);
      handle(l.p1());
      handle(l.p2());
    } else {
      const QRectF r = (drag_.moved ? drag_.rect : o->rect).translated(sb->origin);
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(r.topLeft() * s, r.size() * s));
      p.setBrush(kSelection);
      handle(r.bottomRight());
    }
  }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  const QPointF mm = ToMm(e->position());
  // With a tool chosen, a press inserts and does not select. A press outside the bands leaves the
  // tool active for another try.
  if (tool_ != Tool::None) {
    if (const PlacedBand* b = BandAt(mm)) {
      const QPointF at(Snap(std::max(0.0, mm.x() - b->origin.x())), Snap(std::max(0.0, mm.y() - b->origin.y())));
      const Tool tool = tool_;
      // The tool is put back before the request goes out, so one choice of tool inserts one
      // object.
      SetTool(Tool::None);
      emit InsertRequested(b->band->element, tool, at);
    }
    return;
  }
  Drag::Mode mode = Drag::None;
  const int hit = ObjectAt(mm, &mode);
  Select(hit);
  drag_ = {};
  // The drag starts from the object's present geometry with moved unset, so a plain click changes
  // nothing on release.
  if (const ReportObject* o = Object(hit)) {
    drag_.mode = mode;
    drag_.pressMm = mm;
    drag_.rect = o->rect;
    drag_.line = o->line;
  }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (drag_.mode == Drag::None || !(e->buttons() & Qt::LeftButton)) return;
  const ReportObject* o = Object(selected_);
  if (!o) return;
  // Each move is computed from the template's geometry and the whole distance since the press, so
  // rounding to the grid does not add up.
  const QPointF d = ToMm(e->position()) - drag_.pressMm;
  switch (drag_.mode) {
    case Drag::Move:
      // A box has its corner snapped, a line its offset, which keeps the line's shape. If kGrid
      // were 1, a drag by 2 from 10.3 would put a box at 12 and a line's end at 12.3.
      drag_.rect.moveTopLeft(QPointF(Snap(o->rect.left() + d.x()), Snap(o->rect.top() + d.y())));
      drag_.line = o->line.translated(Snap(d.x()), Snap(d.y()));
      break;
    case Drag::Size:
      // At least one grid step remains, so a box cannot vanish or turn inside out.
      drag_.rect.setWidth(std::max(kGrid, Snap(o->rect.width() + d.x())));
      drag_.rect.setHeight(std::max(kGrid, Snap(o->rect.height() + d.y())));
      break;
    case Drag::LineStart:
      drag_.line.setP1(QPointF(Snap(o->line.x1() + d.x()), Snap(o->line.y1() + d.y())));
      break;
    case Drag::LineEnd:
      drag_.line.setP2(QPointF(Snap(o->line.x2() + d.x()), Snap(o->line.y2() + d.y())));
      break;
    case Drag::None:
      break;
  }
  // Dragging back to the starting geometry clears the flag, and the release then commits nothing.
  drag_.moved = drag_.rect != o->rect || drag_.line != o->line;
  update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const Drag done = drag_;
  // Cleared before Commit, because a receiver of the signal may set a new template, and the old
  // drag must not be painted over it.
  drag_ = {};
  const ReportObject* o = Object(selected_);
  if (o && done.moved) Commit(*o, done.rect, done.line);
  update();
}

// Sends the new geometry as attribute texts and does not touch `o`. A receiver may call
// SetTemplate at once, which ends the life of `o`, so nothing reads it after the signal.
void DesignCanvas::Commit(const ReportObject& o, const QRectF& rect, const QLineF& line) {
  using template_text::Mm;
  if (o.kind == ReportObject::Kind::Line) {
    emit ObjectChanged(o.element, {{"x1", Mm(line.x1())}, {"y1", Mm(line.y1())}, {"x2", Mm(line.x2())},
                                   {"y2", Mm(line.y2())}});
    return;
  }
  QVector<std::pair<QString, QString>> attrs;
  // Only the pair that changed is sent: moving a box writes left and top and leaves width and
  // height as they stand in the file.
  if (rect.topLeft() != o.rect.topLeft()) attrs += {{"left", Mm(rect.left())}, {"top", Mm(rect.top())}};
  if (rect.size() != o.rect.size()) attrs += {{"width", Mm(rect.width())}, {"height", Mm(rect.height())}};
  if (!attrs.isEmpty()) emit ObjectChanged(o.element, attrs);
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  const ReportObject* o = Object(selected_);
  // Esc drops a chosen tool first. With no tool it falls through to QWidget, which passes it on to
  // the parent.
  if (e->key() == Qt::Key_Escape && tool_ != Tool::None) {
    SetTool(Tool::None);
    return;
  }
  if (!o) return QWidget::keyPressEvent(e);
  QPointF d;
  switch (e->key()) {
    case Qt::Key_Left: d = {-kGrid, 0}; break;
    case Qt::Key_Right: d = {kGrid, 0}; break;
    case Qt::Key_Up: d = {0, -kGrid}; break;
    case Qt::Key_Down: d = {0, kGrid}; break;
    case Qt::Key_Delete:
      emit RemoveRequested(o->element);
      return;
    default:
      return QWidget::keyPressEvent(e);
  }
  QRectF rect = o->rect;
  QLineF line = o->line;
  // Arrow steps are added without snapping, so an object off the grid keeps its offset from it.
  if (e->modifiers() & Qt::ShiftModifier) {
    // Shift sizes: the right or bottom edge (a line's end) moves.
    rect.setWidth(std::max(kGrid, rect.width() + d.x()));
    rect.setHeight(std::max(kGrid, rect.height() + d.y()));
    line.setP2(line.p2() + d);
  } else {
    rect.translate(d);
    line.translate(d);
  }
  Commit(*o, rect, line);
}

}  // namespace report
