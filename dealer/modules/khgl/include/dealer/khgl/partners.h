// Customer, supplier and member records: the writes every window of the partner files
// shares (insert, edit with the rename of the partner on its bills, the other file's row,
// deletes, import batches, prepayment) and the member code of a new member.
//
// Bills refer to a customer or supplier by its name only; renaming a partner renames it
// on every bill of the old name in the same transaction as the row update.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::khgl {

enum class PartnerKind { Customer, Supplier };

QString PartnerTable(PartnerKind kind);  // "Customer" / "Supplier"
PartnerKind OtherKind(PartnerKind kind);

// Names of internal bills that the file lists never show.
QStringList InternalPartnerNames(PartnerKind kind);

// Columns that the entry form writes (new row: also car_time).
QStringList EntryColumns(PartnerKind kind);

using PartnerValues = QMap<QString, QVariant>;

// Whether another row of the file has this name (excludeId: the row being edited, or
// empty).
bool PartnerNameTaken(vcl::Connection& conn, PartnerKind kind, const QString& name,
                      const QString& excludeId = {});

// Inserts a new row from the entry columns present in `values`, with car_time now.
// Returns the new id.
qlonglong InsertPartner(vcl::Connection& conn, PartnerKind kind, const PartnerValues& values);

// Updates the row `id` (all entry columns but the prepayment, which only AddPrepayment and
// settlements change, so that a form open meanwhile cannot put back an old amount) and, in
// the same transaction, renames the partner on its bills:
// every Sales row (customers) whose khmc equals oldName gets the new name, initials and
// phone; every Storage row (suppliers) whose gys equals oldName gets the new name, its
// pinyin initials, the wubi initials computed afresh from the new name and the phone.
// A changed name also reaches every other row that names the partner: for a customer the
// sales lines, the sales settlements with their details and month balances, the vehicle
// files it owns, their repair orders with their settlements and month balances, and the
// void logs; for a supplier the payable settlements with their details and month balances.
// Returns false, writing nothing, when another row of the file has the new name by then.
bool UpdatePartner(vcl::Connection& conn, PartnerKind kind, const QString& id,
                   const PartnerValues& values, const QString& oldName);

// Inserts the row into the other file when no row there has the name (the "也是供应商" /
// "也是客户" boxes); the columns are those common to both files. True when inserted.
bool InsertIntoOtherFileIfMissing(vcl::Connection& conn, PartnerKind from, const PartnerValues& values);

void DeletePartner(vcl::Connection& conn, PartnerKind kind, const QString& id);
// Deletes every row of `table` (Customer, Supplier or CustomerMember) of one import batch.
int DeleteImportBatch(vcl::Connection& conn, const QString& table, const QString& batch);

// Adds to a customer's stored prepayment (a negative amount pays some of it back) and
// records the money. A pay-back never takes the prepayment below zero: the balance is tested
// in the update itself, so that two stations paying back at once cannot both take the same
// money.
struct PrepaymentResult {
  enum Outcome { Done, Gone, Short };
  Outcome outcome = Gone;  // Gone: the customer was deleted on another workstation
  Decimal stored;          // Done: the prepayment after it; Short: the prepayment it exceeded
};
PrepaymentResult AddPrepayment(vcl::Connection& conn, const QString& id, Decimal added);
// The refusal of a pay-back greater than the prepayment `stored`.
QString PrepaymentShortText(Decimal stored);

// Member code of a new member: the highest code_id + 1 (1 for an empty table) and
// "Z" + that number. Call inside the transaction that inserts the member; the member
// table is locked for writing until it ends, so two stations never draw the same code.
struct MemberCode {
  int codeId = 0;
  QString upDm;
};
MemberCode NextMemberCode(vcl::Connection& conn);

// Member passwords (mm, mm2) are stored as the salted verifier of the user passwords;
// a stored value that is no verifier is an old clear-text password compared as it stands.
// Every writer and reader of member passwords goes through these two.
QString MemberPasswordForStorage(const QString& typed);
bool MemberPasswordMatches(const QString& stored, const QString& typed);

// kyjf = qcjf + jf - syjf for one member, computed in the database.
void RecomputeAvailablePoints(vcl::Connection& conn, qlonglong guestId);

}  // namespace dealer::khgl
