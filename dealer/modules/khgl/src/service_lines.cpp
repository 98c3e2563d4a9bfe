// Service lines of a beauty bill and the edit of one counted-card use.
#include "dealer/khgl/service_lines.h"

#include <QDateTime>

#include "dealer/khgl/opening_entries.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

Decimal LineAmount(const ServiceLine& l) { return l.price * (l.openCard ? l.bought : l.quantity); }

EntryRefusal CheckServiceLine(const QString& itemName, bool openCard, const QString& quantity,
                              const QString& bought, const QString& bonus, const QString& price) {
  if (itemName.trimmed().isEmpty()) return {"【服务项目名称】不能为空！", "xmmc"};
  QString p = price.trimmed();
  p.remove(',');
  if (!p.isEmpty() && !Decimal::Parse(p)) return {"【单价】必须是数字！", "dj"};
  if (openCard) {
    if (!ParseWholeNumber(bought)) return {"【开卡次数】必须是整数！", "czcs"};
    if (!ParseWholeNumber(bonus)) return {"【赠送次数】必须是整数！", "zscs"};
    return {};
  }
  const auto q = ParseWholeNumber(quantity);
  if (!q) return {"【数量】必须是整数！", "sl"};
  if (q->IsZero()) return {"【数量】不能为零！", "sl"};
  return {};
}

namespace {

struct Row {
  QString itemCode;
  Decimal bought, bonus, quantity, price, amount, commission;
  bool openCard = false;
  bool withExpiry = true;
  QString packageName, packageCode;
};

void InsertRow(vcl::Connection& conn, const ServiceLine& l, const Row& r) {
  const int codeId = dealer::NextCodeIdLocked(conn, "SalesServiceItem");
  const QDateTime now = QDateTime::currentDateTime();
  conn.Exec(
      "insert into SalesServiceItem (code_id, up_dm, host_dept, host_id, updm_khid, updm_xmid, car_code, car_bs, rq, "
      "gzr, bzsm, zs, sel_qx, yxrq, czcs, zscs, zcs, sel_bk, xssl, xsdj, xsje, yxsje, sel_bdz, tcje, taocan_mc, "
      "taocan_updm, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:cid, :updm, :dept, :host, :khid, "
      ":xmid, :code, '0', :rq, :gzr, :bz, :zs, :qx, :yxrq, :czcs, :zscs, :zcs, :bk, :xssl, :xsdj, :xsje, :xsje, "
      ":bdz, :tcje, :tcmc, :tcdm, :ono, :oname, :dept, :odate, :otime)",
      {{"cid", codeId},
       {"updm", "Z" + QString::number(codeId)},
       {"dept", Login().CurDept},
       {"host", Params().HostId},
       {"khid", l.memberCode},
       {"xmid", r.itemCode},
       {"code", l.billCode},
       {"rq", l.date},
       {"gzr", l.handler},
       {"bz", l.remark},
       {"zs", l.gift ? "1" : "0"},
       {"qx", r.withExpiry && !l.expiry.isEmpty() ? "1" : "0"},
       {"yxrq", r.withExpiry ? l.expiry : QString()},
       {"czcs", r.bought},
       {"zscs", r.bonus},
       {"zcs", r.bought + r.bonus},
       {"bk", r.openCard ? "1" : "0"},
       {"xssl", r.quantity},
       {"xsdj", r.price},
       {"xsje", r.amount},
       {"bdz", l.discountFlag},
       {"tcje", r.commission},
       {"tcmc", r.packageName},
       {"tcdm", r.packageCode},
       {"ono", Login().CurOperNo},
       {"oname", Login().CurOperName},
       {"odate", now.toString("yyyy-MM-dd")},
       {"otime", now.toString("yyyy-MM-dd hh:mm:ss")}});
}

}  // namespace

bool LockOpenBill(vcl::Connection& conn, const QString& billCode) {
  const QVariant state =
      conn.Scalar("select car_bs from Sales where car_code = :c" + conn.dialect().ForUpdate(), {{"c", billCode}});
  return state.isValid() && state.toString() != "2";
}

bool LockOpenBillOfLine(vcl::Connection& conn, const QString& table, qlonglong id) {
  const QVariant state = conn.Scalar(
      "select car_bs from Sales where car_code = (select car_code from " + table + " where id = :id)" +
          conn.dialect().ForUpdate(),
      {{"id", id}});
  if (state.isValid() && state.toString() == "2") return false;
  return conn.Scalar("select id from " + table + " where id = :id", {{"id", id}}).isValid();
}

EntryRefusal SaveServiceLine(vcl::Connection& conn, const ServiceLine& l, int* rowsWritten) {
  vcl::Transaction t(conn);
  // The bill's head first: a bill checked out (or deleted) at another station since the
  // window opened takes no line it would never charge.
  if (!LockOpenBill(conn, l.billCode)) return {kBillClosedText, "xmmc"};
  int rows = 0;
  if (!l.package) {
    Row r;
    r.itemCode = l.itemCode;
    r.openCard = l.openCard;
    if (l.openCard) {
      r.bought = l.bought;
      r.bonus = l.bonus;
    }
    r.quantity = l.openCard ? l.bought : l.quantity;
    r.price = l.price;
    r.amount = l.amount;
    r.commission = l.commission;
    InsertRow(conn, l, r);
    ++rows;
  } else {
    vcl::Query c(conn);
    c.SetSQL("select updm_xmid, czcs, zscs, xmdj, xmje from ServiceItems_TaoCan where updm_glid = :p and Del = '0' "
             "order by id")
        .Bind("p", l.itemCode);
    c.Open();
    if (c.Eof()) return {"套餐【" + l.itemName + "】没有套餐明细，不能保存！", "xmmc"};
    // The package's own row: no counts, no expiry, no commission.
    Row head;
    head.itemCode = l.itemCode;
    head.quantity = l.quantity;
    head.price = l.price;
    head.amount = l.amount;
    head.withExpiry = false;
    InsertRow(conn, l, head);
    ++rows;
    for (; !c.Eof(); c.Next()) {
      Row r;
      r.itemCode = c.FieldByName("updm_xmid").AsString();
      r.bought = Decimal::FromField(c.FieldByName("czcs"));
      r.bonus = Decimal::FromField(c.FieldByName("zscs"));
      r.quantity = r.bought;
      r.price = Decimal::FromField(c.FieldByName("xmdj"));
      r.amount = Decimal::FromField(c.FieldByName("xmje"));
      r.openCard = true;
      r.packageName = l.itemName;
      r.packageCode = l.itemCode;
      InsertRow(conn, l, r);
      ++rows;
    }
  }
  t.Commit();
  if (rowsWritten) *rowsWritten = rows;
  return {};
}

bool DeleteServiceLine(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  // The head of the line's bill first, as the checkout takes it: a line of a bill checked
  // out meanwhile stays with what the bill charged.
  if (!LockOpenBillOfLine(conn, "SalesServiceItem", id)) return false;
  conn.Exec("delete from SalesServiceItem where id = :id", {{"id", id}});
  t.Commit();
  return true;
}

EntryRefusal SaveUseEdit(vcl::Connection& conn, const UseEdit& e) {
  const auto uses = ParseWholeNumber(e.uses);
  if (!uses) return {"【消费次数】必须是整数！", "sl"};
  vcl::Transaction t(conn);
  // The card's row is locked until the line is written, so a use drawn meanwhile on another
  // workstation is counted before the comparison, not after it.
  conn.Exec("update CustomerMember_ServiceList set sycs = sycs where up_dm = :u", {{"u", e.cardCode}});
  vcl::Query q(conn);
  q.SetSQL("select sycs from CustomerMember_ServiceList where up_dm = :u order by id desc").Bind("u", e.cardCode);
  q.Open();
  const Decimal left = q.Eof() ? Decimal() : Decimal::FromField(q.FieldByName("sycs"));
  if (*uses > left) return {"[消费次数]不能大于[剩余次数] " + left.ToPlainString() + "次，请重新输入！", "sl"};
  // Only a use still waiting for its bill's checkout: one checked out (its uses taken off the
  // card) or deleted at another station since the window listed it is not changed.
  if (conn.Exec("update SalesServiceCustomer set xssl = :sl, gzr = :gzr, gw = :gw, fjh = :fjh, bzsm = :bz "
                "where id = :id and car_bs = '0'",
                {{"sl", *uses}, {"gzr", e.handler}, {"gw", e.adviser}, {"fjh", e.bed}, {"bz", e.remark},
                 {"id", e.lineId}}) == 0)
    return {kUseGoneText, "sl"};
  conn.Exec("update SalesServiceCustomer set sysl = " + vcl::Dialect::RoundDecimal("scsl - xssl") + " where id = :id",
            {{"id", e.lineId}});
  t.Commit();
  return {};
}

}  // namespace dealer::khgl
