// Small helpers the master-data forms share.
#include <QFileDialog>

#include "dealer/jczl/forms.h"

namespace dealer::jczl {

bool ReopenKeepingRow(vcl::Query& list, vcl::DataGrid* grid) {
  if (!list.Active() || list.IsEmpty()) return false;
  const int row = std::max(0, grid->CurrentSourceRow());
  list.Close();
  list.Open();
  if (!list.IsEmpty()) grid->SetCurrentSourceRow(std::min(row, list.RecordCount() - 1));
  return true;
}

void ExportList(QWidget* owner, const vcl::Query& list, const vcl::DataGrid& grid) {
  if (!list.Active() || list.IsEmpty()) return;
  const QString f = QFileDialog::getSaveFileName(owner, QString(), "*.xls", "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)");
  if (!f.isEmpty()) vcl::ExportGrid(grid, f, vcl::ExportFormat::Xls);
}

QLineEdit* AddLabelledEdit(QWidget* owner, vcl::LabelledGrid& fields, const QString& name, const QString& label) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  fields.Add(label, e);
  return e;
}

}  // namespace dealer::jczl
