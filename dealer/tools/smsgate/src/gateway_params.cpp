/*
 * Loads the gateway account from the InformationNum row with the highest id, and saves it to the
 * row whose id the caller passes, inserting a new one when that id is empty. The password is
 * protected on its way into the table and unprotected on its way out, so callers handle it as
 * plain text.
 */
#include "smsgate/gateway_params.h"

#include "dealer/settings.h"

namespace dealer::smsgate {

std::optional<StoredAccount> ReadNewestAccount(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("SELECT id, zcdk, zchm, zcmm, zcfwq FROM InformationNum ORDER BY id DESC");
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  StoredAccount s;
  s.id = q.FieldByName("id").AsString();
  bool wasProtected = false;
  s.account = {q.FieldByName("zcdk").AsString(), q.FieldByName("zchm").AsString(),
               UnprotectForMachine(q.FieldByName("zcmm").AsString(), &wasProtected), q.FieldByName("zcfwq").AsString()};
  // Tells the caller that the stored password was not in protected form.
  s.passwordWasClear = !wasProtected;
  return s;
}

void SaveAccount(vcl::Connection& conn, const QString& currentId, const GatewayAccount& account, const QDateTime& now) {
  vcl::Params p{{"zcdk", account.userId},
                {"zchm", account.account},
                {"zcmm", ProtectForMachine(account.password)},
                {"zcfwq", account.company},
                {"t", now.toString("yyyy-MM-dd hh:mm:ss")}};
  if (currentId.isEmpty()) {
    conn.Exec("INSERT INTO InformationNum (zcdk, zchm, zcmm, zcfwq, oper_time) VALUES (:zcdk, :zchm, :zcmm, :zcfwq, :t)", p);
    return;
  }
  // toLongLong gives 0 for text that is not a number.
  p.Set("id", currentId.toLongLong());
  conn.Exec("UPDATE InformationNum SET zcdk = :zcdk, zchm = :zchm, zcmm = :zcmm, zcfwq = :zcfwq, oper_time = :t WHERE id = :id",
            p);
}

}  // namespace dealer::smsgate
