// The member file's writes and searches.
#include "dealer/khgl/members.h"

#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/khgl/member_lookup.h"
#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"

namespace dealer::khgl {

using namespace forms;

namespace {

// The member other than `editId` carrying `value` in `column`, newest first.
std::optional<std::pair<QString, QString>> OtherMember(vcl::Connection& conn, const QString& column,
                                                       const QString& value, qlonglong editId) {
  vcl::Query q(conn);
  // Leaving out the edited member lets it keep its own card or serial. A new entry has editId 0,
  // the value SaveMember takes as "insert". The column name is spliced into the text and must come
  // from code.
  q.SetSQL("select kh, khmc from CustomerMember where " + column + " = :v and GuestId <> :id order by GuestId desc")
      .Bind("v", value)
      .Bind("id", editId);
  q.Open();
  if (q.Eof()) return std::nullopt;
  return std::make_pair(q.FieldByName("kh").AsString(), q.FieldByName("khmc").AsString());
}

// Entries that are not members are not checked, so several of them may share an empty card number.
QString CardNoRefusal(vcl::Connection& conn, const MemberEntry& e) {
  if (!e.member) return {};
  if (const auto other = OtherMember(conn, "kh", e.kh, e.editId))
    return "此【会员卡号】己存在，车牌号码为【" + other->second + "】";
  return {};
}

QString SerialRefusal(vcl::Connection& conn, const MemberEntry& e) {
  // Members without a card share the empty serial; without this line the second of them would be
  // refused.
  if (e.cardSerial.isEmpty()) return {};
  if (const auto other = OtherMember(conn, "card_kh", e.cardSerial, e.editId))
    return "此【IC卡序列号】己存在，卡号为【" + other->first + "】";
  return {};
}

}  // namespace

// Returns the first failure with the name of the control it concerns, or an empty refusal. The
// order decides which message the operator sees: a 10-character phone number is refused for its
// length before its first digit is looked at.
EntryRefusal CheckMemberEntry(vcl::Connection& conn, const MemberEntry& e) {
  if (e.member && e.kh.isEmpty()) return {"【会员卡号】不能为空！", "kh"};
  if (!e.lxdh.isEmpty() && e.lxdh.size() != 11) return {"【联系电话】要11位数字！", "lxdh"};
  if (!e.lxdh.isEmpty() && !e.lxdh.startsWith('1')) return {"【联系电话】格式不对,必须是1开头！", "lxdh"};
  if (QString r = CardNoRefusal(conn, e); !r.isEmpty()) return {r, "kh"};
  if (e.khmc.isEmpty()) return {"【车牌号码】不能为空！", "khmc"};
  // Compared without outer spaces, the same form SaveMember stores, so "12 " and "12" count as
  // equal.
  if (e.password.trimmed() != e.password2.trimmed()) return {"两次输入的密码不一致,请重新输入!", "mm2"};
  if (QString r = SerialRefusal(conn, e); !r.isEmpty()) return {r, "card_kh"};
  return {};
}

QString CardReplacedElsewhereText(const QString& current) {
  return "此会员已在其他工作站换卡，现卡号为【" + current + "】，本次未保存，请重新打开！";
}

// Neither CheckMemberEntry nor SaveMember calls this, so a repeated plate does not stop a save;
// what to do about it is up to the caller.
bool PlateTakenByOther(vcl::Connection& conn, const QString& plate, qlonglong editId) {
  return OtherMember(conn, "khmc", plate, editId).has_value();
}

// Returns the member's GuestId, or 0 with the reason in *refusal. Go by the return value: a
// successful insert does not touch *refusal.
qlonglong SaveMember(vcl::Connection& conn, const MemberEntry& e, QString* refusal) {
  const QDateTime now = QDateTime::currentDateTime();
  vcl::Transaction t(conn);
  // Everything below relies on this lock: the checks, the new member code and the write must see
  // the same table.
  vcl::LockTableForWrite(conn, "CustomerMember");
  if (e.editId != 0) {
    // If the window loaded card 100 and another workstation has since changed it to 200, saving
    // would put 100 back. The row is therefore compared with loadedKh first.
    const QVariant current = conn.Scalar("select kh from CustomerMember where GuestId = :id", {{"id", e.editId}});
    *refusal = !current.isValid()                  ? kMemberEditGoneText
               : current.toString() != e.loadedKh ? CardReplacedElsewhereText(current.toString())
                                                   : QString();
    if (!refusal->isEmpty()) return 0;
  }
  // Checked again under the lock: another workstation may have given the card meanwhile.
  for (const QString& r : {CardNoRefusal(conn, e), SerialRefusal(conn, e)}) {
    if (!r.isEmpty()) {
      *refusal = r;
      return 0;
    }
  }
  // These names serve as parameter names and, further down, as column names, so each must be a
  // real column of CustomerMember. sel_fk follows from the serial, and khmc_jm holds the plate's
  // initials that the picker's fuzzy search uses.
  vcl::Params p{{"sel_fk", e.cardSerial.isEmpty() ? "0" : "1"},
                {"card_kh", e.cardSerial},
                {"khbs", e.member ? "1" : "0"},
                {"car_rq", e.carRq},
                {"kh", e.kh},
                {"khlb", e.khlb},
                {"khdm", e.khdm},
                {"khmc", e.khmc},
                {"khmc_jm", GetPinyinInitials(e.khmc)},
                {"xb", e.xb},
                {"lxdh", e.lxdh},
                {"lxr", e.lxr},
                {"lxdz", e.lxdz},
                {"qcjf", e.qcjf},
                {"bz", e.bz},
                {"gswz", e.gswz},
                {"sr", e.sr},
                {"yxrq", e.yxrq},
                {"khly", e.khly},
                {"qq", e.qq},
                {"dzyx", e.dzyx},
                {"ywy", e.ywy},
                {"khlb_xs", e.khlbXs},
                {"oper_no", Login().CurOperNo},
                {"oper_name", Login().CurOperName},
                {"oper_dept", Login().CurDept},
                {"oper_date", now.toString("yyyy-MM-dd")},
                {"oper_time", now.toString("yyyy-MM-dd hh:mm:ss")}};
  // The password columns join the statement only when one was typed; an edit that leaves the box
  // alone keeps the stored password.
  if (e.passwordTyped) {
    const QString stored = MemberPasswordForStorage(e.password.trimmed());
    p.Set("mm", stored).Set("mm2", stored);
  }
  QStringList columns;
  // Collected before the insert-only values and GuestId are added to p. If this ran later, an
  // update would list GuestId among the columns it sets.
  for (const auto& [name, value] : p.Named()) columns << name;
  qlonglong guestId = e.editId;
  if (e.editId == 0) {
    // Fetched under the table lock, so two workstations saving new members cannot be at this step
    // together.
    const MemberCode code = NextMemberCode(conn);
    p.Set("host_dept", Login().CurDept)
        .Set("host_id", Params().HostId)
        .Set("code_id", code.codeId)
        .Set("up_dm", code.upDm)
        .Set("jf", 0)
        .Set("kyjf", e.qcjf);
    columns << "host_dept" << "host_id" << "code_id" << "up_dm" << "jf" << "kyjf";
    // For columns kh and khdm the statement reads "(kh, khdm) values (:kh, :khdm)". Both lists
    // come from the same sequence, which keeps names and values paired.
    QStringList marks;
    for (const QString& c : columns) marks << ":" + c;
    conn.Exec("insert into CustomerMember (" + columns.join(", ") + ") values (" + marks.join(", ") + ")", p);
    // Reads the new row's key back through up_dm, so the code just issued has to be unique.
    guestId = conn.Scalar("select GuestId from CustomerMember where up_dm = :u", {{"u", code.upDm}}).toLongLong();
  } else {
    QStringList sets;
    for (const QString& c : columns) sets << c + " = :" + c;
    p.Set("GuestId", e.editId);
    conn.Exec("update CustomerMember set " + sets.join(", ") + " where GuestId = :GuestId", p);
    // An edit can change qcjf, but kyjf is not among the updated columns, so it is recomputed
    // here, before the commit. An insert starts kyjf at qcjf instead.
    RecomputeAvailablePoints(conn, e.editId);
  }
  t.Commit();
  return guestId;
}

bool CardNoHasBusiness(vcl::Connection& conn, const QString& kh) {
  return conn.Scalar("select count(*) from Sales where car_code like '%LS%' and M_kh = :kh", {{"kh", kh}}).toInt() > 0;
}

// An empty text means deletion may go ahead, also when the member no longer exists. Sales are
// found by card number and top-ups by up_dm, so both are read from the row first.
QString MemberDeleteRefusal(vcl::Connection& conn, qlonglong guestId) {
  vcl::Query q(conn);
  q.SetSQL("select kh, up_dm from CustomerMember where GuestId = :id").Bind("id", guestId);
  q.Open();
  if (q.Eof()) return {};
  if (CardNoHasBusiness(conn, q.FieldByName("kh").AsString())) return "本会员档案已发生业务，不能删除！";
  if (conn.Scalar("select count(*) from CustomerMember_Money where updm_khid = :u",
                  {{"u", q.FieldByName("up_dm").AsString()}})
          .toInt() > 0)
    return "本会员档案已发生充值业务，不能删除！";
  return {};
}

QString DeleteMember(vcl::Connection& conn, qlonglong guestId) {
  vcl::Transaction t(conn);
  // The member table's lock, as a save and a card replacement take it: a top-up or spend
  // of the card meanwhile waits, and then finds the card gone.
  vcl::LockTableForWrite(conn, "CustomerMember");
  // Read before the row is deleted, because the Sales delete at the end still needs the card
  // number.
  const QVariant kh = conn.Scalar("select kh from CustomerMember where GuestId = :id", {{"id", guestId}});
  // Deleted on another workstation meanwhile: nothing is left to delete, and an empty card
  // number would take the bills made without a card.
  if (!kh.isValid()) return {};
  // Asked under the lock, so the answer fits the row about to be deleted.
  if (QString refusal = MemberDeleteRefusal(conn, guestId); !refusal.isEmpty()) return refusal;
  conn.Exec("delete from CustomerMember where GuestId = :id", {{"id", guestId}});
  conn.Exec("delete from RepairCustomer_Mx where glid = :id", {{"id", guestId}});
  // Bills with LS in car_code have already led to a refusal, so what goes here are the card's LD
  // rows. All three deletes are committed together.
  conn.Exec("delete from Sales where M_kh = :kh and car_code like '%LD%'", {{"kh", kh}});
  t.Commit();
  return {};
}

// A single statement without the table lock; if the member is gone it matches no row and nothing
// is reported.
void SetMemberDisabled(vcl::Connection& conn, qlonglong guestId, bool disabled) {
  conn.Exec("update CustomerMember set sel_nouse = :v where GuestId = :id", {{"v", disabled ? "1" : "0"}, {"id", guestId}});
}

// Builds the text and fills *params alongside it; the two belong together and must be used as a
// pair.
QString MemberSearchSql(const MemberCriteria& c, vcl::Params* params) {
  QStringList where{"Del = '0'", "up_dm <> 'A0'"};
  vcl::Params& p = *params;
  // 是 asks for '1' and 否 for '0'. Another choice, an empty one included, adds no condition, so
  // both kinds are listed.
  auto flag = [&](const QString& column, const QString& choice) {
    if (choice == "是") where << column + " = '1'";
    else if (choice == "否") where << column + " = '0'";
  };
  flag("sel_nouse", c.disabled);
  flag("sel_fk", c.cardIssued);
  flag("khbs", c.member);
  AddMatch(where, p, {"khmc"}, c.khmc, c.exact, "khmc");
  AddMatch(where, p, {"kh", "khdm"}, c.kh, c.exact, "kh");
  AddMatch(where, p, {"lxr"}, c.lxr, c.exact, "lxr");
  AddMatch(where, p, {"lxdh"}, c.lxdh, c.exact, "lxdh");
  AddMatch(where, p, {"khlb"}, c.khlb, c.exact, "khlb");
  AddMatch(where, p, {"xb"}, c.xb, c.exact, "xb");
  AddMatch(where, p, {"ywy"}, c.ywy, c.exact, "ywy");
  AddDateRange(where, p, "car_rq", c.from, c.to, "d");
  AddDateRange(where, p, "yxrq", c.validFrom, c.validTo, "v");
  return "select * from CustomerMember where " + where.join(" and ") + " order by GuestId desc";
}

// The same fixed conditions as MemberSearchSql, but oldest first, where the search lists the
// newest first.
QString MemberBaseSql() {
  return "select * from CustomerMember where Del = '0' and up_dm <> 'A0' order by GuestId";
}

QString MemberPickerSql(const QString& plate, const QString& kh, const QString& lxdh, bool exact,
                        vcl::Params* params) {
  // Conditions and parameters are appended, not replaced, so the caller should pass an empty set,
  // as the picker's Search does.
  QStringList where{"Del = '0'", "up_dm <> 'A0'"};
  // A fuzzy search also tries the stored initials, so a plate can be found without typing its
  // Chinese character. An exact one compares the plate itself.
  AddMatch(where, *params, exact ? QStringList{"khmc"} : QStringList{"khmc", "khmc_jm"}, plate, exact, "khmc");
  AddMatch(where, *params, {"kh"}, kh, exact, "kh");
  AddMatch(where, *params, {"lxdh"}, lxdh, exact, "lxdh");
  return "select * from V_RepairCustomer_Mx where " + where.join(" and ") + " order by GuestId desc";
}

}  // namespace dealer::khgl
