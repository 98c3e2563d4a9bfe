// "美容项目营业汇总表": the items, their lines and the grid.
#include "dealer/tjbb/item_summary.h"

#include "dealer/decimal.h"
#include "sums.h"

namespace dealer::tjbb {

namespace {

// The lines of one consumption type: the view, its flag conditions and whether the line
// has an amount and a card number.
struct TypeLines {
  const char* source;
  // Raw SQL that BuildItemSummary joins into its where clause unchanged, so it must name columns
  // through the alias v that source declares.
  const char* flags;
  bool amount, card;
};
// Maps a type's bh to the way its lines are read. Codes other than 1, 2 and 3 give null, and
// BuildItemSummary then writes the type's caption without running a query.
const TypeLines* LinesOf(const QString& bh) {
  // A card is sold when its bill is checked out: a held bill, or one reopened since (its
  // cards taken back), has sold none.
  static const TypeLines kCard = {"V_Xs_Xsd_Pos_Bill_Lscx_MxList1 v",
                                  "v.sel_bk = '1' and v.sel_jk = '1' and exists (select 1 from Sales s where "
                                  "s.car_code = v.car_code and s.sel_old = '0')",
                                  true, true};
  // The condition sel_bk = '0' is the opposite of the one in kCard, which reads the same view, so
  // no line is counted under both types.
  static const TypeLines kPaid = {"V_Xs_Xsd_Pos_Bill_Lscx_MxList1 v", "v.sel_jk = '1' and v.sel_bk = '0'", true, false};
  // These lines carry a count but no amount, so their amount cells stay empty and they never add
  // to the money totals.
  static const TypeLines kUsed = {"V_Xs_Xsd_Pos_Bill_Lscx_MxList3 v", "v.sel_jk = '1'", false, true};
  if (bh == "1") return &kCard;
  if (bh == "2") return &kPaid;
  if (bh == "3") return &kUsed;
  return nullptr;
}

}  // namespace

// One width for each of the ten titles in BuildItemSummary; the two lists must keep the same
// length and order.
QVector<int> ItemSummaryWidths() { return {35, 100, 65, 100, 65, 100, 85, 55, 55, 145}; }

QVector<QStringList> BuildItemSummary(vcl::Connection& c, const QStringList& items, const QString& from,
                                      const QString& to) {
  const QStringList titles = {"", "项目名称", "消费类型", "车牌号码", "卡号", "金额", "次数", "经手人", "操作员", "操作时间"};
  QVector<QStringList> grid = {titles};
  // Row `r`, made when missing, emptied and filled with `cells`.
  auto put = [&](int r, const QStringList& cells) {
    while (grid.size() <= r) grid << QStringList();
    // Padding to ten cells and replacing the whole row leaves nothing behind from a row written
    // there earlier, which the provisional rows below depend on.
    QStringList row = cells;
    while (row.size() < 10) row << QString();
    grid[r] = row;
  };
  QStringList where = {"Del = '0'"};
  vcl::Params p;
  if (!items.isEmpty()) {
    QStringList names;
    // Each name is bound, not pasted into the SQL: two items give "xmmc in (:i0, :i1)" with i0 and
    // i1 set.
    for (int i = 0; i < items.size(); ++i) {
      names << ":i" + QString::number(i);
      p.Set("i" + QString::number(i), items[i]);
    }
    where << "xmmc in (" + names.join(", ") + ")";
  }
  const QVector<QStringList> itemRows =
      c.TextRows("select xmmc from ServiceItems where " + where.join(" and ") + " order by xmmc, id", p);
  // Without items the grid is the title row and one blank row, with no totals.
  if (itemRows.isEmpty()) {
    put(1, {});
    return grid;
  }
  const QVector<QStringList> types =
      c.TextRows("select bh, lx from ServiceItems_CountType where Del = '0' order by bh, id");
  // The last row that is kept; row r + 1 is provisional until r moves past it. With the item on
  // row 1, a type without lines writes row 2 and leaves r at 1, so the next type reuses row 2. A
  // type with three lines keeps row 2, fills rows 3 to 5 and leaves r at 5.
  int r = 0;
  Decimal a, b, cnt;
  int n = 0;
  for (const QStringList& item : itemRows) {
    const QString name = item.value(0);
    put(r + 1, {QString::number(++n), name});
    if (!types.isEmpty()) ++r;
    for (const QStringList& type : types) {
      const QString bh = type.value(0);
      const TypeLines* kind = LinesOf(bh);
      if (!kind) {
        put(r + 1, {"", "", type.value(1)});
        continue;
      }
      QStringList w = {kind->flags, "v.xmmc = :xmmc"};
      vcl::Params lp;
      lp.Set("xmmc", name);
      w << PeriodTerm(lp, "d", "v.xsrq", from, to);
      vcl::Query q(c);
      // The select order is read by position below: 2 is the amount, 3 the count. A type without
      // an amount selects the constant 0 to keep those positions. All three pieces go in through
      // one arg call, so a percent sign within one is not taken for a placeholder.
      q.SetSQL(QString("select v.khmc, v.kh, %1, v.xssl, v.gzr, v.oper_name, v.oper_time from %2 where %3 "
                       "order by v.car_code, v.id")
                   .arg(kind->amount ? "v.xsje" : "0", kind->source, w.join(" and ")))
          .Bind(lp)
          .Open();
      Decimal amount, count;
      for (int i = 0; i < q.RecordCount(); ++i) {
        amount += Decimal::FromVariant(q.Value(i, 2));
        count += Decimal::FromVariant(q.Value(i, 3));
      }
      // The totals take amounts from types 1 and 2 and counts from type 3; the counts of types 1
      // and 2 show on their own rows and go no further.
      if (bh == "1") a += amount;
      if (bh == "2") b += amount;
      if (bh == "3") cnt += count;
      put(r + 1, {"", "", type.value(1), "", "", kind->amount ? amount.ToPlainString() : QString(),
                  count.ToPlainString()});
      if (q.RecordCount() == 0) continue;  // the next row is written over this one
      ++r;
      for (int i = 0; i < q.RecordCount(); ++i) {
        put(++r, {"", "", "", q.Value(i, 0).toString(), kind->card ? q.Value(i, 1).toString() : QString(),
                  kind->amount ? Decimal::FromVariant(q.Value(i, 2)).ToPlainString() : QString(),
                  Decimal::FromVariant(q.Value(i, 3)).ToPlainString(), q.Value(i, 4).toString(),
                  q.Value(i, 5).toString(), q.Value(i, 6).toString()});
      }
    }
  }
  // Starting at r + 1 also overwrites the caption left by a last type that had no lines.
  put(r + 1, {"", "小计"});
  put(r + 2, {"", "", "办次数卡", "", "", a.ToPlainString()});
  put(r + 3, {"", "", "非卡消费", "", "", b.ToPlainString()});
  put(r + 4, {"", "", "扣减次数", "", "", "", cnt.ToPlainString()});
  put(r + 5, {"", "合计", "", "", "", (a + b).ToPlainString(), cnt.ToPlainString()});
  put(r + 6, {});
  grid.resize(r + 7);
  return grid;
}

}  // namespace dealer::tjbb
