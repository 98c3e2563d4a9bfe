#include "dealer/rk/stock_batch.h"

#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

const std::array<const char*, 6> kPrices = {"jhdj", "lsdj", "ycdj", "pfdj", "dbdj", "wbdj"};
const std::array<const char*, 6> kRatioNames = {"进货单价", "销售单价", "原厂单价", "批发单价", "调拨单价", "外币单价"};

QString ListedIds(const BoundStatement& listed) { return "select id from (" + listed.sql + ") listed"; }

}  // namespace

std::optional<PriceRatios> ParseRatios(const QStringList& texts, QString* error) {
  PriceRatios ratios{};
  for (size_t i = 0; i < kPrices.size(); ++i) {
    const QString text = int(i) < texts.size() ? texts[int(i)] : QString();
    const QString name = "[" + QString(kRatioNames[i]) + "倍率]";
    const auto value = text.isEmpty() ? std::nullopt : Decimal::Parse(text);
    if (!value) {
      if (error) *error = name + (text.isEmpty() ? "不能为空！" : "必须是数字！");
      return std::nullopt;
    }
    if (value->IsNegative()) {  // every price of the list would turn negative
      if (error) *error = name + "不能小于0！";
      return std::nullopt;
    }
    ratios[i] = *value;
  }
  return ratios;
}

int RepriceStock(vcl::Connection& conn, const BoundStatement& listed, RatioBasis basis, const PriceRatios& ratios) {
  for (const Decimal& r : ratios)
    if (r.IsNegative()) throw vcl::DbError(QStringLiteral("倍率不能小于0！"));
  vcl::Params p = listed.params;
  QStringList sets;
  for (size_t i = 0; i < kPrices.size(); ++i) {
    const QString ratio = QString("b_r%1").arg(i);
    const QString base = basis == RatioBasis::CostRatios ? QString("jhdj") : QString(kPrices[i]);
    // Every right-hand side reads the row as stored before this update, so the prices
    // follow the old cost even while the cost itself changes.
    sets << QString(kPrices[i]) + " = " + vcl::Dialect::RoundDecimal(base + " * :" + ratio);
    p.Set(ratio, QVariant::fromValue(ratios[i]));
  }
  vcl::Transaction t(conn);
  const int n = conn.Exec("update Stock set " + sets.join(", ") + " where id in (" + ListedIds(listed) + ")", p);
  t.Commit();
  return n;
}

WarehouseMoveResult MoveToWarehouse(vcl::Connection& conn, const BoundStatement& listed, const QString& ck) {
  vcl::Params p = listed.params;
  p.Set("b_ck", ck);
  const QString samePart = "t.pjbm = s.pjbm and t.pjmc = s.pjmc and t.cx = s.cx and t.cd = s.cd";
  vcl::Transaction t(conn);
  // The target is looked at, then rows are moved into it: under the stock table's write
  // lock, so that two stations moving one part at once do not both find it free.
  vcl::LockTableForWrite(conn, "Stock");
  WarehouseMoveResult r;
  // One row per part moves (the oldest listed), and only when the target has none of it.
  r.moved = conn.Exec(
      "update Stock set ck = :b_ck where id in (select min(s.id) from Stock s where s.id in (" + ListedIds(listed) +
          ") and s.ck <> :b_ck and not exists (select 1 from Stock t where t.ck = :b_ck and " + samePart +
          ") group by s.pjbm, s.pjmc, s.cx, s.cd)",
      p);
  vcl::Query q(conn);
  q.SetSQL("select pjbm, pjmc, ck from Stock where id in (" + ListedIds(listed) + ") and ck <> :b_ck order by id")
      .Bind(p)
      .Open();
  for (; !q.Eof(); q.Next())
    r.kept << q.FieldByName("pjbm").AsString() + " " + q.FieldByName("pjmc").AsString() + " " +
                  q.FieldByName("ck").AsString();
  t.Commit();
  return r;
}

}  // namespace dealer::rk
