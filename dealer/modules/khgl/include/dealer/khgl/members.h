// The member file's writes and searches: the member entry's checks and save, delete with
// its business check, disabling, and the statements of the member list and the member
// picker. Every write is one transaction; card number and card serial are checked for
// uniqueness inside it, under the member table's write lock, so two workstations cannot
// give the same card to two members.
//
//   MemberEntry e;                       // a new member with card 8001 on plate 苏A12345
//   e.kh = "8001"; e.khmc = "苏A12345"; e.carRq = "2011-01-05";
//   if (EntryRefusal r = CheckMemberEntry(conn, e); r.message.isEmpty())
//     SaveMember(conn, e, &refusal);     // GuestId of the new row, code "Z" + code_id
#pragma once

#include <QString>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::khgl {

struct MemberEntry {
  qlonglong editId = 0;  // GuestId of the member edited; 0 for a new member
  QString loadedKh;      // edit: the card number the window loaded
  bool member = true;    // khbs
  QString kh, cardSerial, khdm, khlb, khlbXs, khmc, xb, lxr, lxdh, lxdz;
  QString sr, yxrq, carRq;  // "yyyy-MM-dd"; sr and yxrq empty when not given
  QString khly, qq, dzyx, ywy, gswz, bz;
  Decimal qcjf;
  // The password boxes. Editing keeps the stored password unless passwordTyped.
  bool passwordTyped = true;
  QString password, password2;
};

// A refusal of the entry: its message and the box that gets the focus ("kh", "lxdh",
// "khmc", "mm2"); an empty message when the save may go on.
struct EntryRefusal {
  QString message;
  QString field;
};

// The checks of the entry before the plate question, in screen order: card number, phone
// (11 digits starting with 1), card number taken by another member, plate given, the two
// passwords (blanks trimmed) equal, card serial taken by another member.
EntryRefusal CheckMemberEntry(vcl::Connection& conn, const MemberEntry& e);
// Whether another member (not `editId`) carries the plate: the entry asks before going on.
bool PlateTakenByOther(vcl::Connection& conn, const QString& plate, qlonglong editId);

// Writes the entry in one transaction. New member: code_id and up_dm drawn under the lock,
// jf 0 and kyjf = qcjf. Edit: the descriptive columns (not code, points earned or stored
// value), then kyjf = qcjf + jf - syjf. Card number and serial are checked again inside the
// transaction; a clash returns 0 with *refusal set and nothing written. So does an edit of a
// member deleted since the window loaded it (kMemberEditGoneText), or whose card was replaced
// since (CardReplacedElsewhereText): its window would put the old card number, serial and
// card history back. Database errors
// throw vcl::DbError, rolled back. Returns the member's GuestId.
qlonglong SaveMember(vcl::Connection& conn, const MemberEntry& e, QString* refusal);
inline const QString kMemberEditGoneText = QStringLiteral("此会员档案已在其他工作站删除，本次修改未保存！");
// The refusal of a window whose member's card is now `current` (replaced on another workstation).
QString CardReplacedElsewhereText(const QString& current);

// Whether a beauty bill ("LS" in its number) was made with this card number.
bool CardNoHasBusiness(vcl::Connection& conn, const QString& kh);
// The refusal of a delete: business on the card, or top-ups of the member; empty when
// the member may be deleted.
QString MemberDeleteRefusal(vcl::Connection& conn, qlonglong guestId);
// Deletes the member, its further vehicles and the "LD" bills of its card, together. The
// refusal is asked again inside the transaction with the member table locked: business or
// a top-up made meanwhile on another workstation keeps the member, and its refusal is
// returned (empty: deleted, or gone already, when nothing is touched). A top-up meeting the
// delete finds no card and is refused.
QString DeleteMember(vcl::Connection& conn, qlonglong guestId);
void SetMemberDisabled(vcl::Connection& conn, qlonglong guestId, bool disabled);

// The member list's search: each criterion matched exactly or as contained, "是"/"否"
// boxes as flags, date ranges whose ends apply when given.
struct MemberCriteria {
  bool exact = false;
  QString kh, khmc, lxr, lxdh, khlb, xb, ywy;
  QString member, cardIssued, disabled;  // "", "是", "否"
  QString from, to, validFrom, validTo;  // "yyyy-MM-dd" or empty (unticked)
};
// Members other than the internal "A0", narrowed by the criteria, newest first.
QString MemberSearchSql(const MemberCriteria& c, vcl::Params* params);
// Every live member other than "A0", oldest first (the list's refresh when it is empty).
QString MemberBaseSql();

// The member picker's search over V_RepairCustomer_Mx: plate (exact, or contained in
// the plate or its initials), card number and phone, newest first.
QString MemberPickerSql(const QString& plate, const QString& kh, const QString& lxdh, bool exact,
                        vcl::Params* params);

}  // namespace dealer::khgl
