// Prints of the owner's reports laid out in code: the totals sheet TForm_tjbb_jlcx_zjlsz_print
// (a title, the period and the print date over a rule, then rows of up to three
// "caption value" cells) on the report engine.
#pragma once
#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace report {
class Report;
}

namespace dealer::tjbb {

struct TotalsCell {
  QString name;  // "QR_1" …
  QString text;  // caption and value
  int column = 0;  // 0 left, 1 middle, 2 right (bold)
};
struct TotalsPrint {
  QString title;
  QList<QList<TotalsCell>> rows;
  int ruleBeforeRow = -1;  // a rule above this row
  QString period;
  QString printDate;  // "yyyy.MM.dd"
  // Custom paper 210 mm wide and this long; the print settings' top margin, title top and
  // title size (0: as designed).
  int paperLength = 297;
  int topMargin = 3, titleTop = 0, titleSize = 0;
};

// The print settings on a totals sheet: top margin, title top and size, and the paper's
// length, the settings' length plus `extra` mm (the ledger's band 65, the manager's 105).
void ApplyPrintSettings(TotalsPrint& p, int extra);
// The template text of a totals print (the report engine's XML; every text escaped).
QByteArray TotalsTemplate(const TotalsPrint& p);
// Previews it, or exports it as PDF to the file the print target names.
void ShowTotalsPrint(const TotalsPrint& p, const QString& name, QWidget* parent);
// Lays out the report `xml` (the engine's template text) and previews it, or prints it
// straight to the printer (a failure says "没有安装打印机或安装打印机驱动错误！"); with a
// print target set, exports it as PDF to the file the target names for `name` instead.
void ShowLaidOutReport(const QByteArray& xml, const QString& name, bool preview, QWidget* parent);
// The same for a report already loaded (with its datasets).
void ShowPreparedReport(report::Report& rep, const QString& name, bool preview, QWidget* parent);
// Tests and the demo: prints go to the PDF file this names (empty: preview as usual).
void SetOwnerPrintTarget(std::function<QString(const QString& name)> target);

}  // namespace dealer::tjbb
