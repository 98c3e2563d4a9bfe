// Vehicle files (RepairCustomer): saving one vehicle, its plate presets, and the further
// vehicles of one member card (RepairCustomer_Mx). No widget here; the forms call these.
//
// A plate names one vehicle file. Saving checks the plate and writes in one
// transaction, and the unique index on the plate stops a second station that saved the
// same plate in between. Changing the plate of a file carries the new plate to the
// member named by the old one and to every repair order of the old plate, in the same
// transaction: a failure anywhere leaves all three as they were.
#pragma once
#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "vcl/data.h"

namespace dealer::repair {

// The columns of a vehicle file that its form edits (dates "yyyy-MM-dd", empty = unset).
struct VehicleRecord {
  QString cphm, cx, cxfl, syxz, cp, csys, fdjh, vinh, dph;
  QString khmc, khdm, dz, lxr, lxdh, yb, khzh, khyh, sh, xyed;
  QString bdh, tbdw, tbfs, tbrq, txrq, nsrq, jxznsrq, srrq, ccbh, ccrq, gmrq, bxdqrq, ssqy, bz;
  QString car_date;  // registration date
};

enum class VehicleSave {
  Saved,
  EmptyPlate,  // "【车牌号码】不能为空！"
  PlateTaken,  // " 该车牌号码已存在，请重新输入！"
};

// The messages of the outcomes above ("" for Saved).
QString VehicleSaveMessage(VehicleSave outcome);

// Adds the vehicle (no editId; car_name = `user`) or changes the file `editId`, whose
// plate was `oldPlate` when the edit began. In an edit, the member whose name is the old
// plate gets the new plate, and the repair orders of the old plate get the new plate,
// owner and vehicle data. The plate initials and owner initials are derived here. A
// database failure throws vcl::DbError and changes nothing.
VehicleSave SaveVehicle(vcl::Connection& conn, const VehicleRecord& v, std::optional<qlonglong> editId,
                        const QString& oldPlate, const QString& user);

// The vehicle picker's filters (empty: no condition). Exact mode compares whole texts;
// fuzzy mode finds the text anywhere, "%" and "_" standing for themselves. Plate and
// owner also match their initials.
struct VehicleFilter {
  QString cphm, khmc, khdm, lxr, lxdh;
  bool exact = false;
};
struct VehicleSearchSql {
  QString sql;
  vcl::Params params;
};
// The one statement of a search, ordered by id.
VehicleSearchSql VehicleSearch(const VehicleFilter& f);

// The plate prefixes in their order, and the default one ("" when none is marked).
QStringList PlatePrefixes(vcl::Connection& conn);
QString DefaultPlatePrefix(vcl::Connection& conn);
// Marks `prefix` as the only default, in one transaction.
void SetDefaultPlatePrefix(vcl::Connection& conn, const QString& prefix);

// A further vehicle of a member card.
struct CardVehicle {
  QString cphm, lxr, lxdh, bz;
};
enum class CardVehicleSave {
  Saved,
  EmptyPlate,  // "车牌号码不能为空！"
  PlateTaken,  // "此车牌号码【<plate>】己存在"
  NoCard,      // no card to add it to: nothing happens
};
QString CardVehicleSaveMessage(CardVehicleSave outcome, const QString& plate);
// Adds the plate to the card `cardGuestId` or changes the row `editId`; a plate is unique
// within one card only. `now` is "yyyy-MM-dd hh:mm:ss".
CardVehicleSave SaveCardVehicle(vcl::Connection& conn, std::optional<qlonglong> cardGuestId, const CardVehicle& v,
                                std::optional<qlonglong> editId, const QString& user, const QString& now);

// ---------------------------------------------------------------- the vehicle list

// The list's search: text inputs matched by the one mode (contains, or equal when
// exact; plate and owner also by their initials), and two date ranges ("yyyy-MM-dd",
// empty = unticked): both ends from..to, only the start that day, only the end up to it.
struct VehicleListFilter {
  QString cphm, khmc, lxr, bdh;
  bool exact = false;
  QString txFrom, txTo;    // insurance expiry (txrq)
  QString regFrom, regTo;  // registration (car_date)
};
struct VehicleListSql {
  QString sql;  // without its order clause (ListSql)
  vcl::Params params;
  QString periodText;  // the insurance period as printouts caption it
};
VehicleListSql VehicleListSearch(const VehicleListFilter& f);
inline const QString kVehicleListOrder = QStringLiteral(" order by id desc, khmc asc");

// Adds a vehicle file for every plate of the repair orders that has none (the first
// order of a plate gives its data; orders without a plate are passed over), in one
// transaction; the number added.
int ExtractVehiclesFromRepairs(vcl::Connection& conn);

// ---------------------------------------------------------------- Excel import

// The import's target columns with their captions, in the order of the choosers E_1 to
// E_27 (E_1, the plate, is required).
const QVector<std::pair<QString, QString>>& VehicleImportColumns();  // (caption, column)
struct VehicleImportResult {
  int rows = 0, added = 0, existing = 0, empty = 0, failed = 0;  // empty: rows without a plate
};
// Imports the staging rows of "RepairCustomer" with `mapping` (target column -> staging
// column; "cphm" required; an unmapped credit limit is "0", other unmapped columns
// empty) in one transaction, under the batch number `batch`. A plate already on file,
// or seen earlier in the sheet, is skipped; so is a row without a plate, and vehicle
// files without a plate from before stay. car_name is the importing user, car_date the
// day and car_time the moment of `now` ("yyyy-MM-dd hh:mm:ss"). A mapped column the
// staging table lacks throws SheetImportError before anything is added.
VehicleImportResult ImportVehicleFiles(vcl::Connection& conn, const QMap<QString, QString>& mapping,
                                       const QString& batch, const QString& user, const QString& now,
                                       const std::function<void(int, const QString&)>& progress = {});
// Deletes the vehicle files of one import batch; the number deleted.
int DeleteVehicleBatch(vcl::Connection& conn, const QString& batch);

}  // namespace dealer::repair
