#include "dealer/xs/sales.h"

#include <QDateTime>
#include <QHash>
#include <QStringEncoder>
#include <QVariant>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rk/part_lookup.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::xs {

namespace {

struct TypeRow {
  BillType type;
  const char* prefix;
  const char* caption;
  const char* codeName;
  const char* printed;
  const char* qty;
  const char* price;
};
const TypeRow kTypes[] = {
    {BillType::Sale, "XS", "销售单", "销售单", "销售单", "销售数量:", "销售单价:"},
    {BillType::Quote, "BJ", "报价单", "报价单", "报价单", "报价数量:", "报价单价:"},
    {BillType::Order, "YS", "销售订货单", "销售订货单", "销售单", "订货数量:", "订货单价:"},
    {BillType::Transfer, "DB", "销售调拨单", "销售调拨单", "调拨单", "调拨数量:", "调拨单价:"},
    {BillType::Return, "XT", "销售退货单", "销售退货单", "销售退货单", "退货数量:", "退货单价:"},
    {BillType::Move, "DC", "内部调仓单", "内部调仓单", "销售单", "调仓数量:", "销售单价:"},
};
const TypeRow& Row(BillType t) {
  for (const TypeRow& r : kTypes)
    if (r.type == t) return r;
  return kTypes[0];
}

const char* const kStockColumns =
    "id, pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, dw, rksl, lsdj, lsdj1, lsdj2, lsdj3, lsdj4, jhdj, pfdj, dbdj, ycdj, wbdj, "
    "hw, ck, tycx, tycx_jm, ycbm, hhm, bz, pjfl, kcsx, kcxx, "
    "case when rksl <= kcxx then '√' else '' end as z_qh, case when rksl >= kcsx then '√' else '' end as z_jy, "
    "case when isbmp in (0, 1) then '√' else '' end as isbmpN";

using Terms = rk::PartTerms;

QString OrderClause(const QString& setting) {
  static const QMap<QString, QString> orders = {{"ID", "id"},  {"配件编码", "pjbm"}, {"配件名称", "pjmc"},
                                                {"车型", "cx"}, {"产地", "cd"},       {"仓库", "ck"}};
  return " order by " + orders.value(setting, "pjmc") + " asc";
}

QString StockSelect(const QStringList& where, const LookupSettings& s) {
  QStringList all = where;
  all.prepend("(isstop = '' or isstop is null)");
  return QString("select ") + kStockColumns + " from Stock where " + all.join(" and ") + OrderClause(s.order);
}

QString Limit1(vcl::Connection& conn, const QString& sql) { return vcl::Dialect(conn.engine()).Limit(sql, 1); }

}  // namespace

BillType BillTypeOf(const QString& prefix) {
  for (const TypeRow& r : kTypes)
    if (prefix == r.prefix) return r.type;
  return BillType::Sale;
}
QString PrefixOf(BillType type) { return Row(type).prefix; }
QString FormCaption(BillType type) { return Row(type).caption; }
bool MovesStock(BillType type) { return type != BillType::Quote && type != BillType::Order; }
bool TakesPayment(BillType type) {
  return type == BillType::Sale || type == BillType::Transfer || type == BillType::Return;
}
bool SavesOnly(BillType type) { return type == BillType::Quote || type == BillType::Order || type == BillType::Move; }
QString CodeName(BillType type) { return Row(type).codeName; }
QString PrintedName(BillType type) { return Row(type).printed; }
QString QuantityLabel(BillType type) { return Row(type).qty; }
QString PriceLabel(BillType type) { return Row(type).price; }
Decimal ProposedQuantity(BillType type) { return type == BillType::Return ? -1 : 1; }

// ---------------------------------------------------------------- lookup

LookupSettings LookupSettings::FromParams() {
  const ParamValues& p = Params();
  return {p.cs_qt_bmcx, p.cs_qt_mccx, p.cs_xs_ckcx, p.cs_xs_ckpx};
}

QString StockSearchSql(SearchBy by, const QString& text, const LookupSettings& s, vcl::Engine engine, vcl::Params* p) {
  if (text.isEmpty()) return {};
  Terms t(p, engine);
  QStringList where;
  switch (by) {
    case SearchBy::Code:
    case SearchBy::Name: {
      const bool code = by == SearchBy::Code;
      const QString how = code ? s.codeMatch : s.nameMatch;
      where << rk::PartMatch(t, rk::SplitPartTerms(text, s.modelAfterComma != "0"), code, how);
      break;
    }
    case SearchBy::Model: where << t.Match({"cx", "cx_jm"}, text, "3"); break;
    case SearchBy::Universal: where << t.Match({"tycx", "tycx_jm"}, text, "3"); break;
    case SearchBy::Warehouse: where << "ck = " + t.Bind(text); break;
  }
  return StockSelect(where, s);
}

QString CombinedSearchSql(const CombinedSearch& c, const LookupSettings& s, vcl::Engine engine, vcl::Params* p) {
  Terms t(p, engine);
  QStringList where;
  if (!c.code.isEmpty()) where << t.Match({"pjbm"}, c.code, "3");
  if (!c.name.isEmpty()) where << t.Match({"pjmc", "pjmc_jm"}, c.name, "3");
  if (!c.model.isEmpty()) where << t.Match({"cx", "cx_jm"}, c.model, "3");
  if (!c.universal.isEmpty()) where << t.Match({"tycx", "tycx_jm"}, c.universal, "3");
  if (!c.warehouse.isEmpty()) where << t.Match({"ck"}, c.warehouse, "3");
  static const char* const kQty[] = {"", "rksl > 0", "rksl = 0", "rksl < 0"};
  if (c.quantity > 0 && c.quantity < 4) where << kQty[c.quantity];
  return StockSelect(where, s);
}

QString AdvancedSearchSql(const AdvancedSearch& a, vcl::Params* p) {
  QStringList where{"1 = 1"};
  int n = 0;
  auto bind = [&](const QVariant& v) {
    const QString name = "g" + QString::number(n++);
    p->Set(name, v);
    return ":" + name;
  };
  auto contains = [&](const QStringList& columns, const QString& text) {
    if (text.isEmpty()) return;
    const QString b = bind("%" + LikeEscape(text) + "%");
    QStringList ors;
    for (const QString& c : columns) ors << c + " like " + b + " escape '\\'";
    where << "(" + ors.join(" or ") + ")";
  };
  auto equals = [&](const QString& column, const QString& text) {
    if (!text.isEmpty()) where << column + " = " + bind(text);
  };
  if (a.quantity == 1) where << "rksl > 0";
  if (a.quantity == 2) where << "rksl <= 0";
  contains({"pjbm"}, a.code);
  contains({"pjmc", "pjmc_jm"}, a.name);
  contains({"hhm"}, a.interchange);
  contains({"ycbm"}, a.makerCode);
  equals("cx", a.model);
  equals("cd", a.origin);
  equals("ck", a.warehouse);
  return QString("select ") + kStockColumns + " from Stock where " + where.join(" and ") + " order by pjmc";
}

void RememberAdvancedChoice(vcl::Connection& conn, const QString& column, const QString& value) {
  static const QStringList kColumns{"xs_gjcx1", "xs_gjcx2", "xs_gjcx3"};
  if (!kColumns.contains(column)) return;  // a fixed name of the code, never input
  conn.Exec("update ParameterPrice set " + column + " = :v where id = (select max(id) from ParameterPrice)",
            {{"v", value}});
}

// ---------------------------------------------------------------- prices

PriceSettings PriceSettings::FromParams() {
  const ParamValues& p = Params();
  PriceSettings s;
  s.rule = p.cs_qt_xsjj;
  s.byRatio = p.cs_xsd_xsdj;
  s.ratio[0] = p.cs_xs_xsdja;
  s.ratio[1] = p.cs_xs_xsdjb;
  s.ratio[2] = p.cs_xs_xsdjc;
  s.ratio[3] = p.cs_xs_xsdjd;
  return s;
}

std::optional<Proposal> ProposePrices(BillType type, const QString& level, const StockPrices& stock,
                                      const QString& lastSale, const QString& lastBilled, const PriceSettings& s) {
  if (type == BillType::Move) return Proposal{0, 0};
  std::optional<Proposal> out;
  static const QStringList kLevels = {"XSJ_A", "XSJ_B", "XSJ_C", "XSJ_D"};
  const int li = kLevels.indexOf(level);
  if (li >= 0) {
    const Decimal byLevel[4] = {stock.lsdj1, stock.lsdj2, stock.lsdj3, stock.lsdj4};
    const Decimal v = s.byRatio == "1" ? stock.lsdj * s.ratio[li] : byLevel[li];
    out = Proposal{v, v};
  } else if (s.rule == "1") {
    out = lastSale.isEmpty() ? Proposal{stock.lsdj, stock.lsdj} : Proposal{Decimal::ParseOr0(lastSale), Decimal::ParseOr0(lastBilled)};
  } else if (s.rule == "2") {
    out = Proposal{stock.lsdj, stock.lsdj};
  } else if (s.rule == "3") {
    out = Proposal{stock.pfdj, stock.pfdj};
  } else if (s.rule == "4") {
    out = Proposal{stock.dbdj, stock.dbdj};
  }
  if (type == BillType::Transfer) out = Proposal{stock.dbdj, stock.dbdj};
  return out;
}

// ---------------------------------------------------------------- lines

QString LineCheckMessage(LineCheck c, bool editing) {
  switch (c) {
    case LineCheck::Ok: return {};
    case LineCheck::NoQuantity: return editing ? "数量不能为空！" : "数量不能为空或为零！";
    case LineCheck::ReturnNotNegative: return "退货时数量请填写负数！";
    case LineCheck::PriceNotNumber: return "【单价】必须是数字！";
    case LineCheck::BelowCostAsk: return "(销售价)低于(进货价)，是否继续开单？";
    case LineCheck::BelowCostRefused: return "(销售价)低于(进货价)，不能出库！";
    case LineCheck::NoReturnWarehouse: return "退货仓库不能为空！";
    case LineCheck::NoMoveTarget: return "调入仓库不能为空！";
    case LineCheck::MoveTargetIsSource: return "调入仓库不能与原仓库相同！";
  }
  return {};
}

QString LineCheckFocus(LineCheck c) {
  switch (c) {
    case LineCheck::PriceNotNumber:
    case LineCheck::BelowCostAsk:
    case LineCheck::BelowCostRefused: return "xsdj";
    case LineCheck::NoReturnWarehouse:
    case LineCheck::NoMoveTarget:
    case LineCheck::MoveTargetIsSource: return "thck";
    default: return "xssl";
  }
}

LineCheck CheckLine(BillType type, const LineInput& in, Decimal costPrice, const QString& sourceWarehouse,
                    const QString& floorRule, bool editing, bool belowCostAccepted) {
  const QString qty = in.quantity.trimmed();
  const std::optional<Decimal> q = Decimal::Parse(qty);
  if (!q || q->IsZero()) return LineCheck::NoQuantity;
  if (type == BillType::Return && !qty.startsWith('-')) return LineCheck::ReturnNotNegative;
  for (const QString& text : {in.salePrice.trimmed(), in.billedPrice.trimmed()}) {
    if (text.isEmpty()) continue;
    if (!Decimal::Parse(text)) return LineCheck::PriceNotNumber;
  }
  const Decimal price = Decimal::ParseOr0(in.salePrice);
  if (!in.paperOnly && (type == BillType::Sale || type == BillType::Transfer) && price < costPrice) {
    if (floorRule == "1" && !belowCostAccepted) return LineCheck::BelowCostAsk;
    if (floorRule == "2") return LineCheck::BelowCostRefused;
  }
  if (type == BillType::Return && in.targetWarehouse.isEmpty()) return LineCheck::NoReturnWarehouse;
  if (type == BillType::Move && !editing) {
    if (in.targetWarehouse.isEmpty()) return LineCheck::NoMoveTarget;
    if (in.targetWarehouse == sourceWarehouse) return LineCheck::MoveTargetIsSource;
  }
  return LineCheck::Ok;
}

Actor Actor::Current() {
  return {Login().CurUserName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), Params().BillPeriod};
}

namespace {

// The first stock row (lowest id) of the part in the warehouse; `fallback` when none.
qlonglong RowInWarehouse(vcl::Connection& conn, const vcl::Query& stock, const QString& warehouse,
                         qlonglong fallback) {
  const QVariant id = conn.Scalar(
      Limit1(conn, "select id from Stock where pjbm = :a and pjmc = :b and cx = :c and cd = :d and ck = :e order by id"),
      {{"a", stock.FieldByName("pjbm").AsString()},
       {"b", stock.FieldByName("pjmc").AsString()},
       {"c", stock.FieldByName("cx").AsString()},
       {"d", stock.FieldByName("cd").AsString()},
       {"e", warehouse}});
  return id.isValid() ? id.toLongLong() : fallback;
}

}  // namespace

void LockBillHead(vcl::Connection& conn, const QString& code) {
  conn.Scalar("select id from Sales where car_code = :c" + conn.dialect().ForUpdate(), {{"c", code}});
}

bool LeftNewBillMode(vcl::Connection& conn, const QString& code) {
  // Quotes, orders and a sale's paper-only lines keep state "0" when completed, so the
  // lines' state alone does not tell.
  return conn.Scalar("select 1 from Sales where car_code = :c and car_bs in ('2', '3')", {{"c", code}}).isValid();
}

namespace {

void LockHeadOfLine(vcl::Connection& conn, qlonglong lineId) {
  conn.Scalar("select id from Sales where car_code = (select car_code from SalesList where id = :id)" +
                  conn.dialect().ForUpdate(),
              {{"id", lineId}});
}

}  // namespace

qlonglong AddLine(vcl::Connection& conn, const QString& code, BillType type, qlonglong stockId, const LineInput& in,
                  Decimal taxRate, bool oldBillMode, const Actor& actor) {
  // The stock row is read inside the transaction: one deleted by now writes nothing. Its
  // key-share lock holds a delete off until the line is there for the delete's business
  // check to find, and lets the row's quantity change meanwhile.
  vcl::Transaction t(conn);
  LockBillHead(conn, code);
  if (!oldBillMode && LeftNewBillMode(conn, code)) return kBillLeftNewMode;
  vcl::Query s(conn);
  s.SetSQL("select * from Stock where id = :id" + conn.dialect().ForKeyShare());
  s.Bind("id", stockId);
  s.Open();
  if (s.IsEmpty()) return 0;
  auto f = [&](const char* c) { return s.FieldByName(c).AsString(); };
  const QString sourceCk = f("ck");
  const QString ck = type == BillType::Move ? sourceCk : in.targetWarehouse;
  const Decimal qty = Decimal::ParseOr0(in.quantity);

  vcl::Params p;
  p.Set("car_code", code)
      .Set("car_bs", oldBillMode ? "1" : "0")
      .Set("sfhsp", in.paperOnly ? "1" : "0")
      .Set("edit_bs", oldBillMode ? "！" : "")
      .Set("pjbm", f("pjbm"))
      .Set("pjmc", f("pjmc"))
      .Set("cx", f("cx"))
      .Set("cd", f("cd"))
      .Set("pjmc_jm", f("pjmc_jm"))
      .Set("pjmc_wbjm", f("pjmc_wbjm"))
      .Set("cx_jm", f("cx_jm"))
      .Set("tycx_jm", f("tycx_jm"))
      .Set("xsdj", Decimal::ParseOr0(in.salePrice))
      .Set("kddj", Decimal::ParseOr0(in.billedPrice))
      .Set("jhdj", in.paperOnly ? Decimal() : Decimal::FromField(s.FieldByName("jhdj")))
      .Set("C_sl", taxRate)
      .Set("ycbm", f("ycbm"))
      .Set("hhm", f("hhm"))
      .Set("pjfl", f("pjfl"))
      .Set("tycx", f("tycx"));
  for (const char* c : {"ycdj", "pfdj", "dbdj", "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4"})
    p.Set(c, Decimal::FromField(s.FieldByName(c)));
  p.Set("xsdj_old", Decimal::FromField(s.FieldByName("lsdj")))
      .Set("dw", in.dw)
      .Set("hw", f("hw"))
      .Set("pjbm_dy", in.pjbm_dy)
      .Set("pjmc_dy", in.pjmc_dy)
      .Set("cx_dy", in.cx_dy)
      .Set("cd_dy", in.cd_dy)
      .Set("car_name", actor.user)
      .Set("oper_name", actor.user)
      .Set("oper_time", actor.now);
  QStringList cols;
  for (const auto& [name, v] : p.Named()) cols << name;
  const QString insert =
      "insert into SalesList (" + cols.join(", ") + ", xssl, ck, car_glid) values (:" + cols.join(", :") +
      ", :xssl, :ck, :car_glid)";

  const qlonglong glid = type == BillType::Return ? RowInWarehouse(conn, s, in.targetWarehouse, stockId) : stockId;
  vcl::Params first = p;
  first.Set("xssl", qty).Set("ck", ck).Set("car_glid", glid);
  conn.Exec(insert, first);
  const qlonglong id = conn.LastInsertId();
  if (type == BillType::Move) {
    vcl::Params second = p;
    second.Set("xssl", -qty)
        .Set("ck", in.targetWarehouse)
        .Set("car_glid", RowInWarehouse(conn, s, in.targetWarehouse, stockId));
    conn.Exec(insert, second);
  }
  t.Commit();
  return id;
}

namespace {

// The line's state, read under its row lock (which a completion's update of the lines
// waits for); invalid when the line is gone. A window with a new bill changes only a line
// that is not completed.
QVariant LockLine(vcl::Connection& conn, qlonglong lineId) {
  return conn.Scalar("select coalesce(car_bs, '') from SalesList where id = :id" + conn.dialect().ForUpdate(),
                     {{"id", lineId}});
}
// Under the head's lock: the line's bill was completed or opened again elsewhere. A quote's,
// an order's and a paper-only line stay "0" when their bill is completed, and a window with
// a new bill changes none of them then.
bool LineLeftNewBillMode(vcl::Connection& conn, qlonglong lineId) {
  return conn.Scalar("select 1 from Sales where car_code = (select car_code from SalesList where id = :id) "
                     "and car_bs in ('2', '3')",
                     {{"id", lineId}})
      .isValid();
}
bool StillOpenLine(vcl::Connection& conn, qlonglong lineId) {
  return LockLine(conn, lineId).toString() != "2" && !LineLeftNewBillMode(conn, lineId);
}

}  // namespace

bool LineExists(vcl::Connection& conn, qlonglong lineId) {
  return conn.Scalar("select id from SalesList where id = :id", {{"id", lineId}}).isValid();
}

namespace {

struct MoveHalf {
  qlonglong id = 0;
  QString pjbm, pjmc, cx, cd, ck;
  Decimal xssl;
};

bool HalvesOfOneMove(const MoveHalf& out, const MoveHalf& in) {
  return out.pjbm == in.pjbm && out.pjmc == in.pjmc && out.cx == in.cx && out.cd == in.cd && out.ck != in.ck &&
         out.xssl == -in.xssl;
}

}  // namespace

qlonglong MovePartner(vcl::Connection& conn, qlonglong lineId) {
  vcl::Query q(conn);
  q.SetSQL("select id, pjbm, pjmc, cx, cd, ck, xssl from SalesList "
           "where car_code = (select car_code from SalesList where id = :id) order by id");
  q.Bind("id", lineId);
  q.Open();
  std::vector<MoveHalf> lines;
  for (q.First(); !q.Eof(); q.Next()) {
    auto f = [&](const char* c) { return q.FieldByName(c).AsString(); };
    lines.push_back({q.FieldByName("id").AsLargeInt(), f("pjbm"), f("pjmc"), f("cx"), f("cd"), f("ck"),
                     Decimal::FromField(q.FieldByName("xssl"))});
  }
  for (size_t i = 0; i + 1 < lines.size();) {
    if (!HalvesOfOneMove(lines[i], lines[i + 1])) {
      ++i;
      continue;
    }
    if (lines[i].id == lineId) return lines[i + 1].id;
    if (lines[i + 1].id == lineId) return lines[i].id;
    i += 2;
  }
  return 0;
}

bool EditLine(vcl::Connection& conn, qlonglong lineId, BillType type, const LineInput& in, bool oldBillMode,
              const Actor& actor) {
  const Decimal qty = Decimal::ParseOr0(in.quantity);
  vcl::Params p{{"sfhsp", in.paperOnly ? "1" : "0"},
                {"pjbm_dy", in.pjbm_dy},
                {"pjmc_dy", in.pjmc_dy},
                {"cx_dy", in.cx_dy},
                {"cd_dy", in.cd_dy},
                {"dw", in.dw},
                {"xsdj", Decimal::ParseOr0(in.salePrice)},
                {"kddj", Decimal::ParseOr0(in.billedPrice)},
                {"car_name", actor.user},
                {"oper_name", actor.user},
                {"oper_time", actor.now}};
  if (oldBillMode) p.Set("edit_bs", "！");
  QStringList sets;
  for (const auto& [name, v] : p.Named()) sets << name + " = :" + name;
  const QString update = "update SalesList set " + sets.join(", ") + ", xssl = :xssl, ck = :ck where id = :id";
  vcl::Transaction t(conn);
  LockHeadOfLine(conn, lineId);
  const QVariant state = LockLine(conn, lineId);
  if (!state.isValid() || (!oldBillMode && (state.toString() == "2" || LineLeftNewBillMode(conn, lineId))))
    return false;
  // Both halves of a move carry the one quantity, out of one warehouse and into the other;
  // the other half keeps its own warehouse.
  if (type == BillType::Move) {
    if (const qlonglong other = MovePartner(conn, lineId)) {
      vcl::Params q = p;
      q.Set("xssl", -qty).Set("id", other);
      q.Set("ck", conn.Scalar("select ck from SalesList where id = :id", {{"id", other}}).toString());
      conn.Exec(update, q);
    }
  }
  p.Set("xssl", qty).Set("ck", in.targetWarehouse).Set("id", lineId);
  conn.Exec(update, p);
  t.Commit();
  return true;
}

bool DeleteLine(vcl::Connection& conn, qlonglong lineId, BillType type, bool oldBillMode) {
  vcl::Transaction t(conn);
  LockHeadOfLine(conn, lineId);
  if (!oldBillMode && !StillOpenLine(conn, lineId)) return false;
  // A move goes as a whole: without its other half, stock would leave one warehouse and
  // arrive nowhere, or arrive from nowhere.
  std::vector<qlonglong> ids{lineId};
  if (type == BillType::Move)
    if (const qlonglong other = MovePartner(conn, lineId)) ids.push_back(other);
  for (const qlonglong id : ids) {
    if (MovesStock(type)) {
      vcl::Query l(conn);
      // Locked: two stations deleting the line at once give its quantity back once. What the
      // line took is its sxsl, whatever its state says now: a hold sets a posted line to "1"
      // again, and a posted line may have been made paper-only since.
      l.SetSQL("select car_glid, sxsl from SalesList where id = :id and coalesce(sxsl, 0) <> 0" +
               conn.dialect().ForUpdate());
      l.Bind("id", id);
      l.Open();
      if (!l.IsEmpty())
        conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl + :d") + " where id = :s",
                  {{"d", Decimal::FromField(l.FieldByName("sxsl"))}, {"s", l.FieldByName("car_glid").AsLargeInt()}});
    }
    conn.Exec("delete from UrgentFiles where sales_glid = :id", {{"id", id}});
    conn.Exec("delete from SalesList where id = :id", {{"id", id}});
  }
  t.Commit();
  return true;
}

void MarkReopened(vcl::Connection& conn, const QString& code) {
  conn.Exec("update Sales set car_bs = '3' where car_code = :c", {{"c", code}});
}

// ---------------------------------------------------------------- amounts

void Amounts::Refresh(const Sums& s, bool oldBillMode, const QString& settleFlag, Decimal receivedBefore) {
  CostTotal = s.jhje;
  C_xsje = s.xsje;
  BilledTotal = s.kdje;
  BilledTaxSum = s.C_se_kd;
  C_bhse = C_xsje * C_sl / 100;
  BilledTax = C_sl * BilledTotal / 100;
  if (hasDiscountRate) {  // discounts are money, to the fen
    C_yh = (C_xsje * (1 - C_yhl)).Round(2);
    C_yh_kd = ((1 - C_yhl) * BilledTotal).Round(2);
  }
  Recalculate(oldBillMode, settleFlag, receivedBefore);
}

void Amounts::Recalculate(bool oldBillMode, const QString& settleFlag, Decimal receivedBefore) {
  C_yfje = C_xsje + C_bhse - C_yh + C_ysf;
  BilledPayable = BilledTotal + BilledTax - C_yh_kd + C_ysf;
  const bool paidNow = settleFlag != "0";
  const Decimal before = oldBillMode ? receivedBefore : Decimal();
  if (oldBillMode) C_ysje = receivedBefore;
  C_sq = paidNow ? Decimal() : C_yfje - before;
  C_sfje = paidNow ? C_yfje - before : Decimal();
}

Amounts::Sums SumLines(vcl::Connection& conn, const QString& code) {
  vcl::Query q(conn);
  q.SetSQL("select coalesce(sum(jhje), 0), coalesce(sum(xsje), 0), coalesce(sum(kdje), 0), "
           "coalesce(sum(C_se_kd), 0) from SalesList where car_code = :c");
  q.Bind("c", code);
  q.Open();
  return {Decimal::FromField(q.Fields(0)), Decimal::FromField(q.Fields(1)), Decimal::FromField(q.Fields(2)), Decimal::FromField(q.Fields(3))};
}

namespace {
// The line columns LinesKey takes; quantities and amounts are taken by their value,
// whatever type the engine gives them in.
struct KeyColumn {
  const char* name;
  bool number;
};
constexpr KeyColumn kLineKeyColumns[] = {{"id", false},    {"xssl", true}, {"ck", false},
                                         {"sfhsp", false}, {"xsje", true}, {"kdje", true}};
}  // namespace

QString LinesKey(const vcl::Query& lines) {
  int cols[std::size(kLineKeyColumns)];
  for (size_t c = 0; c < std::size(kLineKeyColumns); ++c) cols[c] = lines.FieldIndex(kLineKeyColumns[c].name);
  QStringList rows;
  for (int r = 0; r < lines.RecordCount(); ++r) {
    QStringList row;
    for (size_t c = 0; c < std::size(kLineKeyColumns); ++c) {
      const QVariant v = cols[c] < 0 ? QVariant() : lines.Value(r, cols[c]);
      row << (kLineKeyColumns[c].number ? Decimal::FromVariant(v).ToString(4) : v.toString());
    }
    rows << row.join(QChar(0x1f));
  }
  return rows.join(QChar(0x1e));
}

QString ReadLinesKey(vcl::Connection& conn, const QString& code) {
  QStringList columns;
  for (const KeyColumn& c : kLineKeyColumns) columns << c.name;
  vcl::Query q(conn);
  q.SetSQL("select " + columns.join(", ") + " from SalesList where car_code = :c order by id");
  q.Bind("c", code);
  q.Open();
  return LinesKey(q);
}

// ---------------------------------------------------------------- hold and drop

namespace {

vcl::Params HeadTexts(const HeadInput& h) {
  return {{"xsrq", h.xsrq}, {"khmc", h.khmc}, {"jsfs", h.jsfs}, {"fpzl", h.fpzl}, {"zdr", h.zdr},
          {"yyy", h.yyy},   {"wl_gsmc", h.wl_gsmc}, {"wl_code", h.wl_code}, {"fhfs", h.fhfs}, {"dbfs", h.dbfs}};
}

vcl::Params HeldAmounts(const HeadInput& h) {
  const Amounts& a = h.amounts;
  return {{"C_jhje", a.CostTotal}, {"C_xsje", a.C_xsje},   {"C_kdje", a.BilledTotal}, {"C_yfje_kd", a.BilledPayable},
          {"C_sl", a.C_sl},        {"C_bhse", a.C_bhse},   {"C_bhse_kd", a.BilledTax}, {"C_ysf", a.C_ysf},
          {"C_yfje", a.C_yfje},    {"C_jkje", a.C_yfje},   {"C_yhl", a.C_yhl},        {"C_yh", a.C_yh},
          {"C_yh_kd", a.C_yh_kd},  {"C_sfje", a.C_sfje},   {"C_sq", a.C_sq}};
}

void Append(vcl::Params& to, const vcl::Params& from) {
  for (const auto& [n, v] : from.Named()) to.Set(n, v);
}

QString SetList(const vcl::Params& p) {
  QStringList sets;
  for (const auto& [n, v] : p.Named()) sets << n + " = :" + n;
  return sets.join(", ");
}

// The head states a window in new-bill mode may hold over: reserved or held.
constexpr const char* kStillOpen = " and car_bs in ('0', '1')";

// A hold refused because the bill left the window's hands: what the window added and did
// not save goes, the bill itself stays as the other workstation left it.
bool RefuseHold(vcl::Connection& conn, vcl::Transaction& t, const QString& code) {
  t.Rollback();
  DropUnsaved(conn, code);
  return false;
}

}  // namespace

bool HoldBill(vcl::Connection& conn, const QString& code, const HeadInput& h, const Actor& actor, bool oldBillMode) {
  vcl::Params p = HeadTexts(h);
  p.Set("lxdh", h.lxdh).Set("zkrq", h.zkrq).Set("hfrq", h.hfrq).Set("bz", h.bz).Set("car_name", actor.user);
  Append(p, HeldAmounts(h));
  const QString sets = SetList(p);
  p.Set("code", code);
  vcl::Transaction t(conn);
  // The state is tested by the update itself, so that a completion running now on another
  // workstation is either waited for and seen, or comes after the hold.
  const QString open = oldBillMode ? QString() : QString(kStillOpen);
  const int held = conn.Exec("update Sales set car_bs = '1', " + sets + " where car_code = :code" + open, p);
  if (held == 0 && !oldBillMode) return RefuseHold(conn, t, code);
  if (held == 0) {
    // An old bill voided elsewhere: what this window added to it has no bill any more.
    t.Rollback();
    conn.Exec("delete from SalesList where car_code = :c and not exists (select 1 from Sales where car_code = :c)",
              {{"c", code}});
    return false;
  }
  conn.Exec("update SalesList set car_bs = '1', khmc_mx = :k, xsrq_mx = :d where car_code = :code",
            {{"k", h.khmc}, {"d", h.xsrq}, {"code", code}});
  t.Commit();
  return true;
}

bool ShortHoldBill(vcl::Connection& conn, const QString& code, const HeadInput& h, const Actor& actor) {
  vcl::Params p = HeadTexts(h);
  p.Set("car_name", actor.user).Set("C_sl", h.amounts.C_sl);
  const QString sets = SetList(p);
  p.Set("code", code);
  vcl::Transaction t(conn);
  if (conn.Exec("update Sales set car_bs = '1', " + sets + " where car_code = :code" + kStillOpen, p) == 0)
    return RefuseHold(conn, t, code);
  t.Commit();
  return true;
}

void DropUnsaved(vcl::Connection& conn, const QString& code, qlonglong afterLine, bool oldBillMode) {
  vcl::Transaction t(conn);
  conn.Exec("delete from Sales where car_code = :c and car_bs = '0'", {{"c", code}});
  // The lines go under the head's lock like every write of them: a completion running now
  // on another station is waited for, and the lines it completed are no longer unsaved.
  // The head's table is written first, as a completion of a new bill takes it (for the
  // serial) before the head's row. A bill that left a new bill's window (completed, or
  // opened again, elsewhere) keeps every line: those still in state "0" are its quote's,
  // order's or paper-only lines, and the window added none since (its adds are refused).
  LockBillHead(conn, code);
  if (!oldBillMode && LeftNewBillMode(conn, code)) {
    t.Commit();
    return;
  }
  conn.Exec("delete from SalesList where car_code = :c and car_bs = '0' and id > :after",
            {{"c", code}, {"after", afterLine}});
  t.Commit();
}

int UnsavedLineCount(vcl::Connection& conn, const QString& code, qlonglong afterLine) {
  vcl::Query q(conn);
  q.SetSQL("select count(*) from SalesList where car_code = :code and car_bs = '0' and id > :after and " +
           RecordFilterSql());
  q.Bind("code", code);
  q.Bind("after", afterLine);
  BindRecordFilter(q);
  q.Open();
  return q.Fields(0).AsInteger();
}

qlonglong LastLineId(vcl::Connection& conn, const QString& code) {
  const QVariant id = conn.Scalar("select max(id) from SalesList where car_code = :c", {{"c", code}});
  return id.isValid() && !id.isNull() ? id.toLongLong() : 0;
}

// ---------------------------------------------------------------- completion

QStringList UrgentMatchColumns(const QString& setting) {
  QStringList out;
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"})
    if (setting.contains(QString("a.%1=b.%1").arg(c), Qt::CaseInsensitive)) out << c;
  return out;
}

namespace {
// Pinyin initials are read from the GBK code of each character; a name with a character
// GBK has no code for (an emoji, another script) cannot be turned into initials.
bool EncodableInGbk(const QString& text) {
  QStringEncoder enc("GBK");
  for (const QChar c : text) {
    if (c.unicode() < 0x80) continue;
    if (c.isSurrogate()) return false;  // outside the basic plane: never in GBK
    const QByteArray b = enc.encode(QString(c));
    if (enc.hasError() || b.size() != 2) return false;
  }
  return true;
}
}  // namespace

QString NextCompletionSerial(vcl::Connection& conn, const QString& prefix, const QString& period) {
  const QString head = prefix + period;
  // The serial is compared as a number, so that the one after 999 is 1000.
  const QVariant top = conn.Scalar("select max(cast(substr(car_code_lsh, " + QString::number(head.size() + 1) +
                                       ") as integer)) from Sales where car_code_lsh like :p escape '\\'",
                                   {{"p", LikeEscape(head) + "%"}});
  const qlonglong next = (top.isValid() && !top.isNull() ? top.toLongLong() : 0) + 1;
  return head + QString::number(next).rightJustified(3, '0');
}

CompletionResult CompleteBill(vcl::Connection& conn, const QString& code, BillType type, bool oldBillMode,
                              const HeadInput& h, const QString& matchSetting, const Actor& actor) {
  CompletionResult r;
  const Amounts& a = h.amounts;
  vcl::Transaction t(conn);
  // The locks in finance's order (the sales ledger, then the bills), then the bill's row:
  // the bill as it stands now is compared with what the window loaded. A bill voided or
  // completed on another station since (or paid there, for a completed bill opened again)
  // is refused whole, and the clerk opens it again.
  if (TakesPayment(type)) cwgl::LockLedger(conn, cwgl::Ledger::Sales);
  if (!oldBillMode) vcl::LockTableForWrite(conn, "Sales");  // the serial is read, then given
  {
    vcl::Query s(conn);
    s.SetSQL(Limit1(conn, "select car_bs, C_ysje from Sales where car_code = :c order by id") +
             conn.dialect().ForUpdate());
    s.Bind("c", code);
    s.Open();
    if (s.IsEmpty()) {
      r.refused = kVoidedElsewhereMessage.arg(code);
      return r;
    }
    const bool completed = s.FieldByName("car_bs").AsString() == "2";
    if ((completed && !oldBillMode) || (oldBillMode && Decimal::FromField(s.FieldByName("C_ysje")) != a.C_ysje)) {
      r.refused = kChangedElsewhereMessage.arg(code);
      return r;
    }
  }
  // The amounts the window shows were added up from the lines it showed. A line added,
  // changed or deleted on another station since would be taken from stock but not charged
  // (or charged and not taken), or on a move moved unseen: refused, and the window reads
  // the lines again. Lines are written under the head's lock, so the lines read now are the
  // ones that are completed. The cost is the lines' own: an urgent receipt sets the cost of
  // its sales line meanwhile.
  const Amounts::Sums lines = SumLines(conn, code);
  if (lines.xsje != a.C_xsje || lines.kdje != a.BilledTotal || ReadLinesKey(conn, code) != h.linesRead) {
    r.refused = (type == BillType::Move ? kMoveLinesChangedElsewhereMessage : kLinesChangedElsewhereMessage).arg(code);
    r.linesChanged = true;
    return r;
  }

  // 1. The customer as filed.
  QString initials, category;
  bool filed = false;
  {
    vcl::Query c(conn);
    c.SetSQL(Limit1(conn, "select khmc_jm, khlb from Customer where khmc = :n order by id desc"));
    c.Bind("n", h.khmc);
    c.Open();
    filed = !c.IsEmpty();
    if (!filed && !EncodableInGbk(h.khmc)) {
      r.initialsFailed = true;
      return r;  // the transaction rolls back: nothing is written
    }
    initials = filed ? c.FieldByName("khmc_jm").AsString() : GetPinyinInitials(h.khmc);
    category = filed ? c.FieldByName("khlb").AsString() : QString();
  }

  // 2. The head.
  vcl::Params p = HeadTexts(h);
  p.Set("khmc_jm", initials)
      .Set("lxdh", h.lxdh)
      .Set("khlb", category)
      .Set("jsfs_bs", h.settleFlag)
      .Set("zkrq", h.zkrq)
      .Set("hfrq", h.hfrq)
      .Set("bz", h.bz);
  Append(p, HeldAmounts(h));
  p.Set("C_jhje", lines.jhje)
      .Set("C_ysje", a.C_ysje + a.C_sfje)
      .Set("C_sq", a.C_yfje - a.C_ysje - a.C_sfje)
      .Set("sel_sh", "0")
      .Set("sh_name", actor.user)
      .Set("sh_time", actor.now)
      .Set("car_name", actor.user)
      .Set("oper_name2", actor.user)
      .Set("oper_time2", actor.now);
  const QString sets = SetList(p);
  p.Set("code", code);
  conn.Exec("update Sales set car_bs = '2', " + sets + " where car_code = :code", p);

  // 3. The completion serial of a new bill.
  if (!oldBillMode) {
    r.serial = NextCompletionSerial(conn, PrefixOf(type), actor.period);
    conn.Exec("update Sales set car_code_lsh = :s where car_code = :c", {{"s", r.serial}, {"c", code}});
  }

  // 4. Stock.
  if (MovesStock(type)) {
    // A line not posted yet whose stock row lies in another warehouse (a move into, or a
    // return to, a warehouse that had no row of the part when the line was written) takes
    // the part's row there when there is one by now, and one is made below when there is
    // none. Under the stock table's write lock, taken before any stock row changes: two
    // bills completed at once bring the part into one row of the warehouse, not two.
    static const QString kAway =
        "SalesList.car_code = :c and SalesList.sfhsp = '0' and coalesce(SalesList.hw, '') <> '*J*' and "
        "coalesce(SalesList.car_sglr, '') = '' and coalesce(SalesList.sxsl, 0) = 0 and not exists "
        "(select 1 from Stock s where s.id = SalesList.car_glid and s.ck = SalesList.ck)";
    if (conn.Scalar(Limit1(conn, "select 1 from SalesList where " + kAway), {{"c", code}}).isValid()) {
      vcl::LockTableForWrite(conn, "Stock");
      static const QString kThere =
          "from Stock t where t.pjbm = SalesList.pjbm and t.pjmc = SalesList.pjmc and t.cx = SalesList.cx and "
          "t.cd = SalesList.cd and t.ck = SalesList.ck";
      conn.Exec("update SalesList set car_glid = (select min(t.id) " + kThere + ") where " + kAway +
                    " and exists (select 1 " + kThere + ")",
                {{"c", code}});
    }
    vcl::Query l(conn);
    l.SetSQL("select l.id, l.car_glid, l.hw, l.ck, l.xssl, l.sxsl, l.car_sglr, l.pjbm, l.pjmc, l.cx, l.cd, s.id as sid "
             "from SalesList l left join Stock s on s.id = l.car_glid and s.ck = l.ck "
             "where l.car_code = :c and l.sfhsp = '0' order by l.id");
    l.Bind("c", code);
    l.Open();
    const QStringList urgentKey = UrgentMatchColumns(matchSetting);
    const bool toMaster = type == BillType::Sale || type == BillType::Transfer;
    const QString lsdj = toMaster ? "xsdj" : "xsdj_old";
    const QString hw = toMaster ? "'JJ'" : "hw";
    static const QString kCopied =
        "pjbm, pjmc, pjmc_jm, pjmc_wbjm, ycbm, hhm, pjfl, cx, cx_jm, tycx, tycx_jm, ycdj, pfdj, dbdj, wbdj, "
        "lsdj1, lsdj2, lsdj3, lsdj4, cd, dw, jhdj";
    // Lines on the stock row they were picked from (same warehouse, not urgent parts)
    // take their quantities off in one statement: one round trip for the bill, not one
    // per line. The loop below still handles urgent parts and parts not in stock.
    static const QString kPicked =
        "l.car_code = :c and l.sfhsp = '0' and coalesce(l.hw, '') <> '*J*' and "
        "coalesce(l.xssl, 0) - coalesce(l.sxsl, 0) <> 0";
    conn.Exec("update Stock set rksl = " +
                  vcl::Dialect::RoundDecimal("rksl - coalesce((select sum(coalesce(l.xssl, 0) - coalesce(l.sxsl, 0)) "
                                             "from SalesList l where " + kPicked +
                                             " and l.car_glid = Stock.id and l.ck = Stock.ck), 0)") +
                  " where id in (select l.car_glid from SalesList l where " + kPicked + ")",
              {{"c", code}});
    // A posted line made paper-only since gives back what it took.
    conn.Exec("update Stock set rksl = " +
                  vcl::Dialect::RoundDecimal("rksl + coalesce((select sum(l.sxsl) from SalesList l where "
                                             "l.car_code = :c and l.sfhsp <> '0' and l.car_glid = Stock.id), 0)") +
                  " where id in (select l.car_glid from SalesList l where l.car_code = :c and l.sfhsp <> '0' and "
                  "coalesce(l.sxsl, 0) <> 0)",
              {{"c", code}});
    conn.Exec("update SalesList set sxsl = 0 where car_code = :c and sfhsp <> '0' and coalesce(sxsl, 0) <> 0",
              {{"c", code}});
    // The rows this completion makes, by part and warehouse: a second line of the part
    // into the same warehouse arrives in the row the first one made.
    QHash<QString, qlonglong> made;
    for (l.First(); !l.Eof(); l.Next()) {
      const qlonglong lineId = l.FieldByName("id").AsLargeInt();
      const qlonglong glid = l.FieldByName("car_glid").AsLargeInt();
      qlonglong sid = l.FieldByName("sid").AsLargeInt();
      const bool urgent = l.FieldByName("hw").AsString() == "*J*";
      if (urgent) {
        QStringList terms{"ck = :ck"};
        vcl::Params kp{{"ck", l.FieldByName("ck").AsString()}};
        for (const QString& c : urgentKey) {
          terms << c + " = :" + c;
          kp.Set(c, l.FieldByName(c).AsString());
        }
        const QVariant id = conn.Scalar(Limit1(conn, "select id from Stock where " + terms.join(" and ") + " order by id"), kp);
        sid = id.isValid() ? id.toLongLong() : 0;
      }
      if (sid) {
        const Decimal d = Decimal::FromField(l.FieldByName("xssl")) - Decimal::FromField(l.FieldByName("sxsl"));
        if (!d.IsZero() && urgent)
          conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl - :d") + " where id = :id",
                    {{"d", d}, {"id", sid}});
        if (glid == 0) conn.Exec("update SalesList set car_glid = :s where id = :id", {{"s", sid}, {"id", lineId}});
        ++r.stockRowsMoved;
      } else if (l.FieldByName("car_sglr").AsString().isEmpty()) {
        const QString part = QStringList{l.FieldByName("pjbm").AsString(), l.FieldByName("pjmc").AsString(),
                                         l.FieldByName("cx").AsString(), l.FieldByName("cd").AsString(),
                                         l.FieldByName("ck").AsString()}
                                 .join(QChar(0x1f));
        qlonglong row = made.value(part);
        if (row) {
          conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl - :d") + " where id = :id",
                    {{"d", Decimal::FromField(l.FieldByName("xssl"))}, {"id", row}});
          ++r.stockRowsMoved;
        } else {
          conn.Exec("insert into Stock (" + kCopied + ", ck, car_name, rksl, rksl_tm, kcsx, kcxx, lsdj, hw) select " +
                        kCopied + ", ck, car_name, -xssl, -xssl, 50, 1, " + lsdj + ", " + hw +
                        " from SalesList where id = :id",
                    {{"id", lineId}});
          row = made[part] = conn.LastInsertId();
          if (toMaster)
            conn.Exec("insert into Attributes (" + kCopied + ", lsdj, kcsx, kcxx) select " + kCopied +
                          ", xsdj, 50, 1 from SalesList where id = :id",
                      {{"id", lineId}});
          ++r.stockRowsMade;
        }
        conn.Exec("update SalesList set car_glid = :s where id = :id", {{"s", row}, {"id", lineId}});
      }
    }
    conn.Exec("update SalesList set car_bs = '2', sxsl = xssl, khmc_mx = :k, xsrq_mx = :d "
              "where car_code = :c and sfhsp = '0'",
              {{"k", h.khmc}, {"d", h.xsrq}, {"c", code}});
  }

  // 5. The settlement of this payment.
  if (TakesPayment(type) && !a.C_sfje.IsZero()) {
    cwgl::LockLedger(conn, cwgl::Ledger::Sales);
    r.settlementCode = cwgl::NextSettlementCode(conn, cwgl::Ledger::Sales, actor.period);
    conn.Exec("insert into Sale_M_History (billcode, car_code, khmc, khmc_jm, C_xsje_hj, C_ysze_hj, C_ysje_hj, "
              "C_sqje_hj, C_bcjk_hj, skr, jsfs, jkrq, car_name, car_time) values (:b, :c, :k, :jm, :xs, :yf, :yf, "
              ":sq, :sf, :skr, :jsfs, :rq, :u, :t)",
              {{"b", r.settlementCode},
               {"c", code},
               {"k", h.khmc},
               {"jm", initials},
               {"xs", a.C_xsje},
               {"yf", a.C_yfje},
               {"sq", a.C_yfje - a.C_ysje - a.C_sfje},
               {"sf", a.C_sfje},
               {"skr", h.zdr},
               {"jsfs", h.jsfs},
               {"rq", h.xsrq + " "},
               {"u", actor.user},
               {"t", actor.now}});
    const qlonglong glid = conn.LastInsertId();
    conn.Exec("insert into Sale_M_History_Mx (glid, rq, car_code, khmc, khmc_jm, khmc_wbjm, je, fkfs, car_name, "
              "car_time) values (:g, :rq, :c, :k, :jm, :wb, :je, :fk, :u, :t)",
              {{"g", glid},
               {"rq", h.xsrq},
               {"c", code},
               {"k", h.khmc},
               {"jm", initials},
               {"wb", GetWubiCode(conn, h.khmc)},
               {"je", a.C_sfje},
               {"fk", h.jsfs},
               {"u", actor.user},
               {"t", actor.now}});
  }

  // 6. The customer file.
  if (!filed) {
    khgl::InsertPartner(conn, khgl::PartnerKind::Customer,
                        {{"khmc", h.khmc}, {"khmc_jm", initials}, {"lxdh", h.lxdh}, {"car_name", actor.user}});
    r.customerAdded = true;
  }
  t.Commit();
  return r;
}

// ---------------------------------------------------------------- void

QString SharedDepositSettlementText(const QString& settlement) {
  return "此单据与其他单据一起结算，收款单【" + settlement +
         "】使用了客户的预存款，无法分出本单的部分。请先在应收款(收款)明细中删除该收款记录，再作废此单据！";
}

void VoidBill(vcl::Connection& conn, const QString& code, const Actor& actor) {
  static const QString kHead =
      "car_code, car_bs, xsrq, khmc, jsfs, fpzl, zdr, fhfs, dbfs, wl_gsmc, wl_code, zkrq, hfrq, C_jhje, C_xsje, "
      "C_kdje, C_sl, C_bhse, C_bhse_kd, C_ysf, C_jkje, C_yfje, C_yhl, C_yh, C_sfje, C_sq, C_ysje, C_yfje_kd, C_yh_kd, "
      "bz, car_code_lsh, yyy, car_name, car_time, oper_name, oper_time, oper_name2, oper_time2, khmc_jm, lxdh, "
      "C_se, C_se_kd";
  // Every line column the void log lists, so that a log entry shows the bill as it was.
  static const QString kLine =
      "car_glid, car_code, car_bs, pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, cx, tycx, cd, dw, xssl, jhdj, xsdj, kddj, "
      "C_sl, hw, car_name, car_time, car_sglr, sfhsp, pjbm_dy, pjmc_dy, cx_dy, cd_dy, ck, oper_name, oper_time";
  vcl::Transaction t(conn);
  // The locks in finance's order, as a completion takes them: the sales ledger first (the
  // void takes the bill out of its settlement), so that a completion of another bill of the
  // same parts never waits on this void's stock rows while it waits on the ledger.
  cwgl::LockLedger(conn, cwgl::Ledger::Sales);
  // Then the head's row, taken by a write to it, before any stock row: the void deletes the
  // head, and a completion of a new bill takes the heads' table for its serial before it
  // waits on its head's row. A void holding the row only for reading would wait on that
  // table to delete the head (or a completion of another bill would wait on the void's
  // stock rows while holding it), each waiting on the other. A second void of the bill
  // waits for the first and then finds no bill.
  conn.Exec("update Sales set car_bs = car_bs where car_code = :c", {{"c", code}});
  const QVariant headId =
      conn.Scalar(Limit1(conn, "select id from Sales where car_code = :c order by id"), {{"c", code}});
  if (!headId.isValid()) {
    t.Commit();
    return;
  }
  // A settlement of this bill and others that took from the customer's deposit records the
  // deposit taken for all of them together: which part of this bill's share was deposit and
  // which money is known nowhere, so the bill cannot leave it without the deposit or the
  // takings ending wrong. Its cancel undoes the deposit whole; the void waits for it.
  const QVariant sharedDeposit = conn.Scalar(
      Limit1(conn, "select billcode from Sale_M_History where yck_je < 0 and car_code <> :c and id in "
                   "(select glid from Sale_M_History_Mx where car_code = :c) order by id"),
      {{"c", code}});
  if (sharedDeposit.isValid()) throw vcl::DbError(SharedDepositSettlementText(sharedDeposit.toString()));
  conn.Exec("insert into Sales_Log (" + kHead + ", cz_name, cz_date, cz_time) select " + kHead +
                ", cast(:u as text), cast(:d as text), cast(:t as text) from Sales where id = :id",
            {{"u", actor.user}, {"d", actor.now.left(10)}, {"t", actor.now}, {"id", headId}});
  const qlonglong logId = conn.LastInsertId();
  conn.Exec("insert into SalesList_Log (" + kLine + ", zf_glid) select " + kLine +
                ", cast(:g as integer) from SalesList where car_code = :c order by id",
            {{"g", logId}, {"c", code}});
  // What the posted lines took from stock goes back: sxsl, whatever state a later hold or a
  // change to paper-only left the line in.
  vcl::Query l(conn);
  l.SetSQL("select car_glid, sxsl from SalesList where car_code = :c and coalesce(sxsl, 0) <> 0 and car_glid <> 0");
  l.Bind("c", code);
  l.Open();
  for (l.First(); !l.Eof(); l.Next())
    conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl + :d") + " where id = :id",
              {{"d", Decimal::FromField(l.FieldByName("sxsl"))}, {"id", l.FieldByName("car_glid").AsLargeInt()}});
  // Every settlement that took money for the bill, with what it took: a bill paid in parts
  // is in several. One that also covered other bills keeps them, without this bill and its
  // payment; one of this bill alone goes with it below.
  std::vector<std::pair<qlonglong, Decimal>> settlements;
  vcl::Query mx(conn);
  mx.SetSQL("select glid, sum(je) from Sale_M_History_Mx where car_code = :c group by glid order by glid");
  mx.Bind("c", code);
  mx.Open();
  for (mx.First(); !mx.Eof(); mx.Next())
    settlements.emplace_back(mx.Fields(0).AsLargeInt(), Decimal::FromVariant(mx.Fields(1).Value()));
  // The settlements of this bill alone go with it, and with them what they did to the
  // customer's stored deposit: a deposit used comes back, a surplus kept is taken off. The
  // deposits given back go first, so that a kept surplus may be taken from them; one spent
  // since refuses the whole void.
  vcl::Query own(conn);
  own.SetSQL("select khmc, yck_je from Sale_M_History where car_code = :c and yck_je <> 0 order by yck_je, id");
  own.Bind("c", code);
  own.Open();
  for (own.First(); !own.Eof(); own.Next())
    cwgl::UndoDepositChange(conn, own.FieldByName("khmc").AsString(), Decimal::FromField(own.FieldByName("yck_je")),
                            cwgl::DepositUndo::Void);
  conn.Exec("delete from Sale_M_History_Mx where car_code = :c", {{"c", code}});
  conn.Exec("delete from Sale_M_History where car_code = :c", {{"c", code}});
  conn.Exec("delete from SalesList where car_code = :c", {{"c", code}});
  conn.Exec("delete from UrgentFiles where car_code = :c", {{"c", code}});
  conn.Exec("delete from Sales where car_code = :c", {{"c", code}});
  for (const auto& [glid, je] : settlements) cwgl::TakeBillOutOfSettlement(conn, cwgl::Ledger::Sales, glid, code, je);
  t.Commit();
}

}  // namespace dealer::xs
