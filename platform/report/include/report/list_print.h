// The generic list printout of the dealership lists: a report laid out in code with a fixed
// band structure and a fixed number of column slots (12 on A4 portrait, 22 on A4
// landscape). The print-layout dialog switches slots on, binds each to a field of the
// list's statement, places it and gives it a mask; the rows come from a dataset the caller
// publishes (the list's statement run again at print time).
//
// Bands, top to bottom: the title (company name, list title, period, print date, a rule),
// printed once; the column titles, repeated at the top of every page; one detail row per
// record with a dotted rule under it; the summary (row count and total). Positions are in
// report units of the stored layouts: pixels at 96 per inch, measured from the band's
// left edge.
#pragma once
#include <QString>
#include <QVector>

#include "report/report.h"

namespace report {

enum class ListPaper { Portrait, Landscape };

// 12 or 22.
int ListSlotCount(ListPaper paper);
// Millimetres of `units` report units (96 per inch).
double ListUnitsToMm(double units);

struct ListPrintSlot {
  bool on = false;
  QString caption;  // column title
  QString field;    // field of the dataset
  QString mask;     // number format of the values ("0.00"), may be empty
  int left = 0;     // report units from the band's left edge
};

struct ListPrintTexts {
  QString company;  // gsmc
  QString title;    // title
  QString date;     // dyrq, e.g. "打印日期:2026.01.05"
  QString period;   // sjc_z; empty: no period line
  QString count;    // L_jls, e.g. "[3]条记录"
  QString total;    // L_hj
};

// Sizes from the program's printing parameters.
struct ListPrintSizes {
  double topMarginMm = 3;
  double companyTop = 5;  // report units
  double companyPt = 15;
  double fontPt = 10;     // report font: slot titles, values, date, period, count
  double totalPt = 10;
};

// Lays out the list printout into `rep` (replacing its layout) over the dataset named
// `dataset`. Slots beyond the paper's count are ignored; slots that are off print
// nothing. `listRecordCount` is the number of rows the list showed: a row whose number on
// its page equals it gets no dotted rule (on a one-page list the summary's rule follows the
// last row directly). Texts print as they stand (brackets included).
void BuildListPrint(Report& rep, ListPaper paper, const QVector<ListPrintSlot>& cells, const ListPrintTexts& texts,
                    const ListPrintSizes& sizes, int listRecordCount, const QString& dataset);

// A text printed as it stands inside a memo ("[" would start an expression).
QString LiteralText(const QString& text);

}  // namespace report
