// Small helpers the master-data forms share.
#include <QApplication>
#include <QFileDialog>

#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "report/grid_print.h"

namespace dealer::jczl {

// Helpers that work on a form's query and the grid showing it: refresh in place, rewrite the short
// codes of the listed rows, export and preview. A closed or empty list makes the refresh, export
// and print stop early; the refresh reports this as false, so that a caller can open a query of
// its own.
bool ReopenKeepingRow(vcl::Query& list, vcl::DataGrid* grid) {
  if (!list.Active() || list.IsEmpty()) return false;
  const int row = std::max(0, grid->CurrentSourceRow());
  list.Close();
  list.Open();
  // The reopened list may be shorter: source row 9 in a list now holding 9 rows becomes 8, its
  // last.
  if (!list.IsEmpty()) grid->SetCurrentSourceRow(std::min(row, list.RecordCount() - 1));
  return true;
}

void ConvertListInitials(QWidget* form, const vcl::Query& list, const QString& table, const QString& nameColumn,
                         const QString& pinyinColumn, const QString& wubiColumn) {
  vcl::Connection& conn = Data().Conn;
  // One transaction spans the loop, and Commit is reached after the last row.
  vcl::Transaction tx(conn);
  const WubiCoder wubi(conn);
  const QString set = wubiColumn.isEmpty() ? pinyinColumn + " = :jm" : pinyinColumn + " = :jm, " + wubiColumn + " = :wb";
  for (int r = 0; r < list.RecordCount(); ++r) {
    const QString name = list.Value(r, list.FieldIndex(nameColumn)).toString();
    conn.Exec(QStringLiteral("update %1 set %2 where id = :id").arg(table, set),
              {{"jm", GetPinyinInitials(name)}, {"wb", wubi.Code(name)}, {"id", list.Value(r, list.FieldIndex("id")).toLongLong()}});
    form->setWindowTitle(QStringLiteral("正在转简码...%1").arg(r + 1));
    // Repaints the title while the loop holds the thread; user input stays out so no click starts
    // another action midway.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  tx.Commit();
}

void ExportList(QWidget* owner, const vcl::Query& list, const vcl::DataGrid& grid) {
  if (!list.Active() || list.IsEmpty()) return;
  const QString f = QFileDialog::getSaveFileName(owner, QString(), "*.xls", "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)");
  if (!f.isEmpty()) vcl::ExportGrid(grid, f, vcl::ExportFormat::Xls);
}

void PrintList(QWidget* owner, const vcl::Query& list, const vcl::DataGrid& grid) {
  if (!list.Active() || list.IsEmpty()) return;
  report::PreviewGrid(grid, owner->windowTitle(), owner);
}

}  // namespace dealer::jczl
