// Process-wide values of dealerdesk: the login values that the login sets and the
// parameter values that car_cs_fresh loads. Every module reads them through Login()
// and Params(); only the login (and car_cs_fresh for the parameters) write them, through
// the Mutable accessors, which tests may use to set up a session.
#pragma once
#include <QString>

namespace vcl {
class Query;
}

namespace dealer {

// The application title: task-bar text, caption of the login form's message boxes.
inline const QString kAppTitle = QStringLiteral("Sorvane汽车4S管理系统V12");
// The default database, which lists the account sets and is itself the set "本部".
inline const QString kDefaultDb = QStringLiteral("dezez4i");
inline const QString kDefaultSetName = QStringLiteral("本部");

struct LoginValues {
  QString CurDbName;       // database of the current account set
  QString CurAccountSet;   // display name of the current account set
  QString CurUserName;     // TableUsers.MC of the logged-in user
  QString CurMakerName;    // the same, as bill maker; empty until someone logged in
  QString CurRecordFilter; // " 1=1", or the condition on car_name / oper_name (bound name)
  QString CurSuperFlag;    // TableUsers.CJGLY_BS
  QString CurUserRights;   // TableUsers.QX
  QString CurOperNo;       // TableUsers.DM
  QString CurDept;         // always empty
  QString CurOperName;     // TableUsers.MC

  // The user's name for the ":cur_record_user" parameter of CurRecordFilter; empty when
  // the filter is the always-true condition.
  QString RecordFilterUser;
};

const LoginValues& Login();
LoginValues& MutableLogin();

// Bill-list restriction: the condition to append (after "and") and its binding. The
// condition names car_name and oper_name, optionally of a table alias ("a.").
QString RecordFilterSql(const QString& alias = {});
void BindRecordFilter(vcl::Query& q);

}  // namespace dealer
