// User passwords are stored as salted PBKDF2-SHA256 hashes in TableUsers.MM. A value
// that is not a hash is an old clear-text password: it is accepted once by an exact
// comparison and then stored hashed.
#pragma once
#include <QString>
#include <optional>

namespace vcl {
class Connection;
class Query;
}

namespace dealer {

QString HashPassword(const QString& clear);
bool IsPasswordHash(const QString& stored);
// Exact comparison: no trimming, case matters.
bool VerifyPassword(const QString& stored, const QString& typed);

struct UserRow {
  qlonglong id = 0;
  QString DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX, BZ;
};

// The current row of a query that selects ID, DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS,
// QX and BZ of TableUsers.
UserRow ReadUserRow(const vcl::Query& q);

// The enabled user bearing `name` (the first by ID): a barred user of the same name, an
// earlier clerk's row, is not that user.
std::optional<UserRow> EnabledUser(vcl::Connection& conn, const QString& name);

// The first TableUsers row named `name` (and enabled, when asked) whose password is
// `password`. A clear-text password that matches is stored hashed on the way.
std::optional<UserRow> CheckUserPassword(vcl::Connection& conn, const QString& name,
                                         const QString& password, bool requireEnabled);
// Stores a new password (hashed) for the user row `id`; returns the rows changed.
int SetUserPassword(vcl::Connection& conn, qlonglong id, const QString& password);

// Whether an enabled user other than the row `exceptId` (0: none) bears `name`.
bool EnabledUserNamed(vcl::Connection& conn, const QString& name, qlonglong exceptId = 0);
// Adds an ordinary user (CJGLY_BS "*N*", no rights) with DM, MC, MC_JM, SYXT_YESNO,
// GLY_YESNO and BZ of `row` and the password `clear` hashed, unless an enabled user bears
// the name already (false). The test and the insert hold the users table's write lock, so
// two workstations adding one name cannot both pass.
bool AddUser(vcl::Connection& conn, const UserRow& row, const QString& mcJm, const QString& clear);

}  // namespace dealer
