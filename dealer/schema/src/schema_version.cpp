#include "dealer/schema_version.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "dealer/schema.h"
#include "vcl/dialect.h"

namespace dealer::schema {

namespace {

bool Pg(const vcl::Connection& conn) { return conn.engine() == vcl::Engine::PostgreSQL; }

QSet<QString> TableNames(vcl::Connection& conn) {
  QSet<QString> out;
  for (const QStringList& row : conn.TextRows(vcl::Dialect(conn.engine()).ListTables())) out.insert(row.value(0).toLower());
  return out;
}

// Lower-case names in the table's order, generated columns among them (SQLite's
// table_info leaves those out, and they would be added a second time).
QStringList ColumnNames(vcl::Connection& conn, const QString& table) {
  const QString sql = Pg(conn) ? QStringLiteral("select column_name from information_schema.columns where "
                                                "table_schema = current_schema() and table_name = :t order by ordinal_position")
                               : QStringLiteral("select name from pragma_table_xinfo(:t) order by cid");
  QStringList out;
  for (const QStringList& row : conn.TextRows(sql, {{"t", Pg(conn) ? table.toLower() : table}}))
    out << row.value(0).toLower();
  return out;
}

QString Quoted(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

QString TooNew(int found) {
  return QStringLiteral("帐套的数据版本（%1）比本程序的（%2）新，本程序不能打开它。请安装新版程序后再登录这个帐套。")
      .arg(found)
      .arg(ProgramSchemaVersion());
}

// Two stations upgrading one set take turns: SQLite's transaction holds the write lock
// from its start; PostgreSQL takes a lock of the transaction's length, held by one
// session at a time (the version table may not exist yet to be locked).
void LockForUpgrade(vcl::Connection& conn) {
  if (Pg(conn)) conn.Scalar("select pg_advisory_xact_lock(5287001)");
}

// The views of the scripts, in the order they are made.
QStringList ViewNames(vcl::Engine engine) {
  static const QRegularExpression view(R"(CREATE (?:OR REPLACE )?VIEW (?:IF NOT EXISTS )?(\w+))");
  QStringList out;
  for (const Script& s : Scripts(engine))
    for (auto it = view.globalMatch(s.sql); it.hasNext();) out << it.next().captured(1);
  return out;
}

void DropViews(vcl::Connection& conn) {
  if (Pg(conn)) conn.Exec("set client_min_messages = warning");
  const QStringList views = ViewNames(conn.engine());
  // Those made later may stand on those made earlier: the later go first.
  for (auto it = views.crbegin(); it != views.crend(); ++it)
    conn.Exec("drop view if exists " + *it + (Pg(conn) ? " cascade" : ""));
}

// Version 1: the schema as it stood when versions came in, reached from any earlier build.
void Baseline(vcl::Connection& conn) {
  DropViews(conn);
  AddMissingColumns(conn);
  ApplySchema(conn);  // missing tables, indexes and the views
}

// Version 2: the repair reminders read the stop marks as '0' (running) or '1' (stopped);
// orders were made with them empty and so were never reminded of.
void RepairReminderMarks(vcl::Connection& conn) {
  for (const char* column : {"sfyy", "hfyy"}) {
    SetColumnDefault(conn, "Repair", column, "0");
    conn.Exec(QStringLiteral("update Repair set %1 = '0' where %1 = ''").arg(column));
  }
}

// Version 4: the part look-up's indexes in code point order on PostgreSQL.
void AddBytewiseLookupIndexes(vcl::Connection& conn) { AddMissingIndexes(conn); }

// Version 5: sales settlements keep what they did to the customer's stored deposit, so that
// cancelling one can undo it. Heads written before keep 0 and change no deposit when cancelled.
void AddSettlementDepositColumn(vcl::Connection& conn) { AddMissingColumns(conn); }

// Version 6: a top-up of a customer's stored deposit in the customer file leaves a row of
// the money, read by the cash lists. Top-ups made before left none.
void AddCustomerMoneyTable(vcl::Connection& conn) { ApplySchema(conn); }

}  // namespace

const std::vector<UpgradeStep>& UpgradeSteps() {
  static const std::vector<UpgradeStep> steps = {
      {1, "tables, columns, indexes and views of the first versioned schema", Baseline},
      {2, "repair orders' reminder marks default to '0'", RepairReminderMarks},
      {3, "the member book's product lines show their bill's remark", RemakeViews},
      {4, "the part look-up's indexes compare byte by byte on PostgreSQL", AddBytewiseLookupIndexes},
      {5, "sales settlements keep the change of the customer's stored deposit", AddSettlementDepositColumn},
      {6, "the customer file's deposit top-ups keep a row of the money", AddCustomerMoneyTable},
  };
  return steps;
}

int ProgramSchemaVersion() { return UpgradeSteps().back().version; }

int StoredSchemaVersion(vcl::Connection& conn) {
  const QSet<QString> tables = TableNames(conn);
  if (!tables.contains("schemaversion")) return tables.contains("tableusers") ? 0 : -1;
  const QVariant v = conn.Scalar("select max(version) from SchemaVersion");
  return v.isNull() ? 0 : v.toInt();
}

void WriteSchemaVersion(vcl::Connection& conn, int version) {
  conn.Exec("create table if not exists SchemaVersion (version integer NOT NULL, upgraded text NOT NULL DEFAULT '')");
  conn.Exec("delete from SchemaVersion");
  conn.Exec("insert into SchemaVersion (version, upgraded) values (:v, :t)",
            {{"v", version}, {"t", QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")}});
}

int UpgradeAccountSet(vcl::Connection& conn, const std::function<void()>& backup) {
  const int found = StoredSchemaVersion(conn);
  if (found < 0) throw vcl::DbError(QStringLiteral("这个数据库不是帐套（没有用户表），不能打开。"));
  if (found > ProgramSchemaVersion()) throw vcl::DbError(TooNew(found));
  if (found == ProgramSchemaVersion()) return found;
  if (backup) backup();
  for (const UpgradeStep& step : UpgradeSteps()) {
    if (step.version <= found) continue;
    vcl::Transaction t(conn);
    LockForUpgrade(conn);
    const int now = StoredSchemaVersion(conn);
    if (now > ProgramSchemaVersion()) throw vcl::DbError(TooNew(now));
    if (now >= step.version) continue;  // another station took this step meanwhile
    try {
      step.run(conn);
      WriteSchemaVersion(conn, step.version);
    } catch (const vcl::DbError& e) {
      throw vcl::DbError(QStringLiteral("帐套升级到数据版本 %1 失败，帐套仍是版本 %2：%3")
                             .arg(step.version)
                             .arg(now)
                             .arg(e.Message()));
    }
    t.Commit();
  }
  return found;
}

void AddMissingColumns(vcl::Connection& conn) {
  static const QRegularExpression table(R"(CREATE TABLE IF NOT EXISTS (\w+) \((.*?)\n\);)",
                                        QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression copy(R"(CREATE TABLE IF NOT EXISTS (\w+) AS SELECT \* FROM (\w+) WHERE 1 = 0;)");
  static const QSet<QString> constraints = {"PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "CONSTRAINT"};
  const QSet<QString> tables = TableNames(conn);
  QHash<QString, QHash<QString, QString>> types;  // table -> column -> type, as the scripts give them
  for (const Script& s : Scripts(conn.engine())) {
    for (auto it = table.globalMatch(s.sql); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QString name = m.captured(1);
      const bool exists = tables.contains(name.toLower());  // else the scripts make it whole
      const QStringList have = exists ? ColumnNames(conn, name) : QStringList();
      for (QString line : m.captured(2).split('\n')) {
        const int comment = line.indexOf("--");
        if (comment >= 0) line.truncate(comment);
        line = line.trimmed();
        if (line.endsWith(',')) line.chop(1);
        const QString column = line.section(' ', 0, 0).remove('"');
        if (column.isEmpty() || constraints.contains(column.toUpper())) continue;
        types[name.toLower()][column.toLower()] = line.section(' ', 1, 1);
        if (!exists || have.contains(column.toLower())) continue;
        if (!Pg(conn)) line.replace(QRegularExpression(R"(\bSTORED$)"), "VIRTUAL");
        conn.Exec("alter table " + name + " add column " + line);
      }
    }
    // An archive made as a copy of a live table takes the live table's new columns, in
    // the live table's order, as plain columns like those of the copy.
    for (auto it = copy.globalMatch(s.sql); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const QString archive = m.captured(1), live = m.captured(2);
      if (!tables.contains(archive.toLower()) || !tables.contains(live.toLower())) continue;
      const QStringList have = ColumnNames(conn, archive);
      for (const QString& column : ColumnNames(conn, live)) {
        if (have.contains(column)) continue;
        const QString type = types.value(live.toLower()).value(column, QStringLiteral("text"));
        conn.Exec("alter table " + archive + " add column " + column + " " + type);
      }
    }
  }
}

void AddMissingIndexes(vcl::Connection& conn) {
  if (Pg(conn)) conn.Exec("set client_min_messages = warning");
  static const QRegularExpression index(R"(^\s*CREATE INDEX IF NOT EXISTS\b)", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression comments(R"(^\s*--[^\n]*\n)", QRegularExpression::MultilineOption);
  for (const Script& s : Scripts(conn.engine()))
    for (QString statement : vcl::SplitStatements(s.sql, conn.engine()))
      if (index.match(statement.remove(comments)).hasMatch()) conn.Exec(statement);
}

void RemakeViews(vcl::Connection& conn) {
  DropViews(conn);
  ApplySchema(conn);
}

void SetColumnDefault(vcl::Connection& conn, const QString& table, const QString& column, const QString& value) {
  if (Pg(conn)) {
    conn.Exec(QStringLiteral("alter table %1 alter column %2 set default %3").arg(table, column, Quoted(value)));
    return;
  }
  // SQLite: the default lives in the table's text in sqlite_master, which may be edited for
  // a default (the stored rows do not change), within the transaction and with the
  // schema's version raised so that every connection reads the table again.
  const QVariant sql =
      conn.Scalar("select sql from sqlite_master where type = 'table' and lower(name) = lower(:t)", {{"t", table}});
  if (!sql.isValid()) throw vcl::DbError("no table " + table);
  const QRegularExpression definition(
      QStringLiteral(R"((^|[\s,(])(%1\s[^,]*?\bDEFAULT\s+)('(?:[^']|'')*'|[^\s,)]+))").arg(column),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = definition.match(sql.toString());
  if (!m.hasMatch()) throw vcl::DbError("no default of " + table + "." + column);
  if (m.captured(3) == Quoted(value)) return;
  QString changed = sql.toString();
  changed.replace(m.capturedStart(3), m.capturedLength(3), Quoted(value));
  const int schemaVersion = conn.Scalar("pragma schema_version").toInt();
  conn.Exec("pragma writable_schema = on");
  conn.Exec("update sqlite_master set sql = :s where type = 'table' and lower(name) = lower(:t)",
            {{"s", changed}, {"t", table}});
  conn.Exec(QStringLiteral("pragma schema_version = %1").arg(schemaVersion + 1));
  conn.Exec("pragma writable_schema = off");
}

}  // namespace dealer::schema
