#include "dealer/password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "vcl/data.h"

namespace dealer {

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 60000;
constexpr int kKeyLength = 32;

QByteArray Derive(const QString& clear, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clear.toUtf8(), salt,
                                            iterations, kKeyLength);
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

UserRow ReadUserRow(const vcl::Query& q) {
  UserRow r;
  r.id = q.FieldByName("ID").AsLargeInt();
  r.DM = q.FieldByName("DM").AsString();
  r.MC = q.FieldByName("MC").AsString();
  r.MM = q.FieldByName("MM").AsString();
  r.SYXT_YESNO = q.FieldByName("SYXT_YESNO").AsString();
  r.GLY_YESNO = q.FieldByName("GLY_YESNO").AsString();
  r.CJGLY_BS = q.FieldByName("CJGLY_BS").AsString();
  r.QX = q.FieldByName("QX").AsString();
  r.BZ = q.FieldByName("BZ").AsString();
  return r;
}

QString HashPassword(const QString& clear) {
  QByteArray salt(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
  return QStringLiteral("%1$%2$%3$%4")
      .arg(kScheme)
      .arg(kIterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(Derive(clear, salt, kIterations).toBase64()));
}

bool IsPasswordHash(const QString& stored) {
  const QStringList parts = stored.split('$');
  return parts.size() == 4 && parts[0] == kScheme && parts[1].toInt() > 0;
}

bool VerifyPassword(const QString& stored, const QString& typed) {
  if (!IsPasswordHash(stored)) return stored == typed;
  const QStringList parts = stored.split('$');
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
  return SameBytes(Derive(typed, salt, parts[1].toInt()), want);
}

namespace {
// The TableUsers rows named `name` (the enabled ones only, when asked) in ID order, with the
// fields ReadUserRow reads.
void OpenUsersNamed(vcl::Query& q, const QString& name, bool enabledOnly) {
  q.SetSQL(QStringLiteral("select ID, DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX, BZ from TableUsers "
                          "where MC = :mc") +
           (enabledOnly ? QStringLiteral(" and SYXT_YESNO = 'YES'") : QString()) + QStringLiteral(" order by ID"));
  q.Bind("mc", name);
  q.Open();
}
}  // namespace

std::optional<UserRow> EnabledUser(vcl::Connection& conn, const QString& name) {
  vcl::Query q(conn);
  OpenUsersNamed(q, name, true);
  if (q.IsEmpty()) return std::nullopt;
  return ReadUserRow(q);
}

std::optional<UserRow> CheckUserPassword(vcl::Connection& conn, const QString& name,
                                         const QString& password, bool requireEnabled) {
  vcl::Query q(conn);
  OpenUsersNamed(q, name, requireEnabled);
  for (q.First(); !q.Eof(); q.Next()) {
    UserRow r = ReadUserRow(q);
    if (!VerifyPassword(r.MM, password)) continue;
    if (!IsPasswordHash(r.MM)) {
      r.MM = HashPassword(password);
      conn.Exec("update TableUsers set MM = :mm where ID = :id", {{"mm", r.MM}, {"id", r.id}});
    }
    return r;
  }
  return std::nullopt;
}

bool EnabledUserNamed(vcl::Connection& conn, const QString& name, qlonglong exceptId) {
  return conn.Scalar("select ID from TableUsers where MC = :mc and SYXT_YESNO = 'YES' and ID <> :id",
                     {{"mc", name}, {"id", exceptId}})
      .isValid();
}

bool AddUser(vcl::Connection& conn, const UserRow& row, const QString& mcJm, const QString& clear) {
  const QString hash = HashPassword(clear);  // before the lock: it takes a while
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "TableUsers");
  if (EnabledUserNamed(conn, row.MC)) return false;
  conn.Exec("insert into TableUsers (DM, MC, MC_JM, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, BZ, QX) "
            "values (:dm, :mc, :jm, :mm, :yn, :gly, '*N*', :bz, '')",
            {{"dm", row.DM}, {"mc", row.MC}, {"jm", mcJm}, {"mm", hash}, {"yn", row.SYXT_YESNO},
             {"gly", row.GLY_YESNO}, {"bz", row.BZ}});
  tx.Commit();
  return true;
}

int SetUserPassword(vcl::Connection& conn, qlonglong id, const QString& password) {
  return conn.Exec("update TableUsers set MM = :mm where ID = :id", {{"mm", HashPassword(password)}, {"id", id}});
}

}  // namespace dealer
