// smsdesk's local database: settings, tables, users, phrases, gateway account and sent log.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "dealer/database_files.h"
#include "dealer/function_unit.h"
#include "dealer/programs.h"
#include "dealer/session.h"
#include "smsdesk/ops.h"
#include "vcl/dialect.h"

namespace smsdesk {

// ================================================================ settings

Settings Settings::Read(const QString& iniPath) {
  Settings s;
  if (!QFileInfo::exists(iniPath)) return s;
  QSettings ini(iniPath, QSettings::IniFormat);
  auto take = [&ini](const char* key, QString& value) { value = ini.value(QLatin1String(key), value).toString(); };
  take("Gateway/Address", s.gatewayAddress);
  take("Gateway/Namespace", s.gatewayNamespace);
  take("Demo/UserID", s.demoUserId);
  take("Demo/Account", s.demoAccount);
  take("Maker/Web", s.makerWeb);
  take("Setup/FirstUser", s.firstUser);
  take("Setup/FirstPassword", s.firstPassword);
  take("Recipients/Engine", s.recipientEngine);
  take("Recipients/DataFolder", s.recipientDataFolder);
  return s;
}

Environment& Env() {
  static Environment env{Settings{}, [] { return dealer::sms::GetIServicesSoap(true); }};
  return env;
}

void UseSettings(const Settings& settings) {
  dealer::sms::GatewaySettings g = dealer::sms::CurrentGatewaySettings();
  g.serviceAddress = settings.gatewayAddress.toStdString();
  g.ns = settings.gatewayNamespace.toStdString();
  dealer::sms::SetGatewaySettings(g);
  Env().settings = settings;
  Env().proxy = [] { return dealer::sms::GetIServicesSoap(true); };
}

QString HandedNumbers(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(dealer::kSmsNumbersOption);
  return at >= 1 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

// ================================================================ local database

namespace {

// The tables of the file the original program was delivered with. Every table has an
// automatically numbered id; CJGLY_BS defaults to "*N*" so that users added by the users
// form appear in the login list.
const char* const kTables[] = {
    "create table if not exists TableUsers (ID integer primary key autoincrement, DM text, MC text, MC_JM text, "
    "MM text, SYXT_YESNO text, GLY_YESNO text, CJGLY_BS text default '*N*', QX text, BZ text)",
    "create table if not exists infoCommonly (id integer primary key autoincrement, bt text, bt_jm text, "
    "bt_wbjm text, nr text, oper_wm text, oper_no text, oper_name text)",
    "create table if not exists InfoConfig (id integer primary key autoincrement, fwqmc text, dlyhm text, dlmm text, "
    "rjfl text, rjbb text, sjkmc text, bdmc text, bdzd text, bdzd2 text)",
    "create table if not exists InformationNum (id integer primary key autoincrement, zcfwq text, zchm text, "
    "zcmm text, oper_wm text, oper_no text, oper_name text)",
    "create table if not exists Information (id integer primary key autoincrement, mob text, info text, num integer, "
    "oper_no text, oper_name text, oper_dept text, oper_date text, oper_time text, xm text, dw text)",
};

QString Contains(const QString& text) { return "%" + dealer::LikeEscape(text) + "%"; }


}  // namespace

namespace {
// Whether the file is an SQLite database (a program or other file of that name is not).
bool IsDatabaseFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}
}  // namespace

LocalFiles PlaceLocalFiles(const QString& workingFolder, const QString& dataFolder) {
  QDir().mkpath(dataFolder);
  const QDir data(dataFolder), old(workingFolder);
  LocalFiles files{data.filePath(kDatabaseFile), data.filePath(kSettingsFile)};
  if (QFileInfo(old.absolutePath()) == QFileInfo(data.absolutePath())) return files;
  const QString oldDatabase = old.filePath(kDatabaseFile);
  if (!QFileInfo::exists(files.database) && IsDatabaseFile(oldDatabase)) {
    // One with an unfinished transaction's journal stays where it is, to be rolled back there,
    // and so does one that an older smsdesk still has open: it would keep its journal beside
    // the old name.
    if (QFileInfo::exists(oldDatabase + "-journal") || dealer::FileOpenByAnyProcess(oldDatabase) ||
        !QFile::rename(oldDatabase, files.database))
      files.database = oldDatabase;
  }
  const QString oldSettings = old.filePath(kSettingsFile);
  if (!QFileInfo::exists(files.settings) && QFileInfo(oldSettings).isFile() && !QFile::rename(oldSettings, files.settings))
    files.settings = oldSettings;
  return files;
}

void OpenLocalDatabase(vcl::Connection& conn, const QString& path, const Settings& settings) {
  vcl::ConnectionParams p;
  p.engine = vcl::Engine::SQLite;
  p.database = path;
  conn.Open(p);
  vcl::Transaction t(conn);
  const bool fresh = !conn.Scalar("select name from sqlite_master where type = 'table' and name = 'TableUsers'").isValid();
  for (const char* sql : kTables) conn.Exec(QString::fromUtf8(sql));
  if (fresh && !settings.firstUser.isEmpty()) {
    conn.Exec("insert into TableUsers (DM, MC, MC_JM, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX, BZ) "
              "values ('0001', :mc, :jm, :mm, 'YES', '是', '*Y*', '', '')",
              {{"mc", settings.firstUser},
               {"jm", dealer::GetPinyinInitials(settings.firstUser)},
               {"mm", dealer::HashPassword(settings.firstPassword)}});
  }
  t.Commit();
}

// ================================================================ users

QStringList LoginUsers(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("select MC from TableUsers where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*' order by ID");
  q.Open();
  QStringList names;
  for (q.First(); !q.Eof(); q.Next()) names << q.Fields(0).AsString();
  return names;
}

std::optional<dealer::UserRow> LogIn(vcl::Connection& conn, const QString& name, const QString& password) {
  std::optional<dealer::UserRow> row = dealer::CheckUserPassword(conn, name, password, true);
  if (!row) return row;
  dealer::LoginValues& v = dealer::MutableLogin();
  v.CurUserName = row->MC;
  v.CurMakerName = row->MC;  // the change-password and lock forms name the user by it
  v.CurOperName = row->MC;
  v.CurOperNo = row->DM;
  v.CurDept.clear();
  v.CurSuperFlag = row->CJGLY_BS;
  return row;
}

std::vector<dealer::UserRow> ListUsers(vcl::Connection& conn, UserList which) {
  QString sql = "select ID, DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX, BZ from TableUsers";
  if (which == UserList::Ordinary) sql += " where CJGLY_BS = '*N*'";
  if (which == UserList::EnabledOrdinary) sql += " where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*'";
  vcl::Query q(conn);
  q.SetSQL(sql + " order by ID");
  q.Open();
  std::vector<dealer::UserRow> rows;
  for (q.First(); !q.Eof(); q.Next()) rows.push_back(dealer::ReadUserRow(q));
  return rows;
}

bool DisabledOrdinaryNamed(vcl::Connection& conn, const QString& name) {
  return conn.Scalar("select ID from TableUsers where MC = :mc and SYXT_YESNO = 'NO' and CJGLY_BS = '*N*'",
                     {{"mc", name}})
      .isValid();
}

bool ReenableUsersNamed(vcl::Connection& conn, const QString& name) {
  return conn.Exec("update TableUsers set SYXT_YESNO = 'YES' where MC = :mc", {{"mc", name}}) > 0;
}

void AddUser(vcl::Connection& conn, const UserFields& f) {
  conn.Exec("insert into TableUsers (DM, MC, MC_JM, MM, SYXT_YESNO, GLY_YESNO, BZ) "
            "values (:dm, :mc, :jm, :mm, :yn, :gly, :bz)",
            {{"dm", f.DM},
             {"mc", f.MC},
             {"jm", dealer::GetPinyinInitials(f.MC)},
             {"mm", dealer::HashPassword(f.password)},
             {"yn", f.SYXT_YESNO},
             {"gly", f.GLY_YESNO},
             {"bz", f.BZ}});
}

bool UpdateUser(vcl::Connection& conn, qlonglong id, const UserFields& f) {
  vcl::Params p{{"mc", f.MC},
                {"jm", dealer::GetPinyinInitials(f.MC)},
                {"yn", f.SYXT_YESNO},
                {"gly", f.GLY_YESNO},
                {"bz", f.BZ},
                {"id", id}};
  QString sql = "update TableUsers set MC = :mc, MC_JM = :jm, SYXT_YESNO = :yn, GLY_YESNO = :gly, BZ = :bz";
  if (!f.password.isEmpty()) {  // an empty box keeps the stored password
    sql += ", MM = :mm";
    p.Set("mm", dealer::HashPassword(f.password));
  }
  return conn.Exec(sql + " where ID = :id", p) > 0;
}

void DeleteUser(vcl::Connection& conn, qlonglong id) { conn.Exec("delete from TableUsers where ID = :id", {{"id", id}}); }

// ================================================================ phrases

namespace {
std::vector<Phrase> ReadPhrases(vcl::Query& q) {
  std::vector<Phrase> rows;
  for (q.First(); !q.Eof(); q.Next())
    rows.push_back({q.FieldByName("id").AsLargeInt(), q.FieldByName("bt").AsString(), q.FieldByName("bt_jm").AsString(),
                    q.FieldByName("bt_wbjm").AsString(), q.FieldByName("nr").AsString()});
  return rows;
}

// " and col = :p" or " and col like :p" for a trimmed filter that is not empty.
void AddTextCondition(QString& sql, vcl::Params& p, const QString& column, const QString& filter, bool exact) {
  const QString text = filter.trimmed();
  if (text.isEmpty()) return;
  sql += exact ? " and " + column + " = :" + column : " and " + column + " like :" + column + " escape '\\'";
  p.Set(column, exact ? text : Contains(text));
}
}  // namespace

std::vector<Phrase> QueryPhrases(vcl::Connection& conn, const QString& bt, const QString& nr, bool exact) {
  QString sql = "select id, bt, bt_jm, bt_wbjm, nr from infoCommonly where 1 = 1";
  vcl::Params p;
  AddTextCondition(sql, p, "bt", bt, exact);
  AddTextCondition(sql, p, "nr", nr, exact);
  vcl::Query q(conn);
  q.SetSQL(sql + " order by id");
  q.Bind(p);
  q.Open();
  return ReadPhrases(q);
}

void AddPhrase(vcl::Connection& conn, const QString& bt, const QString& nr) {
  conn.Exec("insert into infoCommonly (bt, bt_jm, nr, oper_wm, oper_no, oper_name) values (:bt, :jm, :nr, '', '', '')",
            {{"bt", bt}, {"jm", dealer::GetPinyinInitials(bt)}, {"nr", nr}});
}

bool UpdatePhrase(vcl::Connection& conn, qlonglong id, const QString& bt, const QString& nr) {
  return conn.Exec("update infoCommonly set bt = :bt, bt_jm = :jm, nr = :nr where id = :id",
            {{"bt", bt}, {"jm", dealer::GetPinyinInitials(bt)}, {"nr", nr}, {"id", id}}) > 0;
}

void DeletePhrase(vcl::Connection& conn, qlonglong id) { conn.Exec("delete from infoCommonly where id = :id", {{"id", id}}); }

std::vector<Phrase> FindPhrases(vcl::Connection& conn, const QString& text) {
  vcl::Query q(conn);
  q.SetSQL("select id, bt, bt_jm, bt_wbjm, nr from infoCommonly where bt like :t escape '\\' "
           "or bt_jm like :t escape '\\' or bt_wbjm like :t escape '\\' order by id");
  q.Bind("t", Contains(text));
  q.Open();
  return ReadPhrases(q);
}

int LocateByInitials(const std::vector<Phrase>& rows, const QString& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].bt_jm.startsWith(text, Qt::CaseInsensitive)) return static_cast<int>(i);
  return 0;
}

// ================================================================ gateway account

GatewayAccount LoadAccount(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("select id, zcfwq, zchm, zcmm from InformationNum order by id desc");
  q.Open();
  GatewayAccount a;
  if (q.IsEmpty()) return a;
  a.id = q.FieldByName("id").AsLargeInt();
  a.userId = q.FieldByName("zcfwq").AsString();
  a.account = q.FieldByName("zchm").AsString();
  a.password = dealer::UnprotectForMachine(q.FieldByName("zcmm").AsString());
  return a;
}

bool SaveAccount(vcl::Connection& conn, const GatewayAccount& a) {
  vcl::Params p{{"id", a.userId}, {"acc", a.account}, {"pw", dealer::ProtectForMachine(a.password)}};
  if (a.id != 0) {
    p.Set("row", a.id);
    return conn.Exec("update InformationNum set zcfwq = :id, zchm = :acc, zcmm = :pw where id = :row", p) > 0;
  }
  conn.Exec("insert into InformationNum (zcfwq, zchm, zcmm, oper_wm, oper_no, oper_name) "
            "values (:id, :acc, :pw, '', '', '')",
            p);
  return true;
}

// ================================================================ sent log

std::vector<LogRow> QueryLog(vcl::Connection& conn, const LogFilter& f) {
  QString sql = "select id, mob, info, num, oper_no, oper_name, oper_dept, oper_date, oper_time, xm, dw "
                "from Information where 1 = 1";
  vcl::Params p;
  AddTextCondition(sql, p, "mob", f.mob, f.exact);
  AddTextCondition(sql, p, "info", f.info, f.exact);
  if (f.from.isValid() && f.to.isValid()) {
    sql += " and oper_date >= :d1 and oper_date <= :d2";
  } else if (f.from.isValid()) {
    sql += " and oper_date = :d1";
  } else if (f.to.isValid()) {
    sql += " and oper_date <= :d2";
  }
  if (f.from.isValid()) p.Set("d1", vcl::Dialect::DateText(f.from));
  if (f.to.isValid()) p.Set("d2", vcl::Dialect::DateText(f.to));
  vcl::Query q(conn);
  q.SetSQL(sql + " order by id desc");
  q.Bind(p);
  q.Open();
  std::vector<LogRow> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    LogRow r;
    r.id = q.FieldByName("id").AsLargeInt();
    r.mob = q.FieldByName("mob").AsString();
    r.info = q.FieldByName("info").AsString();
    r.num = q.FieldByName("num").AsInteger();
    r.oper_no = q.FieldByName("oper_no").AsString();
    r.oper_name = q.FieldByName("oper_name").AsString();
    r.oper_dept = q.FieldByName("oper_dept").AsString();
    r.oper_date = q.FieldByName("oper_date").AsString();
    r.oper_time = q.FieldByName("oper_time").AsString();
    r.xm = q.FieldByName("xm").AsString();
    r.dw = q.FieldByName("dw").AsString();
    rows.push_back(r);
  }
  return rows;
}

void InsertLog(vcl::Connection& conn, const LogRow& r) {
  conn.Exec("insert into Information (mob, info, num, oper_no, oper_name, oper_dept, oper_date, oper_time, xm, dw) "
            "values (:mob, :info, :num, :no, :name, :dept, :date, :time, :xm, :dw)",
            {{"mob", r.mob},
             {"info", r.info},
             {"num", r.num},
             {"no", r.oper_no},
             {"name", r.oper_name},
             {"dept", r.oper_dept},
             {"date", r.oper_date},
             {"time", r.oper_time},
             {"xm", r.xm},
             {"dw", r.dw}});
}

void DeleteLog(vcl::Connection& conn, qlonglong id) { conn.Exec("delete from Information where id = :id", {{"id", id}}); }

}  // namespace smsdesk
