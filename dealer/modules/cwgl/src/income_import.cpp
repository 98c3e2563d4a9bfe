/*
 * Turns the staged rows of a spreadsheet into IncomeExpend entries, as income or as expense by the
 * kind given. IncomeImportPlan describes the import (target, columns, texts), and its run callback
 * passes the chosen mapping to ImportIncomeEntries. That function writes inside one transaction
 * under a table lock. A bad date ends the whole run, while a bad amount or a refused insert just
 * counts as a failed row.
 */
#include "dealer/cwgl/income_import.h"

#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/session.h"
#include "dealer/sheet_import.h"

namespace dealer::cwgl {

QString IncomeImportTarget(EntryKind kind) { return kind == EntryKind::Income ? "Income" : "Expend"; }

namespace {

// The date part of a cell as the sheet copy writes it ("yyyy-MM-dd", maybe with a time)
// or as typed ("yyyy/M/d"); invalid when it reads as no date.
QDate CellDate(const QString& text) {
  // "2024-03-05 00:00" and "2024-03-05T00:00" both become "2024-03-05". A leading blank would
  // leave an empty day, so no date.
  const QString day = text.section(' ', 0, 0).section('T', 0, 0);
  for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
    const QDate d = QDate::fromString(day, f);
    if (d.isValid()) return d;
  }
  return {};
}

// The batch number itself, or with "-n" appended when an earlier run of the kind has it.
QString FreeBatch(vcl::Connection& conn, const QString& lb, const QString& batch) {
  QString b = batch;
  // The suffix goes on the original number: with "A" and "A-2" taken the result is "A-3". The
  // caller must hold the table lock, or another station could take the number between this count
  // and the insert.
  for (int n = 2; conn.Scalar("select count(*) from IncomeExpend where lb = :lb and drph = :b", {{"lb", lb}, {"b", b}})
                      .toInt() > 0;
       ++n)
    b = batch + "-" + QString::number(n);
  return b;
}

}  // namespace

IncomeImportResult ImportIncomeEntries(vcl::Connection& conn, EntryKind kind, const QMap<QString, QString>& mapping,
                                       const QString& batch, const std::function<void(int, const QString&)>& progress) {
  const EntryKindInfo& k = KindInfo(kind);
  if (mapping.value("rq").trimmed().isEmpty()) throw SheetImportError("日期一项不能为空！");
  if (mapping.value("xmmc").trimmed().isEmpty()) throw SheetImportError("项目名称一项不能为空！");
  const QStringList targets{"rq", "xmmc", k.amountCol, "jsr", "zffs", "bz"};
  // The two lists run in parallel: mapped[c] names the target of rows[i][c]. A target without a
  // source column is left out of both.
  QStringList mapped, staging;
  for (const QString& t : targets)
    if (!mapping.value(t).trimmed().isEmpty()) {
      mapped << t;
      staging << mapping.value(t).trimmed();
    }
  const QVector<QStringList> rows = StagingRows(conn, IncomeImportTarget(kind), staging);
  IncomeImportResult r;
  r.rows = rows.size();
  const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  // The lock belongs to this transaction and comes before FreeBatch, so the number found stays
  // free until the commit.
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "IncomeExpend");
  r.batch = FreeBatch(conn, k.lb, batch);
  const QString sql = "insert into IncomeExpend (drph, lb, rq, xmmc, xmmc_jm, " + k.amountCol +
                      ", jsr, zffs, bz, car_name, car_time) values (:drph, :lb, :rq, :xmmc, :jm, :je, :jsr, :zffs, :bz, "
                      ":user, :time)";
  for (int i = 0; i < rows.size(); ++i) {
    QMap<QString, QString> v;
    for (int c = 0; c < mapped.size(); ++c) v[mapped[c]] = ImportValue(rows[i][c]);
    const QDate date = CellDate(v["rq"]);
    if (progress) progress(i, v["rq"] + " " + v["xmmc"]);
    // The whole run is undone: a sheet is imported all or not at all.
    if (!date.isValid()) throw SheetImportError(("“" + v["rq"] + "”不是有效的日期！").toStdString());
    // An empty or unmapped amount is entered as 0; text that does not parse fails just this row.
    const QString amount = v.value(k.amountCol).isEmpty() ? "0" : v.value(k.amountCol);
    const std::optional<Decimal> je = Decimal::Parse(amount);
    if (!je) {
      ++r.failed;
      continue;
    }
    vcl::Params p{{"drph", r.batch}, {"lb", k.lb},       {"rq", date.toString("yyyy-MM-dd")},
                  {"xmmc", v["xmmc"]}, {"jm", GetPinyinInitials(v["xmmc"])}, {"je", *je},
                  {"jsr", v["jsr"]},  {"zffs", v["zffs"]}, {"bz", v["bz"]}, {"user", Login().CurUserName},
                  {"time", now}};
    if (InsertImportRow(conn, sql, p)) ++r.added;
    else ++r.failed;
  }
  tx.Commit();
  return r;
}

jczl::SheetImportPlan IncomeImportPlan(EntryKind kind) {
  const EntryKindInfo& k = KindInfo(kind);
  jczl::SheetImportPlan s;
  s.formName = k.form + "_excel";
  s.caption = "Excel导入其他" + k.word;
  s.target = IncomeImportTarget(kind);
  s.columns = {{"日期", "rq"}, {"项目名称", "xmmc"}, {k.word + "金额", k.amountCol},
               {"经手人", "jsr"}, {"支付方式", "zffs"}, {"备注", "bz"}};
  s.confirm = "是否确认要将Excel数据导入其他" + k.word + "？";
  s.requiredMessage = "日期一项不能为空！";
  // The kind is captured by value because the callback runs after this function has returned.
  s.run = [kind](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    const IncomeImportResult r = ImportIncomeEntries(c, kind, m, batch, progress);
    return jczl::SheetImportPlan::Outcome{r.added, 0, r.failed};
  };
  return s;
}

}  // namespace dealer::cwgl
