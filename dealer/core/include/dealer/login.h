// Logging in: pointing the data module at the server, the account-set list, the user
// check and the login values. The login form is a thin view over this.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "dealer/password.h"
#include "dealer/settings.h"

namespace dealer {

struct AccountSetRow {
  QString ztbm, ztmc, sjkmc;
  QString id{};  // SystemAccountSet.id: which set it is (a new set may take a deleted one's database)
};

// Brings the account set just opened on `conn` to the program's schema version
// (dealer/schema_version.h), backed up first into its parameters' backup folder. Throws
// vcl::DbError with the reason for the clerk: a set newer than the program, a failed
// backup or step (the set is then as it was before that step).
void UpgradeOpenedSet(vcl::Connection& conn, const QString& database);

class LoginController {
 public:
  explicit LoginController(ConnectionSettings settings);

  const ConnectionSettings& settings() const { return settings_; }
  // Points both connections at the default database, upgrades it (UpgradeOpenedSet), sets
  // CurDbName and reads the user list. Throws vcl::DbError when the server or the database cannot be reached.
  void OpenStep();
  // Enabled ordinary users ('*N*'), in id order.
  const QStringList& Users() const { return users_; }
  // Rows of SystemAccountSet ordered by ztbm; read on the first call only, and again after a
  // switch found the list out of date.
  const std::vector<AccountSetRow>& AccountSets();
  // Re-points the working connection at the set's database, upgrades it and reloads the
  // user list. The set must still be listed as it was read (its id and database): one
  // deleted since is refused, even when a new set took its database name.
  // Throws vcl::DbError; the connection then stays on the previous database.
  void SwitchAccountSet(const AccountSetRow& set);
  bool AccountSetsStale() const { return !setsLoaded_; }
  const QString& ChosenDb() const { return chosenDb_; }
  const QString& ChosenName() const { return chosenName_; }
  bool Switched() const { return switched_; }

  enum class Result { Ok, EmptyUser, EmptyPassword, Wrong };
  // Checks the user against TableUsers; on success sets the login values.
  Result Check(const QString& user, const QString& password);
  const UserRow& User() const { return user_; }

 private:
  void LoadUsers();
  void SetLoginValues(const UserRow& row);
  ConnectionSettings settings_;
  QStringList users_;
  std::vector<AccountSetRow> sets_;
  bool setsLoaded_ = false;
  QString chosenDb_, chosenName_;
  bool switched_ = false;
  UserRow user_;
};

// Texts of the main window's status bar after a login.
QString StatusDateText();                 // "[业务日期] 2026年03月04日  星期三"
QString StatusUserText();                 // "[当前用户:x]  [当前帐套:y]"
QString StatusMakerText();

}  // namespace dealer
