/*
 * Lays out a list report in code: a title band, a data section with captions above its rows, and a
 * summary band. Positions arrive in units of 1/96 inch and become millimetres as each object is
 * made. The paper choice fixes the band width and how many slots can print. BuildListPrint
 * replaces only the report's layout; the caller has to supply the data set under the given name
 * and prepare the report. Texts from the caller are escaped and field names are checked before
 * they enter a memo.
 */
#include "report/list_print.h"

#include <QRegularExpression>
#include <algorithm>

namespace report {

namespace {

struct PaperGeometry {
  int cells;
  // 718 units are about 190 mm and 1047 about 277 mm: the A4 width, upright or turned, less the 10
  // mm margins on both sides.
  double bandWidth;  // report units
  double totalLeft;  // L_hj, left-aligned on landscape
  HAlign totalAlign;
};

PaperGeometry Geometry(ListPaper paper) {
  if (paper == ListPaper::Landscape) return {22, 1047, 89, HAlign::Left};
  return {12, 718, 0, HAlign::Right};
}

double Mm(double units) { return ListUnitsToMm(units); }

// Takes list units and converts them here, so callers must not convert first. Wrapping is off
// unless the caller turns it on.
ReportObject Memo(const QString& name, const QString& text, double left, double top, double width, double height) {
  ReportObject o;
  o.kind = ReportObject::Kind::Memo;
  o.name = name;
  o.text = text;
  o.rect = QRectF(Mm(left), Mm(top), Mm(width), Mm(height));
  o.wrap = false;
  o.valign = VAlign::Top;
  return o;
}

ReportObject Rule(double top, double width, Qt::PenStyle style) {
  ReportObject o;
  o.kind = ReportObject::Kind::Line;
  o.line = QLineF(0, Mm(top), Mm(width), Mm(top));
  o.penStyle = style;
  o.penWidth = style == Qt::SolidLine ? 0.3 : 0.2;
  return o;
}

// A field name as the expression language reads it inside double quotes; anything that is
// not a plain column name prints nothing rather than becoming part of an expression.
bool PlainField(const QString& f) {
  // Compiled once and reused. "qty_1" passes; "1st", "a b" and an empty name do not.
  static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]*$");
  return re.match(f).hasMatch();
}

}  // namespace

int ListSlotCount(ListPaper paper) { return Geometry(paper).cells; }

// 96 units make an inch, so 48 units give 12.7 mm.
double ListUnitsToMm(double units) { return units * 25.4 / 96.0; }

// An opening bracket starts an expression in a memo, and a doubled one stands for itself: "A[1]"
// becomes "A[[1]".
QString LiteralText(const QString& text) {
  QString out = text;
  return out.replace("[", "[[");
}

void BuildListPrint(Report& rep, ListPaper paper, const QVector<ListPrintSlot>& cells, const ListPrintTexts& texts,
                    const ListPrintSizes& sizes, int listRecordCount, const QString& dataset) {
  const PaperGeometry g = Geometry(paper);
  Template& t = rep.Layout();
  // Starts from an empty template, so building twice on one report does not pile up pages.
  t = Template{};
  t.title = texts.title;
  Page page;
  page.paper = paper == ListPaper::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
  page.margins = QMarginsF(10, sizes.topMarginMm, 10, 1);
  page.font = FontSpec{"SimSun", sizes.fontPt};

  // Title band: printed once, at the top of the first page.
  Section title;
  title.kind = Section::Kind::Band;
  title.role = "title";
  title.band.name = "ColumnHeaderBand1";
  title.band.height = Mm(70);
  {
    ReportObject gsmc = Memo("gsmc", LiteralText(texts.company), 0, sizes.companyTop, g.bandWidth, 24);
    gsmc.font = FontSpec{"SimHei", sizes.companyPt};
    gsmc.halign = HAlign::Center;
    ReportObject tt = Memo("title", LiteralText(texts.title), 0, 29, g.bandWidth, 22);
    tt.font = FontSpec{"SimHei", 14};
    tt.halign = HAlign::Center;
    title.band.objects << gsmc << tt;
    if (!texts.period.isEmpty()) title.band.objects << Memo("sjc_z", LiteralText(texts.period), 5, 53, 500, 16);
    // The 300-unit box ends at the band's right edge: 418 to 718 on upright paper.
    ReportObject date = Memo("dyrq", LiteralText(texts.date), g.bandWidth - 300, 54, 300, 16);
    date.halign = HAlign::Right;
    title.band.objects << date << Rule(69, g.bandWidth, Qt::SolidLine);
  }
  page.body << title;

  // The cells that print, left to right; each value reaches the next slot's left edge
  // (the last one the band's end) and wraps within it.
  QVector<ListPrintSlot> on;
  // Slots past the paper's count are dropped even when switched on.
  for (int i = 0; i < std::min(int(cells.size()), g.cells); ++i)
    if (cells[i].on) on << cells[i];
  // Looks for the nearest left edge further right, whatever the order of the slots. With edges 0,
  // 100 and 250 on upright paper the widths are 100, 150 and 468. Slots sharing a left edge get
  // the same width, and none gets less than 12.
  auto widthOf = [&](const ListPrintSlot& s) {
    double next = g.bandWidth;
    for (const ListPrintSlot& o : on)
      if (o.left > s.left) next = std::min(next, double(o.left));
    return std::max(12.0, next - s.left);
  };

  Section data;
  data.kind = Section::Kind::Data;
  data.data.dataset = dataset;
  Band header;
  header.name = "QRStringsBand1";
  header.height = Mm(20);
  header.repeat = true;
  Band row;
  row.name = "QRSubDetail1";
  row.height = Mm(20);
  for (int i = 0; i < on.size(); ++i) {
    const ListPrintSlot& s = on[i];
    header.objects << Memo(QString("c_%1").arg(i + 1), LiteralText(s.caption), s.left, 2, widthOf(s), 16);
    // The caption is already in the header, so a refused field leaves its column headed but empty.
    if (!PlainField(s.field)) continue;
    ReportObject v = Memo(QString("cc_%1").arg(i + 1), QString("[%1.\"%2\"]").arg(dataset, s.field), s.left, 3,
                          widthOf(s), 15);
    v.format = s.mask;
    // A long value wraps and makes its memo grow, while captions stay on one line.
    v.wrap = true;
    v.stretch = true;
    row.objects << v;
  }
  header.objects << Rule(18, g.bandWidth, Qt::SolidLine);
  ReportObject dotted = Rule(18, g.bandWidth, Qt::DotLine);
  dotted.name = "QRShape5";
  // For 25 records this reads "PageLine <> 25", so a row where PageLine is 25 prints without its
  // dotted rule.
  dotted.visible = QString("PageLine <> %1").arg(listRecordCount);
  row.objects << dotted;
  data.data.header = header;
  data.data.row = row;
  page.body << data;

  Section summary;
  summary.kind = Section::Kind::Band;
  summary.role = "summary";
  summary.band.name = "SummaryBand1";
  summary.band.height = Mm(52);
  // The count's box ends at 6 + 150 = 156, just before the upright total's box begins at 160.
  summary.band.objects << Rule(1, g.bandWidth, Qt::SolidLine) << Memo("L_jls", LiteralText(texts.count), 6, 7, 150, 16);
  // Landscape: the total follows the count; portrait: it ends at the band's right end.
  ReportObject total = paper == ListPaper::Landscape
                           ? Memo("L_hj", LiteralText(texts.total), g.totalLeft, 7, g.bandWidth - g.totalLeft, 16)
                           : Memo("L_hj", LiteralText(texts.total), 160, 7, g.bandWidth - 160, 16);
  total.font = FontSpec{"", sizes.totalPt, true};
  total.halign = g.totalAlign;
  summary.band.objects << total << Rule(24, g.bandWidth, Qt::SolidLine);
  page.body << summary;

  t.pages << page;
}

}  // namespace report
