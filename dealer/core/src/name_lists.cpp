// Imports, batch deletes and fills of the car-model and part-name lists.
#include "dealer/name_lists.h"

#include "dealer/function_unit.h"
#include "dealer/sheet_import.h"
#include "vcl/dialect.h"

namespace dealer {

// For car models this is only the name ImportNameList hands to StagingRows; the models themselves
// are stored in DataDictionary. For part names the staging target and the table share one name.
QString NameListTarget(NameList list) {
  return list == NameList::CarModels ? QStringLiteral("Cx") : QStringLiteral("AccessoriesName");
}
QString NameListColumn(NameList list) {
  return list == NameList::CarModels ? QStringLiteral("mc") : QStringLiteral("pjmc");
}

namespace {

const QString kCarModel = QStringLiteral("车型");

// Looks through the same connection the import inserts on, so a name added earlier in the run is
// found too. Car models need the lb condition because DataDictionary also holds other categories.
bool Listed(vcl::Connection& conn, NameList list, const QString& name) {
  if (list == NameList::CarModels)
    return conn.Scalar(conn.dialect().Limit("SELECT id FROM DataDictionary WHERE lb = :lb AND mc = :mc", 1),
                       {{"lb", kCarModel}, {"mc", name}})
        .isValid();
  return conn.Scalar(conn.dialect().Limit("SELECT id FROM AccessoriesName WHERE pjmc = :mc", 1), {{"mc", name}})
      .isValid();
}

// Stores the batch in drph, which is what DeleteNameBatch later matches on. A false result is
// counted by the caller as a failed row and the loop goes on.
bool Insert(vcl::Connection& conn, NameList list, const QString& name, const QString& batch, const WubiCoder& wubi) {
  if (list == NameList::CarModels)
    return InsertImportRow(conn, "INSERT INTO DataDictionary (drph, lb, mc, mc_jm) VALUES (:ph, :lb, :mc, :jm)",
              {{"ph", batch}, {"lb", kCarModel}, {"mc", name}, {"jm", GetPinyinInitials(name)}});
  return InsertImportRow(conn, "INSERT INTO AccessoriesName (drph, pjmc, pjmc_jm, pjmc_wbjm) VALUES (:ph, :mc, :jm, :wb)",
              {{"ph", batch}, {"mc", name}, {"jm", GetPinyinInitials(name)}, {"wb", wubi.Code(name)}});
}

}  // namespace

NameImportResult ImportNameList(vcl::Connection& conn, NameList list, const QString& column, const QString& batch,
                                const std::function<void(int, const QString&)>& progress) {
  NameImportResult r;
  r.batch = batch;
  const QVector<QStringList> rows = StagingRows(conn, NameListTarget(list), {column});
  r.rows = rows.size();
  vcl::Transaction tx(conn);
  const WubiCoder wubi(conn);
  // Each row ends in exactly one counter. With B already listed, the rows A, blank, A, B give one
  // added, one empty and two duplicates, provided the insert of A succeeds.
  for (int i = 0; i < rows.size(); ++i) {
    const QString name = ImportValue(rows[i].value(0));
    // Called before the checks, with a zero-based index, so blank and duplicate rows move the
    // progress too.
    if (progress) progress(i, name);
    if (name.isEmpty()) {
      ++r.empty;
      continue;
    }
    if (Listed(conn, list, name)) {
      ++r.duplicates;
      continue;
    }
    if (Insert(conn, list, name, batch, wubi))
      ++r.added;
    else
      ++r.failed;
  }
  // Only this batch's rows are cleaned: an empty name entered by hand stays.
  if (list == NameList::CarModels)
    conn.Exec("DELETE FROM DataDictionary WHERE lb = :lb AND drph = :ph AND COALESCE(mc, '') = ''",
              {{"lb", kCarModel}, {"ph", batch}});
  else
    conn.Exec("DELETE FROM AccessoriesName WHERE drph = :ph AND COALESCE(pjmc, '') = ''", {{"ph", batch}});
  tx.Commit();
  return r;
}

int DeleteNameBatch(vcl::Connection& conn, NameList list, const QString& batch) {
  if (list == NameList::CarModels)
    return conn.Exec("DELETE FROM DataDictionary WHERE lb = :lb AND drph = :ph", {{"lb", kCarModel}, {"ph", batch}});
  return conn.Exec("DELETE FROM AccessoriesName WHERE drph = :ph", {{"ph", batch}});
}

// Adds in one statement the names AccessoriesName lacks; entries already there stay as they are.
// GROUP BY yields one row per name, and MIN settles differing initials: AB, AC and AB under one
// name give AB. Null names drop out, since a comparison with null is not true. No drph is written,
// so these rows are not tied to an import batch.
int FillPartNames(vcl::Connection& conn, PartNameSource source) {
  const QString table = source == PartNameSource::Attributes ? QStringLiteral("Attributes") : QStringLiteral("Stock");
  vcl::Transaction tx(conn);
  const int n = conn.Exec(QStringLiteral("INSERT INTO AccessoriesName (pjmc, pjmc_jm, pjmc_wbjm) "
                                         "SELECT s.pjmc, MIN(s.pjmc_jm), '' FROM %1 s "
                                         "WHERE s.pjmc <> '' AND NOT EXISTS "
                                         "(SELECT 1 FROM AccessoriesName a WHERE a.pjmc = s.pjmc) "
                                         "GROUP BY s.pjmc")
                              .arg(table));
  tx.Commit();
  return n;
}

}  // namespace dealer
