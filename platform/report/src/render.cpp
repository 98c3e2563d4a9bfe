// Drawing prepared pages with QPainter: on images, PDF files and printers.
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <map>
#include <memory>

#include "engine.h"

namespace report {

namespace {

// Fonts the templates name by their Windows names are drawn with fonts this system has:
// Latin letters and digits in DejaVu, Chinese in Droid Sans Fallback. Both are single
// TrueType files; the CJK fonts that come in collections (".ttc") are avoided, since the
// PDF writer embeds the wrong face of a collection, which loses digits from the PDF's
// text layer and prints some characters as others ("号" as "弓").
QStringList Families(const QString& family) {
  static const QStringList serif = {"simsun", "宋体", "nsimsun", "新宋体", "fangsong", "仿宋", "仿宋_gb2312",
                                    "kaiti", "楷体", "楷体_gb2312"};
  static const QStringList sans = {"simhei", "黑体", "microsoft yahei", "微软雅黑"};
  const QString key = family.trimmed().toLower();
  QStringList out;
  // Names are compared without case or outer spaces, and Qt tries the list in order. " SimSun "
  // gives DejaVu Serif, DejaVu Sans, Droid Sans Fallback; "SimHei" and an empty name give only the
  // last two; any other name stays in front as the template wrote it.
  if (serif.contains(key)) out << "DejaVu Serif";
  else if (!sans.contains(key) && !key.isEmpty()) out << family;
  out << "DejaVu Sans" << "Droid Sans Fallback";
  return out;
}

// Used for both measuring and drawing, so a wrapped text breaks under the same flags in each.
int TextFlags(HAlign h, VAlign v, bool wrap) {
  int f = h == HAlign::Center ? Qt::AlignHCenter : (h == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
  f |= v == VAlign::Top ? Qt::AlignTop : (v == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter);
  if (wrap) f |= Qt::TextWordWrap;
  return f;
}

// Millimetres to layout units, kUnit of them to a millimetre. Fonts are sized in the same units,
// which keeps text and boxes in proportion on every device.
QRectF Scaled(const QRectF& r) { return QRectF(r.x() * kUnit, r.y() * kUnit, r.width() * kUnit, r.height() * kUnit); }

}  // namespace

QFont MakeFont(const FontSpec& f) {
  QFont q;
  q.setFamilies(Families(f.family));
  // Points become millimetres and then layout units: 9 points are 9 * 25.4 / 72 = 3.175 mm, times
  // kUnit, rounded. A size of zero or less counts as 9. The size is set in pixels because a point
  // size would also depend on the device's resolution, on top of the scale PaintPage applies.
  q.setPixelSize(std::max(1, static_cast<int>(std::lround((f.size > 0 ? f.size : 9) * 25.4 / 72.0 * kUnit))));
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  // Hinting would fit glyphs to the pixel grid of one device, and widths measured here could then
  // differ from those drawn at another scale.
  q.setHintingPreference(QFont::PreferNoHinting);
  return q;
}

namespace {
// Metrics per font, kept for the thread (fonts belong to the thread that made them).
const QFontMetricsF& Metrics(const FontSpec& font) {
  thread_local std::map<QString, std::unique_ptr<QFontMetricsF>> metrics;
  // The key holds what MakeFont reads from the spec; the colour is left out since it changes no
  // metrics. A new property used in MakeFont must be added here too, or two different fonts would
  // share one entry.
  const QString key = QStringLiteral("%1|%2|%3%4%5").arg(font.family).arg(font.size).arg(font.bold).arg(font.italic).arg(font.underline);
  auto& m = metrics[key];
  if (!m) m = std::make_unique<QFontMetricsF>(MakeFont(font));
  return *m;
}
}  // namespace

// Lays the text out in a box of practically unlimited height and returns the height used, in
// millimetres. The width is floored at one unit, so zero or negative widths still give a usable
// box. No padding is taken off here, while PaintPage insets text by kPadX on both sides, so the
// width passed must already exclude it to match the drawing.
double TextHeight(const QString& text, const FontSpec& font, double widthMm, bool wrap) {
  if (text.isEmpty()) return 0;
  const QFontMetricsF& fm = Metrics(font);
  QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * kUnit), 1e7),
                             TextFlags(HAlign::Left, VAlign::Top, wrap), text);
  return r.height() / kUnit;
}

double TextWidth(const QString& text, const FontSpec& font) {
  if (text.isEmpty()) return 0;
  const QFontMetricsF& fm = Metrics(font);
  double w = 0;
  // horizontalAdvance measures a single run and does not break at newlines, so the text is split
  // first and the widest line counts: "ab\nabcd" is as wide as "abcd".
  for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
  return w / kUnit;
}

void PaintPage(QPainter& p, const PreparedPage& page, double pxPerMm) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Items are drawn in layout units and this scale turns them into device pixels; kUnit cancels
  // out. At 300 dpi pxPerMm is 11.81, so a point 10 mm from the edge lands at pixel 118. The save
  // and restore around the page keep the scales of successive pages from multiplying.
  p.scale(pxPerMm / kUnit, pxPerMm / kUnit);
  // Items are painted in list order, so a later one covers an earlier one where they overlap.
  for (const PreparedItem& it : page.items) {
    switch (it.kind) {
      case PreparedItem::Kind::Text: {
        const QRectF r = Scaled(it.rect);
        // Within a cell the order is fill, text, frame: the fill must not hide the text, and the
        // frame lines stay whole on top.
        if (it.fill.isValid()) p.fillRect(r, it.fill);
        if (!it.text.isEmpty()) {
          p.setFont(MakeFont(it.font));
          p.setPen(it.font.color);
          p.drawText(r.adjusted(kPadX * kUnit, kPadY * kUnit, -kPadX * kUnit, -kPadY * kUnit),
                     TextFlags(it.halign, it.valign, it.wrap), it.text);
        }
        if (it.frame.Any()) {
          // Square caps reach half a pen width past each end, so two sides meeting at a corner
          // leave no notch.
          p.setPen(QPen(it.frame.color, it.frame.width * kUnit, Qt::SolidLine, Qt::SquareCap));
          if (it.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
          if (it.frame.top) p.drawLine(r.topLeft(), r.topRight());
          if (it.frame.right) p.drawLine(r.topRight(), r.bottomRight());
          if (it.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        break;
      }
      case PreparedItem::Kind::Line:
        p.setPen(QPen(it.color, it.penWidth * kUnit, it.penStyle, Qt::SquareCap));
        p.drawLine(QLineF(it.line.p1() * kUnit, it.line.p2() * kUnit));
        break;
      case PreparedItem::Kind::Rect:
        // A QPen of width 0 still draws a one pixel line, so a rectangle without a border needs
        // NoPen.
        p.setPen(it.penWidth > 0 ? QPen(it.color, it.penWidth * kUnit) : QPen(Qt::NoPen));
        p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
        p.drawRect(Scaled(it.rect));
        p.setBrush(Qt::NoBrush);
        break;
      case PreparedItem::Kind::Picture: {
        QRectF r = Scaled(it.rect);
        if (it.keepAspect && !it.image.isNull()) {
          // The picture is fitted inside the box and centred: an image of 200 x 100 in a 50 x 50
          // box becomes 50 x 25, with 12.5 left free above and below.
          QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
          r = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
        }
        p.drawImage(r, it.image);
        break;
      }
    }
  }
  p.restore();
}

QStringList PreparedPage::Texts() const {
  QVector<const PreparedItem*> texts;
  for (const PreparedItem& it : items)
    if (it.kind == PreparedItem::Kind::Text && !it.text.isEmpty()) texts.append(&it);
  std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) {
    // Rows come first, then left to right. Tops at most 0.01 apart count as one row, so rounding
    // noise does not decide: with tops 10.000 and 10.005 and lefts 50 and 20, the second text
    // comes first.
    if (std::abs(a->rect.top() - b->rect.top()) > 0.01) return a->rect.top() < b->rect.top();
    return a->rect.left() < b->rect.left();
  });
  QStringList out;
  for (const PreparedItem* it : texts) out.append(it->text);
  return out;
}

namespace detail {

void SetPage(QPagedPaintDevice& dev, const QSizeF& mm) {
  const bool landscape = mm.width() > mm.height();
  // QPageSize takes the upright paper and the orientation turns it: 297 x 210 is passed as 210 x
  // 297 with Landscape. A square page counts as portrait.
  const QSizeF portrait = landscape ? mm.transposed() : mm;
  dev.setPageSize(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  dev.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // Item positions count from the corner of the paper, so any margin would shift the whole page.
  dev.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page on a paged device; false when the device cannot be painted on.
bool PaintPages(QPagedPaintDevice& dev, const QVector<PreparedPage>& pages, QString* error) {
  if (pages.isEmpty()) return true;
  // begin() opens the first page, so its size has to be set before that. Later sizes are likewise
  // set before newPage(), which starts the page with the layout then in force.
  SetPage(dev, pages.first().size);
  QPainter p;
  if (!p.begin(&dev)) {
    *error = QStringLiteral("the output cannot be opened");
    return false;
  }
  const double pxPerMm = dev.logicalDpiX() / 25.4;
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      SetPage(dev, pages[i].size);
      if (!dev.newPage()) {
        *error = QStringLiteral("a new page cannot be started");
        return false;
      }
    }
    PaintPage(p, pages[i], pxPerMm);
  }
  // Output may fail only when it is closed, so the result of end() counts as well.
  if (!p.end()) {
    *error = QStringLiteral("the output cannot be finished");
    return false;
  }
  return true;
}

bool WritePdf(const QString& path, const QString& title, const QVector<PreparedPage>& pages, QString* error) {
  QPdfWriter w(path);
  // Must precede PaintPages, which reads the device resolution to work out its scale: 300 / 25.4 =
  // 11.81 pixels per millimetre.
  w.setResolution(300);
  w.setTitle(title);
  w.setCreator(QStringLiteral("report"));
  if (pages.isEmpty()) {
    // An empty report still makes a valid file: one blank A4 page.
    QVector<PreparedPage> blank(1);
    blank[0].size = QSizeF(210, 297);
    return PaintPages(w, blank, error);
  }
  return PaintPages(w, pages, error);
}

bool PrintPages(const PrintOptions& o, const QString& reportPrinter, const QString& title,
                const QVector<PreparedPage>& pages, QString* error) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  // Puts the origin at the corner of the paper instead of the printable area, in line with the
  // zero margins of SetPage.
  printer.setFullPage(true);
  printer.setCopyCount(std::max(1, o.copies));
  // An output file takes precedence over any printer name and skips the lookup, so it works on a
  // system with no printer installed.
  if (!o.outputFile.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(o.outputFile);
  } else {
    // The printer in the options wins over the report's own, and the system default is used when
    // both are empty.
    QString name = !o.printer.isEmpty() ? o.printer : reportPrinter;
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
      *error = name.isEmpty() ? QStringLiteral("no default printer is installed")
                              : QStringLiteral("printer \"%1\" is not installed").arg(name);
      return false;
    }
    // The name is taken from the info because the local one is empty when the default printer was
    // chosen.
    printer.setPrinterName(info.printerName());
    if (!printer.isValid()) {
      *error = QStringLiteral("printer \"%1\" cannot be used").arg(info.printerName());
      return false;
    }
  }
  return PaintPages(printer, pages, error);
}

}  // namespace detail

}  // namespace report
