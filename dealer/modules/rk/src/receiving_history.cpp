// Searches, delete and edit of the receiving histories.
#include "dealer/rk/receiving_history.h"

#include <QDate>

#include "dealer/function_unit.h"
#include "dealer/params.h"

namespace dealer::rk {

namespace {

// The conditions shared by the bill and line searches, built into one where list.
class Where {
 public:
  // Holds a reference to the caller's statement: each test that needs a value adds its condition
  // here and binds its parameter there, so the two stay in step. The statement must outlive this
  // object.
  Where(BoundStatement& s, bool exact) : s_(s), exact_(exact) {}

  // A typed text on one column or either of two (name and initials).
  void Text(const QString& value, const QString& key, const QString& column, const QString& other = {}) {
    if (value.isEmpty()) return;
    // The name comes from `key`, so each field of one search needs its own key. Both columns of a
    // pair share the one parameter.
    const QString name = "f_" + key;
    auto test = [&](const QString& c) {
      return exact_ ? c + " = :" + name : "lower(" + c + ") like :" + name + " escape '\\'";
    };
    // The brackets keep the "or" together, since "and" binds tighter when the conditions are
    // joined.
    where_ << (other.isEmpty() ? test(column) : "(" + test(column) + " or " + test(other) + ")");
    // Lowercased to match the lower() on the column. Inexact "Ab" on gys and gys_jm binds "%ab%"
    // once as :f_gys; exact mode binds the text as typed.
    s_.params.Set(name, exact_ ? value : "%" + LikeEscape(value.toLower()) + "%");
  }
  // The bill number contains one of the prefixes; none given matches nothing.
  void Kinds(const HistoryKinds& k) {
    QStringList any;
    for (int i = 0; i < k.prefixes.size(); ++i) {
      // Without this skip the pattern would be "%%", which matches every bill number.
      if (k.prefixes[i].isEmpty()) continue;  // an unset prefix is no bill type
      const QString name = "k" + QString::number(i);
      any << "car_code like :" + name + " escape '\\'";
      s_.params.Set(name, "%" + LikeEscape(k.prefixes[i]) + "%");
    }
    // An impossible condition, because an empty string here would break the SQL once joined with
    // "and".
    where_ << (any.isEmpty() ? QString("1 = 0") : "(" + any.join(" or ") + ")");
  }
  // "是" adds `yes`, "否" adds `no`, any other text nothing.
  void YesNo(const QString& value, const QString& yes, const QString& no) {
    if (value == "是") where_ << yes;
    if (value == "否") where_ << no;
  }
  void Dates(const Period& p) { AppendPeriod(p, "rkrq", where_, s_.params); }
  void Add(const QString& condition) { where_ << condition; }
  // The list starts with the car_bs condition, so it is never empty and the clause is valid with
  // no filter set.
  QString Clause() const { return " where " + where_.join(" and "); }

 private:
  BoundStatement& s_;
  bool exact_;
  // Histories show completed bills only; CompleteBill sets state '2'.
  QStringList where_{"car_bs = '2'"};
};

// Text that is not a yyyy-MM-dd date gives an empty string.
QString Dotted(const QString& day) { return QDate::fromString(day, "yyyy-MM-dd").toString("yyyy.MM.dd"); }

// A null isbmp takes the else branch and shows no mark.
const char* kPictureMark = "case when isbmp in (0, 1) then '√' else '' end";

}  // namespace

HistoryKinds HistoryKinds::ForMode(const QString& mode) {
  if (mode == "RKLS") return {{Params().PrefixRK, Params().PrefixRT, Params().PrefixRJ}};
  // Any other mode is itself the prefix. An empty mode leaves no usable prefix, so the search
  // finds nothing.
  return {{mode}};
}

void AppendPeriod(const Period& p, const QString& column, QStringList& where, vcl::Params& params) {
  // Both ends are inclusive. A start alone means that single day, while an end alone means
  // everything up to it. The names d1 and d2 are fixed, so one statement can take one period.
  if (!p.from.isEmpty() && !p.to.isEmpty()) {
    where << column + " >= :d1 and " + column + " <= :d2";
    params.Set("d1", p.from);
    params.Set("d2", p.to);
  } else if (!p.from.isEmpty()) {
    where << column + " = :d1";
    params.Set("d1", p.from);
  } else if (!p.to.isEmpty()) {
    where << column + " <= :d2";
    params.Set("d2", p.to);
  }
}

// Follows the same cases as AppendPeriod, so the caption states the period actually searched.
QString Period::Caption() const {
  if (!from.isEmpty() && !to.isEmpty()) return "时间从:" + Dotted(from) + "  至:" + Dotted(to);
  if (!from.isEmpty()) return "时间:" + Dotted(from);
  if (!to.isEmpty()) return "时间至:" + Dotted(to);
  return {};
}

BoundStatement BuildBillSearch(const BillFilter& f) {
  BoundStatement s;
  Where w(s, f.exact);
  w.Kinds(f.kinds);
  if (f.paid == PaidState::Settled) w.Add("C_qk = 0");
  // An overpaid bill with a negative C_qk counts as owing too; a null C_qk matches neither state.
  if (f.paid == PaidState::Owing) w.Add("C_qk <> 0");
  w.Text(f.gys, "gys", "gys", "gys_jm");
  w.Text(f.jsfs, "jsfs", "jsfs");
  w.Text(f.fpzl, "fpzl", "fpzl");
  w.Text(f.car_code, "car_code", "car_code");
  w.YesNo(f.jjrk, "jjrk = '1'", "jjrk = '0'");
  w.Dates(f.period);
  // With the id in front, every other column moves one position to the right.
  s.sql = QString("select ") + (f.withId ? "id, " : "") +
          "jjrk, car_code, rkrq, gys, lxdh, jsfs, fpzl, C_pjje, C_ysf, C_yh, C_sfje, C_yfje, C_ysje, C_qk, C_sl, "
          "C_bhse, C_se, ywy, fhfs, dbfs, ck, bz, car_name, car_time, oper_name, oper_time, oper_name2, oper_time2 "
          "from Storage" +
          w.Clause();
  return s;
}

BoundStatement BuildLineSearch(const LineFilter& f) {
  BoundStatement s;
  Where w(s, f.exact);
  w.Kinds(f.kinds);
  w.Text(f.pjmc, "pjmc", "pjmc", "pjmc_jm");
  w.Text(f.pjbm, "pjbm", "pjbm");
  w.Text(f.cx, "cx", "cx");
  w.Text(f.cd, "cd", "cd");
  w.Text(f.gys, "gys", "gys", "gys_jm");
  w.Text(f.ywy, "ywy", "ywy");
  w.Text(f.car_code, "car_code", "car_code");
  w.Text(f.ck, "ck", "ck");
  w.YesNo(f.jjrk, "jjrk = '1'", "jjrk = '0'");
  // The null test is needed because "not in" yields null for a null isbmp, which would drop lines
  // without a picture from the "否" result.
  w.YesNo(f.isbmp, "isbmp in (0, 1)", "(isbmp is null or isbmp not in (0, 1))");
  w.Dates(f.period);
  s.sql = QString("select id, car_code, rkrq, gys, lxdh, pjbm, pjmc, cx, cd, dw, rksl, jhdj, jhje, lsdj, lsje, ck, "
                  "hw, pjfl, ywy, jjrk, C_sl, C_bhse_jh, C_se_jh, oper_name, oper_time, oper_name2, oper_time2, ") +
          kPictureMark + " as isbmpN from V_Storage" + w.Clause();
  return s;
}

BoundStatement BillLines(const QString& code) {
  return {QString("select StorageList.*, ") + kPictureMark + " as isbmpN from StorageList where car_code = :c",
          {{"c", code}}};
}

BoundStatement BillLinesWithArchive(const QString& code) {
  return {"select * from V_StorageList_union where car_code = :c", {{"c", code}}};
}

int DeleteCompletedBill(vcl::Connection& conn, const QString& code) {
  // One transaction covers the live and the _bak tables. Stock and payments are not touched here;
  // VoidBill is what takes those back.
  vcl::Transaction t(conn);
  int heads = 0;
  for (const QString& suffix : {QString(), QString("_bak")}) {
    const vcl::Params p{{"c", code}};
    // Lines go before the head, because the exists test reads the head's state; with the head gone
    // first, it would find nothing and the lines would remain.
    conn.Exec("delete from StorageList" + suffix +
                  " where car_code = :c and exists (select 1 from Storage" + suffix +
                  " where car_code = :c and car_bs = '2')",
              p);
    heads += conn.Exec("delete from Storage" + suffix + " where car_code = :c and car_bs = '2'", p);
  }
  t.Commit();
  // Heads removed from both tables together; 0 when the bill is in neither as completed.
  return heads;
}

void EditBillDateAndRemark(vcl::Connection& conn, qlonglong id, const QString& rkrq, const QString& bz) {
  // The row is found by id, which BuildBillSearch returns only when withId is set.
  conn.Exec("update Storage set rkrq = :r, bz = :b where id = :i", {{"r", rkrq}, {"b", bz}, {"i", id}});
}

BillType HistoryBillType(const QString& mode) {
  const ParamValues& p = Params();
  // Tested first, since an unset prefix parameter is also empty and would otherwise turn an empty
  // mode into an order.
  if (mode.isEmpty()) return BillType::Receipt;
  if (mode == p.PrefixDH) return BillType::Order;
  if (mode == p.PrefixRD) return BillType::TransferIn;
  if (mode == p.PrefixRT) return BillType::Return;
  return BillType::Receipt;
}

QString HistoryCodeName(const QString& mode) { return BillTypeName(HistoryBillType(mode)); }

}  // namespace dealer::rk
