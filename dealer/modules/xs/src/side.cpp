/*
 * Builds the list queries and carries out the database writes around sales bills: picking and
 * importing old bills, hand-typed lines, urgent parts fetched for a sale or a repair order, the
 * history lists and the void log. The list functions run nothing; they return a ListSql whose
 * text, bound values and order are filled through Conditions. The functions that add lines check
 * the typed input, open a transaction, test that the bill or order still takes lines, and only
 * then write. An urgent part leaves a record in UrgentFiles, and ReceiveUrgent later turns that
 * record into a receiving bill, corrects stock and updates the sales line it came from.
 */
#include "dealer/xs/side.h"

#include <QDate>
#include <functional>

#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/partners.h"
#include "dealer/repair/material_lines.h"
#include "dealer/repair/order_lines.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::xs {

namespace {

QString Limit1(vcl::Connection& conn, const QString& sql) { return vcl::Dialect(conn.engine()).Limit(sql, 1); }
// Wraps an SQL expression, not a value: the rounding is done by the database inside the update
// that uses it.
QString Round4(const QString& expr) { return vcl::Dialect::RoundDecimal(expr); }

// An input that must be a number when it holds anything (empty counts as 0).
bool NumberOrEmpty(const QString& text) {
  // Blanks alone count as empty, so "  " passes and Num later reads it as 0. Sign and range are
  // not looked at here.
  const QString t = text.trimmed();
  return t.isEmpty() || Decimal::Parse(t).has_value();
}
// A result of 0 does not tell a blank from a typed 0, so the Check functions have to run first to
// catch typing errors.
Decimal Num(const QString& text) { return Decimal::ParseOr0(text.trimmed()); }

// The supplier typed into an urgent or receipt form is filed when it is new.
void FileSupplier(vcl::Connection& conn, const QString& name, const QString& phone) {
  // No name is not an error: the urgent forms may leave the supplier blank, and nothing is filed
  // then.
  if (name.isEmpty()) return;
  // Only the exact name decides. A supplier already on file is left as it is, so a different phone
  // number typed here does not reach it.
  if (conn.Scalar(Limit1(conn, "select id from Supplier where khmc = :n"), {{"n", name}}).isValid()) return;
  khgl::InsertPartner(conn, khgl::PartnerKind::Supplier,
                      {{"khmc", name}, {"khmc_jm", GetPinyinInitials(name)}, {"lxdh", phone}});
}

// The first stock row (lowest id) of the part in `warehouse`, matched on the columns the
// receiving match rule names; 0 when none.
qlonglong MatchingStock(vcl::Connection& conn, const QString& matchSetting, const QString& warehouse,
                        const QMap<QString, QString>& part) {
  // The warehouse is a fixed term and the match rule adds the others. If the rule names pjbm and
  // cx, the condition reads "ck = :ck and pjbm = :pjbm and cx = :cx".
  QStringList terms{"ck = :ck"};
  vcl::Params p{{"ck", warehouse}};
  for (const QString& c : UrgentMatchColumns(matchSetting)) {
    // Column names go into the SQL as plain text, so they must come from the match rule and never
    // from typed input; the values are bound.
    terms << c + " = :" + c;
    p.Set(c, part.value(c));
  }
  // Ordering by id makes the choice repeatable: with several matching rows, two calls over the
  // same data pick the same one.
  const QVariant id = conn.Scalar(Limit1(conn, "select id from Stock where " + terms.join(" and ") + " order by id"), p);
  return id.isValid() ? id.toLongLong() : 0;
}

// The parts master learns a part by code, name, model and origin.
void FileAttributes(vcl::Connection& conn, const vcl::Params& row) {
  // A lookup copy of the row. The four identifying columns should be in `row`, because the search
  // for a known part is made with them.
  QMap<QString, QVariant> v;
  for (const auto& [k, val] : row.Named()) v[k] = val;
  const QVariant known = conn.Scalar(
      Limit1(conn, "select id from Attributes where pjbm = :a and pjmc = :b and cx = :c and cd = :d"),
      {{"a", v.value("pjbm")}, {"b", v.value("pjmc")}, {"c", v.value("cx")}, {"d", v.value("cd")}});
  // A known part stays untouched, prices included. The other columns of `row` matter only the
  // first time a part is filed.
  if (known.isValid()) return;
  QStringList cols, marks;
  // Names and placeholders are collected in one loop so that they stay in step; each parameter is
  // named after its column.
  for (const auto& [k, val] : row.Named()) {
    cols << k;
    marks << ":" + k;
  }
  conn.Exec("insert into Attributes (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", row);
}

// Table and parameter names become SQL text, so both must be fixed names from the code. It opens
// no transaction of its own, and callers that need the new id must read LastInsertId before they
// insert anything else.
void InsertRow(vcl::Connection& conn, const QString& table, const vcl::Params& row) {
  QStringList cols, marks;
  for (const auto& [k, val] : row.Named()) {
    cols << k;
    marks << ":" + k;
  }
  conn.Exec("insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", row);
}

// Prices left blank are written as 0. The sales line, the urgent record and a new stock row all
// take their eight price columns from here.
vcl::Params PriceColumns(const UrgentInput& in) {
  return {{"ycdj", Num(in.ycdj)},   {"pfdj", Num(in.pfdj)},   {"dbdj", Num(in.dbdj)},   {"wbdj", Num(in.wbdj)},
          {"lsdj1", Num(in.lsdj1)}, {"lsdj2", Num(in.lsdj2)}, {"lsdj3", Num(in.lsdj3)}, {"lsdj4", Num(in.lsdj4)}};
}
void Append(vcl::Params& to, const vcl::Params& from) {
  for (const auto& [k, v] : from.Named()) to.Set(k, v);
}

// The urgent record both sides write.
vcl::Params UrgentRecord(vcl::Connection& conn, const QString& code, const UrgentInput& in, const Actor& actor) {
  // Callers add what differs: the sale side sets sales_glid and lxdh, the repair side ycbm and
  // tycx. C_qk is payable less paid, so 90 payable and 60 paid store 30. car_bs is not set here,
  // so a new record starts with the column's default. The date is stored with a trailing blank, as
  // ReceiveUrgent stores its dates.
  vcl::Params p{{"car_code", code},
                {"pjbm", in.pjbm},
                {"pjmc", in.pjmc},
                {"pjmc_jm", GetPinyinInitials(in.pjmc)},
                {"pjmc_wbjm", GetWubiCode(conn, in.pjmc)},
                {"cx", in.cx},
                {"cd", in.cd},
                {"pjfl", in.pjfl},
                {"dw", in.dw},
                {"xssl", Num(in.xssl)},
                {"xsdj", Num(in.xsdj)},
                {"nhsl", Num(in.nhsl)},
                {"jhdj", Num(in.jhdj)},
                {"jsfs", in.jsfs},
                {"fpzl", in.fpzl},
                {"C_pjje", Num(in.C_pjje)},
                {"C_yh", Num(in.C_yh)},
                {"C_yfje", Num(in.C_yfje)},
                {"C_sfje", Num(in.C_sfje)},
                {"C_qk", Num(in.C_yfje) - Num(in.C_sfje)},
                {"nhrq", in.nhrq + " "},
                {"nhr", in.nhr},
                {"ghdw", in.ghdw},
                {"ghdw_jm", GetPinyinInitials(in.ghdw)},
                {"ghdw_wbjm", GetWubiCode(conn, in.ghdw)},
                {"ck", in.ck},
                {"car_name", actor.user}};
  Append(p, PriceColumns(in));
  return p;
}

}  // namespace

// ---------------------------------------------------------------- filters

QString DateFilter::PeriodText() const {
  // Works on a copy, since QString::replace changes the string it is called on.
  auto dotted = [](const QString& d) { return QString(d).replace('-', '.'); };
  // From 2024-03-01 to 2024-03-31 gives "时间从:2024.03.01  至:2024.03.31". A start alone is worded as
  // a single day, because Dates treats it as one.
  if (!from.isEmpty() && !to.isEmpty()) return "时间从:" + dotted(from) + "  至:" + dotted(to);
  if (!from.isEmpty()) return "时间:" + dotted(from);
  if (!to.isEmpty()) return "时间至:" + dotted(to);
  return {};
}

// The running number gives every value bound through one Conditions object its own placeholder.
// Parameters with fixed names, such as cur_record_user, are set on the ListSql directly and must
// not look like "f" and a number.
QString Conditions::Bind(const QVariant& v) {
  const QString name = "f" + QString::number(n_++);
  out_.params.Set(name, v);
  return ":" + name;
}

// An empty text adds no condition, so a blank filter field does not narrow the list. Otherwise the
// value is bound once and the columns share the placeholder: "Li" over khmc and khmc_jm asks
// whether either one contains "li".
Conditions& Conditions::Text(const QStringList& columns, const QString& text, Match m) {
  if (text.isEmpty()) return *this;
  QStringList ors;
  if (m == Match::Equal) {
    const QString b = Bind(text);
    for (const QString& c : columns) ors << c + " = " + b;
  } else {
    // Containing, without regard to case on both engines; "%" and "_" match themselves.
    const QString b = Bind("%" + LikeEscape(text.toLower()) + "%");
    for (const QString& c : columns) ors << "lower(" + c + ") like " + b + " escape '\\'";
  }
  // The brackets are needed because "and" binds tighter than "or"; without them one matching
  // column would let a row past the other conditions.
  out_.sql += " and (" + ors.join(" or ") + ")";
  return *this;
}

// A start alone means that one day, not everything since; an end alone means everything up to and
// including it. With both, the two ends are included. Each Bind returns the name of its own value,
// so the order in which the two calls are evaluated does not matter.
Conditions& Conditions::Dates(const QString& column, const DateFilter& d) {
  if (!d.from.isEmpty() && !d.to.isEmpty())
    out_.sql += " and " + column + " >= " + Bind(d.from) + " and " + column + " <= " + Bind(d.to);
  else if (!d.from.isEmpty())
    out_.sql += " and " + column + " = " + Bind(d.from);
  else if (!d.to.isEmpty())
    out_.sql += " and " + column + " <= " + Bind(d.to);
  return *this;
}

// ---------------------------------------------------------------- old bills, import

namespace {
// Shared by OldBillList and ImportSourceList, so both pickers receive the same columns.
const char* const kPickerHead =
    "id, car_code, xsrq, khmc, lxdh, khlb, car_bs, jsfs, jsfs_bs, fpzl, C_sl, zkrq, zdr, fhfs, dbfs, wl_gsmc, "
    "wl_code, bz, C_xsje, C_jkje, C_ysje, C_yhl, C_yh, C_yh_kd, C_ysf, oper_name, oper_time";

void BillConditions(Conditions& c, const BillFilter& f) {
  c.Text({"car_code"}, f.code, f.match).Text({"khmc", "khmc_jm"}, f.customer, f.match).Dates("xsrq", f.dates);
}
}  // namespace

// Every condition is added to "where 1 = 1", so that each can be joined with "and" whether or not
// another precedes it.
ListSql OldBillList(const QString& prefix, const QString& state, const BillFilter& f, bool seeHidden) {
  ListSql out;
  out.sql = QString("select ") + kPickerHead + " from Sales where 1 = 1";
  out.order = "order by xsrq desc, id desc";
  Conditions c(out);
  // With no state chosen the list is empty, yet it remains a valid query that delivers its
  // columns.
  if (state.isEmpty()) {
    c.Raw("1 = 0");
    return out;
  }
  c.Raw("car_bs = " + c.Bind(state));
  // The prefix is looked for anywhere in the code, not only at its start.
  c.Raw("car_code like " + c.Bind("%" + LikeEscape(prefix) + "%") + " escape '\\'");
  const QString filter = RecordFilterSql();
  c.Raw(filter.trimmed());
  // The user is bound only when the filter text has the placeholder, so that the query carries no
  // parameter it does not use.
  if (filter.contains(":cur_record_user")) out.params.Set("cur_record_user", Login().RecordFilterUser);
  BillConditions(c, f);
  // Del = '0' marks a shown bill and '1' a hidden one, as SetBillHidden writes them.
  if (!seeHidden) c.Raw("Del = '0'");
  return out;
}

// A prefix not listed gets a default-constructed StateRights, so callers must cope with a result
// that names no rights.
StateRights OldBillStateRights(const QString& prefix) {
  if (prefix == "XS") return {"qx106", "qx107", "qx108"};
  if (prefix == "BJ") return {"qx126", "qx127", "qx128"};
  if (prefix == "DB") return {"qx146", "qx147", "qx148"};
  if (prefix == "XT") return {"qx166", "qx167", "qx168"};
  return {};
}

ListSql ImportSourceList(const QString& sourceKind, const BillFilter& f) {
  ListSql out;
  out.sql = QString("select ") + kPickerHead + " from Sales where 1 = 1";
  out.order = "order by xsrq desc, id desc";
  Conditions c(out);
  // Any kind other than "报价单" is taken as "YS". Unlike OldBillList, this list sets no condition on
  // state, hidden mark or record filter.
  const QString prefix = sourceKind == "报价单" ? "BJ" : "YS";
  c.Raw("car_code like " + c.Bind("%" + prefix + "%"));
  BillConditions(c, f);
  return out;
}

ListSql BillLinesOf(const QString& code) {
  ListSql out;
  out.sql = "select id, car_code, pjbm, pjmc, cx, cd, pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, xssl, xsdj, xsje, kddj, kdje, "
            "ck, hw, ycbm, hhm, pjfl, tycx, sfhsp, car_sglr, oper_name, oper_time from V_SalesList_union "
            "where car_code = :code";
  out.params.Set("code", code);
  out.order = "order by id";
  return out;
}

// Returns the number of source lines, or kBillLeftNewMode when nothing was copied because the
// target no longer takes lines. Callers must test for that value before they use the result as a
// count.
int ImportLines(vcl::Connection& conn, const QString& source, const QString& target, const Actor& actor) {
  // The same text serves as the insert's column list and as the select's, which keeps the two
  // aligned. A column added here is copied unchanged from the source line.
  static const QString kCopied =
      "sfhsp, car_glid, pjbm, pjmc, cx, cd, xssl, xsdj, kddj, jhdj, C_sl, pjmc_jm, ycbm, hhm, pjfl, tycx, dw, ck, hw, "
      "pjbm_dy, pjmc_dy, cx_dy, cd_dy";
  vcl::Transaction t(conn);
  // The lock comes before the test below; the other way round, another station could complete the
  // target between the test and the insert.
  LockBillHead(conn, target);
  // The import is a new bill's: a target completed or opened again elsewhere takes none.
  if (LeftNewBillMode(conn, target)) return int(kBillLeftNewMode);
  // Counted on the source within the same transaction. A source without lines gives 0, and the
  // insert then adds nothing.
  const int n = conn.Scalar("select count(*) from SalesList where car_code = :s", {{"s", source}}).toInt();
  // A copied line is a new line of the target: state "0" like any line added to it.
  conn.Exec("insert into SalesList (car_code, car_bs, car_name, oper_name, oper_time, " + kCopied +
                ") select cast(:t as text), '0', cast(:u as text), cast(:u as text), cast(:now as text), " + kCopied +
                " from SalesList where car_code = :s order by id",
            {{"t", target}, {"u", actor.user}, {"now", actor.now}, {"s", source}});
  t.Commit();
  return n;
}

// ---------------------------------------------------------------- manual line

QString ManualCheckMessage(ManualCheck c) {
  // There is no default case, so a compiler that warns about unhandled enum values can point out a
  // new check that has no message. Ok gives an empty text.
  switch (c) {
    case ManualCheck::NoName: return "【配件名称】不能为空！";
    case ManualCheck::QuantityNotNumber: return "【数量】必须是数字！";
    case ManualCheck::PriceNotNumber: return "【单价】必须是数字！";
    case ManualCheck::Ok: break;
  }
  return {};
}

// The first failure wins, so the user sees one message at a time. Trimming serves the test only;
// the name is stored as typed.
ManualCheck CheckManual(const ManualInput& in) {
  if (in.pjmc.trimmed().isEmpty()) return ManualCheck::NoName;
  if (!NumberOrEmpty(in.quantity)) return ManualCheck::QuantityNotNumber;
  if (!NumberOrEmpty(in.price)) return ManualCheck::PriceNotNumber;
  return ManualCheck::Ok;
}

// Returns the new line's id, 0 when the input fails CheckManual, or kBillLeftNewMode when the bill
// no longer takes new lines. A 0 does not say why, so a caller that wants the message runs
// CheckManual itself.
qlonglong AddManualLine(vcl::Connection& conn, const QString& code, BillType type, const ManualInput& in,
                        Decimal taxRate, const Actor& actor, bool oldBillMode) {
  if (CheckManual(in) != ManualCheck::Ok) return 0;
  const Decimal price = Num(in.price);
  // Such lines move no stock and, except on quotes and orders, earn nothing: only the
  // billed price shows.
  const bool priced = type == BillType::Quote || type == BillType::Order;
  // Worked out before the transaction starts, so the code lookup does not lengthen the time the
  // bill head stays locked.
  const QString initials = GetPinyinInitials(in.pjmc), wubi = GetWubiCode(conn, in.pjmc);
  vcl::Transaction t(conn);
  LockBillHead(conn, code);
  // An old bill opened for change has left the new-bill state already, so the test applies only
  // outside that mode.
  if (!oldBillMode && LeftNewBillMode(conn, code)) return kBillLeftNewMode;
  // The hand-entry mark car_sglr is "√" in this table, whereas SaveManualMaterial writes "1" into
  // RepairSalesList; code that tests the mark must know which table it reads.
  InsertRow(conn, "SalesList",
            {{"car_code", code},        {"car_bs", "0"},          {"pjbm", in.pjbm},      {"pjmc", in.pjmc},
             {"pjmc_jm", initials},     {"pjmc_wbjm", wubi},      {"cx", in.cx},          {"xssl", Num(in.quantity)},
             {"xsdj", priced ? price : Decimal()}, {"kddj", price}, {"C_sl", taxRate},    {"cd", in.cd},
             {"dw", in.dw},             {"ck", in.ck},            {"pjbm_dy", in.pjbm},   {"pjmc_dy", in.pjmc},
             {"cx_dy", in.cx},          {"cd_dy", in.cd},         {"pjfl", in.pjfl},      {"car_sglr", "√"},
             {"car_name", actor.user},  {"oper_name", actor.user}, {"oper_time", actor.now}});
  // Read before FileAttributes, which may insert a row of its own and change the last id.
  const qlonglong id = conn.LastInsertId();
  // The parts master receives the typed price as lsdj even when the line's own xsdj is 0.
  FileAttributes(conn, {{"pjbm", in.pjbm}, {"pjmc", in.pjmc}, {"pjmc_jm", initials}, {"pjmc_wbjm", wubi},
                        {"ck", in.ck}, {"pjfl", in.pjfl}, {"cx", in.cx}, {"cd", in.cd}, {"dw", in.dw},
                        {"lsdj", price}});
  t.Commit();
  return id;
}

// ---------------------------------------------------------------- urgent parts

QString UrgentCheckMessage(UrgentCheck c) {
  switch (c) {
    case UrgentCheck::NoName: return "【配件名称】不能为空！";
    case UrgentCheck::NoWarehouse: return "【仓库】不能为空！";
    case UrgentCheck::NotNumber: return "【数量】和【单价】必须是数字！";
    case UrgentCheck::Ok: break;
  }
  return {};
}

UrgentCheck CheckUrgent(const UrgentInput& in) {
  if (in.pjmc.trimmed().isEmpty()) return UrgentCheck::NoName;
  if (in.ck.trimmed().isEmpty()) return UrgentCheck::NoWarehouse;
  // Covers the number fields that the two urgent writers read through Num. A field added there
  // belongs in this list too, or bad text would be stored as 0.
  for (const QString* v : {&in.xssl, &in.xsdj, &in.nhsl, &in.jhdj, &in.ycdj, &in.pfdj, &in.dbdj, &in.wbdj, &in.lsdj1,
                           &in.lsdj2, &in.lsdj3, &in.lsdj4, &in.C_pjje, &in.C_yh, &in.C_yfje, &in.C_sfje})
    if (!NumberOrEmpty(*v)) return UrgentCheck::NotNumber;
  return UrgentCheck::Ok;
}

// On a receipt the discount is kept and the paid amount stays as it was: 10 at 5 with C_yh 3 gives
// C_pjje 50 and C_yfje 47. Otherwise payable and paid both become the full 50.
void PurchaseAmounts::FetchChanged(Decimal nhsl, Decimal jhdj, bool receipt) {
  C_pjje = nhsl * jhdj;
  if (receipt) {
    C_yfje = C_pjje - C_yh;
    return;
  }
  C_yfje = C_sfje = C_pjje;
}

// Relies on C_pjje being current, so a change of quantity or price has to go through FetchChanged
// first. With C_pjje 50, a discount of 3 sets payable and paid to 47.
void PurchaseAmounts::DiscountChanged(Decimal yh) {
  C_yh = yh;
  C_yfje = C_sfje = C_pjje - C_yh;
}

// On account nothing is paid yet: C_pjje 50 with a discount of 3 gives C_yfje 47 and C_sfje 0, and
// the saved record then shows 47 as C_qk. Any other settlement counts the whole payable as paid.
void PurchaseAmounts::SettlementChanged(bool hasDiscount, bool onAccount) {
  C_yfje = hasDiscount ? C_pjje - C_yh : C_pjje;
  C_sfje = onAccount ? Decimal() : C_yfje;
}

// Writes the sales line and its urgent record together, or neither. No stock is moved here; that
// happens when ReceiveUrgent books the parts in. The return values are those of AddManualLine,
// with CheckUrgent as the check.
qlonglong SaveUrgentForSale(vcl::Connection& conn, const QString& code, Decimal taxRate, const UrgentInput& in,
                            const Actor& actor, bool oldBillMode) {
  if (CheckUrgent(in) != UrgentCheck::Ok) return 0;
  vcl::Transaction t(conn);
  LockBillHead(conn, code);
  // Neither the supplier nor the urgent record is filed for a part the bill does not take.
  if (!oldBillMode && LeftNewBillMode(conn, code)) return kBillLeftNewMode;
  FileSupplier(conn, in.ghdw, in.lxdh);
  // The "*J*" in hw is what the urgent-only filter of LineList looks for. sxsl is left out, since
  // the line has taken nothing from stock so far.
  vcl::Params line{{"car_code", code},
                   {"car_bs", "1"},
                   {"pjbm", in.pjbm},
                   {"pjmc", in.pjmc},
                   {"cx", in.cx},
                   {"cd", in.cd},
                   {"dw", in.dw},
                   {"pjfl", in.pjfl},
                   {"tycx", in.tycx},
                   {"ycbm", in.ycbm},
                   {"hhm", in.hhm},
                   {"pjmc_jm", GetPinyinInitials(in.pjmc)},
                   {"pjmc_wbjm", GetWubiCode(conn, in.pjmc)},
                   {"cx_jm", GetPinyinInitials(in.cx)},
                   {"tycx_jm", GetPinyinInitials(in.tycx)},
                   {"xssl", Num(in.xssl)},
                   {"xsdj", Num(in.xsdj)},
                   {"kddj", Num(in.xsdj)},
                   {"jhdj", Num(in.jhdj)},
                   {"C_sl", taxRate},
                   {"ck", in.ck},
                   {"hw", "*J*"},
                   {"pjbm_dy", in.pjbm},
                   {"pjmc_dy", in.pjmc},
                   {"cx_dy", in.cx},
                   {"cd_dy", in.cd},
                   {"car_name", actor.user},
                   {"oper_name", actor.user},
                   {"oper_time", actor.now}};
  Append(line, PriceColumns(in));
  InsertRow(conn, "SalesList", line);
  // Must be read before the UrgentFiles insert. It is saved there as sales_glid, the only link by
  // which ReceiveUrgent finds this line again.
  const qlonglong lineId = conn.LastInsertId();
  vcl::Params rec = UrgentRecord(conn, code, in, actor);
  rec.Set("sales_glid", lineId).Set("lxdh", in.lxdh);
  InsertRow(conn, "UrgentFiles", rec);
  t.Commit();
  return lineId;
}

// Unlike the sale side, the part is taken from stock at once and the record gets no sales_glid, so
// a later receipt has no sales line to update. The order object is changed only after the commit.
qlonglong SaveUrgentForRepair(vcl::Connection& conn, repair::IRepairOrder& order, const UrgentInput& in,
                              const QString& matchSetting, const Actor& actor) {
  if (CheckUrgent(in) != UrgentCheck::Ok) return 0;
  // A negative quantity is a return. With -2 the kind is "TL", and the subtraction below adds 2 to
  // the stock row.
  const Decimal qty = Num(in.xssl);
  // The slip number: "LL" for an issue, "TL" for a return, kept while the order has one.
  const QString kind = qty < Decimal(0) ? QStringLiteral("TL") : QStringLiteral("LL");
  vcl::Transaction t(conn);
  // Tested inside the transaction and before any write, so a closed order is left without a line,
  // a slip number or a new supplier.
  if (!repair::OrderTakesLines(conn, order.BillCode(), order.OpenForChange())) return kOrderClosedElsewhere;
  // A new number is drawn in this transaction and given to the order only once the line is
  // written: a save that fails rolls the number back, and the order must not keep it (another
  // station would draw the same one).
  QString slip = order.ll_code();
  // The number is reused only when it is of the right kind: an order holding an "LL" number that
  // now gets a return draws a new "TL" number.
  if (!slip.contains(kind, Qt::CaseInsensitive)) slip = NewBillCode(conn, "RepairSalesList_Take", kind);
  FileSupplier(conn, in.ghdw, in.lxdh);
  const QString initials = GetPinyinInitials(in.pjmc), wubi = GetWubiCode(conn, in.pjmc);
  // The line starts with car_bs "0" and no stock link, because the stock row is found or made only
  // later; the last update before the commit fills in both.
  InsertRow(conn, "RepairSalesList",
            {{"car_code", order.BillCode()}, {"car_bs", "0"},       {"car_lx", "0"},       {"car_kdd", "0"},
             {"car_zs", "0"},                {"pjbm", in.pjbm},     {"pjmc", in.pjmc},     {"cx", in.cx},
             {"cd", in.cd},                  {"pjbm_dy", in.pjbm},  {"pjmc_dy", in.pjmc},  {"cx_dy", in.cx},
             {"cd_dy", in.cd},               {"xssl", qty},         {"xsdj", Num(in.xsdj)}, {"kddj", Num(in.xsdj)},
             {"jhdj", Num(in.jhdj)},         {"C_sl", Decimal()},   {"pjmc_jm", initials}, {"dw", in.dw},
             {"pjfl", in.pjfl},              {"tycx", in.tycx},     {"ycbm", in.ycbm},     {"hhm", in.hhm},
             {"ck", in.ck},                  {"hw", "*J*"},         {"ll_code", slip},
             {"car_date", actor.now.left(10)}, {"car_name", actor.user}});
  // Taken before the urgent record, and perhaps a stock row, is inserted, as each of those changes
  // the last id.
  const qlonglong lineId = conn.LastInsertId();
  vcl::Params rec = UrgentRecord(conn, order.BillCode(), in, actor);
  rec.Set("ycbm", in.ycbm).Set("tycx", in.tycx);
  InsertRow(conn, "UrgentFiles", rec);

  // The line takes its quantity from the part's stock row, or from a new one that stands
  // at minus the quantity until the receipt brings the fetched parts in.
  qlonglong stockId =
      MatchingStock(conn, matchSetting, in.ck, {{"pjbm", in.pjbm}, {"pjmc", in.pjmc}, {"cx", in.cx}, {"cd", in.cd}});
  if (stockId) {
    // The database subtracts from the current value, so a change another station has committed is
    // not overwritten by an older figure. A row at 5 and a quantity of 2 leave 3.
    conn.Exec("update Stock set rksl = " + Round4("rksl - :q") + " where id = :id", {{"q", qty}, {"id", stockId}});
  } else {
    // Holds what the stock row and the parts master have in common. The limits 50 and 1 are the
    // ones ReceiveUrgent falls back on when its fields are blank.
    vcl::Params part{{"pjbm", in.pjbm},   {"pjmc", in.pjmc},   {"pjmc_jm", initials}, {"pjmc_wbjm", wubi},
                     {"ycbm", in.ycbm},   {"hhm", in.hhm},     {"pjfl", in.pjfl},     {"cx", in.cx},
                     {"cx_jm", GetPinyinInitials(in.cx)},      {"tycx", in.tycx},
                     {"tycx_jm", GetPinyinInitials(in.tycx)},  {"cd", in.cd},         {"dw", in.dw},
                     {"jhdj", Num(in.jhdj)}, {"lsdj", Num(in.xsdj)}, {"kcsx", 50},     {"kcxx", 1}};
    Append(part, PriceColumns(in));
    // Quantity, warehouse, place and user go on a copy, so that `part` can be handed to the parts
    // master without them.
    vcl::Params stock = part;
    // For a quantity of 3 the row starts at -3. A receipt of 5 that matches this row brings it to
    // 2, what is left after the repair.
    stock.Set("rksl", -qty).Set("rksl_tm", -qty).Set("ck", in.ck).Set("hw", "JJ").Set("car_name", actor.user);
    InsertRow(conn, "Stock", stock);
    stockId = conn.LastInsertId();
    FileAttributes(conn, part);
  }
  // Setting sxsl equal to xssl records that the line has taken its full quantity, and car_glid
  // ties it to the stock row it came from.
  conn.Exec("update RepairSalesList set car_glid = :s, car_bs = '2', sxsl = xssl where id = :id",
            {{"s", QString::number(stockId)}, {"id", lineId}});
  t.Commit();
  order.SetLlCode(slip);
  order.wxll_fresh();
  return lineId;
}

// Files a typed material line on a repair order without touching stock and without drawing a slip
// number. With a price of 80, billingOnly stores xsdj 0 and kddj 80; otherwise both are 80.
qlonglong SaveManualMaterial(vcl::Connection& conn, repair::IRepairOrder& order, const ManualInput& in,
                             bool billingOnly, const Actor& actor) {
  if (CheckManual(in) != ManualCheck::Ok) return 0;
  const Decimal price = Num(in.price);
  const QString initials = GetPinyinInitials(in.pjmc);
  vcl::Transaction t(conn);
  if (!repair::OrderTakesLines(conn, order.BillCode(), order.OpenForChange())) return kOrderClosedElsewhere;
  InsertRow(conn, "RepairSalesList",
            {{"car_sglr", "1"},          {"car_code", order.BillCode()}, {"car_bs", "0"},     {"car_lx", "0"},
             {"car_zs", "0"},            {"pjbm", in.pjbm},              {"pjmc", in.pjmc},   {"cx", in.cx},
             {"cd", in.cd},              {"pjbm_dy", in.pjbm},           {"pjmc_dy", in.pjmc}, {"cx_dy", in.cx},
             {"cd_dy", in.cd},           {"xssl", Num(in.quantity)},     {"C_sl", Decimal()}, {"pjmc_jm", initials},
             {"dw", in.dw},              {"pjfl", in.pjfl},              {"ck", in.ck},       {"hw", "*J*"},
             {"car_kdd", billingOnly ? "1" : "0"}, {"xsdj", billingOnly ? Decimal() : price}, {"kddj", price},
             {"jhdj", Decimal()},        {"car_date", actor.now.left(10)}, {"car_name", actor.user},
             {"car_time", actor.now}});
  const qlonglong id = conn.LastInsertId();
  FileAttributes(conn, {{"pjbm", in.pjbm}, {"pjmc", in.pjmc}, {"pjmc_jm", initials},
                        {"pjmc_wbjm", GetWubiCode(conn, in.pjmc)}, {"ck", in.ck}, {"pjfl", in.pjfl}, {"cx", in.cx},
                        {"cd", in.cd}, {"dw", in.dw}, {"lsdj", price}});
  t.Commit();
  // Stands after the commit, so that a refresh of the order finds the line already stored.
  order.wxll_fresh();
  return id;
}

ListSql UrgentList(const UrgentFilter& f) {
  ListSql out;
  out.sql = "select * from UrgentFiles where 1 = 1";
  out.order = "order by nhrq desc, id desc";
  Conditions c(out);
  // Supplier and part name are searched by the name and by its two short codes, so a user may type
  // any of the three.
  c.Text({"ghdw", "ghdw_jm", "ghdw_wbjm"}, f.supplier, f.match)
      .Text({"pjbm"}, f.pjbm, f.match)
      .Text({"pjmc", "pjmc_jm", "pjmc_wbjm"}, f.pjmc, f.match)
      .Text({"car_code"}, f.code, f.match);
  // '1' is a record still waiting and '2' one that has been received. All names both values rather
  // than dropping the condition, so a record with another state stays out.
  switch (f.state) {
    case UrgentFilter::State::Open: c.Raw("car_bs = '1'"); break;
    case UrgentFilter::State::Received: c.Raw("car_bs = '2'"); break;
    case UrgentFilter::State::All: c.Raw("car_bs in ('1', '2')"); break;
  }
  return out;
}

QString ReceiptCheckMessage(ReceiptCheck c) {
  switch (c) {
    case ReceiptCheck::NoWarehouse: return "【仓库】不能为空！";
    case ReceiptCheck::NoSupplier: return "【供货单位】不能为空！";
    case ReceiptCheck::NoSettlement: return "【结算方式】不能为空！";
    case ReceiptCheck::NoInvoiceKind: return "【发票种类】不能为空！";
    case ReceiptCheck::NotNumber: return "【拿货数量】和【拿货单价】必须是数字！";
    case ReceiptCheck::AlreadyReceived: return "此急件已入库！";
    case ReceiptCheck::Ok: break;
  }
  return {};
}

// Names the input that should get the focus. NotNumber leads to nhsl whichever number failed; Ok
// and AlreadyReceived belong to no input and give an empty name.
QString ReceiptCheckFocus(ReceiptCheck c) {
  switch (c) {
    case ReceiptCheck::NoWarehouse: return "ck";
    case ReceiptCheck::NoSupplier: return "ghdw";
    case ReceiptCheck::NoSettlement: return "jsfs";
    case ReceiptCheck::NoInvoiceKind: return "fpzl";
    case ReceiptCheck::NotNumber: return "nhsl";
    default: return {};
  }
}

// The tests run in a fixed order and stop at the first failure, so ReceiptCheckMessage and
// ReceiptCheckFocus deal with one problem at a time.
ReceiptCheck CheckReceipt(const ReceiptInput& in) {
  if (in.ck.trimmed().isEmpty()) return ReceiptCheck::NoWarehouse;
  if (in.ghdw.trimmed().isEmpty()) return ReceiptCheck::NoSupplier;
  if (in.jsfs.trimmed().isEmpty()) return ReceiptCheck::NoSettlement;
  if (in.fpzl.trimmed().isEmpty()) return ReceiptCheck::NoInvoiceKind;
  for (const QString* v : {&in.nhsl, &in.jhdj, &in.C_pjje, &in.C_yh, &in.C_yfje, &in.C_sfje, &in.kcsx, &in.kcxx})
    if (!NumberOrEmpty(*v)) return ReceiptCheck::NotNumber;
  return ReceiptCheck::Ok;
}

// Books an urgent record in: a receiving bill with one line, a payment row if money was paid, the
// stock row, and the sales line with its bill's cost total. All of it is one transaction. The
// caller must look at r.check first, since the other results mean something only when it is Ok.
ReceiptResult ReceiveUrgent(vcl::Connection& conn, qlonglong urgentId, const ReceiptInput& in,
                            const QString& matchSetting, const Actor& actor) {
  ReceiptResult r;
  // Bad input returns before the transaction starts, so it never makes another station wait for a
  // lock.
  r.check = CheckReceipt(in);
  if (r.check != ReceiptCheck::Ok) return r;
  vcl::Transaction t(conn);
  // The locks in finance's order, as a sale's completion and a receiving bill's take them:
  // the sales ledger (the receipt changes the sale's line and head), the payables ledger (it
  // makes a receiving bill and its payment), then the stock table. A completion of the sale
  // on another station meanwhile waits for the receipt, or the receipt for it, and neither
  // waits on the other in a circle.
  cwgl::LockLedger(conn, cwgl::Ledger::Sales);
  cwgl::LockLedger(conn, cwgl::Ledger::Payables);
  // The record is read under the stock table's write lock, so that two stations cannot
  // both receive it, and its row stays locked, so that a return on another station waits
  // and then finds it received.
  vcl::LockTableForWrite(conn, "Stock");
  vcl::Query u(conn);
  u.SetSQL("select * from UrgentFiles where id = :id" + conn.dialect().ForUpdate()).Bind("id", urgentId).Open();
  // A record that is gone, for instance returned on another station, is reported in the same way
  // as one already received. Nothing has been written at this point.
  if (u.IsEmpty() || u.FieldByName("car_bs").AsString() == "2") {
    r.check = ReceiptCheck::AlreadyReceived;
    return r;
  }
  auto rec = [&](const char* c) { return u.FieldByName(c).AsString(); };
  const Decimal nhsl = Num(in.nhsl), jhdj = Num(in.jhdj), paid = Num(in.C_sfje), payable = Num(in.C_yfje);
  // A blank limit means the default, while a typed 0 is kept as 0. Num alone would turn both into
  // 0, hence the test beforehand.
  const Decimal kcsx = in.kcsx.trimmed().isEmpty() ? Decimal(50) : Num(in.kcsx);
  const Decimal kcxx = in.kcxx.trimmed().isEmpty() ? Decimal(1) : Num(in.kcxx);
  const QString code = rec("car_code"), day = in.nhrq + " ";
  // Zero means the record is tied to no sales line; the steps for the sale at the end are then
  // skipped.
  const qlonglong salesLine = u.FieldByName("sales_glid").AsLargeInt();
  FileSupplier(conn, in.ghdw, in.lxdh);
  r.storageCode = NewBillCode(conn, "Storage", "RK");
  const QString gysJm = GetPinyinInitials(in.ghdw);

  // The fetched parts into stock.
  r.stockId = MatchingStock(conn, matchSetting, in.ck,
                            {{"pjbm", rec("pjbm")}, {"pjmc", rec("pjmc")}, {"cx", rec("cx")}, {"cd", rec("cd")}});
  if (r.stockId)
    conn.Exec("update Stock set rksl = " + Round4("rksl + :q") + ", jhdj = :j where id = :id",
              {{"q", nhsl}, {"j", jhdj}, {"id", r.stockId}});
  // State '2' stops a second receipt at the test above and keeps ReturnUrgent from deleting the
  // record. The quantity and price really fetched replace those noted when the part was ordered.
  conn.Exec("update UrgentFiles set car_bs = '2', nhsl = :n, jhdj = :j where id = :id",
            {{"n", nhsl}, {"j", jhdj}, {"id", urgentId}});
  // The head is updated, not inserted, so this relies on NewBillCode having left a Storage row
  // under the new code. Paid goes into both C_sfje and C_ysje; with 47 payable and 40 paid, C_qk
  // becomes 7.
  conn.Exec("update Storage set jjrk = '1', car_bs = '2', rkrq = :rq, gys = :g, gys_jm = :gjm, gys_wbjm = :gwb, "
            "jsfs = :jsfs, fpzl = :fpzl, C_pjje = :pjje, C_yh = :yh, C_yfje = :yf, C_sfje = :sf, C_ysje = :sf, "
            "C_qk = :qk, ywy = :u, car_name = :u, car_time = :now where car_code = :c",
            {{"rq", day},
             {"g", in.ghdw},
             {"gjm", gysJm},
             {"gwb", GetWubiCode(conn, in.ghdw)},
             {"jsfs", in.jsfs},
             {"fpzl", in.fpzl},
             {"pjje", Num(in.C_pjje)},
             {"yh", Num(in.C_yh)},
             {"yf", payable},
             {"sf", paid},
             {"qk", payable - paid},
             {"u", actor.user},
             {"now", actor.now},
             {"c", r.storageCode}});
  // The part's description is copied from the urgent record and not from the form. The three
  // quantity columns start out equal, at what was fetched.
  vcl::Params line{{"car_code", r.storageCode},
                   {"car_bs", "2"},
                   {"rkrq", day},
                   {"pjbm", rec("pjbm")},
                   {"pjmc", rec("pjmc")},
                   {"cx", rec("cx")},
                   {"cd", rec("cd")},
                   {"pjfl", rec("pjfl")},
                   {"dw", rec("dw")},
                   {"pjmc_jm", rec("pjmc_jm")},
                   {"pjmc_wbjm", rec("pjmc_wbjm")},
                   {"rksl", nhsl},
                   {"rksl_old", nhsl},
                   {"rksl_tm", nhsl},
                   {"jhdj", jhdj},
                   {"lsdj", Num(in.xsdj)},
                   {"ck", in.ck},
                   {"hw", "*J*"},
                   {"car_name", actor.user},
                   {"oper_name", actor.user},
                   {"oper_time", actor.now}};
  // These prices were saved with the urgent record; the receipt form does not supply them.
  for (const char* c : {"ycdj", "pfdj", "dbdj", "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4"})
    line.Set(c, Decimal::FromField(u.FieldByName(c)));
  InsertRow(conn, "StorageList", line);
  // With nothing paid there is no payment row, and the whole payable stands as C_qk on the bill
  // head. paymentWritten tells the caller which case it was.
  if (!paid.IsZero()) {
    InsertRow(conn, "Storage_M_History",
              {{"car_code", r.storageCode}, {"gys", in.ghdw}, {"gys_jm", gysJm}, {"C_xsje_hj", Num(in.C_pjje)},
               {"C_yh_je", Num(in.C_yh)}, {"C_ysje_hj", payable}, {"C_bcjk_hj", paid}, {"skr", in.nhr},
               {"jsfs", in.jsfs}, {"jkrq", day}, {"car_name", actor.user}, {"car_time", actor.now}});
    r.paymentWritten = true;
  }

  // A part sold on a sales line and not in stock: the receipt makes its stock row at
  // what is left after the sale, and the line counts as having taken its quantity, so
  // that completing the sale does not take it a second time.
  vcl::Query sl(conn);
  // Read before the updates below, so its fields still show the line as it was sold.
  sl.SetSQL("select * from SalesList where id = :id").Bind("id", salesLine).Open();
  // If a stock row matched, it has been given the whole fetched quantity and sxsl is left alone,
  // so the sale has still to take its share. Only without a row is the sale settled here: 5
  // fetched and 2 sold make a new row of 3.
  if (!r.stockId && salesLine && !sl.IsEmpty()) {
    const Decimal sold = Decimal::FromField(sl.FieldByName("xssl"));
    vcl::Params part;
    for (const char* c : {"pjbm", "pjmc", "pjmc_jm", "pjmc_wbjm", "ycbm", "hhm", "pjfl", "cx", "cx_jm", "tycx",
                          "tycx_jm", "cd", "dw"})
      part.Set(c, sl.FieldByName(c).AsString());
    for (const char* c : {"ycdj", "pfdj", "dbdj", "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4"})
      part.Set(c, Decimal::FromField(sl.FieldByName(c)));
    part.Set("jhdj", jhdj).Set("kcsx", kcsx).Set("kcxx", kcxx);
    // As in SaveUrgentForRepair, the stock-only columns go on a copy, so that `part` stays fit for
    // the parts master.
    vcl::Params stock = part;
    stock.Set("rksl", nhsl - sold)
        .Set("rksl_tm", nhsl - sold)
        .Set("lsdj", Num(in.xsdj))
        .Set("ck", in.ck)
        .Set("hw", sl.FieldByName("hw").AsString())
        .Set("car_name", actor.user);
    InsertRow(conn, "Stock", stock);
    r.stockId = conn.LastInsertId();
    r.stockMade = true;
    // The parts master gets the price the line was sold at, while the stock row above carries the
    // selling price from the receipt form.
    part.Set("bz", in.bz).Set("lsdj", Decimal::FromField(sl.FieldByName("xsdj")));
    FileAttributes(conn, part);
    conn.Exec("update SalesList set sxsl = xssl where id = :id", {{"id", salesLine}});
  }
  // Done whether the stock row was found or just made: the line now points to it and carries the
  // purchase price really paid.
  if (salesLine && !sl.IsEmpty()) {
    conn.Exec("update SalesList set car_glid = :s, jhdj = :j, car_bs = '2' where id = :id",
              {{"s", r.stockId}, {"j", jhdj}, {"id", salesLine}});
    // The bill's cost is summed afresh from its lines, after the line has its new price, rather
    // than adjusted by a difference. coalesce turns a sum of null into 0.
    conn.Exec("update Sales set C_jhje = (select coalesce(sum(jhje), 0) from SalesList where car_code = :c) "
              "where car_code = :c",
              {{"c", code}});
  }
  t.Commit();
  return r;
}

bool ReturnUrgent(vcl::Connection& conn, qlonglong urgentId) {
  // What the delete removed, not what was read before it: a receipt on another station
  // that got there first keeps its record.
  vcl::Transaction t(conn);
  // The state is tested in the delete itself, so no receipt can slip in between a check and the
  // removal. False means the record was received or no longer exists. Only the UrgentFiles row is
  // removed here.
  const bool returned = conn.Exec("delete from UrgentFiles where id = :id and car_bs <> '2'", {{"id", urgentId}}) > 0;
  t.Commit();
  return returned;
}

// ---------------------------------------------------------------- history

QString HiddenCondition(HiddenChoice c, bool seeHidden, const QString& column) {
  // Without the right to see hidden bills the choice is ignored and only shown ones are listed, so
  // a page cannot widen the list by passing another choice.
  if (!seeHidden || c == HiddenChoice::Shown) return column + " = '0'";
  if (c == HiddenChoice::Hidden) return column + " = '1'";
  return column + " in ('0', '1')";
}

// Adds the condition to `c` and also returns its text; a caller that uses the text must not add it
// to the same query again. "CKLS" covers two kinds, XS and XT, bracketed because more conditions
// follow with "and".
QString PrefixCondition(Conditions& c, const QString& billPrefix, const QString& column) {
  auto like = [&](const QString& prefix) {
    return column + " like " + c.Bind("%" + LikeEscape(prefix) + "%") + " escape '\\'";
  };
  const QString cond = billPrefix == "CKLS" ? "(" + like("XS") + " or " + like("XT") + ")" : like(billPrefix);
  c.Raw(cond);
  return cond;
}

namespace {

// The settlement radios and the inputs of a bill page (history, combined query, void log).
void BillPanelConditions(Conditions& c, const HistoryBillFilter& f) {
  // Settled means exactly 0, so a negative C_sq is listed as owing. Any other choice adds no
  // condition.
  if (f.paid == HistoryBillFilter::Paid::Settled) c.Raw("C_sq = 0");
  if (f.paid == HistoryBillFilter::Paid::Owing) c.Raw("C_sq <> 0");
  c.Text({"khmc", "khmc_jm"}, f.customer, f.match)
      .Text({"jsfs"}, f.jsfs, f.match)
      .Text({"fpzl"}, f.fpzl, f.match)
      .Text({"car_code"}, f.code, f.match)
      .Text({"oper_name"}, f.oper, f.match)
      .Text({"yyy"}, f.yyy, f.match)
      .Text({"wl_code"}, f.wl_code, f.match)
      .Text({"wl_gsmc"}, f.wl_gsmc, f.match)
      .Dates("xsrq", f.dates);
}

// The bill list of the history and the combined query; `kinds` adds the bill-type
// condition.
ListSql BillList(const std::function<void(Conditions&)>& kinds, const HistoryBillFilter& f, bool seeHidden) {
  ListSql out;
  out.sql = "select id, Del, car_code, xsrq, khmc, khmc_jm, lxdh, jsfs, fpzl, C_xsje, C_kdje, C_se, C_se_kd, C_bhse, "
            "C_bhse_kd, C_ysf, C_yh, C_sfje, C_jkje, C_ysje, C_sq, C_yfje_kd, C_yfje, C_sl, zdr, fhfs, dbfs, "
            "wl_gsmc, wl_code, bz, yyy, oper_name, oper_time, oper_name2, oper_time2 from Sales where car_bs = '2'";
  out.order = "order by id desc";
  Conditions c(out);
  // Runs while the query is being built, so the placeholders it binds come from the same counter
  // as those of the panel below.
  kinds(c);
  BillPanelConditions(c, f);
  c.Raw(HiddenCondition(f.hidden, seeHidden));
  return out;
}

// The line list over `view` (V_Sales or V_Sales_All); `kinds` adds the bill-type
// condition.
ListSql LineList(const QString& view, const std::function<void(Conditions&)>& kinds, const HistoryLineFilter& f,
                 bool seeHidden) {
  ListSql out;
  // "exists" is used instead of a join, so a line appears once and stays listed even without a
  // stock row. Conditions for this list need the "v." in front of their columns.
  out.sql = "select v.*, case when exists (select 1 from Stock s where s.id = v.car_glid and s.isbmp in (0, 1)) "
            "then '√' else '' end as isbmpN from " + view + " v where 1 = 1";
  out.order = "order by v.id desc";
  Conditions c(out);
  kinds(c);
  if (f.urgentOnly) c.Raw("v.hw = '*J*'");
  c.Text({"v.pjmc", "v.pjmc_jm"}, f.pjmc, f.match)
      .Text({"v.pjbm"}, f.pjbm, f.match)
      .Text({"v.cx"}, f.cx, f.match)
      .Text({"v.cd"}, f.cd, f.match)
      .Text({"v.khmc", "v.khmc_jm"}, f.customer, f.match)
      .Text({"v.car_code"}, f.code, f.match)
      .Text({"v.yyy"}, f.yyy, f.match)
      .Text({"v.oper_name"}, f.oper, f.match)
      .Text({"v.ck"}, f.ck, f.match)
      .Text({"v.zdr"}, f.zdr, f.match)
      .Dates("v.xsrq", f.dates);
  c.Raw(HiddenCondition(f.hidden, seeHidden, "v.Del"));
  return out;
}

// The word is what the pages pass in `kinds`; the prefix is what the bill codes contain.
const std::pair<const char*, const char*> kKinds[] = {
    {"销售", "XS"}, {"退货", "XT"}, {"调拨", "DB"}, {"维修", "WX"}, {"美容", "LS"}};

}  // namespace

ListSql HistoryBillList(const QString& billPrefix, const HistoryBillFilter& f, bool seeHidden) {
  return BillList([&](Conditions& c) { PrefixCondition(c, billPrefix); }, f, seeHidden);
}

ListSql HistoryLineList(const QString& billPrefix, const HistoryLineFilter& f, bool seeHidden) {
  // The state is set here and not in LineList, because CombinedLineList needs a different rule for
  // each kind.
  return LineList("V_Sales", [&](Conditions& c) {
    c.Raw("v.car_bs = '2'");
    PrefixCondition(c, billPrefix, "v.car_code");
  }, f, seeHidden);
}

ListSql CombinedBillList(const QStringList& kinds, const HistoryBillFilter& f, bool seeHidden) {
  return BillList([&](Conditions& c) {
    QStringList ors;
    for (const auto& [word, prefix] : kKinds) {
      const bool billKind = QString(prefix) != "LS" && QString(prefix) != "WX";
      if (kinds.isEmpty() ? QString(prefix) == "LS" : !(billKind && kinds.contains(word))) continue;
      // With 销售 and 退货 chosen, the XS and XT terms are collected and joined by "or" inside one
      // pair of brackets, so that the other filters apply to both.
      ors << "car_code like " + c.Bind("%" + QString(prefix) + "%");
    }
    c.Raw("(" + ors.join(" or ") + ")");
  }, f, seeHidden);
}

ListSql CombinedLineList(const QStringList& kinds, const HistoryLineFilter& f, bool seeHidden) {
  return LineList("V_Sales_All", [&](Conditions& c) {
    QStringList ors;
    for (const auto& [word, prefix] : kKinds) {
      // No kinds chosen means no narrowing: all five prefixes are then searched.
      if (!kinds.isEmpty() && !kinds.contains(word)) continue;
      // Repair orders in any state; the other kinds once completed.
      const QString like = "v.car_code like " + c.Bind("%" + QString(prefix) + "%");
      ors << (QString(prefix) == "WX" ? like : "(" + like + " and v.car_bs = '2')");
    }
    c.Raw("(" + ors.join(" or ") + ")");
  }, f, seeHidden);
}

// Marks lines with "√" by the same stock test as LineList, but reads SalesList directly and sets
// no condition on the line's state.
ListSql BillLinesWithPictures(const QString& code) {
  ListSql out;
  out.sql = "select l.*, case when exists (select 1 from Stock s where s.id = l.car_glid and s.isbmp in (0, 1)) "
            "then '√' else '' end as isbmpN from SalesList l where l.car_code = :code";
  out.params.Set("code", code);
  out.order = "order by l.id";
  return out;
}

void DeleteCompletedBill(vcl::Connection& conn, const QString& code) {
  vcl::Transaction t(conn);
  // The lines go first because they are found through their head; with the head deleted the inner
  // select would be empty and the lines would stay behind. The test for state '2' in both
  // statements leaves a bill that is not completed untouched. The same pair of deletes runs on the
  // backup tables.
  for (const char* heads : {"Sales", "Sales_bak"}) {
    const QString h = heads, l = h == "Sales" ? "SalesList" : "SalesList_bak";
    conn.Exec("delete from " + l + " where car_code in (select car_code from " + h +
                  " where car_code = :c and car_bs = '2')",
              {{"c", code}});
    conn.Exec("delete from " + h + " where car_code = :c and car_bs = '2'", {{"c", code}});
  }
  t.Commit();
}

void SetBillHidden(vcl::Connection& conn, qlonglong id, bool hidden) {
  // Only the mark changes; the bill and its lines stay in place and can be shown again.
  conn.Exec("update Sales set Del = :d where id = :id", {{"d", hidden ? "1" : "0"}, {"id", id}});
}

void SaveHeadEdit(vcl::Connection& conn, qlonglong id, const HeadEdit& e) {
  // All the listed columns are written each time, so the caller must hand over a fully filled
  // HeadEdit: a field left empty replaces the stored value. Amounts and state are not among them.
  conn.Exec("update Sales set xsrq = :xsrq, fhfs = :fhfs, dbfs = :dbfs, wl_gsmc = :wl_gsmc, wl_code = :wl_code, "
            "yyy = :yyy, bz = :bz, zkrq = :zkrq, sfyy = :sfyy, hfrq = :hfrq, sfyy_hf = :sfyy_hf where id = :id",
            {{"xsrq", e.xsrq},
             {"fhfs", e.fhfs},
             {"dbfs", e.dbfs},
             {"wl_gsmc", e.wl_gsmc},
             {"wl_code", e.wl_code},
             {"yyy", e.yyy},
             {"bz", e.bz},
             {"zkrq", e.zkrq},
             {"sfyy", e.zkStop ? "1" : "0"},
             {"hfrq", e.hfrq},
             {"sfyy_hf", e.hfStop ? "1" : "0"},
             {"id", id}});
}

// ---------------------------------------------------------------- void log

ListSql VoidLogList(const QString& prefix, const VoidLogFilter& f) {
  ListSql out;
  out.sql = "select * from Sales_Log where car_bs = '2'";
  out.order = "order by id desc";
  Conditions c(out);
  // The log takes the same prefix and panel conditions as the history list, so Sales_Log must have
  // the columns they name. No hidden-mark condition is added here.
  PrefixCondition(c, prefix);
  BillPanelConditions(c, f);
  return out;
}

ListSql VoidLogLines(qlonglong entryId, const QString& code) {
  ListSql out;
  // A line must match both the log entry and the bill code, so lines with the same code that
  // belong to another entry stay out.
  out.sql = "select * from SalesList_Log where zf_glid = :id and car_code = :code";
  out.params = {{"id", entryId}, {"code", code}};
  out.order = "order by id";
  return out;
}

void DeleteVoidLogEntry(vcl::Connection& conn, qlonglong entryId) {
  // One transaction for both tables, so that a failure between the two deletes cannot leave an
  // entry without its lines.
  vcl::Transaction t(conn);
  conn.Exec("delete from SalesList_Log where zf_glid = :id", {{"id", entryId}});
  conn.Exec("delete from Sales_Log where id = :id", {{"id", entryId}});
  t.Commit();
}

}  // namespace dealer::xs
