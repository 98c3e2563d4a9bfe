// The repair history as data: modes, the query, and the order actions that write.
#include "dealer/repair/history.h"

#include <QDate>

#include "dealer/cwgl/settlement.h"
#include "dealer/function_unit.h"
#include "query_terms.h"
#include "vcl/dialect.h"

namespace dealer::repair {

// ---------------------------------------------------------------- modes

HistoryMode HistoryModeFor(const QString& name) {
  // Fields that a branch below does not set keep the defaults of HistoryMode.
  HistoryMode m;
  m.name = name;
  // The settled lists share everything but the payment filter, which each caller passes in.
  auto settledOnly = [&](PaidChoice paid) {
    m.caption = "已结算查询";
    m.state = StateChoice::Settled;
    m.paid = paid;
    m.f2f3Off = true;
  };
  // For vehicles still in the shop the payment filter is hidden; the two names that use this
  // differ only in caption.
  auto unsettled = [&](const char* caption) {
    m.caption = caption;
    m.state = StateChoice::Unsettled;
    m.paidHidden = m.f2f3Off = m.printsOff = true;
  };
  if (name == "unsettled") unsettled("在厂未结算查询");
  else if (name == "unsettled_vehicles") unsettled("未结算车辆查询");
  else if (name == "settled" || name == "left_all") settledOnly(PaidChoice::All);
  else if (name == "left_owing") settledOnly(PaidChoice::Owing);
  else if (name == "left_paid") settledOnly(PaidChoice::Paid);
  else if (name == "not_finished" || name == "finished") {
    // State stays at All because completion is judged by m.finished, which HistorySearch turns
    // into a test on the completion date wcrq.
    m.caption = name == "finished" ? "完工车辆查询" : "在厂车辆查询";
    m.state = StateChoice::All;
    m.finished = name == "finished" ? TriChoice::Yes : TriChoice::No;
    m.f2f3Off = true;
  } else if (name == "open_repairs") {
    m.caption = "维修查询";
    m.state = StateChoice::Unsettled;
    m.f2f3Off = true;
  } else if (name == "estimates" || name == "wx_gjzr") {
    m.caption = "估价历史查询";
    m.estimates = true;
    // Both names list estimates, but only "wx_gjzr" turns on the import.
    m.estimateImport = name == "wx_gjzr";
  } else if (name == "complaint_entry" || name == "complaint_query") {
    m.caption = name == "complaint_entry" ? "投诉登记" : "投诉查询";
    m.complaintMode = true;
    m.complaintView = name == "complaint_query";
  } else if (name == "wxlscx") {
    m.caption = "维修历史查询";
    m.fromReceivables = true;
    m.state = StateChoice::Settled;
  } else if (name == "WX_YSK_OK" || name == "BOSS_JYBB_OK") {
    m.caption = "维修查询";
    m.state = StateChoice::Settled;
    // The name is handed on because HistorySearch treats "WX_YSK_OK" specially, in its prefix and
    // customer name terms.
    m.queryMode = name;
    m.f2f3Off = true;
  } else if (name == "plate_history" || name == "void_log") {
    m.caption = name == "void_log" ? "维修单据作废日志" : "维修历史查询";
    // The void log takes orders of every state, while the plate history shows settled ones only.
    // voidLog also makes HistorySearch read Repair_Log instead of V_Repair.
    m.state = name == "void_log" ? StateChoice::All : StateChoice::Settled;
    m.listOnly = true;
    m.voidLog = name == "void_log";
  } else {
    // An unknown name is replaced, so callers see "all" and not the text they passed in.
    m.name = "all";
    m.caption = "维修查询";
    m.state = StateChoice::All;
    m.f2f3Off = true;
  }
  return m;
}

// ---------------------------------------------------------------- the query

const QStringList& AdvancedColumns() {
  // The list of columns that the advanced search may use; HistorySearch skips any other.
  static const QStringList cols = {"cx", "sxr", "sxr_lxdh", "fdjh", "dph", "vinh", "cy", "xslc", "xcby"};
  return cols;
}

// Builds the statement and its parameters side by side without running it. Each filter adds a term
// and all terms are joined with "and". The prefix term is always present, so the where clause is
// never empty.
HistorySql HistorySearch(const HistoryFilter& f) {
  HistorySql out;
  QStringList terms;
  vcl::Params& p = out.params;
  // LikeEscape goes together with the escape clause in the terms below: a % or _ in the prefix
  // then counts as an ordinary character.
  const QString pattern = "%" + LikeEscape(f.prefix) + "%";
  if (f.queryMode == "WX_YSK_OK") {
    // The brackets keep the two prefixes together; without them the "or" would let orders past the
    // filters that follow.
    terms << "(car_code like :pfx escape '\\' or car_code like :pfx_wj escape '\\')";
    p.Set("pfx", pattern).Set("pfx_wj", "%" + LikeEscape(f.prefixWJ) + "%");
  } else {
    terms << "car_code like :pfx escape '\\'";
    p.Set("pfx", pattern);
  }
  // State '3' is what ReopenOrder writes, so a reopened order is listed as unsettled again.
  if (f.state == StateChoice::Unsettled) terms << "car_bs in ('0', '1', '3')";
  else if (f.state == StateChoice::Settled) terms << "car_bs = '2'";
  // A null W_sqje satisfies neither comparison, so such an order appears only when no payment
  // filter is set.
  if (f.paid == PaidChoice::Paid) terms << "W_sqje = 0";
  else if (f.paid == PaidChoice::Owing) terms << "W_sqje > 0";
  auto text = [&](const QString& value, const QString& name, const QStringList& columns) {
    AddTextTerm(terms, p, f.exact, value, name, columns);
  };
  text(f.cphm, "cphm", {"cphm", "cphm_jm"});
  // In this mode an empty customer name is a condition in itself: it selects the orders that have
  // no customer, stored either as empty text or as null.
  if (f.queryMode == "WX_YSK_OK" && f.khmc.isEmpty()) terms << "(khmc = '' or khmc is null)";
  else text(f.khmc, "khmc", {"khmc", "khmc_jm"});
  text(f.jsfs, "jsfs", {"jsfs"});
  text(f.fpzl, "fpzl", {"fpzl"});
  text(f.wxfl, "wxfl", {"wxfl"});
  text(f.ywlx, "ywlx", {"ywlx"});
  text(f.car_code, "car_code", {"car_code"});
  text(f.bdh, "bdh", {"bdh"});
  text(f.card_dzkh, "card_dzkh", {"card_dzkh"});
  text(f.card_skkh, "card_kbh", {"card_kbh"});
  text(f.jcr, "jcr", {"jcr"});
  text(f.yyy, "yyy", {"yyy"});
  if (f.claim == TriChoice::Yes) terms << "car_sp <> '0'";
  else if (f.claim == TriChoice::No) terms << "car_sp = '0'";
  // An unfinished order may hold an empty or a null date, so both forms are tested.
  if (f.finished == TriChoice::Yes) terms << "(wcrq <> '' and wcrq is not null)";
  else if (f.finished == TriChoice::No) terms << "(wcrq = '' or wcrq is null)";
  AddDateRange(terms, p, "jcrq", f.arrivalFrom, f.arrivalTo);
  AddDateRange(terms, p, "wgrq", f.settledFrom, f.settledTo);
  if (f.invoiced == TriChoice::Yes) terms << "sel_fp = '1'";
  else if (f.invoiced == TriChoice::No) terms << "sel_fp = '0'";
  if (f.voidLog) {
    // The void log keeps whatever the order's hidden mark was.
  } else if (!f.mayShowHidden || f.hidden == HiddenChoice::Shown) {
    // Without the right to see hidden orders this term applies whatever f.hidden asks for, so the
    // right is enforced in the query and not just in the window.
    terms << "Del = '0'";
  } else if (f.hidden == HiddenChoice::Hidden) {
    terms << "Del = '1'";
  } else {
    terms << "Del in ('0', '1')";
  }
  // Tests for any amount other than zero, so negative payouts are listed too.
  if (f.payoutOnly) terms << "bxpfje <> 0";
  for (const auto& [column, value] : f.advanced) {
    if (!AdvancedColumns().contains(column)) continue;  // a column name goes into the text: only ours
    // The "adv_" prefix keeps these parameter names apart from those of the fixed filters above.
    text(value, "adv_" + column, {column});
  }
  // The log table is wrapped in a subselect to add car_lb, a tick for rows whose car_sp is '1'.
  // The alias v names the subselect, and the terms then work on either source.
  const QString source = f.voidLog ? QStringLiteral(
                                         "(select Repair_Log.*, case when car_sp = '1' then '√' else '' end as car_lb "
                                         "from Repair_Log) v")
                                   : QStringLiteral("V_Repair");
  out.sql = "select * from " + source + " where " + terms.join(" and ") + " order by id desc";
  return out;
}

// ---------------------------------------------------------------- actions

const QString kReopenCardPaid =
    QStringLiteral("本单据是用充值卡结算\r请到[维修应收款明细]把原来充值卡的收款记录删除，再进行退结操作");
const QString kVoidCardPaid = QStringLiteral("本单据是用充值卡结算，不能直接作废，请退结后再作废");
const QString kOldBillCardPaid =
    QStringLiteral("本单据是用充值卡结算，不能在些修改，请到[维修查询]进行退结操作");

namespace {

// The few fields that the reopen and void checks need. found tells a missing order from one whose
// fields are empty.
struct OrderRow {
  bool found = false;
  QString code, state, card;
};
OrderRow ReadOrder(vcl::Connection& conn, qlonglong id) {
  vcl::Query q(conn);
  q.SetSQL("select car_code, car_bs, card_kbh from Repair where id = :id").Bind("id", id).Open();
  if (q.IsEmpty()) return {};
  return {true, q.FieldByName("car_code").AsString(), q.FieldByName("car_bs").AsString(),
          q.FieldByName("card_kbh").AsString()};
}

// Rejects empty text as well as impossible days such as 2027-02-30.
bool IsDate(const QString& s) { return QDate::fromString(s, "yyyy-MM-dd").isValid(); }

}  // namespace

std::optional<QString> ReopenOrder(vcl::Connection& conn, qlonglong id) {
  vcl::Transaction t(conn);
  // Under the settlement's ledger lock, as the void: a settlement from the card running now
  // (the rest of an order settled on account) ends first and its card is seen here, so that
  // an order whose card paid is never reopened with the card's money still on it.
  cwgl::LockLedger(conn, cwgl::Ledger::Repair);
  // Must come after LockLedger: read earlier, the row could still lack the card of a settlement
  // that is just ending.
  const OrderRow o = ReadOrder(conn, id);
  if (!o.found) return QStringLiteral("该单据已不存在！");
  // The card is checked before the state, so a card-paid order gets the message that says what to
  // do first.
  if (!o.card.isEmpty()) return kReopenCardPaid;
  // Only a completed order can be reopened; a second 退结 on a stale list changes nothing.
  if (o.state != "2") return QStringLiteral("该单据不是已结算状态，不能退结！");
  // The where clause repeats the state check, so the update itself can change only a settled
  // order.
  conn.Exec("update Repair set car_bs = '3' where id = :id and car_bs = '2'", {{"id", id}});
  t.Commit();
  return std::nullopt;
}

// Returns nothing on success and otherwise the text to show. The list knows the order by id, while
// VoidOrder wants its number, so the row is read first.
std::optional<QString> VoidFromHistory(vcl::Connection& conn, qlonglong id, const QString& prefix, bool approveLater,
                                       const Actor& actor) {
  vcl::Transaction t(conn);
  // The order is looked at under the settlement's ledger lock, which the void takes too: a
  // card settlement running now ends first and its card is seen here.
  if (prefix != kPrefixWGJ) cwgl::LockLedger(conn, cwgl::Ledger::Repair);
  const OrderRow o = ReadOrder(conn, id);
  if (!o.found) return QStringLiteral("该单据已不存在！");
  if (!o.card.isEmpty()) return kVoidCardPaid;
  // VoidOrder works inside the transaction opened above; on a refusal the function leaves without
  // Commit.
  if (const std::optional<Refusal> refused = VoidOrder(conn, o.code, prefix, approveLater, actor))
    return refused->message;
  t.Commit();
  return std::nullopt;
}

// The detail logs point to the Repair_Log row through zf_glid, so they are deleted along with it
// in one transaction and none is left without its order.
void DeleteVoidLog(vcl::Connection& conn, qlonglong logId) {
  vcl::Transaction t(conn);
  for (const char* table : {"RepairItemList_Log", "RepairSalesList_Log", "RepairAccesory_Log", "RepairComplaint_Log"})
    conn.Exec(QString("delete from %1 where zf_glid = :id").arg(table), {{"id", logId}});
  conn.Exec("delete from Repair_Log where id = :id", {{"id", logId}});
  t.Commit();
}

// Changes only the mark that HistorySearch filters on; the order and its lines stay in place.
void SetOrderHidden(vcl::Connection& conn, qlonglong id, bool hidden) {
  vcl::Transaction t(conn);
  conn.Exec("update Repair set Del = :d where id = :id", {{"d", hidden ? "1" : "0"}, {"id", id}});
  t.Commit();
}

std::optional<QString> SaveOrderEdit(vcl::Connection& conn, const OrderEdit& e) {
  // The three dates are pickers that always hold a day; an empty or broken one would blank
  // the order's dates and drop it out of every date-bounded list.
  for (const QString& d : {e.jcrq, e.wcrq, e.wgrq})
    if (!IsDate(d)) return QStringLiteral("日期不能为空！");
  // These two dates are optional: empty is accepted, but text that is no date is refused.
  for (const QString& d : {e.zkrq, e.hfrq})
    if (!d.isEmpty() && !IsDate(d)) return QStringLiteral("日期不正确！");
  // All checks come before this point, so a refused edit never opens a transaction.
  vcl::Transaction t(conn);
  conn.Exec("update Repair set jcrq = :jcrq, wcrq = :wcrq, wgrq = :wgrq, W_rgcb = :rgcb, W_qtcb = :qtcb, "
            "xcby = :xcby, wxfl = :wxfl, ywlx = :ywlx, bz = :bz, yyy = :yyy, zkrq = :zkrq, hfrq = :hfrq, "
            "sfyy = :sfyy, hfyy = :hfyy where id = :id",
            {{"jcrq", e.jcrq},
             {"wcrq", e.wcrq},
             {"wgrq", e.wgrq},
             {"rgcb", QVariant(e.W_rgcb)},
             {"qtcb", QVariant(e.W_qtcb)},
             {"xcby", e.xcby},
             {"wxfl", e.wxfl},
             {"ywlx", e.ywlx},
             {"bz", e.bz},
             {"yyy", e.yyy},
             {"zkrq", e.zkrq},
             {"hfrq", e.hfrq},
             {"sfyy", e.zkStop ? "1" : "0"},
             {"hfyy", e.hfStop ? "1" : "0"},
             {"id", e.id}});
  t.Commit();
  return std::nullopt;
}

// Turns an estimate into an order under newCode: copy its item and material lines, move one set to
// the new number, then adjust Stock. Everything is in one transaction, so a failure midway cannot
// leave an order with half its lines. The estimate keeps its car_lx '1' lines.
bool ImportEstimate(vcl::Connection& conn, const QString& estimateCode, const QString& newCode, const QString& user,
                    const QString& now) {
  vcl::Transaction t(conn);
  // Stops before any write if the estimate's number is not in Repair.
  if (conn.Scalar("select count(*) from Repair where car_code = :c", {{"c", estimateCode}}).toInt() == 0) return false;
  const vcl::Params codes{{"est", estimateCode}, {"new", newCode}};
  // Items: the estimate's own lines (car_lx '1') are copied; the copies (car_lx '0') move to
  // the new order.
  conn.Exec("insert into RepairItemList (car_code, car_bs, wxxmbm, wxxmmc, wxxmmc_jm, bzgs, bzgs_dj, nbgs, nbgs_dj, "
            "splb, car_kdd, car_name) select car_code, car_bs, wxxmbm, wxxmmc, wxxmmc_jm, bzgs, bzgs_dj, nbgs, "
            "nbgs_dj, splb, car_kdd, car_name from RepairItemList where car_code = :est and car_lx = '1' order by id",
            {{"est", estimateCode}});
  // Has to follow the copy above, because the copies are still filed under the estimate's number
  // and are told apart only by car_lx.
  conn.Exec("update RepairItemList set car_code = :new where car_code = :est and car_lx = '0'", codes);
  // Materials likewise; lines that were typed by hand (car_sglr) lose that mark and their
  // virtual mark on the order.
  conn.Exec("insert into RepairSalesList (car_date, ll_code, car_glid, car_code, car_bs, pjbm, pjmc, cx, xssl, sxsl, "
            "xsdj, kddj, jhdj, pjmc_jm, ycbm, hhm, pjfl, tycx, cd, dw, hw, splb, lly, car_kdd, car_name) "
            "select car_date, ll_code, car_glid, car_code, car_bs, pjbm, pjmc, cx, xssl, sxsl, xsdj, kddj, jhdj, "
            "pjmc_jm, ycbm, hhm, pjfl, tycx, cd, dw, hw, splb, lly, car_kdd, car_name from RepairSalesList "
            "where car_code = :est and car_lx = '1' order by id",
            {{"est", estimateCode}});
  // Must run before the move below, since it finds the lines by the estimate's number.
  conn.Exec("update RepairSalesList set car_sglr = '0', car_kdd = '0' where car_code = :est and car_lx = '0' and "
            "car_sglr = '1'",
            {{"est", estimateCode}});
  conn.Exec("update RepairSalesList set car_code = :new where car_code = :est and car_lx = '0'", codes);
  // Stock for each material line the order now carries (one per estimate line).
  vcl::Query lines(conn);
  // After the move, the lines still under this number are the estimate's own, and they stand for
  // the copies on the order.
  lines.SetSQL("select * from RepairSalesList where car_code = :est order by id").Bind("est", estimateCode).Open();
  for (lines.First(); !lines.Eof(); lines.Next()) {
    auto f = [&](const char* c) { return lines.FieldByName(c).AsString(); };
    const Decimal qty = Decimal::FromField(lines.FieldByName("xssl"));
    const bool onFile =
        !f("car_glid").isEmpty() &&
        conn.Scalar("select count(*) from Stock where id = :id", {{"id", f("car_glid").toLongLong()}}).toInt() > 0;
    if (!onFile) {
      // A part with no Stock row, or whose row is gone, gets a new one that starts below zero: a
      // quantity of 3 is entered as -3, showing the amount taken out.
      conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, cx, tycx, cd, dw, rksl, rksl_tm, jhdj, lsdj, "
                "ck, hw, kcsx, kcxx, car_name) values (:pjbm, :pjmc, :jm, :ycbm, :hhm, :pjfl, :cx, :tycx, :cd, :dw, "
                ":q, :q, :jhdj, :lsdj, :ck, :hw, 50, 1, :user)",
                {{"pjbm", f("pjbm")},
                 {"pjmc", f("pjmc")},
                 {"jm", f("pjmc_jm")},
                 {"ycbm", f("ycbm")},
                 {"hhm", f("hhm")},
                 {"pjfl", f("pjfl")},
                 {"cx", f("cx")},
                 {"tycx", f("tycx")},
                 {"cd", f("cd")},
                 {"dw", f("dw")},
                 {"q", QVariant(-qty)},
                 {"jhdj", QVariant(Decimal::FromField(lines.FieldByName("jhdj")))},
                 {"lsdj", QVariant(Decimal::FromField(lines.FieldByName("xsdj")))},
                 {"ck", f("ck")},
                 {"hw", f("hw")},
                 {"user", user}});
    } else if (f("car_kdd") != "1") {
      // Subtracts within the statement, so the current database value counts and not one read
      // earlier. Lines on file whose car_kdd is '1' leave Stock unchanged.
      conn.Exec("update Stock set rksl = " + vcl::Dialect::RoundDecimal("rksl - :q") + " where id = :id",
                {{"q", QVariant(qty)}, {"id", f("car_glid").toLongLong()}});
    }
  }
  Q_UNUSED(now);
  t.Commit();
  return true;
}

}  // namespace dealer::repair

namespace dealer::repair {

// Works like HistorySearch with fewer filters, always on V_Repair. The result is likewise only
// text and parameters for the caller to run.
HistorySql OldBillSearch(const OldBillFilter& f) {
  HistorySql out;
  QStringList terms;
  vcl::Params& p = out.params;
  terms << "car_code like :pfx escape '\\'";
  p.Set("pfx", "%" + LikeEscape(f.prefix) + "%");
  if (f.state == OldBillFilter::Unsettled) {
    // Reopened orders are left out here, as they have a choice of their own below. The bill that
    // is open now is left out too, so it cannot be picked from its own list.
    terms << "car_bs in ('0', '1')" << "car_code <> :open";
    p.Set("open", f.openCode);
  } else {
    terms << (f.state == OldBillFilter::Settled ? "car_bs = '2'" : "car_bs = '3'");
  }
  if (!f.allUsers) {
    // A user without the right to all bills sees those where either name field is theirs; the
    // brackets keep this "or" from loosening the other terms.
    terms << "(car_name = :me or oper_name = :me)";
    p.Set("me", f.user);
  }
  auto text = [&](const QString& value, const QString& name, const QStringList& columns) {
    AddTextTerm(terms, p, f.exact, value, name, columns);
  };
  text(f.cphm, "cphm", {"cphm", "cphm_jm"});
  text(f.khmc, "khmc", {"khmc", "khmc_jm"});
  text(f.car_code, "car_code", {"car_code"});
  text(f.lxr, "lxr", {"lxr"});
  text(f.jsfs, "jsfs", {"jsfs"});
  text(f.fpzl, "fpzl", {"fpzl"});
  text(f.bdh, "bdh", {"bdh"});
  AddDateRange(terms, p, "wgrq", f.settledFrom, f.settledTo);
  AddDateRange(terms, p, "jcrq", f.arrivalFrom, f.arrivalTo);
  // There is no choice of hidden bills here: with the right, hidden and shown ones are listed
  // together.
  if (!f.mayShowHidden) terms << "Del = '0'";
  out.sql = "select * from V_Repair where " + terms.join(" and ") + " order by id desc, wgrq desc";
  return out;
}

}  // namespace dealer::repair

namespace dealer::repair {

std::optional<std::pair<qlonglong, ComplaintTexts>> FindComplaint(vcl::Connection& conn, const QString& code) {
  vcl::Query q(conn);
  // If an order has several complaints, the one with the lowest id is taken, so each opening finds
  // the same row. The dialect writes the row limit in the form the engine expects.
  q.SetSQL(vcl::Dialect(conn.engine())
               .Limit("select id, ts_tsnr, ts_gzzd, ts_cljg from RepairComplaint where car_code = :c order by id", 1))
      .Bind("c", code)
      .Open();
  if (q.IsEmpty()) return std::nullopt;
  return std::pair{q.FieldByName("id").AsLargeInt(),
                   ComplaintTexts{q.FieldByName("ts_tsnr").AsString(), q.FieldByName("ts_gzzd").AsString(),
                                  q.FieldByName("ts_cljg").AsString()}};
}

// With an id the row's texts and user are overwritten, while order number and date stay as first
// stored; without one a row is inserted. The id comes back either way, for the caller to pass in
// next time.
qlonglong SaveComplaint(vcl::Connection& conn, std::optional<qlonglong> id, const QString& code, const QString& wgrq,
                        const ComplaintTexts& t, const QString& user) {
  vcl::Transaction tx(conn);
  if (id) {
    conn.Exec("update RepairComplaint set ts_tsnr = :n, ts_gzzd = :z, ts_cljg = :j, car_name = :u where id = :id",
              {{"n", t.tsnr}, {"z", t.gzzd}, {"j", t.cljg}, {"u", user}, {"id", *id}});
    tx.Commit();
    return *id;
  }
  conn.Exec("insert into RepairComplaint (car_code, wgrq, ts_tsnr, ts_gzzd, ts_cljg, car_name) values "
            "(:c, :w, :n, :z, :j, :u)",
            {{"c", code}, {"w", wgrq}, {"n", t.tsnr}, {"z", t.gzzd}, {"j", t.cljg}, {"u", user}});
  // Read straight after the insert, before another one on this connection could replace the value.
  const qlonglong newId = conn.LastInsertId();
  tx.Commit();
  return newId;
}

}  // namespace dealer::repair
