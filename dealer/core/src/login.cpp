/*
 * Carries out the steps behind the login form: opening the default database, listing users and
 * account sets, moving to another set and checking the password. OpenStep comes first, since it
 * opens the two connections the rest work on: Conn for the set in use and Conn_zt for the default
 * database, where the sets are listed. A switch changes chosenDb_ and chosenName_ only once it has
 * succeeded, and a good password check copies them into the session's login values, from which the
 * status texts are made.
 */
#include "dealer/login.h"

#include <QDate>
#include <QDir>
#include <QDateTime>

#include "dealer/backup.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/rights.h"
#include "dealer/schema_version.h"
#include "dealer/session.h"

namespace dealer {

LoginController::LoginController(ConnectionSettings settings) : settings_(std::move(settings)) {}

void UpgradeOpenedSet(vcl::Connection& conn, const QString& database) {
  schema::UpgradeAccountSet(conn, [&] {
    // Into the backup folder of the set's parameters, else "BackUp" in the data folder.
    const QString folder = BackupFolderOf(conn);
    QString written, error;
    // If the folder cannot be made, the backup is not tried and error stays empty; the message
    // below then names the folder instead. Throwing is the callback's way to report failure, as it
    // returns nothing.
    if (!QDir().mkpath(folder) ||
        !BackupDatabaseToFolder(conn, folder, database, QDateTime::currentDateTime(), &written, &error))
      throw vcl::DbError(QStringLiteral("帐套[%1]需要升级，升级前的备份失败，帐套未作改动：%2")
                             .arg(database, error.isEmpty() ? "备份文件夹不能建立：" + folder : error));
  });
}

void LoginController::OpenStep() {
  TData& d = Data();
  d.Conn.Close();
  d.Conn_zt.Close();
  OpenDatabase(d.Conn, settings_, kDefaultDb);
  UpgradeOpenedSet(d.Conn, kDefaultDb);
  d.Conn_zt.Open(settings_.Params(kDefaultDb));
  MutableLogin().CurDbName = kDefaultDb;
  chosenDb_ = kDefaultDb;
  chosenName_ = kDefaultSetName;
  LoadUsers();
}

// Reads through the connection of the set in use, so it has to run again after each change of set;
// otherwise the names of the former set would remain.
void LoginController::LoadUsers() {
  users_.clear();
  vcl::Query& q = Data().Query_cx;
  q.SetSQL("select MC from TableUsers where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*' order by ID");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) users_ << q.FieldByName("MC").AsString();
  q.Close();
}

const std::vector<AccountSetRow>& LoginController::AccountSets() {
  // A flag and not the size marks the list as read, so an empty table is not queried again at each
  // call.
  if (setsLoaded_) return sets_;
  vcl::Query q(Data().Conn_zt);
  q.SetSQL("select id, ztbm, ztmc, sjkmc from SystemAccountSet order by ztbm");
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    sets_.push_back({q.FieldByName("ztbm").AsString(), q.FieldByName("ztmc").AsString(),
                     q.FieldByName("sjkmc").AsString(), q.FieldByName("id").AsString()});
  setsLoaded_ = true;
  return sets_;
}

void LoginController::SwitchAccountSet(const AccountSetRow& set) {
  TData& d = Data();
  // The list may be older than the set: another station may have deleted it since, and a
  // new set may have taken its database name.
  const QVariant listed = d.Conn_zt.Scalar("select ztmc from SystemAccountSet where id = :id and sjkmc = :db",
                                           {{"id", set.id}, {"db", set.sjkmc}});
  // No row with both this id and this database name is left. Dropping the cached list makes the
  // next AccountSets call read it again.
  if (!listed.isValid()) {
    sets_.clear();
    setsLoaded_ = false;
    throw vcl::DbError("帐套[" + set.ztmc + "]已不存在，请重新选择帐套！");
  }
  const QString name = listed.toString();  // renamed meanwhile: the name it has now
  const vcl::ConnectionParams target = settings_.Params(set.sjkmc);  // refuses odd names first
  // Taken before Conn is closed, for the way back in the catch block.
  const vcl::ConnectionParams previous = d.Conn.Parameters();
  d.Conn.Close();
  try {
    d.Conn.Open(target);
    UpgradeOpenedSet(d.Conn, set.sjkmc);
    LoadUsers();
  } catch (...) {
    // Stay where we were, so that the user can pick another set.
    d.Conn.Close();
    // A second failure is swallowed here, so that the throw below passes on the first error, which
    // tells why the switch failed.
    try {
      d.Conn.Open(previous);
      LoadUsers();
    } catch (...) {
    }
    throw;
  }
  d.Conn_zt.Close();
  d.Conn_zt.Open(settings_.Params(kDefaultDb));
  chosenDb_ = set.sjkmc;
  chosenName_ = name;
  switched_ = true;
  MutableLogin().CurDbName = set.sjkmc;
}

LoginController::Result LoginController::Check(const QString& user, const QString& password) {
  if (user.isEmpty()) return Result::EmptyUser;
  if (password.isEmpty()) return Result::EmptyPassword;
  auto row = CheckUserPassword(Data().Conn, user, password, true);
  if (!row) return Result::Wrong;
  user_ = *row;
  SetLoginValues(*row);
  return Result::Ok;
}

void LoginController::SetLoginValues(const UserRow& row) {
  LoginValues& l = MutableLogin();
  l.CurUserName = row.MC;
  l.CurMakerName = row.MC;
  l.CurOperNo = row.DM;
  l.CurDept.clear();
  l.CurOperName = row.MC;
  l.CurSuperFlag = row.CJGLY_BS;
  l.CurAccountSet = chosenName_;
  l.CurDbName = chosenDb_;
  // A holder of this right gets a condition that is true for every record, and no user name to
  // filter by.
  if (HoldsRight(row.QX, "273")) {
    l.CurRecordFilter = " 1=1";
    l.RecordFilterUser.clear();
  } else {
    l.RecordFilterUser = row.MC;
    l.CurRecordFilter = RecordFilterSql();
  }
}

QString StatusDateText() {
  return "[业务日期] " + QDate::currentDate().toString("yyyy年MM月dd日") + "  " + GetWeekdayName();
}
QString StatusUserText() {
  return "[当前用户:" + Login().CurUserName + "]  [当前帐套:" + Login().CurAccountSet + "]";
}
QString StatusMakerText() { return QStringLiteral("Sorvane软件: www.sorvane.example  "); }

}  // namespace dealer
