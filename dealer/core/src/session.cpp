/*
 * Keeps one process-wide set of login values and derives from it the SQL condition, with its
 * parameter, that limits records to one user.
 */
#include "dealer/session.h"

#include "vcl/data.h"

namespace dealer {

namespace {
LoginValues g_login;
}

const LoginValues& Login() { return g_login; }
LoginValues& MutableLogin() { return g_login; }

QString RecordFilterSql(const QString& alias) {
  if (g_login.RecordFilterUser.isEmpty()) return " 1=1";
  return " (" + alias + "car_name = :cur_record_user or " + alias + "oper_name = :cur_record_user)";
}

void BindRecordFilter(vcl::Query& q) {
  // The unrestricted condition has no such parameter to bind.
  if (q.SQL().contains(":cur_record_user")) q.Bind("cur_record_user", g_login.RecordFilterUser);
}

}  // namespace dealer
