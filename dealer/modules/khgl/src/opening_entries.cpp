// A member's opening counted cards, stored value and debts.
#include "dealer/khgl/opening_entries.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "dealer/forms/kit.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

namespace {

// Both texts come from one reading of the clock, so a row's date and the date inside its time
// agree even when it is saved around midnight.
struct Stamp {
  QString date, time;
};
Stamp Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.toString("yyyy-MM-dd"), now.toString("yyyy-MM-dd hh:mm:ss")};
}

// The operator and host columns every opening row carries.
void AddStamp(vcl::Params& p) {
  const Stamp now = Now();
  // Supplies the placeholders named in kStampValues. The value for :dept is set once and fills
  // both host_dept and oper_dept.
  p.Set("dept", Login().CurDept).Set("host", Params().HostId).Set("ono", Login().CurOperNo)
      .Set("oname", Login().CurOperName).Set("odate", now.date).Set("otime", now.time);
}
// These columns pair by position with the placeholders in kStampValues, so a column added here
// needs its value at the same place there, and a Set in AddStamp if the placeholder is new.
const char* const kStampColumns = "host_dept, host_id, oper_no, oper_name, oper_dept, oper_date, oper_time";
const char* const kStampValues = ":dept, :host, :ono, :oname, :dept, :odate, :otime";

// The next "FW" number: one past the highest serial of the opening cards, compared as a
// number. Called under the card table's lock.
QString NextOpeningCardNumber(vcl::Connection& conn) {
  const QString prefix = Params().PrefixFW;
  vcl::Query q(conn);
  q.SetSQL("select car_code from CustomerMember_ServiceList where sel_old = '1'");
  q.Open();
  static const QRegularExpression digits("^[0-9]+$");
  // With no usable card the highest stays 0 and the first number issued is the prefix followed by
  // 1.
  qlonglong highest = 0;
  for (; !q.Eof(); q.Next()) {
    const QString code = q.FieldByName("car_code").AsString();
    // Codes with another prefix are passed over, so after a change of prefix the count starts
    // again from the cards that carry the new one.
    if (!code.startsWith(prefix)) continue;
    const QString serial = code.mid(prefix.size());
    // Compared as text, 9 would beat 10 and the next number would be 10 again; as numbers, FW9 and
    // FW10 give 11. A serial that is empty or holds a letter is ignored, and one too long for a
    // qlonglong converts to 0 and so has no effect.
    if (digits.match(serial).hasMatch()) highest = std::max(highest, serial.toLongLong());
  }
  // The serial is written without padding: after FW007 comes FW8.
  return prefix + QString::number(highest + 1);
}

// The refusal of a whole-number box, or none.
bool BadNumber(const QString& text) { return !ParseWholeNumber(text).has_value(); }

}  // namespace

// Reads a count as the clerk types it: outer blanks and thousands commas are dropped, and an empty
// box counts as zero. "1,200" and "1200.00" both give 1200, while "12.5", "-3" and "abc" give
// nullopt. Callers must test the result before dereferencing it.
std::optional<Decimal> ParseWholeNumber(const QString& text) {
  QString t = text.trimmed();
  t.remove(',');
  if (t.isEmpty()) return Decimal();
  static const QRegularExpression whole("^[0-9]+(\\.0*)?$");
  if (!whole.match(t).hasMatch()) return std::nullopt;
  return Decimal::Parse(t);
}

// ---------------------------------------------------------------- counted cards

EntryRefusal CheckOpeningCard(const QString& itemName, const QString& bought, const QString& bonus,
                              const QString& left) {
  // The refusals come in a fixed order, and the comparison of totals must stay last: it
  // dereferences the three parsed numbers, which is valid only once each has passed BadNumber.
  // With 10 bought and 2 given, 12 left is accepted and 13 is refused.
  if (itemName.trimmed().isEmpty()) return {"【服务项目名称】不能为空！", "xmmc"};
  if (BadNumber(bought)) return {"【开卡次数】必须是整数！", "czcs"};
  if (BadNumber(bonus)) return {"【赠送次数】必须是整数！", "zscs"};
  if (BadNumber(left)) return {"【剩余次数】必须是整数！", "sycs"};
  // More left than the card holds would record a negative number of uses made.
  if (*ParseWholeNumber(left) > *ParseWholeNumber(bought) + *ParseWholeNumber(bonus))
    return {"【剩余次数】不能大于总次数！", "sycs"};
  // An empty refusal means accepted; callers tell it by its empty field name.
  return {};
}

// Writes two rows in one transaction: the card itself and a line for the uses already made. The
// counts must have passed CheckOpeningCard, since nothing here stops more being left than the card
// holds. With 10 bought, 2 given and 5 left, the card stores a total of 12 and 7 used, and the
// line stores 7.
OpeningCardResult SaveOpeningCard(vcl::Connection& conn, const OpeningCard& c) {
  const Decimal total = c.bought + c.bonus;
  const Decimal used = total - c.left;
  const QDate date = QDate::fromString(c.date, "yyyy-MM-dd");
  vcl::Transaction t(conn);
  OpeningCardResult r;
  // Must come before NextOpeningCardNumber, which reads the highest serial and relies on this lock
  // to keep another workstation from taking the same number.
  const int cardId = dealer::NextCodeIdLocked(conn, "CustomerMember_ServiceList");
  r.number = NextOpeningCardNumber(conn);  // under the card table's lock
  r.cardCode = "Z" + QString::number(cardId);
  vcl::Params p{{"cid", cardId},      {"updm", r.cardCode}, {"khid", c.memberCode}, {"xmid", c.itemCode},
                {"code", r.number},   {"rq", c.date},       {"czcs", c.bought},     {"zscs", c.bonus},
                {"zcs", total},       {"sycs", c.left},     {"yycs", used},
                {"qx", c.expiry.isEmpty() ? "0" : "1"},     {"yxrq", c.expiry},     {"gzr", c.handler},
                {"bz", c.remark}};
  AddStamp(p);
  conn.Exec(QString("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, car_code, rq, "
                    "czcs, zscs, zcs, sycs, yycs, sel_qx, yxrq, gzr, bz, sel_zs, sel_old, %1) values (:cid, :updm, "
                    ":khid, :xmid, :code, :rq, :czcs, :zscs, :zcs, :sycs, :yycs, :qx, :yxrq, :gzr, :bz, '0', '1', %2)")
                .arg(kStampColumns, kStampValues),
            p);
  // The uses already made, as one completed line drawn from this card. It has a code of its
  // own table and names the card it was drawn from.
  const int lineId = dealer::NextCodeIdLocked(conn, "SalesServiceCustomer");
  r.lineCode = "Z" + QString::number(lineId);
  // The link back to the card is updm_stockid, filled with the card's up_dm. A card with nothing
  // used still gets its line, with a quantity of 0.
  vcl::Params l{{"cid", lineId},  {"updm", r.lineCode},  {"khid", c.memberCode},
                {"xmid", c.itemCode}, {"stock", r.cardCode}, {"rq", c.date},
                {"rq2", date.toString("yyyy-MM")}, {"gzr", c.handler}, {"xssl", used},
                {"bzsm", "期初消费"}};
  AddStamp(l);
  conn.Exec(QString("insert into SalesServiceCustomer (code_id, up_dm, updm_khid, updm_xmid, updm_stockid, car_code, "
                    "car_bs, rq, rq2, xfrq, gzr, bzsm, xssl, tc, tcje, car_group, car_group_num, %1) values (:cid, "
                    ":updm, :khid, :xmid, :stock, '', '2', :rq, :rq2, :rq, :gzr, :bzsm, :xssl, 0, 0, '', '0', %2)")
                .arg(kStampColumns, kStampValues),
            l);
  t.Commit();
  return r;
}

// The test on sel_old keeps an id of any other card from being deleted. False means that no
// opening card had this id, for example because it had been deleted already.
bool DeleteOpeningCard(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  const bool done =
      conn.Exec("delete from CustomerMember_ServiceList where id = :id and sel_old = '1'", {{"id", id}}) > 0;
  t.Commit();
  return done;
}

// ---------------------------------------------------------------- stored value

EntryRefusal CheckOpeningStoredValue(const QString& paid, const QString& bonus, const QString& left) {
  // An empty amount parses as zero, so it passes this test and is refused by the next one. The
  // paid amount must be above zero even when a bonus is entered.
  if (BadNumber(paid)) return {"【充值金额】必须是整数！", "czcs2"};
  if (ParseWholeNumber(paid)->IsZero()) return {"【充值金额】不能为0！", "czcs2"};
  if (BadNumber(bonus)) return {"【赠送金额】必须是整数！", "zscs2"};
  if (BadNumber(left)) return {"【剩余金额】必须是整数！", "sycs2"};
  if (*ParseWholeNumber(left) > *ParseWholeNumber(paid) + *ParseWholeNumber(bonus))
    return {"【剩余金额】不能大于总金额！", "sycs2"};
  return {};
}

QString SaveOpeningStoredValue(vcl::Connection& conn, const OpeningStoredValue& v) {
  // The row keeps the whole history while the balance gets only what is left: 1000 paid, 200 given
  // and 300 left store a total of 1200 and 900 used, and add 300 to yck.
  const Decimal total = v.paid + v.bonus;
  vcl::Transaction t(conn);
  // Taken first, because NextTopUpNumber has to run under the lock this call leaves on the table.
  const int codeId = dealer::NextCodeIdLocked(conn, "CustomerMember_Money");
  const QString number = NextTopUpNumber(conn);  // under the table's lock
  vcl::Params p{{"cid", codeId},  {"updm", "Z" + QString::number(codeId)}, {"khid", v.memberCode},
                {"code", number}, {"rq", v.date},  {"czcs", v.paid},  {"zscs", v.bonus},  {"zcs", total},
                {"sycs", v.left}, {"yycs", total - v.left}, {"gzr", v.handler}, {"bz", v.remark}};
  AddStamp(p);
  conn.Exec(QString("insert into CustomerMember_Money (code_id, up_dm, updm_khid, car_code, rq, czzl, czcs, zscs, "
                    "zcs, sycs, yycs, gzr, bz, sel_zs, sel_old, %1) values (:cid, :updm, :khid, :code, :rq, '1', "
                    ":czcs, :zscs, :zcs, :sycs, :yycs, :gzr, :bz, '0', '1', %2)")
                .arg(kStampColumns, kStampValues),
            p);
  // Relative, so that a top-up saved meanwhile on another workstation is kept; only on the
  // card the member still holds (not replaced or deleted elsewhere since the window opened),
  // else the row would record stored value that no balance carries.
  if (conn.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck + :add") +
                    " where kh = :kh and up_dm = :member",
                {{"add", v.left}, {"kh", v.cardNo}, {"member", v.memberCode}}) == 0)
    throw MemberMoneyRefused(CardGoneText(v.cardNo));
  // Reached only when the balance update found its card; the throw above leaves before this point,
  // so the inserted row is not committed alone.
  t.Commit();
  return number;
}

// ---------------------------------------------------------------- debts

EntryRefusal CheckOpeningDebt(const QString& amount) {
  QString t = amount.trimmed();
  t.remove(',');
  // Unlike the counts, a debt may have decimals, so it goes straight to Decimal::Parse and not
  // through ParseWholeNumber. An empty box becomes zero and is refused as such below.
  const auto v = t.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::Parse(t);
  if (!v) return {"【欠款金额】必须是数字！", "zcs"};
  if (v->IsZero()) return {"【欠款金额】不能为0！", "zcs"};
  return {};
}

QString SaveOpeningDebt(vcl::Connection& conn, const OpeningDebt& d) {
  vcl::Transaction t(conn);
  const int codeId = dealer::NextCodeIdLocked(conn, "Sales");
  const QString number = NextPeriodNumber(conn, "Sales", Params().PrefixXJD + Params().HostId);
  // sel_old and sel_jk are both written as '1' in this row; DeleteOpeningDebt and the debts list
  // of the window select on that same pair, so the three must change together.
  vcl::Params p{{"cid", codeId}, {"updm", "Z" + QString::number(codeId)}, {"khid", d.memberCode},
                {"code", number}, {"rq", d.date}, {"qdgz", d.amount}, {"bz", d.remark}};
  AddStamp(p);
  conn.Exec(QString("insert into Sales (code_id, up_dm, updm_khid, car_code, xsrq, B_qdgz, bz, sel_old, sel_jk, %1) "
                    "values (:cid, :updm, :khid, :code, :rq, :qdgz, :bz, '1', '1', %2)")
                .arg(kStampColumns, kStampValues),
            p);
  t.Commit();
  return number;
}

bool DeleteOpeningDebt(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  // Both marks are required along with the id, so a row of Sales that was not entered as an
  // opening debt stays, and the result is then false.
  const bool done = conn.Exec("delete from Sales where id = :id and sel_old = '1' and sel_jk = '1'", {{"id", id}}) > 0;
  t.Commit();
  return done;
}

}  // namespace dealer::khgl
