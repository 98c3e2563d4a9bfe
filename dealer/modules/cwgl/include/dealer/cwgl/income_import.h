// Excel import of other income and expense entries through the one sheet import of
// dealer/core: the mapped staging columns become entries of one kind, in one transaction,
// under an import batch number no earlier run of the kind used.
#pragma once
#include <QMap>
#include <QString>
#include <functional>

#include "dealer/cwgl/income.h"
#include "dealer/jczl/forms.h"
#include "vcl/data.h"

namespace dealer::cwgl {

QString IncomeImportTarget(EntryKind kind);  // "Income" / "Expend"

struct IncomeImportResult {
  QString batch;  // the batch number the entries carry
  int rows = 0, added = 0, failed = 0;  // failed: rows the amount column refused
};
// Imports the staging rows with `mapping` (rq, xmmc, amount, jsr, zffs, bz -> staging
// column). Date and item must be mapped; a date cell that is no date stops the run with
// a message naming it and leaves nothing of the run. A batch number an earlier run of the
// kind already used (two runs in one minute) gets "-2", "-3"... appended.
IncomeImportResult ImportIncomeEntries(vcl::Connection& conn, EntryKind kind, const QMap<QString, QString>& mapping,
                                       const QString& batch,
                                       const std::function<void(int, const QString&)>& progress = {});

// The plan of the import window (TForm_cwgl_srzcdj_excel, TForm_cwgl_zcdj_excel).
jczl::SheetImportPlan IncomeImportPlan(EntryKind kind);

}  // namespace dealer::cwgl
