// Labour lines of the open repair order, and what the pickers share.
#include "dealer/repair/order_lines.h"

#include "dealer/function_unit.h"
#include "vcl/dialect.h"

namespace dealer::repair {

// Turns a labour line's settlement kind into shares of its amount and saves the line with those
// shares, and supplies what the pickers need: last prices, search SQL and the remembered start
// box. A kind travels as text through SettlementOf to an enum, which SplitBySettlement and
// SettlementMark then read. SaveLabourLine joins these steps inside one transaction, after the
// order's head has been locked and found open. The list below is matched by position in
// SettlementOf, so its order and that switch must change together.
const QStringList& SettlementKinds() {
  static const QStringList k = {"客户结算", "公司结算", "厂家结算", "公司客户对半结算"};
  return k;
}

// Unknown or empty text gives index -1 and lands in the default with index 0, so any unrecognised
// kind is settled by the customer.
Settlement SettlementOf(const QString& splb) {
  switch (SettlementKinds().indexOf(splb)) {
    case 1: return Settlement::Company;
    case 2: return Settlement::Maker;
    case 3: return Settlement::Halves;
    default: return Settlement::Customer;
  }
}

QString SettlementMark(Settlement s) {
  switch (s) {
    case Settlement::Customer: return QStringLiteral("●");
    case Settlement::Company: return QStringLiteral("◆");
    case Settlement::Maker: return QStringLiteral("■");
    case Settlement::Halves: return QStringLiteral("▲");
  }
  return {};
}

// The shares always add up to the amount, and the ones not named keep their default. For example 2
// hours at 100 settled as Halves give khjs 100 and gsjs 100, while Maker puts the whole 200 in
// cjjs.
SettlementSplit SplitBySettlement(Settlement s, Decimal amount) {
  SettlementSplit out;
  switch (s) {
    case Settlement::Customer: out.khjs = amount; break;
    case Settlement::Company: out.gsjs = amount; break;
    case Settlement::Maker: out.cjjs = amount; break;
    case Settlement::Halves: out.khjs = out.gsjs = amount / Decimal(2); break;
  }
  return out;
}

bool SaveLabourLine(vcl::Connection& conn, IRepairOrder& order, const LabourLine& line, const QString& user,
                    const QString& now) {
  // A non-empty mark means the order was opened for change: it lets a line into a settled order
  // and is stored on the line as edit_bs.
  const QString mark = order.car_edit_fresh();
  const Settlement s = SettlementOf(line.splb);
  const SettlementSplit byPrice = SplitBySettlement(s, line.bzgs * line.bzgs_dj);
  const SettlementSplit byBill = SplitBySettlement(s, line.bzgs * line.bzgs_kddj);
  vcl::Transaction tx(conn);
  // Under the head's lock, as a material line: none for an order gone or settled meanwhile.
  if (!OrderTakesLines(conn, order.BillCode(), !mark.isEmpty())) return false;
  // One parameter set serves both inserts below. An unknown splb is stored as the first kind, so
  // the text agrees with the Customer split and mark chosen for it. The line starts with car_bs
  // '0' until a hold or settlement stamps the order's state on it.
  vcl::Params p;
  p.Set("glid", line.itemId ? QString::number(*line.itemId) : QString())
      .Set("code", order.BillCode())
      .Set("lx", order.OrderPrefix() == kPrefixWGJ ? "1" : "0")
      .Set("edit", mark)
      .Set("bm", line.wxxmbm)
      .Set("mc", line.wxxmmc)
      .Set("jm", GetPinyinInitials(line.wxxmmc))
      .Set("bzgs", line.bzgs)
      .Set("dj", line.bzgs_dj)
      .Set("kddj", line.bzgs_kddj)
      .Set("khjs", byPrice.khjs)
      .Set("khjs_kd", byBill.khjs)
      .Set("gsjs", byPrice.gsjs)
      .Set("gsjs_kd", byBill.gsjs)
      .Set("cjjs", byPrice.cjjs)
      .Set("cjjs_kd", byBill.cjjs)
      .Set("nbgs", line.nbgs)
      .Set("nbdj", line.nbgs_dj)
      .Set("splb", SettlementKinds().contains(line.splb) ? line.splb : SettlementKinds().first())
      .Set("bs", SettlementMark(s))
      .Set("kdd", line.kdd ? "1" : "0")
      .Set("zs", line.zs ? "1" : "0")
      .Set("user", user)
      .Set("now", now);
  conn.Exec("insert into RepairItemList (car_glid, car_code, car_bs, car_lx, edit_bs, wxxmbm, wxxmmc, wxxmmc_jm, "
            "bzgs, bzgs_dj, bzgs_kddj, bzgs_khjs, bzgs_khjs_kd, bzgs_gsjs, bzgs_gsjs_kd, bzgs_cjjs, bzgs_cjjs_kd, "
            "nbgs, nbgs_dj, splb, splb_bs, car_kdd, car_zs, car_name, car_time) values (:glid, :code, '0', :lx, "
            ":edit, :bm, :mc, :jm, :bzgs, :dj, :kddj, :khjs, :khjs_kd, :gsjs, :gsjs_kd, :cjjs, :cjjs_kd, :nbgs, "
            ":nbdj, :splb, :bs, :kdd, :zs, :user, :now)",
            p);
  // The catalogue is matched by name alone: a name typed for the first time is added with this
  // line's hours and prices, while a known one keeps its own values even if the line differs.
  const bool known =
      conn.Scalar(conn.dialect().Limit("select id from RepairItem where wxxmmc = :mc", 1), {{"mc", line.wxxmmc}})
          .isValid();
  if (!known)
    conn.Exec("insert into RepairItem (wxxmbm, wxxmmc, wxxmmc_jm, bzgs, bzgs_dj, nbgs, nbgs_dj, car_name, car_time) "
              "values (:bm, :mc, :jm, :bzgs, :dj, :nbgs, :nbdj, :user, :now)",
              p);
  tx.Commit();
  return true;
}

std::optional<Decimal> LastLinePrice(vcl::Connection& conn, const QString& lines, const QString& price,
                                     qlonglong sourceId, const QString& plate) {
  // Without a plate there is no car whose history could be asked, and an empty value would match
  // orders stored with an empty cphm.
  if (plate.isEmpty()) return std::nullopt;
  // `lines` and `price` are fixed names of the callers, never input.
  const QVariant v = conn.Scalar(
      conn.dialect().Limit(QStringLiteral("select l.%1 from %2 l join Repair r on r.car_code = l.car_code "
                                          "where l.car_glid = :id and r.cphm = :plate order by l.id desc")
                               .arg(price, lines),
                           1),
      {{"id", QString::number(sourceId)}, {"plate", plate}});
  if (!v.isValid()) return std::nullopt;
  return Decimal::FromVariant(v);
}

std::optional<Decimal> LastLabourPrice(vcl::Connection& conn, qlonglong itemId, const QString& plate) {
  return LastLinePrice(conn, "RepairItemList", "bzgs_dj", itemId, plate);
}

ItemPickSql ItemPickSearch(ItemBox box, const QString& text) {
  ItemPickSql out;
  QString where;
  // An empty text adds neither condition nor parameter, so the whole catalogue is listed.
  if (!text.isEmpty()) {
    out.params.Set("t", "%" + LikeEscape(text) + "%");
    switch (box) {
      case ItemBox::Code: where = " where wxxmbm like :t escape '\\'"; break;
      case ItemBox::Name: where = " where (wxxmmc like :t escape '\\' or wxxmmc_jm like :t escape '\\')"; break;
      case ItemBox::Model: where = " where (cx like :t escape '\\' or cx_jm like :t escape '\\')"; break;
    }
  }
  // The id breaks ties between equal names, which keeps the list in the same order from one search
  // to the next.
  out.sql = "select id, wxxmbm, wxxmmc, wxxmmc_jm, cx, cx_jm, bzgs, bzgs_dj, nbgs, nbgs_dj from RepairItem" + where +
            " order by wxxmmc asc, id";
  return out;
}

void SetStartBox(vcl::Connection& conn, const QString& column, const QString& value) {
  // Column names come from the pickers' own constants, never from input.
  Q_ASSERT(column == "wxxm_jd" || column == "wxll_jd");
  // Only the row with the highest id is written; on an empty table max(id) is null and nothing
  // changes.
  conn.Exec(QStringLiteral("update RepairParameterPrint set %1 = :v where id = (select max(id) from "
                           "RepairParameterPrint)")
                .arg(column),
            {{"v", value}});
}

}  // namespace dealer::repair
