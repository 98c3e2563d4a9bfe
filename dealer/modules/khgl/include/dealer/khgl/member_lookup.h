// Finding the member a counter window works on: by the card number typed (or swiped on a
// magnetic reader) and by the serial of the contactless card held to the reader.
#pragma once

#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::khgl {

struct MemberHit {
  qlonglong guestId = 0;
  QString upDm, kh, khmc;
  bool disabled = false;  // sel_nouse "1"
  Decimal yck;
};

// The newest member (highest GuestId) with card number `kh`, or with card serial `serial`.
std::optional<MemberHit> MemberByCardNo(vcl::Connection& conn, const QString& kh);
std::optional<MemberHit> MemberByCardSerial(vcl::Connection& conn, const QString& serial);

// The counter's check of a typed card number before a save: the refusal text, or empty with
// *hit set. An empty number, an unknown one and a disabled card are refused.
QString CheckCounterCardNo(vcl::Connection& conn, const QString& kh, MemberHit* hit);

// What a counter window's card handler finds: one ReadCardSerial attempt on the reader's port
// setting and, with a serial, the newest member carrying it.
struct MemberCardRead {
  enum class Kind { PortFailure, NoCard, UnknownCard, Member };
  Kind kind = Kind::NoCard;
  QString serial;
  MemberHit member;  // Kind::Member
};
MemberCardRead ReadMemberCard(vcl::Connection& conn);

// Card replacement (换卡): gives member `guestId` the card number `newKh` and, when `serial` is
// not empty, that card serial, in one transaction; the old number is appended to the card
// history in bz (" 换卡原卡号：" + old number). Both are checked against every member row,
// the member's own included, inside the transaction. Returns the refusal, or empty when done;
// a member deleted meanwhile gets kMemberGoneText and nothing is written.
// `shownKh` is the card number the window showed: a card replaced meanwhile on another
// workstation is not replaced again over it (CardReplacedElsewhereText, nothing written).
QString ReplaceMemberCard(vcl::Connection& conn, qlonglong guestId, const QString& shownKh, const QString& newKh,
                          const QString& serial);
inline const QString kMemberGoneText = QStringLiteral("此会员档案已不存在，不能换卡！");

}  // namespace dealer::khgl
