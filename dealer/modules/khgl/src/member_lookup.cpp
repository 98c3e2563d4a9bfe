// Member look-ups by card number and card serial.
#include "dealer/khgl/member_lookup.h"

#include "dealer/card_reader.h"
#include "dealer/forms/kit.h"
#include "dealer/khgl/members.h"

namespace dealer::khgl {
namespace {

// The column name is spliced into the SQL text, so it must be a fixed name from code, as with both
// callers here; the value goes in as a parameter. If members 7 and 12 both match, the descending
// GuestId order puts 12 first, and that first row is the one returned.
std::optional<MemberHit> NewestMemberWhere(vcl::Connection& conn, const QString& column, const QString& value) {
  vcl::Query q(conn);
  q.SetSQL("select GuestId, up_dm, kh, khmc, sel_nouse, yck from CustomerMember where " + column +
           " = :v order by GuestId desc")
      .Bind("v", value);
  q.Open();
  if (q.Eof()) return std::nullopt;
  MemberHit m;
  m.guestId = q.FieldByName("GuestId").AsString().toLongLong();
  m.upDm = q.FieldByName("up_dm").AsString();
  m.kh = q.FieldByName("kh").AsString();
  m.khmc = q.FieldByName("khmc").AsString();
  m.disabled = q.FieldByName("sel_nouse").AsString() == "1";
  m.yck = Decimal::FromField(q.FieldByName("yck"));
  return m;
}

}  // namespace

std::optional<MemberHit> MemberByCardNo(vcl::Connection& conn, const QString& kh) {
  return NewestMemberWhere(conn, "kh", kh);
}

std::optional<MemberHit> MemberByCardSerial(vcl::Connection& conn, const QString& serial) {
  if (serial.isEmpty()) return std::nullopt;  // members without a card carry an empty serial
  return NewestMemberWhere(conn, "card_kh", serial);
}

// An empty return means the card number is accepted. *hit is written in that case alone, so hit
// must not be null and callers must test the text before they read it.
QString CheckCounterCardNo(vcl::Connection& conn, const QString& kh, MemberHit* hit) {
  if (kh.isEmpty()) return "【会员卡号】不能为空！";
  const auto m = MemberByCardNo(conn, kh);
  if (!m) return "【会员卡号】" + kh + "不存在，请重新输入！";
  if (m->disabled) return "【会员卡号】" + kh + "已禁用，请重新输入！";
  *hit = *m;
  return {};
}

MemberCardRead ReadMemberCard(vcl::Connection& conn) {
  using Kind = MemberCardRead::Kind;
  const CardReadResult card = ReadCardSerial();
  if (card.kind == CardReadResult::Kind::PortFailure) return {Kind::PortFailure, {}, {}};
  if (card.kind == CardReadResult::Kind::NoCard) return {Kind::NoCard, {}, {}};
  // From here on the serial goes back with the result, so a caller can show or use the serial of a
  // card that matched no member.
  const auto m = MemberByCardSerial(conn, card.serial);
  if (!m) return {Kind::UnknownCard, card.serial, {}};
  return {Kind::Member, card.serial, *m};
}

// Returns the refusal text, or an empty string once the new number is stored. The refusals leave
// before the update, so they change nothing.
QString ReplaceMemberCard(vcl::Connection& conn, qlonglong guestId, const QString& shownKh, const QString& newKh,
                          const QString& serial) {
  if (newKh.isEmpty()) return "新会员卡号不能为空！";
  vcl::Transaction t(conn);
  // Taken before the checks: SaveMember and DeleteMember take the same lock, so neither can give
  // the number or serial away between a check and the update.
  vcl::LockTableForWrite(conn, "CustomerMember");
  // The look-up does not leave out guestId, so the member's own present number also counts as
  // taken.
  if (MemberByCardNo(conn, newKh)) return "新会员卡号【" + newKh + "】己存在，请重新输入";
  if (const auto other = MemberByCardSerial(conn, serial))
    return "此【IC卡序列号】己存在，卡号为【" + other->kh + "】";
  const QVariant old = conn.Scalar("select kh from CustomerMember where GuestId = :id", {{"id", guestId}});
  if (!old.isValid()) return kMemberGoneText;  // deleted on another workstation since the window loaded it
  const QString oldKh = old.toString();
  // shownKh is the number the window was showing. If it showed 100 and the row now holds 200,
  // going on would replace a card the operator never saw.
  if (oldKh != shownKh) return CardReplacedElsewhereText(oldKh);
  // The old number is appended to bz, so earlier remarks stay. Without a serial, card_kh and
  // sel_fk are left out of the update and keep their old values.
  QString sql = "update CustomerMember set kh = :kh, bz = bz || :history";
  if (!serial.isEmpty()) sql += ", card_kh = :serial, sel_fk = '1'";
  conn.Exec(sql + " where GuestId = :id",
            {{"kh", newKh}, {"history", " 换卡原卡号：" + oldKh}, {"serial", serial}, {"id", guestId}});
  t.Commit();
  return {};
}

}  // namespace dealer::khgl
