/*
 * Turns the stock window's filter into SQL text plus bound parameters; nothing is executed here.
 * BuildStockSearch() collects conditions through AppendStockConditions() and puts them behind the
 * select list of ListColumns(), which the shortage and overstock statements share, so the three
 * results fit the same grid. Typed values travel as parameters and not as SQL text. A quantity
 * bound that is not a number ends the build with StockFilterError, which the caller has to catch.
 */
#include "dealer/rk/stock_search.h"

#include "dealer/decimal.h"
#include "dealer/function_unit.h"
#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

// Stock's columns in table order, without the picture blob `photo`.
const QStringList& StockColumns() {
  static const QStringList columns = {
      "id",    "pjbm",  "pjmc",  "pjmc_jm", "pjmc_wbjm", "ycbm",   "hhm",      "pjfl",      "cx",    "cx_jm",
      "tycx",  "tycx_jm", "cd",  "dw",      "ck",        "hw",     "rksl",     "rksl_tm",   "pdsl",  "jhdj",
      "jhje",  "ycdj",  "lsdj",  "lsdj1",   "lsdj2",     "lsdj3",  "lsdj4",    "pfdj",      "dbdj",  "wbdj",
      "kcsx",  "kcxx",  "isbmp", "bz",      "drph",      "isstop", "sel_kc",   "sel_bdz",   "sel_zdzl", "zdzl",
      "car_name", "car_time"};
  return columns;
}

// A null isbmp fails the in test and falls to the else branch, so such a row shows an empty mark.
const char* kPictureMark = "case when isbmp in (0, 1) then '√' else '' end";

// Adds two computed columns: lsje, so that 3 pieces at 12.50 give 37.50, and isbmpN. Without the
// picture mark isbmpN is still selected, as an empty text, because the grid has a column for it.
QString ListColumns(bool pictureMark) {
  return StockColumns().join(", ") + ", " + vcl::Dialect::RoundDecimal("rksl * lsdj") + " as lsje, " +
         (pictureMark ? QString(kPictureMark) : QString("''")) + " as isbmpN";
}

Decimal Bound(const QString& text) {
  const auto d = Decimal::Parse(text);
  if (!d) throw StockFilterError("库存数量必须是数字");
  return *d;
}

}  // namespace

QString StockListColumns() { return ListColumns(true); }

// Appends conditions for the caller to join with and. Without withFlags it stops after the
// quantity range and leaves out quantity class, stop flag and picture flag. If a bound is not a
// number it throws with where and params partly filled, so the caller has to discard both.
void AppendStockConditions(const StockFilter& f, bool withFlags, QStringList& where, vcl::Params& params) {
  auto text = [&](const QString& value, const QString& column, const QString& initials = {}) {
    if (value.isEmpty()) return;
    // One parameter serves the column and its initials. Typing ABC as the name, not exact, gives
    // lower(pjmc) like :f_pjmc or the same test on pjmc_jm, with %abc% bound; exact compares both
    // with ABC as typed.
    const QString name = "f_" + column;
    auto test = [&](const QString& c) {
      return f.exact ? c + " = :" + name : "lower(" + c + ") like :" + name + " escape '\\'";
    };
    where << (initials.isEmpty() ? test(column) : "(" + test(column) + " or " + test(initials) + ")");
    params.Set(name, f.exact ? value : "%" + LikeEscape(value.toLower()) + "%");
  };
  text(f.pjbm, "pjbm");
  text(f.pjmc, "pjmc", "pjmc_jm");
  text(f.cx, "cx", "cx_jm");
  text(f.cd, "cd");
  text(f.pjfl, "pjfl");
  text(f.ck, "ck");
  text(f.hw, "hw");

  const bool low = !f.sl1.isEmpty(), high = !f.sl2.isEmpty();
  if (low) {
    where << "rksl >= :f_sl1";
    params.Set("f_sl1", QVariant::fromValue(Bound(f.sl1)));
  }
  if (high) {
    where << "rksl <= :f_sl2";
    params.Set("f_sl2", QVariant::fromValue(Bound(f.sl2)));
  }
  if (!withFlags) return;

  switch (f.quantity) {
    case QuantityClass::All: break;
    case QuantityClass::Positive: where << "rksl > 0"; break;
    case QuantityClass::Zero: where << "rksl = 0"; break;
    case QuantityClass::Negative: where << "rksl < 0"; break;
  }
  if (f.isstop == "是") where << "isstop = '√'";
  if (f.isstop == "否") where << "(isstop = '' or isstop is null)";
  if (f.isbmp == "是") where << "isbmp in (0, 1)";
  // Null needs its own test, since null not in (0, 1) is not true in SQL and those rows would drop
  // out.
  if (f.isbmp == "否") where << "(isbmp is null or isbmp not in (0, 1))";
}

BoundStatement BuildStockSearch(const StockFilter& f) {
  QStringList where;
  BoundStatement s;
  AppendStockConditions(f, true, where, s.params);
  // With no condition the word where has to go too, or the SQL would be invalid.
  s.sql = "select " + ListColumns(true) + " from Stock" + (where.isEmpty() ? QString() : " where " + where.join(" and "));
  return s;
}

// The comparison is strict, and a row whose lower limit is null is not listed.
BoundStatement ShortageStatement() { return {"select " + ListColumns(false) + " from Stock where rksl < kcxx", {}}; }

BoundStatement OverstockStatement() { return {"select " + ListColumns(false) + " from Stock where rksl > kcsx", {}}; }

}  // namespace dealer::rk
