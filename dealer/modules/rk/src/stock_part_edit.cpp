#include "dealer/rk/stock_part_edit.h"

#include "dealer/function_unit.h"
#include "dealer/rk/stock_log.h"
#include "vcl/dialect.h"

namespace dealer::rk {

namespace {

bool OtherRow(vcl::Connection& conn, qlonglong id, const PartKey& k, const QString& ck) {
  return conn
      .Scalar("select id from Stock where id <> :id and pjbm = :b and pjmc = :m and cx = :x and cd = :d and ck = :k",
              {{"id", id}, {"b", k.pjbm}, {"m", k.pjmc}, {"x", k.cx}, {"d", k.cd}, {"k", ck}})
      .isValid();
}

// The thirteen identity and description columns of the master rows of `old`.
void RenameMaster(vcl::Connection& conn, const PartKey& old, const PartRecord& now) {
  conn.Exec("update Attributes set pjbm = :b, pjmc = :m, pjmc_jm = :jm, pjmc_wbjm = :wb, ycbm = :yc, hhm = :hh, "
            "pjfl = :fl, cx = :x, cx_jm = :xjm, tycx = :ty, tycx_jm = :tyjm, cd = :d, dw = :dw "
            "where pjbm = :ob and pjmc = :om and cx = :ox and cd = :od",
            {{"b", now.pjbm}, {"m", now.pjmc}, {"jm", now.pjmc_jm}, {"wb", now.pjmc_wbjm}, {"yc", now.ycbm},
             {"hh", now.hhm}, {"fl", now.pjfl}, {"x", now.cx}, {"xjm", GetPinyinInitials(now.cx)},
             {"ty", now.tycx}, {"tyjm", GetPinyinInitials(now.tycx)}, {"d", now.cd}, {"dw", now.dw},
             {"ob", old.pjbm}, {"om", old.pjmc}, {"ox", old.cx}, {"od", old.cd}});
}

// The boxes both editors write, by column name: identity and description (the model
// short codes as pinyin initials), quantity, prices, warehouse, bin, limits, remark.
vcl::Params BoxParams(const StockEditValues& v) {
  const PartRecord& p = v.part;
  vcl::Params r;
  r.Set("pjbm", p.pjbm).Set("pjmc", p.pjmc).Set("pjmc_jm", p.pjmc_jm).Set("pjmc_wbjm", p.pjmc_wbjm);
  r.Set("ycbm", p.ycbm).Set("hhm", p.hhm).Set("pjfl", p.pjfl).Set("cx", p.cx).Set("cx_jm", GetPinyinInitials(p.cx));
  r.Set("tycx", p.tycx).Set("tycx_jm", GetPinyinInitials(p.tycx)).Set("cd", p.cd).Set("dw", p.dw);
  r.Set("rksl", v.rksl).Set("jhdj", p.jhdj).Set("ycdj", p.ycdj).Set("lsdj", p.lsdj).Set("lsdj1", p.lsdj1);
  r.Set("lsdj2", p.lsdj2).Set("lsdj3", p.lsdj3).Set("lsdj4", p.lsdj4).Set("pfdj", p.pfdj).Set("dbdj", p.dbdj);
  r.Set("wbdj", p.wbdj).Set("hw", v.hw).Set("ck", v.ck).Set("kcsx", p.kcsx).Set("kcxx", p.kcxx).Set("bz", p.bz);
  return r;
}

// "column = :column, ..." for every parameter but the row's id.
QString SetList(const vcl::Params& params) {
  QStringList sets;
  for (const auto& [name, value] : params.Named())
    if (name != "id") sets << name + " = :" + name;
  return sets.join(", ");
}

}  // namespace

EditMode EditModeOf(const QString& text) {
  if (text == "sl") return EditMode::Quantity;
  if (text == "jg") return EditMode::Prices;
  if (text == "cx") return EditMode::Model;
  if (text == "cd") return EditMode::Origin;
  if (text == "hw") return EditMode::Bin;
  return EditMode::All;
}

QString EditOutcomeMessage(EditOutcome outcome) {
  switch (outcome) {
    case EditOutcome::Saved: return {};
    case EditOutcome::NotFound: return "配件不存在，不能修改！";
    case EditOutcome::SameInWarehouse: return "本配件在本仓库已存在，不能修改！";
    case EditOutcome::OldPartInWarehouse: return "本配件在本仓库已存在，不能修改，若需要调仓请开内部调仓单！";
    case EditOutcome::KeyTaken: return "本配件已存在，不能修改！";
  }
  return {};
}

StockEditValues LoadStockEditValues(vcl::Connection& conn, qlonglong stockId) {
  vcl::Query q(conn);
  q.SetSQL("select * from Stock where id = :id").Bind("id", stockId).Open();
  StockEditValues v;
  if (q.Eof()) return v;
  auto s = [&](const char* c) { return q.FieldByName(c).AsString(); };
  auto d = [&](const char* c) { return Decimal::FromField(q.FieldByName(c)); };
  v.part = ReadPartRecord(q);
  v.rksl = d("rksl");
  v.rkslShown = v.rksl;
  v.ck = s("ck"), v.hw = s("hw");
  v.sel_kc = s("sel_kc"), v.sel_bdz = s("sel_bdz"), v.sel_zdzl = s("sel_zdzl"), v.zdzl = s("zdzl");
  return v;
}

EditOutcome SaveStockEdit(vcl::Connection& conn, qlonglong stockId, EditMode mode, const StockEditValues& v,
                          const LogStamp& stamp) {
  vcl::Transaction t(conn);
  // The row is locked before it is read: the quantity written below moves from the stored one.
  if (!conn.Scalar("select id from Stock where id = :id" + conn.dialect().ForUpdate(), {{"id", stockId}}).isValid())
    return EditOutcome::NotFound;
  const StockEditValues stored = LoadStockEditValues(conn, stockId);
  const PartKey old = stored.part.Key();
  const Decimal quantity = v.rkslShown ? stored.rksl + (v.rksl - *v.rkslShown) : v.rksl;

  // What the save makes of the row: the mode's boxes over the stored values.
  StockEditValues now = stored;
  switch (mode) {
    case EditMode::All: now = v, now.rksl = quantity; break;
    case EditMode::Quantity: now.rksl = quantity; break;
    case EditMode::Prices: {
      const PartRecord& p = v.part;
      PartRecord& n = now.part;
      n.jhdj = p.jhdj, n.ycdj = p.ycdj, n.lsdj = p.lsdj, n.lsdj1 = p.lsdj1, n.lsdj2 = p.lsdj2, n.lsdj3 = p.lsdj3;
      n.lsdj4 = p.lsdj4, n.pfdj = p.pfdj, n.dbdj = p.dbdj, n.wbdj = p.wbdj;
      break;
    }
    case EditMode::Model: now.part.cx = v.part.cx; break;
    case EditMode::Origin: now.part.cd = v.part.cd; break;
    case EditMode::Bin: now.hw = v.hw; break;
  }

  if (OtherRow(conn, stockId, now.part.Key(), now.ck)) return EditOutcome::SameInWarehouse;
  if (now.ck != stored.ck && OtherRow(conn, stockId, old, now.ck)) return EditOutcome::OldPartInWarehouse;

  LogStockRow(conn, stockId, LogEntry::BeforeChange, stamp.operName, stamp.now);
  if (mode == EditMode::All || mode == EditMode::Model || mode == EditMode::Origin) {
    try {
      RenamePart(conn, old, now.part, FindPart(conn, old).value_or(0), false);
    } catch (const PartKeyTaken&) {
      return EditOutcome::KeyTaken;  // the transaction rolls back, the log copy with it
    }
    RenameMaster(conn, old, now.part);
  }
  vcl::Params params = BoxParams(now);
  params.Set("sel_kc", now.sel_kc).Set("sel_bdz", now.sel_bdz).Set("sel_zdzl", now.sel_zdzl).Set("zdzl", now.zdzl);
  params.Set("id", stockId);
  conn.Exec("update Stock set " + SetList(params) + " where id = :id", params);
  LogStockRow(conn, stockId, LogEntry::AfterChange, stamp.operName, stamp.now);
  t.Commit();
  return EditOutcome::Saved;
}

}  // namespace dealer::rk

namespace dealer::rk {

LineTax LineTaxOf(Decimal p, Decimal q, Decimal r, const QString& fpzl) {
  const Decimal hundred = 100;
  LineTax t;
  if (fpzl.contains("增值税发票", Qt::CaseInsensitive)) {
    const Decimal gross = 1 + r / hundred;
    t.C_bhsj_jh = p / gross;
    t.C_bhse_jh = p * q / gross;
    t.C_se_jh = t.C_bhse_jh * r / hundred;
  } else {
    const Decimal net = 1 - r / hundred;
    t.C_bhsj_jh = p * net;
    t.C_bhse_jh = p * q * net;
    t.C_se_jh = p * q * r / hundred;
  }
  t.C_bhsj_jh = t.C_bhsj_jh.Round(2), t.C_bhse_jh = t.C_bhse_jh.Round(2), t.C_se_jh = t.C_se_jh.Round(2);
  return t;
}

bool SaveReceivingLine(vcl::Connection& conn, qlonglong lineId, const StockEditValues& v, BillType type,
                       const StockRules& rules, const QString& fpzl, const std::function<HeadValues()>& headAfter,
                       const Actor& actor) {
  vcl::Transaction t(conn);
  // The bill head's lock first, as the completion takes it before the lines.
  LockBillHeadOfLine(conn, lineId);
  vcl::Query q(conn);
  q.SetSQL("select car_code, car_bs, C_sl from StorageList where id = :id" + conn.dialect().ForUpdate())
      .Bind("id", lineId)
      .Open();
  if (q.Eof()) return false;
  const QString code = q.FieldByName("car_code").AsString();
  const bool applied = MovesStock(type) && q.FieldByName("car_bs").AsString() == "2";
  const LineTax tax = LineTaxOf(v.part.jhdj, v.rksl, Decimal::FromField(q.FieldByName("C_sl")), fpzl);

  // Quantity and cost first, so that the stock row follows what the line had applied.
  if (applied) ChangeAppliedLine(conn, lineId, type, rules, v.rksl, v.part.jhdj);
  vcl::Params params = BoxParams(v);
  params.Set("C_bhsj_jh", tax.C_bhsj_jh).Set("C_bhse_jh", tax.C_bhse_jh).Set("C_se_jh", tax.C_se_jh);
  params.Set("car_name", actor.user).Set("oper_name", actor.user).Set("oper_time", actor.now).Set("id", lineId);
  conn.Exec("update StorageList set " + SetList(params) + " where id = :id", params);
  if (applied) {
    // The totals with the changed line in them.
    const HeadValues head = headAfter ? headAfter() : HeadValues{};
    vcl::Params h = HeadParams(head, GetWubiCode(conn, head.gys));
    // Payments recorded since the completion stay: owed is the new payable less them.
    QStringList sets = {"car_bs = '2'", "C_qk = " + vcl::Dialect::RoundDecimal(":C_yfje - C_ysje")};
    for (const auto& [name, value] : h.Named()) sets << name + " = :" + name;
    h.Set("oper_name2", actor.user).Set("oper_time2", actor.now).Set("code", code);
    sets << "oper_name2 = :oper_name2" << "oper_time2 = :oper_time2";
    conn.Exec("update Storage set " + sets.join(", ") + " where car_code = :code", h);
  }
  t.Commit();
  return true;
}

}  // namespace dealer::rk
