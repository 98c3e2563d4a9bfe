#include "dealer/account_sets.h"

#include <algorithm>
#include <iterator>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dealer/database_files.h"
#include "dealer/function_unit.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "vcl/dialect.h"

namespace dealer::accountsets {

namespace {

AccountSet RowOf(const vcl::Query& q) {
  return {q.FieldByName("id").AsString(),   q.FieldByName("ztbm").AsString(), q.FieldByName("ztmc").AsString(),
          q.FieldByName("cjsj").AsString(), q.FieldByName("sjkmc").AsString(), q.FieldByName("sjkbs").AsString()};
}

// The list's write lock for the rest of the open transaction.
void LockList(vcl::Connection& zt) { vcl::LockTableForWrite(zt, "SystemAccountSet"); }

// A server connection for creating and dropping databases.
vcl::ConnectionParams ServerParams(const vcl::ConnectionParams& zt) {
  vcl::ConnectionParams admin = zt;
  admin.database = "postgres";
  return admin;
}

void DropDatabase(const vcl::ConnectionParams& zt, const QString& database) {
  const vcl::ConnectionParams p = SetParams(zt, database);
  if (p.engine == vcl::Engine::SQLite) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const QString f = p.database + suffix;
      if (QFile::exists(f) && !QFile::remove(f)) throw vcl::DbError("cannot remove " + f);
    }
    return;
  }
  vcl::Connection server;
  server.Open(ServerParams(zt));
  server.Exec("drop database " + vcl::Dialect::QuoteIdent(database));
}

}  // namespace

std::vector<AccountSet> List(vcl::Connection& zt) {
  vcl::Query q(zt);
  q.SetSQL("select * from SystemAccountSet order by id");
  q.Open();
  std::vector<AccountSet> out;
  for (; !q.Eof(); q.Next()) out.push_back(RowOf(q));
  return out;
}

std::optional<Clash> ClashWith(const AccountSet& set, const std::vector<AccountSet>& others) {
  for (const bool code : {true, false}) {
    const QString value = (code ? set.ztbm : set.ztmc).trimmed();
    for (const AccountSet& o : others) {
      if ((code ? o.ztbm : o.ztmc).trimmed() != value) continue;
      return Clash{code, code ? "【帐套编号】[" + value + "]已被帐套[" + o.ztmc + "]使用，请重新输入！"
                              : "【帐套名称】[" + value + "]已被编号为[" + o.ztbm + "]的帐套使用，请重新输入！"};
    }
  }
  return std::nullopt;
}

RenameResult RenameSets(vcl::Connection& zt, const std::vector<Rename>& renames) {
  using Kind = RenameResult::Kind;
  vcl::Transaction tx(zt);
  LockList(zt);
  std::vector<AccountSet> after = List(zt);
  const auto listed = [&after](const QString& id) {
    return std::find_if(after.begin(), after.end(), [&id](const AccountSet& s) { return s.id == id; });
  };
  for (const Rename& r : renames) {
    const auto set = listed(r.id);
    if (set == after.end()) return {Kind::Missing, r.id, {}};
    if (set->ztbm != r.readCode || set->ztmc != r.readName) return {Kind::Changed, r.id, {}};
    set->ztbm = r.code;
    set->ztmc = r.name;
  }
  for (const Rename& r : renames) {
    std::vector<AccountSet> others;
    std::copy_if(after.begin(), after.end(), std::back_inserter(others),
                 [&r](const AccountSet& s) { return s.id != r.id; });
    if (const std::optional<Clash> clash = ClashWith(*listed(r.id), others)) return {Kind::Clashes, r.id, *clash};
  }
  for (const Rename& r : renames)
    zt.Exec("update SystemAccountSet set ztbm = :bm, ztmc = :mc where id = :id",
            {{"bm", r.code}, {"mc", r.name}, {"id", r.id}});
  tx.Commit();
  return {};
}

int NextSetNumber(vcl::Connection& zt) {
  const QVariant newest =
      zt.Scalar("select sjkmc from SystemAccountSet where sjkbs = 'NO' order by id desc limit 1");
  if (!newest.isValid() || newest.isNull()) return 1;
  QString rest = newest.toString();
  rest.remove(kDefaultDb, Qt::CaseSensitive);
  bool ok = false;
  const int n = rest.toInt(&ok);
  if (!ok) throw vcl::DbError(QStringLiteral("'%1' is not a valid integer value").arg(rest));
  return n + 1;
}

vcl::ConnectionParams SetParams(const vcl::ConnectionParams& zt, const QString& database) {
  if (!IsPlainDatabaseName(database)) throw vcl::DbError("not a database name: " + database);
  vcl::ConnectionParams p = zt;
  if (p.engine == vcl::Engine::SQLite) p.database = QFileInfo(zt.database).dir().filePath(database + ".db");
  else p.database = database;
  return p;
}

CreateResult CreateSet(vcl::Connection& zt, const QString& ztbm, const QString& ztmc, const schema::SeedOptions& seed) {
  vcl::Transaction tx(zt);
  LockList(zt);
  AccountSet set;
  set.ztbm = ztbm;
  set.ztmc = ztmc;
  if (std::optional<Clash> clash = ClashWith(set, List(zt))) return {std::move(clash), {}};
  set.sjkmc = kDefaultDb + QString::number(NextSetNumber(zt));
  set.sjkbs = "NO";
  set.cjsj = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
  const vcl::ConnectionParams p = SetParams(zt.Parameters(), set.sjkmc);

  // The database: a new one only.
  if (p.engine == vcl::Engine::SQLite) {
    if (QFileInfo::exists(p.database)) throw vcl::DbError(QStringLiteral("数据库[%1]已经存在！").arg(set.sjkmc));
  } else {
    vcl::Connection server;
    server.Open(ServerParams(zt.Parameters()));
    server.Exec("create database " + vcl::Dialect::QuoteIdent(set.sjkmc));
  }
  try {
    {
      vcl::Connection conn;
      conn.Open(p);
      schema::CreateAccountSet(conn, seed, AllRightsText());
    }
    zt.Exec("insert into SystemAccountSet (ztbm, ztmc, cjsj, sjkmc, sjkbs) values (:bm, :mc, :sj, :db, 'NO')",
            {{"bm", set.ztbm}, {"mc", set.ztmc}, {"sj", set.cjsj}, {"db", set.sjkmc}});
    set.id = zt.Scalar("select id from SystemAccountSet where sjkmc = :db order by id desc limit 1",
                       {{"db", set.sjkmc}}).toString();
    tx.Commit();
  } catch (...) {
    try {
      DropDatabase(zt.Parameters(), set.sjkmc);
    } catch (...) {
    }
    throw;
  }
  return {std::nullopt, set};
}

DeleteResult DeleteSet(vcl::Connection& zt, const QString& id, const QString& currentDb) {
  vcl::Transaction tx(zt);
  LockList(zt);
  vcl::Query q(zt);
  q.SetSQL("select * from SystemAccountSet where id = :id");
  q.Bind("id", id);
  q.Open();
  if (q.IsEmpty()) return DeleteResult::Missing;
  const AccountSet set = RowOf(q);
  q.Close();
  if (set.sjkmc == currentDb) return DeleteResult::InUse;
  if (set.sjkbs != "NO" || set.sjkmc == kDefaultDb) return DeleteResult::BaseSet;
  const vcl::ConnectionParams p = SetParams(zt.Parameters(), set.sjkmc);
  zt.Exec("delete from SystemAccountSet where id = :id", {{"id", id}});
  // The row goes only together with its database.
  if (p.engine == vcl::Engine::SQLite) {
    DatabaseFileAside file(p.database);
    switch (file.state()) {
      case DatabaseFileAside::State::InUse: return DeleteResult::InUseElsewhere;
      case DatabaseFileAside::State::Failed: throw vcl::DbError("cannot move " + p.database);
      case DatabaseFileAside::State::Missing: break;  // gone already: only the row is left
      case DatabaseFileAside::State::Aside:
        if (!file.Remove()) throw vcl::DbError("cannot remove " + p.database);
        break;
    }
    DropDatabase(zt.Parameters(), set.sjkmc);  // what SQLite left at the file's name
  } else {
    vcl::Connection server;
    server.Open(ServerParams(zt.Parameters()));
    // Asked first: the server waits a few seconds for the sessions to leave before it refuses.
    if (SessionsOn(server, set.sjkmc) > 0) return DeleteResult::InUseElsewhere;
    try {
      server.Exec("drop database " + vcl::Dialect::QuoteIdent(set.sjkmc));
    } catch (const vcl::DbError& e) {
      if (e.NativeCode() == QLatin1String("55006")) return DeleteResult::InUseElsewhere;  // connected meanwhile
      throw;
    }
  }
  tx.Commit();
  return DeleteResult::Deleted;
}

}  // namespace dealer::accountsets
