// The owner's string grids and their workbook export.
#include "string_grid.h"

#include <stdexcept>

#include <QApplication>
#include <QHeaderView>

#include "vcl/dialogs.h"
#include "vcl/grid.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

// Builds read-only text grids, fills them from a table whose first row holds the titles, and
// exports them to Excel. FillStringGrid moves row 0 into the header, StringGridCells puts it back
// in front, and ExportStringGrid passes that table on to be written.
QTableWidget* NewStringGrid(QWidget* parent, const char* name) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(name);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(18);
  g->horizontalHeader()->setSectionsMovable(true);
  return g;
}

void FillStringGrid(QTableWidget* grid, const QVector<QStringList>& cells, const QVector<int>& widths) {
  grid->clear();
  const int cols = cells.isEmpty() ? 0 : int(cells.first().size());
  grid->setColumnCount(cols);
  // Row 0 is the header, so 4 rows of cells make 3 grid rows; max turns the -1 of an empty table
  // into 0.
  grid->setRowCount(std::max(0, int(cells.size()) - 1));
  if (!cells.isEmpty()) grid->setHorizontalHeaderLabels(cells.first());
  // The title row sets the width, so surplus texts in longer rows are dropped. Empty texts get no
  // item, and StringGridCells reads the gap back as an empty string.
  for (int r = 1; r < cells.size(); ++r)
    for (int c = 0; c < cols && c < cells[r].size(); ++c)
      if (!cells[r][c].isEmpty()) grid->setItem(r - 1, c, new QTableWidgetItem(cells[r][c]));
  for (int c = 0; c < cols && c < widths.size(); ++c) grid->setColumnWidth(c, widths[c]);
}

QVector<QStringList> StringGridCells(const QTableWidget* grid) {
  QVector<QStringList> out;
  QStringList titles;
  // Columns are read by logical index, so dragging the headers does not change the exported order.
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
    titles << (h ? h->text() : QString());
  }
  out << titles;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* it = grid->item(r, c);
      row << (it ? it->text() : QString());
    }
    out << row;
  }
  return out;
}

bool WriteCellsWorkbook(const QVector<QStringList>& cells, const QString& path) {
  try {
    vcl::WriteTextsToWorkbook(cells, path, "sheet1");
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void ExportStringGrid(const QTableWidget* grid, QWidget* parent) {
  vcl::SaveDialog dlg;
  dlg.FileName = "*.xls";
  dlg.Filter = "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)|*.xls";
  if (!dlg.Execute(parent)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = WriteCellsWorkbook(StringGridCells(grid), dlg.FileName);
  // Restored before the message box, which would otherwise appear under the wait cursor.
  QApplication::restoreOverrideCursor();
  vcl::ShowInfo(ok ? "数据成功导出到Excel！" : "Excel文件保存失败", parent);
}

}  // namespace dealer::tjbb
