// "维修收入成本明细表" and "维修收入成本汇总表": the orders, their amounts, the grid and the
// print rows.
#include "dealer/tjbb/repair_income.h"

#include "../../repair/src/query_terms.h"
#include "dealer/function_unit.h"

namespace dealer::tjbb {

namespace {

// Turns repair orders of a period into rows for an on-screen grid and, in the same pass, into
// print rows stored in Print_Wxsrcb. ReadRepairIncome loads the orders and has nine amounts worked
// out for each; BuildRepairIncome lays them out as a flat list or grouped by settlement method
// with subtotals. Titles, amounts and print fields share one fixed order of those nine amounts, so
// a change to it has to be made in all of them. The stored rows are replaced at each search, per
// user and report.
const char* const kAmountTitles[9] = {"修理费收入", "人工成本", "材料收入", "材料成本", "其他收入",
                                      "其他成本",   "折扣折让", "毛利",     "合计收入"};

// The detail has 5 + 9 + 2 = 16 columns. The summary has 17, as the method heading gets its own
// column at index 1 while the method of each order still stands near the end.
QStringList Titles(RepairIncomeReport r) {
  QStringList t = {"", "结算单号码", "车主", "车型", "车牌"};
  if (r == RepairIncomeReport::Summary) t.insert(1, "结算方式");
  for (const char* a : kAmountTitles) t << a;
  t << "结算方式" << "是否完工结算";
  return t;
}

QStringList AmountTexts(const RepairAmounts& a) {
  QStringList out;
  for (const Decimal& d : a) out << d.ToPlainString();
  return out;
}

// Adds position by position, so both sides must hold the nine amounts in the same order.
void Add(RepairAmounts& to, const RepairAmounts& a) {
  for (size_t i = 0; i < a.size(); ++i) to[i] += a[i];
}

// The print rows of one search, gathered and written at the end.
class PrintRows {
 public:
  PrintRows(const QString& user, const QString& report) : user_(user), report_(report) {}
  // F1..F16 (missing trailing fields empty).
  void Add(QStringList fields) {
    while (fields.size() < 16) fields << QString();
    // Padding to 16 keeps each row in step with the 18 columns Write names. Nothing trims a longer
    // list, so callers must pass at most 16 fields.
    rows_ << fields;
  }
  void Write(vcl::Connection& c) {
    vcl::Transaction t(c);
    // One user searching on two stations at once: without the lock each delete misses the
    // other's rows not yet committed, and the print would hold both searches' lines.
    vcl::LockTableForWrite(c, "Print_Wxsrcb");
    // The delete runs even when no rows were gathered, so a search without results also clears the
    // previous print.
    c.Exec("delete from Print_Wxsrcb where oper_name = :u and report = :r", {{"u", user_}, {"r", report_}});
    QStringList cols = {"oper_name", "report"};
    for (int i = 1; i <= 16; ++i) cols << QString("F%1").arg(i);
    vcl::RowInserter ins(c, "Print_Wxsrcb", cols);
    for (const QStringList& r : rows_) {
      ins << user_ << report_;
      for (const QString& f : r) ins << f;
      if (ins.Full()) ins.Flush();
    }
    // Writes the last, partly filled batch; without it the rows after the last full batch would be
    // missing at the commit.
    ins.Flush();
    t.Commit();
  }

 private:
  QString user_, report_;
  QVector<QStringList> rows_;
};

}  // namespace

// With gsf 100, gsyh 90, clf 200, clyh 180, yhje 5, other income 20 and costs 40, 120 and 8, the
// discount zkzr is 10 + 20 + 5 = 35, the total income hjsr is 90 + 180 - 5 + 20 = 285 and the
// profit ml is 117. That profit equals hjsr less the three costs, 285 - 168.
RepairAmounts RepairIncomeAmounts(const RepairOrderFigures& o) {
  const Decimal qtsr = o.qtfy + o.glf + o.wjfy + o.sj;
  const Decimal zkzr = (o.gsf - o.gsyh) + (o.clf - o.clyh) + o.yhje;
  const Decimal ml = o.gsf - o.rgcb + o.clf - o.clcb + qtsr - o.qtcb - zkzr;
  const Decimal hjsr = o.gsyh + o.clyh - o.yhje + qtsr;
  // The order must match kAmountTitles, since the values are shown by position.
  return {o.gsf, o.rgcb, o.clf, o.clcb, qtsr, o.qtcb, zkzr, ml, hjsr};
}

QVector<RepairIncomeLine> ReadRepairIncome(vcl::Connection& c, const RepairIncomeFilter& f) {
  QStringList where = {"car_code like :pre escape '\\'", "car_bs = '2'"};
  vcl::Params p;
  // The prefix may stand anywhere in the bill code, not just at its start.
  p.Set("pre", "%" + LikeEscape(f.prefix) + "%");
  repair::AddDateRange(where, p, "wgrq", f.from, f.to);
  // Blank text means no customer filter. The trimming serves this test alone; the text is bound as
  // typed.
  if (!f.khmc.trimmed().isEmpty()) {
    where << "khmc = :khmc";
    p.Set("khmc", f.khmc);
  }
  vcl::Query q(c);
  q.SetSQL("select car_code, khmc, cx, cphm, jsfs, W_sqje, W_gsf, W_gsyh, W_clf, W_clyh, W_qtfy, W_glf, W_wjfy, W_sj, "
           "W_yhje, W_rgcb, W_clcb, W_qtcb from V_Repair where " +
           where.join(" and ") + " order by wgrq, id")
      .Bind(p)
      .Open();
  QVector<RepairIncomeLine> out;
  out.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) {
    // Values are read by position, so the indexes below must follow the select list: 5 is W_sqje,
    // 6 is W_gsf and 17 is W_qtcb.
    auto d = [&](int col) { return Decimal::FromVariant(q.Value(r, col)); };
    RepairIncomeLine l;
    l.car_code = q.Value(r, 0).toString();
    l.khmc = q.Value(r, 1).toString();
    l.cx = q.Value(r, 2).toString();
    l.cphm = q.Value(r, 3).toString();
    l.jsfs = q.Value(r, 4).toString();
    // An outstanding amount of zero marks the order as paid; a non-zero one, negative included,
    // leaves it as settled.
    l.status = d(5).IsZero() ? "已结算已收款" : "已结算";
    l.amounts = RepairIncomeAmounts({.gsf = d(6), .gsyh = d(7), .clf = d(8), .clyh = d(9), .qtfy = d(10), .glf = d(11),
                                     .wjfy = d(12), .sj = d(13), .yhje = d(14), .rgcb = d(15), .clcb = d(16),
                                     .qtcb = d(17)});
    out << l;
  }
  return out;
}

// The key under which the print rows are stored and later read back, so writer and reader must
// both take it from here.
QString RepairIncomeKey(RepairIncomeReport report) { return report == RepairIncomeReport::Detail ? "mxb" : "hzb"; }

QVector<QStringList> BuildRepairIncome(vcl::Connection& c, RepairIncomeReport report, const RepairIncomeFilter& f,
                                       const QString& user) {
  const bool detail = report == RepairIncomeReport::Detail;
  const QStringList titles = Titles(report);
  const int width = titles.size();
  QVector<QStringList> grid = {titles};
  PrintRows print(user, RepairIncomeKey(report));
  auto row = [&](QStringList cells) {
    while (cells.size() < width) cells << QString();
    grid << cells;
  };
  const QVector<RepairIncomeLine> lines = ReadRepairIncome(c, f);
  if (detail) {
    RepairAmounts total{};
    int n = 0;
    for (const RepairIncomeLine& l : lines) {
      const QStringList amounts = AmountTexts(l.amounts);
      row(QStringList{QString::number(++n), l.car_code, l.khmc, l.cx, l.cphm} + amounts + QStringList{l.jsfs, l.status});
      print.Add(QStringList{l.car_code, l.khmc, l.cx, l.cphm} + amounts + QStringList{l.jsfs, l.status});
      Add(total, l.amounts);
    }
    if (lines.isEmpty()) {
      // An empty result still gets one blank row under the titles, while the print gets none.
      row({});
    } else {
      row(QStringList{"", "合计", "", "", ""} + AmountTexts(total));
      // The print has no number column, so its label goes into F1 and the amounts land in F5 to
      // F13, as in the order rows.
      print.Add(QStringList{"合计", "", "", ""} + AmountTexts(total));
    }
    print.Write(c);
    return grid;
  }
  // Summary: the dictionary's methods in their order, then the orders whose method is in
  // no entry, so that the total covers every order the detail lists.
  QStringList methods;
  for (const QStringList& r : c.TextRows("select mc from DataDictionary where lb = '结算方式' order by bh, id"))
    methods << r.value(0);
  // One group more than there are methods: the last takes orders whose method is not in the
  // dictionary. The groups hold pointers into lines, which must stay unchanged until the rows are
  // built.
  QVector<QVector<const RepairIncomeLine*>> groups(methods.size() + 1);
  for (const RepairIncomeLine& l : lines) {
    // An unknown method gives -1 and goes to the extra group; with three methods that is index 3.
    const int m = methods.indexOf(l.jsfs);
    groups[m < 0 ? methods.size() : m] << &l;
  }
  // With methods in the dictionary but no orders, the code goes on and lists the method headings
  // with a zero total.
  if (methods.isEmpty() && groups.last().isEmpty()) {
    row({});
    print.Write(c);
    return grid;
  }
  RepairAmounts total{};
  for (int g = 0; g < groups.size(); ++g) {
    const bool other = g == methods.size();
    if (other && groups[g].isEmpty()) break;
    const QString name = other ? kOtherMethods : methods[g];
    row({"", name});
    // The name is put in F16 behind 15 empty fields. F16 holds the running number on order rows
    // and the label on subtotal and total rows, so it tells the kinds of row apart.
    print.Add(QStringList(15) << name);
    // A method without orders keeps its heading but gets no subtotal.
    if (groups[g].isEmpty()) continue;
    RepairAmounts sub{};
    int k = 0;
    for (const RepairIncomeLine* l : groups[g]) {
      const QStringList amounts = AmountTexts(l->amounts);
      ++k;
      row(QStringList{"", QString::number(k), l->car_code, l->khmc, l->cx, l->cphm} + amounts +
          QStringList{l->jsfs, l->status});
      print.Add(QStringList{l->car_code, l->khmc, l->cx, l->cphm} + amounts +
                QStringList{l->jsfs, l->status, QString::number(k)});
      Add(sub, l->amounts);
    }
    row(QStringList{"", "小计", "", "", "", ""} + AmountTexts(sub));
    print.Add(QStringList{"", "", "", ""} + AmountTexts(sub) + QStringList{"", "", "小计"});
    // Adding the subtotals covers each order once, because an order is placed in exactly one
    // group.
    Add(total, sub);
  }
  row(QStringList{"", "合计", "", "", "", ""} + AmountTexts(total));
  print.Add(QStringList{"", "", "", ""} + AmountTexts(total) + QStringList{"", "", "合计"});
  print.Write(c);
  return grid;
}

}  // namespace dealer::tjbb
