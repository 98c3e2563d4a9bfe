// Excel imports of the partner files.
#include "dealer/khgl/partner_import.h"

#include <QDateTime>
#include <QSet>

#include "dealer/function_unit.h"
#include "dealer/khgl/partners.h"
#include "dealer/session.h"
#include "dealer/params.h"
#include "dealer/sheet_import.h"

namespace dealer::khgl {

// Anything but customers and suppliers is treated as members, here and in PartnerImportColumns;
// the two must agree, as one gives the table and the other its columns.
QString PartnerImportTarget(PartnerFile file) {
  switch (file) {
    case PartnerFile::Customers: return "Customer";
    case PartnerFile::Suppliers: return "Supplier";
    default: return "CustomerMember";
  }
}

// Pairs of sheet caption and table column. The first pair has a special role: ImportPartners takes
// its column as the key, so khmc identifies customers and suppliers and kh identifies members. The
// lists are static, so the returned reference stays valid.
const QVector<std::pair<QString, QString>>& PartnerImportColumns(PartnerFile file) {
  static const QVector<std::pair<QString, QString>> customers = {
      {"客户名称", "khmc"}, {"客户代码", "khdm"}, {"客户级别", "khlb"}, {"联系人", "lxr"}, {"联系电话", "lxdh"},
      {"公司传真", "gscz"}, {"邮政编码", "yzbm"}, {"电子邮箱", "dzyx"}, {"公司网址", "gswz"}, {"公司地址", "gsdz"},
      {"公司税号", "gssh"}, {"公司帐号", "gszh"}, {"开户银行", "khyh"}, {"公司备注", "gabz"}};
  // Derived from the customers' list, so a column added there reaches suppliers too. Inserting one
  // among the first three would shift the positions used here.
  static const QVector<std::pair<QString, QString>> suppliers = [] {
    auto s = customers;
    s.removeAt(2);  // suppliers have no level
    s[0].first = "供应商名称";
    s[1].first = "代码";
    return s;
  }();
  static const QVector<std::pair<QString, QString>> members = {
      {"会员卡号", "kh"},     {"会员编号", "khdm"},  {"会员类别", "khlb"},   {"联系人", "lxr"},
      {"联系电话", "lxdh"},   {"生日", "sr"},        {"会员来源", "khly"},   {"经手人", "ywy"},
      {"备注", "gswz"},       {"办卡日期", "car_rq"}, {"会员性别", "xb"},     {"车牌号码", "khmc"},
      {"会员价等级", "khlb_xs"}, {"联系地址", "lxdz"}, {"电子邮箱", "dzyx"},   {"QQ号码", "qq"},
      {"积分", "qcjf"},       {"会员卡密码", "mm"},  {"会员卡余额", "yck"}};
  switch (file) {
    case PartnerFile::Customers: return customers;
    case PartnerFile::Suppliers: return suppliers;
    default: return members;
  }
}

// Copies the mapped staging columns into the partner table in one transaction. Each row ends in
// exactly one count: of 10 rows with 1 empty, 2 duplicates and 1 failed, 6 are added.
PartnerImportResult ImportPartners(vcl::Connection& conn, PartnerFile file, const QMap<QString, QString>& mapping,
                                   const QString& batch, const std::function<void(int, const QString&)>& progress) {
  PartnerImportResult r;
  r.batch = batch;
  const auto& columns = PartnerImportColumns(file);
  const QString table = PartnerImportTarget(file);
  const QString key = columns[0].second;
  if (mapping.value(key).trimmed().isEmpty()) throw SheetImportError("the key column is not mapped");
  // Filled side by side: the value at position c of a staging row goes to targets[c], so both
  // lists must keep the same order and length.
  QStringList targets, staging;
  for (const auto& [caption, column] : columns)
    if (!mapping.value(column).trimmed().isEmpty()) {
      targets << column;
      staging << mapping.value(column).trimmed();
    }
  const QVector<QStringList> rows = StagingRows(conn, table, staging);
  r.rows = rows.size();
  const QDateTime now = QDateTime::currentDateTime();
  vcl::Transaction tx(conn);
  const WubiCoder wubi(conn);
  // The keys already in the table, read once and extended with each row added, so a key repeated
  // within the sheet is caught as well as one stored earlier.
  QSet<QString> listed;
  {
    vcl::Query q(conn);
    q.SetSQL(QStringLiteral("select %1 from %2").arg(key, table)).Open();
    for (q.First(); !q.Eof(); q.Next()) listed.insert(q.Fields(0).AsString());
  }
  for (int i = 0; i < rows.size(); ++i) {
    QMap<QString, QString> v;
    // Every column gets a value, mapped or not, so the inserts name the same columns for each row.
    for (const auto& [caption, column] : columns) v[column] = QString();
    if (file == PartnerFile::Members) v["qcjf"] = v["yck"] = "0";
    for (int c = 0; c < targets.size(); ++c) v[targets[c]] = ImportValue(rows[i][c]);
    if (file == PartnerFile::Members) {
      // The zeros set before the copy cover unmapped columns; these cover a mapped column whose
      // cell is blank.
      if (v["qcjf"].isEmpty()) v["qcjf"] = "0";
      if (v["yck"].isEmpty()) v["yck"] = "0";
    }
    const QString k = v[key];
    // Reported before the row is judged, with a position counted from 0, so skipped rows advance
    // the progress too.
    if (progress) progress(i, k);
    if (k.isEmpty()) {
      ++r.empty;
      continue;
    }
    // A known key is skipped, not updated; the stored partner keeps its values.
    if (listed.contains(k)) {
      ++r.duplicates;
      continue;
    }
    {
      vcl::Params p;
      for (auto it = v.begin(); it != v.end(); ++it) p.Set(it.key(), it.value());
      p.Set("drph", batch);
      QStringList cols = v.keys();
      cols << "drph";
      if (file == PartnerFile::Members) {
        const MemberCode code = NextMemberCode(conn);
        const QString stored = v["mm"].isEmpty() ? QString() : MemberPasswordForStorage(v["mm"]);
        // mm, qcjf and yck already stand in cols through v, so only their values are replaced
        // here. The columns appended below are the ones v lacks; naming one twice would break the
        // insert.
        p.Set("mm", stored).Set("mm2", stored);
        p.Set("qcjf", Decimal::ParseOr0(v["qcjf"])).Set("yck", Decimal::ParseOr0(v["yck"]));
        p.Set("khbs", "1").Set("host_dept", Login().CurDept).Set("host_id", Params().HostId);
        p.Set("code_id", code.codeId).Set("up_dm", code.upDm).Set("khmc_jm", GetPinyinInitials(v["khmc"]));
        p.Set("oper_no", Login().CurOperNo).Set("oper_name", Login().CurOperName).Set("oper_dept", Login().CurDept);
        p.Set("oper_date", now.toString("yyyy-MM-dd")).Set("oper_time", now.toString("yyyy-MM-dd hh:mm:ss"));
        cols << "mm2" << "khbs" << "host_dept" << "host_id" << "code_id" << "up_dm" << "khmc_jm" << "oper_no"
             << "oper_name" << "oper_dept" << "oper_date" << "oper_time";
      } else {
        p.Set("khmc_jm", GetPinyinInitials(k)).Set("khmc_wbjm", wubi.Code(k)).Set("car_name", Login().CurUserName);
        p.Set("car_date", now.toString("yyyy-MM-dd")).Set("car_time", now.toString("yyyy-MM-dd hh:mm:ss"));
        cols << "khmc_jm" << "khmc_wbjm" << "car_name" << "car_date" << "car_time";
      }
      // Both lists come from cols, so names and placeholders match in order: kh and mm give "(kh,
      // mm) values (:kh, :mm)". The first colon is in the template, the others in the separator.
      if (!InsertImportRow(conn, QStringLiteral("insert into %1 (%2) values (:%3)").arg(table, cols.join(", "), cols.join(", :")),
                           p)) {
        ++r.failed;
        continue;
      }
      // Only after a successful insert, so a later row with the same key is still tried when this
      // one failed.
      listed.insert(k);
      ++r.added;
    }
  }
  // Only this batch is cleaned; the member kept under "A0" is never touched.
  conn.Exec(QStringLiteral("delete from %1 where drph = :ph and coalesce(%2, '') = ''%3")
                .arg(table, key, file == PartnerFile::Members ? " and up_dm <> 'A0'" : ""),
            {{"ph", batch}});
  tx.Commit();
  return r;
}

}  // namespace dealer::khgl
