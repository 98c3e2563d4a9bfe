// "业务员业绩统计": the amounts per salesman and the bill lists.
#include "dealer/tjbb/salesman.h"

#include "sums.h"

namespace dealer::tjbb {

namespace {
// Computes the turnover and commission of each salesman in the dictionary and builds the statement
// that lists one salesman's bills. Both start from DefOf and PrefixesOf, which choose the amount,
// date column and bill prefixes for sales or repairs, so that the list covers the same bills as
// the sum above it. The first runs its queries at once; the second returns a statement for the
// caller to open.
struct BillsDef {
  const char *table, *amount, *dateCol;
};
BillsDef DefOf(SalesmanBills k) {
  return k == SalesmanBills::Sales ? BillsDef{"Sales", "C_jkje", "xsrq"} : BillsDef{"Repair", "W_yfje", "wgrq"};
}
QStringList PrefixesOf(SalesmanBills k, const BillPrefixes& x) {
  return k == SalesmanBills::Sales ? QStringList{x.xs, x.xt} : QStringList{x.wx};
}
}  // namespace

// The dictionary decides which rows appear: a salesman without bills is listed with the default
// amount, and a name found on bills but missing from the dictionary is left out.
QList<SalesmanRow> SalesmanPerformance(vcl::Connection& c, SalesmanBills kind, const QString& from, const QString& to,
                                       const BillPrefixes& x) {
  const BillsDef d = DefOf(kind);
  vcl::Params p;
  QStringList terms = {"car_bs = '2'", AnyPrefix(p, "pre", PrefixesOf(kind, x))};
  repair::AddDateRange(terms, p, d.dateCol, from, to);
  // The amounts per salesman name, joined to the dictionary's names in the code.
  vcl::Query sums(c);
  sums.SetSQL(QString("select yyy, sum(%1) from %2 where %3 group by yyy").arg(d.amount, d.table, terms.join(" and ")))
      .Bind(p)
      .Open();
  QMap<QString, Decimal> byName;
  for (int i = 0; i < sums.RecordCount(); ++i) byName[sums.Value(i, 0).toString()] = Decimal::FromVariant(sums.Value(i, 1));
  vcl::Query dict(c);
  dict.SetSQL("select mc, sl from DataDictionary where lb = :lb order by mc asc").Bind({{"lb", "业务员"}}).Open();
  QList<SalesmanRow> out;
  for (int i = 0; i < dict.RecordCount(); ++i) {
    SalesmanRow r;
    r.mc = dict.Value(i, 0).toString();
    r.sl = Decimal::ParseOr0(dict.Value(i, 1).toString().trimmed());
    r.je = byName.value(r.mc);
    // The rate sl is a percentage: an amount of 12345.67 at 3 gives 370.3701, rounded to 370.37.
    r.tcje = (r.je * r.sl / Decimal(100)).Round(2);
    out << r;
  }
  return out;
}

ListStatement SalesmanBillList(SalesmanBills kind, const QString& mc, const QString& from, const QString& to,
                               const BillPrefixes& x) {
  const BillsDef d = DefOf(kind);
  ListStatement out;
  QStringList terms = {"car_bs = '2'", AnyPrefix(out.params, "pre", PrefixesOf(kind, x)), "yyy = :yyy"};
  out.params.Set("yyy", mc);
  repair::AddDateRange(terms, out.params, d.dateCol, from, to);
  // The repair list reads V_Repair, although the sums read Repair, because the window shows
  // columns of that view. The filter terms must therefore be valid for both.
  out.sql = QString("select * from %1 where %2").arg(kind == SalesmanBills::Sales ? "Sales" : "V_Repair",
                                                      terms.join(" and "));
  out.order = "order by id asc";
  out.period = repair::PeriodText(from, to);
  return out;
}

}  // namespace dealer::tjbb
