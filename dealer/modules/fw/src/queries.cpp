// Car beauty queries: the statements of the four pages and the worker correction.
#include "dealer/fw/queries.h"

#include "dealer/function_unit.h"
#include "dealer/fw/beauty.h"
#include "dealer/fw/history.h"
#include "dealer/forms/kit.h"

namespace dealer::fw {

namespace {

// "<column> like 'text%'" (or equal in exact mode) over one or more columns.
void AddStartsWith(QStringList& where, vcl::Params& p, const QStringList& columns, const QString& text, bool exact,
                   const QString& name) {
  // An empty box adds neither a condition nor a parameter.
  if (text.isEmpty()) return;
  QStringList ors;
  // All columns share one parameter: text AB over pjmc and pjmc_jm gives two like tests joined by
  // or, both reading :pjmc, bound once as AB%. Exact mode binds AB itself and compares with =.
  for (const QString& c : columns) ors << (exact ? c + " = :" + name : c + " like :" + name + " escape '\\'");
  where << "(" + ors.join(" or ") + ")";
  p.Set(name, exact ? text : LikeEscape(text) + "%");
}

}  // namespace

// Services and CardsOpened read the same view; the sel_bk test in QuerySql tells their rows apart.
QString QueryView(QueryPage page) {
  switch (page) {
    case QueryPage::Services:
    case QueryPage::CardsOpened:
      return "V_Fw_Query_Services";
    case QueryPage::Uses:
      return "V_Fw_Query_Uses";
    case QueryPage::Products:
      return "V_Fw_Query_Products";
  }
  return {};
}

QString CommissionSql(const CommissionFilter& f, vcl::Params* p) {
  // These conditions and the dates sit inside the sub-select, so they limit what is summed, not
  // who is listed: a worker without matching lines still gets a row, with a null tcje. Only the
  // handler filter, in the outer where, shortens the list.
  QStringList lines{"v.gzr = s.mc", "v.sel_jk = '1'", "v.sel_bk = '0'"};
  forms::AddDateRange(lines, *p, "v.rq", f.dateFrom, f.dateTo, "rq");
  QStringList handlers;
  forms::AddMatch(handlers, *p, {"s.mc"}, f.handler, f.exact, "h");
  return "select s.mc, (select sum(v.tcje) from V_Xs_Xsd_Pos_Bill_Lscx_MxList1 v where " + lines.join(" and ") +
         ") as tcje from (select distinct mc from CA_Data_SalesMan where lx = '经手人') s" +
         (handlers.isEmpty() ? QString() : " where " + handlers.join(" and ")) + " order by s.mc";
}

// Fills p while building the text, so the caller must bind the same p to the returned statement.
QString QuerySql(vcl::Connection& conn, QueryPage page, const QueryFilter& f, vcl::Params* p) {
  QStringList where;
  const bool cards = page == QueryPage::CardsOpened;
  where << (cards ? "rq > :floor" : "xsrq > :floor");
  // The floor condition is there for every page, so the where is never empty. A row with a null
  // date fails the comparison and drops out.
  p->Set("floor", kListFloorDate);
  switch (page) {
    case QueryPage::Services:
      where << "sel_jk = '1'" << "sel_bk = '0'";
      break;
    case QueryPage::CardsOpened:
      where << "sel_old = '0'" << "sel_bk = '1'";
      break;
    case QueryPage::Uses:
      where << "sel_jk = '1'" << "Del = '0'";
      break;
    case QueryPage::Products:
      where << "sel_jk = '1'";
      break;
  }
  const bool x = f.exact;
  forms::AddMatch(where, *p, {"khmc"}, f.plate, x, "plate");
  forms::AddMatch(where, *p, {"kh"}, f.cardNo, x, "card");
  if (page != QueryPage::Products) forms::AddMatch(where, *p, {"xmmc"}, f.item, x, "item");
  forms::AddMatch(where, *p, {"car_code"}, f.billCode, x, "code");
  forms::AddMatch(where, *p, {"ydh"}, f.refNo, x, "ref");
  forms::AddMatch(where, *p, {"gzr"}, f.handler, x, "handler");
  forms::AddMatch(where, *p, {"oper_name"}, f.oper, x, "oper");
  if (page == QueryPage::Products) {
    AddStartsWith(where, *p, {"pjbm"}, f.partCode, x, "pjbm");
    AddStartsWith(where, *p, {"pjmc", "pjmc_jm"}, f.partName, x, "pjmc");
    forms::AddMatch(where, *p, {"cx"}, f.model, x, "cx");
    forms::AddMatch(where, *p, {"cd"}, f.origin, x, "cd");
    forms::AddMatch(where, *p, {"ck"}, f.store, x, "ck");
  }
  forms::AddDateRange(where, *p, cards ? "rq" : "xsrq", f.dateFrom, f.dateTo);
  // Columns shows xmmcN on just these two pages. The alias v passed here must match the one in the
  // from clause.
  const QString extra = cards || page == QueryPage::Uses ? ", " + CardNameSql(conn, "v") + " as xmmcN" : QString();
  return "select v.*" + extra + " from " + QueryView(page) + " v where " + where.join(" and ") + " order by v.id desc";
}

// Returns true when exactly one row was updated, so an unknown id gives false.
bool SetServiceLineWorker(vcl::Connection& conn, qlonglong lineId, const QString& worker) {
  return conn.Exec("update SalesServiceItem set gzr = :g where id = :id", {{"g", worker}, {"id", lineId}}) == 1;
}

}  // namespace dealer::fw
