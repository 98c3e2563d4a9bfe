#include "dealer/rk/stock_edit.h"

#include <QVariant>
#include <memory>
#include <vector>

#include "dealer/function_unit.h"
#include "dealer/rk/stock_log.h"
#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

DeleteOutcome DeleteOne(vcl::Connection& conn, qlonglong stockId, const QStringList& keyColumns, bool force,
                        const LogStamp& stamp) {
  // The row's lock first: a line being written on it meanwhile (which holds the row for
  // its key) is waited for and then counts as business.
  if (!conn.Scalar("select id from Stock where id = :id" + conn.dialect().ForUpdate(), {{"id", stockId}}).isValid())
    return DeleteOutcome::NotFound;
  if (!force && PartHasBusiness(conn, stockId, keyColumns)) return DeleteOutcome::HasBusiness;
  LogStockRow(conn, stockId, LogEntry::Deleted, stamp.operName, stamp.now);
  conn.Exec("delete from Stock where id = :id", {{"id", stockId}});
  return DeleteOutcome::Deleted;
}

}  // namespace

bool PartHasBusiness(vcl::Connection& conn, qlonglong stockId, const QStringList& keyColumns) {
  QStringList terms;
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"})
    if (keyColumns.contains(QString(c))) terms << "l." + QString(c) + " = s." + c;
  const QString match = terms.isEmpty() ? "1 = 1" : terms.join(" and ");
  for (const char* table : {"StorageList", "SalesList", "RepairSalesList"}) {
    const QString sql = "select 1 from Stock s where s.id = :id and exists (select 1 from " + QString(table) +
                        " l where " + match + ")";
    if (conn.Scalar(sql, {{"id", stockId}}).isValid()) return true;
  }
  return false;
}

DeleteOutcome DeleteStockRow(vcl::Connection& conn, qlonglong stockId, const QStringList& keyColumns, bool force,
                             const LogStamp& stamp) {
  vcl::Transaction t(conn);
  const DeleteOutcome outcome = DeleteOne(conn, stockId, keyColumns, force, stamp);
  t.Commit();
  return outcome;
}

BatchDeleteResult DeleteImportBatch(vcl::Connection& conn, const QString& drph, const QStringList& keyColumns,
                                    const LogStamp& stamp) {
  vcl::Transaction t(conn);
  vcl::Query q(conn);
  q.SetSQL("select id, pjbm, pjmc from Stock where drph = :b order by id").Bind("b", drph).Open();
  BatchDeleteResult r;
  for (; !q.Eof(); q.Next()) {
    const qlonglong id = q.FieldByName("id").AsLargeInt();
    if (DeleteOne(conn, id, keyColumns, false, stamp) == DeleteOutcome::Deleted)
      ++r.deleted;
    else
      r.kept << q.FieldByName("pjbm").AsString() + " " + q.FieldByName("pjmc").AsString();
  }
  t.Commit();
  return r;
}

void SetStopped(vcl::Connection& conn, qlonglong stockId, bool stopped) {
  conn.Exec("update Stock set isstop = :s where id = :id", {{"s", stopped ? "√" : ""}, {"id", stockId}});
}

int RebuildShortCodes(vcl::Connection& conn, ShortCode code) {
  QString target, source;
  switch (code) {
    case ShortCode::NamePinyin: target = "pjmc_jm", source = "pjmc"; break;
    case ShortCode::NameWubi: target = "pjmc_wbjm", source = "pjmc"; break;
    case ShortCode::ModelPinyin: target = "cx_jm", source = "cx"; break;
    case ShortCode::CommonModelPinyin: target = "tycx_jm", source = "tycx"; break;
  }
  vcl::Transaction t(conn);
  vcl::Query q(conn);
  q.SetSQL("select id, " + source + " from Stock order by id desc").Open();
  std::vector<std::pair<qlonglong, QString>> rows;
  for (; !q.Eof(); q.Next()) rows.emplace_back(q.FieldByName("id").AsLargeInt(), q.FieldByName(source).AsString());
  const bool wubi = code == ShortCode::NameWubi;
  std::unique_ptr<WubiCoder> coder;
  if (wubi) coder = std::make_unique<WubiCoder>(conn);
  for (const auto& [id, text] : rows) {
    const QString value = wubi ? coder->Code(text) : GetPinyinInitials(text);
    conn.Exec("update Stock set " + target + " = :v where id = :id", {{"v", value}, {"id", id}});
  }
  t.Commit();
  return int(rows.size());
}

}  // namespace dealer::rk
