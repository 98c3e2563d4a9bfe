// Prints of the owner's reports laid out in code.
#include "dealer/tjbb/print.h"

#include "dealer/params.h"
#include "vcl/forms.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::tjbb {

namespace {
// Turns a report name into the path of a PDF file. When unset, or when it answers with an empty
// string, printing goes on to the preview or the printer.
std::function<QString(const QString&)> g_target;

QString Attr(const QString& s) { return s.toHtmlEscaped(); }
// A memo's literal text: escaped, and "[" doubled so nothing in it is read as an expression.
QString Text(const QString& s) { return QString(s).replace("[", "[[").toHtmlEscaped(); }
}  // namespace

void SetOwnerPrintTarget(std::function<QString(const QString& name)> target) { g_target = std::move(target); }

// Copies the user's print settings into the layout. The caller's extra is added to the length
// setting, so each report can allow for the height of its own rows.
void ApplyPrintSettings(TotalsPrint& p, int extra) {
  const ParamValues& s = Params();
  p.paperLength = s.cs_print_cz + extra;
  p.topMargin = s.cs_print_top, p.titleTop = s.cs_print_bt_top, p.titleSize = s.cs_print_bt;
}

QByteArray TotalsTemplate(const TotalsPrint& p) {
  // 190 mm wide in three 63 mm columns; 7 mm a row.
  QString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"" + Attr(p.title) + "\">\n";
  x += QString("  <page width=\"210\" height=\"%1\" left=\"10\" top=\"%2\" right=\"10\" bottom=\"1\" "
               "font=\"Noto Sans CJK SC\" size=\"10\">\n")
           .arg(p.paperLength)
           .arg(p.topMargin);
  // The whole page header moves with this offset. At 5, the title is at 5, the period and print
  // date at 16, the rule at 23, and the band is 24 high.
  const int t = p.titleTop;
  x += QString("    <pageheader height=\"%1\">\n").arg(t + 19);
  x += QString("      <memo left=\"0\" top=\"%1\" width=\"190\" height=\"9\" align=\"center\" size=\"%2\" "
               "bold=\"true\">")
           .arg(t)
           .arg(p.titleSize > 0 ? p.titleSize : 15) +
       Text(p.title) + "</memo>\n";
  x += QString("      <memo left=\"0\" top=\"%1\" width=\"120\" height=\"6\">%2</memo>\n").arg(t + 11).arg(Text(p.period));
  x += QString("      <memo left=\"120\" top=\"%1\" width=\"70\" height=\"6\" align=\"right\">打印日期:%2</memo>\n")
           .arg(t + 11)
           .arg(Text(p.printDate));
  x += QString("      <line x1=\"0\" y1=\"%1\" x2=\"190\" y2=\"%1\" width=\"0.3\"/>\n").arg(t + 18);
  x += "    </pageheader>\n";
  const int step = 7;
  // One unit of space above and below the rows: nine rows give 7 * 9 + 2 = 65, with the last row
  // at 57 ending at 63.
  x += QString("    <title height=\"%1\">\n").arg(step * p.rows.size() + 2);
  int y = 1;
  for (int r = 0; r < p.rows.size(); ++r, y += step) {
    // The rule falls in the gap between two rows: row 8 starts at 57, row 7 ends at 56, and the
    // line is drawn at 56. An index that matches no row draws none.
    if (r == p.ruleBeforeRow)
      x += QString("      <line x1=\"0\" y1=\"%1\" x2=\"190\" y2=\"%1\" width=\"0.3\"/>\n").arg(y - 1);
    // Columns 0, 1 and 2 start at 0, 63 and 126, so the last ends at 189, within the 190
    // available. Column 2 is printed bold.
    for (const TotalsCell& c : p.rows[r])
      x += QString("      <memo left=\"%1\" top=\"%2\" width=\"63\" height=\"6\"%3>%4</memo>\n")
               .arg(c.column * 63)
               .arg(y)
               .arg(c.column == 2 ? " bold=\"true\"" : "")
               .arg(Text(c.text));
  }
  x += "    </title>\n  </page>\n</report>\n";
  return x.toUtf8();
}

// Does nothing in a build without DEALER_HAVE_REPORT, and shows nothing when the layout cannot be
// loaded.
void ShowLaidOutReport(const QByteArray& xml, const QString& name, bool preview, QWidget* parent) {
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  if (rep.LoadFromText(xml)) ShowPreparedReport(rep, name, preview, parent);
#else
  (void)xml, (void)name, (void)preview, (void)parent;
#endif
}

#ifdef DEALER_HAVE_REPORT
// A file target takes precedence over both preview and printer.
void ShowPreparedReport(report::Report& rep, const QString& name, bool preview, QWidget* parent) {
  if (g_target) {
    const QString file = g_target(name);
    if (!file.isEmpty()) {
      if (rep.PrepareReport()) rep.ExportToPdf(file);
      // Returns even if preparing failed, so once a target names a file no window or printer is
      // used.
      return;
    }
  }
  if (preview) {
    // The preview is opened without preparing the report here; the direct path prepares first and
    // shows the printer message if either step fails.
    rep.ShowReport(parent);
  } else if (!rep.PrepareReport() || !rep.Print()) {
    vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, parent);
  }
}
#endif

// Goes through the preview; a file target, if set, still takes precedence.
void ShowTotalsPrint(const TotalsPrint& p, const QString& name, QWidget* parent) {
  ShowLaidOutReport(TotalsTemplate(p), name, true, parent);
}

}  // namespace dealer::tjbb
