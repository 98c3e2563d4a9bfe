// The printout of a data grid: a report laid out in code from the grid's visible columns.
#include "report/grid_print.h"

#include <QFontMetricsF>

#include "engine.h"
#include "report/preview.h"
#include "vcl/grid.h"
#include "vcl/gridtext.h"

namespace report {

namespace {

// The data block, the row cells' [GridPrint.cN] references and the registered data set must agree
// on this name, so all three take it from here.
constexpr auto kDataSet = "GridPrint";
// Room beside a cell's text beyond the memo's own padding, so that a column at its best
// width does not touch its frame.
constexpr double kCellSlack = 1.0;  // mm
constexpr double kMinColumn = 6.0;  // mm: an empty column still shows as a column
constexpr double kFooterLine = 5.0; // mm: the page number line

// Title, row and footer cells all come from here, so frames and wrapping stay alike across the
// bands. y is 0 because a cell starts at the top of its own band.
ReportObject Cell(double x, double width, double height, const QString& text, const FontSpec& font, HAlign align) {
  ReportObject o;
  o.rect = QRectF(x, 0, width, height);
  o.text = text;
  o.font = font;
  o.halign = align;
  o.wrap = true;
  o.stretch = true;
  o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
  return o;
}

// Height of a band holding these texts in columns of these widths.
double BandHeight(const QStringList& texts, const QVector<double>& widths, const FontSpec& font, double minHeight) {
  double h = minHeight;
  // widths needs an entry for each text. The inner max keeps a column narrower than its padding
  // from asking for a negative wrap width.
  for (int i = 0; i < texts.size(); ++i)
    h = std::max(h, TextHeight(texts[i], font, std::max(0.0, widths[i] - 2 * kPadX), true) + 2 * kPadY);
  return h;
}

}  // namespace

GridPrinter::GridPrinter(const vcl::DataGrid& grid, GridPrintOptions options)
    : grid_(grid), options_(std::move(options)) {}

// Measures the grid and rebuilds the whole report on each call. Returns false when no column is
// there to print or when PrepareReport fails.
bool GridPrinter::Prepare() {
  // The page is appended to the layout further down, so what an earlier call left has to go first.
  report_.Clear();
  report_.ClearDataSets();
  widths_.clear();
  landscape_ = false;
  const vcl::GridTable t = vcl::CollectGridTable(grid_);
  if (t.columns.isEmpty()) return false;
  const int n = t.columns.size();

  FontSpec font{options_.fontFamily, options_.fontSize};
  FontSpec bold = font;
  bold.bold = true;
  FontSpec titleFont{options_.fontFamily, options_.titleSize};
  titleFont.bold = true;

  // What each printed cell shows.
  QStringList titles;
  for (int i = 0; i < n; ++i) {
    QString s = t.titles[i];
    // With multi-line titles on, "Amount|Tax" becomes two lines; otherwise the bar prints as it
    // stands.
    if (grid_.MultiLineTitles()) s.replace(QLatin1Char('|'), QLatin1Char('\n'));
    titles << s;
  }
  QVector<QStringList> rows;
  rows.reserve(t.texts.size());
  // One number anywhere in a column turns the whole column right-aligned. Tick columns are tested
  // first and so never count as numeric.
  QVector<bool> numeric(n, false);
  for (int r = 0; r < t.texts.size(); ++r) {
    QStringList cells = t.texts[r];
    for (int i = 0; i < n; ++i) {
      const vcl::GridColumn& c = grid_.Column(t.columns[i]);
      if (c.tick) cells[i] = vcl::IsTicked(t.values[r][i]) ? QStringLiteral("√") : QString();
      else if (vcl::IsNumberValue(t.values[r][i])) numeric[i] = true;
    }
    rows << cells;
  }
  // An empty list stands for "no footer" from here on. At least one column exists by now, so a
  // visible footer gives a non-empty list even if its texts are blank.
  QStringList footers;
  if (grid_.FooterVisible())
    for (int i = 0; i < n; ++i) footers << grid_.FooterText(t.columns[i]);

  // Best widths: the widest of title, cells and footer. One set of metrics serves every
  // cell: a long list measures each of its cells.
  widths_.fill(0, n);
  const QFontMetricsF cellMetrics(MakeFont(font));
  for (int i = 0; i < n; ++i) {
    double w = 0;
    for (const QString& line : titles[i].split(QLatin1Char('\n'))) w = std::max(w, TextWidth(line, bold));
    double cells = 0;
    for (const QStringList& row : rows) cells = std::max(cells, cellMetrics.horizontalAdvance(row[i]));
    // The raw metrics work in their own unit; dividing by kUnit brings the advance to the
    // millimetres that TextWidth returns.
    w = std::max(w, cells / kUnit);
    if (!footers.isEmpty()) w = std::max(w, TextWidth(footers[i], font));
    widths_[i] = std::max(kMinColumn, w + 2 * kPadX + kCellSlack);
  }
  double total = 0;
  for (double w : widths_) total += w;
  QSizeF paper = options_.paper;
  const double sideMargins = options_.margins.left() + options_.margins.right();
  // Only upright paper is turned, and the margins keep their sides. On A4 with 10 mm side margins,
  // columns totalling 230 mm exceed 190 and turn the page, where 277 mm is enough.
  if (total > paper.width() - sideMargins && paper.height() > paper.width()) {
    paper.transpose();
    landscape_ = true;
  }
  const double avail = paper.width() - sideMargins;
  if (total > avail) {
    // Shrinks all columns in proportion: a 350 mm total on 277 mm makes a 50 mm column about 39.6
    // mm. The result may fall below kMinColumn. total cannot be zero, as each width was at least
    // kMinColumn.
    for (double& w : widths_) w *= avail / total;
    total = avail;
  }

  // The layout.
  Page page;
  page.paper = paper;
  page.margins = options_.margins;
  page.font = font;
  // A full-height character measured without wrapping gives the height of a one-line row, which is
  // also the least height of the header and footer bands.
  const double lineHeight = TextHeight(QStringLiteral("国"), font, 1000, false) + 2 * kPadY + 1.0;
  if (!options_.title.isEmpty()) {
    Band header;
    header.height = TextHeight(options_.title, titleFont, avail, true) + 2 * kPadY + 3.0;
    ReportObject o;
    o.rect = QRectF(0, 0, avail, header.height - 2.0);
    // Titles and footers are passed as variables, so a bracket in the user's text is part of a
    // value and not of the memo's expression.
    o.text = QStringLiteral("[GridTitle]");
    o.font = titleFont;
    o.halign = HAlign::Center;
    o.stretch = true;
    header.objects << o;
    page.pageHeader = header;
    report_.SetVariable(QStringLiteral("GridTitle"), options_.title);
  }
  Band pageFooter;
  pageFooter.height = kFooterLine;
  {
    ReportObject o;
    o.rect = QRectF(0, 0, avail, kFooterLine);
    o.text = QStringLiteral("第[Page]页 共[TotalPages]页");
    o.font = font;
    o.halign = HAlign::Center;
    pageFooter.objects << o;
  }
  page.pageFooter = pageFooter;

  DataBlock data;
  data.dataset = QString::fromLatin1(kDataSet);
  Band head;
  head.repeat = true;
  head.height = BandHeight(titles, widths_, bold, lineHeight);
  Band row;
  row.height = lineHeight;
  Band foot;
  foot.height = footers.isEmpty() ? 0 : BandHeight(footers, widths_, font, lineHeight);
  QStringList fields;
  double x = 0;
  for (int i = 0; i < n; ++i) {
    // Fields are numbered by printed position, not by grid column: if t.columns is {0, 2}, c1
    // holds grid column 2. The values added to the data set below follow the same order.
    const QString field = QStringLiteral("c%1").arg(i);
    fields << field;
    const QString titleVar = QStringLiteral("GridColumn%1").arg(i);
    report_.SetVariable(titleVar, titles[i]);
    head.objects << Cell(x, widths_[i], head.height, QStringLiteral("[%1]").arg(titleVar), bold, HAlign::Center);
    const bool tick = grid_.Column(t.columns[i]).tick;
    row.objects << Cell(x, widths_[i], row.height, QStringLiteral("[%1.%2]").arg(kDataSet, field), font,
                        tick ? HAlign::Center : numeric[i] ? HAlign::Right : HAlign::Left);
    if (!footers.isEmpty()) {
      const QString footVar = QStringLiteral("GridFooter%1").arg(i);
      report_.SetVariable(footVar, footers[i]);
      foot.objects << Cell(x, widths_[i], foot.height, QStringLiteral("[%1]").arg(footVar), font,
                           numeric[i] ? HAlign::Right : HAlign::Left);
    }
    x += widths_[i];
  }
  data.header = head;
  data.row = row;
  if (!footers.isEmpty()) data.footer = foot;
  Section s;
  s.kind = Section::Kind::Data;
  s.data = data;
  page.body << s;

  Template& tpl = report_.Layout();
  tpl.title = options_.title;
  tpl.pages << page;

  auto ds = std::make_shared<TableDataSet>(fields);
  for (const QStringList& cells : rows) {
    QVariantList values;
    // The data set holds the display texts, ticks included, so the alignment had to be settled
    // earlier from the raw values.
    for (const QString& c : cells) values << c;
    ds->AddRow(values);
  }
  report_.SetDataSet(QString::fromLatin1(kDataSet), ds);
  report_.SetDocumentName(options_.title);
  return report_.PrepareReport();
}

// When there is nothing to show, this returns without opening a window or giving a message.
void GridPrinter::Preview(QWidget* parent) {
  if (!Prepare()) return;
  report_.ShowPreparedReport(parent);
}

bool GridPrinter::Print(const PrintOptions& options) {
  if (!Prepare()) return false;
  return report_.Print(options);
}

void PreviewGrid(const vcl::DataGrid& grid, const QString& title, QWidget* parent) {
  GridPrintOptions o;
  o.title = title;
  // The printer and its report are locals, so they last only as long as this call.
  GridPrinter printer(grid, o);
  printer.Preview(parent);
}

}  // namespace report
