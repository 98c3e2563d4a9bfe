// Repair base data: the item catalogue (RepairItem), the workshop staff (RepairMember),
// the repair dictionary (DataDictionaryRepair) and the item catalogue's Excel import.
// No widget here; the base data form and its dialogs call these.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/list_tools.h"
#include "vcl/data.h"

namespace dealer::repair {

// Why a dialog refused to save (nothing was written).
struct BaseDataRefusal {
  QString message;  // shown as it stands
  QString field;    // the input to focus
  explicit operator bool() const { return !message.isEmpty(); }
};

// A number box as saved: empty is 0; none when the text is no number.
std::optional<Decimal> BoxNumber(const QString& text);

// ---------------------------------------------------------------- repair items

// The inputs of the item dialog as typed; hours and prices empty mean 0.
struct RepairItemRecord {
  QString wxxmbm, wxxmmc, wxxmmc_jm, cx, bzgs, bzgs_dj, nbgs, nbgs_dj, bz;
};
// Adds the item (no editId; car_name = `user`) or changes the row `editId`. Refuses an
// empty name ("【维修项目名称】不能为空！") and an hour or price that is no number
// ("【标准工时】必须是数字！" and the like). Codes and names may repeat. A database
// failure throws vcl::DbError.
BaseDataRefusal SaveRepairItem(vcl::Connection& conn, const RepairItemRecord& r, std::optional<qlonglong> editId,
                               const QString& user);

// The item tab's search: code and name (or name initials) contain the text as typed,
// the model (or its initials) equals it; newest first.
struct RepairItemFilter {
  QString code, name, model;
};
struct SearchSql {
  QString sql;
  vcl::Params params;
};
SearchSql RepairItemSearch(const RepairItemFilter& f);

// ---------------------------------------------------------------- staff

struct RepairStaffRecord {
  QString rybm, ryxm, ryxm_jm, lb, bm, cj, rybz, tcbl, bz;
};
// As SaveRepairItem: "【人员姓名】不能为空！", "【提成比例%】必须是数字！".
BaseDataRefusal SaveRepairStaff(vcl::Connection& conn, const RepairStaffRecord& r, std::optional<qlonglong> editId,
                                const QString& user);
// The staff tab's search: the code as typed, the whole name or a beginning of its
// initials; newest first. "%" and "_" stand for themselves.
SearchSql RepairStaffSearch(const QString& code, const QString& name);

// ---------------------------------------------------------------- dictionary

// One dictionary tab of the base data form.
struct RepairDictPage {
  QString word;      // controls: GridEh_<word>, Btn_<word>_add ...
  QString caption;   // tab caption
  QString category;  // lb
  QString column;    // the column shown: mc, or sl for the ratios
  QString title;     // its title
};
const QVector<RepairDictPage>& RepairDictPages();
// The ratio in use of a category: sl of its first row, "0" when it has none.
QString RepairRatio(vcl::Connection& conn, const QString& category);
// The edits of a dictionary tab: each row's id with its changed columns and their texts.
using RepairDictEdit = dealer::RowEdit;
// Writes the edits in one transaction; only mc, sl and bz are written (never id or lb).
void SaveRepairDictEdits(vcl::Connection& conn, const QVector<RepairDictEdit>& edits);

// ---------------------------------------------------------------- slip remarks

// The repair slip's remark lines (RepairPrintMemo): the table's rows replaced by `lines`,
// numbered xh 1, 2, ... in their order, in one transaction.
void SaveSlipRemarks(vcl::Connection& conn, const QStringList& lines);

// ---------------------------------------------------------------- item import

// The import's target columns with their labels, in the order of the choosers E_1 to E_8.
const QVector<std::pair<QString, QString>>& RepairItemImportColumns();  // (label, column)
struct RepairItemImportResult {
  int rows = 0, added = 0, existing = 0, empty = 0, failed = 0;  // empty: rows without a name
};
// Imports the staging rows of "RepairItem" with `mapping` (target column -> staging
// column; "wxxmmc" required; unmapped hours and prices are "0", other columns empty) in
// one transaction under the batch number `batch`. A row whose name and model are in the
// catalogue already (or earlier in the sheet) is skipped, and so is a row without a
// name or with an hour or price that is no number (counted as failed). car_name is the
// importing user and car_time the moment `now` ("yyyy-MM-dd hh:mm:ss"). A mapped column
// the staging table lacks throws SheetImportError before anything is added.
RepairItemImportResult ImportRepairItems(vcl::Connection& conn, const QMap<QString, QString>& mapping,
                                         const QString& batch, const QString& user, const QString& now,
                                         const std::function<void(int, const QString&)>& progress = {});
// Deletes the items of one import batch; the number deleted.
int DeleteRepairItemBatch(vcl::Connection& conn, const QString& batch);

// The demo account sets' workshop rows (labour items, workers, a vehicle file); does nothing
// where the set has labour items already.
void SeedWorkshopDemo(vcl::Connection& conn);

}  // namespace dealer::repair
