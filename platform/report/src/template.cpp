/*
 * Turns the XML text of a report template into a Template, or into one error message with a line
 * number. A single streaming reader walks the document once, and each Read method handles one
 * element: it takes the attributes while the reader stands on the start tag, then consumes
 * everything up to the matching end tag. That contract lets the callers loop over children without
 * tracking depth. Any fault throws ParseError through all the levels, and ParseTemplate turns it
 * into a false result.
 */
#include "report/template.h"

#include <QXmlStreamReader>

namespace report {
namespace {

// Thrown by Fail and caught in ParseTemplate, so it does not reach callers. The message already
// carries its line number.
struct ParseError {
  QString message;
};

// Good for one parse: the stream position and both counters only move forward, so every document
// needs a new reader.
class TemplateReader {
 public:
  explicit TemplateReader(const QByteArray& xml) : x_(xml) {}

  Template Read() {
    Template t;
    while (!x_.atEnd()) {
      x_.readNext();
      if (x_.isStartElement()) {
        // Whatever precedes the first start tag, such as the XML declaration or a comment, has
        // been passed over by the loop; the first element met has to be the root.
        if (x_.name() != u"report") Fail("the root element must be <report>");
        Check({"title"});
        t.title = Attr("title");
        while (NextChild()) {
          if (x_.name() != u"page") Fail("<report> holds <page> elements only");
          t.pages.append(ReadPage());
        }
        break;
      }
    }
    // Checked before the page count, so that malformed XML is reported with the reader's own
    // message and not as a missing <page>.
    if (x_.hasError()) Fail(x_.errorString());
    if (t.pages.isEmpty()) Fail("the report has no <page>");
    return t;
  }

 private:
  // The line is where the reader stands at the moment of the call. A fault in an attribute
  // therefore names the start tag, while a missing <row>, noticed only after the children are
  // read, names the end of <data>. Being noreturn, it lets Flag and ReadObject end in a call to it
  // without a return value.
  [[noreturn]] void Fail(const QString& what) {
    throw ParseError{QStringLiteral("line %1: %2").arg(x_.lineNumber()).arg(what)};
  }

  // Moves to the next child element of the current one; false at its end tag.
  bool NextChild() {
    // Works only if the caller has consumed the previous child through its end tag. Otherwise that
    // child's own children would be returned as siblings, and its end tag would be taken for the
    // end of the parent.
    while (!x_.atEnd()) {
      x_.readNext();
      if (x_.isStartElement()) return true;
      if (x_.isEndElement()) return false;
      // Indentation and comments between elements are passed over, but stray text is an error.
      // Elements that may hold text, like <memo>, need a loop of their own.
      if (x_.isCharacters() && !x_.isWhitespace()) Fail("unexpected text \"" + x_.text().toString().trimmed() + "\"");
    }
    if (x_.hasError()) Fail(x_.errorString());
    return false;
  }

  // Makes a misspelt attribute an error instead of a silently used default. Names are compared
  // with case, so "Left" is refused where "left" is allowed. Call it before moving the reader on,
  // since attributes() belongs to the current start tag.
  void Check(std::initializer_list<const char*> allowed) {
    for (const auto& a : x_.attributes()) {
      bool ok = false;
      for (const char* name : allowed) ok = ok || a.name() == QLatin1String(name);
      if (!ok) Fail("unknown attribute \"" + a.name().toString() + "\" of <" + x_.name().toString() + ">");
    }
  }
  // Attr gives an empty string both for an absent attribute and for an empty one; Has tells them
  // apart. So left="" does not fall back to the default in Number but fails as no number.
  bool Has(const char* name) const { return x_.attributes().hasAttribute(QLatin1String(name)); }
  QString Attr(const char* name) const { return x_.attributes().value(QLatin1String(name)).toString(); }

  double Number(const char* name, double def) {
    if (!Has(name)) return def;
    bool ok = false;
    double d = Attr(name).trimmed().toDouble(&ok);
    if (!ok || d < -10000 || d > 10000) Fail(QStringLiteral("attribute \"%1\" needs a number in mm").arg(name));
    return d;
  }
  bool Flag(const char* name, bool def) {
    if (!Has(name)) return def;
    QString v = Attr(name).trimmed().toLower();
    if (v == "true" || v == "1" || v == "yes") return true;
    if (v == "false" || v == "0" || v == "no") return false;
    Fail(QStringLiteral("attribute \"%1\" needs true or false").arg(name));
  }
  // The default comes back unchecked, so a caller may pass an invalid QColor to mean that no
  // colour was given, as is done for fill.
  QColor Color(const char* name, const QColor& def) {
    if (!Has(name)) return def;
    QColor c = QColor::fromString(Attr(name).trimmed());
    if (!c.isValid()) Fail(QStringLiteral("attribute \"%1\" is no colour").arg(name));
    return c;
  }

  // Changes only what the tag names; the rest of *f stays as the caller set it up, so the caller's
  // starting values are the defaults.
  void ReadFont(FontSpec* f) {
    if (Has("font")) f->family = Attr("font");
    if (Has("size")) {
      f->size = Number("size", f->size);
      if (f->size <= 0 || f->size > 200) Fail("font size out of range");
    }
    f->bold = Flag("bold", f->bold);
    f->italic = Flag("italic", f->italic);
    f->underline = Flag("underline", f->underline);
    f->color = Color("color", f->color);
  }

  Page ReadPage() {
    Check({"paper", "width", "height", "orientation", "left", "top", "right", "bottom", "font", "size", "bold",
           "italic", "underline", "color"});
    Page p;
    if (Has("paper")) {
      QSizeF s = PaperSize(Attr("paper"));
      if (!s.isValid()) Fail("unknown paper \"" + Attr("paper") + "\"");
      p.paper = s;
    }
    // The order matters: the named paper gives the starting size, width and height then override
    // either side of it, and only the result is turned for landscape.
    p.paper.setWidth(Number("width", p.paper.width()));
    // Has to be tested before Number, which would reject the word "auto".
    if (Has("height") && Attr("height").trimmed().compare("auto", Qt::CaseInsensitive) == 0) {
      p.autoHeight = true;
    } else {
      p.paper.setHeight(Number("height", p.paper.height()));
    }
    QString orient = Attr("orientation").trimmed().toLower();
    if (!orient.isEmpty() && orient != "portrait" && orient != "landscape") Fail("orientation is portrait or landscape");
    // Swaps the sides only when the paper is higher than wide: A5 goes from 148 x 210 to 210 x
    // 148, while 241 x 140 already lies flat and stays. "portrait" never turns anything.
    if (orient == "landscape" && p.paper.width() < p.paper.height()) p.paper.transpose();
    p.margins = QMarginsF(Number("left", 10), Number("top", 10), Number("right", 10), Number("bottom", 10));
    ReadFont(&p.font);
    // At least 1 mm must remain between the margins; A4 with the default 10 mm margins keeps 210 -
    // 10 - 10 = 190. The height is left out of the test when it is automatic.
    if (p.paper.width() - p.margins.left() - p.margins.right() < 1 ||
        (!p.autoHeight && p.paper.height() - p.margins.top() - p.margins.bottom() < 1))
      Fail("the margins leave no room on the paper");
    while (NextChild()) {
      const QString n = x_.name().toString();
      if (n == "pageheader" || n == "pagefooter") {
        (n == "pageheader" ? p.pageHeader : p.pageFooter) = ReadBand(false);
      } else if (n == "title" || n == "summary" || n == "band") {
        Section s;
        s.kind = Section::Kind::Band;
        // Title, summary and plain bands share one kind, so the element name is kept to tell them
        // apart later.
        s.role = n;
        s.band = ReadBand(false);
        p.body.append(s);
      } else if (n == "data") {
        Section s;
        s.kind = Section::Kind::Data;
        s.role = n;
        s.data = ReadData();
        p.body.append(s);
      } else {
        Fail("<page> holds <pageheader>, <pagefooter>, <title>, <band>, <data> and <summary>, not <" + n + ">");
      }
    }
    return p;
  }

  DataBlock ReadData() {
    Check({"dataset", "rows-per-page", "fill-empty"});
    DataBlock d;
    d.dataset = Attr("dataset").trimmed();
    if (d.dataset.isEmpty()) Fail("<data> needs a dataset");
    double rows = Number("rows-per-page", 0);
    if (rows < 0 || rows > 1000) Fail("rows-per-page out of range");
    // A fraction is cut off, not rounded: 2.7 becomes 2.
    d.rowsPerPage = static_cast<int>(rows);
    d.fillEmpty = Flag("fill-empty", false);
    // Needed because d.row is a plain Band that exists even if no <row> was read. A repeated <row>
    // replaces the earlier one, yet both have used up a band number.
    bool haveRow = false;
    while (NextChild()) {
      const QString n = x_.name().toString();
      if (n == "header") {
        d.header = ReadBand(true);
      } else if (n == "footer") {
        d.footer = ReadBand(false);
      } else if (n == "row") {
        d.row = ReadBand(false);
        haveRow = true;
      } else if (n == "group") {
        Check({"condition"});
        Group g;
        // Kept as text. Conditions, "visible" and memo texts are not parsed as expressions here,
        // so a mistake in one does not make ParseTemplate fail.
        g.condition = Attr("condition").trimmed();
        if (g.condition.isEmpty()) Fail("<group> needs a condition");
        while (NextChild()) {
          const QString m = x_.name().toString();
          if (m == "header") g.header = ReadBand(false);
          else if (m == "footer") g.footer = ReadBand(false);
          else Fail("<group> holds <header> and <footer>, not <" + m + ">");
        }
        d.groups.append(g);
      } else {
        Fail("<data> holds <header>, <group>, <row> and <footer>, not <" + n + ">");
      }
    }
    if (!haveRow) Fail("<data> needs a <row>");
    return d;
  }

  // Only the header of <data> passes true, which admits the "repeat" attribute; on other bands,
  // group headers included, Check refuses it.
  Band ReadBand(bool header) {
    if (header) Check({"name", "height", "visible", "repeat", "new-page-after"});
    else Check({"name", "height", "visible", "new-page-after"});
    Band b;
    // Numbered at the start tag, before any child is read, so the numbers follow the order of
    // start tags in the text. The designer finds a band's tag by this number, so every band must
    // take exactly one, hidden or not.
    b.element = bands_++;
    b.name = Attr("name");
    b.height = Number("height", 0);
    if (b.height < 0 || b.height > 2000) Fail("band height out of range");
    b.visible = Attr("visible").trimmed();
    b.repeat = header && Flag("repeat", false);
    b.newPageAfter = Flag("new-page-after", false);
    while (NextChild()) b.objects.append(ReadObject());
    return b;
  }

  ReportObject ReadObject() {
    ReportObject o;
    // Counted in document order across all bands and pages, apart from the band numbers. A new
    // kind of object has to pass through here too, or the designer's text lookup would point at
    // the wrong tag.
    o.element = objects_++;
    const QString n = x_.name().toString();
    // Shared by the objects that have a box. Left and top may be negative; a width or height of 0
    // is accepted.
    auto box = [&] {
      o.rect = QRectF(Number("left", 0), Number("top", 0), Number("width", 0), Number("height", 0));
      if (o.rect.width() < 0 || o.rect.height() < 0) Fail("negative size");
    };
    o.name = Attr("name");
    o.visible = Attr("visible").trimmed();
    if (n == "memo") {
      Check({"name", "visible", "left", "top", "width", "height", "text", "format", "hide-zero", "font", "size", "bold",
             "italic", "underline", "color", "align", "valign", "wrap", "stretch", "frame", "frame-width",
             "frame-color", "fill"});
      o.kind = ReportObject::Kind::Memo;
      box();
      o.format = Attr("format");
      o.hideZero = Flag("hide-zero", false);
      // Starts with no family and size 0 instead of FontSpec's own defaults. ReadFont refuses a
      // written size of 0, so a 0 found later means the memo gave none.
      o.font = FontSpec{{}, 0};
      ReadFont(&o.font);
      QString a = Attr("align").trimmed().toLower();
      if (a == "center" || a == "centre") o.halign = HAlign::Center;
      else if (a == "right") o.halign = HAlign::Right;
      else if (!a.isEmpty() && a != "left") Fail("align is left, center or right");
      QString v = Attr("valign").trimmed().toLower();
      if (v == "top") o.valign = VAlign::Top;
      else if (v == "bottom") o.valign = VAlign::Bottom;
      else if (!v.isEmpty() && v != "center" && v != "centre") Fail("valign is top, center or bottom");
      o.wrap = Flag("wrap", true);
      o.stretch = Flag("stretch", false);
      QString fr = Attr("frame").trimmed().toLower();
      // Sides add up: "left, top" sets both, and "none" clears nothing that another entry set.
      for (const QString& side : fr.split(u',', Qt::SkipEmptyParts)) {
        QString s = side.trimmed();
        if (s == "all") o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
        else if (s == "left") o.frame.left = true;
        else if (s == "top") o.frame.top = true;
        else if (s == "right") o.frame.right = true;
        else if (s == "bottom") o.frame.bottom = true;
        else if (s != "none") Fail("frame sides are all, left, top, right, bottom or none");
      }
      o.frame.width = Number("frame-width", o.frame.width);
      o.frame.color = Color("frame-color", o.frame.color);
      o.fill = Color("fill", QColor());
      // The attribute must be looked at before the loop below moves the reader off the start tag.
      bool hasTextAttr = Has("text");
      o.text = Attr("text");
      QString content;
      while (!x_.atEnd()) {
        x_.readNext();
        // Text may arrive in several pieces around each <br/>, so it is collected: 入库<br/>单
        // becomes two lines in one string.
        if (x_.isCharacters()) content += x_.text();
        else if (x_.isEndElement()) break;
        else if (x_.isStartElement()) {
          if (x_.name() == u"br") {
            content += u'\n';
            x_.skipCurrentElement();
          } else {
            Fail("<memo> holds text and <br/> only");
          }
        }
      }
      // Drops the indentation around the content. What is blank after that counts as no content,
      // and the text attribute stands.
      content = content.trimmed();
      if (!content.isEmpty()) {
        if (hasTextAttr) Fail("<memo> has its text both as an attribute and as content");
        o.text = content;
      }
      return o;
    }
    if (n == "line") {
      Check({"name", "visible", "x1", "y1", "x2", "y2", "width", "color", "style"});
      o.kind = ReportObject::Kind::Line;
      o.line = QLineF(Number("x1", 0), Number("y1", 0), Number("x2", 0), Number("y2", 0));
      o.penWidth = Number("width", 0.2);
      o.color = Color("color", Qt::black);
      QString st = Attr("style").trimmed().toLower();
      if (st == "dash") o.penStyle = Qt::DashLine;
      else if (st == "dot") o.penStyle = Qt::DotLine;
      else if (!st.isEmpty() && st != "solid") Fail("line style is solid, dash or dot");
      // Brings the reader to this object's end tag, as the NextChild loop in ReadBand requires,
      // even for a tag that closes itself.
      x_.skipCurrentElement();
      return o;
    }
    if (n == "rect") {
      Check({"name", "visible", "left", "top", "width", "height", "line-width", "color", "fill"});
      o.kind = ReportObject::Kind::Rect;
      box();
      o.penWidth = Number("line-width", 0.2);
      o.color = Color("color", Qt::black);
      o.fill = Color("fill", QColor());
      x_.skipCurrentElement();
      return o;
    }
    if (n == "picture") {
      Check({"name", "visible", "left", "top", "width", "height", "src", "value", "keep-aspect"});
      o.kind = ReportObject::Kind::Picture;
      box();
      o.source = Attr("src").trimmed();
      o.imageExpr = Attr("value").trimmed();
      o.keepAspect = Flag("keep-aspect", true);
      // Refuses absolute paths, drive letters and URL schemes, and any step upwards. Backslashes
      // are turned into slashes first, so "..\logo.png" splits into ".." and "logo.png" and fails;
      // "img/logo.png" passes, and so does "a..b.png", since whole path parts are compared.
      if (!o.source.isEmpty()) {
        // Pictures come from the template's own folder only.
        if (o.source.startsWith(u'/') || o.source.startsWith(u'\\') || o.source.contains(u':') ||
            QString(o.source).replace(u'\\', u'/').split(u'/').contains(QStringLiteral("..")))
          Fail("picture src must name a file in the template's folder");
      }
      x_.skipCurrentElement();
      return o;
    }
    Fail("unknown object <" + n + ">");
  }

  QXmlStreamReader x_;
  // Next numbers to hand out. They are not reset between pages, so a number is unique in the whole
  // template.
  int bands_ = 0, objects_ = 0;
};

}  // namespace

// On failure *out is left empty, not half filled, because Read throws before its result is
// assigned. The error pointer may be null, and it is not written on success.
bool ParseTemplate(const QByteArray& xml, Template* out, QString* error) {
  *out = Template{};
  try {
    TemplateReader r(xml);
    *out = r.Read();
    return true;
  } catch (const ParseError& e) {
    if (error) *error = e.message;
    return false;
  }
}

// Sizes are in mm, width first. The name is trimmed and put in upper case, so "a4" and "241x140"
// match. An unknown name gives a default QSizeF, which is invalid, and that is what ReadPage
// tests.
QSizeF PaperSize(const QString& name) {
  const QString n = name.trimmed().toUpper();
  if (n == "A3") return {297, 420};
  if (n == "A4") return {210, 297};
  if (n == "A5") return {148, 210};
  if (n == "A6") return {105, 148};
  if (n == "B5") return {176, 250};
  if (n == "LETTER") return {215.9, 279.4};
  if (n == "LEGAL") return {215.9, 355.6};
  // Half of continuous 241 mm paper, common for dot-matrix bill printers.
  if (n == "241X140") return {241, 140};
  if (n == "241X280") return {241, 280};
  return {};
}

}  // namespace report
