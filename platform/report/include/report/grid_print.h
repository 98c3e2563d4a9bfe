// The printout of a data grid (vcl::DataGrid) as the dealership lists print it: the title
// in a bold page header on every page, the column titles (bold, repeated on every page),
// one line per row as the grid shows it (visible columns in display order, the grid's
// sort, ticked cells as "√"), the grid's footer line when it shows one, and "第 n 页 共 m
// 页" below. Columns take their best widths (the widest of title, cells and footer in the
// print font); a list wider than portrait A4 turns the paper, and one wider still shrinks
// its columns in proportion and wraps their text.
//
//   report::GridPrinter printer(*Grid_list);
//   printer.SetTitle(windowTitle());
//   printer.Preview(this);                   // the report preview window, modal
//
// The printer copies the grid's rows when it prepares, so the grid may change afterwards.
#pragma once
#include <QString>

#include "report/report.h"

class QWidget;
namespace vcl { class DataGrid; }

namespace report {

struct GridPrintOptions {
  QString title;                         // page header; empty: no header text
  QString fontFamily = QStringLiteral("宋体");
  double fontSize = 9;                   // points, cells and column titles
  double titleSize = 14;                 // points, the page header
  QSizeF paper{210, 297};                // portrait, mm
  QMarginsF margins{10, 10, 10, 10};     // mm
};

class GridPrinter {
 public:
  explicit GridPrinter(const vcl::DataGrid& grid, GridPrintOptions options = {});
  void SetTitle(const QString& title) { options_.title = title; }
  GridPrintOptions& Options() { return options_; }

  // Lays the grid's current rows out into the report's pages (the report's layout is
  // rebuilt each time). Returns false only when the grid shows no column.
  bool Prepare();
  // Prepares, then shows the report preview (modal; tests take it with ScopedDialogHook);
  // a grid showing no column opens nothing.
  void Preview(QWidget* parent = nullptr);
  // Prepares, then prints without a dialog (PrintOptions::outputFile: into a PDF file).
  bool Print(const PrintOptions& options = {});
  // The report behind the printout (pages, PDF export, the preview's close callback).
  Report& GetReport() { return report_; }
  // Widths in mm the last Prepare gave the printed columns, in print order.
  const QVector<double>& ColumnWidths() const { return widths_; }
  bool Landscape() const { return landscape_; }

 private:
  const vcl::DataGrid& grid_;
  GridPrintOptions options_;
  Report report_;
  QVector<double> widths_;
  bool landscape_ = false;
};

// Shorthand of the lists' print buttons: the grid's preview under a title.
void PreviewGrid(const vcl::DataGrid& grid, const QString& title, QWidget* parent = nullptr);

}  // namespace report
