// The name lists of the master data: car models (DataDictionary rows of category "车型")
// and part names (AccessoriesName). Their Excel imports, the deletion of one import
// batch again, and filling the part names from the part files and the stock.
#pragma once
#include <QString>
#include <functional>

#include "vcl/data.h"

namespace dealer {

enum class NameList { CarModels, PartNames };

// The import target of a list: the staging table is "<target>_Exceltable", the mapping
// table "<target>_Excel" ("Cx", "AccessoriesName").
QString NameListTarget(NameList list);
// The target column the mapping names ("mc", "pjmc").
QString NameListColumn(NameList list);

struct NameImportResult {
  QString batch;      // drph of the rows added
  int rows = 0;       // staging rows read
  int added = 0;      // names added
  int duplicates = 0; // names already listed (or repeated in the sheet), not added again
  int empty = 0;      // rows whose mapped cell was empty
  int failed = 0;     // rows whose insert failed
};

// Copies the staging column `column` into the list, one transaction for the whole
// import: each value (blanks and control characters cut off) is added once with the
// batch number `batch` unless the list already holds it. A failing row is counted and
// left out; afterwards the rows of this batch with an empty name are removed. A
// `column` the staging table lacks throws SheetImportError before anything is added.
// `progress` (may be empty) is told each row's number from 0 and value.
NameImportResult ImportNameList(vcl::Connection& conn, NameList list, const QString& column, const QString& batch,
                                const std::function<void(int, const QString&)>& progress = {});

// Deletes the list's rows of an import batch; returns how many. Only the car models
// (category "车型") or only the part names are touched.
int DeleteNameBatch(vcl::Connection& conn, NameList list, const QString& batch);

enum class PartNameSource { Attributes, Stock };
// Adds to AccessoriesName each name of the source that is not listed yet, once, with
// its pinyin initials from the source; returns how many were added. Empty names are
// left out.
int FillPartNames(vcl::Connection& conn, PartNameSource source);

}  // namespace dealer
