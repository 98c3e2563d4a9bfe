// Maintenance of the current stock rows: delete with the business check (or forced), the
// import-batch delete, stop and enable, and the short-code rebuild. Each call is one
// transaction; every row deleted is logged in Stock_log ("删除") in that transaction.
#pragma once
#include <QString>
#include <QStringList>

#include "vcl/data.h"

namespace dealer::rk {

// Who deletes and when: CurOperName and "yyyy-MM-dd hh:mm:ss".
struct LogStamp {
  QString operName;
  QString now;
};

// True when a receiving, sales or repair material line (any bill type or state) carries
// the part of Stock row `stockId`, compared on the columns of `keyColumns` that are among
// pjbm, pjmc, cx, cd (the warehouse is not compared; no such column: any line counts).
bool PartHasBusiness(vcl::Connection& conn, qlonglong stockId, const QStringList& keyColumns);

enum class DeleteOutcome { Deleted, HasBusiness, NotFound };
// The message of a refused delete.
inline QString HasBusinessMessage() { return "本配件已发生业务，不能删除！"; }

// Deletes Stock row `stockId` after logging it; `force` skips the business check.
DeleteOutcome DeleteStockRow(vcl::Connection& conn, qlonglong stockId, const QStringList& keyColumns, bool force,
                             const LogStamp& stamp);

// Deletes the Stock rows of one import batch, each checked and logged as a single delete.
// Rows whose part has business stay and are named ("pjbm pjmc") in `kept`.
struct BatchDeleteResult {
  int deleted = 0;
  QStringList kept;
};
BatchDeleteResult DeleteImportBatch(vcl::Connection& conn, const QString& drph, const QStringList& keyColumns,
                                    const LogStamp& stamp);

// Stops ("√") or enables ("") the part of one Stock row.
void SetStopped(vcl::Connection& conn, qlonglong stockId, bool stopped);

// Rewrites one short-code column of every Stock row from its source column.
enum class ShortCode { NamePinyin, NameWubi, ModelPinyin, CommonModelPinyin };
int RebuildShortCodes(vcl::Connection& conn, ShortCode code);

}  // namespace dealer::rk
