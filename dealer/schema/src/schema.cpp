#include "dealer/schema.h"

#include <QDate>
#include <QRegularExpression>

#include "dealer/schema_version.h"
#include "vcl/dialect.h"

namespace dealer::schema {

// Filled by the build from sql/*.sql (generated source).
extern const char* const kScriptNames[];
extern const char* const kScriptTexts[];
extern const int kScriptCount;
extern const char kWubiTable[];
extern const int kWubiCount;

namespace {

QString BlobType(vcl::Engine e) { return e == vcl::Engine::PostgreSQL ? "bytea" : "blob"; }

// Names stay unquoted throughout: PostgreSQL folds them to lower case, SQLite ignores case.
QString Expand(const QString& sql, const vcl::Dialect& d) {
  QString out = sql;
  static const QRegularExpression identity(R"(\{\{identity (\w+)\}\})");
  QRegularExpressionMatch m;
  while ((m = identity.match(out)).hasMatch())
    out.replace(m.capturedStart(), m.capturedLength(), d.IdentityColumn(m.captured(1).toLower()));
  out.replace("{{blob}}", BlobType(d.engine()));
  out.replace("{{decimal}}", d.DecimalType());
  // A view is made when missing on SQLite and replaced by the same text on PostgreSQL,
  // which has no "IF NOT EXISTS" for views.
  out.replace("{{create view}}", d.engine() == vcl::Engine::PostgreSQL ? "CREATE OR REPLACE VIEW" : "CREATE VIEW IF NOT EXISTS");
  // A line that begins with "{{postgresql}}" is a statement of PostgreSQL's alone.
  static const QRegularExpression pgOnly(R"(^\{\{postgresql\}\}([^\n]*)$)", QRegularExpression::MultilineOption);
  out.replace(pgOnly, d.engine() == vcl::Engine::PostgreSQL ? "\\1" : "");
  return out;
}

void InsertRow(vcl::Connection& conn, const QString& table,
               const std::vector<std::pair<QString, QVariant>>& values) {
  QStringList cols, marks;
  vcl::Params p;
  for (const auto& [c, v] : values) {
    cols << c;
    marks << ":" + c;
    p.Set(c, v);
  }
  conn.Exec("insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", p);
}

}  // namespace

QString ExpandMarkers(const QString& sql, vcl::Engine engine) { return Expand(sql, vcl::Dialect(engine)); }

std::vector<Script> Scripts(vcl::Engine engine) {
  vcl::Dialect d(engine);
  std::vector<Script> out;
  for (int i = 0; i < kScriptCount; ++i)
    out.push_back({QString::fromUtf8(kScriptNames[i]), Expand(QString::fromUtf8(kScriptTexts[i]), d)});
  return out;
}

void ApplySchema(vcl::Connection& conn) {
  // "already exists, skipping" notices of PostgreSQL are noise here.
  if (conn.engine() == vcl::Engine::PostgreSQL) conn.Exec("set client_min_messages = warning");
  for (const Script& s : Scripts(conn.engine())) conn.ExecScript(s.sql);
}

std::vector<std::pair<QString, QString>> WubiTable() {
  std::vector<std::pair<QString, QString>> out;
  out.reserve(kWubiCount);
  const QString all = QString::fromUtf8(kWubiTable);
  for (const QString& line : all.split('\n', Qt::SkipEmptyParts)) {
    if (line.size() < 2) continue;
    int n = line[0].isHighSurrogate() ? 2 : 1;
    out.emplace_back(line.left(n), line.mid(n));
  }
  return out;
}

std::vector<std::pair<QString, QString>> DictionarySeed() {
  return {
      {"仓库", "总仓库"},   {"单位", "个"},         {"单位", "件"},         {"单位", "套"},
      {"单位", "只"},       {"单位", "瓶"},         {"单位", "升"},         {"产地", "原厂"},
      {"产地", "国产"},     {"产地", "进口"},       {"配件分类", "发动机"}, {"配件分类", "底盘"},
      {"配件分类", "电器"}, {"配件分类", "车身"},   {"配件分类", "油品"},   {"结算方式", "现金"},
      {"结算方式", "刷卡"}, {"结算方式", "转账"},   {"结算方式", "挂账"},   {"发票种类", "不开票"},
      {"发票种类", "普通发票"}, {"发票种类", "增值税发票"}, {"发货方式", "自提"}, {"发货方式", "送货"},
      {"打包方式", "纸箱"}, {"货位", "A01"},        {"业务员", "业务员一"},
      {"结算方式", "充值卡"},  // a stored-value card pays a repair order by this name
  };
}

void Seed(vcl::Connection& conn, const SeedOptions& o, const QString& allRights) {
  if (conn.Scalar("select count(*) from TableUsers").toInt() > 0) return;
  const QString today = o.today.isEmpty() ? QDate::currentDate().toString("yyyy-MM-dd") : o.today;

  InsertRow(conn, "TableUsers",
            {{"DM", "1"}, {"MC", o.adminName}, {"MC_JM", ""}, {"MM", o.adminPasswordStored},
             {"SYXT_YESNO", "YES"}, {"GLY_YESNO", "是"}, {"CJGLY_BS", "*Y*"}, {"QX", allRights},
             {"BZ", "系统管理员"}});
  // Every other column takes its column default.
  InsertRow(conn, "ParameterPrice", {{"cqjzrq", today}, {"kcjcrq", today}});
  InsertRow(conn, "RepairParameterPrint", {{"car_name", o.adminName}});
  InsertRow(conn, "CompanyInfo", {{"gsmc", o.companyName}});

  // Settlement methods: sl "1" paid at once, "0" on account; invoice kinds: tax percent.
  int bh = 0;
  for (const auto& [lb, mc] : DictionarySeed()) {
    QString sl;
    if (lb == "结算方式") sl = mc == "挂账" ? "0" : "1";
    if (lb == "发票种类") sl = mc == "增值税发票" ? "13" : (mc == "普通发票" ? "3" : "0");
    InsertRow(conn, "DataDictionary", {{"lb", lb}, {"mc", mc}, {"bh", QString::number(++bh)}, {"sl", sl}});
  }
  InsertRow(conn, "DataDictionaryRepair", {{"lb", "管理费比例"}, {"mc", "管理费比例"}, {"sl", "0"}});
  InsertRow(conn, "DataDictionaryRepair", {{"lb", "税金比例"}, {"mc", "税金比例"}, {"sl", "0"}});
  for (const char* kind : {"普通维修", "保养", "事故维修", "保修"})
    InsertRow(conn, "DataDictionaryRepair", {{"lb", "维修方式"}, {"mc", QString::fromUtf8(kind)}});
  InsertRow(conn, "Ver", {{"ver", "V12"}, {"oper_time", today}});

  if (o.wubi) {
    // Many rows per statement keeps PostgreSQL round trips few.
    const auto table = WubiTable();
    const int batch = 400;
    for (size_t start = 0; start < table.size(); start += batch) {
      size_t end = std::min(table.size(), start + batch);
      QStringList marks;
      vcl::Params p;
      for (size_t i = start; i < end; ++i) {
        marks << "(?, ?)";
        p.Add(table[i].first).Add(table[i].second);
      }
      conn.Exec("insert into ChinaWbM (CH_HZ, CH_WBJM) values " + marks.join(", "), p);
    }
  }
}

void CreateAccountSet(vcl::Connection& conn, const SeedOptions& o, const QString& allRights) {
  vcl::Transaction t(conn);
  const bool fresh = StoredSchemaVersion(conn) < 0;  // an older set is upgraded, not stamped
  ApplySchema(conn);
  Seed(conn, o, allRights);
  if (fresh) WriteSchemaVersion(conn, ProgramSchemaVersion());
  t.Commit();
}

}  // namespace dealer::schema
