// smsdesk's operations without widgets: the local database "smsdesk" (users, phrases,
// recipient source, gateway account, sent log), the recipient query on a dealership
// database, the Excel import, the recipient count and the send. The forms (forms.h) are
// thin views over these. Every value is bound; table and column names that come from
// settings are quoted as identifiers. Database failures throw vcl::DbError, gateway
// failures dealer::sms::GatewayError, an unreadable workbook std::runtime_error.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dealer/password.h"
#include "dealer/settings.h"
#include "smsgateway_client/services.h"
#include "vcl/data.h"

namespace smsdesk {

// ---------------------------------------------------------------- the program's settings

// "smsdesk.ini" in the working folder, beside the database file. Every key has a default,
// so a missing file works.
//   [Gateway]    Address (the service address; the description is read from it), Namespace
//   [Demo]       UserID, Account: the gateway's demo account, which sends to one number only
//   [Maker]      Web: the maker's web address shown on the login window and the status bar
//   [Setup]      FirstUser, FirstPassword: the super user a new database file is made with
//   [Recipients] Engine ("SQLite" or "PostgreSQL") and DataFolder of the dealership
//                databases that recipients are picked from (default: dealerdesk's)
struct Settings {
  QString gatewayAddress = QStringLiteral("http://127.0.0.1/GateWay/Services.asmx");
  QString gatewayNamespace = QStringLiteral("http://tempuri.org/");
  QString demoUserId = QStringLiteral("408573");
  QString demoAccount = QStringLiteral("plorkent");
  QString makerWeb;
  QString firstUser = QStringLiteral("admin");
  QString firstPassword = QStringLiteral("admin");
  QString recipientEngine;      // empty: the engine of dealerdesk's "KVZDBConnect.ini"
  QString recipientDataFolder;  // empty: dealerdesk's data folder

  static Settings Read(const QString& iniPath);
};

inline const QString kDatabaseFile = QStringLiteral("smsdesk");
inline const QString kSettingsFile = QStringLiteral("smsdesk.ini");
inline const QString kAppTitle = QStringLiteral("Sorvane短信平台V12.1");
inline const QString kMakerName = QStringLiteral("Sorvane软件");

// The settings and proxy factory every form reaches: set once by the program (and by tests).
struct Environment {
  Settings settings;
  // A fresh gateway proxy for one call (the described way, the default address).
  std::function<std::shared_ptr<dealer::sms::IServicesSoap>()> proxy;
};
Environment& Env();
// Points the gateway client at the settings' address and namespace and makes the proxy
// factory the described one.
void UseSettings(const Settings& settings);

// The numbers a program of the suite hands over on the command line (dealerdesk's lists
// start smsdesk with "--mob" and the numbers joined by ","); empty when none.
QString HandedNumbers(const QStringList& arguments);

// ---------------------------------------------------------------- local database

// Where the program keeps its database file and "smsdesk.ini": the data folder (`dataFolder`,
// dealerdesk's), whatever folder it is started from. Files left by an older smsdesk in the
// working folder (`workingFolder`) are moved there when the data folder has none of its
// own: the database only when it is one (a program or other file of that name is left
// alone, and one with an unfinished transaction's journal is used where it lies, as is a
// file that cannot be moved).
struct LocalFiles {
  QString database, settings;
};
LocalFiles PlaceLocalFiles(const QString& workingFolder, const QString& dataFolder);

// Opens the SQLite file `path`, making it with its five tables when they are missing; a
// new file gets the settings' first user as its super user ("*Y*").
void OpenLocalDatabase(vcl::Connection& conn, const QString& path, const Settings& settings);

// ---------------------------------------------------------------- users

// Names of the enabled ordinary users ("*N*") in id order: the login list.
QStringList LoginUsers(vcl::Connection& conn);
// The enabled user of that name whose password it is; sets the session values.
std::optional<dealer::UserRow> LogIn(vcl::Connection& conn, const QString& name, const QString& password);

enum class UserList { All, Ordinary, EnabledOrdinary };
std::vector<dealer::UserRow> ListUsers(vcl::Connection& conn, UserList which);
bool DisabledOrdinaryNamed(vcl::Connection& conn, const QString& name);
// False when there is no user of that name any more (deleted at another station).
[[nodiscard]] bool ReenableUsersNamed(vcl::Connection& conn, const QString& name);
struct UserFields {
  QString DM, MC, password, SYXT_YESNO, GLY_YESNO, BZ;
};
// Adds a user; CJGLY_BS takes the column's default "*N*".
void AddUser(vcl::Connection& conn, const UserFields& f);
// Updates name, initials, flags and remark; the password only when one was typed. False
// when the user is no longer there (deleted at another station): nothing was written.
[[nodiscard]] bool UpdateUser(vcl::Connection& conn, qlonglong id, const UserFields& f);
void DeleteUser(vcl::Connection& conn, qlonglong id);

// ---------------------------------------------------------------- phrases

struct Phrase {
  qlonglong id = 0;
  QString bt, bt_jm, bt_wbjm, nr;
};
// The list: titles and texts containing (or, exact, equal to) the trimmed filters.
std::vector<Phrase> QueryPhrases(vcl::Connection& conn, const QString& bt, const QString& nr, bool exact);
void AddPhrase(vcl::Connection& conn, const QString& bt, const QString& nr);
// False when the phrase is no longer there (deleted at another station): nothing was written.
[[nodiscard]] bool UpdatePhrase(vcl::Connection& conn, qlonglong id, const QString& bt, const QString& nr);
void DeletePhrase(vcl::Connection& conn, qlonglong id);
// The picker: title, pinyin or wubi initials containing `text` (every phrase when empty).
std::vector<Phrase> FindPhrases(vcl::Connection& conn, const QString& text);
// Row of the first phrase whose initials begin with `text`; 0 when none does.
int LocateByInitials(const std::vector<Phrase>& rows, const QString& text);

// ---------------------------------------------------------------- gateway account

struct GatewayAccount {
  qlonglong id = 0;  // the loaded row; 0: none
  QString userId, account, password;
};
// The newest InformationNum row, its password unprotected (an old clear one as it is).
GatewayAccount LoadAccount(vcl::Connection& conn);
// Updates the loaded row or inserts a new one (whose id is not remembered); the password
// is stored protected at machine scope. False when the loaded row is no longer there
// (deleted at another station): nothing was written.
[[nodiscard]] bool SaveAccount(vcl::Connection& conn, const GatewayAccount& account);

// ---------------------------------------------------------------- sent log

struct LogRow {
  qlonglong id = 0;
  QString mob, info;
  int num = 0;
  QString oper_no, oper_name, oper_dept, oper_date, oper_time, xm, dw;
};
struct LogFilter {
  QString mob{}, info{};  // trimmed before use; empty: no condition
  bool exact = false;
  QDate from{}, to{};     // invalid: that tick box is off
};
std::vector<LogRow> QueryLog(vcl::Connection& conn, const LogFilter& filter);
void InsertLog(vcl::Connection& conn, const LogRow& row);
void DeleteLog(vcl::Connection& conn, qlonglong id);

// ---------------------------------------------------------------- recipients

struct RecipientConfig {
  qlonglong id = 0;  // the loaded row; 0: none
  QString fwqmc, dlyhm, dlmm, rjfl = QStringLiteral("1"), rjbb, sjkmc, bdmc, bdzd, bdzd2;
};
RecipientConfig LoadRecipientConfig(vcl::Connection& conn);
// Updates the loaded row or inserts one; dlmm is stored protected at machine scope. False
// when the loaded row is no longer there (deleted at another station): nothing was written.
[[nodiscard]] bool SaveRecipientConfig(vcl::Connection& conn, const RecipientConfig& config);

struct ProductPreset {
  QString edition, sjkmc, bdmc, bdzd, bdzd2;
};
const std::vector<ProductPreset>& ProductPresets();
const ProductPreset* FindPreset(const QString& edition);

// What the picker still needs before it can list numbers, in its own words (the edition to
// choose, or the field to fill): the database, the table and the number column. Empty when
// all three are there.
QString MissingRecipientChoice(const RecipientConfig& config);
// Opens the recipient database of the configuration: a dealership account set with the
// settings' engine (the server, login and password of the configuration on PostgreSQL;
// the file in the data folder on SQLite). Without an engine and data folder in the settings
// these are those of the account sets dealerdesk uses (dealer::DealerDeskSettings: its
// settings file, else the demo's). Throws vcl::DbError.
void OpenRecipientSource(vcl::Connection& conn, const RecipientConfig& config, const Settings& settings);
// Mobile numbers of the source table (11 characters, beginning with 13, 15 or 18), with
// the name column when one is set: entries "number|name" or "number", in the order the
// database returns them. `filter` (untrimmed, not empty) keeps numbers equal to it
// (exact) or containing it.
QStringList QueryRecipients(vcl::Connection& source, const RecipientConfig& config, const QString& filter, bool exact);
// The ticked entries' numbers joined by ";".
QString JoinPicked(const QStringList& tickedEntries, bool hasNameColumn);

// The "手机号码" column of the sheet "Sheet1" (its first row names the columns), the
// numbers joined by "," in sheet order; rows without a value there are left out. Throws
// std::runtime_error for a missing, damaged or sheetless workbook.
QString ImportExcelNumbers(const QString& path);

// ---------------------------------------------------------------- compose and send

// Recipients in a numbers text: pieces cut at every comma or semicolon and at every run of
// blanks and line breaks (blanks at the start skipped; a separator always ends a piece,
// so two in a row or one at the very end add an empty piece; a piece that begins with a
// double quote runs to the closing quote).
int CountRecipients(const QString& numbers);
bool IsDemoAccount(const Settings& settings, const QString& userId, const QString& account);

struct SendResult {
  bool accepted = false;
  QString message;   // the gateway's Msg when it refused
  QString logError;  // accepted, but the log row could not be kept: why
};
// Sends `info` to `mob` with one DirectSend and logs it when the gateway accepted it. The
// log row is written first, in a transaction kept only when the gateway took the text: a
// log that cannot be written throws vcl::DbError before anything is sent. A refusal
// ("Faild") logs nothing and comes back with the gateway's message; a failed call throws
// GatewayError and logs nothing. A text the gateway took whose log row the database then
// refuses at the commit comes back accepted, with the reason in logError.
SendResult SendAndLog(vcl::Connection& conn, dealer::sms::IServicesSoap& soap, const GatewayAccount& trimmedAccount,
                      const QString& mob, const QString& info, const QDateTime& now);

}  // namespace smsdesk
